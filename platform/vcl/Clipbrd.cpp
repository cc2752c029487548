/*
 * Puts text and custom formats on the system clipboard and reads them back through Qt's MIME data.
 * Writes gather in one pending record shared by the process: outside Open and Close each write is
 * committed at once, inside them everything goes out together at the outermost Close. Reads go
 * straight to the system clipboard, so pending data isn't visible until it is committed.
 */
#include "platform/vcl/Clipbrd.h"

#include "platform/rtl/Cp1251.h"
#include "platform/vcl/Forms.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <map>

namespace {
// Keyed by the lower-cased name, which makes registration ignore case.
std::map<QString, Word> &Formats() {
    static std::map<QString, Word> m;
    return m;
}
// The type carries the format's name rather than its number, since numbers depend on the order of
// registration in each process.
QString MimeOf(Word Format) { return QStringLiteral("application/x-qorvex-") + ClipboardFormatName(Format); }

// What Open/Close collects before it goes to the system clipboard.
struct TPending {
    QString Text;
    bool HasText = false;
    std::map<Word, QByteArray> Data;
};
TPending &Pending() {
    static TPending p;
    return p;
}
} // namespace

Word RegisterClipboardFormat(const QString &Name) {
    auto it = Formats().find(Name.toLower());
    if (it != Formats().end())
        return it->second;
    // Entries are never removed, so the size gives a fresh number: the first name gets 0xC000, the
    // third 0xC002.
    Word id = Word(0xC000 + Formats().size());
    Formats()[Name.toLower()] = id;
    return id;
}

QString ClipboardFormatName(Word Format) {
    for (auto &f : Formats())
        if (f.second == Format)
            return f.first;
    // An unregistered format is named by its decimal number, so 8 gives "8".
    return QString::number(Format);
}

TClipboard *Clipboard() {
    static TClipboard c;
    // Qt's clipboard needs an application object, so one is ensured before the caller gets to use
    // it.
    EnsureQtApplication();
    return &c;
}

QString TClipboard::AsText() const {
    const QMimeData *m = QGuiApplication::clipboard()->mimeData();
    if (!m || !m->hasText())
        return QString();
    // The round trip limits the text to what code page 1251 can hold, in line with the CF_TEXT
    // bytes from GetAsBytes.
    return Cp1251Decode(Cp1251Encode(m->text()));
}

void TClipboard::SetAsText(const QString &Value) {
    TPending &p = Pending();
    if (FOpenCount == 0) {
        // Outside Open each write starts afresh, so it replaces the earlier content instead of
        // adding to it.
        p = TPending();
    }
    p.Text = Value;
    p.HasText = true;
    FPending = true;
    if (FOpenCount == 0)
        Commit();
}

bool TClipboard::HasFormat(Word Format) const {
    const QMimeData *m = QGuiApplication::clipboard()->mimeData();
    if (!m)
        return false;
    if (Format == CF_TEXT || Format == CF_UNICODETEXT)
        return m->hasText();
    if (Format == CF_BITMAP)
        return m->hasImage();
    return m->hasFormat(MimeOf(Format));
}

QByteArray TClipboard::GetAsBytes(Word Format) const {
    const QMimeData *m = QGuiApplication::clipboard()->mimeData();
    if (!m)
        return QByteArray();
    if (Format == CF_TEXT)
        return Cp1251Encode(m->text());
    return m->data(MimeOf(Format));
}

void TClipboard::SetAsBytes(Word Format, const QByteArray &Data) {
    TPending &p = Pending();
    if (FOpenCount == 0)
        p = TPending();
    p.Data[Format] = Data;
    FPending = true;
    if (FOpenCount == 0)
        Commit();
}

void TClipboard::Clear() {
    Pending() = TPending();
    QGuiApplication::clipboard()->clear();
}

void TClipboard::Open() {
    // Calls nest; only the outermost Open discards what was pending.
    if (FOpenCount++ == 0) {
        Pending() = TPending();
        FPending = false;
    }
}

void TClipboard::Close() {
    if (FOpenCount == 0)
        return;
    // Without a write since Open, the clipboard keeps its content.
    if (--FOpenCount == 0 && FPending)
        Commit();
}

void TClipboard::Commit() {
    TPending &p = Pending();
    auto *m = new QMimeData;
    if (p.HasText)
        m->setText(p.Text);
    for (auto &d : p.Data)
        m->setData(MimeOf(d.first), d.second);
    // Other programs see text beside a custom format.
    if (!p.HasText && !p.Data.empty())
        m->setText(QString());
    // The clipboard takes ownership of m, so it isn't deleted here.
    QGuiApplication::clipboard()->setMimeData(m);
    FPending = false;
}
