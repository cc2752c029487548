// The classes module: class-library objects created, used and freed by scripts; RTTI and owned components by name.
#include "tests/platform/script/ScriptTestUtil.h"

#include "platform/classes/Classes.h"
#include "platform/scriptlib/ScriptClasses.h"

#include <gtest/gtest.h>

namespace {

// The printed values follow the list step by step. Sorting puts 'a' at index 0 of 2 items.
// Deleting index 1 of x,y,z leaves x,z. Setting Values['k'] appends the item k=v at index 2, so
// 'z' stays at index 1 and 'x' at 0. After the upper-casing loop Strings[0] is X and Names[2] is
// K, giving XK. Sorted goes back to False before CommaText because the later indexes rely on
// insertion order.
TEST(ScriptClasses, StringListFromScript) {
    ScriptRun run(QStringLiteral(
        "var L: TStringList; i: Integer; begin L := TStringList.Create; try L.Add('b'); L.Add('a'); L.Sorted := "
        "True; Print(L[0]); Print(L.Count); L.Clear; L.Sorted := False; L.CommaText := 'x,y,z'; L.Delete(1); Print(L.CommaText); "
        "L.Values['k'] := 'v'; Print(L.Values['k']); Print(L.IndexOf('z')); if L.Find('x', i) then Print(i); "
        "for i := 0 to L.Count - 1 do L[i] := UpperCase(L[i]); Print(L.Strings[0] + L.Names[2]) finally L.Free end "
        "end."));
    EXPECT_EQ(run.Run(), QStringLiteral("a|2|x,z|v|1|0|XK"));
}

TEST(ScriptClasses, StringListErrorsAreScriptExceptions) {
    // Index 3 is read on an empty list. The script's own handler matches the exception by class,
    // so Run returns the printed message without the "!" and class name it puts before an uncaught
    // exception.
    ScriptRun run(QStringLiteral("var L: TStringList; begin L := TStringList.Create; try Print(L[3]) except on E: "
                                 "EStringListError do Print(E.Message) end; L.Free end."));
    EXPECT_EQ(run.Run(), QStringLiteral("List index out of bounds (3)"));
}

// A named component can be reached as a member of its owner, both as C.Child and as plain Child
// inside the with block. D is not freed by the script: C owns it, so C.Free destroys both.
TEST(ScriptClasses, ComponentsPublishedPropertiesAndOwnedComponents) {
    ScriptRun run(QStringLiteral(
        "var C, D: TComponent; begin C := TComponent.Create(nil); C.Name := 'Root'; D := TComponent.Create(C); "
        "D.Name := 'Child'; D.Tag := 5; Print(C.ComponentCount); Print(C.Components[0].Name); Print(C.Child.Tag); "
        "Print(C.FindComponent('Child') = D); Print(D.Owner.Name); Print(D is TPersistent); Print(D.ClassName); "
        "with C do Print(Child.Name); C.Free end."));
    EXPECT_EQ(run.Run(), QStringLiteral("1|Child|5|True|Root|True|TComponent|Child"));
}

TEST(ScriptClasses, LiveObjectsRegisteredByTheEngine) {
    // The root lives on the stack and owns the child, so the child needs no delete. The root is
    // declared before the script run and therefore outlives the script that refers to it.
    TComponent root;
    root.SetName(QStringLiteral("MainForm"));
    auto *child = new TComponent(&root);
    child->SetName(QStringLiteral("Button1"));
    ScriptRun run(QStringLiteral("begin MainForm.Button1.Tag := 42; Print(MainForm.Button1.Tag); "
                                 "Print(MainForm.ComponentCount) end."));
    // The object has to be registered before Run, because the script text uses MainForm without
    // declaring it and Run compiles first.
    run.Script->AddObject(QStringLiteral("MainForm"), static_cast<TObject *>(&root));
    EXPECT_EQ(run.Run(), QStringLiteral("42|1"));
    // Reading the tag from C++ shows that the script changed the live object itself, not a copy.
    EXPECT_EQ(child->Tag(), 42);
}

// The nil entry counts as an item, hence 2 before Delete(1) and 1 after it. The cast of L[0]
// yields the same object as S, so the 'q' added through the list is seen in S[0]. The list does
// not own what it holds, so the script frees S and L separately.
TEST(ScriptClasses, ListAndCollection) {
    ScriptRun run(QStringLiteral(
        "var L: TList; S: TStringList; begin L := TList.Create; S := TStringList.Create; L.Add(S); L.Add(nil); "
        "Print(L.Count); Print(L.IndexOf(S)); TStringList(L[0]).Add('q'); Print(S[0]); L.Delete(1); Print(L.Count); "
        "S.Free; L.Free end."));
    EXPECT_EQ(run.Run(), QStringLiteral("2|0|q|1"));
}

} // namespace

namespace {

TEST(ScriptClasses, LateBindingOfRegisteredClassLibraryClasses) {
    // TOwnedCollection is in the class registry but not registered with the script: with late binding of classes
    // it is taken from the registry, with its parent as ancestor.
    RegisterClass(TOwnedCollection::ClassInfo());
    // X stays nil, so the branch with X.Count is compiled but not executed. The name Count still
    // has to resolve on the late-bound class for the program to compile.
    const QString text = QStringLiteral("var X: TOwnedCollection; begin if X <> nil then Print(X.Count) else "
                                        "Print('nil') end.");
    ScriptRun off(text);
    EXPECT_FALSE(off.Compile());
    EXPECT_EQ(off.Script->ErrorMsg, QStringLiteral("Unknown type: 'TOwnedCollection'"));
    ScriptRun on(text);
    // The flag must be set before Run, since the type name is looked up during compilation. The
    // run above leaves it at its default and fails to compile with the same text.
    on.Script->UseClassLateBinding = true;
    EXPECT_EQ(on.Run(), QStringLiteral("nil"));
    // The lookup comes after Run because compiling the script is what brings the class in. The
    // assertion stops the test before a null result could be dereferenced.
    TfsClassVariable *k = on.Script->FindClass(QStringLiteral("TOwnedCollection"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->AncestorName(), QStringLiteral("TCollection"));
}

} // namespace

#include "platform/script/ScriptVariant.h"

namespace {

TEST(ScriptVariants, RoundTripAtTheApiBoundary) {
    TStringList list;
    // One value for each kind that crosses the boundary: empty, null, boolean, integer, a 64-bit
    // integer, float, non-Latin text and an object. 1 shifted left by 40 does not fit in 32 bits,
    // so a conversion that narrows integers would change its text.
    const Variant in[] = {Variant(), Null(), Variant(true), Variant(42), Variant(static_cast<long long>(1) << 40),
                          Variant(2.5), Variant(QStringLiteral("Привет")), Variant(static_cast<TObject *>(&list))};
    for (const Variant &v : in) {
        const Variant back = fsToVariant(fsFromVariant(v));
        EXPECT_EQ(back.Type(), v.Type());
        // The type is compared for each value, but the text only where there is one to compare;
        // empty, null and object values are left out.
        if (!v.IsEmpty() && !v.IsNull() && v.Type() != varObject) {
            EXPECT_EQ(back.AsString(), v.AsString());
        }
    }
    // A script array becomes a variant array and back; an object keeps its registered class.
    TfsValue a = fsFromVariant(VarArrayOf({Variant(1), Variant(QStringLiteral("x"))}));
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.ArrayData()->Items()[1].AsString(), QStringLiteral("x"));
    const Variant va = fsToVariant(a);
    EXPECT_TRUE(va.IsArray());
    EXPECT_EQ(va.GetElement({0}).AsInteger(), 1);
    TfsValue o = fsFromVariant(Variant(static_cast<TObject *>(&list)));
    ASSERT_NE(o.ObjectClass(), nullptr);
    EXPECT_EQ(o.ObjectClass()->Name(), QStringLiteral("TStringList"));
}

} // namespace

#include "platform/vcl/Dialogs.h"

namespace {

TEST(ScriptDialogs, DialogFunctionsGoThroughTheWindowLayer) {
    QStringList seen;
    // The hook answers dialogs in place of a user and records each request's text. It captures a
    // local by reference, so the previous hook is kept here and put back before the test returns;
    // otherwise a later dialog would call into a dead variable.
    TDialogAnswerHook old = SetDialogAnswerHook([&seen](TDialogRequest &r) -> Integer {
        seen << r.Text;
        // The typed text goes back through the request's Value pointer, while the return value 1
        // reports acceptance. That is how the script's s changes from 'x' to 'typed'.
        if (r.DialogKind == TDialogRequest::InputQuery) {
            *r.Value = QStringLiteral("typed");
            return 1;
        }
        return r.DialogKind == TDialogRequest::MessageDlg ? 6 : 1; // mrYes
    });
    ScriptRun run(QStringLiteral("var s: string; begin ShowMessage('hello'); if MessageDlg('sure?', mtConfirmation, "
                                 "[mbYes, mbNo], 0) = mrYes then Print('yes'); s := 'x'; if InputQuery('c', 'p', s) "
                                 "then Print(s) end."));
    EXPECT_EQ(run.Run(), QStringLiteral("yes|typed"));
    SetDialogAnswerHook(old);
    // For InputQuery('c', 'p', s) the recorded text is the prompt 'p', not the caption 'c'.
    EXPECT_EQ(seen.join(QLatin1Char('|')), QStringLiteral("hello|sure?|p"));
}

} // namespace

namespace {

// An automation object that records what the script asks of it.
class FakeAutomation : public IDispatchObject {
public:
    QStringList Log;
    QString Name() const override { return QStringLiteral("Fake"); }
    Variant Invoke(const QString &name, const TVarArgs &args) override {
        Log << QStringLiteral("call %1(%2)").arg(name).arg(args.size());
        // Open hands out a new object with a Log of its own, so calls made on the result do not
        // show up in the log of the object that was opened from.
        if (name == QLatin1String("Open"))
            return Variant(IDispatchPtr(std::make_shared<FakeAutomation>()));
        // Other methods return their argument count, which lets the script print how many
        // arguments arrived: App.Count(1, 'a', 2.5) gives 3.
        return Variant(static_cast<int>(args.size()));
    }
    Variant GetProperty(const QString &name, const TVarArgs &args) override {
        Log << QStringLiteral("get %1(%2)").arg(name).arg(args.size());
        return Variant(QStringLiteral("v"));
    }
    void SetProperty(const QString &name, const TVarArgs &args, const Variant &value) override {
        // Index arguments are counted apart from the assigned value, so App.Cells[1, 2] := 'x' is
        // logged as "set Cells(2)=x".
        Log << QStringLiteral("set %1(%2)=%3").arg(name).arg(args.size()).arg(value.AsString());
    }
};

TEST(ScriptDispatch, LateBoundCallsAndPropertiesOnAutomationObjects) {
    auto app = std::make_shared<FakeAutomation>();
    ScriptRun run(QStringLiteral("var Doc: Variant; begin App.Visible := True; Print(App.Caption); "
                                 "Print(App.Count(1, 'a', 2.5)); App.Cells[1, 2] := 'x'; Print(App.Cells[3, 4]); "
                                 "Doc := App.Open('file'); Doc.Close; App.Quit end."));
    // App is a function that returns the same shared object at each mention. The lambda holds its
    // own shared pointer, and the test keeps another to read the log afterwards.
    run.Script->AddMethod(QStringLiteral("function App: Variant"),
                          [app](void *, TfsClassId, const QString &, TfsParams &) {
                              return fsFromVariant(Variant(IDispatchPtr(app)));
                          });
    EXPECT_EQ(run.Run(), QStringLiteral("v|3|v"));
    // Doc.Close is missing here because it went to the separate object returned by Open. App.Quit,
    // written without parentheses or arguments, arrives as a property read, not as a method call.
    EXPECT_EQ(app->Log.join(QLatin1Char(' ')),
              QStringLiteral("set Visible(0)=True get Caption(0) call Count(3) set Cells(2)=x get Cells(2) "
                             "call Open(1) get Quit(0)"));
}

} // namespace

// A component with published events, for binding them to script procedures by name.
QV_EVENT(TTestCountEvent, void(TObject *, Integer &, bool &),
         "procedure(Sender: TObject; var Count: Integer; var Done: Boolean)")

class TTestTicker : public TComponent {
    QV_OBJECT(TTestTicker, TComponent)
public:
    explicit TTestTicker(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    TNotifyEvent FOnTick;
    TTestCountEvent FOnCount;
};

// These published names are what a script assigns to: T.OnTick is found through "OnTick" here, not
// through the C++ field name.
QV_PUBLISHED(TTestTicker) {
    P.Event("OnTick", &TTestTicker::FOnTick);
    P.Event("OnCount", &TTestTicker::FOnCount);
}

namespace {

TEST(ScriptEvents, EventPropertiesTakeScriptProceduresByName) {
    TTestTicker ticker;
    // The main block only binds the two handlers by name and prints nothing, which is why Run is
    // expected to return an empty string.
    ScriptRun run(QStringLiteral(
        "procedure Tick(Sender: TObject); begin Print('tick ' + Sender.ClassName) end;\n"
        "procedure Count(Sender: TObject; var N: Integer; var Done: Boolean); begin N := N * 2; Done := True end;\n"
        "begin T.OnTick := 'Tick'; T.OnCount := 'Count' end."));
    run.Script->AddObject(QStringLiteral("T"), static_cast<TObject *>(&ticker));
    EXPECT_EQ(run.Run(), QString());
    // The event is fired from C++ after the main block has finished. The handlers run inside the
    // script, so the run object must still be alive here.
    ticker.FOnTick(&ticker);
    Integer n = 21;
    bool done = false;
    // Both var parameters are written back to the C++ variables: N goes in as 21 and comes out as
    // 42, and Done turns True.
    ticker.FOnCount(&ticker, n, done);
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(done);
    EXPECT_EQ(run.Output.join(QLatin1Char('|')), QStringLiteral("tick TTestTicker"));
    // Unbinding, and a name the script does not define.
    ScriptRun off(QStringLiteral("begin T.OnTick := nil; T.OnCount := 'Nothing' end."));
    off.Script->AddObject(QStringLiteral("T"), static_cast<TObject *>(&ticker));
    // The handler name is a string, so an unknown one passes compilation and fails when the
    // assignment executes. The "!" comes first because nothing was printed. The nil assignment
    // before it has already taken effect, so OnTick is unbound.
    EXPECT_EQ(off.Run(), QStringLiteral("!Exception: Undeclared identifier: 'Nothing'"));
    EXPECT_FALSE(ticker.FOnTick.Assigned());
}

TEST(ScriptEvents, EventsOfAFreedScriptDoNothing) {
    // The ticker is declared outside the inner block so that it outlives the script whose
    // procedure it was bound to.
    TTestTicker ticker;
    {
        ScriptRun run(QStringLiteral("procedure Tick(Sender: TObject); begin Print('x') end;\nbegin T.OnTick := "
                                     "'Tick' end."));
        run.Script->AddObject(QStringLiteral("T"), static_cast<TObject *>(&ticker));
        EXPECT_EQ(run.Run(), QString());
    }
    ticker.FOnTick(&ticker); // no crash, no call
}

} // namespace

#include "platform/vcl/StdCtrls.h"

namespace {

TEST(ScriptForms, ControlsCreatedAndUsedFromScripts) {
    // Left 10 plus Width 75 gives 85. The label is Components[1] because it was created second for
    // the same owner, and the button is found on the owner by its name. Owner.Free destroys all
    // three controls.
    ScriptRun run(QStringLiteral(
        "var Owner: TComponent; B: TButton; L: TLabel; E: TEdit; begin Owner := TComponent.Create(nil); "
        "B := TButton.Create(Owner); B.Name := 'OkButton'; B.Caption := 'OK'; B.SetBounds(10, 20, 75, 25); "
        "Print(B.Caption); Print(B.Left + B.Width); L := TLabel.Create(Owner); L.Caption := 'Имя'; "
        "Print(TLabel(Owner.Components[1]).Caption); Print(Owner.OkButton is TButtonControl); "
        "E := TEdit.Create(Owner); E.Text := 'abc'; Print(Length(E.Text)); Owner.Free end."));
    EXPECT_EQ(run.Run(), QStringLiteral("OK|85|Имя|True|3"));
}

TEST(ScriptForms, PublicControlMembers) {
    // SelCount is -1 because the list box is in single-selection mode, where there is no count,
    // yet Selected[1] still reads True. ControlCount is 2, the panel and the combo box: the list
    // box is owned by the form but its parent is the panel. FindChildControl finds 'Pan' from
    // 'pan', so case does not matter. The last print is the message of the error raised by index
    // 5.
    ScriptRun run(QStringLiteral(
        "var F: TForm; P: TPanel; LB: TListBox; CB: TComboBox; begin F := TForm.Create(nil); F.ClientWidth := 300; "
        "Print(F.ClientWidth); P := TPanel.Create(F); P.Name := 'Pan'; P.Parent := F; LB := TListBox.Create(F); "
        "LB.Parent := P; LB.Items.Add('a'); LB.Items.Add('b'); LB.Selected[1] := True; "
        "Print(LB.SelCount); Print(LB.Selected[0]); Print(LB.Selected[1]); CB := TComboBox.Create(F); CB.Parent := F; CB.Items.Add('x'); "
        "CB.ItemIndex := 0; Print(CB.ItemIndex); Print(F.ControlCount); Print(F.Controls[0].Name); "
        "Print(F.FindChildControl('pan') = P); Print(F.FindChildControl('none') = nil); Print(LB.Parent.Name); "
        "Print(F.Canvas.TextWidth('') = 0); F.ModalResult := mrOk; Print(F.ModalResult); Print(F.MDIChildCount); "
        "try F.Controls[5].Name := '' except on E: EListError do Print(E.Message) end; F.Free end."));
    EXPECT_EQ(run.Run(), QStringLiteral("300|-1|False|True|0|2|Pan|True|True|Pan|True|1|0|List index out of bounds (5)"));
}

} // namespace

// A script's references to an object freed since (by the script or by its owner) read as dead: a script error at
// the statement, never freed memory. A reference stays assigned, and a new object works as before.
TEST(ScriptClasses, FreedObjectsReadAsDead) {
    // Each program is paired with the row:column of the statement that must fail. Rows count from
    // the first script line and columns from 1, so 5:3 is a statement indented by two spaces on
    // the fifth line. In the third program C is freed through its owner O, not directly. Moving a
    // line in a program means changing its position too.
    const struct {
        const char *Program;
        const char *Pos;
    } cases[] = {
        {"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n  L.Free\nend.", "5:3"},
        {"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n  L.Add('x')\nend.", "5:3"},
        {"var O, C: TComponent;\nbegin\n  O := TComponent.Create(nil);\n  C := TComponent.Create(O);\n  O.Free;\n"
         "  C.Name := 'x'\nend.",
         "6:3"},
        {"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n  if L is TStrings then\nend.", "5:3"},
        // Indexed reads through the list's own fast paths.
        {"var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Free;\n"
         "  s := L[0]\nend.",
         "6:3"},
        {"var L: TStringList; n: Integer;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Free;\n"
         "  n := Length(L[0])\nend.",
         "6:3"},
    };
    for (const auto &c : cases) {
        ScriptRun run(QString::fromUtf8(c.Program));
        EXPECT_EQ(run.Run(), QStringLiteral("!EAccessViolation: Access violation: the object was freed")) << c.Program;
        EXPECT_EQ(run.Script->ErrorPos, QString::fromLatin1(c.Pos)) << c.Program;
    }
    // Comparing a dead reference with nil does not touch the object, so the first Print is
    // reached. Assigning a new list to the same variable makes it usable again, with a count of 1.
    ScriptRun run(QStringLiteral("var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Free;\n"
                                 "  if L <> nil then Print('assigned');\n"
                                 "  L := TStringList.Create;\n  L.Add('y');\n  Print(L.Count);\n  L.Free\nend."));
    EXPECT_EQ(run.Run(), QStringLiteral("assigned|1"));
}

TEST(ScriptClasses, RaisingAnObjectThatIsNoExceptionNamesItsClass) {
    ScriptRun run(QStringLiteral("var L: TStringList;\nbegin\n  L := TStringList.Create;\n  raise L\nend."));
    EXPECT_EQ(run.Run(),
              QStringLiteral("!EInvalidCast: Only an exception can be raised, not an object of class TStringList"));
    // The position is that of the raise statement, on row 4, where the object is refused.
    EXPECT_EQ(run.Script->ErrorPos, QStringLiteral("4:3"));
    // The refused object stays the script's, which ended before it could free it.
    delete static_cast<TObject *>(run.Script->GetVariable(QStringLiteral("L")).PtrData());
}

#include "platform/vcl/ExtCtrls.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// A script that sets the interval first and the handler last gets a running timer.
TEST(ScriptEvents, TimerStartsWhenTheScriptAssignsOnTimerLast) {
    TTimer timer(nullptr);
    // The handler prints once and then switches off the timer through Sender, so one tick is
    // enough to end the wait and the output holds a single entry.
    ScriptRun run(QStringLiteral(
        "procedure Tick(Sender: TObject); begin Print('tick'); TTimer(Sender).Enabled := False end;\n"
        "begin T.Enabled := True; T.Interval := 20; T.OnTimer := 'Tick' end."));
    run.Script->AddObject(QStringLiteral("T"), static_cast<TObject *>(&timer));
    EXPECT_EQ(run.Run(), QString());
    QElapsedTimer t;
    t.start();
    // The timer fires only while events are processed, so the test pumps the loop itself, in
    // slices of up to 10 ms. The limit of 2000 ms keeps a timer that did not start from hanging
    // the test; the output check below then fails instead.
    while (run.Output.isEmpty() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(run.Output.join(QLatin1Char('|')), QStringLiteral("tick"));
    EXPECT_FALSE(timer.Enabled());
}

} // namespace
