/*
 * Asks for a new field's kind, data type, size and name in a modal dialog, then creates the field
 * and attaches it to a data set. While the dialog is open, changing the type picks the field
 * class, and the close query holds back OK until the input is usable. ExecuteNewFieldDialog reads
 * the controls only after the dialog has closed with OK, so it relies on those checks having
 * passed.
 */
#include "ide/Add_NewField_Form.h"

#include "controls/ExStdCtrls.h"
#include "ide/FieldsEdits_Form.h"
#include "platform/classes/PublishedMembers.h"
#include "platform/db/DBErrors.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

QV_UNIT(Add_NewField_Form)
QV_CLASS_IMPL(TAdd_New_Field_Form)

namespace {
// Runs its registrations once, however many dialogs are made. The published names must match the
// control and handler names in FormText.
void PrepareNewFieldForm() {
    static const bool done = [] {
        PublishField<&TAdd_New_Field_Form::Label1>("Label1");
        PublishField<&TAdd_New_Field_Form::Label2>("Label2");
        PublishField<&TAdd_New_Field_Form::Label3>("Label3");
        PublishField<&TAdd_New_Field_Form::Label4>("Label4");
        PublishField<&TAdd_New_Field_Form::ComboBox1>("ComboBox1");
        PublishField<&TAdd_New_Field_Form::ComboBox2>("ComboBox2");
        PublishField<&TAdd_New_Field_Form::ExEdit1>("ExEdit1");
        PublishField<&TAdd_New_Field_Form::Edit1>("Edit1");
        PublishField<&TAdd_New_Field_Form::Button1>("Button1");
        PublishField<&TAdd_New_Field_Form::Button2>("Button2");
        PublishMethod<&TAdd_New_Field_Form::FormCloseQuery>("FormCloseQuery");
        PublishMethod<&TAdd_New_Field_Form::ComboBox2Change>("ComboBox2Change");
        PublishMethod<&TAdd_New_Field_Form::Edit1Change>("Edit1Change");
        PublishMethod<&TAdd_New_Field_Form::InputKeyPress>("InputKeyPress");
        // Registers the class of ExEdit1, which is not one of the standard controls listed below.
        RegisterExStdCtrlsClasses();
        for (TClass c : {TLabel::ClassInfo(), TComboBox::ClassInfo(), TEdit::ClassInfo(), TButton::ClassInfo()})
            RegisterClass(c);
        TCustomForm::RegisterFormResource(TAdd_New_Field_Form::ClassInfo(), TAdd_New_Field_Form::FormText());
        return true;
    }();
    (void)done;
}

TClass FieldClassOf(Integer Line) {
    switch (Line) {
    case 1:
        return TFloatField::ClassInfo();
    case 2:
        return TIntegerField::ClassInfo();
    case 3:
        return TBooleanField::ClassInfo();
    case 4:
        return TDateTimeField::ClassInfo();
    case 5:
        return TDateField::ClassInfo();
    case 6:
        return TTimeField::ClassInfo();
    default:
        return TStringField::ClassInfo();
    }
}
} // namespace

// Three things in the text are tied to code: the item order of ComboBox1 to the kinds table, the
// item order of ComboBox2 to FieldClassOf, and the button results 1 and 2 to mrOk and mrCancel.
const QString &TAdd_New_Field_Form::FormText() {
    static const QString text = QStringLiteral(R"(object Add_New_Field_Form: TAdd_New_Field_Form
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'NewField'
  ClientHeight = 141
  ClientWidth = 282
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 45
    Height = 13
    Caption = 'FiedKind'
  end
  object Label2: TLabel
    Left = 144
    Top = 8
    Width = 46
    Height = 13
    Caption = 'DataType'
  end
  object Label3: TLabel
    Left = 8
    Top = 56
    Width = 39
    Height = 13
    Caption = 'Размер'
  end
  object Label4: TLabel
    Left = 144
    Top = 56
    Width = 50
    Height = 13
    Caption = 'FieldName'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clMaroon
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentFont = False
  end
  object ComboBox1: TComboBox
    Left = 8
    Top = 24
    Width = 129
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    ItemIndex = 0
    Items.Strings = (
      'Calculated'
      'LookUp'
      'Data')
    TabOrder = 0
    OnKeyPress = InputKeyPress
  end
  object ComboBox2: TComboBox
    Left = 144
    Top = 24
    Width = 129
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    ItemIndex = 0
    Items.Strings = (
      'String'
      'Float'
      'Integer'
      'Boolean'
      'DataTime'
      'Date'
      'Time')
    TabOrder = 1
    OnChange = ComboBox2Change
    OnKeyPress = InputKeyPress
  end
  object ExEdit1: TExEdit
    Left = 8
    Top = 72
    Width = 129
    Height = 21
    OnlyNum = True
    TabOrder = 2
    OnKeyPress = InputKeyPress
  end
  object Edit1: TEdit
    Left = 144
    Top = 72
    Width = 129
    Height = 21
    TabOrder = 3
    OnChange = Edit1Change
    OnKeyPress = InputKeyPress
  end
  object Button1: TButton
    Left = 112
    Top = 108
    Width = 75
    Height = 25
    Caption = 'ОК'
    ModalResult = 1
    TabOrder = 4
  end
  object Button2: TButton
    Left = 198
    Top = 108
    Width = 75
    Height = 25
    Caption = 'Отмена'
    ModalResult = 2
    TabOrder = 5
  end
end
)");
    return text;
}

// The class starts as the string field to agree with ComboBox2, which starts on item 0;
// ComboBox2Change updates it only when the user picks another type.
TAdd_New_Field_Form::TAdd_New_Field_Form(TComponent *AOwner) : TForm(AOwner), FFieldClass(TStringField::ClassInfo()) {
    PrepareNewFieldForm();
}

// A name is always required, a size only for strings; for the other types whatever stands in
// ExEdit1 is ignored.
bool TAdd_New_Field_Form::Acceptable() const {
    if (Edit1->Text().isEmpty())
        return false;
    if (ComboBox2->ItemIndex() == 0) {
        // The digits-only edit still lets a sign and a decimal separator through.
        bool ok = false;
        const Integer size = ExEdit1->Text().toInt(&ok);
        // An empty edit or "2,5" fails the conversion, and "0" or "-5" fails the range test. "+5"
        // would convert to 5, so the plus sign is looked for separately.
        return ok && size > 0 && !ExEdit1->Text().contains(QLatin1Char('+'));
    }
    return true;
}

// Only OK is held back; Cancel closes whatever the controls hold.
void TAdd_New_Field_Form::FormCloseQuery(TObject *, bool &CanClose) {
    if (ModalResult() == mrOk && !Acceptable())
        CanClose = false;
}

void TAdd_New_Field_Form::ComboBox2Change(TObject *) { FFieldClass = FieldClassOf(ComboBox2->ItemIndex()); }

// The label is maroon while the name is empty, the colour it also starts with in the form text,
// and black once there is one.
void TAdd_New_Field_Form::Edit1Change(TObject *) {
    Label4->Font()->SetColor(Edit1->Text().isEmpty() ? clMaroon : clBlack);
}

// Enter moves on to the next tab stop, so the dialog can be filled in from the keyboard. Zeroing
// the key keeps the control from handling it as well.
void TAdd_New_Field_Form::InputKeyPress(TObject *, QChar &Key) {
    if (Key == QChar(13)) {
        Key = QChar(0);
        SelectNext(ActiveControl(), true, true);
    }
}

// Returns true only when a field was added, and false for a null data set or a cancelled dialog. A
// name already in use raises a database error instead.
bool ExecuteNewFieldDialog(TDataSet *DataSet) {
    if (!DataSet)
        return false;
    std::unique_ptr<TAdd_New_Field_Form> form(static_cast<TAdd_New_Field_Form *>(
        TComponent::NewComponent(TAdd_New_Field_Form::ClassInfo(), Application)));
    form->DataSet = DataSet;
    if (form->ShowModal() != mrOk)
        return false;
    const QString name = form->Edit1->Text();
    // The name is checked before anything is created, so a duplicate leaves the data set as it
    // was, and the form is freed as the exception passes.
    if (DataSet->FindField(name))
        DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name), DataSet->Name());
    // The class comes from the dialog and the owner from the data set. Until the field is fully
    // attached the smart pointer holds it, so an exception in any setter below frees it.
    std::unique_ptr<TField> field(
        static_cast<TField *>(TComponent::NewComponent(form->FieldClass(), DataSet->Owner())));
    field->SetFieldName(name);
    // Same order as the items of ComboBox1: index 1, for example, gives fkLookup. An index outside
    // 0 to 2 counts as calculated.
    static const TFieldKind kinds[3] = {fkCalculated, fkLookup, fkData};
    const Integer kind = form->ComboBox1->ItemIndex();
    field->SetFieldKind(kinds[kind >= 0 && kind < 3 ? kind : 0]);
    // Only strings take a size. The conversion needs no check here, since Acceptable let OK
    // through only with a positive number.
    if (form->ComboBox2->ItemIndex() == 0)
        field->SetSize(form->ExEdit1->Text().toInt());
    field->SetName(FieldComponentName(DataSet->Owner(), DataSet, name));
    // Attaching comes last, when class, name, kind and size are settled, so the data set receives
    // a complete field.
    field->SetDataSet(DataSet);
    // From here the field belongs to the owner it was created with, so the smart pointer must let
    // go without deleting it.
    field.release();
    return true;
}
