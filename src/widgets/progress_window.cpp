/*
 * Shows an application-modal window with a heading, a status line and a progress bar. The bar runs
 * in busy mode until set_progress switches it to a scale of 0 to 1000. The close box and Escape
 * are both ignored, so only finish, through done(Accepted), hides it.
 */
#include "widgets/progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/accessibility.h"
#include "widgets/style.h"

ProgressWindow::ProgressWindow(const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    style::set_role(this, style::role::PAGE);
    auto* column = new QVBoxLayout(this);
    // The window takes exactly its layout's size and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(10);
    auto* heading = new QLabel(title + QStringLiteral("…"), this);
    style::style_label(heading, 12, true);
    auto* hint =
        new QLabel(QStringLiteral("Please keep Tillbrook open until this finishes."), this);
    style::style_label(hint, 10, false, style::BODY_TEXT);
    hint->setObjectName(QStringLiteral("progressStatus"));
    accessibility::status_line(hint, QStringLiteral("Progress status"));
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("progressBar"));
    // Moving until the store reports how far it has come.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(300);
    bar->setAccessibleName(title);
    column->addWidget(heading);
    column->addWidget(hint);
    column->addWidget(bar);
}

void ProgressWindow::set_progress(int permille)
{
    auto* bar = findChild<QProgressBar*>(QStringLiteral("progressBar"));
    // The first report turns the busy bar (maximum 0) into a scale of 0 to 1000; values outside it
    // are clamped, so 1200 shows as 1000 and -5 as 0.
    if (bar->maximum() != 1000)
        bar->setRange(0, 1000);
    bar->setValue(std::clamp(permille, 0, 1000));
}

int ProgressWindow::progress() const
{
    const auto* bar = findChild<QProgressBar*>(QStringLiteral("progressBar"));
    // Returns -1 while the bar is still busy, otherwise the last value in thousandths.
    return bar->maximum() == 0 ? -1 : bar->value();
}

void ProgressWindow::finish()
{
    // done() hides without a close event, which is the one way this window ends.
    done(Accepted);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window up when its close box is used.
    event->ignore();
}

void ProgressWindow::reject()
{
    // Escape: the operation cannot be stopped halfway, so the window stays.
}
