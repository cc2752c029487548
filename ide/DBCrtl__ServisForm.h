#pragma once
// DBCrtl__ServisForm: the database-fields palette, a tool window listing every data source of the designed modules
// with its dataset's field names; a field or a data source dragged from it onto a designed form becomes data
// controls there (the project window makes them).
#include "platform/vcl/Forms.h"

#include <vector>

class TButton;
class TDataSet;
class TDataSource;
class TFormDesigner;
class TPanel;
class TRadioGroup;
class TTreeView;

class TDBCtrlServis__Form : public TForm {
    QV_OBJECT(TDBCtrlServis__Form, TForm)
public:
    explicit TDBCtrlServis__Form(TComponent *AOwner);
    ~TDBCtrlServis__Form() override;

    TTreeView *TreeView1 = nullptr;
    TPanel *Panel1 = nullptr;
    TRadioGroup *RadioGroup1 = nullptr; // the kind of control a dropped field becomes
    TButton *Button1 = nullptr;         // "Обновить"
    TButton *Button2 = nullptr;         // "Закрыть"

    // Published handlers.
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);

    // The designer whose modules are listed.
    TFormDesigner *Designer() const { return FDesigner; }
    void SetDesigner(TFormDesigner *Value);
    // Lists the data sources of every designed module, sorted, each with the field names of its dataset.
    void RefreshTree();

    static const QString &FormText();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void ForgetSources();
    void LeaveProjectWindow();
    TFormDesigner *FDesigner = nullptr;
    // The data sources the nodes point at: watched so that a node never outlives its source.
    std::vector<TDataSource *> FSources;
};

// The palette while it is open (one at most); nil otherwise.
extern TDBCtrlServis__Form *DBCtrlServis__Form;

// The field names a dataset gives: those of its fields when it has any, else those its definitions describe (a
// database dataset reads them without opening and raises when it cannot).
QStringList DataSetFieldNames(TDataSet *DataSet);
