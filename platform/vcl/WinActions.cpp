/*
 * Arranges the visible MDI child forms of a program in rows, columns or a cascade. An action first
 * settles which MDI form it serves through TargetForm, then hands it to TileMDIChildren or
 * CascadeMDIChildren, which collect the children with ChildForms and set the bounds of each within
 * the area from ArrangeArea. The same two lookups decide whether the action applies and whether it
 * is enabled. A null form travels through as an empty child list, so the steps in between need no
 * check of their own.
 */
#include "platform/vcl/WinActions.h"

#include "platform/vcl/SysMetrics.h"

#include <QAbstractScrollArea>

#include <algorithm>

QV_UNIT(WinActions)

QV_CLASS_IMPL(TWindowAction)

TWindowAction::TWindowAction(TComponent *AOwner) : TAction(AOwner) {}

void TWindowAction::SetForm(TCustomForm *v) {
    SetComponentReference(this, FForm, v);
}

// Forgets the form once it is removed; otherwise TargetForm would later call into a destroyed
// object.
void TWindowAction::Notification(TComponent *AComponent, TOperation Operation) {
    TAction::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FForm)
        FForm = nullptr;
}

TCustomForm *TWindowAction::TargetForm(TObject *Target) const {
    // An assigned form settles the matter: if it is not an MDI form the result is null, with no
    // fallback to Target or the main form.
    if (FForm)
        return FForm->FormStyle() == fsMDIForm ? FForm : nullptr;
    if (auto *f = dynamic_cast<TCustomForm *>(Target); f && f->FormStyle() == fsMDIForm)
        return f;
    if (Application) {
        TCustomForm *m = Application->MainForm();
        if (m && m->FormStyle() == fsMDIForm)
            return m;
    }
    return nullptr;
}

// Returns a separate list, so raising or restoring forms while looping over it cannot disturb the
// loop.
std::vector<TCustomForm *> TWindowAction::ChildForms(TCustomForm *MDIForm) const {
    std::vector<TCustomForm *> out;
    if (!MDIForm || !Screen)
        return out;
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm *f = Screen->Forms(i);
        if (f != MDIForm && f->FormStyle() == fsMDIChild && f->Visible() && f->WindowState() != wsMinimized)
            out.push_back(f);
    }
    // The screen lists the newest (active) form first; it is arranged last, so it ends on top.
    std::reverse(out.begin(), out.end());
    return out;
}

bool TWindowAction::HandlesTarget(TObject *Target) {
    return TargetForm(Target) != nullptr;
}

// An MDI form without children to arrange still handles the target, but the action is greyed out.
void TWindowAction::UpdateTarget(TObject *Target) {
    SetEnabled(!ChildForms(TargetForm(Target)).empty());
}

namespace {
// The rectangle the children share: the MDI form's client area, in the child's coordinates (a child inside the
// form counts from its client origin, a top-level one from the screen).
TRect ArrangeArea(TCustomForm *MDIForm, TCustomForm *Child) {
    // A child framed in the form's client window counts from that window.
    if (auto *client = qobject_cast<QAbstractScrollArea *>(MDIForm->ClientHandle()); client && Child->MDIFrame())
        return TRect{0, 0, client->viewport()->width(), client->viewport()->height()};
    if (Child->Parent())
        return TRect{0, 0, MDIForm->ClientWidth(), MDIForm->ClientHeight()};
    // With the client origin at (100, 50) and a client area of 800 x 600, the result is (100, 50,
    // 900, 650).
    const TPoint o = MDIForm->ClientOrigin();
    return TRect{o.X, o.Y, o.X + MDIForm->ClientWidth(), o.Y + MDIForm->ClientHeight()};
}
} // namespace

void TileMDIChildren(TCustomForm *MDIForm, TTileMode Mode) {
    // ChildForms is a member of the action class, so a temporary action without an owner is
    // created just to call it.
    TWindowTileHorizontal probe(nullptr);
    const std::vector<TCustomForm *> children = probe.ChildForms(MDIForm);
    // Leaving here also keeps the divisions by n below from dividing by zero.
    if (children.empty())
        return;
    const Integer n = Integer(children.size());
    for (Integer i = 0; i < n; ++i) {
        TCustomForm *f = children[size_t(i)];
        if (f->WindowState() == wsMaximized)
            f->SetWindowState(wsNormal);
        // Taken anew for each child, because a framed, a parented and a top-level child count from
        // different origins.
        const TRect area = ArrangeArea(MDIForm, f);
        const Integer w = area.Right - area.Left, h = area.Bottom - area.Top;
        if (Mode == tbHorizontal) {
            // Each edge is computed from the whole height, so rounding leaves no gap: 100 pixels
            // for 3 children give edges 0, 33, 66 and 100, and the last row takes the spare pixel.
            const Integer top = area.Top + h * i / n, bottom = area.Top + h * (i + 1) / n;
            f->SetBounds(area.Left, top, w, bottom - top);
        } else {
            const Integer left = area.Left + w * i / n, right = area.Left + w * (i + 1) / n;
            f->SetBounds(left, area.Top, right - left, h);
        }
    }
}

void CascadeMDIChildren(TCustomForm *MDIForm) {
    TWindowCascade probe(nullptr);
    const std::vector<TCustomForm *> children = probe.ChildForms(MDIForm);
    if (children.empty())
        return;
    // With the fixed metrics this is 18 + 2 * 4 + 2 = 28 pixels, enough to leave the caption of
    // the window beneath showing.
    const Integer step = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME) + 2;
    const Integer n = Integer(children.size());
    for (Integer i = 0; i < n; ++i) {
        TCustomForm *f = children[size_t(i)];
        if (f->WindowState() == wsMaximized)
            f->SetWindowState(wsNormal);
        const TRect area = ArrangeArea(MDIForm, f);
        // Every window the same size: what is left of the area after the steps, at least three quarters of it.
        const Integer w = std::max((area.Right - area.Left) - step * (n - 1), (area.Right - area.Left) * 3 / 4);
        // For a height of 600, three children get max(600 - 56, 450) = 544; ten would get 348, so
        // the lower limit of 450 applies.
        const Integer h = std::max((area.Bottom - area.Top) - step * (n - 1), (area.Bottom - area.Top) * 3 / 4);
        f->SetBounds(area.Left + step * i, area.Top + step * i, w, h);
        // Raising them in list order stacks each window over the one before and leaves the active
        // form, last in the list, on top.
        f->BringToFront();
    }
}

QV_CLASS_IMPL(TWindowTileHorizontal)
QV_CLASS_IMPL(TWindowTileVertical)
QV_CLASS_IMPL(TWindowCascade)

TWindowTileHorizontal::TWindowTileHorizontal(TComponent *AOwner) : TWindowAction(AOwner) {
    SetCaption(QStringLiteral("Сверху вниз"));
    // By the class library's convention, the text before the bar is the short hint and the text
    // after it the long one.
    SetHint(QStringLiteral("Сверху вниз|Расположить окна одно под другим"));
}

void TWindowTileHorizontal::ExecuteTarget(TObject *Target) {
    TileMDIChildren(TargetForm(Target), tbHorizontal);
}

TWindowTileVertical::TWindowTileVertical(TComponent *AOwner) : TWindowAction(AOwner) {
    SetCaption(QStringLiteral("Слева направо"));
    SetHint(QStringLiteral("Слева направо|Расположить окна рядом"));
}

void TWindowTileVertical::ExecuteTarget(TObject *Target) {
    TileMDIChildren(TargetForm(Target), tbVertical);
}

TWindowCascade::TWindowCascade(TComponent *AOwner) : TWindowAction(AOwner) {
    SetCaption(QStringLiteral("Каскадом"));
    SetHint(QStringLiteral("Каскадом|Расположить окна каскадом"));
}

void TWindowCascade::ExecuteTarget(TObject *Target) {
    CascadeMDIChildren(TargetForm(Target));
}

void RegisterWinActionsClasses() {
    static bool done = false;
    if (done)
        return;
    // Set before registering, so that repeated calls return at once.
    done = true;
    RegisterClasses(
        {TWindowTileHorizontal::ClassInfo(), TWindowTileVertical::ClassInfo(), TWindowCascade::ClassInfo()});
}
