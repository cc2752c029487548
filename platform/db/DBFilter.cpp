/*
 * Turns the text of a dataset filter or a host expression into a tree of Node objects and
 * evaluates that tree on demand. Lexer feeds tokens to Parser, which resolves field names through
 * the dataset, or names and calls through a TExprBinder, while the tree is being built. Evaluator
 * then walks the tree and passes Val results upwards, with Null standing for unknown as in SQL.
 * TFilterExpr reduces the result to accept or reject, and TCompiledExpr hands it back as a
 * Variant. Syntax errors and unknown dataset fields therefore surface in the constructors, not
 * during evaluation.
 */
#include "platform/db/DBFilter.h"

#include "platform/db/DataSet.h"
#include "platform/rtl/DateUtils.h"

#include <QDateTime>
#include <cmath>
#include <vector>

namespace dbfilter {

// A value during evaluation; Bool doubles as the truth of a condition and Null as "unknown".
struct Val {
    enum Kind { Null, Num, Str, Bool, Date } K = Null;
    // Carries the payload of Num, Bool (1 or 0) and Date (days), so these three kinds can be
    // ordered and calculated with alike; Str uses S instead.
    double N = 0;
    QString S;
    static Val Number(double v, Kind k = Num) {
        Val r;
        r.K = k;
        r.N = v;
        return r;
    }
    static Val Text(const QString &s) {
        Val r;
        r.K = Str;
        r.S = s;
        return r;
    }
    static Val Truth(bool b) { return Number(b ? 1 : 0, Bool); }
};

enum class Op { Const, Field, Host, Mod, IntDiv, Neg, Not, And, Or, Eq, Ne, Lt, Le, Gt, Ge, Add, Sub, Mul, Div, IsNull, Like, In, Upper, Lower, Trim };

struct Node {
    Op K = Op::Const;
    Val Value;                 // Const
    // Not owned: the tree keeps a plain pointer, so the field has to outlive it.
    TField *Field = nullptr;   // Field
    std::function<Val()> Host; // Host: a name or call the binder gave
    std::function<Variant()> Getter; // Host: the binder's own getter, passed on as it is to calls taking the node
    // Operands in source order: one for the unary operations, two for the binary ones, and for In
    // the tested value followed by the list items.
    std::vector<std::unique_ptr<Node>> Args;
    bool Negated = false;      // IS NOT NULL, NOT LIKE, NOT IN
    bool Prefix = false;       // '=' / '<>' against a literal ending in '*': compare the beginning only
};

} // namespace dbfilter

using namespace dbfilter;

namespace {

bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

bool IsNumericType(TFieldType t) {
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// A date, time or date-time text: the application's date format first, then ISO 8601.
bool TextToDate(const QString &s, double &out) {
    // The result counts days, with the time of day as the fraction. Day 0 is 30 December 1899, so
    // the ISO text 1900-01-01T12:00:00 gives 2.5 and a date without a time means midnight.
    TDateTime dt = 0;
    if (TryStrToDateTime(s.trimmed(), dt)) {
        out = dt;
        return true;
    }
    QDateTime q = QDateTime::fromString(s.trimmed(), Qt::ISODate);
    if (!q.isValid()) {
        const QDate d = QDate::fromString(s.trimmed(), Qt::ISODate);
        if (!d.isValid())
            return false;
        q = QDateTime(d, QTime(0, 0));
    }
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    out = double(epoch.daysTo(q)) + double(q.time().msecsSinceStartOfDay()) / 86400000.0;
    return true;
}

bool TextToNumber(const QString &s, double &out) {
    bool ok = false;
    out = s.trimmed().toDouble(&ok);
    return ok;
}

// ---------------------------------------------------------------- lexer

struct Token {
    enum Kind { End, Ident, Name, Number, String, Sym } K = End;
    QString Text;
    Integer Pos = 0;
};

// Keywords come out as plain Ident tokens; the parser decides by position whether a word is an
// operator or a name. Once the text is used up, Next keeps returning End.
class Lexer {
public:
    explicit Lexer(const QString &text, bool host = false) : FText(text), FHost(host) {}

    Token Next() {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
        Token t;
        t.Pos = Integer(FPos) + 1;
        if (FPos >= FText.size())
            return t;
        const QChar c = FText[FPos];
        // Both quote characters start a string constant, and the other one is ordinary text inside
        // it. A doubled quote stands for one: 'It''s' yields It's.
        if (c == u'\'' || c == u'"') {
            t.K = Token::String;
            ++FPos;
            for (;;) {
                if (FPos >= FText.size())
                    DatabaseError(QStringLiteral("Unterminated string constant"));
                if (FText[FPos] == c) {
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == c) {
                        t.Text += c;
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                t.Text += FText[FPos++];
            }
            return t;
        }
        // Brackets allow names with blanks or names equal to a keyword: [NULL] is a Name token,
        // which is not tested against the keywords.
        if (c == u'[') {
            t.K = Token::Name;
            const qsizetype end = FText.indexOf(u']', FPos + 1);
            if (end < 0)
                DatabaseError(QStringLiteral("Unterminated field name"));
            t.Text = FText.mid(FPos + 1, end - FPos - 1);
            FPos = end + 1;
            return t;
        }
        // Takes digits and points without checking their form, so 1.2.3 becomes one token that
        // ParseFactor rejects. A sign is not part of the number; it reaches the parser as a
        // symbol.
        if (c.isDigit() || (c == u'.' && FPos + 1 < FText.size() && FText[FPos + 1].isDigit())) {
            t.K = Token::Number;
            while (FPos < FText.size() && (FText[FPos].isDigit() || FText[FPos] == u'.'))
                t.Text += FText[FPos++];
            return t;
        }
        if (c.isLetter() || c == u'_') {
            t.K = Token::Ident;
            // Points belong to the word, so Orders.Total is a single name. The # sign is accepted
            // in host expressions only.
            while (FPos < FText.size() && (FText[FPos].isLetterOrNumber() || FText[FPos] == u'_' ||
                                           FText[FPos] == u'.' || (FHost && FText[FPos] == u'#')))
                t.Text += FText[FPos++];
            // DataSet."FIELD": one name.
            if (FHost && t.Text.endsWith(u'.') && FPos < FText.size() && FText[FPos] == u'"') {
                const qsizetype end = FText.indexOf(u'"', FPos + 1);
                if (end < 0)
                    DatabaseError(QStringLiteral("Unterminated field name"));
                t.K = Token::Name;
                // The quotes stay in the token text, so the binder receives Orders."TOTAL" exactly
                // as written.
                t.Text += FText.mid(FPos, end - FPos + 1);
                FPos = end + 1;
            }
            return t;
        }
        // Tried before the single characters; otherwise <= would be split into < and =.
        static const char *const twoChar[] = {"<>", "<=", ">=", "!="};
        for (const char *s : twoChar)
            if (FText.mid(FPos, 2) == QLatin1String(s)) {
                t.K = Token::Sym;
                t.Text = QLatin1String(s);
                FPos += 2;
                return t;
            }
        if (QStringLiteral("=<>()+-*/,").contains(c)) {
            t.K = Token::Sym;
            t.Text = c;
            ++FPos;
            return t;
        }
        DatabaseError(QStringLiteral("Invalid filter expression character: '%1'").arg(c));
    }

private:
    // A reference, not a copy: the text must stay alive for as long as the lexer is used.
    const QString &FText;
    qsizetype FPos = 0;
    bool FHost = false;
};

// ---------------------------------------------------------------- parser

class Parser {
public:
    Parser(TDataSet *ds, const QString &text, TFilterOptions options) : FDataSet(ds), FLex(text), FOptions(options) {
        Advance();
    }
    // Host mode leaves FDataSet null, so name lookup must test FBinder before it touches the
    // dataset.
    Parser(TExprBinder &binder, const QString &text)
        : FDataSet(nullptr), FBinder(&binder), FLex(text, true), FOptions() {
        Advance();
    }

    // The leftover check matters because the lower levels simply stop at a token they don't know:
    // A = 1 B would otherwise pass as A = 1.
    std::unique_ptr<Node> ParseAll() {
        auto root = ParseOr();
        if (FTok.K != Token::End)
            DatabaseError(QStringLiteral("Filter expression incorrectly terminated"));
        return root;
    }

private:
    void Advance() { FTok = FLex.Next(); }
    bool IsKeyword(const char *kw) const {
        return FTok.K == Token::Ident && FTok.Text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    bool IsSym(const char *s) const { return FTok.K == Token::Sym && FTok.Text == QLatin1String(s); }
    QString Describe() const { return FTok.K == Token::End ? QStringLiteral("end of expression") : "'" + FTok.Text + "'"; }
    void Expect(const char *s) {
        if (!IsSym(s))
            DatabaseError(QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(s), Describe()));
        Advance();
    }

    static std::unique_ptr<Node> Make(Op k, std::unique_ptr<Node> a, std::unique_ptr<Node> b = nullptr) {
        auto n = std::make_unique<Node>();
        n->K = k;
        n->Args.push_back(std::move(a));
        if (b)
            n->Args.push_back(std::move(b));
        return n;
    }

    // The loop makes chains group to the left: a OR b OR c becomes (a OR b) OR c. AND, sums and
    // terms work the same way, which matters for 10 - 3 - 2 = 5.
    std::unique_ptr<Node> ParseOr() {
        auto left = ParseAnd();
        while (IsKeyword("OR")) {
            Advance();
            left = Make(Op::Or, std::move(left), ParseAnd());
        }
        return left;
    }

    std::unique_ptr<Node> ParseAnd() {
        auto left = ParseNot();
        while (IsKeyword("AND")) {
            Advance();
            left = Make(Op::And, std::move(left), ParseNot());
        }
        return left;
    }

    // NOT binds looser than a comparison, so NOT A = 1 means NOT (A = 1). The recursion allows
    // repeated NOTs.
    std::unique_ptr<Node> ParseNot() {
        // ParseFactor holds a guard too, so each pair of parentheses costs two levels of MaxDepth,
        // while a NOT or a unary minus costs one.
        const DepthGuard guard(FDepth);
        if (IsKeyword("NOT")) {
            Advance();
            return Make(Op::Not, ParseNot());
        }
        return ParseComparison();
    }

    // Handles at most one comparison: in A = B = C the second sign is left over and ParseAll
    // rejects it. Without an operator the operand itself is returned, so a Boolean field can stand
    // alone as a condition.
    std::unique_ptr<Node> ParseComparison() {
        auto left = ParseSum();
        if (IsKeyword("IS")) {
            Advance();
            auto n = Make(Op::IsNull, std::move(left));
            if (IsKeyword("NOT")) {
                n->Negated = true;
                Advance();
            }
            if (!IsKeyword("NULL"))
                DatabaseError(QStringLiteral("'NULL' expected but %1 found").arg(Describe()));
            Advance();
            return n;
        }
        // This NOT comes after the left operand, as in A NOT IN (1, 2); a leading NOT has already
        // been taken by ParseNot.
        bool negated = false;
        if (IsKeyword("NOT")) {
            negated = true;
            Advance();
            if (!IsKeyword("LIKE") && !IsKeyword("IN"))
                DatabaseError(QStringLiteral("'LIKE' or 'IN' expected but %1 found").arg(Describe()));
        }
        if (IsKeyword("LIKE")) {
            Advance();
            auto n = Make(Op::Like, std::move(left), ParseSum());
            n->Negated = negated;
            return n;
        }
        if (IsKeyword("IN")) {
            Advance();
            Expect("(");
            auto n = Make(Op::In, std::move(left));
            n->Negated = negated;
            n->Args.push_back(ParseSum());
            while (IsSym(",")) {
                Advance();
                n->Args.push_back(ParseSum());
            }
            Expect(")");
            // Literals are converted against the tested field one by one, so a date list is parsed
            // once and not again for each record.
            for (size_t i = 1; i < n->Args.size(); ++i)
                Coerce(*n->Args[0], *n->Args[i]);
            return n;
        }
        static const struct {
            const char *Sym;
            Op K;
        } ops[] = {{"=", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<", Op::Lt},
                   {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
        // The token holds the complete symbol, so < cannot match a <= token and the order of the
        // table is free.
        for (const auto &o : ops)
            if (IsSym(o.Sym)) {
                Advance();
                auto right = ParseSum();
                // "= NULL" and "<> NULL" mean what IS [NOT] NULL means.
                if ((o.K == Op::Eq || o.K == Op::Ne) && right->K == Op::Const && right->Value.K == Val::Null) {
                    auto n = Make(Op::IsNull, std::move(left));
                    n->Negated = o.K == Op::Ne;
                    return n;
                }
                auto n = Make(o.K, std::move(left), std::move(right));
                // Tried in both directions because the literal may stand on either side; at most
                // one call has an effect, as it needs a field and a constant.
                Coerce(*n->Args[0], *n->Args[1]);
                Coerce(*n->Args[1], *n->Args[0]);
                // Runs after Coerce, so a literal that became a date or number is no longer text
                // and is left alone. Name = 'Ab*' stores Ab and sets Prefix.
                if ((o.K == Op::Eq || o.K == Op::Ne) && !FOptions.Contains(foNoPartialCompare)) {
                    Node &lit = *n->Args[1];
                    if (lit.K == Op::Const && lit.Value.K == Val::Str && lit.Value.S.endsWith(u'*')) {
                        lit.Value.S.chop(1);
                        n->Prefix = true;
                    }
                }
                return n;
            }
        if (negated)
            DatabaseError(QStringLiteral("Incorrectly formed filter expression"));
        return left;
    }

    // A text literal compared with a date or number field becomes a date or number once, here.
    static void Coerce(const Node &field, Node &lit) {
        if (field.K != Op::Field || lit.K != Op::Const || lit.Value.K != Val::Str)
            return;
        const TFieldType t = field.Field->DataType();
        double v = 0;
        // A bad date stops the parse, but text that is no number stays text for a numeric field.
        // That keeps Qty = '12*' usable as a prefix test on the number's text.
        if (IsDateType(t)) {
            if (!TextToDate(lit.Value.S, v))
                DatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(lit.Value.S));
            lit.Value = Val::Number(v, Val::Date);
        } else if (IsNumericType(t) && TextToNumber(lit.Value.S, v)) {
            lit.Value = Val::Number(v);
        }
    }

    std::unique_ptr<Node> ParseSum() {
        auto left = ParseTerm();
        while (IsSym("+") || IsSym("-")) {
            // The operator has to be read before Advance replaces the token.
            const Op k = IsSym("+") ? Op::Add : Op::Sub;
            Advance();
            left = Make(k, std::move(left), ParseTerm());
        }
        return left;
    }

    std::unique_ptr<Node> ParseTerm() {
        auto left = ParseFactor();
        // DIV and MOD are operators in host expressions only; in a dataset filter they remain
        // ordinary words.
        while (IsSym("*") || IsSym("/") || (FBinder && (IsKeyword("DIV") || IsKeyword("MOD")))) {
            const Op k = IsSym("*") ? Op::Mul : IsSym("/") ? Op::Div : IsKeyword("DIV") ? Op::IntDiv : Op::Mod;
            Advance();
            left = Make(k, std::move(left), ParseFactor());
        }
        return left;
    }

    // Nesting is bounded: a template's expression comes from outside and must not exhaust the stack.
    struct DepthGuard {
        // Throwing here skips the destructor, so the count stays raised, but the exception
        // abandons the whole parser anyway.
        explicit DepthGuard(Integer &d) : D(d) {
            if (++D > TCompiledExpr::MaxDepth)
                DatabaseError(QStringLiteral("Expression nested too deeply"));
        }
        // Lowering the count on exit makes it measure the current depth, not the number of factors
        // in the text.
        ~DepthGuard() { --D; }
        Integer &D;
    };

    static Val FromVariant(const Variant &v) {
        switch (v.Type()) {
        case varEmpty:
        case varNull:
            return Val();
        case varBoolean:
            return Val::Truth(v.AsBoolean());
        case varDate:
            return Val::Number(v.AsDateTime(), Val::Date);
        case varString:
        case varOleStr:
            return Val::Text(v.AsString());
        default:
            // The remaining numeric types all become double; whatever is left is treated by its
            // text.
            if (VarIsNumeric(v))
                return Val::Number(v.AsDouble());
            return Val::Text(VarToStr(v));
        }
    }

    std::unique_ptr<Node> HostNode(TExprBinder::TGetter getter) {
        auto n = std::make_unique<Node>();
        n->K = Op::Host;
        // Copied before the next line moves the getter away; CallNode needs this copy.
        n->Getter = getter;
        n->Host = [g = std::move(getter)] { return FromVariant(g()); };
        return n;
    }

    std::unique_ptr<Node> CallNode(const QString &name);

    std::unique_ptr<Node> FieldNode(const QString &name) {
        if (FBinder)
            return HostNode(FBinder->BindName(name));
        // Looked up once while parsing, so evaluation follows a pointer and an unknown name fails
        // at once.
        TField *f = FDataSet->FindField(name);
        if (!f)
            DatabaseErrorFmt(DBConsts::SFieldNotFound, {name});
        // Refused here because FieldValue would otherwise read these types through AsString.
        if (f->DataType() == ftBlob || f->DataType() == ftGraphic || f->DataType() == ftADT ||
            f->DataType() == ftArray || f->DataType() == ftDataSet)
            DatabaseError(QStringLiteral("Field '%1' cannot be used in a filter expression").arg(name));
        auto n = std::make_unique<Node>();
        n->K = Op::Field;
        n->Field = f;
        return n;
    }

    std::unique_ptr<Node> ParseFactor() {
        const DepthGuard guard(FDepth);
        // A new node is a Null constant, which is why the NULL branch below can return it
        // unchanged.
        auto n = std::make_unique<Node>();
        switch (FTok.K) {
        case Token::End:
        case Token::Sym:
            // Unary minus applies to the next factor alone, so -A * B is (-A) * B.
            if (IsSym("-")) {
                Advance();
                return Make(Op::Neg, ParseFactor());
            }
            if (IsSym("(")) {
                Advance();
                auto inner = ParseOr();
                Expect(")");
                return inner;
            }
            DatabaseError(QStringLiteral("Expression expected but %1 found").arg(Describe()));
        case Token::String:
            n->Value = Val::Text(FTok.Text);
            Advance();
            return n;
        case Token::Number: {
            double v = 0;
            if (!TextToNumber(FTok.Text, v))
                DatabaseError(QStringLiteral("Invalid number %1 in filter expression").arg(FTok.Text));
            n->Value = Val::Number(v);
            Advance();
            return n;
        }
        case Token::Name: {
            // Copied because Advance overwrites FTok, and the name is still needed afterwards.
            const QString name = FTok.Text;
            Advance();
            return FieldNode(name);
        }
        case Token::Ident:
            break;
        }
        if (IsKeyword("NULL")) {
            Advance();
            return n;
        }
        if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
            n->Value = Val::Truth(IsKeyword("TRUE"));
            Advance();
            return n;
        }
        const QString name = FTok.Text;
        Advance();
        static const struct {
            const char *Name;
            Op K;
        } funcs[] = {{"UPPER", Op::Upper}, {"LOWER", Op::Lower}, {"TRIM", Op::Trim}};
        // The built-in functions need the opening parenthesis, so a field called Upper still works
        // as a name. They are tested before the binder and therefore win over a host function of
        // the same name.
        if (IsSym("("))
            for (const auto &fn : funcs)
                if (name.compare(QLatin1String(fn.Name), Qt::CaseInsensitive) == 0) {
                    Advance();
                    auto call = Make(fn.K, ParseSum());
                    Expect(")");
                    return call;
                }
        if (FBinder && IsSym("("))
            return CallNode(name);
        return FieldNode(name);
    }

public:
    static Val Evaluate(const Node &n);

private:
    TDataSet *FDataSet;
    TExprBinder *FBinder = nullptr;
    Integer FDepth = 0;
    Lexer FLex;
    TFilterOptions FOptions;
    Token FTok;
};

// ---------------------------------------------------------------- evaluation

Val FieldValue(TField *f) {
    // Tested first so that a NULL field stays unknown and does not turn into 0 or an empty text.
    // The value is read anew at each evaluation, which lets one tree serve record after record.
    if (f->IsNull())
        return Val();
    const TFieldType t = f->DataType();
    if (IsDateType(t))
        return Val::Number(f->AsDateTime(), Val::Date);
    if (IsNumericType(t))
        return Val::Number(f->AsFloat());
    if (t == ftBoolean)
        return Val::Truth(f->AsBoolean());
    return Val::Text(f->AsString());
}

// SQL-style LIKE: '%' any run, '_' one character.
bool LikeMatch(const QString &s, qsizetype si, const QString &p, qsizetype pi, Qt::CaseSensitivity cs) {
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (c == u'%') {
            while (pi < p.size() && p[pi] == u'%')
                ++pi;
            if (pi == p.size())
                return true;
            for (qsizetype k = si; k <= s.size(); ++k)
                if (LikeMatch(s, k, p, pi, cs))
                    return true;
            return false;
        }
        if (si >= s.size())
            return false;
        if (c != u'_' && QString::compare(QString(s[si]), QString(c), cs) != 0)
            return false;
        ++si;
        ++pi;
    }
    return si == s.size();
}

// Holds nothing but the case setting, so evaluation leaves the tree unchanged and can be repeated.
class Evaluator {
public:
    explicit Evaluator(TFilterOptions options)
        : FCase(options.Contains(foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive) {}

    Val Eval(const Node &n) const {
        switch (n.K) {
        case Op::Const:
            return n.Value;
        case Op::Field:
            return FieldValue(n.Field);
        case Op::Host:
            return n.Host();
        case Op::Neg: {
            Val a = Eval(*n.Args[0]);
            // The conversion writes straight into a.N, so the text '5' becomes -5; text that is no
            // number gives Null.
            if (a.K == Val::Str && !TextToNumber(a.S, a.N))
                return Val();
            return a.K == Val::Null ? a : Val::Number(-a.N);
        }
        case Op::Not: {
            const Val a = Eval(*n.Args[0]);
            // Unknown stays unknown under NOT, so negating a test on a NULL field does not make it
            // true.
            return a.K == Val::Null ? a : Val::Truth(!Truth(a));
        }
        case Op::And: {
            const Val a = Eval(*n.Args[0]);
            // A false side decides the result even when the other is unknown: NULL AND FALSE is
            // false, NULL AND TRUE is unknown. When the left side is false, the right side is not
            // evaluated.
            if (a.K != Val::Null && !Truth(a))
                return Val::Truth(false);
            const Val b = Eval(*n.Args[1]);
            if (b.K != Val::Null && !Truth(b))
                return Val::Truth(false);
            return a.K == Val::Null || b.K == Val::Null ? Val() : Val::Truth(true);
        }
        case Op::Or: {
            const Val a = Eval(*n.Args[0]);
            // The mirror image of And: one true side settles it, so NULL OR TRUE is true and NULL
            // OR FALSE is unknown.
            if (a.K != Val::Null && Truth(a))
                return Val::Truth(true);
            const Val b = Eval(*n.Args[1]);
            if (b.K != Val::Null && Truth(b))
                return Val::Truth(true);
            return a.K == Val::Null || b.K == Val::Null ? Val() : Val::Truth(false);
        }
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            return CompareNode(n);
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::IntDiv:
        case Op::Mod:
            return Arith(n.K, Eval(*n.Args[0]), Eval(*n.Args[1]));
        case Op::IsNull:
            // The inequality acts as an exclusive or: for a NULL operand, IS NULL gives true !=
            // false, hence true, and IS NOT NULL gives true != true, hence false.
            return Val::Truth((Eval(*n.Args[0]).K == Val::Null) != n.Negated);
        case Op::Like: {
            const Val a = Eval(*n.Args[0]), p = Eval(*n.Args[1]);
            if (a.K == Val::Null || p.K == Val::Null)
                return Val();
            // Other kinds are matched by their text, so the number 12.5 is LIKE '12%'.
            return Val::Truth(LikeMatch(AsText(a), 0, AsText(p), 0, FCase) != n.Negated);
        }
        case Op::In: {
            const Val a = Eval(*n.Args[0]);
            if (a.K == Val::Null)
                return a;
            // A NULL in the list leaves a miss undecided: 3 IN (1, NULL) is unknown, and so is 3
            // NOT IN (1, NULL). A match ends the search whatever the other items are.
            bool unknown = false;
            for (size_t i = 1; i < n.Args.size(); ++i) {
                int c = 0;
                if (!Compare(a, Eval(*n.Args[i]), c))
                    unknown = true;
                else if (c == 0)
                    return Val::Truth(!n.Negated);
            }
            return unknown ? Val() : Val::Truth(n.Negated);
        }
        case Op::Upper:
        case Op::Lower:
        case Op::Trim: {
            const Val a = Eval(*n.Args[0]);
            if (a.K == Val::Null)
                return a;
            const QString s = AsText(a);
            return Val::Text(n.K == Op::Upper ? s.toUpper() : n.K == Op::Lower ? s.toLower() : s.trimmed());
        }
        }
        return Val();
    }

    static bool Truth(const Val &v) {
        switch (v.K) {
        case Val::Null:
            return false;
        case Val::Str:
            // Only the word TRUE, in any case, counts as true; texts such as '1' or 'yes' are
            // false.
            return v.S.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        default:
            return v.N != 0;
        }
    }

private:
    static QString AsText(const Val &v) {
        switch (v.K) {
        case Val::Str:
            return v.S;
        case Val::Bool:
            return v.N != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case Val::Date:
            return DateTimeToStr(v.N);
        case Val::Num:
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
            return QString::number(v.N, 'g', 15);
        case Val::Null:
            break;
        }
        return QString();
    }

    // False when the two cannot be ordered (a NULL, or a text that is no number against a number).
    bool Compare(const Val &a, const Val &b, int &out) const {
        if (a.K == Val::Null || b.K == Val::Null)
            return false;
        // Two texts are compared as text even when both look like numbers, so '10' comes before
        // '9'.
        if (a.K == Val::Str && b.K == Val::Str) {
            out = QString::compare(a.S, b.S, FCase);
            return true;
        }
        double x = a.N, y = b.N;
        if (a.K == Val::Str || b.K == Val::Str) {
            const Val &s = a.K == Val::Str ? a : b;
            const Val &o = a.K == Val::Str ? b : a;
            double conv = 0;
            bool ok = false;
            // The kind of the other operand decides how the text is read: as a date, as TRUE or
            // FALSE, or as a number.
            if (o.K == Val::Date)
                ok = TextToDate(s.S, conv);
            else if (o.K == Val::Bool)
                ok = (conv = Truth(s) ? 1 : 0, s.S.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
                                                   s.S.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0);
            else
                ok = TextToNumber(s.S, conv);
            // When the conversion fails, both sides are compared as text: 'abc' against 5 compares
            // abc with 5 written out, and the method still returns true. Only a NULL makes it
            // return false.
            if (!ok) {
                out = QString::compare(AsText(a), AsText(b), FCase);
                return true;
            }
            (a.K == Val::Str ? x : y) = conv;
        }
        out = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }

    Val CompareNode(const Node &n) const {
        const Val a = Eval(*n.Args[0]), b = Eval(*n.Args[1]);
        if (n.Prefix) {
            // A NULL field is unknown for <> as well, so Name <> 'Ab*' does not accept records
            // without a name.
            if (a.K == Val::Null)
                return Val();
            const bool starts = AsText(a).startsWith(b.S, FCase);
            return Val::Truth(n.K == Op::Eq ? starts : !starts);
        }
        int c = 0;
        // An undecided comparison yields Null for every operator, <> included.
        if (!Compare(a, b, c))
            return Val();
        switch (n.K) {
        case Op::Eq:
            return Val::Truth(c == 0);
        case Op::Ne:
            return Val::Truth(c != 0);
        case Op::Lt:
            return Val::Truth(c < 0);
        case Op::Le:
            return Val::Truth(c <= 0);
        case Op::Gt:
            return Val::Truth(c > 0);
        default:
            return Val::Truth(c >= 0);
        }
    }

    // The operands are taken by value because the text conversion below writes into their N.
    static Val Arith(Op k, Val a, Val b) {
        if (a.K == Val::Null || b.K == Val::Null)
            return Val();
        // Joins only when both sides are text: '2' + '3' is '23', whereas '2' + 3 converts and
        // gives 5.
        if (k == Op::Add && a.K == Val::Str && b.K == Val::Str)
            return Val::Text(a.S + b.S);
        if ((a.K == Val::Str && !TextToNumber(a.S, a.N)) || (b.K == Val::Str && !TextToNumber(b.S, b.N)))
            return Val();
        // A date plus or minus days stays a date; the difference of two dates is a number of days.
        const Val::Kind kind =
            (k == Op::Add || k == Op::Sub) && (a.K == Val::Date) != (b.K == Val::Date) ? Val::Date : Val::Num;
        switch (k) {
        case Op::Add:
            return Val::Number(a.N + b.N, kind);
        case Op::Sub:
            return Val::Number(a.N - b.N, kind);
        case Op::Mul:
            return Val::Number(a.N * b.N);
        case Op::IntDiv: {
            // The operands are cut to whole numbers before dividing: -7.9 DIV 2 is -7 / 2 = -3.5,
            // cut to -3. A divisor of 0.5 becomes 0 and gives Null.
            const double x = std::trunc(a.N), y = std::trunc(b.N);
            return y == 0 ? Val() : Val::Number(std::trunc(x / y));
        }
        case Op::Mod: {
            const double x = std::trunc(a.N), y = std::trunc(b.N);
            // The remainder takes the sign of the left operand, so -7 MOD 2 is -1.
            return y == 0 ? Val() : Val::Number(std::fmod(x, y));
        }
        default:
            // Division by zero gives Null and raises nothing, so a filter using it treats the
            // record as unknown.
            return b.N == 0 ? Val() : Val::Number(a.N / b.N);
        }
    }

    Qt::CaseSensitivity FCase;
};

// The counterpart of FromVariant: Bool and Date keep their own Variant types, so a host function
// can tell them from plain numbers.
Variant ToVariant(const Val &v) {
    switch (v.K) {
    case Val::Null:
        return Null();
    case Val::Num:
        return Variant(v.N);
    case Val::Str:
        return Variant(v.S);
    case Val::Bool:
        return Variant(v.N != 0);
    case Val::Date:
        return Variant::FromDateTime(v.N);
    }
    return Variant();
}

Val Parser::Evaluate(const Node &n) { return Evaluator(TFilterOptions()).Eval(n); }

// Entered with the name already consumed and FTok on the opening parenthesis. An empty argument
// list is allowed. Arguments are passed as getters, so an expression is worked out when the
// function calls its getter, not while parsing.
std::unique_ptr<Node> Parser::CallNode(const QString &name) {
    Expect("(");
    std::vector<TExprBinder::TGetter> args;
    if (!IsSym(")")) {
        for (;;) {
            // Shared ownership because getters are copied: each copy refers to the same parsed
            // argument, which lives as long as the last of them.
            std::shared_ptr<Node> arg(ParseOr());
            // A lone name goes to the function as the binder made it (the binder may recognise its own getter).
            if (arg->K == Op::Host && arg->Getter)
                args.push_back(arg->Getter);
            else
                args.push_back([arg] { return ToVariant(Evaluate(*arg)); });
            if (!IsSym(","))
                break;
            Advance();
        }
    }
    Expect(")");
    return HostNode(FBinder->BindFunction(name, std::move(args)));
}

} // namespace

TCompiledExpr::TCompiledExpr(const QString &Text, TExprBinder &Binder) {
    // Checked before the parser reads anything, so an overlong text costs no parsing work.
    if (Text.size() > MaxLength)
        DatabaseError(QStringLiteral("Expression too long"));
    FRoot = Parser(Binder, Text).ParseAll();
}

// Defaulted here because Node is defined in this source file, and destroying the tree needs the
// complete type.
TCompiledExpr::~TCompiledExpr() = default;

// The binder's getters are called again each time, so the result follows the host's current
// values.
Variant TCompiledExpr::Evaluate() const { return ToVariant(Parser::Evaluate(*FRoot)); }

TFilterExpr::TFilterExpr(TDataSet *DataSet, const QString &Text, TFilterOptions Options) : FOptions(Options) {
    try {
        FRoot = Parser(DataSet, Text, Options).ParseAll();
    } catch (EDatabaseError &e) {
        // Raised again so that the message starts with the dataset's name, which the parser does
        // not add. DataSet must not be null.
        DatabaseError(e.Message(), DataSet->Name());
    }
}

TFilterExpr::~TFilterExpr() = default;

// Unknown counts as rejected: with Qty NULL, both Qty = 5 and NOT (Qty = 5) leave the record out.
bool TFilterExpr::Accepts() const { return Evaluator::Truth(Evaluator(FOptions).Eval(*FRoot)); }
