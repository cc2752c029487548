/*
 * Runs both ends of a DDE conversation inside one process: a TDdeServerConv publishes a topic on a
 * local socket, a TDdeClientConv links to it, and macros sent by the client arrive in the server's
 * handler as lists of lines. Both ends depend on the same Qt event loop, so a test pumps events
 * before it looks at what the server saw. One test puts a bare QLocalServer in the server's place
 * to compare the bytes on the wire.
 */
#include "platform/vcl/DdeMan.h"

#include "platform/rtl/Cp1251.h"
#include "platform/vcl/LocalConv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Qt allows one application object, so an existing one is reused. argc and argv are static because
// QCoreApplication keeps referring to them after its constructor returns.
QCoreApplication &DdeApp() {
    static int argc = 1;
    static char name[] = "test_vcl";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives for the whole test program
    return *QCoreApplication::instance();
}

// Gives up after 2000 ms. The predicate runs once more for the result, so it must stay correct
// when called again after it was already true.
template <class Pred> bool Pump(Pred pred) {
    QDeadlineTimer deadline(2000);
    while (!pred() && !deadline.hasExpired())
        DdeApp().processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

// The process id keeps test programs running side by side off each other's sockets: in process
// 4711, "Conv" becomes "Conv4711".
QString Topic(const char *base) { return QStringLiteral("%1%2").arg(QLatin1String(base)).arg(::getpid()); }

} // namespace

TEST(DdeMan, ServiceIsTheProgramFileName) {
    DdeApp();
    EXPECT_EQ(DdeServiceName(), QStringLiteral("test_vcl"));
}

TEST(DdeMan, ServerNamedServesAndReceivesMacrosAsLines) {
    DdeApp();
    TDdeServerConv server;
    int opens = 0, closes = 0;
    std::vector<QStringList> macros;
    server.OnOpen = [&](TObject *) { ++opens; };
    server.OnClose = [&](TObject *) { ++closes; };
    server.OnExecuteMacro = [&](TObject *Sender, TStrings *Msg) {
        EXPECT_EQ(Sender, &server);
        QStringList lines;
        for (Integer i = 0; i < Msg->Count(); ++i)
            lines << Msg->Strings(i);
        macros.push_back(lines);
    };
    EXPECT_FALSE(server.Serving());
    const QString topic = Topic("Conv");
    server.SetName(topic);
    ASSERT_TRUE(server.Serving());
    EXPECT_TRUE(QFile::exists(LocalConv::SocketPath(DdeServiceName(), topic)));

    TDdeClientConv client;
    ASSERT_TRUE(client.SetLink(QStringLiteral("TEST_VCL"), topic.toLower())); // names ignore letter case
    EXPECT_TRUE(client.Connected());
    ASSERT_TRUE(Pump([&] { return opens == 1; }));
    EXPECT_TRUE(client.ExecuteMacro(QStringLiteral("NEXT"), false));
    EXPECT_TRUE(client.ExecuteMacro(QStringLiteral("2|Объявлен несуществующий модуль X\r\nsecond"), true));
    ASSERT_TRUE(Pump([&] { return macros.size() == 2; }));
    EXPECT_EQ(macros[0], QStringList{QStringLiteral("NEXT")});
    // The CR LF inside the second macro splits it into two lines.
    EXPECT_EQ(macros[1], (QStringList{QStringLiteral("2|Объявлен несуществующий модуль X"), QStringLiteral("second")}));
    client.CloseLink();
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.ExecuteMacro(QStringLiteral("lost"), false));
    EXPECT_TRUE(Pump([&] { return closes == 1; }));
}

TEST(DdeMan, ClientLinkFailsWithoutServer) {
    DdeApp();
    TDdeClientConv client;
    EXPECT_FALSE(client.SetLink(QStringLiteral("MARDELLE"), Topic("NOBODY")));
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.ExecuteMacro(QStringLiteral("x"), false));
    EXPECT_EQ(client.DdeService(), QStringLiteral("MARDELLE"));
}

TEST(DdeMan, ManualModeOpensOnRequestAndFramesAreCp1251WithNul) {
    DdeApp();
    const QString topic = Topic("RAW");
    // A test peer playing the server side on the raw socket.
    QLocalServer raw;
    // A socket file left behind by a killed run would make listen fail.
    QLocalServer::removeServer(LocalConv::SocketPath(QStringLiteral("peer"), topic));
    ASSERT_TRUE(raw.listen(LocalConv::SocketPath(QStringLiteral("peer"), topic)));
    TDdeClientConv client;
    client.SetConnectMode(ddeManual);
    // In manual mode SetLink succeeds without connecting; OpenLink makes the connection.
    EXPECT_TRUE(client.SetLink(QStringLiteral("peer"), topic));
    EXPECT_FALSE(client.Connected());
    ASSERT_TRUE(client.OpenLink());
    ASSERT_TRUE(Pump([&] { return raw.hasPendingConnections(); }));
    QLocalSocket *peer = raw.nextPendingConnection();
    ASSERT_TRUE(client.ExecuteMacro(QStringLiteral("0|Модуль|3:1|-|"), false));
    QByteArray got;
    ASSERT_TRUE(Pump([&] {
        // The bytes may come in pieces, so they are gathered until the closing NUL.
        got += peer->readAll();
        return got.endsWith('\0');
    }));
    // Cp1251 takes one byte per character here: 15 for the text and one NUL make 16.
    EXPECT_EQ(got, Cp1251Encode(QStringLiteral("0|Модуль|3:1|-|")) + QByteArray(1, '\0'));
}

TEST(DdeMan, RenamingMovesTheTopic) {
    DdeApp();
    TDdeServerConv server;
    const QString first = Topic("ONE"), second = Topic("TWO");
    server.SetName(first);
    server.SetName(second);
    EXPECT_TRUE(server.Serving());
    TDdeClientConv client;
    EXPECT_TRUE(client.SetLink(DdeServiceName(), second));
    // A fresh client is used, since the first one holds a link to the new topic.
    TDdeClientConv old;
    EXPECT_FALSE(old.SetLink(DdeServiceName(), first));
}
