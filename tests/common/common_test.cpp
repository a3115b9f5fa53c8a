/*
 * Checks shared helpers through worked examples: strict ISO dates and HH:MM times, Unicode case
 * folding and UTF-8 conversion, code-point counts, naming emoji in brackets, two JSON writers,
 * reading a JSON field as text, and escaping text for a terminal. Table-driven tests loop over
 * cases under SCOPED_TRACE so that a failure names its input.
 */
#include <gtest/gtest.h>

#include <utility>

#include "common/console_text.h"
#include "common/dates.h"
#include "common/json.h"
#include "common/text.h"

TEST(Dates, StrictIsoForm)
{
    // The cases pin the grammar: a four-digit year, two-digit month and day, hyphens, ASCII digits
    // only, no surrounding space, real calendar days (2024 is a leap year, 2023 is not) and years
    // from 0001 to 9999.
    struct Case
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"2024-02-29", true},      {"2023-02-29", false},  {"2024-02-30", false},
        {"20240229", false},       {"2024-2-29", false},   {"2024-W09-4", false},
        {"0001-01-01", true},      {"0000-12-31", false},  {"9999-12-31", true},
        {" 2024-01-01", false},    {"2024-01-01 ", false}, {"", false},
        {"２０２４-01-01", false}, {"2024-13-01", false},  {"2024/01/01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_iso_date(QString::fromUtf8(c.text)), c.valid);
    }
}

TEST(Dates, RoundTrip)
{
    // Year 5 is padded to four digits, so formatting gives the fixed-width form that the strict
    // check accepts.
    EXPECT_EQ(format_date(QDate(5, 3, 7)), "0005-03-07");
    EXPECT_EQ(format_date(*parse_date("1999-12-31")), "1999-12-31");
    EXPECT_EQ(format_time(*parse_time_hhmm("09:05")), "09:05");
    // Hours run from 00 to 23, and both fields need two digits.
    EXPECT_FALSE(parse_time_hhmm("24:00"));
    EXPECT_FALSE(parse_time_hhmm("9:05"));
}

TEST(Text, FullCaseFolding)
{
    // Full folding maps ß to ss, which one-to-one lowercasing cannot, so both spellings fold to
    // the same text.
    EXPECT_EQ(fold_case(QString::fromUtf8("Straße")), fold_case("STRASSE"));
    EXPECT_TRUE(contains_folded(QString::fromUtf8("Große Straße 5"), "STRASSE"));
    EXPECT_FALSE(contains_folded("Main", "x"));
    EXPECT_EQ(fold_case(""), "");
}

TEST(Text, Utf8KeepsEveryCharacter)
{
    // The literal is split so the hex escape ends before the letters that follow; the marks at the
    // start and inside are both kept, so 3 letters plus 2 marks give size 5 and converting back
    // yields the same bytes.
    const std::string bom_first = "\xEF\xBB\xBF"
                                  "Ada\xEF\xBB\xBF";
    EXPECT_EQ(qs(bom_first).size(), 5);
    EXPECT_EQ(u8(qs(bom_first)), bom_first);
    // An invalid byte becomes one replacement character rather than being dropped.
    EXPECT_EQ(qs("\xFF"), QString(QChar::ReplacementCharacter));
}

TEST(Text, CodePointLength)
{
    EXPECT_EQ(code_points(QString::fromUtf8("abc")), 3);
    // The emoji is one code point but two UTF-16 units, so code_points differs from size.
    EXPECT_EQ(code_points(QString::fromUtf8("😀é")), 2); // one surrogate pair
    EXPECT_EQ(QString::fromUtf8("😀").size(), 2);
}

TEST(Text, EmojiNamedInBrackets)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Vitamin D \U0001F48A after breakfast", "Vitamin D [pill] after breakfast"},
        // A family joined by zero-width joiners, and a skin tone, shape one picture each.
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "[man][woman][girl]"},
        {"\U0001F44D\U0001F3FD ok", "[thumbs up sign] ok"},
        // Text-style symbols the report font draws stay, and so do their selectors.
        {"\u2764\uFE0F \u2665 \u2615", "\u2764\uFE0F \u2665 [hot beverage]"},
        {"caf\u00E9 \u4E2D\u6587 \u200D", "caf\u00E9 \u4E2D\u6587 \u200D"},
        {"", ""},
    };
    for (const auto& [given, named] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(emoji_named(QString::fromUtf8(given)), QString::fromUtf8(named));
    }
}

TEST(Json, SeparatorFormMatchesByteForByte)
{
    Json value = Json::parse(R"({"b": [1, "x", true, null, {}], "a": "é\"\\\n😀\u007f", "c": []})");
    EXPECT_EQ(to_separator_json(value),
              R"({"b": [1, "x", true, null, {}], "a": "\u00e9\"\\\n\ud83d\ude00\u007f", "c": []})");
    EXPECT_EQ(to_separator_json(value, {.sort_keys = true}),
              R"({"a": "\u00e9\"\\\n\ud83d\ude00\u007f", "b": [1, "x", true, null, {}], "c": []})");
    EXPECT_EQ(to_separator_json(Json::array({1, "Ω"})), R"([1, "\u03a9"])");
    // Keys sort by code point: one beyond U+FFFF comes after U+FFFF, unlike UTF-16 order.
    Json keys = Json::parse(R"({"😀": 1, "\uffff": {"z": 2, "é": 3}, "a": 4})");
    EXPECT_EQ(to_separator_json(keys, {.sort_keys = true}),
              R"({"a": 4, "\uffff": {"z": 2, "\u00e9": 3}, "\ud83d\ude00": 1})");
    // A leading U+FEFF is a character like any other.
    EXPECT_EQ(to_separator_json(Json::array({"\xEF\xBB\xBFx"})), R"(["\ufeffx"])");
    EXPECT_EQ(to_separator_json(Json::parse(R"("\u0001\t")")), R"("\u0001\t")");
}

TEST(Json, IndentedSeparatorForm)
{
    Json value = Json::parse(R"({"k": [1, 2], "e": {}})");
    // With an indent each item goes on its own line, each nesting level adds two spaces, and an
    // empty container stays {} on one line.
    EXPECT_EQ(to_separator_json(value, {.indent = 2}),
              "{\n  \"k\": [\n    1,\n    2\n  ],\n  \"e\": {}\n}");
}

TEST(Json, CompactKeepsNonAsciiAndOrder)
{
    Json value = Json::object();
    value["z"] = "Zoë";
    value["a"] = 1;
    // Compact form has no spaces, writes non-ASCII as raw UTF-8 and keeps insertion order, z
    // before a.
    EXPECT_EQ(to_compact_json(value), "{\"z\":\"Zoë\",\"a\":1}");
}

TEST(Json, TextField)
{
    Json value = Json::parse(R"({"s": "x", "n": 12, "z": null})");
    EXPECT_EQ(text_field(value, "s"), "x");
    // A number is returned as its text; null, a missing key and a value that is not an object all
    // read as empty.
    EXPECT_EQ(text_field(value, "n"), "12");
    EXPECT_EQ(text_field(value, "z"), "");
    EXPECT_EQ(text_field(value, "missing"), "");
    EXPECT_EQ(text_field(Json::array(), "s"), "");
}

TEST(ConsoleText, ControlAndReorderingMarksAreShownNotObeyed)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("Ana María 💊"), QStringLiteral("Ana María 💊")},
        {QStringLiteral("a\x1b[2Jb"), QStringLiteral("a\\x1b[2Jb")},
        {QStringLiteral("one\ntwo\r"), QStringLiteral("one\\x0atwo\\x0d")},
        {QString(QChar(0x7F)) + QChar(0x9B), QStringLiteral("\\x7f\\x9b")},
        {QString(QChar(0x202E)) + QStringLiteral("fdp.exe"), QStringLiteral("\\u202efdp.exe")},
        {QString(QChar(0x2028)) + QChar(0x2066), QStringLiteral("\\u2028\\u2066")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.text), c.shown) << c.text.toStdString();
}
