/*
 * Checks the running app for screen-reader and keyboard use. Every control must be named, and
 * dashboard cards must be read and pressed as buttons. Section titles must be read as headings,
 * Home and Escape must both leave a section, and every section must be whole at the largest text
 * size in the smallest window. Each test builds a fresh TillbrookApp through start(), and the
 * fixture destroys it before the base teardown runs.
 */
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/dashboard_page.h"
#include "app/routes.h"
#include "app/tillbrook_app.h"
#include "store/family_store.h"
#include "store/preferences_store.h"
#include "support/accessibility_check.h"
#include "support/sample_household.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"
#include "widgets/section_page.h"

class AccessibilityTest : public DataFolderTest
{
protected:
    void TearDown() override
    {
        // The app is destroyed first and pending deleteLater deletions are run, so no page or
        // window from this test outlives it into the base class's teardown.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFolderTest::TearDown();
    }
    TillbrookApp& start()
    {
        app = std::make_unique<TillbrookApp>();
        return *app;
    }
    std::unique_ptr<TillbrookApp> app;
};

TEST_F(AccessibilityTest, EveryControlOfTheDashboardIsNamedAndCardsArePressable)
{
    TillbrookApp& window = start();
    EXPECT_EQ(unnamed_controls(&window), std::vector<std::string>{});

    const auto cards = window.findChildren<DashboardCard*>();
    // There are eleven cards. The wide one is skipped below, which leaves ten to press.
    ASSERT_EQ(cards.size(), 11);
    int pressable = 0;
    for (DashboardCard* card : cards) {
        if (card->is_wide())
            continue;
        SCOPED_TRACE(card->destination().toStdString());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(card);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_EQ(face->text(QAccessible::Name), card->title_label()->text());
        EXPECT_EQ(face->text(QAccessible::Description), card->description_label()->text());
        EXPECT_EQ(face->childCount(), 0) << "the glyph and the strip are not read";
        ASSERT_NE(face->actionInterface(), nullptr);
        ASSERT_TRUE(face->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));

        // The card is pressed through the accessibility action, as a screen reader would do it,
        // and this must open its section.
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_NE(window.current_section(), nullptr);
        EXPECT_TRUE(window.current_section()->isAncestorOf(window.focusWidget()))
            << "the focus moves into the opened section";
        EXPECT_EQ(unnamed_controls(window.current_section()), std::vector<std::string>{});
        // Its title is read as a heading, by its text, so a reader can jump to it.
        int headings = 0;
        for (QLabel* label : window.current_section()->findChildren<QLabel*>()) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
            if (read && read->role() == QAccessible::Heading) {
                EXPECT_EQ(read->text(QAccessible::Name), label->text());
                ++headings;
            }
        }
        EXPECT_GT(headings, 0);
        window.close_section();
        // Running deferred deletions removes the closed page, so the next card's focus, naming and
        // heading checks see only the new section.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++pressable;
    }
    EXPECT_EQ(pressable, 10);

    // The brand mark is drawn, not read.
    auto* brand = window.findChild<QWidget*>(QStringLiteral("brandMark"));
    ASSERT_NE(brand, nullptr);
    // The brand mark's parent is read instead, and none of that parent's accessible children may
    // be the mark itself.
    QAccessibleInterface* band = QAccessible::queryAccessibleInterface(brand->parentWidget());
    for (int i = 0; i < band->childCount(); ++i)
        EXPECT_NE(band->child(i)->object(), brand);
}

TEST_F(AccessibilityTest, HomeAndEscapeLeaveASection)
{
    FamilyStore family;
    save_sample_household(family);
    TillbrookApp& window = start();
    for (const char* title : {"Contacts", "Appointments", "Vitals & Tracking", "Settings"}) {
        SCOPED_TRACE(title);
        window.open_page(QString::fromUtf8(title));
        ASSERT_NE(window.current_section(), nullptr);
        auto* home = window.current_section()->findChild<QPushButton*>("homeButton");
        ASSERT_NE(home, nullptr);
        // Home closes the section at once. The section is then opened again to try Escape.
        QTest::mouseClick(home, Qt::LeftButton);
        EXPECT_EQ(window.current_section(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        window.open_page(QString::fromUtf8(title));
        QWidget* focused = window.focusWidget();
        ASSERT_NE(focused, nullptr);
        // Escape typed in the section's first control, with no editor open.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The event goes straight to whatever took focus on opening, so the key travels the same
        // path a typed one would.
        QApplication::sendEvent(focused, &escape);
        EXPECT_EQ(window.current_section(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AccessibilityTest, EverySectionIsWholeAtExtraLargeTextInTheSmallestWindow)
{
    {
        // The stores live only inside this block. The household, its medications, the Extra Large
        // text size and the finished welcome setup are written before the app starts and reads
        // them.
        FamilyStore family;
        const auto members = save_sample_household(family);
        save_sample_medications(family, members, 2);
        PreferencesStore preferences(family);
        Json stored = preferences.load();
        stored["welcome_setup_done"] = true;
        stored["font_size"] = "Extra Large";
        preferences.save(stored);
    }
    TillbrookApp& window = start();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Route& route : routes()) {
        const QString title = QString::fromUtf8(route.title);
        SCOPED_TRACE(route.title);
        window.open_page(title);
        ASSERT_NE(window.current_section(), nullptr);
        // The smallest window the program allows.
        window.showNormal();
        window.resize(window.minimumSize());
        ASSERT_EQ(window.size(), QSize(800, 580));
        // A short wait lets the relayout at the new size finish before cut_controls checks the
        // window.
        QTest::qWait(50);
        EXPECT_EQ(cut_controls(&window), std::vector<std::string>{});
        window.close_section();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
