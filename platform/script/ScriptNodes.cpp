/*
 * Runs a parsed script by evaluating its expression nodes and executing its statement nodes
 * against a shared TfsRunContext. A call lays its arguments, result and locals out as one frame at
 * c.Sp on the value stack, with c.Bp marking the running frame, and guards put both back on return
 * or on an exception. Break, continue and exit travel as c.FlowState, while errors and termination
 * travel as C++ exceptions, so the try nodes handle both. Late-bound access tries the registered
 * script class of the object first and the object model after it.
 */
#include "platform/script/ScriptNodes.h"

#include "platform/script/ScriptVariant.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <pthread.h>

// Gives the lowest address the native stack of the calling thread may reach, or 0 when it cannot
// be told. The stack grows down towards low, so the reserve is added to low: with 8 MB the limit
// lies 2 MB above it, with 2 MB it lies 1 MB above it. The result is valid for this thread only.
quintptr fsNativeStackLimit() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void *low = nullptr;
    size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &low, &size);
    // Destroyed before rc is tested, so the attributes are released on the failing path too.
    pthread_attr_destroy(&attr);
    if (rc != 0 || !low)
        return 0;
    // A quarter of the stack, at least 1 MB, stays free below the deepest call.
    const size_t reserve = std::max<size_t>(size / 4, size_t(1) << 20);
    // A stack of 1 MB or less would be covered by the reserve completely, so it gets no limit.
    return reserve < size ? reinterpret_cast<quintptr>(low) + reserve : 0;
}

void fsRaiseDivByZero() { throw EDivByZero(QStringLiteral("Division by zero")); }
void fsRaiseNil() { throw EAccessViolation(QStringLiteral("Access violation: the object is nil")); }
void fsRaiseFreed() { throw EAccessViolation(QStringLiteral("Access violation: the object was freed")); }
void fsRaiseRange(Int64 index, Int64 low, Int64 high) {
    throw ERangeError(QStringLiteral("Index %1 out of range %2..%3").arg(index).arg(low).arg(high));
}

QString fsPosText(int Row, int Col) { return QString::number(Row) + QLatin1Char(':') + QString::number(Col); }

// Runs ahead of a statement. Cur is set before anything can throw, so a stop or an error raised
// here is already tied to this statement.
void fsBeforeStatement(TfsRunContext &c, TfsStmt *s) {
    c.Cur = s;
    if (c.Terminated)
        throw TfsTerminated{};
    if (c.HasHook) {
        // Copies: a hook may replace itself while it runs.
        if (const TfsRunLineAtEvent at = c.Script->OnRunLineAt()) {
            static const QString NoUnit;
            at(c.Script, s->Unit ? s->Unit->Name : NoUnit, s->Row, s->Col);
        } else if (const TfsRunLineEvent h = c.Script->OnRunLine()) {
            // Used only when no OnRunLineAt is set. The position goes over as text, row 12 and
            // column 5 as 12:5.
            h(c.Script, s->Unit ? s->Unit->Name : QString(), fsPosText(s->Row, s->Col));
        }
        // The hook may have asked for the end of the run, so the flag is tested again before the
        // statement itself executes.
        if (c.Terminated)
            throw TfsTerminated{};
    }
}

// Builds the starting value of a variable from its type, recursing into records and static arrays
// so that nested ones are complete as well. Kinds without a case of their own start as an empty
// value.
TfsValue fsDefaultValue(const TfsTypeRef &t) {
    switch (t.Kind) {
    case TfsKind::Int: return TfsValue(Int64(0));
    case TfsKind::Float: return TfsValue(0.0);
    case TfsKind::String: return TfsValue(QString());
    case TfsKind::Bool: return TfsValue(false);
    // A nil object still carries its declared class.
    case TfsKind::Object: return TfsValue::Object(nullptr, t.Class);
    case TfsKind::Set: return TfsValue::Set(std::make_shared<TfsSetData>());
    case TfsKind::Array: {
        auto d = std::make_shared<TfsArrayData>();
        // A record is stored as an array with one item per field, in the order of Fields, so a
        // field is found by its index.
        if (t.Array && t.Array->IsRecord) {
            d->Items().reserve(t.Array->Fields.size());
            for (auto &f : t.Array->Fields)
                d->Items().push_back(fsDefaultValue(f.second));
        } else if (t.Array && !t.Array->Dynamic) {
            d->Low = t.Array->Low;
            // Bounds 1..3 give n = 3 with Low = 1. With High below Low, n can be negative: nothing
            // is reserved and the loop does not run. A dynamic array skips this branch and starts
            // empty.
            const Int64 n = t.Array->High - t.Array->Low + 1;
            d->Items().reserve(static_cast<size_t>(std::max<Int64>(n, 0)));
            for (Int64 i = 0; i < n; ++i)
                d->Items().push_back(fsDefaultValue(t.Array->Element));
        }
        return TfsValue::Array(std::move(d));
    }
    default: return TfsValue();
    }
}

// Makes v the sole owner of its static array or record, and of the static arrays and records inside it: a value
// still shared with a variable is copied, a temporary (a function result, a fresh value) is kept.
[[gnu::noinline]] static void ownValueArray(TfsValue &v, const TfsTypeRef &t) {
    TfsArrayData *src = v.ArrayData();
    if (!src)
        throw EVariantError(QStringLiteral("Incompatible types: an array or record value expected"));
    if (v.HeapShared()) {
        v = TfsValue::Array(std::make_shared<TfsArrayData>(*src));
        // v now holds a different array, so the old pointer must not be used any more.
        src = v.ArrayData();
    }
    if (t.Array->IsRecord) {
        // The value may have fewer items than the type has fields; the smaller count keeps both
        // indexes in range.
        const size_t n = std::min(src->Items().size(), t.Array->Fields.size());
        for (size_t i = 0; i < n; ++i)
            if (fsIsValueArray(t.Array->Fields[i].second) && src->Items()[i].IsArray())
                ownValueArray(src->Items()[i], t.Array->Fields[i].second);
    } else if (fsIsValueArray(t.Array->Element)) {
        // All elements share one type, so a single test outside the loop decides whether a descent
        // is needed.
        for (TfsValue &e : src->Items())
            if (e.IsArray())
                ownValueArray(e, t.Array->Element);
    }
}

// Stores v in d converted to the declared type t, so a typed variable keeps its kind whatever was
// assigned. A reference is first replaced by the value it points to, because the variable must not
// become an alias.
void fsAssignTyped(TfsValue &d, const TfsTypeRef &t, TfsValue &&v) {
    if (v.Type() == TfsVarType::Ref)
        v = *v.RefTarget();
    switch (t.Kind) {
    case TfsKind::Array:
        // Static arrays and records have value semantics: without this step, changing an element
        // of d could change the source variable too.
        if (fsIsValueArray(t))
            ownValueArray(v, t);
        d = std::move(v);
        break;
    case TfsKind::Int: d.SetInt(v.AsInt64()); break;
    case TfsKind::Float: d.SetFloat(v.AsFloat()); break;
    case TfsKind::Bool: d.SetBool(v.AsBoolean()); break;
    case TfsKind::String:
        // For a character target an integer is a character code: 65 becomes one character, not the
        // text of its two digits.
        if (t.IsChar && v.Type() == TfsVarType::Int)
            d.SetString(QString(fsCodeChar(static_cast<int>(v.IntData()))));
        else
            d.SetString(v.AsString());
        break;
    case TfsKind::Object:
        // The class the value already carries wins over the declared one, so a more exact class
        // survives assignment to a variable of a base type.
        if (v.Type() == TfsVarType::Object)
            d = TfsValue::Object(v.PtrData(), v.ObjectClass() ? v.ObjectClass() : t.Class);
        else
            d = TfsValue::Object(v.AsObject(), t.Class);
        break;
    default: d = std::move(v);
    }
}

// Orders two values that are not Null and returns a negative number, 0 or a positive number. The
// tests run from strings to objects to floats to integers, and the first that fits decides how
// both sides are converted.
static int compareValues(const TfsValue &a, const TfsValue &b) {
    if (a.IsString() || b.IsString()) {
        // A number against a string compares as numbers: 9 is less than '10'. Two strings compare
        // as text, where '9' comes after '10'.
        if (a.IsNumber() && b.IsString()) {
            const double x = a.AsFloat(), y = b.AsFloat();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (b.IsNumber() && a.IsString()) {
            const double x = a.AsFloat(), y = b.AsFloat();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return QString::compare(a.AsString(), b.AsString(), Qt::CaseSensitive);
    }
    if (a.Type() == TfsVarType::Object || b.Type() == TfsVarType::Object) {
        // Objects compare by address, so equality means the same instance; the order between
        // different ones says nothing about their contents.
        const quintptr x = reinterpret_cast<quintptr>(a.AsObject()), y = reinterpret_cast<quintptr>(b.AsObject());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.Type() == TfsVarType::Float || b.Type() == TfsVarType::Float) {
        const double x = a.AsFloat(), y = b.AsFloat();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Integers stay in Int64, since doubles cannot tell all values above 2^53 apart.
    const Int64 x = a.AsInt64(), y = b.AsInt64();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Adds one operand and flattens nested concatenations, so a + b + c ends up as one list of three
// parts and is built with one result buffer instead of one per plus.
void TfsConcat::Add(TfsExpr *e) {
    if (auto *inner = dynamic_cast<TfsConcat *>(e)) {
        Parts.insert(Parts.end(), inner->Parts.begin(), inner->Parts.end());
        return;
    }
    Part p;
    p.E = e;
    // The part points at the text inside the constant node, so that node must live as long as this
    // one. For an integer-to-string call the argument is taken instead, and its digits are written
    // without a temporary string.
    if (auto *k = dynamic_cast<TfsConstExpr *>(e); k && k->V.IsString())
        p.Text = &k->V.StrData();
    else if (auto *n = dynamic_cast<TfsStdIntToStr *>(e))
        p.Number = n->Arg;
    Parts.push_back(p);
}

namespace {
// The decimal digits of a number as QString::number writes them.
struct TfsDigits {
    // The longest value, the lowest Int64, needs 20 places: a sign and 19 digits.
    char16_t Buf[24];
    int Len = 0;
    void Set(Int64 v) {
        // Negating in unsigned arithmetic also works for the lowest Int64, whose positive
        // counterpart does not fit the signed type.
        UInt64 u = v < 0 ? 0 - static_cast<UInt64>(v) : static_cast<UInt64>(v);
        char16_t tmp[24];
        int n = 0;
        // The body runs at least once, so 0 yields one digit. Digits come out lowest first, 205 as
        // 5, 0, 2, and the last loop reverses them.
        do {
            tmp[n++] = static_cast<char16_t>(u'0' + u % 10);
            u /= 10;
        } while (u);
        Len = 0;
        if (v < 0)
            Buf[Len++] = u'-';
        while (n)
            Buf[Len++] = tmp[--n];
    }
};
} // namespace

// The parts of one evaluation: texts held, numbers formatted, then copied out in order.
struct TfsConcat::Pieces {
    // Has a slot for every part, used only by those that are neither a constant nor a number, so
    // it is indexed like parts.
    QVarLengthArray<QString, 8> Text;
    // Holds numbers only, packed in the order they occur; CopyTo must walk them with a counter of
    // its own.
    QVarLengthArray<TfsDigits, 4> Digits;
    qsizetype Len = 0;
    // Evaluates each part once, from left to right, and adds up the exact length, so the result
    // can be allocated before anything is copied.
    Pieces(TfsRunContext &c, const std::vector<Part> &parts) : Text(static_cast<qsizetype>(parts.size())) {
        for (size_t i = 0; i < parts.size(); ++i) {
            const Part &p = parts[i];
            if (p.Text) {
                Len += p.Text->size();
            } else if (p.Number) {
                Digits.push_back(TfsDigits());
                Digits.back().Set(p.Number->EvalInt(c));
                Len += Digits.back().Len;
            } else {
                Text[static_cast<qsizetype>(i)] = p.E->EvalStr(c);
                Len += Text[static_cast<qsizetype>(i)].size();
            }
        }
    }
    // Needs the same list of parts as the constructor and room for Len characters at to; it checks
    // neither.
    void CopyTo(const std::vector<Part> &parts, QChar *to) const {
        char16_t *out = reinterpret_cast<char16_t *>(to);
        auto put = [&out](const void *from, qsizetype count) {
            if (count) {
                // Lengths count UTF-16 units, so the number of bytes is twice that.
                std::memcpy(out, from, static_cast<size_t>(count) * sizeof(char16_t));
                out += count;
            }
        };
        qsizetype d = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            const Part &p = parts[i];
            if (p.Text) {
                put(p.Text->constData(), p.Text->size());
            } else if (p.Number) {
                const TfsDigits &g = Digits[d++];
                put(g.Buf, g.Len);
            } else {
                const QString &t = Text[static_cast<qsizetype>(i)];
                put(t.constData(), t.size());
            }
        }
    }
};

QString TfsConcat::EvalStr(TfsRunContext &c) {
    const Pieces pieces(c, Parts);
    // The characters may start uninitialized because the pieces add up to exactly Len and
    // overwrite them all.
    QString r(pieces.Len, Qt::Uninitialized);
    pieces.CopyTo(Parts, r.data());
    return r;
}

void TfsConcat::StrInto(TfsRunContext &c, TfsValue &Dest) {
    // Every part is evaluated before the target is touched; a part sharing the target's text keeps it shared,
    // so the target then gets a buffer of its own.
    const Pieces pieces(c, Parts);
    if (QString *out = Dest.ReusableStr(pieces.Len)) {
        // The size must be set before data() is taken, since resizing may move the buffer.
        out->resize(pieces.Len);
        pieces.CopyTo(Parts, out->data());
        return;
    }
    QString r(pieces.Len, Qt::Uninitialized);
    pieces.CopyTo(Parts, r.data());
    Dest.SetString(std::move(r));
}

// Applies a binary operator to values whose types are known only at run time. The type tests are
// ordered: Null first, then for each operator strings, sets and floats, with Int64 as what
// remains.
TfsValue fsVariantOp(TfsOp op, const TfsValue &a, const TfsValue &b) {
    // Relies on the comparison operators standing at the end of TfsOp, from Eq on.
    if (op >= TfsOp::Eq) {
        if (a.IsNull() || b.IsNull()) {
            // Null equals only Null: Null = Null is true, Null <> 1 is true, and the ordering
            // operators give false whenever a side is Null.
            const bool both = a.IsNull() && b.IsNull();
            return TfsValue(op == TfsOp::Eq ? both : (op == TfsOp::Ne ? !both : false));
        }
        if (a.SetData() && b.SetData()) {
            const bool eq = a.SetData()->Bits == b.SetData()->Bits;
            return TfsValue(op == TfsOp::Ne ? !eq : eq);
        }
        // Reduces to comparing the sign with 0: for 2 < 5 compareValues gives -1, and -1 < 0
        // holds.
        return TfsValue(TfsCmpInt::Do(op, compareValues(a, b), 0));
    }
    // Null spreads through arithmetic and logic instead of raising an error.
    if (a.IsNull() || b.IsNull())
        return TfsValue::Null();
    const bool isFloat = a.Type() == TfsVarType::Float || b.Type() == TfsVarType::Float;
    const bool isBool = a.Type() == TfsVarType::Bool && b.Type() == TfsVarType::Bool;
    switch (op) {
    case TfsOp::Add:
        if (a.IsString() && b.IsString())
            return TfsValue(a.StrData() + b.StrData());
        // A string joined with something that is neither a string nor a number is plain text
        // concatenation.
        if ((a.IsString() && !b.IsNumber()) || (b.IsString() && !a.IsNumber()) ||
            (a.IsEmpty() && b.IsString()) || (b.IsEmpty() && a.IsString()))
            return TfsValue(a.AsString() + b.AsString());
        if (a.SetData() && b.SetData()) {
            auto d = std::make_shared<TfsSetData>();
            // Adding sets is their union, put into new data so that neither operand changes.
            d->Bits = a.SetData()->Bits | b.SetData()->Bits;
            return TfsValue::Set(std::move(d));
        }
        if (a.IsString() || b.IsString()) {
            // A number and a numeric string add as numbers, as the class library's variants do.
            const TfsValue &s = a.IsString() ? a : b;
            bool ok = false;
            // '5' + 3 gives 8 as a float, and blanks around the 5 do not matter; 'a' + 3 falls
            // back to joining the texts.
            s.StrData().trimmed().toDouble(&ok);
            if (!ok)
                return TfsValue(a.AsString() + b.AsString());
            return TfsValue(a.AsFloat() + b.AsFloat());
        }
        if (isFloat)
            return TfsValue(a.AsFloat() + b.AsFloat());
        return TfsValue(TfsOpAdd::Do(a.AsInt64(), b.AsInt64()));
    case TfsOp::Sub:
        // Subtraction has no meaning for text, so a string operand is read as a number and the
        // result is a float: '7' - 2 gives 5.0.
        if (isFloat || a.IsString() || b.IsString())
            return TfsValue(a.AsFloat() - b.AsFloat());
        return TfsValue(TfsOpSub::Do(a.AsInt64(), b.AsInt64()));
    case TfsOp::Mul:
        if (isFloat || a.IsString() || b.IsString())
            return TfsValue(a.AsFloat() * b.AsFloat());
        return TfsValue(TfsOpMul::Do(a.AsInt64(), b.AsInt64()));
    // Division works on floats even for two integers, whereas IntDiv and Mod convert both sides to
    // Int64.
    case TfsOp::Div: return TfsValue(TfsFDiv::Do(a.AsFloat(), b.AsFloat()));
    case TfsOp::IntDiv: return TfsValue(TfsOpIDiv::Do(a.AsInt64(), b.AsInt64()));
    case TfsOp::Mod: return TfsValue(TfsOpMod::Do(a.AsInt64(), b.AsInt64()));
    case TfsOp::And:
        // Logical only when both sides are Bool; otherwise the bits are combined, so 6 and 3 gives
        // 2. Both operands are already evaluated here, so there is no short circuit.
        if (isBool)
            return TfsValue(a.AsBoolean() && b.AsBoolean());
        return TfsValue(a.AsInt64() & b.AsInt64());
    case TfsOp::Or:
        if (isBool)
            return TfsValue(a.AsBoolean() || b.AsBoolean());
        return TfsValue(a.AsInt64() | b.AsInt64());
    case TfsOp::Xor:
        if (isBool)
            return TfsValue(a.AsBoolean() != b.AsBoolean());
        return TfsValue(a.AsInt64() ^ b.AsInt64());
    case TfsOp::Shl: return TfsValue(TfsOpShl::Do(a.AsInt64(), b.AsInt64()));
    case TfsOp::Shr: return TfsValue(TfsOpShr::Do(a.AsInt64(), b.AsInt64()));
    default: return TfsValue();
    }
}

// Null stays Null and a string is negated as a number. Integers go through the same TfsOpSub as a
// written subtraction, so both treat the extreme values alike.
TfsValue fsVariantNeg(const TfsValue &a) {
    if (a.IsNull())
        return a;
    if (a.Type() == TfsVarType::Float || a.IsString())
        return TfsValue(-a.AsFloat());
    return TfsValue(TfsOpSub::Do(0, a.AsInt64()));
}

// Flips a Bool, but inverts the bits of other values: not 5 gives -6.
TfsValue fsVariantNot(const TfsValue &a) {
    if (a.IsNull())
        return a;
    if (a.Type() == TfsVarType::Bool)
        return TfsValue(!a.AsBoolean());
    return TfsValue(~a.AsInt64());
}

// ---- calls ----

TfsValue fsInvokeRoutine(TfsRunContext &c, TfsRoutine *r) {
    // The arguments are in place at c.Sp; the caller clears them and has checked the stack. Locals are cleared
    // here.
    TfsValue *f = c.Sp;
    // Clears from the first slot after the parameters, since the arguments belong to the caller.
    // It also runs when the body throws, so the stack, the frame base and the depth are right for
    // whoever catches.
    struct Guard {
        TfsRunContext &C;
        TfsValue *F, *SavedBp;
        int From, To;
        ~Guard() {
            for (int i = From; i < To; ++i)
                F[i].Clear();
            C.Sp = F;
            C.Bp = SavedBp;
            --C.Depth;
        }
    } g{c, f, c.Bp, static_cast<int>(r->Params.size()), r->FrameSize};
    // Raised directly after the guard is set up, so its decrement always has a matching increment.
    ++c.Depth;
    for (auto &l : r->Locals) {
        switch (l.second.Kind) {
        case TfsKind::Int: f[l.first].SetInt(0); break;
        case TfsKind::Float: f[l.first].SetFloat(0); break;
        case TfsKind::Bool: f[l.first].SetBool(false); break;
        case TfsKind::String: f[l.first].SetString(QString()); break;
        default: f[l.first] = fsDefaultValue(l.second);
        }
    }
    // Sp goes above the whole frame before the body runs; calls made by the body then build their
    // frames beyond it.
    c.Sp = f + r->FrameSize;
    c.Bp = f;
    if (!r->Body)
        throw Exception(QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r->Name));
    fsRunStmt(c, r->Body);
    // An exit in the body ends this routine only. Left set, the state would reach the statements
    // of the caller.
    c.FlowState = TfsRunContext::None;
    // The result is moved out while the return value is built, which happens before the guard
    // clears its slot.
    return r->IsFunction ? std::move(f[r->ResultSlot]) : TfsValue();
}

// The frame of the routine a nested callee is declared in: the caller's own, or one found along its links.
void TfsCallRoutine::SetLink(TfsRunContext &c, TfsValue *f) {
    TfsValue *link = c.Bp;
    // Each hop is the slot in which the frame reached so far keeps its own link, so every step
    // goes one level outward. No hops means the callee is declared directly in the running
    // routine.
    for (int h : Hops)
        link = link[h].RefTarget();
    f[R->LinkSlot] = TfsValue::Ref(link);
}

// One frame for arguments, Result and locals; the result is taken out by Get before the frame is cleared.
template <class T, class Get> T TfsCallRoutine::Call(TfsRunContext &c, Get get) {
    TfsValue *f = c.Sp;
    const int np = static_cast<int>(R->Params.size());
    // Space is checked before the first slot is written, not while the frame is filling.
    fsCheckStack(c, R->FrameSize + 1);
    // Count follows the slots filled so far, so an argument that throws has only its predecessors
    // cleared. Entered tells whether Depth was already raised and has to be lowered again.
    struct Guard {
        TfsRunContext &C;
        TfsValue *F, *SavedBp;
        int Count = 0;
        bool Entered = false;
        ~Guard() {
            for (int i = 0; i < Count; ++i)
                F[i].Clear();
            C.Sp = F;
            C.Bp = SavedBp;
            if (Entered)
                --C.Depth;
        }
    } g{c, f, c.Bp};
    bool writeBack = false;
    // Arguments and body move c.Cur to their own statements; it is put back at the end so that a
    // later error in the calling statement names the right place.
    const TfsStmt *cur = c.Cur;
    for (int i = 0; i < np; ++i) {
        const TfsParamInfo &p = R->Params[static_cast<size_t>(i)];
        if (i < static_cast<int>(Args.size())) {
            TfsExpr *a = Args[static_cast<size_t>(i)];
            if (p.IsVar) {
                // A var argument with an address is passed as a reference. One without, where Ref
                // gives null, is copied in here and assigned back after the call.
                if (TfsValue *ref = a->Ref(c)) {
                    f[i] = TfsValue::Ref(ref);
                } else {
                    f[i] = a->Eval(c);
                    writeBack = true;
                }
            } else {
                switch (R->ParamTypes[static_cast<size_t>(i)].Kind) {
                case TfsKind::Int: f[i].SetInt(a->EvalInt(c)); break;
                case TfsKind::Float: f[i].SetFloat(a->EvalFloat(c)); break;
                case TfsKind::String: f[i].SetString(a->EvalStr(c)); break;
                default:
                    // A const parameter only reads its array or record: no copy.
                    if (p.IsConst)
                        f[i] = a->Eval(c);
                    else
                        fsAssignTyped(f[i], R->ParamTypes[static_cast<size_t>(i)], a->Eval(c));
                }
            }
        } else {
            // An argument left out takes the default of its parameter.
            f[i] = p.Default;
        }
        g.Count = i + 1;
        // Sp moves past each stored argument, so a call inside the next one cannot overwrite it:
        // in f(1, g(2)) the frame of g starts one slot above that of f.
        c.Sp = f + i + 1;
    }
    if (R->LinkSlot >= 0) [[unlikely]]
        SetLink(c, f);
    for (auto &l : R->Locals) {
        switch (l.second.Kind) {
        case TfsKind::Int: f[l.first].SetInt(0); break;
        case TfsKind::Float: f[l.first].SetFloat(0); break;
        case TfsKind::Bool: f[l.first].SetBool(false); break;
        case TfsKind::String: f[l.first].SetString(QString()); break;
        default: f[l.first] = fsDefaultValue(l.second);
        }
    }
    g.Count = R->FrameSize;
    c.Sp = f + R->FrameSize;
    // Switched only after all arguments are evaluated, since they refer to variables of the
    // caller.
    c.Bp = f;
    ++c.Depth;
    g.Entered = true;
    if (!R->Body)
        throw Exception(QStringLiteral("Unsatisfied forward declaration: '%1'").arg(R->Name));
    fsRunStmt(c, R->Body);
    c.FlowState = TfsRunContext::None;
    // Assigning back evaluates target expressions of the caller, so its frame base must be active
    // again. Sp stays above this frame, which keeps the values still to be written back intact.
    c.Bp = g.SavedBp;
    if (writeBack) {
        // A slot that holds a Ref needs nothing: the body has already changed the variable itself.
        for (int i = 0; i < np && i < static_cast<int>(Args.size()); ++i)
            if (R->Params[static_cast<size_t>(i)].IsVar && f[i].Type() != TfsVarType::Ref)
                Args[static_cast<size_t>(i)]->Assign(c, std::move(f[i]));
    }
    c.Cur = cur;
    return get(f[R->ResultSlot]);
}

// A procedure goes through the same call path, but yields an empty value instead of what is in the
// result slot.
TfsValue TfsCallRoutine::Eval(TfsRunContext &c) {
    if (!R->IsFunction)
        return Call<TfsValue>(c, [](TfsValue &) { return TfsValue(); });
    return Call<TfsValue>(c, [](TfsValue &v) { return std::move(v); });
}

Int64 TfsCallRoutine::EvalInt(TfsRunContext &c) {
    return Call<Int64>(c, [](TfsValue &v) { return v.Type() == TfsVarType::Int ? v.IntData() : v.AsInt64(); });
}

// Arguments of a handler call, pushed on the value stack; var ones written back after the call.
// A template on the handler: no std::function is built per call.
template <class F>
static TfsValue callHandler(TfsRunContext &c, const TfsDeclaration &d, std::vector<TfsExpr *> &args, TfsValue *extra,
                            int nextra, F &&call) {
    TfsValue *f = c.Sp;
    const int given = static_cast<int>(args.size());
    // Room is taken for the larger of the given and the declared count, so defaults fit as well as
    // surplus arguments.
    int n = std::max<int>(given, static_cast<int>(d.Params.size()));
    fsCheckStack(c, n + nextra);
    TfsFrameGuard g(c, f);
    for (int i = 0; i < n; ++i) {
        if (i < given) {
            f[i] = args[static_cast<size_t>(i)]->Eval(c);
            // A handler gets values, not references into script variables, so its changes reach a
            // variable only through the write-back below.
            if (f[i].Type() == TfsVarType::Ref)
                f[i] = TfsValue(*f[i].RefTarget());
        } else if (d.Params[static_cast<size_t>(i)].HasDefault) {
            f[i] = d.Params[static_cast<size_t>(i)].Default;
        } else {
            n = i; // fewer arguments than declared: the handler sees what was given
            break;
        }
        g.Count = i + 1;
        c.Sp = f + i + 1;
    }
    for (int i = 0; i < nextra; ++i) {
        // Extra values follow directly after the last argument: for X[2] := 5 the handler sees 2
        // and then 5.
        f[n + i] = std::move(extra[i]);
        g.Count = n + i + 1;
        c.Sp = f + n + i + 1;
    }
    TfsParams params(f, n + nextra);
    TfsValue r = call(params);
    // Done only after a normal return; when the handler throws, no variable changes. Arguments
    // that cannot be assigned to, such as a computed value, are passed over.
    for (int i = 0; i < given && i < static_cast<int>(d.Params.size()); ++i)
        if (d.Params[static_cast<size_t>(i)].IsVar && args[static_cast<size_t>(i)]->CanAssign())
            args[static_cast<size_t>(i)]->Assign(c, std::move(f[i]));
    return r;
}

TfsValue TfsCallMethod::Eval(TfsRunContext &c) {
    const TfsStmt *cur = c.Cur;
    // A direct handler takes just the parameters. The general one also gets the upper-cased name,
    // so one function can serve several methods.
    TfsValue r = M->Direct ? callHandler(c, M->Decl, Args, nullptr, 0, [this](TfsParams &p) { return M->Direct(p); })
                           : callHandler(c, M->Decl, Args, nullptr, 0, [this](TfsParams &p) {
                                 return M->Handler(nullptr, nullptr, M->Upper, p);
                             });
    c.Cur = cur;
    // The handler may return an object as another kind of value; wrapping it gives later member
    // access the declared class to work with.
    if (Type.Kind == TfsKind::Object && r.Type() != TfsVarType::Object)
        return TfsValue::Object(r.AsObject(), Type.Class);
    return r;
}

// Turns a raw result into an object when typeName is a class the script knows. Objects, empty
// names and names of other types pass through unchanged.
TfsValue fsWrapResult(TfsScript *script, const QString &typeName, TfsValue &&v) {
    if (v.Type() == TfsVarType::Object || typeName.isEmpty())
        return std::move(v);
    if (TfsClassVariable *cls = script->FindClass(typeName))
        return TfsValue::Object(v.AsObject(), cls);
    return std::move(v);
}

// Class-typed results come back as objects of that class.
static TfsValue wrapMember(TfsRunContext &c, const TfsClassMember *m, TfsValue &&v) {
    // The class lookup is done once per member and remembered: 0 means not looked up yet, 1 a
    // class result, 2 anything else. TfsMemberExpr::Eval relies on state 2 for its short path.
    if (m->ResultState == 0) {
        const QString &t = m->MemberKind == TfsClassMember::Method ? m->Decl.ResultType : m->TypeName;
        m->ResultClass = t.isEmpty() ? nullptr : c.Script->FindClass(t);
        m->ResultState = m->ResultClass ? 1 : 2;
    }
    if (m->ResultState == 2 || v.Type() == TfsVarType::Object)
        return std::move(v);
    return TfsValue::Object(v.AsObject(), m->ResultClass);
}

TfsValue fsCallMember(TfsRunContext &c, void *inst, const TfsClassMember *m, const QString &name,
                      std::vector<TfsExpr *> &args, TfsValue *extra, bool) {
    const TfsClassId cls = m->Owner ? m->Owner->ClassRef() : nullptr;
    switch (m->MemberKind) {
    case TfsClassMember::Property:
        if (!m->OnGet)
            throw Exception(QStringLiteral("Property '%1' cannot be read").arg(m->Name));
        return wrapMember(c, m, m->OnGet(inst, cls, m->Upper));
    case TfsClassMember::IndexProperty: {
        // An indexed property passes its indexes as arguments without a declaration, so there are
        // no defaults to fill in and no var parameters to write back.
        static const TfsDeclaration none;
        if (m->Direct)
            return wrapMember(c, m, callHandler(c, none, args, nullptr, 0, [&](TfsParams &p) {
                                  return m->Direct(inst, p);
                              }));
        return wrapMember(c, m, callHandler(c, none, args, nullptr, 0, [&](TfsParams &p) {
                              return m->OnCall(inst, cls, m->GetName, p);
                          }));
    }
    default:
        (void)extra;
        (void)name;
        if (m->Direct)
            return wrapMember(c, m, callHandler(c, m->Decl, args, nullptr, 0, [&](TfsParams &p) {
                                  return m->Direct(inst, p);
                              }));
        return wrapMember(c, m, callHandler(c, m->Decl, args, nullptr, 0, [&](TfsParams &p) {
                              return m->OnCall(inst, cls, m->Upper, p);
                          }));
    }
}

// Evaluates the object and then its single index, and returns the instance after checking it. A
// nil object is reported before the index expression runs.
void *TfsMemberExpr::DirectInstance(TfsRunContext &c, TfsValue &index) {
    TfsValue held;
    const TfsValue *r = ObjOp.Slot(c);
    if (!r)
        r = Obj->Ref(c);
    if (!r) {
        // Keeps a computed object value alive until the end, because r points at it and is read
        // again after the index.
        held = Obj->Eval(c);
        r = &held;
    }
    void *inst = r->AsObject();
    if (!inst)
        fsRaiseNil();
    if (Args[0]->Type.Kind == TfsKind::Int) {
        index.SetInt(Args[0]->EvalInt(c));
    } else {
        index = Args[0]->Eval(c);
        if (index.Type() == TfsVarType::Ref)
            index = TfsValue(*index.RefTarget());
    }
    // Not freed since, by the script or its owner (the index may have run code too).
    if (inst == FLiveInst && FLiveAt == fsFreedCount)
        return inst;
    // Exception objects are exempt, as the freed check is meant for instances of the class
    // library.
    if (!(r->ObjectClass() && r->ObjectClass()->IsExceptionClass) && fsObjectFreed(inst))
        fsRaiseFreed();
    // The instance is remembered with the current count of freed objects. While that count stands
    // still nothing has been freed, so a loop reading the same list checks it only once.
    FLiveInst = inst;
    FLiveAt = fsFreedCount;
    return inst;
}

// Returns a pointer to a text the object itself holds, which saves a copy, or null with the value
// placed in Tmp. Callers must test the pointer to know which of the two they got.
const QString *TfsMemberExpr::PeekStr(TfsRunContext &c, TfsValue &Tmp) {
    if (!DirectIndexed() || !M->Peek) {
        Tmp = Eval(c);
        return nullptr;
    }
    TfsValue index;
    void *inst = DirectInstance(c, index);
    TfsParams p(&index, 1);
    if (const QString *s = M->Peek(inst, p))
        return s;
    // Peek may decline; the instance and the index are then reused, so neither expression is
    // evaluated twice.
    Tmp = M->Direct(inst, p);
    return nullptr;
}

TfsValue TfsMemberExpr::Eval(TfsRunContext &c) {
    // State 2 is set by wrapMember, so the first read of a property takes the long way through
    // fsCallMember and later ones come here.
    if (M->MemberKind == TfsClassMember::Property && M->OnGet && M->ResultState == 2) {
        // The common case of a plain property read: no argument frame, no result wrapping.
        TfsValue *r = Obj->Ref(c);
        TfsValue value;
        if (!r) {
            value = Obj->Eval(c);
            r = &value;
        }
        void *inst = r->AsObject();
        fsCheckInstance(*r, inst);
        return M->OnGet(inst, M->Owner ? M->Owner->ClassRef() : nullptr, M->Upper);
    }
    if (DirectIndexed()) {
        TfsValue index;
        void *inst = DirectInstance(c, index);
        TfsParams p(&index, 1);
        return M->Direct(inst, p);
    }
    const TfsStmt *cur = c.Cur;
    if (M->MemberKind == TfsClassMember::Constructor) {
        // There is no instance yet, so the handler gets null and the class to create. The result
        // is labelled with NewClass whatever class the handler reported.
        TfsValue r = callHandler(c, M->Decl, Args, nullptr, 0, [this](TfsParams &p) {
            return M->OnCall(nullptr, NewClass->ClassRef(), M->Upper, p);
        });
        c.Cur = cur;
        return TfsValue::Object(r.AsObject(), NewClass);
    }
    const TfsValue o = Obj->Eval(c);
    void *inst = o.AsObject();
    fsCheckInstance(o, inst);
    TfsValue r = fsCallMember(c, inst, M, M->Upper, Args, nullptr, false);
    c.Cur = cur;
    return r;
}

// Stores v through the setter of a property. The object is evaluated anew here, and a member that
// is neither a property nor an indexed one is refused at the end.
void TfsMemberExpr::Assign(TfsRunContext &c, TfsValue &&v) {
    const TfsValue o = Obj->Eval(c);
    void *inst = o.AsObject();
    fsCheckInstance(o, inst);
    const TfsClassId cls = M->Owner ? M->Owner->ClassRef() : nullptr;
    if (M->MemberKind == TfsClassMember::Property) {
        if (!M->OnSet)
            throw Exception(QStringLiteral("Property '%1' is read-only").arg(M->Name));
        M->OnSet(inst, cls, M->Upper, v);
        return;
    }
    if (M->MemberKind == TfsClassMember::IndexProperty) {
        if (M->ReadOnly)
            throw Exception(QStringLiteral("Property '%1' is read-only").arg(M->Name));
        TfsDeclaration none;
        // The value travels as the extra argument, so the setter finds it after all the indexes.
        callHandler(c, none, Args, &v, 1, [&](TfsParams &p) { return M->OnCall(inst, cls, M->SetName, p); });
        return;
    }
    throw Exception(QStringLiteral("Left side cannot be assigned to"));
}

// Finds the script class for what the object is at run time, which may be more exact than the
// class of the variable. The first registered name wins, and the static class is the fallback.
TfsClassVariable *fsRuntimeClass(TfsScript *script, const TfsValue &obj) {
    TfsClassVariable *stat = obj.ObjectClass();
    if (stat && stat->IsExceptionClass) {
        // An exception is asked for its own class name; it is not an object the object model could
        // describe.
        const Exception *e = static_cast<const Exception *>(obj.PtrData());
        if (TfsClassVariable *k = script->FindClass(e->ClassName()))
            return k;
        return stat;
    }
    // A freed instance must not be asked for its class, so it falls through to the static one.
    if (void *inst = obj.AsObject(); inst && !fsObjectFreed(inst))
        for (const QString &n : fsObjectModel()->ClassNamesOf(inst))
            if (TfsClassVariable *k = script->FindClass(n))
                return k;
    return stat;
}

// A null list means that no brackets were written and gives an empty argument list.
static TVarArgs dispatchArgs(TfsRunContext &c, std::vector<TfsExpr *> *args) {
    TVarArgs a;
    if (args)
        for (TfsExpr *e : *args)
            a.push_back(fsToVariant(e->Eval(c)));
    return a;
}

// Only for values of type Dispatch. The pointer is borrowed from obj and is valid while obj holds
// it.
static IDispatchObject *dispatchOf(const TfsValue &obj) {
    IDispatchObject *d = static_cast<TfsDispatchData *>(obj.HeapData())->Obj.get();
    if (!d)
        fsRaiseNil();
    return d;
}

// Reads or calls a member that is known only by name. The order of lookup is automation object,
// registered class, built-in names, then properties and components of the object model. A null
// args or index means that the round or square brackets were absent.
TfsValue fsLateGet(TfsRunContext &c, const TfsValue &obj, const QString &upper, const QString &name,
                   std::vector<TfsExpr *> *args, std::vector<TfsExpr *> *index) {
    if (obj.Type() == TfsVarType::Dispatch) {
        // Automation objects: a call with arguments invokes; a name alone or with an index reads (an automation
        // server also answers a method called without brackets this way).
        IDispatchObject *d = dispatchOf(obj);
        if (args)
            return fsFromVariant(d->Invoke(name, dispatchArgs(c, args)));
        return fsFromVariant(d->GetProperty(name, dispatchArgs(c, index)));
    }
    void *inst = obj.AsObject();
    fsCheckInstance(obj, inst);
    TfsClassVariable *cls = fsRuntimeClass(c.Script, obj);
    const TfsStmt *cur = c.Cur;
    std::vector<TfsExpr *> none;
    if (cls) {
        if (const TfsClassMember *m = cls->FindMember(upper)) {
            // An indexed property takes the indexes as its arguments. For other members the call
            // is made first and the indexes are applied to its result.
            if (m->MemberKind == TfsClassMember::IndexProperty)
                return fsCallMember(c, inst, m, upper, index ? *index : none, nullptr, false);
            TfsValue v = fsCallMember(c, inst, m, upper, args ? *args : none, nullptr, false);
            c.Cur = cur;
            if (index) {
                TfsValue idx[8];
                const int n = static_cast<int>(std::min<size_t>(index->size(), 8));
                for (int i = 0; i < n; ++i)
                    idx[i] = (*index)[static_cast<size_t>(i)]->Eval(c);
                return fsIndexValue(c, v, idx, n);
            }
            return v;
        }
    }
    TfsValue v;
    bool found = false;
    // Exceptions are not objects of the class library: the object model must never see them.
    const bool exception = cls && cls->IsExceptionClass;
    if (exception) {
        const Exception *e = static_cast<const Exception *>(inst);
        if (upper == QLatin1String("CLASSNAME")) {
            v = TfsValue(e->ClassName());
            found = true;
        } else if (upper == QLatin1String("FREE")) {
            delete e;
            return TfsValue();
        }
    }
    TfsObjectModel *model = exception ? nullptr : fsObjectModel();
    if (!found && model) {
        // Handled ahead of the property lookup and returns at once, as nothing may be read from
        // the instance after it is freed.
        if (upper == QLatin1String("FREE")) {
            model->Free(inst);
            return TfsValue();
        }
        if (upper == QLatin1String("CLASSNAME")) {
            v = TfsValue(model->ClassNameOf(inst));
            found = true;
        } else if (model->GetProperty(inst, name, v)) {
            // Components are searched by name only when no property matches, so a property hides a
            // component of the same name.
            found = true;
        } else if (void *comp = model->FindComponent(inst, name)) {
            v = TfsValue::Object(comp, fsRuntimeClass(c.Script, TfsValue::Object(comp)));
            found = true;
        }
    }
    if (!found) {
        // Without an object model the name of the script class is the best answer available.
        if (cls && upper == QLatin1String("CLASSNAME"))
            return TfsValue(cls->Name());
        throw Exception(QStringLiteral("Unknown member '%1'").arg(name));
    }
    if (index) {
        TfsValue idx[8];
        const int n = static_cast<int>(std::min<size_t>(index->size(), 8));
        for (int i = 0; i < n; ++i)
            idx[i] = (*index)[static_cast<size_t>(i)]->Eval(c);
        return fsIndexValue(c, v, idx, n);
    }
    return v;
}

// The writing counterpart of fsLateGet, with the same order of lookup. v is already evaluated,
// while the indexes are evaluated here.
void fsLateSet(TfsRunContext &c, const TfsValue &obj, const QString &upper, const QString &name,
               std::vector<TfsExpr *> *index, TfsValue &&v) {
    if (obj.Type() == TfsVarType::Dispatch) {
        dispatchOf(obj)->SetProperty(name, dispatchArgs(c, index), fsToVariant(v));
        return;
    }
    void *inst = obj.AsObject();
    fsCheckInstance(obj, inst);
    TfsClassVariable *cls = fsRuntimeClass(c.Script, obj);
    if (cls) {
        if (const TfsClassMember *m = cls->FindMember(upper)) {
            const TfsClassId id = m->Owner ? m->Owner->ClassRef() : nullptr;
            if (m->MemberKind == TfsClassMember::Property) {
                if (!m->OnSet)
                    throw Exception(QStringLiteral("Property '%1' is read-only").arg(m->Name));
                m->OnSet(inst, id, m->Upper, v);
                return;
            }
            if (m->MemberKind == TfsClassMember::IndexProperty && index) {
                if (m->ReadOnly)
                    throw Exception(QStringLiteral("Property '%1' is read-only").arg(m->Name));
                TfsDeclaration none;
                callHandler(c, none, *index, &v, 1, [&](TfsParams &p) { return m->OnCall(inst, id, m->SetName, p); });
                return;
            }
            if (index) {
                std::vector<TfsExpr *> none;
                TfsValue base = fsCallMember(c, inst, m, upper, none, nullptr, false);
                TfsValue idx[8];
                const int n = static_cast<int>(std::min<size_t>(index->size(), 8));
                for (int i = 0; i < n; ++i)
                    idx[i] = (*index)[static_cast<size_t>(i)]->Eval(c);
                fsIndexAssign(c, base, idx, n, std::move(v));
                return;
            }
            throw Exception(QStringLiteral("Left side cannot be assigned to"));
        }
    }
    const bool exception = cls && cls->IsExceptionClass;
    if (exception && upper == QLatin1String("MESSAGE")) {
        // Set on the exception directly, because the object model is kept away from exceptions.
        static_cast<Exception *>(inst)->SetMessage(v.AsString());
        return;
    }
    TfsObjectModel *model = exception ? nullptr : fsObjectModel();
    // A string may name a routine to attach to an event, and an empty or nil value detaches it by
    // passing an empty name. When name is no event SetEvent returns false, and the value goes on
    // to SetProperty as an ordinary one.
    if (model && !index && (v.IsString() || v.IsEmpty() || (v.IsObject() && !v.PtrData())) &&
        model->SetEvent(inst, name, c.Script, v.IsString() ? v.StrData() : QString()))
        return;
    if (model && !index && model->SetProperty(inst, name, v))
        return;
    if (index) {
        // An indexed target without a registered member is read as a whole first, then the element
        // is assigned within that value.
        TfsValue base = fsLateGet(c, obj, upper, name, nullptr, nullptr);
        TfsValue idx[8];
        const int n = static_cast<int>(std::min<size_t>(index->size(), 8));
        for (int i = 0; i < n; ++i)
            idx[i] = (*index)[static_cast<size_t>(i)]->Eval(c);
        fsIndexAssign(c, base, idx, n, std::move(v));
        return;
    }
    throw Exception(QStringLiteral("Unknown member '%1'").arg(name));
}

// Wraps already evaluated values as argument expressions for a handler call.
struct TfsValueArg : TfsExpr {
    TfsValue V;
    TfsValue Eval(TfsRunContext &) override { return V; }
};

// Applies the indexes one after another: for a[2][3] it takes element 2 and calls itself with the
// one index left. With none left the base is the result.
TfsValue fsIndexValue(TfsRunContext &c, const TfsValue &base, TfsValue *idx, int n) {
    if (n <= 0)
        return base;
    const TfsValue *b = &base;
    if (b->Type() == TfsVarType::Ref)
        b = b->RefTarget();
    if (TfsArrayData *d = b->ArrayData()) {
        TfsValue e = *TfsArrayIndex::Element(d, idx[0].AsInt64());
        return fsIndexValue(c, e, idx + 1, n - 1);
    }
    if (b->IsString()) {
        const QString &s = b->StrData();
        const Int64 i = idx[0].AsInt64();
        // Strings count from 1, so index 2 of 'abc' reads position 1 and gives b.
        if (i < 1 || i > s.size())
            fsRaiseRange(i, 1, s.size());
        return TfsValue(QString(s[static_cast<qsizetype>(i - 1)]));
    }
    if (b->IsObject()) {
        void *inst = b->AsObject();
        fsCheckInstance(*b, inst);
        // An object takes all remaining indexes at once, as the arguments of its default property.
        TfsClassVariable *cls = fsRuntimeClass(c.Script, *b);
        const TfsClassMember *m = cls ? cls->DefaultProperty() : nullptr;
        if (!m)
            throw Exception(QStringLiteral("The object has no default property"));
        // Sized in advance because args holds pointers to its elements, and growing the vector
        // would move them.
        std::vector<TfsValueArg> vals(static_cast<size_t>(n));
        std::vector<TfsExpr *> args;
        for (int i = 0; i < n; ++i) {
            vals[static_cast<size_t>(i)].V = idx[i];
            args.push_back(&vals[static_cast<size_t>(i)]);
        }
        return fsCallMember(c, inst, m, m->Upper, args, nullptr, false);
    }
    throw EVariantError(QStringLiteral("Array expected"));
}

// Stores v under the given indexes. At least one index is required, since idx[0] is read without a
// test of n.
void fsIndexAssign(TfsRunContext &c, TfsValue &base, TfsValue *idx, int n, TfsValue &&v) {
    TfsValue *b = &base;
    if (b->Type() == TfsVarType::Ref)
        b = b->RefTarget();
    if (TfsArrayData *d = b->ArrayData()) {
        // Points into the array itself, so the last index writes in place and earlier ones descend
        // into the stored element, not a copy.
        TfsValue *e = TfsArrayIndex::Element(d, idx[0].AsInt64());
        if (n == 1)
            *e = std::move(v);
        else
            fsIndexAssign(c, *e, idx + 1, n - 1, std::move(v));
        return;
    }
    if (b->IsString() && n == 1) {
        QString &s = b->StrRef();
        const Int64 i = idx[0].AsInt64();
        if (i < 1 || i > s.size())
            fsRaiseRange(i, 1, s.size());
        const QString ch = v.AsString();
        // Only the first character is stored, so the length of the string never changes: assigning
        // 'xyz' puts in x, an empty text a null character.
        s[static_cast<qsizetype>(i - 1)] = ch.isEmpty() ? QChar() : ch[0];
        return;
    }
    if (b->IsObject()) {
        void *inst = b->AsObject();
        fsCheckInstance(*b, inst);
        TfsClassVariable *cls = fsRuntimeClass(c.Script, *b);
        const TfsClassMember *m = cls ? cls->DefaultProperty() : nullptr;
        if (!m)
            throw Exception(QStringLiteral("The object has no default property"));
        if (m->ReadOnly)
            throw Exception(QStringLiteral("Property '%1' is read-only").arg(m->Name));
        std::vector<TfsValueArg> vals(static_cast<size_t>(n));
        std::vector<TfsExpr *> args;
        for (int i = 0; i < n; ++i) {
            vals[static_cast<size_t>(i)].V = idx[i];
            args.push_back(&vals[static_cast<size_t>(i)]);
        }
        const TfsClassId id = m->Owner ? m->Owner->ClassRef() : nullptr;
        TfsDeclaration none;
        // The default property gets the indexes first and the new value last, the same layout as a
        // named indexed property.
        callHandler(c, none, args, &v, 1, [&](TfsParams &p) { return m->OnCall(inst, id, m->SetName, p); });
        return;
    }
    throw EVariantError(QStringLiteral("Array expected"));
}

// Tells whether v is an instance of Class or a descendant. Nil is an instance of nothing, and
// exceptions answer for themselves.
bool TfsIsExpr::Test(TfsRunContext &c, const TfsValue &v) {
    void *inst = v.AsObject();
    if (!inst)
        return false;
    const QString up = Class->Name().toUpper();
    TfsClassVariable *stat = v.ObjectClass();
    if (stat && stat->IsExceptionClass)
        return static_cast<const Exception *>(inst)->InheritsFrom(Class->Name());
    // Must come before the object model looks at the instance, whose memory may be gone.
    if (fsObjectFreed(inst))
        fsRaiseFreed();
    if (TfsObjectModel *m = fsObjectModel())
        return m->InheritsFrom(inst, Class->Name());
    TfsClassVariable *k = fsRuntimeClass(c.Script, v);
    // Without an object model the ancestry of the registered script classes decides.
    return k && k->InheritsFrom(up);
}

TfsValue TfsIsExpr::Eval(TfsRunContext &c) {
    TfsValue v = Obj->Eval(c);
    if (!AsCast)
        return TfsValue(Test(c, v));
    // A nil object passes the cast and stays nil, now with the target class; only a real instance
    // of another class raises.
    if (v.AsObject() && !Test(c, v))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return TfsValue::Object(v.AsObject(), Class);
}

// ---- exceptions ----

void TfsTryFinally::Exec(TfsRunContext &c) {
    try {
        fsRunStmt(c, Body);
    } catch (...) {
        // Kept so that the error is still reported at the statement that failed, not at the last
        // one of the finally block.
        const TfsStmt *at = c.Cur;
        const auto flow = c.FlowState;
        // The finally block has to start without a pending break, continue or exit; the earlier
        // state returns afterwards.
        c.FlowState = TfsRunContext::None;
        fsRunStmt(c, Finally);
        c.FlowState = flow;
        c.Cur = at;
        // Passes the original exception on. If the finally block throws itself, this is not
        // reached and the new exception takes its place.
        throw;
    }
    // break/continue/exit leave through the finally block too.
    const auto flow = c.FlowState;
    c.FlowState = TfsRunContext::None;
    fsRunStmt(c, Finally);
    // A break, continue or exit made inside the finally block wins over the one that led into it.
    if (!c.FlowState)
        c.FlowState = flow;
}

static std::vector<const Exception *> &handlingStack() {
    // One stack per thread, because fsCurrentException is called without a run context. runHandler
    // keeps it in step with c.Handling.
    static thread_local std::vector<const Exception *> stack;
    return stack;
}

const Exception *fsCurrentException() { return handlingStack().empty() ? nullptr : handlingStack().back(); }

// Picks and runs the handler for e. The exception belongs to the catch clause in
// TfsTryExcept::Exec, so the pointers pushed here are valid only until this returns; Pop removes
// them even when the handler throws.
static void runHandler(TfsRunContext &c, TfsTryExcept &t, const Exception &e) {
    struct Pop {
        TfsRunContext &C;
        ~Pop() {
            C.Handling.pop_back();
            handlingStack().pop_back();
        }
    };
    c.Handling.push_back(&e);
    handlingStack().push_back(&e);
    Pop pop{c};
    if (!t.HasOn) {
        for (auto &h : t.Handlers)
            if (h.Body)
                fsRunStmt(c, h.Body);
        return;
    }
    for (auto &h : t.Handlers) {
        // The first match wins, so a handler for a base class hides handlers for its descendants
        // placed after it.
        if (e.InheritsFrom(h.ClassUpper)) {
            if (h.Var) {
                TfsValue *slot = h.Var->Ref(c);
                *slot = TfsValue::Object(const_cast<Exception *>(&e), h.Var->Type.Class);
            }
            if (h.Body)
                fsRunStmt(c, h.Body);
            // The variable only borrowed the exception, which is destroyed once the catch clause
            // ends.
            if (h.Var)
                h.Var->Ref(c)->Clear();
            return;
        }
    }
    if (t.Else) {
        fsRunStmt(c, t.Else);
        return;
    }
    // No handler matched, so the exception goes on to the next enclosing try.
    e.Raise();
}

void TfsTryExcept::Exec(TfsRunContext &c) {
    // Saved so that the handler runs in the frame and at the depth of the try statement, however
    // deep in calls the error arose.
    TfsValue *sp = c.Sp;
    TfsValue *bp = c.Bp;
    const int depth = c.Depth;
    try {
        fsRunStmt(c, Body);
    } catch (const TfsTerminated &) {
        // Termination is not a script error: it passes through, so an except block cannot keep a
        // stopped script running.
        throw;
    } catch (const Exception &e) {
        c.Sp = sp;
        c.Bp = bp;
        c.Depth = depth;
        runHandler(c, *this, e);
    } catch (const std::bad_alloc &) {
        // This clause has to precede the one for std::exception, the base of bad_alloc. The
        // translation to EOutOfMemory lets a script handler match it by class.
        c.Sp = sp;
        c.Bp = bp;
        c.Depth = depth;
        runHandler(c, *this, EOutOfMemory(QStringLiteral("Out of memory")));
    } catch (const std::exception &e) {
        c.Sp = sp;
        c.Bp = bp;
        c.Depth = depth;
        // Other C++ exceptions become a plain Exception carrying their text. The temporary lives
        // until runHandler returns, long enough for the handler.
        runHandler(c, *this, Exception(QString::fromUtf8(e.what())));
    }
}

void TfsRaise::Exec(TfsRunContext &c) {
    if (!E) {
        // A bare raise needs an exception being handled; with nested handlers it is the innermost
        // one.
        if (c.Handling.empty())
            throw Exception(QStringLiteral("Re-raising outside an exception handler"));
        c.Handling.back()->Raise();
    }
    TfsValue v = E->Eval(c);
    TfsClassVariable *cls = v.ObjectClass();
    if (v.IsObject() && cls && cls->IsExceptionClass && v.PtrData()) {
        // Takes ownership of the object the script created, which is then freed while the
        // exception from Raise unwinds this function.
        std::unique_ptr<Exception> e(static_cast<Exception *>(v.PtrData()));
        for (const Exception *h : c.Handling)
            if (h == e.get()) {
                e.release(); // the exception being handled: not ours to free
                h->Raise();
            }
        e->Raise();
    }
    // Another object cannot travel as an exception; its address as a text would tell the user nothing.
    if (v.IsObject()) {
        void *inst = v.PtrData();
        // A nil or freed object is reported as such before its class name is asked for.
        fsCheckInstance(v, inst);
        QString name = cls ? cls->Name() : QString();
        if (TfsObjectModel *m = fsObjectModel())
            name = m->ClassNameOf(inst);
        throw EInvalidCast(QStringLiteral("Only an exception can be raised, not an object of class %1").arg(name));
    }
    // Any other value becomes the message, so raising a string gives an Exception with that text.
    throw Exception(v.AsString());
}
