// The family wizard tests' fixture: a wizard over a fresh household, and what they read
// off it. Shared by the files grouped by what they test.

#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

#include "common/text.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/family_wizard.h"
#include "support/accessibility_check.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

namespace {

// Returns the label text of each rail button in rail order, so a whole rail can be compared with
// one QStringList.
inline QStringList texts_of(const QList<WrapButton*>& buttons)
{
    QStringList texts;
    for (const WrapButton* button : buttons)
        texts << button->label_text();
    return texts;
}

} // namespace

// Each test gets a data folder from DataFolderTest and a FamilyStore built inside it. No wizard
// exists until open() is called.
class FamilyWizardTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
    }
    // The wizard is destroyed and pending deferred deletions are delivered before the data folder
    // is torn down, so no widget is still waiting to be deleted at that point.
    void TearDown() override
    {
        wizard.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFolderTest::TearDown();
    }

    // Builds a new wizard over the current store, which stands in for a restart. The 40 ms
    // autosave delay keeps waits short, and processEvents lets the first page lay out before the
    // test reads it.
    FamilyWizard& open(QSize size = {1280, 800})
    {
        wizard.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SectionContext context{"Family Members", "Family Members", family};
        wizard = std::make_unique<FamilyWizard>(context);
        wizard->set_autosave_delay(40);
        wizard->resize(size);
        wizard->show();
        QApplication::processEvents();
        return *wizard;
    }
    // Returns the id that save gives the new member.
    qint64 member(const char* name) { return family->save({{"name", name}}); }
    // Finds a field by object name, the key plus "Field": "name" finds "nameField".
    template <typename W = QWidget> W* input(const char* key) const
    {
        return wizard->body()->findChild<W*>(QString::fromLatin1(key) + "Field");
    }
    // Reads spaces 1 to MAX_MEMBERS and dereferences each one, so it works only while the family
    // page is shown.
    QStringList space_labels() const
    {
        QStringList labels;
        for (int i = 1; i <= MAX_MEMBERS; ++i) {
            auto* space =
                wizard->body()->findChild<QWidget*>(QStringLiteral("familySpace%1").arg(i));
            labels << space->findChild<WrapButton*>("spaceButton")->label_text();
        }
        return labels;
    }
    WrapButton* space_button(int position) const
    {
        return wizard->body()
            ->findChild<QWidget*>(QStringLiteral("familySpace%1").arg(position))
            ->findChild<WrapButton*>("spaceButton");
    }
    std::map<QString, Json> drafts() const { return family->drafts(); }
    // Waits for the pending autosave to run.
    void settle() { QTest::qWait(120); }
    // Runs the event loop until the status line reads `text`, for at most two seconds.
    QString status_after_waiting_for(const QString& text)
    {
        // 200 waits of 10 ms give the two-second limit.
        for (int i = 0; i < 200 && wizard->save_status() != text; ++i)
            QTest::qWait(10);
        return wizard->save_status();
    }

    std::optional<FamilyStore> family;
    std::unique_ptr<FamilyWizard> wizard;
};
