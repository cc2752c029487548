/*
 * Tests the two converters between object text and its binary form, which starts with "TPF0",
 * along with the 80-bit float helpers. Tables of named cases drive four parameterised suites:
 * canonical texts that must survive a round trip, loose texts that must come back canonical, bad
 * texts that must raise a parser error with a line number, and bad binaries that must raise a read
 * error. Small builders make the inputs, so a table entry holds only what is special about it.
 * Separate tests then run several objects through one stream, where the position left by one call
 * is the starting point of the next.
 */
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

// Builds a CP1251 text from lines, each ended by CR LF.
QByteArray Lines(std::initializer_list<const char *> lines) {
    // Appending a C string stops at its terminating zero, so lines made here can't hold zero
    // bytes. An empty list gives an empty array.
    QByteArray out;
    for (const char *l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// One-property object text: the property line is indented two spaces, continuation lines are given as they are.
QByteArray Prop(const std::string &valuePart) {
    // A value that starts with CR LF, as long strings and big binaries do in their canonical form,
    // leaves "P = " with its trailing blank on the line. The comparison is byte for byte, so that
    // blank counts.
    return QByteArray("object A: TA\r\n  P = ") + QByteArray::fromStdString(valuePart) + "\r\nend\r\n";
}

// Runs one binary object through the stream form of the converter. Only the first object is
// converted, even if more bytes follow.
QByteArray ToText(const QByteArray &binary) {
    TMemoryStream in(binary);
    TMemoryStream out;
    ObjectBinaryToText(in, out);
    return out.Bytes();
}

// The value bytes of the single property P of object A: TA.
QByteArray ValueBytes(const QByteArray &binary) {
    // "TPF0" + len 2 "TA" + len 1 "A" + len 1 "P", then the value, then the property and children list ends.
    const qsizetype start = 4 + 3 + 2 + 2;
    // The final 2 is the two list-end bytes. With P = 0 the binary is 11 bytes of header, the
    // value's tag and data, then two zeros, so the result starts with the tag. It holds only for
    // object A of class TA with the single property P; other names would shift the start.
    return binary.mid(start, binary.size() - start - 2);
}

// One text that is already in canonical form, so it serves both as input and as expected output.
// The name becomes part of the test's name and must be unique within its table, with letters,
// digits and underscores only.
struct RoundTripCase {
    const char *name;
    QByteArray text;
    int tag; // expected value tag of P, or -1 for objects-only cases
};

// An empty fixture: it only ties the parameter type to the suite name that TEST_P and the
// instantiation share.
class TextRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Canonical texts go to binary and come back byte for byte.
TEST_P(TextRoundTrip, TextBinaryText) {
    const RoundTripCase &c = GetParam();
    const QByteArray bin = ObjectTextToBinary(c.text);
    // A fatal check, because ValueBytes below counts its offsets from this four-byte signature.
    ASSERT_EQ(bin.left(4), QByteArray("TPF0"));
    if (c.tag >= 0) {
        // The cast makes the byte compare as 0 to 255, since plain char may be signed.
        EXPECT_EQ(static_cast<unsigned char>(ValueBytes(bin).at(0)), c.tag);
    }
    EXPECT_EQ(ToText(bin), c.text);
}

// The count must not be negative: the cast to size_t would turn it into a huge length.
std::string Rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Gives the hex text of a fixed byte pattern, where byte i is i * 7 modulo 256. A shorter result
// is always the start of a longer one, so Hex(33).substr(64) is just the 33rd byte, 32 * 7 = 224,
// or "E0".
std::string Hex(int bytes) {
    std::string s;
    static const char h[] = "0123456789ABCDEF";
    for (int i = 0; i < bytes; ++i) {
        // The shift binds tighter than the mask, so this is the high digit. For i = 37 the product
        // is 259, hex 103, and the two masks keep "03".
        s += h[(i * 7) >> 4 & 15];
        s += h[(i * 7) & 15];
    }
    return s;
}

// Cases sit on both sides of the format's limits. Integers take the smallest tag that fits: 127 is
// vaInt8, 128 is vaInt16. Strings break after 64 characters, and a code counts as one, so 63
// letters and #13 fill a segment. Four segments and one letter make 257 characters, too many for a
// one-byte length, hence vaLString. Raw CP1251 letters stay vaString, while #233 or #1055 gives
// vaWString. Binary data of 31 bytes stays on the brace's line; from 32 on it moves to rows of 32
// bytes.
const RoundTripCase kRoundTrips[] = {
    {"IntZero", Prop("0"), vaInt8},
    {"IntNegative", Prop("-1"), vaInt8},
    {"Int8Max", Prop("127"), vaInt8},
    {"Int16", Prop("128"), vaInt16},
    {"Int16Min", Prop("-32768"), vaInt16},
    {"Int32", Prop("32768"), vaInt32},
    {"Int32Max", Prop("2147483647"), vaInt32},
    {"Int64", Prop("2147483648"), vaInt64},
    {"Int64Min", Prop("-9223372036854775808"), vaInt64},
    {"ExtendedHalf", Prop("1.500000000000000000"), vaExtended},
    {"ExtendedTenth", Prop("0.100000000000000000"), vaExtended},
    {"ExtendedThird", Prop("0.333333333333333300"), vaExtended},
    {"ExtendedNegative", Prop("-3.141592653589793000"), vaExtended},
    {"ExtendedLarge", Prop("12345678.900000000000000000"), vaExtended},
    {"ExtendedZero", Prop("0.000000000000000000"), vaExtended},
    {"ExtendedHuge", Prop("1E20"), vaExtended},
    {"ExtendedTiny", Prop("1.5E-20"), vaExtended},
    {"Single", Prop("1.5s"), vaSingle},
    {"SingleTenth", Prop("0.100000001490116s"), vaSingle},
    {"Currency", Prop("15000c"), vaCurrency},
    {"CurrencyHuge", Prop("9223372036854775807c"), vaCurrency},
    {"Date", Prop("45000.5d"), vaDate},
    {"DateSmall", Prop("1E-5d"), vaDate},
    {"Ident", Prop("alClient"), vaIdent},
    {"True", Prop("True"), vaTrue},
    {"False", Prop("False"), vaFalse},
    {"Nil", Prop("nil"), vaNil},
    {"Null", Prop("Null"), vaNull},
    {"QualifiedReference", Prop("DataModule1.Query1"), vaIdent},
    {"EmptyString", Prop("''"), vaString},
    {"PlainString", Prop("'Hello, world'"), vaString},
    {"Apostrophe", Prop("'it'#39's'"), vaString},
    {"ControlChars", Prop("'a'#13#10'b'#9"), vaString},
    {"OnlyCodes", Prop("#0#1"), vaString},
    {"Cyrillic", Prop("'\xCF\xF0\xE8\xE2\xE5\xF2'"), vaString},
    {"String64", Prop("'" + Rep('x', 64) + "'"), vaString},
    {"String65", Prop("\r\n    '" + Rep('x', 64) + "' +\r\n    'y'"), vaString},
    {"String130", Prop("\r\n    '" + Rep('a', 64) + "' +\r\n    '" + Rep('b', 64) + "' +\r\n    'cc'"), vaString},
    {"String128Exact", Prop("\r\n    '" + Rep('a', 64) + "' +\r\n    '" + Rep('b', 64) + "'"), vaString},
    {"SegmentEndsInCode", Prop("\r\n    '" + Rep('a', 63) + "'#13 +\r\n    'z" + Rep('q', 63) + "'"), vaString},
    {"LongString", Prop("\r\n    '" + Rep('a', 64) + "' +\r\n    '" + Rep('b', 64) + "' +\r\n    '" + Rep('c', 64) +
                        "' +\r\n    '" + Rep('d', 64) + "' +\r\n    'e'"),
     vaLString},
    {"WideString", Prop("#1055#1088#1080'vet'"), vaWString},
    {"WideLatin1", Prop("'caf'#233"), vaWString},
    {"WideSurrogates", Prop("#55357#56832"), vaWString},
    {"EmptySet", Prop("[]"), vaSet},
    {"Set", Prop("[akLeft, akTop, akRight]"), vaSet},
    {"EmptyList", Prop("()"), vaList},
    {"StringList", Prop("(\r\n    'one'\r\n    'two')"), vaList},
    {"MixedList", Prop("(\r\n    1\r\n    alNone\r\n    (\r\n      2.5s\r\n      'x'))"), vaList},
    {"ListLongString", Prop("(\r\n    \r\n      '" + Rep('x', 64) + "' +\r\n      'y')"), vaList},
    {"EmptyCollection", Prop("<>"), vaCollection},
    {"Collection",
     Prop("<\r\n    item\r\n      Width = 10\r\n      Title.Caption = 'A'\r\n    end\r\n    item [2]\r\n    end>"),
     vaCollection},
    {"NestedCollection", Prop("<\r\n    item\r\n      Sub = <\r\n        item\r\n          X = 1\r\n        end>\r\n    end>"),
     vaCollection},
    {"Binary0", Prop("{}"), vaBinary},
    {"Binary1", Prop("{" + Hex(1) + "}"), vaBinary},
    {"Binary31", Prop("{" + Hex(31) + "}"), vaBinary},
    {"Binary32", Prop("{\r\n    " + Hex(32) + "}"), vaBinary},
    {"Binary33", Prop("{\r\n    " + Hex(32) + "\r\n    " + Hex(33).substr(64) + "}"), vaBinary},
    {"Binary64", Prop("{\r\n    " + Hex(32) + "\r\n    " + Hex(64).substr(64) + "}"), vaBinary},
    {"ObjectWithoutName", Lines({"object TA", "end"}), -1},
    // A class-name length of 240 or more looks like a prefix byte; an empty prefix keeps it apart.
    {"LongClassName", QByteArray("object A: T") + QByteArray(250, 'x') + "\r\nend\r\n", -1},
    {"ChildPosition", Lines({"object A: TA", "  object B: TB [3]", "  end", "end"}), -1},
    {"InheritedAndInline",
     Lines({"inherited Form1: TForm1", "  inline Frame1: TFrame1 [0]", "    Left = 8", "  end", "  inherited B: TB", "  end",
            "end"}),
     -1},
    {"Nested",
     Lines({"object Form1: TForm", "  Left = 10", "  Font.Name = 'Arial'", "  object Panel1: TPanel", "    Align = alTop",
            "    object Button1: TButton", "      OnClick = Button1Click", "    end", "  end", "  object Timer1: TTimer",
            "  end", "end"}),
     -1},
};

// The lambda names each test after its case, so a failure shows as, say, String65 instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Syntax, TextRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

// An accepted input and the different text that writing it back must give.
struct NormaliseCase {
    const char *name;
    QByteArray input;
    QByteArray canonical;
};

class TextNormalise : public ::testing::TestWithParam<NormaliseCase> {};

// Texts the converter accepts but does not write come back in the canonical form.
TEST_P(TextNormalise, ReadsLooseFormsWritesCanonical) {
    const NormaliseCase &c = GetParam();
    EXPECT_EQ(ToText(ObjectTextToBinary(c.input)), c.canonical);
}

const NormaliseCase kNormalise[] = {
    {"KeywordCase", "OBJECT A: TA\nEND", Lines({"object A: TA", "end"})},
    {"Concatenation", "object A: TA P = 'ab' + 'cd' + #33 end", Prop("'abcd!'")},
    {"DoubledApostrophe", "object A: TA P = 'it''s' end", Prop("'it'#39's'")},
    {"HexInteger", "object A: TA P = $FF end", Prop("255")},
    {"FloatForms", "object A: TA P = 2.5E3 end", Prop("2500.000000000000000000")},
    {"ShortFixed", "object A: TA P = 0.5 end", Prop("0.500000000000000000")},
    {"IntegerSingle", "object A: TA P = 3s end", Prop("3s")},
    {"CurrencyFraction", "object A: TA P = 12.4c end", Prop("12c")},
    {"LowerHexAndBlanks", "object A: TA P = {0a ff\r\n 10} end", Prop("{0AFF10}")},
    {"SpacedDots", "object A: TA Font . Name = 'x' end", Lines({"object A: TA", "  Font.Name = 'x'", "end"})},
    {"TooSmallForFixed", "object A: TA P = 0.000123456789012345678 end", Prop("1.234567890123457E-4")},
    {"IdentCase", "object A: TA P = true end", Prop("True")},
};

INSTANTIATE_TEST_SUITE_P(Syntax, TextNormalise, ::testing::ValuesIn(kNormalise),
                         [](const auto &info) { return std::string(info.param.name); });

// A text the parser must refuse, with the 1-based line the error must name and a piece of its
// message that tells this error from the others.
struct BadTextCase {
    const char *name;
    QByteArray text;
    int line;
    const char *fragment; // part of the message
};

class BadText : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(BadText, RaisesParserErrorWithLine) {
    const BadTextCase &c = GetParam();
    TMemoryStream in(c.text);
    TMemoryStream out;
    try {
        ObjectTextToBinary(in, out);
        // FAIL returns from the test at once, so the size check at the end runs only after a
        // caught parser error. An exception of another type isn't caught here and fails the test
        // too.
        FAIL() << "no error";
    } catch (const EParserError &e) {
        EXPECT_EQ(e.Line(), c.line) << e.Message().toStdString();
        // The line number must appear both in Line() and at the front of the message, and the two
        // must agree.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Line %1: ").arg(c.line))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QLatin1String(c.fragment))) << e.Message().toStdString();
    }
    EXPECT_EQ(out.Size(), 0) << "nothing is written on failure";
}

// Opens all objects before closing any, so each is the child of the one before. Object number i
// stands on line i + 1, which lets the nesting case work out the line of its error.
QByteArray Deep(int levels) {
    QByteArray t;
    for (int i = 0; i < levels; ++i)
        t += "object A" + QByteArray::number(i) + ": TA\r\n";
    for (int i = 0; i < levels; ++i)
        t += "end\r\n";
    return t;
}

const BadTextCase kBadTexts[] = {
    {"Empty", "", 1, "'object' expected"},
    {"NotAnObject", "end", 1, "'object' expected"},
    {"Truncated", "object A: TA\r\n  Left = 1\r\n", 3, "Unexpected end of text"},
    {"TruncatedChild", "object A: TA\r\n  object B: TB\r\n  end\r\n", 4, "Unexpected end of text"},
    {"MissingEquals", "object A: TA\r\n  Left 1\r\nend", 2, "'=' expected"},
    {"MissingClass", "object A: 5\r\nend", 1, "Identifier expected"},
    {"UnterminatedString", "object A: TA\r\n  Caption = 'abc\r\nend", 2, "Unterminated string"},
    {"CodeWithoutDigits", "object A: TA\r\n  P = #\r\nend", 2, "Character code"},
    {"CodeTooLarge", "object A: TA\r\n  P = #70000\r\nend", 2, "Character code out of range"},
    {"OddHexDigits", "object A: TA\r\n\r\n  Data = {ABC}\r\nend", 3, "odd number"},
    {"BadHexDigit", "object A: TA\r\n  Data = {AZ}\r\nend", 2, "not a hexadecimal digit"},
    {"UnclosedBinary", "object A: TA\r\n  Data = {AB\r\n", 3, "'}' expected"},
    {"IntegerTooLarge", "object A: TA\r\n  P = 99999999999999999999\r\nend", 2, "Number out of range"},
    {"HexTooLong", "object A: TA\r\n  P = $11112222333344445\r\nend", 2, "Number out of range"},
    {"FloatTooLarge", "object A: TA\r\n  P = 1e999\r\nend", 2, "Number out of range"},
    {"SingleTooLarge", "object A: TA\r\n  P = 1e40s\r\nend", 2, "Number out of range"},
    {"CurrencyTooLarge", "object A: TA\r\n  P = 1e30c\r\nend", 2, "Number out of range"},
    {"LoneMinus", "object A: TA\r\n  P = -\r\nend", 2, "Invalid number"},
    {"NumberWithLetters", "object A: TA\r\n  P = 12abc\r\nend", 2, "Invalid number"},
    {"BadValue", "object A: TA\r\n  P = +\r\nend", 2, "Invalid property value"},
    {"ConcatenatedNumber", "object A: TA\r\n  P = 'a' +\r\n    5\r\nend", 3, "String expected"},
    {"SetWithoutComma", "object A: TA\r\n  P = [a b]\r\nend", 2, "',' expected"},
    {"CollectionWithoutItem", "object A: TA\r\n  P = <\r\n    foo\r\n  >\r\nend", 3, "'item' expected"},
    {"ChildPosNotInteger", "object A: TA [x]\r\nend", 1, "Integer expected"},
    {"UnclosedList", "object A: TA\r\n  P = (\r\n    1\r\n", 4, "')' expected"},
    {"LongIdentifier", QByteArray("object A: TA\r\n  P = ") + QByteArray(300, 'x') + "\r\nend", 2, "255"},
    {"DeepObjects", Deep(250), MaxObjectTextNesting + 1, "Nesting"},
    {"DeepLists", "object A: TA\r\n  P = " + QByteArray(5000, '(') + "\r\nend", 2, "Nesting"},
};

INSTANTIATE_TEST_SUITE_P(Errors, BadText, ::testing::ValuesIn(kBadTexts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ObjectText, EachCallConvertsOneObjectAndStopsAfterIt) {
    // A blank line separates the objects and a zero byte follows the last one, so the test can see
    // exactly where each call leaves the stream.
    const QByteArray text = "object A: TA\r\n  X = 1\r\nend\r\n  \r\nobject B: TB\r\nend\r\n" + QByteArray(1, '\0');
    TMemoryStream in(text);
    TMemoryStream bin;
    ObjectTextToBinary(in, bin);
    // The first call also skips the white space after "end", leaving the position on the next
    // object's first letter.
    EXPECT_EQ(text.mid(in.Position(), 6), QByteArray("object"));
    ObjectTextToBinary(in, bin);
    EXPECT_EQ(in.Position(), text.size() - 1) << "stops at the end-of-list byte";
    // Adds the list-end byte by hand, since the converter writes objects only. The second binary
    // read must then stop just before it.
    bin.WriteBuffer("\0", 1);

    // The binary sequence converts back one object per call, as the clipboard reads it.
    bin.SetPosition(0);
    // Both calls append to this one stream, so the final comparison covers the two texts in
    // sequence, without the blank line of the input.
    TMemoryStream back;
    ObjectBinaryToText(bin, back);
    const Int64 afterFirst = bin.Position();
    // The position after the first call must be the signature of the second object: reading too
    // far or too little by one byte would break the next call.
    EXPECT_EQ(QByteArray(static_cast<const char *>(bin.Memory()) + afterFirst, 4), QByteArray("TPF0"));
    ObjectBinaryToText(bin, back);
    EXPECT_EQ(bin.Position(), bin.Size() - 1);
    EXPECT_EQ(back.Bytes(), Lines({"object A: TA", "  X = 1", "end", "object B: TB", "end"}));
}

// Repeats the sequence on files, where a converter that reads in blocks has to move the position
// back to the end of the object it used.
TEST(ObjectText, FileStreamsStopAfterEachObjectToo) {
    QTemporaryDir dir;
    const QString textFile = dir.filePath(QStringLiteral("two.txt"));
    const QByteArray text = Lines({"object A: TA", "  X = 1", "end", "object B: TB", "end"});
    {
        // The braces matter: the stream is destroyed, and the file closed, before the same file is
        // opened for reading.
        TFileStream f(textFile, fmCreate);
        f.WriteBuffer(text.constData(), text.size());
    }
    const QString binFile = dir.filePath(QStringLiteral("two.bin"));
    {
        TFileStream in(textFile, fmOpenRead);
        TFileStream out(binFile, fmCreate);
        ObjectTextToBinary(in, out);
        // The position must be a true offset in the file, here the "o" of the second object,
        // although reading may have gone past it.
        EXPECT_EQ(in.Position(), text.indexOf("object B"));
        ObjectTextToBinary(in, out);
        EXPECT_EQ(in.Position(), in.Size());
    }
    TFileStream bin(binFile, fmOpenRead);
    TMemoryStream back;
    ObjectBinaryToText(bin, back);
    EXPECT_EQ(back.Bytes(), Lines({"object A: TA", "  X = 1", "end"}));
    ObjectBinaryToText(bin, back);
    EXPECT_EQ(bin.Position(), bin.Size()) << "the reader gives back what it read ahead";
    // The second call added to the first result, so the whole original text is expected here.
    EXPECT_EQ(back.Bytes(), text);
}

TEST(ObjectText, QStringFormsUseCp1251) {
    const QString text = QStringLiteral("object A: TA\r\n  Caption = 'Привет'\r\nend\r\n");
    const QByteArray bin = ObjectTextToBinary(text);
    // The six Cyrillic letters must be six single bytes in the binary, which rules out UTF-8,
    // where they would take twelve.
    EXPECT_TRUE(bin.contains(QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")));
    EXPECT_EQ(ObjectBinaryToText(bin), text);
}

// Bytes that are not a complete, valid binary object. The reader must throw EReadError and leave
// the output empty.
struct BadBinaryCase {
    const char *name;
    QByteArray data;
};

class BadBinary : public ::testing::TestWithParam<BadBinaryCase> {};

TEST_P(BadBinary, RaisesReadError) {
    TMemoryStream in(GetParam().data);
    TMemoryStream out;
    EXPECT_THROW(ObjectBinaryToText(in, out), EReadError);
    // Text made before the error was met must not reach the output, so a caller never gets half an
    // object.
    EXPECT_EQ(out.Size(), 0);
}

// Puts the signature in front of the given bytes. The values are ints so that tags, letters and
// bytes such as 0xFF can share one list; the cast keeps the low eight bits.
QByteArray Bin(std::initializer_list<int> bytes) {
    QByteArray b("TPF0");
    for (int x : bytes)
        b.append(static_cast<char>(x));
    return b;
}

// Starts a property whose value is a list within a list, 1000 levels deep, with none of them
// closed.
QByteArray DeepBinaryList() {
    QByteArray b = Bin({2, 'T', 'A', 1, 'A', 1, 'P'});
    b += QByteArray(1000, char(vaList));
    return b;
}

// WrongSignature passes its size of 10 because the data holds zero bytes, at which a plain C
// string would end. The lengths are little-endian: four 0xFF bytes read as -1, and FF FF FF 7F as
// 2147483647, with only two bytes left in the stream. Truncated gives one of the four bytes that
// vaInt32 needs.
const BadBinaryCase kBadBinaries[] = {
    {"Empty", QByteArray()},
    {"WrongSignature", QByteArray("TPF1\x02TA\x00\x00\x00", 10)},
    {"Truncated", Bin({2, 'T', 'A', 1, 'A', 1, 'P', vaInt32, 1})},
    {"UnknownTag", Bin({2, 'T', 'A', 1, 'A', 1, 'P', 99, 0, 0})},
    {"EmptyClassName", Bin({0, 0, 0, 0})},
    {"NegativeLength", Bin({2, 'T', 'A', 0, 1, 'P', vaLString, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
    {"HugeLength", Bin({2, 'T', 'A', 0, 1, 'P', vaBinary, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0})},
    {"MissingListEnds", Bin({2, 'T', 'A', 0})},
    {"DeepLists", DeepBinaryList()},
};

INSTANTIATE_TEST_SUITE_P(Errors, BadBinary, ::testing::ValuesIn(kBadBinaries),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Extended80, ConvertsBothWays) {
    // Exact equality is right here, as the 80-bit format has a 64-bit significand and a wider
    // exponent than double, so no bits are lost. 1e-310 is a subnormal double and 1e308 is close
    // to the largest, which tests both ends of the exponent range.
    for (double v : {0.0, 1.0, -2.5, 1e-310, 1e308, 0.1, 3.141592653589793}) {
        Byte b[10];
        DoubleToExtended80(v, b);
        EXPECT_EQ(Extended80ToDouble(b), v);
    }
    Byte one[10];
    DoubleToExtended80(1.0, one);
    // Low byte first: eight bytes of significand, whose top bit is the explicit leading 1 (0x80),
    // then sign and exponent as 0x3FFF, the bias 16383 that stands for a power of zero.
    const Byte expected[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(std::memcmp(one, expected, 10), 0) << "1.0 as the 80-bit format lays it out";
}

} // namespace
