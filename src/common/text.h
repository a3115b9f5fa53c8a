#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

// UTF-8 <-> QString at the boundary to the JSON and SQLite libraries.
QString qs(std::string_view utf8);
std::string u8(const QString& text);

// Full Unicode case folding ("Straße" folds like "STRASSE"), for case-insensitive matching.
QString fold_case(const QString& text);

// True when needle occurs in haystack, ignoring case by full folding.
bool contains_folded(const QString& haystack, const QString& needle);

// Length in Unicode code points (what users perceive as characters).
qsizetype code_points(const QString& text);

// An ASCII digit 0-9; other scripts' digits are not numbers in stored values.
constexpr bool is_ascii_digit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// True when every character is an ASCII digit and there is at least one.
bool is_ascii_digits(const QString& text);

// True when `value` equals one of `choices` exactly (case matters); choices is any range of
// UTF-8 C strings, such as a constant choice list.
template <typename Choices> bool is_one_of(const QString& value, const Choices& choices)
{
    for (const char* choice : choices) {
        if (value == QString::fromUtf8(choice))
            return true;
    }
    return false;
}

// `parts` joined by `separator`, the empty ones left out.
QString join_non_empty(std::initializer_list<QString> parts, const QString& separator);

// A constant choice list (any range of UTF-8 C strings) as texts, in its order.
template <typename Choices> QStringList choice_texts(const Choices& choices)
{
    QStringList texts;
    for (const char* choice : choices)
        texts << QString::fromUtf8(choice);
    return texts;
}

// Colour pictures ("💊", "👨‍👩‍👧") named in brackets ("[pill]",
// "[man][woman][girl]"), for writers that cannot draw a colour font and would leave a blank. The
// joiners, variation selectors and skin tones that only shape a picture go with it; other text is
// kept.
QString emoji_named(const QString& text);
