/*
 * Tests the parts of a record list section around its table: the details pane that follows the
 * selection, the unavailable state, and the one editor window the section may hold. TestPage
 * serves two fixed contacts from refresh, looks their details up in a hash a test can change, and
 * re-exports protected members so tests can call them. RecordPageTest shows one page per test and
 * in TearDown closes any editor still open and runs pending deletes, so each test starts with no
 * editor. The fake editor writes drafts and a store error into the shared log.
 */
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "support/fake_editor.h"
#include "support/widget_test_support.h"

#include "common/text.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/record_page.h"
#include "widgets/window_placement.h"

namespace {

const QString NO_SELECTION = "Select a contact to see the details.";

RecordPageTexts page_texts()
{
    RecordPageTexts texts;
    texts.title = "Contacts";
    texts.description = "People and places.";
    texts.controls.add_text = "+ Add Contact";
    texts.controls.continue_text = "Continue unfinished contact";
    texts.controls.filter_label = "Category";
    texts.hint = "Double-click a contact to edit it.";
    texts.columns = {{"name", "Name", 200}, {"kind", "Category", 120}};
    texts.details_title = "Contact details";
    texts.details_button = "Copy details";
    texts.no_selection = NO_SELECTION;
    return texts;
}

// The search text is the folded name and category, so typing "ADA" keeps only Ada's row.
RecordRow page_row(const QString& key, const QString& name, const QString& kind)
{
    return {key, {name, kind}, kind, fold_case(name + ' ' + kind)};
}

// A list section of two contacts whose details are looked up in `texts_by_key`.
class TestPage : public RecordListPage
{
public:
    TestPage() : RecordListPage(page_texts()) {}

    // Counted on every call, so tests can tell when closing an editor reloaded the list.
    void refresh() override
    {
        ++refreshes;
        show_rows(
            {page_row("ada", "Ada Lovelace", "doctor"), page_row("ben", "Ben Okafor", "family")});
    }

    using RecordListPage::raise_editor;
    using RecordListPage::show_editor;
    using RecordListPage::show_rows;
    using RecordListPage::show_unavailable;

    // A test may change an entry and refresh to see the details redrawn.
    QHash<QString, QString> texts_by_key{{"ada", "Ada: doctor"}, {"ben", "Ben: brother"}};
    int refreshes = 0;

protected:
    QString details_for(const QString& key) const override { return texts_by_key.value(key); }
};

class RecordPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first refresh loads the rows; the counter is then reset so tests see only refreshes
        // they cause.
        page.refresh();
        page.refreshes = 0;
        page.resize(900, 600);
        page.move(100, 80);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    void TearDown() override
    {
        // Whatever a test left open closes cleanly, so no window outlives it.
        log.store_error.clear();
        // The store error is cleared first so closing here does not fail or ask a question.
        if (AutosaveEditor* editor = page.open_editor_window())
            editor->close();
        delete_closed_windows();
    }

    static void delete_closed_windows()
    {
        // Closed editors are deleted later; sending the pending DeferredDelete events deletes them
        // now, so QPointer checks and open_editor_window see them gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeEditor* open_editor()
    {
        // The page is the editor's parent, and show_editor makes it the page's one open editor.
        auto* editor = new FakeEditor(&page, log);
        page.show_editor(editor);
        return editor;
    }

    QString details_text() const { return page.details()->text(); }
    bool details_button_enabled() const { return page.details()->button()->isEnabled(); }

    // Declared before the page, so it is destroyed after the page and still exists while the
    // page's editors are torn down.
    FakeEditorLog log;
    TestPage page;
};

} // namespace

TEST_F(RecordPageTest, DetailsFollowTheSelection)
{
    EXPECT_EQ(details_text(), NO_SELECTION);
    EXPECT_FALSE(details_button_enabled());

    page.table()->select_key("ben");
    EXPECT_EQ(details_text(), "Ben: brother");
    EXPECT_TRUE(details_button_enabled());
    EXPECT_TRUE(page.details()->text_view()->isReadOnly());

    // A search that hides the selected row leaves nothing to describe.
    QTest::keyClicks(page.controls()->search_field(), "ADA");
    EXPECT_EQ(page.table()->shown_count(), 1);
    EXPECT_EQ(page.table()->selected_key(), "");
    EXPECT_EQ(details_text(), NO_SELECTION);
    EXPECT_FALSE(details_button_enabled());

    page.controls()->search_field()->clear();
    page.table()->select_key("ada");
    EXPECT_EQ(details_text(), "Ada: doctor");

    // So does a filter choice that hides it.
    page.controls()->set_filter_choices({"All", "Doctors", "Family"}, {"", "doctor", "family"});
    // Index 2 picks the key "family"; Ada's key is "doctor", so her selected row is hidden.
    page.controls()->choose_filter(2);
    EXPECT_EQ(page.table()->shown_count(), 1);
    EXPECT_EQ(details_text(), NO_SELECTION);
}

TEST_F(RecordPageTest, ARefreshRedrawsTheDetailsOfTheSelectedRow)
{
    page.table()->select_key("ada");
    page.texts_by_key["ada"] = "Ada: doctor, new phone";
    // The same row stays selected across the refresh, and its details are read again from the
    // hash.
    page.refresh();
    EXPECT_EQ(page.table()->selected_key(), "ada");
    EXPECT_EQ(details_text(), "Ada: doctor, new phone");

    // Ada's row is gone from the new rows, so the selection and details clear.
    page.show_rows({page_row("ben", "Ben Okafor", "family")});
    EXPECT_EQ(details_text(), NO_SELECTION);
}

TEST_F(RecordPageTest, UnavailableLeavesOnlyTheHeader)
{
    page.show_unavailable();
    EXPECT_TRUE(page.header()->isVisible());
    EXPECT_FALSE(page.controls()->isVisible());
    EXPECT_FALSE(page.table()->isVisible());
    EXPECT_FALSE(page.details()->isVisible());
}

TEST_F(RecordPageTest, OneEditorAtATimeAndTheListRefreshesWhenItCloses)
{
    // With no editor there is nothing to raise, so raise_editor returns false.
    EXPECT_FALSE(page.raise_editor());
    EXPECT_EQ(page.open_editor_window(), nullptr);

    QPointer<FakeEditor> editor = open_editor();
    EXPECT_EQ(page.open_editor_window(), editor.data());
    EXPECT_TRUE(editor->isVisible());
    // Centred over the window it belongs to (held on the screen), not at its corner.
    EXPECT_EQ(editor->pos(), centred_position(page.window()->frameGeometry(), editor->size(),
                                              screen_rect_for(&page)));
    EXPECT_TRUE(page.raise_editor());
    EXPECT_EQ(page.refreshes, 0);

    editor->name->set("Ada");
    // The later button stores a draft and closes the editor; the close is what brings the one
    // refresh.
    QTest::mouseClick(editor->later_button(), Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(page.refreshes, 1);
    ASSERT_EQ(log.drafts.size(), 1u);

    delete_closed_windows();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(page.open_editor_window(), nullptr);
    EXPECT_FALSE(page.raise_editor());
}

// Each case gives whether an editor is open, whether storing fails, the answers to any question,
// the call, its result, whether the editor stays open and how many questions were shown. For
// "close fails, user drops it": can_close tries to store, fails, asks once, the answer true drops
// the editor, so it returns true, logs no draft and refreshes once.
TEST_F(RecordPageTest, ClosingAndStoringGoThroughTheOpenEditor)
{
    struct Case
    {
        const char* name;
        bool editor;
        bool store_fails;
        std::deque<bool> answers;
        std::function<bool(TestPage&)> ask;
        bool answer;
        bool editor_open_after;
        int questions;
    };
    const auto can_close = [](TestPage& p) { return p.can_close(); };
    const auto store = [](TestPage& p) { return p.store_unfinished(); };
    const Case cases[] = {
        {"no editor: close", false, false, {}, can_close, true, false, 0},
        {"no editor: store", false, false, {}, store, true, false, 0},
        {"close stores and closes", true, false, {}, can_close, true, false, 0},
        {"close fails, user keeps it", true, true, {false}, can_close, false, true, 1},
        {"close fails, user drops it", true, true, {true}, can_close, true, false, 1},
        {"store keeps the editor open", true, false, {}, store, true, true, 0},
        {"store fails without asking", true, true, {}, store, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied so the draft count covers this case only.
        log = {};
        page.refreshes = 0;
        MessageBoxScript script(c.answers);
        QPointer<FakeEditor> editor = c.editor ? open_editor() : nullptr;
        if (editor)
            editor->name->set("Ada");
        // A non-empty store error makes the fake editor's store fail with that message.
        log.store_error = c.store_fails ? "disk full" : "";

        EXPECT_EQ(c.ask(page), c.answer);
        EXPECT_EQ(script.shown.size(), static_cast<size_t>(c.questions));
        if (!c.editor)
            continue;
        EXPECT_EQ(log.drafts.size(), c.store_fails ? 0u : 1u);
        EXPECT_EQ(editor->isVisible(), c.editor_open_after);
        // A refresh follows exactly when the editor closed.
        EXPECT_EQ(page.refreshes, c.editor_open_after ? 0 : 1);

        // The next case starts without an editor.
        log.store_error.clear();
        if (editor->isVisible())
            editor->close();
        delete_closed_windows();
        EXPECT_EQ(page.open_editor_window(), nullptr);
    }
}
