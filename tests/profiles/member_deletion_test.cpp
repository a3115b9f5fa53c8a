/*
 * Checks delete_member against a FamilyStore seeded with two members, Ada and Bo. Every table row,
 * draft, preference entry and reminder receipt tied to Ada must go, while Bo's data and data owned
 * by nobody must stay. SetUp saves both members and derives their medicine keys. fill_sections
 * then adds rows to every section in one transaction, including ids and keys that share a text
 * prefix with Ada's. Each test calls delete_member and reads the result back through column, and
 * most also check the zip safety copy written before deletion.
 */
#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "backup/backup_store.h"
#include "common/text.h"
#include "profiles/member_deletion.h"
#include "store/family_store.h"
#include "store/medicine_key.h"
#include "support/test_support.h"

namespace {

// Builds the JSON that FamilyStore::save takes: a name plus one medication entry per given name.
// All entries share the same dose and schedule, so they differ only by name and position.
Json person(const char* name, std::initializer_list<const char*> medications = {})
{
    Json values = Json::object();
    values["name"] = name;
    values["medications"] = Json::array();
    for (const char* medication : medications) {
        Json entry = Json::object();
        entry["name"] = medication;
        entry["dose"] = "10 mg";
        entry["schedule"] = "daily";
        entry["status"] = "Stopped"; // keys are removed whatever the status
        values["medications"].push_back(entry);
    }
    return values;
}

// Lists the file names in folder, hidden ones included, sorted by name, so two listings compare
// equal when the folder has not changed; a folder that does not exist gives an empty list.
QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Fixture on top of DataFolderTest that keeps the store, both member ids and their medicine keys,
// so tests can build rows that name each member and check them afterwards.
class MemberDeletionTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family = std::make_unique<FamilyStore>();
        ada = family->save(person("Ada", {"Metformin", "Lisinopril"}));
        bo = family->save(person("Bo", {"Metformin"}));
        const Json members = family->members();
        // Ada is saved first, so members()[0] is taken as Ada and members()[1] as Bo. Both take
        // Metformin at index 0, so the preference checks rely on ada_keys[0] and bo_key differing
        // through the member record passed in.
        ada_keys = {medicine_key(members[0], 0, members[0]["medications"][0]),
                    medicine_key(members[0], 1, members[0]["medications"][1])};
        bo_key = medicine_key(members[1], 0, members[1]["medications"][0]);
    }

    // Every kind of row that names Ada (member 1) or Bo (member 2), plus rows naming nobody.
    void fill_sections() const
    {
        // All inserts share one connection and one transaction committed at the end, so an
        // exception part way leaves none of the fixture rows behind.
        auto db = family->connect();
        SQLite::Transaction transaction(db);
        const std::string a = std::to_string(ada), b = std::to_string(bo);
        // Binds each value as text to the placeholders 1, 2, … in order and executes the statement
        // once; member ids are bound as text too.
        auto run = [&](const std::string& sql, std::initializer_list<std::string> values) {
            SQLite::Statement statement(db, sql);
            int index = 1;
            for (const auto& value : values)
                statement.bind(index++, value);
            statement.exec();
        };
        // Appointments 12 and 13 are Ada's and 120 is Bo's, so "12" is a text prefix of a
        // surviving id; the drafts and receipts below reuse these ids.
        for (const auto& [id, member] : {std::pair{"12", a}, {"120", b}, {"13", a}})
            run("INSERT INTO appointments (id, member_id, date, reason) "
                "VALUES (?, ?, '2027-01-05', 'Checkup')",
                {id, member});
        for (const auto& member : {a, b})
            run("INSERT INTO vital_readings (member_id, date, type, reading, unit) "
                "VALUES (?, '2026-12-01', 'Heart Rate', '70', 'bpm')",
                {member});
        // Ada gets two dose_log rows and Bo one, all with the same medicine_key 'k', so only
        // member_id decides which rows go.
        for (const auto& [member, time] : {std::pair{a, "08:00"}, {a, "20:00"}, {b, "08:00"}})
            run("INSERT INTO dose_log (member_id, medicine_key, follows_key, name, "
                "scheduled_date, scheduled_time, answer, answered_at) VALUES (?, 'k', 'k', "
                "'Zinc', '2026-12-01', ?, 'Taken', '2026-12-01T08:04:00')",
                {member, time});
        // Two documents for Ada and one for Bo, so the safety copy reports three documents and one
        // is left after deletion.
        for (const auto& member : {a, a, b})
            run("INSERT INTO medical_documents (member_id, title, record_date, provider, notes, "
                "filename, content, added_at) VALUES (?, 'Scan', '2026-12-01', '', '', "
                "'scan.pdf', x'255044462d', '2026-12-01T10:00:00')",
                {member});
        for (const auto& member : {a, b})
            run("INSERT INTO profile_activity (member_id, happened_at) "
                "VALUES (?, '2026-12-01 10:00:00')",
                {member});
        // A row with no member column, which deletion is expected to leave in place.
        db.exec("INSERT INTO hidden_medical_activity VALUES ('" + std::string(64, 'a') + "')");

        // Keys are "member:" plus the id. With Ada's id 1, "member:1" + a becomes "member:11", a
        // look-alike that must stay; "new" is also expected to stay even though its fields carry
        // Ada's id.
        const std::vector<std::pair<std::string, std::string>> family_drafts{
            {"member:" + a, "{\"name\": \"Ada\"}"},
            {"member:" + b, "{\"name\": \"Bo\"}"},
            {"member:1" + a, "{\"name\": \"Other\"}"},
            {"new", "{\"name\": \"Someone new\", \"member_id\": " + a + "}"}};
        for (const auto& [key, fields] : family_drafts)
            run("INSERT INTO family_drafts VALUES (?, ?)", {key, fields});
        // member_id as text, as a number and absent; matched by its text form only.
        const std::vector<std::tuple<std::string, std::string, std::string>> drafts{
            {"appointment_drafts", "new", "{\"member_id\": \"" + a + "\"}"},
            {"appointment_drafts", "120", "{\"member_id\": \"" + b + "\"}"},
            {"appointment_drafts", "13", "{\"member_id\": \" " + a + "\"}"},
            {"vital_drafts", "new", "{\"member_id\": " + a + "}"},
            {"vital_drafts", "7", "{\"member_id\": \"\"}"},
            {"medical_document_drafts", "new", "{\"member_id\": \"" + b + "\"}"},
            {"medication_editor_drafts", a + ":0", "{\"member_id\": " + a + ", \"index\": 0}"},
            {"medication_editor_drafts", "new", "{\"member_id\": null}"},
        };
        // Expected outcome: appointment "new" and "13" go, the latter despite the leading space in
        // its id. Vital "new" with a numeric id and medication editor "a:0" also go. Entries with
        // Bo's id, an empty string or null stay.
        for (const auto& [table, key, fields] : drafts)
            run("INSERT INTO " + table + " VALUES (?, ?)", {key, fields});
        // The single contact entry draft names Ada and is expected to be emptied.
        run("INSERT INTO contact_entry_draft VALUES (1, ?)", {"{\"member_id\": \"" + a + "\"}"});

        // medication_times maps medicine keys to reminder times. Ada's two keys should be dropped,
        // while Bo's key, the unrelated key and the theme must remain as written.
        Json times = Json::object();
        times[u8(ada_keys[0])] = Json::array({"08:00"});
        times[u8(ada_keys[1])] = Json::array({"20:00"});
        times[u8(bo_key)] = Json::array({"09:00"});
        times["unrelated"] = Json::array({"10:00"});
        Json preferences = Json::object();
        preferences["theme"] = "Soft Blue";
        preferences["medication_times"] = times;
        run("INSERT INTO app_preferences VALUES (1, ?)", {to_compact_json(preferences)});

        // Reminder keys have the form kind:id:…. The receipts for appointments 12 and 13 and the
        // two keyed by Ada's medicine keys should go, leaving three of the seven.
        for (const QString& key :
             {QStringLiteral("appointment:12:2027-01-05:once"),
              QStringLiteral("appointment:13:2027-01-05:2027-01-04"),
              QStringLiteral("appointment:120:2027-01-05:once"),
              QStringLiteral("refill:%1:2027-01-01:once").arg(ada_keys[0]),
              QStringLiteral("medication:%1:2026-12-15:08:00:30").arg(ada_keys[1]),
              QStringLiteral("refill:%1:2027-01-01:once").arg(bo_key),
              QStringLiteral("medication:%1:2026-12-15:09:00:0").arg(bo_key)})
            run("INSERT INTO reminder_receipts VALUES (?, '2026-12-15T08:00:00')", {u8(key)});
        transaction.commit();
    }

    // Runs sql on a fresh connection and returns the first column of each row as text, in the
    // order SQLite yields them; COUNT(*) comes back as its decimal text.
    QStringList column(const std::string& sql) const
    {
        auto db = family->connect();
        SQLite::Statement query(db, sql);
        QStringList values;
        while (query.executeStep())
            values << qs(query.getColumn(0).getString());
        return values;
    }

    // Subfolder of the test data folder where safety copies are expected.
    QString safety_folder() const { return QDir(data_folder()).filePath("safety_backups"); }

    std::unique_ptr<FamilyStore> family;
    qint64 ada = 0, bo = 0;
    QStringList ada_keys;
    QString bo_key;
};

// After deleting Ada, each table should hold only Bo's rows, and drafts, preferences and receipts
// should lose exactly the entries tied to Ada.
TEST_F(MemberDeletionTest, RemovesEveryRowNamingTheMemberAndNothingElse)
{
    fill_sections();
    const QString safety = delete_member(*family, ada);

    EXPECT_EQ(column("SELECT name FROM family_members"), QStringList({"Bo"}));
    for (const char* table :
         {"appointments", "vital_readings", "medical_documents", "profile_activity", "dose_log"}) {
        SCOPED_TRACE(table);
        // GROUP BY collapses Bo's rows to one value, so a single Bo entry per table shows that no
        // Ada row remains.
        EXPECT_EQ(column(std::string("SELECT member_id FROM ") + table + " GROUP BY member_id"),
                  QStringList({QString::number(bo)}));
    }
    EXPECT_EQ(column("SELECT id FROM appointments"), QStringList({"120"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM medical_documents"), QStringList({"1"}));
    EXPECT_EQ(column("SELECT draft_key FROM family_drafts ORDER BY draft_key"),
              QStringList({"member:11", "member:" + QString::number(bo), "new"}));
    // "13" names no member exactly, but its appointment was Ada's and is gone: a later
    // appointment reusing the id must not inherit it.
    EXPECT_EQ(column("SELECT draft_key FROM appointment_drafts ORDER BY draft_key"),
              QStringList({"120"}));
    EXPECT_EQ(column("SELECT draft_key FROM vital_drafts"), QStringList({"7"}));
    EXPECT_EQ(column("SELECT draft_key FROM medical_document_drafts"), QStringList({"new"}));
    EXPECT_EQ(column("SELECT draft_key FROM medication_editor_drafts"), QStringList({"new"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM contact_entry_draft"), QStringList({"0"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM hidden_medical_activity"), QStringList({"1"}));

    const Json preferences = parse_json(u8(column("SELECT fields FROM app_preferences")[0]));
    EXPECT_EQ(preferences["theme"], "Soft Blue");
    Json expected_times = Json::object();
    expected_times[u8(bo_key)] = Json::array({"09:00"});
    expected_times["unrelated"] = Json::array({"10:00"});
    EXPECT_EQ(preferences["medication_times"], expected_times);

    // Appointment 12 was Ada's; 120 is Bo's even though its text starts with 12.
    EXPECT_EQ(column("SELECT reminder_key FROM reminder_receipts ORDER BY reminder_key"),
              QStringList({"appointment:120:2027-01-05:once",
                           QStringLiteral("medication:%1:2026-12-15:09:00:0").arg(bo_key),
                           QStringLiteral("refill:%1:2027-01-01:once").arg(bo_key)}));

    // The safety copy was taken before anything was deleted.
    EXPECT_EQ(QFileInfo(safety).absolutePath(), safety_folder());
    // Expected name: "before-delete-member-", then eight digits, six digits and eight lowercase
    // hex digits, ending in .zip.
    EXPECT_TRUE(QRegularExpression(R"(^before-delete-member-\d{8}-\d{6}-[0-9a-f]{8}\.zip$)")
                    .match(QFileInfo(safety).fileName())
                    .hasMatch())
        << safety.toStdString();
    const BackupStore backups(*family);
    // Two members and three documents in the copy show it was taken while Ada's rows still
    // existed.
    EXPECT_EQ(backups.inspect(safety)["members"], 2);
    EXPECT_EQ(backups.inspect(safety)["documents"], 3);
    // The first history entry is expected to be this copy, recorded with its deletion kind.
    EXPECT_EQ(backups.history()[0]["path"], u8(safety));
    EXPECT_EQ(backups.history()[0]["kind"], "Before deleting a member profile");
}

// Deletes using the id given as a JSON string, then restores the copy; Ada, all seven receipts and
// all three appointment drafts must come back.
TEST_F(MemberDeletionTest, RestoringTheSafetyCopyBringsTheMemberBack)
{
    fill_sections();
    const QString safety = delete_member(*family, Json(std::to_string(ada)));
    BackupStore(*family).restore(safety);
    EXPECT_EQ(column("SELECT name FROM family_members ORDER BY id"), QStringList({"Ada", "Bo"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM reminder_receipts"), QStringList({"7"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM appointment_drafts"), QStringList({"3"}));
}

// Only family drafts are written before deletion, yet deletion must succeed and keep the "new"
// draft.
TEST_F(MemberDeletionTest, WorksBeforeAnyOtherSectionWasUsed)
{
    family->save_draft("member:" + QString::number(ada), person("Ada"));
    family->save_draft("new", person("New"));
    delete_member(*family, Json(ada));
    EXPECT_EQ(column("SELECT name FROM family_members"), QStringList({"Bo"}));
    EXPECT_EQ(column("SELECT draft_key FROM family_drafts"), QStringList({"new"}));
}

// Drops three section tables and resets user_version to 0, then builds a new FamilyStore over the
// altered file; deletion through that store is expected to succeed.
TEST_F(MemberDeletionTest, WorksOnAFileOfAnEarlierShapeOnceOpened)
{
    // A file from before the numbered schema lacked most section tables.
    family->connect().exec("DROP TABLE family_drafts; DROP TABLE appointments;"
                           " DROP TABLE reminder_receipts; PRAGMA user_version = 0");
    family = std::make_unique<FamilyStore>();
    delete_member(*family, ada);
    EXPECT_EQ(column("SELECT name FROM family_members"), QStringList({"Bo"}));
}

// The first deletion makes one safety copy. Afterwards, Ada's id as a number or text, an unused
// number, a name and null must all be refused with the same message, adding no file and changing
// no row.
TEST_F(MemberDeletionTest, UnknownMemberIsRefusedWithoutABackup)
{
    delete_member(*family, ada);
    const QStringList backups = files_in(safety_folder());
    ASSERT_EQ(backups.size(), 1);

    const Json unknown_ids[] = {Json(ada), Json(std::to_string(ada)), Json(99), Json("Ada"),
                                Json()};
    for (const Json& id : unknown_ids) {
        SCOPED_TRACE(id.dump());
        EXPECT_EQ(failure_of([&] { delete_member(*family, id); }),
                  "This profile no longer exists. Please reopen Family Members.");
    }
    EXPECT_EQ(files_in(safety_folder()), backups);
    EXPECT_EQ(column("SELECT name FROM family_members"), QStringList({"Bo"}));
}

// A medical document draft whose fields are a JSON array rather than an object makes deletion
// fail. All rows and drafts stay as they were, but the safety copy already written is kept, so the
// folder holds exactly one file.
TEST_F(MemberDeletionTest, UnreadableEntryRollsEverythingBackButKeepsTheBackup)
{
    fill_sections();
    {
        auto db = family->connect();
        db.exec("INSERT INTO medical_document_drafts VALUES ('broken', '[\"not an object\"]')");
    }
    EXPECT_EQ(failure_of([&] { delete_member(*family, ada); }),
              "An unfinished entry or preference cannot be read.");
    EXPECT_EQ(column("SELECT name FROM family_members ORDER BY id"), QStringList({"Ada", "Bo"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM appointments"), QStringList({"3"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM appointment_drafts"), QStringList({"3"}));
    EXPECT_EQ(files_in(safety_folder()).size(), 1);
}
