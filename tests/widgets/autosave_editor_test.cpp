/*
 * Drives an AutosaveEditor through a FakeEditor whose shared log records every draft stored and
 * every entry saved, and which can be told to make storing or saving fail. Each test gets a shown,
 * active editor with focus in its field and a spy on editing_finished. Typing starts a debounced
 * autosave, leaving stores at once and closes, and a failed store or refused save raises a message
 * box that MessageBoxScript answers and records. TearDown and reopen clear the store error first,
 * so the closing editor is not stopped by a question.
 */
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/accessibility_check.h"
#include "support/fake_editor.h"
#include "support/widget_test_support.h"

#include "widgets/debounced_saver.h"
#include "widgets/message_boxes.h"

namespace {

using Kind = MessageBoxScript::Kind;

const QString FIRST_STATUS = "Unfinished entries save automatically.";
const QString SAVED_STATUS = "Unfinished entry saved.";

// Long enough for an autosave to have happened had one been due.
constexpr int PAST_AUTOSAVE_MS = DebouncedSaver::DEFAULT_DELAY_MS + 200;

std::string name_in(const Json& values)
{
    return values.at("name").get<std::string>();
}

// The ways a user leaves the editor keeping what was typed.
struct Leave
{
    const char* name;
    std::function<void(FakeEditor*)> act;
};

// Escape goes to the focused field, the close box arrives as a window event, close() goes through
// the widget, and Save for later is a mouse click; each must behave the same.
const Leave LEAVES[] = {
    {"Escape", [](FakeEditor* e) { QTest::keyClick(e->field, Qt::Key_Escape); }},
    {"close box",
     [](FakeEditor* e) {
         // As the window system delivers it: to the window, not through QWidget::close().
         QCloseEvent close;
         QCoreApplication::sendEvent(e->windowHandle(), &close);
     }},
    {"close()", [](FakeEditor* e) { e->close(); }},
    {"Save for later", [](FakeEditor* e) { QTest::mouseClick(e->later_button(), Qt::LeftButton); }},
};

class AutosaveEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }

    void TearDown() override { discard(); }

    // A fresh editor and log, for tests that go through several.
    void reopen()
    {
        discard();
        log = {};
        open();
    }

    void discard()
    {
        // Cleared first so that closing below stores the draft instead of asking whether to close
        // anyway.
        log.store_error.clear();
        if (editor && editor->isVisible())
            editor->close();
        // Runs pending deferred deletions, so an editor that scheduled its own deletion on closing
        // is gone and the QPointer is null before the delete below, which then deletes nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete editor.data();
    }

    void open()
    {
        editor = new FakeEditor(nullptr, log);
        // Made before the editor is shown, so every editing_finished is counted, even one from the
        // first close.
        finished = std::make_unique<QSignalSpy>(editor.data(), &AutosaveEditor::editing_finished);
        editor->show();
        // Key clicks and the close event need an active window; focus is then put in the field so
        // that Escape reaches it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        editor->field->setFocus();
    }

    bool closed() const { return !editor || !editor->isVisible(); }

    FakeEditorLog log;
    QPointer<FakeEditor> editor;
    std::unique_ptr<QSignalSpy> finished;
};

} // namespace

TEST_F(AutosaveEditorTest, StoresAShortWhileAfterTheLastChange)
{
    EXPECT_EQ(editor->status(), FIRST_STATUS);
    // Three quick changes restart one wait, so nothing is stored yet and the single draft later
    // holds only 'Ada'.
    editor->name->set("A");
    editor->name->set("Ad");
    editor->name->set("Ada");
    EXPECT_TRUE(log.drafts.empty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.drafts.empty(); }, 3000));
    EXPECT_EQ(name_in(log.drafts[0]), "Ada");
    EXPECT_EQ(editor->status(), SAVED_STATUS);
    // After a further wait no second draft appears, since nothing has changed since the last
    // store.
    QTest::qWait(PAST_AUTOSAVE_MS);
    EXPECT_EQ(log.drafts.size(), 1u);
    EXPECT_FALSE(closed());
    EXPECT_EQ(finished->count(), 0);
}

TEST_F(AutosaveEditorTest, StatusLineTellsWhetherStoringWorked)
{
    MessageBoxScript script;
    // Screen readers read the line as it shows and hear each change, the errors first of all.
    AccessibleEvents events;
    auto* line = editor->findChild<QLabel*>("editorStatus");
    // Every store now fails with this text, which the status line shows after 'Could not save: '.
    log.store_error = "disk full";
    editor->name->set("Ada");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return editor->status() == "Could not save: disk full"; }, 3000));
    EXPECT_TRUE(reads_as_shown(line, events));

    // A failed flush says the same, and a later success says saved.
    log.store_error = "database is locked";
    events.clear();
    // flush stores at once and returns whether it worked; the failed store above left no draft, so
    // the one draft comes from the successful flush.
    EXPECT_FALSE(editor->flush());
    EXPECT_EQ(editor->status(), "Could not save: database is locked");
    EXPECT_TRUE(reads_as_shown(line, events));
    log.store_error.clear();
    events.clear();
    EXPECT_TRUE(editor->flush());
    EXPECT_EQ(editor->status(), SAVED_STATUS);
    EXPECT_TRUE(reads_as_shown(line, events));
    EXPECT_EQ(line->accessibleDescription(), "Save status");
    ASSERT_EQ(log.drafts.size(), 1u);
    EXPECT_EQ(name_in(log.drafts[0]), "Ada");

    // Failing to store in the background is no reason for a box.
    EXPECT_TRUE(script.shown.empty());
    EXPECT_FALSE(closed());
}

TEST_F(AutosaveEditorTest, FillingTheFormIsNotTyping)
{
    // load fills the form without counting as a change, so no autosave follows and the status
    // stays as it was on opening.
    editor->load("Stored entry");
    QTest::qWait(PAST_AUTOSAVE_MS);
    EXPECT_TRUE(log.drafts.empty());
    EXPECT_EQ(editor->status(), FIRST_STATUS);

    // Once filled, typing stores again.
    editor->name->set("Stored entry, changed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.drafts.empty(); }, 3000));
    EXPECT_EQ(name_in(log.drafts[0]), "Stored entry, changed");
}

TEST_F(AutosaveEditorTest, LeavingStoresAtOnceAndCloses)
{
    for (const Leave& leave : LEAVES) {
        SCOPED_TRACE(leave.name);
        reopen();
        MessageBoxScript script;
        editor->name->set("Ada");

        // Leaving stores the typed name immediately, without waiting for the autosave delay, and
        // finishes editing exactly once.
        leave.act(editor);
        ASSERT_EQ(log.drafts.size(), 1u);
        EXPECT_EQ(name_in(log.drafts[0]), "Ada");
        EXPECT_TRUE(closed());
        EXPECT_EQ(finished->count(), 1);
        EXPECT_TRUE(script.shown.empty());

        // The wait that the typing started ended with the window.
        QTest::qWait(PAST_AUTOSAVE_MS);
        EXPECT_EQ(log.drafts.size(), 1u);
        EXPECT_TRUE(editor.isNull());
    }
}

TEST_F(AutosaveEditorTest, WhenStoringFailsLeavingAsksFirst)
{
    for (const Leave& leave : LEAVES) {
        for (const bool close_anyway : {false, true}) {
            SCOPED_TRACE(std::string(leave.name) + (close_anyway ? ", then Yes" : ", then No"));
            reopen();
            // The script answers the single question with close_anyway.
            MessageBoxScript script({close_anyway});
            editor->name->set("Ada");
            log.store_error = "disk full";

            // With storing failing, leaving asks first and stores nothing; only a Yes closes the
            // editor and finishes editing.
            leave.act(editor);
            ASSERT_EQ(script.shown.size(), 1u);
            EXPECT_EQ(script.shown[0].kind, Kind::Question);
            EXPECT_EQ(script.shown[0].title, "Add Entry");
            EXPECT_EQ(script.shown[0].text, AutosaveEditor::CLOSE_QUESTION);
            EXPECT_TRUE(log.drafts.empty());
            EXPECT_EQ(closed(), close_anyway);
            EXPECT_EQ(finished->count(), close_anyway ? 1 : 0);
            if (close_anyway)
                continue;

            EXPECT_EQ(editor->status(), "Could not save: disk full");
            // Once storing works again, leaving needs no question.
            log.store_error.clear();
            // The question is not asked again: the count of shown boxes stays at one.
            leave.act(editor);
            EXPECT_EQ(script.shown.size(), 1u);
            EXPECT_EQ(log.drafts.size(), 1u);
            EXPECT_TRUE(closed());
            EXPECT_EQ(finished->count(), 1);
        }
    }
}

TEST_F(AutosaveEditorTest, RefusedSaveShowsWhyAndStaysOpen)
{
    MessageBoxScript script;
    editor->name->set("Ada");
    // Saving is now refused with this sentence, which the error box shows word for word.
    log.save_error = "The name must not be empty.";

    // save returns false, records nothing and leaves the editor open.
    EXPECT_FALSE(editor->save());
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].kind, Kind::Error);
    EXPECT_EQ(script.shown[0].title, "Please check the entry");
    EXPECT_EQ(script.shown[0].text, "The name must not be empty.");
    EXPECT_TRUE(log.saved.empty());
    EXPECT_FALSE(closed());
    EXPECT_EQ(finished->count(), 0);

    // Typing goes on being stored.
    editor->name->set("Ada L");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.drafts.empty(); }, 3000));
}

TEST_F(AutosaveEditorTest, SaveButtonSavesClosesAndStoresNothingMore)
{
    MessageBoxScript script;
    editor->name->set("Ada");
    // A successful save closes the editor without storing a draft. The change and the wait after
    // it must store none either, and the editor ends up deleted.
    QTest::mouseClick(editor->save_button(), Qt::LeftButton);

    ASSERT_EQ(log.saved.size(), 1u);
    EXPECT_EQ(name_in(log.saved[0]), "Ada");
    EXPECT_TRUE(closed());
    EXPECT_EQ(finished->count(), 1);
    EXPECT_TRUE(script.shown.empty());

    // Neither the wait from before the save nor a late change stores an unfinished entry.
    editor->name->set("Ada L");
    QTest::qWait(PAST_AUTOSAVE_MS);
    EXPECT_TRUE(log.drafts.empty());
    EXPECT_TRUE(editor.isNull());
}
