#pragma once

#include <QString>
#include <QStringList>

#include "common/json.h"

// What the appointments page and editor show, worked out from stored records.

// The text a search looks in: every stored value of the record (the 24-hour time, the
// status, the notes, the ids), joined by spaces and case-folded.
QString appointment_search_text(const Json& record);

// The details of a record, or the prompt for no selection.
QString appointment_details(const Json* record);

// The editor's first values: the record's fields (none for a new appointment) with an empty
// status read as "Scheduled", then every value of the unfinished entry laid over them.
Json appointment_start_values(const Json* record, const Json* unfinished);

// Every member's family doctor and specialists, without empty names, in plain text order.
QStringList provider_suggestions(const Json& members);

// Places already used or known: the locations of the records, of the unfinished entries and
// the editor's own, and every doctor's and specialist's clinic with address and city;
// without empty or repeated ones, sorted regardless of case.
QStringList location_suggestions(const Json& members, const Json& records, const Json& drafts,
                                 const QString& start_location);
