#pragma once

#include <optional>

#include <QString>
#include <gmpxx.h>

// Exact decimal numbers for refill and reading arithmetic: typed numbers are read into exact
// rationals, so 0.3 is exactly three tenths. A written exponent beyond +/-1000 makes a number
// unreadable, so a hostile entry cannot make us build a gigantic integer.

// A plain decimal number with white space around it: optional sign, digits with an optional
// point (".5" and "2." allowed), optional exponent ("e" or "E", optional sign, digits).
std::optional<mpq_class> parse_decimal(const QString& text);

// An amount supplied, such as "30 tablets" or "2.5 mL": digits with an optional point followed
// by digits, then an optional unit made only of ASCII letters and spaces. The unit is ignored.
std::optional<mpq_class> parse_quantity(const QString& text);

// Rounds to the given number of significant decimal digits, halves to even: the precision at
// which the reading rules do their arithmetic.
mpq_class round_significant(const mpq_class& value, int digits = 28);
