#include "platform/vcl/ComCtrls.h"

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Cp1251.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinDraw.h"

#include "platform/vcl/QtBridge.h"

#include <QDateTimeEdit>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

qint32 ReadInt32(TStream &S) {
    qint32 v = 0;
    S.ReadBuffer(&v, 4);
    return v;
}
void WriteInt32(TStream &S, qint32 v) { S.WriteBuffer(&v, 4); }

// A short string as the class library's records hold it: a length byte and CP1251 bytes.
QByteArray ShortString(const QString &Text) {
    QByteArray b = Cp1251Encode(Text).left(255);
    b.prepend(char(quint8(b.size())));
    return b;
}

// Reads a short string at Pos of Buf, moving Pos past it; a length beyond the record is an error.
QString TakeShortString(const QByteArray &Buf, int &Pos) {
    if (Pos >= Buf.size())
        throw EReadError(QStringLiteral("Stream read error"));
    const int len = quint8(Buf[Pos]);
    if (Pos + 1 + len > Buf.size())
        throw EReadError(QStringLiteral("Stream read error"));
    QString s = Cp1251Decode(Buf.mid(Pos + 1, len));
    Pos += 1 + len;
    return s;
}

qint32 IntAt(const QByteArray &Buf, int Pos) {
    qint32 v = 0;
    memcpy(&v, Buf.constData() + Pos, 4);
    return v;
}

// Reads one record of Size bytes (bounded, so a corrupt size cannot exhaust memory).
QByteArray ReadRecord(TStream &S, qint32 MinSize) {
    const qint32 size = ReadInt32(S);
    if (size < MinSize || size > 65536 || size > S.Size() - S.Position())
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray b(size, Qt::Uninitialized);
    S.ReadBuffer(b.data(), size);
    return b;
}

void FrameEdge(TCanvas *C, TRect R, Cardinal Edge, Cardinal Flags = BF_RECT) { DrawEdge(C, R, Edge, Flags); }

} // namespace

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
    Invalidate();
}
void TCustomTabControl::SetImages(TCustomImageList *v) {
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = v;
    if (v)
        v->FreeNotification(this);
    Invalidate();
}
void TCustomTabControl::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

Integer TCustomTabControl::TabExtent() {
    if (FTabHeight > 0)
        return FTabHeight + 2;
    return FontTextMetrics(FFont.get()).tmHeight + 8;
}

TRect TCustomTabControl::TabRect(Integer Index) {
    if (Index < 0 || Index >= TabCount())
        return TRect{0, 0, 0, 0};
    TCanvas *c = Canvas();
    c->Font()->Assign(FFont.get());
    Integer x = 2;
    const Integer h = TabExtent();
    const bool bottom = FTabPosition == tpBottom;
    const Integer top = bottom ? FHeight - h : 0;
    for (Integer i = 0; i < TabCount(); ++i) {
        Integer w = FTabWidth > 0 ? FTabWidth : c->TextWidth(TabCaption(i)) + 12;
        if (FImages)
            w += FImages->Width() + 3;
        if (i == Index)
            return TRect{x, top, x + w, top + h};
        x += w + (FStyle == tsTabs ? 0 : 3);
    }
    return TRect{0, 0, 0, 0};
}

Integer TCustomTabControl::IndexOfTabAt(Integer X, Integer Y) {
    for (Integer i = 0; i < TabCount(); ++i) {
        TRect r = TabRect(i);
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
            return i;
    }
    return -1;
}

TRect TCustomTabControl::DisplayRect() {
    TRect r = ClientRect();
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
    Rect = DisplayRect();
    TCustomControl::AlignControls(AControl, Rect);
}

bool TCustomTabControl::CanChange() {
    bool allow = true;
    OnChanging(this, allow);
    return allow;
}
void TCustomTabControl::Change() { OnChange(this); }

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
    if (Button == mbLeft) {
        const Integer i = IndexOfTabAt(X, Y);
        if (i >= 0)
            ChangeTab(i);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTabControl::Dispatch(TMessage &M) {
    if (M.Msg == CM_DESIGNHITTEST) {
        // The designer lets clicks on the tabs through, so pages switch at design time.
        const Integer i = IndexOfTabAt(M.XPos(), M.YPos());
        M.Result = i >= 0 && i != CurrentTab() ? 1 : 0;
        return;
    }
    if (M.Msg == CM_FONTCHANGED) {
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
        if (i != cur && FStyle == tsTabs) {
            if (FTabPosition == tpBottom)
                r.Bottom -= 2;
            else
                r.Top += 2;
        }
        if (FStyle == tsTabs)
            FrameEdge(c, r, EDGE_RAISED,
                      FTabPosition == tpBottom ? (BF_LEFT | BF_RIGHT | BF_BOTTOM) : (BF_LEFT | BF_TOP | BF_RIGHT));
        else
            FrameEdge(c, r, i == cur ? EDGE_SUNKEN : (FStyle == tsButtons ? EDGE_RAISED : 0));
        Integer x = r.Left + 6;
        Integer img = -1;
        if (FImages) {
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
    FTabs->OnChange = [this](TObject *) {
        if (FTabIndex >= FTabs->Count())
            FTabIndex = FTabs->Count() - 1;
        Realign();
        Invalidate();
    };
}
TTabControl::~TTabControl() { FTabs->OnChange = nullptr; }
void TTabControl::SetTabs(TStrings *v) { FTabs->Assign(v); }
Integer TTabControl::TabCount() const { return FTabs->Count(); }
QString TTabControl::TabCaption(Integer Index) const { return FTabs->Get(Index); }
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
    FVisible = false;
    FColor = clBtnFace;
    FParentColor = true;
    FWidth = 281;
    FHeight = 165;
}
TTabSheet::~TTabSheet() {
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl *v) {
    if (v == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    SetParent(v);
}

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
    if (auto *pc = dynamic_cast<TPageControl *>(Parent()); pc && pc != FPageControl)
        pc->InsertPage(this);
}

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
    FControlStyle.Exclude(csAcceptsControls);
}
TPageControl::~TPageControl() {
    for (TTabSheet *s : FPages)
        s->FPageControl = nullptr;
}

void TPageControl::InsertPage(TTabSheet *Page) {
    if (std::find(FPages.begin(), FPages.end(), Page) != FPages.end())
        return;
    FPages.push_back(Page);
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
    TTabSheet *next = FActivePage == Page ? FindNextPage(Page, true, !IsDesigning()) : nullptr;
    if (next == Page)
        next = nullptr;
    FPages.erase(it);
    Page->FPageControl = nullptr;
    if (FActivePage == Page) {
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
    NewIndex = std::clamp<Integer>(NewIndex, 0, Integer(FPages.size()));
    FPages.insert(FPages.begin() + NewIndex, Page);
    Invalidate();
}
void TPageControl::UpdateTab(TTabSheet *) { Invalidate(); }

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

void TPageControl::SetActivePage(TTabSheet *v) {
    if (v && v->FPageControl != this)
        return;
    if (ComponentState().Contains(csLoading)) {
        FActivePage = v;
        return;
    }
    FActivePage = v;
    ShowActive();
    Invalidate();
}

Integer TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
void TPageControl::SetActivePageIndex(Integer v) {
    SetActivePage(v >= 0 && v < PageCount() ? FPages[size_t(v)] : nullptr);
}
Integer TPageControl::TabIndex() const { return FActivePage ? FActivePage->TabIndex() : -1; }

TTabSheet *TPageControl::FindNextPage(TTabSheet *CurPage, bool GoForward, bool CheckTabVisible) {
    if (FPages.empty())
        return nullptr;
    const Integer n = PageCount();
    auto it = std::find(FPages.begin(), FPages.end(), CurPage);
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
    if (p && p != FActivePage && CanChange()) {
        SetActivePage(p);
        Change();
    }
}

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
    if (!FActivePage && !FPages.empty())
        FActivePage = FindNextPage(nullptr, true, true);
    for (TTabSheet *s : FPages)
        s->SetVisible(s == FActivePage);
    if (FActivePage)
        FActivePage->BringToFront();
    Realign();
}

// ---------------------------------------------------------------------------------------------------------------
// TTreeNode.

QV_CLASS_IMPL(TTreeNode)

TTreeNode::TTreeNode(TTreeNodes *AOwner) : FOwner(AOwner) {}
TTreeNode::~TTreeNode() {
    FDeleting = true;
    for (TTreeNode *c : FChildren)
        delete c;
    FChildren.clear();
}

TCustomTreeView *TTreeNode::TreeView() const { return FOwner->Owner(); }
void TTreeNode::Changed() {
    if (TCustomTreeView *t = TreeView(); t && !FOwner->Updating())
        t->Invalidate();
}
void TTreeNode::SetText(const QString &v) {
    FText = v;
    if (TCustomTreeView *t = TreeView(); t && t->SortType() != stNone && t->SortType() != stData && FParent)
        t->SortSiblings(FParent->FChildren, [t](TTreeNode *a, TTreeNode *b) { return t->Compare(a, b); }, false);
    Changed();
}
void TTreeNode::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed();
}
void TTreeNode::SetSelectedIndex(Integer v) {
    FSelectedIndex = v;
    Changed();
}
void TTreeNode::SetStateIndex(Integer v) {
    FStateIndex = v;
    Changed();
}
void TTreeNode::SetOverlayIndex(Integer v) {
    FOverlayIndex = v;
    Changed();
}
void TTreeNode::SetHasChildren(bool v) {
    FHasChildren = v;
    Changed();
}
Integer TTreeNode::Level() const {
    Integer n = 0;
    for (TTreeNode *p = FParent; p; p = p->FParent)
        ++n;
    return n;
}
std::vector<TTreeNode *> &TTreeNode::Siblings() const { return FParent ? FParent->FChildren : FOwner->FRoots; }
Integer TTreeNode::Index() const {
    auto &s = Siblings();
    return Integer(std::find(s.begin(), s.end(), this) - s.begin());
}
Integer TTreeNode::AbsoluteIndex() const {
    Integer n = -1;
    for (const TTreeNode *p = this; p; p = p->GetPrev())
        ++n;
    return n;
}
Integer TTreeNode::IndexOf(TTreeNode *Value) const {
    auto it = std::find(FChildren.begin(), FChildren.end(), Value);
    return it == FChildren.end() ? -1 : Integer(it - FChildren.begin());
}
TTreeNode *TTreeNode::GetNextSibling() const {
    auto &s = Siblings();
    const Integer i = Index();
    return i + 1 < Integer(s.size()) ? s[size_t(i + 1)] : nullptr;
}
TTreeNode *TTreeNode::GetPrevSibling() const {
    const Integer i = Index();
    return i > 0 ? Siblings()[size_t(i - 1)] : nullptr;
}
TTreeNode *TTreeNode::GetNext() const {
    if (!FChildren.empty())
        return FChildren.front();
    for (const TTreeNode *p = this; p; p = p->FParent)
        if (TTreeNode *s = p->GetNextSibling())
            return s;
    return nullptr;
}
TTreeNode *TTreeNode::GetPrev() const {
    TTreeNode *s = GetPrevSibling();
    if (!s)
        return FParent;
    while (!s->FChildren.empty())
        s = s->FChildren.back();
    return s;
}
TTreeNode *TTreeNode::GetNextVisible() const {
    if (FExpanded && !FChildren.empty())
        return FChildren.front();
    for (const TTreeNode *p = this; p; p = p->FParent)
        if (TTreeNode *s = p->GetNextSibling())
            return s;
    return nullptr;
}
TTreeNode *TTreeNode::GetPrevVisible() const {
    TTreeNode *s = GetPrevSibling();
    if (!s)
        return FParent;
    while (s->FExpanded && !s->FChildren.empty())
        s = s->FChildren.back();
    return s;
}
bool TTreeNode::HasAsParent(TTreeNode *Value) const {
    for (TTreeNode *p = FParent; p; p = p->FParent)
        if (p == Value)
            return true;
    return false;
}
bool TTreeNode::IsVisible() const {
    for (TTreeNode *p = FParent; p; p = p->FParent)
        if (!p->FExpanded)
            return false;
    return true;
}
void TTreeNode::SetExpanded(bool v) {
    if (v)
        Expand(false);
    else
        Collapse(false);
}
void TTreeNode::Expand(bool Recurse) {
    TCustomTreeView *t = TreeView();
    if (!FExpanded && HasChildren() && (!t || t->CanExpand(this))) {
        FExpanded = true;
        if (t)
            t->Expand(this);
    }
    if (Recurse)
        for (TTreeNode *c : FChildren)
            c->Expand(true);
    Changed();
}
void TTreeNode::Collapse(bool Recurse) {
    TCustomTreeView *t = TreeView();
    if (FExpanded && (!t || t->CanCollapse(this))) {
        FExpanded = false;
        // A selection inside moves up to the collapsed node.
        if (t && t->FSelected && t->FSelected->HasAsParent(this))
            t->SetSelected(this);
        if (t)
            t->Collapse(this);
    }
    if (Recurse)
        for (TTreeNode *c : FChildren)
            c->Collapse(true);
    Changed();
}
bool TTreeNode::Selected() const { return TreeView() && TreeView()->FSelected == this; }
void TTreeNode::SetSelected(bool v) {
    if (TCustomTreeView *t = TreeView()) {
        if (v)
            t->SetSelected(this);
        else if (t->FSelected == this)
            t->SetSelected(nullptr);
    }
}
bool TTreeNode::Focused() const { return Selected(); }
void TTreeNode::SetFocused(bool v) { SetSelected(v); }
bool TTreeNode::DropTarget() const { return TreeView() && TreeView()->FDropTarget == this; }
void TTreeNode::SetDropTarget(bool v) {
    if (TCustomTreeView *t = TreeView())
        t->SetDropTarget(v ? this : (t->FDropTarget == this ? nullptr : t->FDropTarget));
}

void TTreeNode::MoveTo(TTreeNode *Destination, TNodeAttachMode Mode) {
    if (Destination == this)
        return;
    if (Destination && Destination->HasAsParent(this))
        throw ETreeViewError(QStringLiteral("Invalid node: a node cannot move into its own descendants"));
    if (Destination && Destination->FOwner != FOwner)
        throw ETreeViewError(QStringLiteral("Invalid node: it belongs to another tree"));
    FOwner->Detach(this);
    FOwner->Attach(this, Destination, Mode);
    Changed();
}

void TTreeNode::Delete() {
    if (!FDeleting)
        FOwner->Delete(this);
}
void TTreeNode::DeleteChildren() {
    while (!FChildren.empty())
        FOwner->Delete(FChildren.back());
    FExpanded = false;
    Changed();
}
void TTreeNode::MakeVisible() {
    for (TTreeNode *p = FParent; p; p = p->FParent)
        p->Expand(false);
    if (TCustomTreeView *t = TreeView()) {
        auto rows = t->VisibleRows();
        const Integer r = t->RowOf(this);
        if (r < 0 || r >= t->VisibleCount())
            t->SetTopItem(this);
        (void)rows;
    }
}
bool TTreeNode::EditText() {
    TCustomTreeView *t = TreeView();
    if (!t)
        return false;
    t->StartEdit(this);
    return t->IsEditing();
}
void TTreeNode::EndEdit(bool Cancel) {
    if (TCustomTreeView *t = TreeView(); t && t->FEditNode == this)
        t->FinishEdit(Cancel);
}
TRect TTreeNode::DisplayRect(bool TextOnly) const {
    TCustomTreeView *t = TreeView();
    if (!t || !IsVisible())
        return TRect{0, 0, 0, 0};
    if (TextOnly)
        return t->NodeTextRect(const_cast<TTreeNode *>(this));
    const Integer r = t->RowOf(const_cast<TTreeNode *>(this));
    const Integer h = t->ItemHeight();
    return TRect{0, r * h, t->ClientWidth(), (r + 1) * h};
}
bool TTreeNode::AlphaSort(bool ARecurse) {
    TCustomTreeView *t = TreeView();
    auto cmp = [t](TTreeNode *a, TTreeNode *b) {
        return t ? t->Compare(a, b) : AnsiCompareStr(a->Text(), b->Text());
    };
    if (t)
        t->SortSiblings(FChildren, cmp, ARecurse);
    Changed();
    return true;
}
bool TTreeNode::CustomSort(const std::function<Integer(TTreeNode *, TTreeNode *)> &Compare, bool ARecurse) {
    if (TCustomTreeView *t = TreeView())
        t->SortSiblings(FChildren, Compare, ARecurse);
    Changed();
    return true;
}
void TTreeNode::Assign(TPersistent *Source) {
    auto *n = dynamic_cast<TTreeNode *>(Source);
    if (!n) {
        TPersistent::Assign(Source);
        return;
    }
    FText = n->FText;
    FData = n->FData;
    FImageIndex = n->FImageIndex;
    FSelectedIndex = n->FSelectedIndex;
    FStateIndex = n->FStateIndex;
    FOverlayIndex = n->FOverlayIndex;
    FHasChildren = n->FHasChildren;
    Changed();
}

// ---------------------------------------------------------------------------------------------------------------
// TTreeNodes.

QV_CLASS_IMPL(TTreeNodes)

TTreeNodes::TTreeNodes(TCustomTreeView *AOwner) : FOwner(AOwner) {}
TTreeNodes::~TTreeNodes() {
    for (TTreeNode *n : FRoots)
        delete n;
}
TPersistent *TTreeNodes::GetOwner() const { return FOwner; }

Integer TTreeNodes::Count() const {
    Integer n = 0;
    for (TTreeNode *p = GetFirstNode(); p; p = p->GetNext())
        ++n;
    return n;
}
TTreeNode *TTreeNodes::Item(Integer Index) const {
    TTreeNode *p = GetFirstNode();
    for (Integer i = 0; p && i < Index; ++i)
        p = p->GetNext();
    if (!p || Index < 0)
        throw ETreeViewError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return p;
}

void TTreeNodes::Attach(TTreeNode *Node, TTreeNode *Relative, TNodeAttachMode Mode) {
    std::vector<TTreeNode *> *list = &FRoots;
    TTreeNode *parent = nullptr;
    size_t pos = FRoots.size();
    if (Relative) {
        switch (Mode) {
        case naAdd:
        case naAddFirst:
        case naInsert:
            parent = Relative->FParent;
            list = parent ? &parent->FChildren : &FRoots;
            if (Mode == naAdd)
                pos = list->size();
            else if (Mode == naAddFirst)
                pos = 0;
            else
                pos = size_t(std::find(list->begin(), list->end(), Relative) - list->begin());
            break;
        case naAddChild:
        case naAddChildFirst:
            parent = Relative;
            list = &Relative->FChildren;
            pos = Mode == naAddChild ? list->size() : 0;
            break;
        }
    } else {
        pos = Mode == naAddFirst || Mode == naAddChildFirst ? 0 : FRoots.size();
    }
    Node->FParent = parent;
    list->insert(list->begin() + Integer(pos), Node);
    if (FOwner && FOwner->SortType() != stNone && !Updating())
        FOwner->SortSiblings(*list, [this](TTreeNode *a, TTreeNode *b) { return FOwner->Compare(a, b); }, false);
}

void TTreeNodes::Detach(TTreeNode *Node) {
    auto &s = Node->Siblings();
    s.erase(std::remove(s.begin(), s.end(), Node), s.end());
    Node->FParent = nullptr;
}

TTreeNode *TTreeNodes::InternalAdd(TTreeNode *Node, TTreeNode *Relative, TNodeAttachMode Mode, const QString &S,
                                   void *Ptr) {
    if (Relative && Relative->FOwner != this)
        throw ETreeViewError(QStringLiteral("Invalid node: it belongs to another tree"));
    Node->FText = S;
    Node->FData = Ptr;
    Attach(Node, Relative, Mode);
    if (FOwner) {
        if (FOwner->FAutoExpand || false) {
        }
        FOwner->Added(Node);
    }
    Changed();
    return Node;
}

TTreeNode *TTreeNodes::Add(TTreeNode *Sibling, const QString &S) { return AddObject(Sibling, S, nullptr); }
TTreeNode *TTreeNodes::AddFirst(TTreeNode *Sibling, const QString &S) { return AddObjectFirst(Sibling, S, nullptr); }
TTreeNode *TTreeNodes::AddChild(TTreeNode *Parent, const QString &S) { return AddChildObject(Parent, S, nullptr); }
TTreeNode *TTreeNodes::AddChildFirst(TTreeNode *Parent, const QString &S) {
    return AddChildObjectFirst(Parent, S, nullptr);
}
TTreeNode *TTreeNodes::Insert(TTreeNode *Sibling, const QString &S) { return InsertObject(Sibling, S, nullptr); }
TTreeNode *TTreeNodes::AddObject(TTreeNode *Sibling, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Sibling, naAdd, S, Ptr);
}
TTreeNode *TTreeNodes::AddObjectFirst(TTreeNode *Sibling, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Sibling, naAddFirst, S, Ptr);
}
TTreeNode *TTreeNodes::AddChildObject(TTreeNode *Parent, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Parent, Parent ? naAddChild : naAdd, S, Ptr);
}
TTreeNode *TTreeNodes::AddChildObjectFirst(TTreeNode *Parent, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Parent, Parent ? naAddChildFirst : naAddFirst, S, Ptr);
}
TTreeNode *TTreeNodes::InsertObject(TTreeNode *Sibling, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Sibling, Sibling ? naInsert : naAdd, S, Ptr);
}

void TTreeNodes::Delete(TTreeNode *Node) {
    if (!Node || Node->FOwner != this || Node->FDeleting)
        return;
    // Children go first, last to first, each with its notice.
    while (!Node->FChildren.empty())
        Delete(Node->FChildren.back());
    Node->FDeleting = true;
    if (FOwner)
        FOwner->NodeRemoved(Node);
    Detach(Node);
    delete Node;
    Changed();
}

void TTreeNodes::Clear() {
    BeginUpdate();
    while (!FRoots.empty())
        Delete(FRoots.back());
    EndUpdate();
}
void TTreeNodes::BeginUpdate() { ++FUpdateCount; }
void TTreeNodes::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}
void TTreeNodes::Changed() {
    if (FOwner && !Updating())
        FOwner->Invalidate();
}

void TTreeNodes::Assign(TPersistent *Source) {
    auto *src = dynamic_cast<TTreeNodes *>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    TMemoryStream m;
    src->WriteData(m);
    m.Seek(0, soBeginning);
    ReadData(m);
}

void TTreeNodes::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream &S) { ReadData(S); }, [this](TStream &S) { WriteData(S); },
        !FRoots.empty());
}

void TTreeNodes::ReadData(TStream &Stream) {
    BeginUpdate();
    Clear();
    std::function<void(TTreeNode *)> readNode = [&](TTreeNode *Parent) {
        const QByteArray rec = ReadRecord(Stream, 25);
        int pos = 24;
        QString text = TakeShortString(rec, pos);
        auto *n = new TTreeNode(this);
        n->FImageIndex = IntAt(rec, 0);
        n->FSelectedIndex = IntAt(rec, 4);
        n->FStateIndex = IntAt(rec, 8);
        n->FOverlayIndex = IntAt(rec, 12);
        n->FData = reinterpret_cast<void *>(std::uintptr_t(quint32(IntAt(rec, 16))));
        const qint32 count = IntAt(rec, 20);
        n->FText = text;
        n->FParent = Parent;
        (Parent ? Parent->FChildren : FRoots).push_back(n);
        if (count < 0 || count > Stream.Size())
            throw EReadError(QStringLiteral("Stream read error"));
        for (qint32 i = 0; i < count; ++i)
            readNode(n);
    };
    try {
        const qint32 roots = ReadInt32(Stream);
        if (roots < 0 || roots > Stream.Size())
            throw EReadError(QStringLiteral("Stream read error"));
        for (qint32 i = 0; i < roots; ++i)
            readNode(nullptr);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TTreeNodes::WriteData(TStream &Stream) const {
    std::function<void(TTreeNode *)> writeNode = [&](TTreeNode *n) {
        const QByteArray text = ShortString(n->FText);
        WriteInt32(Stream, qint32(24 + text.size()));
        WriteInt32(Stream, n->FImageIndex);
        WriteInt32(Stream, n->FSelectedIndex);
        WriteInt32(Stream, n->FStateIndex);
        WriteInt32(Stream, n->FOverlayIndex);
        WriteInt32(Stream, qint32(quint32(std::uintptr_t(n->FData))));
        WriteInt32(Stream, n->Count());
        Stream.WriteBuffer(text.constData(), text.size());
        for (TTreeNode *c : n->FChildren)
            writeNode(c);
    };
    WriteInt32(Stream, RootCount());
    for (TTreeNode *n : FRoots)
        writeNode(n);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomTreeView.

QV_CLASS_IMPL(TCustomTreeView)
QV_PUBLISHED(TTreeView) {
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick OnStartDrag " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"AutoExpand", [&] { P.Bool("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand, false); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle).Default(bsSingle); }},
        {"ChangeDelay", [&] { P.Int("ChangeDelay", &TCustomTreeView::ChangeDelay, &TCustomTreeView::SetChangeDelay, 0); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection, true); }},
        {"HotTrack", [&] { P.Bool("HotTrack", &TCustomTreeView::HotTrack, &TCustomTreeView::SetHotTrack, false); }},
        {"Images", [&] { P.Object("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages); }},
        {"Indent", [&] { P.Int("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent); }},
        {"Items", [&] { P.Object("Items", &TCustomTreeView::Items, &TCustomTreeView::SetItems); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly, false); }},
        {"RightClickSelect", [&] { P.Bool("RightClickSelect", &TCustomTreeView::RightClickSelect, &TCustomTreeView::SetRightClickSelect, false); }},
        {"RowSelect", [&] { P.Bool("RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect, false); }},
        {"ShowButtons", [&] { P.Bool("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons, true); }},
        {"ShowLines", [&] { P.Bool("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines, true); }},
        {"ShowRoot", [&] { P.Bool("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot, true); }},
        {"SortType", [&] { P.Enum("SortType", &TCustomTreeView::SortType, &TCustomTreeView::SetSortType, stNone); }},
        {"StateImages", [&] { P.Object("StateImages", &TCustomTreeView::StateImages, &TCustomTreeView::SetStateImages); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"ToolTips", [&] { P.Bool("ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips, true); }},
        {"OnAddition", [&] { P.Event("OnAddition", &TCustomTreeView::OnAddition); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomTreeView::OnChange); }},
        {"OnChanging", [&] { P.Event("OnChanging", &TCustomTreeView::OnChanging); }},
        {"OnCollapsed", [&] { P.Event("OnCollapsed", &TCustomTreeView::OnCollapsed); }},
        {"OnCollapsing", [&] { P.Event("OnCollapsing", &TCustomTreeView::OnCollapsing); }},
        {"OnCompare", [&] { P.Event("OnCompare", &TCustomTreeView::OnCompare); }},
        {"OnDeletion", [&] { P.Event("OnDeletion", &TCustomTreeView::OnDeletion); }},
        {"OnEdited", [&] { P.Event("OnEdited", &TCustomTreeView::OnEdited); }},
        {"OnEditing", [&] { P.Event("OnEditing", &TCustomTreeView::OnEditing); }},
        {"OnExpanded", [&] { P.Event("OnExpanded", &TCustomTreeView::OnExpanded); }},
        {"OnExpanding", [&] { P.Event("OnExpanding", &TCustomTreeView::OnExpanding); }},
        {"OnGetImageIndex", [&] { P.Event("OnGetImageIndex", &TCustomTreeView::OnGetImageIndex); }},
        {"OnGetSelectedIndex", [&] { P.Event("OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex); }},
                  }, false);
}

TCustomTreeView::TCustomTreeView(TComponent *AOwner)
    : TCustomControl(AOwner), FNodes(std::make_unique<TTreeNodes>(this)) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csClickEvents};
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}
TCustomTreeView::~TCustomTreeView() {
    // Nodes go without notices once the view is being destroyed.
    FSelected = FTopItem = FDropTarget = FEditNode = nullptr;
    FNodes.reset();
}

void TCustomTreeView::SetItems(TTreeNodes *v) { FNodes->Assign(v); }

void TCustomTreeView::SetSelected(TTreeNode *v) {
    if (v == FSelected)
        return;
    if (!CanChange(v))
        return;
    FSelected = v;
    if (v)
        v->MakeVisible();
    Invalidate();
    Change(v);
}
void TCustomTreeView::SetTopItem(TTreeNode *v) {
    FTopItem = v;
    Invalidate();
}
void TCustomTreeView::SetDropTarget(TTreeNode *v) {
    FDropTarget = v;
    Invalidate();
}
void TCustomTreeView::SetImages(TCustomImageList *v) {
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = v;
    if (v)
        v->FreeNotification(this);
    Invalidate();
}
void TCustomTreeView::SetStateImages(TCustomImageList *v) {
    if (FStateImages)
        FStateImages->RemoveFreeNotification(this);
    FStateImages = v;
    if (v)
        v->FreeNotification(this);
    Invalidate();
}
void TCustomTreeView::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FImages)
            FImages = nullptr;
        if (AComponent == FStateImages)
            FStateImages = nullptr;
        if (AComponent == FEditor) {
            FEditor = nullptr;
            FEditNode = nullptr;
        }
    }
}
void TCustomTreeView::SetBorderStyle(TBorderStyle v) {
    FBorderStyle = v;
    Invalidate();
}
void TCustomTreeView::SetHideSelection(bool v) {
    FHideSelection = v;
    Invalidate();
}
void TCustomTreeView::SetIndent(Integer v) {
    FIndent = std::max<Integer>(v, 0);
    Invalidate();
}
void TCustomTreeView::SetRowSelect(bool v) {
    FRowSelect = v;
    Invalidate();
}
void TCustomTreeView::SetShowButtons(bool v) {
    FShowButtons = v;
    Invalidate();
}
void TCustomTreeView::SetShowLines(bool v) {
    FShowLines = v;
    Invalidate();
}
void TCustomTreeView::SetShowRoot(bool v) {
    FShowRoot = v;
    Invalidate();
}
void TCustomTreeView::SetSortType(TSortType v) {
    FSortType = v;
    if (v != stNone && !ComponentState().Contains(csLoading))
        AlphaSort(true);
}

bool TCustomTreeView::CanChange(TTreeNode *Node) {
    bool allow = true;
    OnChanging(this, Node, allow);
    return allow;
}
void TCustomTreeView::Change(TTreeNode *Node) { OnChange(this, Node); }
bool TCustomTreeView::CanExpand(TTreeNode *Node) {
    bool allow = true;
    OnExpanding(this, Node, allow);
    return allow;
}
void TCustomTreeView::Expand(TTreeNode *Node) { OnExpanded(this, Node); }
bool TCustomTreeView::CanCollapse(TTreeNode *Node) {
    bool allow = true;
    OnCollapsing(this, Node, allow);
    return allow;
}
void TCustomTreeView::Collapse(TTreeNode *Node) { OnCollapsed(this, Node); }
bool TCustomTreeView::CanEdit(TTreeNode *Node) {
    bool allow = !FReadOnly;
    if (allow)
        OnEditing(this, Node, allow);
    return allow;
}
void TCustomTreeView::Edit(TTreeNode *Node, QString &S) { OnEdited(this, Node, S); }
void TCustomTreeView::Added(TTreeNode *Node) { OnAddition(this, Node); }
void TCustomTreeView::Delete(TTreeNode *Node) { OnDeletion(this, Node); }
void TCustomTreeView::GetImageIndex(TTreeNode *Node) { OnGetImageIndex(this, Node); }
void TCustomTreeView::GetSelectedIndex(TTreeNode *Node) { OnGetSelectedIndex(this, Node); }
Integer TCustomTreeView::Compare(TTreeNode *Node1, TTreeNode *Node2) {
    Integer r = 0;
    if (OnCompare.Assigned())
        OnCompare(this, Node1, Node2, 0, r);
    else if (FSortType == stData)
        r = Node1->Data() < Node2->Data() ? -1 : (Node1->Data() > Node2->Data() ? 1 : 0);
    else
        r = AnsiCompareStr(Node1->Text(), Node2->Text());
    return r;
}

void TCustomTreeView::NodeRemoved(TTreeNode *Node) {
    if (FEditNode == Node)
        FinishEdit(true);
    if (FDragNode == Node)
        FDragNode = nullptr;
    if (FDropTarget == Node)
        FDropTarget = nullptr;
    if (FTopItem == Node)
        FTopItem = nullptr;
    if (FSelected == Node) {
        // The selection moves to a neighbour, as the native control does.
        TTreeNode *next = Node->GetNextSibling();
        if (!next)
            next = Node->GetPrevSibling();
        if (!next)
            next = Node->Parent();
        FSelected = nullptr;
        if (!ComponentState().Contains(csDestroying) && next) {
            FSelected = next;
            Change(next);
        }
    }
    if (!ComponentState().Contains(csDestroying))
        Delete(Node);
}

void TCustomTreeView::SortSiblings(std::vector<TTreeNode *> &List,
                                   const std::function<Integer(TTreeNode *, TTreeNode *)> &Cmp, bool Recurse) {
    std::stable_sort(List.begin(), List.end(), [&](TTreeNode *a, TTreeNode *b) { return Cmp(a, b) < 0; });
    if (Recurse)
        for (TTreeNode *n : List)
            SortSiblings(n->FChildren, Cmp, true);
}
bool TCustomTreeView::AlphaSort(bool ARecurse) {
    SortSiblings(FNodes->FRoots, [this](TTreeNode *a, TTreeNode *b) { return Compare(a, b); }, ARecurse);
    Invalidate();
    return true;
}
bool TCustomTreeView::CustomSort(const std::function<Integer(TTreeNode *, TTreeNode *)> &Cmp, bool ARecurse) {
    SortSiblings(FNodes->FRoots, Cmp, ARecurse);
    Invalidate();
    return true;
}
void TCustomTreeView::FullExpand() {
    for (TTreeNode *n : FNodes->FRoots)
        n->Expand(true);
}
void TCustomTreeView::FullCollapse() {
    for (TTreeNode *n : FNodes->FRoots)
        n->Collapse(true);
}

void TCustomTreeView::LoadFromFile(const QString &FileName) {
    // One node a line; leading tabs (or spaces) give the level.
    TStringList lines;
    lines.LoadFromFile(FileName);
    FNodes->BeginUpdate();
    FNodes->Clear();
    std::vector<TTreeNode *> stack;
    for (Integer i = 0; i < lines.Count(); ++i) {
        QString s = lines.Get(i);
        Integer level = 0;
        while (level < s.size() && (s[level] == QLatin1Char('\t') || s[level] == QLatin1Char(' ')))
            ++level;
        if (level > Integer(stack.size()))
            level = Integer(stack.size());
        stack.resize(size_t(level));
        TTreeNode *n = FNodes->AddChild(stack.empty() ? nullptr : stack.back(), s.mid(level));
        stack.push_back(n);
    }
    FNodes->EndUpdate();
}
void TCustomTreeView::SaveToFile(const QString &FileName) {
    TStringList lines;
    for (TTreeNode *n = FNodes->GetFirstNode(); n; n = n->GetNext())
        lines.Add(QString(n->Level(), QLatin1Char('\t')) + n->Text());
    lines.SaveToFile(FileName);
}

Integer TCustomTreeView::ItemHeight() {
    Integer h = FontTextMetrics(FFont.get()).tmHeight + 3;
    if (FImages)
        h = std::max(h, FImages->Height() + 1);
    return std::max<Integer>(h, 16);
}
Integer TCustomTreeView::VisibleCount() {
    const TRect r = ClientRect();
    return std::max<Integer>(1, (r.Bottom - r.Top) / ItemHeight());
}

std::vector<TTreeNode *> TCustomTreeView::VisibleRows() const {
    std::vector<TTreeNode *> rows;
    TTreeNode *n = FTopItem && FTopItem->IsVisible() ? FTopItem : FNodes->GetFirstNode();
    for (; n; n = n->GetNextVisible())
        rows.push_back(n);
    return rows;
}
Integer TCustomTreeView::RowOf(TTreeNode *Node) const {
    auto rows = VisibleRows();
    auto it = std::find(rows.begin(), rows.end(), Node);
    if (it != rows.end())
        return Integer(it - rows.begin());
    // Above the top item: negative rows.
    Integer r = 0;
    for (TTreeNode *n = FTopItem; n && n != Node; n = n->GetPrevVisible())
        --r;
    return r;
}
Integer TCustomTreeView::NodeIndent(TTreeNode *Node) const {
    Integer level = Node->Level() + (FShowRoot && (FShowButtons || FShowLines) ? 1 : 0);
    return 2 + level * FIndent;
}
TRect TCustomTreeView::NodeTextRect(TTreeNode *Node) {
    const Integer h = ItemHeight();
    const Integer row = RowOf(Node);
    Integer x = NodeIndent(Node);
    if (FStateImages && Node->StateIndex() >= 0)
        x += FStateImages->Width();
    if (FImages)
        x += FImages->Width() + 2;
    TCanvas *c = Canvas();
    c->Font()->Assign(FFont.get());
    return TRect{x, row * h, x + c->TextWidth(Node->Text()) + 4, (row + 1) * h};
}

THitTests TCustomTreeView::GetHitTestInfoAt(Integer X, Integer Y) {
    THitTests r;
    const TRect cr = ClientRect();
    if (X < cr.Left)
        r.Include(htToLeft);
    if (X >= cr.Right)
        r.Include(htToRight);
    if (Y < cr.Top)
        r.Include(htAbove);
    if (Y >= cr.Bottom)
        r.Include(htBelow);
    if (!r.Empty())
        return r;
    const Integer h = ItemHeight();
    auto rows = VisibleRows();
    const Integer row = Y / h;
    if (row < 0 || row >= Integer(rows.size())) {
        r.Include(htNowhere);
        return r;
    }
    TTreeNode *n = rows[size_t(row)];
    const Integer indent = NodeIndent(n);
    TRect tr = NodeTextRect(n);
    Integer x = indent;
    if (X < indent - FIndent && indent >= FIndent) {
        r.Include(htOnIndent);
    } else if (X < indent) {
        if (n->HasChildren() && FShowButtons)
            r.Include(htOnButton);
        else
            r.Include(htOnIndent);
    } else {
        if (FStateImages && n->StateIndex() >= 0) {
            if (X < x + FStateImages->Width()) {
                r.Include(htOnStateIcon);
                r.Include(htOnItem);
                return r;
            }
            x += FStateImages->Width();
        }
        if (FImages && X < x + FImages->Width() + 2) {
            r.Include(htOnIcon);
            r.Include(htOnItem);
        } else if (X < tr.Right) {
            r.Include(htOnLabel);
            r.Include(htOnItem);
        } else {
            r.Include(htOnRight);
        }
    }
    return r;
}

TTreeNode *TCustomTreeView::GetNodeAt(Integer X, Integer Y) {
    const THitTests ht = GetHitTestInfoAt(X, Y);
    if (!(ht.Contains(htOnItem) || (FRowSelect && (ht.Contains(htOnRight) || ht.Contains(htOnIndent)))))
        return nullptr;
    auto rows = VisibleRows();
    const Integer row = Y / ItemHeight();
    return row >= 0 && row < Integer(rows.size()) ? rows[size_t(row)] : nullptr;
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    FinishEdit(false);
    const THitTests ht = GetHitTestInfoAt(X, Y);
    auto rows = VisibleRows();
    const Integer row = Y / ItemHeight();
    TTreeNode *n = row >= 0 && row < Integer(rows.size()) ? rows[size_t(row)] : nullptr;
    if (n && ht.Contains(htOnButton) && Button == mbLeft) {
        n->SetExpanded(!n->Expanded());
    } else if (TTreeNode *hit = GetNodeAt(X, Y)) {
        if (Button == mbLeft || (Button == mbRight && FRightClickSelect)) {
            const bool wasSelected = hit == FSelected;
            SetSelected(hit);
            if (FAutoExpand && hit == FSelected)
                hit->Expand(false);
            // A second click on the selected label starts editing.
            if (wasSelected && Button == mbLeft && ht.Contains(htOnLabel) && !FReadOnly && !IsDesigning())
                StartEdit(hit);
        }
        if (Button == mbLeft && DragMode() == dmAutomatic)
            FDragNode = hit;
    }
    if (CanFocus() && !IsDesigning())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTreeView::DblClick() {
    FinishEdit(true);
    if (FSelected && !IsDesigning())
        FSelected->SetExpanded(!FSelected->Expanded());
    TCustomControl::DblClick();
}

void TCustomTreeView::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || IsEditing())
        return;
    TTreeNode *s = FSelected;
    switch (Key) {
    case VK_UP:
        if (s && s->GetPrevVisible())
            SetSelected(s->GetPrevVisible());
        else if (!s)
            SetSelected(FNodes->GetFirstNode());
        break;
    case VK_DOWN:
        if (s && s->GetNextVisible())
            SetSelected(s->GetNextVisible());
        else if (!s)
            SetSelected(FNodes->GetFirstNode());
        break;
    case VK_LEFT:
        if (s && s->Expanded())
            s->Collapse(false);
        else if (s && s->Parent())
            SetSelected(s->Parent());
        break;
    case VK_RIGHT:
        if (s && !s->Expanded() && s->HasChildren())
            s->Expand(false);
        else if (s && s->GetFirstChild())
            SetSelected(s->GetFirstChild());
        break;
    case VK_HOME: SetSelected(FNodes->GetFirstNode()); break;
    case VK_F2:
        if (s)
            StartEdit(s);
        break;
    default: return;
    }
    Key = 0;
}

void TCustomTreeView::StartEdit(TTreeNode *Node) {
    FinishEdit(false);
    if (!Node || !CanEdit(Node))
        return;
    Node->MakeVisible();
    FEditNode = Node;
    auto *e = new TEdit(this);
    FEditor = e;
    TRect r = NodeTextRect(Node);
    e->SetParent(this);
    e->SetBounds(r.Left, r.Top, std::max<Integer>(r.Right - r.Left + 20, 60), r.Bottom - r.Top + 2);
    e->SetText(Node->Text());
    e->OnKeyDown = [this](TObject *, Word &Key, TShiftState) {
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
            const bool cancel = Key == VK_ESCAPE;
            Key = 0;
            FinishEdit(cancel);
        }
    };
    e->OnExit = [this](TObject *) { FinishEdit(false); };
    if (Showing())
        e->SetFocus();
    e->SelectAll();
}

void TCustomTreeView::FinishEdit(bool Cancel) {
    if (!FEditor)
        return;
    TCustomEdit *e = FEditor;
    TTreeNode *n = FEditNode;
    FEditor = nullptr;
    FEditNode = nullptr;
    QString s = e->Text();
    e->OnKeyDown = nullptr;
    e->OnExit = nullptr;
    e->Free();
    if (!Cancel && n) {
        Edit(n, s);
        n->SetText(s);
    }
    Invalidate();
}

void TCustomTreeView::DragOver(TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept) {
    TCustomControl::DragOver(Source, X, Y, State, Accept);
    SetDropTarget(State == dsDragLeave ? nullptr : GetNodeAt(X, Y));
}
void TCustomTreeView::DoEndDrag(TObject *Target, Integer X, Integer Y) {
    TCustomControl::DoEndDrag(Target, X, Y);
    SetDropTarget(nullptr);
    FDragNode = nullptr;
}

void TCustomTreeView::Dispatch(TMessage &M) {
    if (M.Msg == CM_FONTCHANGED)
        Invalidate();
    TCustomControl::Dispatch(M);
}

void TCustomTreeView::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetColor(EffectiveColor());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(cr);
    c->Font()->Assign(FFont.get());
    const Integer h = ItemHeight();
    auto rows = VisibleRows();
    const bool focused = Focused() || !FHideSelection;
    for (size_t i = 0; i < rows.size(); ++i) {
        TTreeNode *n = rows[i];
        const Integer y = Integer(i) * h;
        if (y > cr.Bottom)
            break;
        const Integer indent = NodeIndent(n);
        if (FShowLines) {
            c->Pen()->SetColor(clGray);
            c->Pen()->SetStyle(psDot);
            const Integer mx = indent - FIndent / 2 - 1;
            if (n->Parent() || FShowRoot) {
                c->MoveTo(mx, y + h / 2);
                c->LineTo(indent, y + h / 2);
                c->MoveTo(mx, y);
                c->LineTo(mx, n->GetNextSibling() ? y + h : y + h / 2);
            }
            // The lines of the ancestors that have siblings still below.
            Integer ax = mx - FIndent;
            for (TTreeNode *p = n->Parent(); p; p = p->Parent(), ax -= FIndent)
                if (p->GetNextSibling() && (p->Parent() || FShowRoot)) {
                    c->MoveTo(ax, y);
                    c->LineTo(ax, y + h);
                }
            c->Pen()->SetStyle(psSolid);
        }
        if (FShowButtons && n->HasChildren() && (n->Parent() || FShowRoot)) {
            const Integer bx = indent - FIndent / 2 - 5, by = y + h / 2 - 4;
            c->Pen()->SetColor(clGray);
            c->Brush()->SetColor(clWindow);
            c->Rectangle(bx, by, bx + 9, by + 9);
            c->Pen()->SetColor(clBlack);
            c->MoveTo(bx + 2, by + 4);
            c->LineTo(bx + 7, by + 4);
            if (!n->Expanded()) {
                c->MoveTo(bx + 4, by + 2);
                c->LineTo(bx + 4, by + 7);
            }
        }
        Integer x = indent;
        if (FStateImages && n->StateIndex() >= 0) {
            FStateImages->Draw(c, x, y + (h - FStateImages->Height()) / 2, n->StateIndex());
            x += FStateImages->Width();
        }
        if (FImages) {
            if (n == FSelected)
                GetSelectedIndex(n);
            else
                GetImageIndex(n);
            const Integer img = n == FSelected ? n->SelectedIndex() : n->ImageIndex();
            if (img >= 0)
                FImages->Draw(c, x, y + (h - FImages->Height()) / 2, img, Enabled());
            x += FImages->Width() + 2;
        }
        TRect tr{x, y, x + c->TextWidth(n->Text()) + 4, y + h};
        if (FRowSelect)
            tr = TRect{cr.Left, y, cr.Right, y + h};
        const bool hilite = (n == FSelected && focused) || n == FDropTarget;
        c->Brush()->SetColor(hilite ? (focused || n == FDropTarget ? clHighlight : clBtnFace) : EffectiveColor());
        c->Font()->SetColor(hilite ? clHighlightText : FFont->Color());
        if (hilite)
            c->FillRect(tr);
        c->Brush()->SetStyle(bsClear);
        c->TextOut(x + 2, y + (h - c->TextHeight(n->Text())) / 2, n->Text());
        c->Brush()->SetStyle(bsSolid);
        c->Font()->SetColor(FFont->Color());
        if (n == FSelected && Focused())
            c->DrawFocusRect(tr);
    }
    if (FBorderStyle == bsSingle) {
        TRect r = cr;
        FrameEdge(c, r, EDGE_SUNKEN);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TListColumn / TListColumns.

QV_PUBLISHED(TListColumn) {
    P.Enum("Alignment", &TListColumn::Alignment, &TListColumn::SetAlignment, taLeftJustify);
    P.Bool("AutoSize", &TListColumn::AutoSize, &TListColumn::SetAutoSize, false);
    P.Str("Caption", &TListColumn::Caption, &TListColumn::SetCaption, TypeInfo_TCaption());
    P.Int("ImageIndex", &TListColumn::ImageIndex, &TListColumn::SetImageIndex, -1);
    P.Int("MaxWidth", &TListColumn::MaxWidth, &TListColumn::SetMaxWidth, 0);
    P.Int("MinWidth", &TListColumn::MinWidth, &TListColumn::SetMinWidth, 0);
    P.Int("Width", &TListColumn::Width, &TListColumn::SetWidth, 50);
}

TListColumn::TListColumn(TCollection *Collection) : TCollectionItem(Collection) {}
void TListColumn::SetCaption(const QString &v) {
    FCaption = v;
    Changed(false);
}
void TListColumn::SetAlignment(TAlignment v) {
    // The first column is always left-justified.
    FAlignment = Index() == 0 ? taLeftJustify : v;
    Changed(false);
}
void TListColumn::SetAutoSize(bool v) {
    FAutoSize = v;
    Changed(false);
}
void TListColumn::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed(false);
}
void TListColumn::SetWidth(TWidth v) {
    if (v >= 0) {
        if (FMinWidth > 0)
            v = std::max(v, FMinWidth);
        if (FMaxWidth > 0)
            v = std::min(v, FMaxWidth);
    }
    FWidth = v;
    Changed(false);
}
QString TListColumn::DisplayName() const { return FCaption.isEmpty() ? TCollectionItem::DisplayName() : FCaption; }
void TListColumn::Assign(TPersistent *Source) {
    auto *c = dynamic_cast<TListColumn *>(Source);
    if (!c) {
        TCollectionItem::Assign(Source);
        return;
    }
    FCaption = c->FCaption;
    FAlignment = c->FAlignment;
    FAutoSize = c->FAutoSize;
    FImageIndex = c->FImageIndex;
    FMaxWidth = c->FMaxWidth;
    FMinWidth = c->FMinWidth;
    FWidth = c->FWidth;
    Changed(false);
}

QV_CLASS_IMPL(TListColumns)
TListColumns::TListColumns(TCustomListView *AOwner) : TCollection(TListColumn::ClassInfo()), FOwner(AOwner) {}
TPersistent *TListColumns::GetOwner() const { return FOwner; }
void TListColumns::Update(TCollectionItem *) {
    if (FOwner)
        FOwner->Invalidate();
}

// ---------------------------------------------------------------------------------------------------------------
// TListItem / TListItems.

QV_CLASS_IMPL(TListItem)

TListItem::TListItem(TListItems *AOwner) : FOwner(AOwner), FSubItems(std::make_unique<TStringList>()) {
    FSubItems->OnChange = [this](TObject *) { Changed(ctText); };
}
TListItem::~TListItem() { FSubItems->OnChange = nullptr; }
TCustomListView *TListItem::ListView() const { return FOwner->Owner(); }
void TListItem::Changed(TItemChange Change) {
    if (TCustomListView *v = ListView(); v && FOwner->FUpdateCount == 0 && !FDeleting) {
        v->Change(this, Change);
        v->Invalidate();
    }
}
void TListItem::SetCaption(const QString &v) {
    if (TCustomListView *lv = ListView(); lv && !lv->CanChange(this, ctText))
        return;
    FCaption = v;
    Changed(ctText);
    if (TCustomListView *lv = ListView())
        lv->SortIfNeeded();
}
void TListItem::SetSubItems(TStrings *v) { FSubItems->Assign(v); }
void TListItem::SetImageIndex(Integer v) {
    if (TCustomListView *lv = ListView(); lv && !lv->CanChange(this, ctImage))
        return;
    FImageIndex = v;
    Changed(ctImage);
}
void TListItem::SetStateIndex(Integer v) {
    FStateIndex = v;
    Changed(ctState);
}
Integer TListItem::SubItemImages(Integer Index) const {
    if (Index < 0 || Index >= FSubItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return size_t(Index) < FSubItemImages.size() ? FSubItemImages[size_t(Index)] : -1;
}
void TListItem::SetSubItemImages(Integer Index, Integer v) {
    if (Index < 0 || Index >= FSubItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    if (FSubItemImages.size() <= size_t(Index))
        FSubItemImages.resize(size_t(Index) + 1, -1);
    FSubItemImages[size_t(Index)] = v;
    Changed(ctImage);
}
void TListItem::SetChecked(bool v) {
    FChecked = v;
    Changed(ctState);
}
void TListItem::SetSelected(bool v) {
    if (TCustomListView *lv = ListView())
        lv->SelectItem(this, v);
    else
        FSelected = v;
}
bool TListItem::Focused() const { return ListView() && ListView()->FFocused == this; }
void TListItem::SetFocused(bool v) {
    if (TCustomListView *lv = ListView())
        lv->SetItemFocused(v ? this : (lv->FFocused == this ? nullptr : lv->FFocused));
}
Integer TListItem::Index() const { return FOwner->IndexOf(this); }
TPoint TListItem::Position() const {
    if (TCustomListView *lv = ListView()) {
        TRect r = lv->ItemRect(Index());
        return TPoint{r.Left, r.Top};
    }
    return FPosition;
}
void TListItem::Delete() {
    if (!FDeleting)
        FOwner->Delete(Index());
}
void TListItem::MakeVisible(bool PartialOK) {
    TCustomListView *lv = ListView();
    if (!lv)
        return;
    const Integer i = Index();
    if (lv->FViewStyle == vsReport || lv->FViewStyle == vsList) {
        const Integer rows = lv->VisibleRowCount();
        const Integer per = lv->ColumnsPerRow();
        const Integer row = i / std::max<Integer>(1, per);
        const Integer top = lv->FTopIndex / std::max<Integer>(1, per);
        Integer newTop = top;
        if (row < top)
            newTop = row;
        else if (row >= top + rows - (PartialOK ? 0 : 0))
            newTop = row - rows + 1;
        lv->FTopIndex = std::max<Integer>(0, newTop) * std::max<Integer>(1, per);
        lv->Invalidate();
    }
}
void TListItem::Update() {
    if (TCustomListView *lv = ListView())
        lv->Invalidate();
}
bool TListItem::EditCaption() {
    TCustomListView *lv = ListView();
    if (!lv)
        return false;
    lv->StartEdit(this);
    return lv->IsEditing();
}
void TListItem::CancelEdit() {
    if (TCustomListView *lv = ListView(); lv && lv->FEditItem == this)
        lv->FinishEdit(true);
}
TRect TListItem::DisplayRect(Integer) const {
    TCustomListView *lv = ListView();
    return lv ? lv->ItemRect(Index()) : TRect{0, 0, 0, 0};
}
void TListItem::Assign(TPersistent *Source) {
    auto *i = dynamic_cast<TListItem *>(Source);
    if (!i) {
        TPersistent::Assign(Source);
        return;
    }
    FCaption = i->FCaption;
    FData = i->FData;
    FImageIndex = i->FImageIndex;
    FStateIndex = i->FStateIndex;
    FOverlayIndex = i->FOverlayIndex;
    FIndent = i->FIndent;
    FSubItemImages = i->FSubItemImages;
    FSubItems->Assign(i->FSubItems.get());
}

QV_CLASS_IMPL(TListItems)
TListItems::TListItems(TCustomListView *AOwner) : FOwner(AOwner) {}
TListItems::~TListItems() {
    for (TListItem *i : FItems) {
        i->FDeleting = true;
        delete i;
    }
}
TPersistent *TListItems::GetOwner() const { return FOwner; }
TListItem *TListItems::Item(Integer Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)];
}
TListItem *TListItems::Add() { return Insert(Count()); }
TListItem *TListItems::Insert(Integer Index) {
    if (Index < 0 || Index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    auto *i = new TListItem(this);
    FItems.insert(FItems.begin() + Index, i);
    if (FOwner) {
        FOwner->InsertItem(i);
        FOwner->Invalidate();
    }
    return i;
}
Integer TListItems::IndexOf(const TListItem *Value) const {
    auto it = std::find(FItems.begin(), FItems.end(), Value);
    return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}
void TListItems::Delete(Integer Index) {
    TListItem *i = Item(Index);
    if (i->FDeleting)
        return;
    i->FDeleting = true;
    if (FOwner)
        FOwner->ItemRemoved(i);
    FItems.erase(FItems.begin() + Index);
    delete i;
    if (FOwner)
        FOwner->Invalidate();
}
void TListItems::Remove(TListItem *Item) {
    const Integer i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
}
void TListItems::Clear() {
    BeginUpdate();
    while (!FItems.empty())
        Delete(Count() - 1);
    EndUpdate();
}
void TListItems::BeginUpdate() { ++FUpdateCount; }
void TListItems::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner) {
        FOwner->SortIfNeeded();
        FOwner->Invalidate();
    }
}
void TListItems::Assign(TPersistent *Source) {
    auto *src = dynamic_cast<TListItems *>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    Clear();
    for (TListItem *i : src->FItems)
        Add()->Assign(i);
    EndUpdate();
}
void TListItems::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream &S) { ReadData(S); }, [this](TStream &S) { WriteData(S); },
        !FItems.empty());
}

// Each item: its size, ImageIndex, StateIndex, OverlayIndex, the sub-item count, Data, the caption and the
// sub-items as short strings; after all items, each sub-item's image index.
void TListItems::ReadData(TStream &Stream) {
    BeginUpdate();
    try {
        Clear();
        const qint32 n = ReadInt32(Stream);
        if (n < 0 || n > Stream.Size())
            throw EReadError(QStringLiteral("Stream read error"));
        for (qint32 k = 0; k < n; ++k) {
            const QByteArray rec = ReadRecord(Stream, 21);
            TListItem *i = Add();
            i->FImageIndex = IntAt(rec, 0);
            i->FStateIndex = IntAt(rec, 4);
            i->FOverlayIndex = IntAt(rec, 8);
            const qint32 subs = IntAt(rec, 12);
            i->FData = reinterpret_cast<void *>(std::uintptr_t(quint32(IntAt(rec, 16))));
            int pos = 20;
            i->FCaption = TakeShortString(rec, pos);
            if (subs < 0 || subs > rec.size())
                throw EReadError(QStringLiteral("Stream read error"));
            for (qint32 j = 0; j < subs; ++j)
                i->FSubItems->Add(TakeShortString(rec, pos));
        }
        if (Stream.Position() < Stream.Size())
            for (TListItem *i : FItems) {
                i->FSubItemImages.assign(size_t(i->FSubItems->Count()), -1);
                for (Integer j = 0; j < i->FSubItems->Count(); ++j)
                    i->FSubItemImages[size_t(j)] = ReadInt32(Stream);
            }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TListItems::WriteData(TStream &Stream) const {
    WriteInt32(Stream, Count());
    for (TListItem *i : FItems) {
        QByteArray strings = ShortString(i->FCaption);
        for (Integer j = 0; j < i->FSubItems->Count(); ++j)
            strings += ShortString(i->FSubItems->Get(j));
        WriteInt32(Stream, qint32(20 + strings.size()));
        WriteInt32(Stream, i->FImageIndex);
        WriteInt32(Stream, i->FStateIndex);
        WriteInt32(Stream, i->FOverlayIndex);
        WriteInt32(Stream, i->FSubItems->Count());
        WriteInt32(Stream, qint32(quint32(std::uintptr_t(i->FData))));
        Stream.WriteBuffer(strings.constData(), strings.size());
    }
    for (TListItem *i : FItems)
        for (Integer j = 0; j < i->FSubItems->Count(); ++j)
            WriteInt32(Stream, size_t(j) < i->FSubItemImages.size() ? i->FSubItemImages[size_t(j)] : -1);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomListView.

QV_CLASS_IMPL(TCustomListView)
QV_PUBLISHED(TListView) {
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick OnResize " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomListView::BorderStyle, &TCustomListView::SetBorderStyle).Default(bsSingle); }},
        {"Checkboxes", [&] { P.Bool("Checkboxes", &TCustomListView::Checkboxes, &TCustomListView::SetCheckboxes, false); }},
        {"ColumnClick", [&] { P.Bool("ColumnClick", &TCustomListView::ColumnClick, &TCustomListView::SetColumnClick, true); }},
        {"Columns", [&] { P.Object("Columns", &TCustomListView::Columns, &TCustomListView::SetColumns); }},
        {"FlatScrollBars", [&] { P.Bool("FlatScrollBars", &TCustomListView::FlatScrollBars, &TCustomListView::SetFlatScrollBars, false); }},
        {"GridLines", [&] { P.Bool("GridLines", &TCustomListView::GridLines, &TCustomListView::SetGridLines, false); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomListView::HideSelection, &TCustomListView::SetHideSelection, true); }},
        {"HotTrack", [&] { P.Bool("HotTrack", &TCustomListView::HotTrack, &TCustomListView::SetHotTrack, false); }},
        {"Items", [&] { P.Object("Items", &TCustomListView::Items, &TCustomListView::SetItems); }},
        {"LargeImages", [&] { P.Object("LargeImages", &TCustomListView::LargeImages, &TCustomListView::SetLargeImages); }},
        {"MultiSelect", [&] { P.Bool("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect, false); }},
        {"OwnerData", [&] { P.Bool("OwnerData", &TCustomListView::OwnerData, &TCustomListView::SetOwnerData, false); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomListView::ReadOnly, &TCustomListView::SetReadOnly, false); }},
        {"RowSelect", [&] { P.Bool("RowSelect", &TCustomListView::RowSelect, &TCustomListView::SetRowSelect, false); }},
        {"ShowColumnHeaders", [&] { P.Bool("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders, true); }},
        {"SmallImages", [&] { P.Object("SmallImages", &TCustomListView::SmallImages, &TCustomListView::SetSmallImages); }},
        {"SortType", [&] { P.Enum("SortType", &TCustomListView::SortType, &TCustomListView::SetSortType, stNone); }},
        {"StateImages", [&] { P.Object("StateImages", &TCustomListView::StateImages, &TCustomListView::SetStateImages); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"ViewStyle", [&] { P.Enum("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle, vsIcon); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomListView::OnChange); }},
        {"OnChanging", [&] { P.Event("OnChanging", &TCustomListView::OnChanging); }},
        {"OnColumnClick", [&] { P.Event("OnColumnClick", &TCustomListView::OnColumnClick); }},
        {"OnCompare", [&] { P.Event("OnCompare", &TCustomListView::OnCompare); }},
        {"OnData", [&] { P.Event("OnData", &TCustomListView::OnData); }},
        {"OnDeletion", [&] { P.Event("OnDeletion", &TCustomListView::OnDeletion); }},
        {"OnEdited", [&] { P.Event("OnEdited", &TCustomListView::OnEdited); }},
        {"OnEditing", [&] { P.Event("OnEditing", &TCustomListView::OnEditing); }},
        {"OnGetImageIndex", [&] { P.Event("OnGetImageIndex", &TCustomListView::OnGetImageIndex); }},
        {"OnGetSubItemImage", [&] { P.Event("OnGetSubItemImage", &TCustomListView::OnGetSubItemImage); }},
        {"OnInsert", [&] { P.Event("OnInsert", &TCustomListView::OnInsert); }},
        {"OnSelectItem", [&] { P.Event("OnSelectItem", &TCustomListView::OnSelectItem); }},
                  }, false);
}

TCustomListView::TCustomListView(TComponent *AOwner)
    : TCustomControl(AOwner), FColumns(std::make_unique<TListColumns>(this)),
      FItems(std::make_unique<TListItems>(this)) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csClickEvents};
    FWidth = 250;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}
TCustomListView::~TCustomListView() {
    FFocused = FEditItem = FAnchor = nullptr;
    FItems.reset();
}

void TCustomListView::SetColumns(TListColumns *v) { FColumns->Assign(v); }
void TCustomListView::SetItems(TListItems *v) { FItems->Assign(v); }
void TCustomListView::SetViewStyle(TViewStyle v) {
    FViewStyle = v;
    Invalidate();
}
void TCustomListView::SetLargeImages(TCustomImageList *v) {
    if (FLargeImages)
        FLargeImages->RemoveFreeNotification(this);
    FLargeImages = v;
    if (v)
        v->FreeNotification(this);
    Invalidate();
}
void TCustomListView::SetSmallImages(TCustomImageList *v) {
    if (FSmallImages)
        FSmallImages->RemoveFreeNotification(this);
    FSmallImages = v;
    if (v)
        v->FreeNotification(this);
    Invalidate();
}
void TCustomListView::SetStateImages(TCustomImageList *v) {
    if (FStateImages)
        FStateImages->RemoveFreeNotification(this);
    FStateImages = v;
    if (v)
        v->FreeNotification(this);
    Invalidate();
}
void TCustomListView::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FLargeImages)
            FLargeImages = nullptr;
        if (AComponent == FSmallImages)
            FSmallImages = nullptr;
        if (AComponent == FStateImages)
            FStateImages = nullptr;
        if (AComponent == FEditor) {
            FEditor = nullptr;
            FEditItem = nullptr;
        }
    }
}
void TCustomListView::SetBorderStyle(TBorderStyle v) {
    FBorderStyle = v;
    Invalidate();
}
void TCustomListView::SetCheckboxes(bool v) {
    FCheckboxes = v;
    Invalidate();
}
void TCustomListView::SetGridLines(bool v) {
    FGridLines = v;
    Invalidate();
}
void TCustomListView::SetHideSelection(bool v) {
    FHideSelection = v;
    Invalidate();
}
void TCustomListView::SetMultiSelect(bool v) {
    FMultiSelect = v;
    if (!v) {
        // Only the focused (or first) selection stays.
        TListItem *keep = FFocused && FFocused->FSelected ? FFocused : Selected();
        for (TListItem *i : FItems->FItems)
            if (i != keep && i->FSelected)
                SelectItem(i, false);
    }
    Invalidate();
}
void TCustomListView::SetRowSelect(bool v) {
    FRowSelect = v;
    Invalidate();
}
void TCustomListView::SetShowColumnHeaders(bool v) {
    FShowColumnHeaders = v;
    Invalidate();
}
void TCustomListView::SetSortType(TSortType v) {
    FSortType = v;
    SortIfNeeded();
}
void TCustomListView::SortIfNeeded() {
    if (FSortType != stNone && FItems && FItems->FUpdateCount == 0 && !ComponentState().Contains(csLoading))
        AlphaSort();
}

TListItem *TCustomListView::Selected() const {
    if (FFocused && FFocused->FSelected && !FMultiSelect)
        return FFocused;
    for (TListItem *i : FItems->FItems)
        if (i->FSelected)
            return i;
    return nullptr;
}
void TCustomListView::SetSelected(TListItem *v) {
    for (TListItem *i : FItems->FItems)
        if (i != v && i->FSelected)
            SelectItem(i, false);
    if (v) {
        SelectItem(v, true);
        SetItemFocused(v);
    }
}
void TCustomListView::SetItemFocused(TListItem *v) {
    FFocused = v;
    Invalidate();
}
Integer TCustomListView::ItemIndex() const {
    TListItem *s = Selected();
    return s ? s->Index() : -1;
}
void TCustomListView::SetItemIndex(Integer v) { SetSelected(v >= 0 && v < FItems->Count() ? FItems->Item(v) : nullptr); }
Integer TCustomListView::SelCount() const {
    return Integer(std::count_if(FItems->FItems.begin(), FItems->FItems.end(), [](TListItem *i) { return i->FSelected; }));
}

void TCustomListView::SelectItem(TListItem *Item, bool Select) {
    if (!Item || Item->FSelected == Select)
        return;
    if (!CanChange(Item, ctState))
        return;
    if (Select && !FMultiSelect)
        for (TListItem *i : FItems->FItems)
            if (i != Item && i->FSelected) {
                i->FSelected = false;
                Change(i, ctState);
                OnSelectItem(this, i, false);
            }
    Item->FSelected = Select;
    Change(Item, ctState);
    OnSelectItem(this, Item, Select);
    Invalidate();
}

void TCustomListView::SelectAll() {
    if (!FMultiSelect)
        return;
    for (TListItem *i : FItems->FItems)
        SelectItem(i, true);
}
void TCustomListView::ClearSelection() {
    for (TListItem *i : FItems->FItems)
        SelectItem(i, false);
}

TListItem *TCustomListView::GetNextItem(TListItem *StartItem, TSearchDirection, TItemStates States) const {
    const Integer start = StartItem ? StartItem->Index() + 1 : 0;
    for (Integer k = start; k < FItems->Count(); ++k) {
        TListItem *i = FItems->FItems[size_t(k)];
        bool ok = true;
        if (States.Contains(isSelected) && !i->FSelected)
            ok = false;
        if (States.Contains(isFocused) && i != FFocused)
            ok = false;
        if (States.Contains(isCut) && !i->FCut)
            ok = false;
        if (States.Contains(isDropHilited) && !i->FDropTarget)
            ok = false;
        if (ok)
            return i;
    }
    return nullptr;
}

TListItem *TCustomListView::FindCaption(Integer StartIndex, const QString &Value, bool Partial, bool Inclusive,
                                        bool Wrap) {
    const Integer n = FItems->Count();
    if (n == 0)
        return nullptr;
    Integer i = std::max<Integer>(0, StartIndex) + (Inclusive ? 0 : 1);
    for (Integer k = 0; k < n; ++k, ++i) {
        if (i >= n) {
            if (!Wrap)
                return nullptr;
            i = 0;
        }
        const QString &c = FItems->FItems[size_t(i)]->FCaption;
        if (Partial ? c.startsWith(Value, Qt::CaseInsensitive) : c.compare(Value, Qt::CaseInsensitive) == 0)
            return FItems->FItems[size_t(i)];
    }
    return nullptr;
}
TListItem *TCustomListView::FindData(Integer StartIndex, void *Value, bool Inclusive, bool Wrap) {
    const Integer n = FItems->Count();
    Integer i = std::max<Integer>(0, StartIndex) + (Inclusive ? 0 : 1);
    for (Integer k = 0; k < n; ++k, ++i) {
        if (i >= n) {
            if (!Wrap)
                return nullptr;
            i = 0;
        }
        if (FItems->FItems[size_t(i)]->FData == Value)
            return FItems->FItems[size_t(i)];
    }
    return nullptr;
}

bool TCustomListView::CanChange(TListItem *Item, TItemChange Change) {
    bool allow = true;
    OnChanging(this, Item, Change, allow);
    return allow;
}
void TCustomListView::Change(TListItem *Item, TItemChange Change) { OnChange(this, Item, Change); }
bool TCustomListView::CanEdit(TListItem *Item) {
    bool allow = !FReadOnly;
    if (allow)
        OnEditing(this, Item, allow);
    return allow;
}
void TCustomListView::Edit(TListItem *Item, QString &S) { OnEdited(this, Item, S); }
void TCustomListView::Delete(TListItem *Item) { OnDeletion(this, Item); }
void TCustomListView::InsertItem(TListItem *Item) { OnInsert(this, Item); }
void TCustomListView::ColClick(TListColumn *Column) { OnColumnClick(this, Column); }
Integer TCustomListView::Compare(TListItem *Item1, TListItem *Item2) {
    Integer r = 0;
    if (OnCompare.Assigned())
        OnCompare(this, Item1, Item2, 0, r);
    else if (FSortType == stData)
        r = Item1->Data() < Item2->Data() ? -1 : (Item1->Data() > Item2->Data() ? 1 : 0);
    else
        r = AnsiCompareStr(Item1->Caption(), Item2->Caption());
    return r;
}
bool TCustomListView::AlphaSort() {
    return CustomSort([this](TListItem *a, TListItem *b) { return Compare(a, b); });
}
bool TCustomListView::CustomSort(const std::function<Integer(TListItem *, TListItem *)> &Cmp) {
    auto &v = FItems->FItems;
    std::stable_sort(v.begin(), v.end(), [&](TListItem *a, TListItem *b) { return Cmp(a, b) < 0; });
    Invalidate();
    return true;
}

void TCustomListView::ItemRemoved(TListItem *Item) {
    if (FEditItem == Item)
        FinishEdit(true);
    if (!ComponentState().Contains(csDestroying))
        Delete(Item);
    if (FFocused == Item)
        FFocused = nullptr;
    if (FAnchor == Item)
        FAnchor = nullptr;
    Item->FSelected = false;
}

Integer TCustomListView::RowHeight() {
    Integer h = FontTextMetrics(FFont.get()).tmHeight + 1;
    if (FSmallImages && FViewStyle != vsIcon)
        h = std::max(h, FSmallImages->Height() + 1);
    if (FViewStyle == vsIcon)
        h = (FLargeImages ? FLargeImages->Height() : 32) + h + 8;
    return std::max<Integer>(h, 14);
}
Integer TCustomListView::HeaderHeight() {
    return FViewStyle == vsReport && FShowColumnHeaders ? FontTextMetrics(FFont.get()).tmHeight + 4 : 0;
}
Integer TCustomListView::ColumnsPerRow() {
    if (FViewStyle == vsReport || FViewStyle == vsList)
        return 1;
    const Integer w = FViewStyle == vsIcon ? 75 : 120;
    return std::max<Integer>(1, ClientWidth() / w);
}
Integer TCustomListView::VisibleRowCount() {
    const TRect r = ClientRect();
    return std::max<Integer>(1, (r.Bottom - r.Top - HeaderHeight()) / RowHeight());
}
TRect TCustomListView::ItemRect(Integer Index) {
    const Integer per = ColumnsPerRow();
    const Integer rel = Index - FTopIndex;
    const Integer row = rel >= 0 ? rel / per : -((-rel + per - 1) / per);
    const Integer col = rel >= 0 ? rel % per : 0;
    const Integer h = RowHeight();
    const Integer top = HeaderHeight() + row * h;
    if (FViewStyle == vsReport) {
        Integer w = 0;
        for (Integer i = 0; i < FColumns->Count(); ++i)
            w += std::max<Integer>(0, FColumns->Items(i)->Width());
        if (FColumns->Count() == 0)
            w = ClientWidth();
        return TRect{0, top, w, top + h};
    }
    const Integer cw = FViewStyle == vsIcon ? 75 : (FViewStyle == vsList ? ClientWidth() : 120);
    return TRect{col * cw, top, (col + 1) * cw, top + h};
}
TListItem *TCustomListView::GetItemAt(Integer X, Integer Y) {
    for (Integer i = FTopIndex; i < FItems->Count(); ++i) {
        TRect r = ItemRect(i);
        if (r.Top > ClientRect().Bottom)
            break;
        if (Y < r.Top || Y >= r.Bottom || X < r.Left || X >= r.Right)
            continue;
        if (FViewStyle == vsReport && !FRowSelect) {
            // Only the first column's label and icon answer.
            TCanvas *c = Canvas();
            c->Font()->Assign(FFont.get());
            Integer right = 2 + c->TextWidth(FItems->Item(i)->Caption()) + 6;
            if (FSmallImages)
                right += FSmallImages->Width() + 2;
            if (FCheckboxes)
                right += 16;
            if (FColumns->Count() > 0)
                right = std::min<Integer>(right, std::max<Integer>(0, FColumns->Items(0)->Width()));
            if (X >= right)
                return nullptr;
        }
        return FItems->Item(i);
    }
    return nullptr;
}
TListItem *TCustomListView::TopItem() {
    return FViewStyle == vsReport || FViewStyle == vsList
               ? (FTopIndex < FItems->Count() ? FItems->Item(FTopIndex) : nullptr)
               : nullptr;
}
void TCustomListView::Scroll(Integer, Integer DY) {
    const Integer rows = DY / std::max<Integer>(1, RowHeight());
    FTopIndex = std::clamp<Integer>(FTopIndex + rows * ColumnsPerRow(), 0, std::max<Integer>(0, FItems->Count() - 1));
    Invalidate();
}

void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    FinishEdit(false);
    if (FViewStyle == vsReport && FShowColumnHeaders && Y < HeaderHeight() && Button == mbLeft) {
        Integer x = 0;
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            const Integer w = std::max<Integer>(0, FColumns->Items(i)->Width());
            if (X >= x && X < x + w) {
                if (FColumnClick)
                    ColClick(FColumns->Items(i));
                break;
            }
            x += w;
        }
    } else {
        TListItem *hit = GetItemAt(X, Y);
        if (Button == mbLeft || Button == mbRight) {
            if (!hit) {
                if (Button == mbLeft && !Shift.Contains(ssCtrl))
                    ClearSelection();
            } else if (FMultiSelect && Shift.Contains(ssCtrl)) {
                SelectItem(hit, !hit->FSelected);
                SetItemFocused(hit);
                FAnchor = hit;
            } else if (FMultiSelect && Shift.Contains(ssShift) && FAnchor) {
                const Integer a = FAnchor->Index(), b = hit->Index();
                for (Integer i = 0; i < FItems->Count(); ++i)
                    SelectItem(FItems->Item(i), i >= std::min(a, b) && i <= std::max(a, b));
                SetItemFocused(hit);
            } else {
                const bool wasSelected = hit->FSelected && SelCount() == 1;
                if (!(Button == mbRight && hit->FSelected))
                    SetSelected(hit);
                FAnchor = hit;
                if (wasSelected && Button == mbLeft && !FReadOnly && !IsDesigning())
                    StartEdit(hit);
            }
        }
    }
    if (CanFocus() && !IsDesigning())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListView::DblClick() {
    FinishEdit(true);
    TCustomControl::DblClick();
}

void TCustomListView::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || IsEditing() || FItems->Count() == 0)
        return;
    Integer cur = FFocused ? FFocused->Index() : -1;
    Integer next = cur;
    switch (Key) {
    case VK_UP: next = std::max<Integer>(0, cur - ColumnsPerRow()); break;
    case VK_DOWN: next = std::min<Integer>(FItems->Count() - 1, cur + ColumnsPerRow()); break;
    case VK_LEFT: next = std::max<Integer>(0, cur - 1); break;
    case VK_RIGHT: next = std::min<Integer>(FItems->Count() - 1, cur + 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = FItems->Count() - 1; break;
    case VK_F2:
        if (FFocused)
            StartEdit(FFocused);
        Key = 0;
        return;
    default: return;
    }
    Key = 0;
    if (next < 0)
        next = 0;
    SetSelected(FItems->Item(next));
    FItems->Item(next)->MakeVisible(false);
}

void TCustomListView::StartEdit(TListItem *Item) {
    FinishEdit(false);
    if (!Item || !CanEdit(Item))
        return;
    Item->MakeVisible(false);
    FEditItem = Item;
    auto *e = new TEdit(this);
    FEditor = e;
    TRect r = ItemRect(Item->Index());
    Integer x = r.Left + (FSmallImages ? FSmallImages->Width() + 2 : 0) + (FCheckboxes ? 16 : 0);
    Integer w = FViewStyle == vsReport && FColumns->Count() > 0 ? FColumns->Items(0)->Width() - x : r.Right - x;
    e->SetParent(this);
    e->SetBounds(x, r.Top, std::max<Integer>(w, 40), r.Bottom - r.Top + 2);
    e->SetText(Item->Caption());
    e->OnKeyDown = [this](TObject *, Word &Key, TShiftState) {
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
            const bool cancel = Key == VK_ESCAPE;
            Key = 0;
            FinishEdit(cancel);
        }
    };
    e->OnExit = [this](TObject *) { FinishEdit(false); };
    if (Showing())
        e->SetFocus();
    e->SelectAll();
}

void TCustomListView::FinishEdit(bool Cancel) {
    if (!FEditor)
        return;
    TCustomEdit *e = FEditor;
    TListItem *item = FEditItem;
    FEditor = nullptr;
    FEditItem = nullptr;
    QString s = e->Text();
    e->OnKeyDown = nullptr;
    e->OnExit = nullptr;
    e->Free();
    if (!Cancel && item) {
        Edit(item, s);
        item->SetCaption(s);
    }
    Invalidate();
}

void TCustomListView::Dispatch(TMessage &M) {
    if (M.Msg == CM_FONTCHANGED)
        Invalidate();
    TCustomControl::Dispatch(M);
}

void TCustomListView::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    c->Font()->Assign(FFont.get());
    const Integer th = c->TextHeight(QStringLiteral("Wg"));
    const bool focused = Focused() || !FHideSelection;
    if (FViewStyle == vsReport && FShowColumnHeaders) {
        Integer x = 0;
        const Integer hh = HeaderHeight();
        for (Integer i = 0; i < FColumns->Count(); ++i) {
            TListColumn *col = FColumns->Items(i);
            const Integer w = std::max<Integer>(0, col->Width());
            TRect r{x, 0, x + w, hh};
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(r);
            FrameEdge(c, r, EDGE_RAISED);
            c->Brush()->SetStyle(bsClear);
            c->TextRect(TRect{r.Left + 2, r.Top, r.Right - 2, r.Bottom}, r.Left + 6, (hh - th) / 2, col->Caption());
            c->Brush()->SetStyle(bsSolid);
            x += w;
        }
        if (x < cr.Right) {
            TRect r{x, 0, cr.Right, hh};
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(r);
            FrameEdge(c, r, EDGE_RAISED);
        }
    }
    TCustomImageList *imgs = FViewStyle == vsIcon ? FLargeImages : FSmallImages;
    for (Integer i = FTopIndex; i < FItems->Count(); ++i) {
        TListItem *item = FItems->Item(i);
        TRect r = ItemRect(i);
        if (r.Top > cr.Bottom)
            break;
        OnGetImageIndex(this, item);
        const bool sel = item->FSelected && focused;
        Integer x = r.Left + 2;
        if (FCheckboxes) {
            c->Pen()->SetColor(clBlack);
            c->Brush()->SetColor(clWindow);
            c->Rectangle(x, r.Top + 1, x + 13, r.Top + 14);
            if (item->FChecked) {
                c->MoveTo(x + 3, r.Top + 7);
                c->LineTo(x + 5, r.Top + 10);
                c->LineTo(x + 10, r.Top + 4);
            }
            x += 16;
        }
        if (FViewStyle == vsIcon) {
            if (imgs && item->FImageIndex >= 0)
                imgs->Draw(c, r.Left + (r.Right - r.Left - imgs->Width()) / 2, r.Top + 2, item->FImageIndex);
            const Integer ty = r.Top + (imgs ? imgs->Height() : 32) + 4;
            const Integer tw = c->TextWidth(item->FCaption);
            TRect tr{r.Left + std::max<Integer>(0, (r.Right - r.Left - tw) / 2) - 1, ty, 0, ty + th};
            tr.Right = std::min<Integer>(r.Right, tr.Left + tw + 2);
            if (sel) {
                c->Brush()->SetColor(clHighlight);
                c->FillRect(tr);
            }
            c->Font()->SetColor(sel ? clHighlightText : FFont->Color());
            c->Brush()->SetStyle(bsClear);
            c->TextRect(tr, tr.Left + 1, ty, item->FCaption);
            c->Brush()->SetStyle(bsSolid);
            c->Font()->SetColor(FFont->Color());
            continue;
        }
        if (imgs) {
            if (item->FImageIndex >= 0)
                imgs->Draw(c, x, r.Top + (r.Bottom - r.Top - imgs->Height()) / 2, item->FImageIndex);
            x += imgs->Width() + 2;
        }
        const Integer firstW = FViewStyle == vsReport && FColumns->Count() > 0
                                   ? std::max<Integer>(0, FColumns->Items(0)->Width())
                                   : r.Right - r.Left;
        TRect labelR{x, r.Top, std::min<Integer>(r.Left + firstW, x + c->TextWidth(item->FCaption) + 4), r.Bottom};
        TRect hiR = FRowSelect && FViewStyle == vsReport ? r : labelR;
        if (sel) {
            c->Brush()->SetColor(clHighlight);
            c->FillRect(hiR);
        }
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(sel ? clHighlightText : FFont->Color());
        c->TextRect(TRect{x, r.Top, r.Left + firstW, r.Bottom}, x + 2, r.Top + (r.Bottom - r.Top - th) / 2,
                    item->FCaption);
        if (FViewStyle == vsReport) {
            Integer cx = firstW;
            for (Integer k = 1; k < FColumns->Count(); ++k) {
                TListColumn *col = FColumns->Items(k);
                const Integer w = std::max<Integer>(0, col->Width());
                if (k - 1 < item->FSubItems->Count()) {
                    const QString s = item->FSubItems->Get(k - 1);
                    if (!(FRowSelect && sel))
                        c->Font()->SetColor(FFont->Color());
                    const Integer tw = c->TextWidth(s);
                    Integer tx = cx + 6;
                    if (col->Alignment() == taRightJustify)
                        tx = cx + w - 6 - tw;
                    else if (col->Alignment() == taCenter)
                        tx = cx + (w - tw) / 2;
                    c->TextRect(TRect{cx + 2, r.Top, cx + w - 2, r.Bottom}, tx, r.Top + (r.Bottom - r.Top - th) / 2, s);
                }
                cx += w;
            }
        }
        c->Brush()->SetStyle(bsSolid);
        c->Font()->SetColor(FFont->Color());
        if (item == FFocused && Focused())
            c->DrawFocusRect(hiR);
        if (FGridLines && FViewStyle == vsReport) {
            c->Pen()->SetColor(clBtnFace);
            c->MoveTo(r.Left, r.Bottom - 1);
            c->LineTo(r.Right, r.Bottom - 1);
        }
    }
    if (FGridLines && FViewStyle == vsReport) {
        Integer cx = 0;
        c->Pen()->SetColor(clBtnFace);
        for (Integer k = 0; k < FColumns->Count(); ++k) {
            cx += std::max<Integer>(0, FColumns->Items(k)->Width());
            c->MoveTo(cx - 1, HeaderHeight());
            c->LineTo(cx - 1, cr.Bottom);
        }
    }
    if (FBorderStyle == bsSingle) {
        TRect r = cr;
        FrameEdge(c, r, EDGE_SUNKEN);
    }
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
QString TStatusPanel::DisplayName() const { return FText.isEmpty() ? TCollectionItem::DisplayName() : FText; }
void TStatusPanel::Assign(TPersistent *Source) {
    auto *p = dynamic_cast<TStatusPanel *>(Source);
    if (!p) {
        TCollectionItem::Assign(Source);
        return;
    }
    FText = p->FText;
    FWidth = p->FWidth;
    FAlignment = p->FAlignment;
    FBevel = p->FBevel;
    FStyle = p->FStyle;
    Changed(false);
}

QV_CLASS_IMPL(TStatusPanels)
TStatusPanels::TStatusPanels(TStatusBar *AOwner) : TCollection(TStatusPanel::ClassInfo()), FOwner(AOwner) {}
TPersistent *TStatusPanels::GetOwner() const { return FOwner; }
void TStatusPanels::Update(TCollectionItem *) {
    if (FOwner)
        FOwner->Invalidate();
}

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
    if (HandleAllocated() && FSimplePanel)
        Update();
}
void TStatusBar::SetSizeGrip(bool v) {
    FSizeGrip = v;
    Invalidate();
}
TRect TStatusBar::PanelRect(Integer Index) {
    const TRect cr = ClientRect();
    if (FSimplePanel || Index < 0 || Index >= FPanels->Count())
        return TRect{cr.Left, cr.Top + 2, cr.Right, cr.Bottom};
    Integer x = 0;
    for (Integer i = 0; i < Index; ++i)
        x += FPanels->Items(i)->Width() + 2;
    // The last panel takes the rest of the bar.
    const Integer right = Index == FPanels->Count() - 1 ? cr.Right : x + FPanels->Items(Index)->Width();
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
    const Integer th = c->TextHeight(QStringLiteral("Wg"));
    auto panel = [&](TRect r, const QString &text, TAlignment al, TStatusPanelBevel bevel) {
        if (bevel != pbNone) {
            TRect e = r;
            FrameEdge(c, e, bevel == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
        }
        const Integer tw = c->TextWidth(text);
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
    if (FSimplePanel || FPanels->Count() == 0) {
        panel(PanelRect(-1), FSimpleText, taLeftJustify, FSimplePanel ? pbLowered : pbNone);
    } else {
        for (Integer i = 0; i < FPanels->Count(); ++i) {
            TStatusPanel *p = FPanels->Items(i);
            TRect r = PanelRect(i);
            if (p->Style() == psOwnerDraw && OnDrawPanel.Assigned()) {
                TRect e = r;
                FrameEdge(c, e, BDR_SUNKENOUTER);
                OnDrawPanel(this, p, TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
            } else {
                panel(r, p->Text(), p->Alignment(), p->Bevel());
            }
        }
    }
    if (FSizeGrip && Parent() && Align() == alBottom) {
        // Three diagonal ridges in the bottom-right corner.
        for (Integer k = 0; k < 3; ++k) {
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
    if (FAction)
        if (auto *a = dynamic_cast<TCustomAction *>(FAction))
            a->UnRegisterChanges(this);
    if (TToolBar *tb = ToolBar())
        tb->RemoveButton(this);
}
TToolBar *TToolButton::ToolBar() const { return dynamic_cast<TToolBar *>(FParent); }
Integer TToolButton::Index() const {
    TToolBar *tb = ToolBar();
    if (!tb)
        return -1;
    auto it = std::find(tb->FButtons.begin(), tb->FButtons.end(), this);
    return it == tb->FButtons.end() ? -1 : Integer(it - tb->FButtons.begin());
}
void TToolButton::SetParent(TWinControl *AParent) {
    TToolBar *old = ToolBar();
    if (old && old != AParent)
        old->RemoveButton(this);
    TGraphicControl::SetParent(AParent);
    if (TToolBar *tb = ToolBar())
        tb->InsertButton(this);
}

void TToolButton::SetAction(TBasicAction *v) {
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
bool TToolButton::IsCaptionStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
bool TToolButton::IsHintStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
bool TToolButton::IsEnabledStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
bool TToolButton::IsImageIndexStored() const { return !dynamic_cast<TCustomAction *>(FAction); }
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
            const Integer me = Index();
            for (Integer i = me - 1; i >= 0; --i) {
                TToolButton *b = tb->Buttons(i);
                if (!b->FGrouped || b->FStyle != tbsCheck)
                    break;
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
        SetCaption(v->Caption());
        FImageIndex = v->ImageIndex();
    }
}
void TToolButton::SetStyle(TToolButtonStyle v) {
    if (v == FStyle)
        return;
    FStyle = v;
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
        if (FDown && (!FGrouped || FAllowAllUp))
            SetDown(false);
        else if (!FDown)
            SetDown(true);
    }
    if (IsDesigning())
        return;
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
        if (FStyle == tbsDropDown && FDropdownMenu && X >= FWidth - 12 && !IsDesigning()) {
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
    if (!tb || !tb->Flat() || down) {
        TRect e = r;
        FrameEdge(c, e, down ? (tb && tb->Flat() ? BDR_SUNKENOUTER : EDGE_SUNKEN) : EDGE_RAISED);
    }
    if (FDown && !FPressed) {
        c->Brush()->SetColor(cl3DLight);
        c->FillRect(TRect{2, 2, FWidth - 2, FHeight - 2});
    }
    const Integer off = down ? 1 : 0;
    TCustomImageList *imgs = tb ? tb->Images() : nullptr;
    if (!FEnabled && tb && tb->DisabledImages())
        imgs = tb->DisabledImages();
    const bool captions = tb && tb->ShowCaptions();
    const Integer dropW = FStyle == tbsDropDown ? 12 : 0;
    c->Font()->Assign(tb ? tb->Font() : FFont.get());
    const Integer th = c->TextHeight(QStringLiteral("Wg"));
    if (imgs && FImageIndex >= 0) {
        const Integer ix = captions && tb->List() ? 4 : (FWidth - dropW - imgs->Width()) / 2;
        const Integer iy = captions && !tb->List() ? 3 : (FHeight - imgs->Height()) / 2;
        imgs->Draw(c, ix + off, iy + off, FImageIndex, FEnabled || (tb && tb->DisabledImages()));
    }
    if (captions) {
        c->Brush()->SetStyle(bsClear);
        const QString s = Caption();
        const Integer tw = c->TextWidth(s);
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
TToolBar::~TToolBar() {
    for (TToolButton *b : FButtons)
        (void)b;
    FButtons.clear();
}

void TToolBar::InsertButton(TToolButton *B) {
    if (std::find(FButtons.begin(), FButtons.end(), B) != FButtons.end())
        return;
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
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), B), FButtons.end());
    if (!ComponentState().Contains(csDestroying))
        ButtonsChanged();
}
void TToolBar::Loaded() {
    TCustomControl::Loaded();
    auto row = [this](TToolButton *X) { return X->Top() / std::max<Integer>(1, FButtonHeight); };
    std::stable_sort(FButtons.begin(), FButtons.end(), [&](TToolButton *a, TToolButton *b) {
        return row(a) != row(b) ? row(a) < row(b) : a->Left() < b->Left();
    });
    ButtonsChanged();
}

TSize TToolBar::ButtonSize(TToolButton *B) {
    if (B->Style() == tbsSeparator || B->Style() == tbsDivider)
        return TSize{B->Width(), FButtonHeight};
    Integer w = FButtonWidth;
    if (B->AutoSize() || (FShowCaptions && FList)) {
        TCanvas *c = Canvas();
        c->Font()->Assign(FFont.get());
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
    if (FArranging || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    FArranging = true;
    Integer x = FIndent, y = 0, rows = 1;
    const Integer limit = ClientWidth();
    for (TToolButton *b : FButtons) {
        if (!b->Visible() && !IsDesigning())
            continue;
        TSize s = ButtonSize(b);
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
    FArranging = false;
    if (FAutoSize && (FAlign == alTop || FAlign == alBottom || FAlign == alNone)) {
        Integer h = rows * FButtonHeight + 4 + (FEdgeBorders.Contains(ebTop) ? 2 : 0) +
                    (FEdgeBorders.Contains(ebBottom) ? 2 : 0);
        if (h != FHeight)
            SetHeight(h);
    }
    Invalidate();
}
Integer TToolBar::RowCount() {
    Integer rows = 1;
    for (TToolButton *b : FButtons)
        if (b->Top() + b->Height() > rows * FButtonHeight + 2)
            rows = (b->Top() - 2) / std::max<Integer>(1, FButtonHeight) + 1;
    return rows;
}
void TToolBar::AlignControls(TControl *AControl, TRect &Rect) {
    TCustomControl::AlignControls(AControl, Rect);
    ButtonsChanged();
}
void TToolBar::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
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
    Cardinal flags = 0;
    if (FEdgeBorders.Contains(ebLeft))
        flags |= BF_LEFT;
    if (FEdgeBorders.Contains(ebTop))
        flags |= BF_TOP;
    if (FEdgeBorders.Contains(ebRight))
        flags |= BF_RIGHT;
    if (FEdgeBorders.Contains(ebBottom))
        flags |= BF_BOTTOM;
    Cardinal edge = 0;
    if (FEdgeOuter == esRaised)
        edge |= BDR_RAISEDOUTER;
    else if (FEdgeOuter == esLowered)
        edge |= BDR_SUNKENOUTER;
    if (FEdgeInner == esRaised)
        edge |= BDR_RAISEDINNER;
    else if (FEdgeInner == esLowered)
        edge |= BDR_SUNKENINNER;
    if (flags && edge) {
        TRect r = cr;
        FrameEdge(c, r, edge, flags);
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
    const Integer fill = Integer(Int64(len) * (FPosition - FMin) / range);
    c->Brush()->SetColor(clHighlight);
    if (FSmooth) {
        c->FillRect(horz ? TRect{in.Left, in.Top, in.Left + fill, in.Bottom}
                         : TRect{in.Left, in.Bottom - fill, in.Right, in.Bottom});
        return;
    }
    const Integer thick = horz ? in.Bottom - in.Top : in.Right - in.Left;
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
    if (!ComponentState().Contains(csLoading))
        OnChange(this);
}
void TTrackBar::SetMin(Integer v) {
    FMin = v;
    if (!ComponentState().Contains(csLoading)) {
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
    FTicks.push_back(Value);
    Invalidate();
}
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
    const Integer p = FMin + Integer((Int64(at) * range + len / 2) / len);
    return std::clamp(p, FMin, std::max(FMin, FMax));
}
void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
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
    auto at = [&](Integer pos) { return (h ? ch.Left : ch.Top) + Integer(Int64(len) * (pos - FMin) / range); };
    if (FSelEnd > FSelStart) {
        c->Brush()->SetColor(clHighlight);
        c->FillRect(h ? TRect{at(FSelStart), ch.Top + 1, at(FSelEnd), ch.Bottom - 1}
                      : TRect{ch.Left + 1, at(FSelStart), ch.Right - 1, at(FSelEnd)});
    }
    if (FTickStyle != tsNone) {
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
    if (v == this)
        return;
    if (FAssociate)
        FAssociate->RemoveFreeNotification(this);
    FAssociate = v;
    if (v) {
        v->FreeNotification(this);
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
    if (!FAssociate || ComponentState().Contains(csLoading) || FAssociate->Parent() != Parent())
        return;
    const Integer x = FAlignButton == udRight ? FAssociate->Left() + FAssociate->Width() : FAssociate->Left() - FWidth;
    SetBounds(x, FAssociate->Top(), FWidth, FAssociate->Height());
}
void TUpDown::UpdateAssociate() {
    auto *e = dynamic_cast<TCustomEdit *>(FAssociate);
    if (!e || ComponentState().Contains(csLoading))
        return;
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
    OnChanging(this, allow);
    if (!allow)
        return;
    const Integer lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // Min above Max turns the buttons round, as the native control does.
    const Integer dir = (Button == btNext ? 1 : -1) * (FMin <= FMax ? 1 : -1);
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

namespace {

QDateTime ToQDateTime(TDateTime V) {
    const double days = std::floor(V);
    const qint64 ms = qint64(std::llround((V - days) * 86400000.0));
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999))));
}
TDateTime FromQDateTime(const QDateTime &D) {
    return double(QDate(1899, 12, 30).daysTo(D.date())) + D.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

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
    FDateTime = FromQDateTime(QDateTime::currentDateTime());
}
TDateTime TDateTimePicker::Date() const { return std::floor(FDateTime); }
TDateTime TDateTimePicker::Time() const { return FDateTime - std::floor(FDateTime); }
void TDateTimePicker::SetDateTime(TDateTime v) {
    if (!ComponentState().Contains(csLoading)) {
        if (FMinDate != 0 && v < FMinDate)
            v = FMinDate;
        if (FMaxDate != 0 && v > FMaxDate + 1 - 1e-9)
            v = FMaxDate;
    }
    FDateTime = v;
    UpdateWidget();
}
void TDateTimePicker::SetDate(TDateTime v) { SetDateTime(std::floor(v) + Time()); }
void TDateTimePicker::SetTime(TDateTime v) { SetDateTime(Date() + (v - std::floor(v))); }
void TDateTimePicker::SetKind(TDateTimeKind v) {
    FKind = v;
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
QWidget *TDateTimePicker::CreateWidget(const TCreateParams &) {
    auto *e = new QtBridge::TWindow<QDateTimeEdit>(this);
    if (FKind == dtkTime)
        e->setDisplayFormat(QStringLiteral("H:mm:ss"));
    else
        e->setDisplayFormat(FDateFormat == dfLong ? QStringLiteral("d MMMM yyyy") : QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(FKind == dtkDate && FDateMode == dmComboBox);
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [this](const QDateTime &d) {
        if (FSyncing)
            return;
        FDateTime = FromQDateTime(d);
        QtBridge::Guard([this] { OnChange(this); });
    });
    Sync(e);
    return e;
}
void TDateTimePicker::UpdateWidget() {
    if (auto *e = qobject_cast<QDateTimeEdit *>(FHandle))
        Sync(e);
}
void TDateTimePicker::Sync(QDateTimeEdit *e) {
    FSyncing = true;
    if (FMinDate != 0)
        e->setMinimumDateTime(ToQDateTime(FMinDate));
    if (FMaxDate != 0)
        e->setMaximumDateTime(ToQDateTime(std::floor(FMaxDate) + 0.99999));
    e->setDateTime(ToQDateTime(FDateTime));
    FSyncing = false;
}

// ---------------------------------------------------------------------------------------------------------------

void RegisterComCtrlsClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TTabControl::ClassInfo(), TPageControl::ClassInfo(), TTabSheet::ClassInfo(),
                     TTreeView::ClassInfo(), TListView::ClassInfo(), TStatusBar::ClassInfo(),
                     TToolBar::ClassInfo(), TToolButton::ClassInfo(), TProgressBar::ClassInfo(), TTrackBar::ClassInfo(),
                     TUpDown::ClassInfo(), TDateTimePicker::ClassInfo()});
}
