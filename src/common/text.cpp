/*
 * Text helpers shared across the program: UTF-8 conversion at the library boundary, ICU full case
 * folding for searches, code point counting and digit checks, naming colour pictures for writers
 * without colour fonts, and joining non-empty parts. Each function stands alone, except that
 * contains_folded folds both sides through fold_case.
 */
#include "common/text.h"

#include <algorithm>

#include <QStringDecoder>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

QString qs(std::string_view utf8)
{
    // QString::fromUtf8 drops a leading U+FEFF; stored text keeps every character it has.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string u8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString fold_case(const QString& text)
{
    if (text.isEmpty())
        return text;
    static_assert(sizeof(UChar) == sizeof(char16_t));
    // The static_assert guarantees QString's UTF-16 units and ICU's UChar have the same size,
    // which this cast relies on.
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    const auto srcLength = static_cast<int32_t>(text.size());
    // Folding can expand (ß -> ss); three times the input always suffices.
    std::vector<UChar> dest(static_cast<size_t>(srcLength) * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    // n is the folded length in UTF-16 units and may exceed srcLength.
    int32_t n = u_strFoldCase(dest.data(), static_cast<int32_t>(dest.size()), src, srcLength,
                              U_FOLD_CASE_DEFAULT, &status);
    // On any ICU error Qt's own folding is used instead, so the call still returns folded text.
    if (U_FAILURE(status))
        return text.toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(dest.data()), n);
}

bool contains_folded(const QString& haystack, const QString& needle)
{
    return fold_case(haystack).contains(fold_case(needle));
}

qsizetype code_points(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is one code point; a lone surrogate counts by
        // itself. "a" plus U+10000 gives 2, though size() is 3.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool is_ascii_digits(const QString& text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), is_ascii_digit);
}

QString emoji_named(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool after_picture = false;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                : text.at(i).unicode();
        const qsizetype length = c > 0xFFFF ? 2 : 1;
        const auto point = static_cast<UChar32>(c);
        const bool shaping =
            c == 0x200D || c == 0xFE0F || u_hasBinaryProperty(point, UCHAR_EMOJI_MODIFIER);
        // Joiners, U+FE0F and skin-tone modifiers directly after a named picture are dropped;
        // anywhere else they are kept as text.
        if (after_picture && shaping) {
            i += length;
            continue;
        }
        after_picture = false;
        if (u_hasBinaryProperty(point, UCHAR_EMOJI_PRESENTATION)) {
            char name[128];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t size = u_charName(point, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
            // Only pictures ICU can name are replaced: the name PILL becomes "[pill]"; a failed
            // lookup keeps the character as it is.
            if (U_SUCCESS(status) && size > 0) {
                out += u'[' + QString::fromLatin1(name, size).toLower() + u']';
                after_picture = true;
                i += length;
                continue;
            }
        }
        out += text.mid(i, length);
        i += length;
    }
    return out;
}

QString join_non_empty(std::initializer_list<QString> parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts) {
        // Only exactly empty parts are left out; whitespace-only parts are kept.
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(separator);
}
