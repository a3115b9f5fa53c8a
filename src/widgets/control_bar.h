#pragma once

#include <QStringList>
#include <QWidget>

#include <array>

class ChoiceCombobox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

struct ControlBarOptions
{
    QString add_text;               // "+ Add Contact"
    QString continue_text;          // "Continue unfinished contact"
    QString filter_label;           // "Category"
    int filter_chars = 24;          // width of the filter boxes in characters
    QString second_filter_label;    // a second filter under the first ("Type"); empty: none
    int search_chars = 27;          // width of the search field in characters
    bool refresh = false;           // a "Refresh" button after the filter
    const char* add_role = nullptr; // the add button's look when not the lilac add button
};

// The controls above a list: the add button over the continue button, a filter box (two
// with a second filter) and the search field; an optional "Refresh" after the first filter.
// With one filter the search sits under it; with two, beside them. When the band is narrower
// than that needs (large text, a small window), the boxes move to rows of their own.
class ControlBar : public QWidget
{
    Q_OBJECT
public:
    explicit ControlBar(const ControlBarOptions& options, QWidget* parent = nullptr);

    QPushButton* add_button() const { return m_add; }
    QPushButton* continue_button() const { return m_continue; }
    QPushButton* refresh_button() const { return m_refresh; } // null without one
    // Filter 0, or filter 1 when there is a second (null otherwise).
    ChoiceCombobox* filter_box(int which = 0) const { return m_filters[which].box; }
    QLineEdit* search_field() const { return m_search; }

    // A filter's choices: `labels` shown, `keys` matched against the rows' filter keys (the
    // first is normally "All …" with an empty key). The current choice stays when its key is
    // still offered; otherwise the first is chosen.
    void set_filter_choices(const QStringList& labels, const QStringList& keys, int which = 0);
    QString filter_key(int which = 0) const;
    int filter_position(int which = 0) const;
    void choose_filter(int position, int which = 0);
    QString search_text() const;

    // Whether the boxes are on rows of their own, the band being too narrow for one.
    bool is_narrow() const { return m_narrow; }
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A filter choice or the search text changed.
    void filter_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Filter
    {
        ChoiceCombobox* box = nullptr;
        QLabel* label = nullptr;
        QStringList keys;
    };

    void arrange(bool narrow);
    void measure() const;

    QGridLayout* m_grid;
    QLabel* m_search_label;
    int m_wide_width = 0; // zero: to be measured again
    int m_narrow_width = 0;
    bool m_narrow = false;

    QPushButton* m_add;
    QPushButton* m_continue;
    QPushButton* m_refresh = nullptr;
    std::array<Filter, 2> m_filters;
    QLineEdit* m_search;
};
