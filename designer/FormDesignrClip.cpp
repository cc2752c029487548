// The hook's proxies of non-visual components and its clipboard commands.
#include "designer/FormDesignr.h"

#include "platform/db/Fields.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/WinApi.h"

namespace {
// Menu items, actions and fields have editors of their own and never get proxies.
bool HasOwnEditor(TComponent *C) {
    return dynamic_cast<TMenuItem *>(C) || dynamic_cast<TCustomAction *>(C) || dynamic_cast<TField *>(C);
}

// The position comes from the pair packed into the component's DesignInfo; the proxy keeps its
// size. A proxy with no component yet goes to 0, 0.
void PlaceFromDesignInfo(TNonVisual *Proxy) {
    const Integer info = Proxy->Component() ? Proxy->Component()->DesignInfo() : 0;
    Proxy->SetBounds(TComponent::DesignLeft(info), TComponent::DesignTop(info), Proxy->Width(), Proxy->Height());
}
} // namespace

// Walks the components of the data module if there is one, otherwise those of the form, and gives
// a proxy to each that has no look of its own. FProxiesLocked is down while proxies are built and
// moved and goes up again at the end.
void TDesignerHook::CreateProxies() {
    if (!FDesignedForm)
        return;
    FProxiesLocked = false;
    TComponent *root = FDataModule ? static_cast<TComponent *>(FDataModule) : FDesignedForm;
    // Gathered before the first proxy is constructed, so the index walk over the root's components
    // is finished by then.
    std::vector<TComponent *> items;
    for (Integer i = 0; i < root->ComponentCount(); ++i) {
        TComponent *c = root->Components(i);
        // On a plain form a TControl shows itself and is skipped. A data module cannot show it, so
        // there a control gets a proxy too.
        if (HasOwnEditor(c) || dynamic_cast<TNonVisual *>(c) || (!FDataModule && dynamic_cast<TControl *>(c)))
            continue;
        items.push_back(c);
    }
    for (TComponent *c : items) {
        // The argument is the owner, by VCL convention. On a form the component owns its proxy, so
        // both go together; with a data module the form owns it, and the module's components stay
        // free of designer objects.
        auto *proxy = Construct<TNonVisual>(FDataModule ? static_cast<TComponent *>(FDesignedForm) : c);
        proxy->SetComponent(c);
        if (FFormDesigner)
            FFormDesigner->DoGetImage(c, proxy->Bitmap());
        proxy->SetParent(FDesignedForm);
        PlaceFromDesignInfo(proxy);
        proxy->BringToFront();
    }
    FProxiesLocked = true;
}

void TDesignerHook::RestoreProxies() {
    if (!FDesignedForm)
        return;
    FProxiesLocked = false;
    // Collected first because BringToFront reorders the parent's control list, and an index walk
    // over it would skip some proxies.
    std::vector<TNonVisual *> proxies;
    for (Integer i = 0; i < FDesignedForm->ControlCount(); ++i)
        if (auto *p = dynamic_cast<TNonVisual *>(FDesignedForm->Controls(i)))
            proxies.push_back(p);
    for (TNonVisual *p : proxies) {
        p->SetTabOrder(TTabOrder(FDesignedForm->ComponentCount() - 1));
        PlaceFromDesignInfo(p);
        p->BringToFront();
        p->SetVisible(true);
    }
    FProxiesLocked = true;
}

// Puts the real components on the clipboard, never their proxies. The form itself is not copied as
// the single current control.
void TDesignerHook::CopyToClipboard() {
    auto *form = dynamic_cast<TDesForm *>(FDesignedForm);
    if (!form)
        return;
    TSelectionList list = NewSelectionList();
    auto add = [&](TPersistent *item) {
        if (auto *proxy = dynamic_cast<TNonVisual *>(item)) {
            if (!proxy->Component())
                return;
            // The proxy's present place is written to DesignInfo before the copy, so the copied
            // component carries it and a paste can put its proxy there.
            proxy->Component()->SetDesignInfo(TComponent::MakeDesignInfo(proxy->Left(), proxy->Top()));
            list->Add(proxy->Component());
        } else {
            list->Add(item);
        }
    };
    if (FSelection) {
        for (Integer i = 0; i < FSelection->Count(); ++i)
            add(FSelection->Items(i));
    } else if (FCurrentControl && FCurrentControl != FDesignedForm) {
        add(FCurrentControl);
    }
    if (list->Count() > 0)
        form->CopyComponents(list);
}

// The copy has to come first, since DeleteSelected frees the components that it reads.
void TDesignerHook::CutToClipboard() {
    CopyToClipboard();
    DeleteSelected();
}

void TDesignerHook::PasteFromClipboard() {
    auto *form = dynamic_cast<TDesForm *>(FDesignedForm);
    if (!form || !FCurrentControl)
        return;
    // A proxy sends the paste to the form, a container takes it itself, and another control passes
    // it to its own parent. With a button on a panel selected, the panel receives the pasted
    // controls.
    TWinControl *parent = nullptr;
    if (dynamic_cast<TNonVisual *>(FCurrentControl))
        parent = FDesignedForm;
    else if (auto *w = dynamic_cast<TWinControl *>(FCurrentControl); w && w->ControlStyle().Contains(csAcceptsControls))
        parent = w;
    else
        parent = FCurrentControl->Parent();
    if (!parent)
        parent = FDesignedForm;
    FProxiesLocked = false;
    TSelectionList pasted = NewSelectionList();
    // What was read before an error is finished like a whole paste; the error passes on afterwards.
    std::exception_ptr failure;
    if (FDataModule) {
        // The module stands in for both owner and parent here. An error ends in the message box,
        // while the form branch below keeps it for the end.
        try {
            form->PasteComponents(FDataModule, FDataModule, pasted);
        } catch (...) {
            MessageBox(nullptr, QStringLiteral("Невозможно вставить компоненты"), QStringLiteral("Вставка из буфера"),
                       MB_OK | MB_ICONWARNING);
        }
    } else {
        try {
            form->PasteComponents(FDesignedForm, parent, pasted);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (pasted->Count() > 0) {
        // EraseHandles works out its region from FSelection, so it must run before the list is
        // replaced.
        FHandlesHidden = true;
        EraseHandles();
        FSelection = NewSelectionList();
        for (Integer i = 0; i < pasted->Count(); ++i) {
            auto *c = dynamic_cast<TComponent *>(pasted->Items(i));
            if (!c)
                continue;
            if (auto *ctl = dynamic_cast<TControl *>(c)) {
                FSelection->Add(ctl);
                Watch(ctl);
                continue;
            }
            auto *proxy = Construct<TNonVisual>(c->Owner() == FDesignedForm ? c : static_cast<TComponent *>(FDesignedForm));
            proxy->SetComponent(c);
            PlaceFromDesignInfo(proxy);
            FSelection->Add(proxy);
            Watch(proxy);
        }
        // The cast holds because the loop above adds only controls and proxies.
        std::vector<TControl *> items;
        for (Integer i = 0; i < FSelection->Count(); ++i)
            items.push_back(static_cast<TControl *>(FSelection->Items(i)));
        for (TControl *item : items) {
            if (auto *proxy = dynamic_cast<TNonVisual *>(item)) {
                if (FFormDesigner)
                    FFormDesigner->DoGetImage(proxy->Component(), proxy->Bitmap());
                proxy->SetParent(FDesignedForm);
                proxy->Invalidate();
            }
            // Where it was copied from, it lands one grid step lower right; repeated pastes stair-step.
            TWinControl *p = item->Parent();
            // After a shift the scan restarts at the first sibling, since the new place may hit
            // one already passed. With a step of 8 and siblings at 16, 16 and 24, 24, an item
            // pasted at 16, 16 moves to 24, 24 and then rests at 32, 32.
            for (Integer i = 0; p && i < p->ControlCount(); ++i) {
                TControl *other = p->Controls(i);
                if (other == item || other->Left() != item->Left() || other->Top() != item->Top())
                    continue;
                const Integer s = Step();
                // DesignInfo takes the same shift as the proxy, because RestoreProxies below
                // places proxies from it and would undo a move of the bounds alone.
                if (auto *proxy = dynamic_cast<TNonVisual *>(item); proxy && proxy->Component()) {
                    const Integer info = proxy->Component()->DesignInfo();
                    proxy->Component()->SetDesignInfo(TComponent::MakeDesignInfo(TComponent::DesignLeft(info) + s,
                                                                                TComponent::DesignTop(info) + s));
                }
                item->SetBounds(item->Left() + s, item->Top() + s, item->Width(), item->Height());
                i = -1;
            }
        }
        if (FLinkedInspector)
            FLinkedInspector->SetSelection(FSelection);
        TControl *first = items.front();
        if (items.size() == 1)
            DropSelection();
        FCurrentControl = nullptr;
        SetCurrentControl(first);
        RestoreProxies();
        FHandlesHidden = false;
        EraseHandles();
        ShowHandles();
        SetModifiedFlag();
    }
    FProxiesLocked = true;
    if (failure)
        std::rethrow_exception(failure);
}
