#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "store/family_store.h"

class QPushButton;
class ReminderService;

// What a section page gets when its section opens.
struct SectionContext
{
    // The title it was opened by ("Weather", "Doctors & Providers", "Emergency Mode").
    QString title;
    // The section's own title, as the window title shows it.
    QString heading;
    // Opened for sections that work on the family records.
    std::optional<FamilyStore> family;
    // The main window's reminder service; none when it could not start.
    ReminderService* reminders = nullptr;
};

// What the main window needs of every section it hosts. A section page is built when its
// section opens and destroyed when it closes; it talks to the shell only through these
// questions and signals.
class SectionPage : public QWidget
{
    Q_OBJECT
public:
    explicit SectionPage(QWidget* parent = nullptr);

    // Asked before the section closes, the program exits or hides to the tray. A page with
    // work it must keep stores it (or asks the user) and answers false to stay open.
    virtual bool can_close();
    // Asked before the program exits or hides to the tray; by default as can_close.
    virtual bool can_leave_program();
    // Stores pending unfinished work at once, without asking (logout, shutdown). False when
    // storing failed.
    virtual bool store_unfinished();
    // The window's close box while this section shows. By default the section closes; a page
    // with steps of its own may go back a step instead.
    virtual void handle_window_close();

    // Whether the page is still reading what it shows (its frame is up already).
    virtual bool loading() const { return false; }

    // A "Home" button for the page's header: it asks to leave the section.
    QPushButton* make_home_button(QWidget* parent);

Q_SIGNALS:
    // The page asks to leave its section (a close button, a child window's close).
    void close_requested();
    // The page asks for another section by its route title (help links, the weather card).
    void open_requested(const QString& title);
    // The page asks for the export window, on this member when given (empty: none chosen).
    void export_requested(const QString& member_id);
    // The page asks for a member's printable emergency card.
    void emergency_card_requested(const QString& member_id);

protected:
    // Escape leaves the section, as the Home button does.
    void keyPressEvent(QKeyEvent* event) override;
};
