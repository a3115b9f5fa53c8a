#pragma once

#include <QString>

class ObservedText;
class QLabel;
class QObject;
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

// Makes `line` a status line: screen readers read its current text as its name and `what`
// ("Save status") as its description. With `source`, the line shows that text as it changes.
void status_line(QLabel* line, const QString& what, ObservedText* source = nullptr);

// Shows `text` on a status line and has screen readers read it out, wherever the focus is:
// a validation error must not pass unheard. Sent even when the text is unchanged, so a
// repeated error is heard again.
void announce(QLabel* line, const QString& text);

// Sees every announcement (the line and its new name) as it is sent; returns the one seen
// before. Qt drops accessibility events while no screen reader listens, so this is how the
// tests hear them.
using AnnouncementSpy = void (*)(QObject* line, const QString& name);
AnnouncementSpy set_announcement_spy(AnnouncementSpy spy);

// Presents a window that Qt would show as a plain pane (a top-level QWidget) as a window.
void mark_window(QWidget* window);

} // namespace accessibility
