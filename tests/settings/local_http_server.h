/*
 * Answers HTTP requests on the loopback interface with canned replies and records each request.
 * Every accepted socket is owned by the server and calls `serve` on readyRead. `serve` buffers
 * bytes per socket until the blank line that ends the headers, then parses the request line and
 * User-Agent, records the request, and asks the handler for an Answer. The reply is written with
 * Connection: close after the answer's delay. Bytes after the headers, such as a request body, are
 * discarded.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

// A tiny HTTP/1.1 server on 127.0.0.1 that answers each request from a handler, so weather
// lookups can be tested without the internet.
class LocalHttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QUrl url; // path and query as sent
        QByteArray user_agent;

        QString query_value(const QString& key) const
        {
            return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
        }
    };
    struct Answer
    {
        // By default the answer is 200 with an empty body, sent at once and without a redirect.
        Answer(int status_code = 200, QByteArray answer_body = {}, bool never = false,
               QByteArray redirect_to = {}, int delay = 0)
            : status(status_code), body(std::move(answer_body)), silent(never),
              location(std::move(redirect_to)), delay_ms(delay)
        {}
        int status;
        QByteArray body;
        bool silent;         // never answers
        QByteArray location; // a redirect target
        int delay_ms;        // answers this late
    };
    using Handler = std::function<Answer(const Request&)>;

    explicit LocalHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        // No port is given, so the system picks a free one, which address() reports.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, since one signal can stand for several.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Parenting ties each socket's lifetime to the server's.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QUrl address() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket)
    {
        // Buffering per socket handles headers that arrive across several readyRead calls.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Lines are split on '\n' alone. trimmed() removes the '\r' from the request line and from
        // the User-Agent value.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // Clearing the buffer makes a later readyRead on the same socket start a new request.
        buffer.clear();
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // For "GET /v1/search?name=Austin HTTP/1.1", the method is GET and the url holds the path
        // and query.
        Request request{first.value(0), QUrl(QString::fromLatin1(first.value(1))), {}};
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                request.user_agent = line.mid(11).trimmed();
        }
        m_requests << request;
        const Answer answer = m_handler(request);
        // A silent answer is still recorded, but the socket gets no reply and stays open.
        if (answer.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        head += "Content-Type: application/json\r\nConnection: close\r\n";
        if (!answer.location.isEmpty())
            head += "Location: " + answer.location + "\r\n";
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
        // The QPointer lets a delayed write skip a socket that was destroyed before the timer
        // fired.
        QPointer<QTcpSocket> guarded(socket);
        // Even a zero delay waits for the event loop before writing.
        QTimer::singleShot(answer.delay_ms, this, [guarded, data = head + answer.body] {
            if (!guarded)
                return;
            guarded->write(data);
            guarded->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
