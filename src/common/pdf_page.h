#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

// The page of the reports the program writes as PDF (the health summary, the emergency
// report): portrait, with two thirds of an inch of margin all round.
inline constexpr qreal PDF_MARGIN_PT = 48;

inline QPageLayout pdf_page_layout(QPageSize::PageSizeId size)
{
    return QPageLayout(QPageSize(size), QPageLayout::Portrait,
                       QMarginsF(PDF_MARGIN_PT, PDF_MARGIN_PT, PDF_MARGIN_PT, PDF_MARGIN_PT),
                       QPageLayout::Point);
}
