#include "app/app_commands.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSessionManager>
#include <QThreadPool>

#include <memory>

#include "app/package_check.h"
#include "app/single_instance.h"
#include "app/tillbrook_app.h"
#include "backup/backup_store.h"
#include "common/console_text.h"
#include "platform/tray_image.h"
#include "records/document_previews.h"
#include "store/database.h"

namespace {

using command_line::Console;
using command_line::Needs;
using command_line::Option;
using command_line::Options;

class VersionCommand : public command_line::Command
{
public:
    QString summary() const override { return QStringLiteral("print the version"); }
    std::vector<Option> options() const override { return {{QStringLiteral("--version")}}; }
    // The version needs nothing at all: no application object, no display, no records.
    Needs needs(const Options&) const override { return Needs::nothing; }
    int run(const Options&, const Console& console) const override
    {
        return print_line(console.out, QStringLiteral("tillbrook " TILLBROOK_VERSION)) ? 0 : -1;
    }
};

class VerifyPackageCommand : public command_line::Command
{
public:
    QString summary() const override
    {
        return QStringLiteral("check this installed copy and write the results to FILE as JSON");
    }
    std::vector<Option> options() const override
    {
        return {{QStringLiteral("--verify-package"), QStringLiteral("FILE"),
                 QStringLiteral("the path of the file to write the results to")}};
    }
    Needs needs(const Options&) const override { return Needs::window; }
    // The package self-check touches no records.
    int run(const Options& options, const Console& console) const override
    {
        QString error;
        if (package_check::run(options.value(QStringLiteral("--verify-package")), &error))
            return 0;
        print_line(
            console.err,
            QStringLiteral("tillbrook: could not write the results: %1").arg(printable(error)));
        return 1;
    }
};

class LoginStartCommand : public command_line::Command
{
public:
    QString summary() const override
    {
        return QStringLiteral("start in the notification area and show reminders only (the "
                              "sign-in start)");
    }
    std::vector<Option> options() const override { return {{QStringLiteral("--windows-startup")}}; }
    Needs needs(const Options&) const override { return Needs::window; }
    int run(const Options&, const Console&) const override { return run_window(true); }
};

} // namespace

const command_line::Command& version_command()
{
    static const VersionCommand command;
    return command;
}

const command_line::Command& verify_package_command()
{
    static const VerifyPackageCommand command;
    return command;
}

const command_line::Command& login_start_command()
{
    static const LoginStartCommand command;
    return command;
}

int run_window(bool login_start)
{
    // The window may be hidden behind the tray while dialogs come and go; the program ends
    // only when the main window is destroyed.
    QApplication::setQuitOnLastWindowClosed(false);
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
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::raise_requested, window,
                         &TillbrookApp::show_and_raise);
    // Logging out or shutting down stores what the open section has not stored yet.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window,
                     [window](QSessionManager&) { window->store_unfinished_work(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window,
                     [window] { window->store_unfinished_work(); });

    if (login_start && !window->can_run_in_tray()) {
        window->close_app();
        QThreadPool::globalInstance()->waitForDone();
        return 0;
    }
    const int status = QApplication::exec();
    // Background work finishes before the program ends.
    QThreadPool::globalInstance()->waitForDone();
    // Documents written out for viewing go with the program; the records keep them.
    previews::remove_own();
    return status;
}
