/*
 * Turns the published properties of one or more selected objects into editable text rows, and
 * turns typed text back into property values. CreateEditors picks the properties the selection has
 * in common, lets DefaultEditorClassFor choose an editor class for each, and binds one entry
 * (object and property info) per selected object before an editor is used. ValueToText reads
 * through those entries, while TextToValue parses and checks the text and then usually hands the
 * result to a Write method, which stores it in each entry and calls Changed to notify the
 * inspector. Editors for set elements and variant types share the entry list of their parent, so
 * both work on the same property. The rest supplies value lists, paints swatches and list rows,
 * and runs the font, colour and string-list dialogs.
 */
#include "designer/InspectEditors.h"
#include "designer/ColtnEdit.h"
#include "designer/ListItemsEditors.h"
#include "designer/NodeEditors.h"
#include "designer/PictEdit.h"
#include "designer/StrsEdit.h"

#include "platform/classes/Colors.h"
#include "platform/classes/ComponentRef.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FloatUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Indexed by the variant type code, so the order is fixed. The empty strings hold the places of
// codes that are not offered, and the loops over the table must skip them. The string type has a
// code beyond the table and is handled separately.
const char *const VariantTypeNames[21] = {"Unassigned", "Null",     "Smallint", "Integer", "Single",  "Double",
                                          "Currency",   "Date",     "OleStr",   "",        "",        "Boolean",
                                          "",           "",         "",         "",        "Shortint", "Byte",
                                          "Word",       "LongWord", "Int64"};

// Indexed by the modal result itself: mrOk is entry 1 and mrYesToAll is entry 10.
// TModalResultProperty relies on that in both directions.
const char *const ModalResultNames[11] = {"mrNone", "mrOk",     "mrCancel",  "mrAbort",   "mrRetry",   "mrIgnore",
                                          "mrYes",  "mrNo",     "mrAll",     "mrNoToAll", "mrYesToAll"};

namespace {
// Modifier bits lie above the key code, so a shortcut is the two combined with a bitwise or:
// Ctrl+F1 is 0x4000 | 0x70 = 0x4070.
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
constexpr TShortCut vkF1 = 0x70, vkIns = 0x2D, vkDel = 0x2E, vkBack = 0x08;

// Builds the offered shortcuts at compile time. The parts add up to exactly 108: 26 with Ctrl, 26
// with Ctrl+Alt, 4 x 12 function keys and 8 editing keys. A change to any part needs the array
// size, and the list of ShortCutValues below, changed with it.
struct TShortCutTable {
    TShortCut Values[108];
    constexpr TShortCutTable() : Values() {
        int n = 0;
        for (int c = 'A'; c <= 'Z'; ++c)
            Values[n++] = TShortCut(scCtrl | c);
        for (int c = 'A'; c <= 'Z'; ++c)
            Values[n++] = TShortCut(scCtrl | scAlt | c);
        // The modifier is the outer loop, so each group of twelve stays together: entries 52 to 63
        // are F1 to F12 and entry 64 is Ctrl+F1.
        for (TShortCut mod : {TShortCut(0), scCtrl, scShift, TShortCut(scShift | scCtrl)})
            for (int f = 0; f < 12; ++f)
                Values[n++] = TShortCut(mod | (vkF1 + f));
        const TShortCut tail[] = {vkIns,
                                  TShortCut(scShift | vkIns),
                                  TShortCut(scCtrl | vkIns),
                                  vkDel,
                                  TShortCut(scShift | vkDel),
                                  TShortCut(scCtrl | vkDel),
                                  TShortCut(scAlt | vkBack),
                                  TShortCut(scShift | scAlt | vkBack)};
        for (TShortCut t : tail)
            Values[n++] = t;
    }
};
constexpr TShortCutTable ShortCutTable;

// Raises EPropertyError and never returns, so callers can use it as the last word on bad text
// without a return after it.
[[noreturn]] void InvalidValue() { throw EPropertyError(QStringLiteral("Invalid property value")); }

[[noreturn]] void OutOfRange(const QString &Min, const QString &Max) {
    throw EPropertyError(QStringLiteral("Value must be between %1 and %2").arg(Min, Max));
}

// Tells whether the type's ordinals are unsigned 32-bit numbers, which must be reinterpreted
// before they are shown; a null type counts as not unsigned.
bool IsUnsigned32(PTypeInfo T) { return T && T->Data.OrdType == otULong; }

// Entries of one inspected object: a persistent is an object; the property calls take TObject.
TObject *AsObject(TPersistent *P) { return P; }
} // namespace

// A plain array has to be initialised element by element, hence the spelled-out indexes. They are
// all constant expressions, so the array is filled before any dynamic initialisation runs. The
// order is the order in which TShortCutProperty lists the shortcuts.
const TShortCut ShortCutValues[108] = {
#define QV_SC(i) ShortCutTable.Values[i]
    QV_SC(0),   QV_SC(1),   QV_SC(2),   QV_SC(3),   QV_SC(4),   QV_SC(5),   QV_SC(6),   QV_SC(7),   QV_SC(8),
    QV_SC(9),   QV_SC(10),  QV_SC(11),  QV_SC(12),  QV_SC(13),  QV_SC(14),  QV_SC(15),  QV_SC(16),  QV_SC(17),
    QV_SC(18),  QV_SC(19),  QV_SC(20),  QV_SC(21),  QV_SC(22),  QV_SC(23),  QV_SC(24),  QV_SC(25),  QV_SC(26),
    QV_SC(27),  QV_SC(28),  QV_SC(29),  QV_SC(30),  QV_SC(31),  QV_SC(32),  QV_SC(33),  QV_SC(34),  QV_SC(35),
    QV_SC(36),  QV_SC(37),  QV_SC(38),  QV_SC(39),  QV_SC(40),  QV_SC(41),  QV_SC(42),  QV_SC(43),  QV_SC(44),
    QV_SC(45),  QV_SC(46),  QV_SC(47),  QV_SC(48),  QV_SC(49),  QV_SC(50),  QV_SC(51),  QV_SC(52),  QV_SC(53),
    QV_SC(54),  QV_SC(55),  QV_SC(56),  QV_SC(57),  QV_SC(58),  QV_SC(59),  QV_SC(60),  QV_SC(61),  QV_SC(62),
    QV_SC(63),  QV_SC(64),  QV_SC(65),  QV_SC(66),  QV_SC(67),  QV_SC(68),  QV_SC(69),  QV_SC(70),  QV_SC(71),
    QV_SC(72),  QV_SC(73),  QV_SC(74),  QV_SC(75),  QV_SC(76),  QV_SC(77),  QV_SC(78),  QV_SC(79),  QV_SC(80),
    QV_SC(81),  QV_SC(82),  QV_SC(83),  QV_SC(84),  QV_SC(85),  QV_SC(86),  QV_SC(87),  QV_SC(88),  QV_SC(89),
    QV_SC(90),  QV_SC(91),  QV_SC(92),  QV_SC(93),  QV_SC(94),  QV_SC(95),  QV_SC(96),  QV_SC(97),  QV_SC(98),
    QV_SC(99),  QV_SC(100), QV_SC(101), QV_SC(102), QV_SC(103), QV_SC(104), QV_SC(105), QV_SC(106), QV_SC(107),
#undef QV_SC
};

// ---------------------------------------------------------------------------------------------------------------
void TInspectorBase::MarkModified() {
    // The count goes up even without a designer, so a change can still be noticed by comparing
    // ModifiedCount.
    ++ModifiedCount;
    if (FDesigner)
        FDesigner->MarkModified();
}

// Without a handler the answer is an empty name, which TMethodProperty::PerformEdit then passes on
// as an empty event value.
QString TInspectorBase::DoCreateMethodValue(TComponent *Component, const QString &MethodName) {
    return OnCreateMethodValue ? OnCreateMethodValue(Component, MethodName) : QString();
}

void TInspectorBase::DoShowMethod(TComponent *Component, const QString &MethodName, const QString &MethodValue,
                                  TMethodKind Kind, const QStringList &Params, const QString &ResultType) {
    if (OnShowMethod)
        OnShowMethod(Component, MethodName, MethodValue, Kind, Params, ResultType);
}

namespace {
// Finds the component whose children can be named without a prefix. A form, or a component without
// an owner, is its own module; otherwise it is the direct owner, one level up only. An object that
// is not a component, such as a font, has no module and gives null.
TComponent *ModuleOf(TPersistent *Instance) {
    auto *c = dynamic_cast<TComponent *>(Instance);
    if (!c)
        return nullptr;
    if (dynamic_cast<TCustomForm *>(c) || !c->Owner())
        return c;
    return c->Owner();
}

// A null class means no restriction, so every component qualifies.
bool IsOfClass(TComponent *C, TClass Cls) { return !Cls || C->InheritsFrom(Cls); }
} // namespace

// Appends the names a reference property can take: components of the instance's own module by bare
// name, those of the designer's other modules as Module.Component. For an instance without a
// module all names are qualified. FindComponentRef understands both forms.
void TInspectorBase::ListComponentRefs(TPersistent *Instance, TClass Cls, QStringList &List) {
    TComponent *own = ModuleOf(Instance);
    auto addModule = [&](TComponent *Module, bool Qualified) {
        if (!Module)
            return;
        for (Integer i = 0; i < Module->ComponentCount(); ++i) {
            TComponent *c = Module->Components(i);
            // A component without a name could not be found again from its text, so it is not
            // offered.
            if (c->Name().isEmpty() || !IsOfClass(c, Cls))
                continue;
            List << (Qualified ? Module->Name() + QLatin1Char('.') + c->Name() : c->Name());
        }
    };
    addModule(own, false);
    if (FDesigner)
        for (TComponent *m : FDesigner->Modules())
            if (m != own)
                addModule(m, true);
}

// Resolves a name as ListComponentRefs writes it. A bare name is looked up in the instance's own
// module only; with a dot, the part before the first one selects the module, letter case ignored.
// "Data1.Query1" thus looks for Query1 in module Data1. Null means not found.
TComponent *TInspectorBase::FindComponentRef(TPersistent *Instance, const QString &Name) {
    TComponent *own = ModuleOf(Instance);
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return own ? own->FindComponent(Name) : nullptr;
    const QString moduleName = Name.left(dot), compName = Name.mid(dot + 1);
    // The own module is tried before the designer's list, so it wins over another module of the
    // same name and is found even without a designer. TComponentProperty::ValueToText shows own
    // components in qualified form too, so this path is needed to read that text back.
    if (own && own->Name().compare(moduleName, Qt::CaseInsensitive) == 0)
        return own->FindComponent(compName);
    if (FDesigner)
        for (TComponent *m : FDesigner->Modules())
            if (m->Name().compare(moduleName, Qt::CaseInsensitive) == 0)
                return m->FindComponent(compName);
    return nullptr;
}

// Appends one editor for each property that all selected objects share. The new editors go into
// List as raw pointers and nothing here frees them. A null or empty selection adds nothing.
void TInspectorBase::CreateEditors(const TSelectionList &Selection, TTypeKinds Kinds,
                                   std::vector<TPropertyEditor *> &List) {
    if (!Selection || Selection->Count() == 0)
        return;
    const Integer n = Selection->Count();
    TPersistent *first = Selection->Items(0);
    // The first object sets the order of the rows; a property it lacks cannot be common to all, so
    // looking through its list is enough.
    for (PPropInfo p : GetPropList(first, Kinds)) {
        // Only properties every object has, with the same type.
        std::vector<PPropInfo> infos{p};
        for (Integer i = 1; i < n; ++i) {
            PPropInfo q = GetPropInfo(Selection->Items(i), p->Name, Kinds);
            // Types are compared by identity, not by name or kind. The first mismatch ends the
            // search, which leaves infos shorter than n and drops the property below. When nothing
            // is dropped, infos[i] belongs to object i.
            if (!q || q->PropType != p->PropType)
                break;
            infos.push_back(q);
        }
        if (Integer(infos.size()) != n)
            continue;
        TPropertyEditorFactory make = DefaultEditorClassFor(p);
        if (!make)
            continue;
        // A component name must be unique and a tab order is a position among siblings, so giving
        // one value to several objects makes no sense; these rows appear for a single object only.
        if (n > 1 && (p->PropType == TypeInfo_TComponentName() || p->PropType == TypeInfo_TTabOrder()))
            continue;
        // The factory gets the number of entries, and every one of them is bound before the editor
        // is handed out, since its methods dereference the property info unchecked.
        TPropertyEditor *e = make(this, n);
        for (Integer i = 0; i < n; ++i)
            e->BindEntry(i, Selection->Items(i), infos[size_t(i)]);
        List.push_back(e);
    }
}


// Chooses from the most specific test to the most general: type identity, then two enumerations by
// name, then the kind. Moving the switch up would give a TColor the plain integer editor. Null
// means the type has no editor, and CreateEditors skips the property.
TPropertyEditorFactory DefaultEditorClassFor(PPropInfo PropInfo) {
    PTypeInfo t = PropInfo->PropType;
    // Type identities first: these types share their kind with plainer ones.
    if (t == TypeInfo_TComponentName())
        return EditorClassOf<TComponentNameProperty>();
    if (t == TypeInfo_TDate())
        return EditorClassOf<TDateProperty>();
    if (t == TypeInfo_TTime())
        return EditorClassOf<TTimeProperty>();
    if (t == TypeInfo_TDateTime())
        return EditorClassOf<TDateTimeProperty>();
    if (t == TypeInfo_TFontName())
        return EditorClassOf<TFontNameProperty>();
    if (t == TypeInfo_TFontCharset())
        return EditorClassOf<TFontCharsetProperty>();
    if (t == TypeInfo_TCaption())
        return EditorClassOf<TCaptionProperty>();
    if (t == TypeInfo_TModalResult())
        return EditorClassOf<TModalResultProperty>();
    if (t == TypeInfo_TTabOrder())
        return EditorClassOf<TTabOrderProperty>();
    if (t == TypeInfo_TShortCut())
        return EditorClassOf<TShortCutProperty>();
    if (t == TypeInfo_TColor())
        return EditorClassOf<TColorProperty>();
    if (t == TypeInfo_TCursor())
        return EditorClassOf<TCursorProperty>();
    if (t == TypeInfo_TImeName())
        return EditorClassOf<TImeNameProperty>();
    if (t->Name == QLatin1String("TBrushStyle") && t->Kind == tkEnumeration)
        return EditorClassOf<TBrushStyleProperty>();
    if (t->Name == QLatin1String("TPenStyle") && t->Kind == tkEnumeration)
        return EditorClassOf<TPenStyleProperty>();
    // Reached only by types without an editor of their own.
    switch (t->Kind) {
    case tkInteger:
        return EditorClassOf<TIntegerProperty>();
    case tkChar:
    case tkWChar:
        return t->Kind == tkChar ? EditorClassOf<TCharProperty>() : EditorClassOf<TStringProperty>();
    case tkEnumeration:
        return EditorClassOf<TEnumProperty>();
    case tkInt64:
        return EditorClassOf<TInt64Property>();
    case tkFloat:
        return EditorClassOf<TFloatProperty>();
    case tkString:
    case tkLString:
    case tkWString:
        return EditorClassOf<TStringProperty>();
    case tkSet:
        return EditorClassOf<TSetProperty>();
    case tkClass: {
        // Exact class matches come before the InheritsFrom tests, and the plain object editor
        // takes whatever is left, including a null class.
        TClass c = t->Data.ClassType;
        // The font and string-list editors go with those very types; a subclass (conditions, a parameter list)
        // is inspected as a plain object until its own editor is registered.
        if (c == TFont::ClassInfo())
            return EditorClassOf<TFontProperty>();
        if (c == TStrings::ClassInfo())
            return EditorClassOf<TStringsProperty>();
        if (c == TPicture::ClassInfo())
            return EditorClassOf<TPictureProperty>();
        if (c == TTreeNodes::ClassInfo())
            return EditorClassOf<TTreeNodesProperty>();
        if (c == TListItems::ClassInfo())
            return EditorClassOf<TListItemsProperty>();
        if (c && c->InheritsFrom(TComponent::ClassInfo()))
            return EditorClassOf<TComponentProperty>();
        if (c && c->InheritsFrom(TCollection::ClassInfo()))
            return EditorClassOf<TCollectionProperty>();
        if (c && c->InheritsFrom(TGraphic::ClassInfo()))
            return EditorClassOf<TGraphicProperty>();
        return EditorClassOf<TClassProperty>();
    }
    case tkMethod:
        return EditorClassOf<TMethodProperty>();
    case tkVariant:
        return EditorClassOf<TVariantProperty>();
    case tkInterface:
        return EditorClassOf<TInterfaceProperty>();
    case tkArray:
    case tkRecord:
    case tkDynArray:
        return EditorClassOf<TPropertyEditor>();
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------
TPropertyEditor::TPropertyEditor(TInspectorBase *AInspector, Integer Count)
    : EntryCount(Count < 1 ? 1 : Count), Inspector(AInspector),
      FEntries(std::make_shared<std::vector<TPropertyEntry>>(size_t(EntryCount))) {}

// A sub-editor takes over the parent's entry list itself, not a copy, so it reads and writes the
// same objects. The shared pointer keeps the list alive for whichever of the two lives longer.
TPropertyEditor::TPropertyEditor(TPropertyEditor *Parent, SharedTag)
    : EntryCount(Parent->EntryCount), Inspector(Parent->Inspector), FEntries(Parent->FEntries) {}

TPropertyEditor::~TPropertyEditor() = default;

// Index must lie within 0 to EntryCount - 1; it is not checked.
void TPropertyEditor::BindEntry(Integer Index, TPersistent *Instance, PPropInfo PropInfo) {
    (*FEntries)[size_t(Index)] = {Instance, PropInfo};
}

// Answers from the editor's flags, which a derived class may set, whereas IsWritable looks at the
// first property's setter.
bool TPropertyEditor::IsReadOnly() { return HasEditorFlag(EditorFlags(), efReadOnly); }

bool TPropertyEditor::IsWritable() { return Entry(0).PropInfo->SetProc != nullptr; }

QString TPropertyEditor::PropName() { return Entry(0).PropInfo->Name; }

TObject *TPropertyEditor::EntryObject(Integer Index) const { return AsObject(InstanceAt(Index)); }

// The general form for types without a conversion of their own. Differing values give an empty
// text rather than the first object's value.
QString TPropertyEditor::ValueToText() {
    if (!SameForAll())
        return QString();
    return VarToStr(GetPropValue(EntryObject(0), Entry(0).PropInfo, true));
}

void TPropertyEditor::TextToValue(const QString &Text) {
    for (Integer i = 0; i < EntryCount; ++i)
        SetPropValue(EntryObject(i), Entry(i).PropInfo, Variant(Text));
}

// An object property is read as its pointer turned into a number. This lets the comparisons for
// equal values treat references like ordinals; two entries are then equal only when they hold the
// very same object.
Int64 TPropertyEditor::ReadOrdinalAt(Integer Index) {
    const TPropertyEntry &e = Entry(Index);
    if (e.PropInfo->PropType->Kind == tkClass)
        return Int64(reinterpret_cast<intptr_t>(GetObjectProp(EntryObject(Index), e.PropInfo)));
    return GetOrdProp(EntryObject(Index), e.PropInfo);
}
QString TPropertyEditor::ReadStringAt(Integer Index) { return GetStrProp(EntryObject(Index), Entry(Index).PropInfo); }
Extended TPropertyEditor::ReadFloatAt(Integer Index) {
    return GetFloatProp(EntryObject(Index), Entry(Index).PropInfo);
}
Int64 TPropertyEditor::ReadInt64At(Integer Index) { return GetInt64Prop(EntryObject(Index), Entry(Index).PropInfo); }
TMethod TPropertyEditor::ReadMethodAt(Integer Index) {
    return GetMethodProp(EntryObject(Index), Entry(Index).PropInfo);
}
Variant TPropertyEditor::ReadVariantAt(Integer Index) {
    return GetVariantProp(EntryObject(Index), Entry(Index).PropInfo);
}
IInterface *TPropertyEditor::ReadInterfaceAt(Integer Index) {
    return GetInterfaceProp(EntryObject(Index), Entry(Index).PropInfo);
}

// The counterpart of ReadOrdinalAt: for an object property Value must be a TObject pointer turned
// into a number, with 0 for none. Callers holding another pointer type have to cast to TObject
// first.
void TPropertyEditor::WriteOrdinal(Int64 Value) {
    for (Integer i = 0; i < EntryCount; ++i) {
        const TPropertyEntry &e = Entry(i);
        if (e.PropInfo->PropType->Kind == tkClass)
            SetObjectProp(EntryObject(i), e.PropInfo, reinterpret_cast<TObject *>(intptr_t(Value)));
        else
            SetOrdProp(EntryObject(i), e.PropInfo, Value);
    }
    // Called once after the loop, so a multiple selection counts as one modification and listeners
    // see all objects already updated. The other Write methods do the same.
    Changed();
}

void TPropertyEditor::WriteString(const QString &Value) {
    for (Integer i = 0; i < EntryCount; ++i)
        SetStrProp(EntryObject(i), Entry(i).PropInfo, Value);
    Changed();
}

void TPropertyEditor::WriteFloat(Extended Value) {
    for (Integer i = 0; i < EntryCount; ++i)
        SetFloatProp(EntryObject(i), Entry(i).PropInfo, Value);
    Changed();
}

void TPropertyEditor::WriteInt64(Int64 Value) {
    for (Integer i = 0; i < EntryCount; ++i)
        SetInt64Prop(EntryObject(i), Entry(i).PropInfo, Value);
    Changed();
}

void TPropertyEditor::WriteVariant(const Variant &Value) {
    for (Integer i = 0; i < EntryCount; ++i)
        SetVariantProp(EntryObject(i), Entry(i).PropInfo, Value);
    Changed();
}

void TPropertyEditor::Changed() {
    if (Inspector)
        Inspector->MarkModified();
    // An item's caption may follow the value (its display name): the open collection editors read their rows again.
    ResyncCollectionEditors();
}

// Gives the text for a row with several objects: empty as soon as their values differ, even where
// ValueToText itself reads the first object only.
QString TPropertyEditor::CommonValueText() { return SameForAll() ? ValueToText() : QString(); }

// Reads the text for display without letting a failing getter break the caller. The result is true
// only when the value was read and the property has a setter; otherwise Text may hold a message in
// parentheses, which must not be written back as a value.
bool TPropertyEditor::SafeValueText(QString &Text) {
    try {
        if (!Entry(0).PropInfo->GetProc) {
            Text = QStringLiteral("(Not available)");
            return false;
        }
        Text = CommonValueText();
        // Decided by the first entry's setter, after the read, so a getter that throws ends in
        // false even for a writable property.
        return Entry(0).PropInfo->SetProc != nullptr;
    } catch (const Exception &E) {
        Text = QStringLiteral("(%1)").arg(E.Message());
    } catch (const std::exception &E) {
        Text = QStringLiteral("(%1)").arg(QString::fromUtf8(E.what()));
    }
    return false;
}

// Compares by identity, which lets a caller find the editors that refer to a given object, for
// instance when that object is going away.
bool TPropertyEditor::ContainsInstance(const TObject *Object) const {
    for (Integer i = 0; i < EntryCount; ++i)
        if (InstanceAt(i) == Object)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
bool TOrdinalProperty::SameForAll() {
    // With a single entry the loop does not run and the answer is true, so ValueToText and the
    // other readers need no special case.
    const Int64 v = ReadOrdinal();
    for (Integer i = 1; i < EntryCount; ++i)
        if (ReadOrdinalAt(i) != v)
            return false;
    return true;
}

QString TIntegerProperty::ValueToText() {
    const Int64 v = ReadOrdinal();
    // A large unsigned value may arrive as a negative number: -1 is shown as 4294967295.
    if (IsUnsigned32(PropTypeInfo()))
        return QString::number(quint32(v));
    return QString::number(v);
}

// Text that is not a number raises in StrToInt64, and a number outside the type's range raises
// here, so in both cases nothing is written. With a range of 0 to 255, "300" ends in "Value must
// be between 0 and 255".
void TIntegerProperty::TextToValue(const QString &Text) {
    const Int64 v = StrToInt64(Text);
    const TTypeData &d = PropTypeInfo()->Data;
    // Checked as a 64-bit number before narrowing, so a huge value cannot wrap into range.
    Int64 lo = d.MinValue, hi = d.MaxValue;
    // The type data keeps its limits as signed 32-bit numbers. For an unsigned type a stored
    // maximum of -1 means 4294967295, and without this step the upper limit would lie below the
    // lower one.
    if (d.OrdType == otULong) {
        lo = Int64(quint32(d.MinValue));
        hi = Int64(quint32(d.MaxValue));
    }
    if (v < lo || v > hi)
        OutOfRange(QString::number(lo), QString::number(hi));
    WriteOrdinal(v);
}

// Codes 33 to 127 are shown as the character itself. Others, the blank among them, would be hard
// to see and are written as a number: a blank is "#32". TextToValue reads both forms.
QString TCharProperty::ValueToText() {
    const Int64 v = ReadOrdinal();
    if (v >= 33 && v <= 127)
        return QString(QChar(char16_t(v)));
    return QStringLiteral("#%1").arg(v);
}

void TCharProperty::TextToValue(const QString &Text) {
    Int64 v = 0;
    // A single character always stands for itself, so "#" alone is code 35, while "#65" is the
    // letter A. Longer text must begin with "#". Empty text leaves code 0, which still has to pass
    // the range check.
    if (Text.size() == 1)
        v = Text[0].unicode();
    else if (Text.size() > 1) {
        if (Text[0] != QLatin1Char('#'))
            InvalidValue();
        v = StrToInt64(Text.mid(1));
    }
    const TTypeData &d = PropTypeInfo()->Data;
    if (v < d.MinValue || v > d.MaxValue)
        OutOfRange(QString::number(d.MinValue), QString::number(d.MaxValue));
    WriteOrdinal(v);
}

QString TEnumProperty::ValueToText() {
    const TTypeData &d = PropTypeInfo()->Data;
    Int64 v = ReadOrdinal();
    // A stored number outside the enumeration has no name; the highest element's name is shown in
    // its place.
    if (v < d.MinValue || v > d.MaxValue)
        v = d.MaxValue;
    return GetEnumName(PropTypeInfo(), Integer(v));
}

void TEnumProperty::FillValueList(QStringList &List) {
    const TTypeData &d = PropTypeInfo()->Data;
    // Types such as LongBool have a negative minimum and a huge range, but only the two names at 0
    // and 1; a loop over the whole range would never end in practice.
    const Integer lo = d.MinValue < 0 ? 0 : d.MinValue;
    const Integer hi = d.MinValue < 0 ? 1 : d.MaxValue;
    for (Integer i = lo; i <= hi; ++i)
        List << GetEnumName(PropTypeInfo(), i);
}

void TEnumProperty::TextToValue(const QString &Text) {
    const TTypeData &d = PropTypeInfo()->Data;
    const Integer v = GetEnumValue(PropTypeInfo(), Text);
    // -1 is accepted only for types whose minimum is negative. For a range that begins at 0 it
    // means that no name matched.
    if (v < d.MinValue || v > d.MaxValue || (v == -1 && d.MinValue > -1))
        InvalidValue();
    WriteOrdinal(v);
}

bool TInt64Property::SameForAll() {
    const Int64 v = ReadInt64();
    for (Integer i = 1; i < EntryCount; ++i)
        if (ReadInt64At(i) != v)
            return false;
    return true;
}

QString TInt64Property::ValueToText() { return QString::number(ReadInt64()); }

void TInt64Property::TextToValue(const QString &Text) { WriteInt64(StrToInt64(Text)); }

bool TFloatProperty::SameForAll() {
    const Extended v = ReadFloat();
    for (Integer i = 1; i < EntryCount; ++i)
        if (ReadFloatAt(i) != v)
            return false;
    return true;
}

// Single and double use a fixed number of digits, 7 and 15, picked by the float type as index.
// Other types go through the search below.
QString TFloatProperty::ValueToText() {
    static const int Precisions[] = {7, 15, 18, 18, 18};
    const TFloatType ft = PropTypeInfo()->Data.FloatType;
    const Extended v = ReadFloat();
    if (ft == ftSingle || ft == ftDouble)
        return FloatToStrF(v, ffGeneral, Precisions[ft], 0);
    // Our extended is a double: 18 digits would show 0,1 as 0,10000000000000001. The shortest text that reads back
    // exactly, up to 18 digits.
    for (int p = 15; p <= 18; ++p) {
        const QString s = FloatToStrF(v, ffGeneral, p, 0);
        Extended back = 0;
        if (TryStrToFloat(s, back) && back == v)
            return s;
    }
    return FloatToStrF(v, ffGeneral, 18, 0);
}

void TFloatProperty::TextToValue(const QString &Text) { WriteFloat(StrToFloat(Text)); }

bool TStringProperty::SameForAll() {
    const QString v = ReadString();
    for (Integer i = 1; i < EntryCount; ++i)
        if (ReadStringAt(i) != v)
            return false;
    return true;
}

// A short string carries its declared length in the type; other string types have no such limit
// and get 2047 as the bound for typing.
Integer TStringProperty::MaxTextLength() {
    PTypeInfo t = PropTypeInfo();
    return t->Kind == tkString ? Integer(t->Data.MaxLength) : 2047;
}

// ---------------------------------------------------------------------------------------------------------------
QString TSetElementProperty::PropName() { return GetEnumName(PropTypeInfo()->Data.CompType, FElement); }

// A set is read as a 32-bit mask with one bit per element. The range test comes first because
// shifting by a negative count or by 32 and more is undefined.
bool TSetElementProperty::Contains(Integer Index) {
    if (FElement < 0 || FElement > 31)
        return false;
    return (quint32(ReadOrdinalAt(Index)) >> FElement) & 1u;
}

bool TSetElementProperty::SameForAll() {
    const bool v = Contains(0);
    for (Integer i = 1; i < EntryCount; ++i)
        if (Contains(i) != v)
            return false;
    return true;
}

QString TSetElementProperty::ValueToText() { return Contains(0) ? QStringLiteral("True") : QStringLiteral("False"); }

void TSetElementProperty::FillValueList(QStringList &List) { List << QStringLiteral("False") << QStringLiteral("True"); }

// Changes one bit of the mask and writes the whole mask back. With element 2 and a mask of 1,
// "True" gives 1 | 4 = 5 and "False" leaves 1. Any text other than "True" clears the bit.
void TSetElementProperty::TextToValue(const QString &Text) {
    quint32 s = quint32(ReadOrdinal());
    if (FElement >= 0 && FElement <= 31) {
        if (Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            s |= 1u << FElement;
        else
            s &= ~(1u << FElement);
    }
    WriteOrdinal(Int64(s));
}

// Names the set bits in ascending order: a mask of 5 becomes the names of elements 0 and 2 between
// brackets, and an empty set is "[]".
QString TSetProperty::ValueToText() {
    const quint32 s = quint32(ReadOrdinal());
    PTypeInfo comp = PropTypeInfo()->Data.CompType;
    QStringList names;
    for (Integer b = 0; b < 32; ++b)
        if ((s >> b) & 1u)
            names << GetEnumName(comp, b);
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

// One True/False row per element of the component type. Each gets this editor as parent and so
// works on the same objects.
void TSetProperty::AddSubEditors(std::vector<TPropertyEditor *> &List) {
    PTypeInfo comp = PropTypeInfo()->Data.CompType;
    for (Integer e = comp->Data.MinValue; e <= comp->Data.MaxValue; ++e)
        List.push_back(new TSetElementProperty(this, e));
}

// ---------------------------------------------------------------------------------------------------------------
QString TClassProperty::ValueToText() { return QStringLiteral("(%1)").arg(PropTypeInfo()->Name); }

namespace {
// Sub-selections append without toggling: two entries holding one object must not cancel each other out.
void AppendUnique(TDesignerSelections &S, TPersistent *Item) {
    // Null objects are dropped here, so a selection may come out shorter than the number of
    // entries, or empty.
    if (Item && !S.Contains(Item))
        S.Add(Item);
}
} // namespace

// Opens the nested object: the objects held by all entries form a selection of their own, and
// CreateEditors finds their common properties. Nothing is added when no entry holds a persistent
// object.
void TClassProperty::AddSubEditors(std::vector<TPropertyEditor *> &List) {
    auto sel = std::make_shared<TDesignerSelections>();
    for (Integer i = 0; i < EntryCount; ++i)
        AppendUnique(*sel, dynamic_cast<TPersistent *>(GetObjectProp(EntryObject(i), Entry(i).PropInfo)));
    if (sel->Count() > 0 && Inspector)
        Inspector->CreateEditors(sel, tkProperties, List);
}

// ---------------------------------------------------------------------------------------------------------------
QString EventBaseName(const QString &PropName) {
    if (PropName.size() >= 2 && PropName.left(2).compare(QLatin1String("On"), Qt::CaseInsensitive) == 0)
        return PropName.mid(2);
    return PropName;
}

// Comparing handlers is left to the inspector's callback. Without it the answer is false even for
// a single entry, so CommonValueText then stays empty.
bool TMethodProperty::SameForAll() {
    if (!Inspector || !Inspector->OnMethodEqual)
        return false;
    if (EntryCount == 1)
        return true;
    const TMethod m = ReadMethod();
    for (Integer i = 1; i < EntryCount; ++i)
        if (!Inspector->OnMethodEqual(m, ReadMethodAt(i)))
            return false;
    return true;
}

QString TMethodProperty::ValueToText() {
    if (!Inspector || !Inspector->OnGetMethodValue)
        return QString();
    return Inspector->OnGetMethodValue(ReadMethod());
}

// Asks the inspector for handlers that fit this event. The signature passed on consists of the
// parameter types without names, the method kind, and a result type that is empty unless the event
// is a function.
void TMethodProperty::FillValueList(QStringList &List) {
    if (!Inspector || !Inspector->OnGetMethodValues)
        return;
    TPersistent *obj = InstanceAt(0);
    TComponent *owner = nullptr;
    if (auto *c = dynamic_cast<TComponent *>(obj))
        owner = (dynamic_cast<TCustomForm *>(c) || c->InheritsFrom(TDataModule::ClassInfo())) ? c : c->Owner();
    const TTypeData &d = PropTypeInfo()->Data;
    QStringList params;
    for (const TParamData &p : d.Params)
        params << p.TypeName;
    const QString result = d.MethodKind == mkFunction ? d.ResultType : QString();
    TStringList out;
    Inspector->OnGetMethodValues(owner, d.MethodKind, params, result, &out);
    for (Integer i = 0; i < out.Count(); ++i)
        List << out.Strings(i);
}

void TMethodProperty::TextToValue(const QString &Text) {
    if (!Inspector || !Inspector->OnSetMethodValue)
        return;
    for (Integer i = 0; i < EntryCount; ++i) {
        TMethod m = ReadMethodAt(i);
        // An event with neither code nor data has no handler to release.
        if ((m.Code || m.Data) && Inspector->OnFreeMethod)
            Inspector->OnFreeMethod(m);
        // Starting from an empty method keeps the old pointers from being stored again if the
        // callback leaves m as it is.
        m = TMethod{};
        Inspector->OnSetMethodValue(Text, m);
        Changed();
        SetMethodProp(EntryObject(i), Entry(i).PropInfo, m);
    }
    if (!Text.isEmpty())
        ShowHandler(Text);
}

// With no handler yet, a name is requested and set through TextToValue, which also shows the
// handler. An existing handler is only shown, so the event keeps its value.
void TMethodProperty::PerformEdit() {
    const QString text = ValueToText();
    if (text.isEmpty()) {
        const QString name =
            Inspector ? Inspector->DoCreateMethodValue(dynamic_cast<TComponent *>(InstanceAt(0)),
                                                       EventBaseName(PropName()))
                      : QString();
        TextToValue(name);
    } else
        ShowHandler(text);
}

// Hands over the full declaration, one "Name: Type" line per parameter, so that the receiver can
// write a missing handler or find the existing one. A parameter such as "var Key: Char" comes out
// in just that form.
void TMethodProperty::ShowHandler(const QString &Name) {
    const TTypeData &d = PropTypeInfo()->Data;
    QStringList lines;
    for (const TParamData &p : d.Params) {
        // The modifiers stay: a handler declared without "var" could not write its answer back.
        QString prefix;
        if (p.Flags & ParamFlagBit(pfVar))
            prefix = QStringLiteral("var ");
        else if (p.Flags & ParamFlagBit(pfConst))
            prefix = QStringLiteral("const ");
        else if (p.Flags & ParamFlagBit(pfOut))
            prefix = QStringLiteral("out ");
        lines << prefix + p.ParamName + QStringLiteral(": ") + p.TypeName;
    }
    const QString result = d.MethodKind == mkFunction ? d.ResultType : QString();
    if (Inspector)
        Inspector->DoShowMethod(dynamic_cast<TComponent *>(InstanceAt(0)), PropName(), Name, d.MethodKind, lines,
                                result);
}

// ---------------------------------------------------------------------------------------------------------------
TComponent *TComponentProperty::ReferencedComponent() {
    return dynamic_cast<TComponent *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo));
}

// The base flags depend on whether the first property has a setter. The additional ones are set
// only when all entries refer to the same existing component, which is also the condition for
// ReferencedSelection to give a selection.
TEditorFlags TComponentProperty::EditorFlags() {
    TEditorFlags f = Entry(0).PropInfo->SetProc ? 4265 : 4168;
    if (ReferencedComponent() && SameForAll())
        f |= 514;
    return f;
}

bool TComponentProperty::SameForAll() {
    const Int64 v = ReadOrdinal();
    for (Integer i = 1; i < EntryCount; ++i)
        if (ReadOrdinalAt(i) != v)
            return false;
    return true;
}

// Null tells the caller there is nothing to expand: either no component is referenced or the
// entries refer to different ones. Otherwise all entries hold the same pointer and AppendUnique
// reduces them to one item.
TSelectionList TComponentProperty::ReferencedSelection() {
    if (!ReferencedComponent() || !SameForAll())
        return nullptr;
    auto sel = std::make_shared<TDesignerSelections>();
    for (Integer i = 0; i < EntryCount; ++i)
        AppendUnique(*sel, dynamic_cast<TComponent *>(GetObjectProp(EntryObject(i), Entry(i).PropInfo)));
    return sel;
}

// Uses the inspector's current kind filter instead of tkProperties, so the rows of a referenced
// component follow what the inspector is showing.
void TComponentProperty::AddSubEditors(std::vector<TPropertyEditor *> &List) {
    if (TSelectionList sel = ReferencedSelection(); sel && Inspector)
        Inspector->CreateEditors(sel, Inspector->KindFilter(), List);
}

QString TComponentProperty::ValueToText() {
    TComponent *c = ReferencedComponent();
    if (!c)
        return QString();
    // A component without an owner shows its bare name.
    if (!c->Owner())
        return c->Name();
    // Always qualified, also for a component of the own module; FindComponentRef accepts this form
    // for it.
    return c->Owner()->Name() + QLatin1Char('.') + c->Name();
}

void TComponentProperty::FillValueList(QStringList &List) {
    if (!Inspector)
        return;
    // Collected and sorted in a list of its own, so entries already in List keep their places.
    QStringList refs;
    Inspector->ListComponentRefs(InstanceAt(0), GetObjectPropClass(Entry(0).PropInfo), refs);
    refs.sort();
    List << refs;
}

void TComponentProperty::TextToValue(const QString &Text) {
    if (Text.isEmpty()) {
        WriteOrdinal(0);
        return;
    }
    TComponent *c = Inspector ? Inspector->FindComponentRef(InstanceAt(0), Text) : nullptr;
    if (c) {
        // The drop-down offers only components of the right class, but a name can also be typed,
        // so the class is checked again before the pointer is stored.
        TClass cls = GetObjectPropClass(Entry(0).PropInfo);
        if (cls && !c->InheritsFrom(cls))
            InvalidValue();
    }
    // The cast to TObject has to come before the conversion to a number, because WriteOrdinal
    // turns the number back into a TObject pointer.
    WriteOrdinal(Int64(reinterpret_cast<intptr_t>(static_cast<TObject *>(c))));
}

// Gets from the interface to the component behind it. Null means either no interface or an
// implementer that does not give out its component.
TComponent *TInterfaceProperty::ComponentAt(Integer Index) {
    IInterface *i = ReadInterfaceAt(Index);
    if (!i)
        return nullptr;
    auto *ref = dynamic_cast<IInterfaceComponentReference *>(i);
    return ref ? ref->GetComponent() : nullptr;
}

TComponent *TInterfaceProperty::ReferencedComponent() { return ComponentAt(0); }

// Compares the interface pointers themselves, not the components behind them.
bool TInterfaceProperty::SameForAll() {
    IInterface *v = ReadInterface();
    for (Integer i = 1; i < EntryCount; ++i)
        if (ReadInterfaceAt(i) != v)
            return false;
    return true;
}

// Tests the interface rather than the component, so the selection can be empty when the
// implementer names no component; CreateEditors then adds nothing.
TSelectionList TInterfaceProperty::ReferencedSelection() {
    if (!ReadInterface() || !SameForAll())
        return nullptr;
    auto sel = std::make_shared<TDesignerSelections>();
    for (Integer i = 0; i < EntryCount; ++i)
        AppendUnique(*sel, ComponentAt(i));
    return sel;
}

// The order matters: the old name is read before the write, since both callbacks need it.
// Validation runs before the write, so a validator that raises leaves the name unchanged, and the
// follow-up runs only once the new name is stored.
void TComponentNameProperty::TextToValue(const QString &Text) {
    const QString oldName = ValueToText();
    auto *component = dynamic_cast<TComponent *>(InstanceAt(0));
    TFormDesigner *d = Inspector ? Inspector->Designer() : nullptr;
    if (d && d->OnValidateRename)
        d->OnValidateRename(component, oldName, Text);
    WriteString(Text);
    if (d && d->AfterSetComponentName)
        d->AfterSetComponentName(component, oldName, Text);
}

// ---------------------------------------------------------------------------------------------------------------
QString TDateProperty::ValueToText() {
    const Extended v = ReadFloat();
    // Zero stands for no date and is shown as empty text; TextToValue maps empty text back to 0.
    // The time and the combined editor follow the same rule, so for a pure time midnight shows as
    // empty.
    return v == 0 ? QString() : DateToStr(v);
}
void TDateProperty::TextToValue(const QString &Text) { WriteFloat(Text.isEmpty() ? 0 : StrToDate(Text)); }

QString TTimeProperty::ValueToText() {
    const Extended v = ReadFloat();
    return v == 0 ? QString() : TimeToStr(v);
}
void TTimeProperty::TextToValue(const QString &Text) { WriteFloat(Text.isEmpty() ? 0 : StrToTime(Text)); }

QString TDateTimeProperty::ValueToText() {
    const Extended v = ReadFloat();
    if (v == 0)
        return QString();
    // The time part is left out at midnight.
    if (v == std::floor(v))
        return DateToStr(v);
    return DateToStr(v) + QLatin1Char(' ') + TimeToStr(v);
}
void TDateTimeProperty::TextToValue(const QString &Text) { WriteFloat(Text.isEmpty() ? 0 : StrToDateTime(Text)); }

// ---------------------------------------------------------------------------------------------------------------
QString TVariantProperty::ValueToText() {
    // Null gets a text of its own to tell it from an empty variant. TextToValue recognises the
    // same word.
    const Variant v = ReadVariant();
    switch (VarType(v)) {
    case varDispatch:
        return QStringLiteral("ERROR");
    case varCurrency:
        return CurrToStr(v.AsCurrency());
    case varBoolean:
        return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case varNull:
        return QStringLiteral("(Null)");
    default:
        return VarToStr(v);
    }
}

namespace {
// Tries to keep the variant's type when new text is typed. The conversion counts only if it gives
// back the same text: for an integer "42" is accepted, while "007" would return as "7" and is
// refused. A failed conversion gives false instead of an exception.
bool ExactCast(const QString &Text, TVarType Type, Variant &Out) {
    // Plain digits would convert to currency as well, so the currency sign is required as proof
    // that an amount is meant.
    if (Type == varCurrency && !Text.contains(FormatSettings.CurrencyString))
        return false;
    try {
        Out = VarAsType(Variant(Text), Type);
    } catch (const Exception &) {
        return false;
    }
    // Dates are exempt from the comparison because the same date can be written in several ways.
    return Type == varDate || VarToStr(Out) == Text;
}
} // namespace

// Empty text and "(Null)" are tested before any conversion, so they work whatever the type was.
// Text that does not fit the old type exactly is stored as a string, which changes the variant's
// type.
void TVariantProperty::TextToValue(const QString &Text) {
    const TVarType oldType = VarType(ReadVariant());
    Variant v;
    if (Text.isEmpty())
        v = Unassigned();
    else if (Text.compare(QLatin1String("(Null)"), Qt::CaseInsensitive) == 0)
        v = Null();
    else if (!ExactCast(Text, oldType, v))
        v = Variant(Text);
    WriteVariant(v);
}

void TVariantProperty::AddSubEditors(std::vector<TPropertyEditor *> &List) {
    List.push_back(new TVariantTypeProperty(this));
}

// Looks at the type codes only, so variants with different values but one type still count as the
// same in this row.
bool TVariantTypeProperty::SameForAll() {
    const TVarType t = VarType(ReadVariant());
    for (Integer i = 1; i < EntryCount; ++i)
        if (VarType(ReadVariantAt(i)) != t)
            return false;
    return true;
}

QString TVariantTypeProperty::ValueToText() {
    // The mask takes off the array and by-reference flags, leaving the bare type code. Codes up to
    // 20 index the table; the string type lies beyond it and needs its own test.
    const TVarType t = VarType(ReadVariant()) & varTypeMask;
    if (t <= 20)
        return QString::fromLatin1(VariantTypeNames[t]);
    if (t == varString)
        return QStringLiteral("String");
    return QStringLiteral("(Unknown)");
}

void TVariantTypeProperty::FillValueList(QStringList &List) {
    for (const char *n : VariantTypeNames)
        if (*n)
            List << QString::fromLatin1(n);
    List << QStringLiteral("String");
}

void TVariantTypeProperty::TextToValue(const QString &Text) {
    Integer code = -1;
    for (Integer i = 0; i < 21; ++i)
        if (*VariantTypeNames[i] && Text == QLatin1String(VariantTypeNames[i])) {
            code = i;
            break;
        }
    if (code < 0 && Text == QLatin1String("String"))
        code = varString;
    if (code < 0)
        throw Exception(QStringLiteral("Unknown Type"));
    Variant v;
    if (code == varEmpty)
        v = Unassigned();
    else if (code == varNull)
        v = Null();
    else {
        try {
            v = VarAsType(ReadVariant(), TVarType(code));
        } catch (const Exception &) {
            // A value that cannot be converted is replaced by the new type's default, made from an
            // empty variant: a text such as "abc" turned into Integer becomes 0. The change of
            // type succeeds and the old value is lost.
            v = VarAsType(Unassigned(), TVarType(code));
        }
    }
    WriteVariant(v);
}

// ---------------------------------------------------------------------------------------------------------------
void TFontNameProperty::FillValueList(QStringList &List) {
    TStrings *fonts = Screen->Fonts();
    if (!fonts)
        return;
    for (Integer i = 0; i < fonts->Count(); ++i)
        List << fonts->Strings(i);
}

QString TFontCharsetProperty::ValueToText() {
    const Int64 v = ReadOrdinal();
    QString ident;
    // Only the low byte is used to look up the name; without a name the number is shown unmasked.
    if (CharsetToIdent(Integer(v & 0xFF), ident))
        return ident;
    return QString::number(v);
}

void TFontCharsetProperty::FillValueList(QStringList &List) {
    GetCharsetValues([&List](const QString &Name) { List << Name; });
}

void TFontCharsetProperty::TextToValue(const QString &Text) {
    Integer v = 0;
    // Names are tried first, and the integer editor takes the rest, with its range check and its
    // error messages. The colour and cursor editors work in the same way.
    if (IdentToCharset(Text, v))
        WriteOrdinal(v);
    else
        TIntegerProperty::TextToValue(Text);
}

QString TModalResultProperty::ValueToText() {
    const Int64 v = ReadOrdinal();
    // Results beyond the table are legal, since a program may define its own, and are shown as
    // numbers that TextToValue reads back.
    if (v >= 0 && v <= 10)
        return QString::fromLatin1(ModalResultNames[v]);
    return QString::number(v);
}

void TModalResultProperty::FillValueList(QStringList &List) {
    for (const char *n : ModalResultNames)
        List << QString::fromLatin1(n);
}

void TModalResultProperty::TextToValue(const QString &Text) {
    if (Text.isEmpty()) {
        WriteOrdinal(0);
        return;
    }
    for (Integer i = 0; i < 11; ++i)
        if (Text.compare(QLatin1String(ModalResultNames[i]), Qt::CaseInsensitive) == 0) {
            WriteOrdinal(i);
            return;
        }
    TIntegerProperty::TextToValue(Text);
}

QString TShortCutProperty::ValueToText() {
    const Int64 v = ReadOrdinal();
    // Only the low 16 bits form the shortcut.
    if ((v & 0xFFFF) == 0)
        return QStringLiteral("(None)");
    return ShortCutToText(TShortCut(v));
}

void TShortCutProperty::FillValueList(QStringList &List) {
    List << QStringLiteral("(None)");
    for (TShortCut s : ShortCutValues)
        List << ShortCutToText(s);
}

void TShortCutProperty::TextToValue(const QString &Text) {
    // Has to come before the conversion, because there 0 means unreadable text and would be
    // refused as an invalid value.
    if (Text.isEmpty() || Text.compare(QLatin1String("(None)"), Qt::CaseInsensitive) == 0) {
        WriteOrdinal(0);
        return;
    }
    const TShortCut s = TextToShortCut(Text);
    if (s == 0)
        InvalidValue();
    WriteOrdinal(s);
}

QString TColorProperty::ValueToText() { return ColorToString(TColor(ReadOrdinal())); }

void TColorProperty::FillValueList(QStringList &List) {
    GetColorValues([&List](const QString &Name) { List << Name; });
}

void TColorProperty::TextToValue(const QString &Text) {
    Integer v = 0;
    if (IdentToColor(Text, v))
        WriteOrdinal(v);
    else
        TIntegerProperty::TextToValue(Text);
}

QString TCursorProperty::ValueToText() { return CursorToString(TCursor(ReadOrdinal())); }

void TCursorProperty::FillValueList(QStringList &List) {
    GetCursorValues([&List](const QString &Name) { List << Name; });
}

void TCursorProperty::TextToValue(const QString &Text) {
    Integer v = 0;
    if (IdentToCursor(Text, v))
        WriteOrdinal(v);
    else
        TIntegerProperty::TextToValue(Text);
}

// ---------------------------------------------------------------------------------------------------------------
// Value cells and list items painted by the editor.
Integer TPropertyEditor::ListItemHeight(TCanvas *Canvas) { return Canvas->TextHeight(QStringLiteral("W")) + 2; }

// Never narrower than the given width: with Width 100 and a widest item of 120 the list becomes
// 125 pixels wide.
Integer TPropertyEditor::ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) {
    Integer widest = 0;
    for (const QString &s : Items)
        widest = std::max(widest, Canvas->TextWidth(s));
    return std::max(Width, widest + 5);
}

// Lets a component that carries csCheckPropAvail refuse a property by raising when it is read. The
// text and the comparison are computed only to see whether they raise. A selection without such a
// component always passes.
bool TPropertyEditor::CanReadValue() {
    for (Integer i = 0; i < EntryCount; ++i) {
        auto *c = dynamic_cast<TComponent *>(InstanceAt(i));
        if (!c || !c->ComponentStyle().Contains(csCheckPropAvail))
            continue;
        // Only the first component that asks is tried.
        try {
            ValueToText();
            SameForAll();
        } catch (...) {
            return false;
        }
        return true;
    }
    return true;
}

namespace {
// A square with a black outline filled with Fill, one pixel inside Left..Left+H, Top..Bottom.
void Swatch(TCanvas *C, Integer Left, Integer Top, Integer H, Integer Bottom, TColor Fill) {
    const TColor oldPen = C->Pen()->Color(), oldBrush = C->Brush()->Color();
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(Fill);
    C->Rectangle(Left + 1, Top + 1, Left + H - 1, Bottom - 1);
    // The canvas is shared with the code that paints the row, so its colours are put back after
    // each swatch. BrushSwatch and the pen style list do the same.
    C->Pen()->SetColor(oldPen);
    C->Brush()->SetColor(oldBrush);
}

Integer SwatchListWidth(TCanvas *C, Integer Width, const QStringList &Items) {
    const Integer h = C->TextHeight(QStringLiteral("W"));
    Integer w = Width;
    // The text starts h + 1 pixels from the left, behind the square, so the added h + 7 leaves 6
    // pixels to its right. A text of 60 pixels with h = 13 needs 80.
    for (const QString &s : Items)
        w = std::max(w, C->TextWidth(s) + h + 7);
    return w;
}

// A white square drawn over in brush style Style: a clear brush keeps the canvas's previous colour, every other
// style is black on black.
void BrushSwatch(TCanvas *C, Integer Left, Integer Top, Integer H, Integer Bottom, TBrushStyle Style) {
    const TColor oldPen = C->Pen()->Color(), oldBrush = C->Brush()->Color();
    const TBrushStyle oldStyle = C->Brush()->Style();
    const TRect box{Left + 1, Top + 1, Left + H - 1, Bottom - 1};
    // The white ground needs a solid brush; with a clear or hatched style left from earlier
    // painting the fill would not cover the box.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(box);
    if (Style == bsClear)
        C->Brush()->SetColor(oldBrush);
    else {
        C->Pen()->SetColor(clBlack);
        C->Brush()->SetColor(clBlack);
    }
    C->Brush()->SetStyle(Style);
    C->Rectangle(box);
    C->Brush()->SetStyle(oldStyle);
    C->Brush()->SetColor(oldBrush);
    C->Pen()->SetColor(oldPen);
}

// Both the row height of the cursor list and the width of the image column before the text.
constexpr Integer CursorSize = 32;

// For painting, where only the text matters: a getter that raises shows up as a message in the
// cell instead of interrupting the paint.
QString SafeText(TPropertyEditor &E) {
    QString t;
    E.SafeValueText(t);
    return t;
}
} // namespace

// The cell is divided at h, its height: a square swatch on the left and the text from there on.
// The value is read separately from the text, and if that read fails the swatch stays black.
void TColorProperty::PaintValue(const TRect &Rect) {
    TCanvas *c = Inspector ? Inspector->PaintCanvas() : nullptr;
    if (!c)
        return;
    const Integer h = Rect.Bottom - Rect.Top;
    c->TextRect(TRect{Rect.Left + h, Rect.Top, Rect.Right, Rect.Bottom}, Rect.Left + h, Rect.Top + 1, SafeText(*this));
    TColor value = clBlack;
    try {
        value = TColor(ReadOrdinal());
    } catch (...) {
    }
    Swatch(c, Rect.Left, Rect.Top, h, Rect.Bottom, value);
}

Integer TColorProperty::ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) {
    return SwatchListWidth(Canvas, Width, Items);
}

// Text and swatch are placed from x = 0, not from Rect.Left, so rows are expected to begin at the
// list's left edge. The background is filled first with the brush the caller has set.
void TColorProperty::PaintListItem(Integer, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool) {
    Canvas->FillRect(Rect);
    const Integer h = Rect.Bottom - Rect.Top;
    Canvas->TextOut(h + 1, Rect.Top, Text);
    Integer value = clBlack;
    // A colour without a name appears in the list as a number, which StringToColor reads.
    if (!IdentToColor(Text, value))
        value = StringToColor(Text);
    Swatch(Canvas, 0, Rect.Top, h, Rect.Bottom, TColor(value));
}

Integer TCursorProperty::ListItemHeight(TCanvas *) { return CursorSize; }

Integer TCursorProperty::ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) {
    Integer w = Width;
    for (const QString &s : Items)
        w = std::max(w, Canvas->TextWidth(s) + CursorSize + 5);
    return w;
}

void TCursorProperty::PaintListItem(Integer, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool) {
    Canvas->FillRect(Rect);
    const Integer th = Canvas->TextHeight(QStringLiteral("W"));
    // Centres the text in the taller row: with a row of 32 and a text height of 13 it starts 9
    // pixels down.
    Canvas->TextOut(Rect.Left + CursorSize, Rect.Top + (Rect.Bottom - Rect.Top - th) / 2, Text);
    Integer cursor = 0;
    if (IdentToCursor(Text, cursor))
        if (TGraphic *image = Screen->CursorImage(TCursor(cursor)))
            Canvas->Draw(Rect.Left, Rect.Top, image);
}

void TImeNameProperty::FillValueList(QStringList &List) {
    TStrings *imes = Screen->Imes();
    for (Integer i = 0; i < imes->Count(); ++i)
        List << imes->Strings(i);
}

void TBrushStyleProperty::PaintValue(const TRect &Rect) {
    TCanvas *c = Inspector ? Inspector->PaintCanvas() : nullptr;
    if (!c)
        return;
    // Inspector can be used without a test here because a canvas was obtained from it. The row
    // height sets the size of the square, with the cell's own height as the fallback.
    const Integer h = Inspector->RowHeight() > 0 ? Inspector->RowHeight() : Rect.Bottom - Rect.Top;
    c->TextOut(Rect.Left + h, Rect.Top + 1, SafeText(*this));
    Integer style = bsSolid;
    try {
        style = Integer(ReadOrdinal());
    } catch (...) {
    }
    // The clamp keeps a stored number outside the enumeration from reaching the canvas as an
    // invalid style: -1 is drawn as style 0 and anything too large as the last one.
    BrushSwatch(c, Rect.Left, Rect.Top, h, Rect.Bottom, TBrushStyle(std::clamp(style, 0, Integer(bsDiagCross))));
}

Integer TBrushStyleProperty::ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) {
    // The widest item decides; the given width does not.
    (void)Width;
    return SwatchListWidth(Canvas, 0, Items);
}

void TBrushStyleProperty::PaintListItem(Integer, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool) {
    Canvas->FillRect(Rect);
    const Integer h = Rect.Bottom - Rect.Top;
    Canvas->TextOut(h + 1, Rect.Top, Text);
    const Integer style = GetEnumValue(PropTypeInfo(), Text);
    BrushSwatch(Canvas, 0, Rect.Top, h, Rect.Bottom, TBrushStyle(std::clamp(style, 0, Integer(bsDiagCross))));
}

Integer TPenStyleProperty::ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) {
    (void)Width;
    Integer w = 0;
    // The sample takes the first 36 pixels and the text follows, so 40 leaves 4 pixels on the
    // right. As with the brush styles, the given width is ignored.
    for (const QString &s : Items)
        w = std::max(w, Canvas->TextWidth(s) + 40);
    return w;
}

void TPenStyleProperty::PaintListItem(Integer, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool) {
    Canvas->FillRect(Rect);
    Canvas->TextOut(36, Rect.Top, Text);
    const TColor oldPen = Canvas->Pen()->Color(), oldBrush = Canvas->Brush()->Color();
    const TPenStyle oldStyle = Canvas->Pen()->Style();
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Brush()->SetColor(clWhite);
    // The frame is drawn before the style is changed, so only the line through its middle shows
    // the item's style.
    Canvas->Rectangle(1, Rect.Top + 1, 34, Rect.Bottom - 1);
    const Integer style = GetEnumValue(PropTypeInfo(), Text);
    Canvas->Pen()->SetStyle(TPenStyle(std::clamp(style, 0, Integer(psInsideFrame))));
    const Integer mid = (Rect.Top + Rect.Bottom) / 2;
    Canvas->MoveTo(1, mid);
    Canvas->LineTo(34, mid);
    Canvas->Pen()->SetStyle(oldStyle);
    Canvas->Pen()->SetColor(oldPen);
    Canvas->Brush()->SetColor(oldBrush);
}

// ---------------------------------------------------------------------------------------------------------------
namespace {
// A dialog owned by the application, freed however the edit ends.
template <class D> struct TOwnedDialog {
    // Free runs in the destructor, so the dialog goes away on OK, on cancel and when a setter
    // raises. A copy of this struct would free the same dialog twice, so it has to stay a local
    // variable.
    D *Dialog = Construct<D>(static_cast<TComponent *>(Application));
    ~TOwnedDialog() { Dialog->Free(); }
    D *operator->() const { return Dialog; }
};
} // namespace

// Starts from the first object's font and gives the chosen one to all objects. The write has to
// happen while the dialog still exists, because the font passed on belongs to it.
void TFontProperty::PerformEdit() {
    TOwnedDialog<TFontDialog> dialog;
    if (auto *font = dynamic_cast<TFont *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo)))
        dialog->SetFont(font);
    dialog->SetOptions(TFontDialogOptions{fdForceFontExist});
    if (dialog->Execute())
        // The property's setter copies the dialog's font.
        WriteOrdinal(Int64(reinterpret_cast<intptr_t>(static_cast<TObject *>(dialog->Font()))));
}

// Cancelling writes nothing, so the objects are not marked as modified.
void TColorProperty::PerformEdit() {
    TOwnedDialog<TColorDialog> dialog;
    dialog->SetColor(TColor(ReadOrdinal()));
    if (dialog->Execute())
        WriteOrdinal(dialog->Color());
}

// Loads the first object's lines. On OK the edited lines are assigned to all entries before the
// dialog, which holds them, is freed at the end of the method.
void TStringsProperty::PerformEdit() {
    TOwnedDialog<TStrsEditDlg> dialog;
    dialog->LoadLines(dynamic_cast<TStrings *>(GetObjectProp(EntryObject(0), Entry(0).PropInfo)));
    if (dialog->ShowModal() == mrOk)
        // The property's setter copies the edited lines.
        WriteOrdinal(Int64(reinterpret_cast<intptr_t>(static_cast<TObject *>(dialog->EditedLines()))));
}
