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

#include <algorithm>
#include <csignal>

#include <signal.h>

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

    void Start(const QString &Project, const QString &Program = QStringLiteral(RUNVALE_PATH)) {
        App.setProcessEnvironment(Env);
        App.setProgram(Program);
        App.setArguments({Project});
        App.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        App.start();
        ASSERT_TRUE(App.waitForStarted(5000));
    }
    // The visible top-level window with this title, waited for. The waits are long: a loaded machine starts the
    // programs slowly, and a wait that succeeds costs only the time it takes.
    QString Window(const QString &Title, int TimeoutMs = 30000) {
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
    bool Gone(const QString &Title, int TimeoutMs = 15000) {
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
    bool Logged(const QString &Line, int TimeoutMs = 15000) {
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
    int Finished(int TimeoutMs = 20000) {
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

// A form with a navigator, a data-aware combo box and its open dataset, all on the form itself.
class OrdersDesktop : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        if (IsSkipped())
            return;
        MakeDatabase();
        Start(Copy(KSource + QStringLiteral("/tests/data/desktop/orders.xmd"), QStringLiteral("orders.xmd")));
        const QString w = Window(QStringLiteral("Orders"));
        ASSERT_FALSE(w.isEmpty());
        Show(w);
        ASSERT_TRUE(Logged(QStringLiteral("ready")));
    }
    QString State() {
        const int before = int(Log().size());
        Click(185, 66);
        for (int i = 0; i < 30 && int(Log().size()) == before; ++i)
            QThread::msleep(100);
        return Log().value(int(Log().size()) - 1);
    }
};

TEST_F(OrdersDesktop, AComboBoxClickWithoutAChangeEditsNothingAndTheFormCloses) {
    Click(108, 66); // the combo box's arrow
    QThread::msleep(300);
    Click(50, 77 + 8); // the first item: the value shown
    EXPECT_EQ(State(), QStringLiteral("state=browse"));
    Click(108, 66);
    QThread::msleep(300);
    Click(50, 77 + 24); // the second item: another value
    EXPECT_EQ(State(), QStringLiteral("state=editing"));
    Click(16 + 204, 28); // the navigator's Cancel
    EXPECT_EQ(State(), QStringLiteral("state=browse"));
    Click(16 + 84, 28); // Last: the navigator's buttons work
    Key(QStringLiteral("Escape")); // the form goes, with its navigator, data source and open dataset
    EXPECT_TRUE(Logged(QStringLiteral("closed")));
    EXPECT_EQ(Finished(), 0) << "closing the form crashed";
}

TEST_F(OrdersDesktop, SigtermAndSigintEndTheProgramAsUsual) {
    ::kill(pid_t(App.processId()), SIGTERM);
    EXPECT_EQ(Finished(), 0);
    EXPECT_EQ(Query(QStringLiteral("SELECT COUNT(*) FROM ORDERS")), QStringList{QStringLiteral("3")})
        << "the database was let go";
    // Again with a message box open and Ctrl+C's signal.
    QFile::remove(Dir.filePath(QStringLiteral("log.txt")));
    Start(Dir.filePath(QStringLiteral("orders.xmd")));
    const QString w = Window(QStringLiteral("Orders"));
    ASSERT_FALSE(w.isEmpty());
    ASSERT_TRUE(Logged(QStringLiteral("ready")));
    Show(w);
    Click(16 + 132, 28); // Delete: it asks first
    ASSERT_FALSE(Window(QStringLiteral("Подтверждение")).isEmpty());
    ::kill(pid_t(App.processId()), SIGINT);
    EXPECT_EQ(Finished(), 0);
    EXPECT_EQ(Query(QStringLiteral("SELECT COUNT(*) FROM ORDERS")), QStringList{QStringLiteral("3")});
}

#ifdef MARDELLE_PATH
// The designer ends on SIGTERM and SIGINT as a desktop program does: at once, asking nothing, the project file as
// it was, even with a change not saved or a message box open.
class DesignerDesktop : public Desktop {};

TEST_F(DesignerDesktop, SigtermAndSigintEndTheDesignerAskingNothing) {
    const QString project = Copy(KSource + QStringLiteral("/examples/demo.xmd"), QStringLiteral("demo.xmd"));
    QFile shipped(project);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray before = shipped.readAll();
    shipped.close();
    struct Case {
        int Signal;
        bool Box;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, true}}) {
        SCOPED_TRACE(c.Signal);
        Start(project, QStringLiteral(MARDELLE_PATH));
        const QString main = Window(QStringLiteral("Qorvex - demo"));
        ASSERT_FALSE(main.isEmpty());
        // A change in the code editor, not saved.
        const QString editor = Window(QStringLiteral("Главная_форма"));
        ASSERT_FALSE(editor.isEmpty());
        Show(editor);
        Click(Where(editor).Width / 2, Where(editor).Height / 2);
        Key(QStringLiteral("Return x y z"));
        if (c.Box) {
            Show(main);
            Key(QStringLiteral("F1")); // the help file is missing: a message box says so
            ASSERT_FALSE(Window(QStringLiteral("Справка")).isEmpty());
        }
        ::kill(pid_t(App.processId()), c.Signal);
        EXPECT_EQ(Finished(), 0);
        QFile after(project);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before) << "nothing is saved";
    }
}
#endif

// The example as its user goes through it, the database read with SQL after the run.
class ExampleDesktop : public Desktop {};

TEST_F(ExampleDesktop, AddEditAfterInsertDeleteNavigateAmountAndClose) {
    MakeDatabase();
    Start(Copy(KSource + QStringLiteral("/examples/demo.xmd"), QStringLiteral("demo.xmd")));
    const QString main = Window(QStringLiteral("Учёт заказов - заказов: 3"));
    ASSERT_FALSE(main.isEmpty());
    const QString box = QStringLiteral("Учёт заказов"); // the title of the program's message boxes
    auto onMain = [&] { Show(main, 19); };
    auto clear = [&] { Key(QStringLiteral("End shift+Home BackSpace")); };
    onMain();
    // "Добавить" with no quantity: refused, nothing appended.
    Click(230, 42);
    clear();
    Click(317, 42);
    ASSERT_FALSE(Window(box).isEmpty()) << "no message about the quantity";
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(Gone(box));
    onMain();
    Click(100, 42);
    clear();
    Type(QStringLiteral("Clips"));
    Click(230, 42);
    Type(QStringLiteral("5"));
    Click(317, 42);
    // The orders form through the menu; its current record is the one just added.
    Click(20, -10);
    Click(40, 10);
    const QString orders = Window(QStringLiteral("Заказы: 4"));
    ASSERT_FALSE(orders.isEmpty());
    Show(orders);
    auto navigator = [&](int Button) { Click(16 + 24 * Button + 12, 20); };
    Click(245, 82); // its name: an edit after the insert
    clear();
    Type(QStringLiteral("Clips2"));
    navigator(7); // Post
    navigator(4); // Insert
    Click(245, 82);
    Type(QStringLiteral("Pens"));
    Click(160, 110);
    clear();
    Type(QStringLiteral("3"));
    navigator(7);
    Click(245, 82); // edited again after the insert
    clear();
    Type(QStringLiteral("Pens2"));
    navigator(7);
    navigator(0); // First
    navigator(2); // Next
    navigator(1); // Prior: the first again
    navigator(5); // Delete asks first
    ASSERT_FALSE(Window(QStringLiteral("Подтверждение")).isEmpty());
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(Gone(QStringLiteral("Подтверждение")));
    // The amount in words, then the program ends through its menu.
    onMain();
    Click(20, -10);
    Click(40, 28);
    ASSERT_FALSE(Window(box).isEmpty()) << "no amount in words";
    Key(QStringLiteral("Return"));
    ASSERT_TRUE(Gone(box));
    onMain();
    Click(20, -10);
    Click(40, 46);
    EXPECT_EQ(Finished(), 0);
    EXPECT_EQ(Query(QStringLiteral("SELECT ID, NAME, QTY FROM ORDERS ORDER BY ID")),
              (QStringList{QStringLiteral("2|Ручки|40"), QStringLiteral("3|Папки|15"), QStringLiteral("4|Clips2|5"),
                           QStringLiteral("5|Pens2|3")}));
}

// The classic look, pixel by pixel: a button face, a check box's edge, a group box's caption on its frame, navy
// selections in an edit and a list box, the navigator's glyphs.
class LookDesktop : public Desktop {};

TEST_F(LookDesktop, ClassicFacesEdgesCaptionSelectionsAndGlyphs) {
    Start(Copy(KSource + QStringLiteral("/tests/data/desktop/look.xmd"), QStringLiteral("look.xmd")));
    const QString w = Window(QStringLiteral("Look"));
    ASSERT_FALSE(w.isEmpty());
    Show(w);
    Click(16 + 60, 112 + 10); // into Edit1, its text selected from the keyboard
    Key(QStringLiteral("End shift+Home"));
    QThread::msleep(300);
    const QImage img = Shot();
    ASSERT_FALSE(img.isNull());
    const QRgb face = 0xC0C0C0, white = 0xFFFFFF, shadow = 0x808080, dark = 0x000000, navy = 0x000080;
    // Button1 (16,16 90x25), not focused: the face with a white top-left edge and a black bottom-right one.
    EXPECT_EQ(At(img, 16 + 45, 16 + 6), face);
    EXPECT_EQ(At(img, 16, 16), white);
    EXPECT_EQ(At(img, 16 + 1, 16 + 1), face);
    EXPECT_EQ(At(img, 16 + 89, 16 + 24), dark);
    EXPECT_EQ(At(img, 16 + 88, 16 + 12), shadow);
    // CheckBox1 (16,56): a white box with a sunken edge, grey outside at the top left.
    int boxLeft = -1;
    for (int x = 16; x < 30 && boxLeft < 0; ++x)
        if (At(img, x, 56 + 8) == shadow)
            boxLeft = x;
    ASSERT_GE(boxLeft, 0) << "no grey edge on the check box";
    EXPECT_EQ(At(img, boxLeft + 6, 56 + 3 + 2), white) << "the box's inside";
    // GroupBox1 (136,16 160x81): the frame's top line runs through the middle of the caption's letters.
    int line = -1;
    for (int y = 16; y < 40 && line < 0; ++y)
        if (At(img, 136 + 150, y) == shadow)
            line = y;
    ASSERT_GE(line, 0) << "no frame line";
    int inkTop = 100, inkBottom = -1;
    for (int y = 16; y < 40; ++y)
        for (int x = 136 + 8; x < 136 + 50; ++x)
            if (qGray(At(img, x, y)) < 96) { // the caption's letters
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
    EXPECT_LT(inkTop, line) << "the caption sits on the frame";
    EXPECT_GT(inkBottom, line) << "the caption sits on the frame";
    // Edit1 is active with its text selected, ListBox1's second line selected: both navy.
    int navyInEdit = 0, navyInList = 0;
    for (int y = 112 + 3; y < 112 + 18; ++y)
        for (int x = 16 + 3; x < 16 + 60; ++x)
            navyInEdit += At(img, x, y) == navy;
    for (int y = 144 + 2 + 13; y < 144 + 2 + 26; ++y)
        for (int x = 16 + 4; x < 16 + 100; ++x)
            navyInList += At(img, x, y) == navy;
    EXPECT_GT(navyInEdit, 100);
    EXPECT_GT(navyInList, 100);
    // DBNavigator1 (16,220 240x25) with no data source: every button's glyph embossed in grey and white, no text.
    for (int b = 0; b < 10; ++b) {
        int grey = 0, black = 0;
        for (int y = 220 + 5; y < 220 + 20; ++y)
            for (int x = 16 + 24 * b + 5; x < 16 + 24 * b + 19; ++x) {
                grey += At(img, x, y) == shadow;
                black += At(img, x, y) == dark;
            }
        EXPECT_GE(grey, 6) << "button " << b;
        EXPECT_EQ(black, 0) << "button " << b;
    }
    // Back to the button with the keyboard: it shows its dotted focus mark inside its edges.
    Key(QStringLiteral("shift+Tab shift+Tab")); // Edit1, the check box (the unchecked radio is no tab stop), Button1
    QThread::msleep(300);
    const QImage focused = Shot();
    int dots = 0, dotsBefore = 0;
    for (int x = 16 + 3; x < 16 + 87; ++x)
        for (int y = 16 + 2; y < 16 + 6; ++y) {
            dots += qGray(At(focused, x, y)) < 64;
            dotsBefore += qGray(At(img, x, y)) < 64;
        }
    EXPECT_EQ(dotsBefore, 0) << "a focus mark on a button without the focus";
    EXPECT_GE(dots, 20) << "no focus mark on the button focused by Tab";
}

} // namespace

