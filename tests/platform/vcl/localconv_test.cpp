/*
 * Runs both ends of a local-socket conversation in one process: a server listening under a name
 * and topic, and clients that send it lines of text. The server reports through callbacks, and the
 * tests run the Qt event loop with PumpUntil until the expected call or link count shows up.
 * Topics from UniqueTopic carry the process id, so test programs running side by side do not share
 * a socket path. Where the server's limits are tried, plain QLocalSocket peers connect to the path
 * directly and bypass the client.
 */
#include "platform/vcl/LocalConv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QCoreApplication &App() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // locals would dangle.
    static int argc = 1;
    static char name[] = "test_vcl";
    static char *argv[] = {name, nullptr};
    // Only one application object may exist, and another test in the program may already have made
    // one.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives for the whole test program
    return *QCoreApplication::instance();
}

// Runs the event loop until the condition holds or two seconds pass.
template <class Pred> bool PumpUntil(Pred pred) {
    QDeadlineTimer deadline(2000);
    // Each round handles events for at most 20 ms, so the condition and the deadline are looked at
    // often.
    while (!pred() && !deadline.hasExpired())
        App().processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last round before the deadline still counts.
    return pred();
}

QString UniqueTopic() { return QStringLiteral("TEST%1").arg(::getpid()); }

} // namespace

TEST(LocalConv, FolderIsPrivate) {
    const QString folder = LocalConv::SocketFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask removes the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // Both parts are put in upper case and joined by a dot, so a client finds the server however
    // the names are written.
    EXPECT_TRUE(LocalConv::SocketPath(QStringLiteral("runvale"), QStringLiteral("Runvale"))
                    .endsWith(QStringLiteral("/RUNVALE.RUNVALE")));
}

TEST(LocalConv, FramesSplitAtNulAcrossReads) {
    LocalConv::FrameSplitter s;
    // The lengths are given because a QByteArray made from a bare literal ends at its first NUL.
    // "NE" is held back, "XT" completes NEXT, and "UPD" waits for the next call.
    EXPECT_TRUE(s.Feed(QByteArray("NE", 2)).empty());
    auto frames = s.Feed(QByteArray("XT\0UPD", 6));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], QByteArray("NEXT"));
    frames = s.Feed(QByteArray("BPOINT\0\0", 8));
    // The first NUL ends UPDBPOINT and the second ends a frame with nothing in it, which is
    // returned as an empty frame and not skipped.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], QByteArray("UPDBPOINT"));
    EXPECT_EQ(frames[1], QByteArray());
}

TEST(LocalConv, ExecutesArriveAsLinesInOrder) {
    App();
    LocalConv::Server server;
    int opens = 0, closes = 0;
    std::vector<QStringList> got;
    // The callbacks are set before Listen, so no link can open unnoticed.
    server.OnOpen = [&] { ++opens; };
    server.OnClose = [&] { ++closes; };
    server.OnExecute = [&](const QStringList &lines) { got.push_back(lines); };
    ASSERT_TRUE(server.Listen(QStringLiteral("Mardelle"), UniqueTopic()));

    LocalConv::Client client;
    ASSERT_TRUE(client.Open(QStringLiteral("MARDELLE"), UniqueTopic().toLower()));
    EXPECT_TRUE(client.Execute(QStringLiteral("2|Объявлен несуществующий модуль X")));
    // Both \r\n and \n separate lines, but one Execute stays one callback: this gives a single
    // list of three lines.
    EXPECT_TRUE(client.Execute(QStringLiteral("NEXT\r\nsecond\nthird")));
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(got[0], QStringList{QStringLiteral("2|Объявлен несуществующий модуль X")});
    EXPECT_EQ(got[1], (QStringList{QStringLiteral("NEXT"), QStringLiteral("second"), QStringLiteral("third")}));

    // The client knows at once that it is closed; the server only learns of it when the event loop
    // runs, hence the wait below.
    client.Close();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.Execute(QStringLiteral("NEXT")));
    ASSERT_TRUE(PumpUntil([&] { return closes == 1; }));
}

TEST(LocalConv, NoServerNoLinkAndStaleSocketReplaced) {
    App();
    LocalConv::Client client;
    EXPECT_FALSE(client.Open(QStringLiteral("NOBODY"), UniqueTopic(), 100));
    EXPECT_FALSE(client.Execute(QStringLiteral("NEXT")));

    // A socket file whose server has gone does not stop a new server.
    const QString path = LocalConv::SocketPath(QStringLiteral("STALE"), UniqueTopic());
    // A plain file at the path is enough: binding a Unix socket fails when anything exists there,
    // so Listen has to clear the path first.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    LocalConv::Server server;
    EXPECT_TRUE(server.Listen(QStringLiteral("STALE"), UniqueTopic()));
    EXPECT_TRUE(client.Open(QStringLiteral("STALE"), UniqueTopic()));
}

TEST(LocalConv, ClientSeesServerEnd) {
    App();
    // Held by pointer so that the test can end the server while the client is still open.
    auto server = std::make_unique<LocalConv::Server>();
    ASSERT_TRUE(server->Listen(QStringLiteral("ENDS"), UniqueTopic()));
    LocalConv::Client client;
    bool closed = false;
    client.OnClose = [&] { closed = true; };
    ASSERT_TRUE(client.Open(QStringLiteral("ENDS"), UniqueTopic()));
    PumpUntil([&] { return server->LinkCount() == 1; });
    server.reset();
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_FALSE(client.IsOpen());
}

// Beyond the link limit further peers are refused, but the server keeps listening and serves again later.
TEST(LocalConv, LinksBeyondTheLimitAreRefusedAndTheServerListensOn) {
    App();
    LocalConv::Server server;
    ASSERT_TRUE(server.Listen(QStringLiteral("MANY"), UniqueTopic()));
    const QString path = LocalConv::SocketPath(QStringLiteral("MANY"), UniqueTopic());
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    // Forty more than the limit. The result of waitForConnected is not checked, since some of
    // these peers are meant to be refused.
    for (int i = 0; i < LocalConv::Server::MaxLinks + 40; ++i) {
        peers.push_back(std::make_unique<QLocalSocket>());
        peers.back()->connectToServer(path);
        peers.back()->waitForConnected(1000);
        App().processEvents();
    }
    PumpUntil([&] { return server.LinkCount() >= LocalConv::Server::MaxLinks; });
    // Keeps running after the limit is reached, so a link accepted beyond it would show in the
    // exact count below.
    for (QDeadlineTimer more(300); !more.hasExpired();)
        App().processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server.LinkCount(), LocalConv::Server::MaxLinks);
    EXPECT_TRUE(server.Listening());
    EXPECT_TRUE(QFileInfo::exists(path));
    peers.clear();
    // The places of the dropped peers must be free again before a new client can be served.
    ASSERT_TRUE(PumpUntil([&] { return server.LinkCount() == 0; }));
    std::vector<QStringList> got;
    server.OnExecute = [&](const QStringList &lines) { got.push_back(lines); };
    LocalConv::Client client;
    ASSERT_TRUE(client.Open(QStringLiteral("MANY"), UniqueTopic()));
    client.Execute(QStringLiteral("NEXT"));
    EXPECT_TRUE(PumpUntil([&] { return got.size() == 1; }));
}

// A server that took the name over keeps its socket file when the older one ends.
TEST(LocalConv, AnOlderServerEndingLeavesTheNewerOnesSocket) {
    App();
    auto older = std::make_unique<LocalConv::Server>();
    ASSERT_TRUE(older->Listen(QStringLiteral("TAKEN"), UniqueTopic()));
    LocalConv::Server newer;
    ASSERT_TRUE(newer.Listen(QStringLiteral("TAKEN"), UniqueTopic()));
    older.reset();
    EXPECT_TRUE(QFileInfo::exists(LocalConv::SocketPath(QStringLiteral("TAKEN"), UniqueTopic())));
    LocalConv::Client client;
    EXPECT_TRUE(client.Open(QStringLiteral("TAKEN"), UniqueTopic()));
    // The link count shows that the client reached the newer server and not just a file at the
    // path.
    EXPECT_TRUE(PumpUntil([&] { return newer.LinkCount() == 1; }));
}

// A frame that never ends is cut off at the limit: the link goes, with a line on stderr; the server serves on.
TEST(LocalConv, AFrameWithoutItsEndDropsTheLinkAtTheLimit) {
    App();
    LocalConv::Server server;
    int closes = 0;
    server.OnClose = [&] { ++closes; };
    ASSERT_TRUE(server.Listen(QStringLiteral("FLOOD"), UniqueTopic()));
    QLocalSocket peer;
    peer.connectToServer(LocalConv::SocketPath(QStringLiteral("FLOOD"), UniqueTopic()));
    ASSERT_TRUE(peer.waitForConnected(1000));
    ASSERT_TRUE(PumpUntil([&] { return server.LinkCount() == 1; }));
    // Capturing starts before the flood, because the message is written while the loop below runs
    // the server.
    testing::internal::CaptureStderr();
    const QByteArray chunk(1 << 20, 'x');
    // The <= sends one chunk more when the limit is a multiple of 1 MiB, so the limit is really
    // passed; a dropped link ends the loop early.
    for (qsizetype sent = 0; sent <= LocalConv::Server::MaxFrameSize && peer.state() == QLocalSocket::ConnectedState;
         sent += chunk.size()) {
        peer.write(chunk);
        // write() only queues. Both ends live in this process, so the loop has to alternate
        // between pushing bytes out and letting the server read them.
        while (peer.bytesToWrite() > 0 && peer.state() == QLocalSocket::ConnectedState) {
            peer.waitForBytesWritten(10);
            App().processEvents();
        }
    }
    EXPECT_TRUE(PumpUntil([&] { return closes == 1; }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the link is dropped"), std::string::npos) << err;
    EXPECT_EQ(server.LinkCount(), 0);
    EXPECT_TRUE(server.Listening());

    // Frames split over many reads still come out whole.
    LocalConv::FrameSplitter s;
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(s.Feed(QByteArray("ab")).empty());
    const auto frames = s.Feed(QByteArray("c\0d\0", 4));
    ASSERT_EQ(frames.size(), 2u);
    // 1000 times two bytes plus the final c make 2001.
    EXPECT_EQ(frames[0].size(), 2001);
    EXPECT_EQ(frames[1], QByteArray("d"));
}

// A conversation that cannot be offered says why.
TEST(LocalConv, APathTooLongForASocketIsRefusedWithAReason) {
    App();
    testing::internal::CaptureStderr();
    LocalConv::Server server;
    // The 120 letters alone are longer than the 107 bytes a Linux socket path can hold, whatever
    // the folder.
    EXPECT_FALSE(server.Listen(QStringLiteral("LONG"), QString(120, QLatin1Char('T'))));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no conversation: the socket path"), std::string::npos) << err;
    EXPECT_NE(err.find("longer than 107 bytes"), std::string::npos) << err;
}
