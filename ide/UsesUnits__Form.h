#pragma once
// The uses dialog "Модули": the project's modules the active page does not use yet; OK adds the chosen one to
// the page's uses clause.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TScriptIDEEditor;
class TScriptModule;

class TUnits__Form : public TForm {
    QV_OBJECT(TUnits__Form, TForm)
public:
    TUnits__Form(TComponent *AOwner, TScriptIDEEditor *Editor);
    ~TUnits__Form() override;
    void FormShow(TObject *Sender);
    void ListBox1DblClick(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

    TListBox *ListBox1 = nullptr;
    TButton *Button1 = nullptr, *Button2 = nullptr;

private:
    TScriptIDEEditor *FEditor;
    TScriptModule *FPage = nullptr;
};

extern TUnits__Form *Units__Form;
