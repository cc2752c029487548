// The property editors, headless: for each editor its flags, value text, value list and text-to-value rules, read
// and written through real published properties of a probe component and of real controls.
#include "designer/InspectEditors.h"
#include "designer/StrsEdit.h"
#include "platform/classes/Colors.h"
#include "platform/classes/ComponentRef.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/FloatUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/RichEdit.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {
// The quoted declaration is data for the designer: EventRowsGoThroughTheHost expects the host to
// receive "Sender: TObject" and "var CanClose: Boolean", the two parameters written in this text.
// Change the text and that expectation has to follow.
QV_EVENT(TProbeCloseQuery, void(TObject *, bool &), "procedure(Sender: TObject; var CanClose: Boolean)")

class TEditorProbe : public TComponent, public IInterface, public IInterfaceComponentReference {
    QV_OBJECT(TEditorProbe, TComponent)
public:
    explicit TEditorProbe(TComponent *AOwner) : TComponent(AOwner) {}
    // Lets a property of interface type be traced back to a component. With Link set to Probe2,
    // the Link editor can show "Form1.Probe2".
    TComponent *GetComponent() override { return this; }

    // The fields start at zero, null or empty because tests read them before writing:
    // SafeValueNeverRaises-style reads expect Num to show "0", and Ref must be null when its flags
    // are first compared.
    Integer Num = 0;
    Cardinal Card = 0;
    QChar Ch = QChar(u'A');
    Int64 Big = 0;
    double Ratio = 0;
    double Ext = 0;
    double Day = 0;
    double Stamp = 0;
    // This and the four fields after it are plain Integers. What sets them apart is the type info
    // given when they are published, so 300 fits the storage of Charset and is still refused by
    // its editor, which allows 0 to 255.
    Integer Charset = 0;
    Integer Modal = 0;
    Integer Short = 0;
    Integer Colour = 0;
    Integer Curs = 0;
    Variant Val;
    QString Hidden;
    // A borrowed pointer. The tests point it at components owned by the form, so the probe has
    // nothing to free.
    TComponent *Ref = nullptr;
    IInterface *Link = nullptr;
    TProbeCloseQuery OnCloseQuery;
    TNotifyEvent OnClick;
    // The getter throws a standard exception so that SafeValueText can be seen turning a failing
    // read into text.
    Integer Broken() const { throw std::runtime_error("sensor offline"); }
    void SetBroken(Integer) {}
};

// These strings are the names that Editor() looks up. The type info, not the C++ type of the
// member, decides which editor is made: Num and Colour are both Integer, yet their editors report
// flags 136 and 24589.
QV_PUBLISHED(TEditorProbe) {
    P.Int("Num", &TEditorProbe::Num, &TEditorProbe::Num);
    P.Ord("Card", TypeInfo_Cardinal(), &TEditorProbe::Card, &TEditorProbe::Card);
    P.Ord("Ch", TypeInfo_Char(), &TEditorProbe::Ch, &TEditorProbe::Ch);
    P.Ord("Big", TypeInfo_Int64(), &TEditorProbe::Big, &TEditorProbe::Big);
    P.Float("Ratio", &TEditorProbe::Ratio, &TEditorProbe::Ratio);
    // Same storage type as Ratio, but the explicit Extended type info is what
    // ExtendedShowsTheShortestExactText depends on.
    P.Float("Ext", &TEditorProbe::Ext, &TEditorProbe::Ext, TypeInfo_Extended());
    P.Float("Day", &TEditorProbe::Day, &TEditorProbe::Day, TypeInfo_TDate());
    P.Float("Stamp", &TEditorProbe::Stamp, &TEditorProbe::Stamp, TypeInfo_TDateTime());
    P.Ord("Charset", TypeInfo_TFontCharset(), &TEditorProbe::Charset, &TEditorProbe::Charset);
    P.Ord("Modal", TypeInfo_TModalResult(), &TEditorProbe::Modal, &TEditorProbe::Modal);
    P.Ord("Short", TypeInfo_TShortCut(), &TEditorProbe::Short, &TEditorProbe::Short);
    P.Ord("Colour", TypeInfo_TColor(), &TEditorProbe::Colour, &TEditorProbe::Colour);
    P.Ord("Curs", TypeInfo_TCursor(), &TEditorProbe::Curs, &TEditorProbe::Curs);
    P.Var("Val", &TEditorProbe::Val, &TEditorProbe::Val);
    // A null getter makes the property write-only, which is the case SafeValueText answers with
    // "(Not available)".
    P.Str("Hidden", nullptr, &TEditorProbe::Hidden);
    P.Object("Ref", &TEditorProbe::Ref, &TEditorProbe::Ref);
    P.Intf("Link", TypeInfo_IInterface(), &TEditorProbe::Link, &TEditorProbe::Link);
    P.Int("Broken", &TEditorProbe::Broken, &TEditorProbe::SetBroken);
    P.Event("OnCloseQuery", &TEditorProbe::OnCloseQuery);
    P.Event("OnClick", &TEditorProbe::OnClick);
}

// An inspector, a form with two buttons and a label, and a probe owned by the form.
struct TEditorsFixture : ::testing::Test {
    // The inspector is a plain object that TearDown deletes. The form owns the other objects, so
    // the pointers below stay valid until the form is freed.
    TInspectorBase *Inspector = nullptr;
    TForm *Form = nullptr;
    TButton *Button1 = nullptr, *Button2 = nullptr;
    TEditorProbe *Probe = nullptr, *Probe2 = nullptr;

    // Names matter here as much as the objects: reference rows find components by name and show
    // them with the form's name in front, as in "Form1.Button1", and the rename test relies on
    // "Button1" being taken.
    void SetUp() override {
        Inspector = new TInspectorBase;
        Form = new TForm(nullptr);
        Form->SetName(QStringLiteral("Form1"));
        Button1 = Construct<TButton>(Form);
        Button1->SetName(QStringLiteral("Button1"));
        Button1->SetParent(Form);
        Button2 = Construct<TButton>(Form);
        Button2->SetName(QStringLiteral("Button2"));
        Button2->SetParent(Form);
        Probe = new TEditorProbe(Form);
        Probe->SetName(QStringLiteral("Probe"));
        Probe2 = new TEditorProbe(Form);
        Probe2->SetName(QStringLiteral("Probe2"));
    }
    // Freeing the form also frees the buttons, the probes and whatever else a test created with
    // the form as owner. Editors are locals of a test body, so they are gone by the time this
    // runs.
    void TearDown() override {
        Form->Free();
        delete Inspector;
    }

    // The editor the inspector would make for Name on these objects, bound to all of them.
    std::unique_ptr<TPropertyEditor> Editor(const QString &Name, std::vector<TPersistent *> Objects) {
        // The property is looked up on each object separately, so every entry is bound with the
        // info of its own object. Objects must hold at least one element, because infos[0] is read
        // below.
        std::vector<PPropInfo> infos;
        for (TPersistent *o : Objects)
            infos.push_back(GetPropInfo(o, Name));
        // An EXPECT is used because the ASSERT macros return without a value, which does not
        // compile in a function that returns an editor.
        EXPECT_NE(infos[0], nullptr) << Name.toStdString();
        // The first object alone chooses the editor class, so the objects passed together should
        // publish the property with the same type.
        TPropertyEditorFactory make = DefaultEditorClassFor(infos[0]);
        // The number of entries is fixed when the editor is made. The loop then fills slots 0 to
        // n-1, and the editor is ready for use once each slot is bound.
        std::unique_ptr<TPropertyEditor> e(make(Inspector, Integer(Objects.size())));
        for (size_t i = 0; i < Objects.size(); ++i)
            e->BindEntry(Integer(i), Objects[i], infos[i]);
        return e;
    }
    std::unique_ptr<TPropertyEditor> Editor(const QString &Name) { return Editor(Name, {Probe}); }

    // Returns the message of the error raised, or an empty string when the text was accepted. Only
    // the platform's Exception is caught, so another exception type ends the test as a failure.
    static QString ErrorOf(TPropertyEditor &E, const QString &Text) {
        try {
            E.TextToValue(Text);
        } catch (const Exception &X) {
            return X.Message();
        }
        return QString();
    }
    static QStringList ListOf(TPropertyEditor &E) {
        QStringList l;
        E.FillValueList(l);
        return l;
    }
};

// Flags are compared as whole numbers, so one changed bit fails the row: Num has 136 and Short
// 137. Ref is null at this point, which matters because its flags grow once it refers to a
// component.
TEST_F(TEditorsFixture, EachTypeGetsItsEditorWithItsFlags) {
    struct Row {
        const char *Prop;
        TEditorFlags Flags;
    };
    // The probe's own properties, then a button's.
    const Row probeRows[] = {{"Num", 136},     {"Card", 136},   {"Ch", 136},     {"Big", 136},   {"Ratio", 136},
                             {"Day", 136},     {"Stamp", 136},  {"Charset", 41}, {"Modal", 9},   {"Short", 137},
                             {"Colour", 24589}, {"Curs", 16425}, {"Val", 10},     {"Ref", 4265},  {"OnClick", 173},
                             {"Name", 2048},   {"Tag", 136}};
    for (const Row &r : probeRows)
        EXPECT_EQ(Editor(QString::fromLatin1(r.Prop))->EditorFlags(), r.Flags) << r.Prop;
    const Row buttonRows[] = {{"Caption", 24}, {"Anchors", 202}, {"TabOrder", 0}, {"Font", 78}, {"Cursor", 16425}};
    for (const Row &r : buttonRows)
        EXPECT_EQ(Editor(QString::fromLatin1(r.Prop), {Button1})->EditorFlags(), r.Flags) << r.Prop;
    EXPECT_TRUE(Editor(QStringLiteral("Num"))->IsNumeric());
    EXPECT_TRUE(Editor(QStringLiteral("Anchors"), {Button1})->IsReadOnly());
    EXPECT_FALSE(Editor(QStringLiteral("Caption"), {Button1})->IsReadOnly());
}

// Each row types a text and compares either the value shown afterwards or the error message, so
// one table covers accepted and refused input. The decimal comma and the dotted dates tie the rows
// to the format settings in force.
TEST_F(TEditorsFixture, TextToValueAndBackPerEditor) {
    struct Row {
        const char *Prop;
        const char *Typed;
        const char *Shown; // the value text afterwards, or the error raised
    };
    // Rows for one property build on each other, since the probe keeps its values. Modal is first
    // set to mrOk, so the empty text that follows is seen to write mrNone. Names match without
    // regard to case, and a number without a name stays a number: "mrok" shows "mrOk", but "11"
    // shows "11". For Ch, "#65" is read as a character code and gives "A", while a blank is shown
    // by its code, "#32".
    const Row rows[] = {
        {"Num", "-42", "-42"},
        {"Num", "3000000000", "Value must be between -2147483648 and 2147483647"},
        {"Card", "4294967295", "4294967295"},
        {"Card", "-1", "Value must be between 0 and 4294967295"},
        {"Ch", "#65", "A"},
        {"Ch", " ", "#32"},
        {"Ch", "", "#0"},
        {"Ch", "AB", "Invalid property value"},
        {"Ch", "#300", "Value must be between 0 and 255"},
        {"Big", "9000000000000", "9000000000000"},
        {"Charset", "300", "Value must be between 0 and 255"},
        {"Charset", "RUSSIAN_CHARSET", "RUSSIAN_CHARSET"},
        {"Charset", "204", "RUSSIAN_CHARSET"},
        {"Modal", "mrok", "mrOk"},
        {"Modal", "", "mrNone"},
        {"Modal", "11", "11"},
        {"Colour", "255", "clRed"},
        {"Colour", "clWindow", "clWindow"},
        {"Curs", "crHourGlass", "crHourGlass"},
        {"Short", "(none)", "(None)"},
        {"Short", "Ctrl+S", "Ctrl+S"},
        {"Short", "Nonsense", "Invalid property value"},
        {"Day", "", ""},
        {"Day", "01.02.2024", "01.02.2024"},
        {"Stamp", "", ""},
        {"Stamp", "01.02.2024 13:45:07", "01.02.2024 13:45:07"},
        {"Stamp", "01.02.2024 0:00:00", "01.02.2024"}, // midnight shows the date alone
        {"Ratio", "1,5", "1,5"},
        {"Big", "-5", "-5"},
    };
    for (const Row &r : rows) {
        // A new editor for each row shows that the value is read from the probe and not remembered
        // by the editor that wrote it.
        auto e = Editor(QString::fromLatin1(r.Prop));
        const QString err = ErrorOf(*e, QString::fromUtf8(r.Typed));
        // After an error the value is not read, so such a row checks the message and not what the
        // property holds.
        const QString shown = err.isEmpty() ? e->CommonValueText() : err;
        EXPECT_EQ(shown, QString::fromUtf8(r.Shown)) << r.Prop << " <- '" << r.Typed << "'";
    }
}

TEST_F(TEditorsFixture, ExtendedShowsTheShortestExactText) {
    auto e = Editor(QStringLiteral("Ext"));
    // The field is changed behind the editor's back, so the text has to come from a fresh read of
    // the property.
    Probe->Ext = 0.1;
    EXPECT_EQ(e->ValueToText(), QStringLiteral("0,1")); // not 0,10000000000000001
    Probe->Ext = 1.0 / 3.0;
    Extended back = 0;
    // One third has no finite decimal text. The rule tested is therefore the round trip: the text
    // shown must parse to the same double, bit for bit in value, rather than match a fixed string.
    ASSERT_TRUE(TryStrToFloat(e->ValueToText(), back));
    EXPECT_EQ(back, 1.0 / 3.0);
}

TEST_F(TEditorsFixture, ValueListsAndNameTables) {
    // The list opens with "(None)" and then follows the table, so list index 1 pairs with table
    // index 0. The last table index checked is 107, which makes 108 entries, and 1 + 108 gives
    // 109.
    QStringList shortcuts = ListOf(*Editor(QStringLiteral("Short")));
    ASSERT_EQ(shortcuts.size(), 109);
    EXPECT_EQ(shortcuts.first(), QStringLiteral("(None)"));
    // 0x4000 is the Ctrl bit of a VCL shortcut, so the first real entry is Ctrl+A. The expected
    // text is built with ShortCutToText to keep the key names in one place.
    EXPECT_EQ(shortcuts[1], ShortCutToText(TShortCut(0x4000 | 'A')));
    EXPECT_EQ(ShortCutValues[107], TShortCut(0x2000 | 0x8000 | 0x08));
    EXPECT_EQ(ShortCutValues[52], TShortCut(0x70)); // F1 after the 52 letter shortcuts

    QStringList modal = ListOf(*Editor(QStringLiteral("Modal")));
    ASSERT_EQ(modal.size(), 11);
    EXPECT_EQ(modal.last(), QStringLiteral("mrYesToAll"));

    // The table is indexed by variant type code and has gaps, such as the empty name at 9. It
    // reaches at least index 20, yet the Type row lists only 15 of its names, so the gaps have to
    // be left out there.
    EXPECT_EQ(QString::fromLatin1(VariantTypeNames[20]), QStringLiteral("Int64"));
    EXPECT_EQ(QString::fromLatin1(VariantTypeNames[9]), QString());

    EXPECT_FALSE(ListOf(*Editor(QStringLiteral("Colour"))).isEmpty());
    EXPECT_TRUE(ListOf(*Editor(QStringLiteral("Colour"))).contains(QStringLiteral("clBtnFace")));
    EXPECT_TRUE(ListOf(*Editor(QStringLiteral("Charset"))).contains(QStringLiteral("RUSSIAN_CHARSET")));
}

TEST_F(TEditorsFixture, SetsShowElementsAndWriteEntryZerosSetPlusElement) {
    // Checks both the text of a set and how one element is written to several objects. The new set
    // is worked out once, from the first object, and then stored in all of them.
    Button1->SetAnchors(TAnchors{akLeft, akTop});
    Button2->SetAnchors(TAnchors{akRight});
    auto set = Editor(QStringLiteral("Anchors"), {Button1});
    EXPECT_EQ(set->ValueToText(), QStringLiteral("[akLeft,akTop]"));
    Button1->SetAnchors(TAnchors{});
    EXPECT_EQ(set->ValueToText(), QStringLiteral("[]"));

    // Leaves the buttons with different sets, akLeft on the first and akRight on the second, so
    // the write below can show whose set was the starting point.
    Button1->SetAnchors(TAnchors{akLeft});
    auto both = Editor(QStringLiteral("Anchors"), {Button1, Button2});
    // AddSubEditors hands over raw pointers that the caller must delete. There is one editor per
    // element, in the order akLeft, akTop, akRight, akBottom.
    std::vector<TPropertyEditor *> subs;
    both->AddSubEditors(subs);
    ASSERT_EQ(subs.size(), 4u);
    EXPECT_EQ(subs[3]->PropName(), QStringLiteral("akBottom"));
    // akBottom is in neither set, so the buttons agree on it and a common text exists even though
    // their sets differ.
    EXPECT_EQ(subs[3]->CommonValueText(), QStringLiteral("False"));
    EXPECT_EQ(ListOf(*subs[0]), (QStringList{QStringLiteral("False"), QStringLiteral("True")}));
    EXPECT_FALSE(subs[0]->SameForAll()); // akLeft on one only
    // Adds akTop to the first button's {akLeft} and writes {akLeft, akTop} to both. The second
    // button loses its akRight, because its own set plays no part in the result.
    subs[1]->TextToValue(QStringLiteral("true"));
    EXPECT_EQ(Button1->Anchors(), (TAnchors{akLeft, akTop}));
    EXPECT_EQ(Button2->Anchors(), (TAnchors{akLeft, akTop}));
    for (TPropertyEditor *s : subs)
        delete s;
    // Freeing the nested editors left the shared entries to the parent.
    EXPECT_EQ(both->ValueToText(), QStringLiteral("[akLeft,akTop]"));
}

// A Boolean property is handled as an enumeration with two names. Input matches without regard to
// case, so "false" is accepted and then shown as "False", while a text outside the list raises an
// error.
TEST_F(TEditorsFixture, EnumerationsListTheirNamesAndRejectUnknownOnes) {
    auto vis = Editor(QStringLiteral("Visible"), {Button1});
    EXPECT_EQ(vis->EditorFlags(), 169);
    EXPECT_EQ(ListOf(*vis), (QStringList{QStringLiteral("False"), QStringLiteral("True")}));
    vis->TextToValue(QStringLiteral("false"));
    EXPECT_FALSE(Button1->Visible());
    EXPECT_EQ(vis->ValueToText(), QStringLiteral("False"));
    EXPECT_EQ(ErrorOf(*vis, QStringLiteral("Maybe")), QStringLiteral("Invalid property value"));
}

TEST_F(TEditorsFixture, TwoButtonsCaptionIsEmptyAndEveryKeystrokeSetsBoth) {
    Button1->SetCaption(QStringLiteral("One"));
    Button2->SetCaption(QStringLiteral("Two"));
    auto e = Editor(QStringLiteral("Caption"), {Button1, Button2});
    // The captions "One" and "Two" differ, so there is no common value and the row is empty.
    EXPECT_EQ(e->CommonValueText(), QString());
    // The count rises once per edit and not once per object: two typed texts on two buttons add 2,
    // not 4.
    const Integer before = Inspector->ModifiedCount;
    for (const char *typed : {"O", "Ok"}) {
        e->TextToValue(QString::fromLatin1(typed));
        EXPECT_EQ(Button1->Caption(), QString::fromLatin1(typed));
        EXPECT_EQ(Button2->Caption(), QString::fromLatin1(typed));
    }
    EXPECT_EQ(Inspector->ModifiedCount, before + 2);
    EXPECT_EQ(e->CommonValueText(), QStringLiteral("Ok"));
}

// The type a variant holds now decides how typed text is taken. It is kept if the text reads back
// exactly in that type, and otherwise the value becomes a string.
TEST_F(TEditorsFixture, VariantsKeepTheirTypeOnlyWhenTheTextReadsBackExactly) {
    auto e = Editor(QStringLiteral("Val"));
    // A string that looks like a number stays a string, so typing 13 over "12" must not turn it
    // into an Integer.
    Probe->Val = Variant(QStringLiteral("12"));
    e->TextToValue(QStringLiteral("13"));
    EXPECT_EQ(VarType(Probe->Val), varString);
    Probe->Val = Variant(Integer(5));
    e->TextToValue(QStringLiteral("7"));
    EXPECT_EQ(VarType(Probe->Val), varInteger);
    // The variant holds the Integer 7 here. "1,5" cannot be read back as an Integer, so the value
    // changes to a string instead of being rounded or refused.
    e->TextToValue(QStringLiteral("1,5"));
    EXPECT_EQ(VarType(Probe->Val), varString);
    e->TextToValue(QStringLiteral("(null)"));
    EXPECT_EQ(e->ValueToText(), QStringLiteral("(Null)"));
    // Empty text makes the variant unassigned, which is a different state from the "(Null)" just
    // before. The Type row below starts from it and shows "Unassigned".
    e->TextToValue(QString());
    EXPECT_TRUE(VarIsEmpty(Probe->Val));

    std::vector<TPropertyEditor *> subs;
    e->AddSubEditors(subs);
    ASSERT_EQ(subs.size(), 1u);
    // The single nested editor belongs to the caller, so the smart pointer takes it over. It edits
    // the type of the same variant, which is why Probe->Val is checked after each write.
    std::unique_ptr<TPropertyEditor> type(subs[0]);
    EXPECT_EQ(type->PropName(), QStringLiteral("Type"));
    EXPECT_EQ(type->ValueToText(), QStringLiteral("Unassigned"));
    type->TextToValue(QStringLiteral("Integer"));
    EXPECT_EQ(VarType(Probe->Val), varInteger);
    EXPECT_EQ(type->ValueToText(), QStringLiteral("Integer"));
    type->TextToValue(QStringLiteral("String"));
    EXPECT_EQ(type->ValueToText(), QStringLiteral("String"));
    // Type names must match exactly, including case, unlike "(null)" above, which was accepted in
    // lower case.
    EXPECT_EQ(ErrorOf(*type, QStringLiteral("integer")), QStringLiteral("Unknown Type"));
    QStringList names = ListOf(*type);
    EXPECT_EQ(names.size(), 16); // 15 table names and "String"
    EXPECT_EQ(names.last(), QStringLiteral("String"));
}

TEST_F(TEditorsFixture, ComponentReferencesByNameUnknownClearsWrongClassRaises) {
    auto e = Editor(QStringLiteral("Ref"));
    EXPECT_EQ(e->ValueToText(), QString());
    // The flags depend on the value held. An empty reference gives 4265; once a component is set,
    // the bits of 514 are added, which makes 4779.
    EXPECT_EQ(e->EditorFlags(), 4265);
    // A bare name is enough when typing, while the value is shown with the form's name in front.
    // The qualified form is accepted as well, as the next write shows.
    e->TextToValue(QStringLiteral("Button1"));
    EXPECT_EQ(Probe->Ref, Button1);
    EXPECT_EQ(e->ValueToText(), QStringLiteral("Form1.Button1"));
    EXPECT_EQ(e->EditorFlags(), 4265 | 514);
    e->TextToValue(QStringLiteral("Form1.Button2"));
    EXPECT_EQ(Probe->Ref, Button2);
    // An unknown name is not an error: it clears the reference. Ref pointed at Button2 until now,
    // so the null comes from this write.
    e->TextToValue(QStringLiteral("NoSuchThing"));
    EXPECT_EQ(Probe->Ref, nullptr);
    QStringList refs = ListOf(*e);
    EXPECT_TRUE(refs.contains(QStringLiteral("Button1")));
    EXPECT_TRUE(refs.contains(QStringLiteral("Probe2")));
    EXPECT_TRUE(std::is_sorted(refs.begin(), refs.end()));

    // Two probes referencing one button: a sub-selection lists it once (a toggling add would drop it).
    Probe->Ref = Button1;
    Probe2->Ref = Button1;
    auto two = Editor(QStringLiteral("Ref"), {Probe, Probe2});
    // The cast is unchecked and relies on Ref being published as a component reference, for which
    // the factory makes a TComponentProperty.
    TSelectionList sel = static_cast<TComponentProperty *>(two.get())->ReferencedSelection();
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->Count(), 1);
}

TEST_F(TEditorsFixture, InterfaceReferencesAreShownNotSet) {
    // The row can display the component behind an interface but ignores typed text. Empty text,
    // which would clear a component reference or a variant, leaves Link as it was.
    Probe->Link = Probe2;
    auto e = Editor(QStringLiteral("Link"));
    EXPECT_EQ(e->ValueToText(), QStringLiteral("Form1.Probe2"));
    e->TextToValue(QString());
    // TEditorProbe has several base classes, so Probe2 is converted to its IInterface part to
    // compare pointers of the same type.
    EXPECT_EQ(Probe->Link, static_cast<IInterface *>(Probe2));
    EXPECT_TRUE(ListOf(*e).isEmpty());
}

TEST_F(TEditorsFixture, EventRowsGoThroughTheHost) {
    // The row leaves method names to handlers on the inspector. The first half runs without any,
    // the second installs them and follows one edit from creating the method to showing it.
    auto e = Editor(QStringLiteral("OnCloseQuery"));
    // No handlers: empty, nothing listed, typed names ignored.
    EXPECT_EQ(e->ValueToText(), QString());
    EXPECT_TRUE(ListOf(*e).isEmpty());
    e->TextToValue(QStringLiteral("ProbeCloseQuery"));
    EXPECT_FALSE(GetMethodProp(Probe, QStringLiteral("OnCloseQuery")).Code);

    QStringList shown;
    QString created;
    // This handler and the next translate between a method value and its name, so a name can be
    // stored and read back without a compiled method behind it.
    Inspector->OnGetMethodValue = [](const TMethod &M) { return DesignMethodName(M); };
    Inspector->OnSetMethodValue = [](const QString &Name, TMethod &M) { M = DesignMethod(Name); };
    // The handler refers to locals of this test, as does the one that fills shown, so neither may
    // be called after the test body ends.
    Inspector->OnCreateMethodValue = [&](TPersistent *, const QString &Base) {
        created = Base;
        return QStringLiteral("Probe") + Base;
    };
    Inspector->OnShowMethod = [&](TPersistent *, const QString &, const QString &Name, TMethodKind,
                                  const QStringList &Params, const QString &) { shown = QStringList{Name} + Params; };
    // The event is empty, so the edit first asks for a new method. The base name is the property
    // name without "On", so OnCloseQuery gives "CloseQuery", the handler returns
    // "ProbeCloseQuery", and that name is stored and passed on to be shown with its parameters.
    e->PerformEdit();
    EXPECT_EQ(created, QStringLiteral("CloseQuery"));
    EXPECT_EQ(e->ValueToText(), QStringLiteral("ProbeCloseQuery"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ProbeCloseQuery"), QStringLiteral("Sender: TObject"),
                                  QStringLiteral("var CanClose: Boolean")}));
    // The prefix is removed whatever its case, and a name too short to contain it is returned
    // unchanged.
    EXPECT_EQ(EventBaseName(QStringLiteral("onClick")), QStringLiteral("Click"));
    EXPECT_EQ(EventBaseName(QStringLiteral("O")), QStringLiteral("O"));
}

TEST_F(TEditorsFixture, RenameRunsValidateThenPlatformThenAfter) {
    TFormDesigner designer(nullptr);
    // The inspector outlives the local designer, so the link must be undone before this test ends,
    // which the last line does.
    Inspector->LinkDesigner(&designer);
    QStringList order;
    designer.OnValidateRename = [&](TComponent *, const QString &Old, const QString &New) {
        order << QStringLiteral("validate ") + Old + QStringLiteral("->") + New;
    };
    designer.AfterSetComponentName = [&](TComponent *, const QString &Old, const QString &New) {
        order << QStringLiteral("after ") + Old + QStringLiteral("->") + New;
    };
    auto e = Editor(QStringLiteral("Name"));
    // The validate handler runs before the name is tried. The rename then fails because Button1
    // exists, so the after handler is not reached and the probe keeps its name.
    EXPECT_FALSE(ErrorOf(*e, QStringLiteral("Button1")).isEmpty()); // taken
    EXPECT_EQ(order, QStringList{QStringLiteral("validate Probe->Button1")});
    EXPECT_EQ(Probe->Name(), QStringLiteral("Probe"));
    order.clear();
    e->TextToValue(QStringLiteral("Sensor"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("validate Probe->Sensor"), QStringLiteral("after Probe->Sensor")}));
    Inspector->LinkDesigner(nullptr);
}

// Covers the three outcomes of a read: no getter gives a fixed text, a getter that throws gives
// its message in parentheses, and a normal read gives the value. The result is false for the first
// two, yet the text is filled in each case, so a row has something to draw.
TEST_F(TEditorsFixture, SafeValueTextNeverRaises) {
    QString text;
    EXPECT_FALSE(Editor(QStringLiteral("Hidden"))->SafeValueText(text));
    EXPECT_EQ(text, QStringLiteral("(Not available)"));
    EXPECT_FALSE(Editor(QStringLiteral("Broken"))->SafeValueText(text));
    EXPECT_EQ(text, QStringLiteral("(sensor offline)"));
    EXPECT_TRUE(Editor(QStringLiteral("Num"))->SafeValueText(text));
    EXPECT_EQ(text, QStringLiteral("0"));
}

// The row shows only the type name, and the useful values sit in the nested editors. They work on
// the button's own font, so writing Size through one of them changes the button directly.
TEST_F(TEditorsFixture, ClassRowsShowTheTypeAndExpandIntoTheHeldObject) {
    auto font = Editor(QStringLiteral("Font"), {Button1});
    EXPECT_EQ(font->ValueToText(), QStringLiteral("(TFont)"));
    std::vector<TPropertyEditor *> subs;
    font->AddSubEditors(subs);
    // Without this flag the test would still run through if the font had no Size row, and the
    // failure would be harder to read.
    bool sawSize = false;
    for (TPropertyEditor *s : subs) {
        if (s->PropName() == QLatin1String("Size")) {
            sawSize = true;
            s->TextToValue(QStringLiteral("14"));
        }
        delete s;
    }
    EXPECT_TRUE(sawSize);
    EXPECT_EQ(Button1->Font()->Size(), 14);
}

} // namespace

// Properties typed as the font and string-list classes themselves and as classes derived from them.
class TProbeFont : public TFont {
    QV_OBJECT(TProbeFont, TFont)
public:
    TProbeFont() = default;
};
QV_CLASS_IMPL(TProbeFont)

class TTypedListsProbe : public TComponent {
    QV_OBJECT(TTypedListsProbe, TComponent)
public:
    explicit TTypedListsProbe(TComponent *AOwner) : TComponent(AOwner) {}
    // Declared as TStrings although the object held is a TStringList, just like the one behind
    // Sorted. The two properties differ only in their declared type, so any difference between
    // their editors must come from that.
    TStrings *Lines() const { return FLines.get(); }
    // The setters copy the contents and keep the object held, so the caller still owns what it
    // passed in.
    void SetLines(TStrings *v) { FLines->Assign(v); }
    TStringList *Sorted() const { return FSorted.get(); }
    void SetSorted(TStringList *v) { FSorted->Assign(v); }
    TFont *PlainFont() const { return FPlainFont.get(); }
    void SetPlainFont(TFont *v) { FPlainFont->Assign(v); }
    TProbeFont *OwnFont() const { return FOwnFont.get(); }
    void SetOwnFont(TProbeFont *v) { FOwnFont->Assign(v); }

private:
    // The held objects are created along with the probe, so the getters and the Assign calls have
    // an object to work with from the start.
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
    std::unique_ptr<TStringList> FSorted = std::make_unique<TStringList>();
    std::unique_ptr<TFont> FPlainFont = std::make_unique<TFont>();
    std::unique_ptr<TProbeFont> FOwnFont = std::make_unique<TProbeFont>();
};

// No type info is passed, so the type published follows from the accessors. The expected texts
// confirm it: Lines shows "(TStrings)" and Sorted shows "(TStringList)".
QV_PUBLISHED(TTypedListsProbe) {
    P.Object("Lines", &TTypedListsProbe::Lines, &TTypedListsProbe::SetLines);
    P.Object("Sorted", &TTypedListsProbe::Sorted, &TTypedListsProbe::SetSorted);
    P.Object("PlainFont", &TTypedListsProbe::PlainFont, &TTypedListsProbe::SetPlainFont);
    P.Object("OwnFont", &TTypedListsProbe::OwnFont, &TTypedListsProbe::SetOwnFont);
}

namespace {

// The font and string-list editors are chosen for exactly those types; a derived class gets the plain class editor.
TEST_F(TEditorsFixture, FontAndStringListEditorsGoWithTheExactTypesOnly) {
    // Owned by the form, so TearDown frees it.
    auto *probe = new TTypedListsProbe(Form);
    const struct {
        const char *Prop;
        const char *Editor;
        TEditorFlags Flags;
        const char *Text;
    } rows[] = {
        {"Lines", "strings", 76, "(TStrings)"},
        {"Sorted", "class", 74, "(TStringList)"},
        {"PlainFont", "font", 78, "(TFont)"},
        {"OwnFont", "class", 74, "(TProbeFont)"},
    };
    for (const auto &r : rows) {
        auto e = Editor(QString::fromLatin1(r.Prop), {probe});
        // The more specific classes are tried first, so an editor that is also a TClassProperty is
        // still reported as "strings" or "font".
        const char *kind = dynamic_cast<TStringsProperty *>(e.get())  ? "strings"
                           : dynamic_cast<TFontProperty *>(e.get())    ? "font"
                           : dynamic_cast<TClassProperty *>(e.get())   ? "class"
                                                                         : "other";
        EXPECT_STREQ(kind, r.Editor) << r.Prop;
        EXPECT_EQ(e->EditorFlags(), r.Flags) << r.Prop;
        EXPECT_EQ(e->ValueToText(), QString::fromLatin1(r.Text)) << r.Prop;
    }
    // The controls' own lists and fonts are published as the base types and keep their dialogs.
    auto *memo = Construct<TMemo>(Form);
    memo->SetParent(Form);
    // The temporary editor lives until the end of the statement, so the cast pointer may be
    // compared here but must not be kept.
    EXPECT_NE(dynamic_cast<TStringsProperty *>(Editor(QStringLiteral("Lines"), {memo}).get()), nullptr);
    EXPECT_NE(dynamic_cast<TFontProperty *>(Editor(QStringLiteral("Font"), {memo}).get()), nullptr);
}
// An inspector that paints into a bitmap.
class TBitmapInspector : public TInspectorBase {
public:
    // Fills the bitmap with white so that a test can tell painted pixels from untouched ones.
    TBitmapInspector() {
        Bitmap.SetSize(200, 40);
        Bitmap.Canvas()->Brush()->SetColor(clWhite);
        Bitmap.Canvas()->FillRect(TRect{0, 0, 200, 40});
    }
    // Editors that paint a cell ask their inspector for a canvas. Returning the bitmap's canvas is
    // what makes the result readable pixel by pixel.
    TCanvas *PaintCanvas() override { return Bitmap.Canvas(); }
    Integer RowHeight() override { return 18; }
    TBitmap Bitmap;
};

TEST_F(TEditorsFixture, ColourCellsAndListItemsPaintASwatch) {
    auto *painter = new TBitmapInspector;
    Probe->Colour = clRed;
    auto e = Editor(QStringLiteral("Colour"));
    // Replaces the inspector the editor was made with, so that PaintValue draws into the bitmap.
    e->Inspector = painter;
    TCanvas *c = painter->Bitmap.Canvas();
    e->PaintValue(TRect{10, 0, 190, 18});
    // The cell starts at x = 10 and is 18 high, so the swatch is a square near its left end and
    // (19, 9) is its middle.
    EXPECT_EQ(c->Pixels(10 + 9, 9), clRed);   // inside the square
    EXPECT_EQ(c->Pixels(10 + 1, 9), clBlack); // its outline, one pixel in
    EXPECT_EQ(c->Pixels(10, 9), clWhite);     // the cell's own edge untouched

    // Sets the brush to a known colour again, since painting the cell used the same canvas.
    c->Brush()->SetColor(clWhite);
    e->PaintListItem(0, QStringLiteral("clLime"), TRect{0, 20, 200, 38}, c, false);
    // The item spans y = 20 to 38, so its middle row is 29. The sample points are the same as in
    // the cell, now counted from x = 0.
    EXPECT_EQ(c->Pixels(9, 29), clLime);
    EXPECT_EQ(c->Pixels(1, 29), clBlack);

    const Integer h = c->TextHeight(QStringLiteral("W"));
    const QStringList items{QStringLiteral("clRed"), QStringLiteral("clBtnHighlight")};
    // The swatch needs room beside the text, so the width is that of the widest text plus the text
    // height and 7. The given minimum of 10 is smaller and has no effect, while 500 in the next
    // check is larger and wins.
    EXPECT_EQ(e->ListWidth(c, 10, items), c->TextWidth(QStringLiteral("clBtnHighlight")) + h + 7);
    EXPECT_EQ(e->ListWidth(c, 500, items), 500);
    // The base measures the widest text plus 5.
    auto plain = Editor(QStringLiteral("Num"));
    EXPECT_EQ(plain->ListWidth(c, 0, items), c->TextWidth(QStringLiteral("clBtnHighlight")) + 5);
    EXPECT_EQ(plain->ListItemHeight(c), h + 2);
    delete painter;
}

TEST_F(TEditorsFixture, BrushAndPenStyleItemsDrawTheirSamples) {
    auto *painter = new TBitmapInspector;
    TCanvas *c = painter->Bitmap.Canvas();
    // The object edited is the form's own brush, a persistent object that is not a component. The
    // samples are drawn on the bitmap's canvas, which has a separate brush.
    auto brush = Editor(QStringLiteral("Style"), {Form->Canvas()->Brush()});
    EXPECT_EQ(brush->EditorFlags(), 24745);
    brush->Inspector = painter;
    c->Brush()->SetColor(clWhite);
    brush->PaintListItem(0, QStringLiteral("bsSolid"), TRect{0, 0, 200, 18}, c, false);
    EXPECT_EQ(c->Pixels(9, 9), clBlack);
    // A clear brush paints nothing, so the middle of the sample stays white where bsSolid gave
    // black.
    brush->PaintListItem(1, QStringLiteral("bsClear"), TRect{0, 20, 200, 38}, c, false);
    EXPECT_EQ(c->Pixels(9, 29), clWhite);
    // The sample is drawn with the canvas's own brush, so its style has to be put back or the next
    // item would be painted with it.
    EXPECT_EQ(c->Brush()->Style(), bsSolid); // restored

    auto pen = Editor(QStringLiteral("Style"), {Form->Canvas()->Pen()});
    EXPECT_EQ(pen->EditorFlags(), 16553);
    c->Brush()->SetColor(clWhite);
    pen->PaintListItem(0, QStringLiteral("psSolid"), TRect{0, 0, 200, 18}, c, false);
    EXPECT_EQ(c->Pixels(17, 9), clBlack); // the line across the middle
    EXPECT_EQ(c->Pixels(17, 5), clWhite);
    // Here the width is the text plus 40 for the line sample, and the minimum passed in is
    // ignored: 999 does not widen the list.
    EXPECT_EQ(pen->ListWidth(c, 999, {QStringLiteral("psDash")}), c->TextWidth(QStringLiteral("psDash")) + 40);
    delete painter;
}
TEST_F(TEditorsFixture, CursorItemsShowTheCursorPictureBesideTheName) {
    TBitmap bmp;
    bmp.SetSize(200, 32);
    TCanvas *c = bmp.Canvas();
    auto e = Editor(QStringLiteral("Curs"));
    EXPECT_EQ(e->ListItemHeight(c), 32);
    // Paints one item over the previous one and counts the pixels that are not white in its left
    // 32 by 32 square. The brush is made white first so the old picture is covered; otherwise
    // crNone could not give 0 after crSizeNS.
    auto inkInSquare = [&](const char *Name) {
        c->Brush()->SetColor(clWhite);
        e->PaintListItem(0, QString::fromLatin1(Name), TRect{0, 0, 200, 32}, c, false);
        Integer ink = 0;
        for (Integer y = 0; y < 32; ++y)
            for (Integer x = 0; x < 32; ++x)
                ink += c->Pixels(x, y) != clWhite;
        return ink;
    };
    // A lower bound is used instead of an exact count, so the test does not depend on the precise
    // shape of the picture.
    EXPECT_GT(inkInSquare("crArrow"), 15);
    EXPECT_GT(inkInSquare("crSizeNS"), 15);
    EXPECT_EQ(inkInSquare("crNone"), 0); // nothing to show, only the name
    // The name starts right of the picture.
    Integer leftmost = 200;
    // Scans what the last call left, the crNone item, right of the picture square. If no name were
    // drawn, leftmost would stay at 200 and the check against 40 would fail.
    for (Integer y = 0; y < 32; ++y)
        for (Integer x = 32; x < 200; ++x)
            if (c->Pixels(x, y) != clWhite)
                leftmost = std::min(leftmost, x);
    EXPECT_GE(leftmost, 32);
    EXPECT_LT(leftmost, 40);
    // No input method is installed: the list is empty, and an unknown name is still taken as text.
    auto *picker = Construct<TDateTimePicker>(Form);
    auto ime = Editor(QStringLiteral("ImeName"), {picker});
    EXPECT_EQ(ime->EditorFlags(), 41);
    EXPECT_TRUE(ListOf(*ime).isEmpty());
}

TEST_F(TEditorsFixture, FontAndColourDialogsWriteOnlyWhenAccepted) {
    struct Case {
        bool Accept;
        Integer Size;
        TColor Colour;
    };
    // Both rounds make the same changes in the dialogs and differ only in the answer given, so a
    // difference in the result can only come from accepting or cancelling.
    for (const Case k : {Case{false, 8, clRed}, Case{true, 20, clLime}}) {
        // Puts back the starting values, so the second round does not depend on what the first one
        // left.
        Button1->Font()->SetSize(8);
        Probe->Colour = clRed;
        QString seenOptions;
        TColor seenColour = clNone;
        // The hook answers in place of a user: it changes the dialog it is given, and its return
        // value says whether the dialog was accepted. One hook serves both dialogs and tells them
        // apart by type.
        auto previous = SetCommonDialogAnswerHook([&](TCommonDialog *D) {
            if (auto *f = dynamic_cast<TFontDialog *>(D)) {
                seenOptions = SetToString(TypeInfoOf<TFontDialogOptions>(), Integer(f->Options().Bits()));
                f->Font()->SetSize(20);
            }
            if (auto *c = dynamic_cast<TColorDialog *>(D)) {
                seenColour = c->Color();
                c->SetColor(clLime);
            }
            return k.Accept;
        });
        Editor(QStringLiteral("Font"), {Button1})->PerformEdit();
        Editor(QStringLiteral("Colour"))->PerformEdit();
        // The hook is global and refers to locals of this round, so the earlier one must be
        // restored before they go out of scope.
        SetCommonDialogAnswerHook(previous);
        EXPECT_EQ(seenOptions, QStringLiteral("fdForceFontExist"));
        EXPECT_EQ(seenColour, clRed); // the dialog starts at the current colour
        EXPECT_EQ(Button1->Font()->Size(), k.Size) << k.Accept;
        // Probe->Colour is stored as an Integer, hence the conversion of the expected colour.
        EXPECT_EQ(Probe->Colour, Integer(k.Colour)) << k.Accept;
    }
}
// Finds the dialog among the components owned by the application. It returns null when there is
// none, which the test uses after each round to see that the dialog was freed.
TStrsEditDlg *OpenStrsEditDlg() {
    for (Integer i = 0; i < Application->ComponentCount(); ++i)
        if (auto *d = dynamic_cast<TStrsEditDlg *>(Application->Components(i)))
            return d;
    return nullptr;
}

TEST_F(TEditorsFixture, StringListDialogCountsLinesAndWritesBackOnlyOnOk) {
    auto *list = Construct<TListBox>(Form);
    list->SetParent(Form);
    list->Items()->SetText(QStringLiteral("one\n"));
    auto e = Editor(QStringLiteral("Items"), {list});
    EXPECT_EQ(e->EditorFlags(), 76);
    enum TEnd { Ok, Cancel, Escape };
    struct Case {
        TEnd End;
        const char *Expected;
    };
    // The accepted case has to come last. Each round expects the dialog to open with "1 line",
    // which holds only while the list still contains "one"; after Ok it has three.
    for (const Case k : {Case{Cancel, "one"}, Case{Escape, "one"}, Case{Ok, "a|b|c"}}) {
        QStringList counts;
        // PerformEdit does not return until the dialog closes, so the steps are queued beforehand
        // and run from the dialog's own event loop. The references they capture stay valid because
        // this round is still waiting inside PerformEdit.
        QTimer::singleShot(0, [&] {
            TStrsEditDlg *d = OpenStrsEditDlg();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->ClientWidth(), 492);
            EXPECT_EQ(d->ClientHeight(), 286);
            counts << d->LineCount->Caption();
            d->Memo->Lines()->SetText(QStringLiteral("a\nb\nc\n"));
            // The count is refreshed by calling the handler directly after the text is set from
            // code. It goes from "1 line" to "3 lines", which also covers the singular and plural
            // forms.
            d->UpdateStatus(d);
            counts << d->LineCount->Caption();
            if (k.End == Ok)
                d->OKButton->Click();
            else if (k.End == Cancel)
                d->CancelButton->Click();
            else {
                // Escape is passed straight to the memo's key handler and must close the dialog
                // just as Cancel does, leaving the list unchanged.
                Word key = VK_ESCAPE;
                d->Memo1KeyDown(d->Memo, key, TShiftState{});
            }
        });
        e->PerformEdit();
        EXPECT_EQ(OpenStrsEditDlg(), nullptr); // freed however it closed
        EXPECT_EQ(counts, (QStringList{QStringLiteral("1 line"), QStringLiteral("3 lines")}));
        QStringList items;
        // Joins the items with a bar so that their number and order are checked in one comparison,
        // for example "a|b|c".
        for (Integer i = 0; i < list->Items()->Count(); ++i)
            items << list->Items()->Strings(i);
        EXPECT_EQ(items.join(QLatin1Char('|')), QString::fromLatin1(k.Expected));
    }
}
} // namespace
