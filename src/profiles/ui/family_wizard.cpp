#include "profiles/ui/family_wizard.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "common/errors.h"
#include "common/text.h"
#include "profiles/member_deletion.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/wizard_dialog.h"
#include "widgets/accessibility.h"
#include "widgets/confirm_dialog.h"
#include "widgets/debounced_saver.h"
#include "widgets/header_band.h"
#include "widgets/house_emblem.h"
#include "widgets/message_boxes.h"
#include "widgets/progress_window.h"
#include "widgets/style.h"
#include "widgets/window_placement.h"
#include "widgets/wrap_button.h"

namespace {

const QString FAMILY_MEMBERS = QStringLiteral("Family Members");
const QString FAMILY_PROFILES = QStringLiteral("Family Profiles");

const QString STATUS_FRESH = QStringLiteral("Changes save automatically on this computer.");
const QString STATUS_RESTORED =
    QStringLiteral("Unfinished entry restored. Changes save automatically.");
const QString STATUS_SAVING = QStringLiteral("Saving…");
const QString STATUS_SAVED = QStringLiteral("Saved automatically on this computer.");
const QString STATUS_FAILED =
    QStringLiteral("Could not save. Keep this window open and try again.");

constexpr int SCROLL_UNIT = 24;
constexpr int RAIL_WIDTH = 225;
constexpr int RAIL_WRAP = 160;

// The header description of each page title; other titles show their help text.
const std::map<QString, QString>& descriptions()
{
    static const std::map<QString, QString> table{
        {QStringLiteral("Family setup wizard"),
         QStringLiteral("Page 1 of 5 · Personal and contact information.")},
        {QStringLiteral("Edit family member"),
         QStringLiteral("Page 1 of 5 · Personal and contact information.")},
        {QStringLiteral("Doctors & Specialists"), QStringLiteral("Page 2 of 5 · Your care team.")},
        {QStringLiteral("Allergies"),
         QStringLiteral("Page 3 of 5 · Allergies and reaction instructions.")},
        {QStringLiteral("Medical Conditions"),
         QStringLiteral("Page 4 of 5 · Conditions and care instructions.")},
        {QStringLiteral("Care & Support Needs"),
         QStringLiteral("Page 5 of 5 · Daily care and support.")},
        {QStringLiteral("Review family member"),
         QStringLiteral("Review your profile before saving.")},
    };
    return table;
}

QString family_help(int count)
{
    return QStringLiteral("%1 of %2 profiles created. Select a name to update their information, "
                          "or choose New Family Profile to add someone.")
        .arg(count)
        .arg(MAX_MEMBERS);
}

} // namespace

FamilyWizard::FamilyWizard(const SectionContext& context, QWidget* parent)
    : SectionPage(parent), m_store(context.family),
      m_save_status(new ObservedText(STATUS_FRESH, this))
{
    setObjectName(QStringLiteral("familyWizard"));
    style::set_role(this, style::role::PAGE);
    m_saver = new DebouncedSaver([this] { return store_draft(false); }, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new HeaderBand(FAMILY_PROFILES, {}, this, 23);
    m_header->leading()->addWidget(new HouseEmblem(m_header), 0, Qt::AlignTop);
    m_header->title_label()->setMinimumWidth(180);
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
    qApp->installEventFilter(this);

    if (!m_store) {
        clear(FAMILY_PROFILES, family_help(0));
        return;
    }
    if (!show_family())
        draw_unreadable();
}

FamilyWizard::~FamilyWizard()
{
    qApp->removeEventFilter(this);
    m_saver->cancel();
}

void FamilyWizard::set_autosave_delay(int milliseconds)
{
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
        if (button->label_text() == text)
            return button;
    }
    return nullptr;
}

QWidget* FamilyWizard::body() const
{
    return m_scroller->widget();
}

QWidget* FamilyWizard::help_popup() const
{
    return m_help;
}

QDialog* FamilyWizard::open_dialog() const
{
    return m_dialog;
}

WrapButton* FamilyWizard::button(QWidget* parent, const QString& text,
                                 std::function<void()> command, const char* role)
{
    auto* made = new WrapButton(text, parent);
    style::style_wizard_button(made, role ? role : style::role::WIZARD_PRIMARY);
    connect(made, &QPushButton::clicked, this, std::move(command));
    return made;
}

WrapButton* FamilyWizard::page_action(const QString& text, std::function<void()> command,
                                      const char* role)
{
    auto* made = new WrapButton(text, m_rail, Qt::AlignCenter, RAIL_WRAP);
    style::style_wizard_button(made, role ? role : style::role::WIZARD_PRIMARY);
    connect(made, &QPushButton::clicked, this, std::move(command));
    // Help stays last; the stretch after it keeps the actions at the top.
    const int at =
        m_help_button ? m_rail_layout->indexOf(m_help_button) : m_rail_layout->count() - 1;
    m_rail_layout->insertWidget(at, made);
    // Tab follows the rail from top to bottom, Help last.
    const QList<WrapButton*> actions = rail_actions();
    for (qsizetype i = 0; i + 1 < actions.size(); ++i)
        setTabOrder(actions[i], actions[i + 1]);
    return made;
}

void FamilyWizard::clear(const QString& title, const QString& help)
{
    close_page_help();
    m_wheel_remainder = 0;
    ++m_generation;
    m_inputs.clear();
    m_choice_buttons.clear();
    m_side_column = nullptr;
    m_twin_list = nullptr;
    m_width_follower = nullptr;

    // The old page goes after the event that asked for the new one has finished with it.
    auto discard = [](QWidget* old) {
        if (!old)
            return;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    };
    discard(m_scroller->takeWidget());
    for (WrapButton* action : rail_actions())
        discard(action);
    m_help_button = nullptr;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("wizardContent"));
    style::set_role(content, style::role::PAGE);
    m_scroller->setWidget(content);
    m_scroller->verticalScrollBar()->setValue(0);

    m_header->title_label()->setText(title);
    m_help_title = title;
    m_help_text = help;
    QString description;
    if (title == FAMILY_PROFILES) {
        description = help.left(help.indexOf(QStringLiteral(". "))) + u'.';
    } else {
        const auto found = descriptions().find(title);
        description = found != descriptions().end() ? found->second : help;
    }
    m_header->description_label()->setText(description);
    m_header->description_label()->setVisible(true);
    if (title != FAMILY_PROFILES) {
        m_help_button = page_action(
            QStringLiteral("Help"), [this] { show_page_help(); }, style::role::WIZARD_SECONDARY);
    }
    accessibility::announce_title(window());
}

void FamilyWizard::add_status_line(QBoxLayout* layout, double points)
{
    auto* line = new QLabel(m_save_status->value());
    line->setObjectName(QStringLiteral("statusLine"));
    style::style_label(line, points, false, style::BODY_TEXT);
    connect(m_save_status, &ObservedText::changed, line, &QLabel::setText);
    layout->addWidget(line);
}

void FamilyWizard::show_error(const QString& text)
{
    boxes::show_error(window(), FAMILY_MEMBERS, text);
}

void FamilyWizard::follow_width(std::function<void(int width)> apply)
{
    m_width_follower = std::move(apply);
    m_width_follower(usable_width());
}

int FamilyWizard::usable_width() const
{
    // The body column's side margins.
    return m_scroller->viewport()->width() - 40;
}

bool FamilyWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_scroller->viewport() && m_width_follower) {
        m_width_follower(usable_width());
        return false;
    }
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget))
            return scroll_by_wheel(static_cast<QWheelEvent*>(event));
    }
    return SectionPage::eventFilter(watched, event);
}

bool FamilyWizard::scroll_by_wheel(QWheelEvent* event)
{
    QScrollBar* bar = m_scroller->verticalScrollBar();
    const QWidget* content = m_scroller->widget();
    if (!content || content->height() <= m_scroller->viewport()->height()) {
        m_wheel_remainder = 0;
        return true;
    }
    m_wheel_remainder += -event->angleDelta().y() / 120.0 * 3;
    const double whole = std::trunc(m_wheel_remainder);
    m_wheel_remainder -= whole;
    bar->setValue(bar->value() + static_cast<int>(whole) * SCROLL_UNIT);
    return true;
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

// ---- Help popup --------------------------------------------------------------------------

void FamilyWizard::show_page_help()
{
    if (m_help) {
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    m_focus_before_help = QApplication::focusWidget();
    // Owned by the wizard, so it never outlives the page it explains.
    auto* popup = new QDialog(this);
    popup->setObjectName(QStringLiteral("helpPopup"));
    popup->setWindowTitle(QStringLiteral("Help"));
    popup->setWindowModality(Qt::ApplicationModal);
    popup->setMinimumSize(360, 260);
    popup->setSizeGripEnabled(true);
    style::set_role(popup, style::role::PAGE);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new HeaderBand(m_help_title, {}, popup, 17);
    band->title_label()->setMinimumWidth(150);
    column->addWidget(band);

    auto* text = new QTextEdit(popup);
    text->setObjectName(QStringLiteral("helpText"));
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(style::font(12));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    style::set_role(text, style::role::READING_PANE);
    text->setAccessibleName(QStringLiteral("Help for %1").arg(m_help_title));
    QTextCursor cursor(text->document());
    QTextBlockFormat paragraph;
    paragraph.setBottomMargin(10);
    const QStringList paragraphs = m_help_text.split(QStringLiteral("\n\n"));
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.setBlockFormat(paragraph);
        cursor.insertText(paragraphs[i]);
    }
    text->moveCursor(QTextCursor::Start); // read from the top
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 14, 12, 10);
    body->addWidget(text);
    column->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 6, 20, 16);
    footer->addStretch(1);
    auto* close_help = new QPushButton(QStringLiteral("Close Help"), popup);
    close_help->setObjectName(QStringLiteral("closeHelpButton"));
    style::style_accent_button(close_help);
    close_help->setAutoDefault(false);
    footer->addWidget(close_help);
    column->addLayout(footer);
    connect(close_help, &QPushButton::clicked, this, &FamilyWizard::close_page_help);
    connect(popup, &QDialog::rejected, this, &FamilyWizard::close_page_help);

    const QRect screen = screen_rect_for(window());
    popup->resize(std::min(580, screen.width() - 40), std::min(360, screen.height() - 80));
    place_over_owner(popup, window(), 50);
    m_help = popup;
    popup->show();
    popup->raise();
    popup->activateWindow();
    close_help->setFocus(Qt::OtherFocusReason);
}

void FamilyWizard::close_page_help()
{
    if (!m_help)
        return;
    QDialog* popup = m_help;
    m_help = nullptr;
    popup->hide();
    popup->deleteLater();
    if (m_focus_before_help) {
        m_focus_before_help->activateWindow();
        m_focus_before_help->setFocus(Qt::OtherFocusReason);
    }
    m_focus_before_help = nullptr;
}

// ---- The family page ---------------------------------------------------------------------

bool FamilyWizard::show_family()
{
    if (!flush_draft(true))
        return false;
    Json members;
    std::map<QString, Json> drafts;
    try {
        members = m_store->members();
        drafts = m_store->drafts();
    } catch (const std::exception& e) {
        show_error(qs(e.what()));
        return false;
    }
    close_profile();
    draw_family(members, drafts);
    return true;
}

void FamilyWizard::draw_unreadable()
{
    // Never empty spaces that would look as if everyone were gone: say so and offer a retry.
    close_profile();
    m_page = Page::Family;
    clear(FAMILY_PROFILES, QStringLiteral("The family profiles could not be read. Choose Try "
                                          "again in a moment."));
    page_action(QStringLiteral("Try again"), [this] {
        if (!show_family())
            draw_unreadable();
    });
    QVBoxLayout* column = body_column(false);
    auto* line = new QLabel(QStringLiteral("The family profiles could not be read just now. "
                                           "Choose Try again. If this keeps happening, restore "
                                           "your latest backup in Backup & Restore."),
                            body());
    line->setObjectName(QStringLiteral("unreadableLine"));
    style::style_label(line, 12, false, style::BODY_TEXT);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addStretch(1);
}

void FamilyWizard::draw_family(const Json& members, const std::map<QString, Json>& drafts)
{
    m_page = Page::Family;
    const int count = static_cast<int>(members.size());
    clear(FAMILY_PROFILES, family_help(count));
    const auto new_entry = drafts.find(QStringLiteral("new"));
    const bool has_new = new_entry != drafts.end();
    if (count < MAX_MEMBERS) {
        page_action(has_new ? QStringLiteral("Continue Draft Profile")
                            : QStringLiteral("Add Family Profile"),
                    [this] { start(); });
    }

    auto* content = body();
    QVBoxLayout* column = body_column(false);
    if (count >= MAX_MEMBERS) {
        auto* full = new QLabel(
            QStringLiteral(
                "All seven profiles are in use. Select a profile to update its details."),
            content);
        full->setObjectName(QStringLiteral("allInUse"));
        style::style_label(full, 12, false, style::BODY_TEXT);
        full->setWordWrap(true);
        column->addWidget(full);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(7);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    for (int i = 0; i < MAX_MEMBERS; ++i) {
        auto* card = new QFrame(content);
        card->setObjectName(QStringLiteral("familySpace%1").arg(i + 1));
        style::set_role(card, style::role::CARD);
        auto* card_column = new QVBoxLayout(card);
        card_column->setContentsMargins(1, 1, 1, 1);
        card_column->setSpacing(0);
        auto* stripe = new QFrame(card);
        stripe->setObjectName(QStringLiteral("stripe"));
        stripe->setFixedHeight(5);
        style::fill_colour(stripe, QColor(QLatin1String(style::SLOT_COLOURS[i])));
        accessibility::mark_decorative(stripe);
        card_column->addWidget(stripe);

        const Json* member = i < count ? &members[static_cast<size_t>(i)] : nullptr;
        QString label;
        if (member) {
            const QString key = QStringLiteral("member:") + text_field(*member, "id");
            label = text_field(*member, "name") + QStringLiteral("\n\n") +
                    (drafts.count(key) ? QStringLiteral("Continue Editing")
                                       : QStringLiteral("Edit Profile"));
        } else if (i == count && has_new) {
            QString name = text_field(new_entry->second, "name").trimmed();
            if (name.isEmpty())
                name = QStringLiteral("Draft Family Profile");
            label = name + QStringLiteral("\n\nContinue Profile");
        } else {
            label = QStringLiteral("New Family Profile\n\nAdd Profile");
        }
        auto* open =
            new WrapButton(QStringLiteral("♟  ") + label, card, Qt::AlignLeft | Qt::AlignTop);
        open->setObjectName(QStringLiteral("spaceButton"));
        style::style_wizard_button(open, style::role::FAMILY_SPACE);
        open->setAccessibleName(
            QStringLiteral("Family space %1: %2")
                .arg(i + 1)
                .arg(QString(label).replace(QStringLiteral("\n\n"), QStringLiteral(", "))));
        open->setMinimumHeight(QFontMetrics(open->font()).lineSpacing() * 5 + 18);
        const std::optional<Json> chosen =
            member ? std::optional<Json>(*member) : std::optional<Json>();
        connect(open, &QPushButton::clicked, this, [this, chosen] { start(chosen); });
        card_column->addWidget(open, 1);
        if (member) {
            auto* remove_row = new QHBoxLayout;
            remove_row->setContentsMargins(10, 0, 10, 10);
            const Json held = *member;
            auto* remove = button(
                card, QStringLiteral("Delete Profile"), [this, held] { delete_profile(held); },
                style::role::WIZARD_REMOVE);
            remove->setObjectName(QStringLiteral("deleteProfileButton"));
            remove->setAccessibleName(
                QStringLiteral("Delete Profile of %1").arg(text_field(*member, "name")));
            remove_row->addWidget(remove);
            card_column->addLayout(remove_row);
        }
        grid->addWidget(card, i / 3, i % 3);
    }
    column->addLayout(grid);
    column->addStretch(1);
    if (QWidget* first = rail_actions().value(0))
        first->setFocus(Qt::OtherFocusReason);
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
    return flush_draft(true);
}

bool FamilyWizard::store_unfinished()
{
    return flush_draft(false);
}

void FamilyWizard::handle_window_close()
{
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
    if (m_save_status->value() != text)
        m_save_status->set(text);
}

void FamilyWizard::schedule_autosave()
{
    if (!m_draft)
        return;
    set_status(STATUS_SAVING);
    m_saver->schedule();
}

bool FamilyWizard::flush_draft(bool report_errors)
{
    m_saver->cancel();
    return store_draft(report_errors);
}

bool FamilyWizard::store_draft(bool report_errors)
{
    if (!m_draft)
        return true;
    const Json snapshot = m_draft->snapshot();
    if (m_last_saved && snapshot == *m_last_saved) {
        // Nothing new was typed: the line says again what was true before.
        if (m_save_status->value() == STATUS_SAVING)
            set_status(STATUS_SAVED);
        return true;
    }
    try {
        m_store->save_draft(m_draft_key, snapshot);
    } catch (const std::exception& e) {
        set_status(STATUS_FAILED);
        if (report_errors)
            show_error(qs(e.what()));
        return false;
    }
    m_last_saved = snapshot;
    set_status(STATUS_SAVED);
    return true;
}

void FamilyWizard::close_profile()
{
    m_saver->cancel();
    if (m_draft) {
        m_draft->disconnect(this);
        m_draft->deleteLater();
    }
    m_draft = nullptr;
    m_last_saved.reset();
    m_edit_id.reset();
    m_draft_key.clear();
}

void FamilyWizard::start(const std::optional<Json>& member)
{
    if (!flush_draft(true))
        return;
    std::map<QString, Json> drafts;
    try {
        if (!member && m_store->members().size() >= MAX_MEMBERS) {
            show_family();
            return;
        }
        drafts = m_store->drafts();
    } catch (const std::exception& e) {
        show_error(qs(e.what()));
        return;
    }
    const QString key =
        member ? QStringLiteral("member:") + text_field(*member, "id") : QStringLiteral("new");
    const auto found = drafts.find(key);
    const bool restored = found != drafts.end();
    close_profile();
    m_draft_key = key;
    if (member)
        m_edit_id = member->value("id", qint64(0));
    m_draft = new ProfileDraft(restored ? found->second : Json(), member ? *member : Json(), this);
    connect(m_draft, &ProfileDraft::changed, this, &FamilyWizard::schedule_autosave);
    connect(m_draft, &ProfileDraft::names_changed, this, [this](ProfileDraft::List list) {
        if (list == ProfileDraft::List::Allergies)
            refresh_choices(Twin::Allergies);
        else if (list == ProfileDraft::List::Conditions)
            refresh_choices(Twin::Conditions);
    });
    m_last_saved = m_draft->snapshot();
    set_status(restored ? STATUS_RESTORED : STATUS_FRESH);
    show_details();
}

bool FamilyWizard::enter_page(Page page, const QString& title, const QString& help)
{
    if (!m_draft || !flush_draft(true))
        return false;
    m_page = page;
    clear(title, help);
    return true;
}

// ---- Review and saving -------------------------------------------------------------------

void FamilyWizard::review()
{
    if (!m_draft)
        return;
    Json clean;
    const Json trimmed = m_draft->snapshot(true);
    try {
        clean = validate_member(trimmed);
    } catch (const ValidationError& e) {
        QString sentence = qs(e.what());
        // The wizard has no page for medications: say where to put it right.
        Json without_medications = trimmed;
        without_medications["medications"] = Json::array();
        try {
            validate_member(without_medications);
            sentence += QStringLiteral("\n\nOpen Medications to correct this medicine.");
        } catch (const std::exception&) {
        }
        boxes::show_warning(window(), QStringLiteral("Please check the details"), sentence);
        return;
    }
    m_draft->take_normalised(clean);
    if (!enter_page(Page::Review, QStringLiteral("Review family member"),
                    QStringLiteral("Check the information below. Use the Edit buttons to change "
                                   "any section, then choose Save changes to save the profile.")))
        return;
    add_profile_actions();
    page_action(QStringLiteral("Save changes"), [this] { save(); });
    build_review();
}

void FamilyWizard::build_review()
{
    auto* content = body();
    QVBoxLayout* outer = body_column(false);
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("reviewCard"));
    style::set_role(card, style::role::DETAILS_BOX);
    card->setMaximumWidth(700); // lines wrap at 620: no wider than they read
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(4);
    outer->addWidget(card);
    outer->addStretch(1);

    auto line = [&](const QString& text, const char* colour = style::INK) {
        auto* shown = new QLabel(text, card);
        style::style_label(shown, 14, false, colour);
        shown->setWordWrap(true);
        shown->setMaximumWidth(620);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(shown);
    };
    auto heading = [&](const QString& text) {
        auto* shown = new QLabel(text, card);
        style::style_label(shown, 17, true);
        shown->setContentsMargins(0, 12, 0, 2);
        column->addWidget(shown);
    };
    auto shown_value = [](const QString& value) {
        return value.isEmpty() ? QStringLiteral("Not entered") : value;
    };
    auto caption = [](const char* label) {
        return QString::fromUtf8(label).remove(QStringLiteral(" (YYYY-MM-DD)"));
    };
    auto field_lines = [&](const DraftEntry* entry, auto fields, const QString& prefix) {
        for (const auto& field : fields) {
            line(prefix + caption(field.label) + QStringLiteral(": ") +
                 shown_value(entry->value(field.key)));
        }
    };

    for (const FieldSpec& field : FIRST_PAGE_FIELDS)
        line(caption(field.label) + QStringLiteral(": ") + shown_value(m_draft->value(field.key)));
    heading(QStringLiteral("Doctor Information"));
    for (const FieldSpec& field : DOCTOR_FIELDS)
        line(caption(field.label) + QStringLiteral(": ") + shown_value(m_draft->value(field.key)));

    auto positioned = [&](ProfileDraft::List list, const QString& title, auto shown_fields) {
        const auto& entries = m_draft->entries(list);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i]->blank())
                continue;
            heading(QStringLiteral("%1 %2").arg(title).arg(i + 1));
            shown_fields(entries[i]);
        }
    };
    positioned(ProfileDraft::List::Contacts, QStringLiteral("Contact"), [&](DraftEntry* entry) {
        for (const char* key : CONTACT_VISIBLE_FIELDS) {
            for (const FieldSpec& field : CONTACT_FIELDS) {
                if (std::string_view(field.key) == key)
                    line(QString::fromUtf8(field.label) + QStringLiteral(": ") +
                         shown_value(entry->value(key)));
            }
        }
    });
    positioned(ProfileDraft::List::Specialists, QStringLiteral("Specialist"),
               [&](DraftEntry* entry) { field_lines(entry, SPECIALIST_FIELDS, {}); });

    auto numbered = [&](ProfileDraft::List list, const QString& title, auto fields) {
        heading(title);
        int n = 0;
        for (const DraftEntry* entry : m_draft->entries(list)) {
            if (entry->blank())
                continue;
            ++n;
            field_lines(entry, fields, QStringLiteral("%1. ").arg(n));
        }
        if (n == 0)
            line(QStringLiteral("Not entered"), style::BODY_TEXT);
    };
    numbered(ProfileDraft::List::Allergies, QStringLiteral("Allergies"), ALLERGY_FIELDS);
    numbered(ProfileDraft::List::Conditions, QStringLiteral("Medical Conditions"),
             CONDITION_FIELDS);

    heading(QStringLiteral("Care & Support Needs"));
    const DraftEntry* care = m_draft->care_support();
    bool any_need = false;
    for (const FieldSpec& field : CARE_SUPPORT_FIELDS) {
        if (care->value(field.key) == u"Yes") {
            line(QString::fromUtf8(field.label));
            any_need = true;
        }
    }
    if (!any_need)
        line(QStringLiteral("No support needs selected"));
    line(QStringLiteral("Care instructions / equipment / notes: ") +
         shown_value(care->value("notes")));
}

void FamilyWizard::save()
{
    if (!m_draft || !flush_draft(true))
        return;
    try {
        m_store->save(m_draft->snapshot(true), m_edit_id, m_draft_key);
    } catch (const std::exception& e) {
        show_error(qs(e.what()));
        return;
    }
    close_profile();
    if (!show_family())
        draw_unreadable(); // saved, but the spaces cannot be drawn: never a dead review
}
