#pragma once

#include <optional>

#include "widgets/section_page.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

// "Help & Support": plain-language topics listed on the left and filtered as the user types,
// the chosen topic on the right, with a button to the section a topic describes.
class HelpPage : public SectionPage
{
    Q_OBJECT
public:
    HelpPage(const SectionContext& context, QWidget* parent = nullptr);

    QLineEdit* search_field() const { return m_search; }
    QListWidget* topic_list() const { return m_list; }
    QTextBrowser* topic_text() const { return m_text; }
    QPushButton* destination_button() const { return m_destination; }
    QString shown_title() const;

    void filter();
    void show_topic(size_t position);

private:
    QLineEdit* m_search;
    QListWidget* m_list;
    QLabel* m_count;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_destination;
    QTextBrowser* m_text;
    QLabel* m_address;
    QLabel* m_note;
    std::vector<size_t> m_matches;
    std::optional<size_t> m_shown;
};
