#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

// A mark on a time axis: where it stands and what it says.
struct TimeTick
{
    QDateTime at; // local midnight of the day it names
    QString label;
};

// The marks of a time axis running from `from` to `to`: every day, every second day, every
// Monday, every first of a month (of every second, third or sixth month), or every first of
// January (of every 1, 2, 5, 10, … years), whichever is the finest that gives at most
// `max_ticks` marks (at least 2 are allowed) inside the span. Each stands at local midnight
// and names the date it stands on: "Dec 14" for days and weeks, "Dec 2026" for months,
// "2026" for years.
std::vector<TimeTick> time_ticks(const QDateTime& from, const QDateTime& to, int max_ticks);
