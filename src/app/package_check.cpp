/*
 * Runs a check with no visible window. It builds a hidden window, sets the program icon on it if
 * one is found, and lets pending events run. It then tests whether the tray image draws, whether a
 * one-section report renders to bytes that start with the PDF header, and whether the startup
 * command can be worked out. Each probe's failure is caught and becomes its answer, so only
 * writing the JSON file can make the run fail.
 */
#include "app/package_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSaveFile>
#include <QWidget>

#include <exception>

#include "common/json.h"
#include "common/text.h"
#include "platform/login_start.h"
#include "platform/tray_image.h"
#include "records/emergency_report.h"

namespace {

// The icon file among the program's own files: beside it, or in an installed share folder.
QString icon_file()
{
    // Both places are relative to the executable, and the first existing file wins; an empty
    // result leaves the window with its default icon.
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {here.filePath(QStringLiteral("assets/tillbrook-tray.ico")),
          here.filePath(QStringLiteral("../share/tillbrook/assets/tillbrook-tray.ico"))})
        if (QFileInfo::exists(candidate))
            return candidate;
    return {};
}

} // namespace

namespace package_check {

bool run(const QString& path, QString* error)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    if (const QString icon = icon_file(); !icon.isEmpty())
        window.setWindowIcon(QIcon(icon));
    QCoreApplication::processEvents();

    const bool icon_drawn = !create_tray_image().isNull();
    bool pdf = false;
    try {
        pdf = pdf_bytes(sections(Json::array({{{"name", "Packaging test"}}}))).startsWith("%PDF");
    } catch (const std::exception&) {
        pdf = false;
    }
    QString command;
    try {
        command = startup_command();
    } catch (const std::exception& e) {
        // A failure becomes the answer itself: the exception's text is written in place of a
        // command.
        command = qs(e.what());
    }

    // "toolkit" is always true, since reaching this line means the window could be built.
    const Json answers{
        {"toolkit", true}, {"icon", icon_drawn}, {"pdf", pdf}, {"startup_command", u8(command)}};
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves any earlier file as it was.
    QSaveFile out(path);
    const QByteArray text = QByteArray::fromStdString(to_separator_json(answers, {.indent = 2}));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace package_check
