#pragma once

#include "common/command_line.h"

// The headless emergency card, so a family can print fresh cards from a script:
//   tillbrook --emergency-card PATH --member NAME|ID [--format wallet|fridge]
//             [--include-insurance]
// writes the same one-page PDF the window saves (owner-only, through a temporary file).
// It needs a QGuiApplication (fonts) on the offscreen platform, and no display. Exits 0 on
// success and 1 with the reason.
const command_line::Command& emergency_card_command();
