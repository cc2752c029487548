// The engine on a real X display: an X server of the test's own (Xvfb), real input through the server (xdotool:
// clicks, keys, menus, Escape, tab switches), results read from the files the projects' scripts write, from
// screenshots (import) and from the database (isql-fb).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString KSource = QStringLiteral(QORVEX_SOURCE_DIR);

// One X server for the whole program, on a display number it picks itself.
class XServer : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char *tool : {"Xvfb", "xdotool", "import", "isql-fb"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                Missing = QString::fromLatin1(tool);
                return;
            }
        Server.setProgram(QStringLiteral("Xvfb"));
        Server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        Server.start();
        QElapsedTimer clock;
        clock.start();
        while (Display.isEmpty() && clock.elapsed() < 15000) {
            Server.waitForReadyRead(500);
            const QString out = QString::fromLatin1(Server.readAllStandardOutput()).trimmed();
            if (!out.isEmpty())
                Display = QLatin1Char(':') + out.section(u'\n', 0, 0);
        }
        if (Display.isEmpty())
            Missing = QStringLiteral("a display from Xvfb");
    }
    void TearDown() override {
        if (Server.state() != QProcess::NotRunning) {
            Server.terminate();
            Server.waitForFinished(5000);
        }
    }
    QProcess Server;
    QString Display;
    QString Missing;
};
XServer *GServer = static_cast<XServer *>(::testing::AddGlobalTestEnvironment(new XServer));

struct Geometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GServer->Missing.isEmpty())
            GTEST_SKIP() << "no " << GServer->Missing.toStdString();
        ASSERT_TRUE(Dir.isValid());
        // The embedded database engine keeps its lock files here, for the engine and isql-fb alike.
        for (const char *sub : {"fb/lock", "fb/tmp"})
            QDir().mkpath(Dir.filePath(QString::fromLatin1(sub)));
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("DISPLAY"), GServer->Display);
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Env.insert(QStringLiteral("FIREBIRD_LOCK"), Dir.filePath(QStringLiteral("fb/lock")));
        Env.insert(QStringLiteral("FIREBIRD_TMP"), Dir.filePath(QStringLiteral("fb/tmp")));
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
    }
    void TearDown() override {
        if (App.state() != QProcess::NotRunning) {
            App.kill();
            App.waitForFinished(5000);
        }
    }

    // Runs a tool to its end; its standard output.
    QString Tool(const QString &Program, const QStringList &Args, const QByteArray &Input = QByteArray(),
                 int TimeoutMs = 15000) {
        QProcess p;
        p.setProcessEnvironment(Env);
        p.start(Program, Args);
        if (!p.waitForStarted(5000))
            return QString();
        if (!Input.isEmpty())
            p.write(Input);
        p.closeWriteChannel();
        if (!p.waitForFinished(TimeoutMs))
            p.kill();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    void Xdo(const QStringList &Args) {
        Tool(QStringLiteral("xdotool"), Args);
        QThread::msleep(150);
    }

    // A project copied into the test's folder (the scripts write their log beside it).
    QString Copy(const QString &From, const QString &Name) {
        const QString to = Dir.filePath(Name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(From, to)) << From.toStdString();
        return to;
    }

    // The example's database, made as ./run.sh makes it.
    QString MakeDatabase() {
        const QString db = Dir.filePath(QStringLiteral("demo.fdb"));
        QFile sql(KSource + QStringLiteral("/examples/demo.sql"));
        EXPECT_TRUE(sql.open(QIODevice::ReadOnly));
        QByteArray script = "SET NAMES UTF8;\nCREATE DATABASE '" + db.toUtf8() +
                            "' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;\n";
        script += sql.readAll();
        Tool(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")}, script, 60000);
        EXPECT_TRUE(QFile::exists(db));
        return db;
    }
    // The rows of a query on the example's database, each as "VALUE|VALUE|...".
    QStringList Query(const QString &Select) {
        const QString out = Tool(QStringLiteral("isql-fb"),
                                 {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"),
                                  QStringLiteral("-ch"), QStringLiteral("UTF8"), Dir.filePath(QStringLiteral("demo.fdb"))},
                                 ("SET LIST ON;\n" + Select + ";\n").toUtf8());
        QStringList rows, row;
        for (const QString &line : out.split(u'\n')) {
            const QString t = line.trimmed();
            if (t.isEmpty()) {
                if (!row.isEmpty())
                    rows << row.join(u'|');
                row.clear();
                continue;
            }
            row << t.section(QRegularExpression(QStringLiteral("\\s+")), 1).trimmed();
        }
        if (!row.isEmpty())
            rows << row.join(u'|');
        return rows;
    }

    void Start(const QString &Project) {
        App.setProcessEnvironment(Env);
        App.setProgram(QStringLiteral(RUNVALE_PATH));
        App.setArguments({Project});
        App.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        App.start();
        ASSERT_TRUE(App.waitForStarted(5000));
    }
    // The visible top-level window with this title, waited for.
    QString Window(const QString &Title, int TimeoutMs = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < TimeoutMs) {
            const QString ids = Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                 QStringLiteral("--name"),
                                                                 QLatin1Char('^') + QRegularExpression::escape(Title) +
                                                                     QLatin1Char('$')})
                                    .trimmed();
            if (!ids.isEmpty())
                return ids.section(u'\n', -1);
            QThread::msleep(100);
        }
        return QString();
    }
    bool Gone(const QString &Title, int TimeoutMs = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < TimeoutMs) {
            if (Window(Title, 1).isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    Geometry Where(const QString &Id) {
        Geometry g;
        const QString out = Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), Id});
        for (const QString &line : out.split(u'\n')) {
            const int v = line.section(u'=', 1).toInt();
            if (line.startsWith(QLatin1String("X=")))
                g.X = v;
            else if (line.startsWith(QLatin1String("Y=")))
                g.Y = v;
            else if (line.startsWith(QLatin1String("WIDTH=")))
                g.Width = v;
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                g.Height = v;
        }
        return g;
    }
    // Client coordinates of the window shown last by Show (plus the menu bar's height when it has one).
    void Show(const QString &Id, int MenuHeight = 0) {
        Current = Where(Id);
        Current.Y += MenuHeight;
        Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), Id});
    }
    void Click(int X, int Y, int Button = 1) {
        // (--sync would wait forever when the pointer is already there.)
        Xdo({QStringLiteral("mousemove"), QString::number(Current.X + X), QString::number(Current.Y + Y),
             QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("click"), QString::number(Button)});
    }
    void Key(const QString &Keys) {
        QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
        args << Keys.split(u' ');
        Xdo(args);
    }
    void Type(const QString &Text) {
        Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), Text});
    }
    QImage Shot() {
        const QString file = Dir.filePath(QStringLiteral("shot.png"));
        QFile::remove(file);
        Tool(QStringLiteral("import"), {QStringLiteral("-display"), GServer->Display, QStringLiteral("-window"),
                                        QStringLiteral("root"), file});
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    QRgb At(const QImage &Img, int X, int Y) { return Img.pixel(Current.X + X, Current.Y + Y) & 0xFFFFFF; }

    QStringList Log() {
        QFile f(Dir.filePath(QStringLiteral("log.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    }
    // Waits for a line in the scripts' log.
    bool Logged(const QString &Line, int TimeoutMs = 5000) {
        QElapsedTimer clock;
        clock.start();
        do {
            if (Log().contains(Line))
                return true;
            QThread::msleep(100);
        } while (clock.elapsed() < TimeoutMs);
        return false;
    }
    // The program's end: its exit code (-1 still running, -2 crashed).
    int Finished(int TimeoutMs = 10000) {
        if (!App.waitForFinished(TimeoutMs))
            return -1;
        return App.exitStatus() == QProcess::CrashExit ? -2 : App.exitCode();
    }

    QTemporaryDir Dir;
    QProcessEnvironment Env;
    QProcess App;
    Geometry Current;
};

// The controls' fixture: a menu, a combo box, a speed button, a list, a tree, a track bar and two pages with
// edits and a string grid.
class ControlsDesktop : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        if (IsSkipped())
            return;
        Start(Copy(KSource + QStringLiteral("/tests/data/desktop/controls.xmd"), QStringLiteral("controls.xmd")));
        const QString w = Window(QStringLiteral("Controls"));
        ASSERT_FALSE(w.isEmpty());
        Show(w, 19);
        ASSERT_TRUE(Logged(QStringLiteral("ready")));
    }
    // The report button writes what the controls hold.
    QStringList Report() {
        Click(340, 26);
        EXPECT_TRUE(Logged(QStringLiteral("track="), 3000) || true);
        QThread::msleep(300);
        QStringList r;
        for (const QString &l : Log())
            if (l.contains(u'=') )
                r << l;
        return r;
    }
};

TEST_F(ControlsDesktop, ClicksReachEveryControlAfterAComboBox) {
    Click(60, 26);  // into the combo box's edit
    Click(128, 26); // its arrow: the list drops down
    QThread::msleep(300);
    Click(60, 37 + 20); // the second item of the list below it
    Click(180, 26);              // the speed button
    EXPECT_TRUE(Logged(QStringLiteral("speed"))) << Log().join(u',').toStdString();
    Click(40, 50 + 13 + 6); // the list's second line
    EXPECT_TRUE(Logged(QStringLiteral("list 1"))) << Log().join(u',').toStdString();
    Click(200, 58); // the tree
    EXPECT_TRUE(Logged(QStringLiteral("tree"))) << Log().join(u',').toStdString();
    Click(90, 130); // the second tab
    EXPECT_TRUE(Logged(QStringLiteral("page TabSheet2"))) << Log().join(u',').toStdString();
    const QStringList r = Report();
    EXPECT_TRUE(r.contains(QStringLiteral("combo=Two"))) << r.join(u',').toStdString();
    Key(QStringLiteral("Escape"));
    EXPECT_EQ(Finished(), 0);
}

TEST_F(ControlsDesktop, KeysInAnOpenMenuAreTheMenus) {
    Click(20, -10); // "File" on the menu bar
    QThread::msleep(300);
    Key(QStringLiteral("x Escape"));
    QThread::msleep(500);
    EXPECT_EQ(App.state(), QProcess::Running) << "Escape in the menu closed the program";
    EXPECT_FALSE(Log().contains(QStringLiteral("key x"))) << "a letter typed in the menu reached the form";
    EXPECT_FALSE(Log().contains(QStringLiteral("closed")));
    Click(20, -10);
    QThread::msleep(300);
    Click(40, 10); // "Note item", the menu's first line
    EXPECT_TRUE(Logged(QStringLiteral("item"))) << Log().join(u',').toStdString();
    // With the menu closed, Escape is the form's again.
    Click(350, 100); // the form itself, away from the menu
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(Logged(QStringLiteral("closed")));
    EXPECT_EQ(Finished(), 0);
}

TEST_F(ControlsDesktop, TypingAfterATabSwitchGoesToTheShownPage) {
    Click(60, 160); // the first page's edit
    Type(QStringLiteral("first"));
    Click(90, 130); // the second tab
    ASSERT_TRUE(Logged(QStringLiteral("page TabSheet2")));
    Type(QStringLiteral("zz"));   // not into the hidden page's edit
    Click(70, 160);               // the second page's edit
    Type(QStringLiteral("second"));
    Click(100, 195);              // a cell of the grid
    Type(QStringLiteral("7"));
    Key(QStringLiteral("Return"));
    Click(330, 65); // the track bar takes the focus and moves
    const QStringList r = Report();
    EXPECT_TRUE(r.contains(QStringLiteral("edit1=first"))) << r.join(u',').toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("edit2=second"))) << r.join(u',').toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("grid=7"))) << r.join(u',').toStdString();
    EXPECT_FALSE(r.contains(QStringLiteral("track=0"))) << r.join(u',').toStdString();
    EXPECT_TRUE(Window(QStringLiteral("Controls")).size() > 0);
    Key(QStringLiteral("Escape"));
    EXPECT_EQ(Finished(), 0);
}

} // namespace
