// Streams from scripts: bytes through strings, positions, files, and strings lists saved to and loaded from streams.
#include "tests/platform/script/ScriptTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs stream code in scripts and checks the printed results, and in one case the bytes left on
// disk. Data passes between streams and script strings, between a file and a string list, and from
// one list to another through memory. Reading and writing share one position, so the scripts set
// it back before they read what they have just written.
TEST(ScriptStreams, MemoryAndStringStreams) {
    ScriptRun run(QStringLiteral(
        "var M: TMemoryStream; S: TStringStream; buf: string; n: Integer; "
        "begin M := TMemoryStream.Create; try Print(M.Write('Привет, мир', 6)); Print(M.Size); M.Position := 0; "
        "n := M.Read(buf, 100); Print(IntToStr(n) + ':' + buf); M.Seek(-2, soFromEnd); M.Read(buf, 2); Print(buf); "
        "M.Size := 3; Print(M.Size); M.Clear; Print(M.Size); "
        "S := TStringStream.Create('abc'); try Print(S.DataString); S.Position := 3; S.WriteString('def'); "
        "S.Position := 1; Print(S.ReadString(3)); M.CopyFrom(S, 0); Print(M.Size); Print(S is TMemoryStream) "
        "finally S.Free end finally M.Free end end."));
    // Each Cyrillic letter counts as one byte, so writing 6 stores "Привет", and a read of 100
    // returns just those 6. ReadString(3) from position 1 of "abcdef" gives "bcd". CopyFrom with
    // count 0 copies the whole source, 6 bytes, although its position was 4.
    EXPECT_EQ(run.Run(), QStringLiteral("6|6|6:Привет|ет|3|0|abc|bcd|6|True"));
}

TEST(ScriptStreams, FileStreamAndStringsThroughStreams) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.txt"));
    ScriptRun run(QStringLiteral(
                      "var F: TFileStream; L, L2: TStringList; M: TMemoryStream; "
                      "begin F := TFileStream.Create('%1', fmCreate); F.Write('line1'#13#10'line2'#13#10); F.Free; "
                      "F := TFileStream.Create('%1', fmOpenRead); L := TStringList.Create; L.LoadFromStream(F); "
                      "Print(F.Size); F.Free; Print(L.Count); Print(L[1]); M := TMemoryStream.Create; L.Add('три'); "
                      "L.SaveToStream(M); M.Position := 0; L2 := TStringList.Create; L2.LoadFromStream(M); "
                      "Print(L2[2]); L.Free; L2.Free; M.Free end.")
                      .arg(file));
    // Two lines of 5 characters plus CR LF make 14 bytes, and the final line break adds no third
    // line. The added "три" is therefore L2[2].
    EXPECT_EQ(run.Run(), QStringLiteral("14|2|line2|три"));
    QFile f(file);
    // Opened without text mode, so the CR LF pairs are compared as they stand in the file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("line1\r\nline2\r\n"));
}

TEST(ScriptStreams, ErrorsAreScriptExceptions) {
    QTemporaryDir dir;
    ScriptRun run(QStringLiteral(
                      "var F: TFileStream; M: TMemoryStream; s: string; begin "
                      "try F := TFileStream.Create('%1', fmOpenRead) except on E: EFOpenError do Print(E.ClassName) end; "
                      "M := TMemoryStream.Create; try M.Seek(0, 7) except on E: EStreamError do Print(E.Message) end; "
                      "Print(M.Read(s, -5)); Print(M.Write('abc', -1)); "
                      "try M.Size := -1 except on E: EStreamError do Print('size') end; M.Free end.")
                      .arg(dir.filePath(QStringLiteral("missing.bin"))));
    // A negative count raises nothing: Read returns 0, and Write stores the whole string, 3. A
    // negative Size does raise EStreamError.
    EXPECT_EQ(run.Run(), QStringLiteral("EFOpenError|Invalid seek origin 7|0|3|size"));
}

} // namespace
