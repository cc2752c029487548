/*
 * Draws and lays out a bevelled panel, keeps a group box filled with radio buttons made from a
 * string list, runs a timer component, and registers the standard classes for streaming. Property
 * setters store a value and pass it on: the panel repaints or realigns, the radio group rebuilds
 * or rearranges its buttons, the timer stops and restarts its ticks. The radio group keeps its
 * string list, button vector and selected index in step, and a flag mutes clicks that its own
 * changes cause. During loading the group and the timer hold their values back, and their Loaded
 * methods put them into effect.
 */
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ExtCtrlsShared.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinDraw.h"


QV_UNIT(ExtCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TCustomPanel / TPanel.

QV_CLASS_IMPL(TCustomPanel)
QV_PUBLISHED(TPanel) {
    // The defaults listed here agree with the field initialisers in the class, such as bvRaised
    // for BevelOuter and 1 for BevelWidth. Change both together.
    PublishCommon(P, "Align Caption Color ParentColor OnClick OnDblClick OnResize OnCanResize " QV_COMMON_WIN,
                  clBtnFace,
                  TOwnProps{
        {"Alignment", [&] { P.Enum("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment, taCenter); }},
        {"BevelInner", [&] { P.Enum("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, bvNone); }},
        {"BevelOuter", [&] { P.Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bvRaised); }},
        {"BevelWidth", [&] { P.Int("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth, 1); }},
        {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle) .Default(bsNone); }},
        {"FullRepaint", [&] { P.Bool("FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint, true); }},
        {"ParentBackground", [&] { P.Bool("ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground, true); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
                  }, false);
}

TCustomPanel::TCustomPanel(TComponent *AOwner) : TCustomControl(AOwner) {
    // The assignment replaces whatever style the base constructors set; it does not add to it.
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                  csDoubleClicks, csReplicatable};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
}

void TCustomPanel::SetAlignment(TAlignment v) {
    // The alignment is read only when the caption is drawn, so a repaint is enough and the
    // children stay where they are.
    FAlignment = v;
    Invalidate();
}
void TCustomPanel::SetBevelInner(TBevelCut v) {
    FBevelInner = v;
    // AlignControls insets the children by the bevels, so a bevel change has to lay them out again
    // before the repaint.
    Realign();
    Invalidate();
}
void TCustomPanel::SetBevelOuter(TBevelCut v) {
    FBevelOuter = v;
    Realign();
    Invalidate();
}
void TCustomPanel::SetBevelWidth(Integer v) {
    FBevelWidth = v;
    Realign();
    Invalidate();
}
void TCustomPanel::SetBorderStyle(TBorderStyle v) {
    // The border is a window style that CreateParams hands over at creation, so a new value needs
    // a new window. Returning early for an equal value avoids that cost.
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams &Params) {
    // The base fills Params first; the border bits are then added to its result.
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

// Children are aligned inside the border width and the bevels.
void TCustomPanel::AlignControls(TControl *AControl, TRect &Rect) {
    // Each visible bevel takes BevelWidth from every side. With both bevels on and a width of 2,
    // the inset is 4, and a rectangle of 0, 0, 185, 41 becomes 4, 4, 181, 37.
    Integer bevel = (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
    Rect.Left += bevel;
    Rect.Top += bevel;
    Rect.Right -= bevel;
    Rect.Bottom -= bevel;
    TCustomControl::AlignControls(AControl, Rect);
}

// Paints from the outside in. The frame lambda holds r by reference and shrinks it with every
// ring, so what is left after both bevels is the area for the fill and the caption.
void TCustomPanel::Paint() {
    TCanvas *c = Canvas();
    TRect r = ClientRect();
    auto frame = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        // Light on the top and left with shadow on the bottom and right looks raised; swapping the
        // two looks lowered. bvSpace draws in the panel's own colour, so it takes up room without
        // showing an edge.
        TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        if (cut == bvSpace)
            top = bottom = FColor;
        for (Integer i = 0; i < FBevelWidth; ++i) {
            c->Pen()->SetColor(top);
            // One ring is a single path: up the left side, along the top, down the right and back
            // along the bottom. The last line runs to r.Left - 1 because a GDI line leaves out its
            // end point, and the corner pixel would otherwise be missed.
            c->MoveTo(r.Left, r.Bottom - 1);
            c->LineTo(r.Left, r.Top);
            c->LineTo(r.Right - 1, r.Top);
            c->Pen()->SetColor(bottom);
            c->LineTo(r.Right - 1, r.Bottom - 1);
            c->LineTo(r.Left - 1, r.Bottom - 1);
            r.Left += 1;
            r.Top += 1;
            r.Right -= 1;
            r.Bottom -= 1;
        }
    };
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetStyle(psSolid);
    frame(FBevelOuter);
    r.Left += FBorderWidth;
    r.Top += FBorderWidth;
    r.Right -= FBorderWidth;
    r.Bottom -= FBorderWidth;
    frame(FBevelInner);
    c->Brush()->SetColor(FColor);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
    // The clear brush keeps the text from painting a background box over the fill.
    c->Brush()->SetStyle(bsClear);
    c->SetFont(FFont.get());
    // DT_VCENTER works only together with DT_SINGLELINE, so the caption is one line and does not
    // wrap.
    Cardinal flags = DT_VCENTER | DT_SINGLELINE |
                     (FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER);
    DrawText(c->Handle(), FText, -1, r, flags);
}

void TCustomPanel::Dispatch(TMessage &M) {
    // These three changes alter only what Paint draws. The message still goes on to the base
    // class.
    if (M.Msg == CM_TEXTCHANGED || M.Msg == CM_FONTCHANGED || M.Msg == CM_COLORCHANGED)
        Invalidate();
    TCustomControl::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomRadioGroup / TRadioGroup.

// A button of a radio group: its click goes to the group, which may refuse it.
class TGroupButton : public TRadioButton {
public:
    // The button has no owner: the group deletes it in FreeButtons or UpdateButtons. SetParent
    // puts it among the group's controls, which is why it is taken out with RemoveControl first.
    TGroupButton(TCustomRadioGroup *Group) : TRadioButton(nullptr), FGroup(Group) {
        FTabStop = false;
        SetParent(Group);
    }
    void Dispatch(TMessage &M) override {
        // A click does not reach the base class. If CanModify agrees, the check mark changes
        // through ButtonClicked and SetItemIndex; if not, ItemIndex stays as it was and
        // ShowOwnCheck is called for the button.
        if (M.Msg == CN_COMMAND && M.WParamHi() == BN_CLICKED) {
            if (FGroup->CanModify())
                FGroup->ButtonClicked(this);
            else
                ExtCtrlsShared::ShowOwnCheck(this);
            return;
        }
        if (M.Msg == CM_WANTSPECIALKEY)
            return TRadioButton::Dispatch(M);
        TRadioButton::Dispatch(M);
    }
    TCustomRadioGroup *FGroup;
};

QV_CLASS_IMPL(TCustomRadioGroup)
QV_PUBLISHED(TRadioGroup) {
    PublishCommon(P, "Align Caption Color ParentColor OnClick " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"Columns", [&] { P.Int("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns, 1); }},
        {"ItemIndex", [&] { P.Int("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex, -1); }},
        {"Items", [&] { P.Object("Items", &TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false); }},
                  });
}

TCustomRadioGroup::TCustomRadioGroup(TComponent *AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    // A shorter list pulls the selection back to its last item: index 4 with 3 items left becomes
    // 2, and an empty list gives -1. While loading this is skipped, because Loaded builds the
    // buttons once at the end.
    FItems->OnChange = [this](TObject *) {
        if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading)) {
            if (FItemIndex >= FItems->Count())
                FItemIndex = FItems->Count() - 1;
            UpdateButtons();
        }
    };
}

// The vector is emptied before the first deletion, so code that runs while a button is removed
// does not find pointers to deleted buttons in FButtons.
void TCustomRadioGroup::FreeButtons() {
    std::vector<TRadioButton *> list;
    list.swap(FButtons);
    for (TRadioButton *b : list) {
        RemoveControl(b);
        delete b;
    }
}

void TCustomRadioGroup::BeforeDestruction() {
    // The handler goes first, so that a late change to the list cannot build new buttons in a
    // group that is being destroyed.
    FItems->OnChange = nullptr;
    FreeButtons();
    TCustomGroupBox::BeforeDestruction();
}

// Repeats the steps of BeforeDestruction. Once that has run, the vector is empty and FreeButtons
// has nothing to do.
TCustomRadioGroup::~TCustomRadioGroup() {
    FItems->OnChange = nullptr;
    FreeButtons();
}

TStrings *TCustomRadioGroup::Items() const { return FItems.get(); }
// The strings are assigned into the group's own list, which stays the same object and keeps its
// OnChange handler.
void TCustomRadioGroup::SetItems(TStrings *v) { FItems->Assign(v); }

void TCustomRadioGroup::SetColumns(Integer v) {
    // ArrangeButtons divides by the column count, so it must not fall below 1.
    v = std::clamp(v, 1, 16);
    if (v == FColumns)
        return;
    FColumns = v;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::SetItemIndex(Integer v) {
    // Items may not have been read yet, so clamping now could lose the index. Loaded applies it
    // later.
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FItemIndex = v;
        return;
    }
    // With 3 items, 5 becomes 2; with none, both limits are -1 and nothing is selected.
    v = std::clamp(v, -1, FItems->Count() - 1);
    // An equal index is skipped only if its button also shows the check mark; otherwise the code
    // below sets it.
    if (v == FItemIndex && (v < 0 || (size_t(v) < FButtons.size() && FButtons[size_t(v)]->Checked())))
        return;
    // ButtonClicked returns while this is set, so a click notice raised by SetChecked is not taken
    // for the user's. Click is not called here, so setting ItemIndex from code does not by itself
    // report a click.
    FUpdating = true;
    if (FItemIndex >= 0 && size_t(FItemIndex) < FButtons.size())
        FButtons[size_t(FItemIndex)]->SetChecked(false);
    FItemIndex = v;
    if (v >= 0 && size_t(v) < FButtons.size())
        FButtons[size_t(v)]->SetChecked(true);
    FUpdating = false;
}

// An override can refuse a user's click. SetItemIndex does not ask, so code can still change the
// selection.
bool TCustomRadioGroup::CanModify() { return true; }

void TCustomRadioGroup::ButtonClicked(TRadioButton *B) {
    if (FUpdating)
        return;
    auto it = std::find(FButtons.begin(), FButtons.end(), B);
    if (it == FButtons.end())
        return;
    // The index is updated before Click, so a handler reads the new ItemIndex.
    SetItemIndex(Integer(it - FButtons.begin()));
    Click();
}

// Brings the buttons in line with Items. Existing buttons are kept and given new captions; the
// surplus is deleted from the end and missing ones are appended, so button i always stands for
// item i.
void TCustomRadioGroup::UpdateButtons() {
    while (FButtons.size() > size_t(FItems->Count())) {
        TRadioButton *b = FButtons.back();
        FButtons.pop_back();
        RemoveControl(b);
        delete b;
    }
    while (FButtons.size() < size_t(FItems->Count())) {
        auto *b = new TGroupButton(this);
        if (IsDesigning())
            b->SetDesigning(true, false);
        FButtons.push_back(b);
    }
    for (size_t i = 0; i < FButtons.size(); ++i) {
        FButtons[i]->SetCaption(FItems->Get(Integer(i)));
        FButtons[i]->SetEnabled(FEnabled);
    }
    FUpdating = true;
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->SetChecked(Integer(i) == FItemIndex);
    FUpdating = false;
    ArrangeButtons();
}

// The class library's layout: columns of equal width, rows of equal height below the caption.
void TCustomRadioGroup::ArrangeButtons() {
    // Without buttons perCol would be 0, and the divisions below would fail.
    if (FButtons.empty())
        return;
    TTextMetric tm = FontTextMetrics(FFont.get());
    Integer count = Integer(FButtons.size());
    // Rounded up, so 5 buttons in 2 columns give 3 rows: three on the left, two on the right.
    Integer perCol = (count + FColumns - 1) / FColumns;
    Integer buttonWidth = (FWidth - 10) / FColumns;
    // The height below the caption is shared among the rows, and half of the remainder goes above
    // the first. With FHeight 107, tmHeight 13 and 3 rows, i is 89, each button is 29 high, and
    // the margin is 14 + 2 / 2 = 15.
    Integer i = FHeight - tm.tmHeight - 5;
    Integer buttonHeight = i / perCol;
    Integer topMargin = tm.tmHeight + 1 + (i % perCol) / 2;
    for (Integer k = 0; k < count; ++k) {
        // Columns fill from top to bottom: with 3 rows, button 3 starts the second column.
        Integer left = (k / perCol) * buttonWidth + 8;
        if (IsRightToLeft())
            left = ClientWidth() - left - buttonWidth;
        FButtons[size_t(k)]->SetBounds(left, (k % perCol) * buttonHeight + topMargin, buttonWidth, buttonHeight);
    }
}

void TCustomRadioGroup::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    // The buttons are made from Items, never streamed; other children are.
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        if (std::find(FButtons.begin(), FButtons.end(), c) == FButtons.end() && c->Owner() == Root)
            Proc(c);
    }
}

// The base call comes first because SetItemIndex only stores its value while csLoading is set. The
// index is parked at -1 so that the buttons are built unchecked, then SetItemIndex clamps the
// loaded value and checks its button.
void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    Integer idx = FItemIndex;
    FItemIndex = -1;
    UpdateButtons();
    SetItemIndex(idx);
}

void TCustomRadioGroup::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_SIZE:
        // The base handles the message first, so the layout works from the state it leaves behind.
        TCustomGroupBox::Dispatch(M);
        ArrangeButtons();
        return;
    case CM_ENABLEDCHANGED:
        for (TRadioButton *b : FButtons)
            b->SetEnabled(FEnabled);
        break;
    case CM_FONTCHANGED:
        TCustomGroupBox::Dispatch(M);
        ArrangeButtons();
        return;
    default: break;
    }
    TCustomGroupBox::Dispatch(M);
}

// ---------------------------------------------------------------------------------------------------------------
// TTimer.

QV_PUBLISHED(TTimer) {
    P.Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true);
    P.Ord("Interval", TypeInfo_Cardinal(), &TTimer::Interval, &TTimer::SetInterval, 1000);
    P.Event("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

// Stopping first means that each call starts a full interval again, even when the value set is
// unchanged.
void TTimer::UpdateTimer() {
    StopTicks();
    // A timer runs only when enabled, with an interval and a handler, and not in design state or while loading.
    if (FEnabled && FInterval != 0 && FOnTimer.Assigned() && !ComponentState().Contains(csDesigning) &&
        !ComponentState().Contains(csLoading))
        StartTicks(FInterval);
}

void TTimer::SetEnabled(bool v) {
    FEnabled = v;
    UpdateTimer();
}
void TTimer::SetInterval(Cardinal v) {
    FInterval = v;
    UpdateTimer();
}
// Assigning a handler re-arms the timer like Enabled and Interval do: a timer set up first and given its handler
// last starts then, and clearing the handler stops it.
void TTimer::SetOnTimer(TNotifyEvent v) {
    FOnTimer = std::move(v);
    UpdateTimer();
}
void TTimer::Loaded() {
    // The base comes first, since UpdateTimer does not start ticks while csLoading is set.
    TComponent::Loaded();
    UpdateTimer();
}
void TTimer::Timer() {
    if (!FOnTimer.Assigned()) {
        StopTicks();
        return;
    }
    // A copy: the handler may reassign or clear OnTimer while it runs.
    const TNotifyEvent handler = FOnTimer;
    handler(this);
}

// ---------------------------------------------------------------------------------------------------------------

void RegisterStandardClasses() {
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a nested call returns at once.
    done = true;
    RegisterGraphicsClasses();
    RegisterImgListClasses();
    RegisterClasses({TForm::ClassInfo(), TDataModule::ClassInfo(), TMainMenu::ClassInfo(),
                     TPopupMenu::ClassInfo(), TMenuItem::ClassInfo(), TLabel::ClassInfo(), TEdit::ClassInfo(),
                     TMemo::ClassInfo(), TButton::ClassInfo(), TCheckBox::ClassInfo(), TRadioButton::ClassInfo(),
                     TListBox::ClassInfo(), TComboBox::ClassInfo(), TScrollBar::ClassInfo(), TGroupBox::ClassInfo(),
                     TRadioGroup::ClassInfo(), TPanel::ClassInfo(), TActionList::ClassInfo(), TAction::ClassInfo(),
                     TTimer::ClassInfo(), TScrollBox::ClassInfo()});
}

// ---------------------------------------------------------------------------------------------------------------
QV_CLASS_IMPL(TBoundLabel)

TBoundLabel::TBoundLabel(TComponent *AOwner) : TCustomLabel(AOwner) {
    SetSubComponent(true);
    // The fixed name is given only when there is an owner for it to be looked up in.
    if (AOwner)
        SetName(QStringLiteral("SubLabel"));
}
