/*
 * Turns Pascal-like script text into a tree of executable nodes in a single recursive-descent
 * pass. CompileUnit tokenizes a unit and ParseProgram reads its declarations and main block; the
 * statement parsers call the expression parsers, which type nodes bottom-up so that MakeBinary and
 * MakeAssign can pick node classes specialised for the operand types. The parsers share a token
 * cursor (FToks, FPos), the current unit FUnit, the current routine's FScope and the stack of open
 * "with" entries FWith. Names are resolved while they are read, so a declaration has to come
 * before its use. Errors are thrown as TfsCompileError and end the compilation.
 */
#include "platform/script/ScriptCompiler.h"

#include "platform/script/ScriptObjects.h"

#include <QSet>
#include <cstring>

namespace {

// Words that cannot be identifiers, stored in upper case because they are compared with a token's
// Upper text. BREAK, CONTINUE, EXIT, RECORD, FORWARD and ON are absent: the parser recognises
// those by position, so a script may still declare names spelled like them.
const QSet<QString> &reservedWords() {
    static const QSet<QString> words = {
        QStringLiteral("AND"),       QStringLiteral("ARRAY"),    QStringLiteral("AS"),     QStringLiteral("BEGIN"),
        QStringLiteral("CASE"),      QStringLiteral("CONST"),    QStringLiteral("DIV"),    QStringLiteral("DO"),
        QStringLiteral("DOWNTO"),    QStringLiteral("ELSE"),     QStringLiteral("END"),    QStringLiteral("EXCEPT"),
        QStringLiteral("FINALLY"),   QStringLiteral("FOR"),      QStringLiteral("FUNCTION"), QStringLiteral("IF"),
        QStringLiteral("IN"),        QStringLiteral("IS"),       QStringLiteral("MOD"),    QStringLiteral("NIL"),
        QStringLiteral("NOT"),       QStringLiteral("OF"),       QStringLiteral("OR"),     QStringLiteral("PROCEDURE"),
        QStringLiteral("PROGRAM"),   QStringLiteral("RAISE"),    QStringLiteral("REPEAT"), QStringLiteral("SET"),
        QStringLiteral("SHL"),       QStringLiteral("SHR"),      QStringLiteral("THEN"),   QStringLiteral("TO"),
        QStringLiteral("TRY"),       QStringLiteral("UNTIL"),    QStringLiteral("USES"),   QStringLiteral("VAR"),
        QStringLiteral("WHILE"),     QStringLiteral("WITH"),     QStringLiteral("XOR"),    QStringLiteral("TYPE")};
    return words;
}

// Bool does not count as a number, so mixing Bool with Int or Float misses the typed arithmetic
// nodes in MakeBinary.
bool isNumeric(const TfsTypeRef &t) { return t.Kind == TfsKind::Int || t.Kind == TfsKind::Float; }

// Fields other than Kind keep their defaults. A type built this way carries no class, range,
// character mark or flag mark, and callers add what they need afterwards.
TfsTypeRef kindType(TfsKind k) {
    TfsTypeRef t;
    t.Kind = k;
    return t;
}

} // namespace

// ---- types ----

TfsTypeRef fsTypeByName(TfsScript *script, const QString &name) {
    // The trimmed upper-case form is the lookup key, while the name as written is passed on to
    // become the Name of a built-in or unknown type.
    return fsTypeByName(script, name, name.trimmed().toUpper());
}

// Looks a type up by its upper-case name u: built-in names first, then the types and classes
// registered with the script. An unknown name is no error here; it yields a default type that
// carries just the name, and TypeOfName has to tell that case from a real Variant.
TfsTypeRef fsTypeByName(TfsScript *script, const QString &name, const QString &u) {
    static const QHash<QString, TfsKind> builtin = {
        {QStringLiteral("INTEGER"), TfsKind::Int},     {QStringLiteral("LONGINT"), TfsKind::Int},
        {QStringLiteral("CARDINAL"), TfsKind::Int},    {QStringLiteral("LONGWORD"), TfsKind::Int},
        {QStringLiteral("WORD"), TfsKind::Int},        {QStringLiteral("BYTE"), TfsKind::Int},
        {QStringLiteral("SMALLINT"), TfsKind::Int},    {QStringLiteral("SHORTINT"), TfsKind::Int},
        {QStringLiteral("INT64"), TfsKind::Int},       {QStringLiteral("LONG"), TfsKind::Int},
        {QStringLiteral("DWORD"), TfsKind::Int},       {QStringLiteral("REAL"), TfsKind::Float},
        {QStringLiteral("DOUBLE"), TfsKind::Float},    {QStringLiteral("EXTENDED"), TfsKind::Float},
        {QStringLiteral("SINGLE"), TfsKind::Float},    {QStringLiteral("CURRENCY"), TfsKind::Float},
        {QStringLiteral("TDATETIME"), TfsKind::Float}, {QStringLiteral("TDATE"), TfsKind::Float},
        {QStringLiteral("TTIME"), TfsKind::Float},     {QStringLiteral("STRING"), TfsKind::String},
        {QStringLiteral("ANSISTRING"), TfsKind::String}, {QStringLiteral("WIDESTRING"), TfsKind::String},
        {QStringLiteral("SHORTSTRING"), TfsKind::String}, {QStringLiteral("CHAR"), TfsKind::String},
        {QStringLiteral("WIDECHAR"), TfsKind::String}, {QStringLiteral("ANSICHAR"), TfsKind::String},
        {QStringLiteral("BOOLEAN"), TfsKind::Bool},    {QStringLiteral("BOOL"), TfsKind::Bool},
        {QStringLiteral("VARIANT"), TfsKind::Variant}, {QStringLiteral("OLEVARIANT"), TfsKind::Variant},
        {QStringLiteral("POINTER"), TfsKind::Variant}};
    auto it = builtin.find(u);
    if (it != builtin.end()) {
        TfsTypeRef t = kindType(it.value());
        // CHAR, WIDECHAR and ANSICHAR are the table entries with this ending. They share the
        // String kind with STRING, and this mark is what sets a single character apart.
        t.IsChar = u.endsWith(QLatin1String("CHAR"));
        t.Name = name;
        return t;
    }
    // With a null script the built-in table is all that is searched.
    if (script) {
        if (TfsItem *item = script->FindItem(u)) {
            if (item->ItemKind == TfsItem::IType)
                return item->Type;
            if (item->ItemKind == TfsItem::IClass) {
                TfsTypeRef t = kindType(TfsKind::Object);
                t.Class = item->ClassVar;
                t.Name = item->ClassVar->Name();
                return t;
            }
        }
    }
    TfsTypeRef t;
    t.Name = name;
    return t;
}

// Upper is an optional ready-made upper-case name, which spares the conversion when the caller
// holds a token. known may be null; when it is given, it reports whether the name was found,
// because the returned type alone cannot say so.
TfsTypeRef TfsCompiler::TypeOfName(const QString &name, bool *known, const QString *Upper) {
    const QString u = Upper ? *Upper : name.toUpper();
    // Types declared in the routines being compiled, this unit and the units it uses come first.
    if (FScope) {
        // A local symbol that is not a type does not end the search. With a local variable of the
        // same name as a unit type, the lookup goes on to the unit and finds the type.
        const FoundSym f = FindLocal(u);
        if (f.Sym && f.Sym->K == LocalSym::TypeName) {
            if (known)
                *known = true;
            return f.Sym->Type;
        }
    }
    if (FUnit) {
        auto lookIn = [&u](TfsUnit *unit) -> TfsItem * {
            // Accepts type items alone, so a routine or variable of that name is passed over. The
            // units in Uses are searched in the order they were added and the first match wins;
            // units that those units use are not searched.
            auto it = unit->Symbols.find(u);
            return it != unit->Symbols.end() && it.value()->ItemKind == TfsItem::IType ? it.value() : nullptr;
        };
        TfsItem *item = lookIn(FUnit);
        for (size_t i = 0; !item && i < FUnit->Uses.size(); ++i)
            item = lookIn(FUnit->Uses[i]);
        if (item) {
            if (known)
                *known = true;
            return item->Type;
        }
    }
    // u was made from the untrimmed name, so it fits as a key only when there are no surrounding
    // blanks. Otherwise the shorter overload trims first: " Integer " is looked up as "INTEGER".
    TfsTypeRef t = name.size() == name.trimmed().size() ? fsTypeByName(FScript, name, u) : fsTypeByName(FScript, name);
    // An unknown name comes back with kind Variant, so Variant counts as found only under the
    // three names that really mean it.
    bool k = t.Kind != TfsKind::Variant || u == QLatin1String("VARIANT") || u == QLatin1String("OLEVARIANT") ||
             u == QLatin1String("POINTER");
    if (!k && FUnit) {
        auto it = FUnit->Symbols.find(u);
        if (it != FUnit->Symbols.end() && it.value()->ItemKind == TfsItem::IType) {
            t = it.value()->Type;
            k = true;
        }
    }
    // Late binding is asked last, after the declared, built-in and registered names have failed,
    // so a class bound this way cannot replace one of those.
    if (!k && FScript->UseClassLateBinding) {
        if (TfsClassVariable *cls = fsLateBindClass(FScript, name)) {
            t = kindType(TfsKind::Object);
            t.Class = cls;
            t.Name = cls->Name();
            k = true;
        }
    }
    if (known)
        *known = k;
    return t;
}

// Serves "is", "as" and "on", which need a class rather than a type. Returns null for an unknown
// name and leaves the error to the caller, which knows the token to report. The unit's own symbols
// are not searched here.
TfsClassVariable *TfsCompiler::ClassByName(const QString &name) {
    TfsClassVariable *k = FScript->FindClass(name);
    if (!k && FScript->UseClassLateBinding)
        k = fsLateBindClass(FScript, name);
    return k;
}

// ---- token helpers ----

void TfsCompiler::Error(const QString &msg, const TfsToken &at) const {
    // Throws, so code after a call of Error may rely on the tested condition. The unit name comes
    // from FUnit, which is why CompileUnit sets FUnit before it parses; for the main program that
    // name is empty.
    throw TfsCompileError{msg, at.Row, at.Col, FUnit ? FUnit->Name : QString()};
}

void TfsCompiler::Expect(const char *s) {
    if (!IsSym(s))
        Error(QStringLiteral("'%1' expected").arg(QLatin1String(s)));
    Next();
}

// Takes the keyword in upper case, the form it is compared in, and shows it in lower case: "BEGIN"
// gives "'begin' expected".
void TfsCompiler::ExpectWord(const char *w) {
    if (!IsWord(w))
        Error(QStringLiteral("'%1' expected").arg(QString::fromLatin1(w).toLower()));
    Next();
}

// Returns the name as spelled in the source. A caller that also needs the position or the
// upper-case form must copy Tok() before the call, since the cursor has moved on afterwards.
QString TfsCompiler::ExpectIdent() {
    if (Tok().Kind != TfsTok::Ident || reservedWords().contains(Tok().Upper))
        Error(QStringLiteral("Identifier expected"));
    QString s = Tok().Text;
    Next();
    return s;
}

// ---- units ----

void TfsCompiler::CompileMain(const QString &Text) { CompileUnit(QString(), Text); }

// Compiles one unit from its text and returns it once FProgram owns it. ParseUses calls this in
// the middle of parsing another unit, so the whole parser state is saved on entry and put back
// before returning.
TfsUnit *TfsCompiler::CompileUnit(const QString &Name, const QString &Text) {
    auto unit = std::make_unique<TfsUnit>();
    unit->Name = Name;
    unit->Compiling = true;
    TfsUnit *u = unit.get();
    // Registered before parsing, so that a unit reached again through a circle of "uses" finds
    // this entry instead of being compiled a second time. The main program has an empty name and
    // stays out of the map.
    if (!Name.isEmpty())
        FProgram->UnitsByName.insert(Name.toUpper(), u);

    // Save the state of the unit that named this one.
    TfsUnit *savedUnit = FUnit;
    const std::vector<TfsToken> *savedToks = FToks;
    const size_t savedPos = FPos;
    Scope *savedScope = FScope;
    std::vector<WithEntry> savedWith;
    // The new unit starts with no open "with" entries; the swap after parsing brings the outer
    // ones back.
    savedWith.swap(FWith);
    FUnit = u;
    FScope = nullptr;
    // The tokens live in this call's frame and FToks merely points at them, so FToks has to be
    // restored before the function returns.
    std::vector<TfsToken> toks;
    try {
        toks = fsTokenize(Text);
    } catch (const TfsLexError &e) {
        // The lexer knows rows and columns but not the unit, so its error is rethrown as a compile
        // error that carries the unit name.
        throw TfsCompileError{e.Message, e.Row, e.Col, Name};
    }
    FToks = &toks;
    FPos = 0;
    ParseProgram();
    u->Compiling = false;
    // Ownership moves to the program after parsing, when the units named in "uses" have already
    // been added. A unit therefore stands after the units it uses, except within a circle.
    FProgram->Units.push_back(std::move(unit));
    FUnit = savedUnit;
    FToks = savedToks;
    FPos = savedPos;
    FScope = savedScope;
    FWith.swap(savedWith);
    return u;
}

// Declaration sections may come in any order and may repeat. The begin block is optional, so a
// unit that holds nothing but declarations is accepted, and its Main stays null if no variable has
// an initial value.
void TfsCompiler::ParseProgram() {
    if (IsWord("PROGRAM")) {
        Next();
        ExpectIdent();
        Expect(";");
    }
    std::vector<TfsStmt *> inits;
    while (true) {
        if (IsWord("USES"))
            ParseUses();
        else if (IsWord("CONST"))
            ParseConstSection();
        else if (IsWord("TYPE"))
            ParseTypeSection();
        else if (IsWord("VAR"))
            ParseVarSection(true, &inits);
        else if (IsWord("PROCEDURE"))
            ParseRoutine(false);
        else if (IsWord("FUNCTION"))
            ParseRoutine(true);
        else
            break;
    }
    TfsBlock *main = nullptr;
    if (IsWord("BEGIN")) {
        // The token is copied because the block should carry the position of "begin", while
        // ParseStatementList stamps it with the first token after that.
        const TfsToken at = Tok();
        Next();
        main = ParseStatementList("END");
        main->Row = at.Row;
        main->Col = at.Col;
        ExpectWord("END");
        if (!IsSym("."))
            Error(QStringLiteral("'.' expected"));
        Next();
    } else if (Tok().Kind != TfsTok::End) {
        Error(QStringLiteral("'begin' expected"));
    }
    if (Tok().Kind != TfsTok::End && !(IsSym(".") && Peek().Kind == TfsTok::End))
        Error(QStringLiteral("Unexpected text after the end of the program"));
    // Nested routines are added to FUnit->Routines too, so this check also catches a forward
    // declaration left open inside another routine. The token is built from the stored row and
    // column so that the error points at the declaration and not at the end of the text.
    for (TfsRoutine *r : FUnit->Routines)
        if (!r->Defined)
            Error(QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r->Name), TfsToken{TfsTok::End, {}, {}, 0, 0,
                                                                                               r->Row, r->Col});
    // Initial values are ordinary assignments that run before the main block. For "var a: Integer
    // = 5; begin ... end." Main becomes a block of two statements, "a := 5" and then the original
    // main block.
    if (!inits.empty()) {
        TfsBlock *b = Stmt<TfsBlock>(Tok());
        b->List = inits;
        if (main)
            b->List.push_back(main);
        main = b;
    }
    FUnit->Main = main;
}

// Reads "uses A, 'B', C;" and compiles each unit not yet known on the spot, so its symbols are
// ready before the next declaration of this unit is parsed.
void TfsCompiler::ParseUses() {
    Next();
    while (true) {
        const TfsToken at = Tok();
        QString name;
        if (at.Kind == TfsTok::Str)
            name = at.Text;
        else if (at.Kind == TfsTok::Ident)
            name = at.Text;
        else
            Error(QStringLiteral("Unit name expected"));
        Next();
        QString text;
        // The handler is asked before the map of known units is looked at, so it also runs for a
        // unit that is already compiled. Its text is then ignored.
        if (FScript->OnGetUnit)
            FScript->OnGetUnit(FScript, name, text);
        TfsUnit *used = FProgram->UnitsByName.value(name.toUpper(), nullptr);
        if (!used) {
            // Blank text is how a missing unit shows itself: with no handler, or a handler that
            // supplies nothing, text stays empty.
            if (text.trimmed().isEmpty())
                Error(QStringLiteral("Cannot find unit '%1'").arg(name), at);
            // Counts units being compiled inside one another, not units in total. Units listed
            // side by side do not add up, because the counter drops again when each one is done.
            if (++FUnitDepth > 64)
                Error(QStringLiteral("Units nested too deeply"), at);
            used = CompileUnit(name, text);
            --FUnitDepth;
        }
        // A unit still being compiled is a cycle: its items are visible as far as they are declared.
        if (used != FUnit && std::find(FUnit->Uses.begin(), FUnit->Uses.end(), used) == FUnit->Uses.end())
            FUnit->Uses.push_back(used);
        if (IsSym(",")) {
            Next();
            continue;
        }
        Expect(";");
        break;
    }
}

TfsValue TfsCompiler::ConstValue(TfsExpr *e, const TfsToken &at) {
    // Constant operands are folded as the nodes are built, so a constant expression has already
    // become a TfsConstExpr by now. The cast below relies on this: a node class that answers true
    // to IsConstant has to derive from TfsConstExpr.
    e = Fold(e);
    if (!e->IsConstant())
        Error(QStringLiteral("Constant expression expected"), at);
    return static_cast<TfsConstExpr *>(e)->V;
}

// The section has no end mark. It runs until a token that cannot start a name, such as the keyword
// of the next section. Each constant is declared before the next one is parsed, so "A = 2; B = A *
// 3;" works and gives B the value 6.
void TfsCompiler::ParseConstSection() {
    Next();
    while (Tok().Kind == TfsTok::Ident && !reservedWords().contains(Tok().Upper)) {
        const TfsToken at = Tok();
        const QString name = ExpectIdent();
        TfsTypeRef type;
        bool typed = false;
        if (IsSym(":")) {
            Next();
            type = ParseType();
            typed = true;
        }
        Expect("=");
        const TfsToken vt = Tok();
        // "(" opens a list of elements only when the declared type is a static array or a record.
        // For other types it is the start of a parenthesised expression.
        if (typed && fsIsValueArray(type) && IsSym("(")) {
            TfsValue v = ParseAggregate(type);
            Expect(";");
            DeclareConst(name, type, v);
            continue;
        }
        TfsExpr *e = ParseExpr();
        TfsValue v = ConstValue(e, vt);
        // Without a declared type the constant takes the type of its expression, marks included,
        // so "C = 'x'" is a character constant.
        if (!typed)
            type = e->Type;
        else {
            // A declared type decides how the value is stored: it goes through fsAssignTyped into
            // a fresh value, because v is moved from in the call.
            TfsValue conv;
            fsAssignTyped(conv, type, std::move(v));
            v = conv;
        }
        Expect(";");
        (void)at;
        DeclareConst(name, type, v);
    }
}

// A typed constant of a static array or record: "(1, 2, 3)", "((1, 2), (3, 4))", "(X: 1; Y: 2)".
TfsValue TfsCompiler::ParseAggregate(const TfsTypeRef &type) {
    DepthGuard dg(this);
    const TfsToken at = Tok();
    Expect("(");
    // Starts from the complete default value of the type, so items already has its final size, and
    // a record field that the constant leaves out keeps its default.
    TfsValue v = fsDefaultValue(type);
    auto &items = v.ArrayData()->Items();
    auto element = [&](size_t i, const TfsTypeRef &t) {
        if (fsIsValueArray(t) && IsSym("(")) {
            items[i] = ParseAggregate(t);
            return;
        }
        const TfsToken et = Tok();
        TfsValue e = ConstValue(ParseExpr(), et);
        fsAssignTyped(items[i], t, std::move(e));
    };
    if (fsIsRecord(type)) {
        // Record fields are matched by name, so their order is free. For a record with X and Y,
        // "(Y: 2)" finds index 1, sets items[1] to 2 and leaves items[0] at its default.
        while (!IsSym(")")) {
            const TfsToken ft = Tok();
            const QString field = ExpectIdent();
            const int fi = type.Array->FieldIndex(ft.Upper);
            if (fi < 0)
                Error(QStringLiteral("Undeclared identifier: '%1'").arg(field), ft);
            Expect(":");
            element(static_cast<size_t>(fi), type.Array->Fields[static_cast<size_t>(fi)].second);
            if (IsSym(";"))
                Next();
            else if (!IsSym(")"))
                Error(QStringLiteral("')' expected"));
        }
    } else {
        // The number of elements must match the declared bounds. With array[1..3], "(1, 2)" meets
        // ")" at i = 2 and fails, and "(1, 2, 3, 4)" leaves the loop on a comma and fails the test
        // after it. Both errors point at the opening bracket.
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0 && IsSym(")"))
                Error(QStringLiteral("Number of elements differs from declaration"), at);
            if (i > 0)
                Expect(",");
            element(i, type.Array->Element);
        }
        if (!IsSym(")"))
            Error(QStringLiteral("Number of elements differs from declaration"), at);
    }
    Next();
    return v;
}

// Inside a routine the constant lives by value in the scope, which goes away with the compilation
// of that routine. At unit level it becomes an item that OwnedItems owns and Symbols points to.
// Expressions copy the value into their own node, so they do not depend on either.
void TfsCompiler::DeclareConst(const QString &name, const TfsTypeRef &type, const TfsValue &v) {
    if (FScope) {
        LocalSym s;
        s.K = LocalSym::Const;
        s.Type = type;
        s.Value = v;
        FScope->Syms.insert(name.toUpper(), s);
    } else {
        auto item = std::make_unique<TfsItem>(TfsItem::IConst);
        item->Name = name;
        item->Type = type;
        item->ConstValue = v;
        // The raw pointer is taken while item still owns the object; the move on the next line
        // leaves item empty.
        FUnit->Symbols.insert(name.toUpper(), item.get());
        FUnit->OwnedItems.push_back(std::move(item));
    }
}

// Stores the type without looking for an earlier declaration; ParseTypeSection makes that check
// before calling.
void TfsCompiler::DeclareType(const QString &name, const TfsTypeRef &type) {
    const QString up = name.toUpper();
    if (FScope) {
        LocalSym s;
        s.K = LocalSym::TypeName;
        s.Type = type;
        FScope->Syms.insert(up, s);
    } else {
        auto item = std::make_unique<TfsItem>(TfsItem::IType);
        item->Name = name;
        item->Type = type;
        FUnit->Symbols.insert(up, item.get());
        FUnit->OwnedItems.push_back(std::move(item));
    }
}

void TfsCompiler::ParseTypeSection() {
    Next();
    while (Tok().Kind == TfsTok::Ident && !reservedWords().contains(Tok().Upper)) {
        const TfsToken at = Tok();
        const QString name = ExpectIdent();
        Expect("=");
        if (IsWord("TYPE")) // "type X = type Integer" declares a distinct type of the same kind
            Next();
        TfsTypeRef t = ParseType();
        // An alias of a simple type keeps the original name, so with "type T = Integer" the Name
        // stays "Integer". Arrays, records (whose kind is Array as well) and sets take the new
        // name, but the Array pointer is shared with the original, so an alias of a record remains
        // the same record type to sameShape.
        if (t.Name.isEmpty() || t.Kind == TfsKind::Array || t.Kind == TfsKind::Set)
            t.Name = name;
        Expect(";");
        // Looks just at the innermost scope, so a routine may declare a type that hides one of its
        // unit. The test comes after ParseType, which also catches an enumeration with an element
        // named like the type itself.
        if (FScope ? FScope->Syms.contains(at.Upper) : FUnit->Symbols.contains(at.Upper))
            Error(QStringLiteral("Identifier redeclared: '%1'").arg(name), at);
        DeclareType(name, t);
    }
}

// "(a, b, c)": constants 0, 1, 2 of an ordinal type.
TfsTypeRef TfsCompiler::ParseEnumType() {
    // Declares the element names in the current scope as a side effect, wherever the type is
    // written, even inside a variable declaration.
    Next();
    TfsTypeRef t = kindType(TfsKind::Int);
    Int64 n = 0;
    while (true) {
        const QString name = ExpectIdent();
        DeclareConst(name, t, TfsValue(n++));
        if (IsSym(",")) {
            Next();
            continue;
        }
        break;
    }
    Expect(")");
    // Set after the elements were declared, so the constants themselves are plain Int values
    // without a range. For "(red, green, blue)" n ends at 3 and RangeHigh becomes 2. Code that
    // uses the type as an array index or in Low and High depends on HasRange.
    t.HasRange = true;
    t.RangeHigh = n - 1;
    return t;
}

// Cells a static value takes (records and static arrays are allocated whole).
static double staticCells(const TfsTypeRef &t) {
    if (fsIsRecord(t)) {
        // The count is kept as a double, so that multiplying large bounds of nested arrays cannot
        // overflow before it is compared with the limit. A record without fields counts as one
        // cell.
        double n = 0;
        for (auto &f : t.Array->Fields)
            n += staticCells(f.second);
        return std::max(n, 1.0);
    }
    // For array[1..3] of a record with two numbers this gives (3 - 1 + 1) * 2 = 6 cells.
    if (fsIsValueArray(t))
        return static_cast<double>(t.Array->High - t.Array->Low + 1) * staticCells(t.Array->Element);
    return 1;
}

// A record is represented as an array type with IsRecord set, whose element at index i holds field
// i. The shared TfsArrayType made here is also the identity of the record: two declarations with
// the same fields remain different types.
TfsTypeRef TfsCompiler::ParseRecordType() {
    const TfsToken at = Tok();
    Next();
    auto rec = std::make_shared<TfsArrayType>();
    rec->Dynamic = false;
    rec->IsRecord = true;
    while (!IsWord("END")) {
        if (Tok().Kind == TfsTok::End)
            Error(QStringLiteral("'end' expected"));
        // Whole tokens are kept instead of names, so that a repeated field can be reported at its
        // own position and not at the end of the list.
        std::vector<TfsToken> names{Tok()};
        ExpectIdent();
        while (IsSym(",")) {
            Next();
            names.push_back(Tok());
            ExpectIdent();
        }
        Expect(":");
        const TfsTypeRef ft = ParseType();
        for (const TfsToken &n : names) {
            if (rec->FieldIndex(n.Upper) >= 0)
                Error(QStringLiteral("Identifier redeclared: '%1'").arg(n.Text), n);
            rec->Fields.push_back({n.Upper, ft});
        }
        if (IsSym(";"))
            Next();
        else if (!IsWord("END"))
            Error(QStringLiteral("';' expected"));
    }
    Next();
    // "X, Y: Integer; S: String" gives the indexes 0, 1 and 2, so High is 2. An empty record gets
    // -1.
    rec->High = static_cast<Int64>(rec->Fields.size()) - 1;
    TfsTypeRef t = kindType(TfsKind::Array);
    t.Array = rec;
    // A record can grow large through static arrays in its fields, so the total is bounded here as
    // it is for arrays.
    if (staticCells(t) > 10000000)
        Error(QStringLiteral("Invalid array bounds"), at);
    return t;
}

// Declares variables as unit globals or as slots in the current routine's frame, and appends their
// initial values to inits as assignments. The caller has to place those in front of the statements
// that follow.
void TfsCompiler::ParseVarSection(bool global, std::vector<TfsStmt *> *inits) {
    Next();
    while (Tok().Kind == TfsTok::Ident && !reservedWords().contains(Tok().Upper)) {
        std::vector<std::pair<QString, TfsToken>> names;
        // The token is stored before ExpectIdent moves the cursor, so each variable keeps its own
        // position.
        names.push_back({QString(), Tok()});
        names.back().first = ExpectIdent();
        while (IsSym(",")) {
            Next();
            names.push_back({QString(), Tok()});
            names.back().first = ExpectIdent();
        }
        Expect(":");
        const TfsTypeRef type = ParseType();
        TfsExpr *init = nullptr;
        TfsToken initAt = Tok();
        if (IsSym("=")) {
            Next();
            initAt = Tok();
            init = ParseExpr();
        }
        Expect(";");
        for (auto &n : names) {
            TfsExpr *var = nullptr;
            const QString up = n.first.toUpper();
            if (global && !FScope) {
                FUnit->Globals.push_back(fsDefaultValue(type));
                // This address goes into the item, into GlobalInits and into each node that reads
                // the variable. Globals must therefore be a container that does not move its
                // elements when it grows.
                TfsValue *slot = &FUnit->Globals.back();
                FUnit->GlobalInits.push_back({slot, type});
                auto item = std::make_unique<TfsItem>(TfsItem::IVariable);
                item->Name = n.first;
                item->Type = type;
                item->Value = slot;
                FUnit->Symbols.insert(up, item.get());
                FUnit->OwnedItems.push_back(std::move(item));
                auto *g = Node<TfsGlobalVar>(n.second);
                g->Ptr = slot;
                g->Type = type;
                var = g;
            } else {
                // Parameters, and Result in a function, are in the same table, so a local variable
                // that repeats one of them is rejected too.
                if (FScope->Syms.contains(up))
                    Error(QStringLiteral("Identifier redeclared: '%1'").arg(n.first), n.second);
                LocalSym s;
                s.Slot = FScope->NextSlot++;
                s.Type = type;
                FScope->Syms.insert(up, s);
                // Locals pairs a slot with its declared type for the variables the script names.
                // Slots taken by NewLocalTemp are not entered here.
                FScope->Routine->Locals.push_back({s.Slot, type});
                auto *l = Node<TfsLocalVar>(n.second);
                l->Index = s.Slot;
                l->Type = type;
                var = l;
            }
            // With several names the same init node is used in each assignment, so "var a, b:
            // Integer = F;" calls F once for a and once for b.
            if (init && inits)
                inits->push_back(MakeAssign(var, init, initAt));
        }
    }
}

// Reads a type wherever one may stand, including nested element and field types. The tests go by
// the first token, and a subrange has to be recognised before the plain type name, because both
// may start with an identifier.
TfsTypeRef TfsCompiler::ParseType() {
    DepthGuard dg(this);
    // PACKED is accepted and has no effect on the type that is built.
    if (IsWord("PACKED"))
        Next();
    if (IsSym("("))
        return ParseEnumType();
    if (IsWord("RECORD"))
        return ParseRecordType();
    // A subrange ("1..10", "'a'..'z'", "Low..High" of constants) is its base ordinal type.
    if (Tok().Kind == TfsTok::Int || Tok().Kind == TfsTok::Str || IsSym("-") ||
        (Tok().Kind == TfsTok::Ident && Peek().Kind == TfsTok::Sym && Peek().Text == QLatin1String(".."))) {
        const TfsToken at = Tok();
        // ParseSimple is used instead of ParseExpr because it stops before "=". In "const N: 1..10
        // = 5" a full expression would take "10 = 5" as a comparison and leave nothing for the
        // constant.
        const TfsValue lo = ConstValue(ParseSimple(), at);
        Expect("..");
        const TfsToken at2 = Tok();
        const TfsValue hi = ConstValue(ParseSimple(), at2);
        // Both ends must be of one sort, and numbers must not descend: "10..1" is an error while
        // "3..3" is a range of one value. The order is checked for numbers alone.
        if (lo.IsString() != hi.IsString() || (!lo.IsString() && hi.AsInt64() < lo.AsInt64()))
            Error(QStringLiteral("Invalid subrange"), at);
        // A subrange of strings becomes a character type without a range; a numeric one is an Int
        // that remembers its two bounds.
        TfsTypeRef t = kindType(lo.IsString() ? TfsKind::String : TfsKind::Int);
        t.IsChar = lo.IsString();
        if (!lo.IsString()) {
            t.HasRange = true;
            t.RangeLow = lo.AsInt64();
            t.RangeHigh = hi.AsInt64();
        }
        return t;
    }
    if (IsWord("ARRAY")) {
        Next();
        std::vector<std::pair<Int64, Int64>> dims;
        if (IsSym("[")) {
            Next();
            while (true) {
                const TfsToken at = Tok();
                Int64 lo = 0, hi = 0;
                bool known = false;
                TfsTypeRef byType;
                // An index type: an enumeration or a subrange ("array[TColor] of …").
                if (at.Kind == TfsTok::Ident && Peek().Kind == TfsTok::Sym &&
                    (Peek().Text == QLatin1String(",") || Peek().Text == QLatin1String("]")))
                    byType = TypeOfName(at.Text, &known, &at.Upper);
                // With an enumeration of three elements, array[TColor] gets the bounds 0..2. A
                // name of a type without a range takes the other branch, where it fails as a
                // constant expression.
                if (known && byType.HasRange) {
                    Next();
                    lo = byType.RangeLow;
                    hi = byType.RangeHigh;
                } else {
                    lo = ConstValue(ParseSimple(), at).AsInt64();
                    Expect("..");
                    const TfsToken at2 = Tok();
                    hi = ConstValue(ParseSimple(), at2).AsInt64();
                }
                // One dimension may have at most 10000000 elements: 0..9999999 passes and
                // 0..10000000 does not.
                if (hi < lo || hi - lo >= 10000000)
                    Error(QStringLiteral("Invalid array bounds"), at);
                dims.push_back({lo, hi});
                if (IsSym(",")) {
                    Next();
                    continue;
                }
                break;
            }
            Expect("]");
        }
        ExpectWord("OF");
        TfsTypeRef elem;
        // "array of const" leaves the element type at its default, since each element may be of
        // another type.
        if (IsWord("CONST")) {
            Next();
        } else {
            elem = ParseType();
        }
        // Static arrays are allocated whole: their total size is bounded.
        double total = staticCells(elem);
        // The limit also applies to the product of the dimensions. array[1..4000, 1..4000] passes
        // both single checks, but its 16000000 cells are refused here.
        for (auto &d : dims)
            total *= static_cast<double>(d.second - d.first + 1);
        if (total > 10000000)
            Error(QStringLiteral("Invalid array bounds"));
        // No brackets means a dynamic array. Its bounds stay at the defaults of TfsArrayType, and
        // MakeCall tests the Dynamic mark to accept "[a, b]" as an argument.
        if (dims.empty()) {
            TfsTypeRef t = kindType(TfsKind::Array);
            t.Array = std::make_shared<TfsArrayType>();
            t.Array->Element = elem;
            return t;
        }
        // Wraps from the last dimension outwards, so that the first one ends up outermost.
        // array[1..2, 0..4] of Integer first becomes array[0..4] of Integer and then array[1..2]
        // of that, which is why a[i, j] and a[i][j] reach the same element.
        for (size_t i = dims.size(); i-- > 0;) {
            TfsTypeRef t = kindType(TfsKind::Array);
            t.Array = std::make_shared<TfsArrayType>();
            t.Array->Dynamic = false;
            t.Array->Low = dims[i].first;
            t.Array->High = dims[i].second;
            t.Array->Element = elem;
            elem = t;
        }
        return elem;
    }
    // The element type is read and dropped, so all sets share one type. Parsing it still matters:
    // an enumeration written in place declares its constants on the way.
    if (IsWord("SET")) {
        Next();
        ExpectWord("OF");
        ParseType();
        return kindType(TfsKind::Set);
    }
    const TfsToken at = Tok();
    if (at.Kind != TfsTok::Ident)
        Error(QStringLiteral("Type name expected"));
    const QString name = at.Text;
    Next();
    // The length is parsed and ignored; string[20] is treated as an ordinary string.
    if (IsSym("[") && at.Upper == QLatin1String("STRING")) { // string[20]
        Next();
        ParseExpr();
        Expect("]");
    }
    bool known = false;
    TfsTypeRef t = TypeOfName(name, &known, &at.Upper);
    if (!known)
        Error(QStringLiteral("Unknown type: '%1'").arg(name), at);
    return t;
}

// Fills two lists that run in parallel, with params[i] described by types[i]. Without brackets, or
// with empty ones, both stay empty, which ParseRoutine takes as leave to reuse the list of a
// forward declaration.
void TfsCompiler::ParseParams(std::vector<TfsParamInfo> &params, std::vector<TfsTypeRef> &types) {
    if (!IsSym("("))
        return;
    Next();
    if (IsSym(")")) {
        Next();
        return;
    }
    while (true) {
        bool isVar = false, isConst = false;
        if (IsWord("VAR")) {
            isVar = true;
            Next();
        } else if (IsWord("CONST")) {
            isConst = true;
            Next();
        }
        std::vector<QString> names{ExpectIdent()};
        while (IsSym(",")) {
            Next();
            names.push_back(ExpectIdent());
        }
        TfsTypeRef type;
        QString typeName;
        if (IsSym(":")) {
            Next();
            // Only the first token of the type is kept as its name, so a parameter declared "array
            // of Integer" has the TypeName "array". A parameter without a type leaves it empty.
            typeName = Tok().Text;
            type = ParseType();
        }
        TfsValue def;
        bool hasDef = false;
        if (IsSym("=")) {
            Next();
            const TfsToken at = Tok();
            def = ConstValue(ParseExpr(), at);
            hasDef = true;
        }
        for (const QString &n : names) {
            TfsParamInfo p;
            p.Name = n;
            p.TypeName = typeName;
            p.IsVar = isVar;
            p.IsConst = isConst;
            p.HasDefault = hasDef;
            if (hasDef) {
                // fsAssignTyped is given the value to move from, so each name in "a, b: Integer =
                // 1" needs its own copy of def.
                TfsValue v = def;
                fsAssignTyped(p.Default, type, std::move(v));
            }
            params.push_back(p);
            types.push_back(type);
        }
        if (IsSym(";")) {
            Next();
            continue;
        }
        break;
    }
    Expect(")");
}

// Parses a heading with its body, or a heading followed by "forward". It calls itself for nested
// routines; FScope on entry is the enclosing routine's scope, and is null at unit level.
void TfsCompiler::ParseRoutine(bool isFunction) {
    DepthGuard dg(this);
    Scope *parent = FScope; // set for a routine nested in another
    Next();
    const TfsToken at = Tok();
    const QString name = ExpectIdent();
    const QString up = name.toUpper();
    std::vector<TfsParamInfo> params;
    std::vector<TfsTypeRef> types;
    ParseParams(params, types);
    TfsTypeRef result;
    if (isFunction) {
        if (IsSym(":")) {
            Next();
            result = ParseType();
        }
    }
    Expect(";");
    TfsRoutine *r = nullptr;
    auto existing = FUnit->Symbols.find(up);
    if (parent) {
        auto ls = parent->Syms.find(up);
        if (ls != parent->Syms.end()) {
            if (ls.value().K != LocalSym::Routine || ls.value().R->Defined)
                Error(QStringLiteral("Identifier redeclared: '%1'").arg(name), at);
            r = ls.value().R;
            // The body of a forward declaration may leave out its parameters, in which case those
            // of the heading are taken over. A repeated list replaces them.
            if (params.empty() && !r->Params.empty()) {
                params = r->Params;
                types = r->ParamTypes;
            }
        } else {
            auto owned = std::make_unique<TfsRoutine>();
            r = owned.get();
            FProgram->Routines.push_back(std::move(owned));
            // FProgram owns the routine, while the unit holds a plain pointer. ParseProgram walks
            // the unit's list to find forward declarations without a body.
            FUnit->Routines.push_back(r);
            LocalSym s;
            s.K = LocalSym::Routine;
            s.R = r;
            parent->Syms.insert(up, s); // before the body: the routine may call itself
        }
    } else if (existing != FUnit->Symbols.end()) {
        TfsItem *it = existing.value();
        if (it->ItemKind != TfsItem::IRoutine || it->Routine->Defined)
            Error(QStringLiteral("Identifier redeclared: '%1'").arg(name), at);
        r = it->Routine; // the body of a forward declaration
        if (params.empty() && !r->Params.empty()) {
            params = r->Params;
            types = r->ParamTypes;
        }
    } else {
        // Entered into Symbols before the body is parsed, so the routine can call itself and later
        // routines can call it.
        auto owned = std::make_unique<TfsRoutine>();
        r = owned.get();
        FProgram->Routines.push_back(std::move(owned));
        FUnit->Routines.push_back(r);
        auto item = std::make_unique<TfsItem>(TfsItem::IRoutine);
        item->Name = name;
        item->Routine = r;
        FUnit->Symbols.insert(up, item.get());
        FUnit->OwnedItems.push_back(std::move(item));
    }
    // These fields are complete before the body is read, because MakeCall checks a recursive call
    // against Params and takes its type from ResultType.
    r->Name = name;
    r->Unit = FUnit;
    r->IsFunction = isFunction;
    r->Params = params;
    r->ParamTypes = types;
    r->ResultType = result;
    r->Row = at.Row;
    r->Col = at.Col;
    if (IsWord("FORWARD")) {
        Next();
        Expect(";");
        return;
    }
    // Set before the body, so a second routine of the same name is refused. ParseProgram reports
    // the routines that still lack this mark at the end of the unit.
    r->Defined = true;
    // The scope is a local object and FScope points at it during the body, so FScope has to go
    // back to parent before this function returns.
    Scope scope;
    scope.Routine = r;
    scope.Parent = parent;
    // Lays out the frame: parameters from slot 0, then the result, then the link to the enclosing
    // frame for a nested routine, then local variables and temporaries. A nested function with
    // parameters a and b uses 0 and 1 for them, 2 for the result, 3 for the link and 4 for its
    // first local.
    for (size_t i = 0; i < params.size(); ++i) {
        LocalSym s;
        s.K = params[i].IsVar ? LocalSym::RefParam : LocalSym::Var;
        s.Slot = static_cast<int>(i);
        s.Type = types[i];
        scope.Syms.insert(params[i].Name.toUpper(), s);
    }
    scope.NextSlot = static_cast<int>(params.size());
    // A slot is set aside for procedures as well, which keeps the layout the same, though only a
    // function gives it the name Result.
    r->ResultSlot = scope.NextSlot++;
    if (parent)
        r->LinkSlot = scope.NextSlot++;
    if (isFunction) {
        LocalSym s;
        s.Slot = r->ResultSlot;
        s.Type = result;
        scope.Syms.insert(QStringLiteral("RESULT"), s);
        r->Locals.push_back({r->ResultSlot, result});
    }
    r->Locals.clear();
    if (isFunction)
        r->Locals.push_back({r->ResultSlot, result});
    FScope = &scope;
    std::vector<TfsStmt *> inits;
    while (true) {
        if (IsWord("VAR"))
            ParseVarSection(false, &inits);
        else if (IsWord("CONST"))
            ParseConstSection();
        else if (IsWord("TYPE"))
            ParseTypeSection();
        else if (IsWord("PROCEDURE") || IsWord("FUNCTION"))
            ParseRoutine(IsWord("FUNCTION"));
        else
            break;
    }
    const TfsToken bt = Tok();
    ExpectWord("BEGIN");
    TfsBlock *body = ParseStatementList("END");
    ExpectWord("END");
    Expect(";");
    // Initial values of local variables go in front of the first statement, in the order of
    // declaration, so they are assigned anew on each call.
    if (!inits.empty())
        body->List.insert(body->List.begin(), inits.begin(), inits.end());
    body->Row = bt.Row;
    body->Col = bt.Col;
    // A body of one statement is stored without its block. An empty body keeps the block, so Body
    // is not null for a routine that has been defined.
    r->Body = body->List.size() == 1 ? body->List[0] : body;
    // Read after the whole body, because "with" statements and exception handlers take further
    // slots through NewLocalTemp while it is being parsed.
    r->FrameSize = scope.NextSlot;
    FScope = parent;
}

// ---- statements ----

TfsBlock *TfsCompiler::ParseStatementList(const char *end1, const char *end2) {
    // Stops at the closing word without consuming it, since the caller may need to see which of
    // the two ended the list. Empty statements are dropped, and the semicolon before the closing
    // word is optional. An empty list still returns a block.
    TfsBlock *b = Stmt<TfsBlock>(Tok());
    while (true) {
        if (IsWord(end1) || (end2 && IsWord(end2)))
            break;
        if (Tok().Kind == TfsTok::End)
            Error(QStringLiteral("'%1' expected").arg(QString::fromLatin1(end1).toLower()));
        if (TfsStmt *s = ParseStatement())
            b->List.push_back(s);
        if (IsSym(";")) {
            Next();
            continue;
        }
        if (!(IsWord(end1) || (end2 && IsWord(end2))))
            Error(QStringLiteral("';' expected"));
    }
    return b;
}

// Returns null for an empty statement. Callers store that as it is in loops and branches, so
// "while c do ;" yields a loop node whose Body is null.
TfsStmt *TfsCompiler::ParseStatement() {
    DepthGuard dg(this);
    const TfsToken at = Tok();
    if (at.Kind == TfsTok::Sym && at.Text == QLatin1String(";"))
        return nullptr;
    if (at.Kind == TfsTok::Ident) {
        const QString &w = at.Upper;
        if (w == QLatin1String("BEGIN")) {
            Next();
            TfsBlock *b = ParseStatementList("END");
            b->Row = at.Row;
            b->Col = at.Col;
            ExpectWord("END");
            // "begin x := 1 end" becomes the assignment itself, while "begin end" stays an empty
            // block and does not turn into null.
            if (b->List.size() == 1)
                return b->List[0];
            return b;
        }
        // These words belong to an enclosing construct. They are left in place and an empty
        // statement is reported, so "if a then else b" and "a; end" both parse.
        if (w == QLatin1String("END") || w == QLatin1String("UNTIL") || w == QLatin1String("ELSE") ||
            w == QLatin1String("EXCEPT") || w == QLatin1String("FINALLY"))
            return nullptr;
        if (w == QLatin1String("IF"))
            return ParseIf();
        if (w == QLatin1String("WHILE")) {
            Next();
            auto *s = Stmt<TfsWhile>(at);
            s->Cond = ParseExpr();
            ExpectWord("DO");
            s->Body = ParseStatement();
            return s;
        }
        if (w == QLatin1String("REPEAT")) {
            Next();
            auto *s = Stmt<TfsRepeat>(at);
            s->Body = ParseStatementList("UNTIL");
            ExpectWord("UNTIL");
            s->Cond = ParseExpr();
            return s;
        }
        if (w == QLatin1String("FOR"))
            return ParseFor();
        if (w == QLatin1String("CASE"))
            return ParseCase();
        if (w == QLatin1String("TRY"))
            return ParseTry();
        if (w == QLatin1String("WITH"))
            return ParseWith();
        if (w == QLatin1String("RAISE")) {
            Next();
            auto *s = Stmt<TfsRaise>(at);
            // A bare "raise" leaves E null, and the words listed here are the ones that can follow
            // it directly.
            if (!IsSym(";") && !IsWord("END") && !IsWord("ELSE") && !IsWord("EXCEPT") && !IsWord("FINALLY") &&
                !IsWord("UNTIL"))
                s->E = ParseExpr();
            return s;
        }
        if (w == QLatin1String("BREAK") || w == QLatin1String("CONTINUE") || w == QLatin1String("EXIT")) {
            // These three are not reserved. A symbol of that name in the current routine takes
            // precedence, and the word is then parsed as an ordinary name.
            if (!FScope || !FScope->Syms.contains(w)) {
                Next();
                auto *s = Stmt<TfsFlowStmt>(at);
                s->F = w == QLatin1String("BREAK")      ? TfsRunContext::Break
                       : w == QLatin1String("CONTINUE") ? TfsRunContext::Continue
                                                        : TfsRunContext::Exit;
                return s;
            }
        }
    }
    // What remains is an assignment or a call, and both begin with a name, so a statement cannot
    // start with a literal or a bracket.
    if (at.Kind != TfsTok::Ident || reservedWords().contains(at.Upper))
        Error(QStringLiteral("Statement expected"));
    // Assigning to the function's own name sets its result.
    TfsExpr *l = nullptr;
    // The test for ":=" separates the two meanings of the name inside its own body: "Fact := 1"
    // sets the result, and "Fact(n - 1)" is a recursive call. It has to come before
    // ParseDesignator, which would parse both as a call.
    if (FScope && FScope->Routine->IsFunction && at.Upper == FScope->Routine->Name.toUpper() &&
        Peek().Kind == TfsTok::Sym && Peek().Text == QLatin1String(":=")) {
        Next();
        auto *v = Node<TfsLocalVar>(at);
        v->Index = FScope->Routine->ResultSlot;
        v->Type = FScope->Routine->ResultType;
        l = v;
    } else {
        l = ParseDesignator();
    }
    if (IsSym(":=")) {
        Next();
        TfsExpr *r = ParseExpr();
        if (!l->CanAssign())
            Error(QStringLiteral("Left side cannot be assigned to"), at);
        return MakeAssign(l, r, at);
    }
    // Anything that is not assigned to is kept as an expression evaluated for its effect, such as
    // a procedure call.
    auto *s = Stmt<TfsExprStmt>(at);
    s->E = l;
    return s;
}

// Static arrays of the same bounds (recursively), records of the same declaration.
static bool sameShape(const TfsTypeRef &a, const TfsTypeRef &b) {
    // Records match by the identity of their declaration, not by their fields. For arrays the
    // bounds are compared level by level down to the first element that is neither array nor
    // record, and the kinds of those innermost elements are not compared.
    if (fsIsRecord(a) || fsIsRecord(b))
        return a.Array == b.Array;
    if (!fsIsValueArray(a) || !fsIsValueArray(b))
        return fsIsValueArray(a) == fsIsValueArray(b);
    return a.Array->Low == b.Array->Low && a.Array->High == b.Array->High &&
           sameShape(a.Array->Element, b.Array->Element);
}

// A static array or record read where its value would be shared (not a value-array slot) is copied first.
TfsExpr *TfsCompiler::CopiedIfShared(TfsExpr *e, const TfsTypeRef &dest) {
    // With a Variant v and a record r, "v := r" gets a copy node, so that changing r later does
    // not change v. "r2 := r" does not, since the target is itself a record slot.
    if (!fsIsValueArray(e->Type) || fsIsValueArray(dest))
        return e;
    auto *c = Node<TfsValueCopy>(Tok());
    c->A = e;
    c->Type = e->Type;
    return c;
}

// Builds the cheapest statement that fits: append, increment, element store or plain assignment.
// The special forms are recognised by the class of the right-hand node, so a new node class made
// in MakeBinary has to be considered here as well.
TfsStmt *TfsCompiler::MakeAssign(TfsExpr *l, TfsExpr *r, const TfsToken &at) {
    // A static array or record accepts a source of the same shape. Variant and dynamic array
    // sources are let through, because their contents are not known at compile time.
    if (fsIsValueArray(l->Type) && r->Type.Kind != TfsKind::Variant &&
        (r->Type.Kind != TfsKind::Array || (fsIsValueArray(r->Type) && !sameShape(l->Type, r->Type))))
        Error(QStringLiteral("Incompatible types"), at);
    r = CopiedIfShared(r, l->Type);
    if (l->Type.Kind == TfsKind::String && l->VarKey()) {
        // s := s + a + b appends in place; the tail is built first, so a part that names s reads it unchanged.
        auto *c = dynamic_cast<TfsConcat *>(r);
        // VarKey is compared to see that both sides are the same variable. It must be the first
        // part: "s := s + a" becomes an append, but "s := a + s" does not.
        if (c && c->Parts[0].E->VarKey() == l->VarKey()) {
            TfsExpr *tail = c->Parts[1].E;
            // For "s := s + a + b" the parts are s, a, b, and a new chain of a and b is the tail.
            // With two parts the second one is used directly and no chain is needed.
            if (c->Parts.size() > 2) {
                auto *t = NodeA<TfsConcat>(at, c->Parts[1].E, c->Parts[2].E);
                for (size_t i = 3; i < c->Parts.size(); ++i)
                    t->Add(c->Parts[i].E);
                t->Type = c->Type;
                tail = t;
            }
            auto *s = Stmt<TfsAppend>(at);
            s->L = l;
            s->R = tail;
            return s;
        }
    }
    // Turns "i := i + n" and "i := i - n" into an increment in place. Only the left operand is
    // compared, so "i := n + i" remains a plain assignment.
    if (l->Type.Kind == TfsKind::Int && l->VarKey() && r->Type.Kind == TfsKind::Int) {
        if (auto *a = dynamic_cast<TfsIntBin<TfsOpAdd> *>(r)) {
            if (a->L->VarKey() == l->VarKey()) {
                auto *s = Stmt<TfsIncr>(at);
                s->L = l;
                // Marks an increment that was written as an assignment with the variable as first
                // operand. Inc and Dec in ParseDesignator leave it unset.
                s->VariableFirst = true;
                s->LOp = TfsOperand(l);
                s->R = a->R;
                return s;
            }
        }
        if (auto *a = dynamic_cast<TfsIntBin<TfsOpSub> *>(r)) {
            if (a->L->VarKey() == l->VarKey()) {
                auto *s = Stmt<TfsIncr>(at);
                s->L = l;
                s->VariableFirst = true;
                s->LOp = TfsOperand(l);
                s->R = a->R;
                s->Minus = true;
                return s;
            }
        }
        // MakeBinary has already replaced "i - 3" by a node that holds the 3 as a number, so the
        // general forms above do not match it. The number is put back into a constant node: "i :=
        // i - 3" becomes an increment with R = 3 and Minus set.
        auto *addK = dynamic_cast<TfsIntBinK<TfsOpAdd> *>(r);
        auto *subK = dynamic_cast<TfsIntBinK<TfsOpSub> *>(r);
        if ((addK && addK->L->VarKey() == l->VarKey()) || (subK && subK->L->VarKey() == l->VarKey())) {
            auto *s = Stmt<TfsIncr>(at);
            s->L = l;
            s->VariableFirst = true;
            s->LOp = TfsOperand(l);
            auto *k = Node<TfsConstExpr>(at);
            k->V = TfsValue(addK ? addK->K : subK->K);
            k->Type = kindType(TfsKind::Int);
            s->R = k;
            s->Minus = subK != nullptr;
            return s;
        }
    }
    if (auto *e = dynamic_cast<TfsArrayIndex *>(l); e && e->Base->VarKey()) {
        auto *s = Stmt<TfsElementAssign>(at);
        s->L = e;
        s->R = r;
        return s;
    }
    if (l->Type.Kind == TfsKind::Float && l->VarKey() && r->Type.Kind == TfsKind::Float) {
        auto *add = dynamic_cast<TfsFloatBin<TfsFAdd> *>(r);
        auto *sub = dynamic_cast<TfsFloatBin<TfsFSub> *>(r);
        auto *addK = dynamic_cast<TfsFloatBinK<TfsFAdd> *>(r);
        auto *subK = dynamic_cast<TfsFloatBinK<TfsFSub> *>(r);
        // A node has one class, so at most one of the four casts succeeds, and left is the first
        // operand of whichever did. "x := x + 1" for a Double x arrives as addK with K equal to
        // 1.0.
        TfsExpr *left = add ? add->L : sub ? sub->L : addK ? addK->L : subK ? subK->L : nullptr;
        if (left && left->VarKey() == l->VarKey()) {
            auto *s = Stmt<TfsFloatIncr>(at);
            s->L = l;
            s->LOp = TfsOperand(l);
            if (add || sub) {
                s->R = add ? add->R : sub->R;
            } else {
                auto *k = Node<TfsConstExpr>(at);
                k->V = TfsValue(addK ? addK->K : subK->K);
                k->Type = kindType(TfsKind::Float);
                s->R = k;
            }
            s->Minus = sub || subK;
            return s;
        }
    }
    auto *s = Stmt<TfsAssign>(at);
    s->L = l;
    s->R = r;
    return s;
}

TfsStmt *TfsCompiler::ParseIf() {
    const TfsToken at = Tok();
    Next();
    auto *s = Stmt<TfsIf>(at);
    s->Cond = ParseExpr();
    ExpectWord("THEN");
    // The inner statement is parsed first and takes a following "else" for itself, so in "if a
    // then if b then x else y" the "else" belongs to "if b".
    s->Then = ParseStatement();
    if (IsWord("ELSE")) {
        Next();
        s->Else = ParseStatement();
    }
    return s;
}

TfsStmt *TfsCompiler::ParseFor() {
    const TfsToken at = Tok();
    Next();
    auto *s = Stmt<TfsFor>(at);
    const TfsToken vt = Tok();
    s->Var = ParseDesignator();
    // Fields, array elements and properties are refused. The variable may be a local, a global, a
    // "var" parameter or a variable of an enclosing routine.
    if (!dynamic_cast<TfsLocalVar *>(s->Var) && !dynamic_cast<TfsGlobalVar *>(s->Var) &&
        !dynamic_cast<TfsRefParam *>(s->Var) && !dynamic_cast<TfsOuterVar *>(s->Var))
        Error(QStringLiteral("For loop variable must be a simple variable"), vt);
    Expect(":=");
    s->From = ParseExpr();
    if (IsWord("DOWNTO"))
        s->Down = true;
    else if (!IsWord("TO"))
        Error(QStringLiteral("'to' expected"));
    Next();
    s->To = ParseExpr();
    ExpectWord("DO");
    s->Body = ParseStatement();
    return s;
}

// Labels are converted to one common form while parsing, either strings or Int64, so that the
// run-time comparison needs no conversions. IsString says which form it is.
TfsStmt *TfsCompiler::ParseCase() {
    const TfsToken at = Tok();
    Next();
    auto *s = Stmt<TfsCase>(at);
    s->Sel = ParseExpr();
    s->IsString = s->Sel->Type.Kind == TfsKind::String;
    ExpectWord("OF");
    while (!IsWord("END") && !IsWord("ELSE")) {
        if (Tok().Kind == TfsTok::End)
            Error(QStringLiteral("'end' expected"));
        TfsCase::Branch b;
        while (true) {
            const TfsToken lt = Tok();
            // hi stays empty for a single label, and that emptiness is what separates "5:" from
            // "5..9:". ParseSimple is enough, because a label cannot be a comparison.
            TfsValue lo = ConstValue(ParseSimple(), lt), hi;
            if (IsSym("..")) {
                Next();
                const TfsToken ht = Tok();
                hi = ConstValue(ParseSimple(), ht);
            }
            // A Variant selector says nothing about its type in advance, so the first string label
            // switches the statement to string comparison.
            if (lo.IsString() && !s->IsString && s->Sel->Type.Kind == TfsKind::Variant)
                s->IsString = true;
            if (s->IsString) {
                lo = TfsValue(lo.AsString());
                if (!hi.IsEmpty())
                    hi = TfsValue(hi.AsString());
            } else {
                // With an ordinal selector a label of one character stands for its code, so 'A' is
                // stored as 65. Other strings go through AsInt64.
                lo = TfsValue(lo.IsString() && lo.StrData().size() == 1 ? Int64(fsCharCode(lo.StrData()[0]))
                                                                        : lo.AsInt64());
                if (!hi.IsEmpty())
                    hi = TfsValue(hi.IsString() && hi.StrData().size() == 1 ? Int64(fsCharCode(hi.StrData()[0]))
                                                                            : hi.AsInt64());
            }
            b.Ranges.push_back({lo, hi});
            if (IsSym(",")) {
                Next();
                continue;
            }
            break;
        }
        Expect(":");
        b.Body = ParseStatement();
        s->Branches.push_back(std::move(b));
        if (IsSym(";"))
            Next();
        else if (!IsWord("END") && !IsWord("ELSE"))
            Error(QStringLiteral("';' expected"));
    }
    if (!s->IsString && s->Sel->Type.Kind == TfsKind::String)
        s->IsString = true;
    if (s->Sel->Type.IsChar || (!s->IsString && s->Sel->Type.Kind == TfsKind::String)) {
        // case on a Char with ordinal labels
    }
    if (IsWord("ELSE")) {
        Next();
        s->Else = ParseStatementList("END");
    }
    ExpectWord("END");
    return s;
}

// Makes a hidden variable for values that must be kept across statements, such as the object of a
// "with". In a routine it takes a new frame slot, otherwise a new unit global. Slots are not
// reused, so nested constructs cannot overwrite one another.
TfsExpr *TfsCompiler::NewLocalTemp(const TfsTypeRef &t) {
    const TfsToken &at = Tok();
    if (FScope) {
        auto *l = Node<TfsLocalVar>(at);
        l->Index = FScope->NextSlot++;
        l->Type = t;
        return l;
    }
    // As with declared globals, the node keeps the address of the element, so Globals must not
    // move its elements when it grows.
    FUnit->Globals.push_back(TfsValue());
    auto *g = Node<TfsGlobalVar>(at);
    g->Ptr = &FUnit->Globals.back();
    g->Type = t;
    return g;
}

TfsStmt *TfsCompiler::ParseTry() {
    const TfsToken at = Tok();
    Next();
    TfsBlock *body = ParseStatementList("EXCEPT", "FINALLY");
    if (IsWord("FINALLY")) {
        Next();
        auto *s = Stmt<TfsTryFinally>(at);
        s->Body = body;
        s->Finally = ParseStatementList("END");
        ExpectWord("END");
        return s;
    }
    ExpectWord("EXCEPT");
    auto *s = Stmt<TfsTryExcept>(at);
    s->Body = body;
    if (IsWord("ON")) {
        s->HasOn = true;
        while (IsWord("ON")) {
            Next();
            TfsTryExcept::Handler h;
            QString varName;
            TfsToken vt = Tok();
            QString cls = ExpectIdent();
            // "on EFoo do" and "on E: EFoo do" begin alike. The first name is taken as the class
            // until a colon shows that it was the variable.
            if (IsSym(":")) {
                Next();
                varName = cls;
                vt = Tok();
                cls = ExpectIdent();
            }
            TfsClassVariable *k = ClassByName(cls);
            if (!k)
                Error(QStringLiteral("Unknown type: '%1'").arg(cls), vt);
            h.ClassUpper = k->Name();
            ExpectWord("DO");
            LocalSym saved;
            bool hadSaved = false;
            QHash<QString, TfsItem *>::iterator gi;
            std::unique_ptr<TfsItem> tempItem;
            TfsItem *shadowed = nullptr;
            if (!varName.isEmpty()) {
                TfsTypeRef t = kindType(TfsKind::Object);
                t.Class = k;
                h.Var = NewLocalTemp(t);
                const QString up = varName.toUpper();
                if (FScope) {
                    if (FScope->Syms.contains(up)) {
                        // The handler's variable is visible only in its own handler. A symbol it
                        // hides is saved here and put back after the handler's body has been
                        // parsed.
                        saved = FScope->Syms.value(up);
                        hadSaved = true;
                    }
                    LocalSym ls;
                    ls.Slot = static_cast<TfsLocalVar *>(h.Var)->Index;
                    ls.Type = t;
                    FScope->Syms.insert(up, ls);
                } else {
                    tempItem = std::make_unique<TfsItem>(TfsItem::IVariable);
                    tempItem->Name = varName;
                    tempItem->Type = t;
                    // The item points at the storage of the temporary. Nodes take this address and
                    // not the item, so they stay valid after the name has been removed from
                    // Symbols.
                    tempItem->Value = static_cast<TfsGlobalVar *>(h.Var)->Ptr;
                    shadowed = FUnit->Symbols.value(up, nullptr);
                    FUnit->Symbols.insert(up, tempItem.get());
                }
            }
            h.Body = ParseStatement();
            if (!varName.isEmpty()) {
                const QString up = varName.toUpper();
                if (FScope) {
                    if (hadSaved)
                        FScope->Syms.insert(up, saved);
                    else
                        FScope->Syms.remove(up);
                } else {
                    if (shadowed)
                        FUnit->Symbols.insert(up, shadowed);
                    else
                        FUnit->Symbols.remove(up);
                    // Given to the unit instead of being destroyed with the loop pass, so the item
                    // lasts as long as the other symbols of the unit.
                    FUnit->OwnedItems.push_back(std::move(tempItem));
                }
            }
            s->Handlers.push_back(h);
            if (IsSym(";"))
                Next();
        }
        if (IsWord("ELSE")) {
            Next();
            s->Else = ParseStatementList("END");
        }
    } else {
        // A plain "except" is stored as one handler without a class or variable. HasOn stays
        // false, which tells it apart from a list of "on" handlers.
        TfsTryExcept::Handler h;
        h.Body = ParseStatementList("END");
        s->Handlers.push_back(h);
    }
    ExpectWord("END");
    return s;
}

// Entries are pushed as they are parsed, so in "with a, b do" the name b may already be a member
// of a. ParseDesignator searches them from the last to the first, which lets the innermost object
// win.
TfsStmt *TfsCompiler::ParseWith() {
    const TfsToken at = Tok();
    Next();
    auto *b = Stmt<TfsBlock>(at);
    size_t pushed = 0;
    while (true) {
        const TfsToken et = Tok();
        TfsExpr *e = ParseExpr();
        if (fsIsRecord(e->Type) && e->CanAssign()) {
            // The record variable itself, not a copy: its fields are assigned in place.
            FWith.push_back({e, e->Type});
            ++pushed;
            if (IsSym(",")) {
                Next();
                continue;
            }
            break;
        }
        // Other values are evaluated once into a temporary, ahead of the body. Without it "with
        // F(x) do" would call F again for each member that the body names.
        TfsExpr *tmp = NewLocalTemp(e->Type);
        auto *as = Stmt<TfsAssign>(et);
        as->L = tmp;
        as->R = e;
        b->List.push_back(as);
        FWith.push_back({tmp, e->Type});
        ++pushed;
        if (IsSym(",")) {
            Next();
            continue;
        }
        break;
    }
    ExpectWord("DO");
    if (TfsStmt *body = ParseStatement())
        b->List.push_back(body);
    // Removes exactly the entries this statement added and leaves those of outer "with" statements
    // open.
    FWith.resize(FWith.size() - pushed);
    return b;
}

// ---- expressions ----

TfsExpr *TfsCompiler::Fold(TfsExpr *e) {
    if (e->IsConstant())
        return e;
    return e;
}

static bool isRelOp(const TfsToken &t, TfsOp &op) {
    // op is written only when the result is true, so the caller must not read it otherwise.
    if (t.Kind != TfsTok::Sym)
        return false;
    if (t.Text == QLatin1String("="))
        op = TfsOp::Eq;
    else if (t.Text == QLatin1String("<>"))
        op = TfsOp::Ne;
    else if (t.Text == QLatin1String("<"))
        op = TfsOp::Lt;
    else if (t.Text == QLatin1String(">"))
        op = TfsOp::Gt;
    else if (t.Text == QLatin1String("<="))
        op = TfsOp::Le;
    else if (t.Text == QLatin1String(">="))
        op = TfsOp::Ge;
    else
        return false;
    return true;
}

// Comparisons, "in" and "is" bind weakest and group from the left. As "and" is read in ParseTerm,
// "x > 1 and y < 5" means (x > (1 and y)) < 5, and a script needs brackets around the two
// comparisons.
TfsExpr *TfsCompiler::ParseExpr() {
    DepthGuard dg(this);
    TfsExpr *l = ParseSimple();
    while (true) {
        const TfsToken at = Tok();
        TfsOp op;
        if (isRelOp(at, op)) {
            Next();
            l = MakeBinary(op, l, ParseSimple(), at);
        } else if (IsWord("IN")) {
            Next();
            TfsExpr *r = ParseSimple();
            auto *n = NodeA<TfsInExpr>(at, l, r);
            // A set of flag constants is held as an Int and not as a set value, as ParseSetLiteral
            // shows, so the node is told whether the left operand is such a flag.
            n->FlagBits = l->Type.Flags;
            n->Type = kindType(TfsKind::Bool);
            l = n;
        } else if (IsWord("IS")) {
            Next();
            const TfsToken ct = Tok();
            const QString cls = ExpectIdent();
            TfsClassVariable *k = ClassByName(cls);
            if (!k)
                Error(QStringLiteral("Unknown type: '%1'").arg(cls), ct);
            auto *n = Node<TfsIsExpr>(at);
            n->Obj = l;
            n->Class = k;
            n->Type = kindType(TfsKind::Bool);
            l = n;
        } else {
            return l;
        }
    }
}

// Middle level of precedence, with "or" and "xor" on the same footing as "+" and "-". It is also
// the entry for constants that may be followed by "=" or "..", which it leaves untouched.
TfsExpr *TfsCompiler::ParseSimple() {
    DepthGuard dg(this);
    TfsExpr *l = ParseTerm();
    while (true) {
        const TfsToken at = Tok();
        if (IsSym("+")) {
            Next();
            l = MakeBinary(TfsOp::Add, l, ParseTerm(), at);
        } else if (IsSym("-")) {
            Next();
            l = MakeBinary(TfsOp::Sub, l, ParseTerm(), at);
        } else if (IsWord("OR")) {
            Next();
            l = MakeBinary(TfsOp::Or, l, ParseTerm(), at);
        } else if (IsWord("XOR")) {
            Next();
            l = MakeBinary(TfsOp::Xor, l, ParseTerm(), at);
        } else {
            return l;
        }
    }
}

// Highest level of binary operators. They group from the left, so "a - b * c" multiplies first,
// and "a div b * c" divides before it multiplies.
TfsExpr *TfsCompiler::ParseTerm() {
    DepthGuard dg(this);
    TfsExpr *l = ParseFactor();
    while (true) {
        const TfsToken at = Tok();
        TfsOp op;
        if (IsSym("*"))
            op = TfsOp::Mul;
        else if (IsSym("/"))
            op = TfsOp::Div;
        else if (IsWord("DIV"))
            op = TfsOp::IntDiv;
        else if (IsWord("MOD"))
            op = TfsOp::Mod;
        else if (IsWord("AND"))
            op = TfsOp::And;
        else if (IsWord("SHL"))
            op = TfsOp::Shl;
        else if (IsWord("SHR"))
            op = TfsOp::Shr;
        else if (IsWord("AS")) {
            Next();
            const TfsToken ct = Tok();
            const QString cls = ExpectIdent();
            TfsClassVariable *k = ClassByName(cls);
            if (!k)
                Error(QStringLiteral("Unknown type: '%1'").arg(cls), ct);
            auto *n = Node<TfsIsExpr>(at);
            n->Obj = l;
            n->Class = k;
            n->AsCast = true;
            n->Type = kindType(TfsKind::Object);
            n->Type.Class = k;
            // The cast node carries the class in its type, so members written after it are
            // resolved at compile time. ParsePostfix has to be called here, because the loop
            // itself handles operators alone.
            l = ParsePostfix(n);
            continue;
        } else
            return l;
        Next();
        l = MakeBinary(op, l, ParseFactor(), at);
    }
}

// Chooses the node by the static types of both operands. If no typed node fits, n stays null and
// the operation is left to TfsVariantBin, which works on run-time values. After that a constant
// right operand may be built into the node, and an operation on two constants is computed at once.
TfsExpr *TfsCompiler::MakeBinary(TfsOp op, TfsExpr *l, TfsExpr *r, const TfsToken &at) {
    const TfsTypeRef &a = l->Type, &b = r->Type;
    const bool ints = a.Kind == TfsKind::Int && b.Kind == TfsKind::Int;
    const bool nums = isNumeric(a) && isNumeric(b);
    const bool strs = a.Kind == TfsKind::String && b.Kind == TfsKind::String;
    const bool bools = a.Kind == TfsKind::Bool && b.Kind == TfsKind::Bool;
    const bool sets = a.Kind == TfsKind::Set || b.Kind == TfsKind::Set;
    TfsExpr *n = nullptr;
    TfsKind rk = TfsKind::Variant;
    switch (op) {
    case TfsOp::Add:
    case TfsOp::Sub:
    case TfsOp::Mul:
        if (sets) {
            n = NodeA<TfsSetOp>(at, op, l, r);
            rk = TfsKind::Set;
        } else if (ints) {
            if (op == TfsOp::Add)
                n = NodeA<TfsIntBin<TfsOpAdd>>(at, l, r);
            else if (op == TfsOp::Sub)
                n = NodeA<TfsIntBin<TfsOpSub>>(at, l, r);
            else
                n = NodeA<TfsIntBin<TfsOpMul>>(at, l, r);
            rk = TfsKind::Int;
        } else if (nums) {
            if (op == TfsOp::Add)
                n = NodeA<TfsFloatBin<TfsFAdd>>(at, l, r);
            else if (op == TfsOp::Sub)
                n = NodeA<TfsFloatBin<TfsFSub>>(at, l, r);
            else
                n = NodeA<TfsFloatBin<TfsFMul>>(at, l, r);
            rk = TfsKind::Float;
        } else if (op == TfsOp::Add && strs) {
            // a chain of concatenations is one node
            if (auto *chain = dynamic_cast<TfsConcat *>(l)) {
                // The existing chain is extended and returned, so "a + b + c" is one node with
                // three parts instead of two nested ones. It already has its type, which is why
                // the rest of the function can be skipped.
                chain->Add(r);
                return chain;
            }
            n = NodeA<TfsConcat>(at, l, r);
            rk = TfsKind::String;
        }
        break;
    case TfsOp::Div:
        // "/" yields Float even for two integers, so 6 / 3 is 2.0. "div" is the integer form.
        if (nums) {
            n = NodeA<TfsFloatBin<TfsFDiv>>(at, l, r);
            rk = TfsKind::Float;
        }
        break;
    case TfsOp::IntDiv:
    case TfsOp::Mod:
    case TfsOp::Shl:
    case TfsOp::Shr:
        if (ints) {
            if (op == TfsOp::IntDiv)
                n = NodeA<TfsIntBin<TfsOpIDiv>>(at, l, r);
            else if (op == TfsOp::Mod)
                n = NodeA<TfsIntBin<TfsOpMod>>(at, l, r);
            else if (op == TfsOp::Shl)
                n = NodeA<TfsIntBin<TfsOpShl>>(at, l, r);
            else
                n = NodeA<TfsIntBin<TfsOpShr>>(at, l, r);
            rk = TfsKind::Int;
        }
        break;
    case TfsOp::And:
    case TfsOp::Or:
    case TfsOp::Xor:
        // The same words mean logic for two Bool operands and bit operations for two Int operands:
        // 6 and 3 is 2.
        if (bools) {
            if (op == TfsOp::And)
                n = NodeA<TfsBoolAnd>(at, l, r);
            else if (op == TfsOp::Or)
                n = NodeA<TfsBoolOr>(at, l, r);
            else
                n = NodeA<TfsBoolXor>(at, l, r);
            rk = TfsKind::Bool;
        } else if (ints) {
            if (op == TfsOp::And)
                n = NodeA<TfsIntBin<TfsOpBAnd>>(at, l, r);
            else if (op == TfsOp::Or)
                n = NodeA<TfsIntBin<TfsOpBOr>>(at, l, r);
            else
                n = NodeA<TfsIntBin<TfsOpBXor>>(at, l, r);
            rk = TfsKind::Int;
        }
        break;
    default: // comparisons
        rk = TfsKind::Bool;
        if (sets)
            n = NodeA<TfsSetOp>(at, op, l, r);
        else if (ints || (bools)) {
            // Bool operands share these nodes with Int, comparing as whole numbers.
            switch (op) {
            case TfsOp::Eq: n = NodeA<TfsIntCmp<TfsOp::Eq>>(at, l, r); break;
            case TfsOp::Ne: n = NodeA<TfsIntCmp<TfsOp::Ne>>(at, l, r); break;
            case TfsOp::Lt: n = NodeA<TfsIntCmp<TfsOp::Lt>>(at, l, r); break;
            case TfsOp::Gt: n = NodeA<TfsIntCmp<TfsOp::Gt>>(at, l, r); break;
            case TfsOp::Le: n = NodeA<TfsIntCmp<TfsOp::Le>>(at, l, r); break;
            default: n = NodeA<TfsIntCmp<TfsOp::Ge>>(at, l, r); break;
            }
        } else if (nums)
            n = NodeA<TfsFloatCmp>(at, op, l, r);
        else if (strs)
            n = NodeA<TfsStrCmp>(at, op, l, r);
        break;
    }
    if (!n) {
        // Relies on the order of TfsOp, in which the comparisons start at Eq. Combinations that
        // cannot work are refused now, such as True + 1 or an array added to a number; what is
        // left, like a string times a number, is decided at run time.
        if (op < TfsOp::Eq && ((a.Kind == TfsKind::Bool && isNumeric(b)) || (b.Kind == TfsKind::Bool && isNumeric(a)) ||
                               (a.Kind == TfsKind::Array && b.Kind != TfsKind::Variant) ||
                               (b.Kind == TfsKind::Array && a.Kind != TfsKind::Variant)))
            Error(QStringLiteral("Incompatible types"), at);
        n = NodeA<TfsVariantBin>(at, op, l, r);
        if (op >= TfsOp::Eq)
            rk = TfsKind::Bool;
    }
    // Replaces the node by one that holds the right operand as a plain number, so "i + 1" does not
    // evaluate a child node for the 1. A constant left operand is excluded because the whole
    // expression is then folded further down. Operations without such a form keep the node made
    // above.
    if (rk == TfsKind::Int && ints && !l->IsConstant() && r->IsConstant() && !a.Flags) {
        const Int64 k = r->EvalInt(FScript->Context());
        // Zero and -1 stay with the general node. In C++ integer division by zero is undefined,
        // and so is dividing the lowest Int64 by -1.
        const bool divisor = k != 0 && k != -1;
        if (op == TfsOp::Add)
            n = NodeA<TfsIntBinK<TfsOpAdd>>(at, l, k);
        else if (op == TfsOp::Sub)
            n = NodeA<TfsIntBinK<TfsOpSub>>(at, l, k);
        else if (op == TfsOp::Mul)
            n = NodeA<TfsIntBinK<TfsOpMul>>(at, l, k);
        else if (op == TfsOp::IntDiv && divisor)
            n = NodeA<TfsIntBinK<TfsOpIDiv>>(at, l, k);
        else if (op == TfsOp::Mod && divisor)
            n = NodeA<TfsIntBinK<TfsOpMod>>(at, l, k);
    }
    // The left operand may be an Int here: in "i * 2.5" the result type is Float, and the constant
    // is read as a double in either case.
    if (rk == TfsKind::Float && !l->IsConstant() && r->IsConstant()) {
        const double k = r->EvalFloat(FScript->Context());
        if (op == TfsOp::Add)
            n = NodeA<TfsFloatBinK<TfsFAdd>>(at, l, k);
        else if (op == TfsOp::Sub)
            n = NodeA<TfsFloatBinK<TfsFSub>>(at, l, k);
        else if (op == TfsOp::Mul)
            n = NodeA<TfsFloatBinK<TfsFMul>>(at, l, k);
        else if (op == TfsOp::Div && k != 0)
            n = NodeA<TfsFloatBinK<TfsFDiv>>(at, l, k);
    }
    n->Type = kindType(rk);
    // A sum of two flag values remains a flag value, so "[a] + [b]" can still be tested with "in".
    if (op == TfsOp::Add && a.Flags && b.Flags)
        n->Type.Flags = true;
    // Folds by running the finished node, so compile-time and run-time results come from the same
    // code. In "2 + 3 * 4" the product has already become 12 when the sum is built, and the sum
    // becomes 14.
    if (l->IsConstant() && r->IsConstant()) {
        auto *k = Node<TfsConstExpr>(at);
        try {
            k->V = n->Eval(FScript->Context());
        } catch (const Exception &e) {
            // An exception raised by the calculation turns into a compile error at the operator.
            Error(e.Message(), at);
        }
        k->Type = n->Type;
        return k;
    }
    return n;
}

// "[]" passes through both loops without an item and ends as a constant empty set, because
// allConst starts as true.
TfsExpr *TfsCompiler::ParseSetLiteral() {
    const TfsToken at = Tok();
    Next();
    std::vector<std::pair<TfsExpr *, TfsExpr *>> items;
    bool flags = false;
    while (!IsSym("]")) {
        TfsExpr *a = ParseExpr(), *b = nullptr;
        if (a->Type.Flags)
            flags = true;
        if (IsSym("..")) {
            Next();
            b = ParseExpr();
        }
        items.push_back({a, b});
        if (IsSym(",")) {
            Next();
            continue;
        }
        if (!IsSym("]"))
            Error(QStringLiteral("']' expected"));
    }
    Next();
    // One flag among the items is enough to make the whole literal an Int with the flag mark. That
    // form is built by its own node and is not folded here.
    if (flags) {
        auto *f = Node<TfsFlagsLiteral>(at);
        for (auto &i : items)
            f->Items.push_back(i.first);
        f->Type = kindType(TfsKind::Int);
        f->Type.Flags = true;
        return f;
    }
    auto *s = Node<TfsSetLiteral>(at);
    s->Items = items;
    s->Type = kindType(TfsKind::Set);
    bool allConst = true;
    for (auto &i : items)
        allConst = allConst && i.first->IsConstant() && (!i.second || i.second->IsConstant());
    // A set of constants is evaluated once now and not each time the expression runs, and it also
    // becomes usable where a constant is required.
    if (allConst) {
        auto *k = Node<TfsConstExpr>(at);
        k->V = s->Eval(FScript->Context());
        k->Type = s->Type;
        return k;
    }
    return s;
}

// Reads a literal, a bracketed expression, a set, a sign, "not" or a name. The unary operators
// call ParseFactor again and so bind tighter than any binary operator.
TfsExpr *TfsCompiler::ParseFactor() {
    DepthGuard dg(this);
    const TfsToken at = Tok();
    switch (at.Kind) {
    case TfsTok::Int: {
        Next();
        auto *k = Node<TfsConstExpr>(at);
        k->V = TfsValue(at.IntVal);
        k->Type = kindType(TfsKind::Int);
        return k;
    }
    case TfsTok::Float: {
        Next();
        auto *k = Node<TfsConstExpr>(at);
        k->V = TfsValue(at.FloatVal);
        k->Type = kindType(TfsKind::Float);
        return k;
    }
    case TfsTok::Str: {
        Next();
        auto *k = Node<TfsConstExpr>(at);
        k->V = TfsValue(at.Text);
        k->Type = kindType(TfsKind::String);
        // A literal of exactly one character counts as a Char; an empty or longer one is a plain
        // string.
        k->Type.IsChar = at.Text.size() == 1;
        return ParsePostfix(k);
    }
    case TfsTok::Sym:
        if (at.Text == QLatin1String("(")) {
            Next();
            TfsExpr *e = ParseExpr();
            Expect(")");
            return ParsePostfix(e);
        }
        if (at.Text == QLatin1String("[")) {
            return ParseSetLiteral();
        }
        // The sign belongs to the factor, so "-a * b" is (-a) * b. A plus sign returns its operand
        // unchanged.
        if (at.Text == QLatin1String("-") || at.Text == QLatin1String("+")) {
            Next();
            TfsExpr *a = ParseFactor();
            if (at.Text == QLatin1String("+"))
                return a;
            // Negative literals must be constants themselves, or "-5" could not be used as an
            // array bound or a case label.
            if (a->IsConstant()) {
                auto *k = Node<TfsConstExpr>(at);
                k->V = fsVariantNeg(static_cast<TfsConstExpr *>(a)->V);
                k->Type = a->Type;
                return k;
            }
            auto *u = NodeA<TfsUnary>(at, a->Type.Kind == TfsKind::Int     ? TfsUnary::NegInt
                                          : a->Type.Kind == TfsKind::Float ? TfsUnary::NegFloat
                                                                           : TfsUnary::NegVar,
                                      a);
            u->Type = a->Type.Kind == TfsKind::Int || a->Type.Kind == TfsKind::Float ? kindType(a->Type.Kind)
                                                                                     : kindType(TfsKind::Variant);
            return u;
        }
        Error(QStringLiteral("Expression expected"));
    case TfsTok::Ident:
        // As "not" takes just one factor, "not a = b" is (not a) = b. It is logical for Bool,
        // bitwise for Int, and left to run time for other types.
        if (at.Upper == QLatin1String("NOT")) {
            Next();
            TfsExpr *a = ParseFactor();
            auto *u = NodeA<TfsUnary>(at, a->Type.Kind == TfsKind::Bool  ? TfsUnary::NotBool
                                          : a->Type.Kind == TfsKind::Int ? TfsUnary::NotInt
                                                                         : TfsUnary::NotVar,
                                      a);
            u->Type = a->Type.Kind == TfsKind::Bool || a->Type.Kind == TfsKind::Int ? kindType(a->Type.Kind)
                                                                                    : kindType(TfsKind::Variant);
            if (a->IsConstant()) {
                auto *k = Node<TfsConstExpr>(at);
                k->V = u->Eval(FScript->Context());
                k->Type = u->Type;
                return k;
            }
            return u;
        }
        if (at.Upper == QLatin1String("NIL")) {
            Next();
            auto *k = Node<TfsConstExpr>(at);
            // nil is a Variant that holds a null object, so comparing it with an object finds no
            // typed node in MakeBinary and is done on run-time values.
            k->V = TfsValue::Object(nullptr);
            k->Type = kindType(TfsKind::Variant);
            return k;
        }
        if (at.Upper == QLatin1String("TRUE") || at.Upper == QLatin1String("FALSE")) {
            Next();
            auto *k = Node<TfsConstExpr>(at);
            k->V = TfsValue(at.Upper == QLatin1String("TRUE"));
            k->Type = kindType(TfsKind::Bool);
            return k;
        }
        if (reservedWords().contains(at.Upper))
            Error(QStringLiteral("Expression expected"));
        return ParseDesignator();
    default: Error(QStringLiteral("Expression expected"));
    }
}

// [a, b, c] passed to an open array parameter builds an array of its values.
struct TfsArrayLiteral : TfsExpr {
    std::vector<TfsExpr *> Items;
    // Makes a new array at each evaluation, so a callee that keeps or changes it does not affect
    // the next call.
    TfsValue Eval(TfsRunContext &c) override {
        auto d = std::make_shared<TfsArrayData>();
        d->Items().reserve(Items.size());
        for (TfsExpr *e : Items)
            d->Items().push_back(e->Eval(c));
        return TfsValue::Array(std::move(d));
    }
};

TfsExpr *TfsCompiler::ParseArrayLiteral() {
    // The cursor stands on "[", which ParseArgs skips as the opening bracket.
    auto *a = Node<TfsArrayLiteral>(Tok());
    a->Items = ParseArgs("]");
    a->Type = kindType(TfsKind::Variant);
    return a;
}

// The current token must be the opening bracket; it is skipped without a check. openArray, if
// given, says for an argument index whether a "[" there starts an array literal instead of a set.
std::vector<TfsExpr *> TfsCompiler::ParseArgs(const char *close, const std::function<bool(size_t)> &openArray) {
    std::vector<TfsExpr *> args;
    Next(); // the opening bracket
    if (IsSym(close)) {
        Next();
        return args;
    }
    // Collected locally because an argument may itself contain a call, whose ParseArgs overwrites
    // FArgPos. Assigning at the very end makes FArgPos describe this call and not the last inner
    // one. With an empty argument list it is left untouched.
    std::vector<std::pair<int, int>> pos;
    while (true) {
        pos.push_back({Tok().Row, Tok().Col});
        if (openArray && IsSym("[") && openArray(args.size())) {
            TfsExpr *a = ParseArrayLiteral();
            if (IsSym(",") || IsSym(close)) {
                args.push_back(a);
            } else {
                args.push_back(ParseExpr()); // unreachable in practice: literal followed by an operator
            }
        } else
        args.push_back(ParseExpr());
        if (IsSym(",")) {
            Next();
            continue;
        }
        break;
    }
    Expect(close);
    FArgPos = pos;
    return args;
}

// Brackets may be left out of a call without arguments. The argument positions in FArgPos belong
// to the ParseArgs call made here, so they have to be used before anything else is parsed.
TfsExpr *TfsCompiler::MakeCall(TfsRoutine *r, const TfsToken &at) {
    auto *c = Node<TfsCallRoutine>(at);
    c->R = r;
    if (IsSym("("))
        c->Args = ParseArgs(")", [r](size_t i) {
            return i < r->ParamTypes.size() && r->ParamTypes[i].Kind == TfsKind::Array && r->ParamTypes[i].Array &&
                   r->ParamTypes[i].Array->Dynamic;
        });
    if (c->Args.size() > r->Params.size())
        Error(QStringLiteral("Too many actual parameters"), at);
    // Arguments left out at the end are accepted when the parameter has a default. Args is not
    // extended then, so the call node has fewer arguments than the routine has parameters.
    for (size_t i = 0; i < r->Params.size(); ++i) {
        if (i >= c->Args.size()) {
            if (!r->Params[i].HasDefault)
                Error(QStringLiteral("Not enough actual parameters"), at);
        } else if (r->Params[i].IsVar && !c->Args[i]->CanAssign()) {
            // Points at the argument itself, which in a long call is easier to find than the
            // routine's name.
            Error(QStringLiteral("Variable required"),
                  TfsToken{TfsTok::End, {}, {}, 0, 0, FArgPos[i].first, FArgPos[i].second});
        } else if (!r->Params[i].IsVar && !r->Params[i].IsConst) {
            // A value parameter must not share an array or record with the caller, or a change in
            // the routine would show outside. "const" parameters skip the copy.
            c->Args[i] = CopiedIfShared(c->Args[i], r->ParamTypes[i]);
        }
    }
    c->Type = r->IsFunction ? r->ResultType : kindType(TfsKind::Void);
    if (!r->IsFunction)
        c->Type = kindType(TfsKind::Variant);
    return c;
}

namespace {

// Typed forms of the standard functions that string-heavy scripts call most: the same results as the library
// routines (which they call for anything but the plain cases), without the argument frame.
struct TfsStdLength : TfsExpr {
    TfsExpr *Arg = nullptr;
    TfsItem *M = nullptr;
    // Follows references to the stored value and measures strings and arrays where they are,
    // without copying them. Values of other types go to the library routine, so its rules hold for
    // them.
    Int64 LengthOf(const TfsValue *v) const {
        while (v->Type() == TfsVarType::Ref)
            v = v->RefTarget();
        if (v->Type() == TfsVarType::String)
            return v->StrData().size();
        if (const TfsArrayData *d = v->ArrayData())
            return static_cast<Int64>(d->Size());
        TfsValue arg = *v;
        TfsParams p(&arg, 1);
        return M->Direct(p).AsInt64();
    }
    bool Peeks = false; // the argument hands out strings it keeps (a string list's lines)
    Int64 EvalInt(TfsRunContext &c) override {
        if (!Peeks)
            if (const TfsValue *r = Arg->Ref(c))
                return LengthOf(r);
        // PeekStr either returns the address of a string or returns null and leaves the value in
        // v, so v is used only in the second case.
        TfsValue v;
        if (const QString *s = Arg->PeekStr(c, v))
            return s->size();
        return LengthOf(&v);
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalInt(c)); }
    double EvalFloat(TfsRunContext &c) override { return static_cast<double>(EvalInt(c)); }
};

// The text of a string argument: read in place where it is stored (valid until the program goes on), else
// converted into Own.
inline const QString &argText(TfsRunContext &c, TfsExpr *e, QString &Own) {
    // Own must live at least as long as the returned reference, which may refer to it. That is why
    // callers declare it next to the place of use.
    TfsValue tmp;
    if (const QString *s = e->PeekStr(c, tmp))
        return *s;
    const TfsValue *v = &tmp;
    while (v->Type() == TfsVarType::Ref)
        v = v->RefTarget();
    Own = v->Type() == TfsVarType::String ? v->StrData() : v->AsString();
    return Own;
}

// High of an array or string held in a variable, read in place.
struct TfsStdHigh : TfsExpr {
    TfsExpr *Arg = nullptr;
    TfsItem *M = nullptr;
    Int64 EvalInt(TfsRunContext &c) override {
        if (const TfsValue *v = Arg->Ref(c)) {
            while (v->Type() == TfsVarType::Ref)
                v = v->RefTarget();
            // For array[5..7] this is 5 + 3 - 1 = 7. An empty array that starts at 0 gives -1, so
            // a loop from 0 to High does not run.
            if (const TfsArrayData *d = v->ArrayData())
                return d->Low + static_cast<Int64>(d->Size()) - 1;
            TfsValue arg = *v;
            TfsParams p(&arg, 1);
            return M->Direct(p).AsInt64();
        }
        TfsValue arg = Arg->Eval(c);
        TfsParams p(&arg, 1);
        return M->Direct(p).AsInt64();
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalInt(c)); }
    double EvalFloat(TfsRunContext &c) override { return static_cast<double>(EvalInt(c)); }
};

// Copy with positions counted from 1. EvalStr returns a new string and StrInto writes into a
// target that may have a buffer to reuse; both have to apply the same rules for From and Count.
struct TfsStdCopy : TfsExpr {
    TfsExpr *S = nullptr, *From = nullptr, *Count = nullptr;
    QString EvalStr(TfsRunContext &c) override {
        // The numbers are evaluated before the text, because the text is read in place and a
        // function called for a number could change the variable that holds it.
        Int64 from = From->EvalInt(c);
        const Int64 count = Count->EvalInt(c);
        QString own;
        const QString &s = argText(c, S, own);
        // A start before the first character is moved to 1 without shortening the count, so
        // Copy('abcdef', -2, 3) gives 'abc'.
        if (from < 1)
            from = 1;
        if (from > s.size() || count <= 0)
            return QString();
        // Copy('hello', 2, 3) takes mid(1, 3), which is 'ell'. Limiting the count to the text's
        // length keeps a huge count within qsizetype, and mid stops at the end of the text by
        // itself.
        return s.mid(static_cast<qsizetype>(from - 1), static_cast<qsizetype>(std::min<Int64>(count, s.size())));
    }
    void StrInto(TfsRunContext &c, TfsValue &Dest) override {
        Int64 from = From->EvalInt(c);
        const Int64 count = Count->EvalInt(c);
        QString own;
        const QString &s = argText(c, S, own);
        if (from < 1)
            from = 1;
        if (from > s.size() || count <= 0) {
            Dest.SetString(QString());
            return;
        }
        const qsizetype at = static_cast<qsizetype>(from - 1);
        // The length must be exact here because it sizes a memcpy. Copy('hello', 4, 10) has at = 3
        // and len = min(10, 2) = 2, giving 'lo'.
        const qsizetype len = static_cast<qsizetype>(std::min<Int64>(count, s.size() - at));
        // Written into the target's own buffer unless that buffer is the text being copied.
        QString *out = Dest.ReusableStr(len);
        if (out && out->constData() != s.constData()) {
            out->resize(len);
            std::memcpy(out->data(), s.constData() + at, static_cast<size_t>(len) * sizeof(QChar));
            return;
        }
        Dest.SetString(s.mid(at, len));
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalStr(c)); }
};

struct TfsStdPos : TfsExpr {
    TfsExpr *Sub = nullptr, *S = nullptr;
    Int64 EvalInt(TfsRunContext &c) override {
        // The searched text is evaluated second, so it may change what the first argument read in place
        // (a function that assigns the variable): only a literal is read where it stands.
        QString ownSub, ownS;
        const QString *sub;
        if (Sub->IsConstant()) {
            sub = &argText(c, Sub, ownSub);
        } else {
            // The QString copy shares its data until one side is changed, so it is cheap and still
            // keeps the old text if the variable is assigned in the meantime.
            ownSub = argText(c, Sub, ownSub);
            sub = &ownSub;
        }
        const QString &s = argText(c, S, ownS);
        // Needed because indexOf finds an empty string at 0, which would be reported as position
        // 1.
        if (sub->isEmpty())
            return 0;
        // Turns the index into a position from 1; "not found" is -1 and so becomes 0.
        return s.indexOf(*sub) + 1;
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalInt(c)); }
    double EvalFloat(TfsRunContext &c) override { return static_cast<double>(EvalInt(c)); }
};

} // namespace

// A call of a standard function that has a typed form becomes that form.
TfsExpr *TfsCompiler::StdFastPath(TfsCallMethod *call, const TfsToken &at) {
    // Returns the call itself when no typed form applies, so the caller can use the result either
    // way. ParseDesignator calls this for registered methods alone, so a script routine that is
    // itself named Length is left as it is. The number of arguments is checked again for each
    // form, because the forms read a fixed number of them.
    TfsItem *m = call->M;
    if (!m->Direct)
        return call;
    const auto &a = call->Args;
    const QString &up = m->Upper;
    if (up == QLatin1String("LENGTH") && a.size() == 1) {
        auto *e = Node<TfsStdLength>(at);
        e->Arg = a[0];
        e->M = m;
        // A member expression sets Peeks, which makes EvalInt skip Ref and ask for the string
        // through PeekStr.
        e->Peeks = dynamic_cast<TfsMemberExpr *>(a[0]) != nullptr;
        e->Type = call->Type;
        return e;
    }
    if (up == QLatin1String("COPY") && a.size() == 3) {
        auto *e = Node<TfsStdCopy>(at);
        e->S = a[0];
        e->From = a[1];
        e->Count = a[2];
        e->Type = call->Type;
        return e;
    }
    // The typed form returns an integer, so it is used only when the library declares one too.
    if (up == QLatin1String("HIGH") && a.size() == 1 && call->Type.Kind == TfsKind::Int) {
        auto *e = Node<TfsStdHigh>(at);
        e->Arg = a[0];
        e->M = m;
        e->Type = call->Type;
        return e;
    }
    if (up == QLatin1String("INTTOSTR") && a.size() == 1) {
        auto *e = Node<TfsStdIntToStr>(at);
        e->Arg = a[0];
        e->Type = call->Type;
        return e;
    }
    if (up == QLatin1String("POS") && a.size() == 2) {
        auto *e = Node<TfsStdPos>(at);
        e->Sub = a[0];
        e->S = a[1];
        e->Type = call->Type;
        return e;
    }
    return call;
}

// Like MakeCall, but for a routine registered from C++, whose parameter and result types are known
// by name. A procedure is typed Variant.
TfsExpr *TfsCompiler::MakeMethodCall(TfsItem *m, const TfsToken &at) {
    auto *c = Node<TfsCallMethod>(at);
    c->M = m;
    const auto &ps = m->Decl.Params;
    if (IsSym("("))
        c->Args = ParseArgs(")", [&ps](size_t i) { return i < ps.size() && ps[i].TypeName.isEmpty(); });
    // An empty TypeName marks a parameter without a declared type. If the last one is such,
    // surplus arguments are allowed.
    bool openArray = !ps.empty() && ps.back().TypeName.isEmpty();
    if (c->Args.size() > ps.size() && !openArray)
        Error(QStringLiteral("Too many actual parameters"), at);
    for (size_t i = 0; i < ps.size(); ++i)
        if (i >= c->Args.size() && !ps[i].HasDefault)
            Error(QStringLiteral("Not enough actual parameters"), at);
    c->Type = m->Decl.IsFunction ? fsTypeByName(FScript, m->Decl.ResultType) : kindType(TfsKind::Variant);
    if (m->Decl.IsFunction && c->Type.Kind == TfsKind::Int && m->Decl.ResultType.isEmpty())
        c->Type = kindType(TfsKind::Variant);
    return c;
}

// Builds the access to a class member known at compile time. obj is null when the member is
// reached through a class name or is a constructor, and newClass is then the class named.
// Arguments are parsed here, so the cursor must stand right after the member's name.
TfsExpr *TfsCompiler::MakeMember(TfsExpr *obj, TfsClassVariable *cls, const TfsClassMember *m, const TfsToken &at,
                                 TfsClassVariable *newClass) {
    (void)cls;
    auto *e = Node<TfsMemberExpr>(at);
    e->Obj = obj;
    e->ObjOp = TfsOperand(obj);
    e->M = m;
    e->NewClass = newClass;
    switch (m->MemberKind) {
    case TfsClassMember::Constructor:
        if (IsSym("("))
            e->Args = ParseArgs(")", [m](size_t i) {
                return i < m->Decl.Params.size() && m->Decl.Params[i].TypeName.isEmpty();
            });
        e->Type = kindType(TfsKind::Object);
        e->Type.Class = newClass;
        break;
    case TfsClassMember::Method:
        if (IsSym("("))
            e->Args = ParseArgs(")", [m](size_t i) {
                return i < m->Decl.Params.size() && m->Decl.Params[i].TypeName.isEmpty();
            });
        e->Type = m->Decl.IsFunction ? fsTypeByName(FScript, m->Decl.ResultType) : kindType(TfsKind::Variant);
        break;
    case TfsClassMember::IndexProperty:
        // A default indexed property may be named without an index, in which case Args stays
        // empty. Other indexed properties require one, in either kind of bracket.
        if (!m->IsDefault || IsSym("[")) {
            if (!IsSym("[") && !IsSym("("))
                Error(QStringLiteral("'[' expected"));
            e->Args = ParseArgs(IsSym("[") ? "]" : ")");
        }
        e->Type = fsTypeByName(FScript, m->TypeName);
        break;
    case TfsClassMember::Property: e->Type = fsTypeByName(FScript, m->TypeName); break;
    }
    // Properties keep the value unconverted: handlers may return a differently typed variant.
    if (m->MemberKind != TfsClassMember::Constructor && e->Type.Kind != TfsKind::Object)
        e->Type = kindType(e->Type.Kind == TfsKind::Array ? TfsKind::Variant : e->Type.Kind);
    return e;
}

// A class name used in an expression: its members, a typecast, or the class itself (for "is").
struct TfsClassRefExpr : TfsConstExpr {
    TfsClassVariable *Class = nullptr;
};

// Searches the current routine and then the routines around it. Hops lists the link slots to
// follow at run time: a name found two levels out gives the current routine's LinkSlot and then
// its parent's. Sym points into the scope's table, so it must be used before that table changes.
TfsCompiler::FoundSym TfsCompiler::FindLocal(const QString &upper) const {
    FoundSym f;
    for (const Scope *s = FScope; s; s = s->Parent) {
        auto it = s->Syms.find(upper);
        if (it != s->Syms.end()) {
            f.Sym = &it.value();
            return f;
        }
        // The outermost routine has no link to follow.
        if (!s->Parent)
            break;
        f.Hops.push_back(s->Routine->LinkSlot);
    }
    f.Hops.clear();
    return f;
}

// Makes the node for a name that FindLocal found and reads what follows it. f.Sym must not be
// null.
TfsExpr *TfsCompiler::LocalSymExpr(const FoundSym &f, const TfsToken &at) {
    const LocalSym &s = *f.Sym;
    switch (s.K) {
    case LocalSym::Const: {
        auto *k = Node<TfsConstExpr>(at);
        k->V = s.Value;
        k->Type = s.Type;
        return ParsePostfix(k);
    }
    case LocalSym::Routine: {
        auto *c = static_cast<TfsCallRoutine *>(MakeCall(s.R, at));
        // A nested routine needs the frame of the routine that declares it, and the path to the
        // symbol is the path to that frame. A routine that calls its own nested one has no hops; a
        // call between two nested neighbours has one. MakeCall does not know the path, so it is
        // added afterwards.
        c->Hops = f.Hops;
        return ParsePostfix(c);
    }
    case LocalSym::TypeName: {
        if (s.Type.Kind == TfsKind::Object && s.Type.Class)
            return ClassDesignator(s.Type.Class, at);
        if (!IsSym("("))
            Error(QStringLiteral("Expression expected"), at);
        std::vector<TfsExpr *> args = ParseArgs(")");
        if (args.size() != 1)
            Error(QStringLiteral("Wrong number of parameters"), at);
        auto *c = Node<TfsConvert>(at);
        c->A = args[0];
        c->Type = s.Type;
        return ParsePostfix(c);
    }
    default: break;
    }
    TfsExpr *e = nullptr;
    // Variables of this routine are reached by their slot alone. Those of an enclosing routine
    // need the path of hops as well, and IsRef says whether the slot there holds a reference to
    // the variable or its value.
    if (!f.Hops.empty()) {
        auto *v = Node<TfsOuterVar>(at);
        v->Hops = f.Hops;
        v->Index = s.Slot;
        v->IsRef = s.K == LocalSym::RefParam;
        v->Type = s.Type;
        e = v;
    } else if (s.K == LocalSym::RefParam) {
        auto *v = Node<TfsRefParam>(at);
        v->Index = s.Slot;
        v->Type = s.Type;
        e = v;
    } else {
        auto *v = Node<TfsLocalVar>(at);
        v->Index = s.Slot;
        v->Type = s.Type;
        e = v;
    }
    return ParsePostfix(e);
}

// A class name in an expression: a typecast, a member (constructors), or the class itself (for "is").
TfsExpr *TfsCompiler::ClassDesignator(TfsClassVariable *cls, const TfsToken &at) {
    // One name serves three purposes, told apart by the next token: "(" is a typecast, "." is a
    // member, and anything else is the class itself. The cast takes exactly one argument.
    if (IsSym("(")) { // typecast
        std::vector<TfsExpr *> args = ParseArgs(")");
        if (args.size() != 1)
            Error(QStringLiteral("Wrong number of parameters"), at);
        auto *c = Node<TfsConvert>(at);
        c->A = args[0];
        c->Type = kindType(TfsKind::Object);
        c->Type.Class = cls;
        return ParsePostfix(c);
    }
    if (IsSym(".")) {
        Next();
        const TfsToken mt = Tok();
        const QString mname = ExpectIdent();
        // An unknown member after a class name is an error at once; the late binding that
        // ParsePostfix offers for objects does not apply here.
        const TfsClassMember *m = cls->FindMember(mt.Upper);
        if (!m)
            Error(QStringLiteral("Undeclared identifier: '%1'").arg(mname), mt);
        return ParsePostfix(MakeMember(nullptr, cls, m, mt, cls));
    }
    auto *k = Node<TfsClassRefExpr>(at);
    k->Class = cls;
    k->V = TfsValue(Int64(0));
    k->Type = kindType(TfsKind::Variant);
    return k;
}

TfsExpr *TfsCompiler::ParseDesignator() {
    // The order of the searches below decides which meaning a name has: locals, open "with"
    // entries, the intrinsics, the items of this unit and the units it uses, registered items,
    // type names as casts, and last a member resolved at run time. Moving one of them changes what
    // existing scripts mean.
    const TfsToken at = Tok();
    const QString name = ExpectIdent();
    const QString up = at.Upper;
    TfsExpr *e = nullptr;

    // Locals, parameters, Result, local types and routines, also of the routines this one is nested in.
    if (FScope) {
        const FoundSym f = FindLocal(up);
        if (f.Sym)
            return LocalSymExpr(f, at);
    }
    (void)e;
    // Members of "with" objects whose class knows the name, fields of "with" records.
    for (size_t i = FWith.size(); i-- > 0;) {
        const WithEntry &w = FWith[i];
        if (fsIsRecord(w.Type)) {
            const int fi = w.Type.Array->FieldIndex(up);
            if (fi >= 0) {
                auto *fn = Node<TfsFieldIndex>(at);
                fn->Base = w.Var;
                fn->Index = fi;
                fn->Type = w.Type.Array->Fields[static_cast<size_t>(fi)].second;
                return ParsePostfix(fn);
            }
            continue;
        }
        // A class that does not know the name is passed over and the next outer entry is tried.
        // Variants are not asked here; they come last, after the other meanings have failed.
        if (w.Type.Kind == TfsKind::Object && w.Type.Class) {
            if (const TfsClassMember *m = w.Type.Class->FindMember(up))
                return ParsePostfix(MakeMember(w.Var, w.Type.Class, m, at, nullptr));
        }
    }
    // Intrinsics that need the variable itself.
    if ((up == QLatin1String("INC") || up == QLatin1String("DEC")) && IsSym("(")) {
        // Inc and Dec change their argument, so it must be assignable. The step is optional and
        // becomes the constant 1 when it is missing.
        std::vector<TfsExpr *> args = ParseArgs(")");
        if (args.empty() || args.size() > 2)
            Error(QStringLiteral("Wrong number of parameters"), at);
        if (!args[0]->CanAssign())
            Error(QStringLiteral("Variable required"), at);
        auto *s = Node<TfsIncr>(at);
        s->L = args[0];
        if (args.size() == 2) {
            s->R = args[1];
        } else {
            auto *one = Node<TfsConstExpr>(at);
            one->V = TfsValue(Int64(1));
            one->Type = kindType(TfsKind::Int);
            s->R = one;
        }
        s->Minus = up == QLatin1String("DEC");
        s->Unit = FUnit;
        // TfsIncr is a statement but a designator has to be an expression, so this wrapper runs
        // the statement and yields an empty value.
        struct IncExpr : TfsExpr {
            TfsIncr *S;
            TfsValue Eval(TfsRunContext &c) override {
                S->Exec(c);
                return TfsValue();
            }
        };
        auto *x = Node<IncExpr>(at);
        x->S = s;
        return x;
    }
    // Low and High of an enumeration or subrange type are its bounds.
    if ((up == QLatin1String("LOW") || up == QLatin1String("HIGH")) && IsSym("(") && Peek().Kind == TfsTok::Ident &&
        Peek(2).Kind == TfsTok::Sym && Peek(2).Text == QLatin1String(")")) {
        // The tokens are only looked at up to here, not consumed. If the name is no type, as in
        // High(a) for an array variable, the cursor still stands on "(" and the ordinary function
        // call below takes over.
        bool known = false;
        TfsTypeRef t = TypeOfName(Peek().Text, &known);
        // The built-in integer types have the bounds of their sizes.
        static const std::pair<const char *, std::pair<Int64, Int64>> kIntegerRanges[] = {
            {"BYTE", {0, 255}},
            {"SHORTINT", {-128, 127}},
            {"SMALLINT", {-32768, 32767}},
            {"WORD", {0, 65535}},
            {"INTEGER", {INT32_MIN, INT32_MAX}},
            {"LONGINT", {INT32_MIN, INT32_MAX}},
            {"CARDINAL", {0, UINT32_MAX}},
            {"LONGWORD", {0, UINT32_MAX}},
            {"INT64", {INT64_MIN, INT64_MAX}},
        };
        // Built-in integer types have no range of their own, so their bounds are taken from the
        // table by name: High(Byte) becomes the constant 255.
        if (known && !t.HasRange) {
            const QString name = Peek().Text.toUpper();
            for (const auto &[n, range] : kIntegerRanges)
                if (name == QLatin1String(n)) {
                    t.HasRange = true;
                    t.RangeLow = range.first;
                    t.RangeHigh = range.second;
                }
        }
        if (known && t.HasRange) {
            // Three steps pass the opening bracket, the type name and the closing bracket.
            Next();
            Next();
            Next();
            auto *k = Node<TfsConstExpr>(at);
            k->V = TfsValue(up == QLatin1String("LOW") ? t.RangeLow : t.RangeHigh);
            k->Type = kindType(TfsKind::Int);
            return ParsePostfix(k);
        }
    }
    // SetLength of a typed dynamic array fills new elements with the element type's value (records, numbers).
    if (up == QLatin1String("SETLENGTH") && IsSym("(")) {
        // The type of the first argument is known only after parsing it. If it is not a typed
        // array, the cursor returns to this position and the same arguments are parsed again for
        // the library function.
        const size_t save = FPos;
        std::vector<TfsExpr *> args = ParseArgs(")");
        if (args.size() == 2 && args[0]->Type.Kind == TfsKind::Array && args[0]->Type.Array) {
            if (!args[0]->Type.Array->Dynamic)
                Error(QStringLiteral("Dynamic array expected"), at);
            if (!args[0]->CanAssign())
                Error(QStringLiteral("Variable required"), at);
            struct SetLengthExpr : TfsExpr {
                TfsExpr *Arr = nullptr, *Len = nullptr;
                TfsTypeRef Elem;
                TfsValue Eval(TfsRunContext &c) override {
                    const Int64 n = Len->EvalInt(c);
                    // The new length is checked before the array is touched, so a refused call
                    // leaves it unchanged. 10000000 is the limit for static arrays as well.
                    if (n < 0 || n > 10000000)
                        throw ERangeError(QStringLiteral("Range check error"));
                    TfsValue *r = Arr->Ref(c);
                    if (!r)
                        throw Exception(QStringLiteral("Left side cannot be assigned to"));
                    // A variable that holds no array yet gets an empty one, which then grows like
                    // an existing one.
                    if (!r->ArrayData())
                        *r = TfsValue::Array(std::make_shared<TfsArrayData>());
                    TfsArrayData *d = r->ArrayData();
                    if (Elem.Kind == TfsKind::Int)
                        d->Pack(); // integers held packed, zero-filled
                    // Packed integers are kept in a plain vector, whose resize fills new elements
                    // with zero. The state of the data decides here and not the element type.
                    if (d->Packed) {
                        d->Ints.resize(static_cast<size_t>(n));
                        return TfsValue();
                    }
                    auto &items = d->Items();
                    const size_t old = items.size();
                    items.resize(static_cast<size_t>(n));
                    // Only the added elements are filled. Growing from 3 to 5 sets the indexes 3
                    // and 4 and keeps 0 to 2, and shrinking does not enter the loop.
                    for (size_t i = old; i < items.size(); ++i)
                        items[i] = fsDefaultValue(Elem);
                    return TfsValue();
                }
            };
            auto *x = Node<SetLengthExpr>(at);
            x->Arr = args[0];
            x->Len = args[1];
            x->Elem = args[0]->Type.Array->Element;
            x->Type = kindType(TfsKind::Variant);
            return x;
        }
        FPos = save; // a string or a variant: the library function
    }
    // Items of this unit, the units it uses, then the registered ones.
    TfsItem *item = nullptr;
    // The unit's own items hide those of the units it uses, and these hide the registered ones.
    // Among the used units the first in Uses that knows the name wins.
    auto uit = FUnit->Symbols.find(up);
    if (uit != FUnit->Symbols.end())
        item = uit.value();
    if (!item) {
        for (TfsUnit *u : FUnit->Uses) {
            auto it = u->Symbols.find(up);
            if (it != u->Symbols.end()) {
                item = it.value();
                break;
            }
        }
    }
    if (!item)
        item = FScript->FindItem(up);
    // The lookup is repeated after a successful late binding and relies on the class now being
    // found as an item.
    if (!item && FScript->UseClassLateBinding && fsLateBindClass(FScript, name))
        item = FScript->FindItem(up);
    if (item) {
        switch (item->ItemKind) {
        case TfsItem::IVariable: {
            auto *g = Node<TfsGlobalVar>(at);
            // The node addresses the variable's storage directly, without a lookup at run time, so
            // that storage has to outlive the compiled program.
            g->Ptr = item->Value;
            g->Type = item->Type;
            return ParsePostfix(g);
        }
        case TfsItem::IConst: {
            auto *k = Node<TfsConstExpr>(at);
            // The value is copied into the node, so the constant takes part in folding like a
            // literal.
            k->V = item->ConstValue;
            k->Type = item->Type;
            return ParsePostfix(k);
        }
        case TfsItem::IRoutine: return ParsePostfix(MakeCall(item->Routine, at));
        case TfsItem::IMethod:
            return ParsePostfix(StdFastPath(static_cast<TfsCallMethod *>(MakeMethodCall(item, at)), at));
        case TfsItem::IClass: return ClassDesignator(item->ClassVar, at);
        case TfsItem::IType: {
            if (item->Type.Kind == TfsKind::Object && item->Type.Class) // a class alias
                return ClassDesignator(item->Type.Class, at);
            if (IsSym("(")) {
                std::vector<TfsExpr *> args = ParseArgs(")");
                if (args.size() != 1)
                    Error(QStringLiteral("Wrong number of parameters"), at);
                auto *c = Node<TfsConvert>(at);
                c->A = args[0];
                c->Type = item->Type;
                return ParsePostfix(c);
            }
            Error(QStringLiteral("Expression expected"), at);
        }
        }
    }
    // Built-in type names as typecasts.
    bool known = false;
    // Reached when no item has this name, as with Integer(x). A type name without a bracket goes
    // on and normally ends as an undeclared identifier.
    TfsTypeRef t = TypeOfName(name, &known);
    if (known && IsSym("(")) {
        std::vector<TfsExpr *> args = ParseArgs(")");
        if (args.size() != 1)
            Error(QStringLiteral("Wrong number of parameters"), at);
        auto *c = Node<TfsConvert>(at);
        c->A = args[0];
        c->Type = t;
        return ParsePostfix(c);
    }
    // An object of a "with" whose members are known only at run time.
    for (size_t i = FWith.size(); i-- > 0;) {
        const WithEntry &w = FWith[i];
        // The innermost "with" whose members may be unknown takes the name. While such a "with" is
        // open, a misspelled name compiles and can fail only when the script runs.
        if (w.Type.Kind == TfsKind::Variant || w.Type.Kind == TfsKind::Object) {
            auto *l = Node<TfsLateMember>(at);
            l->Obj = w.Var;
            l->Name = name;
            l->Upper = up;
            if (IsSym("(")) {
                l->HasArgs = true;
                l->Args = ParseArgs(")");
            }
            return ParsePostfix(l);
        }
    }
    Error(QStringLiteral("Undeclared identifier: '%1'").arg(name), at);
}

// Reads what may follow a value: ".name" and "[index]", in any number. Each step makes the node so
// far the base of the next one, so "a[1].b" is a field access on an element access. Any other
// token ends the loop and is left for the caller.
TfsExpr *TfsCompiler::ParsePostfix(TfsExpr *e) {
    while (true) {
        const TfsToken at = Tok();
        if (IsSym(".")) {
            Next();
            const TfsToken mt = Tok();
            const QString mname = ExpectIdent();
            if (fsIsRecord(e->Type)) {
                const int fi = e->Type.Array->FieldIndex(mt.Upper);
                if (fi < 0)
                    Error(QStringLiteral("Undeclared identifier: '%1'").arg(mname), mt);
                auto *fn = Node<TfsFieldIndex>(mt);
                fn->Base = e;
                fn->Index = fi;
                fn->Type = e->Type.Array->Fields[static_cast<size_t>(fi)].second;
                e = fn;
                continue;
            }
            // A known class is asked first so that the member can be typed. If it lacks the name,
            // the code goes on to a member resolved at run time, because the actual object may be
            // of a derived class.
            if (e->Type.Kind == TfsKind::Object && e->Type.Class) {
                if (const TfsClassMember *m = e->Type.Class->FindMember(mt.Upper)) {
                    if (m->MemberKind == TfsClassMember::Constructor)
                        e = MakeMember(nullptr, e->Type.Class, m, mt, e->Type.Class);
                    else
                        e = MakeMember(e, e->Type.Class, m, mt, nullptr);
                    continue;
                }
            } else if (e->Type.Kind != TfsKind::Object && e->Type.Kind != TfsKind::Variant) {
                // A number, string, Bool, set or array has no members, so this can be refused
                // without waiting for the run.
                Error(QStringLiteral("Object expected"), at);
            }
            auto *l = Node<TfsLateMember>(mt);
            l->Obj = e;
            l->Name = mname;
            l->Upper = mt.Upper;
            // Arguments and index are both optional and may follow one another. HasArgs records
            // that brackets were written even if they were empty.
            if (IsSym("(")) {
                l->HasArgs = true;
                l->Args = ParseArgs(")");
            }
            if (IsSym("[")) {
                l->HasIndex = true;
                l->Index = ParseArgs("]");
            }
            e = l;
            continue;
        }
        if (IsSym("[")) {
            std::vector<TfsExpr *> idx = ParseArgs("]");
            if (idx.empty())
                Error(QStringLiteral("Expression expected"), at);
            if (e->Type.Kind == TfsKind::String) {
                if (idx.size() != 1)
                    Error(QStringLiteral("Wrong number of indexes"), at);
                // Indexing a string gives a single character, marked as such although its kind is
                // String.
                auto *s = NodeA<TfsStrIndex>(at, e, idx[0]);
                s->Type = kindType(TfsKind::String);
                s->Type.IsChar = true;
                e = s;
                continue;
            }
            if (e->Type.Kind == TfsKind::Array && e->Type.Array) {
                // Uses up one index per dimension, so a[i, j] builds the same nodes as a[i][j].
                // The type becomes that of the element after each step.
                for (TfsExpr *i : idx) {
                    if (fsIsRecord(e->Type))
                        Error(QStringLiteral("Array expected"), at);
                    // More indexes than declared dimensions are allowed when the element is not a
                    // typed array, for instance a Variant that holds one. Such an index is
                    // resolved at run time.
                    if (e->Type.Kind != TfsKind::Array || !e->Type.Array) {
                        auto *d = Node<TfsDynIndex>(at);
                        d->Base = e;
                        d->Index = {i};
                        e = d;
                        continue;
                    }
                    auto *a = NodeA<TfsArrayIndex>(at, e, i);
                    a->Type = e->Type.Array->Element;
                    e = a;
                }
                continue;
            }
            if (e->Type.Kind == TfsKind::Object && e->Type.Class) {
                // "list[i]" stands for the default property of the class, and all indexes go to it
                // together. Results other than objects are typed Variant, so the value is used as
                // the property delivers it.
                if (const TfsClassMember *m = e->Type.Class->DefaultProperty()) {
                    auto *me = Node<TfsMemberExpr>(at);
                    me->Obj = e;
                    me->ObjOp = TfsOperand(e);
                    me->M = m;
                    me->Args = idx;
                    me->Type = fsTypeByName(FScript, m->TypeName);
                    if (me->Type.Kind != TfsKind::Object)
                        me->Type = kindType(TfsKind::Variant);
                    e = me;
                    continue;
                }
            }
            // Applies to values whose array type is not known at compile time, since the typed
            // cases above have already gone back to the start of the loop.
            if (idx.size() > 8)
                Error(QStringLiteral("Too many indexes"), at);
            auto *d = Node<TfsDynIndex>(at);
            d->Base = e;
            d->Index = idx;
            e = d;
            continue;
        }
        return e;
    }
}
