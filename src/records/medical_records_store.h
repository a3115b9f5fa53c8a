#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "appointments/appointment_store.h"
#include "common/json.h"
#include "store/family_store.h"
#include "vitals/vitals_store.h"

// One row of the "Recent Medical Activity" list, as plain values.
struct ActivityEntry
{
    std::string date;
    qint64 member_id = 0;
    std::string member_name;
    const char* activity = "";
    const char* source = "";
    qint64 record_id = 0;
    std::string details;
    std::optional<qint64> event_id; // profile saves only
    std::string activity_key;
};

// The entry as an activity row object (with its activity_key).
Json activity_row(const ActivityEntry& entry);

// Copies of the family's medical documents kept inside the database, the one unfinished
// add-document entry, and the "Recent Medical Activity" list built over everything the
// household saved (appointments, readings, documents, profile saves), less the entries the
// user hid. A cheap value object: each call opens its own connection.
class MedicalRecordsStore
{
public:
    static constexpr std::array<const char*, 5> ALLOWED{".pdf", ".png", ".jpg", ".jpeg", ".txt"};
    static constexpr qint64 MAX_BYTES = 26214400; // 25 MB

    // Whether a file name has one of the ALLOWED extensions (in any case).
    static bool allowed_document(const QString& filename);

    explicit MedicalRecordsStore(FamilyStore family);

    // Documents of existing members with member_name, newest record date first; never the
    // content.
    Json documents() const;
    // The unfinished add-document entry, or an empty object.
    Json draft() const;
    void save_draft(const Json& values) const;
    // Checks member_id, title, record_date and the file at `path`, then stores the document
    // and drops the unfinished entry. Throws ValidationError with the user's sentence, or
    // std::runtime_error with the system's text when the file cannot be read.
    qint64 add(const Json& values) const;
    // The stored file name and bytes of one document.
    std::pair<QString, QByteArray> attachment(qint64 document_id) const;
    // Visible activity rows, newest date first; rows of one date in the order appointments,
    // readings, documents, profile saves.
    Json activity() const;
    // The same rows as plain values, for the list that shows thousands of them.
    std::vector<ActivityEntry> activity_entries() const;
    // Hides one entry of the activity list; its record stays.
    void delete_activity(const QString& activity_key) const;

    const FamilyStore& family() const { return m_family; }

private:
    FamilyStore m_family;
    AppointmentStore m_appointments;
    VitalsStore m_vitals;
};

// The identity of an activity row: SHA-256 (lower-case hex) of the row without member_name,
// written in the separator form with sorted keys. Any edit of an identity value changes it;
// a rename of the member does not.
QString activity_key(const Json& row);

// Reads at most `limit` bytes of the regular file at `path` through one handle (no second
// look-up that another program could swap); throws ValidationError(refused) when the path
// is not an existing regular file, std::runtime_error with the system's text when reading
// fails.
QByteArray read_regular_file(const QString& path, qint64 limit, const char* refused);
