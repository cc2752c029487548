/*
 * Builds a fixed-size modal dialog in code and edits a project's title and picture through Edit1
 * and Image1. FormShow fills the two controls from the project's options, the edit and button
 * handlers change the controls and mark the project modified, and FormClose writes both values
 * back when the dialog ends with OK. Without a project or its options the dialog still opens, but
 * nothing is loaded or stored.
 */
#include "ide/Proj_Option_Form.h"

#include "ide/Main.h"
#include "shared/PrjOptClass.h"

QV_UNIT(Proj_Option_Form)

QV_PUBLISHED(TProj_Opt_Form) {}

TProj_Opt_Form::TProj_Opt_Form(TComponent *AOwner, IDesProjectLink *Project) : TForm(AOwner, 0), FProject(Project) {
    SetName(QStringLiteral("Proj_Opt_Form"));
    SetCaption(QStringLiteral("Опции проекта"));
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    SetClientWidth(466);
    SetClientHeight(392);
    Label1 = new TLabel(this);
    Label1->SetParent(this);
    Label1->SetBounds(8, 8, 200, 13);
    Label1->SetCaption(QStringLiteral("Application title"));
    Edit1 = new TEdit(this);
    Edit1->SetName(QStringLiteral("Edit1"));
    Edit1->SetParent(this);
    Edit1->SetBounds(8, 24, 450, 21);
    Edit1->OnChange = [this](TObject *s) { Edit1Change(s); };
    Label2 = new TLabel(this);
    Label2->SetParent(this);
    Label2->SetBounds(8, 52, 200, 13);
    Label2->SetCaption(QStringLiteral("Slash screen image"));
    Bevel1 = new TBevel(this);
    Bevel1->SetParent(this);
    // The frame leaves 4 pixels round the image: it spans 4..462 by 68..326, the image 8..458 by
    // 72..322. Move or resize the two together.
    Bevel1->SetBounds(4, 68, 458, 258);
    Image1 = new TImage(this);
    Image1->SetName(QStringLiteral("Image1"));
    Image1->SetParent(this);
    Image1->SetBounds(8, 72, 450, 250);
    Image1->SetCenter(true);
    Button2 = new TButton(this);
    Button2->SetName(QStringLiteral("Button2"));
    Button2->SetParent(this);
    Button2->SetBounds(8, 332, 90, 25);
    Button2->SetCaption(QStringLiteral("Удалить"));
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    Button1 = new TButton(this);
    Button1->SetName(QStringLiteral("Button1"));
    Button1->SetParent(this);
    Button1->SetBounds(368, 332, 90, 25);
    Button1->SetCaption(QStringLiteral("Загрузить"));
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Panel1 = new TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(30);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QString());
    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName(QStringLiteral("BitBtn1"));
    BitBtn1->SetParent(Panel1);
    BitBtn1->SetKind(bkOK);
    BitBtn1->SetBounds(282, 2, 87, 25);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName(QStringLiteral("BitBtn2"));
    BitBtn2->SetParent(Panel1);
    BitBtn2->SetKind(bkCancel);
    // Set after SetKind, since in the VCL a button kind brings its own caption, which would
    // replace this one.
    BitBtn2->SetCaption(QStringLiteral("Отмена"));
    BitBtn2->SetBounds(374, 2, 87, 25);
    OpenPictureDialog1 = new TOpenPictureDialog(this);
    OpenPictureDialog1->SetName(QStringLiteral("OpenPictureDialog1"));
    Edit1->SetText(QStringLiteral("Edit1"));
    OnShow = [this](TObject *s) { FormShow(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
}

void TProj_Opt_Form::FormShow(TObject *) {
    TProjOptions *options = FProject ? FProject->Options() : nullptr;
    if (!options)
        return;
    // Edit1Change can run inside SetText, so the flag must be up before the call and down straight
    // after it; left up, later typing would go unmarked.
    FFilling = true;
    Edit1->SetText(options->Title());
    FFilling = false;
    Image1->Picture()->Assign(options->Picture());
}

void TProj_Opt_Form::Edit1Change(TObject *) {
    if (!FFilling && FProject)
        FProject->MarkProjectModified();
}

void TProj_Opt_Form::Button1Click(TObject *) {
    if (!OpenPictureDialog1->Execute())
        return;
    // Loading comes before marking: if the file can't be read and the call raises, the project
    // stays unmarked.
    Image1->Picture()->LoadFromFile(OpenPictureDialog1->FileName());
    if (FProject)
        FProject->MarkProjectModified();
}

void TProj_Opt_Form::Button2Click(TObject *) {
    // Assigning null empties the picture shown; the options keep theirs until FormClose copies the
    // empty one on OK.
    Image1->Picture()->Assign(nullptr);
    if (FProject)
        FProject->MarkProjectModified();
}

void TProj_Opt_Form::FormClose(TObject *, TCloseAction &) {
    TProjOptions *options = FProject ? FProject->Options() : nullptr;
    // A result other than mrOk drops the edits simply by not copying them to the options.
    if (!options || ModalResult() != mrOk)
        return;
    options->Picture()->Assign(Image1->Picture());
    options->SetTitle(Edit1->Text());
}
