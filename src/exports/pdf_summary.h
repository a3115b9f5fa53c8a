#pragma once

#include <QDate>
#include <QIODevice>
#include <QPageSize>

#include "exports/export_scope.h"

// A summary to bring to a visit: one member per run of pages, headed by the name, the birth
// date and the range of dates; tables of medications, allergies, conditions and appointments;
// for each reading type a table and its trend chart drawn as lines. All text is drawn as text
// (selectable, searchable), never read as markup. Needs a running QGuiApplication.
namespace pdf_summary {

// US Letter where the locale measures in inches, A4 elsewhere.
QPageSize::PageSizeId page_size_for(const QLocale& locale);

void write(QIODevice& out, const ExportScope& scope, const ExportData& data, const QDate& today,
           QPageSize::PageSizeId page = page_size_for(QLocale::system()));

} // namespace pdf_summary
