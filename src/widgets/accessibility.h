#pragma once

class QLabel;
class QWidget;

// What screen readers are told about widgets that Qt cannot describe by itself.
namespace accessibility {

// Serves the marks below for the whole program, and keeps the focused control in view;
// call once, before windows are shown.
void install();

// Leaves a purely decorative widget (a glyph, a colour strip, a drawn emblem) out of what a
// screen reader reads.
void mark_decorative(QWidget* widget);

// Presents a widget that acts on a click as a button: its accessible name and description
// are read, its children are not, and the screen reader's press action calls its invokable
// `press()`.
void mark_pressable(QWidget* widget);

// Puts the keyboard focus on the first control of `page` that takes it (the page itself when
// none does).
void focus_first_control(QWidget* page);

// Tells screen readers that the window's title changed, so the new one is read.
void announce_title(QWidget* window);

// Presents a label as a heading (a section or panel title), named by its text, so a screen
// reader can list a page's headings and jump between them.
void mark_heading(QLabel* label);

} // namespace accessibility
