#pragma once

#include <array>

#include <QDate>
#include <QString>

#include "common/json.h"
#include "exports/export_scope.h"
#include "store/family_store.h"

// What the export window offers and remembers between exports.

enum class ExportRange { ThreeMonths, TwelveMonths, Everything, Custom };

struct ExportRangeInfo
{
    ExportRange range;
    const char* key;   // as remembered
    const char* label; // as the window offers it
};

inline constexpr std::array<ExportRangeInfo, 4> EXPORT_RANGES{{
    {ExportRange::ThreeMonths, "3-months", "The last 3 months"},
    {ExportRange::TwelveMonths, "12-months", "The last 12 months"},
    {ExportRange::Everything, "everything", "Everything"},
    {ExportRange::Custom, "custom", "Dates of my choice"},
}};

struct ExportFormatInfo
{
    ExportFormat format;
    const char* key;
    const char* label;
};

inline constexpr std::array<ExportFormatInfo, 3> EXPORT_FORMATS{{
    {ExportFormat::Pdf, "pdf", "PDF summary for a doctor"},
    {ExportFormat::Csv, "csv", "CSV spreadsheet files in a ZIP archive"},
    {ExportFormat::Fhir, "fhir", "FHIR R4 JSON for another health program"},
}};

struct ExportChoices
{
    QString member_id; // empty: the whole family
    ExportRange range = ExportRange::TwelveMonths;
    QString from; // the custom range as typed, YYYY-MM-DD or blank (open)
    QString to;
    unsigned sections = ~0u;
    ExportFormat format = ExportFormat::Pdf;
};

// The preference key that holds them.
inline constexpr const char* EXPORT_CHOICES_KEY = "export_choices";

// The remembered choices in a preference record; anything missing or unknown falls back to
// the default, so an older or damaged entry never stops the window from opening.
ExportChoices export_choices_from(const Json& preferences);
Json export_choices_json(const ExportChoices& choices);

// Stores them in the preferences (the preferences store's one writer, in one transaction).
void remember_export_choices(const FamilyStore& family, const ExportChoices& choices);

// The scope the choices mean on `today`. Throws ValidationError with the user's sentence for a
// custom date that is not a date, a start after the end, or no section chosen.
ExportScope scope_of(const ExportChoices& choices, const QDate& today);
