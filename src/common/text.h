#pragma once

#include <string>
#include <string_view>

#include <QString>

// UTF-8 <-> QString at the boundary to the JSON and SQLite libraries.
QString qs(std::string_view utf8);
std::string u8(const QString& text);

// Full Unicode case folding ("Straße" folds like "STRASSE"), for case-insensitive matching.
QString fold_case(const QString& text);

// True when needle occurs in haystack, ignoring case by full folding.
bool contains_folded(const QString& haystack, const QString& needle);

// Length in Unicode code points (what users perceive as characters).
qsizetype code_points(const QString& text);

// True when every character is an ASCII digit and there is at least one.
bool is_ascii_digits(const QString& text);
