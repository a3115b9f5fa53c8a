/*
 * Drives the real MedicationsPage through ListPageFixture. The family store and a store of
 * unfinished medication edits are filled before the page is opened. The tests then click the
 * page's buttons and read the table model, counter cards, details text and editor fields. Editor
 * controls are found by object names built from field keys, and MessageBoxScript or WhenModal
 * answer the dialogs. Each opened editor is closed and its deferred deletion flushed before the
 * next step, so editor() reads null again.
 */
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "common/text.h"
#include "medications/medication_editor_store.h"
#include "medications/ui/medication_editor.h"
#include "medications/ui/medications_page.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "support/accessibility_check.h"
#include "support/list_page_fixture.h"
#include "support/waits.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"

namespace {

// These dates are relative to the real clock, not a fixed day, because the page classifies refills
// against the current date.
QString in_days(int days)
{
    return QDate::currentDate().addDays(days).toString(Qt::ISODate);
}

Json page_medication(const QString& name, const QString& refill_date = {},
                     const char* status = "Current")
{
    return {{"name", u8(name)}, {"refill_date", u8(refill_date)}, {"status", status}};
}

} // namespace

class MedicationsPageTest : public ListPageFixture<MedicationsPage>
{
protected:
    void SetUp() override
    {
        ListPageFixture::SetUp();
        // The edit store is built after the base SetUp creates the family store and uses that same
        // store, so edits saved here are seen by the page.
        edits.emplace(*family);
    }
    MedicationsPage& open() { return open_page("Medications"); }
    // Returns the saved profile's id. The member's pharmacy is later copied into the editor's
    // pharmacy field.
    qint64 member(const char* name, Json medications = Json::array(), const char* pharmacy = "")
    {
        return family->save({{"name", name}, {"medications", medications}, {"pharmacy", pharmacy}});
    }
    QStringList column(int which) const
    {
        QStringList cells;
        const QAbstractItemModel* model = page->table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            cells << model->index(row, which).data().toString();
        return cells;
    }
    // The last label in each counter card holds its number; the cards are read in the order of
    // MedicationCounters' fields.
    MedicationCounters shown_counters() const
    {
        auto number = [&](const char* card) {
            return page->findChild<QWidget*>(QString::fromLatin1(card))
                ->findChildren<QLabel*>()
                .last()
                ->text()
                .toInt();
        };
        return {number("currentCounter"), number("dueSoonCounter"), number("overdueCounter"),
                number("datesSetCounter")};
    }
    MedicationEditor* med_editor() const { return static_cast<MedicationEditor*>(editor()); }
    // Editor fields are named after their key followed by "Field".
    QLineEdit* line(const char* key) const
    {
        return in_editor<QLineEdit>((std::string(key) + "Field").c_str());
    }
    ChoiceCombobox* box(const char* key) const
    {
        return in_editor<ChoiceCombobox>((std::string(key) + "Field").c_str());
    }
    // The editor is opened through the details pane's button for the selected row. The ASSERT
    // returns only from this helper, so callers go on after a failure.
    void open_row(int row)
    {
        page->table()->selectRow(row);
        QTest::mouseClick(page->details()->button(), Qt::LeftButton);
        ASSERT_NE(editor(), nullptr);
    }
    void close_editor()
    {
        // Closing must report success; flushing runs the deferred deletion, so the editor is gone
        // before the next check.
        ASSERT_TRUE(editor()->close_storing_first());
        flush_deletions();
    }

    std::optional<MedicationEditorStore> edits;
};

TEST_F(MedicationsPageTest, CountersFollowTheRowsShown)
{
    // Worked counters: all four of the first member's rows are current with dates set. Seven days
    // ahead and today are due soon, giving 2. Yesterday is overdue even when as-needed, giving 1.
    // The second member's on-hold and stopped rows show "Inactive" and count nothing, for 6 rows
    // in all.
    const qint64 ada =
        member("Ada", {page_medication("Soon", in_days(7)), page_medication("Later", in_days(8)),
                       page_medication("Today", in_days(0)),
                       page_medication("Late", in_days(-1), "As needed")});
    member("Ben", {page_medication("Paused", in_days(2), "On hold"), Json::object(),
                   page_medication("Ongoing", {}, "Stopped")});
    member("Cy");
    MedicationsPage& p = open();

    EXPECT_EQ(column(0), (QStringList{"Ada", "Ada", "Ada", "Ada", "Ben", "Ben"}));
    EXPECT_EQ(column(4), (QStringList{in_days(7), in_days(8), in_days(0), in_days(-1), "Inactive",
                                      "Inactive"}));
    EXPECT_EQ(shown_counters(), (MedicationCounters{4, 2, 1, 4}));
    EXPECT_EQ(p.counters(), shown_counters());
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("countLine"))->text(),
              QStringLiteral("6 medications shown"));
    // A member without medications is not offered; Ben's blank entry is not a row.
    EXPECT_EQ(p.controls()->filter_box()->values(),
              (QStringList{"All Family Members", "Ada", "Ben"}));

    // Filter position 2 is the second member, whose rows are both inactive, so the counters are
    // zero while the count line still says 2.
    p.controls()->choose_filter(2);
    EXPECT_EQ(shown_counters(), (MedicationCounters{}));
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("countLine"))->text(),
              QStringLiteral("2 medications shown"));
    p.controls()->choose_filter(1);
    // The search is trimmed and case-insensitive, so " LATE " matches both "Later" and "Late"; the
    // counters then cover only those two rows.
    p.controls()->search_field()->setText(QStringLiteral(" LATE "));
    EXPECT_EQ(p.table()->shown_count(), 2);
    EXPECT_EQ(shown_counters(), (MedicationCounters{2, 0, 1, 2}));

    // The member's choice survives a refresh while the member still has rows.
    Json saved = family->members()[0];
    saved["medications"].push_back(page_medication("Added elsewhere"));
    family->save(saved, ada);
    QTest::mouseClick(p.controls()->refresh_button(), Qt::LeftButton);
    EXPECT_EQ(p.controls()->filter_key(), QString::number(ada));
    EXPECT_EQ(p.table()->shown_count(), 2);
}

TEST_F(MedicationsPageTest, UnfinishedEditsListedOnlyWhileTheyStillApply)
{
    const qint64 ada = member("Ada", {page_medication("Aspirin")});
    // A draft for a new profile adds its name to the member filter.
    family->save_draft("new", {{"name", "Baby"}, {"medications", {page_medication("Drops")}}});
    // Changed in the wizard since the edit began: the edit is stale.
    edits->save_draft("1:0", {{"member_id", ada},
                              {"index", 0},
                              {"original", page_medication("Aspirin 75")},
                              {"values", {{"name", "Stale change"}}}});
    // An edit with no member is not listed, but it still counts for "Continue".
    edits->save_draft("new", {{"member_id", ""},
                              {"index", nullptr},
                              {"original", nullptr},
                              {"values", {{"name", "No member yet"}}}});
    MedicationsPage& p = open();
    // The row holding unsaved changes is marked in words and in italics; the saved one is not.
    EXPECT_EQ(column(1), (QStringList{"Aspirin", "Drops (unfinished)"}));
    const QAbstractItemModel* shown = p.table()->model();
    for (int row : {0, 1})
        EXPECT_EQ(shown->index(row, 1).data(Qt::FontRole).value<QFont>().italic(), row == 1);
    EXPECT_EQ(p.controls()->filter_box()->values(),
              (QStringList{"All Family Members", "Ada", "Baby"}));
    p.table()->selectRow(1);
    EXPECT_TRUE(p.details()->text().endsWith(QStringLiteral(
        "Includes unfinished changes. Open the medication and choose Save medication to "
        "finalize them.")));

    // "Continue" opens the first edit in stored order, though it is not listed.
    ASSERT_TRUE(p.controls()->continue_button()->isEnabled());
    QTest::mouseClick(p.controls()->continue_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(box("name")->value()->value(), QStringLiteral("Stale change"));
    close_editor();
    // The saved row opens the stale edit too: it is kept under that entry's key.
    open_row(0);
    EXPECT_EQ(box("name")->value()->value(), QStringLiteral("Stale change"));
    close_editor();
}

TEST_F(MedicationsPageTest, NobodyToAttachAMedicationTo)
{
    // With no family members at all, "Add" shows an info box instead of an editor, and "Continue"
    // stays off because no edits exist.
    MedicationsPage& p = open();
    MessageBoxScript boxes;
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxScript::Kind::Info);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Family member needed"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please add a family member first."));
    EXPECT_EQ(editor(), nullptr);
    EXPECT_FALSE(p.controls()->continue_button()->isEnabled());
}

TEST_F(MedicationsPageTest, SupplyDetailsFillTheRefillDate)
{
    member("Ada");
    MedicationsPage& p = open();
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(med_editor()->refill_hint(), MedicationEditor::FIRST_HINT);
    EXPECT_TRUE(med_editor()->isModal());
    // Every control in the editor must have an accessible name.
    EXPECT_EQ(unnamed_controls(editor()), std::vector<std::string>{});

    // With only some supply fields filled, the estimate fails and the failed hint is shown.
    line("filled_date")->setText(QStringLiteral("2024-01-01"));
    line("quantity")->setText(QStringLiteral("30 tablets"));
    EXPECT_EQ(med_editor()->refill_hint(), MedicationEditor::FAILED_HINT);
    // Accessible events are recorded from here on, so the hint's announcement after the next
    // change can be checked.
    AccessibleEvents events;
    line("daily_amount")->setText(QStringLiteral("2"));
    EXPECT_EQ(line("refill_date")->text(), QStringLiteral("2024-01-16"));
    EXPECT_EQ(med_editor()->refill_hint(),
              QStringLiteral("Next refill: 2024-01-16 (estimated). You can change this date."));
    // Screen readers hear the estimate as it shows.
    EXPECT_TRUE(reads_as_shown(editor()->findChild<QLabel*>("refillHint"), events));

    // "As needed" takes back only a date the estimate wrote.
    box("status")->value()->set(QStringLiteral("As needed"));
    EXPECT_EQ(line("refill_date")->text(), QString());
    EXPECT_EQ(med_editor()->refill_hint(), MedicationEditor::FAILED_HINT);
    line("refill_date")->setText(QStringLiteral("2024-02-01"));
    EXPECT_EQ(med_editor()->refill_hint(), MedicationEditor::CHOSEN_HINT);
    // An as-needed schedule also stops the estimate, but a date the user typed is kept.
    box("schedule")->value()->set(QStringLiteral("As needed"));
    EXPECT_EQ(line("refill_date")->text(), QStringLiteral("2024-02-01"))
        << "a date the user chose survives a failed estimate";

    // Once the supply details estimate again, a new estimate replaces a typed date.
    box("status")->value()->set(QStringLiteral("Current"));
    box("schedule")->value()->set(QStringLiteral("2 times a day"));
    EXPECT_EQ(line("refill_date")->text(), QStringLiteral("2024-01-16"));
    line("refill_date")->setText(QStringLiteral("2024-03-01"));
    // Once the estimate works again, 60/2 gives 30 days, which replaces the typed date.
    line("quantity")->setText(QStringLiteral("60 tablets"));
    EXPECT_EQ(line("refill_date")->text(), QStringLiteral("2024-01-31"));
    close_editor();
}

TEST_F(MedicationsPageTest, MemberChoiceAndSavingANewMedication)
{
    const qint64 ada = member("Ada", Json::array(), "Seaside Pharmacy");
    member("Ben", {page_medication("Zinc")}, "Harbour Drugs");
    MedicationsPage& p = open();
    // The filter and search are set before adding, so the test can check that saving resets them.
    p.controls()->choose_filter(1);
    p.controls()->search_field()->setText(QStringLiteral("zinc"));
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    auto* members = in_editor<ChoiceCombobox>("memberBox");
    ASSERT_TRUE(members->isEnabled());
    // Markup in the name is stored and listed as literal text.
    box("name")->value()->set(QStringLiteral("Metformin <b>"));
    line("pharmacy")->setText(QStringLiteral("Typed before choosing"));

    {
        MessageBoxScript boxes;
        // Saving without a member is refused and writes nothing to the family store.
        EXPECT_FALSE(editor()->save());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Choose family member"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please choose a family member."));
    }
    EXPECT_TRUE(family->members()[0]["medications"].empty()) << "nothing reached the store";

    // setCurrentIndex does not emit activated, so the test emits it to run the handler that
    // replaces the typed pharmacy with the member's.
    members->setCurrentIndex(0);
    Q_EMIT members->activated(0);
    EXPECT_EQ(line("pharmacy")->text(), QStringLiteral("Seaside Pharmacy"));
    // The flush stores the edit under "new" with the chosen member and a null index; values holds
    // every editor field, 16 of them.
    ASSERT_TRUE(editor()->flush());
    const Json stored = edits->drafts()["new"];
    EXPECT_EQ(stored["member_id"], ada);
    EXPECT_TRUE(stored["index"].is_null());
    EXPECT_EQ(stored["values"].size(), 16u);

    // A successful save removes the edit, closes the editor and puts the entry into the member's
    // medications.
    ASSERT_TRUE(editor()->save());
    flush_deletions();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(edits->drafts().empty());
    EXPECT_EQ(text_field(family->members()[0]["medications"][0], "name"),
              QStringLiteral("Metformin <b>"));
    // Back to everyone, so the new medication is in sight.
    EXPECT_EQ(p.controls()->search_text(), QString());
    EXPECT_EQ(p.controls()->filter_position(), 0);
    EXPECT_EQ(column(1), (QStringList{"Metformin <b>", "Zinc"}));
}

TEST_F(MedicationsPageTest, OpeningAnEntryOnlyEstimatesAMissingDate)
{
    const Json supplied{{"name", "Metformin"},
                        {"filled_date", "2024-01-01"},
                        {"quantity", "30"},
                        {"daily_amount", "2"}};
    // The first entry has supply details but no refill date; the second has a typed one.
    Json typed = supplied;
    typed["refill_date"] = "2024-05-05";
    member("Ada", {supplied, typed}, "Seaside Pharmacy");
    member("Ben");
    MedicationsPage& p = open();

    open_row(1);
    EXPECT_FALSE(in_editor<ChoiceCombobox>("memberBox")->isEnabled())
        << "an entry stays with its member";
    EXPECT_EQ(line("refill_date")->text(), QStringLiteral("2024-05-05"));
    EXPECT_EQ(line("pharmacy")->text(), QStringLiteral("Seaside Pharmacy"));
    close_editor();
    // Opening the entry with a typed date changes nothing, so closing leaves no edit behind.
    EXPECT_TRUE(edits->drafts().empty()) << "merely opening is not an edit";

    open_row(0);
    // The missing date is estimated as 30/2 = 15 days after the filled date. That counts as a
    // change, stored under the entry's key "1:0".
    EXPECT_EQ(line("refill_date")->text(), QStringLiteral("2024-01-16"));
    ASSERT_TRUE(editor()->flush());
    EXPECT_EQ(edits->drafts()["1:0"]["values"]["refill_date"], "2024-01-16");
    close_editor();
    EXPECT_EQ(column(4), (QStringList{"2024-01-16", "2024-05-05"}));
    (void)p;
}

TEST_F(MedicationsPageTest, StaleEditCanBeDiscarded)
{
    const qint64 ada = member("Ada", {page_medication("Aspirin")});
    // The original differs from the saved entry, so this edit is stale from the start.
    edits->save_draft("1:0", {{"member_id", ada},
                              {"index", 0},
                              {"original", page_medication("Aspirin 75")},
                              {"values", {{"name", "Stale change"}}}});
    MedicationsPage& p = open();
    open_row(0);
    auto* discard = in_editor<QPushButton>("discardEdit");
    // The discard button is hidden until a save attempt finds the edit stale.
    EXPECT_FALSE(discard->isVisibleTo(editor()));
    {
        MessageBoxScript boxes;
        EXPECT_FALSE(editor()->save());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Please check the medication"));
        EXPECT_TRUE(boxes.shown[0].text.startsWith(
            QStringLiteral("This medication changed since it was opened.")));
    }
    EXPECT_TRUE(discard->isVisibleTo(editor()));
    close_editor();
    EXPECT_TRUE(edits->drafts().contains("1:0")) << "closing keeps the edit";

    open_row(0);
    discard = in_editor<QPushButton>("discardEdit");
    {
        MessageBoxScript boxes;
        // A failed save in the reopened editor is what shows its discard button again.
        EXPECT_FALSE(editor()->save());
    }
    {
        // Answering no to the discard question keeps both the editor and the edit.
        MessageBoxScript no({false});
        QTest::mouseClick(discard, Qt::LeftButton);
        EXPECT_NE(editor(), nullptr);
    }
    EXPECT_TRUE(edits->drafts().contains("1:0"));
    {
        // Answering yes removes the edit and closes the editor, while the row stays selected under
        // its key.
        MessageBoxScript yes({true});
        QTest::mouseClick(discard, Qt::LeftButton);
        ASSERT_EQ(yes.shown.size(), 1u);
        EXPECT_EQ(yes.shown[0].kind, MessageBoxScript::Kind::Question);
    }
    flush_deletions();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(edits->drafts().empty());
    EXPECT_EQ(p.table()->selected_key(), QStringLiteral("1:0"));
    EXPECT_FALSE(p.details()->text().contains(QStringLiteral("unfinished")));

    // The saved entry now opens and saves normally.
    open_row(0);
    EXPECT_EQ(box("name")->value()->value(), QStringLiteral("Aspirin"));
    box("name")->value()->set(QStringLiteral("Aspirin 81"));
    ASSERT_TRUE(editor()->save());
    EXPECT_EQ(text_field(family->members()[0]["medications"][0], "name"),
              QStringLiteral("Aspirin 81"));
}

// A saved change of strength takes the medicine's dose times along, and the page says so.
TEST_F(MedicationsPageTest, AnEditThatMovesDoseTimesSaysSo)
{
    // The dose times are stored in preferences under medicine_key, computed from the member, the
    // index and the entry. Changing the dose changes that key, so the save must move the times to
    // the new key.
    member("Ada", {{{"name", "Zinc"}, {"dose", "5 mg"}, {"schedule", "once daily"}}});
    const Json ada = family->members()[0];
    const QString old_key = medicine_key(ada, 0, ada["medications"][0]);
    PreferencesStore(*family).save({{"medication_times", {{u8(old_key), {"08:00"}}}}});
    MedicationsPage& p = open();
    // The status line stays hidden until a save has something to report.
    EXPECT_FALSE(p.status_line()->isVisible());

    open_row(0);
    box("dose")->value()->set(QStringLiteral("10 mg"));
    ASSERT_TRUE(editor()->save());
    flush_deletions();
    EXPECT_TRUE(p.status_line()->isVisible());
    EXPECT_EQ(p.status_line()->text(),
              QStringLiteral("Saved. The medicine's dose times moved with it, so its reminders "
                             "and dose history go on."));
    const Json now = family->members()[0];
    // The key is computed again from the member as saved after the edit.
    EXPECT_EQ(PreferencesStore(*family).load()["medication_times"],
              (Json{{u8(medicine_key(now, 0, now["medications"][0])), {"08:00"}}}));
}

// An as-needed dose is logged from the history window and listed as taken as needed.
TEST_F(MedicationsPageTest, TheHistoryRecordsAnAsNeededDose)
{
    member("Ada", {{{"name", "Salbutamol"}, {"dose", "100 mcg"}, {"schedule", "as needed"}}});
    MedicationsPage& p = open();
    p.table()->selectRow(0);
    // The history window is opened from the details pane's button for the selected row.
    QTest::mouseClick(p.details()->findChild<QPushButton*>("doseHistoryButton"), Qt::LeftButton);
    DoseHistoryWindow* history = p.dose_history();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->table()->topLevelItemCount(), 0);
    {
        // The scoped WhenModal answers the dialog that record_dose opens: it fills in a note and
        // saves.
        WhenModal record([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("recordNote")->setText(QStringLiteral("<i>wheezy</i>"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("recordSave"), Qt::LeftButton);
        });
        history->record_dose();
    }
    ASSERT_EQ(history->table()->topLevelItemCount(), 1);
    const QTreeWidgetItem* item = history->table()->topLevelItem(0);
    EXPECT_EQ(item->text(2), QStringLiteral("Salbutamol"));
    EXPECT_TRUE(item->text(4).startsWith(QStringLiteral("Taken as needed at ")));
    // The note is shown as literal text, without rendering its markup.
    EXPECT_EQ(item->text(5), QStringLiteral("<i>wheezy</i>"));
    EXPECT_TRUE(history->count_line()->text().startsWith(QStringLiteral("1 dose shown")));
    EXPECT_TRUE(p.details()->text().contains(QStringLiteral("1 dose taken as needed")))
        << "the details follow at once";
    history->close();
}
