#pragma once
// The about box "О программе".
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TAbout__Box : public TForm {
    QV_OBJECT(TAbout__Box, TForm)
public:
    // ProgramFolder: what the link opens.
    TAbout__Box(TComponent *AOwner, const QString &ProgramFolder);

    TImage *ProgramIcon = nullptr;
    TLabel *ProductName = nullptr, *Version = nullptr, *Comments = nullptr, *Copyright = nullptr, *Link = nullptr;
    TButton *OKButton = nullptr;

    void LinkClick(TObject *Sender);
    // What the link opens (the program folder).
    const QString &LinkTarget() const { return FFolder; }

private:
    QString FFolder;
};
