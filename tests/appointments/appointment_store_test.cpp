/*
 * Tests AppointmentStore over a real FamilyStore database. It covers saving trimmed and validated
 * appointments, the sentence each refused value raises, the order and member join of records,
 * scheduled_from's filter, and the unfinished-entry drafts kept under an appointment id or "new".
 * Helpers in the anonymous namespace read the tables directly, so the tests check what reached the
 * database and not only what the store reports. Each test starts with one member, Ada, whose id
 * fills the default appointment() values.
 */
#include <gtest/gtest.h>

#include "appointments/appointment_store.h"
#include "common/text.h"
#include "store/entry_tables.h"
#include "support/test_support.h"

namespace {

qint64 add_member(const FamilyStore& family, const char* name)
{
    auto db = family.connect();
    SQLite::Statement insert(db, "INSERT INTO family_members (name) VALUES (?)");
    insert.bind(1, name);
    insert.exec();
    // The last insert rowid is per SQLite connection, so it is read from the same connection that
    // ran the insert.
    return db.getLastInsertRowid();
}

std::string draft_text(const FamilyStore& family, const char* key)
{
    auto db = family.connect();
    SQLite::Statement q(db, "SELECT fields FROM appointment_drafts WHERE draft_key = ?");
    q.bind(1, key);
    // "(none)" marks a missing draft row, distinct from any stored JSON text.
    return q.executeStep() ? q.getColumn(0).getString() : std::string("(none)");
}

int row_count(const FamilyStore& family, const char* table)
{
    auto db = family.connect();
    return db.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt();
}

} // namespace

class AppointmentStoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        ada = add_member(*family, "Ada");
        store.emplace(*family);
    }

    Json appointment(const char* date = "2024-05-01", const char* time = "") const
    {
        // member_id is given as a string and time may be empty; both forms must be accepted.
        return Json{{"member_id", std::to_string(ada)},
                    {"date", date},
                    {"time", time},
                    {"reason", "Check-up"},
                    {"provider", ""},
                    {"location", ""},
                    {"status", "Scheduled"},
                    {"notes", ""}};
    }

    std::string save_error(const Json& values, std::optional<qint64> id = std::nullopt) const
    {
        // Returns the sentence reported by the failed save.
        return failure_of([&] { store->save(values, id); }, "saved");
    }

    std::optional<FamilyStore> family;
    std::optional<AppointmentStore> store;
    qint64 ada = 0;
};

TEST(EntryTimeTest, TwelveAndTwentyFourHourForms)
{
    struct Case
    {
        const char* typed;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"12:15 AM", "00:15"},  {"12:15 PM", "12:15"},      {"8:30 am", "08:30"},
        {"2:05 PM", "14:05"},   {"7:05 pm", "19:05"},       {"1:00  Am", "01:00"},
        {"11:59\tpm", "23:59"}, {"11:59\u00a0pm", "23:59"}, {"14:30", "14:30"},
        {"9:5", "09:05"},       {"0:00", "00:00"},          {"23:59", "23:59"},
        {"08:30 PM", "20:30"},  {"24:00", nullptr},         {"13:00 PM", nullptr},
        {"0:30 AM", nullptr},   {"8.30", nullptr},          {"19.05", nullptr},
        {"8:30AM", nullptr},    {"12:60", nullptr},         {"8:60 AM", nullptr},
        {"123:00", nullptr},    {"8:300", nullptr},         {"8:30 PMX", nullptr},
        {"8:30 P.M.", nullptr}, {"830", nullptr},           {":30", nullptr},
        {"8:", nullptr},        {"14:30\n", nullptr},       {"8:30 AM\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Accepts 12-hour forms ("12:15 AM" becomes "00:15") and 24-hour forms, and pads one-digit
        // parts ("9:5" becomes "09:05"). AM or PM must follow a space, which may be a tab or a
        // no-break space. Hour 0 with AM, hours over 12 with PM, minute 60, dots, extra digits and
        // a trailing newline are refused.
        const auto stored = read_entry_time(QString::fromUtf8(c.typed));
        if (c.stored) {
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(*stored, QString::fromUtf8(c.stored));
        } else {
            EXPECT_FALSE(stored.has_value());
        }
    }
}

TEST_F(AppointmentStoreTest, SaveNormalisesAndStoresEveryField)
{
    // The time " 8:30 pm " is stored as "20:30". Text fields are trimmed at both ends while inner
    // spaces and newlines are kept, and the leap day 2024-02-29 is accepted.
    Json values = appointment("2024-02-29", " 8:30 pm ");
    values["reason"] = "  Dentist ";
    values["provider"] = " Dr. Brook ";
    values["location"] = " Main St ";
    values["status"] = "Completed";
    values["notes"] = "  line one\nline two  ";
    const qint64 id = store->save(values);

    const Json records = store->records();
    ASSERT_EQ(records.size(), 1u);
    const Json expected{{"id", id},
                        {"member_id", ada},
                        {"date", "2024-02-29"},
                        {"time", "20:30"},
                        {"reason", "Dentist"},
                        {"provider", "Dr. Brook"},
                        {"location", "Main St"},
                        {"status", "Completed"},
                        {"notes", "line one\nline two"},
                        {"member_name", "Ada"}};
    EXPECT_EQ(records[0], expected);

    // A member id given as a number and an empty time are fine too.
    Json numeric = appointment("2024-01-01");
    numeric["member_id"] = ada;
    const qint64 second = store->save(numeric);
    // Records are ordered by date, so the 2024-01-01 appointment comes first.
    EXPECT_EQ(store->records()[0]["id"], second);
    EXPECT_EQ(store->records()[0]["time"], "");
}

TEST_F(AppointmentStoreTest, EachCheckHasItsSentenceAndWritesNothing)
{
    struct Case
    {
        const char* field;
        Json value;
        const char* sentence;
    } cases[] = {
        {"member_id", "", "Please choose a family member."},
        {"member_id", "Ada", "Please choose a family member."},
        {"member_id", "1.0", "Please choose a family member."},
        {"member_id", "999", "Please choose an existing family member."},
        {"member_id", "-1", "Please choose an existing family member."},
        {"member_id", "99999999999999999999", "Please choose an existing family member."},
        {"date", "", "Choose a date, or enter it as YYYY-MM-DD."},
        {"date", "2024-2-3", "Choose a date, or enter it as YYYY-MM-DD."},
        {"date", "2023-02-29", "Choose a date, or enter it as YYYY-MM-DD."},
        {"date", "2024-02-30", "Choose a date, or enter it as YYYY-MM-DD."},
        {"time", "24:00", "Enter a time such as 8:30 AM or 14:30, or leave it blank."},
        {"time", "8:30AM", "Enter a time such as 8:30 AM or 14:30, or leave it blank."},
        {"reason", "   ", "Please enter an appointment or reason."},
        {"status", "", "Please choose a status from the list."},
        {"status", "scheduled", "Please choose a status from the list."},
        {"status", "Postponed", "Please choose a status from the list."},
    };
    for (const auto& c : cases) {
        // Words, "1.0" and an empty id ask for a member. "-1", "999" and a 20-digit number that
        // overflows ask for an existing member. Other checks refuse impossible dates, bad times, a
        // blank reason and any status not written exactly as listed.
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
        Json values = appointment();
        values[c.field] = c.value;
        EXPECT_EQ(save_error(values), c.sentence);
    }
    // The first failing rule wins.
    EXPECT_EQ(save_error(Json{{"date", "bad"}, {"status", "bad"}}),
              "Please choose a family member.");
    // None of the refused saves wrote a row.
    EXPECT_EQ(row_count(*family, "appointments"), 0);
}

TEST_F(AppointmentStoreTest, SavingClearsOnlyTheMatchingUnfinishedEntry)
{
    // A draft under "new" is cleared by saving a new appointment, whatever the draft held.
    store->save_draft("new", Json{{"reason", "something else entirely"}});
    const qint64 first = store->save(appointment());
    EXPECT_EQ(draft_text(*family, "new"), "(none)");

    const qint64 second = store->save(appointment());
    store->save_draft(QString::number(first), Json{{"reason", "first edit"}});
    store->save_draft(QString::number(second), Json{{"reason", "second edit"}});
    store->save_draft("new", Json{{"reason", "next"}});

    Json edit = appointment("2024-06-01");
    // Saving an edit of first clears only first's draft; the drafts for second and "new" remain.
    store->save(edit, first);
    const Json drafts = store->drafts();
    EXPECT_FALSE(drafts.contains(std::to_string(first)));
    EXPECT_TRUE(drafts.contains(std::to_string(second)));
    EXPECT_TRUE(drafts.contains("new"));
}

TEST_F(AppointmentStoreTest, EditOfAVanishedAppointmentFailsAndKeepsItsEntry)
{
    const qint64 id = store->save(appointment());
    store->save_draft(QString::number(id), Json{{"reason", "edit"}});
    {
        auto db = family->connect();
        db.exec("DELETE FROM appointments");
    }
    // Editing a deleted appointment fails and leaves its draft for the user.
    EXPECT_EQ(save_error(appointment(), id), "This appointment could not be found.");
    EXPECT_EQ(row_count(*family, "appointments"), 0);
    EXPECT_TRUE(store->drafts().contains(std::to_string(id)));
}

TEST_F(AppointmentStoreTest, RecordsOrderAndMissingMembers)
{
    const qint64 bea = add_member(*family, "Bea");
    auto save_for = [&](qint64 member, const char* date, const char* time) {
        Json values = appointment(date, time);
        values["member_id"] = std::to_string(member);
        return store->save(values);
    };
    const qint64 later = save_for(ada, "2024-05-02", "");
    const qint64 timed = save_for(bea, "2024-05-01", "9:00");
    const qint64 untimed = save_for(ada, "2024-05-01", "");
    const qint64 same_a = save_for(ada, "2024-05-01", "14:00");
    const qint64 same_b = save_for(bea, "2024-05-01", "2:00 PM");
    const qint64 earlier = save_for(bea, "2023-12-31", "23:00");

    auto ids = [&] {
        std::vector<qint64> out;
        for (const auto& r : store->records())
            out.push_back(r["id"].get<qint64>());
        return out;
    };
    // Order is by date, with an untimed appointment before timed ones on the same day, then by
    // time; 14:00 and 2:00 PM tie, and same_a stays before same_b.
    EXPECT_EQ(ids(), (std::vector<qint64>{earlier, untimed, timed, same_a, same_b, later}));
    EXPECT_EQ(store->records()[0]["member_name"], "Bea");

    {
        auto db = family->connect();
        db.exec("DELETE FROM family_members WHERE name = 'Bea'");
    }
    // Deleting Bea hides her appointments from records, yet all six rows remain in the table.
    EXPECT_EQ(ids(), (std::vector<qint64>{untimed, same_a, later}));
    EXPECT_EQ(row_count(*family, "appointments"), 6);
}

TEST_F(AppointmentStoreTest, ScheduledFromADayLeavesThePastAndTheNotScheduled)
{
    auto save_on = [&](const char* date, const char* status) {
        Json values = appointment(date, "");
        values["status"] = status;
        return store->save(values);
    };
    save_on("2026-03-09", "Scheduled");
    const qint64 today = save_on("2026-03-10", "Scheduled");
    save_on("2026-03-11", "Cancelled");
    save_on("2026-04-01", "Completed");
    const qint64 later = save_on("2027-01-02", "Scheduled");
    // Written past the checks, as an import might: left for the caller to judge.
    family->connect().exec("INSERT INTO appointments (member_id, date, reason, status) VALUES (" +
                           std::to_string(ada) + ", 'next week', 'Visit', 'Scheduled')");
    std::vector<std::string> dates;
    std::vector<qint64> ids;
    // Only Scheduled appointments on or after the given day are returned, so the past date, the
    // Cancelled one and the Completed one are left out. The text "next week" still appears, after
    // the dates.
    for (const Json& record : store->scheduled_from(QDate(2026, 3, 10))) {
        dates.push_back(record["date"].get<std::string>());
        ids.push_back(record["id"].get<qint64>());
    }
    EXPECT_EQ(dates, (std::vector<std::string>{"2026-03-10", "2027-01-02", "next week"}));
    EXPECT_EQ(ids[0], today);
    EXPECT_EQ(ids[1], later);
}

TEST_F(AppointmentStoreTest, DraftsKeepFirstStoredOrderAndEscapeText)
{
    store->save_draft("7", Json{{"reason", "a"}});
    store->save_draft("new", Json{{"reason", "b"}});
    store->save_draft("3", Json{{"reason", "c"}});
    // Saving key "7" again replaces its content but keeps its first position in the order.
    store->save_draft("7", Json{{"reason", "Café"}, {"time", "08:30 AM"}});

    const Json drafts = store->drafts();
    std::vector<std::string> keys;
    for (const auto& [key, value] : drafts.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"7", "new", "3"}));
    EXPECT_EQ(drafts["7"], (Json{{"reason", "Café"}, {"time", "08:30 AM"}}));
    EXPECT_NE(draft_text(*family, "7").find("Caf\\u00e9"), std::string::npos);

    // A second store on the same file sees the same entries; construction keeps the tables.
    EXPECT_EQ(AppointmentStore(*family).drafts(), drafts);
}
