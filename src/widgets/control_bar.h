#pragma once

#include <QStringList>
#include <QWidget>

class ChoiceCombobox;
class QLineEdit;
class QPushButton;

struct ControlBarOptions
{
    QString add_text;      // "+ Add Contact"
    QString continue_text; // "Continue unfinished contact"
    QString filter_label;  // "Category"
    int filter_chars = 24; // width of the filter box in characters
    int search_chars = 27; // width of the search field in characters
    bool refresh = false;  // a "Refresh" button after the filter
};

// The two rows of controls above a list: the add button, a filter box and an optional
// "Refresh" on the first; the continue button and the search field on the second.
class ControlBar : public QWidget
{
    Q_OBJECT
public:
    explicit ControlBar(const ControlBarOptions& options, QWidget* parent = nullptr);

    QPushButton* add_button() const { return m_add; }
    QPushButton* continue_button() const { return m_continue; }
    QPushButton* refresh_button() const { return m_refresh; } // null without one
    ChoiceCombobox* filter_box() const { return m_filter; }
    QLineEdit* search_field() const { return m_search; }

    // The filter's choices: `labels` shown, `keys` matched against the rows' filter keys
    // (the first is normally "All …" with an empty key). The current choice stays when its
    // key is still offered; otherwise the first is chosen.
    void set_filter_choices(const QStringList& labels, const QStringList& keys);
    QString filter_key() const;
    int filter_position() const;
    void choose_filter(int position);
    QString search_text() const;

Q_SIGNALS:
    // The filter choice or the search text changed.
    void filter_changed();

private:
    QPushButton* m_add;
    QPushButton* m_continue;
    QPushButton* m_refresh = nullptr;
    ChoiceCombobox* m_filter;
    QLineEdit* m_search;
    QStringList m_keys;
};
