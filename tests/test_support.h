#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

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
