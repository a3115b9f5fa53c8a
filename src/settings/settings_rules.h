#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "common/json.h"

// A medicine's dose-time entry as stored: split at commas, each piece trimmed, empty pieces
// and repeats after their first occurrence left out. Checking the times is the preference
// store's; an empty entry gives no times.
QStringList split_medication_times(const QString& entry);

// The dose times of a medicine as its entry shows them: "08:00, 20:00".
QString join_medication_times(const QStringList& times);

// Makes a loaded preference record one that can be saved again. A value outside its list or
// a switch that is not true or false (written by an older version, or restored from an old
// backup) is set back to its default, and the unreadable dose times of medicines the page
// does not show (`shown_keys`) are dropped, since no one could correct them; a time stored
// twice for one medicine is kept once. Returns whether
// anything was changed.
bool mend_preferences(Json& record, const QSet<QString>& shown_keys);
