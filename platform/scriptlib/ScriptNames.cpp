/*
 * Feeds the global unit with constants for scripts and wires up the members of the screen object.
 * Enumeration and set names are not listed by hand: fsDeclarePropertyTypes walks the run-time type
 * information of the registered classes through walkClass, and declareType turns each enumeration
 * or set it meets into script constants. The names it adds go into a process-wide set, which
 * decides whether a later type may change a constant's value. Constants registered by hand must
 * therefore be in place before the walk that meets the same names, as ScriptModules.cpp does for
 * the standard ones. The screen handlers are reached by upper-case member name and expect TScreen
 * to be registered already.
 */
#include "platform/scriptlib/ScriptNames.h"

#include "platform/classes/Colors.h"
#include "platform/scriptlib/ScriptClasses.h"
#include "platform/script/ScriptRuntime.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"

#include <QSet>
#include <limits>

namespace {

// Names the type feed declared (upper-cased): a later type may take them over, a name registered by hand may not.
QSet<QString> &fedNames() {
    // Shared by every script in the process and never emptied, so a name in here need not exist on
    // the script at hand; declareType looks the item up as well before it changes anything.
    static QSet<QString> names;
    return names;
}

// Declares an enumeration's names 0, 1, 2… or, for a set, its element names 1, 2, 4…. A name another type of the
// feed declared before takes this type's value: the later declaration wins, as a later unit does in Pascal.
void declareType(TfsScript *g, PTypeInfo type, bool isSet) {
    // A set has no names of its own; they belong to its element type. A set without one declares
    // nothing.
    PTypeInfo element = isSet ? type->Data.CompType : type;
    if (!element)
        return;
    // A subrange takes the names of its full base enumeration, but they are still declared under
    // the subrange's or the set's own type name.
    if (element->Data.BaseType)
        element = element->Data.BaseType;
    const QStringList &names = element->Data.NameList;
    // Boolean types are left out, because False and True must not be declared again as numbered
    // constants.
    if (names.isEmpty() || names == QStringList{QStringLiteral("False"), QStringLiteral("True")})
        return;
    // This must be worked out before AddEnum or AddEnumSet runs: afterwards every name could be
    // found, and new names could no longer be told from those that were there before.
    QStringList fresh;
    for (const QString &n : names)
        if (!g->FindItem(n.toUpper()))
            fresh << n;
    if (isSet)
        g->AddEnumSet(type->Name, names.join(QLatin1Char(',')));
    else
        g->AddEnum(type->Name, names.join(QLatin1Char(',')));
    // Looked up only now, since the call above is what declares the type. If the name belongs to
    // something other than a type, existing constants keep their values.
    const TfsItem *typeItem = g->FindLocalItem(type->Name.toUpper());
    for (int i = 0; i < names.size(); ++i) {
        const QString up = names[i].toUpper();
        // The shift is done in 64 bits so that element names past the 31st still get their own
        // bit. The third name gets 2 in an enumeration and 4 in a set.
        const Int64 value = isSet ? (Int64(1) << i) : Int64(i);
        if (fresh.contains(names[i])) {
            fedNames().insert(up);
            continue;
        }
        TfsItem *item = g->FindLocalItem(up);
        // Only a constant of this very script that came from the feed may be changed. A variable,
        // a function or a constant registered by hand under the same name stays as it is.
        if (!item || item->ItemKind != TfsItem::IConst || !fedNames().contains(up))
            continue;
        // Value and type change together. If one enumeration lists a name first (0) and a later
        // one lists it third, the constant becomes 2 and gets the later type; when the values
        // agree, the earlier type stays.
        if (item->ConstValue.AsInt64() != value && typeItem && typeItem->ItemKind == TfsItem::IType) {
            item->ConstValue = TfsValue(value);
            item->Type = typeItem->Type;
        }
    }
}

// Declares the types of one class's published properties and descends into the classes of its
// object properties. The class is marked as seen before the descent, so classes that refer to each
// other, or to themselves, end the recursion instead of looping.
void walkClass(TfsScript *g, TClass k, QSet<TClass> &seen) {
    if (!k || seen.contains(k))
        return;
    seen.insert(k);
    for (PPropInfo pi : GetPropList(k)) {
        PTypeInfo t = pi->PropType;
        if (!t)
            continue;
        switch (t->Kind) {
        case tkEnumeration: declareType(g, t, false); break;
        case tkSet: declareType(g, t, true); break;
        // Persistent objects published by a class (its font, its constraints) are reached from scripts too.
        case tkClass: walkClass(g, t->Data.ClassType, seen); break;
        default: break;
        }
    }
}

// Name points to a string literal, so the tables below need no clean-up and can be walked at any
// time.
struct NamedValue {
    const char *Name;
    Int64 Value;
};
// The # operator takes the argument before macro expansion, so the text stays VK_TAB even where
// VK_TAB is itself a macro, while Int64(n) yields its value. Name and value thus cannot drift
// apart.
#define QV_NAMED(n) {#n, Int64(n)}

const NamedValue kVirtualKeys[] = {
    QV_NAMED(VK_LBUTTON),   QV_NAMED(VK_RBUTTON),   QV_NAMED(VK_CANCEL),    QV_NAMED(VK_MBUTTON),
    QV_NAMED(VK_BACK),      QV_NAMED(VK_TAB),       QV_NAMED(VK_CLEAR),     QV_NAMED(VK_RETURN),
    QV_NAMED(VK_SHIFT),     QV_NAMED(VK_CONTROL),   QV_NAMED(VK_MENU),      QV_NAMED(VK_PAUSE),
    QV_NAMED(VK_CAPITAL),   QV_NAMED(VK_ESCAPE),    QV_NAMED(VK_SPACE),     QV_NAMED(VK_PRIOR),
    QV_NAMED(VK_NEXT),      QV_NAMED(VK_END),       QV_NAMED(VK_HOME),      QV_NAMED(VK_LEFT),
    QV_NAMED(VK_UP),        QV_NAMED(VK_RIGHT),     QV_NAMED(VK_DOWN),      QV_NAMED(VK_SELECT),
    QV_NAMED(VK_PRINT),     QV_NAMED(VK_EXECUTE),   QV_NAMED(VK_SNAPSHOT),  QV_NAMED(VK_INSERT),
    QV_NAMED(VK_DELETE),    QV_NAMED(VK_HELP),      QV_NAMED(VK_LWIN),      QV_NAMED(VK_RWIN),
    QV_NAMED(VK_APPS),      QV_NAMED(VK_NUMPAD0),   QV_NAMED(VK_NUMPAD1),   QV_NAMED(VK_NUMPAD2),
    QV_NAMED(VK_NUMPAD3),   QV_NAMED(VK_NUMPAD4),   QV_NAMED(VK_NUMPAD5),   QV_NAMED(VK_NUMPAD6),
    QV_NAMED(VK_NUMPAD7),   QV_NAMED(VK_NUMPAD8),   QV_NAMED(VK_NUMPAD9),   QV_NAMED(VK_MULTIPLY),
    QV_NAMED(VK_ADD),       QV_NAMED(VK_SEPARATOR), QV_NAMED(VK_SUBTRACT),  QV_NAMED(VK_DECIMAL),
    QV_NAMED(VK_DIVIDE),    QV_NAMED(VK_F1),        QV_NAMED(VK_F2),        QV_NAMED(VK_F3),
    QV_NAMED(VK_F4),        QV_NAMED(VK_F5),        QV_NAMED(VK_F6),        QV_NAMED(VK_F7),
    QV_NAMED(VK_F8),        QV_NAMED(VK_F9),        QV_NAMED(VK_F10),       QV_NAMED(VK_F11),
    QV_NAMED(VK_F12),       QV_NAMED(VK_F24),       QV_NAMED(VK_NUMLOCK),   QV_NAMED(VK_SCROLL),
    QV_NAMED(VK_LSHIFT),    QV_NAMED(VK_RSHIFT),    QV_NAMED(VK_LCONTROL),  QV_NAMED(VK_RCONTROL),
    QV_NAMED(VK_LMENU),     QV_NAMED(VK_RMENU),     QV_NAMED(VK_OEM_1),     QV_NAMED(VK_OEM_PLUS),
    QV_NAMED(VK_OEM_COMMA), QV_NAMED(VK_OEM_MINUS), QV_NAMED(VK_OEM_PERIOD), QV_NAMED(VK_OEM_2),
    QV_NAMED(VK_OEM_3),     QV_NAMED(VK_OEM_4),     QV_NAMED(VK_OEM_5),     QV_NAMED(VK_OEM_6),
    QV_NAMED(VK_OEM_7),     QV_NAMED(VK_OEM_102),
};

const NamedValue kMessageBoxes[] = {
    QV_NAMED(MB_OK),           QV_NAMED(MB_OKCANCEL),         QV_NAMED(MB_ABORTRETRYIGNORE),
    QV_NAMED(MB_YESNOCANCEL),  QV_NAMED(MB_YESNO),            QV_NAMED(MB_RETRYCANCEL),
    QV_NAMED(MB_ICONHAND),     QV_NAMED(MB_ICONSTOP),         QV_NAMED(MB_ICONERROR),
    QV_NAMED(MB_ICONQUESTION), QV_NAMED(MB_ICONEXCLAMATION),  QV_NAMED(MB_ICONWARNING),
    QV_NAMED(MB_ICONASTERISK), QV_NAMED(MB_ICONINFORMATION),  QV_NAMED(MB_DEFBUTTON1),
    QV_NAMED(MB_DEFBUTTON2),   QV_NAMED(MB_DEFBUTTON3),       QV_NAMED(MB_DEFBUTTON4),
    QV_NAMED(MB_APPLMODAL),    QV_NAMED(MB_SYSTEMMODAL),      QV_NAMED(MB_TASKMODAL),
    QV_NAMED(MB_SETFOREGROUND), QV_NAMED(MB_TOPMOST),         QV_NAMED(IDOK),
    QV_NAMED(IDCANCEL),        QV_NAMED(IDABORT),             QV_NAMED(IDRETRY),
    QV_NAMED(IDIGNORE),        QV_NAMED(IDYES),               QV_NAMED(IDNO),
    QV_NAMED(IDCLOSE),         QV_NAMED(IDHELP),
};
#undef QV_NAMED

// Serves the indexed property Forms, whose read access arrives under the name FORMS.GET.
TfsValue callScreen(void *inst, TfsClassId, const QString &name, TfsParams &p) {
    TScreen *s = fsAs<TScreen>(inst);
    if (name == QLatin1String("FORMS.GET")) {
        // The range is checked on the 64-bit value, before the cast to Integer; otherwise
        // 4294967296 would shrink to 0 and return the first form. With no forms every index raises
        // EListError.
        const Int64 i = p[0].AsInt64();
        if (i < 0 || i >= s->FormCount())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return fsObjectValue(s->Forms(static_cast<Integer>(i)));
    }
    return TfsValue(0);
}

// One getter for all plain screen properties, told apart by upper-case name. A property added in
// fsRegisterScreenMembers needs a branch here too, or it reads as an empty value.
TfsValue getScreen(void *inst, TfsClassId, const QString &name) {
    TScreen *s = fsAs<TScreen>(inst);
    if (name == QLatin1String("WIDTH"))
        return TfsValue(s->Width());
    if (name == QLatin1String("HEIGHT"))
        return TfsValue(s->Height());
    if (name == QLatin1String("CURSOR"))
        return TfsValue(s->Cursor());
    if (name == QLatin1String("ACTIVEFORM"))
        return fsObjectValue(s->ActiveForm());
    if (name == QLatin1String("ACTIVECONTROL"))
        return fsObjectValue(s->ActiveControl());
    if (name == QLatin1String("FORMCOUNT"))
        return TfsValue(s->FormCount());
    if (name == QLatin1String("FONTS"))
        return fsObjectValue(s->Fonts());
    return TfsValue();
}

} // namespace

void fsDeclarePropertyTypes(TfsScript *g, int FromClass) {
    // Shared by the whole loop, so a class reached both as a property and as a registered class is
    // walked once per call. A FromClass equal to the class count does nothing.
    QSet<TClass> seen;
    for (int i = FromClass; i < g->ClassCount(); ++i) {
        const TfsClassVariable *k = g->ClassAt(i);
        // Exception classes and classes registered without a class of the class library have no properties here.
        if (!k->IsExceptionClass && k->ClassRef())
            walkClass(g, static_cast<TClass>(k->ClassRef()), seen);
    }
}

void fsRegisterStandardConstants(TfsScript *g) {
    g->AddConst(QStringLiteral("MaxInt"), QStringLiteral("Integer"), TfsValue(std::numeric_limits<Integer>::max()));
    g->AddConst(QStringLiteral("MinInt"), QStringLiteral("Integer"), TfsValue(std::numeric_limits<Integer>::min()));
    // Both types come before the constants below, which are declared with them by name.
    g->AddType(QStringLiteral("TColor"), QStringLiteral("Integer"));
    g->AddType(QStringLiteral("TCursor"), QStringLiteral("Integer"));
    // Colours and cursors come from the class library's own name tables; system colours carry the system bit.
    GetColorValues([g](const QString &name) {
        Integer v = 0;
        // A listed name that cannot be turned back into a value is skipped rather than declared as
        // 0.
        if (IdentToColor(name, v))
            g->AddConst(name, QStringLiteral("TColor"), TfsValue(v));
    });
    GetCursorValues([g](const QString &name) {
        Integer v = 0;
        if (IdentToCursor(name, v))
            g->AddConst(name, QStringLiteral("TCursor"), TfsValue(v));
    });
    for (const NamedValue &n : kVirtualKeys)
        g->AddConst(QString::fromLatin1(n.Name), QStringLiteral("Integer"), TfsValue(n.Value));
    for (const NamedValue &n : kMessageBoxes)
        g->AddConst(QString::fromLatin1(n.Name), QStringLiteral("Integer"), TfsValue(n.Value));
}

void fsRegisterScreenMembers(TfsScript *g) {
    // TScreen comes from the forms module, so this must run after it; without the class nothing is
    // added and no error is raised.
    TfsClassVariable *k = g->FindClass(QStringLiteral("TScreen"));
    if (!k)
        return;
    // These go in without a setter; Cursor is added separately below because it is the one that
    // scripts can assign.
    const std::pair<const char *, const char *> readOnly[] = {{"Width", "Integer"},         {"Height", "Integer"},
                                                              {"ActiveForm", "TForm"},      {"ActiveControl", "TWinControl"},
                                                              {"FormCount", "Integer"},     {"Fonts", "TStrings"}};
    for (const auto &[name, type] : readOnly)
        k->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type), getScreen);
    k->AddProperty(QStringLiteral("Cursor"), QStringLiteral("TCursor"), getScreen,
                   [](void *inst, TfsClassId, const QString &, const TfsValue &v) {
                       fsAs<TScreen>(inst)->SetCursor(static_cast<TCursor>(v.AsInt64()));
                   });
    k->AddIndexProperty(QStringLiteral("Forms"), QStringLiteral("Integer"), QStringLiteral("TForm"), callScreen, true);
}
