/*
 * Builds the band as one horizontal row: a leading layout, then the title and description stacked
 * in the middle, then a trailing layout. The middle column gets stretch 1, so it takes the spare
 * width and the end layouts stay as narrow as their widgets.
 */
#include "widgets/header_band.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/accessibility.h"
#include "widgets/style.h"

HeaderBand::HeaderBand(const QString& title, const QString& description, QWidget* parent,
                       double title_points)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("headerBand"));
    style::set_role(this, style::role::HEADER_BAND);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(16);

    m_leading = new QHBoxLayout;
    m_leading->setSpacing(12);
    row->addLayout(m_leading);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_title->setWordWrap(true);
    style::style_label(m_title, title_points, true);
    accessibility::mark_heading(m_title);
    texts->addWidget(m_title);

    m_description = new QLabel(description, this);
    m_description->setObjectName(QStringLiteral("headerDescription"));
    m_description->setWordWrap(true);
    style::style_label(m_description, 11, false, style::BODY_TEXT);
    // An empty description is hidden, so it adds no blank line under the title.
    m_description->setVisible(!description.isEmpty());
    texts->addWidget(m_description);
    row->addLayout(texts, 1);

    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(8);
    row->addLayout(m_trailing);
}
