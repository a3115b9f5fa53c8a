#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray RAISE = "raise\n";
constexpr int WAIT_MS = 2000;
} // namespace

SingleInstance::SingleInstance(const QString& data_folder, QObject* parent)
    : QObject(parent), m_folder(QDir(data_folder).absolutePath())
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::server_name(const QString& data_folder)
{
    const QByteArray path = QDir(data_folder).absolutePath().toUtf8();
    return QStringLiteral("tillbrook-phr-") +
           QString::fromLatin1(
               QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(24));
}

bool SingleInstance::acquire()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral(".running.lock")));
    // A lock left by a copy that crashed is taken over: QLockFile checks its process.
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    const QString name = server_name(m_folder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is a leftover of a crashed copy.
    QLocalServer::removeServer(name);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(RAISE.trimmed()))
                    Q_EMIT raise_requested();
                socket->write("ok\n");
                socket->flush();
            });
        }
    });
    // Without the socket the lock alone still keeps a second copy out.
    m_server->listen(name);
    return true;
}

bool SingleInstance::notify_running(const QString& data_folder)
{
    QLocalSocket socket;
    socket.connectToServer(server_name(data_folder));
    if (!socket.waitForConnected(WAIT_MS))
        return false;
    socket.write(RAISE);
    if (!socket.waitForBytesWritten(WAIT_MS))
        return false;
    return socket.waitForReadyRead(WAIT_MS);
}
