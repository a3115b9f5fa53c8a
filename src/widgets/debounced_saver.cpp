/*
 * Delays saves. Each schedule restarts a wait, so the store function runs once, a delay after the
 * last call. flush stops the wait and stores at once; cancel only stops it. The wait is pluggable,
 * and TimerWait, the default, wraps a single-shot QTimer.
 */
#include "widgets/debounced_saver.h"

namespace {

class TimerWait : public SaverWait
{
public:
    TimerWait()
    {
        m_timer.setSingleShot(true);
        // Connected once; start replaces m_done, so each restart calls the latest callback.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_done(); });
    }
    void start(int delay_ms, std::function<void()> done) override
    {
        m_done = std::move(done);
        // Starting an active QTimer restarts it, so repeated schedules keep pushing the store
        // back.
        m_timer.start(delay_ms);
    }
    void stop() override { m_timer.stop(); }
    bool active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_done;
};

} // namespace

DebouncedSaver::DebouncedSaver(std::function<bool()> store, QObject* parent, int delay_ms,
                               std::unique_ptr<SaverWait> wait)
    : QObject(parent), m_store(std::move(store)), m_delay_ms(delay_ms),
      m_wait(wait ? std::move(wait) : std::make_unique<TimerWait>())
{}

DebouncedSaver::~DebouncedSaver() = default;

void DebouncedSaver::schedule()
{
    // The store's result is dropped here; only flush reports it.
    m_wait->start(m_delay_ms, [this] { m_store(); });
}

bool DebouncedSaver::flush()
{
    m_wait->stop();
    // flush stores even when nothing was scheduled.
    return m_store();
}

void DebouncedSaver::cancel()
{
    m_wait->stop();
}
