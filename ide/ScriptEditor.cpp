/*
 * Runs the window in which script modules are edited, one tab per module, with a text memo and a
 * tree of its routines on every tab. The window builds the menus, dialogs, status bar and message
 * list once and shares them; a page forwards its memo's events to the window, and the window acts
 * on whichever page is active. Modules, images, saving and form design come from the host
 * interface, which may be null, so its uses are guarded. A timer rebuilds the active page's tree
 * after its memo reports an outdated one, and that scan lets messages run, so pages or the window
 * may disappear in the middle of it. Engine messages arrive as field lists and end up as lines in
 * the message list, caret moves and error marks.
 */
#include "ide/ScriptEditor.h"

#include "ide/CompExportHelp.h"
#include "platform/classes/TypInfoPublish.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ImgList.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>

QV_CLASS_IMPL(TScriptModule)
QV_CLASS_IMPL(TScriptIDEEditor)

TScriptIDEEditor *ScriptIDEEditor = nullptr;

void RegisterScriptEditorClasses() {
    RegisterClass(TScriptModule::ClassInfo());
    RegisterClass(TScriptIDEEditor::ClassInfo());
}

namespace {
// Starting text of a new page. OpenModulePage replaces it when it is given text, so a module with
// empty text shows this skeleton too.
const char *const kNewPageLines[] = {"{@$-$@}", "", "begin", "", "end.", ""};

// Owner owns the item, but the caller still has to add it to a menu before it shows. An empty
// OnClick is fine for an item that merely opens a submenu.
TMenuItem *MenuItem(TComponent *Owner, const QString &Name, const QString &Caption, TNotifyEvent OnClick) {
    auto *m = new TMenuItem(Owner);
    m->SetName(Name);
    m->SetCaption(Caption);
    m->OnClick = std::move(OnClick);
    return m;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Pages.

TScriptModule::TScriptModule(TComponent *AOwner) : TTabSheet(AOwner) {
    // Stays null when the owner is not the script window. The page then works alone, without
    // images, the shared menu, the dialogs or the caret display, which is why later uses of Editor
    // test it.
    Editor = dynamic_cast<TScriptIDEEditor *>(AOwner);
    Tree = new TTreeView(this);
    Tree->SetParent(this);
    Tree->SetAlign(alLeft);
    Tree->SetWidth(150);
    Tree->SetTabStop(false);
    Tree->SetReadOnly(true);
    Tree->SetSortType(stText);
    Tree->SetShowRoot(false);
    Tree->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
        TreeMouseDown(s, b, sh, x, y);
    };
    Tree->OnKeyDown = [this](TObject *s, Word &k, TShiftState sh) { TreeKeyDown(s, k, sh); };
    auto *split = new TSplitter(this);
    split->SetParent(this);
    split->SetAlign(alLeft);
    split->SetWidth(3);
    // Controls aligned to the left are stacked by their Left value. 150 equals the tree's width,
    // so the splitter lands on the tree's right edge and the memo takes the space that remains.
    split->SetLeft(150);
    Memo = new TScriptMemo(this);
    Memo->SetParent(this);
    Memo->SetAlign(alClient);
    if (Editor) {
        IScriptEditorHost *h = Editor->Host();
        if (h) {
            Tree->SetImages(h->TreeImages());
            Memo->SetStyler(h->Styler());
        }
        // Reads the window's menu while the page is being built, so BuildWindow must have created
        // MemoMenu before the first page is made.
        Memo->SetPopupMenu(Editor->MemoMenu);
        // Find, replace and caret display belong to the window because the dialogs and the status
        // bar are shared by the pages. These handlers are left unset when there is no window.
        Memo->OnFind = [e = Editor](TObject *s) { e->ShowFindDialog(s); };
        Memo->OnReplace = [e = Editor](TObject *s) { e->ShowReplaceDialog(s); };
        Memo->OnCaretPosChange = [e = Editor](TObject *s, Integer x, Integer y) { e->CaretPosChanged(s, x, y); };
    }
    Memo->OnGetHelpList = [this](TStrings *&l, QString o) { GetHelpList(l, o); };
    QStringList lines;
    for (const char *l : kNewPageLines)
        lines << QString::fromLatin1(l);
    // Six lines: the text of a string list ends every line with CR LF.
    Memo->SetText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Jumps from a tree node to its routine. The node's picture tells which keyword to search for:
// RefreshProcedureTree gives functions 2 and procedures 1. A null node or a routine that is no
// longer in the text leaves the caret where it was.
void TScriptModule::GoToNode(TTreeNode *Node) {
    if (!Node)
        return;
    const QString keyword = Node->ImageIndex() == 2 ? QStringLiteral("function") : QStringLiteral("procedure");
    const Integer line = Memo->FindProcedureBegin(keyword, Node->Text());
    if (line >= 0) {
        Memo->SetCaretPos(2, line + 1);
        Memo->ScrollToCaret();
    }
}

// A double click is recognised from the shift state of the mouse press, so single clicks just
// select. A double click beside the nodes passes null on to GoToNode, which ignores it, though the
// memo still takes the focus.
void TScriptModule::TreeMouseDown(TObject *, TMouseButton, TShiftState Shift, Integer X, Integer Y) {
    if (!Shift.Contains(ssDouble))
        return;
    if (Memo->CanFocus())
        Memo->SetFocus();
    GoToNode(Tree->GetNodeAt(X, Y));
}

void TScriptModule::TreeKeyDown(TObject *, Word &Key, TShiftState) {
    if (Key != VK_RETURN)
        return;
    if (Memo->CanFocus())
        Memo->SetFocus();
    GoToNode(Tree->Selected());
}

// Fills the completion list for the text before the caret. It first tries to resolve the dotted
// prefix to a live object and lists that object's members; when nothing resolves, it falls through
// to the general list of words, objects and routines.
void TScriptModule::GetHelpList(TStrings *&List, QString ObjStr) {
    if (List->Count() > 0)
        List->Clear();
    IScriptEditorHost *host = Editor ? Editor->Host() : nullptr;
    // Text after the last dot is not part of the path. "Form1.Button1." gives part1 "Form1" and
    // part2 "Button1"; "Form1.But" gives part1 "Form1" and an empty part2, so the members of Form1
    // are listed. Without a dot both parts stay empty and the general list is built. Levels after
    // the second dot are not followed.
    const Integer dot1 = Integer(ObjStr.indexOf(QLatin1Char('.')));
    QString part1, part2;
    if (dot1 >= 0) {
        part1 = ObjStr.left(dot1);
        const Integer dot2 = Integer(ObjStr.indexOf(QLatin1Char('.'), dot1 + 1));
        if (dot2 >= 0)
            part2 = ObjStr.mid(dot1 + 1, dot2 - dot1 - 1);
    }
    auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    TObject *obj = nullptr;
    if (!part1.isEmpty()) {
        // The first name is looked up in a fixed order, and the first hit wins: designed objects
        // of open pages, the host's designed modules, then the application object. Components of
        // this page's own designed object come last, further down.
        if (Editor)
            for (Integer i = 0; i < Editor->PageCount() && !obj; ++i)
                if (TComponent *d = Editor->Page(i)->DesignedObject; d && same(d->Name(), part1))
                    obj = d;
        if (!obj && host)
            for (TComponent *m : host->DesignedModules())
                if (m && same(m->Name(), part1)) {
                    obj = m;
                    break;
                }
        if (!obj && same(part1, QStringLiteral("APPLICATION")))
            obj = Application;
        if (obj && !part2.isEmpty()) {
            // The second name is tried as a child component, then as the canvas of a form, then as
            // a published property. If none fits, obj becomes null and the general list is shown.
            TObject *sub = nullptr;
            if (auto *c = dynamic_cast<TComponent *>(obj))
                for (Integer i = 0; i < c->ComponentCount(); ++i)
                    if (same(c->Components(i)->Name(), part2)) {
                        sub = c->Components(i);
                        break;
                    }
            if (!sub && same(part2, QStringLiteral("CANVAS")))
                if (auto *f = dynamic_cast<TCustomForm *>(obj))
                    sub = f->Canvas();
            if (!sub) {
                for (PPropInfo p : GetPropList(obj, tkProperties))
                    if (same(p->Name, part2)) {
                        // A property that holds an object leads to that object. For a plain value,
                        // or an object property that is nil, the result stays the object that has
                        // the property, so its own members are offered.
                        sub = obj;
                        if (p->PropType && p->PropType->Kind == tkClass)
                            if (TObject *v = GetObjectProp(obj, p))
                                sub = v;
                        break;
                    }
            }
            obj = sub;
        }
        // Lets a script name its own form's components without the form, as in "Button1.". It is
        // tried just for a single name, because a second part that failed above must not be
        // swapped for some other object.
        if (!obj && DesignedObject && part2.isEmpty())
            if (auto *d = dynamic_cast<TComponent *>(DesignedObject))
                for (Integer i = 0; i < d->ComponentCount(); ++i)
                    if (same(d->Components(i)->Name(), part1)) {
                        obj = d->Components(i);
                        break;
                    }
    }
    if (obj) {
        // Property lists need published type information, which TPersistent descendants carry,
        // hence the check before asking for them.
        if (dynamic_cast<TPersistent *>(obj))
            for (PPropInfo p : GetPropList(obj, tkProperties))
                AddHelpItem(0, p->Name, QString(), p->PropType ? p->PropType->Name : QString(), List);
        GetComponentHelpItems(obj, List);
        // Named children are offered as members. The application object is left out here, so its
        // own components do not show up in the list.
        if (auto *c = dynamic_cast<TComponent *>(obj); c && obj != Application)
            for (Integer i = 0; i < c->ComponentCount(); ++i)
                if (TComponent *o = c->Components(i); !o->Name().isEmpty())
                    AddHelpItem(2, o->Name(), QString(), o->ClassName(), List);
        return;
    }
    if (host && host->Styler())
        List->AddStrings(host->Styler()->HelpStringList());
    if (Editor)
        for (Integer i = 0; i < Editor->PageCount(); ++i)
            if (TComponent *d = Editor->Page(i)->DesignedObject)
                AddHelpItem(2, d->Name(), QString(),
                            dynamic_cast<TCustomForm *>(d) ? QStringLiteral("TForm") : d->ClassName(), List);
    // A designed module may also be open as a page and so be listed already; the name check keeps
    // it from being added a second time.
    if (host)
        for (TComponent *m : host->DesignedModules())
            if (m && List->IndexOf(m->Name()) < 0)
                AddHelpItem(2, m->Name(), QString(), m->ClassName(), List);
    TTreeNodes *nodes = Tree->Items();
    // The first argument is the kind of the entry: 0 was used for properties and 2 for objects,
    // while routines get 4 for a procedure (picture 1) and 5 for a function.
    for (Integer i = 0; i < nodes->RootCount(); ++i)
        AddHelpItem(nodes->Root(i)->ImageIndex() == 1 ? 4 : 5, nodes->Root(i)->Text(), QString(), QString(), List);
}

// ---------------------------------------------------------------------------------------------------------------
// The window.

TScriptIDEEditor::TScriptIDEEditor(TComponent *AOwner, IScriptEditorHost *Host) : TForm(AOwner, 0), FHost(Host) {
    // The window's controls must exist before FormCreate announces it to the host, and FHost is
    // set before both because BuildMemoMenu already asks it for images and the breakpoint action.
    BuildWindow();
    ScriptIDEEditor = this;
    FormCreate(this);
}

// The alive flag is cleared first. RefreshProcedureTree keeps its own shared reference to it while
// messages run, so it can still read the flag after the window's memory is gone and leave without
// touching a member.
TScriptIDEEditor::~TScriptIDEEditor() {
    *FAlive = false;
    FormDestroy(this);
    Timer1->SetEnabled(false);
}

void TScriptIDEEditor::BuildWindow() {
    SetName(QStringLiteral("ScriptIDEEditor"));
    SetCaption(QStringLiteral("Редактор кода"));
    SetBounds(200, 150, 700, 500);
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    // The handlers capture this window, and the window owns the items, so the two are tied to the
    // same lifetime.
    NCloseCurMod = MenuItem(this, QStringLiteral("NCloseCurMod"), QStringLiteral("Закрыть"),
                            [this](TObject *s) { NCloseCurModClick(s); });
    PopupMenu1->Items()->Add(NCloseCurMod);
    PopupMenu2 = new TPopupMenu(this);
    PopupMenu2->SetName(QStringLiteral("PopupMenu2"));
    N16 = MenuItem(this, QStringLiteral("N16"), QStringLiteral("Очистить"), [this](TObject *s) { N16Click(s); });
    PopupMenu2->Items()->Add(N16);
    BuildMemoMenu();

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName(QStringLiteral("StatusBar1"));
    StatusBar1->SetParent(this);
    StatusBar1->Panels()->Add()->SetWidth(200);
    StatusBar1->Panels()->Add()->SetWidth(50);
    ListBox1 = new TListBox(this);
    ListBox1->SetName(QStringLiteral("ListBox1"));
    ListBox1->SetParent(this);
    ListBox1->SetAlign(alBottom);
    ListBox1->SetHeight(30);
    ListBox1->SetPopupMenu(PopupMenu2);
    Splitter1 = new TSplitter(this);
    Splitter1->SetName(QStringLiteral("Splitter1"));
    Splitter1->SetParent(this);
    Splitter1->SetAlign(alBottom);
    Splitter1->SetHeight(3);
    // The minimum is one less than the limit in Splitter1CanResize, so that handler is what
    // refuses sizes under 20.
    Splitter1->SetMinSize(19);
    Splitter1->OnCanResize = [this](TObject *s, Integer &n, bool &a) { Splitter1CanResize(s, n, a); };
    PageControl1 = new TPageControl(this);
    PageControl1->SetName(QStringLiteral("PageControl1"));
    PageControl1->SetParent(this);
    PageControl1->SetAlign(alClient);
    PageControl1->SetTabStop(false);
    PageControl1->SetPopupMenu(PopupMenu1);
    PageControl1->OnChange = [this](TObject *s) { PageControl1Change(s); };
    Timer1 = new TTimer(this);
    Timer1->SetName(QStringLiteral("Timer1"));
    // Three seconds between checks: after an edit the routine tree may lag behind the text by
    // about that long.
    Timer1->SetInterval(3000);
    Timer1->SetOnTimer([this](TObject *s) { Timer1Timer(s); });
    FindDialog1 = new TFindDialog(this);
    FindDialog1->SetName(QStringLiteral("FindDialog1"));
    FindDialog1->OnFind = [this](TObject *s) { FindDialog1Find(s); };
    ReplaceDialog1 = new TReplaceDialog(this);
    ReplaceDialog1->SetName(QStringLiteral("ReplaceDialog1"));
    // Both dialogs share one find handler, which reads the text and options from whichever dialog
    // sent the event.
    ReplaceDialog1->OnFind = [this](TObject *s) { FindDialog1Find(s); };
    ReplaceDialog1->OnReplace = [this](TObject *s) { ReplaceDialog1Replace(s); };
    OnActivate = [this](TObject *s) { FormActivate(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
}

// Builds the one context menu that the memos of all pages share. Its handlers therefore look up
// the active memo at the moment of the click instead of remembering a memo.
void TScriptIDEEditor::BuildMemoMenu() {
    MemoMenu = new TPopupMenu(this);
    MemoMenu->SetName(QStringLiteral("MemoMenu"));
    if (FHost)
        MemoMenu->SetImages(FHost->MenuImages());
    MemoMenu->OnPopup = [this](TObject *s) { MemoMenuPopup(s); };
    TMenuItem *root = MemoMenu->Items();
    NModuleCursorOpen = MenuItem(this, QStringLiteral("NModuleCursorOpen"), QStringLiteral("Открыть модуль у курсора"),
                                 [this](TObject *s) { NModuleCursorOpenClick(s); });
    root->Add(NModuleCursorOpen);
    root->Add(MenuItem(this, QStringLiteral("N1"), QStringLiteral("Вырезать"), [this](TObject *s) { N1Click(s); }));
    root->Add(MenuItem(this, QStringLiteral("N2"), QStringLiteral("Копировать"), [this](TObject *s) { N2Click(s); }));
    root->Add(MenuItem(this, QStringLiteral("N3"), QStringLiteral("Вставить"), [this](TObject *s) { N3Click(s); }));
    NSaveTextToFile = MenuItem(this, QStringLiteral("NSaveTextToFile"), QStringLiteral("Сохранить фрагмент в файл"),
                               [this](TObject *s) { NSaveTextToFileClick(s); });
    root->Add(NSaveTextToFile);
    NPasteTextFromFile = MenuItem(this, QStringLiteral("NPasteTextFromFile"),
                                  QStringLiteral("Вставить текст из файла"),
                                  [this](TObject *s) { NPasteTextFromFileClick(s); });
    root->Add(NPasteTextFromFile);
    TMenuItem *n5 = MenuItem(this, QStringLiteral("N5"), QStringLiteral("Закладки"), TNotifyEvent());
    TMenuItem *n6 = MenuItem(this, QStringLiteral("N6"), QStringLiteral("Перейти на закладку"), TNotifyEvent());
    for (Integer n = 0; n < 10; ++n) {
        // The trailing digit is appended after arg() has run, since "N%11" would be read as
        // placeholder 11. For n = 3 the items are named N31 (set the bookmark) and N32 (go to it),
        // which keeps component names unique within the window.
        n5->Add(MenuItem(this, QStringLiteral("N%1").arg(n) + QLatin1Char('1'), QStringLiteral("Закладка %1").arg(n),
                         [this, n](TObject *) { ToggleBookmark(n); }));
        n6->Add(MenuItem(this, QStringLiteral("N%1").arg(n) + QLatin1Char('2'), QStringLiteral("Закладка %1").arg(n),
                         [this, n](TObject *) {
                             if (TScriptMemo *m = ActiveMemo())
                                 m->GotoBookmark(n);
                         }));
    }
    root->Add(n5);
    root->Add(n6);
    root->Add(MenuItem(this, QStringLiteral("N8"), QStringLiteral("Увеличить отступ"),
                       [this](TObject *s) { N8Click(s); }));
    root->Add(MenuItem(this, QStringLiteral("N10"), QStringLiteral("Добавить в справочник"),
                       [this](TObject *s) { N10Click(s); }));
    TMenuItem *n17 = new TMenuItem(this);
    n17->SetName(QStringLiteral("N17"));
    // With an action from the host, the item takes its caption, state and click from that action.
    // The fallback is for a window without a host or a host without such an action.
    if (TBasicAction *a = FHost ? FHost->BreakPointAction() : nullptr) {
        n17->SetAction(a);
    } else {
        n17->SetCaption(QStringLiteral("Поставить/удалить точку останова"));
        n17->OnClick = [this](TObject *) { ToggleCaretBreakPoint(); };
    }
    root->Add(n17);
}

void TScriptIDEEditor::FormCreate(TObject *) {
    ErrorModule.clear();
    ErrorRow = 0;
    // RefreshProcedureTree does nothing while this list is missing, which covers the time before
    // creation and after FormDestroy.
    FSeenNames = std::make_unique<TStringList>();
    if (FHost)
        FHost->AddWindowItem(QStringLiteral("Редактор"));
}

void TScriptIDEEditor::FormDestroy(TObject *) {
    FSeenNames.reset();
    if (FHost) {
        // The host's active window is reset just when it is this one; another window may have been
        // activated since.
        if (FHost->ActiveWindow() == this)
            FHost->SetActiveWindow(nullptr);
        FHost->RemoveWindowItem(QStringLiteral("Редактор"));
    }
    // A newer window may have taken over the global pointer, and closing the older one must not
    // clear it.
    if (ScriptIDEEditor == this)
        ScriptIDEEditor = nullptr;
}

void TScriptIDEEditor::FormActivate(TObject *) {
    if (FHost)
        FHost->SetActiveWindow(this);
}

// Closes the pages one by one and gives up the close as soon as one refuses. Pages closed before
// the refusal stay closed.
void TScriptIDEEditor::FormClose(TObject *, TCloseAction &Action) {
    if (FHost)
        FHost->FreeModuleEditors();
    Action = caFree;
    // While this is set, ClosePage does not call Close after removing the last page; otherwise
    // closing would start again from inside itself.
    FClosingAll = true;
    // Runs from the last page to the first because removing a page shifts the indexes of those
    // behind it.
    for (Integer i = PageControl1->PageCount() - 1; i >= 0; --i)
        if (!ClosePage(i)) {
            Action = caNone;
            break;
        }
    FClosingAll = false;
}

// Keeps a maximized window below the main window instead of over it. The inherited handling goes
// first so that the window state is current when it is tested.
void TScriptIDEEditor::Dispatch(TMessage &M) {
    TForm::Dispatch(M);
    if (M.Msg == WM_SIZE && WindowState() == wsMaximized && FHost)
        if (TCustomForm *main = FHost->MainWindow()) {
            // The top must be set before the height, which is computed from it. With the main
            // window at 0 and 100 high, the top becomes 95, a 5 pixel overlap, and on a work area
            // of 1040 the height becomes 945.
            SetTop(main->Top() + main->Height() - 5);
            SetHeight(Screen->WorkAreaHeight() - Top());
        }
}

// NewSize is the height the message list would get: 20 is accepted, 19 is refused.
void TScriptIDEEditor::Splitter1CanResize(TObject *, Integer &NewSize, bool &Accept) {
    if (NewSize < 20)
        Accept = false;
}

// Brings caption, status bar and focus in line with the active page. Changing the page from code
// does not raise OnChange, so the methods here that call SetActivePage call this themselves
// afterwards.
void TScriptIDEEditor::PageControl1Change(TObject *) {
    TScriptModule *p = ActiveModule();
    if (!p)
        return;
    SetCaption(p->Caption());
    Timer1->SetEnabled(true);
    const TPoint c = p->Memo->GetCaretPos();
    CaretPosChanged(p->Memo, c.X, c.Y);
    if (p->Memo->CanFocus())
        p->Memo->SetFocus();
}

void TScriptIDEEditor::CaretPosChanged(TObject *, Integer X, Integer Y) {
    if (StatusBar1->Panels()->Count() > 0)
        static_cast<TStatusPanel *>(StatusBar1->Panels()->Items(0))
            ->SetText(QStringLiteral("Строка: %1 Позиция: %2").arg(Y + 1).arg(X + 1));
}

// The unchecked cast relies on the page control holding nothing but TScriptModule pages, so new
// sheets should be added through NewPage. The index must be in range.
TScriptModule *TScriptIDEEditor::Page(Integer I) const {
    return static_cast<TScriptModule *>(PageControl1->Pages(I));
}

TScriptModule *TScriptIDEEditor::ActiveModule() const {
    return dynamic_cast<TScriptModule *>(PageControl1->ActivePage());
}

TScriptMemo *TScriptIDEEditor::ActiveMemo() const {
    TScriptModule *p = ActiveModule();
    return p ? p->Memo : nullptr;
}

// The designed object, form and caption are set before the page is attached and activated, so that
// PageControl1Change and whatever it triggers see a complete page. The window owns the page.
TScriptModule *TScriptIDEEditor::NewPage(TComponent *DesignedObject, TCustomForm *HostForm, const QString &Caption) {
    auto *p = new TScriptModule(this);
    p->DesignedObject = DesignedObject;
    p->HostForm = HostForm;
    p->SetCaption(Caption);
    p->SetPageControl(PageControl1);
    PageControl1->SetActivePage(p);
    PageControl1Change(this);
    return p;
}

// The caption serves as the identity of a page, compared without regard to case: "unit1" finds the
// page "Unit1".
TScriptModule *TScriptIDEEditor::FindPageByCaption(const QString &Caption) const {
    for (Integer i = 0; i < PageControl1->PageCount(); ++i)
        if (Page(i)->Caption().compare(Caption, Qt::CaseInsensitive) == 0)
            return Page(i);
    return nullptr;
}

TScriptModule *TScriptIDEEditor::OpenModulePage(TComponent *DesignedObject, TCustomForm *HostForm,
                                                const QString &Caption, const QString &Text) {
    // A module that is already open is just brought to the front. Text, DesignedObject and
    // HostForm are ignored in that case, so unsaved edits in the page survive.
    if (TScriptModule *p = FindPageByCaption(Caption)) {
        PageControl1->SetActivePage(p);
        PageControl1Change(this);
        return p;
    }
    TScriptModule *p = NewPage(DesignedObject, HostForm, Caption);
    if (!Text.isEmpty())
        p->Memo->SetText(Text);
    // Asks for a routine tree explicitly; the next timer tick fills it.
    p->Memo->SetTreeOutdated(true);
    p->Memo->Invalidate();
    return p;
}

// A unit has no form behind it, so both object pointers are null and just its text counts in
// IsPageModified.
TScriptModule *TScriptIDEEditor::OpenUnitPage(const QString &Caption) {
    if (TScriptModule *p = FindPageByCaption(Caption)) {
        PageControl1->SetActivePage(p);
        PageControl1Change(this);
        return p;
    }
    return NewPage(nullptr, nullptr, Caption);
}

void TScriptIDEEditor::ShowDesignedFormPage(TCustomForm *HostForm) {
    for (Integer i = 0; i < PageControl1->PageCount(); ++i)
        if (HostForm && Page(i)->HostForm == HostForm) {
            PageControl1->SetActivePage(Page(i));
            PageControl1Change(this);
            break;
        }
    Show();
}

TScriptModule *TScriptIDEEditor::FindPageByObject(TComponent *Obj) const {
    // Unit pages have a null DesignedObject, so without this test a null argument would match the
    // first of them.
    if (!Obj)
        return nullptr;
    for (Integer i = 0; i < PageControl1->PageCount(); ++i)
        if (Page(i)->DesignedObject == Obj)
            return Page(i);
    return nullptr;
}

// Returns the form belonging to the page, not the designed object whose name is compared. The
// result can be null even for a page that matched.
TCustomForm *TScriptIDEEditor::FindHostForm(const QString &Name) const {
    for (Integer i = 0; i < PageControl1->PageCount(); ++i)
        if (TComponent *d = Page(i)->DesignedObject; d && d->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return Page(i)->HostForm;
    return nullptr;
}

// A page counts as modified through its text or through the design of its form. The host is asked
// about the design just for pages that have both a designed object and a form.
bool TScriptIDEEditor::IsPageModified(TScriptModule *P) const {
    if (!P)
        return false;
    if (P->Memo->Modified())
        return true;
    return P->DesignedObject && P->HostForm && FHost && FHost->IsDesignModified(P->HostForm);
}

bool TScriptIDEEditor::AnyPageModified() const {
    for (Integer i = 0; i < PageControl1->PageCount(); ++i)
        if (IsPageModified(Page(i)))
            return true;
    return false;
}

// Returns true when the page is gone, or when the index names no page, and false when it has to
// stay. FormClose relies on that result to stop closing.
bool TScriptIDEEditor::ClosePage(Integer Index) {
    if (Index < 0 || Index >= PageControl1->PageCount())
        return true;
    TScriptModule *p = Page(Index);
    if (IsPageModified(p)) {
        const Integer answer =
            MessageBox(HandleAllocated() ? Handle() : nullptr, QStringLiteral("Сохранить изменения в %1?").arg(p->Caption()),
                       p->Caption(), MB_ICONQUESTION | MB_YESNOCANCEL);
        if (answer == IDCANCEL)
            return false;
        // Choosing Yes keeps the page open unless the host confirms that it stored it, so a failed
        // save, or a window without a host, loses no text. Choosing No discards the changes.
        if (answer == IDYES && !(FHost && FHost->StorePage(p)))
            return false;
    }
    if (TCustomForm *f = p->HostForm) {
        // Cleared before the form is freed, so code that runs during its destruction and searches
        // the pages no longer finds the dying form.
        p->HostForm = nullptr;
        f->Free();
    }
    p->Free();
    // Closing the last page closes the window too, unless FormClose is the caller. Otherwise the
    // neighbour that became active needs its caption and caret position shown.
    if (PageControl1->PageCount() == 0) {
        if (!FClosingAll)
            Close();
    } else {
        PageControl1Change(this);
    }
    return true;
}

void TScriptIDEEditor::CloseActivePage() {
    if (TTabSheet *a = PageControl1->ActivePage())
        ClosePage(a->PageIndex());
}

void TScriptIDEEditor::NCloseCurModClick(TObject *) { CloseActivePage(); }

// The edit commands from here on act on the active page's memo; without a page they do nothing,
// and the queries about the memo answer false.
bool TScriptIDEEditor::ActiveHasSelection() const { return ActiveMemo() && ActiveMemo()->HasSelection(); }
void TScriptIDEEditor::CopyActive() {
    if (TScriptMemo *m = ActiveMemo())
        m->CopyToClipboard();
}
void TScriptIDEEditor::CutActive() {
    if (TScriptMemo *m = ActiveMemo())
        m->CutToClipboard();
}
void TScriptIDEEditor::PasteActive() {
    if (TScriptMemo *m = ActiveMemo())
        m->PasteFromClipboard();
}
void TScriptIDEEditor::UndoActive() {
    if (TScriptMemo *m = ActiveMemo())
        m->Undo();
}
bool TScriptIDEEditor::CanUndoActive() const { return ActiveMemo() && ActiveMemo()->CanUndo(); }
void TScriptIDEEditor::DeleteActiveSelection() {
    if (TScriptMemo *m = ActiveMemo())
        m->DeleteSelected();
}
bool TScriptIDEEditor::ClipboardHasText() const { return !Clipboard()->AsText().isEmpty(); }

void TScriptIDEEditor::ToggleCaretBreakPoint() {
    if (TScriptMemo *m = ActiveMemo())
        m->ToggleBreakPoint(m->GetCaretPos().Y);
}

void TScriptIDEEditor::ToggleBookmark(Integer N) {
    TScriptMemo *m = ActiveMemo();
    if (!m)
        return;
    // Bookmarks hold a line number counted from 1, and 0 means unset. With the caret on row 4 an
    // unset bookmark is stored as 5. One already set is removed, wherever the caret stands.
    m->SetBookmark(N, m->Bookmark(N) ? 0 : m->GetCaretPos().Y + 1);
}

void TScriptIDEEditor::GetBreakPointLines(TStrings *List) const {
    for (Integer i = 0; i < PageControl1->PageCount(); ++i) {
        const QString t = Page(i)->Memo->GetBreakPointsText();
        // One entry per page that has breakpoints, its caption before the colon: for page "Unit1"
        // the entry starts with "Unit1:". Pages without breakpoints add nothing.
        if (!t.isEmpty())
            List->Add(Page(i)->Caption() + QLatin1Char(':') + t);
    }
}

void TScriptIDEEditor::AddMessage(const QString &S) {
    ListBox1->Items()->Add(S);
    // Selecting the newest line keeps it in view in the list.
    ListBox1->SetItemIndex(ListBox1->Items()->Count() - 1);
}

// Handles one engine message, already split into fields. The first field is the code: 100 is a
// watch value, 2 is plain text for the list. Other codes expect module, "row:column" and text, and
// move the caret there; code 1 also marks the line and lists the error.
void TScriptIDEEditor::ShowEngineMessage(const QStringList &Fields) {
    if (Fields.isEmpty())
        return;
    // A first field that is no number ends with the conversion error.
    const Integer code = StrToInt(Fields.at(0));
    if (code == 100) {
        // A "|" inside the watched value belongs to the value.
        AddMessage(QStringLiteral("Watch: ") + Fields.mid(1).join(QLatin1Char('|')));
        return;
    }
    if (code == 2) {
        if (Fields.size() >= 2)
            AddMessage(Fields.at(1));
        return;
    }
    // A stop or a compile error with fewer fields than it needs is ignored.
    if (Fields.size() < 4)
        return;
    const QString module = Fields.at(1), text = Fields.at(3);
    const QString pos = Fields.at(2);
    Integer row = 0, col = 0;
    const Integer colon = Integer(pos.indexOf(QLatin1Char(':')));
    // Row and column count from 1. "12:5" gives row 12 and column 5, hence caret row 11 and column
    // 4 below. Unlike the code in the first field, a part that is no number does not raise an
    // error but counts as 0.
    if (colon >= 0) {
        row = StrToIntDef(pos.left(colon).trimmed(), 0);
        col = StrToIntDef(pos.mid(colon + 1).trimmed(), 0);
    }
    // Lets the host open the module if need be. When no page results, a compile error is still
    // listed, just without a marked line.
    TScriptModule *page = FHost ? FHost->OpenModule(module) : nullptr;
    if (page) {
        PageControl1->SetActivePage(page);
        PageControl1Change(this);
        page->Memo->SetCaretPos(col - 1, row - 1);
        page->Memo->ScrollToCaret();
    }
    if (code == 1) {
        if (page) {
            ErrorModule = page->Caption();
            ErrorRow = row;
            // The memo's error line counts from 1, and 0 stands for no mark, as ClearErrorMark
            // sets it.
            page->Memo->FErrorLine = row;
            page->Memo->Invalidate();
        }
        AddMessage(QStringLiteral("Ошибка в модуле %1: %2 в строке: %3 позиции: %4").arg(module, text).arg(row).arg(col));
    }
}

// The marked page is remembered by caption and looked up again, not kept as a pointer, so a page
// closed in the meantime is simply not found.
void TScriptIDEEditor::ClearErrorMark() {
    if (!ErrorModule.isEmpty())
        if (TScriptModule *p = FindPageByCaption(ErrorModule)) {
            p->Memo->FErrorLine = 0;
            p->Memo->Invalidate();
        }
    ErrorModule.clear();
    ErrorRow = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Procedure tree.

void TScriptIDEEditor::Timer1Timer(TObject *) {
    TScriptMemo *m = ActiveMemo();
    if (m && m->TreeOutdated())
        RefreshProcedureTree();
}

// Works in two stages: the scan collects routine headings into a list, and the tree is updated
// after the scan has come through undisturbed. Nodes whose names are still present are kept rather
// than rebuilt.
void TScriptIDEEditor::RefreshProcedureTree() {
    // The scan lets messages run: a second tick waits for this one, and a page closed meanwhile is let go.
    if (FRefreshing)
        return;
    TScriptModule *page = ActiveModule();
    if (!page || !FSeenNames)
        return;
    FRefreshing = true;
    TScriptMemo *memo = page->Memo;
    // Cleared before the scan, not after it, so an edit made while messages run can set it again
    // and lead to another scan.
    memo->SetTreeOutdated(false);
    bool changedMeanwhile = false;
    // Compares addresses and never looks inside page, which may already have been freed when this
    // is called.
    auto pageAlive = [this, page] {
        for (Integer i = 0; i < PageControl1->PageCount(); ++i)
            if (Page(i) == page)
                return true;
        return false;
    };
    FSeenNames->Clear();
    // Line by line with the comment state carried over: the tokens of the whole text, without a copy of it.
    TStrParser parser;
    QString tok, name;
    // A heading is a keyword, a name, then ";", "(" or ":". In "function Sum: Integer" the keyword
    // sets image 2, "Sum" is held as the name, and ":" confirms the pair. "procedure" followed by
    // two words in a row yields nothing.
    enum { Idle, AfterKeyword, AfterName } state = Idle;
    Integer image = 0;
    QElapsedTimer yield;
    yield.start();
    bool alive = true;
    struct TFound {
        QString Name;
        Integer Image;
    };
    std::vector<TFound> found;
    // Writes img only on a match. The numbers are the pictures of the tree nodes, which GoToNode
    // and GetHelpList read back to tell procedures from functions.
    auto isRoutine = [](const QString &t, Integer &img) {
        if (t.compare(QLatin1String("procedure"), Qt::CaseInsensitive) == 0)
            img = 1;
        else if (t.compare(QLatin1String("function"), Qt::CaseInsensitive) == 0)
            img = 2;
        else
            return false;
        return true;
    };
    bool inComment = false;
    // The line count is read afresh in each round, because messages handled during the scan may
    // have changed the text.
    for (Integer line = 0; line < memo->Lines()->Count(); ++line) {
        parser.SetText(memo->Lines()->Get(line));
        parser.SetInComment(inComment);
        for (;;) {
            const TTokenKind k = parser.PeekToken();
            if (k == tokEnd)
                break;
            parser.TakeToken(tok);
            switch (state) {
            case Idle:
                if (k == tokIdent && isRoutine(tok, image))
                    state = AfterKeyword;
                break;
            case AfterKeyword:
                // Spaces between keyword and name do not end the sequence.
                if (k == tokSpaces)
                    break;
                if (k == tokIdent) {
                    name = tok;
                    state = AfterName;
                } else {
                    state = Idle;
                }
                break;
            case AfterName:
                if (k == tokSpaces)
                    break;
                if (k == tokSymbol &&
                    (tok == QLatin1String(";") || tok == QLatin1String("(") || tok == QLatin1String(":")))
                    found.push_back({name, image});
                // The token that ended a name may begin the next routine.
                state = k == tokIdent && isRoutine(tok, image) ? AfterKeyword : Idle;
                break;
            }
        }
        inComment = parser.InComment();
        // The line break between two lines is a token of its own: it ends any sequence.
        state = Idle;
        // Keeps typing responsive on long texts without a message round per token.
        if (yield.elapsed() >= 3) {
            // A local reference keeps the flag itself alive if the window, with its own reference,
            // is destroyed while messages run.
            const std::shared_ptr<bool> windowAlive = FAlive;
            Application->ProcessMessages();
            if (!*windowAlive)
                return; // the window itself went meanwhile
            yield.restart();
            // Any message may have closed or switched the page, so this is settled before memo is
            // touched again. alive separates the two cases: a closed page is left alone, a
            // switched one is marked for another scan.
            if (!pageAlive() || ActiveModule() != page) {
                alive = pageAlive();
                changedMeanwhile = true;
                break;
            }
        }
    }
    if (alive && !changedMeanwhile) {
        TTreeNodes *nodes = page->Tree->Items();
        // One sort at the end instead of one sorted insertion per node.
        nodes->BeginUpdate();
        // Keys are upper case because script names ignore case: "DoIt" and "DOIT" share one node.
        QHash<QString, TTreeNode *> existing;
        for (Integer i = 0; i < nodes->RootCount(); ++i)
            existing.insert(nodes->Root(i)->Text().toUpper(), nodes->Root(i));
        QSet<QString> seen;
        bool added = false;
        for (const TFound &f : found) {
            const QString key = f.Name.toUpper();
            if (!existing.contains(key)) {
                added = true;
                TTreeNode *n = nodes->Add(nullptr, f.Name);
                n->SetImageIndex(f.Image);
                n->SetSelectedIndex(f.Image);
                n->SetStateIndex(f.Image);
                // The new node is registered at once, so a second heading of the same name, such
                // as a forward declaration and its body, does not create another.
                existing.insert(key, n);
            }
            if (!seen.contains(key)) {
                seen.insert(key);
                FSeenNames->Add(f.Name);
            }
        }
        // Removes routines that are gone from the text. It runs backwards because deleting a root
        // shifts the ones after it.
        for (Integer i = nodes->RootCount() - 1; i >= 0; --i)
            if (!seen.contains(nodes->Root(i)->Text().toUpper()))
                nodes->Delete(nodes->Root(i));
        nodes->EndUpdate();
        // A tree that only lost nodes is still in order.
        if (added)
            page->Tree->AlphaSort();
    } else if (alive) {
        // Switched pages meanwhile: the scan starts again next time.
        memo->SetTreeOutdated(true);
    }
    FRefreshing = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Find and replace.

void TScriptIDEEditor::ShowFindDialog(TObject *) {
    // Selected text becomes the text to search for; without a selection the dialog keeps what it
    // held before.
    if (TScriptMemo *m = ActiveMemo(); m && m->HasSelection())
        FindDialog1->SetFindText(m->GetSelText());
    FindDialog1->Execute();
}

void TScriptIDEEditor::ShowReplaceDialog(TObject *) {
    if (TScriptMemo *m = ActiveMemo(); m && m->HasSelection())
        ReplaceDialog1->SetFindText(m->GetSelText());
    ReplaceDialog1->Execute();
}

// Serves both dialogs: a replace dialog is also a find dialog, so the cast accepts either. The
// options go to the memo before the search because FindText receives the text alone.
void TScriptIDEEditor::FindDialog1Find(TObject *Sender) {
    auto *d = dynamic_cast<TFindDialog *>(Sender);
    TScriptMemo *m = ActiveMemo();
    if (!d || !m)
        return;
    m->FFindOptions = d->Options();
    if (!m->FindText(d->FindText()))
        MessageBox(HandleAllocated() ? Handle() : nullptr, d->FindText() + QStringLiteral(" не найден"),
                   QStringLiteral("Результат поиска"), MB_ICONWARNING);
}

void TScriptIDEEditor::ReplaceDialog1Replace(TObject *) {
    TScriptMemo *m = ActiveMemo();
    if (!m)
        return;
    // A single replacement changes the current selection and does not search, so the user finds a
    // match first. Replacing everything asks for confirmation before any text changes.
    if (!ReplaceDialog1->Options().Contains(frReplaceAll)) {
        m->ReplaceSelection(ReplaceDialog1->ReplaceText());
        return;
    }
    if (MessageBox(HandleAllocated() ? Handle() : nullptr, QStringLiteral("Заменить всё?"), QStringLiteral("Замена"),
                   MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    m->FFindOptions = ReplaceDialog1->Options();
    m->Deselect();
    const QString what = ReplaceDialog1->FindText(), with = ReplaceDialog1->ReplaceText();
    // The search goes on after each replacement, so a replacement holding the text is not replaced again; an empty
    // replacement leaves the text as it is and the selection moves on to the next match.
    while (m->FindText(what))
        m->ReplaceSelection(with);
}

// ---------------------------------------------------------------------------------------------------------------
// Page menu.

void TScriptIDEEditor::MemoMenuPopup(TObject *) {
    TScriptMemo *m = ActiveMemo();
    NSaveTextToFile->SetEnabled(m && m->HasSelection());
}

void TScriptIDEEditor::NModuleCursorOpenClick(TObject *) {
    TScriptMemo *m = ActiveMemo();
    if (!m || !FHost)
        return;
    const QString w = m->GetWordAtCaret();
    if (!w.isEmpty())
        FHost->OpenModule(w);
}

void TScriptIDEEditor::N1Click(TObject *) { CutActive(); }
void TScriptIDEEditor::N2Click(TObject *) { CopyActive(); }
void TScriptIDEEditor::N3Click(TObject *) { PasteActive(); }
void TScriptIDEEditor::N8Click(TObject *) {
    if (TScriptMemo *m = ActiveMemo())
        m->IndentLines();
}

void TScriptIDEEditor::NSaveTextToFileClick(TObject *) {
    TScriptMemo *m = ActiveMemo();
    if (!m)
        return;
    TSaveDialog d(nullptr);
    d.SetDefaultExt(QStringLiteral("txt"));
    d.SetFilter(QStringLiteral("Text files (*.txt)|*.TXT"));
    if (!d.Execute())
        return;
    // Going through a string list ends the last line with a line break too: a selected "abc" is
    // written as "abc" and a line break.
    TStringList l;
    l.SetText(m->GetSelText());
    l.SaveToFile(d.FileName());
}

void TScriptIDEEditor::NPasteTextFromFileClick(TObject *) {
    TScriptMemo *m = ActiveMemo();
    if (!m)
        return;
    TOpenDialog d(nullptr);
    d.SetDefaultExt(QStringLiteral("txt"));
    d.SetFilter(QStringLiteral("Text files (*.txt)|*.TXT"));
    if (!d.Execute())
        return;
    // The text read back likewise ends with a line break, even if the file's last line had none.
    // An empty file inserts nothing.
    TStringList l;
    l.LoadFromFile(d.FileName());
    const QString t = l.Text();
    if (!t.isEmpty())
        m->InsertText(t);
}

// Adds the selected text to the word list file in the program folder, unless it is already there.
void TScriptIDEEditor::N10Click(TObject *) {
    TScriptMemo *m = ActiveMemo();
    if (!m || !FHost)
        return;
    const QString file = FHost->ProgramFolder() + QStringLiteral("/HelpList.txt");
    TStringList l;
    l.LoadFromFile(file);
    const QString sel = m->HasSelection() ? m->GetSelText() : QString();
    if (l.IndexOf(sel) < 0) {
        l.Add(sel);
        l.SaveToFile(file);
        // GetHelpList takes its general words from the styler, so handing it the extended list is
        // what brings the new entry into completion without a restart.
        if (TScriptMemoStyler *s = FHost->Styler())
            s->SetHelpStringList(&l);
    }
}

void TScriptIDEEditor::N16Click(TObject *) { ListBox1->Items()->Clear(); }
