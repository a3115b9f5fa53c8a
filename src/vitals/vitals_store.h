#pragma once

#include <array>
#include <optional>
#include <span>

#include <QString>

#include "common/json.h"
#include "store/family_store.h"

// A known reading type and the units a reading of it may carry, in the order offered.
struct VitalType
{
    const char* name;
    std::array<const char*, 2> unit_list;
    size_t unit_count;

    std::span<const char* const> units() const { return {unit_list.data(), unit_count}; }
};

inline constexpr std::array<VitalType, 7> VITAL_TYPES{{
    {"Blood Pressure", {"mmHg"}, 1},
    {"Blood Sugar", {"mmol/L", "mg/dL"}, 2},
    {"Heart Rate", {"bpm"}, 1},
    {"Temperature", {"°C", "°F"}, 2},
    {"Weight", {"kg", "lb"}, 2},
    {"Oxygen Saturation", {"%"}, 1},
    {"Other", {}, 0},
}};

// Reading fields in the column order of every insert and update.
inline constexpr std::array<const char*, 8> VITAL_FIELDS{"member_id", "date", "time",    "type",
                                                         "reading",   "unit", "context", "notes"};

// The known type of this exact name (case matters), or nothing for a type of the user's own.
const VitalType* find_vital_type(const QString& name);

// Health readings of family members and the reading editor's unfinished entries ("new", or a
// saved reading's id as text). A cheap value object: each call opens its own connection.
class VitalsStore
{
public:
    static constexpr const auto& TYPES = VITAL_TYPES;
    static constexpr const auto& FIELDS = VITAL_FIELDS;

    explicit VitalsStore(FamilyStore store);

    // Readings of existing members with member_name, newest first; on one date a reading
    // without a time comes after the timed ones.
    Json records() const;
    // Unfinished entries, key -> fields, in first-stored order.
    Json drafts() const;
    void save_draft(const QString& key, const Json& values) const;
    // Validates, inserts (no id) or updates, and drops the matching unfinished entry ("new",
    // the id, or `draft_key` when given). Throws ValidationError with the user's sentence.
    qint64 save(const Json& values, std::optional<qint64> record_id = std::nullopt,
                const QString& draft_key = {}) const;
    // Deletes the reading and its unfinished changes; an unknown id does nothing.
    void delete_reading(qint64 record_id) const;

    const FamilyStore& family() const { return m_store; }

private:
    FamilyStore m_store;
};
