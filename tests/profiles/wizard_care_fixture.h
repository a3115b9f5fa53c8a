// The fixture of the profile wizard's page tests (allergies and conditions, contacts and
// specialists, care and support, medications): a wizard over a fresh household and the
// helpers that read its body and its small windows. Shared by the files grouped by page.

#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/routes.h"
#include "common/text.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/family_wizard.h"
#include "profiles/ui/wizard_pages.h"
#include "store/family_store.h"
#include "support/test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"
#include "widgets/wrap_button.h"

// Internal to each test file that includes this header.
namespace {

using List = ProfileDraft::List;
using Page = FamilyWizard::Page;
using Twin = FamilyWizard::Twin;
using Kind = MessageBoxScript::Kind;

const QString TICK = QStringLiteral("✓  ");
const QString FAILED_STATUS =
    QStringLiteral("Could not save. Keep this window open and try again.");

// Picks a row of a choice box the way a user does: open the list, move to the row, Return.
inline void choose_row(QComboBox* box, int row)
{
    box->showPopup();
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

// Runs the work queued for "once idle" (new widgets showing, lists rebuilt) and deletes the
// widgets let go.
inline void settle()
{
    // Twice: a list rebuilt once idle queues the showing of its new buttons.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

// The widgets of a kind and name under `root` that are still on show, in the order made.
template <typename W> QList<W*> shown(const QWidget* root, const QString& name)
{
    QList<W*> found;
    for (W* widget : root->findChildren<W*>(name)) {
        if (!widget->isHidden())
            found << widget;
    }
    return found;
}

inline QStringList labels(const QList<WrapButton*>& buttons)
{
    QStringList texts;
    for (const WrapButton* button : buttons)
        texts << button->label_text();
    return texts;
}

// A record of a field table with every field empty.
inline Json blank_record(std::span<const FieldSpec> fields)
{
    Json record = Json::object();
    for (const FieldSpec& field : fields)
        record[field.key] = "";
    return record;
}

inline QStringList names_in(const Json& list)
{
    QStringList names;
    for (const Json& item : list)
        names << text_field(item, "name");
    return names;
}

// Runs the event loop until `done` holds, at most two seconds.
inline bool eventually(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 2000);
}

} // namespace

class WizardCareTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
    }
    void TearDown() override
    {
        wizard.reset();
        settle();
        DataFolderTest::TearDown();
    }

    // A fresh wizard on the family page; a short autosave wait keeps timer tests quick.
    FamilyWizard& open_wizard()
    {
        wizard.reset();
        settle();
        SectionContext context{"Family Members", "Family Members", family};
        wizard = std::make_unique<FamilyWizard>(context);
        wizard->set_autosave_delay(20);
        wizard->resize(1280, 800);
        wizard->show();
        return *wizard;
    }
    void start_new()
    {
        open_wizard().start();
        settle();
        ASSERT_EQ(wizard->current_page(), Page::Details);
    }
    void start_member(int index)
    {
        open_wizard().start(family->members()[index]);
        settle();
        ASSERT_EQ(wizard->current_page(), Page::Details);
    }
    // Cases of a table each begin a new profile with nothing left over from the last one.
    void start_fresh_new()
    {
        family->connect().exec("DELETE FROM family_drafts");
        start_new();
    }

    // Makes every write of an unfinished entry fail, as a full disk would, or work again.
    void refuse_drafts(bool refuse) const
    {
        auto db = family->connect();
        if (refuse) {
            for (const char* event : {"INSERT", "UPDATE"})
                db.exec(std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
                        " ON family_drafts BEGIN SELECT RAISE(ABORT, 'database or disk is "
                        "full'); END");
        } else {
            db.exec("DROP TRIGGER refuse_INSERT");
            db.exec("DROP TRIGGER refuse_UPDATE");
        }
    }

    Json stored_draft(const QString& key = QStringLiteral("new")) const
    {
        const auto drafts = family->drafts();
        const auto found = drafts.find(key);
        return found == drafts.end() ? Json() : found->second;
    }

    QWidget* body() const { return wizard->body(); }
    QDialog* dialog() const { return wizard->open_dialog(); }
    template <typename W> W* in_body(const QString& name) const
    {
        const QList<W*> found = shown<W>(body(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    template <typename W> W* in_dialog(const QString& name) const
    {
        return dialog() ? dialog()->findChild<W*>(name) : nullptr;
    }
    QLineEdit* dialog_line(const QString& name) const { return in_dialog<QLineEdit>(name); }

    QList<WrapButton*> choice_buttons() const
    {
        return shown<WrapButton>(body(), QStringLiteral("choiceButton"));
    }
    WrapButton* choice(const QString& name) const
    {
        for (WrapButton* button : choice_buttons()) {
            if (button->label_text() == name || button->label_text() == TICK + name)
                return button;
        }
        return nullptr;
    }
    // The choices shown ticked, without their tick.
    QStringList ticked() const
    {
        QStringList names;
        for (const QString& text : labels(choice_buttons())) {
            if (text.startsWith(TICK))
                names << text.mid(TICK.size());
        }
        return names;
    }
    QStringList entry_lines() const
    {
        return labels(shown<WrapButton>(body(), QStringLiteral("entryButton")));
    }
    QString empty_list_text() const
    {
        const auto* empty = in_body<QLabel>(QStringLiteral("emptyListText"));
        return empty ? empty->text() : QString();
    }
    QStringList draft_names(List list) const
    {
        QStringList names;
        for (const DraftEntry* entry : wizard->draft()->entries(list))
            names << entry->value("name");
        return names;
    }

    // "Done" in the open dialog; true when it closed.
    bool press_done()
    {
        QAbstractButton* done = in_dialog<QAbstractButton>(QStringLiteral("doneButton"));
        if (!done)
            return false;
        QTest::mouseClick(done, Qt::LeftButton);
        settle();
        return dialog() == nullptr;
    }

    // Review and "Save changes"; the wizard is back on the family page when it worked.
    void review_and_save()
    {
        MessageBoxScript boxes;
        wizard->review();
        settle();
        ASSERT_EQ(wizard->current_page(), Page::Review);
        click(wizard->rail_action(QStringLiteral("Save changes")));
        for (const auto& box : boxes.shown)
            ADD_FAILURE() << "box: " << u8(box.title) << ": " << u8(box.text);
        ASSERT_EQ(wizard->current_page(), Page::Family);
    }

    std::optional<FamilyStore> family;
    std::unique_ptr<FamilyWizard> wizard;
};
