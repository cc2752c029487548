/*
 * Tests access to published properties through Variant, both for properties that are variants
 * themselves and for other kinds converted on the way. GetPropValue turns a property into a
 * variant, with a flag that picks text or native values for enums, sets and booleans. SetPropValue
 * goes the other way, converting the variant to the property's type and raising an error when the
 * value does not fit. The tests set or read the holder's plain members to confirm what the
 * accessors did.
 */
#include "test_components.h"

#include "platform/rtl/Variants.h"

#include <gtest/gtest.h>

namespace {

class TVarHolder : public TTestComponent {
    QV_OBJECT(TVarHolder, TTestComponent)
public:
    explicit TVarHolder(TComponent *AOwner = nullptr) : TTestComponent(AOwner) {}
    Variant Value;
    Variant Computed() const { return Variant(QStringLiteral("computed")); }
};

} // namespace

// Computed is registered with a null setter, which makes it read-only; that is what the write test
// further down runs into.
QV_PUBLISHED(TVarHolder) {
    P.Var("Value", &TVarHolder::Value, &TVarHolder::Value);
    P.Var("Computed", &TVarHolder::Computed, nullptr);
}

namespace {

TEST(RttiVariant, VariantPropertiesReadAndWrite) {
    TVarHolder h;
    EXPECT_EQ(PropType(&h, QStringLiteral("Value")), tkVariant);
    SetVariantProp(&h, QStringLiteral("Value"), Variant(42));
    EXPECT_EQ(VarType(h.Value), varInteger);
    EXPECT_EQ(GetVariantProp(&h, QStringLiteral("value")).AsInteger(), 42);
    EXPECT_EQ(GetVariantProp(&h, QStringLiteral("Computed")).AsString(), QStringLiteral("computed"));
    EXPECT_THROW(SetVariantProp(&h, QStringLiteral("Computed"), Variant(1)), EPropertyError);
    // A property of the wrong kind raises the conversion error, while the missing setter above
    // raises EPropertyError.
    EXPECT_THROW(GetVariantProp(&h, QStringLiteral("IntValue")), EPropertyConvertError);
}

TEST(RttiVariant, GetPropValueByKind) {
    TVarHolder h;
    h.IntValue = -3;
    h.Kind = tkdSecond;
    h.Kinds = TTestKinds{tkdNone, tkdThird};
    h.Flag = true;
    h.Text = QStringLiteral("abc");
    h.When = 45000.5;
    h.Money = 12.5;
    h.Card32 = 4000000000u;
    h.Big = Int64(1) << 40;
    // An empty text means that just the variant type is compared.
    struct Case {
        const char *prop;
        bool preferStrings;
        TVarType type;
        const char *text;
    } const cases[] = {
        {"IntValue", true, varInteger, "-3"},
        {"Card32", true, varLongWord, "4000000000"},
        {"Kind", true, varString, "tkdSecond"},
        {"Kind", false, varInteger, "2"},
        {"Kinds", true, varString, "tkdNone,tkdThird"},
        {"Kinds", false, varInteger, "9"},
        {"Flag", true, varString, "True"},
        {"Flag", false, varBoolean, ""},
        {"Text", true, varString, "abc"},
        {"When", true, varDate, ""},
        {"Money", true, varCurrency, ""},
        {"Big", true, varInt64, "1099511627776"},
        {"OnClick", true, varString, "TNotifyEvent"},
    };
    // With strings off, Kinds gives 9: bit 0 for tkdNone plus bit 3 for tkdThird. Card32 becomes
    // varLongWord because 4000000000 is past the signed 32-bit range, and an event yields the name
    // of its type, not of a handler.
    for (const auto &c : cases) {
        const Variant v = GetPropValue(&h, QString::fromLatin1(c.prop), c.preferStrings);
        EXPECT_EQ(VarType(v), c.type) << c.prop;
        if (*c.text) {
            EXPECT_EQ(VarToStr(v), QString::fromLatin1(c.text)) << c.prop;
        }
    }
    EXPECT_EQ(GetPropValue(&h, QStringLiteral("Sub")).AsObject(), h.Sub());
    EXPECT_THROW(GetPropValue(&h, QStringLiteral("Nope")), EPropertyError);
}

TEST(RttiVariant, SetPropValueConvertsAndChecksRanges) {
    TVarHolder h;
    SetPropValue(&h, QStringLiteral("IntValue"), Variant(QStringLiteral("17")));
    EXPECT_EQ(h.IntValue, 17);
    SetPropValue(&h, QStringLiteral("IntValue"), Variant(3.9));
    // Fractions are cut off, not rounded: 3.9 becomes 3.
    EXPECT_EQ(h.IntValue, 3);
    SetPropValue(&h, QStringLiteral("Kind"), Variant(QStringLiteral("tkdThird")));
    EXPECT_EQ(h.Kind, tkdThird);
    SetPropValue(&h, QStringLiteral("Kind"), Variant(1));
    EXPECT_EQ(h.Kind, tkdFirst);
    SetPropValue(&h, QStringLiteral("Flag"), Variant(false));
    EXPECT_FALSE(h.Flag);
    SetPropValue(&h, QStringLiteral("Kinds"), Variant(QStringLiteral("[tkdSecond]")));
    EXPECT_EQ(h.Kinds, TTestKinds{tkdSecond});
    // A number given to a set is its bit mask: 3 is bits 0 and 1, tkdNone and tkdFirst.
    SetPropValue(&h, QStringLiteral("Kinds"), Variant(3));
    EXPECT_EQ(h.Kinds, TTestKinds({tkdNone, tkdFirst}));
    SetPropValue(&h, QStringLiteral("Text"), Variant(12));
    EXPECT_EQ(h.Text, QStringLiteral("12"));
    SetPropValue(&h, QStringLiteral("Dbl"), Variant(QStringLiteral("2")));
    EXPECT_EQ(h.Dbl, 2.0);
    SetPropValue(&h, QStringLiteral("Ch"), Variant(QStringLiteral("Q")));
    EXPECT_EQ(h.Ch, QLatin1Char('Q'));
    SetPropValue(&h, QStringLiteral("Card32"), Variant(Int64(4294967295LL)));
    EXPECT_EQ(h.Card32, 4294967295u);
    SetPropValue(&h, QStringLiteral("Value"), Variant(QStringLiteral("v")));
    EXPECT_EQ(h.Value.AsString(), QStringLiteral("v"));
    TTestComponent other;
    SetPropValue(&h, QStringLiteral("Link"), Variant(&other));
    EXPECT_EQ(h.Link(), &other);
    // An empty variant clears an object reference.
    SetPropValue(&h, QStringLiteral("Link"), Variant());
    EXPECT_EQ(h.Link(), nullptr);

    // Values that convert to a number but lie outside the target type: 256 is past a byte's 255, 4
    // is past the last enum value 3, and 40000 is past the cursor limit of 32767. They must raise
    // an error instead of wrapping.
    struct Bad {
        const char *prop;
        Variant value;
    } const bad[] = {
        {"Byte8", Variant(256)},
        {"Byte8", Variant(-1)},
        {"Small8", Variant(200)},
        {"Card32", Variant(-1)},
        {"Kind", Variant(4)},
        {"Cursor", Variant(40000)},
    };
    for (const auto &b : bad)
        EXPECT_THROW(SetPropValue(&h, QString::fromLatin1(b.prop), b.value), ERangeError) << b.prop;
    // An unknown name cannot be converted at all, so this is a conversion error and not a range
    // error.
    EXPECT_THROW(SetPropValue(&h, QStringLiteral("Kind"), Variant(QStringLiteral("zzz"))), EPropertyConvertError);
    EXPECT_THROW(SetPropValue(&h, QStringLiteral("OnClick"), Variant(1)), EPropertyConvertError);
}

} // namespace
