/*
 * Tests the run-time type layer: property lists and lookups on a class, accessors that read and
 * write a property by name, enum and set text, type descriptors and events. The accessor tests go
 * in through a property name and compare with the plain C++ member, so both routes must reach the
 * same storage. The event tests move TMethod pairs between RTTI and event members, then fire the
 * event and see whether the handler ran. A small component class near the end is declared and
 * published here to check interface properties and declaration numbering.
 */
#include "test_components.h"

#include <gtest/gtest.h>

namespace {

// Keeps the list's order, so one comparison against a QStringList checks both the content and the
// sorting.
QStringList Names(const TPropList &list) {
    QStringList out;
    for (PPropInfo p : list)
        out << p->Name;
    return out;
}

// The numbers are pinned because the filter masks are built from them: bit n stands for kind n.
// With tkMethod at 8 the method mask is 256, and 384 - 256 = 128 puts tkClass at 7.
TEST(Rtti, TypeKindNumbersAndFilters) {
    EXPECT_EQ(int(tkMethod), 8);
    EXPECT_EQ(int(tkInt64), 16);
    EXPECT_EQ(int(tkDynArray), 17);
    // 261886 is 262143 - 257, that is bits 0 to 17 without bit 8 (methods) and without bit 0.
    EXPECT_EQ(tkProperties, 261886u);
    EXPECT_EQ(TypeKindBit(tkClass) | TypeKindBit(tkMethod), 384u);
    EXPECT_EQ(tkMethods, 256u);
}

// Sorts a copy with ComparePropNames and expects no change, so the list has to arrive in that
// comparer's order already.
TEST(Rtti, PropertyListIsSortedCaseInsensitivelyAndFiltered) {
    const TPropList all = GetPropList(TTestComponent::ClassInfo());
    const QStringList names = Names(all);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return ComparePropNames(a, b) < 0; });
    EXPECT_EQ(names, sorted);
    // Inherited from TComponent.
    EXPECT_TRUE(names.contains(QStringLiteral("Name")));
    EXPECT_TRUE(names.contains(QStringLiteral("Tag")));
    // "Ch" sorts before "Charset": ASCII folding, shorter first.
    EXPECT_LT(names.indexOf(QStringLiteral("Ch")), names.indexOf(QStringLiteral("Charset")));

    // The expected lists are complete: publishing another event or object property in
    // TTestComponent means extending them.
    EXPECT_EQ(Names(GetPropList(TTestComponent::ClassInfo(), tkMethods)),
              QStringList({"OnClick", "OnKey", "OnQuery"}));
    // 384 is the class bit plus the method bit, so object properties and events come back mixed in
    // one name-sorted list.
    EXPECT_EQ(Names(GetPropList(TTestComponent::ClassInfo(), 384)),
              QStringList({"Items", "Lines", "Link", "OnClick", "OnKey", "OnQuery", "Sub"}));
    const TPropList props = GetPropList(TTestComponent::ClassInfo(), tkProperties);
    // The 3 are OnClick, OnKey and OnQuery, the events that the tkProperties mask filters out.
    EXPECT_EQ(props.size() + 3, all.size());
    for (PPropInfo p : props)
        EXPECT_NE(p->PropType->Kind, tkMethod);
}

// TTestControl declares IntValue again with a default of 5. The two classes must then hold
// separate descriptors, and the lookup from the derived class has to return its own, whatever the
// letter case of the name.
TEST(Rtti, MostDerivedDeclarationWins) {
    PPropInfo base = GetPropInfo(TTestComponent::ClassInfo(), QStringLiteral("IntValue"));
    PPropInfo derived = GetPropInfo(TTestControl::ClassInfo(), QStringLiteral("intvalue"));
    ASSERT_TRUE(base && derived);
    EXPECT_NE(base, derived);
    EXPECT_EQ(base->Default, 0);
    EXPECT_EQ(derived->Default, 5);
    EXPECT_EQ(derived->DeclaringClass, TTestControl::ClassInfo());
    const QStringList names = Names(GetPropList(TTestControl::ClassInfo()));
    // The new declaration takes the place of the inherited one in the list instead of standing
    // beside it.
    EXPECT_EQ(names.count(QStringLiteral("IntValue")), 1);
    // Equal sizes hold as long as TTestControl publishes no name that TTestComponent lacks.
    EXPECT_EQ(GetPropList(TTestControl::ClassInfo()).size(), GetPropList(TTestComponent::ClassInfo()).size());
    // Through an instance the dynamic class decides.
    TTestControl control;
    // The static type is TComponent, which publishes just Name and Tag, so a lookup by static type
    // would find no IntValue at all.
    TComponent *asBase = &control;
    EXPECT_EQ(GetPropInfo(asBase, QStringLiteral("IntValue")), derived);
}

TEST(Rtti, PropInfoAttributes) {
    // Gives null for an unpublished name, as the NoSuchProperty check shows, so the lines that
    // dereference the result depend on the name being published.
    auto info = [](const char *n) { return GetPropInfo(TTestComponent::ClassInfo(), QString::fromLatin1(n)); };
    EXPECT_EQ(info("Color")->PropType, TypeInfo_TColor());
    EXPECT_NE(info("Color")->PropType, TypeInfo_Integer());
    EXPECT_EQ(info("Color")->Default, clBtnFace);
    // NoDefault marks a property without a declared default. Such a property has no value at which
    // it can be left out of a stream.
    EXPECT_EQ(info("Small8")->Default, NoDefault);
    // A set's default is a bit mask: 2 is bit 1, the set holding just tkdFirst.
    EXPECT_EQ(info("Kinds")->Default, 2);
    EXPECT_EQ(info("Kind")->PropType, TypeInfoOf<TTestKind>());
    EXPECT_EQ(info("Sub")->PropType, TTestSub::ClassInfo()->TypeInfo());
    EXPECT_EQ(GetObjectPropClass(info("Link")), TTestComponent::ClassInfo());
    EXPECT_EQ(info("Name")->PropType, TypeInfo_TComponentName());
    // Name is constantly "not stored"; in component text it stands in the object header, not among
    // the properties.
    EXPECT_FALSE(info("Name")->StoredConst);
    // A null setter is what makes a property read-only; the accessors check it before writing.
    EXPECT_EQ(info("ReadOnlyCount")->SetProc, nullptr);
    EXPECT_NE(info("ReadOnlyCount")->GetProc, nullptr);
    EXPECT_NE(info("Stored")->StoredProc, nullptr);
    EXPECT_EQ(info("NoSuchProperty"), nullptr);
    // Color exists but is no method, so with the kind filter the result is the same null as for an
    // unknown name.
    EXPECT_EQ(GetPropInfo(TTestComponent::ClassInfo(), QStringLiteral("Color"), tkMethods), nullptr);
    EXPECT_TRUE(IsPublishedProp(TTestComponent::ClassInfo(), QStringLiteral("ONCLICK")));
    EXPECT_TRUE(PropIsType(TTestComponent::ClassInfo(), QStringLiteral("Big"), tkInt64));
    EXPECT_EQ(PropType(TTestComponent::ClassInfo(), QStringLiteral("Wide")), tkWString);
    EXPECT_EQ(PropType(TTestComponent::ClassInfo(), QStringLiteral("Text")), tkLString);
    EXPECT_EQ(info("Charset")->PropType->Data.OrdType, otUByte);
    EXPECT_EQ(TTestComponent::ClassInfo()->UnitName(), QStringLiteral("test_components"));
}

TEST(Rtti, TypedAccessorsReadAndWrite) {
    TTestComponent c;
    SetOrdProp(&c, QStringLiteral("IntValue"), 17);
    EXPECT_EQ(c.IntValue, 17);
    SetOrdProp(&c, QStringLiteral("Color"), clRed);
    EXPECT_EQ(GetOrdProp(&c, QStringLiteral("color")), clRed);
    // 4000000000 is beyond a signed 32-bit integer. Carried in 32 signed bits it would come back
    // as -294967296, so the ordinal accessors must pass a wider value.
    SetOrdProp(&c, QStringLiteral("Card32"), 4000000000LL);
    EXPECT_EQ(GetOrdProp(&c, QStringLiteral("Card32")), 4000000000LL);
    // Minus 2 to the 40th needs more than 32 bits and a sign, so both truncation and lost sign
    // extension would show.
    SetInt64Prop(&c, QStringLiteral("Big"), -(Int64(1) << 40));
    EXPECT_EQ(c.Big, -(Int64(1) << 40));
    SetOrdProp(&c, QStringLiteral("Flag"), 0);
    EXPECT_FALSE(c.Flag);
    SetOrdProp(&c, QStringLiteral("Ch"), 'Z');
    EXPECT_EQ(c.Ch, QLatin1Char('Z'));
    // Names are matched without regard to case, but reading gives back the declared spelling.
    SetEnumProp(&c, QStringLiteral("Kind"), QStringLiteral("TKDTHIRD"));
    EXPECT_EQ(c.Kind, tkdThird);
    EXPECT_EQ(GetEnumProp(&c, QStringLiteral("Kind")), QStringLiteral("tkdThird"));
    EXPECT_THROW(SetEnumProp(&c, QStringLiteral("Kind"), QStringLiteral("tkdNope")), EPropertyConvertError);
    SetSetProp(&c, QStringLiteral("Kinds"), QStringLiteral("[tkdNone, tkdSecond]"));
    EXPECT_EQ(c.Kinds, TTestKinds({tkdNone, tkdSecond}));
    EXPECT_EQ(GetSetProp(&c, QStringLiteral("Kinds")), QStringLiteral("tkdNone,tkdSecond"));
    // Brackets are optional in both directions: the setter above took them, the getter adds them
    // when its last argument is true.
    EXPECT_EQ(GetSetProp(&c, QStringLiteral("Kinds"), true), QStringLiteral("[tkdNone,tkdSecond]"));
    SetStrProp(&c, QStringLiteral("Caption"), QStringLiteral("Привет"));
    EXPECT_EQ(GetStrProp(&c, QStringLiteral("Caption")), QStringLiteral("Привет"));
    SetFloatProp(&c, QStringLiteral("Sgl"), 1.5);
    // 1.5 is exact in binary, so single precision loses nothing and a plain equality check works.
    EXPECT_EQ(c.Sgl, 1.5f);
    SetFloatProp(&c, QStringLiteral("When"), 45000.25);
    EXPECT_DOUBLE_EQ(GetFloatProp(&c, QStringLiteral("When")), 45000.25);

    // Object properties: the setter copies; nil goes to the setter.
    TTestSub font;
    font.SetSize(20);
    SetObjectProp(&c, QStringLiteral("Sub"), &font);
    EXPECT_EQ(c.Sub()->Size(), 20);
    EXPECT_NE(c.Sub(), &font);
    EXPECT_EQ(GetObjectProp(&c, QStringLiteral("Sub")), c.Sub());
    // The extra argument is the class the caller expects. Sub holds an object that is no
    // TComponent, so the result is null and not a pointer of the wrong type.
    EXPECT_EQ(GetObjectProp(&c, QStringLiteral("Sub"), TComponent::ClassInfo()), nullptr);
    TTestComponent other;
    SetObjectProp(&c, QStringLiteral("Link"), &other);
    EXPECT_EQ(c.Link(), &other);
    SetObjectProp(&c, QStringLiteral("Link"), &font); // wrong class: ignored
    EXPECT_EQ(c.Link(), &other);
    SetObjectProp(&c, QStringLiteral("Link"), nullptr);
    EXPECT_EQ(c.Link(), nullptr);
}

TEST(Rtti, AccessorErrors) {
    TTestComponent c;
    // Each row wraps one failing call in a closure, so a single loop can check the exact message.
    // For a wrong kind, the message names the property's real type (Integer), not the one asked
    // for.
    struct Case {
        const char *what;
        std::function<void()> fn;
        const char *message;
    } const cases[] = {
        {"unknown", [&] { GetOrdProp(&c, QStringLiteral("Nope")); }, "Property Nope does not exist"},
        {"read-only", [&] { SetOrdProp(&c, QStringLiteral("ReadOnlyCount"), 1); },
         "Property ReadOnlyCount is read-only"},
        {"wrong kind", [&] { GetStrProp(&c, QStringLiteral("IntValue")); }, "Invalid property type: Integer"},
        {"set element", [&] { SetSetProp(&c, QStringLiteral("Kinds"), QStringLiteral("[tkdFirst,bad]")); },
         "Invalid property element: bad"},
    };
    for (const auto &k : cases) {
        try {
            k.fn();
            // Reached when the call did not throw. ADD_FAILURE records that and lets the loop go
            // on, where FAIL would leave the function and skip the remaining rows.
            ADD_FAILURE() << k.what;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(k.message)) << k.what;
        }
    }
    // The getter still works, and the rejected write left the value at 42.
    EXPECT_EQ(GetOrdProp(&c, QStringLiteral("ReadOnlyCount")), 42);
}

// For Stored the answer comes from a predicate that looks at the instance on each call, so setting
// the field to 7 flips it. Name and Tag show the two fixed answers.
TEST(Rtti, StoredConstantOrPredicate) {
    TTestComponent c;
    EXPECT_TRUE(IsStoredProp(&c, QStringLiteral("Stored")));
    c.Stored = 7;
    EXPECT_FALSE(IsStoredProp(&c, QStringLiteral("Stored")));
    EXPECT_FALSE(IsStoredProp(&c, QStringLiteral("Name")));
    EXPECT_TRUE(IsStoredProp(&c, QStringLiteral("Tag")));
}

TEST(Rtti, EnumNamesAndValues) {
    PTypeInfo kind = TypeInfoOf<TTestKind>();
    EXPECT_EQ(kind->Kind, tkEnumeration);
    EXPECT_EQ(kind->Name, QStringLiteral("TTestKind"));
    EXPECT_EQ(kind->Data.MinValue, 0);
    EXPECT_EQ(kind->Data.MaxValue, 3);
    // An enumeration that is no subrange is its own base type.
    EXPECT_EQ(kind->Data.BaseType, kind);
    // Values outside 0 to 3 come back as decimal digits instead of failing, so 4 gives "4" and -1
    // gives "-1".
    struct Case {
        Integer value;
        const char *name;
    } const names[] = {{0, "tkdNone"}, {3, "tkdThird"}, {4, "4"}, {-1, "-1"}, {1000, "1000"}};
    for (const auto &n : names)
        EXPECT_EQ(GetEnumName(kind, n.value), QString::fromLatin1(n.name));
    EXPECT_EQ(GetEnumValue(kind, QStringLiteral("TKDSECOND")), 2);
    EXPECT_EQ(GetEnumValue(kind, QStringLiteral("other")), -1);
    // Unknown and empty names both give -1, which cannot be mistaken for a value of this
    // enumeration because its range starts at 0.
    EXPECT_EQ(GetEnumValue(kind, QString()), -1);
    EXPECT_EQ(GetEnumName(nullptr, 3), QStringLiteral("3"));

    // Boolean is described as an enumeration with the names False and True, so the enum functions
    // serve it without a special case.
    PTypeInfo boolean = TypeInfo_Boolean();
    EXPECT_EQ(boolean->Kind, tkEnumeration);
    EXPECT_EQ(GetEnumName(boolean, 1), QStringLiteral("True"));
    EXPECT_EQ(GetEnumValue(boolean, QStringLiteral("false")), 0);
    EXPECT_EQ(TypeInfoOf<bool>(), boolean);
}

// Bit i of the mask stands for the enum value i: 0b1010 has bits 1 and 3 set and reads
// "tkdFirst,tkdThird". The rows run forward, then back, with and without brackets.
TEST(Rtti, SetTextBothWays) {
    PTypeInfo kinds = TypeInfoOf<TTestKinds>();
    EXPECT_EQ(kinds->Kind, tkSet);
    EXPECT_EQ(kinds->Data.CompType, TypeInfoOf<TTestKind>());
    struct Case {
        Integer bits;
        const char *text;
    } const cases[] = {{0, ""}, {1, "tkdNone"}, {0b1010, "tkdFirst,tkdThird"}, {0b1111, "tkdNone,tkdFirst,tkdSecond,tkdThird"}};
    for (const auto &c : cases) {
        EXPECT_EQ(SetToString(kinds, c.bits), QString::fromLatin1(c.text));
        EXPECT_EQ(StringToSet(kinds, QString::fromLatin1(c.text)), c.bits);
        EXPECT_EQ(StringToSet(kinds, QStringLiteral("[%1]").arg(QString::fromLatin1(c.text))), c.bits);
    }
    EXPECT_EQ(SetToString(kinds, 0, true), QStringLiteral("[]"));
    EXPECT_EQ(StringToSet(kinds, QStringLiteral("[ TKDFIRST , tkdthird ]")), 0b1010);
    // Bits past the enumeration's names come out as numbers, never as a crash.
    EXPECT_EQ(SetToString(kinds, 1 << 20), QStringLiteral("20"));
}

// Types that share a kind still need descriptors of their own. Identity is the pointer, so these
// checks compare PTypeInfo addresses as well as names and ranges.
TEST(Rtti, AliasTypesHaveOwnIdentityAndRanges) {
    struct Case {
        PTypeInfo info;
        const char *name;
        TTypeKind kind;
        Integer min, max;
    } const ords[] = {
        {TypeInfo_TColor(), "TColor", tkInteger, INT_MIN, INT_MAX},
        {TypeInfo_TCursor(), "TCursor", tkInteger, -32768, 32767},
        {TypeInfo_TFontCharset(), "TFontCharset", tkInteger, 0, 255},
        {TypeInfo_TTabOrder(), "TTabOrder", tkInteger, -1, 32767},
        {TypeInfo_TShortCut(), "TShortCut", tkInteger, 0, 65535},
        {TypeInfo_Char(), "Char", tkChar, 0, 255},
        {TypeInfo_WideChar(), "WideChar", tkWChar, 0, 65535},
        {TypeInfo_Byte(), "Byte", tkInteger, 0, 255},
    };
    for (const auto &c : ords) {
        EXPECT_EQ(c.info->Name, QString::fromLatin1(c.name));
        EXPECT_EQ(c.info->Kind, c.kind) << c.name;
        EXPECT_EQ(c.info->Data.MinValue, c.min) << c.name;
        EXPECT_EQ(c.info->Data.MaxValue, c.max) << c.name;
        EXPECT_NE(c.info, TypeInfo_Integer());
    }
    EXPECT_EQ(TypeInfo_Cardinal()->Data.OrdType, otULong);
    // The bounds above are signed Integers. Cast to Cardinal, the bit pattern of -1 reads as
    // 4294967295.
    EXPECT_EQ(Cardinal(TypeInfo_Cardinal()->Data.MaxValue), 4294967295u);
    EXPECT_EQ(TypeInfo_Int64()->Data.MaxInt64Value, std::numeric_limits<Int64>::max());
    EXPECT_EQ(TypeInfo_TDateTime()->Kind, tkFloat);
    EXPECT_NE(TypeInfo_TDateTime(), TypeInfo_Double());
    EXPECT_NE(TypeInfo_TDate(), TypeInfo_TDateTime());
    EXPECT_EQ(TypeInfo_Currency()->Data.FloatType, ftCurr);
    EXPECT_EQ(TypeInfo_Comp()->Data.FloatType, ftComp);
    EXPECT_EQ(TypeInfo_Single()->Data.FloatType, ftSingle);
    EXPECT_EQ(TypeInfo_ShortString()->Kind, tkString);
    EXPECT_EQ(TypeInfo_ShortString()->Data.MaxLength, 255);
    EXPECT_EQ(TypeInfo_TCaption()->Kind, tkLString);
    EXPECT_NE(TypeInfo_TCaption(), TypeInfo_String());
    EXPECT_EQ(TypeInfo_String()->Name, QStringLiteral("string"));
    EXPECT_EQ(TypeInfo_Variant()->Kind, tkVariant);
    EXPECT_EQ(TypeInfoOf<TTestComponent *>()->Kind, tkClass);
    // A pointer type leads to the class descriptor, and Data.ClassType leads from there back to
    // the class info.
    EXPECT_EQ(TypeInfoOf<TTestComponent *>()->Data.ClassType, TTestComponent::ClassInfo());
}

TEST(Rtti, MethodTypesCarryParameters) {
    PTypeInfo key = TTestKeyEvent::TypeInfo();
    EXPECT_EQ(key->Kind, tkMethod);
    EXPECT_EQ(key->Name, QStringLiteral("TTestKeyEvent"));
    EXPECT_EQ(key->Data.MethodKind, mkProcedure);
    // ASSERT, because the lines below index Params and must not run with fewer entries.
    ASSERT_EQ(key->Data.ParamCount(), 3);
    EXPECT_EQ(key->Data.Params[0].ParamName, QStringLiteral("Sender"));
    EXPECT_EQ(key->Data.Params[0].TypeName, QStringLiteral("TObject"));
    // No flag bits means a plain value parameter; var, const, out and array each show up as a bit.
    EXPECT_EQ(key->Data.Params[0].Flags, 0);
    EXPECT_EQ(key->Data.Params[1].Flags, ParamFlagBit(pfVar));
    EXPECT_EQ(key->Data.Params[1].ParamName, QStringLiteral("Key"));
    EXPECT_EQ(key->Data.Params[2].TypeName, QStringLiteral("TShiftState"));
    EXPECT_TRUE(key->Data.ResultType.isEmpty());

    PTypeInfo query = TTestQueryEvent::TypeInfo();
    EXPECT_EQ(query->Data.MethodKind, mkFunction);
    EXPECT_EQ(query->Data.ResultType, QStringLiteral("Boolean"));
    ASSERT_EQ(query->Data.ParamCount(), 2);
    EXPECT_EQ(query->Data.Params[1].Flags, ParamFlagBit(pfConst));
    EXPECT_EQ(query->Data.Params[1].TypeName, QStringLiteral("string"));

    // Parameter types come from parsing a Pascal declaration. "var A, B: Integer" expands to two
    // entries that both carry the var flag, which gives 4 in total: A, B, C and Args. The untyped
    // C gets an empty type name, and the open array keeps its element type apart from the array
    // flag.
    PTypeInfo grouped = MakeMethodTypeInfo("TGrouped", "procedure(var A, B: Integer; out C; Args: array of const) of object", nullptr);
    ASSERT_EQ(grouped->Data.ParamCount(), 4);
    EXPECT_EQ(grouped->Data.Params[1].ParamName, QStringLiteral("B"));
    EXPECT_EQ(grouped->Data.Params[1].Flags, ParamFlagBit(pfVar));
    EXPECT_EQ(grouped->Data.Params[2].Flags, ParamFlagBit(pfOut));
    EXPECT_EQ(grouped->Data.Params[2].TypeName, QString());
    EXPECT_EQ(grouped->Data.Params[3].Flags, ParamFlagBit(pfArray));
    EXPECT_EQ(grouped->Data.Params[3].TypeName, QStringLiteral("const"));

    EXPECT_EQ(TNotifyEvent::TypeInfo(), TypeInfoOf<TNotifyEvent>());
    EXPECT_NE(TNotifyEvent::TypeInfo(), key);
}

// Event target that records what it was called with.
class THandler : public TObject {
public:
    int clicks = 0;
    TObject *sender = nullptr;
    void Click(TObject *s) {
        ++clicks;
        sender = s;
    }
    // Changes the key just when Ctrl is held, so one call shows that the shift state came in and
    // that the var parameter went back out.
    void Key(TObject *, Word &k, TShiftState s) {
        if (s.Contains(ssCtrl))
            k = 0;
    }
};

TEST(Events, MemberLambdaAndRawPairs) {
    TTestComponent c;
    THandler h;
    EXPECT_FALSE(c.OnClick);
    c.OnClick(&c); // unassigned: nothing

    // The method is a template argument, so the stored pair needs just the instance pointer as
    // Data. The handler object must outlive the binding.
    c.OnClick.Bind<&THandler::Click>(&h);
    c.OnClick(&c);
    EXPECT_EQ(h.clicks, 1);
    EXPECT_EQ(h.sender, &c);

    // The pair goes out and back through RTTI unchanged, and still calls the handler.
    const TMethod m = GetMethodProp(&c, QStringLiteral("OnClick"));
    EXPECT_EQ(m.Data, &h);
    TTestComponent d;
    SetMethodProp(&d, QStringLiteral("OnClick"), m);
    // The event of d now points at the same handler h, so its counter goes from 1 to 2.
    d.OnClick(&d);
    EXPECT_EQ(h.clicks, 2);

    c.OnKey.Bind<&THandler::Key>(&h);
    Word k = 65;
    c.OnKey(&c, k, TShiftState{ssCtrl});
    EXPECT_EQ(k, 0);

    int count = 0;
    // The lambda captures count by reference, so count has to outlive the assignment to the event.
    c.OnQuery = [&count](TObject *, const QString &t) {
        ++count;
        return t == QLatin1String("yes");
    };
    EXPECT_TRUE(c.OnQuery(&c, QStringLiteral("yes")));
    EXPECT_FALSE(c.OnQuery(&c, QStringLiteral("no")));
    EXPECT_EQ(count, 2);
    // An empty pair clears the event even though a lambda was bound. The call then returns false
    // without running it, and count stays at 2.
    SetMethodProp(&c, QStringLiteral("OnQuery"), TMethod{});
    EXPECT_FALSE(c.OnQuery(&c, QStringLiteral("yes")));
    EXPECT_EQ(count, 2);
}

TEST(Events, DesignStubIsStoredButNeverCalled) {
    TTestComponent c;
    QString handlerName = QStringLiteral("Button1Click");
    // A design-time pair: the code is a marker and the data points at the handler's name. The pair
    // holds a bare pointer, so the string must live as long as the event uses it.
    const TMethod stub{DesignMethodStubCode(), &handlerName};
    SetMethodProp(&c, QStringLiteral("OnClick"), stub);
    EXPECT_EQ(GetMethodProp(&c, QStringLiteral("OnClick")), stub);
    EXPECT_TRUE(IsDesignStub(stub));
    // Assigned and Callable differ on purpose: the stub counts as a value to be stored and
    // written, but not as something to run.
    EXPECT_TRUE(c.OnClick.Assigned());
    EXPECT_FALSE(c.OnClick.Callable());
    c.OnClick(&c); // must not jump into the stub with a string as the object

    SetMethodProp(&c, QStringLiteral("OnQuery"), stub);
    // A function event that cannot be called yields false, the same as an unassigned one.
    EXPECT_FALSE(c.OnQuery(&c, QStringLiteral("yes")));

    // Static, since a member function of a local struct cannot use the automatic variables around
    // it.
    static int calls = 0;
    struct T {
        // The raw calling form: the pair's Data comes first, then the event's own arguments.
        static void Fn(void *, TObject *) { ++calls; }
    };
    void *code = reinterpret_cast<void *>(&T::Fn);
    c.OnClick.SetMethod(TMethod{code, nullptr});
    c.OnClick(&c);
    EXPECT_EQ(calls, 1);
    // The event still holds the same pair, yet the next call is suppressed, so the check is made
    // when the event fires and not when it is assigned.
    RegisterNeverCallCode(code);
    c.OnClick(&c);
    EXPECT_EQ(calls, 1);
}

// A relay receives an event of whatever signature as an array of pointers to the arguments. This
// one keeps what it got and answers true.
class TRecordingRelay : public TMethodRelay {
public:
    void Invoke(void *const *Args, int ArgCount, void *Result) override {
        count = ArgCount;
        // Args[0] points at the argument, which is itself a TObject pointer, hence the extra
        // dereference.
        sender = *static_cast<TObject *const *>(Args[0]);
        // Three arguments mean the key event. The query event passes two, and its second is a
        // string that must not be written to as a Word.
        if (ArgCount == 3) {
            *static_cast<Word *>(Args[1]) = 99; // var parameter written back
            shift = *static_cast<const TShiftState *>(Args[2]);
        }
        // The relay serves both a procedure and a function type, so the result slot is tested
        // before it is written.
        if (Result)
            *static_cast<bool *>(Result) = true;
    }
    // -1 tells "not invoked" apart from a call with no arguments.
    int count = -1;
    TObject *sender = nullptr;
    TShiftState shift;
};

TEST(Events, RelayGetsArgumentsAndWritesVarParameters) {
    TTestComponent c;
    TRecordingRelay relay;
    SetMethodProp(&c, QStringLiteral("OnKey"), MakeRelayMethod<TTestKeyEvent>(&relay));
    Word key = 13;
    c.OnKey(&c, key, TShiftState{ssShift, ssAlt});
    EXPECT_EQ(relay.count, 3);
    EXPECT_EQ(relay.sender, &c);
    EXPECT_EQ(key, 99);
    EXPECT_EQ(relay.shift, TShiftState({ssShift, ssAlt}));

    // By the property's type info, as a generic binder does.
    PPropInfo query = GetPropInfo(&c, QStringLiteral("OnQuery"));
    SetMethodProp(&c, query, MakeRelayMethod(query->PropType, &relay));
    // An event without a handler returns false, so true proves that the relay's result came
    // through.
    EXPECT_TRUE(c.OnQuery(&c, QStringLiteral("x")));
    EXPECT_EQ(relay.count, 2);
    // A type that is no method type gives an empty pair, not an error.
    EXPECT_EQ(MakeRelayMethod(TypeInfo_Integer(), &relay), TMethod{});
}

} // namespace

namespace {

class TTestIntf : public IInterface {};

// Derives straight from TComponent, so that just the two inherited properties come before its own.
class TIntfHolder : public TComponent {
    QV_OBJECT(TIntfHolder, TComponent)
public:
    explicit TIntfHolder(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    TTestIntf *Link = nullptr;
};

} // namespace

// Registration sits outside the anonymous namespace, which is closed for it and reopened below.
// The same member pointer serves as getter and as setter.
QV_PUBLISHED(TIntfHolder) { P.Intf("Link", TypeInfo_IInterface(), &TIntfHolder::Link, &TIntfHolder::Link); }

namespace {

TEST(Rtti, InterfacePropertiesAndDeclarationOrder) {
    TIntfHolder h;
    TTestIntf intf;
    SetInterfaceProp(&h, GetPropInfo(&h, QStringLiteral("Link")), &intf);
    EXPECT_EQ(h.Link, &intf);
    EXPECT_EQ(GetInterfaceProp(&h, QStringLiteral("Link")), &intf);
    EXPECT_EQ(PropType(&h, QStringLiteral("Link")), tkInterface);

    // NameIndex counts the ancestors' declarations first.
    EXPECT_EQ(GetPropInfo(&h, QStringLiteral("Name"))->NameIndex, 0);
    EXPECT_EQ(GetPropInfo(&h, QStringLiteral("Tag"))->NameIndex, 1);
    // TComponent's Name and Tag take 0 and 1, so the first property declared here gets 2.
    EXPECT_EQ(GetPropInfo(&h, QStringLiteral("Link"))->NameIndex, 2);
    EXPECT_EQ(TIntfHolder::ClassInfo()->OwnProperties().size(), 1u);
}

} // namespace
