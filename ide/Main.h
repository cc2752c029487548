#pragma once
// Main: the designer program's main window, a strip across the top of the screen with the menu bar, two tool bars
// and the component palette. It holds every command of the designer as an action and enables them, builds the
// palette from the page class lists, keeps the recent-projects list and the "Окно" menu, opens the help file and
// refuses to close while the engine is linked. The project work is the project window's (IDesProjectLink).
#include "ide/DesignProject.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TFormDesigner;
class TDesForm;
class TProjOptions;
class TStringList;
class TDesAlgnPaletForm;
class TMainMenuStrip;
class TXPManifest;
class IEnvironmentSettings;
class TScriptMemoStyler;
class TDdeServerConv;
class TDdeClientConv;

// What the main window asks of the project window. The project window's adapter implements it; tests may use a
// stand-in.
class IDesProjectLink {
public:
    virtual ~IDesProjectLink() = default;
    virtual TCustomForm *Window() = 0;
    virtual TFormDesigner *Designer() = 0;
    virtual bool ProjectOpen() = 0;
    virtual QString ProjectName() = 0;
    // FActiveWindow: the code editor window, a designed form, or nil.
    virtual TCustomForm *ActiveWindow() = 0;
    virtual void CreateNewProject() = 0;
    virtual void AddNewForm() = 0;
    virtual void AddNewDataModule() = 0;
    virtual void AddNewUnit() = 0;
    virtual void OpenModuleOrProject() = 0;
    virtual void OpenProjectFile(const QString &Path) = 0;
    virtual void AddModuleFromFiles() = 0;
    virtual void SaveActivePageToFiles() = 0;
    virtual void StoreActivePage() = 0;
    virtual void SaveActivePageAs() = 0;
    virtual void StoreEditorPages() = 0;
    virtual void SaveProject() = 0;
    virtual void CloseActivePage() = 0;
    virtual void CloseProject() = 0;
    virtual void ToggleFormUnit() = 0;
    virtual void ShowDatabaseFields() = 0;
    virtual void LoadOptions() = 0;
    // What the environment options dialog edits.
    virtual IEnvironmentSettings *EnvironmentSettings() = 0;
    virtual TScriptMemoStyler *Styler() = 0;
    // The project's options (FOptions) and its modified mark (FModified).
    virtual TProjOptions *Options() = 0;
    virtual void MarkProjectModified() = 0;
    virtual bool ProjectModified() = 0;
    // A form made by the form wizard: the code editor is made sure of, a page with the form script template added,
    // its "Окно" entry made, the editor and the form shown.
    virtual void AddWizardForm(TDesForm *Form) = 0;
    // The project written through the save dialog (false when cancelled or failed); the code editor made sure of.
    virtual bool WriteProjectFile() { return false; }
    virtual void EnsureCodeEditor() {}
};

// A palette button: the class a click arms (nil for the selection arrow).
class TComponentButton : public TSpeedButton {
    QV_OBJECT(TComponentButton, TSpeedButton)
public:
    explicit TComponentButton(TComponent *AOwner) : TSpeedButton(AOwner) {}
    TClass ComponentClass = nullptr;
};

class TMainIDEDesForm : public TForm, public IDesMainWindow {
    QV_OBJECT(TMainIDEDesForm, TForm)
public:
    explicit TMainIDEDesForm(TComponent *AOwner);
    ~TMainIDEDesForm() override;

    // The project window the commands go to; set once both windows exist.
    IDesProjectLink *ProjectLink() const { return FProjectLink.get(); }
    void SetProjectLink(std::unique_ptr<IDesProjectLink> Link) { FProjectLink = std::move(Link); }

    // Window parts.
    TMainMenuStrip *ActionMainMenuBar1 = nullptr;
    TPanel *Panel1 = nullptr;
    TToolBar *ToolBar1 = nullptr;
    TToolBar *ToolBar3 = nullptr;
    TTabControl *TabControl1 = nullptr;
    TImageList *ImageList1 = nullptr;
    TImageList *ImageList2 = nullptr;
    TActionList *ActionManager1 = nullptr;
    TActionList *MenuActionList = nullptr;
    TActionList *HistActList = nullptr;
    TXPManifest *XPManifest1 = nullptr;

    // Commands.
    TAction *NewProject = nullptr, *NewForm = nullptr, *NewModule = nullptr, *NewUnit = nullptr, *NOpen = nullptr,
            *Add_FormFromFile_Act = nullptr, *Act__Exp__In__File = nullptr, *Save = nullptr, *Act__SaveAs = nullptr,
            *NSaveModule = nullptr, *NSaveAll = nullptr, *NClose = nullptr, *CloseAll = nullptr,
            *FileExit1 = nullptr;
    TAction *ActCut = nullptr, *ActCopy = nullptr, *ActPaste = nullptr, *Act__Delete = nullptr, *ActUndo = nullptr,
            *ActBringToFront = nullptr, *ActSendToBack = nullptr;
    TAction *Forms__Master = nullptr, *DBCtrlServ__Act = nullptr, *UsesUnits__Act = nullptr;
    TAction *Act__Run = nullptr, *Act__RunCursor = nullptr, *Act__ProgRes = nullptr;
    TAction *TogleFormUnit = nullptr, *ActViewInspect = nullptr, *ActVeiwAlgnPalet = nullptr;
    TAction *Act_Options = nullptr, *Act__proj__opt = nullptr;
    TAction *Act__Sprav = nullptr, *Act__About = nullptr;
    TAction *NSetDelBreakPoints = nullptr, *Action1 = nullptr;

    // Fields, in the documented order.
    std::vector<TPanel *> FPalettePanels;
    TPanel *FCurrentPalette = nullptr;
    bool FEngineConnected = false;
    QString FExeDir;
    QString FProjectFile;
    TMenuItem *FWindowsMenuItem = nullptr;
    TMenuItem *FRecentMenu = nullptr;
    std::unique_ptr<TStringList> FMessageFields;
    // The align palette while it exists (created once, freed on close).
    TDesAlgnPaletForm *FAlignPalette = nullptr;

    // Debugging link (MainRun.cpp): the message link served as "<service>.ENGINE", the command link to the engine.
    TDdeServerConv *Engine = nullptr;
    TDdeClientConv *DdeClient = nullptr;
    // Engines linked now (opened minus closed): FEngineConnected follows it.
    Integer FEngineLinks = 0;
    void Act__RunExecute();
    void Act__RunCursorExecute();
    void Act__ProgResExecute();
    void NSetDelBreakPointsExecute();
    void SaveBreakPoints();
    void EngineOpen(TObject *Sender);
    void EngineClose(TObject *Sender);
    void EngineExecuteMacro(TObject *Sender, TStrings *Msg);
    // Sends a command over the command link, opening it first when it is closed; says so when it cannot.
    void SendEngineCommand(const QString &Command);
    // The engine's program file in the program folder, and the arguments it is started with for a project.
    static QString EngineProgramName();
    static QString EngineParameters(const QString &ProjectPath);
    static QString EngineStartErrorText(Integer Result);

    // Palette.
    void BuildPalette();
    void ShowPalettePage(Integer Index);
    void GetPaletteGlyph(TComponent *Component, TBitmap *Bitmap) override;
    void ResetPaletteArrow() override;
    void ComponentButtonClick(TObject *Sender);
    // The buttons of a palette page: the arrow first.
    std::vector<TComponentButton *> PaletteButtons(Integer Page) const;

    // "Окно" menu.
    void AddWindowItem(const QString &Caption) override;
    void RemoveWindowItem(const QString &Caption) override;
    void RenameWindowItem(const QString &OldCaption, const QString &NewCaption) override;
    void WindowItemExecute(TObject *Sender);

    // Recent projects.
    void LoadHistory();
    void SaveHistory();
    void AddHistoryItem(const QString &Path) override;
    void RemoveHistoryItem(const QString &Path) override;
    void HistoryItemExecute(TObject *Sender);
    QString HistoryFile() const;

    // IDesMainWindow.
    TCustomForm *MainForm() override { return this; }
    QString ExeDir() override { return FExeDir; }
    QString ProjectFile() override { return FProjectFile; }
    void SetProjectFile(const QString &Path) override { FProjectFile = Path; }
    void UpdateCaption() override;
    void FreeToolWindows() override;
    TCustomImageList *MenuImages() override { return ImageList2; }
    TBasicAction *BreakPointAction() override { return NSetDelBreakPoints; }
    // FExeDir (with the separator at the end); tests point it at a temporary folder before the palette is built.
    void SetExeDir(const QString &Dir);
    // The folder the next main window takes for its program folder ("" : the executable's).
    static void SetDefaultExeDir(const QString &Dir);

    // The menu entries of a top-level menu by its caption ("&Файл", "Правка", ...); nil when there is none.
    TMenuItem *TopMenu(const QString &Caption) const;

    // Published handlers.
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormDestroy(TObject *Sender);
    void TabControl1Change(TObject *Sender);

    // What the commands run.
    void HelpExecute();
    void ShowAlignPalette();
    void ShowFormWizard();
    void ShowProjectOptions();
    void ShowAbout();
    void ShowEnvironmentOptions();

    void CheckConstraints(Integer &W, Integer &H) override;

private:
    void BuildWindow();
    void BuildEngineLink();
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    TAction *MakeAction(const QString &Name, const QString &Caption, Word ShortCut, Integer Image,
                        std::function<void()> Run, std::function<bool()> Enabled = {});
    // The edit commands' target.
    enum class TEditTarget { None, Editor, Designer };
    TEditTarget EditTarget() const;
    TMenuItem *AddMenuItem(TMenuItem *Parent, TAction *Action);
    TMenuItem *AddMenuLine(TMenuItem *Parent);
    std::unique_ptr<IDesProjectLink> FProjectLink;
    bool FShown = false;
    // Alt went down with no key after it: its release opens the menu bar.
    bool FAltAlone = false;
    Integer FHeldHeight = 0;
};

// The one main window while it lives.
extern TMainIDEDesForm *MainIDEDesForm;

// The 25-pixel menu bar of the main window: one entry per top-level menu item, opened by a click, by F10 (the
// first menu) or by Alt with an entry's underlined letter; the entries' items drop down as a popup menu.
class TMainMenuStrip : public TCustomControl {
    QV_OBJECT(TMainMenuStrip, TCustomControl)
public:
    explicit TMainMenuStrip(TComponent *AOwner);
    ~TMainMenuStrip() override;
    // The top-level items (their sub-items are what drops down).
    TMenuItem *Items() const { return FMenu->Items(); }
    TPopupMenu *Menu() const { return FMenu; }
    Integer EntryCount() const;
    TMenuItem *Entry(Integer Index) const;
    TRect EntryRect(Integer Index) const;
    Integer EntryAt(Integer X) const;
    // Drops the menu of an entry under it (returns when it closed on a real display).
    void OpenEntry(Integer Index);
    // Alt+letter: the entry with that mnemonic; -1 when none.
    Integer EntryOfHotkey(QChar Key) const;
    Integer OpenedEntry() const { return FOpened; }
    Integer LastOpened() const { return FLastOpened; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void Dispatch(TMessage &M) override;

protected:
    void Paint() override;

private:
    // Drops one entry; Next receives the entry Left or Right asked for (stays -1 otherwise).
    void DropEntry(Integer Index, Integer *Next);
    TPopupMenu *FMenu = nullptr;
    std::unique_ptr<TPopupMenu> FDrop;
    Integer FOpened = -1;
    Integer FLastOpened = -1;
    Integer FHot = -1;
};

// The images the main window draws: image 0 the selection arrow and image 1 the default component glyph (24 x 24,
// fuchsia key), and the command images (16 x 16). The indexes of the command images:
enum TCommandImage {
    ciNew, ciOpen, ciSave, ciSaveAll, ciClose, ciCut, ciCopy, ciPaste, ciDelete, ciUndo, ciFront, ciBack, ciWizard,
    ciDataModule, ciUnit, ciForm, ciToggle, ciInspector, ciDbFields, ciRun, ciRunCursor, ciReset, ciHelp, ciOptions,
    ciSaveModules, ciCount
};
void DrawPaletteImages(TImageList *List);
void DrawCommandImages(TImageList *List);

void RegisterMainClasses();

// The designer program's two windows as it makes them: the main window first (the application's main form), the
// project window second, linked both ways. ExeDir, when not empty, stands for the program folder (tests).
struct TDesignerWindows {
    TMainIDEDesForm *Main = nullptr;
    TDesProjectForm *Project = nullptr;
};
TDesignerWindows CreateDesignerWindows(const QString &ExeDir = QString());
// The link of the main window to a project window (owned by the main window once set).
std::unique_ptr<IDesProjectLink> MakeProjectLink(TDesProjectForm *Project);
