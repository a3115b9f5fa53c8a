/*
 * Reads and writes the fixed text forms of dates and times. Parsing first checks each character
 * position, then lets QDate or QTime reject impossible values. Formatting zero-pads, so stored
 * text parses back unchanged. The 12-hour helpers derive the form shown to users from the stored
 * 24-hour one.
 */
#include "common/dates.h"

#include <QLocale>

#include <QDateTime>

#include "common/text.h"

namespace {
// Callers must already have checked that every position is an ASCII digit; there is no sign or
// overflow handling. For "2024-03-05", from 5 with count 2 gives 3.
int number(const QString& text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (text.at(i).unicode() - '0');
    return value;
}
} // namespace

std::optional<QDate> parse_date(const QString& text)
{
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!is_ascii_digit(text.at(i)))
            return std::nullopt;
    }
    const int year = number(text, 0, 4);
    // Refuses 0000, keeping the year within 0001-9999.
    if (year < 1)
        return std::nullopt;
    QDate date(year, number(text, 5, 2), number(text, 8, 2));
    // isValid rejects month 13 or day 31 in a 30-day month, and 2023-02-29 but not 2024-02-29.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool is_iso_date(const QString& text)
{
    return parse_date(text).has_value();
}

QString format_date(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QTime> parse_time_hhmm(const QString& text)
{
    if (text.size() != 5 || text.at(2) != u':' || !is_ascii_digit(text.at(0)) ||
        !is_ascii_digit(text.at(1)) || !is_ascii_digit(text.at(3)) || !is_ascii_digit(text.at(4)))
        return std::nullopt;
    QTime time(number(text, 0, 2), number(text, 3, 2));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString format_time(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString iso_timestamp(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString format_time_12h(const QTime& time)
{
    // The C locale: AM and PM whatever the user's language.
    return QLocale::c().toString(time, QStringLiteral("hh:mm AP"));
}

QString shown_time(const QString& stored)
{
    const auto time = parse_time_hhmm(stored);
    return time ? format_time_12h(*time) : stored;
}

QStringList quarter_hours()
{
    QStringList times;
    // Steps of 15 over 1440 minutes give 96 entries. Minute 570 becomes QTime(9, 30), shown as
    // "09:30 AM".
    for (int minutes = 0; minutes < 24 * 60; minutes += 15)
        times << format_time_12h(QTime(minutes / 60, minutes % 60));
    return times;
}
