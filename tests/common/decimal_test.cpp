/*
 * Tests exact decimal parsing into GMP rationals, and rounding to significant digits. expect_reads
 * parses one case and compares it with the exact fraction written as text, or expects no value
 * when the case gives none. parse_decimal accepts a signed number with an optional exponent, while
 * parse_quantity accepts only a plain non-negative number with an optional unit word after it.
 */
#include <gtest/gtest.h>

#include "common/decimal.h"

namespace {

struct NumberCase
{
    const char* text;
    const char* expected; // exact value as "p/q" or "p"; nullptr when unreadable
};

void expect_reads(std::optional<mpq_class> (*parse)(const QString&), const NumberCase& c)
{
    SCOPED_TRACE(c.text);
    const auto value = parse(QString::fromUtf8(c.text));
    if (!c.expected) {
        EXPECT_FALSE(value.has_value());
        return;
    }
    ASSERT_TRUE(value.has_value());
    // mpq_class built from "p/q" text is exact, so the comparison involves no rounding.
    EXPECT_EQ(*value, mpq_class(c.expected));
}

} // namespace

TEST(DecimalTest, PlainDecimalGrammar)
{
    const NumberCase cases[] = {
        {"2", "2"},
        {"  2.5 ", "5/2"},
        {"0.3", "3/10"},
        {".5", "1/2"},
        {"2.", "2"},
        {"-1", "-1"},
        {"+4", "4"},
        {"1e3", "1000"},
        {"2.5E-1", "1/4"},
        {"7e+0", "7"},
        {"1e1000", nullptr}, // checked below: allowed but too long to spell here
        {"1e1001", nullptr},
        {"1e-1001", nullptr},
        {"1e99999999999999999999", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"-", nullptr},
        {"1e", nullptr},
        {"e5", nullptr},
        {"2 tablets", nullptr},
        {"1,000", nullptr},
        {"1 000", nullptr},
        {"inf", nullptr},
        {"NaN", nullptr},
        {"0x10", nullptr},
        {"١٢", nullptr}, // digits of other scripts are not read
    };
    for (const auto& c : cases) {
        // 1e1000 is the largest exponent accepted and has 1001 digits, so it is left out here and
        // checked below against 10^1000.
        if (std::string_view(c.text) != "1e1000")
            expect_reads(parse_decimal, c);
    }
    const auto limit = parse_decimal(QStringLiteral("1e1000"));
    ASSERT_TRUE(limit.has_value());
    mpz_class power;
    // mpz_ui_pow_ui computes 10^1000 exactly; its reciprocal checks the smallest exponent
    // accepted, -1000.
    mpz_ui_pow_ui(power.get_mpz_t(), 10, 1000);
    EXPECT_EQ(*limit, mpq_class(power));
    EXPECT_EQ(*parse_decimal(QStringLiteral("1e-1000")), 1 / mpq_class(power));
}

TEST(DecimalTest, QuantityGrammar)
{
    // Unlike parse_decimal, a quantity needs digits before and after any point and takes no sign
    // or exponent; it may be followed by unit words, with or without a space, but not by
    // punctuation, a hyphen or another number.
    const NumberCase cases[] = {
        {"30 tablets", "30"},
        {"30", "30"},
        {"2.5 mL", "5/2"},
        {"100 ml", "100"},
        {"  12   big pills  ", "12"},
        {"0.5mL", "1/2"},
        {"0", "0"},
        {".5", nullptr},
        {"1,000", nullptr},
        {"30 tabs.", nullptr},
        {"30-tablets", nullptr},
        {"30.", nullptr},
        {"-3", nullptr},
        {"1e3", nullptr},
        {"30 tablets 2", nullptr},
        {"", nullptr},
        {"tablets", nullptr},
    };
    for (const auto& c : cases)
        expect_reads(parse_quantity, c);
}

TEST(DecimalTest, RoundsToSignificantDigitsHalfEven)
{
    // 70/18 is 3.888…; by default it is rounded to 28 significant digits, so the last digit rounds
    // up to 9 over a denominator of 10^27.
    EXPECT_EQ(round_significant(mpq_class(70, 18)), mpq_class("3888888888888888888888888889/"
                                                              "1000000000000000000000000000"));
    EXPECT_EQ(round_significant(mpq_class(38)), 38);
    // Ties go to the even digit: to two digits 125 becomes 120 and 135 becomes 140, and a minus
    // sign does not change the choice.
    EXPECT_EQ(round_significant(mpq_class(125), 2), 120);
    EXPECT_EQ(round_significant(mpq_class(135), 2), 140);
    EXPECT_EQ(round_significant(mpq_class(-135), 2), -140);
    // Rounding 9.996 to three digits carries into a new leading digit, giving 10.0, which is 10.
    EXPECT_EQ(round_significant(mpq_class(9996, 1000), 3), 10);
    // Significant digits count from the first non-zero digit, so 1/3000 = 0.000333… becomes
    // 0.00033.
    EXPECT_EQ(round_significant(mpq_class(1, 3000), 2), mpq_class(33, 100000));
    EXPECT_EQ(round_significant(mpq_class(0)), 0);
}
