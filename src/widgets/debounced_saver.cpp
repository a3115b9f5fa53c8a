#include "widgets/debounced_saver.h"

DebouncedSaver::DebouncedSaver(std::function<bool()> store, QObject* parent, int delay_ms)
    : QObject(parent), m_store(std::move(store))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay_ms);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_store(); });
}

void DebouncedSaver::schedule()
{
    m_timer.start();
}

bool DebouncedSaver::flush()
{
    m_timer.stop();
    return m_store();
}

void DebouncedSaver::cancel()
{
    m_timer.stop();
}
