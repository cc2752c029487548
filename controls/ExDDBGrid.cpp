// The data grid's model: columns and titles with their defaults, the column collection and its form text, the
// data link with the field map, the selected-row bookmarks, and the grid's construction and layout.
#include "controls/ExDDBGrid.h"

#include "platform/classes/Filer.h"
#include "platform/db/DBErrors.h"
#include "platform/rtl/SysLocale.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/WinDraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace ExGrids;

namespace ExDDBGrid {

namespace {
// Null comes back both for a column outside a collection and for a collection of another type,
// since the cast fails for either. The column and title getters count on this and fall back to
// their own value or a fixed one, such as clWindow for the column colour.
TExCustomDDBGrid *GridOf(const TCollection *C) {
    auto *cols = dynamic_cast<const TExDBGridColumns *>(C);
    return cols ? cols->Grid() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TColumnTitle.

QV_PUBLISHED(TColumnTitle) {
    // The Stored tests look at the column's FExplicitValues, so a value that merely comes from the
    // grid or the field is not written to the form and keeps following its source after loading.
    // MultiText has no such bit and is compared with its default instead.
    P.Enum("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment).Stored(&TColumnTitle::IsAlignmentStored);
    P.Str("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption).Stored(&TColumnTitle::IsCaptionStored);
    P.Str("Caption2", &TColumnTitle::Caption2, &TColumnTitle::SetCaption2).Stored(&TColumnTitle::IsCaption2Stored);
    P.Ord("Color", TypeInfo_TColor(), &TColumnTitle::Color, &TColumnTitle::SetColor).Stored(&TColumnTitle::IsColorStored);
    P.Object("Font", &TColumnTitle::Font, &TColumnTitle::SetFont).Stored(&TColumnTitle::IsFontStored);
    P.Bool("MultiText", &TColumnTitle::MultiText, &TColumnTitle::SetMultiText, true);
}

// The title has no set of explicit values of its own: its cvTitle bits sit in the column's
// FExplicitValues beside the column's own bits. The column owns the title through FTitle, so the
// plain back pointer lasts as long as the title needs it.
TColumnTitle::TColumnTitle(TColumn *Column) : FFont(std::make_unique<TFont>()), FColumn(Column) {
    RefreshDefaultFont();
    FFont->OnChange = [this](TObject *) { FontChanged(); };
}

TColumnTitle::~TColumnTitle() = default;

void TColumnTitle::FontChanged() {
    // Copying a default into FFont fires the same OnChange as a change by the user. Without this
    // test the copy would mark the font as explicit, and the title would stop following the grid's
    // title font.
    if (FRefreshing || !FColumn)
        return;
    FColumn->FExplicitValues.Include(cvTitleFont);
    // With true the change concerns the whole collection, so TExDBGridColumns::Update gets no item
    // and lays the grid out again. With false it gets this one item and only refreshes that
    // column's width and cells.
    FColumn->Changed(true);
}

// Defaults are pulled, not pushed: Font() calls this before it hands out FFont, so a new grid font
// is picked up at the next read. The source is the grid's title font, or the column's font when
// there is no grid. An explicit font is left alone, and an equal one is not assigned again.
void TColumnTitle::RefreshDefaultFont() const {
    if (FColumn && FColumn->FExplicitValues.Contains(cvTitleFont))
        return;
    TExCustomDDBGrid *g = FColumn ? FColumn->Grid() : nullptr;
    TFont *def = g ? g->TitleFont() : FColumn ? FColumn->Font() : nullptr;
    if (!def || def == FFont.get() || FFont->SameAs(def))
        return;
    auto *self = const_cast<TColumnTitle *>(this);
    self->FRefreshing = true;
    self->FFont->Assign(def);
    self->FRefreshing = false;
}

TAlignment TColumnTitle::Alignment() const {
    return FColumn && FColumn->FExplicitValues.Contains(cvTitleAlignment) ? FAlignment : taLeftJustify;
}
void TColumnTitle::SetAlignment(TAlignment v) {
    if (!FColumn)
        return;
    if (FColumn->FExplicitValues.Contains(cvTitleAlignment) && v == FAlignment)
        return;
    FAlignment = v;
    FColumn->FExplicitValues.Include(cvTitleAlignment);
    FColumn->Changed(false);
}

QString TColumnTitle::Caption() const {
    // The order of sources is the explicit caption, then the bound field's display name, then the
    // plain field name. An unbound column named CITY therefore still shows CITY as its title.
    if (FColumn && FColumn->FExplicitValues.Contains(cvTitleCaption))
        return FCaption;
    if (!FColumn)
        return FCaption;
    if (TField *f = FColumn->Field())
        return f->DisplayName();
    return FColumn->FieldName();
}
void TColumnTitle::SetCaption(const QString &v) {
    if (!FColumn)
        return;
    // For a grid-made column nothing is kept in the title: the text goes to the field's display
    // label, and Caption() reads it back through DisplayName(). With a closed dataset or no field
    // the new caption is dropped.
    if (!FColumn->IsStored()) {
        // A grid-made column names its field instead.
        TExCustomDDBGrid *g = FColumn->Grid();
        if (g && g->DataLink()->Active())
            if (TField *f = FColumn->Field())
                f->SetDisplayLabel(v);
        return;
    }
    if (FColumn->FExplicitValues.Contains(cvTitleCaption) && v == FCaption)
        return;
    FCaption = v;
    FColumn->FExplicitValues.Include(cvTitleCaption);
    FColumn->Changed(false);
}

QString TColumnTitle::Caption2() const {
    if (FColumn && FColumn->FExplicitValues.Contains(cvTitleCaption2))
        return FCaption2;
    if (!FColumn)
        return FCaption2;
    if (TField *f = FColumn->Field2())
        return f->DisplayName();
    return FColumn->FieldName2();
}
void TColumnTitle::SetCaption2(const QString &v) {
    // Unlike the first caption, the second one is not passed on to the field: a grid-made column
    // ignores the assignment and goes on showing the display name of its second field.
    if (!FColumn || !FColumn->IsStored())
        return;
    if (FColumn->FExplicitValues.Contains(cvTitleCaption2) && v == FCaption2)
        return;
    FCaption2 = v;
    FColumn->FExplicitValues.Include(cvTitleCaption2);
    FColumn->Changed(false);
}

TColor TColumnTitle::Color() const {
    if (FColumn && FColumn->FExplicitValues.Contains(cvTitleColor))
        return FColor;
    TExCustomDDBGrid *g = FColumn ? FColumn->Grid() : nullptr;
    return g ? g->FixedColor() : clBtnFace;
}
void TColumnTitle::SetColor(TColor v) {
    if (!FColumn)
        return;
    if (FColumn->FExplicitValues.Contains(cvTitleColor) && v == FColor)
        return;
    FColor = v;
    FColumn->FExplicitValues.Include(cvTitleColor);
    FColumn->Changed(false);
}

TFont *TColumnTitle::Font() const {
    RefreshDefaultFont();
    return FFont.get();
}
void TColumnTitle::SetFont(TFont *v) { FFont->Assign(v); }

void TColumnTitle::SetMultiText(bool v) {
    if (v == FMultiText)
        return;
    FMultiText = v;
    if (TExCustomDDBGrid *g = FColumn ? FColumn->Grid() : nullptr)
        g->InvalidateTitles();
}

bool TColumnTitle::IsAlignmentStored() const {
    // Left is also what Alignment() answers when the bit is not set, so an explicit left alignment
    // need not be written: it reads back the same after loading.
    return FColumn && FColumn->FExplicitValues.Contains(cvTitleAlignment) && FAlignment != taLeftJustify;
}
bool TColumnTitle::IsCaptionStored() const {
    return FColumn && FColumn->FExplicitValues.Contains(cvTitleCaption) && !FCaption.isEmpty();
}
bool TColumnTitle::IsCaption2Stored() const {
    return FColumn && FColumn->FExplicitValues.Contains(cvTitleCaption2) && !FCaption2.isEmpty();
}
bool TColumnTitle::IsColorStored() const { return FColumn && FColumn->FExplicitValues.Contains(cvTitleColor); }
bool TColumnTitle::IsFontStored() const { return FColumn && FColumn->FExplicitValues.Contains(cvTitleFont); }

void TColumnTitle::RestoreDefaults() {
    if (!FColumn)
        return;
    // This is read before the bits are cleared, because afterwards nothing tells whether the font
    // was explicit. It decides at the end between a whole layout and a refresh of this column
    // alone.
    const bool fontSet = FColumn->FExplicitValues.Contains(cvTitleFont);
    for (TColumnValue v : {cvTitleColor, cvTitleCaption, cvTitleCaption2, cvTitleAlignment, cvTitleFont})
        FColumn->FExplicitValues.Exclude(v);
    FCaption.clear();
    // This has to follow the clearing of cvTitleFont, since RefreshDefaultFont returns at once
    // while that bit is set and the old explicit font would stay.
    RefreshDefaultFont();
    FColumn->Changed(fontSet);
}

void TColumnTitle::Assign(TPersistent *Source) {
    auto *t = dynamic_cast<TColumnTitle *>(Source);
    if (!t) {
        TPersistent::Assign(Source);
        return;
    }
    // Only values that are explicit in the source are copied, and they are read from its fields,
    // not its getters. Copying through the getters would turn every default of the source into an
    // explicit value here.
    const TColumnValues src = t->FColumn ? t->FColumn->FExplicitValues : TColumnValues{};
    if (src.Contains(cvTitleAlignment))
        SetAlignment(t->FAlignment);
    if (src.Contains(cvTitleColor))
        SetColor(t->FColor);
    if (src.Contains(cvTitleCaption))
        SetCaption(t->FCaption);
    if (src.Contains(cvTitleCaption2))
        SetCaption2(t->FCaption2);
    if (src.Contains(cvTitleFont))
        SetFont(t->FFont.get());
}

// ---------------------------------------------------------------------------------------------------------------
// TColumn.

QV_PUBLISHED(TColumn) {
    P.Enum("Alignment", &TColumn::Alignment, &TColumn::SetAlignment).Stored(&TColumn::IsAlignmentStored);
    P.Enum("ButtonStyle", &TColumn::ButtonStyle, &TColumn::SetButtonStyle, cbsAuto);
    P.Ord("Color", TypeInfo_TColor(), &TColumn::Color, &TColumn::SetColor).Stored(&TColumn::IsColorStored);
    P.Int("DropDownRows", &TColumn::DropDownRows, &TColumn::SetDropDownRows, 7);
    P.Bool("Expanded", &TColumn::Expanded, &TColumn::SetExpanded, true);
    P.Str("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
    P.Str("FieldName2", &TColumn::FieldName2, &TColumn::SetFieldName2);
    P.Object("Font", &TColumn::Font, &TColumn::SetFont).Stored(&TColumn::IsFontStored);
    P.Enum("ImeMode", &TColumn::ImeMode, &TColumn::SetImeMode).Stored(&TColumn::IsImeModeStored);
    P.Str("ImeName", &TColumn::ImeName, &TColumn::SetImeName, TypeInfo_TImeName()).Stored(&TColumn::IsImeNameStored);
    P.Object("PickList", &TColumn::PickList, &TColumn::SetPickList);
    P.Object("PopupMenu", &TColumn::PopupMenu, &TColumn::SetPopupMenu);
    P.Bool("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Stored(&TColumn::IsReadOnlyStored);
    P.Object("Title", &TColumn::Title, &TColumn::SetTitle);
    P.Int("Width", &TColumn::Width, &TColumn::SetWidth).Stored(&TColumn::IsWidthStored);
    P.Bool("Visible", &TColumn::Visible, &TColumn::SetVisible);
    P.Bool("MultiText", &TColumn::MultiText, &TColumn::SetMultiText, false);
    P.Str("EditMask", &TColumn::EditMask, &TColumn::SetEditMask);
    P.Str("EditMask2", &TColumn::EditMask2, &TColumn::SetEditMask2);
}

// The layout bracket holds back the layouts that the new item would set off while it is half
// built. FTitle is created last because the title's constructor already asks this column for its
// grid and font; until then FontChanged has to cope with a null FTitle.
TColumn::TColumn(TCollection *Collection) : TCollectionItem(Collection), FFont(std::make_unique<TFont>()) {
    TExCustomDDBGrid *g = GridOf(Collection);
    if (g)
        g->BeginLayout();
    RefreshDefaultFont();
    FFont->OnChange = [this](TObject *) { FontChanged(); };
    FImeName.clear(); // the desktop's default input method has no name here
    FTitle = std::make_unique<TColumnTitle>(this);
    if (g)
        g->EndLayout();
}

TColumn::~TColumn() {
    if (FPickList)
        FPickList->Clear();
}

TExCustomDDBGrid *TColumn::Grid() const { return GridOf(Collection()); }

// Without a grid the column's own font is the answer, and RefreshDefaultFont takes that as having
// nothing to copy.
TFont *TColumn::DefaultFont() const {
    TExCustomDDBGrid *g = Grid();
    return g ? g->Font() : FFont.get();
}

void TColumn::RefreshDefaultFont() const {
    if (FExplicitValues.Contains(cvFont))
        return;
    TFont *def = DefaultFont();
    if (!def || def == FFont.get() || FFont->SameAs(def))
        return;
    auto *self = const_cast<TColumn *>(this);
    self->FRefreshing = true;
    self->FFont->Assign(def);
    self->FRefreshing = false;
}

void TColumn::FontChanged() {
    if (FRefreshing)
        return;
    FExplicitValues.Include(cvFont);
    // A title outside a grid takes its default from the column's font, so it is brought up to date
    // here, unless its own font is explicit.
    if (FTitle)
        FTitle->RefreshDefaultFont();
    Changed(false);
}

// The field is bound on first use, by name. That needs an open dataset or one whose fields are
// persistent, as those exist while it is closed too. Otherwise null is returned and the next call
// tries again, so callers must expect null at any time.
TField *TColumn::Field() const {
    if (!FField && !FFieldName.isEmpty() && !FBinding)
        if (TExCustomDDBGrid *g = Grid())
            if (TDataSet *ds = g->DataLink()->DataSet(); ds && (ds->Active() || !ds->DefaultFields())) {
                // Binding asks the grid again (DoubleRow); a field that cannot be bound is not asked for twice.
                FBinding = true;
                try {
                    const_cast<TColumn *>(this)->SetField(ds->FindField(FFieldName));
                } catch (...) {
                    FBinding = false;
                    throw;
                }
                FBinding = false;
            }
    return FField;
}

TField *TColumn::Field2() const {
    if (!FField2 && !FFieldName2.isEmpty() && !FBinding2)
        if (TExCustomDDBGrid *g = Grid())
            if (TDataSet *ds = g->DataLink()->DataSet(); ds && (ds->Active() || !ds->DefaultFields())) {
                FBinding2 = true;
                try {
                    const_cast<TColumn *>(this)->SetField2(ds->FindField(FFieldName2));
                } catch (...) {
                    FBinding2 = false;
                    throw;
                }
                FBinding2 = false;
            }
    return FField2;
}

// The grid asks to be notified when the field is freed, and its Notification then comes back here
// with null. A stored column keeps FFieldName when it loses its field, and this is what lets
// InternalLayout unbind and bind it again by name. A grid-made column is nothing without its field
// and forgets the name.
void TColumn::SetField(TField *Value) {
    if (Value == FField)
        return;
    TExCustomDDBGrid *g = Grid();
    if (FField && g)
        FField->RemoveFreeNotification(g);
    // A field that is being destroyed counts as none, so a lookup by name during the teardown
    // cannot bind the dying field again.
    if (Value && Value->ComponentState().Contains(csDestroying))
        Value = nullptr;
    FField = Value;
    if (Value) {
        if (g)
            Value->FreeNotification(g);
        FFieldName = Value->FullName();
    }
    if (!IsStored()) {
        if (!Value)
            FFieldName.clear();
        // A grid-made column takes on a new field with default settings. Anything meant to last
        // must therefore be set after the field is bound, which is the order Assign keeps.
        RestoreDefaults();
    }
    Changed(false);
}

void TColumn::SetField2(TField *Value) {
    if (Value == FField2)
        return;
    TExCustomDDBGrid *g = Grid();
    if (FField2 && g)
        FField2->RemoveFreeNotification(g);
    if (Value && Value->ComponentState().Contains(csDestroying))
        Value = nullptr;
    FField2 = Value;
    if (Value) {
        if (g)
            Value->FreeNotification(g);
        FFieldName2 = Value->FullName();
    }
    // InternalLayout unbinds and binds every stored column in turn and then works out the double
    // row itself. Without this test the grid would switch between one and two rows per record in
    // the middle of that pass.
    if (g && !g->InInternalLayout()) {
        // Two rows per record exactly while some column has a second-row field.
        bool any = false;
        for (Integer i = 0; i < g->Columns()->Count() && !any; ++i)
            any = g->Columns()->Items(i)->Field2() != nullptr;
        g->SetDoubleRow(any);
    }
    if (!IsStored()) {
        if (!Value)
            FFieldName2.clear();
        RestoreDefaults();
    }
    Changed(false);
}

// While the form is loading, or without a dataset, only the name is kept and Field() binds it
// later. When a field is found, SetField replaces the name with the field's full name.
void TColumn::SetFieldName(const QString &Value) {
    TField *f = nullptr;
    TExCustomDDBGrid *g = Grid();
    if (g && g->DataLink()->DataSet() && !g->ComponentState().Contains(csLoading) && !Value.isEmpty())
        f = g->DataLink()->DataSet()->FindField(Value);
    FFieldName = Value;
    SetField(f);
    // SetField returns early when the field stays the same, for instance null before and after, so
    // the new name is reported here as well.
    Changed(false);
}

void TColumn::SetFieldName2(const QString &Value) {
    TField *f = nullptr;
    TExCustomDDBGrid *g = Grid();
    if (g && g->DataLink()->DataSet() && !g->ComponentState().Contains(csLoading) && !Value.isEmpty())
        f = g->DataLink()->DataSet()->FindField(Value);
    FFieldName2 = Value;
    SetField2(f);
    Changed(false);
}

TAlignment TColumn::Alignment() const {
    if (FExplicitValues.Contains(cvAlignment))
        return FAlignment;
    if (TField *f = Field())
        return f->Alignment();
    return taLeftJustify;
}
void TColumn::SetAlignment(TAlignment v) {
    // A grid-made column keeps no alignment of its own: the value goes to the field, and
    // Alignment() reads it from there. With an inactive link or no field it is dropped.
    if (!IsStored()) {
        TExCustomDDBGrid *g = Grid();
        if (g && g->DataLink()->Active())
            if (TField *f = Field())
                f->SetAlignment(v);
        return;
    }
    if (FExplicitValues.Contains(cvAlignment) && v == FAlignment)
        return;
    FAlignment = v;
    FExplicitValues.Include(cvAlignment);
    Changed(false);
}

TColor TColumn::Color() const {
    if (FExplicitValues.Contains(cvColor))
        return FColor;
    TExCustomDDBGrid *g = Grid();
    return g ? g->Color() : clWindow;
}
void TColumn::SetColor(TColor v) {
    if (FExplicitValues.Contains(cvColor) && v == FColor)
        return;
    FColor = v;
    FExplicitValues.Include(cvColor);
    Changed(false);
}

TFont *TColumn::Font() const {
    RefreshDefaultFont();
    return FFont.get();
}
void TColumn::SetFont(TFont *v) { FFont->Assign(v); }

// An explicit value wins over both other sources, so a column set to false stays writable by this
// test in a read-only grid. Without one, the column is read-only as soon as either the grid or the
// field is.
bool TColumn::ReadOnly() const {
    if (FExplicitValues.Contains(cvReadOnly))
        return FReadOnly;
    TExCustomDDBGrid *g = Grid();
    if (g && g->ReadOnly())
        return true;
    TField *f = Field();
    return f && f->ReadOnly();
}
void TColumn::SetReadOnly(bool v) {
    if (!IsStored()) {
        TExCustomDDBGrid *g = Grid();
        if (g && g->DataLink()->Active())
            if (TField *f = Field())
                f->SetReadOnly(v);
        return;
    }
    if (FExplicitValues.Contains(cvReadOnly) && v == FReadOnly)
        return;
    FReadOnly = v;
    FExplicitValues.Include(cvReadOnly);
    Changed(false);
}

// The width is the field's display width in digits of the column font plus 4 pixels, or the
// title's width if that is larger. With 10 characters, a digit 6 pixels wide and no overhang it is
// 10 * 6 + 4 = 64; a caption 90 pixels wide makes it 94. The overhang is counted once, not per
// character.
Integer TColumn::DefaultWidth() const {
    TExCustomDDBGrid *g = Grid();
    if (!g)
        return 64;
    TField *f = Field();
    if (!f)
        return g->DefaultColWidth();
    TCanvas *c = g->Canvas();
    // The canvas must carry the column's font before the digit is measured, and the title's font
    // before the caption is, since TextWidth measures with the font set last.
    c->SetFont(Font());
    const TTextMetric tm = FontTextMetrics(Font());
    Integer w = f->DisplayWidth() * (c->TextWidth(QStringLiteral("0")) - tm.tmOverhang) + tm.tmOverhang + 4;
    if (g->DBOptions().Contains(dgTitles)) {
        c->SetFont(FTitle->Font());
        const Integer t = c->TextWidth(FTitle->Caption()) + 4;
        if (t > w)
            w = t;
    }
    return w;
}

Integer TColumn::Width() const {
    // A column that is not showing answers -1, whatever width it has stored. SetWidth refuses to
    // store -1, so handing this answer back does not destroy the real width.
    if (!Showing())
        return -1;
    return FExplicitValues.Contains(cvWidth) ? FWidth : DefaultWidth();
}

// For a grid-made column the field gets the width first, in characters. With an average width of 6
// and no overhang, 64 pixels give (64 + 3 - 3) / 6 = 10. If digits are 6 wide too and the title is
// narrower, DefaultWidth() is then 64 and nothing is stored; 66 gives 11 characters and a default
// of 70, so 66 is stored as explicit.
void TColumn::SetWidth(Integer v) {
    TExCustomDDBGrid *g = Grid();
    if (g && !IsStored()) {
        if (g->HandleAllocated())
            if (TField *f = Field()) {
                const TTextMetric tm = FontTextMetrics(Font());
                // A font without an average width gives the field no width: no division by nothing.
                if (tm.tmAveCharWidth > 0)
                    f->SetDisplayWidth((v + tm.tmAveCharWidth / 2 - tm.tmOverhang - 3) / tm.tmAveCharWidth);
            }
        // During a layout started by the dataset a width must not turn into an explicit one, or
        // the column would stop following the field's display width.
        if (g->DatasetLayoutRunning() && !FExplicitValues.Contains(cvWidth))
            return;
    }
    if ((FExplicitValues.Contains(cvWidth) || v != DefaultWidth()) && v != -1) {
        FWidth = v;
        FExplicitValues.Include(cvWidth);
    }
    Changed(false);
}

TImeMode TColumn::ImeMode() const {
    if (FExplicitValues.Contains(cvImeMode))
        return FImeMode;
    TExCustomDDBGrid *g = Grid();
    return g ? g->ImeMode() : FImeMode;
}
void TColumn::SetImeMode(TImeMode v) {
    // An imDontCare on a column without an explicit mode is not stored, so the column keeps
    // following the grid's mode. Once a mode is explicit, imDontCare is stored like any other
    // value.
    if (FExplicitValues.Contains(cvImeMode) || v != imDontCare) {
        FImeMode = v;
        FExplicitValues.Include(cvImeMode);
    }
    Changed(false);
}
QString TColumn::ImeName() const {
    if (FExplicitValues.Contains(cvImeName))
        return FImeName;
    TExCustomDDBGrid *g = Grid();
    return g ? g->ImeName() : FImeName;
}
void TColumn::SetImeName(const QString &v) {
    if (FExplicitValues.Contains(cvImeName) || !v.isEmpty()) {
        FImeName = v;
        FExplicitValues.Include(cvImeName);
    }
    Changed(false);
}

// The list is made on first request, so a mere read creates an empty one. Assign takes the
// source's FPickList directly for this reason: null is passed on as null, and SetPickList then
// drops the list here.
TStrings *TColumn::PickList() const {
    if (!FPickList)
        FPickList = std::make_unique<TStringList>();
    return FPickList.get();
}
void TColumn::SetPickList(TStrings *v) {
    if (!v) {
        FPickList.reset();
        return;
    }
    PickList()->Assign(v);
}

void TColumn::SetPopupMenu(TPopupMenu *v) {
    FPopupMenu = v;
    if (v)
        if (TExCustomDDBGrid *g = Grid())
            v->FreeNotification(g);
}

void TColumn::SetButtonStyle(TColumnButtonStyle v) {
    if (v == FButtonStyle)
        return;
    FButtonStyle = v;
    Changed(false);
}

bool TColumn::Visible() const {
    TColumn *p = ParentColumn();
    return FVisible && (!p || p->Visible());
}
void TColumn::SetVisible(bool v) {
    if (v == FVisible)
        return;
    FVisible = v;
    Changed(true);
}

void TColumn::SetExpanded(bool v) {
    if (v == FExpanded)
        return;
    FExpanded = v;
    Changed(true);
}

void TColumn::SetMultiText(bool v) {
    if (v == FMultiText)
        return;
    FMultiText = v;
    if (TExCustomDDBGrid *g = Grid())
        g->Invalidate();
}

// The search runs backwards from this column, so a parent is found only if it stands before its
// children; RebuildColumns adds them in that order. It compares FField and not Field(), so asking
// for the parent binds nothing.
TColumn *TColumn::ParentColumn() const {
    TField *f = FField;
    if (!f || !f->ParentField() || !Collection())
        return nullptr;
    for (Integer i = Index() - 1; i >= 0; --i) {
        auto *c = static_cast<TColumn *>(Collection()->Items(i));
        if (c->FField == f->ParentField())
            return c;
    }
    return nullptr;
}

// A top-level column has depth 0, and a field within an object within another object has depth 2,
// if both parents have columns. InternalLayout turns the largest depth into the number of title
// rows.
Integer TColumn::Depth() const {
    Integer d = 0;
    for (TColumn *p = ParentColumn(); p; p = p->ParentColumn())
        ++d;
    return d;
}

bool TColumn::Expandable() const {
    TField *f = Field();
    return f && (f->DataType() == ftADT || f->DataType() == ftArray);
}

// An expanded column gives its place to its children, and a child shows only while each of its
// ancestors is expanded. With ADDR over CITY, expanding ADDR hides ADDR itself and shows CITY, as
// long as CITY is not expanded itself; collapsing ADDR does the reverse.
bool TColumn::Showing() const {
    if (Expanded() || !Visible())
        return false;
    for (TColumn *p = ParentColumn(); p; p = p->ParentColumn())
        if (!p->Expanded())
            return false;
    return true;
}

void TColumn::RestoreDefaults() {
    const bool fontSet = FExplicitValues.Contains(cvFont);
    // The title goes first because its bits are in the set emptied on the next line. After that it
    // could no longer tell that its font had been explicit and would not ask for a whole layout.
    FTitle->RestoreDefaults();
    FExplicitValues = {};
    RefreshDefaultFont();
    FPickList.reset();
    FButtonStyle = cbsAuto;
    Changed(fontSet);
}

QString TColumn::DisplayName() const {
    return FFieldName.isEmpty() ? TCollectionItem::DisplayName() : FFieldName;
}

void TColumn::SetIndex(Integer Value) {
    TExCustomDDBGrid *g = Grid();
    // The lock is taken last, once all other conditions hold, because whoever gets it must call
    // EndLayout. If a layout is already running, the lock is refused and only the column moves.
    if (!IsStored() && g && g->DataLink()->Active() && Value != Index() && Value >= 0 &&
        Value < Collection()->Count() && g->AcquireLayoutLock()) {
        try {
            // The dataset's field order follows, when both columns name a field.
            auto *target = static_cast<TColumn *>(Collection()->Items(Value));
            TField *mine = Field();
            TField *theirs = target->Field();
            // The field has to move along, because a layout arranges grid-made columns by the
            // dataset's field list and would put the column back where it was. The open lock holds
            // off the layouts this move sets off, and the EndLayout below runs one for both moves.
            if (mine && theirs)
                mine->SetIndex(theirs->Index());
        } catch (...) {
            g->EndLayout();
            throw;
        }
        TCollectionItem::SetIndex(Value);
        g->EndLayout();
        return;
    }
    TCollectionItem::SetIndex(Value);
}

void TColumn::Assign(TPersistent *Source) {
    auto *c = dynamic_cast<TColumn *>(Source);
    if (!c) {
        TCollectionItem::Assign(Source);
        return;
    }
    if (Collection())
        Collection()->BeginUpdate();
    try {
        // The order matters: defaults first, then the fields, then the explicit values. Binding a
        // field to a grid-made column restores the defaults and would wipe out values copied
        // earlier.
        RestoreDefaults();
        SetFieldName(c->FieldName());
        SetFieldName2(c->FieldName2());
        const TColumnValues v = c->FExplicitValues;
        if (v.Contains(cvColor))
            SetColor(c->FColor);
        if (v.Contains(cvWidth))
            SetWidth(c->FWidth);
        if (v.Contains(cvFont))
            SetFont(c->FFont.get());
        if (v.Contains(cvImeMode))
            SetImeMode(c->FImeMode);
        if (v.Contains(cvImeName))
            SetImeName(c->FImeName);
        if (v.Contains(cvAlignment))
            SetAlignment(c->FAlignment);
        if (v.Contains(cvReadOnly))
            SetReadOnly(c->FReadOnly);
        FTitle->Assign(c->FTitle.get());
        SetDropDownRows(c->FDropDownRows);
        SetButtonStyle(c->FButtonStyle);
        SetPickList(c->FPickList.get());
        SetPopupMenu(c->FPopupMenu);
        FVisible = c->FVisible;
        FExpanded = c->FExpanded;
    } catch (...) {
        if (Collection())
            Collection()->EndUpdate();
        throw;
    }
    if (Collection())
        Collection()->EndUpdate();
}

// ---------------------------------------------------------------------------------------------------------------
// TGridDataLink.

QV_CLASS_IMPL(TGridDataLink)

TGridDataLink::TGridDataLink(TExCustomDDBGrid *Grid) : FGrid(Grid) { SetVisualControl(true); }
TGridDataLink::~TGridDataLink() { ClearMapping(); }

void TGridDataLink::ClearMapping() {
    FColumnFieldMap.clear();
    FMappedFieldCount = 0;
}

// The map turns a column position into an index in the dataset's field list. Room is doubled as
// needed: 8 entries at first, 16 with the ninth mapping. Entries at or beyond FMappedFieldCount
// have no meaning.
bool TGridDataLink::AddMapping(const QString &FieldName) {
    constexpr Integer maxMapped = 268435455;
    if (FMappedFieldCount >= maxMapped)
        throw EInvalidGridOperation(QStringLiteral("Grid requested to display more than 256 columns"));
    TDataSet *ds = DataSet();
    TField *f = nullptr;
    if (ds)
        f = FSparseMode ? ds->FindField(FieldName) : ds->FieldByName(FieldName);
    if (Integer(FColumnFieldMap.size()) <= FMappedFieldCount) {
        const Integer grow = FColumnFieldMap.empty() ? 8 : Integer(FColumnFieldMap.size()) * 2;
        FColumnFieldMap.resize(size_t(std::min(maxMapped, std::max(grow, FMappedFieldCount + 1))));
    }
    if (f) {
        FColumnFieldMap[size_t(FMappedFieldCount)] = Integer(std::find(ds->FieldList().begin(), ds->FieldList().end(), f) -
                                                             ds->FieldList().begin());
        if (FGrid)
            f->FreeNotification(FGrid);
    } else
        FColumnFieldMap[size_t(FMappedFieldCount)] = -1;
    ++FMappedFieldCount;
    return true;
}

TField *TGridDataLink::Fields(Integer I) const {
    const Integer e = MapEntry(I);
    TDataSet *ds = DataSet();
    // Null covers the three cases without a field: a negative entry, no dataset, and an index past
    // the end of a field list that has become shorter since the mapping.
    if (e < 0 || !ds || e >= Integer(ds->FieldList().size()))
        return nullptr;
    return ds->FieldList()[size_t(e)];
}

bool TGridDataLink::DefaultFields() const {
    TDataSet *ds = DataSet();
    if (!ds)
        return true;
    bool result = ds->DefaultFields();
    if (FSparseMode)
        for (Integer i = 0; i < FMappedFieldCount && result; ++i)
            if (FColumnFieldMap[size_t(i)] == -1)
                result = false;
    return result;
}

void TGridDataLink::Reset() {
    // With typing not yet handed to the field, the cell only goes back to the field's value and
    // the record stays in its state. Without such typing the whole record's changes are cancelled,
    // so a first Reset takes back the text and a second one the record.
    if (FModified) {
        RecordChanged(nullptr);
        // A Korean desktop leaves the editor alone on record changes (they come in the midst of compositions);
        // Esc is the user's own taking back of the typing, so the editor shows the field's text again there too.
        if (FGrid && PrimaryLanguageKorean())
            FGrid->RefreshEditorText();
    } else if (DataSet())
        DataSet()->Cancel();
}

void TGridDataLink::ActiveChanged() {
    // SetDataSource makes the same test, but a data source can be given another dataset later, so
    // it is repeated when the link becomes active.
    if (Active() && DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->IsUnidirectional())
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    if (FGrid)
        FGrid->LinkActive(Active());
    FModified = false;
}

void TGridDataLink::DataSetChanged() {
    if (FGrid)
        FGrid->DataChanged();
    FModified = false;
}

void TGridDataLink::DataSetScrolled(Integer Distance) {
    if (FGrid)
        FGrid->Scroll(Distance);
}

void TGridDataLink::LayoutChanged() {
    if (FGrid) {
        // The old value is put back rather than false, so a nested call leaves the flag set for
        // the outer one. TColumn::SetWidth reads the flag and stores no new explicit width while
        // it is set.
        const bool old = FGrid->DatasetLayoutRunning();
        FGrid->SetDatasetLayoutRunning(true);
        try {
            FGrid->LayoutChanged();
        } catch (...) {
            FGrid->SetDatasetLayoutRunning(old);
            throw;
        }
        FGrid->SetDatasetLayoutRunning(old);
    }
    TDataLink::LayoutChanged();
}

void TGridDataLink::EditingChanged() {
    if (FGrid)
        FGrid->EditingChanged();
}

void TGridDataLink::RecordChanged(TField *Field) {
    if (FGrid)
        FGrid->RecordChanged(Field);
    FModified = false;
}

// The flag FUpdatingData is on only while the grid writes the editor's text into the field.
// FModified is cleared on failure too, so the same refused text is not written again by the next
// update.
void TGridDataLink::UpdateData() {
    FUpdatingData = true;
    try {
        if (FModified && FGrid)
            FGrid->UpdateData();
    } catch (...) {
        FUpdatingData = false;
        FModified = false;
        throw;
    }
    FUpdatingData = false;
    FModified = false;
}

void TGridDataLink::FocusControl(TField **Field) {
    if (!FGrid || !Field || !*Field)
        return;
    FGrid->SetSelectedField(*Field);
    // Setting the selected field may not succeed, so it is read back before the focus is taken.
    // The caller's pointer becomes null only when the grid has taken over, which tells the caller
    // that the request is done.
    if (FGrid->SelectedField() == *Field && FGrid->AcquireFocus()) {
        *Field = nullptr;
        FGrid->ShowEditor();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TBookmarkList.

QV_CLASS_IMPL(TBookmarkList)

TBookmarkList::TBookmarkList(TExCustomDDBGrid *Grid) : FGrid(Grid) {}

// Find remembers its last answer, a position in the list. Each insertion or removal shifts
// positions, so every change of the list has to end here.
void TBookmarkList::ListChanged() {
    FLastFindBookmark.clear();
    FLastFindIndex = -1;
}

Integer TBookmarkList::Compare(const TBookmark &A, const TBookmark &B) const {
    TDataSet *ds = FGrid ? FGrid->DataLink()->DataSet() : nullptr;
    // The dataset decides the order of its own bookmarks, and the list is sorted by it. Only
    // without a dataset are the raw values compared.
    return ds ? ds->CompareBookmarks(A, B) : (A < B ? -1 : A == B ? 0 : 1);
}

TBookmark TBookmarkList::CurrentRow() const {
    if (!FGridLinkActive || !FGrid || !FGrid->DataLink()->Active())
        throw EInvalidGridOperation(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return FGrid->DataLink()->DataSet()->Bookmark();
}

// A binary search that gives a position in both cases: that of the mark, or where it would have to
// be inserted. In a list ordered 10, 20, 30 the search for 25 tries 20 and 30 and ends at 2 with
// false; the search for 20 ends at 1 with true. An empty list gives 0.
bool TBookmarkList::Find(const TBookmark &Item, Integer &Index) const {
    if (Item == FLastFindBookmark && FLastFindIndex >= 0) {
        Index = FLastFindIndex;
        return FLastFindFound;
    }
    ++SearchCount;
    bool found = false;
    Integer low = 0, high = Count() - 1;
    while (low <= high) {
        const Integer mid = (low + high) / 2;
        const Integer c = Compare(FSortedBookmarks[size_t(mid)], Item);
        if (c < 0)
            low = mid + 1;
        else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Low now lies above high, which ends the loop with the found position in low.
                low = mid;
            }
        }
    }
    Index = low;
    FLastFindBookmark = Item;
    FLastFindIndex = low;
    FLastFindFound = found;
    return found;
}

bool TBookmarkList::CurrentRowSelected() const {
    Integer i;
    return Find(CurrentRow(), i);
}

void TBookmarkList::SetCurrentRowSelected(bool Value) {
    const TBookmark b = CurrentRow();
    Integer i;
    // Find does two jobs here: it shows whether anything is to be done, and it leaves in i the
    // place for the insertion or removal below. Inserting at i keeps the list sorted, which Find
    // depends on.
    if (b.isEmpty() || Find(b, i) == Value)
        return;
    if (Value)
        FSortedBookmarks.insert(FSortedBookmarks.begin() + i, b);
    else
        FSortedBookmarks.erase(FSortedBookmarks.begin() + i);
    ListChanged();
    if (FGrid)
        FGrid->InvalidateRow(FGrid->Row());
}

void TBookmarkList::Clear() {
    if (FSortedBookmarks.empty())
        return;
    FSortedBookmarks.clear();
    ListChanged();
    if (FGrid)
        FGrid->Invalidate();
}

void TBookmarkList::LinkActive(bool Value) {
    // Bookmarks belong to the dataset as it was open, so the selection is emptied on opening as
    // well as on closing.
    Clear();
    FGridLinkActive = Value;
}

void TBookmarkList::Delete() {
    TDataSet *ds = FGrid ? FGrid->DataLink()->DataSet() : nullptr;
    if (!ds)
        return;
    ds->DisableControls();
    try {
        // The list is worked from its end, so removing an entry does not shift those still to
        // come. Each mark leaves the list right after its record; if a deletion throws, the list
        // holds that record and the ones not yet reached.
        for (Integer i = Count() - 1; i >= 0; --i) {
            const TBookmark b = FSortedBookmarks[size_t(i)];
            // A record that is gone is only dropped: going to a stale mark would delete another record.
            if (ds->BookmarkValid(b)) {
                ds->GotoBookmark(b);
                ds->Delete();
            }
            FSortedBookmarks.erase(FSortedBookmarks.begin() + i);
            ListChanged();
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    // Controls are switched on again on both ways out, since DisableControls and EnableControls
    // are counted and a missing call would leave the dataset's controls frozen.
    ds->EnableControls();
}

} // namespace ExDDBGrid

using namespace ExDDBGrid;

// ---------------------------------------------------------------------------------------------------------------
// TExDBGridColumns.

QV_CLASS_IMPL(TExDBGridColumns)

TExDBGridColumns::TExDBGridColumns(TExCustomDDBGrid *Grid, TClass ColumnClass)
    : TCollection(ColumnClass ? ColumnClass : TColumn::ClassInfo()), FGrid(Grid) {}

TPersistent *TExDBGridColumns::GetOwner() const { return FGrid; }

TColumn *TExDBGridColumns::InternalAdd() {
    TColumn *c = Add();
    c->SetIsStored(false);
    return c;
}

void TExDBGridColumns::RestoreDefaults() {
    BeginUpdate();
    try {
        for (Integer i = 0; i < Count(); ++i)
            Items(i)->RestoreDefaults();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Makes one stored column per field, each object field directly before its subfields: ADDR with
// CITY and ZIP gives ADDR, CITY, ZIP, the order ParentColumn relies on. Without a dataset the
// columns are just cleared. The layout bracket turns the many changes into one layout.
void TExDBGridColumns::RebuildColumns() {
    TDataSet *ds = FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
    if (!ds) {
        Clear();
        return;
    }
    FGrid->BeginLayout();
    try {
        Clear();
        std::function<void(TField *)> add = [&](TField *f) {
            Add()->SetFieldName(f->FullName());
            if (f->DataType() == ftADT || f->DataType() == ftArray)
                for (TField *sub : ds->FieldList())
                    if (sub->ParentField() == f)
                        add(sub);
        };
        for (Integer i = 0; i < ds->Fields().Count(); ++i)
            add(ds->Fields()[i]);
    } catch (...) {
        FGrid->EndLayout();
        throw;
    }
    FGrid->EndLayout();
}

TDBGridColumnsState TExDBGridColumns::State() const {
    // The first column speaks for all, because InternalLayout does not let stored and grid-made
    // columns stand side by side. An empty collection counts as default.
    return Count() > 0 && Items(0)->IsStored() ? csCustomized : csDefault;
}

void TExDBGridColumns::SetState(TDBGridColumnsState Value) {
    if (Value == State())
        return;
    if (Value == csDefault)
        Clear();
    else
        RebuildColumns();
}

// Without an item the whole grid is laid out; with one, only its column is repainted and given its
// width. LayoutChanged does nothing while a layout or update is open, so changes made during a
// layout do not start another.
void TExDBGridColumns::Update(TCollectionItem *Item) {
    if (!FGrid || FGrid->ComponentState().Contains(csLoading))
        return;
    if (!Item) {
        FGrid->LayoutChanged();
        return;
    }
    const Integer raw = FGrid->DataToRawColumn(Item->Index());
    // The collection can be ahead of the grid's column count, for instance just after an item was
    // added; such a column gets its width at the next layout.
    if (raw < FGrid->ColCount()) {
        FGrid->InvalidateCol(raw);
        FGrid->SetColWidths(raw, static_cast<TColumn *>(Item)->Width());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The indicator pictures, drawn here as named bitmap resources (white is transparent).

namespace {
// 6 x 10: the indicator column is 11 pixels and the picture stands 3 pixels off its right, inside the raised edge.
constexpr int KIndicatorW = 6, KIndicatorH = 10;

TBitmap::TBitmapPainter IndicatorPainter(int Kind) {
    return [Kind] {
        TBitmap b;
        b.SetWidth(KIndicatorW);
        b.SetHeight(KIndicatorH);
        TCanvas *c = b.Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, KIndicatorW, KIndicatorH));
        c->Brush()->SetColor(clBlack);
        c->Pen()->SetColor(clBlack);
        auto arrow = [&] {
            // Four columns of pixels, 8, 6, 4 and 2 high, form a triangle that points right: for i
            // = 0 it is x = 1 from y = 1 to 8, for i = 3 it is x = 4 from y = 4 to 5.
            for (int i = 0; i < 4; ++i)
                c->FillRect(TRect(1 + i, 1 + i, 2 + i, 9 - i));
        };
        auto px = [&](int x, int y) { c->FillRect(TRect(x, y, x + 1, y + 1)); };
        switch (Kind) {
        case 0: arrow(); break;
        case 1: // an I-beam: the record is being edited
            c->FillRect(TRect(1, 1, 5, 2));
            c->FillRect(TRect(2, 1, 4, 9));
            c->FillRect(TRect(1, 8, 5, 9));
            break;
        case 2: // an asterisk: a new record
            c->FillRect(TRect(2, 2, 4, 8));
            c->FillRect(TRect(0, 4, 6, 6));
            for (int x : {0, 5})
                for (int y : {2, 7})
                    px(x, y);
            for (int x : {1, 4})
                for (int y : {3, 6})
                    px(x, y);
            break;
        case 3: c->FillRect(TRect(1, 3, 5, 7)); break; // a dot: a selected record
        default:                                        // the current record, selected
            arrow();
            // White is the mask colour in the image list, so these two pixels become a hole
            // through which the cell's background shows.
            c->Brush()->SetColor(clWhite);
            c->FillRect(TRect(2, 4, 3, 6));
            break;
        }
        return b.Image();
    };
}

// The order ties three places together: the index is the kind drawn by IndicatorPainter, and the
// constructor loads the names in the same order, so it is also the index in the image list.
const char *const KIndicatorNames[5] = {"XDBGARROW", "XDBEDIT", "XDBINSERT", "XDBMULTIDOT", "XDBMULTIARROW"};

void RegisterIndicatorResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int i = 0; i < 5; ++i)
        TBitmap::RegisterResource(QString::fromLatin1(KIndicatorNames[i]), IndicatorPainter(i));
}

} // namespace

bool PrimaryLanguageKorean() {
    return SysLocale().PriLangID == LANG_KOREAN;
}

bool FarEastLocale() {
    return SysLocale().FarEast;
}

// ---------------------------------------------------------------------------------------------------------------
// TExCustomDDBGrid: construction, properties, layout.

QV_CLASS_IMPL(TExCustomDDBGrid)

QV_PUBLISHED(TExDDBGrid) {
    P.Event("OnResize", &TExCustomDDBGrid::OnResize);
    P.Int("FixCol", &TExCustomDDBGrid::FixCol, &TExCustomDDBGrid::SetFixCol);
    // Columns is published here as not stored because DefineProperties writes the collection
    // itself, under the same name and by its own rule; storing it in both places would put it into
    // the form twice.
    PublishCommon(P,
                  "Align Anchors BiDiMode BorderStyle Color Constraints Ctl3D DragCursor DragKind DragMode Enabled "
                  "Font ImeMode ImeName ParentBiDiMode ParentColor ParentCtl3D ParentFont ParentShowHint PopupMenu "
                  "ShowHint TabOrder Visible",
                  clWindow,
                  TOwnProps{
                      {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TExCustomGrid::BorderStyle, &TExCustomGrid::SetBorderStyle).Default(bsSingle); }},
                      {"Columns", [&] { P.Object("Columns", &TExCustomDDBGrid::Columns, &TExCustomDDBGrid::SetColumns).Stored(false); }},
                      {"DataSource", [&] { P.Object("DataSource", &TExCustomDDBGrid::DataSource, &TExCustomDDBGrid::SetDataSource); }},
                      {"DefaultDrawing", [&] { P.Bool("DefaultDrawing", &TExCustomDDBGrid::DBDefaultDrawing, &TExCustomDDBGrid::SetDBDefaultDrawing, true); }},
                      {"FixedColor", [&] { P.Ord("FixedColor", TypeInfo_TColor(), &TExCustomGrid::FixedColor, &TExCustomGrid::SetFixedColor, clBtnFace); }},
                      {"DBOptions", [&] { P.Set("DBOptions", &TExCustomDDBGrid::DBOptions, &TExCustomDDBGrid::SetDBOptions).Stored(&TExCustomDDBGrid::IsDBOptionsStored); }},
                      {"ReadOnly", [&] { P.Bool("ReadOnly", &TExCustomDDBGrid::ReadOnly, &TExCustomDDBGrid::SetReadOnly, false); }},
                      {"TitleFont", [&] { P.Object("TitleFont", &TExCustomDDBGrid::TitleFont, &TExCustomDDBGrid::SetTitleFont); }},
                  },
                  false);
    P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
    P.Event("OnCellClick", &TExCustomDDBGrid::OnCellClick);
    P.Event("OnColEnter", &TExCustomDDBGrid::OnColEnter);
    P.Event("OnColExit", &TExCustomDDBGrid::OnColExit);
    P.Event("OnColumnMoved", &TExCustomDDBGrid::OnColumnMoved);
    P.Event("OnDrawDataCell", &TExCustomDDBGrid::OnDrawDataCell);
    P.Event("OnDrawColumnCell", &TExCustomDDBGrid::OnDrawColumnCell);
    P.Event("OnDblClick", &TControl::OnDblClick);
    P.Event("OnDragDrop", &TControl::OnDragDrop);
    P.Event("OnDragOver", &TControl::OnDragOver);
    P.Event("OnEditButtonClick", &TExCustomDDBGrid::OnEditButtonClick);
    P.Event("OnEndDock", &TControl::OnEndDock);
    P.Event("OnEndDrag", &TControl::OnEndDrag);
    P.Event("OnEnter", &TWinControl::OnEnter);
    P.Event("OnExit", &TWinControl::OnExit);
    P.Event("OnKeyDown", &TWinControl::OnKeyDown);
    P.Event("OnKeyPress", &TWinControl::OnKeyPress);
    P.Event("OnKeyUp", &TWinControl::OnKeyUp);
    P.Event("OnMouseDown", &TControl::OnMouseDown);
    P.Event("OnMouseMove", &TControl::OnMouseMove);
    P.Event("OnMouseUp", &TControl::OnMouseUp);
    P.Event("OnStartDock", &TControl::OnStartDock);
    P.Event("OnStartDrag", &TControl::OnStartDrag);
    P.Event("OnTitleClick", &TExCustomDDBGrid::OnTitleClick);
    P.Str("Caption1", &TExCustomDDBGrid::Caption1, &TExCustomDDBGrid::SetCaption1);
    P.Str("Caption2", &TExCustomDDBGrid::Caption2, &TExCustomDDBGrid::SetCaption2);
    P.Str("Caption3", &TExCustomDDBGrid::Caption3, &TExCustomDDBGrid::SetCaption3);
    P.Bool("EditorMode", &TExCustomDDBGrid::EditorModeProp, &TExCustomDDBGrid::SetEditorModeProp);
    P.Int("SelectedIndex", &TExCustomDDBGrid::SelectedIndex, &TExCustomDDBGrid::SetSelectedIndex);
    P.Bool("ShowTitleCaptions", &TExCustomDDBGrid::ShowTitleCaptions, &TExCustomDDBGrid::SetShowTitleCaptions);
    P.Bool("DoubleRow", &TExCustomDDBGrid::DoubleRow, &TExCustomDDBGrid::SetDoubleRow, false);
    P.Bool("AllowAppend", &TExCustomDDBGrid::AllowAppend, &TExCustomDDBGrid::SetAllowAppend);
}

TExCustomDDBGrid::TExCustomDDBGrid(TComponent *AOwner)
    : TExCustomGrid(AOwner), FIndicatorImages(std::make_unique<TCustomImageList>(nullptr)),
      FTitleFont(std::make_unique<TFont>()) {
    // The resources must be registered before the loop below loads them by name. The first picture
    // sets the size of the image list, so all five have to be equally large.
    RegisterIndicatorResources();
    FDefaultDrawing = false; // the base grid fills nothing: every cell is this grid's
    FSubRow = 0;
    FAllowAppend = true;
    FShowTitleCaptions = true;
    for (int i = 0; i < 5; ++i) {
        TBitmap b;
        b.LoadFromResourceName(QString::fromLatin1(KIndicatorNames[i]));
        if (i == 0)
            FIndicatorImages->SetSize(b.Width(), b.Height());
        FIndicatorImages->AddMasked(&b, clWhite);
    }
    FHeaderRowCount = 2;
    FIndicatorColCount = 1;
    FDBOptions = TDBGridOptions::FromBits(PrimaryLanguageKorean() ? 831 : NewGridDBOptions);
    FOptions = TExGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                              goColSizing,     goColMoving,     goEditing,  goTabs};
    if (FDBOptions.Contains(dgAlwaysShowEditor))
        FOptions.Include(goAlwaysShowEditor);
    DesignOptionsBoost = TExGridOptions{goColSizing};
    InvalidateOnResize = true;
    SetScrollBars(ssHorizontal);
    FColumns = std::make_unique<TExDBGridColumns>(this, TColumn::ClassInfo());
    FColumns->SetPropName(QStringLiteral("Columns"));
    SetRowCount(2);
    SetColCount(2);
    FFixCol = 0;
    FGridLink = std::make_unique<TGridDataLink>(this);
    SetColor(clWindow);
    SetParentColor(false);
    // The font is copied before OnChange is set. TitleFontChanged would take the copy for a change
    // by the user and switch ParentFont off.
    FTitleFont->Assign(Font());
    FTitleFont->OnChange = [this](TObject *) { TitleFontChanged(); };
    SetSaveCellExtents(false);
    FDBDefaultDrawing = true;
    FDoubleRow = false;
    FSelectedRows = std::make_unique<TBookmarkList>(this);
    FEditorMode = false;
}

// The link lets go of its data source first, while the columns and the selection it reports to
// still exist. The columns are then released explicitly, ahead of the other members; Notification
// tests FColumns for null because it can still be called after that.
TExCustomDDBGrid::~TExCustomDDBGrid() {
    FGridLink->SetDataSource(nullptr);
    FColumns.reset();
}

void TExCustomDDBGrid::SetCaptionN(QString &Target, const QString &v) {
    Target = v;
    if (!ComponentState().Contains(csLoading) && HandleAllocated()) {
        // Only the caption strip, row 0, is repainted. Its height is -1 while the captions are
        // hidden, and max turns that into an empty rectangle.
        const TRect r(0, 0, ClientWidth(), std::max<Integer>(0, RowHeights(0)));
        InvalidateRect(Handle(), &r, false);
    }
}

void TExCustomDDBGrid::SetDataSource(TDataSource *Value) {
    if (Value == DataSource())
        return;
    // The test comes before anything is changed, so after the exception the grid keeps its old
    // source and its selection. The selection is cleared only afterwards, as its bookmarks mean
    // nothing in another dataset.
    if (Value && Value->DataSet() && Value->DataSet()->IsUnidirectional())
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    FSelectedRows->Clear();
    FGridLink->SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
}

void TExCustomDDBGrid::SetTitleFont(TFont *v) {
    FTitleFont->Assign(v);
    if (FDBOptions.Contains(dgTitles))
        LayoutChanged();
}

void TExCustomDDBGrid::TitleFontChanged() {
    // A title font that was changed on its own detaches the grid from the parent's font.
    // FTitleFontFollows marks changes that must not do so, and neither must values read while
    // loading.
    if (!FTitleFontFollows && !ComponentState().Contains(csLoading))
        SetParentFont(false);
    if (FDBOptions.Contains(dgTitles))
        LayoutChanged();
}

void TExCustomDDBGrid::SetFixCol(Integer v) {
    FFixCol = v;
    InternalLayout();
}

void TExCustomDDBGrid::SetShowTitleCaptions(bool v) {
    if (v == FShowTitleCaptions)
        return;
    FShowTitleCaptions = v;
    // The empty bracket is enough to run a layout, in which MeasureRowHeights gives row 0 its new
    // height. Inside an outer bracket the layout waits for that one to close.
    BeginLayout();
    EndLayout();
}

void TExCustomDDBGrid::SetDoubleRow(bool v) {
    if (v != FDoubleRow) {
        BeginLayout();
        try {
            FDoubleRow = v;
            UpdateRowCount();
        } catch (...) {
            EndLayout();
            FSubRow = 0;
            throw;
        }
        EndLayout();
    }
    // The sub-row goes back to the first one even if the value did not change, so no position is
    // left on a second row that may not exist.
    FSubRow = 0;
}

void TExCustomDDBGrid::SetDBOptions(TDBGridOptions Value) {
    if (Value == FDBOptions)
        return;
    TExGridOptions o{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine};
    if (Value.Contains(dgColumnResize)) {
        o.Include(goColSizing);
        o.Include(goColMoving);
    }
    if (Value.Contains(dgTabs))
        o.Include(goTabs);
    // Selecting whole rows excludes editing, so both editing options are taken out before they are
    // looked at: {dgRowSelect, dgEditing, dgTabs} is kept as {dgRowSelect, dgTabs}.
    if (Value.Contains(dgRowSelect)) {
        o.Include(goRowSelect);
        Value.Exclude(dgEditing);
        Value.Exclude(dgAlwaysShowEditor);
    }
    if (Value.Contains(dgEditing))
        o.Include(goEditing);
    if (Value.Contains(dgAlwaysShowEditor))
        o.Include(goAlwaysShowEditor);
    SetOptions(o);
    if (FDBOptions.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect))
        FSelectedRows->Clear();
    const TDBGridOptions old = FDBOptions;
    FDBOptions = Value;
    const TDBGridOptions layout{dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgRowSelect, dgAlwaysShowSelection};
    // The exclusive or leaves the options that changed, and the mask keeps those that affect the
    // layout. Switching dgTitles runs a layout; switching dgTabs alone does not.
    if ((old.Bits() ^ Value.Bits()) & layout.Bits())
        LayoutChanged();
}

// This count only holds layouts back, because AcquireLayoutLock refuses while it is above zero.
// EndUpdate does not make up for a layout skipped meanwhile; the caller has to see to that, as
// CreateWnd does.
void TExCustomDDBGrid::BeginUpdate() { ++FUpdateNesting; }
void TExCustomDDBGrid::EndUpdate() {
    if (FUpdateNesting > 0)
        --FUpdateNesting;
}

// Each call must be matched by exactly one EndLayout, CancelLayout or DeferLayout. Only the
// outermost level holds the columns' updates, so nested brackets cost nothing but the count.
void TExCustomDDBGrid::BeginLayout() {
    BeginUpdate();
    if (FLayoutNesting == 0 && FColumns)
        FColumns->BeginUpdate();
    ++FLayoutNesting;
}

void TExCustomDDBGrid::EndLayout() {
    if (FLayoutNesting == 0)
        return;
    // The two guards close the bracket even if InternalLayout throws, and in the needed order:
    // cols is destroyed first, so the columns report their changes while the nesting is still 1.
    // LayoutChanged is refused at that moment; with the count already at 0 the report would start
    // a second layout.
    struct Close {
        TExCustomDDBGrid *G;
        ~Close() {
            --G->FLayoutNesting;
            G->EndUpdate();
        }
    } close{this};
    if (FLayoutNesting == 1) {
        struct Cols {
            TExDBGridColumns *C;
            ~Cols() {
                if (C)
                    C->EndUpdate();
            }
        } cols{FColumns.get()};
        InternalLayout();
    }
}

void TExCustomDDBGrid::CancelLayout() {
    if (FLayoutNesting == 0)
        return;
    // As in EndLayout, the columns are released before the count goes down, so their report is
    // refused and really no layout takes place.
    if (FLayoutNesting == 1 && FColumns)
        FColumns->EndUpdate();
    --FLayoutNesting;
    EndUpdate();
}

// True means that a bracket has been opened and the caller must close it; false means that nothing
// was done. LayoutChanged uses this so that calls made inside a bracket vanish into its final
// layout.
bool TExCustomDDBGrid::AcquireLayoutLock() {
    if (FUpdateNesting != 0 || FLayoutNesting != 0)
        return false;
    BeginLayout();
    return true;
}

void TExCustomDDBGrid::LayoutChanged() {
    if (AcquireLayoutLock())
        EndLayout();
}

// Closes the bracket without a layout and posts a message for a later one. FDeferPosted keeps it
// to one message however many fields go at once, and InternalLayout resets it. Without a window
// nothing is posted.
void TExCustomDDBGrid::DeferLayout() {
    if (HandleAllocated() && !FDeferPosted) {
        FDeferPosted = true;
        PostMessage(Handle(), CM_DEFERLAYOUT, 0, 0);
    }
    CancelLayout();
}

void TExCustomDDBGrid::DefineFieldMap() {
    if (FColumns->State() == csCustomized) {
        // The mode has to be set before the mappings are added, since AddMapping chooses its
        // lookup by it. The dataset is used below without a null test, so this may be called only
        // while the link is active.
        FGridLink->SetSparseMap(true);
        for (Integer i = 0; i < FColumns->Count(); ++i)
            FGridLink->AddMapping(FColumns->Items(i)->FieldName());
    } else {
        FGridLink->SetSparseMap(false);
        TDataSet *ds = FGridLink->DataSet();
        for (TField *f : ds->FieldList())
            if (f->Visible())
                FGridLink->AddMapping(f->FullName());
    }
}

void TExCustomDDBGrid::InternalLayout() {
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    FDeferPosted = false;
    // Stored and grid-made columns are not mixed: grid-made ones go once a stored one follows.
    bool madeSeen = false;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumn *c = FColumns->Items(i);
        if (!c->IsStored())
            madeSeen = true;
        else if (madeSeen) {
            // Deleting an item takes it out of the collection, so the loop runs from the end and
            // the remaining indexes stay valid.
            for (Integer j = FColumns->Count() - 1; j >= 0; --j)
                if (!FColumns->Items(j)->IsStored())
                    delete FColumns->Items(j);
            break;
        }
    }
    FIndicatorColCount = FDBOptions.Contains(dgIndicator) ? 1 : 0;
    FGridLink->ClearMapping();
    if (FGridLink->Active())
        DefineFieldMap();
    // The flag is restored on every way out, exceptions included. While it is set, SetField2
    // leaves the double row alone.
    struct InLayout {
        bool &F;
        bool Old;
        ~InLayout() { F = Old; }
    } inLayout{FInInternalLayout, FInInternalLayout};
    FInInternalLayout = true;
    if (FColumns->State() == csCustomized) {
        // Every column is bound again by name.
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            FColumns->Items(i)->SetField(nullptr);
            FColumns->Items(i)->SetField2(nullptr);
            FColumns->Items(i)->Field();
            FColumns->Items(i)->Field2();
        }
    } else {
        TDataSet *ds = FGridLink->DataSet();
        if (!FGridLink->Active() && ds && ds->DefaultFields())
            FColumns->Clear();
        else
            for (Integer i = FColumns->Count() - 1; i >= 0; --i) {
                TColumn *c = FColumns->Items(i);
                bool mapped = false;
                if (TField *f = c->Field())
                    for (Integer j = 0; j < FGridLink->FieldCount() && !mapped; ++j)
                        mapped = FGridLink->Fields(j) == f;
                // Columns whose field is no longer among the mapped ones go, among them the
                // placeholder without a field. It is made anew below if still needed.
                if (!mapped)
                    delete c;
            }
        // With no fields and no columns n is 1, so the grid still gets one empty column. Otherwise
        // each mapped field gets one: for fields A, B, C and columns B, A, A is moved to 0, B is
        // found at 1, and a new column is made for C.
        const Integer n = std::max<Integer>(FGridLink->FieldCount(), FColumns->Count() == 0 ? 1 : 0);
        for (Integer j = 0; j < n; ++j) {
            TField *f = FGridLink->Fields(j);
            TColumn *use = nullptr;
            if (f)
                for (Integer k = j; k < FColumns->Count() && !use; ++k)
                    if (FColumns->Items(k)->Field() == f)
                        use = FColumns->Items(k);
            if (!use) {
                use = FColumns->InternalAdd();
                use->SetField(f);
            }
            // The base method is called by name because only the column is to move.
            // TColumn::SetIndex is the one that can move the dataset's field as well.
            use->TCollectionItem::SetIndex(j);
        }
    }
    bool two = false;
    for (Integer i = 0; i < FColumns->Count() && !two; ++i)
        two = FColumns->Items(i)->Field2() != nullptr;
    if (two != FDoubleRow) {
        // The field is set directly, since SetDoubleRow would open a bracket of its own; the row
        // count is updated further down in any case.
        FDoubleRow = two;
        FSubRow = 0;
    }
    SetColCount(FColumns->Count() + FIndicatorColCount);
    // At least one column stays outside the fixed ones. With FFixCol 2 and the indicator, three
    // data columns give min(3, 3) = 3 and a single one gives min(3, 1) = 1.
    SetFixedCols(std::min<Integer>(FFixCol + FIndicatorColCount, ColCount() - 1));
    FHeaderRowCount = FDBOptions.Contains(dgTitles) ? 2 : 1;
    // Nested object fields: one title row per depth, so every ancestor's caption has a row above its children.
    if (FDBOptions.Contains(dgTitles))
        for (Integer i = 0; i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->Showing())
                FHeaderRowCount = Byte(std::max<Integer>(FHeaderRowCount, FColumns->Items(i)->Depth() + 2));
    // Counts come before sizes: the next two steps set heights and widths by index and need the
    // final numbers of rows and columns.
    UpdateRowCount();
    MeasureRowHeights();
    SetColumnAttributes();
    UpdateActive();
    Invalidate();
}

// With a text height of 13, single rows are 15 high and the title row 17; double rows are 30 and
// 35. Further title rows copy row 1. Without titles row 1 is a data row and goes back to the
// normal height, and row 0 is 16 high or -1 when the captions are off.
void TExCustomDDBGrid::MeasureRowHeights() {
    TCanvas *c = Canvas();
    c->SetFont(Font());
    const Integer h = c->TextHeight(QStringLiteral("Wg"));
    if (FDoubleRow) {
        SetDefaultRowHeight(2 * h + 4);
        if (RowCount() > 1)
            SetRowHeights(1, DefaultRowHeight() + 5);
    } else {
        SetDefaultRowHeight(h + 2);
        if (RowCount() > 1)
            SetRowHeights(1, DefaultRowHeight() + 2);
    }
    for (Integer r = 2; r < FHeaderRowCount && r < RowCount(); ++r)
        SetRowHeights(r, RowHeights(1));
    if (!FDBOptions.Contains(dgTitles) && RowCount() > 1)
        SetRowHeights(1, DefaultRowHeight());
    SetRowHeights(0, FShowTitleCaptions ? h + 3 : -1);
}

void TExCustomDDBGrid::SetColumnAttributes() {
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumn *c = FColumns->Items(i);
        TField *f = c->Field();
        bool ro = !f || f->ReadOnly();
        // Editing a lookup field changes its key field, so the key's state counts and not that of
        // the lookup field. A key that cannot be found as a single field makes the column
        // read-only.
        if (f && f->Lookup()) {
            TField *key = f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
            ro = !key || key->ReadOnly();
        }
        const Integer raw = i + FIndicatorColCount;
        // The Tab key is to stop only where something can be typed: a showing, writable column
        // with a bound field that is not calculated, in an open dataset.
        SetTabStops(raw, c->Showing() && !c->ReadOnly() && FGridLink->Active() && f && !f->Calculated() && !ro);
        SetColWidths(raw, c->Width());
    }
    if (FDBOptions.Contains(dgIndicator))
        SetColWidths(0, 11);
}

void TExCustomDDBGrid::InvalidateTitles() {
    if (HandleAllocated() && FDBOptions.Contains(dgTitles)) {
        TGridDrawInfo d;
        CalcFixedInfo(d);
        const TRect r(0, 0, ClientWidth(), d.Vert.FixedBoundary);
        InvalidateRect(Handle(), &r, false);
    }
}

void TExCustomDDBGrid::Loaded() {
    TExCustomGrid::Loaded();
    if (FColumns->Count() > 0)
        SetColCount(FColumns->Count());
    // Layouts are refused while the form is loading, so the columns and options that were read
    // take effect only here, after the inherited method has ended the loading state.
    LayoutChanged();
}

void TExCustomDDBGrid::CreateWnd() {
    // The count keeps layouts away while the window is being created. The parts that depend on the
    // window are then brought up to date one by one.
    BeginUpdate();
    try {
        TExCustomGrid::CreateWnd();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    UpdateRowCount();
    UpdateActive();
    UpdateScrollBar();
    FSavedImeName = TWinControl::ImeName();
    FSavedImeMode = TWinControl::ImeMode();
}

void TExCustomDDBGrid::DefineProperties(TFiler *Filer) {
    TExCustomGrid::DefineProperties(Filer);
    auto *anc = dynamic_cast<TExCustomDDBGrid *>(Filer->Ancestor());
    // Grid-made columns are not written, as they come from the dataset. The exception is a form
    // whose ancestor has stored columns: an empty collection is then written, so that loading
    // clears the inherited ones.
    bool write;
    if (!anc)
        write = FColumns->State() == csCustomized;
    else
        write = anc->Columns()->State() != FColumns->State() || FColumns->State() == csCustomized;
    Filer->DefineProperty(
        QStringLiteral("Columns"), [this](TReader *R) { ReadColumns(R); }, [this](TWriter *W) { WriteColumns(W); },
        write);
}

void TExCustomDDBGrid::ReadColumns(TReader *Reader) {
    // Columns inherited from an ancestor form are already present when this runs; without
    // clearing, those from the form would be added to them.
    FColumns->Clear();
    Reader->ReadCollection(FColumns.get());
    // The fixed data columns follow the indicator, as the layout sets them.
    SetFixedCols(std::max<Integer>(0, std::min<Integer>(FFixCol + FIndicatorColCount, ColCount() - 1)));
}

void TExCustomDDBGrid::WriteColumns(TWriter *Writer) { Writer->WriteCollection(FColumns.get()); }

void TExCustomDDBGrid::Notification(TComponent *AComponent, TOperation Operation) {
    TExCustomGrid::Notification(AComponent, Operation);
    if (Operation != opRemove || !FColumns)
        return;
    if (auto *menu = dynamic_cast<TPopupMenu *>(AComponent))
        for (Integer i = 0; i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->PopupMenu() == menu)
                FColumns->Items(i)->SetPopupMenu(nullptr);
    if (FGridLink && AComponent == FGridLink->DataSource()) {
        SetDataSource(nullptr);
        return;
    }
    if (auto *f = dynamic_cast<TField *>(AComponent)) {
        // The bracket is opened before the fields are let go, so the changes reported by SetField
        // start no layout while some columns may still point to the dying field.
        BeginLayout();
        bool dropped = false;
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            TColumn *c = FColumns->Items(i);
            if (c->FieldName().isEmpty() && c->FieldName2().isEmpty())
                continue;
            if (c->Field() == f) {
                c->SetField(nullptr);
                dropped = true;
            }
            if (c->Field2() == f) {
                c->SetField2(nullptr);
                dropped = true;
            }
        }
        TDataSet *ds = FGridLink->DataSet();
        // A layout reads the dataset's fields, so it runs at once only if a column lost its field
        // and the dataset is neither being destroyed nor has its controls disabled. In the other
        // cases it is put off; both branches close the bracket.
        if (dropped && ds && !ds->ComponentState().Contains(csDestroying) && !ds->ControlsDisabled())
            EndLayout();
        else
            DeferLayout();
    }
}

void RegisterExDDBGridClasses() {
    // A second call does nothing, so each user of the unit can ask for the registration without
    // knowing whether it was done. Form loading finds classes by their registered names.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TExDDBGrid::ClassInfo(), TExDBGridColumns::ClassInfo(), TColumn::ClassInfo()});
}
