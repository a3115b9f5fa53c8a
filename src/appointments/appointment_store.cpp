/*
 * Reads and writes appointments through the shared entry-table helpers. APPOINTMENT_TABLES names
 * the records and drafts tables, the field list, and the date and time error texts. Reads sort by
 * date, time and id. save opens one connection, cleans the values with dated_entry, checks the
 * reason and status, and then writes through write_entry on that same connection.
 */
#include "appointments/appointment_store.h"

#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/entry_tables.h"

namespace {

const EntryTables APPOINTMENT_TABLES{"appointments", "appointment_drafts", APPOINTMENT_FIELDS,
                                     "Choose a date, or enter it as YYYY-MM-DD.",
                                     "Enter a time such as 8:30 AM or 14:30, or leave it blank."};

} // namespace

AppointmentStore::AppointmentStore(FamilyStore store) : m_store(std::move(store))
{}

Json AppointmentStore::records() const
{
    return entry_records(m_store, APPOINTMENT_TABLES, "e.date, e.time, e.id");
}

Json AppointmentStore::scheduled_from(const QDate& day) const
{
    // ISO day strings compare as text in date order. A date not shaped like YYYY-MM-DD is kept
    // whatever its value; only the status must be Scheduled.
    return entry_records(m_store, APPOINTMENT_TABLES, "e.date, e.time, e.id",
                         {"e.status = 'Scheduled' AND (e.date >= ? OR e.date NOT GLOB "
                          "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')",
                          {u8(day.toString(Qt::ISODate))}});
}

Json AppointmentStore::drafts() const
{
    return entry_drafts(m_store, APPOINTMENT_TABLES);
}

void AppointmentStore::save_draft(const QString& key, const Json& values) const
{
    save_entry_draft(m_store, APPOINTMENT_TABLES, key, values);
}

qint64 AppointmentStore::save(const Json& values, std::optional<qint64> record_id,
                              const QString& draft_key) const
{
    auto db = m_store.connect();
    Json clean = dated_entry(db, values, APPOINTMENT_TABLES);

    // These checks come after dated_entry, so its date and time errors show first; either failure
    // stops before write_entry runs.
    if (text_field(clean, "reason").isEmpty())
        throw ValidationError("Please enter an appointment or reason.");

    if (!is_one_of(text_field(clean, "status"), STATUSES))
        throw ValidationError("Please choose a status from the list.");

    return write_entry(db, APPOINTMENT_TABLES, clean, record_id,
                       "This appointment could not be found.", draft_key);
}
