#pragma once

#include <QDateTime>
#include <QString>

#include "exports/export_scope.h"
#include "store/family_store.h"

// One export from start to end, for the window and the command line alike: refuses a
// destination in the data folder, reads the records of the scope and writes them in the
// format, whole or not at all. Throws ValidationError or std::runtime_error with the reason.
// A PDF needs a running QGuiApplication.
void run_export(const FamilyStore& family, ExportFormat format, const ExportScope& scope,
                const QString& path, const QDateTime& now);

// The usual name of an export file ("tillbrook-export-2026-12-16.json").
QString suggested_export_name(ExportFormat format, const QDate& today);
