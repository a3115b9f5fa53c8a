#pragma once

#include <QString>

#include <functional>

#include "common/json.h"

class ChoiceCombobox;
class ObservedText;
#include <QLabel>
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Input widgets bound to an entry's values: the widget shows the value and writes every
// edit back, and a value set elsewhere (a picker, a formatter) shows at once.
namespace form {

// A label in the form's font; with a buddy, the buddy takes the label's text as its
// accessible name, so a screen reader names the field.
QLabel* label(const QString& text, QWidget* buddy, QWidget* parent);

// A one-line text field; `width_chars` > 0 sets its minimum width in characters.
QLineEdit* line_edit(ObservedText* value, QWidget* parent, int width_chars = 0);

// A wrapping text area, `lines` lines high and `width_chars` wide.
QPlainTextEdit* text_area(ObservedText* value, QWidget* parent, int lines, int width_chars);

// What a date field holds, which decides its picker's texts and range.
enum class DateKind {
    Dated,    // the picker names the date by its label ("Choose appointment date")
    Birthday, // no day after today
    Expiry,   // "Choose expiry date" / "Clear expiry date"
};

// A date text field with a "▾" button that opens the calendar picker on it; `date_label`
// names the date for screen readers and, for a plain date, in the picker ("appointment
// date"). Returns the row holding both; the field is `*field_out` when asked for.
QWidget* date_field(ObservedText* value, QWidget* parent, const QString& date_label,
                    QLineEdit** field_out = nullptr, DateKind kind = DateKind::Dated);

// A choice box for a form, `width_chars` wide: read-only (a list to pick from) or editable
// (the list as suggestions), `rows` lines tall when open.
ChoiceCombobox* choice_box(ObservedText* value, QWidget* parent, const QStringList& values,
                           bool read_only, int rows = 10, int width_chars = 22);

// A read-only choice of the family's members (records by id, as read), bound to a member id
// kept as text. Names may repeat, so the choice goes by position, never by name; the member
// whose id the value holds is shown chosen.
ChoiceCombobox* member_box(const Json& members, ObservedText* member_id, QWidget* parent,
                           int width_chars);

// Runs `act` whenever the keyboard focus leaves the widget.
void on_leaving(QWidget* field, std::function<void()> act);

// Runs `act` when the widget is clicked (a check box's wrapping label toggles the box).
void on_click(QWidget* widget, std::function<void()> act);

// Replaces the field's text by `format(text)` whenever it loses the keyboard focus.
void format_on_leaving(QLineEdit* field, QString (*format)(const QString&));

// Minimum width of `chars` average characters of the widget's font.
int chars_wide(const QWidget* widget, int chars);

} // namespace form
