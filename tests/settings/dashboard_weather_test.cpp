/*
 * Tests DashboardWeather, which reads the saved weather location and unit, looks the city up,
 * fetches current conditions, and writes either the result or an error sentence into a label.
 * LocalHttpServer stands in for both remote services. The handler sends /v1/search to the
 * geocoding answer, or to the Austin answer when the name asked for is Austin, and sends every
 * other path to the forecast answer. Tests assign these answer fields before `start` to steer each
 * run and read the label text back.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

#include "settings/local_http_server.h"
#include "settings/ui/dashboard_weather.h"
#include "store/preferences_store.h"
#include "support/test_support.h"

namespace {

QByteArray body(const char* json)
{
    return QByteArray(json);
}

const QByteArray HAMILTON = body(R"({"results": [{"name": "Hamilton", "admin1": "Ontario",
    "latitude": 43.25, "longitude": -79.84}]})");
const QByteArray AUSTIN = body(R"({"results": [{"name": "Austin", "admin1": "Texas",
    "latitude": 30.27, "longitude": -97.74}]})");
const QByteArray MILD = body(R"({"current": {"temperature_2m": 21.0, "weather_code": 2,
    "time": "2026-03-01T09:15"}})");

class DashboardWeatherTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        // The handler reads the member answers at request time, so assigning them before a request
        // changes what that request receives.
        server.emplace([this](const LocalHttpServer::Request& request) {
            if (request.url.path() != u"/v1/search")
                return forecast;
            return request.query_value(QStringLiteral("name")) == u"Austin" ? austin : geocoding;
        });
    }

    void set_location(const char* location, const char* unit = "C")
    {
        PreferencesStore(*family).save({{"weather_location", location}, {"weather_unit", unit}});
    }

    DashboardWeather& start()
    {
        // Both service URLs point at the one local server. emplace replaces any earlier
        // DashboardWeather, which lets a loop start it afresh for each case.
        weather.emplace(nullptr, &label, family,
                        WeatherServices{server->address(), server->address(), 2000});
        return *weather;
    }

    bool shows(const QString& text)
    {
        // Answers arrive asynchronously, so this processes events and polls the label for up to
        // five seconds.
        return QTest::qWaitFor([&] { return label.text() == text; }, 5000);
    }

    std::optional<FamilyStore> family;
    std::optional<LocalHttpServer> server;
    LocalHttpServer::Answer geocoding{200, HAMILTON};
    LocalHttpServer::Answer austin{200, AUSTIN};
    LocalHttpServer::Answer forecast{200, MILD};
    QLabel label;
    std::optional<DashboardWeather> weather;
};

TEST_F(DashboardWeatherTest, NoCityAsksForOneAndSendsNothing)
{
    // A location of only spaces counts as none, so nothing is sent and no refresh is scheduled.
    set_location("   ");
    DashboardWeather& w = start();
    EXPECT_EQ(
        label.text(),
        QStringLiteral("Choose your city in Settings.\nClick here to set the weather location."));
    EXPECT_FALSE(w.refresh_scheduled());
    EXPECT_FALSE(w.loading());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(DashboardWeatherTest, UnreadablePreferences)
{
    {
        auto db = family->connect();
        // INSERT OR REPLACE at id 1 overwrites the preferences row with text that does not parse.
        db.exec("INSERT OR REPLACE INTO app_preferences (id, fields) VALUES (1, 'not json')");
    }
    DashboardWeather& w = start();
    EXPECT_EQ(label.text(),
              QStringLiteral("Weather preferences unavailable.\nClick to open Settings."));
    EXPECT_FALSE(w.refresh_scheduled());
}

TEST_F(DashboardWeatherTest, LoadingThenTheCardAndTheNextRefreshIn15Minutes)
{
    set_location("Hamilton, Ontario");
    DashboardWeather& w = start();
    EXPECT_EQ(label.text(), QStringLiteral("Hamilton, Ontario\nLoading weather…"));
    // The forecast's 21.0 and weather code 2 become "21°C · Partly cloudy", and the third line
    // carries the answer's own time. The refresh timer is then set to 900000 ms, which is 15
    // minutes.
    ASSERT_TRUE(shows(QStringLiteral("Hamilton, Ontario\n21°C · Partly cloudy\n"
                                     "Open-Meteo · 2026-03-01 09:15")));
    EXPECT_TRUE(w.refresh_scheduled());
    EXPECT_EQ(w.findChild<QTimer*>(QStringLiteral("weatherRefresh"))->interval(), 900000);
}

TEST_F(DashboardWeatherTest, FailuresShowTheirTextsAndTryAgainLater)
{
    struct Case
    {
        const char* what;
        LocalHttpServer::Answer geocoding;
        LocalHttpServer::Answer forecast;
        const char* text;
    };
    // Errors about the city or the data drop the location line. Connection-style failures, meaning
    // a 500 status or a body that is not JSON, keep it and blame the connection.
    const Case table[] = {
        {"not found", {200, body(R"({"results": []})")}, {}, "City not found. Click to change it."},
        {"no temperature",
         {200, HAMILTON},
         {200, body(R"({"current": {}})")},
         "Weather unavailable. Try again later."},
        {"server error",
         {500, {}},
         {},
         "Hamilton, Ontario\nWeather unavailable. Check your "
         "internet connection."},
        {"not JSON",
         {200, HAMILTON},
         {200, body("<html>")},
         "Hamilton, Ontario\nWeather "
         "unavailable. Check your internet "
         "connection."},
    };
    set_location("Hamilton, Ontario");
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        geocoding = c.geocoding;
        forecast = c.forecast;
        DashboardWeather& w = start();
        ASSERT_TRUE(shows(QString::fromUtf8(c.text))) << label.text().toStdString();
        // A refresh stays scheduled after every kind of failure, so the dashboard tries again
        // later.
        EXPECT_TRUE(w.refresh_scheduled());
    }
}

TEST_F(DashboardWeatherTest, NoNetworkShowsTheConnectionSentence)
{
    set_location("Hamilton, Ontario");
    // Nothing listens on this port.
    const QUrl closed(QStringLiteral("http://127.0.0.1:9"));
    // The connection is refused, which gives the same sentence as a server error.
    weather.emplace(nullptr, &label, family, WeatherServices{closed, closed, 2000});
    ASSERT_TRUE(shows(
        QStringLiteral("Hamilton, Ontario\nWeather unavailable. Check your internet connection.")));
}

TEST_F(DashboardWeatherTest, ALateAnswerOfAnEarlierLookupIsDropped)
{
    set_location("Hamilton, Ontario");
    // Hamilton's geocoding answer is held for 400 ms, while Austin's comes from the separate
    // `austin` answer with no delay and so arrives first.
    geocoding.delay_ms = 400; // Hamilton answers late
    DashboardWeather& w = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->requests().isEmpty(); }, 5000));

    // The user picked another city; the dashboard looks again.
    set_location("Austin, Texas");
    w.refresh();
    ASSERT_TRUE(shows(QStringLiteral("Austin, Texas\n21°C · Partly cloudy\n"
                                     "Open-Meteo · 2026-03-01 09:15")));
    // The wait of 800 ms outlasts Hamilton's delay, so a stale answer that overwrote the label
    // would show up here.
    EXPECT_FALSE(QTest::qWaitFor([&] { return label.text().startsWith(u"Hamilton"); }, 800));

    // Stopped: nothing more is shown or scheduled.
    w.stop();
    EXPECT_FALSE(w.refresh_scheduled());
}

} // namespace
