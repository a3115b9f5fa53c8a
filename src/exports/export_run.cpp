/*
 * Runs one export from start to finish. It checks the destination, clears leftover temporary files
 * beside it and gathers the records once. It then hands them to the FHIR, CSV or PDF writer. It
 * also builds the default file name for each format.
 */
#include "exports/export_run.h"

#include <QFileInfo>

#include "backup/archive_file.h"
#include "common/dates.h"
#include "common/errors.h"
#include "exports/csv_export.h"
#include "exports/export_file.h"
#include "exports/fhir_bundle.h"
#include "exports/pdf_summary.h"

void run_export(const FamilyStore& family, ExportFormat format, const ExportScope& scope,
                const QString& path, const QDateTime& now)
{
    // A CSV export may fill a folder the user picked; the others are one file.
    if (format != ExportFormat::Csv || path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        export_file::check_destination(path, family.data_folder());
    else if (inside_data_folder(path + QStringLiteral("/x"), family.data_folder()))
        throw ValidationError(export_file::INSIDE_DATA_FOLDER);
    // What an interrupted export to the same folder left beside its destination goes now.
    archive_file::remove_stale_temporaries(QFileInfo(path).absolutePath());
    const ExportData data = gather_export(family, scope, now);
    switch (format) {
    case ExportFormat::Fhir:
        export_file::save_private(
            path, [&](QIODevice& out) { fhir::write_bundle(out, family, scope, data, now); });
        break;
    case ExportFormat::Csv:
        csv::write_export(path, family, scope, data);
        break;
    case ExportFormat::Pdf:
        export_file::save_private(
            path, [&](QIODevice& out) { pdf_summary::write(out, scope, data, now.date()); });
        break;
    }
}

QString suggested_export_name(ExportFormat format, const QDate& today)
{
    // For example, the Csv format gets the stem plus ".zip", which matches how run_export treats a
    // .zip CSV path as a single archive.
    const QString stem = QStringLiteral("tillbrook-export-") + format_date(today);
    switch (format) {
    case ExportFormat::Pdf:
        return stem + QStringLiteral(".pdf");
    case ExportFormat::Csv:
        return stem + QStringLiteral(".zip");
    case ExportFormat::Fhir:
        break;
    }
    return stem + QStringLiteral(".json");
}
