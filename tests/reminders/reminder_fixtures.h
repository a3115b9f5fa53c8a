/*
 * Builds the Json appointments, medicines, members and reminder settings that the reminder tests
 * pass to the code under test, with every date counted from one fixed day so results never depend
 * on the real clock. Each helper returns a fresh value. `medication` and `settings` start from
 * defaults and let an extra object overwrite or add keys one at a time. `with_times` files dose
 * times under the key that `medicine_key` derives for one medicine of one member.
 */
#pragma once

#include <QDateTime>

#include "common/json.h"
#include "store/medicine_key.h"

// Small households and settings for the reminder tests, around a fixed "now".
namespace fixture {

inline const QDate TODAY(2026, 3, 10);

// `hhmm` is parsed with the "HH:mm" format, so "8:00" or "8pm" gives an invalid QTime and
// therefore an invalid QDateTime. For example, at("08:00", 1) is 08:00 on 2026-03-11.
inline QDateTime at(const char* hhmm, int day_offset = 0)
{
    return QDateTime(TODAY.addDays(day_offset), QTime::fromString(QLatin1String(hhmm), "HH:mm"));
}

// Returns the ISO yyyy-MM-dd form that the rows store, so day(-1) is "2026-03-09".
inline std::string day(int offset)
{
    return TODAY.addDays(offset).toString(Qt::ISODate).toStdString();
}

// An empty `time` makes the appointment untimed. member_id is fixed at 1 so that it pairs with
// member(1, ...) and with the first inserted family member.
inline Json appointment(int id, const std::string& date, const std::string& time = "",
                        const char* status = "Scheduled")
{
    return {{"id", id},
            {"member_id", 1},
            {"date", date},
            {"time", time},
            {"reason", "Check-up"},
            {"provider", "Dr. Lee"},
            {"location", "Main St Clinic"},
            {"status", status},
            {"notes", ""},
            {"member_name", "Ada"}};
}

inline Json medication(const char* name, Json extra = Json::object())
{
    Json m = {{"name", name}, {"dose", "5 mg"}, {"schedule", "once daily"}, {"status", "Current"}};
    // Keys in `extra` replace the defaults, such as a different status, or add fields like
    // refill_date or start_date.
    for (const auto& [key, value] : extra.items())
        m[key] = value;
    return m;
}

inline Json member(int id, const char* name, Json medications)
{
    return {{"id", id}, {"name", name}, {"medications", std::move(medications)}};
}

// Everything switched on; `overrides` replace single settings.
inline Json settings(Json overrides = Json::object())
{
    Json s = {{"appointment_enabled", true},          {"refill_enabled", true},
              {"medication_enabled", true},           {"appointment_start", "1 day before"},
              {"appointment_repeat", "Once per day"}, {"refill_start", "7 days before"},
              {"refill_repeat", "Once per day"},      {"medication_repeat", "Once only"},
              {"medication_times", Json::object()}};
    for (const auto& [key, value] : overrides.items())
        s[key] = value;
    return s;
}

// Settings with dose times saved for the medicine at `position` of `member`.
inline Json with_times(Json s, const Json& owner, size_t position, Json times)
{
    // The key is derived from the owner, the medicine's position and the medicine itself. The
    // owner Json must therefore match the one the code under test reads, or the times are filed
    // under a key that nothing looks up.
    s["medication_times"]
     [medicine_key(owner, qsizetype(position), owner["medications"][position]).toStdString()] =
         std::move(times);
    return s;
}

} // namespace fixture
