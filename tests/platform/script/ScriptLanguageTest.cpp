// The language: each program prints through Print; the joined output is compared.
#include "ScriptTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Runs small scripts from start to finish and compares the text they print with a fixed string. A
// table row supplies the script, and the test body hands it to a new ScriptRun, whose Run returns
// the printed values joined into one string. Google Test turns the table into separate tests named
// after their rows, so one failing program does not stop the others. A new behaviour needs a new
// row and no new code. An uncaught script error is part of the returned text, so failing programs
// are checked the same way as successful ones.
struct LangCase {
    // Becomes the last part of the test's name, so TryFinally runs as
    // Programs/LanguageTest.PrintsExpectedOutput/TryFinally and can be picked with the filter
    // *TryFinally. Google Test wants these names non-empty, unique within the suite and made of
    // ASCII letters and digits; a duplicate or a name with a space stops the test program while it
    // registers its tests, before any row has run. The three fields are bare pointers to string
    // literals. Those live as long as the process, which is why copying a row into the test
    // parameter needs no copy of the text.
    const char *Name;
    // Neighbouring literals are joined with nothing between them, so a break inside a program must
    // keep its own space: in IfElse a piece ends in "else " and the next starts with Print, and
    // without the space the script would read elsePrint. A \n is needed where a // comment ends,
    // as in CommentsAndCase, since that comment runs to the end of its line and would otherwise
    // swallow the var section and the main block. Script strings double their quotes, so 'it''s'
    // is it's. The text has to be UTF-8 because it is decoded as such.
    const char *Program;
    // Printed values are separated by | with no escaping, so a value that holds the same sign
    // looks like several: in ArrayOfConstArgument the second Print alone gives '   42|ab  |'. An
    // empty value leaves two adjacent bars, as Print('' + '') does in ConcatenationChains. An
    // uncaught exception follows the last value as !, class name, colon and message, for example
    // 3!ERangeError: Index 5 out of range 0..0. Floats print with a decimal comma although the
    // script source uses a point: 7 / 2 gives 3,5. A program that prints nothing expects the empty
    // string.
    const char *Expected;
};

// Several rows pin evaluation order through side effects. In PosAndCopyArguments sub is 'c' when
// Pos takes it, and NewSub then sets it to 'zz', yet the result is 3, the place of c in abcabc. In
// FinallyInLoop the second pass leaves by Continue and still prints f, which gives 1|f|f|3|f.
// Other rows fix rounding: Round(2.5) is 2 and Round(3.5) is 4, ties going to the even number,
// while FormatFloat('0', -2.5) gives -3, away from zero. Row order has no meaning, and the array
// length follows from the initialiser, so rows can be inserted anywhere.
const LangCase kLangCases[] = {
    {"Literals", "begin Print('it''s'); Print(#65#66'C'); Print($FF); Print(1.5e3); Print(Length(#13#10)) end.",
     "it's|ABC|255|1500|2"},
    {"CommentsAndCase",
     "{ brace } (* paren *) // line\nvar X: Integer; begin x := 2; PRINT(X * 3) end.", "6"},
    {"ProgramHeaderAndConsts",
     "program Test; const A = 10; B = A * 2 + 1; S = 'ab' + 'c'; var v: Integer = 5; begin Print(B); Print(S); "
     "Print(v) end.",
     "21|abc|5"},
    {"IntegerArithmetic",
     "begin Print(7 div 2); Print(-7 div 2); Print(7 mod 3); Print(-7 mod 3); Print(1 shl 10); Print(1024 shr 3); "
     "Print(6 and 3); Print(6 or 3); Print(6 xor 3); Print(not 0) end.",
     "3|-3|1|-1|1024|128|2|7|5|-1"},
    {"FloatsAndDivision",
     "var d: Double; begin d := 7 / 2; Print(d); Print(1 / 4 + 0.25); Print(Round(2.5)); Print(Round(3.5)); "
     "Print(Trunc(-2.7)); Print(Int(2.7)) end.",
     "3,5|0,5|2|4|-2|2"},
    {"Int64Values", "var a: Int64; begin a := 3000000000; a := a * 4; Print(a) end.", "12000000000"},
    {"BooleanLogic",
     "var b: Boolean; begin b := (1 < 2) and not (3 > 4); Print(b); Print(True xor True); Print(False or (2 = 2)); "
     "Print(1 <> 1) end.",
     "True|False|True|False"},
    {"ShortCircuit",
     "function Boom: Boolean; begin Print('called'); Result := True end; "
     "begin if False and Boom then Print('no'); if True or Boom then Print('yes') end.",
     "yes"},
    {"Strings",
     "var s: string; begin s := 'Hello'; s := s + ', ' + 'world'; Print(s); Print(s[1]); s[1] := 'J'; Print(s); "
     "Print(Copy(s, 2, 3)); Print(Pos('world', s)); Print(UpperCase(s)); Print(Length(s)) end.",
     "Hello, world|H|Jello, world|ell|8|JELLO, WORLD|12"},
    {"StringCompare", "begin Print('abc' < 'abd'); Print('b' > 'abc'); Print('A' = 'a') end.", "True|True|False"},
    {"RussianText",
     "var s: string; begin s := 'Привет'; Print(AnsiUpperCase(s)); Print(Length(s)); Print(Ord('Я')); "
     "Print(Chr(192)) end.",
     "ПРИВЕТ|6|223|А"},
    {"IfElse",
     "var i: Integer; begin for i := 1 to 3 do if i = 1 then Print('one') else if i = 2 then Print('two') else "
     "Print('many') end.",
     "one|two|many"},
    {"CaseStatement",
     "var i: Integer; begin for i := 0 to 6 do case i of 0: Print('zero'); 1, 2: Print('small'); 3..4: "
     "Print('mid') else Print('big') end end.",
     "zero|small|small|mid|mid|big|big"},
    {"CaseOnStrings",
     "procedure T(s: string); begin case s of 'a': Print(1); 'b', 'c': Print(2); else Print(0); end; end; "
     "begin T('a'); T('c'); T('z') end.",
     "1|2|0"},
    {"CaseOnChar", "var c: Char; begin c := 'x'; case c of 'a'..'m': Print('low'); 'n'..'z': Print('high') end end.",
     "high"},
    {"Loops",
     "var i, s: Integer; begin s := 0; for i := 1 to 10 do s := s + i; Print(s); for i := 3 downto 1 do Print(i); "
     "i := 0; while i < 3 do i := i + 1; Print(i); repeat i := i - 1 until i = 0; Print(i) end.",
     "55|3|2|1|3|0"},
    {"BreakContinue",
     "var i: Integer; begin for i := 1 to 10 do begin if i mod 2 = 0 then Continue; if i > 7 then Break; Print(i) "
     "end; while True do Break; Print('done') end.",
     "1|3|5|7|done"},
    {"EmptyLoopBodies", "var i: Integer; begin for i := 1 to 3 do ; while False do ; Print(i) end.", "3"},
    {"ProceduresAndFunctions",
     "function Add(a, b: Integer): Integer; begin Result := a + b end; "
     "function Twice(x: Integer): Integer; begin Twice := x * 2 end; "
     "procedure Show(const s: string; n: Integer = 3); begin Print(s + IntToStr(n)) end; "
     "begin Print(Add(2, 3)); Print(Twice(21)); Show('n='); Show('n=', 7) end.",
     "5|42|n=3|n=7"},
    {"VarParameters",
     "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t end; "
     "procedure Bump(var s: string); begin s := s + '!' end; "
     "var x, y: Integer; s: string; arr: array[0..1] of Integer; "
     "begin x := 1; y := 2; Swap(x, y); Print(x); Print(y); s := 'hi'; Bump(s); Bump(s); Print(s); "
     "arr[0] := 5; arr[1] := 6; Swap(arr[0], arr[1]); Print(arr[0]) end.",
     "2|1|hi!!|6"},
    {"ExitAndRecursion",
     "function Fact(n: Integer): Integer; begin if n <= 1 then begin Result := 1; Exit end; Result := n * Fact(n - 1) "
     "end; procedure P; begin Print('a'); Exit; Print('b') end; begin Print(Fact(10)); P end.",
     "3628800|a"},
    {"ForwardDeclaration",
     "function IsEven(n: Integer): Boolean; forward; function IsOdd(n: Integer): Boolean; begin if n = 0 then Result "
     ":= False else Result := IsEven(n - 1) end; function IsEven(n: Integer): Boolean; begin if n = 0 then Result := "
     "True else Result := IsOdd(n - 1) end; begin Print(IsEven(10)); Print(IsOdd(7)) end.",
     "True|True"},
    {"LocalsAreFreshPerCall",
     "procedure P; var n: Integer; s: string; begin n := n + 1; s := s + 'x'; Print(IntToStr(n) + s) end; begin P; "
     "P end.",
     "1x|1x"},
    {"StaticArrays",
     "var a: array[1..5] of Integer; m: array[0..2, 0..2] of Integer; i, j: Integer; "
     "begin for i := 1 to 5 do a[i] := i * i; Print(a[5]); Print(Low(a)); Print(High(a)); "
     "for i := 0 to 2 do for j := 0 to 2 do m[i, j] := i * 10 + j; Print(m[2, 1]); Print(m[1][2]) end.",
     "25|1|5|21|12"},
    {"BoundsOfTheIntegerTypes",
     "begin Print(High(Byte)); Print(Low(ShortInt)); Print(High(SmallInt)); Print(High(Word)); Print(Low(Integer)); "
     "Print(High(Cardinal)); Print(High(Int64)); Print(Low(Int64)) end.",
     "255|-128|32767|65535|-2147483648|4294967295|9223372036854775807|-9223372036854775808"},
    {"DynamicArrays",
     "var a: array of Integer; s: array of string; i: Integer; begin SetLength(a, 3); for i := 0 to High(a) do a[i] "
     ":= i + 10; Print(Length(a)); Print(a[2]); SetLength(s, 2); s[1] := 'z'; Print(s[1] + s[0] + '.') end.",
     "3|12|z."},
    {"VariantArrays",
     "var v: Variant; begin v := VarArrayCreate([0, 2], varVariant); v[0] := 1; v[1] := 'two'; v[2] := 3.5; "
     "Print(v[1]); Print(VarArrayHighBound(v, 1)); Print(v[0] + v[2]) end.",
     "two|2|4,5"},
    {"ArrayOfConstArgument",
     "begin Print(Format('%d-%s-%.2f', [7, 'x', 1.5])); Print(Format('%5d|%-4s|', [42, 'ab'])) end.",
     "7-x-1,50|   42|ab  |"},
    {"Sets",
     "var c: Char; n: Integer; begin c := 'k'; Print(c in ['a'..'z']); Print('5' in ['a'..'z']); n := 3; Print(n in "
     "[1, 3, 5]); Print(n in [1..2, 4]); Print(2 in ([1, 2] + [5]) * [2, 5]) end.",
     "True|False|True|False|True"},
    {"Variants",
     "var v: Variant; begin Print(VarType(v)); v := 5; v := v + 1; Print(v); v := 'a'; v := v + 'b'; Print(v); v := "
     "Null; Print(VarIsNull(v)); v := '12'; Print(v + 1); v := 2.5; Print(v * 2) end.",
     "0|6|ab|True|13|5"},
    {"Typecasts",
     "var i: Integer; s: string; begin i := Integer('7') + 1; Print(i); s := string(12); Print(s + '!'); Print(Ord(True)); "
     "Print(Chr(65) + Char(66)) end.",
     "8|12!|1|AB"},
    {"IncDec", "var i: Integer; begin i := 5; Inc(i); Inc(i, 10); Dec(i, 2); Dec(i); Print(i) end.", "13"},
    {"StringFunctions",
     "var s: string; begin s := '  ab  '; Print('[' + Trim(s) + ']'); Print('[' + TrimLeft(s) + ']'); "
     "Print(StringReplace('a-b-c', '-', '+', rfReplaceAll)); Print(QuotedStr('it''s')); s := 'abcdef'; Delete(s, 2, "
     "3); Print(s); Insert('XY', s, 2); Print(s); Print(CompareText('ABC', 'abc')); Print(LowerCase('AbC')) end.",
     "[ab]|[ab  ]|a+b+c|'it''s'|aef|aXYef|0|abc"},
    {"Conversions",
     "begin Print(StrToInt('42') + 1); Print(StrToIntDef('x', -1)); Print(StrToFloat('2,5') * 2); Print(IntToStr(-5)); "
     "Print(FloatToStr(0.1)); Print(ValidInt('12a')); Print(ValidFloat('1,25')); Print(IntToHex(255, 4)) end.",
     "43|-1|5|-5|0,1|False|True|00FF"},
    {"DatesAndTimes",
     "var d: TDateTime; y, m, dd: Word; begin d := EncodeDate(2024, 2, 29); Print(DateToStr(d)); DecodeDate(d + 1, "
     "y, m, dd); Print(IntToStr(dd) + '.' + IntToStr(m)); Print(DayOfWeek(d)); Print(IsLeapYear(1900)); "
     "Print(DaysInMonth(2023, 2)); Print(FormatDateTime('yyyy-mm-dd hh:nn', d + EncodeTime(13, 5, 0, 0))); "
     "Print(TimeToStr(EncodeTime(9, 3, 7, 0))); Print(DateToStr(StrToDate('01.12.2020'))) end.",
     "29.02.2024|1.3|5|False|28|2024-02-29 13:05|9:03:07|01.12.2020"},
    {"FormatFloat",
     "begin Print(FormatFloat('0.00', 3.14159)); Print(FormatFloat('#,##0.00', 1234567.891)); Print(FormatFloat('0', "
     "-2.5)); Print(FormatFloat('000', 7)) end.",
     "3,14|1\u00A0234\u00A0567,89|-3|007"},
    {"MathFunctions",
     "begin Print(Abs(-3)); Print(Sqrt(16)); Print(Round(Sin(0) + Cos(0))); Print(Round(Exp(Ln(10)))); "
     "Print(Round(Pi * 100)); Print(Frac(1.25)); Print(Round(ArcTan(1) * 4 * 1000)) end.",
     "3|4|1|10|314|0,25|3142"},
    {"TryExcept",
     "begin try Print('in'); raise Exception.Create('boom'); Print('not here') except on E: Exception do "
     "Print('caught ' + E.Message) end; Print('after') end.",
     "in|caught boom|after"},
    {"ExceptionClassMatching",
     "procedure T(n: Integer); begin try if n = 1 then StrToInt('x') else if n = 2 then raise "
     "EAbort.Create('stop') else Print(10 div (n - 3)) except on E: EConvertError do Print('convert: ' + "
     "E.ClassName); on E: EDivByZero do Print('div: ' + E.Message); else Print('other: ' + ExceptionClassName) end "
     "end; begin T(1); T(2); T(3) end.",
     "convert: EConvertError|other: EAbort|div: Division by zero"},
    {"PlainExceptAndReraise",
     "begin try try raise EConvertError.Create('inner') except Print('handler ' + ExceptionMessage); raise end "
     "except on E: EConvertError do Print('outer ' + E.Message) end end.",
     "handler inner|outer inner"},
    {"TryFinally",
     "procedure P; begin try Print('body'); Exit finally Print('finally') end; Print('unreached') end; "
     "begin P; try try raise Exception.Create('x') finally Print('cleanup') end except Print('caught') end end.",
     "body|finally|cleanup|caught"},
    {"FinallyInLoop",
     "var i: Integer; begin for i := 1 to 3 do try if i = 2 then Continue; Print(i) finally Print('f') end end.",
     "1|f|f|3|f"},
    {"RuntimeErrorCaught",
     "var a: array[0..1] of Integer; z: Double; begin try a[5] := 1 except on E: ERangeError do Print('range') end; "
     "try Print(1 / z) except on E: EZeroDivide do Print('zero') end end.",
     "range|zero"},
    {"WithStatement",
     "var e: Exception; begin e := Exception.Create('m'); with e do begin Print(Message); Message := 'n' end; "
     "Print(e.Message); e.Free end.",
     "m|n"},
    {"IsAs",
     "var e: Exception; begin e := EConvertError.Create('c'); Print(e is Exception); Print(e is EAbort); "
     "Print((e as Exception).Message); e.Free end.",
     "True|False|c"},
    {"NilAndAssigned",
     "var e: Exception; begin Print(Assigned(e)); Print(e = nil); e := Exception.Create(''); Print(Assigned(e)); "
     "e.Free end.",
     "False|True|True"},
    {"NestedStringAppends",
     "var s: string; i: Integer; begin for i := 1 to 5 do s := s + IntToStr(i) + ','; Print(s); Print(Length(s)) "
     "end.",
     "1,2,3,4,5,|10"},
    {"ExitFromMainBlock", "begin Print(1); Exit; Print(2) end.", "1"},
    {"DeclarationsOnly", "var x: Integer; procedure P; begin end;", ""},
    {"NestedRoutinesSeeEnclosingLocals",
     "function Outer(n: Integer; var Total: Integer): string; var Acc: string; k: Integer; "
     "  procedure Add(s: string); begin Acc := Acc + s; Inc(Total); k := k + n end; "
     "  function Depth2: string; function Depth3: string; begin Result := Acc + '/' + IntToStr(n) end; "
     "  begin Add('z'); Result := Depth3 end; "
     "begin Add('a'); Add('b'); Result := Depth2 + ':' + IntToStr(k) end; "
     "var t: Integer; begin Print(Outer(5, t)); Print(t) end.",
     "abz/5:15|3"},
    {"NestedRoutineRecursionAndForward",
     "function Count(n: Integer): Integer; var calls: Integer; "
     "  procedure Even(k: Integer); forward; "
     "  procedure Odd(k: Integer); begin Inc(calls); if k > 0 then Even(k - 1) end; "
     "  procedure Even(k: Integer); begin Inc(calls); if k > 0 then Odd(k - 1) end; "
     "begin calls := 0; Even(n); Result := calls end; "
     "function Fib(n: Integer): Integer; function F(k: Integer): Integer; begin if k < 2 then Result := k else "
     "Result := F(k - 1) + F(k - 2) end; begin Result := F(n) end; "
     "begin Print(Count(6)); Print(Fib(15)) end.",
     "7|610"},
    {"NestedRoutineFramesPerCall",
     "function Sum(n: Integer): Integer; var s: Integer; procedure Step; begin s := s + n; if n > 1 then s := s + "
     "Sum(n - 1) end; begin s := 0; Step; Result := s end; begin Print(Sum(4)) end.",
     "10"},
    {"NestedForLoopOverOuterVariable",
     "procedure P; var i: Integer; procedure Q; begin for i := 1 to 3 do Print(i) end; begin Q; Print(i) end; "
     "begin P end.",
     "1|2|3|3"},
    {"Records",
     "type TPoint = record X, Y: Integer; end; TRect = record TopLeft, BottomRight: TPoint; Name: string end; "
     "function Pt(x, y: Integer): TPoint; begin Result.X := x; Result.Y := y end; "
     "procedure Move(var p: TPoint; dx: Integer); begin p.X := p.X + dx end; "
     "procedure Probe(p: TPoint); begin p.X := 100 end; "
     "var a, b: TPoint; r: TRect; pts: array[1..2] of TPoint; "
     "begin a := Pt(1, 2); b := a; b.X := 9; Print(a.X); Print(b.X); Move(a, 5); Print(a.X); Probe(a); Print(a.X); "
     "r.BottomRight := b; r.BottomRight.Y := 4; Print(b.Y); Print(r.BottomRight.Y); r.Name := 'box'; "
     "with r.TopLeft do begin X := 3; Y := X * 2 end; Print(r.TopLeft.Y); "
     "pts[2] := a; pts[2].Y := -1; Print(pts[2].Y); Print(a.Y); with r do Print(Name + IntToStr(TopLeft.X)); "
     "with Pt(7, 8) do Print(X + Y) end.",
     "1|9|6|6|2|4|6|-1|2|box3|15"},
    {"DynamicArraysOfRecords",
     "type TItem = record Name: string; Qty: Integer end; var a: array of TItem; n: array of Integer; "
     "begin SetLength(a, 2); a[1].Name := 'x'; a[1].Qty := a[1].Qty + 3; SetLength(a, 3); Print(a[1].Name + "
     "IntToStr(a[1].Qty)); Print(a[2].Qty); SetLength(n, 2); n[1] := n[1] + 1; Print(n[0] + n[1]) end.",
     "x3|0|1"},
    {"TypedConstantArraysAndRecords",
     "type TPoint = record X, Y: Integer end; "
     "const Months: array[1..3] of string = ('янв', 'фев', 'мар'); Grid: array[0..1, 0..1] of Integer = ((1, 2), "
     "(3, 4)); Origin: TPoint = (X: 5; Y: -1); "
     "var p: TPoint; begin Print(Months[2]); Print(Grid[1, 0]); p := Origin; p.X := 0; Print(Origin.X + Origin.Y); "
     "Print(p.X) end.",
     "фев|3|4|0"},
    {"LocalTypesAndRecordsInRoutines",
     "function Area(w, h: Integer): Integer; type TSize = record W, H: Integer end; var s: TSize; "
     "begin s.W := w; s.H := h; Result := s.W * s.H end; begin Print(Area(3, 4)) end.",
     "12"},
    {"StaticArraysAreValues",
     "type TArr = array[1..3] of Integer; TGrid = array[0..1] of TArr; "
     "procedure Change(a: TArr); begin a[1] := 99 end; "
     "procedure ChangeVar(var a: TArr); begin a[1] := 77 end; "
     "function Sum(const a: TArr): Integer; var i: Integer; begin Result := 0; for i := 1 to 3 do Result := Result + "
     "a[i] end; "
     "procedure ViaVariant(x: Variant); begin x[1] := -5 end; "
     "var a, b: TArr; g, h: TGrid; v: Variant; "
     "begin a[1] := 1; a[2] := 2; a[3] := 3; b := a; b[1] := 10; Print(a[1]); Print(b[1]); Change(a); Print(a[1]); "
     "ChangeVar(a); Print(a[1]); Print(Sum(b)); g[1] := a; h := g; h[1][2] := 50; Print(g[1][2]); Print(h[1][2]); "
     "v := a; v[1] := 0; Print(a[1]); ViaVariant(a); Print(a[1]) end.",
     "1|10|1|77|15|2|50|77|77"},
    // Chains of + on strings are built in one pass: parts keep their left-to-right values, numbers print as
    // IntToStr does at the ends of the Int64 range, chars and variants join as text.
    {"ConcatenationChains",
     "var s, t: string; c: Char; v: Variant; m: Int64;\n"
     "function Change: string; begin s := 'B'; Result := '-' end;\n"
     "begin s := 'A'; t := s + Change + s + (s + 'x') + ''; Print(t); m := -9223372036854775807 - 1; "
     "Print('[' + IntToStr(m) + '|' + IntToStr(0) + '|' + IntToStr(9223372036854775807) + ']'); c := 'q'; v := 12; "
     "t := c + 'r' + #65 + v + Chr(66); Print(t); Print('' + ''); Print(Length('' + IntToStr(-5) + '')); "
     "s := 'k'; s := s + IntToStr(7) + s + 'z'; Print(s) end.",
     "A-BBx|[-9223372036854775808|0|9223372036854775807]|qrA12B||2|k7kz"},
    // Pos and Copy read their text arguments in place, yet see each argument as it was when evaluated.
    {"PosAndCopyArguments",
     "var s, sub: string; v: Variant;\n"
     "function NewSub: string; begin sub := 'zz'; Result := 'abcabc' end;\n"
     "begin sub := 'c'; Print(Pos(sub, NewSub)); Print(Pos('', 'abc')); Print(Pos('bc', 'abcabc')); "
     "v := 'xyz'; Print(Pos('y', v)); Print(Copy(v, 2, 5)); s := 'hello'; Print(Copy(s, -3, 2)); "
     "Print(Copy(s, 4, 100)); Print(Copy(s, 6, 1) = ''); Print(Copy(s, 2, 0) = ''); v := 2; Print(Copy(s, v, v)); "
     "Print(Copy(12345, 2, 3)); Print(Pos(3, 12345)) end.",
     "3|0|2|2|yz|he|lo|True|True|el|234|3"},
    // x := x + e and x := x - e on numbers read x before e, as any other assignment does; mixed integer and float
    // operands and integer variables holding floats keep their values.
    {"AccumulatingAssignments",
     "var i, n: Integer; x, y: Double; v: Variant;\n"
     "function BumpN: Integer; begin n := 100; Result := 1 end;\n"
     "function BumpX: Double; begin x := 100; Result := 0.5 end;\n"
     "begin n := 1; n := n + BumpN; Print(n); n := 1; n := n - BumpN; Print(n); x := 1; x := x + BumpX; Print(x); "
     "x := 1; x := x - BumpX; Print(x); x := 0; for i := 1 to 4 do x := x + i * 0.5 / 2; Print(x); y := 3; "
     "y := y - i; Print(y); v := 2; x := x + v; Print(x); x := x + 1 / 4; Print(x); x := x - 0.75; Print(x); x := x * 3 - 1; Print(x); "
     "x := 2 / x; Print(x); y := 0; x := i / y end.",
     "2|0|1,5|0,5|2,5|-1|4,5|4,75|4|11|0,181818181818182!EZeroDivide: Floating point division by zero"},
    // Integer arrays sized by SetLength: growing keeps values and fills zeros, shrinking drops the tail; elements
    // passed as var arguments, in variants, records and nested arrays behave as before.
    {"IntegerArraysGrowAndShare",
     "type TRec = record A: array of Integer end;\n"
     "var a, b: array of Integer; m: array of array of Integer; r: TRec; v: Variant; i, s: Integer;\n"
     "procedure Bump(var x: Integer); begin x := x + 10 end;\n"
     "begin SetLength(a, 3); a[0] := 5; a[2] := -7; SetLength(a, 5); Print(a[0] + a[1] + a[2] + a[4]); "
     "Print(Length(a)); Print(High(a)); Print(Low(a)); b := a; b[1] := 4; Print(a[1]); SetLength(a, 2); "
     "Print(Length(a)); Bump(a[1]); Print(a[1]); Inc(a[0]); Print(a[0]); a[1] := a[1] * 2; Print(a[1]); "
     "v := a; Print(v[1]); SetLength(m, 2); SetLength(m[1], 3); m[1][2] := 9; m[1][0] := m[1][2] + 1; "
     "Print(m[1][0] + m[1][2]); SetLength(r.A, 2); r.A[1] := 3; Print(r.A[1]); s := 0; SetLength(a, 1000); "
     "for i := 0 to High(a) do a[i] := i; for i := 0 to High(a) do s := s + a[i]; Print(s); v := '12'; a[3] := v; "
     "Print(a[3]) end.",
     "-2|5|4|0|4|2|14|6|28|28|19|3|499500|12"},
    // An element assigned or increased from a function that resizes the array is looked up after the call.
    {"ElementAssignedFromAResizingCall",
     "type TPair = record X, Y: Integer end;\n"
     "var a: array of Integer; t: array of string; f: array of Double; r: array of TPair;\n"
     "function Grow: Integer; begin SetLength(a, 100000); Result := 8 end;\n"
     "function Text: string; begin SetLength(t, 100000); Result := 'grown' end;\n"
     "function Half: Double; begin SetLength(f, 100000); Result := 0.5 end;\n"
     "function Pair: TPair; begin SetLength(r, 100000); Result.X := 1; Result.Y := 2 end;\n"
     "function Shrink: Integer; begin SetLength(a, 1); Result := 9 end;\n"
     "begin SetLength(a, 3); a[2] := Grow; Print(a[2]); Print(Length(a)); SetLength(a, 3); a[1] := 5; "
     "Inc(a[1], Grow); Print(a[1]); SetLength(t, 2); t[1] := Text; Print(t[1]); SetLength(f, 2); f[1] := Half; "
     "Print(f[1]); SetLength(r, 2); r[1] := Pair; Print(r[1].X + r[1].Y); a[5] := Shrink end.",
     "8|100000|13|grown|0,5|3!ERangeError: Index 5 out of range 0..0"},
    // Strings built by + and Copy may be written into the target's own text; a text shared with another variable,
    // a list line or a part of the expression itself is left as it was.
    {"StringTargetsKeepSharedTexts",
     "var s, t, u: string; i: Integer;\n"
     "begin s := 'abcdef'; t := s; s := Copy(s, 2, 3); Print(s + ' ' + t); t := Copy(t, 3, 2); Print(t); "
     "u := 'prefix' + IntToStr(12345); t := u; u := 'q' + IntToStr(1); Print(t + ' ' + u); "
     "u := '<' + u + '>' + u; Print(u); u := Copy(u, 2, 100) + u; Print(u); s := ''; "
     "for i := 1 to 200 do s := s + 'long text '; s := 'x' + IntToStr(i); Print(s); t := 'abc' + IntToStr(1); "
     "s := t; t := 'zz' + IntToStr(2); Print(s + t); s := Copy(t, 5, 1); Print(s = ''); s := 'A' + 'B'; "
     "t := s; s := Copy('12345', 2, 2); Print(t + s) end.",
     "bcd abcdef|cd|prefix12345 q1|<q1>q1|q1>q1<q1>q1|x200|abc1zz2|True|AB23"},
};

// The fixture is empty: it installs no object model and registers no classes or routines, unlike
// the registration tests, so a program can use just the language itself, Print and the items a
// ScriptRun already has, such as Exception or IntToStr. Rows that create an object without raising
// it, such as IsAs and WithStatement, call Free on it themselves, while exceptions that are raised
// are not freed by the script. LangCase has no stream operator, so on failure Google Test shows
// the parameter as raw bytes and the row name is what identifies the program.
class LanguageTest : public ::testing::TestWithParam<LangCase> {};

// One body serves each row, with a single comparison at the end, so a wrong value anywhere fails
// the whole row and the printed strings show where they part. A deliberate error has to come last
// in a program, because nothing after an uncaught exception is executed. AccumulatingAssignments
// shows it: its loop adds i * 0.5 / 2 for i from 1 to 4 and prints 2,5; i keeps its final value 4,
// so 3 - i prints -1; x then becomes 4,5, 4,75, 4, 11 and 2 / 11, and the closing i / y divides by
// zero.
TEST_P(LanguageTest, PrintsExpectedOutput) {
    // The text must be decoded as UTF-8 because some rows hold Cyrillic: 'Привет' has 6 letters,
    // but it takes 12 bytes and Length would give 12 if each byte became a character. A new
    // ScriptRun for each row means variables start from their defaults, and programs count on
    // that: NestedStringAppends adds to s without ever setting it, and RuntimeErrorCaught gets its
    // zero divisor from a z that was never assigned. The constructor does not run the program yet;
    // the registration tests use that gap to add classes and routines to run.Script.
    ScriptRun run(QString::fromUtf8(GetParam().Program));
    // Run gives back script errors as text rather than throwing them, so the comparison covers
    // them too. toStdString encodes the result as UTF-8, which allows a byte-for-byte match with
    // the literals; the compiler must therefore store narrow literals as UTF-8 as well, including
    // the no-break spaces that the FormatFloat row expects between thousands. One side has to be a
    // std::string: with two char pointers EXPECT_EQ would compare addresses instead of text. The
    // match is exact down to the last digit, so 2 / 11 is expected with 15 significant digits, as
    // 0,181818181818182.
    EXPECT_EQ(run.Run().toStdString(), GetParam().Expected);
}

// TEST_P alone defines no runnable test; this line creates one for each row. ValuesIn copies the
// rows out of the array, and the lambda gives each test its name from the row. Without the lambda
// the tests would be numbered /0, /1 and so on, and a row inserted early would shift the numbers
// after it, so a saved filter would pick another program. Programs is the prefix of the full names
// and would tell the rows apart if the suite were instantiated again with another table.
INSTANTIATE_TEST_SUITE_P(Programs, LanguageTest, ::testing::ValuesIn(kLangCases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
