#pragma once

#include <optional>

#include <QString>

class QWidget;

// Asks how to close from the dashboard: "exit", "tray", or none for Cancel, Escape and the
// close box. Modal; "Cancel" has the focus first.
std::optional<QString> choose_close_action(QWidget* owner);
