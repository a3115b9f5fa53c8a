#pragma once

#include <functional>
#include <utility>

#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Where the weather comes from and how long a request may take. The addresses are the
// scheme and host in front of "/v1/search" and "/v1/forecast".
struct WeatherServices
{
    QUrl geocoding;
    QUrl forecast;
    int deadline_ms = 12000;
};

// The public Open-Meteo services, unless TILLBROOK_GEOCODING_URL or TILLBROOK_FORECAST_URL
// name others (tests point them at a local server).
WeatherServices weather_services();

// Whether a request may go to this address: HTTPS always; plain HTTP only to this computer's
// own loopback address, which is what tests use. Nothing else ever leaves the machine.
bool is_allowed_service_address(const QUrl& address);

inline constexpr qint64 MAX_RESPONSE_BYTES = 2 * 1024 * 1024;
inline constexpr const char* USER_AGENT = "Tillbrook-PHR/1.0";

inline constexpr const char* CITY_NOT_FOUND = "City not found. Click to change it.";
inline constexpr const char* WEATHER_TRY_LATER = "Weather unavailable. Try again later.";

using QueryValues = QList<std::pair<QString, QString>>;

// One GET of `address` with `path` and the query values (percent-encoded, in order), whose
// body must be a JSON document. Delivers `finished` once, on the thread it was made on: the
// document, or an error text for a refused address, a network or TLS failure, an HTTP error
// status, a redirect to anything but HTTPS, a body over 2 MiB, no answer by the deadline, or
// a body that is not JSON. Destroying it aborts the request silently.
class JsonRequest : public QObject
{
    Q_OBJECT
public:
    JsonRequest(QNetworkAccessManager* network, const QUrl& address, const QString& path,
                const QueryValues& query, int deadline_ms, QObject* parent = nullptr);
    ~JsonRequest() override;

    bool succeeded() const { return m_error.isEmpty(); }
    const QJsonDocument& document() const { return m_document; }
    const QString& error() const { return m_error; }

Q_SIGNALS:
    void finished();

private:
    void read_piece();
    void complete();
    void fail(const QString& error);

    QPointer<QNetworkReply> m_reply;
    QTimer* m_deadline;
    QByteArray m_body;
    QJsonDocument m_document;
    QString m_error;
    bool m_done = false;
};

// Starts one request (see JsonRequest); the caller owns the result through `parent`.
JsonRequest* request_json(QNetworkAccessManager* network, const QUrl& address, const QString& path,
                          const QueryValues& query, int deadline_ms, QObject* parent);

// The weather code as a word ("Partly cloudy"); "Conditions unavailable" for anything
// that is not a known code.
QString conditions(const QJsonValue& code);

// How a lookup ended.
struct WeatherResult
{
    enum class Kind {
        Shown,       // text is the card's three lines
        NotFound,    // text is CITY_NOT_FOUND
        NoReading,   // text is WEATHER_TRY_LATER
        Unavailable, // text says what went wrong, for no one but a developer
    };
    Kind kind;
    QString text;
};

// The city part sent to the geocoder and the region used to choose among its places:
// "Hamilton, Ontario" gives Hamilton and Ontario; text without a comma is sent whole.
std::pair<QString, QString> split_location(const QString& location);

// Text from the service made safe to show: control characters removed, at most 100
// characters.
QString service_text(const QString& text);

// The card text for a place and a forecast answer, or the kind of failure.
WeatherResult weather_text(const QJsonObject& place, const QJsonObject& current,
                           const QString& unit);

// Looks up the current weather of `location` (geocoding, then the forecast of the place
// found) and delivers the result once through `done`, on this thread. Only the city text and
// the unit leave the machine. Returns the running lookup; deleting it (or `parent`) cancels
// it and nothing is delivered.
QObject* fetch_weather(QNetworkAccessManager* network, const QString& location, const QString& unit,
                       const WeatherServices& services, QObject* parent,
                       std::function<void(const WeatherResult&)> done);
