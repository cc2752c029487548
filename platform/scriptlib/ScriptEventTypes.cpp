// The types of the controls' event parameters that scripts name in their handlers: tree nodes, list items and
// columns, drag objects, the point, rectangle and key-message records and the enumerations of those events.
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/scriptlib/ScriptForms.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"

namespace {

// Turns the untyped instance of a script call into a T, or raises: nil gives EAccessViolation and
// an object of another class gives EInvalidCast. The handlers and property accessors below start
// with it, so the code after it can use the pointer unchecked.
template <class T> T *item(void *inst) {
    if (!inst)
        throw EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    // A void pointer may only be cast back to the type it was made from, here TObject; the
    // dynamic_cast then does the class check. Casting straight to T would skip that check.
    T *t = dynamic_cast<T *>(static_cast<TObject *>(inst));
    if (!t)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return t;
}

// For object arguments, as opposed to the instance. It does not raise: nil and an object of
// another class both come back as null, and the called method receives that null.
template <class T> T *arg(const TfsValue &v) {
    return dynamic_cast<T *>(static_cast<TObject *>(v.AsObject()));
}

// Checks a script's index against 0..count-1 and raises EListError with the offending number
// otherwise. With a count of 0 no index passes.
Integer index(const TfsValue &v, Integer count) {
    // Read as 64 bits so that the range check sees the full number. Cut to 32 bits first,
    // 4294967296 would turn into 0 and pass as the first element.
    const Int64 i = v.AsInt64();
    if (i < 0 || i >= count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return static_cast<Integer>(i);
}

// Registers a property of T read (and written, when Set is given) through the class's own accessors.
template <class T>
void prop(TfsClassVariable *k, const char *Name, const char *Type, std::function<TfsValue(T *)> Get,
          std::function<void(T *, const TfsValue &)> Set = nullptr) {
    // Stays empty when no Set is given, which is how the read-only properties below are
    // registered.
    TfsSetPropertyEvent setter;
    // Set is captured by value because the handler is called long after prop has returned. The
    // instance goes through item<T> on each write, so a nil or foreign object raises before Set
    // runs.
    if (Set)
        setter = [Set](void *I, TfsClassId, const QString &, const TfsValue &V) { Set(item<T>(I), V); };
    // The getter makes the same instance check on each read. Name and Type are the texts the
    // script sees; Type has to suit what Get returns and what Set reads from the value.
    k->AddProperty(
        QString::fromLatin1(Name), QString::fromLatin1(Type),
        [Get](void *I, TfsClassId, const QString &) { return Get(item<T>(I)); }, setter);
}

TfsValue obj(TObject *o) {
    return fsObjectValue(o);
}

// Serves the Item property and all methods of TTreeNode. The name arrives in upper case, with
// ".GET" added when an indexed property is read, and is compared branch by branch. A new method
// therefore needs both a declaration in registerTreeNodes and a branch here; with the declaration
// alone, a call does nothing and yields an empty value.
TfsValue callTreeNode(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TTreeNode *n = item<TTreeNode>(inst);
    // The index is checked against this node's Count before Item is called, so a node with two
    // children accepts 0 and 1 and raises EListError for 2.
    if (name == QLatin1String("ITEM.GET"))
        return obj(n->Item(index(p[0], n->Count())));
    if (name == QLatin1String("GETFIRSTCHILD"))
        return obj(n->GetFirstChild());
    if (name == QLatin1String("GETLASTCHILD"))
        return obj(n->GetLastChild());
    if (name == QLatin1String("GETNEXT"))
        return obj(n->GetNext());
    if (name == QLatin1String("GETPREV"))
        return obj(n->GetPrev());
    if (name == QLatin1String("GETNEXTSIBLING"))
        return obj(n->GetNextSibling());
    if (name == QLatin1String("GETPREVSIBLING"))
        return obj(n->GetPrevSibling());
    if (name == QLatin1String("GETNEXTVISIBLE"))
        return obj(n->GetNextVisible());
    if (name == QLatin1String("GETPREVVISIBLE"))
        return obj(n->GetPrevVisible());
    // The argument may be null here, either from a script's nil or from an object that is not a
    // TTreeNode.
    if (name == QLatin1String("HASASPARENT"))
        return TfsValue(n->HasAsParent(arg<TTreeNode>(p[0])));
    if (name == QLatin1String("INDEXOF"))
        return TfsValue(n->IndexOf(arg<TTreeNode>(p[0])));
    // From here on the branches form one else-if chain. Those that have a result return it
    // themselves; the rest drop out to the empty value at the end. MoveTo casts its second
    // argument straight to TNodeAttachMode, so the order of that enumeration in
    // fsRegisterEventTypes matters. AlphaSort's argument is optional, hence the test of p.Count()
    // before p[0] is read; without it the sort is not recursive.
    if (name == QLatin1String("EXPAND"))
        n->Expand(p[0].AsBoolean());
    else if (name == QLatin1String("COLLAPSE"))
        n->Collapse(p[0].AsBoolean());
    else if (name == QLatin1String("MAKEVISIBLE"))
        n->MakeVisible();
    else if (name == QLatin1String("EDITTEXT"))
        return TfsValue(n->EditText());
    else if (name == QLatin1String("ENDEDIT"))
        n->EndEdit(p[0].AsBoolean());
    else if (name == QLatin1String("DELETECHILDREN"))
        n->DeleteChildren();
    else if (name == QLatin1String("DELETE"))
        n->Delete();
    else if (name == QLatin1String("MOVETO"))
        n->MoveTo(arg<TTreeNode>(p[0]), static_cast<TNodeAttachMode>(p[1].AsInteger()));
    else if (name == QLatin1String("ALPHASORT"))
        return TfsValue(n->AlphaSort(p.Count() > 0 && p[0].AsBoolean()));
    // Reached by the procedures, which have no result, and by names without a branch.
    return TfsValue();
}

// Serves TTreeNodes in the same way as callTreeNode serves a single node. The adding and inserting
// branches return the node they get from the tree, so a script can go on to set its properties.
TfsValue callTreeNodes(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TTreeNodes *n = item<TTreeNodes>(inst);
    // Reads argument k as a node. It holds p by reference and is used only during this call. A
    // script's nil becomes a null pointer, which is passed on as the sibling or parent.
    auto node = [&p](int k) { return arg<TTreeNode>(p[k]); };
    if (name == QLatin1String("ITEM.GET"))
        return obj(n->Item(index(p[0], n->Count())));
    if (name == QLatin1String("GETFIRSTNODE"))
        return obj(n->GetFirstNode());
    if (name == QLatin1String("ADD"))
        return obj(n->Add(node(0), p[1].AsString()));
    if (name == QLatin1String("ADDFIRST"))
        return obj(n->AddFirst(node(0), p[1].AsString()));
    if (name == QLatin1String("ADDCHILD"))
        return obj(n->AddChild(node(0), p[1].AsString()));
    if (name == QLatin1String("ADDCHILDFIRST"))
        return obj(n->AddChildFirst(node(0), p[1].AsString()));
    if (name == QLatin1String("INSERT"))
        return obj(n->Insert(node(0), p[1].AsString()));
    // Delete, Clear and the two update calls give no result. BeginUpdate and EndUpdate are
    // separate script calls, and nothing here pairs them up, so the script has to balance them
    // itself.
    if (name == QLatin1String("DELETE"))
        n->Delete(node(0));
    else if (name == QLatin1String("CLEAR"))
        n->Clear();
    else if (name == QLatin1String("BEGINUPDATE"))
        n->BeginUpdate();
    else if (name == QLatin1String("ENDUPDATE"))
        n->EndUpdate();
    return TfsValue();
}

// Serves TListItem. SubItemImages is the one indexed property here that can also be written, so it
// has a ".SET" branch beside the ".GET" one.
TfsValue callListItem(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TListItem *i = item<TListItem>(inst);
    // The limit is the number of sub-item texts, not a count of images: with two SubItems only 0
    // and 1 are valid, and without any every index raises.
    if (name == QLatin1String("SUBITEMIMAGES.GET"))
        return TfsValue(i->SubItemImages(index(p[0], i->SubItems()->Count())));
    // On a write the index comes first in p and the new value follows it.
    if (name == QLatin1String("SUBITEMIMAGES.SET"))
        i->SetSubItemImages(index(p[0], i->SubItems()->Count()), p[1].AsInteger());
    else if (name == QLatin1String("DELETE"))
        i->Delete();
    else if (name == QLatin1String("MAKEVISIBLE"))
        i->MakeVisible(p[0].AsBoolean());
    else if (name == QLatin1String("UPDATE"))
        i->Update();
    else if (name == QLatin1String("EDITCAPTION"))
        return TfsValue(i->EditCaption());
    else if (name == QLatin1String("CANCELEDIT"))
        i->CancelEdit();
    return TfsValue();
}

// Serves TListItems. Indexes are checked here, before the list sees them, so a bad one reaches the
// script as EListError.
TfsValue callListItems(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TListItems *l = item<TListItems>(inst);
    if (name == QLatin1String("ITEM.GET"))
        return obj(l->Item(index(p[0], l->Count())));
    if (name == QLatin1String("ADD"))
        return obj(l->Add());
    // Inserting may also name the place just after the last item, hence the limit Count + 1. With
    // three items, 0 to 3 are accepted, while Delete and Item accept 0 to 2.
    if (name == QLatin1String("INSERT"))
        return obj(l->Insert(index(p[0], l->Count() + 1)));
    if (name == QLatin1String("DELETE"))
        l->Delete(index(p[0], l->Count()));
    else if (name == QLatin1String("CLEAR"))
        l->Clear();
    else if (name == QLatin1String("BEGINUPDATE"))
        l->BeginUpdate();
    else if (name == QLatin1String("ENDUPDATE"))
        l->EndUpdate();
    return TfsValue();
}

// Serves TListColumns: reading a column by index and adding one. Further members come from the
// TCollection ancestor it is registered with.
TfsValue callListColumns(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TListColumns *c = item<TListColumns>(inst);
    if (name == QLatin1String("ITEMS.GET"))
        return obj(c->Items(index(p[0], c->Count())));
    if (name == QLatin1String("ADD"))
        return obj(c->Add());
    return TfsValue();
}

// Registers TTreeNode and TTreeNodes. Each block runs only if fsAddClass returns a class. Simple
// properties go through prop and its accessors, while Item and the methods share one handler per
// class.
void registerTreeNodes(TfsScript *g) {
    if (TfsClassVariable *k = fsAddClass(g, TTreeNode::ClassInfo(), QStringLiteral("TPersistent"))) {
        using N = TTreeNode;
        prop<N>(
            k, "Text", "string", [](N *n) { return TfsValue(n->Text()); },
            [](N *n, const TfsValue &v) { n->SetText(v.AsString()); });
        prop<N>(
            k, "ImageIndex", "Integer", [](N *n) { return TfsValue(n->ImageIndex()); },
            [](N *n, const TfsValue &v) { n->SetImageIndex(v.AsInteger()); });
        prop<N>(
            k, "SelectedIndex", "Integer", [](N *n) { return TfsValue(n->SelectedIndex()); },
            [](N *n, const TfsValue &v) { n->SetSelectedIndex(v.AsInteger()); });
        prop<N>(
            k, "StateIndex", "Integer", [](N *n) { return TfsValue(n->StateIndex()); },
            [](N *n, const TfsValue &v) { n->SetStateIndex(v.AsInteger()); });
        prop<N>(
            k, "OverlayIndex", "Integer", [](N *n) { return TfsValue(n->OverlayIndex()); },
            [](N *n, const TfsValue &v) { n->SetOverlayIndex(v.AsInteger()); });
        prop<N>(
            k, "Expanded", "Boolean", [](N *n) { return TfsValue(n->Expanded()); },
            [](N *n, const TfsValue &v) { n->SetExpanded(v.AsBoolean()); });
        prop<N>(
            k, "Selected", "Boolean", [](N *n) { return TfsValue(n->Selected()); },
            [](N *n, const TfsValue &v) { n->SetSelected(v.AsBoolean()); });
        prop<N>(
            k, "Focused", "Boolean", [](N *n) { return TfsValue(n->Focused()); },
            [](N *n, const TfsValue &v) { n->SetFocused(v.AsBoolean()); });
        prop<N>(
            k, "HasChildren", "Boolean", [](N *n) { return TfsValue(n->HasChildren()); },
            [](N *n, const TfsValue &v) { n->SetHasChildren(v.AsBoolean()); });
        prop<N>(
            k, "Cut", "Boolean", [](N *n) { return TfsValue(n->Cut()); },
            [](N *n, const TfsValue &v) { n->SetCut(v.AsBoolean()); });
        prop<N>(
            k, "DropTarget", "Boolean", [](N *n) { return TfsValue(n->DropTarget()); },
            [](N *n, const TfsValue &v) { n->SetDropTarget(v.AsBoolean()); });
        // The pointer travels through scripts as a 64-bit number: address 0x1000 reads as 4096,
        // and writing 4096 stores 0x1000 again. Only the number is carried, so whoever stores it
        // must keep the memory behind it alive.
        prop<N>(
            k, "Data", "Pointer",
            [](N *n) { return TfsValue(static_cast<Int64>(reinterpret_cast<quintptr>(n->Data()))); },
            [](N *n, const TfsValue &v) { n->SetData(reinterpret_cast<void *>(static_cast<quintptr>(v.AsInt64()))); });
        // From here to TreeView no setter is passed, so these can be read but not assigned.
        // Parent, Owner and TreeView give the objects themselves.
        prop<N>(k, "Level", "Integer", [](N *n) { return TfsValue(n->Level()); });
        prop<N>(k, "Count", "Integer", [](N *n) { return TfsValue(n->Count()); });
        prop<N>(k, "Index", "Integer", [](N *n) { return TfsValue(n->Index()); });
        prop<N>(k, "AbsoluteIndex", "Integer", [](N *n) { return TfsValue(n->AbsoluteIndex()); });
        prop<N>(k, "IsVisible", "Boolean", [](N *n) { return TfsValue(n->IsVisible()); });
        prop<N>(k, "Deleting", "Boolean", [](N *n) { return TfsValue(n->Deleting()); });
        prop<N>(k, "Parent", "TTreeNode", [](N *n) { return obj(n->Parent()); });
        prop<N>(k, "Owner", "TTreeNodes", [](N *n) { return obj(n->Owner()); });
        prop<N>(k, "TreeView", "TCustomTreeView", [](N *n) { return obj(n->TreeView()); });
        // The last argument, true, goes with the indexed properties that have no ".SET" branch in
        // their handler; SubItemImages, which has one, leaves it out. Item is an ordinary indexed
        // property on a node, so a script writes Node.Item[0].
        k->AddIndexProperty(QStringLiteral("Item"), QStringLiteral("Integer"), QStringLiteral("TTreeNode"),
                            callTreeNode, true);
        // These texts are what the script checks calls against. The member name in each, in upper
        // case, must equal the string tested in callTreeNode, and the order of the parameters
        // fixes their places in p.
        for (const char *d :
             {"function GetFirstChild: TTreeNode", "function GetLastChild: TTreeNode", "function GetNext: TTreeNode",
              "function GetPrev: TTreeNode", "function GetNextSibling: TTreeNode", "function GetPrevSibling: TTreeNode",
              "function GetNextVisible: TTreeNode", "function GetPrevVisible: TTreeNode",
              "function HasAsParent(Value: TTreeNode): Boolean", "function IndexOf(Value: TTreeNode): Integer",
              "procedure Expand(Recurse: Boolean)", "procedure Collapse(Recurse: Boolean)", "procedure MakeVisible",
              "function EditText: Boolean", "procedure EndEdit(Cancel: Boolean)", "procedure DeleteChildren",
              "procedure Delete", "procedure MoveTo(Destination: TTreeNode; Mode: TNodeAttachMode)",
              "function AlphaSort(ARecurse: Boolean = False): Boolean"})
            k->AddMethod(QString::fromLatin1(d), callTreeNode);
    }
    if (TfsClassVariable *k = fsAddClass(g, TTreeNodes::ClassInfo(), QStringLiteral("TPersistent"))) {
        using N = TTreeNodes;
        prop<N>(k, "Count", "Integer", [](N *n) { return TfsValue(n->Count()); });
        prop<N>(k, "Owner", "TCustomTreeView", [](N *n) { return obj(n->Owner()); });
        // Registered as the default property, so Nodes[0] means the same as Nodes.Item[0].
        k->AddDefaultProperty(QStringLiteral("Item"), QStringLiteral("Integer"), QStringLiteral("TTreeNode"),
                              callTreeNodes, true);
        // Sibling and Parent are declared as TTreeNode and come first, so callTreeNodes reads the
        // node from p[0] and the text from p[1].
        for (const char *d :
             {"function GetFirstNode: TTreeNode", "function Add(Sibling: TTreeNode; const S: string): TTreeNode",
              "function AddFirst(Sibling: TTreeNode; const S: string): TTreeNode",
              "function AddChild(Parent: TTreeNode; const S: string): TTreeNode",
              "function AddChildFirst(Parent: TTreeNode; const S: string): TTreeNode",
              "function Insert(Sibling: TTreeNode; const S: string): TTreeNode", "procedure Delete(Node: TTreeNode)",
              "procedure Clear", "procedure BeginUpdate", "procedure EndUpdate"})
            k->AddMethod(QString::fromLatin1(d), callTreeNodes);
    }
}

// Registers the four list view classes: an item and its collection, then a column and its
// collection. The items use their own handlers; the columns descend from the collection classes,
// and TListColumn needs only simple properties.
void registerListItems(TfsScript *g) {
    if (TfsClassVariable *k = fsAddClass(g, TListItem::ClassInfo(), QStringLiteral("TPersistent"))) {
        using L = TListItem;
        prop<L>(
            k, "Caption", "string", [](L *i) { return TfsValue(i->Caption()); },
            [](L *i, const TfsValue &v) { i->SetCaption(v.AsString()); });
        prop<L>(
            k, "ImageIndex", "Integer", [](L *i) { return TfsValue(i->ImageIndex()); },
            [](L *i, const TfsValue &v) { i->SetImageIndex(v.AsInteger()); });
        prop<L>(
            k, "StateIndex", "Integer", [](L *i) { return TfsValue(i->StateIndex()); },
            [](L *i, const TfsValue &v) { i->SetStateIndex(v.AsInteger()); });
        prop<L>(
            k, "OverlayIndex", "Integer", [](L *i) { return TfsValue(i->OverlayIndex()); },
            [](L *i, const TfsValue &v) { i->SetOverlayIndex(v.AsInteger()); });
        prop<L>(
            k, "Checked", "Boolean", [](L *i) { return TfsValue(i->Checked()); },
            [](L *i, const TfsValue &v) { i->SetChecked(v.AsBoolean()); });
        prop<L>(
            k, "Selected", "Boolean", [](L *i) { return TfsValue(i->Selected()); },
            [](L *i, const TfsValue &v) { i->SetSelected(v.AsBoolean()); });
        prop<L>(
            k, "Focused", "Boolean", [](L *i) { return TfsValue(i->Focused()); },
            [](L *i, const TfsValue &v) { i->SetFocused(v.AsBoolean()); });
        prop<L>(
            k, "Cut", "Boolean", [](L *i) { return TfsValue(i->Cut()); },
            [](L *i, const TfsValue &v) { i->SetCut(v.AsBoolean()); });
        prop<L>(
            k, "DropTarget", "Boolean", [](L *i) { return TfsValue(i->DropTarget()); },
            [](L *i, const TfsValue &v) { i->SetDropTarget(v.AsBoolean()); });
        prop<L>(
            k, "Indent", "Integer", [](L *i) { return TfsValue(i->Indent()); },
            [](L *i, const TfsValue &v) { i->SetIndent(v.AsInteger()); });
        // Carried as a 64-bit number in both directions, like Data of a tree node; the item does
        // not take over the memory through this property.
        prop<L>(
            k, "Data", "Pointer",
            [](L *i) { return TfsValue(static_cast<Int64>(reinterpret_cast<quintptr>(i->Data()))); },
            [](L *i, const TfsValue &v) { i->SetData(reinterpret_cast<void *>(static_cast<quintptr>(v.AsInt64()))); });
        prop<L>(k, "Index", "Integer", [](L *i) { return TfsValue(i->Index()); });
        // Hands out the item's own string list, so scripts change the sub-item texts through that
        // list although SubItems itself cannot be assigned.
        prop<L>(k, "SubItems", "TStrings", [](L *i) { return obj(i->SubItems()); });
        prop<L>(k, "Owner", "TListItems", [](L *i) { return obj(i->Owner()); });
        prop<L>(k, "ListView", "TCustomListView", [](L *i) { return obj(i->ListView()); });
        // No closing true here, because callListItem also handles the write.
        k->AddIndexProperty(QStringLiteral("SubItemImages"), QStringLiteral("Integer"), QStringLiteral("Integer"),
                            callListItem);
        for (const char *d : {"procedure Delete", "procedure MakeVisible(PartialOK: Boolean)", "procedure Update",
                              "function EditCaption: Boolean", "procedure CancelEdit"})
            k->AddMethod(QString::fromLatin1(d), callListItem);
    }
    if (TfsClassVariable *k = fsAddClass(g, TListItems::ClassInfo(), QStringLiteral("TPersistent"))) {
        using L = TListItems;
        prop<L>(k, "Count", "Integer", [](L *l) { return TfsValue(l->Count()); });
        prop<L>(k, "Owner", "TCustomListView", [](L *l) { return obj(l->Owner()); });
        // Default property, so Items[0] reads the first item. It is read-only: an item is put into
        // the list with Add or Insert, not by assignment.
        k->AddDefaultProperty(QStringLiteral("Item"), QStringLiteral("Integer"), QStringLiteral("TListItem"),
                              callListItems, true);
        for (const char *d :
             {"function Add: TListItem", "function Insert(Index: Integer): TListItem",
              "procedure Delete(Index: Integer)", "procedure Clear", "procedure BeginUpdate", "procedure EndUpdate"})
            k->AddMethod(QString::fromLatin1(d), callListItems);
    }
    if (TfsClassVariable *k = fsAddClass(g, TListColumn::ClassInfo(), QStringLiteral("TCollectionItem"))) {
        using C = TListColumn;
        prop<C>(
            k, "Caption", "string", [](C *c) { return TfsValue(c->Caption()); },
            [](C *c, const TfsValue &v) { c->SetCaption(v.AsString()); });
        prop<C>(
            k, "Width", "Integer", [](C *c) { return TfsValue(c->Width()); },
            [](C *c, const TfsValue &v) { c->SetWidth(v.AsInteger()); });
        prop<C>(
            k, "MinWidth", "Integer", [](C *c) { return TfsValue(c->MinWidth()); },
            [](C *c, const TfsValue &v) { c->SetMinWidth(v.AsInteger()); });
        prop<C>(
            k, "MaxWidth", "Integer", [](C *c) { return TfsValue(c->MaxWidth()); },
            [](C *c, const TfsValue &v) { c->SetMaxWidth(v.AsInteger()); });
        prop<C>(
            k, "ImageIndex", "Integer", [](C *c) { return TfsValue(c->ImageIndex()); },
            [](C *c, const TfsValue &v) { c->SetImageIndex(v.AsInteger()); });
        prop<C>(
            k, "AutoSize", "Boolean", [](C *c) { return TfsValue(c->AutoSize()); },
            [](C *c, const TfsValue &v) { c->SetAutoSize(v.AsBoolean()); });
        // The enumeration crosses as its ordinal. By the order registered in fsRegisterEventTypes,
        // taLeftJustify is 0, taRightJustify 1 and taCenter 2; reordering that text would change
        // what scripts set here.
        prop<C>(
            k, "Alignment", "TAlignment", [](C *c) { return TfsValue(static_cast<Integer>(c->Alignment())); },
            [](C *c, const TfsValue &v) { c->SetAlignment(static_cast<TAlignment>(v.AsInteger())); });
    }
    // The handler name for the read is "ITEMS.GET", after the property Items; the other
    // collections in this namespace use Item and "ITEM.GET".
    if (TfsClassVariable *k = fsAddClass(g, TListColumns::ClassInfo(), QStringLiteral("TCollection"))) {
        k->AddMethod(QStringLiteral("function Add: TListColumn"), callListColumns);
        k->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TListColumn"),
                              callListColumns, true);
        prop<TListColumns>(k, "Owner", "TCustomListView", [](TListColumns *c) { return obj(c->Owner()); });
    }
}

// Registers the drag objects from the base class down, so that each ancestor named here after
// TObject is known before its descendants.
void registerDragObjects(TfsScript *g) {
    if (TfsClassVariable *k = fsAddClass(g, TDragObject::ClassInfo(), QStringLiteral("TObject"))) {
        // Scripts can look at the state of a drag but not change it: both flags are registered
        // without a setter.
        prop<TDragObject>(k, "Dropped", "Boolean", [](TDragObject *d) { return TfsValue(d->Dropped()); });
        prop<TDragObject>(k, "Cancelling", "Boolean", [](TDragObject *d) { return TfsValue(d->Cancelling()); });
    }
    // Control is registered once on the common base; the two classes added below get no members of
    // their own and take it from there.
    if (TfsClassVariable *k = fsAddClass(g, TBaseDragControlObject::ClassInfo(), QStringLiteral("TDragObject")))
        prop<TBaseDragControlObject>(k, "Control", "TControl",
                                     [](TBaseDragControlObject *d) { return obj(d->Control()); });
    fsAddClass(g, TDragControlObject::ClassInfo(), QStringLiteral("TBaseDragControlObject"));
    fsAddClass(g, TDragDockObject::ClassInfo(), QStringLiteral("TBaseDragControlObject"));
}

} // namespace

// Entry point for these types. Records and enumerations come before the classes, because the
// members of the classes name some of them: MoveTo takes a TNodeAttachMode and a column's
// Alignment is a TAlignment. The column classes are registered inside registerListItems.
void fsRegisterEventTypes(TfsScript *g) {
    // A record is declared by its field list in Pascal form, and these are the names by which a
    // handler reaches the fields, such as Pt.X.
    g->AddRecord(QStringLiteral("TPoint"), QStringLiteral("X, Y: Integer"));
    g->AddRecord(QStringLiteral("TRect"), QStringLiteral("Left, Top, Right, Bottom: Integer"));
    g->AddRecord(QStringLiteral("TWMKey"), QStringLiteral("Msg: Cardinal; CharCode: Word; KeyData: Integer; "
                                                          "Result: Integer"));
    g->AddEnum(QStringLiteral("TAlignment"), QStringLiteral("taLeftJustify, taRightJustify, taCenter"));
    g->AddEnum(QStringLiteral("TItemChange"), QStringLiteral("ctText, ctImage, ctState"));
    // The order is part of the contract with MoveTo, which casts the number directly: naAdd is 0,
    // naAddChild 2 and naInsert 4.
    g->AddEnum(QStringLiteral("TNodeAttachMode"),
               QStringLiteral("naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert"));
    g->AddEnum(QStringLiteral("TDragState"), QStringLiteral("dsDragEnter, dsDragLeave, dsDragMove"));
    g->AddEnum(QStringLiteral("TDragKind"), QStringLiteral("dkDrag, dkDock"));
    g->AddEnum(QStringLiteral("TDragMode"), QStringLiteral("dmManual, dmAutomatic"));
    registerTreeNodes(g);
    registerListItems(g);
    registerDragObjects(g);
}
