#pragma once
// The environment options file "options.xml": the inspector's colours, the form designer's grid and snap lines,
// and the styles of the script styler.
#include "platform/classes/Colors.h"

#include <QString>

class TScriptMemoStyler;

// The live settings the options dialog edits and the options file holds (the inspector and the form designer).
class IEnvironmentSettings {
public:
    virtual ~IEnvironmentSettings() = default;
    virtual TColor InspectorColor() = 0;
    virtual void SetInspectorColor(TColor V) = 0;
    virtual TColor InspectorSelectedColor() = 0;
    virtual void SetInspectorSelectedColor(TColor V) = 0;
    virtual TColor InspectorSelectedFrameColor() = 0;
    virtual void SetInspectorSelectedFrameColor(TColor V) = 0;
    virtual Integer GridStep() = 0;
    virtual void SetGridStep(Integer V) = 0;
    virtual TColor GridColor() = 0;
    virtual void SetGridColor(TColor V) = 0;
    virtual bool DrawGrid() = 0;
    virtual void SetDrawGrid(bool V) = 0;
    virtual bool RestrictLines() = 0;
    virtual void SetRestrictLines(bool V) = 0;
    virtual TColor RestrictLinesColor() = 0;
    virtual void SetRestrictLinesColor(TColor V) = 0;
};

// Settings kept as plain values, with the values the project manager's components start with.
class TEnvironmentValues : public IEnvironmentSettings {
public:
    TColor FInspectorColor = clWindow, FSelectedColor = clInactiveCaptionText, FSelectedFrameColor = clBackground;
    Integer FGridStep = 4;
    TColor FGridColor = clBlack;
    bool FDrawGrid = true, FRestrictLines = true;
    TColor FRestrictLinesColor = clBlue;

    TColor InspectorColor() override { return FInspectorColor; }
    void SetInspectorColor(TColor V) override { FInspectorColor = V; }
    TColor InspectorSelectedColor() override { return FSelectedColor; }
    void SetInspectorSelectedColor(TColor V) override { FSelectedColor = V; }
    TColor InspectorSelectedFrameColor() override { return FSelectedFrameColor; }
    void SetInspectorSelectedFrameColor(TColor V) override { FSelectedFrameColor = V; }
    Integer GridStep() override { return FGridStep; }
    // The designer keeps its step within 1..20.
    void SetGridStep(Integer V) override { FGridStep = V < 1 ? 1 : (V > 20 ? 20 : V); }
    TColor GridColor() override { return FGridColor; }
    void SetGridColor(TColor V) override { FGridColor = V; }
    bool DrawGrid() override { return FDrawGrid; }
    void SetDrawGrid(bool V) override { FDrawGrid = V; }
    bool RestrictLines() override { return FRestrictLines; }
    void SetRestrictLines(bool V) override { FRestrictLines = V; }
    TColor RestrictLinesColor() override { return FRestrictLinesColor; }
    void SetRestrictLinesColor(TColor V) override { FRestrictLinesColor = V; }
};

// Writes the file through a temporary file beside it that replaces it only when complete: a failed write keeps
// the old file and raises EFCreateError with the reason.
void WriteOptionsXml(const QString &FileName, IEnvironmentSettings &Env, TScriptMemoStyler *Styler);
// The document as text (what WriteOptionsXml writes).
QByteArray OptionsXmlText(IEnvironmentSettings &Env, TScriptMemoStyler *Styler);
// Reads the file when it exists: elements by position under the document element, attributes by name. A missing
// attribute (but RestrictLines and RestrictLinesColor) or a bad value stops with EConvertError, keeping what was
// set before; a missing element stops the reading there.
void ReadOptionsXml(const QString &FileName, IEnvironmentSettings &Env, TScriptMemoStyler *Styler);
