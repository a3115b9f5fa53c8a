#pragma once

#include <array>

#include <QString>

// North American phone and postal forms get one display form; anything else comes back
// trimmed and otherwise exactly as typed, so foreign or partial input is never damaged.
QString format_phone(const QString& text);
QString format_postal(const QString& text);

// Canadian provinces and territories, US states with DC, then US territories.
extern const std::array<const char*, 69> PROVINCES_STATES;
