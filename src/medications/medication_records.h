#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "common/json.h"
#include "store/family_store.h"

// One medication of the household as the medications page lists it.
struct MedicationRow
{
    std::optional<qint64> member_id; // none for the unfinished new member
    QString member;                  // the member's name, or "Unfinished family member"
    std::optional<qint64> index;     // position in the member's list; none while being added
    Json medication;                 // the medication fields
    bool unfinished = false;         // includes changes not saved yet
    QString pending_key = {};        // the unfinished medication edit it shows, if any
    QString pharmacy = {};
    QString pharmacy_location = {};
    QString pharmacy_phone = {};
};

// A profile a medication can belong to: a saved member (by id) with its unfinished profile laid
// over it, or the unfinished new member (no id).
struct MedicationProfile
{
    std::optional<qint64> id;
    Json fields;
    bool unfinished = false;
};

// Saved members by id, each with its unfinished profile laid over it, then the unfinished new
// member when there is one.
std::vector<MedicationProfile> medication_profiles(const Json& members,
                                                   const std::map<QString, Json>& drafts);

// A profile's name as lists show it: trimmed, or "Unfinished family member".
QString profile_name(const Json& profile);

// The doctors a prescriber may be chosen from: every profile's doctor and every specialist,
// blanks removed, in plain text order.
QStringList prescriber_choices(const std::vector<MedicationProfile>& profiles);

// Every medication of the household: saved members by id with their unfinished profiles laid
// over them, then the unfinished new member, then the unfinished medication edits (a change
// replacing its row in place, a new medication appended). Blank entries are skipped while
// their positions still count; an edit whose entry changed since it began is not shown.
std::vector<MedicationRow> medication_records(const FamilyStore& family);

// The key the editor keeps a row's unfinished edit under: the edit it shows, or the member id
// ("None" for the unfinished new member), a colon and the list position. Unique among rows.
QString medication_entry_key(const MedicationRow& row);

// What the editor starts from for a row without an unfinished edit (member_id, index,
// original and the values with the pharmacy), or for a new medication (no row).
Json medication_start_payload(const MedicationRow* row);

// The text a search looks in: member, pharmacy name and every medication value, folded.
QString medication_search_text(const MedicationRow& row);

// The "Next refill due" cell: "Inactive", the date as stored, or "Not set".
QString refill_cell(const MedicationRow& row, const QDate& today = QDate::currentDate());

// The four counters over the rows shown.
struct MedicationCounters
{
    int current = 0;   // "Current / As needed"
    int due_soon = 0;  // "Due within 7 days"
    int overdue = 0;   // "Overdue"
    int dates_set = 0; // "Refill dates set"

    void add(const MedicationRow& row, const QDate& today = QDate::currentDate());
    bool operator==(const MedicationCounters&) const = default;
};

// The details of a row, or the prompt for no selection.
QString medication_details(const MedicationRow* row, const QDate& today = QDate::currentDate());
