/*
 * Carries texts one way, from client to server, between programs of the same user over Unix stream
 * sockets. Both ends derive the same socket path from service and topic, and both compare the
 * peer's user id with their own before using a link. The server's notifier leads to Accept, each
 * link's bytes go through a splitter of its own, and a finished frame reaches OnExecute decoded
 * and cut into lines. FLinks and FSplitters run in parallel, so an entry must be added to or
 * erased from both at the same index.
 */
#include "platform/vcl/LocalConv.h"

#include "platform/rtl/Cp1251.h"

#include "platform/rtl/RuntimeFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace LocalConv {

namespace {

// A refused or failed conversation is said on stderr: without it a debugging run silently runs unlinked.
void Warn(const QString &text) {
    const QString app = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s: %s\n", (app.isEmpty() ? QStringLiteral("qorvex") : app).toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The text's lines as a string list reads them: split at CR LF, CR or LF.
QStringList TextLines(const QString &text) {
    // A break at the very end adds no empty line, while two breaks in a row do: "a", CR LF, "b",
    // LF gives two lines, and "a", LF, LF, "b" gives three with an empty one in the middle. An
    // empty text gives an empty list.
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
    const QByteArray folder = RuntimeBaseFolder();
    const QString why = MakePrivateFolder(folder);
    if (!why.isEmpty()) {
        Warn(QStringLiteral("no conversation: ") + why);
        return QString();
    }
    return QString::fromLocal8Bit(folder);
}

QString SocketPath(const QString &service, const QString &topic) {
    const QString folder = SocketFolder();
    if (folder.isEmpty())
        return QString();
    // Upper-casing makes the names case-insensitive: "app" with "Sys" and "APP" with "SYS" meet at
    // the same file APP.SYS.
    const QString path = folder + QLatin1Char('/') + service.toUpper() + QLatin1Char('.') + topic.toUpper();
    // The limit counts encoded bytes, not characters, and one byte of sun_path is kept for the
    // closing NUL: with the 108 bytes of Linux a path may take at most 107.
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        Warn(QStringLiteral("no conversation: the socket path %1 is longer than %2 bytes")
                 .arg(path)
                 .arg(sizeof(sockaddr_un::sun_path) - 1));
        return QString();
    }
    return path;
}

// Feeding "ab" returns nothing and sets FScanned to 2; feeding "c", NUL, "d" next searches from 2,
// returns "abc" and keeps "d" with FScanned 1. Two NULs in a row give an empty frame.
std::vector<QByteArray> FrameSplitter::Feed(const QByteArray &bytes) {
    std::vector<QByteArray> frames;
    FPending.append(bytes);
    qsizetype start = 0;
    // Only the bytes not yet looked at can hold the end of the pending frame.
    qsizetype from = FScanned;
    for (;;) {
        const qsizetype end = FPending.indexOf('\0', from);
        if (end < 0)
            break;
        frames.push_back(FPending.mid(start, end - start));
        start = from = end + 1;
    }
    FPending.remove(0, start);
    FScanned = FPending.size();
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
    const QByteArray native = QFile::encodeName(path);
    // A socket file left by a program that ended is stale; a newer server of the same name takes over.
    ::unlink(native.constData());
    struct stat st {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Warn(QStringLiteral("no conversation %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The copy leaves out the NUL; the zeroed struct supplies it, since SocketPath has already
    // refused a path that would fill sun_path.
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    // The mode is narrowed between bind and listen, because no peer can connect before listen. The
    // stat comes last and records which file this server made, for the comparison in Close.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::chmod(native.constData(), 0600) != 0 ||
        ::listen(fd, 64) != 0 || ::stat(native.constData(), &st) != 0) {
        Warn(QStringLiteral("no conversation %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
        return false;
    }
    FListenFd = fd;
    FPath = native;
    FDevice = st.st_dev;
    FInode = st.st_ino;
    FSpareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    FNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void Server::Close() {
    for (QLocalSocket *s : FLinks) {
        // Cutting the signals first keeps abort from calling Dropped, which would erase from
        // FLinks while this loop walks it; OnClose is therefore not called for links closed here.
        // Deletion is deferred because Close may run inside a signal of this very socket.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    FLinks.clear();
    FSplitters.clear();
    FNotifier.reset();
    if (FListenFd >= 0) {
        ::close(FListenFd);
        FListenFd = -1;
        // A newer server may have taken the name over: its file is not ours to remove.
        struct stat st {};
        if (::lstat(FPath.constData(), &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode)
            ::unlink(FPath.constData());
    }
    if (FSpareFd >= 0) {
        ::close(FSpareFd);
        FSpareFd = -1;
    }
}

bool Server::Listening() const { return FListenFd >= 0; }

int Server::LinkCount() const { return static_cast<int>(FLinks.size()); }

void Server::Accept() {
    // The listener is non-blocking, so peers are taken until accept4 reports EAGAIN. The condition
    // is tested again each round because OnOpen may have closed the server.
    while (FListenFd >= 0) {
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && FSpareFd >= 0) {
                // Out of descriptors: take the waiting peer on the spare one and let it go, or it stays pending
                // and the listener is woken for it without end. The server keeps listening.
                ::close(FSpareFd);
                const int dropped = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (dropped >= 0)
                    ::close(dropped);
                FSpareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                continue;
            }
            return; // nothing waiting (EAGAIN) or a peer that gave up: wait for the next one
        }
        struct ucred cred {};
        socklen_t len = sizeof cred;
        const bool sameUser = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
        if (!sameUser || static_cast<int>(FLinks.size()) >= MaxLinks) {
            if (sameUser && !FFullReported) {
                FFullReported = true;
                Warn(QStringLiteral("conversation %1: more than %2 links, further ones refused")
                         .arg(QString::fromLocal8Bit(FPath))
                         .arg(MaxLinks));
            }
            ::close(fd);
            continue;
        }
        auto *s = new QLocalSocket();
        if (!s->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(fd);
            delete s;
            continue;
        }
        FLinks.push_back(s);
        FSplitters.push_back(std::make_unique<FrameSplitter>());
        QObject::connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadFrom(s); });
        QObject::connect(s, &QLocalSocket::disconnected, this, [this, s] { Dropped(s); });
        // The link is already listed, so LinkCount includes it here. If the handler closes the
        // server, ReadFrom no longer finds the socket and returns.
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
    const std::vector<QByteArray> frames = splitter.Feed(socket->readAll());
    // Only the unfinished rest is measured against the 16777216 bytes (16 << 20), so complete
    // frames that arrive together in one read do not add up towards the limit.
    if (splitter.PendingSize() > MaxFrameSize) {
        Warn(QStringLiteral("conversation %1: a frame passed %2 bytes, the link is dropped")
                 .arg(QString::fromLocal8Bit(FPath))
                 .arg(MaxFrameSize));
        socket->abort(); // its disconnected signal takes it off the list
        if (std::find(FLinks.begin(), FLinks.end(), socket) != FLinks.end())
            Dropped(socket);
        return;
    }
    for (const QByteArray &frame : frames) {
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
    // The splitter goes first, while the iterator still gives the index. OnClose comes last, when
    // both lists agree again and the handler may call Close.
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
    // Connected only after the link has been accepted, so a failed Open does not reach OnClose.
    // FSocket is cleared before OnClose, which lets the handler call Open again.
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
    // With the signal cut first, closing from this side does not call OnClose. Bytes still queued
    // then get up to 200 ms to leave before the socket is deleted.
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
    // Feed cuts at this NUL, so the text itself must hold none. A true result means the frame was
    // handed to the socket, not that the server has acted on it.
    frame.append('\0');
    FSocket->write(frame);
    FSocket->flush();
    return true;
}

} // namespace LocalConv
