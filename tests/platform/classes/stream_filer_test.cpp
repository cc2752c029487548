/*
 * Tests component streaming in both directions: text to binary to live components and back. A
 * fixture creates root components, reads text into them and writes them out again, and several
 * tests compare the result character for character, so property order, omitted defaults and number
 * formats all matter. Handler names pass through hooks on the reader and writer, which keep the
 * strings that the events point at. The roots are collected in a list and freed after each test.
 * Other tests cover read errors, references between roots, clipboard streams, self-defined
 * properties and writing against an ancestor.
 */
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"

#include "test_components.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>

namespace {

// Ends each line with CR LF, the last one included, because the result is compared exactly with
// the writer's output. The literals hold Cyrillic text, hence UTF-8.
QString Lines(std::initializer_list<const char *> lines) {
    QString out;
    for (const char *l : lines)
        out += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return out;
}

// Handler names the way the designer keeps them: the stub as code, a string of its own as data.
class DesignEvents {
public:
    // Turns a handler name from the stream into a stub pair whose data is the kept string. The
    // hook captures this object, which must therefore outlive the reader.
    void Install(TReader &R) {
        R.OnFindMethodInstance = [this](TReader *, const QString &Name, TMethod &M, bool &Error) {
            Names.push_back(Name);
            M = TMethod{DesignMethodStubCode(), &Names.back()};
            // Clearing the flag tells the reader that the name was accepted; a name nobody accepts
            // fails the read.
            Error = false;
        };
    }
    // The way back: takes the name out of the pair's data. Data is read as a QString without a
    // look at the code, so events on a written root must hold design stubs.
    static void Install(TWriter &W) {
        W.OnFindMethodName = [](TWriter *, const TMethod &M, QString &Name) {
            if (M.Data)
                Name = *static_cast<const QString *>(M.Data);
        };
    }
    // A list, not a vector: events keep the address of an element, and adding to a std::list does
    // not move the earlier ones.
    std::list<QString> Names;
};

// Owns the roots that tests create and the name strings their events point at. TearDown runs
// before the members are destroyed, so the strings outlast the components.
class Filer : public ::testing::Test {
protected:
    // The reader finds classes by the name in the stream, so they have to be registered before the
    // first read.
    void SetUp() override { RegisterTestClasses(); }
    void TearDown() override {
        for (TComponent *r : Roots) {
            // Taken off the global list before being freed, so that later name lookups cannot meet
            // a dead pointer. This is also called for roots that were not made global.
            RemoveRootComponent(r);
            r->Free();
        }
    }

    // Creates a root that TearDown will free. Left without a name, it can take the one in the
    // text. Global puts it where other roots find it by name, which name clashes and cross-root
    // references depend on.
    TTestRoot *NewRoot(const QString &Name = QString(), bool Global = false) {
        auto *r = Construct<TTestRoot>(nullptr);
        if (!Name.isEmpty())
            r->SetName(Name);
        if (Global)
            AddRootComponent(r);
        Roots.push_back(r);
        return r;
    }

    // Installs the name hook, so texts with event handlers can be read. Tests that need other
    // hooks, or none, call ReadComponentFromText directly.
    TComponent *Read(const QString &Text, TComponent *Root) {
        return ReadComponentFromText(Text, Root, [this](TReader &R) { Events.Install(R); });
    }
    QString Write(TComponent *Root) {
        return WriteComponentToText(Root, [](TWriter &W) { DesignEvents::Install(W); });
    }

    // A test that frees one of these itself must erase it here first, or TearDown would free it
    // again.
    std::vector<TComponent *> Roots;
    DesignEvents Events;
};

// Every value kind of the test set, nested controls, a reference, a collection, a string list and events.
const QString kFullText = Lines({
    "object Root1: TTestRoot",
    "  Tag = 3",
    "  IntValue = 7",
    "  Small8 = -5",
    "  Byte8 = 200",
    "  Word16 = 65535",
    "  Small16 = -300",
    "  Card32 = 4000000000",
    "  Ch = 'A'",
    "  WCh = 'W'",
    "  Sub.Name = 'Sans'",
    "  Items = <>",
    "  OnClick = Root1_Click",
    "  object Panel1: TTestControl",
    "    Color = clRed",
    "    Cursor = crHandPoint",
    "    Charset = RUSSIAN_CHARSET",
    "    ShortCut = 16449",
    "    Small8 = 0",
    "    Byte8 = 0",
    "    Word16 = 0",
    "    Small16 = 0",
    "    Card32 = 0",
    "    Big = 12345678901234",
    "    Flag = False",
    "    Ch = #13",
    "    WCh = #1046",
    "    Kind = tkdThird",
    "    Kinds = [tkdNone, tkdSecond, tkdThird]",
    "    Text = 'It'#39's текст'",
    "    Wide = 'caf'#233' '#1046",
    "    Caption = ",
    "      'A caption long enough to need a second segment of the string, ye' +",
    "      's'",
    "    Dbl = 0.250000000000000000",
    "    Sgl = 1.5s",
    "    Ext = -3.141592653589793000",
    "    Money = 12345c",
    "    When = 45000.5d",
    "    Sub.Size = 12",
    "    Sub.Name = 'Arial'",
    "    Sub.Color = clBlue",
    "    Lines.Strings = (",
    "      'first'",
    "      ''",
    "      'third')",
    "    Items = <",
    "      item",
    "        Caption = 'One'",
    "      end",
    "      item",
    "        Caption = 'Two'",
    "        Width = 10",
    "      end>",
    "    OnClick = Root1_Panel1_Click",
    "    OnKey = Root1_Panel1_Key",
    "    Stored = 3",
    "    object Inner1: TTestControl",
    "      Small8 = 0",
    "      Byte8 = 0",
    "      Word16 = 0",
    "      Small16 = 0",
    "      Card32 = 0",
    "      Ch = 'A'",
    "      WCh = 'W'",
    "      Sub.Name = 'Sans'",
    "      Items = <>",
    "      Link = Other1",
    "    end",
    "  end",
    "  object Other1: TTestComponent",
    "    IntValue = 1",
    "    Small8 = 0",
    "    Byte8 = 0",
    "    Word16 = 0",
    "    Small16 = 0",
    "    Card32 = 0",
    "    Ch = 'A'",
    "    WCh = 'W'",
    "    Sub.Name = 'Sans'",
    "    Items = <>",
    "    Link = Inner1",
    "  end",
    "end",
});

// Takes the long way, text to binary to components to binary to text, and then the short way
// through Write. Both must end in the starting text, so a value lost or formatted differently at
// one step shows up.
TEST_F(Filer, TestSetRoundTripsTextBinaryComponentsBinaryText) {
    const QByteArray binary = ObjectTextToBinary(kFullText);
    TTestRoot *root = NewRoot();
    {
        TMemoryStream in(binary);
        TReader reader(&in, 4096);
        Events.Install(reader);
        reader.ReadRootComponent(root);
    }
    // Panel1, Inner1 and Other1: the nested Inner1 counts too, since the root owns components at
    // every depth.
    ASSERT_EQ(root->ComponentCount(), 3);
    TMemoryStream again;
    {
        TWriter writer(&again, 4096);
        DesignEvents::Install(writer);
        writer.WriteRootComponent(root);
        // Hands what is still in the writer's buffer to the stream before its bytes are used
        // below.
        writer.FlushBuffer();
    }
    EXPECT_EQ(ObjectBinaryToText(again.Bytes()), kFullText) << "binary written back converts to the same text";
    EXPECT_EQ(Write(root), kFullText) << Write(root).toStdString();
}

// Reads the same text and checks the live objects, which catches an error that reading and writing
// make in the same way and that a round trip would hide.
TEST_F(Filer, ReadingSetsEveryKindAndResolvesReferences) {
    TTestRoot *root = NewRoot();
    Read(kFullText, root);
    EXPECT_EQ(root->Name(), QStringLiteral("Root1"));
    auto *panel = static_cast<TTestControl *>(root->FindComponent(QStringLiteral("Panel1")));
    // Lower case on purpose: components are found without regard to case, and from the root even
    // when their parent is another control.
    auto *inner = static_cast<TTestControl *>(root->FindComponent(QStringLiteral("inner1")));
    auto *other = static_cast<TTestComponent *>(root->FindComponent(QStringLiteral("Other1")));
    ASSERT_TRUE(panel && inner && other);
    EXPECT_EQ(panel->Parent(), root);
    EXPECT_EQ(inner->Parent(), panel) << "children nest by parent, all owned by the root";
    EXPECT_EQ(inner->Owner(), root);
    EXPECT_EQ(inner->Link(), other) << "a reference to a component read later";
    // Inner1 and Other1 refer to each other, so whichever is read first names a component that
    // does not exist yet. Links must be resolved after the components have been created.
    EXPECT_EQ(other->Link(), inner);
    EXPECT_EQ(panel->Color, clRed);
    EXPECT_EQ(panel->Cursor, crHandPoint);
    EXPECT_EQ(panel->Charset, 204);
    EXPECT_EQ(root->Card32, 4000000000u);
    EXPECT_EQ(root->Small8, -5);
    EXPECT_EQ(panel->Big, 12345678901234);
    EXPECT_EQ(panel->Ch, QChar(13));
    // The text writes this character as #1046, which is 0x416.
    EXPECT_EQ(panel->WCh, QChar(0x416));
    EXPECT_EQ(panel->Kinds, (TTestKinds{tkdNone, tkdSecond, tkdThird}));
    EXPECT_EQ(panel->Text, QStringLiteral("It's текст"));
    EXPECT_EQ(panel->Wide, QStringLiteral("café Ж"));
    // Currency text holds ten-thousandths: 12345c is 12345 / 10000 = 1.2345.
    EXPECT_DOUBLE_EQ(panel->Money, 1.2345);
    EXPECT_FLOAT_EQ(panel->Sgl, 1.5f);
    EXPECT_EQ(panel->Sub()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(panel->Lines()->Count(), 3);
    EXPECT_EQ(panel->Items()->Count(), 2);
    EXPECT_EQ(panel->Items()->Items(1)->Width(), 10);
    ASSERT_TRUE(panel->OnClick.Assigned());
    EXPECT_TRUE(IsDesignStub(panel->OnClick.Method()));
    // The data is the string kept by the fixture's hook, so the original handler name can be read
    // from the event.
    EXPECT_EQ(*static_cast<QString *>(panel->OnClick.Method().Data), QStringLiteral("Root1_Panel1_Click"));
    EXPECT_FALSE(panel->OnClick.Callable()) << "a designer's stub is never called";
    for (TTestComponent *c : {static_cast<TTestComponent *>(root), static_cast<TTestComponent *>(panel),
                              static_cast<TTestComponent *>(inner), other}) {
        // One Loaded call per component, whatever its depth, and the temporary loading and reading
        // states are gone once the read returns.
        EXPECT_EQ(c->LoadedCount, 1) << c->Name().toStdString();
        EXPECT_FALSE(c->ComponentState().Contains(csLoading));
        EXPECT_FALSE(c->ComponentState().Contains(csReading));
    }
}

// Three pairs with one thing changed at a time: a stub with a name is written, a stub with an
// empty name is not, and a pair without code is not, even though its data holds a name.
TEST_F(Filer, EventsWithoutCodeOrNameAreNotWritten) {
    TTestRoot *root = NewRoot(QStringLiteral("Form1"));
    auto *c = Construct<TTestComponent>(root);
    c->SetName(QStringLiteral("C1"));
    QString named = QStringLiteral("C1Click");
    QString empty;
    c->OnClick.SetMethod(TMethod{DesignMethodStubCode(), &named});
    c->OnKey.SetMethod(TMethod{DesignMethodStubCode(), &empty});
    c->OnQuery.SetMethod(TMethod{nullptr, &named});
    const QString text = Write(root);
    EXPECT_TRUE(text.contains(QStringLiteral("    OnClick = C1Click\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("OnKey")));
    EXPECT_FALSE(text.contains(QStringLiteral("OnQuery")));
}

// Shows how a script engine can bind events: it notes component, property and handler name during
// the read and leaves the method empty.
TEST_F(Filer, EngineStyleBindingSeesPropNameAndLeavesTheMethodEmpty) {
    TTestRoot *root = NewRoot();
    std::vector<QString> seen;
    // Stays null while the root's own properties are read, because the naming hook has not run by
    // then; that is why the first entry says <root>.
    TComponent *named = nullptr;
    ReadComponentFromText(Lines({"object F: TTestRoot", "  OnClick = F_Click", "  object B: TTestComponent",
                                 "    OnKey = F_B_Key", "  end", "end"}),
                          root, [&](TReader &R) {
                              R.OnSetName = [&](TReader *, TComponent *C, QString &) { named = C; };
                              R.OnFindMethodInstance = [&](TReader *Reader, const QString &Name, TMethod &,
                                                           bool &Error) {
                                  // The hook is not told which property it serves, so it asks the
                                  // reader, whose PropName is that of the property being read.
                                  seen.push_back((named ? named->Name() : QStringLiteral("<root>")) + '.' +
                                                 Reader->PropName() + '=' + Name);
                                  Error = false;
                              };
                          });
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("<root>.OnClick=F_Click"), QStringLiteral("B.OnKey=F_B_Key")}));
    // The hook accepted the name but supplied no method, so the event stays empty and the read
    // still succeeds.
    EXPECT_FALSE(root->OnClick.Assigned());
}

TEST_F(Filer, MethodNamesNeedAHandler) {
    TTestRoot *root = NewRoot();
    const QString text = Lines({"object F: TTestRoot", "  OnClick = F_Click", "end"});
    try {
        // Called without hooks, unlike the fixture's Read, so nobody can resolve F_Click and the
        // read must fail.
        ReadComponentFromText(text, root);
        FAIL() << "no error";
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error reading F.OnClick: Invalid property value"));
    }
    // A find-method handler that reports no error lets the read go on with the event unassigned.
    TTestRoot *other = NewRoot();
    ReadComponentFromText(text, other, [](TReader &R) {
        // OnFindMethod is the simpler hook, which hands back just a code address; here it stays
        // null.
        R.OnFindMethod = [](TReader *, const QString &, void *&, bool &Error) { Error = false; };
    });
    EXPECT_FALSE(other->OnClick.Assigned());
}

// Form1 and Form1_2 are taken, so the first newcomer gets the gap, Form1_1. The next finds 1 and 2
// in use and gets Form1_3. It is the lowest free number, not the highest plus one.
TEST_F(Filer, RootNamesClashingWithGlobalRootsGetTheSmallestFreeNumber) {
    NewRoot(QStringLiteral("Form1"), true);
    NewRoot(QStringLiteral("Form1_2"), true);
    const QString text = Lines({"object Form1: TTestRoot", "end"});
    // Global but still unnamed, so it does not clash with the name it is about to read.
    TTestRoot *second = NewRoot(QString(), true);
    Read(text, second);
    EXPECT_EQ(second->Name(), QStringLiteral("Form1_1"));
    TTestRoot *third = NewRoot(QString(), true);
    Read(text, third);
    EXPECT_EQ(third->Name(), QStringLiteral("Form1_3"));

    TTestRoot *designed = NewRoot(QStringLiteral("Designed"), true);
    designed->SetDesigning(true);
    Read(text, designed);
    EXPECT_EQ(designed->Name(), QStringLiteral("Designed")) << "a root in design state keeps its name";
}

TEST_F(Filer, CrossRootReferencesResolveNowOrWhenTheModuleLoads) {
    // Must be global: the form finds DataModule1 by name among the global roots.
    TTestRoot *module = NewRoot(QString(), true);
    Read(Lines({"object DataModule1: TTestRoot", "  object Query1: TTestComponent", "  end", "end"}), module);
    TTestRoot *form = NewRoot(QString(), true);
    Read(Lines({"object Form1: TTestRoot", "  Link = DataModule1.Query1", "end"}), form);
    EXPECT_EQ(form->Link(), module->FindComponent(QStringLiteral("Query1")));
    EXPECT_TRUE(Write(form).contains(QStringLiteral("\r\n  Link = DataModule1.Query1\r\n")))
        << "a component of another root is written with its module's name";

    // The form first, the module later: the reference waits for it.
    TTestRoot *early = NewRoot(QString(), true);
    Read(Lines({"object Form2: TTestRoot", "  Link = DataModule2.Query2", "end"}), early);
    // An unknown module is no error; the link stays null and waits.
    EXPECT_EQ(early->Link(), nullptr);
    TTestRoot *late = NewRoot(QString(), true);
    Read(Lines({"object DataModule2: TTestRoot", "  object Query2: TTestComponent", "  end", "end"}), late);
    // Reading the module filled in the link of a form that had been read before it.
    EXPECT_EQ(early->Link(), late->FindComponent(QStringLiteral("Query2")));

    // A waiting reference of a freed component is dropped, not resolved into freed memory.
    TTestRoot *gone = NewRoot(QString(), true);
    Read(Lines({"object Form3: TTestRoot", "  Link = DataModule3.Query3", "end"}), gone);
    RemoveRootComponent(gone);
    // The test frees this root itself, so it leaves the fixture's list first.
    Roots.erase(std::find(Roots.begin(), Roots.end(), gone));
    gone->Free();
    TTestRoot *module3 = NewRoot(QString(), true);
    Read(Lines({"object DataModule3: TTestRoot", "  object Query3: TTestComponent", "  end", "end"}), module3);
    // Loading the awaited module must go through although the component that waited for it is
    // gone.
    EXPECT_EQ(module3->ComponentCount(), 1);
}

// One failing text with the exact exception class and message. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct ReadErrorCase {
    const char *name;
    QString text;
    const char *exceptionClass;
    const char *message;
};

class FilerErrors : public Filer, public ::testing::WithParamInterface<ReadErrorCase> {};

// The root starts as "Root", yet the messages speak of R: by the time a property fails, the name
// from the text has been applied.
TEST_P(FilerErrors, RaiseAndLeaveNoComponentBehind) {
    const ReadErrorCase &c = GetParam();
    TTestRoot *root = NewRoot(QStringLiteral("Root"));
    try {
        Read(c.text, root);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.ClassName(), QLatin1String(c.exceptionClass));
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(root->ComponentCount(), 0) << "components created by the failed read are freed";
    EXPECT_EQ(root->ChildCount(), 0);
}

// Property errors are wrapped in EReadError with the innermost component and the full property
// path, such as R.Sub.Nope. Class, name-clash and syntax errors keep their own exception class.
// 3000000000 fails because it is above 2147483647, and "a" clashes with "A" because names ignore
// case.
const ReadErrorCase kReadErrors[] = {
    {"ClassNotFound", Lines({"object R: TTestRoot", "  object A: TTestControl", "  end", "  object B: TNope", "  end", "end"}),
     "EClassNotFound", "Class TNope not found"},
    {"UnknownProperty",
     Lines({"object R: TTestRoot", "  object A: TTestControl", "    object B: TTestControl", "      Nope = 1", "    end",
            "  end", "end"}),
     "EReadError", "Error reading B.Nope: Property Nope does not exist"},
    {"UnknownSubProperty", Lines({"object R: TTestRoot", "  Sub.Nope = 1", "end"}), "EReadError",
     "Error reading R.Sub.Nope: Property Nope does not exist"},
    {"PathThroughNonObject", Lines({"object R: TTestRoot", "  IntValue.X = 1", "end"}), "EReadError",
     "Error reading R.IntValue.X: Invalid property path"},
    {"WrongValueKind", Lines({"object R: TTestRoot", "  IntValue = 'text'", "end"}), "EReadError",
     "Error reading R.IntValue: Invalid property value"},
    {"UnknownEnumName", Lines({"object R: TTestRoot", "  Kind = tkdNope", "end"}), "EReadError",
     "Error reading R.Kind: Invalid property value"},
    {"UnknownSetElement", Lines({"object R: TTestRoot", "  Kinds = [tkdFirst, tkdNope]", "end"}), "EReadError",
     "Error reading R.Kinds: Invalid property value"},
    {"IntegerOutOfRange", Lines({"object R: TTestRoot", "  IntValue = 3000000000", "end"}), "EReadError",
     "Error reading R.IntValue: Invalid property value"},
    {"ReadOnlyProperty", Lines({"object R: TTestRoot", "  ReadOnlyCount = 1", "end"}), "EReadError",
     "Error reading R.ReadOnlyCount: Property is read-only"},
    {"DuplicateName", Lines({"object R: TTestRoot", "  object A: TTestComponent", "  end", "  object a: TTestComponent",
                             "  end", "end"}),
     "EComponentError", "A component named a already exists"},
    {"BadText", Lines({"object R: TTestRoot", "  IntValue 1", "end"}), "EParserError", "Line 2: '=' expected"},
};

// Uses the case name as the suffix, so a failing run shows ClassNotFound instead of an index.
INSTANTIATE_TEST_SUITE_P(Reading, FilerErrors, ::testing::ValuesIn(kReadErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// One "end" is missing, which is noticed at the very end of the text. IntValue staying at 9 shows
// that the whole text is parsed before the first property is applied.
TEST_F(Filer, BadTextChangesNothing) {
    TTestRoot *root = NewRoot(QStringLiteral("Keep"));
    root->IntValue = 9;
    EXPECT_THROW(Read(Lines({"object R: TTestRoot", "  IntValue = 1", "  object A: TTestComponent", "end"}), root),
                 EParserError);
    EXPECT_EQ(root->Name(), QStringLiteral("Keep"));
    EXPECT_EQ(root->IntValue, 9);
}

// With Handled set, the reader must skip exactly the failed item and stay in step with the stream.
// That covers a whole list value for Nope and, for the unknown class, its properties and its
// nested Inner.
TEST_F(Filer, ErrorHandlerSkipsWhatFailedAndReadsOn) {
    TTestRoot *root = NewRoot();
    std::vector<QString> messages;
    ReadComponentFromText(Lines({"object R: TTestRoot", "  Nope = (", "    1", "    'x')", "  IntValue = 'bad'",
                                 "  Tag = 4", "  object A: TNope", "    Tag = 1", "    object Inner: TTestComponent",
                                 "    end", "  end", "  object B: TTestComponent", "    Tag = 2", "  end", "end"}),
                          root, [&](TReader &R) {
                              R.OnError = [&](TReader *, const QString &Message, bool &Handled) {
                                  messages.push_back(Message);
                                  Handled = true;
                              };
                          });
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("Error reading R.Nope: Property Nope does not exist"),
                                              QStringLiteral("Error reading R.IntValue: Invalid property value"),
                                              QStringLiteral("Class TNope not found")}));
    EXPECT_EQ(root->Tag(), 4);
    // Just B is left: Inner was skipped together with its parent and raised no message of its own.
    ASSERT_EQ(root->ComponentCount(), 1);
    EXPECT_EQ(root->Components(0)->Name(), QStringLiteral("B"));
    EXPECT_EQ(root->Components(0)->Tag(), 2);
}

TEST_F(Filer, ClipboardStreamReadsComponentsIntoOwnerAndParent) {
    TTestRoot *source = NewRoot(QStringLiteral("Form1"));
    Read(Lines({"object Form1: TTestRoot", "  object Button1: TTestControl", "    Tag = 5", "    Link = Timer1", "  end",
                "  object Timer1: TTestComponent", "    OnClick = Form1_Timer1_Click", "  end", "end"}),
         source);

    // Copy: signature and component per item, then the end-of-list byte.
    TMemoryStream clip;
    {
        TWriter w(&clip, 1024);
        DesignEvents::Install(w);
        // Components are written one by one here, not through WriteRootComponent, so the writer
        // has to be told the root.
        w.SetRoot(source);
        // Button1 goes first although its Link names Timer1, so the paste has to resolve a
        // reference forward.
        for (const char *n : {"Button1", "Timer1"}) {
            w.WriteSignature();
            w.WriteComponent(source->FindComponent(QLatin1String(n)));
        }
        w.WriteListEnd();
        w.FlushBuffer();
    }
    EXPECT_EQ(QByteArray(static_cast<const char *>(clip.Memory()), 4), QByteArray("TPF0"));
    // The closing zero byte tells ReadComponents that no further component follows.
    EXPECT_EQ(static_cast<const char *>(clip.Memory())[clip.Size() - 1], '\0');

    TTestRoot *target = NewRoot(QStringLiteral("Form2"));
    auto *panel = Construct<TTestControl>(target);
    // Occupies the name of the component to be pasted, so that the paste meets a clash.
    panel->SetName(QStringLiteral("Button1"));
    panel->SetParent(target);
    std::vector<TComponent *> pasted;
    // Back to the start, since the stream still stands behind what was just written.
    clip.SetPosition(0);
    TReader r(&clip, 1024);
    Events.Install(r);
    // The hook may change a name before it is set. Without that, Button1 would clash in the
    // target; Timer1 is free there and keeps its name.
    r.OnSetName = [&](TReader *, TComponent *, QString &Name) {
        if (target->FindComponent(Name))
            Name += QStringLiteral("_copy");
    };
    // The target becomes the owner and the panel the parent; the callback receives the components
    // in stream order.
    r.ReadComponents(target, panel, [&](TComponent *C) { pasted.push_back(C); });
    ASSERT_EQ(pasted.size(), 2u);
    auto *button = static_cast<TTestControl *>(pasted[0]);
    EXPECT_EQ(button->Name(), QStringLiteral("Button1_copy"));
    EXPECT_EQ(button->Owner(), target);
    EXPECT_EQ(button->Parent(), panel);
    EXPECT_EQ(button->Link(), pasted[1]) << "references among pasted components resolve";
    EXPECT_EQ(static_cast<TTestComponent *>(pasted[1])->LoadedCount, 1);
    EXPECT_EQ(clip.Position(), clip.Size()) << "stops after the end-of-list byte";
}

TEST_F(Filer, ClipboardReadKeepsWhatWasReadBeforeAnError) {
    // Two components, the second of a class nobody registered.
    QByteArray clip = ObjectTextToBinary(Lines({"object A: TTestComponent", "  Tag = 1", "end"}));
    clip += ObjectTextToBinary(Lines({"object B: TNope", "end"}));
    clip += QByteArray(1, '\0');
    TTestRoot *target = NewRoot(QStringLiteral("Form1"));
    TMemoryStream in(clip);
    TReader r(&in, 1024);
    EXPECT_THROW(r.ReadComponents(target, target, {}), EClassNotFound);
    // Unlike a failed root read, which frees what it created, this keeps the finished A, with
    // Loaded called and the loading state cleared.
    ASSERT_EQ(target->ComponentCount(), 1);
    auto *a = static_cast<TTestComponent *>(target->Components(0));
    EXPECT_EQ(a->Tag(), 1);
    EXPECT_EQ(a->LoadedCount, 1);
    EXPECT_FALSE(a->ComponentState().Contains(csLoading));
}

TEST_F(Filer, ClassLookupAndCreationCanBeTakenOver) {
    TTestRoot *root = NewRoot();
    TTestComponent *made = nullptr;
    ReadComponentFromText(Lines({"object R: TTestRoot", "  object Old: TOldName", "  end", "  object New: TTestControl",
                                 "  end", "end"}),
                          root, [&](TReader &R) {
                              // Maps a class name that is not registered to a real class; other
                              // names are left to the normal lookup.
                              R.OnFindComponentClass = [](TReader *, const QString &Name, TClass &Cls) {
                                  if (Name == QLatin1String("TOldName"))
                                      Cls = TTestComponent::ClassInfo();
                              };
                              // Creates just the TTestComponent itself. For the other class C
                              // stays as it came, and the reader makes the object.
                              R.OnCreateComponent = [&](TReader *Reader, TClass Cls, TComponent *&C) {
                                  if (Cls == TTestComponent::ClassInfo()) {
                                      // Built with the reader's owner, so it belongs to the root
                                      // and is counted and freed with it. The reader sets the name
                                      // afterwards.
                                      made = Construct<TTestComponent>(Reader->Owner());
                                      C = made;
                                  }
                              };
                          });
    ASSERT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->Components(0), made);
    EXPECT_EQ(made->Name(), QStringLiteral("Old"));
    EXPECT_TRUE(root->Components(1)->ClassType() == TTestControl::ClassInfo());
}

// A component that streams data of its own through DefineProperties.
class TDefining : public TComponent {
    QV_OBJECT(TDefining, TComponent)
public:
    explicit TDefining(TComponent *AOwner) : TComponent(AOwner) {}
    QByteArray Data;
    std::vector<Integer> Widths;

protected:
    // Runs for reading and for writing alike. Each definition gives a read and a write callback,
    // and its last argument tells the writer whether there is something to store, so empty data
    // leaves no line.
    void DefineProperties(TFiler *Filer) override {
        // Keeps what the base class defines for itself.
        TComponent::DefineProperties(Filer);
        // The read callback relies on getting a TMemoryStream that holds the whole block, and
        // copies its bytes.
        Filer->DefineBinaryProperty(
            QStringLiteral("Data"), [this](TStream &S) { Data = static_cast<TMemoryStream &>(S).Bytes(); },
            [this](TStream &S) { S.WriteBuffer(Data.constData(), Data.size()); }, !Data.isEmpty());
        Filer->DefineProperty(
            QStringLiteral("ColWidths"),
            [this](TReader *R) {
                // Emptied first, so reading again replaces the widths instead of adding to them.
                Widths.clear();
                R->ReadListBegin();
                // No count is stored; the list runs until its end mark. The writer below must emit
                // the same begin, values, end sequence.
                while (!R->EndOfList())
                    Widths.push_back(R->ReadInteger());
                R->ReadListEnd();
            },
            [this](TWriter *W) {
                W->WriteListBegin();
                for (Integer w : Widths)
                    W->WriteInteger(w);
                W->WriteListEnd();
            },
            !Widths.empty());
    }
};

QV_CLASS_IMPL(TDefining)

TEST_F(Filer, DefinedPropertiesRoundTrip) {
    // Registered before the read, because the reader looks the class up by the name in the text.
    RegisterClass(TDefining::ClassInfo());
    // Binary data is laid out 32 bytes to a line, so 33 bytes reach a second line holding just 20,
    // the hex for 32. The root's zero and 'Sans' lines are there because the writer emits them
    // too, and the last check compares the full text.
    const QString text = Lines({"object R: TTestRoot", "  Small8 = 0", "  Byte8 = 0", "  Word16 = 0", "  Small16 = 0",
                                "  Card32 = 0", "  Ch = 'A'", "  WCh = 'W'", "  Sub.Name = 'Sans'", "  Items = <>",
                                "  object D: TDefining", "    Data = {", "      " // 33 bytes
                                "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
                                "      20}", "    ColWidths = (", "      64", "      -1", "      300)", "  end", "end"});
    TTestRoot *root = NewRoot();
    Read(text, root);
    auto *d = static_cast<TDefining *>(root->FindComponent(QStringLiteral("D")));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Data.size(), 33);
    EXPECT_EQ(d->Widths, (std::vector<Integer>{64, -1, 300}));
    EXPECT_EQ(Write(root), text);
}

// A variant property takes the value's own kind from the stream.
class TVarHolder : public TComponent {
    QV_OBJECT(TVarHolder, TComponent)
public:
    explicit TVarHolder(TComponent *AOwner) : TComponent(AOwner) {}
    Variant Value;
};

// One member pointer for reading and writing; the property has no type of its own beyond Variant.
QV_PUBLISHED(TVarHolder) { P.Var("Value", &TVarHolder::Value, &TVarHolder::Value); }

// The literal decides the kind: 5 fits the short integer, 100000 needs 32 bits and 10000000000
// needs 64. The suffixes s, c and d mark single, currency and date, and #1046 becomes a wide
// string. The text must then come back unchanged.
TEST_F(Filer, VariantPropertiesKeepTheirKind) {
    RegisterClass(TVarHolder::ClassInfo());
    const struct {
        const char *text;
        TVarType type;
    } cases[] = {
        {"5", varShortInt},           {"100000", varInteger},    {"10000000000", varInt64},
        {"'text'", varString},        {"#1046", varOleStr},      {"1.500000000000000000", varDouble},
        {"2.5s", varSingle},          {"15000c", varCurrency},   {"45000.5d", varDate},
        {"True", varBoolean},         {"Null", varNull},
    };
    for (const auto &c : cases) {
        const QString text = Lines({"object R: TTestRoot", "  Small8 = 0", "  Byte8 = 0", "  Word16 = 0", "  Small16 = 0",
                                    "  Card32 = 0", "  Ch = 'A'", "  WCh = 'W'", "  Sub.Name = 'Sans'", "  Items = <>",
                                    "  object H: TVarHolder"}) +
                             QStringLiteral("    Value = ") + QLatin1String(c.text) + QStringLiteral("\r\n  end\r\nend\r\n");
        // A new root for each row, since a used one already has a component named H.
        TTestRoot *root = NewRoot();
        Read(text, root);
        auto *h = static_cast<TVarHolder *>(root->FindComponent(QStringLiteral("H")));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->Value.Type(), c.type) << c.text;
        EXPECT_EQ(Write(root), text) << c.text;
    }
    TTestRoot *root = NewRoot(QStringLiteral("R"));
    Construct<TVarHolder>(root)->SetName(QStringLiteral("Empty"));
    EXPECT_FALSE(Write(root).contains(QStringLiteral("Value"))) << "an unassigned variant is the default";
}

// Writes a root as the difference from its ancestor. IntValue is 7 in both and is dropped, while
// Text differs and stays. The component A is matched by name: its equal Tag goes, its own IntValue
// = 2 stays.
TEST_F(Filer, AncestorValuesAreLeftOut) {
    TTestRoot *ancestor = NewRoot(QStringLiteral("Base"));
    Read(Lines({"object Base: TTestRoot", "  IntValue = 7", "  Text = 'same'", "  object A: TTestComponent",
                "    Tag = 1", "  end", "end"}),
         ancestor);
    TTestRoot *derived = NewRoot(QStringLiteral("Derived"));
    Read(Lines({"object Derived: TTestRoot", "  IntValue = 7", "  Text = 'other'", "  object A: TTestComponent",
                "    Tag = 1", "    IntValue = 2", "  end", "end"}),
         derived);
    TMemoryStream bin;
    bin.WriteDescendent(derived, ancestor);
    bin.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(bin, text);
    const QString got = QString::fromLatin1(text.Bytes());
    // Text follows the header directly, so even properties without a default are left out when the
    // ancestor has the same value.
    EXPECT_TRUE(got.startsWith(QStringLiteral("inherited Derived: TTestRoot\r\n  Text = 'other'\r\n"))) << got.toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("  inherited A: TTestComponent\r\n    IntValue = 2\r\n  end"))) << got.toStdString();
    EXPECT_FALSE(got.contains(QStringLiteral("Tag"))) << got.toStdString();
}

// Records the order indexes the reader hands on.
class TOrderRoot : public TTestRoot {
    QV_OBJECT(TOrderRoot, TTestRoot)
public:
    explicit TOrderRoot(TComponent *AOwner) : TTestRoot(AOwner) {}
    std::vector<std::pair<QString, Integer>> Orders;
    // Records the call instead of passing it on, so the test sees just what the reader sends.
    void SetChildOrder(TComponent *Child, Integer Order) override { Orders.emplace_back(Child->Name(), Order); }
};

QV_CLASS_IMPL(TOrderRoot)

TEST_F(Filer, OrderIndexesGoToTheParent) {
    // NewRoot builds a TTestRoot, so this one is created and added to the clean-up list by hand.
    auto *root = Construct<TOrderRoot>(nullptr);
    Roots.push_back(root);
    Read(Lines({"object R: TOrderRoot", "  object A: TTestControl [2]", "  end", "  object B: TTestControl", "  end",
                "end"}),
         root);
    // B has no index in the text and causes no call, so there is a single entry.
    EXPECT_EQ(root->Orders, (std::vector<std::pair<QString, Integer>>{{QStringLiteral("A"), 2}}));
}

// The "inline" keyword must survive as the csInline state, from which the writer chooses the
// keyword again; otherwise the frame would come back as a plain object.
TEST_F(Filer, InlineComponentsKeepTheirFlag) {
    const QString text = Lines({"object R: TTestRoot", "  Small8 = 0", "  Byte8 = 0", "  Word16 = 0", "  Small16 = 0",
                                "  Card32 = 0", "  Ch = 'A'", "  WCh = 'W'", "  Sub.Name = 'Sans'", "  Items = <>",
                                "  inline Frame1: TTestComponent", "    Tag = 2", "  end", "end"});
    TTestRoot *root = NewRoot();
    Read(text, root);
    TComponent *frame = root->FindComponent(QStringLiteral("Frame1"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->ComponentState().Contains(csInline));
    const QString back = Write(root);
    EXPECT_TRUE(back.contains(QStringLiteral("\r\n  inline Frame1: TTestComponent\r\n    Tag = 2\r\n"))) << back.toStdString();
}

TEST_F(Filer, StreamComponentHelpersCreateARootFromItsClass) {
    TTestRoot *root = NewRoot(QStringLiteral("Made"));
    root->IntValue = 11;
    TMemoryStream s;
    s.WriteComponent(root);
    s.SetPosition(0);
    // No instance is passed, so the root is created from the class name in the stream; SetUp has
    // registered it.
    TComponent *copy = s.ReadComponent(nullptr);
    ASSERT_TRUE(copy);
    // The caller owns the new component, so it joins the fixture's list to be freed.
    Roots.push_back(copy);
    EXPECT_TRUE(copy->ClassType() == TTestRoot::ClassInfo());
    EXPECT_EQ(static_cast<TTestRoot *>(copy)->IntValue, 11);
    // The name is kept without a number because the first root was not made global, so there is no
    // clash.
    EXPECT_EQ(copy->Name(), QStringLiteral("Made"));
}

TEST_F(Filer, HostileBinaryIsRejected) {
    // Components nested far deeper than any form: refused, nothing left behind.
    QByteArray bin("TPF0");
    // Names carry a length byte: 9 for TTestRoot, 1 for R, then a zero that ends the property
    // list. The size of 13 is given because the literal contains a zero byte: 1 + 9 + 1 + 1 + 1.
    bin += QByteArray("\x09TTestRoot\x01R\x00", 13);
    // Each round opens a child inside the one before and closes none, 1000 levels deep. The names
    // X0 to X999 are short enough for the single length byte.
    for (int i = 0; i < 1000; ++i) {
        const QByteArray name = "X" + QByteArray::number(i);
        bin += QByteArray("\x0CTTestControl", 13) + char(name.size()) + name + QByteArray(1, '\0');
    }
    TMemoryStream in(bin);
    TTestRoot *root = NewRoot();
    TReader r(&in, 4096);
    EXPECT_THROW(r.ReadRootComponent(root), EReadError);
    EXPECT_EQ(root->ComponentCount(), 0);
}

} // namespace
