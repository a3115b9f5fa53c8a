/*
 * Tests the pure functions that list upcoming reminders, build the tray tooltip, cut text to a
 * length and build the summary sections, all fed from fixture Json and a fixed day with no
 * database. upcoming_reminders turns appointments, members and settings into one-line labels with
 * overdue refills first and then by date and time. reminder_tooltip puts those labels under a
 * heading within TOOLTIP_LIMIT UTF-16 units, using truncate, which never splits a surrogate pair.
 * summary_sections groups appointments from today on and active refills into two titled lists.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "reminders/reminder_fixtures.h"
#include "reminders/upcoming.h"
#include "support/test_support.h"

using namespace fixture;

TEST(UpcomingReminders, ListsWhatComesNextSoonestFirst)
{
    // Each medicine exercises one rule: an overdue refill, a start date in the future, an end date
    // in the past, an as-needed schedule, and a stopped status with a refill tomorrow.
    const Json ada = member(1, "Ada",
                            {medication("Zinc", {{"refill_date", day(-3)}}),
                             medication("Iron", {{"start_date", day(7)}}),
                             medication("Old", {{"end_date", day(-1)}}),
                             medication("Drops", {{"schedule", "2 drops PRN"}}),
                             medication("Gone", {{"status", "stopped"}, {"refill_date", day(1)}})});
    Json s = settings();
    // All five medicines get an 08:00 dose, so only each medicine's own fields decide whether it
    // is listed.
    for (size_t i = 0; i < 5; ++i)
        s = with_times(s, ada, i, {"08:00"});
    // The appointments are: today timed earlier, today untimed, today later, yesterday, forty days
    // out, and a completed one tomorrow.
    const Json appointments =
        Json::array({appointment(1, day(0), "09:00"), appointment(2, day(0)),
                     appointment(3, day(0), "10:30"), appointment(4, day(-1)),
                     appointment(5, day(40)), appointment(6, day(1), "", "Completed")});
    // Traced at 09:30: the 09:00 slot has passed, yesterday's and the completed appointment drop
    // out, and Old, Drops and Gone list nothing. Today's untimed appointment sorts before its
    // timed one.
    const QStringList expected{
        "Overdue Refill: Ada — Zinc",
        qs(day(0) + " Appointment: Ada — Check-up"),
        qs(day(0) + " 10:30 Appointment: Ada — Check-up"),
        // Zinc's 08:00 has passed today: its next occurrence is tomorrow.
        qs(day(1) + " 08:00 Medication: Ada — Zinc"),
        qs(day(7) + " 08:00 Medication: Ada — Iron"),
        qs(day(40) + " Appointment: Ada — Check-up"),
    };
    EXPECT_EQ(upcoming_reminders(appointments, Json::array({ada}), s, at("09:30")), expected);

    // Before 09:00 the timed appointment of today is still listed.
    EXPECT_TRUE(upcoming_reminders(appointments, Json::array({ada}), s, at("08:59"))
                    .contains(qs(day(0) + " 09:00 Appointment: Ada — Check-up")));

    // With every kind switched off, the list is empty even though the data is unchanged.
    const Json off = settings(
        {{"appointment_enabled", false}, {"refill_enabled", false}, {"medication_enabled", false}});
    EXPECT_TRUE(upcoming_reminders(appointments, Json::array({ada}), off, at("09:30")).isEmpty());
}

// The same reading of saved times and dates as the schedule and the reminders: an unreadable
// time is skipped, dates are compared as stored.
TEST(UpcomingReminders, ReadsTimesAndDatesLikeTheSchedule)
{
    // Each case gives Ada one medicine checked at 07:00, so every readable time today is listed
    // once. "ends today" still counts, while "2026-02-30", which is not a real date, lists
    // nothing.
    const struct
    {
        const char* label;
        Json extra;
        Json times;
        int listed;
    } cases[] = {
        {"two good times", {}, {"08:00", "20:00"}, 2},
        {"a bad time is skipped", {}, {"08:00", "8pm", "21:00"}, 2},
        {"a time that is not text is skipped", {}, {"08:00", 2000, "21:00"}, 2},
        {"a bad start date", {{"start_date", "soon"}}, {"08:00"}, 0},
        {"a bad end date", {{"end_date", "2026-02-30"}}, {"08:00"}, 0},
        {"ended yesterday", {{"end_date", day(-1)}}, {"08:00"}, 0},
        {"ends today", {{"end_date", day(0)}}, {"08:00"}, 1},
        {"taken only when needed", {{"schedule", "1 tablet as needed"}}, {"08:00"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Json ada = member(1, "Ada", {medication("Zinc", c.extra)});
        EXPECT_EQ(upcoming_reminders(Json::array(), Json::array({ada}),
                                     with_times(settings(), ada, 0, c.times), at("07:00"))
                      .size(),
                  c.listed);
    }
}

TEST(ReminderTooltip, FitsTheTrayLimit)
{
    // An empty list gives the heading and a fixed "nothing scheduled" line.
    EXPECT_EQ(reminder_tooltip({}), "Tillbrook\nNo upcoming reminders enabled or scheduled");
    EXPECT_EQ(reminder_tooltip({"2026-03-10 Refill: Ada — Zinc", "Overdue Refill: Bo — Iron"}),
              "Tillbrook\n2026-03-10 Refill: Ada — Zinc\nOverdue Refill: Bo — Iron");
    // The explicit length of 11 keeps the embedded NUL. Tabs, newlines and NULs collapse into
    // single spaces, and the ends are trimmed.
    EXPECT_EQ(reminder_tooltip({QString::fromUtf8("  a\n\tb \0 c ", 11)}), "Tillbrook\na b c");

    // Twelve long labels cannot all fit, so only the first is kept, followed by a count of the
    // other eleven.
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("2026-03-%1 Appointment: Somebody — A fairly long reason")
                      .arg(10 + i);
    const QString squeezed = reminder_tooltip(twelve);
    EXPECT_LE(utf16_length(squeezed), TOOLTIP_LIMIT);
    EXPECT_EQ(squeezed, "Tillbrook\n" + twelve.first() + "\n+11 more reminders");

    // A single 200-character label is cut and ends in an ellipsis, so that the whole tooltip lands
    // exactly on TOOLTIP_LIMIT.
    const QString long_one(200, u'x');
    const QString one = reminder_tooltip({long_one});
    EXPECT_EQ(utf16_length(one), TOOLTIP_LIMIT);
    EXPECT_TRUE(one.endsWith(QString(116, u'x') + "…"));
}

TEST(ReminderTooltip, TruncateNeverSplitsASurrogatePair)
{
    const QString smile = QStringLiteral("\U0001F600");
    const struct
    {
        const char* label;
        QString text;
        qsizetype limit;
        QString expected;
    } cases[] = {
        {"within the limit", "abc", 3, "abc"},
        {"cut", "abcdef", 4, "abc…"},
        {"emoji at the cut", "ab" + smile + "cd", 4, "ab…"},
        {"emoji just before the cut", "ab" + smile + "cd", 5, "ab" + smile + "…"},
        {"limit zero", "abc", 0, "…"},
        {"limit negative", "abc", -4, "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(truncate(c.text, c.limit), c.expected);
    }

    // In the tooltip: 99 units are left for the first label, so the cut after 98 falls
    // inside the emoji.
    const QString label = QString(97, u'a') + smile + "tail";
    const QString tip = reminder_tooltip({label, QString(30, u'b')});
    EXPECT_LE(utf16_length(tip), TOOLTIP_LIMIT);
    EXPECT_TRUE(tip.contains("\n" + QString(97, u'a') + "…\n+1 more reminders"));
}

TEST(SummarySections, AppointmentsFromTodayAndActiveRefills)
{
    // The appointments are: timed today, untimed today with empty details, "soon" tomorrow,
    // yesterday, cancelled, just after midnight, and one with an unreadable date.
    Json morning = appointment(1, day(0), "09:05");
    Json untimed = appointment(2, day(0));
    untimed["reason"] = "";
    untimed["provider"] = "";
    untimed["location"] = "";
    Json odd = appointment(3, day(1), "soon");
    const Json appointments =
        Json::array({morning, untimed, odd, appointment(4, day(-1)),
                     appointment(5, day(2), "14:30", "Cancelled"), appointment(6, day(2), "00:15"),
                     appointment(7, "junk")});
    const Json ada = member(
        1, "Ada",
        {medication("Zinc", {{"refill_date", day(7)}, {"refills", " 0 "}}),
         medication("Iron", {{"refill_date", day(-2)}}), medication("", {{"refill_date", day(1)}}),
         medication("Gone", {{"refill_date", day(1)}, {"status", "Stopped"}}), medication("Unset"),
         medication("Bad", {{"refill_date", "03/11/2026"}})});

    const auto sections = summary_sections(appointments, Json::array({ada}), TODAY);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "Appointments");
    // Today's untimed entry sorts before 09:05, and its empty details leave an empty second line.
    // "soon" is shown as stored, and 00:15 reads 12:15 AM. Yesterday's, the cancelled and the
    // junk-dated appointments are left out.
    EXPECT_EQ(sections[0].entries,
              QStringList({"Mar 10, 2026 · Time not set · Ada\n",
                           "Mar 10, 2026 · 9:05 AM · Ada\nCheck-up · Dr. Lee · Main St Clinic",
                           "Mar 11, 2026 · soon · Ada\nCheck-up · Dr. Lee · Main St Clinic",
                           "Mar 12, 2026 · 12:15 AM · Ada\nCheck-up · Dr. Lee · Main St Clinic"}));
    EXPECT_EQ(sections[1].title, "Prescription refills");
    // Iron is two days overdue, and the unnamed medicine shows as "Medication". Zinc's " 0 "
    // refills, spaces ignored, add the no-refills note. The stopped, unset and MM/dd/yyyy-dated
    // medicines are left out.
    EXPECT_EQ(sections[1].entries,
              QStringList({"Mar 08, 2026 · Ada · Iron\nOverdue by 2 days",
                           "Mar 11, 2026 · Ada · Medication\nDue in 1 days",
                           "Mar 17, 2026 · Ada · Zinc\nDue in 7 days · No refills left — contact "
                           "pharmacy or prescriber"}));

    // Empty input still yields both titled sections, with no entries.
    const auto empty = summary_sections(Json::array(), Json::array(), TODAY);
    EXPECT_EQ(empty,
              (std::vector<SummarySection>{{"Appointments", {}}, {"Prescription refills", {}}}));
}
