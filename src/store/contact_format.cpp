/*
 * Turns typed North American postal codes and phone numbers into one display form, and holds the
 * province and state names used by the address lists. Each formatter first builds a compact form
 * of the input and accepts a shape only when every character fits it. Otherwise it returns the
 * trimmed input unchanged.
 */
#include "store/contact_format.h"

#include <QRegularExpression>

#include "common/text.h"

// clang-format off
const std::array<const char*, 69> PROVINCES_STATES = {
    "Alberta", "British Columbia", "Manitoba", "New Brunswick", "Newfoundland and Labrador",
    "Northwest Territories", "Nova Scotia", "Nunavut", "Ontario", "Prince Edward Island",
    "Quebec", "Saskatchewan", "Yukon", "Alabama", "Alaska", "Arizona", "Arkansas", "California",
    "Colorado", "Connecticut", "Delaware", "District of Columbia", "Florida", "Georgia",
    "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa", "Kansas", "Kentucky", "Louisiana",
    "Maine", "Maryland", "Massachusetts", "Michigan", "Minnesota", "Mississippi", "Missouri",
    "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey", "New Mexico", "New York",
    "North Carolina", "North Dakota", "Ohio", "Oklahoma", "Oregon", "Pennsylvania",
    "Rhode Island", "South Carolina", "South Dakota", "Tennessee", "Texas", "Utah", "Vermont",
    "Virginia", "Washington", "West Virginia", "Wisconsin", "Wyoming", "American Samoa", "Guam",
    "Northern Mariana Islands", "Puerto Rico", "U.S. Virgin Islands"};
// clang-format on

namespace {
// Only A to Z: QChar::isUpper would also accept accented and non-Latin capitals.
bool ascii_upper(QChar c)
{
    return c.unicode() >= 'A' && c.unicode() <= 'Z';
}
} // namespace

QString format_postal(const QString& text)
{
    const QString fallback = text.trimmed();
    QString compact;
    for (QChar c : fallback) {
        if (!c.isSpace() && c != u'-')
            compact += c;
    }
    compact = compact.toUpper();

    // Six characters that alternate letter and digit are the Canadian form: "k1a-0b1" compacts to
    // "K1A0B1" and returns "K1A 0B1".
    if (compact.size() == 6) {
        bool canadian = true;
        for (int i = 0; i < 6; ++i)
            canadian =
                canadian && (i % 2 == 0 ? ascii_upper(compact[i]) : is_ascii_digit(compact[i]));
        if (canadian)
            return compact.left(3) + u' ' + compact.right(3);
    }
    // Five digits stay as they are, and nine become ZIP+4: "123456789" gives "12345-6789".
    const bool all_digits =
        !compact.isEmpty() && std::all_of(compact.begin(), compact.end(), is_ascii_digit);
    if (all_digits && compact.size() == 5)
        return compact;
    if (all_digits && compact.size() == 9)
        return compact.left(5) + u'-' + compact.right(4);
    return fallback;
}

QString format_phone(const QString& text)
{
    const QString fallback = text.trimmed();
    // Lazy number part so that a trailing marker and digits are read as the extension. White
    // space is what trimmed() removes: PCRE's \s would also take U+180E, which is none.
    static const QRegularExpression shape(
        QStringLiteral(R"(\A([0-9+().\-%1]+?)(?:[%1]*(?:ext\.?|extension|x|#)[%1]*([0-9]+))?\z)")
            .arg(QStringLiteral(R"(\t-\r\x{85}\p{Z})")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto match = shape.match(fallback);
    if (!match.hasMatch())
        return fallback;

    const QString number_part = match.captured(1);
    const QString extension = match.captured(2);
    QString digits;
    for (QChar c : number_part) {
        if (is_ascii_digit(c))
            digits += c;
    }

    QString prefix;
    // An 11-digit number starting with 1 keeps its country code as "+1 ": "1-613-555-0100" gives
    // "+1 (613) 555-0100". Any other number written with '+' is taken as foreign and left alone.
    if (digits.size() == 11 && digits.startsWith(u'1')) {
        digits.remove(0, 1);
        prefix = QStringLiteral("+1 ");
    } else if (number_part.contains(u'+')) {
        return fallback;
    }
    // Exactly ten digits are required; "555-0100" stays as typed.
    if (digits.size() != 10)
        return fallback;

    QString result = prefix + u'(' + digits.left(3) + QStringLiteral(") ") + digits.mid(3, 3) +
                     u'-' + digits.right(4);
    // Any trailing marker, such as "x 42" or "#42", comes out as " ext. 42".
    if (!extension.isEmpty())
        result += QStringLiteral(" ext. ") + extension;
    return result;
}
