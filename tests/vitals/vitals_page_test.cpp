/*
 * Drives the vitals page through its widgets, with a VitalsStore over the fixture's family to seed
 * readings and drafts first and to read back what the page saved. Each test opens the page and
 * waits for loading. It then clicks, types or sets filters and checks the table, count line,
 * details text, editor, trend chart or message boxes. After an editor saves or closes,
 * flush_deletions and loaded() run before the next check, so the closed editor is gone and the
 * reload has finished.
 */
#include <QAccessible>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "common/text.h"
#include "support/list_page_fixture.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "vitals/ui/trend_chart.h"
#include "vitals/ui/vitals_page.h"
#include "vitals/vitals_store.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"

class VitalsPageTest : public ListPageFixture<VitalsPage>
{
protected:
    void SetUp() override
    {
        ListPageFixture::SetUp();
        store.emplace(*family);
    }
    VitalsPage& open() { return open_page("Vitals & Tracking"); }
    // Saves a reading straight through the store, with the member id as text, and returns the new
    // id; context and notes default to empty.
    qint64 add(qint64 member, const char* date, const char* type, const char* value,
               const char* unit, const char* context = "", const char* notes = "")
    {
        return store->save({{"member_id", std::to_string(member)},
                            {"date", date},
                            {"type", type},
                            {"reading", value},
                            {"unit", unit},
                            {"context", context},
                            {"notes", notes}});
    }
    // Reads the label found by the object name countLine, whose text the filter test compares with
    // the shown count.
    QString count_line() const
    {
        return page->findChild<QLabel*>(QStringLiteral("countLine"))->text();
    }

    // Held in an optional because it can only be built once the base SetUp has made family.
    std::optional<VitalsStore> store;
};

TEST_F(VitalsPageTest, ANewReadingStartsTodayWithNoMemberAndTheUnitFollowsTheType)
{
    family->save({{"name", "Ada"}});
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    AutosaveEditor* first = editor();
    // A second click must not open another editor.
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    EXPECT_EQ(editor(), first) << "a second click only raises the open editor";

    EXPECT_EQ(in_editor<QLineEdit>("dateField")->text(),
              QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(in_editor<QComboBox>("memberBox")->currentIndex(), -1);
    EXPECT_EQ(editor()->status(), QStringLiteral("Unfinished entries save automatically."));
    // Opening a new entry writes no draft; nothing is stored until a field changes.
    EXPECT_TRUE(store->drafts().empty()) << "opening stores nothing";

    auto* type = in_editor<ChoiceCombobox>("typeBox");
    auto* unit = in_editor<ChoiceCombobox>("unitBox");
    // Known types fill their unit and make it read-only; Other and an unknown type clear it and
    // let the user type one. Setting the type value changes the unit at once.
    const struct
    {
        const char* type;
        const char* unit;
        bool unit_typed;
    } cases[] = {{"Temperature", "°C", false},
                 {"Weight", "kg", false},
                 {"Other", "", true},
                 {"Blood Sugar", "mmol/L", false},
                 {"Peak flow", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        type->value()->set(QString::fromUtf8(c.type));
        EXPECT_EQ(unit->value()->value(), QString::fromUtf8(c.unit));
        EXPECT_EQ(unit->lineEdit()->isReadOnly(), !c.unit_typed);
    }
    // The type changes counted as edits, so the entry is now being kept as a draft.
    EXPECT_EQ(editor()->status(), QStringLiteral("Saving…"));

    // Escape stores at once and closes, as in every other editor.
    QTest::keyClick(editor(), Qt::Key_Escape);
    // Escape schedules the editor's deletion; flushing deletions lets editor() see it gone and the
    // list finish reloading before the draft, stored under the key new, is read.
    flush_deletions();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(store->drafts()["new"]["type"], "Peak flow");
}

TEST_F(VitalsPageTest, ASavedReadingOfItsOwnTypeKeepsItsUnitWhenOpened)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    const qint64 id = add(ada, "2026-01-02", "Peak flow", "420", "L/min");
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    // Selecting by the record id and pressing Return opens the saved reading in the editor.
    p.table()->select_key(QString::number(id));
    QTest::keyClick(p.table(), Qt::Key_Return);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<ChoiceCombobox>("unitBox")->value()->value(), QStringLiteral("L/min"));
    EXPECT_EQ(in_editor<QComboBox>("memberBox")->currentText(), QStringLiteral("Ada"));
    EXPECT_TRUE(editor()->close());
    flush_deletions();
    ASSERT_TRUE(loaded());
    // Closing an unchanged reading stores no draft, so Continue stays disabled.
    EXPECT_TRUE(store->drafts().empty()) << "an untouched reading leaves no unfinished entry";
    EXPECT_FALSE(p.controls()->continue_button()->isEnabled());
}

TEST_F(VitalsPageTest, FiltersCountAndTheChartFollowOneMemberAndOneType)
{
    const qint64 ada = family->save({{"name", "Ada"}, {"age_group", "Adult"}});
    const qint64 ben = family->save({{"name", "Ben"}, {"age_group", "Adult"}});
    add(ada, "2026-01-01", "Blood Sugar", "5.1", "mmol/L", "Fasting / before meal");
    add(ada, "2026-01-02", "Blood Sugar", "9.0", "mmol/L", "2 hours after eating", "not fasting");
    add(ada, "2026-01-03", "Heart Rate", "64", "bpm", "At rest", "fasting all day");
    add(ben, "2026-01-04", "Blood Sugar", "6.0", "mmol/L", "Fasting / before meal");
    add(ben, "2026-01-05", "Mood", "calm", "");
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(count_line(), QStringLiteral("5 readings shown"));
    // Ben's Mood reading puts its type among the type filter's choices.
    EXPECT_EQ(p.controls()->filter_box(1)->itemText(8), QStringLiteral("Mood"));

    // Member positions 1 and 2 are Ada and Ben; 0 means all. The search also matches notes:
    // fasting finds both before-meal sugars by context, and Ada's after-eating sugar and heart
    // rate by their notes, 4 in all, or 3 when only Blood Sugar is shown. A trend is drawn only
    // for one member and one type. All members, all types, or Ben's Mood, whose value is no
    // number, draw none.
    const struct
    {
        int member; // 0: all
        const char* type;
        const char* search;
        int shown;
        bool chart;
    } cases[] = {
        {0, "Blood Sugar", "fasting", 3, false},
        {0, "", "fasting", 4, false},
        {1, "Blood Sugar", "", 2, true},
        {1, "Heart Rate", "", 1, true},
        {2, "Mood", "", 1, false},
        {0, "Blood Sugar", "", 3, false},
        {1, "", "", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.member) + " " + c.type + " " + c.search);
        // choose_filter takes the position first and then the filter, 0 for member and 1 for type.
        p.controls()->choose_filter(c.member, 0);
        const int type_position = p.controls()->filter_box(1)->findText(
            *c.type ? QString::fromUtf8(c.type) : QStringLiteral("All Types"));
        p.controls()->choose_filter(type_position, 1);
        p.controls()->search_field()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(p.table()->shown_count(), c.shown);
        // One reading is counted in the singular, any other count in the plural.
        EXPECT_EQ(count_line(),
                  QString::number(c.shown) + (c.shown == 1 ? QStringLiteral(" reading shown")
                                                           : QStringLiteral(" readings shown")));
        EXPECT_EQ(p.trend_chart()->has_trend(), c.chart);
    }

    // A refresh keeps the chosen type while it is still offered.
    p.controls()->choose_filter(p.controls()->filter_box(1)->findText("Mood"), 1);
    p.refresh();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(p.controls()->filter_key(1), QStringLiteral("Mood"));
}

TEST_F(VitalsPageTest, DetailsShowTheGuidanceInItsLook)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    const qint64 pulse = add(ada, "2026-01-03", "Heart Rate", "64", "bpm", "At rest");
    const qint64 weight = add(ada, "2026-01-02", "Weight", "70", "kg");
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    // Before a selection the details prompt for one and both buttons are off; button 1 deletes.
    EXPECT_EQ(p.details()->text(), QStringLiteral("Choose a reading from the list."));
    EXPECT_FALSE(p.details()->button(0)->isEnabled());
    EXPECT_FALSE(p.details()->button(1)->isEnabled());

    // Ada has no age group or birth date, so her resting pulse gets Personal guidance needed,
    // drawn on a coloured background. Its link is an anchor whose target is no web address.
    p.table()->select_key(QString::number(pulse));
    EXPECT_TRUE(p.details()->button(1)->isEnabled());
    QTextDocument* document = p.details()->text_view()->document();
    const QTextCursor title = document->find(QStringLiteral("Personal guidance needed"));
    ASSERT_FALSE(title.isNull());
    EXPECT_EQ(title.charFormat().background().color(), QColor(0xEA, 0xF0, 0xF5));
    const QTextCursor link = document->find(QStringLiteral("(open guidance)"));
    ASSERT_FALSE(link.isNull());
    EXPECT_TRUE(link.charFormat().isAnchor());
    EXPECT_FALSE(link.charFormat().anchorHref().startsWith(QStringLiteral("http")))
        << "the page, not the text, decides what the link opens";

    // Weight has no guidance source, so its details carry no link.
    p.table()->select_key(QString::number(weight));
    EXPECT_FALSE(p.details()->text().contains(QStringLiteral("open guidance")));
}

TEST_F(VitalsPageTest, DeletingAsksFirst)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    const qint64 id = add(ada, "2026-01-03", "Heart Rate", "64", "bpm");
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    p.table()->select_key(QString::number(id));
    {
        // Answers the first box with no: the record stays. The block ends this script before a
        // second one answers yes.
        MessageBoxScript boxes({false});
        QTest::mouseClick(p.details()->button(1), Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Delete reading?"));
        EXPECT_EQ(boxes.shown[0].text,
                  QStringLiteral("Delete Ada's Heart Rate reading from 2026-01-03?"));
        EXPECT_EQ(store->records().size(), 1u);
    }
    // Accepting deletes the record, reloads the list and returns the details to the prompt.
    MessageBoxScript boxes({true});
    QTest::mouseClick(p.details()->button(1), Qt::LeftButton);
    EXPECT_TRUE(store->records().empty());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(p.table()->shown_count(), 0);
    EXPECT_EQ(p.details()->text(), QStringLiteral("Choose a reading from the list."));
}

TEST_F(VitalsPageTest, ASavedReadingIsSelectedOnlyWhenTheFiltersShowIt)
{
    family->save({{"name", "Ada"}});
    family->save({{"name", "Ben"}});
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    // Fills a new entry by member position, type, unit and typed value, then saves and waits for
    // the reload. activated is emitted by hand because setCurrentIndex alone does not send it, as
    // a user's choice would.
    auto enter = [&](int member_position, const char* type, const char* value, const char* unit) {
        QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
        auto* member = in_editor<QComboBox>("memberBox");
        member->setCurrentIndex(member_position);
        Q_EMIT member->activated(member_position);
        in_editor<ChoiceCombobox>("typeBox")->value()->set(QString::fromUtf8(type));
        in_editor<ChoiceCombobox>("unitBox")->value()->set(QString::fromUtf8(unit));
        QTest::keyClicks(in_editor<QLineEdit>("readingField"), QString::fromUtf8(value));
        EXPECT_TRUE(editor()->save());
        flush_deletions();
        ASSERT_TRUE(loaded());
    };
    enter(0, "Heart Rate", "64", "bpm");
    ASSERT_EQ(p.table()->shown_count(), 1);
    EXPECT_FALSE(p.table()->selected_key().isEmpty());

    // With only Ada shown, Ben's new reading is stored but not selected, and the details fall back
    // to the prompt.
    p.controls()->choose_filter(1, 0); // Ada only
    enter(1, "Heart Rate", "70", "bpm");
    EXPECT_TRUE(p.table()->selected_key().isEmpty());
    EXPECT_EQ(p.details()->text(), QStringLiteral("Choose a reading from the list."));
    EXPECT_EQ(store->records().size(), 2u);
}

TEST_F(VitalsPageTest, NoMembersAndUnreadableReadingsAreSaidSo)
{
    {
        VitalsPage& p = open();
        ASSERT_TRUE(loaded());
        // With no members, Add shows this box and opens no editor.
        MessageBoxScript boxes;
        QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Add a family member"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please save a family member first."));
        EXPECT_EQ(editor(), nullptr);
    }
    const qint64 ada = family->save({{"name", "Ada"}});
    add(ada, "2026-01-03", "Heart Rate", "64", "bpm");
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(p.table()->shown_count(), 1);
    // A draft whose fields are unreadable JSON, written straight into the table, makes the next
    // refresh fail with one Cannot load readings box while the table keeps the previous load's
    // rows.
    family->connect().exec("INSERT INTO vital_drafts (draft_key, fields) VALUES ('x', '{bad')");
    MessageBoxScript boxes;
    p.refresh();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cannot load readings"));
    EXPECT_EQ(p.table()->shown_count(), 1) << "what was shown stays";
}

TEST_F(VitalsPageTest, AnEntryWhoseReadingIsGoneIsContinuedAsANewOne)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    // The draft's key 77 names no saved reading, so continuing it opens its fields and saving
    // stores a new record.
    store->save_draft(QStringLiteral("77"), {{"member_id", std::to_string(ada)},
                                             {"date", "2026-02-01"},
                                             {"type", "Heart Rate"},
                                             {"reading", "66"},
                                             {"unit", "bpm"}});
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(p.controls()->continue_button()->isEnabled());
    // Saving removes the draft as well, leaving nothing to continue.
    QTest::mouseClick(p.controls()->continue_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<QLineEdit>("readingField")->text(), QStringLiteral("66"));
    ASSERT_TRUE(editor()->save());
    flush_deletions();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(store->records().size(), 1u);
    EXPECT_TRUE(store->drafts().empty());
    EXPECT_FALSE(p.controls()->continue_button()->isEnabled());
}

TEST_F(VitalsPageTest, PointingAtTheChartShowsTheNearestReading)
{
    const qint64 ada = family->save({{"name", "Ada"}, {"age_group", "Adult"}});
    add(ada, "2026-01-01", "Blood Pressure", "121/79", "mmHg");
    add(ada, "2026-01-08", "Blood Pressure", "135/88", "mmHg");
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    p.controls()->choose_filter(1, 0);
    p.controls()->choose_filter(p.controls()->filter_box(1)->findText("Blood Pressure"), 1);
    ASSERT_TRUE(p.trend_chart()->has_trend());
    QLineSeries* systolic = nullptr;
    for (QAbstractSeries* series : p.trend_chart()->chart()->series())
        if (series->name() == u"Systolic")
            systolic = qobject_cast<QLineSeries*>(series);
    ASSERT_NE(systolic, nullptr);
    ASSERT_EQ(systolic->count(), 2);
    // A little after the first reading, between the two lines' values.
    const QPointF near_first(systolic->at(0).x() + 3600 * 1000.0, 128);
    // The x values are msecs since the epoch, so 3600 * 1000 is one hour. A y of 128 lies 7 from
    // both 121 and 135, so only the time decides: an hour after the first reading against about a
    // week before the second. A reading saved without a time is shown at 12:00 PM.
    Q_EMIT systolic->hovered(near_first, true);
    EXPECT_EQ(p.trend_chart()->pointed_value(),
              QStringLiteral("Systolic: 121 mmHg on 2026-01-01 12:00 PM"));
}

namespace {

// Ada's blood pressure from Dec 10 to 15, with a spike early on Dec 14.
void save_week_of_pressure(VitalsStore& store, qint64 member)
{
    const struct
    {
        const char* date;
        const char* time;
        const char* reading;
    } readings[] = {{"2026-12-10", "08:00", "140/90"},  {"2026-12-11", "08:00", "128/84"},
                    {"2026-12-12", "08:00", "125/82"},  {"2026-12-13", "08:00", "122/80"},
                    {"2026-12-14", "07:55", "185/110"}, {"2026-12-15", "08:00", "118/76"}};
    // Each reading carries its time, so the chart places it within its day.
    for (const auto& r : readings)
        store.save({{"member_id", std::to_string(member)},
                    {"date", r.date},
                    {"time", r.time},
                    {"type", "Blood Pressure"},
                    {"reading", r.reading},
                    {"unit", "mmHg"}});
}

// Returns the chart's first series with this exact name as a line series, or null when none has it
// or it is no line series.
QLineSeries* series_named(QChart* chart, const char* name)
{
    for (QAbstractSeries* series : chart->series())
        if (series->name() == QLatin1String(name))
            return qobject_cast<QLineSeries*>(series);
    return nullptr;
}

} // namespace

TEST_F(VitalsPageTest, TheChartMarksEachDayAtMidnightAndGivesThePlotRoom)
{
    const qint64 ada = family->save({{"name", "Ada"}, {"age_group", "Adult"}});
    save_week_of_pressure(*store, ada);
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    p.resize(1366, 768);
    p.controls()->choose_filter(1, 0);
    p.controls()->choose_filter(p.controls()->filter_box(1)->findText("Blood Pressure"), 1);
    QChart* chart = p.trend_chart()->chart();
    // Checked with eventually rather than at once after the resize.
    ASSERT_TRUE(eventually([&] { return chart->plotArea().height() >= 240; },
                           "a plot at least 240 pixels high at 1366 x 768"));

    // The horizontal axis is a category axis whose labels are the day marks.
    auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->categoriesLabels(),
              (QStringList{"Dec 10", "Dec 11", "Dec 12", "Dec 13", "Dec 14", "Dec 15"}));
    QLineSeries* systolic = series_named(chart, "Systolic");
    ASSERT_NE(systolic, nullptr);
    // Maps a time to its x pixel through the systolic series; the fixed y of 150 does not change
    // x.
    auto x_at = [&](qreal msecs) { return chart->mapToPosition({msecs, 150}, systolic).x(); };
    for (int day = 10; day <= 15; ++day) {
        const QDateTime midnight(QDate(2026, 12, day), QTime(0, 0));
        // Each day label ends at local midnight of its day in msecs since the epoch.
        EXPECT_EQ(axis->endValue(QStringLiteral("Dec %1").arg(day)),
                  static_cast<qreal>(midnight.toMSecsSinceEpoch()))
            << day;
    }
    // The spike of Dec 14 07:55 is drawn after the Dec 14 mark and before the Dec 15 one.
    const QPointF spike = systolic->at(4);
    ASSERT_EQ(spike.y(), 185);
    EXPECT_GT(x_at(spike.x()), x_at(axis->endValue("Dec 14")));
    EXPECT_LT(x_at(spike.x()), x_at(axis->endValue("Dec 15")));
}

TEST_F(VitalsPageTest, TheChartIsReadAloudAndWalkedByKeyboard)
{
    const qint64 ada = family->save({{"name", "Ada"}, {"age_group", "Adult"}});
    save_week_of_pressure(*store, ada);
    VitalsPage& p = open();
    ASSERT_TRUE(loaded());
    p.controls()->choose_filter(1, 0);
    p.controls()->choose_filter(p.controls()->filter_box(1)->findText("Blood Pressure"), 1);
    QWidget* view = p.trend_chart()->view();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(face, nullptr);
    // The view's description sums up the shown series: span, latest, lowest, highest and how many
    // readings fall in each band.
    const QString summary = face->text(QAccessible::Description);
    for (const char* part :
         {"Blood Pressure readings of Ada from 2026-12-10 to 2026-12-15",
          "Latest: 118/76 mmHg on 2026-12-15 08:00 AM, outside the shaded ranges",
          "Lowest: 118/76 mmHg", "Highest: 185/110 mmHg on 2026-12-14 07:55 AM", "1 Very high",
          "1 Above the usual range", "3 Slightly raised"})
        EXPECT_TRUE(summary.contains(QLatin1String(part))) << part;

    // The chart is the next Tab stop after the table.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    // Focus is set only after the window is active, since Tab moves focus within the active
    // window.
    p.table()->setFocus();
    QTest::keyClick(p.table(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view);

    struct Step
    {
        Qt::Key key;
        int cursor;
        const char* readout;
    };
    // From focus alone, the first Left lands on the last reading. Home and End jump to the ends,
    // and Left at the first reading or Right at the last stays put. A reading in a band, like the
    // Very high spike, has the band's name after it.
    const Step steps[] = {
        {Qt::Key_Left, 5, "Reading 6 of 6: 118/76 mmHg on 2026-12-15 08:00 AM"},
        {Qt::Key_Left, 4, "Reading 5 of 6: 185/110 mmHg on 2026-12-14 07:55 AM, Very high"},
        {Qt::Key_Home, 0, "Reading 1 of 6: 140/90 mmHg on 2026-12-10 08:00 AM"},
        {Qt::Key_Left, 0, "Reading 1 of 6"},
        {Qt::Key_Right, 1, "Reading 2 of 6: 128/84 mmHg"},
        {Qt::Key_End, 5, "Reading 6 of 6"},
        {Qt::Key_Right, 5, "Reading 6 of 6"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.readout);
        QTest::keyClick(view, step.key);
        // Each step's readout goes both to pointed_value and to the accessible name of the view.
        EXPECT_EQ(p.trend_chart()->cursor(), step.cursor);
        EXPECT_TRUE(p.trend_chart()->pointed_value().startsWith(QLatin1String(step.readout)));
        EXPECT_TRUE(face->text(QAccessible::Name).contains(QLatin1String(step.readout)));
    }
}
