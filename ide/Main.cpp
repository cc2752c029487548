/*
 * Builds and runs the main window of the development environment: menus, tool bars, the component
 * palette and the list of recent projects. Most commands are actions that hand the work to the
 * project link, the script editor or the form designer, whichever the active window calls for. The
 * constructor creates the controls first, then FormCreate sets up the engine link, the palette and
 * the stored history; FormShow does the steps that wait for the first display. On the way out
 * FormCloseQuery closes the project, FormClose saves the history and the destructor takes the
 * class registrations back.
 */
#include "ide/Main.h"

#include "designer/FormDesignr.h"
#include "ide/AboutBx.h"
#include "ide/AlgnPallet.h"
#include "ide/DBCrtl__ServisForm.h"
#include "ide/FormsMas.h"
#include "ide/OptForm.h"
#include "ide/Proj_Option_Form.h"
#include "ide/ScriptEditor.h"
#include "ide/UsesUnits__Form.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ShellApi.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/XPMan.h"
#include "shared/CompExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

QV_UNIT(Main)

TMainIDEDesForm *MainIDEDesForm = nullptr;

namespace {
// Each name is used three ways: as the tab's caption, as the picture folder below Bmp/ and as the
// key for FindPaletteClassList. Changing one here means changing the other two places as well.
const QStringList kPaletteTabs = {QStringLiteral("Standard"),   QStringLiteral("Additional"),
                                  QStringLiteral("Win32"),      QStringLiteral("DataControl"),
                                  QStringLiteral("FIBPlus"),    QStringLiteral("FastReport"),
                                  QStringLiteral("ExControl"),  QStringLiteral("Dialogs")};
// CheckConstraints holds the client area at this height, so the window can change its width but
// not its height.
constexpr Integer kClientHeight = 81;
// The number of recent projects kept; AddHistoryItem drops the oldest beyond it.
constexpr Integer kHistoryLimit = 14;
// Read once, by FormCreate. While it is empty, the application's own folder is used.
QString DefaultExeDir;

// An image of the list as a button glyph: fuchsia where the image is transparent, fuchsia the transparent colour.
void ListGlyph(TImageList *List, Integer Index, TBitmap *Glyph) {
    // The format has no alpha channel, so transparency has to be carried by a colour. The fill
    // 255, 0, 255 is the same colour as clFuchsia below, and the two must stay equal.
    QImage img(List->Width(), List->Height(), QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    {
        // The inner block ends the painter before the image is handed on; a QImage should not be
        // passed around while a painter is still active on it.
        QPainter p(&img);
        p.drawImage(0, 0, List->Image(Index));
    }
    Glyph->SetImage(img);
    Glyph->SetTransparentColor(clFuchsia);
    Glyph->SetTransparent(true);
}

// A shortcut as the action lists keep it.
Word Key(Word VK, bool Ctrl = false) { return Word(VK | (Ctrl ? scCtrl : 0)); }
} // namespace

QV_PUBLISHED(TComponentButton) {}
QV_PUBLISHED(TMainIDEDesForm) {}

TMainIDEDesForm::TMainIDEDesForm(TComponent *AOwner) : TForm(AOwner, 0) {
    MainIDEDesForm = this;
    // FormCreate looks up menus and tabs that BuildWindow makes, so the two cannot change places.
    BuildWindow();
    FormCreate(this);
}

TMainIDEDesForm::~TMainIDEDesForm() {
    // The palette is owned by the form and goes after this part of it: it must not report its end back here.
    if (FAlignPalette)
        FAlignPalette->OnGone = nullptr;
    FormDestroy(this);
    // The variable is cleared only if it still points at this window, so another one that has
    // taken it over is not lost.
    if (MainIDEDesForm == this)
        MainIDEDesForm = nullptr;
}

void TMainIDEDesForm::BuildWindow() {
    SetName(QStringLiteral("MainIDEDesForm"));
    SetCaption(QStringLiteral("Qorvex"));
    Font()->SetName(QStringLiteral("Tahoma"));
    SetShowHint(true);
    // The form gets key events before the focused control does, which the handling of a lone Alt
    // in OnKeyUp needs.
    SetKeyPreview(true);
    ImageList1 = new TImageList(this);
    ImageList1->SetName(QStringLiteral("ImageList1"));
    ImageList1->SetSize(24, 24);
    DrawPaletteImages(ImageList1);
    ImageList2 = new TImageList(this);
    ImageList2->SetName(QStringLiteral("ImageList2"));
    ImageList2->SetSize(16, 16);
    DrawCommandImages(ImageList2);
    ActionManager1 = new TActionList(this);
    ActionManager1->SetName(QStringLiteral("ActionManager1"));
    ActionManager1->SetImages(ImageList2);
    MenuActionList = new TActionList(this);
    MenuActionList->SetName(QStringLiteral("MenuActionList"));
    HistActList = new TActionList(this);
    HistActList->SetName(QStringLiteral("HistActList"));
    // The menus and tool bars below take the action pointers as they are at that moment, so the
    // actions must exist first.
    BuildActions();
    // The visual-styles manifest among the window's parts; the platform has one look, so it changes nothing.
    XPManifest1 = new TXPManifest(this);
    XPManifest1->SetName(QStringLiteral("XPManifest1"));

    ActionMainMenuBar1 = new TMainMenuStrip(this);
    ActionMainMenuBar1->SetName(QStringLiteral("ActionMainMenuBar1"));
    ActionMainMenuBar1->SetParent(this);
    ActionMainMenuBar1->SetAlign(alTop);
    ActionMainMenuBar1->SetHeight(25);
    // The drop-downs show the commands' pictures.
    ActionMainMenuBar1->Menu()->SetImages(ImageList2);
    BuildMenus();

    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(this);
    Panel1->SetAlign(alLeft);
    // Room for one row of six tool buttons: 6 times 26 is 156, within the 161 pixels.
    Panel1->SetWidth(161);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QString());
    BuildToolBars();

    TabControl1 = new TTabControl(this);
    TabControl1->SetName(QStringLiteral("TabControl1"));
    TabControl1->SetParent(this);
    TabControl1->SetAlign(alClient);
    TabControl1->SetTabStop(false);
    for (const QString &tab : kPaletteTabs)
        TabControl1->Tabs()->Add(tab);
    // Selecting the tab here fills no page, as OnChange is not set yet and the panels are not
    // built; FormShow shows the first page.
    TabControl1->SetTabIndex(0);
    TabControl1->OnChange = [this](TObject *s) { TabControl1Change(s); };

    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    OnShow = [this](TObject *s) { FormShow(s); };
    // F10, Alt alone and Alt with a menu's letter open the menu bar.
    OnShortCut = [this](TMessage &M, bool &Handled) {
        const Word vk = Word(M.CharCode());
        const TShiftState shift = KeyDataToShiftState(M.KeyData());
        // Remembers whether the latest key was Alt by itself. Pressing Alt and then F sets it and
        // clears it again, so letting go of Alt after a combination does not open the menu bar.
        FAltAlone = vk == VK_MENU;
        if (vk == VK_F10 && !shift.Contains(ssAlt) && !shift.Contains(ssCtrl) && !shift.Contains(ssShift)) {
            Handled = true;
            ActionMainMenuBar1->OpenEntry(0);
        } else if (shift.Contains(ssAlt) && !shift.Contains(ssCtrl) && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
            // A negative result means no menu has this letter; the key then stays unhandled and is
            // free for other uses.
            const Integer entry = ActionMainMenuBar1->EntryOfHotkey(QChar(vk));
            if (entry >= 0) {
                Handled = true;
                ActionMainMenuBar1->OpenEntry(entry);
            }
        }
    };
    OnKeyUp = [this](TObject *, Word &Key, TShiftState) {
        // The menu opens when Alt is released, not when it is pressed, because only then is it
        // known that no other key followed.
        if (Key == VK_MENU && FAltAlone) {
            FAltAlone = false;
            ActionMainMenuBar1->OpenEntry(0);
        }
    };
    SetClientWidth(1000);
    SetClientHeight(kClientHeight);
}

// Common maker for the commands in ActionManager1. A ShortCut of 0 means none and an Image of -1
// no picture. The form owns the action and so frees it.
TAction *TMainIDEDesForm::MakeAction(const QString &Name, const QString &Caption, Word ShortCut, Integer Image,
                                     std::function<void()> Run, std::function<bool()> Enabled) {
    auto *a = new TAction(this);
    a->SetName(Name);
    a->SetCaption(Caption);
    // The caption serves as the hint for a start; BuildActions replaces or empties it for some
    // commands afterwards.
    a->SetHint(Caption);
    a->SetShortCut(ShortCut);
    a->SetImageIndex(Image);
    a->SetActionList(ActionManager1);
    a->OnExecute = [Run](TObject *) {
        if (Run)
            Run();
    };
    // Without a condition the action gets no OnUpdate and stays enabled. With one, the state is
    // worked out anew at each update, so callers need not switch commands on and off themselves.
    if (Enabled)
        a->OnUpdate = [a, Enabled](TObject *) { a->SetEnabled(Enabled()); };
    return a;
}

// Decides where Cut, Copy, Paste, Delete and Undo go, from the window the project link reports as
// active. Editor is returned only with an existing ScriptIDEEditor and Designer only with an
// existing designer, so code that has matched on the result can use that object without testing
// it.
TMainIDEDesForm::TEditTarget TMainIDEDesForm::EditTarget() const {
    TCustomForm *w = FProjectLink ? FProjectLink->ActiveWindow() : nullptr;
    if (!w)
        return TEditTarget::None;
    if (ScriptIDEEditor && w == ScriptIDEEditor)
        return TEditTarget::Editor;
    TFormDesigner *d = FProjectLink->Designer();
    // A window counts as a design target only when it is hooked by the designer; other windows of
    // the program give None.
    if (d && TFormDesigner::HookOf(w))
        return TEditTarget::Designer;
    return TEditTarget::None;
}

void TMainIDEDesForm::BuildActions() {
    // Wraps a call to the project link. The link is fetched when the command runs, not when it is
    // built, so a link set after BuildActions is found and a missing one makes the command do
    // nothing.
    auto link = [this](auto Fn) {
        return [this, Fn] {
            if (FProjectLink.get())
                Fn(FProjectLink.get());
        };
    };
    // These conditions are also evaluated at each update: open needs a loaded project, editor only
    // needs the script editor to exist, whichever window is active.
    auto open = [this] { return FProjectLink && FProjectLink->ProjectOpen(); };
    auto editor = [] { return ScriptIDEEditor != nullptr; };
    auto designer = [this] { return FProjectLink ? FProjectLink->Designer() : nullptr; };

    // Commands made without a condition, such as this one, stay enabled even with no project open;
    // what happens then is up to the project link.
    NewProject = MakeAction(QStringLiteral("NewProject"), QStringLiteral("Новый проект"), 0, ciNew,
                            link([](IDesProjectLink *l) { l->CreateNewProject(); }));
    NewForm = MakeAction(QStringLiteral("NewForm"), QStringLiteral("Новая форма"), 0, ciForm,
                         link([](IDesProjectLink *l) { l->AddNewForm(); }));
    NewModule = MakeAction(QStringLiteral("NewModule"), QStringLiteral("Новый модуль данных"), 0, ciDataModule,
                           link([](IDesProjectLink *l) { l->AddNewDataModule(); }));
    NewUnit = MakeAction(QStringLiteral("NewUnit"), QStringLiteral("Новый моуль"), 0, ciUnit,
                         link([](IDesProjectLink *l) { l->AddNewUnit(); }));
    NOpen = MakeAction(QStringLiteral("NOpen"), QStringLiteral("Открыть"), Key('O', true), ciOpen,
                       link([](IDesProjectLink *l) { l->OpenModuleOrProject(); }));
    Add_FormFromFile_Act = MakeAction(QStringLiteral("Add_FormFromFile_Act"), QStringLiteral("Добавить объект из файла"),
                                      0, -1, link([](IDesProjectLink *l) { l->AddModuleFromFiles(); }));
    Act__Exp__In__File = MakeAction(QStringLiteral("Act__Exp__In__File"), QStringLiteral("Сохранить объект в файл"), 0,
                                    -1, link([](IDesProjectLink *l) { l->SaveActivePageToFiles(); }), editor);
    Save = MakeAction(QStringLiteral("Save"), QStringLiteral("Сохранить"), 0, ciSave,
                      link([](IDesProjectLink *l) { l->StoreActivePage(); }), editor);
    Act__SaveAs = MakeAction(QStringLiteral("Act__SaveAs"), QStringLiteral("Сохранить как"), 0, -1,
                             link([](IDesProjectLink *l) { l->SaveActivePageAs(); }));
    // Enabled only while at least one editor page has unsaved changes, unlike Save, which needs
    // just the editor.
    NSaveModule = MakeAction(QStringLiteral("NSaveModule"), QStringLiteral("Сохранить модули"), 0, ciSaveModules,
                             link([](IDesProjectLink *l) { l->StoreEditorPages(); }),
                             [] { return ScriptIDEEditor && ScriptIDEEditor->AnyPageModified(); });
    NSaveAll = MakeAction(QStringLiteral("NSaveAll"), QStringLiteral("Сохранить проект"), 0, ciSaveAll,
                          link([](IDesProjectLink *l) { l->SaveProject(); }), open);
    NClose = MakeAction(QStringLiteral("NClose"), QStringLiteral("Закрыть"), 0, ciClose,
                        link([](IDesProjectLink *l) { l->CloseActivePage(); }), editor);
    CloseAll = MakeAction(QStringLiteral("CloseAll"), QStringLiteral("Закрыть всё"), 0, -1,
                          link([](IDesProjectLink *l) { l->CloseProject(); }), open);
    // Goes through Close, so FormCloseQuery can still refuse and the history is saved as with the
    // window's own close button.
    FileExit1 = MakeAction(QStringLiteral("FileExit1"), QStringLiteral("Выход"), 0, -1, [this] { Close(); });
    // By VCL convention the part before the bar is the short hint shown at the control and the
    // part after it the long one.
    FileExit1->SetHint(QStringLiteral("Выход|Закрыть приложение"));

    auto editTarget = [this] { return EditTarget(); };
    // Pairs an editor method with a designer method and picks one when the command runs. Cut,
    // copy, paste and delete can thus share their shortcut, menu item and button between text and
    // components.
    auto selectionCommand = [this, editTarget, designer](void (TScriptIDEEditor::*OnEditor)(),
                                                         void (TFormDesigner::*OnDesigner)()) {
        return [this, editTarget, designer, OnEditor, OnDesigner] {
            switch (editTarget()) {
            case TEditTarget::Editor: (ScriptIDEEditor->*OnEditor)(); break;
            case TEditTarget::Designer: (designer()->*OnDesigner)(); break;
            case TEditTarget::None: break;
            }
        };
    };
    // The enabling side of the same choice. It asks EditTarget afresh, so a command greys out as
    // soon as the active window is neither the editor nor a designed form.
    auto hasSelection = [editTarget, designer] {
        switch (editTarget()) {
        case TEditTarget::Editor: return ScriptIDEEditor->ActiveHasSelection();
        case TEditTarget::Designer: return designer()->ComponentSelected();
        case TEditTarget::None: break;
        }
        return false;
    };
    ActCut = MakeAction(QStringLiteral("ActCut"), QStringLiteral("Вырезать"), 0, ciCut,
                        selectionCommand(&TScriptIDEEditor::CutActive, &TFormDesigner::CutSelection), hasSelection);
    ActCopy = MakeAction(QStringLiteral("ActCopy"), QStringLiteral("Копировать"), 0, ciCopy,
                         selectionCommand(&TScriptIDEEditor::CopyActive, &TFormDesigner::CopySelection), hasSelection);
    // Paste depends on the clipboard instead of the selection, and the contents must fit the
    // target: text for the editor, components for the designer.
    ActPaste = MakeAction(QStringLiteral("ActPaste"), QStringLiteral("Вставить"), 0, ciPaste,
                          selectionCommand(&TScriptIDEEditor::PasteActive, &TFormDesigner::PasteSelection),
                          [editTarget, designer] {
                              switch (editTarget()) {
                              case TEditTarget::Editor: return ScriptIDEEditor->ClipboardHasText();
                              case TEditTarget::Designer: return designer()->ClipboardHasComponents();
                              case TEditTarget::None: break;
                              }
                              return false;
                          });
    Act__Delete =
        MakeAction(QStringLiteral("Act__Delete"), QStringLiteral("Удалить"), 0, ciDelete,
                   selectionCommand(&TScriptIDEEditor::DeleteActiveSelection, &TFormDesigner::DeleteSelection),
                   hasSelection);
    // Undo exists for the editor only. While a designed form is active the command is disabled,
    // even if the editor has something to undo.
    ActUndo = MakeAction(
        QStringLiteral("ActUndo"), QStringLiteral("Отменить"), 0, ciUndo,
        [] {
            if (ScriptIDEEditor)
                ScriptIDEEditor->UndoActive();
        },
        [editTarget] {
            return ScriptIDEEditor && editTarget() == TEditTarget::Editor && ScriptIDEEditor->CanUndoActive();
        });
    // Changing the stacking order makes sense for components only, so an active editor disables
    // both commands.
    auto designerSelected = [editTarget, designer] {
        return editTarget() == TEditTarget::Designer && designer()->ComponentSelected();
    };
    ActBringToFront = MakeAction(
        QStringLiteral("ActBringToFront"), QStringLiteral("Переместить вперед"), 0, ciFront,
        [designer] {
            if (designer())
                designer()->BringSelectionToFront();
        },
        designerSelected);
    ActSendToBack = MakeAction(
        QStringLiteral("ActSendToBack"), QStringLiteral("Переместить назад"), 0, ciBack,
        [designer] {
            if (designer())
                designer()->SendSelectionToBack();
        },
        designerSelected);

    Forms__Master = MakeAction(QStringLiteral("Forms__Master"), QStringLiteral("Мастер форм"), 0, ciWizard,
                               [this] { ShowFormWizard(); });
    DBCtrlServ__Act = MakeAction(QStringLiteral("DBCtrlServ__Act"), QStringLiteral("Вставка полей БД в форму"), 0,
                                 ciDbFields, link([](IDesProjectLink *l) { l->ShowDatabaseFields(); }));
    UsesUnits__Act = MakeAction(
        QStringLiteral("UsesUnits__Act"), QStringLiteral("Подключить модуль"), 0, -1,
        [this] {
            if (!ScriptIDEEditor)
                return;
            // Units__Form points at the dialog while it is shown. It is reset before the
            // unique_ptr frees the form, which matters because FreeToolWindows deletes whatever
            // the variable points at.
            std::unique_ptr<TUnits__Form> dialog(new TUnits__Form(this, ScriptIDEEditor));
            Units__Form = dialog.get();
            dialog->ShowModal();
            Units__Form = nullptr;
        },
        editor);

    // The run commands' bodies belong to the debugging link (MainRun.cpp).
    Act__Run = MakeAction(QStringLiteral("Act__Run"), QStringLiteral("Вполнить"), Key(VK_F9), ciRun,
                          [this] { Act__RunExecute(); }, open);
    // Set after MakeAction, which would otherwise leave the caption as the hint.
    Act__Run->SetHint(QStringLiteral("Выполнить"));
    Act__RunCursor =
        MakeAction(QStringLiteral("Act__RunCursor"), QStringLiteral("До курсора"), Key(VK_F8), ciRunCursor,
                   [this] { Act__RunCursorExecute(); }, open);
    Act__RunCursor->SetHint(QStringLiteral("Выполнять до курсора"));
    // Enabled by the engine connection, not by an open project: there is something to stop only
    // while a program runs.
    Act__ProgRes = MakeAction(QStringLiteral("Act__ProgRes"), QStringLiteral("Сбросить"), Key(VK_F2, true), ciReset,
                              [this] { Act__ProgResExecute(); }, [this] { return FEngineConnected; });
    Act__ProgRes->SetHint(QStringLiteral("Завершить выполнение программы"));

    TogleFormUnit = MakeAction(QStringLiteral("TogleFormUnit"), QStringLiteral("Сменить Форму/Модуль"), Key(VK_F12),
                               ciToggle, link([](IDesProjectLink *l) { l->ToggleFormUnit(); }), editor);
    // Shared by two commands, ActViewInspect and Action1, which therefore both bring up the
    // project link's window.
    auto showProject = [this] {
        if (FProjectLink && FProjectLink->Window())
            FProjectLink->Window()->Show();
    };
    ActViewInspect = MakeAction(QStringLiteral("ActViewInspect"), QStringLiteral("Инспектор"), Key(VK_F11),
                                ciInspector, showProject);
    ActViewInspect->SetHint(QStringLiteral("Показать инспектор"));
    ActVeiwAlgnPalet = MakeAction(QStringLiteral("ActVeiwAlgnPalet"), QStringLiteral("Align Palette"), 0, -1,
                                  [this] { ShowAlignPalette(); });
    ActVeiwAlgnPalet->SetHint(QStringLiteral("Открыть панель выравнивания"));
    Act_Options = MakeAction(QStringLiteral("Act_Options"), QStringLiteral("Опции среды"), 0, ciOptions,
                             [this] { ShowEnvironmentOptions(); });
    Act__proj__opt = MakeAction(QStringLiteral("Act__proj__opt"), QStringLiteral("Опции проекта"), 0, -1,
                                [this] { ShowProjectOptions(); }, open);
    Act__Sprav = MakeAction(QStringLiteral("Act__Sprav"), QStringLiteral("Справка"), Key(VK_F1), ciHelp,
                            [this] { HelpExecute(); });
    Act__About = MakeAction(QStringLiteral("Act__About"), QStringLiteral("О программе"), 0, -1,
                            [this] { ShowAbout(); });
    NSetDelBreakPoints = MakeAction(QStringLiteral("NSetDelBreakPoints"),
                                    QStringLiteral("Поставить/удалить точку останова"), Key(VK_F5), -1,
                                    [this] { NSetDelBreakPointsExecute(); });
    Action1 = MakeAction(QStringLiteral("Action1"), QStringLiteral("Модули"), Key(VK_F12, true), -1, showProject);
    // The commands without a hint of their own.
    for (TAction *a : {Add_FormFromFile_Act, Act__Exp__In__File, UsesUnits__Act, Act_Options, Act__Sprav, Act__About,
                       NSetDelBreakPoints, Action1})
        a->SetHint(QString());
}

// The item takes its caption, picture, shortcut and enabled state from the action. It is returned
// so that a caller can override one of them, as the view menu does with a caption.
TMenuItem *TMainIDEDesForm::AddMenuItem(TMenuItem *Parent, TAction *Action) {
    auto *item = new TMenuItem(this);
    item->SetAction(Action);
    Parent->Add(item);
    return item;
}

TMenuItem *TMainIDEDesForm::AddMenuLine(TMenuItem *Parent) {
    auto *item = new TMenuItem(this);
    // This caption is what turns a VCL menu item into a separator line.
    item->SetCaption(QLatin1String(cLineCaption));
    Parent->Add(item);
    return item;
}

// Some captions here are also search keys. FormCreate finds the file menu, the options menu and
// the recent projects entry by their exact text, so changing one here alone would leave out the
// window menu or the recent list.
void TMainIDEDesForm::BuildMenus() {
    TMenuItem *root = ActionMainMenuBar1->Items();
    auto top = [this, root](const QString &Caption) {
        auto *item = new TMenuItem(this);
        item->SetCaption(Caption);
        root->Add(item);
        return item;
    };
    TMenuItem *file = top(QStringLiteral("&Файл"));
    auto *create = new TMenuItem(this);
    create->SetCaption(QStringLiteral("Создать"));
    file->Add(create);
    AddMenuItem(create, NewProject);
    AddMenuLine(create);
    AddMenuItem(create, NewForm);
    AddMenuItem(create, NewModule);
    AddMenuItem(create, NewUnit);
    AddMenuItem(file, NOpen);
    // Stays empty for now; FormCreate renames it and keeps it as FRecentMenu, and AddHistoryItem
    // fills it.
    auto *recent = new TMenuItem(this);
    recent->SetCaption(QStringLiteral("Последние"));
    file->Add(recent);
    AddMenuLine(file);
    AddMenuItem(file, Add_FormFromFile_Act);
    AddMenuItem(file, Act__Exp__In__File);
    AddMenuLine(file);
    AddMenuItem(file, Save);
    AddMenuItem(file, Act__SaveAs);
    AddMenuItem(file, NSaveModule);
    AddMenuItem(file, NSaveAll);
    AddMenuLine(file);
    AddMenuItem(file, NClose);
    AddMenuItem(file, CloseAll);
    AddMenuLine(file);
    AddMenuItem(file, FileExit1);

    TMenuItem *edit = top(QStringLiteral("Правка"));
    AddMenuItem(edit, ActCut);
    AddMenuItem(edit, ActCopy);
    AddMenuItem(edit, ActPaste);
    AddMenuLine(edit);
    AddMenuItem(edit, Act__Delete);
    AddMenuLine(edit);
    AddMenuItem(edit, ActUndo);
    AddMenuLine(edit);
    AddMenuItem(edit, ActBringToFront);
    AddMenuItem(edit, ActSendToBack);

    TMenuItem *service = top(QStringLiteral("Сервис"));
    AddMenuItem(service, Forms__Master);
    AddMenuItem(service, DBCtrlServ__Act);
    AddMenuItem(service, UsesUnits__Act);

    TMenuItem *run = top(QStringLiteral("Запуск"));
    AddMenuItem(run, Act__Run);
    AddMenuItem(run, Act__RunCursor);
    AddMenuLine(run);
    AddMenuItem(run, Act__ProgRes);

    TMenuItem *view = top(QStringLiteral("Вид"));
    AddMenuItem(view, TogleFormUnit);
    AddMenuItem(view, ActViewInspect);
    // The caption is set on the item, not the action, so the letter mark appears in the menu only.
    AddMenuItem(view, ActVeiwAlgnPalet)->SetCaption(QStringLiteral("&Align Palette"));

    TMenuItem *options = top(QStringLiteral("Опции"));
    AddMenuItem(options, Act_Options);
    AddMenuItem(options, Act__proj__opt);

    TMenuItem *help = top(QStringLiteral("Справка"));
    AddMenuItem(help, Act__Sprav);
    AddMenuItem(help, Act__About);
}

void TMainIDEDesForm::BuildToolBars() {
    // Makes one bar on Panel1 holding a button for each action, in the order given.
    auto bar = [this](const QString &Name, std::initializer_list<TAction *> Actions) {
        auto *tb = new TToolBar(this);
        tb->SetName(Name);
        tb->SetParent(Panel1);
        tb->SetAlign(alTop);
        tb->SetButtonWidth(26);
        tb->SetButtonHeight(26);
        tb->SetHeight(26);
        tb->SetFlat(true);
        tb->SetImages(ImageList2);
        tb->SetShowHint(true);
        tb->SetEdgeBorders({});
        Integer left = 0;
        for (TAction *a : Actions) {
            auto *b = new TToolButton(this);
            // The position is set before the parent so that the button joins the bar in its place:
            // 0, 26, 52 and so on.
            b->SetLeft(left);
            left += 26;
            b->SetParent(tb);
            b->SetAction(a);
            b->SetHint(a->Hint());
            b->SetShowHint(true);
        }
        return tb;
    };
    // Made bottom first: top-aligned bars stack in the order they come.
    ToolBar1 = bar(QStringLiteral("ToolBar1"), {NOpen, Forms__Master, NewModule, NewUnit, Save, NSaveModule});
    ToolBar3 = bar(QStringLiteral("ToolBar3"),
                   {TogleFormUnit, ActViewInspect, ActBringToFront, ActSendToBack, DBCtrlServ__Act, Act__Run});
    // A top of 26, the height of the first bar, places this one below it.
    ToolBar3->SetTop(26);
}

// Compares the whole caption, including an & for the letter mark: "&Файл" is found, "Файл" is not.
// Gives null when nothing matches.
TMenuItem *TMainIDEDesForm::TopMenu(const QString &Caption) const {
    TMenuItem *root = ActionMainMenuBar1->Items();
    for (Integer i = 0; i < root->Count(); ++i)
        if (root->Items(i)->Caption() == Caption)
            return root->Items(i);
    return nullptr;
}

// Keeps a slash at the end so that file names can simply be appended: "/opt/ide" becomes
// "/opt/ide/". An empty folder stays empty, which makes the paths relative instead of pointing at
// the root.
void TMainIDEDesForm::SetExeDir(const QString &Dir) {
    FExeDir = Dir;
    if (!FExeDir.isEmpty() && !FExeDir.endsWith(QLatin1Char('/')))
        FExeDir += QLatin1Char('/');
}

// Has to be called before the window is constructed; a later call does not reach an existing
// window.
void TMainIDEDesForm::SetDefaultExeDir(const QString &Dir) { DefaultExeDir = Dir; }

void TMainIDEDesForm::FormCreate(TObject *) {
    FEngineConnected = false;
    // The folder must be known before BuildPalette and LoadHistory, which both build their file
    // paths from it.
    SetExeDir(DefaultExeDir.isEmpty() ? QCoreApplication::applicationDirPath() : DefaultExeDir);
    FPalettePanels.clear();
    FMessageFields = std::make_unique<TStringList>();
    FMessageFields->SetDelimiter(QLatin1Char('|'));
    BuildEngineLink();
    BuildPalette();
    TMenuItem *root = ActionMainMenuBar1->Items();
    if (TMenuItem *options = TopMenu(QStringLiteral("Опции"))) {
        // The window menu goes directly after the options menu: with that one at position 5, it is
        // inserted at 6.
        FWindowsMenuItem = new TMenuItem(this);
        FWindowsMenuItem->SetCaption(QStringLiteral("Окно"));
        root->Insert(root->IndexOf(options) + 1, FWindowsMenuItem);
        // The first entry can be added only now, since AddWindowItem does nothing while
        // FWindowsMenuItem is null.
        AddWindowItem(QStringLiteral("Инспектор"));
    }
    if (TMenuItem *file = TopMenu(QStringLiteral("&Файл")))
        if (TMenuItem *recent = file->Find(QStringLiteral("Последние"))) {
            // The entry is looked up under its short caption first and then gets the longer one.
            recent->SetCaption(recent->Caption() + QStringLiteral(" файлы"));
            // Must be set before LoadHistory below; without it the stored paths would get actions
            // but no menu items.
            FRecentMenu = recent;
        }
    LoadHistory();
}

void TMainIDEDesForm::FormShow(TObject *) {
    if (FShown)
        return;
    // Set before the work starts, so a later show, or one caused by the steps below, does not
    // repeat them.
    FShown = true;
    // A faulty options file is reported and the start goes on with what was read.
    if (FProjectLink) {
        try {
            FProjectLink->LoadOptions();
        } catch (Exception &e) {
            Application->ShowException(&e);
        }
    }
    // The window spans the full screen width along the upper edge and keeps its height.
    SetBounds(0, 0, Screen->Width(), Height());
    if (FProjectLink && FProjectLink->Window()) {
        TCustomForm *p = FProjectLink->Window();
        // The project window starts 2 pixels below this one, at the left edge, and keeps its own
        // width.
        p->SetBounds(0, Height() + 2, p->Width(), Screen->Height() - 132);
    }
    // Selects the arrow button, which passes its choice to the designer, so it comes after the
    // link is in use.
    ShowPalettePage(0);
    if (FProjectLink && FProjectLink->Window())
        FProjectLink->Window()->Show();
    // A first command line argument is taken as a project file. It is opened last, when the
    // options are read and the windows are up.
    if (const QString arg = ParamStr(1); !arg.isEmpty() && FProjectLink)
        FProjectLink->OpenProjectFile(arg);
}

// The wanted height is ignored and replaced by the fixed client height plus the margins. With
// frame margins of 28 and 4 and no other margins, H becomes 81 + 32 = 113. The width is left to
// the base class.
void TMainIDEDesForm::CheckConstraints(Integer &W, Integer &H) {
    TForm::CheckConstraints(W, H);
    const QMargins m = FrameMargins();
    H = m.top() + m.bottom() + NonClientMargins().top() + NonClientMargins().bottom() + kClientHeight;
}

void TMainIDEDesForm::FormCloseQuery(TObject *, bool &CanClose) {
    // The running program is checked first: while the engine is connected, the window stays open
    // and the project is not touched.
    if (FEngineConnected) {
        MessageBox(nullptr,
                   QStringLiteral("Чтобы закрыть среду разработки, сперва остановите выполнение прикладной подсистемы"),
                   QStringLiteral("Выход из программы"), MB_ICONWARNING);
        CanClose = false;
        return;
    }
    if (FProjectLink && FProjectLink->ProjectOpen()) {
        FProjectLink->CloseProject();
        // CloseProject returns no answer here, so the project is asked again: if it is still open,
        // closing did not go through and the window stays too.
        CanClose = !FProjectLink->ProjectOpen();
    }
}

// The history file is written at this point only, so paths added during a session reach the disk
// when the window closes.
void TMainIDEDesForm::FormClose(TObject *, TCloseAction &) { SaveHistory(); }

// Takes back the registrations made in BuildPalette. The classes must be read from the buttons
// before the panel list is cleared.
void TMainIDEDesForm::FormDestroy(TObject *) {
    // GetAtherClass counts from 1 and ends with null, so this walks the same classes that
    // BuildPalette registered.
    for (Integer i = 1; i < 100; ++i) {
        TClass c = GetAtherClass(i);
        if (!c)
            break;
        UnRegisterClass(c);
    }
    for (TPanel *panel : FPalettePanels)
        for (Integer i = 0; i < panel->ControlCount(); ++i)
            if (auto *b = dynamic_cast<TComponentButton *>(panel->Controls(i)); b && b->ComponentClass)
                UnRegisterClass(b->ComponentClass);
    // Only the list of pointers is emptied; the form owns the panels and frees them itself.
    FPalettePanels.clear();
    FCurrentPalette = nullptr;
    FMessageFields.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Palette.

void TMainIDEDesForm::BuildPalette() {
    // Numbering starts at 1 and the first null ends the list, so a gap would hide what follows it.
    // At most 99 classes are taken.
    for (Integer i = 1; i < 100; ++i) {
        TClass c = GetAtherClass(i);
        if (!c)
            break;
        RegisterClass(c);
    }
    for (Integer t = 0; t < TabControl1->Tabs()->Count(); ++t) {
        const QString caption = TabControl1->Tabs()->Strings(t);
        // For the first tab this gives the program folder followed by "Bmp/Standard/".
        const QString folder = FExeDir + QStringLiteral("Bmp/") + caption + QLatin1Char('/');
        const bool folderExists = QFileInfo(folder).isDir();
        // The panel gets no parent yet and so stays invisible until ShowPalettePage puts it on the
        // tab control.
        auto *panel = new TPanel(this);
        panel->SetBevelOuter(bvNone);
        panel->SetCaption(QString());
        // Shared finish for the arrow and the component buttons. It keeps the button's current
        // left position, so SetLeft has to come first.
        auto setup = [this, panel](TComponentButton *b) {
            b->SetParent(panel);
            // One group for all buttons of a page: pressing one releases the others.
            b->SetGroupIndex(1);
            b->SetBounds(b->Left(), 0, 28, 28);
            b->SetFlat(true);
            b->SetShowHint(true);
            b->OnClick = [this](TObject *s) { ComponentButtonClick(s); };
        };
        // The arrow is the button without a ComponentClass, and ResetPaletteArrow recognises it by
        // that. It is created first because ShowPalettePage takes the first button of a page as
        // the arrow.
        auto *arrow = new TComponentButton(panel);
        arrow->SetLeft(0);
        ListGlyph(ImageList1, 0, arrow->Glyph());
        setup(arrow);
        // The arrow takes 28 pixels and a gap of 7 follows, so the components stand at 35, 63, 91
        // and so on.
        Integer left = 35;
        // A tab without a class list still gets its panel, holding just the arrow, so panel
        // numbers and tab numbers stay equal.
        if (TPaletteClassFunc list = FindPaletteClassList(caption)) {
            for (Integer i = 1; i < 100; ++i) {
                TClass c = list(i);
                if (!c)
                    break;
                RegisterClass(c);
                auto *b = new TComponentButton(panel);
                b->ComponentClass = c;
                // Drops the leading T for the hint: TButton is shown as Button. The picture file
                // below keeps the full class name, as in TButton.bmp.
                b->SetHint(c->ClassName().mid(1));
                const QString file = folder + c->ClassName() + QStringLiteral(".bmp");
                bool loaded = false;
                if (folderExists && QFileInfo::exists(file)) {
                    try {
                        b->Glyph()->LoadFromFile(file);
                        // The bottom-left pixel is the glyph's transparent colour, as for every button glyph.
                        b->Glyph()->SetTransparent(true);
                        loaded = true;
                    } catch (Exception &) {
                        // An unreadable picture is no reason to go without the button.
                    }
                }
                // A missing or unreadable picture is replaced by a common one from the image list.
                if (!loaded)
                    ListGlyph(ImageList1, 1, b->Glyph());
                b->SetLeft(left);
                left += 28;
                setup(b);
            }
        }
        FPalettePanels.push_back(panel);
    }
}

// Goes through the components the panel owns, in the order they were created, so the arrow comes
// first. A page number out of range gives an empty result.
std::vector<TComponentButton *> TMainIDEDesForm::PaletteButtons(Integer Page) const {
    std::vector<TComponentButton *> out;
    if (Page < 0 || Page >= Integer(FPalettePanels.size()))
        return out;
    TPanel *panel = FPalettePanels[size_t(Page)];
    for (Integer i = 0; i < panel->ComponentCount(); ++i)
        if (auto *b = dynamic_cast<TComponentButton *>(panel->Components(i)))
            out.push_back(b);
    return out;
}

// Tells the designer which class to insert next. The arrow has no class and so passes null, which
// drops an earlier choice.
void TMainIDEDesForm::ComponentButtonClick(TObject *Sender) {
    auto *b = dynamic_cast<TComponentButton *>(Sender);
    if (!b || !FProjectLink || !FProjectLink->Designer())
        return;
    FProjectLink->Designer()->InsertClass = b->ComponentClass;
}

void TMainIDEDesForm::TabControl1Change(TObject *) { ShowPalettePage(TabControl1->TabIndex()); }

void TMainIDEDesForm::ShowPalettePage(Integer Index) {
    if (Index < 0 || Index >= Integer(FPalettePanels.size()))
        return;
    TPanel *panel = FPalettePanels[size_t(Index)];
    // Nothing to do for the page already shown. This also ends a repeated call, should setting the
    // tab index below raise the change event.
    if (panel == FCurrentPalette)
        return;
    // The old page is taken off the tab control so that one panel at a time fills it; the form
    // still owns it.
    if (FCurrentPalette)
        FCurrentPalette->SetParent(nullptr);
    FCurrentPalette = panel;
    // Needed when the page is chosen in code; after a click on a tab the index is already right.
    if (TabControl1->TabIndex() != Index)
        TabControl1->SetTabIndex(Index);
    panel->SetParent(TabControl1);
    panel->SetAlign(alClient);
    const std::vector<TComponentButton *> buttons = PaletteButtons(Index);
    if (!buttons.empty()) {
        // Clicking the arrow clears the designer's InsertClass, so a component chosen on the old
        // page is not inserted from the new one. SetDown then shows the arrow as pressed.
        buttons.front()->Click();
        buttons.front()->SetDown(true);
    }
}

// Presses the arrow on the current page without calling its click handler, so InsertClass is not
// set from here.
void TMainIDEDesForm::ResetPaletteArrow() {
    if (!FCurrentPalette)
        return;
    for (Integer i = 0; i < FCurrentPalette->ComponentCount(); ++i)
        if (auto *b = dynamic_cast<TComponentButton *>(FCurrentPalette->Components(i)); b && !b->ComponentClass) {
            b->SetDown(true);
            return;
        }
}

void TMainIDEDesForm::GetPaletteGlyph(TComponent *Component, TBitmap *Bitmap) {
    if (!Component || !Bitmap)
        return;
    // Searches every page for a button of exactly this class; a descendant class does not match.
    // Without a hit, Bitmap keeps what it had.
    for (TPanel *panel : FPalettePanels)
        for (Integer i = 0; i < panel->ComponentCount(); ++i)
            if (auto *b = dynamic_cast<TComponentButton *>(panel->Components(i));
                b && b->ComponentClass && b->ComponentClass == Component->ClassType()) {
                Bitmap->Assign(b->Glyph());
                return;
            }
}

// ---------------------------------------------------------------------------------------------------------------
// "Окно" menu.

void TMainIDEDesForm::AddWindowItem(const QString &Caption) {
    if (!FWindowsMenuItem)
        return;
    // The caption doubles as the key: RenameWindowItem, RemoveWindowItem and WindowItemExecute all
    // identify the entry by it.
    auto *a = new TAction(this);
    a->SetCaption(Caption);
    a->SetActionList(MenuActionList);
    a->OnExecute = [this](TObject *s) { WindowItemExecute(s); };
    auto *item = new TMenuItem(this);
    item->SetAction(a);
    FWindowsMenuItem->Add(item);
}

// Removes the first entry with this caption; an unknown one changes nothing.
void TMainIDEDesForm::RemoveWindowItem(const QString &Caption) {
    for (Integer i = 0; i < MenuActionList->ActionCount(); ++i) {
        auto *a = dynamic_cast<TCustomAction *>(MenuActionList->Actions(i));
        if (!a || a->Caption() != Caption)
            continue;
        // The menu items go before the action they refer to. The loop runs backwards because each
        // delete moves the later items up by one.
        if (FWindowsMenuItem)
            for (Integer j = FWindowsMenuItem->Count() - 1; j >= 0; --j)
                if (FWindowsMenuItem->Items(j)->Action() == a)
                    delete FWindowsMenuItem->Items(j);
        delete a;
        return;
    }
}

void TMainIDEDesForm::RenameWindowItem(const QString &OldCaption, const QString &NewCaption) {
    for (Integer i = 0; i < MenuActionList->ActionCount(); ++i)
        if (auto *a = dynamic_cast<TCustomAction *>(MenuActionList->Actions(i)); a && a->Caption() == OldCaption) {
            // Changing the action is enough, as the menu item linked to it follows its caption.
            a->SetCaption(NewCaption);
            return;
        }
}

void TMainIDEDesForm::WindowItemExecute(TObject *Sender) {
    auto *a = dynamic_cast<TCustomAction *>(Sender);
    if (!a)
        return;
    // Two captions stand for fixed windows, the project window and the script editor. Other
    // captions are taken as the name of a designed form, which is looked up through the editor's
    // FindHostForm.
    const QString caption = a->Caption();
    if (caption == QStringLiteral("Инспектор")) {
        if (FProjectLink && FProjectLink->Window())
            FProjectLink->Window()->Show();
    } else if (caption == QStringLiteral("Редактор")) {
        if (ScriptIDEEditor)
            ScriptIDEEditor->Show();
    } else if (ScriptIDEEditor) {
        // Showing the form takes both a host and a designer; without them the click has no effect.
        if (TCustomForm *host = ScriptIDEEditor->FindHostForm(caption); host && FProjectLink &&
                                                                         FProjectLink->Designer())
            FProjectLink->Designer()->ShowDesForm(host);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Recent projects.

QString TMainIDEDesForm::HistoryFile() const { return FExeDir + QStringLiteral("HistoryList.txt"); }

void TMainIDEDesForm::AddHistoryItem(const QString &Path) {
    auto *a = new TAction(this);
    a->SetCaption(Path);
    a->SetActionList(HistActList);
    // The newest path goes to the front, in the action list as in the menu. SaveHistory writes the
    // action list's order, so the two must agree.
    HistActList->MoveAction(a, 0);
    a->OnExecute = [this](TObject *s) { HistoryItemExecute(s); };
    if (FRecentMenu) {
        // The action keeps the plain path, which is used for opening, searching and saving; the
        // doubling of & concerns the menu item alone.
        auto *item = new TMenuItem(this);
        item->SetAction(a);
        // The path as written: an "&" in it is no mnemonic.
        item->SetCaption(QString(Path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        FRecentMenu->Insert(0, item);
        // With 14 entries present, a new one makes 15, and the entry at position 14, the last, is
        // removed together with its action.
        if (FRecentMenu->Count() >= kHistoryLimit + 1) {
            auto *oldest = dynamic_cast<TCustomAction *>(FRecentMenu->Items(kHistoryLimit)->Action());
            if (oldest)
                RemoveHistoryItem(oldest->Caption());
        }
    } else if (HistActList->ActionCount() > kHistoryLimit) {
        // Without a menu the same limit of 14 applies to the actions alone.
        delete HistActList->Actions(HistActList->ActionCount() - 1);
    }
}

void TMainIDEDesForm::RemoveHistoryItem(const QString &Path) {
    for (Integer i = 0; i < HistActList->ActionCount(); ++i) {
        auto *a = dynamic_cast<TCustomAction *>(HistActList->Actions(i));
        // Paths are compared without regard to case, so C:\Work\A and c:\work\a count as the same
        // entry.
        if (!a || a->Caption().compare(Path, Qt::CaseInsensitive) != 0)
            continue;
        // As with the window menu, the items go first and from the end, then the action they were
        // linked to.
        if (FRecentMenu)
            for (Integer j = FRecentMenu->Count() - 1; j >= 0; --j)
                if (FRecentMenu->Items(j)->Action() == a)
                    delete FRecentMenu->Items(j);
        delete a;
        return;
    }
}

void TMainIDEDesForm::HistoryItemExecute(TObject *Sender) {
    auto *a = dynamic_cast<TCustomAction *>(Sender);
    if (!a)
        return;
    const QString path = a->Caption();
    // A file that has gone is reported, and its entry stays in the list.
    if (QFileInfo::exists(path)) {
        if (FProjectLink.get())
            FProjectLink->OpenProjectFile(path);
    } else {
        ShowMessage(path + QStringLiteral("\n\r") + QStringLiteral("Файл не найден"));
    }
}

void TMainIDEDesForm::LoadHistory() {
    if (!QFileInfo::exists(HistoryFile()))
        return;
    TStringList lines;
    lines.LoadFromFile(HistoryFile());
    // Reads from the last line to the first because each path is put in front: for lines A, B, C
    // it adds C, B, A, which restores the order A, B, C.
    for (Integer i = lines.Count() - 1; i >= 0; --i)
        AddHistoryItem(lines.Strings(i));
}

void TMainIDEDesForm::SaveHistory() {
    TStringList lines;
    // One path per line, newest first, taken from the actions, so the doubled & of the menu does
    // not get into the file.
    for (Integer i = 0; i < HistActList->ActionCount(); ++i)
        if (auto *a = dynamic_cast<TCustomAction *>(HistActList->Actions(i)))
            lines.Add(a->Caption());
    try {
        lines.SaveToFile(HistoryFile());
    } catch (Exception &) {
        // A program folder that cannot be written keeps no history; quitting goes on.
    }
}

// ---------------------------------------------------------------------------------------------------------------

void TMainIDEDesForm::UpdateCaption() {
    // The title is built from scratch on each call, so it must be called again when the project's
    // name or the engine's state changes. The project name and the [Running] mark are independent
    // of each other.
    QString caption = QStringLiteral("Qorvex");
    const QString name = FProjectLink ? FProjectLink->ProjectName() : QString();
    if (!name.isEmpty())
        caption += QStringLiteral(" - ") + name;
    if (FEngineConnected)
        caption += QStringLiteral(" [Running]");
    SetCaption(caption);
}

void TMainIDEDesForm::FreeToolWindows() {
    // Deleting a null pointer is allowed, so neither window has to exist. Units__Form is reset by
    // hand to make a second call harmless.
    delete Units__Form;
    Units__Form = nullptr;
    delete DBCtrlServis__Form; // clears the variable itself
}

void TMainIDEDesForm::HelpExecute() {
    const QString file = QStringLiteral("Qorvex.chm");
    // The check uses the full path, while ShellExecute gets the bare name with FExeDir as its
    // folder; both mean the same file.
    if (QFileInfo::exists(FExeDir + file))
        ShellExecute(nullptr, QStringLiteral("Open"), file, QString(), FExeDir, SW_SHOWMAXIMIZED);
    else
        MessageBox(nullptr, QStringLiteral("Файл справки ") + file + QStringLiteral(" не найден"),
                   QStringLiteral("Справка"), MB_ICONWARNING);
}

void TMainIDEDesForm::ShowAlignPalette() {
    if (!FAlignPalette) {
        // Made at the first use and kept for later ones. The designer is asked for through a
        // function instead of being passed in, so the palette follows a designer that changes or
        // goes away.
        FAlignPalette = new TDesAlgnPaletForm(this, [this] { return FProjectLink ? FProjectLink->Designer() : nullptr; });
        // Called when the palette is freed, so that the next command makes a new one. The
        // destructor of this window removes the callback first.
        FAlignPalette->OnGone = [this] { FAlignPalette = nullptr; };
    }
    FAlignPalette->Show();
}

void TMainIDEDesForm::ShowFormWizard() {
    // The wizard is shown only when there is a designer to work with.
    if (!FProjectLink || !FProjectLink->Designer())
        return;
    // Owned by this window but freed by the unique_ptr on return, like the other dialogs below.
    std::unique_ptr<TForm__Mas> wizard(new TForm__Mas(this, FProjectLink.get()));
    wizard->ShowModal();
}

void TMainIDEDesForm::ShowProjectOptions() {
    // Needs the options of a project; without them the command does nothing.
    if (!FProjectLink || !FProjectLink->Options())
        return;
    std::unique_ptr<TProj_Opt_Form> dialog(new TProj_Opt_Form(this, FProjectLink.get()));
    dialog->ShowModal();
}

void TMainIDEDesForm::ShowAbout() {
    std::unique_ptr<TAbout__Box> box(new TAbout__Box(this, FExeDir));
    box->ShowModal();
}

void TMainIDEDesForm::ShowEnvironmentOptions() {
    if (!FProjectLink || !FProjectLink->EnvironmentSettings())
        return;
    {
        // The inner block frees the dialog before the editor pages are repainted.
        std::unique_ptr<TOption__Form> dialog(
            new TOption__Form(this, FProjectLink->EnvironmentSettings(), FProjectLink->Styler(), FExeDir));
        dialog->ShowModal();
    }
    // The dialog is given the styler, whose settings affect how the text looks, so the open pages
    // are redrawn. This happens after Cancel as well, since the modal result is not looked at.
    if (ScriptIDEEditor)
        for (Integer i = 0; i < ScriptIDEEditor->PageCount(); ++i)
            if (TScriptModule *page = ScriptIDEEditor->Page(i); page && page->Memo)
                page->Memo->Invalidate();
}

void RegisterMainClasses() {
    // The static initializer makes a second call do nothing, so the function may be called from
    // several places.
    static const bool done = [] {
        RegisterClasses({TMainIDEDesForm::ClassInfo(), TComponentButton::ClassInfo()});
        return true;
    }();
    (void)done;
}
