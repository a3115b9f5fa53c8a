#pragma once

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>

#include "common/json.h"
#include "profiles/profile_draft.h"
#include "profiles/ui/wizard_page.h"
#include "widgets/section_page.h"

class DebouncedSaver;
class FamilySpacesPage;
class HeaderBand;
class ProgressWindow;
class QDialog;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ReviewPage;
class SupportPage;
class WheelScroller;
class WizardDialog;
class WrapButton;

// "Family Members": the household's seven family spaces, and the wizard that leads through one
// member's profile page by page. The wizard is the frame around its pages (the header, the
// side rail, the help window) and keeps the open profile: its working copy, stored as its
// unfinished entry 300 ms after the last keystroke, so nothing typed is lost by leaving a
// page, the section or the program, and no page is left while storing fails. Each page is a
// widget of its own, built once per opened profile, in a stack in the scrolling body.
class FamilyWizard : public SectionPage, private wizard_pages::Host
{
    Q_OBJECT
public:
    using Page = wizard_pages::Page;
    using Twin = wizard_pages::Twin;

    FamilyWizard(const SectionContext& context, QWidget* parent = nullptr);
    ~FamilyWizard() override;

    // For tests: how long the autosave waits after the last change.
    void set_autosave_delay(int milliseconds);

    Page current_page() const { return m_page; }
    // The open profile's working copy; none on the family page.
    ProfileDraft* draft() const override { return m_draft; }
    QString draft_key() const { return m_draft_key; }
    QString save_status() const;
    QString header_title() const;
    QString header_description() const;
    // The rail's buttons, top to bottom (Help last).
    QList<WrapButton*> rail_actions() const;
    WrapButton* rail_action(const QString& text) const;
    // The body's content: the page on show.
    QWidget* body() const;
    QScrollArea* scroller() const { return m_scroller; }
    QWidget* help_popup() const;
    QDialog* open_dialog() const;

    // Pages.
    bool show_family();
    void start(const std::optional<Json>& member = std::nullopt);
    void delete_profile(const Json& member);
    void show_details() { open_page(Page::Details); }
    void show_care_page() { open_page(Page::Care); }
    void show_allergies_page() { open_page(Page::Allergies); }
    void show_conditions_page() { open_page(Page::Conditions); }
    void show_support_page() { open_page(Page::Support); }
    void review() { open_page(Page::Review); }
    void save() override;
    void cancel();

    // Stores the unfinished entry now when it changed; false when storing failed.
    bool flush_draft(bool report_errors = false) override;
    void schedule_autosave() override;

    // The clinic names offered by clinic pickers: blank first, then every clinic of the
    // household, stored and open, sorted ignoring case.
    QStringList clinic_choices() const override;

    void show_page_help();
    void close_page_help();

    bool can_close() override;
    bool store_unfinished() override;
    void handle_window_close() override;

Q_SIGNALS:
    // A profile's "Delete Profile" finished (its boxes answered, or it failed).
    void deletion_finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The pages of the open profile, each made when first shown.
    struct ProfilePages;

    // What the pages ask of the wizard (wizard_pages::Host).
    ObservedText* save_status_line() const override { return m_save_status; }
    void show_error(const QString& text) override;
    // Opens a page of the profile; Family is "Save for later". The page on show is left only
    // when the working copy is stored and the new page's own check passes.
    void open_page(Page target) override;
    WizardDialog* new_dialog(const WizardDialog::Texts& texts) override;
    void scroll_to(const QWidget* widget) override;

    // Shows a page: header, rail and body.
    void show_page(WizardPage* page);
    void set_rail(const std::vector<WizardPage::RailAction>& actions, bool with_help);
    int usable_width() const;
    WizardPage* profile_page(Page page);
    // The family page when the records cannot be read.
    void show_unreadable();

    // The one store of the unfinished entry, shared by the timer and every page change.
    bool store_draft(bool report_errors);
    void set_status(const QString& text);
    void close_profile();

    std::optional<FamilyStore> m_store;
    Page m_page = Page::Family;
    std::optional<qint64> m_edit_id;
    QString m_draft_key;
    ProfileDraft* m_draft = nullptr;
    std::optional<Json> m_last_saved;

    DebouncedSaver* m_saver = nullptr;
    ObservedText* m_save_status;

    HeaderBand* m_header = nullptr;
    QScrollArea* m_scroller = nullptr;
    QStackedWidget* m_stack = nullptr;
    WheelScroller* m_wheel = nullptr;
    QWidget* m_rail = nullptr;
    QVBoxLayout* m_rail_layout = nullptr;
    FamilySpacesPage* m_family = nullptr;
    std::unique_ptr<ProfilePages> m_pages;
    WizardPage* m_shown = nullptr;
    QPointer<QDialog> m_help;
    QPointer<QWidget> m_focus_before_help;
    QPointer<WizardDialog> m_dialog;
    QPointer<ProgressWindow> m_progress;
};
