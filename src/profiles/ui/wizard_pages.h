#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

#include "common/text.h"
#include "store/member_fields.h"

class QLayout;

// The wizard's page table and the small helpers its pages share.
namespace wizard_pages {

// The family spaces, then the pages of one profile in their order, and its review.
enum class Page { Family, Details, Care, Allergies, Conditions, Support, Review };
// The allergies and conditions pages: one page class, shown twice.
enum class Twin { Allergies, Conditions };

// One rail action of a profile page: its text, the page it opens (Family for "Save for
// later"), and whether it wears the secondary colour.
struct Step
{
    const char* text;
    Page target;
    bool secondary;
};

// The rail actions of a profile page that open pages, top to bottom (the review then adds
// "Save changes"; Help is added by the frame).
std::vector<Step> steps(Page page);
// The help text of a profile page.
QString help(Page page);
// The line under the title of a profile page.
QString description(Page page);

// The list with `current` appended when it is not empty and not one of the choices.
template <typename Choices> QStringList with_current(const Choices& list, const QString& current)
{
    QStringList texts = choice_texts(list);
    if (!current.isEmpty() && !texts.contains(current))
        texts << current;
    return texts;
}

// The label of `key` in a field table.
QString label_of(std::span<const FieldSpec> fields, const char* key);

// Removes and deletes (later) every item of a layout, nested layouts included.
void empty_layout(QLayout* layout);

// "Treatment: ..." of an allergy or condition's list button: white space collapsed, cut to
// 180 characters at a word where it is longer.
QString treatment_summary(const QString& treatment);

} // namespace wizard_pages
