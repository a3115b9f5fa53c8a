#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "support/accessibility_check.h"
#include "support/widget_test_support.h"
#include "widgets/confirm_dialog.h"
#include "widgets/window_placement.h"

namespace {

QPushButton* button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(name);
}

} // namespace

TEST(ConfirmAction, OnlyTheActionButtonConfirms)
{
    struct Case
    {
        const char* name;
        std::function<void(QWidget*)> answer;
        bool expected;
    };
    const Case cases[] = {
        {"Return at once", [](QWidget* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); },
         false},
        {"Escape", [](QWidget* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); }, false},
        {"close box", [](QWidget* d) { d->close(); }, false},
        {"Cancel clicked",
         [](QWidget* d) { QTest::mouseClick(button(d, "confirmCancel"), Qt::LeftButton); }, false},
        {"action clicked",
         [](QWidget* d) { QTest::mouseClick(button(d, "confirmAction"), Qt::LeftButton); }, true},
        {"Tab then Return",
         [](QWidget* d) {
             QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
             QTest::keyClick(d->focusWidget(), Qt::Key_Return);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString focused;
        const WhenModal answer([&](QWidget* dialog) {
            focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
            c.answer(dialog);
        });
        EXPECT_EQ(confirm_action(nullptr, "Remove entry?", "Remove it?"), c.expected);
        EXPECT_EQ(focused, "confirmCancel");
    }
}

TEST(ConfirmAction, ShowsTitleMessageAndActionWithALongMessageScrolling)
{
    QString message = "Delete the profile of Ada?\n\n";
    for (int i = 0; i < 40; ++i)
        message += QStringLiteral("Paragraph %1 of the explanation.\n\n").arg(i);

    QString title, heading, body, description, cancel, action;
    bool scrolls = false, page_down_scrolls = false, buttons_inside = false;
    // Names, not pointers: the widgets are gone once the dialog has closed.
    QStringList tab_stops;
    const WhenModal answer2([&](QWidget* dialog) {
        auto* text = dialog->findChild<QLabel*>("confirmBody");
        auto* bar = dialog->findChild<QScrollArea*>("confirmScroll")->verticalScrollBar();
        title = dialog->windowTitle();
        heading = dialog->findChild<QLabel*>("headerTitle")->text();
        body = text->text();
        description = QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Description);
        cancel = button(dialog, "confirmCancel")->text();
        action = button(dialog, "confirmAction")->text();
        scrolls = bar->maximum() > 0;
        buttons_inside =
            dialog->rect().contains(button(dialog, "confirmAction")->geometry().bottomRight());
        dialog->activateWindow();
        if (QTest::qWaitForWindowActive(dialog)) {
            for (QWidget* stop : tab_round(dialog))
                tab_stops << stop->objectName();
            // Keyboard users scroll the message from the buttons.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_PageDown);
            page_down_scrolls = bar->value() > 0;
        }
        dialog->close();
    });
    EXPECT_FALSE(confirm_action(nullptr, "Delete this profile?", message, "Delete Profile"));
    EXPECT_EQ(title, "Delete this profile?");
    EXPECT_EQ(heading, "Delete this profile?");
    EXPECT_EQ(body, message);
    // Screen readers read the message as the dialog's description; it is no Tab stop.
    EXPECT_EQ(description, message);
    EXPECT_EQ(tab_stops, QStringList{"confirmAction"});
    EXPECT_EQ(cancel, "Cancel");
    EXPECT_EQ(action, "Delete Profile");
    EXPECT_TRUE(scrolls);
    EXPECT_TRUE(page_down_scrolls);
    EXPECT_TRUE(buttons_inside);

    const WhenModal answer3([&](QWidget* dialog) {
        action = button(dialog, "confirmAction")->text();
        dialog->close();
    });
    confirm_action(nullptr, "Remove entry?", "Remove it?");
    EXPECT_EQ(action, "Delete activity");
}

TEST(ConfirmAction, OuterModalDialogGetsItsGrabAndFocusBack)
{
    QDialog outer;
    auto* field = new QLineEdit(&outer);
    auto* other = new QLineEdit(&outer);
    outer.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outer));
    field->setFocus();
    ASSERT_TRUE(eventually([&] { return field->hasFocus(); }, "the field to take the focus back"));

    QWidget* owner = nullptr;
    const WhenModal answer4(
        [&](QWidget* dialog) {
            owner = dialog->parentWidget();
            QTest::mouseClick(button(dialog, "confirmAction"), Qt::LeftButton);
        },
        1, &outer);
    EXPECT_TRUE(confirm_action(other, "Delete?", "Sure?"));
    EXPECT_EQ(owner, &outer);
    EXPECT_EQ(QApplication::activeModalWidget(), &outer);
    ASSERT_TRUE(eventually([&] { return field->hasFocus(); }, "the field to take the focus back"));
    outer.reject();
}

TEST(ConfirmAction, SizeShrinksToSmallScreens)
{
    struct Case
    {
        QRect screen;
        QSize expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {580, 430}},
        {{0, 0, 620, 510}, {580, 430}},
        {{0, 0, 600, 500}, {560, 420}},
        {{0, 0, 400, 300}, {360, 220}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(confirm_dialog_size(c.screen), c.expected) << c.screen.width();
}

TEST(WindowPlacement, CentresOverTheOwnerAndStaysOnScreen)
{
    struct Case
    {
        const char* name;
        QRect owner;
        QSize size;
        int reserve;
        QPoint expected;
    };
    const QRect screen(0, 0, 1280, 800);
    const Case cases[] = {
        {"centred", {100, 100, 800, 600}, {580, 430}, 50, {210, 185}},
        {"halves rounded down", {0, 0, 801, 601}, {100, 100}, 0, {350, 250}},
        {"wider than the owner", {300, 300, 101, 101}, {200, 200}, 0, {250, 250}},
        {"pushed right and down onto the screen", {0, 0, 101, 101}, {200, 200}, 0, {0, 0}},
        {"owner off the right edge", {1000, 0, 800, 600}, {580, 430}, 0, {700, 85}},
        {"bottom keeps the reserve", {0, 500, 800, 600}, {580, 430}, 50, {110, 320}},
        {"without an owner", {}, {580, 430}, 0, {350, 185}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centred_position(c.owner, c.size, screen, c.reserve), c.expected);
    }
    // Taller than the screen less the reserve: the top edge wins.
    EXPECT_EQ(centred_position({0, 0, 800, 600}, {300, 780}, screen, 50).y(), 0);
}
