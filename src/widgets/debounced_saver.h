#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Stores typed work a moment after the last change, or at once when asked. `store` returns
// whether storing succeeded; the saver only decides when it runs.
class DebouncedSaver : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_DELAY_MS = 300;

    DebouncedSaver(std::function<bool()> store, QObject* parent = nullptr,
                   int delay_ms = DEFAULT_DELAY_MS);

    // Restarts the wait: storing happens `delay_ms` after the last call.
    void schedule();
    // Stores now, cancelling any wait; the store's answer.
    bool flush();
    void cancel();
    bool pending() const { return m_timer.isActive(); }

private:
    std::function<bool()> m_store;
    QTimer m_timer;
};
