/*
 * Checks how the login-start code turns the program's path into a startup command. It covers
 * Windows command-line quoting, the 260-character limit on that command, and quoting of the Exec
 * value in a desktop entry. It also checks the autostart entry's full text and its life on disk.
 * The disk test runs under AutostartTest, which points XDG_CONFIG_HOME at a temporary folder so
 * the entry is written inside the test's own data folder and nowhere else.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/login_start.h"
#include "support/test_support.h"

// Each row shows one quoting rule. An argument without a space or tab stays bare. An empty
// argument becomes "". A quote gets a backslash, and backslashes right before a quote are doubled,
// so a\"b becomes a\\\"b. Trailing backslashes in a quoted argument are doubled before the closing
// quote. Other backslashes stay as they are.
TEST(LoginStart, WindowsCommandLineQuoting)
{
    const struct
    {
        QStringList arguments;
        const char* expected;
    } cases[] = {
        {{"C:\\Tillbrook\\tillbrook.exe", "--windows-startup"},
         "C:\\Tillbrook\\tillbrook.exe --windows-startup"},
        {{"C:\\Program Files\\Tillbrook\\tillbrook.exe", "--windows-startup"},
         "\"C:\\Program Files\\Tillbrook\\tillbrook.exe\" --windows-startup"},
        {{"", "a\tb"}, "\"\" \"a\tb\""},
        {{"say \"hi\"", "a\\\"b"}, "\"say \\\"hi\\\"\" a\\\\\\\"b"},
        {{"ends in space\\\\"}, "\"ends in space\\\\\\\\\""},
        {{"no\\\\space\\\\"}, "no\\\\space\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(windows_command_line(c.arguments), QString::fromUtf8(c.expected));
    }
}

TEST(LoginStart, WindowsCommandLimitIs260Characters)
{
    // "C:\" + name + " --windows-startup": 3 + n + 18 characters.
    const QString fits = "C:\\" + QString(260 - 21, u'a');
    // With 239 letters the command is exactly 260 characters long. One letter more must be refused
    // with the message below.
    EXPECT_EQ(windows_startup_command(fits).size(), 260);
    EXPECT_EQ(failure_of([&] { windows_startup_command(fits + "a"); }),
              "The Tillbrook folder path is too long for Windows automatic startup.");
}

// A space forces quotes. A percent sign is doubled even when the value is not quoted. Inside
// quotes, $, backtick and quote each get a backslash, and that backslash is itself doubled, so
// each one is written as two backslashes and the character. A backslash becomes four. An empty
// argument becomes "".
TEST(LoginStart, DesktopEntryQuoting)
{
    const struct
    {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"/opt/tillbrook/bin/tillbrook", "/opt/tillbrook/bin/tillbrook"},
        {"/home/ada/My Apps/tillbrook", "\"/home/ada/My Apps/tillbrook\""},
        {"/home/ada/100%/tillbrook", "/home/ada/100%%/tillbrook"},
        {"/home/ada/$HOME`x`/\"q\"", "\"/home/ada/\\\\$HOME\\\\`x\\\\`/\\\\\"q\\\\\"\""},
        {"/home/ada/back\\slash", "\"/home/ada/back\\\\\\\\slash\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(desktop_exec_argument(QString::fromUtf8(c.argument)),
                  QString::fromUtf8(c.expected));
    }
}

class AutostartTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The old value is kept so TearDown can put it back for later tests.
        m_previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", temp_path("config").toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_previous);
        DataFolderTest::TearDown();
    }
    QByteArray m_previous;
};

// The entry lands under the redirected config folder. It is written with no group or other read or
// write bits, and writing it a second time over an existing entry works. Disabling removes the
// file, and disabling when there is no file does not throw.
TEST_F(AutostartTest, EntryIsWrittenOwnerOnlyAndRemoved)
{
    const QString path = autostart_entry_path();
    EXPECT_EQ(path, temp_path("config") + "/autostart/tillbrook.desktop");

    EXPECT_NO_THROW(set_startup_enabled(false)) << "no entry yet: nothing to remove";
    set_startup_enabled(true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=" + startup_command() + "\n"));
    EXPECT_TRUE(startup_command().endsWith(" --windows-startup"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    file.close();

    set_startup_enabled(true); // written again in place
    set_startup_enabled(false);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(LoginStart, EntryForAPathWithSpaces)
{
    // The Exec line quotes the path because it holds a space, and the startup flag follows outside
    // the quotes.
    EXPECT_EQ(autostart_entry("/home/ada/My Apps/tillbrook"),
              "[Desktop Entry]\nType=Application\nName=Tillbrook PHR\nComment=Keeps your "
              "family's health reminders running\nExec=\"/home/ada/My Apps/tillbrook\" "
              "--windows-startup\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}
