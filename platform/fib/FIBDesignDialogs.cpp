#include "platform/fib/FIBDesignDialogs.h"

#include "platform/classes/PublishedMembers.h"
#include "platform/fib/FIBConditions.h"
#include "platform/fib/FIBDataSet.h"
#include "platform/fib/FIBDatabase.h"
#include "platform/fib/FIBQuery.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

QV_UNIT(FIBDesignDialogs)
QV_CLASS_IMPL(TFIBConditionsEditForm)
QV_CLASS_IMPL(TFIBAutoUpdateOptionsForm)

namespace {
void RegisterDialogControls() {
    for (TClass c : {TLabel::ClassInfo(), TEdit::ClassInfo(), TMemo::ClassInfo(), TButton::ClassInfo(),
                     TComboBox::ClassInfo(), TCheckBox::ClassInfo(), TCheckListBox::ClassInfo(),
                     TRadioGroup::ClassInfo(), TGroupBox::ClassInfo()})
        RegisterClass(c);
}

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

// Runs a dialog on a working copy of Target: loaded from it, written back only when closed with OK.
template <class TDialog, class T> bool RunEditDialog(T *Target) {
    if (!Target)
        return false;
    std::unique_ptr<TDialog> form(static_cast<TDialog *>(TComponent::NewComponent(TDialog::ClassInfo(), Application)));
    form->LoadFrom(Target);
    if (form->ShowModal() != mrOk)
        return false;
    form->SaveTo(Target);
    return true;
}

QString RightTrimmed(QString s) {
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

// A condition is one line of the list: line breaks typed into its text become blanks.
QString OneLine(const QString &Text) {
    QString s = Text;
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
    if (!Database || !Database->Connected())
        return names;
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
            names << RightTrimmed(q->Current()->Vars(0)->AsString());
            q->Next();
        }
        q->Close();
    } catch (...) {
        if (tr->InTransaction())
            tr->Rollback();
        throw;
    }
    if (tr->InTransaction())
        tr->Commit();
    return names;
}

QStringList FIBGeneratorNames(TFIBDatabase *Database) {
    return FIBCatalogNames(Database, QStringLiteral("select rdb$generator_name from rdb$generators where "
                                                    "coalesce(rdb$system_flag, 0) = 0 order by 1"));
}

QStringList FIBTableNames(TFIBDatabase *Database) {
    return FIBCatalogNames(Database, QStringLiteral("select rdb$relation_name from rdb$relations where "
                                                    "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                                    "order by 1"));
}

// ---------------------------------------------------------------------------------------------------------------
// "Edit Conditions".

const QString &TFIBConditionsEditForm::FormText() {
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

void TFIBConditionsEditForm::LoadFrom(TConditions *Conditions) {
    FItems.clear();
    if (Conditions)
        for (Integer i = 0; i < Conditions->Count(); ++i) {
            auto *c = dynamic_cast<TCondition *>(Conditions->GetObject(i));
            FItems.push_back({Conditions->Names(i), Conditions->ValueFromIndex(i), c ? c->Enabled() : true});
        }
    TStrings *lines = ConditionList->Items();
    lines->BeginUpdate();
    lines->Clear();
    for (const TItem &item : FItems)
        lines->Add(item.Name);
    lines->EndUpdate();
    for (Integer i = 0; i < Integer(FItems.size()); ++i)
        ConditionList->SetChecked(i, FItems[size_t(i)].Enabled);
    ConditionList->SetItemIndex(FItems.empty() ? -1 : 0);
    ShowItem(ConditionList->ItemIndex());
}

void TFIBConditionsEditForm::ShowItem(Integer Index) {
    const bool valid = Index >= 0 && Index < Integer(FItems.size());
    // Filling the inputs is not an edit of the item.
    FShowing = true;
    NameEdit->SetText(valid ? FItems[size_t(Index)].Name : QString());
    TextMemo->Lines()->SetText(valid ? FItems[size_t(Index)].Text : QString());
    FShowing = false;
    NameEdit->SetEnabled(valid);
    TextMemo->SetEnabled(valid);
    DeleteButton->SetEnabled(valid);
}

void TFIBConditionsEditForm::ConditionListClick(TObject *) { ShowItem(ConditionList->ItemIndex()); }

void TFIBConditionsEditForm::ConditionListClickCheck(TObject *) {
    for (Integer i = 0; i < Integer(FItems.size()) && i < ConditionList->Items()->Count(); ++i)
        FItems[size_t(i)].Enabled = ConditionList->Checked(i);
}

void TFIBConditionsEditForm::NameEditChange(TObject *) {
    const Integer i = ConditionList->ItemIndex();
    if (FShowing || i < 0 || i >= Integer(FItems.size()))
        return;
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
    FItems[size_t(i)].Text = TextMemo->Lines()->Text();
}

void TFIBConditionsEditForm::AddButtonClick(TObject *) {
    // The next free "ConditionN", names compared as the list compares them.
    QString name;
    for (Integer n = Integer(FItems.size()) + 1;; ++n) {
        name = QStringLiteral("Condition%1").arg(n);
        bool taken = false;
        for (const TItem &item : FItems)
            taken = taken || item.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            break;
    }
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
    const Integer next = FItems.empty() ? -1 : std::min(i, Integer(FItems.size()) - 1);
    ConditionList->SetItemIndex(next);
    ShowItem(next);
}

QString TFIBConditionsEditForm::Problem(Integer &Index) const {
    for (Integer i = 0; i < Integer(FItems.size()); ++i) {
        Index = i;
        const QString name = FItems[size_t(i)].Name.trimmed();
        if (name.isEmpty())
            return QStringLiteral("Condition %1 has no name").arg(i + 1);
        // The list keeps "Name=text" lines: an "=" in the name would move the rest into the text.
        if (name.contains(QLatin1Char('=')))
            return QStringLiteral("Condition name '%1' must not contain '='").arg(name);
        for (Integer j = 0; j < i; ++j)
            if (FItems[size_t(j)].Name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("Duplicate condition name '%1'").arg(name);
    }
    Index = -1;
    return QString();
}

void TFIBConditionsEditForm::FormCloseQuery(TObject *, bool &CanClose) {
    if (ModalResult() != mrOk)
        return;
    Integer index = -1;
    const QString problem = Problem(index);
    if (problem.isEmpty())
        return;
    CanClose = false;
    ConditionList->SetItemIndex(index);
    ShowItem(index);
    MessageDlg(problem, mtError, TMsgDlgButtons{mbOK}, 0);
}

void TFIBConditionsEditForm::SaveTo(TConditions *Conditions) const {
    if (!Conditions)
        return;
    const bool applied = Conditions->Applied();
    if (applied)
        Conditions->CancelApply();
    Conditions->BeginUpdate();
    Conditions->Clear();
    for (const TItem &item : FItems)
        Conditions->AddCondition(item.Name.trimmed(), OneLine(item.Text), item.Enabled);
    Conditions->EndUpdate();
    if (applied)
        Conditions->Apply();
}

bool EditConditions(TConditions *Conditions) { return RunEditDialog<TFIBConditionsEditForm>(Conditions); }

// ---------------------------------------------------------------------------------------------------------------
// "%s - AutoUpdateOptions Editor".

const QString &TFIBAutoUpdateOptionsForm::FormText() {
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
    GeneratorCombo->Items()->SetText(FIBGeneratorNames(DataSet->Database()).join(QLatin1Char('\n')));
    const TAutoUpdateOptions *o = DataSet->AutoUpdateOptions();
    TableCombo->SetText(o->UpdateTableName());
    KeyFieldsEdit->SetText(o->KeyFields());
    GeneratorCombo->SetText(o->GeneratorName());
    StepEdit->SetText(QString::number(o->GeneratorStep()));
    WhenGroup->SetItemIndex(Integer(o->WhenGetGenID()));
    ReWriteCheck->SetChecked(o->AutoReWriteSqls());
    CanChangeCheck->SetChecked(o->CanChangeSQLs());
    ModifiedOnlyCheck->SetChecked(o->UpdateOnlyModifiedFields());
}

QString TFIBAutoUpdateOptionsForm::Problem() const {
    bool ok = false;
    StepEdit->Text().trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("'%1' is not a valid generator step").arg(StepEdit->Text());
    return QString();
}

void TFIBAutoUpdateOptionsForm::FormCloseQuery(TObject *, bool &CanClose) {
    if (ModalResult() != mrOk)
        return;
    const QString problem = Problem();
    if (problem.isEmpty())
        return;
    CanClose = false;
    if (StepEdit->CanFocus())
        StepEdit->SetFocus();
    MessageDlg(problem, mtError, TMsgDlgButtons{mbOK}, 0);
}

void TFIBAutoUpdateOptionsForm::SaveTo(TFIBCustomDataSet *DataSet) const {
    if (!DataSet)
        return;
    TAutoUpdateOptions *o = DataSet->AutoUpdateOptions();
    o->SetUpdateTableName(TableCombo->Text().trimmed());
    o->SetKeyFields(KeyFieldsEdit->Text().trimmed());
    o->SetGeneratorName(GeneratorCombo->Text().trimmed());
    o->SetGeneratorStep(StepEdit->Text().trimmed().toInt());
    const Integer when = WhenGroup->ItemIndex();
    o->SetWhenGetGenID(when >= 0 && when <= Integer(wgBeforePost) ? TWhenGetGenID(when) : wgNever);
    o->SetAutoReWriteSqls(ReWriteCheck->Checked());
    o->SetCanChangeSQLs(CanChangeCheck->Checked());
    o->SetUpdateOnlyModifiedFields(ModifiedOnlyCheck->Checked());
}

bool EditAutoUpdateOptions(TFIBCustomDataSet *DataSet) {
    return RunEditDialog<TFIBAutoUpdateOptionsForm>(DataSet);
}
