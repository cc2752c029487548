/*
 * Declares a recursive-descent compiler that reads a token list through a single cursor and builds
 * statement and expression nodes owned by neither the caller nor a smart pointer here. Parsing
 * descends from program sections to statements and then through the expression levels, one method
 * per level. Names are resolved against a chain of nested routine scopes. The cursor, the current
 * unit, the current scope and the stack of open with-entries are shared state, so the parse
 * methods depend on the order in which they run.
 */
#pragma once
// Internal: turns program text into the compiled tree of ScriptNodes.h, resolving every name it can.
#include "platform/script/ScriptLexer.h"
#include "platform/script/ScriptNodes.h"

// Does not derive from std::exception, so a handler for that type will not catch it; callers must
// catch this type by name.
struct TfsCompileError {
    QString Message;
    int Row = 0, Col = 0;
    QString Unit;
};

class TfsCompiler {
public:
    // Both pointers are only stored, never freed here, and are used without a null check. They
    // must stay valid for as long as the compiler is in use.
    TfsCompiler(TfsScript *Script, TfsProgram *Program) : FScript(Script), FProgram(Program) {}
    // Compiles the main program; throws TfsCompileError.
    void CompileMain(const QString &Text);

private:
    // A default-made symbol already reads as a variable in slot 0. Code that adds a symbol must
    // therefore set K and Slot itself, since the defaults do not mean "unset".
    struct LocalSym {
        enum Kind { Var, RefParam, Const, Routine, TypeName } K = Var;
        int Slot = 0;
        TfsTypeRef Type;
        TfsValue Value;
        TfsRoutine *R = nullptr;
    };
    // A routine being compiled; Parent is the routine it is nested in (null at unit level).
    struct Scope {
        TfsRoutine *Routine = nullptr;
        QHash<QString, LocalSym> Syms;
        int NextSlot = 0;
        Scope *Parent = nullptr;
    };
    // A name found in the current routine or one it is nested in; Hops are the link slots crossed.
    struct FoundSym {
        // If this points into the Syms hash of a scope, it does not survive an insertion there,
        // because QHash may move its entries. Use the result before declaring another name.
        const LocalSym *Sym = nullptr;
        std::vector<int> Hops;
    };
    FoundSym FindLocal(const QString &upper) const;
    TfsExpr *LocalSymExpr(const FoundSym &f, const TfsToken &at);
    TfsExpr *ClassDesignator(TfsClassVariable *cls, const TfsToken &at);
    void ParseTypeSection();
    void DeclareType(const QString &name, const TfsTypeRef &type);
    void DeclareConst(const QString &name, const TfsTypeRef &type, const TfsValue &v);
    TfsTypeRef ParseEnumType();
    TfsTypeRef ParseRecordType();
    TfsValue ParseAggregate(const TfsTypeRef &type);
    struct WithEntry {
        TfsExpr *Var;
        TfsTypeRef Type;
    };

    TfsUnit *CompileUnit(const QString &Name, const QString &Text);
    void ParseProgram();
    void ParseUses();
    void ParseConstSection();
    void ParseVarSection(bool global, std::vector<TfsStmt *> *inits);
    void ParseRoutine(bool isFunction);
    void ParseParams(std::vector<TfsParamInfo> &params, std::vector<TfsTypeRef> &types);
    TfsTypeRef ParseType();

    TfsStmt *ParseStatement();
    TfsBlock *ParseStatementList(const char *endWord1, const char *endWord2 = nullptr);
    TfsStmt *ParseIf();
    TfsStmt *ParseFor();
    TfsStmt *ParseCase();
    TfsStmt *ParseTry();
    TfsStmt *ParseWith();
    TfsStmt *MakeAssign(TfsExpr *l, TfsExpr *r, const TfsToken &at);
    TfsExpr *CopiedIfShared(TfsExpr *e, const TfsTypeRef &dest);

    TfsExpr *ParseExpr();
    TfsExpr *ParseSimple();
    TfsExpr *ParseTerm();
    TfsExpr *ParseFactor();
    TfsExpr *ParseDesignator();
    TfsExpr *ParsePostfix(TfsExpr *e);
    TfsExpr *ParseSetLiteral();
    // By default openArray is an empty std::function, and calling an empty one throws
    // std::bad_function_call, so it has to be tested before use.
    std::vector<TfsExpr *> ParseArgs(const char *close, const std::function<bool(size_t)> &openArray = {});
    TfsExpr *ParseArrayLiteral();
    TfsExpr *MakeBinary(TfsOp op, TfsExpr *l, TfsExpr *r, const TfsToken &at);
    TfsExpr *MakeCall(TfsRoutine *r, const TfsToken &at);
    TfsExpr *MakeMethodCall(TfsItem *m, const TfsToken &at);
    TfsExpr *StdFastPath(struct TfsCallMethod *call, const TfsToken &at);
    TfsExpr *MakeMember(TfsExpr *obj, TfsClassVariable *cls, const TfsClassMember *m, const TfsToken &at,
                        TfsClassVariable *newClass);
    TfsExpr *Fold(TfsExpr *e);
    TfsExpr *NewLocalTemp(const TfsTypeRef &t);
    TfsValue ConstValue(TfsExpr *e, const TfsToken &at);
    // Upper: the name upper-cased, when the caller has it (a token's).
    TfsTypeRef TypeOfName(const QString &name, bool *known, const QString *Upper = nullptr);
    TfsClassVariable *ClassByName(const QString &name);

    // tokens
    const TfsToken &Tok() const { return (*FToks)[FPos]; }
    // Looking past the end gives the last token instead of failing: with 10 tokens and FPos at 9,
    // Peek(1) takes min(10, 9) and returns token 9. The list must hold at least one token.
    const TfsToken &Peek(int k = 1) const {
        const size_t i = std::min(FPos + static_cast<size_t>(k), FToks->size() - 1);
        return (*FToks)[i];
    }
    // Stays on the last token once it is reached, which keeps Tok() valid. A loop that skips
    // tokens must test for the end itself, or it will spin there.
    void Next() {
        if (FPos + 1 < FToks->size())
            ++FPos;
    }
    bool IsSym(const char *s) const { return Tok().Kind == TfsTok::Sym && Tok().Text == QLatin1String(s); }
    // Compares with the upper-cased spelling, so w must be given in upper case; that is what makes
    // keywords case-insensitive.
    bool IsWord(const char *w) const { return Tok().Kind == TfsTok::Ident && Tok().Upper == QLatin1String(w); }
    void Expect(const char *s);
    void ExpectWord(const char *w);
    QString ExpectIdent();
    // Blames the current token. Use the other overload when the cursor has already moved past the
    // token at fault.
    [[noreturn]] void Error(const QString &msg) const { Error(msg, Tok()); }
    [[noreturn]] void Error(const QString &msg, const TfsToken &at) const;
    // The position comes from the token passed in, not from the cursor, so a node made after its
    // operands were parsed can still point at its operator or first word.
    template <class T> T *Node(const TfsToken &at) {
        T *n = FProgram->Make<T>();
        n->Row = at.Row;
        n->Col = at.Col;
        return n;
    }
    template <class T, class... A> T *NodeA(const TfsToken &at, A &&...a) {
        T *n = FProgram->Make<T>(std::forward<A>(a)...);
        n->Row = at.Row;
        n->Col = at.Col;
        return n;
    }
    // Also stamps the current unit on the node, so FUnit has to be set before any statement is
    // made.
    template <class T> T *Stmt(const TfsToken &at) {
        T *n = Node<T>(at);
        n->Unit = FUnit;
        return n;
    }
    struct DepthGuard {
        TfsCompiler *C;
        explicit DepthGuard(TfsCompiler *c) : C(c) {
            // Caps recursion before nested source can exhaust the C++ stack: level 200 still
            // passes, level 201 raises the error.
            if (++C->FDepth > 200)
                C->Error(QStringLiteral("Program nested too deeply"));
        }
        ~DepthGuard() { --C->FDepth; }
    };

    TfsScript *FScript;
    TfsProgram *FProgram;
    TfsUnit *FUnit = nullptr;
    const std::vector<TfsToken> *FToks = nullptr;
    size_t FPos = 0;
    Scope *FScope = nullptr;
    std::vector<WithEntry> FWith;
    int FDepth = 0;
    int FUnitDepth = 0;
    std::vector<std::pair<int, int>> FArgPos; // where each argument of the last argument list starts
};
