// Bad programs: compile errors with their positions, runtime errors with theirs, and no crash on hostile input.
#include "ScriptTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Message and Pos must match exactly. Pos is line:column counted from 1 and points to where the
// compiler notices the error: after "a := 1" without a semicolon that is the next statement, 4:3,
// and for "begin end" it is column 10, just past the nine characters.
struct CompileCase {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces, and must be unique within the table.
    const char *Name;
    const char *Program;
    const char *Message;
    const char *Pos;
};

// Unterminated strings and comments are reported where they open, and True + 1 at its operator. 1
// div 0 fails already here, at the operator in 2:11, because both operands are constants; with
// variables it is a runtime case. The two arrays of RecordTooLarge add up to 12000000 elements,
// and the error is placed at the word record, not at an array.
const CompileCase kCompileCases[] = {
    {"UndeclaredIdentifier", "begin\n  x := 1;\nend.", "Undeclared identifier: 'x'", "2:3"},
    {"MissingSemicolon", "var a: Integer;\nbegin\n  a := 1\n  a := 2\nend.", "';' expected", "4:3"},
    {"MissingEnd", "begin\n  if True then Print(1);\n", "'end' expected", "3:1"},
    {"MissingDot", "begin end", "'.' expected", "1:10"},
    {"UnterminatedString", "begin\n  Print('abc);\nend.", "Unterminated string", "2:9"},
    {"UnterminatedBraceComment", "begin { no end\nend.", "Unterminated comment", "1:7"},
    {"UnterminatedParenComment", "(* open\n\nbegin end.", "Unterminated comment", "1:1"},
    {"UnknownType", "var a: TNoSuchType;\nbegin end.", "Unknown type: 'TNoSuchType'", "1:8"},
    {"TooManyArguments", "procedure P(a: Integer); begin end;\nbegin P(1, 2) end.", "Too many actual parameters",
     "2:7"},
    {"NotEnoughArguments", "function F(a, b: Integer): Integer; begin end;\nbegin Print(F(1)) end.",
     "Not enough actual parameters", "2:13"},
    {"VarParameterNeedsVariable", "procedure P(var a: Integer); begin end;\nbegin P(1 + 2) end.", "Variable required",
     "2:9"},
    {"AssignToConstant", "const C = 1;\nbegin C := 2 end.", "Left side cannot be assigned to", "2:7"},
    {"ConstantDivisionByZero", "begin\n  Print(1 div 0)\nend.", "Division by zero", "2:11"},
    {"IncompatibleTypes", "begin Print(True + 1) end.", "Incompatible types", "1:18"},
    {"ForNeedsSimpleVariable", "var a: array[0..1] of Integer;\nbegin for a[0] := 1 to 2 do end.",
     "For loop variable must be a simple variable", "2:11"},
    {"UnsatisfiedForward", "procedure P; forward;\nbegin end.", "Unsatisfied forward declaration: 'P'", "1:11"},
    {"Redeclared", "var a: Integer;\nprocedure a; begin end;\nbegin end.", "Identifier redeclared: 'a'", "2:11"},
    {"UnknownExceptionClass", "begin try except on E: ENoSuch do ; end end.", "Unknown type: 'ENoSuch'", "1:24"},
    {"TextAfterEnd", "begin end.\nPrint(1);", "Unexpected text after the end of the program", "2:1"},
    {"BadCharacter", "begin ? end.", "Unknown symbol '?'", "1:7"},
    {"HugeCharCode", "begin Print(#99999999) end.", "Invalid character code", "1:13"},
    {"NestedRoutineNotVisibleOutside",
     "procedure P; procedure Q; begin end; begin Q end;\nbegin Q end.", "Undeclared identifier: 'Q'", "2:7"},
    {"UnknownRecordField", "type T = record A: Integer end;\nvar r: T;\nbegin r.B := 1 end.",
     "Undeclared identifier: 'B'", "3:9"},
    {"DuplicateRecordField", "type T = record A: Integer;\n A: string end;\nbegin end.",
     "Identifier redeclared: 'A'", "2:2"},
    {"StaticArraysOfOtherBounds", "var a: array[1..3] of Integer; b: array[0..2] of Integer;\nbegin a := b end.",
     "Incompatible types", "2:7"},
    {"ConstantArrayElementAssigned",
     "const A: array[1..2] of Integer = (1, 2);\nbegin A[1] := 5 end.", "Left side cannot be assigned to", "2:7"},
    {"ConstantArrayTooFewElements", "const A: array[1..3] of Integer = (1, 2);\nbegin end.",
     "Number of elements differs from declaration", "1:35"},
    {"RecordIndexed", "type T = record A: Integer end;\nvar r: T;\nbegin r[0] := 1 end.", "Array expected",
     "3:8"},
    {"RecordTooLarge", "type T = record A, B: array[1..6000000] of Integer end;\nbegin end.",
     "Invalid array bounds", "1:10"},
};

class CompileErrorTest : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompileErrorTest, ReportsMessageAndPosition) {
    ScriptRun run(QString::fromUtf8(GetParam().Program));
    ASSERT_FALSE(run.Compile());
    EXPECT_EQ(run.Script->ErrorMsg.toStdString(), GetParam().Message);
    EXPECT_EQ(run.Script->ErrorPos.toStdString(), GetParam().Pos);
    // An empty unit name means the error lies in the main program; an error inside a used unit
    // carries that unit's name.
    EXPECT_TRUE(run.Script->ErrorUnit.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BadPrograms, CompileErrorTest, ::testing::ValuesIn(kCompileCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Unlike in the compile table, Pos here is the start of the statement being executed, not the
// exact operator or operand: Print(s[3]) is reported at the P of Print, 2:18.
struct RuntimeCase {
    const char *Name;
    const char *Program;
    const char *ClassName;
    const char *Message;
    const char *Pos;
};

// When a routine fails, the position is inside it, not at the outer call: Fail reports its raise
// at 3:3, not the call at 7:3, and the endless recursion reports the inner P at 1:20.
const RuntimeCase kRuntimeCases[] = {
    {"DivisionByZero", "var a, b: Integer;\nbegin\n  a := 1;\n  Print(a div b)\nend.", "EDivByZero",
     "Division by zero", "4:3"},
    {"FloatDivisionByZero", "var z: Double;\nbegin Print(1 / z) end.", "EZeroDivide",
     "Floating point division by zero", "2:7"},
    {"IndexOutOfRange", "var a: array[1..3] of Integer;\nbegin\n  a[4] := 0\nend.", "ERangeError",
     "Index 4 out of range 1..3", "3:3"},
    {"StringIndexOutOfRange", "var s: string;\nbegin s := 'ab'; Print(s[3]) end.", "ERangeError",
     "Index 3 out of range 1..2", "2:18"},
    {"NilObject", "var e: Exception;\nbegin\n  Print(e.Message)\nend.", "EAccessViolation",
     "Access violation: the object is nil", "3:3"},
    {"BadConversion", "var v: Variant; i: Integer;\nbegin v := 'abc'; i := v end.", "EVariantError",
     "Could not convert variant of type (String) into type (Integer)", "2:19"},
    {"StrToIntFails", "begin\n  StrToInt('12x')\nend.", "EConvertError", "'12x' is not a valid integer value", "2:3"},
    {"EndlessRecursion", "procedure P; begin P end;\nbegin P end.", "EStackOverflow", "Stack overflow", "1:20"},
    {"UserRaise", "begin\n  raise EAbort.Create('custom')\nend.", "EAbort", "custom", "2:3"},
    // An exception is no object of the class library: a member it lacks is an error, read or written.
    {"UnknownMemberOfAnException", "var E: Exception;\nbegin\n  E := Exception.Create('x');\n  try Print(E.Foo) finally E.Free end\nend.",
     "Exception", "Unknown member 'Foo'", "4:7"},
    {"UnknownMemberWrittenOnAnException", "var E: Exception;\nbegin\n  E := EAbort.Create('x');\n  try E.Foo := 1 finally E.Free end\nend.",
     "Exception", "Unknown member 'Foo'", "4:7"},
    {"MemberOfAnotherExceptionClass",
     "begin\n  try raise EConvertError.Create('x') except on E: Exception do Print(E.Msg) end\nend.", "Exception",
     "Unknown member 'Msg'", "2:65"},
    {"ErrorInsideCalledRoutine",
     "procedure Fail;\nbegin\n  raise Exception.Create('deep')\nend;\nbegin\n  Print(1);\n  Fail\nend.", "Exception",
     "deep", "3:3"},
};

class RuntimeErrorTest : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeErrorTest, RaisesWithPosition) {
    ScriptRun run(QString::fromUtf8(GetParam().Program));
    ASSERT_TRUE(run.Compile()) << run.Error.toStdString();
    try {
        run.Script->Execute();
        // FAIL returns from the test, so the checks after the try block run with an exception
        // caught.
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.ClassName().toStdString(), GetParam().ClassName);
        EXPECT_EQ(e.Message().toStdString(), GetParam().Message);
    }
    // The script keeps message and position after the exception has left Execute, so a host can
    // show them without the exception object.
    EXPECT_EQ(run.Script->ErrorMsg.toStdString(), GetParam().Message);
    EXPECT_EQ(run.Script->ErrorPos.toStdString(), GetParam().Pos);
}

INSTANTIATE_TEST_SUITE_P(BadPrograms, RuntimeErrorTest, ::testing::ValuesIn(kRuntimeCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Loops whose bound is the end of the Int64 range stop there; Abs of the lowest Int64 is not negative.
TEST(ScriptRobustness, IntegerRangeEnds) {
    const struct {
        const char *Program;
        const char *Output;
    } cases[] = {
        {"var I: Int64; N: Integer;\nbegin\n  for I := 9223372036854775806 to 9223372036854775807 do\n"
         "  begin N := N + 1; if N > 5 then Exit end;\n  Print(N); Print(I)\nend.",
         "2|9223372036854775807"},
        {"var I: Int64; N: Integer;\nbegin\n  for I := -9223372036854775807 downto -9223372036854775807 - 1 do\n"
         "  begin N := N + 1; if N > 5 then Exit end;\n  Print(N)\nend.",
         "2"},
        {"var I, N: Integer;\nbegin\n  for I := 3 to 1 do N := N + 1;\n  for I := 1 downto 3 do N := N + 1;\n"
         "  for I := 1 to 3 do N := N + 1;\n  Print(N); Print(I)\nend.",
         "3|3"},
        {"begin Print(Abs(-9223372036854775807 - 1) > 0); Print(Abs(-5)) end.", "True|5"},
    };
    for (const auto &c : cases) {
        ScriptRun run(QString::fromUtf8(c.Program));
        EXPECT_EQ(run.Run(), QString::fromUtf8(c.Output)) << c.Program;
    }
}

TEST(ScriptRobustness, DeepNestingIsAnErrorNotACrash) {
    // The brackets balance, so depth is the sole reason to refuse this program.
    const QString parens = QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')'));
    ScriptRun a(QStringLiteral("begin Print(") + parens + QStringLiteral(") end."));
    EXPECT_FALSE(a.Compile());
    EXPECT_EQ(a.Script->ErrorMsg, QStringLiteral("Program nested too deeply"));

    // These blocks are never closed, yet the expected message is about depth: the limit has to
    // strike before the parser reaches the end of the text and asks for 'end'.
    QString blocks;
    for (int i = 0; i < 5000; ++i)
        blocks += QStringLiteral("begin ");
    ScriptRun b(blocks);
    EXPECT_FALSE(b.Compile());
    EXPECT_EQ(b.Script->ErrorMsg, QStringLiteral("Program nested too deeply"));

    // Routines inside routines and records inside records.
    QString routines, records = QStringLiteral("type T = ");
    // Declarations and types nest in ways of their own, so the depth limit has to hold there as
    // well as for expressions and statements.
    for (int i = 0; i < 5000; ++i) {
        routines += QStringLiteral("procedure P; ");
        records += QStringLiteral("record A: ");
    }
    for (const QString &text : {routines, records}) {
        ScriptRun c(text);
        EXPECT_FALSE(c.Compile());
        EXPECT_EQ(c.Script->ErrorMsg, QStringLiteral("Program nested too deeply"));
    }
}

TEST(ScriptRobustness, HugeLiteralsAndArrays) {
    // An integer literal beyond Int64 becomes a float; an absurd array size is refused.
    ScriptRun a(QStringLiteral("begin Print(123456789012345678901234567890 > 1) end."));
    EXPECT_EQ(a.Run(), QStringLiteral("True"));
    ScriptRun b(QStringLiteral("var a: array[0..2000000000] of Integer; begin end."));
    EXPECT_FALSE(b.Compile());
    EXPECT_EQ(b.Script->ErrorMsg, QStringLiteral("Invalid array bounds"));
    // Neither dimension is large, but the size is their product, 10000 * 10000 = 100000000
    // elements.
    ScriptRun m(QStringLiteral("var a: array[0..9999, 0..9999] of Integer; begin end."));
    EXPECT_FALSE(m.Compile());
    EXPECT_EQ(m.Script->ErrorMsg, QStringLiteral("Invalid array bounds"));
    // The same bounds passed as arguments are checked at run time, so the program compiles and the
    // refusal appears in the output of Run.
    ScriptRun v(QStringLiteral("var v: Variant; begin v := VarArrayCreate([0, 9999, 0, 9999], varVariant) end."));
    EXPECT_TRUE(v.Run().contains(QStringLiteral("Invalid variant array bounds")));
    ScriptRun c(QStringLiteral("var a: array of Integer; begin SetLength(a, -1) end."));
    EXPECT_TRUE(c.Run().contains(QStringLiteral("ERangeError")));
}

TEST(ScriptRobustness, StackOverflowLeavesTheScriptUsable) {
    ScriptRun run(QStringLiteral("function Down(n: Integer): Integer; begin Result := Down(n + 1) end;\n"
                                 "function Ok: Integer; begin Result := 7 end;\nbegin end."));
    ASSERT_TRUE(run.Compile());
    // Down has no end condition. The call after it uses the same script object, so the overflow
    // must have unwound the script's call state, or Ok could not return 7.
    EXPECT_THROW(run.Script->CallFunction(QStringLiteral("Down"), {TfsValue(0)}), EStackOverflow);
    EXPECT_EQ(run.Script->CallFunction(QStringLiteral("Ok")).AsInteger(), 7);
}

// Each script call here nests 40 native calls: the native stack runs out long before the call count's limit.
TEST(ScriptRobustness, RecursionInsideNestedCallsIsAStackOverflowNotACrash) {
    QString nested = QStringLiteral("F(N + 1)");
    // Wraps the recursive call 40 times, giving Abs(Abs(...F(N + 1)...)), which is still shallow
    // enough to compile.
    for (int i = 0; i < 40; ++i)
        nested = QStringLiteral("Abs(") + nested + QLatin1Char(')');
    ScriptRun run(QStringLiteral("function F(N: Integer): Integer;\nbegin\n  Result := ") + nested +
                  QStringLiteral(";\nend;\nbegin\n  F(0)\nend."));
    // Run adds an uncaught exception to the end of the output as !Class: message.
    EXPECT_TRUE(run.Run().endsWith(QStringLiteral("!EStackOverflow: Stack overflow"))) << run.Error.toStdString();
    // A fresh script in the same process shows that the engine still works after the overflow.
    ScriptRun again(QStringLiteral("begin Print(Abs(-3)) end."));
    EXPECT_EQ(again.Run(), QStringLiteral("3"));
}

TEST(ScriptRobustness, ErrorInUsedUnitNamesTheUnit) {
    ScriptRun run(QStringLiteral("uses 'Helpers';\nbegin end."));
    // Supplies the text of a unit by name; other names leave text as it was.
    run.Script->OnGetUnit = [](TfsScript *, const QString &name, QString &text) {
        if (name == QLatin1String("Helpers"))
            text = QStringLiteral("procedure H;\nbegin\n  Nope\nend;\nbegin end.");
    };
    EXPECT_FALSE(run.Compile());
    EXPECT_EQ(run.Script->ErrorMsg, QStringLiteral("Undeclared identifier: 'Nope'"));
    // Counted within the unit's own text, so 3:3 is Nope on its third line; ErrorUnit tells which
    // text that is.
    EXPECT_EQ(run.Script->ErrorPos, QStringLiteral("3:3"));
    EXPECT_EQ(run.Script->ErrorUnit, QStringLiteral("Helpers"));
}

TEST(ScriptRobustness, MissingUnitIsACompileError) {
    // This test sets no OnGetUnit handler, so the unit cannot be found. The error belongs to the
    // program that names the unit, hence the empty ErrorUnit and the position 1:6, the opening
    // quote of 'Nowhere'.
    ScriptRun run(QStringLiteral("uses 'Nowhere';\nbegin end."));
    EXPECT_FALSE(run.Compile());
    EXPECT_EQ(run.Script->ErrorMsg, QStringLiteral("Cannot find unit 'Nowhere'"));
    EXPECT_EQ(run.Script->ErrorPos, QStringLiteral("1:6"));
    EXPECT_TRUE(run.Script->ErrorUnit.isEmpty());
}

} // namespace
