#pragma once
// The colour box: a combo box of colours with their names, optionally with a custom entry that asks the colour
// dialog.
#include "platform/vcl/StdCtrls.h"

#include <vector>

QV_ENUM(TColorBoxStyles, cbStandardColors, cbExtendedColors, cbSystemColors, cbIncludeNone, cbIncludeDefault,
        cbCustomColor, cbPrettyNames)
QV_SET(TColorBoxStyle, TColorBoxStyles)

class TCustomColorBox : public TCustomComboBox {
    QV_OBJECT(TCustomColorBox, TCustomComboBox)
public:
    explicit TCustomColorBox(TComponent *AOwner);
    TColorBoxStyle ColorBoxStyle() const { return FStyle; }
    void SetColorBoxStyle(TColorBoxStyle v);
    TColor Selected() const;
    void SetSelected(TColor v);
    TColor DefaultColorColor() const { return FDefaultColorColor; }
    void SetDefaultColorColor(TColor v);
    TColor NoneColorColor() const { return FNoneColorColor; }
    void SetNoneColorColor(TColor v);
    Integer ColorCount() const { return Integer(FColors.size()); }
    TColor Colors(Integer Index) const { return FColors.at(size_t(Index)); }
    QString ColorNames(Integer Index) const;
    // The custom entry asks the colour dialog; False keeps the old selection.
    virtual bool PickCustomColor();
    void Select() override;
    void Loaded() override;
    QWidget *CreateWidget(const TCreateParams &Params) override;

protected:
    void PopulateList();
    void UpdateSwatches();
    TColorBoxStyle FStyle{cbStandardColors, cbExtendedColors, cbSystemColors};
    TColor FSelected = clBlack, FDefaultColorColor = clBlack, FNoneColorColor = clBlack, FCustomColor = clBlack;
    std::vector<TColor> FColors;
    bool FPopulating = false;
};

class TColorBox : public TCustomColorBox {
    QV_OBJECT(TColorBox, TCustomColorBox)
public:
    explicit TColorBox(TComponent *AOwner) : TCustomColorBox(AOwner) {}
};

void RegisterColorBoxClasses();
