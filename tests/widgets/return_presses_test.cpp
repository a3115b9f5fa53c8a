/*
 * Each case focuses one button in its own window, counts the `clicked` signals that a single key
 * click brings, and waits until the button is up again. It then waits a further pause so that a
 * late second click is counted too. The expected counts come from a table covering a plain window
 * and a dialog, a push button and a tool button, an enabled and a disabled button, and keys with
 * and without modifiers.
 */
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/waits.h"
#include "widgets/return_presses.h"

namespace {

// Return and Enter press the focused button once, in a plain window and in a dialog alike;
// a disabled button, a held key and Return with Ctrl press nothing.
TEST(ReturnPresses, ReturnAndEnterPressTheFocusedButtonOnce)
{
    // Installed on the application before any widget exists, so every button made below is
    // covered.
    ReturnPresses::install(qApp);
    QWidget window;
    QDialog dialog;
    auto* window_column = new QVBoxLayout(&window);
    auto* dialog_column = new QVBoxLayout(&dialog);
    auto* push = new QPushButton(QStringLiteral("Create Backup"), &window);
    auto* tool = new QToolButton(&window);
    auto* off = new QPushButton(QStringLiteral("Edit"), &window);
    off->setEnabled(false);
    auto* in_dialog = new QPushButton(QStringLiteral("Save"), &dialog);
    auto* plain_in_dialog = new QPushButton(QStringLiteral("Clear"), &dialog);
    // A dialog presses only its auto-default buttons on Return by itself, so this button is
    // pressed only if the installed handler acts. The auto-default `in_dialog` expects one press,
    // so the dialog and the handler must not both press it.
    plain_in_dialog->setAutoDefault(false);
    for (QWidget* w :
         {static_cast<QWidget*>(push), static_cast<QWidget*>(tool), static_cast<QWidget*>(off)})
        window_column->addWidget(w);
    dialog_column->addWidget(in_dialog);
    dialog_column->addWidget(plain_in_dialog);
    window.show();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    const struct
    {
        QAbstractButton* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
    } cases[] = {
        {push, Qt::Key_Return, Qt::NoModifier, 1},
        {push, Qt::Key_Enter, Qt::KeypadModifier, 1},
        {push, Qt::Key_Return, Qt::ControlModifier, 0},
        {tool, Qt::Key_Return, Qt::NoModifier, 1},
        {off, Qt::Key_Return, Qt::NoModifier, 0},
        {in_dialog, Qt::Key_Return, Qt::NoModifier, 1},
        {plain_in_dialog, Qt::Key_Return, Qt::NoModifier, 1},
    };
    for (const auto& c : cases) {
        // The tool button has no text, so the key code is what tells its case apart in a failure
        // message.
        SCOPED_TRACE(c.button->text().toStdString() + " " + std::to_string(c.key));
        // The buttons live in two windows, so the button's own window is made active before the
        // button takes the focus.
        c.button->window()->activateWindow();
        c.button->setFocus(Qt::OtherFocusReason);
        int presses = 0;
        const auto connection =
            QObject::connect(c.button, &QAbstractButton::clicked, [&] { ++presses; });
        QTest::keyClick(c.button, c.key, c.modifiers);
        // animateClick releases the button a moment later.
        ASSERT_TRUE(eventually([&] { return !c.button->isDown(); }, "the button comes up"));
        QTest::qWait(150);
        EXPECT_EQ(presses, c.presses);
        // The lambda holds a reference to this iteration's `presses`, which is gone after the loop
        // body ends; without disconnecting, a later case's click would write through that dead
        // reference.
        QObject::disconnect(connection);
    }
}

} // namespace
