#pragma once

#include <QCoreApplication>

#include <memory>
#include <optional>

#include "support/test_support.h"
#include "support/waits.h"
#include "widgets/autosave_editor.h"
#include "widgets/section_page.h"

// A list section's page on a fresh family, shown at 1280 x 800, with its editor at hand.
template <typename Page> class ListPageFixture : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
    }
    void TearDown() override
    {
        page.reset();
        flush_deletions();
        DataFolderTest::TearDown();
    }
    // Deletes the windows that closed themselves.
    static void flush_deletions()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Page& open_page(const char* title)
    {
        SectionContext context{title, title, family};
        page = std::make_unique<Page>(context);
        page->resize(1280, 800);
        page->show();
        return *page;
    }
    // Waits for the page's rows, which are read on a worker.
    ::testing::AssertionResult loaded() const
    {
        return eventually([this] { return !page->loading(); }, "the page's rows");
    }
    AutosaveEditor* editor() const { return page->open_editor_window(); }
    template <typename W> W* in_editor(const char* name) const
    {
        AutosaveEditor* open_editor = editor();
        return open_editor->findChild<W*>(QString::fromLatin1(name));
    }

    std::optional<FamilyStore> family;
    std::unique_ptr<Page> page;
};
