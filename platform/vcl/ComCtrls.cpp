/*
 * Implements the common controls that draw themselves on a canvas (tabs and pages, status bar,
 * tool bar, progress bar, track bar, up-down, hot key) and the value logic of the date picker.
 * Setters store a field and ask for a repaint or a new layout; Paint and the mouse handlers work
 * out their geometry afresh from the same fields, so the two agree. While csLoading is set many
 * range checks and layouts are put off, because properties arrive in stream order, and Loaded
 * catches up. Page controls and tool bars hold plain pointers to their sheets and buttons, which
 * sign on in SetParent and sign off in their destructors.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComCtrlsStream.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinDraw.h"


#include <algorithm>
#include <cmath>
#include <cstdint>

QV_UNIT(ComCtrls)

using namespace ComCtrlsDetail;

// ---------------------------------------------------------------------------------------------------------------
// TCustomTabControl.

QV_CLASS_IMPL(TCustomTabControl)

TCustomTabControl::TCustomTabControl(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks};
    FWidth = 289;
    FHeight = 193;
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = true;
}

void TCustomTabControl::SetTabPosition(TTabPosition v) {
    FTabPosition = v;
    // The tab strip takes its room from DisplayRect, so aligned children have to be placed again
    // when it changes sides.
    Realign();
    Invalidate();
}
void TCustomTabControl::SetStyle(TTabStyle v) {
    FStyle = v;
    Invalidate();
}
void TCustomTabControl::SetMultiLine(bool v) {
    FMultiLine = v;
    Realign();
    Invalidate();
}
void TCustomTabControl::SetTabHeight(SmallInt v) {
    FTabHeight = v;
    Realign();
    Invalidate();
}
void TCustomTabControl::SetTabWidth(SmallInt v) {
    FTabWidth = v;
    // A repaint is enough here: the width of the tabs changes TabRect but not DisplayRect, so no
    // child moves.
    Invalidate();
}
void TCustomTabControl::SetImages(TCustomImageList *v) {
    SetComponentReference(this, FImages, v);
    Invalidate();
}
void TCustomTabControl::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // The image list belongs to someone else; dropping the pointer when it goes away keeps TabRect
    // and Paint from using a destroyed object.
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

// Height of the tab strip. A set TabHeight of 20 gives 22; with 0 it follows the font, so a text
// height of 13 gives 21. DisplayRect, TabRect and Paint all use it and must go on sharing it.
Integer TCustomTabControl::TabExtent() {
    if (FTabHeight > 0)
        return FTabHeight + 2;
    return FontTextMetrics(FFont.get()).tmHeight + 8;
}

// Finds a tab by adding up the widths of those before it, starting at x = 2. With TabWidth 50 and
// no images, tab 2 spans 102 to 152 in the tsTabs style; the other styles leave 3 pixels between
// tabs, which moves it to 108. An index out of range gives an empty rectangle.
TRect TCustomTabControl::TabRect(Integer Index) {
    if (Index < 0 || Index >= TabCount())
        return TRect{0, 0, 0, 0};
    TCanvas *c = Canvas();
    // The canvas measures with the font it holds at the moment, so the control's font goes in
    // before TextWidth is called.
    c->Font()->Assign(FFont.get());
    Integer x = 2;
    const Integer h = TabExtent();
    const bool bottom = FTabPosition == tpBottom;
    const Integer top = bottom ? FHeight - h : 0;
    for (Integer i = 0; i < TabCount(); ++i) {
        Integer w = FTabWidth > 0 ? FTabWidth : c->TextWidth(TabCaption(i)) + 12;
        // With an image list, room for an image is added to every tab, even one that ends up
        // without an image. Paint moves the caption by the same Width() + 3, so both places have
        // to change together.
        if (FImages)
            w += FImages->Width() + 3;
        if (i == Index)
            return TRect{x, top, x + w, top + h};
        x += w + (FStyle == tsTabs ? 0 : 3);
    }
    return TRect{0, 0, 0, 0};
}

// Right and bottom edges do not belong to a tab, so a point on the border of two touching tabs
// hits just one. The result is -1 when no tab is hit, and callers test for that.
Integer TCustomTabControl::IndexOfTabAt(Integer X, Integer Y) {
    for (Integer i = 0; i < TabCount(); ++i) {
        TRect r = TabRect(i);
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
            return i;
    }
    return -1;
}

// The area left for children. A control of 289 by 193 with a 21 pixel strip on top gives left 4,
// top 25, right 285, bottom 189 in the tsTabs style.
TRect TCustomTabControl::DisplayRect() {
    TRect r = ClientRect();
    // The button styles have no strip when there are no tabs; tsTabs keeps its strip even when
    // empty.
    const Integer h = TabCount() > 0 || FStyle == tsTabs ? TabExtent() : 0;
    if (FTabPosition == tpBottom)
        r.Bottom -= h;
    else
        r.Top += h;
    if (FStyle == tsTabs) {
        r.Left += 4;
        r.Right -= 4;
        r.Top += 4;
        r.Bottom -= 4;
    }
    return r;
}

void TCustomTabControl::AlignControls(TControl *AControl, TRect &Rect) {
    // Replacing the rectangle before the inherited alignment is what makes an alClient child, such
    // as a tab sheet, fill the area beside the tabs and not cover them.
    Rect = DisplayRect();
    TCustomControl::AlignControls(AControl, Rect);
}

bool TCustomTabControl::CanChange() {
    // The change is allowed unless an OnChanging handler clears the flag.
    bool allow = true;
    OnChanging(this, allow);
    return allow;
}
void TCustomTabControl::Change() { OnChange(this); }

// The path of a user's tab change: OnChanging may refuse, then the tab is selected, then OnChange
// is called. SelectTab alone, like setting TabIndex or ActivePage in code, calls neither event.
// Clicking the current tab does nothing and asks nobody.
bool TCustomTabControl::ChangeTab(Integer Index) {
    if (Index == CurrentTab() || Index < 0 || Index >= TabCount())
        return false;
    if (!CanChange())
        return false;
    SelectTab(Index);
    Change();
    return true;
}

void TCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A click on a tab takes the focus, as the native tab control does; keys then switch the tabs.
    if (Button == mbLeft && !IsDesigning() && CanFocus() && !Focused())
        SetFocus();
    if (Button == mbLeft) {
        const Integer i = IndexOfTabAt(X, Y);
        if (i >= 0)
            ChangeTab(i);
    }
    // The inherited handler comes last, so whatever it calls finds the new tab already selected.
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTabControl::Dispatch(TMessage &M) {
    if (M.Msg == CM_DESIGNHITTEST) {
        // The designer lets clicks on the tabs through, so pages switch at design time.
        const Integer i = IndexOfTabAt(M.XPos(), M.YPos());
        // The current tab answers 0, as a click on it would switch nothing; only another tab
        // claims the click.
        M.Result = i >= 0 && i != CurrentTab() ? 1 : 0;
        return;
    }
    if (M.Msg == CM_FONTCHANGED) {
        // The inherited class handles the new font first. The realignment is needed because the
        // strip height follows the font when TabHeight is 0.
        TCustomControl::Dispatch(M);
        Realign();
        return;
    }
    TCustomControl::Dispatch(M);
}

void TCustomTabControl::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(ClientRect());
    c->Font()->Assign(FFont.get());
    if (FStyle == tsTabs) {
        // The body frame reaches two pixels into the tab strip, so the tabs drawn after it meet
        // its edge: with a 21 pixel strip on top, the frame starts at y = 19.
        TRect body = ClientRect();
        if (FTabPosition == tpBottom)
            body.Bottom -= TabExtent() - 2;
        else
            body.Top += TabExtent() - 2;
        FrameEdge(c, body, EDGE_RAISED);
    }
    const Integer cur = CurrentTab();
    for (Integer i = 0; i < TabCount(); ++i) {
        TRect r = TabRect(i);
        // Tabs other than the current one lose two pixels on their outer side, which makes the
        // current tab stand out. Image and caption are centred in the shortened rectangle. TabRect
        // itself is not affected, so hit testing still uses the full height.
        if (i != cur && FStyle == tsTabs) {
            if (FTabPosition == tpBottom)
                r.Bottom -= 2;
            else
                r.Top += 2;
        }
        // The side of the tab that faces the body gets no edge, so tab and page look like one
        // piece.
        if (FStyle == tsTabs)
            FrameEdge(c, r, EDGE_RAISED,
                      FTabPosition == tpBottom ? (BF_LEFT | BF_RIGHT | BF_BOTTOM) : (BF_LEFT | BF_TOP | BF_RIGHT));
        else
            FrameEdge(c, r, i == cur ? EDGE_SUNKEN : (FStyle == tsButtons ? EDGE_RAISED : 0));
        Integer x = r.Left + 6;
        Integer img = -1;
        if (FImages) {
            // The tab's own index is the image index unless OnGetImageIndex changes it. A negative
            // index draws no image, but the caption still moves right by the image width, since
            // TabRect has reserved that room.
            img = i;
            OnGetImageIndex(this, i, img);
            if (img >= 0)
                FImages->Draw(c, x, r.Top + (r.Bottom - r.Top - FImages->Height()) / 2, img, Enabled());
            x += FImages->Width() + 3;
        }
        c->Brush()->SetStyle(bsClear);
        c->TextOut(x, r.Top + (r.Bottom - r.Top - c->TextHeight(QStringLiteral("Wg"))) / 2, TabCaption(i));
        c->Brush()->SetStyle(bsSolid);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TTabControl.

QV_PUBLISHED(TTabControl) {
    PublishCommon(P, "Align OnChange OnChanging OnResize " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"HotTrack", [&] { P.Bool("HotTrack", &TCustomTabControl::HotTrack, &TCustomTabControl::SetHotTrack, false); }},
        {"Images", [&] { P.Object("Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages); }},
        {"MultiLine", [&] { P.Bool("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine, false); }},
        {"Style", [&] { P.Enum("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle, tsTabs); }},
        {"TabHeight", [&] { P.Ord("TabHeight", TypeInfo_SmallInt(), &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight, 0); }},
        {"TabPosition", [&] { P.Enum("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition, tpTop); }},
        {"Tabs", [&] { P.Object("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs); }},
        {"TabIndex", [&] { P.Int("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex, -1); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"TabWidth", [&] { P.Ord("TabWidth", TypeInfo_SmallInt(), &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth, 0); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomTabControl::OnChange); }},
        {"OnChanging", [&] { P.Event("OnChanging", &TCustomTabControl::OnChanging); }},
        {"OnGetImageIndex", [&] { P.Event("OnGetImageIndex", &TCustomTabControl::OnGetImageIndex); }},
                  });
}

TTabControl::TTabControl(TComponent *AOwner) : TCustomTabControl(AOwner), FTabs(std::make_unique<TStringList>()) {
    // Runs whenever the strings change. An index past the end is pulled back to the last tab: with
    // index 3 and three tabs left it becomes 2, and with none left it becomes -1. The strip may
    // also appear or vanish, hence the realignment.
    FTabs->OnChange = [this](TObject *) {
        if (FTabIndex >= FTabs->Count())
            FTabIndex = FTabs->Count() - 1;
        Realign();
        Invalidate();
    };
}
// The handler captures this control, and the list is destroyed only after this body, when the
// control is already partly gone. Detaching it first makes sure that the list cannot call back.
TTabControl::~TTabControl() { FTabs->OnChange = nullptr; }
// Copies the strings into the list the control owns, so the change handler set in the constructor
// stays attached.
void TTabControl::SetTabs(TStrings *v) { FTabs->Assign(v); }
Integer TTabControl::TabCount() const { return FTabs->Count(); }
QString TTabControl::TabCaption(Integer Index) const { return FTabs->Get(Index); }
// An index out of range is ignored, not clamped; -1 stands for no tab. No OnChange comes from
// here.
void TTabControl::SetTabIndex(Integer v) {
    // While loading, Tabs may come after TabIndex.
    if (!ComponentState().Contains(csLoading) && (v < -1 || v >= FTabs->Count()))
        return;
    FTabIndex = v;
    Invalidate();
}
void TTabControl::SelectTab(Integer Index) { SetTabIndex(Index); }

// ---------------------------------------------------------------------------------------------------------------
// TTabSheet.

QV_PUBLISHED(TTabSheet) {
    // The page control places and shows its sheets: their bounds and visibility are not streamed.
    P.Int("Left", &TControl::Left, &TControl::SetLeft).Stored(&TTabSheet::IsPageIndexStored);
    P.Int("Top", &TControl::Top, &TControl::SetTop).Stored(&TTabSheet::IsPageIndexStored);
    P.Int("Width", &TControl::Width, &TControl::SetWidth).Stored(&TTabSheet::IsPageIndexStored);
    P.Int("Height", &TControl::Height, &TControl::SetHeight).Stored(&TTabSheet::IsPageIndexStored);
    PublishCommon(P, "BiDiMode Caption Constraints Enabled Font ParentBiDiMode ParentFont ParentShowHint PopupMenu "
                     "ShowHint OnContextPopup OnDragDrop OnDragOver OnEndDrag OnEnter OnExit OnMouseDown "
                     "OnMouseMove OnMouseUp OnResize OnStartDrag DragMode",
                  clBtnFace,
                  TOwnProps{
        {"Highlighted", [&] { P.Bool("Highlighted", &TTabSheet::Highlighted, &TTabSheet::SetHighlighted, false); }},
        {"Visible", [&] { P.Bool("Visible", &TControl::Visible, &TControl::SetVisible, true).Stored(&TTabSheet::IsPageIndexStored); }},
        {"ImageIndex", [&] { P.Int("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex, -1); }},
        {"PageIndex", [&] { P.Int("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(&TTabSheet::IsPageIndexStored); }},
        {"TabVisible", [&] { P.Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible, true); }},
        {"OnHide", [&] { P.Event("OnHide", &TTabSheet::OnHide); }},
        {"OnShow", [&] { P.Event("OnShow", &TTabSheet::OnShow); }},
                  });
}

TTabSheet::TTabSheet(TComponent *AOwner) : TWinControl(AOwner) {
    FControlStyle = TControlStyle{csAcceptsControls, csClickEvents, csDoubleClicks};
    FAlign = alClient;
    // A sheet starts hidden, as its page control decides in ShowActive which sheet is seen. With
    // alClient it fills the page control's DisplayRect.
    FVisible = false;
    FColor = clBtnFace;
    FParentColor = true;
    FWidth = 281;
    FHeight = 165;
}
TTabSheet::~TTabSheet() {
    // The page control holds a plain pointer to the sheet, so it has to forget it before the
    // memory goes. If this was the active page, RemovePage also picks the next one.
    if (FPageControl)
        FPageControl->RemovePage(this);
}

// RemovePage clears FPageControl, and SetParent then adds the sheet to the new control. With null
// the sheet simply ends up with no page control and no parent.
void TTabSheet::SetPageControl(TPageControl *v) {
    if (v == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    SetParent(v);
}

// Setting the parent also settles membership: the sheet leaves the old page control's list and
// joins the new one's. A parent that is not a page control only takes it out. This keeps Parent
// and FPageControl in step whichever way the sheet is moved.
void TTabSheet::SetParent(TWinControl *AParent) {
    TWinControl::SetParent(AParent);
    auto *pc = dynamic_cast<TPageControl *>(AParent);
    if (pc != FPageControl) {
        if (FPageControl)
            FPageControl->RemovePage(this);
        if (pc)
            pc->InsertPage(this);
    }
}

void TTabSheet::ReadState(TReader *Reader) {
    TWinControl::ReadState(Reader);
    // Covers a sheet whose parent is set by now but which has not joined its list. InsertPage
    // ignores a sheet it already has, so a second call does no harm.
    if (auto *pc = dynamic_cast<TPageControl *>(Parent()); pc && pc != FPageControl)
        pc->InsertPage(this);
}

// Position among all sheets, or -1 without a page control. It differs from TabIndex, which skips
// sheets with hidden tabs: for A, B and C with B's tab hidden, C has PageIndex 2 and TabIndex 1.
Integer TTabSheet::PageIndex() const {
    if (!FPageControl)
        return -1;
    auto &v = FPageControl->FPages;
    return Integer(std::find(v.begin(), v.end(), this) - v.begin());
}
void TTabSheet::SetPageIndex(Integer v) {
    if (FPageControl)
        FPageControl->MovePage(this, v);
}
Integer TTabSheet::TabIndex() const {
    // A sheet whose tab is hidden has no tab index, though it may still be the active page.
    if (!FPageControl || !FTabVisible)
        return -1;
    Integer n = 0;
    for (TTabSheet *s : FPageControl->FPages) {
        if (s == this)
            return n;
        if (s->FTabVisible)
            ++n;
    }
    return -1;
}
void TTabSheet::SetTabVisible(bool v) {
    FTabVisible = v;
    if (FPageControl)
        FPageControl->UpdateTab(this);
}
void TTabSheet::SetImageIndex(Integer v) {
    FImageIndex = v;
    if (FPageControl)
        FPageControl->Invalidate();
}
void TTabSheet::SetNativeText(const QString &v) {
    TWinControl::SetNativeText(v);
    if (FPageControl)
        FPageControl->Invalidate();
}
void TTabSheet::Dispatch(TMessage &M) {
    // The caption is painted on the tab by the page control, not by the sheet, so the page control
    // is the one to repaint.
    if (M.Msg == CM_TEXTCHANGED && FPageControl)
        FPageControl->Invalidate();
    TWinControl::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TPageControl.

QV_PUBLISHED(TPageControl) {
    PublishCommon(P, "Align OnChange OnChanging OnResize " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"ActivePage", [&] { P.Object("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage); }},
        {"HotTrack", [&] { P.Bool("HotTrack", &TCustomTabControl::HotTrack, &TCustomTabControl::SetHotTrack, false); }},
        {"Images", [&] { P.Object("Images", &TCustomTabControl::Images, &TCustomTabControl::SetImages); }},
        {"MultiLine", [&] { P.Bool("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine, false); }},
        {"Style", [&] { P.Enum("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle, tsTabs); }},
        {"TabHeight", [&] { P.Ord("TabHeight", TypeInfo_SmallInt(), &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight, 0); }},
        {"TabPosition", [&] { P.Enum("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition, tpTop); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"TabWidth", [&] { P.Ord("TabWidth", TypeInfo_SmallInt(), &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth, 0); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomTabControl::OnChange); }},
        {"OnChanging", [&] { P.Event("OnChanging", &TCustomTabControl::OnChanging); }},
        {"OnGetImageIndex", [&] { P.Event("OnGetImageIndex", &TCustomTabControl::OnGetImageIndex); }},
                  });
}

TPageControl::TPageControl(TComponent *AOwner) : TCustomTabControl(AOwner) {
    // The page control itself takes no dropped controls; they belong on its sheets.
    FControlStyle.Exclude(csAcceptsControls);
}
TPageControl::~TPageControl() {
    // Sheets may outlive this destructor body. Without the link their own destructors do not call
    // RemovePage on a control that is being destroyed.
    for (TTabSheet *s : FPages)
        s->FPageControl = nullptr;
}

// Adds a sheet at the end; one that is already listed is left where it is. Outside loading the
// very first sheet becomes the active page, while later ones join hidden. During loading the
// choice is left to the streamed ActivePage or to Loaded.
void TPageControl::InsertPage(TTabSheet *Page) {
    if (std::find(FPages.begin(), FPages.end(), Page) != FPages.end())
        return;
    FPages.push_back(Page);
    // Must be set before SetActivePage is called, which refuses a sheet belonging to another
    // control.
    Page->FPageControl = this;
    if (!FActivePage && !ComponentState().Contains(csLoading) && FPages.size() == 1)
        SetActivePage(Page);
    ShowActive();
    Invalidate();
}
void TPageControl::RemovePage(TTabSheet *Page) {
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    if (it == FPages.end())
        return;
    // The successor is looked up while the sheet is still listed, because the search starts from
    // its position. At run time only sheets with a visible tab qualify. With A, B and C and C
    // active, the search wraps round to A.
    TTabSheet *next = FActivePage == Page ? FindNextPage(Page, true, !IsDesigning()) : nullptr;
    // The search goes full circle and can come back to the sheet being removed, when no other
    // qualifies; then no page is active.
    if (next == Page)
        next = nullptr;
    FPages.erase(it);
    Page->FPageControl = nullptr;
    if (FActivePage == Page) {
        // Cleared first, so that SetActivePage does not look for the focus inside a sheet that is
        // leaving. While the whole control is being destroyed no successor is shown.
        FActivePage = nullptr;
        if (!ComponentState().Contains(csDestroying))
            SetActivePage(next);
    }
    Invalidate();
}
void TPageControl::MovePage(TTabSheet *Page, Integer NewIndex) {
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    if (it == FPages.end())
        return;
    FPages.erase(it);
    // The limit is taken after the sheet has been lifted out: with three pages two remain, so
    // index 5 becomes 2, the last place. The active page is held by pointer and therefore survives
    // the move.
    NewIndex = std::clamp<Integer>(NewIndex, 0, Integer(FPages.size()));
    FPages.insert(FPages.begin() + NewIndex, Page);
    Invalidate();
}
void TPageControl::UpdateTab(TTabSheet *) { Invalidate(); }

// Makes the active sheet the only visible one and reports only real changes. Events follow page
// order, not hide before show: going from page 2 to page 0 calls OnShow of page 0 before OnHide of
// page 2. During loading no events are sent.
void TPageControl::ShowActive() {
    for (TTabSheet *s : FPages) {
        const bool show = s == FActivePage;
        if (s->Visible() != show) {
            s->SetVisible(show);
            if (!ComponentState().Contains(csLoading)) {
                if (show)
                    s->OnShow(s);
                else
                    s->OnHide(s);
            }
        }
    }
    if (FActivePage)
        FActivePage->BringToFront();
}

// Null is accepted and leaves no page showing; a sheet of another page control is ignored.
// OnChanging and OnChange are not called here, only OnShow and OnHide through ShowActive.
void TPageControl::SetActivePage(TTabSheet *v) {
    if (v && v->FPageControl != this)
        return;
    // While loading the sheet is only noted; Loaded makes it visible once everything is in place.
    if (ComponentState().Contains(csLoading)) {
        FActivePage = v;
        return;
    }
    // The focus leaves a page that goes out of sight: into the new page (its first tab stop), else to this control.
    TCustomForm *form = IsDesigning() ? nullptr : GetParentForm(this);
    // Has to be worked out before ShowActive hides the old page, while the form's active control
    // can still be found inside it. At design time form is null, so the focus is left alone.
    const bool focusGoes = form && FActivePage && v != FActivePage && form->ActiveControl() &&
                           FActivePage->ContainsControl(form->ActiveControl());
    FActivePage = v;
    ShowActive();
    Invalidate();
    if (focusGoes) {
        TWinControl *next = v && v->CanFocus() ? v->FindNextControl(nullptr, true, true, false) : nullptr;
        if (next && next->CanFocus())
            next->SetFocus();
        else if (CanFocus())
            SetFocus();
    }
}

Integer TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
// An index out of range, -1 included, selects no page at all.
void TPageControl::SetActivePageIndex(Integer v) {
    SetActivePage(v >= 0 && v < PageCount() ? FPages[size_t(v)] : nullptr);
}
Integer TPageControl::TabIndex() const { return FActivePage ? FActivePage->TabIndex() : -1; }

// Walks round the pages in a circle and tries CurPage itself last, so it may return CurPage when
// no other page fits. Null means that no page qualifies.
TTabSheet *TPageControl::FindNextPage(TTabSheet *CurPage, bool GoForward, bool CheckTabVisible) {
    if (FPages.empty())
        return nullptr;
    const Integer n = PageCount();
    auto it = std::find(FPages.begin(), FPages.end(), CurPage);
    // For an unknown or null page the start is chosen so that the first step lands on an end: with
    // three pages, forward starts at 2 and steps to 0, backward starts at 0 and steps to 2.
    Integer start = it == FPages.end() ? (GoForward ? n - 1 : 0) : Integer(it - FPages.begin());
    Integer i = start;
    for (Integer k = 0; k < n; ++k) {
        i = GoForward ? (i + 1) % n : (i + n - 1) % n;
        TTabSheet *s = FPages[size_t(i)];
        if (!CheckTabVisible || s->TabVisible())
            return s;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
    TTabSheet *p = FindNextPage(FActivePage, GoForward, CheckTabVisible);
    // Asks and reports like a click on a tab: OnChanging may refuse, and OnChange follows the
    // switch. Coming back to the same page counts as no change.
    if (p && p != FActivePage && CanChange()) {
        SetActivePage(p);
        Change();
    }
}

// Turns a tab number into its sheet by counting only sheets with visible tabs. The shared tab code
// works in these numbers, while FPages also holds the sheets whose tabs are hidden, so the two
// indexes must not be mixed.
TTabSheet *TPageControl::VisibleSheet(Integer TabIdx) const {
    Integer n = 0;
    for (TTabSheet *s : FPages)
        if (s->TabVisible()) {
            if (n == TabIdx)
                return s;
            ++n;
        }
    return nullptr;
}
Integer TPageControl::TabCount() const {
    return Integer(std::count_if(FPages.begin(), FPages.end(), [](TTabSheet *s) { return s->TabVisible(); }));
}
QString TPageControl::TabCaption(Integer Index) const {
    TTabSheet *s = VisibleSheet(Index);
    return s ? s->Caption() : QString();
}
Integer TPageControl::CurrentTab() const { return TabIndex(); }
void TPageControl::SelectTab(Integer Index) { SetActivePage(VisibleSheet(Index)); }

// Writing the sheets in page order lets InsertPage, which appends, rebuild the same order on
// loading. Only components owned by Root are passed on.
void TPageControl::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    // Pages in page order, then the rest.
    for (TTabSheet *s : FPages)
        if (s->Owner() == Root)
            Proc(s);
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        if (c->Owner() == Root && std::find(FPages.begin(), FPages.end(), c) == FPages.end())
            Proc(c);
    }
}
void TPageControl::SetChildOrder(TComponent *Child, Integer Order) {
    // For a sheet the child order is its page index; other children are left as they are.
    if (auto *s = dynamic_cast<TTabSheet *>(Child))
        s->SetPageIndex(Order);
}
void TPageControl::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomTabControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FActivePage)
        FActivePage = nullptr;
}
void TPageControl::Loaded() {
    TCustomTabControl::Loaded();
    // Without a streamed active page the first sheet with a visible tab is taken; if all tabs are
    // hidden, none is.
    if (!FActivePage && !FPages.empty())
        FActivePage = FindNextPage(nullptr, true, true);
    // Visibility is set directly and not through ShowActive, so finishing a load calls neither
    // OnShow nor OnHide.
    for (TTabSheet *s : FPages)
        s->SetVisible(s == FActivePage);
    if (FActivePage)
        FActivePage->BringToFront();
    Realign();
}

// ---------------------------------------------------------------------------------------------------------------
// TStatusPanel / TStatusPanels / TStatusBar.

QV_PUBLISHED(TStatusPanel) {
    P.Enum("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment, taLeftJustify);
    P.Enum("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel, pbLowered);
    P.Enum("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle, psText);
    P.Str("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
    P.Int("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth);
}

TStatusPanel::TStatusPanel(TCollection *Collection) : TCollectionItem(Collection) {}
void TStatusPanel::SetText(const QString &v) {
    FText = v;
    // False reports a change in this panel alone. SetWidth passes true, because a new width also
    // moves the panels to its right.
    Changed(false);
}
void TStatusPanel::SetWidth(Integer v) {
    FWidth = v;
    Changed(true);
}
void TStatusPanel::SetAlignment(TAlignment v) {
    FAlignment = v;
    Changed(false);
}
void TStatusPanel::SetBevel(TStatusPanelBevel v) {
    FBevel = v;
    Changed(false);
}
void TStatusPanel::SetStyle(TStatusPanelStyle v) {
    FStyle = v;
    Changed(false);
}
// A panel without text falls back to the inherited name, so it never shows up blank.
QString TStatusPanel::DisplayName() const { return FText.isEmpty() ? TCollectionItem::DisplayName() : FText; }
void TStatusPanel::Assign(TPersistent *Source) {
    auto *p = dynamic_cast<TStatusPanel *>(Source);
    if (!p) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The fields are copied directly and not through the setters, so the owner hears of one change
    // and not of five. A source of another class goes to the inherited Assign.
    FText = p->FText;
    FWidth = p->FWidth;
    FAlignment = p->FAlignment;
    FBevel = p->FBevel;
    FStyle = p->FStyle;
    Changed(false);
}

QV_CLASS_IMPL(TStatusPanels)
TStatusPanels::TStatusPanels(TStatusBar *AOwner) : TControlCollection(AOwner, TStatusPanel::ClassInfo()) {}

QV_PUBLISHED(TStatusBar) {
    PublishCommon(P, "Anchors BiDiMode Color Constraints DragCursor DragKind DragMode Enabled Font ParentBiDiMode "
                     "ParentColor ParentFont ParentShowHint PopupMenu ShowHint Visible OnClick OnContextPopup "
                     "OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnMouseDown OnMouseMove OnMouseUp OnResize "
                     "OnStartDock OnStartDrag",
                  clBtnFace,
                  TOwnProps{
        {"Align", [&] { P.Enum("Align", &TControl::Align, &TControl::SetAlign, alBottom); }},
        {"AutoHint", [&] { P.Bool("AutoHint", &TStatusBar::AutoHint, &TStatusBar::SetAutoHint, false); }},
        {"Panels", [&] { P.Object("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels); }},
        {"SimplePanel", [&] { P.Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel); }},
        {"SimpleText", [&] { P.Str("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText); }},
        {"SizeGrip", [&] { P.Bool("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip, true); }},
        {"UseSystemFont", [&] { P.Bool("UseSystemFont", &TStatusBar::UseSystemFont, &TStatusBar::SetUseSystemFont, true); }},
        {"OnDrawPanel", [&] { P.Event("OnDrawPanel", &TStatusBar::OnDrawPanel); }},
        {"OnHint", [&] { P.Event("OnHint", &TStatusBar::OnHint); }},
                  });
}

TStatusBar::TStatusBar(TComponent *AOwner) : TCustomControl(AOwner), FPanels(std::make_unique<TStatusPanels>(this)) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FColor = clBtnFace;
    FParentColor = true;
    FHeight = 19;
    FWidth = 200;
    FAlign = alBottom;
}
TStatusBar::~TStatusBar() = default;
void TStatusBar::SetPanels(TStatusPanels *v) { FPanels->Assign(v); }
void TStatusBar::SetSimplePanel(bool v) {
    FSimplePanel = v;
    Invalidate();
}
void TStatusBar::SetSimpleText(const QString &v) {
    FSimpleText = v;
    Invalidate();
    // Update paints at once without waiting for the message loop, so a text set in the middle of a
    // long operation is seen straight away. It is done only when the simple text is what the bar
    // shows and a window exists.
    if (HandleAllocated() && FSimplePanel)
        Update();
}
void TStatusBar::SetSizeGrip(bool v) {
    FSizeGrip = v;
    Invalidate();
}
// Rectangle of one panel, two pixels below the top. In a bar 200 wide with three panels of width
// 50, panel 1 spans 52 to 102 and panel 2 spans 104 to 200. In simple mode, or for an index out of
// range, the answer is the whole bar, which Paint uses by passing -1.
TRect TStatusBar::PanelRect(Integer Index) {
    const TRect cr = ClientRect();
    if (FSimplePanel || Index < 0 || Index >= FPanels->Count())
        return TRect{cr.Left, cr.Top + 2, cr.Right, cr.Bottom};
    Integer x = 0;
    for (Integer i = 0; i < Index; ++i)
        x += FPanels->Items(i)->Width() + 2;
    // The last panel takes the rest of the bar.
    const Integer right = Index == FPanels->Count() - 1 ? cr.Right : x + FPanels->Items(Index)->Width();
    // When the bar is narrower than the panels before the last one, the last panel gets a width of
    // zero, not a negative one.
    return TRect{x, cr.Top + 2, std::max(x, right), cr.Bottom};
}
void TStatusBar::Dispatch(TMessage &M) {
    if (M.Msg == CM_FONTCHANGED)
        Invalidate();
    TCustomControl::Dispatch(M);
}
void TStatusBar::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    c->Font()->Assign(FFont.get());
    // Measured on a fixed sample, so the text line does not shift with the letters in a panel and
    // also exists for an empty one.
    const Integer th = c->TextHeight(QStringLiteral("Wg"));
    auto panel = [&](TRect r, const QString &text, TAlignment al, TStatusPanelBevel bevel) {
        if (bevel != pbNone) {
            TRect e = r;
            FrameEdge(c, e, bevel == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
        }
        const Integer tw = c->TextWidth(text);
        // For a panel from 52 to 102 and a text 20 wide, x is 54 on the left, 80 on the right and
        // 67 in the centre. Longer text is cut off by the rectangle passed to TextRect.
        Integer x = r.Left + 2;
        if (al == taRightJustify)
            x = r.Right - 2 - tw;
        else if (al == taCenter)
            x = r.Left + (r.Right - r.Left - tw) / 2;
        c->Brush()->SetStyle(bsClear);
        c->TextRect(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, x, r.Top + (r.Bottom - r.Top - th) / 2,
                    text);
        c->Brush()->SetStyle(bsSolid);
    };
    // A bar without panels shows the simple text too, but only the simple mode draws the sunken
    // frame round it.
    if (FSimplePanel || FPanels->Count() == 0) {
        panel(PanelRect(-1), FSimpleText, taLeftJustify, FSimplePanel ? pbLowered : pbNone);
    } else {
        for (Integer i = 0; i < FPanels->Count(); ++i) {
            TStatusPanel *p = FPanels->Items(i);
            TRect r = PanelRect(i);
            // An owner-drawn panel without a handler falls through to the normal text. The handler
            // gets the rectangle inside the frame.
            if (p->Style() == psOwnerDraw && OnDrawPanel.Assigned()) {
                TRect e = r;
                FrameEdge(c, e, BDR_SUNKENOUTER);
                OnDrawPanel(this, p, TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
            } else {
                panel(r, p->Text(), p->Alignment(), p->Bevel());
            }
        }
    }
    // The grip is drawn only on a bar aligned to the bottom, where its corner is the corner of the
    // parent area.
    if (FSizeGrip && Parent() && Align() == alBottom) {
        // Three diagonal ridges in the bottom-right corner.
        for (Integer k = 0; k < 3; ++k) {
            // The offsets are 4, 8 and 12, each for a highlight line with two shadow lines beside
            // it. They are drawn over the panels, so this has to stay after them.
            const Integer o = 4 + k * 4;
            c->Pen()->SetColor(clBtnHighlight);
            c->MoveTo(cr.Right - o, cr.Bottom - 1);
            c->LineTo(cr.Right, cr.Bottom - o - 1);
            c->Pen()->SetColor(clBtnShadow);
            c->MoveTo(cr.Right - o + 1, cr.Bottom - 1);
            c->LineTo(cr.Right, cr.Bottom - o);
            c->MoveTo(cr.Right - o + 2, cr.Bottom - 1);
            c->LineTo(cr.Right, cr.Bottom - o + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TToolButton.

QV_PUBLISHED(TToolButton) {
    P.Int("Height", &TControl::Height, &TControl::SetHeight).Stored(&TToolButton::IsHeightStored);
    P.Int("Width", &TControl::Width, &TControl::SetWidth).Stored(&TToolButton::IsWidthStored);
    P.Object("Action", &TToolButton::Action, &TToolButton::SetAction);
    P.Bool("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp, false);
    P.Bool("AutoSize", &TToolButton::AutoSize, &TToolButton::SetAutoSize, false);
    P.Str("Caption", &TControl::Caption, &TControl::SetCaption, TypeInfo_TCaption()).Stored(&TToolButton::IsCaptionStored);
    P.Bool("Down", &TToolButton::Down, &TToolButton::SetDown, false);
    P.Ord("DragCursor", TypeInfo_TCursor(), &TControl::DragCursor, &TControl::SetDragCursor, crDrag);
    P.Enum("DragKind", &TControl::DragKind, &TControl::SetDragKind, dkDrag);
    P.Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, dmManual);
    P.Object("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
    P.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true).Stored(&TToolButton::IsEnabledStored);
    P.Bool("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped, false);
    P.Str("Hint", &TControl::Hint, &TControl::SetHint).Stored(&TToolButton::IsHintStored);
    P.Int("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex, -1).Stored(&TToolButton::IsImageIndexStored);
    P.Bool("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate, false);
    P.Bool("Marked", &TToolButton::Marked, &TToolButton::SetMarked, false);
    P.Object("MenuItem", &TToolButton::MenuItem, &TToolButton::SetMenuItem);
    P.Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true);
    P.Object("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    P.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
    P.Enum("Style", &TToolButton::Style, &TToolButton::SetStyle, tbsButton);
    P.Bool("Visible", &TControl::Visible, &TControl::SetVisible, true);
    P.Bool("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap, false);
    P.Event("OnClick", &TControl::OnClick);
    P.Event("OnContextPopup", &TControl::OnContextPopup);
    P.Event("OnDragDrop", &TControl::OnDragDrop);
    P.Event("OnDragOver", &TControl::OnDragOver);
    P.Event("OnEndDock", &TControl::OnEndDock);
    P.Event("OnEndDrag", &TControl::OnEndDrag);
    P.Event("OnMouseDown", &TControl::OnMouseDown);
    P.Event("OnMouseMove", &TControl::OnMouseMove);
    P.Event("OnMouseUp", &TControl::OnMouseUp);
    P.Event("OnStartDock", &TControl::OnStartDock);
    P.Event("OnStartDrag", &TControl::OnStartDrag);
}

TToolButton::TToolButton(TComponent *AOwner) : TGraphicControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csSetCaption, csClickEvents};
    FWidth = 23;
    FHeight = 22;
}
TToolButton::~TToolButton() {
    // The action holds a callback that captures this button, so it has to be withdrawn before the
    // button goes.
    if (FAction)
        if (auto *a = dynamic_cast<TCustomAction *>(FAction))
            a->UnRegisterChanges(this);
    // The tool bar keeps a plain pointer to the button; taking it out also closes the gap in the
    // layout.
    if (TToolBar *tb = ToolBar())
        tb->RemoveButton(this);
}
TToolBar *TToolButton::ToolBar() const { return dynamic_cast<TToolBar *>(FParent); }
Integer TToolButton::Index() const {
    TToolBar *tb = ToolBar();
    if (!tb)
        return -1;
    // The place in the tool bar's own list, which is the order of layout. It is -1 without a tool
    // bar or before the button has been inserted.
    auto it = std::find(tb->FButtons.begin(), tb->FButtons.end(), this);
    return it == tb->FButtons.end() ? -1 : Integer(it - tb->FButtons.begin());
}
// The button leaves the old bar while FParent still points there, and joins the new one once the
// parent is set, as ToolBar() reads FParent. Setting the same parent again is harmless, because
// InsertButton skips a button it has.
void TToolButton::SetParent(TWinControl *AParent) {
    TToolBar *old = ToolBar();
    if (old && old != AParent)
        old->RemoveButton(this);
    TGraphicControl::SetParent(AParent);
    if (TToolBar *tb = ToolBar())
        tb->InsertButton(this);
}

void TToolButton::SetAction(TBasicAction *v) {
    // Both ties to the old action, the change callback and the free notification, are undone
    // before the new one is stored. Setting null leaves the caption, hint and image as the old
    // action last set them.
    if (FAction)
        if (auto *a = dynamic_cast<TCustomAction *>(FAction))
            a->UnRegisterChanges(this);
    if (FAction)
        FAction->RemoveFreeNotification(this);
    FAction = v;
    if (v) {
        v->FreeNotification(this);
        if (auto *a = dynamic_cast<TCustomAction *>(v))
            a->RegisterChanges(this, [this] { ActionChanged(); });
        ActionChanged();
    }
}
// Copies the action's state into the button, once on linking and again on each change the action
// reports. An action that is not a TCustomAction has none of these properties and is skipped.
void TToolButton::ActionChanged() {
    auto *a = dynamic_cast<TCustomAction *>(FAction);
    if (!a)
        return;
    SetCaption(a->Caption());
    SetHint(a->Hint());
    SetEnabled(a->Enabled());
    FImageIndex = a->ImageIndex();
    Invalidate();
}
// With a linked TCustomAction these properties come from the action, so the form does not store
// copies that could differ from it. The same test serves hint, enabled state and image.
bool TToolButton::IsCaptionStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
bool TToolButton::IsHintStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
bool TToolButton::IsEnabledStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
bool TToolButton::IsImageIndexStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
// Only separators and dividers have a width of their own; the tool bar works out the width of the
// other buttons.
bool TToolButton::IsWidthStored() const { return FStyle == tbsSeparator || FStyle == tbsDivider; }

void TToolButton::Notification(TComponent *AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FAction)
            FAction = nullptr;
        if (AComponent == FDropdownMenu)
            FDropdownMenu = nullptr;
        if (AComponent == FMenuItem)
            FMenuItem = nullptr;
    }
}
void TToolButton::SetAutoSize(bool v) {
    FAutoSize = v;
    if (TToolBar *tb = ToolBar())
        tb->ButtonsChanged();
}
void TToolButton::SetDown(bool v) {
    if (v == FDown)
        return;
    FDown = v;
    // Grouped check buttons: one down at a time.
    if (v && FGrouped && FStyle == tbsCheck)
        if (TToolBar *tb = ToolBar()) {
            // Clears the neighbours in both directions up to the first button that is not a
            // grouped check button. With check buttons 0 to 2, a separator at 3 and check buttons
            // 4 to 6, pressing 5 releases 4 and 6 and leaves 0 to 2 alone.
            const Integer me = Index();
            for (Integer i = me - 1; i >= 0; --i) {
                TToolButton *b = tb->Buttons(i);
                if (!b->FGrouped || b->FStyle != tbsCheck)
                    break;
                // The field is written directly, since going through SetDown would start another
                // round of checks for each neighbour.
                b->FDown = false;
                b->Invalidate();
            }
            for (Integer i = me + 1; i < tb->ButtonCount(); ++i) {
                TToolButton *b = tb->Buttons(i);
                if (!b->FGrouped || b->FStyle != tbsCheck)
                    break;
                b->FDown = false;
                b->Invalidate();
            }
        }
    Invalidate();
}
void TToolButton::SetDropdownMenu(TPopupMenu *v) {
    FDropdownMenu = v;
    if (v)
        v->FreeNotification(this);
}
void TToolButton::SetImageIndex(Integer v) {
    FImageIndex = v;
    Invalidate();
}
void TToolButton::SetIndeterminate(bool v) {
    FIndeterminate = v;
    Invalidate();
}
void TToolButton::SetMarked(bool v) {
    FMarked = v;
    Invalidate();
}
void TToolButton::SetMenuItem(TMenuItem *v) {
    FMenuItem = v;
    if (v) {
        v->FreeNotification(this);
        // Caption and image are taken over at the moment of linking; unlike an action, the menu
        // item gets no change callback.
        SetCaption(v->Caption());
        FImageIndex = v->ImageIndex();
    }
}
void TToolButton::SetStyle(TToolButtonStyle v) {
    if (v == FStyle)
        return;
    FStyle = v;
    // A separator starts 8 wide, and a button turned back from one takes the bar's button width.
    // While loading, the streamed width must not be overwritten.
    if (!ComponentState().Contains(csLoading)) {
        if (v == tbsSeparator || v == tbsDivider)
            SetWidth(8);
        else if (TToolBar *tb = ToolBar())
            SetWidth(tb->ButtonWidth());
    }
    if (TToolBar *tb = ToolBar())
        tb->ButtonsChanged();
    Invalidate();
}
void TToolButton::SetWrap(bool v) {
    FWrap = v;
    if (TToolBar *tb = ToolBar())
        tb->ButtonsChanged();
}

void TToolButton::Click() {
    if (FStyle == tbsSeparator || FStyle == tbsDivider)
        return;
    if (FStyle == tbsCheck && !IsDesigning()) {
        // The state changes before any handler runs, so a click handler reads the new Down. In a
        // group, the button that is down stays down on a second click unless AllowAllUp is set.
        if (FDown && (!FGrouped || FAllowAllUp))
            SetDown(false);
        else if (!FDown)
            SetDown(true);
    }
    if (IsDesigning())
        return;
    // One click has one target. The action runs only when no OnClick is assigned; otherwise a
    // linked menu item is clicked, and without one the inherited Click runs.
    if (FAction && !OnClick.Assigned())
        FAction->Execute();
    else if (FMenuItem)
        FMenuItem->Click();
    else
        TGraphicControl::Click();
}
void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && FEnabled && FStyle != tbsSeparator && FStyle != tbsDivider) {
        FPressed = true;
        Invalidate();
        // The right-hand 12 pixels of a drop-down button hold the arrow: on a button 35 wide, X
        // from 23 on opens the menu. ButtonSize adds the same 12 and Paint keeps them free.
        if (FStyle == tbsDropDown && FDropdownMenu && X >= FWidth - 12 && !IsDesigning()) {
            // Released before the menu opens, because the menu may take the mouse release and the
            // button would stay drawn as pressed.
            FPressed = false;
            TPoint p = ClientToScreen(TPoint{0, FHeight});
            FDropdownMenu->Popup(p.X, p.Y);
        }
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}
void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (FPressed) {
        FPressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}
void TToolButton::Dispatch(TMessage &M) {
    if (M.Msg == CM_TEXTCHANGED)
        if (TToolBar *tb = ToolBar(); tb && tb->ShowCaptions())
            tb->ButtonsChanged();
    TGraphicControl::Dispatch(M);
}

void TToolButton::Paint() {
    TCanvas *c = Canvas();
    TToolBar *tb = ToolBar();
    TRect r{0, 0, FWidth, FHeight};
    if (FStyle == tbsSeparator || FStyle == tbsDivider) {
        // A divider always shows its line, a separator only on a flat bar. The dotted frame below
        // appears at design time only.
        if (FStyle == tbsDivider || (tb && tb->Flat())) {
            TRect e{FWidth / 2 - 1, 0, FWidth / 2 + 1, FHeight};
            FrameEdge(c, e, EDGE_ETCHED, BF_LEFT);
        }
        if (IsDesigning()) {
            c->Pen()->SetStyle(psDot);
            c->Pen()->SetColor(clBtnShadow);
            c->Brush()->SetStyle(bsClear);
            c->Rectangle(r);
            c->Brush()->SetStyle(bsSolid);
            c->Pen()->SetStyle(psSolid);
        }
        return;
    }
    const bool down = FDown || FPressed;
    // On a flat bar a button has a frame only while it is down; otherwise it is always framed.
    if (!tb || !tb->Flat() || down) {
        TRect e = r;
        FrameEdge(c, e, down ? (tb && tb->Flat() ? BDR_SUNKENOUTER : EDGE_SUNKEN) : EDGE_RAISED);
    }
    // The light fill marks a button that stays down, as opposed to one being pressed with the
    // mouse.
    if (FDown && !FPressed) {
        c->Brush()->SetColor(cl3DLight);
        c->FillRect(TRect{2, 2, FWidth - 2, FHeight - 2});
    }
    // Picture and caption move one pixel right and down with a button that is down.
    const Integer off = down ? 1 : 0;
    TCustomImageList *imgs = tb ? tb->Images() : nullptr;
    if (!FEnabled && tb && tb->DisabledImages())
        imgs = tb->DisabledImages();
    const bool captions = tb && tb->ShowCaptions();
    const Integer dropW = FStyle == tbsDropDown ? 12 : 0;
    c->Font()->Assign(tb ? tb->Font() : FFont.get());
    const Integer th = c->TextHeight(QStringLiteral("Wg"));
    if (imgs && FImageIndex >= 0) {
        // A 16 pixel image on a button of 23 by 22 lands at 3, 3. With captions beside the image
        // it starts at x = 4, and with captions below it keeps to the top at y = 3.
        const Integer ix = captions && tb->List() ? 4 : (FWidth - dropW - imgs->Width()) / 2;
        const Integer iy = captions && !tb->List() ? 3 : (FHeight - imgs->Height()) / 2;
        // An image from DisabledImages is passed as enabled, since that list already holds the
        // disabled look; an image from the normal list is passed with the button's own state.
        imgs->Draw(c, ix + off, iy + off, FImageIndex, FEnabled || (tb && tb->DisabledImages()));
    }
    if (captions) {
        c->Brush()->SetStyle(bsClear);
        const QString s = Caption();
        const Integer tw = c->TextWidth(s);
        // The caption is centred at the bottom by default. In list mode it stands to the right of
        // the image, and without images it is centred vertically as well.
        Integer tx = (FWidth - dropW - tw) / 2, ty = FHeight - th - 3;
        if (tb->List() && imgs) {
            tx = imgs->Width() + 8;
            ty = (FHeight - th) / 2;
        }
        if (!imgs)
            ty = (FHeight - th) / 2;
        c->Font()->SetColor(FEnabled ? c->Font()->Color() : clGrayText);
        c->TextOut(tx + off, ty + off, s);
        c->Brush()->SetStyle(bsSolid);
    }
    if (FStyle == tbsDropDown) {
        const Integer ax = FWidth - 9, ay = FHeight / 2 - 1;
        c->Pen()->SetColor(FEnabled ? clBlack : clGrayText);
        // Three rows spanning 5, 3 and 1 pixels make the downward arrow.
        for (Integer k = 0; k < 3; ++k) {
            c->MoveTo(ax + k, ay + k);
            c->LineTo(ax + 5 - k, ay + k);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TToolBar.

QV_PUBLISHED(TToolBar) {
    PublishCommon(P, "Anchors BiDiMode Caption Color Constraints Ctl3D DragCursor DragKind DragMode Enabled Font "
                     "ParentColor ParentFont ParentShowHint PopupMenu ShowHint TabOrder Visible OnClick "
                     "OnContextPopup OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnMouseDown "
                     "OnMouseMove OnMouseUp OnResize OnStartDock OnStartDrag",
                  clBtnFace,
                  TOwnProps{
        {"Align", [&] { P.Enum("Align", &TControl::Align, &TControl::SetAlign, alTop); }},
        {"AutoSize", [&] { P.Bool("AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize, false); }},
        {"ButtonHeight", [&] { P.Int("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight, 22); }},
        {"ButtonWidth", [&] { P.Int("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth, 23); }},
        {"DisabledImages", [&] { P.Object("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages); }},
        {"EdgeBorders", [&] { P.Set("EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders, TEdgeBorders{ebTop}); }},
        {"EdgeInner", [&] { P.Enum("EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner, esRaised); }},
        {"EdgeOuter", [&] { P.Enum("EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter, esLowered); }},
        {"Flat", [&] { P.Bool("Flat", &TToolBar::Flat, &TToolBar::SetFlat, false); }},
        {"HotImages", [&] { P.Object("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages); }},
        {"Images", [&] { P.Object("Images", &TToolBar::Images, &TToolBar::SetImages); }},
        {"Indent", [&] { P.Int("Indent", &TToolBar::Indent, &TToolBar::SetIndent, 0); }},
        {"List", [&] { P.Bool("List", &TToolBar::List, &TToolBar::SetList, false); }},
        {"ShowCaptions", [&] { P.Bool("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions, false); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
        {"Transparent", [&] { P.Bool("Transparent", &TToolBar::Transparent, &TToolBar::SetTransparent, false); }},
        {"Wrapable", [&] { P.Bool("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable, true); }},
                  });
}

TToolBar::TToolBar(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csMenuEvents,
                                  csSetCaption};
    FWidth = 150;
    FHeight = 29;
    FAlign = alTop;
    FColor = clBtnFace;
    FParentColor = true;
}
TToolBar::~TToolBar() { FButtons.clear(); }

void TToolBar::InsertButton(TToolButton *B) {
    if (std::find(FButtons.begin(), FButtons.end(), B) != FButtons.end())
        return;
    // Positions are not final while loading, so the button is only appended; Loaded sorts the list
    // and lays it out.
    if (ComponentState().Contains(csLoading) || B->ComponentState().Contains(csLoading)) {
        FButtons.push_back(B);
        return;
    }
    // A new button goes where it was dropped: after the buttons to its left.
    auto row = [this](TToolButton *X) { return X->Top() / std::max<Integer>(1, FButtonHeight); };
    auto it = FButtons.begin();
    while (it != FButtons.end() && (row(*it) < row(B) || (row(*it) == row(B) && (*it)->Left() <= B->Left())))
        ++it;
    if (!B->ComponentState().Contains(csLoading) && B->Style() != tbsSeparator && B->Style() != tbsDivider)
        B->FWidth = FButtonWidth;
    FButtons.insert(it, B);
    ButtonsChanged();
}
void TToolBar::RemoveButton(TToolButton *B) {
    // Also works for a button that is not listed. No layout is done while the bar is being
    // destroyed, when the remaining buttons may be on their way out too.
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), B), FButtons.end());
    if (!ComponentState().Contains(csDestroying))
        ButtonsChanged();
}
void TToolBar::Loaded() {
    TCustomControl::Loaded();
    auto row = [this](TToolButton *X) { return X->Top() / std::max<Integer>(1, FButtonHeight); };
    // Puts the buttons in reading order, by row and then from left to right. The sort is stable,
    // so buttons at the same position keep the order in which they were loaded.
    std::stable_sort(FButtons.begin(), FButtons.end(), [&](TToolButton *a, TToolButton *b) {
        return row(a) != row(b) ? row(a) < row(b) : a->Left() < b->Left();
    });
    ButtonsChanged();
}

// Works out the size the layout gives a button. Separators and dividers keep their own width, and
// the height is always the bar's.
TSize TToolBar::ButtonSize(TToolButton *B) {
    if (B->Style() == tbsSeparator || B->Style() == tbsDivider)
        return TSize{B->Width(), FButtonHeight};
    Integer w = FButtonWidth;
    if (B->AutoSize() || (FShowCaptions && FList)) {
        TCanvas *c = Canvas();
        c->Font()->Assign(FFont.get());
        // With 16 pixel images and a caption 30 wide this is 24 + 34 = 58, and 70 with the
        // drop-down arrow. AutoSize takes this even when it is less than ButtonWidth, while list
        // mode with captions uses it only to make a button wider.
        Integer need = (FImages ? FImages->Width() + 8 : 8) + (FShowCaptions ? c->TextWidth(B->Caption()) + 4 : 0);
        if (B->Style() == tbsDropDown)
            need += 12;
        w = B->AutoSize() ? need : std::max(w, need);
    } else if (B->Style() == tbsDropDown) {
        w += 12;
    }
    return TSize{w, FButtonHeight};
}

void TToolBar::ButtonsChanged() {
    // SetBounds on a button can lead back here through AlignControls; the flag stops that second
    // pass.
    if (FArranging || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    FArranging = true;
    Integer x = FIndent, y = 0, rows = 1;
    const Integer limit = ClientWidth();
    for (TToolButton *b : FButtons) {
        if (!b->Visible() && !IsDesigning())
            continue;
        TSize s = ButtonSize(b);
        // With a limit of 60 and buttons 23 wide, the third would end at 69 and moves to x = 0, y
        // = 22. The test x > FIndent keeps a button wider than the bar on its row, where a new row
        // would not help. A separator does not start a new row.
        if (FWrapable && x > FIndent && x + s.cx > limit && b->Style() != tbsSeparator) {
            x = FIndent;
            y += FButtonHeight;
            ++rows;
        }
        b->SetBounds(x, y + 2, s.cx, s.cy);
        x += s.cx;
        if (b->Wrap()) {
            x = FIndent;
            y += FButtonHeight;
            ++rows;
        }
    }
    // Cleared before the height is set, so the resize may run the layout again. That second pass
    // finds the height already right and ends there.
    FArranging = false;
    if (FAutoSize && (FAlign == alTop || FAlign == alBottom || FAlign == alNone)) {
        // Two rows of 22 with a top border give 44 + 4 + 2 = 50. A bar aligned to the left, right
        // or client area is left out, as its height is not its own to choose.
        Integer h = rows * FButtonHeight + 4 + (FEdgeBorders.Contains(ebTop) ? 2 : 0) +
                    (FEdgeBorders.Contains(ebBottom) ? 2 : 0);
        if (h != FHeight)
            SetHeight(h);
    }
    Invalidate();
}
Integer TToolBar::RowCount() {
    Integer rows = 1;
    // Reads the rows from where the buttons stand: one with top 24 and height 22 ends at 46,
    // beyond the 24 of a single row, and gives (24 - 2) / 22 + 1 = 2.
    for (TToolButton *b : FButtons)
        if (b->Top() + b->Height() > rows * FButtonHeight + 2)
            rows = (b->Top() - 2) / std::max<Integer>(1, FButtonHeight) + 1;
    return rows;
}
void TToolBar::AlignControls(TControl *AControl, TRect &Rect) {
    TCustomControl::AlignControls(AControl, Rect);
    // Runs after the inherited alignment, as a change in the bar's width can change where the rows
    // break.
    ButtonsChanged();
}
void TToolBar::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    // The buttons go out in layout order, then the other children, so a stored form keeps the
    // order of the bar.
    for (TToolButton *b : FButtons)
        if (b->Owner() == Root)
            Proc(b);
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        if (c->Owner() == Root && !dynamic_cast<TToolButton *>(c))
            Proc(c);
    }
}
void TToolBar::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FImages)
            FImages = nullptr;
        if (AComponent == FDisabledImages)
            FDisabledImages = nullptr;
        if (AComponent == FHotImages)
            FHotImages = nullptr;
    }
}
void TToolBar::Dispatch(TMessage &M) {
    TCustomControl::Dispatch(M);
    // Widths measured from captions depend on the font, so the layout follows once the inherited
    // class has dealt with the change.
    if (M.Msg == CM_FONTCHANGED)
        ButtonsChanged();
}
void TToolBar::SetButtonWidth(Integer v) {
    FButtonWidth = v;
    for (TToolButton *b : FButtons)
        if (b->Style() != tbsSeparator && b->Style() != tbsDivider && !ComponentState().Contains(csLoading))
            b->FWidth = v;
    ButtonsChanged();
}
void TToolBar::SetButtonHeight(Integer v) {
    FButtonHeight = v;
    ButtonsChanged();
}
void TToolBar::SetAutoSize(bool v) {
    FAutoSize = v;
    ButtonsChanged();
}
void TToolBar::SetEdgeBorders(TEdgeBorders v) {
    FEdgeBorders = v;
    ButtonsChanged();
}
void TToolBar::SetEdgeInner(TEdgeStyle v) {
    FEdgeInner = v;
    Invalidate();
}
void TToolBar::SetEdgeOuter(TEdgeStyle v) {
    FEdgeOuter = v;
    Invalidate();
}
void TToolBar::SetFlat(bool v) {
    FFlat = v;
    Invalidate();
}
static void SetImageRef(TComponent *Self, TCustomImageList *&Field, TCustomImageList *v) {
    if (Field)
        Field->RemoveFreeNotification(Self);
    Field = v;
    if (v)
        v->FreeNotification(Self);
}
void TToolBar::SetImages(TCustomImageList *v) {
    SetImageRef(this, FImages, v);
    ButtonsChanged();
}
void TToolBar::SetDisabledImages(TCustomImageList *v) {
    SetImageRef(this, FDisabledImages, v);
    // ButtonSize measures with Images only, so this list needs no new layout.
    Invalidate();
}
void TToolBar::SetHotImages(TCustomImageList *v) {
    SetImageRef(this, FHotImages, v);
    Invalidate();
}
void TToolBar::SetIndent(Integer v) {
    FIndent = v;
    ButtonsChanged();
}
void TToolBar::SetList(bool v) {
    FList = v;
    ButtonsChanged();
}
void TToolBar::SetShowCaptions(bool v) {
    FShowCaptions = v;
    ButtonsChanged();
}
void TToolBar::SetTransparent(bool v) {
    FTransparent = v;
    Invalidate();
}
void TToolBar::SetWrapable(bool v) {
    FWrapable = v;
    ButtonsChanged();
}
void TToolBar::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(EffectiveColor());
        c->FillRect(cr);
    }
    DrawEdgeBorders(c, cr, FEdgeBorders, FEdgeInner, FEdgeOuter);
}

// Translates border sides and edge styles into FrameEdge flags. The top side alone with a lowered
// outer and a raised inner edge, the tool bar's defaults, gives an etched line along the top. With
// no side chosen, or with neither edge raised or lowered, nothing is drawn.
void DrawEdgeBorders(TCanvas *Canvas, const TRect &Rect, TEdgeBorders Borders, TEdgeStyle Inner, TEdgeStyle Outer) {
    Cardinal flags = 0;
    if (Borders.Contains(ebLeft))
        flags |= BF_LEFT;
    if (Borders.Contains(ebTop))
        flags |= BF_TOP;
    if (Borders.Contains(ebRight))
        flags |= BF_RIGHT;
    if (Borders.Contains(ebBottom))
        flags |= BF_BOTTOM;
    Cardinal edge = 0;
    if (Outer == esRaised)
        edge |= BDR_RAISEDOUTER;
    else if (Outer == esLowered)
        edge |= BDR_SUNKENOUTER;
    if (Inner == esRaised)
        edge |= BDR_RAISEDINNER;
    else if (Inner == esLowered)
        edge |= BDR_SUNKENINNER;
    if (flags && edge) {
        TRect r = Rect;
        FrameEdge(Canvas, r, edge, flags);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TProgressBar.

QV_PUBLISHED(TProgressBar) {
    PublishCommon(P, "Align Anchors BorderWidth Constraints DragCursor DragKind DragMode Enabled ParentShowHint "
                     "PopupMenu ShowHint TabOrder Visible OnContextPopup OnDragDrop OnDragOver OnEndDock OnEndDrag "
                     "OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp OnStartDock OnStartDrag",
                  clBtnFace,
                  TOwnProps{
        {"Max", [&] { P.Int("Max", &TProgressBar::Max, &TProgressBar::SetMax); }},
        {"Min", [&] { P.Int("Min", &TProgressBar::Min, &TProgressBar::SetMin); }},
        {"Orientation", [&] { P.Enum("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation, pbHorizontal); }},
        {"Position", [&] { P.Int("Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0); }},
        {"Smooth", [&] { P.Bool("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth, false); }},
        {"Step", [&] { P.Int("Step", &TProgressBar::Step, &TProgressBar::SetStep, 10); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
                  });
}

TProgressBar::TProgressBar(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csOpaque};
    FWidth = 150;
    FHeight = 16;
    FColor = clBtnFace;
    FParentColor = true;
}
void TProgressBar::SetMin(Integer v) {
    FMin = v;
    // Keeps Min <= Position <= Max: with 0 to 100 and position 30, setting Min to 120 moves both
    // Max and Position to 120. While loading the values stay raw, since Max may still be to come.
    if (!ComponentState().Contains(csLoading)) {
        FMax = std::max(FMax, v);
        FPosition = std::clamp(FPosition, FMin, FMax);
    }
    Invalidate();
}
void TProgressBar::SetMax(Integer v) {
    FMax = v;
    if (!ComponentState().Contains(csLoading)) {
        FMin = std::min(FMin, v);
        FPosition = std::clamp(FPosition, FMin, FMax);
    }
    Invalidate();
}
void TProgressBar::SetPosition(Integer v) {
    // std::clamp needs its lower bound not above the upper one. Raw values from loading can leave
    // Max below Min, and the inner max covers that case.
    FPosition = ComponentState().Contains(csLoading) ? v : std::clamp(v, FMin, std::max(FMin, FMax));
    Invalidate();
}
void TProgressBar::SetSmooth(bool v) {
    FSmooth = v;
    Invalidate();
}
void TProgressBar::SetOrientation(TProgressBarOrientation v) {
    FOrientation = v;
    Invalidate();
}
// Stepping past the end wraps round to the start, as the native control does.
void TProgressBar::StepBy(Integer Delta) {
    Integer p = FPosition + Delta;
    // With 0 to 100 at 95, a step of 10 reaches 105 and wraps to 5; landing exactly on Max stays
    // there. Stepping below Min stops at Min and does not wrap. The lower limit of 1 avoids a
    // division by zero when Min equals Max.
    if (p > FMax)
        p = FMin + (p - FMax) % std::max<Integer>(1, FMax - FMin);
    else if (p < FMin)
        p = FMin;
    FPosition = p;
    Invalidate();
}
void TProgressBar::StepIt() { StepBy(FStep); }
void TProgressBar::Paint() {
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    FrameEdge(c, r, BDR_SUNKENOUTER);
    TRect in{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    const Integer range = std::max<Integer>(1, FMax - FMin);
    const bool horz = FOrientation == pbHorizontal;
    const Integer len = horz ? in.Right - in.Left : in.Bottom - in.Top;
    // The product is formed in 64 bits, as a long bar times a wide range could overflow an
    // Integer. A length of 148 at 30 of 100 gives 44.
    const Integer fill = Integer(Int64(len) * (FPosition - FMin) / range);
    c->Brush()->SetColor(clHighlight);
    if (FSmooth) {
        // A vertical bar grows from the bottom up, so its filled part is measured back from the
        // lower edge.
        c->FillRect(horz ? TRect{in.Left, in.Top, in.Left + fill, in.Bottom}
                         : TRect{in.Left, in.Bottom - fill, in.Right, in.Bottom});
        return;
    }
    const Integer thick = horz ? in.Bottom - in.Top : in.Right - in.Left;
    // Blocks are two thirds as long as the bar is thick: a thickness of 14 gives blocks of 9, one
    // every 11 pixels. A fill of 44 then shows four blocks, at 0, 11, 22 and 33. A block that
    // starts inside the fill is drawn whole and is cut only at the end of the bar.
    const Integer block = std::max<Integer>(2, thick * 2 / 3);
    for (Integer p = 0; p < fill; p += block + 2) {
        const Integer e = std::min(p + block, len);
        c->FillRect(horz ? TRect{in.Left + p, in.Top + 1, in.Left + e, in.Bottom - 1}
                         : TRect{in.Left + 1, in.Bottom - e, in.Right - 1, in.Bottom - p});
    }
}


// ---------------------------------------------------------------------------------------------------------------
// TTrackBar.

QV_PUBLISHED(TTrackBar) {
    PublishCommon(P, "Align Anchors Constraints Ctl3D DragCursor DragKind DragMode Enabled ParentCtl3D ParentShowHint "
                     "PopupMenu ShowHint TabOrder Visible OnContextPopup OnDragDrop OnDragOver OnEndDock OnEndDrag "
                     "OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnStartDock OnStartDrag",
                  clBtnFace,
                  TOwnProps{
        {"Frequency", [&] { P.Int("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency, 1); }},
        {"LineSize", [&] { P.Int("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize, 1); }},
        {"Max", [&] { P.Int("Max", &TTrackBar::Max, &TTrackBar::SetMax, 10); }},
        {"Min", [&] { P.Int("Min", &TTrackBar::Min, &TTrackBar::SetMin, 0); }},
        {"Orientation", [&] { P.Enum("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation, trHorizontal); }},
        {"PageSize", [&] { P.Int("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize, 2); }},
        {"Position", [&] { P.Int("Position", &TTrackBar::Position, &TTrackBar::SetPosition, 0); }},
        {"SelEnd", [&] { P.Int("SelEnd", &TTrackBar::SelEnd, &TTrackBar::SetSelEnd, 0); }},
        {"SelStart", [&] { P.Int("SelStart", &TTrackBar::SelStart, &TTrackBar::SetSelStart, 0); }},
        {"SliderVisible", [&] { P.Bool("SliderVisible", &TTrackBar::SliderVisible, &TTrackBar::SetSliderVisible, true); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"ThumbLength", [&] { P.Int("ThumbLength", &TTrackBar::ThumbLength, &TTrackBar::SetThumbLength, 20); }},
        {"TickMarks", [&] { P.Enum("TickMarks", &TTrackBar::TickMarks, &TTrackBar::SetTickMarks, tmBottomRight); }},
        {"TickStyle", [&] { P.Enum("TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle, tsAuto); }},
        {"OnChange", [&] { P.Event("OnChange", &TTrackBar::OnChange); }},
                  });
}

TTrackBar::TTrackBar(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents};
    FWidth = 150;
    FHeight = 45;
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = true;
}
void TTrackBar::Changed() {
    // Values arriving from the form are not user changes, so loading sends no OnChange.
    if (!ComponentState().Contains(csLoading))
        OnChange(this);
}
void TTrackBar::SetMin(Integer v) {
    FMin = v;
    if (!ComponentState().Contains(csLoading)) {
        // The other limit and the position follow the new one, as in the progress bar. The
        // position is written directly here, so this adjustment does not call OnChange.
        FMax = std::max(FMax, v);
        FPosition = std::clamp(FPosition, FMin, FMax);
    }
    Invalidate();
}
void TTrackBar::SetMax(Integer v) {
    FMax = v;
    if (!ComponentState().Contains(csLoading)) {
        FMin = std::min(FMin, v);
        FPosition = std::clamp(FPosition, FMin, FMax);
    }
    Invalidate();
}
void TTrackBar::SetPosition(Integer v) {
    if (!ComponentState().Contains(csLoading))
        v = std::clamp(v, FMin, std::max(FMin, FMax));
    // A drag sends many mouse moves that fall on the same position; this test keeps OnChange to
    // real changes.
    if (v == FPosition)
        return;
    FPosition = v;
    Invalidate();
    Changed();
}
void TTrackBar::SetFrequency(Integer v) {
    FFrequency = v;
    Invalidate();
}
void TTrackBar::SetSelStart(Integer v) {
    FSelStart = v;
    Invalidate();
}
void TTrackBar::SetSelEnd(Integer v) {
    FSelEnd = v;
    Invalidate();
}
void TTrackBar::SetSliderVisible(bool v) {
    FSliderVisible = v;
    Invalidate();
}
void TTrackBar::SetThumbLength(Integer v) {
    FThumbLength = v;
    Invalidate();
}
void TTrackBar::SetOrientation(TTrackBarOrientation v) {
    if (v == FOrientation)
        return;
    FOrientation = v;
    // Turning the bar swaps its width and height, so 150 by 45 becomes 45 by 150. Loading skips
    // this, as the streamed bounds already belong to the streamed orientation.
    if (!ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}
void TTrackBar::SetTickMarks(TTickMark v) {
    FTickMarks = v;
    Invalidate();
}
void TTrackBar::SetTickStyle(TTickStyle v) {
    FTickStyle = v;
    Invalidate();
}
void TTrackBar::SetTick(Integer Value) {
    // The list is drawn only in the tsManual style. Values outside the range are kept, and Paint
    // moves them to the nearer end.
    FTicks.push_back(Value);
    Invalidate();
}
// The groove the thumb runs in, which is the base for both painting and hit testing. At 150 by 45
// with a thumb length of 20 it spans 13 to 137 across and 16 to 20 down.
TRect TTrackBar::Channel() {
    const Integer m = 13; // room for the thumb at both ends
    if (FOrientation == trHorizontal)
        return TRect{m, 8 + FThumbLength / 2 - 2, FWidth - m, 8 + FThumbLength / 2 + 2};
    return TRect{8 + FThumbLength / 2 - 2, m, 8 + FThumbLength / 2 + 2, FHeight - m};
}
Integer TTrackBar::PositionAt(Integer X, Integer Y) {
    TRect c = Channel();
    const Integer range = FMax - FMin;
    const bool h = FOrientation == trHorizontal;
    const Integer len = std::max<Integer>(1, h ? c.Right - c.Left : c.Bottom - c.Top);
    const Integer at = h ? X - c.Left : Y - c.Top;
    // Adding half the length rounds to the nearest position. Over 124 pixels and a range of 10, an
    // offset of 20 gives (200 + 62) / 124 = 2 and an offset of 30 gives 362 / 124, also 2. Clicks
    // beyond the ends are clamped.
    const Integer p = FMin + Integer((Int64(at) * range + len / 2) / len);
    return std::clamp(p, FMin, std::max(FMin, FMax));
}
void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && !IsDesigning() && CanFocus() && !Focused())
        SetFocus();
    if (Button == mbLeft && !IsDesigning()) {
        FTracking = true;
        SetPosition(PositionAt(X, Y));
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}
void TTrackBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    if (FTracking && Shift.Contains(ssLeft))
        SetPosition(PositionAt(X, Y));
    else
        FTracking = false;
    TCustomControl::MouseMove(Shift, X, Y);
}
void TTrackBar::KeyDown(Word &Key, TShiftState Shift) {
    // The inherited handler goes first; if it leaves the key at 0 or changes it to another one,
    // the switch acts on that. SetPosition keeps each of these moves within the range.
    TCustomControl::KeyDown(Key, Shift);
    switch (Key) {
    case VK_LEFT:
    case VK_UP: SetPosition(FPosition - FLineSize); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(FPosition + FLineSize); break;
    case VK_PRIOR: SetPosition(FPosition - FPageSize); break;
    case VK_NEXT: SetPosition(FPosition + FPageSize); break;
    case VK_HOME: SetPosition(FMin); break;
    case VK_END: SetPosition(FMax); break;
    default: return;
    }
    // Reached only for keys used above; clearing the key marks it as handled.
    Key = 0;
}
void TTrackBar::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(ClientRect());
    TRect ch = Channel();
    TRect e = ch;
    FrameEdge(c, e, EDGE_SUNKEN);
    const bool h = FOrientation == trHorizontal;
    const Integer range = std::max<Integer>(1, FMax - FMin);
    const Integer len = h ? ch.Right - ch.Left : ch.Bottom - ch.Top;
    // The reverse of PositionAt: position 5 of 0 to 10 on a groove from 13 to 137 gives 13 + 62 =
    // 75.
    auto at = [&](Integer pos) { return (h ? ch.Left : ch.Top) + Integer(Int64(len) * (pos - FMin) / range); };
    if (FSelEnd > FSelStart) {
        c->Brush()->SetColor(clHighlight);
        c->FillRect(h ? TRect{at(FSelStart), ch.Top + 1, at(FSelEnd), ch.Bottom - 1}
                      : TRect{ch.Left + 1, at(FSelStart), ch.Right - 1, at(FSelEnd)});
    }
    if (FTickStyle != tsNone) {
        // Both ends always get a tick. In the automatic style, 0 to 10 with a frequency of 3 adds
        // 3, 6 and 9. A frequency of zero or less adds none, which also keeps the loop from
        // running for ever.
        std::vector<Integer> ticks{FMin, FMax};
        if (FTickStyle == tsAuto && FFrequency > 0)
            for (Integer p = FMin + FFrequency; p < FMax; p += FFrequency)
                ticks.push_back(p);
        else if (FTickStyle == tsManual)
            ticks.insert(ticks.end(), FTicks.begin(), FTicks.end());
        c->Pen()->SetColor(clBlack);
        const Integer far = 8 + FThumbLength + 2, near = 6;
        for (Integer p : ticks) {
            const Integer t = at(std::clamp(p, FMin, FMax));
            // Each test rules out only the opposite single side, so a setting that names neither
            // side alone draws ticks on both.
            if (FTickMarks != tmTopLeft) {
                c->MoveTo(h ? t : far, h ? far : t);
                c->LineTo(h ? t : far + 3, h ? far + 3 : t);
            }
            if (FTickMarks != tmBottomRight) {
                c->MoveTo(h ? t : near - 3, h ? near - 3 : t);
                c->LineTo(h ? t : near, h ? near : t);
            }
        }
    }
    if (FSliderVisible) {
        const Integer t = at(FPosition);
        // The thumb is 11 pixels across, centred on its position. The margin of 13 in Channel
        // leaves room for it at both ends.
        TRect thumb = h ? TRect{t - 5, 8, t + 6, 8 + FThumbLength} : TRect{8, t - 5, 8 + FThumbLength, t + 6};
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(thumb);
        FrameEdge(c, thumb, EDGE_RAISED);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TUpDown.

QV_PUBLISHED(TUpDown) {
    PublishCommon(P, "Anchors Constraints Enabled ParentShowHint PopupMenu ShowHint TabOrder Visible OnContextPopup "
                     "OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp",
                  clBtnFace,
                  TOwnProps{
        {"AlignButton", [&] { P.Enum("AlignButton", &TUpDown::AlignButton, &TUpDown::SetAlignButton, udRight); }},
        {"ArrowKeys", [&] { P.Bool("ArrowKeys", &TUpDown::ArrowKeys, &TUpDown::SetArrowKeys, true); }},
        {"Associate", [&] { P.Object("Associate", &TUpDown::Associate, &TUpDown::SetAssociate); }},
        {"Increment", [&] { P.Int("Increment", &TUpDown::Increment, &TUpDown::SetIncrement, 1); }},
        {"Max", [&] { P.Ord("Max", TypeInfo_SmallInt(), &TUpDown::Max, &TUpDown::SetMax, 100); }},
        {"Min", [&] { P.Ord("Min", TypeInfo_SmallInt(), &TUpDown::Min, &TUpDown::SetMin, 0); }},
        {"Orientation", [&] { P.Enum("Orientation", &TUpDown::Orientation, &TUpDown::SetOrientation, udVertical); }},
        {"Position", [&] { P.Ord("Position", TypeInfo_SmallInt(), &TUpDown::Position, &TUpDown::SetPosition, 0); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
        {"Thousands", [&] { P.Bool("Thousands", &TUpDown::Thousands, &TUpDown::SetThousands, true); }},
        {"Wrap", [&] { P.Bool("Wrap", &TUpDown::Wrap, &TUpDown::SetWrap, false); }},
        {"OnChanging", [&] { P.Event("OnChanging", &TUpDown::OnChanging); }},
        {"OnClick", [&] { P.Event("OnClick", &TUpDown::OnClick); }},
                  });
}

TUpDown::TUpDown(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
    FWidth = 16;
    FHeight = 24;
    FColor = clBtnFace;
    FParentColor = true;
}
void TUpDown::SetAlignButton(TUDAlignButton v) {
    FAlignButton = v;
    PlaceBesideAssociate();
}
void TUpDown::SetAssociate(TWinControl *v) {
    // A control cannot be its own partner; placing it beside itself would move it with every call.
    if (v == this)
        return;
    if (FAssociate)
        FAssociate->RemoveFreeNotification(this);
    FAssociate = v;
    if (v) {
        v->FreeNotification(this);
        // While loading nothing is moved or written. Loaded later fills in the text but leaves the
        // placement to the streamed bounds.
        if (!ComponentState().Contains(csLoading)) {
            PlaceBesideAssociate();
            UpdateAssociate();
        }
    }
}
void TUpDown::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAssociate)
        FAssociate = nullptr;
}
void TUpDown::Loaded() {
    TCustomControl::Loaded();
    UpdateAssociate();
}
void TUpDown::PlaceBesideAssociate() {
    // Left and Top count from the parent, so the two controls can be lined up only when they share
    // one.
    if (!FAssociate || ComponentState().Contains(csLoading) || FAssociate->Parent() != Parent())
        return;
    // Beside an edit at 50 with a width of 100, a 16 pixel control goes to 150 on the right or 34
    // on the left.
    const Integer x = FAlignButton == udRight ? FAssociate->Left() + FAssociate->Width() : FAssociate->Left() - FWidth;
    SetBounds(x, FAssociate->Top(), FWidth, FAssociate->Height());
}
void TUpDown::UpdateAssociate() {
    auto *e = dynamic_cast<TCustomEdit *>(FAssociate);
    if (!e || ComponentState().Contains(csLoading))
        return;
    // The sign is left off until the separators are in, so it is not counted as a digit: -1234567
    // becomes "1234,567", then "1,234,567", then gets its minus, with a comma as separator. Going
    // from right to left keeps the remaining insert positions valid.
    QString s = QString::number(std::abs(Integer(FPosition)));
    if (FThousands)
        for (int i = s.size() - 3; i > 0; i -= 3)
            s.insert(i, FormatSettings.ThousandSeparator);
    if (FPosition < 0)
        s.prepend(QLatin1Char('-'));
    e->SetText(s);
}
void TUpDown::SetMin(SmallInt v) {
    FMin = v;
    Invalidate();
}
void TUpDown::SetMax(SmallInt v) {
    FMax = v;
    Invalidate();
}
void TUpDown::SetPosition(SmallInt v) {
    if (!ComponentState().Contains(csLoading))
        v = SmallInt(std::clamp<Integer>(v, std::min(FMin, FMax), std::max(FMin, FMax)));
    FPosition = v;
    UpdateAssociate();
}
void TUpDown::SetOrientation(TUDOrientation v) {
    FOrientation = v;
    Invalidate();
}
void TUpDown::SetThousands(bool v) {
    FThousands = v;
    UpdateAssociate();
}
void TUpDown::Step(TUDBtnType Button) {
    bool allow = true;
    // OnChanging runs before anything changes and can stop the step altogether; in that case
    // OnClick is not called either.
    OnChanging(this, allow);
    if (!allow)
        return;
    const Integer lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // Min above Max turns the buttons round, as the native control does.
    const Integer dir = (Button == btNext ? 1 : -1) * (FMin <= FMax ? 1 : -1);
    // The sum is an Integer, so a step past the largest SmallInt does not overflow before it is
    // limited. From 98 with an increment of 5 and a maximum of 100, 103 becomes 100, or Min when
    // wrapping; the excess of 3 is not carried over.
    Integer p = FPosition + dir * FIncrement;
    if (p > hi)
        p = FWrap ? lo : hi;
    else if (p < lo)
        p = FWrap ? hi : lo;
    FPosition = SmallInt(p);
    UpdateAssociate();
    OnClick(this, Button);
}
void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (Button == mbLeft && !IsDesigning()) {
        // The upper half, or the right half when horizontal, counts as next. This has to match the
        // arrows drawn in Paint.
        const bool first = FOrientation == udVertical ? Y < FHeight / 2 : X >= FWidth / 2;
        Step(first ? btNext : btPrev);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}
void TUpDown::Paint() {
    TCanvas *c = Canvas();
    const bool v = FOrientation == udVertical;
    TRect a = v ? TRect{0, 0, FWidth, FHeight / 2} : TRect{FWidth / 2, 0, FWidth, FHeight};
    TRect b = v ? TRect{0, FHeight / 2, FWidth, FHeight} : TRect{0, 0, FWidth / 2, FHeight};
    DrawFrameControl(c, a, DFC_SCROLL, v ? DFCS_SCROLLUP : DFCS_SCROLLRIGHT);
    DrawFrameControl(c, b, DFC_SCROLL, v ? DFCS_SCROLLDOWN : DFCS_SCROLLLEFT);
}


// ---------------------------------------------------------------------------------------------------------------
// TDateTimePicker.

QV_PUBLISHED(TDateTimePicker) {
    PublishCommon(P, "Anchors BiDiMode Color Constraints DragCursor DragKind DragMode Enabled Font ImeMode ImeName "
                     "ParentBiDiMode ParentColor ParentFont ParentShowHint PopupMenu ShowHint TabOrder Visible OnClick "
                     "OnContextPopup OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress "
                     "OnKeyUp OnStartDock OnStartDrag",
                  clWindow,
                  TOwnProps{
        {"CalAlignment", [&] { P.Enum("CalAlignment", &TDateTimePicker::CalAlignment, &TDateTimePicker::SetCalAlignment, dtaLeft); }},
        {"Checked", [&] { P.Bool("Checked", &TDateTimePicker::Checked, &TDateTimePicker::SetChecked, true); }},
        {"Date", [&] { P.Float("Date", &TDateTimePicker::Date, &TDateTimePicker::SetDate, TypeInfo_TDate()); }},
        {"DateFormat", [&] { P.Enum("DateFormat", &TDateTimePicker::DateFormat, &TDateTimePicker::SetDateFormat, dfShort); }},
        {"DateMode", [&] { P.Enum("DateMode", &TDateTimePicker::DateMode, &TDateTimePicker::SetDateMode, dmComboBox); }},
        {"Kind", [&] { P.Enum("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind, dtkDate); }},
        {"MaxDate", [&] { P.Float("MaxDate", &TDateTimePicker::MaxDate, &TDateTimePicker::SetMaxDate, TypeInfo_TDate()); }},
        {"MinDate", [&] { P.Float("MinDate", &TDateTimePicker::MinDate, &TDateTimePicker::SetMinDate, TypeInfo_TDate()); }},
        {"ShowCheckbox", [&] { P.Bool("ShowCheckbox", &TDateTimePicker::ShowCheckbox, &TDateTimePicker::SetShowCheckbox, false); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"Time", [&] { P.Float("Time", &TDateTimePicker::Time, &TDateTimePicker::SetTime, TypeInfo_TTime()); }},
        {"OnChange", [&] { P.Event("OnChange", &TDateTimePicker::OnChange); }},
        {"OnCloseUp", [&] { P.Event("OnCloseUp", &TDateTimePicker::OnCloseUp); }},
        {"OnDropDown", [&] { P.Event("OnDropDown", &TDateTimePicker::OnDropDown); }},
                  }, false);
}

TDateTimePicker::TDateTimePicker(TComponent *AOwner) : TWinControl(AOwner) {
    FWidth = 186;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FDateTime = Now();
}
// The whole part is the day and the fraction the time of day: 45000.75 is day 45000 at 18:00.
TDateTime TDateTimePicker::Date() const { return std::floor(FDateTime); }
TDateTime TDateTimePicker::Time() const { return FDateTime - std::floor(FDateTime); }
void TDateTimePicker::SetDateTime(TDateTime v) {
    if (!ComponentState().Contains(csLoading)) {
        // A limit of 0 means no limit. The upper test allows the whole last day: with MaxDate
        // 45000, 45000.75 passes, while 45001 falls back to 45000. Loading stores the value
        // unchecked, as the limits may come later.
        if (FMinDate != 0 && v < FMinDate)
            v = FMinDate;
        if (FMaxDate != 0 && v > FMaxDate + 1 - 1e-9)
            v = FMaxDate;
    }
    FDateTime = v;
    UpdateWidget();
}
// Replaces the day and keeps the time of day; SetTime does the reverse. Both go through
// SetDateTime, so the limits apply to the combined value.
void TDateTimePicker::SetDate(TDateTime v) { SetDateTime(std::floor(v) + Time()); }
void TDateTimePicker::SetTime(TDateTime v) { SetDateTime(Date() + (v - std::floor(v))); }
void TDateTimePicker::SetKind(TDateTimeKind v) {
    FKind = v;
    // Kind, mode and format rebuild the window, while the date limits below only update the
    // existing one.
    RecreateWnd();
}
void TDateTimePicker::SetDateMode(TDTDateMode v) {
    FDateMode = v;
    RecreateWnd();
}
void TDateTimePicker::SetDateFormat(TDTDateFormat v) {
    FDateFormat = v;
    RecreateWnd();
}
void TDateTimePicker::SetMinDate(TDateTime v) {
    FMinDate = v;
    UpdateWidget();
}
void TDateTimePicker::SetMaxDate(TDateTime v) {
    FMaxDate = v;
    UpdateWidget();
}


// ---------------------------------------------------------------------------------------------------------------
// THotKey.

QV_PUBLISHED(THotKey) {
    PublishCommon(P, "Align Anchors BiDiMode Constraints Enabled ParentBiDiMode ParentShowHint PopupMenu ShowHint "
                     "TabOrder Visible OnContextPopup OnEnter OnExit OnMouseDown OnMouseMove OnMouseUp",
                  clWindow,
                  TOwnProps{
        {"AutoSize", [&] { P.Bool("AutoSize", &THotKey::AutoSize, &THotKey::SetAutoSize, true); }},
        {"HotKey", [&] { P.Ord("HotKey", TypeInfo_TShortCut(), &THotKey::HotKey, &THotKey::SetHotKey, 0x8041); }},
        {"InvalidKeys", [&] { P.Set("InvalidKeys", &THotKey::InvalidKeys, &THotKey::SetInvalidKeys, THKInvalidKeys{hcNone, hcShift}); }},
        {"Modifiers", [&] { P.Set("Modifiers", &THotKey::Modifiers, &THotKey::SetModifiers, THKModifiers{hkAlt}); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"OnChange", [&] { P.Event("OnChange", &THotKey::OnChange); }},
                  });
}

THotKey::THotKey(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
    FWidth = 121;
    FHeight = 19;
    FTabStop = true;
    FColor = clWindow;
}
// Setting the key in code does not call OnChange; KeyDown calls it after a key has been entered.
void THotKey::SetHotKey(TShortCut v) {
    if (v == FHotKey)
        return;
    FHotKey = v;
    Invalidate();
}
void THotKey::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // A handler run by the inherited call may have used the key up by setting it to 0; it is then
    // not recorded.
    if (Key == 0 || IsDesigning())
        return;
    // A modifier on its own is no hot key; the combination is taken when its main key arrives.
    if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
        return;
    // Backspace or Delete alone clears the hot key. Together with a modifier they are recorded
    // like other keys.
    if ((Key == VK_BACK || Key == VK_DELETE) && Shift.Empty()) {
        SetHotKey(0);
        OnChange(this);
        Key = 0;
        return;
    }
    const bool s = Shift.Contains(ssShift), c = Shift.Contains(ssCtrl), a = Shift.Contains(ssAlt);
    static const THKInvalidKey combos[8] = {hcNone,     hcShift,    hcCtrl,    hcShiftCtrl,
                                            hcAlt,      hcShiftAlt, hcCtrlAlt, hcShiftCtrlAlt};
    // Shift counts 1, Ctrl 2 and Alt 4, so Ctrl with Alt picks entry 6, hcCtrlAlt. The order of
    // the table depends on these weights.
    const THKInvalidKey combo = combos[(s ? 1 : 0) + (c ? 2 : 0) + (a ? 4 : 0)];
    TShiftState shift = Shift;
    // With hcNone among the invalid combinations and Alt as the modifier, pressing F alone records
    // Alt+F. The replacement is not checked against InvalidKeys again.
    if (FInvalidKeys.Contains(combo)) {
        // A combination not allowed takes the Modifiers instead.
        shift = TShiftState{};
        if (FModifiers.Contains(hkShift))
            shift.Include(ssShift);
        if (FModifiers.Contains(hkCtrl))
            shift.Include(ssCtrl);
        if (FModifiers.Contains(hkAlt))
            shift.Include(ssAlt);
    }
    SetHotKey(::ShortCut(Key, shift));
    OnChange(this);
    // Clearing the key marks it as used, so a recorded combination does no further work in the
    // control.
    Key = 0;
}
void THotKey::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    if (CanFocus() && !IsDesigning())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}
void THotKey::Paint() {
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(r);
    c->Font()->Assign(FFont.get());
    c->Brush()->SetStyle(bsClear);
    // A value of 0 means that no hot key is set, and a fixed word is shown in its place.
    const QString text = FHotKey ? ShortCutToText(FHotKey) : QStringLiteral("Нет");
    c->TextOut(r.Left + 3, r.Top + (r.Bottom - r.Top - c->TextHeight(text)) / 2, text);
    c->Brush()->SetStyle(bsSolid);
    FrameEdge(c, r, EDGE_SUNKEN);
}

// ---------------------------------------------------------------------------------------------------------------

void RegisterComCtrlsClasses() {
    // The flag makes repeated calls harmless. A form names its components by class, so a control
    // has to be registered before a form that contains it is loaded.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TTabControl::ClassInfo(), TPageControl::ClassInfo(), TTabSheet::ClassInfo(),
                     TTreeView::ClassInfo(), TListView::ClassInfo(), TStatusBar::ClassInfo(),
                     TToolBar::ClassInfo(), TToolButton::ClassInfo(), TProgressBar::ClassInfo(), TTrackBar::ClassInfo(),
                     TUpDown::ClassInfo(), TDateTimePicker::ClassInfo(), THotKey::ClassInfo()});
}
