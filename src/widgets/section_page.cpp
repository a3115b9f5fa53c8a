#include "widgets/section_page.h"

SectionPage::SectionPage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

bool SectionPage::can_close()
{
    return store_unfinished();
}

bool SectionPage::store_unfinished()
{
    return true;
}

void SectionPage::handle_window_close()
{
    Q_EMIT close_requested();
}
