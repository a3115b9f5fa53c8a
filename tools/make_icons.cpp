// Writes the program's icons from the same drawing as its tray icon, so the window, the
// installed menu entry and the tray always look alike: tillbrook-tray.ico and tillbrook.png
// in the given folder, and hicolor/SIZExSIZE/apps/tillbrook.png for the icon theme, each size
// drawn at that size rather than scaled down.
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

#include "platform/tray_image.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: make_icons FOLDER\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    const QImage image = create_tray_image(256);
    QImageWriter ico(folder.filePath(QStringLiteral("tillbrook-tray.ico")), "ico");
    QImageWriter png(folder.filePath(QStringLiteral("tillbrook.png")), "png");
    if (!ico.write(image) || !png.write(image)) {
        std::fprintf(stderr, "make_icons: %s\n", qPrintable(ico.errorString()));
        return 1;
    }
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString theme = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        QImageWriter themed(folder.filePath(theme + QStringLiteral("/tillbrook.png")), "png");
        if (!folder.mkpath(theme) || !themed.write(create_tray_image(size))) {
            std::fprintf(stderr, "make_icons: %s\n", qPrintable(themed.errorString()));
            return 1;
        }
    }
    return 0;
}
