#pragma once
// The pack's design dialogs: the named conditions of a dataset, its auto-update options, a database's connection
// and a transaction's parameters, edited on a working copy and written back only when closed with OK. Windows are
// made only when a dialog runs, so the non-visual pack needs no display.
#include "platform/vcl/Forms.h"

#include <vector>

class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TConditions;
class TEdit;
class TFIBCustomDataSet;
class TFIBDatabase;
class TFIBTransaction;
class TLabel;
class TMemo;
class TRadioGroup;
class TGroupBox;

// "Edit Conditions": one check-list line per condition (checked = enabled), its name and its text beside.
class TFIBConditionsEditForm : public TForm {
    QV_OBJECT(TFIBConditionsEditForm, TForm)
public:
    explicit TFIBConditionsEditForm(TComponent *AOwner);

    struct TItem {
        QString Name, Text;
        bool Enabled = true;
    };

    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TCheckListBox *ConditionList = nullptr;
    TEdit *NameEdit = nullptr;
    TMemo *TextMemo = nullptr;
    TButton *AddButton = nullptr;
    TButton *DeleteButton = nullptr;
    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;

    // Published handlers.
    void ConditionListClick(TObject *Sender);
    void ConditionListClickCheck(TObject *Sender);
    void NameEditChange(TObject *Sender);
    void TextMemoChange(TObject *Sender);
    void AddButtonClick(TObject *Sender);
    void DeleteButtonClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

    void LoadFrom(TConditions *Conditions);
    // Replaces the list's conditions by the edited ones (applied again when they were applied).
    void SaveTo(TConditions *Conditions) const;
    // The first reason the edited list cannot be stored, or empty; Index gets the line it concerns.
    QString Problem(Integer &Index) const;
    const std::vector<TItem> &Items() const { return FItems; }

    static const QString &FormText();

private:
    void ShowItem(Integer Index);
    std::vector<TItem> FItems;
    bool FShowing = false;
};

// "%s - AutoUpdateOptions Editor": the table the generated statements change, its key fields, the generator
// (offered from the connected database), its step, when the key is fetched and the statement rewriting switches.
class TFIBAutoUpdateOptionsForm : public TForm {
    QV_OBJECT(TFIBAutoUpdateOptionsForm, TForm)
public:
    explicit TFIBAutoUpdateOptionsForm(TComponent *AOwner);

    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TLabel *Label4 = nullptr;
    TComboBox *TableCombo = nullptr;
    TEdit *KeyFieldsEdit = nullptr;
    TComboBox *GeneratorCombo = nullptr;
    TEdit *StepEdit = nullptr;
    TRadioGroup *WhenGroup = nullptr;
    TGroupBox *SqlGroup = nullptr;
    TCheckBox *ReWriteCheck = nullptr;
    TCheckBox *CanChangeCheck = nullptr;
    TCheckBox *ModifiedOnlyCheck = nullptr;
    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;

    void FormCloseQuery(TObject *Sender, bool &CanClose);

    void LoadFrom(TFIBCustomDataSet *DataSet);
    void SaveTo(TFIBCustomDataSet *DataSet) const;
    // Empty when the inputs can be stored.
    QString Problem() const;

    static const QString &FormText();
};

// What the connection editor edits: the database's name and dialect, and its parameter lines split into the common
// ones and the rest.
struct TFIBConnectSettings {
    QString DBName, UserName, Password, RoleName, CharSet;
    Integer SQLDialect = 3;
    QStringList Other; // the lines that are none of the four named parameters, as written
};
// The settings held by a database name, its parameter lines and dialect; a parameter given twice counts with its
// last line, as the connection reads them.
TFIBConnectSettings FIBConnectSettingsOf(const QString &DBName, const QStringList &DBParams, Integer SQLDialect);
// The parameter lines of Settings, written over Old: each named parameter keeps its line and place (an unchanged
// line stays as written, an emptied one goes), new ones are added at the end, and the other lines take the place
// of Old's other lines. Unchanged settings give Old back.
QStringList FIBMergeDBParams(const QStringList &Old, const TFIBConnectSettings &Settings);
// Connects to the database of Settings on a database object of its own and disconnects again: empty when that
// worked, else the error. No message carries the password.
QString FIBTestConnection(const TFIBConnectSettings &Settings);
// The character sets offered: the server's when Database is connected, else a fixed list.
QStringList FIBCharacterSets(TFIBDatabase *Database);

// The connection editor: database file (with a browse button), user, masked password, role, character set,
// dialect, the other parameter lines, and "Test".
class TFIBDatabaseEditForm : public TForm {
    QV_OBJECT(TFIBDatabaseEditForm, TForm)
public:
    explicit TFIBDatabaseEditForm(TComponent *AOwner);

    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *Label3 = nullptr;
    TLabel *Label4 = nullptr;
    TLabel *Label5 = nullptr;
    TLabel *Label6 = nullptr;
    TLabel *Label7 = nullptr;
    TEdit *DBNameEdit = nullptr;
    TButton *BrowseButton = nullptr;
    TEdit *UserNameEdit = nullptr;
    TEdit *PasswordEdit = nullptr;
    TEdit *RoleEdit = nullptr;
    TComboBox *CharSetCombo = nullptr;
    TComboBox *DialectCombo = nullptr;
    TMemo *ParamsMemo = nullptr;
    TButton *TestButton = nullptr;
    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;

    void BrowseButtonClick(TObject *Sender);
    void TestButtonClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

    void LoadFrom(TFIBDatabase *Database);
    // The settings as the inputs hold them; a named parameter typed among the other lines wins over its box, as a
    // later line does for the connection.
    TFIBConnectSettings Settings() const;
    // True when the database changed.
    bool SaveTo(TFIBDatabase *Database) const;
    // Empty when the inputs can be stored.
    QString Problem() const;

    static const QString &FormText();
};

// The isolation kinds of the transaction editor, in the order of its list; the last one leaves the lines as typed.
QV_ENUM(TFIBTransactionKind, trkSnapshot, trkReadCommitted, trkReadOnlyTableStability, trkConsistency, trkCustom)
// The parameter lines of a kind (none for custom).
QStringList FIBTransactionKindParams(TFIBTransactionKind Kind);
// The kind whose lines Lines are (order, letter case, blanks and the "isc_tpb_" prefix aside), else custom.
TFIBTransactionKind FIBTransactionKindOf(const QStringList &Lines);

// The transaction editor: an isolation kind, and the parameter lines it stands for (typed freely for custom).
class TFIBTransactionEditForm : public TForm {
    QV_OBJECT(TFIBTransactionEditForm, TForm)
public:
    explicit TFIBTransactionEditForm(TComponent *AOwner);

    TRadioGroup *KindGroup = nullptr;
    TLabel *Label1 = nullptr;
    TMemo *ParamsMemo = nullptr;
    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;

    void KindGroupClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

    void LoadFrom(TFIBTransaction *Transaction);
    // The parameter lines as the dialog holds them, blank lines left out.
    QStringList Params() const;
    // True when the transaction's lines changed.
    bool SaveTo(TFIBTransaction *Transaction) const;
    // Empty when the lines can be stored (every line a transaction parameter).
    QString Problem() const;

    static const QString &FormText();
};

// Runs "Edit Conditions" on Conditions; true when closed with OK (the conditions then hold the edited lines).
bool EditConditions(TConditions *Conditions);
// Runs the auto-update options dialog of DataSet; true when closed with OK and the options were written.
bool EditAutoUpdateOptions(TFIBCustomDataSet *DataSet);
// Run the connection editor of Database and the transaction editor of Transaction; true when closed with OK and
// the component was changed.
bool EditDatabaseConnection(TFIBDatabase *Database);
bool EditTransactionParams(TFIBTransaction *Transaction);

// The names in the first column of a catalogue query, right-trimmed, in row order; nothing when Database is nil or
// not connected (it is not connected here). The query runs in a transaction of its own.
QStringList FIBCatalogNames(TFIBDatabase *Database, const QString &Sql);
// The user generators and the user tables (views left out) of the database, sorted.
QStringList FIBGeneratorNames(TFIBDatabase *Database);
QStringList FIBTableNames(TFIBDatabase *Database);
