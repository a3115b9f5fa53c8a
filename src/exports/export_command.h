#pragma once

#include "common/command_line.h"

// The headless export, for scripts:
//   tillbrook --export PATH --format pdf|csv|fhir [--member NAME|ID]... [--from YYYY-MM-DD]
//             [--to YYYY-MM-DD] [--sections LIST]
// A CSV export goes into a ZIP archive when PATH ends in ".zip", into the folder PATH
// otherwise. Exits 0 on success and 1 with the reason. A PDF needs a running QGuiApplication
// (the offscreen platform will do); the other formats need only Qt Core.
const command_line::Command& export_command();
