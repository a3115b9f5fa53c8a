/*
 * Drives the Medical Records page through ListPageFixture, with saved members and documents,
 * scripted file dialogs and message boxes, and key or mouse clicks. The page opens a single
 * records window at a time: a DocumentWindow whose DocumentEditor adds records and keeps an
 * unsaved draft, or an EmergencyWindow that reads a report and saves it as text or PDF. Document
 * previews are written through the previews functions into a folder of their own and removed
 * again. Other tests cover the recent activity list, removing one of its entries, the tab order of
 * the page and the export request it signals.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "common/text.h"
#include "records/document_previews.h"
#include "records/medical_records_store.h"
#include "records/ui/document_editor.h"
#include "records/ui/document_window.h"
#include "records/ui/emergency_window.h"
#include "records/ui/medical_records_page.h"
#include "support/accessibility_check.h"
#include "support/list_page_fixture.h"
#include "support/widget_test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/pressable_card.h"

// Fixture helpers write files under the temp folder and add documents straight through
// MedicalRecordsStore, bypassing the editor.
class MedicalRecordsPageTest : public ListPageFixture<MedicalRecordsPage>
{
protected:
    MedicalRecordsPage& open() { return open_page("Medical Records & Reports"); }
    void TearDown() override
    {
        // A records window left open by a test is deleted before the base fixture tears down.
        if (page && page->open_window())
            delete page->open_window();
        ListPageFixture::TearDown();
    }
    QString write_file(const QString& name, const QByteArray& bytes) const
    {
        const QString path = temp_path(name);
        QFile out(path);
        // Only an EXPECT, so a file that could not be opened still returns its path and the test
        // goes on.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    qint64 add_document(qint64 member, const char* title, const char* date, const QString& path)
    {
        // The member id is stored as a string, and the notes are always "Fasting", which the
        // search test relies on.
        return MedicalRecordsStore(*family).add({{"member_id", std::to_string(member)},
                                                 {"title", title},
                                                 {"record_date", date},
                                                 {"provider", ""},
                                                 {"notes", "Fasting"},
                                                 {"path", u8(path)}});
    }
    void press(const char* card) const
    {
        // Pressing the card directly stands in for a click; a wrong object name gives a null
        // pointer here.
        page->findChild<PressableCard*>(QLatin1String(card))->press();
    }
    // Reads null when no window is open or when the open window is not a DocumentWindow, such as
    // the emergency report.
    DocumentWindow* documents() const { return qobject_cast<DocumentWindow*>(page->open_window()); }
    QString count_line() const
    {
        return page->findChild<QLabel*>(QStringLiteral("countLine"))->text();
    }
};

TEST_F(MedicalRecordsPageTest, NoMemberNoAddDialog)
{
    open();
    press("documentsCard");
    ASSERT_NE(documents(), nullptr);
    for (const char* name : {"addRecord", "continueRecord"}) {
        SCOPED_TRACE(name);
        MessageBoxScript boxes;
        // Both buttons are forced enabled so the click reaches the handler; continueRecord is
        // disabled while there is no draft, and a disabled button ignores clicks.
        documents()->findChild<QPushButton*>(QLatin1String(name))->setEnabled(true);
        QTest::mouseClick(documents()->findChild<QPushButton*>(QLatin1String(name)),
                          Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Add a family member"));
        // With no saved member the handler shows this box and opens no editor.
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please save a family member first."));
        EXPECT_EQ(documents()->editor(), nullptr);
    }
}

TEST_F(MedicalRecordsPageTest, AddDialogKeepsWhatWasTypedAndSavesARecord)
{
    family->save({{"name", "Ada"}});
    const qint64 ben = family->save({{"name", "Ben"}});
    MedicalRecordsPage& p = open();
    press("documentsCard");
    ASSERT_NE(documents(), nullptr);
    EXPECT_FALSE(documents()->findChild<QPushButton*>("continueRecord")->isEnabled());
    documents()->add_record();
    DocumentEditor* editor = documents()->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(unnamed_controls(editor), std::vector<std::string>{});
    // A new record starts dated today in ISO form.
    EXPECT_EQ(editor->findChild<QLineEdit*>("dateField")->text(),
              QDate::currentDate().toString(Qt::ISODate));
    auto* members = editor->findChild<ChoiceCombobox*>("memberBox");
    members->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is raised by hand as a pick would.
    Q_EMIT members->activated(1);
    const QString pdf = write_file(QStringLiteral("Blood work.pdf"), "%PDF-1.4");
    {
        // The script answers the file chooser with pdf; the title then takes the file's name
        // without its extension.
        FileDialogScript chooser({pdf});
        QTest::mouseClick(editor->findChild<QPushButton*>("chooseFile"), Qt::LeftButton);
    }
    EXPECT_EQ(editor->findChild<QLineEdit*>("titleField")->text(), QStringLiteral("Blood work"));
    editor->findChild<QLineEdit*>("providerField")->setText(QStringLiteral("City Lab"));
    // Closing the editor keeps what was typed as a draft, which is why Continue becomes enabled
    // once the deferred deletion runs.
    editor->close(); // the close box stores first
    flush_deletions();
    EXPECT_EQ(documents()->editor(), nullptr);
    EXPECT_TRUE(documents()->findChild<QPushButton*>("continueRecord")->isEnabled());

    QTest::mouseClick(documents()->findChild<QPushButton*>("continueRecord"), Qt::LeftButton);
    editor = documents()->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<ChoiceCombobox*>("memberBox")->currentText(),
              QStringLiteral("Ben"));
    EXPECT_EQ(editor->findChild<QLineEdit*>("providerField")->text(), QStringLiteral("City Lab"));
    EXPECT_EQ(editor->findChild<QLineEdit*>("pathField")->text(), pdf);

    // February 30 does not exist, so saving must refuse with one box and leave the dialog usable.
    editor->findChild<QLineEdit*>("dateField")->setText(QStringLiteral("2024-02-30"));
    {
        MessageBoxScript boxes;
        EXPECT_FALSE(editor->save());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Check medical record"));
        EXPECT_EQ(boxes.shown[0].text,
                  QStringLiteral("Choose a record date, or enter YYYY-MM-DD."));
    }
    EXPECT_TRUE(editor->isEnabled()) << "the dialog takes input again after the wait";
    editor->findChild<QLineEdit*>("dateField")->setText(QStringLiteral("2024-02-03"));
    ASSERT_TRUE(editor->save());
    flush_deletions();
    // Saving turns the draft into a stored record, so one row is shown and nothing is left to
    // continue.
    EXPECT_EQ(documents()->table()->shown_count(), 1);
    EXPECT_FALSE(documents()->findChild<QPushButton*>("continueRecord")->isEnabled());
    // The page's list learnt of the new record.
    ASSERT_TRUE(loaded());
    bool listed = false;
    for (int row = 0; row < p.table()->model()->rowCount(); ++row)
        listed |= p.table()->model()->index(row, 2).data().toString() ==
                  QStringLiteral("Medical Record Added");
    EXPECT_TRUE(listed);
    // The record belongs to Ben, the member chosen at index 1 before the draft was kept.
    EXPECT_EQ(MedicalRecordsStore(*family).documents()[0]["member_id"], ben);
}

TEST_F(MedicalRecordsPageTest, SearchSpansValuesAndOpeningWritesPrivatePreviews)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    const QString text = write_file(QStringLiteral("note.TXT"), "hello");
    const qint64 first = add_document(ada, "Eye exam", "2024-05-06", text);
    add_document(ada, "Allergy panel", "2023-01-01", text);
    open();
    press("documentsCard");
    DocumentWindow* window = documents();
    ASSERT_NE(window, nullptr);
    auto* search = window->findChild<QLineEdit*>("searchField");
    // Each search is typed alone and the shown row count checked: ids, title and date in other
    // letter case, notes, and the file name in lower case all match.
    const struct
    {
        QString search;
        int shown;
    } cases[] = {
        {QString::number(first) + QStringLiteral(" ") + QString::number(ada), 1},
        {QStringLiteral("EXAM 2024-05"), 1},
        {QStringLiteral("fasting"), 2},
        {QStringLiteral("note.txt"), 2},
        {QStringLiteral("nothing like it"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        search->setText(c.search);
        EXPECT_EQ(window->table()->shown_count(), c.shown);
    }
    search->clear();
    // The search is cleared first so the selected record is among the shown rows.
    window->table()->select_key(QString::number(first));
    EXPECT_EQ(window->findChild<QLabel*>("documentDetails")->text(),
              QStringLiteral("Notes: Fasting"));

    FileDialogScript viewer;
    // Opening the same record twice must write two previews with different paths.
    window->open_selected();
    window->open_selected();
    ASSERT_EQ(viewer.opened.size(), 2u);
    EXPECT_NE(viewer.opened[0], viewer.opened[1]);
    for (const QString& path : viewer.opened) {
        EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QStringLiteral(".txt")));
        EXPECT_EQ(QFileInfo(path).fileName().size(), 36);
#ifdef Q_OS_UNIX
        // Masking with 0x7777 keeps only the permission bits, which must allow read and write to
        // the owner alone.
        EXPECT_EQ(QFileInfo(path).permissions() & 0x7777,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser);
#endif
        QFile preview(path);
        ASSERT_TRUE(preview.open(QIODevice::ReadOnly));
        EXPECT_EQ(preview.readAll(), QByteArray("hello"));
    }
    // remove_own deletes the previews this process wrote, so the first one no longer exists.
    previews::remove_own();
    EXPECT_FALSE(QFile::exists(viewer.opened[0]));

    // Saving a copy proposes the stored name and writes the bytes.
    const QString copy = temp_path(QStringLiteral("copy.txt"));
    FileDialogScript chooser({copy});
    window->save_selected_copy();
    // The copy is proposed under the stored file name with its original letter case.
    EXPECT_EQ(chooser.proposed, std::vector<QString>{QStringLiteral("note.TXT")});
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("hello"));
}

TEST(DocumentPreviews, OnlyDocumentTypesAreWritten)
{
    QTemporaryDir folder;
    // Each of these names is refused with the same message, and nothing is written to the preview
    // folder.
    for (const char* name : {"report.exe", "x.desktop", "noextension", "run.sh"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure_of([&] { previews::write(folder.path(), name, "MZ"); }),
                  "This document could not be opened safely.");
    }
    EXPECT_TRUE(QDir(previews::folder_of(folder.path())).isEmpty());
    const QString kept = previews::write(folder.path(), "scan.PNG", "png");
    QFile old(previews::write(folder.path(), "old.pdf", "pdf"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // Setting the modification time two days back makes old.pdf stale, while scan.PNG, just
    // written, is kept by remove_stale.
    old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    old.close();
    previews::remove_stale(folder.path());
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(old.fileName()));
    // Removes the preview this process still owns so no file outlives the test.
    previews::remove_own();
}

TEST_F(MedicalRecordsPageTest, OneWindowAtATimeAndHidingAnEntry)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    family->save({{"name", "Ben"}});
    // Saving Ada again under her id adds a second activity, so the list counts three: two for Ada
    // and one for Ben.
    family->save({{"name", "Ada"}}, ada);
    MedicalRecordsPage& p = open();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(count_line(), QStringLiteral("3 activities. Select a row to see a brief "
                                           "description beside the list."));
    auto* filter = p.findChild<ChoiceCombobox*>("memberFilter");
    // Filter index 2 leaves a single row, then index 0 brings every activity back.
    filter->setCurrentIndex(2);
    EXPECT_EQ(p.table()->shown_count(), 1);
    filter->setCurrentIndex(0);

    press("documentsCard");
    RecordsWindow* window = p.open_window();
    ASSERT_NE(window, nullptr);
    // While the documents window is open, pressing the other card opens no second window and
    // returns the same one.
    press("emergencyCard");
    EXPECT_EQ(p.open_window(), window) << "the open window is only raised";
    window->close();
    flush_deletions();
    EXPECT_EQ(p.open_window(), nullptr);
    ASSERT_TRUE(loaded());

    // activity()[0] is the profile update of Ada, which the details line must describe with its
    // Delete button enabled.
    p.table()->select_key(text_field(MedicalRecordsStore(*family).activity()[0], "activity_key"));
    EXPECT_TRUE(p.details()->text().startsWith(QStringLiteral("Health Profile Updated\nAda\n")));
    EXPECT_TRUE(p.details()->button()->isEnabled());
    QString message;
    // The confirmation dialog is answered by clicking its action button after its body text is
    // kept for the checks below.
    const WhenModal answer([&](QWidget* dialog) {
        message = dialog->findChild<QLabel*>("confirmBody")->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmAction"), Qt::LeftButton);
    });
    QTest::mouseClick(p.details()->button(), Qt::LeftButton);
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "Remove this entry from Recent Medical Activity?\n\nAda\nHealth Profile Updated — ")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("any other health information you entered.")));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(p.table()->shown_count(), 2);
    EXPECT_TRUE(count_line().startsWith(QStringLiteral("2 activities.")));
    // With the entry gone, no activity is selected, so the details show the prompt and Delete is
    // disabled.
    EXPECT_EQ(p.details()->text(),
              QStringLiteral("Select an activity to see its description here."));
    EXPECT_FALSE(p.details()->button()->isEnabled());
}

TEST_F(MedicalRecordsPageTest, EmergencyReportSavedAsShown)
{
    family->save({{"name", "Ada"}, {"blood_type", "O+"}});
    family->save({{"name", "Ben"}});
    MedicalRecordsPage& p = open();
    press("emergencyCard");
    auto* report = qobject_cast<EmergencyWindow*>(p.open_window());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(unnamed_controls(report), std::vector<std::string>{});
    // Index 1 of the report's filter shows Ada alone, whose blood type appears while Ben does not.
    report->findChild<ChoiceCombobox*>("memberFilter")->setCurrentIndex(1);
    EXPECT_FALSE(report->findChild<QPushButton*>("saveText")->isEnabled())
        << "nothing is saved while the report is read";
    // Saving stays disabled while the report loads, and eventually waits until loading ends.
    ASSERT_TRUE(eventually([&] { return !report->loading(); }, "the report"));
    EXPECT_TRUE(report->findChild<QPushButton*>("saveText")->isEnabled());
    const QString shown = report->view()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Blood type:")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Ben")));

    const QString text_path = temp_path(QStringLiteral("summary.txt"));
    const QString pdf_path = temp_path(QStringLiteral("report.pdf"));
    {
        FileDialogScript chooser({text_path, pdf_path}, false);
        MessageBoxScript boxes;
        // The text and PDF saves are answered in turn by the two paths in the script, and the
        // proposed names are checked in that same order.
        QTest::mouseClick(report->findChild<QPushButton*>("saveText"), Qt::LeftButton);
        auto* save_pdf = report->findChild<QPushButton*>("savePdf");
        QTest::mouseClick(save_pdf, Qt::LeftButton);
        // The PDF is written after the click returns, so its button stays disabled until the file
        // is done.
        EXPECT_FALSE(save_pdf->isEnabled()) << "the button waits for the PDF";
        EXPECT_EQ(chooser.proposed, (std::vector<QString>{"Tillbrook-summary.txt",
                                                          "Tillbrook-emergency-report.pdf"}));
        ASSERT_TRUE(eventually([&] { return save_pdf->isEnabled(); }, "the PDF"));
        // After the PDF is written it is opened, and one box reports its path with native
        // separators at the end.
        EXPECT_EQ(chooser.opened, std::vector<QString>{pdf_path});
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("PDF saved"));
        EXPECT_TRUE(boxes.shown[0].text.endsWith(u'\n' + QDir::toNativeSeparators(pdf_path)))
            << "the box says where the report went";
    }
    QFile text(text_path);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Line endings in the saved text may be CRLF, so they are turned into LF before comparing with
    // the shown report.
    EXPECT_EQ(
        QString::fromUtf8(text.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        shown);
    QFile pdf(pdf_path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

    // Closing the window opened from the card refreshes the list and keeps the section.
    report->close();
    flush_deletions();
    EXPECT_EQ(p.open_window(), nullptr);
    EXPECT_TRUE(p.isVisible());
}

TEST_F(MedicalRecordsPageTest, AReportThatCannotBeWrittenIsSaidSoAndLeavesNoFile)
{
    family->save({{"name", "Ada"}});
    MedicalRecordsPage& p = open();
    press("emergencyCard");
    auto* report = qobject_cast<EmergencyWindow*>(p.open_window());
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(eventually([&] { return !report->loading(); }, "the report"));
    // The folder does not exist, so writing fails: one error box with a message, nothing opened
    // and no file left behind.
    const QString pdf_path = temp_path(QStringLiteral("no such folder/report.pdf"));
    FileDialogScript chooser({pdf_path}, false);
    MessageBoxScript boxes;
    auto* save_pdf = report->findChild<QPushButton*>("savePdf");
    QTest::mouseClick(save_pdf, Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return save_pdf->isEnabled(); }, "the PDF's failure"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Could not save report"));
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_TRUE(chooser.opened.empty());
    EXPECT_FALSE(QFileInfo::exists(pdf_path));
}

TEST_F(MedicalRecordsPageTest, LeavingTheSectionStoresTheAddDialog)
{
    family->save({{"name", "Ada"}});
    MedicalRecordsPage& p = open();
    press("documentsCard");
    documents()->add_record();
    ASSERT_NE(documents()->editor(), nullptr);
    documents()->editor()->findChild<QLineEdit*>("titleField")->setText(QStringLiteral("X-ray"));
    // can_close stores the open editor's typing as the draft and lets the records window close.
    ASSERT_TRUE(p.can_close());
    flush_deletions();
    EXPECT_EQ(p.open_window(), nullptr);
    EXPECT_EQ(MedicalRecordsStore(*family).draft()["title"], "X-ray");
}

// Tab visits the page as it reads: Home, the two cards, the member filter and the export, the
// list (which selects its first row when tabbed into) and the description beside it, then
// the selected row's Delete.
TEST_F(MedicalRecordsPageTest, TabFollowsTheScreenFromTheCardsToTheList)
{
    family->save({{"name", "Ada"}});
    MedicalRecordsPage& p = open();
    // Focus moves only inside the active window, and tabbing starts from Home so the round follows
    // the page in reading order.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    QWidget* home = p.findChild<QWidget*>(QStringLiteral("homeButton"));
    home->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (QWidget* widget : tab_round(&p))
        names << widget->objectName();
    EXPECT_EQ(names, (QStringList{"documentsCard", "emergencyCard", "memberFilter", "exportButton",
                                  "recordTable", "detailsText", "deleteActivity"}));
}

TEST_F(MedicalRecordsPageTest, ExportAsksForTheExportWindowOnTheMemberShown)
{
    family->save({{"name", "Ada"}});
    const qint64 bo = family->save({{"name", "Bo"}});
    MedicalRecordsPage& p = open();
    // export_requested carries the id of the member the filter shows, or an empty string while
    // every member is shown.
    QSignalSpy asked(&p, &SectionPage::export_requested);
    auto* button = p.findChild<QPushButton*>("exportButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // Index 2 of the filter is Bo, the second saved member, so the second request carries his id.
    p.findChild<ChoiceCombobox*>("memberFilter")->setCurrentIndex(2);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked.at(0).at(0).toString(), QString());
    EXPECT_EQ(asked.at(1).at(0).toString(), QString::number(bo));
}
