/*
 * Runs commands and keeps whatever displays them up to date. Executing or updating a contained
 * action offers it to its list, then to the application, then to its own handler, stopping at the
 * first that reports it handled. Setters of displayed properties store a changed value and call
 * Change, which runs the callbacks clients registered. Membership is recorded twice, in the list's
 * FActions and the action's FActionList, and AddAction, RemoveAction and both destructors keep the
 * two in step.
 */
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

#include <algorithm>

QV_UNIT(ActnList)

// ---------------------------------------------------------------------------------------------------------------
// TBasicAction.

QV_PUBLISHED(TBasicAction) {}

TBasicAction::TBasicAction(TComponent *AOwner) : TComponent(AOwner) {}
TBasicAction::~TBasicAction() = default;

// The base action claims no target, so UpdateTarget and ExecuteTarget do nothing until a derived
// class overrides all three.
bool TBasicAction::HandlesTarget(TObject *) { return false; }
void TBasicAction::UpdateTarget(TObject *) {}
void TBasicAction::ExecuteTarget(TObject *) {}

bool TBasicAction::Execute() {
    // Having a callable handler is what counts as handled: the result is true whatever the handler
    // did. In design mode the handler is not run and the result is false.
    if (OnExecute.Callable() && !ComponentState().Contains(csDesigning)) {
        OnExecute(this);
        return true;
    }
    return false;
}

bool TBasicAction::Update() {
    if (OnUpdate.Callable() && !ComponentState().Contains(csDesigning)) {
        OnUpdate(this);
        return true;
    }
    return false;
}

void TBasicAction::RegisterChanges(const void *Client, std::function<void()> Fn) {
    // Dropping the earlier entry first leaves one callback per client, so registering again
    // replaces the callback instead of doubling the calls.
    UnRegisterChanges(Client);
    FClients.emplace_back(Client, std::move(Fn));
}

void TBasicAction::UnRegisterChanges(const void *Client) {
    // A client that was never registered matches nothing, which makes this call harmless before
    // the first registration.
    FClients.erase(std::remove_if(FClients.begin(), FClients.end(), [&](auto &c) { return c.first == Client; }),
                   FClients.end());
}

void TBasicAction::Change() {
    // A callback may register or unregister clients, which would invalidate iterators into
    // FClients, so the loop walks a copy.
    auto copy = FClients;
    for (auto &c : copy)
        c.second();
}

// ---------------------------------------------------------------------------------------------------------------
// TContainedAction.

QV_PUBLISHED(TContainedAction) { P.Str("Category", &TContainedAction::Category, &TContainedAction::SetCategory); }

TContainedAction::~TContainedAction() {
    // The list holds a raw pointer to this action, so the link has to go before the object does.
    if (FActionList)
        FActionList->RemoveAction(this);
}

void TContainedAction::SetActionList(TCustomActionList *v) {
    // Assigning the same list again must not remove and append the action, since that would move
    // it to the end.
    if (v == FActionList)
        return;
    // RemoveAction clears FActionList, so AddAction then sees an unattached action. A null v stops
    // after this step and leaves the action without a list.
    if (FActionList)
        FActionList->RemoveAction(this);
    if (v)
        v->AddAction(this);
}

// Without a list the index is -1, the same value IndexOfAction gives for an action it cannot find.
Integer TContainedAction::Index() const { return FActionList ? FActionList->IndexOfAction(this) : -1; }
void TContainedAction::SetIndex(Integer v) {
    if (FActionList)
        FActionList->MoveAction(this, v);
}

// The list's OnExecute, then the application's, then the action's own.
bool TContainedAction::Execute() {
    if (ComponentState().Contains(csDesigning))
        return false;
    // A false result means only that the list's handler did not claim the action; the application
    // and the action's own handler still get their turn.
    if (FActionList && FActionList->ExecuteAction(this))
        return true;
    if (Application->ExecuteAction(this))
        return true;
    return TBasicAction::Execute();
}

bool TContainedAction::Update() {
    if (ComponentState().Contains(csDesigning))
        return false;
    if (FActionList && FActionList->UpdateAction(this))
        return true;
    if (Application->UpdateAction(this))
        return true;
    return TBasicAction::Update();
}

TComponent *TContainedAction::GetParentComponent() const { return FActionList; }
void TContainedAction::SetParentComponent(TComponent *Value) {
    // A null parent or one of another type fails the cast and leaves the current list in place.
    if (auto *l = dynamic_cast<TCustomActionList *>(Value))
        SetActionList(l);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomAction / TAction.

QV_PUBLISHED(TCustomAction) {}
QV_PUBLISHED(TAction) {
    // The trailing values equal the initial values of the fields in TCustomAction, for example
    // true for Enabled and -1 for ImageIndex; change both places together.
    P.Bool("AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck, false);
    P.Str("Caption", &TCustomAction::Caption, &TCustomAction::SetCaption, TypeInfo_TCaption());
    P.Bool("Checked", &TCustomAction::Checked, &TCustomAction::SetChecked, false);
    P.Bool("Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled, true);
    P.Int("GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex, 0);
    P.Int("HelpContext", &TCustomAction::HelpContext, &TCustomAction::SetHelpContext, 0);
    P.Str("Hint", &TCustomAction::Hint, &TCustomAction::SetHint);
    P.Ord("ImageIndex", TypeInfo_TImageIndex(), &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex, -1);
    P.Ord("ShortCut", TypeInfo_TShortCut(), &TCustomAction::ShortCut, &TCustomAction::SetShortCut, 0);
    P.Bool("Visible", &TCustomAction::Visible, &TCustomAction::SetVisible, true);
    P.Event("OnExecute", &TBasicAction::OnExecute);
    P.Event("OnUpdate", &TBasicAction::OnUpdate);
}

TCustomAction::TCustomAction(TComponent *AOwner) : TContainedAction(AOwner) {}

void TCustomAction::SetCaption(const QString &v) {
    // An unchanged value returns before Change, so a client that writes the same caption back from
    // its callback does not start an endless round. The setters below follow the same pattern.
    if (v == FCaption)
        return;
    FCaption = v;
    Change();
}
void TCustomAction::SetChecked(bool v) {
    if (v == FChecked)
        return;
    // Stored before the siblings are touched. With A checked and B being checked in group 1, B
    // becomes true, A gets SetChecked(false) and notifies its clients, then B notifies its own.
    // The nested call passes false, so it skips the group loop and goes no deeper.
    FChecked = v;
    // Checking one action of a group unchecks the others of its list.
    if (v && FGroupIndex > 0 && FActionList)
        for (Integer i = 0; i < FActionList->ActionCount(); ++i)
            if (auto *a = dynamic_cast<TCustomAction *>(FActionList->Actions(i)); a && a != this && a->FGroupIndex == FGroupIndex)
                a->SetChecked(false);
    Change();
}
void TCustomAction::SetEnabled(bool v) {
    if (v == FEnabled)
        return;
    FEnabled = v;
    Change();
}
void TCustomAction::SetVisible(bool v) {
    if (v == FVisible)
        return;
    FVisible = v;
    Change();
}
void TCustomAction::SetHint(const QString &v) {
    if (v == FHint)
        return;
    FHint = v;
    Change();
}
void TCustomAction::SetImageIndex(Integer v) {
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    Change();
}
void TCustomAction::SetShortCut(Word v) {
    if (v == FShortCut)
        return;
    FShortCut = v;
    Change();
}

bool TCustomAction::Execute() {
    // A disabled action does nothing; the update asks first.
    Update();
    // FEnabled is read only after the update because an OnUpdate handler may just have switched
    // it.
    if (!FEnabled)
        return false;
    // The toggle comes before the handlers, so OnExecute already sees the new Checked value. It
    // stays toggled even if nothing handles the action and the result is false.
    if (FAutoCheck)
        SetChecked(!FChecked);
    return TContainedAction::Execute();
}

bool TCustomAction::DoHint(QString &HintStr) {
    // HintStr is overwritten and the result is true even when FHint is empty.
    HintStr = GetShortHint(FHint);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomActionList / TActionList.

QV_PUBLISHED(TCustomActionList) {}
QV_PUBLISHED(TActionList) {
    P.Object("Images", &TCustomActionList::Images, &TCustomActionList::SetImages);
    P.Enum("State", &TCustomActionList::State, &TCustomActionList::SetState, asNormal);
    P.Event("OnChange", &TCustomActionList::OnChange);
    P.Event("OnExecute", &TCustomActionList::OnExecute);
    P.Event("OnUpdate", &TCustomActionList::OnUpdate);
}

TCustomActionList::TCustomActionList(TComponent *AOwner) : TComponent(AOwner) {}
TCustomActionList::~TCustomActionList() {
    // Actions can outlive their list. Clearing the back pointers keeps their destructors from
    // calling RemoveAction on a list that is gone.
    for (TContainedAction *a : FActions)
        a->FActionList = nullptr;
}

void TCustomActionList::AddAction(TContainedAction *A) {
    if (A->FActionList == this)
        return;
    // Both sides of the link are set before OnChange, so a handler sees the action at its final
    // index with its list assigned. FreeNotification asks for the Notification call that drops the
    // action when it is destroyed.
    FActions.push_back(A);
    A->FActionList = this;
    A->FreeNotification(this);
    OnChange(this);
}

void TCustomActionList::RemoveAction(TContainedAction *A) {
    auto it = std::find(FActions.begin(), FActions.end(), A);
    // Finding nothing is normal: an action's destructor has already unlinked it by the time a
    // removal notice may follow.
    if (it == FActions.end())
        return;
    FActions.erase(it);
    A->FActionList = nullptr;
    // Handlers are not called for a list that is itself being destroyed.
    if (!ComponentState().Contains(csDestroying))
        OnChange(this);
}

Integer TCustomActionList::IndexOfAction(const TContainedAction *A) const {
    auto it = std::find(FActions.begin(), FActions.end(), A);
    return it == FActions.end() ? -1 : Integer(it - FActions.begin());
}

void TCustomActionList::MoveAction(TContainedAction *A, Integer NewIndex) {
    Integer cur = IndexOfAction(A);
    if (cur < 0)
        return;
    FActions.erase(FActions.begin() + cur);
    // The limit is taken after the erase, so the largest index means the end. Moving A to 5 in A,
    // B, C leaves B, C with size 2, clamps to 2 and gives B, C, A. A negative index moves it to
    // the front.
    NewIndex = std::clamp(NewIndex, 0, Integer(FActions.size()));
    FActions.insert(FActions.begin() + NewIndex, A);
}

void TCustomActionList::SetImages(TCustomImageList *v) { FImages = v; }

bool TCustomActionList::ExecuteAction(TBasicAction *Action) {
    bool handled = false;
    // Handled starts as false and only the handler can change it. A list in any state but asNormal
    // also returns false, which lets TContainedAction::Execute go on to the application.
    if (FState == asNormal && !ComponentState().Contains(csDesigning))
        OnExecute(Action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction *Action) {
    bool handled = false;
    if (FState == asNormal && !ComponentState().Contains(csDesigning))
        OnUpdate(Action, handled);
    return handled;
}

bool TCustomActionList::IsShortCut(TMessage &Message) {
    if (FState != asNormal)
        return false;
    Word sc = ShortCutFromMessage(Message);
    // Zero is also the value of an action with no shortcut, so letting it through would match the
    // first such action.
    if (sc == 0)
        return false;
    for (size_t i = 0; i < FActions.size(); ++i) {
        auto *a = dynamic_cast<TCustomAction *>(FActions[i]);
        if (a && a->ShortCut() == sc) {
            // Refreshes the enabled state before deciding. The first action with the shortcut
            // settles the matter: if it is disabled, the search ends with false and later actions
            // with the same shortcut are not tried.
            a->Update();
            if (!a->Enabled())
                return false;
            a->Execute();
            // The key counts as consumed once the action was run, whatever Execute returned.
            return true;
        }
    }
    return false;
}

void TCustomActionList::UpdateActions() {
    if (FState != asNormal || ComponentState().Contains(csDesigning))
        return;
    // OnUpdate handlers may add, remove or reorder actions, which would invalidate a loop over
    // FActions itself.
    auto copy = FActions;
    for (TContainedAction *a : copy)
        a->Update();
}

void TCustomActionList::GetChildren(const TGetChildProc &Proc, TComponent *Root) {
    // Passes on, in list order, just the actions owned by Root; actions with another owner are
    // left out. Proc must not change the list while this loop runs.
    for (TContainedAction *a : FActions)
        if (a->Owner() == Root)
            Proc(a);
}

void TCustomActionList::SetChildOrder(TComponent *Child, Integer Order) {
    if (auto *a = dynamic_cast<TContainedAction *>(Child))
        MoveAction(a, Order);
}

void TCustomActionList::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (auto *a = dynamic_cast<TContainedAction *>(AComponent))
            RemoveAction(a);
        // Compared by address alone, with no cast of a component that may already be partly
        // destroyed.
        if (static_cast<void *>(AComponent) == static_cast<void *>(FImages))
            FImages = nullptr;
    }
}
