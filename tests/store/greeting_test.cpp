/*
 * Tests greeting, which chooses a phrase from the hour and appends the cleaned name after a comma,
 * and clean_name, which refuses bad names with a ValidationError and otherwise trims and collapses
 * white space. name_error converts that exception to its message, or "" when the name is accepted.
 */
#include <gtest/gtest.h>

#include "common/errors.h"
#include "store/greeting.h"

namespace {

// Fixed date with a chosen time, so only hour and minute vary between cases.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(hour, minute));
}

std::string name_error(const Json& value)
{
    try {
        clean_name(value);
    } catch (const ValidationError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Greeting, PeriodBoundaries)
{
    // Each edge and the minute before it: morning up to 11:59, afternoon from 12:00 to 17:59,
    // evening from 18:00.
    const std::vector<std::tuple<int, int, const char*>> cases{
        {0, 0, "Good morning"},     {11, 59, "Good morning"}, {12, 0, "Good afternoon"},
        {17, 59, "Good afternoon"}, {18, 0, "Good evening"},  {23, 59, "Good evening"},
    };
    for (const auto& [hour, minute, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(greeting({}, at(hour, minute)), QString::fromUtf8(text));
    }
}

TEST(Greeting, UsesCleanedNameAndDropsCommaWithoutOne)
{
    // The name goes through clean_name first: spaces collapse and trim, a name that cleans to
    // empty drops the ", " part, and a refused name lets the ValidationError through.
    EXPECT_EQ(greeting(QStringLiteral("  Mary   Ann "), at(9, 0)), "Good morning, Mary Ann");
    EXPECT_EQ(greeting(QStringLiteral("   "), at(19, 0)), "Good evening");
    EXPECT_THROW(greeting(QStringLiteral("a\nb"), at(9, 0)), ValidationError);
}

TEST(CleanName, RulesAndLimits)
{
    const std::string line = "Enter a name on one line.";
    const std::string length = "Use a name of up to 40 characters.";
    // Control characters such as newline, tab and 0x1F, and non-string Json such as null or a
    // number, all give the one-line message; only excess length gives the other.
    const std::vector<std::pair<Json, std::string>> refused{
        {"Ann\nMarie", line},
        {"Ann\tMarie", line},
        {"\x1f", line},
        {nullptr, line},
        {42, line},
        {std::string(41, 'x'), length},
        // Inner spaces collapse before counting: 20 + 1 + 19 is fine, 20 + 1 + 20 is not.
        {std::string(20, 'x') + "     " + std::string(20, 'y'), length},
    };
    for (const auto& [value, message] : refused) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(name_error(value), message);
    }
    EXPECT_EQ(clean_name(Json(std::string(20, 'x') + "     " + std::string(19, 'y'))).size(), 40);
    EXPECT_EQ(clean_name(Json(std::string(40, 'x'))).size(), 40);
    // Characters, not bytes or UTF-16 units: 40 emoji are accepted.
    QString emoji;
    for (int i = 0; i < 40; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(clean_name(emoji), emoji);
    // No-break and em spaces are treated as white space for trimming and collapsing, and accented
    // letters pass through unchanged.
    EXPECT_EQ(clean_name(QStringLiteral(" \u00a0Zoë \u2003 Ann ")), QStringLiteral("Zoë Ann"));
}
