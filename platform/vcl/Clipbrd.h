#pragma once
// The clipboard: text (as code page 1251 can hold it) and registered custom formats, which travel as Qt mime data
// with a text/plain copy beside them.
#include "platform/rtl/Types.h"

#include <QByteArray>
#include <QString>

constexpr Word CF_TEXT = 1;
constexpr Word CF_BITMAP = 2;
constexpr Word CF_UNICODETEXT = 13;

// A number for a named format (0xC000 and up), the same for the same name.
Word RegisterClipboardFormat(const QString &Name);
QString ClipboardFormatName(Word Format);

class TClipboard {
public:
    // Text: characters code page 1251 cannot hold come back as "?".
    QString AsText() const;
    void SetAsText(const QString &Value);
    bool HasFormat(Word Format) const;
    // Bytes of a custom format; setting one keeps the text set in the same Open/Close bracket beside it.
    QByteArray GetAsBytes(Word Format) const;
    void SetAsBytes(Word Format, const QByteArray &Data);
    void Clear();
    // Changes between Open and Close go to the clipboard together.
    void Open();
    void Close();

private:
    void Commit();
    Integer FOpenCount = 0;
    bool FPending = false;
};

TClipboard *Clipboard();
