#pragma once

#include <QWidget>

class HeaderBand;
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

    // Closes after the window's own unfinished work is stored; false when it must stay.
    virtual bool close_storing_first();

Q_SIGNALS:
    void window_closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* m_content;
};
