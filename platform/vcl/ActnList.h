/*
 * Declares the actions that let one command serve several menu items and controls, and the lists
 * that group them. An action holds the shared state and its clients' callbacks; a client registers
 * once and is called back when a displayed property changes. An action and its list point at each
 * other without owning each other, and the list's methods maintain both pointers. Execute and
 * Update are virtual, so each level adds its own step before handing over to its base class.
 */
#pragma once
// Actions: TBasicAction (execute/update with their events and the target protocol), TCustomAction/TAction (the
// properties its clients show), TCustomActionList/TActionList (shortcuts of the form, updates at idle time).
#include "platform/vcl/Controls.h"

#include <functional>
#include <vector>

class TCustomActionList;
class TCustomImageList;
class TBasicAction;

// TCustomActionList runs its events, shortcuts and bulk updates only in asNormal; it treats the
// other two states alike.
QV_ENUM(TActionListState, asNormal, asSuspended, asSuspendedEnabled)
QV_EVENT(TActionEvent, void(TBasicAction *, bool &), "procedure(Action: TBasicAction; var Handled: Boolean)")

class TBasicAction : public TComponent {
    QV_OBJECT(TBasicAction, TComponent)
public:
    explicit TBasicAction(TComponent *AOwner);
    ~TBasicAction() override;
    virtual bool HandlesTarget(TObject *Target);
    virtual void UpdateTarget(TObject *Target);
    virtual void ExecuteTarget(TObject *Target);
    // OnExecute (through the list and the application first); True when something handled it.
    virtual bool Execute();
    // OnUpdate at idle time; True when handled.
    virtual bool Update();
    TComponent *ActionComponent() const { return FActionComponent; }
    void SetActionComponent(TComponent *v) { FActionComponent = v; }
    // At most one handler each; when one is callable, Execute or Update of the base class reports
    // the action as handled.
    TNotifyEvent OnExecute, OnUpdate;

    // Clients (menu items, controls) hear of every change.
    void RegisterChanges(const void *Client, std::function<void()> Fn);
    // A client must call this before it goes away, because its callback stays in FClients until
    // then.
    void UnRegisterChanges(const void *Client);
    void Change();

protected:
    TComponent *FActionComponent = nullptr;
    // The pointer is a key that is only compared, never dereferenced. Callbacks run in order of
    // registration.
    std::vector<std::pair<const void *, std::function<void()>>> FClients;
};

// An action that can belong to a list, which it reports as its parent component.
class TContainedAction : public TBasicAction {
    QV_OBJECT(TContainedAction, TBasicAction)
public:
    explicit TContainedAction(TComponent *AOwner) : TBasicAction(AOwner) {}
    ~TContainedAction() override;
    TCustomActionList *ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList *v);
    QString Category() const { return FCategory; }
    void SetCategory(const QString &v) { FCategory = v; }
    Integer Index() const;
    void SetIndex(Integer v);
    bool Execute() override;
    bool Update() override;
    // True even while the action has no list, so GetParentComponent can still return null.
    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

protected:
    // Lets the list write FActionList directly, so that pointer and the list's own vector change
    // in the same method.
    friend class TCustomActionList;
    TCustomActionList *FActionList = nullptr;
    QString FCategory;
};

// Holds the properties that clients mirror. Execute refreshes the action first and refuses to run
// it while disabled.
class TCustomAction : public TContainedAction {
    QV_OBJECT(TCustomAction, TContainedAction)
public:
    explicit TCustomAction(TComponent *AOwner);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool AutoCheck() const { return FAutoCheck; }
    // Unlike the setters that call Change, this one and those for GroupIndex and HelpContext only
    // store the value, so clients are not told.
    void SetAutoCheck(bool v) { FAutoCheck = v; }
    Integer GroupIndex() const { return FGroupIndex; }
    // Takes effect at the next SetChecked(true); actions already checked in the new group stay as
    // they are.
    void SetGroupIndex(Integer v) { FGroupIndex = v; }
    Integer HelpContext() const { return FHelpContext; }
    void SetHelpContext(Integer v) { FHelpContext = v; }
    QString Hint() const { return FHint; }
    void SetHint(const QString &v);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    Word ShortCut() const { return FShortCut; }
    void SetShortCut(Word v);
    bool Execute() override;
    bool DoHint(QString &HintStr);

private:
    QString FCaption, FHint;
    bool FChecked = false, FEnabled = true, FVisible = true, FAutoCheck = false;
    Integer FGroupIndex = 0, FHelpContext = 0, FImageIndex = -1;
    // Zero means no shortcut and is never matched against a key.
    Word FShortCut = 0;
};

class TAction : public TCustomAction {
    QV_OBJECT(TAction, TCustomAction)
public:
    explicit TAction(TComponent *AOwner) : TCustomAction(AOwner) {}
};

class TCustomActionList : public TComponent {
    QV_OBJECT(TCustomActionList, TComponent)
public:
    explicit TCustomActionList(TComponent *AOwner);
    ~TCustomActionList() override;
    Integer ActionCount() const { return Integer(FActions.size()); }
    // Throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is caught
    // the same way.
    TContainedAction *Actions(Integer Index) const { return FActions.at(size_t(Index)); }
    void AddAction(TContainedAction *A);
    void RemoveAction(TContainedAction *A);
    Integer IndexOfAction(const TContainedAction *A) const;
    void MoveAction(TContainedAction *A, Integer NewIndex);
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    TActionListState State() const { return FState; }
    void SetState(TActionListState v) { FState = v; }
    // The list's and then the action's own handlers.
    virtual bool ExecuteAction(TBasicAction *Action);
    virtual bool UpdateAction(TBasicAction *Action);
    bool IsShortCut(TMessage &Message);
    void UpdateActions();
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, Integer Order) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // The bool passed by reference starts as false; a handler sets it to true to keep the
    // application and the action's own handler from running.
    TActionEvent OnExecute, OnUpdate;
    TNotifyEvent OnChange;

private:
    // The order here is what Index and SetIndex work with. The pointers are not owned.
    std::vector<TContainedAction *> FActions;
    // Not owned; set back to null when the list is notified that the images are being removed.
    TCustomImageList *FImages = nullptr;
    TActionListState FState = asNormal;
};

class TActionList : public TCustomActionList {
    QV_OBJECT(TActionList, TCustomActionList)
public:
    explicit TActionList(TComponent *AOwner) : TCustomActionList(AOwner) {}
};
