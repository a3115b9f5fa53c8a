/*
 * Builds the care and support card: a profile-type line, a two-column grid of check boxes and a
 * notes area. Each check box is bound both ways to one field of the draft's care_support entry,
 * which holds "Yes" or empty, and the notes area is bound to that entry's "notes" field. refresh
 * rewrites the profile-type line from the first page's values and puts the focus on the first
 * check box.
 */
#include "profiles/ui/support_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "profiles/profile_draft.h"
#include "profiles/profile_fields.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"
#include "widgets/wrap_check_box.h"

SupportPage::SupportPage(wizard_pages::Host& host, QWidget* parent)
    : ProfilePage(Page::Support, host, parent)
{
    QVBoxLayout* column = profile_column();
    QGroupBox* card = form_card(this, QStringLiteral("Care & Support"), 14);
    card->setObjectName(QStringLiteral("careCard"));
    card->setMaximumWidth(760);
    auto* inside = new QVBoxLayout(card);
    inside->setSpacing(8);

    m_profile_type = new QLabel(card);
    m_profile_type->setObjectName(QStringLiteral("profileTypeLine"));
    style::style_label(m_profile_type, 12, true);
    inside->addWidget(m_profile_type);
    auto* optional = new QLabel(
        QStringLiteral("This page is optional. Add anything that would help with care or safety."),
        card);
    style::style_label(optional, 11, false, style::BODY_TEXT);
    style::wrap_label(optional, 430);
    inside->addWidget(optional);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    DraftEntry* care = draft()->care_support();
    int position = 0;
    for (const FieldSpec& field : CARE_SUPPORT_FIELDS) {
        ObservedText* value = care->text(field.key);
        auto* tick = new WrapCheckBox(QString::fromUtf8(field.label), card);
        tick->setObjectName(QStringLiteral("care_%1Field").arg(QLatin1String(field.key)));
        tick->setFont(style::font(12));
        style::style_label(tick->label(), 12);
        // The initial state comes from the stored value; any value other than "Yes" leaves the box
        // unticked.
        tick->setChecked(value->value() == u"Yes");
        // Ticking a box writes "Yes", and unticking it writes an empty string. The reverse
        // connection sets the box from the value, and because setChecked to the state a box
        // already has emits no toggled, the echo stops there.
        connect(tick, &QCheckBox::toggled, value,
                [value](bool on) { value->set(on ? QStringLiteral("Yes") : QString()); });
        connect(value, &ObservedText::changed, tick,
                [tick](const QString& text) { tick->setChecked(text == u"Yes"); });
        // Two boxes to a row: the third field goes to row 1, column 0. m_first is the first field
        // in table order.
        grid->addWidget(tick, position / 2, position % 2);
        if (!m_first)
            m_first = tick;
        ++position;
    }
    inside->addLayout(grid);

    auto* notes = form::text_area(care->text("notes"), card, 5, 20);
    notes->setObjectName(QStringLiteral("care_notesField"));
    notes->setFont(style::font(12));
    auto* notes_caption =
        new QLabel(QStringLiteral("Care instructions / Equipment / Additional notes"), card);
    style::style_label(notes_caption, 12, true);
    notes_caption->setWordWrap(true);
    notes_caption->setBuddy(notes);
    notes->setAccessibleName(notes_caption->text());
    inside->addSpacing(6);
    inside->addWidget(notes_caption);
    inside->addWidget(notes);
    column->addWidget(card);
    column->addStretch(1);
}

void SupportPage::refresh()
{
    QStringList parts;
    const QString age_group = draft()->value("age_group");
    // For example, with an age group set and special_needs "Yes", the line reads "Profile type: "
    // followed by the age group, " · " and "Special needs"; an empty age group shows "Not
    // entered".
    parts << (age_group.isEmpty() ? QStringLiteral("Not entered") : age_group);
    if (draft()->value("special_needs") == u"Yes")
        parts << QStringLiteral("Special needs");
    if (draft()->value("assistance_needed") == u"Yes")
        parts << QStringLiteral("Assistance needed");
    m_profile_type->setText(QStringLiteral("Profile type: ") + parts.join(QStringLiteral(" · ")));
    style::wrap_label(m_profile_type, 430); // as tall as the new text needs
    // The focus moves only when at least one check box was built.
    if (m_first)
        m_first->setFocus(Qt::OtherFocusReason);
}
