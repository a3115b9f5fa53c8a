/*
 * Reads, validates and writes vital readings through the shared entry-table helpers; VITAL_TABLES
 * names the tables, fields and date and time messages they use. save checks the cleaned values in
 * a fixed order (type, then reading, then unit and number shape for known types) before
 * write_entry inserts or updates. The first problem found is therefore the one the user sees.
 */
#include "vitals/vitals_store.h"

#include <algorithm>

#include "common/dates.h"
#include "common/decimal.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/entry_tables.h"

namespace {

// The table names, the field list and the date and time messages that every helper call below
// shares.
const EntryTables VITAL_TABLES{"vital_readings", "vital_drafts", VITAL_FIELDS,
                               "Choose a date, or enter YYYY-MM-DD.",
                               "Enter a time such as 8:30 AM, or leave it blank."};

// Applied to each slash-separated part, so "120/0" fails because 0 is not positive.
bool positive_number(const QString& part)
{
    const auto value = parse_decimal(part);
    return value && *value > 0;
}

} // namespace

const VitalType* find_vital_type(const QString& name)
{
    for (const auto& type : VITAL_TYPES) {
        if (name == QString::fromUtf8(type.name))
            return &type;
    }
    return nullptr;
}

VitalsStore::VitalsStore(FamilyStore store) : m_store(std::move(store))
{}

Json VitalsStore::records() const
{
    // Sorted by date, then time, then id, all descending, so among readings at the same moment the
    // later insert comes first.
    return entry_records(m_store, VITAL_TABLES, "e.date DESC, e.time DESC, e.id DESC");
}

Json VitalsStore::drafts() const
{
    return entry_drafts(m_store, VITAL_TABLES);
}

void VitalsStore::save_draft(const QString& key, const Json& values) const
{
    save_entry_draft(m_store, VITAL_TABLES, key, values);
}

qint64 VitalsStore::save(const Json& values, std::optional<qint64> record_id,
                         const QString& draft_key) const
{
    auto db = m_store.connect();
    // dated_entry works on the same connection that write_entry uses later.
    Json clean = dated_entry(db, values, VITAL_TABLES);

    const QString type_name = text_field(clean, "type");
    if (type_name.isEmpty())
        throw ValidationError("Choose a reading type, or type your own.");
    const QString reading = text_field(clean, "reading");
    if (reading.isEmpty())
        throw ValidationError("Please enter the reading.");

    // "Other" and the user's own types carry any unit and any text.
    const VitalType* type = find_vital_type(type_name);
    // Types with an empty unit list, such as Other, and types not in VITAL_TYPES skip the unit and
    // number checks.
    if (type && !type->units().empty()) {
        if (!is_one_of(text_field(clean, "unit"), type->units()))
            throw ValidationError("Please choose a unit from the list for this reading.");

        const bool pressure = type_name == u"Blood Pressure";
        const QStringList parts = reading.split(u'/');
        // Blood pressure needs two positive numbers and other known types need one: "120/80"
        // passes, while "120" for blood pressure or "7/2" for blood sugar fails.
        if (parts.size() != (pressure ? 2 : 1) ||
            !std::all_of(parts.begin(), parts.end(), positive_number))
            throw ValidationError(
                QStringLiteral("Enter %1 in Reading. Choose the unit separately.")
                    .arg(pressure ? u"two numbers, such as 120/80" : u"a positive number"));
    }

    return write_entry(db, VITAL_TABLES, clean, record_id, "This reading could not be found.",
                       draft_key);
}

void VitalsStore::delete_reading(qint64 record_id) const
{
    delete_entry(m_store, VITAL_TABLES, record_id);
}
