// One office for the whole program: it starts with the first test and goes with the last.
#include "platform/office/Office.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <cerrno>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

Variant Call(const Variant &Object, const char *Name, const TVarArgs &Args = {}) {
    return Object.AsDispatch()->Invoke(QString::fromLatin1(Name), Args);
}
Variant Get(const Variant &Object, const char *Name) {
    return Object.AsDispatch()->GetProperty(QString::fromLatin1(Name), {});
}
void Set(const Variant &Object, const char *Name, const Variant &Value) {
    Object.AsDispatch()->SetProperty(QString::fromLatin1(Name), {}, Value);
}

Variant Array(const TVarArgs &Items) {
    Variant a = VarArrayCreate({0, Integer(Items.size()) - 1}, varVariant);
    for (Integer i = 0; i < Integer(Items.size()); ++i)
        a.SetElement({i}, Items[size_t(i)]);
    return a;
}

class OfficeTest : public ::testing::Test {
protected:
    static Variant Manager() { return office::ServiceManager(); }
    static Variant NewCalcDocument() {
        const Variant desktop = Call(Manager(), "createInstance", {"com.sun.star.frame.Desktop"});
        const Variant hidden = office::MakePropertyValue(Manager(), "Hidden", true);
        return Call(desktop, "loadComponentFromURL", {"private:factory/scalc", "_blank", 0, Array({hidden})});
    }
};

TEST_F(OfficeTest, CalcCellsRoundTripValuesTextsAndProperties) {
    const Variant doc = NewCalcDocument();
    ASSERT_TRUE(office::IsOfficeObject(doc));
    // Automation names ignore letter case.
    const Variant sheet = Call(Call(doc, "GETSHEETS"), "getByIndex", {0});
    const Variant cell = Call(sheet, "getCellByPosition", {1, 2});
    Call(cell, "setValue", {2.5});
    EXPECT_EQ(Call(cell, "getValue").Type(), varDouble);
    EXPECT_DOUBLE_EQ(Call(cell, "getValue").AsDouble(), 2.5);
    Call(cell, "setString", {QStringLiteral("Сумма прописью")});
    EXPECT_EQ(Call(cell, "getString").AsString(), QStringLiteral("Сумма прописью"));
    EXPECT_EQ(Get(cell, "String").AsString(), QStringLiteral("Сумма прописью"));
    Call(cell, "setFormula", {"=6*7"});
    EXPECT_DOUBLE_EQ(Get(cell, "Value").AsDouble(), 42.0);
    // A method named without brackets is called.
    EXPECT_EQ(Get(cell, "getFormula").AsString(), QStringLiteral("=6*7"));
    Set(cell, "CellBackColor", 0x00FF00);
    EXPECT_EQ(Get(cell, "CellBackColor").AsInteger(), 0x00FF00);
    Set(cell, "IsTextWrapped", true);
    EXPECT_EQ(Get(cell, "IsTextWrapped").Type(), varBoolean);
    EXPECT_TRUE(Get(cell, "IsTextWrapped").AsBoolean());

    // Nested variant arrays are sequences of sequences and come back as such.
    const Variant range = Call(sheet, "getCellRangeByName", {"A1:B2"});
    Call(range, "setDataArray", {Array({Array({1, "a"}), Array({2.5, "b"})})});
    const Variant data = Call(range, "getDataArray");
    ASSERT_TRUE(data.IsArray());
    ASSERT_EQ(VarArrayHighBound(data, 1), 1);
    const Variant row1 = data.GetElement({1});
    EXPECT_DOUBLE_EQ(row1.GetElement({0}).AsDouble(), 2.5);
    EXPECT_EQ(row1.GetElement({1}).AsString(), QStringLiteral("b"));
    EXPECT_EQ(Call(Call(sheet, "getCellByPosition", {0, 0}), "getValue").AsDouble(), 1.0);
    Call(doc, "close", {true});
}

TEST_F(OfficeTest, ValuesConvertBothWays) {
    const Variant doc = NewCalcDocument();
    const Variant sheet = Call(Call(doc, "getSheets"), "getByIndex", {0});
    const Variant cell = Call(sheet, "getCellByPosition", {0, 0});
    struct Case {
        Variant In;
        double Out;
    };
    const Case cases[] = {
        {Variant(Int64(5000000000)), 5e9},
        {Variant::FromCurrency(12.34), 12.34},
        {Variant::FromDateTime(45000.5), 45000.5},
        {Variant(static_cast<unsigned char>(200)), 200},
        {Variant(static_cast<unsigned int>(4000000000u)), 4e9},
        {Variant(short(-7)), -7},
        {Variant(true), 1},
        {Variant(QStringLiteral("2.75")), 2.75}, // the office converts a text to the number it wants
    };
    for (const Case &c : cases) {
        Call(cell, "setValue", {c.In});
        EXPECT_DOUBLE_EQ(Call(cell, "getValue").AsDouble(), c.Out) << "type " << c.In.Type();
    }
    // Enumerations come back as their values, sequences of texts as variant arrays, types as their names.
    EXPECT_EQ(Call(cell, "getType").Type(), varInteger);
    EXPECT_EQ(Call(cell, "getType").AsInteger(), 1); // com.sun.star.table.CellContentType VALUE
    const Variant names = Call(Call(doc, "getSheets"), "getElementNames");
    ASSERT_TRUE(names.IsArray());
    EXPECT_EQ(VarArrayLowBound(names, 1), 0);
    EXPECT_EQ(names.GetElement({0}).Type(), varString);
    EXPECT_EQ(Call(Call(doc, "getSheets"), "getElementType").AsString(),
              QStringLiteral("com.sun.star.sheet.XSpreadsheet"));
    Call(doc, "close", {true});
}

TEST_F(OfficeTest, PropertyValuesAreStructsWithTheirFields) {
    const Variant p = office::MakePropertyValue(Manager(), "FilterName", "writer8");
    EXPECT_EQ(Get(p, "Name").AsString(), QStringLiteral("FilterName"));
    EXPECT_EQ(Get(p, "Value").AsString(), QStringLiteral("writer8"));
    Set(p, "Name", "Hidden");
    Set(p, "Value", false);
    // The fields set survive being passed back into the office.
    const Variant copy = Array({p}).GetElement({0});
    EXPECT_EQ(Get(copy, "Name").AsString(), QStringLiteral("Hidden"));
    EXPECT_FALSE(Get(copy, "Value").AsBoolean());
    EXPECT_THROW(office::MakePropertyValue(Variant(1), "Hidden", true), EOfficeError);

    // Any struct by its type name, through any office object.
    const Variant size = Call(Manager(), "Bridge_GetStruct", {"com.sun.star.awt.Size"});
    Set(size, "Width", 120);
    EXPECT_EQ(Get(size, "Width").AsInteger(), 120);
    EXPECT_EQ(Get(size, "Height").AsInteger(), 0);
    const Variant address =
        Call(Get(Manager(), "DefaultContext"), "bridge_getstruct", {"com.sun.star.table.CellAddress"});
    EXPECT_EQ(Get(address, "Row").Type(), varInteger);
    EXPECT_THROW(Call(Manager(), "Bridge_GetStruct", {"com.sun.star.frame.XDesktop"}), EOfficeError);
    EXPECT_THROW(Call(Manager(), "Bridge_GetStruct", {"no.such.Type"}), EOfficeError);
}

TEST_F(OfficeTest, FailuresOfTheOfficeRaiseWithTheirReason) {
    const Variant doc = NewCalcDocument();
    const Variant sheets = Call(doc, "getSheets");
    try {
        Call(sheets, "getByName", {"No such sheet"});
        ADD_FAILURE() << "no error";
    } catch (const EOfficeError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("getByName: com.sun.star.container.NoSuchElementException")))
            << e.Message().toStdString();
    }
    try {
        Call(sheets, "noSuchMethod");
        ADD_FAILURE() << "no error";
    } catch (const EOfficeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Объект OpenOffice не имеет метода noSuchMethod"));
    }
    EXPECT_THROW(Get(sheets, "NoSuchProperty"), EOfficeError);
    EXPECT_THROW(Call(Call(Call(sheets, "getByIndex", {0}), "getCellByPosition", {0, 0}), "setValue", {"abc"}),
                 EOfficeError);
    // Objects of our own cannot travel into the office.
    EXPECT_THROW(Call(sheets, "getByIndex", {Variant(static_cast<TObject *>(nullptr))}), EOfficeError);
    Call(doc, "close", {true});
}

// The office processes this program started and that still run: its children named soffice.bin.
std::vector<pid_t> OfficeChildren() {
    std::vector<pid_t> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (stat.contains("(soffice.bin)") && rest.size() > 1 && rest[0] != "Z" && rest[1].toInt() == getpid())
            pids.push_back(pid);
    }
    return pids;
}

TEST_F(OfficeTest, AnOfficeThatDiedIsStartedAgain) {
    const Variant old = Call(Manager(), "createInstance", {"com.sun.star.frame.Desktop"});
    const std::vector<pid_t> children = OfficeChildren();
    ASSERT_EQ(children.size(), 1u);
    kill(children[0], SIGKILL);
    // Until this program reaps it, the killed office stays a zombie.
    auto gone = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(children[0]));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    QDeadlineTimer deadline(10000);
    while (!gone() && !deadline.hasExpired())
        QThread::msleep(20);
    // Objects of the dead office fail with its reason; the manager asked for next belongs to a new office.
    EXPECT_THROW(Call(old, "getComponents"), EOfficeError);
    const Variant desktop = Call(Manager(), "createInstance", {"com.sun.star.frame.Desktop"});
    EXPECT_TRUE(office::IsOfficeObject(desktop));
    EXPECT_THROW(Call(old, "getComponents"), EOfficeError);
    const std::vector<pid_t> now = OfficeChildren();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], children[0]);
}

// The bridge writes to the office's pipe; a write after the office has gone must fail the call, not end this
// program with SIGPIPE.
TEST_F(OfficeTest, AWriteToAnOfficeThatWentFailsInsteadOfKillingTheProgram) {
    ASSERT_TRUE(office::IsOfficeObject(Manager()));
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    close(ends[1]);
    const char byte = 'x';
    errno = 0;
    EXPECT_EQ(send(ends[0], &byte, 1, 0), -1); // plain send(), as the bridge writes
    EXPECT_EQ(errno, EPIPE);
    close(ends[0]);

    const std::vector<pid_t> children = OfficeChildren();
    ASSERT_EQ(children.size(), 1u);

    // A call into an office killed under it raises and the next manager starts a new one, however the bridge
    // learns of the loss (its reader seeing the end, or its writer failing).
    const Variant old = Call(Manager(), "createInstance", {"com.sun.star.frame.Desktop"});
    kill(children[0], SIGKILL);
    for (int i = 0; i < 50; ++i) {
        try {
            Call(old, "getComponents");
        } catch (const EOfficeError &) {
        }
    }
    EXPECT_THROW(Call(old, "getComponents"), EOfficeError);
    EXPECT_TRUE(office::IsOfficeObject(Call(Manager(), "createInstance", {"com.sun.star.frame.Desktop"})));
}

TEST_F(OfficeTest, ShutdownEndsTheOfficeAndItsObjects) {
    const Variant manager = Manager();
    ASSERT_TRUE(office::IsRunning());
    // The office's pipes are files it leaves behind; they go with it.
    const QStringList pipes =
        QDir(QStringLiteral("/tmp"))
            .entryList({QStringLiteral("OSL_PIPE_%1_qorvex_office_%2_*").arg(getuid()).arg(getpid())}, QDir::System);
    EXPECT_EQ(pipes.size(), 1);
    office::Shutdown();
    for (const QString &pipe : pipes)
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/") + pipe)) << pipe.toStdString();
    EXPECT_FALSE(office::IsRunning());
    try {
        Call(manager, "createInstance", {"com.sun.star.frame.Desktop"});
        ADD_FAILURE() << "no error";
    } catch (const EOfficeError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("уже закрыт"))) << e.Message().toStdString();
    }
    office::Shutdown(); // a second stop does nothing
    EXPECT_TRUE(OfficeChildren().empty());
}

} // namespace
