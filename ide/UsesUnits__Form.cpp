/*
 * Builds the module picker in code and turns its result into a change of the page's uses list.
 * FormShow remembers the editor's active page and fills the list, a double click or OK sets the
 * modal result, and FormClose does the actual insertion. The page pointer kept between those two
 * events is checked against the editor's open pages before it is used.
 */
#include "ide/UsesUnits__Form.h"

#include "ide/ScriptEditor.h"
#include "platform/classes/TypInfoPublish.h"
#include "platform/vcl/ExtCtrls.h"

QV_CLASS_IMPL(TUnits__Form)

TUnits__Form *Units__Form = nullptr;

TUnits__Form::TUnits__Form(TComponent *AOwner, TScriptIDEEditor *Editor) : TForm(AOwner, 0), FEditor(Editor) {
    SetName(QStringLiteral("Units__Form"));
    SetCaption(QStringLiteral("Модули"));
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    SetClientWidth(240);
    SetClientHeight(300);
    auto *bar = new TPanel(this);
    bar->SetParent(this);
    bar->SetAlign(alBottom);
    bar->SetHeight(36);
    bar->SetBevelOuter(bvNone);
    bar->SetCaption(QString());
    Button1 = new TButton(this);
    Button1->SetName(QStringLiteral("Button1"));
    Button1->SetParent(bar);
    Button1->SetBounds(72, 6, 75, 25);
    Button1->SetCaption(QStringLiteral("OK"));
    Button1->SetModalResult(mrOk);
    Button1->SetDefault(true);
    Button2 = new TButton(this);
    Button2->SetName(QStringLiteral("Button2"));
    Button2->SetParent(bar);
    Button2->SetBounds(156, 6, 75, 25);
    Button2->SetCaption(QStringLiteral("Отмена"));
    Button2->SetModalResult(mrCancel);
    Button2->SetCancel(true);
    ListBox1 = new TListBox(this);
    ListBox1->SetName(QStringLiteral("ListBox1"));
    ListBox1->SetParent(this);
    ListBox1->SetAlign(alClient);
    // The list sorts itself, so an item's index is not its position in ModuleNames(); FormClose
    // therefore reads the name back from the list.
    ListBox1->SetSorted(true);
    ListBox1->OnDblClick = [this](TObject *s) { ListBox1DblClick(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    // The global refers to the form created last.
    Units__Form = this;
}

TUnits__Form::~TUnits__Form() {
    // Clears the global only if it still refers to this form, so destroying an older one leaves a
    // newer one reachable.
    if (Units__Form == this)
        Units__Form = nullptr;
}

// Refills the list at each showing. With no editor, active page or host it stays empty, and OK
// then adds nothing.
void TUnits__Form::FormShow(TObject *) {
    ListBox1->Items()->Clear();
    FPage = FEditor ? FEditor->ActiveModule() : nullptr;
    // FPage can be non-null only when FEditor is, so the short-circuit makes the Host() call
    // valid.
    if (!FPage || !FEditor->Host())
        return;
    TStringList used;
    FPage->Memo->GetUsesList(&used);
    for (const QString &name : FEditor->Host()->ModuleNames())
        if (name != FPage->Caption() && used.IndexOf(name) < 0)
            ListBox1->Items()->Add(name);
}

// Only sets the result; closing the modal form then runs FormClose, the same path as OK.
void TUnits__Form::ListBox1DblClick(TObject *) { SetModalResult(mrOk); }

// An index of -1 means nothing was selected, so OK without a selection changes nothing. The page
// is searched by address among the open pages, so FPage is not dereferenced if it has been closed
// meanwhile. caFree asks for the form to be freed however it was closed, so callers must not use
// it afterwards.
void TUnits__Form::FormClose(TObject *, TCloseAction &Action) {
    const Integer i = ListBox1->ItemIndex();
    if (ModalResult() == mrOk && i >= 0 && FPage && FEditor)
        for (Integer p = 0; p < FEditor->PageCount(); ++p)
            if (FEditor->Page(p) == FPage) {
                FPage->Memo->AddUses(ListBox1->Items()->Get(i));
                break;
            }
    Action = caFree;
}
