#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs the event loop until `condition` holds. Use as ASSERT_TRUE(eventually(...)): when the
// condition never comes, the failure names what was awaited instead of passing silently.
::testing::AssertionResult eventually(const std::function<bool()>& condition,
                                      const std::string& what, int timeout_ms = 5000);

// Acts on modal windows that open while the code under test blocks in exec(), for as long as
// the guard lives: each window once, up to `expected` of them. `previous` is a modal window
// already up, which is not one of those awaited. At the end of its scope the guard stops, so
// what `act` captures by reference is never used after it is gone, and it fails the test
// unless all `expected` windows came.
class WhenModal
{
public:
    explicit WhenModal(std::function<void(QWidget*)> act, int expected = 1,
                       QWidget* previous = nullptr);
    ~WhenModal();
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

    int seen() const { return m_seen; }

private:
    void poll();

    std::function<void(QWidget*)> m_act;
    int m_expected;
    QPointer<QWidget> m_previous;
    // The window last acted on, while it is still the modal one; it is not acted on twice.
    QPointer<QWidget> m_current;
    int m_seen = 0;
    QTimer m_timer;
};
