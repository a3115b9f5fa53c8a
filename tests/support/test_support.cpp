/*
 * Gives gtest readable printers for QString and QStringList, and turns a thrown std::exception
 * into its message. It also gives each DataFolderTest a private data folder: LOCALAPPDATA points
 * into a fresh temporary directory for the test, and teardown restores the old value.
 */
#include "support/test_support.h"

#include <QDir>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *out << (i ? ", " : "");
        PrintTo(texts[i], out);
    }
    *out << '}';
}

std::string failure_of(const std::function<void()>& action, const std::string& on_success)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return on_success;
}

void DataFolderTest::SetUp()
{
    m_temp = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_temp->isValid());
    // Records whether the variable was set at all, so teardown can tell an unset variable from an
    // empty one and restore the right state.
    m_had_previous = qEnvironmentVariableIsSet("LOCALAPPDATA");
    m_previous = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", QDir(m_temp->path()).filePath("local").toUtf8());
}

void DataFolderTest::TearDown()
{
    if (m_had_previous)
        qputenv("LOCALAPPDATA", m_previous);
    else
        qunsetenv("LOCALAPPDATA");
    // Destroying the QTemporaryDir removes the folder and everything the test wrote in it.
    m_temp.reset();
}

QString DataFolderTest::temp_path(const QString& name) const
{
    return QDir(m_temp->path()).filePath(name);
}

QString DataFolderTest::data_folder() const
{
    // Lies under the "local" folder that LOCALAPPDATA was pointed at in SetUp.
    return QDir(m_temp->path()).filePath("local/TillbrookPHRData");
}
