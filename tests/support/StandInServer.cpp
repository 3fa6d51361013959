#include "StandInServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

QByteArray StandInServer::Request::header(const QByteArray &name) const {
    for (const auto &[n, v] : headers)
        if (n == name)
            return v;
    return {};
}

QString StandInServer::Request::queryItem(const QString &name) const {
    for (const auto &[n, v] : queryItems)
        if (n == name)
            return v;
    return {};
}

StandInServer::Response StandInServer::Response::json(const QByteArray &body, int status) {
    Response r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = body;
    return r;
}

StandInServer::Response StandInServer::Response::redirect(const QByteArray &location, int status) {
    Response r;
    r.status = status;
    r.headers = {{"Location", location}};
    return r;
}

namespace {
// Self-signed for 127.0.0.1 and localhost, valid from 2000 to 2100; made for these tests alone.
constexpr char certificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBgDCCASegAwIBAgIBATAKBggqhkjOPQQDAjAhMR8wHQYDVQQDDBZRdWF2ZWxp
biB0ZXN0IHN0YW5kLWluMCAXDTAwMDEwMTAwMDAwMFoYDzIxMDAwMTAxMDAwMDAw
WjAhMR8wHQYDVQQDDBZRdWF2ZWxpbiB0ZXN0IHN0YW5kLWluMFkwEwYHKoZIzj0C
AQYIKoZIzj0DAQcDQgAE/+DEiNapRkEQFl6Oo0rI8FQ6t1Hq59CvN7JYHMP9sHFv
tfoXK9Gc89aWao1CFpsKUgKT+MXS0NGUEfCO2ZJS8qNOMEwwDwYDVR0TAQH/BAUw
AwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwHQYDVR0OBBYEFBJ3y+G0
pj1zERn/AdVwebSsOo2dMAoGCCqGSM49BAMCA0cAMEQCID+yC1rj4vcSNlhGdmc5
2NJ/nyfNT+whJrcIJcRYB9OeAiACDe79c57gGwJvtkBj2TAiOdoegmqwdnEyczKL
JZ1heQ==
-----END CERTIFICATE-----
)";
constexpr char privateKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgbP7kWC+MEy72Bz9x
9Sl8l4SLNgGeOlsWdYwRnm2xl4ihRANCAAT/4MSI1qlGQRAWXo6jSsjwVDq3Uern
0K83slgcw/2wcW+1+hcr0Zzz1pZqjUIWmwpSApP4xdLQ0ZQR8I7ZklLy
-----END PRIVATE KEY-----
)";
} // namespace

StandInServer::StandInServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &StandInServer::accept);
}

StandInServer::~StandInServer() = default;

void StandInServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

bool StandInServer::listen() {
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool StandInServer::listenSecurely() {
    const QSslCertificate certificate(QByteArray(certificatePem), QSsl::Pem);
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(certificate);
    server.setPrivateKey(QSslKey(QByteArray(privateKeyPem), QSsl::Ec, QSsl::Pem));
    auto *secure = new QSslServer(this);
    secure->setSslConfiguration(server);
    // A connection is pending only once its handshake is done.
    connect(secure, &QTcpServer::pendingConnectionAvailable, this, &StandInServer::accept);
    delete m_server;
    m_server = secure;

    QSslConfiguration client = QSslConfiguration::defaultConfiguration();
    if (!client.caCertificates().contains(certificate)) {
        client.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(client);
    }
    return listen();
}

QString StandInServer::scheme() const {
    return qobject_cast<QSslServer *>(m_server) ? QStringLiteral("https") : QStringLiteral("http");
}

bool StandInServer::listenAs(std::initializer_list<const char *> baseVariables) {
    if (!listen())
        return false;
    for (const char *variable : baseVariables)
        qputenv(variable, baseUrl().toUtf8());
    return true;
}

QString StandInServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme()).arg(m_server->serverPort());
}

QString StandInServer::otherHostBaseUrl() const {
    return QStringLiteral("%1://localhost:%2").arg(scheme()).arg(m_server->serverPort());
}

void StandInServer::route(const QString &path, Handler handler) {
    m_routes.insert(path, std::move(handler));
}

void StandInServer::route(const QString &path, const Response &response) {
    route(path, [response](const Request &) { return response; });
}

QList<StandInServer::Request> StandInServer::requests(const QString &path) const {
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

void StandInServer::onReadyRead(QTcpSocket *socket) {
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    request.rawHead = buffer.left(headerEnd);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype q = target.indexOf('?');
    request.path = QString::fromUtf8(q < 0 ? target : target.left(q));
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    for (const auto &[name, value] :
         QUrlQuery(QString::fromUtf8(request.rawQuery)).queryItems(QUrl::FullyDecoded))
        request.queryItems.append({name, value});
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    if (buffer.size() < headerEnd + 4 + contentLength)
        return;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.remove(0, headerEnd + 4 + contentLength);
    m_requests.append(request);
    emit requestReceived(request.path);
    respond(socket, request);
}

void StandInServer::respond(QTcpSocket *socket, const Request &request) {
    const auto route = m_routes.constFind(request.path);
    Response response;
    if (route == m_routes.cend())
        response.status = 404;
    else
        response = (*route)(request);
    QPointer<QTcpSocket> guard(socket);
    if (response.delayMs > 0) {
        QTimer::singleShot(response.delayMs, this, [this, guard, response] {
            if (guard)
                send(guard, response);
        });
    } else {
        send(socket, response);
    }
}

void StandInServer::send(QTcpSocket *socket, const Response &response) {
    const qint64 length =
        response.generatedBodySize >= 0 ? response.generatedBodySize : response.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Stand-in\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.bodyAfterMs > 0) {
        QTimer::singleShot(response.bodyAfterMs, socket, [this, socket, response] {
            if (socket->state() == QAbstractSocket::ConnectedState)
                sendBody(socket, response);
        });
        return;
    }
    sendBody(socket, response);
}

void StandInServer::sendBody(QTcpSocket *socket, const Response &response) {
    const qint64 length =
        response.generatedBodySize >= 0 ? response.generatedBodySize : response.body.size();

    const bool drop = response.dropAfterBytes >= 0;
    const bool stall = !drop && response.stallAfterBytes >= 0;
    const qint64 toSend = drop    ? qMin(response.dropAfterBytes, length)
                          : stall ? qMin(response.stallAfterBytes, length)
                                  : length;
    // After the last byte to send: close, drop, or hold the connection open.
    const auto endBody = [socket, drop, stall] {
        if (stall) {
            socket->flush();
        } else if (drop) {
            socket->flush();
            socket->abort();
        } else {
            socket->disconnectFromHost();
        }
    };
    if (response.trickleMs > 0) {
        auto sent = std::make_shared<qint64>(0);
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket,
                [this, socket, timer, response, toSend, sent, endBody] {
                    if (*sent == toSend) {
                        timer->stop();
                        endBody();
                        return;
                    }
                    socket->write(response.generatedBodySize < 0 ? response.body.mid(*sent, 1)
                                                                 : QByteArray(1, 'q'));
                    ++*sent;
                    ++m_bodyBytesSent;
                });
        timer->start(response.trickleMs);
        return;
    }
    if (response.generatedBodySize < 0) {
        socket->write(response.body.left(toSend));
        m_bodyBytesSent += toSend;
        endBody();
        return;
    }
    // Large generated bodies go out a chunk at a time, as the socket drains, so the stand-in
    // itself stays small in memory.
    auto remaining = std::make_shared<qint64>(toSend);
    auto chunk = std::make_shared<QByteArray>(256 * 1024, 'q');
    auto pump = [this, socket, remaining, chunk, endBody] {
        while (*remaining > 0 && socket->bytesToWrite() < 4 * chunk->size()) {
            const qint64 n = qMin<qint64>(*remaining, chunk->size());
            socket->write(chunk->constData(), n);
            *remaining -= n;
            m_bodyBytesSent += n;
        }
        if (*remaining == 0) {
            *remaining = -1;
            endBody();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}
