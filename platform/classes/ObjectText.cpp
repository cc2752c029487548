/*
 * Converts the text form of a component object to its binary stream form and back. TextToBinary is
 * a recursive descent parser that holds one token and sends what it recognises to a TWriter;
 * BinaryToText walks a TReader in the same way and appends to a string. Both follow one layout:
 * prefix, class, name, property list, child list. The stream functions at the end collect the
 * result in a per-thread buffer and write it to Output after the conversion succeeded, so a
 * malformed object leaves Output untouched. The text direction leaves Input just behind the
 * object, ready for another call.
 */
#include "platform/classes/ObjectText.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/Cp1251.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// ======================= text -> binary =======================

enum class Tok { Eof, Symbol, String, Integer, Float, Char };

// ConvertProperty and ConvertValue are entered with their first token current and return with the
// token behind them current. Names are kept as pointers into the input text, so that text must
// stay in place while Run works.
class TextToBinary {
public:
    TextToBinary(const char *Begin, const char *End, TWriter &Writer) : FBegin(Begin), FEnd(End), FP(Begin), FW(Writer) {}

    // Converts one object; returns the offset just past it (after the blanks behind its "end").
    qsizetype Run() {
        FW.WriteSignature();
        // Loads the first token, because ConvertObject expects its keyword to be current already.
        NextToken();
        ConvertObject(0, true);
        return FP - FBegin;
    }

private:
    const char *FBegin;
    const char *FEnd;
    const char *FP;
    TWriter &FW;

    Tok FTok = Tok::Eof;
    // The text of the current token runs from here to FP, so it has to be used or saved before
    // NextToken moves both.
    const char *FTokStart = nullptr;
    // Line of the scanning position, while FTokLine keeps the line where the current token began;
    // a binary value can put several lines between them.
    int FLine = 1;
    int FTokLine = 1;
    char FTokChar = 0;
    Int64 FTokInt = 0;
    double FTokFloat = 0;
    char FFloatType = 0; // 's', 'c', 'd' or 0
    // True when the number was written without point or exponent, so that FTokInt holds it
    // exactly.
    bool FTokIntSyntax = false;

    // String token value: CP1251 bytes until a "#n" above 127 makes it wide.
    std::string FStr;
    std::u16string FWStr;
    bool FWide = false;
    // A member rather than a local, so that its memory serves one binary value after another.
    std::string FBin;

    [[noreturn]] void Error(const QString &msg) const {
        throw EParserError(QStringLiteral("Line %1: %2").arg(FTokLine).arg(msg), FTokLine);
    }
    // For errors found while scanning inside a token, where FTokLine may lie behind the actual
    // position.
    [[noreturn]] void ErrorAt(int line, const QString &msg) const {
        throw EParserError(QStringLiteral("Line %1: %2").arg(line).arg(msg), line);
    }

    [[noreturn]] void Expected(const QString &what) const {
        if (FTok == Tok::Eof)
            Error(QStringLiteral("Unexpected end of text; %1 expected").arg(what));
        Error(QStringLiteral("%1 expected").arg(what));
    }

    static bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
    static int HexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    void SkipBlanks() {
        while (FP < FEnd) {
            // Unsigned, because a CP1251 letter above 127 would be negative as a signed char and
            // pass for a blank.
            const unsigned char c = static_cast<unsigned char>(*FP);
            if (c == 0 || c > ' ')
                return;
            // Counting line feeds alone makes a CR LF pair one line.
            if (c == '\n')
                ++FLine;
            ++FP;
        }
    }

    // A zero byte ends the text just as the end of the buffer does; SkipBlanks stops at it for
    // this reason.
    bool AtEnd() const { return FP >= FEnd || *FP == 0; }

    // Passes blanks and classifies what follows by its first character. Apart from strings, FP
    // ends up just behind the token. A "+" is a plain Char token, which lets ConvertValue use it
    // to join strings, while "-" starts a number.
    void NextToken() {
        SkipBlanks();
        FTokStart = FP;
        FTokLine = FLine;
        if (AtEnd()) {
            FTok = Tok::Eof;
            return;
        }
        const char c = *FP;
        if (IsIdentStart(c)) {
            ++FP;
            while (FP < FEnd && IsIdentChar(*FP))
                ++FP;
            FTok = Tok::Symbol;
        } else if (c == '\'' || c == '#') {
            FTok = Tok::String; // scanned by the value that takes it (ScanString), so segments can append

        } else if (c == '$') {
            ScanHex();
            FTok = Tok::Integer;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            ScanNumber();
        } else {
            ++FP;
            FTok = Tok::Char;
            FTokChar = c;
        }
    }

    bool IsChar(char c) const { return FTok == Tok::Char && FTokChar == c; }

    qsizetype TokLen() const { return FP - FTokStart; }

    // Compares without regard to ASCII case; the argument has to be in upper case, as just the
    // input side is folded.
    bool SymbolIs(const char *upper) const {
        if (FTok != Tok::Symbol)
            return false;
        const qsizetype n = TokLen();
        if (n != static_cast<qsizetype>(std::strlen(upper)))
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            char ch = FTokStart[i];
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 32);
            if (ch != upper[i])
                return false;
        }
        return true;
    }

    void CheckSymbol() const {
        if (FTok != Tok::Symbol)
            Expected(QStringLiteral("Identifier"));
        // Names travel with a length of one byte, as BinaryToText shows when it reads a property
        // name, so 255 is the most that fits.
        if (TokLen() > 255)
            Error(QStringLiteral("Identifier longer than 255 characters"));
    }

    void CheckChar(char c) const {
        if (!IsChar(c))
            Expected(QStringLiteral("'%1'").arg(QLatin1Char(c)));
    }

    // Codes below 128 mean the same in CP1251 and UTF-16 and leave the value narrow. For 'A'#1055
    // the "A" goes into FStr; code 1055 then moves it decoded into FWStr and is appended as unit
    // 0x41F. A value that has turned wide stays so until ConvertValue starts the next one.
    void AppendCode(unsigned code) {
        if (!FWide && code >= 128) {
            // The literal bytes so far are CP1251; from here on the value is a wide string.
            FWStr.clear();
            FWStr.reserve(FStr.size() + 16);
            const QString decoded = Cp1251Decode(QByteArray(FStr.data(), static_cast<qsizetype>(FStr.size())));
            FWStr.assign(reinterpret_cast<const char16_t *>(decoded.utf16()), static_cast<size_t>(decoded.size()));
            FWide = true;
        }
        if (FWide)
            FWStr.push_back(static_cast<char16_t>(code));
        else
            FStr.push_back(static_cast<char>(code));
    }

    void AppendLiteral(const char *p, qsizetype n) {
        if (!FWide) {
            FStr.append(p, static_cast<size_t>(n));
            return;
        }
        // Once the value is wide, the quoted bytes still come in CP1251 and have to be decoded
        // before they can join it.
        const QString decoded = Cp1251Decode(QByteArray(p, n));
        FWStr.append(reinterpret_cast<const char16_t *>(decoded.utf16()), static_cast<size_t>(decoded.size()));
    }

    // One string token: quoted runs and "#n" codes with nothing between them; appends to the value.
    void ScanString() {
        for (;;) {
            if (FP < FEnd && *FP == '\'') {
                ++FP;
                for (;;) {
                    const char *run = FP;
                    // Stops at a line end too, so a quoted run cannot span lines; a longer value
                    // is split with "+".
                    while (FP < FEnd && *FP != '\'' && *FP != '\n' && *FP != '\r' && *FP != 0)
                        ++FP;
                    AppendLiteral(run, FP - run);
                    if (FP >= FEnd || *FP != '\'')
                        ErrorAt(FLine, QStringLiteral("Unterminated string"));
                    ++FP;
                    // For 'it''s' the runs are "it", then one apostrophe, then "s", collected in
                    // the same value.
                    if (FP < FEnd && *FP == '\'') { // a doubled apostrophe stands for one
                        AppendLiteral(FP, 1);
                        ++FP;
                        continue;
                    }
                    break;
                }
            } else if (FP < FEnd && *FP == '#') {
                ++FP;
                const char *digits = FP;
                unsigned code = 0;
                while (FP < FEnd && *FP >= '0' && *FP <= '9') {
                    code = code * 10 + unsigned(*FP - '0');
                    // Tested after every digit, so code is at most 65535 before the next
                    // multiplication and cannot overflow.
                    if (code > 0xFFFF)
                        ErrorAt(FLine, QStringLiteral("Character code out of range"));
                    ++FP;
                }
                if (FP == digits)
                    ErrorAt(FLine, QStringLiteral("Character code expected after '#'"));
                AppendCode(code);
            } else {
                return;
            }
        }
    }

    void ScanHex() {
        ++FP;
        const char *digits = FP;
        UInt64 v = 0;
        while (FP < FEnd && HexValue(*FP) >= 0) {
            // Sixteen digits fill 64 bits. Leading zeros count as digits here, and sixteen F
            // digits give -1 after the cast to Int64.
            if (FP - digits >= 16)
                ErrorAt(FLine, QStringLiteral("Number out of range"));
            v = (v << 4) | UInt64(HexValue(*FP));
            ++FP;
        }
        if (FP == digits)
            ErrorAt(FLine, QStringLiteral("Invalid number"));
        FTokInt = static_cast<Int64>(v);
        FTokIntSyntax = true;
        FFloatType = 0;
    }

    void ScanNumber() {
        const char *start = FP;
        ++FP;
        while (FP < FEnd && *FP >= '0' && *FP <= '9')
            ++FP;
        bool isFloat = false;
        // Takes a run of characters that can occur in a float without judging their order. The
        // check that from_chars used the run up to numEnd rejects forms such as "1.2.3" or "1-2"
        // later.
        while (FP < FEnd && ((*FP >= '0' && *FP <= '9') || *FP == '.' || *FP == 'e' || *FP == 'E' || *FP == '+' ||
                             *FP == '-')) {
            isFloat = true;
            ++FP;
        }
        const char *numEnd = FP;
        FFloatType = 0;
        if (FP < FEnd) {
            // Setting bit 0x20 folds an ASCII letter to lower case, so "S" and "s" name the same
            // suffix.
            const char s = static_cast<char>(*FP | 0x20);
            if (s == 's' || s == 'c' || s == 'd') {
                FFloatType = s;
                ++FP;
            }
        }
        // Without this test "12abc" would split into the number 12 and an identifier.
        if (FP < FEnd && IsIdentChar(*FP))
            ErrorAt(FLine, QStringLiteral("Invalid number"));
        FTokIntSyntax = !isFloat;
        if (!isFloat) {
            const auto r = std::from_chars(start, numEnd, FTokInt);
            if (r.ec == std::errc::result_out_of_range)
                ErrorAt(FLine, QStringLiteral("Number out of range"));
            if (r.ec != std::errc() || r.ptr != numEnd)
                ErrorAt(FLine, QStringLiteral("Invalid number"));
            // A suffix makes even plain digits a Float token: "3s" has to reach WriteFloatToken as
            // a single, not be written as an integer.
            FTok = FFloatType != 0 ? Tok::Float : Tok::Integer;
            // Filled along with FTokInt, because the single and date branches of WriteFloatToken
            // read the double.
            FTokFloat = static_cast<double>(FTokInt);
            return;
        }
        const auto r = std::from_chars(start, numEnd, FTokFloat);
        if (r.ec == std::errc::result_out_of_range)
            ErrorAt(FLine, QStringLiteral("Number out of range"));
        if (r.ec != std::errc() || r.ptr != numEnd)
            ErrorAt(FLine, QStringLiteral("Invalid number"));
        FTok = Tok::Float;
    }

    // Bounds the recursion, and with it the stack, for deeply nested input. Depth starts at 0, and
    // objects, lists and collections share the count.
    void CheckDepth(int depth) const {
        if (depth >= MaxObjectTextNesting)
            Error(QStringLiteral("Nesting deeper than %1 levels").arg(MaxObjectTextNesting));
    }

    void ConvertObject(int depth, bool top) {
        CheckDepth(depth);
        TFilerFlags flags = 0;
        if (SymbolIs("INHERITED"))
            flags |= ffInherited;
        else if (SymbolIs("INLINE"))
            flags |= ffInline;
        else if (!SymbolIs("OBJECT"))
            Expected(QStringLiteral("'object'"));
        NextToken();
        CheckSymbol();
        // The first identifier is taken for the class until a ":" shows that it was the name.
        // "object Button1: TButton" gives name Button1 and class TButton; "object TButton" has an
        // empty name.
        const char *cls = FTokStart;
        qsizetype clsLen = TokLen();
        const char *name = nullptr;
        qsizetype nameLen = 0;
        NextToken();
        if (IsChar(':')) {
            NextToken();
            CheckSymbol();
            name = cls;
            nameLen = clsLen;
            cls = FTokStart;
            clsLen = TokLen();
            NextToken();
        }
        Integer childPos = 0;
        if (IsChar('[')) {
            NextToken();
            if (FTok != Tok::Integer)
                Expected(QStringLiteral("Integer"));
            // The token is an Int64 but the position is written as an Integer, so a larger value
            // is refused instead of being cut.
            if (FTokInt < std::numeric_limits<Integer>::min() || FTokInt > std::numeric_limits<Integer>::max())
                Error(QStringLiteral("Number out of range"));
            childPos = static_cast<Integer>(FTokInt);
            NextToken();
            CheckChar(']');
            NextToken();
            flags |= ffChildPos;
        }
        FW.WritePrefix(flags, childPos);
        if (flags == 0 && clsLen >= 0xF0)
            FW.WriteByte(0xF0); // such a length byte would read as a prefix: an empty prefix goes first
        // Class goes before name, the reverse of the text order and the order in which
        // BinaryToText reads them.
        FW.WriteStrBytes(cls, static_cast<Integer>(clsLen));
        FW.WriteStrBytes(name, static_cast<Integer>(nameLen));
        while (!SymbolIs("END") && !SymbolIs("OBJECT") && !SymbolIs("INHERITED") && !SymbolIs("INLINE"))
            ConvertProperty(depth);
        // Closes the property list; the second list end closes the children. Both are written even
        // when nothing stood between, since the reader expects the two. Once a child has begun, a
        // property is no longer accepted, because the loop below insists on an object keyword.
        FW.WriteListEnd();
        while (!SymbolIs("END"))
            ConvertObject(depth + 1, false);
        FW.WriteListEnd();
        if (top) // the caller's stream continues at the next token: only blanks are passed over
            SkipBlanks();
        else
            NextToken();
    }

    void ConvertProperty(int depth) {
        if (FTok == Tok::Eof)
            Expected(QStringLiteral("'end'"));
        CheckSymbol();
        // Dotted paths are short; build them only when a dot follows.
        const char *first = FTokStart;
        // Start and length are saved because the lookahead for the dot overwrites the current
        // token.
        qsizetype firstLen = TokLen();
        NextToken();
        if (IsChar('.')) {
            std::string path(first, static_cast<size_t>(firstLen));
            while (IsChar('.')) {
                NextToken();
                CheckSymbol();
                path.push_back('.');
                path.append(FTokStart, static_cast<size_t>(TokLen()));
                NextToken();
            }
            // The limit holds for the joined path with its dots, since it is written as a single
            // name such as Font.Name.
            if (path.size() > 255)
                Error(QStringLiteral("Property name longer than 255 characters"));
            FW.WriteStrBytes(path.data(), static_cast<Integer>(path.size()));
        } else {
            FW.WriteStrBytes(first, static_cast<Integer>(firstLen));
        }
        CheckChar('=');
        NextToken();
        ConvertValue(depth);
    }

    void WriteStringValue() {
        if (FWide)
            FW.WriteWideChars(FWStr.data(), static_cast<Int64>(FWStr.size()));
        else
            FW.WriteStringBytes(FStr.data(), static_cast<Int64>(FStr.size()));
    }

    // Dispatches on the kind of the current token, then on the character for bracketed forms.
    // Lists and collections come back here with depth + 1, directly or through ConvertProperty.
    void ConvertValue(int depth) {
        switch (FTok) {
        case Tok::Symbol: {
            // A component reference may be qualified: Module.Component.
            while (FP + 1 < FEnd && *FP == '.' && IsIdentStart(FP[1])) {
                // Stretches the current token over the dot and the next part, so TokLen covers the
                // whole reference. As this reads at FP directly, a blank before or after the dot
                // ends the reference.
                FP += 2;
                while (FP < FEnd && IsIdentChar(*FP))
                    ++FP;
            }
            if (TokLen() > 255)
                Error(QStringLiteral("Identifier longer than 255 characters"));
            FW.WriteIdentBytes(FTokStart, static_cast<Integer>(TokLen()));
            NextToken();
            return;
        }
        case Tok::String:
            // Segments joined by "+" append to the value the first one started.
            FStr.clear();
            FWStr.clear();
            FWide = false;
            // NextToken left FP on the quote or "#", so the string has to be scanned before the
            // next token is asked for; otherwise the same token would come again.
            ScanString();
            NextToken();
            while (IsChar('+')) {
                NextToken();
                if (FTok != Tok::String)
                    Expected(QStringLiteral("String"));
                ScanString();
                NextToken();
            }
            // Width is settled after the last segment: in 'abc' + #1055 the first part is
            // converted as well, and one wide string is written.
            WriteStringValue();
            return;
        case Tok::Integer:
            FW.WriteInteger(FTokInt);
            NextToken();
            return;
        case Tok::Float:
            WriteFloatToken();
            NextToken();
            return;
        case Tok::Char:
            break;
        case Tok::Eof:
            Expected(QStringLiteral("Property value"));
        }
        switch (FTokChar) {
        case '[':
            NextToken();
            FW.WriteValue(vaSet);
            // Handles "[]" apart, because the loop demands a name first and another one after a
            // comma.
            if (!IsChar(']')) {
                for (;;) {
                    CheckSymbol();
                    FW.WriteStrBytes(FTokStart, static_cast<Integer>(TokLen()));
                    NextToken();
                    if (IsChar(']'))
                        break;
                    CheckChar(',');
                    NextToken();
                }
            }
            // An empty name ends the set, which is what the reading loop in BinaryToText looks
            // for.
            FW.WriteByte(0);
            NextToken();
            return;
        case '(':
            CheckDepth(depth + 1);
            NextToken();
            FW.WriteListBegin();
            // Elements follow one another with blanks between them; a comma is not a value and
            // raises an error.
            while (!IsChar(')')) {
                if (FTok == Tok::Eof)
                    Expected(QStringLiteral("')'"));
                ConvertValue(depth + 1);
            }
            FW.WriteListEnd();
            NextToken();
            return;
        case '{':
            // Reads raw characters from FP, since NextToken would cut hex digits into numbers and
            // identifiers. It returns with FP behind the "}", and NextToken then resumes normal
            // scanning.
            ConvertBinary();
            NextToken();
            return;
        case '<':
            CheckDepth(depth + 1);
            NextToken();
            FW.WriteValue(vaCollection);
            while (!IsChar('>')) {
                if (!SymbolIs("ITEM"))
                    Expected(QStringLiteral("'item'"));
                NextToken();
                // The index in "item [3]" is optional and goes in front of the item's property
                // list as an ordinary integer value.
                if (IsChar('[')) {
                    NextToken();
                    if (FTok != Tok::Integer)
                        Expected(QStringLiteral("Integer"));
                    FW.WriteInteger(FTokInt);
                    NextToken();
                    CheckChar(']');
                    NextToken();
                }
                FW.WriteListBegin();
                // Reaching the end of the text here cannot loop forever, as ConvertProperty raises
                // an error for it.
                while (!SymbolIs("END"))
                    ConvertProperty(depth + 1);
                FW.WriteListEnd();
                NextToken();
            }
            FW.WriteListEnd();
            NextToken();
            return;
        default:
            break;
        }
        Error(QStringLiteral("Invalid property value"));
    }

    void WriteFloatToken() {
        switch (FFloatType) {
        case 's': {
            // Values that round to the largest single are taken as it (the text of one may read slightly above it).
            const double a = std::fabs(FTokFloat);
            // The bound lies halfway between the largest single and 2 to the power 128; from there
            // on a value no longer rounds to a finite single.
            if (!(a < 3.4028235677973366e38))
                Error(QStringLiteral("Number out of range"));
            constexpr float top = std::numeric_limits<float>::max();
            // PutGeneral writes the largest single as 3.40282346638529E38, slightly more than its
            // exact value of about 3.4028234663852886E38. Such a text is brought back to top
            // instead of being cast out of range.
            const float f = a > top ? (FTokFloat > 0 ? top : -top) : static_cast<float>(FTokFloat);
            FW.WriteSingle(f);
            return;
        }
        case 'c': {
            // The text holds the currency value times 10000; integer digits are taken exactly.
            if (FTokIntSyntax) {
                FW.WriteCurrencyRaw(FTokInt);
                return;
            }
            const double r = std::nearbyint(FTokFloat);
            // The upper bound is exclusive because 2 to the power 63 is one more than an Int64 can
            // hold, while its negative just fits.
            if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
                Error(QStringLiteral("Number out of range"));
            FW.WriteCurrencyRaw(static_cast<Int64>(r));
            return;
        }
        case 'd':
            FW.WriteDate(FTokFloat);
            return;
        default:
            FW.WriteFloat(FTokFloat);
            return;
        }
    }

    // "{" hex digits, blanks between them allowed, "}"; FP stands after the "{".
    void ConvertBinary() {
        FBin.clear();
        // Holds the high half of a byte until its partner comes, or -1 when none is waiting.
        // Blanks between the two do not matter: "4 1" gives the byte 0x41.
        int pending = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                ErrorAt(FLine, QStringLiteral("Unexpected end of text in binary value; '}' expected"));
            const char c = *FP;
            if (c == '}')
                break;
            const int h = HexValue(c);
            if (h < 0)
                ErrorAt(FLine, QStringLiteral("Invalid binary value: '%1' is not a hexadecimal digit")
                                   .arg(QString::fromLatin1(&c, 1)));
            ++FP;
            if (pending < 0) {
                pending = h;
            } else {
                FBin.push_back(static_cast<char>((pending << 4) | h));
                pending = -1;
            }
        }
        if (pending >= 0)
            ErrorAt(FLine, QStringLiteral("Invalid binary value: odd number of hexadecimal digits"));
        ++FP; // the "}"
        FW.WriteBinary(FBin.data(), static_cast<Int64>(FBin.size()));
    }
};

// ======================= binary -> text =======================

constexpr int LineLength = 64;
// Counts stored bytes, so a full line of a binary value shows 64 hex digits.
constexpr int BytesPerLine = 32;

// Writes as it reads, without a tree in between. The level passed down serves both as indentation
// and as the nesting count that CheckDepth limits.
class BinaryToText {
public:
    BinaryToText(TReader &Reader, std::string &Out) : FR(Reader), FOut(Out) {}

    void Run() {
        FR.ReadSignature();
        ConvertObject(0);
    }

private:
    TReader &FR;
    std::string &FOut;

    void Indent(int level) { FOut.append(static_cast<size_t>(level) * 2, ' '); }
    void NewLine(int level) {
        FOut.append("\r\n", 2);
        Indent(level);
    }
    void Put(const char *s) { FOut.append(s); }
    void Put(const QByteArray &b) { FOut.append(b.constData(), static_cast<size_t>(b.size())); }
    void PutInt(Int64 v) {
        // An Int64 needs at most 20 characters, a sign and 19 digits, so to_chars cannot run out
        // of room.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        FOut.append(buf, static_cast<size_t>(r.ptr - buf));
    }

    static void CheckDepth(int depth) {
        if (depth >= MaxObjectTextNesting)
            throw EReadError(QStringLiteral("Nesting deeper than %1 levels").arg(MaxObjectTextNesting));
    }

    void ConvertObject(int level) {
        CheckDepth(level);
        TFilerFlags flags;
        Integer pos;
        FR.ReadPrefix(flags, pos);
        const QByteArray cls = FR.ReadStrBytes();
        const QByteArray name = FR.ReadStrBytes();
        if (cls.isEmpty())
            throw EReadError(QStringLiteral("Invalid stream format"));
        Indent(level);
        // One keyword is printed, and inherited wins if both flags are set; the parser in turn
        // sets one of them at most.
        if (flags & ffInherited)
            Put("inherited ");
        else if (flags & ffInline)
            Put("inline ");
        else
            Put("object ");
        if (!name.isEmpty()) {
            Put(name);
            Put(": ");
        }
        Put(cls);
        if (flags & ffChildPos) {
            Put(" [");
            PutInt(pos);
            Put("]");
        }
        FOut.append("\r\n", 2);
        // Properties come first, then the children, each list closed by its own end mark that has
        // to be consumed before the next part is read.
        while (!FR.EndOfList())
            ConvertProperty(level + 1);
        FR.ReadListEnd();
        while (!FR.EndOfList())
            ConvertObject(level + 1);
        FR.ReadListEnd();
        Indent(level);
        FOut.append("end\r\n", 5);
    }

    void ConvertProperty(int level) {
        Indent(level);
        const Byte len = FR.ReadByte();
        const size_t at = FOut.size();
        // Makes room for the name at the end of the output and reads it straight into place. The
        // length is a single byte, so the growth is at most 255.
        FOut.resize(at + len);
        if (len != 0)
            FR.Read(FOut.data() + at, len);
        FOut.append(" = ", 3);
        ConvertValue(level);
        FOut.append("\r\n", 2);
    }

    template <typename Ch> void PutString(const Ch *s, qsizetype len, int level, bool wide) {
        if (len == 0) {
            FOut.append("''", 2);
            return;
        }
        const int lvl = level + 1;
        // What fails this test is written as a "#n" code, so it's becomes 'it'#39's'. Bytes above
        // 127 in a narrow string stay literal, because a code above 127 would make TextToBinary
        // turn the value wide.
        auto plain = [wide](unsigned c) { return c >= 32 && c != '\'' && (!wide || c <= 127); };
        if (len > LineLength)
            NewLine(lvl);
        // Here i is the next character and k the one that began the current line. The width is
        // counted in characters of the value, not in printed ones: 100 plain characters give a
        // line of 64, a "+" and a line of 36.
        qsizetype i = 0, k = 0;
        do {
            bool lineBreak = false;
            const unsigned c = static_cast<unsigned>(static_cast<std::make_unsigned_t<Ch>>(s[i]));
            if (plain(c)) {
                const qsizetype j = i;
                do
                    ++i;
                while (i < len && plain(static_cast<std::make_unsigned_t<Ch>>(s[i])) && i - k < LineLength);
                if (i - k >= LineLength)
                    lineBreak = true;
                FOut.push_back('\'');
                if constexpr (std::is_same_v<Ch, char>)
                    FOut.append(s + j, static_cast<size_t>(i - j));
                else
                    for (qsizetype n = j; n < i; ++n)
                        FOut.push_back(static_cast<char>(s[n]));
                FOut.push_back('\'');
            } else {
                FOut.push_back('#');
                // Wide text is coded per UTF-16 unit, so a surrogate pair appears as two codes,
                // which ScanString appends one after the other again.
                PutInt(c);
                ++i;
                if (i - k >= LineLength)
                    lineBreak = true;
            }
            // No "+" after the last character, since the parser requires another string behind it.
            if (lineBreak && i < len) {
                FOut.append(" +", 2);
                NewLine(lvl);
                k = i;
            }
        } while (i < len);
    }

    void PutBinary(int level) {
        Integer count;
        FR.Read(&count, 4);
        // A negative count would skip the loop and pass for an empty value, so it is refused.
        if (count < 0)
            throw EReadError(QStringLiteral("Invalid property value"));
        static const char hex[] = "0123456789ABCDEF";
        FOut.push_back('{');
        // Fewer than 32 bytes stay on the property's line. 40 bytes take two lines of their own,
        // with 32 and 8.
        const bool multiLine = count >= BytesPerLine;
        Byte buf[BytesPerLine];
        while (count > 0) {
            if (multiLine)
                NewLine(level + 1);
            const int n = count >= BytesPerLine ? BytesPerLine : count;
            FR.Read(buf, n);
            for (int i = 0; i < n; ++i) {
                FOut.push_back(hex[buf[i] >> 4]);
                FOut.push_back(hex[buf[i] & 15]);
            }
            count -= n;
        }
        FOut.push_back('}');
    }

    // Prints one value according to the type mark in front of it. The suffixes s, c and d keep
    // single, currency and date apart from a plain float, so that WriteFloatToken can choose the
    // same type again.
    void ConvertValue(int level) {
        const TValueType t = FR.ReadValue();
        switch (t) {
        case vaList:
            CheckDepth(level + 1);
            FOut.push_back('(');
            while (!FR.EndOfList()) {
                NewLine(level + 1);
                ConvertValue(level + 1);
            }
            FR.ReadListEnd();
            FOut.push_back(')');
            return;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            PutInt(FR.ReadIntegerValue(t));
            return;
        case vaExtended: {
            Byte b[10];
            FR.Read(b, 10);
            // The ten bytes are narrowed to a double first, so the text carries no more than
            // double precision.
            PutExtended(Extended80ToDouble(b));
            return;
        }
        case vaSingle: {
            float f;
            FR.Read(&f, 4);
            PutGeneral(f);
            FOut.push_back('s');
            return;
        }
        case vaCurrency: {
            Int64 c;
            FR.Read(&c, 8);
            PutInt(c); // the value times 10000, exactly
            FOut.push_back('c');
            return;
        }
        case vaDate: {
            double d;
            FR.Read(&d, 8);
            PutGeneral(d);
            FOut.push_back('d');
            return;
        }
        case vaString:
        case vaLString: {
            Int64 len;
            // The two narrow forms differ in the length field: one byte for vaString, four for
            // vaLString.
            if (t == vaString) {
                len = FR.ReadByte();
            } else {
                Integer n;
                FR.Read(&n, 4);
                if (n < 0)
                    throw EReadError(QStringLiteral("Invalid property value"));
                len = n;
            }
            FR.ReadBytes(FBytes, len);
            PutString(FBytes.constData(), static_cast<qsizetype>(len), level, false);
            return;
        }
        case vaWString:
        case vaUTF8String: {
            Integer n;
            FR.Read(&n, 4);
            if (n < 0)
                throw EReadError(QStringLiteral("Invalid property value"));
            // For vaWString n counts UTF-16 units of two bytes, for vaUTF8String bytes. Widening
            // before the multiplication keeps a large n from overflowing.
            FR.ReadBytes(FBytes, t == vaWString ? Int64(n) * 2 : n);
            if (t == vaWString) {
                PutString(reinterpret_cast<const char16_t *>(FBytes.constData()), n, level, true);
            } else {
                const QString s = QString::fromUtf8(FBytes);
                // Uses the decoded length, because n counted UTF-8 bytes and is larger whenever
                // the text has non-ASCII characters.
                PutString(reinterpret_cast<const char16_t *>(s.utf16()), s.size(), level, true);
            }
            return;
        }
        case vaFalse:
            Put("False");
            return;
        case vaTrue:
            Put("True");
            return;
        case vaNil:
            Put("nil");
            return;
        case vaNull:
            Put("Null");
            return;
        case vaIdent:
            Put(FR.ReadStrBytes());
            return;
        case vaBinary:
            PutBinary(level);
            return;
        case vaSet: {
            FOut.push_back('[');
            bool first = true;
            for (;;) {
                const QByteArray e = FR.ReadStrBytes();
                if (e.isEmpty())
                    break;
                if (!first)
                    FOut.append(", ", 2);
                Put(e);
                first = false;
            }
            FOut.push_back(']');
            return;
        }
        case vaCollection:
            CheckDepth(level + 1);
            FOut.push_back('<');
            while (!FR.EndOfList()) {
                NewLine(level + 1);
                Put("item");
                const TValueType n = FR.NextValue();
                // An integer in front of the item's list is its optional index; the type is looked
                // at first, so an item without one goes straight on to the list.
                if (n == vaInt8 || n == vaInt16 || n == vaInt32 || n == vaInt64) {
                    Put(" [");
                    PutInt(FR.ReadIntegerValue(FR.ReadValue()));
                    Put("]");
                }
                FOut.append("\r\n", 2);
                FR.CheckValue(vaList);
                // Properties sit one step deeper than the "item" and "end" lines, which are at
                // level + 1.
                while (!FR.EndOfList())
                    ConvertProperty(level + 2);
                FR.ReadListEnd();
                Indent(level + 1);
                Put("end");
            }
            FR.ReadListEnd();
            FOut.push_back('>');
            return;
        }
    }

    // Extended: fixed notation, 18 digits after the point, 16 significant digits. A value whose digits would not
    // fit in 18 decimals (or with more than 16 integer digits) is written in exponent form instead of losing them.
    void PutExtended(double v) {
        if (std::isnan(v)) {
            Put("NAN");
            return;
        }
        if (std::isinf(v)) {
            Put(v < 0 ? "-INF" : "INF");
            return;
        }
        if (v == 0) {
            Put("0.000000000000000000");
            return;
        }
        // Decompose may raise the precision to 17, which still fits.
        char digits[18];
        int exp, k;
        Decompose(v, 16, digits, exp, k);
        if (v < 0)
            FOut.push_back('-');
        // The second test counts the decimals needed. 1E-18 needs 18 and stays fixed; 1E-19 would
        // need 19 and goes to exponent form.
        if (exp >= 16 || k - (exp + 1) > 18) {
            PutExponent(digits, k, exp);
            return;
        }
        int decimals = 0;
        if (exp >= 0) {
            for (int i = 0; i <= exp; ++i)
                FOut.push_back(i < k ? digits[i] : '0');
            FOut.push_back('.');
            for (int i = exp + 1; i < k; ++i, ++decimals)
                FOut.push_back(digits[i]);
        } else {
            // For 0.001234 the digits are 1234 with k 4 and exp -3: two zeros, then the digits,
            // which makes 6 decimals.
            FOut.append("0.", 2);
            for (int i = 0; i < -exp - 1; ++i, ++decimals)
                FOut.push_back('0');
            for (int i = 0; i < k; ++i, ++decimals)
                FOut.push_back(digits[i]);
        }
        // Pads to 18 decimals, so 1.5 gets 17 zeros. The test for exponent form keeps the
        // difference from going negative, which the cast would turn into a huge count.
        FOut.append(static_cast<size_t>(18 - decimals), '0');
    }

    // General format with 15 significant digits, as singles and dates are written.
    void PutGeneral(double v) {
        if (std::isnan(v)) {
            Put("NAN");
            return;
        }
        if (std::isinf(v)) {
            Put(v < 0 ? "-INF" : "INF");
            return;
        }
        if (v == 0) {
            FOut.push_back('0');
            return;
        }
        char digits[18];
        int exp, k;
        Decompose(v, 15, digits, exp, k);
        if (v < 0)
            FOut.push_back('-');
        // Fixed notation covers exponents from -4 to 14: 0.0001 is written as it stands, 0.00001
        // as 1E-5.
        if (exp + 1 > 15 || exp + 1 < -3) {
            PutExponent(digits, k, exp);
            return;
        }
        if (exp >= 0) {
            for (int i = 0; i <= exp; ++i)
                FOut.push_back(i < k ? digits[i] : '0');
            // A whole number gets no point, so a single of 3 is written "3s", a form ScanNumber
            // accepts.
            if (k > exp + 1) {
                FOut.push_back('.');
                FOut.append(digits + exp + 1, static_cast<size_t>(k - exp - 1));
            }
        } else {
            FOut.append("0.", 2);
            FOut.append(static_cast<size_t>(-exp - 1), '0');
            FOut.append(digits, static_cast<size_t>(k));
        }
    }

    // Digits 1234 with exponent 20 give 1.234E20. The callers have written the sign already.
    void PutExponent(const char *digits, int k, int exp) {
        FOut.push_back(digits[0]);
        if (k > 1) {
            FOut.push_back('.');
            FOut.append(digits + 1, static_cast<size_t>(k - 1));
        }
        FOut.push_back('E');
        PutInt(exp);
    }

    // The |v| rounded to Precision significant digits: the digits, the decimal exponent of the first one, and the
    // count of digits left after trailing zeros are dropped.
    static void Decompose(double v, int precision, char *digits, int &exp, int &k) {
        char buf[40];
        // The precision argument of to_chars counts digits after the point, hence one less than
        // the significant ones.
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, precision - 1);
        // Near the top of the double range rounding can step past it; more digits keep the text readable back.
        double back;
        // The largest double, 1.7976931348623157E308, becomes 1.797693134862316E308 with 16
        // digits, which is too large to read back. The 17th digit cures that.
        while (precision < 17 && std::from_chars(buf, r.ptr, back).ec == std::errc::result_out_of_range)
        {
            ++precision;
            r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, precision - 1);
        }
        const char *p = buf;
        int n = 0;
        for (; p < r.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                digits[n++] = *p;
        exp = 0;
        // from_chars takes a minus but no plus sign, so a "+" in the exponent has to be stepped
        // over.
        if (p < r.ptr)
            std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exp);
        k = n;
        // Keeps at least one digit, which PutExponent relies on when it prints digits[0].
        while (k > 1 && digits[k - 1] == '0')
            --k;
    }

    // Holds the bytes of the string value being printed; the next string value overwrites them.
    QByteArray FBytes;
};

// The rest of a stream from its position: memory streams are scanned in place.
struct InputSpan {
    // Points into the memory stream or into Copy, so the span has to outlive the parser and the
    // stream must not change meanwhile.
    const char *Data = nullptr;
    qsizetype Size = 0;
    Int64 Start = 0;
    QByteArray Copy;
};

InputSpan SpanOf(TStream &Input) {
    InputSpan s;
    s.Start = Input.Position();
    const Int64 size = Input.Size();
    // A position at or beyond the end gives an empty rest, which the parser reports as an
    // unexpected end of text.
    const Int64 rest = std::max<Int64>(0, size - s.Start);
    if (auto *m = dynamic_cast<TMemoryStream *>(&Input)) {
        s.Data = static_cast<const char *>(m->Memory()) + s.Start;
        s.Size = static_cast<qsizetype>(rest);
        return s;
    }
    s.Copy.resize(static_cast<qsizetype>(rest));
    Input.ReadBuffer(s.Copy.data(), rest);
    // Reading the copy moved the stream. Going back leaves it at the start of the object if the
    // conversion fails; on success the caller sets the final position.
    Input.SetPosition(s.Start);
    s.Data = s.Copy.constData();
    s.Size = s.Copy.size();
    return s;
}

} // namespace

// The conversions build their result in a buffer kept between calls (a sequence of objects converts without new
// allocations); a buffer grown past this is given back after use.
constexpr Int64 KeptScratch = 4 << 20;

void ObjectTextToBinary(TStream &Input, TStream &Output) {
    const InputSpan in = SpanOf(Input);
    // One buffer per thread, so conversions on different threads do not share it. It is emptied at
    // the start of a call, not at the end.
    thread_local TMemoryStream result;
    result.SetSize(0);
    qsizetype consumed;
    try {
        TWriter writer(&result, 64 * 1024);
        TextToBinary conv(in.Data, in.Data + in.Size, writer);
        consumed = conv.Run();
        // The writer has a buffer of its own, which must reach result before the size and memory
        // are used below.
        writer.FlushBuffer();
    } catch (...) {
        result.Clear();
        throw;
    }
    Output.WriteBuffer(result.Memory(), result.Size());
    if (result.Size() > KeptScratch)
        result.Clear();
    // Counts from the position found on entry. Several objects in one text can thus be converted
    // by calling again on the same stream.
    Input.SetPosition(in.Start + consumed);
}

void ObjectBinaryToText(TStream &Input, TStream &Output) {
    thread_local std::string text;
    text.clear();
    try {
        TReader reader(&Input, 64 * 1024);
        BinaryToText conv(reader, text);
        conv.Run();
    } catch (...) {
        // Swapping with an empty string gives the memory back, while clear would be free to keep
        // it.
        std::string().swap(text);
        throw;
    }
    Output.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    // Tests the capacity, as that is the memory which would stay with the thread.
    if (static_cast<Int64>(text.capacity()) > KeptScratch)
        std::string().swap(text);
}

// Expects CP1251 bytes and converts the first object in them; text behind it is not looked at.
QByteArray ObjectTextToBinary(const QByteArray &Text) {
    TMemoryStream in(Text);
    TMemoryStream out;
    ObjectTextToBinary(in, out);
    return out.Bytes();
}

// Characters are brought to CP1251 first, since the parser works on bytes and decodes literals
// from that code page.
QByteArray ObjectTextToBinary(const QString &Text) { return ObjectTextToBinary(Cp1251Encode(Text)); }

QString ObjectBinaryToText(const QByteArray &Binary) {
    TMemoryStream in(Binary);
    TMemoryStream out;
    ObjectBinaryToText(in, out);
    // The text from the conversion holds narrow string bytes unchanged, so it has to be read as
    // CP1251 here.
    return Cp1251Decode(out.Bytes());
}
