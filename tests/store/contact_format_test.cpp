/*
 * Table-driven checks for the two contact formatting rules and the province and state list. Each
 * case passes a raw string through format_phone or format_postal and compares the result with the
 * expected text. It then passes the result through the rule again and requires it to come back
 * unchanged, so every rule must be idempotent. Recognised phone and postal forms are rewritten to
 * one layout, while the unrecognised cases here are only trimmed of surrounding white space.
 */
#include <gtest/gtest.h>

#include "store/contact_format.h"

namespace {
// One case: the text given to the rule and the exact text it must return, both written as UTF-8
// literals.
struct Case
{
    const char* input;
    const char* expected;
};

// Takes the rule as a plain function pointer so both formatters share one loop; SCOPED_TRACE
// labels any failure with the input that caused it.
void check(QString (*rule)(const QString&), std::initializer_list<Case> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const QString once = rule(QString::fromUtf8(c.input));
        EXPECT_EQ(once, QString::fromUtf8(c.expected));
        // Idempotence check: for "4165550100" the output "(416) 555-0100" must itself format to
        // "(416) 555-0100", which is also why the already-formatted row in the table passes.
        EXPECT_EQ(rule(once), once) << "applying the rule twice changes the text";
    }
}
} // namespace

TEST(FormatPhone, NorthAmericanForms)
{
    // A leading 1 or +1 before ten digits gives a "+1 " prefix, and x, ext, ext., extension or #
    // followed by digits become " ext. N" whatever the case. No-break, em, ideographic,
    // line-separator and next-line characters and tabs act as separators like ASCII spaces.
    check(format_phone, {
                            {"4165550100", "(416) 555-0100"},
                            {"416.555.0100", "(416) 555-0100"},
                            {"(416)5550100", "(416) 555-0100"},
                            {"  416 555 0100 ", "(416) 555-0100"},
                            {"1-800-555-0199", "+1 (800) 555-0199"},
                            {"+1 800 555 0199", "+1 (800) 555-0199"},
                            {"416-555-0100 X 7", "(416) 555-0100 ext. 7"},
                            {"416-555-0100 extension 7", "(416) 555-0100 ext. 7"},
                            {"416-555-0100 ext.7", "(416) 555-0100 ext. 7"},
                            {"416-555-0100 EXT 77", "(416) 555-0100 ext. 77"},
                            {"555 123 4567 #12", "(555) 123-4567 ext. 12"},
                            {"(416) 555-0100", "(416) 555-0100"},
                            {"416\u00a0555\u20030100\u3000x\u20285", "(416) 555-0100 ext. 5"},
                            {"416\u0085555\t0100", "(416) 555-0100"},
                        });
}

TEST(FormatPhone, UnrecognisedTextComesBackTrimmed)
{
    // None of these match a recognised form, so each comes back only trimmed. This includes seven
    // digits, a non-1 country code, letters, an ext with no number, non-ASCII digits, eleven
    // digits not starting with 1, and characters that are not counted as white space.
    check(format_phone, {
                            {"", ""},
                            {"   ", ""},
                            {"555-1234", "555-1234"},
                            {"+44 20 7946 0958", "+44 20 7946 0958"},
                            {"+4165550100", "+4165550100"},
                            {"555-CALL-NOW", "555-CALL-NOW"},
                            {"4165550100 ext", "4165550100 ext"},
                            {" 416 555 0100 x ", "416 555 0100 x"},
                            {"٤١٦٥٥٥٠١٠٠", "٤١٦٥٥٥٠١٠٠"},
                            {"416555010０", "416555010０"},
                            {"21-800-555-0199", "21-800-555-0199"},
                            {"ext 5", "ext 5"},
                            {"416\u180e555 0100", "416\u180e555 0100"}, // not white space
                            {"4165550100\u200bx5", "4165550100\u200bx5"},
                        });
}

TEST(FormatPostal, CanadianAndZipForms)
{
    // Six characters in letter-digit order become upper case split 3+3 with one space, nine digits
    // split 5-4 with a hyphen, and five digits stay as they are. Extra characters, four digits, a
    // six-character code not in that order, or a non-ASCII digit fall back to the trimmed input
    // with its case kept.
    check(format_postal, {
                             {"k1a0b1", "K1A 0B1"},
                             {"k1a-0b1", "K1A 0B1"},
                             {" K1A  0B1 ", "K1A 0B1"},
                             {"90210", "90210"},
                             {"902101234", "90210-1234"},
                             {"90210 - 1234", "90210-1234"},
                             {"", ""},
                             {"k1a 0b1x", "k1a 0b1x"},
                             {"1234", "1234"},
                             {" sw1a 1aa ", "sw1a 1aa"},
                             {"k1a ０b1", "k1a ０b1"},
                         });
}

TEST(ProvincesStates, OrderAndCount)
{
    // 69 entries: indices 0 to 12 end with Yukon, and 13 to 63 run alphabetically from Alabama to
    // Wyoming with District of Columbia in its alphabetical place at 21. The last five slots end
    // with U.S. Virgin Islands.
    EXPECT_EQ(PROVINCES_STATES.size(), 69u);
    EXPECT_STREQ(PROVINCES_STATES.front(), "Alberta");
    EXPECT_STREQ(PROVINCES_STATES[12], "Yukon");
    EXPECT_STREQ(PROVINCES_STATES[13], "Alabama");
    EXPECT_STREQ(PROVINCES_STATES[21], "District of Columbia");
    EXPECT_STREQ(PROVINCES_STATES[63], "Wyoming");
    EXPECT_STREQ(PROVINCES_STATES.back(), "U.S. Virgin Islands");
}
