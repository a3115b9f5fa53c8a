// The export window: its choices, remembering them, where it may save, and the keyboard.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "export_fixture.h"
#include "exports/export_choices.h"
#include "exports/export_file.h"
#include "exports/ui/export_window.h"
#include "store/preferences_store.h"
#include "support/accessibility_check.h"
#include "support/waits.h"
#include "support/widget_test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/progress_window.h"
#include "widgets/style.h"

namespace {

// Each window is opened with this fixed date, which also appears in the file name it proposes.
const QDate TODAY(2026, 12, 16);

class ExportWindowTest : public ExportTest
{
protected:
    void TearDown() override
    {
        // The window is destroyed before the base fixture's teardown runs.
        window.reset();
        ExportTest::TearDown();
    }

    // Each call replaces any open window with a new one, so a test can reopen it to see what it
    // remembered. With an empty member id, the member choice comes from the remembered one.
    ExportWindow& open(const QString& member_id = {})
    {
        window = std::make_unique<ExportWindow>(nullptr, FamilyStore(), member_id, TODAY);
        window->resize(720, 700);
        window->show();
        return *window;
    }
    ChoiceCombobox* box(const char* name) const
    {
        // Controls are found by object name, so renaming one in the window breaks these lookups.
        return window->findChild<ChoiceCombobox*>(QLatin1String(name));
    }
    QCheckBox* section(const char* key) const
    {
        return window->findChild<QCheckBox*>(QStringLiteral("section-") + QLatin1String(key));
    }
    QString status() const { return window->findChild<QLabel*>("exportStatus")->text(); }

    // Presses "Export…" and waits for the work to end.
    ::testing::AssertionResult export_and_wait()
    {
        // The spy exists before the click, so a finish signalled during the click is still
        // counted.
        QSignalSpy finished(window.get(), &ExportWindow::export_finished);
        QTest::mouseClick(window->findChild<QPushButton*>("startExport"), Qt::LeftButton);
        // If the click started no work, the status label holds the reason, and the failure message
        // carries it.
        if (!window->busy())
            return ::testing::AssertionFailure() << "no export started: " << status().toStdString();
        return eventually([&] { return finished.count() == 1; }, "the export to finish", 60000);
    }

    std::unique_ptr<ExportWindow> window;
};

} // namespace

TEST_F(ExportWindowTest, ExportsOnAWorkerIntoAnOwnerOnlyFile)
{
    const std::vector<qint64> ids = household();
    open(QString::number(ids[2]));
    box("exportFormat")->setCurrentIndex(2); // FHIR
    const QString path = temp_path(QStringLiteral("ada.json"));
    // The scripted dialog answers with path and keeps what the window proposed. The box script
    // keeps each message box shown, so the test can read both afterwards.
    FileDialogScript dialogs({path});
    MessageBoxScript boxes;
    QSignalSpy finished(window.get(), &ExportWindow::export_finished);
    QTest::mouseClick(window->findChild<QPushButton*>("startExport"), Qt::LeftButton);
    // The work went to a worker: the click returned with the progress window up.
    ASSERT_TRUE(window->busy());
    EXPECT_TRUE(window->progress_window()->isVisible());
    ASSERT_TRUE(eventually([&] { return finished.count() == 1; }, "the export", 60000));
    // The first argument of the finish signal tells whether the export succeeded.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(window->busy());
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(dialogs.proposed.size(), 1u);
    // The proposed name combines a fixed prefix, the window's date and the FHIR format's .json
    // extension.
    EXPECT_EQ(dialogs.proposed[0], "tillbrook-export-2026-12-16.json");
    // Only owner read and write. Qt reports the owner's bits both as Owner and as User when the
    // current user owns the file.
    EXPECT_EQ(QFileInfo(path).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const Json bundle = parse_json(read(path).toStdString());
    EXPECT_EQ(resource_counts(bundle)["Patient"], 1);
    EXPECT_EQ(status(), "Export saved: " + QDir::toNativeSeparators(path));
}

TEST_F(ExportWindowTest, RemembersTheLastChoicesAndOpensOnTheMemberItWasGiven)
{
    const std::vector<qint64> ids = household();
    open(QString::number(ids[1]));
    EXPECT_EQ(box("exportMember")->currentIndex(), 2); // after "The whole family"
    // The custom date fields stay hidden until the range box selects custom dates.
    EXPECT_FALSE(window->findChild<QWidget*>("customDates")->isVisible());
    box("exportRange")->setCurrentIndex(3); // dates of my choice
    EXPECT_TRUE(window->findChild<QWidget*>("customDates")->isVisible());
    QTest::keyClicks(window->findChild<QLineEdit*>("exportFrom"), "2026-01-01");
    QTest::keyClicks(window->findChild<QLineEdit*>("exportTo"), "2026-06-30");
    section("documents")->setChecked(false);
    section("document-files")->setChecked(false);
    box("exportFormat")->setCurrentIndex(1); // CSV
    // The path has no extension, and the CSV export adds .zip to it.
    const QString path = temp_path(QStringLiteral("sheets"));
    FileDialogScript dialogs({path});
    ASSERT_TRUE(export_and_wait());
    // A CSV export from the window is one archive.
    EXPECT_TRUE(QFileInfo(path + ".zip").isFile());

    // Reopening with no member id shows the choices the export above stored: the member, the
    // custom range and its dates, the unticked sections and the CSV format.
    open();
    EXPECT_EQ(box("exportMember")->currentIndex(), 2);
    EXPECT_EQ(box("exportRange")->currentIndex(), 3);
    EXPECT_EQ(window->findChild<QLineEdit*>("exportFrom")->text(), "2026-01-01");
    EXPECT_EQ(window->findChild<QLineEdit*>("exportTo")->text(), "2026-06-30");
    EXPECT_FALSE(section("documents")->isChecked());
    EXPECT_TRUE(section("readings")->isChecked());
    EXPECT_EQ(box("exportFormat")->currentIndex(), 1);
    // The window's choices become a scope of that one member with both dates as inclusive ends.
    const ExportScope scope = scope_of(window->choices(), TODAY);
    EXPECT_EQ(scope.member_ids, std::vector<qint64>{ids[1]});
    EXPECT_EQ(scope.from, QDate(2026, 1, 1));
    EXPECT_EQ(scope.to, QDate(2026, 6, 30));

    // The member it is opened on wins over the remembered one; the rest stays.
    open(QString::number(ids[4]));
    // ids[4] sits at index 5, one past its place in ids, just as ids[1] sat at index 2.
    EXPECT_EQ(box("exportMember")->currentIndex(), 5);
    EXPECT_EQ(box("exportFormat")->currentIndex(), 1);
}

TEST_F(ExportWindowTest, RefusesTheDataFolderAndChoicesItCannotExport)
{
    household();
    open();
    struct Case
    {
        const char* name;
        std::function<void()> choose;
        QString said;
        bool asks_where;
    };
    // The cases share one window and build on each other. The second re-ticks allergies so that
    // only its dates are wrong. The fourth picks preset index 2, so the leftover custom dates no
    // longer count and only the save location is refused.
    const std::vector<Case> cases{
        {"no part chosen",
         [&] {
             for (const auto& s : EXPORT_SECTIONS)
                 section(s.key)->setChecked(false);
         },
         "Please choose at least one part of the record to export.", false},
        {"start after end",
         [&] {
             section("allergies")->setChecked(true);
             box("exportRange")->setCurrentIndex(3);
             window->findChild<QLineEdit*>("exportFrom")->setText("2026-05-02");
             window->findChild<QLineEdit*>("exportTo")->setText("2026-05-01");
         },
         "The start date is after the end date. Please swap them.", false},
        {"a date that is not one",
         [&] { window->findChild<QLineEdit*>("exportFrom")->setText("2026-02-30"); },
         "Please enter the start date as YYYY-MM-DD, or leave it blank.", false},
        {"inside the data folder", [&] { box("exportRange")->setCurrentIndex(2); },
         QString::fromUtf8(export_file::INSIDE_DATA_FOLDER), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        // Every case offers a path inside the data folder, and none may create the file there.
        const QString path = QDir(data_folder()).filePath("export.pdf");
        FileDialogScript dialogs({path});
        MessageBoxScript boxes;
        QTest::mouseClick(window->findChild<QPushButton*>("startExport"), Qt::LeftButton);
        EXPECT_FALSE(window->busy());
        EXPECT_EQ(status(), c.said);
        EXPECT_EQ(dialogs.proposed.size(), c.asks_where ? 1u : 0u);
        EXPECT_FALSE(QFileInfo::exists(path));
        // When the dialog was shown, the refusal also appears as a message box with the same text
        // as the status line.
        if (c.asks_where) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, c.said);
        }
    }
}

TEST_F(ExportWindowTest, AFailedExportSaysWhyAndLeavesNoFile)
{
    household();
    open();
    // The folder "gone" does not exist, so writing fails only after the work has started.
    // export_and_wait still succeeds because the work began and finished.
    const QString path = temp_path(QStringLiteral("gone/export.pdf"));
    FileDialogScript dialogs({path});
    MessageBoxScript boxes;
    ASSERT_TRUE(export_and_wait());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxScript::Kind::Error);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Could not write the export to " +
                                               QDir::toNativeSeparators(path)))
        << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(status().startsWith("Could not export: "));
    EXPECT_FALSE(QFileInfo::exists(path));
    // After a failure the export button is enabled again, so the user can try once more.
    EXPECT_TRUE(window->findChild<QPushButton*>("startExport")->isEnabled());
}

TEST_F(ExportWindowTest, EveryControlIsNamedAndReachedByTabAtEveryTextSize)
{
    household();
    const double before = style::text_scale();
    // The text scale is global, so the guard restores it even when an ASSERT ends the test early.
    const auto restore = qScopeGuard([before] { style::set_text_scale(before); });
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        style::set_text_scale(scale);
        open();
        box("exportRange")->setCurrentIndex(3);
        // Shrinks the window so cut_controls checks the layout in less space, at both text scales.
        window->resize(800 - 40, 580 - 40);
        window->activateWindow();
        // Focus arrives after activation through the event loop, so the test waits for it before
        // walking the tab order.
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != nullptr; },
                               "the focus in the window"));
        EXPECT_EQ(unnamed_controls(window.get()), std::vector<std::string>{});
        EXPECT_EQ(cut_controls(window.get()), std::vector<std::string>{});
        std::vector<QString> names;
        for (QWidget* w : tab_round(window.get()))
            names.push_back(w->objectName());
        // The tab round lists the widgets after the focused one, so the focused widget is put
        // first. datePickerButton appears twice, once after each date field.
        names.insert(names.begin(), QApplication::focusWidget()->objectName());
        const std::vector<QString> expected{"exportMember",
                                            "exportRange",
                                            "exportFrom",
                                            "datePickerButton",
                                            "exportTo",
                                            "datePickerButton",
                                            "section-profile",
                                            "section-contacts",
                                            "section-allergies",
                                            "section-conditions",
                                            "section-medications",
                                            "section-dose-log",
                                            "section-appointments",
                                            "section-readings",
                                            "section-documents",
                                            "section-document-files",
                                            "exportFormat",
                                            "startExport",
                                            "closeExport"};
        // The round starts where the focus was and comes back to it.
        EXPECT_EQ(names, expected);
        // Escape closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(ExportWindowTest, RememberingKeepsEveryOtherPreference)
{
    FamilyStore family;
    PreferencesStore preferences(family);
    // Other preferences are saved first, so the test can see that remembering writes only its own
    // key.
    preferences.save({{"display_name", "Sam"}, {"theme", "Soft Sage"}});
    ExportChoices choices;
    choices.format = ExportFormat::Csv;
    // The first round adds the choices and the second overwrites them with FHIR. Both times the
    // other keys must stay.
    for (int round = 0; round < 2; ++round) {
        remember_export_choices(family, choices);
        const Json stored = preferences.load();
        EXPECT_EQ(stored["display_name"], "Sam");
        EXPECT_EQ(stored["theme"], "Soft Sage");
        EXPECT_EQ(export_choices_from(stored).format, choices.format);
        choices.format = ExportFormat::Fhir;
    }
}
