/*
 * Keeps a tree of text nodes and draws it on the control's own canvas, one row of fixed height for
 * each node whose ancestors are expanded. The node collection owns the roots and each node owns
 * its children, while the view holds plain pointers to the selected, top, edited, dragged and drop
 * target nodes. Nodes added or deleted through the collection are reported to the view, which
 * raises the events and lets go of pointers to a node before it is freed. Rows are not stored:
 * painting, hit testing and keys walk the tree again from the top item, so a change of structure
 * needs no more than a repaint. Between BeginUpdate and EndUpdate the repaints asked for by nodes
 * and collection, and the sorting on insertion, are held back.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrlsStream.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdPublish.h"

#include <algorithm>
#include <cstdint>
#include <functional>

QV_UNIT(ComCtrls)

using namespace ComCtrlsDetail;

// ---------------------------------------------------------------------------------------------------------------
// TTreeNode.

QV_CLASS_IMPL(TTreeNode)

TTreeNode::TTreeNode(TTreeNodes *AOwner) : FOwner(AOwner) {}
// Deletes the subtree directly, without the view's notices. TTreeNodes::Delete has already emptied
// FChildren when it gets here, so the loop has work only when the whole collection is being
// destroyed.
TTreeNode::~TTreeNode() {
    FDeleting = true;
    for (TTreeNode *c : FChildren)
        delete c;
    FChildren.clear();
}

// Null when the collection was made without a view, which is why the callers test the result.
TCustomTreeView *TTreeNode::TreeView() const { return FOwner->Owner(); }
void TTreeNode::Changed() {
    if (TCustomTreeView *t = TreeView(); t && !FOwner->Updating())
        t->Invalidate();
}
// Under a text order a node that has a parent is put back in its place among its siblings, so its
// Index can change here. Sorting by data is skipped, as the text is not what that order compares.
void TTreeNode::SetText(const QString &v) {
    FText = v;
    if (TCustomTreeView *t = TreeView(); t && t->SortType() != stNone && t->SortType() != stData && FParent)
        t->SortSiblings(FParent->FChildren, [t](TTreeNode *a, TTreeNode *b) { return t->Compare(a, b); }, false);
    Changed();
}
void TTreeNode::SetImageIndex(Integer v) {
    FImageIndex = v;
    Changed();
}
void TTreeNode::SetSelectedIndex(Integer v) {
    FSelectedIndex = v;
    Changed();
}
void TTreeNode::SetStateIndex(Integer v) {
    FStateIndex = v;
    Changed();
}
void TTreeNode::SetOverlayIndex(Integer v) {
    FOverlayIndex = v;
    Changed();
}
void TTreeNode::SetHasChildren(bool v) {
    FHasChildren = v;
    Changed();
}
// Counts the ancestors: 0 for a root, 1 for its child.
Integer TTreeNode::Level() const {
    Integer n = 0;
    for (TTreeNode *p = FParent; p; p = p->FParent)
        ++n;
    return n;
}
// The vector that holds this node. It is returned by reference, so Detach edits the tree through
// it; the choice depends on FParent, which must therefore still be right when this is called.
std::vector<TTreeNode *> &TTreeNode::Siblings() const { return FParent ? FParent->FChildren : FOwner->FRoots; }
Integer TTreeNode::Index() const {
    auto &s = Siblings();
    return Integer(std::find(s.begin(), s.end(), this) - s.begin());
}
// Position in the depth-first order of the whole tree, collapsed branches included. The count
// starts at -1 because the node itself is counted, so the first root gives 0. Each call walks back
// to the start of the tree.
Integer TTreeNode::AbsoluteIndex() const {
    Integer n = -1;
    for (const TTreeNode *p = this; p; p = p->GetPrev())
        ++n;
    return n;
}
Integer TTreeNode::IndexOf(TTreeNode *Value) const {
    auto it = std::find(FChildren.begin(), FChildren.end(), Value);
    return it == FChildren.end() ? -1 : Integer(it - FChildren.begin());
}
TTreeNode *TTreeNode::GetNextSibling() const {
    auto &s = Siblings();
    const Integer i = Index();
    return i + 1 < Integer(s.size()) ? s[size_t(i + 1)] : nullptr;
}
TTreeNode *TTreeNode::GetPrevSibling() const {
    const Integer i = Index();
    return i > 0 ? Siblings()[size_t(i - 1)] : nullptr;
}
// Next node in depth-first order: the first child, or else the next sibling of the nearest node on
// the way up that has one. With roots A (children B, C) and D, the order is A, B, C, D: C has no
// sibling after it, so the climb reaches A and returns D.
TTreeNode *TTreeNode::GetNext() const {
    if (!FChildren.empty())
        return FChildren.front();
    for (const TTreeNode *p = this; p; p = p->FParent)
        if (TTreeNode *s = p->GetNextSibling())
            return s;
    return nullptr;
}
// The reverse of GetNext: the deepest last descendant of the previous sibling, or the parent when
// there is no previous sibling. In the tree A (B, C), D, going back from D gives C, not A.
TTreeNode *TTreeNode::GetPrev() const {
    TTreeNode *s = GetPrevSibling();
    if (!s)
        return FParent;
    while (!s->FChildren.empty())
        s = s->FChildren.back();
    return s;
}
// Like GetNext, but steps into children only when this node is expanded. It does not check the
// ancestors, so the walk has to start from a node that is itself visible.
TTreeNode *TTreeNode::GetNextVisible() const {
    if (FExpanded && !FChildren.empty())
        return FChildren.front();
    for (const TTreeNode *p = this; p; p = p->FParent)
        if (TTreeNode *s = p->GetNextSibling())
            return s;
    return nullptr;
}
TTreeNode *TTreeNode::GetPrevVisible() const {
    TTreeNode *s = GetPrevSibling();
    if (!s)
        return FParent;
    while (s->FExpanded && !s->FChildren.empty())
        s = s->FChildren.back();
    return s;
}
// Tests all ancestors, not just the direct parent; a node is not its own ancestor.
bool TTreeNode::HasAsParent(TTreeNode *Value) const {
    for (TTreeNode *p = FParent; p; p = p->FParent)
        if (p == Value)
            return true;
    return false;
}
// True when every ancestor is expanded. It says nothing about whether the row is scrolled into the
// window.
bool TTreeNode::IsVisible() const {
    for (TTreeNode *p = FParent; p; p = p->FParent)
        if (!p->FExpanded)
            return false;
    return true;
}
void TTreeNode::SetExpanded(bool v) {
    if (v)
        Expand(false);
    else
        Collapse(false);
}
// OnExpanding is asked before the flag changes and OnExpanded is told after, and neither is raised
// for a node already expanded. The recursion reads FChildren after those events, so children added
// by a handler are included, and it goes on even when this node was refused.
void TTreeNode::Expand(bool Recurse) {
    TCustomTreeView *t = TreeView();
    if (!FExpanded && HasChildren() && (!t || t->CanExpand(this))) {
        FExpanded = true;
        if (t)
            t->Expand(this);
    }
    if (Recurse)
        for (TTreeNode *c : FChildren)
            c->Expand(true);
    Changed();
}
// Mirrors Expand: a refusal keeps this node open, yet the recursion still visits the children.
void TTreeNode::Collapse(bool Recurse) {
    TCustomTreeView *t = TreeView();
    if (FExpanded && (!t || t->CanCollapse(this))) {
        // The flag is cleared before the selection moves, so handlers run by SetSelected already
        // see the node as collapsed. OnChanging can refuse the move, and then the selection stays
        // on the hidden node.
        FExpanded = false;
        // A selection inside moves up to the collapsed node.
        if (t && t->FSelected && t->FSelected->HasAsParent(this))
            t->SetSelected(this);
        if (t)
            t->Collapse(this);
    }
    if (Recurse)
        for (TTreeNode *c : FChildren)
            c->Collapse(true);
    Changed();
}
bool TTreeNode::Selected() const { return TreeView() && TreeView()->FSelected == this; }
void TTreeNode::SetSelected(bool v) {
    if (TCustomTreeView *t = TreeView()) {
        if (v)
            t->SetSelected(this);
        else if (t->FSelected == this)
            t->SetSelected(nullptr);
    }
}
bool TTreeNode::Focused() const { return Selected(); }
void TTreeNode::SetFocused(bool v) { SetSelected(v); }
bool TTreeNode::DropTarget() const { return TreeView() && TreeView()->FDropTarget == this; }
// Clearing the mark on a node that does not hold it passes the current target back unchanged, so
// another node's mark is not lost.
void TTreeNode::SetDropTarget(bool v) {
    if (TCustomTreeView *t = TreeView())
        t->SetDropTarget(v ? this : (t->FDropTarget == this ? nullptr : t->FDropTarget));
}

// Moves the node with its whole subtree. A null Destination makes it a root. No addition or
// deletion event is raised.
void TTreeNode::MoveTo(TTreeNode *Destination, TNodeAttachMode Mode) {
    if (Destination == this)
        return;
    // Attaching a node below itself would cut the branch off from the roots and close a loop that
    // the walks along FParent could never leave.
    if (Destination && Destination->HasAsParent(this))
        throw ETreeViewError(QStringLiteral("Invalid node: a node cannot move into its own descendants"));
    // FOwner is set when the node is constructed and is not changed by Attach, so a node cannot
    // pass from one collection to another.
    if (Destination && Destination->FOwner != FOwner)
        throw ETreeViewError(QStringLiteral("Invalid node: it belongs to another tree"));
    // Detaching first makes Attach count positions without this node. Moving A before C in A, B, C
    // leaves B, C; C is then at 1, and the result is B, A, C.
    FOwner->Detach(this);
    FOwner->Attach(this, Destination, Mode);
    Changed();
}

// FDeleting makes the call do nothing when a handler asks again for the deletion of a node that is
// already going.
void TTreeNode::Delete() {
    if (!FDeleting)
        FOwner->Delete(this);
}
// Goes through the collection, so each descendant gets its notice. Delete takes the child out of
// FChildren, which is what moves the loop on.
void TTreeNode::DeleteChildren() {
    while (!FChildren.empty())
        FOwner->Delete(FChildren.back());
    FExpanded = false;
    Changed();
}
// Opens the ancestors, though OnExpanding may refuse, and scrolls only when the row is outside the
// fully visible ones. The node then becomes the top row, whichever side it was on.
void TTreeNode::MakeVisible() {
    for (TTreeNode *p = FParent; p; p = p->FParent)
        p->Expand(false);
    if (TCustomTreeView *t = TreeView()) {
        const Integer r = t->RowOf(this);
        if (r < 0 || r >= t->VisibleCount())
            t->SetTopItem(this);
    }
}
// The answer tells whether an editor is really open, since ReadOnly or OnEditing can prevent it.
bool TTreeNode::EditText() {
    TCustomTreeView *t = TreeView();
    if (!t)
        return false;
    t->StartEdit(this);
    return t->IsEditing();
}
// Does nothing when another node is the one being edited.
void TTreeNode::EndEdit(bool Cancel) {
    if (TCustomTreeView *t = TreeView(); t && t->FEditNode == this)
        t->FinishEdit(Cancel);
}
TRect TTreeNode::DisplayRect(bool TextOnly) const {
    TCustomTreeView *t = TreeView();
    // A node inside a collapsed branch has no row, so it gets an empty rectangle.
    if (!t || !IsVisible())
        return TRect{0, 0, 0, 0};
    if (TextOnly)
        return t->NodeTextRect(const_cast<TTreeNode *>(this));
    // The row is counted from the top item and is negative above it: row -1 with a height of 16
    // gives a rectangle from -16 to 0.
    const Integer r = t->RowOf(const_cast<TTreeNode *>(this));
    const Integer h = t->ItemHeight();
    return TRect{0, r * h, t->ClientWidth(), (r + 1) * h};
}
// Sorts the children of this node, not its siblings, and does so whatever SortType is: Compare
// falls back to the text when the type is not stData.
bool TTreeNode::AlphaSort(bool ARecurse) {
    TCustomTreeView *t = TreeView();
    auto cmp = [t](TTreeNode *a, TTreeNode *b) {
        return t ? t->Compare(a, b) : AnsiCompareStr(a->Text(), b->Text());
    };
    if (t)
        t->SortSiblings(FChildren, cmp, ARecurse);
    Changed();
    return true;
}
bool TTreeNode::CustomSort(const std::function<Integer(TTreeNode *, TTreeNode *)> &Compare, bool ARecurse) {
    if (TCustomTreeView *t = TreeView())
        t->SortSiblings(FChildren, Compare, ARecurse);
    Changed();
    return true;
}
// Copies the node's own fields. Children, position and the expanded state stay as they are, and no
// sort follows the new text.
void TTreeNode::Assign(TPersistent *Source) {
    auto *n = dynamic_cast<TTreeNode *>(Source);
    if (!n) {
        TPersistent::Assign(Source);
        return;
    }
    FText = n->FText;
    FData = n->FData;
    FImageIndex = n->FImageIndex;
    FSelectedIndex = n->FSelectedIndex;
    FStateIndex = n->FStateIndex;
    FOverlayIndex = n->FOverlayIndex;
    FHasChildren = n->FHasChildren;
    Changed();
}

// ---------------------------------------------------------------------------------------------------------------
// TTreeNodes.

QV_CLASS_IMPL(TTreeNodes)

TTreeNodes::TTreeNodes(TCustomTreeView *AOwner) : FOwner(AOwner) {}
// Frees the roots, and through their destructors everything below them, without calling the view.
TTreeNodes::~TTreeNodes() {
    for (TTreeNode *n : FRoots)
        delete n;
}
TPersistent *TTreeNodes::GetOwner() const { return FOwner; }

// Counts the nodes of all levels by walking the tree, so the result is worth keeping outside a
// loop.
Integer TTreeNodes::Count() const {
    Integer n = 0;
    for (TTreeNode *p = GetFirstNode(); p; p = p->GetNext())
        ++n;
    return n;
}
// Index is the depth-first position over all levels. Each call starts from the first node, so a
// loop over Item takes quadratic time; GetNext does the same walk in one pass.
TTreeNode *TTreeNodes::Item(Integer Index) const {
    TTreeNode *p = GetFirstNode();
    for (Integer i = 0; p && i < Index; ++i)
        p = p->GetNext();
    // A negative Index leaves the loop at once with p on the first node, so it needs a test of its
    // own.
    if (!p || Index < 0)
        throw ETreeViewError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return p;
}

// Links a node that is in no list yet. Relative is a sibling for naAdd, naAddFirst and naInsert,
// and the parent for the two child modes. With no Relative the node becomes a root, first or last
// according to the mode.
void TTreeNodes::Attach(TTreeNode *Node, TTreeNode *Relative, TNodeAttachMode Mode) {
    std::vector<TTreeNode *> *list = &FRoots;
    TTreeNode *parent = nullptr;
    size_t pos = FRoots.size();
    if (Relative) {
        switch (Mode) {
        case naAdd:
        case naAddFirst:
        case naInsert:
            parent = Relative->FParent;
            list = parent ? &parent->FChildren : &FRoots;
            if (Mode == naAdd)
                pos = list->size();
            else if (Mode == naAddFirst)
                pos = 0;
            else
                pos = size_t(std::find(list->begin(), list->end(), Relative) - list->begin());
            break;
        case naAddChild:
        case naAddChildFirst:
            parent = Relative;
            list = &Relative->FChildren;
            pos = Mode == naAddChild ? list->size() : 0;
            break;
        }
    } else {
        pos = Mode == naAddFirst || Mode == naAddChildFirst ? 0 : FRoots.size();
    }
    Node->FParent = parent;
    list->insert(list->begin() + Integer(pos), Node);
    // With a sort type set, the sort overrides the position chosen above. During an update it is
    // skipped, and EndUpdate does not make up for it: nodes added in a batch keep the order they
    // were added in until something sorts them.
    if (FOwner && FOwner->SortType() != stNone && !Updating())
        FOwner->SortSiblings(*list, [this](TTreeNode *a, TTreeNode *b) { return FOwner->Compare(a, b); }, false);
}

// Siblings depends on FParent, so the node has to leave the list before FParent is cleared. The
// node is not freed: MoveTo attaches it again, Delete destroys it.
void TTreeNodes::Detach(TTreeNode *Node) {
    auto &s = Node->Siblings();
    s.erase(std::remove(s.begin(), s.end(), Node), s.end());
    Node->FParent = nullptr;
}

TTreeNode *TTreeNodes::InternalAdd(TTreeNode *Node, TTreeNode *Relative, TNodeAttachMode Mode, const QString &S,
                                   void *Ptr) {
    if (Relative && Relative->FOwner != this)
        throw ETreeViewError(QStringLiteral("Invalid node: it belongs to another tree"));
    // Text and data are set before Attach, because the sort in there already compares them.
    Node->FText = S;
    Node->FData = Ptr;
    // Attached before the event, so that an OnAddition handler sees the node in its place with a
    // valid parent and index.
    Attach(Node, Relative, Mode);
    if (FOwner)
        FOwner->Added(Node);
    Changed();
    return Node;
}

TTreeNode *TTreeNodes::Add(TTreeNode *Sibling, const QString &S) { return AddObject(Sibling, S, nullptr); }
TTreeNode *TTreeNodes::AddFirst(TTreeNode *Sibling, const QString &S) { return AddObjectFirst(Sibling, S, nullptr); }
TTreeNode *TTreeNodes::AddChild(TTreeNode *Parent, const QString &S) { return AddChildObject(Parent, S, nullptr); }
TTreeNode *TTreeNodes::AddChildFirst(TTreeNode *Parent, const QString &S) {
    return AddChildObjectFirst(Parent, S, nullptr);
}
TTreeNode *TTreeNodes::Insert(TTreeNode *Sibling, const QString &S) { return InsertObject(Sibling, S, nullptr); }
TTreeNode *TTreeNodes::AddObject(TTreeNode *Sibling, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Sibling, naAdd, S, Ptr);
}
TTreeNode *TTreeNodes::AddObjectFirst(TTreeNode *Sibling, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Sibling, naAddFirst, S, Ptr);
}
// A null Parent adds a root at the end, and AddChildObjectFirst adds one at the start.
// LoadFromFile relies on this for its top-level lines.
TTreeNode *TTreeNodes::AddChildObject(TTreeNode *Parent, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Parent, Parent ? naAddChild : naAdd, S, Ptr);
}
TTreeNode *TTreeNodes::AddChildObjectFirst(TTreeNode *Parent, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Parent, Parent ? naAddChildFirst : naAddFirst, S, Ptr);
}
TTreeNode *TTreeNodes::InsertObject(TTreeNode *Sibling, const QString &S, void *Ptr) {
    return InternalAdd(new TTreeNode(this), Sibling, Sibling ? naInsert : naAdd, S, Ptr);
}

void TTreeNodes::Delete(TTreeNode *Node) {
    if (!Node || Node->FOwner != this || Node->FDeleting)
        return;
    // Children go first, last to first, each with its notice.
    while (!Node->FChildren.empty())
        Delete(Node->FChildren.back());
    // Set before the view's notice, so a handler that deletes this node again is turned away by
    // the test at the top.
    Node->FDeleting = true;
    if (FOwner)
        FOwner->NodeRemoved(Node);
    // The node is detached only after NodeRemoved, which looks through its siblings and parent for
    // the next selection.
    Detach(Node);
    delete Node;
    Changed();
}

// Deletes node by node rather than dropping the roots, so each one gets its deletion event and the
// view's pointers are cleared. Taking the last root each time avoids shifting the others.
void TTreeNodes::Clear() {
    BeginUpdate();
    while (!FRoots.empty())
        Delete(FRoots.back());
    EndUpdate();
}
void TTreeNodes::BeginUpdate() { ++FUpdateCount; }
// Calls nest, and only the outermost one repaints. A call without a matching BeginUpdate is
// ignored instead of taking the count below zero.
void TTreeNodes::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}
void TTreeNodes::Changed() {
    if (FOwner && !Updating())
        FOwner->Invalidate();
}

// Copies through the stream format, so it carries just what a record holds: expansion and
// selection are lost, and texts are cut to 255 bytes of CP1251. The source is written out in full
// before ReadData clears this collection.
void TTreeNodes::Assign(TPersistent *Source) {
    auto *src = dynamic_cast<TTreeNodes *>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    TMemoryStream m;
    src->WriteData(m);
    m.Seek(0, soBeginning);
    ReadData(m);
}

// The nodes are stored as one binary property, and an empty tree asks for none to be written.
void TTreeNodes::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream &S) { ReadData(S); }, [this](TStream &S) { WriteData(S); },
        !FRoots.empty());
}

// Replaces all nodes with those in the stream, in the layout WriteData produces. Nodes are linked
// directly, so no OnAddition is raised and nothing is sorted. The old nodes are deleted before
// reading starts, and after a failure the tree holds the nodes read up to that point.
void TTreeNodes::ReadData(TStream &Stream) {
    BeginUpdate();
    Clear();
    std::function<void(TTreeNode *)> readNode = [&](TTreeNode *Parent) {
        // 25 is the smallest possible record: six 4-byte fields and the length byte of an empty
        // text.
        const QByteArray rec = ReadRecord(Stream, 25);
        // The text follows the 24 bytes of fields. It is taken before the node is created, so a
        // bad length throws with nothing allocated.
        int pos = 24;
        QString text = TakeShortString(rec, pos);
        auto *n = new TTreeNode(this);
        n->FImageIndex = IntAt(rec, 0);
        n->FSelectedIndex = IntAt(rec, 4);
        n->FStateIndex = IntAt(rec, 8);
        n->FOverlayIndex = IntAt(rec, 12);
        // Data takes 4 bytes in the record whatever the pointer size, and is widened without a
        // sign. WriteData keeps the low 32 bits, so small numbers stored as pointers come back
        // intact, while a wider value does not.
        n->FData = reinterpret_cast<void *>(std::uintptr_t(quint32(IntAt(rec, 16))));
        const qint32 count = IntAt(rec, 20);
        n->FText = text;
        // The node is linked into the tree before its child count is checked, so the tree owns it
        // if the check throws.
        n->FParent = Parent;
        (Parent ? Parent->FChildren : FRoots).push_back(n);
        // Each child takes more than one byte of the stream, so a count above the stream's size
        // cannot be genuine and is rejected before the loop.
        if (count < 0 || count > Stream.Size())
            throw EReadError(QStringLiteral("Stream read error"));
        for (qint32 i = 0; i < count; ++i)
            readNode(n);
    };
    try {
        const qint32 roots = ReadInt32(Stream);
        if (roots < 0 || roots > Stream.Size())
            throw EReadError(QStringLiteral("Stream read error"));
        for (qint32 i = 0; i < roots; ++i)
            readNode(nullptr);
    } catch (...) {
        // The update count has to be brought back on failure too, or the tree would stop
        // repainting on later changes.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Writes the number of roots, then the records depth first, each node directly followed by its
// children.
void TTreeNodes::WriteData(TStream &Stream) const {
    std::function<void(TTreeNode *)> writeNode = [&](TTreeNode *n) {
        const QByteArray text = ShortString(n->FText);
        // The size leaves out its own 4 bytes. For the text "abc" the short string takes 4 bytes,
        // so 28 is written. The order of the fields below must match the offsets in ReadData.
        WriteInt32(Stream, qint32(24 + text.size()));
        WriteInt32(Stream, n->FImageIndex);
        WriteInt32(Stream, n->FSelectedIndex);
        WriteInt32(Stream, n->FStateIndex);
        WriteInt32(Stream, n->FOverlayIndex);
        WriteInt32(Stream, qint32(quint32(std::uintptr_t(n->FData))));
        // The reader takes this as the number of child records that follow, so it must agree with
        // the loop below.
        WriteInt32(Stream, n->Count());
        Stream.WriteBuffer(text.constData(), text.size());
        for (TTreeNode *c : n->FChildren)
            writeNode(c);
    };
    WriteInt32(Stream, RootCount());
    for (TTreeNode *n : FRoots)
        writeNode(n);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomTreeView.

QV_CLASS_IMPL(TCustomTreeView)
QV_PUBLISHED(TTreeView) {
    // The colour clWindow and the default True of TabStop repeat what the constructor sets; change
    // them together.
    PublishCommon(P, "Align Color ParentColor OnClick OnDblClick OnStartDrag " QV_COMMON_WIN, clWindow,
                  TOwnProps{
        {"AutoExpand", [&] { P.Bool("AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand, false); }},
        {"BorderStyle", [&] { P.Prop("BorderStyle", TypeInfo_TBorderStyle(), &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle).Default(bsSingle); }},
        {"ChangeDelay", [&] { P.Int("ChangeDelay", &TCustomTreeView::ChangeDelay, &TCustomTreeView::SetChangeDelay, 0); }},
        {"HideSelection", [&] { P.Bool("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection, true); }},
        {"HotTrack", [&] { P.Bool("HotTrack", &TCustomTreeView::HotTrack, &TCustomTreeView::SetHotTrack, false); }},
        {"Images", [&] { P.Object("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages); }},
        {"Indent", [&] { P.Int("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent); }},
        {"Items", [&] { P.Object("Items", &TCustomTreeView::Items, &TCustomTreeView::SetItems); }},
        {"ReadOnly", [&] { P.Bool("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly, false); }},
        {"RightClickSelect", [&] { P.Bool("RightClickSelect", &TCustomTreeView::RightClickSelect, &TCustomTreeView::SetRightClickSelect, false); }},
        {"RowSelect", [&] { P.Bool("RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect, false); }},
        {"ShowButtons", [&] { P.Bool("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons, true); }},
        {"ShowLines", [&] { P.Bool("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines, true); }},
        {"ShowRoot", [&] { P.Bool("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot, true); }},
        {"SortType", [&] { P.Enum("SortType", &TCustomTreeView::SortType, &TCustomTreeView::SetSortType, stNone); }},
        {"StateImages", [&] { P.Object("StateImages", &TCustomTreeView::StateImages, &TCustomTreeView::SetStateImages); }},
        {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
        {"ToolTips", [&] { P.Bool("ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips, true); }},
        {"OnAddition", [&] { P.Event("OnAddition", &TCustomTreeView::OnAddition); }},
        {"OnChange", [&] { P.Event("OnChange", &TCustomTreeView::OnChange); }},
        {"OnChanging", [&] { P.Event("OnChanging", &TCustomTreeView::OnChanging); }},
        {"OnCollapsed", [&] { P.Event("OnCollapsed", &TCustomTreeView::OnCollapsed); }},
        {"OnCollapsing", [&] { P.Event("OnCollapsing", &TCustomTreeView::OnCollapsing); }},
        {"OnCompare", [&] { P.Event("OnCompare", &TCustomTreeView::OnCompare); }},
        {"OnDeletion", [&] { P.Event("OnDeletion", &TCustomTreeView::OnDeletion); }},
        {"OnEdited", [&] { P.Event("OnEdited", &TCustomTreeView::OnEdited); }},
        {"OnEditing", [&] { P.Event("OnEditing", &TCustomTreeView::OnEditing); }},
        {"OnExpanded", [&] { P.Event("OnExpanded", &TCustomTreeView::OnExpanded); }},
        {"OnExpanding", [&] { P.Event("OnExpanding", &TCustomTreeView::OnExpanding); }},
        {"OnGetImageIndex", [&] { P.Event("OnGetImageIndex", &TCustomTreeView::OnGetImageIndex); }},
        {"OnGetSelectedIndex", [&] { P.Event("OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex); }},
                  }, false);
}

TCustomTreeView::TCustomTreeView(TComponent *AOwner)
    : TCustomControl(AOwner), FNodes(std::make_unique<TTreeNodes>(this)) {
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csClickEvents};
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}
TCustomTreeView::~TCustomTreeView() {
    // Nodes go without notices once the view is being destroyed.
    FSelected = FTopItem = FDropTarget = FEditNode = nullptr;
    // The nodes are freed while the view's other members still exist. The collection's destructor
    // does not call NodeRemoved, so the pointers to nodes had to be cleared by hand.
    FNodes.reset();
}

// Copies the contents: the view keeps its own collection and the caller keeps v.
void TCustomTreeView::SetItems(TTreeNodes *v) { FNodes->Assign(v); }

// Null clears the selection. OnChanging can refuse, so a caller that depends on the result has to
// look at FSelected afterwards, as MouseDown does.
void TCustomTreeView::SetSelected(TTreeNode *v) {
    if (v == FSelected)
        return;
    if (!CanChange(v))
        return;
    // Set before MakeVisible, so the expansion events it may raise already see the new selection.
    // OnChange comes last, once the node's branch has been opened.
    FSelected = v;
    if (v)
        v->MakeVisible();
    Invalidate();
    Change(v);
}
// Any node may be given. If it is, or later becomes, hidden in a collapsed branch, VisibleRows
// starts from the first node instead.
void TCustomTreeView::SetTopItem(TTreeNode *v) {
    FTopItem = v;
    Invalidate();
}
void TCustomTreeView::SetDropTarget(TTreeNode *v) {
    FDropTarget = v;
    Invalidate();
}
void TCustomTreeView::SetImages(TCustomImageList *v) {
    SetComponentReference(this, FImages, v);
    Invalidate();
}
void TCustomTreeView::SetStateImages(TCustomImageList *v) {
    SetComponentReference(this, FStateImages, v);
    Invalidate();
}
void TCustomTreeView::Notification(TComponent *AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FImages)
            FImages = nullptr;
        if (AComponent == FStateImages)
            FStateImages = nullptr;
        // The view owns the editor, which can also be destroyed without FinishEdit. Both fields
        // are then cleared together, so no edit seems to be open.
        if (AComponent == FEditor) {
            FEditor = nullptr;
            FEditNode = nullptr;
        }
    }
}
void TCustomTreeView::SetBorderStyle(TBorderStyle v) {
    FBorderStyle = v;
    Invalidate();
}
void TCustomTreeView::SetHideSelection(bool v) {
    FHideSelection = v;
    Invalidate();
}
void TCustomTreeView::SetIndent(Integer v) {
    FIndent = std::max<Integer>(v, 0);
    Invalidate();
}
void TCustomTreeView::SetRowSelect(bool v) {
    FRowSelect = v;
    Invalidate();
}
void TCustomTreeView::SetShowButtons(bool v) {
    FShowButtons = v;
    Invalidate();
}
void TCustomTreeView::SetShowLines(bool v) {
    FShowLines = v;
    Invalidate();
}
void TCustomTreeView::SetShowRoot(bool v) {
    FShowRoot = v;
    Invalidate();
}
// Sorts all levels at once, except while loading. Going back to stNone leaves the nodes in their
// present order.
void TCustomTreeView::SetSortType(TSortType v) {
    FSortType = v;
    if (v != stNone && !ComponentState().Contains(csLoading))
        AlphaSort(true);
}

// The change goes ahead unless a handler clears the flag. The other Can methods work the same way.
bool TCustomTreeView::CanChange(TTreeNode *Node) {
    bool allow = true;
    OnChanging(this, Node, allow);
    return allow;
}
void TCustomTreeView::Change(TTreeNode *Node) { OnChange(this, Node); }
bool TCustomTreeView::CanExpand(TTreeNode *Node) {
    bool allow = true;
    OnExpanding(this, Node, allow);
    return allow;
}
// Only raises the event; the node has already changed its own state. To open a node call
// TTreeNode::Expand, which asks CanExpand first.
void TCustomTreeView::Expand(TTreeNode *Node) { OnExpanded(this, Node); }
bool TCustomTreeView::CanCollapse(TTreeNode *Node) {
    bool allow = true;
    OnCollapsing(this, Node, allow);
    return allow;
}
void TCustomTreeView::Collapse(TTreeNode *Node) { OnCollapsed(this, Node); }
bool TCustomTreeView::CanEdit(TTreeNode *Node) {
    // ReadOnly decides first, and then OnEditing is not raised at all.
    bool allow = !FReadOnly;
    if (allow)
        OnEditing(this, Node, allow);
    return allow;
}
void TCustomTreeView::Edit(TTreeNode *Node, QString &S) { OnEdited(this, Node, S); }
void TCustomTreeView::Added(TTreeNode *Node) { OnAddition(this, Node); }
// Raises OnDeletion and frees nothing; TTreeNodes::Delete does the freeing.
void TCustomTreeView::Delete(TTreeNode *Node) { OnDeletion(this, Node); }
void TCustomTreeView::GetImageIndex(TTreeNode *Node) { OnGetImageIndex(this, Node); }
void TCustomTreeView::GetSelectedIndex(TTreeNode *Node) { OnGetSelectedIndex(this, Node); }
// The order used by all sorting except CustomSort: negative when Node1 comes first. An OnCompare
// handler replaces the built-in orders; without one, stData compares the pointer values and any
// other type compares the texts.
Integer TCustomTreeView::Compare(TTreeNode *Node1, TTreeNode *Node2) {
    Integer r = 0;
    if (OnCompare.Assigned())
        OnCompare(this, Node1, Node2, 0, r);
    else if (FSortType == stData)
        r = Node1->Data() < Node2->Data() ? -1 : (Node1->Data() > Node2->Data() ? 1 : 0);
    else
        r = AnsiCompareStr(Node1->Text(), Node2->Text());
    return r;
}

// Called by TTreeNodes::Delete while the node is still linked and its children are already gone.
// Each pointer the view holds to the node has to be dropped here, so a new field that refers to a
// node needs its own test.
void TCustomTreeView::NodeRemoved(TTreeNode *Node) {
    // The edit is cancelled, not committed, so the text is not written to a node about to be
    // freed.
    if (FEditNode == Node)
        FinishEdit(true);
    if (FDragNode == Node)
        FDragNode = nullptr;
    if (FDropTarget == Node)
        FDropTarget = nullptr;
    if (FTopItem == Node)
        FTopItem = nullptr;
    if (FSelected == Node) {
        // The selection moves to a neighbour, as the native control does.
        TTreeNode *next = Node->GetNextSibling();
        if (!next)
            next = Node->GetPrevSibling();
        if (!next)
            next = Node->Parent();
        // The neighbour is selected without OnChanging, since the old node goes in any case. When
        // a branch is deleted, the selection may climb step by step: from the last child left to
        // its parent, then, as the parent goes, to the parent's own neighbour.
        FSelected = nullptr;
        if (!ComponentState().Contains(csDestroying) && next) {
            FSelected = next;
            Change(next);
        }
    }
    if (!ComponentState().Contains(csDestroying))
        Delete(Node);
}

// Cmp must give a consistent order, negative for "before". The sort is stable, so equal nodes keep
// their order. It does not repaint; the callers do that.
void TCustomTreeView::SortSiblings(std::vector<TTreeNode *> &List,
                                   const std::function<Integer(TTreeNode *, TTreeNode *)> &Cmp, bool Recurse) {
    std::stable_sort(List.begin(), List.end(), [&](TTreeNode *a, TTreeNode *b) { return Cmp(a, b) < 0; });
    if (Recurse)
        for (TTreeNode *n : List)
            SortSiblings(n->FChildren, Cmp, true);
}
bool TCustomTreeView::AlphaSort(bool ARecurse) {
    SortSiblings(FNodes->FRoots, [this](TTreeNode *a, TTreeNode *b) { return Compare(a, b); }, ARecurse);
    Invalidate();
    return true;
}
bool TCustomTreeView::CustomSort(const std::function<Integer(TTreeNode *, TTreeNode *)> &Cmp, bool ARecurse) {
    SortSiblings(FNodes->FRoots, Cmp, ARecurse);
    Invalidate();
    return true;
}
void TCustomTreeView::FullExpand() {
    for (TTreeNode *n : FNodes->FRoots)
        n->Expand(true);
}
void TCustomTreeView::FullCollapse() {
    for (TTreeNode *n : FNodes->FRoots)
        n->Collapse(true);
}

void TCustomTreeView::LoadFromFile(const QString &FileName) {
    // One node a line; leading tabs (or spaces) give the level.
    TStringList lines;
    // Read before Clear, so an exception from reading leaves the old nodes in place.
    lines.LoadFromFile(FileName);
    // The update also holds back sorting, so the nodes keep the order of the lines. OnAddition is
    // still raised for each.
    FNodes->BeginUpdate();
    FNodes->Clear();
    std::vector<TTreeNode *> stack;
    for (Integer i = 0; i < lines.Count(); ++i) {
        QString s = lines.Get(i);
        Integer level = 0;
        while (level < s.size() && (s[level] == QLatin1Char('\t') || s[level] == QLatin1Char(' ')))
            ++level;
        // A line can be at most one level below the line before it; deeper indents are reduced to
        // that.
        if (level > Integer(stack.size()))
            level = Integer(stack.size());
        // The stack holds the path to the last node added, with the entry at index k being of
        // level k. For A, tab B, two tabs C, tab D the stack is A, B, C when D comes; it is cut to
        // one entry, so D goes under A, and then becomes A, D.
        stack.resize(size_t(level));
        TTreeNode *n = FNodes->AddChild(stack.empty() ? nullptr : stack.back(), s.mid(level));
        stack.push_back(n);
    }
    FNodes->EndUpdate();
}
// Writes the form LoadFromFile reads, one tab per level, collapsed branches included. Images,
// state and data are not saved.
void TCustomTreeView::SaveToFile(const QString &FileName) {
    TStringList lines;
    for (TTreeNode *n = FNodes->GetFirstNode(); n; n = n->GetNext())
        lines.Add(QString(n->Level(), QLatin1Char('\t')) + n->Text());
    lines.SaveToFile(FileName);
}

// The same height for all rows, so row numbers turn into coordinates by multiplying. A text height
// of 13 gives 16; adding images 16 high gives 17.
Integer TCustomTreeView::ItemHeight() {
    Integer h = FontTextMetrics(FFont.get()).tmHeight + 3;
    if (FImages)
        h = std::max(h, FImages->Height() + 1);
    return std::max<Integer>(h, 16);
}
// Whole rows only: a client height of 90 with rows of 16 gives 5. At least 1, so MakeVisible has a
// row to place a node in even in a tiny window.
Integer TCustomTreeView::VisibleCount() {
    const TRect r = ClientRect();
    return std::max<Integer>(1, (r.Bottom - r.Top) / ItemHeight());
}

// The rows from the top item to the end of the tree, not cut at the bottom of the window. The
// index in the result is the row number that painting and hit testing share. The list is built
// again on each call, and any change to the tree makes it out of date.
std::vector<TTreeNode *> TCustomTreeView::VisibleRows() const {
    std::vector<TTreeNode *> rows;
    TTreeNode *n = FTopItem && FTopItem->IsVisible() ? FTopItem : FNodes->GetFirstNode();
    for (; n; n = n->GetNextVisible())
        rows.push_back(n);
    return rows;
}
Integer TCustomTreeView::RowOf(TTreeNode *Node) const {
    auto rows = VisibleRows();
    auto it = std::find(rows.begin(), rows.end(), Node);
    if (it != rows.end())
        return Integer(it - rows.begin());
    // Above the top item: negative rows.
    Integer r = 0;
    // Walks up from the top item, so the visible node just above it is -1 and the one before that
    // is -2.
    for (TTreeNode *n = FTopItem; n && n != Node; n = n->GetPrevVisible())
        --r;
    return r;
}
// Where the node's pictures and text begin. The roots get a column of their own when they have
// buttons or lines to show. With Indent 20 that puts a root at 22 and its child at 42; without the
// root column they are at 2 and 22.
Integer TCustomTreeView::NodeIndent(TTreeNode *Node) const {
    Integer level = Node->Level() + (FShowRoot && (FShowButtons || FShowLines) ? 1 : 0);
    return 2 + level * FIndent;
}
// Must step over the pictures just as Paint does, or clicks and the editor would miss the drawn
// label. The 4 extra pixels take in the 2-pixel offset at which the text is drawn.
TRect TCustomTreeView::NodeTextRect(TTreeNode *Node) {
    const Integer h = ItemHeight();
    const Integer row = RowOf(Node);
    Integer x = NodeIndent(Node);
    if (FStateImages && Node->StateIndex() >= 0)
        x += FStateImages->Width();
    if (FImages)
        x += FImages->Width() + 2;
    TCanvas *c = Canvas();
    // The width is measured on the shared canvas, so the tree's font has to be put there first.
    c->Font()->Assign(FFont.get());
    return TRect{x, row * h, x + c->TextWidth(Node->Text()) + 4, (row + 1) * h};
}

THitTests TCustomTreeView::GetHitTestInfoAt(Integer X, Integer Y) {
    THitTests r;
    const TRect cr = ClientRect();
    if (X < cr.Left)
        r.Include(htToLeft);
    if (X >= cr.Right)
        r.Include(htToRight);
    if (Y < cr.Top)
        r.Include(htAbove);
    if (Y >= cr.Bottom)
        r.Include(htBelow);
    // Outside the client area the answer is only the direction, and a corner gives two of them.
    if (!r.Empty())
        return r;
    const Integer h = ItemHeight();
    auto rows = VisibleRows();
    const Integer row = Y / h;
    if (row < 0 || row >= Integer(rows.size())) {
        r.Include(htNowhere);
        return r;
    }
    TTreeNode *n = rows[size_t(row)];
    const Integer indent = NodeIndent(n);
    TRect tr = NodeTextRect(n);
    Integer x = indent;
    // With Indent 20 and a node at 42, X below 22 is indent, 22 to 41 is the button column, and
    // the pictures and label start at 42. The full column counts as the button, not only the small
    // box drawn in it.
    if (X < indent - FIndent && indent >= FIndent) {
        r.Include(htOnIndent);
    } else if (X < indent) {
        if (n->HasChildren() && FShowButtons)
            r.Include(htOnButton);
        else
            r.Include(htOnIndent);
    } else {
        // A node without a state picture takes no room for one, so its icon starts at the indent,
        // as in Paint.
        if (FStateImages && n->StateIndex() >= 0) {
            if (X < x + FStateImages->Width()) {
                r.Include(htOnStateIcon);
                r.Include(htOnItem);
                return r;
            }
            x += FStateImages->Width();
        }
        if (FImages && X < x + FImages->Width() + 2) {
            r.Include(htOnIcon);
            r.Include(htOnItem);
        } else if (X < tr.Right) {
            r.Include(htOnLabel);
            r.Include(htOnItem);
        } else {
            // Right of the label htOnItem is left out, which is how GetNodeAt tells a click on the
            // node from one on the empty part of its row.
            r.Include(htOnRight);
        }
    }
    return r;
}

// The node counts as hit on its pictures or label; with RowSelect also on the indent and to the
// right. The button column gives null in both cases.
TTreeNode *TCustomTreeView::GetNodeAt(Integer X, Integer Y) {
    const THitTests ht = GetHitTestInfoAt(X, Y);
    if (!(ht.Contains(htOnItem) || (FRowSelect && (ht.Contains(htOnRight) || ht.Contains(htOnIndent)))))
        return nullptr;
    auto rows = VisibleRows();
    const Integer row = Y / ItemHeight();
    return row >= 0 && row < Integer(rows.size()) ? rows[size_t(row)] : nullptr;
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Committed before the rows are read, because a new text can sort the nodes differently.
    FinishEdit(false);
    const THitTests ht = GetHitTestInfoAt(X, Y);
    auto rows = VisibleRows();
    const Integer row = Y / ItemHeight();
    TTreeNode *n = row >= 0 && row < Integer(rows.size()) ? rows[size_t(row)] : nullptr;
    // A click on the button opens or closes the node and leaves the selection to the collapsing
    // code.
    if (n && ht.Contains(htOnButton) && Button == mbLeft) {
        n->SetExpanded(!n->Expanded());
    } else if (TTreeNode *hit = GetNodeAt(X, Y)) {
        if (Button == mbLeft || (Button == mbRight && FRightClickSelect)) {
            // Has to be noted before SetSelected, after which the node is normally the selected
            // one.
            const bool wasSelected = hit == FSelected;
            SetSelected(hit);
            // OnChanging may have refused the selection, and then the node is not expanded either.
            if (FAutoExpand && hit == FSelected)
                hit->Expand(false);
            // A second click on the selected label starts editing.
            if (wasSelected && Button == mbLeft && ht.Contains(htOnLabel) && !FReadOnly && !IsDesigning())
                StartEdit(hit);
        }
        if (Button == mbLeft && DragMode() == dmAutomatic)
            FDragNode = hit;
    }
    if (CanFocus() && !IsDesigning())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTreeView::DblClick() {
    // An open edit is dropped without taking over its text.
    FinishEdit(true);
    if (FSelected && !IsDesigning())
        FSelected->SetExpanded(!FSelected->Expanded());
    TCustomControl::DblClick();
}

void TCustomTreeView::KeyDown(Word &Key, TShiftState Shift) {
    // The inherited handling comes first, so that it can consume the key by setting it to 0.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || IsEditing())
        return;
    TTreeNode *s = FSelected;
    switch (Key) {
    case VK_UP:
        if (s && s->GetPrevVisible())
            SetSelected(s->GetPrevVisible());
        else if (!s)
            SetSelected(FNodes->GetFirstNode());
        break;
    case VK_DOWN:
        if (s && s->GetNextVisible())
            SetSelected(s->GetNextVisible());
        else if (!s)
            SetSelected(FNodes->GetFirstNode());
        break;
    case VK_LEFT:
        // Left closes an open node first and moves to the parent on the next press; Right opens a
        // closed node first and then moves to its first child.
        if (s && s->Expanded())
            s->Collapse(false);
        else if (s && s->Parent())
            SetSelected(s->Parent());
        break;
    case VK_RIGHT:
        if (s && !s->Expanded() && s->HasChildren())
            s->Expand(false);
        else if (s && s->GetFirstChild())
            SetSelected(s->GetFirstChild());
        break;
    case VK_HOME: SetSelected(FNodes->GetFirstNode()); break;
    case VK_F2:
        if (s)
            StartEdit(s);
        break;
    // A key not handled here keeps its value; the others are set to 0 below, even if the selection
    // did not move.
    default: return;
    }
    Key = 0;
}

void TCustomTreeView::StartEdit(TTreeNode *Node) {
    // Commits an edit still open, as there is one editor for the whole tree.
    FinishEdit(false);
    if (!Node || !CanEdit(Node))
        return;
    // Has to come before the rectangle is taken, since expanding and scrolling change the node's
    // row.
    Node->MakeVisible();
    FEditNode = Node;
    auto *e = new TEdit(this);
    FEditor = e;
    TRect r = NodeTextRect(Node);
    e->SetParent(this);
    // Leaves room for typing: a label 100 wide gets an editor of 120, one 30 wide gets the minimum
    // of 60.
    e->SetBounds(r.Left, r.Top, std::max<Integer>(r.Right - r.Left + 20, 60), r.Bottom - r.Top + 2);
    e->SetText(Node->Text());
    e->OnKeyDown = [this](TObject *, Word &Key, TShiftState) {
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
            const bool cancel = Key == VK_ESCAPE;
            Key = 0;
            FinishEdit(cancel);
        }
    };
    e->OnExit = [this](TObject *) { FinishEdit(false); };
    if (Showing())
        e->SetFocus();
    e->SelectAll();
}

// Closes the editor, if there is one, and writes the text to the node unless cancelled.
void TCustomTreeView::FinishEdit(bool Cancel) {
    if (!FEditor)
        return;
    TCustomEdit *e = FEditor;
    TTreeNode *n = FEditNode;
    // Both fields are cleared before anything else happens, so a call that comes back here while
    // the editor is being freed returns at the test above.
    FEditor = nullptr;
    FEditNode = nullptr;
    // Read before the editor is freed. The handlers are taken off so that losing the focus on the
    // way out does not start a second finish.
    QString s = e->Text();
    e->OnKeyDown = nullptr;
    e->OnExit = nullptr;
    e->Free();
    if (!Cancel && n) {
        // OnEdited gets the text by reference, so what the node receives is the text as the
        // handler left it.
        Edit(n, s);
        n->SetText(s);
    }
    Invalidate();
}

void TCustomTreeView::DragOver(TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept) {
    TCustomControl::DragOver(Source, X, Y, State, Accept);
    // The mark follows the pointer whether or not the drop is accepted, and goes away when the
    // pointer leaves.
    SetDropTarget(State == dsDragLeave ? nullptr : GetNodeAt(X, Y));
}
void TCustomTreeView::DoEndDrag(TObject *Target, Integer X, Integer Y) {
    TCustomControl::DoEndDrag(Target, X, Y);
    SetDropTarget(nullptr);
    FDragNode = nullptr;
}

void TCustomTreeView::WndProc(TMessage &Message) {
    // A tree that drags by itself still selects, expands and double-clicks on the press; the drag begins once the
    // mouse has moved past the threshold.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic &&
        !IsDesigning() && !Dragging()) {
        // This path does not go through the inherited WndProc, so the button state is recorded
        // here.
        FControlState.Include(csLButtonDown);
        Dispatch(Message);
        // MouseDown sets this when the press lands on a node, so a press on the button or on empty
        // space gives it nothing to drag.
        if (FDragNode)
            BeginDrag(false);
        return;
    }
    TCustomControl::WndProc(Message);
}

void TCustomTreeView::Dispatch(TMessage &M) {
    // Row height and label widths are worked out from the font when needed, so a repaint is
    // enough.
    if (M.Msg == CM_FONTCHANGED)
        Invalidate();
    TCustomControl::Dispatch(M);
}

void TCustomTreeView::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetColor(EffectiveColor());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(cr);
    c->Font()->Assign(FFont.get());
    const Integer h = ItemHeight();
    auto rows = VisibleRows();
    // True as well when HideSelection is off, so the selected row stays highlighted without the
    // focus.
    const bool focused = Focused() || !FHideSelection;
    for (size_t i = 0; i < rows.size(); ++i) {
        TTreeNode *n = rows[i];
        const Integer y = Integer(i) * h;
        if (y > cr.Bottom)
            break;
        const Integer indent = NodeIndent(n);
        const bool hilite = (n == FSelected && focused) || n == FDropTarget;
        // A whole-row selection is laid first: the lines, the button and the pictures stay visible on it.
        const bool rowFill = FRowSelect && hilite;
        if (rowFill) {
            c->Brush()->SetColor(clHighlight);
            c->FillRect(TRect{cr.Left, y, cr.Right, y + h});
        }
        if (FShowLines) {
            c->Pen()->SetColor(clGray);
            c->Pen()->SetStyle(psDot);
            // The middle of the node's own column: 31 for Indent 20 and a node at 42. The button's
            // box starts at 27 and is 9 wide, so it is centred on the same line.
            const Integer mx = indent - FIndent / 2 - 1;
            if (n->Parent() || FShowRoot) {
                c->MoveTo(mx, y + h / 2);
                c->LineTo(indent, y + h / 2);
                c->MoveTo(mx, y);
                // The line runs on to the next row when a sibling follows, and stops at half
                // height to form a corner when none does.
                c->LineTo(mx, n->GetNextSibling() ? y + h : y + h / 2);
            }
            // The lines of the ancestors that have siblings still below.
            Integer ax = mx - FIndent;
            for (TTreeNode *p = n->Parent(); p; p = p->Parent(), ax -= FIndent)
                if (p->GetNextSibling() && (p->Parent() || FShowRoot)) {
                    c->MoveTo(ax, y);
                    c->LineTo(ax, y + h);
                }
            c->Pen()->SetStyle(psSolid);
        }
        if (FShowButtons && n->HasChildren() && (n->Parent() || FShowRoot)) {
            const Integer bx = indent - FIndent / 2 - 5, by = y + h / 2 - 4;
            c->Pen()->SetColor(clGray);
            c->Brush()->SetColor(clWindow);
            c->Rectangle(bx, by, bx + 9, by + 9);
            c->Pen()->SetColor(clBlack);
            c->MoveTo(bx + 2, by + 4);
            c->LineTo(bx + 7, by + 4);
            // The upright stroke turns the minus into a plus for a closed node.
            if (!n->Expanded()) {
                c->MoveTo(bx + 4, by + 2);
                c->LineTo(bx + 4, by + 7);
            }
        }
        Integer x = indent;
        if (FStateImages && n->StateIndex() >= 0) {
            FStateImages->Draw(c, x, y + (h - FStateImages->Height()) / 2, n->StateIndex());
            x += FStateImages->Width();
        }
        if (FImages) {
            // The event comes right before the index is read, so a handler can choose the picture
            // at the moment of drawing.
            if (n == FSelected)
                GetSelectedIndex(n);
            else
                GetImageIndex(n);
            const Integer img = n == FSelected ? n->SelectedIndex() : n->ImageIndex();
            if (img >= 0)
                FImages->Draw(c, x, y + (h - FImages->Height()) / 2, img, Enabled());
            // The space is kept even when no picture is drawn, so the labels of a level line up.
            x += FImages->Width() + 2;
        }
        TRect tr{x, y, x + c->TextWidth(n->Text()) + 4, y + h};
        // The row's fill was laid before the lines, so this wider rectangle serves the focus
        // frame.
        if (FRowSelect)
            tr = TRect{cr.Left, y, cr.Right, y + h};
        c->Brush()->SetColor(hilite ? (focused || n == FDropTarget ? clHighlight : clBtnFace) : EffectiveColor());
        c->Font()->SetColor(hilite ? clHighlightText : FFont->Color());
        if (hilite && !rowFill)
            c->FillRect(tr);
        // The text is drawn without a background of its own, which leaves the fill beneath it as
        // it is.
        c->Brush()->SetStyle(bsClear);
        c->TextOut(x + 2, y + (h - c->TextHeight(n->Text())) / 2, n->Text());
        // The dotted lines of the rows below fill their gaps with the brush: the tree's colour again, not the
        // selection's.
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(EffectiveColor());
        c->Font()->SetColor(FFont->Color());
        if (n == FSelected && Focused())
            c->DrawFocusRect(tr);
    }
    // Drawn last, so the rows do not paint over the edge.
    if (FBorderStyle == bsSingle) {
        TRect r = cr;
        FrameEdge(c, r, EDGE_SUNKEN);
    }
}

