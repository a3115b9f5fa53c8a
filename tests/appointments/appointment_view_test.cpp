/*
 * Checks the appointment view helpers as plain functions on Json values. They build the editor's
 * start values from a saved record and an unfinished entry, gather provider and location
 * suggestions without duplicates, show stored 24-hour times in 12-hour form, and build a record's
 * search text. Each test compares the helper's result against exact expected output.
 */
#include <gtest/gtest.h>

#include "appointments/appointment_view.h"
#include "common/dates.h"
#include "support/test_support.h"

TEST(AppointmentView, StartValuesLayTheUnfinishedEntryOverTheRecord)
{
    // The record holds a numeric member_id and a null notes value. The expected start values turn
    // these into the text "2" and "", replace the empty status with "Scheduled", and leave out id.
    const Json record = {{"id", 4},
                         {"member_id", 2},
                         {"date", "2026-01-02"},
                         {"time", "08:05"},
                         {"reason", "Dentist"},
                         {"provider", ""},
                         {"location", "Main"},
                         {"status", ""},
                         {"notes", nullptr}};
    // Fields of the unfinished entry replace the record's fields one key at a time, and every key
    // it lacks keeps the record's value.
    const Json unfinished = {{"reason", "Dentist, again"}, {"status", "Missed"}};
    const struct
    {
        const char* label;
        const Json* record;
        const Json* unfinished;
        Json expected;
    } cases[] = {
        {"new",
         nullptr,
         nullptr,
         {{"member_id", ""},
          {"date", ""},
          {"time", ""},
          {"reason", ""},
          {"provider", ""},
          {"location", ""},
          {"status", "Scheduled"},
          {"notes", ""}}},
        {"saved",
         &record,
         nullptr,
         {{"member_id", "2"},
          {"date", "2026-01-02"},
          {"time", "08:05"},
          {"reason", "Dentist"},
          {"provider", ""},
          {"location", "Main"},
          {"status", "Scheduled"},
          {"notes", ""}}},
        {"saved with changes",
         &record,
         &unfinished,
         {{"member_id", "2"},
          {"date", "2026-01-02"},
          {"time", "08:05"},
          {"reason", "Dentist, again"},
          {"provider", ""},
          {"location", "Main"},
          {"status", "Missed"},
          {"notes", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A null pointer stands for no saved record or no unfinished entry; with neither, every
        // value is empty except status "Scheduled".
        EXPECT_EQ(appointment_start_values(c.record, c.unfinished), c.expected);
    }
}

TEST(AppointmentView, SuggestionsCollectKnownProvidersAndPlaces)
{
    // "dr. Low"/"Dr. Low" and "Dr. Ames"/" Dr. AMES " each fold to one entry, keeping the first
    // spelling trimmed. Empty names and a specialists value that is not a list add nothing.
    const Json members = {
        {{"doctor_name", "dr. Low"},
         {"doctor_clinic", " Harbour Clinic "},
         {"doctor_city", "Halifax"},
         {"specialists",
          {{{"name", "Dr. Ames"}, {"clinic", "QEII"}, {"address", "1 Main"}},
           {{"name", ""}, {"clinic", ""}}}}},
        {{"doctor_name", "Dr. Low"}, {"specialists", "not a list"}},
        {{"doctor_name", ""}, {"specialists", {{{"name", " Dr. AMES "}}}}},
    };
    // Each provider once, however the profiles spell its case and spaces.
    EXPECT_EQ(provider_suggestions(members), (QStringList{"Dr. Ames", "dr. Low"}));

    // The doctor's clinic and city are joined as "Harbour Clinic, Halifax", and the record's
    // "QEII, 1 Main" appears only once. Draft locations count but the empty one is skipped, " Home
    // " is trimmed, and the result sorts ignoring case.
    const Json records = {{{"location", "apple Clinic"}}, {{"location", "QEII, 1 Main"}}};
    const Json drafts = {{"new", {{"location", "Zed Lab"}}}, {"4", {{"location", ""}}}};
    EXPECT_EQ(location_suggestions(members, records, drafts, QStringLiteral(" Home ")),
              (QStringList{"apple Clinic", "Harbour Clinic, Halifax", "Home", "QEII, 1 Main",
                           "Zed Lab"}));
}

TEST(AppointmentView, TimesAreShownInTwelveHourForm)
{
    // 24 hours times 4 quarters gives 96 entries; index 34 is hour 8 (8 × 4 = 32) plus two
    // quarters, so 08:30 AM.
    const QStringList hours = quarter_hours();
    ASSERT_EQ(hours.size(), 96);
    EXPECT_EQ(hours.first(), QStringLiteral("12:00 AM"));
    EXPECT_EQ(hours[34], QStringLiteral("08:30 AM"));
    EXPECT_EQ(hours.last(), QStringLiteral("11:45 PM"));
    const struct
    {
        const char* stored;
        const char* shown;
    } cases[] = {{"14:30", "02:30 PM"}, {"00:05", "12:05 AM"}, {"12:00", "12:00 PM"},
                 {"8:30", "8:30"},      {"24:00", "24:00"},    {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(shown_time(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
}

TEST(AppointmentView, SearchTextHoldsEveryStoredValueFolded)
{
    // The search text is folded to lower case, non-ASCII letters included, and holds the id,
    // member_name and the stored 24-hour time, but not the 12-hour display form.
    const Json record = {
        {"id", 12},           {"member_id", 3},        {"date", "2026-01-02"}, {"time", "14:30"},
        {"reason", "Ärztin"}, {"status", "Cancelled"}, {"member_name", "Ada"}};
    const QString text = appointment_search_text(record);
    for (const char* part : {"12", "14:30", "ärztin", "cancelled", "ada", "2026-01-02"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(text.contains(QStringLiteral("02:30 pm")));
}
