#pragma once
// MDialog: the module dialog "Модули": a module's name and category are chosen from the project's categories
// and their modules, for opening a module (open mode) or for storing a page into one (save mode).
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TDesProjectForm;
class TTreeNode;

class TModuleDialog : public TForm {
    QV_OBJECT(TModuleDialog, TForm)
public:
    explicit TModuleDialog(TDesProjectForm *AOwner);

    TListView *ListView1 = nullptr;
    TEdit *Edit1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;

    // 1 save mode, 0 open mode.
    Integer FDialogMode = 1;
    // The category whose modules are listed; nil while the categories are.
    TTreeNode *FShownCategory = nullptr;

    // True on OK.
    bool Execute();
    void SetMode(Integer Mode);
    void SetModuleName(const QString &Name);
    // The name typed, outer blanks and control characters removed.
    QString GetModuleName() const;
    // -1 lists the categories, 0 to 4 the modules of one category.
    void FillList(Integer Index);
    // The index of FShownCategory (0 to 4), -1 while the categories are listed.
    Integer ShownCategoryIndex() const;

    // Published handlers.
    void ListView1Click(TObject *Sender);
    void ListView1DblClick(TObject *Sender);
    void ListView1KeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void Edit1KeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormClose(TObject *Sender, TCloseAction &Action);

private:
    // Opens a category, goes back, or takes a module's name, for the item Item.
    void ActOnItem(TListItem *Item, bool Enter);
    TDesProjectForm *FProject;
};
