// The designed form and the component clipboard.
#include "designer/DesignForm.h"

#include "designer/FormDesignr.h"
#include "platform/classes/Filer.h"
#include "platform/classes/ObjectText.h"
#include "platform/rtl/Cp1251.h"
#include "platform/vcl/Clipbrd.h"

#include <cstring>

// Moves components between a designed form and the clipboard, with copy and paste as mirror
// images. Copying writes each selected component with its own signature and closes the list with a
// zero byte; that stream then goes out in binary and, converted, as text. Pasting turns whichever
// format is present back into the same zero-terminated list and feeds it to a reader, whose
// callbacks rename clashing components, restore handler names and refuse forms and data modules.
// The paste owner and selection are held in members only while a paste runs, because the callbacks
// need them.
QV_CLASS_IMPL(TDesForm)

Word ComponentsClipboardFormat() {
    // Registration happens on the first call only; later calls return the stored number.
    static const Word format = RegisterClipboardFormat(QStringLiteral("Qorvex Designer Components"));
    return format;
}

TDesForm::TDesForm(TComponent *AOwner) : TForm(AOwner, 0) {}

TDesForm::~TDesForm() = default;

// The design state is set before the designer, and DetachHook undoes the two in the opposite
// order. A null Hook still puts the form into design state, only without a designer.
void TDesForm::AttachHook(TDesignerHook *Hook) {
    SetDesigning(true, true);
    SetDesigner(Hook);
    if (Hook)
        Hook->SetHookedForm(this);
}

void TDesForm::DetachHook() {
    SetDesigner(nullptr);
    SetDesigning(false, true);
}

void TDesForm::CopyComponents(const TSelectionList &Selection) {
    if (!Selection)
        return;
    // The writer lives in an inner scope so that its buffered bytes have reached the stream before
    // the stream goes to the clipboard.
    TMemoryStream stream;
    {
        TWriter writer(&stream, 1024);
        writer.OnFindMethodName = [](TWriter *, const TMethod &Method, QString &Name) {
            Name = DesignMethodName(Method);
        };
        writer.SetRoot(this);
        for (Integer i = 0; i < Selection->Count(); ++i) {
            auto *c = dynamic_cast<TComponent *>(Selection->Items(i));
            // A selection can also hold collection items, which are not components and are
            // skipped.
            if (!c)
                continue;
            writer.WriteSignature();
            writer.WriteComponent(c);
        }
        // The zero byte ends the list for both the reader and WriteClipboardComponents. A
        // selection without components gives a stream of just this byte.
        writer.WriteByte(0);
    }
    WriteClipboardComponents(stream);
}

// Called by the reader for each name it is about to set. A free name is kept; a taken one,
// compared without regard to case, is replaced. If Button1 exists, a pasted TButton asks the
// designer for a unique name based on "Button", the class name without its first letter. Component
// itself is left out of the comparison.
void TDesForm::RenameOnPaste(TComponent *Component, QString &Name) {
    if (!FPasteOwner || Name.isEmpty())
        return;
    bool taken = false;
    for (Integer i = 0; !taken && i < FPasteOwner->ComponentCount(); ++i)
        taken = FPasteOwner->Components(i) != Component &&
                FPasteOwner->Components(i)->Name().compare(Name, Qt::CaseInsensitive) == 0;
    if (taken && Designer())
        Name = Designer()->MakeUniqueName(Component->ClassName().mid(1));
}

void TDesForm::AddPasted(TComponent *Component) {
    if (FPasteSelection)
        FPasteSelection->Add(Component);
}

void TDesForm::PasteComponents(TComponent *Owner, TComponent *Parent, const TSelectionList &Selection) {
    FPasteOwner = Owner;
    FPasteSelection = Selection;
    // Clears the paste state on every way out, including an exception from the clipboard or the
    // reader, so no stale owner or selection outlives the call.
    struct TReset {
        TDesForm *F;
        ~TReset() {
            F->FPasteOwner = nullptr;
            F->FPasteSelection.reset();
        }
    } reset{this};
    std::unique_ptr<TMemoryStream> stream = ReadClipboardComponents();
    TReader reader(stream.get(), 1024);
    reader.OnSetName = [this](TReader *, TComponent *Component, QString &Name) { RenameOnPaste(Component, Name); };
    // Handler names become designed method values, so no compiled method has to exist for them.
    reader.OnFindMethodInstance = [](TReader *, const QString &MethodName, TMethod &Method, bool &Error) {
        Method = DesignMethod(MethodName);
        Error = false;
    };
    // A form or a data module is a module, not a component to put on one: refused like an unknown class.
    reader.OnFindComponentClass = [](TReader *, const QString &, TClass &ComponentClass) {
        if (ComponentClass && (ComponentClass->InheritsFrom(TCustomForm::ClassInfo()) ||
                               ComponentClass->InheritsFrom(TDataModule::ClassInfo())))
            ComponentClass = nullptr;
    };
    reader.ReadComponents(Owner, Parent, [this](TComponent *C) { AddPasted(C); });
}

bool TDesForm::ClipboardHasComponents() {
    // Clipboard access can raise, for instance when another program holds it open; that counts as
    // having no components.
    try {
        TClipboard *cb = Clipboard();
        if (cb->HasFormat(ComponentsClipboardFormat()))
            return true;
        return cb->HasFormat(CF_TEXT) && IsObjectText(cb->GetAsBytes(CF_TEXT));
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
// Seven characters must remain: six for the keyword and one after it, which also keeps word()
// inside the text. "  object X" matches at index 2 with eight left, while a bare "object" has only
// six and fails. The first character that is neither blank nor a keyword's start ends the search.
template <class S> bool ObjectTextStart(const S &Text, qsizetype Len) {
    auto at = [&](qsizetype i) { return QChar(Text[i]).toUpper(); };
    auto word = [&](qsizetype i, const char *W) {
        for (int k = 0; k < 6; ++k)
            if (at(i + k) != QLatin1Char(W[k]))
                return false;
        return true;
    };
    // The keyword must be followed by at least one more character.
    for (qsizetype i = 0; Len - i >= 7; ++i) {
        const QChar c = at(i);
        if (c == u'O' && word(i, "OBJECT"))
            return true;
        if (c == u'I' && word(i, "INLINE"))
            return true;
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        return false;
    }
    return false;
}
} // namespace

bool IsObjectText(const QString &Text) { return ObjectTextStart(Text, Text.size()); }

bool IsObjectText(const QByteArray &Text) {
    // Clipboard text may carry bytes after its terminator, so only the part before the first zero
    // counts. Latin-1 is enough here because the keywords are plain ASCII.
    const qsizetype end = Text.indexOf('\0');
    const QByteArray t = end >= 0 ? Text.left(end) : Text;
    return ObjectTextStart(QString::fromLatin1(t), t.size());
}

bool StreamHasObjectText(TStream &Stream) {
    const Int64 pos = Stream.Position();
    // One byte larger than the read and zeroed first, so the buffer is terminated even after a
    // full 256-byte read.
    char buf[257];
    std::memset(buf, 0, sizeof buf);
    Stream.Read(buf, 256);
    Stream.SetPosition(pos);
    return IsObjectText(QByteArray(buf));
}

std::unique_ptr<TMemoryStream> ReadClipboardComponents() {
    TClipboard *cb = Clipboard();
    auto result = std::make_unique<TMemoryStream>();
    QByteArray bytes;
    bool text = false;
    cb->Open();
    try {
        // The binary format wins when both are present; text is the fallback.
        if (cb->HasFormat(ComponentsClipboardFormat())) {
            bytes = cb->GetAsBytes(ComponentsClipboardFormat());
        } else if (cb->HasFormat(CF_TEXT)) {
            bytes = cb->GetAsBytes(CF_TEXT);
            text = true;
        }
    } catch (...) {
        cb->Close();
        throw;
    }
    cb->Close();
    if (!text) {
        // An empty block becomes a lone end marker, so the reader finds an empty list rather than
        // the end of the stream.
        if (bytes.isEmpty())
            bytes = QByteArray(1, '\0');
        result->Write(bytes.constData(), bytes.size());
        result->SetPosition(0);
        return result;
    }
    // Text: each object text in turn, converted by the bounds-checked conversion that stops where it ends.
    TMemoryStream input(bytes);
    while (StreamHasObjectText(input))
        ObjectTextToBinary(input, *result);
    // Gives converted text the same end marker as the binary format. Text with no object in it
    // leaves only this byte.
    const char zero = 0;
    result->Write(&zero, 1);
    result->SetPosition(0);
    return result;
}

void PutClipboardStream(Word Format, TMemoryStream &Stream) { Clipboard()->SetAsBytes(Format, Stream.Bytes()); }

void WriteClipboardComponents(TMemoryStream &Stream) {
    TClipboard *cb = Clipboard();
    // Both formats are set between one Open and Close. The catch block closes the clipboard before
    // passing an error on, as it would otherwise stay open.
    cb->Open();
    try {
        PutClipboardStream(ComponentsClipboardFormat(), Stream);
        Stream.SetPosition(0);
        TMemoryStream text;
        while (Stream.Position() < Stream.Size()) {
            // Looks one byte ahead: zero is the end marker, anything else starts the next
            // component's signature, so the position steps back before the conversion reads it.
            char next = 0;
            Stream.Read(&next, 1);
            if (next == 0)
                break;
            Stream.SetPosition(Stream.Position() - 1);
            ObjectBinaryToText(Stream, text);
        }
        // The text ends where a C string does; the system clipboard keeps the terminator implicit.
        cb->SetAsText(Cp1251Decode(text.Bytes()));
    } catch (...) {
        cb->Close();
        throw;
    }
    cb->Close();
}
