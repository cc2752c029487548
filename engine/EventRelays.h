#pragma once
// The relay objects: a component event stored in a form text names a script procedure, and the event is pointed at
// one of these methods, named after the event. When it fires, the relay finds the procedure again from the sender,
// calls it with the event's arguments and copies the var arguments back.
#include "platform/classes/Classes.h"
#include "platform/script/Script.h"
#include "platform/vcl/ComCtrls.h"

#include <QString>

#include <type_traits>
#include <vector>

class TDataSet;
class TField;

// One relay a group offers: its name, the event type it is bound for and how to make the method value.
struct TRelayEntry {
    const char *Name;
    PTypeInfo Type;
    TMethod (*Make)(TComponent *Group);
};

// The method value of relay M of group G for event type E.
template <class E, auto M, class G> TMethod RelayMethod(TComponent *Group) {
    E event;
    event.template Bind<M>(static_cast<G *>(Group));
    return event.Method();
}

// The relay of Name bound for Type in a group's table; an empty method when the group has none.
TMethod FindRelay(const std::vector<TRelayEntry> &Relays, TComponent *Group, PTypeInfo Type, const QString &Name);

// One call of a script procedure from a relay: the procedure is found from Holder (the sender, or the component a
// special search found) and the event name; without an engine, a holder or a procedure the call does nothing.
class TRelayCall {
public:
    TRelayCall(TObject *Holder, const QString &EventName);
    explicit operator bool() const { return !FProc.isEmpty(); }

    // An object as its reference; only objects of the class library (a pointer of another kind would otherwise turn
    // into a Boolean without a word).
    template <class T> TRelayCall &operator<<(T *Object) {
        static_assert(std::is_base_of_v<TObject, T>, "an object argument of the class library");
        return AddObject(Object);
    }
    TRelayCall &operator<<(const TfsValue &Value);
    // The procedure with the arguments as they stand.
    void Call();
    // The procedure with its var parameters written back into the arguments.
    void CallBack();

    Integer Int(int Index) const;
    bool Bool(int Index) const;
    QString Str(int Index) const;
    // The first character of the returned text, or the null character when it is empty.
    QChar Char(int Index) const;
    void *Object(int Index) const;
    const TfsValue &Value(int Index) const { return FParams.at(size_t(Index)); }

private:
    TRelayCall &AddObject(TObject *Object);
    QString FProc;
    std::vector<TfsValue> FParams;
};

// Relays of the plain notifications, the dataset notifications included: (Sender).
class TNotifyEventConteiner : public TComponent {
    QV_OBJECT(TNotifyEventConteiner, TComponent)
public:
    using TComponent::TComponent;
    TMethod RelayFor(PTypeInfo Type, const QString &Name);
    static bool Serves(PTypeInfo Type);

    // clang-format off
#define QV_NOTIFY_RELAYS(X)                                                                                            \
    X(OnActivate) X(OnExecute) X(OnClick) X(OnCreate) X(OnDblClick) X(OnDeactivate) X(OnDestroy) X(OnHide)             \
    X(OnPaint) X(OnResize) X(OnShow) X(OnChange) X(OnEditButtonClick) X(OnEnter) X(OnExit) X(AfterCancel)             \
    X(AfterClose) X(AfterDelete) X(AfterEdit) X(AfterInsert) X(AfterOpen) X(AfterPost) X(AfterRefresh)                 \
    X(AfterScroll) X(AfterStartTransaction) X(AfterStartUpdateTransaction) X(BeforeCancel) X(BeforeClose)              \
    X(BeforeDelete) X(BeforeEdit) X(BeforeInsert) X(BeforeOpen) X(BeforePost) X(BeforeRefresh) X(BeforeScroll)         \
    X(BeforeStartTransaction) X(BeforeStartUpdateTransaction) X(DataBaseDisconnected) X(DataBaseDisconnecting)         \
    X(DataBaseFree) X(OnCalcFields) X(OnDisableControls) X(OnEnableControls) X(OnEndScroll) X(OnNewRecord)             \
    X(TransactionEnded) X(TransactionEnding) X(TransactionFree)
    // clang-format on
#define QV_DECLARE_NOTIFY_RELAY(Name) void Name(TObject *Sender);
    QV_NOTIFY_RELAYS(QV_DECLARE_NOTIFY_RELAY)
#undef QV_DECLARE_NOTIFY_RELAY
};

// Relays of the tree view's events.
class TTVEventConteiner : public TComponent {
    QV_OBJECT(TTVEventConteiner, TComponent)
public:
    using TComponent::TComponent;
    TMethod RelayFor(PTypeInfo Type, const QString &Name);
    static bool Serves(PTypeInfo Type);

    void OnAddition(TObject *Sender, TTreeNode *Node);
    void OnChange(TObject *Sender, TTreeNode *Node);
    void OnCollapsed(TObject *Sender, TTreeNode *Node);
    void OnDeletion(TObject *Sender, TTreeNode *Node);
    void OnExpanded(TObject *Sender, TTreeNode *Node);
    void OnGetImageIndex(TObject *Sender, TTreeNode *Node);
    void OnGetSelectedIndex(TObject *Sender, TTreeNode *Node);
    void OnChanging(TObject *Sender, TTreeNode *Node, bool &AllowChange);
    void OnCollapsing(TObject *Sender, TTreeNode *Node, bool &AllowCollapse);
    void OnEditing(TObject *Sender, TTreeNode *Node, bool &AllowEdit);
    void OnExpanding(TObject *Sender, TTreeNode *Node, bool &AllowExpansion);
    void OnCompare(TObject *Sender, TTreeNode *Node1, TTreeNode *Node2, Integer Data, Integer &Compare);
    void OnEdited(TObject *Sender, TTreeNode *Node, QString &S);
};

// Relays of the list view's events.
class TLVEventConteiner : public TComponent {
    QV_OBJECT(TLVEventConteiner, TComponent)
public:
    using TComponent::TComponent;
    TMethod RelayFor(PTypeInfo Type, const QString &Name);
    static bool Serves(PTypeInfo Type);

    void OnChange(TObject *Sender, TListItem *Item, TItemChange Change);
    void OnChanging(TObject *Sender, TListItem *Item, TItemChange Change, bool &AllowChange);
    void OnCompare(TObject *Sender, TListItem *Item1, TListItem *Item2, Integer Data, Integer &Compare);
    void OnEdited(TObject *Sender, TListItem *Item, QString &S);
    void OnEditing(TObject *Sender, TListItem *Item, bool &AllowEdit);
    void OnSelectItem(TObject *Sender, TListItem *Item, bool Selected);
    void OnGetImageIndex(TObject *Sender, TListItem *Item);
    void OnData(TObject *Sender, TListItem *Item);
    void OnInsert(TObject *Sender, TListItem *Item);
    void OnDeletion(TObject *Sender, TListItem *Item);
    void OnGetSubItemImage(TObject *Sender, TListItem *Item, Integer SubItem, Integer &ImageIndex);
};

// Relays of the field events: (Sender).
class TFieldEventConteiner : public TComponent {
    QV_OBJECT(TFieldEventConteiner, TComponent)
public:
    using TComponent::TComponent;
    TMethod RelayFor(PTypeInfo Type, const QString &Name);
    static bool Serves(PTypeInfo Type);

    void OnChange(TField *Sender);
    void OnValidate(TField *Sender);
};
