#pragma once

#include <vector>

#include "records/emergency_report.h"

class QPlainTextEdit;

// Shows the report's plain text in `view`, read-only, in a fixed-width font, black on white,
// scrolled to the top.
void render_text(QPlainTextEdit* view, const std::vector<ReportPart>& parts);
