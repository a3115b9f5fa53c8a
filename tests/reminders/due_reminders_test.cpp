/*
 * Tests due_reminders, which takes appointments, members, settings, the current time and an
 * optional time of the previous check, and returns the reminders due now. Each reminder carries a
 * key and a message, and dose reminders also carry the scheduled dose. Table-driven cases built
 * from the fixture helpers cover appointment start, repeat and status, refill windows, dose
 * offsets and their five-minute window, and which medicines get dose times. They also cover
 * detached times after a rename, late showings within the hour, and message order. Keys encode the
 * item, its scheduled date and the day or offset, so comparing key lists checks both what is due
 * and how often it recurs. The last tests cover receipt_time formatting and the receipts table.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "reminders/due_reminders.h"
#include "reminders/reminder_fixtures.h"
#include "support/test_support.h"

using namespace fixture;

namespace {

// Order is kept, because the tests compare whole lists and due_reminders' order is part of what
// they check.
QStringList keys_of(const std::vector<DueReminder>& due)
{
    QStringList keys;
    for (const auto& reminder : due)
        keys << reminder.key;
    return keys;
}

// An absent last means no earlier check, in which case only the five-minute window applies; the
// late-showing test relies on this.
QStringList due_keys(const Json& appointments, const Json& members, const Json& s,
                     const QDateTime& now, const std::optional<QDateTime>& last = {})
{
    return keys_of(due_reminders(appointments, members, s, now, last));
}

// QString::arg fills the lowest-numbered placeholder, so "appointment:5:%1:%2" with day(1) and
// day(0) yields the appointment date followed by today's date; when b is empty, %2 stays unfilled.
QString key(const char* pattern, const std::string& a = {}, const std::string& b = {})
{
    const QString text = QString::fromUtf8(pattern).arg(qs(a));
    return b.empty() ? text : text.arg(qs(b));
}

} // namespace

// With default settings an appointment is due from one day before it. A daily repeat gets one key
// per showing day and "Once only" ends in "once". A timed appointment stops being due after its
// time, while an untimed one lasts all day. Completed or cancelled status, an unreadable date or
// time, or switching the setting off give no reminder.
TEST(DueReminders, AppointmentsFollowStartRepeatTimeAndStatus)
{
    const struct
    {
        const char* label;
        Json appointment;
        Json overrides;
        QDateTime now;
        QStringList keys;
    } cases[] = {
        {"tomorrow, 1 day before, once per day",
         appointment(5, day(1)),
         {},
         at("10:00"),
         {key("appointment:5:%1:%2", day(1), day(0))}},
        {"on its day the next daily key",
         appointment(5, day(0)),
         {},
         at("07:00"),
         {key("appointment:5:%1:%2", day(0), day(0))}},
        {"once only",
         appointment(5, day(1)),
         {{"appointment_repeat", "Once only"}},
         at("10:00"),
         {key("appointment:5:%1:once", day(1))}},
        {"two days ahead is too early", appointment(5, day(2)), {}, at("10:00"), {}},
        {"seven days before reaches a week",
         appointment(5, day(7)),
         {{"appointment_start", "7 days before"}},
         at("10:00"),
         {key("appointment:5:%1:%2", day(7), day(0))}},
        {"on the day only",
         appointment(5, day(1)),
         {{"appointment_start", "On the day"}},
         at("10:00"),
         {}},
        {"09:00 before it",
         appointment(5, day(0), "09:00"),
         {},
         at("08:59"),
         {key("appointment:5:%1:%2", day(0), day(0))}},
        {"09:00 after it", appointment(5, day(0), "09:00"), {}, at("09:01"), {}},
        {"untimed all day",
         appointment(5, day(0)),
         {},
         at("23:59"),
         {key("appointment:5:%1:%2", day(0), day(0))}},
        {"yesterday", appointment(5, day(-1)), {}, at("00:01"), {}},
        {"completed never", appointment(5, day(0), "", "Completed"), {}, at("08:00"), {}},
        {"cancelled never", appointment(5, day(1), "", "Cancelled"), {}, at("08:00"), {}},
        {"unreadable date", appointment(5, "2026-3-10"), {}, at("08:00"), {}},
        {"unreadable time", appointment(5, day(0), "9am"), {}, at("08:00"), {}},
        {"switched off", appointment(5, day(0)), {{"appointment_enabled", false}}, at("08:00"), {}},
    };
    // Each case passes its one appointment and no members, so only appointment keys can appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            due_keys(Json::array({c.appointment}), Json::array(), settings(c.overrides), c.now),
            c.keys);
    }
}

// Refill keys are refill:medicine:refill date:showing day. A past refill date stays due on every
// later day. The default start reaches seven days ahead but not eight, and "3 days before" leaves
// a refill four days away not yet due.
TEST(DueReminders, RefillsStartEarlyAndAPastDateStaysDueEveryDay)
{
    const struct
    {
        const char* label;
        int offset;
        Json overrides;
        int days_later;
        bool due;
    } cases[] = {
        {"three days past, today", -3, {}, 0, true},
        {"three days past, a day later again", -3, {}, 1, true},
        {"seven days ahead", 7, {}, 0, true},
        {"eight days ahead", 8, {}, 0, false},
        {"three days before", 4, {{"refill_start", "3 days before"}}, 0, false},
        {"switched off", 0, {{"refill_enabled", false}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // day(c.offset) is counted from today, while now may be c.days_later days on, so "-3, 1"
        // means a refill date four days before the check.
        const Json ada = member(1, "Ada", {medication("Zinc", {{"refill_date", day(c.offset)}})});
        const QString medicine = medicine_key(ada, 0, ada["medications"][0]);
        const QDateTime now = at("12:00", c.days_later);
        const QStringList expected =
            c.due ? QStringList{QStringLiteral("refill:%1:%2:%3")
                                    .arg(medicine, qs(day(c.offset)), qs(day(c.days_later)))}
                  : QStringList{};
        EXPECT_EQ(due_keys(Json::array(), Json::array({ada}), settings(c.overrides), now),
                  expected);
    }
}

// Dose keys end in time and offset minutes, with 0, 30 and 60 for "Every 30 minutes for 1 hour".
// Each offset is due from its exact moment for five minutes, up to 08:04:59.999 but not at 08:05.
// So 08:32 falls inside the 08:30 window.
TEST(DueReminders, DoseTimesRemindWithinFiveMinutesOfEachOffset)
{
    const Json ada = member(1, "Ada", {medication("Metformin")});
    const QString k = medicine_key(ada, 0, ada["medications"][0]);
    const auto dose = [&](const char* offset) {
        return QStringLiteral("medication:%1:%2:08:00:%3").arg(k, qs(day(0)), offset);
    };
    const Json every = with_times(settings({{"medication_repeat", "Every 30 minutes for 1 hour"}}),
                                  ada, 0, {"08:00"});
    const Json once = with_times(settings(), ada, 0, {"08:00"});
    // Repeats of a late-evening time fall on the next day; their keys keep the scheduled date.
    const Json evening = with_times(
        settings({{"medication_repeat", "Every 30 minutes for 1 hour"}}), ada, 0, {"23:45"});
    // 23:45 plus 30 is 00:15 and plus 60 is 00:45, so 00:49 is inside the last window and 00:44
    // falls between windows; both repeats keep yesterday's date.
    const auto yesterday = [&](const char* offset) {
        return QStringLiteral("medication:%1:%2:23:45:%3").arg(k, qs(day(-1)), offset);
    };
    const struct
    {
        const char* label;
        const Json& settings;
        QDateTime now;
        QStringList keys;
    } cases[] = {
        {"just before", every, at("07:59"), {}},
        {"a millisecond before", every, at("08:00").addMSecs(-1), {}},
        {"at 08:00", every, at("08:00"), {dose("0")}},
        {"at 08:04:59", every, at("08:00").addSecs(299), {dose("0")}},
        {"at 08:04:59.999", every, at("08:00").addMSecs(299'999), {dose("0")}},
        {"at 08:05", every, at("08:05"), {}},
        {"at 08:32", every, at("08:32"), {dose("30")}},
        {"at 09:00", every, at("09:00"), {dose("60")}},
        {"at 09:05", every, at("09:05"), {}},
        {"once only at 08:00", once, at("08:00"), {dose("0")}},
        {"once only at 08:30", once, at("08:30"), {}},
        {"23:45 repeated at 00:15", evening, at("00:15"), {yesterday("30")}},
        {"23:45 repeated at 00:45", evening, at("00:49"), {yesterday("60")}},
        {"between the repeats after midnight", evening, at("00:44"), {}},
        {"the day's own 23:45",
         evening,
         at("23:45"),
         {QStringLiteral("medication:%1:%2:23:45:0").arg(k, qs(day(0)))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(due_keys(Json::array(), Json::array({ada}), c.settings, c.now), c.keys);
    }
}

// "PRN" in the schedule in any letter case, or "As needed" status, removes dose times but keeps
// the refill. Stopped or on-hold status, even with a leading space, or an empty name removes both.
// A start date in the future or an end date in the past removes only dose times.
TEST(DueReminders, WhichMedicinesGetDoseTimes)
{
    const struct
    {
        const char* label;
        Json medication;
        bool dose;
        bool refill;
    } cases[] = {
        {"current", medication("A"), true, true},
        {"PRN in the schedule", medication("A", {{"schedule", "1 tablet PRN"}}), false, true},
        {"prn in lower case", medication("A", {{"schedule", "take prn for pain"}}), false, true},
        {"As needed status", medication("A", {{"status", "As needed"}}), false, true},
        {"stopped in lower case", medication("A", {{"status", "stopped"}}), false, false},
        {"On hold", medication("A", {{"status", " On hold"}}), false, false},
        {"no name", medication(""), false, false},
        {"starts today", medication("A", {{"start_date", day(0)}}), true, true},
        {"starts tomorrow", medication("A", {{"start_date", day(1)}}), false, true},
        {"ends today", medication("A", {{"end_date", day(0)}}), true, true},
        {"ended yesterday", medication("A", {{"end_date", day(-1)}}), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json med = c.medication;
        // Every case gets a refill due today and a check at 08:01, inside the dose window, so each
        // kind shows at most once.
        med["refill_date"] = day(0);
        const Json ada = member(1, "Ada", {med});
        const QStringList keys = due_keys(Json::array(), Json::array({ada}),
                                          with_times(settings(), ada, 0, {"08:00"}), at("08:01"));
        EXPECT_EQ(keys.filter(QStringLiteral("medication:")).size(), c.dose ? 1 : 0);
        EXPECT_EQ(keys.filter(QStringLiteral("refill:")).size(), c.refill ? 1 : 0);
    }
}

// Saved times hang on the medicine key, so a new name gives a new key and the old 08:00 entry no
// longer matches anything.
TEST(DueReminders, ARenamedMedicationsOldTimesNoLongerRemind)
{
    const Json before = member(1, "Ada", {medication("Metformin")});
    const Json s = with_times(settings(), before, 0, {"08:00"});
    ASSERT_EQ(due_keys(Json::array(), Json::array({before}), s, at("08:00")).size(), 1);

    const Json renamed = member(1, "Ada", {medication("Metformin XR")});
    EXPECT_TRUE(due_keys(Json::array(), Json::array({renamed}), s, at("08:00")).isEmpty());
    // An earlier medicine removed moves this one's position: its times are detached too.
    const Json moved = member(1, "Ada", {medication(""), medication("Metformin")});
    EXPECT_TRUE(due_keys(Json::array(), Json::array({moved}), s, at("08:00")).isEmpty());
}

// With a previous check, a time that passed between the two checks is still shown if it is under
// an hour old: from 07:58, a check at 08:59 shows it but 09:00 does not. A previous check after
// the time means it was already seen. "not a time" is ignored and 21:00 is not yet due.
TEST(DueReminders, ADoseTimeTheChecksMissedIsShownLateWithinTheHour)
{
    const Json ada = member(1, "Ada", {medication("Metformin")});
    const QString k = medicine_key(ada, 0, ada["medications"][0]);
    const Json once = with_times(settings(), ada, 0, {"08:00", "not a time", "21:00"});
    const Json every = with_times(settings({{"medication_repeat", "Every 30 minutes for 1 hour"}}),
                                  ada, 0, {"08:00"});
    const Json evening = with_times(
        settings({{"medication_repeat", "Every 30 minutes for 1 hour"}}), ada, 0, {"23:45"});
    const auto dose = [&](const char* offset) {
        return QStringLiteral("medication:%1:%2:08:00:%3").arg(k, qs(day(0)), offset);
    };
    const struct
    {
        const char* label;
        const Json& settings;
        std::optional<QDateTime> last;
        QDateTime now;
        QStringList keys;
    } cases[] = {
        {"no earlier check: only the five minutes", once, std::nullopt, at("08:20"), {}},
        {"last check before it, twenty minutes late", once, at("07:58"), at("08:20"), {dose("0")}},
        {"59 minutes late", once, at("07:58"), at("08:59"), {dose("0")}},
        {"an hour late is too late", once, at("07:58"), at("09:00"), {}},
        {"the last check already saw it", once, at("08:01"), at("08:20"), {}},
        {"every half hour: both passed", every, at("07:58"), at("08:40"), {dose("0"), dose("30")}},
        {"a check at 00:14, then the 00:15 repeat of 23:45",
         evening,
         at("00:14"),
         at("00:16"),
         {QStringLiteral("medication:%1:%2:23:45:30").arg(k, qs(day(-1)))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(due_keys(Json::array(), Json::array({ada}), c.settings, c.now, c.last), c.keys);
    }

    // From a 07:58 check to 08:40, both 08:00 and 08:30 passed beyond five minutes, so each
    // message names its own due time.
    const auto late =
        due_reminders(Json::array(), Json::array({ada}), every, at("08:40"), at("07:58"));
    ASSERT_EQ(late.size(), 2u);
    EXPECT_TRUE(late[0].message.contains("Shown late: this reminder was due at 08:00."));
    EXPECT_TRUE(late[1].message.contains("Shown late: this reminder was due at 08:30."));
    // At 08:31 the 08:30 repeat is still inside its own five minutes, so it is not marked late
    // even though 08:00 is.
    const auto on_time =
        due_reminders(Json::array(), Json::array({ada}), every, at("08:31"), at("07:58"));
    ASSERT_EQ(on_time.size(), 2u);
    EXPECT_FALSE(on_time[1].message.contains("late"));
}

// Order is appointment, then Zinc's refill, then Zinc's dose, then Iron's refill, which is due
// tomorrow and inside the seven-day start. An empty provider leaves a blank line, and missing
// refill counts read "Not recorded".
TEST(DueReminders, MessagesAndOrder)
{
    const Json ada = member(1, "Ada",
                            {medication("Zinc", {{"refill_date", day(0)}, {"refills", "2"}}),
                             medication("Iron", {{"refill_date", day(1)}})});
    const Json s = with_times(settings(), ada, 0, {"08:00"});
    Json visit = appointment(9, day(0));
    visit["provider"] = "";
    const auto due = due_reminders(Json::array({visit}), Json::array({ada}), s, at("08:00"));
    ASSERT_EQ(due.size(), 4u);
    EXPECT_EQ(due[0].message, qs("Appointment — Ada\nCheck-up\n" + day(0) + " \n\nMain St Clinic"));
    EXPECT_EQ(due[1].message,
              qs("Medication refill — Ada\nZinc\nRefill due: " + day(0) + "\nRefills left: 2"));
    EXPECT_EQ(due[2].message,
              qs("Medication reminder — Ada\nZinc\nSaved time: 08:00\nFollow your "
                 "prescription. This reminder does not mean another dose is due if you already "
                 "took it."));
    EXPECT_TRUE(due[3].key.startsWith("refill:"));
    EXPECT_TRUE(due[3].message.endsWith("Refills left: Not recorded"));
}

// Fractions are written as microseconds, so 42 ms becomes ".042000", and a zero fraction is left
// out entirely.
TEST(ReceiptTime, LeavesOutZeroMicroseconds)
{
    EXPECT_EQ(receipt_time(QDateTime(QDate(2026, 3, 10), QTime(8, 5, 7))), "2026-03-10T08:05:07");
    EXPECT_EQ(receipt_time(QDateTime(QDate(2026, 3, 10), QTime(8, 5, 7, 42))),
              "2026-03-10T08:05:07.042000");
}

class ReceiptsTest : public DataFolderTest
{
};

// receipted_keys returns only the asked-for keys that have receipts, and an empty request gives an
// empty set. Writing "a" again keeps two rows and moves its shown_at to the later time.
TEST_F(ReceiptsTest, WrittenInOneGoAndLookedUpByKey)
{
    FamilyStore family;
    const QDateTime first(QDate(2026, 3, 10), QTime(8, 0));
    write_receipts(family, {"a", "b"}, first);
    EXPECT_EQ(receipted_keys(family, {"a", "c"}), QSet<QString>{"a"});
    EXPECT_TRUE(receipted_keys(family, {}).isEmpty());

    write_receipts(family, {"a"}, first.addSecs(60));
    auto db = family.connect();
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM reminder_receipts").getInt(), 2);
    EXPECT_EQ(db.execAndGet("SELECT shown_at FROM reminder_receipts WHERE reminder_key = 'a'")
                  .getString(),
              "2026-03-10T08:01:00");
}

// A repeat after midnight and a late showing ask about the dose of the day it was due, so
// answering either answers that one dose.
TEST(DueReminders, RepeatsAndLateShowingsAskAboutTheSameDose)
{
    const Json ada = member(1, "Ada", Json::array({medication("Zinc")}));
    const Json s = with_times(settings({{"medication_repeat", "Every 30 minutes for 1 hour"}}), ada,
                              0, {"23:50"});
    // at(…, -1) is yesterday's 23:50; the repeat at 00:20 and the late check from 23:40 to 00:30
    // both cover yesterday's 23:50 dose.
    const auto on_time = due_reminders(Json::array(), Json::array({ada}), s, at("23:50", -1));
    const auto repeat = due_reminders(Json::array(), Json::array({ada}), s, at("00:20"));
    const auto late =
        due_reminders(Json::array(), Json::array({ada}), s, at("00:30"), at("23:40", -1));
    // Every reminder from the three calls, on-time, repeat or late, must name yesterday's 23:50
    // Zinc dose for member 1, so one answer settles them all.
    for (const auto* due : {&on_time, &repeat, &late}) {
        ASSERT_FALSE(due->empty());
        for (const DueReminder& reminder : *due) {
            ASSERT_TRUE(reminder.dose.has_value()) << reminder.key.toStdString();
            EXPECT_EQ(reminder.dose->date, qs(day(-1)));
            EXPECT_EQ(reminder.dose->time, QStringLiteral("23:50"));
            EXPECT_EQ(reminder.dose->member_id, 1);
            EXPECT_EQ(reminder.dose->name, QStringLiteral("Zinc"));
        }
    }
}
