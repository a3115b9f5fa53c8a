#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

#include "common/background.h"

// Runs `work` (no widgets) on the thread pool and waits for it without freezing the program:
// the window repaints, shows a busy cursor and takes no input meanwhile. Returns the work's
// value, or throws std::runtime_error carrying its error's sentence.
template <typename Work> auto wait_in_background(QWidget* window, Work work)
{
    using T = std::invoke_result_t<Work>;
    QPointer<QWidget> guarded(window);
    if (window)
        window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QEventLoop loop;
    BackgroundResult<T> outcome;
    run_in_background(&loop, std::move(work), [&](const BackgroundResult<T>& result) {
        outcome = result;
        loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (guarded)
        guarded->setEnabled(true);
    if (!outcome.value)
        throw std::runtime_error(outcome.error.toStdString());
    return *outcome.value;
}
