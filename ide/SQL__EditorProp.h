#pragma once
// SQL__EditorProp: the SQL builder. The SQL rows of datasets and queries open it on the connected database: its
// tree lists the tables, views and stored procedures with their columns and parameters, and it writes skeleton
// statements for the chosen one into an SQL editor.
#include "designer/InspectEditors.h"
#include "platform/vcl/Forms.h"

class TButton;
class TFIBDatabase;
class TPanel;
class TRadioGroup;
class TScriptMemo;
class TScriptMemoStyler;
class TTreeNode;
class TTreeView;
class TpFIBDataSet;
class TpFIBTransaction;

class TSQLEditProperty : public TStringsProperty {
public:
    using TStringsProperty::TStringsProperty;
    void PerformEdit() override;
};

// The tree's pictures, indexes into the project window's image list; they also tell how a node is treated.
enum TSqlNodePicture : Integer {
    spView = 49,
    spProcedure = 50,
    spTable = 51,
    spColumn = 52, // a column of a table or view, an output parameter of a procedure
    spInput = 53,  // an input parameter of a procedure
};

class TSQL_Edit__Form : public TForm {
    QV_OBJECT(TSQL_Edit__Form, TForm)
public:
    explicit TSQL_Edit__Form(TComponent *AOwner);
    ~TSQL_Edit__Form() override;

    TRadioGroup *RadioGroup1 = nullptr;
    TTreeView *NameList = nullptr;
    TScriptMemo *SQLMemo = nullptr;
    TPanel *Panel1 = nullptr;
    TButton *Button1 = nullptr; // "Generate SQL"
    TButton *Button2 = nullptr; // "OK"
    TButton *Button3 = nullptr; // "Cancel"
    TScriptMemoStyler *Styler = nullptr;
    TpFIBTransaction *Trans = nullptr;
    TpFIBDataSet *Procs = nullptr;
    TpFIBDataSet *Params = nullptr;
    TpFIBDataSet *Tables = nullptr;
    TpFIBDataSet *RFields = nullptr;

    // Published handlers.
    void FormShow(TObject *Sender);
    void RadioGroup1Click(TObject *Sender);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void NameListDblClick(TObject *Sender);
    void NameListKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void SQLMemoGetHelpList(TStrings *&List, QString ObjStr);

    // What is edited: the property's lines, the database read (or nil) and the inspector to mark modified.
    void Setup(TStrings *EditStrings, TFIBDatabase *Database, TInspectorBase *Inspector);
    TFIBDatabase *Database() const { return FDatabase; }
    Integer Mode() const { return FMode; }
    // 0 tables, views and procedures (Select); 1 tables only (Insert, Update, Delete); 2 procedures only (Execute).
    void SetMode(Integer Value);
    void Reload();
    void LoadTables();
    void LoadTableFields(TTreeNode *Node);
    void LoadProcedures();
    void GenerateSQL();
    void BuildSelect(TTreeNode *Node);
    void BuildInsert(TTreeNode *Node);
    void BuildUpdate(TTreeNode *Node);
    void BuildDelete(TTreeNode *Node);
    void BuildExecute(TTreeNode *Node);

    static const QString &FormText();
    // The SQL keywords the editor highlights and completes, in order.
    static const QStringList &KeyWords();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void LoadRelations(const QString &Condition, Integer Picture);
    void EndReading(bool Commit);
    TStrings *FEditStrings = nullptr;
    TFIBDatabase *FDatabase = nullptr;
    bool FWasConnected = false;
    TInspectorBase *FInspector = nullptr;
    Integer FMode = 0;
};

// The builder on Strings (a copy is edited), reading Database (nil: an empty tree); true when OK wrote the lines back.
bool ExecuteSqlBuilder(TStrings *Strings, TFIBDatabase *Database, TInspectorBase *Inspector);
