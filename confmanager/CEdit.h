#pragma once
// The entry dialog of Setholm: a name and a project file chosen through the button of the file field.
#include "controls/ExStdCtrls.h"
#include "platform/vcl/Forms.h"

class TLabel;
class TEdit;
class TGroupBox;
class TBitBtn;
class TOpenDialog;

class TForm2 : public TForm {
    QV_OBJECT(TForm2, TForm)
public:
    explicit TForm2(TComponent *AOwner);
    void AfterConstruction() override;

    TLabel *Label1 = nullptr;
    TEdit *Edit1 = nullptr;
    TLabel *Label2 = nullptr;
    TButtonEdit *ButtonEdit1 = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TBitBtn *BitBtn1 = nullptr;
    TBitBtn *BitBtn2 = nullptr;
    TOpenDialog *OpenDialog1 = nullptr;

    // Published handlers.
    void ButtonEdit1EditButtonClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

    static const QString &FormText();
};
