// The stream classes of the classes module. Scripts have no untyped buffers: Read and Write move bytes through a
// string, one character per byte in CP1251, as the class library's scripts always did.
#include "platform/scriptlib/ScriptClasses.h"

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Cp1251.h"

#include <algorithm>

namespace {

// A byte count from a script: negative counts move nothing; a count is never more than the bytes at hand.
Int64 byteCount(const TfsValue &v, Int64 available) { return std::clamp<Int64>(v.AsInt64(), 0, available); }

// Checks the origin in 64 bits before the cast, so a number outside soBeginning to soEnd raises
// EStreamError and never becomes an enumeration value that TStream does not know.
TSeekOrigin seekOrigin(const TfsValue &v) {
    const Int64 o = v.AsInt64();
    if (o < soBeginning || o > soEnd)
        throw EStreamError(QStringLiteral("Invalid seek origin %1").arg(o));
    return static_cast<TSeekOrigin>(o);
}

// Handles the constructors and methods of all the stream classes, told apart by upper-case name.
// Parameters are read by position, so their order must match the declarations in
// fsRegisterStreamClasses.
TfsValue callStream(void *inst, TfsClassId cls, const QString &name, TfsParams &p) {
    // Construction comes before inst is used, as there is no stream yet and cls alone says what to
    // build. The new object is handed to the script; nothing here keeps or frees it.
    if (name == QLatin1String("CREATE")) {
        // TFileStream.Create(FileName, Mode), TStringStream.Create(Text), TMemoryStream.Create.
        if (cls == TFileStream::ClassInfo())
            return fsObjectValue(new TFileStream(p[0].AsString(), static_cast<Word>(p[1].AsInt64())));
        if (cls == TStringStream::ClassInfo())
            return fsObjectValue(new TStringStream(p.Count() > 0 ? p[0].AsString() : QString()));
        // Other classes are created from their class reference without arguments; a missing
        // reference or a class that yields no instance raises an error.
        TClass k = static_cast<TClass>(cls);
        TObject *o = k ? NewObject(k) : nullptr;
        if (!o)
            throw EInvalidOperation(QStringLiteral("Cannot create an instance of an abstract class"));
        return fsObjectValue(o);
    }
    TStream *s = fsAs<TStream>(inst);
    if (name == QLatin1String("READ")) {
        // With size 10 and position 7, a request for 100 bytes becomes 3, so a huge count
        // allocates no huge buffer. The max keeps the upper limit at 0 when the position lies past
        // the end, since std::clamp needs a limit that is not below its lower one.
        const Int64 n = byteCount(p[1], std::max<Int64>(s->Size() - s->Position(), 0));
        QByteArray buf(static_cast<qsizetype>(n), Qt::Uninitialized);
        const Int64 got = n > 0 ? s->Read(buf.data(), n) : 0;
        // The buffer starts uninitialised, so the part that Read did not fill must be cut off
        // before decoding. The var parameter is then replaced even when nothing was read, leaving
        // an empty string.
        buf.truncate(static_cast<qsizetype>(got));
        p[0] = TfsValue(Cp1251Decode(buf));
        return TfsValue(got);
    }
    if (name == QLatin1String("WRITE")) {
        // The count applies to encoded bytes. For 'abc', a count of 2 writes ab, 10 writes all
        // three, 0 writes nothing and the default -1 writes everything.
        const QByteArray bytes = Cp1251Encode(p[0].AsString());
        // Without a count (or a negative one) the whole string is written.
        const Int64 n = p.Count() > 1 && p[1].AsInt64() >= 0 ? byteCount(p[1], bytes.size()) : bytes.size();
        return TfsValue(n > 0 ? s->Write(bytes.constData(), n) : Int64(0));
    }
    if (name == QLatin1String("SEEK"))
        return TfsValue(s->Seek(p[0].AsInt64(), seekOrigin(p[1])));
    if (name == QLatin1String("COPYFROM")) {
        TStream *src = fsAs<TStream>(p[0].AsObject());
        // Only negative counts are refused here; zero is passed on, and its meaning is left to
        // TStream::CopyFrom.
        const Int64 n = p[1].AsInt64();
        if (n < 0)
            throw EReadError(QStringLiteral("Stream read error"));
        return TfsValue(s->CopyFrom(src, n));
    }
    // These names are procedures, so they fall through to the empty result at the end. A string
    // stream may enter this block as well as the next one, which is why an unmatched name must not
    // return here.
    if (auto *m = dynamic_cast<TMemoryStream *>(s)) {
        if (name == QLatin1String("CLEAR"))
            m->Clear();
        else if (name == QLatin1String("LOADFROMSTREAM"))
            m->LoadFromStream(fsAs<TStream>(p[0].AsObject()));
        else if (name == QLatin1String("SAVETOSTREAM"))
            m->SaveToStream(fsAs<TStream>(p[0].AsObject()));
        else if (name == QLatin1String("LOADFROMFILE"))
            m->LoadFromFile(p[0].AsString());
        else if (name == QLatin1String("SAVETOFILE"))
            m->SaveToFile(p[0].AsString());
    }
    if (auto *t = dynamic_cast<TStringStream *>(s)) {
        // A negative count reads as 0; unlike in Read, the upper limit is left to the stream
        // itself.
        if (name == QLatin1String("READSTRING"))
            return TfsValue(t->ReadString(std::max<Int64>(p[0].AsInt64(), 0)));
        if (name == QLatin1String("WRITESTRING"))
            t->WriteString(p[0].AsString());
    }
    return TfsValue();
}

TfsValue getStream(void *inst, TfsClassId, const QString &name) {
    TStream *s = fsAs<TStream>(inst);
    if (name == QLatin1String("POSITION"))
        return TfsValue(s->Position());
    if (name == QLatin1String("SIZE"))
        return TfsValue(s->Size());
    // DataString and FileName are registered only on the classes that have them, so inst can be
    // taken as that class without a check of its kind.
    if (name == QLatin1String("DATASTRING"))
        return TfsValue(fsAs<TStringStream>(inst)->DataString());
    if (name == QLatin1String("FILENAME"))
        return TfsValue(fsAs<TFileStream>(inst)->FileName());
    return TfsValue();
}

void setStream(void *inst, TfsClassId, const QString &name, const TfsValue &v) {
    TStream *s = fsAs<TStream>(inst);
    if (name == QLatin1String("POSITION"))
        s->SetPosition(v.AsInt64());
    else if (name == QLatin1String("SIZE")) {
        // Refused before SetSize is called, so the stream keeps its size and contents when the
        // script passes a negative number.
        if (v.AsInt64() < 0)
            throw EStreamError(QStringLiteral("Invalid stream size %1").arg(v.AsInt64()));
        s->SetSize(v.AsInt64());
    }
}

} // namespace

void fsRegisterStreamClasses(TfsScript *g) {
    // Open and share modes are plain integers so that scripts can combine them with or, as in
    // fmOpenRead or fmShareDenyWrite, and pass the result as Mode.
    for (const auto &c : {std::pair{"fmCreate", fmCreate}, {"fmOpenRead", fmOpenRead}, {"fmOpenWrite", fmOpenWrite},
                          {"fmOpenReadWrite", fmOpenReadWrite}, {"fmShareCompat", fmShareCompat},
                          {"fmShareExclusive", fmShareExclusive}, {"fmShareDenyWrite", fmShareDenyWrite},
                          {"fmShareDenyRead", fmShareDenyRead}, {"fmShareDenyNone", fmShareDenyNone},
                          {"soFromBeginning", soFromBeginning}, {"soFromCurrent", soFromCurrent},
                          {"soFromEnd", soFromEnd}})
        g->AddConst(QString::fromLatin1(c.first), QStringLiteral("Integer"), TfsValue(static_cast<Int64>(c.second)));
    // Seek takes its origin as a Word, so it accepts these names as well as the soFrom constants
    // above; both end up in the range check of seekOrigin.
    g->AddEnum(QStringLiteral("TSeekOrigin"), QStringLiteral("soBeginning, soCurrent, soEnd"));
    // Ancestors are registered before descendants, because each class names its ancestor by
    // string. Members are added only if fsAddClass returns a class.
    if (TfsClassVariable *k = fsAddClass(g, TStream::ClassInfo(), QStringLiteral("TObject"))) {
        // The var in this declaration is what lets the handler give the bytes back through its
        // first parameter.
        k->AddMethod(QStringLiteral("function Read(var Buffer: string; Count: Longint): Longint"), callStream);
        k->AddMethod(QStringLiteral("function Write(const Buffer: string; Count: Longint = -1): Longint"),
                     callStream);
        k->AddMethod(QStringLiteral("function Seek(Offset: Int64; Origin: Word): Int64"), callStream);
        k->AddMethod(QStringLiteral("function CopyFrom(Source: TStream; Count: Int64): Int64"), callStream);
        k->AddProperty(QStringLiteral("Position"), QStringLiteral("Int64"), getStream, setStream);
        k->AddProperty(QStringLiteral("Size"), QStringLiteral("Int64"), getStream, setStream);
    }
    if (TfsClassVariable *k = fsAddClass(g, TFileStream::ClassInfo(), QStringLiteral("TStream"))) {
        k->AddConstructor(QStringLiteral("constructor Create(const FileName: string; Mode: Word)"), callStream);
        k->AddProperty(QStringLiteral("FileName"), QStringLiteral("string"), getStream);
    }
    if (TfsClassVariable *k = fsAddClass(g, TMemoryStream::ClassInfo(), QStringLiteral("TStream"))) {
        k->AddConstructor(QStringLiteral("constructor Create"), callStream);
        for (const char *d : {"procedure Clear", "procedure LoadFromStream(Stream: TStream)",
                              "procedure SaveToStream(Stream: TStream)", "procedure LoadFromFile(const FileName: string)",
                              "procedure SaveToFile(const FileName: string)"})
            k->AddMethod(QString::fromLatin1(d), callStream);
    }
    // Stands after TMemoryStream, its script ancestor, so that scripts can also call Clear and the
    // load and save methods on a string stream.
    if (TfsClassVariable *k = fsAddClass(g, TStringStream::ClassInfo(), QStringLiteral("TMemoryStream"))) {
        k->AddConstructor(QStringLiteral("constructor Create(const AString: string = '')"), callStream);
        k->AddMethod(QStringLiteral("function ReadString(Count: Longint): string"), callStream);
        k->AddMethod(QStringLiteral("procedure WriteString(const AString: string)"), callStream);
        k->AddProperty(QStringLiteral("DataString"), QStringLiteral("string"), getStream);
    }
}
