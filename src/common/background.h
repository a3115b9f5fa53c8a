#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/text.h"

// What a background task gave: its value, or the sentence of the error it raised.
template <typename T> struct BackgroundResult
{
    std::optional<T> value;
    QString error;
};

// Runs `work` on the thread pool and hands its result to `done` on `context`'s thread (the
// event loop), once. `work` must not touch widgets. Nothing is delivered when `context` is
// gone first. The program waits for running tasks before it exits.
template <typename Work, typename Done>
void run_in_background(QObject* context, Work work, Done done)
{
    using T = std::invoke_result_t<Work>;
    static_assert(!std::is_void_v<T>, "a background task returns its result");
    auto* watcher = new QFutureWatcher<BackgroundResult<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        // Taken rather than copied: a result may hold thousands of rows.
        BackgroundResult<T> result = watcher->future().takeResult();
        watcher->deleteLater();
        done(std::move(result));
    });
    watcher->setFuture(QtConcurrent::run([work]() -> BackgroundResult<T> {
        try {
            return {work(), {}};
        } catch (const std::exception& e) {
            return {std::nullopt, qs(e.what())};
        }
    }));
}
