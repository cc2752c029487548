#include "platform/vcl/LocalConv.h"

#include "platform/rtl/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace LocalConv {

namespace {

// Makes sure the folder exists, belongs to us and lets nobody else in.
bool MakePrivateFolder(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// The text's lines as a string list reads them: split at CR LF, CR or LF.
QStringList TextLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QString SocketFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString folder;
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
        folder = QString::fromLocal8Bit(runtime) + QStringLiteral("/qorvex");
    else
        folder = QStringLiteral("/tmp/qorvex-%1").arg(::getuid());
    return MakePrivateFolder(folder) ? folder : QString();
}

QString SocketPath(const QString &service, const QString &topic) {
    const QString folder = SocketFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + service.toUpper() + QLatin1Char('.') + topic.toUpper();
}

std::vector<QByteArray> FrameSplitter::Feed(const QByteArray &bytes) {
    std::vector<QByteArray> frames;
    FPending.append(bytes);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = FPending.indexOf('\0', start);
        if (end < 0)
            break;
        frames.push_back(FPending.mid(start, end - start));
        start = end + 1;
    }
    FPending.remove(0, start);
    return frames;
}

bool PeerIsSameUser(QLocalSocket *socket) {
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return false;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

Server::Server(QObject *parent) : QObject(parent) {}

Server::~Server() { Close(); }

bool Server::Listen(const QString &service, const QString &topic) {
    Close();
    const QString path = SocketPath(service, topic);
    if (path.isEmpty())
        return false;
    // A socket file left by a program that ended is stale; a newer server of the same name takes over.
    QLocalServer::removeServer(path);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(path)) {
        FServer.reset();
        return false;
    }
    QObject::connect(FServer.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
    return true;
}

void Server::Close() {
    for (QLocalSocket *s : FLinks) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    FLinks.clear();
    FSplitters.clear();
    if (FServer) {
        const QString path = FServer->fullServerName();
        FServer->close();
        FServer.reset();
        QFile::remove(path);
    }
}

bool Server::Listening() const { return FServer && FServer->isListening(); }

int Server::LinkCount() const { return static_cast<int>(FLinks.size()); }

void Server::Accept() {
    while (FServer && FServer->hasPendingConnections()) {
        QLocalSocket *s = FServer->nextPendingConnection();
        if (!PeerIsSameUser(s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        FLinks.push_back(s);
        FSplitters.push_back(std::make_unique<FrameSplitter>());
        QObject::connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadFrom(s); });
        QObject::connect(s, &QLocalSocket::disconnected, this, [this, s] { Dropped(s); });
        if (OnOpen)
            OnOpen();
        // Bytes may already be waiting when the link is taken up.
        if (s->bytesAvailable() > 0)
            ReadFrom(s);
    }
}

void Server::ReadFrom(QLocalSocket *socket) {
    auto it = std::find(FLinks.begin(), FLinks.end(), socket);
    if (it == FLinks.end())
        return;
    FrameSplitter &splitter = *FSplitters[static_cast<size_t>(it - FLinks.begin())];
    for (const QByteArray &frame : splitter.Feed(socket->readAll())) {
        if (OnExecute)
            OnExecute(TextLines(Cp1251Decode(frame)));
        // The handler may have closed the server.
        if (std::find(FLinks.begin(), FLinks.end(), socket) == FLinks.end())
            return;
    }
}

void Server::Dropped(QLocalSocket *socket) {
    auto it = std::find(FLinks.begin(), FLinks.end(), socket);
    if (it == FLinks.end())
        return;
    FSplitters.erase(FSplitters.begin() + (it - FLinks.begin()));
    FLinks.erase(it);
    socket->deleteLater();
    if (OnClose)
        OnClose();
}

Client::Client(QObject *parent) : QObject(parent) {}

Client::~Client() { Close(); }

bool Client::Open(const QString &service, const QString &topic, int timeoutMs) {
    Close();
    const QString path = SocketPath(service, topic);
    if (path.isEmpty())
        return false;
    auto *s = new QLocalSocket(this);
    s->connectToServer(path);
    if (!s->waitForConnected(timeoutMs) || !PeerIsSameUser(s)) {
        s->abort();
        delete s;
        return false;
    }
    FSocket = s;
    QObject::connect(s, &QLocalSocket::disconnected, this, [this, s] {
        if (FSocket != s)
            return;
        FSocket = nullptr;
        s->deleteLater();
        if (OnClose)
            OnClose();
    });
    return true;
}

void Client::Close() {
    if (!FSocket)
        return;
    QLocalSocket *s = FSocket;
    FSocket = nullptr;
    s->disconnect(this);
    s->flush();
    s->disconnectFromServer();
    if (s->state() != QLocalSocket::UnconnectedState)
        s->waitForDisconnected(200);
    delete s;
}

bool Client::IsOpen() const { return FSocket && FSocket->state() == QLocalSocket::ConnectedState; }

bool Client::Execute(const QString &text) {
    if (!IsOpen())
        return false;
    QByteArray frame = Cp1251Encode(text);
    frame.append('\0');
    FSocket->write(frame);
    FSocket->flush();
    return true;
}

} // namespace LocalConv
