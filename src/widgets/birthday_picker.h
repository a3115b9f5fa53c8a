#pragma once

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QPointer>

#include <optional>

#include "common/observed_text.h"

class ChoiceCombobox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;

struct BirthdayPickerOptions
{
    bool expiry = false;
    QString date_label; // e.g. "appointment date"; callers giving one also set expiry
};

// The date chooser opened from the "▾" button beside a date field: a small modal calendar
// that writes the chosen day into the field's value as "YYYY-MM-DD", or empties it.
//
// Birthday mode allows no day after today; with `expiry` (every other date of the program)
// the latest day is 9999-12-31. Construction shows the picker at once and returns; it deletes
// itself when it closes, and the value is written only at that moment (nothing on Cancel).
// A caller that must act afterwards connects to `finished` (or `destroyed`).
class BirthdayPicker : public QDialog
{
    Q_OBJECT
public:
    using Options = BirthdayPickerOptions;

    BirthdayPicker(QWidget* owner, ObservedText* value, const Options& options = {},
                   const QDate& today = QDate::currentDate());

    QDate latest_date() const { return m_latest; }
    // The year on show, or none when the year box holds no year from 1 to the latest year.
    std::optional<int> selected_year() const;
    // Month on show, 1 to 12.
    int selected_month() const;
    // Day buttons of the month on show, by day number (empty without a valid year).
    const QMap<int, QPushButton*>& day_buttons() const { return m_days; }

    void draw_calendar();
    void move_month(int step);
    void choose(const QDate& date);
    void clear_date();

    static const QStringList& month_names();

private:
    class YearBox;
    void show_month(int year, int month);

    QPointer<ObservedText> m_value;
    QDate m_latest;
    ObservedText* m_month;
    ObservedText* m_message;
    YearBox* m_year_box;
    ChoiceCombobox* m_month_box;
    QGridLayout* m_grid;
    QMap<int, QPushButton*> m_days;
    QString m_drawn_year; // year text the grid was last drawn for
    bool m_drawing_blocked = false;
};
