#include "medications/dose_schedule.h"

#include <algorithm>

#include "common/dates.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"

ScheduledDose scheduled_dose(const Json& member, const QString& key, const Json& medication,
                             const QString& date, const QString& time)
{
    const auto id = member.is_object() ? member.find("id") : member.end();
    const qint64 member_id =
        member.is_object() && id != member.end() && id->is_number_integer() ? id->get<qint64>() : 0;
    return {member_id,
            key,
            text_field(medication, "name"),
            text_field(medication, "dose"),
            text_field(medication, "schedule"),
            date,
            time};
}

QDateTime dose_moment(const QDate& day, const QTime& time)
{
    QDateTime moment(day, time);
    // A skipped stretch is an hour or two; a minute is the finest step a dose time names.
    const int start = time.msecsSinceStartOfDay() / 60000;
    for (int minute = start + 1; !moment.isValid() && minute <= start + 24 * 60; ++minute)
        moment = QDateTime(day.addDays(minute / (24 * 60)),
                           QTime(0, 0).addSecs(minute % (24 * 60) * 60));
    // A time the clocks pass twice: the C library may give either, the first is the dose's.
    for (const qint64 back : {3600, 1800}) {
        const QDateTime earlier = moment.addSecs(-back);
        if (earlier.date() == moment.date() && earlier.time() == moment.time())
            return earlier;
    }
    return moment;
}

bool takes_dose_times(const Json& medication, const QDate& today)
{
    const QString day = format_date(today);
    const QString start = text_field(medication, "start_date");
    const QString end = text_field(medication, "end_date");
    return !is_as_needed(medication) && (start.isEmpty() || start <= day) &&
           (end.isEmpty() || end >= day);
}

std::vector<std::optional<QString>> saved_time_entries(const Json& settings, const QString& key)
{
    std::vector<std::optional<QString>> entries;
    const auto all = settings.is_object() ? settings.find("medication_times") : settings.end();
    if (!settings.is_object() || all == settings.end() || !all->is_object())
        return entries;
    const auto list = all->find(u8(key));
    if (list == all->end() || !list->is_array())
        return entries;
    for (const Json& time : *list) {
        if (!time.is_string()) {
            entries.emplace_back();
            continue;
        }
        const QString text = qs(time.get_ref<const std::string&>());
        if (std::find(entries.begin(), entries.end(), text) == entries.end())
            entries.emplace_back(text);
    }
    return entries;
}

QStringList saved_times(const Json& settings, const QString& key)
{
    QStringList times;
    for (const auto& entry : saved_time_entries(settings, key)) {
        if (entry)
            times << *entry;
    }
    return times;
}

std::optional<QDateTime> time_saved_since(const Json& settings, const QString& key,
                                          const QString& time)
{
    if (!settings.is_object())
        return std::nullopt;
    const auto all = settings.find(TIME_SINCE_KEY);
    if (all == settings.end() || !all->is_object())
        return std::nullopt;
    const auto times = all->find(u8(key));
    if (times == all->end() || !times->is_object())
        return std::nullopt;
    const auto stamp = times->find(u8(time));
    if (stamp == times->end() || !stamp->is_string())
        return std::nullopt;
    const QDateTime moment =
        QDateTime::fromString(qs(stamp->get_ref<const std::string&>()), Qt::ISODate);
    return moment.isValid() ? std::optional(moment) : std::nullopt;
}

std::vector<ScheduledDose> scheduled_doses(const Json& member, const Json& settings,
                                           const QDate& from, const QDate& to, const QDateTime& now)
{
    std::vector<ScheduledDose> doses;
    const Json& list = list_of(member, "medications");
    for (size_t position = 0; position < list.size(); ++position) {
        const Json& medication = list[position];
        if (!medication.is_object() || text_field(medication, "name").isEmpty() ||
            is_inactive_status(text_field(medication, "status")) || is_as_needed(medication))
            continue;
        const QString key = medicine_key(member, qsizetype(position), medication);
        for (const QString& time : saved_times(settings, key)) {
            const auto clock = parse_time_hhmm(time);
            const auto since = time_saved_since(settings, key, time);
            if (!clock || !since)
                continue;
            for (QDate day = std::max(from, since->date()); day <= to; day = day.addDays(1)) {
                const QDateTime moment = dose_moment(day, *clock);
                if (moment > now)
                    break;
                if (moment < *since || !takes_dose_times(medication, day))
                    continue;
                doses.push_back(scheduled_dose(member, key, medication, format_date(day), time));
            }
        }
    }
    std::stable_sort(doses.begin(), doses.end(), [](const auto& a, const auto& b) {
        return std::tie(a.date, a.time) < std::tie(b.date, b.time);
    });
    return doses;
}
