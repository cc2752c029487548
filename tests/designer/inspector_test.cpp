// The object inspector's rows, headless: which properties a selection lists, the events page, row memory across
// selections, empty versus nil, proxies, component references across designed modules, the host's method events,
// and objects that go while they are shown.
#include "designer/Inspector.h"
#include "designer_fixture.h"
#include "platform/classes/StringList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Two classes with a property of one name and two types, to show the intersection compares types.
class TShapeA : public TComponent {
    QV_OBJECT(TShapeA, TComponent)
public:
    using TComponent::TComponent;
    Integer Size = 0;
    Integer Depth = 0;
    TComponent *Link = nullptr;
};
class TShapeB : public TComponent {
    QV_OBJECT(TShapeB, TComponent)
public:
    using TComponent::TComponent;
    QString Size;
    Integer depth = 0;
    TComponent *Link = nullptr;
};
QV_PUBLISHED(TShapeA) {
    P.Int("Depth", &TShapeA::Depth, &TShapeA::Depth);
    P.Object("Link", &TShapeA::Link, &TShapeA::Link);
    P.Int("Size", &TShapeA::Size, &TShapeA::Size);
}
QV_PUBLISHED(TShapeB) {
    P.Int("depth", &TShapeB::depth, &TShapeB::depth);
    P.Object("Link", &TShapeB::Link, &TShapeB::Link);
    P.Str("Size", &TShapeB::Size, &TShapeB::Size);
}

// A property whose getter fails.
class TFaulty : public TComponent {
    QV_OBJECT(TFaulty, TComponent)
public:
    using TComponent::TComponent;
    Integer Broken() const { throw Exception(QStringLiteral("sensor offline")); }
    void SetBroken(Integer) {}
};
QV_PUBLISHED(TFaulty) { P.Int("Broken", &TFaulty::Broken, &TFaulty::SetBroken); }

// Editor classes of the host's own: a descendant of the reference editor, and a number shown with a unit.
class THostComponentProperty : public TComponentProperty {
public:
    using TComponentProperty::TComponentProperty;
};
class TBrokenSubRowsProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    TEditorFlags EditorFlags() override { return EditorFlagBit(efExpandable); }
    void AddSubEditors(std::vector<TPropertyEditor *> &List) override {
        List.push_back(new TIntegerProperty(Inspector, EntryCount));
        throw Exception(QStringLiteral("no parts"));
    }
};
class TPixelsProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    QString ValueToText() override { return TIntegerProperty::ValueToText() + QStringLiteral(" px"); }
};

QStringList Names(TCustomInspector *I) {
    QStringList n;
    for (Integer i = 0; i < I->RowCount(); ++i)
        n << I->RowName(i);
    return n;
}

TSelectionList Sel(std::initializer_list<TPersistent *> Items) {
    auto s = std::make_shared<TDesignerSelections>();
    for (TPersistent *p : Items)
        s->Add(p);
    return s;
}

struct TInspectorFixture : ::testing::Test {
    TInspector *Inspector = nullptr;
    TForm *Form = nullptr;
    TButton *Button1 = nullptr;
    TEdit *Edit1 = nullptr;
    TLabel *Label1 = nullptr, *Label2 = nullptr;

    template <class T> T *Make(const char *Name) {
        T *c = Construct<T>(Form);
        c->SetName(QString::fromLatin1(Name));
        if (auto *ctl = dynamic_cast<TControl *>(c))
            ctl->SetParent(Form);
        return c;
    }
    void SetUp() override {
        Inspector = new TInspector(nullptr);
        Form = new TForm(nullptr);
        Form->SetName(QStringLiteral("Form1"));
        Button1 = Make<TButton>("Button1");
        Edit1 = Make<TEdit>("Edit1");
        Label1 = Make<TLabel>("Label1");
        Label2 = Make<TLabel>("Label2");
    }
    void TearDown() override {
        // The tests' handlers capture their locals.
        Inspector->OnChangeObjects = nullptr;
        Inspector->OnGetEditorClass = nullptr;
        Inspector->SetSelection(nullptr);
        Form->Free();
        Inspector->Free();
    }
    Integer Row(const QString &Name) {
        for (Integer i = 0; i < Inspector->RowCount(); ++i)
            if (Inspector->RowName(i) == Name)
                return i;
        return -1;
    }
};

TEST(InspectorGridLife, FreedLikeAChildControlItFreesItsEditOnce) {
    // Free runs the window layer's freeing of child windows (the value edit) before the destructor.
    auto *grid = new Inspect::TInspectorGrid(nullptr);
    grid->Free();
    auto *inspector = new TInspector(nullptr);
    inspector->SetSelection(SelectionOf(inspector));
    inspector->Free();
    auto *form = new TForm(nullptr);
    auto *child = Construct<TInspector>(form);
    child->SetParent(form);
    form->Free();
}

TEST(PropInfoListTest, IntersectionKeepsSameNameAndIdenticalType) {
    TShapeA a(nullptr);
    TShapeB b(nullptr);
    TPropInfoList la(&a, PropertyPageKinds), lb(&b, PropertyPageKinds);
    ASSERT_EQ(la.Count(), 5); // with the component's Name and Tag
    EXPECT_TRUE(lb.Contains(la.Items(0)));  // Depth / depth: letter case ignored
    EXPECT_FALSE(lb.Contains(la.Items(3))); // Size: Integer against string
    la.Intersect(&lb);
    ASSERT_EQ(la.Count(), 4);
    EXPECT_EQ(la.Items(0)->Name, QStringLiteral("Depth"));
    EXPECT_EQ(la.Items(1)->Name, QStringLiteral("Link"));
    EXPECT_EQ(la.Items(3)->Name, QStringLiteral("Tag"));
    la.Delete(0);
    EXPECT_EQ(la.Items(0)->Name, QStringLiteral("Link"));
    TPropInfoList events(&a, MethodPropKinds);
    EXPECT_EQ(events.Count(), 0);
}

TEST_F(TInspectorFixture, MultiSelectionListsOnlyCommonRowsWithoutNameAndTabOrder) {
    Inspector->SetSelection(Sel({Button1}));
    const QStringList one = Names(Inspector);
    EXPECT_TRUE(one.contains(QStringLiteral("Caption")));
    EXPECT_TRUE(one.contains(QStringLiteral("Name")));
    EXPECT_TRUE(one.contains(QStringLiteral("TabOrder")));
    EXPECT_FALSE(one.contains(QStringLiteral("OnClick"))); // events are on the other page
    EXPECT_TRUE(std::is_sorted(one.begin(), one.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));

    Inspector->SetSelection(Sel({Button1, Edit1}));
    const QStringList both = Names(Inspector);
    for (const char *gone : {"Caption", "Text", "Name", "TabOrder"})
        EXPECT_FALSE(both.contains(QLatin1String(gone))) << gone;
    for (const char *kept : {"Left", "Top", "Font", "Enabled"})
        EXPECT_TRUE(both.contains(QLatin1String(kept))) << kept;
    // Each row's editor holds both objects, in selection order.
    TPropertyEditor *left = Inspector->FindPropertyEditor(QStringLiteral("left"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->EntryCount, 2);
    EXPECT_EQ(left->InstanceAt(1), Edit1);

    auto &a = *Construct<TShapeA>(Form);
    auto &b = *Construct<TShapeB>(Form);
    Inspector->SetSelection(Sel({&a, &b}));
    EXPECT_EQ(Names(Inspector), (QStringList{QStringLiteral("Depth"), QStringLiteral("Link"), QStringLiteral("Tag")}));
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, EventsPageListsEventsAndPlainReferencesOnly) {
    auto &a = *Construct<TShapeA>(Form);
    Inspector->SetKindFilter(EventPageKinds);
    Inspector->SetSelection(Sel({Button1}));
    const QStringList rows = Names(Inspector);
    EXPECT_TRUE(rows.contains(QStringLiteral("OnClick")));
    EXPECT_TRUE(rows.contains(QStringLiteral("PopupMenu")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Font"))); // a class, not a reference
    EXPECT_FALSE(rows.contains(QStringLiteral("Caption")));

    // A reference row the host gives its own editor class for is left out; so is an interface.
    Inspector->OnGetEditorClass = [](PPropInfo P, TPersistent *) -> TPropertyEditorClass {
        return P->Name == QLatin1String("Link") ? EditorClassOf<THostComponentProperty>() : nullptr;
    };
    Inspector->SetSelection(Sel({&a}));
    EXPECT_TRUE(Names(Inspector).isEmpty());
    Inspector->SetKindFilter(PropertyPageKinds);
    EXPECT_EQ(Names(Inspector), (QStringList{QStringLiteral("Depth"), QStringLiteral("Link"), QStringLiteral("Name"),
                                             QStringLiteral("Size"), QStringLiteral("Tag")}));
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, HostEditorClassIsAskedForEveryPropertyAndOnceMoreForEachRow) {
    auto &a = *Construct<TShapeA>(Form);
    QStringList asked;
    Inspector->OnGetEditorClass = [&](PPropInfo P, TPersistent *Obj) -> TPropertyEditorClass {
        EXPECT_EQ(Obj, &a);
        asked << P->Name;
        return P->Name == QLatin1String("Size") ? EditorClassOf<TPixelsProperty>() : nullptr;
    };
    Inspector->SetSelection(Sel({&a}));
    // Asked from the last property to the first, then once per row in row order.
    EXPECT_EQ(asked, (QStringList{"Tag", "Size", "Name", "Link", "Depth", "Depth", "Link", "Name", "Size", "Tag"}));
    a.Size = 7;
    EXPECT_EQ(Inspector->RowValue(Row(QStringLiteral("Size"))), QStringLiteral("7 px"));
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, RowMemoryReopensTheLastRowTheComponentHas) {
    // Seeded: a label opens at Caption, a button too, an edit at Text.
    Inspector->SetSelection(Sel({Label1}));
    EXPECT_EQ(Inspector->RowName(Inspector->CurrentRow()), QStringLiteral("Caption"));
    EXPECT_EQ(Inspector->RowMemory()->Count(), 4);
    Inspector->SetSelection(Sel({Edit1}));
    EXPECT_EQ(Inspector->RowName(Inspector->CurrentRow()), QStringLiteral("Text"));

    // Font.Size on one label: the next label opens with Font expanded at Size.
    Inspector->SetSelection(Sel({Label1}));
    const Integer font = Row(QStringLiteral("Font"));
    ASSERT_GE(font, 0);
    Inspector->ToggleRow(font);
    ASSERT_TRUE(Inspector->RowExpanded(font));
    Integer size = -1;
    for (Integer i = font + 1; i < Inspector->RowCount() && Inspector->RowLevel(i) == 2; ++i)
        if (Inspector->RowName(i) == QLatin1String("Size"))
            size = i;
    ASSERT_GT(size, font);
    Inspector->SetCurrentRow(size);
    EXPECT_EQ(Inspector->RowMemory()->Strings(0), QStringLiteral("Font.Size"));
    Label2->Font()->SetSize(13);
    Inspector->SetSelection(Sel({Label2}));
    const Integer cur = Inspector->CurrentRow();
    EXPECT_EQ(Inspector->RowPath(cur), QStringLiteral("Font.Size"));
    EXPECT_TRUE(Inspector->RowExpanded(Row(QStringLiteral("Font"))));
    EXPECT_EQ(Inspector->CurrentValue(), QStringLiteral("13"));

    // Without a Font row the next part of the path is looked for at the same level; without either, the first
    // remembered row the component has.
    auto &a = *Construct<TShapeA>(Form);
    Inspector->SetSelection(Sel({&a}));
    EXPECT_EQ(Inspector->RowName(Inspector->CurrentRow()), QStringLiteral("Size"));
    auto *timer = Construct<TTimer>(Form);
    Inspector->SetSelection(Sel({timer}));
    EXPECT_EQ(Inspector->RowName(Inspector->CurrentRow()), QStringLiteral("Name"));
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, SubRowsThatCannotBeMadeLeaveTheRowExpandedAndEmpty) {
    auto &a = *Construct<TShapeA>(Form);
    Inspector->OnGetEditorClass = [](PPropInfo P, TPersistent *) -> TPropertyEditorClass {
        return P->Name == QLatin1String("Depth") ? EditorClassOf<TBrokenSubRowsProperty>() : nullptr;
    };
    Inspector->SetSelection(Sel({&a}));
    const Integer rows = Inspector->RowCount();
    ASSERT_TRUE(Inspector->RowExpandable(0));
    EXPECT_THROW(Inspector->ToggleRow(0), Exception);
    EXPECT_TRUE(Inspector->RowExpanded(0));
    EXPECT_EQ(Inspector->RowCount(), rows); // the sub-row made before the error is not kept
    // The remembered path through it does not stop the rebuild.
    Inspector->RowMemory()->Insert(0, QStringLiteral("Depth.Size"));
    Inspector->SetSelection(nullptr);
    EXPECT_NO_THROW(Inspector->SetSelection(Sel({&a})));
    EXPECT_TRUE(Inspector->RowExpanded(0));
    // Size is looked for under Depth only, so the next remembered row wins.
    EXPECT_EQ(Inspector->RowName(Inspector->CurrentRow()), QStringLiteral("Name"));
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, RowMemoryHoldsTheTenMostRecentPaths) {
    Inspector->SetSelection(Sel({Button1}));
    QStringList chosen;
    for (Integer i = 0; i < 11; ++i) {
        Inspector->SetCurrentRow(i == 0 ? 1 : i);
        Inspector->SetCurrentRow(i);
        chosen.prepend(Inspector->RowName(i));
    }
    ASSERT_EQ(Inspector->RowMemory()->Count(), 10);
    for (Integer i = 0; i < 10; ++i)
        EXPECT_EQ(Inspector->RowMemory()->Strings(i), chosen[i]);
    EXPECT_EQ(Inspector->RowMemory()->IndexOf(chosen[10]), -1); // the eleventh back is dropped
    // Choosing a remembered row again moves it to the front without dropping anything.
    Inspector->SetCurrentRow(5);
    EXPECT_EQ(Inspector->RowMemory()->Strings(0), Inspector->RowName(5));
    EXPECT_EQ(Inspector->RowMemory()->Count(), 10);
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, EmptySelectionKeepsObjectsNilClearsSameSelectionChangesNothing) {
    QStringList changes;
    Inspector->OnChangeObjects = [&](TObject *Sender, TSelectionList S) {
        EXPECT_EQ(Sender, Inspector);
        changes << (S ? QString::number(S->Count()) : QStringLiteral("nil"));
    };
    Inspector->SetSelection(Sel({Button1}));
    const Integer rows = Inspector->RowCount();
    Inspector->SetCurrentRow(2);
    Inspector->SetSelection(Sel({Button1})); // the same objects: nothing, not even the current row
    EXPECT_EQ(Inspector->CurrentRow(), 2);
    Inspector->SetSelection(std::make_shared<TDesignerSelections>()); // empty: rebuilt over the old objects
    EXPECT_EQ(Inspector->RowCount(), rows);
    EXPECT_EQ(Inspector->SelectedObject(0), Button1);
    EXPECT_EQ(Inspector->SelectedObject(1), nullptr);
    EXPECT_EQ(Inspector->SelectedObject(-1), nullptr);
    Inspector->SetSelection(nullptr);
    EXPECT_EQ(Inspector->RowCount(), 0);
    EXPECT_EQ(Inspector->SelectedObject(0), nullptr);
    EXPECT_EQ(Inspector->FindPropertyEditor(QStringLiteral("Left")), nullptr);
    EXPECT_EQ(changes, (QStringList{"1", "1", "nil"}));

    auto dest = std::make_shared<TDesignerSelections>();
    Inspector->SetSelection(Sel({Button1, Label1}));
    Inspector->CopySelectionTo(dest);
    ASSERT_EQ(dest->Count(), 2);
    EXPECT_EQ(dest->Items(1), Label1);
}

TEST_F(TInspectorFixture, ProxyOfANonVisualComponentShowsTheComponent) {
    TDesignFixture f;
    auto *timer = Construct<TTimer>(f.Form);
    timer->SetName(QStringLiteral("Timer1"));
    f.Hook->CreateProxies();
    TNonVisual *proxy = FindProxyOf(f.Form, timer);
    ASSERT_NE(proxy, nullptr);
    Inspector->SetSelection(Sel({proxy}));
    EXPECT_EQ(Inspector->SelectedObject(0), proxy->Component());
    TPropertyEditor *name = Inspector->FindPropertyEditor(QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->ValueToText(), proxy->Component()->Name());
    EXPECT_EQ(Row(QStringLiteral("Left")), -1); // the proxy's own control rows are not shown
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, ReferencesResolveInTheOwnModuleOrANamedDesignedModule) {
    TFormDesigner designer(nullptr);
    TDesForm *form2 = designer.NewForm(Application);
    form2->SetName(QStringLiteral("Other"));
    auto *far = Construct<TButton>(form2);
    far->SetName(QStringLiteral("Button1"));
    auto *only = Construct<TButton>(form2);
    only->SetName(QStringLiteral("FarButton"));
    Inspector->SetSelection(Sel({Label1}));
    EXPECT_EQ(Inspector->FindComponentRef(nullptr, QStringLiteral("button1")), Button1);
    EXPECT_EQ(Inspector->FindComponentRef(nullptr, QStringLiteral("Other.Button1")), nullptr); // no designer linked
    designer.SetInspector(Inspector);
    EXPECT_EQ(Inspector->Designer(), &designer);
    EXPECT_EQ(Inspector->FindComponentRef(nullptr, QStringLiteral("other.Button1")), far);
    EXPECT_EQ(Inspector->FindComponentRef(nullptr, QStringLiteral("FarButton")), nullptr); // bare: own module only
    EXPECT_EQ(Inspector->FindComponentRef(nullptr, QStringLiteral("Nowhere.Edit1")), Edit1);
    EXPECT_EQ(Inspector->FindComponentRef(nullptr, QStringLiteral("Ghost")), nullptr);
    QStringList refs;
    Inspector->ListComponentRefs(nullptr, TButton::ClassInfo(), refs);
    EXPECT_TRUE(refs.contains(QStringLiteral("Button1")));
    EXPECT_TRUE(refs.contains(QStringLiteral("Other.FarButton")));
    EXPECT_FALSE(refs.contains(QStringLiteral("Label1")));
    // The inspected form itself is its own module.
    Inspector->SetSelection(Sel({Form}));
    EXPECT_EQ(Inspector->FindComponentRef(nullptr, QStringLiteral("Label2")), Label2);
    Inspector->SetSelection(nullptr);
    designer.SetInspector(nullptr);
    EXPECT_EQ(Inspector->Designer(), nullptr);
    form2->Free();
}

TEST_F(TInspectorFixture, EventRowsGoThroughTheHost) {
    QStringList log;
    Inspector->OnGetMethodValue = [](const TMethod &M) { return DesignMethodName(M); };
    Inspector->OnMethodEqual = [](const TMethod &A, const TMethod &B) {
        return DesignMethodName(A) == DesignMethodName(B);
    };
    Inspector->OnSetMethodValue = [&](const QString &Name, TMethod &M) {
        log << QStringLiteral("set ") + Name;
        M = Name.isEmpty() ? TMethod{} : DesignMethod(Name);
    };
    Inspector->OnFreeMethod = [&](TMethod &M) { log << QStringLiteral("free ") + DesignMethodName(M); };
    Inspector->OnGetMethodValues = [&](TComponent *Owner, TMethodKind, const QStringList &Params, const QString &,
                                       TStrings *Values) {
        EXPECT_EQ(Owner, Form);
        EXPECT_EQ(Params, QStringList{QStringLiteral("TObject")});
        Values->Add(QStringLiteral("ZetaClick"));
        Values->Add(QStringLiteral("AlphaClick"));
    };
    Inspector->OnCreateMethodValue = [&](TComponent *C, const QString &Base) { return C->Name() + Base; };
    Inspector->OnShowMethod = [&](TComponent *C, const QString &Event, const QString &Name, TMethodKind,
                                  const QStringList &Params, const QString &) {
        log << QStringLiteral("show %1.%2 %3 %4").arg(C->Name(), Event, Name, Params.join(QLatin1Char(';')));
    };
    Inspector->SetKindFilter(EventPageKinds);
    Inspector->SetSelection(Sel({Button1}));
    const Integer click = Row(QStringLiteral("OnClick"));
    ASSERT_GE(click, 0);
    EXPECT_EQ(Inspector->RowName(Inspector->CurrentRow()), QStringLiteral("OnClick")); // seeded memory
    TStringList items;
    Inspector->FillDropDown(&items);
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Strings(0), QStringLiteral("AlphaClick")); // event lists are sorted

    // A double click on the empty row asks for a name and shows the new handler.
    Inspector->ValueDblClick();
    EXPECT_EQ(DesignMethodName(Button1->OnClick.Method()), QStringLiteral("Button1Click"));
    EXPECT_EQ(Inspector->RowValue(click), QStringLiteral("Button1Click"));
    EXPECT_EQ(log, (QStringList{"set Button1Click", "show Button1.OnClick Button1Click Sender: TObject"}));
    EXPECT_GT(Inspector->ModifiedCount, 0);

    // Two buttons with different handlers show an empty value; with the same handler, its name.
    auto *button2 = Make<TButton>("Button2");
    button2->OnClick.SetMethod(DesignMethod(QStringLiteral("Other")));
    Inspector->SetSelection(Sel({Button1, button2}));
    EXPECT_EQ(Inspector->RowValue(Row(QStringLiteral("OnClick"))), QString());
    button2->OnClick.SetMethod(DesignMethod(QStringLiteral("Button1Click")));
    EXPECT_EQ(Inspector->RowValue(Row(QStringLiteral("OnClick"))), QStringLiteral("Button1Click"));
    Inspector->SetKindFilter(PropertyPageKinds);
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, ReferenceRowsAndTheirSubRowsHaveTheirColours) {
    auto &a = *Construct<TShapeA>(Form);
    a.SetName(QStringLiteral("Shape"));
    a.Link = Label1;
    Inspector->SetSelection(Sel({&a}));
    const Integer link = Row(QStringLiteral("Link"));
    EXPECT_EQ(Inspector->RowNameColor(link), TColor(0x000080));
    EXPECT_EQ(Inspector->RowNameColor(Row(QStringLiteral("Size"))), TColor(0));
    EXPECT_EQ(Inspector->RowValue(link), QStringLiteral("Form1.Label1"));
    ASSERT_TRUE(Inspector->RowExpandable(link));
    Inspector->ToggleRow(link);
    ASSERT_GT(Inspector->RowCount(), link + 1);
    EXPECT_EQ(Inspector->RowLevel(link + 1), 2);
    EXPECT_EQ(Inspector->RowNameColor(link + 1), TColor(0x008000));
    Inspector->ToggleRow(link);
    EXPECT_FALSE(Inspector->RowExpanded(link));
    EXPECT_EQ(Inspector->RowCount(), 5);
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, SubRowsOfSharedObjectsHoldEachObjectOnce) {
    // Two shapes naming one label: its sub-rows inspect the label once (a toggling append would leave none).
    auto &a = *Construct<TShapeA>(Form);
    auto &b = *Construct<TShapeA>(Form);
    a.Link = b.Link = Label1;
    Inspector->SetSelection(Sel({&a, &b}));
    const Integer link = Row(QStringLiteral("Link"));
    ASSERT_TRUE(Inspector->RowExpandable(link));
    Inspector->ToggleRow(link);
    ASSERT_GT(Inspector->RowCount(), link + 1);
    EXPECT_EQ(Inspector->Rows()->Items(link + 1)->Editor->EntryCount, 1);
    EXPECT_EQ(Inspector->Rows()->Items(link + 1)->Editor->InstanceAt(0), Label1);
    // Two labels' fonts are two objects under one Font row.
    Inspector->SetSelection(Sel({Label1, Label2}));
    const Integer font = Row(QStringLiteral("Font"));
    Inspector->ToggleRow(font);
    TPropertyEditor *size = Inspector->Rows()->Items(font + 1)->Editor;
    EXPECT_EQ(size->EntryCount, 2);
    EXPECT_EQ(size->InstanceAt(1), Label2->Font());
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorFixture, ThePublishedInspectorStreamsItsPropertiesAndEvents) {
    for (const char *name : {"Align", "Color", "Font", "OnChangeObjects", "OnCreateMethodValue", "OnFreeMethod",
                             "OnGetEditorClass", "OnGetMethodValue", "OnGetMethodValues", "OnMethodEqual",
                             "OnSetMethodValue", "OnShowMethod"})
        EXPECT_NE(GetPropInfo(Inspector, QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(GetPropInfo(Inspector, QStringLiteral("OnShowMethod"))->PropType->Kind, tkMethod);
    EXPECT_EQ(Inspector->KindFilter(), TTypeKinds(PropertyPageKinds));
    EXPECT_EQ(Inspector->Designer(), nullptr);
    EXPECT_EQ(Inspector->RowCount(), 0);
}

TEST_F(TInspectorFixture, ObjectsThatGoLeaveNoStaleRow) {
    // A shown component, in a multi-selection: it leaves the selection; rows never read it again; one rebuild
    // follows once the current call is over.
    Integer changes = 0;
    Inspector->OnChangeObjects = [&](TObject *, TSelectionList) { ++changes; };
    auto *doomed = Make<TButton>("Doomed");
    Inspector->SetSelection(Sel({Button1, doomed}));
    const Integer left = Row(QStringLiteral("Left"));
    changes = 0;
    doomed->Free();
    EXPECT_EQ(Inspector->SelectedObject(0), Button1);
    EXPECT_EQ(Inspector->SelectedObject(1), nullptr);
    EXPECT_FALSE(Inspector->RowUsable(left));
    EXPECT_EQ(Inspector->RowValue(left), QString());
    EXPECT_EQ(Inspector->FindPropertyEditor(QStringLiteral("Left")), nullptr);
    EXPECT_EQ(changes, 0); // not rebuilt inside the destruction
    Pump();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Names(Inspector).contains(QStringLiteral("Caption"))); // Button1 alone now

    // A referenced component whose sub-rows are shown.
    auto &a = *Construct<TShapeA>(Form);
    a.SetName(QStringLiteral("Shape"));
    auto *target = Make<TLabel>("Target");
    a.Link = target;
    Inspector->SetSelection(Sel({&a}));
    const Integer link = Row(QStringLiteral("Link"));
    Inspector->ToggleRow(link);
    const Integer sub = link + 1;
    ASSERT_TRUE(Inspector->RowUsable(sub));
    a.Link = nullptr;
    target->Free();
    EXPECT_FALSE(Inspector->RowUsable(sub));
    EXPECT_EQ(Inspector->RowValue(sub), QString());
    EXPECT_TRUE(Inspector->RowUsable(Row(QStringLiteral("Size")))); // rows of the living object stay
    Pump();
    EXPECT_EQ(Inspector->SelectedObject(0), &a);
    EXPECT_FALSE(Inspector->RowExpanded(Row(QStringLiteral("Link"))));

    // A collection item: the last one going clears the inspector.
    auto *bar = Make<TStatusBar>("Bar");
    TCollectionItem *panel = bar->Panels()->Add();
    Inspector->SetSelection(Sel({panel}));
    EXPECT_EQ(Inspector->SelectedObject(0), panel);
    EXPECT_TRUE(Names(Inspector).contains(QStringLiteral("Width")));
    bar->Panels()->Delete(0);
    EXPECT_EQ(Inspector->Selection(), nullptr);
    EXPECT_EQ(Inspector->RowValue(Row(QStringLiteral("Width"))), QString());
    Pump();
    EXPECT_EQ(Inspector->RowCount(), 0);

    // An inspector that goes first leaves nothing behind in the objects it watched.
    auto *other = new TInspector(nullptr);
    other->SetSelection(Sel({Label1}));
    other->Free();
    Label1->Free();
    Label1 = nullptr;
    Pump();
}
} // namespace

// The inspector with its value edit, on a shown window.
struct TInspectorEditFixture : TInspectorFixture {
    void SetUp() override {
        TInspectorFixture::SetUp();
        Inspector->SetParent(Form);
        Inspector->SetBounds(200, 0, 240, 300);
        Form->SetBounds(0, 0, 460, 320);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        Inspector->SetParent(nullptr); // the base frees it on its own
        TInspectorFixture::TearDown();
    }
    Inspect::TInspectorEdit *Edit() { return Inspector->Edit(); }
    void Current(const QString &Name) {
        const Integer r = Row(Name);
        ASSERT_GE(r, 0) << Name.toStdString();
        Inspector->SetCurrentRow(r);
        ASSERT_EQ(Inspector->CurrentRow(), r);
    }
};

TEST_F(TInspectorEditFixture, EnterAppliesToEveryObjectAndABadValueRestoresTheEdit) {
    auto *button2 = Make<TButton>("Button2");
    Inspector->SetSelection(Sel({Button1, button2}));
    Current(QStringLiteral("Width"));
    const Integer before = Inspector->ModifiedCount;
    Edit()->SetText(QStringLiteral("123"));
    Inspector->ApplyEdit();
    EXPECT_EQ(Button1->Width(), 123);
    EXPECT_EQ(button2->Width(), 123);
    EXPECT_EQ(Edit()->Text(), QStringLiteral("123"));
    EXPECT_GT(Inspector->ModifiedCount, before);

    Edit()->SetText(QStringLiteral("12x"));
    EXPECT_THROW(Inspector->ApplyEdit(), Exception);
    EXPECT_EQ(Edit()->Text(), QStringLiteral("123")); // the stored value is back
    EXPECT_EQ(Button1->Width(), 123);

    // The edit's own Enter goes the same way.
    Edit()->SetText(QStringLiteral("90"));
    Word key = VK_RETURN;
    Edit()->KeyDown(key, TShiftState{});
    EXPECT_EQ(button2->Width(), 90);
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorEditFixture, CaptionsApplyWhileTypingAndListsCycleOnDoubleClick) {
    auto *button2 = Make<TButton>("Button2");
    Inspector->SetSelection(Sel({Button1, button2}));
    Current(QStringLiteral("Caption"));
    EXPECT_EQ(Edit()->Text(), QString()); // two captions that differ show nothing
    for (const char *typed : {"O", "Ok"}) {
        Edit()->SetText(QLatin1String(typed));
        EXPECT_EQ(Button1->Caption(), QLatin1String(typed));
        EXPECT_EQ(button2->Caption(), QLatin1String(typed));
    }
    // A row that is not live applies nothing while typing.
    Current(QStringLiteral("Height"));
    Edit()->SetText(QStringLiteral("40"));
    EXPECT_NE(Button1->Height(), 40);

    // A pick-list row: its values in the edit, a double click steps to the next, from the last to the first.
    Current(QStringLiteral("Cursor"));
    EXPECT_EQ(Edit()->ButtonKind(), Inspect::ibkDropDown);
    ASSERT_GE(Edit()->Items()->Count(), 2);
    const Integer last = Edit()->Items()->Count() - 1;
    Edit()->SetText(Edit()->Items()->Strings(last));
    Inspector->ValueDblClick();
    EXPECT_EQ(Edit()->Text(), Edit()->Items()->Strings(0));
    Inspector->ValueDblClick();
    EXPECT_EQ(Edit()->Text(), Edit()->Items()->Strings(1));
    EXPECT_EQ(button2->Cursor(), Button1->Cursor());
    // Its list is painted by the editor; a plain row clears the hooks.
    EXPECT_TRUE(bool(Edit()->PaintListItemHook));
    Current(QStringLiteral("Enabled"));
    EXPECT_FALSE(bool(Edit()->PaintListItemHook));
    EXPECT_EQ(Edit()->Items()->Strings(0), QStringLiteral("False"));
    EXPECT_EQ(Inspector->CurrentButtonKind(), Inspect::ibkDropDown);
    Current(QStringLiteral("Font"));
    EXPECT_EQ(Inspector->CurrentButtonKind(), Inspect::ibkEllipsis);
    Current(QStringLiteral("Left"));
    EXPECT_EQ(Inspector->CurrentButtonKind(), Inspect::ibkNone);
    EXPECT_TRUE(Inspector->CurrentNumeric());
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorEditFixture, RefreshedRowsShowTheNewValue) {
    Inspector->SetSelection(Sel({Button1}));
    Current(QStringLiteral("Left"));
    Button1->SetLeft(37);
    Inspector->RefreshProperty(QStringLiteral("left"));
    EXPECT_EQ(Edit()->Text(), QStringLiteral("37"));
    Button1->SetTop(21);
    Inspector->RefreshProperty(QStringLiteral("Top"));
    EXPECT_EQ(Inspector->RowValue(Row(QStringLiteral("Top"))), QStringLiteral("21"));
    EXPECT_EQ(Edit()->Text(), QStringLiteral("37"));
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorEditFixture, ARememberedRowFarDownIsBroughtIntoView) {
    Inspector->SetSelection(Sel({Button1}));
    const Integer visible = Inspector->VisibleRowCount();
    ASSERT_GT(Inspector->RowCount(), visible + 2);
    Current(QStringLiteral("Width")); // near the end of a button's rows
    ASSERT_GE(Inspector->CurrentRow(), visible);
    Inspector->SetSelection(Sel({Label1}));
    Inspector->SetSelection(Sel({Button1}));
    EXPECT_EQ(Inspector->RowName(Inspector->CurrentRow()), QStringLiteral("Width"));
    EXPECT_GT(Inspector->TopRow(), 0);
    EXPECT_LE(Inspector->TopRow(), Inspector->CurrentRow());
    EXPECT_LT(Inspector->CurrentRow(), Inspector->TopRow() + Inspector->VisibleRowCount());
    // Nothing is shown: the edit is empty and has no size.
    Inspector->SetSelection(nullptr);
    EXPECT_EQ(Inspector->TopRow(), 0);
    EXPECT_EQ(Edit()->Width(), 0);
}

TEST_F(TInspectorEditFixture, AValueThatCannotBeReadShowsItsErrorInRowAndEdit) {
    auto *faulty = Construct<TFaulty>(Form);
    faulty->SetName(QStringLiteral("Faulty"));
    Inspector->SetSelection(Sel({faulty}));
    const Integer broken = Row(QStringLiteral("Broken"));
    EXPECT_EQ(Inspector->RowValue(broken), QStringLiteral("(sensor offline)"));
    EXPECT_NO_THROW(Inspector->SetCurrentRow(broken));
    EXPECT_EQ(Edit()->Text(), QStringLiteral("(sensor offline)"));
    EXPECT_NO_THROW(Inspector->Repaint());
    Inspector->SetSelection(nullptr);
}

TEST_F(TInspectorEditFixture, AnObjectFreedByItsOwnValueIsNotTouchedAgain) {
    // Applying to a freed object's row does nothing; the edit keeps what was typed until the rebuild.
    auto *doomed = Make<TButton>("Doomed");
    Inspector->SetSelection(Sel({doomed}));
    Current(QStringLiteral("Width"));
    doomed->Free();
    Edit()->SetText(QStringLiteral("50"));
    Inspector->ApplyEdit();
    Inspector->ValueDblClick();
    Inspector->RefreshProperty(QStringLiteral("Width"));
    Inspector->Repaint();
    Pump();
    EXPECT_EQ(Inspector->RowCount(), 0);
}

TEST_F(TInspectorEditFixture, AValueWrittenMarksTheActiveDesignedFormModified) {
    TFormDesigner designer(nullptr);
    designer.SetInspector(Inspector);
    TDesForm *designed = designer.NewForm(Application);
    auto *b = Construct<TButton>(designed);
    b->SetName(QStringLiteral("Button9"));
    b->SetParent(designed);
    designer.SetActiveRoot(designed);
    designer.SetModified(designed, false);
    designer.FocusComponent(b); // the form's hook pushes the selection to the linked inspector
    Pump();
    ASSERT_EQ(Inspector->SelectedObject(0), b);
    Current(QStringLiteral("Width"));
    Edit()->SetText(QStringLiteral("66"));
    Inspector->ApplyEdit();
    EXPECT_EQ(b->Width(), 66);
    EXPECT_TRUE(designer.IsModified(designed));
    // Freeing the shown control through the designer clears the inspector.
    designer.DeleteSelection();
    Pump();
    EXPECT_EQ(Inspector->RowCount(), 0);
    designed->Free();
    designer.SetInspector(nullptr);
}
