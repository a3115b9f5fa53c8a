#pragma once

#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "common/json.h"

// The emergency report: what a carer or paramedic needs to know about each member. One builder
// turns member records into a flat list of parts; the plain text, the on-screen view and the
// PDF are all drawn from that list, so a saved report equals the one on screen.

struct ReportPart
{
    enum class Kind { title, meta, member, section, item, detail };

    Kind kind;
    QString text;

    bool operator==(const ReportPart&) const = default;
};

// The contacts the report (and the emergency card) lists: those of category "emergency
// contact(s)", in any case.
bool is_emergency_contact(const Json& contact);

// Width of the plain text in characters.
inline constexpr int REPORT_WIDTH = 76;

// The parts for the given member records (as FamilyStore::members returns them), in the
// order given. `now` is the time on the "Prepared:" line.
std::vector<ReportPart> sections(const Json& members,
                                 const QDateTime& now = QDateTime::currentDateTime());

// The fixed-width text: lines joined by "\n", no final line break.
QString plain_text(const std::vector<ReportPart>& parts);

// A complete PDF document on US Letter, every member from a new page. Throws
// std::runtime_error when the document cannot be drawn.
QByteArray pdf_bytes(const std::vector<ReportPart>& parts);

// The monospace family the report is printed in: the Windows Courier file where it exists,
// else an installed font with the same metrics (or, failing those, another installed
// monospace font). Needs a running QGuiApplication.
QString report_font_family();
