/*
 * Hosts the family profiles section: a header band, a scrolling stack of wizard pages and a
 * fixed-width rail of action buttons. It opens on the family spaces page. start opens a profile
 * built from a ProfileDraft and pages created on first visit, all reading m_draft and m_edit_id
 * through the Host interface. Each draft change schedules a debounced save under m_draft_key.
 * Moving between pages, closing and the final save first flush that draft, so a failed write keeps
 * the user where they are. show_page swaps the visible page and refreshes header, rail, scroll and
 * focus together, and close_profile tears a profile down before the spaces are shown again.
 */
#include "profiles/ui/family_wizard.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/text.h"
#include "profiles/member_deletion.h"
#include "profiles/ui/care_team_page.h"
#include "profiles/ui/details_page.h"
#include "profiles/ui/family_spaces_page.h"
#include "profiles/ui/health_list_page.h"
#include "profiles/ui/help_window.h"
#include "profiles/ui/review_page.h"
#include "profiles/ui/support_page.h"
#include "profiles/ui/wizard_dialog.h"
#include "widgets/accessibility.h"
#include "widgets/confirm_dialog.h"
#include "widgets/debounced_saver.h"
#include "widgets/header_band.h"
#include "widgets/house_emblem.h"
#include "widgets/message_boxes.h"
#include "widgets/progress_window.h"
#include "widgets/style.h"
#include "widgets/wheel_scroller.h"
#include "widgets/window_placement.h"
#include "widgets/wrap_button.h"

namespace {

const QString FAMILY_MEMBERS = QStringLiteral("Family Members");

// These status lines are written to m_save_status, which each WizardDialog also receives.
const QString STATUS_FRESH = QStringLiteral("Changes save automatically on this computer.");
const QString STATUS_RESTORED =
    QStringLiteral("Unfinished entry restored. Changes save automatically.");
const QString STATUS_SAVING = QStringLiteral("Saving…");
const QString STATUS_TIMES_MOVED =
    QStringLiteral("Saved. Dose times moved with the medicines that changed.");
const QString STATUS_SAVED = QStringLiteral("Saved automatically on this computer.");
const QString STATUS_FAILED =
    QStringLiteral("Could not save. Keep this window open and try again.");

// Pixels per single step of the body's vertical scrollbar.
constexpr int SCROLL_UNIT = 24;
// The rail keeps a fixed width, and rail buttons wrap their text at RAIL_WRAP pixels inside it.
constexpr int RAIL_WIDTH = 225;
constexpr int RAIL_WRAP = 160;

} // namespace

// Each slot stays null until profile_page first builds that page, and close_profile deletes only
// the slots that were built.
struct FamilyWizard::ProfilePages
{
    DetailsPage* details = nullptr;
    CareTeamPage* care = nullptr;
    HealthListPage* allergies = nullptr;
    HealthListPage* conditions = nullptr;
    SupportPage* support = nullptr;
    ReviewPage* review = nullptr;
};

FamilyWizard::FamilyWizard(const SectionContext& context, QWidget* parent)
    : SectionPage(parent), m_store(context.family),
      m_save_status(new ObservedText(STATUS_FRESH, this))
{
    setObjectName(QStringLiteral("familyWizard"));
    style::set_role(this, style::role::PAGE);
    // The debounced save calls store_draft without reporting, so background failures show only in
    // the status line, never as a dialog.
    m_saver = new DebouncedSaver([this] { return store_draft(false); }, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new HeaderBand(QStringLiteral("Family Profiles"), {}, this, 23);
    m_header->leading()->addWidget(new HouseEmblem(m_header), 0, Qt::AlignTop);
    m_header->title_label()->setMinimumWidth(180);
    // The home button's existing clicked connections to this wizard are dropped before the close
    // handler is connected.
    QPushButton* home = make_home_button(m_header);
    // Home leaves as the close box does: from a profile to the family spaces first.
    disconnect(home, &QPushButton::clicked, this, nullptr);
    connect(home, &QPushButton::clicked, this, &FamilyWizard::handle_window_close);
    m_header->trailing()->addWidget(home, 0, Qt::AlignTop);
    column->addWidget(m_header);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("wizardBody"));
    m_scroller->setWidgetResizable(true);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->verticalScrollBar()->setSingleStep(SCROLL_UNIT);
    style::set_role(m_scroller, style::role::PAGE);
    m_stack = new PageStack;
    m_stack->setObjectName(QStringLiteral("wizardPages"));
    style::set_role(m_stack, style::role::PAGE);
    m_scroller->setWidget(m_stack);
    // The pages follow the visible width.
    m_scroller->viewport()->installEventFilter(this);
    row->addWidget(m_scroller, 1);

    m_rail = new QWidget(this);
    m_rail->setObjectName(QStringLiteral("actionRail"));
    m_rail->setFixedWidth(RAIL_WIDTH);
    style::set_role(m_rail, style::role::PAGE);
    m_rail_layout = new QVBoxLayout(m_rail);
    m_rail_layout->setContentsMargins(12, 20, 16, 20);
    m_rail_layout->setSpacing(12);
    m_rail_layout->addStretch(1);
    row->addWidget(m_rail);
    column->addLayout(row, 1);

    // The wheel scrolls the body from anywhere in the wizard, widgets made later included.
    m_wheel = new WheelScroller(this, m_scroller);

    // The lambdas follow the field order of Actions: open, remove, retry, emergency_card,
    // export_records.
    m_family = new FamilySpacesPage(
        {[this](const std::optional<Json>& member) { start(member); },
         [this](const Json& member) { delete_profile(member); },
         [this] {
             // A retry that still cannot read the records shows the unreadable message again.
             if (!show_family())
                 show_unreadable();
         },
         [this](const Json& member) { Q_EMIT emergency_card_requested(text_field(member, "id")); },
         [this](const Json& member) { Q_EMIT export_requested(text_field(member, "id")); }},
        m_stack);
    m_stack->addWidget(m_family);
    // Without a store the family page is shown in its Empty state, with no rail actions.
    if (!m_store) {
        show_page(m_family);
        return;
    }
    if (!show_family())
        show_unreadable();
}

FamilyWizard::~FamilyWizard()
{
    // A pending save is cancelled so it cannot call store_draft while the wizard is being
    // destroyed.
    m_saver->cancel();
}

void FamilyWizard::set_autosave_delay(int milliseconds)
{
    // The replacement saver does not carry over a save scheduled on the old one.
    delete m_saver;
    m_saver = new DebouncedSaver([this] { return store_draft(false); }, this, milliseconds);
}

// ---- The frame ---------------------------------------------------------------------------

QString FamilyWizard::save_status() const
{
    return m_save_status->value();
}

QString FamilyWizard::header_title() const
{
    return m_header->title_label()->text();
}

QString FamilyWizard::header_description() const
{
    return m_header->description_label()->text();
}

// Only widget items are buttons; the trailing stretch has no widget, and qobject_cast of a null
// pointer gives null.
QList<WrapButton*> FamilyWizard::rail_actions() const
{
    QList<WrapButton*> buttons;
    for (int i = 0; i < m_rail_layout->count(); ++i) {
        if (auto* button = qobject_cast<WrapButton*>(m_rail_layout->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

WrapButton* FamilyWizard::rail_action(const QString& text) const
{
    for (WrapButton* button : rail_actions()) {
        // Matches on the button's label text, so it finds a rail action by the text the page gave
        // it.
        if (button->label_text() == text)
            return button;
    }
    return nullptr;
}

QWidget* FamilyWizard::body() const
{
    return m_stack->currentWidget();
}

QWidget* FamilyWizard::help_popup() const
{
    return m_help;
}

QDialog* FamilyWizard::open_dialog() const
{
    return m_dialog;
}

void FamilyWizard::show_error(const QString& text)
{
    boxes::show_error(window(), FAMILY_MEMBERS, text);
}

// For example, a viewport 800 pixels wide leaves 760 for the page.
int FamilyWizard::usable_width() const
{
    // The body column's side margins.
    return m_scroller->viewport()->width() - 40;
}

// with_help appends a Help button after the page's own actions.
void FamilyWizard::set_rail(const std::vector<WizardPage::RailAction>& actions, bool with_help)
{
    // The old buttons go after the event that asked for the new ones has finished with them.
    for (WrapButton* old : rail_actions()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto add = [this](const QString& text, std::function<void()> command, const char* role) {
        auto* made = new WrapButton(text, m_rail, Qt::AlignCenter, RAIL_WRAP);
        style::style_wizard_button(made, role ? role : style::role::WIZARD_PRIMARY);
        connect(made, &QPushButton::clicked, this, std::move(command));
        // The stretch after the buttons keeps them at the top.
        m_rail_layout->insertWidget(m_rail_layout->count() - 1, made);
    };
    for (const WizardPage::RailAction& action : actions)
        add(action.text, action.run, action.role);
    if (with_help)
        add(
            QStringLiteral("Help"), [this] { show_page_help(); }, style::role::WIZARD_SECONDARY);
    // Tab follows the rail from top to bottom, Help last.
    const QList<WrapButton*> buttons = rail_actions();
    // Chains each button to the next, giving a Tab order that matches the visual order.
    for (qsizetype i = 0; i + 1 < buttons.size(); ++i)
        setTabOrder(buttons[i], buttons[i + 1]);
}

// Steps run in a fixed order: close help, reset the wheel, leave the old page, clear focus, switch
// the stack, then refresh header and rail before the new page fits and enters.
void FamilyWizard::show_page(WizardPage* page)
{
    close_page_help();
    m_wheel->reset();
    // Showing the same page again, as after show_members, does not call leave on it.
    if (m_shown && m_shown != page)
        m_shown->leave();
    // The page takes the focus itself: hiding what had it must not pass it on by Tab.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
    m_shown = page;
    m_page = page->page();
    m_stack->setCurrentWidget(page);
    m_stack->updateGeometry();
    // Every page opens scrolled to its top.
    m_scroller->verticalScrollBar()->setValue(0);

    m_header->title_label()->setText(page->title());
    m_header->description_label()->setText(page->description());
    m_header->description_label()->setVisible(true);
    set_rail(page->rail_actions(), page->offers_help());
    accessibility::announce_title(window());

    // The page gets the current width before it enters.
    page->fit_width(usable_width());
    page->enter();
    if (page->rail_takes_focus()) {
        // The layout would show the new button only later, and a hidden one takes no focus.
        if (QWidget* first = rail_actions().value(0)) {
            first->show();
            first->setFocus(Qt::OtherFocusReason);
        }
    }
}

bool FamilyWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_scroller->viewport() && m_shown)
        m_shown->fit_width(usable_width());
    return SectionPage::eventFilter(watched, event);
}

void FamilyWizard::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves as the close box does: from a profile to the family spaces first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        handle_window_close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Scrolls so the widget sits 60 pixels below the top, clamped at 0. A widget at y 200 scrolls to
// 140; one at y 30 scrolls to 0.
void FamilyWizard::scroll_to(const QWidget* widget)
{
    const int offset = widget->mapTo(m_stack, QPoint(0, 0)).y();
    m_scroller->verticalScrollBar()->setValue(std::max(0, offset - 60));
}

// Only one dialog at a time: while one is open it is raised and nullptr is returned, so callers
// must check the result. The closed signal clears m_dialog.
WizardDialog* FamilyWizard::new_dialog(const WizardDialog::Texts& texts)
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return nullptr;
    }
    auto* dialog = new WizardDialog(this, texts, m_save_status);
    m_dialog = dialog;
    connect(dialog, &WizardDialog::closed, this, [this] { m_dialog = nullptr; });
    return dialog;
}

// ---- Help popup --------------------------------------------------------------------------

void FamilyWizard::show_page_help()
{
    // A second request brings the existing popup forward instead of opening another.
    if (m_help) {
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    const QString title = m_shown ? m_shown->title() : QString();
    const QString help = m_shown ? m_shown->help() : QString();
    m_focus_before_help = QApplication::focusWidget();
    // Owned by the wizard, so it never outlives the page it explains.
    auto* popup = new HelpWindow(title, help, this);
    connect(popup->close_button(), &QPushButton::clicked, this, &FamilyWizard::close_page_help);
    connect(popup, &QDialog::rejected, this, &FamilyWizard::close_page_help);

    const QRect screen = screen_rect_for(window());
    // 580 by 360, shrunk to fit the screen; on a screen 500 pixels wide the width becomes 460.
    popup->resize(std::min(580, screen.width() - 40), std::min(360, screen.height() - 80));
    place_over_owner(popup, window(), 50);
    m_help = popup;
    popup->show();
    popup->raise();
    popup->activateWindow();
    popup->close_button()->setFocus(Qt::OtherFocusReason);
}

void FamilyWizard::close_page_help()
{
    if (!m_help)
        return;
    QDialog* popup = m_help;
    // m_help is cleared before hiding, so a second call from either connection returns at the
    // guard.
    m_help = nullptr;
    popup->hide();
    popup->deleteLater();
    // Focus goes back to the widget that had it before Help opened.
    if (m_focus_before_help) {
        m_focus_before_help->activateWindow();
        m_focus_before_help->setFocus(Qt::OtherFocusReason);
    }
    m_focus_before_help = nullptr;
}

// ---- The family page ---------------------------------------------------------------------

bool FamilyWizard::show_family()
{
    // A draft that cannot be written keeps the current page; false tells the caller nothing
    // changed.
    if (!flush_draft(true))
        return false;
    Json members;
    std::map<QString, Json> drafts;
    // The store is read before close_profile, so a failed read leaves an open profile and its
    // draft untouched.
    try {
        members = m_store->members();
        drafts = m_store->drafts();
    } catch (const std::exception& e) {
        show_error(qs(e.what()));
        return false;
    }
    close_profile();
    m_family->show_members(members, drafts);
    show_page(m_family);
    return true;
}

void FamilyWizard::show_unreadable()
{
    // Never empty spaces that would look as if everyone were gone: say so and offer a retry.
    close_profile();
    m_family->show_unreadable();
    show_page(m_family);
}

void FamilyWizard::delete_profile(const Json& member)
{
    const QString name = text_field(member, "name");
    const QString message =
        QStringLiteral("Delete the profile for %1?\n\n"
                       "This removes their personal and health information, contacts, "
                       "medications, appointments, health readings, imported medical documents, "
                       "and unfinished entries.\n\n"
                       "A safety backup of your Tillbrook data will be created before deletion. "
                       "You can restore it through Backup & Restore; restoring replaces the "
                       "entire database.\n\n"
                       "Other family profiles will stay in place.")
            .arg(name);
    // deletion_finished is emitted on every outcome: cancelled, failed or done.
    if (!confirm_action(this, QStringLiteral("Delete Member Profile"), message,
                        QStringLiteral("Delete Profile"))) {
        Q_EMIT deletion_finished();
        return;
    }
    // The safety backup holds every document: it runs off the event loop behind the
    // progress window, so the window keeps painting.
    const FamilyStore store = *m_store;
    const Json id = member.value("id", Json());
    m_progress = run_with_progress(
        this, QStringLiteral("Deleting profile"), [store, id] { return delete_member(store, id); },
        [this, name](const BackgroundResult<QString>& result) {
            if (m_progress) {
                m_progress->finish();
                m_progress->deleteLater();
            }
            if (!result.value) {
                show_error(result.error);
            } else {
                // The spaces are redrawn before the confirmation so the deleted member is already
                // gone behind it.
                show_family();
                boxes::show_info(window(), QStringLiteral("Profile deleted"),
                                 QStringLiteral("%1's profile was deleted.\n\n"
                                                "Safety backup saved to:\n%2")
                                     .arg(name, QDir::toNativeSeparators(*result.value)));
            }
            Q_EMIT deletion_finished();
        });
}

// ---- Closing -----------------------------------------------------------------------------

bool FamilyWizard::can_close()
{
    // Closing must write the draft, reporting any failure.
    return flush_draft(true);
}

bool FamilyWizard::store_unfinished()
{
    // Writes the draft without dialogs; failure shows only in the status line.
    return flush_draft(false);
}

void FamilyWizard::handle_window_close()
{
    // From the spaces the whole section closes; from a profile the draft is written and the spaces
    // shown, or nothing happens if writing fails.
    if (m_page == Page::Family) {
        Q_EMIT close_requested();
        return;
    }
    if (can_close())
        show_family();
}

void FamilyWizard::cancel()
{
    if (can_close())
        show_family();
}

// ---- The unfinished entry ----------------------------------------------------------------

void FamilyWizard::set_status(const QString& text)
{
    // Sets only when the text differs, so an unchanged status is not set again.
    if (m_save_status->value() != text)
        m_save_status->set(text);
}

void FamilyWizard::schedule_autosave()
{
    // With no profile open there is nothing to save.
    if (!m_draft)
        return;
    // The line says Saving at once, while the write waits for the debounce.
    set_status(STATUS_SAVING);
    m_saver->schedule();
}

bool FamilyWizard::flush_draft(bool report_errors)
{
    // Cancelling first means the pending timer cannot write the same snapshot again right after.
    m_saver->cancel();
    return store_draft(report_errors);
}

bool FamilyWizard::store_draft(bool report_errors)
{
    if (!m_draft)
        return true;
    const Json snapshot = m_draft->snapshot();
    // A snapshot equal to the last one written is not sent to the store. If the user types a
    // change and undoes it, the status goes from Saving back to Saved with no write.
    if (m_last_saved && snapshot == *m_last_saved) {
        // Nothing new was typed: the line says again what was true before.
        if (m_save_status->value() == STATUS_SAVING)
            set_status(STATUS_SAVED);
        return true;
    }
    try {
        m_store->save_draft(m_draft_key, snapshot);
    } catch (const std::exception& e) {
        // m_last_saved stays as it was, so the next attempt tries the write again.
        set_status(STATUS_FAILED);
        if (report_errors)
            show_error(qs(e.what()));
        return false;
    }
    m_last_saved = snapshot;
    set_status(STATUS_SAVED);
    return true;
}

// ---- The open profile --------------------------------------------------------------------

void FamilyWizard::close_profile()
{
    // The pending save is cancelled first so it cannot write a draft that is being dropped.
    m_saver->cancel();
    if (m_pages) {
        // The pages go once the event that closed the profile has finished with them.
        for (WizardPage* page :
             {static_cast<WizardPage*>(m_pages->details), static_cast<WizardPage*>(m_pages->care),
              static_cast<WizardPage*>(m_pages->allergies),
              static_cast<WizardPage*>(m_pages->conditions),
              static_cast<WizardPage*>(m_pages->support),
              static_cast<WizardPage*>(m_pages->review)}) {
            if (!page)
                continue;
            page->leave();
            // A page being removed must not stay current in the stack, so the spaces page takes
            // its place.
            if (m_shown == page) {
                m_stack->setCurrentWidget(m_family);
                m_shown = m_family;
            }
            m_stack->removeWidget(page);
            page->hide();
            page->setParent(nullptr);
            page->deleteLater();
        }
        m_pages.reset();
    }
    if (m_draft) {
        // Disconnecting stops the old draft's changed signal from scheduling saves for whatever
        // opens next.
        m_draft->disconnect(this);
        m_draft->deleteLater();
    }
    m_draft = nullptr;
    m_last_saved.reset();
    m_edit_id.reset();
    // Callers show a page afterwards; close_profile itself does not call show_page.
    m_draft_key.clear();
}

void FamilyWizard::start(const std::optional<Json>& member)
{
    // The open draft is written, reporting errors, before another profile replaces it.
    if (!flush_draft(true))
        return;
    std::map<QString, Json> drafts;
    try {
        // A new profile with every space taken only refreshes the spaces.
        if (!member && m_store->members().size() >= MAX_MEMBERS) {
            show_family();
            return;
        }
        drafts = m_store->drafts();
    } catch (const std::exception& e) {
        show_error(qs(e.what()));
        return;
    }
    // The same keys the spaces page uses, so the card's Continue label and the restored draft
    // agree.
    const QString key =
        member ? QStringLiteral("member:") + text_field(*member, "id") : QStringLiteral("new");
    const auto found = drafts.find(key);
    const bool restored = found != drafts.end();
    // The profile closes only after the store reads succeed, so a failure leaves the current one
    // open.
    close_profile();
    m_draft_key = key;
    // m_edit_id is set only when editing a member, defaulting to 0 if the member has no id.
    if (member)
        m_edit_id = member->value("id", qint64(0));
    m_draft = new ProfileDraft(restored ? found->second : Json(), member ? *member : Json(), this);
    connect(m_draft, &ProfileDraft::changed, this, &FamilyWizard::schedule_autosave);
    m_pages = std::make_unique<ProfilePages>();
    // The starting snapshot counts as saved, so nothing is written until the user changes
    // something.
    m_last_saved = m_draft->snapshot();
    set_status(restored ? STATUS_RESTORED : STATUS_FRESH);
    show_details();
}

WizardPage* FamilyWizard::profile_page(Page page)
{
    // With no profile open there are no profile pages to give.
    if (!m_pages)
        return nullptr;
    // Builds the page on first request and adds it to the stack once; later calls return the same
    // page.
    auto made = [this](auto*& slot, auto make) -> WizardPage* {
        if (!slot) {
            slot = make();
            m_stack->addWidget(slot);
        }
        return slot;
    };
    Host& host = *this;
    switch (page) {
    case Page::Details:
        // DetailsPage is told whether this is an existing member or a new profile.
        return made(m_pages->details,
                    [&] { return new DetailsPage(host, m_edit_id.has_value(), m_stack); });
    case Page::Care:
        return made(m_pages->care, [&] { return new CareTeamPage(host, m_stack); });
    case Page::Allergies:
        return made(m_pages->allergies,
                    [&] { return new HealthListPage(Twin::Allergies, host, m_stack); });
    case Page::Conditions:
        return made(m_pages->conditions,
                    [&] { return new HealthListPage(Twin::Conditions, host, m_stack); });
    case Page::Support:
        return made(m_pages->support, [&] { return new SupportPage(host, m_stack); });
    case Page::Review:
        return made(m_pages->review, [&] { return new ReviewPage(host, m_stack); });
    case Page::Family:
        break;
    }
    return nullptr;
}

void FamilyWizard::open_page(Page target)
{
    // Going to the spaces means "Save for later": write the draft, then show the spaces.
    if (target == Page::Family) {
        cancel(); // "Save for later"
        return;
    }
    WizardPage* page = profile_page(target);
    // The target page must pass validate and the draft must be written before the page is shown.
    if (!page || !page->validate() || !flush_draft(true))
        return;
    show_page(page);
}

QStringList FamilyWizard::clinic_choices() const
{
    return household_clinics(*m_store, m_draft);
}

void FamilyWizard::save()
{
    // The draft is written first, so a failing store stops here with the profile still open.
    if (!m_draft || !flush_draft(true))
        return;
    int moved = 0;
    try {
        // moved receives the number of dose times moved, which picks the status line below.
        m_store->save(m_draft->snapshot(true), m_edit_id, m_draft_key, &moved);
    } catch (const std::exception& e) {
        show_error(qs(e.what()));
        return;
    }
    // With the draft gone, the flush inside show_family writes nothing.
    close_profile();
    if (moved > 0)
        set_status(STATUS_TIMES_MOVED);
    if (!show_family())
        show_unreadable(); // saved, but the spaces cannot be drawn: never a dead review
}
