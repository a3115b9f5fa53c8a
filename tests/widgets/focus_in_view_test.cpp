#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/accessibility_check.h"
#include "widgets/focus_in_view.h"
#include "widgets/section_page.h"

namespace {

// A window with a button above a scroll area that holds far more fields than it shows.
struct TallForm
{
    TallForm()
    {
        auto* layout = new QVBoxLayout(&window);
        above = new QPushButton(QStringLiteral("Above"), &window);
        layout->addWidget(above);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* fields_layout = new QVBoxLayout(column);
        for (int i = 0; i < 40; ++i) {
            auto* field = new QLineEdit(column);
            field->setObjectName(QStringLiteral("field%1").arg(i));
            field->setAccessibleName(QStringLiteral("Field %1").arg(i));
            fields_layout->addWidget(field);
            fields.push_back(field);
        }
        area->setWidget(column);
        layout->addWidget(area);
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Whether the whole of `field` shows in the scroll area's viewport.
    bool shows(QWidget* field) const
    {
        const QRect in_viewport(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
        return area->viewport()->rect().contains(in_viewport);
    }

    QWidget window;
    QPushButton* above;
    QScrollArea* area;
    std::vector<QLineEdit*> fields;
};

} // namespace

TEST(FocusInView, EveryWayIntoAScrollAreaBringsTheFocusedControlIntoView)
{
    FocusInView::install(qApp);
    TallForm form;
    ASSERT_FALSE(form.shows(form.fields.back()));

    // Shift+Tab from above wraps round to the last field, far below the view.
    form.above->setFocus();
    QTest::keyClick(form.above, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), form.fields.back());
    EXPECT_TRUE(form.shows(form.fields.back()));

    // Tab from above enters at the first field, back at the top.
    form.above->setFocus();
    QTest::keyClick(form.above, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.fields.front());
    EXPECT_TRUE(form.shows(form.fields.front()));

    // The code giving the focus to a field out of sight.
    form.fields[25]->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(form.shows(form.fields[25]));
}

TEST(FocusInView, ScrollAreasAndPagesAreNoTabStops)
{
    FocusInView::install(qApp);
    TallForm form;
    form.above->setFocus();
    for (QWidget* stop : tab_round(&form.window)) {
        SCOPED_TRACE(stop->metaObject()->className());
        EXPECT_NE(stop, form.area);
        EXPECT_TRUE(stop == form.above || qobject_cast<QLineEdit*>(stop));
    }

    SectionPage page;
    EXPECT_FALSE(page.focusPolicy() & Qt::TabFocus);
}
