#include "app/window_server.h"

#include "app/product.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Begins every request, so that a socket of another program at the same name (or an
// older form of the request) is not read as one.
const quint32 requestMark = 0x51565731; // "QVW1"
const char taken = 'T';
const char refused = 'B';
// How long the open window waits for a request's bytes once a start has connected.
const int requestTimeoutMs = 5000;

QByteArray encode(const WindowRequest& request)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_15);
    stream << requestMark << qint32(request.page) << request.files;
    return bytes;
}

StartPage pageOf(qint32 value)
{
    switch (value) {
    case qint32(StartPage::Merge):
        return StartPage::Merge;
    case qint32(StartPage::Split):
        return StartPage::Split;
    default:
        return StartPage::Unchanged;
    }
}

} // namespace

QString windowSocketName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QLatin1String(product::desktopId) + QStringLiteral(".window"));
}

HandOver handOverToOpenWindow(const QString& name, const WindowRequest& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return HandOver::NoWindow;
    socket.write(encode(request));
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOver::NoWindow;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return HandOver::NoWindow;
    char answer = 0;
    socket.getChar(&answer);
    return answer == taken ? HandOver::Taken : HandOver::RefusedWhileBusy;
}

WindowServer::WindowServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // The socket file is made readable and writable by its owner only.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket] { readRequest(socket); });
            // A start that connects and says nothing is not waited for without end.
            QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
            readRequest(socket);
        }
    });
}

WindowServer::~WindowServer() = default;

bool WindowServer::listen(const QString& name)
{
    if (m_server->listen(name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000))
        return false;
    // Nobody answers: a run that ended without removing its socket left it behind.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

bool WindowServer::isListening() const
{
    return m_server->isListening();
}

QString WindowServer::socketPath() const
{
    return m_server->fullServerName();
}

void WindowServer::readRequest(QLocalSocket* socket)
{
    QDataStream stream(socket);
    stream.setVersion(QDataStream::Qt_5_15);
    stream.startTransaction();
    quint32 mark = 0;
    qint32 page = 0;
    WindowRequest request;
    stream >> mark >> page >> request.files;
    if (!stream.commitTransaction()) {
        // Not all there yet; a request that is not ours is refused at once.
        if (mark != 0 && mark != requestMark)
            socket->abort();
        return;
    }
    if (mark != requestMark) {
        socket->abort();
        return;
    }
    request.page = pageOf(page);
    const bool takes = !m_takes || m_takes(request);
    socket->putChar(takes ? taken : refused);
    socket->flush();
    socket->disconnectFromServer();
    // Queued: the window may show a message, whose event loop must not run inside this
    // socket's signal.
    QTimer::singleShot(0, this, [this, request, takes] { emit requested(request, takes); });
}
