/*
 * Fills a drop-down combo box with colour names and keeps FColors, a list of colour values
 * parallel to the items, so that an item index turns into a colour and back. PopulateList rebuilds
 * both lists from the style set; the constructor, Loaded and a change of style run it. FSelected
 * remembers the wanted colour even when no item shows it, which lets a rebuild restore the
 * selection by value. A custom entry, when the style has one, sits at index 0, and Select asks the
 * colour dialog before passing the choice on.
 */
#include "platform/vcl/ColorBox.h"

#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"

QV_UNIT(ExtCtrls)

namespace {

const TColor StandardColors[] = {clBlack,  clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
                                 clSilver, clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
const TColor ExtendedColors[] = {clMoneyGreen, clSkyBlue, clCream, clMedGray};

// "clBtnFace" -> "Btn Face" for pretty names.
QString PrettyName(const QString &Ident) {
    QString n = Ident.startsWith(QLatin1String("cl")) ? Ident.mid(2) : Ident;
    QString out;
    for (int i = 0; i < n.size(); ++i) {
        // A space goes in only where a capital follows a character that is not one, so a run of
        // capitals stays together: "cl3DDkShadow" gives "3 DDk Shadow".
        if (i > 0 && n[i].isUpper() && !n[i - 1].isUpper())
            out += QLatin1Char(' ');
        out += n[i];
    }
    return out;
}

} // namespace

QV_CLASS_IMPL(TCustomColorBox)
QV_PUBLISHED(TColorBox) {
    PublishCommon(
        P, "Align Color ParentColor OnChange OnClick OnCloseUp OnDblClick OnDropDown OnSelect " QV_COMMON_WIN, clWindow,
        TOwnProps{
            {"DefaultColorColor",
             [&] {
                 P.Ord("DefaultColorColor", TypeInfo_TColor(), &TCustomColorBox::DefaultColorColor,
                       &TCustomColorBox::SetDefaultColorColor, clBlack);
             }},
            {"DropDownCount",
             [&] { P.Int("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount, 8); }},
            {"ItemHeight",
             [&] { P.Int("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight, 16); }},
            {"NoneColorColor",
             [&] {
                 P.Ord("NoneColorColor", TypeInfo_TColor(), &TCustomColorBox::NoneColorColor,
                       &TCustomColorBox::SetNoneColorColor, clBlack);
             }},
            {"Selected",
             [&] {
                 P.Ord("Selected", TypeInfo_TColor(), &TCustomColorBox::Selected, &TCustomColorBox::SetSelected,
                       clBlack);
             }},
            {"Style",
             [&] {
                 // This default repeats the constructor's FStyle; keep the two equal, as a form
                 // without a stored Style keeps what the constructor set.
                 P.Set("Style", &TCustomColorBox::ColorBoxStyle, &TCustomColorBox::SetColorBoxStyle,
                       TColorBoxStyle{cbStandardColors, cbExtendedColors, cbSystemColors});
             }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        });
}

TCustomColorBox::TCustomColorBox(TComponent *AOwner) : TCustomComboBox(AOwner) {
    FStyle = TColorBoxStyle{cbStandardColors, cbExtendedColors, cbSystemColors};
    FWidth = 145;
    FHeight = 22;
    FTabStop = true;
    TCustomComboBox::SetStyle(csDropDownList);
    PopulateList();
}

QString TCustomColorBox::ColorNames(Integer Index) const {
    return Items()->Get(Index);
}

void TCustomColorBox::PopulateList() {
    // While this is set, Select does not open the colour dialog for item 0.
    FPopulating = true;
    std::vector<std::pair<QString, TColor>> list;
    auto add = [&](TColor c, const QString &Name) { list.emplace_back(Name, c); };
    auto name = [&](TColor c) {
        QString ident;
        if (!ColorToIdent(Integer(c), ident))
            ident = ColorToString(c);
        return FStyle.Contains(cbPrettyNames) ? PrettyName(ident) : ident;
    };
    // The custom entry has to come first: Select, SetSelected and PickCustomColor all reach it as
    // index 0.
    if (FStyle.Contains(cbCustomColor))
        add(FCustomColor, FStyle.Contains(cbPrettyNames) ? QStringLiteral("Custom...") : QStringLiteral("clCustom"));
    if (FStyle.Contains(cbStandardColors))
        for (TColor c : StandardColors)
            add(c, name(c));
    if (FStyle.Contains(cbExtendedColors))
        for (TColor c : ExtendedColors)
            add(c, name(c));
    if (FStyle.Contains(cbSystemColors))
        GetColorValues([&](const QString &Ident) {
            Integer v = 0;
            // System colours are told by a top byte of 0x80: 0x8000000F passes, 0x000000FF does
            // not.
            if (IdentToColor(Ident, v) && (Cardinal(v) & 0xFF000000u) == 0x80000000u)
                add(TColor(v), FStyle.Contains(cbPrettyNames) ? PrettyName(Ident) : Ident);
        });
    if (FStyle.Contains(cbIncludeNone))
        add(clNone, name(clNone));
    if (FStyle.Contains(cbIncludeDefault))
        add(clDefault, name(clDefault));
    FColors.clear();
    Items()->BeginUpdate();
    Items()->Clear();
    // Name and value are added in the same step, which keeps item i and FColors[i] the same
    // colour.
    for (auto &[n, c] : list) {
        Items()->Add(n);
        FColors.push_back(c);
    }
    Items()->EndUpdate();
    FPopulating = false;
    // Old item indexes mean nothing after a rebuild, so the selection is found again from the
    // remembered colour.
    SetSelected(FSelected);
    UpdateSwatches();
}

void TCustomColorBox::SetColorBoxStyle(TColorBoxStyle v) {
    if (v == FStyle)
        return;
    FStyle = v;
    PopulateList();
}

// FSelected answers when no item is selected, as for a colour that is not in the list.
TColor TCustomColorBox::Selected() const {
    const Integer i = ItemIndex();
    if (i >= 0 && i < Integer(FColors.size()))
        return FColors[size_t(i)];
    return FSelected;
}

void TCustomColorBox::SetSelected(TColor v) {
    FSelected = v;
    // The search passes over the custom entry when there are others, so a named item wins: with
    // the custom colour at clRed, selecting clRed lands on the clRed item if the list has one.
    for (size_t i = 0; i < FColors.size(); ++i)
        if (FColors[i] == v && !(FStyle.Contains(cbCustomColor) && i == 0 && FColors.size() > 1)) {
            SetItemIndex(Integer(i));
            return;
        }
    // A colour not in the list becomes the custom entry's colour when there is one.
    if (FStyle.Contains(cbCustomColor) && !FColors.empty()) {
        FCustomColor = v;
        FColors[0] = v;
        UpdateSwatches();
        SetItemIndex(0);
        return;
    }
    SetItemIndex(-1);
}

void TCustomColorBox::SetDefaultColorColor(TColor v) {
    FDefaultColorColor = v;
    UpdateSwatches();
}

void TCustomColorBox::SetNoneColorColor(TColor v) {
    FNoneColorColor = v;
    UpdateSwatches();
}

// Needs the custom entry at index 0, which Select checks first. A cancelled dialog returns before
// anything is changed.
bool TCustomColorBox::PickCustomColor() {
    TColorDialog dlg(nullptr);
    dlg.SetColor(FCustomColor);
    if (!dlg.Execute())
        return false;
    FCustomColor = dlg.Color();
    FColors[0] = FCustomColor;
    UpdateSwatches();
    return true;
}

void TCustomColorBox::Select() {
    if (!FPopulating && FStyle.Contains(cbCustomColor) && ItemIndex() == 0 && !IsDesigning()) {
        if (!PickCustomColor()) {
            // After a cancel the item goes back to the last accepted colour, and the inherited
            // Select is not reached.
            SetSelected(FSelected);
            return;
        }
    }
    // Stored before the inherited Select, so code run from there already reads the new colour.
    FSelected = Selected();
    TCustomComboBox::Select();
}

void TCustomColorBox::Loaded() {
    TCustomComboBox::Loaded();
    PopulateList();
}

void RegisterColorBoxClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TColorBox::ClassInfo()});
}
