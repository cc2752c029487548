// The office functions driven by a project script: one office for this test program, ended with the engine.
#include "engine/ScriptApp.h"

#include "platform/office/Office.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/LocalConv.h"
#include "shared/ProjectFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Drives office documents from one project script, checks the values it watches, then opens the
// stored file without the office. The fixture plays the designer's side of the local conversation:
// the engine sends messages to FDesigner, whose handler puts them in FGot, and Run pumps events
// until enough have come and keeps the watched values. Listening has to begin before the engine
// starts. ZipMember, with Le for the format's little-endian numbers, reads the archive by itself.
quint32 Le(const QByteArray &B, qsizetype At, int Bytes) {
    quint32 v = 0;
    // From the last byte down, so the first one ends lowest: 50 4b 05 06 gives 0x06054b50.
    for (int i = Bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(B.at(At + i));
    return v;
}

// One member of a ZIP file, found through the central directory (local headers may leave the sizes to a
// trailing descriptor) and inflated; empty when absent or unreadable.
QByteArray ZipMember(const QString &Path, const QString &Name) {
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray zip = f.readAll();
    // The end record is 22 bytes long when the archive has no comment and lies further forward
    // when it has one, hence the search backwards. A file shorter than that starts below zero and
    // gives an empty result.
    qsizetype end = zip.size() - 22;
    while (end >= 0 && Le(zip, end, 4) != 0x06054b50)
        --end;
    if (end < 0)
        return {};
    qsizetype at = Le(zip, end + 16, 4);
    for (quint32 n = Le(zip, end + 10, 2); n > 0 && at + 46 <= zip.size(); --n) {
        if (Le(zip, at, 4) != 0x02014b50)
            return {};
        const quint32 method = Le(zip, at + 10, 2), packed = Le(zip, at + 20, 4), size = Le(zip, at + 24, 4);
        const quint32 nameLen = Le(zip, at + 28, 2), extraLen = Le(zip, at + 30, 2), commentLen = Le(zip, at + 32, 2);
        const qsizetype local = Le(zip, at + 42, 4);
        if (zip.mid(at + 46, nameLen) == Name.toUtf8()) {
            // The local header's own name and extra lengths are used, as its extra field may
            // differ from the one in the directory.
            const qsizetype data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
            const QByteArray raw = zip.mid(data, packed);
            if (method == 0)
                return raw;
            // Sized from the directory, so a single inflate call can finish; data that needs more
            // room doesn't reach Z_STREAM_END and gives an empty result.
            QByteArray out(qsizetype(size), '\0');
            z_stream s{};
            // Negative window bits mean raw deflate data, since ZIP members have no zlib header.
            if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
                return {};
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
            s.avail_in = uInt(raw.size());
            s.next_out = reinterpret_cast<Bytef *>(out.data());
            s.avail_out = uInt(out.size());
            const int rc = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            return rc == Z_STREAM_END ? out : QByteArray();
        }
        at += 46 + nameLen + extraLen + commentLen;
    }
    return {};
}

class OfficeFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        // Boxes are answered with their default and kept, so a failed run can print the last one.
        FOldHook = SetDialogAnswerHook([this](TDialogRequest &R) {
            FBoxes.push_back(R.Text);
            return R.DefaultResult;
        });
        ASSERT_TRUE(FDesigner.Listen(QStringLiteral("MARDELLE"), QStringLiteral("ENGINE")));
        FDesigner.OnExecute = [this](const QStringList &lines) { FGot.push_back(lines.join(u'\n')); };
    }
    void TearDown() override {
        FApp.reset();
        SetDialogAnswerHook(FOldHook);
    }

    // Runs Program as the project's main module under a debugging link; the values it watched, in order.
    std::vector<QString> Run(const QString &Program, size_t Expected) {
        ProjectFile::TCategoryModules categories;
        categories[mcBasic].push_back({QStringLiteral("Main"), QString(), Program});
        TProjOptions options;
        QStringList items = ProjectFile::WriteProjectItems(ProjectFile::OptionsText(&options), categories);
        items[0] = QStringLiteral("4");
        const QString path = FDir.filePath(QStringLiteral("project.xmd"));
        ProjectFile::SaveLines(path, items);
        FGot.clear();
        FApp = std::make_unique<TScriptApp>();
        FApp->Start({path, QStringLiteral("D")});
        // The messages arrive through the event loop, which has to be run here. A script that
        // sends too few ends the wait after five seconds with a short list instead of hanging; the
        // extra pass afterwards takes in messages still queued beyond the expected number, so a
        // surplus shows in the size.
        QDeadlineTimer deadline(5000);
        while (FGot.size() < Expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::vector<QString> values;
        // The prefix is four characters long and is cut off, leaving the value: '100|25' becomes
        // '25'.
        for (const QString &m : FGot)
            if (m.startsWith(QStringLiteral("100|")))
                values.push_back(m.mid(4));
        return values;
    }

    QTemporaryDir FDir;
    LocalConv::Server FDesigner;
    std::vector<QString> FGot;
    std::vector<QString> FBoxes;
    std::unique_ptr<TScriptApp> FApp;
    TDialogAnswerHook FOldHook;
};

TEST_F(OfficeFunctionsTest, WriterAndCalcDocumentsFromAScript) {
    const QString odt = FDir.filePath(QStringLiteral("letter.odt"));
    // storeToURL is given a file URL, OOOpenDocument the plain path. Both are filled in by one arg
    // call, so percent codes in the encoded URL aren't taken for place markers.
    const QString program =
        QStringLiteral(
            "var SM, Desk, Doc, Txt, Disp, Cell, Range, Data, Filter: Variant;\r\n"
            "begin\r\n"
            "  SM := OOCreate;\r\n"
            "  Desk := OOCreateDeskTop(SM);\r\n"
            "  Doc := OOCreateDocument(SM, Desk, 'swriter');\r\n"
            "  Txt := Doc.getText;\r\n"
            "  Txt.insertString(Txt.getEnd, 'Счёт №7 & итог', False);\r\n"
            "  Disp := OOCreateDispatcher(SM);\r\n"
            "  OOExecuteDispatch(Disp, Doc.getCurrentController.getFrame, '.uno:GoToEndOfDoc', Unassigned);\r\n"
            "  OOExecuteDispatch(Disp, Doc.CurrentController.Frame, '.uno:InsertText',\r\n"
            "    VarArrayOf([OOCreateValue(SM, 'Text', ' (через диспетчер)')]));\r\n"
            "  Filter := SM.Bridge_GetStruct('com.sun.star.beans.PropertyValue');\r\n"
            "  Filter.Name := 'FilterName';\r\n"
            "  Filter.Value := 'writer8';\r\n"
            "  Doc.storeToURL('%1', VarArrayOf([Filter]));\r\n"
            "  Doc.close(True);\r\n"
            "  Doc := OOOpenDocument(SM, Desk, '%2');\r\n"
            "  Watch(Doc.getText.getString);\r\n"
            "  Doc.close(True);\r\n"
            "  Doc := OOCreateDocument(SM, Desk, 'scalc');\r\n"
            "  Cell := Doc.getSheets.getByIndex(0).getCellByPosition(0, 1);\r\n"
            "  Cell.setValue(12.5);\r\n"
            "  Watch(Cell.getValue * 2);\r\n"
            "  Cell.String := 'Итого';\r\n"
            "  Watch(Cell.String);\r\n"
            "  Range := Doc.Sheets.getByIndex(0).getCellRangeByName('C1:D1');\r\n"
            "  Range.setDataArray(VarArrayOf([VarArrayOf([3, '=C1+1'])]));\r\n"
            "  Data := Range.getDataArray;\r\n"
            "  Watch(Data[0][0] + 1);\r\n"
            "  try Doc.getSheets.getByName('Нет такого'); except Watch(ExceptionMessage); end;\r\n"
            "  Doc.close(True);\r\n"
            "  Watch('done');\r\n"
            "end.")
            .arg(QUrl::fromLocalFile(odt).toString(QUrl::FullyEncoded), odt);
    const std::vector<QString> got = Run(program, 6);
    ASSERT_EQ(got.size(), 6u) << (FBoxes.empty() ? std::string() : FBoxes.back().toStdString());
    EXPECT_EQ(got[0], QStringLiteral("Счёт №7 & итог (через диспетчер)"));
    EXPECT_EQ(got[1], QStringLiteral("25"));
    EXPECT_EQ(got[2], QStringLiteral("Итого"));
    // The array has one row of two cells, the shape of C1:D1; Data[0][0] is the 3 put in C1, plus
    // 1.
    EXPECT_EQ(got[3], QStringLiteral("4"));
    // Just the start is compared: the method and the exception's class.
    EXPECT_TRUE(got[4].startsWith(QStringLiteral("getByName: com.sun.star.container.NoSuchElementException")))
        << got[4].toStdString();
    // Reached only if the script went on after the caught error.
    EXPECT_EQ(got[5], QStringLiteral("done"));

    // The stored file is a real ODT whose body holds the text.
    EXPECT_EQ(ZipMember(odt, QStringLiteral("mimetype")), QByteArray("application/vnd.oasis.opendocument.text"));
    const QString content = QString::fromUtf8(ZipMember(odt, QStringLiteral("content.xml")));
    // The dispatched text is a span of its own inside the paragraph.
    EXPECT_TRUE(content.contains(QStringLiteral(">Счёт №7 &amp; итог<text:span"))) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("> (через диспетчер)</text:span></text:p>")));

    // The office goes with the engine.
    EXPECT_TRUE(office::IsRunning());
    // Ended here so the office can be checked at once; the reset in TearDown then finds an empty
    // pointer and does nothing.
    FApp.reset();
    EXPECT_FALSE(office::IsRunning());
}

} // namespace
