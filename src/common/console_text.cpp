/*
 * Writes one line to a C stream in the local 8-bit encoding and reports a short write or failed
 * flush. It also escapes characters that could split or reorder a terminal line, so text can pass
 * through printable before print_line.
 */
#include "common/console_text.h"

#include <QByteArray>
#include <QLatin1Char>

bool print_line(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) ==
               size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}

QString printable(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 controls, DEL and C1 controls become two hex digits: a tab (0x09) prints as \x09 and
        // an escape (0x1B) as \x1b.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == 0x2028 || u == 0x2029 || u == 0x200E || u == 0x200F ||
                 (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
