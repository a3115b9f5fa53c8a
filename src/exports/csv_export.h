#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "exports/export_scope.h"
#include "store/family_store.h"

// The household's records as spreadsheet files: one CSV file per section, in one ZIP archive
// or in a folder.
namespace csv {

// A cell: text, or a number written as it is (so a spreadsheet reads it as a number).
struct Cell
{
    QString text;
    bool number = false;
};

struct Table
{
    QString file;       // "medications.csv"
    QStringList header; // one row of plain-word names
    std::vector<std::vector<Cell>> rows;
};

// One field: a text that a spreadsheet would run as a formula (starting with =, +, -, @, a
// tab or a carriage return) gets a leading apostrophe; a field holding a comma, a quote or a
// line break is quoted with its quotes doubled.
QString field(const Cell& cell);

// The file's bytes: a UTF-8 byte-order mark, the header and the rows, lines ended by CRLF.
QByteArray table_bytes(const Table& table);

// The tables of the chosen sections, each with a member column.
std::vector<Table> tables(const ExportData& data, const ExportScope& scope);

inline constexpr const char* FOLDER_NOT_EMPTY =
    "That folder is not empty. Please choose a new folder name for the CSV export.";

// Writes the tables, and with "the documents themselves" each document's file under
// documents/: into a ZIP archive at `path` when it ends in ".zip", otherwise into the folder
// `path`, new or empty (made owner-only). The archive or the folder is written whole or not
// at all.
void write_export(const QString& path, const FamilyStore& family, const ExportScope& scope,
                  const ExportData& data);

// The name a document's file has in the export: its id and its file name, made safe.
QString document_file_name(const Json& document);

} // namespace csv
