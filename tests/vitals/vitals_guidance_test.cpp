/*
 * Checks how guidance sorts one vital-sign reading into a level and a title for a family member.
 * check_cases feeds reading objects built by guidance_reading and compares level and title. The
 * cases sit on each side of every threshold, in both units where a type has two, and with context
 * text in odd case and spacing, so they fix which end of each range is inclusive. Further tests
 * check what is decided before any number is read, the adult-on-the-reading-date rule, how precise
 * unit conversion is, and the fixed source table and texts.
 */
#include <gtest/gtest.h>

#include "vitals/vitals_guidance.h"

using namespace vitals_guidance;

namespace {

// Born decades before the default reading date and with no age group, so the birth date alone
// makes this member an adult in every case that uses it.
const Json GUIDANCE_ADULT{{"birth_date", "1980-06-15"}, {"age_group", ""}};

// Builds a reading object with the keys guidance reads; context defaults to empty and the date to
// a day on which GUIDANCE_ADULT is an adult.
Json guidance_reading(const char* type, const char* value, const char* unit,
                      const char* context = "", const char* date = "2024-05-01")
{
    return Json{
        {"type", type}, {"reading", value}, {"unit", unit}, {"context", context}, {"date", date}};
}

// Level and title are kept as UTF-8 so titles with dashes and ellipses compare exactly once
// converted.
struct Case
{
    Json reading;
    const char* level;
    const char* title;
};

// Uses the same member for every case and traces each case by its reading's JSON, so a failing
// boundary names itself; only level and title are compared here, never the explanation.
void check_cases(std::initializer_list<Case> cases, const Json& member = GUIDANCE_ADULT)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading.dump());
        const Guidance g = guidance(c.reading, member);
        EXPECT_EQ(g.level, QString::fromUtf8(c.level));
        EXPECT_EQ(g.title, QString::fromUtf8(c.title));
    }
}

} // namespace

TEST(GuidanceTest, BloodSugarBoundaries)
{
    const char* fasting = "Fasting / before meal";
    // Anything under 3.9 mmol/L is urgent whatever the context: 70 mg/dL is just under 3.9. From
    // 3.9 up the context picks the target. Before meals it is 72–126 mg/dL or 4–7 mmol/L
    // inclusive, so 71 and 127 are cautions. Two hours after eating it is 5–10 mmol/L, so 4.5 and
    // 181 mg/dL are cautions. Context matches in any case and with outer spaces. An unknown meal
    // time or no context asks for timing. The unit must match exactly, case included.
    check_cases({
        {guidance_reading("Blood Sugar", "70", "mg/dL", "2 hours after eating"), "urgent",
         "Low blood sugar"},
        {guidance_reading("Blood Sugar", "70", "mg/dL", "whenever"), "urgent", "Low blood sugar"},
        {guidance_reading("Blood Sugar", "3.89", "mmol/L"), "urgent", "Low blood sugar"},
        {guidance_reading("Blood Sugar", "3.9", "mmol/L", fasting), "caution",
         "Blood sugar is below this target"},
        {guidance_reading("Blood Sugar", "71", "mg/dL", fasting), "caution",
         "Blood sugar is below this target"},
        {guidance_reading("Blood Sugar", "72", "mg/dL", fasting), "within",
         "Within this diabetes target"},
        {guidance_reading("Blood Sugar", "126", "mg/dL", fasting), "within",
         "Within this diabetes target"},
        {guidance_reading("Blood Sugar", "127", "mg/dL", fasting), "caution",
         "Blood sugar is above this target"},
        {guidance_reading("Blood Sugar", "7.0", "mmol/L", "  FASTING / Before Meal "), "within",
         "Within this diabetes target"},
        {guidance_reading("Blood Sugar", "7.01", "mmol/L", "fasting"), "caution",
         "Blood sugar is above this target"},
        {guidance_reading("Blood Sugar", "4", "mmol/L", "Before meal"), "within",
         "Within this diabetes target"},
        {guidance_reading("Blood Sugar", "10", "mmol/L", "2 hours after eating"), "within",
         "Within this diabetes target"},
        {guidance_reading("Blood Sugar", "4.5", "mmol/L", "2 hours after eating"), "caution",
         "Blood sugar is below this target"},
        {guidance_reading("Blood Sugar", "181", "mg/dL", "2 hours after eating"), "caution",
         "Blood sugar is above this target"},
        {guidance_reading("Blood Sugar", "7.0", "mmol/L", "After meal (time unknown)"), "info",
         "Meal timing needed"},
        {guidance_reading("Blood Sugar", "7.0", "mmol/L", ""), "info", "Meal timing needed"},
        {guidance_reading("Blood Sugar", "7.0", "mmHg", "fasting"), "info", "Check the unit"},
        {guidance_reading("Blood Sugar", "2", "MMOL/L", "fasting"), "info", "Check the unit"},
    });

    // Only the explanation of these two readings is pinned: one inside the before-meal target
    // gives the range in both units and says it is no diagnostic test.
    const Guidance within =
        guidance(guidance_reading("Blood Sugar", "5", "mmol/L", "before meal"), GUIDANCE_ADULT);
    EXPECT_EQ(within.explanation,
              QStringLiteral("Common target for many adults with diabetes: 4–7 mmol/L (72–126 "
                             "mg/dL) before meals. This is not a diabetes diagnostic test."));
    // A reading above the after-eating target gets the same kind of text plus the follow-up and
    // urgent-help advice.
    const Guidance high = guidance(
        guidance_reading("Blood Sugar", "11", "mmol/L", "2 hours after eating"), GUIDANCE_ADULT);
    EXPECT_EQ(high.explanation,
              QStringLiteral("Common target for many adults with diabetes: 5–10 mmol/L (90–180 "
                             "mg/dL) two hours after eating. This is not a diabetes diagnostic "
                             "test. Follow your care plan; contact your care team if it stays "
                             "high. If currently unwell with vomiting, abdominal pain or rapid "
                             "breathing, seek urgent medical help."));
}

// Either number above 180/120 is urgent, yet 180/120 itself is only above the usual range. A first
// number not above the second asks for both numbers to be checked. Anything other than two
// non-negative parts asks for the reading to be checked. The unit must be exactly mmHg. Spaces
// around the slash and decimals are read. 129/79 and 120/79.9 are slightly raised, 119/79 is below
// the thresholds, and 130/70 and 110/80 are both above the usual range.
TEST(GuidanceTest, BloodPressureBoundaries)
{
    check_cases({
        {guidance_reading("Blood Pressure", "180/120", "mmHg"), "caution",
         "Blood pressure is above the usual range"},
        {guidance_reading("Blood Pressure", "181/80", "mmHg"), "urgent",
         "Very high blood pressure"},
        {guidance_reading("Blood Pressure", "170/121", "mmHg"), "urgent",
         "Very high blood pressure"},
        {guidance_reading("Blood Pressure", "120/121", "mmHg"), "info", "Check the two numbers"},
        {guidance_reading("Blood Pressure", "120/120", "mmHg"), "info", "Check the two numbers"},
        {guidance_reading("Blood Pressure", "130/70", "mmHg"), "caution",
         "Blood pressure is above the usual range"},
        {guidance_reading("Blood Pressure", "110/80", "mmHg"), "caution",
         "Blood pressure is above the usual range"},
        {guidance_reading("Blood Pressure", "129/79", "mmHg"), "caution",
         "Blood pressure is slightly raised"},
        {guidance_reading("Blood Pressure", "120 / 79.9", "mmHg"), "caution",
         "Blood pressure is slightly raised"},
        {guidance_reading("Blood Pressure", "119/79", "mmHg"), "info",
         "Below the high blood pressure thresholds"},
        {guidance_reading("Blood Pressure", "119/79", "mmhg"), "info", "Check the unit"},
        {guidance_reading("Blood Pressure", "120/80/70", "mmHg"), "info", "Check the reading"},
        {guidance_reading("Blood Pressure", "120", "mmHg"), "info", "Check the reading"},
        {guidance_reading("Blood Pressure", "120/-80", "mmHg"), "info", "Check the reading"},
    });
}

TEST(GuidanceTest, HeartRateTemperatureAndOxygenBoundaries)
{
    // Pulse needs an at-rest context, matched in any case and with spaces, and counts 60–100 bpm
    // inclusive as usual; zero or a slashed value is unreadable. Fever starts at 100.4 °F or 38 °C
    // inclusive, and under 95 °F or 35 °C is urgent; the unit needs its degree sign. Oxygen of 88
    // % or less is very low, 88.1 to 92 low, both urgent; 94.9 is a caution and 95–100 usual. Over
    // 100, or any unit but %, is unreadable.
    check_cases({
        {guidance_reading("Heart Rate", "60", "bpm", "At rest"), "within",
         "Within the usual resting range"},
        {guidance_reading("Heart Rate", "100", "bpm", " at REST "), "within",
         "Within the usual resting range"},
        {guidance_reading("Heart Rate", "59.9", "bpm", "At rest"), "caution",
         "Pulse is below the usual resting range"},
        {guidance_reading("Heart Rate", "101", "bpm", "At rest"), "caution",
         "Pulse is above the usual resting range"},
        {guidance_reading("Heart Rate", "72", "bpm", "After activity"), "info",
         "Resting context needed"},
        {guidance_reading("Heart Rate", "72", "BPM", "At rest"), "info", "Check the unit"},
        {guidance_reading("Heart Rate", "0", "bpm", "At rest"), "info", "Check the reading"},
        {guidance_reading("Heart Rate", "72/60", "bpm", "At rest"), "info", "Check the reading"},

        {guidance_reading("Temperature", "100.4", "°F"), "caution",
         "Temperature is high — possible fever"},
        {guidance_reading("Temperature", "100.39", "°F"), "info",
         "Below the usual fever threshold"},
        {guidance_reading("Temperature", "38", "°C"), "caution",
         "Temperature is high — possible fever"},
        {guidance_reading("Temperature", "95", "°F"), "info", "Below the usual fever threshold"},
        {guidance_reading("Temperature", "94.9", "°F"), "urgent", "Very low temperature"},
        {guidance_reading("Temperature", "34.99", "°C"), "urgent", "Very low temperature"},
        {guidance_reading("Temperature", "35", "°C"), "info", "Below the usual fever threshold"},
        {guidance_reading("Temperature", "37", "C"), "info", "Check the unit"},

        {guidance_reading("Oxygen Saturation", "88", "%"), "urgent", "Oxygen level is very low"},
        {guidance_reading("Oxygen Saturation", "88.1", "%"), "urgent", "Oxygen level is low"},
        {guidance_reading("Oxygen Saturation", "92", "%"), "urgent", "Oxygen level is low"},
        {guidance_reading("Oxygen Saturation", "94.9", "%"), "caution",
         "Oxygen is below the usual range"},
        {guidance_reading("Oxygen Saturation", "95", "%"), "within",
         "Within the usual oxygen range"},
        {guidance_reading("Oxygen Saturation", "100", "%"), "within",
         "Within the usual oxygen range"},
        {guidance_reading("Oxygen Saturation", "101", "%"), "info", "Check the reading"},
        {guidance_reading("Oxygen Saturation", "97", "percent"), "info", "Check the reading"},
    });
    // The urgent oxygen explanation is pinned word for word, common range included.
    EXPECT_EQ(
        guidance(guidance_reading("Oxygen Saturation", "90", "%"), GUIDANCE_ADULT).explanation,
        QStringLiteral("If current, contact a healthcare professional promptly. Common "
                       "range: 95–100%. Lung conditions and altitude may change personal "
                       "targets; devices can be inaccurate."));
}

// Values are converted at 28 significant digits. 70.2 mg/dL converts to exactly 3.9 mmol/L.
// 70.19999999999999999999999999999 has 31 significant digits and rounds to 70.2, so it gets the
// same caution. 70.1999 gives about 3.89999 and stays urgent. The same holds for 100.4 °F against
// 100.3999 °F.
TEST(GuidanceTest, ConversionsWorkAtTwentyEightSignificantDigits)
{
    check_cases({
        // 70.2 mg/dL is exactly 3.9 mmol/L; a hair less rounds back up to 3.9 at this precision.
        {guidance_reading("Blood Sugar", "70.2", "mg/dL", "fasting"), "caution",
         "Blood sugar is below this target"},
        {guidance_reading("Blood Sugar", "70.19999999999999999999999999999", "mg/dL", "fasting"),
         "caution", "Blood sugar is below this target"},
        {guidance_reading("Blood Sugar", "70.1999", "mg/dL", "fasting"), "urgent",
         "Low blood sugar"},
        {guidance_reading("Temperature", "100.39999999999999999999999999999", "°F"), "caution",
         "Temperature is high — possible fever"},
        {guidance_reading("Temperature", "100.3999", "°F"), "info",
         "Below the usual fever threshold"},
    });
}

// Type and age are decided before the number. The type must be one of the known kinds in exact
// case: lowercase blood pressure gets no range. A member born in 2020 is a child despite an Adult
// group. A child, an empty member or a null member gets personal guidance, even for an unreadable
// value like abc.
TEST(GuidanceTest, TypeAndAgeComeBeforeTheNumbers)
{
    const Json child{{"birth_date", "2020-01-01"}, {"age_group", "Adult"}};
    check_cases(
        {
            {guidance_reading("Weight", "80", "kg"), "info", "No automatic range"},
            {guidance_reading("Other", "x", ""), "info", "No automatic range"},
            {guidance_reading("blood pressure", "200/100", "mmHg"), "info", "No automatic range"},
            {guidance_reading("Heart Rate", "abc", "bpm"), "info", "Personal guidance needed"},
        },
        child);
    check_cases({{guidance_reading("Heart Rate", "80", "bpm", "At rest"), "info",
                  "Personal guidance needed"}},
                Json::object());
    check_cases({{guidance_reading("Heart Rate", "80", "bpm", "At rest"), "info",
                  "Personal guidance needed"}},
                Json());
}

// A readable birth date decides, whatever the group: adult from the 18th birthday on, so a 29
// February birth turns adult on 1 March in a non-leap year, and a birth after the reading never
// counts. Without a readable birth date or a reading date, the group decides: Adult or Senior in
// any case is adult, while an empty group or Child is not. A null member is never adult.
TEST(GuidanceTest, AdultOnTheEighteenthBirthday)
{
    struct AgeCase
    {
        const char* birth_date;
        const char* age_group;
        const char* reading_date;
        bool adult;
    } cases[] = {
        {"2006-05-01", "", "2024-05-01", true},        // 18th birthday
        {"2006-05-01", "Senior", "2024-04-30", false}, // day before, whatever the group says
        {"2004-02-29", "", "2022-02-28", false},       // leap-day birth
        {"2004-02-29", "", "2022-03-01", true},
        {"2030-01-01", "Adult", "2024-05-01", false}, // born after the reading
        {"", "Senior", "2024-05-01", true},
        {"", "ADULT", "2024-05-01", true},
        {"", "", "2024-05-01", false},
        {"", "Child", "2024-05-01", false},
        {"1980-01-01", "Adult", "", true},          // no reading date: the group decides
        {"1980-1-1", "Child", "2024-05-01", false}, // unreadable birth date
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.birth_date) + " | " + c.age_group + " | " + c.reading_date);
        const Json member{{"birth_date", c.birth_date}, {"age_group", c.age_group}};
        EXPECT_EQ(adult_at_reading(member, QString::fromUtf8(c.reading_date)), c.adult);
    }
    EXPECT_FALSE(adult_at_reading(Json(), QStringLiteral("2024-05-01")));
}

TEST(GuidanceTest, SourcesAndFixedTexts)
{
    // Each of the five sources is found again by its own type and points at an https address; a
    // type with none, such as Weight, gets null.
    ASSERT_EQ(SOURCES.size(), 5u);
    for (const auto& source : SOURCES) {
        SCOPED_TRACE(source.type);
        // The pointer returned is the entry inside SOURCES itself, so callers may compare sources
        // by address.
        EXPECT_EQ(guidance_source(QString::fromUtf8(source.type)), &source);
        EXPECT_TRUE(QString::fromUtf8(source.url).startsWith(u"https://"));
    }
    EXPECT_STREQ(guidance_source(QStringLiteral("Temperature"))->organisation, "NHS");
    EXPECT_EQ(guidance_source(QStringLiteral("Weight")), nullptr);
    // The fixed reference and note texts are checked only at their start and end.
    EXPECT_TRUE(QString::fromUtf8(REFERENCE).startsWith(u"For reference only."));
    EXPECT_TRUE(QString::fromUtf8(NOTE).endsWith(u"regardless of the reading."));
}
