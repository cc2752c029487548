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
    static int argc = 1;
    static char name[] = "test_vcl";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives for the whole test program
    return *QCoreApplication::instance();
}

// Runs the event loop until the condition holds or two seconds pass.
template <class Pred> bool PumpUntil(Pred pred) {
    QDeadlineTimer deadline(2000);
    while (!pred() && !deadline.hasExpired())
        App().processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

QString UniqueTopic() { return QStringLiteral("TEST%1").arg(::getpid()); }

} // namespace

TEST(LocalConv, FolderIsPrivate) {
    const QString folder = LocalConv::SocketFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_TRUE(LocalConv::SocketPath(QStringLiteral("runvale"), QStringLiteral("Runvale"))
                    .endsWith(QStringLiteral("/RUNVALE.RUNVALE")));
}

TEST(LocalConv, FramesSplitAtNulAcrossReads) {
    LocalConv::FrameSplitter s;
    EXPECT_TRUE(s.Feed(QByteArray("NE", 2)).empty());
    auto frames = s.Feed(QByteArray("XT\0UPD", 6));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], QByteArray("NEXT"));
    frames = s.Feed(QByteArray("BPOINT\0\0", 8));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], QByteArray("UPDBPOINT"));
    EXPECT_EQ(frames[1], QByteArray());
}

TEST(LocalConv, ExecutesArriveAsLinesInOrder) {
    App();
    LocalConv::Server server;
    int opens = 0, closes = 0;
    std::vector<QStringList> got;
    server.OnOpen = [&] { ++opens; };
    server.OnClose = [&] { ++closes; };
    server.OnExecute = [&](const QStringList &lines) { got.push_back(lines); };
    ASSERT_TRUE(server.Listen(QStringLiteral("Mardelle"), UniqueTopic()));

    LocalConv::Client client;
    ASSERT_TRUE(client.Open(QStringLiteral("MARDELLE"), UniqueTopic().toLower()));
    EXPECT_TRUE(client.Execute(QStringLiteral("2|Объявлен несуществующий модуль X")));
    EXPECT_TRUE(client.Execute(QStringLiteral("NEXT\r\nsecond\nthird")));
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(got[0], QStringList{QStringLiteral("2|Объявлен несуществующий модуль X")});
    EXPECT_EQ(got[1], (QStringList{QStringLiteral("NEXT"), QStringLiteral("second"), QStringLiteral("third")}));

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
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    LocalConv::Server server;
    EXPECT_TRUE(server.Listen(QStringLiteral("STALE"), UniqueTopic()));
    EXPECT_TRUE(client.Open(QStringLiteral("STALE"), UniqueTopic()));
}

TEST(LocalConv, ClientSeesServerEnd) {
    App();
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
