/*
 * Stands in for the project manager behind the editor window, with answers that a test sets in
 * public fields. Calls from the window either read those fields, such as StoreResult and Names, or
 * leave a trace in them, such as Stored and WindowItems. Editor and TheStyler are plain pointers
 * that the caller sets and keeps alive.
 */
#pragma once
// A project manager and main window stand-in for the code editor window.
#include "ide/ScriptEditor.h"

#include <map>

struct TFakeHost : IScriptEditorHost {
    TScriptMemoStyler *TheStyler = nullptr;
    TScriptIDEEditor *Editor = nullptr;
    std::map<QString, QString> Modules; // name -> script, for OpenModule
    QStringList Names;
    QStringList WindowItems;
    TCustomForm *Active = nullptr;
    std::vector<TComponent *> Designed;
    std::vector<TCustomForm *> ModifiedForms;
    bool StoreResult = true;
    int Stored = 0;
    QString Folder;

    // Searches without regard to case and opens the page under the map's spelling, so a request
    // for "unit1" gives a page captioned "Unit1". Editor has to be set before a name can match; an
    // unknown name returns null without using it.
    TScriptModule *OpenModule(const QString &Name) override {
        for (auto &[n, text] : Modules)
            if (n.compare(Name, Qt::CaseInsensitive) == 0)
                return Editor->OpenModulePage(nullptr, nullptr, n, text);
        return nullptr;
    }
    // Counts the attempt before answering, so a refused store is counted too.
    bool StorePage(TScriptModule *) override {
        ++Stored;
        return StoreResult;
    }
    void SetActiveWindow(TCustomForm *W) override { Active = W; }
    TCustomForm *ActiveWindow() override { return Active; }
    void AddWindowItem(const QString &C) override { WindowItems << C; }
    void RemoveWindowItem(const QString &C) override { WindowItems.removeAll(C); }
    QStringList ModuleNames() override { return Names; }
    QString ProgramFolder() override { return Folder; }
    TScriptMemoStyler *Styler() override { return TheStyler; }
    TCustomImageList *TreeImages() override { return nullptr; }
    TCustomImageList *MenuImages() override { return nullptr; }
    TBasicAction *BreakPointAction() override { return nullptr; }
    TCustomForm *MainWindow() override { return nullptr; }
    bool IsDesignModified(TCustomForm *F) override {
        return std::find(ModifiedForms.begin(), ModifiedForms.end(), F) != ModifiedForms.end();
    }
    std::vector<TComponent *> DesignedModules() override { return Designed; }
    void FreeModuleEditors() override {}
};
