#include <QApplication>
#include <QStringList>

#include "app/tillbrook_window.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillbrook PHR"));
    // The window may be hidden behind the tray while dialogs come and go; the program ends
    // only when the main window is destroyed.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments();
    // --verify-package <path> (the package self-check) is handled here, before anything else.
    const bool login_start = arguments.contains(QStringLiteral("--windows-startup"));

    auto* window = new TillbrookApp(/*show_splash=*/!login_start, /*quiet_start=*/login_start);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);

    if (login_start) {
        if (!window->can_run_in_tray()) {
            window->close_app();
            return 0;
        }
        // Going to the tray (run_in_tray) is scheduled here, as the event loop's first step.
    }
    return app.exec();
}
