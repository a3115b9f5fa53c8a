/*
 * Turns typed decimal text into exact GMP rationals by collecting all digits as one integer and
 * scaling it by a power of ten, so no binary fraction creeps in. parse_decimal and parse_quantity
 * share the helpers below but accept different grammars. round_significant brings an exact value
 * down to a fixed number of significant digits, with ties going to even.
 */
#include "common/decimal.h"

#include "common/text.h"

namespace {

// Checked as each exponent digit is read, so the running value can never overflow a long and
// 10^exponent stays small.
constexpr long MAX_EXPONENT = 1000;

bool ascii_letter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

mpq_class power_of_ten(long exponent)
{
    // The power is built for the absolute value; a negative exponent then becomes its reciprocal,
    // canonicalized as GMP requires before further arithmetic.
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10,
                  static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
    if (exponent >= 0)
        return mpq_class(power);
    mpq_class result(mpz_class(1), power);
    result.canonicalize();
    return result;
}

// digits (without the point) scaled by 10^exponent.
mpq_class from_digits(const QString& digits, long exponent)
{
    // digits holds only ASCII digits, possibly with leading zeros, such as "0050" from "0.050".
    const mpz_class mantissa(digits.toStdString(), 10);
    mpq_class value = mpq_class(mantissa) * power_of_ten(exponent);
    value.canonicalize();
    return value;
}

qsizetype skip_digits(const QString& text, qsizetype i)
{
    while (i < text.size() && is_ascii_digit(text.at(i)))
        ++i;
    return i;
}

qsizetype skip_space(const QString& text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

std::optional<mpq_class> parse_decimal(const QString& input)
{
    const QString text = input.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const qsizetype int_start = i;
    i = skip_digits(text, i);
    // Integer and fraction digits are joined, so "12.50" becomes mantissa 1250 with
    // fraction_length 2.
    QString digits = text.mid(int_start, i - int_start);
    qsizetype fraction_length = 0;
    if (i < text.size() && text.at(i) == u'.') {
        const qsizetype fraction_start = ++i;
        i = skip_digits(text, i);
        fraction_length = i - fraction_start;
        digits += text.mid(fraction_start, fraction_length);
    }
    // Refuses empty text, a lone sign and a lone point; "." collects no digits.
    if (digits.isEmpty())
        return std::nullopt;

    long exponent = 0;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
            exponent_negative = text.at(i) == u'-';
            ++i;
        }
        const qsizetype exponent_start = i;
        for (; i < text.size() && is_ascii_digit(text.at(i)); ++i) {
            exponent = exponent * 10 + (text.at(i).unicode() - '0');
            // The check runs inside the loop, so even a thousand-digit exponent is refused after
            // its fourth digit.
            if (exponent > MAX_EXPONENT)
                return std::nullopt;
        }
        // An "e" with no digits after it, as in "1e" or "1e+", is refused.
        if (i == exponent_start)
            return std::nullopt;
        if (exponent_negative)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;

    // Each fraction digit lowers the exponent by one: "1.5e2" gives 15 × 10^(2−1) = 150.
    mpq_class value = from_digits(digits, exponent - static_cast<long>(fraction_length));
    return negative ? mpq_class(-value) : value;
}

std::optional<mpq_class> parse_quantity(const QString& text)
{
    // No sign is read, so negative amounts are refused. An integer digit is required, so ".5"
    // fails here although parse_decimal accepts it.
    qsizetype i = skip_space(text, 0);
    const qsizetype int_start = i;
    i = skip_digits(text, i);
    if (i == int_start)
        return std::nullopt;
    QString digits = text.mid(int_start, i - int_start);
    qsizetype fraction_length = 0;
    if (i < text.size() && text.at(i) == u'.') {
        const qsizetype fraction_start = ++i;
        i = skip_digits(text, i);
        fraction_length = i - fraction_start;
        // A point with no digits after it, as in "2.", is refused.
        if (fraction_length == 0)
            return std::nullopt;
        digits += text.mid(fraction_start, fraction_length);
    }
    i = skip_space(text, i);
    // ASCII letters and plain spaces after the number are passed over as the unit. "2.5 mL" gives
    // 5/2, while "2.5 mL!" fails because "!" is left unread.
    while (i < text.size() && (ascii_letter(text.at(i)) || text.at(i) == u' '))
        ++i;
    i = skip_space(text, i);
    if (i != text.size())
        return std::nullopt;
    return from_digits(digits, -static_cast<long>(fraction_length));
}

mpq_class round_significant(const mpq_class& value, int digits)
{
    if (value == 0)
        return value;
    const mpq_class magnitude = abs(value);
    // First guess of the decimal order from the sizes of numerator and denominator, then
    // settle it so that 10^order <= magnitude < 10^(order + 1).
    long order = static_cast<long>(mpz_sizeinbase(magnitude.get_num_mpz_t(), 10)) -
                 static_cast<long>(mpz_sizeinbase(magnitude.get_den_mpz_t(), 10));
    while (magnitude >= power_of_ten(order + 1))
        ++order;
    while (magnitude < power_of_ten(order))
        --order;

    // scale moves the wanted digits left of the point. For 1234.5 with 3 digits, order is 3, scale
    // is 10^−1 and scaled is 123.45.
    const mpq_class scale = power_of_ten(digits - 1 - order);
    const mpq_class scaled = magnitude * scale;
    mpz_class whole;
    mpz_fdiv_q(whole.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    const mpq_class rest = scaled - mpq_class(whole);
    const mpq_class half(1, 2);
    // Ties to even: a scaled value of 12.5 gives 12 and 13.5 gives 14; 123.45 gives 123, so the
    // result is 1230.
    if (rest > half || (rest == half && mpz_odd_p(whole.get_mpz_t())))
        ++whole;
    mpq_class rounded = mpq_class(whole) / scale;
    rounded.canonicalize();
    return value < 0 ? mpq_class(-rounded) : rounded;
}
