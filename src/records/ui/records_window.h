#pragma once

#include <QWidget>

class HeaderBand;
class QPushButton;
class QVBoxLayout;

// The large windows the medical records page opens beside the main window: a top-level
// window owned by the main window, titled "{title} — Tillbrook PHR", opening maximised, with
// the pages' header band. Closing it destroys it.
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

Q_SIGNALS:
    void window_closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* m_content;
};
