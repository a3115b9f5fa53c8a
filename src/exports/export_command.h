#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

// The headless export, for scripts:
//   tillbrook --export PATH --format pdf|csv|fhir [--member NAME|ID]... [--from YYYY-MM-DD]
//             [--to YYYY-MM-DD] [--sections LIST]
// A CSV export goes into a ZIP archive when PATH ends in ".zip", into the folder PATH
// otherwise. Returns the exit status (0 on success; 1 with the reason on `err`; 2 with a usage
// line for a command line it cannot act on), or nothing when the arguments (the program's name
// first) hold no --export. A PDF needs a running QGuiApplication (the offscreen platform will
// do); the other formats need only Qt Core.
std::optional<int> run_export_command(const QStringList& arguments, std::FILE* out, std::FILE* err);

// Whether the raw command line asks for an export, and whether it is a PDF (which draws).
bool is_export_command(int argc, char* argv[]);
bool export_draws(int argc, char* argv[]);
