/*
 * Splits and joins medicines' dose-time entries, and repairs loaded preference records so they can
 * be saved again. mend_preferences resets choices and switches that are out of range to their
 * DEFAULTS, then cleans the medication_times object, using readable_times to judge each medicine's
 * list.
 */
#include "settings/settings_rules.h"

#include "common/dates.h"
#include "common/text.h"
#include "store/preferences_store.h"

// Trimming comes before the repeat check, so " 08:00, ,20:00,08:00" gives "08:00" and "20:00".
QStringList split_medication_times(const QString& entry)
{
    QStringList times;
    for (const QString& piece : entry.split(u',')) {
        const QString time = piece.trimmed();
        if (!time.isEmpty() && !times.contains(time))
            times << time;
    }
    return times;
}

QString join_medication_times(const QStringList& times)
{
    return times.join(QStringLiteral(", "));
}

namespace {

// An empty array counts as readable; any item that is not a string, or that parse_time_hhmm
// refuses, makes the list unreadable.
bool readable_times(const Json& list)
{
    if (!list.is_array())
        return false;
    for (const Json& time : list) {
        if (!time.is_string() || !parse_time_hhmm(qs(time.get_ref<const std::string&>())))
            return false;
    }
    return true;
}

} // namespace

bool mend_preferences(Json& record, const QSet<QString>& shown_keys)
{
    bool changed = false;
    for (const PreferenceChoice& choice : PREFERENCE_CHOICES) {
        // A missing key is not a string either, so it gets its default too.
        const Json& value = record[choice.key];
        if (!value.is_string() ||
            !is_one_of(qs(value.get_ref<const std::string&>()), choice.choices)) {
            record[choice.key] = DEFAULTS[choice.key];
            changed = true;
        }
    }
    for (const char* key : PREFERENCE_SWITCHES) {
        if (!record[key].is_boolean()) {
            record[key] = DEFAULTS[key];
            changed = true;
        }
    }
    Json& times = record["medication_times"];
    // A medication_times that is not an object is replaced by an empty one and reported as a
    // change; nothing is left to check.
    if (!times.is_object()) {
        times = Json::object();
        return true;
    }
    for (auto it = times.begin(); it != times.end();) {
        // Unreadable lists of shown medicines are kept so the page can show them for correction.
        // erase returns the next element, so the loop skips the increment.
        if (!shown_keys.contains(qs(it.key())) && !readable_times(it.value())) {
            it = times.erase(it);
            changed = true;
            continue;
        }
        // A time stored twice reads as one; the store would refuse the repeat.
        if (Json& list = it.value(); list.is_array()) {
            // Keeps the first occurrence of each time and the original order. Whole Json values
            // are compared, so "08:00" and "8:00" both stay.
            Json once = Json::array();
            for (const Json& time : list) {
                if (std::find(once.begin(), once.end(), time) == once.end())
                    once.push_back(time);
            }
            if (once.size() != list.size()) {
                list = std::move(once);
                changed = true;
            }
        }
        ++it;
    }
    return changed;
}
