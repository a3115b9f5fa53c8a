/*
 * Shows the whole working copy as labelled lines on one card, written anew on each refresh, and
 * adds a "Save changes" rail action that calls the host's save. validate runs validate_member on a
 * snapshot of the draft. When the rules fail, it shows a warning and returns false. When they
 * pass, it writes the normalised result back with take_normalised. The card's lines are read-only
 * text that the user can select with the mouse.
 */
#include "profiles/ui/review_page.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/text.h"
#include "profiles/profile_draft.h"
#include "profiles/profile_fields.h"
#include "store/family_store.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

ReviewPage::ReviewPage(wizard_pages::Host& host, QWidget* parent)
    : ProfilePage(Page::Review, host, parent)
{
    QVBoxLayout* outer = page_column();
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("reviewCard"));
    style::set_role(m_card, style::role::DETAILS_BOX);
    m_card->setMaximumWidth(700); // lines wrap at 620: no wider than they read
    m_lines = new QVBoxLayout(m_card);
    m_lines->setContentsMargins(20, 16, 20, 20);
    m_lines->setSpacing(4);
    outer->addWidget(m_card);
    outer->addStretch(1);
}

std::vector<WizardPage::RailAction> ReviewPage::rail_actions()
{
    // The base page's actions come first and "Save changes" is added last.
    std::vector<RailAction> actions = ProfilePage::rail_actions();
    actions.push_back({QStringLiteral("Save changes"), [this] { host().save(); }});
    return actions;
}

bool ReviewPage::validate()
{
    Json clean;
    const Json trimmed = draft()->snapshot(true);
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
        return false;
    }
    // Reached only when the rules passed; the working copy then takes the values as the rules
    // returned them.
    draft()->take_normalised(clean);
    return true;
}

void ReviewPage::refresh()
{
    // The last review's lines leave the page at once and are deleted once idle.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // Spacer items have no widget and are freed here directly; only widgets wait for
        // deleteLater.
        delete item;
    }
    QVBoxLayout* column = m_lines;
    QFrame* card = m_card;
    const ProfileDraft* profile = draft();

    // Every value line wraps at 620 px, inside the card's 700 px maximum.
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
        // A label that ends in " (YYYY-MM-DD)" is shown without that hint; other labels are
        // unchanged.
        return QString::fromUtf8(label).remove(QStringLiteral(" (YYYY-MM-DD)"));
    };
    // fields is a template parameter, so the same lambda walks any of the field tables.
    auto field_lines = [&](const DraftEntry* entry, auto fields, const QString& prefix) {
        for (const auto& field : fields) {
            line(prefix + caption(field.label) + QStringLiteral(": ") +
                 shown_value(entry->value(field.key)));
        }
    };

    for (const FieldSpec& field : FIRST_PAGE_FIELDS)
        line(caption(field.label) + QStringLiteral(": ") + shown_value(profile->value(field.key)));
    heading(QStringLiteral("Doctor Information"));
    for (const FieldSpec& field : DOCTOR_FIELDS)
        line(caption(field.label) + QStringLiteral(": ") + shown_value(profile->value(field.key)));

    // The heading number is the entry's position in the whole list, blank entries included: a
    // blank contact followed by a filled one gives "Contact 2".
    auto positioned = [&](ProfileDraft::List list, const QString& title, auto shown_fields) {
        const auto& entries = profile->entries(list);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i]->blank())
                continue;
            heading(QStringLiteral("%1 %2").arg(title).arg(i + 1));
            shown_fields(entries[i]);
        }
    };
    positioned(ProfileDraft::List::Contacts, QStringLiteral("Contact"), [&](DraftEntry* entry) {
        // Lines follow the order of CONTACT_VISIBLE_FIELDS, with each label looked up in
        // CONTACT_FIELDS. A visible key with no matching spec gives no line, and the label is
        // shown without caption's trimming.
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

    // Here the number counts only non-blank entries: a blank entry followed by a filled one gives
    // "1." for the filled one, and "Not entered" appears when there are none.
    auto numbered = [&](ProfileDraft::List list, const QString& title, auto fields) {
        heading(title);
        int n = 0;
        for (const DraftEntry* entry : profile->entries(list)) {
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
    const DraftEntry* care = profile->care_support();
    bool any_need = false;
    for (const FieldSpec& field : CARE_SUPPORT_FIELDS) {
        // Only the exact value "Yes" counts as a need, which is what the support page's check
        // boxes store.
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
