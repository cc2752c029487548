#include "platform/vcl/Forms.h"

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

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <map>

QV_UNIT(Forms)

// ---------------------------------------------------------------------------------------------------------------
// The Qt application and the globals.

namespace {
int GArgc = 1;
char GArg0[] = "qorvex";
char *GArgv[] = {GArg0, nullptr};
TApplication *GApplication = nullptr;
TScreen *GScreen = nullptr;
} // namespace

void EnsureQtApplication() {
    if (QCoreApplication::instance()) {
        RegisterStandardClasses();
        return;
    }
    static QByteArray exe = [] {
        QFile f(QStringLiteral("/proc/self/exe"));
        QFileInfo fi(QStringLiteral("/proc/self/exe"));
        return fi.symLinkTarget().toLocal8Bit();
    }();
    if (!exe.isEmpty())
        GArgv[0] = exe.data();
    QtBridge::NewApplication(GArgc, GArgv);
    RegisterStandardClasses();
}

bool QtApplicationIsHeadless() {
    EnsureQtApplication();
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

TApplication *TApplicationRef::operator->() const { return *this; }
TApplicationRef::operator TApplication *() const {
    if (!GApplication) {
        EnsureQtApplication();
        GApplication = new TApplication(nullptr);
    }
    return GApplication;
}
TScreen *TScreenRef::operator->() const { return *this; }
TScreenRef::operator TScreen *() const {
    if (!GScreen) {
        EnsureQtApplication();
        GScreen = new TScreen(nullptr);
    }
    return GScreen;
}
TApplicationRef Application;
TScreenRef Screen;

// ---------------------------------------------------------------------------------------------------------------
// TControlScrollBar / TScrollingWinControl.

QV_PUBLISHED(TControlScrollBar) {
    P.Int("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement, 8);
    P.Int("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin, 0);
    P.Int("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition, 0);
    P.Int("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange, 0).Stored(&TControlScrollBar::IsRangeStored);
    P.Bool("Smooth", &TControlScrollBar::Smooth, &TControlScrollBar::SetSmooth, false);
    P.Bool("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking, false);
    P.Bool("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible, true);
}

void TControlScrollBar::Assign(TPersistent *Source) {
    if (auto *s = dynamic_cast<TControlScrollBar *>(Source)) {
        FIncrement = s->FIncrement;
        FMargin = s->FMargin;
        FRange = s->FRange;
        FSmooth = s->FSmooth;
        FTracking = s->FTracking;
        FVisible = s->FVisible;
        SetPosition(s->FPosition);
        return;
    }
    TPersistent::Assign(Source);
}

void TControlScrollBar::SetPosition(Integer v) {
    Integer maxPos = std::max(0, FRange - (FKind == sbHorizontal ? (FControl ? FControl->ClientWidth() : 0)
                                                                  : (FControl ? FControl->ClientHeight() : 0)));
    if (FControl && FControl->ComponentState().Contains(csReading))
        maxPos = std::max(maxPos, v);
    v = std::clamp(v, 0, std::max(0, maxPos));
    if (v == FPosition)
        return;
    Integer old = FPosition;
    FPosition = v;
    if (auto *s = dynamic_cast<TScrollingWinControl *>(FControl)) {
        if (FKind == sbHorizontal)
            s->ScrollBy(old - v, 0);
        else
            s->ScrollBy(0, old - v);
    }
    Update();
}

void TControlScrollBar::SetRange(Integer v) {
    FRange = std::max(0, v);
    FAutoRange = false;
    Update();
}

void TControlScrollBar::SetVisible(bool v) {
    FVisible = v;
    Update();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    if (!FControl || !FVisible)
        return false;
    Integer client = FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
    return FRange > client;
}

void TControlScrollBar::Update() {
    if (!FControl || !FControl->HandleAllocated())
        return;
    TScrollInfo si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    bool show = FVisible && FRange > 0;
    Integer client = FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
    si.nMax = show ? FRange - 1 : 0;
    si.nPage = show ? Cardinal(client + 1 > 0 ? client + 1 : 0) : 0;
    si.nPos = FPosition;
    SetScrollInfo(FControl->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, si, true);
}

void TControlScrollBar::ScrollMessage(TMessage &M) {
    Integer client = FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
    Integer page = std::max(1, client * 9 / 10);
    switch (M.WParamLo()) {
    case SB_LINEUP: SetPosition(FPosition - FIncrement); break;
    case SB_LINEDOWN: SetPosition(FPosition + FIncrement); break;
    case SB_PAGEUP: SetPosition(FPosition - page); break;
    case SB_PAGEDOWN: SetPosition(FPosition + page); break;
    case SB_THUMBPOSITION: SetPosition(SmallInt(M.WParamHi())); break;
    case SB_THUMBTRACK:
        if (FTracking)
            SetPosition(SmallInt(M.WParamHi()));
        break;
    case SB_TOP: SetPosition(0); break;
    case SB_BOTTOM: SetPosition(FRange); break;
    default: break;
    }
}

QV_PUBLISHED(TScrollingWinControl) {}

TScrollingWinControl::TScrollingWinControl(TComponent *AOwner)
    : TWinControl(AOwner), FHorzScrollBar(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, sbVertical)) {
    FControlStyle.Include(csAcceptsControls);
}
TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool v) {
    if (v == FAutoScroll)
        return;
    FAutoScroll = v;
    if (v) {
        FHorzScrollBar->FAutoRange = true;
        FVertScrollBar->FAutoRange = true;
    }
    UpdateScrollBars();
}

void TScrollingWinControl::ScrollBy(Integer DeltaX, Integer DeltaY) {
    DisableAlign();
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
    }
    --FAlignLevel;
    Invalidate();
}

void TScrollingWinControl::UpdateScrollBars() {
    if (FUpdatingScrollBars || !FAutoScroll || ComponentState().Contains(csLoading))
        return;
    FUpdatingScrollBars = true;
    Integer right = 0, bottom = 0;
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl *c = Controls(i);
        if (!c->IsVisibleAtRuntimeOrDesign() || c->Align() != alNone)
            continue;
        right = std::max(right, c->Left() + c->Width() + FHorzScrollBar->Position());
        bottom = std::max(bottom, c->Top() + c->Height() + FVertScrollBar->Position());
    }
    if (FHorzScrollBar->FAutoRange) {
        FHorzScrollBar->SetRange(right + FHorzScrollBar->Margin());
        FHorzScrollBar->FAutoRange = true;
    }
    if (FVertScrollBar->FAutoRange) {
        FVertScrollBar->SetRange(bottom + FVertScrollBar->Margin());
        FVertScrollBar->FAutoRange = true;
    }
    FUpdatingScrollBars = false;
}

void TScrollingWinControl::AlignControls(TControl *AControl, TRect &Rect) {
    TWinControl::AlignControls(AControl, Rect);
    UpdateScrollBars();
}

void TScrollingWinControl::ScrollInView(TControl *AControl) {
    if (!AControl || !FAutoScroll)
        return;
    if (AControl->Left() < 0)
        FHorzScrollBar->SetPosition(FHorzScrollBar->Position() + AControl->Left());
    else if (AControl->Left() + AControl->Width() > ClientWidth())
        FHorzScrollBar->SetPosition(FHorzScrollBar->Position() + AControl->Left() + AControl->Width() - ClientWidth());
    if (AControl->Top() < 0)
        FVertScrollBar->SetPosition(FVertScrollBar->Position() + AControl->Top());
    else if (AControl->Top() + AControl->Height() > ClientHeight())
        FVertScrollBar->SetPosition(FVertScrollBar->Position() + AControl->Top() + AControl->Height() - ClientHeight());
}

void TScrollingWinControl::Dispatch(TMessage &M) {
    switch (M.Msg) {
    case WM_HSCROLL:
        if (FAutoScroll || FHorzScrollBar->Range() > 0) {
            FHorzScrollBar->ScrollMessage(M);
            return;
        }
        break;
    case WM_VSCROLL:
        if (FAutoScroll || FVertScrollBar->Range() > 0) {
            FVertScrollBar->ScrollMessage(M);
            return;
        }
        break;
    case WM_SIZE:
        TWinControl::Dispatch(M);
        if (!FUpdatingScrollBars) {
            FHorzScrollBar->Update();
            FVertScrollBar->Update();
        }
        return;
    default: break;
    }
    TWinControl::Dispatch(M);
}

QV_PUBLISHED(TScrollBox) {
    PublishCommon(P, "Align Color ParentColor TabStop OnCanResize OnClick OnDblClick OnResize " QV_COMMON_WIN, clBtnFace,
                  TOwnProps{
        {"AutoScroll", [&] { P.Bool("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll, true); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle); }},
        {"HorzScrollBar", [&] { P.Object("HorzScrollBar", &TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar); }},
        {"VertScrollBar", [&] { P.Object("VertScrollBar", &TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar); }},
                  });
}

TScrollBox::TScrollBox(TComponent *AOwner) : TScrollingWinControl(AOwner) {
    SetBounds(0, 0, 185, 41);
    FColor = clBtnFace;
    FParentColor = true;
    FAutoScroll = true;
    FHorzScrollBar->FAutoRange = FVertScrollBar->FAutoRange = true;
}
void TScrollBox::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
}
void TScrollBox::CreateParams(TCreateParams &Params) {
    TScrollingWinControl::CreateParams(Params);
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// ---------------------------------------------------------------------------------------------------------------
// Form texts.

void ReadComponentResFromText(const QString &Text, TComponent *Root) {
    QByteArray binary = ObjectTextToBinary(Text);
    TMemoryStream stream(binary);
    stream.ReadComponent(Root);
}

QString WriteComponentResToText(TComponent *Root) {
    TMemoryStream stream;
    stream.WriteComponent(Root);
    return ObjectBinaryToText(stream.Bytes());
}

// ---------------------------------------------------------------------------------------------------------------
// Form resources: the form text a form class reads when it is made.

namespace {
std::map<TClass, QString> &FormResources() {
    static std::map<TClass, QString> m;
    return m;
}
} // namespace

void TCustomForm::RegisterFormResource(TClass FormClass, const QString &FormText) { FormResources()[FormClass] = FormText; }

// ---------------------------------------------------------------------------------------------------------------
// TCustomForm.

QV_PUBLISHED(TCustomForm) {}

// The published properties of a form, as form texts of the class library write them.
QV_PUBLISHED(TForm) {
    P.Int("Width", &TControl::Width, &TControl::SetWidth).Stored(&TCustomForm::IsFormSizeStored);
    P.Int("Height", &TControl::Height, &TControl::SetHeight).Stored(&TCustomForm::IsFormSizeStored);
    P.Prop("ActiveControl", TWinControl::ClassInfo()->TypeInfo(), &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    P.Enum("Align", &TControl::Align, &TControl::SetAlign, alNone);
    P.Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, TAnchors{akLeft, akTop});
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

TCustomForm::TCustomForm(TComponent *AOwner) : TCustomForm(AOwner, 0) {}

TCustomForm::TCustomForm(TComponent *AOwner, Integer) : TScrollingWinControl(AOwner), FIcon(std::make_unique<TIcon>()) {
    EnsureQtApplication();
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
    Screen->AddForm(this);
    AddRootComponent(this);
}

void TCustomForm::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    auto it = FormResources().find(ClassType());
    try {
        if (it != FormResources().end())
            ReadComponentResFromText(it->second, this);
        FFormState.Exclude(fsCreating);
        DoCreate();
    } catch (...) {
        FFormState.Exclude(fsCreating);
        throw;
    }
}

void TCustomForm::BeforeDestruction() {
    if (Application->MainForm() == this)
        Application->SetMainForm(nullptr);
    DoDestroy();
    SetDesigner(nullptr);
    TScrollingWinControl::BeforeDestruction();
}

namespace {
QObject *MDIFrameFilter();
}

TCustomForm::~TCustomForm() {
    if (FClientArea)
        for (TCustomForm *f : MDIChildList())
            f->DestroyHandle();
    if (FMDIFrame) {
        FMDIFrame->removeEventFilter(MDIFrameFilter());
        FMDIFrame->setProperty("qvForm", QVariant());
        FMDIFrame->hide();
        FMDIFrame->deleteLater();
    }
    if (GScreen)
        GScreen->RemoveForm(this);
    RemoveRootComponent(this);
    if (FDesigner) {
        IDesignerHook *d = FDesigner;
        FDesigner = nullptr;
        d->_Release();
    }
}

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
        if (!c->HasParent())
            Proc(c);
    }
}

void TCustomForm::Notification(TComponent *AComponent, TOperation Operation) {
    TScrollingWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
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

TCanvas *TCustomForm::Canvas() {
    if (!FCanvas)
        FCanvas = QtBridge::MakeControlCanvas(this);
    return FCanvas.get();
}

// Frame ---------------------------------------------------------------------------------------------------------

// The frame of the border style: sizeable 4 px, fixed 3 px; caption 19 px (tool windows 16 px).
QMargins TCustomForm::FrameMargins() const {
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
    return QMargins(frame, frame + caption, frame, frame);
}

QMargins TCustomForm::NonClientMargins() const {
    QMargins m;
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
    return FAutoScroll || FHorzScrollBar->Range() != 0 || FVertScrollBar->Range() != 0;
}

TRect TCustomForm::GetClientRect() const {
    QMargins f = FrameMargins();
    QMargins m = NonClientMargins();
    int w = FWidth - f.left() - f.right() - m.left() - m.right();
    int h = FHeight - f.top() - f.bottom() - m.top() - m.bottom();
    return Bounds(0, 0, std::max(0, w), std::max(0, h));
}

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
    const TWindowPos *wp = PendingWindowPos();
    int x = wp ? wp->x : FLeft, y = wp ? wp->y : FTop, w = wp ? wp->cx : FWidth, h = wp ? wp->cy : FHeight;
    QMargins f = FrameMargins();
    FApplyingGeometry = true;
    if (FMDIFrame)
        FMDIFrame->setGeometry(x, y, std::max(0, w), std::max(0, h));
    else
        FHandle->setGeometry(x + f.left(), y + f.top(), std::max(0, w - f.left() - f.right()),
                             std::max(0, h - f.top() - f.bottom()));
    if (FMenu && FMenu->MenuBar())
        FMenu->MenuBar()->setGeometry(0, 0, FHandle->width(), 19);
    FApplyingGeometry = false;
}

void TCustomForm::CreateParams(TCreateParams &Params) {
    if (IsMDIChildWindow()) {
        TCustomForm *main = Application->MainForm();
        if (!main || main == this || main->FormStyle() != fsMDIForm || !main->ClientHandle())
            throw EInvalidOperation(QStringLiteral("Cannot create form. No MDI forms are currently active"));
    }
    TScrollingWinControl::CreateParams(Params);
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

QWidget *TCustomForm::CreateWidget(const TCreateParams &) { return new QtBridge::TWindow<QWidget>(this, nullptr, Qt::Window); }

void TCustomForm::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    if (IsMDIChildWindow()) {
        // A window inside the main form's client window, framed there.
        auto *area = qobject_cast<QMdiArea *>(Application->MainForm()->ClientHandle());
        Qt::WindowFlags sf = Qt::SubWindow | Qt::WindowTitleHint;
        if (Params.Style & WS_SYSMENU)
            sf |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (Params.Style & WS_MINIMIZEBOX)
            sf |= Qt::WindowMinimizeButtonHint;
        if (Params.Style & WS_MAXIMIZEBOX)
            sf |= Qt::WindowMaximizeButtonHint;
        W->setWindowFlags(Qt::Widget);
        QMdiSubWindow *frame = area->addSubWindow(W, sf);
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        frame->setWindowTitle(FText);
        frame->installEventFilter(MDIFrameFilter());
        frame->setProperty("qvForm", QVariant::fromValue(static_cast<void *>(this)));
        FMDIFrame = frame;
        if (FMenu && !IsDesigning())
            FMenu->AttachTo(W);
        TScrollingWinControl::ApplyParamsToWidget(W, Params);
        return;
    }
    Qt::WindowFlags f = Qt::Window;
    if (Params.ExStyle & WS_EX_TOOLWINDOW)
        f = Qt::Tool;
    if (FBorderStyle == bsNone)
        f |= Qt::FramelessWindowHint;
    else {
        f |= Qt::WindowTitleHint;
        if (Params.Style & WS_SYSMENU)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (Params.Style & WS_MINIMIZEBOX)
            f |= Qt::WindowMinimizeButtonHint;
        if ((Params.Style & WS_MAXIMIZEBOX) && FBorderStyle != bsDialog)
            f |= Qt::WindowMaximizeButtonHint;
        if (FBorderIcons.Contains(biHelp))
            f |= Qt::WindowContextHelpButtonHint;
        if (!(Params.Style & WS_THICKFRAME))
            f |= Qt::MSWindowsFixedSizeDialogHint;
    }
    if (Params.ExStyle & WS_EX_TOPMOST)
        f |= Qt::WindowStaysOnTopHint;
    W->setWindowFlags(f);
    W->setWindowTitle(FText);
    if (FMenu && !IsDesigning()) {
        FMenu->AttachTo(W);
        if (FMenu->MenuBar())
            FMenu->MenuBar()->setGeometry(0, 0, std::max(0, FWidth - FrameMargins().left() - FrameMargins().right()), 19);
    }
    if (!FRegion.isEmpty())
        W->setMask(FRegion);
    TScrollingWinControl::ApplyParamsToWidget(W, Params);
    if (IsDesigning())
        W->setFocusPolicy(Qt::StrongFocus);
    if (FFormStyle == fsMDIForm && !IsDesigning()) {
        auto *area = new QMdiArea();
        area->setProperty(QtBridge::ForeignWidgetProperty, true);
        area->setBackground(ColorToQColor(clAppWorkSpace));
        QPalette pal = area->palette();
        pal.setColor(QPalette::Dark, ColorToQColor(clBtnShadow));
        pal.setColor(QPalette::Light, ColorToQColor(clBtnHighlight));
        pal.setColor(QPalette::Shadow, ColorToQColor(cl3DDkShadow));
        pal.setColor(QPalette::Midlight, ColorToQColor(cl3DLight));
        area->setPalette(pal);
        area->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        area->setParent(W);
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [this](QMdiSubWindow *s) {
            QtBridge::Guard([&] { MDIActivated(s); });
        });
        FClientArea = area;
        area->show();
        Realign();
    }
}

// MDI ----------------------------------------------------------------------------------------------------------

namespace {
// Hands an MDI child's frame events to its form.
class TMDIFrameFilter : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (auto *f = static_cast<TCustomForm *>(o->property("qvForm").value<void *>()))
            QtBridge::Guard([&] { f->MDIFrameEvent(e); });
        return false;
    }
};
QObject *MDIFrameFilter() {
    static TMDIFrameFilter filter;
    return &filter;
}
} // namespace

QWidget *TCustomForm::MDIFrame() const { return FMDIFrame.data(); }

bool TCustomForm::IsMDIChildWindow() const { return FFormStyle == fsMDIChild && !IsDesigning(); }

QWidget *TCustomForm::ClientHandle() const {
    if (FFormStyle != fsMDIForm || IsDesigning())
        return nullptr;
    if (!FClientArea)
        const_cast<TCustomForm *>(this)->HandleNeeded();
    return FClientArea;
}

std::vector<TCustomForm *> TCustomForm::MDIChildList() const {
    std::vector<TCustomForm *> out;
    auto *area = qobject_cast<QMdiArea *>(FClientArea.data());
    if (!area)
        return out;
    const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto *f = dynamic_cast<TCustomForm *>(FindControl((*it)->widget())))
            out.push_back(f);
    return out;
}

Integer TCustomForm::MDIChildCount() const { return Integer(MDIChildList().size()); }

TCustomForm *TCustomForm::MDIChildren(Integer Index) const {
    std::vector<TCustomForm *> list = MDIChildList();
    if (Index < 0 || Index >= Integer(list.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return list[size_t(Index)];
}

TCustomForm *TCustomForm::ActiveMDIChild() const {
    auto *area = qobject_cast<QMdiArea *>(FClientArea.data());
    QMdiSubWindow *s = area ? area->currentSubWindow() : nullptr;
    return s ? dynamic_cast<TCustomForm *>(FindControl(s->widget())) : nullptr;
}

void TCustomForm::Cascade() {
    if (FClientArea)
        CascadeMDIChildren(this);
}
void TCustomForm::Tile() {
    if (FClientArea)
        TileMDIChildren(this, tbHorizontal);
}
void TCustomForm::Next() {
    if (auto *area = qobject_cast<QMdiArea *>(FClientArea.data()))
        area->activateNextSubWindow();
}
void TCustomForm::Previous() {
    if (auto *area = qobject_cast<QMdiArea *>(FClientArea.data()))
        area->activatePreviousSubWindow();
}

// Minimised children in a row along the bottom of the client window, from the left.
void TCustomForm::ArrangeIcons() {
    auto *area = qobject_cast<QMdiArea *>(FClientArea.data());
    if (!area)
        return;
    int x = 0;
    const int bottom = area->viewport()->height();
    const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *s : subs) {
        if (!s->isMinimized() || !s->isVisible())
            continue;
        s->move(x, bottom - s->height());
        x += s->width();
    }
}

void TCustomForm::MDIActivated(QWidget *Frame) {
    if (Frame == FActiveMDIFrame)
        return;
    QPointer<QWidget> old = FActiveMDIFrame;
    FActiveMDIFrame = Frame;
    auto formOf = [](QWidget *f) -> TCustomForm * {
        auto *s = qobject_cast<QMdiSubWindow *>(f);
        return s ? dynamic_cast<TCustomForm *>(FindControl(s->widget())) : nullptr;
    };
    TCustomForm *was = old ? formOf(old) : nullptr;
    TCustomForm *now = Frame ? formOf(Frame) : nullptr;
    HWND wasH = was ? was->HandleIfAllocated() : nullptr, nowH = now ? now->HandleIfAllocated() : nullptr;
    if (was)
        was->Perform(WM_MDIACTIVATE, WPARAM(wasH), LPARAM(nowH));
    if (now)
        now->Perform(WM_MDIACTIVATE, WPARAM(wasH), LPARAM(nowH));
}

void TCustomForm::AlignControls(TControl *AControl, TRect &Rect) {
    TScrollingWinControl::AlignControls(AControl, Rect);
    if (FClientArea) {
        // The client window takes what the aligned controls leave.
        const QMargins m = NonClientMargins();
        FClientArea->setGeometry(Rect.Left + m.left(), Rect.Top + m.top(), std::max(0, Rect.Right - Rect.Left),
                                 std::max(0, Rect.Bottom - Rect.Top));
    }
}

void TCustomForm::DestroyWnd() {
    if (FClientArea) {
        // The children's windows live in the client window: they go first, cleanly.
        for (TCustomForm *f : MDIChildList())
            f->DestroyHandle();
    }
    QPointer<QWidget> frame = FMDIFrame;
    TScrollingWinControl::DestroyWnd();
    FMDIFrame = nullptr;
    FActiveMDIFrame = nullptr;
    if (frame) {
        frame->removeEventFilter(MDIFrameFilter());
        frame->setProperty("qvForm", QVariant());
        frame->hide();
        frame->deleteLater();
    }
}

// Moves and resizes of an MDI child's frame (the user dragging it, the client window arranging it).
void TCustomForm::MDIFrameEvent(QEvent *e) {
    if (!FMDIFrame)
        return;
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize: {
        if (FApplyingGeometry || !FMDIFrame->isVisible())
            return;
        const QRect outer = FMDIFrame->geometry();
        if (outer == BoundsQRect())
            return;
        TWindowPos wp;
        wp.hwnd = FHandle;
        wp.x = outer.x();
        wp.y = outer.y();
        wp.cx = outer.width();
        wp.cy = outer.height();
        wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (outer.topLeft() == QPoint(FLeft, FTop))
            wp.flags |= SWP_NOMOVE;
        if (outer.size() == QSize(FWidth, FHeight))
            wp.flags |= SWP_NOSIZE;
        Perform(WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
        return;
    }
    case QEvent::WindowStateChange: {
        Qt::WindowStates s = FMDIFrame->windowState();
        FWindowState = (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
        return;
    }
    default: return;
    }
}

void TCustomForm::SetNativeText(const QString &v) {
    if (FHandle)
        FHandle->setWindowTitle(v);
}

void TCustomForm::SetWindowRegion(const QRegion &Region) {
    FRegion = Region;
    if (FHandle) {
        if (Region.isEmpty())
            FHandle->clearMask();
        else
            FHandle->setMask(Region);
    }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
    if (v == FBorderStyle)
        return;
    // The client size stays; the frame changes around it.
    Integer cw = ClientWidth(), ch = ClientHeight();
    FBorderStyle = v;
    if (!ComponentState().Contains(csLoading)) {
        QMargins f = FrameMargins();
        QMargins m = NonClientMargins();
        FWidth = cw + f.left() + f.right() + m.left() + m.right();
        FHeight = ch + f.top() + f.bottom() + m.top() + m.bottom();
    }
    RecreateWnd();
}
void TCustomForm::SetBorderIcons(TBorderIcons v) {
    if (v == FBorderIcons)
        return;
    FBorderIcons = v;
    RecreateWnd();
}
void TCustomForm::SetFormStyle(TFormStyle v) {
    if (v == FFormStyle)
        return;
    if (!IsDesigning())
        DestroyHandle();
    FFormStyle = v;
    // An MDI child is always on view.
    if (v == fsMDIChild && !IsDesigning())
        SetVisible(true);
    else
        UpdateShowing();
}
void TCustomForm::SetMenu(TMainMenu *v) {
    if (v == FMenu)
        return;
    if (FMenu)
        FMenu->Detach();
    FMenu = v;
    if (v) {
        v->FreeNotification(this);
        if (FHandle && !IsDesigning()) {
            v->AttachTo(FHandle);
            ApplyBoundsToWindow();
        }
    }
    Realign();
    Invalidate();
}
void TCustomForm::SetIcon(TIcon *v) { FIcon->Assign(v); }

void TCustomForm::SetWindowState(::TWindowState v) {
    if (v == FWindowState)
        return;
    FWindowState = v;
    QWidget *top = FMDIFrame ? FMDIFrame.data() : FHandle;
    if (top && FShowing) {
        switch (v) {
        case wsMinimized: top->showMinimized(); break;
        case wsMaximized: top->showMaximized(); break;
        default: top->showNormal(); break;
        }
    }
}

// Showing -------------------------------------------------------------------------------------------------------

void TCustomForm::SetVisible(bool v) {
    if (v == FVisible && FShowing == v)
        return;
    if (!v && IsMDIChildWindow() && !ComponentState().Contains(csDestroying) && !ComponentState().Contains(csLoading))
        throw EInvalidOperation(QStringLiteral("Cannot hide an MDI Child Form"));
    if (v && ComponentState().Contains(csLoading)) {
        FVisible = true;
        return;
    }
    FVisible = v;
    Perform(CM_VISIBLECHANGED, WPARAM(v));
    UpdateShowing();
}

void TCustomForm::UpdateShowing() {
    bool showing = FVisible && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying);
    if (FParent)
        showing = showing && FParent->Showing();
    if (showing && !FHandle)
        HandleNeeded();
    if (showing != FShowing) {
        if (showing) {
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
        FShowing = showing;
        for (TControl *c : FControls)
            if (auto *w = dynamic_cast<TWinControl *>(c))
                w->UpdateShowing();
        Perform(CM_SHOWINGCHANGED);
    } else {
        for (TControl *c : FControls)
            if (auto *w = dynamic_cast<TWinControl *>(c))
                w->UpdateShowing();
    }
}

void TCustomForm::PlaceOnScreen() {
    if (FPlaced || IsDesigning())
        return;
    FPlaced = true;
    TRect area = Screen->WorkAreaRect();
    auto centerIn = [&](const QRect &r) {
        SetBounds(r.x() + (r.width() - FWidth) / 2, r.y() + (r.height() - FHeight) / 2, FWidth, FHeight);
    };
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: centerIn(RectToQRect(area)); break;
    case poMainFormCenter:
        if (TCustomForm *m = Application->MainForm(); m && m != this)
            centerIn(m->BoundsQRect());
        else
            centerIn(RectToQRect(area));
        break;
    case poOwnerFormCenter:
        if (auto *o = dynamic_cast<TCustomForm *>(Owner()))
            centerIn(o->BoundsQRect());
        else if (TCustomForm *m = Application->MainForm(); m && m != this)
            centerIn(m->BoundsQRect());
        else
            centerIn(RectToQRect(area));
        break;
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly:
    case poDesigned: break;
    }
}

void TCustomForm::CMShowingChanged(TMessage &) {
    if (!FHandle)
        return;
    if (FShowing && FMDIFrame) {
        ApplyBoundsToWindow();
        FHandle->show();
        switch (FWindowState) {
        case wsMinimized: FMDIFrame->showMinimized(); break;
        case wsMaximized: FMDIFrame->showMaximized(); break;
        default: FMDIFrame->show(); break;
        }
        if (auto *area = qobject_cast<QMdiArea *>(Application->MainForm()->ClientHandle()))
            area->setActiveSubWindow(static_cast<QMdiSubWindow *>(FMDIFrame.data()));
        return;
    }
    if (FShowing) {
        PlaceOnScreen();
        ApplyBoundsToWindow();
        switch (FWindowState) {
        case wsMinimized: FHandle->showMinimized(); break;
        case wsMaximized: FHandle->showMaximized(); break;
        default: FHandle->show(); break;
        }
        if (!IsDesigning() && !QtApplicationIsHeadless()) {
            FHandle->raise();
            FHandle->activateWindow();
        }
        // Activation follows at once where the platform has no window manager to send it.
        if (QtApplicationIsHeadless() && !FActive)
            Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    } else {
        if (FActive)
            Perform(WM_ACTIVATE, WA_INACTIVE, 0);
        FHandle->hide();
        if (FMDIFrame)
            FMDIFrame->hide();
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    if (FHandle && !QtApplicationIsHeadless()) {
        FHandle->raise();
        FHandle->activateWindow();
    }
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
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
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = FFormStyle == fsMDIChild ? (FBorderIcons.Contains(biMinimize) ? caMinimize : caNone) : caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        if (action == caHide)
            Hide();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    switch (action) {
    case caNone: FModalResult = mrNone; break;
    case caFree: Release(); break;
    default: break;
    }
}

TModalResult TCustomForm::ShowModal() {
    if (FVisible || !FEnabled || FFormState.Contains(fsModal))
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    if (TControl *cap = GetCaptureControl())
        cap->Perform(WM_CANCELMODE);
    SetCaptureControl(nullptr);
    FFormState.Include(fsModal);
    FModalResult = mrNone;
    Application->ModalStarted();
    TCustomForm *activeBefore = Screen->ActiveForm();
    HandleNeeded();
    FHandle->setWindowModality(Qt::ApplicationModal);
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
    QPointer<QWidget> guard = FHandle;
    while (true) {
        Application->HandleMessage();
        if (Application->Terminated())
            FModalResult = mrCancel;
        if (FModalResult != mrNone) {
            CloseModal();
            if (FModalResult != mrNone)
                break;
        }
        if (!guard)
            break;
    }
    TModalResult result = FModalResult;
    if (guard)
        Hide();
    return result;
}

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
    if (Control && (!Control->Parent() || GetParentForm(Control) != this))
        throw EInvalidOperation(QStringLiteral("Invalid ActiveControl value"));
    if (ComponentState().Contains(csLoading) || IsDesigning()) {
        FActiveControl = Control;
        return;
    }
    if (Control && !Control->CanFocus() && FShowing)
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    FActiveControl = Control;
    if (FActive && Control && Control->HandleAllocated())
        Control->Handle()->setFocus(Qt::OtherFocusReason);
}

void TCustomForm::FocusControl(TWinControl *Control) {
    bool wasActive = FActive;
    SetActiveControl(Control);
    if (!wasActive && Control && Control->HandleAllocated() && FShowing) {
        if (QtApplicationIsHeadless() || QApplication::activeWindow() == FHandle)
            Control->Handle()->setFocus(Qt::OtherFocusReason);
    }
}

// The focused control changes: CM_EXIT up from the old one to the common parent, CM_ENTER down to the new one.
// A handler that moves the focus elsewhere (or raises) refuses the change.
bool TCustomForm::SetFocusedControl(TWinControl *Control) {
    if (IsDesigning())
        return false;
    if (Control->ControlState().Contains(csFocusing))
        return true;
    if (FActiveControl && FActiveControl != Control)
        FActiveControl->Perform(CM_CANCELMODE, 0, LPARAM(Control));
    if (Control != this)
        FActiveControl = Control;
    else
        FActiveControl = nullptr;
    Screen->SetActiveControl(Control);
    Screen->SetActiveForm(this);
    TControlState st = Control->ControlState();
    Control->SetControlState(st + TControlState{csFocusing});
    struct TUnfocus {
        TWinControl *C;
        ~TUnfocus() { C->SetControlState(C->ControlState() - TControlState{csFocusing}); }
    } unfocus{Control};
    if (!FFocusedControl)
        FFocusedControl = this;
    if (FFocusedControl != Control) {
        while (FFocusedControl && !FFocusedControl->ContainsControl(Control)) {
            TWinControl *leaving = FFocusedControl;
            try {
                leaving->Perform(CM_EXIT);
            } catch (...) {
                // Refused by an exception: the focus goes back.
                FActiveControl = leaving;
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
            FFocusedControl = leaving->Parent();
        }
        std::vector<TWinControl *> chain;
        for (TWinControl *c = Control; c && c != FFocusedControl; c = c->Parent())
            chain.push_back(c);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            FFocusedControl = *it;
            FFocusedControl->Perform(CM_ENTER);
            if (FActiveControl != Control)
                return false;
        }
        for (TWinControl *p = Control->Parent(); p; p = p->Parent())
            if (auto *s = dynamic_cast<TScrollingWinControl *>(p))
                s->ScrollInView(Control);
        Perform(CM_FOCUSCHANGED, 0, LPARAM(Control));
    }
    return true;
}

void TCustomForm::DefocusControl(TWinControl *Control, bool Removing) {
    if (Removing && Control->ContainsControl(FFocusedControl))
        FFocusedControl = Control->Parent();
    if (Control->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
}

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
    if (FFocusedControl && FFocusedControl != this)
        Message.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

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
    FActive = Value;
    if (Value) {
        Screen->SetActiveForm(this);
        if (!FActiveControl && !IsDesigning())
            FActiveControl = FindNextControl(nullptr, true, true, false);
        Activate();
        if (FActiveControl && FActiveControl->HandleAllocated() && !IsDesigning())
            FActiveControl->Handle()->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        if (TControl *cap = GetCaptureControl(); cap && GetParentForm(cap) == this)
            cap->Perform(WM_CANCELMODE);
        Deactivate();
    }
}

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
            const bool active = HWND(M.LParam) == FHandle && FHandle;
            if (active != FActive)
                SetActive(active);
        }
        return;
    case WM_ACTIVATE:
        SetActive(M.WParamLo() != WA_INACTIVE);
        Perform(M.WParamLo() != WA_INACTIVE ? CM_ACTIVATE : CM_DEACTIVATE);
        return;
    case CM_ACTIVATE:
    case CM_DEACTIVATE: return;
    case CM_DIALOGKEY: {
        TShiftState shift = KeyDataToShiftState(LongInt(M.LParam));
        switch (M.WParamLo()) {
        case VK_TAB:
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
    case WM_CLOSE: return;
    default: TScrollingWinControl::DefaultHandler(M);
    }
}

// Events of the form's window that are not messages of a control: the window manager's moves and sizes, the close
// box, activation.
bool TCustomForm::HandleWindowEvent(QWidget *W, QEvent *e) {
    QtBridge::IWindow *iw = QtBridge::WindowOf(W);
    switch (e->type()) {
    case QEvent::Close:
        e->ignore();
        if (!FReleasing)
            Perform(WM_CLOSE);
        return true;
    case QEvent::WindowActivate:
        if (FMDIFrame)
            return iw->BaseEvent(e); // an MDI child is activated by its client window
        if (!FActive)
            Perform(WM_ACTIVATE, WA_ACTIVE, 0);
        return iw->BaseEvent(e);
    case QEvent::WindowDeactivate:
        if (FMDIFrame)
            return iw->BaseEvent(e);
        if (FActive)
            Perform(WM_ACTIVATE, WA_INACTIVE, 0);
        return iw->BaseEvent(e);
    case QEvent::Move:
    case QEvent::Resize: {
        bool r = iw->BaseEvent(e);
        if (FApplyingGeometry || !W->isVisible() || FMDIFrame)
            return r;
        QMargins f = FrameMargins();
        QRect g = W->geometry();
        QRect outer(g.x() - f.left(), g.y() - f.top(), g.width() + f.left() + f.right(), g.height() + f.top() + f.bottom());
        if (outer != BoundsQRect()) {
            TWindowPos wp;
            wp.hwnd = W;
            wp.x = outer.x();
            wp.y = outer.y();
            wp.cx = outer.width();
            wp.cy = outer.height();
            wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
            if (outer.topLeft() == QPoint(FLeft, FTop))
                wp.flags |= SWP_NOMOVE;
            if (outer.size() == QSize(FWidth, FHeight))
                wp.flags |= SWP_NOSIZE;
            if (e->type() == QEvent::Resize) {
                TRect sizing = QRectToRect(outer);
                Perform(WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&sizing));
            }
            Perform(WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
        }
        return r;
    }
    case QEvent::WindowStateChange: {
        bool r = iw->BaseEvent(e);
        Qt::WindowStates s = W->windowState();
        FWindowState = (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
        return r;
    }
    default: return iw->BaseEvent(e);
    }
}

namespace QtBridge {
bool FormEvent(TCustomForm *F, QWidget *W, QEvent *e) { return F->HandleWindowEvent(W, e); }
} // namespace QtBridge

// ---------------------------------------------------------------------------------------------------------------
// TDataModule.

QV_PUBLISHED(TDataModule) {
    P.Bool("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::SetOldCreateOrder);
    P.Event("OnCreate", &TDataModule::OnCreate);
    P.Event("OnDestroy", &TDataModule::OnDestroy);
}

TDataModule::TDataModule(TComponent *AOwner) : TDataModule(AOwner, 0) {}
TDataModule::TDataModule(TComponent *AOwner, Integer) : TComponent(AOwner) {
    EnsureQtApplication();
    Screen->AddDataModule(this);
    AddRootComponent(this);
}
void TDataModule::AfterConstruction() {
    TComponent::AfterConstruction();
    auto it = FormResources().find(ClassType());
    if (it != FormResources().end())
        ReadComponentResFromText(it->second, this);
    DoCreate();
}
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
    const bool store = !anc || anc->FDesignSize.X != FDesignSize.X || anc->FDesignSize.Y != FDesignSize.Y;
    Filer->DefineProperty(
        QStringLiteral("Height"), [this](TReader *R) { FDesignSize.Y = R->ReadInteger(); },
        [this](TWriter *W) { W->WriteInteger(FDesignSize.Y); }, store);
    Filer->DefineProperty(
        QStringLiteral("Width"), [this](TReader *R) { FDesignSize.X = R->ReadInteger(); },
        [this](TWriter *W) { W->WriteInteger(FDesignSize.X); }, store);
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
    for (Integer i = 0; i < ComponentCount(); ++i)
        if (!Components(i)->HasParent())
            Proc(Components(i));
}

// ---------------------------------------------------------------------------------------------------------------
// TScreen.

QV_CLASS_IMPL(TScreen)

TScreen::TScreen(TComponent *AOwner)
    : TComponent(AOwner), FHintFont(std::make_unique<TFont>()), FMenuFont(std::make_unique<TFont>()),
      FIconFont(std::make_unique<TFont>()) {}
TScreen::~TScreen() = default;

Integer TScreen::Width() const {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}
Integer TScreen::Height() const {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}
TRect TScreen::WorkAreaRect() const {
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? QRectToRect(s->availableGeometry()) : Bounds(0, 0, 1024, 768);
}
TStrings *TScreen::Fonts() {
    if (!FFonts) {
        FFonts = std::make_unique<TStringList>();
        QStringList fams = QFontDatabase::families();
        fams.sort(Qt::CaseInsensitive);
        for (const QString &f : fams)
            FFonts->Add(f);
    }
    return FFonts.get();
}
void TScreen::SetCursor(TCursor v) {
    if (v == FCursor)
        return;
    if (FCursor != crDefault)
        QApplication::restoreOverrideCursor();
    FCursor = v;
    if (v != crDefault)
        QApplication::setOverrideCursor(CursorOf(v));
}
QCursor *TScreen::CustomCursor(TCursor Index) {
    for (auto &c : FCursors)
        if (c.first == Index)
            return &c.second;
    return nullptr;
}
void TScreen::SetCursors(TCursor Index, const QCursor &Cursor) {
    for (auto &c : FCursors)
        if (c.first == Index) {
            c.second = Cursor;
            return;
        }
    FCursors.emplace_back(Index, Cursor);
}
void TScreen::AddForm(TCustomForm *F) { FForms.push_back(F); }
void TScreen::RemoveForm(TCustomForm *F) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), F), FForms.end());
    if (FActiveForm == F)
        FActiveForm = nullptr;
    if (FActiveControl && F->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
}
void TScreen::AddDataModule(TDataModule *D) { FDataModules.push_back(D); }
void TScreen::RemoveDataModule(TDataModule *D) {
    FDataModules.erase(std::remove(FDataModules.begin(), FDataModules.end(), D), FDataModules.end());
}
void TScreen::SetActiveForm(TCustomForm *F) {
    if (F == FActiveForm)
        return;
    FActiveForm = F;
    // The active form moves to the front of the list, as the class library keeps it.
    auto it = std::find(FForms.begin(), FForms.end(), F);
    if (it != FForms.end()) {
        FForms.erase(it);
        FForms.insert(FForms.begin(), F);
    }
    OnActiveFormChange(this);
}
void ScreenForgetControl(TWinControl *C) {
    if (GScreen && GScreen->FActiveControl == C)
        GScreen->FActiveControl = nullptr;
}

void TScreen::SetActiveControl(TWinControl *C) {
    if (C == FActiveControl)
        return;
    FActiveControl = C;
    OnActiveControlChange(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TApplication.

QV_CLASS_IMPL(TApplication)

TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner) { EnsureQtApplication(); }
TApplication::~TApplication() = default;

void TApplication::Initialize() { EnsureQtApplication(); }

QString TApplication::ExeName() const {
    QString p = QCoreApplication::applicationFilePath();
    return p.isEmpty() ? QString::fromLocal8Bit(GArgv[0]) : p;
}

QString TApplication::Title() const {
    if (!FTitle.isEmpty())
        return FTitle;
    return QFileInfo(ExeName()).completeBaseName();
}

void TApplication::CreateForm(TClass FormClass, TComponent **Reference) {
    TComponent *c = NewComponent(FormClass, this);
    if (Reference)
        *Reference = c;
    FormCreated(c);
}

void TApplication::FormCreated(TComponent *F) {
    if (!FMainForm)
        if (auto *form = dynamic_cast<TCustomForm *>(F))
            FMainForm = form;
}

void TApplication::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FMainForm)
            FMainForm = nullptr;
        if (AComponent == FHintControl)
            FHintControl = nullptr;
        FReleased.erase(std::remove(FReleased.begin(), FReleased.end(), AComponent), FReleased.end());
    }
}

void TApplication::Run() {
    if (!FMainForm)
        return;
    if (FShowMainForm)
        FMainForm->Show();
    while (!FTerminated && FMainForm)
        HandleMessage();
}

void TApplication::Terminate() {
    FTerminated = true;
    if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
        d->wakeUp();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    FreeReleased();
}

void TApplication::HandleMessage() {
    // One turn of the loop: what is waiting is handled; when nothing was, idle processing runs and the loop
    // sleeps until something comes.
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
    bool handled = d && d->processEvents(QEventLoop::AllEvents);
    FreeReleased();
    if (handled || FTerminated)
        return;
    DoIdle();
    if (FTerminated)
        return;
    if (d)
        d->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    FreeReleased();
}

void TApplication::DoIdle() {
    bool done = true;
    try {
        OnIdle(this, done);
        if (done)
            for (Integer i = 0; i < Screen->FormCount(); ++i)
                if (TCustomForm *f = Screen->Forms(i); f->Visible())
                    f->UpdateActions();
    } catch (Exception &e) {
        HandleException(this, &e);
    }
}

void TApplication::DeferFree(TCustomForm *F) {
    // A released form that its owner frees first leaves the list through the free notification.
    F->FreeNotification(this);
    FReleased.push_back(F);
    QTimer::singleShot(0, qApp, [this] { FreeReleased(); });
}

void TApplication::FreeReleased() {
    // A form freed from its own handler must not go while that handler runs: only at the top of the loop.
    if (QtBridge::CurrentContext() || FReleased.empty())
        return;
    // One at a time: freeing a form frees the forms it owns, which leave the list then.
    while (!FReleased.empty()) {
        TCustomForm *f = FReleased.front();
        FReleased.erase(FReleased.begin());
        f->Free();
    }
}

void TApplication::HandleException(Exception *E) { HandleException(this, E); }

void TApplication::HandleException(TObject *Sender, Exception *E) {
    if (!E)
        return;
    if (dynamic_cast<EAbort *>(E))
        return;
    if (FHandling) {
        std::fprintf(stderr, "%s\n", E->Message().toLocal8Bit().constData());
        return;
    }
    FHandling = true;
    try {
        if (OnException.Callable())
            OnException(Sender, E);
        else
            ShowException(E);
    } catch (...) {
    }
    FHandling = false;
}

void TApplication::ShowException(Exception *E) {
    QString msg = E->Message();
    if (!msg.isEmpty() && msg.back() > QLatin1Char('.'))
        msg += QLatin1Char('.');
    std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
    std::fflush(stderr);
    MessageBox(msg, Title(), MB_OK | MB_ICONSTOP);
}

Integer TApplication::MessageBox(const QString &Text, const QString &Caption, Cardinal Flags) {
    return ::MessageBox(nullptr, Text, Caption.isEmpty() ? Title() : Caption, Flags);
}

void TApplication::BringToFront() {
    TCustomForm *f = Screen->ActiveForm() ? Screen->ActiveForm() : FMainForm;
    if (f && f->HandleAllocated()) {
        f->HandleIfAllocated()->raise();
        f->HandleIfAllocated()->activateWindow();
    }
}

void TApplication::Minimize() {
    if (FMinimized)
        return;
    FMinimized = true;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (TCustomForm *f = Screen->Forms(i); f->Visible() && f->HandleAllocated())
            f->HandleIfAllocated()->showMinimized();
    OnMinimize(this);
}

void TApplication::Restore() {
    if (!FMinimized)
        return;
    FMinimized = false;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (TCustomForm *f = Screen->Forms(i); f->Visible() && f->HandleAllocated())
            f->HandleIfAllocated()->showNormal();
    OnRestore(this);
}

bool TApplication::Active() const { return QApplication::activeWindow() != nullptr; }

void TApplication::SetHint(const QString &v) {
    if (v == FHint)
        return;
    FHint = v;
    OnHint(this);
}

bool TApplication::ExecuteAction(TBasicAction *) { return false; }
bool TApplication::UpdateAction(TBasicAction *) { return false; }

// Hints: the long hint of the control under the mouse becomes Application.Hint; after HintPause the short hint
// shows in a hint window below the cursor, for HintHidePause.
void TApplication::HintMouseMessage(TControl *Control, TMessage &) {
    if (Control->IsDesigning())
        return;
    SetHint(GetLongHint(Control->Hint()));
    if (Control == FHintControl)
        return;
    FHintControl = Control;
    HideHint();
    if (!FShowHint || !Control->ShowHint() || GetShortHint(Control->Hint()).isEmpty())
        return;
    if (!FHintTimer) {
        auto *t = new QTimer(qApp);
        t->setSingleShot(true);
        FHintTimer = t;
        QObject::connect(t, &QTimer::timeout, qApp, [this] {
            QtBridge::Guard([this] { ActivateHint(VclPoint(QCursor::pos())); });
        });
    }
    static_cast<QTimer *>(FHintTimer)->start(FHintPause);
}

void TApplication::ActivateHint(TPoint CursorPos) {
    if (!FHintControl)
        return;
    QString text = GetShortHint(FHintControl->Hint());
    bool canShow = true;
    OnShowHint(text, canShow, nullptr);
    if (!canShow || text.isEmpty())
        return;
    if (!FHintWindow) {
        FHintWindow = new THintWindow(this);
        FHintWindow->SetColor(FHintColor);
    }
    TRect r = FHintWindow->CalcHintRect(Screen->Width(), text, nullptr);
    r = Bounds(CursorPos.X, CursorPos.Y + 20, r.Width(), r.Height());
    FHintWindow->ActivateHint(r, text);
    QTimer::singleShot(FHintHidePause, qApp, [this] { HideHint(); });
}

void TApplication::HideHint() {
    if (FHintTimer)
        static_cast<QTimer *>(FHintTimer)->stop();
    if (FHintWindow)
        FHintWindow->ReleaseHandle();
}

void TApplication::CancelHint() {
    HideHint();
    FHintControl = nullptr;
}
