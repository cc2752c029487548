/*
 * Publishes the editor styler's settings as named properties and fills them with one of two
 * presets. The constructor creates the word lists and style objects once. After that the property
 * setters, TSynStyle::Assign and the presets change those same objects in place, so pointers
 * obtained from the getters stay valid for the styler's lifetime. ApplyScriptDefaults and
 * ApplySqlDefaults write straight to the fields and send no change notice, so an editor that is
 * already showing text has to be refreshed by the caller.
 */
#include "ide/ScriptMemoStyler.h"

#include "platform/classes/TypInfoPublish.h"

// The default values repeat the field initialisers in the class. Change both together, or a new
// object will differ from its own declared defaults.
QV_PUBLISHED(TSynStyle) {
    P.Ord("FontColor", TypeInfo_TColor(), &TSynStyle::FontColor, &TSynStyle::FontColor, clBlack);
    P.Ord("BackgroundColor", TypeInfo_TColor(), &TSynStyle::BackgroundColor, &TSynStyle::BackgroundColor, clWindow);
    P.Bool("Bold", &TSynStyle::Bold, &TSynStyle::Bold, false);
    P.Bool("Italic", &TSynStyle::Italic, &TSynStyle::Italic, false);
    P.Bool("Underline", &TSynStyle::Underline, &TSynStyle::Underline, false);
}

// Copies the five attributes from another TSynStyle. Any other source, including null (for which
// dynamic_cast yields null), goes to the base class, so a new attribute has to be added here as
// well as to the property table.
void TSynStyle::Assign(TPersistent *Source) {
    if (auto *s = dynamic_cast<TSynStyle *>(Source)) {
        FontColor = s->FontColor;
        BackgroundColor = s->BackgroundColor;
        Bold = s->Bold;
        Italic = s->Italic;
        Underline = s->Underline;
        return;
    }
    TPersistent::Assign(Source);
}

// The object properties pair a getter with a copying setter, so assigning one never replaces the
// sub-object. StringSTyle and NormalSTyle are published with exactly this capitalisation.
QV_PUBLISHED(TScriptMemoStyler) {
    P.Object("KeyWordList", &TScriptMemoStyler::KeyWordList, &TScriptMemoStyler::SetKeyWordList);
    P.Object("ConstantList", &TScriptMemoStyler::ConstantList, &TScriptMemoStyler::SetConstantList);
    P.Object("HelpStringList", &TScriptMemoStyler::HelpStringList, &TScriptMemoStyler::SetHelpStringList);
    P.Object("KeyWordStyle", &TScriptMemoStyler::KeyWordStyle, &TScriptMemoStyler::SetKeyWordStyle);
    P.Object("ConstantStyle", &TScriptMemoStyler::ConstantStyle, &TScriptMemoStyler::SetConstantStyle);
    P.Object("CommentStyle", &TScriptMemoStyler::CommentStyle, &TScriptMemoStyler::SetCommentStyle);
    P.Object("NumberStyle", &TScriptMemoStyler::NumberStyle, &TScriptMemoStyler::SetNumberStyle);
    P.Object("SymbolStyle", &TScriptMemoStyler::SymbolStyle, &TScriptMemoStyler::SetSymbolStyle);
    P.Object("StringSTyle", &TScriptMemoStyler::StringSTyle, &TScriptMemoStyler::SetStringSTyle);
    P.Object("NormalSTyle", &TScriptMemoStyler::NormalSTyle, &TScriptMemoStyler::SetNormalSTyle);
    P.Object("IllegalSymbolStyle", &TScriptMemoStyler::IllegalSymbolStyle, &TScriptMemoStyler::SetIllegalSymbolStyle);
    P.Ord("BreakPointFontColor", TypeInfo_TColor(), &TScriptMemoStyler::BreakPointFontColor,
          &TScriptMemoStyler::SetBreakPointFontColor, clWhite);
    P.Ord("BreakPointBackgroundColor", TypeInfo_TColor(), &TScriptMemoStyler::BreakPointBackgroundColor,
          &TScriptMemoStyler::SetBreakPointBackgroundColor, clRed);
    P.Str("CommentBlockOpen", &TScriptMemoStyler::CommentBlockOpen, &TScriptMemoStyler::SetCommentBlockOpen);
    P.Str("CommentBlockClose", &TScriptMemoStyler::CommentBlockClose, &TScriptMemoStyler::SetCommentBlockClose);
    P.Str("CommentLine", &TScriptMemoStyler::CommentLine, &TScriptMemoStyler::SetCommentLine);
    // A character is published as an ordinal, hence the default is given as the code of the
    // apostrophe, 39, and not as a QChar.
    P.Ord("StringDefineSmb", TypeInfo_Char(), &TScriptMemoStyler::StringDefineSmb,
          &TScriptMemoStyler::SetStringDefineSmb, Int64('\''));
}

// Every list and style is allocated here, so the getters never return null. Until a preset or
// assigned properties say otherwise, the lists are empty and all eight styles are plain black on
// clWindow.
TScriptMemoStyler::TScriptMemoStyler(TComponent *AOwner)
    : TComponent(AOwner), FKeyWordList(std::make_unique<TStringList>()),
      FConstantList(std::make_unique<TStringList>()), FHelpStringList(std::make_unique<TStringList>()),
      FKeyWordStyle(std::make_unique<TSynStyle>()), FConstantStyle(std::make_unique<TSynStyle>()),
      FCommentStyle(std::make_unique<TSynStyle>()), FNumberStyle(std::make_unique<TSynStyle>()),
      FSymbolStyle(std::make_unique<TSynStyle>()), FStringStyle(std::make_unique<TSynStyle>()),
      FNormalStyle(std::make_unique<TSynStyle>()), FIllegalStyle(std::make_unique<TSynStyle>()) {}

TScriptMemoStyler::~TScriptMemoStyler() = default;

namespace {
// Sets all five attributes, so nothing of an earlier preset survives. Background and underline
// have no parameter: they become clWindow and false for each style.
void SetStyle(TSynStyle *S, TColor Color, bool Bold = false, bool Italic = false) {
    S->FontColor = Color;
    S->BackgroundColor = clWindow;
    S->Bold = Bold;
    S->Italic = Italic;
    S->Underline = false;
}
} // namespace

// Can be called repeatedly: each style is overwritten in full and the lists are cleared before
// they are filled.
void TScriptMemoStyler::ApplyScriptDefaults() {
    SetStyle(FKeyWordStyle.get(), clNavy, true);
    SetStyle(FConstantStyle.get(), clPurple);
    SetStyle(FCommentStyle.get(), clGreen, false, true);
    SetStyle(FNumberStyle.get(), clNavy);
    SetStyle(FSymbolStyle.get(), clMaroon);
    SetStyle(FStringStyle.get(), clTeal);
    SetStyle(FNormalStyle.get(), clBlack);
    SetStyle(FIllegalStyle.get(), clRed);
    FBreakPointFontColor = clWhite;
    FBreakPointBackgroundColor = clRed;
    FCommentBlockOpen = QStringLiteral("{");
    FCommentBlockClose = QStringLiteral("}");
    FCommentLine = QStringLiteral("//");
    FStringDefineSmb = QLatin1Char('\'');
    // Without the Clear, a second call would append the same words to those already there.
    FKeyWordList->Clear();
    for (const char *w : {"function", "procedure", "begin", "end", "while", "for", "do", "if", "then", "in", "class",
                          "var", "string", "inherited", "else", "repeat", "until", "uses"})
        FKeyWordList->Add(QString::fromLatin1(w));
    // The constant list is left empty on purpose of this preset's data: ConstantStyle gets a
    // colour, but no words are supplied for it.
    FConstantList->Clear();
    FHelpStringList->Clear();
    for (const char *w : {"Application", "Integer;", "var", "procedure", "function", "MessageBox(,,MB_OK);", "begin",
                          "end;", "CreateForm(Application, '');", "CreateDM(Application, '');"})
        FHelpStringList->Add(QString::fromLatin1(w));
}

// Sets styles, breakpoint colours and delimiters, but leaves the three word lists as they are.
// Whatever they held before the call stays, so the SQL words are the caller's to supply.
void TScriptMemoStyler::ApplySqlDefaults() {
    SetStyle(FKeyWordStyle.get(), clBlue);
    SetStyle(FConstantStyle.get(), clBlack);
    SetStyle(FCommentStyle.get(), clGreen, false, true);
    SetStyle(FNumberStyle.get(), clBlack);
    SetStyle(FSymbolStyle.get(), clBlack);
    SetStyle(FStringStyle.get(), clGreen);
    SetStyle(FNormalStyle.get(), clBlack);
    SetStyle(FIllegalStyle.get(), clRed);
    FBreakPointFontColor = clWhite;
    FBreakPointBackgroundColor = clRed;
    // Both block delimiters are exactly two characters long, the most that the property setters
    // would keep.
    FCommentBlockOpen = QStringLiteral("/*");
    FCommentBlockClose = QStringLiteral("*/");
    FCommentLine = QStringLiteral("--");
    FStringDefineSmb = QLatin1Char('\'');
}

// Registers the component class alone; its TSynStyle objects are created by its constructor.
void RegisterScriptMemoStylerClasses() { RegisterClass(TScriptMemoStyler::ClassInfo()); }
