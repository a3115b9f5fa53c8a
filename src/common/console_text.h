#pragma once

#include <cstdio>

#include <QString>

// Lines the headless commands write on a terminal.

// Prints one line; false when the stream could not take it (a full disk, a closed pipe).
bool print_line(std::FILE* stream, const QString& text);

// Text from a file, the records or a command line, safe to print on a terminal: control
// characters (escape sequences, line breaks) and the marks that reorder a line are shown as
// \xNN or \uNNNN, so one fact stays one line and reads as written.
QString printable(const QString& text);
