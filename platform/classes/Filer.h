#pragma once
// The binary component stream: value types, the filer base, and the reader and writer of its values.
#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variants.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// Value-type tags of the binary component format; 0 ends a list and can never start an object.
enum TValueType : Byte {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5, // 10 bytes: an 80-bit extended float, little-endian
    vaString = 6,   // length byte + CP1251 bytes
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10, // 32-bit length + bytes
    vaSet = 11,
    vaLString = 12, // 32-bit length + CP1251 bytes
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16, // 64-bit integer, the value times 10000
    vaDate = 17,     // 8-byte double
    vaWString = 18,  // 32-bit count + UTF-16 code units
    vaInt64 = 19,
    vaUTF8String = 20, // 32-bit length + UTF-8 bytes
};
constexpr int vaMaxValue = vaUTF8String;

// Prefix flags of an object header; the prefix byte is 0xF0 | flags, so it can never be 0.
enum TFilerFlag : Byte { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
using TFilerFlags = Byte;

// "TPF0" as it lies in the stream.
constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};


using TReaderProc = std::function<void(TReader *)>;
using TWriterProc = std::function<void(TWriter *)>;
using TStreamProc = std::function<void(TStream &)>;

class TFiler {
public:
    // BufSize is the size of the filer's own buffer over the stream.
    TFiler(TStream *Stream, Integer BufSize);
    virtual ~TFiler();
    TFiler(const TFiler &) = delete;
    TFiler &operator=(const TFiler &) = delete;

    TStream *Stream() const { return FStream; }

    // The component being read or written as a whole; references are named relative to LookupRoot.
    TComponent *Root() const { return FRoot; }
    virtual void SetRoot(TComponent *Value) { FRoot = Value; }
    TComponent *LookupRoot() const { return FLookupRoot; }
    // Writing: values equal to the ancestor's are left out (nullptr: defaults decide).
    TPersistent *Ancestor() const { return FAncestor; }
    void SetAncestor(TPersistent *Value) { FAncestor = Value; }
    bool IgnoreChildren() const { return FIgnoreChildren; }
    void SetIgnoreChildren(bool Value) { FIgnoreChildren = Value; }

    // Properties a class streams itself (from DefineProperties). Reading calls ReadData when Name is the property
    // being read; writing calls WriteData when HasData.
    virtual void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                                bool HasData) = 0;
    virtual void DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData, const TStreamProc &WriteData,
                                      bool HasData) = 0;

protected:
    TStream *FStream;
    QByteArray FBuffer;
    Integer FBufSize;
    Integer FBufPos = 0;
    Integer FBufEnd = 0;
    TComponent *FRoot = nullptr;
    TComponent *FLookupRoot = nullptr;
    TPersistent *FAncestor = nullptr;
    bool FIgnoreChildren = false;
};

// Reader events. Error: set to false when the handler has dealt with the name.
using TFindMethodEvent = std::function<void(TReader *Reader, const QString &MethodName, void *&Address, bool &Error)>;
using TFindMethodInstanceEvent =
    std::function<void(TReader *Reader, const QString &MethodName, TMethod &Method, bool &Error)>;
using TSetNameEvent = std::function<void(TReader *Reader, TComponent *Component, QString &Name)>;
// Handled: set to true to skip what failed and read on.
using TReaderError = std::function<void(TReader *Reader, const QString &Message, bool &Handled)>;
using TFindComponentClassEvent = std::function<void(TReader *Reader, const QString &ClassName, TClass &ComponentClass)>;
using TCreateComponentEvent = std::function<void(TReader *Reader, TClass ComponentClass, TComponent *&Component)>;
using TReadComponentsProc = std::function<void(TComponent *Component)>;
// Writer event: Name starts empty; an empty result means the method is not written.
using TFindMethodNameEvent = std::function<void(TWriter *Writer, const TMethod &Method, QString &Name)>;

// Reads the values of the binary component format. A malformed or truncated stream raises EReadError.
class TReader : public TFiler {
public:
    TReader(TStream *Stream, Integer BufSize);
    // Puts the stream's position right after the last byte consumed.
    ~TReader() override;

    void Read(void *Buf, Int64 Count);
    TValueType ReadValue();
    TValueType NextValue();
    void CheckValue(TValueType Value);
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    void ReadSignature();
    void ReadPrefix(TFilerFlags &Flags, Integer &AChildPos);

    // Any integer tag, range-checked into 32 bits.
    Integer ReadInteger();
    Int64 ReadInt64();
    Extended ReadFloat();
    float ReadSingle();
    Currency ReadCurrency();
    TDateTime ReadDate();
    bool ReadBoolean();
    QChar ReadChar();
    // A short string (length byte + bytes): names of classes, components and properties.
    QString ReadStr();
    // Any string tag, decoded.
    QString ReadString();
    QString ReadWideString();
    // vaIdent and the named constants: False, True, nil, Null.
    QString ReadIdent();
    // nil: Unassigned, Null, integers, floats, strings (wide: varOleStr), booleans.
    Variant ReadVariant();
    void SkipValue();

    // Raw forms for the text conversion: bytes without decoding.
    QByteArray ReadStrBytes();
    Byte ReadByte();
    // Count bytes, read in pieces (a corrupt length fails at the end of the data, not at the allocation).
    void ReadBytes(QByteArray &Out, Int64 Count);
    Int64 ReadIntegerValue(TValueType Type);

    // Reading position in the stream, counting what the buffer has consumed.
    Int64 Position() const;

    // ---- Components ----

    // Reads signature and root. Root nil: the root is created from its class; otherwise the stream is read into
    // Root (its class name in the stream is not checked). A root in design state keeps its name; any other takes
    // the stream's name, made unique among the global roots ("_" and the smallest free number).
    TComponent *ReadRootComponent(TComponent *Root);
    // One component (prefix, class, name, properties, children) created with Owner and Parent; Component non-nil
    // reads into that one instead.
    TComponent *ReadComponent(TComponent *Component);
    // Signature-and-component pairs until the end-of-list byte, each created with AOwner and AParent (the
    // clipboard); Proc is told of each.
    void ReadComponents(TComponent *AOwner, TComponent *AParent, const TReadComponentsProc &Proc);
    // What a component's ReadState does: its properties, then its children.
    void ReadData(TComponent *Instance);
    // One "path = value" of Instance (dotted paths go through sub-objects).
    void ReadProperty(TPersistent *AInstance);
    void ReadCollection(TCollection *Collection);
    // The whole of one value into a property of Instance.
    void ReadPropValue(TPersistent *Instance, PPropInfo PropInfo);
    void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData, const TStreamProc &WriteData,
                              bool HasData) override;

    TComponent *Owner() const { return FOwner; }
    void SetOwner(TComponent *Value) { FOwner = Value; }
    TComponent *Parent() const { return FParent; }
    void SetParent(TComponent *Value) { FParent = Value; }
    // The last segment of the property path being read.
    const QString &PropName() const { return FPropName; }

    TFindMethodEvent OnFindMethod;
    TFindMethodInstanceEvent OnFindMethodInstance;
    TSetNameEvent OnSetName;
    TReaderError OnError;
    TFindComponentClassEvent OnFindComponentClass;
    TCreateComponentEvent OnCreateComponent;

protected:
    [[noreturn]] void ReadError() const;
    [[noreturn]] void InvalidValue(int Type) const;
    void FillBuffer();

    // Asks OnError; true when the handler chose to read on.
    virtual bool Error(const QString &Message);
    virtual TClass FindComponentClass(const QString &ClassName);
    virtual void *FindMethod(TComponent *ARoot, const QString &MethodName);
    virtual TMethod FindMethodInstance(TComponent *ARoot, const QString &MethodName);
    virtual void SetName(TComponent *Component, QString &Name);

private:
    struct Fixup {
        TPersistent *Instance;
        PPropInfo PropInfo;
        QString Name; // "Component", "Owner", "Module.Component" or a deeper path
    };
    void ReadDataInner(TComponent *Instance);
    PPropInfo LookupProperty(TClass AClass, const QString &Name);
    PPropInfo GuessProperty(TClass AClass, const char *Name, int Len);
    void TrackLoaded(TComponent *Component);
    std::vector<TComponent *> TakeLoaded();
    void SkipComponent(bool SkipHeader);
    void SkipProperties();
    Integer ReadSet(PTypeInfo SetType);
    void ResolveFixups();
    void BeginNesting();
    void EndNesting() { --FNesting; }

    TComponent *FOwner = nullptr;
    TComponent *FParent = nullptr;
    QString FPropName;
    bool FCanHandleExcepts = false;
    bool FFixupsOwned = false;
    int FNesting = 0;
    std::vector<Fixup> FFixups;
    std::vector<TComponent *> FLoaded;
    std::vector<TComponent *> *FCreated = nullptr;
    // Where the next property of a few recently read classes is expected.
    struct TGuess {
        TClass Class = nullptr;
        const std::vector<PPropInfo> *Order = nullptr;
        size_t Next = 0;
    };
    TGuess &GuessFor(TClass AClass);
    TGuess FGuesses[4];
    unsigned FGuessNext = 0;
};

// Writes the values of the binary component format through a buffer; the buffer goes to the stream on destruction
// or FlushBuffer.
class TWriter : public TFiler {
public:
    TWriter(TStream *Stream, Integer BufSize);
    ~TWriter() override;

    void FlushBuffer();
    void Write(const void *Buf, Int64 Count);
    void WriteValue(TValueType Value);
    void WriteListBegin();
    void WriteListEnd();
    void WriteSignature();
    void WritePrefix(TFilerFlags Flags, Integer AChildPos);

    // The shortest integer tag that holds the value.
    void WriteInteger(Int64 Value);
    void WriteFloat(Extended Value);
    void WriteSingle(float Value);
    void WriteCurrency(Currency Value);
    void WriteCurrencyRaw(Int64 Scaled);
    void WriteDate(TDateTime Value);
    void WriteBoolean(bool Value);
    void WriteChar(QChar Value);
    // Short string (names): at most 255 bytes.
    void WriteStr(const QString &Value);
    // vaString/vaLString in CP1251, or vaWString when the text holds a character CP1251 lacks.
    void WriteString(const QString &Value);
    void WriteWideString(const QString &Value);
    // False, True, nil and Null become their own tags.
    void WriteIdent(const QString &Ident);
    // The value's tag by its type; arrays and objects raise EWriteError.
    void WriteVariant(const Variant &Value);

    // Raw forms for the text conversion.
    void WriteStrBytes(const char *Data, Integer Len);
    void WriteStringBytes(const char *Data, Int64 Len);
    void WriteIdentBytes(const char *Data, Integer Len);
    void WriteWideChars(const char16_t *Data, Int64 Count);
    void WriteBinary(const char *Data, Int64 Len);
    void WriteByte(Byte B) {
        if (FBufPos >= FBufSize)
            FlushBuffer();
        FBuffer.data()[FBufPos++] = static_cast<char>(B);
    }

    Int64 Position() const;

    // ---- Components ----

    // Signature and Root (its properties, children through GetChildren) as a descendant of AAncestor (nil: of
    // nothing, every property that differs from its default is written).
    void WriteDescendent(TComponent *ARoot, TComponent *AAncestor);
    void WriteRootComponent(TComponent *ARoot) { WriteDescendent(ARoot, nullptr); }
    // One component relative to the current Root: prefix, class, name, properties, children.
    void WriteComponent(TComponent *Component);
    // What a component's WriteState does.
    void WriteData(TComponent *Instance);
    // Published properties that differ from their default (or the ancestor) and are stored, then DefineProperties.
    void WriteProperties(TPersistent *Instance);
    void WriteProperty(TPersistent *Instance, PPropInfo PropInfo);
    void WriteCollection(TCollection *Value);
    void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData, const TStreamProc &WriteData,
                              bool HasData) override;
    void SetRoot(TComponent *Value) override;

    TFindMethodNameEvent OnFindMethodName;

protected:
    virtual QString FindMethodName(const TMethod &Method);

private:
    void WritePropPath(const QString &Name);
    // A + B as a short string when both are plain ASCII and fit; false (nothing written) otherwise.
    bool WriteAsciiStr(const QString &A, const QString &B);
    bool CollectionsEqual(TCollection *A, TCollection *B);
    // How a component is named from the current lookup root ("" when it cannot be named).
    QString ComponentReference(TComponent *Component) const;

    QString FPropPath;
    TComponent *FRootAncestor = nullptr;
};

// A string list's lines as the defined property "Strings" (a list of strings): what TStrings::DefineProperties
// does, for string-list classes that define more properties of their own.
void DefineStringsProperty(TStrings *Strings, TFiler *Filer);

// Form text <-> a component, for the layers above. Reading converts the whole text first, so a text that does not
// parse leaves Root untouched; Setup can set the reader's or writer's events before the work starts.
TComponent *ReadComponentFromText(const QString &Text, TComponent *Root,
                                  const std::function<void(TReader &)> &Setup = {});
QString WriteComponentToText(TComponent *Root, const std::function<void(TWriter &)> &Setup = {});

// 80-bit extended <-> double, little-endian, as the binary format stores vaExtended.
void DoubleToExtended80(double Value, Byte Out[10]);
double Extended80ToDouble(const Byte In[10]);
