// The names scripts take for granted from the standard modules: the enumeration and set names of the registered
// classes' properties, colours, cursors, keys, message-box constants, and the screen.
#include "tests/platform/script/ScriptTestUtil.h"

#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

namespace {

// Checks the values behind names that scripts use without declaring them. A table pairs an
// expression with the text it must print, and a parameterized test wraps each expression in a
// one-line program and runs it. The later tests use such names in earnest: they assign them to
// properties of a form and a panel, test membership in sets, and compare the script's Screen with
// the C++ one.
struct NameCase {
    const char *Type; // where the names come from
    // Most rows pack two ordinals into one number as first * 10 + second: alTop = 1 and alClient =
    // 5 give 15. This stays readable only while the second is below 10. Rows for set types add
    // bits instead: akLeft + akBottom is 1 + 8 = 9.
    const char *Expr;
    // Compared as text, so a row can hold several values parted by spaces, and the leading zeros
    // of hexadecimal colours count.
    const char *Value;
};

// Enumerations count 0, 1, 2…; the names of a set type are its bits 1, 2, 4….
const NameCase kNames[] = {
    {"TAlign", "Ord(alTop) * 10 + Ord(alClient)", "15"},
    {"TAnchors", "akLeft + akBottom", "9"},
    {"TFontStyles", "fsBold + fsStrikeOut", "9"},
    {"TFormBorderStyle", "Ord(bsSizeable) * 10 + Ord(bsDialog)", "23"},
    {"TBorderStyle", "Ord(bsNone) * 10 + Ord(bsSingle)", "1"},
    {"TPosition", "Ord(poDesigned) * 10 + Ord(poScreenCenter)", "4"},
    {"TWindowState", "Ord(wsNormal) * 10 + Ord(wsMaximized)", "2"},
    {"TFormStyle", "Ord(fsMDIChild) * 10 + Ord(fsStayOnTop)", "13"},
    {"TCheckBoxState", "Ord(cbChecked) * 10 + Ord(cbGrayed)", "12"},
    {"TEditCharCase", "Ord(ecUpperCase) * 10 + Ord(ecLowerCase)", "12"},
    {"TScrollStyle", "Ord(ssVertical) * 10 + Ord(ssBoth)", "23"},
    {"TBevelCut", "Ord(bvLowered) * 10 + Ord(bvSpace)", "13"},
    {"TPenStyle", "Ord(psDash) * 10 + Ord(psClear)", "15"},
    {"TBrushStyle", "Ord(bsClear) * 10 + Ord(bsDiagCross)", "17"},
    {"TShapeType", "Ord(stRoundRect) * 10 + Ord(stCircle)", "25"},
    {"TFieldType", "Ord(ftString) * 10 + Ord(ftInteger)", "13"},
    {"TViewStyle", "Ord(vsIcon) * 10 + Ord(vsReport)", "3"},
    {"colours", "IntToHex(clRed, 8) + ' ' + IntToHex(clWhite, 8) + ' ' + IntToHex(clNone, 8) + ' ' + IntToHex(clDefault, 8)",
     "000000FF 00FFFFFF 1FFFFFFF 20000000"},
    // The system bit makes a TColor negative: $80000005 is -2147483643.
    {"system colours", "IntToStr(clWindow) + ' ' + IntToStr(clBtnFace) + ' ' + IntToStr(clInfoBk)",
     "-2147483643 -2147483633 -2147483624"},
    {"cursors", "IntToStr(crDefault) + ' ' + IntToStr(crHourGlass) + ' ' + IntToStr(crHandPoint)", "0 -11 -21"},
    {"keys", "IntToStr(VK_RETURN) + ' ' + IntToStr(VK_ESCAPE) + ' ' + IntToStr(VK_F1)", "13 27 112"},
    {"message boxes", "IntToStr(MB_YESNO + MB_ICONQUESTION) + ' ' + IntToStr(IDYES) + ' ' + IntToStr(IDCANCEL)", "36 6 2"},
    {"integers", "IntToStr(MaxInt) + ' ' + IntToStr(MinInt)", "2147483647 -2147483648"},
};

class ScriptNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ScriptNames, HaveTheClassLibrarysValues) {
    ScriptRun run(QStringLiteral("begin Print(") + QString::fromLatin1(GetParam().Expr) + QStringLiteral(") end."));
    // The tests are instantiated without a name generator and so are known only by number; Type in
    // the message tells which row failed.
    EXPECT_EQ(run.Run(), QString::fromLatin1(GetParam().Value)) << GetParam().Type;
}

INSTANTIATE_TEST_SUITE_P(Types, ScriptNames, ::testing::ValuesIn(kNames));

TEST(ScriptNamesInUse, SetsAlignmentAndScreen) {
    // Qt needs its application object before the first widget, and the script creates a form.
    EnsureQtApplication();
    ScriptRun run(QStringLiteral(
        "var F: TForm; P: TPanel; begin F := TForm.Create(nil); F.SetBounds(0, 0, 400, 300);\n"
        "F.Font.Style := [fsBold, fsUnderline]; Print(fsBold in F.Font.Style); Print(fsItalic in F.Font.Style);\n"
        "F.Font.Style := F.Font.Style - [fsBold]; Print(fsBold in F.Font.Style); Print(fsUnderline in F.Font.Style);\n"
        "F.Anchors := [akLeft, akRight]; Print(akRight in F.Anchors); Print(akTop in F.Anchors);\n"
        "F.BorderStyle := bsDialog; F.Position := poScreenCenter; Print(Ord(F.BorderStyle)); Print(Ord(F.Position));\n"
        "P := TPanel.Create(F); P.Parent := F; P.Align := alClient; P.BevelOuter := bvNone;\n"
        "Print(IntToStr(P.Left) + ',' + IntToStr(P.Top) + ' ' + IntToStr(P.Width - F.ClientWidth) + ' ' +\n"
        "  IntToStr(P.Height - F.ClientHeight));\n"
        "P.Color := clBtnFace; Print(P.Color = clBtnFace); F.Cursor := crHourGlass; Print(F.Cursor);\n"
        "Print(Screen.Width); Print(Screen.Height); Print(Screen.FormCount > 0); Print(Screen.Forms[0] <> nil);\n"
        "Print(Screen.Fonts.Count > 0); F.Free end."));
    // The panel's size is printed as its difference from the form's client area, so "0,0 0 0"
    // holds whatever room the border takes. The screen's width and height vary between machines,
    // so they are filled in from the C++ Screen.
    EXPECT_EQ(run.Run(), QStringLiteral("True|False|False|True|True|False|3|4|0,0 0 0|True|-11|%1|%2|True|True|True")
                             .arg(Screen->Width())
                             .arg(Screen->Height()));
}

// A set type registered over an enumeration's names (a set of that enumeration) still takes those names as a set.
TEST(ScriptNamesInUse, SetOfAnEnumerationsNames) {
    ScriptRun run(QStringLiteral(
        "var K: TUpdateKinds; begin K := [ukInsert, ukDelete]; Print(ukInsert in K); Print(ukModify in K);\n"
        "Print(K); K := []; Print(ukDelete in K) end."));
    // Printing the set shows its bits: ukInsert has ordinal 1 and ukDelete ordinal 2, so K is 2 +
    // 4 = 6. The empty set then no longer holds ukDelete.
    EXPECT_EQ(run.Run(), QStringLiteral("True|False|6|False"));
}

} // namespace
