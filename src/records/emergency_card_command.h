#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

// The headless emergency card, so a family can print fresh cards from a script:
//   tillbrook --emergency-card PATH --member NAME|ID [--format wallet|fridge]
//             [--include-insurance]
// writes the same one-page PDF the window saves (owner-only, through a temporary file).
// It needs a QGuiApplication (fonts) on the offscreen platform, and no display. Returns the
// exit status (0 on success; 1 with the reason on `err`; 2 with a usage line for a command
// line it cannot act on), or nothing when the arguments (the program's name first) hold no
// --emergency-card.
std::optional<int> run_emergency_card_command(const QStringList& arguments, std::FILE* out,
                                              std::FILE* err);

// Whether the raw command line asks for an emergency card, before any application object
// exists.
bool is_emergency_card_command(int argc, char* argv[]);
