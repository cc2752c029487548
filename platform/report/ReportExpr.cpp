// Memo texts, value formats and the standard functions of report expressions.
#include "platform/report/ReportExpr.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FloatUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <cmath>

// Cuts memo texts into literal and expression pieces, turns values into display text and supplies
// the closures behind the standard functions. frStandardFunction checks the argument count once,
// when a call is bound; the getter it returns evaluates its arguments anew on each call. The
// functions take their arguments through Num, Str and Truth, which replace unusable input by 0, an
// empty text or false instead of raising. STR formats through frFormatValue, the same path as a
// value shown without a display format.
std::vector<TfrTextPiece> frSplitText(const QString &Text) {
    if (Text.size() > frMaxMemoText)
        throw EfrError(QStringLiteral("Текст объекта слишком длинный (%1 символов)").arg(Text.size()));
    std::vector<TfrTextPiece> out;
    QString literal;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n) {
        const QChar c = Text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // An expression: up to the bracket that closes this one, skipping quoted texts.
        qsizetype j = i + 1;
        // Only the bracket that brings depth back to 0 ends the expression: "[a[1]]" yields
        // "a[1]". A closing bracket outside an expression is plain literal text.
        int depth = 1;
        // A null QChar means outside quotes. A doubled quote such as 'it''s' closes and reopens at
        // once, so it needs no case of its own.
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = Text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == u'\'' || d == u'"')
                quote = d;
            else if (d == u'[')
                ++depth;
            else if (d == u']' && --depth == 0)
                break;
        }
        // Reached also when a quote is left open, since brackets inside it are not counted.
        if (j >= n)
            throw EfrError(QStringLiteral("Не закрыта скобка \"[\" в тексте: %1").arg(Text.mid(i, 60)));
        // The literal goes out before the expression to keep the order, and empty ones are left
        // out: "Total: [Sum]" gives "Total: " and then "Sum".
        if (!literal.isEmpty()) {
            out.push_back({false, literal});
            literal.clear();
        }
        out.push_back({true, Text.mid(i + 1, j - i - 1)});
        if (Integer(out.size()) > frMaxExprPieces)
            throw EfrError(QStringLiteral("Слишком много выражений в тексте объекта"));
        i = j + 1;
    }
    if (!literal.isEmpty())
        out.push_back({false, literal});
    return out;
}

namespace {

// The result tells whether out can be used; a text that fails to parse may still have overwritten
// it.
bool AsNumber(const Variant &v, double &out) {
    if (VarIsNumeric(v) || v.Type() == varDate || v.Type() == varBoolean) {
        out = v.AsDouble();
        return true;
    }
    if (v.IsString()) {
        bool ok = false;
        QString s = v.AsString().trimmed();
        out = s.toDouble(&ok);
        // The first try reads a decimal point, the second takes a comma for one: "12,5" becomes
        // 12.5, while "1,234.5" turns into "1.234.5" and fails.
        if (!ok)
            out = s.replace(u',', u'.').toDouble(&ok);
        return ok;
    }
    return false;
}

double Num(const Variant &v) {
    double d = 0;
    return AsNumber(v, d) ? d : 0;
}

QString Str(const Variant &v) {
    return v.IsNull() || v.IsEmpty() ? QString() : VarToStr(v);
}

// Of texts only TRUE counts, in any case: the text "1" is false while the number 1 is true.
bool Truth(const Variant &v) {
    if (v.IsNull() || v.IsEmpty())
        return false;
    if (v.IsString())
        return v.AsString().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    return Num(v) != 0;
}

} // namespace

QString frFormatValue(const Variant &Value, const QString &DisplayFormat) {
    if (Value.IsNull() || Value.IsEmpty())
        return QString();
    if (!DisplayFormat.isEmpty()) {
        if (Value.Type() == varDate)
            return FormatDateTime(DisplayFormat, Value.AsDateTime());
        double d = 0;
        // A text that holds a number is formatted as one; any other text ignores the format and is
        // shown as it is.
        if (VarIsNumeric(Value) || (Value.IsString() && AsNumber(Value, d)))
            return FormatFloat(DisplayFormat, VarIsNumeric(Value) ? Value.AsDouble() : d);
    }
    if (Value.Type() == varDouble || Value.Type() == varSingle) {
        const double d = Value.AsDouble();
        // Sums of money come out of binary floating point: 0.1 + 0.2 shows as 0.3.
        if (std::isfinite(d)) {
            QString s = QString::number(d, 'f', 10);
            // The test for the point stops the loop once it is chopped: "100.0000000000" ends as
            // "100", not "1".
            while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
                s.chop(1);
            // A tiny negative such as -0.00000000001 is cut to "-0" above. The separator is
            // replaced last because the trimming looks for a point.
            if (s == QLatin1String("-0"))
                s = QStringLiteral("0");
            return s.replace(u'.', FormatSettings.DecimalSeparator);
        }
    }
    return VarToStr(Value);
}

// A new function needs both its name here and a branch in frStandardFunction; nothing else ties
// the two together.
const QStringList &frStandardFunctionNames() {
    static const QStringList names{
        "IIF",     "STR",         "COPY",           "POS",       "LENGTH",    "UPPERCASE", "LOWERCASE", "NAMECASE",
        "TRIMSTR", "FORMATFLOAT", "FORMATDATETIME", "DATETOSTR", "TIMETOSTR", "INT",       "FRAC",      "ROUND",
        "ABS",     "MAXNUM",      "MINNUM",         "STRTOFLOAT"};
    return names;
}

TExprBinder::TGetter frStandardFunction(const QString &Name, std::vector<TExprBinder::TGetter> &Args) {
    using G = TExprBinder::TGetter;
    const QString n = Name.toUpper();
    const auto need = [&](size_t lo, size_t hi) {
        if (Args.size() < lo || Args.size() > hi)
            throw EfrError(QStringLiteral("Неверное число параметров функции %1").arg(n));
    };
    // Returns a copy, so the closures do not refer to Args after the return. The index is not
    // checked, so need() has to run first.
    const auto a = [&](size_t i) { return Args[i]; };
    if (n == QLatin1String("IIF")) {
        need(3, 3);
        // Only the chosen branch is evaluated.
        return [c = a(0), t = a(1), f = a(2)] { return Truth(c()) ? t() : f(); };
    }
    if (n == QLatin1String("STR")) {
        need(1, 1);
        return [v = a(0)] { return Variant(frFormatValue(v(), QString())); };
    }
    if (n == QLatin1String("COPY")) {
        need(3, 3);
        return [s = a(0), from = a(1), count = a(2)] {
            const QString t = Str(s());
            // Positions count from 1: COPY of "Report" from 2, count 3, is "epo". A negative count
            // must become 0, because mid() takes -1 as the whole rest.
            const qsizetype f = std::max<qsizetype>(1, qsizetype(Num(from())));
            const qsizetype c = std::max<qsizetype>(0, qsizetype(Num(count())));
            return Variant(t.mid(f - 1, c));
        };
    }
    if (n == QLatin1String("POS")) {
        need(2, 2);
        // Counts from 1, and indexOf's -1 for a missing text becomes 0.
        return [sub = a(0), s = a(1)] { return Variant(Integer(Str(s()).indexOf(Str(sub())) + 1)); };
    }
    if (n == QLatin1String("LENGTH")) {
        need(1, 1);
        return [s = a(0)] { return Variant(Integer(Str(s()).size())); };
    }
    if (n == QLatin1String("UPPERCASE") || n == QLatin1String("LOWERCASE") || n == QLatin1String("NAMECASE") ||
        n == QLatin1String("TRIMSTR")) {
        need(1, 1);
        const int kind = n.startsWith(u'U') ? 0 : n.startsWith(u'L') ? 1 : n.startsWith(u'N') ? 2 : 3;
        return [s = a(0), kind] {
            QString t = Str(s());
            switch (kind) {
            case 0:
                return Variant(t.toUpper());
            case 1:
                return Variant(t.toLower());
            case 2:
                // Only the first letter of the whole text is raised: "IVAN PETROV" gives "Ivan
                // petrov".
                t = t.toLower();
                if (!t.isEmpty())
                    t[0] = t[0].toUpper();
                return Variant(t);
            default:
                return Variant(t.trimmed());
            }
        };
    }
    if (n == QLatin1String("FORMATFLOAT") || n == QLatin1String("FORMATDATETIME")) {
        need(2, 2);
        const bool date = n == QLatin1String("FORMATDATETIME");
        return [fmt = a(0), v = a(1), date] {
            const Variant x = v();
            // Without this, Num would turn a Null into 0 and the result would show a zero.
            if (x.IsNull() || x.IsEmpty())
                return Variant(QString());
            return Variant(date ? FormatDateTime(Str(fmt()), Num(x)) : FormatFloat(Str(fmt()), Num(x)));
        };
    }
    if (n == QLatin1String("DATETOSTR") || n == QLatin1String("TIMETOSTR")) {
        need(1, 1);
        const bool date = n == QLatin1String("DATETOSTR");
        return [v = a(0), date] { return Variant(date ? DateToStr(Num(v())) : TimeToStr(Num(v()))); };
    }
    if (n == QLatin1String("INT") || n == QLatin1String("FRAC") || n == QLatin1String("ABS") ||
        n == QLatin1String("STRTOFLOAT")) {
        need(1, 1);
        const int kind = n == QLatin1String("INT")    ? 0
                         : n == QLatin1String("FRAC") ? 1
                         : n == QLatin1String("ABS")  ? 2
                                                      : 3;
        return [v = a(0), kind] {
            const double d = Num(v());
            // Truncation goes toward zero, so for -2.5 INT gives -2 and FRAC -0.5, which add up to
            // the value again.
            return Variant(kind == 0 ? std::trunc(d) : kind == 1 ? d - std::trunc(d) : kind == 2 ? std::fabs(d) : d);
        };
    }
    if (n == QLatin1String("ROUND")) {
        need(1, 2);
        G digits = Args.size() > 1 ? a(1) : G([] { return Variant(0); });
        return [v = a(0), digits] {
            // Halves round away from zero: -2.5 without digits gives p = 1 and the result -3.
            const double p = std::pow(10.0, Num(digits()));
            return Variant(std::round(Num(v()) * p) / p);
        };
    }
    if (n == QLatin1String("MAXNUM") || n == QLatin1String("MINNUM")) {
        need(2, 2);
        const bool max = n == QLatin1String("MAXNUM");
        return [x = a(0), y = a(1), max] {
            const double p = Num(x()), q = Num(y());
            return Variant(max ? std::max(p, q) : std::min(p, q));
        };
    }
    // The empty getter tells the caller that the name is not a standard function.
    return G();
}
