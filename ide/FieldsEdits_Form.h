#pragma once
// FieldsEdits_Form: the fields editor, one tool window per designed dataset listing its persistent fields, adding
// all the fields the database gives, deleting, clearing, copying names, and showing the clicked field in the inspector.
#include "platform/vcl/Forms.h"

#include <vector>

class TButton;
class TCustomInspector;
class TDataSet;
class TListBox;
class TMenuItem;
class TPopupMenu;

class TFields_Edit_Form : public TForm {
    QV_OBJECT(TFields_Edit_Form, TForm)
public:
    explicit TFields_Edit_Form(TComponent *AOwner);
    ~TFields_Edit_Form() override;

    TListBox *ListBox1 = nullptr;
    TPopupMenu *PopupMenu1 = nullptr;
    TMenuItem *N1 = nullptr; // "Add all fields"
    TMenuItem *N2 = nullptr; // "Clear all"
    TMenuItem *N3 = nullptr;
    TMenuItem *N4 = nullptr; // "Copy field name to clipboard"
    TMenuItem *N5 = nullptr; // "Copy all fields names to clipboard"
    TButton *Button1 = nullptr; // "Добавить новое поле"

    // Published handlers.
    void FormClose(TObject *Sender, TCloseAction &Action);
    void ListBox1Click(TObject *Sender);
    void ListBox1KeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void N1Click(TObject *Sender);
    void N2Click(TObject *Sender);
    void N4Click(TObject *Sender);
    void N5Click(TObject *Sender);
    void Button1Click(TObject *Sender);

    void SetDataSet(TDataSet *Value);
    void SetInspector(TCustomInspector *Value);
    void FillList();
    void AddAllFields();
    void DeleteSelected();
    void ClearAll();
    TDataSet *DataSet() const { return FDataSet; }

    static const QString &FormText();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void ShowInInspector(TPersistent *Object);
    void MarkModified();
    TDataSet *FDataSet = nullptr;
    TCustomInspector *FInspector = nullptr;
    bool FClosing = false;
};

// Shows the fields editor of DataSet, made when there is none yet.
TFields_Edit_Form *OpenFieldsEditor(TDataSet *DataSet, TCustomInspector *Inspector);
// The open fields editors.
const std::vector<TFields_Edit_Form *> &OpenFieldsEditorList();
// A component name for a field of DataSet called FieldName: the dataset's name and the field name, characters a name
// cannot hold turned into "_", then the first free number when the name is taken in Owner.
QString FieldComponentName(TComponent *Owner, TDataSet *DataSet, const QString &FieldName);
