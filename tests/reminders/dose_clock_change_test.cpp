#include <ctime>

#include <gtest/gtest.h>

#include "common/dates.h"
#include "common/text.h"
#include "medications/dose_log.h"
#include "reminders/due_reminders.h"
#include "reminders/upcoming.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "support/test_support.h"

namespace {

// The process's local zone for one test: the program reads local time as the C library does.
class LocalZone
{
public:
    explicit LocalZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

struct Shown
{
    QDateTime first;
    int checks = 0;
    bool late = false;
    std::optional<ScheduledDose> dose;
};

} // namespace

// A dose time on the days the clocks change, in a zone that changes them and one that does
// not: the reminders ring once at the moment the dose is due (a time the spring change skips
// is due at the first moment after it), the repeats follow it, and the adherence line, the
// dose history and the upcoming list count the same dose.
class DoseClockChangeTest : public DataFolderTest
{
};

TEST_F(DoseClockChangeTest, EachDoseIsDueOnceAtAMomentThatExists)
{
    const struct
    {
        const char* zone;
        QDate day;
        const char* time;
        const char* due; // the first reminder, in UTC
    } cases[] = {
        {"America/Toronto", {2026, 3, 8}, "01:30", "2026-03-08T06:30:00Z"},
        // 02:00 to 02:59 do not exist that day: due at 03:00 daylight time.
        {"America/Toronto", {2026, 3, 8}, "02:30", "2026-03-08T07:00:00Z"},
        {"America/Toronto", {2026, 3, 8}, "03:30", "2026-03-08T07:30:00Z"},
        // 01:00 to 01:59 happen twice: due the first time, in daylight time.
        {"America/Toronto", {2026, 11, 1}, "01:30", "2026-11-01T05:30:00Z"},
        {"America/Toronto", {2026, 11, 1}, "02:30", "2026-11-01T07:30:00Z"},
        {"America/Toronto", {2026, 11, 1}, "03:30", "2026-11-01T08:30:00Z"},
        {"Asia/Tokyo", {2026, 3, 8}, "01:30", "2026-03-07T16:30:00Z"},
        {"Asia/Tokyo", {2026, 3, 8}, "02:30", "2026-03-07T17:30:00Z"},
        {"Asia/Tokyo", {2026, 11, 1}, "01:30", "2026-10-31T16:30:00Z"},
        {"Asia/Tokyo", {2026, 11, 1}, "03:30", "2026-10-31T18:30:00Z"},
    };
    for (const auto& c : cases) {
        for (const bool repeats : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3%4")
                             .arg(QLatin1String(c.zone), format_date(c.day), QLatin1String(c.time),
                                  repeats ? " with repeats" : "")
                             .toStdString());
            const LocalZone zone(c.zone);
            DataFolderTest::TearDown();
            DataFolderTest::SetUp();
            FamilyStore family;
            const qint64 ada =
                family.save({{"name", "Ada"},
                             {"medications",
                              {{{"name", "Zinc"}, {"dose", "5 mg"}, {"schedule", "once daily"}}}}});
            const Json members = family.members();
            const Json& zinc = members[0]["medications"][0];
            const QString key = medicine_key(members[0], 0, zinc);
            Json settings = PreferencesStore(family).load();
            settings["medication_enabled"] = true;
            settings["medication_repeat"] = repeats ? "Every 30 minutes for 1 hour" : "Once only";
            settings["medication_times"] = {{u8(key), {c.time}}};
            stamp_dose_times(settings, QDateTime(c.day.addDays(-1), QTime(0, 0)));

            // A check every minute of the day, each knowing when the last one ran.
            std::map<QString, Shown> shown;
            std::optional<QDateTime> last;
            const QDateTime midnight(c.day, QTime(0, 0));
            for (QDateTime now = midnight; now.date() == c.day; now = now.addSecs(60)) {
                for (const DueReminder& due :
                     due_reminders(Json::array(), members, settings, now, last)) {
                    if (!due.dose || due.dose->date != format_date(c.day))
                        continue;
                    Shown& seen = shown[due.key];
                    if (seen.checks++ == 0)
                        seen.first = now;
                    seen.late = seen.late || due.message.contains(QStringLiteral("Shown late"));
                    seen.dose = due.dose;
                }
                last = now;
            }
            const QDateTime due_at = QDateTime::fromString(QLatin1String(c.due), Qt::ISODate);
            const std::vector<int> offsets = repeats ? std::vector{0, 30, 60} : std::vector{0};
            ASSERT_EQ(shown.size(), offsets.size());
            for (int offset : offsets) {
                const QString reminder = QStringLiteral("medication:%1:%2:%3:%4")
                                             .arg(key, format_date(c.day), QLatin1String(c.time),
                                                  QString::number(offset));
                ASSERT_TRUE(shown.contains(reminder)) << offset;
                const Shown& seen = shown[reminder];
                EXPECT_EQ(seen.first.toUTC(), due_at.addSecs(offset * 60))
                    << offset << " " << seen.first.toString(Qt::ISODateWithMs).toStdString();
                EXPECT_EQ(seen.checks, int(DOSE_WINDOW_SECS / 60)) << "on time, five checks";
                EXPECT_FALSE(seen.late);
            }

            // The upcoming list, just before midnight, names the moment it will ring.
            const QStringList upcoming =
                upcoming_reminders(Json::array(), members, settings, midnight.addSecs(-60));
            EXPECT_EQ(upcoming, QStringList{format_date(c.day) + u' ' + QLatin1String(c.time) +
                                            QStringLiteral(" Medication: Ada \u2014 Zinc")});

            // The same dose in the history, unanswered, then answered from its reminder.
            const QDateTime evening(c.day, QTime(23, 0));
            const auto history = [&] {
                return member_doses(family, members[0], settings, c.day, c.day, evening);
            };
            ASSERT_EQ(history().size(), 1u);
            EXPECT_EQ(history()[0].dose, *shown.begin()->second.dose);
            EXPECT_EQ(counts_text(count_doses(history())),
                      QStringLiteral("0 of 1 doses taken \u00b7 0 skipped \u00b7 1 no answer"));
            answer_dose(family, *shown.begin()->second.dose, DOSE_TAKEN,
                        due_at.addSecs(120).toLocalTime());
            ASSERT_EQ(history().size(), 1u);
            EXPECT_EQ(history()[0].answer, QLatin1String(DOSE_TAKEN));
            const auto adherence =
                count_doses(medicine_doses(family, ada, 0, zinc, settings, 1, evening));
            EXPECT_EQ(counts_text(adherence),
                      QStringLiteral("1 of 1 doses taken \u00b7 0 skipped \u00b7 0 no answer"));
        }
    }
}
