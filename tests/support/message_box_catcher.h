#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <vector>

// Closes every message box that comes up while it lives, remembering its title and text, so
// code that shows a blocking box can run inside a test.
class MessageBoxCatcher
{
public:
    struct Box
    {
        QString title;
        QString text;
    };

    MessageBoxCatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen.push_back({box->windowTitle(), box->text()});
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }

    std::vector<Box> seen;

private:
    QTimer m_timer;
};
