/*
 * Carries component events into script procedures. A group's RelayFor searches a table by event
 * type and name and returns a method value bound to that group. When the event fires, the bound
 * method builds a TRelayCall, which finds the procedure from the sender, collects the arguments in
 * order and runs it in the interpreter. Events with var arguments go through CallBack and then
 * read their results by position from the same argument list. The groups keep no data of their
 * own; what the calls share is the running script application, which is asked for afresh on each
 * call.
 */
#include "engine/EventRelays.h"
#include "engine/ScriptApp.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/scriptlib/ScriptClasses.h"

QV_UNIT(EventRelays)

TMethod FindRelay(const std::vector<TRelayEntry> &Relays, TComponent *Group, PTypeInfo Type, const QString &Name) {
    // The scan is linear and the first match wins. The type must be equal and the name may differ
    // in case, so a name listed under two types gives the method made for the type asked for:
    // OnChange of the tree view, asked with the TTVChangedEvent type, passes over its
    // TTVExpandedEvent entry and stops at the next one.
    for (const TRelayEntry &r : Relays)
        if (r.Type == Type && Name.compare(QLatin1String(r.Name), Qt::CaseInsensitive) == 0)
            return r.Make(Group);
    // RelayFor hands this empty method on as it is, so asking for an unknown pair of type and name
    // is not an error.
    return TMethod{};
}

// ---------------------------------------------------------------------------------------------------------------

TRelayCall::TRelayCall(TObject *Holder, const QString &EventName) {
    TScriptApp *app = ScriptApp(); // none during teardown: the event does nothing
    // A holder that is null or no component has no name and owner to search by; the cast gives
    // null, FProc stays empty and the call tests as false.
    auto *holder = dynamic_cast<TComponent *>(Holder);
    // After a reset the interpreter would run a new call afresh: the engine itself refuses it.
    if (app && app->Script() && holder && !app->DebugEnded())
        FProc = app->FindEventHandler(holder, EventName);
}

// The typed operator<< ends here once it has checked the pointer's class at compile time. The
// order of the pushes is the order of the procedure's parameters.
TRelayCall &TRelayCall::AddObject(TObject *Object) {
    FParams.push_back(fsObjectValue(Object));
    return *this;
}

// The value is copied into FParams, so a relay with a var argument has to fetch the result by
// index after CallBack; its own variable does not change by itself.
TRelayCall &TRelayCall::operator<<(const TfsValue &Value) {
    FParams.push_back(Value);
    return *this;
}

// The application is asked for again instead of being kept from the constructor, so a call built
// before teardown and made after it does nothing.
void TRelayCall::Call() {
    if (TScriptApp *app = ScriptApp(); app && app->Script() && !FProc.isEmpty())
        app->Script()->CallFunction(FProc, FParams);
}

// When nothing can be called, the arguments keep the values that were pushed, and reading them
// back leaves the caller's variables as they were.
void TRelayCall::CallBack() {
    if (TScriptApp *app = ScriptApp(); app && app->Script() && !FProc.isEmpty())
        app->Script()->CallFunction1(FProc, FParams);
}

// Index counts the pushed arguments from 0, and the relays here push Sender first. An index that
// was not pushed makes at() throw std::out_of_range; a negative one turns into a huge size_t and
// throws as well.
Integer TRelayCall::Int(int Index) const {
    return FParams.at(size_t(Index)).AsInteger();
}
bool TRelayCall::Bool(int Index) const {
    return FParams.at(size_t(Index)).AsBoolean();
}
QString TRelayCall::Str(int Index) const {
    return FParams.at(size_t(Index)).AsString();
}
// The pointer comes back untyped, so the caller has to know the class of the object at that
// position.
void *TRelayCall::Object(int Index) const {
    return FParams.at(size_t(Index)).AsObject();
}
QChar TRelayCall::Char(int Index) const {
    const QString s = Str(Index);
    // The empty text is tested first because s[0] needs at least one character.
    return s.isEmpty() ? QChar() : s[0];
}

// ---------------------------------------------------------------------------------------------------------------
// Notifications.

namespace {

// Shared by the plain notifications and the field relays. The sender has two roles: it is the
// component the procedure is searched from and the procedure's one argument.
void NotifyRelay(TObject *Sender, const char *EventName) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QLatin1String(EventName));
    if (!call)
        return;
    call << Sender;
    call.Call();
}

} // namespace

// The event name the script is searched by is the method's own name turned into text, so the two
// cannot drift apart: OnClick expands to a method that calls NotifyRelay(Sender, "OnClick").
#define QV_DEFINE_NOTIFY_RELAY(Name)                                                                                   \
    void TNotifyEventConteiner::Name(TObject *Sender) {                                                                \
        NotifyRelay(Sender, #Name);                                                                                    \
    }
// The same list also declares the methods in the class and fills the table in RelayFor, so a name
// added to it gets all three.
QV_NOTIFY_RELAYS(QV_DEFINE_NOTIFY_RELAY)
#undef QV_DEFINE_NOTIFY_RELAY

bool TNotifyEventConteiner::Serves(PTypeInfo Type) {
    // The answer goes by type alone, so true does not promise a relay for a particular name;
    // RelayFor may still return an empty method. The two types here must match those used in its
    // table.
    return Type == TNotifyEvent::TypeInfo() || Type == TDataSetNotifyEvent::TypeInfo();
}

TMethod TNotifyEventConteiner::RelayFor(PTypeInfo Type, const QString &Name) {
    // Every relay serves both notification types: a dataset's events pass the dataset as the sender.
    static const std::vector<TRelayEntry> relays = [] {
        // The lambda runs once, on the first call, and the table then stays for the life of the
        // process. Entries hold no group pointer, because the group is passed to Make at lookup
        // time, so one table serves all instances.
        std::vector<TRelayEntry> r;
// Makes two entries per name that lead to the same method: OnClick is listed once for TNotifyEvent
// and once for TDataSetNotifyEvent.
#define QV_NOTIFY_ENTRY(Name)                                                                                          \
    r.push_back({#Name, TNotifyEvent::TypeInfo(),                                                                      \
                 &RelayMethod<TNotifyEvent, &TNotifyEventConteiner::Name, TNotifyEventConteiner>});                    \
    r.push_back({#Name, TDataSetNotifyEvent::TypeInfo(),                                                               \
                 &RelayMethod<TDataSetNotifyEvent, &TNotifyEventConteiner::Name, TNotifyEventConteiner>});
        QV_NOTIFY_RELAYS(QV_NOTIFY_ENTRY)
#undef QV_NOTIFY_ENTRY
        return r;
    }();
    return FindRelay(relays, this, Type, Name);
}

// ---------------------------------------------------------------------------------------------------------------
// Tree view.

namespace {

// Nothing is read back for these events, so the plain Call is enough.
void NodeRelay(TObject *Sender, TTreeNode *Node, const char *EventName) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QLatin1String(EventName));
    if (!call)
        return;
    call << Sender << Node;
    call.Call();
}

// For events the script may refuse. Allow goes in with the caller's current value, so a procedure
// that does not assign it leaves the decision unchanged, and so do the early returns.
void NodeAllowRelay(TObject *Sender, TTreeNode *Node, bool &Allow, const char *EventName) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QLatin1String(EventName));
    if (!call)
        return;
    call << Sender << Node << TfsValue(Allow);
    call.CallBack();
    // Sender is argument 0 and Node is 1, which puts the answer at index 2.
    Allow = call.Bool(2);
}

} // namespace

void TTVEventConteiner::OnAddition(TObject *Sender, TTreeNode *Node) {
    NodeRelay(Sender, Node, "OnAddition");
}
void TTVEventConteiner::OnChange(TObject *Sender, TTreeNode *Node) {
    NodeRelay(Sender, Node, "OnChange");
}
void TTVEventConteiner::OnCollapsed(TObject *Sender, TTreeNode *Node) {
    NodeRelay(Sender, Node, "OnCollapsed");
}
void TTVEventConteiner::OnDeletion(TObject *Sender, TTreeNode *Node) {
    NodeRelay(Sender, Node, "OnDeletion");
}
void TTVEventConteiner::OnExpanded(TObject *Sender, TTreeNode *Node) {
    NodeRelay(Sender, Node, "OnExpanded");
}
// No index comes back through the arguments; as in the VCL, a handler answers by setting the image
// index on the node it is given.
void TTVEventConteiner::OnGetImageIndex(TObject *Sender, TTreeNode *Node) {
    NodeRelay(Sender, Node, "OnGetImageIndex");
}
void TTVEventConteiner::OnGetSelectedIndex(TObject *Sender, TTreeNode *Node) {
    NodeRelay(Sender, Node, "OnGetSelectedIndex");
}
void TTVEventConteiner::OnChanging(TObject *Sender, TTreeNode *Node, bool &AllowChange) {
    NodeAllowRelay(Sender, Node, AllowChange, "OnChanging");
}
void TTVEventConteiner::OnCollapsing(TObject *Sender, TTreeNode *Node, bool &AllowCollapse) {
    NodeAllowRelay(Sender, Node, AllowCollapse, "OnCollapsing");
}
void TTVEventConteiner::OnEditing(TObject *Sender, TTreeNode *Node, bool &AllowEdit) {
    NodeAllowRelay(Sender, Node, AllowEdit, "OnEditing");
}
void TTVEventConteiner::OnExpanding(TObject *Sender, TTreeNode *Node, bool &AllowExpansion) {
    NodeAllowRelay(Sender, Node, AllowExpansion, "OnExpanding");
}

// The incoming Compare is passed along too, so it survives when the procedure leaves it alone or
// when there is no procedure.
void TTVEventConteiner::OnCompare(TObject *Sender, TTreeNode *Node1, TTreeNode *Node2, Integer Data, Integer &Compare) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnCompare"));
    if (!call)
        return;
    call << Sender << Node1 << Node2 << TfsValue(Data) << TfsValue(Compare);
    call.CallBack();
    // The five arguments are Sender 0, Node1 1, Node2 2, Data 3 and Compare 4; an argument
    // inserted before Compare would move this index.
    Compare = call.Int(4);
}

// S takes the edited text in and brings the text to keep out, so the script can replace what was
// typed. Without a procedure it stays as typed.
void TTVEventConteiner::OnEdited(TObject *Sender, TTreeNode *Node, QString &S) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnEdited"));
    if (!call)
        return;
    call << Sender << Node << TfsValue(S);
    call.CallBack();
    S = call.Str(2);
}

// The list has to cover the types used in the RelayFor table below; a type added there needs an
// entry here too.
bool TTVEventConteiner::Serves(PTypeInfo Type) {
    for (PTypeInfo t : {TTVExpandedEvent::TypeInfo(), TTVChangedEvent::TypeInfo(), TTVChangingEvent::TypeInfo(),
                        TTVCollapsingEvent::TypeInfo(), TTVCompareEvent::TypeInfo(), TTVEditedEvent::TypeInfo(),
                        TTVEditingEvent::TypeInfo(), TTVExpandingEvent::TypeInfo()})
        if (t == Type)
            return true;
    return false;
}

TMethod TTVEventConteiner::RelayFor(PTypeInfo Type, const QString &Name) {
    using G = TTVEventConteiner;
    // The node notifications are declared with either of the two node event types.
#define QV_NODE_ENTRY(Name)                                                                                            \
    {#Name, TTVExpandedEvent::TypeInfo(), &RelayMethod<TTVExpandedEvent, &G::Name, G>}, {                              \
#Name, TTVChangedEvent::TypeInfo(), &RelayMethod < TTVChangedEvent, &G::Name, G>                               \
    }
    // The seven node notifications give two entries each and the six events with their own
    // signatures one each, twenty in all. The type is part of the key because Make binds the
    // method through exactly that event type: OnEdited asked with the TTVCompareEvent type finds
    // nothing.
    static const std::vector<TRelayEntry> relays = {
        QV_NODE_ENTRY(OnAddition),
        QV_NODE_ENTRY(OnChange),
        QV_NODE_ENTRY(OnCollapsed),
        QV_NODE_ENTRY(OnDeletion),
        QV_NODE_ENTRY(OnExpanded),
        QV_NODE_ENTRY(OnGetImageIndex),
        QV_NODE_ENTRY(OnGetSelectedIndex),
        {"OnChanging", TTVChangingEvent::TypeInfo(), &RelayMethod<TTVChangingEvent, &G::OnChanging, G>},
        {"OnCollapsing", TTVCollapsingEvent::TypeInfo(), &RelayMethod<TTVCollapsingEvent, &G::OnCollapsing, G>},
        {"OnEditing", TTVEditingEvent::TypeInfo(), &RelayMethod<TTVEditingEvent, &G::OnEditing, G>},
        {"OnExpanding", TTVExpandingEvent::TypeInfo(), &RelayMethod<TTVExpandingEvent, &G::OnExpanding, G>},
        {"OnCompare", TTVCompareEvent::TypeInfo(), &RelayMethod<TTVCompareEvent, &G::OnCompare, G>},
        {"OnEdited", TTVEditedEvent::TypeInfo(), &RelayMethod<TTVEditedEvent, &G::OnEdited, G>},
    };
#undef QV_NODE_ENTRY
    return FindRelay(relays, this, Type, Name);
}

// ---------------------------------------------------------------------------------------------------------------
// List view.

namespace {

// The list view's counterpart of NodeRelay, for the four notifications whose arguments are just
// the sender and the item.
void ItemRelay(TObject *Sender, TListItem *Item, const char *EventName) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QLatin1String(EventName));
    if (!call)
        return;
    call << Sender << Item;
    call.Call();
}

} // namespace

void TLVEventConteiner::OnChange(TObject *Sender, TListItem *Item, TItemChange Change) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnChange"));
    if (!call)
        return;
    // The enumeration is passed as its ordinal number, so the script receives an integer.
    call << Sender << Item << TfsValue(int(Change));
    call.Call();
}

void TLVEventConteiner::OnChanging(TObject *Sender, TListItem *Item, TItemChange Change, bool &AllowChange) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnChanging"));
    if (!call)
        return;
    call << Sender << Item << TfsValue(int(Change)) << TfsValue(AllowChange);
    call.CallBack();
    // Change takes index 2 here, which moves AllowChange to 3; in the tree view's OnChanging the
    // answer is at 2.
    AllowChange = call.Bool(3);
}

void TLVEventConteiner::OnCompare(TObject *Sender, TListItem *Item1, TListItem *Item2, Integer Data, Integer &Compare) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnCompare"));
    if (!call)
        return;
    call << Sender << Item1 << Item2 << TfsValue(Data) << TfsValue(Compare);
    call.CallBack();
    // The argument layout is that of the tree view's OnCompare, so the result is again at index 4.
    Compare = call.Int(4);
}

void TLVEventConteiner::OnEdited(TObject *Sender, TListItem *Item, QString &S) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnEdited"));
    if (!call)
        return;
    call << Sender << Item << TfsValue(S);
    call.CallBack();
    // Sender and Item come first, so the text is at index 2.
    S = call.Str(2);
}

void TLVEventConteiner::OnEditing(TObject *Sender, TListItem *Item, bool &AllowEdit) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnEditing"));
    if (!call)
        return;
    call << Sender << Item << TfsValue(AllowEdit);
    call.CallBack();
    AllowEdit = call.Bool(2);
}

// Selected only informs the script. It is passed by value and sent with Call, so a change made to
// it there has no effect on the list view.
void TLVEventConteiner::OnSelectItem(TObject *Sender, TListItem *Item, bool Selected) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnSelectItem"));
    if (!call)
        return;
    call << Sender << Item << TfsValue(Selected);
    call.Call();
}

void TLVEventConteiner::OnGetImageIndex(TObject *Sender, TListItem *Item) {
    ItemRelay(Sender, Item, "OnGetImageIndex");
}
// As with a VCL list in owner-data mode, the handler fills in the item it is handed; the relay
// itself brings nothing back.
void TLVEventConteiner::OnData(TObject *Sender, TListItem *Item) {
    ItemRelay(Sender, Item, "OnData");
}
void TLVEventConteiner::OnInsert(TObject *Sender, TListItem *Item) {
    ItemRelay(Sender, Item, "OnInsert");
}
void TLVEventConteiner::OnDeletion(TObject *Sender, TListItem *Item) {
    ItemRelay(Sender, Item, "OnDeletion");
}

// SubItem is input only. ImageIndex goes in with its current value and is replaced by what the
// script leaves at index 3.
void TLVEventConteiner::OnGetSubItemImage(TObject *Sender, TListItem *Item, Integer SubItem, Integer &ImageIndex) {
    if (!Sender)
        return;
    TRelayCall call(Sender, QStringLiteral("OnGetSubItemImage"));
    if (!call)
        return;
    call << Sender << Item << TfsValue(SubItem) << TfsValue(ImageIndex);
    call.CallBack();
    ImageIndex = call.Int(3);
}

// Ten types: seven that serve one relay each, and the three item types shared by the four item
// notifications.
bool TLVEventConteiner::Serves(PTypeInfo Type) {
    for (PTypeInfo t : {TLVChangeEvent::TypeInfo(), TLVChangingEvent::TypeInfo(), TLVCompareEvent::TypeInfo(),
                        TLVOwnerDataEvent::TypeInfo(), TLVDeletedEvent::TypeInfo(), TLVEditedEvent::TypeInfo(),
                        TLVEditingEvent::TypeInfo(), TLVSelectItemEvent::TypeInfo(), TLVNotifyEvent::TypeInfo(),
                        TLVSubItemImageEvent::TypeInfo()})
        if (t == Type)
            return true;
    return false;
}

TMethod TLVEventConteiner::RelayFor(PTypeInfo Type, const QString &Name) {
    using G = TLVEventConteiner;
    // The item notifications are declared with any of the three item event types.
#define QV_ITEM_ENTRY(Name)                                                                                            \
    {#Name, TLVNotifyEvent::TypeInfo(), &RelayMethod<TLVNotifyEvent, &G::Name, G>},                                    \
        {#Name, TLVDeletedEvent::TypeInfo(), &RelayMethod<TLVDeletedEvent, &G::Name, G>}, {                            \
#Name, TLVOwnerDataEvent::TypeInfo(), &RelayMethod < TLVOwnerDataEvent, &G::Name, G>                           \
    }
    // The four item notifications give three entries each and the other seven events one each,
    // nineteen in all.
    static const std::vector<TRelayEntry> relays = {
        {"OnChange", TLVChangeEvent::TypeInfo(), &RelayMethod<TLVChangeEvent, &G::OnChange, G>},
        {"OnChanging", TLVChangingEvent::TypeInfo(), &RelayMethod<TLVChangingEvent, &G::OnChanging, G>},
        {"OnCompare", TLVCompareEvent::TypeInfo(), &RelayMethod<TLVCompareEvent, &G::OnCompare, G>},
        {"OnEdited", TLVEditedEvent::TypeInfo(), &RelayMethod<TLVEditedEvent, &G::OnEdited, G>},
        {"OnEditing", TLVEditingEvent::TypeInfo(), &RelayMethod<TLVEditingEvent, &G::OnEditing, G>},
        {"OnSelectItem", TLVSelectItemEvent::TypeInfo(), &RelayMethod<TLVSelectItemEvent, &G::OnSelectItem, G>},
        QV_ITEM_ENTRY(OnGetImageIndex),
        QV_ITEM_ENTRY(OnData),
        QV_ITEM_ENTRY(OnInsert),
        QV_ITEM_ENTRY(OnDeletion),
        {"OnGetSubItemImage", TLVSubItemImageEvent::TypeInfo(),
         &RelayMethod<TLVSubItemImageEvent, &G::OnGetSubItemImage, G>},
    };
#undef QV_ITEM_ENTRY
    return FindRelay(relays, this, Type, Name);
}

// ---------------------------------------------------------------------------------------------------------------
// Fields.

void TFieldEventConteiner::OnChange(TField *Sender) {
    // Passing a TField as a TObject needs the full class, which is why Fields.h is included here
    // while the header only declares the name.
    NotifyRelay(Sender, "OnChange");
}
void TFieldEventConteiner::OnValidate(TField *Sender) {
    NotifyRelay(Sender, "OnValidate");
}

bool TFieldEventConteiner::Serves(PTypeInfo Type) {
    return Type == TFieldNotifyEvent::TypeInfo();
}

TMethod TFieldEventConteiner::RelayFor(PTypeInfo Type, const QString &Name) {
    using G = TFieldEventConteiner;
    // Both entries have the same type, so here it is the name alone that tells them apart.
    static const std::vector<TRelayEntry> relays = {
        {"OnChange", TFieldNotifyEvent::TypeInfo(), &RelayMethod<TFieldNotifyEvent, &G::OnChange, G>},
        {"OnValidate", TFieldNotifyEvent::TypeInfo(), &RelayMethod<TFieldNotifyEvent, &G::OnValidate, G>},
    };
    return FindRelay(relays, this, Type, Name);
}

QV_CLASS_IMPL(TNotifyEventConteiner)
QV_CLASS_IMPL(TTVEventConteiner)
QV_CLASS_IMPL(TLVEventConteiner)
QV_CLASS_IMPL(TFieldEventConteiner)
