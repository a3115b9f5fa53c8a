/*
 * Checks the functions that turn stored vital readings into what the screen shows: the type and
 * time choices, the details text with its guidance, and the trend chart data with its bands,
 * thinning and spoken summary. Records are built as JSON rows for member 1 by default. Two members
 * defined only by a birth date give an adult and a child, and the adult ranges are shaded only for
 * the adult. trend_of filters records by member and type and returns the series, unit and bands
 * that thinned, band_of, trend_summary and trend_reading_text then work from.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "common/text.h"
#include "support/test_support.h"
#include "vitals/vitals_guidance.h"
#include "vitals/vitals_view.h"

namespace {

// Born 1970, this member is an adult for every date used here; CHILD, born 2019, is a child on the
// 2026 dates.
const Json VIEW_ADULT = {{"id", 1}, {"birth_date", "1970-01-01"}};
const Json CHILD = {{"id", 1}, {"birth_date", "2019-01-01"}};

// member_id is a number here, while trend_of is asked for the member as text.
Json view_reading(const char* date, const char* time, const char* type, const char* value,
                  const char* unit, int member = 1)
{
    return {{"member_id", member}, {"date", date}, {"time", time},        {"type", type},
            {"reading", value},    {"unit", unit}, {"context", "At rest"}};
}

// Just the y values of a series, in the order the chart draws them.
std::vector<double> values(const TrendSeries& series)
{
    std::vector<double> out;
    for (const TrendPoint& point : series.points)
        out.push_back(point.value);
    return out;
}

} // namespace

TEST(VitalsView, TypeChoicesListKnownTypesThenOthersOnce)
{
    const Json records = {view_reading("2026-01-03", "", "Peak flow", "400", "L/min"),
                          view_reading("2026-01-02", "", "Weight", "80", "kg"),
                          view_reading("2026-01-01", "", "Mood", "good", ""),
                          view_reading("2025-12-31", "", "Peak flow", "390", "L/min")};
    // The seven known types come first in a fixed order, then each other type once, in the order
    // first met; the records are newest first, so Peak flow precedes Mood.
    EXPECT_EQ(type_choices(records),
              (QStringList{"Blood Pressure", "Blood Sugar", "Heart Rate", "Temperature", "Weight",
                           "Oxygen Saturation", "Other", "Peak flow", "Mood"}));
    // Every quarter hour of a day: 24 times 4 gives 96 entries, and index 34 is 8 times 4 plus 2,
    // which is 08:30.
    const QStringList hours = quarter_hours_24();
    ASSERT_EQ(hours.size(), 96);
    EXPECT_EQ(hours.first(), QStringLiteral("00:00"));
    EXPECT_EQ(hours[34], QStringLiteral("08:30"));
    EXPECT_EQ(hours.last(), QStringLiteral("23:45"));
}

TEST(VitalsView, DetailsPutTheGuidanceInItsLookAndTheLinkOnlyWhereThereIsASource)
{
    const struct
    {
        const char* label;
        Json record;
        Json member;
        const char* level;
        const char* title;
        bool link;
    } cases[] = {
        {"no birth date nor age group", view_reading("2026-01-01", "", "Heart Rate", "70", "bpm"),
         Json::object(), "info", "Personal guidance needed", true},
        {"weight", view_reading("2026-01-01", "", "Weight", "80", "kg"), VIEW_ADULT, "info",
         "No automatic range", false},
        {"high pressure", view_reading("2026-01-01", "07:05", "Blood Pressure", "150/95", "mmHg"),
         VIEW_ADULT, "caution", "Blood pressure is above the usual range", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The second piece carries the guidance: its style is the level and its text holds the
        // title. A source piece ending in the open-guidance label appears only when the guidance
        // has a source, which weight lacks.
        const std::vector<DetailsPiece> pieces = vital_details(c.record, c.member);
        ASSERT_GE(pieces.size(), 3u);
        EXPECT_EQ(pieces[1].style, QString::fromUtf8(c.level));
        EXPECT_EQ(pieces[1].text,
                  QStringLiteral("General range guide: ") + c.title + QStringLiteral("\n\n"));
        const bool linked = std::any_of(pieces.begin(), pieces.end(), [](const DetailsPiece& p) {
            return p.style == u"source" && p.text.endsWith(QStringLiteral(" (open guidance)"));
        });
        EXPECT_EQ(linked, c.link);
    }
    // As plain text, the details start with the reference line, show the time in 12-hour form and
    // give an empty Notes field as not entered.
    const QString text = details_text(vital_details(cases[2].record, VIEW_ADULT));
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(vitals_guidance::REFERENCE)));
    EXPECT_TRUE(text.contains(QStringLiteral("Date: 2026-01-01\nTime: 07:05 AM\n\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Context:\nAt rest\n\nNotes:\nNot entered")));
}

TEST(VitalsView, BloodPressureDrawsTwoSeriesInDateOrderSkippingWhatIsNotANumber)
{
    const Json records = {
        view_reading("2026-03-02", "08:00", "Blood Pressure", "130/85", "mmHg"),
        view_reading("2026-03-02", "", "Blood Pressure", "128/82", "mmHg"),
        view_reading("2026-03-01", "21:00", "Blood Pressure", "high", "mmHg"),
        view_reading("2026-03-01", "07:00", "Blood Pressure", "120/80", "mmHg"),
        view_reading("2026-02-28", "", "Blood Pressure", "140/90", "mmHg", 2),
        view_reading("2026-02-27", "", "Heart Rate", "70", "bpm"),
        view_reading("not a date", "", "Blood Pressure", "110/70", "mmHg"),
    };
    // Only member 1's Blood Pressure rows count; 'high' and the row with an unreadable date are
    // skipped. In date order that leaves 03-01 07:00, then 03-02 08:00, then the untimed 03-02
    // reading, hence 120, 130, 128.
    const auto trend =
        trend_of(records, QStringLiteral("1"), QStringLiteral("Blood Pressure"), VIEW_ADULT);
    ASSERT_TRUE(trend.has_value());
    EXPECT_EQ(trend->unit, QStringLiteral("mmHg"));
    // Systolic and diastolic values become two separate series.
    ASSERT_EQ(trend->series.size(), 2u);
    EXPECT_EQ(values(trend->series[0]), (std::vector<double>{120, 130, 128}));
    EXPECT_EQ(values(trend->series[1]), (std::vector<double>{80, 85, 82}));
    EXPECT_FALSE(trend->bands.empty());

    // The child has the same readings, but no bands are returned.
    EXPECT_TRUE(trend_of(records, "1", "Blood Pressure", CHILD)->bands.empty())
        << "adult ranges are not shaded for a child";
    // No readings for member 3, or no numeric readings of Mood, give no trend at all rather than
    // an empty one.
    EXPECT_FALSE(trend_of(records, "3", "Blood Pressure", VIEW_ADULT).has_value());
    EXPECT_FALSE(
        trend_of({view_reading("2026-01-01", "", "Mood", "good", "")}, "1", "Mood", VIEW_ADULT)
            .has_value());
    // Numbers that cannot be drawn are left out like words.
    const Json odd = {view_reading("2026-01-03", "", "Peak flow", "inf", "L/min"),
                      view_reading("2026-01-02", "", "Peak flow", "nan", "L/min"),
                      view_reading("2026-01-01", "", "Peak flow", "410", "L/min")};
    // Only 410 survives: inf and nan read as numbers but cannot be plotted.
    EXPECT_EQ(values(trend_of(odd, "1", "Peak flow", VIEW_ADULT)->series[0]),
              std::vector<double>{410});
}

TEST(VitalsView, ReadingsAreDrawnInTheNewestReadingsUnit)
{
    const Json temperatures = {view_reading("2026-01-03", "", "Temperature", "100.4", "°F"),
                               view_reading("2026-01-02", "", "Temperature", "37", "°C"),
                               view_reading("2026-01-01", "", "Temperature", "36", "Kelvin?")};
    // The newest reading is in °F, so the chart uses °F: 37 °C becomes 37 × 9/5 + 32 = 98.6. The
    // reading in an unknown unit is dropped, leaving two points.
    const auto fahrenheit = trend_of(temperatures, "1", "Temperature", VIEW_ADULT);
    ASSERT_TRUE(fahrenheit.has_value());
    EXPECT_EQ(fahrenheit->unit, QStringLiteral("°F"));
    ASSERT_EQ(fahrenheit->series[0].points.size(), 2u);
    EXPECT_NEAR(fahrenheit->series[0].points[0].value, 98.6, 1e-9);
    EXPECT_NEAR(fahrenheit->series[0].points[1].value, 100.4, 1e-9);
    // The fever band moves with the unit: 38 °C is 100.4 °F.
    bool fever = false;
    for (const auto& band : fahrenheit->bands)
        fever = fever ||
                (std::string_view(band.level) == "caution" && std::abs(band.low - 100.4) < 1e-9);
    EXPECT_TRUE(fever);

    const Json sugars = {view_reading("2026-01-02", "", "Blood Sugar", "5.5", "mmol/L"),
                         view_reading("2026-01-01", "", "Blood Sugar", "126", "mg/dL")};
    // The newest unit is mmol/L, so 126 mg/dL is drawn as 126 / 18 = 7.
    EXPECT_EQ(values(trend_of(sugars, "1", "Blood Sugar", VIEW_ADULT)->series[0]),
              (std::vector<double>{7, 5.5}));
}

// The shaded bands follow the comparisons: a reading in the middle of a band gets the band's
// level.
TEST(VitalsView, ALongSeriesIsThinnedToItsExtremesInTimeOrder)
{
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    std::vector<TrendPoint> points;
    // Hourly points over 10000 hours, with values cycling from 70 to 76, far more than a width of
    // 100 can show.
    for (int i = 0; i < 10000; ++i)
        points.push_back({start.addSecs(3600LL * i), 70.0 + i % 7});
    points[5000].value = 140; // one spike and one dip: a chart must never lose them
    points[7001].value = 20;
    points[1].value = 10; // beside the first point, in the same span
    // The bounds allow from one to just over two points per unit of width, since 202 is 2 × 100
    // plus the two ends. The ends stay, every planted extreme and the cycle's peak of 76 survive,
    // and times stay strictly increasing.
    const std::vector<TrendPoint> shown = thinned(points, 100);
    EXPECT_LE(shown.size(), 202u);
    EXPECT_GE(shown.size(), 100u);
    EXPECT_EQ(shown.front().when, points.front().when);
    EXPECT_EQ(shown.back().when, points.back().when);
    for (const double extreme : {140.0, 20.0, 10.0, 76.0})
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const TrendPoint& p) {
            return p.value == extreme;
        })) << extreme;
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1].when, shown[i].when) << i;

    // A series the width can show comes back whole.
    points.resize(200);
    // 200 points for a width of 100 come back untouched.
    EXPECT_EQ(thinned(points, 100).size(), 200u);
}

TEST(VitalsView, EveryBandAgreesWithTheGuidance)
{
    const struct
    {
        const char* type;
        const char* unit;
        const char* context;
    } types[] = {{"Blood Pressure", "mmHg", "At rest"},
                 {"Blood Sugar", "mmol/L", "Fasting / before meal"},
                 {"Heart Rate", "bpm", "At rest"},
                 {"Temperature", "°C", ""},
                 {"Oxygen Saturation", "%", ""}};
    for (const auto& t : types) {
        // Each band's midpoint, written with two decimals and given the type's unit and a matching
        // context, must be judged at exactly the band's level. Blood Pressure needs a second
        // number, so '/70' is appended.
        const auto bands = vitals_guidance::chart_bands(QString::fromUtf8(t.type));
        ASSERT_FALSE(bands.empty()) << t.type;
        for (const auto& band : bands) {
            const double middle = (band.low + band.high) / 2;
            QString value = QString::number(middle, 'f', 2);
            if (std::string_view(t.type) == "Blood Pressure")
                value += QStringLiteral("/70");
            Json record =
                view_reading("2026-01-01", "", t.type, value.toUtf8().constData(), t.unit);
            record["context"] = t.context;
            EXPECT_EQ(vitals_guidance::guidance(record, VIEW_ADULT).level,
                      QString::fromUtf8(band.level))
                << t.type << " at " << middle;
        }
    }
    // Weight has no shaded bands at all.
    EXPECT_TRUE(vitals_guidance::chart_bands(QStringLiteral("Weight")).empty());
}

// What a screen reader hears of a chart: who and what, the span, the latest reading and its
// band, the extremes, and the readings counted by band.
TEST(VitalsView, TrendSummarySaysWhatTheChartShows)
{
    const Json records = {
        view_reading("2026-12-15", "08:00", "Blood Pressure", "118/76", "mmHg"),
        view_reading("2026-12-14", "07:55", "Blood Pressure", "185/110", "mmHg"),
        view_reading("2026-12-12", "08:00", "Blood Pressure", "125/82", "mmHg"),
        view_reading("2026-12-10", "08:00", "Blood Pressure", "140/90", "mmHg"),
    };
    const auto trend = trend_of(records, "1", "Blood Pressure", VIEW_ADULT);
    ASSERT_TRUE(trend.has_value());
    // The summary gives the span by date and the count, the latest reading with its band, the
    // lowest and highest readings, and a count per band. 118/76 lies below every band, so it
    // counts as outside the shaded ranges.
    EXPECT_EQ(trend_summary(*trend, "Blood Pressure", "Ada"),
              "Blood Pressure readings of Ada from 2026-12-10 to 2026-12-15: 4 in all. Latest: "
              "118/76 mmHg on 2026-12-15 08:00 AM, outside the shaded ranges. Lowest: 118/76 "
              "mmHg on 2026-12-15 08:00 AM. Highest: 185/110 mmHg on 2026-12-14 07:55 AM. "
              "Readings by range: 1 Slightly raised, 1 Above the usual range, 1 Very high, 1 "
              "outside the shaded ranges.");
    // Indexes count from the oldest reading: 140/90 is index 0 and 125/82 is index 1.
    EXPECT_EQ(trend_reading_text(*trend, 1), "125/82 mmHg on 2026-12-12 08:00 AM, Slightly raised");

    struct Case
    {
        double value;
        const char* band;
    };
    // band_of takes one value: 120 opens the lowest band, 240 still falls in the top one, and
    // values below 120 or above 240 belong to none.
    for (const Case& c :
         {Case{119.9, ""}, Case{120, "Slightly raised"}, Case{130, "Above the usual range"},
          Case{240, "Very high"}, Case{241, ""}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(band_of(*trend, c.value), QString::fromUtf8(c.band));
    }

    // A child's chart has no adult bands to count.
    const auto child = trend_of(records, "1", "Blood Pressure", CHILD);
    EXPECT_TRUE(
        trend_summary(*child, "Blood Pressure", "Bo").endsWith("No adult ranges are shaded."));
    EXPECT_EQ(trend_reading_text(*child, 3), "118/76 mmHg on 2026-12-15 08:00 AM");
}
