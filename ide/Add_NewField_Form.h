#pragma once
// Add_NewField_Form: the new-field dialog of the fields editor: kind, type, size and name of one field added to a
// designed dataset.
#include "platform/vcl/Forms.h"

class TButton;
class TComboBox;
class TDataSet;
class TEdit;
class TExEdit;
class TLabel;

class TAdd_New_Field_Form : public TForm {
    QV_OBJECT(TAdd_New_Field_Form, TForm)
public:
    explicit TAdd_New_Field_Form(TComponent *AOwner);

    TLabel *Label1 = nullptr; // "FiedKind"
    TLabel *Label2 = nullptr; // "DataType"
    TLabel *Label3 = nullptr; // "Размер"
    TLabel *Label4 = nullptr; // "FieldName"
    TComboBox *ComboBox1 = nullptr;
    TComboBox *ComboBox2 = nullptr;
    TExEdit *ExEdit1 = nullptr;
    TEdit *Edit1 = nullptr;
    TButton *Button1 = nullptr; // "ОК"
    TButton *Button2 = nullptr; // "Отмена"

    // Published handlers.
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void ComboBox2Change(TObject *Sender);
    void Edit1Change(TObject *Sender);
    void InputKeyPress(TObject *Sender, QChar &Key);

    // Whether OK may close: a name, and for "String" a size that is a positive whole number.
    bool Acceptable() const;
    TClass FieldClass() const { return FFieldClass; }
    TDataSet *DataSet = nullptr;

    static const QString &FormText();

private:
    TClass FFieldClass = nullptr;
};

// Runs the dialog for DataSet; true when a field was made and attached.
bool ExecuteNewFieldDialog(TDataSet *DataSet);
