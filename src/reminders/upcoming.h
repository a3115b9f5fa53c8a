#pragma once

#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "common/json.h"
#include "store/family_store.h"

// What comes next, for the tray icon's tooltip: appointments, refill dates and saved dose
// times of the reminder kinds switched on, one line each, soonest first (then by text).
// `appointments` are records with member_name. Reads nothing and changes nothing.
QStringList upcoming_reminders(const Json& appointments, const Json& members, const Json& settings,
                               const QDateTime& now);
// The same, read from the database.
QStringList upcoming_reminders(const FamilyStore& family, const Json& settings,
                               const QDateTime& now);

// The tray tooltip's limit, its first line included.
inline constexpr int TOOLTIP_LIMIT = 127;

qsizetype utf16_length(const QString& text);
// The text cut to at most `limit` UTF-16 units, ending in "…" when cut; never splits a
// surrogate pair.
QString truncate(const QString& text, qsizetype limit);
// "Tillbrook" and the lines, squeezed into TOOLTIP_LIMIT units.
QString reminder_tooltip(const QStringList& labels);

// The dashboard's upcoming card: scheduled appointments from today on and the next refill
// date of every medicine in use, each as two lines of text.
struct SummarySection
{
    QString title;
    QStringList entries;

    bool operator==(const SummarySection&) const = default;
};

std::vector<SummarySection> summary_sections(const Json& appointments, const Json& members,
                                             const QDate& today = QDate::currentDate());
