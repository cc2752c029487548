#pragma once
// DesignProject: the project manager "Объекты". It owns the one project at a time (new, open, save, close), shows
// it as a tree of modules in the five categories, hosts the form designer and the object inspector, and opens
// modules as pages of the code editor window. The module pages and module files live in DesignProjectPages.cpp,
// the designer's and the inspector's handlers in DesignProjectHandlers.cpp.
#include "controls/ExStdCtrls.h"
#include "designer/FormDesignr.h"
#include "designer/Inspector.h"
#include "ide/DesignerSettings.h"
#include "ide/ScriptEditorHost.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShapes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "shared/PrjOptClass.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class TBitmap;
class TInspector;
class TScriptIDEEditor;
class TScriptModule;
class TScriptMemoStyler;
class TBasicAction;

// What the project manager needs of the main window: the project file path and the program folder it holds, the
// recent-files list, the title, the "Окно" menu, the palette's glyphs and arrow, and its tool windows. The main
// window implements it; tests use a stand-in.
class IDesMainWindow {
public:
    virtual ~IDesMainWindow() = default;
    // The main window itself (the placements of new windows hang under it); may be nil.
    virtual TCustomForm *MainForm() = 0;
    // FExeDir: the program's folder, ending in "/".
    virtual QString ExeDir() = 0;
    // FProjectFile: the open project's file, empty when it was never saved.
    virtual QString ProjectFile() = 0;
    virtual void SetProjectFile(const QString &Path) = 0;
    virtual void AddHistoryItem(const QString &Path) = 0;
    virtual void RemoveHistoryItem(const QString &Path) = 0;
    // Title from the project manager's FProjectName (and the link state).
    virtual void UpdateCaption() = 0;
    // Frees the uses dialog and the database-fields palette when they exist.
    virtual void FreeToolWindows() = 0;
    virtual void AddWindowItem(const QString &Caption) = 0;
    virtual void RemoveWindowItem(const QString &Caption) = 0;
    virtual void RenameWindowItem(const QString &OldCaption, const QString &NewCaption) = 0;
    virtual void GetPaletteGlyph(TComponent *Component, TBitmap *Bitmap) = 0;
    virtual void ResetPaletteArrow() = 0;
    // ImageList2 (command images); may be nil.
    virtual TCustomImageList *MenuImages() = 0;
    // The action "Поставить/удалить точку останова"; may be nil.
    virtual TBasicAction *BreakPointAction() = 0;
};

// The module record of a tree node: its form text (empty for a unit) and its script. The name is the node's caption.
struct TNodeObject {
    QString FormText;
    QString Script;
};

class TDesProjectForm : public TForm {
    QV_OBJECT(TDesProjectForm, TForm)
public:
    // The main window may be nil (tests, or a project window on its own); it can be set later with SetMainWindow.
    TDesProjectForm(TComponent *AOwner, IDesMainWindow *MainWindow);
    ~TDesProjectForm() override;
    IDesMainWindow *MainWindowLink() const { return FMainWindow; }
    void SetMainWindow(IDesMainWindow *Value) { FMainWindow = Value; }

    // Window.
    TTreeView *TreeObj = nullptr;
    TSplitter *Splitter1 = nullptr;
    TPanel *Panel1 = nullptr;
    TButtonEdit *ComboBox1 = nullptr;
    TTabControl *TabControl1 = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    TFormDesigner *FormsDesigner = nullptr;
    // The object inspector below the tree, in TabControl1.
    TInspector *Inspector = nullptr;
    TImageList *ImageList1 = nullptr;
    TPopupMenu *DesForm__Popup = nullptr;
    TPopupMenu *ObjPopupMenu = nullptr;
    TMenuItem *NPerenos = nullptr; // "Переместить в"
    std::array<TMenuItem *, ModuleCategoryCount> NPerenosItems{};
    TScriptMemoStyler *Styler = nullptr;

    // Fields, as the project's other windows read them.
    QString FProjectName;
    TControl *FPopupControl = nullptr;
    QString FProjectDir;
    TCustomForm *FActiveWindow = nullptr;
    bool FProjectOpen = false;
    bool FModified = false;
    TProjOptions *FOptions = nullptr;
    std::array<TTreeNode *, ModuleCategoryCount> FCategoryNodes{};

    // Published handlers.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormDestroy(TObject *Sender);
    void TreeObjAddition(TObject *Sender, TTreeNode *Node);
    void TreeObjDeletion(TObject *Sender, TTreeNode *Node);
    void TreeObjDragDrop(TObject *Sender, TObject *Source, Integer X, Integer Y);
    void TreeObjDragOver(TObject *Sender, TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept);
    void TreeObjKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void TreeObjMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void NOsnPerenosClick(TObject *Sender);

    // Projects.
    void CreateNewProject();
    void OpenModuleOrProject();
    void OpenProjectFile(const QString &Path);
    void SaveProject();
    // True when the file was written; False when the dialog was cancelled or the write refused or failed.
    bool WriteProjectFile();
    // The project stays open (FProjectOpen) when a page or the save question refused.
    void CloseProject();
    TScriptModule *OpenModule(const QString &Name);
    TTreeNode *FindModuleNode(const QString &Name) const;
    void ClearProject();
    void SetProjectName(const QString &Name);
    void UpdateCategoryCaption(TTreeNode *Node);
    void LoadDataModules();
    // The category index of a node (a module stands for its category); -1 for nil.
    Integer CategoryOf(TTreeNode *Node) const;
    // A new module node with its record, last in the category.
    TTreeNode *AddModuleNode(Integer Category, const QString &Name, const QString &FormText, const QString &Script);
    // Moves a module node as the last child of the category, refreshes both captions, sorts the target.
    void MoveModuleNode(TTreeNode *Node, Integer Category);
    void SortCategory(Integer Category);
    static TNodeObject *NodeRecord(TTreeNode *Node);

    // Module pages and module files (DesignProjectPages.cpp).
    void EnsureCodeEditor();
    TDesForm *AddNewForm(bool MainFormFlag);
    void AddNewUnit();
    void AddNewDataModule();
    TScriptModule *ActivePage();
    bool StorePage(TScriptModule *Page);
    void StoreActivePage();
    bool StoreEditorPages();
    void SaveActivePageAs();
    bool SavePageToFiles(TScriptModule *Page);
    void SaveActivePageToFiles();
    void AddModuleFromFiles();
    void ToggleFormUnit();
    void ClosePage(Integer Index);
    void CloseActivePage();
    // Whether a module's form text declares an object of that name (letter case ignored).
    bool FormsDesignerIsObjNameExist(QString Name);

    // The designer's and the inspector's handlers (DesignProjectHandlers.cpp).
    void BuildHandlers();
    void FormsDesignerRButtonUp(TObject *Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    void FormsDesignerCloseDesForm(TObject *Sender, TCloseAction &Action);
    void FormsDesignerActiveatDesForm(TObject *Sender);
    void FormsDesignerGetImage(TComponent *Source, TBitmap *&Bmp);
    void FormsDesignerAfterAddComponent(TObject *Sender);
    void FormsDesignerDestroyDesignObject(TObject *Sender);
    void FormsDesignerValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName);
    void FormsDesignerAfterSetComponentName(TComponent *AComponent, const QString &CurName, const QString &NewName);
    void FormsDesignerLButtonDblClk(TComponent *Owner, TComponent *Sender);
    void FormsDesignerDesFormKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void FormsDesignerDesignDragOver(TObject *Sender, TObject *Source, Integer X, Integer Y, TDragState State,
                                     bool &Accept);
    void FormsDesignerDesignDragDrop(TObject *Sender, TObject *Source, Integer X, Integer Y);
    TPropertyEditorClass InspectorGetEditorClass(PPropInfo PropInfo, TPersistent *Obj);
    void InspectorChangeObjects(TObject *Sender, TSelectionList Selection);
    void InspectorGetMethodValues(TComponent *ComponentOwner, TMethodKind MethodKind, const QStringList &ParamTypes,
                                  const QString &ResultType, TStrings *Values);
    void InspectorSetMethodValue(const QString &Value, TMethod &Method);
    QString InspectorGetMethodValue(const TMethod &Method);
    QString InspectorCreateMethodValue(TComponent *Component, const QString &MethodName);
    void InspectorShowMethod(TComponent *Component, const QString &MethodName, const QString &MethodValue,
                             TMethodKind MethodKind, const QStringList &Params, const QString &ResultType);
    void InspectorFreeMethod(TMethod &Method);
    bool InspectorMethodEqual(const TMethod &MethodFirst, const TMethod &Method);
    void TabControl1Change(TObject *Sender);
    void ComboBox1CloseUp(TObject *Sender);
    void DesForm__PopupPopup(TObject *Sender);
    void N__PageAddClick(TObject *Sender);
    void N__ToolBtnAddClick(TObject *Sender);
    void NDelClick(TObject *Sender);
    // Reads "options.xml" of the program folder into the designer, the inspector and the styler.
    void LoadOptions();
    void EditComponent(TComponent *Component);
    // Shows the database-fields palette, made with this window as owner when it is not open.
    void ShowDatabaseFields();
    void ReleaseEventNames(TComponent *Component);
    void ReleaseModuleEventNames(TComponent *Module);
    // A drop from the database-fields palette at a screen point: what its selected node and control kind say,
    // created on Control, the bound control selected and its form marked modified.
    void DropDatabaseField(TPoint ScreenPoint, TControl *Control);
    TMenuItem *N__PageAdd = nullptr, *N__ToolBtnAdd = nullptr, *NDel = nullptr;
    // The database-fields palette's tree and control kind while the palette exists (nil otherwise).
    TTreeView *DBFieldsTree = nullptr;
    TRadioGroup *DBFieldsKind = nullptr;
    // The environment settings over the designer; the inspector colours are held here.
    std::unique_ptr<TDesignerSettings> FSettings;

    // What the code editor window reaches of the project (the host given to it).
    IScriptEditorHost *EditorHost() { return FEditorHost.get(); }
    // Every module name of the project tree, category by category.
    QStringList ModuleNames() const;
    // The program folder without a final separator (the main window's, else the executable's).
    QString ProgramFolder() const;

    // The main window's state through the link (empty without one).
    QString ProjectFile() const;
    void SetProjectFile(const QString &Path);

private:
    void BuildWindow();
    void BuildImages();
    void FreeCodeEditor();
    void RenamePage(TScriptModule *Page, const QString &Caption);
    // The page as module files: the script at Path, the form text beside it.
    void WritePageFiles(TScriptModule *Page, const QString &Path);
    // Stores the page's texts into the module, marks the page and its form unchanged, marks the project modified.
    void PutPageIntoModule(TScriptModule *Page, TTreeNode *Node);
    // Refuses a text holding a line the readers would take for a marker.
    bool CheckModuleTexts(const QString &Name, const TNodeObject &Record);
    IDesMainWindow *FMainWindow = nullptr;
    std::unique_ptr<IScriptEditorHost> FEditorHost;
};

// The one project window while it lives.
extern TDesProjectForm *DesProjectForm;
// The designer hook of the project's active designed window, nil when none is active.
TDesignerHook *ActiveDesignerHook();

// The script of a new project's module "Main".
QString MainProgramTemplate();
// The script of a new form named Name.
QString FormScriptTemplate(const QString &Name);
// Whether a module name holds none of the forbidden characters (blank, ";", ",", ":", ...).
bool IsValidModuleName(const QString &Name);
