/*
 * Exercises FamilyStore against real SQLite files in the scratch data folder that DataFolderTest
 * gives each test. It covers schema creation with the member-limit trigger and private
 * permissions, and in-place upgrade of an older four-column table. It also covers
 * validate_member's ordered rules and normalisation, saving and reading members, draft handling,
 * and failure on corrupt JSON. Several tests open their own connection with connect() to inspect
 * sqlite_master or write rows directly, checking what is on disk rather than only what the API
 * returns. validate_member always receives the fixed TODAY, so date rules do not depend on the
 * clock.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "common/text.h"
#include "store/family_store.h"
#include "support/test_support.h"

namespace {

// Fixed "today" for the birth-date rule: 2026-12-15 is accepted and 2026-12-16 is refused as a
// future date.
const QDate TODAY(2026, 12, 15);

// Smallest value object that passes validation; cases add or override fields on top of it.
Json person(const char* name = "Ada")
{
    Json values = Json::object();
    values["name"] = name;
    return values;
}

QStringList column_names(const FamilyStore& store)
{
    auto db = store.connect();
    SQLite::Statement q(db, "PRAGMA table_info(family_members)");
    QStringList names;
    while (q.executeStep())
        names << qs(q.getColumn("name").getString());
    return names;
}

// Returns the validation error text, or an empty string when validate_member accepts the values,
// matching the empty message in the case table.
std::string validation_message(const Json& values)
{
    return failure_of([&] { validate_member(values, TODAY); }, "");
}

} // namespace

class FamilyStoreTest : public DataFolderTest
{
};

TEST_F(FamilyStoreTest, NewFileHasTablesTriggerAndColumnsInOrder)
{
    FamilyStore store;
    // A default-constructed store sits at family.db in the data folder, and the file exists right
    // after construction, before any save.
    EXPECT_EQ(store.path(), QDir(data_folder()).filePath("family.db"));
    EXPECT_TRUE(QFileInfo::exists(store.path()));

    QStringList expected{"id"};
    for (const char* c : MEMBER_COLUMNS)
        expected << c;
    // Order matters, not just membership: id first, then MEMBER_COLUMNS in declaration order, 1 +
    // 32 = 33 columns.
    EXPECT_EQ(column_names(store), expected);
    EXPECT_EQ(expected.size(), 33);

    auto db = store.connect();
    // Both tables and the limit trigger must each appear exactly once in sqlite_master after
    // construction.
    for (const char* object : {"family_members", "family_drafts", "limit_family_members"}) {
        SQLite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE name = ?");
        q.bind(1, object);
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getInt(), 1) << object;
    }
#ifndef Q_OS_WIN
    // In QFile::Permissions, 0x0077 covers every group and other bit; the folder must have none of
    // them and the database file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(data_folder()).permissions() & 0x0077, 0) << "folder is not private";
    EXPECT_EQ(QFile::permissions(store.path()) & (QFile::ReadGroup | QFile::ReadOther), 0);
#endif
}

#ifndef Q_OS_WIN
// Health data folders: a new one is owner-only from its creation, and one that an earlier
// version or the user left open to others is tightened (the start does this for the data
// folder).
TEST_F(FamilyStoreTest, PrivateFoldersAreOwnerOnlyEvenWhenTheyExisted)
{
    // A folder that did not exist comes out with no group or other bits.
    const QString fresh = temp_path("fresh/inner");
    make_private_folder(fresh);
    EXPECT_EQ(QFileInfo(fresh).permissions() & 0x0077, 0);

    const QString wide = temp_path("wide");
    QDir().mkpath(wide);
    // Opens an existing folder to group and others first, so the next call must tighten
    // permissions and not only set them when it creates a folder.
    QFile::setPermissions(wide, QFile::permissions(wide) | QFile::ReadOther | QFile::ExeOther |
                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    make_private_folder(wide);
    EXPECT_EQ(QFileInfo(wide).permissions() & 0x0077, 0);
    // 0x7000 is owner read, write and execute; tightening must leave the owner's own access
    // intact.
    EXPECT_EQ(QFileInfo(wide).permissions() & 0x7000, 0x7000);
}
#endif

TEST_F(FamilyStoreTest, UpgradesFourColumnFileKeepingRows)
{
    // Builds the older layout by hand, with only id, name, birth_date and relationship and two
    // rows, so the upgrade has data to carry.
    const QString path = temp_path("old/family.db");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        SQLite::Database db(u8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE family_members (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                "birth_date TEXT NOT NULL DEFAULT '', relationship TEXT NOT NULL DEFAULT '');"
                "INSERT INTO family_members (name, birth_date, relationship) "
                "VALUES ('Grace', '1950-05-06', 'Mother'), ('Tom', '', '');");
    }
    // Opening at an explicit path performs the upgrade; afterwards the columns must match a newly
    // created file exactly, in the same order.
    FamilyStore store(path);
    QStringList expected{"id"};
    for (const char* c : MEMBER_COLUMNS)
        expected << c;
    EXPECT_EQ(column_names(store), expected);

    const Json members = store.members();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]["name"], "Grace");
    EXPECT_EQ(members[0]["birth_date"], "1950-05-06");
    EXPECT_EQ(members[0]["relationship"], "Mother");
    // Added columns read back as their empty forms: text as "", lists as [] and care_support as
    // {}.
    EXPECT_EQ(members[0]["pharmacy"], "");
    EXPECT_EQ(members[0]["medications"], Json::array());
    EXPECT_EQ(members[0]["care_support"], Json::object());
    // Original row ids are kept through the upgrade.
    EXPECT_EQ(members[1]["id"], 2);

    // A second open finds nothing to do and changes nothing.
    auto schema = [&] {
        auto db = store.connect();
        SQLite::Statement q(db, "SELECT group_concat(sql, ';') FROM sqlite_master");
        q.executeStep();
        return q.getColumn(0).getString();
    };
    const std::string before = schema();
    FamilyStore again(path);
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(again.members(), members);
}

TEST_F(FamilyStoreTest, ValidationRulesInOrder)
{
    // Overrides named fields on a valid person(), so each case differs from an accepted value only
    // in the field under test.
    auto with = [](std::initializer_list<std::pair<const char*, Json>> fields) {
        Json v = person();
        for (const auto& [k, val] : fields)
            v[k] = val;
        return v;
    };
    // Places one medication with the given fields into an otherwise valid member.
    auto medication = [](std::initializer_list<std::pair<const char*, const char*>> fields) {
        Json m = Json::object();
        for (const auto& [k, val] : fields)
            m[k] = val;
        Json v = person();
        v["medications"] = Json::array({m});
        return v;
    };
    const std::string name_msg = "Please enter the person's name.";
    const std::string length_msg = "Please keep names and relationships under 101 characters.";
    const std::string blood_msg =
        "Please choose a blood type from the list, or leave it blank if unknown.";
    const std::string choice_msg =
        "Please choose sex and age group from the lists and use the needs checkboxes.";
    const std::string birth_msg = "Use YYYY-MM-DD for the birth date, with a date no later than "
                                  "today, or leave it blank.";
    const std::string expiry_msg =
        "Use YYYY-MM-DD for the insurance expiry date, or leave it blank.";
    const std::string care_msg = "Please use the care and support checkboxes to select needs.";
    const std::string refills_msg = "Refills remaining must be a whole number, such as 0, 1, or "
                                    "2, or left blank if unknown.";
    const std::string med_date_msg = "Use YYYY-MM-DD for medication dates, or leave them blank.";
    const std::string end_msg = "A medication's end date cannot be before its start date.";
    // Limits count characters: 100 passes and 101 fails, and the accented case checks that 100
    // characters of two UTF-8 bytes each still count as 100.
    const std::string hundred(100, 'x');

    // Cases with two bad fields pin which message wins: name before length, blood type before sex,
    // refills before medication dates. Values are trimmed before checking (" AB- " passes).
    // Choices match case-sensitively, and needs fields take "Yes" but refuse "No" and "yes". Dates
    // must be real, zero-padded calendar dates (2024-02-30 and 2030-1-1 fail). Expiry has no upper
    // bound, and an end date equal to the start is allowed.
    struct Case
    {
        const char* what;
        Json values;
        std::string message; // empty: accepted
    } cases[] = {
        {"name only", person(), ""},
        {"missing name", Json::object(), name_msg},
        {"spaces only", person("   "), name_msg},
        {"100 characters", person(hundred.c_str()), ""},
        {"101 characters", person((hundred + "y").c_str()), length_msg},
        {"100 accented characters", person(QString(100, QChar(0xE9)).toStdString().c_str()), ""},
        {"long relationship", with({{"relationship", hundred + "y"}}), length_msg},
        {"name rule before length", with({{"name", " "}, {"relationship", hundred + "y"}}),
         name_msg},
        {"blood type", with({{"blood_type", " AB- "}}), ""},
        {"bad blood type", with({{"blood_type", "C+"}}), blood_msg},
        {"blood before sex", with({{"blood_type", "C+"}, {"sex", "x"}}), blood_msg},
        {"sex", with({{"sex", " Prefer not to say"}}), ""},
        {"bad sex", with({{"sex", "female"}}), choice_msg},
        {"bad age group", with({{"age_group", "Teen"}}), choice_msg},
        {"special needs yes", with({{"special_needs", "Yes"}}), ""},
        {"special needs no", with({{"special_needs", "No"}}), choice_msg},
        {"assistance no", with({{"assistance_needed", "yes"}}), choice_msg},
        {"birth date today", with({{"birth_date", "2026-12-15"}}), ""},
        {"birth date tomorrow", with({{"birth_date", "2026-12-16"}}), birth_msg},
        {"birth date 30 Feb", with({{"birth_date", "2024-02-30"}}), birth_msg},
        {"birth date no hyphens", with({{"birth_date", "20240101"}}), birth_msg},
        {"empty birth date", with({{"birth_date", "  "}}), ""},
        {"expiry far ahead", with({{"insurance_expiry", "9999-12-31"}}), ""},
        {"expiry bad", with({{"insurance_expiry", "2030-1-1"}}), expiry_msg},
        {"care yes", with({{"care_support", {{"cane", " Yes "}, {"notes", "x"}}}}), ""},
        {"care other value", with({{"care_support", {{"cane", "true"}}}}), care_msg},
        {"refills 2", medication({{"refills", "2"}}), ""},
        {"refills 2.5", medication({{"refills", "2.5"}}), refills_msg},
        {"refills -1", medication({{"refills", "-1"}}), refills_msg},
        {"refills non-ASCII digits", medication({{"refills", "٢"}}), refills_msg},
        {"bad filled date", medication({{"filled_date", "2024-02-30"}}), med_date_msg},
        {"end equals start", medication({{"start_date", "2024-01-01"}, {"end_date", "2024-01-01"}}),
         ""},
        {"end before start", medication({{"start_date", "2024-01-02"}, {"end_date", "2024-01-01"}}),
         end_msg},
        {"refills before dates", medication({{"refills", "x"}, {"end_date", "bad"}}), refills_msg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(validation_message(c.values), c.message);
    }
}

TEST_F(FamilyStoreTest, NormalisesValues)
{
    // One input that needs every kind of cleanup at once: padded text, a lower-case code, raw
    // phone and postal forms, unknown keys and an empty list item.
    Json values = person("  Ada Lovelace ");
    values["conversion_code"] = "  ab12c ";
    values["phone_number"] = "4165550100";
    values["doctor_postal_code"] = "k1a0b1";
    values["pharmacy_phone"] = " 416.555.0101 ";
    values["doctor_phone"] = "416 555 0102 x 3";
    values["postal_code"] = "902101234";
    values["city"] = " Ottawa ";
    values["care_support"] = {{"cane", "Yes"}, {"colour", "red"}, {"notes", " stairs "}};
    values["contacts"] =
        Json::array({{{"name", " Bo "}, {"colour", "blue"}, {"phone", "1-800-555-0199"}}});
    values["allergies"] = Json::array({Json::object()});
    values["specialists"] = Json::array({{{"phone", "4165550103"}, {"postal_code", "k1a-0b1"}}});

    // validate_member returns a cleaned copy. It trims text, upper-cases conversion_code, and runs
    // the phone and postal rules on top-level fields and on fields inside specialists and
    // contacts.
    const Json clean = validate_member(values, TODAY);
    EXPECT_EQ(clean["name"], "Ada Lovelace");
    EXPECT_EQ(clean["conversion_code"], "AB12C");
    EXPECT_EQ(clean["phone_number"], "(416) 555-0100");
    EXPECT_EQ(clean["doctor_postal_code"], "K1A 0B1");
    EXPECT_EQ(clean["pharmacy_phone"], "(416) 555-0101");
    EXPECT_EQ(clean["doctor_phone"], "(416) 555-0102 ext. 3");
    EXPECT_EQ(clean["postal_code"], "90210-1234");
    EXPECT_EQ(clean["specialists"][0]["phone"], "(416) 555-0103");
    EXPECT_EQ(clean["specialists"][0]["postal_code"], "K1A 0B1");
    EXPECT_EQ(clean["city"], "Ottawa");
    // An absent list comes back as an empty array rather than missing.
    EXPECT_EQ(clean["medications"], Json::array());

    const Json& care = clean["care_support"];
    // care_support is rebuilt with one key per CARE_SUPPORT_FIELDS entry, in that order, plus
    // notes last (30 + 1 = 31). Unknown keys such as colour are dropped and unset ones are filled
    // with "".
    ASSERT_EQ(care.size(), 31u);
    auto care_key = care.begin();
    for (const auto& field : CARE_SUPPORT_FIELDS)
        EXPECT_EQ((care_key++).key(), field.key);
    EXPECT_EQ(care_key.key(), "notes");
    EXPECT_EQ(care["cane"], "Yes");
    EXPECT_EQ(care["mobility"], "");
    EXPECT_EQ(care["notes"], "stairs");
    EXPECT_FALSE(care.contains("colour"));

    // Contact items are rebuilt the same way: exactly the CONTACT_FIELDS keys with category first,
    // unknown keys removed, text trimmed and the phone formatted.
    const Json& contact = clean["contacts"][0];
    EXPECT_FALSE(contact.contains("colour"));
    EXPECT_EQ(contact.size(), CONTACT_FIELDS.size());
    EXPECT_EQ(contact.begin().key(), "category");
    EXPECT_EQ(contact["name"], "Bo");
    EXPECT_EQ(contact["phone"], "+1 (800) 555-0199");
    EXPECT_EQ(clean["allergies"][0].size(), ALLERGY_FIELDS.size()) << "empty items stay";
    // List items keep their place and are padded to their own field list, so an empty allergy
    // object becomes a full set of empty fields.
    EXPECT_EQ(clean["specialists"][0].size(), SPECIALIST_FIELDS.size());
    EXPECT_EQ(validate_member(person(), TODAY)["care_support"].size(), 31u)
        << "an absent care_support still gives every key";

    // The walk depends on the Json type keeping insertion order; validate_member emits a fixed
    // order that follows neither the input nor the alphabet.
    std::vector<std::string> keys;
    for (auto it = clean.begin(); it != clean.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected{"name",
                                            "birth_date",
                                            "relationship",
                                            "sex",
                                            "age_group",
                                            "special_needs",
                                            "assistance_needed",
                                            "blood_type",
                                            "pharmacy",
                                            "pharmacy_location",
                                            "pharmacy_phone",
                                            "address",
                                            "city",
                                            "province_state",
                                            "postal_code",
                                            "phone_number",
                                            "health_insurance",
                                            "conversion_code",
                                            "insurance_expiry",
                                            "doctor_name",
                                            "doctor_clinic",
                                            "doctor_phone",
                                            "doctor_address",
                                            "doctor_city",
                                            "doctor_province_state",
                                            "doctor_postal_code",
                                            "specialists",
                                            "contacts",
                                            "allergies",
                                            "conditions",
                                            "medications",
                                            "care_support"};
    EXPECT_EQ(keys, expected);
}

TEST_F(FamilyStoreTest, SaveInsertsUpdatesAndReadsBack)
{
    // On an empty table the first insert gets rowid 1; saving again with that id updates the row
    // instead of adding one.
    FamilyStore store;
    Json values = person("Zoë");
    values["medications"] = Json::array({{{"name", "Ibuprofène"}, {"refills", "2"}}});
    const qint64 id = store.save(values);
    EXPECT_EQ(id, 1);

    Json members = store.members();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["id"], 1);
    EXPECT_EQ(members[0]["name"], "Zoë");
    EXPECT_EQ(members[0]["medications"][0]["name"], "Ibuprofène");
    // Medication items read back padded to MEDICATION_FIELDS keys, even though only two were
    // given.
    EXPECT_EQ(members[0]["medications"][0].size(), MEDICATION_FIELDS.size());
    {
        auto db = store.connect();
        SQLite::Statement q(db, "SELECT medications FROM family_members");
        q.executeStep();
        EXPECT_NE(q.getColumn(0).getString().find("Ibuprofène"), std::string::npos)
            << "non-ASCII is stored unescaped";
    }

    values["relationship"] = "Daughter";
    EXPECT_EQ(store.save(values, id), id);
    EXPECT_EQ(store.members()[0]["relationship"], "Daughter");

    // Validation runs before any write, so a refused update leaves the stored row untouched.
    EXPECT_THROW(store.save(person(""), id), ValidationError);
    EXPECT_EQ(store.members()[0]["name"], "Zoë") << "a refused save writes nothing";
}

TEST_F(FamilyStoreTest, DraftsAreRemovedOnSaveAndKeptWhenMemberIsGone)
{
    FamilyStore store;
    // Drafts are keyed by string, "new" for an unsaved member and "member:<id>" for an edit;
    // saving to the same key replaces the earlier body, so two keys remain.
    store.save_draft("new", {{"name", "Draft"}});
    store.save_draft("new", {{"name", "Draft 2"}});
    // The id 9 was never saved; save_draft stores the draft anyway.
    store.save_draft("member:9", {{"name", "Ghost"}});
    auto drafts = store.drafts();
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_EQ(drafts["new"]["name"], "Draft 2");

    // The third argument names the draft to delete once the save succeeds.
    store.save(person("Real"), std::nullopt, QString("new"));
    EXPECT_EQ(store.drafts().count("new"), 0u);

    try {
        // Updating an id with no row fails with a user-facing message; the draft named in the call
        // stays and no row is inserted.
        store.save(person("Ghost"), 9, QString("member:9"));
        FAIL() << "expected a missing-member error";
    } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(),
                     "This family member could not be found. Please reopen Family Members.");
    }
    EXPECT_EQ(store.drafts().count("member:9"), 1u);
    EXPECT_EQ(store.members().size(), 1u);
}

TEST_F(FamilyStoreTest, EighthMemberIsRefusedByTheDatabase)
{
    FamilyStore store;
    // Fills the table up to MAX_MEMBERS.
    for (int i = 0; i < MAX_MEMBERS; ++i)
        store.save(person(("Member " + std::to_string(i)).c_str()));
    try {
        store.save(person("Eighth"));
        FAIL() << "expected the member limit";
    } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), "Your family already has seven members.");
    }
    // The trigger guards every insert, whoever makes it.
    auto db = store.connect();
    // SQLiteCpp reports the trigger's refusal as SQLite::Exception; the count staying at 7 shows
    // nothing was added.
    EXPECT_THROW(db.exec("INSERT INTO family_members (name) VALUES ('Raw')"), SQLite::Exception);
    EXPECT_EQ(store.members().size(), 7u);
}

TEST_F(FamilyStoreTest, UnreadableJsonMakesReadsFail)
{
    FamilyStore store;
    store.save(person());
    {
        auto db = store.connect();
        // Corrupts one JSON column and one draft body directly; reads must then throw rather than
        // skip or blank the bad row.
        db.exec("UPDATE family_members SET allergies = '[oops'");
        db.exec("INSERT INTO family_drafts VALUES ('new', 'not json')");
    }
    EXPECT_ANY_THROW(store.members());
    EXPECT_ANY_THROW(store.drafts());
}

TEST_F(FamilyStoreTest, MissingLocalAppDataFailsOnWindowsOnly)
{
    // On Windows the default folder needs LOCALAPPDATA, so construction throws without it; on
    // other platforms default_data_folder still gives a non-empty path.
    qunsetenv("LOCALAPPDATA");
#ifdef Q_OS_WIN
    EXPECT_ANY_THROW(FamilyStore());
#else
    EXPECT_FALSE(FamilyStore::default_data_folder().isEmpty());
#endif
}
