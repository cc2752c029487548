// The collection editor, headless with a real inspector: one window per collection property, its rows, the
// deferred push of the selection, moving, adding and deleting items, and the window's end when what it shows goes.
#include "designer/ColtnEdit.h"
#include "designer/Inspector.h"
#include "platform/classes/Classes.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/WinApi.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <stdexcept>

namespace {

// These tests open collection editor windows through the property editor of a collection property,
// then compare three things: the rows shown, the items in the collection and what the inspector
// was given. The fixture supplies a form with two holders, the first filled with items A to E, and
// an inspector that counts its calls. Selecting rows reaches the inspector through a posted
// message, so the tests run Pump between selecting and checking. The list of open windows is
// shared by the whole process, and TearDown empties it before the form goes.
class TPartItem;

// A collection item with a name and a collection of its own (owned by the item).
class TPartItem : public TCollectionItem {
    QV_OBJECT(TPartItem, TCollectionItem)
public:
    explicit TPartItem(TCollection *Collection);
    ~TPartItem() override;
    QString Title;
    // Without a title the inherited name is used, which is the class name: the sixth row then
    // reads "5 - TPartItem".
    QString DisplayName() const override { return Title.isEmpty() ? TCollectionItem::DisplayName() : Title; }
    TCollection *Subs() const { return FSubs.get(); }
    // The items are copied into the collection the item already has; FSubs stays the same object,
    // so a window showing it keeps a valid pointer.
    void SetSubs(TCollection *V) { FSubs->Assign(V); }

private:
    std::unique_ptr<TOwnedCollection> FSubs;
};

// Two collections of the same item class under two property names, so a window for Items can be
// told from one for Other on the same component.
class TPartHolder : public TComponent {
    QV_OBJECT(TPartHolder, TComponent)
public:
    // Passing this as the collections' owner is what lets the editor get from an item up to the
    // component.
    explicit TPartHolder(TComponent *AOwner)
        : TComponent(AOwner), FItems(std::make_unique<TOwnedCollection>(this, TPartItem::ClassInfo())),
          FOther(std::make_unique<TOwnedCollection>(this, TPartItem::ClassInfo())) {}
    TCollection *Items() const { return FItems.get(); }
    void SetItems(TCollection *V) { FItems->Assign(V); }
    TCollection *Other() const { return FOther.get(); }
    void SetOther(TCollection *V) { FOther->Assign(V); }
    // The cast is unchecked. It holds because the collection is made with TPartItem as its item
    // class.
    TPartItem *Part(Integer I) const { return static_cast<TPartItem *>(FItems->Items(I)); }

private:
    std::unique_ptr<TOwnedCollection> FItems, FOther;
};

// GetPropInfo finds properties by these names, so a collection that is not listed here could not
// be opened in an editor.
QV_PUBLISHED(TPartItem) {
    P.Str("Title", &TPartItem::Title, &TPartItem::Title);
    P.Object("Subs", &TPartItem::Subs, &TPartItem::SetSubs);
}
QV_PUBLISHED(TPartHolder) {
    P.Object("Items", &TPartHolder::Items, &TPartHolder::SetItems);
    P.Object("Other", &TPartHolder::Other, &TPartHolder::SetOther);
}

// An item's own collection has the same item class but starts empty, so making one item does not
// set off an endless chain of further ones.
TPartItem::TPartItem(TCollection *Collection)
    : TCollectionItem(Collection), FSubs(std::make_unique<TOwnedCollection>(this, TPartItem::ClassInfo())) {}
TPartItem::~TPartItem() = default;

// A collection that declares display attributes: the editor shows one column per attribute.
class TAttrCollection : public TOwnedCollection {
    QV_OBJECT(TAttrCollection, TOwnedCollection)
public:
    TAttrCollection(TPersistent *AOwner) : TOwnedCollection(AOwner, TPartItem::ClassInfo()) {}
    // Two attributes make two columns, with 0 as the item's title and 1 as its number.
    Integer GetAttrCount() const override { return 2; }
    // When set, reading an item's attribute throws, which makes a window fail while it fills its
    // rows.
    bool Broken = false;
    QString GetAttr(Integer Index) const override { return Index == 0 ? QStringLiteral("Title") : QStringLiteral("No"); }
    QString GetItemAttr(Integer Index, Integer ItemIndex) const override {
        if (Broken)
            throw EInvalidOperation(QStringLiteral("attribute unreadable"));
        // The number counts from one, so the item at index 1 shows "2".
        return Index == 0 ? static_cast<TPartItem *>(Items(ItemIndex))->Title : QString::number(ItemIndex + 1);
    }
};

class TAttrHolder : public TComponent {
    QV_OBJECT(TAttrHolder, TComponent)
public:
    explicit TAttrHolder(TComponent *AOwner) : TComponent(AOwner), FRows(std::make_unique<TAttrCollection>(this)) {}
    TCollection *Rows() const { return FRows.get(); }
    void SetRows(TCollection *V) { FRows->Assign(V); }
    // Gives the concrete type, which a test needs to set Broken; the published property has the
    // base type.
    TAttrCollection *AttrRows() const { return FRows.get(); }

private:
    std::unique_ptr<TAttrCollection> FRows;
};
QV_PUBLISHED(TAttrCollection) {}
QV_PUBLISHED(TAttrHolder) { P.Object("Rows", &TAttrHolder::Rows, &TAttrHolder::SetRows); }

// An inspector that counts what it is given, and can be told to refuse it.
class TCountingInspector : public TInspector {
public:
    using TInspector::TInspector;
    void SetSelection(const TSelectionList &S) override {
        // The call is counted before it may be refused, so a refused push counts too.
        ++Pushes;
        if (Refuse)
            throw EInvalidOperation(QStringLiteral("inspector refuses"));
        TInspector::SetSelection(S);
    }
    Integer Pushes = 0;
    bool Refuse = false;
};

// Handling one posted message can post another, such as the one that removes a closed window, so
// the queue is run several times.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The holders and the button are owned by Form and go with it. The inspector has no owner and is
// freed apart, unless a test has already freed it and set the pointer to null.
struct CollectionEditorTest : ::testing::Test {
    TForm *Form = nullptr;
    TCountingInspector *Inspector = nullptr;
    TPartHolder *Holder = nullptr, *Holder2 = nullptr;
    TButton *Button = nullptr;

    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetName(QStringLiteral("Form1"));
        Inspector = new TCountingInspector(nullptr);
        Holder = new TPartHolder(Form);
        Holder->SetName(QStringLiteral("Holder1"));
        Holder2 = new TPartHolder(Form);
        Holder2->SetName(QStringLiteral("Holder2"));
        Button = Construct<TButton>(Form);
        Button->SetName(QStringLiteral("Button1"));
        for (const char *t : {"A", "B", "C", "D", "E"})
            Part(Holder, t);
    }
    void TearDown() override {
        // The loop walks a copy because freeing a window takes it out of the list of open ones.
        // The windows go first, while the components they edit are still alive.
        for (TCollectionEditor *e : std::vector<TCollectionEditor *>(OpenCollectionEditorList()))
            e->Free();
        Pump();
        Form->Free();
        if (Inspector)
            Inspector->Free();
        Pump();
    }
    static TPartItem *Part(TPartHolder *H, const char *Title) {
        auto *p = static_cast<TPartItem *>(H->Items()->Add());
        p->Title = QString::fromLatin1(Title);
        return p;
    }
    // Builds the property editor that the inspector would use for this property and binds it to
    // one object: room for one entry, filled at index 0. The caller owns the result.
    std::unique_ptr<TPropertyEditor> Editor(TPersistent *Object, const char *Name) {
        PPropInfo info = GetPropInfo(Object, QString::fromLatin1(Name));
        EXPECT_NE(info, nullptr);
        std::unique_ptr<TPropertyEditor> e(DefaultEditorClassFor(info)(Inspector, 1));
        e->BindEntry(0, Object, info);
        return e;
    }
    // The property editor is a temporary and is gone when the statement ends, so the window cannot
    // depend on it. The last window in the list is taken as the one just opened; where a test
    // opens the same property again, that window is the sole one.
    TCollectionEditor *Open(TPersistent *Object, const char *Name) {
        Editor(Object, Name)->PerformEdit();
        return OpenCollectionEditorList().empty() ? nullptr : OpenCollectionEditorList().back();
    }
    static QStringList Rows(TCollectionEditor *E) {
        QStringList r;
        for (Integer i = 0; i < E->ListView1->Items()->Count(); ++i)
            r << E->ListView1->Items()->Item(i)->Caption();
        return r;
    }
    // Reads the collection itself, not the window, so a test can tell a wrong item order from rows
    // that were not renewed.
    static QString Order(TPartHolder *H) {
        QString s;
        for (Integer i = 0; i < H->Items()->Count(); ++i)
            s += H->Part(i)->Title;
        return s;
    }
    // Gives the selected row numbers as digits, so "024" means rows 0, 2 and 4. This is readable
    // for up to ten rows.
    static QString SelectedRows(TCollectionEditor *E) {
        QString s;
        for (Integer i = 0; i < E->ListView1->Items()->Count(); ++i)
            if (E->ListView1->Items()->Item(i)->Selected())
                s += QString::number(i);
        return s;
    }
    // Selects the rows named ("024") and lets the deferred push run.
    static void Select(TCollectionEditor *E, const char *Rows) {
        E->ListView1->ClearSelection();
        // A character is a row number, '4' - '0' = 4, so rows beyond 9 cannot be named.
        for (const char *c = Rows; *c; ++c)
            E->ListView1->Items()->Item(*c - '0')->SetSelected(true);
        Pump();
    }
    // Items give their titles and other objects their class name in brackets, so "[TButton]" shows
    // that the inspector has left the collection. No selection gives an empty string.
    QString InspectedTitles() const {
        QString s;
        const TSelectionList &sel = Inspector->Selection();
        for (Integer i = 0; sel && i < sel->Count(); ++i)
            if (auto *p = dynamic_cast<TPartItem *>(sel->Items(i)))
                s += p->Title;
            else
                s += QStringLiteral("[%1]").arg(sel->Items(i)->ClassName());
        return s;
    }
};

TEST_F(CollectionEditorTest, OneWindowPerCollectionPropertyWithItsLayoutAndRows) {
    auto e = Editor(Holder, "Items");
    EXPECT_EQ(e->EditorFlags(), 1092);
    TCollectionEditor *w = Open(Holder, "Items");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), QStringLiteral("Editing Holder1.Items"));
    EXPECT_EQ(w->ClientWidth(), 261);
    EXPECT_EQ(w->ClientHeight(), 282);
    EXPECT_EQ(w->HelpContext(), 26150);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("0 - A"), QStringLiteral("1 - B"), QStringLiteral("2 - C"),
                                    QStringLiteral("3 - D"), QStringLiteral("4 - E")}));
    // An item without a title shows the class's default display name.
    Holder->Items()->Add();
    // An item added directly to the collection is not noticed by the window, so the rows have to
    // be read again; the same goes for the item freed below.
    w->RefreshItemList();
    EXPECT_EQ(Rows(w).last(), QStringLiteral("5 - TPartItem"));
    Holder->Items()->Items(5)->Free();
    w->RefreshItemList();

    // The same property again: the same window; another property or another component's: a window of its own.
    EXPECT_EQ(Open(Holder, "Items"), w);
    EXPECT_EQ(OpenCollectionEditorList().size(), 1u);
    TCollectionEditor *other = Open(Holder, "Other");
    TCollectionEditor *second = Open(Holder2, "Items");
    EXPECT_NE(other, w);
    EXPECT_NE(second, w);
    EXPECT_EQ(OpenCollectionEditorList().size(), 3u);
    EXPECT_EQ(second->Caption(), QStringLiteral("Editing Holder2.Items"));

    struct ActionRow {
        TAction *Action;
        const char *Caption, *Hint;
        Integer Image;
        Word Shortcut;
    };
    for (const ActionRow &a : {ActionRow{w->AddCmd, "&Add", "Add New", 0, 45},
                               ActionRow{w->DeleteCmd, "&Delete", "Delete Selected", 1, 46},
                               ActionRow{w->MoveUpCmd, "Move &Up", "Move Selected Up", 2, 16422},
                               ActionRow{w->MoveDownCmd, "Move Dow&n", "Move Selected Down", 3, 16424}}) {
        EXPECT_EQ(a.Action->Caption(), QString::fromLatin1(a.Caption));
        EXPECT_EQ(a.Action->Hint(), QString::fromLatin1(a.Hint));
        EXPECT_EQ(a.Action->ImageIndex(), a.Image);
        EXPECT_EQ(a.Action->ShortCut(), a.Shortcut);
    }
    EXPECT_EQ(w->ImageList1->Count(), 4);
    EXPECT_TRUE(w->AddCmd->Enabled());
    // The commands follow the selection and the option mask.
    w->DeleteCmd->Update();
    EXPECT_FALSE(w->DeleteCmd->Enabled());
    Select(w, "1");
    for (TAction *a : {w->DeleteCmd, w->MoveUpCmd, w->MoveDownCmd})
        a->Update();
    EXPECT_TRUE(w->DeleteCmd->Enabled());
    EXPECT_TRUE(w->MoveUpCmd->Enabled());
    // Row 1 is still selected here, so it is the mask alone that turns deleting and moving off.
    w->ApplyOptions(1); // add only
    for (TAction *a : {w->DeleteCmd, w->MoveUpCmd})
        a->Update();
    EXPECT_FALSE(w->DeleteCmd->Enabled());
    EXPECT_FALSE(w->MoveUpCmd->Enabled());
    w->ApplyOptions(0);
    // AddCmd does not depend on a selection. ApplyOptions switches it at once, so there is no
    // Update before this check.
    EXPECT_FALSE(w->AddCmd->Enabled());
}

TEST_F(CollectionEditorTest, QuickSelectionsReachTheInspectorAsOnePush) {
    TCollectionEditor *w = Open(Holder, "Items");
    // Opening the window may have told the inspector something, so the count starts afresh.
    Inspector->Pushes = 0;
    // Three changes in a row must leave one push, sent when the queue runs, with the selection as
    // it is by then.
    for (Integer r : {0, 2, 3})
        w->ListView1->Items()->Item(r)->SetSelected(true);
    EXPECT_EQ(Inspector->Pushes, 0); // deferred
    Pump();
    EXPECT_EQ(Inspector->Pushes, 1);
    EXPECT_EQ(InspectedTitles(), QStringLiteral("ACD"));
    EXPECT_EQ(w->SelectedIDs().size(), 3u);
    // A selection made by the window itself (quietly) sends nothing.
    w->BeginQuiet();
    w->ListView1->ClearSelection();
    w->EndQuiet();
    Pump();
    EXPECT_EQ(Inspector->Pushes, 1);
    // Select All pushes at once.
    w->SelectAllCmd->Update();
    EXPECT_TRUE(w->SelectAllCmd->Enabled());
    // There is no Pump before the check: the command itself hands the selection over.
    w->SelectAllCmd->Execute();
    EXPECT_EQ(InspectedTitles(), QStringLiteral("ABCDE"));
}

TEST_F(CollectionEditorTest, MoveUpAndDownShiftTheSelectionAsABlock) {
    struct Case {
        const char *Selected;
        bool Up;
        const char *Order;
        const char *SelectedAfter;
    };
    // Up moves the first selected row one place, or leaves it at 0, and lines the others up below
    // it: "12" starts at 0 and gives BCADE. Down works from the last selected row: with "13", D
    // goes to 4 and B to 3, which gives ACEBD.
    const Case cases[] = {
        {"12", true, "BCADE", "01"},
        {"024", true, "ACEBD", "012"}, // the first stays, the others gather below it
        {"01234", true, "ABCDE", "01234"}, // all selected: nothing moves
        {"0", true, "ABCDE", "0"},
        {"01", false, "CABDE", "12"},
        {"34", false, "ABCDE", "34"}, // the last row stays
        {"13", false, "ACEBD", "34"}, // gathered above the last selected one's new place
        {"01234", false, "ABCDE", "01234"},
    };
    for (const Case &k : cases) {
        Holder->Items()->Clear();
        for (const char *t : {"A", "B", "C", "D", "E"})
            Part(Holder, t);
        TCollectionEditor *w = Open(Holder, "Items");
        // Open brings back the window of the case before, whose rows stand for items that have
        // just been cleared, so they must be read again before selecting.
        w->RefreshItemList();
        Select(w, k.Selected);
        const Integer modified = Inspector->ModifiedCount;
        (k.Up ? w->MoveUpCmd : w->MoveDownCmd)->Execute();
        EXPECT_EQ(Order(Holder), QString::fromLatin1(k.Order)) << k.Selected << (k.Up ? " up" : " down");
        EXPECT_EQ(SelectedRows(w), QString::fromLatin1(k.SelectedAfter)) << k.Selected << (k.Up ? " up" : " down");
        // Every row reads its item again.
        for (Integer r = 0; r < 5; ++r)
            EXPECT_EQ(Rows(w)[r], QStringLiteral("%1 - %2").arg(r).arg(Holder->Part(r)->Title)) << k.Selected;
        const bool moved = QString::fromLatin1(k.Order) != QStringLiteral("ABCDE");
        // A real move has to report a change. Where the order stays the same, the test makes no
        // demand on the count.
        if (moved) {
            EXPECT_GT(Inspector->ModifiedCount, modified);
        }
    }
}

TEST_F(CollectionEditorTest, AddSelectsTheNewItemAndDeleteKeepsARowSelected) {
    TCollectionEditor *w = Open(Holder, "Items");
    Integer modified = Inspector->ModifiedCount;
    const Integer pushes = Inspector->Pushes;
    w->AddCmd->Execute();
    // Adding pushes at once, without waiting for the queue, and does so a single time although the
    // new row is selected as well.
    EXPECT_EQ(Inspector->Pushes, pushes + 1);
    EXPECT_EQ(Holder->Items()->Count(), 6);
    EXPECT_EQ(SelectedRows(w), QStringLiteral("5"));
    ASSERT_NE(Inspector->Selection(), nullptr);
    EXPECT_EQ(Inspector->Selection()->Count(), 1);
    // The inspector must hold the new item itself, not one that merely looks the same.
    EXPECT_EQ(Inspector->Selection()->Items(0), Holder->Items()->Items(5));
    EXPECT_GT(Inspector->ModifiedCount, modified);

    // Deleting the last row selects the new last one, which the inspector then shows.
    Select(w, "5");
    w->DeleteCmd->Execute();
    EXPECT_EQ(Order(Holder), QStringLiteral("ABCDE"));
    EXPECT_EQ(SelectedRows(w), QStringLiteral("4"));
    // Deleting selects the next row in the ordinary way, so the inspector hears of it when the
    // queue runs.
    Pump();
    EXPECT_EQ(InspectedTitles(), QStringLiteral("E"));
    // A middle row: the row at its place is selected.
    Select(w, "1");
    // B goes and C moves up into place 1, so both the selection and the number in front of C have
    // to be right.
    w->DeleteCmd->Execute();
    EXPECT_EQ(Order(Holder), QStringLiteral("ACDE"));
    EXPECT_EQ(SelectedRows(w), QStringLiteral("1"));
    EXPECT_EQ(Rows(w).first(), QStringLiteral("0 - A"));
    EXPECT_EQ(Rows(w)[1], QStringLiteral("1 - C"));

    // Every row: the collection is cleared, and the inspector was told with nil, not an empty list.
    Select(w, "0123");
    modified = Inspector->ModifiedCount;
    w->DeleteCmd->Execute();
    EXPECT_EQ(Holder->Items()->Count(), 0);
    EXPECT_TRUE(Rows(w).isEmpty());
    EXPECT_EQ(Inspector->Selection(), nullptr);
    EXPECT_GT(Inspector->ModifiedCount, modified);
}

TEST_F(CollectionEditorTest, AnAncestorsItemsCannotBeDeletedButItemsAddedHereCan) {
    TCollectionEditor *w = Open(Holder, "Items");
    // The mark is set while A to E are already in the collection, so they count as the ancestor's.
    // The item added next through the window does not.
    Holder->IncludeState(csAncestor);
    w->AddCmd->Execute(); // "5", added in this window
    // The selection mixes both kinds: row 4 is the ancestor's E and row 5 the new item.
    Select(w, "45");
    QString error;
    // The exception is caught by hand because its text is compared, not just its arrival.
    try {
        w->DeleteCmd->Execute();
    } catch (const Exception &X) {
        error = X.Message();
    }
    EXPECT_EQ(error, QStringLiteral("Selection contains a component introduced in an ancestor form which cannot be "
                                    "deleted"));
    // The added one went first (from the last row up), the ancestor's stays; the rows show what is left.
    EXPECT_EQ(Holder->Items()->Count(), 5);
    EXPECT_EQ(Order(Holder), QStringLiteral("ABCDE"));
    EXPECT_EQ(Rows(w).size(), 5);
    Holder->ExcludeState(csAncestor);
}

TEST_F(CollectionEditorTest, FreeingTheComponentClosesItsWindowWithoutTouchingTheInspector) {
    TCollectionEditor *w = Open(Holder2, "Items");
    TCollectionEditor *kept = Open(Holder, "Items");
    ASSERT_NE(w, kept);
    // The inspector is first put on the button, so a push from the window that is about to close
    // would show.
    Inspector->SetSelection(SelectionOf(Button));
    const Integer pushes = Inspector->Pushes;
    Holder2->Free();
    // The window is closing but the object still exists, so w can be asked here. After the next
    // Pump it is gone and must not be used.
    EXPECT_TRUE(w->Closing());
    EXPECT_EQ(w->EditedComponent(), nullptr);
    EXPECT_EQ(w->EditedCollection(), nullptr);
    EXPECT_EQ(Inspector->Pushes, pushes); // the dying component is never handed over
    EXPECT_EQ(InspectedTitles(), QStringLiteral("[TButton]"));
    Pump();
    EXPECT_EQ(OpenCollectionEditorList().size(), 1u);
    EXPECT_EQ(OpenCollectionEditorList().front(), kept);

    // Closed by the user: the inspector gets the component back.
    kept->Close();
    // The component is handed back inside Close, before the queue runs; leaving the list of open
    // windows takes the Pump below.
    EXPECT_EQ(InspectedTitles(), QStringLiteral("[TPartHolder]"));
    EXPECT_EQ(Inspector->Selection()->Items(0), Holder);
    Pump();
    EXPECT_TRUE(OpenCollectionEditorList().empty());
}

TEST_F(CollectionEditorTest, OpenedFromAnItemTheOwningComponentIsFoundAndItsCollectionsEndCloses) {
    TPartItem *b = Holder->Part(1);
    static_cast<TPartItem *>(b->Subs()->Add())->Title = QStringLiteral("inner");
    TCollectionEditor *w = Open(b, "Subs");
    ASSERT_NE(w, nullptr);
    // The search goes up the owners: from the inner collection to item B, from there to Items, and
    // on to Holder.
    EXPECT_EQ(w->EditedComponent(), Holder);
    EXPECT_EQ(w->EditedCollection(), b->Subs());
    // The caption names the component and the property; the item in between does not appear.
    EXPECT_EQ(w->Caption(), QStringLiteral("Editing Holder1.Subs"));
    EXPECT_EQ(Rows(w), QStringList{QStringLiteral("0 - inner")});
    // The item (and with it the collection shown) goes: the window closes and touches nothing that went.
    Inspector->SetSelection(SelectionOf(Button));
    // The item owns Subs, so freeing it destroys the collection the window is showing while the
    // component lives on.
    b->Free();
    EXPECT_TRUE(w->Closing());
    EXPECT_EQ(w->EditedCollection(), nullptr);
    EXPECT_EQ(Inspector->Selection()->Items(0), Holder); // the component, still alive, is shown
    Pump();
    EXPECT_TRUE(OpenCollectionEditorList().empty());
}

TEST_F(CollectionEditorTest, RefreshOfOneItemAndTheDeferredResync) {
    TCollectionEditor *w = Open(Holder, "Items");
    Holder->Part(2)->Title = QStringLiteral("Renamed");
    // Writing the field directly tells nobody, so the row stays old until RefreshCollectionItem
    // names the item.
    EXPECT_EQ(Rows(w)[2], QStringLiteral("2 - C"));
    RefreshCollectionItem(Holder->Items(), Holder->Part(2));
    EXPECT_EQ(Rows(w)[2], QStringLiteral("2 - Renamed"));
    RefreshCollectionItem(Holder2->Items(), Holder2->Items()->Add()); // another collection: nothing here

    // Pushed selection, then items changed behind the window: the resync message rebuilds the rows and selects the
    // same items again.
    Select(w, "3");
    // The new item at the front pushes D from row 3 to row 4. The selection has to follow D, not
    // stay on row 3.
    Holder->Items()->Insert(0);
    PostMessage(w->Handle(), CM_COLLECTIONUPDATE, 1, 0);
    Pump();
    EXPECT_EQ(Rows(w).size(), 6);
    EXPECT_EQ(Rows(w)[4], QStringLiteral("4 - D"));
    EXPECT_EQ(SelectedRows(w), QStringLiteral("4"));
}

TEST_F(CollectionEditorTest, AFailedPushIsShownOnceAndClosesTheWindow) {
    TCollectionEditor *w = Open(Holder, "Items");
    QStringList errors;
    // An exception from the deferred push has no caller in the test to catch it and arrives here.
    // The handler captures a local by reference, so it is removed again below.
    Application->OnException = [&](TObject *, Exception *E) { errors << E->Message(); };
    Inspector->Refuse = true;
    Select(w, "0");
    Inspector->Refuse = false;
    Application->OnException = nullptr;
    // One message is expected, although the inspector went on refusing for the whole of that Pump.
    EXPECT_EQ(errors, QStringList{QStringLiteral("inspector refuses")});
    // The push ran from the pumped queue; the window closed and is gone.
    Pump();
    EXPECT_TRUE(OpenCollectionEditorList().empty());
    (void)w;
}

TEST_F(CollectionEditorTest, DisplayAttributesGiveColumnsAndSubItems) {
    auto *h = new TAttrHolder(Form);
    h->SetName(QStringLiteral("Attr1"));
    for (const char *t : {"x", "y"})
        static_cast<TPartItem *>(h->Rows()->Add())->Title = QString::fromLatin1(t);
    TCollectionEditor *w = Open(h, "Rows");
    ASSERT_NE(w, nullptr);
    TListColumns *cols = w->ListView1->Columns();
    ASSERT_EQ(cols->Count(), 2);
    EXPECT_EQ(cols->Items(0)->Caption(), QStringLiteral("Title"));
    EXPECT_EQ(cols->Items(1)->Caption(), QStringLiteral("No"));
    EXPECT_TRUE(w->ListView1->ShowColumnHeaders());
    // With attributes the caption is the first attribute alone, without the "0 - " that other rows
    // carry.
    EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    // Sub-items begin with the second column, so Strings(0) is attribute 1, the number of the item
    // at index 1.
    EXPECT_EQ(w->ListView1->Items()->Item(1)->SubItems()->Strings(0), QStringLiteral("2"));
    // A changed caption alone renews that row only; unchanged rows keep their selection.
    Select(w, "0");
    static_cast<TPartItem *>(h->Rows()->Items(1))->Title = QStringLiteral("z");
    w->RefreshItemList();
    EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
    RefreshCollectionItem(h->Rows(), h->Rows()->Items(1));
    EXPECT_EQ(w->ListView1->Items()->Item(1)->SubItems()->Strings(0), QStringLiteral("2"));
}

TEST_F(CollectionEditorTest, DraggingRowsWithinTheList) {
    struct Case {
        const char *Selected;
        Integer Target;
        bool Accepted;
        const char *Order;
    };
    // The rows are moved one by one. For "01" dropped on 3, A goes to 3 and gives BCDAE, then B
    // goes to 3 and gives CDABE. For "34" dropped on 0, D lands at 0 and E behind it at 1, which
    // gives DEABC.
    const Case cases[] = {
        {"01", 3, true, "CDABE"},  // from above: each lands at the target's place
        {"4", 1, true, "AEBCD"},   // from below: in front of the target
        {"34", 0, true, "DEABC"},  // a block from below keeps its order
        {"1", 1, false, "ABCDE"},  // over a selected row: refused
    };
    for (const Case &k : cases) {
        Holder->Items()->Clear();
        for (const char *t : {"A", "B", "C", "D", "E"})
            Part(Holder, t);
        TCollectionEditor *w = Open(Holder, "Items");
        w->RefreshItemList();
        Select(w, k.Selected);
        // The handlers take a point, not a row, so one just inside the target row is worked out
        // from its rectangle.
        const TRect r = w->ListView1->Items()->Item(k.Target)->DisplayRect(0);
        bool accept = false;
        w->ListView1DragOver(w->ListView1, w->ListView1, r.Left + 5, r.Top + 1, dsDragMove, accept);
        EXPECT_EQ(accept, k.Accepted) << k.Selected;
        // It starts as true, so the handler itself has to refuse a drag that comes from another
        // control.
        bool fromElsewhere = true;
        w->ListView1DragOver(w->ListView1, Button, r.Left + 5, r.Top + 1, dsDragMove, fromElsewhere);
        EXPECT_FALSE(fromElsewhere);
        // The drop follows an accepted drag, as it would with the mouse. A refused one leaves
        // ABCDE.
        if (accept)
            w->ListView1DragDrop(w->ListView1, w->ListView1, r.Left + 5, r.Top + 1);
        EXPECT_EQ(Order(Holder), QString::fromLatin1(k.Order)) << k.Selected;
        for (Integer i = 0; i < 5; ++i)
            EXPECT_EQ(Rows(w)[i], QStringLiteral("%1 - %2").arg(i).arg(Holder->Part(i)->Title));
    }
}

TEST_F(CollectionEditorTest, AWindowThatFailsToOpenIsFreedAndAFreedInspectorIsForgotten) {
    auto *h = new TAttrHolder(Form);
    h->SetName(QStringLiteral("Attr1"));
    // The collection needs an item: with no rows to fill, no attribute would be read and the
    // window would open without an error.
    h->Rows()->Add();
    h->AttrRows()->Broken = true;
    QString error;
    try {
        Open(h, "Rows");
    } catch (const Exception &X) {
        error = X.Message();
    }
    EXPECT_EQ(error, QStringLiteral("attribute unreadable"));
    EXPECT_TRUE(OpenCollectionEditorList().empty());
    h->AttrRows()->Broken = false;

    TCollectionEditor *w = Open(Holder, "Items");
    Inspector->Free();
    // TearDown looks at this pointer to decide whether there is still an inspector to free.
    Inspector = nullptr;
    // The window has dropped its own pointer, so the commands below run without an inspector to
    // tell.
    EXPECT_EQ(w->Inspector(), nullptr);
    w->AddCmd->Execute(); // nothing to tell, nothing breaks
    Select(w, "0");
    // The item is still added: the work on the collection does not depend on the inspector.
    EXPECT_EQ(Holder->Items()->Count(), 6);
    w->Close();
    Pump();
    EXPECT_TRUE(OpenCollectionEditorList().empty());
}

TEST_F(CollectionEditorTest, AValueWrittenThroughAnEditorRenewsTheRows) {
    TCollectionEditor *w = Open(Holder, "Items");
    Select(w, "2");
    TPartItem *c = Holder->Part(2);
    // The editor is bound to item C itself, so the window learns of the new title without being
    // called by this test.
    auto e = Editor(c, "Title");
    e->TextToValue(QStringLiteral("Renamed"));
    EXPECT_EQ(Rows(w)[2], QStringLiteral("2 - C")); // after the current call
    Pump();
    EXPECT_EQ(Rows(w)[2], QStringLiteral("2 - Renamed"));
    EXPECT_EQ(SelectedRows(w), QStringLiteral("2")); // the selection is taken back from the inspector
}

TEST_F(CollectionEditorTest, CommandsOnRowsWhoseItemsChangedBehindTheWindowActOnTheirOwnItems) {
    TCollectionEditor *w = Open(Holder, "Items");
    Select(w, "4");
    Holder->Items()->Items(4)->Free(); // gone without the window knowing yet
    // Row 4 is still shown and selected but its item is gone. Moving must do nothing, and above
    // all not take a neighbour in its place.
    for (TAction *a : {w->MoveUpCmd, w->MoveDownCmd})
        a->Execute();
    EXPECT_EQ(Order(Holder), QStringLiteral("ABCD"));
    w->DeleteCmd->Execute(); // nothing of it left to delete; the rows are read again
    EXPECT_EQ(Order(Holder), QStringLiteral("ABCD"));
    EXPECT_EQ(Rows(w).size(), 4);

    // A row stands for its item, not for a place: with the first item gone behind the window, the selected row
    // "1 - B" still deletes B.
    Select(w, "1");
    // The collection is now B, C, D while the rows still begin with A. Going by place, row 1 would
    // delete C and leave BD; going by item it deletes B and leaves CD.
    Holder->Items()->Items(0)->Free();
    w->DeleteCmd->Execute();
    EXPECT_EQ(Order(Holder), QStringLiteral("CD"));
    EXPECT_EQ(Rows(w), (QStringList{QStringLiteral("0 - C"), QStringLiteral("1 - D")}));
}

} // namespace
