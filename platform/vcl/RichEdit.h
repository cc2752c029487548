#pragma once
// The rich edit over a Qt rich text widget: its text lives in a document of its own (kept while the window is
// recreated), Lines are its plain-text paragraphs, and Lines' files and streams are RTF unless PlainText is set.
#include "platform/vcl/StdCtrls.h"

#include <QTextCursor>

#include <memory>

class QTextDocument;
class QTextEdit;
class QTextCharFormat;
class TCustomRichEdit;

QV_ENUM(TAttributeType, atSelected, atDefaultText)
QV_ENUM(TConsistentAttribute, caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected)
QV_SET(TConsistentAttributes, TConsistentAttribute)
QV_ENUM(TNumberingStyle, nsNone, nsBullet)
QV_ENUM(TSearchType, stWholeWord, stMatchCase)
QV_SET(TSearchTypes, TSearchType)

// Character attributes of the selection (atSelected: what typing uses when nothing is selected) or of the
// control's default text (atDefaultText). Size is in points; Height in pixels.
class TTextAttributes : public TPersistent {
    QV_OBJECT(TTextAttributes, TPersistent)
public:
    explicit TTextAttributes(TCustomRichEdit *AOwner = nullptr, TAttributeType AType = atSelected);
    void Assign(TPersistent *Source) override;
    void AssignTo(TPersistent *Dest) override;

    TFontCharset Charset() const;
    void SetCharset(TFontCharset v);
    TColor Color() const;
    void SetColor(TColor v);
    QString Name() const;
    void SetName(const QString &v);
    TFontPitch Pitch() const;
    void SetPitch(TFontPitch v);
    Integer Size() const;
    void SetSize(Integer v);
    Integer Height() const;
    void SetHeight(Integer v);
    TFontStyles Style() const;
    void SetStyle(TFontStyles v);
    bool Protected() const { return FProtected; }
    void SetProtected(bool v) { FProtected = v; }
    // The attributes that are the same over the whole selection.
    TConsistentAttributes ConsistentAttributes() const;

private:
    QTextCharFormat Format() const;
    void Merge(const QTextCharFormat &F);
    TCustomRichEdit *FRichEdit;
    TAttributeType FType;
    bool FProtected = false;
};

// Paragraph attributes of the paragraphs the selection touches. Indents are in points: FirstIndent of the first
// line from the left edge, LeftIndent of the other lines from the first one, RightIndent from the right edge.
class TParaAttributes : public TPersistent {
    QV_OBJECT(TParaAttributes, TPersistent)
public:
    explicit TParaAttributes(TCustomRichEdit *AOwner = nullptr) : FRichEdit(AOwner) {}
    void Assign(TPersistent *Source) override;

    TAlignment Alignment() const;
    void SetAlignment(TAlignment v);
    Integer FirstIndent() const;
    void SetFirstIndent(Integer v);
    Integer LeftIndent() const;
    void SetLeftIndent(Integer v);
    Integer RightIndent() const;
    void SetRightIndent(Integer v);
    TNumberingStyle Numbering() const;
    void SetNumbering(TNumberingStyle v);
    // Tab stops in points.
    Integer Tab(Byte Index) const;
    void SetTab(Byte Index, Integer v);
    Integer TabCount() const;
    void SetTabCount(Integer v);

private:
    void SetIndents(Integer First, Integer Left);
    TCustomRichEdit *FRichEdit;
};

// Lines of a rich edit: its paragraphs as plain text.
class TRichEditStrings : public TStrings {
    QV_OBJECT(TRichEditStrings, TStrings)
public:
    explicit TRichEditStrings(TCustomRichEdit *AOwner = nullptr) : FRichEdit(AOwner) {}
    Integer Count() const override;
    QString Get(Integer Index) const override;
    void Put(Integer Index, const QString &S) override;
    void Insert(Integer Index, const QString &S) override;
    void Delete(Integer Index) override;
    void Clear() override;
    void SetText(const QString &Value) override;
    // RTF unless the rich edit's PlainText is set (plain text in code page 1251); a text that is not RTF loads as
    // plain text.
    void LoadFromFile(const QString &FileName) override;
    void SaveToFile(const QString &FileName) const override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) const override;

private:
    void LoadBytes(const QByteArray &Bytes);
    QByteArray SaveBytes() const;
    TCustomRichEdit *FRichEdit;
};

class TCustomRichEdit : public TCustomMemo {
    QV_OBJECT(TCustomRichEdit, TCustomMemo)
public:
    explicit TCustomRichEdit(TComponent *AOwner);
    ~TCustomRichEdit() override;

    TStrings *Lines() const;
    void SetLines(TStrings *v);
    TTextAttributes *SelAttributes() const { return FSelAttributes.get(); }
    void SetSelAttributes(TTextAttributes *v) { FSelAttributes->Assign(v); }
    TTextAttributes *DefAttributes() const { return FDefAttributes.get(); }
    void SetDefAttributes(TTextAttributes *v) { FDefAttributes->Assign(v); }
    TParaAttributes *Paragraph() const { return FParagraph.get(); }
    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool v);
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool v);
    void SetHideSelection(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool Modified() const;
    void SetModified(bool v);
    void SelectAll();

    Integer SelStart() const override;
    void SetSelStart(Integer v) override;
    Integer SelLength() const override;
    void SetSelLength(Integer v) override;
    // Paragraph breaks are "\r" (one character each, as SelStart counts them).
    QString SelText() const override;
    void SetSelText(const QString &v);
    Integer GetSelTextBuf(QChar *Buffer, Integer BufSize) const;

    // The position of SearchStr within [StartPos, StartPos + Length), or -1.
    Integer FindText(const QString &SearchStr, Integer StartPos, Integer Length, TSearchTypes Options) const;
    // Prints the text as one document named Caption; without a printer it prints nothing.
    virtual void Print(const QString &Caption);

    TNotifyEvent OnSelectionChange;
    virtual void SelectionChange();

    QWidget *CreateWidget(const TCreateParams &Params) override;
    void DestroyWnd() override;
    void Dispatch(TMessage &M) override;
    void DefaultHandler(TMessage &M) override;

    // The model (for the attribute classes, the RTF streams and the data-aware descendant).
    QTextDocument *Document() const { return FDocument.get(); }
    QTextCursor TextCursor() const;
    void SetTextCursor(const QTextCursor &C);
    // A change made by the program: no OnChange.
    template <class F> void Programmatic(F &&Fn) {
        const bool was = FSyncing;
        FSyncing = true;
        Fn();
        FSyncing = was;
    }
    bool Syncing() const { return FSyncing; }

    // The text is the document's, window or not.
    QString GetText() const override;

protected:
    void SetText_(const QString &v) override;
    void SetNativeText(const QString &v) override;
    QString NativeText() const override;
    void ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) override;
    QTextEdit *RichWidget() const;
    void ApplyDefaultFont();

    std::unique_ptr<QTextDocument> FDocument;
    QTextCursor FCursor;
    std::unique_ptr<TRichEditStrings> FRichLines;
    std::unique_ptr<TTextAttributes> FSelAttributes, FDefAttributes;
    std::unique_ptr<TParaAttributes> FParagraph;
    bool FPlainText = false, FHideScrollBars = true;
    TColor FDefColor = clWindowText;
    friend class TTextAttributes;
};

class TRichEdit : public TCustomRichEdit {
    QV_OBJECT(TRichEdit, TCustomRichEdit)
public:
    explicit TRichEdit(TComponent *AOwner) : TCustomRichEdit(AOwner) {}
};

void RegisterRichEditClasses();
