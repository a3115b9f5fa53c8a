/*
 * Drives BackupPage, the backup and restore screen, through its buttons, using scripted file
 * choosers and message boxes (FileDialogScript, MessageBoxScript) whose answers are set up in
 * advance and whose prompts are recorded. Each operation runs behind a ProgressWindow and ends
 * with the operation_finished signal; a QSignalSpy counts these signals so press() can wait for a
 * running total. BackupPageTest gives each test two members, Ada and Grace, plus an out folder for
 * archives. It also swaps the page's sign-in start action for a recorder. The tests cover the
 * history list, creating, cancelling, damaged archives, the restore question, encrypted backups
 * and failures.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "backup/backup_store.h"
#include "backup/ui/backup_page.h"
#include "backup_store_fixture.h"
#include "common/text.h"
#include "store/family_store.h"
#include "store/preferences_store.h"
#include "support/accessibility_check.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"

namespace {

using Kind = MessageBoxScript::Kind;

class BackupPageTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // The base class runs first, and the stores below are built on top of what it prepares.
        DataFolderTest::SetUp();
        family = std::make_unique<FamilyStore>();
        family->save(person("Ada"));
        family->save(person("Grace"));
        QDir().mkpath(temp_path("out"));
    }

    void TearDown() override
    {
        // The page is destroyed before the base TearDown and before family. It was built from a
        // context holding a reference to *family.
        page.reset();
        DataFolderTest::TearDown();
    }

    BackupPage& open_page()
    {
        SectionContext context{QStringLiteral("Backup & Restore"),
                               QStringLiteral("Backup & Restore"), *family, nullptr};
        page = std::make_unique<BackupPage>(context);
        // This replaces the page's sign-in start action with one that appends each requested value
        // to login_starts.
        page->set_login_start([this](bool enabled) { login_starts.push_back(enabled); });
        page->resize(1000, 700);
        page->show();
        // The spy is created with each page, so its count starts at zero and press() totals are
        // counted from here.
        spy = std::make_unique<QSignalSpy>(page.get(), &BackupPage::operation_finished);
        return *page;
    }

    // Presses a page button and waits until `operations` results were handled.
    void press(const char* button, int operations)
    {
        auto* target = page->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr);
        target->click();
        // operations is a running total for the whole test, not a count for this press. One press
        // can finish several operations: a restore answered Yes finishes two, the check and the
        // restore. spy->wait returns false after 30 seconds with no signal.
        while (spy->count() < operations)
            ASSERT_TRUE(spy->wait(30000)) << "operation never finished";
    }

    QString history() const
    {
        return page->findChild<QTextEdit*>(QStringLiteral("backupHistory"))->toPlainText();
    }

    QStringList member_names() const
    {
        QStringList names;
        // Names come in the order members() returns them and are compared as whole lists.
        for (const auto& member : family->members())
            names << text_field(member, "name");
        return names;
    }

    QString out(const QString& name) const { return temp_path("out/" + name); }

    std::unique_ptr<FamilyStore> family;
    std::unique_ptr<BackupPage> page;
    std::unique_ptr<QSignalSpy> spy;
    std::vector<bool> login_starts;
};

TEST_F(BackupPageTest, HistoryListsTheSixNewestAndMarksMissingFiles)
{
    open_page();
    // An empty history shows a fixed sentence instead of a blank box.
    EXPECT_EQ(history(), QStringLiteral("No backups created on this computer yet."));
    EXPECT_TRUE(unnamed_controls(page.get()).empty());

    BackupStore store(*family);
    // There are seven entries, but only six are shown. b5 is remembered without its file ever
    // being created, and b7, the newest, uses the safety-copy kind.
    for (int i = 1; i <= 7; ++i) {
        const QString path = out(QStringLiteral("b%1.zip").arg(i));
        if (i != 5) {
            // Opening for writing creates an empty file, which is enough for it to count as
            // present.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        store.remember(path, i == 7 ? "Before-restore safety copy" : "Manual backup");
    }
    // refresh() is called so the page shows entries remembered after it opened.
    page->refresh();
    // Entries are separated by a blank line. Each entry is a timestamp line with the kind after
    // three spaces, then the path, with a suffix when the file is missing.
    const QStringList blocks = history().split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 6) << history().toStdString();
    const QRegularExpression first_line(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}   (Manual backup|"
                       "Before-restore safety copy)$"));
    for (int i = 0; i < 6; ++i) {
        // Blocks run newest first, so block 0 is b7 and block 5 is b2, which also means b1 is left
        // out.
        const QString number = QString::number(7 - i);
        const QStringList lines = blocks[i].split(u'\n');
        ASSERT_EQ(lines.size(), 2) << blocks[i].toStdString();
        EXPECT_TRUE(first_line.match(lines[0]).hasMatch()) << lines[0].toStdString();
        const QString expected = out("b" + number + ".zip") +
                                 (number == "5" ? QStringLiteral(" — file not found") : QString());
        EXPECT_EQ(lines[1], expected);
    }
    EXPECT_TRUE(blocks[0].contains("Before-restore safety copy"));
    EXPECT_FALSE(history().contains("b1.zip")) << "only the six newest are listed";
}

TEST_F(BackupPageTest, CreateSavesWhereChosenAndRefusesAnExistingFile)
{
    open_page();
    const QString path = out("mine.zip");
    // The chooser gives the same path for both presses.
    FileDialogScript chooser({path, path});
    MessageBoxScript boxes;

    press("createBackup", 1);
    ASSERT_EQ(chooser.proposed.size(), 1u);
    // The proposed name carries the time to the second, with dashes instead of colons.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^Tillbrook_Backup_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.zip$"))
            .match(chooser.proposed[0])
            .hasMatch())
        << chooser.proposed[0].toStdString();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, Kind::Info);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Backup saved"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Your backup is saved:\n") + path);
    EXPECT_TRUE(QFile::exists(path));
    // This is the only entry so far, so its kind and path end the text.
    EXPECT_TRUE(history().endsWith("   Manual backup\n" + path)) << history().toStdString();
    // The progress window is gone once the operation has finished.
    EXPECT_EQ(page->progress_window(), nullptr);

    const QByteArray first = [&] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    // The second press reuses the path. The total still reaches 2, so a refused create also emits
    // operation_finished.
    press("createBackup", 2);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].kind, Kind::Error);
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Creating backup"));
    EXPECT_EQ(boxes.shown[1].text,
              QStringLiteral("That backup already exists. Please choose a new filename."));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first) << "the existing archive was overwritten";
}

TEST_F(BackupPageTest, CancellingAChooserDoesNothing)
{
    open_page();
    FileDialogScript chooser; // every chooser is cancelled
    MessageBoxScript boxes;
    // The handlers are called directly instead of through a click. Both choosers are cancelled, so
    // no operation starts and there is nothing to wait for.
    page->create();
    page->choose_restore();
    EXPECT_EQ(page->progress_window(), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BackupPageTest, DamagedArchiveIsReportedWithoutAQuestion)
{
    open_page();
    const QString path = out("damaged.zip");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file begins with the two letters a zip archive starts with, yet holds no archive.
        file.write("PK this is no archive");
    }
    FileDialogScript chooser({path});
    // A Yes answer is ready but must stay unused, because the check fails before any question is
    // asked.
    MessageBoxScript boxes({true});
    press("restoreBackup", 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, Kind::Error);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Checking backup"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("This file is not a valid Tillbrook backup."));
    EXPECT_EQ(member_names(), QStringList({"Ada", "Grace"}));
}

// Restoring an archive made with two members, after a third was added and the sign-in
// start was switched off.
TEST_F(BackupPageTest, RestoreAsksFirstAndOnlyYesReplacesTheRecords)
{
    // The archive is made while windows_startup is true. Afterwards a third member is added and
    // the preference is turned off, so a restore has both changes to undo.
    PreferencesStore preferences(*family);
    Json on = Json::object();
    on["windows_startup"] = true;
    preferences.save(on);
    const QString archive = out("two.zip");
    BackupStore(*family).create(archive);
    family->save(person("Linus"));
    Json off = Json::object();
    off["windows_startup"] = false;
    preferences.save(off);
    const QString safety_folder = QDir(data_folder()).filePath("safety_backups");

    open_page();
    {
        SCOPED_TRACE("No");
        FileDialogScript chooser({archive});
        MessageBoxScript boxes({false});
        // With No, one operation (the check) finishes and then the question is declined.
        press("restoreBackup", 1);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, Kind::Question);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Restore this backup?"));
        EXPECT_TRUE(boxes.shown[0].text.startsWith("Backup created: 20"));
        EXPECT_TRUE(boxes.shown[0].text.contains("\nFamily members: 2\nImported documents: 0\n"));
        EXPECT_EQ(member_names(), QStringList({"Ada", "Grace", "Linus"}));
        // Declining makes no safety copy, adds no history entry and never calls the sign-in start
        // action.
        EXPECT_TRUE(QDir(safety_folder).entryList({"*.zip"}, QDir::Files).isEmpty());
        EXPECT_FALSE(history().contains("Before-restore safety copy"));
        EXPECT_TRUE(login_starts.empty());
    }
    {
        SCOPED_TRACE("Yes");
        FileDialogScript chooser({archive});
        MessageBoxScript boxes({true});
        // With Yes, the running total goes from 1 to 3: a check and a restore for this press.
        press("restoreBackup", 3);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].kind, Kind::Info);
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Backup restored"));
        const QStringList safety = QDir(safety_folder).entryList({"*.zip"}, QDir::Files);
        ASSERT_EQ(safety.size(), 1);
        const QString safety_path = QDir(safety_folder).filePath(safety[0]);
        EXPECT_EQ(boxes.shown[1].text,
                  QStringLiteral("Your information has been restored.\n\nSafety copy:\n") +
                      safety_path);
        EXPECT_EQ(member_names(), QStringList({"Ada", "Grace"}));
        // The safety copy is the newest entry, so its two lines open the history.
        const QStringList lines = history().split(u'\n');
        EXPECT_TRUE(lines[0].endsWith("   Before-restore safety copy")) << lines[0].toStdString();
        EXPECT_EQ(lines[1], safety_path);
        // The action is called once, with the windows_startup value stored in the archive.
        EXPECT_EQ(login_starts, std::vector<bool>{true}) << "sign-in start follows the restore";
    }
}

TEST_F(BackupPageTest, FailingSignInStartIsReportedAfterTheRestore)
{
    const QString archive = out("one.zip");
    BackupStore(*family).create(archive);
    open_page();
    // The recorder from open_page is replaced by an action that throws.
    page->set_login_start([](bool) { throw std::runtime_error("Permission denied"); });
    FileDialogScript chooser({archive});
    MessageBoxScript boxes({true});
    press("restoreBackup", 2);
    // Three boxes appear: the question, the success message, then an error under the restore's
    // title. The restore itself has still happened.
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Backup restored"));
    EXPECT_EQ(boxes.shown[2].kind, Kind::Error);
    EXPECT_EQ(boxes.shown[2].title, QStringLiteral("Restoring backup"));
    EXPECT_TRUE(boxes.shown[2].text.endsWith("Permission denied"));
}

TEST(RestoreQuestion, ShowsOnlyADateTimeShapedCreationTime)
{
    struct Case
    {
        Json created;
        const char* shown;
    };
    // Only the exact form date, T, time to the second is shown, with the T turned into a space. A
    // space separator, fractional seconds, extra lines, markup, full-width digits, an empty
    // string, a number or null all show Unknown, so the manifest cannot add lines or formatting to
    // the question.
    const Case cases[] = {
        {"2025-03-04T21:05:09", "2025-03-04 21:05:09"},
        {"2025-03-04 21:05:09", "Unknown"},
        {"2025-03-04T21:05:09.123456", "Unknown"},
        {"2025-03-04T21:05:09\nFamily members: 99", "Unknown"},
        {"<b>2025-03-04T21:05:09</b>", "Unknown"},
        {"２０２５-03-04T21:05:09", "Unknown"},
        {"", "Unknown"},
        {20250304, "Unknown"},
        {nullptr, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.created.dump());
        Json manifest = Json::object();
        manifest["created"] = c.created;
        manifest["members"] = 3;
        manifest["documents"] = 12;
        // The member and document counts appear as given; only the creation time is filtered.
        EXPECT_EQ(restore_question(manifest),
                  QStringLiteral("Backup created: %1\nFamily members: 3\nImported documents: 12\n\n"
                                 "Replace the current Tillbrook information with this backup?\n"
                                 "A safety copy will be saved first.")
                      .arg(QString::fromUtf8(c.shown)));
    }
}

TEST_F(BackupPageTest, ProgressWindowHoldsTheGrabAndIgnoresCloseAndEscape)
{
    open_page();
    MessageBoxScript boxes;
    std::atomic<bool> release{false};
    QString result;
    // work() takes a title, a task that runs while this thread goes on, and a completion that
    // receives the task's result. The task spins until release is set, which keeps the window
    // open.
    page->work(
        QStringLiteral("Creating backup"),
        [&release] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return QStringLiteral("made");
        },
        [&result](const QString& value) { result = value; });
    ProgressWindow* window = page->progress_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Creating backup"));
    // The window is application-modal while the task runs.
    EXPECT_EQ(QApplication::activeModalWidget(), window);

    // close() returns false: the window refuses to close during the operation.
    EXPECT_FALSE(window->close());
    QTest::keyClick(window, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "the user closed a running operation's window";
    EXPECT_EQ(page->progress_window(), window);

    release = true;
    // After release, the signal arrives and the completion has run. A success shows no message
    // box.
    ASSERT_TRUE(spy->wait(10000));
    EXPECT_EQ(result, QStringLiteral("made"));
    EXPECT_TRUE(boxes.shown.empty());
    QApplication::processEvents();
    // progress_window() is checked only after further events have been processed.
    EXPECT_EQ(page->progress_window(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BackupPageTest, FailedOperationIsShownUnderItsTitle)
{
    open_page();
    MessageBoxScript boxes;
    bool completed = false;
    page->work(
        QStringLiteral("Restoring backup"),
        []() -> QString { throw std::runtime_error("The disk is full."); },
        [&completed](const QString&) { completed = true; });
    ASSERT_TRUE(spy->wait(10000));
    EXPECT_FALSE(completed);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, Kind::Error);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Restoring backup"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The disk is full."));
}

} // namespace

// A protected backup: refused under ten characters before anything is chosen, saved as
// .tbackup with the fields emptied, marked in the history, and restored after the prompt has
// taken the passphrase (a wrong one is refused with its sentence and no question).
TEST_F(BackupPageTest, EncryptedBackupIsMadeAndRestoredWithItsPassphrase)
{
    open_page();
    auto* protect = page->findChild<QCheckBox*>("protectBackup");
    auto* first = page->findChild<QLineEdit*>("newPassphrase");
    auto* repeat = page->findChild<QLineEdit*>("repeatPassphrase");
    ASSERT_TRUE(protect && first && repeat);
    EXPECT_FALSE(protect->isChecked());
    EXPECT_FALSE(first->isVisible());
    protect->setFocus();
    // Space on the focused check box ticks it, which reveals the passphrase fields and the
    // cannotRecover label.
    QTest::keyClick(protect, Qt::Key_Space);
    ASSERT_TRUE(first->isVisible());
    EXPECT_TRUE(page->findChild<QLabel*>("cannotRecover")->isVisible());
    EXPECT_TRUE(unnamed_controls(page.get()).empty());

    // "too short" has nine characters, one under the minimum of ten.
    QTest::keyClicks(first, "too short");
    QTest::keyClicks(repeat, "too short");
    {
        FileDialogScript chooser;
        MessageBoxScript boxes;
        page->create();
        EXPECT_TRUE(chooser.proposed.empty()) << "a chooser came before the refusal";
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, Kind::Warning);
        EXPECT_EQ(boxes.shown[0].text, "Please choose a passphrase of at least 10 characters.");
    }
    first->clear();
    repeat->clear();
    // The strength label updates while only the first field is filled.
    QTest::keyClicks(first, "correct horse battery");
    EXPECT_EQ(page->findChild<QLabel*>("passphraseStrength")->text(), "Strong passphrase.");
    QTest::keyClicks(repeat, "correct horse battery");
    // Shown, the entries keep an undo history; it must not keep the passphrase either.
    QTest::keyClick(page->findChild<QCheckBox*>("showNewPassphrase"), Qt::Key_Space);
    ASSERT_EQ(first->echoMode(), QLineEdit::Normal);

    const QString path = out("mine.tbackup");
    // The three answers cover this create and the two restores below.
    FileDialogScript chooser({path, path, path});
    MessageBoxScript boxes({true});
    press("createBackup", 1);
    ASSERT_EQ(chooser.proposed.size(), 1u);
    EXPECT_TRUE(chooser.proposed[0].endsWith(".tbackup")) << chooser.proposed[0].toStdString();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Backup saved");
    QFile made(path);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    // An encrypted archive begins with the eight bytes TBKCRYPT instead of a zip header.
    EXPECT_EQ(made.read(8), "TBKCRYPT");
    EXPECT_TRUE(first->text().isEmpty() && repeat->text().isEmpty()) << "passphrase kept";
    EXPECT_FALSE(first->isUndoAvailable() || repeat->isUndoAvailable()) << "undo brings it back";
    EXPECT_TRUE(history().endsWith("   Manual backup (encrypted)\n" + path))
        << history().toStdString();

    family->save(person("Later"));
    // This builds a WhenModal handler. It checks that the prompt's controls are named and the
    // entry is masked, turns on show, types the text and presses Return.
    const auto type_into_prompt = [](const char* text) {
        return [text](QWidget* prompt) {
            auto* entry = prompt->findChild<QLineEdit*>("backupPassphrase");
            auto* show = prompt->findChild<QCheckBox*>("showPassphrase");
            ASSERT_TRUE(entry && show);
            EXPECT_TRUE(unnamed_controls(prompt).empty());
            EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
            QTest::keyClick(show, Qt::Key_Space);
            EXPECT_EQ(entry->echoMode(), QLineEdit::Normal);
            QTest::keyClicks(entry, text);
            QTest::keyClick(entry, Qt::Key_Return);
        };
    };
    {
        WhenModal prompt(type_into_prompt("not the passphrase"));
        // With the wrong passphrase, the total goes from 1 to 2: the check fails without any
        // question.
        press("restoreBackup", 2);
    }
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].title, "Checking backup");
    EXPECT_EQ(boxes.shown[1].text,
              "The passphrase does not open this backup, or the backup is damaged.");
    EXPECT_EQ(member_names(), QStringList({"Ada", "Grace", "Later"}));
    {
        WhenModal prompt(type_into_prompt("correct horse battery"));
        // With the right passphrase, the total goes from 2 to 4: a check and a restore.
        press("restoreBackup", 4);
    }
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[2].kind, Kind::Question);
    // For an encrypted archive, the question has an extra Encrypted: yes line after the counts.
    EXPECT_TRUE(boxes.shown[2].text.contains("Imported documents: 0\nEncrypted: yes\n\n"))
        << boxes.shown[2].text.toStdString();
    EXPECT_EQ(boxes.shown[3].title, "Backup restored");
    EXPECT_EQ(member_names(), QStringList({"Ada", "Grace"}));
}
