/*
 * Tests ContactEntryStore, which keeps one unfinished contact and, on save, checks it and appends
 * it to a family member's contacts list. The fixture builds the store over a FamilyStore and saves
 * one member holding one contact, so each save is counted against a list that starts at one. entry
 * builds a full form with the member id as text, and with overrides a single field.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "contacts/contact_directory.h"
#include "contacts/contact_entry_store.h"
#include "support/test_support.h"

namespace {

Json entry(qint64 member, const char* name = "Sam", const char* category = "Caregiver")
{
    // member_id is given as text, as a form sends it, and the padded relationship and bare ten
    // digits let the tests see save trim and format values.
    return {{"member_id", std::to_string(member)},
            {"name", name},
            {"category", category},
            {"relationship", " Friend "},
            {"phone", "9025550100"},
            {"email", "sam@example.org"},
            {"address", "1 Main St"}};
}

Json with(Json values, const char* key, const char* value)
{
    values[key] = value;
    return values;
}

} // namespace

class ContactEntryStoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family = std::make_unique<FamilyStore>();
        store = std::make_unique<ContactEntryStore>(*family);
        ada = family->save({{"name", "Ada"}, {"contacts", {{{"name", "Old"}}}}});
    }
    // Reads the contacts of the first member, the only one the fixture saves.
    Json saved_contacts() const { return family->members()[0]["contacts"]; }

    std::unique_ptr<FamilyStore> family;
    std::unique_ptr<ContactEntryStore> store;
    qint64 ada = 0;
};

TEST_F(ContactEntryStoreTest, TheUnfinishedContactIsOneRow)
{
    // With nothing saved the draft is an empty object; a second save_draft replaces the first
    // rather than adding a row, and fields not given read back as empty strings.
    EXPECT_EQ(store->draft(), Json::object());
    store->save_draft({{"name", "Zoë"}});
    store->save_draft({{"name", "Zoë"}, {"member_id", "1"}});
    const Json draft = store->draft();
    EXPECT_EQ(draft["name"], "Zoë");
    EXPECT_EQ(draft["member_id"], "1");
    EXPECT_EQ(draft["phone"], "");
    auto db = family->connect();
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM contact_entry_draft").getInt(), 1);
    // The raw UTF-8 bytes of ë must not be found in the stored fields text.
    EXPECT_EQ(db.execAndGet("SELECT fields FROM contact_entry_draft").getString().find("Zo\u00eb"),
              std::string::npos)
        << "stored with non-ASCII characters escaped";
}

TEST_F(ContactEntryStoreTest, SavingAppendsToTheMemberOnlyAndDropsTheEntry)
{
    store->save_draft(entry(ada));
    store->save(entry(ada));
    const Json contacts = saved_contacts();
    ASSERT_EQ(contacts.size(), 2u);
    // The saved contact drops member_id, trims the relationship and formats the phone.
    const Json expected = {{"name", "Sam"},
                           {"category", "Caregiver"},
                           {"relationship", "Friend"},
                           {"phone", "(902) 555-0100"},
                           {"email", "sam@example.org"},
                           {"address", "1 Main St"}};
    EXPECT_EQ(contacts[1], expected);
    // A successful save clears the unfinished contact and leaves no family drafts behind.
    EXPECT_EQ(store->draft(), Json::object());
    EXPECT_TRUE(family->drafts().empty());

    // The same contact again is added again.
    store->save(entry(ada));
    EXPECT_EQ(saved_contacts().size(), 3u);
}

TEST_F(ContactEntryStoreTest, AnUnfinishedProfileGetsTheContactToo)
{
    const QString key = "member:" + QString::number(ada);
    family->save_draft(key, {{"name", "Ada L."}, {"contacts", {{{"name", "Draft"}}}}});
    // When the member also has an unfinished profile, the contact is appended both to the draft's
    // list and to the saved list.
    store->save(entry(ada, "Rx", "Pharmacy"));
    EXPECT_EQ(family->drafts()[key]["contacts"].size(), 2u);
    EXPECT_EQ(family->drafts()[key]["contacts"][1]["name"], "Rx");
    EXPECT_EQ(saved_contacts().size(), 2u);

    // Without a list of its own the profile takes the member's whole list.
    family->save_draft(key, {{"name", "Ada L."}});
    store->save(entry(ada, "Tia"));
    EXPECT_EQ(family->drafts()[key]["contacts"], saved_contacts());
    EXPECT_EQ(saved_contacts().size(), 3u);

    // A pharmacy contact is listed under Pharmacies.
    family->connect().exec("DELETE FROM family_drafts");
    bool listed = false;
    for (const ContactEntry& e : contact_records(*family))
        listed = listed || (e.name == u"Rx" && e.group == u"Pharmacies");
    EXPECT_TRUE(listed);
}

TEST_F(ContactEntryStoreTest, ChecksInOrderAndWritesNothingOnFailure)
{
    store->save_draft(entry(ada));
    const struct
    {
        const char* label;
        Json values;
        const char* sentence;
    } cases[] = {
        {"no name", {{"name", "  "}, {"member_id", "x"}}, "Please enter a contact name."},
        {"no member", {{"name", "Sam"}, {"category", "Doctor"}}, "Please choose a family member."},
        {"member not a number", with(entry(ada), "member_id", "+1"),
         "Please choose a family member."},
        {"no type", with(entry(ada), "category", ""), "Please choose a contact type."},
        {"unknown type", with(entry(ada), "category", "doctor"), "Please choose a contact type."},
        {"deleted member", entry(99), "Please choose an existing family member."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // failure_of gives the sentence of the failure raised; the name is checked first, then the
        // member, then the type and last whether the member exists, so each case fails on its
        // first broken field, and a signed id or a type in the wrong case is refused.
        EXPECT_EQ(failure_of([&] { store->save(c.values); }), c.sentence);
        // After each failed save the saved list still holds one contact and the draft still holds
        // the entry saved at the start.
        EXPECT_EQ(saved_contacts().size(), 1u);
        EXPECT_EQ(store->draft()["name"], "Sam");
    }
}
