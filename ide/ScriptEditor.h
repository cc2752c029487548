/*
 * Declares the code editor form and the tab pages it holds. A page joins one memo and one
 * procedure tree to the designed object and host form they belong to, and points back to its
 * window through Editor. The window reaches the project, the menus and the designer through the
 * IScriptEditorHost given to its constructor. Work on the text goes through ActiveModule and
 * ActiveMemo, while a timer handler drives the refresh of the procedure tree. That refresh can let
 * messages run, so the window keeps a shared flag telling whether it is still alive.
 */
#pragma once
// The designer's code editor window: one page per open module (procedure tree and editor), the message list of
// the engine's reports, the status bar with the caret position, the page menu, find and replace.
#include "ide/ScriptEditorHost.h"
#include "ide/ScriptMemo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

// Declared ahead because a page points to its window while the window's own methods return pages.
class TScriptIDEEditor;

// The links start as null and are filled in after construction, so code that walks the pages has
// to allow for a missing one. OpenUnitPage, for example, is given a caption but no designed object
// or host form.
class TScriptModule : public TTabSheet {
    QV_OBJECT(TScriptModule, TTabSheet)
public:
    explicit TScriptModule(TComponent *AOwner);
    TComponent *DesignedObject = nullptr;
    TCustomForm *HostForm = nullptr;
    TScriptMemo *Memo = nullptr;
    TTreeView *Tree = nullptr;
    TScriptIDEEditor *Editor = nullptr;

    // List is a reference to a pointer, so the callee can put another list in its place as well as
    // fill the one it was given.
    void GetHelpList(TStrings *&List, QString ObjStr);
    void TreeMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    // Key comes by reference: setting it to 0 marks the key as used and stops its further
    // handling.
    void TreeKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void GoToNode(TTreeNode *Node);
};

class TScriptIDEEditor : public TForm {
    QV_OBJECT(TScriptIDEEditor, TForm)
public:
    TScriptIDEEditor(TComponent *AOwner, IScriptEditorHost *Host);
    ~TScriptIDEEditor() override;
    IScriptEditorHost *Host() const { return FHost; }

    TScriptModule *OpenModulePage(TComponent *DesignedObject, TCustomForm *HostForm, const QString &Caption,
                                  const QString &Text);
    TScriptModule *OpenUnitPage(const QString &Caption);
    void ShowDesignedFormPage(TCustomForm *HostForm);
    TScriptModule *FindPageByObject(TComponent *Obj) const;
    TScriptModule *FindPageByCaption(const QString &Caption) const;
    TCustomForm *FindHostForm(const QString &Name) const;
    bool ClosePage(Integer Index);
    void CloseActivePage();
    bool IsPageModified(TScriptModule *Page) const;
    bool AnyPageModified() const;
    // Goes straight through PageControl1, which is null until the window's controls have been
    // built, so it must not be asked before then.
    Integer PageCount() const { return PageControl1->PageCount(); }
    TScriptModule *Page(Integer I) const;
    TScriptModule *ActiveModule() const;
    TScriptMemo *ActiveMemo() const;
    bool ActiveHasSelection() const;
    void CopyActive();
    void CutActive();
    void PasteActive();
    void UndoActive();
    bool CanUndoActive() const;
    void DeleteActiveSelection();
    bool ClipboardHasText() const;
    void ToggleCaretBreakPoint();
    void ToggleBookmark(Integer N);
    void GetBreakPointLines(TStrings *List) const;
    void ShowEngineMessage(const QStringList &Fields);
    void ClearErrorMark();
    void ShowFindDialog(TObject *Sender);
    void ShowReplaceDialog(TObject *Sender);
    void CaretPosChanged(TObject *Sender, Integer X, Integer Y);
    // One refresh of the active page's procedure tree (what Timer1 runs).
    void RefreshProcedureTree();

    // Published handlers.
    void FormCreate(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void FormActivate(TObject *Sender);
    // The answer goes back through Action, which decides whether closing hides, frees or keeps the
    // form.
    void FormClose(TObject *Sender, TCloseAction &Action);
    void PageControl1Change(TObject *Sender);
    // Both results go back by reference: NewSize may be corrected, and Accept set to false refuses
    // the move.
    void Splitter1CanResize(TObject *Sender, Integer &NewSize, bool &Accept);
    void Timer1Timer(TObject *Sender);
    void MemoMenuPopup(TObject *Sender);
    void NCloseCurModClick(TObject *Sender);
    void NModuleCursorOpenClick(TObject *Sender);
    void NPasteTextFromFileClick(TObject *Sender);
    void NSaveTextToFileClick(TObject *Sender);
    void N1Click(TObject *Sender);
    void N2Click(TObject *Sender);
    void N3Click(TObject *Sender);
    void N8Click(TObject *Sender);
    void N10Click(TObject *Sender);
    void N16Click(TObject *Sender);
    void FindDialog1Find(TObject *Sender);
    void ReplaceDialog1Replace(TObject *Sender);

    TPageControl *PageControl1 = nullptr;
    TPopupMenu *PopupMenu1 = nullptr;
    TMenuItem *NCloseCurMod = nullptr;
    TSplitter *Splitter1 = nullptr;
    TListBox *ListBox1 = nullptr;
    TPopupMenu *PopupMenu2 = nullptr;
    TMenuItem *N16 = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    TTimer *Timer1 = nullptr;
    TPopupMenu *MemoMenu = nullptr;
    TMenuItem *NModuleCursorOpen = nullptr, *NSaveTextToFile = nullptr, *NPasteTextFromFile = nullptr;
    TFindDialog *FindDialog1 = nullptr;
    TReplaceDialog *ReplaceDialog1 = nullptr;

    QString ErrorModule;
    Integer ErrorRow = 0;
    // Owned by the window and freed together with it.
    std::unique_ptr<TStringList> FSeenNames;

    void Dispatch(TMessage &M) override;

private:
    void BuildWindow();
    void BuildMemoMenu();
    TScriptModule *NewPage(TComponent *DesignedObject, TCustomForm *HostForm, const QString &Caption);
    void AddMessage(const QString &S);
    // A plain pointer with no share in the host's lifetime, so the host has to outlive each use
    // made of it here.
    IScriptEditorHost *FHost;
    bool FRefreshing = false;
    bool FClosingAll = false;
    // Goes false when the window is freed: a refresh that let messages run looks at it before going on.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The one code editor window while it lives.
extern TScriptIDEEditor *ScriptIDEEditor;

void RegisterScriptEditorClasses();
