// The windows the medical records page opens, as keyboard and screen-reader users meet them.

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "records/ui/emergency_window.h"
#include "records/ui/medical_records_page.h"
#include "records/ui/records_window.h"
#include "support/accessibility_check.h"
#include "support/list_page_fixture.h"
#include "support/widget_test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/pressable_card.h"

namespace {

class RecordsWindowsTest : public ListPageFixture<MedicalRecordsPage>
{
protected:
    // Deletes any window a test left open, as when an assertion returns in the middle of the loop,
    // before the base teardown runs.
    void TearDown() override
    {
        if (page && page->open_window())
            delete page->open_window();
        ListPageFixture::TearDown();
    }
    // Presses the named card and activates whatever window the page opened, waiting until it is
    // active so that key clicks reach it; returns null when nothing opened, which callers assert
    // against.
    RecordsWindow* open_window(const char* card)
    {
        page->findChild<PressableCard*>(QLatin1String(card))->press();
        RecordsWindow* window = page->open_window();
        if (window) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }
};

} // namespace

TEST_F(RecordsWindowsTest, AreWindowsThatNameTheirFilterAndCloseByKeyboard)
{
    family->save({{"name", "Ada"}});
    open_page("Medical Records & Reports");
    struct Case
    {
        const char* card;
        const char* opens_on; // the control that has the focus on opening
        const char* closing;
        std::function<void(RecordsWindow*)> close;
    };
    // Each window is closed once with Escape from its focused control and once through its Close
    // button, by keyboard or by mouse.
    const Case cases[] = {
        {"emergencyCard", "memberFilter", "Escape",
         [](RecordsWindow* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }},
        {"emergencyCard", "memberFilter", "Close",
         [](RecordsWindow* w) { QTest::keyClick(w->close_button(), Qt::Key_Space); }},
        {"documentsCard", "addRecord", "Escape",
         [](RecordsWindow* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }},
        {"documentsCard", "addRecord", "Close",
         [](RecordsWindow* w) { QTest::mouseClick(w->close_button(), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " closed by " + c.closing);
        RecordsWindow* window = open_window(c.card);
        ASSERT_NE(window, nullptr);
        // Each window must present itself to assistive tools as a window and must have no unnamed
        // control.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
        EXPECT_EQ(unnamed_controls(window), std::vector<std::string>{});
        // The focus settles only after the window shows, so the check polls rather than reading
        // the focus once.
        ASSERT_TRUE(eventually(
            [&] {
                return window->focusWidget() && window->focusWidget()->objectName() == c.opens_on;
            },
            std::string("the focus on ") + c.opens_on));

        // The filter is named by its visible label, not by the choice it shows.
        auto* filter = window->findChild<ChoiceCombobox*>("memberFilter");
        // The label is found through its buddy link to the filter.
        QLabel* label = nullptr;
        for (auto* candidate : window->findChildren<QLabel*>())
            if (candidate->buddy() == filter)
                label = candidate;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Family member");
        EXPECT_TRUE(label->isVisibleTo(window));
        EXPECT_EQ(label_of(filter), "Family member");

        // Close is on show, and Tab reaches it last (once the report has come: its buttons
        // wait for it).
        if (auto* emergency = qobject_cast<EmergencyWindow*>(window)) {
            ASSERT_TRUE(eventually([&] { return !emergency->loading(); }, "the report"));
        }
        ASSERT_NE(window->close_button(), nullptr);
        EXPECT_EQ(window->close_button()->text(), "Close");
        EXPECT_TRUE(window->close_button()->isVisibleTo(window));
        // tab_round lists the widgets that Tab visits in turn; Close must come last.
        const std::vector<QWidget*> round = tab_round(window);
        ASSERT_FALSE(round.empty());
        EXPECT_EQ(round.back(), window->close_button());

        c.close(window);
        // Closing deletes the window later, so pending deletions are flushed before the page is
        // expected to hold no open window.
        flush_deletions();
        EXPECT_EQ(page->open_window(), nullptr);
    }
}
