/*
 * Checks how components own, name, find and notify one another, along with the class registry, the
 * list of root components and destroy notices. Most notification tests build a small tree of
 * TLogComponent objects, clear the shared log, insert or free something and compare the log line
 * by line, which fixes both who is told and in what order. Freeing an owner frees what it owns, so
 * the tests release only the tops of their trees, besides the components whose removal they study.
 * The later tests add owners and listeners that raise, an owner that frees its components itself,
 * and owners with many components.
 */
#include "test_components.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Logs its own destruction and every notification it receives into a shared log.
class TLogComponent : public TComponent {
    QV_OBJECT(TLogComponent, TComponent)
public:
    explicit TLogComponent(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    ~TLogComponent() override { Log() << QStringLiteral("free ") + Name(); }
    // One list serves all instances, so lines from different components stay in the order they
    // happened. It also lives on between tests, which is why each clears it before the step it
    // measures.
    static QStringList &Log() {
        static QStringList log;
        return log;
    }
    using TComponent::FreeNotification;

protected:
    // The base class runs first and passes the notice on to the listeners among the owned
    // components. The line for this component is therefore written after theirs, which is why the
    // owner comes last in the expected logs.
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        Log() << QStringLiteral("%1: %2 %3")
                     .arg(Name(), Operation == opInsert ? QStringLiteral("insert") : QStringLiteral("remove"),
                          AComponent->Name());
    }
};

} // namespace

QV_CLASS_IMPL(TLogComponent)

namespace {

// The name is set only after construction, so the insert notice reaches the owner while the
// newcomer still has none and the log reads "insert " with nothing after it. Without an owner, the
// caller has to free the result.
TLogComponent *Make(TComponent *owner, const char *name) {
    auto *c = Construct<TLogComponent>(owner);
    c->SetName(QString::fromLatin1(name));
    return c;
}

TEST(Component, OwnerFreesOwnedInReverseOrderAndLeavesOwner) {
    TLogComponent::Log().clear();
    auto *owner = Make(nullptr, "Owner");
    auto *a = Make(owner, "A");
    Make(owner, "B");
    Make(owner, "C");
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(a->Owner(), owner);
    EXPECT_EQ(owner->Components(2)->Name(), QStringLiteral("C"));
    EXPECT_EQ(a->ComponentIndex(), 0);

    // A component freed on its own leaves its owner's list, so B moves up to index 0 and the owner
    // does not free A a second time.
    a->Free();
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0)->Name(), QStringLiteral("B"));

    TLogComponent::Log().clear();
    owner->Free();
    // The owner's own destructor body runs first, then its components go, last first.
    const QStringList expected = {"free Owner", "free C", "free B"};
    EXPECT_EQ(TLogComponent::Log(), expected);
}

TEST(Component, InsertAndRemoveReachTheOwnerAndTheComponentsThatAsked) {
    auto *owner = Make(nullptr, "Owner");
    auto *a = Make(owner, "A");
    Make(owner, "Deaf");
    // The first flag asks for inserts, the second for removals. Deaf asks for neither and so is
    // missing from all the logs below.
    a->HearSiblings(true, true);
    auto *late = Make(owner, "Late");
    late->HearSiblings(false, true); // removals only
    TLogComponent::Log().clear();
    auto *b = Make(owner, "B");
    // The insert notice comes after construction (the newcomer is not named yet), through the owner, to the
    // components that asked for inserts.
    EXPECT_EQ(TLogComponent::Log(), QStringList({"A: insert ", "Owner: insert "}));
    TLogComponent::Log().clear();
    b->Free();
    // Newest first among the listeners.
    EXPECT_EQ(TLogComponent::Log(), QStringList({"free B", "Late: remove B", "A: remove B", "Owner: remove B"}));

    // Moving a listener in the owner's list moves it among the listeners.
    late->SetComponentIndex(0);
    TLogComponent::Log().clear();
    Make(owner, "C")->Free();
    // Late now stands before A, and listeners are told from the back of the list, so A comes
    // first. Late is missing from the insert because it asked for removals only.
    EXPECT_EQ(TLogComponent::Log(), QStringList({"A: insert ", "Owner: insert ", "free C", "A: remove C",
                                                 "Late: remove C", "Owner: remove C"}));

    // A listener that leaves for another owner hears this one no more.
    auto *other = Make(nullptr, "Other");
    // Inserting into a new owner takes the component away from the old one; no separate removal is
    // needed.
    other->InsertComponent(a);
    TLogComponent::Log().clear();
    Make(owner, "D")->Free();
    EXPECT_EQ(TLogComponent::Log(), QStringList({"Owner: insert ", "free D", "Late: remove D", "Owner: remove D"}));
    // ...and hears its new siblings.
    TLogComponent::Log().clear();
    Make(other, "E");
    EXPECT_EQ(TLogComponent::Log(), QStringList({"A: insert ", "Other: insert "}));
    other->Free();
    owner->Free();
}

TEST(Component, ANestedListenerHearsOfItsOwnersSiblings) {
    auto *form = Make(nullptr, "Form");
    auto *frame = Make(form, "Frame");
    auto *inner = Make(frame, "Inner");
    Make(frame, "InnerDeaf");
    // Inner is owned by the frame, not by the form, so the form can reach it only through the
    // frame.
    inner->HearSiblings(false, true);
    auto *x = Make(form, "X");
    TLogComponent::Log().clear();
    x->Free();
    // The frame asked on behalf of Inner and passes it on.
    EXPECT_EQ(TLogComponent::Log(),
              QStringList({"free X", "Inner: remove X", "Frame: remove X", "Form: remove X"}));
    // A free-notification pair between siblings makes the holder hear removals through the owner.
    auto *target = Make(form, "Target");
    auto *holder = Make(form, "Holder");
    target->FreeNotification(holder);
    TLogComponent::Log().clear();
    target->Free();
    // Only the presence of the line is checked here, not its place in the log.
    EXPECT_TRUE(TLogComponent::Log().contains(QStringLiteral("Holder: remove Target")));
    TLogComponent::Log().clear();
    form->Free();
}

// The source and the listener have different owners, so no owner could carry the notice; only the
// subscription made by FreeNotification does.
TEST(Component, FreeNotificationReachesListenersOfOtherOwners) {
    auto *form1 = Make(nullptr, "Form1");
    auto *form2 = Make(nullptr, "Form2");
    auto *src = Make(form1, "Src");
    auto *listener = Make(form2, "Listener");
    src->FreeNotification(listener);
    EXPECT_TRUE(src->ComponentState().Contains(csFreeNotification));

    TLogComponent::Log().clear();
    src->Free();
    EXPECT_TRUE(TLogComponent::Log().contains(QStringLiteral("Listener: remove Src")));
    // Once the source has gone, the listener's side of the pair is cleared as well, so neither
    // keeps a pointer to the other.
    EXPECT_FALSE(listener->ComponentState().Contains(csFreeNotification));

    // Removed subscription: no notice.
    auto *src2 = Make(form1, "Src2");
    src2->FreeNotification(listener);
    src2->RemoveFreeNotification(listener);
    TLogComponent::Log().clear();
    src2->Free();
    EXPECT_FALSE(TLogComponent::Log().contains(QStringLiteral("Listener: remove Src2")));

    // Freeing the listener first unsubscribes it both ways (no dangling notice later).
    auto *src3 = Make(form1, "Src3");
    src3->FreeNotification(listener);
    // The listener goes while still subscribed. If src3 kept its pointer, freeing src3 below would
    // call into a destroyed object.
    listener->Free();
    TLogComponent::Log().clear();
    src3->Free();
    form1->Free();
    form2->Free();
}

TEST(Component, OwnerFreeingItsComponentsTellsSiblingsThatListen) {
    auto *owner = Make(nullptr, "Owner");
    auto *holder = Make(owner, "Holder");
    auto *quitter = Make(owner, "Quitter");
    auto *target = Make(owner, "Target"); // freed before the holder: the owner frees last first
    target->FreeNotification(holder);
    // A second listener that gives up, and a sibling freed on its own, must not make the target forget the first.
    target->FreeNotification(quitter);
    // Quitter gives up its own subscription only; the flag checked below shows that the target
    // still has a listener.
    target->RemoveFreeNotification(quitter);
    Make(owner, "Other")->Free();
    EXPECT_TRUE(target->ComponentState().Contains(csFreeNotification));

    TLogComponent::Log().clear();
    owner->Free();
    const QStringList &log = TLogComponent::Log();
    const auto told = log.indexOf(QStringLiteral("Holder: remove Target"));
    // indexOf gives -1 for a missing line, and -1 would pass the comparison below, so the line's
    // presence is settled first.
    ASSERT_GE(told, 0) << log.join(QStringLiteral("; ")).toStdString();
    // When the owner frees its components, the holder hears of the target before the target's own
    // destructor body runs. It can thus drop its pointer while the object is still whole.
    EXPECT_LT(told, log.indexOf(QStringLiteral("free Target")));
}

// The two components have different roots, so the link must be cleared across owners. A bare
// delete has to do the same as Free, and root2 must not delete b again afterwards.
TEST(Component, ReferenceClearedWhenTargetFreedWithBareDelete) {
    auto *root1 = new TTestRoot();
    auto *root2 = new TTestRoot();
    auto *a = Construct<TTestComponent>(root1);
    auto *b = Construct<TTestComponent>(root2);
    a->SetLink(b);
    delete b;
    EXPECT_EQ(a->Link(), nullptr);
    delete root1;
    delete root2;
}

// error is the exact message expected when ok is false; it is not looked at when the rename
// succeeds.
struct RenameCase {
    const char *name;
    bool ok;
    const char *error;
};

// Each row renames a fresh component beside one called Edit1. An empty name is allowed, letters
// outside the Latin alphabet are not, and a clash is found without regard to case.
TEST(Component, RenameValidation) {
    const RenameCase cases[] = {
        {"Button1", true, ""},
        {"_x9", true, ""},
        {"", true, ""},
        {"1abc", false, "Component name \"1abc\" is not a valid identifier"},
        {"a b", false, "Component name \"a b\" is not a valid identifier"},
        {"Ёж", false, "Component name \"Ёж\" is not a valid identifier"},
        {"edit1", false, "A component named edit1 already exists"},
        {"EDIT1", false, "A component named EDIT1 already exists"},
        {"RefusedName", false, "Rename refused"},
    };
    TTestRoot root;
    auto *edit = Construct<TTestComponent>(&root);
    edit->SetName(QStringLiteral("Edit1"));
    for (const auto &c : cases) {
        auto *x = Construct<TTestComponent>(&root);
        x->SetName(QStringLiteral("Old"));
        // One of the names holds Cyrillic letters, so the bytes must be read as UTF-8.
        const QString name = QString::fromUtf8(c.name);
        try {
            x->SetName(name);
            // Reaching this line means that nothing was raised, so a row that should have failed
            // is caught here.
            EXPECT_TRUE(c.ok) << c.name;
            EXPECT_EQ(x->Name(), name);
        } catch (const EComponentError &e) {
            EXPECT_FALSE(c.ok) << c.name;
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
            // A refused rename leaves the former name in place.
            EXPECT_EQ(x->Name(), QStringLiteral("Old"));
        }
        // Frees the name for the next row, which starts with "Old" again.
        x->Free();
    }
    // A case-only change of one's own name is no clash; the owner was asked.
    root.Renames.clear();
    edit->SetName(QStringLiteral("EDIT1"));
    EXPECT_EQ(edit->Name(), QStringLiteral("EDIT1"));
    EXPECT_EQ(root.Renames, std::vector<QString>({QStringLiteral("Edit1->EDIT1")}));
}

TEST(Component, FindComponentAndIndex) {
    TTestRoot root;
    auto *a = Construct<TTestComponent>(&root);
    auto *b = Construct<TTestComponent>(&root);
    a->SetName(QStringLiteral("Alpha"));
    b->SetName(QStringLiteral("Beta"));
    EXPECT_EQ(root.FindComponent(QStringLiteral("alpha")), a);
    EXPECT_EQ(root.FindComponent(QStringLiteral("BETA")), b);
    // An empty name finds nothing, instead of the first unnamed component.
    EXPECT_EQ(root.FindComponent(QString()), nullptr);
    EXPECT_EQ(root.FindComponent(QStringLiteral("Gamma")), nullptr);
    // Moving b to the front pushes a from index 0 to 1.
    b->SetComponentIndex(0);
    EXPECT_EQ(root.Components(0), b);
    EXPECT_EQ(a->ComponentIndex(), 1);
    EXPECT_THROW(root.Components(5), EListError);
}

TEST(Component, DesigningIsInheritedAndMoves) {
    TTestRoot root;
    auto *a = Construct<TTestComponent>(&root);
    // By default the change reaches the components already owned; the one created afterwards picks
    // the state up from its owner.
    root.SetDesigning(true);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    auto *b = Construct<TTestComponent>(&root);
    EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
    // The second argument limits the change to the root itself, so a stays in design mode.
    root.SetDesigning(false, false);
    EXPECT_FALSE(root.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));

    TTestRoot other;
    // Moving a takes it out of the first root, which is left with b alone.
    other.InsertComponent(a);
    EXPECT_EQ(a->Owner(), &other);
    EXPECT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(other.ComponentCount(), 1);
}

TEST(Component, InsertComponentRefusesDuplicateName) {
    TTestRoot root, other;
    auto *a = Construct<TTestComponent>(&root);
    a->SetName(QStringLiteral("Same"));
    auto *b = Construct<TTestComponent>(&other);
    b->SetName(QStringLiteral("same"));
    // The names differ only in case, which still counts as a clash. The check comes before the
    // move, so b remains with its old owner and is not left without one.
    EXPECT_THROW(root.InsertComponent(b), EComponentError);
    EXPECT_EQ(b->Owner(), &other);
}

TEST(Component, DesignInfoHoldsLeftAndTopUnsigned) {
    // 40000 does not fit a signed 16-bit number; read back as one it would be 40000 - 65536 =
    // -25536.
    const Integer info = TComponent::MakeDesignInfo(40000, 12);
    EXPECT_EQ(TComponent::DesignLeft(info), 40000);
    EXPECT_EQ(TComponent::DesignTop(info), 12);
    TTestComponent c;
    c.SetDesignInfo(info);
    EXPECT_EQ(c.DesignInfo(), info);
}

// Classes are found by name at run time, without regard to case, and objects are made from the
// class found. GetClass answers a missing name with nullptr, while FindClass raises.
TEST(Component, VirtualConstructorAndRegistry) {
    RegisterTestClasses();
    EXPECT_EQ(GetClass(QStringLiteral("ttestcomponent")), TTestComponent::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TNoSuchClass")), nullptr);
    try {
        FindClass(QStringLiteral("TNoSuchClass"));
        FAIL();
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class TNoSuchClass not found"));
    }
    TTestRoot root;
    // The variable is a plain TComponent pointer, so the checks below show that the object really
    // has the class looked up, with that class's parent, and that it went to the given owner.
    TComponent *c = NewComponent(FindClass(QStringLiteral("TTestControl")), &root);
    EXPECT_EQ(c->ClassType(), TTestControl::ClassInfo());
    EXPECT_NE(c->ClassType(), TTestComponent::ClassInfo());
    EXPECT_TRUE(c->InheritsFrom(TTestComponent::ClassInfo()));
    EXPECT_TRUE(c->Is<TComponent>());
    EXPECT_FALSE(c->InheritsFrom(TCollection::ClassInfo()));
    EXPECT_EQ(c->ClassName(), QStringLiteral("TTestControl"));
    EXPECT_EQ(c->ClassParent(), TTestComponent::ClassInfo());
    EXPECT_EQ(c->Owner(), &root);
    EXPECT_EQ(static_cast<TTestControl *>(c)->IntValue, 5);

    // Not a component class: no component constructor.
    EXPECT_THROW(NewComponent(TTestSub::ClassInfo(), nullptr), EInvalidOperation);
    // This object has no owner to free it, so the smart pointer does.
    std::unique_ptr<TObject> sub(NewObject(TTestSub::ClassInfo()));
    EXPECT_EQ(sub->ClassType(), TTestSub::ClassInfo());

    try {
        RegisterClassAlias(TTestRoot::ClassInfo(), QStringLiteral("TDupName"));
        RegisterClass(TTestSub::ClassInfo()); // again: nothing happens
        // Same name, but another class object. That is what counts as a clash, while registering
        // the same class object twice is accepted.
        static const TMetaClass impostor("TTestSub", TObject::ClassInfo(), nullptr, nullptr, nullptr, nullptr,
                                         nullptr);
        RegisterClass(&impostor);
        FAIL();
    } catch (const EFilerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A class named TTestSub already exists"));
    }
    EXPECT_EQ(GetClass(QStringLiteral("tdupname")), TTestRoot::ClassInfo());
    // Unregistering drops the class together with its alias, so neither name is found afterwards.
    UnRegisterClass(TTestRoot::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TDupName")), nullptr);
    EXPECT_EQ(GetClass(QStringLiteral("TTestRoot")), nullptr);
    // The registry is shared with other tests, so the class is put back under its own name.
    RegisterClass(TTestRoot::ClassInfo());
    EXPECT_EQ(GetClass(QStringLiteral("TTestRoot")), TTestRoot::ClassInfo());
}

// Roots have no owner to keep their names apart, so a global list does. A free name comes back
// unchanged and a taken one gets the first free number: with Form1 and Form1_1 present, FORM1
// becomes FORM1_2, keeping the case it was asked in.
TEST(Component, GlobalRootsAndUniqueNames) {
    TTestRoot dm, form;
    dm.SetName(QStringLiteral("DataModule1"));
    form.SetName(QStringLiteral("Form1"));
    AddRootComponent(&dm);
    AddRootComponent(&form);
    EXPECT_EQ(FindGlobalComponent(QStringLiteral("datamodule1")), &dm);
    EXPECT_EQ(FindGlobalComponent(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(UniqueRootName(QStringLiteral("Form2")), QStringLiteral("Form2"));
    EXPECT_EQ(UniqueRootName(QStringLiteral("Form1")), QStringLiteral("Form1_1"));
    TTestRoot second;
    second.SetName(QStringLiteral("Form1_1"));
    AddRootComponent(&second);
    EXPECT_EQ(UniqueRootName(QStringLiteral("FORM1")), QStringLiteral("FORM1_2"));
    // The component passed as second argument is left out of the comparison, so a root does not
    // clash with its own name.
    EXPECT_EQ(UniqueRootName(QStringLiteral("Form1"), &form), QStringLiteral("Form1"));
    // The roots are local objects, so they are taken off the global list before they go out of
    // scope. The count of 0 also shows that nothing else was left on it.
    RemoveRootComponent(&second);
    RemoveRootComponent(&form);
    RemoveRootComponent(&dm);
    EXPECT_EQ(RootComponentCount(), 0);
}

// A failed Assign names both classes in its message, with nil standing for a null source. A name
// path is built from the owner's name, the property and, for an item, its index in brackets.
TEST(Persistent, AssignErrorAndNamePath) {
    TTestSub sub;
    TStringList list;
    try {
        sub.Assign(&list);
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TStringList to a TTestSub"));
    }
    try {
        sub.Assign(nullptr);
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a nil to a TTestSub"));
    }
    TTestRoot root;
    root.SetName(QStringLiteral("Form1"));
    auto *c = Construct<TTestComponent>(&root);
    c->SetName(QStringLiteral("Grid"));
    EXPECT_EQ(c->GetNamePath(), QStringLiteral("Grid"));
    auto *item = static_cast<TTestItem *>(c->Items()->Add());
    c->Items()->Add();
    EXPECT_EQ(c->Items()->GetNamePath(), QStringLiteral("Grid.Items"));
    EXPECT_EQ(c->Items()->Items(1)->GetNamePath(), QStringLiteral("Grid.Items[1]"));
    // An item with no caption shows the name of its class instead.
    EXPECT_EQ(item->DisplayName(), QStringLiteral("TTestItem"));
}

TEST(Persistent, DestroyNoticesComeOnceBeforeTheObjectGoes) {
    TTestComponent c;
    auto *item = c.Items()->Add();
    int told = 0;
    Integer countWhenTold = -1;
    // The address given first is the key of the registration; RemoveDestroyNotice finds the entry
    // by it, as the second listener shows.
    item->AddDestroyNotice(&told, [&](TPersistent *p) {
        ++told;
        EXPECT_EQ(p, item);
        countWhenTold = c.Items()->Count();
    });
    int other = 0;
    item->AddDestroyNotice(&other, [&](TPersistent *) { ++other; });
    item->RemoveDestroyNotice(&other);
    c.Items()->Delete(0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(other, 0);
    // The count is still 1 at the time of the notice, so a listener is told while the item is in
    // its collection.
    EXPECT_EQ(countWhenTold, 1);

    int subTold = 0;
    {
        // The object is destroyed by leaving its scope, without Free or a collection, and the
        // notice still comes once.
        TTestSub sub;
        sub.AddDestroyNotice(&subTold, [&](TPersistent *) { ++subTold; });
    }
    EXPECT_EQ(subTold, 1);
}

} // namespace

namespace {

// An owner whose rename check raises when a component leaves, and a listener that raises when told.
class TGrumpyRoot : public TTestRoot {
public:
    bool grumpy = false;

protected:
    // A component that leaves is reported with an empty new name, and only that case raises, only
    // while grumpy is set. Other renames go through the usual checks.
    void ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName) override {
        if (grumpy && NewName.isEmpty())
            throw EComponentError(QStringLiteral("no"));
        TTestRoot::ValidateRename(AComponent, CurName, NewName);
    }
};

TEST(Component, RaisingOwnersAndListenersDoNotAbortDestruction) {
    TGrumpyRoot root;
    auto *a = Construct<TTestComponent>(&root);
    // Set only now, so that the component above is created normally.
    root.grumpy = true;
    delete a; // a destructor that threw would end the program
    EXPECT_EQ(root.ComponentCount(), 0);

    auto *sub = new TTestSub();
    int told = 0;
    // The raising listener is registered first, so the count of 1 below shows that the other one
    // is still told after the exception.
    sub->AddDestroyNotice(sub, [](TPersistent *) { throw Exception(QStringLiteral("boom")); });
    sub->AddDestroyNotice(&told, [&told](TPersistent *) { ++told; });
    sub->Free();
    EXPECT_EQ(told, 1);
}

} // namespace

namespace {

// Frees its own components in its destructor, the way a windowed control deletes the controls it holds.
class TSelfFreeingOwner : public TLogComponent {
    QV_OBJECT(TSelfFreeingOwner, TLogComponent)
public:
    explicit TSelfFreeingOwner(TComponent *AOwner = nullptr) : TLogComponent(AOwner) {}
    ~TSelfFreeingOwner() override {
        // Puts the owner into its destroying state before the first component goes, so that the
        // removals below are handled as part of its own end.
        Destroying();
        // The count is read again on each turn, because every Free shortens the list. Taking the
        // last one each time gives the same last-first order as the base class.
        while (ComponentCount() > 0)
            Components(ComponentCount() - 1)->Free();
    }
};

} // namespace

QV_CLASS_IMPL(TSelfFreeingOwner)

TEST(Component, WhoHearsAnInsertAndARemoval) {
    TLogComponent::Log().clear();
    auto *owner = Construct<TSelfFreeingOwner>(nullptr);
    owner->SetName(QStringLiteral("Owner"));
    auto *a = Make(owner, "A");
    auto *b = Make(owner, "B");
    Make(owner, "C");
    // The subscription concerns B only, but it also makes A a listener among its siblings, so the
    // removal of D below reaches A too.
    b->FreeNotification(a); // A keeps a pointer to B
    TLogComponent::Log().clear();
    Make(owner, "D");
    // An insert: the owner; none of its components asked for inserts.
    EXPECT_EQ(TLogComponent::Log(), QStringList({"Owner: insert "}));
    TLogComponent::Log().clear();
    owner->FindComponent(QStringLiteral("D"))->Free();
    // A removal while the owner lives: the owner and A, which listens to a sibling (and so hears every removal).
    EXPECT_EQ(TLogComponent::Log(), QStringList({"free D", "A: remove D", "Owner: remove D"}));
    TLogComponent::Log().clear();
    // Here the components go inside the outermost destructor body, before the base class writes
    // its own line. "free Owner" therefore comes last, whereas with a plain TLogComponent it comes
    // first.
    owner->Free();
    // While the owner goes: a component nobody listens to is told to the owner only; one that A listens to is
    // told to A as well.
    EXPECT_EQ(TLogComponent::Log(), QStringList({"free C", "Owner: remove C", "free B", "A: remove B", "Owner: remove B",
                                                 "free A", "Owner: remove A", "free Owner"}));
}

TEST(Component, FindComponentByNameInALargeOwner) {
    // Past the size where the owner keeps an index of names: finding, renaming, removing and clashing.
    auto *owner = Construct<TComponent>(nullptr);
    std::vector<TComponent *> made;
    // A hundred names, each unique, so that a wrong match cannot pass by chance.
    for (int i = 0; i < 100; ++i) {
        made.push_back(Construct<TComponent>(owner));
        made.back()->SetName(QStringLiteral("Item%1").arg(i));
    }
    EXPECT_EQ(owner->FindComponent(QStringLiteral("item42")), made[42]); // letters compare without case
    EXPECT_EQ(owner->FindComponent(QStringLiteral("Item100")), nullptr);
    // A rename has to do two things to the lookup: forget the old name and learn the new one. Both
    // are checked.
    made[42]->SetName(QStringLiteral("Renamed"));
    EXPECT_EQ(owner->FindComponent(QStringLiteral("Item42")), nullptr);
    EXPECT_EQ(owner->FindComponent(QStringLiteral("RENAMED")), made[42]);
    // A refused rename must leave the lookup and the component alone, so Item43 keeps its name.
    EXPECT_THROW(made[43]->SetName(QStringLiteral("renamed")), EComponentError);
    EXPECT_EQ(made[43]->Name(), QStringLiteral("Item43"));
    made[7]->Free();
    EXPECT_EQ(owner->FindComponent(QStringLiteral("Item7")), nullptr);
    auto *again = Construct<TComponent>(owner);
    again->SetName(QStringLiteral("Item7")); // the name is free again
    EXPECT_EQ(owner->FindComponent(QStringLiteral("Item7")), again);
    auto *other = Construct<TComponent>(nullptr);
    auto *moved = made[50];
    // The name has to move along with the component: the old owner forgets it and the new one
    // finds it.
    other->InsertComponent(moved);
    EXPECT_EQ(owner->FindComponent(QStringLiteral("Item50")), nullptr);
    EXPECT_EQ(other->FindComponent(QStringLiteral("Item50")), moved);
    made[51]->SetName(QString()); // unnamed components are not found by the empty name
    EXPECT_EQ(owner->FindComponent(QString()), nullptr);
    other->Free();
    owner->Free();
}

TEST(Component, AnOwnerBeingDestroyedStillListsItsComponentsInOrder) {
    // Its components may go in any order while it is being destroyed; whoever reads the list meanwhile sees only
    // those still there, in their order.
    auto *owner = Construct<TComponent>(nullptr);
    std::vector<TComponent *> made;
    for (int i = 0; i < 6; ++i) {
        made.push_back(Construct<TComponent>(owner));
        made.back()->SetName(QStringLiteral("C%1").arg(i));
    }
    // Called by hand, so that the owner stays in its destroying state while the test frees
    // components and reads the list in between.
    owner->Destroying();
    made[1]->Free();
    made[3]->Free();
    // C1 and C3 are gone, so C0, C2, C4 and C5 remain. The gaps must not show: C4 reports index 2,
    // its place among those left and not its original 4.
    ASSERT_EQ(owner->ComponentCount(), 4);
    EXPECT_EQ(owner->Components(0), made[0]);
    EXPECT_EQ(owner->Components(1), made[2]);
    EXPECT_EQ(owner->Components(3), made[5]);
    EXPECT_EQ(made[4]->ComponentIndex(), 2);
    EXPECT_EQ(owner->FindComponent(QStringLiteral("C3")), nullptr);
    EXPECT_EQ(owner->FindComponent(QStringLiteral("C4")), made[4]);
    // Removing from the end and then from the front leaves C2 and C4, still in that order.
    made[5]->Free(); // the last one, then one in front
    made[0]->Free();
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), made[2]);
    EXPECT_EQ(owner->Components(1), made[4]);
    // Frees the two that are left. Those freed above must not be touched again.
    owner->Free();
}
