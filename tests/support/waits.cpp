/*
 * Polling helpers for tests. eventually lets QTest::qWaitFor run the event loop until the
 * condition holds or the timeout passes. WhenModal checks the active modal window every 10 ms and
 * acts once on each new one until the expected count has come.
 */
#include "support/waits.h"

#include <QApplication>
#include <QTest>

::testing::AssertionResult eventually(const std::function<bool()>& condition,
                                      const std::string& what, int timeout_ms)
{
    if (QTest::qWaitFor(condition, timeout_ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "waited " << timeout_ms << " ms for " << what << ", which never came";
}

WhenModal::WhenModal(std::function<void(QWidget*)> act, int expected, QWidget* previous)
    : m_act(std::move(act)), m_expected(expected), m_previous(previous)
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

WhenModal::~WhenModal()
{
    m_timer.stop();
    // Reports a failure in the destructor when fewer windows came than expected.
    if (m_seen < m_expected)
        ADD_FAILURE() << "awaited " << m_expected << " modal window(s), " << m_seen << " came";
}

void WhenModal::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Forgets the last window once another is modal, so the same window can be acted on again if
    // it opens later.
    if (modal != m_current)
        m_current = nullptr;
    if (!modal || modal == m_previous || modal == m_current || !modal->isVisible())
        return;
    m_current = modal;
    ++m_seen;
    // The timer stops before `act` runs, so no further poll fires once the expected count is
    // reached, even if `act` runs its own event loop.
    if (m_seen >= m_expected)
        m_timer.stop();
    m_act(modal);
}
