/*
 * Fetches the current weather in two HTTP steps. A WeatherLookup sends the city part of the
 * location to the geocoding service, picks one of the returned places, then asks the forecast
 * service about that place's coordinates and turns the answer into card text. Each step is a
 * JsonRequest, which checks the address, reads the body into a capped buffer, enforces a deadline
 * and ends in one finished signal carrying either a parsed document or an error text. complete()
 * and fail() both set m_done, so reply, timer and redirect signals that arrive later do nothing.
 */
#include "settings/weather_lookup.h"

#include <cmath>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

#include "common/text.h"

namespace {

// Cap in characters on each piece of service text shown through service_text; a surrogate pair
// counts as one character.
constexpr int MAX_SERVICE_TEXT = 100;

// An empty or all-space variable counts as unset, so the built-in address is used.
QUrl service_address(const char* variable, const char* fallback)
{
    const QString configured = qEnvironmentVariable(variable).trimmed();
    return QUrl(configured.isEmpty() ? QString::fromLatin1(fallback) : configured);
}

// Maps several numeric weather codes to one word; a code that no row lists falls through to the
// unavailable text in conditions().
struct ConditionRow
{
    std::initializer_list<int> codes;
    const char* text;
};

const ConditionRow CONDITIONS[] = {
    {{0}, "Clear"},
    {{1, 2}, "Partly cloudy"},
    {{3}, "Cloudy"},
    {{45, 48}, "Fog"},
    {{51, 53, 55}, "Drizzle"},
    {{56, 57, 66, 67}, "Freezing rain / drizzle"},
    {{61, 63, 65, 80, 81, 82}, "Rain"},
    {{71, 73, 75, 77, 85, 86}, "Snow"},
    {{95, 96, 99}, "Thunderstorms"},
};

// A coordinate as the service wrote it: the shortest text that reads back as the same number.
QString coordinate(const QJsonValue& value)
{
    // Anything that is not a number would read as 0, so callers check is_finite_number first.
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

bool is_finite_number(const QJsonValue& value)
{
    return value.isDouble() && std::isfinite(value.toDouble());
}

} // namespace

WeatherServices weather_services()
{
    // Each address is read on its own, so a test can point one service elsewhere and keep the
    // other.
    return {service_address("TILLBROOK_GEOCODING_URL", "https://geocoding-api.open-meteo.com"),
            service_address("TILLBROOK_FORECAST_URL", "https://api.open-meteo.com")};
}

bool is_allowed_service_address(const QUrl& address)
{
    // User info is refused so no name or password travels in a request, and an address with no
    // host is refused.
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return false;
    if (address.scheme() == u"https")
        return true;
    // Plain HTTP passes only when the host parses as a loopback IP address; a host name such as
    // localhost does not parse as an address, so it is refused.
    return address.scheme() == u"http" && QHostAddress(address.host()).isLoopback();
}

// --- JsonRequest -----------------------------------------------------------------------------

JsonRequest::JsonRequest(QNetworkAccessManager* network, const QUrl& address, const QString& path,
                         const QueryValues& query, int deadline_ms, QObject* parent)
    : QObject(parent), m_deadline(new QTimer(this))
{
    // The timer is a child of this request, so it goes away with it. Its timeout fails the request
    // even while bytes are still arriving.
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("No answer within the time allowed.")); });
    if (!is_allowed_service_address(address)) {
        // Reported after the caller has connected to `finished`.
        QTimer::singleShot(0, this, [this] {
            fail(QStringLiteral("The weather service address is not a secure address."));
        });
        // No reply is made, so m_reply stays null and the read and complete slots never run.
        return;
    }

    QUrl url(address);
    // setPath replaces any path in the configured address, so only its scheme, host and port are
    // used.
    url.setPath(path);
    QUrlQuery encoded;
    // Encoded here, so that '&', '=', '+' and '#' in a place name stay part of its value.
    for (const auto& [key, value] : query)
        encoded.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                             QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(encoded);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(USER_AGENT));
    // Each redirect is checked below: only HTTPS may follow.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // Five hops at most, and each one must also pass the scheme check in the redirected handler
    // below.
    request.setMaximumRedirectsAllowed(5);
#if QT_CONFIG(ssl)
    // Starts from the default configuration so its certificates stay in use, and forces peer
    // verification on.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
#endif

    m_reply = network->get(request);
    // Under UserVerifiedRedirectPolicy the reply waits until redirectAllowed is emitted. A target
    // that is not HTTPS fails the request instead, which aborts the reply, so even a loopback HTTP
    // target is refused here.
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (target.scheme() == u"https")
            Q_EMIT m_reply->redirectAllowed();
        else
            fail(QStringLiteral("The weather service redirected to an insecure address."));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &JsonRequest::read_piece);
    connect(m_reply, &QNetworkReply::finished, this, &JsonRequest::complete);
    // The deadline starts once the request is sent and covers redirects and the whole body.
    m_deadline->start(deadline_ms);
}

JsonRequest::~JsonRequest()
{
    // Set first, so that any slot still reached during teardown returns at once.
    m_done = true;
    if (m_reply) {
        // Disconnecting before abort() keeps the reply's own finished from reaching complete().
        // Nothing is emitted here, so a destroyed request stays silent.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

// Drains everything buffered in 64 KiB reads and fails as soon as the total would pass
// MAX_RESPONSE_BYTES (2,097,152). For example, 2,000,000 bytes held plus a 100,000-byte piece
// makes 2,100,000, which fails.
void JsonRequest::read_piece()
{
    if (m_done || !m_reply)
        return;
    // The announced length is not trusted: what arrives is counted.
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(64 * 1024);
        // An empty read ends the loop even if bytesAvailable() still reports more, so the loop
        // cannot spin.
        if (piece.isEmpty())
            break;
        if (m_body.size() + piece.size() > MAX_RESPONSE_BYTES) {
            fail(QStringLiteral("The weather service answer is too large."));
            return;
        }
        m_body += piece;
    }
}

void JsonRequest::complete()
{
    if (m_done || !m_reply)
        return;
    // Takes in whatever arrived since the last readyRead. This read can itself fail on size, which
    // is why m_done is checked again.
    read_piece();
    if (m_done)
        return;
    // A missing status reads as 0, which the range check below rejects.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the status, so a transport or TLS failure reports Qt's own error text.
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    if (status < 200 || status >= 300) {
        fail(QStringLiteral("The weather service answered with status %1.").arg(status));
        return;
    }
    QJsonParseError parse_error;
    m_document = QJsonDocument::fromJson(m_body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        fail(QStringLiteral("The weather service answer is not JSON."));
        return;
    }
    // On success m_error stays empty, which is what succeeded() reports. The reply is dropped, so
    // the destructor has nothing to abort.
    m_done = true;
    m_deadline->stop();
    m_reply->deleteLater();
    m_reply = nullptr;
    Q_EMIT finished();
}

void JsonRequest::fail(const QString& error)
{
    // The first failure wins; a later one, such as the deadline firing after a size error, is
    // ignored.
    if (m_done)
        return;
    m_done = true;
    // An empty message is replaced, so succeeded() is false for every failure.
    m_error = error.isEmpty() ? QStringLiteral("The weather request failed.") : error;
    m_deadline->stop();
    // The partial body is dropped, and document() stays empty on failure.
    m_body.clear();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    Q_EMIT finished();
}

JsonRequest* request_json(QNetworkAccessManager* network, const QUrl& address, const QString& path,
                          const QueryValues& query, int deadline_ms, QObject* parent)
{
    // The request starts inside the constructor. Its finished signal comes only from slots or a
    // queued timer, so a caller that connects right after this returns does not miss it.
    return new JsonRequest(network, address, path, query, deadline_ms, parent);
}

// --- Reading the answers ---------------------------------------------------------------------

QString conditions(const QJsonValue& code)
{
    // Only whole numbers are matched: 3.0 finds its row, while 3.5 and the string "3" do not.
    if (is_finite_number(code) && std::trunc(code.toDouble()) == code.toDouble()) {
        const double number = code.toDouble();
        for (const ConditionRow& row : CONDITIONS) {
            for (int known : row.codes) {
                if (number == known)
                    return QString::fromUtf8(row.text);
            }
        }
    }
    return QStringLiteral("Conditions unavailable");
}

std::pair<QString, QString> split_location(const QString& location)
{
    const QString trimmed = location.trimmed();
    const qsizetype comma = trimmed.indexOf(u',');
    if (comma < 0)
        return {trimmed, {}};
    // Only the first comma splits: "A, B, C" gives "A" and "B, C". Text such as " , Ontario" gives
    // an empty city.
    return {trimmed.left(comma).trimmed(), trimmed.mid(comma + 1).trimmed()};
}

QString service_text(const QString& text)
{
    QString clean;
    qsizetype characters = 0;
    // Counts characters rather than UTF-16 units and stops at MAX_SERVICE_TEXT. Removed characters
    // do not count toward the limit.
    for (qsizetype i = 0; i < text.size() && characters < MAX_SERVICE_TEXT; ++i) {
        const QChar c = text[i];
        // Other_Control covers tab, newline and the other control codes. The two separators are
        // the Unicode line breaks that this category leaves out.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            continue;
        // A character outside the basic plane is two units: never cut between them.
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            clean += c;
            clean += text[++i];
        } else {
            // A lone high surrogate at the very end is kept and counted as one character.
            clean += c;
        }
        ++characters;
    }
    // Trimmed after the cut, so the result can be shorter than 100 characters.
    return clean.trimmed();
}

WeatherResult weather_text(const QJsonObject& place, const QJsonObject& current,
                           const QString& unit)
{
    const QJsonValue temperature = current.value(QLatin1String("temperature_2m"));
    // Without a finite temperature no card is built, and the place names are not shown on their
    // own.
    if (!is_finite_number(temperature))
        return {WeatherResult::Kind::NoReading, QString::fromUtf8(WEATHER_TRY_LATER)};

    QStringList names;
    // City, then region, each cleaned. The region is left out when it is empty or repeats the city
    // text exactly.
    for (const char* key : {"name", "admin1"}) {
        const QString part = service_text(place.value(QLatin1String(key)).toString());
        if (!part.isEmpty() && !names.contains(part))
            names << part;
    }
    // Any unit other than "F" shows as C, which matches the forecast request asking for celsius in
    // that case.
    const QString letter = unit == u"F" ? QStringLiteral("F") : QStringLiteral("C");
    // Six significant digits with 'g': 21.4 stays "21.4" and 21.0 prints as "21".
    const QString reading = QString::number(temperature.toDouble(), 'g', 6) + QStringLiteral("°") +
                            letter + QStringLiteral(" · ") +
                            conditions(current.value(QLatin1String("weather_code")));
    // The 'T' between date and time becomes a space before the text is cleaned.
    const QString time =
        service_text(current.value(QLatin1String("time")).toString().replace(u'T', u' '));
    // Three lines: the place names, then the reading with its conditions, then the source and the
    // reading time.
    return {WeatherResult::Kind::Shown, names.join(QStringLiteral(", ")) + u'\n' + reading +
                                            QStringLiteral("\nOpen-Meteo · ") + time};
}

// --- The lookup ------------------------------------------------------------------------------

namespace {

// The place to ask the forecast for: the first whose region matches, else the first.
std::optional<QJsonObject> choose_place(const QJsonArray& results, const QString& region)
{
    // Matched case-folded; the service's region is trimmed here, and the user's region was already
    // trimmed by split_location.
    if (!region.isEmpty()) {
        const QString wanted = fold_case(region);
        for (const QJsonValue& result : results) {
            if (result.isObject() &&
                fold_case(result.toObject().value(QLatin1String("admin1")).toString().trimmed()) ==
                    wanted)
                return result.toObject();
        }
    }
    // results is not empty here, because on_places reports NotFound before calling with an empty
    // list.
    if (!results.first().isObject())
        return std::nullopt;
    return results.first().toObject();
}

class WeatherLookup : public QObject
{
public:
    WeatherLookup(QNetworkAccessManager* network, const QString& location, const QString& unit,
                  const WeatherServices& services, QObject* parent,
                  std::function<void(const WeatherResult&)> done)
        : QObject(parent), m_network(network), m_unit(unit), m_services(services),
          m_done(std::move(done))
    {
        // Only the city goes to the geocoder; the region stays on this machine for choose_place.
        const auto [city, region] = split_location(location);
        m_region = region;
        // count=5 asks for up to five candidates for choose_place to pick among.
        auto* request = request_json(m_network, m_services.geocoding, QStringLiteral("/v1/search"),
                                     {{QStringLiteral("name"), city},
                                      {QStringLiteral("count"), QStringLiteral("5")},
                                      {QStringLiteral("language"), QStringLiteral("en")},
                                      {QStringLiteral("format"), QStringLiteral("json")}},
                                     m_services.deadline_ms, this);
        // The request is a child of this lookup, so deleting the lookup aborts it and this handler
        // never runs.
        connect(request, &JsonRequest::finished, this, [this, request] { on_places(request); });
    }

private:
    void on_places(JsonRequest* request)
    {
        // deleteLater keeps the request alive until this handler returns, since its error and
        // document are read below.
        request->deleteLater();
        if (!request->succeeded() || !request->document().isObject())
            return finish({WeatherResult::Kind::Unavailable, request->error()});
        const QJsonValue results = request->document().object().value(QLatin1String("results"));
        // A missing or null results field counts as no match: toArray() gives an empty array, and
        // NotFound follows.
        if (!results.isUndefined() && !results.isNull() && !results.isArray())
            return finish({WeatherResult::Kind::Unavailable, QStringLiteral("No place list.")});
        if (results.toArray().isEmpty())
            return finish({WeatherResult::Kind::NotFound, QString::fromUtf8(CITY_NOT_FOUND)});
        const auto place = choose_place(results.toArray(), m_region);
        // Both coordinates must be real numbers, because coordinate() would print 0 for anything
        // else.
        if (!place || !is_finite_number(place->value(QLatin1String("latitude"))) ||
            !is_finite_number(place->value(QLatin1String("longitude"))))
            return finish({WeatherResult::Kind::Unavailable, QStringLiteral("No coordinates.")});
        // Kept for the forecast step, which reads the coordinates from it; weather_text later
        // takes the place names from it.
        m_place = *place;

        // The coordinates are sent in the shortest form that reads back as the geocoder's numbers,
        // so no precision is lost or added.
        auto* forecast = request_json(
            m_network, m_services.forecast, QStringLiteral("/v1/forecast"),
            {{QStringLiteral("latitude"), coordinate(m_place.value(QLatin1String("latitude")))},
             {QStringLiteral("longitude"), coordinate(m_place.value(QLatin1String("longitude")))},
             {QStringLiteral("current"), QStringLiteral("temperature_2m,weather_code")},
             {QStringLiteral("temperature_unit"),
              m_unit == u"F" ? QStringLiteral("fahrenheit") : QStringLiteral("celsius")},
             {QStringLiteral("timezone"), QStringLiteral("auto")}},
            m_services.deadline_ms, this);
        connect(forecast, &JsonRequest::finished, this,
                [this, forecast] { on_forecast(forecast); });
    }

    void on_forecast(JsonRequest* request)
    {
        request->deleteLater();
        if (!request->succeeded() || !request->document().isObject())
            return finish({WeatherResult::Kind::Unavailable, request->error()});
        const QJsonValue current = request->document().object().value(QLatin1String("current"));
        // A missing current field becomes an empty object, which weather_text reports as
        // NoReading.
        finish(weather_text(m_place, current.toObject(), m_unit));
    }

    void finish(const WeatherResult& result)
    {
        // The callback is moved into a local before deleteLater. It then still runs safely if it
        // deletes the parent, and with it this lookup, while it is running.
        auto done = std::move(m_done);
        deleteLater();
        if (done)
            done(result);
    }

    QNetworkAccessManager* m_network;
    QString m_unit;
    QString m_region;
    WeatherServices m_services;
    QJsonObject m_place;
    std::function<void(const WeatherResult&)> m_done;
};

} // namespace

QObject* fetch_weather(QNetworkAccessManager* network, const QString& location, const QString& unit,
                       const WeatherServices& services, QObject* parent,
                       std::function<void(const WeatherResult&)> done)
{
    // The lookup deletes itself (through deleteLater) once its result is delivered, so the
    // returned pointer is not valid after that.
    return new WeatherLookup(network, location, unit, services, parent, std::move(done));
}
