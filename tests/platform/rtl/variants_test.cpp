/*
 * Pins down how a Variant behaves when its value is built, converted, combined, compared, copied
 * and indexed, including exact error texts. Tables pair values with expected results, and ErrorOf
 * turns an exception into a string that such a table can hold. The tests share a fixture that
 * switches the global FormatSettings to Russian, since the expected texts contain decimal commas
 * and dates such as 29.02.2024. A small dispatch object with a property map lets the object slot
 * be tested for sharing and release.
 */
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

#include "tests/platform/rtl/QtPrint.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// FormatSettings is shared by the whole program, so each test saves it, sets its own and puts the
// old one back. Without the restore, later tests in the same run would format numbers and dates
// the Russian way.
class RussianSettings : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings;
        FormatSettings = TFormatSettings::Russian();
    }
    void TearDown() override { FormatSettings = saved; }
    TFormatSettings saved;
};

using VariantTest = RussianSettings;

// Returns "Class: message" for a caught Exception and an empty string when f returns normally, so
// a conversion that wrongly succeeds shows up as a text mismatch. Exceptions of other types pass
// through to the test framework.
QString ErrorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const Exception &e) {
        return e.ClassName() + ": " + e.Message();
    }
    return QString();
}

class FakeDispatch : public IDispatchObject {
public:
    QString Name() const override { return "Fake"; }
    Variant Invoke(const QString &Name, const TVarArgs &Args) override {
        return Name + ":" + IntToStr(Integer(Args.size()));
    }
    Variant GetProperty(const QString &Name, const TVarArgs &) override {
        // The count check comes first because operator[] on a map would insert an entry for an
        // unknown name; such a name reads as an empty Variant instead.
        return Props.count(Name) ? Props[Name] : Variant();
    }
    void SetProperty(const QString &Name, const TVarArgs &, const Variant &Value) override { Props[Name] = Value; }
    std::map<QString, Variant> Props;
};

} // namespace

TEST_F(VariantTest, TypeCodesOfConstructors) {
    // The casts pick the constructor under test. Under C++ overload rules a string literal
    // converts to bool more readily than to a class such as QString, so the "x" row also shows
    // that text does not end up as varBoolean.
    struct Case {
        Variant v;
        TVarType type;
    } cases[] = {{Variant(), varEmpty},
                 {Null(), varNull},
                 {Variant(short(1)), varSmallint},
                 {Variant(1), varInteger},
                 {Variant(1.5f), varSingle},
                 {Variant(1.5), varDouble},
                 {Variant::FromCurrency(1.5), varCurrency},
                 {Variant::FromDateTime(2.0), varDate},
                 {Variant(true), varBoolean},
                 {Variant((signed char)1), varShortInt},
                 {Variant((unsigned char)1), varByte},
                 {Variant((unsigned short)1), varWord},
                 {Variant(1u), varLongWord},
                 {Variant(Int64(1)), varInt64},
                 {Variant("x"), varString},
                 {Variant('x'), varString},
                 {Variant(QString("x")), varString},
                 {Variant(static_cast<TObject *>(nullptr)), varObject},
                 {Variant(IDispatchPtr(std::make_shared<FakeDispatch>())), varDispatch},
                 {Variant::FromError(5), varError}};
    for (const Case &c : cases)
        EXPECT_EQ(VarType(c.v), c.type) << VarTypeAsText(c.type).toStdString();
    EXPECT_EQ(VarTypeAsText(varArray | varVariant), QString("Array Variant"));
    EXPECT_EQ(sizeof(Variant), 32u);
}

TEST_F(VariantTest, Conversions) {
    EXPECT_EQ(Variant("42").AsInteger(), 42);
    EXPECT_EQ(Variant(" $FF").AsInteger(), 255);
    EXPECT_EQ(Variant("2,5").AsDouble(), 2.5);
    // Rounding half up would give 3 here; 3.5 becomes 4 under both rules, so this line is the one
    // that tells them apart.
    EXPECT_EQ(Variant(2.5).AsInteger(), 2); // halves to even
    EXPECT_EQ(Variant(3.5).AsInteger(), 4);
    EXPECT_EQ(Variant("3,5").AsInteger(), 4);
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant().AsInteger(), 0);
    EXPECT_EQ(Variant().AsString(), QString());
    EXPECT_EQ(Variant(1.5).AsString(), QString("1,5"));
    EXPECT_EQ(Variant(true).AsString(), QString("True"));
    EXPECT_EQ(Variant(Int64(1) << 40).AsString(), QString("1099511627776"));
    EXPECT_EQ(Variant::FromCurrency(12.3456789).AsString(), QString("12,3457"));
    EXPECT_EQ(Variant::FromDateTime(EncodeDate(2024, 2, 29)).AsString(), QString("29.02.2024"));
    // A time of day with no date part reads as the time alone; dates and date-times keep their date.
    const struct {
        // Counts days from 30.12.1899 with the time of day as the fraction, so 6:00 on that day is
        // 0.25 and prints without a date. 31.12.1899 is day 1 with no fraction and prints as a
        // date alone.
        TDateTime Value;
        const char *Text;
    } dates[] = {
        {EncodeTime(3, 22, 9, 0), "3:22:09"},
        {0, "0:00:00"},
        {EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), "6:00:00"},
        {EncodeDateTime(2024, 2, 29, 3, 22, 9, 0), "29.02.2024 3:22:09"},
        {EncodeDate(1899, 12, 31), "31.12.1899"},
        {EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), "29.12.1899 6:00:00"},
    };
    for (const auto &d : dates) {
        EXPECT_EQ(Variant::FromDateTime(d.Value).AsString(), QString(d.Text)) << d.Value;
        EXPECT_EQ(VarToStr(Variant::FromDateTime(d.Value)), QString(d.Text)) << d.Value;
    }
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    // Tests for nonzero directly; rounding to an integer first would turn 0.1 into False.
    EXPECT_TRUE(Variant(0.1).AsBoolean());
    EXPECT_EQ(Variant("29.02.2024").AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(Variant(5).AsDouble(), 5.0);
    // VarToStr maps Null to an empty string, where AsString throws. VarToStrDef uses its default
    // for Null but not for an empty Variant.
    EXPECT_EQ(VarToStr(Null()), QString());
    EXPECT_EQ(VarToStrDef(Null(), "(Null)"), QString("(Null)"));
    EXPECT_EQ(VarToStrDef(Variant(), "(Null)"), QString());

    struct Bad {
        Variant v;
        // Runs one conversion and drops its result, because the exception is what counts. 1e10 is
        // a number but exceeds the Integer maximum of 2147483647, hence the separate overflow
        // message.
        std::function<void(const Variant &)> f;
        const char *msg;
    } bad[] = {
        {Variant("abc"), [](const Variant &v) { v.AsInteger(); },
         "EVariantError: Could not convert variant of type (String) into type (Integer)"},
        {Variant("abc"), [](const Variant &v) { v.AsDouble(); },
         "EVariantError: Could not convert variant of type (String) into type (Double)"},
        {Null(), [](const Variant &v) { v.AsInteger(); },
         "EVariantError: Could not convert variant of type (Null) into type (Integer)"},
        {Null(), [](const Variant &v) { v.AsString(); },
         "EVariantError: Could not convert variant of type (Null) into type (String)"},
        {Variant("x"), [](const Variant &v) { v.AsBoolean(); },
         "EVariantError: Could not convert variant of type (String) into type (Boolean)"},
        {Variant(1e10), [](const Variant &v) { v.AsInteger(); }, "EVariantError: Variant overflow"},
        {Variant(1), [](const Variant &v) { v.AsObject(); },
         "EVariantError: Could not convert variant of type (Integer) into type (Object)"},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(ErrorOf([&] { b.f(b.v); }), QString(b.msg)) << b.msg;
}

TEST_F(VariantTest, VarAsType) {
    EXPECT_EQ(VarType(VarAsType(Variant("12"), varInteger)), varInteger);
    EXPECT_EQ(VarAsType(Variant("12"), varInteger).AsInteger(), 12);
    EXPECT_EQ(VarType(VarAsType(Variant(12), varString)), varString);
    EXPECT_EQ(VarType(VarAsType(Variant(12), varOleStr)), varOleStr);
    EXPECT_EQ(VarAsType(Variant(12), varOleStr).AsString(), QString("12"));
    // 300 fits a Smallint but not a Byte, which ends at 255, and -1 has no unsigned form; an
    // out-of-range value throws instead of being cut down.
    EXPECT_EQ(VarType(VarAsType(Variant(300), varSmallint)), varSmallint);
    EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantError);
    EXPECT_THROW(VarAsType(Variant(-1), varLongWord), EVariantError);
    EXPECT_EQ(VarType(VarAsType(Variant(1), varNull)), varNull);
    EXPECT_EQ(VarType(VarAsType(Null(), varVariant)), varNull);
    EXPECT_THROW(VarAsType(Null(), varString), EVariantError);
    EXPECT_EQ(VarAsType(Variant(2.0), varDate).AsDateTime(), 2.0);
    EXPECT_EQ(VarType(VarAsType(Variant("1"), varBoolean)), varBoolean);
}

TEST_F(VariantTest, Arithmetic) {
    // Logic functions treat Booleans as truth values and integers bit by bit: not 0 is -1, and 12
    // or 3 is 1100 or 0011, which is 15. True counts as -1 in arithmetic, so 10 - True is 11.
    struct Case {
        Variant r;
        // The result type depends on the operands: 2147483647 + 1 no longer fits an Integer and
        // widens to Int64, "1" + 2 goes through Double, and an empty operand adds 0 to 7 but
        // nothing to "s". Subtracting two dates gives a Double number of days, 2 from 28.02.2024
        // to 01.03.2024 because of the leap day.
        TVarType type;
        const char *text;
    } cases[] = {
        {Variant(2) + Variant(3), varInteger, "5"},
        {Variant(2147483647) + Variant(1), varInt64, "2147483648"},
        {Variant(2) * Variant(2.5), varDouble, "5"},
        {Variant("ab") + Variant("cd"), varString, "abcd"},
        {Variant("1") + Variant(2), varDouble, "3"},
        {Variant(2) + Variant("1,5"), varDouble, "3,5"},
        {Variant() + Variant(7), varInteger, "7"},
        {Variant() + Variant("s"), varString, "s"},
        {Variant(7) / Variant(2), varDouble, "3,5"},
        {VarIntDiv(Variant(7), Variant(2)), varInteger, "3"},
        {VarMod(Variant(-7), Variant(2)), varInteger, "-1"},
        {Variant(10) - Variant(true), varInteger, "11"},
        {Variant::FromDateTime(EncodeDate(2024, 2, 28)) + Variant(1), varDate, "29.02.2024"},
        {Variant::FromDateTime(EncodeDate(2024, 3, 1)) - Variant::FromDateTime(EncodeDate(2024, 2, 28)), varDouble,
         "2"},
        {Variant::FromCurrency(1.25) + Variant(1), varCurrency, "2,25"},
        {VarAnd(Variant(true), Variant(false)), varBoolean, "False"},
        {VarOr(Variant(12), Variant(3)), varInteger, "15"},
        {VarXor(Variant(true), Variant(true)), varBoolean, "False"},
        {VarNot(Variant(true)), varBoolean, "False"},
        {VarNot(Variant(0)), varInteger, "-1"},
        {-Variant(5), varInteger, "-5"},
        {VarShl(Variant(1), Variant(4)), varInteger, "16"},
        {VarConcat(Variant(1), Variant(2)), varString, "12"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VarType(c.r), c.type) << c.text;
        EXPECT_EQ(VarToStr(c.r), QString::fromUtf8(c.text));
    }
    // Null propagates through arithmetic and logic.
    for (const Variant &r :
         {Null() + Variant(1), Variant(1) - Null(), Null() * Null(), Variant(1) / Null(), VarIntDiv(Null(), Variant(1)),
          VarAnd(Null(), Variant(true)), -Null(), VarNot(Null()), Variant("a") + Null()})
        EXPECT_TRUE(VarIsNull(r));
    // Integer division and / raise different classes, since / works in floating point even for two
    // integers.
    EXPECT_EQ(ErrorOf([] { VarIntDiv(Variant(1), Variant(0)); }), QString("EDivByZero: Division by zero"));
    EXPECT_EQ(ErrorOf([] { Variant(1) / Variant(0); }), QString("EZeroDivide: Floating point division by zero"));
    EXPECT_EQ(ErrorOf([] { Variant("x") + Variant(1); }),
              QString("EVariantError: Could not convert variant of type (String) into type (Double)"));
    // Int64 has no wider integer type to grow into, so the sum raises an overflow instead of
    // widening as two Integers do.
    EXPECT_THROW(Variant(Int64(0x7FFFFFFFFFFFFFFF)) + Variant(1), EIntOverflow);
}

TEST_F(VariantTest, Comparison) {
    struct Case {
        Variant a, b;
        // Text against a number is compared as a number: "10" is above 9, though as text it would
        // sort below. Two texts follow language order, not character codes, by which "A" comes
        // before "a" and "ж" before "ё". Null equals Null and sorts below 0 and "", while an empty
        // Variant equals both of them.
        TVariantRelationship rel;
    } cases[] = {
        {Variant(1), Variant(2), vrLessThan},
        {Variant(2), Variant(1.5), vrGreaterThan},
        {Variant(1), Variant(1.0), vrEqual},
        {Variant("10"), Variant(9), vrGreaterThan},
        {Variant("abc"), Variant("abd"), vrLessThan},
        {Variant("a"), Variant("A"), vrLessThan},
        {Variant("ё"), Variant("ж"), vrLessThan},
        {Null(), Null(), vrEqual},
        {Null(), Variant(0), vrLessThan},
        {Variant(""), Null(), vrGreaterThan},
        {Variant(), Variant(0), vrEqual},
        {Variant(), Variant(""), vrEqual},
        {Variant(true), Variant(-1), vrEqual},
        {Variant(Int64(1) << 40), Variant(1), vrGreaterThan},
        {Variant::FromCurrency(1.5), Variant(1.5), vrEqual},
        {Variant(static_cast<TObject *>(nullptr)), Variant(), vrEqual},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.rel)
            << VarToStr(c.a).toStdString() << " ? " << VarToStr(c.b).toStdString();
    EXPECT_TRUE(Variant(1) == 1);
    EXPECT_TRUE(Variant("x") != Variant("y"));
    EXPECT_TRUE(Variant(1) < 2);
    EXPECT_TRUE(Variant(2) <= 2);
    EXPECT_FALSE(Variant(2) > 2);
    EXPECT_TRUE(Null() == Null());
    EXPECT_FALSE(Null() == Variant(0));
    EXPECT_THROW((void)(Variant("abc") == Variant(1)), EVariantError);
}

TEST_F(VariantTest, CopiesAreIndependent) {
    Variant a = VarArrayOf({1, "two", 3.0});
    Variant b = a;
    b.SetElement({1}, "changed");
    EXPECT_EQ(a.GetElement({1}).AsString(), QString("two"));
    EXPECT_EQ(b.GetElement({1}).AsString(), QString("changed"));
    Variant s = QString("abc");
    Variant t = s;
    t = 5;
    EXPECT_EQ(s.AsString(), QString("abc"));
    Variant m = std::move(s);
    EXPECT_TRUE(VarIsEmpty(s));
    EXPECT_EQ(m.AsString(), QString("abc"));
    m = m; // self-assignment keeps the value
    EXPECT_EQ(m.AsString(), QString("abc"));
}

TEST_F(VariantTest, Arrays) {
    // Bounds come as low, high pairs, one per dimension. A high bound one below the low one, as in
    // 0 to -1, is a valid array with no elements, so even index 0 is out of range.
    Variant e = VarArrayCreate({0, -1}, varVariant);
    EXPECT_TRUE(VarIsArray(e));
    EXPECT_EQ(VarType(e), varArray | varVariant);
    EXPECT_EQ(VarArrayDimCount(e), 1);
    EXPECT_EQ(VarArrayLowBound(e, 1), 0);
    EXPECT_EQ(VarArrayHighBound(e, 1), -1);
    EXPECT_THROW(e.GetElement({0}), EVariantError);

    // Two dimensions, 1..2 by 5..7, so 2 * 3 = 6 elements that start at 0.
    Variant m = VarArrayCreate({1, 2, 5, 7}, varInteger);
    EXPECT_EQ(VarArrayDimCount(m), 2);
    EXPECT_EQ(VarArrayLowBound(m, 2), 5);
    EXPECT_EQ(VarArrayHighBound(m, 2), 7);
    EXPECT_EQ(VarType(m.GetElement({2, 7})), varInteger);
    m.SetElement({2, 7}, "12");
    EXPECT_EQ(VarType(m.GetElement({2, 7})), varInteger); // takes the element type
    EXPECT_EQ(m.GetElement({2, 7}).AsInteger(), 12);
    EXPECT_EQ(m.GetElement({1, 7}).AsInteger(), 0);
    EXPECT_EQ(ErrorOf([&] {
                  m.GetElement({3, 5});
              }),
              QString("EVariantError: Variant or safe array index out of bounds"));
    EXPECT_THROW(m.GetElement({1}), EVariantError);
    EXPECT_THROW(m.SetElement({1, 5}, "x"), EVariantError);
    EXPECT_THROW(VarArrayCreate({0}, varVariant), EVariantError);
    EXPECT_THROW(VarArrayCreate({5, 3}, varVariant), EVariantError);
    EXPECT_THROW(VarArrayLowBound(m, 3), EVariantError);
    EXPECT_THROW(VarArrayLowBound(Variant(1), 1), EVariantError);
    EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);

    Variant v = VarArrayOf({1, 2, 3});
    // Moves the high bound of 0..2 to 4 and keeps the old elements; the new ones are empty.
    // Shrinking to 0 drops the tail, and -2 is refused because an empty array from 0 ends at -1.
    VarArrayRedim(v, 4);
    EXPECT_EQ(VarArrayHighBound(v, 1), 4);
    EXPECT_EQ(v.GetElement({2}).AsInteger(), 3);
    EXPECT_TRUE(VarIsEmpty(v.GetElement({4})));
    VarArrayRedim(v, 0);
    EXPECT_EQ(VarArrayHighBound(v, 1), 0);
    EXPECT_EQ(v.GetElement({0}).AsInteger(), 1);
    EXPECT_THROW(VarArrayRedim(v, -2), EVariantError);
}

TEST_F(VariantTest, DispatchSlot) {
    auto obj = std::make_shared<FakeDispatch>();
    // Braces are needed: with parentheses the line would declare a function taking an IDispatchPtr
    // named obj.
    Variant v{IDispatchPtr(obj)};
    Variant copy = v;
    // Unlike an array, a dispatch object is shared by copies, so a property set through one is
    // read through the other.
    copy.AsDispatch()->SetProperty("Visible", {}, true);
    EXPECT_TRUE(v.AsDispatch()->GetProperty("Visible", {}).AsBoolean());
    EXPECT_EQ(v.AsDispatch()->Invoke("loadComponentFromURL", {"a", "b"}).AsString(), QString("loadComponentFromURL:2"));
    EXPECT_EQ(v.AsDispatch()->Name(), QString("Fake"));
    EXPECT_TRUE(v == copy);
    // The owners are obj, v and copy. Clearing v and overwriting copy must each drop one
    // reference, which leaves obj alone.
    EXPECT_EQ(obj.use_count(), 3);
    v.Clear();
    copy = Variant();
    EXPECT_EQ(obj.use_count(), 1);
    EXPECT_THROW(Variant(1).AsDispatch(), EVariantError);
}
