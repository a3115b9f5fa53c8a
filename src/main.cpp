#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSessionManager>
#include <QStringList>
#include <QThreadPool>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/package_check.h"
#include "app/single_instance.h"
#include "app/tillbrook_app.h"
#include "backup/backup_command.h"
#include "backup/backup_store.h"
#include "exports/export_command.h"
#include "platform/tray_image.h"
#include "records/document_previews.h"
#include "records/emergency_card_command.h"
#include "store/database.h"

namespace {

// What a killed earlier run left in the data folder goes at the next headless one too, not only
// when a window next opens: a household that only runs the nightly backup would keep it for
// ever. What a command still running is writing stays.
void remove_leftovers()
{
    try {
        BackupStore::remove_leftovers(DatabaseFile::default_data_folder());
    } catch (const std::exception&) {
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The version needs nothing at all: no application object, no display, no records.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") != 0)
            continue;
        if (argc != 2) {
            std::fputs("usage: tillbrook --version\n", stderr);
            return 2;
        }
        std::puts("tillbrook " TILLBROOK_VERSION);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // The backup commands need no window toolkit: they run before one starts, so cron and SSH
    // can use them with no display at all.
    if (is_backup_command(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tillbrook PHR"));
        remove_leftovers();
        return run_backup_command(QCoreApplication::arguments(), stdout, stderr, stdin).value_or(2);
    }

    // So does the export; a PDF is drawn on the offscreen platform, which needs no display.
    if (is_export_command(argc, argv)) {
        if (!export_draws(argc, argv)) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Tillbrook PHR"));
            remove_leftovers();
            return run_export_command(QCoreApplication::arguments(), stdout, stderr).value_or(2);
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("Tillbrook PHR"));
        remove_leftovers();
        return run_export_command(QGuiApplication::arguments(), stdout, stderr).value_or(2);
    }

    // The emergency card draws a PDF, which needs fonts but no screen: the offscreen platform,
    // so it runs from cron and SSH too.
    if (is_emergency_card_command(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("Tillbrook PHR"));
        remove_leftovers();
        return run_emergency_card_command(QGuiApplication::arguments(), stdout, stderr).value_or(2);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillbrook PHR"));
    // The window may be hidden behind the tray while dialogs come and go; the program ends
    // only when the main window is destroyed.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments();

    // The package self-check comes before everything else and touches no records.
    if (const qsizetype flag = arguments.indexOf(QStringLiteral("--verify-package")); flag >= 0) {
        if (flag + 1 >= arguments.size() || arguments[flag + 1].isEmpty()) {
            std::fputs("tillbrook: --verify-package needs the path of the file to write the "
                       "results to.\n",
                       stderr);
            return 2;
        }
        QString error;
        if (!package_check::run(arguments[flag + 1], &error)) {
            std::fprintf(stderr, "tillbrook: could not write the results: %s\n",
                         error.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    const bool login_start = arguments.contains(QStringLiteral("--windows-startup"));

    // Every window carries the program's heart, drawn as the tray icon is.
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(create_tray_image(256))));

    // One copy per data folder. Without a data folder the start-up shows why.
    std::unique_ptr<SingleInstance> instance;
    try {
        const QString folder = DatabaseFile::default_data_folder();
        make_private_folder(folder);
        instance = std::make_unique<SingleInstance>(folder);
        if (!instance->acquire()) {
            // A login start has nothing to show; a manual one brings the running window up.
            if (!login_start)
                SingleInstance::notify_running(folder);
            return 0;
        }
        // Alone on this data folder: what an interrupted earlier run left behind can go.
        BackupStore::remove_leftovers(folder);
        previews::remove_stale(folder);
    } catch (const std::exception&) {
        instance.reset();
    }

    auto* window = new TillbrookApp(login_start ? TillbrookApp::StartMode::Login
                                                : TillbrookApp::StartMode::Welcome);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::raise_requested, window,
                         &TillbrookApp::show_and_raise);
    // Logging out or shutting down stores what the open section has not stored yet.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, window,
                     [window](QSessionManager&) { window->store_unfinished_work(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, window,
                     [window] { window->store_unfinished_work(); });

    if (login_start && !window->can_run_in_tray()) {
        window->close_app();
        QThreadPool::globalInstance()->waitForDone();
        return 0;
    }
    const int status = app.exec();
    // Background work finishes before the program ends.
    QThreadPool::globalInstance()->waitForDone();
    // Documents written out for viewing go with the program; the records keep them.
    previews::remove_own();
    return status;
}
