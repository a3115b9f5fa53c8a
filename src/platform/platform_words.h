#pragma once

#include <QString>

// The few sentences that name the desktop the program runs on, said truthfully for it.
namespace platform_words {

// Where the tray icon is found: "near the Windows clock", or the notification area elsewhere.
inline QString tray_place()
{
#ifdef Q_OS_WIN
    return QStringLiteral("near the Windows clock");
#else
    return QStringLiteral("in the notification area");
#endif
}

// What starts the program quietly: "sign in to Windows", or signing in elsewhere.
inline QString sign_in()
{
#ifdef Q_OS_WIN
    return QStringLiteral("sign in to Windows");
#else
    return QStringLiteral("sign in to your computer");
#endif
}

// What opens a stored document: "its usual Windows app", or the usual program elsewhere.
inline QString document_app()
{
#ifdef Q_OS_WIN
    return QStringLiteral("its usual Windows app");
#else
    return QStringLiteral("the program your computer usually uses for that kind of file");
#endif
}

// What a stored document needs to open at all.
inline QString document_app_needed()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows needs an app that can open the document's type");
#else
    return QStringLiteral("your computer needs a program that can open the document's type");
#endif
}

// The heading of the login-start setting.
inline QString startup_title()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows Startup");
#else
    return QStringLiteral("Start with your computer");
#endif
}

} // namespace platform_words
