#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "support/waits.h"
#include "widgets/file_dialogs.h"

#ifdef Q_OS_LINUX

namespace {

// The desktop's opener replaced by a script that leaves `status`, as one does on a desktop
// with or without a viewer for the file's type.
class FakeOpener
{
public:
    explicit FakeOpener(int status) : m_path(qgetenv("PATH"))
    {
        QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit " + QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + m_path);
    }
    ~FakeOpener() { qputenv("PATH", m_path); }

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
};

} // namespace

TEST(OpenWithSystem, ReportsAViewerThatCannotBeFoundOnlyThen)
{
    struct Case
    {
        int status;
        bool reported;
    };
    for (const Case c : {Case{3, true}, Case{4, true}, Case{0, false}}) {
        SCOPED_TRACE(c.status);
        FakeOpener opener(c.status);
        QWidget owner;
        bool reported = false;
        files::open_with_system(QStringLiteral("/tmp/report.pdf"), &owner,
                                [&] { reported = true; });
        if (c.reported) {
            ASSERT_TRUE(eventually([&] { return reported; }, "the report of no viewer"));
        } else {
            // The opener has ended once its process object is gone.
            ASSERT_TRUE(
                eventually([] { return !qApp->findChild<QProcess*>(); }, "the opener to finish"));
            EXPECT_FALSE(reported);
        }
    }
}

TEST(OpenWithSystem, AWindowClosedMeanwhileHearsNothing)
{
    FakeOpener opener(3);
    auto owner = std::make_unique<QWidget>();
    bool reported = false;
    files::open_with_system(QStringLiteral("/tmp/report.pdf"), owner.get(),
                            [&] { reported = true; });
    owner.reset();
    ASSERT_TRUE(eventually([] { return !qApp->findChild<QProcess*>(); }, "the opener to finish"));
    EXPECT_FALSE(reported);
}

#endif
