// The designer controller: settings, modules, names, modified state, commands and the inspector link.
#include "designer_fixture.h"

#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Drives a form designer through its public calls and checks what it then reports. Two tests take
// the shared fixture, unpopulated, because they need a shown form with its hook; the others make a
// bare designer and free it themselves. The order of the Free calls is part of what is tested,
// since designer, forms, modules and inspector must each drop their pointers to one another.
// Paints are counted by an event filter on the form's widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++Paints;
        // False lets the event go on to the widget, so counting does not suppress the painting.
        return false;
    }
};

TEST(FormDesigner, GridStepIsClampedAndOnlyAChangeRepaints) {
    TDesignFixture f(false);
    TPaintCounter counter;
    f.Form->Handle()->installEventFilter(&counter);
    struct Case {
        Integer Set, Stored;
    };
    // The step is held to 1..20 here: 0 and -5 become 1, 25 becomes 20. The 7 comes last because
    // the repaint check below starts from it.
    for (Case c : {Case{0, 1}, Case{-5, 1}, Case{25, 20}, Case{7, 7}}) {
        f.Designer->SetGridStep(c.Set);
        EXPECT_EQ(f.Designer->GridStep(), c.Stored) << c.Set;
    }
    // Delivers the paints still queued from the loop, which would otherwise be counted against the
    // calls below.
    Pump();
    counter.Paints = 0;
    f.Designer->SetGridStep(7);
    // This and the colour count as no change only because a new designer already draws its grid,
    // in black.
    f.Designer->SetDrawGrid(true);
    f.Designer->SetGridColor(clBlack);
    Pump();
    EXPECT_EQ(counter.Paints, 0);
    f.Designer->SetGridStep(8);
    // No Pump comes before this check, so the paint must arrive within SetGridStep itself; a
    // merely queued one would fail it.
    EXPECT_GT(counter.Paints, 0);
    f.Form->Handle()->removeEventFilter(&counter);
}

TEST(FormDesigner, UniqueModuleNameSkipsApplicationComponentsAndProjectNames) {
    auto *designer = new TFormDesigner(nullptr);
    auto *taken = new TComponent(Application);
    taken->SetName(QStringLiteral("form1"));
    designer->IsObjNameExist = [](QString Name) { return Name == QStringLiteral("Form2"); };
    // The component form1 rules out Form1, so case is ignored; the callback rules out Form2, which
    // leaves Form3.
    EXPECT_EQ(designer->UniqueModuleName(QStringLiteral("Form"), Application), QStringLiteral("Form3"));
    designer->IsObjNameExist = TIsObjNameExist();
    EXPECT_EQ(designer->UniqueModuleName(QStringLiteral("Form"), Application), QStringLiteral("Form2"));
    // Application outlives the test, so the name would stay taken for later ones.
    taken->Free();
    designer->Free();
}

TEST(FormDesigner, NewDataModuleStoresItsPlaceAndOpensAWhiteHostThere) {
    auto *designer = new TFormDesigner(nullptr);
    TDesForm *host = nullptr;
    TDataModule *module = nullptr;
    designer->NewDataModule(Application, host, module, 10, 20, 300, 200);
    ASSERT_TRUE(host && module);
    // The top is in the high word and the left in the low one: 20 * 65536 + 10 = 1310730.
    EXPECT_EQ(module->DesignInfo(), 20 * 65536 + 10);
    EXPECT_EQ(module->Name(), QStringLiteral("DataModule1"));
    EXPECT_EQ(host->Left(), 10);
    EXPECT_EQ(host->Top(), 20);
    EXPECT_EQ(host->Width(), 300);
    EXPECT_EQ(host->Height(), 200);
    EXPECT_EQ(host->Caption(), QStringLiteral("DataModule1"));
    EXPECT_EQ(host->Color(), clWhite);
    // The host is not a module of its own; the data module is.
    ASSERT_EQ(designer->Modules().size(), 1u);
    EXPECT_EQ(designer->Modules()[0], module);
    TDesignerHook *hook = TFormDesigner::HookOf(host);
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook->FDataModule, module);
    EXPECT_EQ(hook->CurrentComponent(), module);

    int destroyed = 0;
    designer->OnDestroyDesignObject = [&](TObject *Sender) {
        EXPECT_EQ(Sender, module);
        ++destroyed;
    };
    // The host goes first and must leave its module alive; only the module's end is reported,
    // hence one call.
    host->Free();
    module->Free();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(designer->Modules().empty());
    designer->Free();
}

TEST(FormDesigner, ModifiedStateWithAndWithoutAHook) {
    auto *designer = new TFormDesigner(nullptr);
    auto *plain = new TForm(nullptr, 0);
    // A form not made by the designer has no hook to hold the flag, so setting it is silently
    // ignored.
    EXPECT_FALSE(designer->IsModified(plain));
    designer->SetModified(plain, false);
    designer->SetModified(plain, true);
    EXPECT_FALSE(designer->IsModified(plain));
    plain->Free();

    TDesForm *form = designer->NewForm(Application);
    EXPECT_FALSE(designer->IsModified(form));
    designer->SetModified(form, true);
    EXPECT_TRUE(designer->IsModified(form));
    designer->SetModified(form, false);
    EXPECT_FALSE(designer->IsModified(form));
    // MarkModified marks the active root only.
    designer->MarkModified();
    // NewForm did not make the form the active root, so the mark reached nothing.
    EXPECT_FALSE(designer->IsModified(form));
    designer->SetActiveRoot(form);
    designer->MarkModified();
    EXPECT_TRUE(designer->IsModified(form));
    form->Free();
    EXPECT_EQ(designer->ActiveRoot(), nullptr);
    designer->Free();
}

TEST(FormDesigner, CommandsReachOnlyAnActiveRoot) {
    TDesignFixture f(false);
    auto *a = f.Add<TButton>(QStringLiteral("A"), f.Form, 10, 10, 30, 20);
    auto *b = f.Add<TButton>(QStringLiteral("B"), f.Form, 50, 40, 30, 20);
    auto *c = f.Add<TButton>(QStringLiteral("C"), f.Form, 90, 200, 30, 20);
    f.Hook->FSelection = NewSelectionList();
    for (TControl *x : {static_cast<TControl *>(a), static_cast<TControl *>(b), static_cast<TControl *>(c)})
        f.Hook->FSelection->Add(x);
    f.Hook->FCurrentControl = a;
    f.Designer->SetActiveRoot(nullptr);
    f.Designer->AlignSelection(7);
    EXPECT_EQ(b->Top(), 40);
    EXPECT_FALSE(f.Designer->ComponentSelected());
    f.Designer->SetActiveRoot(f.Form);
    f.Designer->AlignSelection(7 + 128); // only the low seven bits are the code
    // Code 7 spaces the tops evenly: A at 10 and C at 200 are the ends, so B goes to 105.
    EXPECT_EQ(b->Top(), 10 + (200 - 10) / 2);
    EXPECT_TRUE(f.Designer->ComponentSelected());
}

TEST(FormDesigner, InspectorLinkBothWays) {
    auto *designer = new TFormDesigner(nullptr);
    auto *first = new TRecordingInspector;
    auto *second = new TRecordingInspector;
    designer->SetInspector(first);
    EXPECT_EQ(first->Designer, designer);
    designer->SetInspector(second);
    EXPECT_EQ(first->Designer, nullptr);
    EXPECT_EQ(second->Designer, designer);
    // An inspector that goes is forgotten without being called.
    second->Free();
    EXPECT_EQ(designer->Inspector(), nullptr);
    designer->SetInspector(first);
    designer->Free();
    // The dying designer clears the link in the inspector, which can then be freed after it.
    EXPECT_EQ(first->Designer, nullptr);
    first->Free();
}

} // namespace
