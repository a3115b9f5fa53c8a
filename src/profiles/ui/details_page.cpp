/*
 * Builds the first wizard page: FormPage lays out the person's fields from DETAILS_LOOK, and
 * render_side fills the side column with one card per contact in the draft, each input bound to
 * that contact's texts. add_contact appends a blank contact and redraws, then on the next
 * event-loop turn scrolls the new card's name field into view and focuses it. remove_contact drops
 * the entry and redraws on the next turn. The column is rebuilt whole each time rather than
 * patched.
 */
#include "profiles/ui/details_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "profiles/profile_draft.h"
#include "profiles/profile_fields.h"
#include "store/contact_format.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

namespace {

// Same values FamilyWizard::build_form_page uses for the details page, with "name" as the
// first-focused key.
const FormPage::Look DETAILS_LOOK{
    "Personal Information", 17, "Family Member", 13, "memberCard", FIRST_PAGE_FIELDS, "name",
};

} // namespace

DetailsPage::DetailsPage(wizard_pages::Host& host, bool editing, QWidget* parent)
    : FormPage(Page::Details, host, DETAILS_LOOK, parent), m_editing(editing)
{}

QString DetailsPage::title() const
{
    // m_editing is fixed at construction, so the title does not change while the page is shown.
    return m_editing ? QStringLiteral("Edit family member") : QStringLiteral("Family setup wizard");
}

void DetailsPage::render_side()
{
    QVBoxLayout* side = side_column();
    // Clears the previous cards so each call leaves exactly one card per contact.
    wizard_pages::empty_layout(side);
    QWidget* holder = area();
    auto* heading = new QLabel(QStringLiteral("Contact Information"), holder);
    style::style_label(heading, 17, true);
    accessibility::mark_heading(heading);
    style::wrap_label(heading, 190);
    side->addWidget(heading);

    const auto& contacts = draft()->entries(ProfileDraft::List::Contacts);
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        DraftEntry* contact = contacts[i];
        // Cards are numbered from 1, and their object names (contactCard1, contactCard2, ...) are
        // how add_contact finds the newest card.
        QGroupBox* card = form_card(holder, QStringLiteral("Contact %1").arg(i + 1), 13);
        card->setObjectName(QStringLiteral("contactCard%1").arg(i + 1));
        auto* column = new QVBoxLayout(card);
        column->setSpacing(4);
        for (const char* key : CONTACT_VISIBLE_FIELDS) {
            ObservedText* value = contact->text(key);
            QWidget* input = nullptr;
            const std::string_view name = key;
            if (name == "category") {
                input = form::choice_box(
                    value, card, wizard_pages::with_current(CONTACT_CATEGORIES, value->value()),
                    true, 10, 12);
            } else if (name == "relationship") {
                input = form::choice_box(
                    value, card, wizard_pages::with_current(CONTACT_RELATIONSHIPS, value->value()),
                    false, 14, 12);
            } else {
                auto* line = form::line_edit(value, card);
                // Only the phone is formatted on leaving; the other plain fields keep the text as
                // typed.
                if (name == "phone")
                    format_on_leaving(line, value, format_phone);
                input = line;
            }
            input->setObjectName(QStringLiteral("contact_%1Field").arg(QLatin1String(key)));
            column->addWidget(
                form::label(wizard_pages::label_of(CONTACT_FIELDS, key), input, card));
            column->addWidget(input);
        }
        column->addSpacing(6);
        auto* remove = button(
            card, QStringLiteral("Remove contact"), [this, contact] { remove_contact(contact); },
            style::role::WIZARD_REMOVE);
        remove->setObjectName(QStringLiteral("removeContactButton"));
        remove->setAccessibleName(QStringLiteral("Remove contact %1").arg(i + 1));
        column->addWidget(remove, 0, Qt::AlignLeft);
        side->addWidget(card);
    }
    auto* add = button(
        holder, QStringLiteral("Add another contact"), [this] { add_contact(); },
        style::role::WIZARD_ADD);
    add->setObjectName(QStringLiteral("addContactButton"));
    side->addWidget(add, 0, Qt::AlignLeft);
}

void DetailsPage::add_contact()
{
    draft()->append(ProfileDraft::List::Contacts);
    render_side();
    // After the append, the count equals the new card's number: with two contacts before, count is
    // 3 and contactCard3 is looked up.
    const auto count = draft()->entries(ProfileDraft::List::Contacts).size();
    QPointer<QWidget> card =
        area()->findChild<QWidget*>(QStringLiteral("contactCard%1").arg(count));
    // Once the layout has settled, bring the new card's name near the top and type there.
    QTimer::singleShot(0, this, [this, card] {
        // QPointer turns null if the card was destroyed by another redraw before the timer fired.
        if (!card)
            return;
        auto* name = card->findChild<QLineEdit*>(QStringLiteral("contact_nameField"));
        if (!name)
            return;
        // The scroll region follows the new card only once the layouts have answered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Sent twice so layout requests posted while the first batch is handled are processed too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        host().scroll_to(name);
        name->setFocus(Qt::OtherFocusReason);
    });
}

void DetailsPage::remove_contact(DraftEntry* entry)
{
    // A blank contact is removed without asking.
    if (!entry->blank() &&
        !boxes::ask_yes_no(
            window(), QStringLiteral("Remove contact"),
            QStringLiteral("Remove this contact's details from this family member?")))
        return;
    // The card holding the button goes after the click has finished with it.
    draft()->remove(ProfileDraft::List::Contacts, entry);
    QTimer::singleShot(0, this, [this] {
        // Skipped unless active() holds, so a page left in the meantime is not redrawn.
        if (active())
            render_side();
    });
}
