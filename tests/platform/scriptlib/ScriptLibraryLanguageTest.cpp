// Programs of the language that lean on the standard modules' names: an alias of a library class, the bounds of a
// library enumeration, and a new project's main program with its form unit.
#include "tests/platform/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

namespace {

struct LangCase {
    const char *Name;
    const char *Program;
    const char *Expected;
};

const LangCase kLibraryLangCases[] = {
    {"TypeAliasesEnumsAndSubranges",
     "type TNum = Integer; TColor = (clRed, clGreen, clBlue); TDigit = 0..9; TColors = set of TColor; "
     "TList2 = TStringList; "
     "var n: TNum; c: TColor; d: TDigit; cs: TColors; l: TList2; "
     "begin n := 7; c := clBlue; d := 3; Print(n + d); Print(Ord(c)); cs := [clRed, clBlue]; Print(clGreen in cs); "
     "Print(c in cs); for c := clRed to clGreen do Print(c); l := TList2.Create; l.Add('x'); Print(l.Count); l.Free; "
     "c := clBlue; case c of clRed: Print('r'); clBlue: Print('b') end end.",
     "10|2|False|True|0|1|1|b"},
    {"EnumerationBoundsAndIndexes",
     "type TDay = (dMon, dTue, dWed); TSmall = 3..5; var n: array[TDay] of Integer; m: array[TSmall, TDay] of string; "
     "d: TDay; begin for d := Low(TDay) to High(TDay) do n[d] := Ord(d) * 10; Print(n[dWed]); m[5, dTue] := 'x'; "
     "Print(m[High(TSmall), dTue]); Print(Low(TSmall)); Print(High(TMsgDlgType)); Print(Low(n) + High(n)) end.",
     "20|x|3|4|2"},
};

class LibraryLanguageTest : public ::testing::TestWithParam<LangCase> {};

TEST_P(LibraryLanguageTest, PrintsExpectedOutput) {
    ScriptRun run(QString::fromUtf8(GetParam().Program));
    EXPECT_EQ(run.Run().toStdString(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, LibraryLanguageTest, ::testing::ValuesIn(kLibraryLangCases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace

namespace {

TEST(ScriptProject, NewProjectScriptsCompileAndRun) {
    // The main program and the form unit of a new project, CR LF line breaks as the project file keeps them;
    // one event handler inserted before the marker line.
    const int formClass = 0;
    ScriptRun run(QStringLiteral("uses 'Главная_форма';\r\n\r\nbegin\r\n  MainForm := CreateForm(Application, "
                                 "'MainForm');\r\nend."));
    TfsScript *s = run.Script.get();
    s->AddClass(&formClass, QStringLiteral("TTestForm"), QStringLiteral("TObject"));
    s->AddType(QStringLiteral("TForm"), QStringLiteral("TTestForm"));
    s->AddVariable(QStringLiteral("Application"), QStringLiteral("Variant"), TfsValue());
    static int theForm = 0;
    s->AddMethod(QStringLiteral("function CreateForm(AOwner: Variant; const Name: string): TForm"),
                 [](void *, TfsClassId, const QString &, TfsParams &p) {
                     EXPECT_EQ(p[1].AsString(), QStringLiteral("MainForm"));
                     return TfsValue::Object(&theForm);
                 });
    s->OnGetUnit = [](TfsScript *, const QString &name, QString &text) {
        if (name == QStringLiteral("Главная_форма"))
            text = QStringLiteral("var MainForm: TForm;\r\n\r\nprocedure MainFormCreate(Sender: TObject);\r\nbegin\r\n"
                                  "  Print('created')\r\nend;\r\n\r\n{@$-$@}\r\n\r\nbegin\r\n\r\nend.");
    };
    EXPECT_EQ(run.Run(), QString());
    EXPECT_EQ(s->GetVariable(QStringLiteral("MainForm")).AsObject(), &theForm);
    s->CallFunction(QStringLiteral("MainFormCreate"), {s->GetVariable(QStringLiteral("MainForm"))});
    EXPECT_EQ(run.Output.join(QLatin1Char('|')), QStringLiteral("created"));
}

} // namespace
