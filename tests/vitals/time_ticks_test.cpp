#include <QLocale>
#include <gtest/gtest.h>

#include "vitals/time_ticks.h"

namespace {

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

QString label_for(const QDate& day, const char* format)
{
    return QLocale::c().toString(day, QString::fromLatin1(format));
}

} // namespace

// Each mark stands at local midnight of the day its label names, the marks are evenly spaced
// in calendar terms, and each reading lies after the mark of its own day (or period) and
// before the next one.
TEST(TimeTicks, MarksStandOnTheDaysTheyName)
{
    struct Case
    {
        const char* span;
        const char* from;
        const char* to;
        int max_ticks;
        const char* format;
        QStringList labels;
        std::vector<const char*> readings;
    };
    const Case cases[] = {
        {"two days",
         "2026-12-13T19:00:00",
         "2026-12-15T20:00:00",
         8,
         "MMM d",
         {"Dec 14", "Dec 15"},
         {"2026-12-14T07:55:00", "2026-12-15T00:00:00"}},
        {"readings of Dec 10 to 15",
         "2026-12-09T20:00:00",
         "2026-12-15T20:00:00",
         8,
         "MMM d",
         {"Dec 10", "Dec 11", "Dec 12", "Dec 13", "Dec 14", "Dec 15"},
         {"2026-12-10T08:00:00", "2026-12-14T07:55:00", "2026-12-15T19:59:00"}},
        {"two weeks in four marks",
         "2026-12-20T12:00:00",
         "2027-01-03T12:00:00",
         4,
         "MMM d",
         {"Dec 21", "Dec 28"},
         {"2026-12-31T23:00:00"}},
        {"two weeks in eight marks",
         "2026-12-20T12:00:00",
         "2027-01-03T12:00:00",
         8,
         "MMM d",
         {"Dec 21", "Dec 23", "Dec 25", "Dec 27", "Dec 29", "Dec 31", "Jan 2"},
         {"2027-01-01T09:00:00"}},
        {"six months",
         "2026-03-10T00:00:00",
         "2026-09-10T00:00:00",
         8,
         "MMM yyyy",
         {"Apr 2026", "May 2026", "Jun 2026", "Jul 2026", "Aug 2026", "Sep 2026"},
         {"2026-06-30T23:59:00"}},
        {"three years",
         "2023-05-01T00:00:00",
         "2026-05-01T00:00:00",
         5,
         "yyyy",
         {"2024", "2025", "2026"},
         {"2024-12-31T12:00:00"}},
        {"three years with room",
         "2023-05-01T00:00:00",
         "2026-05-01T00:00:00",
         8,
         "MMM yyyy",
         {"Jul 2023", "Jan 2024", "Jul 2024", "Jan 2025", "Jul 2025", "Jan 2026"},
         {"2024-12-31T12:00:00"}},
        // Too many days for every day or every second day, and no Monday inside: still dated.
        {"six days in two marks",
         "2026-06-02T00:00:00",
         "2026-06-07T00:00:00",
         2,
         "MMM d",
         {"Jun 2", "Jun 6"},
         {"2026-06-03T12:00:00", "2026-06-06T23:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        const QDateTime from = at(c.from);
        const QDateTime to = at(c.to);
        const std::vector<TimeTick> ticks = time_ticks(from, to, c.max_ticks);
        QStringList labels;
        for (const TimeTick& tick : ticks) {
            labels << tick.label;
            EXPECT_EQ(tick.at.time(), QTime(0, 0)) << tick.label.toStdString();
            EXPECT_EQ(tick.at.timeSpec(), Qt::LocalTime);
            EXPECT_EQ(tick.label, label_for(tick.at.date(), c.format));
            EXPECT_TRUE(from <= tick.at && tick.at <= to) << tick.label.toStdString();
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_LE(ticks.size(), static_cast<size_t>(c.max_ticks));
        for (const char* text : c.readings) {
            SCOPED_TRACE(text);
            const QDateTime reading = at(text);
            // The last mark at or before the reading names a date not after the reading's, and
            // the next mark comes after it.
            size_t i = 0;
            while (i + 1 < ticks.size() && ticks[i + 1].at <= reading)
                ++i;
            ASSERT_LE(ticks[i].at, reading);
            EXPECT_LE(ticks[i].at.date(), reading.date());
            if (i + 1 < ticks.size()) {
                EXPECT_GT(ticks[i + 1].at, reading);
            }
        }
    }
}

TEST(TimeTicks, NothingForAnEmptyOrBackwardSpan)
{
    EXPECT_TRUE(time_ticks({}, at("2026-01-01T00:00:00"), 5).empty());
    EXPECT_TRUE(time_ticks(at("2026-01-02T00:00:00"), at("2026-01-01T00:00:00"), 5).empty());
    // A span of one reading, padded by half a day each side, holds its own midnight.
    const auto one = time_ticks(at("2026-05-04T20:00:00"), at("2026-05-05T20:00:00"), 5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].label, "May 5");
    // Centuries of readings still get a handful of marks.
    EXPECT_LE(time_ticks(at("0100-01-01T00:00:00"), at("9999-01-01T00:00:00"), 6).size(), 6u);
    EXPECT_GE(time_ticks(at("0100-01-01T00:00:00"), at("9999-01-01T00:00:00"), 6).size(), 2u);
}
