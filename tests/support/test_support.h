#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// Readable texts in failure messages.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& texts, std::ostream* out);

// The text an action fails with, or `on_success` when it raises nothing.
std::string failure_of(const std::function<void()>& action,
                       const std::string& on_success = "(no error)");

// Points LOCALAPPDATA at a fresh temporary folder for each test, so the data folder, the
// database and every file beside it are private to the test.
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString temp_path(const QString& name) const;
    QString data_folder() const;

    std::unique_ptr<QTemporaryDir> m_temp;

private:
    QByteArray m_previous;
    bool m_had_previous = false;
};
