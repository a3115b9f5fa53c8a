/*
 * Checks the pure mapping rules behind exports, with no data folder: medication statuses, allergy
 * severities, and reading types and units mapped to FHIR values, and readings that are not numbers
 * kept as text. It also covers CSV field guarding and quoting, how an ExportScope matches dates
 * and sections, and how ExportChoices become a scope and survive being stored as JSON. Each table
 * test runs its cases under SCOPED_TRACE, so a failure names the input that broke it.
 */
#include <gtest/gtest.h>

#include "common/errors.h"
#include "exports/csv_export.h"
#include "exports/export_choices.h"
#include "exports/export_scope.h"
#include "exports/fhir_bundle.h"
#include "support/test_support.h"

TEST(ExportMapping, MedicationStatusToFhir)
{
    // Matching ignores case and surrounding spaces ("  stopped " gives stopped). Anything
    // unrecognised, the empty string included, falls to unknown.
    const std::pair<const char*, const char*> cases[] = {
        {"Current", "active"},
        {"As needed", "active"},
        {"On hold", "on-hold"},
        {"Stopped", "stopped"},
        {"Completed", "completed"},
        {"  stopped ", "stopped"},
        {"", "unknown"},
        {"Taking it sometimes", "unknown"},
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(fhir::medication_status(QString::fromUtf8(status)), QLatin1String(expected));
    }
}

TEST(ExportMapping, SeverityToCriticalityAndReactionSeverity)
{
    struct Case
    {
        const char* severity;
        const char* criticality;
        const char* reaction;
    };
    // Moderate and Mild both give low criticality but keep their own reaction severity. Unknown
    // gets a criticality but no reaction severity, and an unlisted word such as Life-threatening
    // gets neither, shown as empty strings.
    const Case cases[] = {{"Severe", "high", "severe"},
                          {"Moderate", "low", "moderate"},
                          {"Mild", "low", "mild"},
                          {"Unknown", "unable-to-assess", ""},
                          {"", "", ""},
                          {"Life-threatening", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.severity);
        EXPECT_EQ(fhir::criticality(QString::fromUtf8(c.severity)), QLatin1String(c.criticality));
        EXPECT_EQ(fhir::reaction_severity(QString::fromUtf8(c.severity)),
                  QLatin1String(c.reaction));
    }
}

TEST(ExportMapping, ReadingTypeAndUnitToLoincAndUcum)
{
    struct Case
    {
        const char* type;
        const char* unit;
        std::vector<const char*> loinc;
        const char* ucum;
    };
    // Each row lists the expected codes in order, plus the unit code or none. The lowercase "heart
    // rate" row shows that type matching is exact, unlike medication status.
    const Case cases[] = {
        {"Blood Pressure", "mmHg", {"85354-9"}, "mm[Hg]"},
        {"Heart Rate", "bpm", {"8867-4"}, "/min"},
        {"Temperature", "°C", {"8310-5"}, "Cel"},
        {"Temperature", "°F", {"8310-5"}, "[degF]"},
        {"Weight", "kg", {"29463-7"}, "kg"},
        {"Weight", "lb", {"29463-7"}, "[lb_av]"},
        {"Oxygen Saturation", "%", {"59408-5", "2708-6"}, "%"},
        {"Blood Sugar", "mg/dL", {"2339-0"}, "mg/dL"},
        {"Blood Sugar", "mmol/L", {"15074-8"}, "mmol/L"},
        // A type of the user's own, or a unit the type does not know: text only.
        {"Other", "", {}, nullptr},
        {"Peak flow", "L/min", {}, nullptr},
        {"Weight", "stone", {}, nullptr},
        {"heart rate", "bpm", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " in " + c.unit);
        const fhir::VitalCoding coding =
            fhir::vital_coding(QString::fromUtf8(c.type), QString::fromUtf8(c.unit));
        // The sizes are compared with ASSERT so a short code list stops the case before the loop
        // indexes past it.
        ASSERT_EQ(coding.codes.size(), c.loinc.size());
        for (size_t i = 0; i < c.loinc.size(); ++i)
            EXPECT_STREQ(coding.codes[i].first, c.loinc[i]);
        // A null unit code on either side becomes an empty string, so a nullptr row matches only a
        // coding with no unit code.
        EXPECT_STREQ(coding.ucum ? coding.ucum : "", c.ucum ? c.ucum : "");
    }
}

TEST(ExportMapping, ReadingsThatAreNotNumbersStayAsText)
{
    struct Case
    {
        const char* type;
        const char* reading;
        const char* unit;
        const char* value_key;
    };
    // "1e3" and "about 70" stay text while -0.5 for Temperature becomes a quantity. Blood pressure
    // becomes components only in the slash form. The Other row keeps -5 as text even though it is
    // a plain number.
    const Case cases[] = {
        {"Heart Rate", "72", "bpm", "valueQuantity"},
        {"Heart Rate", "about 70", "bpm", "valueString"},
        {"Heart Rate", "1e3", "bpm", "valueString"},
        {"Blood Pressure", "120/80", "mmHg", "component"},
        {"Blood Pressure", "120 over 80", "mmHg", "valueString"},
        {"Other", "-5", "", "valueString"},
        {"Temperature", "-0.5", "°C", "valueQuantity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.reading);
        const Json o = fhir::observation({{"type", c.type},
                                          {"reading", c.reading},
                                          {"unit", c.unit},
                                          {"date", "2026-03-01"},
                                          {"time", ""}},
                                         "p", "o");
        EXPECT_TRUE(o.contains(c.value_key)) << o.dump();
        // rfind at position 0 is a prefix check: the text starts with the reading as typed, and
        // something such as the unit may follow it.
        if (std::string(c.value_key) == "valueString") {
            EXPECT_EQ(o["valueString"].get<std::string>().rfind(c.reading, 0), 0u);
        }
    }
    // "128/84" splits into two components, the first number then the second, each with its own
    // code and the mm[Hg] unit. With no time given, effectiveDateTime is the date alone.
    const Json bp = fhir::observation({{"type", "Blood Pressure"},
                                       {"reading", "128/84"},
                                       {"unit", "mmHg"},
                                       {"date", "2026-03-01"}},
                                      "p", "o");
    EXPECT_EQ(bp["component"][0]["code"]["coding"][0]["code"], "8480-6");
    EXPECT_EQ(bp["component"][0]["valueQuantity"]["value"], 128);
    EXPECT_EQ(bp["component"][1]["code"]["coding"][0]["code"], "8462-4");
    EXPECT_EQ(bp["component"][1]["valueQuantity"]["code"], "mm[Hg]");
    EXPECT_EQ(bp["effectiveDateTime"], "2026-03-01");
}

TEST(CsvField, FormulaGuardAndQuoting)
{
    // A field starting with =, +, -, @, tab or carriage return gets a leading apostrophe. A field
    // holding a comma, quote, CR or newline is then wrapped in quotes with inner quotes doubled.
    // The HYPERLINK row shows the order: guard first, then quoting. An = that is not first, as in
    // "a=b", is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
        {"+1 555 0100", "'+1 555 0100"},
        {"-5", "'-5"},
        {"@cmd", "'@cmd"},
        {"\tTab", "'\tTab"},
        {"\rReturn", "\"'\rReturn\""},
        {"a, b", "\"a, b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(csv::field({QString::fromUtf8(text)}), QString::fromUtf8(expected));
    }
    // A number in its own numeric column is written as a number.
    EXPECT_EQ(csv::field({QStringLiteral("-5"), true}), QStringLiteral("-5"));
}

TEST(CsvTable, ByteOrderMarkHeaderAndCrlf)
{
    // One header row and one data row. The expected bytes start with the UTF-8 byte order mark and
    // end each row with CRLF. Non-ASCII text, including a joined emoji sequence, is kept
    // unchanged, and only the field with a comma is quoted.
    csv::Table table{"t.csv", {"Member", "Notes"}, {{{"Zoë 张伟 👩‍⚕️"}, {"x,y"}}}};
    EXPECT_EQ(csv::table_bytes(table),
              QByteArray("\xEF\xBB\xBFMember,Notes\r\n") +
                  QStringLiteral("Zoë 张伟 👩‍⚕️,\"x,y\"\r\n").toUtf8());
}

TEST(ExportScopeRange, BoundariesAreIncluded)
{
    // A default scope has neither from nor to, so every string, even one that is not a date, is in
    // range.
    ExportScope scope;
    EXPECT_TRUE(scope.in_range("2026-01-01"));
    EXPECT_TRUE(scope.in_range("not a date")); // no range: everything
    scope.from = QDate(2026, 3, 1);
    scope.to = QDate(2026, 3, 31);
    // With a range set, both ends are inclusive and a day must be written exactly YYYY-MM-DD, so
    // an empty string or "2026-3-15" is out.
    const std::pair<const char*, bool> days[] = {
        {"2026-02-28", false}, {"2026-03-01", true}, {"2026-03-31", true},
        {"2026-04-01", false}, {"", false},          {"2026-3-15", false},
    };
    for (const auto& [day, in] : days) {
        SCOPED_TRACE(day);
        EXPECT_EQ(scope.in_range(QString::fromLatin1(day)), in);
    }
    // Medication periods: meeting the range at either end counts; open ends are open.
    const std::tuple<const char*, const char*, bool> periods[] = {
        {"2026-01-01", "2026-02-28", false},
        {"2026-01-01", "2026-03-01", true},
        {"2026-03-31", "", true},
        {"2026-04-01", "", false},
        {"", "", true},
        {"", "2026-02-01", false},
    };
    // A blank start is open toward the past, so only the end decides: a period ending 2026-02-01
    // finishes before March 1 and is out.
    for (const auto& [start, end, in] : periods) {
        SCOPED_TRACE(std::string(start) + " to " + end);
        EXPECT_EQ(scope.overlaps(QString::fromLatin1(start), QString::fromLatin1(end)), in);
    }
}

TEST(ExportScopeSections, ListOfNames)
{
    // The names are split on commas with spaces trimmed. One unknown name fails the whole list
    // with a message that quotes it and lists every valid section.
    const unsigned chosen = sections_from_list(QStringLiteral("medications, readings"));
    ExportScope scope;
    scope.sections = chosen;
    EXPECT_TRUE(scope.has(ExportSection::Medications));
    EXPECT_TRUE(scope.has(ExportSection::Readings));
    EXPECT_FALSE(scope.has(ExportSection::Allergies));
    EXPECT_EQ(failure_of([] { sections_from_list(QStringLiteral("medications,pills")); }),
              "Unknown section \"pills\"; the sections are profile, contacts, allergies, "
              "conditions, medications, dose-log, appointments, readings, documents, "
              "document-files.");
}

TEST(ExportChoices, RangesMeanTheirDatesOnTheDay)
{
    const QDate today(2026, 12, 16);
    struct Case
    {
        ExportRange range;
        const char* from_text;
        const char* to_text;
        std::optional<QDate> from;
        std::optional<QDate> to;
    };
    // Presets count back from today by calendar months: ThreeMonths on 2026-12-16 starts on
    // 2026-09-16 and ends today. Custom dates are trimmed, and a blank side stays open.
    const Case cases[] = {
        {ExportRange::ThreeMonths, "", "", QDate(2026, 9, 16), today},
        {ExportRange::TwelveMonths, "", "", QDate(2025, 12, 16), today},
        // A preset ignores the custom dates it still remembers.
        {ExportRange::Everything, "2020-01-01", "", std::nullopt, std::nullopt},
        {ExportRange::Custom, " 2026-01-01 ", "", QDate(2026, 1, 1), std::nullopt},
        {ExportRange::Custom, "", "2026-06-30", std::nullopt, QDate(2026, 6, 30)},
        {ExportRange::Custom, "2026-06-30", "2026-06-30", QDate(2026, 6, 30), QDate(2026, 6, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from_text) + " " + c.to_text);
        ExportChoices choices;
        choices.range = c.range;
        choices.from = QString::fromUtf8(c.from_text);
        choices.to = QString::fromUtf8(c.to_text);
        const ExportScope scope = scope_of(choices, today);
        EXPECT_EQ(scope.from, c.from);
        EXPECT_EQ(scope.to, c.to);
    }
    // The end of February from the end of May.
    ExportChoices may;
    // From May 31, three months back would be February 31, which does not exist, so the start
    // falls to the last day of February, 2026-02-28.
    may.range = ExportRange::ThreeMonths;
    EXPECT_EQ(scope_of(may, QDate(2026, 5, 31)).from, QDate(2026, 2, 28));
}

TEST(ExportChoices, RememberedByNameAndReadBackWhateverWasStored)
{
    ExportChoices choices;
    choices.member_id = "3";
    choices.range = ExportRange::Custom;
    choices.from = "2026-01-01";
    choices.format = ExportFormat::Fhir;
    choices.sections = 0;
    ExportScope scope;
    scope.sections = 0;
    // Sections form a bit set: clearing it and setting two bits gives a value that is stored as
    // names in a fixed order (medications before readings), not in the order they were set.
    scope.set(ExportSection::Readings, true);
    scope.set(ExportSection::Medications, true);
    choices.sections = scope.sections;
    const Json stored = export_choices_json(choices);
    EXPECT_EQ(stored["sections"], Json::array({"medications", "readings"}));
    // Reading takes the whole preferences object and looks under EXPORT_CHOICES_KEY.
    const ExportChoices back = export_choices_from(Json{{EXPORT_CHOICES_KEY, stored}});
    EXPECT_EQ(back.member_id, "3");
    EXPECT_EQ(back.range, ExportRange::Custom);
    EXPECT_EQ(back.from, "2026-01-01");
    EXPECT_EQ(back.sections, choices.sections);
    EXPECT_EQ(back.format, ExportFormat::Fhir);

    // Names it does not know (an older or damaged entry) leave the defaults.
    const ExportChoices odd = export_choices_from(
        Json{{EXPORT_CHOICES_KEY,
              {{"range", "fortnight"}, {"format", 7}, {"sections", {"readings", "x-rays", 3}}}}});
    // An unknown range name and a numeric format both fall back to the defaults. In the section
    // list only known names count, so "x-rays" and 3 are dropped and readings alone remains.
    EXPECT_EQ(odd.range, ExportChoices{}.range);
    EXPECT_EQ(odd.format, ExportChoices{}.format);
    ExportScope only;
    only.sections = 0;
    only.set(ExportSection::Readings, true);
    EXPECT_EQ(odd.sections, only.sections);
    // When the stored value is not an object, sections fall back to all bits set, meaning every
    // section is chosen.
    EXPECT_EQ(export_choices_from(Json{{EXPORT_CHOICES_KEY, "junk"}}).sections, ~0u);
}
