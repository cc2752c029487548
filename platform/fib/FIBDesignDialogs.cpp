/*
 * Shows modal editors for a dataset's conditions and auto-update options, a database's connection
 * and a transaction's parameters. RunEditDialog takes each form through the same path: create it
 * by class, LoadFrom the component, show it, and SaveTo only after OK. On OK, FormCloseQuery
 * checks the inputs first and keeps the dialog open when they cannot be stored. Plain functions
 * split and merge the parameter lines, so lines without an input of their own survive an edit and
 * an untouched list comes back unchanged. Name lists for the combo boxes are read only from a
 * database that is already open.
 */
#include "platform/fib/FIBDesignDialogs.h"

#include "platform/classes/PublishedMembers.h"
#include "platform/fib/FIBConditions.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <QFileInfo>

#include <memory>

QV_UNIT(FIBDesignDialogs)
QV_CLASS_IMPL(TFIBConditionsEditForm)
QV_CLASS_IMPL(TFIBAutoUpdateOptionsForm)
QV_CLASS_IMPL(TFIBDatabaseEditForm)
QV_CLASS_IMPL(TFIBTransactionEditForm)

namespace {
// The form texts name their controls by class, so these classes have to be known before such a
// text is read. A new kind of control in one of the texts needs its class added here.
void RegisterDialogControls() {
    for (TClass c : {TLabel::ClassInfo(), TEdit::ClassInfo(), TMemo::ClassInfo(), TButton::ClassInfo(),
                     TComboBox::ClassInfo(), TCheckBox::ClassInfo(), TCheckListBox::ClassInfo(),
                     TRadioGroup::ClassInfo(), TGroupBox::ClassInfo()})
        RegisterClass(c);
}

// The static's initialiser runs once, however many forms are created. The names given must equal
// the object and handler names in FormText, because the text refers to them by name only.
void PrepareConditionsForm() {
    static const bool done = [] {
        using F = TFIBConditionsEditForm;
        PublishField<&F::Label1>("Label1");
        PublishField<&F::Label2>("Label2");
        PublishField<&F::Label3>("Label3");
        PublishField<&F::ConditionList>("ConditionList");
        PublishField<&F::NameEdit>("NameEdit");
        PublishField<&F::TextMemo>("TextMemo");
        PublishField<&F::AddButton>("AddButton");
        PublishField<&F::DeleteButton>("DeleteButton");
        PublishField<&F::OKButton>("OKButton");
        PublishField<&F::CancelButton>("CancelButton");
        // Handlers are listed under the names that OnClick, OnChange and the other events carry in
        // the form text.
        PublishMethod<&F::ConditionListClick>("ConditionListClick");
        PublishMethod<&F::ConditionListClickCheck>("ConditionListClickCheck");
        PublishMethod<&F::NameEditChange>("NameEditChange");
        PublishMethod<&F::TextMemoChange>("TextMemoChange");
        PublishMethod<&F::AddButtonClick>("AddButtonClick");
        PublishMethod<&F::DeleteButtonClick>("DeleteButtonClick");
        PublishMethod<&F::FormCloseQuery>("FormCloseQuery");
        RegisterDialogControls();
        TCustomForm::RegisterFormResource(F::ClassInfo(), F::FormText());
        return true;
    }();
    (void)done;
}

// Works like PrepareConditionsForm: one run for the whole program, with names that must match this
// form's text.
void PrepareAutoUpdateForm() {
    static const bool done = [] {
        using F = TFIBAutoUpdateOptionsForm;
        PublishField<&F::Label1>("Label1");
        PublishField<&F::Label2>("Label2");
        PublishField<&F::Label3>("Label3");
        PublishField<&F::Label4>("Label4");
        PublishField<&F::TableCombo>("TableCombo");
        PublishField<&F::KeyFieldsEdit>("KeyFieldsEdit");
        PublishField<&F::GeneratorCombo>("GeneratorCombo");
        PublishField<&F::StepEdit>("StepEdit");
        PublishField<&F::WhenGroup>("WhenGroup");
        PublishField<&F::SqlGroup>("SqlGroup");
        // This box and the next two sit inside SqlGroup in the form text, yet they are fields of
        // the form like the others.
        PublishField<&F::ReWriteCheck>("ReWriteCheck");
        PublishField<&F::CanChangeCheck>("CanChangeCheck");
        PublishField<&F::ModifiedOnlyCheck>("ModifiedOnlyCheck");
        PublishField<&F::OKButton>("OKButton");
        PublishField<&F::CancelButton>("CancelButton");
        PublishMethod<&F::FormCloseQuery>("FormCloseQuery");
        RegisterDialogControls();
        TCustomForm::RegisterFormResource(F::ClassInfo(), F::FormText());
        return true;
    }();
    (void)done;
}

// Runs once, as for the other forms. A control added to this form's text also needs its field
// published here.
void PrepareDatabaseForm() {
    static const bool done = [] {
        using F = TFIBDatabaseEditForm;
        PublishField<&F::Label1>("Label1");
        PublishField<&F::Label2>("Label2");
        PublishField<&F::Label3>("Label3");
        PublishField<&F::Label4>("Label4");
        PublishField<&F::Label5>("Label5");
        PublishField<&F::Label6>("Label6");
        PublishField<&F::Label7>("Label7");
        PublishField<&F::DBNameEdit>("DBNameEdit");
        PublishField<&F::BrowseButton>("BrowseButton");
        PublishField<&F::UserNameEdit>("UserNameEdit");
        PublishField<&F::PasswordEdit>("PasswordEdit");
        PublishField<&F::RoleEdit>("RoleEdit");
        PublishField<&F::CharSetCombo>("CharSetCombo");
        PublishField<&F::DialectCombo>("DialectCombo");
        PublishField<&F::ParamsMemo>("ParamsMemo");
        PublishField<&F::TestButton>("TestButton");
        PublishField<&F::OKButton>("OKButton");
        PublishField<&F::CancelButton>("CancelButton");
        PublishMethod<&F::BrowseButtonClick>("BrowseButtonClick");
        PublishMethod<&F::TestButtonClick>("TestButtonClick");
        PublishMethod<&F::FormCloseQuery>("FormCloseQuery");
        RegisterDialogControls();
        TCustomForm::RegisterFormResource(F::ClassInfo(), F::FormText());
        return true;
    }();
    (void)done;
}

// Runs once too; KindGroupClick has to be published because the radio group in the form text
// refers to it.
void PrepareTransactionForm() {
    static const bool done = [] {
        using F = TFIBTransactionEditForm;
        PublishField<&F::KindGroup>("KindGroup");
        PublishField<&F::Label1>("Label1");
        PublishField<&F::ParamsMemo>("ParamsMemo");
        PublishField<&F::OKButton>("OKButton");
        PublishField<&F::CancelButton>("CancelButton");
        PublishMethod<&F::KindGroupClick>("KindGroupClick");
        PublishMethod<&F::FormCloseQuery>("FormCloseQuery");
        RegisterDialogControls();
        TCustomForm::RegisterFormResource(F::ClassInfo(), F::FormText());
        return true;
    }();
    (void)done;
}

// Runs a dialog on a working copy of Target: loaded from it, written back only when closed with OK. A dialog whose
// SaveTo tells whether it changed anything answers that.
template <class TDialog, class T> bool RunEditDialog(T *Target) {
    if (!Target)
        return false;
    // Application is the owner, but the unique_ptr frees the form on each way out, also when
    // LoadFrom or SaveTo throws.
    std::unique_ptr<TDialog> form(static_cast<TDialog *>(TComponent::NewComponent(TDialog::ClassInfo(), Application)));
    form->LoadFrom(Target);
    // Any result other than OK returns before SaveTo, so the target stays as it was.
    if (form->ShowModal() != mrOk)
        return false;
    // Chosen at compile time by the return type of SaveTo. The connection and transaction forms
    // return bool and report real changes; the other two return nothing, so OK alone counts as a
    // change.
    if constexpr (std::is_same_v<decltype(form->SaveTo(Target)), bool>) {
        return form->SaveTo(Target);
    } else {
        form->SaveTo(Target);
        return true;
    }
}

// An OK the inputs cannot be stored with keeps the dialog up: At gets the focus and a box says the Problem.
void RefuseOk(const QString &Problem, TWinControl *At, bool &CanClose) {
    // An empty Problem means the inputs are fine, and CanClose keeps the value it came with.
    if (Problem.isEmpty())
        return;
    CanClose = false;
    // Asked first because focusing a control that cannot take the focus, for example a disabled
    // one, is an error in the VCL.
    if (At->CanFocus())
        At->SetFocus();
    MessageDlg(Problem, mtError, TMsgDlgButtons{mbOK}, 0);
}

// System tables hold names padded with blanks, so "ITEMS   " becomes "ITEMS". Only the end is cut,
// as a quoted name may begin with a blank.
QString RightTrimmed(QString s) {
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

// A condition is one line of the list: line breaks typed into its text become blanks.
QString OneLine(const QString &Text) {
    QString s = Text;
    // The pair goes first; otherwise a Windows line break would turn into two blanks instead of
    // one.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s.trimmed();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Catalogue names.

QStringList FIBCatalogNames(TFIBDatabase *Database, const QString &Sql) {
    QStringList names;
    // A missing or closed database gives an empty list and is not opened, so callers may pass
    // either.
    if (!Database || !Database->Connected())
        return names;
    // Uses a transaction of its own, so reading names neither joins nor ends the work in the
    // database's default transaction. The query is declared after it and is therefore destroyed
    // before it.
    auto tr = std::make_unique<TpFIBTransaction>(Application);
    tr->SetDefaultDatabase(Database);
    auto q = std::make_unique<TpFIBQuery>(Application);
    q->SetDatabase(Database);
    q->SetTransaction(tr.get());
    q->SQL()->SetText(Sql);
    tr->StartTransaction();
    try {
        q->ExecQuery();
        while (!q->Eof()) {
            // Only the first column is read, so each statement passed in must have the name there.
            names << RightTrimmed(q->Current()->Vars(0)->AsString());
            q->Next();
        }
        q->Close();
    } catch (...) {
        // Ended explicitly, so the temporary transaction does not stay open while the error
        // travels up. The check covers an end that has already happened.
        if (tr->InTransaction())
            tr->Rollback();
        throw;
    }
    // Nothing was written; the commit just ends the reading transaction.
    if (tr->InTransaction())
        tr->Commit();
    return names;
}

// Leaves out the system's own generators; a null flag counts as 0, which means user-defined.
QStringList FIBGeneratorNames(TFIBDatabase *Database) {
    return FIBCatalogNames(Database, QStringLiteral("select rdb$generator_name from rdb$generators where "
                                                    "coalesce(rdb$system_flag, 0) = 0 order by 1"));
}

// Views are stored in the same system table as tables and are told apart by rdb$view_blr, which is
// null for a table.
QStringList FIBTableNames(TFIBDatabase *Database) {
    return FIBCatalogNames(Database, QStringLiteral("select rdb$relation_name from rdb$relations where "
                                                    "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                                    "order by 1"));
}

// ---------------------------------------------------------------------------------------------------------------
// "Edit Conditions".

const QString &TFIBConditionsEditForm::FormText() {
    // The ModalResult values 1 and 2 on the buttons are mrOk and mrCancel, which FormCloseQuery
    // and RunEditDialog go by. Object and event names must match those published in
    // PrepareConditionsForm.
    static const QString text = QStringLiteral(R"(object FIBConditionsEditForm: TFIBConditionsEditForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Edit Conditions'
  ClientHeight = 300
  ClientWidth = 440
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  ActiveControl = ConditionList
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 52
    Height = 13
    Caption = 'Conditions'
  end
  object Label2: TLabel
    Left = 216
    Top = 8
    Width = 28
    Height = 13
    Caption = 'Name'
  end
  object Label3: TLabel
    Left = 216
    Top = 52
    Width = 44
    Height = 13
    Caption = 'Condition'
  end
  object ConditionList: TCheckListBox
    Left = 8
    Top = 24
    Width = 200
    Height = 228
    ItemHeight = 16
    TabOrder = 0
    OnClick = ConditionListClick
    OnClickCheck = ConditionListClickCheck
  end
  object NameEdit: TEdit
    Left = 216
    Top = 24
    Width = 216
    Height = 21
    TabOrder = 1
    OnChange = NameEditChange
  end
  object TextMemo: TMemo
    Left = 216
    Top = 68
    Width = 216
    Height = 184
    ScrollBars = ssVertical
    TabOrder = 2
    OnChange = TextMemoChange
  end
  object AddButton: TButton
    Left = 8
    Top = 264
    Width = 75
    Height = 25
    Caption = 'Add'
    TabOrder = 3
    OnClick = AddButtonClick
  end
  object DeleteButton: TButton
    Left = 90
    Top = 264
    Width = 75
    Height = 25
    Caption = 'Delete'
    TabOrder = 4
    OnClick = DeleteButtonClick
  end
  object OKButton: TButton
    Left = 276
    Top = 264
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 5
  end
  object CancelButton: TButton
    Left = 357
    Top = 264
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 6
  end
end
)");
    return text;
}

TFIBConditionsEditForm::TFIBConditionsEditForm(TComponent *AOwner) : TForm(AOwner) { PrepareConditionsForm(); }

// Copies the conditions into FItems, and the form edits that copy, so Cancel needs no undoing.
// From here on index i in FItems and line i of ConditionList mean the same condition, and each
// handler has to keep them so.
void TFIBConditionsEditForm::LoadFrom(TConditions *Conditions) {
    FItems.clear();
    if (Conditions)
        for (Integer i = 0; i < Conditions->Count(); ++i) {
            // A line that carries no TCondition object has no state of its own and counts as
            // enabled.
            auto *c = dynamic_cast<TCondition *>(Conditions->GetObject(i));
            FItems.push_back({Conditions->Names(i), Conditions->ValueFromIndex(i), c ? c->Enabled() : true});
        }
    TStrings *lines = ConditionList->Items();
    lines->BeginUpdate();
    lines->Clear();
    for (const TItem &item : FItems)
        lines->Add(item.Name);
    lines->EndUpdate();
    // The check marks belong to lines, so they are set once all lines are in.
    for (Integer i = 0; i < Integer(FItems.size()); ++i)
        ConditionList->SetChecked(i, FItems[size_t(i)].Enabled);
    ConditionList->SetItemIndex(FItems.empty() ? -1 : 0);
    // Called directly, since setting the index from code is not a click; with an empty list the
    // index is -1 and the inputs are cleared.
    ShowItem(ConditionList->ItemIndex());
}

void TFIBConditionsEditForm::ShowItem(Integer Index) {
    // An index out of range, such as -1 for no selection, is allowed: it blanks and disables the
    // inputs.
    const bool valid = Index >= 0 && Index < Integer(FItems.size());
    // Filling the inputs is not an edit of the item.
    FShowing = true;
    NameEdit->SetText(valid ? FItems[size_t(Index)].Name : QString());
    TextMemo->Lines()->SetText(valid ? FItems[size_t(Index)].Text : QString());
    FShowing = false;
    // With nothing selected there is no item to take the typing, so the inputs and Delete are
    // switched off.
    NameEdit->SetEnabled(valid);
    TextMemo->SetEnabled(valid);
    DeleteButton->SetEnabled(valid);
}

void TFIBConditionsEditForm::ConditionListClick(TObject *) { ShowItem(ConditionList->ItemIndex()); }

void TFIBConditionsEditForm::ConditionListClickCheck(TObject *) {
    // The event does not say which mark changed, so all of them are copied. The second bound
    // covers a list that is shorter than FItems.
    for (Integer i = 0; i < Integer(FItems.size()) && i < ConditionList->Items()->Count(); ++i)
        FItems[size_t(i)].Enabled = ConditionList->Checked(i);
}

void TFIBConditionsEditForm::NameEditChange(TObject *) {
    const Integer i = ConditionList->ItemIndex();
    // Leaves when ShowItem is filling the edit or when nothing is selected. Without the FShowing
    // test, showing an item would write back into it.
    if (FShowing || i < 0 || i >= Integer(FItems.size()))
        return;
    // Kept as typed, blanks included; Problem and SaveTo trim it later, so the text is not changed
    // under the cursor.
    FItems[size_t(i)].Name = NameEdit->Text();
    ConditionList->Items()->Put(i, NameEdit->Text());
    // Rewriting the line must not lose its check mark or the selection.
    ConditionList->SetChecked(i, FItems[size_t(i)].Enabled);
    ConditionList->SetItemIndex(i);
}

void TFIBConditionsEditForm::TextMemoChange(TObject *) {
    const Integer i = ConditionList->ItemIndex();
    if (FShowing || i < 0 || i >= Integer(FItems.size()))
        return;
    // Line breaks stay in the copy while the dialog is open and become blanks only in SaveTo.
    FItems[size_t(i)].Text = TextMemo->Lines()->Text();
}

void TFIBConditionsEditForm::AddButtonClick(TObject *) {
    // The next free "ConditionN", names compared as the list compares them.
    QString name;
    // Starts at the count plus one and goes up until a name is free: with Condition1 and
    // Condition3 present it tries Condition3, finds it taken and settles on Condition4.
    for (Integer n = Integer(FItems.size()) + 1;; ++n) {
        name = QStringLiteral("Condition%1").arg(n);
        bool taken = false;
        for (const TItem &item : FItems)
            taken = taken || item.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            break;
    }
    // FItems grows before the list does, so the new line already has its item when it is checked
    // and selected.
    FItems.push_back({name, QString(), true});
    const Integer i = ConditionList->Items()->Add(name);
    ConditionList->SetChecked(i, true);
    ConditionList->SetItemIndex(i);
    ShowItem(i);
    if (NameEdit->CanFocus())
        NameEdit->SetFocus();
}

void TFIBConditionsEditForm::DeleteButtonClick(TObject *) {
    const Integer i = ConditionList->ItemIndex();
    if (i < 0 || i >= Integer(FItems.size()))
        return;
    FItems.erase(FItems.begin() + i);
    ConditionList->Items()->Delete(i);
    // The item that moved up is selected, or the new last one: deleting index 2 of three gives
    // min(2, 1) = 1, deleting index 0 gives 0, and deleting the only item gives -1.
    const Integer next = FItems.empty() ? -1 : std::min(i, Integer(FItems.size()) - 1);
    ConditionList->SetItemIndex(next);
    ShowItem(next);
}

// Returns the message for the first item that cannot be stored and leaves its position in Index.
// When all are fine the text is empty and Index is -1.
QString TFIBConditionsEditForm::Problem(Integer &Index) const {
    for (Integer i = 0; i < Integer(FItems.size()); ++i) {
        Index = i;
        const QString name = FItems[size_t(i)].Name.trimmed();
        if (name.isEmpty())
            return QStringLiteral("Condition %1 has no name").arg(i + 1);
        // The list keeps "Name=text" lines: an "=" in the name would move the rest into the text.
        if (name.contains(QLatin1Char('=')))
            return QStringLiteral("Condition name '%1' must not contain '='").arg(name);
        // Compared with earlier items only, so the later one of two equal names is reported: for
        // A, B, a the third is the problem.
        for (Integer j = 0; j < i; ++j)
            if (FItems[size_t(j)].Name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("Duplicate condition name '%1'").arg(name);
    }
    Index = -1;
    return QString();
}

void TFIBConditionsEditForm::FormCloseQuery(TObject *, bool &CanClose) {
    // Cancel must work with unfinished input too, so only OK is checked.
    if (ModalResult() != mrOk)
        return;
    Integer index = -1;
    const QString problem = Problem(index);
    if (problem.isEmpty())
        return;
    CanClose = false;
    // Selects the faulty condition and shows its name and text, so the user sees what the message
    // is about.
    ConditionList->SetItemIndex(index);
    ShowItem(index);
    MessageDlg(problem, mtError, TMsgDlgButtons{mbOK}, 0);
}

void TFIBConditionsEditForm::SaveTo(TConditions *Conditions) const {
    if (!Conditions)
        return;
    // Conditions in effect are taken back before the list is rebuilt and applied again afterwards,
    // so the new set replaces the old one. A set that was not applied stays that way.
    const bool applied = Conditions->Applied();
    if (applied)
        Conditions->CancelApply();
    // The rebuild is bracketed, so listeners see one change instead of one for each condition.
    Conditions->BeginUpdate();
    Conditions->Clear();
    for (const TItem &item : FItems)
        Conditions->AddCondition(item.Name.trimmed(), OneLine(item.Text), item.Enabled);
    Conditions->EndUpdate();
    if (applied)
        Conditions->Apply();
}

// Answers true for each OK, also when nothing was edited, because this form's SaveTo returns
// nothing.
bool EditConditions(TConditions *Conditions) { return RunEditDialog<TFIBConditionsEditForm>(Conditions); }

// ---------------------------------------------------------------------------------------------------------------
// "%s - AutoUpdateOptions Editor".

const QString &TFIBAutoUpdateOptionsForm::FormText() {
    // The order of the WhenGroup items is part of the logic: LoadFrom and SaveTo use their index
    // as the enum value.
    static const QString text = QStringLiteral(R"(object FIBAutoUpdateOptionsForm: TFIBAutoUpdateOptionsForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'AutoUpdateOptions Editor'
  ClientHeight = 262
  ClientWidth = 420
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  ActiveControl = TableCombo
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 60
    Height = 13
    Caption = 'Update table'
  end
  object Label2: TLabel
    Left = 216
    Top = 8
    Width = 48
    Height = 13
    Caption = 'Key fields'
  end
  object Label3: TLabel
    Left = 8
    Top = 56
    Width = 47
    Height = 13
    Caption = 'Generator'
  end
  object Label4: TLabel
    Left = 216
    Top = 56
    Width = 22
    Height = 13
    Caption = 'Step'
  end
  object TableCombo: TComboBox
    Left = 8
    Top = 24
    Width = 196
    Height = 21
    ItemHeight = 13
    Sorted = True
    TabOrder = 0
  end
  object KeyFieldsEdit: TEdit
    Left = 216
    Top = 24
    Width = 196
    Height = 21
    TabOrder = 1
  end
  object GeneratorCombo: TComboBox
    Left = 8
    Top = 72
    Width = 196
    Height = 21
    ItemHeight = 13
    Sorted = True
    TabOrder = 2
  end
  object StepEdit: TEdit
    Left = 216
    Top = 72
    Width = 73
    Height = 21
    TabOrder = 3
  end
  object WhenGroup: TRadioGroup
    Left = 8
    Top = 104
    Width = 196
    Height = 113
    Caption = 'Get generator value'
    Items.Strings = (
      'Never'
      'On new record'
      'Before post')
    TabOrder = 4
  end
  object SqlGroup: TGroupBox
    Left = 216
    Top = 104
    Width = 196
    Height = 113
    Caption = 'SQL'
    TabOrder = 5
    object ReWriteCheck: TCheckBox
      Left = 8
      Top = 20
      Width = 180
      Height = 17
      Caption = 'Rewrite SQLs automatically'
      TabOrder = 0
    end
    object CanChangeCheck: TCheckBox
      Left = 8
      Top = 48
      Width = 180
      Height = 17
      Caption = 'Can change SQLs'
      TabOrder = 1
    end
    object ModifiedOnlyCheck: TCheckBox
      Left = 8
      Top = 76
      Width = 180
      Height = 17
      Caption = 'Update only modified fields'
      TabOrder = 2
    end
  end
  object OKButton: TButton
    Left = 256
    Top = 228
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 6
  end
  object CancelButton: TButton
    Left = 337
    Top = 228
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 7
  end
end
)");
    return text;
}

TFIBAutoUpdateOptionsForm::TFIBAutoUpdateOptionsForm(TComponent *AOwner) : TForm(AOwner) {
    PrepareAutoUpdateForm();
}

void TFIBAutoUpdateOptionsForm::LoadFrom(TFIBCustomDataSet *DataSet) {
    if (!DataSet)
        return;
    SetCaption(QStringLiteral("%1 - AutoUpdateOptions Editor").arg(DataSet->Name()));
    // The database's names are offered only when it is connected; the dialog never connects it.
    TableCombo->Items()->SetText(FIBTableNames(DataSet->Database()).join(QLatin1Char('\n')));
    // The lists are filled before the texts are set, so a stored name shows even when it is not
    // among the offered ones.
    GeneratorCombo->Items()->SetText(FIBGeneratorNames(DataSet->Database()).join(QLatin1Char('\n')));
    const TAutoUpdateOptions *o = DataSet->AutoUpdateOptions();
    TableCombo->SetText(o->UpdateTableName());
    KeyFieldsEdit->SetText(o->KeyFields());
    GeneratorCombo->SetText(o->GeneratorName());
    StepEdit->SetText(QString::number(o->GeneratorStep()));
    // Relies on the radio items standing in the order of TWhenGetGenID, from wgNever at 0 to
    // wgBeforePost as the last.
    WhenGroup->SetItemIndex(Integer(o->WhenGetGenID()));
    ReWriteCheck->SetChecked(o->AutoReWriteSqls());
    CanChangeCheck->SetChecked(o->CanChangeSQLs());
    ModifiedOnlyCheck->SetChecked(o->UpdateOnlyModifiedFields());
}

// Only the step can be wrong in form; names are taken as typed. Blanks around the number are
// allowed and a negative step passes, while an empty edit or "1.5" is refused.
QString TFIBAutoUpdateOptionsForm::Problem() const {
    bool ok = false;
    StepEdit->Text().trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("'%1' is not a valid generator step").arg(StepEdit->Text());
    return QString();
}

void TFIBAutoUpdateOptionsForm::FormCloseQuery(TObject *, bool &CanClose) {
    if (ModalResult() == mrOk)
        RefuseOk(Problem(), StepEdit, CanClose);
}

void TFIBAutoUpdateOptionsForm::SaveTo(TFIBCustomDataSet *DataSet) const {
    if (!DataSet)
        return;
    TAutoUpdateOptions *o = DataSet->AutoUpdateOptions();
    o->SetUpdateTableName(TableCombo->Text().trimmed());
    o->SetKeyFields(KeyFieldsEdit->Text().trimmed());
    o->SetGeneratorName(GeneratorCombo->Text().trimmed());
    // Parsed just as in Problem, so after an accepted OK the conversion cannot fail and fall back
    // to 0.
    o->SetGeneratorStep(StepEdit->Text().trimmed().toInt());
    const Integer when = WhenGroup->ItemIndex();
    // No selection gives -1, which is stored as wgNever rather than cast to a value outside the
    // enum.
    o->SetWhenGetGenID(when >= 0 && when <= Integer(wgBeforePost) ? TWhenGetGenID(when) : wgNever);
    o->SetAutoReWriteSqls(ReWriteCheck->Checked());
    o->SetCanChangeSQLs(CanChangeCheck->Checked());
    o->SetUpdateOnlyModifiedFields(ModifiedOnlyCheck->Checked());
}

bool EditAutoUpdateOptions(TFIBCustomDataSet *DataSet) {
    return RunEditDialog<TFIBAutoUpdateOptionsForm>(DataSet);
}

// ---------------------------------------------------------------------------------------------------------------
// The connection editor.

namespace {
// The named parameter a line sets ("user_name", "password", "sql_role_name", "lc_ctype"), empty for any other line.
QString ConnectKeyOf(const QString &Line) {
    // A line without "=" sets no named parameter and stays among the other lines.
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    // Names are compared without regard to case or the blanks around them, so "User_Name = X" is
    // recognised.
    QString name = Line.left(eq).trimmed().toLower();
    // Cuts the eight characters of the prefix, so "isc_dpb_lc_ctype=UTF8" gives lc_ctype. Together
    // with the next step, "isc_dpb_user" ends as user_name.
    if (name.startsWith(QLatin1String("isc_dpb_")))
        name = name.mid(8);
    if (name == QLatin1String("user"))
        name = QStringLiteral("user_name");
    if (name == QLatin1String("user_name") || name == QLatin1String("password") ||
        name == QLatin1String("sql_role_name") || name == QLatin1String("lc_ctype"))
        return name;
    return QString();
}

// Splits at the first "=", so a value may contain more of them: "password=a=b" gives "a=b".
// Callers use it only on lines where ConnectKeyOf found a key, which therefore have an "=".
QString ValueOf(const QString &Line) { return Line.mid(Line.indexOf(QLatin1Char('=')) + 1).trimmed(); }

// Points into S, so callers read and write the field through it and S must outlive the pointer. An
// empty key, meaning any other line, gives null; the four names of ConnectKeyOf never do.
QString *SettingOf(TFIBConnectSettings &S, const QString &Key) {
    if (Key == QLatin1String("user_name"))
        return &S.UserName;
    if (Key == QLatin1String("password"))
        return &S.Password;
    if (Key == QLatin1String("sql_role_name"))
        return &S.RoleName;
    if (Key == QLatin1String("lc_ctype"))
        return &S.CharSet;
    return nullptr;
}

// Drops blank lines but leaves the rest as written, with their own spacing, so lists can be
// compared and written back faithfully.
QStringList NonBlankLines(const QStringList &Lines) {
    QStringList l;
    for (const QString &line : Lines)
        if (!line.trimmed().isEmpty())
            l << line;
    return l;
}
} // namespace

// Splits the lines into the four named settings and the rest, which stays in its order in Other.
// When a parameter is given twice the last line wins, as each one overwrites the field.
TFIBConnectSettings FIBConnectSettingsOf(const QString &DBName, const QStringList &DBParams, Integer SQLDialect) {
    TFIBConnectSettings s;
    s.DBName = DBName;
    s.SQLDialect = SQLDialect;
    for (const QString &line : DBParams) {
        if (line.trimmed().isEmpty())
            continue;
        if (QString *value = SettingOf(s, ConnectKeyOf(line)))
            *value = ValueOf(line);
        else
            s.Other << line;
    }
    return s;
}

// Walks the old lines so order and spelling survive. With old lines "isc_dpb_user_name=A", "x=0"
// and "lc_ctype=WIN1251", and settings of user B, no character set and the other line "x=1", the
// result is "isc_dpb_user_name=B" and "x=1".
QStringList FIBMergeDBParams(const QStringList &Old, const TFIBConnectSettings &Settings) {
    // A working copy, since SettingOf needs an object it could write to.
    TFIBConnectSettings s = Settings;
    QStringList out;
    QStringList written;
    bool othersPlaced = false;
    const QStringList others = NonBlankLines(Settings.Other);
    for (const QString &line : Old) {
        const QString key = ConnectKeyOf(line);
        // All other lines go out together where the first old one stood; later old ones are
        // skipped, because the edited block already holds what is left of them.
        if (key.isEmpty()) {
            if (line.trimmed().isEmpty())
                continue;
            if (!othersPlaced)
                out << others;
            othersPlaced = true;
            continue;
        }
        // A parameter given twice is written once, where it first stood.
        if (written.contains(key))
            continue;
        // Noted before the test for an empty value, so a cleared parameter counts as handled and
        // its later duplicates are dropped as well.
        written << key;
        const QString value = SettingOf(s, key)->trimmed();
        if (value.isEmpty())
            continue;
        const QString name = line.left(line.indexOf(QLatin1Char('='))).trimmed();
        // An unchanged value keeps the whole line with its spacing; a changed one keeps only the
        // name as it was spelt.
        out << (value == ValueOf(line) ? line : name + QLatin1Char('=') + value);
    }
    // Parameters that had no line before are appended in this fixed order, and empty ones are left
    // out.
    for (const char *key : {"user_name", "password", "sql_role_name", "lc_ctype"}) {
        const QString k = QString::fromLatin1(key);
        const QString value = SettingOf(s, k)->trimmed();
        if (!written.contains(k) && !value.isEmpty())
            out << k + QLatin1Char('=') + value;
    }
    // Reached with the block still unplaced when the old list had no other lines; the block then
    // goes to the end.
    if (!othersPlaced)
        out << others;
    // Duplicates are dropped above: an untouched list must still come back as it was.
    const TFIBConnectSettings was = FIBConnectSettingsOf(Settings.DBName, Old, Settings.SQLDialect);
    // Compares meaning, not text: if splitting the old lines yields the same settings, they are
    // returned with their blank lines and duplicates. SaveTo depends on this to report that
    // nothing changed.
    if (was.UserName == s.UserName.trimmed() && was.Password == s.Password.trimmed() &&
        was.RoleName == s.RoleName.trimmed() && was.CharSet == s.CharSet.trimmed() &&
        NonBlankLines(was.Other) == others)
        return Old;
    return out;
}

// Returns an empty string on success and the error text otherwise, so callers test for emptiness.
QString FIBTestConnection(const TFIBConnectSettings &Settings) {
    // The client's messages never echo a parameter's value; the password is cut out all the same.
    const auto said = [&Settings](QString text) {
        // Shorter passwords are not replaced, because one or two letters also occur in ordinary
        // words and the message would become unreadable.
        if (Settings.Password.size() >= 3)
            text.replace(Settings.Password, QStringLiteral("***"));
        // An error without text would look like success to the caller, so it gets a general
        // message.
        return text.isEmpty() ? QStringLiteral("The connection failed") : text;
    };
    // Connects through a temporary database, so the edited component is neither opened, closed nor
    // changed by a test.
    auto db = std::make_unique<TFIBDatabase>(nullptr);
    try {
        // Setting the properties is inside the try as well, since SetSQLDialect throws for a
        // dialect outside 1 to 3.
        db->SetDBName(Settings.DBName.trimmed());
        db->SetSQLDialect(Settings.SQLDialect);
        // Merging into an empty list writes each setting that has a value under its plain name,
        // followed by the other lines.
        db->DBParams()->SetText(FIBMergeDBParams(QStringList(), Settings).join(QLatin1Char('\n')));
        db->Open();
        db->Close();
    } catch (const Exception &e) {
        return said(e.Message());
    } catch (const std::exception &e) {
        return said(QString::fromLocal8Bit(e.what()));
    }
    return QString();
}

// Asks the connected server for its own character sets and falls back to a fixed list. A failing
// query is no error here, because the editor has to open without a working connection.
QStringList FIBCharacterSets(TFIBDatabase *Database) {
    QStringList names;
    try {
        names = FIBCatalogNames(Database, QStringLiteral("select rdb$character_set_name from rdb$character_sets "
                                                         "order by 1"));
    } catch (...) {
        names.clear();
    }
    // An empty answer stands for a closed database, a failed query or no rows; all three lead to
    // the fixed list.
    if (!names.isEmpty())
        return names;
    return {QStringLiteral("NONE"),     QStringLiteral("ASCII"),     QStringLiteral("CYRL"),
            QStringLiteral("DOS437"),   QStringLiteral("DOS850"),    QStringLiteral("DOS866"),
            QStringLiteral("ISO8859_1"), QStringLiteral("ISO8859_2"), QStringLiteral("ISO8859_5"),
            QStringLiteral("KOI8R"),    QStringLiteral("KOI8U"),     QStringLiteral("OCTETS"),
            QStringLiteral("UNICODE_FSS"), QStringLiteral("UTF8"),   QStringLiteral("WIN1250"),
            QStringLiteral("WIN1251"),  QStringLiteral("WIN1252"),   QStringLiteral("WIN1253"),
            QStringLiteral("WIN1254"),  QStringLiteral("WIN1257")};
}

const QString &TFIBDatabaseEditForm::FormText() {
    // The dialect items must stay 1, 2, 3 in this order, because LoadFrom and Settings convert
    // between the dialect and the index by one.
    static const QString text = QStringLiteral(R"(object FIBDatabaseEditForm: TFIBDatabaseEditForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Connection Editor'
  ClientHeight = 336
  ClientWidth = 440
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  ActiveControl = DBNameEdit
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 76
    Height = 13
    Caption = 'Database name'
  end
  object Label2: TLabel
    Left = 8
    Top = 56
    Width = 51
    Height = 13
    Caption = 'User name'
  end
  object Label3: TLabel
    Left = 224
    Top = 56
    Width = 46
    Height = 13
    Caption = 'Password'
  end
  object Label4: TLabel
    Left = 8
    Top = 104
    Width = 22
    Height = 13
    Caption = 'Role'
  end
  object Label5: TLabel
    Left = 224
    Top = 104
    Width = 66
    Height = 13
    Caption = 'Character set'
  end
  object Label6: TLabel
    Left = 352
    Top = 104
    Width = 55
    Height = 13
    Caption = 'SQL dialect'
  end
  object Label7: TLabel
    Left = 8
    Top = 152
    Width = 85
    Height = 13
    Caption = 'Other parameters'
  end
  object DBNameEdit: TEdit
    Left = 8
    Top = 24
    Width = 392
    Height = 21
    TabOrder = 0
  end
  object BrowseButton: TButton
    Left = 406
    Top = 23
    Width = 26
    Height = 23
    Caption = '...'
    TabOrder = 1
    OnClick = BrowseButtonClick
  end
  object UserNameEdit: TEdit
    Left = 8
    Top = 72
    Width = 208
    Height = 21
    TabOrder = 2
  end
  object PasswordEdit: TEdit
    Left = 224
    Top = 72
    Width = 208
    Height = 21
    PasswordChar = '*'
    TabOrder = 3
  end
  object RoleEdit: TEdit
    Left = 8
    Top = 120
    Width = 208
    Height = 21
    TabOrder = 4
  end
  object CharSetCombo: TComboBox
    Left = 224
    Top = 120
    Width = 120
    Height = 21
    ItemHeight = 13
    TabOrder = 5
  end
  object DialectCombo: TComboBox
    Left = 352
    Top = 120
    Width = 80
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    Items.Strings = (
      '1'
      '2'
      '3')
    TabOrder = 6
  end
  object ParamsMemo: TMemo
    Left = 8
    Top = 168
    Width = 424
    Height = 124
    ScrollBars = ssVertical
    TabOrder = 7
  end
  object TestButton: TButton
    Left = 8
    Top = 302
    Width = 75
    Height = 25
    Caption = 'Test'
    TabOrder = 8
    OnClick = TestButtonClick
  end
  object OKButton: TButton
    Left = 276
    Top = 302
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 9
  end
  object CancelButton: TButton
    Left = 357
    Top = 302
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 10
  end
end
)");
    return text;
}

TFIBDatabaseEditForm::TFIBDatabaseEditForm(TComponent *AOwner) : TForm(AOwner) { PrepareDatabaseForm(); }

void TFIBDatabaseEditForm::LoadFrom(TFIBDatabase *Database) {
    if (!Database)
        return;
    SetCaption(QStringLiteral("%1 - Connection Editor").arg(Database->Name()));
    // The stored lines are split, so the four named parameters go to their own inputs and only the
    // rest reaches the memo.
    const TFIBConnectSettings s =
        FIBConnectSettingsOf(Database->DBName(), Database->DBParams()->ToStringList(), Database->SQLDialect());
    // Filled before the stored set is looked up below; with an empty list it could not be found
    // and picked.
    CharSetCombo->Items()->SetText(FIBCharacterSets(Database).join(QLatin1Char('\n')));
    DBNameEdit->SetText(s.DBName);
    UserNameEdit->SetText(s.UserName);
    PasswordEdit->SetText(s.Password);
    RoleEdit->SetText(s.RoleName);
    // The known set is picked in the list, so the open list shows it; any other is kept as typed.
    const Integer known = CharSetCombo->Items()->IndexOf(s.CharSet);
    if (known >= 0)
        CharSetCombo->SetItemIndex(known);
    else
        CharSetCombo->SetText(s.CharSet);
    // Dialect 3 becomes index 2. The clamp keeps the index within the three items for any input.
    DialectCombo->SetItemIndex(std::clamp(s.SQLDialect, 1, 3) - 1);
    ParamsMemo->Lines()->SetText(s.Other.join(QLatin1Char('\n')));
}

// Gathers the inputs into one value that Problem, the test and SaveTo all work from, so a test
// connects with what OK would store.
TFIBConnectSettings TFIBDatabaseEditForm::Settings() const {
    TFIBConnectSettings s;
    s.DBName = DBNameEdit->Text().trimmed();
    s.UserName = UserNameEdit->Text().trimmed();
    s.Password = PasswordEdit->Text().trimmed();
    s.RoleName = RoleEdit->Text().trimmed();
    s.CharSet = CharSetCombo->Text().trimmed();
    // The index is one less than the dialect; with nothing selected it falls back to 3, the
    // component's own default.
    s.SQLDialect = DialectCombo->ItemIndex() >= 0 ? DialectCombo->ItemIndex() + 1 : 3;
    // Used only to sort the memo's lines, so the empty name and the 3 passed here do not reach the
    // result.
    const TFIBConnectSettings typed = FIBConnectSettingsOf(QString(), ParamsMemo->Lines()->ToStringList(), 3);
    s.Other = typed.Other;
    // A named parameter typed into the memo overrides its input: with user A in the edit and
    // "user_name=B" in the memo the result is B, and "user_name=" clears it. Such lines are not in
    // Other, so they are not written twice.
    for (const QString &line : ParamsMemo->Lines()->ToStringList()) {
        const QString key = ConnectKeyOf(line);
        if (!key.isEmpty())
            *SettingOf(s, key) = ValueOf(line);
    }
    return s;
}

QString TFIBDatabaseEditForm::Problem() const {
    // Lines the client cannot read would make every later connection fail; its message names no value.
    const TFIBConnectSettings s = Settings();
    // The parsed result is thrown away; the call is made for the exception it raises on a line it
    // cannot read.
    try {
        fb::ParseDBParams(NonBlankLines(s.Other));
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

void TFIBDatabaseEditForm::FormCloseQuery(TObject *, bool &CanClose) {
    // Only an OK is checked, and a refusal puts the focus on the memo, as the checked lines are
    // typed there.
    if (ModalResult() == mrOk)
        RefuseOk(Problem(), ParamsMemo, CanClose);
}

void TFIBDatabaseEditForm::BrowseButtonClick(TObject *) {
    auto dialog = std::make_unique<TOpenDialog>(this);
    dialog->SetTitle(QStringLiteral("Database file"));
    dialog->SetFilter(QStringLiteral("Database files (*.fdb;*.gdb)|*.fdb;*.gdb|All files (*)|*"));
    const QString current = DBNameEdit->Text().trimmed();
    // A name with a server part ("host:/path") is no local file to start from.
    if (!current.isEmpty() && !current.contains(QLatin1Char(':'))) {
        // Starts the dialog at the current file, with its folder made absolute so a relative name
        // works too.
        dialog->SetFileName(current);
        dialog->SetInitialDir(QFileInfo(current).absolutePath());
    }
    // Cancelling the file dialog leaves the typed name alone.
    if (dialog->Execute())
        DBNameEdit->SetText(dialog->FileName());
}

void TFIBDatabaseEditForm::TestButtonClick(TObject *) {
    const TFIBConnectSettings s = Settings();
    Screen->SetCursor(crHourGlass);
    // Connection errors come back as text instead of an exception, so the normal cursor is
    // restored before a message box opens.
    const QString error = FIBTestConnection(s);
    Screen->SetCursor(crDefault);
    // Three outcomes: success, an error without a name to quote, and an error that quotes the
    // database name.
    if (error.isEmpty())
        MessageDlg(QStringLiteral("Connected to \"%1\" successfully.").arg(s.DBName), mtInformation,
                   TMsgDlgButtons{mbOK}, 0);
    else if (s.DBName.isEmpty())
        MessageDlg(error, mtError, TMsgDlgButtons{mbOK}, 0);
    else
        MessageDlg(QStringLiteral("Could not connect to \"%1\":\n%2").arg(s.DBName, error), mtError,
                   TMsgDlgButtons{mbOK}, 0);
}

// Writes only what differs and returns whether anything did, so an OK without edits leaves the
// component alone.
bool TFIBDatabaseEditForm::SaveTo(TFIBDatabase *Database) const {
    if (!Database)
        return false;
    const TFIBConnectSettings s = Settings();
    const QStringList old = Database->DBParams()->ToStringList();
    const QStringList lines = FIBMergeDBParams(old, s);
    bool changed = false;
    // SetDBName closes an open database, so a changed name ends the running connection.
    if (s.DBName != Database->DBName()) {
        Database->SetDBName(s.DBName);
        changed = true;
    }
    if (s.SQLDialect != Database->SQLDialect()) {
        Database->SetSQLDialect(s.SQLDialect);
        changed = true;
    }
    // The new lines are stored without touching an open connection; they are read the next time
    // one is made.
    if (lines != old) {
        Database->DBParams()->SetText(lines.join(QLatin1Char('\n')));
        changed = true;
    }
    return changed;
}

bool EditDatabaseConnection(TFIBDatabase *Database) { return RunEditDialog<TFIBDatabaseEditForm>(Database); }

// ---------------------------------------------------------------------------------------------------------------
// The transaction editor.

QStringList FIBTransactionKindParams(TFIBTransactionKind Kind) {
    // The names are Firebird's transaction parameters without their prefix. FIBTransactionKindOf
    // recognises a kind by these very lists, so no two kinds may share the same set.
    switch (Kind) {
    case trkSnapshot: return {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")};
    case trkReadCommitted:
        return {QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                QStringLiteral("nowait")};
    case trkReadOnlyTableStability: return {QStringLiteral("read"), QStringLiteral("consistency")};
    case trkConsistency: return {QStringLiteral("write"), QStringLiteral("consistency")};
    case trkCustom: break;
    }
    // Custom has no lines of its own; an empty list stands for that, and KindGroupClick does not
    // ask for it.
    return {};
}

// Compares sorted lists, so order, case, blanks and the prefix do not matter: "isc_tpb_nowait",
// "WRITE" and "concurrency" are recognised as trkSnapshot. One line more, less or doubled makes it
// trkCustom, and so does an empty list.
TFIBTransactionKind FIBTransactionKindOf(const QStringList &Lines) {
    QStringList given;
    for (const QString &raw : Lines) {
        QString line = raw.trimmed().toLower();
        // The prefix is eight characters long, so "isc_tpb_write" becomes "write".
        if (line.startsWith(QLatin1String("isc_tpb_")))
            line = line.mid(8);
        if (!line.isEmpty())
            given << line;
    }
    given.sort();
    // trkCustom is left out of the tried kinds, since its empty list would match a transaction
    // without parameters by accident of the comparison rather than as the fallback.
    for (TFIBTransactionKind k : {trkSnapshot, trkReadCommitted, trkReadOnlyTableStability, trkConsistency}) {
        QStringList want = FIBTransactionKindParams(k);
        want.sort();
        if (want == given)
            return k;
    }
    return trkCustom;
}

const QString &TFIBTransactionEditForm::FormText() {
    // The KindGroup items must follow the order of TFIBTransactionKind, because their index is
    // cast to that type and back.
    static const QString text = QStringLiteral(R"(object FIBTransactionEditForm: TFIBTransactionEditForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Transaction Editor'
  ClientHeight = 248
  ClientWidth = 420
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  ActiveControl = KindGroup
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 216
    Top = 8
    Width = 56
    Height = 13
    Caption = 'Parameters'
  end
  object KindGroup: TRadioGroup
    Left = 8
    Top = 8
    Width = 200
    Height = 196
    Caption = 'Isolation'
    Items.Strings = (
      'Snapshot'
      'Read Committed'
      'Read-Only Table Stability'
      'Consistency'
      'Custom')
    TabOrder = 0
    OnClick = KindGroupClick
  end
  object ParamsMemo: TMemo
    Left = 216
    Top = 24
    Width = 196
    Height = 180
    ScrollBars = ssVertical
    TabOrder = 1
  end
  object OKButton: TButton
    Left = 256
    Top = 214
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object CancelButton: TButton
    Left = 337
    Top = 214
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 3
  end
end
)");
    return text;
}

TFIBTransactionEditForm::TFIBTransactionEditForm(TComponent *AOwner) : TForm(AOwner) { PrepareTransactionForm(); }

void TFIBTransactionEditForm::LoadFrom(TFIBTransaction *Transaction) {
    if (!Transaction)
        return;
    SetCaption(QStringLiteral("%1 - Transaction Editor").arg(Transaction->Name()));
    // Blank lines are removed for display only; the component's list is not touched until SaveTo.
    const QStringList lines = NonBlankLines(Transaction->TRParams()->ToStringList());
    ParamsMemo->Lines()->SetText(lines.join(QLatin1Char('\n')));
    KindGroup->SetItemIndex(Integer(FIBTransactionKindOf(lines)));
    // The lines can be typed over only for Custom; for a named kind the memo just shows what the
    // kind consists of.
    ParamsMemo->SetReadOnly(KindGroup->ItemIndex() != Integer(trkCustom));
}

void TFIBTransactionEditForm::KindGroupClick(TObject *) {
    const Integer kind = KindGroup->ItemIndex();
    // With no button chosen there is no kind to show, and the index could not be cast to one.
    if (kind < 0)
        return;
    // Custom starts from the lines shown, so a kind can be adjusted by hand.
    if (kind != Integer(trkCustom))
        ParamsMemo->Lines()->SetText(FIBTransactionKindParams(TFIBTransactionKind(kind)).join(QLatin1Char('\n')));
    // Set on each click, so leaving Custom locks the memo again and choosing Custom opens it.
    ParamsMemo->SetReadOnly(kind != Integer(trkCustom));
}

// Gives the memo's lines trimmed and without blank ones, so the check in Problem and the saved
// list are the same.
QStringList TFIBTransactionEditForm::Params() const {
    QStringList lines;
    for (const QString &line : ParamsMemo->Lines()->ToStringList())
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

QString TFIBTransactionEditForm::Problem() const {
    try {
        // Builds the parameter block only to see whether it fails; the result is not kept. An
        // unknown line is thus reported here and not at the next start of the transaction.
        fb::Transaction::BuildTpb(Params());
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

void TFIBTransactionEditForm::FormCloseQuery(TObject *, bool &CanClose) {
    if (ModalResult() == mrOk)
        RefuseOk(Problem(), ParamsMemo, CanClose);
}

bool TFIBTransactionEditForm::SaveTo(TFIBTransaction *Transaction) const {
    if (!Transaction)
        return false;
    const QStringList lines = Params();
    // Lines that mean no change return false and leave the list as it is, including any blank
    // lines in it.
    if (lines == NonBlankLines(Transaction->TRParams()->ToStringList()))
        return false;
    // A running transaction is not affected, because StartTransaction reads these lines when it
    // begins the next one.
    Transaction->TRParams()->SetText(lines.join(QLatin1Char('\n')));
    return true;
}

// True only when OK was pressed and the lines changed, because this form's SaveTo reports that
// itself.
bool EditTransactionParams(TFIBTransaction *Transaction) {
    return RunEditDialog<TFIBTransactionEditForm>(Transaction);
}
