#pragma once
// The project options dialog "Опции проекта": the application title and the engine's splash picture.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class IDesProjectLink;

class TProj_Opt_Form : public TForm {
    QV_OBJECT(TProj_Opt_Form, TForm)
public:
    TProj_Opt_Form(TComponent *AOwner, IDesProjectLink *Project);

    TLabel *Label1 = nullptr, *Label2 = nullptr;
    TEdit *Edit1 = nullptr;
    TBevel *Bevel1 = nullptr;
    TImage *Image1 = nullptr;
    TButton *Button1 = nullptr, *Button2 = nullptr;
    TPanel *Panel1 = nullptr;
    TBitBtn *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    TOpenPictureDialog *OpenPictureDialog1 = nullptr;

    void FormShow(TObject *Sender);
    void Edit1Change(TObject *Sender);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

private:
    IDesProjectLink *FProject;
    // Filling the edit from the options is no change of the project.
    bool FFilling = false;
};
