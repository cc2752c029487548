#pragma once
// The pack's design dialogs: the named conditions of a dataset and its auto-update options, edited on a working
// copy and written back only when closed with OK. Windows are made only when a dialog runs, so the non-visual
// pack needs no display.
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

// Runs "Edit Conditions" on Conditions; true when closed with OK (the conditions then hold the edited lines).
bool EditConditions(TConditions *Conditions);
// Runs the auto-update options dialog of DataSet; true when closed with OK and the options were written.
bool EditAutoUpdateOptions(TFIBCustomDataSet *DataSet);

// The names in the first column of a catalogue query, right-trimmed, in row order; nothing when Database is nil or
// not connected (it is not connected here). The query runs in a transaction of its own.
QStringList FIBCatalogNames(TFIBDatabase *Database, const QString &Sql);
// The user generators and the user tables (views left out) of the database, sorted.
QStringList FIBGeneratorNames(TFIBDatabase *Database);
QStringList FIBTableNames(TFIBDatabase *Database);
