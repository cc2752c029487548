/*
 * Supplies the controls a form uses for tabs, trees, lists, bars, ranges, dates and hot keys, with
 * their state in fields that setters change. The tree and list views work in three layers: the
 * view owns a collection object, the collection holds the items, and an item reaches the view
 * again through its owner pointer. A change that may be refused passes a gate with a by-reference
 * answer first, then takes place, then is announced. Many fields are plain pointers to nodes,
 * items, image lists or menus, so a target that goes away must be cleared from them before the
 * next use.
 */
#pragma once
// The common controls: page and tab controls, tree and list views, status bar, tool bar, progress bar.
// They paint themselves on the control's canvas, so what they show and where the mouse hits is our own geometry.
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/ControlCollection.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <memory>
#include <vector>

// Below, these types are used only through pointers and references, so naming them is enough and
// their headers need not be pulled into each includer. Code that calls into an image list, an
// action, a stream or the date-time edit needs the full definition.
class TCustomImageList;
class TBasicAction;
class TStream;
class QDateTimeEdit;

// The two classes are siblings under Exception, so a handler for one does not catch the other.
// Neither handler catches the std::out_of_range that the inline accessors built on vector::at()
// throw for a bad index.
QV_DECLARE_EXCEPTION(ETreeViewError, Exception)
QV_DECLARE_EXCEPTION(EListViewError, Exception)

// ---------------------------------------------------------------------------------------------------------------
// Tabs.

QV_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)
QV_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons)
QV_EVENT(TTabChangingEvent, void(TObject *, bool &), "procedure(Sender: TObject; var AllowChange: Boolean)")
QV_EVENT(TTabGetImageEvent, void(TObject *, Integer, Integer &),
         "procedure(Sender: TObject; TabIndex: Integer; var ImageIndex: Integer)")

// The tab strip both tab controls share: tab rectangles, hit testing, switching with OnChanging/OnChange.
class TCustomTabControl : public TCustomControl {
    QV_OBJECT(TCustomTabControl, TCustomControl)
public:
    explicit TCustomTabControl(TComponent *AOwner);
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition v);
    TTabStyle Style() const { return FStyle; }
    void SetStyle(TTabStyle v);
    bool HotTrack() const { return FHotTrack; }
    // Stores the flag and nothing more, so the call by itself causes no repaint or new layout.
    void SetHotTrack(bool v) { FHotTrack = v; }
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool v);
    SmallInt TabHeight() const { return FTabHeight; }
    void SetTabHeight(SmallInt v);
    SmallInt TabWidth() const { return FTabWidth; }
    void SetTabWidth(SmallInt v);
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    // The tab under a client point, -1 when none.
    Integer IndexOfTabAt(Integer X, Integer Y);
    TRect TabRect(Integer Index);
    // The area below (beside) the tabs that the pages or the contents take.
    TRect DisplayRect();

    // OnChanging and OnGetImageIndex answer through a reference parameter. The caller has to put a
    // sensible value in the variable first, because a handler that doesn't touch the parameter
    // leaves that value standing as the answer.
    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TTabGetImageEvent OnGetImageIndex;

    // Rect is passed by reference, so the override can change the area the children are laid out
    // in. That area and DisplayRect have to agree, or pages would cover the tabs.
    void AlignControls(TControl *AControl, TRect &Rect) override;
    void Dispatch(TMessage &M) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

protected:
    // The four pure virtuals are the whole contract of a descendant: the base works with tab
    // numbers and holds no tab list itself. They can't be called from the base constructor or
    // destructor, because the derived object doesn't exist at that time.
    virtual Integer TabCount() const = 0;
    virtual QString TabCaption(Integer Index) const = 0;
    virtual Integer CurrentTab() const = 0;
    // Makes the tab current without asking; the callers ask CanChange first and call Change after.
    virtual void SelectTab(Integer Index) = 0;
    // The gate of a tab switch. It has to run while the old tab is still current, since a refusal
    // must leave everything as it was and there is no step that undoes SelectTab.
    virtual bool CanChange();
    virtual void Change();
    // The route for a switch that may be refused. Calling SelectTab directly instead changes the
    // tab without OnChanging having a say and without OnChange hearing of it.
    bool ChangeTab(Integer Index);
    Integer TabExtent();
    void Paint() override;
    TTabPosition FTabPosition = tpTop;
    TTabStyle FStyle = tsTabs;
    bool FHotTrack = false, FMultiLine = false;
    // Both sizes start at 0, so 0 has to be understood as "no size given" wherever the strip is
    // measured; taken literally, a new control would have tabs without any extent.
    SmallInt FTabHeight = 0, FTabWidth = 0;
    TCustomImageList *FImages = nullptr;
};

class TTabControl : public TCustomTabControl {
    QV_OBJECT(TTabControl, TCustomTabControl)
public:
    explicit TTabControl(TComponent *AOwner);
    ~TTabControl() override;
    // The list belongs to the control through FTabs, so the returned pointer must not be deleted
    // and is good only as long as the control lives.
    TStrings *Tabs() const { return FTabs.get(); }
    void SetTabs(TStrings *v);
    Integer TabIndex() const { return FTabIndex; }
    void SetTabIndex(Integer v);

protected:
    Integer TabCount() const override;
    QString TabCaption(Integer Index) const override;
    Integer CurrentTab() const override { return FTabIndex; }
    void SelectTab(Integer Index) override;
    std::unique_ptr<TStringList> FTabs;
    // A position in FTabs, or -1 when no tab is current, which is also the state of a new control.
    // Code that indexes the strings with it has to test for -1 first.
    Integer FTabIndex = -1;
};

class TPageControl;

// A page of a page control; a class of its own may derive from it.
class TTabSheet : public TWinControl {
    QV_OBJECT(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent *AOwner);
    ~TTabSheet() override;
    TPageControl *PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl *v);
    // Counts hidden pages too, unlike TabIndex. With pages A, B and C and B's TabVisible false, C
    // has PageIndex 2 but TabIndex 1, so the two numbers must not be mixed when calling the page
    // control.
    Integer PageIndex() const;
    void SetPageIndex(Integer v);
    // The index among the visible tabs, -1 while TabVisible is false.
    Integer TabIndex() const;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool v);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    bool Highlighted() const { return FHighlighted; }
    // A bare store: the page control is not told, so the strip isn't redrawn by this call.
    void SetHighlighted(bool v) { FHighlighted = v; }
    // The answer is a constant no, so the page index is not meant to be written as a property of
    // the page; the order in which the pages themselves are stored has to carry it.
    bool IsPageIndexStored() const { return false; }
    TNotifyEvent OnShow, OnHide;

    void SetParent(TWinControl *AParent) override;
    void ReadState(TReader *Reader) override;
    void Dispatch(TMessage &M) override;

protected:
    void SetNativeText(const QString &v) override;
    friend class TPageControl;
    // One half of a two-way link: the page points at its control here, and the control lists the
    // page in FPages. Both halves have to change together, or a page would name a control that
    // doesn't list it. The friend declarations in both classes let each side reach the other's
    // half.
    TPageControl *FPageControl = nullptr;
    bool FTabVisible = true, FHighlighted = false;
    // Here -1 is the starting value and lies outside the valid image positions, which begin at 0,
    // so a new page names no image.
    Integer FImageIndex = -1;
};

class TPageControl : public TCustomTabControl {
    QV_OBJECT(TPageControl, TCustomTabControl)
public:
    explicit TPageControl(TComponent *AOwner);
    ~TPageControl() override;
    // Takes in all pages, including those whose tab is hidden, so it is the right bound for
    // Pages() but not for tab numbers.
    Integer PageCount() const { return Integer(FPages.size()); }
    // The cast turns a negative index into a huge unsigned one, so at() rejects -1 just as it
    // rejects PageCount(): both throw std::out_of_range. A caller holding an ActivePageIndex has
    // to rule out -1 before passing it here.
    TTabSheet *Pages(Integer Index) const { return FPages.at(size_t(Index)); }
    TTabSheet *ActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet *v);
    Integer ActivePageIndex() const;
    void SetActivePageIndex(Integer v);
    // The next (or previous) visible page after CurPage, wrapping round; nil when there is none.
    TTabSheet *FindNextPage(TTabSheet *CurPage, bool GoForward, bool CheckTabVisible);
    void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
    Integer TabIndex() const;

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, Integer Order) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
    friend class TTabSheet;
    void InsertPage(TTabSheet *Page);
    void RemovePage(TTabSheet *Page);
    void MovePage(TTabSheet *Page, Integer NewIndex);
    void UpdateTab(TTabSheet *Page);
    void ShowActive();
    Integer TabCount() const override;
    QString TabCaption(Integer Index) const override;
    Integer CurrentTab() const override;
    void SelectTab(Integer Index) override;
    // Goes from a tab number back to its page, the reverse of TTabSheet::TabIndex. With B hidden
    // among A, B and C, tab 1 stands for C, while FPages[1] would wrongly give B.
    TTabSheet *VisibleSheet(Integer TabIndex) const;
    // Position in this vector is the page number. It holds plain pointers, so dropping an entry
    // frees no page, and a page destroyed elsewhere has to be taken out first or the entry
    // dangles.
    std::vector<TTabSheet *> FPages;
    // Null when no page is active. It must otherwise be one of the pages in FPages, so removing
    // that page has to replace or clear it as well.
    TTabSheet *FActivePage = nullptr;
    QString FPendingActive;
};

// ---------------------------------------------------------------------------------------------------------------
// Tree view.

class TTreeNodes;
class TCustomTreeView;

// The reference node means different things by mode: for the child modes it is the future parent,
// for the others a node on the level where the new one goes. Passing a mode of the wrong kind puts
// the node one level off.
QV_ENUM(TNodeAttachMode, naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert)
QV_ENUM(THitTest, htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
        htOnStateIcon, htToLeft, htToRight)
QV_SET(THitTests, THitTest)
QV_ENUM(TSortType, stNone, stData, stText, stBoth)

class TTreeNode;
// Several of these types have the same C++ signature but stay separate, because each carries its
// own Pascal declaration text with its own parameter name, such as AllowChange, AllowExpansion or
// AllowCollapse.
QV_EVENT(TTVChangingEvent, void(TObject *, TTreeNode *, bool &),
         "procedure(Sender: TObject; Node: TTreeNode; var AllowChange: Boolean)")
QV_EVENT(TTVChangedEvent, void(TObject *, TTreeNode *), "procedure(Sender: TObject; Node: TTreeNode)")
QV_EVENT(TTVEditingEvent, void(TObject *, TTreeNode *, bool &),
         "procedure(Sender: TObject; Node: TTreeNode; var AllowEdit: Boolean)")
QV_EVENT(TTVEditedEvent, void(TObject *, TTreeNode *, QString &),
         "procedure(Sender: TObject; Node: TTreeNode; var S: string)")
QV_EVENT(TTVExpandingEvent, void(TObject *, TTreeNode *, bool &),
         "procedure(Sender: TObject; Node: TTreeNode; var AllowExpansion: Boolean)")
QV_EVENT(TTVCollapsingEvent, void(TObject *, TTreeNode *, bool &),
         "procedure(Sender: TObject; Node: TTreeNode; var AllowCollapse: Boolean)")
QV_EVENT(TTVExpandedEvent, void(TObject *, TTreeNode *), "procedure(Sender: TObject; Node: TTreeNode)")
QV_EVENT(TTVCompareEvent, void(TObject *, TTreeNode *, TTreeNode *, Integer, Integer &),
         "procedure(Sender: TObject; Node1: TTreeNode; Node2: TTreeNode; Data: Integer; var Compare: Integer)")

// A node: text, images, the user's Data, children in order.
class TTreeNode : public TPersistent {
    QV_OBJECT(TTreeNode, TPersistent)
public:
    explicit TTreeNode(TTreeNodes *AOwner);
    ~TTreeNode() override;
    TTreeNodes *Owner() const { return FOwner; }
    TCustomTreeView *TreeView() const;
    QString Text() const { return FText; }
    void SetText(const QString &v);
    void *Data() const { return FData; }
    // Replaces the pointer without freeing or looking at the old one. The node can't know what a
    // void pointer refers to, so whoever allocated the data has to release it, for instance when
    // OnDeletion reports the node.
    void SetData(void *v) { FData = v; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    Integer SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(Integer v);
    Integer StateIndex() const { return FStateIndex; }
    void SetStateIndex(Integer v);
    Integer OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(Integer v);
    TTreeNode *Parent() const { return FParent; }
    Integer Level() const;
    // Direct children only; grandchildren are not included, and the number ignores the
    // FHasChildren flag.
    Integer Count() const { return Integer(FChildren.size()); }
    TTreeNode *Item(Integer Index) const { return FChildren.at(size_t(Index)); }
    // True if either the flag is set or real children exist. A node flagged before its children
    // are loaded answers true while Count() is 0 and GetFirstChild() is null, so this must not be
    // used as a guard for Item(0). Clearing the flag has no effect on the answer while children
    // remain.
    bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
    void SetHasChildren(bool v);
    // The position among the siblings; AbsoluteIndex counts every node before it in the whole tree.
    Integer Index() const;
    Integer AbsoluteIndex() const;
    Integer IndexOf(TTreeNode *Value) const;
    // Tests for an empty list first because front() and back() on an empty vector are undefined; a
    // leaf gives null.
    TTreeNode *GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
    TTreeNode *GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
    TTreeNode *GetNextSibling() const;
    TTreeNode *GetPrevSibling() const;
    // These two spellings forward to the methods above, because C++ tells names apart by case and
    // calling code may use either form.
    TTreeNode *getNextSibling() const { return GetNextSibling(); }
    TTreeNode *getPrevSibling() const { return GetPrevSibling(); }
    // Depth-first order over the whole tree.
    TTreeNode *GetNext() const;
    TTreeNode *GetPrev() const;
    // The next/previous node a user sees (parents expanded).
    TTreeNode *GetNextVisible() const;
    TTreeNode *GetPrevVisible() const;
    // Looks only at Value: the node it is called on plays no part, and nobody checks that Value is
    // its child. A null Value gives null, so a loop can feed the result back in until it ends.
    TTreeNode *GetNextChild(TTreeNode *Value) const { return Value ? Value->GetNextSibling() : nullptr; }
    TTreeNode *GetPrevChild(TTreeNode *Value) const { return Value ? Value->GetPrevSibling() : nullptr; }
    bool HasAsParent(TTreeNode *Value) const;
    bool IsVisible() const;
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool v);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    bool Selected() const;
    void SetSelected(bool v);
    bool Focused() const;
    void SetFocused(bool v);
    bool Cut() const { return FCut; }
    // Changes the flag only, with no call to Changed(), so a node already on screen isn't redrawn
    // by it.
    void SetCut(bool v) { FCut = v; }
    bool DropTarget() const;
    void SetDropTarget(bool v);
    bool Deleting() const { return FDeleting; }
    // Moves the node (with its children) relative to Destination; moving into itself or a descendant raises.
    virtual void MoveTo(TTreeNode *Destination, TNodeAttachMode Mode);
    // Ends the life of the node, so neither this pointer nor one to a node below it may be used
    // afterwards. A loop that deletes while walking has to fetch its next node beforehand, and one
    // outside the subtree being deleted.
    void Delete();
    void DeleteChildren();
    void MakeVisible();
    bool EditText();
    void EndEdit(bool Cancel);
    TRect DisplayRect(bool TextOnly) const;
    // Recursion is off by default here, whereas the sort methods of TCustomTreeView have it on.
    // The same call without arguments therefore covers this node's children in one case and the
    // deeper levels too in the other.
    bool AlphaSort(bool ARecurse = false);
    bool CustomSort(const std::function<Integer(TTreeNode *, TTreeNode *)> &Compare, bool ARecurse = false);
    void Assign(TPersistent *Source) override;

protected:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    void Changed();
    // Gives the list this node stands in: the parent's FChildren, or the owner's FRoots for a
    // root, which has no parent. It is a writable reference even from a const method, and adding
    // or removing a node may invalidate iterators into it.
    std::vector<TTreeNode *> &Siblings() const;
    // Has no default value, so the constructor has to set it; the way from a node to its view runs
    // through this pointer.
    TTreeNodes *FOwner;
    // Null marks a root. It has to match the list that holds the node, because walking up uses
    // this field and walking down uses FChildren.
    TTreeNode *FParent = nullptr;
    // Order in the vector is the order of the siblings. The pointers are plain, so clearing the
    // vector alone frees no child; the nodes have to be destroyed one by one.
    std::vector<TTreeNode *> FChildren;
    QString FText;
    void *FData = nullptr;
    // The defaults differ on purpose of use: image and selected index start at 0, a real position
    // in an image list, while state and overlay start at -1, which is none. A list item's
    // ImageIndex, by contrast, starts at -1.
    Integer FImageIndex = 0, FSelectedIndex = 0, FStateIndex = -1, FOverlayIndex = -1;
    // FHasChildren is a claim that can be true with no child present, so it can't replace a look
    // at FChildren. FDeleting is readable through Deleting(), which lets code reached during
    // removal recognise a node that is on its way out.
    bool FExpanded = false, FHasChildren = false, FCut = false, FDeleting = false;
};

// All the nodes of a tree view; it owns them.
class TTreeNodes : public TPersistent {
    QV_OBJECT(TTreeNodes, TPersistent)
public:
    explicit TTreeNodes(TCustomTreeView *AOwner);
    ~TTreeNodes() override;
    TCustomTreeView *Owner() const { return FOwner; }
    // The same view that Owner() gives, but as a TPersistent through the virtual method, so
    // general code can follow the chain of owners without knowing this class.
    TPersistent *GetOwner() const override;
    // Every node, in depth-first order (Item[0] is the first root).
    Integer Count() const;
    TTreeNode *Item(Integer Index) const;
    TTreeNode *GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
    // Top level only. A tree with one root and three children below it has RootCount 1 but Count
    // 4; Root() takes the first kind of index and Item() the second.
    Integer RootCount() const { return Integer(FRoots.size()); }
    TTreeNode *Root(Integer Index) const { return FRoots.at(size_t(Index)); }
    // The adders come in two rows of five: these take a text, the Object forms also a pointer for
    // the node's Data. The first parameter's name tells its part: a Sibling fixes the level, a
    // Parent gives the level above it.
    TTreeNode *Add(TTreeNode *Sibling, const QString &S);
    TTreeNode *AddFirst(TTreeNode *Sibling, const QString &S);
    TTreeNode *AddChild(TTreeNode *Parent, const QString &S);
    TTreeNode *AddChildFirst(TTreeNode *Parent, const QString &S);
    TTreeNode *Insert(TTreeNode *Sibling, const QString &S);
    TTreeNode *AddObject(TTreeNode *Sibling, const QString &S, void *Ptr);
    TTreeNode *AddObjectFirst(TTreeNode *Sibling, const QString &S, void *Ptr);
    TTreeNode *AddChildObject(TTreeNode *Parent, const QString &S, void *Ptr);
    TTreeNode *AddChildObjectFirst(TTreeNode *Parent, const QString &S, void *Ptr);
    TTreeNode *InsertObject(TTreeNode *Sibling, const QString &S, void *Ptr);
    void Delete(TTreeNode *Node);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    // True as long as the counter is above zero. A counter rather than a flag lets update blocks
    // nest: the end of an inner block must not end the outer one, so each BeginUpdate needs its
    // EndUpdate, also on an exception.
    bool Updating() const { return FUpdateCount > 0; }
    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;
    // The class library's "Data" stream: the root count, then each node's record and its children.
    void ReadData(TStream &Stream);
    // Has to write just the fields ReadData expects, in the same order and width. The children
    // follow their parent's record directly, so one field too many or too few shifts the reading
    // of the whole rest of the stream.
    void WriteData(TStream &Stream) const;

protected:
    friend class TTreeNode;
    friend class TCustomTreeView;
    // Takes everything the public adders vary: the node, its reference node, the mode, the text
    // and the data pointer.
    TTreeNode *InternalAdd(TTreeNode *Node, TTreeNode *Relative, TNodeAttachMode Mode, const QString &S, void *Ptr);
    // Attach and Detach change which list a node stands in. A node may stand in only one list at a
    // time, so a move has to detach first; otherwise the tree would reach it twice and a teardown
    // would free it twice.
    void Attach(TTreeNode *Node, TTreeNode *Relative, TNodeAttachMode Mode);
    void Detach(TTreeNode *Node);
    void Changed();
    TCustomTreeView *FOwner;
    std::vector<TTreeNode *> FRoots;
    // Zero means no update block is open; Updating() depends on this never being left above zero.
    Integer FUpdateCount = 0;
};

class TCustomTreeView : public TCustomControl {
    QV_OBJECT(TCustomTreeView, TCustomControl)
public:
    explicit TCustomTreeView(TComponent *AOwner);
    ~TCustomTreeView() override;
    TTreeNodes *Items() const { return FNodes.get(); }
    void SetItems(TTreeNodes *v);
    TTreeNode *Selected() const { return FSelected; }
    void SetSelected(TTreeNode *v);
    // The scroll position is kept as a node, not a number, so it keeps its meaning when rows above
    // it are added or collapsed, but it has to move on when the node itself goes away.
    TTreeNode *TopItem() const { return FTopItem; }
    void SetTopItem(TTreeNode *v);
    TTreeNode *DropTarget() const { return FDropTarget; }
    void SetDropTarget(TTreeNode *v);
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    TCustomImageList *StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList *v);
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool v) { FAutoExpand = v; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    Integer ChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(Integer v) { FChangeDelay = v; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v) { FHotTrack = v; }
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool v) { FRightClickSelect = v; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool v);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool v);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool v);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool v);
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType v);
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool v) { FToolTips = v; }
    // The editor pointer doubles as the state: it is non-null only while a text is being edited.
    // Ending an edit therefore has to reset FEditor, or the view would report an edit forever;
    // EditControl() gives null outside one.
    bool IsEditing() const { return FEditor != nullptr; }
    TCustomEdit *EditControl() const { return FEditor; }

    TTreeNode *GetNodeAt(Integer X, Integer Y);
    THitTests GetHitTestInfoAt(Integer X, Integer Y);
    bool AlphaSort(bool ARecurse = true);
    // Compare returns a number, not a truth value. A less-than lambda returning bool would still
    // compile, since bool converts to Integer, but it yields only 0 and 1 and can never say that
    // the first node comes before the second by a negative result.
    bool CustomSort(const std::function<Integer(TTreeNode *, TTreeNode *)> &Compare, bool ARecurse = true);
    void FullExpand();
    void FullCollapse();
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);
    // The row height and the number of rows that fit.
    Integer ItemHeight();
    Integer VisibleCount();

    // One type serves all seven events, since they pass only the node. For OnGetImageIndex and
    // OnGetSelectedIndex this means there is no result parameter: a handler answers by setting the
    // index on the node it was given.
    TTVExpandedEvent OnAddition, OnDeletion, OnChange, OnCollapsed, OnExpanded, OnGetImageIndex, OnGetSelectedIndex;
    TTVChangingEvent OnChanging;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandingEvent OnExpanding;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;
    TTVCompareEvent OnCompare;

    void Dispatch(TMessage &M) override;
    void WndProc(TMessage &Message) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void DragOver(TObject *Source, Integer X, Integer Y, TDragState State, bool &Accept) override;
    void DoEndDrag(TObject *Target, Integer X, Integer Y) override;

    // The dynamic methods that fire the events.
    virtual bool CanChange(TTreeNode *Node);
    // Reports a change that has already happened, so it can't stop it; a refusal has to come from
    // CanChange. The expand and collapse pairs below split their work the same way.
    virtual void Change(TTreeNode *Node);
    virtual bool CanExpand(TTreeNode *Node);
    virtual void Expand(TTreeNode *Node);
    virtual bool CanCollapse(TTreeNode *Node);
    virtual void Collapse(TTreeNode *Node);
    virtual bool CanEdit(TTreeNode *Node);
    virtual void Edit(TTreeNode *Node, QString &S);
    virtual void Added(TTreeNode *Node);
    // Fires the event for a node on its way out and is not the call for removing one; that is
    // TTreeNode::Delete or TTreeNodes::Delete. Expand and Collapse with a node argument are
    // likewise hooks here, and an override should call the inherited method to keep the events
    // firing.
    virtual void Delete(TTreeNode *Node);
    virtual void GetImageIndex(TTreeNode *Node);
    virtual void GetSelectedIndex(TTreeNode *Node);
    virtual Integer Compare(TTreeNode *Node1, TTreeNode *Node2);

protected:
    friend class TTreeNode;
    friend class TTreeNodes;
    void Paint() override;
    // The rows the user sees, top to bottom, from TopItem.
    std::vector<TTreeNode *> VisibleRows() const;
    Integer RowOf(TTreeNode *Node) const;
    Integer NodeIndent(TTreeNode *Node) const;
    TRect NodeTextRect(TTreeNode *Node);
    // The place where the view lets go of a node that leaves the tree, for the pointer fields
    // below that may still name it.
    void NodeRemoved(TTreeNode *Node);
    void StartEdit(TTreeNode *Node);
    void FinishEdit(bool Cancel);
    void SortSiblings(std::vector<TTreeNode *> &List, const std::function<Integer(TTreeNode *, TTreeNode *)> &Cmp,
                      bool Recurse);
    std::unique_ptr<TTreeNodes> FNodes;
    // These four and FDragNode point at nodes that belong to FNodes. Removing a node has to clear
    // those that name it and also those that name a node below it: if P goes, a selected child C
    // of P goes too, although nobody mentioned C.
    TTreeNode *FSelected = nullptr, *FTopItem = nullptr, *FDropTarget = nullptr, *FEditNode = nullptr;
    TCustomImageList *FImages = nullptr, *FStateImages = nullptr;
    TCustomEdit *FEditor = nullptr;
    bool FAutoExpand = false, FHideSelection = true, FHotTrack = false, FReadOnly = false, FRightClickSelect = false,
         FRowSelect = false, FShowButtons = true, FShowLines = true, FShowRoot = true, FToolTips = true;
    TBorderStyle FBorderStyle = bsSingle;
    // The starting indent is per level, so with 19 a node two levels down is shifted by 38 before
    // anything else is added.
    Integer FIndent = 19, FChangeDelay = 0;
    TSortType FSortType = stNone;
    TTreeNode *FDragNode = nullptr;
};

class TTreeView : public TCustomTreeView {
    // Adds no state and no behaviour to the base; it is the concrete class for forms to name, and
    // new behaviour belongs in TCustomTreeView unless it is for this class alone.
    QV_OBJECT(TTreeView, TCustomTreeView)
public:
    explicit TTreeView(TComponent *AOwner) : TCustomTreeView(AOwner) {}
};

// ---------------------------------------------------------------------------------------------------------------
// List view.

class TCustomListView;
class TListItems;

QV_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)
QV_ENUM(TItemChange, ctText, ctImage, ctState)
QV_ENUM(TItemState, isNone, isCut, isDropHilited, isFocused, isSelected, isActivating)
QV_SET(TItemStates, TItemState)
QV_ENUM(TListArrangement, arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid)
QV_ENUM(TIconArrangement, iaTop, iaLeft)
QV_ENUM(TSearchDirection, sdLeft, sdRight, sdAbove, sdBelow, sdAll)
QV_ENUM(TItemFind, ifData, ifPartialString, ifExactString, ifNearest)

class TListItem;
// Change says what kind of thing altered: text, image or state. A handler gets one call type for
// all three, so it should test this value before doing costly work.
QV_EVENT(TLVChangeEvent, void(TObject *, TListItem *, TItemChange),
         "procedure(Sender: TObject; Item: TListItem; Change: TItemChange)")
QV_EVENT(TLVChangingEvent, void(TObject *, TListItem *, TItemChange, bool &),
         "procedure(Sender: TObject; Item: TListItem; Change: TItemChange; var AllowChange: Boolean)")
QV_EVENT(TLVCompareEvent, void(TObject *, TListItem *, TListItem *, Integer, Integer &),
         "procedure(Sender: TObject; Item1: TListItem; Item2: TListItem; Data: Integer; var Compare: Integer)")
QV_EVENT(TLVEditingEvent, void(TObject *, TListItem *, bool &),
         "procedure(Sender: TObject; Item: TListItem; var AllowEdit: Boolean)")
QV_EVENT(TLVEditedEvent, void(TObject *, TListItem *, QString &),
         "procedure(Sender: TObject; Item: TListItem; var S: string)")
QV_EVENT(TLVSelectItemEvent, void(TObject *, TListItem *, bool),
         "procedure(Sender: TObject; Item: TListItem; Selected: Boolean)")
QV_EVENT(TLVDeletedEvent, void(TObject *, TListItem *), "procedure(Sender: TObject; Item: TListItem)")
QV_EVENT(TLVNotifyEvent, void(TObject *, TListItem *), "procedure(Sender: TObject; Item: TListItem)")
QV_EVENT(TLVOwnerDataEvent, void(TObject *, TListItem *), "procedure(Sender: TObject; Item: TListItem)")
QV_EVENT(TLVSubItemImageEvent, void(TObject *, TListItem *, Integer, Integer &),
         "procedure(Sender: TObject; Item: TListItem; SubItem: Integer; var ImageIndex: Integer)")
class TListColumn;
QV_EVENT(TLVColumnClickEvent, void(TObject *, TListColumn *), "procedure(Sender: TObject; Column: TListColumn)")

using TWidth = Integer;
constexpr TWidth ColumnHeaderWidth = -2;
constexpr TWidth ColumnTextWidth = -1;

class TListColumn : public TCollectionItem {
    QV_OBJECT(TListColumn, TCollectionItem)
public:
    explicit TListColumn(TCollection *Collection);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    TWidth MaxWidth() const { return FMaxWidth; }
    // Stores the limit without looking at FWidth, so a column that is already wider keeps its
    // width in this call. The same holds for SetMinWidth and a column that is too narrow.
    void SetMaxWidth(TWidth v) { FMaxWidth = v; }
    TWidth MinWidth() const { return FMinWidth; }
    void SetMinWidth(TWidth v) { FMinWidth = v; }
    TWidth Width() const { return FWidth; }
    void SetWidth(TWidth v);
    QString DisplayName() const override;
    void Assign(TPersistent *Source) override;

private:
    QString FCaption;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = false;
    Integer FImageIndex = -1;
    // A new column is 50 wide with both limits 0. A maximum of 0 thus can't be meant as a strict
    // bound, since the column would break it from the start, and has to be read as no limit.
    TWidth FMaxWidth = 0, FMinWidth = 0, FWidth = 50;
};

class TListColumns : public TControlCollection {
    // The macro is given TCollection as ancestor although the C++ base is TControlCollection,
    // which stands between the two; TStatusPanels does the same.
    QV_OBJECT(TListColumns, TCollection)
public:
    explicit TListColumns(TCustomListView *AOwner);
    // The cast is not checked at run time. It is right only because this collection holds nothing
    // but TListColumn objects, so the item class it is set up with must never be a different one.
    TListColumn *Add() { return static_cast<TListColumn *>(TCollection::Add()); }
    TListColumn *Items(Integer Index) const { return static_cast<TListColumn *>(TCollection::Items(Index)); }
    TCustomListView *Owner() const;
};

// An item: caption, sub-items of the report columns, images, the user's Data.
class TListItem : public TPersistent {
    QV_OBJECT(TListItem, TPersistent)
public:
    explicit TListItem(TListItems *AOwner);
    ~TListItem() override;
    TListItems *Owner() const { return FOwner; }
    TCustomListView *ListView() const;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    TStrings *SubItems() const { return FSubItems.get(); }
    void SetSubItems(TStrings *v);
    void *Data() const { return FData; }
    // Overwrites the pointer and frees nothing; the memory behind it stays the business of the
    // code that set it.
    void SetData(void *v) { FData = v; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    Integer StateIndex() const { return FStateIndex; }
    void SetStateIndex(Integer v);
    Integer OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(Integer v) { FOverlayIndex = v; }
    Integer SubItemImages(Integer Index) const;
    void SetSubItemImages(Integer Index, Integer v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Selected() const { return FSelected; }
    void SetSelected(bool v);
    // Selection is a flag in each item, so several can be selected at once, but focus is a single
    // pointer in the view. An item therefore holds no focus flag, and two items can't have the
    // focus together.
    bool Focused() const;
    void SetFocused(bool v);
    bool Cut() const { return FCut; }
    void SetCut(bool v) { FCut = v; }
    bool DropTarget() const { return FDropTarget; }
    // A flag of this item alone: setting it on one item doesn't clear it on another. The tree view
    // keeps one pointer instead, so there the old target gives way by itself.
    void SetDropTarget(bool v) { FDropTarget = v; }
    Integer Index() const;
    TPoint Position() const;
    void SetPosition(TPoint v) { FPosition = v; }
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer v) { FIndent = v; }
    void Delete();
    void MakeVisible(bool PartialOK);
    void Update();
    bool EditCaption();
    void CancelEdit();
    TRect DisplayRect(Integer Code) const;
    void Assign(TPersistent *Source) override;

protected:
    friend class TListItems;
    friend class TCustomListView;
    void Changed(TItemChange Change);
    // Set by the constructor, as there is no default. The item finds its view and its index
    // through it.
    TListItems *FOwner;
    QString FCaption;
    std::unique_ptr<TStringList> FSubItems;
    // Runs beside FSubItems by position, with entry 0 for the first sub-item, but the two can
    // differ in length, since strings are added without touching this vector. An index valid for
    // one therefore has to be checked against the other.
    std::vector<Integer> FSubItemImages;
    void *FData = nullptr;
    Integer FImageIndex = -1, FStateIndex = -1, FOverlayIndex = -1, FIndent = 0;
    // FChecked, FSelected and FCut are independent of each other, so an item can be ticked without
    // being selected. FDeleting has no accessor and is for the item, its collection and the view
    // alone.
    bool FChecked = false, FSelected = false, FCut = false, FDropTarget = false, FDeleting = false;
    TPoint FPosition{0, 0};
};

class TListItems : public TPersistent {
    QV_OBJECT(TListItems, TPersistent)
public:
    explicit TListItems(TCustomListView *AOwner);
    ~TListItems() override;
    TCustomListView *Owner() const { return FOwner; }
    TPersistent *GetOwner() const override;
    Integer Count() const { return Integer(FItems.size()); }
    TListItem *Item(Integer Index) const;
    TListItem *Add();
    TListItem *Insert(Integer Index);
    // Positions close up behind a removed item: with five items, deleting number 2 turns the old 3
    // into 2. A loop that deletes several should run from the last index down, or it skips the
    // neighbour of each one removed.
    void Delete(Integer Index);
    void Clear();
    Integer IndexOf(const TListItem *Value) const;
    void BeginUpdate();
    void EndUpdate();
    void Assign(TPersistent *Source) override;
    void DefineProperties(TFiler *Filer) override;
    // The class library's "Data" stream of the items with their sub-items and images.
    void ReadData(TStream &Stream);
    // Writer and ReadData must keep the same layout. Sub-items and images vary from item to item,
    // so their number has to be settled before they are read, and a mismatch would spoil every
    // later item as well.
    void WriteData(TStream &Stream) const;

protected:
    friend class TListItem;
    friend class TCustomListView;
    // Works from a pointer, where the public Delete works from an index; an item that deletes
    // itself knows the first but would have to search for the second.
    void Remove(TListItem *Item);
    TCustomListView *FOwner;
    // The items in display order, as plain pointers. Erasing an entry does not free the item, and
    // this vector is a different thing from the view's own FItems, which owns the whole collection
    // object.
    std::vector<TListItem *> FItems;
    Integer FUpdateCount = 0;
};

class TCustomListView : public TCustomControl {
    QV_OBJECT(TCustomListView, TCustomControl)
public:
    explicit TCustomListView(TComponent *AOwner);
    ~TCustomListView() override;
    TListColumns *Columns() const { return FColumns.get(); }
    void SetColumns(TListColumns *v);
    TListColumn *Column(Integer Index) const { return FColumns->Items(Index); }
    TListItems *Items() const { return FItems.get(); }
    void SetItems(TListItems *v);
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle v);
    // There is no field for the selected item: selection lives in the items' flags, so this and
    // SelCount have to be worked out from them. With MultiSelect on, one returned item doesn't
    // mean it is the only one.
    TListItem *Selected() const;
    void SetSelected(TListItem *v);
    TListItem *ItemFocused() const { return FFocused; }
    void SetItemFocused(TListItem *v);
    Integer ItemIndex() const;
    void SetItemIndex(Integer v);
    Integer SelCount() const;
    TListItem *GetNextItem(TListItem *StartItem, TSearchDirection Direction, TItemStates States) const;
    TListItem *GetItemAt(Integer X, Integer Y);
    TListItem *TopItem();
    TListItem *FindCaption(Integer StartIndex, const QString &Value, bool Partial, bool Inclusive, bool Wrap);
    TListItem *FindData(Integer StartIndex, void *Value, bool Inclusive, bool Wrap);
    Integer VisibleRowCount();
    void SelectAll();
    void ClearSelection();
    bool AlphaSort();
    // Sorting gives items new positions but leaves the objects where they are in memory. A saved
    // index is stale after the call, while a saved TListItem pointer still names the same item.
    bool CustomSort(const std::function<Integer(TListItem *, TListItem *)> &Compare);
    void Scroll(Integer DX, Integer DY);
    // Works as in the tree view: a non-null editor is the sign of a running edit, so whoever
    // removes the editor has to null the field too.
    bool IsEditing() const { return FEditor != nullptr; }
    // Returns FTopIndex unchanged, so the value is an index and not a distance in pixels.
    Integer ScrollTop() const { return FTopIndex; }

    TCustomImageList *LargeImages() const { return FLargeImages; }
    void SetLargeImages(TCustomImageList *v);
    TCustomImageList *SmallImages() const { return FSmallImages; }
    void SetSmallImages(TCustomImageList *v);
    TCustomImageList *StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList *v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool v);
    bool ColumnClick() const { return FColumnClick; }
    void SetColumnClick(bool v) { FColumnClick = v; }
    bool FlatScrollBars() const { return FFlatScrollBars; }
    void SetFlatScrollBars(bool v) { FFlatScrollBars = v; }
    bool GridLines() const { return FGridLines; }
    void SetGridLines(bool v);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v) { FHotTrack = v; }
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    bool OwnerData() const { return FOwnerData; }
    // Only records the mode; items already in the list stay in this call.
    void SetOwnerData(bool v) { FOwnerData = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool v);
    bool ShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool v);
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType v);

    TLVChangeEvent OnChange;
    TLVChangingEvent OnChanging;
    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    // One event type serves both ends of an item's life, as each passes just the sender and the
    // item.
    TLVDeletedEvent OnDeletion, OnInsert;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    TLVSelectItemEvent OnSelectItem;
    // The item is the only thing passed, so a handler answers by setting ImageIndex on it.
    // OnGetSubItemImage differs: it has the sub-item number and a reference parameter for the
    // answer.
    TLVNotifyEvent OnGetImageIndex;
    TLVOwnerDataEvent OnData;
    TLVSubItemImageEvent OnGetSubItemImage;

    void Dispatch(TMessage &M) override;
    void WndProc(TMessage &Message) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;
    void KeyDown(Word &Key, TShiftState Shift) override;

    // Asks before a change of the given kind, so it has to be called while the item still has its
    // old value. Change is the counterpart for afterwards and has no way to refuse.
    virtual bool CanChange(TListItem *Item, TItemChange Change);
    virtual void Change(TListItem *Item, TItemChange Change);
    virtual bool CanEdit(TListItem *Item);
    virtual void Edit(TListItem *Item, QString &S);
    virtual void Delete(TListItem *Item);
    virtual void InsertItem(TListItem *Item);
    virtual void ColClick(TListColumn *Column);
    virtual Integer Compare(TListItem *Item1, TListItem *Item2);

protected:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumns;
    void Paint() override;
    Integer RowHeight();
    Integer HeaderHeight();
    // Where an item is drawn in the client area (its whole row in vsReport).
    TRect ItemRect(Integer Index);
    Integer ColumnsPerRow();
    void SelectItem(TListItem *Item, bool Select);
    void ItemRemoved(TListItem *Item);
    void StartEdit(TListItem *Item);
    void FinishEdit(bool Cancel);
    void SortIfNeeded();
    // Members are destroyed in reverse order of declaration, so left to themselves the items go
    // before the columns. Swapping the two lines would reverse that, which matters to anything in
    // an item's teardown that looks at the columns.
    std::unique_ptr<TListColumns> FColumns;
    std::unique_ptr<TListItems> FItems;
    // All three name items held by the collection and own nothing. An item that is removed has to
    // be cleared from each of them; the editor and FEditItem have to end together, since a
    // finished edit needs the item to write to.
    TListItem *FFocused = nullptr, *FEditItem = nullptr, *FAnchor = nullptr;
    TCustomEdit *FEditor = nullptr;
    TCustomImageList *FLargeImages = nullptr, *FSmallImages = nullptr, *FStateImages = nullptr;
    TViewStyle FViewStyle = vsIcon;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCheckboxes = false, FColumnClick = true, FFlatScrollBars = false, FGridLines = false,
         FHideSelection = true, FHotTrack = false, FMultiSelect = false, FOwnerData = false, FReadOnly = false,
         FRowSelect = false, FShowColumnHeaders = true;
    TSortType FSortType = stNone;
    // A plain number, so unlike the tree's FTopItem it never dangles, but it can end up beyond the
    // last item when items are deleted and then has to be brought back into range.
    Integer FTopIndex = 0;
};

class TListView : public TCustomListView {
    // Nothing is added to the base, which already holds the full behaviour; the class exists to be
    // named and created.
    QV_OBJECT(TListView, TCustomListView)
public:
    explicit TListView(TComponent *AOwner) : TCustomListView(AOwner) {}
};

// ---------------------------------------------------------------------------------------------------------------
// Status bar.

class TStatusBar;
// The enumerators are used without a type name, so they share one scope across this header. The pb
// prefix occurs again in the progress bar's orientation, as ts does in both the tab and tick
// styles, and a repeated full name such as a second pbNone would not compile.
QV_ENUM(TStatusPanelStyle, psText, psOwnerDraw)
QV_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)
class TStatusPanel;
// Passes the status bar with its own type instead of a TObject sender, which is why TStatusBar has
// to be declared before its class.
QV_EVENT(TDrawPanelEvent, void(TStatusBar *, TStatusPanel *, const TRect &),
         "procedure(StatusBar: TStatusBar; Panel: TStatusPanel; const Rect: TRect)")

class TStatusPanel : public TCollectionItem {
    QV_OBJECT(TStatusPanel, TCollectionItem)
public:
    explicit TStatusPanel(TCollection *Collection);
    QString Text() const { return FText; }
    void SetText(const QString &v);
    Integer Width() const { return FWidth; }
    void SetWidth(Integer v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TStatusPanelBevel Bevel() const { return FBevel; }
    void SetBevel(TStatusPanelBevel v);
    TStatusPanelStyle Style() const { return FStyle; }
    void SetStyle(TStatusPanelStyle v);
    QString DisplayName() const override;
    void Assign(TPersistent *Source) override;

private:
    QString FText;
    Integer FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
    TStatusPanelBevel FBevel = pbLowered;
    TStatusPanelStyle FStyle = psText;
};

class TStatusPanels : public TControlCollection {
    QV_OBJECT(TStatusPanels, TCollection)
public:
    explicit TStatusPanels(TStatusBar *AOwner);
    // The unchecked cast relies on the collection creating only TStatusPanel items, as with the
    // list view's columns.
    TStatusPanel *Add() { return static_cast<TStatusPanel *>(TCollection::Add()); }
    TStatusPanel *Items(Integer Index) const { return static_cast<TStatusPanel *>(TCollection::Items(Index)); }
};

class TStatusBar : public TCustomControl {
    QV_OBJECT(TStatusBar, TCustomControl)
public:
    explicit TStatusBar(TComponent *AOwner);
    ~TStatusBar() override;
    TStatusPanels *Panels() const { return FPanels.get(); }
    void SetPanels(TStatusPanels *v);
    bool SimplePanel() const { return FSimplePanel; }
    // The simple text and the panels sit in separate fields, so one display can be switched to the
    // other and back without either content having to be rebuilt.
    void SetSimplePanel(bool v);
    QString SimpleText() const { return FSimpleText; }
    void SetSimpleText(const QString &v);
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool v);
    bool AutoHint() const { return FAutoHint; }
    // Stores the choice for later hints; text that is already shown is not touched by this call.
    void SetAutoHint(bool v) { FAutoHint = v; }
    bool UseSystemFont() const { return FUseSystemFont; }
    void SetUseSystemFont(bool v) { FUseSystemFont = v; }
    // The rectangle panel Index is drawn in.
    TRect PanelRect(Integer Index);
    TNotifyEvent OnHint;
    TDrawPanelEvent OnDrawPanel;
    void Dispatch(TMessage &M) override;

protected:
    void Paint() override;
    std::unique_ptr<TStatusPanels> FPanels;
    bool FSimplePanel = false, FSizeGrip = true, FAutoHint = false, FUseSystemFont = true;
    QString FSimpleText;
};

// ---------------------------------------------------------------------------------------------------------------
// Tool bar.

class TToolBar;
QV_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider)
QV_ENUM(TEdgeBorder, ebLeft, ebTop, ebRight, ebBottom)
QV_SET(TEdgeBorders, TEdgeBorder)
QV_ENUM(TEdgeStyle, esNone, esRaised, esLowered)
// The edges of a tool or cool bar: the borders named, drawn in the inner and outer styles.
void DrawEdgeBorders(TCanvas *Canvas, const TRect &Rect, TEdgeBorders Borders, TEdgeStyle Inner, TEdgeStyle Outer);

class TToolButton : public TGraphicControl {
    QV_OBJECT(TToolButton, TGraphicControl)
public:
    explicit TToolButton(TComponent *AOwner);
    ~TToolButton() override;
    TBasicAction *Action() const { return FAction; }
    void SetAction(TBasicAction *v);
    bool AllowAllUp() const { return FAllowAllUp; }
    // Changes the rule, not the state: FDown of this button and of its neighbours stays as it is,
    // so turning the permission off doesn't press a button when all are up.
    void SetAllowAllUp(bool v) { FAllowAllUp = v; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Down() const { return FDown; }
    void SetDown(bool v);
    TPopupMenu *DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu *v);
    bool Grouped() const { return FGrouped; }
    void SetGrouped(bool v) { FGrouped = v; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer v);
    bool Indeterminate() const { return FIndeterminate; }
    void SetIndeterminate(bool v);
    bool Marked() const { return FMarked; }
    void SetMarked(bool v);
    TMenuItem *MenuItem() const { return FMenuItem; }
    void SetMenuItem(TMenuItem *v);
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle v);
    bool Wrap() const { return FWrap; }
    void SetWrap(bool v);
    Integer Index() const;
    bool IsWidthStored() const;
    // Always no, so a button's height is not meant to be stored; the width, by contrast, is
    // decided case by case in IsWidthStored.
    bool IsHeightStored() const { return false; }
    bool IsCaptionStored() const;
    bool IsImageIndexStored() const;
    bool IsHintStored() const;
    bool IsEnabledStored() const;
    TToolBar *ToolBar() const;

    void Click() override;
    void SetParent(TWinControl *AParent) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Dispatch(TMessage &M) override;

protected:
    friend class TToolBar;
    void Paint() override;
    void ActionChanged();
    // The action, the popup menu and the menu item are plain pointers, so destroying the button
    // frees none of them by itself. Each can disappear before the button does, and the matching
    // field then has to become null before the next click or paint.
    TBasicAction *FAction = nullptr;
    TPopupMenu *FDropdownMenu = nullptr;
    TMenuItem *FMenuItem = nullptr;
    // FDown is the lasting state that Down() reports, while FPressed has no accessor and is
    // internal to the button and its bar. Code outside should rely on Down() alone.
    bool FAllowAllUp = false, FAutoSize = false, FDown = false, FGrouped = false, FIndeterminate = false,
         FMarked = false, FWrap = false, FPressed = false;
    Integer FImageIndex = -1;
    TToolButtonStyle FStyle = tbsButton;
};

class TToolBar : public TCustomControl {
    QV_OBJECT(TToolBar, TCustomControl)
public:
    explicit TToolBar(TComponent *AOwner);
    ~TToolBar() override;
    Integer ButtonCount() const { return Integer(FButtons.size()); }
    // Holds tool buttons only, so another kind of control placed on the bar doesn't count in
    // ButtonCount() and has no index here. An index outside 0 to ButtonCount() - 1, negative ones
    // included, throws std::out_of_range.
    TToolButton *Buttons(Integer Index) const { return FButtons.at(size_t(Index)); }
    Integer ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(Integer v);
    Integer ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(Integer v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders v);
    TEdgeStyle EdgeInner() const { return FEdgeInner; }
    void SetEdgeInner(TEdgeStyle v);
    TEdgeStyle EdgeOuter() const { return FEdgeOuter; }
    void SetEdgeOuter(TEdgeStyle v);
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *v);
    TCustomImageList *DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList *v);
    TCustomImageList *HotImages() const { return FHotImages; }
    void SetHotImages(TCustomImageList *v);
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer v);
    bool List() const { return FList; }
    void SetList(bool v);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool Wrapable() const { return FWrapable; }
    void SetWrapable(bool v);
    Integer RowCount();

    void AlignControls(TControl *AControl, TRect &Rect) override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;
    void Dispatch(TMessage &M) override;

protected:
    friend class TToolButton;
    // Keeps FButtons in step with the buttons that sit on the bar. A button that leaves without
    // RemoveButton would remain in the vector as a dangling pointer for the next layout.
    void InsertButton(TToolButton *B);
    void RemoveButton(TToolButton *B);
    void ButtonsChanged();
    TSize ButtonSize(TToolButton *B);
    void Paint() override;
    std::vector<TToolButton *> FButtons;
    Integer FButtonWidth = 23, FButtonHeight = 22, FIndent = 0;
    // FArranging, alone among these flags, has no accessor: it is working state of the bar, not a
    // property, and has to be false again whenever no layout is running.
    bool FAutoSize = false, FFlat = false, FList = false, FShowCaptions = false, FTransparent = false,
         FWrapable = true, FArranging = false;
    // The set holds one member at first, so a new bar names just its top edge; the inner and outer
    // styles below apply to the named edges only.
    TEdgeBorders FEdgeBorders{ebTop};
    TEdgeStyle FEdgeInner = esRaised, FEdgeOuter = esLowered;
    // Three independent lists indexed by the same button ImageIndex, so their pictures have to be
    // in the same order. Any of them can be null, and code that draws has to cope with that.
    TCustomImageList *FImages = nullptr, *FDisabledImages = nullptr, *FHotImages = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// Progress bar.

QV_ENUM(TProgressBarOrientation, pbHorizontal, pbVertical)

class TProgressBar : public TCustomControl {
    QV_OBJECT(TProgressBar, TCustomControl)
public:
    explicit TProgressBar(TComponent *AOwner);
    Integer Min() const { return FMin; }
    void SetMin(Integer v);
    Integer Max() const { return FMax; }
    void SetMax(Integer v);
    Integer Position() const { return FPosition; }
    void SetPosition(Integer v);
    Integer Step() const { return FStep; }
    // Takes any number, zero and negatives included, and leaves the position alone. It first
    // matters when the next step is made.
    void SetStep(Integer v) { FStep = v; }
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool v);
    TProgressBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TProgressBarOrientation v);
    void StepIt();
    void StepBy(Integer Delta);

protected:
    void Paint() override;
    // The defaults span 100 units with a step of 10, so ten steps lead from empty to full. Code
    // that turns the position into a length divides by FMax - FMin and has to deal with the case
    // where both are equal.
    Integer FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
    bool FSmooth = false;
    TProgressBarOrientation FOrientation = pbHorizontal;
};

// ---------------------------------------------------------------------------------------------------------------
// Track bar and up-down.

QV_ENUM(TTrackBarOrientation, trHorizontal, trVertical)
QV_ENUM(TTickMark, tmBottomRight, tmTopLeft, tmBoth)
QV_ENUM(TTickStyle, tsNone, tsAuto, tsManual)

class TTrackBar : public TCustomControl {
    QV_OBJECT(TTrackBar, TCustomControl)
public:
    explicit TTrackBar(TComponent *AOwner);
    Integer Min() const { return FMin; }
    void SetMin(Integer v);
    Integer Max() const { return FMax; }
    void SetMax(Integer v);
    Integer Position() const { return FPosition; }
    void SetPosition(Integer v);
    Integer Frequency() const { return FFrequency; }
    void SetFrequency(Integer v);
    Integer LineSize() const { return FLineSize; }
    // Stored without a check against the range, as is the page size; a value larger than the whole
    // range is accepted here, so the result of a move has to be limited when it is made.
    void SetLineSize(Integer v) { FLineSize = v; }
    Integer PageSize() const { return FPageSize; }
    void SetPageSize(Integer v) { FPageSize = v; }
    Integer SelStart() const { return FSelStart; }
    void SetSelStart(Integer v);
    Integer SelEnd() const { return FSelEnd; }
    void SetSelEnd(Integer v);
    bool SliderVisible() const { return FSliderVisible; }
    void SetSliderVisible(bool v);
    Integer ThumbLength() const { return FThumbLength; }
    void SetThumbLength(Integer v);
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation v);
    TTickMark TickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark v);
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle v);
    // Adds to what TickStyle decides, and the values are kept as positions, not pixels, so marks
    // stay right when the control is resized or turned.
    void SetTick(Integer Value);
    TNotifyEvent OnChange;
    // The position a client point stands for.
    Integer PositionAt(Integer X, Integer Y);
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word &Key, TShiftState Shift) override;

protected:
    void Paint() override;
    virtual void Changed();
    TRect Channel();
    // From 0 to 10 there are eleven positions but ten gaps, so geometry has to divide the channel
    // by FMax - FMin: position 5 then lies exactly in the middle. Selection start and end are both
    // 0 at first, which describes an empty stretch.
    Integer FMin = 0, FMax = 10, FPosition = 0, FFrequency = 1, FLineSize = 1, FPageSize = 2, FSelStart = 0,
            FSelEnd = 0, FThumbLength = 20;
    // FTracking has no accessor; it links the mouse methods, since a move means something
    // different when a press on the control came before it.
    bool FSliderVisible = true, FTracking = false;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickMark FTickMarks = tmBottomRight;
    TTickStyle FTickStyle = tsAuto;
    // A vector of positions with no link to the range, so an entry can fall outside it after Min
    // or Max changes, and drawing has to leave such a mark out.
    std::vector<Integer> FTicks;
};

QV_ENUM(TUDAlignButton, udLeft, udRight)
QV_ENUM(TUDOrientation, udHorizontal, udVertical)
QV_ENUM(TUDBtnType, btNext, btPrev)
QV_EVENT(TUDClickEvent, void(TObject *, TUDBtnType), "procedure(Sender: TObject; Button: TUDBtnType)")
QV_EVENT(TUDChangingEvent, void(TObject *, bool &), "procedure(Sender: TObject; var AllowChange: Boolean)")

class TUpDown : public TCustomControl {
    QV_OBJECT(TUpDown, TCustomControl)
public:
    explicit TUpDown(TComponent *AOwner);
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton v);
    TWinControl *Associate() const { return FAssociate; }
    void SetAssociate(TWinControl *v);
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool v) { FArrowKeys = v; }
    SmallInt Min() const { return FMin; }
    void SetMin(SmallInt v);
    SmallInt Max() const { return FMax; }
    void SetMax(SmallInt v);
    Integer Increment() const { return FIncrement; }
    void SetIncrement(Integer v) { FIncrement = v; }
    SmallInt Position() const { return FPosition; }
    void SetPosition(SmallInt v);
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation v);
    bool Thousands() const { return FThousands; }
    void SetThousands(bool v);
    bool Wrap() const { return FWrap; }
    // Changes what the next step past a limit does; the present position is not affected.
    void SetWrap(bool v) { FWrap = v; }
    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;
    // One step as a click on a button does: asks OnChanging, moves (wrapping when Wrap), fires OnClick.
    void Step(TUDBtnType Button);
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
    void Paint() override;
    // The position and the partner control's text are two copies of one value, so each path that
    // moves the position has to come through here or the text falls behind. It also has to do
    // nothing when FAssociate is null.
    void UpdateAssociate();
    void PlaceBesideAssociate();
    TUDAlignButton FAlignButton = udRight;
    // A plain pointer to a control that can be destroyed first, so its removal has to reset the
    // field; Notification is the override that can learn of it.
    TWinControl *FAssociate = nullptr;
    bool FArrowKeys = true, FThousands = true, FWrap = false;
    SmallInt FMin = 0, FMax = 100, FPosition = 0;
    // The increment is an Integer while position and limits are SmallInt. A step must be worked
    // out in the wider type and limited before it is narrowed: 32000 + 1000 is 33000, which is
    // above the SmallInt maximum of 32767 and would turn negative.
    Integer FIncrement = 1;
    TUDOrientation FOrientation = udVertical;
};

// ---------------------------------------------------------------------------------------------------------------
// Date and time picker over the platform's date-time edit.

QV_ENUM(TDateTimeKind, dtkDate, dtkTime)
QV_ENUM(TDTDateMode, dmComboBox, dmUpDown)
QV_ENUM(TDTDateFormat, dfShort, dfLong)
QV_ENUM(TDTCalAlignment, dtaLeft, dtaRight)

class TDateTimePicker : public TWinControl {
    // Unlike the painted controls above, this one derives from TWinControl and has no Paint; what
    // the user sees is a platform widget made in CreateWidget. Every field has to reach that
    // widget to show, and may be set before the widget exists.
    QV_OBJECT(TDateTimePicker, TWinControl)
public:
    explicit TDateTimePicker(TComponent *AOwner);
    TDateTime DateTime() const { return FDateTime; }
    void SetDateTime(TDateTime v);
    // The date part (Date) and the time part (Time) of DateTime; setting one keeps the other.
    TDateTime Date() const;
    // A TDateTime counts days, with the time of day as the fraction. Putting day 5 into 2.75
    // therefore gives 5.75: the same 18:00 on another day.
    void SetDate(TDateTime v);
    TDateTime Time() const;
    void SetTime(TDateTime v);
    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind v);
    TDTDateMode DateMode() const { return FDateMode; }
    void SetDateMode(TDTDateMode v);
    TDTDateFormat DateFormat() const { return FDateFormat; }
    void SetDateFormat(TDTDateFormat v);
    TDTCalAlignment CalAlignment() const { return FCalAlignment; }
    void SetCalAlignment(TDTCalAlignment v) { FCalAlignment = v; }
    TDateTime MinDate() const { return FMinDate; }
    void SetMinDate(TDateTime v);
    TDateTime MaxDate() const { return FMaxDate; }
    void SetMaxDate(TDateTime v);
    bool ShowCheckbox() const { return FShowCheckbox; }
    // Stores the flag without calling UpdateWidget, and SetChecked and SetCalAlignment do the
    // same, so an existing widget isn't altered by these calls.
    void SetShowCheckbox(bool v) { FShowCheckbox = v; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool v) { FChecked = v; }
    TNotifyEvent OnChange, OnCloseUp, OnDropDown;
    QWidget *CreateWidget(const TCreateParams &Params) override;

protected:
    void UpdateWidget();
    // Takes the edit as a parameter, so it can also be used while the widget is still being
    // created and isn't yet reachable from the control.
    void Sync(QDateTimeEdit *E);
    TDateTime FDateTime = 0;
    // Both limits start at 0. Taken literally that would allow only one single day, so 0 has to be
    // read as no limit on that side.
    TDateTime FMinDate = 0, FMaxDate = 0;
    TDateTimeKind FKind = dtkDate;
    TDTDateMode FDateMode = dmComboBox;
    TDTDateFormat FDateFormat = dfShort;
    TDTCalAlignment FCalAlignment = dtaLeft;
    // FChecked starts true even though the check box is hidden, so a picker without one counts as
    // having a value. FSyncing has no accessor and must not stay set after an update, including
    // one that ends early.
    bool FShowCheckbox = false, FChecked = true, FSyncing = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Hot-key edit: shows and takes a key combination.

QV_ENUM(THKModifier, hkShift, hkCtrl, hkAlt, hkExt)
QV_SET(THKModifiers, THKModifier)
QV_ENUM(THKInvalidKey, hcNone, hcShift, hcCtrl, hcAlt, hcShiftCtrl, hcShiftAlt, hcCtrlAlt, hcShiftCtrlAlt)
QV_SET(THKInvalidKeys, THKInvalidKey)

class THotKey : public TCustomControl {
    QV_OBJECT(THotKey, TCustomControl)
public:
    explicit THotKey(TComponent *AOwner);
    TShortCut HotKey() const { return FHotKey; }
    void SetHotKey(TShortCut v);
    // The member type spells out whole combinations: three modifiers that are each on or off make
    // 2 x 2 x 2 = 8 cases, from hcNone to hcShiftCtrlAlt. hkExt has no counterpart there, so a
    // THKModifiers set can't be turned into one of these cases without dropping it.
    THKInvalidKeys InvalidKeys() const { return FInvalidKeys; }
    void SetInvalidKeys(THKInvalidKeys v) { FInvalidKeys = v; }
    THKModifiers Modifiers() const { return FModifiers; }
    // Neither this setter nor SetInvalidKeys looks at FHotKey again, so a combination already held
    // stays, even if the new rules wouldn't take it.
    void SetModifiers(THKModifiers v) { FModifiers = v; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v) { FAutoSize = v; }
    TNotifyEvent OnChange;
    void KeyDown(Word &Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

protected:
    void Paint() override;
    // The key code sits in the low byte and the modifiers in the bits above: 0x8000 for Alt plus
    // 0x41 for the letter A gives 0x8041. Comparing with a bare key code therefore needs the upper
    // bits masked off.
    TShortCut FHotKey = 0x8041; // Alt+A
    // Two separate cases, no modifier at all and Shift alone; since each combination is a member
    // of its own, Shift with Ctrl is not covered by hcShift and would have to be listed as
    // hcShiftCtrl.
    THKInvalidKeys FInvalidKeys{hcNone, hcShift};
    THKModifiers FModifiers{hkAlt};
    bool FAutoSize = true;
};

// Puts the classes of this unit into the class registry.
void RegisterComCtrlsClasses();
