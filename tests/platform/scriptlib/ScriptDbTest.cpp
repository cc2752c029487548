// The database module: a dataset walked and edited from a script.
// (A unit of its own: the dataset layer and the window layer both declare TAlignment.)
#include "tests/platform/script/ScriptTestUtil.h"

#include "platform/db/MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Both tests drive an in-memory dataset from a script and compare everything the script printed,
// joined by "|", with one expected string. The C++ side defines the NAME and QTY fields, opens the
// dataset and hands it to the script under the name DS. The script then appends its own records,
// so the expected numbers follow from its loop alone. DS has to be added before Run, since the
// program refers to it by that name.
TEST(ScriptDb, DataSetLoopFieldsAndValues) {
    TInMemoryDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    ds.FieldDefs().Add(QStringLiteral("QTY"), ftInteger);
    ds.Open();
    ScriptRun run(QStringLiteral(
        "var i, total: Integer; s: string; begin for i := 1 to 3 do begin DS.Append; "
        "DS.FieldByName('NAME').AsString := 'item' + IntToStr(i); DS.FieldByName('QTY').AsInteger := i * 10; "
        "DS.Post end; Print(DS.RecordCount); DS.First; while not DS.Eof do begin total := total + "
        "DS.FieldByName('QTY').AsInteger; s := s + DS.Fields[0].AsString + ';'; DS.Next end; Print(total); Print(s); "
        "DS.Last; Print(DS['NAME']); Print(DS.FindField('NOPE') = nil); Print(DS.FieldByName('QTY').FieldName) end."));
    run.Script->AddObject(QStringLiteral("DS"), static_cast<TObject *>(&ds));
    // The loop stores 10, 20 and 30 in QTY, so walking from First to Eof gives the total 60 and
    // three names, each followed by ";".
    EXPECT_EQ(run.Run(), QStringLiteral("3|60|item1;item2;item3;|item3|True|QTY"));
}

TEST(ScriptDb, SearchBookmarksAndFieldNames) {
    TInMemoryDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    ds.FieldDefs().Add(QStringLiteral("QTY"), ftInteger);
    ds.Open();
    ScriptRun run(QStringLiteral(
        "var i: Integer; b: TBookmark; L: TStringList; begin for i := 1 to 4 do begin DS.Append; "
        "DS.FN('NAME').AsString := 'Item' + IntToStr(i); DS['QTY'] := i; DS.Post end; "
        "Print(DS.Locate('NAME', 'item3', [loCaseInsensitive])); Print(DS.FN('QTY').AsInteger); b := DS.GetBookmark; "
        "Print(DS.Locate('NAME;QTY', VarArrayOf(['Item1', 1]), [])); Print(DS.RecNo); Print(DS.Locate('NAME', 'x', [])); "
        "DS.GotoBookmark(b); Print(DS.RecNo); DS.FreeBookmark(b); Print(b = ''); Print(DS.State = dsBrowse); "
        "DS.Edit; Print(DS.State = dsEdit); DS.FN('QTY').AsCurrency := 7; Print(DS.FN('QTY').AsCurrency); DS.Cancel; Print(DS.FN('NAME').Size); "
        "L := TStringList.Create; DS.GetFieldNames(L); Print(L.CommaText); L.Free; "
        "DS.First; Print(DS.FindNext); Print(DS.RecNo) end."));
    run.Script->AddObject(QStringLiteral("DS"), static_cast<TObject *>(&ds));
    // The records are Item1 to Item4 with QTY 1 to 4. The bookmark is taken on record 3, the
    // two-field search moves to record 1, the search for 'x' fails, and GotoBookmark returns to 3.
    // FreeBookmark leaves b equal to ''. At the end First and FindNext reach record 2.
    EXPECT_EQ(run.Run(), QStringLiteral("True|3|True|1|False|3|True|True|True|7|20|NAME,QTY|True|2"));
}

} // namespace
