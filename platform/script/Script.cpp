/*
 * Keeps the names a script can use and drives the compiling and running of its text. Registration
 * calls store items under upper-cased names, and lookups try the script's own items before walking
 * its Parent chain. The global unit is itself a TfsScript, filled once, on first request, from the
 * modules registered by then. Compile turns Lines into FProgram; Execute and DoCall then run that
 * program on one shared run context, so calls made during a run nest on the same stack.
 * Declarations given as text are parsed here too, and one that does not parse registers nothing.
 */
#include "platform/script/Script.h"

#include "platform/script/ScriptCompiler.h"
#include "platform/script/ScriptObjects.h"

namespace {

// Null means that no model was set, and fsObjectModel then falls back to the class library's own
// model. The pointer is not owned.
TfsObjectModel *gObjectModel = nullptr;

struct ModuleEntry {
    QString Name;
    TfsRTTIModuleFactory Factory;
};

// A function-local static is constructed on first use, so a module registered during static
// initialisation of another source file finds a ready list.
std::vector<ModuleEntry> &moduleList() {
    static std::vector<ModuleEntry> list;
    return list;
}

struct GlobalUnitHolder {
    std::unique_ptr<TfsScript> Script;
    std::vector<std::unique_ptr<TfsRTTIModule>> Modules;
    bool Building = false;
    // The modules go before the script, because each factory was handed a pointer to that script.
    ~GlobalUnitHolder() {
        Modules.clear();
        Script.reset();
    }
};

GlobalUnitHolder &globalHolder() {
    static GlobalUnitHolder h;
    return h;
}

} // namespace

void fsSetObjectModel(TfsObjectModel *Model) { gObjectModel = Model; }
TfsObjectModel *fsObjectModel() { return gObjectModel ? gObjectModel : fsClassLibraryModel(); }

// Call this before the first fsGlobalUnit: the list is walked once, while that unit is built, and
// later entries are not picked up.
void fsRegisterRTTIModule(const QString &Name, TfsRTTIModuleFactory Factory) {
    moduleList().push_back({Name, std::move(Factory)});
}

TfsScript *fsGlobalUnit() {
    GlobalUnitHolder &h = globalHolder();
    if (!h.Script) {
        // Script is set before anything is registered, so a nested fsGlobalUnit call
        // (fsParseDeclaration makes one for a named default) gets the partly filled unit instead
        // of starting a second build.
        h.Script = std::make_unique<TfsScript>();
        h.Building = true;
        // The language's own functions and exception classes; every class and routine of a library comes from
        // the modules listed.
        fsRegisterStdFunctions(h.Script.get());
        fsRegisterExceptionClasses(h.Script.get());
        for (const ModuleEntry &m : moduleList()) {
            // AddItem and AddClass stamp AddedBy on what they register. Clearing it on both sides
            // of the factory keeps one module's mark off the items of the next.
            h.Script->AddedBy = nullptr;
            auto module = m.Factory(h.Script.get());
            h.Script->AddedBy = nullptr;
            // A factory may return null; whatever it registered in the script stays.
            if (module)
                h.Modules.push_back(std::move(module));
        }
        h.Building = false;
    }
    return h.Script.get();
}

// ---- declarations ----

bool fsParseDeclaration(const QString &Text, TfsDeclaration &Decl) {
    // Reads one routine heading from left to right, with i as the index of the next token. True
    // means that the whole text was consumed; after false, Decl may be partly filled and must not
    // be used.
    std::vector<TfsToken> t;
    try {
        t = fsTokenize(Text);
    } catch (const TfsLexError &) {
        return false;
    }
    size_t i = 0;
    // Clamping the index lets the parser look past the end and see the last token again, so steps
    // need no bounds check of their own. It relies on the token list not being empty.
    auto tok = [&]() -> const TfsToken & { return t[std::min(i, t.size() - 1)]; };
    auto sym = [&](const char *s) { return tok().Kind == TfsTok::Sym && tok().Text == QLatin1String(s); };
    // Compares the upper-cased form, so keywords match in any letter case but must be passed here
    // in capitals.
    auto word = [&](const char *w) { return tok().Kind == TfsTok::Ident && tok().Upper == QLatin1String(w); };
    Decl = TfsDeclaration();
    if (word("FUNCTION"))
        Decl.IsFunction = true;
    else if (!word("PROCEDURE") && !word("CONSTRUCTOR"))
        return false;
    // Must be read before i moves off the keyword.
    const bool ctor = word("CONSTRUCTOR");
    ++i;
    if (tok().Kind != TfsTok::Ident)
        return false;
    Decl.Name = tok().Text;
    ++i;
    if (sym("(")) {
        ++i;
        // Each pass reads one group of names sharing a modifier, type and default. "(const A, B:
        // Integer = 5; var C)" gives A and B as const Integer with default 5, then C as a var
        // Variant.
        while (!sym(")")) {
            if (tok().Kind == TfsTok::End)
                return false;
            bool isVar = false, isConst = false;
            if (word("VAR")) {
                isVar = true;
                ++i;
            } else if (word("CONST")) {
                isConst = true;
                ++i;
            }
            std::vector<QString> names;
            while (tok().Kind == TfsTok::Ident) {
                names.push_back(tok().Text);
                ++i;
                if (sym(","))
                    ++i;
                else
                    break;
            }
            if (names.empty())
                return false;
            QString type;
            if (sym(":")) {
                ++i;
                if (word("ARRAY")) {
                    ++i;
                    type = QString(); // an open array takes any number of values
                    // The element type is read past and not kept.
                    if (word("OF")) {
                        ++i;
                        if (tok().Kind == TfsTok::Ident)
                            ++i;
                    }
                } else if (tok().Kind == TfsTok::Ident) {
                    type = tok().Text;
                    ++i;
                } else {
                    return false;
                }
            } else {
                // A parameter without a type accepts a Variant.
                type = QStringLiteral("Variant");
            }
            TfsValue def;
            bool hasDef = false;
            if (sym("=")) {
                ++i;
                // Stays set even when a named constant is not found; the default is then a
                // default-constructed TfsValue. Names are looked up in the global unit only, so a
                // constant has to be registered there before the declarations that use it.
                hasDef = true;
                bool neg = false;
                if (sym("-")) {
                    neg = true;
                    ++i;
                }
                const TfsToken &d = tok();
                if (d.Kind == TfsTok::Int)
                    def = TfsValue(neg ? -d.IntVal : d.IntVal);
                else if (d.Kind == TfsTok::Float)
                    def = TfsValue(neg ? -d.FloatVal : d.FloatVal);
                else if (d.Kind == TfsTok::Str)
                    def = TfsValue(d.Text);
                else if (d.Kind == TfsTok::Ident && (d.Upper == QLatin1String("TRUE") || d.Upper == QLatin1String("FALSE")))
                    def = TfsValue(d.Upper == QLatin1String("TRUE"));
                else if (d.Kind == TfsTok::Ident && d.Upper == QLatin1String("NIL"))
                    def = TfsValue::Object(nullptr);
                else if (sym("[") && t[std::min(i + 1, t.size() - 1)].Text == QLatin1String("]")) {
                    def = TfsValue(Int64(0)); // the empty set: no member bits
                    // Moves from "[" to "]", so that the common step below passes the last token
                    // of the default in this case too.
                    ++i;
                }
                else if (d.Kind == TfsTok::Ident) {
                    // a named constant: its value when registered
                    if (TfsItem *k = fsGlobalUnit()->FindItem(d.Upper); k && k->ItemKind == TfsItem::IConst)
                        def = k->ConstValue;
                } else
                    return false;
                ++i;
            }
            // The group is spread into separate parameters, each with its own copy of the type,
            // modifier and default.
            for (const QString &n : names) {
                TfsParamInfo p;
                p.Name = n;
                p.TypeName = type;
                p.IsVar = isVar;
                p.IsConst = isConst;
                p.HasDefault = hasDef;
                p.Default = def;
                Decl.Params.push_back(p);
            }
            if (sym(";"))
                ++i;
            else if (!sym(")"))
                return false;
        }
        ++i;
    }
    // A result type makes the routine a function whatever its keyword was.
    if (sym(":")) {
        ++i;
        if (tok().Kind != TfsTok::Ident)
            return false;
        Decl.ResultType = tok().Text;
        Decl.IsFunction = true;
        ++i;
    }
    // A constructor yields a value although its heading names no result type.
    if (ctor)
        Decl.IsFunction = true;
    if (sym(";"))
        ++i;
    // One closing semicolon is optional; anything after it, such as a calling directive, makes the
    // parse fail.
    return tok().Kind == TfsTok::End;
}

// ---- classes ----

TfsClassVariable::TfsClassVariable(TfsScript *Script, TfsClassId ClassRef, const QString &Name,
                                   const QString &AncestorName)
    : FScript(Script), FClassRef(ClassRef), FName(Name), FAncestorName(AncestorName) {}

// The ancestor is looked up by name when first needed and cached once found. A failed lookup is
// not cached, so an ancestor may be registered after its descendants. A class naming itself as
// ancestor is treated as having none.
TfsClassVariable *TfsClassVariable::Ancestor() const {
    if (!FAncestor && !FAncestorName.isEmpty() && FAncestorName.compare(FName, Qt::CaseInsensitive) != 0)
        FAncestor = FScript->FindClass(FAncestorName);
    return FAncestor;
}

// UpperName must be in capitals. The class counts as inheriting from itself. The guard ends the
// walk after 64 levels, so ancestor names that form a circle cannot loop forever.
bool TfsClassVariable::InheritsFrom(const QString &UpperName) const {
    const TfsClassVariable *k = this;
    for (int guard = 0; k && guard < 64; ++guard, k = k->Ancestor())
        if (k->FName.toUpper() == UpperName)
            return true;
    return false;
}

// The nearest class wins, so a member declared in a descendant hides the ancestor's member of that
// name. The result stays owned by the class that declares it.
const TfsClassMember *TfsClassVariable::FindMember(const QString &UpperName) const {
    const TfsClassVariable *k = this;
    for (int guard = 0; k && guard < 64; ++guard, k = k->Ancestor()) {
        auto it = k->FMembers.find(UpperName);
        if (it != k->FMembers.end())
            return it.value().get();
    }
    return nullptr;
}

// Default properties are inherited: the first one met on the way up is taken.
const TfsClassMember *TfsClassVariable::DefaultProperty() const {
    const TfsClassVariable *k = this;
    for (int guard = 0; k && guard < 64; ++guard, k = k->Ancestor())
        if (k->FDefault)
            return k->FDefault.get();
    return nullptr;
}

// Registering a name again in the same class replaces the earlier member, unlike AddItem, where
// the first stands. The accessor names are built once here: "Count" gives "COUNT.GET" and
// "COUNT.SET".
TfsClassMember &TfsClassVariable::NewMember(const QString &Name) {
    auto m = std::make_shared<TfsClassMember>();
    m->Name = Name;
    m->Upper = Name.toUpper();
    m->GetName = m->Upper + QStringLiteral(".GET");
    m->SetName = m->Upper + QStringLiteral(".SET");
    m->Owner = this;
    FMembers.insert(m->Upper, m);
    return *m;
}

void TfsClassVariable::AddMethod(const QString &Declaration, TfsCallMethodEvent Handler, const QString &,
                                 const QString &) {
    // A declaration that does not parse is dropped without an error. The two trailing text
    // parameters are ignored.
    TfsDeclaration d;
    if (!fsParseDeclaration(Declaration, d))
        return;
    TfsClassMember &m = NewMember(d.Name);
    m.MemberKind = TfsClassMember::Method;
    m.Decl = d;
    m.OnCall = std::move(Handler);
}

void TfsClassVariable::AddConstructor(const QString &Declaration, TfsCallMethodEvent Handler) {
    TfsDeclaration d;
    if (!fsParseDeclaration(Declaration, d))
        return;
    TfsClassMember &m = NewMember(d.Name);
    m.MemberKind = TfsClassMember::Constructor;
    m.Decl = d;
    m.OnCall = std::move(Handler);
}

void TfsClassVariable::AddProperty(const QString &Name, const QString &Type, TfsGetPropertyEvent Getter,
                                   TfsSetPropertyEvent Setter) {
    TfsClassMember &m = NewMember(Name);
    m.MemberKind = TfsClassMember::Property;
    m.TypeName = Type;
    m.OnGet = std::move(Getter);
    m.OnSet = std::move(Setter);
    // Tests the stored handler, because Setter has already been moved from. A property without a
    // setter is read-only.
    m.ReadOnly = !m.OnSet;
}

void TfsClassVariable::AddIndexProperty(const QString &Name, const QString &Indexes, const QString &Type,
                                        TfsCallMethodEvent Handler, bool ReadOnly) {
    TfsClassMember &m = NewMember(Name);
    m.MemberKind = TfsClassMember::IndexProperty;
    m.TypeName = Type;
    // One entry per index: "Integer, String" gives two, with the blanks trimmed.
    for (const QString &s : Indexes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        m.Indexes.push_back(s.trimmed());
    m.OnCall = std::move(Handler);
    m.ReadOnly = ReadOnly;
}

void TfsClassVariable::AddDefaultProperty(const QString &Name, const QString &Indexes, const QString &Type,
                                          TfsCallMethodEvent Handler, bool ReadOnly) {
    AddIndexProperty(Name, Indexes, Type, std::move(Handler), ReadOnly);
    // The lookup cannot miss, as AddIndexProperty has just inserted this name. FDefault shares
    // ownership with the member table.
    auto it = FMembers.find(Name.toUpper());
    it.value()->IsDefault = true;
    FDefault = it.value();
}

void TfsClassVariable::SetDirectHandler(const QString &Name, TfsDirectHandler Handler, TfsDirectPeek Peek) {
    // Call this after the member is registered. Only members of this class itself are searched,
    // not inherited ones, and an unknown name is ignored.
    auto it = FMembers.find(Name.toUpper());
    if (it != FMembers.end()) {
        it.value()->Direct = Handler;
        it.value()->Peek = Peek;
    }
}

// ---- the script ----

TfsScript::TfsScript(TfsScript *AParent) : Parent(AParent) {}

// A destructor body runs before the members are destroyed, so the script is still whole while its
// events are being forgotten.
TfsScript::~TfsScript() { fsForgetScriptEvents(this); }

// Created on first use and then kept for the script's life, so hooks and a termination request
// have somewhere to live even before a run.
TfsRunContext &TfsScript::Context() {
    if (!FContext) {
        FContext = std::make_unique<TfsRunContext>();
        FContext->Script = this;
    }
    return *FContext;
}

// Running counts nested runs, so this stays true until the outermost one has ended.
bool TfsScript::IsRunning() const { return FContext && FContext->Running > 0; }

// Pointers obtained earlier from AddClass, FindClass or FindItem are dead after this. Parent, the
// run context and the line hooks are kept.
void TfsScript::Clear() {
    FProgram.reset();
    FItems.clear();
    FClasses.clear();
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
    Lines.clear();
}

// The key must already be upper-cased; a name in mixed case is simply not found.
TfsItem *TfsScript::FindLocalItem(const QString &Upper) const {
    auto it = FItems.find(Upper);
    return it == FItems.end() ? nullptr : it->second.get();
}

// The script's own item hides one of the same name in a Parent. At most 16 scripts are visited,
// which also stops a circular chain.
TfsItem *TfsScript::FindItem(const QString &Upper) const {
    const TfsScript *s = this;
    for (int guard = 0; s && guard < 16; ++guard, s = s->Parent)
        if (TfsItem *i = s->FindLocalItem(Upper))
            return i;
    return nullptr;
}

// Takes ownership of Item. When the name exists already, in any letter case, Item is destroyed on
// return, so the caller must not keep a pointer into it.
void TfsScript::AddItem(const QString &Name, std::unique_ptr<TfsItem> Item) {
    const QString up = Name.toUpper();
    if (FItems.count(up))
        return; // the first registration of a name stands
    Item->Name = Name;
    Item->AddedBy = AddedBy;
    FItems.emplace(up, std::move(Item));
}

void TfsScript::AddEnum(const QString &TypeName, const QString &Names) {
    auto t = std::make_unique<TfsItem>(TfsItem::IType);
    t->Type.Kind = TfsKind::Int;
    t->Type.Name = TypeName;
    const QStringList names = Names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    t->Type.HasRange = true;
    // For "a,b,c" the high bound is 2 and the constants below get 0, 1 and 2.
    t->Type.RangeHigh = names.size() - 1;
    // Copied out because AddItem takes the item away, while every constant still needs the type.
    const TfsTypeRef type = t->Type;
    AddItem(TypeName, std::move(t));
    Int64 v = 0;
    for (const QString &n : names) {
        auto c = std::make_unique<TfsItem>(TfsItem::IConst);
        c->Type = type;
        c->ConstValue = TfsValue(v++);
        AddItem(n.trimmed(), std::move(c));
    }
}

void TfsScript::AddEnumSet(const QString &TypeName, const QString &Names) {
    auto t = std::make_unique<TfsItem>(TfsItem::IType);
    t->Type.Kind = TfsKind::Int;
    t->Type.Flags = true;
    t->Type.Name = TypeName;
    const TfsTypeRef type = t->Type;
    AddItem(TypeName, std::move(t));
    // Members are single bits, so that they can be combined: "a,b,c" gives 1, 2 and 4.
    Int64 v = 1;
    for (const QString &n : Names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        auto c = std::make_unique<TfsItem>(TfsItem::IConst);
        c->Type = type;
        c->ConstValue = TfsValue(v);
        v <<= 1;
        AddItem(n.trimmed(), std::move(c));
    }
}

void TfsScript::AddType(const QString &TypeName, const QString &BaseType) {
    auto t = std::make_unique<TfsItem>(TfsItem::IType);
    t->Type = fsTypeByName(this, BaseType);
    AddItem(TypeName, std::move(t));
}

void TfsScript::AddRecord(const QString &TypeName, const QString &Fields) {
    // A record is an array type whose field positions are its indexes. "X, Y: Integer; Name:
    // String" gives the fields X, Y and NAME, and a High of 2.
    auto rec = std::make_shared<TfsArrayType>();
    rec->Dynamic = false;
    rec->IsRecord = true;
    for (const QString &group : Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString type = group.section(QLatin1Char(':'), 1).trimmed();
        const TfsTypeRef ft = fsTypeByName(this, type);
        // The part before the first colon lists the names, and all of them get the type that
        // follows it.
        for (const QString &n : group.section(QLatin1Char(':'), 0, 0).split(QLatin1Char(','), Qt::SkipEmptyParts))
            rec->Fields.push_back({n.trimmed().toUpper(), ft});
    }
    rec->High = static_cast<Int64>(rec->Fields.size()) - 1;
    auto t = std::make_unique<TfsItem>(TfsItem::IType);
    t->Type.Kind = TfsKind::Array;
    t->Type.Array = rec;
    t->Type.Name = TypeName;
    AddItem(TypeName, std::move(t));
}

void TfsScript::AddConst(const QString &Name, const QString &TypeName, const TfsValue &Value) {
    auto c = std::make_unique<TfsItem>(TfsItem::IConst);
    c->Type = fsTypeByName(this, TypeName);
    TfsValue v = Value;
    // The value is brought to the declared type once, here; readers of ConstValue use it directly.
    fsAssignTyped(c->ConstValue, c->Type, std::move(v));
    AddItem(Name, std::move(c));
}

void TfsScript::AddVariable(const QString &Name, const QString &TypeName, const TfsValue &Value) {
    auto c = std::make_unique<TfsItem>(TfsItem::IVariable);
    c->Type = fsTypeByName(this, TypeName);
    c->Storage = std::make_unique<TfsValue>();
    TfsValue v = Value;
    fsAssignTyped(*c->Storage, c->Type, std::move(v));
    // Storage owns the value and Value points at it. Reads and writes go through Value, which
    // stays valid when the item is moved, because the storage is a separate allocation.
    c->Value = c->Storage.get();
    AddItem(Name, std::move(c));
}

void TfsScript::AddObject(const QString &Name, void *Instance, const QString &ClassName) {
    // A given ClassName is the only one tried. Otherwise the model's class names for the instance
    // are tried in order, and the first registered one is used. With no class found, the variable
    // is typed as Variant.
    TfsClassVariable *cls = nullptr;
    if (!ClassName.isEmpty())
        cls = FindClass(ClassName);
    else if (Instance)
        for (const QString &n : fsObjectModel()->ClassNamesOf(Instance))
            if ((cls = FindClass(n)))
                break;
    auto c = std::make_unique<TfsItem>(TfsItem::IVariable);
    c->Type.Kind = cls ? TfsKind::Object : TfsKind::Variant;
    c->Type.Class = cls;
    c->Storage = std::make_unique<TfsValue>(TfsValue::Object(Instance, cls));
    c->Value = c->Storage.get();
    AddItem(Name, std::move(c));
}

TfsClassVariable *TfsScript::AddClass(TfsClassId ClassRef, const QString &ClassName, const QString &AncestorName) {
    // Any visible item of this name blocks the class, also one in a Parent or of another kind.
    // Callers must be ready for null.
    if (FindItem(ClassName.toUpper()))
        return nullptr;
    auto cls = std::make_unique<TfsClassVariable>(this, ClassRef, ClassName, AncestorName);
    cls->AddedBy = AddedBy;
    // Taken before ownership moves to FClasses; the item added below only points at the class.
    TfsClassVariable *r = cls.get();
    FClasses.push_back(std::move(cls));
    auto item = std::make_unique<TfsItem>(TfsItem::IClass);
    item->ClassVar = r;
    AddItem(ClassName, std::move(item));
    return r;
}

// Null also when the name belongs to something other than a class.
TfsClassVariable *TfsScript::FindClass(const QString &Name) const {
    TfsItem *i = FindItem(Name.toUpper());
    return i && i->ItemKind == TfsItem::IClass ? i->ClassVar : nullptr;
}

void TfsScript::AddMethod(const QString &Declaration, TfsCallMethodEvent Handler, const QString &, const QString &) {
    TfsDeclaration d;
    if (!fsParseDeclaration(Declaration, d))
        return;
    auto m = std::make_unique<TfsItem>(TfsItem::IMethod);
    m->Decl = d;
    m->Upper = d.Name.toUpper();
    m->Handler = std::move(Handler);
    AddItem(d.Name, std::move(m));
}

// Variables of the compiled units come first, in unit order, then registered variables and
// constants. An unknown name gives a default-constructed TfsValue, which the caller cannot tell
// from a variable holding one.
TfsValue TfsScript::GetVariable(const QString &Name) const {
    const QString up = Name.toUpper();
    if (FProgram)
        for (auto &u : FProgram->Units) {
            TfsItem *i = u->Symbols.value(up, nullptr);
            if (i && i->ItemKind == TfsItem::IVariable)
                return *i->Value;
        }
    TfsItem *i = FindItem(up);
    if (i && i->ItemKind == TfsItem::IVariable)
        return *i->Value;
    if (i && i->ItemKind == TfsItem::IConst)
        return i->ConstValue;
    return TfsValue();
}

// Searches in the same order as GetVariable, but only variables are written: a constant or an
// unknown name leaves everything unchanged. The value is converted to the variable's declared
// type.
void TfsScript::SetVariable(const QString &Name, const TfsValue &Value) {
    const QString up = Name.toUpper();
    TfsItem *i = nullptr;
    if (FProgram)
        for (auto &u : FProgram->Units) {
            i = u->Symbols.value(up, nullptr);
            if (i && i->ItemKind == TfsItem::IVariable)
                break;
            i = nullptr;
        }
    if (!i)
        i = FindItem(up);
    if (i && i->ItemKind == TfsItem::IVariable) {
        TfsValue v = Value;
        fsAssignTyped(*i->Value, i->Type, std::move(v));
    }
}

bool TfsScript::Compile() {
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
    // A run executes statements owned by FProgram, which is replaced below, so compiling has to
    // wait until it ends.
    if (IsRunning()) {
        ErrorMsg = QStringLiteral("The script is running");
        return false;
    }
    // The previous program is gone from here on. After a failed compile there is none: Execute
    // does nothing and HasFunction returns false.
    FProgram = std::make_unique<TfsProgram>();
    try {
        TfsCompiler c(this, FProgram.get());
        c.CompileMain(Lines.join(QLatin1Char('\n')));
    } catch (const TfsCompileError &e) {
        ErrorMsg = e.Message;
        // A row of 0 means that the error has no position, and ErrorPos stays empty.
        ErrorPos = e.Row > 0 ? fsPosText(e.Row, e.Col) : QString();
        ErrorUnit = e.Unit;
        FProgram.reset();
        return false;
    } catch (const Exception &e) {
        ErrorMsg = e.Message();
        FProgram.reset();
        return false;
    } catch (const std::bad_alloc &) {
        ErrorMsg = QStringLiteral("Out of memory");
        FProgram.reset();
        return false;
    }
    // Globals get their default values already here, so that a routine can be called by name
    // without running Execute first.
    for (auto &u : FProgram->Units)
        for (auto &g : u->GlobalInits)
            *g.first = fsDefaultValue(g.second);
    return true;
}

namespace {

// Marks a run of the program (Execute or a call by name) and records where an exception left it.
struct RunScope {
    TfsScript *S;
    TfsRunContext &C;
    const TfsStmt *SavedCur;
    TfsRunContext::Flow SavedFlow;
    RunScope(TfsScript *s, TfsRunContext &c) : S(s), C(c), SavedCur(c.Cur), SavedFlow(c.FlowState) {
        C.EnsureStack();
        // Only the outermost run resets these. A nested call must not, or it would cancel a
        // termination requested for the run around it.
        if (C.Running == 0) {
            C.Terminated = false;
            C.Slow = C.HasHook;
            C.Depth = 0;
        }
        ++C.Running;
        C.FlowState = TfsRunContext::None;
    }
    ~RunScope() {
        --C.Running;
        // The outer run continues with the statement and flow state it had before the nested call.
        C.Cur = SavedCur;
        C.FlowState = SavedFlow;
    }
    // Call this while the scope is alive: its destructor puts back the earlier statement, and the
    // failing position would be lost.
    void Record(const QString &msg) {
        S->ErrorMsg = msg;
        if (C.Cur) {
            S->ErrorPos = fsPosText(C.Cur->Row, C.Cur->Col);
            S->ErrorUnit = C.Cur->Unit ? C.Cur->Unit->Name : QString();
        }
    }
};

} // namespace

// Without a compiled program this does nothing. A termination ends the run quietly; other
// exceptions are recorded with their position and passed on to the caller.
void TfsScript::Execute() {
    if (!FProgram)
        return;
    TfsRunContext &c = Context();
    RunScope run(this, c);
    try {
        // Each Execute starts from fresh globals, so values left by an earlier run or by
        // SetVariable are lost. DoCall does not reset them.
        for (auto &u : FProgram->Units)
            for (auto &g : u->GlobalInits)
                *g.first = fsDefaultValue(g.second);
        for (auto &u : FProgram->Units) {
            if (u->Main) {
                fsRunStmt(c, u->Main);
                // A flow state left by one unit's main block must not carry over into the next
                // unit.
                c.FlowState = TfsRunContext::None;
            }
        }
    } catch (const TfsTerminated &) {
    } catch (const Exception &e) {
        run.Record(e.Message());
        throw;
    } catch (const std::exception &e) {
        run.Record(QString::fromUtf8(e.what()));
        throw;
    }
}

// Only a run in progress is affected: the next outermost run clears the request when it starts.
void TfsScript::Terminate() {
    TfsRunContext &c = Context();
    c.Terminated = true;
    c.Slow = true;
}

void TfsScript::SetOnRunLine(TfsRunLineEvent Handler) {
    FOnRunLine = std::move(Handler);
    TfsRunContext &c = Context();
    c.HasHook = FOnRunLine || FOnRunLineAt;
    // A pending termination keeps Slow set, so removing a hook in the middle of a run does not
    // lose the request.
    c.Slow = c.HasHook || c.Terminated;
}

void TfsScript::SetOnRunLineAt(TfsRunLineAtEvent Handler) {
    FOnRunLineAt = std::move(Handler);
    TfsRunContext &c = Context();
    // Either hook is enough, so clearing this one leaves the other working.
    c.HasHook = FOnRunLine || FOnRunLineAt;
    c.Slow = c.HasHook || c.Terminated;
}

static TfsRoutine *findRoutine(TfsProgram *p, const QString &up) {
    if (!p)
        return nullptr;
    // Goes from the last unit to the first, so a later unit's routine wins. Testing before
    // decrementing suits the unsigned index: two units are visited as 1, then 0.
    for (size_t i = p->Units.size(); i-- > 0;) {
        TfsItem *it = p->Units[i]->Symbols.value(up, nullptr);
        if (it && it->ItemKind == TfsItem::IRoutine)
            return it->Routine;
    }
    return nullptr;
}

bool TfsScript::HasFunction(const QString &Name) const { return findRoutine(FProgram.get(), Name.toUpper()); }

// Places the arguments at the top of the script stack and runs the routine on them. An unknown
// name gives a default-constructed TfsValue and no error, so use HasFunction to tell the cases
// apart. Surplus arguments are ignored; a missing one needs a default, so with three parameters
// and two arguments the third must have one.
TfsValue TfsScript::DoCall(const QString &Name, TfsValue *Params, int Count, bool WriteBack) {
    TfsRoutine *r = findRoutine(FProgram.get(), Name.toUpper());
    if (!r)
        return TfsValue();
    TfsRunContext &c = Context();
    RunScope run(this, c);
    // Read after RunScope, whose constructor makes sure that the stack exists.
    TfsValue *f = c.Sp;
    const int np = static_cast<int>(r->Params.size());
    try {
        // Room for the whole frame is checked before the first slot is written.
        fsCheckStack(c, r->FrameSize + 1);
        TfsFrameGuard g(c, f);
        for (int i = 0; i < np; ++i) {
            const TfsParamInfo &p = r->Params[static_cast<size_t>(i)];
            if (i < Count) {
                TfsValue v = Params[i];
                // A var parameter takes the caller's value as it is; other parameters are
                // converted to their declared type.
                if (p.IsVar)
                    f[i] = std::move(v);
                else
                    fsAssignTyped(f[i], r->ParamTypes[static_cast<size_t>(i)], std::move(v));
            } else if (p.HasDefault) {
                f[i] = p.Default;
            } else {
                throw Exception(QStringLiteral("Not enough actual parameters"));
            }
            // Kept equal to the number of slots filled so far, so that it is right if a later
            // argument throws.
            g.Count = i + 1;
        }
        c.Sp = f + np;
        c.Sp = f;
        TfsValue result = fsInvokeRoutine(c, r);
        // The slots are read while the frame guard is still alive. When the routine throws or is
        // terminated this point is not reached, and the caller's values stay as they were.
        if (WriteBack)
            for (int i = 0; i < np && i < Count; ++i)
                if (r->Params[static_cast<size_t>(i)].IsVar)
                    Params[i] = f[i];
        return result;
    } catch (const TfsTerminated &) {
        return TfsValue();
    } catch (const Exception &e) {
        run.Record(e.Message());
        throw;
    } catch (const std::exception &e) {
        run.Record(QString::fromUtf8(e.what()));
        throw;
    }
}

TfsValue TfsScript::CallFunction(const QString &Name, const std::vector<TfsValue> &Params) {
    // DoCall needs a writable array, while Params is const here; changes to var parameters are not
    // handed back.
    std::vector<TfsValue> copy = Params;
    return DoCall(Name, copy.data(), static_cast<int>(copy.size()), false);
}

// Var parameters are written back into Params, at the positions the caller supplied.
TfsValue TfsScript::CallFunction1(const QString &Name, std::vector<TfsValue> &Params) {
    return DoCall(Name, Params.data(), static_cast<int>(Params.size()), true);
}
