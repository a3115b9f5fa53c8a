#pragma once

#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include "profiles/ui/wizard_dialog.h"
#include "profiles/ui/wizard_pages.h"

class DraftEntry;
class ObservedText;
class ProfileDraft;
class QBoxLayout;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;
class WrapButton;

namespace wizard_pages {

// One action of the side rail: its text, what it does, and its look (primary when none).
struct RailAction
{
    QString text;
    std::function<void()> run;
    const char* role = nullptr;
};

// What the pages of an open profile ask of the wizard that holds them.
class Host
{
public:
    virtual ~Host() = default;

    // The open profile's working copy.
    virtual ProfileDraft* draft() const = 0;
    // The save status line, shown on every profile page and in its small windows.
    virtual ObservedText* save_status_line() const = 0;
    // Stores the unfinished entry now; false (after saying why when asked) when that failed.
    virtual bool flush_draft(bool report_errors) = 0;
    virtual void schedule_autosave() = 0;
    virtual void show_error(const QString& text) = 0;
    // Opens a page of the profile; Family is "Save for later".
    virtual void open_page(Page page) = 0;
    // "Save changes": stores the profile as a member.
    virtual void save() = 0;
    // The clinic names offered by clinic pickers.
    virtual QStringList clinic_choices() const = 0;
    // A new small window over the wizard; none while one is open (that one comes forward).
    virtual WizardDialog* new_dialog(const WizardDialog::Texts& texts) = 0;
    // Scrolls the body so that `widget` shows near its top.
    virtual void scroll_to(const QWidget* widget) = 0;
};

} // namespace wizard_pages

// One page of the family wizard, on show in its body. It gives its title, the line under
// it, its help and its rail actions, and checks what it needs before it is shown. Built once
// and kept: the wizard only shows and hides it.
class WizardPage : public QWidget
{
    Q_OBJECT
public:
    using Page = wizard_pages::Page;
    using RailAction = wizard_pages::RailAction;

    WizardPage(Page page, QWidget* parent);

    Page page() const { return m_page; }
    virtual QString title() const = 0;
    virtual QString description() const = 0;
    virtual QString help() const = 0;
    // Whether the rail offers Help on this page.
    virtual bool offers_help() const { return true; }
    // Whether the first rail action takes the focus on showing: the page has no field of its
    // own to start on.
    virtual bool rail_takes_focus() const { return false; }
    // The rail's actions, top to bottom; Help is added by the wizard.
    virtual std::vector<RailAction> rail_actions() = 0;
    // The page's own check before it is shown; false (after saying why) keeps the wizard
    // where it is.
    virtual bool validate() { return true; }
    // Called with the body's usable width on showing and whenever it changes.
    virtual void fit_width(int width);

    // Shown: the page shows what it holds now and takes the focus.
    void enter();
    // Hidden again: its fields' leaving formatters stay quiet from now on.
    void leave() { m_active = false; }
    bool active() const { return m_active; }

protected:
    // What entering shows: lists redrawn from the working copy, the focus on the first field.
    virtual void refresh() {}
    // The page's one column, in the body's margins.
    QVBoxLayout* page_column();

private:
    Page m_page;
    bool m_active = false;
};

// A page of an open profile, bound to the wizard's working copy.
class ProfilePage : public WizardPage
{
    Q_OBJECT
public:
    ProfilePage(Page page, wizard_pages::Host& host, QWidget* parent);

    QString description() const override { return wizard_pages::description(page()); }
    QString help() const override { return wizard_pages::help(page()); }
    // The steps of the page table (the review adds "Save changes").
    std::vector<RailAction> rail_actions() override;

protected:
    wizard_pages::Host& host() const { return m_host; }
    ProfileDraft* draft() const { return m_host.draft(); }
    // The column of the page with the save status line at its top.
    QVBoxLayout* profile_column();
    QGroupBox* form_card(QWidget* parent, const QString& caption, double points);
    WrapButton* button(QWidget* parent, const QString& text, std::function<void()> command,
                       const char* role);
    // Formats the value when the user leaves the field, while this page is on show.
    void format_on_leaving(QLineEdit* field, ObservedText* value,
                           QString (*format)(const QString&));

private:
    wizard_pages::Host& m_host;
};

// Writes `format(value)` back when it differs: an unchanged field is no edit.
void write_formatted(ObservedText* value, QString (*format)(const QString&));

// The body's stack of pages, as large as the page on show: the pages left in it keep their
// widgets but take no room, so the body scrolls as far as the page on show reaches.
class PageStack : public QStackedWidget
{
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};
