#include <gtest/gtest.h>

#include "store/medicine_key.h"

namespace {

Json member_with_id(const Json& id)
{
    Json member = Json::object();
    member["id"] = id;
    member["name"] = "Ada";
    return member;
}

} // namespace

// Digests computed independently over the exact one-line JSON text, so any drift in spacing,
// escaping or element order shows up here.
TEST(MedicineKey, MatchesDigestOfExactText)
{
    struct Case
    {
        const char* label;
        Json member;
        qsizetype position;
        Json medication;
        const char* expected;
    };
    Json plain = Json::object();
    plain["name"] = "Metformin";
    plain["dose"] = "500 mg";
    plain["schedule"] = "twice daily";
    plain["status"] = "Active"; // other fields take no part
    // [7, 2, "Caf\u00e9 \ud83d\ude00", "", ""]: escapes, surrogate pair, missing texts.
    Json accented = Json::object();
    accented["name"] = "Café 😀";
    accented["schedule"] = nullptr;
    const Case cases[] = {
        {"plain", member_with_id(3), 0, plain,
         "23517929876c628bf83892983f1e5d68f978f4aad762a093d2bd571b77efcf32"},
        {"escaped and missing", member_with_id(7), 2, accented,
         "a2a2e7441e9b04b06143981ebb2ac340f2173b2a5566737cfddfb81c3359fcf3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(medicine_key(c.member, c.position, c.medication), QString(c.expected));
    }
}

TEST(MedicineKey, EachIdentityPartChangesTheKey)
{
    Json medication = Json::object();
    medication["name"] = "Metformin";
    medication["dose"] = "500 mg";
    medication["schedule"] = "twice daily";
    const QString base = medicine_key(member_with_id(3), 0, medication);
    EXPECT_EQ(base.size(), 64);

    EXPECT_NE(medicine_key(member_with_id(4), 0, medication), base);
    EXPECT_NE(medicine_key(member_with_id(3), 1, medication), base);
    // The id is hashed as a number: its text form names a different medicine.
    EXPECT_NE(medicine_key(member_with_id("3"), 0, medication), base);
    for (const char* key : {"name", "dose", "schedule"}) {
        SCOPED_TRACE(key);
        Json changed = medication;
        changed[key] = "other";
        EXPECT_NE(medicine_key(member_with_id(3), 0, changed), base);
    }
    Json with_notes = medication;
    with_notes["notes"] = "with food";
    EXPECT_EQ(medicine_key(member_with_id(3), 0, with_notes), base);
}
