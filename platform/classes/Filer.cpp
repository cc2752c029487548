/*
 * Reads and writes component trees in a tagged binary form, where a value is a tag byte plus data
 * and a list ends in a zero byte. TReader and TWriter buffer a stream; their value methods handle
 * single items, and the component methods walk properties, children and collections, going through
 * ReadState and WriteState so a component can take part. References are stored as names, gathered
 * as fixups and set when the outermost read ends; those into roots not yet loaded wait in a shared
 * list. Reading is strictly sequential, so going on after an error depends on the bad value having
 * been consumed whole. The text form is converted to and from this binary one.
 */
#include "platform/classes/Filer.h"
#include "platform/classes/PublishedMembers.h"

#include "platform/classes/ObjectText.h"
#include "platform/rtl/Cp1251.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

// Numbers are copied between memory and the stream as they are, with no byte swapping anywhere
// below.
static_assert(std::endian::native == std::endian::little, "the binary component format is little-endian");

namespace {

// Nesting limit of lists, collections and objects: deep enough for any real form, shallow enough for the stack.
constexpr int MaxFilerNesting = 200;

bool IsAscii(const char *p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

QString DecodeAnsi(const char *p, qsizetype n) {
    // ASCII bytes mean the same in CP1251, so plain text needs no code page conversion.
    if (IsAscii(p, n))
        return QString::fromLatin1(p, n);
    return Cp1251Decode(QByteArray(p, n));
}

// True when every character of Text came through the encoding (only "?" itself may become "?").
bool Cp1251Exact(const QString &Text, const QByteArray &Bytes) {
    // CP1251 has one byte per character, so a different length already shows that something was
    // lost.
    if (Bytes.size() != Text.size())
        return false;
    for (qsizetype i = 0; i < Bytes.size(); ++i)
        if (Bytes.at(i) == '?' && Text.at(i) != QLatin1Char('?'))
            return false;
    return true;
}

} // namespace

// ---- 80-bit extended ----

void DoubleToExtended80(double Value, Byte Out[10]) {
    // The 80-bit form has a 64-bit mantissa with its leading 1 written out, then a 15-bit exponent
    // biased by 16383 and the sign. For 1.0 the double's exponent is 1023 and its fraction 0,
    // which gives mantissa 0x8000000000000000 and exponent 16383.
    const UInt64 bits = std::bit_cast<UInt64>(Value);
    const bool neg = (bits >> 63) != 0;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    const UInt64 frac = bits & ((UInt64(1) << 52) - 1);
    UInt64 mant = 0;
    int e = 0;
    if (exp == 0 && frac == 0) {
        mant = 0;
        e = 0;
    } else if (exp == 0) { // subnormal double: normalise, the extended range holds it
        // top is the highest set bit, which moves up to bit 63. The smallest double has frac 1, so
        // top is 0 and the exponent becomes 0 - 1074 + 16383 = 15309.
        const int top = 63 - std::countl_zero(frac);
        mant = frac << (63 - top);
        e = top - 1074 + 16383;
    } else if (exp == 0x7FF) {
        // Infinity and NaN keep their fraction; shifting by 11 puts the 52 bits directly below the
        // explicit leading 1, as for normal numbers.
        mant = (UInt64(1) << 63) | (frac << 11);
        e = 0x7FFF;
    } else {
        mant = (UInt64(1) << 63) | (frac << 11);
        e = exp - 1023 + 16383;
    }
    // The mantissa takes bytes 0 to 7, the exponent and sign bytes 8 and 9.
    std::memcpy(Out, &mant, 8);
    const Word se = static_cast<Word>(e | (neg ? 0x8000 : 0));
    std::memcpy(Out + 8, &se, 2);
}

double Extended80ToDouble(const Byte In[10]) {
    UInt64 mant;
    Word se;
    std::memcpy(&mant, In, 8);
    std::memcpy(&se, In + 8, 2);
    const bool neg = (se & 0x8000) != 0;
    const int e = se & 0x7FFF;
    // The mantissa is taken as a whole number, so the power of two is e - 16383 - 63; for 1.0 that
    // is 2^63 * 2^-63. Exponent 0 counts as 1, the rule for denormals. Rounding to double happens
    // in the cast, and ldexp turns a magnitude too large for a double into infinity.
    double v;
    // Shifting left drops the explicit leading bit; what is left tells a NaN (not zero) from
    // infinity (zero).
    if (e == 0x7FFF)
        v = (mant << 1) != 0 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    else if (mant == 0)
        v = 0.0;
    else
        v = std::ldexp(static_cast<double>(mant), (e == 0 ? 1 : e) - 16383 - 63);
    return neg ? -v : v;
}

// ---- TFiler ----

TFiler::TFiler(TStream *Stream, Integer BufSize)
    : FStream(Stream), FBuffer(std::max<Integer>(BufSize, 16), Qt::Uninitialized),
      FBufSize(std::max<Integer>(BufSize, 16)) {}

TFiler::~TFiler() = default;

// ---- TReader: values ----

TReader::TReader(TStream *Stream, Integer BufSize) : TFiler(Stream, BufSize) {}

TReader::~TReader() {
    // The notices on tracked components call back into this reader, so they must be gone before it
    // is.
    TakeLoaded();
    // The buffer usually holds more than was consumed. Seeking back leaves the stream right behind
    // the last value read, where another reader can go on: with FBufPos 100 and FBufEnd 4096 it
    // moves by -3996.
    if (FBufPos < FBufEnd)
        FStream->Seek(static_cast<Int64>(FBufPos) - FBufEnd, soCurrent);
}

void TReader::ReadError() const { throw EReadError(QStringLiteral("Stream read error")); }

void TReader::InvalidValue(int) const { throw EReadError(QStringLiteral("Invalid property value")); }

// Overwrites the whole buffer, so it may be called only once its contents are used up. When it
// returns there is at least one byte to take; the end of the stream raises an error instead.
void TReader::FillBuffer() {
    FBufEnd = static_cast<Integer>(FStream->Read(FBuffer.data(), FBufSize));
    FBufPos = 0;
    if (FBufEnd <= 0) {
        // Both positions are zero after a failure, so the destructor has nothing to seek back
        // over.
        FBufEnd = 0;
        ReadError();
    }
}

void TReader::Read(void *Buf, Int64 Count) {
    char *dst = static_cast<char *>(Buf);
    // A value may straddle the end of the buffer; each round copies what is there and the next one
    // refills.
    while (Count > 0) {
        if (FBufPos >= FBufEnd)
            FillBuffer();
        const Int64 n = std::min<Int64>(Count, FBufEnd - FBufPos);
        std::memcpy(dst, FBuffer.constData() + FBufPos, static_cast<size_t>(n));
        FBufPos += static_cast<Integer>(n);
        dst += n;
        Count -= n;
    }
}

void TReader::ReadBytes(QByteArray &Out, Int64 Count) {
    // In pieces, so a corrupt length fails at the end of the data instead of allocating it first.
    Out.clear();
    constexpr Int64 chunk = 1 << 20;
    while (Count > 0) {
        const Int64 n = std::min(Count, chunk);
        const qsizetype at = Out.size();
        Out.resize(at + static_cast<qsizetype>(n));
        Read(Out.data() + at, n);
        Count -= n;
    }
}

Byte TReader::ReadByte() {
    if (FBufPos >= FBufEnd)
        FillBuffer();
    return static_cast<Byte>(FBuffer.constData()[FBufPos++]);
}

// The stream has run ahead by the unread part of the buffer, which is subtracted.
Int64 TReader::Position() const { return FStream->Position() - (FBufEnd - FBufPos); }

TValueType TReader::ReadValue() {
    const Byte b = ReadByte();
    // Bytes above the last known tag are refused, so callers switch over known tags only.
    if (b > vaMaxValue)
        InvalidValue(b);
    return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
    const TValueType v = ReadValue();
    // ReadByte has just taken the tag from this buffer, so stepping back one place is possible
    // without touching the stream.
    --FBufPos;
    return v;
}

// On a mismatch the unexpected value is skipped whole before the error is raised, which leaves the
// stream at the start of the next one.
void TReader::CheckValue(TValueType Value) {
    if (ReadValue() != Value) {
        --FBufPos;
        SkipValue();
        InvalidValue(Value);
    }
}

// Peeks without consuming. Zero is vaNull, the list terminator, and also the length byte of an
// empty name, so the same test ends lists of values, of properties and of child components.
bool TReader::EndOfList() {
    if (FBufPos >= FBufEnd)
        FillBuffer();
    return FBuffer.constData()[FBufPos] == 0;
}

void TReader::ReadListBegin() { CheckValue(vaList); }

void TReader::ReadListEnd() {
    if (ReadByte() != vaNull)
        InvalidValue(-1);
}

void TReader::ReadSignature() {
    char sig[4];
    Read(sig, 4);
    if (std::memcmp(sig, FilerSignature, 4) != 0)
        throw EReadError(QStringLiteral("Invalid stream format"));
}

void TReader::ReadPrefix(TFilerFlags &Flags, Integer &AChildPos) {
    Flags = 0;
    AChildPos = 0;
    if (FBufPos >= FBufEnd)
        FillBuffer();
    // The prefix is optional: a high nibble of F marks it, and any other byte is the length of the
    // class name and stays unread. For longer class names, whose length byte would look like a
    // prefix, TWriter::WriteData puts an empty one in front.
    const Byte b = static_cast<Byte>(FBuffer.constData()[FBufPos]);
    if ((b & 0xF0) == 0xF0) {
        ++FBufPos;
        Flags = b & 0x0F;
        if (Flags & ffChildPos)
            AChildPos = ReadInteger();
    }
}

// Expects the tag to be consumed already. It reads as many bytes as the tag says and widens them
// with their sign; a tag that is not an integer raises.
Int64 TReader::ReadIntegerValue(TValueType Type) {
    switch (Type) {
    case vaInt8: {
        std::int8_t v;
        Read(&v, 1);
        return v;
    }
    case vaInt16: {
        std::int16_t v;
        Read(&v, 2);
        return v;
    }
    case vaInt32: {
        std::int32_t v;
        Read(&v, 4);
        return v;
    }
    case vaInt64: {
        Int64 v;
        Read(&v, 8);
        return v;
    }
    default:
        InvalidValue(Type);
    }
}

Integer TReader::ReadInteger() {
    const Int64 v = ReadInt64();
    // The stream may hold a 64-bit number; one outside the Integer range raises instead of being
    // cut off.
    if (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max())
        InvalidValue(vaInt64);
    return static_cast<Integer>(v);
}

Int64 TReader::ReadInt64() { return ReadIntegerValue(ReadValue()); }

// The float readers take any numeric value, so a property of one float type reads a value stored as another.
Extended TReader::ReadFloat() {
    const TValueType t = ReadValue();
    switch (t) {
    case vaExtended: {
        Byte b[10];
        Read(b, 10);
        return Extended80ToDouble(b);
    }
    case vaSingle: {
        float f;
        Read(&f, 4);
        return f;
    }
    case vaDate: {
        double d;
        Read(&d, 8);
        return d;
    }
    case vaCurrency: {
        Int64 c;
        Read(&c, 8);
        // Stored as a whole number of ten-thousandths: 12500 is 1.25.
        return static_cast<double>(c) / 10000.0;
    }
    default:
        return static_cast<Extended>(ReadIntegerValue(t));
    }
}

float TReader::ReadSingle() { return static_cast<float>(ReadFloat()); }

Currency TReader::ReadCurrency() { return ReadFloat(); }

TDateTime TReader::ReadDate() { return ReadFloat(); }

bool TReader::ReadBoolean() {
    const TValueType t = ReadValue();
    if (t == vaTrue)
        return true;
    if (t == vaFalse)
        return false;
    // Integers are accepted too, with anything but zero being true.
    return ReadIntegerValue(t) != 0;
}

QChar TReader::ReadChar() {
    const QString s = ReadString();
    // Exactly one UTF-16 unit is required; an empty string fails as well.
    if (s.size() != 1)
        InvalidValue(vaString);
    return s.at(0);
}

// Returns the undecoded bytes, which is enough for callers that skip a name or only look for the
// empty one that ends a set.
QByteArray TReader::ReadStrBytes() {
    const Byte len = ReadByte();
    QByteArray s(len, Qt::Uninitialized);
    if (len != 0)
        Read(s.data(), len);
    return s;
}

QString TReader::ReadStr() {
    const Byte len = ReadByte();
    if (len == 0)
        return QString();
    // A name lying completely in the buffer is decoded in place; one that crosses the end is first
    // put together by Read.
    if (FBufEnd - FBufPos >= len) {
        const char *p = FBuffer.constData() + FBufPos;
        FBufPos += len;
        return DecodeAnsi(p, len);
    }
    QByteArray s(len, Qt::Uninitialized);
    Read(s.data(), len);
    return DecodeAnsi(s.constData(), len);
}

QString TReader::ReadString() {
    const TValueType t = ReadValue();
    Int64 len = 0;
    switch (t) {
    case vaString:
        len = ReadByte();
        break;
    case vaLString:
    case vaUTF8String:
    case vaWString: {
        // The count means bytes for the two byte-string tags but UTF-16 units for vaWString, which
        // is why the read further down doubles it.
        Integer n;
        Read(&n, 4);
        if (n < 0)
            InvalidValue(t);
        len = n;
        break;
    }
    default:
        InvalidValue(t);
    }
    // The shortcut covers just the code page strings; wide and UTF-8 text is collected in bytes
    // and decoded from there.
    if (t != vaWString && t != vaUTF8String && FBufEnd - FBufPos >= len) {
        const char *p = FBuffer.constData() + FBufPos;
        FBufPos += static_cast<Integer>(len);
        return DecodeAnsi(p, static_cast<qsizetype>(len));
    }
    QByteArray bytes;
    ReadBytes(bytes, t == vaWString ? len * 2 : len);
    if (t == vaWString)
        return QString(reinterpret_cast<const QChar *>(bytes.constData()), static_cast<qsizetype>(len));
    if (t == vaUTF8String)
        return QString::fromUtf8(bytes);
    return DecodeAnsi(bytes.constData(), bytes.size());
}

QString TReader::ReadWideString() { return ReadString(); }

// WriteIdentBytes stores the words False, True, nil and Null as bare tags. They become text again
// here, so an enumeration value named True is looked up like any other name.
QString TReader::ReadIdent() {
    const TValueType t = ReadValue();
    switch (t) {
    case vaIdent:
        return ReadStr();
    case vaFalse:
        return QStringLiteral("False");
    case vaTrue:
        return QStringLiteral("True");
    case vaNil:
        return QStringLiteral("nil");
    case vaNull:
        return QStringLiteral("Null");
    default:
        InvalidValue(t);
    }
}

Variant TReader::ReadVariant() {
    // Peeks only, as the typed readers below want to consume the tag themselves. The integer type
    // of the result follows the size on the stream: an Integer 5 is written as vaInt8 and comes
    // back as a signed char.
    const TValueType t = NextValue();
    switch (t) {
    case vaNil:
        ReadValue();
        return Variant();
    case vaNull:
        ReadValue();
        return Null();
    case vaInt8:
        return Variant(static_cast<signed char>(ReadInt64()));
    case vaInt16:
        return Variant(static_cast<short>(ReadInt64()));
    case vaInt32:
        return Variant(static_cast<int>(ReadInt64()));
    case vaInt64:
        return Variant(static_cast<long long>(ReadInt64()));
    case vaExtended:
        return Variant(ReadFloat());
    case vaSingle:
        return Variant(ReadSingle());
    case vaCurrency:
        return Variant::FromCurrency(ReadCurrency());
    case vaDate:
        return Variant::FromDateTime(ReadDate());
    case vaString:
    case vaLString:
    case vaUTF8String:
        return Variant(ReadString());
    case vaWString:
        // Converted to the wide string type, so that writing the variant again yields vaWString.
        return VarAsType(Variant(ReadString()), varOleStr);
    case vaFalse:
    case vaTrue:
        return Variant(ReadValue() == vaTrue);
    default:
        // Lists, sets and collections have no variant form. Skipping the value first keeps the
        // stream in step for the caller.
        SkipValue();
        InvalidValue(t);
    }
}

void TReader::SkipValue() {
    // An explicit stack keeps hostile nesting from recursing.
    int depth = 0;
    auto enter = [&] {
        if (++depth > MaxFilerNesting)
            throw EReadError(QStringLiteral("Nesting of values too deep"));
    };
    // Each frame: 0 = list of values, 1 = collection of items, 2 = property list of an item.
    std::vector<int> frames;
    // Consumes the data behind a tag that has been read. A list or collection only pushes its
    // frame here, and the loop below works through the contents.
    auto skipScalar = [&](TValueType t) -> bool { // false when t opened a frame
        switch (t) {
        case vaNull:
        case vaFalse:
        case vaTrue:
        case vaNil:
            return true;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            ReadIntegerValue(t);
            return true;
        case vaExtended: {
            Byte b[10];
            Read(b, 10);
            return true;
        }
        case vaSingle: {
            Byte b[4];
            Read(b, 4);
            return true;
        }
        case vaCurrency:
        case vaDate: {
            Byte b[8];
            Read(b, 8);
            return true;
        }
        case vaString:
        case vaIdent:
            ReadStrBytes();
            return true;
        case vaLString:
        case vaBinary:
        case vaUTF8String:
        case vaWString: {
            Integer n;
            Read(&n, 4);
            if (n < 0)
                InvalidValue(t);
            Int64 bytes = t == vaWString ? Int64(n) * 2 : n;
            // Long data runs through a small fixed buffer, so its length costs no memory, and a
            // length beyond the data ends in a read error.
            char tmp[512];
            while (bytes > 0) {
                const Int64 k = std::min<Int64>(bytes, sizeof tmp);
                Read(tmp, k);
                bytes -= k;
            }
            return true;
        }
        // A set is a run of names closed by an empty one.
        case vaSet:
            while (!ReadStrBytes().isEmpty()) {
            }
            return true;
        case vaList:
            enter();
            frames.push_back(0);
            return false;
        case vaCollection:
            enter();
            frames.push_back(1);
            return false;
        }
        InvalidValue(t);
    };
    if (skipScalar(ReadValue()))
        return;
    // A collection with one item that has one property pushes kinds 1 and 2; the first zero byte
    // then closes the item and the second the collection, which ends the loop.
    while (!frames.empty()) {
        const int kind = frames.back();
        if (EndOfList()) {
            ReadListEnd();
            frames.pop_back();
            --depth;
            continue;
        }
        if (kind == 0) {
            skipScalar(ReadValue());
        } else if (kind == 1) {
            // An item can carry its order index ahead of its property list; it is read and
            // dropped.
            const TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64)
                ReadIntegerValue(ReadValue());
            CheckValue(vaList);
            enter();
            frames.push_back(2);
        } else {
            // Inside an item the entries are pairs, an untagged name followed by a tagged value.
            ReadStrBytes();
            skipScalar(ReadValue());
        }
    }
}

// ---- TWriter: values ----

TWriter::TWriter(TStream *Stream, Integer BufSize) : TFiler(Stream, BufSize) {}

TWriter::~TWriter() {
    // Errors here cannot propagate; callers that need them call FlushBuffer first.
    try {
        FlushBuffer();
    } catch (...) {
    }
}

void TWriter::FlushBuffer() {
    if (FBufPos > 0) {
        const Integer n = FBufPos;
        // Reset before the write: if the stream raises, the destructor's flush will not send the
        // same bytes a second time.
        FBufPos = 0;
        FStream->WriteBuffer(FBuffer.constData(), n);
    }
}

// Counts the bytes still waiting in the buffer as written.
Int64 TWriter::Position() const { return FStream->Position() + FBufPos; }

void TWriter::Write(const void *Buf, Int64 Count) {
    const char *src = static_cast<const char *>(Buf);
    // A block larger than the whole buffer goes straight to the stream. The buffered bytes must go
    // out ahead of it to keep the order.
    if (Count > FBufSize) {
        FlushBuffer();
        FStream->WriteBuffer(src, Count);
        return;
    }
    while (Count > 0) {
        if (FBufPos >= FBufSize)
            FlushBuffer();
        const Int64 n = std::min<Int64>(Count, FBufSize - FBufPos);
        std::memcpy(FBuffer.data() + FBufPos, src, static_cast<size_t>(n));
        FBufPos += static_cast<Integer>(n);
        src += n;
        Count -= n;
    }
}

void TWriter::WriteValue(TValueType Value) { WriteByte(Value); }

void TWriter::WriteListBegin() { WriteByte(vaList); }

void TWriter::WriteListEnd() { WriteByte(vaNull); }

void TWriter::WriteSignature() { Write(FilerSignature, 4); }

void TWriter::WritePrefix(TFilerFlags Flags, Integer AChildPos) {
    // Without flags nothing is written, which ReadPrefix understands as flags 0. The position
    // follows only when ffChildPos is among the flags.
    if (Flags != 0) {
        WriteByte(static_cast<Byte>(0xF0 | Flags));
        if (Flags & ffChildPos)
            WriteInteger(AChildPos);
    }
}

void TWriter::WriteInteger(Int64 Value) {
    // Picks the smallest size that holds the value: 127 takes vaInt8, 128 takes vaInt16 and 40000
    // takes vaInt32.
    if (Value >= -128 && Value <= 127) {
        WriteByte(vaInt8);
        WriteByte(static_cast<Byte>(static_cast<std::int8_t>(Value)));
    } else if (Value >= -32768 && Value <= 32767) {
        WriteByte(vaInt16);
        const std::int16_t v = static_cast<std::int16_t>(Value);
        Write(&v, 2);
    } else if (Value >= std::numeric_limits<std::int32_t>::min() && Value <= std::numeric_limits<std::int32_t>::max()) {
        WriteByte(vaInt32);
        const std::int32_t v = static_cast<std::int32_t>(Value);
        Write(&v, 4);
    } else {
        WriteByte(vaInt64);
        Write(&Value, 8);
    }
}

void TWriter::WriteFloat(Extended Value) {
    Byte b[10];
    DoubleToExtended80(Value, b);
    WriteByte(vaExtended);
    Write(b, 10);
}

void TWriter::WriteSingle(float Value) {
    WriteByte(vaSingle);
    Write(&Value, 4);
}

void TWriter::WriteCurrency(Currency Value) {
    const double scaled = std::round(Value * 10000.0);
    // Phrased as a negated range so that NaN, which fails both comparisons, is refused too. The
    // bounds are -2^63 and 2^63, the upper one excluded because Int64 cannot hold it. A value of
    // 1.25 is written as 12500.
    if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
        throw EWriteError(QStringLiteral("Currency value out of range"));
    WriteCurrencyRaw(static_cast<Int64>(scaled));
}

void TWriter::WriteCurrencyRaw(Int64 Scaled) {
    WriteByte(vaCurrency);
    Write(&Scaled, 8);
}

void TWriter::WriteDate(TDateTime Value) {
    // The raw eight bytes follow, which ReadFloat takes as a double.
    WriteByte(vaDate);
    Write(&Value, 8);
}

void TWriter::WriteBoolean(bool Value) { WriteByte(Value ? vaTrue : vaFalse); }

void TWriter::WriteChar(QChar Value) { WriteString(QString(Value)); }

void TWriter::WriteStrBytes(const char *Data, Integer Len) {
    // The length has a single byte to live in. The message quotes at most the first 32 bytes of
    // the name.
    if (Len < 0 || Len > 255)
        throw EWriteError(QStringLiteral("Name \"%1\" is longer than 255 characters")
                              .arg(QString::fromLatin1(Data, std::min<Integer>(std::max(Len, 0), 32))));
    WriteByte(static_cast<Byte>(Len));
    Write(Data, Len);
}

// Writes A and B as one name without joining them in memory. Length and characters are checked
// before the first byte goes out, so false means nothing was written and the caller can take
// another route.
bool TWriter::WriteAsciiStr(const QString &A, const QString &B) {
    const qsizetype n = A.size() + B.size();
    if (n > 255)
        return false;
    for (const QString *s : {&A, &B})
        for (QChar c : *s)
            if (c.unicode() >= 0x80)
                return false;
    WriteByte(static_cast<Byte>(n));
    for (const QString *s : {&A, &B})
        for (QChar c : *s)
            WriteByte(static_cast<Byte>(c.unicode()));
    return true;
}

void TWriter::WriteStr(const QString &Value) {
    // Names are almost always plain ASCII: no conversion buffer for them.
    if (WriteAsciiStr(Value, QString()))
        return;
    const QByteArray b = Cp1251Encode(Value);
    // The cap only keeps the cast to Integer in range; WriteStrBytes refuses anything above 255
    // bytes, so no shortened name is written.
    WriteStrBytes(b.constData(), static_cast<Integer>(std::min<qsizetype>(b.size(), 1 << 20)));
}

void TWriter::WriteStringBytes(const char *Data, Int64 Len) {
    // Up to 255 bytes the length takes one byte under vaString, beyond that four bytes under
    // vaLString.
    if (Len <= 255) {
        WriteByte(vaString);
        WriteByte(static_cast<Byte>(Len));
    } else {
        if (Len > std::numeric_limits<Integer>::max())
            throw EWriteError(QStringLiteral("Stream write error"));
        WriteByte(vaLString);
        const Integer n = static_cast<Integer>(Len);
        Write(&n, 4);
    }
    Write(Data, Len);
}

void TWriter::WriteString(const QString &Value) {
    const qsizetype n = Value.size();
    // Short ASCII text is written character by character without an encoding buffer. Longer text,
    // or text with another character, goes through CP1251 below.
    if (n <= 255) {
        bool ascii = true;
        for (QChar c : Value)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            WriteByte(vaString);
            WriteByte(static_cast<Byte>(n));
            for (QChar c : Value)
                WriteByte(static_cast<Byte>(c.unicode()));
            return;
        }
    }
    const QByteArray b = Cp1251Encode(Value);
    if (!Cp1251Exact(Value, b)) { // keep characters CP1251 lacks instead of writing "?"
        WriteWideString(Value);
        return;
    }
    WriteStringBytes(b.constData(), b.size());
}

void TWriter::WriteWideChars(const char16_t *Data, Int64 Count) {
    // Two bytes follow for each unit counted, so the limit is half the Integer range.
    if (Count > std::numeric_limits<Integer>::max() / 2)
        throw EWriteError(QStringLiteral("Stream write error"));
    WriteByte(vaWString);
    const Integer n = static_cast<Integer>(Count);
    Write(&n, 4);
    Write(Data, Count * 2);
}

void TWriter::WriteWideString(const QString &Value) {
    WriteWideChars(reinterpret_cast<const char16_t *>(Value.utf16()), Value.size());
}

void TWriter::WriteIdentBytes(const char *Data, Integer Len) {
    // Compares without regard to ASCII case against a word given in capitals. Data comes with a
    // length and no terminator is relied on, so the lengths are compared first.
    auto is = [&](const char *w) {
        const auto wl = static_cast<Integer>(std::strlen(w));
        if (wl != Len)
            return false;
        for (Integer i = 0; i < Len; ++i) {
            char c = Data[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            if (c != w[i])
                return false;
        }
        return true;
    };
    // These four words shrink to a bare tag and lose their spelling: "TRUE" is read back by
    // ReadIdent as "True".
    if (Len == 5 && is("FALSE"))
        WriteByte(vaFalse);
    else if (Len == 4 && is("TRUE"))
        WriteByte(vaTrue);
    else if (Len == 3 && is("NIL"))
        WriteByte(vaNil);
    else if (Len == 4 && is("NULL"))
        WriteByte(vaNull);
    else {
        WriteByte(vaIdent);
        WriteStrBytes(Data, Len);
    }
}

void TWriter::WriteIdent(const QString &Ident) {
    const QByteArray b = Cp1251Encode(Ident);
    WriteIdentBytes(b.constData(), static_cast<Integer>(std::min<qsizetype>(b.size(), 1 << 20)));
}

// The integer kinds go through WriteInteger, so the size written depends on the value and not on
// the variant's type. A variant type without a case here raises EWriteError.
void TWriter::WriteVariant(const Variant &Value) {
    switch (Value.Type()) {
    case varEmpty:
        WriteValue(vaNil);
        return;
    case varNull:
        WriteValue(vaNull);
        return;
    case varOleStr:
        WriteWideString(Value.AsString());
        return;
    case varString:
        WriteString(Value.AsString());
        return;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
        WriteInteger(Value.AsInt64());
        return;
    case varSingle:
        WriteSingle(static_cast<float>(Value.AsDouble()));
        return;
    case varDouble:
        WriteFloat(Value.AsDouble());
        return;
    case varCurrency:
        WriteCurrency(Value.AsCurrency());
        return;
    case varDate:
        WriteDate(Value.AsDateTime());
        return;
    case varBoolean:
        WriteBoolean(Value.AsBoolean());
        return;
    default:
        throw EWriteError(QStringLiteral("Stream write error"));
    }
}

void TWriter::WriteBinary(const char *Data, Int64 Len) {
    if (Len > std::numeric_limits<Integer>::max())
        throw EWriteError(QStringLiteral("Stream write error"));
    WriteByte(vaBinary);
    const Integer n = static_cast<Integer>(Len);
    Write(&n, 4);
    Write(Data, Len);
}

// =====================================================================================================================
// Components.

namespace {

bool IsIntTag(TValueType t) { return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64; }
// Integer tags count as well, because ReadFloat converts them.
bool IsFloatTag(TValueType t) {
    return IsIntTag(t) || t == vaExtended || t == vaSingle || t == vaCurrency || t == vaDate;
}
bool IsStringTag(TValueType t) { return t == vaString || t == vaLString || t == vaWString || t == vaUTF8String; }
// Includes the four bare tags that WriteIdentBytes uses in place of words.
bool IsIdentTag(TValueType t) { return t == vaIdent || t == vaFalse || t == vaTrue || t == vaNil || t == vaNull; }

[[noreturn]] void PropValueError() { throw EReadError(QStringLiteral("Invalid property value")); }

// Published properties in the order they are written: ancestors' first, a redeclaration in its ancestor's place.
const std::vector<PPropInfo> &WriteOrder(TClass AClass) {
    // The lock covers both the lookup and the filling of the cache. Each list sits behind its own
    // pointer and no entry is removed, so the reference handed out stays valid when the cache
    // grows.
    static std::mutex lock;
    static std::vector<std::pair<TClass, std::unique_ptr<std::vector<PPropInfo>>>> cache;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &e : cache)
        if (e.first == AClass)
            return *e.second;
    // Collected from the class up to its base and then walked backwards, which puts the base's
    // properties first.
    std::vector<TClass> chain;
    for (TClass c = AClass; c; c = c->ClassParent())
        chain.push_back(c);
    auto order = std::make_unique<std::vector<PPropInfo>>();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (PPropInfo p : (*it)->OwnProperties()) {
            // Names decide, not descriptors. If the base has A and B and the class redeclares A,
            // the order stays A, B, with A now meaning the class's own descriptor.
            auto same = std::find_if(order->begin(), order->end(),
                                     [p](PPropInfo q) { return ComparePropNames(q->Name, p->Name) == 0; });
            if (same != order->end())
                *same = p;
            else
                order->push_back(p);
        }
    cache.emplace_back(AClass, std::move(order));
    return *cache.back().second;
}

// Finds a component by a dotted path from Root: "Button1", "Panel1.Edit1" (owned components), "Owner" = Root.
TComponent *FindNestedComponent(TComponent *Root, const QString &Path) {
    if (!Root || Path.isEmpty())
        return nullptr;
    TComponent *current = Root;
    for (const QString &name : Path.split(QLatin1Char('.'))) {
        // A real component called "Owner" wins over the special word. The word itself stays at the
        // current component, so "Form2.Owner" is Form2, the form ComponentReference writes for a
        // component without a named owner.
        TComponent *found = current->FindComponent(name);
        if (!found && name.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0)
            found = current;
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

// References to other roots that were not loaded yet when their reader finished; resolved when a later read ends.
struct PendingFixup {
    // Not owned. The destroy notice set in AddPendingFixup removes the entries when the instance
    // goes, so the pointer does not outlive it here.
    TPersistent *Instance;
    PPropInfo PropInfo;
    // The part of the reference before the first dot; Name holds the remaining path inside that
    // root.
    QString RootName;
    QString Name;
};

std::vector<PendingFixup> &PendingFixups() {
    static std::vector<PendingFixup> list;
    return list;
}

// A key for the destruction notices this unit subscribes.
const char PendingFixupKey = 0;

void DropPendingFixups(TPersistent *Instance) {
    auto &list = PendingFixups();
    list.erase(std::remove_if(list.begin(), list.end(), [Instance](const PendingFixup &f) { return f.Instance == Instance; }),
               list.end());
}

void AddPendingFixup(PendingFixup f) {
    auto &list = PendingFixups();
    // One notice serves all entries of an instance, so only the first entry adds it.
    // GlobalFixupReferences takes it off along with the last.
    const bool watched = std::any_of(list.begin(), list.end(), [&](const PendingFixup &p) { return p.Instance == f.Instance; });
    if (!watched)
        f.Instance->AddDestroyNotice(&PendingFixupKey, [](TPersistent *p) { DropPendingFixups(p); });
    list.push_back(std::move(f));
}

void GlobalFixupReferences() {
    auto &list = PendingFixups();
    // The index moves on just for entries that stay; after an erase the next entry has already
    // slid into place i.
    for (size_t i = 0; i < list.size();) {
        TComponent *root = FindGlobalComponent(list[i].RootName);
        TComponent *ref = root ? FindNestedComponent(root, list[i].Name) : nullptr;
        if (!ref) {
            ++i;
            continue;
        }
        // Copied and erased before the setter runs. A setter can run code that ends another read
        // and comes back here, and it must not find this entry again.
        const PendingFixup f = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (std::none_of(list.begin(), list.end(), [&](const PendingFixup &p) { return p.Instance == f.Instance; }))
            f.Instance->RemoveDestroyNotice(&PendingFixupKey);
        SetObjectProp(f.Instance, f.PropInfo, ref);
    }
}

} // namespace

void TReader::BeginNesting() {
    if (++FNesting > MaxFilerNesting) {
        // Taken back at once, because callers pair EndNesting only with a BeginNesting that
        // returned.
        --FNesting;
        throw EReadError(QStringLiteral("Nesting of components too deep"));
    }
}

void TReader::TrackLoaded(TComponent *Component) {
    FLoaded.push_back(Component);
    // A component freed while the read goes on (a failed parent takes its controls with it) leaves the lists.
    Component->AddDestroyNotice(this, [this](TPersistent *p) {
        FLoaded.erase(std::remove(FLoaded.begin(), FLoaded.end(), p), FLoaded.end());
        if (FCreated)
            FCreated->erase(std::remove(FCreated->begin(), FCreated->end(), p), FCreated->end());
    });
}

// Hands the list over and removes the reader's notices from its components. Calls that ignore the
// result use it as a reset.
std::vector<TComponent *> TReader::TakeLoaded() {
    std::vector<TComponent *> loaded = std::move(FLoaded);
    FLoaded.clear();
    for (TComponent *c : loaded)
        c->RemoveDestroyNotice(this);
    return loaded;
}

// Without a handler the answer is false, and the callers that ask let the exception go on.
bool TReader::Error(const QString &Message) {
    bool handled = false;
    if (OnError)
        OnError(this, Message, handled);
    return handled;
}

TClass TReader::FindComponentClass(const QString &ClassName) {
    TClass cls = GetClass(ClassName);
    // Asked even when the registry knew the class, so a handler can replace it. Whatever comes out
    // must descend from TComponent and have a factory function.
    if (OnFindComponentClass)
        OnFindComponentClass(this, ClassName, cls);
    if (!cls || !cls->InheritsFrom(TComponent::ClassInfo()) || !cls->NewComponentFn())
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
    return cls;
}

void *TReader::FindMethod(TComponent *, const QString &MethodName) {
    // Our objects carry no method table: without a handler that knows the name the value is invalid.
    void *address = nullptr;
    // Starts as a failure, so a handler has to clear it to be believed. One that clears it and
    // gives no address leads to the event being left unassigned.
    bool error = true;
    if (OnFindMethod)
        OnFindMethod(this, MethodName, address, error);
    if (error)
        PropValueError();
    return address;
}

TMethod TReader::FindMethodInstance(TComponent *ARoot, const QString &MethodName) {
    TMethod method;
    // The sources are asked in turn: the instance handler, then the root's published methods, then
    // FindMethod with ARoot as the data pointer, which raises if nobody knows the name.
    bool error = true;
    if (OnFindMethodInstance)
        OnFindMethodInstance(this, MethodName, method, error);
    if (error) {
        // A handler the root's class publishes, before the events that know names.
        method = FindPublishedMethod(ARoot, MethodName);
        if (method.Code)
            return method;
        method.Data = ARoot;
        method.Code = FindMethod(ARoot, MethodName);
    }
    return method;
}

void TReader::SetName(TComponent *Component, QString &Name) {
    // The handler gets the name by reference; whatever it leaves there is set on the component and
    // also selects the root's field.
    if (OnSetName)
        OnSetName(this, Component, Name);
    Component->SetName(Name);
    // The root's field of that name now points at the component, as form classes expect after reading.
    if (FRoot && Component != FRoot)
        AssignPublishedField(FRoot, Name, Component);
}

TComponent *TReader::ReadRootComponent(TComponent *Root) {
    ReadSignature();
    TFilerFlags flags;
    Integer pos;
    ReadPrefix(flags, pos);
    TComponent *result = Root;
    std::vector<TComponent *> created;
    // Drops whatever an earlier use of this reader left tracked.
    TakeLoaded();
    try {
        if (!Root) {
            const QString cls = ReadStr();
            result = NewComponent(FindComponentClass(cls), nullptr);
            result->IncludeState(csLoading);
            result->IncludeState(csReading);
            result->SetName(ReadStr());
        } else {
            ReadStr(); // the stream's class name: the caller chose the class
            const QString name = ReadStr();
            // A root in the designer keeps the name it has. Elsewhere the streamed name goes
            // through UniqueRootName before it is set.
            if (!result->ComponentState().Contains(csDesigning)) {
                result->IncludeState(csLoading);
                result->IncludeState(csReading);
                result->SetName(UniqueRootName(name, result));
            }
        }
        TrackLoaded(result);
        FRoot = result;
        FLookupRoot = result;
        FOwner = result;
        FParent = nullptr;
        // While FCreated is set, ReadComponent records what it creates in this list and leaves the
        // clean-up after a failure to the handler below.
        FCreated = &created;
        result->IncludeState(csLoading);
        result->IncludeState(csReading);
        result->ReadState(this);
        result->ExcludeState(csReading);
        FCreated = nullptr;
        // By now the references found in this tree are set. The root was tracked before reading
        // began and nested components once they were complete, so the root hears Loaded first, and
        // below it children hear it before their parent.
        for (TComponent *c : TakeLoaded())
            c->Loaded();
        // This root may be the one that references from earlier reads have been waiting for.
        GlobalFixupReferences();
    } catch (...) {
        TakeLoaded();
        FCreated = nullptr;
        FFixups.clear();
        // What this read created goes again, newest first (an owner is always older than what it owns).
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            (*it)->Free();
        if (!Root) {
            if (result)
                result->Free();
        } else {
            // The caller owns a root it passed in, so it is not freed but only leaves its loading
            // state.
            result->ExcludeState(csReading);
            result->ExcludeState(csLoading);
        }
        throw;
    }
    return result;
}

void TReader::ReadComponents(TComponent *AOwner, TComponent *AParent, const TReadComponentsProc &Proc) {
    FRoot = AOwner;
    FLookupRoot = AOwner;
    FOwner = AOwner;
    FParent = AParent;
    TakeLoaded();
    // Tells ReadData to leave the fixups alone until the whole list is read, so a component can
    // refer to one that follows it.
    FFixupsOwned = true;
    try {
        while (!EndOfList()) {
            // In this form each component brings its own signature, and the list as a whole ends
            // in a zero byte.
            ReadSignature();
            TComponent *c = ReadComponent(nullptr);
            if (c && Proc)
                Proc(c);
        }
        ReadListEnd();
        FFixupsOwned = false;
        // Before the Loaded calls, so components find their references set when they are told.
        ResolveFixups();
    } catch (...) {
        // The components read so far stay and finish loading; references of the failed read are dropped.
        FFixupsOwned = false;
        FFixups.clear();
        for (TComponent *c : TakeLoaded())
            c->Loaded();
        throw;
    }
    for (TComponent *c : TakeLoaded())
        c->Loaded();
    GlobalFixupReferences();
}

// Reads the header, finds or creates the component and lets it read itself through ReadState. Null
// comes back only when creating it failed and OnError accepted that; its data has then been
// skipped and the next sibling can be read.
TComponent *TReader::ReadComponent(TComponent *Component) {
    TFilerFlags flags;
    Integer pos;
    ReadPrefix(flags, pos);
    const QString compClass = ReadStr();
    QString compName = ReadStr();
    if (compClass.isEmpty())
        throw EReadError(QStringLiteral("Invalid stream format"));
    TComponent *result = Component;
    bool created = false;
    // Only these are tracked for a Loaded call at the end; inherited components and one passed in
    // by the caller are not.
    const bool fresh = Component == nullptr && !(flags & ffInherited);
    if (!result) {
        if (flags & ffInherited) {
            // An inherited component exists already: it came with the ancestor.
            result = FOwner ? FOwner->FindComponent(compName) : nullptr;
            if (!result)
                throw EReadError(QStringLiteral("Ancestor for '%1' not found").arg(compName));
        } else {
            try {
                TClass cls = FindComponentClass(compClass);
                // A handler may deliver the component itself. It then does not count as created
                // here, and a failure later on will not free it.
                if (OnCreateComponent)
                    OnCreateComponent(this, cls, result);
                if (!result) {
                    result = NewComponent(cls, FOwner);
                    created = true;
                    if (FCreated)
                        FCreated->push_back(result);
                }
                if (flags & ffInline)
                    result->SetInline(true);
                result->IncludeState(csLoading);
            } catch (const Exception &e) {
                // The component was the last one recorded, so its entry goes first; otherwise the
                // root read's clean-up would free it a second time.
                if (created) {
                    if (FCreated)
                        FCreated->pop_back();
                    result->Free();
                }
                // False because the prefix and both names have been consumed; properties and
                // children remain.
                SkipComponent(false);
                if (Error(e.Message()))
                    return nullptr;
                throw;
            }
        }
    }
    BeginNesting();
    try {
        result->IncludeState(csLoading);
        if (!(flags & ffInherited))
            SetName(result, compName);
        result->IncludeState(csReading);
        TComponent *oldParent = FParent;
        TComponent *oldLookupRoot = FLookupRoot;
        try {
            if (flags & ffInline)
                FLookupRoot = result;
            result->ReadState(this);
        } catch (...) {
            FParent = oldParent;
            FLookupRoot = oldLookupRoot;
            throw;
        }
        FParent = oldParent;
        FLookupRoot = oldLookupRoot;
        result->ExcludeState(csReading);
        // An order index (" [n]" in the text) puts the component at that place among its parent's children.
        if ((flags & ffChildPos) && FParent)
            FParent->SetChildOrder(result, pos);
        if (fresh)
            TrackLoaded(result);
    } catch (...) {
        EndNesting();
        // Outside a root read the failed component goes now (a root read frees all it created itself).
        if (created && !FCreated)
            result->Free();
        throw;
    }
    EndNesting();
    return result;
}

void TReader::ReadData(TComponent *Instance) {
    // The outermost call owns the fixups and resolves them once its whole tree is read. Calls for
    // nested components find the flag set and only read, so references between siblings work in
    // either direction.
    if (!FFixupsOwned) {
        FFixupsOwned = true;
        try {
            ReadDataInner(Instance);
        } catch (...) {
            FFixupsOwned = false;
            // After a failure the names gathered so far may point into a tree that is about to be
            // freed.
            FFixups.clear();
            throw;
        }
        FFixupsOwned = false;
        ResolveFixups();
    } else {
        ReadDataInner(Instance);
    }
}

void TReader::ReadDataInner(TComponent *Instance) {
    // The data is two lists in a row, properties and then child components, each closed by a zero
    // byte.
    while (!EndOfList())
        ReadProperty(Instance);
    ReadListEnd();
    TComponent *oldParent = FParent;
    TComponent *oldOwner = FOwner;
    // Asked after the properties are read. Children go under the parent and owner that the
    // instance names, or belong to the root if it names no owner; both are restored at the end
    // because the instance's own siblings are read next.
    FParent = Instance->GetChildParent();
    FOwner = Instance->GetChildOwner();
    if (!FOwner)
        FOwner = FRoot;
    try {
        while (!EndOfList())
            ReadComponent(nullptr);
        ReadListEnd();
    } catch (...) {
        FParent = oldParent;
        FOwner = oldOwner;
        throw;
    }
    FParent = oldParent;
    FOwner = oldOwner;
}

void TReader::ResolveFixups() {
    // Moved out first, so a setter that starts reading with this reader works on a fresh list.
    std::vector<Fixup> fixups = std::move(FFixups);
    FFixups.clear();
    for (const Fixup &f : fixups) {
        TComponent *ref = FindNestedComponent(FLookupRoot ? FLookupRoot : FRoot, f.Name);
        if (!ref && FRoot != FLookupRoot)
            ref = FindNestedComponent(FRoot, f.Name);
        if (ref) {
            SetObjectProp(f.Instance, f.PropInfo, ref);
            continue;
        }
        // "Module.Component": a component of another root, which may be loaded later.
        const qsizetype dot = f.Name.indexOf(QLatin1Char('.'));
        // Splits at the first dot: "Form2.Panel1.Edit1" waits for the root Form2 and then looks
        // for Panel1.Edit1 inside it. A name that starts with a dot is not taken.
        if (dot > 0)
            AddPendingFixup({f.Instance, f.PropInfo, f.Name.left(dot), f.Name.mid(dot + 1)});
        // A name that matches nothing leaves the property as it is.
    }
}

void TReader::SkipProperties() {
    while (!EndOfList()) {
        ReadStrBytes();
        SkipValue();
    }
    ReadListEnd();
}

void TReader::SkipComponent(bool SkipHeader) {
    // Children recurse through this method, so the nesting count limits the stack depth here as
    // well.
    BeginNesting();
    if (SkipHeader) {
        TFilerFlags flags;
        Integer pos;
        ReadPrefix(flags, pos);
        ReadStrBytes();
        ReadStrBytes();
    }
    SkipProperties();
    while (!EndOfList())
        SkipComponent(true);
    ReadListEnd();
    EndNesting();
}

// Reads one name with its value and follows dotted names into sub-objects. The inner handler adds
// the component and property to the message; the outer one offers it to OnError. If that accepts,
// the loop in the caller goes on with the next property, which works because the failing paths
// have consumed their value first.
void TReader::ReadProperty(TPersistent *AInstance) {
    // The length is a single byte, so 256 characters are enough for whatever the stream holds.
    char name[256];
    int len = 0;
    try {
        len = ReadByte();
        if (FBufEnd - FBufPos >= len) {
            std::memcpy(name, FBuffer.constData() + FBufPos, static_cast<size_t>(len));
            FBufPos += len;
        } else {
            Read(name, len);
        }
        try {
            // True means an error can be offered to OnError, as the stream is expected to stand
            // behind the value when it is raised.
            FCanHandleExcepts = true;
            TPersistent *instance = AInstance;
            // Segment by segment ("Font.Name"); a segment is matched in place against the expected property, so
            // only a miss builds a string for it.
            for (int start = 0;;) {
                int end = start;
                while (end < len && name[end] != '.')
                    ++end;
                const TClass cls = instance->ClassType();
                PPropInfo info = GuessProperty(cls, name + start, end - start);
                if (info) {
                    FPropName = info->Name;
                } else {
                    FPropName = DecodeAnsi(name + start, end - start);
                    info = LookupProperty(cls, FPropName);
                }
                if (end == len) {
                    if (info) {
                        ReadPropValue(instance, info);
                    } else {
                        // Cannot reliably read on after a failure inside a defined property.
                        FCanHandleExcepts = false;
                        instance->DefineProperties(this);
                        FCanHandleExcepts = true;
                        // The handler that recognises the name reads the value and clears
                        // FPropName. A name still here was taken by nobody, and its value is
                        // unread.
                        if (!FPropName.isEmpty()) {
                            SkipValue();
                            throw EReadError(QStringLiteral("Property %1 does not exist").arg(FPropName));
                        }
                    }
                    return;
                }
                if (!info) {
                    SkipValue();
                    throw EReadError(QStringLiteral("Property %1 does not exist").arg(FPropName));
                }
                // A name with a dot must pass through an object that exists already; reading does
                // not create one on the way.
                TPersistent *sub = nullptr;
                if (info->PropType && info->PropType->Kind == tkClass && info->GetProc)
                    sub = dynamic_cast<TPersistent *>(GetObjectProp(instance, info));
                if (!sub) {
                    SkipValue();
                    throw EReadError(QStringLiteral("Invalid property path"));
                }
                // For "Font.Name" the first round ends at 4 and makes the Font object the
                // instance. The second starts at 5, reaches the end at 9 and reads the value.
                instance = sub;
                start = end + 1;
            }
        } catch (const Exception &e) {
            QString owner;
            if (auto *c = dynamic_cast<TComponent *>(AInstance))
                owner = c->Name();
            // An unnamed component, or an instance that is no component such as a collection item,
            // is reported by its class name.
            if (owner.isEmpty())
                owner = AInstance->ClassName();
            throw EReadError(
                QStringLiteral("Error reading %1.%2: %3").arg(owner, DecodeAnsi(name, len), e.Message()));
        }
    } catch (const Exception &e) {
        if (!FCanHandleExcepts || !Error(e.Message()))
            throw;
    }
}

TReader::TGuess &TReader::GuessFor(TClass AClass) {
    for (TGuess &g : FGuesses)
        if (g.Class == AClass)
            return g;
    // A fixed number of slots is reused in turn, so a returned reference is good only until
    // another class asks for one. The list it points to belongs to WriteOrder's cache and stays.
    TGuess &g = FGuesses[FGuessNext++ % std::size(FGuesses)];
    g = TGuess{AClass, &WriteOrder(AClass), 0};
    return g;
}

PPropInfo TReader::GuessProperty(TClass AClass, const char *Name, int Len) {
    // Streams list a class's properties in the order they are written: the one after the last match (or that one
    // again, for "Sub.A" then "Sub.B") is the first guess.
    TGuess &g = GuessFor(AClass);
    const std::vector<PPropInfo> &order = *g.Order;
    // Looks at up to five places from the last match on; with Next at 4 these are 3 to 7.
    // Properties at their default are not written, so small gaps are normal.
    for (size_t i = g.Next > 0 ? g.Next - 1 : 0, n = 0; i < order.size() && n < 5; ++i, ++n) {
        const QString &candidate = order[i]->Name;
        if (candidate.size() != Len)
            continue;
        int j = 0;
        // Compares exactly, with case, against the raw bytes. A name in other case or outside
        // ASCII may miss here, and the slower LookupProperty then decides.
        while (j < Len && candidate.at(j).unicode() == static_cast<unsigned char>(Name[j]))
            ++j;
        if (j == Len) {
            g.Next = i + 1;
            return order[i];
        }
    }
    return nullptr;
}

PPropInfo TReader::LookupProperty(TClass AClass, const QString &Name) {
    PPropInfo info = GetPropInfo(AClass, Name);
    if (info) {
        // Moves the guess to the property found the slow way, so the ones after it are met by
        // GuessProperty again.
        TGuess &g = GuessFor(AClass);
        const auto it = std::find(g.Order->begin(), g.Order->end(), info);
        if (it != g.Order->end())
            g.Next = static_cast<size_t>(it - g.Order->begin()) + 1;
    }
    return info;
}

// Expects vaSet to be consumed and reads names up to the empty one. Members 0 and 2 give 1 | 4 =
// 5; a member above 31 has no bit in the result and counts as an error.
Integer TReader::ReadSet(PTypeInfo SetType) {
    const TTypeData *data = GetTypeData(SetType);
    PTypeInfo comp = data ? data->CompType : nullptr;
    Cardinal bits = 0;
    bool bad = false;
    for (;;) {
        const QString name = ReadStr();
        if (name.isEmpty())
            break;
        const Integer v = comp ? GetEnumValue(comp, name) : -1;
        if (v < 0 || v > 31)
            bad = true; // the rest of the set is read before the error, so the stream stays in step
        else
            bits |= Cardinal(1) << v;
    }
    if (bad)
        PropValueError();
    return static_cast<Integer>(bits);
}

void TReader::ReadPropValue(TPersistent *Instance, PPropInfo PropInfo) {
    const TTypeKind kind = PropInfo->PropType ? PropInfo->PropType->Kind : tkUnknown;
    const TValueType next = NextValue();
    // The value's kind is checked before it is read, so a mismatch is skipped whole and reading can go on.
    auto mismatch = [&] {
        SkipValue();
        PropValueError();
    };
    // Class-typed properties pass without a setter, because a collection is filled in place.
    if (!PropInfo->SetProc && kind != tkClass) {
        SkipValue();
        throw EReadError(QStringLiteral("Property is read-only"));
    }
    switch (kind) {
    case tkInteger:
        // A name such as "clRed" goes through the converter registered for the property's type;
        // without one the value is invalid.
        if (next == vaIdent) {
            const QString ident = ReadIdent();
            Integer v = 0;
            TIdentToInt toInt = FindIdentToInt(PropInfo->PropType);
            if (!toInt || !toInt(ident, v))
                PropValueError();
            SetOrdProp(Instance, PropInfo, v);
        } else if (IsIntTag(next)) {
            const Int64 v = ReadInt64();
            const TTypeData *d = GetTypeData(PropInfo->PropType);
            // An unsigned 32-bit property takes 0 to 4294967295, the others the signed range, so
            // 3000000000 is valid only for the former.
            if (d && d->OrdType == otULong ? (v < 0 || v > 0xFFFFFFFFLL)
                                           : (v < std::numeric_limits<Integer>::min() ||
                                              v > std::numeric_limits<Integer>::max()))
                PropValueError();
            SetOrdProp(Instance, PropInfo, v);
        } else {
            mismatch();
        }
        return;
    case tkChar:
    case tkWChar:
        if (!IsStringTag(next) && !IsIntTag(next))
            mismatch();
        // A character may be stored as its code or as a string of exactly one character.
        if (IsIntTag(next))
            SetOrdProp(Instance, PropInfo, ReadInt64());
        else
            SetOrdProp(Instance, PropInfo, ReadChar().unicode());
        return;
    case tkEnumeration: {
        if (!IsIdentTag(next))
            mismatch();
        const Integer v = GetEnumValue(PropInfo->PropType, ReadIdent());
        if (v < 0)
            PropValueError();
        SetOrdProp(Instance, PropInfo, v);
        return;
    }
    case tkSet:
        if (next != vaSet)
            mismatch();
        ReadValue();
        // Made unsigned again, so that a set containing member 31 is not passed on as a negative
        // number.
        SetOrdProp(Instance, PropInfo, static_cast<Cardinal>(ReadSet(PropInfo->PropType)));
        return;
    case tkFloat:
        if (!IsFloatTag(next))
            mismatch();
        SetFloatProp(Instance, PropInfo, ReadFloat());
        return;
    case tkString:
    case tkLString:
    case tkWString:
        if (!IsStringTag(next))
            mismatch();
        SetStrProp(Instance, PropInfo, ReadString());
        return;
    case tkInt64:
        if (!IsIntTag(next))
            mismatch();
        SetInt64Prop(Instance, PropInfo, ReadInt64());
        return;
    case tkVariant:
        SetVariantProp(Instance, PropInfo, ReadVariant());
        return;
    case tkMethod:
        // nil clears the handler explicitly; a stream needs this to undo one inherited from an
        // ancestor.
        if (next == vaNil) {
            ReadValue();
            SetMethodProp(Instance, PropInfo, TMethod{});
            return;
        }
        if (next != vaIdent)
            mismatch();
        {
            // The name is looked up from the root and not from the instance. A result without code
            // leaves the property as it was.
            const TMethod m = FindMethodInstance(FRoot, ReadIdent());
            if (m.Code)
                SetMethodProp(Instance, PropInfo, m);
        }
        return;
    case tkClass:
        if (next == vaNil) {
            ReadValue();
            if (!PropInfo->SetProc)
                throw EReadError(QStringLiteral("Property is read-only"));
            SetObjectProp(Instance, PropInfo, nullptr);
            return;
        }
        if (next == vaCollection) {
            // The existing collection object is filled, so the property needs a getter that
            // returns one, but no setter.
            auto *collection =
                PropInfo->GetProc ? dynamic_cast<TCollection *>(GetObjectProp(Instance, PropInfo)) : nullptr;
            if (!collection)
                mismatch();
            ReadValue();
            ReadCollection(collection);
            return;
        }
        if (next != vaIdent)
            mismatch();
        {
            // Consumed before the read-only check, so that the stream stays in step if that check
            // raises.
            const QString ident = ReadIdent();
            if (!PropInfo->SetProc)
                throw EReadError(QStringLiteral("Property is read-only"));
            // Resolved once everything is read: the component may come later in the stream or in another root.
            FFixups.push_back({Instance, PropInfo, ident});
            // With no ReadData or ReadComponents under way nobody would resolve the list later, so
            // it happens at once.
            if (!FFixupsOwned)
                ResolveFixups();
        }
        return;
    default:
        mismatch();
    }
}

void TReader::ReadCollection(TCollection *Collection) {
    // Collections can hold items with collections of their own, so they share the nesting limit
    // with components.
    BeginNesting();
    Collection->BeginUpdate();
    try {
        // Existing items are dropped only if the stream brings at least one; an empty list leaves
        // them alone.
        if (!EndOfList())
            Collection->Clear();
        while (!EndOfList()) {
            if (IsIntTag(NextValue()))
                ReadInt64(); // the item's order index: items are read in order
            // Added before its properties are read, so hooks on insertion see the item with its
            // initial values.
            TCollectionItem *item = Collection->Add();
            ReadListBegin();
            while (!EndOfList())
                ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    } catch (...) {
        Collection->EndUpdate();
        EndNesting();
        throw;
    }
    Collection->EndUpdate();
    EndNesting();
}

void TReader::DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &, bool) {
    // An object offers its names one after another, and just the one that equals the current
    // property reads. Clearing the name tells ReadProperty that the value was taken.
    if (ReadData && Name.compare(FPropName, Qt::CaseInsensitive) == 0) {
        ReadData(this);
        FPropName.clear();
    }
}

void TReader::DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData, const TStreamProc &, bool) {
    if (!ReadData || Name.compare(FPropName, Qt::CaseInsensitive) != 0)
        return;
    // A value of another kind is skipped whole, which makes the error recoverable again; hence the
    // flag set before raising.
    if (NextValue() != vaBinary) {
        SkipValue();
        FCanHandleExcepts = true;
        PropValueError();
    }
    ReadValue();
    Integer count;
    Read(&count, 4);
    if (count < 0)
        PropValueError();
    QByteArray bytes;
    // The whole block is taken off the stream before the callback sees it. A callback that reads
    // too little or raises cannot put the reader out of step, so errors may be handled from here
    // on.
    ReadBytes(bytes, count);
    TMemoryStream data(bytes);
    FCanHandleExcepts = true;
    ReadData(data);
    FPropName.clear();
}

// ---- TWriter: components ----

void TWriter::SetRoot(TComponent *Value) {
    FRoot = Value;
    FLookupRoot = Value;
}

void TWriter::WriteDescendent(TComponent *ARoot, TComponent *AAncestor) {
    // With an ancestor, only what differs from it is written; with null, values are compared with
    // their declared defaults.
    FRootAncestor = AAncestor;
    FAncestor = AAncestor;
    FRoot = ARoot;
    FLookupRoot = ARoot;
    WriteSignature();
    WriteComponent(ARoot);
}

void TWriter::WriteComponent(TComponent *Component) {
    Component->IncludeState(csWriting);
    try {
        Component->WriteState(this);
    } catch (...) {
        Component->ExcludeState(csWriting);
        throw;
    }
    Component->ExcludeState(csWriting);
}

void TWriter::WriteData(TComponent *Instance) {
    TFilerFlags flags = 0;
    // An inline component is marked so that the reader calls SetInline when it creates one.
    if (Instance->ComponentState().Contains(csInline))
        flags |= ffInline;
    TPersistent *oldAncestor = FAncestor;
    // Below the root, a component of the ancestor with the same name is this one's ancestor.
    if (Instance != FRoot) {
        // The match is by name and exact class. Without one the component is written as new,
        // lacking ffInherited, and the reader creates it instead of looking for an existing one.
        FAncestor = nullptr;
        if (FRootAncestor)
            if (TComponent *a = FRootAncestor->FindComponent(Instance->Name()))
                if (a->ClassType() == Instance->ClassType()) {
                    FAncestor = a;
                    flags |= ffInherited;
                }
    } else if (FRootAncestor) {
        flags |= ffInherited;
    }
    WritePrefix(flags, 0);
    if (flags == 0 && Instance->ClassName().size() >= 0xF0)
        WriteByte(0xF0); // such a length byte would read as a prefix: an empty prefix goes first
    WriteStr(Instance->ClassName());
    WriteStr(Instance->Name());
    // Properties, a zero byte, children and another zero byte: the order ReadDataInner expects.
    WriteProperties(Instance);
    WriteListEnd();
    TComponent *oldRoot = FRoot;
    TComponent *oldLookupRoot = FLookupRoot;
    try {
        if (!FIgnoreChildren) {
            // The children of an inline component are listed with it as their root, and references
            // among them are named from it.
            if (Instance->ComponentState().Contains(csInline)) {
                FRoot = Instance;
                FLookupRoot = Instance;
            }
            Instance->GetChildren([this](TComponent *Child) { WriteComponent(Child); }, FRoot);
        }
    } catch (...) {
        // These fields carry the writer's place in the tree, so they are put back on failure as
        // well as on success.
        FRoot = oldRoot;
        FLookupRoot = oldLookupRoot;
        FAncestor = oldAncestor;
        throw;
    }
    FRoot = oldRoot;
    FLookupRoot = oldLookupRoot;
    FAncestor = oldAncestor;
    WriteListEnd();
}

// Published properties come first, in the order the reader's guessing relies on, then whatever the
// object adds in DefineProperties.
void TWriter::WriteProperties(TPersistent *Instance) {
    for (PPropInfo info : WriteOrder(Instance->ClassType()))
        if (IsStoredProp(Instance, info))
            WriteProperty(Instance, info);
    Instance->DefineProperties(this);
}

// FPropPath is empty or ends in a dot, such as "Font.", so the parts need no separator. They are
// joined in memory only when the direct ASCII route refuses them.
void TWriter::WritePropPath(const QString &Name) {
    if (!WriteAsciiStr(FPropPath, Name))
        WriteStr(FPropPath + Name);
}

QString TWriter::FindMethodName(const TMethod &Method) {
    // Stays empty without a handler, and the event property is then left out of the stream.
    QString name;
    if (OnFindMethodName)
        OnFindMethodName(this, Method, name);
    return name;
}

QString TWriter::ComponentReference(TComponent *Component) const {
    // The spelling depends on where the component stands from FLookupRoot: "Edit1" if owned by it,
    // "Owner" for the root itself, "Form2.Edit1" if it has another named owner, "Form2.Owner" for
    // a component without one. FindNestedComponent understands these paths; an empty result means
    // it cannot be named.
    if (Component->Owner() == FLookupRoot && FLookupRoot)
        return Component->Name();
    if (Component == FLookupRoot)
        return QStringLiteral("Owner");
    if (Component->Owner() && !Component->Owner()->Name().isEmpty() && !Component->Name().isEmpty())
        return Component->Owner()->Name() + QLatin1Char('.') + Component->Name();
    if (!Component->Name().isEmpty())
        return Component->Name() + QStringLiteral(".Owner");
    return QString();
}

void TWriter::WriteProperty(TPersistent *Instance, PPropInfo PropInfo) {
    const TTypeKind kind = PropInfo->PropType ? PropInfo->PropType->Kind : tkUnknown;
    // Without a setter the value could not be read back. Class-typed properties are the exception,
    // as their contents are read in place.
    if (!PropInfo->GetProc || (!PropInfo->SetProc && kind != tkClass))
        return;
    // The ancestor's value decides what counts as default when there is one of a fitting class.
    TPersistent *ancestor =
        FAncestor && PropInfo->DeclaringClass && FAncestor->InheritsFrom(PropInfo->DeclaringClass) ? FAncestor
                                                                                                   : nullptr;
    const QString &name = PropInfo->Name;
    switch (kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
        const Int64 value = GetOrdProp(Instance, PropInfo);
        // NoDefault means that no default was declared, so the property is written whatever its
        // value, unless an ancestor has the same one.
        const bool isDefault = ancestor ? value == GetOrdProp(ancestor, PropInfo)
                                        : PropInfo->Default != NoDefault && value == PropInfo->Default;
        if (isDefault)
            return;
        WritePropPath(name);
        switch (kind) {
        case tkInteger: {
            QString ident;
            // Written by name where the type has a converter that knows the value, as a number
            // otherwise; ReadPropValue takes both.
            TIntToIdent toIdent = FindIntToIdent(PropInfo->PropType);
            if (toIdent && toIdent(static_cast<Integer>(value), ident))
                WriteIdent(ident);
            else
                WriteInteger(value);
            break;
        }
        case tkChar:
            WriteChar(QChar(static_cast<char16_t>(value)));
            break;
        case tkWChar:
            WriteWideString(QString(QChar(static_cast<char16_t>(value))));
            break;
        case tkEnumeration:
            WriteIdent(GetEnumName(PropInfo->PropType, static_cast<Integer>(value)));
            break;
        default: {
            const TTypeData *d = GetTypeData(PropInfo->PropType);
            PTypeInfo comp = d ? d->CompType : nullptr;
            WriteValue(vaSet);
            // Each set bit becomes a member name, and the empty name after the loop ends the set
            // for ReadSet.
            for (int i = 0; i < 32; ++i)
                if (value & (Int64(1) << i))
                    WriteStr(GetEnumName(comp, i));
            WriteStr(QString());
            break;
        }
        }
        return;
    }
    case tkFloat: {
        const Extended value = GetFloatProp(Instance, PropInfo);
        // Zero counts as the default only without an ancestor. If the ancestor has 5 and this
        // instance 0, the zero must be written, or reading would leave the 5.
        if (ancestor ? value == GetFloatProp(ancestor, PropInfo) : value == 0)
            return;
        WritePropPath(name);
        const TTypeData *d = GetTypeData(PropInfo->PropType);
        // The tag follows the declared type to keep its precision; a missing type description
        // counts as extended. ReadFloat accepts each of the forms chosen below.
        const TFloatType ft = d ? d->FloatType : ftExtended;
        if (ft == ftSingle)
            WriteSingle(static_cast<float>(value));
        else if (ft == ftCurr)
            WriteCurrency(value);
        else if (PropInfo->PropType == TypeInfo_TDateTime())
            WriteDate(value);
        else
            WriteFloat(value);
        return;
    }
    case tkString:
    case tkLString:
    case tkWString: {
        const QString value = GetStrProp(Instance, PropInfo);
        if (ancestor ? value == GetStrProp(ancestor, PropInfo) : value.isEmpty())
            return;
        WritePropPath(name);
        if (kind == tkWString)
            WriteWideString(value);
        else
            WriteString(value);
        return;
    }
    case tkInt64: {
        const Int64 value = GetInt64Prop(Instance, PropInfo);
        if (ancestor ? value == GetInt64Prop(ancestor, PropInfo) : value == 0)
            return;
        WritePropPath(name);
        WriteInteger(value);
        return;
    }
    case tkVariant: {
        const Variant value = GetVariantProp(Instance, PropInfo);
        if (ancestor) {
            const Variant old = GetVariantProp(ancestor, PropInfo);
            // Types are compared first, so the number 1 and the text "1" count as different. Empty
            // and null values have nothing further to compare.
            if (old.Type() == value.Type() && (value.IsEmpty() || value.IsNull() || old == value))
                return;
        } else if (value.IsEmpty()) {
            return;
        }
        WritePropPath(name);
        WriteVariant(value);
        return;
    }
    case tkMethod: {
        const TMethod value = GetMethodProp(Instance, PropInfo);
        // The same handler as the ancestor's needs no entry.
        if (ancestor && value == GetMethodProp(ancestor, PropInfo))
            return;
        // A handler with no code, or one nobody can name, counts as unassigned.
        if (!value.Code)
            return;
        const QString methodName = FindMethodName(value);
        if (methodName.isEmpty())
            return;
        WritePropPath(name);
        WriteIdent(methodName);
        return;
    }
    case tkClass: {
        TObject *value = GetObjectProp(Instance, PropInfo);
        if (!value) {
            // nil is worth writing only to undo an object that the ancestor has; otherwise leaving
            // the property out says the same.
            if (ancestor && GetObjectProp(ancestor, PropInfo)) {
                WritePropPath(name);
                WriteValue(vaNil);
            }
            return;
        }
        auto *component = dynamic_cast<TComponent *>(value);
        // An independent component is stored as a reference. A sub-component, like other
        // persistent objects, belongs to its holder and has its contents written further down.
        if (component && !component->ComponentStyle().Contains(csSubComponent)) {
            if (!PropInfo->SetProc)
                return;
            const QString ref = ComponentReference(component);
            if (ref.isEmpty())
                return;
            if (ancestor) {
                // Compared by name, since the ancestor refers to its own components and the
                // pointers differ even when nothing was changed.
                auto *old = dynamic_cast<TComponent *>(GetObjectProp(ancestor, PropInfo));
                if (old && old->Name().compare(component->Name(), Qt::CaseInsensitive) == 0)
                    return;
            }
            WritePropPath(name);
            WriteIdent(ref);
            return;
        }
        auto *persistent = dynamic_cast<TPersistent *>(value);
        if (!persistent)
            return;
        TPersistent *oldAncestor = FAncestor;
        const QString savePath = FPropPath;
        // Extends the path, so that the properties of a Font object appear as "Font.Name" and so
        // on; nested objects keep adding to it.
        FPropPath = FPropPath + name + QLatin1Char('.');
        // The comparison moves along to the ancestor's matching sub-object, or to plain defaults
        // if there is none.
        FAncestor = ancestor ? dynamic_cast<TPersistent *>(GetObjectProp(ancestor, PropInfo)) : nullptr;
        try {
            WriteProperties(persistent);
        } catch (...) {
            FAncestor = oldAncestor;
            FPropPath = savePath;
            throw;
        }
        FAncestor = oldAncestor;
        FPropPath = savePath;
        // Items are written after the collection's own published properties. With an ancestor the
        // whole list is written or none of it; single items are not compared.
        if (auto *collection = dynamic_cast<TCollection *>(persistent)) {
            auto *same = ancestor ? dynamic_cast<TCollection *>(GetObjectProp(ancestor, PropInfo)) : nullptr;
            if (!same || !CollectionsEqual(collection, same)) {
                WritePropPath(name);
                WriteCollection(collection);
            }
        }
        return;
    }
    default:
        return;
    }
}

bool TWriter::CollectionsEqual(TCollection *A, TCollection *B) {
    // Equal when both write the same bytes.
    auto bytes = [this](TCollection *C) {
        TMemoryStream s;
        TWriter w(&s, 4096);
        // The temporary writer needs the same roots and name handler, or references and events
        // would be spelled differently. FlushBuffer must come before Bytes, because the data may
        // still be in the writer's buffer.
        w.FRoot = FRoot;
        w.FLookupRoot = FLookupRoot;
        w.OnFindMethodName = OnFindMethodName;
        w.WriteCollection(C);
        w.FlushBuffer();
        return s.Bytes();
    };
    // The cheap count comparison avoids writing both collections when they cannot match.
    return A->Count() == B->Count() && bytes(A) == bytes(B);
}

void TWriter::WriteCollection(TCollection *Value) {
    TPersistent *oldAncestor = FAncestor;
    const QString savePath = FPropPath;
    // Items are compared with declared defaults, not with the surrounding ancestor, since the
    // reader creates them anew.
    FAncestor = nullptr;
    FPropPath.clear(); // item properties are named from the item
    try {
        WriteValue(vaCollection);
        // A null collection is written as an empty one.
        if (Value)
            for (Integer i = 0; i < Value->Count(); ++i) {
                WriteListBegin();
                WriteProperties(Value->Items(i));
                WriteListEnd();
            }
        WriteListEnd();
    } catch (...) {
        FAncestor = oldAncestor;
        FPropPath = savePath;
        throw;
    }
    FAncestor = oldAncestor;
    FPropPath = savePath;
}

void TWriter::DefineProperty(const QString &Name, const TReaderProc &, const TWriterProc &WriteData, bool HasData) {
    // Without data even the name is left out, so reading will not call the matching callback.
    if (HasData && WriteData) {
        WritePropPath(Name);
        WriteData(this);
    }
}

void TWriter::DefineBinaryProperty(const QString &Name, const TStreamProc &, const TStreamProc &WriteData,
                                   bool HasData) {
    if (!HasData || !WriteData)
        return;
    WritePropPath(Name);
    // Collected in memory first, because the length has to be written ahead of the data.
    TMemoryStream data;
    WriteData(data);
    WriteBinary(static_cast<const char *>(data.Memory()), data.Size());
}

// ---- The component model's streaming bodies ----

void TComponent::ReadState(TReader *Reader) {
    // A component with a parent (a control, a menu item) takes the reader's parent before its properties.
    if (Reader->Parent() && HasParent())
        SetParentComponent(Reader->Parent());
    // ReadData may be called back for each child in turn, since children are read through their
    // own ReadState.
    Reader->ReadData(this);
}

void TComponent::WriteState(TWriter *Writer) { Writer->WriteData(this); }

void DefineStringsProperty(TStrings *Strings, TFiler *Filer) {
    TStrings *self = Strings;
    bool hasData = self->Count() > 0;
    // Against an ancestor only a difference counts. An empty list is then written too if the
    // ancestor has lines, as reading would otherwise keep those.
    if (auto *ancestor = dynamic_cast<TStrings *>(Filer->Ancestor()))
        hasData = !self->Equals(ancestor);
    Filer->DefineProperty(
        QStringLiteral("Strings"),
        [self](TReader *Reader) {
            Reader->ReadListBegin();
            self->BeginUpdate();
            try {
                // The lines replace the old contents. The update bracket around this is closed
                // even when a read fails halfway.
                self->Clear();
                while (!Reader->EndOfList())
                    self->Add(Reader->ReadString());
                Reader->ReadListEnd();
            } catch (...) {
                self->EndUpdate();
                throw;
            }
            self->EndUpdate();
        },
        [self](TWriter *Writer) {
            Writer->WriteListBegin();
            for (Integer i = 0; i < self->Count(); ++i)
                Writer->WriteString(self->Get(i));
            Writer->WriteListEnd();
        },
        hasData);
}

void TStrings::DefineProperties(TFiler *Filer) {
    TPersistent::DefineProperties(Filer);
    DefineStringsProperty(this, Filer);
}

TComponent *TStream::ReadComponent(TComponent *Instance) {
    // When this reader goes, it moves the stream back behind the component, so data that follows
    // can be read next.
    TReader reader(this, 4096);
    return reader.ReadRootComponent(Instance);
}

void TStream::WriteComponent(TComponent *Instance) { WriteDescendent(Instance, nullptr); }

void TStream::WriteDescendent(TComponent *Instance, TComponent *Ancestor) {
    TWriter writer(this, 4096);
    writer.WriteDescendent(Instance, Ancestor);
    // Flushed here because the destructor's own flush swallows errors, and a failed write would go
    // unnoticed.
    writer.FlushBuffer();
}

// ---- Form text helpers ----

TComponent *ReadComponentFromText(const QString &Text, TComponent *Root, const std::function<void(TReader &)> &Setup) {
    // Converted first: a text that does not parse changes nothing.
    TMemoryStream binary(ObjectTextToBinary(Text));
    TReader reader(&binary, 4096);
    // Before the read, so that handlers for classes, methods and errors are in place for the first
    // component.
    if (Setup)
        Setup(reader);
    return reader.ReadRootComponent(Root);
}

QString WriteComponentToText(TComponent *Root, const std::function<void(TWriter &)> &Setup) {
    TMemoryStream binary;
    {
        TWriter writer(&binary, 4096);
        if (Setup)
            Setup(writer);
        writer.WriteRootComponent(Root);
        // The writer's buffer has to reach the memory stream before the conversion below reads it.
        writer.FlushBuffer();
    }
    // Writing left the position at the end; the conversion has to start from the first byte.
    binary.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(binary, text);
    return Cp1251Decode(text.Bytes());
}
