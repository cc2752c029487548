// The table of completion entries by class family; the texts are the system's own, kept as they are.
#include "ide/CompExportHelp.h"

#include "ide/ScriptMemo.h"

namespace {
// One completion entry. The strings are literals with static lifetime, so the tables own nothing
// and the pointers stay valid for the whole run.
struct TEntry {
    // Nothing here interprets Kind; it is handed to THelpItem unchanged. A new row should take the
    // value of a comparable one: ComponentCount has 0, the indexed Components 1, Free 4 and
    // ClassName, which returns a string, 5.
    Byte Kind;
    const char16_t *Name, *Params, *Type;
};
// Ties a class name to its rows. The row arrays differ in length, so each is held as a pointer
// with a count beside it.
struct TFamily {
    const char *ClassName; // nullptr: every object
    const TEntry *Entries;
    int Count;
};

// These rows go to any object that is not null, because their family has no class name to test.
const TEntry F0[] = {
    {4, u"Free", u"", u""},
    {5, u"ClassName", u"", u"string"},
};
// From here on a family is added only when its class name is found in the object's class chain.
const TEntry F1[] = {
    {1, u"Components", u"Index", u"TComponent"},
    {0, u"ComponentCount", u"", u"Integer"},
    {0, u"Owner", u"", u"TComponent"},
};
// Applies to visual controls with or without a window of their own; entries that need a window
// handle or child controls belong in F3.
const TEntry F2[] = {
    {0, u"ClientWidth", u"", u"Integer"},
    {0, u"ClientHeight", u"", u"Integer"},
    {4, u"SetBounds", u"ALeft, ATop, AWidth, AHeight", u""},
    {0, u"Parent", u"", u"Object"},
    {4, u"Hide", u"", u""},
    {4, u"Show", u"", u""},
    {4, u"Repaint", u"", u""},
    {4, u"Invalidate", u"", u""},
    {4, u"Refresh", u"", u""},
};
// Rows for windowed controls come on top of F0, F1 and F2, so names already listed there need no
// repeating here.
const TEntry F3[] = {
    {4, u"SetFocus", u"", u""},
    {1, u"Controls", u"Index", u"TControl"},
    {0, u"ControlCount", u"", u"Integer"},
    {5, u"FindChildControl", u"ControlName", u"TControl"},
};
// ItemIndex stands here and again in F5. Moving it up into F3 would offer it on every windowed
// control, including those without items.
const TEntry F4[] = {
    {0, u"DroppedDown", u"", u"Boolean"},
    {0, u"ItemIndex", u"", u"Integer"},
};
const TEntry F5[] = {
    {0, u"ItemIndex", u"", u"Integer"},
    {0, u"SelCount", u"", u"Integer"},
    {1, u"Selected", u"Index", u"Integer"},
};
// Shared by dataset classes of every kind. FN is listed beside FieldByName with the same parameter
// and result type. Entries are not merged by name, so an object whose chain holds both TDataSet
// and TFIBDataSet has Locate added twice, with this short parameter text first and the fuller one
// from F8 later.
const TEntry F6[] = {
    {4, u"Open", u"", u""},
    {4, u"Close", u"", u""},
    {4, u"First", u"", u""},
    {4, u"Last", u"", u""},
    {4, u"Next", u"", u""},
    {4, u"Prior", u"", u""},
    {4, u"Cancel", u"", u""},
    {4, u"Delete", u"", u""},
    {4, u"Post", u"", u""},
    {4, u"Append", u"", u""},
    {4, u"Insert", u"", u""},
    {4, u"Edit", u"", u""},
    {5, u"FieldByName", u"FieldName", u"TField"},
    {5, u"FN", u"FieldName", u"TField"},
    {4, u"GetFieldNames", u"List: TStrings", u""},
    {5, u"FindFirst", u"", u"Boolean"},
    {5, u"FindLast", u"", u"Boolean"},
    {5, u"FindNext", u"", u"Boolean"},
    {5, u"FindPrior", u"", u"Boolean"},
    {4, u"FreeBookmark", u"BookMark", u""},
    {5, u"GetBookmark", u"", u"TBookMark"},
    {4, u"GotoBookmark", u"BookMark", u""},
    {5, u"Locate", u"KeyFields, KeyValues", u"Boolean"},
    {5, u"IsEmpty", u"", u"Boolean"},
    {4, u"EnableControls", u"", u""},
    {4, u"DisableControls", u"", u""},
    {0, u"Bof", u"", u"Boolean"},
    {0, u"Eof", u"", u"Boolean"},
    {0, u"FieldCount", u"", u"Integer"},
    {0, u"RecordCount", u"", u"Integer"},
    {0, u"Fields", u"", u"TFields"},
    {0, u"State", u"", u"TDataSetState"},
    {4, u"Refresh", u"", u""},
    {5, u"CreateBlobStream", u"Field: TField, Mode: TBlobStreamMode", u"TStream"},
};
// Matching on TField means that concrete field classes descending from it are offered the same
// typed accessors.
const TEntry F7[] = {
    {0, u"AsBoolean", u"", u"Boolean"},
    {0, u"AsCurrency", u"", u"Currency"},
    {0, u"AsDateTime", u"", u"TDateTime"},
    {0, u"AsFloat", u"", u"Double"},
    {0, u"AsInteger", u"", u"Integer"},
    {0, u"AsString", u"", u"string"},
    {0, u"AsVariant", u"", u"Variant"},
    {0, u"IsNull", u"", u"Boolean"},
    {0, u"Size", u"", u"Integer"},
    {0, u"Value", u"", u"Variant"},
};
// The parameter texts of Locate, LocateNext and LocatePrior carry full declarations, unlike the
// bare names in F6. Both styles work, since the text is passed on without being parsed.
const TEntry F8[] = {
    {5, u"ParamByName", u"ParamName", u"TFIBXSQLVAR"},
    {5, u"PN", u"ParamName", u"TFIBXSQLVAR"},
    {0, u"QUpdate", u"", u"TFIBQuery"},
    {0, u"QDelete", u"", u"TFIBQuery"},
    {0, u"QInsert", u"", u"TFIBQuery"},
    {0, u"QSelect", u"", u"TFIBQuery"},
    {0, u"QRefresh", u"", u"TFIBQuery"},
    {0, u"Modified", u"", u"Boolean"},
    {0, u"OrderClause", u"", u"string"},
    {0, u"FieldsClause", u"", u"string"},
    {0, u"RefreshClientFields", u"ForceCalc: Boolean", u""},
    {4, u"SortByField", u"FieldName: string, Ordering: Boolean", u""},
    {4, u"DoSortEx", u"Fields: TStrings, Ordering: array", u""},
    {5, u"Locate", u"const KeyFields: String, const KeyValues: Variant", u"Boolean"},
    {5, u"LocateNext", u"const KeyFields: String, const KeyValues: Variant", u"Boolean"},
    {5, u"LocatePrior", u"const KeyFields: String, const KeyValues: Variant", u"Boolean"},
    {4, u"FullRefresh", u"", u""},
    {4, u"Prepare", u"", u""},
    {4, u"CancelUpdates", u"", u""},
    {5, u"IsSequenced", u"", u"Boolean"},
};
// Needs TpFIBDataSet itself in the chain; an object that only reaches TFIBDataSet stops at the
// rows of F8.
const TEntry F9[] = {
    {4, u"SaveToFile", u"FileName", u""},
    {4, u"LoadFromFile", u"FileName", u""},
    {5, u"RecordCountFromSrv", u"", u"Integer"},
    {5, u"FieldByFieldNo", u"FieldNo: Integer", u"TField"},
    {4, u"ApplyUpdates", u"", u""},
    {4, u"ApplyUpdToBase", u"", u""},
    {4, u"CommitUpdToCach", u"", u""},
};
// Result types such as Variant are plain text as well, so a type named here needs no family or
// class of its own.
const TEntry F10[] = {
    {5, u"Execute", u"const SQL: string", u"Boolean"},
    {5, u"QueryValue", u"const aSQL: string, FieldNo: Integer", u"Variant"},
    {5, u"QueryValueAsStr", u"const aSQL: string, FieldNo: Integer", u"string"},
    {4, u"Open", u"", u""},
    {4, u"Close", u"", u""},
    {5, u"CanCancelOperationFB21", u"", u"Boolean"},
    {4, u"CancelOperationFB21", u"Database: TFIBDatabase", u""},
    {4, u"RaiseCancelOperations", u"", u""},
    {4, u"EnableCancelOperations", u"", u""},
    {4, u"DisableCancelOperations", u"const GeneratorName: string, Step: Int64", u"Int64"},
};
// The three savepoint rows take a name, while the transaction calls above them have an empty
// parameter text.
const TEntry F11[] = {
    {0, u"InTransaction", u"", u"Boolean"},
    {4, u"StartTransaction", u"", u""},
    {4, u"Commit", u"", u""},
    {4, u"CommitRetaining", u"", u""},
    {4, u"Rollback", u"", u""},
    {4, u"RollbackRetaining", u"", u""},
    {4, u"RollBackToSavePoint", u"SavePointName", u""},
    {4, u"SetSavePoint", u"SavePointName", u""},
    {4, u"ReleaseSavePoint", u"SavePointName", u""},
};
// Query objects are not matched as datasets, so the navigation and field names they share with F6
// have to be listed again here. Next and Current differ in giving a TFIBXSQLDA.
const TEntry F12[] = {
    {0, u"Eof", u"", u"Boolean"},
    {0, u"Bof", u"", u"Boolean"},
    {4, u"Close", u"", u""},
    {5, u"Open", u"", u"Boolean"},
    {5, u"ParamCount", u"", u"Integer"},
    {5, u"FieldCount", u"", u"Integer"},
    {5, u"ParamName", u"Index: Integer", u"string"},
    {5, u"FieldName", u"FieldIndex: Integer", u"string"},
    {5, u"Next", u"", u"TFIBXSQLDA"},
    {5, u"Current", u"", u"TFIBXSQLDA"},
    {4, u"ExecQuery", u"", u""},
    {5, u"FieldByName", u"FieldName: string", u"TFIBXSQLVAR"},
    {5, u"FN", u"FieldName: string", u"TFIBXSQLVAR"},
    {5, u"PN", u"ParamName: string", u"TFIBXSQLVAR"},
    {5, u"FieldExist", u"const FieldName: string; var FieldIndex: Integer ", u"Boolean"},
    {5, u"ParamExist", u"const ParamName: string; var ParamIndex: Integer", u"Boolean"},
};
// Class names are compared without regard to case, so the spelling TpFibErrorHandler in the family
// table also matches a class registered as TpFIBErrorHandler.
const TEntry F13[] = {
    {0, u"ConstraintName", u"", u"string"},
    {0, u"LastError", u"", u"TKindIBError"},
    {0, u"ExceptionNumber", u"", u"Integer"},
};
// The Query row names TpFIBQuery, whose own rows are in F15, but that link is only text: members
// of a member are not expanded here.
const TEntry F14[] = {
    {4, u"Parse", u"Terminator: Char", u""},
    {4, u"ExecuteScript", u"FromStatment: Integer", u""},
    {4, u"ExecuteFromFile", u"FileName: stirng; Terminator: Char", u""},
    {4, u"ClearPrepared", u"", u""},
    {5, u"StatementsCount", u"", u"Integer"},
    {5, u"LineCountInCurrentFile", u"", u"Integer"},
    {0, u"Prepared", u"", u"Boolean"},
    {0, u"StopStatementNo", u"", u"Integer"},
    {0, u"Query", u"", u"TpFIBQuery"},
    {0, u"MakeConnectInScript", u"", u"Boolean"},
    {0, u"Pausedt", u"", u"Boolean"},
};
// Holds just the additions for TpFIBQuery; the general query rows come from F12 when TFIBQuery is
// also in the chain.
const TEntry F15[] = {
    {4, u"ExecProc", u"", u""},
    {4, u"ExecProcedure", u"ProcName", u""},
    {4, u"ExecProcWithParam", u"ProcName: stirng; Params: Array of Variant", u""},
    {5, u"FieldIsNull", u"TFIBXSQLVAR", u"Boolean"},
};
// Where the chain also holds TCollection, these three rows come before Clear, Count and Items,
// because F19 stands later in the family table.
const TEntry F16[] = {
    {5, u"Add", u"", u"TColumn"},
    {4, u"RebuildColumns", u"", u""},
    {4, u"RestoreDefaults", u"", u""},
};
// Matched on TCustomForm, so a designed form class gets these rows through its ancestor without
// being named in the table.
const TEntry F17[] = {
    {5, u"ShowModal", u"", u"TModalResult"},
    {4, u"Close", u"", u""},
    {4, u"SelectNext", u"Sender", u""},
    {0, u"Canvas", u"", u"TCanvas"},
    {0, u"ModalResult", u"", u"TModalResult"},
    {0, u"MDIChildCount", u"", u"Integer"},
    {1, u"MDIChildren", u"I: Integer", u"TForm"},
};
// Indexed rows differ in what they take: Strings, Names and Objects show an integer index, while
// Values shows a name.
const TEntry F18[] = {
    {0, u"Text", u"", u"string"},
    {5, u"Add", u"const S: string", u"Integer"},
    {4, u"Clear", u"", u""},
    {1, u"Strings", u"Index: Integer", u"string"},
    {5, u"IndexOf", u"S: string", u"Integer"},
    {5, u"AddObject", u"S: string; AObject: TObject", u"Integer"},
    {4, u"Delete", u"Index: Integer", u""},
    {5, u"IndexOfName", u"Name: string", u"Integer"},
    {5, u"IndexOfObject", u"AObject: TObject", u"Integer"},
    {4, u"Insert", u"Index: Integer; S: string", u""},
    {4, u"InsertObject", u"Index, S, AObject", u""},
    {4, u"LoadFromFile", u"FileName: string", u""},
    {4, u"LoadFromStream", u"Stream: TStream", u""},
    {4, u"SaveToFile", u"FileName: string", u""},
    {4, u"Move", u"CurIndex, NewIndex: Integer", u""},
    {4, u"SaveToStream", u"Stream: TStream", u""},
    {0, u"CommaText", u"", u"string"},
    {0, u"Count", u"", u"Integer"},
    {1, u"Names", u"Index: Integer", u"string"},
    {1, u"Objects", u"Index: Integer", u"TObject"},
    {1, u"Values", u"Name: string", u"string"},
    {0, u"Sorted", u"", u"Boolean"},
};
// Items is typed as the base TCollectionItem, since this family serves collections whatever their
// item class.
const TEntry F19[] = {
    {4, u"Clear", u"", u""},
    {0, u"Count", u"", u"Integer"},
    {1, u"Items", u"Index: Integer", u"TCollectionItem"},
};
// Coordinates that share a type are grouped in one text, such as "X, Y: Integer", and reach the
// help item as that single string.
const TEntry F20[] = {
    {4, u"Draw", u"X, Y: Integer; Graphic: TGraphic", u""},
    {4, u"Ellipse", u"X1, Y1, X2, Y2: Integer", u""},
    {4, u"LineTo", u"X, Y: Integer", u""},
    {4, u"MoveTo", u"X, Y: Integer", u""},
    {4, u"Rectangle", u"X1, Y1, X2, Y2: Integer", u""},
    {4, u"RoundRect", u"X1, Y1, X2, Y2, X3, Y3: Integer", u""},
    {4, u"StretchDraw", u"X1, Y1, X2, Y2: Integer; Graphic: TGraphic", u""},
    {5, u"TextHeight", u"Text: string", u"Integer"},
    {4, u"TextOut", u"X, Y: Integer; Text: string", u""},
    {5, u"TextWidth", u"Text: string", u"Integer"},
    {1, u"Pixels", u"X, Y: Integer", u"TColor"},
};
const TEntry F21[] = {
    {4, u"Terminate", u"", u""},
    {4, u"Minimize", u"", u""},
    {4, u"ProcessMessages", u"", u""},
    {4, u"Restore", u"", u""},
    {5, u"MessageBox", u"Text, Caption: string; Falg: Integer", u"Integer"},
    {0, u"ExeName", u"", u"string"},
    {0, u"Title", u"", u"string"},
};
// A family may have a single row; std::size then gives a count of 1. Dialog classes descending
// from TCommonDialog all share it.
const TEntry F22[] = {
    {5, u"Execute", u"", u"Boolean"},
};
// Dictionary leads by its type name to F24, and Variables there leads on to F25. Each of those
// families is used only when such an object is itself passed in.
const TEntry F23[] = {
    {4, u"LoadFromStream", u"Stream: TStream", u""},
    {4, u"SaveToStream", u"Stream: TStream", u""},
    {5, u"LoadFromFile", u"FileName", u"Boolean"},
    {4, u"SaveToFile", u"FileName", u""},
    {4, u"ShowReport", u"", u""},
    {5, u"DesignReport", u"", u"TModalResult"},
    {5, u"PrepareReport", u"", u"Boolean"},
    {4, u"ShowPreparedReport", u"", u""},
    {4, u"Clear", u"", u""},
    {0, u"Dictionary", u"", u"TfrDataDictionary"},
    {4, u"GetVariableValue", u"const s: string, var v: Variant", u""},
};
const TEntry F24[] = {
    {3, u"Variables", u"", u"TfrVariables"},
    {4, u"Clear", u"", u""},
    {5, u"IsVariable", u"VarName: string", u"Boolean"},
};
const TEntry F25[] = {
    {4, u"Insert", u"Position: Integer; Name: string", u""},
    {5, u"IndexOf", u"Name: string", u"Integer"},
    {4, u"Delete", u"Index: Integer", u""},
    {1, u"Variable", u"Name: string", u"Variant"},
    {1, u"Value", u"Index: Integer", u"Variant"},
    {1, u"Name", u"Index: Integer", u"string"},
    {0, u"Count", u"", u"Integer"},
    {4, u"Sorted", u"", u"Boolean"},
};
// The order of this table is the order of the resulting list, so general classes stand before
// their descendants. A new family needs its row array and a line here; a row added to an existing
// array is counted by std::size without further edits.
const TFamily Families[] = {
    {nullptr, F0, int(std::size(F0))},
    {"TComponent", F1, int(std::size(F1))},
    {"TControl", F2, int(std::size(F2))},
    {"TWinControl", F3, int(std::size(F3))},
    {"TCustomComboBox", F4, int(std::size(F4))},
    {"TCustomListBox", F5, int(std::size(F5))},
    {"TDataSet", F6, int(std::size(F6))},
    {"TField", F7, int(std::size(F7))},
    {"TFIBDataSet", F8, int(std::size(F8))},
    {"TpFIBDataSet", F9, int(std::size(F9))},
    {"TFIBDatabase", F10, int(std::size(F10))},
    {"TFIBTransaction", F11, int(std::size(F11))},
    {"TFIBQuery", F12, int(std::size(F12))},
    {"TpFibErrorHandler", F13, int(std::size(F13))},
    {"TpFIBScripter", F14, int(std::size(F14))},
    {"TpFIBQuery", F15, int(std::size(F15))},
    {"TExDBGridColumns", F16, int(std::size(F16))},
    {"TCustomForm", F17, int(std::size(F17))},
    {"TStrings", F18, int(std::size(F18))},
    {"TCollection", F19, int(std::size(F19))},
    {"TCanvas", F20, int(std::size(F20))},
    {"TApplication", F21, int(std::size(F21))},
    {"TCommonDialog", F22, int(std::size(F22))},
    {"TfrReport", F23, int(std::size(F23))},
    {"TfrDataDictionary", F24, int(std::size(F24))},
    {"TfrVariables", F25, int(std::size(F25))},
};

// Families are matched by class name along the object's class chain, so they apply as soon as the classes exist.
bool BelongsTo(TObject *Obj, const char *ClassName) {
    const QString want = QString::fromLatin1(ClassName);
    // The walk starts at the object's own class and ends when ClassParent gives null, so an exact
    // match counts as well as an inherited one. Obj is dereferenced at once and must not be null.
    for (TClass c = Obj->ClassType(); c; c = c->ClassParent())
        if (c->ClassName().compare(want, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

void AddHelpItem(Byte Kind, const QString &Name, const QString &Params, const QString &TypeName, TStrings *List) {
    // A new help item is made on every call, even for a name already in the list, so two entries
    // never share one item.
    List->AddObject(Name, new THelpItem(Kind, Params, TypeName));
}

void GetComponentHelpItems(TObject *Obj, TStrings *List) {
    // With either argument null the list is left as it is. Otherwise entries are appended; earlier
    // contents are not cleared.
    if (!Obj || !List)
        return;
    for (const TFamily &f : Families) {
        // The loop goes on after a match, so families add up. A form whose chain runs through
        // TComponent, TControl, TWinControl and TCustomForm gets 2 + 3 + 9 + 4 + 7 = 25 entries.
        if (f.ClassName && !BelongsTo(Obj, f.ClassName))
            continue;
        for (int i = 0; i < f.Count; ++i) {
            const TEntry &e = f.Entries[i];
            // Without a length, fromUtf16 reads up to the terminating zero, so u"" simply gives an
            // empty text.
            AddHelpItem(e.Kind, QString::fromUtf16(e.Name), QString::fromUtf16(e.Params), QString::fromUtf16(e.Type),
                        List);
        }
    }
}
