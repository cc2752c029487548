#pragma once
// Conversations between the programs over local stream sockets.
//
// A conversation is named by service and topic; its socket is "<SERVICE>.<TOPIC>" (upper case) in a folder only
// the user can enter. One execute is one frame: the text as CP1251 bytes ended by a NUL, sent without waiting for
// an answer. A peer running under another user id is refused on either side.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

namespace LocalConv {

// The folder of the sockets: $XDG_RUNTIME_DIR/qorvex, else /tmp/qorvex-<uid>; created with mode 0700.
// Returns an empty string when the folder cannot be made private (another owner, or wider rights that cannot
// be narrowed): no conversation is offered then.
QString SocketFolder();
QString SocketPath(const QString &service, const QString &topic);

// Splits a stream of received bytes into NUL-ended frames; keeps an unfinished frame for the next call.
class FrameSplitter {
public:
    std::vector<QByteArray> Feed(const QByteArray &bytes);
    // The bytes of the unfinished frame kept so far.
    qsizetype PendingSize() const { return FPending.size(); }

private:
    QByteArray FPending;
    qsizetype FScanned = 0; // FPending holds no NUL before this
};

// True when the socket's peer runs under this process's user id.
bool PeerIsSameUser(QLocalSocket *socket);

// The serving side of one topic; several clients may be linked at once.
class Server : public QObject {
public:
    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    // Starts listening as service.topic, replacing a stale socket file; false when it cannot.
    bool Listen(const QString &service, const QString &topic);
    void Close();
    bool Listening() const;
    int LinkCount() const;

    // Links beyond this many are refused (the server keeps listening): well under the descriptor limit.
    static constexpr int MaxLinks = 64;
    // A link whose frame grows past this without its NUL is dropped.
    static constexpr qsizetype MaxFrameSize = qsizetype(16) << 20;

    std::function<void()> OnOpen;                           // a client linked
    std::function<void()> OnClose;                          // a client's link ended
    std::function<void(const QStringList &lines)> OnExecute; // one execute, as the text's lines

private:
    void Accept();
    void ReadFrom(QLocalSocket *socket);
    void Dropped(QLocalSocket *socket);

    int FListenFd = -1;
    int FSpareFd = -1; // kept for taking a waiting peer when descriptors run out
    std::unique_ptr<QSocketNotifier> FNotifier;
    QByteArray FPath;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    bool FFullReported = false;
    std::vector<QLocalSocket *> FLinks;
    std::vector<std::unique_ptr<FrameSplitter>> FSplitters;
};

// The client side of one conversation.
class Client : public QObject {
public:
    explicit Client(QObject *parent = nullptr);
    ~Client() override;

    // Links to service.topic; waits up to timeoutMs for the server to accept. False when nobody serves it.
    bool Open(const QString &service, const QString &topic, int timeoutMs = 1000);
    void Close();
    bool IsOpen() const;

    // Sends one execute; false (and nothing sent) when the link is not open.
    bool Execute(const QString &text);

    std::function<void()> OnClose; // the server ended the link

private:
    QLocalSocket *FSocket = nullptr;
};

} // namespace LocalConv
