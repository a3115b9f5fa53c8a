/*
 * Builds the wizard's family spaces page: a grid of MAX_MEMBERS cards, or a single message when
 * the records cannot be read. Cards come in order: stored members first, then the unfinished new
 * profile if one exists, then empty spaces. show_members and show_unreadable each rebuild the
 * content through fresh_column. They also set the state, count and help text that title,
 * description and rail_actions read afterwards. place_spaces arranges the cards in two or three
 * columns and runs again on every resize. Every button only hands its member, or none, to a
 * callback in Actions.
 */
#include "profiles/ui/family_spaces_page.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "common/text.h"
#include "store/family_store.h"
#include "widgets/accessibility.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

namespace {

// Builds the help text from the member count. For a count of 3 it begins "3 of ", followed by
// MAX_MEMBERS and " profiles created.", and description() shows only that first sentence.
QString family_help(int count)
{
    return QStringLiteral("%1 of %2 profiles created. Select a name to update their information, "
                          "or choose New Family Profile to add someone.")
        .arg(count)
        .arg(MAX_MEMBERS);
}

} // namespace

// Starts with the help for zero members, so description() has a sentence before either show_ call.
// The outer column has no margins because each content widget from fresh_column carries its own.
FamilySpacesPage::FamilySpacesPage(Actions actions, QWidget* parent)
    : WizardPage(Page::Family, parent), m_actions(std::move(actions)), m_help(family_help(0))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

QString FamilySpacesPage::title() const
{
    return QStringLiteral("Family Profiles");
}

// indexOf finds the first ". " and left() keeps what comes before it, so the period is added back.
// The unreadable help gives "The family profiles could not be read."; a help with no ". " gives
// the whole text, since left(-1) returns everything, plus a period.
QString FamilySpacesPage::description() const
{
    // The help's first sentence.
    return m_help.left(m_help.indexOf(QStringLiteral(". "))) + u'.';
}

std::vector<WizardPage::RailAction> FamilySpacesPage::rail_actions()
{
    // In Members the page offers one add action, labelled by whether a "new" draft exists. Both
    // labels call open with no member, so the wizard decides between restoring the draft and
    // starting afresh. Empty offers nothing.
    switch (m_state) {
    case State::Members:
        // When every space holds a member there is nothing to add, so the rail stays empty.
        if (m_count >= MAX_MEMBERS)
            return {};
        return {{m_has_new ? QStringLiteral("Continue Draft Profile")
                           : QStringLiteral("Add Family Profile"),
                 [this] { m_actions.open(std::nullopt); }}};
    case State::Unreadable:
        return {{QStringLiteral("Try again"), [this] { m_actions.retry(); }}};
    case State::Empty:
        break;
    }
    return {};
}

// Swaps m_content for a new widget in the page's outer layout. Callers build into the returned
// column and parent their widgets to m_content, which place_spaces later searches.
QVBoxLayout* FamilySpacesPage::fresh_column()
{
    // The old spaces go after the event that asked for the new ones has finished with them.
    if (m_content) {
        m_content->hide();
        // Taking the widget off the page at once keeps it out of the outer layout, while
        // deleteLater holds its destruction until the event loop is idle.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    style::set_role(m_content, style::role::PAGE);
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 20, 16, 24);
    column->setSpacing(12);
    return column;
}

void FamilySpacesPage::show_unreadable()
{
    // The state and help are set before anything is drawn, so the rail offers Try again and the
    // header shows the unreadable sentence.
    m_state = State::Unreadable;
    m_help = QStringLiteral("The family profiles could not be read. Choose Try again in a moment.");
    QVBoxLayout* column = fresh_column();
    auto* line = new QLabel(QStringLiteral("The family profiles could not be read just now. "
                                           "Choose Try again. If this keeps happening, restore "
                                           "your latest backup in Backup & Restore."),
                            m_content);
    line->setObjectName(QStringLiteral("unreadableLine"));
    style::style_label(line, 12, false, style::BODY_TEXT);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addStretch(1);
}

// members is read as an array indexed from 0. drafts is keyed "new" for the unfinished new profile
// and "member:" plus an id for each member's unfinished edit.
void FamilySpacesPage::show_members(const Json& members, const std::map<QString, Json>& drafts)
{
    m_state = State::Members;
    // The loop below makes exactly MAX_MEMBERS cards, so members beyond that count get no card.
    m_count = static_cast<int>(members.size());
    m_help = family_help(m_count);
    const auto new_entry = drafts.find(QStringLiteral("new"));
    m_has_new = new_entry != drafts.end();

    QVBoxLayout* column = fresh_column();
    QWidget* content = m_content;
    // At or above MAX_MEMBERS no slot equals m_count, so the draft card is never drawn and this
    // line explains the full page instead.
    if (m_count >= MAX_MEMBERS) {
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
    // The old cards went with the old content. m_columns returns to 0 so place_spaces, which only
    // acts when the count changes, always lays out the new grid.
    m_grid = grid;
    m_spaces.clear();
    m_columns = 0;
    // SLOT_COLOURS is indexed by slot, so it needs at least MAX_MEMBERS entries.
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

        // Slots below m_count hold members, the slot at m_count holds the draft when one exists,
        // and the rest are empty. With 2 members and a draft, slots 0 and 1 are members, slot 2 is
        // the draft and slot 3 onward are empty.
        const Json* member = i < m_count ? &members[static_cast<size_t>(i)] : nullptr;
        QString label;
        if (member) {
            // The same "member:" key as the drafts map, so the label reads Continue Editing when
            // that member has unfinished changes.
            const QString key = QStringLiteral("member:") + text_field(*member, "id");
            label = text_field(*member, "name") + QStringLiteral("\n\n") +
                    (drafts.count(key) ? QStringLiteral("Continue Editing")
                                       : QStringLiteral("Edit Profile"));
        } else if (i == m_count && m_has_new) {
            // A draft with a blank or whitespace-only name still gets a readable label.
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
        // The blank line becomes a comma for screen readers, for example "Family space 3: Draft
        // Family Profile, Continue Profile".
        open->setAccessibleName(
            QStringLiteral("Family space %1: %2")
                .arg(i + 1)
                .arg(QString(label).replace(QStringLiteral("\n\n"), QStringLiteral(", "))));
        // Room for five text lines plus padding, so name, blank line and action fit even at large
        // text.
        open->setMinimumHeight(QFontMetrics(open->font()).lineSpacing() * 5 + 18);
        // The lambda keeps its own Json copy of the member, so clicking it does not depend on the
        // members argument outliving this call. Draft and empty slots pass no member, like the
        // rail action.
        const std::optional<Json> chosen =
            member ? std::optional<Json>(*member) : std::optional<Json>();
        connect(open, &QPushButton::clicked, this, [this, chosen] { m_actions.open(chosen); });
        card_column->addWidget(open, 1);
        if (member) {
            // One above the other: side by side they would not keep their words at large text.
            auto* remove_row = new QVBoxLayout;
            remove_row->setContentsMargins(10, 0, 10, 10);
            remove_row->setSpacing(6);
            // One copy shared by value among the three member buttons' lambdas.
            const Json held = *member;
            auto* remove = new WrapButton(QStringLiteral("Delete Profile"), card);
            style::style_wizard_button(remove, style::role::WIZARD_REMOVE);
            connect(remove, &QPushButton::clicked, this, [this, held] { m_actions.remove(held); });
            remove->setObjectName(QStringLiteral("deleteProfileButton"));
            remove->setAccessibleName(
                QStringLiteral("Delete Profile of %1").arg(text_field(*member, "name")));
            auto* card_button = new WrapButton(QStringLiteral("Emergency card…"), card);
            style::style_wizard_button(card_button, style::role::WIZARD_SECONDARY);
            card_button->setObjectName(QStringLiteral("emergencyCardButton"));
            card_button->setAccessibleName(
                QStringLiteral("Emergency card of %1").arg(text_field(*member, "name")));
            connect(card_button, &QPushButton::clicked, this, [this, held] {
                // emergency_card and export_records may be left unset and are checked before use;
                // open and remove are called unchecked, so they must be set.
                if (m_actions.emergency_card)
                    m_actions.emergency_card(held);
            });
            auto* export_button = new WrapButton(QStringLiteral("Export…"), card);
            style::style_wizard_button(export_button, style::role::WIZARD_SECONDARY);
            export_button->setObjectName(QStringLiteral("exportButton"));
            export_button->setAccessibleName(
                QStringLiteral("Export records of %1").arg(text_field(*member, "name")));
            connect(export_button, &QPushButton::clicked, this, [this, held] {
                if (m_actions.export_records)
                    m_actions.export_records(held);
            });
            // Delete goes last in the stack, below the two less drastic actions.
            remove_row->addWidget(card_button);
            remove_row->addWidget(export_button);
            remove_row->addWidget(remove);
            card_column->addLayout(remove_row);
        }
        m_spaces.push_back(card);
    }
    column->addLayout(grid);
    column->addStretch(1);
    // Lays out the new cards at the current width; resizeEvent lays them out again when that width
    // changes.
    place_spaces();
}

void FamilySpacesPage::place_spaces()
{
    if (!m_grid || m_spaces.empty())
        return;
    // A space must hold its longest button word, with the button's and the space's padding.
    const auto* button = m_content->findChild<QPushButton*>(QStringLiteral("emergencyCardButton"));
    const int word =
        button ? QFontMetrics(button->font()).horizontalAdvance(QStringLiteral("Emergency")) : 0;
    // With a word of 70 pixels and spacing 7 the need is 3 × 134 + 14 + 40 = 456, so a narrower
    // page gets two columns.
    const int needed = 3 * (word + 64) + 2 * m_grid->spacing() + 40;
    const int columns = width() < needed ? 2 : 3;
    // Cards are moved only when the column count changes, not on every resize.
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QFrame* space : m_spaces)
        m_grid->removeWidget(space);
    // The third column gets no stretch in two-column mode, so an empty column takes no share of
    // the width.
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    // Cards fill row by row. At 3 columns card index 4 goes to row 1, column 1; at 2 columns it
    // goes to row 2, column 0.
    for (int i = 0; i < int(m_spaces.size()); ++i)
        m_grid->addWidget(m_spaces[size_t(i)], i / columns, i % columns);
}

void FamilySpacesPage::resizeEvent(QResizeEvent* event)
{
    WizardPage::resizeEvent(event);
    // Runs after the base class so width() already holds the new size.
    place_spaces();
}
