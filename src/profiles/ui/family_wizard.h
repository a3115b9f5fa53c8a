#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <span>

#include "common/json.h"
#include "profiles/profile_draft.h"
#include "widgets/section_page.h"

class ChoiceCombobox;
class DebouncedSaver;
class HeaderBand;
class QBoxLayout;
class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ProgressWindow;
class WrapButton;
class WizardDialog;
struct FieldSpec;

// "Family Members": the household's seven family spaces, and the wizard that leads through one
// member's profile page by page. While a profile is open, every change is kept as its
// unfinished entry 300 ms after the last keystroke, so nothing typed is lost by leaving a page,
// the section or the program.
class FamilyWizard : public SectionPage
{
    Q_OBJECT
public:
    enum class Page { Family, Details, Care, Allergies, Conditions, Support, Review };
    enum class Twin { Allergies, Conditions };

    FamilyWizard(const SectionContext& context, QWidget* parent = nullptr);
    ~FamilyWizard() override;

    // For tests: how long the autosave waits after the last change.
    void set_autosave_delay(int milliseconds);

    Page current_page() const { return m_page; }
    // The open profile's working copy; none on the family page.
    ProfileDraft* draft() const { return m_draft; }
    QString draft_key() const { return m_draft_key; }
    QString save_status() const;
    QString header_title() const;
    QString header_description() const;
    // The rail's buttons, top to bottom (Help last).
    QList<WrapButton*> rail_actions() const;
    WrapButton* rail_action(const QString& text) const;
    // The body's content: what the page on show holds.
    QWidget* body() const;
    QScrollArea* scroller() const { return m_scroller; }
    QWidget* help_popup() const;
    QDialog* open_dialog() const;

    // Pages.
    bool show_family();
    void start(const std::optional<Json>& member = std::nullopt);
    void delete_profile(const Json& member);
    void show_details();
    void show_care_page();
    void show_allergies_page() { show_twin_page(Twin::Allergies); }
    void show_conditions_page() { show_twin_page(Twin::Conditions); }
    void show_support_page();
    void review();
    void save();
    void cancel();

    // Stores the unfinished entry now when it changed; false when storing failed.
    bool flush_draft(bool report_errors = false);
    void schedule_autosave();

    // The allergy and condition twins.
    void toggle_choice(Twin twin, const QString& choice);
    void add_unlisted(Twin twin);
    void open_treatment(Twin twin, DraftEntry* entry);
    // Contacts and specialists.
    void add_contact();
    void remove_contact(DraftEntry* entry);
    void add_specialist();
    void open_specialist(DraftEntry* entry);

    // The clinic names offered by clinic pickers: blank first, then every clinic of the
    // household, stored and open, sorted ignoring case.
    QStringList clinic_choices() const;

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
    struct TwinLook;
    static const TwinLook& look(Twin twin);

    // The frame.
    void clear(const QString& title, const QString& help);
    WrapButton* page_action(const QString& text, std::function<void()> command,
                            const char* role = nullptr);
    WrapButton* button(QWidget* parent, const QString& text, std::function<void()> command,
                       const char* role = nullptr);
    void add_status_line(QBoxLayout* layout, double points = 11);
    void show_error(const QString& text);
    bool scroll_by_wheel(QWheelEvent* event);
    int usable_width() const;
    // A guarded page builder: stores first and stays put when that fails.
    bool enter_page(Page page, const QString& title, const QString& help);
    void add_profile_actions();

    // Family page.
    void draw_family(const Json& members, const std::map<QString, Json>& drafts);
    // The family page when the records cannot be read.
    void draw_unreadable();

    // Pages 1 and 2.
    void build_form_page(const char* heading, double heading_points, const char* card_title,
                         double caption_points, bool first_page);
    void make_fields(QGroupBox* card, std::span<const FieldSpec> fields);
    QGridLayout* insurance_row(QWidget* card);
    ChoiceCombobox* province_box(ObservedText* value, QWidget* parent);
    ChoiceCombobox* clinic_picker(QWidget* parent, ObservedText* value);
    // Formats the value when the user leaves the field, while its page and profile are open.
    void format_on_leaving(QLineEdit* field, ObservedText* value,
                           QString (*format)(const QString&));
    // Calls `apply` with the body's usable width now and whenever it changes, for the page
    // on show. Measured on the visible area: the content itself never shrinks below what the
    // last call asked for.
    void follow_width(std::function<void(int width)> apply);
    // The body's column, with the status line at its top on profile pages.
    QVBoxLayout* body_column(bool with_status);
    // Opens a page of the table (Family: "Save for later").
    void open_page(Page target);
    QGroupBox* form_card(QWidget* parent, const QString& caption, double points);

    // Right-hand columns of pages 1 and 2.
    void render_contacts();
    void render_specialists();

    // Pages 3 and 4.
    void show_twin_page(Twin twin);
    void render_twin(Twin twin);
    void refresh_choices(Twin twin);

    // The review.
    void build_review();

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
    // Counts page builds: a field's leaving formatter acts only on the page it was made for.
    int m_generation = 0;

    DebouncedSaver* m_saver = nullptr;
    ObservedText* m_save_status;
    double m_wheel_remainder = 0;

    HeaderBand* m_header = nullptr;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_rail = nullptr;
    QVBoxLayout* m_rail_layout = nullptr;
    WrapButton* m_help_button = nullptr;
    QString m_help_title;
    QString m_help_text;
    QPointer<QDialog> m_help;
    QPointer<QWidget> m_focus_before_help;
    QPointer<WizardDialog> m_dialog;
    QPointer<ProgressWindow> m_progress;

    // Widgets of the page on show.
    QHash<QString, QWidget*> m_inputs;
    QVBoxLayout* m_side_column = nullptr; // contacts or specialists
    QVBoxLayout* m_twin_list = nullptr;
    QHash<QString, WrapButton*> m_choice_buttons;
    std::function<void(int width)> m_width_follower;
};
