// General expressions over bound names and functions, compiled once and evaluated again and again.
#include "platform/db/DBErrors.h"
#include "platform/db/DBFilter.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Names from a map (read at evaluation), functions: TWICE(x) and FIRST(a, b) that never evaluates b.
class MapBinder : public TExprBinder {
public:
    // Keys are spelled as the compiler hands names over: outer brackets are gone but inner quotes
    // stay, so [Orders."AMOUNT"] is looked up as Orders."AMOUNT".
    std::map<QString, Variant> Values;
    QStringList Bound;
    int SecondEvaluated = 0;
    TGetter BindName(const QString &Name) override {
        Bound << Name;
        // The getter holds the binder's address and a copy of the name, so the binder must outlive
        // the compiled expression. A name missing from the map throws on evaluation, not while
        // compiling.
        return [this, Name] { return Values.at(Name); };
    }
    TGetter BindFunction(const QString &Name, std::vector<TGetter> Args) override {
        Bound << Name + "()";
        // TWICE takes its argument out while binding, so a call without one throws during
        // compilation; FIRST does so on evaluation.
        if (Name == QLatin1String("TWICE"))
            return [a = Args.at(0)] { return Variant(a().AsDouble() * 2); };
        return [this, Args] {
            if (Args.size() > 1)
                ++SecondEvaluated;
            return Args.at(0)();
        };
    }
};

QString Eval(MapBinder &B, const QString &Text) {
    return VarToStr(TCompiledExpr(Text, B).Evaluate());
}

} // namespace

TEST(CompiledExpr, OperatorsNamesAndCalls) {
    MapBinder b;
    b.Values[QStringLiteral("Orders.\"AMOUNT\"")] = 12.5;
    b.Values[QStringLiteral("PAGE#")] = 3;
    b.Values[QStringLiteral("Имя")] = QStringLiteral("Иван");
    b.Values[QStringLiteral("Пусто")] = Null();
    const struct {
        const char *Text, *Expected;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 div 2 + 7 mod 3", "4"},
        {"7 DIV 0", ""},
        {"[Orders.\"AMOUNT\"] * 2", "25"},
        {"Orders.\"AMOUNT\" - 0.5", "12"},
        {"[PAGE#] + 1", "4"},
        {"Имя + ' ' + UPPER('к')", "Иван К"},
        {"Имя = 'Иван' and not ([PAGE#] > 5)", "True"},
        {"Пусто + 1", ""},
        {"Пусто IS NULL", "True"},
        {"TWICE(PAGE#)", "6"},
        {"FIRST('a', TWICE(1))", "a"},
        {"FIRST()", ""},
    };
    for (const auto &c : cases) {
        // With no arguments FIRST reaches at(0) of an empty vector, which throws a standard
        // library exception rather than EDatabaseError, hence the wide type here.
        if (QString::fromUtf8(c.Text) == QLatin1String("FIRST()")) {
            EXPECT_THROW(Eval(b, QString::fromUtf8(c.Text)), std::exception) << c.Text;
            continue;
        }
        EXPECT_EQ(Eval(b, QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected)) << c.Text;
    }
    // One row, FIRST('a', TWICE(1)), passes a second argument, so the counter stands at one.
    EXPECT_EQ(b.SecondEvaluated, 1);

    // Compiled once: the binder is asked while compiling, the values are read on each evaluation.
    b.Bound.clear();
    TCompiledExpr e(QStringLiteral("[PAGE#] * 10"), b);
    EXPECT_EQ(b.Bound, QStringList{"PAGE#"});
    for (int page = 1; page <= 3; ++page) {
        b.Values[QStringLiteral("PAGE#")] = page;
        EXPECT_EQ(e.Evaluate().AsInteger(), page * 10);
    }
    EXPECT_EQ(b.Bound.size(), 1);
}

TEST(CompiledExpr, SyntaxErrorsAndLimitsRaise) {
    MapBinder b;
    b.Values[QStringLiteral("x")] = 1;
    // BindName accepts every name, so these failures come from the text itself and arise in the
    // constructor, before any evaluation.
    for (const char *bad : {"1 +", "(1", "'open", "1 2", "x = = 1", "[x"})
        EXPECT_THROW(TCompiledExpr(QString::fromUtf8(bad), b), EDatabaseError) << bad;
    const QString deep = QString(200, u'(') + "1" + QString(200, u')');
    EXPECT_THROW(TCompiledExpr(deep, b), EDatabaseError);
    EXPECT_THROW(TCompiledExpr(QString(300, u'-') + "1", b), EDatabaseError);
    EXPECT_THROW(TCompiledExpr(QStringLiteral("NOT ").repeated(300) + "x", b), EDatabaseError);
    // Forty levels must still compile, while 200 brackets or 300 prefix operators are refused, so
    // the limit has to lie between.
    const QString nested = QString(40, u'(') + "1" + QString(40, u')');
    EXPECT_EQ(TCompiledExpr(nested, b).Evaluate().AsInteger(), 1);
    // A flat chain without brackets, 40001 operands long, has to be refused as well.
    EXPECT_THROW(TCompiledExpr(QStringLiteral("1+").repeated(40000) + "1", b), EDatabaseError);
}
