/*
 * Turns stored appointment records into what the appointments page and editor show: a case-folded
 * search text, a labelled details text, the editor's first field values, and the suggestion lists
 * for the provider and location boxes. The functions share no state. Each reads records through
 * text_field. Both suggestion lists gather names or places from every member profile (the family
 * doctor and each specialist object), drop empty and repeated ones, and sort what is left. The
 * start values lay an unfinished entry over a saved record's fields.
 */
#include "appointments/appointment_view.h"

#include <algorithm>
#include <string_view>

#include <QSet>

#include "appointments/appointment_store.h"
#include "common/dates.h"
#include "common/text.h"

namespace {

// The stored columns plus member_name, which records() adds, so searching for a member's name
// finds that member's appointments.
const char* const APPOINTMENT_SEARCHED[]{"id",       "member_id", "date",   "time",  "reason",
                                         "provider", "location",  "status", "notes", "member_name"};

struct Block
{
    const char* label;
    const char* key;
};

// The order here is the order of the blocks in the details text; the label is shown and the key is
// read.
constexpr Block DETAILS[]{
    {"Family member", "member_name"},
    {"Date", "date"},
    {"Time", "time"},
    {"Appointment / Reason", "reason"},
    {"Doctor / Provider", "provider"},
    {"Location", "location"},
    {"Status", "status"},
    {"Notes / Follow-up", "notes"},
};

// Trims each of the three fields and joins the non-blank ones with ", ". For example, clinic "Main
// St Clinic", address "" and city "Springfield" give "Main St Clinic, Springfield". Three blank
// fields give an empty string, which location_suggestions drops.
QString joined_place(const Json& record, const char* clinic, const char* address, const char* city)
{
    QStringList parts;
    for (const char* key : {clinic, address, city}) {
        const QString part = text_field(record, key).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString appointment_search_text(const Json& record)
{
    QStringList values;
    for (const char* key : APPOINTMENT_SEARCHED)
        values << text_field(record, key);
    // Folding the joined text lets a search match regardless of case.
    return fold_case(values.join(u' '));
}

QString appointment_details(const Json* record)
{
    // A null record means nothing is selected.
    if (!record)
        return QStringLiteral("Choose an appointment from the list.");
    QStringList blocks;
    for (const Block& block : DETAILS) {
        QString value = text_field(*record, block.key);
        // Times read as the list shows them.
        if (std::string_view(block.key) == "time")
            value = shown_time(value);
        // This is checked after shown_time, so a record with no time also reads "Not entered".
        if (value.isEmpty())
            value = QStringLiteral("Not entered");
        blocks << QString::fromUtf8(block.label) + QStringLiteral(":\n") + value;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

Json appointment_start_values(const Json* record, const Json* unfinished)
{
    Json values = Json::object();
    // Every one of the eight fields is set, as empty strings for a new appointment, so the editor
    // always finds each key.
    for (const char* key : APPOINTMENT_FIELDS)
        values[key] = record ? u8(text_field(*record, key)) : std::string();
    // The default is set before the overlay, so an unfinished entry that holds an empty status
    // keeps it empty.
    if (text_field(values, "status").isEmpty())
        values["status"] = "Scheduled";
    // Only keys the unfinished entry holds replace the record's values. An entry that is not an
    // object is ignored.
    if (unfinished && unfinished->is_object()) {
        for (const char* key : APPOINTMENT_FIELDS)
            if (unfinished->contains(key))
                values[key] = u8(text_field(*unfinished, key));
    }
    return values;
}

QStringList provider_suggestions(const Json& members)
{
    QStringList names;
    for (const Json& member : members) {
        names << text_field(member, "doctor_name").trimmed();
        for (const Json& specialist : list_of(member, "specialists"))
            if (specialist.is_object())
                names << text_field(specialist, "name").trimmed();
    }
    // The same doctor kept in two profiles is offered once, as the first profile spells it.
    QSet<QString> seen;
    // Names are visited in profile order, so the first spelling seen is the one kept. Comparing
    // folded text makes "Dr Lee" and "dr lee" one entry.
    names.removeIf([&seen](const QString& name) {
        const QString folded = fold_case(name);
        if (name.isEmpty() || seen.contains(folded))
            return true;
        seen.insert(folded);
        return false;
    });
    // The plain QString order is case-sensitive, so capitalised names sort before lower-case ones.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList location_suggestions(const Json& members, const Json& records, const Json& drafts,
                                 const QString& start_location)
{
    QStringList places;
    for (const Json& record : records)
        places << text_field(record, "location");
    // Only the fields of each unfinished entry matter here; its key is ignored.
    for (const auto& [key, entry] : drafts.items())
        places << text_field(entry, "location");
    places << start_location;
    for (const Json& member : members) {
        places << joined_place(member, "doctor_clinic", "doctor_address", "doctor_city");
        for (const Json& specialist : list_of(member, "specialists"))
            if (specialist.is_object())
                places << joined_place(specialist, "clinic", "address", "city");
    }
    QStringList kept;
    QSet<QString> seen;
    // Unlike providers, places are deduplicated on the trimmed text with case kept, so "Clinic"
    // and "clinic" both stay.
    for (const QString& place : places) {
        const QString trimmed = place.trimmed();
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            kept << trimmed;
        }
    }
    // Sorting ignores case, and an exact comparison breaks ties, so "Clinic" and "clinic" always
    // come out in the same order.
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return kept;
}
