#pragma once
// What the code editor window needs of the project manager, the main window and the form designer. The designer
// program implements it; tests use a fake.
#include <QString>
#include <QStringList>

#include <vector>

class TBasicAction;
class TComponent;
class TCustomForm;
class TCustomImageList;
class TScriptMemoStyler;
class TScriptModule;

class IScriptEditorHost {
public:
    virtual ~IScriptEditorHost() = default;
    // The page of a module, opening the module when needed; nil when the project has no module of that name.
    virtual TScriptModule *OpenModule(const QString &Name) = 0;
    // Stores the page into its module; False when the user cancelled.
    virtual bool StorePage(TScriptModule *Page) = 0;
    // The project manager's active window (the code editor or a designed form); nil clears it.
    virtual void SetActiveWindow(TCustomForm *Window) = 0;
    virtual TCustomForm *ActiveWindow() = 0;
    // Entries of the main window's "Окно" menu.
    virtual void AddWindowItem(const QString &Caption) = 0;
    virtual void RemoveWindowItem(const QString &Caption) = 0;
    // Every module name of the project tree, category by category.
    virtual QStringList ModuleNames() = 0;
    // The folder of the program files ("HelpList.txt" and the others), ending without a separator.
    virtual QString ProgramFolder() = 0;
    // The project manager's script styler, shared by every page.
    virtual TScriptMemoStyler *Styler() = 0;
    // The project manager's image list (procedure tree) and the main window's (menus); may be nil.
    virtual TCustomImageList *TreeImages() = 0;
    virtual TCustomImageList *MenuImages() = 0;
    // The main window's action "Поставить/удалить точку останова"; nil lets the page menu toggle by itself.
    virtual TBasicAction *BreakPointAction() = 0;
    // The main window, under whose strip the maximized editor sits; may be nil.
    virtual TCustomForm *MainWindow() = 0;
    // The form designer: whether it reports a host form modified, and its designed modules.
    virtual bool IsDesignModified(TCustomForm *HostForm) = 0;
    virtual std::vector<TComponent *> DesignedModules() = 0;
    // Frees the menu editor and the action list editor when they are open.
    virtual void FreeModuleEditors() = 0;
};
