#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

// Dates are text "YYYY-MM-DD": four-digit year 0001-9999, two-digit month and day, a real
// calendar date. Anything else (no hyphens, week dates, 2024-02-30) is refused.
std::optional<QDate> parse_date(const QString& text);
bool is_iso_date(const QString& text);
QString format_date(const QDate& date);

// Times are stored as zero-padded 24-hour "HH:MM".
std::optional<QTime> parse_time_hhmm(const QString& text);
QString format_time(const QTime& time);
// The 12-hour form shown to users, with a two-digit hour: "08:30 AM", "02:30 PM".
QString format_time_12h(const QTime& time);
// A stored "HH:MM" in the 12-hour form; any other text unchanged.
QString shown_time(const QString& stored);
// The 96 quarter-hours of a day in the 12-hour form, from 12:00 AM to 11:45 PM.
QStringList quarter_hours();

// Local ISO date-time without fractions, e.g. "2026-12-15T09:30:00".
QString iso_timestamp(const QDateTime& moment);

// The latest date any record may carry.
inline QDate max_date()
{
    return QDate(9999, 12, 31);
}
