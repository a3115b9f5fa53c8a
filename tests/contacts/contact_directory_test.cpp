/*
 * Tests the contact directory, which flattens every family member's contacts, doctor, specialists
 * and pharmacy into ContactEntry rows and lays unfinished profiles over the saved ones. Each test
 * saves members through a fresh FamilyStore in the data folder that DataFolderTest prepares, then
 * reads contact_records back. rows reduces each entry to the compared fields, with the phone as
 * contact_phone formats it, and PrintTo lets gtest show a Row that does not match.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "contacts/contact_directory.h"
#include "support/test_support.h"

namespace {

// Builds one contact in the shape of a member's contacts list; phone and city default to empty.
Json contact(const char* name, const char* category, const char* phone = "", const char* city = "")
{
    return {{"name", name}, {"category", category}, {"phone", phone}, {"city", city}};
}

struct Row
{
    QString group, name, member, phone;
    bool unfinished;
    // The defaulted comparison checks all five fields, which EXPECT_EQ on the vectors relies on.
    bool operator==(const Row&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup in this namespace and uses it to print a Row in
// failure messages.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.group.toStdString() << " | " << row.name.toStdString() << " | "
         << row.member.toStdString() << " | " << row.phone.toStdString()
         << (row.unfinished ? " | unfinished" : "");
}

std::vector<Row> rows(const FamilyStore& family)
{
    std::vector<Row> out;
    for (const ContactEntry& entry : contact_records(family))
        out.push_back(
            {entry.group, entry.name, entry.member, contact_phone(entry), entry.unfinished});
    return out;
}

} // namespace

class ContactDirectoryTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family = std::make_unique<FamilyStore>();
    }
    std::unique_ptr<FamilyStore> family;
};

TEST_F(ContactDirectoryTest, GathersByMemberThenContactsDoctorSpecialistsPharmacy)
{
    // A member with no contact fields adds no rows.
    family->save({{"name", "Empty"}});
    family->save({{"name", "Ada"},
                  {"doctor_name", "Dr. Hale"},
                  {"doctor_phone", "9025550100"},
                  {"pharmacy_phone", "902-555-0199"},
                  {"specialists", {{{"name", "Dr. Lee"}, {"specialty", "Eyes"}}}},
                  {"contacts",
                   {contact("Sam", "Emergency contact"), contact("Pat", "Personal contact"),
                    contact("Lou", ""), contact("Nell", "Neighbour"), contact("Cara", "Caregiver"),
                    contact("Rx", "Pharmacy"), contact("Dr. Vo", "Doctor"),
                    contact("Dr. Ng", "Specialist")}}});
    family->save({{"name", "Bo"}, {"doctor_name", "Dr. Hale"}});

    // The member's own contacts come first, then the doctor, specialists and pharmacy fields; each
    // category maps to its plural group, an empty or unknown one falls under Personal contacts, a
    // missing phone reads as Not entered, ten digits show as (902) 555-0100, and a pharmacy with
    // only a phone gets a placeholder name.
    const std::vector<Row> expected{
        {"Emergency contacts", "Sam", "Ada", "Not entered", false},
        {"Personal contacts", "Pat", "Ada", "Not entered", false},
        {"Personal contacts", "Lou", "Ada", "Not entered", false},
        {"Personal contacts", "Nell", "Ada", "Not entered", false},
        {"Caregivers", "Cara", "Ada", "Not entered", false},
        {"Pharmacies", "Rx", "Ada", "Not entered", false},
        {"Doctors", "Dr. Vo", "Ada", "Not entered", false},
        {"Specialists", "Dr. Ng", "Ada", "Not entered", false},
        {"Doctors", "Dr. Hale", "Ada", "(902) 555-0100", false},
        {"Specialists", "Dr. Lee", "Ada", "Not entered", false},
        {"Pharmacies", "Not named yet", "Ada", "(902) 555-0199", false},
        // The same doctor for a second member is listed again, under that member.
        {"Doctors", "Dr. Hale", "Bo", "Not entered", false},
    };
    EXPECT_EQ(rows(*family), expected);
}

TEST_F(ContactDirectoryTest, UnfinishedProfilesAreLaidOverTheSavedOnes)
{
    // The draft of a saved member is stored under "member:" followed by its id.
    const qint64 ada = family->save({{"name", "Ada"}, {"contacts", {contact("Old", "Doctor")}}});
    family->save_draft(
        "member:" + QString::number(ada),
        {{"contacts", {contact("New", "Caregiver"), 7, "junk", contact("Dee", " Doctor ")}}});
    // An unfinished new member without a name yet, and a broken list that reads as empty.
    family->save_draft("new", {{"doctor_name", "Dr. Moss"}, {"specialists", "not a list"}});

    // The draft's contacts list replaces the saved one, so the saved doctor is gone; items that
    // are not objects are skipped, and every row taken from a draft is marked unfinished.
    const std::vector<Row> expected{
        {"Caregivers", "New", "Ada", "Not entered", true},
        // The category is compared as stored, as a saved profile's is: blanks make it no
        // doctor.
        {"Personal contacts", "Dee", "Ada", "Not entered", true},
        {"Doctors", "Dr. Moss", "Unfinished family member", "Not entered", true},
    };
    EXPECT_EQ(rows(*family), expected);
    // entries[0] is the first row from the draft, so its details carry the unfinished note.
    const auto entries = contact_records(*family);
    EXPECT_TRUE(
        contact_details(&entries[0])
            .contains(QStringLiteral("\n\nIncludes unfinished family-member changes.\n\n")));
}

TEST_F(ContactDirectoryTest, EntriesKeepTheirKeysAcrossUnrelatedChanges)
{
    const qint64 ada = family->save(
        {{"name", "Ada"}, {"contacts", {contact("Sam", "Doctor"), contact("Pat", "Doctor")}}});
    // After the first of two contacts is removed, the one left takes the first key rather than
    // keeping its own, because a key follows the entry's place in the list.
    const auto before = contact_records(*family);
    family->save({{"name", "Ada"}, {"contacts", {contact("Pat", "Doctor")}}}, ada);
    const auto after = contact_records(*family);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].key, before[1].key) << "a moved contact is another entry";
    EXPECT_EQ(after[0].key, before[0].key);
    EXPECT_NE(before[0].key, before[1].key);
}

TEST_F(ContactDirectoryTest, SearchCoversValuesButNotLabels)
{
    family->save({{"name", "Ada"},
                  {"contacts", {contact("Sam", "Doctor", "", "Halifax")}},
                  {"doctor_name", "Dr. Hale"},
                  {"doctor_city", "HALIFAX"}});
    family->save({{"name", "Straße"}, {"pharmacy", "Corner"}});
    const auto entries = contact_records(*family);
    // The query is trimmed and folded before it is matched inside each entry's search text, so
    // case and ß against ss do not matter.
    auto found = [&](const char* text) {
        QStringList names;
        for (const auto& entry : entries) {
            if (contact_search_text(entry).contains(fold_case(QString::fromUtf8(text).trimmed())))
                names << entry.name;
        }
        return names;
    };
    // The city matches in any case, and field labels such as Address are not searched, but the
    // member's name and the group name are, so both STRASSE and pharmacies find the pharmacy.
    EXPECT_EQ(found("halifax"), (QStringList{"Sam", "Dr. Hale"}));
    EXPECT_EQ(found("Address"), QStringList());
    EXPECT_EQ(found("  STRASSE "), QStringList{"Corner"});
    EXPECT_EQ(found("pharmacies"), QStringList{"Corner"});
}

TEST_F(ContactDirectoryTest, DetailsShowThePhoneAlwaysAndLeaveOutOtherEmptyValues)
{
    family->save(
        {{"name", "Ada"},
         {"contacts", {{{"name", "Sam"}, {"category", "Caregiver"}, {"relationship", "Friend"}}}}});
    const auto entries = contact_records(*family);
    ASSERT_EQ(entries.size(), 1u);
    // Each field is a label line, its value and a blank line; the relationship appears because it
    // is set, and the text ends by pointing to the wizard.
    EXPECT_EQ(contact_details(&entries[0]).toStdString(),
              "Contact name:\nSam\n\nContact type:\nCaregivers\n\nFamily member:\nAda\n\n"
              "Relationship:\nFriend\n\nPhone number:\nNot entered\n\n"
              "To change these details, open this family member\u2019s contact information in "
              "the wizard.");
    // With no entry chosen, a prompt is returned instead of details.
    EXPECT_EQ(contact_details(nullptr), QStringLiteral("Choose a contact from the list."));
}
