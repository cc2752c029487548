/*
 * Declares the class tree that turns published property values of designed objects into editable
 * text rows. A factory chosen by DefaultEditorClassFor builds an editor for a number of objects,
 * BindEntry fills one slot per object, and only then can the read, write and text methods be used,
 * because they work on those slots. The inspector drives an editor through virtual calls:
 * EditorFlags tells what the row offers, ValueToText and TextToValue convert, FillValueList and
 * AddSubEditors supply choices and child rows. Subclasses mostly differ in a flag mask and a few
 * overrides. Nested editors reuse the slots of their parent, so parent and child rows work on the
 * same objects.
 */
#pragma once
// InspectEditors: the property editors. One editor serves one inspector row for every inspected object at once: it
// holds one entry per object, turns the value into the row's text and typed text back into a value, lists the
// allowed values and supplies sub-rows. TInspectorBase is what an editor needs of the inspector that owns it.
#include "designer/FormDesignr.h"
#include "platform/classes/TypInfo.h"
#include "platform/rtl/Variants.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TPropertyEditor;
class TCanvas;
class TStrings;
class TList;

// The editor flags, as bits of an integer mask.
enum TEditorFlag : Integer {
    // The enumerators are bit positions, not masks, and position 8 has no name. Since this one is
    // 0, writing Flags & efPickList would always give 0; go through HasEditorFlag, which shifts
    // first.
    efPickList = 0,
    efExpandable = 1,
    efEllipsis = 2,
    efReserved3 = 3,
    efLiveApply = 4,
    efSorted = 5,
    efReadOnly = 6,
    efReserved7 = 7,
    efReserved9 = 9,
    efReserved10 = 10,
    efReserved11 = 11,
    efReference = 12,
    efPaintValue = 13,
    efPaintList = 14,
};
using TEditorFlags = Integer;
// The highest position, 14, gives 16384, so every named flag fits easily in an Integer. As a
// worked case, efSorted is 5 and yields 32.
constexpr TEditorFlags EditorFlagBit(TEditorFlag f) { return TEditorFlags(1) << f; }
constexpr bool HasEditorFlag(TEditorFlags Flags, TEditorFlag f) { return (Flags & EditorFlagBit(f)) != 0; }

// The array sizes are part of these declarations, so adding or removing an element means changing
// the bound here together with the definition. Code that includes this header can then take the
// element count from the type.
extern const char *const VariantTypeNames[21];
extern const char *const ModalResultNames[11];
extern const TShortCut ShortCutValues[108];

class TInspectorBase;

// The host's answers about event values: the editor never interprets a method value itself. Each is a method of the
// host (the IDE), published on the inspector.
QV_EVENT(TOnChangeObjects, void(TObject *, TSelectionList), "procedure(Sender: TObject; ASelection: IDesignerSelections)")
QV_EVENT(TOnGetMethodValues,
         void(TComponent *, TMethodKind, const QStringList &, const QString &, TStrings *),
         "procedure(ComponentOwner: TComponent; MethodKind: TMethodKind; ParamTypeList: TStrings; ResultType: string; "
         "Values: TStrings)")
QV_EVENT(TOnSetMethodValue, void(const QString &, TMethod &), "procedure(Value: string; var Method: TMethod)")
QV_EVENT(TOnGetMethodValue, QString(const TMethod &), "function(Method: TMethod): string")
QV_EVENT(TOnCreateMethodValue, QString(TComponent *, const QString &),
         "function(Component: TComponent; MethodName: string): string")
QV_EVENT(TOnShowMethod,
         void(TComponent *, const QString &, const QString &, TMethodKind, const QStringList &, const QString &),
         "procedure(Component: TComponent; MethodName: string; MethodValue: string; MethodKind: TMethodKind; "
         "ParamTypeList: TStrings; ResultType: string)")
QV_EVENT(TOnFreeMethod, void(TMethod &), "procedure(var Method: TMethod)")
QV_EVENT(TOnMethodEqual, bool(const TMethod &, const TMethod &), "function(MethodFirst: TMethod; Method: TMethod): Boolean")

// What an editor reaches through its owning inspector: the designer, the modified mark, the host's method events and
// the component references of the designed modules. The inspector control derives from it; on its own it serves
// editors used without a grid.
class TInspectorBase {
public:
    // A default-constructed inspector has no designer, so Designer() returns nil until
    // LinkDesigner is called.
    TInspectorBase() = default;
    virtual ~TInspectorBase() = default;
    TInspectorBase(const TInspectorBase &) = delete;
    TInspectorBase &operator=(const TInspectorBase &) = delete;

    TFormDesigner *Designer() const { return FDesigner; }
    // Stores the pointer only. The destructor here does not delete the designer, so the inspector
    // never becomes its owner, and whoever links one must unlink it or outlive the inspector's use
    // of it.
    void LinkDesigner(TFormDesigner *Value) { FDesigner = Value; }

    // A value changed: the designed module is modified.
    virtual void MarkModified();
    virtual QString DoCreateMethodValue(TComponent *Component, const QString &MethodName);
    virtual void DoShowMethod(TComponent *Component, const QString &MethodName, const QString &MethodValue,
                              TMethodKind Kind, const QStringList &Params, const QString &ResultType);
    // The components of class Cls a reference of Instance's module may name: bare names in its own module,
    // "Module.Name" in every other designed module.
    virtual void ListComponentRefs(TPersistent *Instance, TClass Cls, QStringList &List);
    // A bare or module-qualified name, resolved from Instance's module; nil when nothing bears it.
    virtual TComponent *FindComponentRef(TPersistent *Instance, const QString &Name);
    // The editors of every common property of Selection's objects, of the kinds given, appended to List.
    virtual void CreateEditors(const TSelectionList &Selection, TTypeKinds Kinds, std::vector<TPropertyEditor *> &List);
    // Where editors paint their value cells, and the height of one row (nil / 0 until the grid exists).
    virtual TCanvas *PaintCanvas() { return nullptr; }
    virtual Integer RowHeight() { return 0; }
    // Starts as tkProperties. The setter is virtual so that a derived inspector can do more than
    // store the new value; code that assigns FKindFilter directly bypasses that.
    TTypeKinds KindFilter() const { return FKindFilter; }
    virtual void SetKindFilter(TTypeKinds Value) { FKindFilter = Value; }

    TOnMethodEqual OnMethodEqual;
    TOnGetMethodValue OnGetMethodValue;
    TOnGetMethodValues OnGetMethodValues;
    TOnSetMethodValue OnSetMethodValue;
    TOnFreeMethod OnFreeMethod;
    TOnCreateMethodValue OnCreateMethodValue;
    TOnShowMethod OnShowMethod;
    Integer ModifiedCount = 0;

protected:
    TFormDesigner *FDesigner = nullptr;
    TTypeKinds FKindFilter = tkProperties;
};

// The editor class picked for a property type when the host names none.
using TPropertyEditorFactory = TPropertyEditor *(*)(TInspectorBase *Inspector, Integer Count);
// Returns a function pointer rather than an editor, so the choice of class can be compared or kept
// before anything is built.
TPropertyEditorFactory DefaultEditorClassFor(PPropInfo PropInfo);
// The factory of editor class E: the identity by which an editor class is compared.
template <class E> TPropertyEditor *NewEditorOf(TInspectorBase *Inspector, Integer Count) {
    // The editor is allocated with new and handed back as a raw pointer, so the receiver has to
    // delete it. E must be constructible from an inspector and a count, which rules out the
    // TNestedProperty family: those take a parent editor instead.
    return new E(Inspector, Count);
}
// Each editor class has its own instantiation of NewEditorOf, so comparing two of these pointers
// tells whether they stand for the same class without building an editor or using RTTI.
template <class E> constexpr TPropertyEditorFactory EditorClassOf() { return &NewEditorOf<E>; }

// One slot of an editor: an object and the property record to use on it. The record is kept per
// object, so entries need not share one. Both pointers are nil until the slot is bound, and the
// struct owns neither.
struct TPropertyEntry {
    TPersistent *Instance = nullptr;
    PPropInfo PropInfo = nullptr;
};

// Base of all editors. Its virtual methods describe the row to the inspector, while the
// non-virtual Read and Write methods give subclasses typed access to the bound objects. A new
// property type normally needs SameForAll, ValueToText and TextToValue, plus a flag mask if the
// row offers more than plain text.
class TPropertyEditor {
public:
    // Count fixes how many objects the row serves. Each index from 0 to Count - 1 then needs its
    // own BindEntry call before values are read.
    TPropertyEditor(TInspectorBase *Inspector, Integer Count);
    virtual ~TPropertyEditor();
    // Editors are handled through base pointers, where a copy would slice off the derived part, so
    // copying is ruled out.
    TPropertyEditor(const TPropertyEditor &) = delete;
    TPropertyEditor &operator=(const TPropertyEditor &) = delete;

    virtual void BindEntry(Integer Index, TPersistent *Instance, PPropInfo PropInfo);
    virtual bool IsReadOnly();
    virtual bool IsNumeric() { return false; }
    virtual void ReservedHook1() {}
    // With one object there is nothing to disagree about; with two or more the base answers false
    // without comparing. Editors that do not override this, such as the date, time and variant
    // ones, therefore report no common value for a multiple selection even when the values are
    // equal.
    virtual bool SameForAll() { return EntryCount == 1; }
    virtual bool IsWritable();
    virtual void PerformEdit() {}
    // 136 is 8 + 128, which sets only efReserved3 and efReserved7: no pick list, no sub-rows, no
    // ellipsis and no custom painting. Overrides replace the whole mask, so a subclass has to
    // repeat each inherited bit it wants to keep.
    virtual TEditorFlags EditorFlags() { return 136; }
    virtual Integer MaxTextLength() { return 2047; }
    virtual QString PropName();
    // Overrides append newly made child editors to List; the base adds none. The efExpandable flag
    // announces such rows, so the flag and this method should be changed together.
    virtual void AddSubEditors(std::vector<TPropertyEditor *> &List) { (void)List; }
    // Looks at the first entry alone, so at least one entry must exist; the result is nil while
    // that entry is unbound.
    virtual PPropInfo FirstPropInfo() { return Entry(0).PropInfo; }
    virtual QString ValueToText();
    virtual void FillValueList(QStringList &List) { (void)List; }
    virtual void ReservedHook2() {}
    virtual void TextToValue(const QString &Text);
    // Empty by default. The classes that override it, TColorProperty and TBrushStyleProperty, are
    // also the ones that set efPaintValue.
    virtual void PaintValue(const TRect &Rect) { (void)Rect; }
    virtual Integer ListItemHeight(TCanvas *Canvas);
    virtual Integer ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items);
    // Counterpart of PaintValue for the drop-down list. The color, cursor, brush style and pen
    // style editors override it, and each of them sets efPaintList.
    virtual void PaintListItem(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas,
                               bool Selected) {
        (void)Index, (void)Text, (void)Rect, (void)Canvas, (void)Selected;
    }
    // False when the first component that asks for an availability check cannot have this value read.
    bool CanReadValue();

    // The index is not range checked. It must lie between 0 and EntryCount - 1; a negative one
    // turns into a huge size_t. The returned reference points into the shared vector.
    const TPropertyEntry &Entry(Integer Index) const { return (*FEntries)[size_t(Index)]; }
    TPersistent *InstanceAt(Integer Index) const { return Entry(Index).Instance; }
    // Takes the type from the first entry on behalf of the whole row, so entry 0 must be bound: a
    // nil PropInfo would be dereferenced here.
    PTypeInfo PropTypeInfo() const { return Entry(0).PropInfo->PropType; }
    // In this group the form without an index reads the first object only. Its result speaks for
    // the whole selection only when SameForAll is true; use the At form to look at the others.
    Int64 ReadOrdinal() { return ReadOrdinalAt(0); }
    Int64 ReadOrdinalAt(Integer Index);
    QString ReadString() { return ReadStringAt(0); }
    QString ReadStringAt(Integer Index);
    Extended ReadFloat() { return ReadFloatAt(0); }
    Extended ReadFloatAt(Integer Index);
    Int64 ReadInt64() { return ReadInt64At(0); }
    Int64 ReadInt64At(Integer Index);
    TMethod ReadMethod() { return ReadMethodAt(0); }
    TMethod ReadMethodAt(Integer Index);
    Variant ReadVariant() { return ReadVariantAt(0); }
    Variant ReadVariantAt(Integer Index);
    IInterface *ReadInterface() { return ReadInterfaceAt(0); }
    IInterface *ReadInterfaceAt(Integer Index);
    // Unlike the reads, the writes take no index: an editor has no way here to address a single
    // object of the row.
    void WriteOrdinal(Int64 Value);
    void WriteString(const QString &Value);
    void WriteFloat(Extended Value);
    void WriteInt64(Int64 Value);
    void WriteVariant(const Variant &Value);
    void Changed();
    QString CommonValueText();
    // The value text with errors turned into text, so painting never raises.
    bool SafeValueText(QString &Text);
    bool ContainsInstance(const TObject *Object) const;

    Integer EntryCount;
    TInspectorBase *Inspector;

protected:
    TObject *EntryObject(Integer Index) const;
    // Nested editors share their parent's entries.
    struct SharedTag {};
    // The tag type is protected, so only derived editors can ask for this form of construction,
    // which takes a parent in place of an inspector and a count.
    TPropertyEditor(TPropertyEditor *Parent, SharedTag);
    // Shared ownership keeps the entries alive until the last editor using them is gone, so a
    // nested editor does not depend on its parent being destroyed after it. It also means that a
    // change to an entry is seen by parent and children alike.
    std::shared_ptr<std::vector<TPropertyEntry>> FEntries;
};

// Common ground for values held as ordinals: integers, characters, enumerations, sets and
// shortcuts. They share one comparison across objects and a 63-character text limit, and differ in
// how the number is spelled.
class TOrdinalProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool SameForAll() override;
    Integer MaxTextLength() override { return 63; }
};

// IsNumeric is inherited by the color, cursor, charset, modal result and tab order editors as
// well, so those rows count as numeric even when they show names.
class TIntegerProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    bool IsNumeric() override { return true; }
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

class TCharProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

class TEnumProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    // 169 is 1 + 8 + 32 + 128: the base mask of 136 plus efPickList and efSorted.
    TEditorFlags EditorFlags() override { return 169; }
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
};

// Stands apart from TOrdinalProperty and repeats its 63-character limit, since 64-bit properties
// have their own ReadInt64At and WriteInt64 accessors and thus need their own SameForAll.
class TInt64Property : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool SameForAll() override;
    Integer MaxTextLength() override { return 63; }
    bool IsNumeric() override { return true; }
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

class TFloatProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool SameForAll() override;
    bool IsNumeric() override { return true; }
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

// The value already is text, so both conversions pass it straight through. Subclasses that only
// add a list, such as the font name editor, therefore still accept text that is not in that list.
class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool SameForAll() override;
    Integer MaxTextLength() override;
    QString ValueToText() override { return ReadString(); }
    void TextToValue(const QString &Text) override { WriteString(Text); }
};

// Base for child rows that show one aspect of the parent's value. It binds nothing itself; the
// entries, and with them the property records, are the parent's.
class TNestedProperty : public TPropertyEditor {
public:
    explicit TNestedProperty(TPropertyEditor *Parent) : TPropertyEditor(Parent, SharedTag{}) {}
};

// One child row per set element. The whole set is still the property behind it, so FElement is
// what tells sibling rows apart, and PropName is overridden because the shared record would give
// every sibling the name of the set.
class TSetElementProperty : public TNestedProperty {
public:
    TSetElementProperty(TPropertyEditor *Parent, Integer Element) : TNestedProperty(Parent), FElement(Element) {}
    Integer Element() const { return FElement; }
    TEditorFlags EditorFlags() override { return 41; }
    QString PropName() override;
    bool SameForAll() override;
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;

private:
    bool Contains(Integer Index);
    Integer FElement;
};

class TSetProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    // 202 is 2 + 8 + 64 + 128: expandable and read-only. The set's own text is for display, and
    // changes are made through the element rows.
    TEditorFlags EditorFlags() override { return 202; }
    QString ValueToText() override;
    void AddSubEditors(std::vector<TPropertyEditor *> &List) override;
};

class TClassProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    // 74 is 2 + 8 + 64, so the row expands but its text is not typed into.
    TEditorFlags EditorFlags() override { return 74; }
    // Answers true without comparing the objects. The row stands for whatever object each entry
    // holds, and differences show up in the sub-rows.
    bool SameForAll() override { return true; }
    QString ValueToText() override;
    void AddSubEditors(std::vector<TPropertyEditor *> &List) override;
};

class TMethodProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    // 173 is the enumeration mask 169 plus 4 for efEllipsis: the row offers a sorted list of
    // handlers and also a button, with PerformEdit as the action behind it.
    TEditorFlags EditorFlags() override { return 173; }
    Integer MaxTextLength() override { return 63; }
    bool SameForAll() override;
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
    void PerformEdit() override;
    void ShowHandler(const QString &Name);
};

// "OnClick" gives "Click": the property name without a leading "On" (any letter case).
QString EventBaseName(const QString &PropName);

// ReferencedComponent and ReferencedSelection are virtual so that a subclass can change how the
// reference is found while keeping the flags, text and sub-rows built here.
class TComponentProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    TEditorFlags EditorFlags() override;
    Integer MaxTextLength() override { return 127; }
    bool SameForAll() override;
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
    void AddSubEditors(std::vector<TPropertyEditor *> &List) override;
    virtual TComponent *ReferencedComponent();
    virtual TSelectionList ReferencedSelection();
};

// Reaches the component through an interface value instead of an object reference. It offers no
// choices, and typed text is ignored without an error, so the row serves to show the reference and
// expand it.
class TInterfaceProperty : public TComponentProperty {
public:
    using TComponentProperty::TComponentProperty;
    bool SameForAll() override;
    void FillValueList(QStringList &List) override { (void)List; }
    void TextToValue(const QString &Text) override { (void)Text; }
    TComponent *ReferencedComponent() override;
    TSelectionList ReferencedSelection() override;

private:
    TComponent *ComponentAt(Integer Index);
};

class TComponentNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    // 2048 is efReserved11 alone; even the two bits of the base mask are off.
    TEditorFlags EditorFlags() override { return 2048; }
    Integer MaxTextLength() override { return 63; }
    void TextToValue(const QString &Text) override;
};

// Derives from TPropertyEditor rather than TFloatProperty, as do the time and date-time editors,
// so these rows are not numeric and keep the base SameForAll.
class TDateProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

class TTimeProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

class TDateTimeProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
};

class TVariantProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    // 10 is 2 + 8: expandable but, unlike a set or class row, not read-only, so the value can be
    // typed directly.
    TEditorFlags EditorFlags() override { return 10; }
    QString ValueToText() override;
    void TextToValue(const QString &Text) override;
    void AddSubEditors(std::vector<TPropertyEditor *> &List) override;
};

class TVariantTypeProperty : public TNestedProperty {
public:
    using TNestedProperty::TNestedProperty;
    TEditorFlags EditorFlags() override { return 41; }
    // A fixed name is needed because the shared entry would otherwise label this child row with
    // the name of the variant property.
    QString PropName() override { return QStringLiteral("Type"); }
    bool SameForAll() override;
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
};

class TFontProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    // 78 is the class mask 74 plus 4 for efEllipsis, so a font can be edited through PerformEdit
    // or row by row.
    TEditorFlags EditorFlags() override { return 78; }
    void PerformEdit() override;
};

class TFontNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TEditorFlags EditorFlags() override { return 41; }
    void FillValueList(QStringList &List) override;
};

class TFontCharsetProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    TEditorFlags EditorFlags() override { return 41; }
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
};

class TCaptionProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    // 24 is 8 + 16. The 16 is efLiveApply, which no other editor here sets.
    TEditorFlags EditorFlags() override { return 24; }
};

class TModalResultProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    // 9 is 1 + 8: a pick list without efSorted, unlike the charset and cursor lists.
    TEditorFlags EditorFlags() override { return 9; }
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
};

class TTabOrderProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    // Clears every flag, including the base bits, while text conversion and comparison stay those
    // of a plain integer.
    TEditorFlags EditorFlags() override { return 0; }
};

// Built on TOrdinalProperty and not TIntegerProperty, so the row is not numeric. Its mask 137 is 1
// + 8 + 128, an unsorted pick list.
class TShortCutProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    TEditorFlags EditorFlags() override { return 137; }
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
};

class TColorProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    // 24589 is 1 + 4 + 8 + 8192 + 16384: pick list, ellipsis, and custom painting of both the
    // value cell and the list items. The list is not marked as sorted.
    TEditorFlags EditorFlags() override { return 24589; }
    void PerformEdit() override;
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
    void PaintValue(const TRect &Rect) override;
    Integer ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) override;
    void PaintListItem(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool Selected) override;
};

class TCursorProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    // 16425 is 41 + 16384: a sorted list with painted items. efPaintValue is off, so the cell
    // itself shows text only. This is the one editor that also overrides ListItemHeight.
    TEditorFlags EditorFlags() override { return 16425; }
    QString ValueToText() override;
    void FillValueList(QStringList &List) override;
    void TextToValue(const QString &Text) override;
    Integer ListItemHeight(TCanvas *Canvas) override;
    Integer ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) override;
    void PaintListItem(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool Selected) override;
};

class TBrushStyleProperty : public TEnumProperty {
public:
    using TEnumProperty::TEnumProperty;
    // 24745 is the enumeration mask 169 plus 8192 and 16384, so names and conversion come from
    // TEnumProperty and only the drawing is added.
    TEditorFlags EditorFlags() override { return 24745; }
    void PaintValue(const TRect &Rect) override;
    Integer ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) override;
    void PaintListItem(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool Selected) override;
};

class TPenStyleProperty : public TEnumProperty {
public:
    using TEnumProperty::TEnumProperty;
    // 16553 is 169 + 16384: list items are painted, the value cell is not, which is why there is
    // no PaintValue override as in the brush style editor.
    TEditorFlags EditorFlags() override { return 16553; }
    Integer ListWidth(TCanvas *Canvas, Integer Width, const QStringList &Items) override;
    void PaintListItem(Integer Index, const QString &Text, const TRect &Rect, TCanvas *Canvas, bool Selected) override;
};

class TStringsProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    // 76 is 4 + 8 + 64. Compared with the class mask 74, efEllipsis takes the place of
    // efExpandable, so editing goes through PerformEdit and not through sub-rows.
    TEditorFlags EditorFlags() override { return 76; }
    void PerformEdit() override;
};

class TImeNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    // 41 is 1 + 8 + 32, a sorted pick list. TextToValue is inherited from TStringProperty, so a
    // name missing from the list is still written.
    TEditorFlags EditorFlags() override { return 41; }
    void FillValueList(QStringList &List) override;
};
