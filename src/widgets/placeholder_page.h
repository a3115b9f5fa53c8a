#pragma once

#include "widgets/section_page.h"

// Stands in for a section whose page is not available: the section's title as a heading and
// a short note below it (by default, that the page is still to come).
class PlaceholderPage : public SectionPage
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr,
                             const QString& note = QStringLiteral("We will build this page next."));
};
