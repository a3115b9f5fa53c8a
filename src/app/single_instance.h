#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running copy of the program per data folder. Two copies would show every reminder twice
// and overwrite each other's unfinished entries, so a later start hands over to the first.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& data_folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the data folder and listens for later starts; false
    // when another copy holds it.
    bool acquire();

    // Tells the running copy that another start asked for the window. True when it answered.
    static bool notify_running(const QString& data_folder);

    // The local socket name for a data folder: the same folder gives the same name.
    static QString server_name(const QString& data_folder);

Q_SIGNALS:
    // A later start asked for the window.
    void raise_requested();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
