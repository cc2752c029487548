#pragma once
// Internal: the compiled form. Every name is resolved when compiling: globals are pointers to their values, locals
// and parameters are slots of a frame on the value stack, calls point at their routine or handler. Executing is
// a walk of virtual Exec/Eval calls over the tree, with typed fast paths (EvalInt, EvalFloat, EvalBool).
#include "platform/script/Script.h"

#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <new>

enum class TfsKind : unsigned char { Variant, Int, Float, String, Bool, Object, Array, Set, Void };

struct TfsArrayType;

struct TfsTypeRef {
    TfsKind Kind = TfsKind::Variant;
    bool Flags = false;            // an integer of set-member bits (AddEnumSet)
    bool IsChar = false;           // a Char: a string of one character
    TfsClassVariable *Class = nullptr;
    std::shared_ptr<TfsArrayType> Array;
    QString Name;
    // Enumerations and subranges know their bounds (Low, High, array indexes).
    bool HasRange = false;
    Int64 RangeLow = 0, RangeHigh = 0;
};

// Static and dynamic arrays; a record is a static array of its fields (Low 0), each with its own type.
struct TfsArrayType {
    bool Dynamic = true;
    Int64 Low = 0, High = -1;
    TfsTypeRef Element;
    bool IsRecord = false;
    std::vector<std::pair<QString, TfsTypeRef>> Fields; // upper-cased names, in declaration order
    int FieldIndex(const QString &Upper) const {
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i].first == Upper)
                return static_cast<int>(i);
        return -1;
    }
};

// Static arrays and records are values: assignment and value parameters copy them.
inline bool fsIsValueArray(const TfsTypeRef &t) { return t.Kind == TfsKind::Array && t.Array && !t.Array->Dynamic; }
inline bool fsIsRecord(const TfsTypeRef &t) { return t.Kind == TfsKind::Array && t.Array && t.Array->IsRecord; }

// A fresh value of a type (zero, empty string, nil, a new array of the declared bounds).
TfsValue fsDefaultValue(const TfsTypeRef &Type);
// Converts a value to a type on assignment.
void fsAssignTyped(TfsValue &Dest, const TfsTypeRef &Type, TfsValue &&Src);

struct TfsRoutine;
struct TfsUnit;
struct TfsStmt;

struct TfsItem {
    enum Kind { IVariable, IConst, IType, IRoutine, IMethod, IClass } ItemKind;
    QString Name;
    TfsTypeRef Type;
    TfsValue *Value = nullptr;  // variable storage (stable address)
    TfsValue ConstValue;        // constants
    std::unique_ptr<TfsValue> Storage;
    TfsRoutine *Routine = nullptr;
    // Registered global function.
    TfsDeclaration Decl;
    TfsCallMethodEvent Handler;
    // The standard functions' own routine, called without the name and the wrapping of Handler.
    TfsValue (*Direct)(TfsParams &) = nullptr;
    QString Upper;
    TfsClassVariable *ClassVar = nullptr;
    void *AddedBy = nullptr;
    explicit TfsItem(Kind k) : ItemKind(k) {}
};

// The native stack address below which the interpreter refuses to call deeper (for the calling thread).
quintptr fsNativeStackLimit();

struct TfsRunContext {
    static constexpr int StackSlots = 1 << 16;
    static constexpr int MaxDepth = 1000;
    std::unique_ptr<TfsValue[]> Stack;
    TfsValue *Sp = nullptr;
    TfsValue *Bp = nullptr;
    TfsValue *End = nullptr;
    int Depth = 0;
    // The lowest native stack address a call may start at: what lies below is kept for the deepest expression
    // between two calls and for the handlers they reach.
    quintptr NativeLimit = 0;
    enum Flow : unsigned char { None, Break, Continue, Exit } FlowState = None;
    // Something must happen before each statement: the line hook is installed or a stop was asked.
    bool Slow = false;
    bool Terminated = false;
    bool HasHook = false;
    int Running = 0;
    const TfsStmt *Cur = nullptr;
    TfsScript *Script = nullptr;
    // The exception being handled by an except block (for "raise;" and ExceptionMessage).
    std::vector<const Exception *> Handling;

    void EnsureStack() {
        if (!Stack) {
            Stack.reset(new TfsValue[StackSlots]);
            Sp = Bp = Stack.get();
            End = Stack.get() + StackSlots;
        }
        if (!NativeLimit)
            NativeLimit = fsNativeStackLimit();
    }
};

// Stops a terminated program; not an Exception, so script handlers do not catch it.
struct TfsTerminated {};

struct TfsNode {
    int Row = 0, Col = 0;
    virtual ~TfsNode() = default;
};

struct TfsExpr : TfsNode {
    TfsTypeRef Type;
    virtual TfsValue Eval(TfsRunContext &c) = 0;
    virtual Int64 EvalInt(TfsRunContext &c) { return Eval(c).AsInt64(); }
    virtual double EvalFloat(TfsRunContext &c) { return Eval(c).AsFloat(); }
    virtual bool EvalBool(TfsRunContext &c) { return Eval(c).AsBoolean(); }
    virtual QString EvalStr(TfsRunContext &c) { return Eval(c).AsString(); }
    // For readers that only look at a string (its length): a string stored elsewhere, valid until the program goes
    // on, or null with the value in Tmp. Evaluates once either way.
    virtual const QString *PeekStr(TfsRunContext &c, TfsValue &Tmp) {
        Tmp = Eval(c);
        return nullptr;
    }
    // Stores the string into Dest (a variable); forms that build a string may reuse Dest's own buffer.
    virtual void StrInto(TfsRunContext &c, TfsValue &Dest) { Dest.SetString(EvalStr(c)); }
    // The storage of an addressable expression (variables, array elements), else null.
    virtual TfsValue *Ref(TfsRunContext &) { return nullptr; }
    virtual bool CanAssign() const { return false; }
    // Stores into a non-addressable target (properties, string characters).
    virtual void Assign(TfsRunContext &c, TfsValue &&v) {
        TfsValue *r = Ref(c);
        if (!r)
            throw Exception(QStringLiteral("Left side cannot be assigned to"));
        fsAssignTyped(*r, Type, std::move(v));
    }
    virtual bool IsConstant() const { return false; }
    // Same storage as another variable expression (for "s := s + x").
    virtual const void *VarKey() const { return nullptr; }
};

struct TfsStmt : TfsNode {
    TfsUnit *Unit = nullptr;
    bool Hooked = true; // an executable line (compound statements are not)
    virtual void Exec(TfsRunContext &c) = 0;
};

// Fires the line hook and honours Terminate; only called while one of them is active.
void fsBeforeStatement(TfsRunContext &c, TfsStmt *s);

inline void fsRunStmt(TfsRunContext &c, TfsStmt *s) {
    if (c.Slow && s->Hooked)
        fsBeforeStatement(c, s);
    c.Cur = s;
    s->Exec(c);
}

struct TfsRoutine {
    QString Name;
    TfsUnit *Unit = nullptr;
    bool IsFunction = false;
    bool Defined = false;
    std::vector<TfsParamInfo> Params;
    std::vector<TfsTypeRef> ParamTypes;
    TfsTypeRef ResultType;
    int ResultSlot = 0;
    // A nested routine keeps the frame of the routine it is declared in (its static link) in this slot.
    int LinkSlot = -1;
    int FrameSize = 0;
    std::vector<std::pair<int, TfsTypeRef>> Locals; // slot and type, initialised on every call
    TfsStmt *Body = nullptr;
    int Row = 0, Col = 0;
};

struct TfsUnit {
    QString Name; // '' for the main program
    std::deque<TfsValue> Globals;
    std::vector<std::pair<TfsValue *, TfsTypeRef>> GlobalInits;
    std::vector<std::pair<TfsValue *, TfsExpr *>> InitialValues;
    TfsStmt *Main = nullptr;
    QHash<QString, TfsItem *> Symbols;
    std::vector<std::unique_ptr<TfsItem>> OwnedItems;
    std::vector<TfsUnit *> Uses;
    std::vector<TfsRoutine *> Routines; // declared in this unit (owned by the program)
    bool Compiling = false;
    bool Initialised = false;
};

// Nodes are carved from large blocks and destroyed with the program, last made first: a program of thousands of
// routines is made and freed without a heap call per node.
class TfsNodeArena {
public:
    TfsNodeArena() = default;
    TfsNodeArena(const TfsNodeArena &) = delete;
    TfsNodeArena &operator=(const TfsNodeArena &) = delete;
    ~TfsNodeArena() {
        for (size_t i = FNodes.size(); i-- > 0;)
            FNodes[i]->~TfsNode();
    }
    template <class T, class... A> T *Make(A &&...a) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        constexpr size_t size = (sizeof(T) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        if (FLeft < size) {
            const size_t block = std::max<size_t>(size, 64 * 1024);
            FBlocks.emplace_back(new std::max_align_t[block / sizeof(std::max_align_t) + 1]);
            FNext = reinterpret_cast<char *>(FBlocks.back().get());
            FLeft = block;
        }
        T *r = new (FNext) T(std::forward<A>(a)...);
        FNext += size;
        FLeft -= size;
        FNodes.push_back(r);
        return r;
    }

private:
    std::vector<std::unique_ptr<std::max_align_t[]>> FBlocks;
    std::vector<TfsNode *> FNodes;
    char *FNext = nullptr;
    size_t FLeft = 0;
};

struct TfsProgram {
    TfsNodeArena Nodes;
    std::vector<std::unique_ptr<TfsRoutine>> Routines;
    std::vector<std::unique_ptr<TfsUnit>> Units; // used units first, main program last
    QHash<QString, TfsUnit *> UnitsByName;
    template <class T, class... A> T *Make(A &&...a) { return Nodes.Make<T>(std::forward<A>(a)...); }
};

// Runs a compiled routine with its arguments already in the frame at c.Sp.
TfsValue fsInvokeRoutine(TfsRunContext &c, TfsRoutine *r);
// Builtin standard functions, registered into the global unit.
void fsRegisterStdFunctions(TfsScript *Global);
// Exception objects the script creates by class name.
std::unique_ptr<Exception> fsMakeException(const QString &UpperClass, const QString &Message);
void fsRegisterExceptionClasses(TfsScript *Global);
// The exception the innermost running except block handles, or null.
const Exception *fsCurrentException();
TfsTypeRef fsTypeByName(TfsScript *Script, const QString &Name);
// The same for a name already trimmed and upper-cased (Upper).
TfsTypeRef fsTypeByName(TfsScript *Script, const QString &Name, const QString &Upper);
QString fsPosText(int Row, int Col);
