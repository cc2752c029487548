/*
 * Passes the grid and restriction-line settings to the form designer when there is one, and
 * otherwise to the values kept by the base class. Each getter and setter makes the same choice, so
 * a value set is read back from the same place. The designer is not owned and must outlive the
 * settings object. A separate function fills the script editor's word lists from text files.
 */
#include "ide/DesignerSettings.h"

#include "designer/FormDesignr.h"
#include "ide/ScriptMemoStyler.h"

#include <QFileInfo>

Integer TDesignerSettings::GridStep() { return FDesigner ? FDesigner->GridStep() : TEnvironmentValues::GridStep(); }
void TDesignerSettings::SetGridStep(Integer V) {
    if (FDesigner)
        FDesigner->SetGridStep(V);
    else
        TEnvironmentValues::SetGridStep(V);
}
TColor TDesignerSettings::GridColor() { return FDesigner ? FDesigner->GridColor() : TEnvironmentValues::GridColor(); }
void TDesignerSettings::SetGridColor(TColor V) {
    if (FDesigner)
        FDesigner->SetGridColor(V);
    else
        TEnvironmentValues::SetGridColor(V);
}
bool TDesignerSettings::DrawGrid() { return FDesigner ? FDesigner->DrawGrid() : TEnvironmentValues::DrawGrid(); }
void TDesignerSettings::SetDrawGrid(bool V) {
    if (FDesigner)
        FDesigner->SetDrawGrid(V);
    else
        TEnvironmentValues::SetDrawGrid(V);
}
bool TDesignerSettings::RestrictLines() {
    return FDesigner ? FDesigner->RestrictLines() : TEnvironmentValues::RestrictLines();
}
void TDesignerSettings::SetRestrictLines(bool V) {
    if (FDesigner)
        FDesigner->SetRestrictLines(V);
    else
        TEnvironmentValues::SetRestrictLines(V);
}
TColor TDesignerSettings::RestrictLinesColor() {
    return FDesigner ? FDesigner->RestrictLinesColor() : TEnvironmentValues::RestrictLinesColor();
}
void TDesignerSettings::SetRestrictLinesColor(TColor V) {
    if (FDesigner)
        FDesigner->SetRestrictLinesColor(V);
    else
        TEnvironmentValues::SetRestrictLinesColor(V);
}

// Does nothing without a styler. A list whose file is missing is not touched and keeps what it
// already held.
void LoadEditorWordLists(const QString &Folder, TScriptMemoStyler *Styler) {
    if (!Styler)
        return;
    auto load = [&](const char *Name, TStrings *Into) {
        const QString path = Folder + QLatin1Char('/') + QLatin1String(Name);
        if (QFileInfo::exists(path))
            Into->LoadFromFile(path);
    };
    load("Pascal.txt", Styler->KeyWordList());
    load("Const.txt", Styler->ConstantList());
    load("HelpList.txt", Styler->HelpStringList());
}
