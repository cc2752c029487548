/*
 * Turns a space-separated list of property names into registrations on a TPublisher, so a control
 * class describes its published set as one string plus a few callbacks. PublishCommon merges Names
 * with the names in Own, removes repeats, sorts them and walks the result once. A name found in
 * Own runs its callback; the rest go through a chain of comparisons that makes the matching
 * publisher call. The QV_COMMON macros are string literals to be joined into the Names argument.
 * Spelling must match exactly, because a name that fits no branch is passed over without an error.
 */
#pragma once
// Internal to the window layer: publishes the common control properties a class names, with their defaults and
// stored rules, so each class's table lists only its own choice.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Controls.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

using TOwnProps = std::vector<std::pair<const char *, std::function<void()>>>;

// Publishes the common properties named and the class's own ones, all in alphabetical order (the order the class
// library declares them in and form texts list them in).
template <class C>
void PublishCommon(TPublisher<C> &P, const char *Names, TColor ColorDefault = clWindow, TOwnProps Own = {},
                   bool ParentColorDefault = true) {
    // Empty parts are skipped, so doubled or trailing spaces in a joined list do no harm, and an
    // empty Names leaves just the class's own properties.
    QStringList names = QString::fromLatin1(Names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (auto &o : Own)
        names << QString::fromLatin1(o.first);
    // A name may occur in Names and in Own at once; without this step it would be handled once per
    // mention. The comparison is case-sensitive, as are the lookups further down.
    names.removeDuplicates();
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Events after the properties, each group alphabetical.
        const bool ea = a.startsWith(QLatin1String("On")) && a.size() > 2 && a[2].isUpper();
        // The third letter must be a capital, so OnClick counts as an event while a property
        // called Once would sort with the ordinary ones.
        const bool eb = b.startsWith(QLatin1String("On")) && b.size() > 2 && b[2].isUpper();
        // With OnClick as a and Visible as b, ea is true and eb false, so the result is false and
        // Visible goes first despite the alphabet.
        if (ea != eb)
            return !ea;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &n : names) {
        // Own is searched before the common names, so a class replaces a shared entry by listing
        // the same name there with its own callback.
        bool own = false;
        for (auto &o : Own)
            if (n == QLatin1String(o.first)) {
                // The callback runs during this call, so references it captured need to live just
                // until PublishCommon returns. An empty std::function would throw
                // std::bad_function_call here.
                o.second();
                own = true;
            }
        // Without this skip, the branch for the same name below would publish the property a
        // second time with the common defaults.
        if (own)
            continue;
        // k points into the buffer of b, so b has to stay a named local for the whole iteration;
        // taking constData from the temporary would leave k dangling.
        const QByteArray b = n.toLatin1();
        const char *k = b.constData();
        auto is = [&](const char *x) { return qstrcmp(k, x) == 0; };
        if (is("Action"))
            P.Object("Action", &TControl::Action, &TControl::SetAction);
        else if (is("Align"))
            P.Enum("Align", &TControl::Align, &TControl::SetAlign, alNone);
        else if (is("Anchors"))
            P.Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, TAnchors{akLeft, akTop});
        else if (is("BiDiMode"))
            P.Enum("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode).Stored(&TControl::IsBiDiModeStored);
        else if (is("Caption"))
            P.Str("Caption", &TControl::Caption, &TControl::SetCaption, TypeInfo_TCaption())
                .Stored(&TControl::IsActionFree);
        else if (is("Text"))
            P.Str("Text", &TControl::Text, &TControl::SetText, TypeInfo_TCaption());
        else if (is("Color"))
            P.Ord("Color", TypeInfo_TColor(), &TControl::Color, &TControl::SetColor, ColorDefault)
                .Stored(&TControl::IsColorStored);
        else if (is("Constraints"))
            P.Object("Constraints", &TControl::Constraints, &TControl::SetConstraints);
        else if (is("Ctl3D")) {
            // These members belong to TWinControl, so the call is compiled just for classes
            // derived from it. For another control class the name is still matched, but nothing is
            // published. The same guard recurs in the branches below that use TWinControl members.
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Bool("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D).Stored(&TWinControl::IsCtl3DStored);
        }
        else if (is("DragCursor"))
            P.Ord("DragCursor", TypeInfo_TCursor(), &TControl::DragCursor, &TControl::SetDragCursor, crDrag);
        else if (is("DragKind"))
            P.Enum("DragKind", &TControl::DragKind, &TControl::SetDragKind, dkDrag);
        else if (is("DragMode"))
            P.Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, dmManual);
        else if (is("Enabled"))
            P.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true).Stored(&TControl::IsActionFree);
        else if (is("Font"))
            P.Object("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
        else if (is("ParentBiDiMode"))
            P.Bool("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode, true);
        else if (is("ParentColor"))
            P.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, ParentColorDefault);
        else if (is("ParentCtl3D")) {
            // The parent-following flags default to true, except that ParentColor takes its
            // default from the caller.
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Bool("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D, true);
        }
        else if (is("ParentFont"))
            P.Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true);
        else if (is("ParentShowHint"))
            P.Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true);
        else if (is("PopupMenu"))
            P.Object("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
        else if (is("ShowHint"))
            P.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
        else if (is("TabOrder")) {
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Ord("TabOrder", TypeInfo_TTabOrder(), &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1);
        }
        else if (is("TabStop")) {
            // A class whose TabStop starts as true can supply its own entry through Own, since
            // this default is fixed.
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false);
        }
        else if (is("Visible"))
            P.Bool("Visible", &TControl::Visible, &TControl::SetVisible, true).Stored(&TControl::IsActionFree);
        else if (is("ImeMode")) {
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Enum("ImeMode", &TWinControl::ImeMode, &TWinControl::SetImeMode, imDontCare);
        }
        else if (is("ImeName")) {
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Str("ImeName", &TWinControl::ImeName, &TWinControl::SetImeName, TypeInfo_TImeName());
        }
        else if (is("OnClick"))
            P.Event("OnClick", &TControl::OnClick);
        else if (is("OnContextPopup"))
            P.Event("OnContextPopup", &TControl::OnContextPopup);
        else if (is("OnDblClick"))
            P.Event("OnDblClick", &TControl::OnDblClick);
        else if (is("OnDragDrop"))
            P.Event("OnDragDrop", &TControl::OnDragDrop);
        else if (is("OnDragOver"))
            P.Event("OnDragOver", &TControl::OnDragOver);
        else if (is("OnEndDock"))
            P.Event("OnEndDock", &TControl::OnEndDock);
        else if (is("OnEndDrag"))
            P.Event("OnEndDrag", &TControl::OnEndDrag);
        else if (is("OnEnter")) {
            // Focus and keyboard events are members of TWinControl, unlike the mouse and drag
            // events, which come from TControl and need no guard.
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Event("OnEnter", &TWinControl::OnEnter);
        }
        else if (is("OnExit")) {
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Event("OnExit", &TWinControl::OnExit);
        }
        else if (is("OnKeyDown")) {
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Event("OnKeyDown", &TWinControl::OnKeyDown);
        }
        else if (is("OnKeyPress")) {
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Event("OnKeyPress", &TWinControl::OnKeyPress);
        }
        else if (is("OnKeyUp")) {
            if constexpr (std::is_base_of_v<TWinControl, C>)
                P.Event("OnKeyUp", &TWinControl::OnKeyUp);
        }
        else if (is("OnMouseDown"))
            P.Event("OnMouseDown", &TControl::OnMouseDown);
        else if (is("OnMouseMove"))
            P.Event("OnMouseMove", &TControl::OnMouseMove);
        else if (is("OnMouseUp"))
            P.Event("OnMouseUp", &TControl::OnMouseUp);
        else if (is("OnMouseEnter"))
            P.Event("OnMouseEnter", &TControl::OnMouseEnter);
        else if (is("OnMouseLeave"))
            P.Event("OnMouseLeave", &TControl::OnMouseLeave);
        else if (is("OnResize"))
            P.Event("OnResize", &TControl::OnResize);
        else if (is("OnStartDock"))
            P.Event("OnStartDock", &TControl::OnStartDock);
        else if (is("OnStartDrag"))
            P.Event("OnStartDrag", &TControl::OnStartDrag);
        else if (is("OnCanResize"))
            P.Event("OnCanResize", &TControl::OnCanResize);
    }
}

// The property sets the standard classes share.
#define QV_COMMON_MOUSE "OnMouseDown OnMouseMove OnMouseUp"
// The set has no space at either end, so whoever joins it to another must put one between them.
#define QV_COMMON_DRAG "DragCursor DragKind DragMode OnDragDrop OnDragOver OnEndDock OnEndDrag OnStartDock OnStartDrag"
// On a class not derived from TWinControl these names are matched but publish nothing.
#define QV_COMMON_KEYS "OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp"
// Adjacent literals are joined into one, and the explicit spaces keep the sets apart: without the
// one after OnContextPopup, it would fuse with DragCursor into an unknown name and both would be
// dropped silently. Align, Caption, Text, Color, ParentColor, TabStop and OnClick are not
// included, so a class that wants them names them itself.
#define QV_COMMON_WIN                                                                                                  \
    "Anchors BiDiMode Constraints Ctl3D Enabled Font ParentBiDiMode ParentCtl3D ParentFont ParentShowHint PopupMenu "  \
    "ShowHint TabOrder Visible OnContextPopup " QV_COMMON_DRAG " " QV_COMMON_KEYS " " QV_COMMON_MOUSE
