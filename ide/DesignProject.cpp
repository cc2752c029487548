/*
 * Runs the designer's project window around a tree whose root nodes are the module categories and
 * whose child nodes are the modules, each child owning a heap record with its form text and
 * script. Reading a project file fills those records, opening a module turns its record into
 * designed objects and a code editor page, and saving gathers the records back in tree order. A
 * save reads the records alone, so edits in open pages have to be stored into them first.
 * CloseProject gives no result: a caller tests FProjectOpen afterwards, and finding it still set
 * means the close was refused. The code editor is freed before the designed modules and the
 * records, because its pages were opened on them.
 */
#include "ide/DesignProject.h"

#include "controls/ExStdCtrls.h"
#include "designer/Inspector.h"
#include "ide/DesignerSettings.h"
#include "ide/MDialog.h"
#include "ide/ScriptEditor.h"
#include "ide/ScriptMemoStyler.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/WinApi.h"
#include "shared/ProjectFile.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

QV_UNIT(DesignProject)

TDesProjectForm *DesProjectForm = nullptr;

// The result is null when there is no project window and also when no window has become active
// yet, so a caller has to test it. The active window may be the code editor as well as a designed
// form.
TDesignerHook *ActiveDesignerHook() {
    TCustomForm *active = DesProjectForm ? DesProjectForm->FActiveWindow : nullptr;
    return active ? TFormDesigner::HookOf(active) : nullptr;
}

namespace {

// The position is the category number used throughout: FCategoryNodes, the menu item tags and the
// category arrays of the project file share it. Reordering these captions would therefore relabel
// modules of existing projects.
const char16_t *const CategoryCaptions[ModuleCategoryCount] = {u"Основные", u"Справочники", u"Документы",
                                                                u"Вспомогательные", u"Отчеты"};

// The code editor window's view of the project: everything goes to the project window or through it.
class TProjectEditorHost : public IScriptEditorHost {
public:
    // The form owns this host through FEditorHost, so the bare pointer stays valid as long as the
    // host does. The form's destructor frees an editor that uses the host before the members go.
    explicit TProjectEditorHost(TDesProjectForm *Form) : F(Form) {}
    TScriptModule *OpenModule(const QString &Name) override { return F->OpenModule(Name); }
    bool StorePage(TScriptModule *Page) override { return F->StorePage(Page); }
    void SetActiveWindow(TCustomForm *Window) override { F->FActiveWindow = Window; }
    TCustomForm *ActiveWindow() override { return F->FActiveWindow; }
    void AddWindowItem(const QString &Caption) override {
        if (IDesMainWindow *m = F->MainWindowLink())
            m->AddWindowItem(Caption);
    }
    void RemoveWindowItem(const QString &Caption) override {
        if (IDesMainWindow *m = F->MainWindowLink())
            m->RemoveWindowItem(Caption);
    }
    QStringList ModuleNames() override { return F->ModuleNames(); }
    QString ProgramFolder() override { return F->ProgramFolder(); }
    TScriptMemoStyler *Styler() override { return F->Styler; }
    TCustomImageList *TreeImages() override { return F->ImageList1; }
    // Without a main window the answer is null, as for the break point action and the main form
    // below, so the editor has to work without them.
    TCustomImageList *MenuImages() override {
        IDesMainWindow *m = F->MainWindowLink();
        return m ? m->MenuImages() : nullptr;
    }
    TBasicAction *BreakPointAction() override {
        IDesMainWindow *m = F->MainWindowLink();
        return m ? m->BreakPointAction() : nullptr;
    }
    TCustomForm *MainWindow() override {
        IDesMainWindow *m = F->MainWindowLink();
        return m ? m->MainForm() : nullptr;
    }
    bool IsDesignModified(TCustomForm *HostForm) override { return F->FormsDesigner->IsModified(HostForm); }
    std::vector<TComponent *> DesignedModules() override { return F->FormsDesigner->Modules(); }
    void FreeModuleEditors() override {}

private:
    TDesProjectForm *F;
};

// The project window's pictures, drawn here: 0 category, 1 procedure, 2 function, 3 designed module, 4 unit,
// 5 move, 6 unused, 7 "..." (back to the categories); the database tools use 37 field, 41 data source, 49 view,
// 50 stored procedure, 51 table, 52 column or output parameter, 53 input parameter. The numbers between are empty.
constexpr int TreeImageCount = 54;
// The picture starts as solid fuchsia, which BuildImages masks out, so whatever a case leaves
// unpainted is transparent. Antialiasing stays off because blended edge pixels would no longer
// equal the mask colour and would show as a pink fringe. An index with no case gives a wholly
// transparent picture.
QImage TreeImage(int Index) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0, 0, 0);
    switch (Index) {
    case 0: { // a folder
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(255, 214, 90));
        // With a one-pixel pen drawRect covers one pixel more than the width and height given:
        // this one spans columns 1 to 14 and rows 4 to 13. The fillRect calls and the rectangles
        // drawn without a pen cover exactly the size given.
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    }
    case 1:
    case 2: { // a procedure (green) or a function (blue) mark
        p.setPen(ink);
        p.setBrush(Index == 1 ? QColor(0, 160, 0) : QColor(0, 64, 200));
        if (Index == 1)
            p.drawRect(3, 3, 9, 9);
        else
            p.drawEllipse(3, 3, 9, 9);
        break;
    }
    case 3: { // a window: title bar and client
        p.setPen(ink);
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(1, 2, 13, 11);
        p.fillRect(2, 3, 12, 3, QColor(0, 0, 128));
        p.fillRect(4, 8, 6, 2, QColor(192, 192, 192));
        break;
    }
    case 4: { // a sheet with text lines
        p.setPen(ink);
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(3, 1, 10, 13);
        // Gives four lines, at rows 4, 6, 8 and 10, inside a sheet that ends at row 14.
        for (int y = 4; y <= 11; y += 2)
            p.drawLine(5, y, 11, y);
        break;
    }
    case 5: { // an arrow to the right
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawRect(2, 6, 7, 4);
        QPainterPath head;
        head.moveTo(8, 2);
        head.lineTo(14, 8);
        head.lineTo(8, 14);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    case 7: { // three dots
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (int x : {2, 7, 12})
            p.drawRect(x, 10, 2, 2);
        break;
    }
    case 37:   // a field: a small cell with a value bar
    case 52: { // a column or an output parameter: the same cell
        p.setPen(ink);
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(2, 4, 11, 7);
        p.fillRect(4, 7, 6, 2, Index == 37 ? QColor(0, 0, 128) : QColor(0, 128, 128));
        break;
    }
    case 41: { // a data source: a cylinder
        p.setPen(ink);
        p.setBrush(QColor(255, 214, 90));
        p.drawRect(3, 4, 9, 9);
        // Drawn after the body so that its fill hides the body's straight top edge at row 4; the
        // ellipse spans rows 2 to 6.
        p.drawEllipse(3, 2, 9, 4);
        break;
    }
    case 49:   // a view: a grid with a blue head
    case 51: { // a table: a grid with a navy head
        p.setPen(ink);
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(1, 2, 13, 11);
        p.fillRect(2, 3, 12, 3, Index == 49 ? QColor(0, 128, 255) : QColor(0, 0, 128));
        p.drawLine(1, 9, 14, 9);
        // Starts at row 6, directly under the head, which fills rows 3 to 5.
        p.drawLine(7, 6, 7, 13);
        break;
    }
    case 50: { // a stored procedure: a gear-like square with a dot
        p.setPen(ink);
        p.setBrush(QColor(192, 0, 0));
        p.drawRect(3, 3, 9, 9);
        p.fillRect(7, 7, 2, 2, QColor(255, 255, 255));
        break;
    }
    case 53: { // an input parameter: an arrow into a cell
        p.setPen(ink);
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(7, 4, 7, 7);
        // The shaft crosses the cell's left edge at column 7 and ends at column 9, so the tip lies
        // inside the cell; it is drawn after the cell or the fill would cover it.
        p.drawLine(1, 7, 9, 7);
        p.drawLine(6, 4, 9, 7);
        p.drawLine(6, 10, 9, 7);
        break;
    }
    default:
        break;
    }
    return img;
}

// Level 0 holds the categories, so anything deeper is a module. Null is refused too, which lets
// callers pass the result of Selected or GetNodeAt directly.
bool IsModuleNode(TTreeNode *Node) { return Node && Node->Level() > 0; }

} // namespace

// The unit named in the uses clause is the module CreateNewProject adds next to Main, so the two
// names have to change together.
QString MainProgramTemplate() {
    return QStringLiteral("uses 'Главная_форма';\r\n\r\nbegin\r\n  MainForm := CreateForm(Application, 'MainForm');\r\n"
                          "end.");
}

// For the name Form2 the script begins "var Form2: TForm;". The name is inserted as given, so it
// has to be an identifier the script language accepts.
QString FormScriptTemplate(const QString &Name) {
    return QStringLiteral("var ") + Name + QStringLiteral(": TForm;\r\n\r\n{@$-$@}\r\n\r\nbegin\r\n\r\nend.");
}

// Looks for forbidden characters and nothing else: "My form" fails on its space while "My_form"
// passes. An empty name passes as well, and whether the name is already taken is not examined
// here.
bool IsValidModuleName(const QString &Name) {
    static const QString forbidden = QStringLiteral(" ;,:+/|\\*&^#@!~'\"");
    for (QChar c : Name)
        if (forbidden.contains(c))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The window.

TDesProjectForm::TDesProjectForm(TComponent *AOwner, IDesMainWindow *MainWindow)
    : TForm(AOwner, 0), FMainWindow(MainWindow), FEditorHost(std::make_unique<TProjectEditorHost>(this)) {
    // The global is set first, so code that runs while the window is being built already finds it.
    // FormCreate has to follow BuildWindow because it reads the category nodes added there.
    DesProjectForm = this;
    BuildWindow();
    FormCreate(this);
}

TDesProjectForm::~TDesProjectForm() {
    // The editor reaches back to this window through its host and its pages were opened on
    // designed modules, so it goes while both still exist. The tree and the designer are owned
    // components, freed by the base destructor after this body, which is why ClearProject can
    // still use them.
    FreeCodeEditor();
    FormDestroy(this);
    // The records are plain data of the nodes, and the designed modules belong to the application: both go with
    // the window that keeps them.
    ClearProject();
    // Compared first so that the global is left alone when it already names another window.
    if (DesProjectForm == this)
        DesProjectForm = nullptr;
}

void TDesProjectForm::BuildImages() {
    ImageList1 = new TImageList(this);
    ImageList1->SetName(QStringLiteral("ImageList1"));
    ImageList1->SetSize(16, 16);
    // The blank pictures are added too, because a position in the list must equal the index
    // TreeImage takes. Without them picture 37 would land at position 7, after the seven drawn
    // ones before it.
    for (int i = 0; i < TreeImageCount; ++i) {
        TBitmap bmp;
        bmp.SetImage(TreeImage(i));
        ImageList1->AddMasked(&bmp, clFuchsia);
    }
}

void TDesProjectForm::BuildWindow() {
    SetName(QStringLiteral("DesProjectForm"));
    SetCaption(QStringLiteral("Объекты"));
    SetBorderStyle(bsSizeToolWin);
    Font()->SetName(QStringLiteral("MS Sans Serif"));
    Font()->SetSize(8);
    SetBounds(0, 110, 240, 560);
    // The images come before the popup menu and the tree, which are both handed the list below.
    BuildImages();

    FormsDesigner = new TFormDesigner(this);
    FormsDesigner->SetName(QStringLiteral("FormsDesigner"));
    FormsDesigner->SetGridStep(4);
    FormsDesigner->SetGridColor(clBlack);
    FormsDesigner->SetDrawGrid(true);
    FormsDesigner->SetRestrictLines(true);
    FormsDesigner->SetRestrictLinesColor(clBlue);
    FormsDesigner->IsObjNameExist = [this](QString Name) { return FormsDesignerIsObjNameExist(Name); };
    // Until the designer's handlers are wired, a designed form and the code editor still say which is active.
    FormsDesigner->OnActiveatDesForm = [this](TObject *Sender) {
        // A sender that is not a form leaves the previously active window in place.
        if (auto *f = dynamic_cast<TCustomForm *>(Sender))
            FActiveWindow = f;
    };

    Styler = new TScriptMemoStyler(this);
    Styler->SetName(QStringLiteral("Styler"));
    // The styles and word lists the pages use until the program folder's lists replace them.
    Styler->ApplyScriptDefaults();

    ObjPopupMenu = new TPopupMenu(this);
    ObjPopupMenu->SetName(QStringLiteral("ObjPopupMenu"));
    ObjPopupMenu->SetImages(ImageList1);
    NPerenos = new TMenuItem(this);
    NPerenos->SetName(QStringLiteral("NPerenos"));
    NPerenos->SetCaption(QStringLiteral("Переместить в"));
    NPerenos->SetImageIndex(5);
    ObjPopupMenu->Items()->Add(NPerenos);
    static const char *const itemNames[ModuleCategoryCount] = {"NOsn", "NSprav", "NDoc", "NVspom", "NOtch"};
    // The five items share one handler, which tells them apart by the tag: it holds the category
    // number the selected module is to move to.
    for (int t = 0; t < ModuleCategoryCount; ++t) {
        auto *item = new TMenuItem(this);
        item->SetName(QString::fromLatin1(itemNames[t]));
        item->SetCaption(QString::fromUtf16(CategoryCaptions[t]));
        item->SetTag(t);
        item->OnClick = [this](TObject *s) { NOsnPerenosClick(s); };
        NPerenos->Add(item);
        NPerenosItems[size_t(t)] = item;
    }

    DesForm__Popup = new TPopupMenu(this);
    DesForm__Popup->SetName(QStringLiteral("DesForm__Popup"));

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName(QStringLiteral("StatusBar1"));
    StatusBar1->SetParent(this);

    TreeObj = new TTreeView(this);
    TreeObj->SetName(QStringLiteral("TreeObj"));
    TreeObj->SetParent(this);
    TreeObj->SetAlign(alTop);
    TreeObj->SetHeight(213);
    TreeObj->SetReadOnly(true);
    TreeObj->SetDragMode(dmAutomatic);
    // Lets a right click pick the node under the pointer, so the popup menu's handler, which works
    // on the selected node, moves the module that was clicked.
    TreeObj->SetRightClickSelect(true);
    TreeObj->SetImages(ImageList1);
    TreeObj->SetPopupMenu(ObjPopupMenu);
    // The handlers are attached before the categories are added, so they also run for those.
    // TreeObjAddition passes over level 0, which matters because FCategoryNodes is still unfilled
    // at that point.
    TreeObj->OnAddition = [this](TObject *s, TTreeNode *n) { TreeObjAddition(s, n); };
    TreeObj->OnDeletion = [this](TObject *s, TTreeNode *n) { TreeObjDeletion(s, n); };
    TreeObj->OnDragDrop = [this](TObject *s, TObject *src, Integer x, Integer y) { TreeObjDragDrop(s, src, x, y); };
    TreeObj->OnDragOver = [this](TObject *s, TObject *src, Integer x, Integer y, TDragState st, bool &a) {
        TreeObjDragOver(s, src, x, y, st, a);
    };
    TreeObj->OnKeyDown = [this](TObject *s, Word &k, TShiftState sh) { TreeObjKeyDown(s, k, sh); };
    TreeObj->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
        TreeObjMouseDown(s, b, sh, x, y);
    };
    // The categories are added in number order and the top level is not sorted afterwards, so the
    // index of a root node is its category number. UpdateCategoryCaption and FormCreate rely on
    // that.
    for (int c = 0; c < ModuleCategoryCount; ++c) {
        TTreeNode *n = TreeObj->Items()->Add(nullptr, QString::fromUtf16(CategoryCaptions[c]));
        n->SetImageIndex(0);
        n->SetSelectedIndex(0);
    }

    Splitter1 = new TSplitter(this);
    Splitter1->SetName(QStringLiteral("Splitter1"));
    Splitter1->SetParent(this);
    Splitter1->SetAlign(alTop);
    // Controls aligned to the same edge are stacked by their position, so the splitter is placed
    // just under the tree and the panel below is placed just under the splitter. Left at the top,
    // they could end up above the tree.
    Splitter1->SetTop(TreeObj->Top() + TreeObj->Height());
    Splitter1->SetHeight(3);

    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetTop(Splitter1->Top() + Splitter1->Height());
    Panel1->SetHeight(24);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QString());
    ComboBox1 = new TButtonEdit(this);
    ComboBox1->SetName(QStringLiteral("ComboBox1"));
    ComboBox1->SetParent(Panel1);
    ComboBox1->SetAlign(alClient);
    ComboBox1->SetEditStyle(ExStdCtrls::esCombo);
    ComboBox1->SetReadOnly(true);
    ComboBox1->SetColor(TColor(16310998));

    TabControl1 = new TTabControl(this);
    TabControl1->SetName(QStringLiteral("TabControl1"));
    TabControl1->SetParent(this);
    TabControl1->SetAlign(alClient);
    TabControl1->Tabs()->Add(QStringLiteral("Свойства"));
    TabControl1->Tabs()->Add(QStringLiteral("События"));

    Inspector = new TInspector(this);
    Inspector->SetName(QStringLiteral("Inspector"));
    Inspector->SetParent(TabControl1);
    Inspector->SetAlign(alClient);
    Inspector->SetSelectedColor(clInactiveCaptionText);
    Inspector->SetSelectedFrameColor(clBackground);
    FormsDesigner->SetInspector(Inspector);

    BuildHandlers();
    OnShow = [this](TObject *s) { FormShow(s); };
}

void TDesProjectForm::FormCreate(TObject *) {
    FOptions = new TProjOptions(this);
    FActiveWindow = nullptr;
    FModified = false;
    // The user's home folder stands for the drive root the save dialog starts in.
    FProjectDir = QDir::homePath();
    LoadEditorWordLists(ProgramFolder(), Styler);
    // The cached pointers stay valid for the life of the window, since the deleting code here
    // removes module nodes and leaves the categories alone.
    for (int c = 0; c < ModuleCategoryCount; ++c)
        FCategoryNodes[size_t(c)] = TreeObj->Items()->Root(c);
}

// This runs at each show, so the FProjectOpen test keeps a window that was hidden and shown again
// from replacing the project in it. A first command line argument also prevents the blank project.
void TDesProjectForm::FormShow(TObject *) {
    ComboBox1->SetColor(TColor(16310998));
    if (!FProjectOpen && ParamStr(1).isEmpty())
        CreateNewProject();
}

// The pointer is cleared after the free, so a second call does nothing.
void TDesProjectForm::FormDestroy(TObject *) {
    if (FOptions) {
        FOptions->Picture()->Assign(nullptr);
        FOptions->Free();
        FOptions = nullptr;
    }
}

QString TDesProjectForm::ProgramFolder() const {
    QString dir = FMainWindow ? FMainWindow->ExeDir() : QString();
    if (dir.isEmpty())
        dir = ExeFolder();
    // Turns "/opt/app//" into "/opt/app". The length test keeps a lone "/", which would otherwise
    // become an empty path.
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    return dir;
}

// The path is kept by the main window, not here. Without a main window this gives an empty string
// and SetProjectFile has no effect.
QString TDesProjectForm::ProjectFile() const { return FMainWindow ? FMainWindow->ProjectFile() : QString(); }

void TDesProjectForm::SetProjectFile(const QString &Path) {
    if (FMainWindow)
        FMainWindow->SetProjectFile(Path);
}

// Names come in category order and, within a category, in the order the tree shows them.
QStringList TDesProjectForm::ModuleNames() const {
    QStringList names;
    for (TTreeNode *category : FCategoryNodes)
        for (Integer i = 0; i < category->Count(); ++i)
            names << category->Item(i)->Text();
    return names;
}

void TDesProjectForm::SetProjectName(const QString &Name) {
    FProjectName = Name;
    if (FMainWindow)
        FMainWindow->UpdateCaption();
}

// ---------------------------------------------------------------------------------------------------------------
// The tree.

TNodeObject *TDesProjectForm::NodeRecord(TTreeNode *Node) {
    // The cast is unchecked, so node data in this tree must be a TNodeObject or null. Category
    // nodes are added without data and give null.
    return Node ? static_cast<TNodeObject *>(Node->Data()) : nullptr;
}

// Climbs to the root, so a category node gives its own number and a module gives that of its
// category: the node "Документы" and a module under it both give 2. Null gives -1, which callers
// use to refuse a drop on empty space.
Integer TDesProjectForm::CategoryOf(TTreeNode *Node) const {
    if (!Node)
        return -1;
    while (Node->Parent())
        Node = Node->Parent();
    for (int c = 0; c < ModuleCategoryCount; ++c)
        if (FCategoryNodes[size_t(c)] == Node)
            return c;
    return -1;
}

// Case is ignored, so "main" finds "Main". Should two categories hold the same name, the node in
// the lower-numbered category is returned.
TTreeNode *TDesProjectForm::FindModuleNode(const QString &Name) const {
    for (TTreeNode *category : FCategoryNodes)
        for (Integer i = 0; i < category->Count(); ++i)
            if (CompareText(category->Item(i)->Text(), Name) == 0)
                return category->Item(i);
    return nullptr;
}

// The record made here belongs to the node, but the tree does not free it: code that deletes a
// module node has to delete its record first. Category is used as an index unchecked and must lie
// between 0 and ModuleCategoryCount - 1. Adding the node also fires TreeObjAddition, which
// refreshes the count in the category caption.
TTreeNode *TDesProjectForm::AddModuleNode(Integer Category, const QString &Name, const QString &FormText,
                                          const QString &Script) {
    auto *record = new TNodeObject{FormText, Script};
    TTreeNode *node = TreeObj->Items()->AddChildObject(FCategoryNodes[size_t(Category)], Name, record);
    // A module without form text is a plain unit and gets picture 4; one with form text, a data
    // module included, gets picture 3.
    const Integer image = FormText.isEmpty() ? 4 : 3;
    node->SetImageIndex(image);
    node->SetSelectedIndex(image);
    node->SetStateIndex(image);
    return node;
}

// The false argument limits the sort to the direct children of the category.
void TDesProjectForm::SortCategory(Integer Category) { FCategoryNodes[size_t(Category)]->AlphaSort(false); }

void TDesProjectForm::MoveModuleNode(TTreeNode *Node, Integer Category) {
    // Remembered before the move, because afterwards Parent is the new category and the old
    // caption would keep its stale count. The record travels with the node as its data.
    TTreeNode *from = Node->Parent();
    Node->MoveTo(FCategoryNodes[size_t(Category)], naAddChild);
    UpdateCategoryCaption(from);
    UpdateCategoryCaption(FCategoryNodes[size_t(Category)]);
    FModified = true;
    SortCategory(Category);
}

void TDesProjectForm::UpdateCategoryCaption(TTreeNode *Node) {
    if (!Node)
        return;
    // A category or any node below it is accepted; the loop then climbs on to the root.
    TTreeNode *category = Node->Level() == 0 ? Node : Node->Parent();
    while (category->Parent())
        category = category->Parent();
    const Integer index = category->Index();
    if (index < 0 || index >= ModuleCategoryCount)
        return;
    // TreeObjDeletion comes here while its node is still among the children. With five children,
    // one of them being deleted, the caption has to show 4.
    Integer count = category->Count();
    // A node being deleted is still counted.
    for (Integer i = 0; i < category->Count(); ++i)
        if (category->Item(i)->Deleting())
            --count;
    // Built from the constant caption and not from the current text, so a repeated update gives
    // "Документы(4)" and not a second pair of brackets.
    category->SetText(QString::fromUtf16(CategoryCaptions[index]) + QLatin1Char('(') + QString::number(count) +
                      QLatin1Char(')'));
}

void TDesProjectForm::TreeObjAddition(TObject *, TTreeNode *Node) {
    if (Node && Node->Level() > 0)
        UpdateCategoryCaption(Node);
}

void TDesProjectForm::TreeObjDeletion(TObject *, TTreeNode *Node) {
    // The parent is passed because it is the node that stays.
    if (Node && Node->Level() > 0 && Node->Parent())
        UpdateCategoryCaption(Node->Parent());
}

// A double click arrives as a mouse press with ssDouble in the shift state. The node is taken from
// the pointer's position, so a double click on empty space opens nothing even when a module is
// selected.
void TDesProjectForm::TreeObjMouseDown(TObject *, TMouseButton, TShiftState Shift, Integer X, Integer Y) {
    if (!Shift.Contains(ssDouble))
        return;
    TTreeNode *node = TreeObj->GetNodeAt(X, Y);
    if (IsModuleNode(node))
        OpenModule(node->Text());
}

void TDesProjectForm::TreeObjKeyDown(TObject *, Word &Key, TShiftState) {
    if (Key != VK_DELETE)
        return;
    TTreeNode *node = TreeObj->Selected();
    if (!IsModuleNode(node) || node->Text() == QStringLiteral("Main"))
        return;
    // A module with an open page is not deleted, because the page would be left without a record
    // to be stored into. The user has to close the page first.
    if (ScriptIDEEditor)
        for (Integer i = 0; i < ScriptIDEEditor->PageCount(); ++i)
            if (ScriptIDEEditor->Page(i)->Caption() == node->Text()) {
                Application->MessageBox(QStringLiteral("Объект используется приложением"),
                                        QStringLiteral("Удаление модуля"), MB_OK | MB_ICONWARNING);
                return;
            }
    if (Application->MessageBox(QStringLiteral("Удалить узел"), QStringLiteral("удаление"), MB_YESNO) != IDYES)
        return;
    // The record is freed by hand, and the data is cleared before Delete, since Delete fires
    // TreeObjDeletion and no handler should meet a pointer to a freed record.
    delete NodeRecord(node);
    node->SetData(nullptr);
    node->Delete();
    FModified = true;
}

void TDesProjectForm::NOsnPerenosClick(TObject *Sender) {
    auto *item = dynamic_cast<TMenuItem *>(Sender);
    TTreeNode *node = TreeObj->Selected();
    if (!item || !IsModuleNode(node))
        return;
    const Integer target = item->Tag();
    if (target < 0 || target >= ModuleCategoryCount)
        return;
    if (node->Text() == QStringLiteral("Main") || node->Text() == QStringLiteral("Главная_форма"))
        return;
    // Choosing the category the module is already in changes nothing, so the project is not marked
    // modified and no save question follows.
    if (CategoryOf(node) == target)
        return;
    MoveModuleNode(node, target);
}

void TDesProjectForm::TreeObjDragOver(TObject *, TObject *Source, Integer X, Integer Y, TDragState,
                                      bool &Accept) {
    // Refusal is the starting value, so each early return below refuses the drop.
    Accept = false;
    if (Source != TreeObj)
        return;
    TTreeNode *selected = TreeObj->Selected();
    if (!IsModuleNode(selected) || selected->Text() == QStringLiteral("Main") ||
        selected->Text() == QStringLiteral("Главная_форма"))
        return;
    TTreeNode *over = TreeObj->GetNodeAt(X, Y);
    // Any row stands for its category, so a module can be dropped on another module as well as on
    // a category. From category 1, a row in category 2 is accepted and another row in category 1
    // is not.
    Accept = over && CategoryOf(over) != CategoryOf(selected);
}

void TDesProjectForm::TreeObjDragDrop(TObject *, TObject *Source, Integer X, Integer Y) {
    if (Source != TreeObj)
        return;
    TTreeNode *selected = TreeObj->Selected();
    if (!IsModuleNode(selected) || CompareText(selected->Text(), QStringLiteral("Main")) == 0 ||
        CompareText(selected->Text(), QStringLiteral("Главная_форма")) == 0)
        return;
    // Only the label, the icon and the indent count as a target; a drop on the blank space to the
    // right of a label is ignored although a node is found at that height.
    const THitTests hit = TreeObj->GetHitTestInfoAt(X, Y);
    if (!(hit.Contains(htOnLabel) || hit.Contains(htOnIcon) || hit.Contains(htOnIndent)))
        return;
    TTreeNode *over = TreeObj->GetNodeAt(X, Y);
    // A missing node gives -1 here, so the test below covers it too.
    const Integer target = CategoryOf(over);
    if (target < 0 || target == CategoryOf(selected))
        return;
    MoveModuleNode(selected, target);
}

// ---------------------------------------------------------------------------------------------------------------
// Projects.

void TDesProjectForm::ClearProject() {
    for (TTreeNode *category : FCategoryNodes) {
        TreeObj->Items()->BeginUpdate();
        // The last child is removed on each pass until the count reaches zero. As in
        // TreeObjKeyDown, the record goes first and the data is cleared before the node is
        // deleted.
        while (category->Count() > 0) {
            TTreeNode *node = category->Item(category->Count() - 1);
            delete NodeRecord(node);
            node->SetData(nullptr);
            node->Delete();
        }
        TreeObj->Items()->EndUpdate();
        UpdateCategoryCaption(category);
    }
    // A copy is walked, last entry first, because freeing a module changes the designer's own
    // list. Each pointer is only compared with the current list until it is found there, so one
    // that has already gone is not dereferenced.
    const std::vector<TComponent *> modules = FormsDesigner->Modules();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        const auto &now = FormsDesigner->Modules();
        // Freeing one module may free another (a data module's host form goes with it).
        if (std::find(now.begin(), now.end(), *it) != now.end())
            (*it)->Free();
    }
}

void TDesProjectForm::FreeCodeEditor() {
    // The editor is a global, so its host is compared: an editor that serves another host is left
    // alone.
    if (ScriptIDEEditor && ScriptIDEEditor->Host() == FEditorHost.get())
        ScriptIDEEditor->Free();
}

void TDesProjectForm::CreateNewProject() {
    CloseProject();
    // Still open means a page would not close, the user cancelled or the save did not happen; the
    // old project then stays as it is.
    if (FProjectOpen)
        return;
    FreeCodeEditor();
    FOptions->SetTitle(QString());
    FOptions->Picture()->Assign(nullptr);
    FProjectOpen = true;
    SetProjectName(QStringLiteral("NewProject"));
    FModified = false;
    ClearProject();
    AddModuleNode(mcBasic, QStringLiteral("Main"), QString(), MainProgramTemplate());
    TTreeNode *main = AddModuleNode(mcBasic, QStringLiteral("Главная_форма"), QString(), QString());
    // The form's page is stored into it at once, which gives it the form text.
    main->SetImageIndex(3);
    main->SetSelectedIndex(3);
    main->SetStateIndex(3);
    FCategoryNodes[mcBasic]->Expand(false);
    AddNewForm(true);
    // Cleared again after the form is added, so that an untouched new project closes without a
    // save question.
    FModified = false;
}

void TDesProjectForm::OpenModuleOrProject() {
    // The same command does two things: with a project open it picks one of its modules, otherwise
    // it picks a project file.
    if (FProjectOpen) {
        TModuleDialog dialog(this);
        dialog.SetMode(0);
        if (dialog.Execute())
            OpenModule(dialog.GetModuleName());
        return;
    }
    TOpenDialog dialog(this);
    dialog.SetDefaultExt(QStringLiteral("xmd"));
    dialog.SetFilter(QStringLiteral("Документы XMD (*.xmd)|*.XMD"));
    if (dialog.Execute())
        OpenProjectFile(dialog.FileName());
}

void TDesProjectForm::OpenProjectFile(const QString &Path) {
    if (FProjectOpen) {
        CloseProject();
        // The project on screen would not close, so the new file is not read at all.
        if (FProjectOpen) {
            Application->MessageBox(QStringLiteral("Действие отменено пользователем"), Path,
                                    MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    FreeCodeEditor();
    // Set before anything is read; the catch block below clears it again when reading fails.
    FProjectOpen = true;
    SetProjectFile(Path);
    // The project in use is kept out of the history. Its path is added when it is closed or when
    // it is saved under another path.
    if (FMainWindow)
        FMainWindow->RemoveHistoryItem(Path);
    // For "Sales.xmd" the project name becomes "Sales".
    SetProjectName(ChangeFileExt(ExtractFileName(Path), QString()));
    FProjectDir = ExtractFileDir(Path);
    try {
        const QStringList lines = ProjectFile::LoadLines(Path);
        const ProjectFile::TDesignerProject project =
            ProjectFile::ReadDesignerProject(lines, [this](const QString &Text) {
                // The options component is reused from project to project, so its title and
                // picture are emptied first. Otherwise a file whose options text does not mention
                // them would keep the previous project's values.
                FOptions->SetTitle(QString());
                FOptions->Picture()->Assign(nullptr);
                FormsDesigner->LoadModuleText(Text, FOptions);
                // The options component stays unnamed, as the file has it.
                FOptions->SetName(QString());
            });
        TreeObj->Items()->BeginUpdate();
        for (int c = 0; c < ModuleCategoryCount; ++c)
            for (const ProjectFile::TDesignerModule &m : project.Categories[size_t(c)])
                AddModuleNode(c, m.Name, m.FormText, m.Script);
        TreeObj->Items()->EndUpdate();
        for (TTreeNode *category : FCategoryNodes) {
            UpdateCategoryCaption(category);
            category->Expand(false);
        }
        // Runs after the nodes exist, since it reads their records, and before the main form is
        // opened, so that the data modules are already there when that form is loaded.
        LoadDataModules();
        // At most one of the two is opened, the first name having precedence. With neither present
        // the project opens with no module on screen.
        if (FindModuleNode(QStringLiteral("Главная_форма")))
            OpenModule(QStringLiteral("Главная_форма"));
        else if (FindModuleNode(QStringLiteral("MainForm")))
            OpenModule(QStringLiteral("MainForm"));
        FModified = false;
    } catch (...) {
        // Nothing half-read stays and no project stays bound to the path, so no later save can write less over
        // the file than it holds.
        FreeCodeEditor();
        FOptions->SetTitle(QString());
        FOptions->Picture()->Assign(nullptr);
        ClearProject();
        SetProjectFile(QString());
        FModified = false;
        FProjectOpen = false;
        SetProjectName(QString());
        // Passed on after the state has been reset, so the caller still learns why the file could
        // not be opened.
        throw;
    }
}

void TDesProjectForm::LoadDataModules() {
    for (TTreeNode *category : FCategoryNodes)
        for (Integer i = 0; i < category->Count(); ++i) {
            TNodeObject *r = NodeRecord(category->Item(i));
            // Data modules are loaded as soon as the project opens, while other modules wait until
            // OpenModule asks for them. The pointer received is not kept; ClearProject finds the
            // loaded modules through the designer's list.
            if (r && ProjectFile::IsDataModuleText(r->FormText)) {
                TDataModule *module = nullptr;
                FormsDesigner->LoadDataModule(Application, module, r->FormText);
            }
        }
}

// Both texts are compared line by line, and only a line equal to a marker as a whole is refused; a
// marker inside a longer line passes. The first hit shows the message and ends the check.
bool TDesProjectForm::CheckModuleTexts(const QString &Name, const TNodeObject &Record) {
    for (const QString *text : {&Record.FormText, &Record.Script})
        for (QStringView line : ProjectFile::SplitLineViews(*text))
            for (const QString &marker : {ProjectFile::CategoryEndMarker, ProjectFile::ModuleMarker})
                if (line == marker) {
                    Application->MessageBox(QStringLiteral("Модуль ") + Name + QStringLiteral(": строка ") + marker +
                                                QStringLiteral(" не может храниться в файле проекта"),
                                            QStringLiteral("Ошибка"), MB_OK | MB_ICONERROR);
                    return false;
                }
    return true;
}

// Returns true only after the file has been written and the project's name, folder and path have
// been updated. It reads the records and not the open pages, so SaveProject stores the pages first
// and CloseProject closes them first.
bool TDesProjectForm::WriteProjectFile() {
    TSaveDialog dialog(this);
    dialog.SetDefaultExt(QStringLiteral("xmd"));
    dialog.SetFilter(QStringLiteral("*.xmd|*.xmd"));
    dialog.SetInitialDir(FProjectDir);
    dialog.SetFileName(FProjectName);
    if (!dialog.Execute())
        return false;
    const QString path = dialog.FileName();

    // A module line that reads as a marker would lose or shift the modules after it: nothing is written.
    ProjectFile::TCategoryModules categories;
    // All modules are checked and gathered before the file is touched, so a refusal at the last
    // module leaves the file on disk as it was.
    for (int c = 0; c < ModuleCategoryCount; ++c) {
        TTreeNode *category = FCategoryNodes[size_t(c)];
        for (Integer i = 0; i < category->Count(); ++i) {
            TTreeNode *node = category->Item(i);
            TNodeObject *r = NodeRecord(node);
            if (!r)
                continue;
            if (!CheckModuleTexts(node->Text(), *r))
                return false;
            categories[size_t(c)].push_back({node->Text(), r->FormText, r->Script});
        }
    }
    QString options;
    FormsDesigner->SaveModuleText(FOptions, options);
    const QStringList items = ProjectFile::WriteProjectItems(options, categories);
    try {
        ProjectFile::SaveLines(path, items);
    } catch (Exception &E) {
        // The old file is left whole and the project stays modified.
        Application->ShowException(&E);
        return false;
    }
    // The records take their normalised texts, as they were written.
    for (int c = 0; c < ModuleCategoryCount; ++c) {
        TTreeNode *category = FCategoryNodes[size_t(c)];
        // Counts saved entries, not nodes, because a node without a record was left out above.
        // With nodes A, B and C and no record on B, A takes entry 0 and C takes entry 1; using i
        // would give C the wrong entry.
        size_t k = 0;
        for (Integer i = 0; i < category->Count(); ++i)
            if (TNodeObject *r = NodeRecord(category->Item(i)); r && k < categories[size_t(c)].size()) {
                r->FormText = categories[size_t(c)][k].FormText;
                r->Script = categories[size_t(c)][k].Script;
                ++k;
            }
    }
    SetProjectName(ChangeFileExt(ExtractFileName(path), QString()));
    FProjectDir = ExtractFileDir(path);
    // Read before SetProjectFile replaces it. Saving under another path puts the old one in the
    // history; saving to the same path, ignoring case, does not.
    const QString old = ProjectFile();
    if (!old.isEmpty() && CompareText(old, path) != 0 && FMainWindow)
        FMainWindow->AddHistoryItem(old);
    SetProjectFile(path);
    FModified = false;
    return true;
}

void TDesProjectForm::SaveProject() {
    // When a page cannot be stored nothing is written, so the file does not receive a mix of new
    // and outdated texts.
    if (StoreEditorPages())
        WriteProjectFile();
}

void TDesProjectForm::CloseProject() {
    if (FMainWindow)
        FMainWindow->FreeToolWindows();
    if (ScriptIDEEditor && ScriptIDEEditor->Host() == FEditorHost.get()) {
        // Pages are closed from the last to the first, so the remaining indexes stay valid. The
        // editor pointer is tested on each round because closing a page may free the editor. All
        // this comes before FModified is read, so a change recorded while a page closes still
        // leads to the save question.
        for (Integer i = ScriptIDEEditor->PageCount() - 1; ScriptIDEEditor && i >= 0; --i)
            if (!ScriptIDEEditor->ClosePage(i))
                return;
        // Its last page gone, the window would free itself later: it goes now.
        FreeCodeEditor();
    }
    if (FModified) {
        const Integer answer =
            Application->MessageBox(QStringLiteral("Сохранить изменения в ") + FProjectName + QStringLiteral("?"),
                                    FProjectName, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel leaves the project open, although its pages and tool windows are already closed.
        // No falls through both tests and discards the changes.
        if (answer == IDCANCEL)
            return;
        // A save that did not happen (dialog cancelled, write refused or failed) keeps the project open.
        if (answer == IDYES && !WriteProjectFile())
            return;
    }
    // The path has to go into the history before it is emptied below.
    if (!ProjectFile().isEmpty() && FMainWindow)
        FMainWindow->AddHistoryItem(ProjectFile());
    FOptions->Picture()->Assign(nullptr);
    FOptions->SetTitle(QString());
    SetProjectName(QString());
    FModified = false;
    ClearProject();
    SetProjectFile(QString());
    // Reached only when nothing refused; callers take the cleared flag as the sign that the close
    // succeeded.
    FProjectOpen = false;
}

TScriptModule *TDesProjectForm::OpenModule(const QString &Name) {
    TTreeNode *node = FindModuleNode(Name);
    // An unknown name gives null and leaves the editor untouched, so the caller has to test the
    // result.
    if (!node)
        return nullptr;
    TNodeObject *record = NodeRecord(node);
    EnsureCodeEditor();
    // An open module is brought to the front and not loaded again, which would create a second set
    // of designed objects and drop the edits in the page from view.
    if (TScriptModule *page = ScriptIDEEditor->FindPageByCaption(node->Text())) {
        ScriptIDEEditor->OpenUnitPage(page->Caption());
        ScriptIDEEditor->Show();
        return page;
    }
    TDesForm *form = nullptr;
    TDataModule *module = nullptr;
    FormsDesigner->LoadModule(Application, form, record ? record->FormText : QString(), module);
    // The loader fills in a form, a data module or neither. A data module takes precedence over a
    // form as the page's object, while the form is still passed on separately below; with neither,
    // the object is null and no window item is added.
    TComponent *object = module ? static_cast<TComponent *>(module) : static_cast<TComponent *>(form);
    if (object && FMainWindow)
        FMainWindow->AddWindowItem(object->Name());
    // The page takes the node's spelling and not the caller's, so asking for "main" and later for
    // "Main" leads to the same page.
    TScriptModule *page =
        ScriptIDEEditor->OpenModulePage(object, form, node->Text(), record ? record->Script : QString());
    ScriptIDEEditor->Show();
    // The designed form is shown after the editor, once its page exists.
    if (form)
        FormsDesigner->ShowDesForm(form);
    return page;
}
QV_CLASS_IMPL(TDesProjectForm)
