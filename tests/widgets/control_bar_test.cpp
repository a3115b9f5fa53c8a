#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "support/widget_test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/control_bar.h"

namespace {

ControlBarOptions options(bool refresh = false)
{
    ControlBarOptions options;
    options.add_text = "+ Add Contact";
    options.continue_text = "Continue unfinished contact";
    options.filter_label = "Category";
    options.refresh = refresh;
    return options;
}

const QStringList LABELS = {"All categories", "Doctors", "Family", "Pharmacies"};
const QStringList KEYS = {"", "doctor", "family", "pharmacy"};

class ControlBarTest : public ::testing::Test
{
protected:
    ControlBar bar{options()};
};

} // namespace

TEST_F(ControlBarTest, FilterChoicesShowLabelsAndAnswerWithKeys)
{
    bar.set_filter_choices(LABELS, KEYS);
    EXPECT_EQ(bar.filter_box()->values(), LABELS);
    EXPECT_EQ(bar.filter_position(), 0);
    EXPECT_EQ(bar.filter_key(), "");

    QSignalSpy changed(&bar, &ControlBar::filter_changed);
    bar.choose_filter(2);
    EXPECT_EQ(bar.filter_key(), "family");
    EXPECT_EQ(bar.filter_box()->currentText(), "Family");
    EXPECT_EQ(bar.filter_box()->value()->value(), "Family");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControlBarTest, ChoosingFromTheListChangesTheFilter)
{
    bar.set_filter_choices(LABELS, KEYS);
    QSignalSpy changed(&bar, &ControlBar::filter_changed);
    ChoiceCombobox* box = bar.filter_box();
    box->showPopup();
    box->view()->setCurrentIndex(box->view()->model()->index(3, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    EXPECT_EQ(bar.filter_key(), "pharmacy");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControlBarTest, NewChoicesKeepTheCurrentKeyWhileItIsOffered)
{
    struct Case
    {
        const char* name;
        int chosen;               // position chosen among LABELS / KEYS first
        QStringList labels, keys; // the new choices
        QString key;              // the key afterwards
        int position;
        bool announced; // filter_changed emitted by the new choices
    };
    const Case cases[] = {
        {"same choices", 2, LABELS, KEYS, "family", 2, false},
        {"key moved to another place",
         2,
         {"All categories", "Family", "Doctors"},
         {"", "family", "doctor"},
         "family",
         1,
         false},
        {"label renamed, key kept", 1, {"All", "Physicians"}, {"", "doctor"}, "doctor", 1, false},
        {"key gone", 3, {"All categories", "Doctors"}, {"", "doctor"}, "", 0, true},
        {"key gone, first is not all",
         0,
         {"Doctors", "Family"},
         {"doctor", "family"},
         "doctor",
         0,
         true},
        {"all stays all", 0, {"All", "Doctors"}, {"", "doctor"}, "", 0, false},
        {"no choices left", 1, {}, {}, "", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlBar fresh(options());
        fresh.set_filter_choices(LABELS, KEYS);
        fresh.choose_filter(c.chosen);
        QSignalSpy changed(&fresh, &ControlBar::filter_changed);
        fresh.set_filter_choices(c.labels, c.keys);
        EXPECT_EQ(fresh.filter_key(), c.key);
        EXPECT_EQ(fresh.filter_position(), c.position);
        EXPECT_EQ(changed.count(), c.announced ? 1 : 0);
        if (c.position >= 0) {
            EXPECT_EQ(fresh.filter_box()->value()->value(), c.labels[c.position]);
        }
    }
}

TEST_F(ControlBarTest, TypedSearchChangesTheFilter)
{
    QSignalSpy changed(&bar, &ControlBar::filter_changed);
    QTest::keyClicks(bar.search_field(), "ad");
    EXPECT_EQ(bar.search_text(), "ad");
    EXPECT_EQ(changed.count(), 2);
    bar.search_field()->clear();
    EXPECT_EQ(bar.search_text(), "");
    EXPECT_EQ(changed.count(), 3);
}

TEST(ControlBar, RefreshButtonOnlyWhenAsked)
{
    ControlBar without(options(false));
    EXPECT_EQ(without.refresh_button(), nullptr);
    EXPECT_EQ(without.findChild<QPushButton*>("refreshButton"), nullptr);

    ControlBar with(options(true));
    ASSERT_NE(with.refresh_button(), nullptr);
    EXPECT_EQ(with.refresh_button()->text(), "Refresh");
}

TEST_F(ControlBarTest, FieldsAreNamedAndLabelled)
{
    EXPECT_EQ(bar.filter_box()->accessibleName(), "Category");
    EXPECT_EQ(bar.search_field()->accessibleName(), "Search");
    QWidget* buddy_of_category = nullptr;
    QWidget* buddy_of_search = nullptr;
    for (QLabel* label : bar.findChildren<QLabel*>()) {
        if (label->text() == "Category")
            buddy_of_category = label->buddy();
        if (label->text() == "Search")
            buddy_of_search = label->buddy();
    }
    EXPECT_EQ(buddy_of_category, bar.filter_box());
    EXPECT_EQ(buddy_of_search, bar.search_field());
}

TEST(ControlBar, TabVisitsTheControlsRowByRow)
{
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh ? "with refresh" : "without refresh");
        QWidget window;
        auto* bar = new ControlBar(options(refresh), &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        std::vector<QWidget*> expected = {bar->add_button(), bar->filter_box()};
        if (refresh)
            expected.push_back(bar->refresh_button());
        expected.push_back(bar->continue_button());
        expected.push_back(bar->search_field());

        bar->add_button()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->add_button()->hasFocus(); }));
        for (size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), expected[i])
                << "step " << i << " reached "
                << (QApplication::focusWidget()
                        ? QApplication::focusWidget()->objectName().toStdString()
                        : "nothing");
        }
    }
}
