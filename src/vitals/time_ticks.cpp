#include "vitals/time_ticks.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <optional>

namespace {

enum class Unit { Day, Week, Month, Year };

struct Step
{
    Unit unit;
    int count;
};

// Finest first. Day and week marks carry no year, so they serve spans of about half a year
// at most, where no label can repeat.
constexpr std::array<Step, 10> TICK_STEPS{{{Unit::Day, 1},
                                           {Unit::Day, 2},
                                           {Unit::Week, 1},
                                           {Unit::Week, 2},
                                           {Unit::Month, 1},
                                           {Unit::Month, 2},
                                           {Unit::Month, 3},
                                           {Unit::Month, 6},
                                           {Unit::Year, 1},
                                           {Unit::Year, 2}}};
constexpr qint64 LONGEST_DAY_SPAN = 190;

QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// The first day on or after `day` where a mark of this step stands.
QDate first_mark(QDate day, const Step& step)
{
    switch (step.unit) {
    case Unit::Day:
        // Every second day counted from a fixed day, so marks do not move as the span does.
        while (day.toJulianDay() % step.count != 0)
            day = day.addDays(1);
        return day;
    case Unit::Week:
        while (day.dayOfWeek() != Qt::Monday ||
               (step.count > 1 && (day.toJulianDay() / 7) % step.count != 0))
            day = day.addDays(1);
        return day;
    case Unit::Month: {
        QDate first(day.year(), day.month(), 1);
        if (first < day)
            first = first.addMonths(1);
        while ((first.month() - 1) % step.count != 0)
            first = first.addMonths(1);
        return first;
    }
    case Unit::Year: {
        int year = day == QDate(day.year(), 1, 1) ? day.year() : day.year() + 1;
        while (year % step.count != 0)
            ++year;
        return QDate(year, 1, 1);
    }
    }
    return day;
}

QDate next_mark(const QDate& day, const Step& step)
{
    switch (step.unit) {
    case Unit::Day:
        return day.addDays(step.count);
    case Unit::Week:
        return day.addDays(7 * step.count);
    case Unit::Month:
        return day.addMonths(step.count);
    case Unit::Year:
        return day.addYears(step.count);
    }
    return day;
}

QString label_of(const QDate& day, Unit unit)
{
    const QLocale c = QLocale::c();
    switch (unit) {
    case Unit::Day:
    case Unit::Week:
        return c.toString(day, QStringLiteral("MMM d"));
    case Unit::Month:
        return c.toString(day, QStringLiteral("MMM yyyy"));
    case Unit::Year:
        return c.toString(day, QStringLiteral("yyyy"));
    }
    return {};
}

// The marks of one step inside the span; stops after `cap` + 1, which is already too many.
std::vector<TimeTick> marks(const QDateTime& from, const QDateTime& to, const Step& step,
                            size_t cap)
{
    std::vector<TimeTick> ticks;
    QDate day = first_mark(from.date(), step);
    // A mark at midnight before `from` (the span starts later that day) is outside.
    while (day.isValid() && midnight(day) < from)
        day = next_mark(day, step);
    for (; day.isValid() && midnight(day) <= to && ticks.size() <= cap; day = next_mark(day, step))
        ticks.push_back({midnight(day), label_of(day, step.unit)});
    return ticks;
}

} // namespace

std::vector<TimeTick> time_ticks(const QDateTime& from, const QDateTime& to, int max_ticks)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return {};
    const size_t limit = static_cast<size_t>(std::max(2, max_ticks));
    const qint64 days = from.date().daysTo(to.date());
    std::optional<Step> finer; // the last step that gave too many marks
    for (const Step& step : TICK_STEPS) {
        if ((step.unit == Unit::Day || step.unit == Unit::Week) && days > LONGEST_DAY_SPAN)
            continue;
        std::vector<TimeTick> ticks = marks(from, to, step, limit);
        if (ticks.size() <= limit && (!ticks.empty() || !finer))
            return ticks;
        if (ticks.empty()) {
            // Too many of the finer marks and none of these (a few days and no Monday): every
            // so many of the finer ones, so the axis still names a date.
            const std::vector<TimeTick> all = marks(from, to, *finer, SIZE_MAX - 1);
            const size_t every = (all.size() + limit - 1) / limit;
            std::vector<TimeTick> thinned;
            for (size_t i = 0; i < all.size(); i += every)
                thinned.push_back(all[i]);
            return thinned;
        }
        finer = step;
    }
    // Longer spans: years in round steps (dates run to the year 9999).
    for (int count : {5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000}) {
        std::vector<TimeTick> ticks = marks(from, to, {Unit::Year, count}, limit);
        if (ticks.size() <= limit)
            return ticks;
    }
    return {};
}
