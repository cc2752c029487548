#pragma once
// The form wizard "Мастер форм": a new designed form with the chosen window properties and a frame of controls
// (tool bar, title band, upper panel, grid, button group).
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class IDesProjectLink;
class TDesForm;

class TForm__Mas : public TForm {
    QV_OBJECT(TForm__Mas, TForm)
public:
    TForm__Mas(TComponent *AOwner, IDesProjectLink *Project);

    TPageControl *PageControl1 = nullptr;
    TTabSheet *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    TLabel *Label1 = nullptr, *Label2 = nullptr;
    TEdit *Edit1 = nullptr, *Edit2 = nullptr;
    TRadioGroup *RadioGroup1 = nullptr, *RadioGroup2 = nullptr, *RadioGroup3 = nullptr, *RadioGroup4 = nullptr;
    TImage *Image1 = nullptr;
    TCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr;
    TPanel *Panel1 = nullptr;
    TBitBtn *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    void Edit1KeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void FormClose(TObject *Sender, TCloseAction &Action);
    // The form the last OK made (nil before, or after a failure).
    TDesForm *CreatedForm() const { return FCreated; }
    // What OK does: the new form with its frame of controls; the error passes on after the form is freed.
    TDesForm *BuildForm();

private:
    IDesProjectLink *FProject;
    TDesForm *FCreated = nullptr;
};
