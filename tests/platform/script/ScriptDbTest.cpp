// The database module: a dataset walked and edited from a script.
// (A unit of its own: the dataset layer and the window layer both declare TAlignment.)
#include "ScriptTestUtil.h"

#include "platform/db/MemDataSet.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(run.Run(), QStringLiteral("3|60|item1;item2;item3;|item3|True|QTY"));
}

} // namespace
