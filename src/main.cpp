#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

#include "common/text.h"
#include "store/family_store.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillbrook PHR"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tillbrook PHR — Family Edition"));
    try {
        FamilyStore store;
        window.setCentralWidget(new QLabel(store.path()));
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Cannot open family records"), qs(e.what()));
        return 1;
    }
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
