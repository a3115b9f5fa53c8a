/*
 * Tests MemberListEdit, which on a FamilyStore connection reads one named JSON list from a saved
 * member row and from that member's unfinished profile in family_drafts, then writes both back.
 * The fixture inserts one member, Ada, whose medications are [Aspirin], with plain SQL and keeps
 * the row id. The first test checks that a combined write commits or rolls back with the caller's
 * transaction. The second checks what is read when the member, the profile or the profile's list
 * is missing.
 */
#include <gtest/gtest.h>

#include "store/family_store.h"
#include "store/member_lists.h"
#include "support/test_support.h"

namespace {

// Two distinct items, so list contents and order are visible in comparisons.
const Json ASPIRIN = {{"name", "Aspirin"}};
const Json IRON = {{"name", "Iron"}};

class MemberListEditTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // Created after the base SetUp so the store opens in the prepared data folder; the
        // optional lets construction wait until then.
        family.emplace();
        // Written directly: the lists are the owner's to carry, not to check.
        auto db = family->connect();
        SQLite::Statement insert(db, "INSERT INTO family_members (name, medications) VALUES "
                                     "('Ada', ?)");
        // The list is bound as compact JSON text, the form members() parses back.
        insert.bind(1, to_compact_json(Json::array({ASPIRIN})));
        insert.exec();
        // Row id used to build "member:<id>" draft keys and to construct MemberListEdit.
        ada = db.getLastInsertRowid();
    }
    // Reads the first and only member's list back through the store's normal read path.
    Json saved_list() const { return family->members()[0]["medications"]; }

    std::optional<FamilyStore> family;
    qint64 ada = 0;
};

} // namespace

// The saved member and the unfinished profile change together or not at all, and each only
// where it exists.
TEST_F(MemberListEditTest, WritesTheMemberAndItsUnfinishedProfileTogether)
{
    family->save_draft(QStringLiteral("member:%1").arg(ada),
                       {{"name", "Ada L."}, {"medications", Json::array()}});
    {
        auto db = family->connect();
        SQLite::Transaction transaction(db);
        // Built on the transaction's connection, so its reads and writes share that transaction.
        MemberListEdit lists(db, ada, "medications");
        ASSERT_TRUE(lists.member_exists());
        ASSERT_TRUE(lists.profile_exists());
        EXPECT_EQ(lists.member_list(), Json::array({ASPIRIN}));
        EXPECT_EQ(lists.profile_list(), Json::array());
        // The first list goes to the member row and the second to the draft; the extra object of
        // fields is written into both rows.
        lists.store(Json::array({ASPIRIN, IRON}), Json::array({IRON}), {{"pharmacy", "Main St"}});
        transaction.commit();
    }
    EXPECT_EQ(saved_list(), Json::array({ASPIRIN, IRON}));
    EXPECT_EQ(family->members()[0]["pharmacy"], "Main St");
    const Json profile = family->drafts()[QStringLiteral("member:%1").arg(ada)];
    EXPECT_EQ(profile["name"], "Ada L.") << "the rest of the unfinished profile is kept";
    EXPECT_EQ(profile["medications"], Json::array({IRON}));
    EXPECT_EQ(profile["pharmacy"], "Main St");

    // Rolled back with the caller's transaction: neither row changes.
    {
        auto db = family->connect();
        SQLite::Transaction transaction(db);
        // No commit: SQLiteCpp's Transaction rolls back when destroyed, undoing both writes.
        MemberListEdit(db, ada, "medications").store(Json::array(), Json::array());
    }
    EXPECT_EQ(saved_list(), Json::array({ASPIRIN, IRON}));
    EXPECT_EQ(family->drafts()[QStringLiteral("member:%1").arg(ada)]["medications"],
              Json::array({IRON}));
}

TEST_F(MemberListEditTest, WhatExistsDecidesWhatIsRead)
{
    // profile_list is nullopt when there is no profile, or when the profile lacks the key or holds
    // a non-array there; member_list is [] when no member row exists.
    struct Case
    {
        const char* name;
        std::optional<qint64> member;
        const char* profile_key; // nullptr: no unfinished profile
        Json profile;
        bool member_exists;
        std::optional<Json> profile_list;
    };
    const Case cases[] = {
        {"saved member alone", ada, nullptr, {}, true, std::nullopt},
        {"unfinished profile without its own list",
         ada,
         "member:",
         {{"name", "Ada"}},
         true,
         std::nullopt},
        {"unfinished profile whose list is not a list",
         ada,
         "member:",
         {{"medications", "Aspirin"}},
         true,
         std::nullopt},
        {"member not yet saved",
         std::nullopt,
         "new",
         {{"medications", Json::array({IRON})}},
         false,
         Json::array({IRON})},
        {"member gone", ada + 100, nullptr, {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears drafts between cases, since each case decides whether a profile exists.
        family->connect().exec("DELETE FROM family_drafts");
        if (c.profile_key) {
            const QString key = QString::fromLatin1(c.profile_key);
            // "member:" is completed with Ada's id at run time, so the case table can stay const.
            family->save_draft(key == u"member:" ? key + QString::number(ada) : key, c.profile);
        }
        auto db = family->connect();
        // Used without a transaction, since this test only reads.
        MemberListEdit lists(db, c.member, "medications");
        EXPECT_EQ(lists.member_exists(), c.member_exists);
        EXPECT_EQ(lists.profile_exists(), c.profile_key != nullptr);
        EXPECT_EQ(lists.profile_list(), c.profile_list);
        EXPECT_EQ(lists.member_list(), c.member_exists ? Json::array({ASPIRIN}) : Json::array());
    }
}
