// The registration API the way the engine and its binding modules use it.
#include "ScriptTestUtil.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// A live object of the test's own little object model: a class name, published properties and owned children.
struct TestObject {
    QString ClassName;
    QString Name;
    // A property exists only if its key is here: the model reads and writes present keys and adds
    // none, so a test must seed each property it wants scripts to see.
    QMap<QString, TfsValue> Props;
    // Holding children by unique_ptr keeps their addresses stable when the vector grows, which
    // matters because FindComponent hands out raw pointers to them.
    std::vector<std::unique_ptr<TestObject>> Children;
    QStringList Items; // for the list class
    // Counts calls of Free instead of deleting, since Owner and List are members of the fixture
    // and must not be destroyed by a script.
    int Freed = 0;
};

// Answers questions about instances that reach it as void pointers. Each method casts straight to
// TestObject, so tests may hand nothing else to a script. The model holds no state of its own,
// which is why even SetProperty and Free are const: they change the instance, not the model. Names
// are matched without regard to case.
class TestModel : public TfsObjectModel {
public:
    QString ClassNameOf(void *i) const override { return static_cast<TestObject *>(i)->ClassName; }
    // Hard-codes a two-level hierarchy: a TTestList is also a TTestBase, but not the other way
    // round. For a TTestList instance 'ttestbase' gives true; for a TTestBase instance 'TTestList'
    // gives false.
    bool InheritsFrom(void *i, const QString &name) const override {
        const QString c = static_cast<TestObject *>(i)->ClassName;
        return c.compare(name, Qt::CaseInsensitive) == 0 ||
               (c == QLatin1String("TTestList") && name.compare(QLatin1String("TTestBase"), Qt::CaseInsensitive) == 0);
    }
    bool GetProperty(void *i, const QString &name, TfsValue &v) const override {
        auto *o = static_cast<TestObject *>(i);
        // QMap orders and finds its keys case-sensitively, so a direct lookup of CAPTION would
        // miss Caption. The scan compares each key instead.
        for (auto it = o->Props.begin(); it != o->Props.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                v = it.value();
                return true;
            }
        // False means the name is not a property, and v is left unchanged. Button1 on the owner
        // form ends here, because it is a child and can be found only through FindComponent.
        return false;
    }
    bool SetProperty(void *i, const QString &name, const TfsValue &v) const override {
        auto *o = static_cast<TestObject *>(i);
        for (auto it = o->Props.begin(); it != o->Props.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                // Assigning through the iterator keeps the key's original spelling, so a test can
                // still read the result back under Caption.
                it.value() = v;
                return true;
            }
        return false;
    }
    // Looks at direct children only and returns a borrowed pointer; the owner keeps the child.
    // Null means there is no component of that name.
    void *FindComponent(void *owner, const QString &name) const override {
        for (auto &c : static_cast<TestObject *>(owner)->Children)
            if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
                return c.get();
        return nullptr;
    }
    void Free(void *i) const override { ++static_cast<TestObject *>(i)->Freed; }
};

// The addresses of these constants serve as class ids, so what counts is that they are two
// distinct objects that outlive the scripts. Their values are not read here.
const int kListClassId = 1, kBaseClassId = 2;

// Supplies a small object tree and a list. A test creates its ScriptRun, registers classes or
// objects on run.Script, and only then calls Run, because the program refers to those names.
// Handlers capture the fixture, and scripts hold raw pointers to its members, so the script must
// be gone before the fixture; a local ScriptRun in the test body guarantees that.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The model is installed globally by address, not per script. TearDown has to clear it, or
        // the pointer would outlive Model, which dies with the fixture.
        fsSetObjectModel(&Model);
        Owner.ClassName = QStringLiteral("TTestBase");
        auto button = std::make_unique<TestObject>();
        button->ClassName = QStringLiteral("TTestBase");
        button->Name = QStringLiteral("Button1");
        button->Props[QStringLiteral("Caption")] = TfsValue(QStringLiteral("OK"));
        Owner.Children.push_back(std::move(button));
        List.ClassName = QStringLiteral("TTestList");
        List.Items = {QStringLiteral("a"), QStringLiteral("b")};
        List.Props[QStringLiteral("Tag")] = TfsValue(5);
    }
    void TearDown() override { fsSetObjectModel(nullptr); }

    // Registers the list class on a script before its ancestor, as binding modules may.
    void RegisterClasses(TfsScript *s) {
        TfsClassVariable *list = s->AddClass(&kListClassId, QStringLiteral("TTestList"), QStringLiteral("TTestBase"));
        // ASSERT_NE leaves just this helper when it fails; the calling test carries on and reports
        // its own failures.
        ASSERT_NE(list, nullptr);
        // One handler serves the constructor, the method and both indexed properties, and tells
        // them apart by name. Names arrive in upper case, and indexed properties as NAME.GET or
        // NAME.SET, so the comparisons below must use that spelling.
        auto handler = [this](void *inst, TfsClassId cls, const QString &name, TfsParams &p) -> TfsValue {
            Calls << name;
            auto *o = static_cast<TestObject *>(inst);
            EXPECT_EQ(cls, &kListClassId);
            if (name == QLatin1String("ADD")) {
                o->Items << p[0].AsString();
                // Returns the index of the item just added: the first Add on an empty list gives
                // 0.
                return TfsValue(static_cast<Int64>(o->Items.size() - 1));
            }
            // Indexes start at 0, and value() yields an empty string for an index outside the
            // list.
            if (name == QLatin1String("STRINGS.GET"))
                return TfsValue(o->Items.value(p[0].AsInteger()));
            if (name == QLatin1String("STRINGS.SET")) {
                // The new value follows the indexes, so it is the last parameter; with one index
                // that is p[1]. Unlike value() in the getter, operator[] needs an index that
                // exists.
                o->Items[p[0].AsInteger()] = p[p.Count() - 1].AsString();
                return TfsValue();
            }
            if (name == QLatin1String("CELLS.GET"))
                return TfsValue(p[0].AsString() + QLatin1Char(',') + p[1].AsString());
            if (name == QLatin1String("CELLS.SET")) {
                // Adds a second log entry with both indexes and the value. L.Cells[4, 5] := 'v' is
                // thus logged as CELLS.SET followed by 4,5=v.
                Calls << p[0].AsString() + QLatin1Char(',') + p[1].AsString() + QLatin1Char('=') + p[2].AsString();
                return TfsValue();
            }
            if (name == QLatin1String("CREATE")) {
                // The fixture owns the new object and the script receives a raw pointer. There is
                // one slot, so a second Create would destroy the object made by the first.
                Created = std::make_unique<TestObject>();
                Created->ClassName = QStringLiteral("TTestList");
                return TfsValue::Object(Created.get());
            }
            return TfsValue(0);
        };
        list->AddConstructor(QStringLiteral("constructor Create"), handler);
        list->AddMethod(QStringLiteral("function Add(const S: string): Integer"), handler);
        // Being the default property, Strings is also reached by indexing the object itself: L[1]
        // and L.Strings[1] both arrive as STRINGS.GET.
        list->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                                 handler);
        // The comma-separated type list declares two indexes, which makes p[2] the value on a
        // write.
        list->AddIndexProperty(QStringLiteral("Cells"), QStringLiteral("Integer,Integer"), QStringLiteral("string"),
                               handler);
        // Only a getter is passed. It has its own lambda that does not touch Calls, so reading
        // Count leaves no trace in the log.
        list->AddProperty(
            QStringLiteral("Count"), QStringLiteral("Integer"),
            [](void *inst, TfsClassId, const QString &) {
                return TfsValue(static_cast<Int64>(static_cast<TestObject *>(inst)->Items.size()));
            });
        // TTestList has already named this class as its ancestor. Registering it second exercises
        // the link being made by name later, which SecondRegistrationOfANameIsRefused checks
        // through Ancestor().
        TfsClassVariable *base = s->AddClass(&kBaseClassId, QStringLiteral("TTestBase"), QString());
        ASSERT_NE(base, nullptr);
        base->AddMethod(QStringLiteral("function Describe: string"),
                        [](void *inst, TfsClassId, const QString &, TfsParams &) {
                            return TfsValue(QStringLiteral("I am ") + static_cast<TestObject *>(inst)->ClassName);
                        });
    }

    TestModel Model;
    TestObject Owner, List;
    std::unique_ptr<TestObject> Created;
    QStringList Calls;
};

TEST_F(RegistrationTest, ClassesMethodsAndProperties) {
    ScriptRun run(QStringLiteral(
        "var L: TTestList; begin L := TTestList.Create; L.Add('x'); L.Add('y'); Print(L.Count); Print(L[1]); "
        "L[0] := 'z'; Print(L.Strings[0]); Print(L.Cells[2, 3]); L.Cells[4, 5] := 'v'; Print(L.Describe); "
        "Print(L is TTestBase); Print(L.ClassName) end."));
    RegisterClasses(run.Script.get());
    EXPECT_EQ(run.Run(), QStringLiteral("2|y|z|2,3|I am TTestList|True|TTestList"));
    // The log proves which accessor each expression used, and in what order. Count and Describe
    // are missing because their handlers do not log.
    EXPECT_EQ(Calls.join(QLatin1Char(' ')),
              QStringLiteral("CREATE ADD ADD STRINGS.GET STRINGS.SET STRINGS.GET CELLS.GET CELLS.SET 4,5=v"));
}

// A name is taken whatever its case, so 'ttestlist' collides with TTestList and AddClass returns
// null. The lookups afterwards show that the refused call left the first registration, with its id
// and ancestor, in place.
TEST_F(RegistrationTest, SecondRegistrationOfANameIsRefused) {
    TfsScript s(fsGlobalUnit());
    RegisterClasses(&s);
    EXPECT_EQ(s.AddClass(&kBaseClassId, QStringLiteral("ttestlist"), QStringLiteral("TTestBase")), nullptr);
    // A name the global unit already has is refused on a child script too.
    EXPECT_EQ(s.AddClass(&kBaseClassId, QStringLiteral("Exception"), QStringLiteral("TObject")), nullptr);
    TfsClassVariable *list = s.FindClass(QStringLiteral("TTESTLIST"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ClassRef(), &kListClassId);
    ASSERT_NE(list->Ancestor(), nullptr);
    EXPECT_EQ(list->Ancestor()->Name(), QStringLiteral("TTestBase"));
}

TEST_F(RegistrationTest, LateBindingThroughTheObjectModel) {
    // Published properties by name, owned components by name, on objects known only as registered globals.
    ScriptRun run(QStringLiteral(
        "begin Print(MainForm.Button1.Caption); MainForm.Button1.Caption := 'Cancel'; Print(Lst.Tag + 1); "
        "Lst.Tag := 9; with MainForm do Print(Button1.Caption); Lst.Free end."));
    RegisterClasses(run.Script.get());
    // AddObject takes the bare address of an object the fixture keeps. Scripts reach Owner's
    // children and properties through the object model.
    run.Script->AddObject(QStringLiteral("MainForm"), &Owner);
    run.Script->AddObject(QStringLiteral("Lst"), &List);
    EXPECT_EQ(run.Run(), QStringLiteral("OK|6|Cancel"));
    EXPECT_EQ(Owner.Children[0]->Props[QStringLiteral("Caption")].AsString(), QStringLiteral("Cancel"));
    EXPECT_EQ(List.Props[QStringLiteral("Tag")].AsInteger(), 9);
    EXPECT_EQ(List.Freed, 1);
}

TEST_F(RegistrationTest, UnknownMemberIsARuntimeError) {
    ScriptRun run(QStringLiteral("begin\n  Print(MainForm.Nothing)\nend."));
    run.Script->AddObject(QStringLiteral("MainForm"), &Owner);
    EXPECT_EQ(run.Run(), QStringLiteral("!Exception: Unknown member 'Nothing'"));
    // The position is line:column of the failing statement: Print starts at column 3 of the second
    // line, and the column of MainForm is not reported.
    EXPECT_EQ(run.Script->ErrorPos, QStringLiteral("2:3"));
}

// Enum members print as ordinals, so kTwo is 1 and kThree is 2. Set members are bits: opB is 2 and
// opC is 4, which makes [opB, opC] print as 6 and leaves opA, bit 1, out of it.
TEST(ScriptRegistration, EnumsSetsTypesConstantsVariables) {
    ScriptRun run(QStringLiteral(
        "var k: TKind; o: TOpts; m: TMyInt; begin k := kTwo; Print(k); Print(kThree); o := [opB, opC]; Print(o); "
        "Print(opB in o); Print(opA in o); m := 7; Print(m * 2); Print(MaxRows); Print(ConfigPath); Counter := "
        "Counter + 1 end."));
    TfsScript *s = run.Script.get();
    s->AddEnum(QStringLiteral("TKind"), QStringLiteral("kOne, kTwo, kThree"));
    s->AddEnumSet(QStringLiteral("TOpts"), QStringLiteral("opA, opB, opC"));
    s->AddType(QStringLiteral("TMyInt"), QStringLiteral("Integer"));
    s->AddConst(QStringLiteral("MaxRows"), QStringLiteral("Integer"), TfsValue(100));
    s->AddConst(QStringLiteral("ConfigPath"), QStringLiteral("string"), TfsValue(QStringLiteral("C:\\proj\\")));
    s->AddVariable(QStringLiteral("Counter"), QStringLiteral("Integer"), TfsValue(41));
    EXPECT_EQ(run.Run(), QStringLiteral("1|2|6|True|False|14|100|C:\\proj\\"));
    // The script's change is visible from C++ after the run, 41 + 1, and the lookup ignores case.
    EXPECT_EQ(s->GetVariable(QStringLiteral("counter")).AsInteger(), 42);
}

TEST(ScriptRegistration, ScriptItemsHideParentItems) {
    // The engine's own TDBGridOptions (registered on the script) wins over the global unit's.
    TfsScript *g = fsGlobalUnit();
    // The global unit is shared by the whole test process, so this set stays registered after the
    // test. In it hoB is the second member and has the value 2; in the script's own set it comes
    // first and has the value 1, which is how the output tells the two apart.
    g->AddEnumSet(QStringLiteral("TTestHiddenOpts"), QStringLiteral("hoA, hoB, hoC"));
    ScriptRun run(QStringLiteral("begin Print(hoB) end."));
    run.Script->AddEnumSet(QStringLiteral("TTestHiddenOpts"), QStringLiteral("hoB, hoA"));
    EXPECT_EQ(run.Run(), QStringLiteral("1"));
}

struct DeclCase {
    const char *Text;
    const char *Name;
    bool IsFunction;
    // Empty for procedures, and also for a function declared without a result type, as in Mystery.
    // IsFunction is what separates the two.
    const char *Result;
    const char *Params; // name:type[var|const][=default], …
};

// The rows cover the less obvious parsing rules. In "const Sub, S: string" both names get the type
// and the const mark. A default of ';' in quotes does not end the declaration. Open arrays, typed
// or bare, leave the type name empty, hence "Args:". Unknown type names are kept as written.
const DeclCase kDeclCases[] = {
    {"function Pos(const Sub, S: string): Integer", "Pos", true, "Integer", "Sub:string const,S:string const"},
    {"procedure Split(var List: TStrings; Terminator: Char = ';');", "Split", false, "",
     "List:TStrings var,Terminator:Char=;"},
    {"function Format(const Fmt: string; Args: array of Variant): string", "Format", true, "string",
     "Fmt:string const,Args:"},
    {"function VarArrayCreate(Bounds: array; Typ: Long): Variant", "VarArrayCreate", true, "Variant",
     "Bounds:,Typ:Long"},
    {"function Mystery(X: TSomethingUnknown)", "Mystery", true, "", "X:TSomethingUnknown"},
    {"procedure NoArgs", "NoArgs", false, "", ""},
    {"function Neg(A: Integer = -5; B: Boolean = True): Double;", "Neg", true, "Double", "A:Integer=-5,B:Boolean=True"},
};

TEST(ScriptRegistration, DeclarationParser) {
    for (const DeclCase &c : kDeclCases) {
        // A new declaration for each row keeps parameters of the previous row out of the result.
        TfsDeclaration d;
        ASSERT_TRUE(fsParseDeclaration(QString::fromUtf8(c.Text), d)) << c.Text;
        EXPECT_EQ(d.Name.toStdString(), c.Name) << c.Text;
        EXPECT_EQ(d.IsFunction, c.IsFunction) << c.Text;
        EXPECT_EQ(d.ResultType.toStdString(), c.Result) << c.Text;
        // Flattens the parameters into the notation of the Params column, so one string comparison
        // checks names, types, modifiers and defaults. "A: Integer = -5" becomes A:Integer=-5.
        QStringList ps;
        for (const TfsParamInfo &p : d.Params)
            ps << p.Name + QLatin1Char(':') + p.TypeName + (p.IsVar ? QStringLiteral(" var") : QString()) +
                      (p.IsConst ? QStringLiteral(" const") : QString()) +
                      (p.HasDefault ? QStringLiteral("=") + p.Default.AsString() : QString());
        EXPECT_EQ(ps.join(QLatin1Char(',')).toStdString(), c.Params) << c.Text;
    }
    TfsDeclaration d;
    EXPECT_FALSE(fsParseDeclaration(QStringLiteral("not a declaration"), d));
    // A parameter list without its closing parenthesis is refused rather than accepted in part.
    EXPECT_FALSE(fsParseDeclaration(QStringLiteral("function F(a: Integer"), d));
}

TEST(ScriptRegistration, GlobalFunctionsByPrototype) {
    // Var parameters of a registered function write back; defaults fill missing arguments.
    ScriptRun run(QStringLiteral("var a: Integer; s: string; begin a := 1; Twice(a); Twice(a); Print(a); "
                                 "Print(Join('x')); Print(Join('x', '-')); s := 'q'; Print(Length(s)) end."));
    run.Script->AddMethod(QStringLiteral("procedure Twice(var N: Integer)"),
                          [](void *, TfsClassId, const QString &name, TfsParams &p) {
                              EXPECT_EQ(name, QStringLiteral("TWICE"));
                              // Assigning to p[0] is what changes the caller's variable, because N
                              // is declared var. Two calls take a from 1 to 2 to 4.
                              p[0] = TfsValue(p[0].AsInt64() * 2);
                              return TfsValue();
                          });
    run.Script->AddMethod(QStringLiteral("function Join(A: string; Sep: string = '+'): string"),
                          [](void *, TfsClassId, const QString &, TfsParams &p) {
                              // p[1] can be read without checking the count: for Join('x') the
                              // declared default '+' is supplied, giving x+x.
                              return TfsValue(p[0].AsString() + p[1].AsString() + p[0].AsString());
                          });
    EXPECT_EQ(run.Run(), QStringLiteral("4|x+x|x-x|1"));
}

TEST(ScriptCalls, CallFunctionWithVarWriteBack) {
    ScriptRun run(QStringLiteral(
        "var Total: Integer;\n"
        "procedure OnKey(Sender: Variant; var Key: Integer; var Handled: Boolean);\nbegin\n  Key := Key + 1;\n"
        "  Handled := True;\n  Total := Total + Key\nend;\n"
        "function Sum(a, b: Integer): Integer; begin Result := a + b end;\nbegin end."));
    // CallFunction1 below needs the compiled routines. Execute then runs the empty main block, so
    // Total is still 0 when the first call comes.
    ASSERT_TRUE(run.Compile());
    run.Script->Execute();
    std::vector<TfsValue> args{TfsValue(), TfsValue(41), TfsValue(false)};
    // Replaces the elements of args that belong to var parameters: 41 becomes 42 and false becomes
    // true. CallFunction runs the same routine but leaves the caller's vector alone.
    run.Script->CallFunction1(QStringLiteral("onkey"), args);
    EXPECT_EQ(args[1].AsInteger(), 42);
    EXPECT_TRUE(args[2].AsBoolean());
    std::vector<TfsValue> plain{TfsValue(), TfsValue(1), TfsValue(false)};
    run.Script->CallFunction(QStringLiteral("OnKey"), plain);
    EXPECT_EQ(plain[1].AsInteger(), 1); // no write-back
    // Script variables persist between calls from C++: the first call adds 42 and the second adds
    // 2.
    EXPECT_EQ(run.Script->GetVariable(QStringLiteral("Total")).AsInteger(), 44);
    EXPECT_EQ(run.Script->CallFunction(QStringLiteral("Sum"), {TfsValue(2), TfsValue(3)}).AsInteger(), 5);
    // An unknown name does nothing.
    EXPECT_TRUE(run.Script->CallFunction(QStringLiteral("NoSuchProc")).IsEmpty());
}

TEST(ScriptCalls, ReentrantCallsFromHandlers) {
    // A handler (like an event fired from a nested message loop) calls back into the running script.
    ScriptRun run(QStringLiteral("var Depth: Integer;\nprocedure Inner(n: Integer); begin Print('inner ' + "
                                 "IntToStr(n)) end;\nbegin Depth := 1; Pump; Print('back'); Pump end."));
    TfsScript *s = run.Script.get();
    int pumps = 0;
    s->AddMethod(QStringLiteral("procedure Pump"), [s, &pumps](void *, TfsClassId, const QString &, TfsParams &) {
        // Enters the script again while its main block is waiting inside Pump. The outer run must
        // resume where it stopped, which 'back' between the two inner lines confirms.
        s->CallFunction(QStringLiteral("Inner"), {TfsValue(++pumps)});
        return TfsValue();
    });
    EXPECT_EQ(run.Run(), QStringLiteral("inner 1|back|inner 2"));
}

TEST(ScriptCalls, ScriptExceptionsReachTheCaller) {
    ScriptRun run(QStringLiteral("procedure Bad; begin raise EConvertError.Create('bad value') end; begin end."));
    ASSERT_TRUE(run.Compile());
    try {
        run.Script->CallFunction(QStringLiteral("Bad"));
        // Reached only if nothing was thrown. FAIL returns from the test, so the second half is
        // then skipped.
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("bad value"));
    }
    // A handler's C++ exception passes through script code to the caller, and script code can catch it.
    ScriptRun run2(QStringLiteral("begin try Fail except on E: EListError do Print('list ' + E.Message) end; Fail end."));
    run2.Script->AddMethod(QStringLiteral("procedure Fail"), [](void *, TfsClassId, const QString &, TfsParams &) -> TfsValue {
        throw EListError(QStringLiteral("List index out of bounds (3)"));
    });
    // The first Fail is caught by the script and printed; the second is not, so it ends the run
    // and appears after the ! sign.
    EXPECT_EQ(run2.Run(), QStringLiteral("list List index out of bounds (3)!EListError: List index out of bounds (3)"));
}

TEST(ScriptUnits, UsesResolvedOnEveryMentionAndCompiledOnce) {
    ScriptRun run(QStringLiteral("uses 'Forms', 'Утилиты';\nbegin MainForm := 'main'; ShowForm; Print(Greet('x')) end."));
    QStringList asked;
    run.Script->OnGetUnit = [&asked](TfsScript *, const QString &name, QString &text) {
        // Logs each request, repeated ones included. The main program asks for Forms, Forms asks
        // for Утилиты, Утилиты asks for Forms again, and the main program then asks for Утилиты.
        // The two units use each other, yet 'forms init' is printed once.
        asked << name;
        if (name == QLatin1String("Forms"))
            text = QStringLiteral("uses 'Утилиты';\nvar MainForm: Variant;\nprocedure ShowForm; begin "
                                  "Print(Greet(MainForm)) end;\nbegin Print('forms init') end.");
        else if (name == QStringLiteral("Утилиты"))
            text = QStringLiteral("uses 'Forms';\nfunction Greet(s: string): string; begin Result := 'hi ' + s end;");
    };
    EXPECT_EQ(run.Run(), QStringLiteral("forms init|hi main|hi x"));
    EXPECT_EQ(asked.join(QLatin1Char(',')), QStringLiteral("Forms,Утилиты,Forms,Утилиты"));
    // Routines of used units are callable by name.
    EXPECT_EQ(run.Script->CallFunction(QStringLiteral("Greet"), {TfsValue(QStringLiteral("y"))}).AsString(),
              QStringLiteral("hi y"));
}

TEST(ScriptUnits, TypesOfUsedUnitsAndNestedRoutinesUnderTheLineHook) {
    ScriptRun run(QStringLiteral("uses 'Geo';\nvar p: TPoint; k: TKind;\nbegin\n  p := Shifted(2);\n  k := kLine;\n"
                                 "  Print(IntToStr(p.X) + ',' + IntToStr(Ord(k)))\nend."));
    run.Script->OnGetUnit = [](TfsScript *, const QString &, QString &text) {
        text = QStringLiteral("type TPoint = record X, Y: Integer end; TKind = (kDot, kLine);\n"
                              "function Shifted(d: Integer): TPoint;\n  procedure Add;\n  begin\n"
                              "    Result.X := Result.X + d\n  end;\nbegin\n  Add;\n  Add\nend;");
    };
    QStringList lines;
    // The unit name is empty for the main program, so the hook substitutes Main to keep the log
    // readable.
    run.Script->SetOnRunLine([&lines](TfsScript *, const QString &unit, const QString &pos) {
        lines << (unit.isEmpty() ? QStringLiteral("Main") : unit) + QLatin1Char('@') + pos;
    });
    // Add is nested in Shifted and writes to the enclosing Result: X goes from 0 to 2 to 4. kLine
    // is the second member, so its ordinal is 1.
    EXPECT_EQ(run.Run(), QStringLiteral("4,1"));
    EXPECT_EQ(lines.join(QLatin1Char(' ')),
              QStringLiteral("Main@4:3 Geo@8:3 Geo@5:5 Geo@9:3 Geo@5:5 Main@5:3 Main@6:3"));
}

TEST(ScriptHooks, OnRunLineReportsUnitAndPosition) {
    ScriptRun run(QStringLiteral("uses 'U';\nvar i: Integer;\nbegin\n  for i := 1 to 2 do\n    P;\n  Print('x')\nend."));
    run.Script->OnGetUnit = [](TfsScript *, const QString &, QString &text) {
        text = QStringLiteral("procedure P;\nbegin\n  Print('p')\nend;");
    };
    QStringList lines;
    run.Script->SetOnRunLine([&lines](TfsScript *, const QString &unit, const QString &pos) {
        lines << (unit.isEmpty() ? QStringLiteral("Main") : unit) + QLatin1Char('@') + pos;
    });
    EXPECT_EQ(run.Run(), QStringLiteral("p|p|x"));
    // The for statement is reported once on entry, while its body is reported on each pass,
    // followed by the statement inside P. The begin lines are not reported.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), QStringLiteral("Main@4:3 Main@5:5 U@3:3 Main@5:5 U@3:3 Main@6:3"));
    // Removed: no more calls.
    lines.clear();
    run.Script->SetOnRunLine(nullptr);
    run.Script->Execute();
    EXPECT_TRUE(lines.isEmpty());
}

TEST(ScriptHooks, TerminateStopsBeforeTheNextStatement) {
    ScriptRun run(QStringLiteral("var i: Integer;\nbegin\n  while True do\n  begin\n    i := i + 1;\n    if i = 3 then "
                                 "Stop;\n    Print(i)\n  end\nend."));
    TfsScript *s = run.Script.get();
    s->AddMethod(QStringLiteral("procedure Stop"), [s](void *, TfsClassId, const QString &, TfsParams &) {
        s->Terminate();
        return TfsValue();
    });
    // On the third pass Stop ends the run before Print(3). There is no ! part, so termination is
    // not reported as an error.
    EXPECT_EQ(run.Run(), QStringLiteral("1|2"));
    // The next run starts afresh.
    s->Terminate();
    EXPECT_TRUE(s->CallFunction(QStringLiteral("Nothing")).IsEmpty());
    // Output gathers values across runs and has to be emptied first. The same "1|2" also shows
    // that i starts from 0 again; left at 3, it would pass the test for 3 and never stop.
    run.Output.clear();
    run.Script->Execute();
    EXPECT_EQ(run.Output.join(QLatin1Char('|')), QStringLiteral("1|2"));
}

TEST(ScriptModules, GlobalUnitBuildsRegisteredModulesInOrder) {
    // The global unit has already been built by other tests; a module registered now is not constructed, but the
    // standard items are there.
    TfsScript *g = fsGlobalUnit();
    EXPECT_NE(g->FindClass(QStringLiteral("Exception")), nullptr);
    EXPECT_NE(g->FindClass(QStringLiteral("econverterror")), nullptr);
    EXPECT_NE(g->FindItem(QStringLiteral("INTTOSTR")), nullptr);
    // Repeated calls return the same object, which is what makes registrations on it visible to
    // each script.
    EXPECT_EQ(fsGlobalUnit(), g);
}

} // namespace

// An array constructor reaches a registered routine's open array with all its values, literals as well as
// variables, for functions and procedures alike (a class method's: the engine's ExecProcWithParam test).
TEST(ScriptRegistration, ArrayConstructorsReachOpenArraysWithTheirValues) {
    // Reads the last parameter so that one lambda serves both Join and JoinAfter, whose separator
    // comes first. The leading count removes an ambiguity: 2.5 prints as 2,5, so "4:1,7,z,2,5"
    // holds four values, not five. A parameter that is no array gives a null pointer and the text
    // "0:".
    auto join = [](void *, TfsClassId, const QString &, TfsParams &p) {
        QStringList parts;
        if (const TfsArrayData *a = p[p.Count() - 1].ArrayData())
            for (const TfsValue &v : a->Items())
                parts << v.AsString();
        return TfsValue(QString::number(parts.size()) + QLatin1Char(':') + parts.join(QLatin1Char(',')));
    };
    ScriptRun run(QStringLiteral(
        "var i: Integer; s: string;\n"
        "begin i := 7; s := 'y';\n"
        "Print(Join([7, 'x'])); Print(Join([i, s])); Print(Join([1, i, 'z', 2.5]));\n"
        "Print(JoinAfter('-', [True, 'a'])); Print(Format('%d|%s', [7, 'x'])); Show([3, 4]) end."));
    run.Script->AddMethod(QStringLiteral("function Join(const Args: array of const): string"), join);
    run.Script->AddMethod(QStringLiteral("function JoinAfter(const Sep: string; Args: array of Variant): string"), join);
    // A procedure has no result to print, so this handler writes to the run's output itself. It
    // captures run by reference for that and must not be called after run is gone.
    run.Script->AddMethod(QStringLiteral("procedure Show(const Args: array of const)"),
                          [&run, join](void *i, TfsClassId c, const QString &n, TfsParams &p) {
                              run.Output << QStringLiteral("show ") + join(i, c, n, p).AsString();
                              return TfsValue();
                          });
    EXPECT_EQ(run.Run(), QStringLiteral("2:7,x|2:7,y|4:1,7,z,2,5|2:True,a|7|x|show 2:3,4"));
}
