#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "common/json.h"

// The one rule for a medication's next refill date and the one reading of a refill date
// against today. Both read a medication entry of a member record (missing keys read as empty)
// and touch neither the database nor any widget.

// True for a medicine taken only when needed: status "As needed", or a schedule containing
// "as needed" or "prn" in any case. Such medicines get no refill estimate and no dose
// reminders.
bool is_as_needed(const Json& medication);

// True for "Stopped", "Completed" and "On hold", trimmed and in any case (full case folding).
// The one test of whether a status takes a medicine out of use: refill states, reminders, the
// tray summary, the upcoming card and the medications page all ask it.
bool is_inactive_status(const QString& status);

// The filled date plus the whole days the quantity lasts at the daily amount, "YYYY-MM-DD".
// Throws ValidationError with the as-needed or the input sentence.
QString estimate_refill(const Json& medication);

struct RefillState
{
    QString text;            // "Due in 3 days", "Overdue by 2 days", "Not set", ...
    std::optional<int> days; // from today to the refill date; none for the three plain texts

    bool operator==(const RefillState&) const = default;
};

// The refill date of an active medication counted from today. Dates are read only in the
// stored form YYYY-MM-DD; anything else (also a lone space) is "Check date".
RefillState refill_state(const Json& medication, const QDate& today = QDate::currentDate());
