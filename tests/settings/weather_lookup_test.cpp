#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

#include "settings/local_http_server.h"
#include "settings/weather_lookup.h"
#include "support/test_support.h"

namespace {

using Kind = WeatherResult::Kind;

TEST(WeatherConditions, EveryCodeOfTheTableAndUnknownOnes)
{
    const std::vector<std::pair<std::vector<int>, const char*>> table{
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
    for (const auto& [codes, text] : table) {
        for (int code : codes) {
            SCOPED_TRACE(code);
            EXPECT_EQ(conditions(QJsonValue(code)), QString::fromUtf8(text));
        }
    }
    EXPECT_EQ(conditions(QJsonValue(2.0)), QStringLiteral("Partly cloudy"));
    for (const QJsonValue& unknown :
         {QJsonValue(4), QJsonValue(-1), QJsonValue(2.5), QJsonValue(100),
          QJsonValue(QStringLiteral("2")), QJsonValue(), QJsonValue(QJsonValue::Undefined)}) {
        SCOPED_TRACE(unknown.toVariant().toString().toStdString());
        EXPECT_EQ(conditions(unknown), QStringLiteral("Conditions unavailable"));
    }
}

TEST(WeatherLocation, CityPartAndRegion)
{
    const std::vector<std::tuple<QString, QString, QString>> table{
        {QStringLiteral("Hamilton, Ontario"), QStringLiteral("Hamilton"),
         QStringLiteral("Ontario")},
        {QStringLiteral("  Springfield  "), QStringLiteral("Springfield"), QString()},
        {QStringLiteral("Paris, Île-de-France, France"), QStringLiteral("Paris"),
         QStringLiteral("Île-de-France, France")},
        {QStringLiteral(" , Texas"), QString(), QStringLiteral("Texas")},
        {QString(), QString(), QString()},
    };
    for (const auto& [location, city, region] : table) {
        SCOPED_TRACE(location.toStdString());
        EXPECT_EQ(split_location(location), std::make_pair(city, region));
    }
}

TEST(WeatherServiceText, ControlCharactersRemovedAndCut)
{
    EXPECT_EQ(service_text(QStringLiteral("Hamil\u0007ton\n\r\t")), QStringLiteral("Hamilton"));
    EXPECT_EQ(service_text(QStringLiteral("<b>x</b>")), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(service_text(QString(250, u'a')).size(), 100);
    // A cut never splits a character outside the basic plane.
    const QString faces = QString(150, u'x').replace(u'x', QStringLiteral("\U0001F600"));
    EXPECT_EQ(service_text(faces), QString(100, u'x').replace(u'x', QStringLiteral("\U0001F600")));
}

TEST(WeatherServiceAddress, HttpsOnlyButLoopbackForTests)
{
    const std::vector<std::pair<const char*, bool>> table{
        {"https://api.open-meteo.com", true},
        {"http://api.open-meteo.com", false},
        {"http://127.0.0.1:8080", true},
        {"http://[::1]:8080", true},
        {"http://localhost:8080", false}, // a name can resolve anywhere
        {"http://10.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@api.open-meteo.com", false},
        {"", false},
    };
    for (const auto& [address, allowed] : table) {
        SCOPED_TRACE(address);
        EXPECT_EQ(is_allowed_service_address(QUrl(QString::fromLatin1(address))), allowed);
    }
}

TEST(WeatherServiceAddress, OpenMeteoUnlessConfigured)
{
    qunsetenv("TILLBROOK_GEOCODING_URL");
    qunsetenv("TILLBROOK_FORECAST_URL");
    const WeatherServices services = weather_services();
    EXPECT_EQ(services.geocoding, QUrl(QStringLiteral("https://geocoding-api.open-meteo.com")));
    EXPECT_EQ(services.forecast, QUrl(QStringLiteral("https://api.open-meteo.com")));
    EXPECT_EQ(services.deadline_ms, 12000);
}

QJsonObject place(const char* name, const char* admin1, double latitude = 43.25,
                  double longitude = -79.84)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("admin1"), QString::fromUtf8(admin1)},
            {QStringLiteral("latitude"), latitude},
            {QStringLiteral("longitude"), longitude}};
}

QJsonObject current(const QJsonValue& temperature, const QJsonValue& code = 2,
                    const QJsonValue& time = QStringLiteral("2026-03-01T09:15"))
{
    QJsonObject result{{QStringLiteral("temperature_2m"), temperature},
                       {QStringLiteral("weather_code"), code}};
    if (!time.isUndefined())
        result.insert(QStringLiteral("time"), time);
    return result;
}

TEST(WeatherText, CardLines)
{
    struct Case
    {
        QJsonObject place;
        QJsonObject current;
        const char* unit;
        Kind kind;
        const char* text;
    };
    const std::vector<Case> table{
        {place("Hamilton", "Ontario"), current(21.0), "C", Kind::Shown,
         "Hamilton, Ontario\n21°C · Partly cloudy\nOpen-Meteo · 2026-03-01 09:15"},
        {place("Hamilton", "Ontario"), current(-3.5, 4), "F", Kind::Shown,
         "Hamilton, Ontario\n-3.5°F · Conditions unavailable\nOpen-Meteo · 2026-03-01 09:15"},
        {place("Quebec", "Quebec"), current(1234567.0, 0, QJsonValue::Undefined), "C", Kind::Shown,
         "Quebec\n1.23457e+06°C · Clear\nOpen-Meteo · "},
        {place("", "Guam"), current(30, 3), "C", Kind::Shown,
         "Guam\n30°C · Cloudy\nOpen-Meteo · 2026-03-01 09:15"},
        {place("Hamilton", "Ontario"), current(QJsonValue::Null), "C", Kind::NoReading,
         WEATHER_TRY_LATER},
        {place("Hamilton", "Ontario"), current(QStringLiteral("21")), "C", Kind::NoReading,
         WEATHER_TRY_LATER},
        {place("Hamilton", "Ontario"), QJsonObject(), "C", Kind::NoReading, WEATHER_TRY_LATER},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        const WeatherResult result = weather_text(c.place, c.current, QString::fromLatin1(c.unit));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.text, QString::fromUtf8(c.text));
    }
}

// --- Against a local server ------------------------------------------------------------------

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray places(const QJsonArray& results)
{
    return json({{QStringLiteral("results"), results}});
}

QByteArray forecast(const QJsonObject& now)
{
    return json({{QStringLiteral("current"), now}});
}

using Answer = LocalHttpServer::Answer;

struct Lookup
{
    Lookup(Answer geocoding, Answer forecast_answer)
        : server([this](const LocalHttpServer::Request& request) {
              return request.url.path() == u"/v1/search" ? geo : fc;
          }),
          geo(std::move(geocoding)), fc(std::move(forecast_answer))
    {}

    WeatherResult run(const QString& location, const QString& unit = QStringLiteral("C"),
                      int deadline_ms = 5000)
    {
        std::optional<WeatherResult> result;
        fetch_weather(&network, location, unit, {server.address(), server.address(), deadline_ms},
                      &network, [&](const WeatherResult& r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(WeatherResult{Kind::Unavailable, QStringLiteral("(none)")});
    }

    LocalHttpServer server;
    Answer geo;
    Answer fc;
    QNetworkAccessManager network;
};

TEST(FetchWeather, SendsOnlyTheCityAndUnitAndShowsTheCard)
{
    Lookup lookup({200, places({place("Hamilton", "Ontario", 43.25, -79.84)})},
                  {200, forecast(current(21.0))});
    const WeatherResult result = lookup.run(QStringLiteral("  Hamilton, Ontario "));
    EXPECT_EQ(result.kind, Kind::Shown);
    EXPECT_EQ(result.text, QStringLiteral("Hamilton, Ontario\n21°C · Partly cloudy\n"
                                          "Open-Meteo · 2026-03-01 09:15"));

    const auto& requests = lookup.server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].url.path(), QStringLiteral("/v1/search"));
    EXPECT_EQ(requests[0].url.query(),
              QStringLiteral("name=Hamilton&count=5&language=en&format=json"));
    EXPECT_EQ(requests[1].url.path(), QStringLiteral("/v1/forecast"));
    EXPECT_EQ(requests[1].url.query(QUrl::FullyDecoded),
              QStringLiteral("latitude=43.25&longitude=-79.84&current=temperature_2m,"
                             "weather_code&temperature_unit=celsius&timezone=auto"));
    for (const auto& request : requests)
        EXPECT_EQ(request.user_agent, "Tillbrook-PHR/1.0");
}

TEST(FetchWeather, FahrenheitAndANegativeTemperature)
{
    Lookup lookup({200, places({place("Anchorage", "Alaska", 61.2181, -149.9003)})},
                  {200, forecast(current(-3.5, 71))});
    const WeatherResult result =
        lookup.run(QStringLiteral("Anchorage, Alaska"), QStringLiteral("F"));
    EXPECT_EQ(result.text, QStringLiteral("Anchorage, Alaska\n-3.5°F · Snow\n"
                                          "Open-Meteo · 2026-03-01 09:15"));
    ASSERT_EQ(lookup.server.requests().size(), 2);
    const auto& asked = lookup.server.requests()[1];
    EXPECT_EQ(asked.query_value(QStringLiteral("temperature_unit")), QStringLiteral("fahrenheit"));
    EXPECT_EQ(asked.query_value(QStringLiteral("latitude")), QStringLiteral("61.2181"));
    EXPECT_EQ(asked.query_value(QStringLiteral("longitude")), QStringLiteral("-149.9003"));
}

TEST(FetchWeather, PrefersThePlaceInTheChosenRegion)
{
    const QJsonArray found{place("Portland", "Oregon", 45.5, -122.6),
                           place("Portland", "Maine", 43.6, -70.2),
                           place("Straße", "STRASSE", 1.5, 2.5)};
    struct Case
    {
        const char* location;
        const char* latitude;
        const char* first_line;
    };
    const std::vector<Case> table{
        {"Portland, Maine", "43.6", "Portland, Maine"},
        {"Portland, maine", "43.6", "Portland, Maine"},
        {"Portland, Oregon", "45.5", "Portland, Oregon"},
        {"Portland, Nowhere", "45.5", "Portland, Oregon"}, // no match: the first place
        {"Portland", "45.5", "Portland, Oregon"},
        {"Portland, straße", "1.5", "Straße, STRASSE"}, // full case folding
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.location);
        Lookup lookup({200, places(found)}, {200, forecast(current(10))});
        const WeatherResult result = lookup.run(QString::fromUtf8(c.location));
        EXPECT_EQ(result.text.section(u'\n', 0, 0), QString::fromUtf8(c.first_line));
        ASSERT_EQ(lookup.server.requests().size(), 2);
        EXPECT_EQ(lookup.server.requests()[0].query_value(QStringLiteral("name")),
                  QString::fromUtf8(c.location).section(u',', 0, 0).trimmed());
        EXPECT_EQ(lookup.server.requests()[1].query_value(QStringLiteral("latitude")),
                  QString::fromLatin1(c.latitude));
    }
}

TEST(FetchWeather, PlaceNamesAreEncodedAndShownAsPlainShortText)
{
    QJsonObject odd = place("A&B=C+D #1", "<b>Region</b>\u0007");
    Lookup lookup({200, places({odd})}, {200, forecast(current(5))});
    const WeatherResult result = lookup.run(QStringLiteral("A&B=C+D #1%20"));
    EXPECT_EQ(lookup.server.requests().value(0).query_value(QStringLiteral("name")),
              QStringLiteral("A&B=C+D #1%20"));
    EXPECT_EQ(result.text.section(u'\n', 0, 0), QStringLiteral("A&B=C+D #1, <b>Region</b>"));
}

TEST(FetchWeather, FailuresEndInTheirTexts)
{
    const QByteArray hamilton = places({place("Hamilton", "Ontario")});
    const QByteArray fine = forecast(current(21.0));
    QByteArray huge = "{\"results\": [], \"padding\": \"";
    huge += QByteArray(3 * 1024 * 1024, 'x');
    huge += "\"}";
    struct Case
    {
        const char* what;
        Answer geocoding;
        Answer forecast;
        Kind kind;
        int requests;
    };
    const std::vector<Case> table{
        {"no results", {200, places({})}, {}, Kind::NotFound, 1},
        {"no result list", {200, "{}"}, {}, Kind::NotFound, 1},
        {"results not a list", {200, "{\"results\": 3}"}, {}, Kind::Unavailable, 1},
        {"place without coordinates",
         {200, places({QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}}})},
         {},
         Kind::Unavailable,
         1},
        {"place not an object", {200, "{\"results\": [1]}"}, {}, Kind::Unavailable, 1},
        {"not JSON", {200, "<html>"}, {}, Kind::Unavailable, 1},
        {"JSON but not an object", {200, "[1, 2]"}, {}, Kind::Unavailable, 1},
        {"geocoder error status", {500, hamilton}, {}, Kind::Unavailable, 1},
        {"forecast error status", {200, hamilton}, {500, fine}, Kind::Unavailable, 2},
        {"3 MiB answer", {200, huge}, {}, Kind::Unavailable, 1},
        {"no temperature",
         {200, hamilton},
         {200, forecast(current(QJsonValue::Null))},
         Kind::NoReading,
         2},
        {"temperature not a number",
         {200, hamilton},
         {200, forecast(current(QStringLiteral("NaN")))},
         Kind::NoReading,
         2},
        // JSON has no infinity; a number beyond any range makes the answer unreadable.
        {"temperature out of range",
         {200, hamilton},
         {200, "{\"current\": {\"temperature_2m\": 1e999, \"weather_code\": 0}}"},
         Kind::Unavailable,
         2},
        {"no current object", {200, hamilton}, {200, "{}"}, Kind::NoReading, 2},
        {"redirect to plain http",
         {302, {}, false, "http://127.0.0.1:9/v1/search"},
         {},
         Kind::Unavailable,
         1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Lookup lookup(c.geocoding, c.forecast);
        const WeatherResult result = lookup.run(QStringLiteral("Hamilton, Ontario"));
        EXPECT_EQ(result.kind, c.kind) << result.text.toStdString();
        if (c.kind == Kind::NotFound) {
            EXPECT_EQ(result.text, QString::fromUtf8(CITY_NOT_FOUND));
        } else if (c.kind == Kind::NoReading) {
            EXPECT_EQ(result.text, QString::fromUtf8(WEATHER_TRY_LATER));
        }
        EXPECT_EQ(lookup.server.requests().size(), c.requests);
    }
}

TEST(FetchWeather, AServerThatNeverAnswersEndsAtTheDeadline)
{
    Lookup lookup({200, {}, true}, {});
    QElapsedTimer clock;
    clock.start();
    const WeatherResult result = lookup.run(QStringLiteral("Hamilton"), QStringLiteral("C"), 300);
    EXPECT_EQ(result.kind, Kind::Unavailable);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(FetchWeather, AnInsecureAddressIsNeverAsked)
{
    QNetworkAccessManager network;
    std::optional<WeatherResult> result;
    const QUrl insecure(QStringLiteral("http://geocoding-api.open-meteo.com"));
    fetch_weather(&network, QStringLiteral("Hamilton"), QStringLiteral("C"),
                  {insecure, insecure, 5000}, &network,
                  [&](const WeatherResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->kind, Kind::Unavailable);
}

TEST(FetchWeather, CancelledLookupDeliversNothing)
{
    Lookup lookup({200, places({place("Hamilton", "Ontario")}), true}, {});
    bool delivered = false;
    QObject* running =
        fetch_weather(&lookup.network, QStringLiteral("Hamilton"), QStringLiteral("C"),
                      {lookup.server.address(), lookup.server.address(), 200}, nullptr,
                      [&](const WeatherResult&) { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lookup.server.requests().isEmpty(); }, 5000));
    delete running;
    // Past the deadline at which it would have reported.
    EXPECT_FALSE(QTest::qWaitFor([&] { return delivered; }, 400));
}

} // namespace
