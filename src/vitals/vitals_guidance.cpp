/*
 * Compares one saved reading with general adult ranges and returns a level, a title and an
 * explanation, without changing the reading. guidance checks, in order, that the type has a
 * source, that the member was an adult on the reading's date, and that the reading text holds one
 * positive number (two for blood pressure). Only then does it pass the exact rational values to a
 * per-type function. Each per-type function checks the unit first, converts to one unit where two
 * are allowed, and tests its limits from the most serious down. chart_bands gives the same limits
 * as shaded stretches for the chart.
 */
#include "vitals/vitals_guidance.h"

#include <vector>

#include "common/dates.h"
#include "common/decimal.h"
#include "common/text.h"

namespace vitals_guidance {

namespace {

// Reading arithmetic is done at this many significant digits, then compared exactly.
constexpr int PRECISION = 28;

// Rounds to PRECISION significant digits, so that a division such as mg/dL by 18, or the °F
// conversion, ends as a fixed exact value before the comparisons.
mpq_class rounded(const mpq_class& value)
{
    return round_significant(value, PRECISION);
}

// Both overloads build a Guidance from UTF-8 texts; every caller in this file passes one of
// "urgent", "caution", "within" or "info" as the level.
Guidance result(const char* level, const char* title, const QString& explanation)
{
    return {QString::fromUtf8(level), QString::fromUtf8(title), explanation};
}

Guidance result(const char* level, const char* title, const char* explanation)
{
    return result(level, title, QString::fromUtf8(explanation));
}

// Every unit mismatch gives an info result with the same title and the type's own hint.
Guidance check_unit(const char* explanation)
{
    return result("info", "Check the unit", explanation);
}

// The value is taken by copy so that a mg/dL reading can be converted in place. For example, 126
// mg/dL gives 126/18 = 7 mmol/L, which before a meal is not above 7 and so is within the target.
Guidance blood_sugar(mpq_class value, const QString& unit, const QString& context)
{
    if (unit == u"mg/dL")
        value = rounded(value / 18);
    else if (unit != u"mmol/L")
        return check_unit("Choose mmol/L or mg/dL.");

    // A low value matters whatever the meal timing, so it is tested first.
    if (value < mpq_class(39, 10))
        return result("urgent", "Low blood sugar",
                      "Below 3.9 mmol/L (about 70 mg/dL). If this is a current reading, follow "
                      "your low-blood-sugar plan promptly. If unconscious, having a seizure or "
                      "unable to swallow, call 911; do not give food or drink.");

    // guidance has already trimmed and case-folded context, so "Fasting / Before meal" matches
    // here.
    const bool before_meal =
        context == u"fasting / before meal" || context == u"fasting" || context == u"before meal";
    if (!before_meal && context != u"2 hours after eating")
        return result("info", "Meal timing needed",
                      "Choose Fasting / before meal or 2 hours after eating. Other timings cannot "
                      "be compared with these diabetes targets.");

    // Before meals the target is 4 to 7, and two hours after eating it is 5 to 10. Both bounds are
    // inclusive, so 10 after eating is within the target.
    const int low = before_meal ? 4 : 5;
    const int high = before_meal ? 7 : 10;
    const QString target =
        QStringLiteral("Common target for many adults with diabetes: %1. This is not a "
                       "diabetes diagnostic test.")
            .arg(before_meal ? QStringLiteral("4–7 mmol/L (72–126 mg/dL) before meals")
                             : QStringLiteral("5–10 mmol/L (90–180 mg/dL) two hours after eating"));
    if (value > high)
        return result("caution", "Blood sugar is above this target",
                      target + " Follow your care plan; contact your care team if it stays high. "
                               "If currently unwell with vomiting, abdominal pain or rapid "
                               "breathing, seek urgent medical help.");
    if (value < low)
        return result("caution", "Blood sugar is below this target",
                      target + " Follow your care plan and discuss repeated low readings with "
                               "your care team.");
    return result("within", "Within this diabetes target", target);
}

// A wrong unit and implausible numbers come first, then the most serious level down to the
// mildest. For example, 120/80 passes the first three tests and is caught by diastolic >= 80 as
// above the usual range, while 125/79 reaches the 120 test and is slightly raised.
Guidance blood_pressure(const mpq_class& systolic, const mpq_class& diastolic, const QString& unit)
{
    if (unit != u"mmHg")
        return check_unit("Blood pressure uses mmHg.");
    // Equal numbers also fail this check, so 80/80 is reported as numbers to check.
    if (systolic <= diastolic)
        return result("info", "Check the two numbers",
                      "The first number should be higher than the second.");
    // Either number alone over its limit makes the result urgent, for example 170/125.
    if (systolic > 180 || diastolic > 120)
        return result("urgent", "Very high blood pressure",
                      "If current, repeat after at least one minute. If still this high, contact "
                      "a healthcare professional immediately. With chest pain, trouble "
                      "breathing, weakness, vision changes or difficulty speaking, call 911 "
                      "now.");
    if (systolic >= 130 || diastolic >= 80)
        return result("caution", "Blood pressure is above the usual range",
                      "AHA adult guide: 130 or higher for the first number, or 80 or higher for "
                      "the second. Repeated resting readings matter; discuss them with your "
                      "clinician.");
    if (systolic >= 120)
        return result("caution", "Blood pressure is slightly raised",
                      "AHA adult guide: first number 120–129 and second below 80. Track resting "
                      "readings and discuss your target with your clinician.");
    return result("info", "Below the high blood pressure thresholds",
                  "This does not assess low blood pressure. Symptoms and your own care plan "
                  "still matter.");
}

// Only a reading marked at rest is compared; any other context gets an info result instead of a
// range.
Guidance heart_rate(const mpq_class& value, const QString& unit, const QString& context)
{
    if (unit != u"bpm")
        return check_unit("Heart rate uses bpm.");
    if (context != u"at rest")
        return result("info", "Resting context needed",
                      "Choose At rest only if measured while calm and resting. Activity changes "
                      "heart rate.");
    const char* range = "Common adult resting range: 60–100 bpm. Fitness and medicines can "
                        "change this; discuss unexpected or repeated readings with your "
                        "clinician.";
    // 60 and 100 themselves count as within the range.
    if (value < 60)
        return result("caution", "Pulse is below the usual resting range", range);
    if (value > 100)
        return result("caution", "Pulse is above the usual resting range", range);
    return result("within", "Within the usual resting range", range);
}

// Converts °F to °C, rounding after each step. For example, 100.4 °F gives 68.4, then 342, then 38
// °C, which reaches the fever test.
Guidance temperature(mpq_class value, const QString& unit)
{
    if (unit == u"°F")
        value = rounded(rounded(rounded(value - 32) * 5) / 9);
    else if (unit != u"°C")
        return check_unit("Choose °C or °F.");
    // 35 itself is not very low, and 38 itself already counts as high, because the tests are < 35
    // and >= 38.
    if (value < 35)
        return result("urgent", "Very low temperature",
                      "Below 35°C (95°F) can indicate hypothermia. If current, seek emergency "
                      "medical help. Source: NHS hypothermia guidance.");
    if (value >= 38)
        return result("caution", "Temperature is high — possible fever",
                      "38°C (100.4°F) or above is generally a fever in adults. Seek medical "
                      "advice if worsening or not improving; follow any personal fever plan.");
    return result("info", "Below the usual fever threshold",
                  "Below 38°C (100.4°F) does not rule out illness. How you feel and how the "
                  "temperature was taken matter.");
}

// A wrong unit and a value over 100 share one result. Zero and negative values never arrive here,
// because guidance rejects them.
Guidance oxygen(const mpq_class& value, const QString& unit)
{
    if (unit != u"%" || value > 100)
        return result("info", "Check the reading",
                      "Oxygen saturation should be a percentage no greater than 100.");
    const QString range = QStringLiteral("Common range: 95–100%. Lung conditions and altitude may "
                                         "change personal targets; devices can be inaccurate.");
    // Each threshold includes its own value: 88 is very low, 92 is low, 94 is below the usual
    // range, and 95 and up are within it.
    if (value <= 88)
        return result("urgent", "Oxygen level is very low",
                      QStringLiteral("If current, seek immediate medical attention. ") + range);
    if (value <= 92)
        return result("urgent", "Oxygen level is low",
                      QStringLiteral("If current, contact a healthcare professional promptly. ") +
                          range);
    if (value < 95)
        return result("caution", "Oxygen is below the usual range",
                      QStringLiteral("Recheck according to device instructions and seek advice "
                                     "if persistent or you feel unwell. ") +
                          range);
    return result("within", "Within the usual oxygen range", range);
}

} // namespace

// A linear scan of SOURCES with an exact, case-sensitive name match; the returned pointer points
// into that constant table.
const GuidanceSource* guidance_source(const QString& type)
{
    for (const auto& source : SOURCES) {
        if (type == QLatin1String(source.type))
            return &source;
    }
    return nullptr;
}

// Returns a new vector on each call. A type with no entry here, including weight and the user's
// own types, gets no bands.
std::vector<ChartBand> chart_bands(const QString& type)
{
    // The same limits as the comparisons above; a test checks each band against them.
    if (type == u"Blood Pressure")
        return {{120, 130, "caution", "Slightly raised"},
                {130, 180, "caution", "Above the usual range"},
                {180, 240, "urgent", "Very high"}};
    // Blood sugar bands cover only the low limit and the before-meal target, in mmol/L.
    if (type == u"Blood Sugar")
        return {{0, 3.9, "urgent", "Low"}, {4, 7, "within", "Target before meals"}};
    if (type == u"Heart Rate")
        return {{60, 100, "within", "Usual resting range"}};
    if (type == u"Temperature")
        return {{30, 35, "urgent", "Very low"}, {38, 43, "caution", "Fever"}};
    if (type == u"Oxygen Saturation")
        return {{70, 92, "urgent", "Low"},
                {92, 95, "caution", "Below the usual range"},
                {95, 100, "within", "Usual range"}};
    return {};
}

// Age is the difference in years, less one when the reading's month and day come before the
// birthday's. A reading the day before the 18th birthday gives 18 − 1 = 17; on the birthday itself
// it gives 18.
bool adult_at_reading(const Json& member, const QString& reading_date)
{
    const auto on = parse_date(reading_date);
    const auto born = parse_date(text_field(member, "birth_date"));
    if (on && born) {
        int age = on->year() - born->year();
        if (std::pair(on->month(), on->day()) < std::pair(born->month(), born->day()))
            --age;
        return age >= 18;
    }
    // age_group is case-folded, so any capitalisation of adult or senior counts. Any other value,
    // including an empty group, means not adult.
    const QString group = fold_case(text_field(member, "age_group"));
    return group == u"adult" || group == u"senior";
}

Guidance guidance(const Json& reading, const Json& member)
{
    const QString type = text_field(reading, "type");
    const QString unit = text_field(reading, "unit");
    // Context is trimmed and folded once here so that the per-type comparisons can test lowercase
    // text.
    const QString context = fold_case(text_field(reading, "context").trimmed());

    // Types without a source, such as Weight, Other or the user's own, stop here before any age or
    // number check.
    if (!guidance_source(type))
        return result("info", "No automatic range",
                      "Weight and custom readings need an individual target or comparison over "
                      "time.");
    if (!adult_at_reading(member, text_field(reading, "date")))
        return result("info", "Personal guidance needed",
                      "Adult ranges are not applied to children or people whose adult age is not "
                      "recorded. Use their clinician’s targets.");

    const bool pressure = type == u"Blood Pressure";
    std::vector<mpq_class> numbers;
    // Each slash-separated part must parse as a positive decimal. One bad part empties the list so
    // that the count test below fails: "120/80" gives two numbers, while "120/abc" gives none.
    for (const QString& part : text_field(reading, "reading").split(u'/')) {
        const auto value = parse_decimal(part);
        if (!value || *value <= 0) {
            numbers.clear();
            break;
        }
        numbers.push_back(*value);
    }
    // Blood pressure needs exactly two numbers and every other type exactly one, so "120" for
    // blood pressure comes back as a reading to check.
    if (numbers.size() != (pressure ? 2u : 1u))
        return result("info", "Check the reading",
                      "Enter the number and choose the correct unit to see a general "
                      "comparison.");

    if (pressure)
        return blood_pressure(numbers[0], numbers[1], unit);
    if (type == u"Blood Sugar")
        return blood_sugar(numbers[0], unit, context);
    if (type == u"Heart Rate")
        return heart_rate(numbers[0], unit, context);
    if (type == u"Temperature")
        return temperature(numbers[0], unit);
    // Oxygen Saturation is the only source type left after the four tests above.
    return oxygen(numbers[0], unit);
}

} // namespace vitals_guidance
