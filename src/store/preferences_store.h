#pragma once

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "common/json.h"
#include "store/family_store.h"
#include "store/themes.h"

inline constexpr auto THEMES = theme_names();
inline constexpr auto FONTS = text_size_names();
inline constexpr std::array<const char*, 4> STARTS{"On the day", "1 day before", "3 days before",
                                                   "7 days before"};
// For appointment and refill reminders.
inline constexpr std::array<const char*, 2> REPEATS{"Once only", "Once per day"};
inline constexpr std::array<const char*, 2> MEDICATION_REPEATS{"Once only",
                                                               "Every 30 minutes for 1 hour"};
inline constexpr std::array<const char*, 2> WEATHER_UNITS{"C", "F"};

// The keys that hold one choice of a fixed list, in the order saving checks them.
struct PreferenceChoice
{
    const char* key;
    std::span<const char* const> choices;
};
inline constexpr std::array<PreferenceChoice, 8> PREFERENCE_CHOICES{{
    {"theme", THEMES},
    {"font_size", FONTS},
    {"weather_unit", WEATHER_UNITS},
    {"appointment_repeat", REPEATS},
    {"refill_repeat", REPEATS},
    {"appointment_start", STARTS},
    {"refill_start", STARTS},
    {"medication_repeat", MEDICATION_REPEATS},
}};
// The keys that hold true or false.
inline constexpr std::array<const char*, 6> PREFERENCE_SWITCHES{
    "welcome_setup_done",  "startup_reminders", "windows_startup",
    "appointment_enabled", "refill_enabled",    "medication_enabled"};

// The preference record with every key at its default, in stored key order.
extern const Json DEFAULTS;

// Labels of counts(), in order, with the number of saved records.
using RecordCounts = std::vector<std::pair<QString, qint64>>;

// The preference record (one JSON object in app_preferences) and two read-only reports for
// the settings page. Holds no state between calls: each call opens its own connection, so the
// event-loop thread and a worker may use one store at once.
class PreferencesStore
{
public:
    explicit PreferencesStore(FamilyStore family);

    // The stored record over DEFAULTS; stored values are not checked here. Throws when the
    // stored record cannot be read.
    Json load() const;

    // Completes a full or partial record with DEFAULTS, checks and stores it; returns what was
    // stored. Throws ValidationError with the user's sentence and stores nothing on a bad value.
    Json save(const Json& values) const;

    // Changes the stored record inside the caller's transaction on `db`, for writers whose
    // change must land together with their own rows (carried or forgotten dose times). `change`
    // sees the record as stored, without the defaults. Nothing is written when there is no
    // stored record; a damaged one fails as load() does and is never replaced.
    static void update(SQLite::Database& db, const std::function<void(Json&)>& change);

    // Saved records per kind.
    RecordCounts counts() const;

    // Problem sentences, empty when all is well. Reads only.
    QStringList integrity() const;

    FamilyStore family;
};

// True when the preference is the boolean true (absent: `fallback`).
bool preference_on(const Json& settings, const char* key, bool fallback = false);

// Where each saved dose time keeps the moment it was first saved: medicine key -> "HH:MM" ->
// local ISO time. The dose log counts a dose as unanswered only from that moment on.
inline constexpr const char* TIME_SINCE_KEY = "medication_time_since";

// Stamps every saved dose time that has no moment yet with `now` and drops the moments of times
// no longer saved. Every write of the preferences runs it, so no writer can forget it.
void stamp_dose_times(Json& record, const QDateTime& now = QDateTime::currentDateTime());

// Checks and completes a preference record without storing it (what save() stores). A time
// given twice for one medicine is refused, naming the medicine found in `members` by its key.
Json validate_preferences(const Json& values, const Json& members = Json::array());
