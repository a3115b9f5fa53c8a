/*
 * Tables and helpers shared by the profile pages. steps, help and description map each Page to its
 * rail steps, help text and subtitle. Family, and any value outside the listed cases, gives an
 * empty result. label_of looks a key up in a field table, empty_layout tears down a layout's
 * contents, and treatment_summary turns free treatment text into one bounded line for a list
 * button.
 */
#include "profiles/ui/wizard_pages.h"

#include <QLayout>
#include <QRegularExpression>
#include <QWidget>

#include "common/text.h"

namespace wizard_pages {

std::vector<Step> steps(Page page)
{
    // Every form page from Details to Support ends with this Family step in the secondary colour;
    // the review's list does not include it.
    const Step later{"Save for later", Page::Family, true};
    switch (page) {
    case Page::Details:
        // Details has no previous page; its second action jumps straight to the review.
        return {{"Next: Doctors & Specialists", Page::Care, false},
                {"Review details", Page::Review, false},
                later};
    case Page::Care:
        return {{"Next: Allergies", Page::Allergies, false},
                {"Previous: Personal Information", Page::Details, true},
                later};
    case Page::Allergies:
        return {{"Next: Medical Conditions", Page::Conditions, false},
                {"Previous: Doctors & Specialists", Page::Care, true},
                later};
    case Page::Conditions:
        return {{"Next: Care & Support Needs", Page::Support, false},
                {"Previous: Allergies", Page::Allergies, true},
                later};
    case Page::Support:
        return {{"Next: Review details", Page::Review, false},
                {"Previous: Medical Conditions", Page::Conditions, true},
                later};
    case Page::Review:
        // The review's steps are only edit actions back to each of the five form pages, all
        // secondary.
        return {{"Edit Personal Information", Page::Details, true},
                {"Edit Doctors & Specialists", Page::Care, true},
                {"Edit Allergies", Page::Allergies, true},
                {"Edit Medical Conditions", Page::Conditions, true},
                {"Edit Care & Support Needs", Page::Support, true}};
    case Page::Family:
        // Family is not a profile page: it has no rail steps, and the empty vector after the
        // switch is its result.
        break;
    }
    return {};
}

QString help(Page page)
{
    switch (page) {
    case Page::Details:
        return QStringLiteral(
            "Page 1 of 5 · Enter this person's personal details and contact information. Add "
            "people who can be contacted when needed. Only the family member's name is "
            "required.\n\nThe more details you include, the more useful this profile will be "
            "when managing care or finding important information quickly. Fill in what you know "
            "now—you can add or update details at any time.");
    case Page::Care:
        return QStringLiteral(
            "Page 2 of 5 · Enter the family doctor's details. Choose Add specialist for each "
            "specialist, or select an existing specialist to update their information. This "
            "page is optional.");
    case Page::Allergies:
        return QStringLiteral(
            "Page 3 of 5 · Choose an allergy to record symptoms and what to do if a reaction "
            "occurs. Use Add allergy if it is not listed. Select a saved allergy below to edit "
            "its details.");
    case Page::Conditions:
        return QStringLiteral(
            "Page 4 of 5 · Choose a condition to record symptoms and care instructions. Use Add "
            "condition if it is not listed. Select a saved condition below to edit its details.");
    case Page::Support:
        return QStringLiteral(
            "Page 5 of 5 · Tick the kinds of help this person needs. Add care instructions, "
            "equipment, or other helpful details in the notes. Leave anything that does not "
            "apply unchecked.");
    case Page::Review:
        return QStringLiteral("Check the information below. Use the Edit buttons to change any "
                              "section, then choose Save changes to save the profile.");
    case Page::Family:
        break;
    }
    return {};
}

QString description(Page page)
{
    switch (page) {
    case Page::Details:
        return QStringLiteral("Page 1 of 5 · Personal and contact information.");
    case Page::Care:
        return QStringLiteral("Page 2 of 5 · Your care team.");
    case Page::Allergies:
        return QStringLiteral("Page 3 of 5 · Allergies and reaction instructions.");
    case Page::Conditions:
        return QStringLiteral("Page 4 of 5 · Conditions and care instructions.");
    case Page::Support:
        return QStringLiteral("Page 5 of 5 · Daily care and support.");
    case Page::Review:
        return QStringLiteral("Review your profile before saving.");
    case Page::Family:
        break;
    }
    return {};
}

// Keys are compared by content through string_view, not by pointer. A key missing from the table
// falls back to the key itself as its label: with no field keyed "x", label_of(fields, "x") gives
// "x".
QString label_of(std::span<const FieldSpec> fields, const char* key)
{
    for (const FieldSpec& field : fields) {
        if (std::string_view(field.key) == key)
            return QString::fromUtf8(field.label);
    }
    return QString::fromUtf8(key);
}

void empty_layout(QLayout* layout)
{
    // Calling takeAt(0) until it returns null empties the layout front to back; each item is
    // deleted below once its content is dealt with.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget is hidden at once so it vanishes now, and deleted later so a widget whose
            // own signal led here is not destroyed while that signal runs.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            empty_layout(inner);
        }
        // For a nested layout the item is the layout itself, so this also deletes the emptied
        // inner layout; spacer items are deleted here too.
        delete item;
    }
}

QString treatment_summary(const QString& treatment)
{
    static const QRegularExpression SPACES(QStringLiteral("\\s+"));
    // Runs of any white space, newlines included, become one space, so a multi-line treatment
    // reads as one line.
    QString summary = QString(treatment).replace(SPACES, QStringLiteral(" ")).trimmed();
    if (summary.isEmpty())
        return QStringLiteral("Treatment not entered yet.");
    constexpr qsizetype LIMIT = 180;
    if (code_points(summary) > LIMIT) {
        // Cut by characters as users count them, never inside a surrogate pair.
        qsizetype end = 0;
        // end counts UTF-16 units: a high surrogate and its partner advance it by two for one
        // character. The count is already known to exceed LIMIT, so the walk stays inside the
        // string.
        for (qsizetype seen = 0; seen < LIMIT; ++seen)
            end += summary.at(end).isHighSurrogate() ? 2 : 1;
        QString cut = summary.left(end);
        const qsizetype space = cut.lastIndexOf(u' ');
        // Cutting back to the last space keeps words whole. A 200-character text with no spaces
        // keeps its first 180 characters, while text whose 180th character falls mid-word loses
        // that partial word. The "Treatment: " prefix is not counted in the limit.
        if (space > 0)
            cut = cut.left(space);
        summary = cut + QStringLiteral("…");
    }
    return QStringLiteral("Treatment: ") + summary;
}

} // namespace wizard_pages
