#pragma once

#include <QDialog>

class QPushButton;

// The help of a wizard page in a window of its own over the wizard: the page's title in its
// band, the text in paragraphs from its first line, and "Close Help".
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    // Paragraphs of `text` are separated by blank lines.
    HelpWindow(const QString& title, const QString& text, QWidget* owner);

    QPushButton* close_button() const { return m_close; }

private:
    QPushButton* m_close;
};
