/*
 * Lets the user compose an SQL statement from the database's own catalogue and stores it in a
 * string-list property. PerformEdit finds the edited object's database and runs ExecuteSqlBuilder,
 * which sets the form up and shows it modally; FormShow connects and loads the tree, GenerateSQL
 * writes a statement for the selected object into the editor, and Button2Click copies the editor's
 * text back. The radio group picks the kind of statement, FMode what the tree holds. A node's
 * picture index is data as well as an icon: the builders tell columns, inputs and procedures apart
 * by it.
 */
#include "ide/SQL__EditorProp.h"

#include "designer/Inspector.h"
#include "ide/DesignProject.h"
#include "ide/ScriptMemo.h"
#include "ide/ScriptMemoStyler.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"
#include "platform/fib/FbText.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

QV_UNIT(SQL__EditorProp)
QV_CLASS_IMPL(TSQL_Edit__Form)

namespace {
void PrepareSqlBuilderForm() {
    // The static's initializer runs when the first form is constructed and not again; if it
    // throws, C++ lets the next call repeat it. The names must match the form text, which refers
    // to components and handlers by name.
    static const bool done = [] {
        PublishField<&TSQL_Edit__Form::RadioGroup1>("RadioGroup1");
        PublishField<&TSQL_Edit__Form::NameList>("NameList");
        PublishField<&TSQL_Edit__Form::SQLMemo>("SQLMemo");
        PublishField<&TSQL_Edit__Form::Panel1>("Panel1");
        PublishField<&TSQL_Edit__Form::Button1>("Button1");
        PublishField<&TSQL_Edit__Form::Button2>("Button2");
        PublishField<&TSQL_Edit__Form::Button3>("Button3");
        PublishField<&TSQL_Edit__Form::Styler>("Styler");
        PublishField<&TSQL_Edit__Form::Trans>("Trans");
        PublishField<&TSQL_Edit__Form::Procs>("Procs");
        PublishField<&TSQL_Edit__Form::Params>("Params");
        PublishField<&TSQL_Edit__Form::Tables>("Tables");
        PublishField<&TSQL_Edit__Form::RFields>("RFields");
        PublishMethod<&TSQL_Edit__Form::FormShow>("FormShow");
        PublishMethod<&TSQL_Edit__Form::RadioGroup1Click>("RadioGroup1Click");
        PublishMethod<&TSQL_Edit__Form::Button1Click>("Button1Click");
        PublishMethod<&TSQL_Edit__Form::Button2Click>("Button2Click");
        PublishMethod<&TSQL_Edit__Form::NameListDblClick>("NameListDblClick");
        PublishMethod<&TSQL_Edit__Form::NameListKeyDown>("NameListKeyDown");
        PublishMethod<&TSQL_Edit__Form::SQLMemoGetHelpList>("SQLMemoGetHelpList");
        RegisterScriptMemoClasses();
        RegisterScriptMemoStylerClasses();
        // The form text names its component classes, so a class added there has to be registered
        // here or by one of the two calls above.
        for (TClass c : {TRadioGroup::ClassInfo(), TTreeView::ClassInfo(), TPanel::ClassInfo(), TButton::ClassInfo(),
                         TpFIBTransaction::ClassInfo(), TpFIBDataSet::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TSQL_Edit__Form::ClassInfo(), TSQL_Edit__Form::FormText());
        return true;
    }();
    (void)done;
}

// The top-level node a node belongs to: a column or a parameter stands for its table, view or procedure.
TTreeNode *TopNode(TTreeNode *Node) {
    // Null in gives null out, which GenerateSQL relies on when nothing is selected.
    while (Node && Node->Parent())
        Node = Node->Parent();
    return Node;
}

// An object's name as statement text: plain upper-case names stay as they are, others in double quotes.
QString SqlName(const TTreeNode *Node) { return fb::QuoteIdentifier(Node->Text()); }

// The children of Node with picture Picture.
std::vector<TTreeNode *> ChildrenWith(TTreeNode *Node, Integer Picture) {
    std::vector<TTreeNode *> list;
    for (Integer i = 0; i < Node->Count(); ++i)
        if (Node->Item(i)->ImageIndex() == Picture)
            list.push_back(Node->Item(i));
    return list;
}

// Lines of a list: two spaces, Prefix and the name, a comma after every one but the last.
QStringList ListLines(const std::vector<TTreeNode *> &Nodes, const QString &Prefix) {
    QStringList lines;
    // For ID and NAME with the prefix ":" the lines are "  :ID," and "  :NAME"; an empty list
    // gives no lines.
    for (size_t i = 0; i < Nodes.size(); ++i)
        lines << QStringLiteral("  ") + Prefix + SqlName(Nodes[i]) +
                     (i + 1 < Nodes.size() ? QStringLiteral(",") : QString());
    return lines;
}

TTreeNode *AddNode(TTreeView *Tree, TTreeNode *Parent, const QString &Text, Integer Picture) {
    TTreeNode *n = Parent ? Tree->Items()->AddChild(Parent, Text) : Tree->Items()->Add(nullptr, Text);
    n->SetImageIndex(Picture);
    // The same picture in both states keeps the icon from changing when the node is selected.
    n->SetSelectedIndex(Picture);
    return n;
}

// Appends a line to the editor's lines; the empty line an emptied editor keeps becomes the first one.
void AddLine(TStrings *Lines, const QString &S) {
    if (Lines->Count() == 1 && Lines->Get(0).isEmpty())
        Lines->Put(0, S);
    else
        Lines->Add(S);
}

// A list in brackets, the brackets and each name on a line of its own.
void AddBracketedList(TStrings *Lines, const std::vector<TTreeNode *> &Nodes, const QString &Prefix) {
    AddLine(Lines, QStringLiteral("  ("));
    for (const QString &l : ListLines(Nodes, Prefix))
        AddLine(Lines, l);
    AddLine(Lines, QStringLiteral("  )"));
}

// The first column of the dataset's current row as a name: the catalogue pads its CHAR columns with blanks.
QString RowName(TDataSet *Data) { return TrimRight(Data->Fields()[0]->AsString()); }
} // namespace

const QStringList &TSQL_Edit__Form::KeyWords() {
    // Built on the first call and shared by reference after that. Setup copies the words into the
    // styler, and the completion list takes them from there.
    static const QStringList words = {
        "SELECT", "DELETE",   "INSERT",  "WHEN",    "ON",      "EXECUTE", "PROCEDURE", "FROM",    "UPDATE", "SET",
        "INTO",   "AND",      "OR",      "WHERE",   "VALUE",   "VALUES",  "ORDER",     "BY",      "CREATE", "TABLE",
        "AS",     "POSITION", "VIEW",    "BEGIN",   "END",     "TRIGGER", "RETURNS",   "SUSPEN",  "RETURN", "DECLARE",
        "VARIABLE", "GEN_ID", "NOT",     "IF",      "THEN",    "ELSE",    "WHEN",      "FIELD"};
    return words;
}

const QString &TSQL_Edit__Form::FormText() {
    static const QString text = QStringLiteral(R"(object SQL_Edit__Form: TSQL_Edit__Form
  Left = 0
  Top = 0
  BorderStyle = bsToolWindow
  Caption = 'SQL Builder'
  ClientHeight = 498
  ClientWidth = 631
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object RadioGroup1: TRadioGroup
    Left = 0
    Top = 0
    Width = 631
    Height = 41
    Align = alTop
    Caption = 'SQL'
    Columns = 5
    ItemIndex = 0
    Items.Strings = (
      'Select'
      'Insert'
      'Update'
      'Delete'
      'Execute')
    TabOrder = 0
    OnClick = RadioGroup1Click
  end
  object Panel1: TPanel
    Left = 0
    Top = 457
    Width = 631
    Height = 41
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 3
    object Button1: TButton
      Left = 8
      Top = 8
      Width = 97
      Height = 25
      Caption = 'Generate SQL'
      TabOrder = 0
      OnClick = Button1Click
    end
    object Button2: TButton
      Left = 464
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      TabOrder = 1
      OnClick = Button2Click
    end
    object Button3: TButton
      Left = 548
      Top = 8
      Width = 75
      Height = 25
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 2
    end
  end
  object NameList: TTreeView
    Left = 0
    Top = 41
    Width = 233
    Height = 416
    Align = alLeft
    AutoExpand = True
    HideSelection = False
    Indent = 19
    ReadOnly = True
    RightClickSelect = True
    TabOrder = 1
    OnDblClick = NameListDblClick
    OnKeyDown = NameListKeyDown
  end
  object SQLMemo: TScriptMemo
    Left = 233
    Top = 41
    Width = 398
    Height = 416
    Align = alClient
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = []
    TabOrder = 2
    OnGetHelpList = SQLMemoGetHelpList
  end
  object Styler: TScriptMemoStyler
    Left = 296
    Top = 96
  end
  object Trans: TpFIBTransaction
    TimeoutAction = TARollback
    Left = 264
    Top = 64
  end
  object Procs: TpFIBDataSet
    Transaction = Trans
    SelectSQL.Strings = (
      'select rdb$procedure_name as PR_NAME '
      'from rdb$procedures'
      'where rdb$package_name is null'
      'order by rdb$procedure_name')
    Left = 296
    Top = 64
  end
  object Params: TpFIBDataSet
    Transaction = Trans
    SelectSQL.Strings = (
      'select rdb$parameter_name,'
      '       rdb$parameter_type'
      'from rdb$procedure_parameters'
      'where rdb$procedure_name = :ProcName'
      'and rdb$package_name is null'
      'order by rdb$parameter_type, rdb$parameter_number')
    Left = 328
    Top = 64
  end
  object Tables: TpFIBDataSet
    Transaction = Trans
    SelectSQL.Strings = (
      'select RDB$RELATION_NAME'
      'from RDB$RELATIONS '
      'where (RDB$SYSTEM_FLAG = 0) AND'
      '(RDB$VIEW_BLR is NULL)'
      'order by RDB$RELATION_NAME')
    Left = 360
    Top = 64
  end
  object RFields: TpFIBDataSet
    Transaction = Trans
    SelectSQL.Strings = (
      'select RDB$FIELD_NAME from rdb$relation_fields'
      'where RDB$RELATION_NAME = :rName'
      'order by RDB$FIELD_NAME')
    Left = 392
    Top = 64
  end
end
)");
    return text;
}

TSQL_Edit__Form::TSQL_Edit__Form(TComponent *AOwner) : TForm(AOwner) {
    PrepareSqlBuilderForm();
}

TSQL_Edit__Form::~TSQL_Edit__Form() {
    // The database gets back the connection it had; nothing of the builder's reading stays open on it.
    EndReading(false);
    // Exceptions are swallowed because one leaving a destructor would end the program. FDatabase
    // is null here if the database was destroyed first, see Notification.
    if (FDatabase && FDatabase->Connected() != FWasConnected) {
        try {
            FDatabase->SetConnected(FWasConnected);
        } catch (...) {
        }
    }
}

void TSQL_Edit__Form::Notification(TComponent *AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    // Setup asked for this notice with FreeNotification; dropping the pointer keeps Reload and the
    // destructor from using a destroyed database.
    if (Operation == opRemove && AComponent == FDatabase)
        FDatabase = nullptr;
}

void TSQL_Edit__Form::Setup(TStrings *EditStrings, TFIBDatabase *Database, TInspectorBase *Inspector) {
    Styler->ApplySqlDefaults();
    Styler->KeyWordList()->Clear();
    for (const QString &w : KeyWords())
        Styler->KeyWordList()->Add(w);
    SQLMemo->SetStyler(Styler);
    if (DesProjectForm && DesProjectForm->ImageList1)
        NameList->SetImages(DesProjectForm->ImageList1);
    FEditStrings = EditStrings;
    FInspector = Inspector;
    // On a repeated Setup the form lets go of the former database before it registers with the new
    // one.
    if (FDatabase)
        FDatabase->RemoveFreeNotification(this);
    FDatabase = Database;
    if (FDatabase) {
        FDatabase->FreeNotification(this);
        // Taken here as well as in FormShow, so a form destroyed without being shown leaves the
        // connection as it found it.
        FWasConnected = FDatabase->Connected();
    }
    if (EditStrings)
        SQLMemo->Lines()->Assign(EditStrings);
}

// Datasets are closed before their transaction ends. Errors from closing and from the rollback are
// swallowed, since this also runs in the destructor and while Reload is handling an exception,
// where the first error is the one to report. A failed commit is passed on to the caller.
void TSQL_Edit__Form::EndReading(bool Commit) {
    if (!Trans)
        return;
    for (TpFIBDataSet *d : {Procs, Params, Tables, RFields})
        if (d && d->Active())
            try {
                d->Close();
            } catch (...) {
            }
    if (Trans->InTransaction()) {
        try {
            if (Commit)
                Trans->Commit();
            else
                Trans->Rollback();
        } catch (...) {
            if (Commit)
                throw;
        }
    }
}

void TSQL_Edit__Form::FormShow(TObject *) {
    if (FDatabase) {
        // Read before the next line connects; afterwards the destructor could not tell that the
        // database had been closed.
        FWasConnected = FDatabase->Connected();
        FDatabase->SetConnected(true);
        Trans->SetDefaultDatabase(FDatabase);
        for (TpFIBDataSet *d : {Procs, Params, Tables, RFields}) {
            d->SetDatabase(FDatabase);
            d->SetTransaction(Trans);
        }
        // Reload is called directly, because SetMode would return without loading if FMode were
        // already 0.
        FMode = 0;
        Reload();
    }
    Styler->HelpStringList()->Assign(Styler->KeyWordList());
}

void TSQL_Edit__Form::RadioGroup1Click(TObject *) {
    // Select (0) needs tables, views and procedures, Execute (4) procedures alone, and the three
    // between share mode 1, tables. Going from Insert to Update thus keeps the tree and its
    // selection, while going from Select to Insert reloads it.
    switch (RadioGroup1->ItemIndex()) {
    case 0:
        SetMode(0);
        break;
    case 4:
        SetMode(2);
        break;
    default:
        SetMode(1);
        break;
    }
}

void TSQL_Edit__Form::SetMode(Integer Value) {
    if (Value == FMode)
        return;
    FMode = Value;
    Reload();
}

void TSQL_Edit__Form::Reload() {
    TTreeNodes *items = NameList->Items();
    items->BeginUpdate();
    // A local guard: EndUpdate follows BeginUpdate on the early return and on an exception too, or
    // the tree would be left in its updating state.
    struct TEnd {
        TTreeNodes *Items;
        ~TEnd() { Items->EndUpdate(); }
    } end{items};
    items->Clear();
    if (!FDatabase)
        return;
    // One transaction for the whole reading, ended also when a statement fails.
    try {
        if (!Trans->InTransaction())
            Trans->StartTransaction();
        if (FMode == 0 || FMode == 1)
            LoadTables();
        if (FMode == 0 || FMode == 2)
            LoadProcedures();
    } catch (...) {
        // With false EndReading swallows its own errors, so the bare throw passes on the loading
        // error itself.
        EndReading(false);
        throw;
    }
    EndReading(true);
}

void TSQL_Edit__Form::LoadRelations(const QString &Condition, Integer Picture) {
    Tables->Close();
    // Index 3 is the fourth line of the statement, the view condition; the dataset is closed
    // before its text changes. The statement keeps the last condition put there, so a call has to
    // set its own and not count on the form text.
    Tables->SelectSQL()->Put(3, Condition);
    Tables->Open();
    while (!Tables->Eof()) {
        // RFields is a separate dataset, so reading a table's columns does not move the current
        // row of Tables.
        LoadTableFields(AddNode(NameList, nullptr, RowName(Tables), Picture));
        Tables->Next();
    }
    Tables->Close();
}

void TSQL_Edit__Form::LoadTables() {
    // One dataset serves both passes: tables first, then, for Select alone, the views.
    LoadRelations(QStringLiteral("(RDB$VIEW_BLR is NULL)"), spTable);
    if (RadioGroup1->ItemIndex() == 0)
        LoadRelations(QStringLiteral("(RDB$VIEW_BLR is not NULL)"), spView);
}

void TSQL_Edit__Form::LoadTableFields(TTreeNode *Node) {
    if (!Node)
        return;
    RFields->Close();
    // The node's text is the bare catalogue name, which is what the query must compare with;
    // quotes are added by SqlName when a statement is written. SQL ignores trailing blanks when it
    // compares CHAR values, so the trimmed name still matches.
    RFields->ParamByName(QStringLiteral("rName"))->SetAsString(Node->Text());
    RFields->Open();
    while (!RFields->Eof()) {
        AddNode(NameList, Node, RowName(RFields), spColumn);
        RFields->Next();
    }
    RFields->Close();
}

void TSQL_Edit__Form::LoadProcedures() {
    Procs->Close();
    Procs->Open();
    while (!Procs->Eof()) {
        TTreeNode *proc = AddNode(NameList, nullptr, RowName(Procs), spProcedure);
        Params->Close();
        Params->ParamByName(QStringLiteral("ProcName"))->SetAsString(proc->Text());
        Params->Open();
        while (!Params->Eof()) {
            // Parameter type 0 is an input, anything else is treated as an output. Outputs get the
            // column picture, so BuildSelect can list them as it lists a table's columns.
            const bool input = Params->Fields()[1]->AsInteger() == 0;
            AddNode(NameList, proc, RowName(Params), input ? spInput : spColumn);
            Params->Next();
        }
        Params->Close();
        Procs->Next();
    }
    Procs->Close();
}

void TSQL_Edit__Form::GenerateSQL() {
    // A selected column or parameter counts as its table or procedure. With no selection the
    // method returns before the editor is cleared, so the text there survives.
    TTreeNode *node = TopNode(NameList->Selected());
    if (!node)
        return;
    SQLMemo->Lines()->Clear();
    switch (RadioGroup1->ItemIndex()) {
    case 0:
        BuildSelect(node);
        break;
    case 1:
        BuildInsert(node);
        break;
    case 2:
        BuildUpdate(node);
        break;
    case 3:
        BuildDelete(node);
        break;
    case 4:
        BuildExecute(node);
        break;
    default:
        break;
    }
    SQLMemo->Invalidate();
}

void TSQL_Edit__Form::BuildSelect(TTreeNode *Node) {
    TStrings *lines = SQLMemo->Lines();
    AddLine(lines, QStringLiteral("SELECT"));
    if (Node->ImageIndex() == spProcedure) {
        // Outputs follow SELECT, inputs go in brackets after the name. A procedure GET_NAME with
        // output NAME and input ID gives "SELECT", "  NAME", "FROM GET_NAME", "  (", "  :ID", "
        // )"; without inputs the brackets are left out.
        for (const QString &l : ListLines(ChildrenWith(Node, spColumn), QString()))
            AddLine(lines, l);
        AddLine(lines, QStringLiteral("FROM ") + SqlName(Node));
        const auto inputs = ChildrenWith(Node, spInput);
        if (!inputs.empty()) {
            AddLine(lines, QStringLiteral("  ("));
            for (const QString &l : ListLines(inputs, QStringLiteral(":")))
                SQLMemo->AppendLine(l);
            AddLine(lines, QStringLiteral("  )"));
        }
        return;
    }
    for (const QString &l : ListLines(ChildrenWith(Node, spColumn), QString()))
        SQLMemo->AppendLine(l);
    AddLine(lines, QStringLiteral("FROM ") + SqlName(Node));
}

void TSQL_Edit__Form::BuildInsert(TTreeNode *Node) {
    TStrings *lines = SQLMemo->Lines();
    // One column list serves both brackets, so names and values agree in order: ID, NAME above and
    // :ID, :NAME below.
    const auto columns = ChildrenWith(Node, spColumn);
    AddLine(lines, QStringLiteral("INSERT INTO ") + SqlName(Node));
    AddBracketedList(lines, columns, QString());
    AddLine(lines, QStringLiteral("VALUES"));
    AddBracketedList(lines, columns, QStringLiteral(":"));
}

void TSQL_Edit__Form::BuildUpdate(TTreeNode *Node) {
    TStrings *lines = SQLMemo->Lines();
    const auto columns = ChildrenWith(Node, spColumn);
    AddLine(lines, QStringLiteral("UPDATE ") + SqlName(Node) + QStringLiteral(" SET"));
    // A column is set from a parameter of its own name: ID and NAME give "  ID = :ID," and "  NAME
    // = :NAME". No condition follows; that is left to editing in SQLMemo.
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString name = SqlName(columns[i]);
        AddLine(lines, QStringLiteral("  ") + name + QStringLiteral(" = :") + name +
                   (i + 1 < columns.size() ? QStringLiteral(",") : QString()));
    }
}

void TSQL_Edit__Form::BuildDelete(TTreeNode *Node) {
    AddLine(SQLMemo->Lines(), QStringLiteral("DELETE FROM ") + SqlName(Node));
}

void TSQL_Edit__Form::BuildExecute(TTreeNode *Node) {
    TStrings *lines = SQLMemo->Lines();
    AddLine(lines, QStringLiteral("EXECUTE PROCEDURE ") + SqlName(Node));
    // Outputs are not written. With no inputs the statement ends after the name, without empty
    // brackets.
    const auto inputs = ChildrenWith(Node, spInput);
    if (!inputs.empty())
        AddBracketedList(lines, inputs, QStringLiteral(":"));
}

void TSQL_Edit__Form::Button1Click(TObject *) { GenerateSQL(); }

void TSQL_Edit__Form::Button2Click(TObject *) {
    // The list is filled before the inspector is told: if Assign raises, neither the mark nor the
    // closing happens. The mark is set even when the text is unchanged.
    if (FEditStrings)
        FEditStrings->Assign(SQLMemo->Lines());
    if (FInspector)
        FInspector->MarkModified();
    SetModalResult(mrOk);
}

void TSQL_Edit__Form::NameListDblClick(TObject *) {
    // A double click on a column or parameter generates nothing; Button1 has no such limit and
    // reaches the parent object through TopNode.
    if (TTreeNode *n = NameList->Selected(); n && !n->Parent())
        GenerateSQL();
}

void TSQL_Edit__Form::NameListKeyDown(TObject *, Word &Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    if (TTreeNode *n = NameList->Selected(); n && !n->Parent())
        GenerateSQL();
}

void TSQL_Edit__Form::SQLMemoGetHelpList(TStrings *&List, QString) {
    List->Clear();
    for (Integer i = 0; i < Styler->KeyWordList()->Count(); ++i)
        List->Add(Styler->KeyWordList()->Get(i));
    // Names go in as they stand in the tree, without quoting. For a table its columns follow; a
    // selected column adds itself alone.
    if (TTreeNode *n = NameList->Selected()) {
        List->Add(n->Text());
        for (Integer i = 0; i < n->Count(); ++i)
            List->Add(n->Item(i)->Text());
    }
}

bool ExecuteSqlBuilder(TStrings *Strings, TFIBDatabase *Database, TInspectorBase *Inspector) {
    // Application is the owner, but the smart pointer destroys the form on return, and that is
    // when the database gets its former connection state back. Setup must come before ShowModal,
    // because FormShow uses the database it stored.
    std::unique_ptr<TSQL_Edit__Form> form(
        static_cast<TSQL_Edit__Form *>(TComponent::NewComponent(TSQL_Edit__Form::ClassInfo(), Application)));
    form->Setup(Strings, Database, Inspector);
    return form->ShowModal() == mrOk;
}

void TSQLEditProperty::PerformEdit() {
    auto *inspector = dynamic_cast<TCustomInspector *>(Inspector);
    TPersistent *first = inspector ? inspector->SelectedObject(0) : InstanceAt(0);
    TFIBDatabase *database = nullptr;
    // A FIB dataset or query brings its own database. Another TDataSet opens the builder with
    // none, so the tree stays empty; anything else, null included, opens nothing.
    if (auto *fibData = dynamic_cast<TFIBCustomDataSet *>(first))
        database = fibData->Database();
    else if (auto *query = dynamic_cast<TFIBQuery *>(first))
        database = query->Database();
    else if (!dynamic_cast<TDataSet *>(first))
        return;
    // A property that is not a string list gives null here; Setup and Button2Click then skip the
    // copying.
    auto *strings = dynamic_cast<TStrings *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo));
    ExecuteSqlBuilder(strings, database, Inspector);
}
