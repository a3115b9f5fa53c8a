/*
 * Checks `WheelGuard` on a scroll area holding a combo box and a spin box. While a box lacks the
 * focus, a wheel turn over it scrolls the page and leaves the box's value and the focus as they
 * were. A focused box takes the wheel itself. The fixture installs the guard, builds and shows the
 * form scrolled to the top, and sends synthetic wheel events straight to a box.
 */
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "widgets/wheel_guard.h"

namespace {

// A form taller than its scrolling page, with a choice box and a number box on it.
struct ScrollingForm
{
    ScrollingForm()
    {
        WheelGuard::install(qApp);
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        combo = new QComboBox(form);
        combo->addItems({"One", "Two", "Three"});
        spin = new QSpinBox(form);
        spin->setValue(5);
        column->addWidget(combo);
        column->addWidget(spin);
        // The spacing makes the form far taller than the 200-pixel-high area, so there is always
        // room to scroll down.
        column->addSpacing(2000);
        area.setWidget(form);
        area.resize(300, 200);
        area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
        // The tests compare against a start at the top, position 0.
        area.verticalScrollBar()->setValue(0);
    }

    // A wheel turn from the system over `target`, towards the end of the page.
    static void wheel_down(QWidget* target)
    {
        const QPointF pos(5, 5);
        // An angle delta of (0, -120) is one notch of a standard wheel; a negative y turns towards
        // the end of the page.
        QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // `sendEvent` delivers at once, so the scroll position can be read straight after the
        // call.
        QApplication::sendEvent(target, &event);
    }

    int scroll() const { return area.verticalScrollBar()->value(); }

    QScrollArea area;
    QComboBox* combo;
    QSpinBox* spin;
};

} // namespace

TEST(WheelGuard, AnUnfocusedBoxScrollsThePageAndKeepsItsValue)
{
    ScrollingForm form;
    // The focus goes to the area, so neither box has it when the wheel turns.
    form.area.setFocus();
    for (QWidget* box : std::initializer_list<QWidget*>{form.combo, form.spin}) {
        SCOPED_TRACE(box->metaObject()->className());
        const int before = form.scroll();
        ScrollingForm::wheel_down(box);
        EXPECT_GT(form.scroll(), before);
        EXPECT_FALSE(box->hasFocus()) << "the wheel does not give the focus either";
    }
    EXPECT_EQ(form.combo->currentIndex(), 0);
    EXPECT_EQ(form.spin->value(), 5);
}

TEST(WheelGuard, AFocusedBoxTakesTheWheel)
{
    ScrollingForm form;
    form.area.activateWindow();
    form.combo->setFocus();
    // The focus can arrive only after the window is activated, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.combo->hasFocus(); }));
    ScrollingForm::wheel_down(form.combo);
    // One notch down moves the combo box from "One" to "Two".
    EXPECT_EQ(form.combo->currentIndex(), 1);
    EXPECT_EQ(form.scroll(), 0);
}

TEST(WheelGuard, BoxesMadeLaterAreGuardedAndInstallingTwiceKeepsOne)
{
    WheelGuard* guard = WheelGuard::install(qApp);
    // A second install returns the guard already on the application instead of adding another.
    EXPECT_EQ(WheelGuard::install(qApp), guard);
    QComboBox later;
    later.show();
    // Strong focus leaves out wheel focus, so a wheel turn alone never focuses a box made after
    // the install.
    EXPECT_EQ(later.focusPolicy(), Qt::StrongFocus);
}
