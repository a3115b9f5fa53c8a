#pragma once

#include <QWidget>

#include "common/json.h"

class ChoiceCombobox;
class HeaderBand;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The large windows the medical records page opens beside the main window: a top-level
// window owned by the main window, titled "{title} — Tillbrook PHR", opening maximised, with
// the pages' header band and a "Close" button at the foot. Escape closes it as that button
// does; it opens with the focus on its first control. Closing it destroys it.
class RecordsWindow : public QWidget
{
    Q_OBJECT
public:
    RecordsWindow(QWidget* main_window, const QString& title, const QString& heading,
                  const QString& description);

    // Where the window's content goes, under the header band.
    QVBoxLayout* content() const { return m_content; }

    // A button of the window's bars, in the secondary look (or `role`), keeping its words.
    QPushButton* make_button(const QString& text, const char* object_name,
                             const char* role = nullptr);

    // Closes after the window's own unfinished work is stored; false when it must stay.
    virtual bool close_storing_first();

    // The "Close" button at the foot (made when the window is first shown).
    QPushButton* close_button() const { return m_close; }
    // The filter's visible "Family member" label, which names it for screen readers.
    QLabel* member_label(ChoiceCombobox* filter);

Q_SIGNALS:
    void window_closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* m_content;
    QHBoxLayout* m_footer;
    QPushButton* m_close = nullptr;
};

// The member filter of the records page and its windows: "All Family Members", then each
// member's name (members by id, as read), `width_chars` wide; the first entry is chosen.
ChoiceCombobox* member_filter(QWidget* parent, const Json& members, int width_chars);
// Offers these members (the page reads them after building its controls).
void fill_member_filter(ChoiceCombobox* filter, const Json& members);
// The id of the member chosen in such a filter, or empty for everyone. Names may repeat, so
// the choice goes by position.
QString chosen_member_id(const ChoiceCombobox* filter, const Json& members);
