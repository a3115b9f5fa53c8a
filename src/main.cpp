#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

#include "app/app_commands.h"
#include "backup/backup_command.h"
#include "backup/backup_store.h"
#include "common/command_line.h"
#include "exports/export_command.h"
#include "records/emergency_card_command.h"
#include "store/database.h"

namespace {

// A command-line mode prints its own sentences and nothing else: what the toolkit says about
// fonts, the session bus or the runtime folder means nothing to someone reading cron's mail.
// TILLBROOK_DEBUG=1 lets it through.
void toolkit_quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Without a display Qt would abort with its own message; say what to do instead. A platform
// chosen by hand (offscreen, a VNC server) is taken at its word.
bool has_graphical_session()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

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
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::vector<const command_line::Command*> modes = backup_commands();
    modes.insert(modes.end(), {&export_command(), &emergency_card_command(), &version_command(),
                               &verify_package_command(), &login_start_command()});

    const command_line::Console console;
    const auto read = command_line::read(modes, arguments);
    if (const auto status = command_line::answer(modes, read, console))
        return *status;
    const command_line::Request& request = std::get<command_line::Request>(read);
    const command_line::Needs needs =
        request.command ? request.command->needs(request.options) : command_line::Needs::window;
    if (needs != command_line::Needs::window && qEnvironmentVariableIsEmpty("TILLBROOK_DEBUG"))
        qInstallMessageHandler(toolkit_quiet);
    const QString name = QStringLiteral("Tillbrook PHR");

    switch (needs) {
    case command_line::Needs::nothing:
        return command_line::execute(request, console);
    case command_line::Needs::core: {
        // cron and SSH can run these with no display at all.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(name);
        remove_leftovers();
        return command_line::execute(request, console);
    }
    case command_line::Needs::fonts: {
        // A PDF is drawn on the offscreen platform, which needs fonts but no screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        QGuiApplication::setApplicationName(name);
        remove_leftovers();
        return command_line::execute(request, console);
    }
    case command_line::Needs::window:
        break;
    }
    if (!has_graphical_session()) {
        std::fputs("Tillbrook needs a graphical session. Command-line modes: tillbrook --help\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(name);
    return request.command ? command_line::execute(request, console) : run_window(false);
}
