#include "widgets/section_page.h"

#include <QKeyEvent>
#include <QPushButton>

#include "widgets/style.h"

SectionPage::SectionPage(QWidget* parent) : QWidget(parent)
{
    // A click on the page's empty area may take the focus (so Escape still reaches it), but the
    // page is no Tab stop: it shows no focus of its own.
    setFocusPolicy(Qt::ClickFocus);
}

bool SectionPage::can_close()
{
    return store_unfinished();
}

bool SectionPage::can_leave_program()
{
    return can_close();
}

bool SectionPage::store_unfinished()
{
    return true;
}

void SectionPage::handle_window_close()
{
    Q_EMIT close_requested();
}

QPushButton* SectionPage::make_home_button(QWidget* parent)
{
    auto* home = new QPushButton(QStringLiteral("← Home"), parent);
    home->setObjectName(QStringLiteral("homeButton"));
    home->setAccessibleName(QStringLiteral("Back to the home screen"));
    home->setToolTip(QStringLiteral("Back to the home screen (Esc)"));
    style::style_secondary_button(home, 11);
    connect(home, &QPushButton::clicked, this, &SectionPage::close_requested);
    return home;
}

void SectionPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT close_requested();
        return;
    }
    QWidget::keyPressEvent(event);
}
