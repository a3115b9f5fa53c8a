/*
 * Builds a page that holds only a wrapping heading, with the home button at its top right, and a
 * wrapping note beneath it; the final stretch keeps both at the top however tall the page is.
 */
#include "widgets/placeholder_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/accessibility.h"
#include "widgets/style.h"

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent, const QString& note)
    : SectionPage(parent)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(12);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setWordWrap(true);
    style::style_label(heading, 28, true);
    accessibility::mark_heading(heading);
    auto* top = new QHBoxLayout;
    top->addWidget(heading, 1);
    // Aligned to the top, so a heading that wraps onto several lines does not pull the button down
    // to its middle.
    top->addWidget(make_home_button(this), 0, Qt::AlignTop);
    column->addLayout(top);

    auto* note_label = new QLabel(note, this);
    note_label->setObjectName(QStringLiteral("placeholderNote"));
    note_label->setWordWrap(true);
    style::style_label(note_label, 14, false, style::BODY_TEXT);
    column->addWidget(note_label);
    column->addStretch(1);
}
