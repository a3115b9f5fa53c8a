#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

#include "app/dashboard_page.h"
#include "app/tillbrook_app.h"
#include "support/test_support.h"
#include "widgets/section_page.h"

// The main window over a private data folder, for the tests of the window and of the sections
// it hosts.

inline void flush_deletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline DashboardPage* dashboard(const TillbrookApp& window)
{
    return window.findChild<DashboardPage*>();
}

// The heading of the open section: a built page's header band or a stand-in's title.
inline QString section_heading(const TillbrookApp& window)
{
    if (!window.current_section())
        return {};
    for (const char* name : {"placeholderTitle", "headerTitle"})
        if (auto* label = window.current_section()->findChild<QLabel*>(QString::fromLatin1(name)))
            return label->text();
    return {};
}

class TillbrookAppTest : public DataFolderTest
{
protected:
    void TearDown() override
    {
        window.reset();
        flush_deletions();
        DataFolderTest::TearDown();
    }

    TillbrookApp& start()
    {
        window = std::make_unique<TillbrookApp>();
        return *window;
    }

    std::unique_ptr<TillbrookApp> window;
};
