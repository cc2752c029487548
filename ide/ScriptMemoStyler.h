/*
 * Declares two classes that work as owner and parts: the styler holds its lists and styles through
 * unique_ptr and lends them out as plain pointers. Setters for lists and styles copy the contents
 * of their argument, while colours and delimiters are stored as values. None of the inline setters
 * raises a change event, so whoever draws with these settings reads them afresh when painting.
 */
#pragma once
// Highlighting settings of the code editor: one style per token class, the word lists, the comment and string
// delimiters and the breakpoint-line colours. One styler is shared by every editor that shows script text.
#include "platform/classes/Classes.h"
#include "platform/classes/Colors.h"

#include <memory>

// Text attributes of one token class. The fields are public and written directly, without
// notification; the initialisers make a new style plain black on clWindow.
class TSynStyle : public TPersistent {
    QV_OBJECT(TSynStyle, TPersistent)
public:
    TSynStyle() = default;
    void Assign(TPersistent *Source) override;

    TColor FontColor = clBlack;
    TColor BackgroundColor = clWindow;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

// Owns all lists and styles it returns. Callers must not delete them or keep them beyond the
// styler's lifetime.
class TScriptMemoStyler : public TComponent {
    QV_OBJECT(TScriptMemoStyler, TComponent)
public:
    explicit TScriptMemoStyler(TComponent *AOwner);
    ~TScriptMemoStyler() override;

    TStrings *KeyWordList() const { return FKeyWordList.get(); }
    // Copies the strings into the existing list; the caller keeps ownership of V, and a pointer
    // returned earlier by KeyWordList() now shows the new words. The other list setters work the
    // same way.
    void SetKeyWordList(TStrings *V) { FKeyWordList->Assign(V); }
    TStrings *ConstantList() const { return FConstantList.get(); }
    void SetConstantList(TStrings *V) { FConstantList->Assign(V); }
    TStrings *HelpStringList() const { return FHelpStringList.get(); }
    void SetHelpStringList(TStrings *V) { FHelpStringList->Assign(V); }

    TSynStyle *KeyWordStyle() const { return FKeyWordStyle.get(); }
    // Copies attributes into the owned style and does not keep V. The remaining style setters
    // follow the same pattern.
    void SetKeyWordStyle(TSynStyle *V) { FKeyWordStyle->Assign(V); }
    TSynStyle *ConstantStyle() const { return FConstantStyle.get(); }
    void SetConstantStyle(TSynStyle *V) { FConstantStyle->Assign(V); }
    TSynStyle *CommentStyle() const { return FCommentStyle.get(); }
    void SetCommentStyle(TSynStyle *V) { FCommentStyle->Assign(V); }
    TSynStyle *NumberStyle() const { return FNumberStyle.get(); }
    void SetNumberStyle(TSynStyle *V) { FNumberStyle->Assign(V); }
    TSynStyle *SymbolStyle() const { return FSymbolStyle.get(); }
    void SetSymbolStyle(TSynStyle *V) { FSymbolStyle->Assign(V); }
    TSynStyle *StringSTyle() const { return FStringStyle.get(); }
    void SetStringSTyle(TSynStyle *V) { FStringStyle->Assign(V); }
    TSynStyle *NormalSTyle() const { return FNormalStyle.get(); }
    void SetNormalSTyle(TSynStyle *V) { FNormalStyle->Assign(V); }
    TSynStyle *IllegalSymbolStyle() const { return FIllegalStyle.get(); }
    void SetIllegalSymbolStyle(TSynStyle *V) { FIllegalStyle->Assign(V); }

    TColor BreakPointFontColor() const { return FBreakPointFontColor; }
    void SetBreakPointFontColor(TColor V) { FBreakPointFontColor = V; }
    TColor BreakPointBackgroundColor() const { return FBreakPointBackgroundColor; }
    void SetBreakPointBackgroundColor(TColor V) { FBreakPointBackgroundColor = V; }

    // Kept to their first two characters.
    QString CommentBlockOpen() const { return FCommentBlockOpen; }
    // left(2) accepts shorter input unchanged: "{" stays "{", "(*" stays "(*", "<!--" becomes
    // "<!", and an empty string stays empty.
    void SetCommentBlockOpen(const QString &V) { FCommentBlockOpen = V.left(2); }
    QString CommentBlockClose() const { return FCommentBlockClose; }
    void SetCommentBlockClose(const QString &V) { FCommentBlockClose = V.left(2); }
    QString CommentLine() const { return FCommentLine; }
    // Unlike the block delimiters, this one is stored at full length.
    void SetCommentLine(const QString &V) { FCommentLine = V; }
    QChar StringDefineSmb() const { return FStringDefineSmb; }
    void SetStringDefineSmb(QChar V) { FStringDefineSmb = V; }

    // The settings of the designer's script styler (styles, keywords, snippets).
    void ApplyScriptDefaults();
    // The settings of the SQL editor's styler.
    void ApplySqlDefaults();

private:
    // Created in the constructor and never reseated by the methods here, which is what lets the
    // getters return raw pointers.
    std::unique_ptr<TStringList> FKeyWordList, FConstantList, FHelpStringList;
    std::unique_ptr<TSynStyle> FKeyWordStyle, FConstantStyle, FCommentStyle, FNumberStyle, FSymbolStyle,
        FStringStyle, FNormalStyle, FIllegalStyle;
    TColor FBreakPointFontColor = clWhite;
    TColor FBreakPointBackgroundColor = clRed;
    // These initial delimiters and the breakpoint colours above equal those of
    // ApplyScriptDefaults, so a styler with no preset applied already has the script delimiters.
    QString FCommentBlockOpen = QStringLiteral("{");
    QString FCommentBlockClose = QStringLiteral("}");
    QString FCommentLine = QStringLiteral("//");
    QChar FStringDefineSmb = QLatin1Char('\'');
};

void RegisterScriptMemoStylerClasses();
