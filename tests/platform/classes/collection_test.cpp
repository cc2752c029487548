/*
 * Checks what a collection reports when its items are added, changed, moved or removed, and how
 * the items keep their indexes and IDs. The collection belongs to a test component and keeps two
 * logs: Notices pairs an item with what happened to it, and Updates holds what each Update call
 * was given. A test sets up its items, empties the logs with Reset, makes one change and compares
 * the logs exactly, so a surplus or misplaced call fails too.
 */
#include "test_components.h"

#include <gtest/gtest.h>

namespace {

// Update(nil) is recorded as nullptr, Update(item) as the item.
class CollectionTest : public ::testing::Test {
protected:
    TTestComponent owner;
    // Members are initialised in the order they are declared, so owner has to stay above this
    // reference.
    TTestCollection &c = *owner.Items();
    void Reset() {
        c.Updates.clear();
        c.Notices.clear();
    }
};

TEST_F(CollectionTest, AddNotifiesThenUpdatesWholeCollection) {
    TCollectionItem *a = c.Add();
    ASSERT_EQ(c.Notices.size(), 1u);
    EXPECT_EQ(c.Notices[0], std::make_pair(a, cnAdded));
    EXPECT_EQ(c.Updates, std::vector<TCollectionItem *>({nullptr}));
    EXPECT_EQ(a->Collection(), &c);
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(a->ID(), 0);
    EXPECT_EQ(c.Add()->ID(), 1);
}

TEST_F(CollectionTest, ItemChangesUpdateItemOrAllAndNothingWhileUpdating) {
    auto *a = static_cast<TTestItem *>(c.Add());
    Reset();
    a->SetCaption(QStringLiteral("x")); // Changed(false)
    a->SetWidth(10);                    // Changed(true)
    EXPECT_EQ(c.Updates, std::vector<TCollectionItem *>({a, nullptr}));

    Reset();
    // Updates are held back until the outermost EndUpdate. The inner one stays silent, and the
    // outer one sends a single Update for the whole collection, although a caption changed and an
    // item was added.
    c.BeginUpdate();
    c.BeginUpdate();
    a->SetCaption(QStringLiteral("y"));
    c.Add();
    c.EndUpdate();
    EXPECT_TRUE(c.Updates.empty());
    c.EndUpdate();
    EXPECT_EQ(c.Updates, std::vector<TCollectionItem *>({nullptr}));
}

TEST_F(CollectionTest, DeleteClearAndFreeOrder) {
    TCollectionItem *a = c.Add();
    TCollectionItem *b = c.Add();
    TCollectionItem *d = c.Add();
    Reset();
    c.Delete(1);
    ASSERT_EQ(c.Notices.size(), 2u);
    // b has been freed by now; its pointer is only compared, not followed.
    EXPECT_EQ(c.Notices[0], std::make_pair(b, cnDeleting));
    EXPECT_EQ(c.Notices[1], std::make_pair(b, cnExtracting));
    EXPECT_EQ(c.Updates, std::vector<TCollectionItem *>({nullptr}));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(d->Index(), 1);

    Reset();
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    // Items go last first; one Update(nil) at the end.
    ASSERT_EQ(c.Notices.size(), 2u);
    EXPECT_EQ(c.Notices[0].first, d);
    EXPECT_EQ(c.Notices[1].first, a);
    EXPECT_EQ(c.Updates, std::vector<TCollectionItem *>({nullptr}));
}

TEST_F(CollectionTest, IndexSetterMovesAndInsertPlaces) {
    TCollectionItem *a = c.Add();
    TCollectionItem *b = c.Add();
    TCollectionItem *d = c.Add();
    Reset();
    // The last item moves to the front and the others shift up by one: a, b, d becomes d, a, b.
    d->SetIndex(0);
    EXPECT_EQ(c.Items(0), d);
    EXPECT_EQ(c.Items(1), a);
    EXPECT_EQ(c.Items(2), b);
    EXPECT_EQ(c.Updates, std::vector<TCollectionItem *>({nullptr}));
    TCollectionItem *e = c.Insert(1);
    EXPECT_EQ(e->Index(), 1);
    EXPECT_EQ(c.FindItemID(e->ID()), e);
    EXPECT_EQ(c.FindItemID(99), nullptr);
}

TEST_F(CollectionTest, IndexErrors) {
    c.Add();
    // With one item only index 0 is valid. 1 is the case just past the end.
    for (Integer bad : {-1, 1, 100}) {
        try {
            c.Items(bad);
            FAIL() << bad;
        } catch (const EListError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
        }
    }
    EXPECT_THROW(c.Delete(3), EListError);
    EXPECT_THROW(c.Items(0)->SetIndex(5), EListError);
}

TEST_F(CollectionTest, ItemMovesBetweenCollectionsAndAssignCopies) {
    TTestComponent other;
    auto *a = static_cast<TTestItem *>(c.Add());
    a->SetCaption(QStringLiteral("First"));
    // The item itself changes collection, so the pointer a stays good.
    a->SetCollection(other.Items());
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(other.Items()->Count(), 1);
    EXPECT_EQ(a->GetOwner(), other.Items());

    // This item must vanish: Assign replaces the contents, so the count is 1 and not 2.
    c.Add();
    c.Assign(other.Items());
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Items(0)->Caption(), QStringLiteral("First"));
    EXPECT_EQ(c.Items(0)->DisplayName(), QStringLiteral("First"));
    EXPECT_EQ(c.ItemClass(), TTestItem::ClassInfo());
    EXPECT_EQ(c.GetOwner(), &owner);
}

TEST_F(CollectionTest, ItemFreedDirectlyLeavesCollection) {
    TCollectionItem *a = c.Add();
    c.Add();
    Reset();
    // Freeing an item without going through the collection still takes it off the list and sends
    // one Update.
    a->Free();
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Updates, std::vector<TCollectionItem *>({nullptr}));
}

} // namespace
