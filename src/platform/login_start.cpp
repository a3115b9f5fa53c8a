/*
 * Registers the program to start at login with STARTUP_FLAG. On Windows it writes a quoted command
 * line to the current user's Run key; elsewhere it writes an XDG autostart desktop entry. The
 * quoting helpers follow the Windows argument-splitting rules and the desktop entry Exec escaping
 * rules. Enabling writes the command, disabling removes the value or file, and any failure throws.
 */
#include "platform/login_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

#include "common/errors.h"
#include "common/text.h"

namespace {

#ifdef Q_OS_WIN
const QString RUN_KEY =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString RUN_VALUE = QStringLiteral("Tillbrook PHR Family Edition");
#endif

QString quote_windows_argument(const QString& argument)
{
    // Only empty arguments and those holding a space or tab are put in quotes.
    const bool enclose = argument.isEmpty() || argument.contains(u' ') || argument.contains(u'\t');
    QString quoted = enclose ? QStringLiteral("\"") : QString();
    qsizetype backslashes = 0;
    for (QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        quoted += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\') + c;
        backslashes = 0;
    }
    // Backslashes that end a quoted argument are doubled, so they do not escape its end.
    quoted += QString(enclose ? backslashes * 2 : backslashes, u'\\');
    return enclose ? quoted + u'"' : quoted;
}

} // namespace

QString windows_command_line(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << quote_windows_argument(argument);
    return quoted.join(u' ');
}

QString windows_startup_command(const QString& program)
{
    const QString command =
        windows_command_line({QDir::toNativeSeparators(program), QLatin1String(STARTUP_FLAG)});
    // Refuses a command longer than WINDOWS_COMMAND_LIMIT instead of storing one that would be cut
    // off.
    if (command.size() > WINDOWS_COMMAND_LIMIT)
        throw ValidationError(STARTUP_TOO_LONG);
    return command;
}

QString desktop_exec_argument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString value = argument;
    // Percent signs are doubled first, because a single % in Exec starts a field code.
    value.replace(u'%', QStringLiteral("%%"));
    // An empty argument is quoted so it still counts as an argument.
    bool needs_quotes = value.isEmpty();
    for (QChar c : value)
        needs_quotes = needs_quotes || reserved.contains(c);
    if (needs_quotes) {
        QString quoted = QStringLiteral("\"");
        for (QChar c : value) {
            // Inside quotes, only these four characters need a backslash.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        value = quoted + u'"';
    }
    // The entry file's string escapes come on top of the quoting.
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\n', QStringLiteral("\\n"));
    value.replace(u'\t', QStringLiteral("\\t"));
    value.replace(u'\r', QStringLiteral("\\r"));
    return value;
}

QString autostart_entry(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tillbrook PHR\n"
                          "Comment=Keeps your family's health reminders running\n"
                          "Exec=%1 %2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktop_exec_argument(program), QLatin1String(STARTUP_FLAG));
}

QString autostart_entry_path()
{
    // Honours XDG_CONFIG_HOME.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/tillbrook.desktop"));
}

QString program_path()
{
#ifdef Q_OS_LINUX
    // Inside an AppImage the running file is a temporary mount; the image itself stays.
    const QString image = qEnvironmentVariable("APPIMAGE");
    if (!image.isEmpty())
        return image;
#endif
    return QCoreApplication::applicationFilePath();
}

QString startup_command()
{
#ifdef Q_OS_WIN
    return windows_startup_command(program_path());
#else
    // Only the Exec value is produced here, not the entry file's other lines.
    return desktop_exec_argument(program_path()) + u' ' + QLatin1String(STARTUP_FLAG);
#endif
}

void set_startup_enabled(bool enabled)
{
#ifdef Q_OS_WIN
    QSettings run(RUN_KEY, QSettings::NativeFormat);
    if (enabled)
        run.setValue(RUN_VALUE, startup_command());
    else
        run.remove(RUN_VALUE);
    // The status is read after sync so that a failed write to the Run key is reported.
    run.sync();
    if (run.status() != QSettings::NoError)
        throw std::runtime_error("The Windows startup setting could not be changed.");
#else
    const QString path = autostart_entry_path();
    if (!enabled) {
        QFile entry(path);
        // Disabling when no entry file exists is not an error.
        if (entry.exists() && !entry.remove())
            throw std::runtime_error(u8(entry.errorString()));
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error(
            u8(QStringLiteral("Cannot create the folder %1.").arg(QFileInfo(path).absolutePath())));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any previous entry in place; the file is readable and writable by its owner
    // alone.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(autostart_entry(program_path()).toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(u8(file.errorString()));
#endif
}
