/*
 * Tests a medical-records store built on a family store: adding document records with their
 * validation sentences, a size limit, the order of the document list, and an activity feed
 * gathered from profile, vitals, appointment and record saves, where entries can be hidden by a
 * digest key. Each test starts from SetUp, which saves one member and builds the records store on
 * that family store. The helper file writes a temporary file of a chosen size, and values turns a
 * path into an add request that passes every check. The helper activities flattens the feed into
 * "date activity" strings so that a whole ordering can be compared at once. Failures are checked
 * through the sentence that failure_of yields.
 */
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "appointments/appointment_store.h"
#include "common/text.h"
#include "records/medical_records_store.h"
#include "support/test_support.h"
#include "vitals/vitals_store.h"

class MedicalRecordsStoreTest : public DataFolderTest
{
protected:
    // The base setup runs before either store is built, so each test starts with one saved member,
    // whose id is kept in ada, and a records store reading that family store.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // Both stores sit in optionals so they can be built here, after the base setup, rather
        // than when the fixture object is made; the records store takes the family store, so the
        // family comes first.
        family.emplace();
        ada = family->save({{"name", "Ada"}});
        store.emplace(*family);
    }
    // Writes size copies of fill; with size 0 nothing is written, which leaves a file that exists
    // but is empty. A failed open is recorded as a test failure, and the path is still returned.
    QString file(const QString& name, qint64 size, char fill = 'x') const
    {
        const QString path = temp_path(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        if (size > 0)
            out.write(QByteArray(static_cast<qsizetype>(size), fill));
        return path;
    }
    // Builds a request that passes every check for the given path, with member_id as the decimal
    // text of the saved member's id; the spaces around the provider let tests see it trimmed.
    Json values(const QString& path, const char* title = "Blood test",
                const char* date = "2024-03-04") const
    {
        return {{"member_id", std::to_string(ada)},
                {"title", title},
                {"record_date", date},
                {"provider", " Lab "},
                {"notes", ""},
                {"path", u8(path)}};
    }
    // Flattens each feed row to its date and activity, so a row dated 2030-01-01 for an
    // appointment becomes "2030-01-01 Appointment".
    QStringList activities() const
    {
        QStringList out;
        for (const Json& row : store->activity())
            out << text_field(row, "date") + u' ' + text_field(row, "activity");
        return out;
    }

    std::optional<FamilyStore> family;
    std::optional<MedicalRecordsStore> store;
    // Id returned when SetUp saved the member; zero until then.
    qint64 ada = 0;
};

// Each case below is a valid request with one field spoiled, and it must fail with exactly the
// sentence given.
TEST_F(MedicalRecordsStoreTest, AddChecksInOrderAndKeepsTheDraftOnFailure)
{
    const QString pdf = file(QStringLiteral("scan.pdf"), 10);
    // A folder whose name ends in .pdf, so the extension alone would pass and only the kind of
    // path can refuse it.
    const QString folder = temp_path(QStringLiteral("folder.pdf"));
    QDir().mkpath(folder);
    auto with = [&](const char* key, const char* value) {
        Json v = values(pdf);
        v[key] = value;
        return v;
    };
    const struct
    {
        const char* label;
        Json values;
        const char* sentence;
    } cases[] = {
        {"no member", with("member_id", ""), "Please choose a family member."},
        {"member text", with("member_id", "Ada"), "Please choose a family member."},
        {"unknown member", with("member_id", " 99 "), "Please choose a saved family member."},
        {"blank title", with("title", "  "), "Please give the record a title."},
        {"short date", with("record_date", "2024-2-3"),
         "Choose a record date, or enter YYYY-MM-DD."},
        {"no hyphens", with("record_date", "20240203"),
         "Choose a record date, or enter YYYY-MM-DD."},
        {"no such day", with("record_date", "2024-02-30"),
         "Choose a record date, or enter YYYY-MM-DD."},
        {"gif", values(file(QStringLiteral("scan.gif"), 10)),
         "Choose a PDF, PNG, JPG or text file."},
        {"no extension", values(file(QStringLiteral("scan"), 10)),
         "Choose a PDF, PNG, JPG or text file."},
        {"folder", values(folder), "Choose a PDF, PNG, JPG or text file."},
        {"missing", values(temp_path(QStringLiteral("gone.pdf"))),
         "Choose a PDF, PNG, JPG or text file."},
        {"no path", values(QString()), "Choose a PDF, PNG, JPG or text file."},
        {"empty", values(file(QStringLiteral("empty.txt"), 0)),
         "This file is empty. Choose a different file."},
    };
    // The draft saved here must survive every failed add, which the checks after the loop confirm.
    store->save_draft({{"title", "Kept"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // failure_of runs the add and yields the sentence it fails with, compared word for word.
        EXPECT_EQ(failure_of([&] { store->add(c.values); }), c.sentence);
    }
    EXPECT_TRUE(store->documents().empty());
    EXPECT_EQ(store->draft(), Json({{"title", "Kept"}}));

    // A date far ahead is a real date; the unfinished entry goes with the success.
    const qint64 id = store->add(values(pdf, " Far ", "2999-12-31"));
    EXPECT_EQ(store->draft(), Json::object());
    const Json documents = store->documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]["id"], id);
    // The spaces around the title and the provider are trimmed on save.
    EXPECT_EQ(documents[0]["title"], "Far");
    EXPECT_EQ(documents[0]["provider"], "Lab");
    EXPECT_EQ(documents[0]["member_name"], "Ada");
    // The listing leaves out the file content; attachment is what fetches it.
    EXPECT_FALSE(documents[0].contains("content"));
    // 19 characters with T at index 10 fits a date, a T, then a time to the second, as in
    // YYYY-MM-DDTHH:MM:SS (10 + 1 + 8).
    EXPECT_EQ(documents[0]["added_at"].get<std::string>().size(), 19u);
    EXPECT_EQ(documents[0]["added_at"].get<std::string>()[10], 'T');
}

// A file of exactly MAX_BYTES is accepted and one byte more is refused; an upper-case extension
// passes, and the name is kept as given.
TEST_F(MedicalRecordsStoreTest, SizeLimitAndNamesAsGiven)
{
    const QString exact = file(QStringLiteral("REPORT.PDF"), MedicalRecordsStore::MAX_BYTES, 'a');
    const qint64 id = store->add(values(exact));
    const auto [name, bytes] = store->attachment(id);
    EXPECT_EQ(name, QStringLiteral("REPORT.PDF"));
    EXPECT_EQ(bytes.size(), MedicalRecordsStore::MAX_BYTES);
    // Every stored byte is the fill character, so the attachment holds the file's own content at
    // its full length.
    EXPECT_EQ(bytes.count('a'), MedicalRecordsStore::MAX_BYTES);

    const QString over =
        file(QStringLiteral("photo.jpeg"), MedicalRecordsStore::MAX_BYTES + 1, 'b');
    // The .jpeg name gets past the type check, since the sentence it fails with is the size one.
    EXPECT_EQ(failure_of([&] { store->add(values(over)); }),
              "Please choose a file smaller than 25 MB.");
    EXPECT_EQ(store->documents().size(), 1u);
    // Only one document exists, so id + 1 names none.
    EXPECT_EQ(failure_of([&] { store->attachment(id + 1); }), "This document could not be found.");
}

#ifdef Q_OS_UNIX
// A FIFO with no writer would block a plain open for reading, so the test finishing at all shows
// the store turns it away before reading; it gets the same sentence as other unusable paths.
TEST_F(MedicalRecordsStoreTest, APipeIsRefusedWithoutWaiting)
{
    const QString fifo = temp_path(QStringLiteral("feed.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(failure_of([&] { store->add(values(fifo)); }),
              "Choose a PDF, PNG, JPG or text file.");
}
#endif

// Documents sort by record date, newest first, and records that share a date put the one added
// later first.
TEST_F(MedicalRecordsStoreTest, DocumentsNewestRecordDateFirstAndOnlyOfExistingMembers)
{
    const QString pdf = file(QStringLiteral("a.pdf"), 3);
    store->add(values(pdf, "Old", "2023-01-01"));
    store->add(values(pdf, "New", "2024-01-01"));
    store->add(values(pdf, "Same day, added later", "2024-01-01"));
    QStringList titles;
    for (const Json& d : store->documents())
        titles << text_field(d, "title");
    EXPECT_EQ(titles, (QStringList{"Same day, added later", "New", "Old"}));
    auto db = family->connect();
    // Members are deleted with plain SQL, past the store; neither listing may then show anything,
    // so both keep only rows whose member still exists.
    db.exec("DELETE FROM family_members");
    EXPECT_TRUE(store->documents().empty());
    EXPECT_TRUE(store->activity().empty());
}

// The feed shows the newest date first and, within one date, the most recently saved entry first,
// so the future appointment heads the list.
TEST_F(MedicalRecordsStoreTest, ActivityOrderAndProfileSaves)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Adding Ada logged one profile save; two more saves log two more.
    family->save({{"name", "Ada"}}, ada);
    family->save({{"name", "Ada"}}, ada);
    store->add(values(file(QStringLiteral("a.txt"), 3)));
    VitalsStore(*family).save({{"member_id", std::to_string(ada)},
                               {"date", u8(today)},
                               {"type", "Heart Rate"},
                               {"reading", "72"},
                               {"unit", "bpm"}});
    AppointmentStore appointments(*family);
    appointments.save({{"member_id", std::to_string(ada)},
                       {"date", u8(today)},
                       {"reason", "Eyes"},
                       {"status", "Scheduled"}});
    appointments.save({{"member_id", std::to_string(ada)},
                       {"date", "2030-01-01"},
                       {"reason", "Later"},
                       {"status", "Scheduled"}});
    const QString t = today + u' ';
    EXPECT_EQ(activities(),
              (QStringList{"2030-01-01 Appointment", t + "Appointment", t + "Vitals & Tracking",
                           t + "Medical Record Added", t + "Health Profile Updated",
                           t + "Health Profile Updated", t + "Health Profile Updated"}));
    const Json rows = store->activity();
    // Details join two fields with a dash: the reading type with the reading and unit, the title
    // with the provider, the reason with the status.
    EXPECT_EQ(rows[2]["details"], "Heart Rate — 72 bpm");
    EXPECT_EQ(rows[3]["details"], "Blood test — Lab");
    EXPECT_EQ(rows[1]["details"], "Eyes — Scheduled");
    // Profile rows name their source, carry the member's id as record_id and include an event_id,
    // which appointment rows lack.
    EXPECT_EQ(rows[4]["source"], "profile");
    EXPECT_EQ(rows[4]["record_id"], ada);
    EXPECT_TRUE(rows[4].contains("event_id"));
    EXPECT_FALSE(rows[1].contains("event_id"));
}

TEST_F(MedicalRecordsStoreTest, HiddenEntriesReturnWhenTheirRecordChanges)
{
    AppointmentStore appointments(*family);
    const Json appointment{{"member_id", std::to_string(ada)},
                           {"date", "2030-01-01"},
                           {"reason", "Eyes"},
                           {"status", "Scheduled"}};
    const qint64 id = appointments.save(appointment);
    const QString key = text_field(store->activity()[0], "activity_key");
    // 64 characters is the hex length of a SHA-256 digest; a second hide of the same key is
    // refused because the entry is already gone from the list.
    ASSERT_EQ(key.size(), 64);
    store->delete_activity(key);
    EXPECT_EQ(activities().filter(QStringLiteral("Appointment")).size(), 0);
    EXPECT_EQ(failure_of([&] { store->delete_activity(key); }),
              "This activity is no longer in the list. Refresh and try again.");

    // A rename alone keeps it hidden; a changed status is a different entry.
    family->save({{"name", "Ada Lovelace"}}, ada);
    EXPECT_EQ(activities().filter(QStringLiteral("Appointment")).size(), 0);
    Json changed = appointment;
    changed["status"] = "Completed";
    // The new status changes the details and so the key, which brings the entry back under a new
    // key with the member's new name.
    appointments.save(changed, id);
    const Json rows = store->activity();
    ASSERT_EQ(rows[0]["activity"], "Appointment");
    EXPECT_EQ(rows[0]["member_name"], "Ada Lovelace");
    EXPECT_NE(text_field(rows[0], "activity_key"), key);
    // The appointment itself was never touched by hiding.
    EXPECT_EQ(appointments.records().size(), 1u);
}

TEST(ActivityKeyTest, DigestOfTheSortedSeparatorForm)
{
    const Json row{{"date", "2024-01-02"},      {"member_id", 1},          {"member_name", "Zoë"},
                   {"activity", "Appointment"}, {"source", "appointment"}, {"record_id", 5},
                   {"details", "Café 🎉"}};
    const QByteArray text =
        R"({"activity": "Appointment", "date": "2024-01-02", "details": "Caf\u00e9 \ud83c\udf89", "member_id": 1, "record_id": 5, "source": "appointment"})";
    EXPECT_EQ(
        activity_key(row),
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
    Json renamed = row;
    renamed["member_name"] = "Zoe";
    // member_name takes no part in the key, so a rename leaves the key unchanged.
    EXPECT_EQ(activity_key(renamed), activity_key(row));
}
