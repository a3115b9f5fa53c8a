#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// The wait a DebouncedSaver runs: the event loop's timer in the program; tests drive a manual
// one so that no stalled machine decides what they see.
class SaverWait
{
public:
    virtual ~SaverWait() = default;
    // (Re)starts the wait; `done` runs once when it ends, unless stopped or restarted first.
    virtual void start(int delay_ms, std::function<void()> done) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

// Stores typed work a moment after the last change, or at once when asked. `store` returns
// whether storing succeeded; the saver only decides when it runs.
class DebouncedSaver : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_DELAY_MS = 300;

    DebouncedSaver(std::function<bool()> store, QObject* parent = nullptr,
                   int delay_ms = DEFAULT_DELAY_MS, std::unique_ptr<SaverWait> wait = nullptr);
    ~DebouncedSaver() override;

    // Restarts the wait: storing happens `delay_ms` after the last call.
    void schedule();
    // Stores now, cancelling any wait; the store's answer.
    bool flush();
    void cancel();
    bool pending() const { return m_wait->active(); }

private:
    std::function<bool()> m_store;
    int m_delay_ms;
    std::unique_ptr<SaverWait> m_wait;
};
