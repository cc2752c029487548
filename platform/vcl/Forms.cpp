/*
 * Gives forms and data modules their life cycle, from construction to destruction. A class
 * registers a form text; after construction the text registered for the object's exact class is
 * converted to binary and read into it, and then the create event runs. A form also keeps a
 * showing state, which follows its visible flag, its loading state and its parent, and turns it
 * into window creation, show and hide events and updates of the child controls. Closing goes
 * through a query and a close action, and a modal form runs its own message loop until a result
 * survives that query. Focus changes travel as exit and enter messages along the parent chain, and
 * the pointers to focused and active controls must be dropped before a control goes away.
 */
#include "platform/vcl/Forms.h"
#include "platform/vcl/FormsShared.h"

#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/WinActions.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <map>

QV_UNIT(Forms)

using FormsShared::GScreen;
using FormsShared::MDIFrameFilter;

// ---------------------------------------------------------------------------------------------------------------
// Form texts.

void ReadComponentResFromText(const QString &Text, TComponent *Root) {
    // The text passes through the binary format, so the component reader has a single input format
    // to deal with. The stream is local and must outlive the read.
    QByteArray binary = ObjectTextToBinary(Text);
    TMemoryStream stream(binary);
    stream.ReadComponent(Root);
}

// The reverse path of ReadComponentResFromText: the component is written in binary first, and the
// bytes are then turned into text.
QString WriteComponentResToText(TComponent *Root) {
    TMemoryStream stream;
    stream.WriteComponent(Root);
    return ObjectBinaryToText(stream.Bytes());
}

// ---------------------------------------------------------------------------------------------------------------
// Form resources: the form text a form class reads when it is made.

namespace {
// The map is built at the first call, so a registration made during the static initialisation of
// another source file finds it ready whatever the order.
std::map<TClass, QString> &FormResources() {
    static std::map<TClass, QString> m;
    return m;
}
} // namespace

// Registering a class again replaces its text. It has to happen before an object of the class is
// made, because AfterConstruction looks the text up only once.
void TCustomForm::RegisterFormResource(TClass FormClass, const QString &FormText) { FormResources()[FormClass] = FormText; }

// ---------------------------------------------------------------------------------------------------------------
// TCustomForm.

QV_PUBLISHED(TCustomForm) {}

// The published properties of a form, as form texts of the class library write them.
QV_PUBLISHED(TForm) {
    // The quoted names are what form texts contain, so changing one breaks the reading of existing
    // texts. Width and Height are written only when the Stored test says so; ClientWidth and
    // ClientHeight below have a test of their own.
    P.Int("Width", &TControl::Width, &TControl::SetWidth).Stored(&TCustomForm::IsFormSizeStored);
    P.Int("Height", &TControl::Height, &TControl::SetHeight).Stored(&TCustomForm::IsFormSizeStored);
    P.Prop("ActiveControl", TWinControl::ClassInfo()->TypeInfo(), &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    P.Enum("Align", &TControl::Align, &TControl::SetAlign, alNone);
    P.Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, TAnchors{akLeft, akTop});
    // The last argument is the default value, and a property that equals it is left out of a
    // written text. It must therefore agree with the constructor: AutoScroll starts true there and
    // is true here, Visible starts false in both.
    P.Bool("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll, true);
    P.Enum("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode, bdLeftToRight);
    P.Set("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
          TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    P.Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, bsSizeable);
    P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0);
    P.Str("Caption", &TControl::Caption, &TControl::SetCaption, TypeInfo_TCaption());
    P.Int("ClientHeight", &TCustomForm::ClientHeightProp, &TCustomForm::SetClientHeightProp)
        .Stored(&TCustomForm::IsClientSizeStored);
    P.Int("ClientWidth", &TCustomForm::ClientWidthProp, &TCustomForm::SetClientWidthProp)
        .Stored(&TCustomForm::IsClientSizeStored);
    P.Ord("Color", TypeInfo_TColor(), &TControl::Color, &TControl::SetColor).Stored(&TControl::IsColorStored);
    P.Object("Constraints", &TControl::Constraints, &TControl::SetConstraints);
    P.Bool("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D, true);
    P.Enum("DefaultMonitor", &TCustomForm::DefaultMonitor, &TCustomForm::SetDefaultMonitor, dmActiveForm);
    P.Enum("DragKind", &TControl::DragKind, &TControl::SetDragKind, dkDrag);
    P.Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, dmManual);
    P.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
    P.Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, false);
    P.Object("Font", &TControl::Font, &TControl::SetFont);
    P.Enum("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, fsNormal);
    P.Str("HelpFile", &TCustomForm::HelpFile, &TCustomForm::SetHelpFile);
    P.Object("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar);
    P.Object("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon);
    P.Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false);
    P.Object("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
    P.Bool("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder);
    P.Bool("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode, true);
    P.Int("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
    P.Object("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    P.Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition, poDesigned);
    P.Enum("PrintScale", &TCustomForm::PrintScale, &TCustomForm::SetPrintScale, poProportional);
    P.Bool("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled, true);
    P.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
    P.Int("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight);
    P.Object("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar);
    P.Bool("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible, false);
    P.Enum("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState, wsNormal);
    P.Event("OnActivate", &TCustomForm::OnActivate);
    P.Event("OnCanResize", &TControl::OnCanResize);
    P.Event("OnClick", &TControl::OnClick);
    P.Event("OnClose", &TCustomForm::OnClose);
    P.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
    P.Event("OnConstrainedResize", &TControl::OnConstrainedResize);
    P.Event("OnContextPopup", &TControl::OnContextPopup);
    P.Event("OnCreate", &TCustomForm::OnCreate);
    P.Event("OnDblClick", &TControl::OnDblClick);
    P.Event("OnDeactivate", &TCustomForm::OnDeactivate);
    P.Event("OnDestroy", &TCustomForm::OnDestroy);
    P.Event("OnDockDrop", &TWinControl::OnDockDrop);
    P.Event("OnDockOver", &TWinControl::OnDockOver);
    P.Event("OnDragDrop", &TControl::OnDragDrop);
    P.Event("OnDragOver", &TControl::OnDragOver);
    P.Event("OnEndDock", &TControl::OnEndDock);
    P.Event("OnGetSiteInfo", &TWinControl::OnGetSiteInfo);
    P.Event("OnHelp", &TCustomForm::OnHelp);
    P.Event("OnHide", &TCustomForm::OnHide);
    P.Event("OnKeyDown", &TWinControl::OnKeyDown);
    P.Event("OnKeyPress", &TWinControl::OnKeyPress);
    P.Event("OnKeyUp", &TWinControl::OnKeyUp);
    P.Event("OnMouseDown", &TControl::OnMouseDown);
    P.Event("OnMouseMove", &TControl::OnMouseMove);
    P.Event("OnMouseUp", &TControl::OnMouseUp);
    P.Event("OnMouseWheel", &TControl::OnMouseWheel);
    P.Event("OnMouseWheelDown", &TControl::OnMouseWheelDown);
    P.Event("OnMouseWheelUp", &TControl::OnMouseWheelUp);
    P.Event("OnPaint", &TCustomForm::OnPaint);
    P.Event("OnResize", &TControl::OnResize);
    P.Event("OnShortCut", &TCustomForm::OnShortCut);
    P.Event("OnShow", &TCustomForm::OnShow);
    P.Event("OnStartDock", &TControl::OnStartDock);
    P.Event("OnUnDock", &TWinControl::OnUnDock);
}

// The unnamed Integer of the other constructor carries no value that is used; it only tells the
// two apart. Neither reads the form text.
TCustomForm::TCustomForm(TComponent *AOwner) : TCustomForm(AOwner, 0) {}

TCustomForm::TCustomForm(TComponent *AOwner, Integer) : TScrollingWinControl(AOwner), FIcon(std::make_unique<TIcon>()) {
    EnsureQtApplication();
    // fsCreating stays set through the derived constructors and the reading of the form text;
    // AfterConstruction clears it.
    FFormState.Include(fsCreating);
    FVisible = false;
    FColor = clBtnFace;
    FParentFont = false;
    FParentColor = false;
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
    FAutoScroll = true;
    FHorzScrollBar->FAutoRange = FVertScrollBar->FAutoRange = true;
    // Both registrations are undone in the destructor by RemoveForm and RemoveRootComponent; a new
    // one here needs its counterpart there.
    Screen->AddForm(this);
    AddRootComponent(this);
}

// The text is looked up here and not in the constructor, because a C++ object counts as its
// derived class only once the derived constructors have run. The match is exact: a descendant
// without a text of its own does not get its ancestor's.
void TCustomForm::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    auto it = FormResources().find(ClassType());
    try {
        if (it != FormResources().end())
            ReadComponentResFromText(it->second, this);
        // Cleared before DoCreate, so an OnCreate handler already sees a finished form with all
        // components of the text in place.
        FFormState.Exclude(fsCreating);
        DoCreate();
    } catch (...) {
        // Needed when reading the text raised, since the line above was then not reached; after a
        // raise in DoCreate it changes nothing.
        FFormState.Exclude(fsCreating);
        throw;
    }
}

// OnDestroy runs here and not in the destructor, while the derived parts of the form and its
// components still exist. The main form entry is cleared first, so the handler no longer finds
// this form there.
void TCustomForm::BeforeDestruction() {
    if (Application->MainForm() == this)
        Application->SetMainForm(nullptr);
    DoDestroy();
    SetDesigner(nullptr);
    TScrollingWinControl::BeforeDestruction();
}

TCustomForm::~TCustomForm() {
    // The client window outlives this part of the form (the widget goes in ~TWinControl) and activates the next
    // child as each one goes: that must not reach a form being destroyed, nor its children's handlers.
    if (auto *area = qobject_cast<QMdiArea *>(FClientArea.data()))
        QObject::disconnect(area, &QMdiArea::subWindowActivated, nullptr, nullptr);
    // The children's windows sit in the client area, so they are taken down while that area and
    // this form's members are still there.
    if (FClientArea)
        for (TCustomForm *f : MDIChildList())
            f->DestroyHandle();
    // deleteLater keeps the frame alive until control is back in the event loop. Until then it
    // must not lead back to this form, hence the removed filter, the emptied property and the
    // hiding.
    if (FMDIFrame) {
        FMDIFrame->removeEventFilter(MDIFrameFilter());
        FMDIFrame->setProperty("qvForm", QVariant());
        FMDIFrame->hide();
        FMDIFrame->deleteLater();
    }
    // GScreen is read directly and tested, because a form can be destroyed when there is no screen
    // object.
    if (GScreen)
        GScreen->RemoveForm(this);
    RemoveRootComponent(this);
    // The field is emptied before the reference is given back, so anything the release sets off
    // finds no designer on this form.
    if (FDesigner) {
        IDesignerHook *d = FDesigner;
        FDesigner = nullptr;
        d->_Release();
    }
}

// SetActiveControl accepts any control of the form during loading without asking whether it can
// take the focus. One that has ended up without a parent is dropped here.
void TCustomForm::Loaded() {
    TScrollingWinControl::Loaded();
    if (FActiveControl && !FActiveControl->Parent())
        FActiveControl = nullptr;
}

void TCustomForm::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    TWinControl::GetChildren(Proc, Root);
    // Components without a parent (menus, timers, action lists) after the controls.
    for (Integer i = 0; i < ComponentCount(); ++i) {
        TComponent *c = Components(i);
        // Components with a parent are reported by that parent; without this test they would be
        // passed on twice.
        if (!c->HasParent())
            Proc(c);
    }
}

void TCustomForm::Notification(TComponent *AComponent, TOperation Operation) {
    TScrollingWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The menu can be freed before the form, and this keeps FMenu from pointing at a freed object.
    // Insertions have returned above, so the designer hears of removals only.
    if (AComponent == FMenu)
        FMenu = nullptr;
    if (FDesigner)
        FDesigner->ComponentRemoved(AComponent, Operation);
}

void TCustomForm::ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName) {
    TScrollingWinControl::ValidateRename(AComponent, CurName, NewName);
    if (FDesigner)
        FDesigner->CheckRename(AComponent, CurName, NewName);
}

// The form holds one counted reference to its designer. The new one is taken before the old one is
// released, and setting the same designer again changes no count.
void TCustomForm::SetDesigner(IDesignerHook *Value) {
    if (Value == FDesigner)
        return;
    if (Value)
        Value->_AddRef();
    IDesignerHook *old = FDesigner;
    FDesigner = Value;
    if (old)
        old->_Release();
    Invalidate();
}

// The canvas is made at the first use and then kept by the form. PaintWindow lends it a painter
// for the length of each paint.
TCanvas *TCustomForm::Canvas() {
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

// Frame ---------------------------------------------------------------------------------------------------------

// The frame of the border style: sizeable 4 px, fixed 3 px; caption 19 px (tool windows 16 px).
QMargins TCustomForm::FrameMargins() const {
    // An MDI child sits in a real frame widget, so its actual margins count instead of the fixed
    // numbers below.
    if (FMDIFrame)
        return FMDIFrame->contentsMargins();
    int frame = 0, caption = 0;
    switch (FBorderStyle) {
    case bsNone: return QMargins();
    case bsSingle:
    case bsDialog:
        frame = 3;
        caption = 19;
        break;
    case bsSizeable:
        frame = 4;
        caption = 19;
        break;
    case bsToolWindow:
        frame = 3;
        caption = 16;
        break;
    case bsSizeToolWin:
        frame = 4;
        caption = 16;
        break;
    }
    // The caption adds to the top only. A sizeable form has margins of 4 left, 23 top, 4 right and
    // 4 bottom, so 320 x 240 outside leaves 312 x 213 inside.
    return QMargins(frame, frame + caption, frame, frame);
}

QMargins TCustomForm::NonClientMargins() const {
    QMargins m;
    // These strips lie inside the window widget, between the frame and the client area. A menu
    // without items takes no room.
    if (FMenu && FMenu->ItemCount() > 0)
        m.setTop(19);
    if (FState->Bars[SB_VERT].Visible)
        m.setRight(17);
    if (FState->Bars[SB_HORZ].Visible)
        m.setBottom(17);
    return m;
}

// A form text holds the outer size while the form scrolls itself, else the client size.
bool TCustomForm::IsFormSizeStored() const {
    // A scroll range set by hand counts as well, even with AutoScroll off; either bar is enough.
    return FAutoScroll || FHorzScrollBar->Range() != 0 || FVertScrollBar->Range() != 0;
}

// Frame and inner strips are both taken off the outer size. A 320 x 240 sizeable form with a
// filled menu and a vertical bar keeps 312 - 17 = 295 by 213 - 19 = 194. A form smaller than its
// margins gets an empty rectangle, never a negative one.
TRect TCustomForm::GetClientRect() const {
    QMargins f = FrameMargins();
    QMargins m = NonClientMargins();
    int w = FWidth - f.left() - f.right() - m.left() - m.right();
    int h = FHeight - f.top() - f.bottom() - m.top() - m.bottom();
    return Bounds(0, 0, std::max(0, w), std::max(0, h));
}

// A visible window is asked for its real place; its widget starts inside the frame, so only the
// inner strips are added. Otherwise the place is worked out from the stored bounds: a sizeable
// form at 100, 50 without menu starts at 104, 73.
QPoint TCustomForm::ClientOriginQ() const {
    QMargins m = NonClientMargins();
    if (FHandle && FHandle->isVisible())
        return FHandle->mapToGlobal(QPoint(m.left(), m.top()));
    QMargins f = FrameMargins();
    return QPoint(FLeft + f.left() + m.left(), FTop + f.top() + m.top());
}

void TCustomForm::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    TScrollingWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomForm::ApplyBoundsToWindow() {
    if (!FHandle)
        return;
    // While a position change is under way its values win over the stored bounds.
    const TWindowPos *wp = PendingWindowPos();
    int x = wp ? wp->x : FLeft, y = wp ? wp->y : FTop, w = wp ? wp->cx : FWidth, h = wp ? wp->cy : FHeight;
    QMargins f = FrameMargins();
    // setGeometry on a visible widget can deliver move and resize events before it returns. The
    // flag marks them as coming from here and not from the user.
    FApplyingGeometry = true;
    // The MDI frame widget takes the outer rectangle. A top-level widget's geometry in Qt leaves
    // the frame out, so 100, 50, 320 x 240 on a sizeable form becomes 104, 73, 312 x 213.
    if (FMDIFrame)
        FMDIFrame->setGeometry(x, y, std::max(0, w), std::max(0, h));
    else
        FHandle->setGeometry(x + f.left(), y + f.top(), std::max(0, w - f.left() - f.right()),
                             std::max(0, h - f.top() - f.bottom()));
    // The menu bar fills the 19 pixels that NonClientMargins reserves at the top, so the two
    // numbers must stay equal. It has to be set again at each change, because its width follows
    // the window.
    if (FMenu && FMenu->MenuBar())
        FMenu->MenuBar()->setGeometry(0, 0, FHandle->width(), 19);
    FApplyingGeometry = false;
}

void TCustomForm::CreateParams(TCreateParams &Params) {
    // An MDI child needs a main form that is another form, has the fsMDIForm style and already has
    // its client window. The test comes first, so a refusal leaves Params untouched.
    if (IsMDIChildWindow()) {
        TCustomForm *main = Application->MainForm();
        if (!main || main == this || main->FormStyle() != fsMDIForm || !main->ClientHandle())
            throw EInvalidOperation(QStringLiteral("Cannot create form. No MDI forms are currently active"));
    }
    TScrollingWinControl::CreateParams(Params);
    // An assignment, not an addition: the style bits of the base class are dropped, since a form
    // is a top-level window and no child. The extended style is kept and only added to below.
    Params.Style = WS_CLIPCHILDREN;
    Params.WndParent = nullptr;
    switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    }
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin)
        Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (FBorderIcons.Contains(biSystemMenu))
        Params.Style |= WS_SYSMENU;
    if (FBorderIcons.Contains(biMinimize))
        Params.Style |= WS_MINIMIZEBOX;
    if (FBorderIcons.Contains(biMaximize))
        Params.Style |= WS_MAXIMIZEBOX;
    if (FFormStyle == fsStayOnTop)
        Params.ExStyle |= WS_EX_TOPMOST;
    Params.WindowClassStyle |= CS_DBLCLKS;
}


// Showing -------------------------------------------------------------------------------------------------------

void TCustomForm::SetVisible(bool v) {
    // Both flags must agree before the call is skipped. A form whose text said Visible has
    // FVisible set but is not showing yet, and a further SetVisible(true) must still get through.
    if (v == FVisible && FShowing == v)
        return;
    // Destruction and loading are exempt, since a child must be able to go out of sight while it
    // is torn down or read.
    if (!v && IsMDIChildWindow() && !ComponentState().Contains(csDestroying) && !ComponentState().Contains(csLoading))
        throw EInvalidOperation(QStringLiteral("Cannot hide an MDI Child Form"));
    // During loading only the wish is recorded, because the controls and handlers of the form may
    // not have been read yet.
    if (v && ComponentState().Contains(csLoading)) {
        FVisible = true;
        return;
    }
    FVisible = v;
    Perform(CM_VISIBLECHANGED, WPARAM(v));
    UpdateShowing();
}

void TCustomForm::UpdateShowing() {
    // The showing state is always worked out anew: the form wants to be visible, is neither
    // loading nor being destroyed, and its parent, if it has one, is showing.
    bool showing = FVisible && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying);
    if (FParent)
        showing = showing && FParent->Showing();
    // The window is made before OnShow, so a handler can already use it.
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        if (showing) {
            // fsShowing marks the time in which OnShow runs. If the handler raises, FShowing is
            // still false, so a later call tries again.
            FFormState.Include(fsShowing);
            try {
                DoShow();
            } catch (...) {
                FFormState.Exclude(fsShowing);
                throw;
            }
            FFormState.Exclude(fsShowing);
        } else {
            DoHide();
        }
        // Set before the children are visited, because a child's showing state depends on that of
        // its parent, as the FParent test above does.
        FShowing = showing;
        for (TControl *c : FControls)
            if (auto *w = dynamic_cast<TWinControl *>(c))
                w->UpdateShowing();
        Perform(CM_SHOWINGCHANGED);
    } else {
        // The children are visited even when the form's own state stays the same, since one of
        // them may have changed.
        for (TControl *c : FControls)
            if (auto *w = dynamic_cast<TWinControl *>(c))
                w->UpdateShowing();
    }
}

// A form is placed once; FPlaced makes later calls return at once, so a form shown again stays
// where it was moved. At design time it is never moved and the flag stays clear.
void TCustomForm::PlaceOnScreen() {
    if (FPlaced || IsDesigning())
        return;
    FPlaced = true;
    TRect area = Screen->WorkAreaRect();
    // Only the position changes, not the size. In an area of 1920 x 1080 at 0, 0 a 320 x 240 form
    // goes to 800, 420; one larger than the area gets a corner outside it.
    auto centerIn = [&](const QRect &r) {
        SetBounds(r.x() + (r.width() - FWidth) / 2, r.y() + (r.height() - FHeight) / 2, FWidth, FHeight);
    };
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: centerIn(RectToQRect(area)); break;
    // The main form itself, or a form in a program without one, is centred on the work area.
    case poMainFormCenter:
        if (TCustomForm *m = Application->MainForm(); m && m != this)
            centerIn(m->BoundsQRect());
        else
            centerIn(RectToQRect(area));
        break;
    // Falls back in steps: the owner if it is a form, then the main form if that is another one,
    // then the work area.
    case poOwnerFormCenter:
        if (auto *o = dynamic_cast<TCustomForm *>(Owner()))
            centerIn(o->BoundsQRect());
        else if (TCustomForm *m = Application->MainForm(); m && m != this)
            centerIn(m->BoundsQRect());
        else
            centerIn(RectToQRect(area));
        break;
    // These keep the bounds the form already has.
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly:
    case poDesigned: break;
    }
}


// Calling this on a form that is already visible still has an effect: SetVisible returns early,
// but the window comes to the front and is activated. Headless runs leave that part out.
void TCustomForm::Show() {
    SetVisible(true);
    if (FHandle && !QtApplicationIsHeadless()) {
        FHandle->raise();
        FHandle->activateWindow();
    }
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
    // True unless a handler changes it, so a form without OnCloseQuery can always be closed.
    bool canClose = true;
    // MDI children first, as the class library asks them.
    if (!IsDesigning())
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction &Action) {
    if (!IsDesigning())
        OnClose(this, Action);
}

void TCustomForm::Close() {
    // A modal form is not closed here. Setting the result wakes the test in the ShowModal loop,
    // which calls CloseModal, and the query is asked there; asking here too would ask twice.
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    // The action offered to OnClose: an MDI child is minimized if it has the minimize icon and
    // otherwise stays, any other form is hidden. The handler may replace it.
    TCloseAction action = FFormStyle == fsMDIChild ? (FBorderIcons.Contains(biMinimize) ? caMinimize : caNone) : caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form ends the program. It is hidden for caHide, while caFree does not
    // release it here.
    if (Application->MainForm() == this) {
        Application->Terminate();
        if (action == caHide)
            Hide();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    // Release defers the destruction, because Close may have been called from a handler of this
    // very form.
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::CloseModal() {
    // Starts as caNone, so a refused query ends in the same branch as a handler that answers
    // caNone.
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    switch (action) {
    // Taking the result back to mrNone is how a refusal reaches ShowModal, whose loop then goes
    // on. For other actions the result stands and the loop ends.
    case caNone: FModalResult = mrNone; break;
    case caFree: Release(); break;
    default: break;
    }
}

TModalResult TCustomForm::ShowModal() {
    // The form has to be hidden, enabled and not modal already; a form that is visible must be
    // hidden before it can be shown this way.
    if (FVisible || !FEnabled || FFormState.Contains(fsModal))
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    // A control in the middle of a drag would keep the mouse from the modal form, so it is told to
    // stop before the capture is taken away.
    if (TControl *cap = GetCaptureControl())
        cap->Perform(WM_CANCELMODE);
    SetCaptureControl(nullptr);
    FFormState.Include(fsModal);
    FModalResult = mrNone;
    Application->ModalStarted();
    // Read before Show, which makes this form the active one.
    TCustomForm *activeBefore = Screen->ActiveForm();
    HandleNeeded();
    // Must come before Show: Qt ignores a change of modality on a window that is already visible.
    FHandle->setWindowModality(Qt::ApplicationModal);
    // Undoes the modal state on each way out, including an exception from OnShow or from a message
    // handler. It runs after the Hide below, so the earlier form is activated when this one is
    // already gone, and only if it is still visible and has a window.
    struct TEnd {
        TCustomForm *F;
        TCustomForm *Before;
        ~TEnd() {
            F->FFormState.Exclude(fsModal);
            Application->ModalFinished();
            if (F->FHandle)
                F->FHandle->setWindowModality(Qt::NonModal);
            if (Before && Before != F && Before->Visible() && Before->HandleAllocated())
                Before->FHandle->activateWindow();
        }
    } end{this, activeBefore};
    Show();
    // Turns null when the window is destroyed during the loop. The loop then ends even without a
    // result, and Hide is left out.
    QPointer<QWidget> guard = FHandle;
    while (true) {
        Application->HandleMessage();
        // The end of the program counts as a cancel, so the loop does not wait for the user.
        if (Application->Terminated())
            FModalResult = mrCancel;
        // Tested twice, because CloseModal may have set the result back to mrNone.
        if (FModalResult != mrNone) {
            CloseModal();
            if (FModalResult != mrNone)
                break;
        }
        if (!guard)
            break;
    }
    // Copied before Hide, since an OnHide handler could change the field.
    TModalResult result = FModalResult;
    if (guard)
        Hide();
    return result;
}

// The object stays alive until the application carries out the deferred free. The flag keeps a
// second call from handing the same form over again.
void TCustomForm::Release() {
    if (FReleasing)
        return;
    FReleasing = true;
    Application->DeferFree(this);
}

// Focus and activation ----------------------------------------------------------------------------------------

void TCustomForm::SetFocus() {
    if (!FVisible || !FEnabled)
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    // The focus goes to the active control if it has a window, otherwise to the form's own window.
    if (FHandle) {
        FHandle->activateWindow();
        if (FActiveControl && FActiveControl->HandleAllocated())
            FActiveControl->Handle()->setFocus(Qt::OtherFocusReason);
        else
            FHandle->setFocus(Qt::OtherFocusReason);
    }
}

void TCustomForm::SetActiveControl(TWinControl *Control) {
    if (Control == FActiveControl)
        return;
    // Null is allowed and clears the active control. Any other value must have a parent and lie on
    // this form, which rules out the form itself.
    if (Control && (!Control->Parent() || GetParentForm(Control) != this))
        throw EInvalidOperation(QStringLiteral("Invalid ActiveControl value"));
    // While loading or designing the choice is only stored; no focus moves and CanFocus is not
    // asked.
    if (ComponentState().Contains(csLoading) || IsDesigning()) {
        FActiveControl = Control;
        return;
    }
    // Before the form is showing its controls may not be able to take the focus yet, so the test
    // is left out then.
    if (Control && !Control->CanFocus() && FShowing)
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    FActiveControl = Control;
    // On an inactive form the choice just waits; SetActive moves the keyboard focus when the form
    // is activated.
    if (FActive && Control && Control->HandleAllocated())
        Control->Handle()->setFocus(Qt::OtherFocusReason);
}

void TCustomForm::FocusControl(TWinControl *Control) {
    // Read before SetActiveControl, which has already moved the focus if the form was active.
    bool wasActive = FActive;
    SetActiveControl(Control);
    if (!wasActive && Control && Control->HandleAllocated() && FShowing) {
        // Covers a form whose window is active in Qt while FActive is still false. A headless run
        // has no need of an active window.
        if (QtApplicationIsHeadless() || QApplication::activeWindow() == FHandle)
            Control->Handle()->setFocus(Qt::OtherFocusReason);
    }
}

// The focused control changes: CM_EXIT up from the old one to the common parent, CM_ENTER down to the new one.
// A handler that moves the focus elsewhere (or raises) refuses the change.
bool TCustomForm::SetFocusedControl(TWinControl *Control) {
    if (IsDesigning())
        return false;
    // Moving the focus can lead back here for the same control. The outer call is still at work,
    // so the inner one just agrees.
    if (Control->ControlState().Contains(csFocusing))
        return true;
    if (FActiveControl && FActiveControl != Control)
        FActiveControl->Perform(CM_CANCELMODE, 0, LPARAM(Control));
    // The focus on the form itself is stored as no active control.
    if (Control != this)
        FActiveControl = Control;
    else
        FActiveControl = nullptr;
    Screen->SetActiveControl(Control);
    Screen->SetActiveForm(this);
    TControlState st = Control->ControlState();
    Control->SetControlState(st + TControlState{csFocusing});
    // Clears csFocusing on each way out; if it stayed set, later calls for this control would
    // return at the test above without doing anything.
    struct TUnfocus {
        TWinControl *C;
        ~TUnfocus() { C->SetControlState(C->ControlState() - TControlState{csFocusing}); }
    } unfocus{Control};
    // On the first focus the path starts at the form, so no control gets a CM_EXIT.
    if (!FFocusedControl)
        FFocusedControl = this;
    // Example: from an edit A on panel P1 to an edit B on panel P2 of the same form. A and then P1
    // get CM_EXIT, the form contains B and ends the climb, then P2 and B get CM_ENTER.
    if (FFocusedControl != Control) {
        while (FFocusedControl && !FFocusedControl->ContainsControl(Control)) {
            TWinControl *leaving = FFocusedControl;
            try {
                leaving->Perform(CM_EXIT);
            } catch (...) {
                // Refused by an exception: the focus goes back.
                FActiveControl = leaving;
                // Delayed to the next turn of the event loop, because the present focus change is
                // still running. The window may be gone by then, hence the guarded pointer.
                if (leaving->HandleAllocated())
                    QTimer::singleShot(0, leaving->HandleIfAllocated(), [w = QPointer<QWidget>(leaving->HandleIfAllocated())] {
                        if (w)
                            w->setFocus(Qt::OtherFocusReason);
                    });
                throw;
            }
            if (FActiveControl != Control && FActiveControl != leaving) {
                return false; // the handler moved the focus
            }
            if (leaving->HandleAllocated() && FindControl(QApplication::focusWidget()) == leaving)
                return false; // the handler set the focus back
            // The path goes up one level only after the handler has let go, so after a refusal it
            // still names the control that did not leave.
            FFocusedControl = leaving->Parent();
        }
        // Collected from the new control upwards and then walked backwards, so a container is
        // entered before what it holds.
        std::vector<TWinControl *> chain;
        for (TWinControl *c = Control; c && c != FFocusedControl; c = c->Parent())
            chain.push_back(c);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            FFocusedControl = *it;
            FFocusedControl->Perform(CM_ENTER);
            // An enter handler that moves the focus ends the walk; the controls further in get no
            // CM_ENTER from this call.
            if (FActiveControl != Control)
                return false;
        }
        // Each scrolling ancestor brings the control into view, the innermost first, so that
        // nested scroll boxes all end up right.
        for (TWinControl *p = Control->Parent(); p; p = p->Parent())
            if (auto *s = dynamic_cast<TScrollingWinControl *>(p))
                s->ScrollInView(Control);
        Perform(CM_FOCUSCHANGED, 0, LPARAM(Control));
    }
    return true;
}

// The focus path moves up to the parent only when the control is being removed. Otherwise it
// stays, so the control still gets its CM_EXIT at the next focus change.
void TCustomForm::DefocusControl(TWinControl *Control, bool Removing) {
    if (Removing && Control->ContainsControl(FFocusedControl))
        FFocusedControl = Control->Parent();
    if (Control->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
}

// Has to run while Control still has its parent. Afterwards the screen and the form hold no focus
// pointer to the control or to anything inside it.
void TCustomForm::ControlRemoving(TWinControl *Control) {
    if (GScreen && Control->ContainsControl(GScreen->ActiveControl()))
        GScreen->SetActiveControl(nullptr);
    if (Control->ContainsControl(FFocusedControl))
        FFocusedControl = Control->Parent();
    if (Control->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
    if (Control->ContainsControl(FLastActiveControl))
        FLastActiveControl = nullptr;
}

void TCustomForm::SendCancelMode(TControl *Sender) {
    if (FActive && FActiveControl)
        FActiveControl->Perform(CM_CANCELMODE, 0, LPARAM(Sender));
}

void TCustomForm::MouseWheelHandler(TMessage &Message) {
    // The wheel follows the focus, not the mouse position. The form handles it itself when no
    // control on it has the focus.
    if (FFocusedControl && FFocusedControl != this)
        Message.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

// Asked in turn: the OnShortCut handler, the main menu, then the action lists the form owns. The
// first to take the key ends the search, and at design time none is asked.
bool TCustomForm::IsShortCut(TMessage &Message) {
    if (IsDesigning())
        return false;
    bool handled = false;
    if (!IsDesigning())
        OnShortCut(Message, handled);
    if (handled)
        return true;
    if (FMenu && FMenu->IsShortCut(Message))
        return true;
    // Action lists of the form.
    for (Integer i = 0; i < ComponentCount(); ++i)
        if (auto *al = dynamic_cast<TCustomActionList *>(Components(i)))
            if (al->IsShortCut(Message))
                return true;
    return false;
}

void TCustomForm::SetActive(bool Value) {
    // The flag and the screen's active form are set before Activate, so an OnActivate handler sees
    // the new state.
    FActive = Value;
    if (Value) {
        Screen->SetActiveForm(this);
        // Without a chosen control the first one in tab order is taken.
        if (!FActiveControl && !IsDesigning())
            FActiveControl = FindNextControl(nullptr, true, true, false);
        Activate();
        // Comes after Activate, so a handler that picks another active control decides where the
        // focus goes.
        if (FActiveControl && FActiveControl->HandleAllocated() && !IsDesigning())
            FActiveControl->Handle()->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        // A drag on this form is cancelled before OnDeactivate, as the mouse release may go to
        // another window.
        if (TControl *cap = GetCaptureControl(); cap && GetParentForm(cap) == this)
            cap->Perform(WM_CANCELMODE);
        Deactivate();
    }
}

// This method and those down to Paint run the program's handlers, and at design time they stay
// silent, so a form being edited never runs its own code.
void TCustomForm::Activate() {
    if (!IsDesigning())
        OnActivate(this);
}
void TCustomForm::Deactivate() {
    if (!IsDesigning())
        OnDeactivate(this);
}
void TCustomForm::DoCreate() {
    if (!IsDesigning())
        OnCreate(this);
}
void TCustomForm::DoDestroy() {
    if (!IsDesigning())
        OnDestroy(this);
}
void TCustomForm::DoShow() {
    if (!IsDesigning())
        OnShow(this);
}
void TCustomForm::DoHide() {
    if (!IsDesigning())
        OnHide(this);
}
void TCustomForm::Paint() {
    if (!IsDesigning())
        OnPaint(this);
}

// The painter is valid only during this call, so the canvas must be detached on both ways out.
// With a designer attached the design grid is drawn in place of Paint.
void TCustomForm::PaintWindow(QPainter *Painter, const QRect &Clip) {
    TCanvas *c = Canvas();
    QtBridge::AttachCanvas(c, Painter, Clip);
    try {
        if (FDesigner)
            FDesigner->PaintDesignGrid();
        else
            Paint();
    } catch (...) {
        QtBridge::DetachCanvas(c);
        throw;
    }
    QtBridge::DetachCanvas(c);
}

// Visits only the action lists the form owns directly, not those of a component inside it.
void TCustomForm::UpdateActions() {
    for (Integer i = 0; i < ComponentCount(); ++i)
        if (auto *al = dynamic_cast<TCustomActionList *>(Components(i)))
            al->UpdateActions();
    if (FMenu)
        FMenu->UpdateItems();
}

// Messages ------------------------------------------------------------------------------------------------------

void TCustomForm::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_CLOSE: Close(); return;
    case WM_MDIACTIVATE:
        if (FFormStyle == fsMDIChild) {
            // LParam holds the child that becomes active, so the child left behind gets false. The
            // FHandle test keeps a null LParam from matching a form without a window, and the
            // comparison with FActive avoids repeated activation events.
            const bool active = HWND(M.LParam) == FHandle && FHandle;
            if (active != FActive)
                SetActive(active);
        }
        return;
    case WM_ACTIVATE:
        SetActive(M.WParamLo() != WA_INACTIVE);
        // Sent after the state has changed; the form itself takes no further action on the two
        // messages below.
        Perform(M.WParamLo() != WA_INACTIVE ? CM_ACTIVATE : CM_DEACTIVATE);
        return;
    case CM_ACTIVATE:
    case CM_DEACTIVATE: return;
    case CM_DIALOGKEY: {
        TShiftState shift = KeyDataToShiftState(LongInt(M.LParam));
        switch (M.WParamLo()) {
        case VK_TAB:
            // Tab walks through the tab stops and Shift reverses it. With Ctrl or Alt the key is
            // left to the base class.
            if (!shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
                SelectNext(FActiveControl, !shift.Contains(ssShift), true);
                M.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // Arrow keys move among the controls of the same parent and, unlike Tab, do not ask
            // for a tab stop. Right and Down go forward, Left and Up back.
            if (FActiveControl && FActiveControl->Parent()) {
                const bool forward = M.WParamLo() == VK_RIGHT || M.WParamLo() == VK_DOWN;
                FActiveControl->Parent()->SelectNext(FActiveControl, forward, false);
                M.Result = 1;
                return;
            }
            break;
        default: break;
        }
        TScrollingWinControl::Dispatch(M);
        return;
    }
    case WM_PAINT:
        PaintHandler(M);
        return;
    case WM_SIZE:
        TScrollingWinControl::Dispatch(M);
        return;
    default: TScrollingWinControl::Dispatch(M);
    }
}

void TCustomForm::DefaultHandler(TMessage &M) {
    switch (M.Msg) {
    // Dispatch has already done the closing through Close, which may have refused. The default
    // treatment of WM_CLOSE in Windows is to destroy the window, so it must not get that far.
    case WM_CLOSE: return;
    default: TScrollingWinControl::DefaultHandler(M);
    }
}


// ---------------------------------------------------------------------------------------------------------------
// TDataModule.

QV_PUBLISHED(TDataModule) {
    P.Bool("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::SetOldCreateOrder);
    P.Event("OnCreate", &TDataModule::OnCreate);
    P.Event("OnDestroy", &TDataModule::OnDestroy);
}

// The same pair as for forms: the unnamed Integer is not used, and the text is read in
// AfterConstruction.
TDataModule::TDataModule(TComponent *AOwner) : TDataModule(AOwner, 0) {}
TDataModule::TDataModule(TComponent *AOwner, Integer) : TComponent(AOwner) {
    EnsureQtApplication();
    Screen->AddDataModule(this);
    AddRootComponent(this);
}
// As for a form, the text of the exact class is read before OnCreate, so the handler finds the
// components in place. A class without a registered text just gets the event.
void TDataModule::AfterConstruction() {
    TComponent::AfterConstruction();
    auto it = FormResources().find(ClassType());
    if (it != FormResources().end())
        ReadComponentResFromText(it->second, this);
    DoCreate();
}
// OnDestroy runs before the base class begins its work, while the owned components can still be
// used.
void TDataModule::BeforeDestruction() {
    DoDestroy();
    TComponent::BeforeDestruction();
}
TDataModule::~TDataModule() {
    if (GScreen)
        GScreen->RemoveDataModule(this);
    RemoveRootComponent(this);
}
void TDataModule::DoCreate() {
    if (!ComponentState().Contains(csDesigning))
        OnCreate(this);
}
void TDataModule::DoDestroy() {
    if (!ComponentState().Contains(csDesigning))
        OnDestroy(this);
}
void TDataModule::DefineProperties(TFiler *Filer) {
    TComponent::DefineProperties(Filer);
    auto *anc = dynamic_cast<TDataModule *>(Filer->Ancestor());
    // Without an ancestor the size is always written. With one, a difference in either number
    // writes both: 150 x 300 against an ancestor of 150 x 215 stores Width as well as Height.
    const bool store = !anc || anc->FDesignSize.X != FDesignSize.X || anc->FDesignSize.Y != FDesignSize.Y;
    Filer->DefineProperty(
        QStringLiteral("Height"), [this](TReader *R) { FDesignSize.Y = R->ReadInteger(); },
        [this](TWriter *W) { W->WriteInteger(FDesignSize.Y); }, store);
    Filer->DefineProperty(
        QStringLiteral("Width"), [this](TReader *R) { FDesignSize.X = R->ReadInteger(); },
        [this](TWriter *W) { W->WriteInteger(FDesignSize.X); }, store);
    // The offset is not compared with the ancestor; it is written as a pair as soon as one number
    // is not zero.
    const bool storeOffset = FDesignOffset.X != 0 || FDesignOffset.Y != 0;
    Filer->DefineProperty(
        QStringLiteral("HorizontalOffset"), [this](TReader *R) { FDesignOffset.X = R->ReadInteger(); },
        [this](TWriter *W) { W->WriteInteger(FDesignOffset.X); }, storeOffset);
    Filer->DefineProperty(
        QStringLiteral("VerticalOffset"), [this](TReader *R) { FDesignOffset.Y = R->ReadInteger(); },
        [this](TWriter *W) { W->WriteInteger(FDesignOffset.Y); }, storeOffset);
}

void TDataModule::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    TComponent::GetChildren(Proc, Root);
    // A component that has a parent is left for that parent to report, as in the form's
    // GetChildren.
    for (Integer i = 0; i < ComponentCount(); ++i)
        if (!Components(i)->HasParent())
            Proc(Components(i));
}

