#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>

#include "widgets/accessibility.h"
#include "widgets/style.h"

int main(int argc, char** argv)
{
    // Widgets need a platform even when ctest only lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    // Widgets are tested in the looks the program gives them.
    style::install_application_style();
    accessibility::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
