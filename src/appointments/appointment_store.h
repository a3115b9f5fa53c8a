#pragma once

#include <array>
#include <optional>

#include <QDate>
#include <QString>

#include "common/json.h"
#include "store/family_store.h"

// Appointment fields in the column order of every insert and update.
inline constexpr std::array<const char*, 8> APPOINTMENT_FIELDS{
    "member_id", "date", "time", "reason", "provider", "location", "status", "notes"};

inline constexpr std::array<const char*, 4> APPOINTMENT_STATUSES{"Scheduled", "Completed",
                                                                 "Cancelled", "Missed"};

// The household's appointments and the editor's unfinished appointment entries ("new", or a
// saved appointment's id as text). A cheap value object: each call opens its own connection.
class AppointmentStore
{
public:
    static constexpr const auto& FIELDS = APPOINTMENT_FIELDS;
    static constexpr const auto& STATUSES = APPOINTMENT_STATUSES;

    explicit AppointmentStore(FamilyStore store);

    // Appointments of existing members with member_name, by date, time, then id.
    Json records() const;
    // The scheduled ones from this day on, as records() lists them (and any whose date is
    // not a plain YYYY-MM-DD, for the caller to judge).
    Json scheduled_from(const QDate& day) const;
    // Unfinished entries, key -> fields, in first-stored order.
    Json drafts() const;
    void save_draft(const QString& key, const Json& values) const;
    // Validates, inserts (no id) or updates, and drops the matching unfinished entry ("new",
    // the id, or `draft_key` when given). Throws ValidationError with the user's sentence.
    qint64 save(const Json& values, std::optional<qint64> record_id = std::nullopt,
                const QString& draft_key = {}) const;

    const FamilyStore& family() const { return m_store; }

private:
    FamilyStore m_store;
};
