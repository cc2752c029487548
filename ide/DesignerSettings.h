#pragma once
// The environment settings over the live form designer; the inspector's colours are held here until the
// inspector takes them.
#include "ide/OptionsXml.h"

class TFormDesigner;
class TScriptMemoStyler;

class TDesignerSettings : public TEnvironmentValues {
public:
    explicit TDesignerSettings(TFormDesigner *Designer) : FDesigner(Designer) {}
    Integer GridStep() override;
    void SetGridStep(Integer V) override;
    TColor GridColor() override;
    void SetGridColor(TColor V) override;
    bool DrawGrid() override;
    void SetDrawGrid(bool V) override;
    bool RestrictLines() override;
    void SetRestrictLines(bool V) override;
    TColor RestrictLinesColor() override;
    void SetRestrictLinesColor(TColor V) override;

private:
    TFormDesigner *FDesigner;
};

// The word lists "Pascal.txt", "Const.txt" and "HelpList.txt" of Folder into the styler's keyword, constant and
// snippet lists, each only when its file exists.
void LoadEditorWordLists(const QString &Folder, TScriptMemoStyler *Styler);
