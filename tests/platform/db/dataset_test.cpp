// The dataset layer on the in-memory dataset: the window shared by links, events, editing, bookmarks, searching.
#include "platform/db/DB.h"
#include "platform/classes/Streams.h"
#include "platform/db/MemDataSet.h"
#include "platform/rtl/FormatSettings.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Lets gtest print readable text when a comparison fails. It stands outside the anonymous
// namespace because gtest finds it by argument-dependent lookup, in the namespace of QString.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Records what the dataset tells it.
class RecordingLink : public TDataLink {
public:
    // The log may be null. Several links can share one log to show the order between them; the tag
    // marks the sender there and is left out of the link's own Events.
    explicit RecordingLink(QStringList *log, const QString &tag = QString()) : FLog(log), FTag(tag) {}
    QStringList Events;

protected:
    void Add(const QString &e) {
        Events << e;
        if (FLog)
            FLog->append(FTag + e);
    }
    void ActiveChanged() override { Add(QStringLiteral("active:%1").arg(Active() ? "true" : "false")); }
    void DataSetChanged() override { Add(QStringLiteral("changed")); }
    void DataSetScrolled(Integer d) override { Add(QStringLiteral("scrolled:%1").arg(d)); }
    void EditingChanged() override { Add(QStringLiteral("editing:%1").arg(Editing() ? "true" : "false")); }
    void LayoutChanged() override { Add(QStringLiteral("layout")); }
    void RecordChanged(TField *f) override {
        // A null field is written as "-", so a record event without a particular field can be told
        // from one that names a field.
        Add(QStringLiteral("record:%1").arg(f ? f->FieldName() : QStringLiteral("-")));
    }
    void UpdateData() override { Add(QStringLiteral("update")); }

private:
    QStringList *FLog;
    QString FTag;
};

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds = std::make_unique<TInMemoryDataSet>(nullptr);
        ds->SetName(QStringLiteral("MemData"));
        // The last argument makes ID required: EditingStatesAndEvents relies on Post refusing a
        // record without it.
        ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger, 0, true);
        ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
        ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
        ds->Open();
        // Values go in by field order. Record i gets ID i and AMOUNT i * 1.5, so in a freshly
        // loaded set the ID equals the record number, and the tests use it to tell where they are.
        for (int i = 1; i <= 20; ++i)
            ds->AppendRecord({i, QStringLiteral("Name %1").arg(i), i * 1.5});
        // Appending leaves the cursor at the end; the tests count their moves from record 1.
        ds->First();
        src = std::make_unique<TDataSource>(nullptr);
        src->SetDataSet(ds.get());
    }
    // The IDs the link's window shows, by switching its active record.
    QList<int> Window(TDataLink &link) {
        QList<int> ids;
        // Field reads follow the link's active record, so the old index has to be put back
        // afterwards, or later reads in the test would come from the last row of the window.
        const Integer saved = link.ActiveRecord();
        for (Integer i = 0; i < link.RecordCount(); ++i) {
            link.SetActiveRecord(i);
            ids << ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        }
        link.SetActiveRecord(saved);
        return ids;
    }
    // Members are destroyed in reverse order, so the source goes before the dataset.
    // DestroyedBeforeItsSourcesLeavesThemInactive forces the opposite order by resetting ds
    // itself.
    std::unique_ptr<TInMemoryDataSet> ds;
    std::unique_ptr<TDataSource> src;
};

} // namespace

TEST_F(DataSetTest, DefaultFieldsAndErrors) {
    // SetUp creates no field objects, so Open builds them from the field definitions and Close
    // drops them again, which is why the count falls to 0 below.
    EXPECT_TRUE(ds->DefaultFields());
    ASSERT_EQ(ds->FieldCount(), 3);
    // The name is found in lower case although it was defined as NAME.
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("name"))->InheritsFrom(TStringField::ClassInfo()));
    EXPECT_TRUE(ds->Fields()[0]->InheritsFrom(TIntegerField::ClassInfo()));
    EXPECT_EQ(ds->Fields()[0]->Alignment(), taRightJustify);
    EXPECT_EQ(ds->RecordCount(), 20);
    try {
        ds->FieldByName(QStringLiteral("NOPE"));
        FAIL();
    } catch (const EDatabaseError &e) {
        // The prefix is the component name given in SetUp; changing it there breaks the messages
        // compared in this file.
        EXPECT_EQ(e.Message(), QStringLiteral("MemData: Field 'NOPE' not found"));
    }
    QStringList names;
    ds->GetFieldNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("AMOUNT")}));
    ds->Close();
    EXPECT_EQ(ds->FieldCount(), 0);
    try {
        ds->Next();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("MemData: Cannot perform this operation on a closed dataset"));
    }
}

TEST_F(DataSetTest, WindowFollowsTheLargestLinkAndScrollsByDistance) {
    RecordingLink grid(nullptr), small(nullptr);
    // The dataset keeps one window, sized for the most demanding link. The small link asks for
    // nothing and sees a single record of it.
    grid.SetBufferCount(5);
    grid.SetDataSource(src.get());
    small.SetDataSource(src.get());
    EXPECT_EQ(ds->BufferCount(), 5);
    EXPECT_EQ(grid.RecordCount(), 5);
    EXPECT_EQ(small.RecordCount(), 1);
    EXPECT_EQ(Window(grid), (QList<int>{1, 2, 3, 4, 5}));
    grid.Events.clear();
    // Four steps go from ID 1 to ID 5, which still fits the window 1..5. Nothing shifts, so the
    // distance reported is 0 and just the active row moves, from 0 to 4.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ds->MoveBy(1), 1);
    EXPECT_EQ(grid.ActiveRecord(), 4);
    EXPECT_EQ(grid.Events, QStringList(4, QStringLiteral("scrolled:0")));
    grid.Events.clear();
    // The cursor is already on the bottom row, so two more steps push the window down by two, from
    // 1..5 to 3..7, in one event.
    EXPECT_EQ(ds->MoveBy(2), 2);
    EXPECT_EQ(grid.Events, QStringList{QStringLiteral("scrolled:2")});
    EXPECT_EQ(Window(grid), (QList<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    // The one-record link follows the current record.
    EXPECT_EQ(small.ActiveRecord(), 0);
    // A link counts rows from the start of its own part of the window: row 0 here is ID 7, while
    // row 0 of the grid is ID 3.
    small.SetActiveRecord(0);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 7);

    grid.Events.clear();
    // From ID 7 on row 4, four steps back reach the top row, ID 3, and the other two scroll the
    // window, hence -2 and not -6.
    EXPECT_EQ(ds->MoveBy(-6), -6);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    EXPECT_EQ(grid.Events, QStringList{QStringLiteral("scrolled:-2")});
    EXPECT_TRUE(ds->MoveBy(-1) == 0 && ds->Bof());
    // MoveBy returns the distance really covered: from record 1 to record 20 is 19, whatever was
    // asked for.
    EXPECT_EQ(ds->MoveBy(100), 19);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(Window(grid), (QList<int>{16, 17, 18, 19, 20}));
    ds->First();
    ds->Last();
    // Last reloads the window and so reports a general change instead of a scroll distance.
    EXPECT_EQ(grid.Events.back(), QStringLiteral("changed"));
    EXPECT_EQ(grid.ActiveRecord(), 4);
    // Growing the link fills backwards from the end.
    grid.SetBufferCount(8);
    EXPECT_EQ(Window(grid), (QList<int>{13, 14, 15, 16, 17, 18, 19, 20}));
    // Three records were added above the old window 16..20, so the same current record, ID 20,
    // moves from row 4 to row 7.
    EXPECT_EQ(grid.ActiveRecord(), 7);
    // Shrinking must keep the current record inside the smaller window, so the cursor stays on ID
    // 20.
    grid.SetBufferCount(3);
    EXPECT_EQ(ds->BufferCount(), 3);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 20);
    grid.SetDataSource(nullptr);
    small.SetDataSource(nullptr);
}

TEST_F(DataSetTest, SmallDataSetShowsEveryRecord) {
    ds->EmptyDataSet();
    ds->AppendRecord({1, QStringLiteral("a"), 1});
    ds->AppendRecord({2, QStringLiteral("b"), 2});
    RecordingLink grid(nullptr);
    grid.SetBufferCount(10);
    grid.SetDataSource(src.get());
    ds->First();
    // RecordCount of a link is the number of rows filled, not the ten it asked for.
    EXPECT_EQ(grid.RecordCount(), 2);
    EXPECT_EQ(Window(grid), (QList<int>{1, 2}));
    // The unposted record already takes a row: the count becomes 3 and the active row is index 2,
    // before Post has stored anything.
    ds->Append();
    EXPECT_EQ(grid.RecordCount(), 3);
    EXPECT_EQ(grid.ActiveRecord(), 2);
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
    ds->Post();
    EXPECT_EQ(Window(grid), (QList<int>{1, 2, 3}));
    grid.SetDataSource(nullptr);
}

TEST_F(DataSetTest, EditingStatesAndEvents) {
    QStringList log;
    // The handlers write to the same log as the link, so the order between dataset events and link
    // notifications can be checked.
    ds->BeforeEdit = [&](TDataSet *) { log << QStringLiteral("BeforeEdit"); };
    ds->AfterPost = [&](TDataSet *) { log << QStringLiteral("AfterPost"); };
    ds->OnNewRecord = [&](TDataSet *d) { d->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("new")); };
    RecordingLink link(&log);
    link.SetDataSource(src.get());
    ds->Next();
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_TRUE(link.Editing());
    // The pointer is kept for the whole test; it stays good as long as the dataset is not closed,
    // since these fields are created by Open.
    TField *name = ds->FieldByName(QStringLiteral("NAME"));
    name->SetAsString(QStringLiteral("Changed"));
    EXPECT_TRUE(ds->Modified());
    // Until Post, OldValue still gives what the record held before the edit.
    EXPECT_EQ(name->OldValue().toString(), QStringLiteral("Name 2"));
    ds->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(name->AsString(), QStringLiteral("Changed"));
    EXPECT_TRUE(log.contains(QStringLiteral("BeforeEdit")));
    EXPECT_TRUE(log.contains(QStringLiteral("editing:true")));
    EXPECT_TRUE(log.contains(QStringLiteral("record:NAME")));
    // Links are asked to hand over pending input before the record is stored, and AfterPost comes
    // after everything the links were told.
    EXPECT_TRUE(log.contains(QStringLiteral("update")));
    EXPECT_EQ(log.last(), QStringLiteral("AfterPost"));

    ds->Edit();
    name->SetAsString(QStringLiteral("Dropped"));
    // Cancel goes back to the last posted value, "Changed", not to the "Name 2" the record began
    // with.
    ds->Cancel();
    EXPECT_EQ(name->AsString(), QStringLiteral("Changed"));

    // Insert before the current record; the new record takes that place.
    ds->Insert();
    EXPECT_EQ(name->AsString(), QStringLiteral("new"));
    // Values filled in by OnNewRecord are defaults and do not count as a modification.
    EXPECT_FALSE(ds->Modified());
    try {
        // The refused Post leaves the dataset in insert mode with its values, so the record can be
        // completed and posted again below.
        ds->Post();
        FAIL() << "required ID accepted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'ID' must have a value"));
    }
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(100);
    ds->Post();
    // The cursor stood on record 2, so the new record becomes number 2 and the old ID 2 moves to
    // place 3, where Next finds it.
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Next();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(ds->RecordCount(), 21);

    ds->Prior();
    // This removes the record with ID 100. The one after it takes its place as current, so ID 2 is
    // read next.
    ds->Delete();
    EXPECT_EQ(ds->RecordCount(), 20);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    ds->Last();
    // Deleting the last record leaves nothing after it, so the cursor falls back to the one
    // before, ID 19.
    ds->Delete();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 19);

    // Writing outside edit mode is refused.
    try {
        name->SetAsString(QStringLiteral("x"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("MemData: Dataset not in edit or insert mode"));
    }
    // A conversion error leaves the value.
    ds->Edit();
    // The text is converted before anything is stored, so the failure keeps 19 in the field and
    // the dataset stays in edit mode until Cancel.
    EXPECT_THROW(ds->FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("abc")), EConvertError);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 19);
    ds->Cancel();
    link.SetDataSource(nullptr);
}

TEST_F(DataSetTest, BookmarksAndRecNo) {
    ds->MoveBy(4);
    const TBookmark b5 = ds->GetBookmark();
    ds->Last();
    const TBookmark b20 = ds->GetBookmark();
    // The sign follows record order: negative when the first bookmark stands earlier.
    EXPECT_LT(ds->CompareBookmarks(b5, b20), 0);
    EXPECT_EQ(ds->CompareBookmarks(b20, b20), 0);
    EXPECT_TRUE(ds->BookmarkValid(b5));
    ds->GotoBookmark(b5);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    EXPECT_EQ(ds->RecNo(), 5);
    ds->SetRecNo(12);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 12);
    ds->GotoBookmark(b5);
    // A bookmark belongs to its record, not to a position. Another record now stands at place 5,
    // yet the bookmark no longer counts as valid and going to it throws.
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(b5));
    EXPECT_THROW(ds->GotoBookmark(b5), EDatabaseError);
}

TEST_F(DataSetTest, LayoutEventsAndFieldOrder) {
    RecordingLink link(nullptr);
    link.SetDataSource(src.get());
    TField *name = ds->FieldByName(QStringLiteral("NAME"));
    struct Case {
        const char *what;
        std::function<void()> change;
        const char *event;
    } cases[] = {
        {"DisplayLabel", [&] { name->SetDisplayLabel(QStringLiteral("Имя")); }, "layout"},
        {"DisplayWidth", [&] { name->SetDisplayWidth(7); }, "layout"},
        {"Visible", [&] { name->SetVisible(false); }, "layout"},
        {"Index", [&] { name->SetIndex(0); }, "layout"},
        {"Alignment", [&] { name->SetAlignment(taCenter); }, "changed"},
    };
    for (const Case &c : cases) {
        link.Events.clear();
        c.change();
        // The whole list is compared, so a change that notifies twice fails as well as one that
        // sends the wrong event. Alignment is the odd one out, reported as a data change and not
        // as a layout change.
        EXPECT_EQ(link.Events, QStringList{QString::fromLatin1(c.event)}) << c.what;
    }
    EXPECT_EQ(name->DisplayName(), QStringLiteral("Имя"));
    // The field was hidden by an earlier case; hidden fields keep their place in the list and can
    // still be moved.
    EXPECT_EQ(ds->Fields()[0], name);
    EXPECT_EQ(name->Index(), 0);
    link.SetDataSource(nullptr);
}

TEST_F(DataSetTest, DisabledControlsHearOneChangeAtTheEnd) {
    RecordingLink link(nullptr);
    link.SetDataSource(src.get());
    ds->DisableControls();
    ds->Next();
    ds->Next();
    ds->FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("N"));
    // This single event comes from attaching the link, before the controls were disabled; the two
    // moves and the new label stay silent.
    EXPECT_EQ(link.Events, QStringList{QStringLiteral("active:true")});
    link.Events.clear();
    ds->EnableControls();
    // Everything held back is reported once, and as the strongest kind: the label change asks for
    // a new layout, so no separate scroll or change event follows.
    EXPECT_EQ(link.Events, QStringList{QStringLiteral("layout")});
    link.SetDataSource(nullptr);
}

TEST_F(DataSetTest, NonVisualLinksHearFirst) {
    QStringList log;
    RecordingLink visual(&log, QStringLiteral("V:")), other(&log, QStringLiteral("N:"));
    // The visual link is attached first on purpose: the order below must come from the kind of
    // link, not from the order of attaching.
    visual.SetVisualControl(true);
    visual.SetDataSource(src.get());
    other.SetDataSource(src.get());
    log.clear();
    ds->Next();
    // With a window of one record each step shifts it, so the distance is 1 and not 0 as in a
    // larger window.
    EXPECT_EQ(log, (QStringList{QStringLiteral("N:scrolled:1"), QStringLiteral("V:scrolled:1")}));
    visual.SetDataSource(nullptr);
    other.SetDataSource(nullptr);
}

TEST_F(DataSetTest, LocateAndLookup) {
    struct Case {
        const char *keys;
        QVariant values;
        TLocateOptions options;
        int expectId; // 0: not found
    } cases[] = {
        {"ID", 7, {}, 7},
        {"NAME", QStringLiteral("name 12"), {loCaseInsensitive}, 12},
        {"NAME", QStringLiteral("name 12"), {}, 0},
        {"NAME", QStringLiteral("Name 1"), {loPartialKey}, 1},
        {"ID;NAME", QVariantList{15, QStringLiteral("Name 15")}, {}, 15},
        {"ID;NAME", QVariantList{15, QStringLiteral("Name 16")}, {}, 0},
    };
    for (const Case &c : cases) {
        // Starting from record 3 shows two things: a failed search leaves the cursor there, and a
        // successful one also finds records before it, such as "Name 1" at record 1.
        ds->SetRecNo(3);
        const bool found = ds->Locate(QString::fromLatin1(c.keys), c.values, c.options);
        EXPECT_EQ(found, c.expectId != 0) << c.keys;
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), c.expectId ? c.expectId : 3) << c.keys;
    }
    ds->SetRecNo(4);
    EXPECT_EQ(ds->Lookup(QStringLiteral("ID"), 9, QStringLiteral("NAME")).toString(), QStringLiteral("Name 9"));
    // Lookup reads another record's value without moving the cursor, unlike Locate.
    EXPECT_EQ(ds->RecNo(), 4);
    // No match gives an invalid variant and no exception.
    EXPECT_FALSE(ds->Lookup(QStringLiteral("ID"), 99, QStringLiteral("NAME")).isValid());
    // Several result fields come back as a list in the order asked for; AMOUNT of record 2 is 2 *
    // 1.5 = 3.0.
    const QVariantList two = ds->Lookup(QStringLiteral("ID"), 2, QStringLiteral("NAME;AMOUNT")).toList();
    ASSERT_EQ(two.size(), 2);
    EXPECT_DOUBLE_EQ(two[1].toDouble(), 3.0);
}

TEST(DataSetFieldsTest, PersistentCalculatedAndLookupFields) {
    TComponent owner(nullptr);
    auto *lookup = new TInMemoryDataSet(&owner);
    lookup->FieldDefs().Add(QStringLiteral("CODE"), ftInteger);
    lookup->FieldDefs().Add(QStringLiteral("TITLE"), ftString, 20);
    lookup->Open();
    lookup->AppendRecord({1, QStringLiteral("One")});
    lookup->AppendRecord({2, QStringLiteral("Two")});

    auto *ds = new TInMemoryDataSet(&owner);
    // Just the stored columns are defined here. The calculated and lookup fields exist as field
    // objects alone and hold no data of their own in the dataset.
    ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    ds->FieldDefs().Add(QStringLiteral("CODE"), ftInteger);
    // Field objects attached before Open are used as they are, so no default fields are created
    // and DefaultFields is false later on.
    auto *id = new TIntegerField(&owner);
    id->SetFieldName(QStringLiteral("ID"));
    id->SetDataSet(ds);
    auto *code = new TIntegerField(&owner);
    code->SetFieldName(QStringLiteral("CODE"));
    code->SetDataSet(ds);
    auto *twice = new TIntegerField(&owner);
    twice->SetFieldName(QStringLiteral("TWICE"));
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(ds);
    auto *title = new TStringField(&owner);
    title->SetFieldName(QStringLiteral("TITLE"));
    title->SetFieldKind(fkLookup);
    // The value of CODE in this dataset is searched for in CODE of the lookup dataset, and TITLE
    // of the record found becomes the value. The lookup dataset has to be open for that.
    title->SetKeyFields(QStringLiteral("CODE"));
    title->SetLookupDataSet(lookup);
    title->SetLookupKeyFields(QStringLiteral("CODE"));
    title->SetLookupResultField(QStringLiteral("TITLE"));
    title->SetDataSet(ds);
    // The handler may write to a calculated field although CanModify says false for it; that
    // refusal is meant for edits from outside.
    ds->OnCalcFields = [&](TDataSet *) { twice->SetAsInteger(id->AsInteger() * 2); };
    ds->Open();
    EXPECT_FALSE(ds->DefaultFields());
    // The two values fill ID and CODE. CODE 2 leads to the title "Two", and TWICE becomes 5 * 2 =
    // 10.
    ds->AppendRecord({5, 2});
    ds->AppendRecord({6, 1});
    ds->First();
    EXPECT_EQ(twice->AsInteger(), 10);
    EXPECT_EQ(title->AsString(), QStringLiteral("Two"));
    ds->Next();
    EXPECT_EQ(title->AsString(), QStringLiteral("One"));
    ds->Edit();
    code->SetAsInteger(2);
    EXPECT_EQ(title->AsString(), QStringLiteral("Two")); // recomputed on change
    ds->Post();
    EXPECT_FALSE(twice->CanModify());
    ds->Close();
    // Persistent fields stay with their owner after closing.
    EXPECT_EQ(ds->FieldCount(), 4);
}

TEST_F(DataSetTest, FilterRecords) {
    ds->OnFilterRecord = [](TDataSet *d, bool &accept) {
        // Of the IDs 1 to 20 this accepts 5, 10, 15 and 20.
        accept = d->FieldByName(QStringLiteral("ID"))->AsInteger() % 5 == 0;
    };
    // Switching the filter on takes effect at once on the open dataset, and the cursor lands on
    // the first accepted record, ID 5.
    ds->SetFiltered(true);
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    ds->Next();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 10);
    // RecNo counts accepted records: ID 10 is the second of four.
    EXPECT_EQ(ds->RecNo(), 2);
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 20);
}

TEST_F(DataSetTest, UnidirectionalRefusesGoingBack) {
    // The dataset is closed first so that it opens again in the new mode.
    ds->Close();
    ds->SetUnidirectionalMode(true);
    ds->Open();
    EXPECT_TRUE(ds->IsUnidirectional());
    ds->Next();
    // The plus sign turns each captureless lambda into a plain function pointer. Without it the
    // three would have different types and could not stand in one braced list.
    for (auto op : {+[](TDataSet *d) { d->Prior(); }, +[](TDataSet *d) { d->Last(); },
                    +[](TDataSet *d) { d->Locate(QStringLiteral("ID"), 1, {}); }}) {
        try {
            op(ds.get());
            // ADD_FAILURE records the error and goes on, so the remaining operations are still
            // tried; FAIL would leave the test at the first one.
            ADD_FAILURE() << "went back";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("MemData: Operation not allowed on a unidirectional dataset"));
        }
    }
    ds->First(); // starts over
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST_F(DataSetTest, FieldDataLinkFollowsItsField) {
    TFieldDataLink link;
    QStringList log;
    link.OnDataChange = [&](TObject *) { log << QStringLiteral("data"); };
    link.OnEditingChange = [&](TObject *) { log << QStringLiteral("editing"); };
    QString controlText;
    // This stands for a control: its text reaches the field when the link asks for it, not while
    // the user types.
    link.OnUpdateData = [&](TObject *) { link.Field()->SetAsString(controlText); };
    // The name is set while there is no dataset yet, so it is merely remembered; the field is
    // found when the source is attached.
    link.SetFieldName(QStringLiteral("NAME"));
    link.SetDataSource(src.get());
    ASSERT_EQ(link.Field(), ds->FieldByName(QStringLiteral("NAME")));
    EXPECT_TRUE(link.CanModify());
    log.clear();
    ds->FieldByName(QStringLiteral("AMOUNT"));
    ds->Next();
    // Looking up another field tells the link nothing; the one entry comes from Next.
    EXPECT_EQ(log, QStringList{QStringLiteral("data")});
    // A control's edit goes back to the field on Post.
    EXPECT_TRUE(link.Edit());
    controlText = QStringLiteral("From control");
    // Modified marks the control's text as not yet stored. Post sees the mark, has OnUpdateData
    // write the text to the field, and the mark is gone afterwards.
    link.Modified();
    ds->Post();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("From control"));
    EXPECT_FALSE(link.IsModified());
    // A change of another field does not bother it.
    ds->Edit();
    log.clear();
    ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(1);
    EXPECT_TRUE(log.isEmpty());
    ds->Cancel();
    // With an open dataset behind the link, an unknown name is refused right away, unlike the
    // early call above.
    EXPECT_THROW(link.SetFieldName(QStringLiteral("MISSING")), EDatabaseError);
    link.SetDataSource(nullptr);
    EXPECT_EQ(link.Field(), nullptr);
}

TEST(FieldTextTest, ConversionsAndDisplayTexts) {
    TInMemoryDataSet ds(nullptr);
    ds.FieldDefs().Add(QStringLiteral("B"), ftBoolean);
    ds.FieldDefs().Add(QStringLiteral("D"), ftDate);
    ds.FieldDefs().Add(QStringLiteral("F"), ftFloat);
    ds.FieldDefs().Add(QStringLiteral("M"), ftMemo);
    ds.FieldDefs().Add(QStringLiteral("I"), ftInteger);
    ds.Open();
    // The new record puts the dataset into insert mode, so the fields below can be written without
    // a separate Edit for each.
    ds.Append();
    auto *b = static_cast<TBooleanField *>(ds.FieldByName(QStringLiteral("B")));
    // The text before the semicolon stands for true, the one after it for false. The pair serves
    // both reading and showing, so "Нет" is understood as false.
    b->SetDisplayValues(QStringLiteral("Да;Нет"));
    b->SetAsString(QStringLiteral("Нет"));
    EXPECT_FALSE(b->AsBoolean());
    EXPECT_EQ(b->DisplayText(), QStringLiteral("Нет"));
    ds.FieldByName(QStringLiteral("D"))->SetAsString(QStringLiteral("15.03.2023"));
    // Dates are counted in days from 30 December 1899, which makes 15 March 2023 day 45000.
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("D"))->AsDateTime(), 45000.0);
    auto *f = static_cast<TFloatField *>(ds.FieldByName(QStringLiteral("F")));
    // The text uses a decimal comma, so this test depends on the format settings in force.
    f->SetAsString(QStringLiteral("1234,5"));
    // The class library's number format: literal text in quotes, the separators of the locale.
    f->SetDisplayFormat(QStringLiteral("#,##0.00 \"р.\""));
    EXPECT_EQ(f->DisplayText(), QStringLiteral("1") + FormatSettings.ThousandSeparator + QStringLiteral("234,50 р."));
    EXPECT_EQ(f->Text(), f->DisplayText()); // no EditFormat: the display format serves
    TField *m = ds.FieldByName(QStringLiteral("M"));
    // The case of the placeholder tells empty from filled: small letters with no text, capitals
    // once there is some. AsString returns the real content.
    EXPECT_EQ(m->DisplayText(), QStringLiteral("(memo)"));
    m->SetAsString(QStringLiteral("текст"));
    EXPECT_EQ(m->DisplayText(), QStringLiteral("(MEMO)"));
    EXPECT_EQ(m->AsString(), QStringLiteral("текст"));
    TField *i = ds.FieldByName(QStringLiteral("I"));
    // The flag tells the two uses apart: DisplayText asks with true and gets "#42", Text asks with
    // false and gets the plain number for editing.
    i->OnGetText = [](TField *s, QString &text, bool display) {
        text = display ? QStringLiteral("#%1").arg(s->AsInteger()) : s->AsString();
    };
    i->SetAsInteger(42);
    EXPECT_EQ(i->DisplayText(), QStringLiteral("#42"));
    EXPECT_EQ(i->Text(), QStringLiteral("42"));
    EXPECT_TRUE(i->IsValidChar(QLatin1Char('5')));
    EXPECT_FALSE(i->IsValidChar(QLatin1Char('x')));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(ParamsTest, ParseCreatesNamedParams) {
    TParams params;
    const QString sql = params.ParseSQL(
        QStringLiteral("SELECT * FROM T WHERE A = :A AND B = ':X' AND C = :c_2 OR A = :a"), true);
    // Names inside quotes are left alone. The three placeholders need just two parameters, because
    // :A and :a are the same name regardless of case.
    EXPECT_EQ(sql, QStringLiteral("SELECT * FROM T WHERE A = ? AND B = ':X' AND C = ? OR A = ?"));
    ASSERT_EQ(params.Count(), 2);
    // Parameters are numbered by first appearance, so A is 0 and c_2 is 1.
    EXPECT_EQ(params[1]->Name(), QStringLiteral("c_2"));
    params.ParamByName(QStringLiteral("a"))->SetAsInteger(5);
    EXPECT_EQ(params.ParamValues(QStringLiteral("A")).toInt(), 5);
    // The parameter takes its data type from the setter used to assign it.
    EXPECT_EQ(params[0]->DataType(), ftInteger);
    EXPECT_TRUE(params[1]->IsNull());
    // A parameter nobody has assigned counts as null.
    try {
        params.ParamByName(QStringLiteral("Z"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter 'Z' not found"));
    }
}

TEST(BlobStreamTest, ReadsAndWritesThrough) {
    TInMemoryDataSet ds(nullptr);
    ds.FieldDefs().Add(QStringLiteral("M"), ftMemo);
    ds.FieldDefs().Add(QStringLiteral("B"), ftBlob);
    ds.Open();
    ds.Append();
    {
        // The block ends the stream's life before the next one is opened and before Post.
        auto s = ds.CreateBlobStream(ds.FieldByName(QStringLiteral("M")), bmWrite);
        const QByteArray text("\xCF\xF0\xE8\xE2\xE5\xF2"); // "Привет" in code page 1251
        s->Write(text.constData(), text.size());
    }
    {
        auto s = ds.CreateBlobStream(ds.FieldByName(QStringLiteral("B")), bmWrite);
        s->Write("\x01\x02\x03", 3);
    }
    ds.Post();
    // A memo stream carries encoded bytes, while AsString gives decoded text: six bytes written,
    // six letters read.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("M"))->AsString(), QStringLiteral("Привет"));
    auto r = ds.CreateBlobStream(ds.FieldByName(QStringLiteral("B")), bmRead);
    char buf[8] = {};
    // Eight bytes are asked for but three are stored; Read returns what it delivered, and the rest
    // of the buffer keeps its zeros.
    EXPECT_EQ(r->Read(buf, 8), 3);
    EXPECT_EQ(buf[2], '\x03');
    // A stream opened for reading refuses to write. Opening one for writing needs edit or insert
    // mode, which Post has ended.
    EXPECT_THROW(r->Write("x", 1), EStreamError);
    EXPECT_THROW(ds.CreateBlobStream(ds.FieldByName(QStringLiteral("B")), bmWrite), EDatabaseError);
}

TEST(ObjectFieldsTest, ObjectViewNestsChildrenOtherwiseTheyStandBeside) {
    for (bool view : {true, false}) {
        TInMemoryDataSet ds(nullptr);
        ds.SetObjectView(view);
        ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        TFieldDef &addr = ds.FieldDefs().Add(QStringLiteral("ADDR"), ftADT);
        // The children have to be defined before Open, which creates the field objects from these
        // definitions.
        addr.ChildDefs().emplace_back(QStringLiteral("CITY"), ftString, 20);
        addr.ChildDefs().emplace_back(QStringLiteral("ZIP"), ftInteger);
        ds.Open();
        // In object view the top level holds ID and ADDR; otherwise ID, ADDR, CITY and ZIP stand
        // side by side. FieldList has four entries either way.
        EXPECT_EQ(ds.FieldCount(), view ? 2 : 4) << view;
        EXPECT_EQ(ds.FieldList().size(), 4u);
        // The dotted path and the parent link work the same in both modes, so callers need not
        // know which one is set.
        TField *city = ds.FieldByName(QStringLiteral("ADDR.CITY"));
        ASSERT_NE(city, nullptr);
        EXPECT_EQ(city->FullName(), QStringLiteral("ADDR.CITY"));
        EXPECT_EQ(city->ParentField(), ds.FieldByName(QStringLiteral("ADDR")));
        ds.Append();
        ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
        city->SetAsString(QStringLiteral("Тверь"));
        ds.FieldByName(QStringLiteral("ADDR.ZIP"))->SetAsInteger(170000);
        ds.Post();
        ds.First();
        EXPECT_EQ(city->AsString(), QStringLiteral("Тверь"));
        // An object field shows the values of its children in brackets, in the order they were
        // defined.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("ADDR"))->DisplayText(), QStringLiteral("(Тверь, 170000)"));
        ds.Close();
    }
}

TEST(FieldStreamingTest, PersistentFieldsAreTheDataSetsChildren) {
    // The form owns the dataset and the fields and frees them; the dataset is merely the fields'
    // parent.
    TComponent form(nullptr);
    auto *ds = new TInMemoryDataSet(&form);
    auto *a = new TIntegerField(&form);
    a->SetFieldName(QStringLiteral("A"));
    a->SetDataSet(ds);
    auto *b = new TStringField(&form);
    b->SetFieldName(QStringLiteral("B"));
    b->SetParentComponent(ds); // what the reader does
    // Setting the parent component has the same effect as SetDataSet, so a field loaded from a
    // form is attached to its dataset.
    EXPECT_EQ(b->DataSet(), ds);
    EXPECT_TRUE(b->HasParent());
    EXPECT_EQ(b->GetParentComponent(), ds);
    // The children are the fields in their current order, and SetChildOrder below changes that
    // same order.
    std::vector<TComponent *> children;
    ds->GetChildren([&](TComponent *c) { children.push_back(c); }, &form);
    EXPECT_EQ(children, (std::vector<TComponent *>{a, b}));
    ds->SetChildOrder(b, 0);
    EXPECT_EQ(ds->Fields()[0], b);
}

TEST(FieldTextTest, DateFormats) {
    TInMemoryDataSet ds(nullptr);
    ds.FieldDefs().Add(QStringLiteral("T"), ftDateTime);
    ds.Open();
    ds.Append();
    auto *t = static_cast<TDateTimeField *>(ds.FieldByName(QStringLiteral("T")));
    // The fraction is the time of day: half a day is 12:00.
    t->SetAsDateTime(45000.5);
    // Minutes are written nn, because mm stands for the month.
    t->SetDisplayFormat(QStringLiteral("yyyy/mm/dd hh:nn")); // "/" is the locale's date separator
    EXPECT_EQ(t->DisplayText(), QStringLiteral("2023.03.15 12:00"));
    // Text leaves the display format aside here, unlike the float field in the earlier test, whose
    // Text falls back to it.
    EXPECT_EQ(t->Text(), t->AsString());
    ds.Cancel();
}

TEST(DBVariantTest, RoundTrips) {
    EXPECT_TRUE(FieldValueToVariant(TFieldValue()).IsNull());
    // A bare double does not say that it is a date; the field type passed along makes it one.
    EXPECT_EQ(FieldValueToVariant(TFieldValue(45000.5), ftDateTime).Type(), varDate);
    EXPECT_EQ(FieldValueToVariant(TFieldValue(qlonglong(7))).AsInt64(), 7);
    EXPECT_EQ(FieldValueToVariant(TFieldValue(QStringLiteral("Ж"))).AsString(), QStringLiteral("Ж"));
    const Variant arr = FieldValueToVariant(TFieldValue(QVariantList{1, QStringLiteral("a")}));
    EXPECT_TRUE(arr.IsArray());
    const TFieldValue back = VariantToFieldValue(arr);
    ASSERT_EQ(back.toList().size(), 2);
    EXPECT_EQ(back.toList()[1].toString(), QStringLiteral("a"));
    // Null and the invalid field value stand for each other in both directions.
    EXPECT_FALSE(VariantToFieldValue(Null()).isValid());
    // On the way back a date becomes a plain number of days, so its kind is lost unless the field
    // type is given again.
    EXPECT_DOUBLE_EQ(VariantToFieldValue(Variant::FromDateTime(2.5)).toDouble(), 2.5);
}

// A dataset destroyed before its data sources (an owner's order, or a bare delete) must not call back into its own
// half-destroyed parts; the sources and their links are left inactive and pointing at nothing.
TEST_F(DataSetTest, DestroyedBeforeItsSourcesLeavesThemInactive) {
    RecordingLink link(nullptr);
    link.SetDataSource(src.get());
    auto second = std::make_unique<TDataSource>(nullptr);
    // Two sources are attached, so the dataset has to let go of the whole list and not just of
    // one.
    second->SetDataSet(ds.get());
    ASSERT_TRUE(link.Active());
    ds.reset();
    EXPECT_EQ(src->DataSet(), nullptr);
    EXPECT_EQ(second->DataSet(), nullptr);
    EXPECT_EQ(src->State(), dsInactive);
    // The link was never told to detach; it turns inactive because its source lost the dataset.
    EXPECT_FALSE(link.Active());

    // Of one owner, the dataset made last (so freed first).
    auto *owner = new TComponent(nullptr);
    auto *ownedSrc = new TDataSource(owner);
    auto *ownedDs = new TInMemoryDataSet(owner);
    ownedDs->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    ownedDs->Open();
    ownedSrc->SetDataSet(ownedDs);
    // The link lives on the stack and outlasts its source, so it can still be asked after
    // everything the owner held has been freed.
    RecordingLink ownedLink(nullptr);
    ownedLink.SetDataSource(ownedSrc);
    owner->Free();
    EXPECT_FALSE(ownedLink.Active());
}
