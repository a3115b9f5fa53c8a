#include <gtest/gtest.h>

#include "settings/settings_rules.h"
#include "settings/weather_cities.h"
#include "store/contact_format.h"
#include "store/preferences_store.h"
#include "support/test_support.h"

namespace {

TEST(MedicationTimes, SplitTrimmedWithoutRepeats)
{
    const std::vector<std::pair<QString, QStringList>> table{
        {QStringLiteral("08:00, 20:00, 08:00"), {QStringLiteral("08:00"), QStringLiteral("20:00")}},
        {QStringLiteral(" 08:00 ,, ,20:00,"), {QStringLiteral("08:00"), QStringLiteral("20:00")}},
        {QStringLiteral("8:00"), {QStringLiteral("8:00")}}, // checked when saved
        {QStringLiteral(""), {}},
        {QStringLiteral(" , "), {}},
    };
    for (const auto& [entry, times] : table) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_EQ(split_medication_times(entry), times);
    }
    EXPECT_EQ(join_medication_times({QStringLiteral("08:00"), QStringLiteral("20:00")}),
              QStringLiteral("08:00, 20:00"));
}

TEST(MendPreferences, SoundRecordIsLeftAlone)
{
    Json record = DEFAULTS;
    record["theme"] = "Soft Blue";
    record["medication_times"] = {{"shown", {"8:00"}}, {"hidden", {"08:00", "20:00"}}};
    const Json before = record;
    EXPECT_FALSE(mend_preferences(record, {QStringLiteral("shown")}));
    EXPECT_EQ(record, before);
}

TEST(MendPreferences, OutOfListValuesBecomeDefaultsAndHiddenBadTimesGo)
{
    Json record = DEFAULTS;
    record["theme"] = "Neon";
    record["font_size"] = 3;
    record["weather_unit"] = "K";
    record["refill_start"] = "14 days before";
    record["startup_reminders"] = "true";
    record["welcome_setup_done"] = nullptr;
    record["display_name"] = "Ada";
    record["medication_times"] = {{"shown", {"8:00"}},
                                  {"hidden-bad", {"08:00", "25:00"}},
                                  {"hidden-text", "08:00"},
                                  {"hidden-good", {"09:30"}},
                                  {"hidden-twice", {"08:00", "20:00", "08:00"}}};
    ASSERT_TRUE(mend_preferences(record, {QStringLiteral("shown")}));
    EXPECT_EQ(record["theme"], "Soft Rose");
    EXPECT_EQ(record["font_size"], "Standard");
    EXPECT_EQ(record["weather_unit"], "C");
    EXPECT_EQ(record["refill_start"], "7 days before");
    EXPECT_EQ(record["startup_reminders"], true);
    EXPECT_EQ(record["welcome_setup_done"], false);
    EXPECT_EQ(record["display_name"], "Ada");
    // The shown medicine keeps its time: the user sees it and can correct it.
    // A time stored twice (a restore can bring one) is kept once, or the store would refuse it.
    EXPECT_EQ(record["medication_times"], Json({{"shown", {"8:00"}},
                                                {"hidden-good", {"09:30"}},
                                                {"hidden-twice", {"08:00", "20:00"}}}));

    record["medication_times"]["shown"] = Json::array({"08:00"});
    EXPECT_NO_THROW(validate_preferences(record));
}

TEST(MendPreferences, UnreadableTimeMapBecomesEmpty)
{
    Json record = DEFAULTS;
    record["medication_times"] = "08:00";
    ASSERT_TRUE(mend_preferences(record, {}));
    EXPECT_EQ(record["medication_times"], Json::object());
}

TEST(WeatherCities, OneRowPerProvinceAndStateWith206Cities)
{
    ASSERT_EQ(CITIES.size(), PROVINCES_STATES.size());
    size_t cities = 0;
    for (const char* region : PROVINCES_STATES) {
        SCOPED_TRACE(region);
        EXPECT_FALSE(cities_of(QString::fromUtf8(region)).isEmpty());
    }
    for (const RegionCities& row : CITIES)
        cities += row.cities.size();
    EXPECT_EQ(cities, 206u);
    EXPECT_EQ(cities_of(QStringLiteral("Ontario")).size(), 19);
    EXPECT_EQ(cities_of(QStringLiteral("Ontario")).first(), QStringLiteral("Hamilton"));
    EXPECT_EQ(cities_of(QStringLiteral("Guam")), QStringList{QStringLiteral("Hagåtña")});
    EXPECT_EQ(cities_of(QStringLiteral("U.S. Virgin Islands")),
              QStringList{QStringLiteral("Charlotte Amalie")});
    EXPECT_TRUE(cities_of(QStringLiteral("ontario")).isEmpty());
    EXPECT_TRUE(cities_of(QStringLiteral("Bavaria")).isEmpty());
}

} // namespace
