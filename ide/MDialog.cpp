/*
 * Lets the user pick or type a module name in a list with two levels: the project's categories,
 * then the modules of one category. FillList switches the level and records it in the list's Tag
 * (0 categories, 1 modules) and in FShownCategory, which the handlers consult. Double click and
 * Enter go through ActOnItem, and an OK has to pass FormCloseQuery, which can refuse it. After
 * Execute returns true, GetModuleName and ShownCategoryIndex tell what was chosen.
 */
#include "ide/MDialog.h"

#include "ide/DesignProject.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WinApi.h"

QV_UNIT(MDialog)

TModuleDialog::TModuleDialog(TDesProjectForm *AOwner) : TForm(AOwner, 0), FProject(AOwner) {
    SetName(QStringLiteral("ModuleDialog"));
    SetCaption(QStringLiteral("Модули"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(565);
    SetClientHeight(310);

    ListView1 = new TListView(this);
    ListView1->SetName(QStringLiteral("ListView1"));
    ListView1->SetParent(this);
    ListView1->SetBounds(4, 4, 557, 246);
    ListView1->SetViewStyle(vsReport);
    ListView1->SetShowColumnHeaders(false);
    ListView1->SetReadOnly(true);
    ListView1->SetRowSelect(true);
    // Report view shows its items in columns, so one is needed even though the header is hidden.
    auto *column = static_cast<TListColumn *>(ListView1->Columns()->Add());
    column->SetAutoSize(true);
    column->SetWidth(540);
    if (FProject)
        ListView1->SetSmallImages(FProject->ImageList1);
    ListView1->OnClick = [this](TObject *s) { ListView1Click(s); };
    ListView1->OnDblClick = [this](TObject *s) { ListView1DblClick(s); };
    ListView1->OnKeyDown = [this](TObject *s, Word &k, TShiftState sh) { ListView1KeyDown(s, k, sh); };

    Edit1 = new TEdit(this);
    Edit1->SetName(QStringLiteral("Edit1"));
    Edit1->SetParent(this);
    Edit1->SetBounds(4, 256, 557, 21);
    Edit1->OnKeyDown = [this](TObject *s, Word &k, TShiftState sh) { Edit1KeyDown(s, k, sh); };

    Button1 = new TButton(this);
    Button1->SetName(QStringLiteral("Button1"));
    Button1->SetParent(this);
    Button1->SetBounds(380, 282, 88, 25);
    Button1->SetCaption(QStringLiteral("Сохранить"));
    // The modal result ends ShowModal, but FormCloseQuery is asked first and can keep the dialog
    // open.
    Button1->SetModalResult(mrOk);
    Button2 = new TButton(this);
    Button2->SetName(QStringLiteral("Button2"));
    Button2->SetParent(this);
    Button2->SetBounds(473, 282, 88, 25);
    Button2->SetCaption(QStringLiteral("Отмена"));
    Button2->SetModalResult(mrCancel);
    Button2->SetCancel(true);

    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
}

bool TModuleDialog::Execute() {
    // Each run starts at the categories, whatever was listed last; a name set before with
    // SetModuleName stays in Edit1.
    FillList(-1);
    return ShowModal() == mrOk;
}

void TModuleDialog::SetMode(Integer Mode) {
    // The early return is right on the first call too: FDialogMode starts at 1 and the constructor
    // gave the button the matching caption.
    if (Mode == FDialogMode)
        return;
    FDialogMode = Mode;
    Button1->SetCaption(Mode == 1 ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
}

void TModuleDialog::SetModuleName(const QString &Name) { Edit1->SetText(Name); }

QString TModuleDialog::GetModuleName() const { return Trim(Edit1->Text()); }

Integer TModuleDialog::ShownCategoryIndex() const {
    return FProject && FShownCategory ? FProject->CategoryOf(FShownCategory) : -1;
}

void TModuleDialog::FillList(Integer Index) {
    // The update bracket keeps the list from repainting for each row while it is refilled.
    ListView1->Items()->BeginUpdate();
    ListView1->Items()->Clear();
    // An index out of range, or a missing project, falls back to the category level.
    if (Index < 0 || Index >= ModuleCategoryCount || !FProject) {
        FShownCategory = nullptr;
        ListView1->SetTag(0);
        if (FProject)
            for (TTreeNode *category : FProject->FCategoryNodes) {
                // Rows are added in the order of FCategoryNodes, so a row's number can be passed
                // back to FillList as the category index.
                TListItem *item = ListView1->Items()->Add();
                item->SetCaption(category->Text());
                item->SetImageIndex(0);
            }
    } else {
        FShownCategory = FProject->FCategoryNodes[size_t(Index)];
        ListView1->SetTag(1);
        // The way back is row 0, which shifts the modules by one: module 0 stands in row 1. The
        // handlers rely on this.
        TListItem *back = ListView1->Items()->Add();
        back->SetCaption(QStringLiteral("..."));
        back->SetImageIndex(7);
        for (Integer i = 0; i < FShownCategory->Count(); ++i) {
            TTreeNode *node = FShownCategory->Item(i);
            TListItem *item = ListView1->Items()->Add();
            item->SetCaption(node->Text());
            item->SetImageIndex(node->ImageIndex());
        }
    }
    ListView1->Items()->EndUpdate();
    // A first row is selected so that Enter works at once.
    if (ListView1->Items()->Count() > 0)
        ListView1->SetItemIndex(0);
}

void TModuleDialog::ActOnItem(TListItem *Item, bool Enter) {
    if (!Item)
        return;
    const Integer index = Item->Index();
    if (ListView1->Tag() == 0) {
        // FillList clears the items, Item among them, so nothing may use it after this call.
        FillList(index);
        return;
    }
    if (index == 0) {
        FillList(-1);
        return;
    }
    Edit1->SetText(Item->Caption());
    // A double click accepts the module in both modes. Enter does so in open mode only; in save
    // mode it puts the name in the edit box, where it can still be changed.
    if (!Enter) {
        SetModalResult(mrOk);
        return;
    }
    if (Edit1->CanFocus())
        Edit1->SetFocus();
    if (FDialogMode == 0)
        SetModalResult(mrOk);
}

void TModuleDialog::ListView1Click(TObject *) {
    TListItem *item = ListView1->Selected();
    // A single click copies a module's name without closing; categories and the back row leave the
    // text alone.
    if (ListView1->Tag() == 1 && item && item->Index() > 0)
        Edit1->SetText(item->Caption());
}

void TModuleDialog::ListView1DblClick(TObject *) { ActOnItem(ListView1->Selected(), false); }

void TModuleDialog::ListView1KeyDown(TObject *, Word &Key, TShiftState) {
    if (Key == VK_RETURN)
        ActOnItem(ListView1->Selected(), true);
}

void TModuleDialog::Edit1KeyDown(TObject *, Word &Key, TShiftState) {
    if (Key == VK_RETURN)
        SetModalResult(mrOk);
}

void TModuleDialog::FormCloseQuery(TObject *, bool &CanClose) {
    // Cancel closes as it is; only a name given for OK is checked.
    if (ModalResult() != mrOk)
        return;
    // A module needs a category as well as a name, so OK at the category level is refused, without
    // a message.
    if (Edit1->Text().isEmpty() || ListView1->Tag() != 1) {
        CanClose = false;
        return;
    }
    if (!IsValidModuleName(GetModuleName())) {
        CanClose = false;
        Application->MessageBox(QStringLiteral("Недопустимые символы или пробелы в имени объекта"),
                                QStringLiteral("Наименование объекта"), MB_OK | MB_ICONWARNING);
    }
}

// Hiding instead of freeing keeps the controls alive, so the choice can be read after ShowModal
// and the dialog can run again.
void TModuleDialog::FormClose(TObject *, TCloseAction &Action) { Action = caHide; }

QV_CLASS_IMPL(TModuleDialog)
