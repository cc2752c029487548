/*
 * Nodes of a compiled tree that run themselves against a TfsRunContext. Expressions yield a
 * TfsValue through Eval or, without building one, a plain result through EvalInt, EvalFloat,
 * EvalBool and EvalStr; statements act through Exec. A node with storage of its own hands out the
 * address by Ref, while one without it gives null there and is written through Assign, and
 * TfsAssign tries the two in that order. Locals are found relative to the context's Bp, globals
 * behind a fixed pointer. Break, continue and other jumps travel in the context's FlowState, which
 * blocks stop on and loops consume.
 */
#pragma once
// Internal: the node classes of the compiled tree. Typed nodes (integer, float, string, Boolean) are picked by the
// compiler from the static types so that the hot paths never test a tag or build a value.
#include "platform/script/ScriptRuntime.h"

#include <cmath>

// ---- run-time helpers (ScriptNodes.cpp) ----
enum class TfsOp : unsigned char { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge };
TfsValue fsVariantOp(TfsOp op, const TfsValue &a, const TfsValue &b);
TfsValue fsVariantNeg(const TfsValue &a);
TfsValue fsVariantNot(const TfsValue &a);
[[noreturn]] void fsRaiseDivByZero();
[[noreturn]] void fsRaiseNil();
[[noreturn]] void fsRaiseFreed();
// Whether an object the script was handed has been freed since (its references then read as dead).
bool fsObjectFreed(const void *Instance);
// How many watched objects have been freed so far: an object found alive stays so while this is unchanged.
extern unsigned long long fsFreedCount;
// The instance a member access works on: neither nil nor freed. Exception objects are not of the class library
// (the runtime allocates them), so only other objects are looked up.
inline void fsCheckInstance(const TfsValue &Value, const void *Instance) {
    // Nil is tested first, so the lookup of freed objects is not made for a null address.
    if (!Instance)
        fsRaiseNil();
    const TfsClassVariable *cls = Value.ObjectClass();
    // A value with no class recorded is treated like an ordinary object and looked up; the lookup
    // is skipped just for a class known to be an exception class.
    if (!(cls && cls->IsExceptionClass) && fsObjectFreed(Instance))
        fsRaiseFreed();
}
[[noreturn]] void fsRaiseRange(Int64 index, Int64 low, Int64 high);
// The class a live object is known under: its run-time class when registered, else its static one.
TfsClassVariable *fsRuntimeClass(TfsScript *script, const TfsValue &obj);
TfsValue fsWrapResult(TfsScript *script, const QString &typeName, TfsValue &&v);
TfsValue fsLateGet(TfsRunContext &c, const TfsValue &obj, const QString &upper, const QString &name,
                   std::vector<TfsExpr *> *args, std::vector<TfsExpr *> *index);
void fsLateSet(TfsRunContext &c, const TfsValue &obj, const QString &upper, const QString &name,
               std::vector<TfsExpr *> *index, TfsValue &&v);
TfsValue fsIndexValue(TfsRunContext &c, const TfsValue &base, TfsValue *idx, int n);
void fsIndexAssign(TfsRunContext &c, TfsValue &base, TfsValue *idx, int n, TfsValue &&v);
TfsValue fsCallMember(TfsRunContext &c, void *inst, const TfsClassMember *m, const QString &name,
                      std::vector<TfsExpr *> &args, TfsValue *extra, bool writeBack);

// Keeps the value stack balanced when a call leaves by an exception.
struct TfsFrameGuard {
    TfsRunContext &C;
    TfsValue *Frame;
    TfsValue *SavedBp;
    // Number of slots, counted from Frame, that the destructor clears. It starts at 0 and must be
    // raised as slots are filled: a slot beyond the count keeps its value, and whatever that value
    // holds, after the call has ended.
    int Count = 0;
    TfsFrameGuard(TfsRunContext &c, TfsValue *f) : C(c), Frame(f), SavedBp(c.Bp) {}
    // Runs on a normal return and on a throw alike. With Count at 3 it clears Frame[0] to
    // Frame[2], then gives the stack space back by setting Sp to Frame, and last makes the
    // caller's frame current again.
    ~TfsFrameGuard() {
        for (int i = 0; i < Count; ++i)
            Frame[i].Clear();
        C.Sp = Frame;
        C.Bp = SavedBp;
    }
};

// To be called before the slots are taken. Sp + slots may equal End, so the last slot is usable:
// with 10 slots left a request for 10 passes and one for 11 throws. The native test relies on a
// stack that grows downwards, where a frame address below NativeLimit means that too much has been
// used.
inline void fsCheckStack(TfsRunContext &c, int slots) {
    // The call count alone does not bound the native stack: one script call may nest many native frames.
    if (c.Sp + slots > c.End || c.Depth >= TfsRunContext::MaxDepth ||
        reinterpret_cast<quintptr>(__builtin_frame_address(0)) < c.NativeLimit)
        throw EStackOverflow(QStringLiteral("Stack overflow"));
}

// ---- values and variables ----
struct TfsConstExpr : TfsExpr {
    TfsValue V;
    TfsValue Eval(TfsRunContext &) override { return V; }
    Int64 EvalInt(TfsRunContext &) override { return V.Type() == TfsVarType::Int ? V.IntData() : V.AsInt64(); }
    double EvalFloat(TfsRunContext &) override {
        if (V.Type() == TfsVarType::Float)
            return V.FloatData();
        return V.Type() == TfsVarType::Int ? static_cast<double>(V.IntData()) : V.AsFloat();
    }
    bool EvalBool(TfsRunContext &) override { return V.AsBoolean(); }
    QString EvalStr(TfsRunContext &) override { return V.IsString() ? V.StrData() : V.AsString(); }
    // Lends the text without copying it. A null result means the value was not a string: it is
    // then in Tmp, and the caller has to work from there.
    const QString *PeekStr(TfsRunContext &, TfsValue &Tmp) override {
        if (V.IsString())
            return &V.StrData();
        Tmp = V;
        return nullptr;
    }
    bool IsConstant() const override { return true; }
};

// Shared reads of the variable nodes. The derived class supplies Slot, which P reaches by a static
// cast, so finding the storage costs no second virtual call. Derived must be the class that
// inherits from this template, or the cast is invalid.
template <class Derived> struct TfsVarBase : TfsExpr {
    TfsValue *P(TfsRunContext &c) { return static_cast<Derived *>(this)->Slot(c); }
    TfsValue Eval(TfsRunContext &c) override { return *P(c); }
    Int64 EvalInt(TfsRunContext &c) override {
        TfsValue *v = P(c);
        return v->Type() == TfsVarType::Int ? v->IntData() : v->AsInt64();
    }
    double EvalFloat(TfsRunContext &c) override {
        TfsValue *v = P(c);
        if (v->Type() == TfsVarType::Float)
            return v->FloatData();
        return v->Type() == TfsVarType::Int ? static_cast<double>(v->IntData()) : v->AsFloat();
    }
    bool EvalBool(TfsRunContext &c) override {
        TfsValue *v = P(c);
        // A Boolean is kept in the integer data, hence the comparison with 0.
        return v->Type() == TfsVarType::Bool ? v->IntData() != 0 : v->AsBoolean();
    }
    QString EvalStr(TfsRunContext &c) override {
        TfsValue *v = P(c);
        return v->Type() == TfsVarType::String ? v->StrData() : v->AsString();
    }
    // The pointer leads into the variable itself, so it is good only until the variable is
    // changed; a caller that runs other script code in between must copy the text first.
    const QString *PeekStr(TfsRunContext &c, TfsValue &Tmp) override {
        TfsValue *v = P(c);
        if (v->Type() == TfsVarType::String)
            return &v->StrData();
        Tmp = *v;
        return nullptr;
    }
    // A variable has storage, so assignments write through this address and need no Assign here.
    TfsValue *Ref(TfsRunContext &c) override { return P(c); }
    bool CanAssign() const override { return true; }
};

struct TfsGlobalVar : TfsVarBase<TfsGlobalVar> {
    // Must be set before the node runs, and the value must stay at that address: TfsOperand reads
    // it too, without asking Slot.
    TfsValue *Ptr = nullptr;
    TfsValue *Slot(TfsRunContext &) { return Ptr; }
    // Two nodes for the same global have the same Ptr and therefore equal keys, which is how they
    // can be recognised as one variable.
    const void *VarKey() const override { return Ptr; }
};

struct TfsLocalVar : TfsVarBase<TfsLocalVar> {
    int Index = 0;
    // Relative to the current Bp, so one node serves each recursive call with that call's own
    // slot.
    TfsValue *Slot(TfsRunContext &c) { return c.Bp + Index; }
    // Locals of one routine share keys only with themselves.
    const void *VarKey() const override { return reinterpret_cast<const void *>(static_cast<intptr_t>(Index + 1)); }
};

// A parameter whose slot may hold a reference to the caller's variable. Reads and writes then go
// to that variable; a slot without a reference is used as the variable itself.
struct TfsRefParam : TfsVarBase<TfsRefParam> {
    int Index = 0;
    TfsValue *Slot(TfsRunContext &c) {
        TfsValue *v = c.Bp + Index;
        return v->Type() == TfsVarType::Ref ? v->RefTarget() : v;
    }
};

// A local or parameter of an enclosing routine, reached from a nested routine through the static links.
struct TfsOuterVar : TfsVarBase<TfsOuterVar> {
    std::vector<int> Hops; // link slots, innermost first
    int Index = 0;
    bool IsRef = false; // a var parameter of the enclosing routine
    // Each hop reads a link slot of the frame reached so far and moves to the frame it refers to.
    // With Hops {2, 0} and Index 3 the path is Bp[2], then slot 0 of that frame, then slot 3 of
    // the next. With no hops the current frame is used.
    TfsValue *Slot(TfsRunContext &c) {
        TfsValue *f = c.Bp;
        for (int h : Hops)
            f = f[h].RefTarget();
        TfsValue *v = f + Index;
        // The reference is followed only for a var parameter, so an outer variable that is not one
        // yields its own slot.
        return IsRef && v->Type() == TfsVarType::Ref ? v->RefTarget() : v;
    }
};

// A field of a record value.
struct TfsFieldIndex : TfsExpr {
    TfsExpr *Base = nullptr;
    int Index = 0;
    // A value that is no record and a record with too few fields raise the same error. The pointer
    // leads into the record's data, so it must not be kept longer than that data lives.
    static TfsValue *Field(const TfsValue &b, int i) {
        TfsArrayData *d = b.ArrayData();
        if (!d || i >= static_cast<int>(d->Items().size()))
            throw EVariantError(QStringLiteral("Record expected"));
        return &d->Items()[static_cast<size_t>(i)];
    }
    // Storage passes through from the base: a field of a variable can be written in place, while a
    // field of a function result has no address and gives null.
    TfsValue *Ref(TfsRunContext &c) override {
        TfsValue *b = Base->Ref(c);
        return b ? Field(*b, Index) : nullptr;
    }
    bool CanAssign() const override { return Base->CanAssign(); }
    TfsValue Eval(TfsRunContext &c) override {
        if (TfsValue *r = Ref(c))
            return *r;
        // The temporary record lives until the field has been copied into the result, so the
        // pointer from Field is still good here.
        return *Field(Base->Eval(c), Index);
    }
    Int64 EvalInt(TfsRunContext &c) override {
        if (TfsValue *r = Ref(c))
            return r->Type() == TfsVarType::Int ? r->IntData() : r->AsInt64();
        return Eval(c).AsInt64();
    }
    void Assign(TfsRunContext &c, TfsValue &&v) override {
        TfsValue *r = Ref(c);
        if (!r)
            throw Exception(QStringLiteral("Left side cannot be assigned to"));
        // Converts to the field's declared type, so the field keeps its type whatever the right
        // side delivers.
        fsAssignTyped(*r, Type, std::move(v));
    }
};

// ---- operators ----
// An operand of an arithmetic node, read without a virtual call when it is a plain global or local variable.
struct TfsOperand {
    TfsGlobalVar *Global = nullptr;
    TfsLocalVar *Local = nullptr;
    explicit TfsOperand(TfsExpr *e) : Global(dynamic_cast<TfsGlobalVar *>(e)), Local(dynamic_cast<TfsLocalVar *>(e)) {}
    // The variable's storage, or null for any other expression.
    [[gnu::always_inline]] TfsValue *Slot(TfsRunContext &c) const {
        // The local's address is worked out anew on each call because Bp differs from one routine
        // call to the next.
        return Global ? Global->Ptr : Local ? c.Bp + Local->Index : nullptr;
    }
    [[gnu::always_inline]] static double Float(const TfsValue *v) {
        if (v->Type() == TfsVarType::Float)
            return v->FloatData();
        return v->Type() == TfsVarType::Int ? static_cast<double>(v->IntData()) : v->AsFloat();
    }
    // e must be the expression the operand was built from; it is evaluated only when there is no
    // slot.
    [[gnu::always_inline]] Int64 Int(TfsRunContext &c, TfsExpr *e) const {
        const TfsValue *v = Slot(c);
        return v ? v->AsInt64() : e->EvalInt(c);
    }
    [[gnu::always_inline]] double Float(TfsRunContext &c, TfsExpr *e) const {
        const TfsValue *v = Slot(c);
        return v ? Float(v) : e->EvalFloat(c);
    }
};

// Integer operation F on two operands. Eval, EvalFloat and EvalStr derive their results from
// EvalInt, so the operation and its errors are defined in one place.
template <class F> struct TfsIntBin : TfsExpr {
    TfsExpr *L, *R;
    TfsOperand LOp, ROp;
    TfsIntBin(TfsExpr *l, TfsExpr *r) : L(l), R(r), LOp(l), ROp(r) {}
    Int64 EvalInt(TfsRunContext &c) override {
        // The left operand gets a statement of its own because C++ leaves the order of function
        // arguments open; a right side that changes the left variable must not affect the value
        // already read.
        const Int64 a = LOp.Int(c, L);
        return F::Do(a, ROp.Int(c, R));
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalInt(c)); }
    double EvalFloat(TfsRunContext &c) override { return static_cast<double>(EvalInt(c)); }
    QString EvalStr(TfsRunContext &c) override { return QString::number(EvalInt(c)); }
};
// The same with a constant right operand (for div and mod never 0 or -1: those stay with TfsIntBin).
template <class F> struct TfsIntBinK : TfsExpr {
    TfsExpr *L;
    Int64 K;
    TfsOperand LOp;
    TfsIntBinK(TfsExpr *l, Int64 k) : L(l), K(k), LOp(l) {}
    // K is fixed at build time, so just the left side is evaluated on each run.
    Int64 EvalInt(TfsRunContext &c) override { return F::Do(LOp.Int(c, L), K); }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalInt(c)); }
    double EvalFloat(TfsRunContext &c) override { return static_cast<double>(EvalInt(c)); }
    QString EvalStr(TfsRunContext &c) override { return QString::number(EvalInt(c)); }
};
struct TfsOpAdd {
    // Added as unsigned numbers, where overflow is defined to wrap: the largest Int64 plus 1 gives
    // the smallest. Signed overflow would be undefined behaviour in C++. Subtraction and
    // multiplication do the same.
    static Int64 Do(Int64 a, Int64 b) { return static_cast<Int64>(static_cast<UInt64>(a) + static_cast<UInt64>(b)); }
};
struct TfsOpSub {
    static Int64 Do(Int64 a, Int64 b) { return static_cast<Int64>(static_cast<UInt64>(a) - static_cast<UInt64>(b)); }
};
struct TfsOpMul {
    static Int64 Do(Int64 a, Int64 b) { return static_cast<Int64>(static_cast<UInt64>(a) * static_cast<UInt64>(b)); }
};
struct TfsOpIDiv {
    // Rounds towards zero, as C++ does: -7 div 2 is -3.
    static Int64 Do(Int64 a, Int64 b) {
        if (b == 0)
            fsRaiseDivByZero();
        // The smallest Int64 divided by -1 does not fit, and the plain division would be
        // undefined. Negating as unsigned gives -5 for 5 and leaves the smallest value as it is.
        if (b == -1)
            return static_cast<Int64>(0 - static_cast<UInt64>(a));
        return a / b;
    }
};
struct TfsOpMod {
    // The remainder has the sign of the dividend: -7 mod 2 is -1, and 7 mod -2 is 1.
    static Int64 Do(Int64 a, Int64 b) {
        if (b == 0)
            fsRaiseDivByZero();
        // Dividing by -1 leaves no remainder; computing it with % would be undefined for the
        // smallest Int64.
        if (b == -1)
            return 0;
        return a % b;
    }
};
struct TfsOpBAnd {
    static Int64 Do(Int64 a, Int64 b) { return a & b; }
};
struct TfsOpBOr {
    static Int64 Do(Int64 a, Int64 b) { return a | b; }
};
struct TfsOpBXor {
    static Int64 Do(Int64 a, Int64 b) { return a ^ b; }
};
struct TfsOpShl {
    // C++ leaves shifts by a negative count or by 64 and more undefined, so these give 0. Shifting
    // as unsigned also lets bits move into the sign: 1 shl 63 is the smallest Int64.
    static Int64 Do(Int64 a, Int64 b) { return b < 0 || b > 63 ? 0 : static_cast<Int64>(static_cast<UInt64>(a) << b); }
};
struct TfsOpShr {
    // A logical shift, which fills with zeros from the left even for negative numbers: -1 shr 63
    // is 1, and -8 shr 1 is a large positive number rather than -4.
    static Int64 Do(Int64 a, Int64 b) { return b < 0 || b > 63 ? 0 : static_cast<Int64>(static_cast<UInt64>(a) >> b); }
};

// Float counterpart of TfsIntBin, with the same left-before-right order. Integer operands are
// widened to double when they are read.
template <class F> struct TfsFloatBin : TfsExpr {
    TfsExpr *L, *R;
    TfsOperand LOp, ROp;
    TfsFloatBin(TfsExpr *l, TfsExpr *r) : L(l), R(r), LOp(l), ROp(r) {}
    double EvalFloat(TfsRunContext &c) override {
        const double a = LOp.Float(c, L);
        return F::Do(a, ROp.Float(c, R));
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalFloat(c)); }
};
// The same with a constant right operand (never a zero divisor: that one raises from TfsFloatBin).
template <class F> struct TfsFloatBinK : TfsExpr {
    TfsExpr *L;
    double K;
    TfsOperand LOp;
    TfsFloatBinK(TfsExpr *l, double k) : L(l), K(k), LOp(l) {}
    double EvalFloat(TfsRunContext &c) override { return F::Do(LOp.Float(c, L), K); }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalFloat(c)); }
};
struct TfsFAdd {
    static double Do(double a, double b) { return a + b; }
};
struct TfsFSub {
    static double Do(double a, double b) { return a - b; }
};
struct TfsFMul {
    static double Do(double a, double b) { return a * b; }
};
struct TfsFDiv {
    static double Do(double a, double b) {
        // The test holds for negative zero too, and 0 / 0 also raises, so a zero divisor yields
        // neither infinity nor NaN here.
        if (b == 0)
            throw EZeroDivide(QStringLiteral("Floating point division by zero"));
        return a / b;
    }
};

// IntToStr of an integer, without the argument frame.
struct TfsStdIntToStr : TfsExpr {
    TfsExpr *Arg = nullptr;
    QString EvalStr(TfsRunContext &c) override { return QString::number(Arg->EvalInt(c)); }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalStr(c)); }
};

// a + b + c … of strings: the parts are evaluated left to right, then joined into one string sized once. Literal
// text is read in place and numbers given to IntToStr are written straight into the result.
struct TfsConcat : TfsExpr {
    struct Part {
        TfsExpr *E = nullptr;
        const QString *Text = nullptr; // a string literal
        TfsExpr *Number = nullptr;     // the argument of IntToStr
    };
    std::vector<Part> Parts;
    TfsConcat(TfsExpr *l, TfsExpr *r) {
        Add(l);
        Add(r);
    }
    void Add(TfsExpr *e);
    QString EvalStr(TfsRunContext &c) override;
    void StrInto(TfsRunContext &c, TfsValue &Dest) override;
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalStr(c)); }

private:
    struct Pieces;
};

struct TfsCmpInt {
    // Covers the comparison operators only. Anything not listed counts as Ge, so an arithmetic
    // operator passed by mistake would be answered as >= and not rejected.
    static bool Do(TfsOp op, Int64 a, Int64 b) {
        switch (op) {
        case TfsOp::Eq: return a == b;
        case TfsOp::Ne: return a != b;
        case TfsOp::Lt: return a < b;
        case TfsOp::Gt: return a > b;
        case TfsOp::Le: return a <= b;
        default: return a >= b;
        }
    }
};

// The operator is a template argument, so the switch in TfsCmpInt can be resolved when this is
// compiled and need not be taken on each comparison.
template <TfsOp Op> struct TfsIntCmp : TfsExpr {
    TfsExpr *L, *R;
    TfsOperand LOp, ROp;
    TfsIntCmp(TfsExpr *l, TfsExpr *r) : L(l), R(r), LOp(l), ROp(r) {}
    bool EvalBool(TfsRunContext &c) override {
        const Int64 a = LOp.Int(c, L);
        return TfsCmpInt::Do(Op, a, ROp.Int(c, R));
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalBool(c)); }
};

struct TfsFloatCmp : TfsExpr {
    TfsOp Op;
    TfsExpr *L, *R;
    TfsFloatCmp(TfsOp op, TfsExpr *l, TfsExpr *r) : Op(op), L(l), R(r) {}
    // With a NaN on either side Ne gives true and the other five give false, as the floating point
    // rules demand; Ne therefore cannot be replaced by a negated subtraction test or the like.
    bool EvalBool(TfsRunContext &c) override {
        const double a = L->EvalFloat(c), b = R->EvalFloat(c);
        switch (Op) {
        case TfsOp::Eq: return a == b;
        case TfsOp::Ne: return a != b;
        case TfsOp::Lt: return a < b;
        case TfsOp::Gt: return a > b;
        case TfsOp::Le: return a <= b;
        default: return a >= b;
        }
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalBool(c)); }
};

struct TfsStrCmp : TfsExpr {
    TfsOp Op;
    TfsExpr *L, *R;
    TfsStrCmp(TfsOp op, TfsExpr *l, TfsExpr *r) : Op(op), L(l), R(r) {}
    bool EvalBool(TfsRunContext &c) override {
        // The sign of the comparison is what counts, and it is then compared with 0: "a" against
        // "b" is negative, so Lt is true and Ge false. The order follows the character codes,
        // which puts "B" before "a".
        const int r = QString::compare(L->EvalStr(c), R->EvalStr(c), Qt::CaseSensitive);
        return TfsCmpInt::Do(Op, r, 0);
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalBool(c)); }
};

// Used when the operation depends on the run-time types: both operands are evaluated to full
// values and fsVariantOp decides.
struct TfsVariantBin : TfsExpr {
    TfsOp Op;
    TfsExpr *L, *R;
    TfsVariantBin(TfsOp op, TfsExpr *l, TfsExpr *r) : Op(op), L(l), R(r) {}
    TfsValue Eval(TfsRunContext &c) override { return fsVariantOp(Op, L->Eval(c), R->Eval(c)); }
};

struct TfsBoolAnd : TfsExpr {
    TfsExpr *L, *R;
    TfsBoolAnd(TfsExpr *l, TfsExpr *r) : L(l), R(r) {}
    // The right side is not run when the left is false, so it may depend on the left having been
    // checked, as in a nil test followed by a member access.
    bool EvalBool(TfsRunContext &c) override { return L->EvalBool(c) && R->EvalBool(c); }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalBool(c)); }
};
struct TfsBoolOr : TfsExpr {
    TfsExpr *L, *R;
    TfsBoolOr(TfsExpr *l, TfsExpr *r) : L(l), R(r) {}
    // The right side is not run when the left is true.
    bool EvalBool(TfsRunContext &c) override { return L->EvalBool(c) || R->EvalBool(c); }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalBool(c)); }
};
struct TfsBoolXor : TfsExpr {
    TfsExpr *L, *R;
    TfsBoolXor(TfsExpr *l, TfsExpr *r) : L(l), R(r) {}
    // Unlike and and or, the result depends on both sides, so neither can be skipped.
    bool EvalBool(TfsRunContext &c) override { return L->EvalBool(c) != R->EvalBool(c); }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalBool(c)); }
};

// One node for the six unary operators. Eval turns to the typed read that computes the kind
// directly, and a typed read of another kind goes to Eval and converts. A new kind must be handled
// in at least one of the two, or they would call each other without end.
struct TfsUnary : TfsExpr {
    enum { NegInt, NegFloat, NegVar, NotBool, NotInt, NotVar } K;
    TfsExpr *A;
    TfsUnary(decltype(K) k, TfsExpr *a) : K(k), A(a) {}
    Int64 EvalInt(TfsRunContext &c) override {
        if (K == NegInt)
            return static_cast<Int64>(0 - static_cast<UInt64>(A->EvalInt(c)));
        if (K == NotInt)
            return ~A->EvalInt(c);
        return Eval(c).AsInt64();
    }
    double EvalFloat(TfsRunContext &c) override {
        if (K == NegFloat)
            return -A->EvalFloat(c);
        return Eval(c).AsFloat();
    }
    bool EvalBool(TfsRunContext &c) override {
        if (K == NotBool)
            return !A->EvalBool(c);
        return Eval(c).AsBoolean();
    }
    TfsValue Eval(TfsRunContext &c) override {
        switch (K) {
        case NegInt:
        case NotInt: return TfsValue(EvalInt(c));
        case NegFloat: return TfsValue(EvalFloat(c));
        case NotBool: return TfsValue(EvalBool(c));
        case NegVar: return fsVariantNeg(A->Eval(c));
        default: return fsVariantNot(A->Eval(c));
        }
    }
};

// Converts to a static type (typecasts, function results of declared types).
struct TfsConvert : TfsExpr {
    TfsExpr *A = nullptr;
    // The declared kind selects the typed read of A, and the value is then stored as that kind.
    // Kinds not listed pass through unchanged.
    TfsValue Eval(TfsRunContext &c) override {
        TfsValue v;
        switch (Type.Kind) {
        case TfsKind::Int: v.SetInt(A->EvalInt(c)); break;
        case TfsKind::Float: v.SetFloat(A->EvalFloat(c)); break;
        case TfsKind::Bool: v.SetBool(A->EvalBool(c)); break;
        case TfsKind::String: v.SetString(EvalStr(c)); break;
        case TfsKind::Object: {
            TfsValue o = A->Eval(c);
            // The same instance under another static class. Nothing here tests whether the object
            // is of that class.
            v = TfsValue::Object(o.AsObject(), Type.Class);
            break;
        }
        default: v = A->Eval(c);
        }
        return v;
    }
    // The typed reads ask A directly: the caller has already said which type it wants, so no value
    // of the declared type is built on the way.
    Int64 EvalInt(TfsRunContext &c) override { return A->EvalInt(c); }
    double EvalFloat(TfsRunContext &c) override { return A->EvalFloat(c); }
    bool EvalBool(TfsRunContext &c) override { return A->EvalBool(c); }
    QString EvalStr(TfsRunContext &c) override {
        // For a character type an integer is a code and becomes that one character; without this
        // test the number's decimal digits would come out.
        if (Type.IsChar && A->Type.Kind == TfsKind::Int)
            return QString(fsCodeChar(static_cast<int>(A->EvalInt(c))));
        return A->EvalStr(c);
    }
};

// A static array or record going where values are shared (a Variant, a dynamic array): its own copy.
struct TfsValueCopy : TfsExpr {
    TfsExpr *A = nullptr;
    TfsValue Eval(TfsRunContext &c) override {
        TfsValue v;
        // v starts empty and receives the value under the static type of A, which is what tells
        // the assignment to copy an array or record.
        fsAssignTyped(v, A->Type, A->Eval(c));
        return v;
    }
};

// ---- sets ----
struct TfsSetLiteral : TfsExpr {
    std::vector<std::pair<TfsExpr *, TfsExpr *>> Items; // single (second null) or range
    // The element number of a value: the code of a string's first character, 0 for an empty
    // string, else the integer itself. TfsInExpr uses it too, so literals and membership tests
    // agree on the numbering.
    static int Ordinal(TfsRunContext &c, TfsExpr *e) {
        if (e->Type.Kind == TfsKind::String) {
            const QString s = e->EvalStr(c);
            return s.isEmpty() ? 0 : fsCharCode(s[0]);
        }
        return static_cast<int>(e->EvalInt(c));
    }
    TfsValue Eval(TfsRunContext &c) override {
        auto d = std::make_shared<TfsSetData>();
        for (auto &it : Items) {
            const int a = Ordinal(c, it.first);
            const int b = it.second ? Ordinal(c, it.second) : a;
            // Elements outside 0 to 255 are left out without an error: 250..300 sets 250 to 255,
            // and -5..2 sets 0, 1 and 2. A reversed range such as 5..3 sets nothing, and neither
            // does the single value 300.
            for (int i = std::max(a, 0); i <= std::min(b, 255); ++i)
                d->Bits.set(static_cast<size_t>(i));
        }
        return TfsValue::Set(std::move(d));
    }
};

struct TfsFlagsLiteral : TfsExpr {
    std::vector<TfsExpr *> Items;
    // Joins the flag values by or: 1 and 4 give 5. An empty list gives 0, and naming a flag twice
    // changes nothing.
    Int64 EvalInt(TfsRunContext &c) override {
        Int64 r = 0;
        for (TfsExpr *e : Items)
            r |= e->EvalInt(c);
        return r;
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalInt(c)); }
};

// Membership test for several kinds of right operand. With FlagBits both sides are bit masks;
// otherwise the left side is an element number and the value found at run time decides how it is
// looked up.
struct TfsInExpr : TfsExpr {
    TfsExpr *L, *R;
    bool FlagBits = false;
    TfsInExpr(TfsExpr *l, TfsExpr *r) : L(l), R(r) {}
    bool EvalBool(TfsRunContext &c) override {
        // One shared bit is enough: 2 in 6 is true, 1 in 6 is false. A left side of 0 gives false
        // for every mask.
        if (FlagBits)
            return (L->EvalInt(c) & R->EvalInt(c)) != 0;
        const int o = TfsSetLiteral::Ordinal(c, L);
        const TfsValue s = R->Eval(c);
        // The range is tested before the bit, since an element number from the script may lie
        // outside the set's 0 to 255.
        if (const TfsSetData *d = s.SetData())
            return o >= 0 && o < 256 && d->Bits.test(static_cast<size_t>(o));
        // An array is searched from the start, with its items compared as integers, so the cost
        // grows with its length.
        if (const TfsArrayData *a = s.ArrayData()) {
            for (const TfsValue &v : a->Items())
                if (v.AsInt64() == o)
                    return true;
            return false;
        }
        // An integer is read as a mask whose bit numbers are the elements: 5 contains 0 and 2 but
        // not 1.
        if (s.Type() == TfsVarType::Int)
            return o >= 0 && o < 63 && ((s.IntData() >> o) & 1);
        return false;
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalBool(c)); }
};

struct TfsSetOp : TfsExpr {
    TfsOp Op;
    TfsExpr *L, *R;
    TfsSetOp(TfsOp op, TfsExpr *l, TfsExpr *r) : Op(op), L(l), R(r) {}
    TfsValue Eval(TfsRunContext &c) override {
        const TfsValue a = L->Eval(c), b = R->Eval(c);
        const TfsSetData *da = a.SetData(), *db = b.SetData();
        // If either side turns out not to be a set, the operation is left to the general operator.
        if (!da || !db)
            return fsVariantOp(Op, a, b);
        if (Op == TfsOp::Eq || Op == TfsOp::Ne)
            return TfsValue((da->Bits == db->Bits) == (Op == TfsOp::Eq));
        // The result gets data of its own. The operands' data may be shared with variables and
        // must not be changed.
        auto d = std::make_shared<TfsSetData>();
        switch (Op) {
        case TfsOp::Add: d->Bits = da->Bits | db->Bits; break;
        case TfsOp::Sub: d->Bits = da->Bits & ~db->Bits; break;
        // The intersection; reached for the operators not handled above.
        default: d->Bits = da->Bits & db->Bits; break;
        }
        return TfsValue::Set(std::move(d));
    }
};

// ---- arrays and strings ----
struct TfsArrayIndex : TfsExpr {
    TfsExpr *Base, *Index;
    TfsArrayIndex(TfsExpr *b, TfsExpr *i) : Base(b), Index(i) {}
    // The position of element i, raising a range error outside the array.
    static size_t Slot(const TfsArrayData *d, Int64 i) {
        const Int64 k = i - d->Low;
        const Int64 n = static_cast<Int64>(d->Size());
        if (k < 0 || k >= n)
            fsRaiseRange(i, d->Low, d->Low + n - 1);
        return static_cast<size_t>(k);
    }
    // Goes through Items, the storage of full values. The reading methods below test Packed first,
    // because a packed array keeps its integers in Ints.
    static TfsValue *Element(TfsArrayData *d, Int64 i) {
        const size_t k = Slot(d, i);
        return &d->Items()[k];
    }
    static TfsArrayData *DataOf(const TfsValue &b) {
        TfsArrayData *d = b.ArrayData();
        if (!d)
            throw EVariantError(QStringLiteral("Array expected"));
        return d;
    }
    // The array read: through the base's storage where it has one, else its value kept in Tmp.
    TfsArrayData *Data(TfsRunContext &c, TfsValue &Tmp) {
        if (TfsValue *b = Base->Ref(c))
            return DataOf(*b);
        Tmp = Base->Eval(c);
        return DataOf(Tmp);
    }
    TfsValue *Ref(TfsRunContext &c) override {
        TfsValue *b = Base->Ref(c);
        if (!b)
            return nullptr;
        TfsArrayData *d = DataOf(*b);
        return Element(d, Index->EvalInt(c));
    }
    bool CanAssign() const override { return Base->CanAssign(); } // not an element of a constant
    TfsValue Eval(TfsRunContext &c) override {
        TfsValue tmp;
        TfsArrayData *d = Data(c, tmp);
        const Int64 i = Index->EvalInt(c);
        // A packed element has no TfsValue of its own, so one is made from the integer.
        if (d->Packed)
            return TfsValue(d->Ints[Slot(d, i)]);
        return *Element(d, i);
    }
    Int64 EvalInt(TfsRunContext &c) override {
        TfsValue tmp;
        TfsArrayData *d = Data(c, tmp);
        const Int64 i = Index->EvalInt(c);
        if (d->Packed)
            return d->Ints[Slot(d, i)];
        const TfsValue *r = Element(d, i);
        return r->Type() == TfsVarType::Int ? r->IntData() : r->AsInt64();
    }
    double EvalFloat(TfsRunContext &c) override {
        TfsValue tmp;
        TfsArrayData *d = Data(c, tmp);
        const Int64 i = Index->EvalInt(c);
        if (d->Packed)
            return static_cast<double>(d->Ints[Slot(d, i)]);
        const TfsValue *r = Element(d, i);
        return r->Type() == TfsVarType::Float ? r->FloatData() : r->AsFloat();
    }
    // Stores a value converted to the element type; a packed array stays packed for an integer.
    static void Store(TfsArrayData *d, Int64 i, const TfsTypeRef &type, TfsValue &&v) {
        if (d->Packed) {
            // The position is checked before the conversion, so a bad index is reported first and
            // v is left untouched.
            const size_t k = Slot(d, i);
            TfsValue t(Int64(0));
            fsAssignTyped(t, type, std::move(v));
            // The conversion decides where the value goes. An integer is written to Ints; anything
            // else goes through Items as a full value.
            if (t.Type() == TfsVarType::Int) {
                d->Ints[k] = t.IntData();
                return;
            }
            d->Items()[k] = std::move(t);
            return;
        }
        fsAssignTyped(*Element(d, i), type, std::move(v));
    }
    void Assign(TfsRunContext &c, TfsValue &&v) override {
        TfsValue tmp;
        TfsArrayData *d = Data(c, tmp);
        Store(d, Index->EvalInt(c), Type, std::move(v));
    }
};

// a[i] := e on an element of an array held in a variable. The element is found again after e is evaluated: e may
// resize the array or put another one in the variable.
struct TfsElementAssign : TfsStmt {
    TfsArrayIndex *L = nullptr;
    TfsExpr *R = nullptr;
    void Exec(TfsRunContext &c) override {
        // The index is evaluated once and reused, so a call inside it has its effects only once.
        const Int64 i = L->Index->EvalInt(c);
        // The base must have storage, since Ref is followed without a null test. The position is
        // thrown away: it may no longer be right after the right side has run.
        TfsArrayIndex::Slot(TfsArrayIndex::DataOf(*L->Base->Ref(c)), i); // out of range: raised before e runs
        switch (L->Type.Kind) {
        case TfsKind::Int: {
            const Int64 v = R->EvalInt(c);
            // The array is fetched after the value, and the index is checked against it again. If
            // the right side shrank the array from 10 elements to 2, a write to element 5 raises
            // here and does not use the old position. The other cases keep this order.
            TfsArrayData *d = Data(c);
            // The integer goes straight into Ints, so filling a packed array does not pass through
            // full values.
            if (d->Packed)
                d->Ints[TfsArrayIndex::Slot(d, i)] = v;
            else
                TfsArrayIndex::Element(d, i)->SetInt(v);
            return;
        }
        case TfsKind::Float: {
            const double v = R->EvalFloat(c);
            TfsArrayIndex::Element(Data(c), i)->SetFloat(v);
            return;
        }
        case TfsKind::Bool: {
            const bool v = R->EvalBool(c);
            TfsArrayIndex::Element(Data(c), i)->SetBool(v);
            return;
        }
        case TfsKind::String: {
            QString v = L->Type.IsChar && R->Type.Kind == TfsKind::Int
                            ? QString(fsCodeChar(static_cast<int>(R->EvalInt(c))))
                            : R->EvalStr(c);
            TfsArrayIndex::Element(Data(c), i)->SetString(std::move(v));
            return;
        }
        default: {
            TfsValue v = R->Eval(c);
            TfsArrayIndex::Store(Data(c), i, L->Type, std::move(v));
        }
        }
    }

private:
    // Looks the array up in the variable on each call. Keeping the pointer across the evaluation
    // of the right side would defeat the second lookup.
    TfsArrayData *Data(TfsRunContext &c) { return TfsArrayIndex::DataOf(*L->Base->Ref(c)); }
};

// One character of a string, counted from 1: in "abc" index 1 is "a" and index 3 is "c", while 0
// and 4 raise. A character has no address as a value, so writing goes through Assign and changes
// the string in the base's storage.
struct TfsStrIndex : TfsExpr {
    TfsExpr *Base, *Index;
    TfsStrIndex(TfsExpr *b, TfsExpr *i) : Base(b), Index(i) {}
    QString EvalStr(TfsRunContext &c) override {
        const QString s = Base->EvalStr(c);
        const Int64 i = Index->EvalInt(c);
        if (i < 1 || i > s.size())
            fsRaiseRange(i, 1, s.size());
        return QString(s[static_cast<qsizetype>(i - 1)]);
    }
    TfsValue Eval(TfsRunContext &c) override { return TfsValue(EvalStr(c)); }
    bool CanAssign() const override { return Base->CanAssign(); }
    void Assign(TfsRunContext &c, TfsValue &&v) override {
        TfsValue *r = Base->Ref(c);
        if (!r)
            throw Exception(QStringLiteral("Left side cannot be assigned to"));
        QString &s = r->StrRef();
        const Int64 i = Index->EvalInt(c);
        if (i < 1 || i > s.size())
            fsRaiseRange(i, 1, s.size());
        const QString ch = v.AsString();
        // Only the first character of the new text is used, and the length stays as it is; an
        // empty text stores the null character.
        s[static_cast<qsizetype>(i - 1)] = ch.isEmpty() ? QChar() : ch[0];
    }
};

// Indexing decided at run time: arrays, strings, default properties of objects.
struct TfsDynIndex : TfsExpr {
    TfsExpr *Base;
    std::vector<TfsExpr *> Index;
    TfsValue Eval(TfsRunContext &c) override {
        // The indexes are evaluated left to right into a fixed buffer, which saves an allocation
        // per access, and before the base is read. The buffer holds eight, so n is limited to
        // that.
        TfsValue idx[8];
        const int n = static_cast<int>(std::min<size_t>(Index.size(), 8));
        for (int i = 0; i < n; ++i)
            idx[i] = Index[static_cast<size_t>(i)]->Eval(c);
        return fsIndexValue(c, Base->Eval(c), idx, n);
    }
    bool CanAssign() const override { return true; }
    void Assign(TfsRunContext &c, TfsValue &&v) override {
        TfsValue idx[8];
        const int n = static_cast<int>(std::min<size_t>(Index.size(), 8));
        for (int i = 0; i < n; ++i)
            idx[i] = Index[static_cast<size_t>(i)]->Eval(c);
        // A base with storage is changed in place. Without it the assignment works on a local
        // value, which still reaches an object that this value refers to.
        if (TfsValue *r = Base->Ref(c)) {
            fsIndexAssign(c, *r, idx, n, std::move(v));
        } else {
            TfsValue b = Base->Eval(c);
            fsIndexAssign(c, b, idx, n, std::move(v));
        }
    }
};

// ---- calls ----
struct TfsCallRoutine : TfsExpr {
    TfsRoutine *R = nullptr;
    std::vector<TfsExpr *> Args;
    // For a nested routine: the link slots to follow from the caller's frame to the frame the callee is declared in.
    std::vector<int> Hops;
    TfsValue Eval(TfsRunContext &c) override;
    Int64 EvalInt(TfsRunContext &c) override;

private:
    template <class T, class Get> T Call(TfsRunContext &c, Get get);
    [[gnu::noinline]] void SetLink(TfsRunContext &c, TfsValue *f);
};

struct TfsCallMethod : TfsExpr {
    TfsItem *M = nullptr;
    std::vector<TfsExpr *> Args;
    TfsValue Eval(TfsRunContext &c) override;
};

// Member of an object whose class is known when compiling.
struct TfsMemberExpr : TfsExpr {
    TfsExpr *Obj = nullptr;               // null for constructors
    TfsClassVariable *NewClass = nullptr; // constructors: the class created
    const TfsClassMember *M = nullptr;
    std::vector<TfsExpr *> Args; // method arguments or property indexes
    TfsValue Eval(TfsRunContext &c) override;
    const QString *PeekStr(TfsRunContext &c, TfsValue &Tmp) override;
    // An indexed read with a direct handler and one index: no frame, no name.
    bool DirectIndexed() const {
        // The test on the member kind and on the single argument lets the direct path pass just
        // one index; a member failing any of the four conditions has to take the general path.
        return M->Direct && M->MemberKind == TfsClassMember::IndexProperty && Args.size() == 1 && M->ResultState == 2;
    }
    void *DirectInstance(TfsRunContext &c, TfsValue &index);
    // Built from null, both casts give null, so Slot reports no storage until this is set to an
    // operand made from Obj.
    TfsOperand ObjOp{nullptr}; // Obj when it is a plain variable
    // The last instance found alive, and fsFreedCount then.
    const void *FLiveInst = nullptr;
    unsigned long long FLiveAt = 0;
    // Methods and constructors cannot stand on the left of an assignment; the two property kinds
    // can.
    bool CanAssign() const override {
        return M->MemberKind == TfsClassMember::Property || M->MemberKind == TfsClassMember::IndexProperty;
    }
    void Assign(TfsRunContext &c, TfsValue &&v) override;
};

// Member resolved at run time by name.
struct TfsLateMember : TfsExpr {
    TfsExpr *Obj = nullptr;
    QString Name, Upper;
    // They tell an empty list from none: with HasArgs an empty Args is still passed on as a list,
    // and without it the lookup gets null.
    bool HasArgs = false, HasIndex = false;
    std::vector<TfsExpr *> Args, Index;
    TfsValue Eval(TfsRunContext &c) override {
        return fsLateGet(c, Obj->Eval(c), Upper, Name, HasArgs ? &Args : nullptr, HasIndex ? &Index : nullptr);
    }
    bool CanAssign() const override { return true; }
    void Assign(TfsRunContext &c, TfsValue &&v) override {
        // The value has already been evaluated by the caller, so the right side runs before the
        // object expression.
        fsLateSet(c, Obj->Eval(c), Upper, Name, HasIndex ? &Index : nullptr, std::move(v));
    }
};

struct TfsIsExpr : TfsExpr {
    TfsExpr *Obj = nullptr;
    TfsClassVariable *Class = nullptr;
    bool AsCast = false;
    bool Test(TfsRunContext &c, const TfsValue &v);
    // A plain test that yields a Boolean, whatever AsCast says.
    bool EvalBool(TfsRunContext &c) override { return Test(c, Obj->Eval(c)); }
    TfsValue Eval(TfsRunContext &c) override;
};

// ---- statements ----
struct TfsExprStmt : TfsStmt {
    TfsExpr *E = nullptr;
    // Run for its effects; the resulting value is dropped at once.
    void Exec(TfsRunContext &c) override { E->Eval(c); }
};

struct TfsAssign : TfsStmt {
    TfsExpr *L = nullptr, *R = nullptr;
    void Exec(TfsRunContext &c) override {
        // The address is used after the right side has run, so it has to be storage that stays in
        // place meanwhile. Elements of an array in a variable can move, which is why
        // TfsElementAssign exists.
        TfsValue *d = L->Ref(c);
        if (!d) {
            L->Assign(c, R->Eval(c));
            return;
        }
        // The target's static type picks the read, so that a simple type is stored without an
        // intermediate value. Other types go through the typed assignment, which knows how to copy
        // or convert them.
        switch (L->Type.Kind) {
        case TfsKind::Int: d->SetInt(R->EvalInt(c)); break;
        case TfsKind::Float: d->SetFloat(R->EvalFloat(c)); break;
        case TfsKind::Bool: d->SetBool(R->EvalBool(c)); break;
        case TfsKind::String:
            if (L->Type.IsChar && R->Type.Kind == TfsKind::Int)
                d->SetString(QString(fsCodeChar(static_cast<int>(R->EvalInt(c)))));
            else
                R->StrInto(c, *d);
            break;
        default: fsAssignTyped(*d, L->Type, R->Eval(c));
        }
    }
};

// s := s + x, appending in place.
struct TfsAppend : TfsStmt {
    TfsExpr *L = nullptr, *R = nullptr;
    void Exec(TfsRunContext &c) override {
        // The tail is taken as a separate string before the target is looked up, so running it
        // cannot leave a stale reference, and s := s + s turns "ab" into "abab". L must have
        // storage.
        const QString tail = R->EvalStr(c);
        L->Ref(c)->StrRef() += tail;
    }
};

// i := i + n / i := i - n on an integer variable.
struct TfsIncr : TfsStmt {
    TfsExpr *L = nullptr, *R = nullptr;
    bool Minus = false;
    // L is a plain variable, whose storage does not move: read before the operand, as the plain assignment reads
    // it. Otherwise (Inc of an element or a field) the storage is found after the operand, which may move it.
    bool VariableFirst = false;
    TfsOperand LOp{nullptr};
    void Exec(TfsRunContext &c) override {
        // The order shows when the operand changes the variable. If i is 5 and the operand sets it
        // to 10 and returns 1, reading the variable first gives 6, and reading it after the
        // operand gives 11.
        if (!VariableFirst) {
            const Int64 n = R->EvalInt(c);
            Apply(c, L->Ref(c), [n] { return n; });
            return;
        }
        TfsValue *d = LOp.Slot(c);
        Apply(c, d ? d : L->Ref(c), [&] { return R->EvalInt(c); });
    }

private:
    // The operand comes as a function so that the current value is read before it is called. Where
    // the operand had to run first, the function just returns the number already known.
    template <class Operand> void Apply(TfsRunContext &c, TfsValue *d, Operand operand) {
        // Without storage, as for a property, the target is read by evaluating it and written
        // through Assign, so its expression runs twice.
        if (!d) {
            const Int64 cur = L->EvalInt(c);
            const Int64 n = operand();
            L->Assign(c, TfsValue(Minus ? TfsOpSub::Do(cur, n) : TfsOpAdd::Do(cur, n)));
            return;
        }
        const Int64 cur = d->Type() == TfsVarType::Int ? d->IntData() : d->AsInt64();
        const Int64 n = operand();
        d->SetInt(Minus ? TfsOpSub::Do(cur, n) : TfsOpAdd::Do(cur, n));
    }
};

// x := x + e / x := x - e on a float variable.
struct TfsFloatIncr : TfsStmt {
    TfsExpr *L = nullptr, *R = nullptr;
    bool Minus = false;
    TfsOperand LOp{nullptr};
    void Exec(TfsRunContext &c) override {
        // The variable is read before the operand, as the plain assignment reads it.
        TfsValue *d = LOp.Slot(c);
        if (!d)
            d = L->Ref(c);
        // Copied to a local, so a right side that changes the variable does not alter the starting
        // value. The target must have storage, as there is no way through Assign here.
        const double cur = TfsOperand::Float(d);
        const double n = R->EvalFloat(c);
        d->SetFloat(Minus ? cur - n : cur + n);
    }
};

struct TfsBlock : TfsStmt {
    std::vector<TfsStmt *> List;
    TfsBlock() { Hooked = false; }
    void Exec(TfsRunContext &c) override {
        for (TfsStmt *s : List) {
            fsRunStmt(c, s);
            // FlowState is left set: the block just stops, and the enclosing loop or routine has
            // to deal with it.
            if (c.FlowState)
                return;
        }
    }
};

// Either branch may be null for an empty statement. A true condition with no Then does nothing and
// does not fall through to Else.
struct TfsIf : TfsStmt {
    TfsExpr *Cond = nullptr;
    TfsStmt *Then = nullptr, *Else = nullptr;
    void Exec(TfsRunContext &c) override {
        if (Cond->EvalBool(c)) {
            if (Then)
                fsRunStmt(c, Then);
        } else if (Else) {
            fsRunStmt(c, Else);
        }
    }
};

// Call it after each run of a loop body. Continue is cleared and the loop goes on; Break is
// cleared and the loop ends. Any other state ends the loop but stays set, so that the loops and
// blocks around it end as well.
inline bool fsLoopFlow(TfsRunContext &c) {
    // True when the loop must end; consumes break/continue.
    if (!c.FlowState)
        return false;
    if (c.FlowState == TfsRunContext::Continue) {
        c.FlowState = TfsRunContext::None;
        return false;
    }
    if (c.FlowState == TfsRunContext::Break)
        c.FlowState = TfsRunContext::None;
    return true;
}

struct TfsWhile : TfsStmt {
    TfsExpr *Cond = nullptr;
    TfsStmt *Body = nullptr;
    void Exec(TfsRunContext &c) override {
        while (Cond->EvalBool(c)) {
            if (Body) {
                fsRunStmt(c, Body);
                if (fsLoopFlow(c))
                    return;
            }
            // Tested even when there is no body, so a loop such as while True do; can still be
            // stopped. Slow comes first and keeps the usual pass down to one test.
            if (c.Slow && c.Terminated)
                throw TfsTerminated{};
        }
    }
};

struct TfsRepeat : TfsStmt {
    TfsExpr *Cond = nullptr;
    TfsStmt *Body = nullptr;
    void Exec(TfsRunContext &c) override {
        do {
            if (Body) {
                // Continue leads on to the condition below, while Break returns without evaluating
                // it.
                fsRunStmt(c, Body);
                if (fsLoopFlow(c))
                    return;
            }
            if (c.Slow && c.Terminated)
                throw TfsTerminated{};
        } while (!Cond->EvalBool(c));
    }
};

struct TfsFor : TfsStmt {
    TfsExpr *Var = nullptr, *From = nullptr, *To = nullptr;
    TfsStmt *Body = nullptr;
    bool Down = false;
    void Exec(TfsRunContext &c) override {
        // Both bounds are evaluated once, before the loop variable is touched, so changing them in
        // the body has no effect on the number of passes.
        const Int64 a = From->EvalInt(c), b = To->EvalInt(c);
        TfsValue *v = Var->Ref(c);
        // The loop ends after the last value is run, never by stepping past it: a bound at the end of the
        // Int64 range would wrap the counter.
        if (Down) {
            // With no pass to make, the variable keeps its old value.
            if (a < b)
                return;
            // The count is kept in i and copied to the variable on each pass, so an assignment to
            // the variable in the body does not alter the course. After running from 3 down to 1
            // without a break or such an assignment, the variable is left at 1.
            for (Int64 i = a;; --i) {
                v->SetInt(i);
                if (Body) {
                    fsRunStmt(c, Body);
                    if (fsLoopFlow(c))
                        return;
                }
                if (i == b)
                    break;
            }
        } else {
            if (a > b)
                return;
            for (Int64 i = a;; ++i) {
                v->SetInt(i);
                if (Body) {
                    fsRunStmt(c, Body);
                    if (fsLoopFlow(c))
                        return;
                }
                if (i == b)
                    break;
            }
        }
    }
};

// Runs the first branch with a matching label and no other, so the order of the branches matters
// where ranges overlap. Else runs when nothing matched, and without it nothing happens.
struct TfsCase : TfsStmt {
    TfsExpr *Sel = nullptr;
    struct Branch {
        // The label data is read without conversion, so labels must be strings when IsString is
        // set and integers when it is not.
        std::vector<std::pair<TfsValue, TfsValue>> Ranges; // low, high (high empty for a single value)
        TfsStmt *Body = nullptr;
    };
    std::vector<Branch> Branches;
    TfsStmt *Else = nullptr;
    bool IsString = false;
    void Exec(TfsRunContext &c) override {
        if (IsString) {
            const QString s = Sel->EvalStr(c);
            for (Branch &b : Branches)
                for (auto &r : b.Ranges) {
                    // Ranges include both ends and follow the order of the character codes: in
                    // "a".."c" the text "b" matches, but "cat" does not, since it sorts after "c".
                    const bool hit = r.second.IsEmpty() ? s == r.first.StrData()
                                                        : (s >= r.first.StrData() && s <= r.second.StrData());
                    if (hit) {
                        if (b.Body)
                            fsRunStmt(c, b.Body);
                        // Leaves both loops and passes over Else, even if the matching branch has
                        // no body.
                        return;
                    }
                }
        } else {
            const Int64 v = Sel->EvalInt(c);
            for (Branch &b : Branches)
                for (auto &r : b.Ranges) {
                    // With the label 3..5 the values 3, 4 and 5 match.
                    const bool hit = r.second.IsEmpty() ? v == r.first.IntData()
                                                        : (v >= r.first.IntData() && v <= r.second.IntData());
                    if (hit) {
                        if (b.Body)
                            fsRunStmt(c, b.Body);
                        return;
                    }
                }
        }
        if (Else)
            fsRunStmt(c, Else);
    }
};

// Just records the jump. The blocks around it then return one after another until a loop consumes
// the state in fsLoopFlow.
struct TfsFlowStmt : TfsStmt {
    TfsRunContext::Flow F = TfsRunContext::Break;
    void Exec(TfsRunContext &c) override { c.FlowState = F; }
};

struct TfsTryFinally : TfsStmt {
    TfsStmt *Body = nullptr, *Finally = nullptr;
    TfsTryFinally() { Hooked = false; }
    void Exec(TfsRunContext &c) override;
};

struct TfsTryExcept : TfsStmt {
    TfsStmt *Body = nullptr;
    struct Handler {
        QString ClassUpper; // empty: a plain except block
        TfsExpr *Var = nullptr;
        TfsStmt *Body = nullptr;
    };
    std::vector<Handler> Handlers;
    TfsStmt *Else = nullptr;
    bool HasOn = false;
    TfsTryExcept() { Hooked = false; }
    void Exec(TfsRunContext &c) override;
};

struct TfsRaise : TfsStmt {
    TfsExpr *E = nullptr;
    void Exec(TfsRunContext &c) override;
};
