#pragma once
// The common dialogs: files, pictures, font, colour, printing, find and replace. A program-wide answer hook lets
// tests answer every dialog; under the offscreen platform (or with no display) a dialog without a hook is
// cancelled at once and its title written to stderr, so a headless run never blocks.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

#include <functional>

class QDialog;
class QLineEdit;
class QCheckBox;
class QRadioButton;
class QPushButton;
class TCommonDialog;

// The hook sees the dialog before it is shown and answers whether it was accepted; it may set what the user
// would have chosen (FileName, Files, Font, Color, FindText, Options...). A find or replace dialog answered True
// acts as if its button for the options set was pressed (frReplace/frReplaceAll: replace, otherwise find next).
using TCommonDialogAnswerHook = std::function<bool(TCommonDialog *)>;
// Sets the hook (an empty function removes it); returns the previous one.
TCommonDialogAnswerHook SetCommonDialogAnswerHook(TCommonDialogAnswerHook Hook);

// "desc|mask;mask|desc|mask" to Qt's name filters ("desc (mask mask)"), letters of the masks made
// case-insensitive ("*.[xX][mM][dD]").
QStringList FilterToQt(const QString &Filter);
// The masks ("*.xmd;*.txt") of the filter's Index-th pair (1-based).
QString FilterMasks(const QString &Filter, Integer Index);
// A file name (without its folder) against masks separated by ';', letter case ignored.
bool MatchesMask(const QString &FileName, const QString &Masks);

class TCommonDialog : public TComponent {
    QV_OBJECT(TCommonDialog, TComponent)
public:
    explicit TCommonDialog(TComponent *AOwner);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool v) { FCtl3D = v; }
    Integer HelpContext() const { return FHelpContext; }
    void SetHelpContext(Integer v) { FHelpContext = v; }
    TNotifyEvent OnClose, OnShow;
    virtual bool Execute() = 0;

protected:
    // Runs the hook, or reports whether the dialog must be cancelled for want of a display. Answered: the
    // hook's or the headless answer is in Result.
    bool AnsweredWithoutWindow(bool &Result);
    void DoShow();
    void DoClose();
    bool FCtl3D = true;
    Integer FHelpContext = 0;
};

QV_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
        ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware,
        ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
        ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden)
QV_SET(TOpenOptions, TOpenOption)

class TOpenDialog : public TCommonDialog {
    QV_OBJECT(TOpenDialog, TCommonDialog)
public:
    explicit TOpenDialog(TComponent *AOwner);
    ~TOpenDialog() override;
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString &v) { FDefaultExt = v; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }
    TStrings *Files() const;
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &v) { FFilter = v; }
    Integer FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(Integer v) { FFilterIndex = v; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &v) { FInitialDir = v; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions v) { FOptions = v; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &v) { FTitle = v; }
    TCloseQueryEvent OnCanClose;
    TNotifyEvent OnFolderChange, OnSelectionChange, OnTypeChange;
    bool Execute() override;
    virtual bool IsFilterStored() const { return true; }

protected:
    virtual bool IsSave() const { return false; }
    virtual QString DefaultTitle() const;
    // The names chosen, checked against the options and, when they pass, kept as the dialog's choice (Files and
    // FileName); False sends the user back to the dialog.
    bool AcceptNames(QStringList &Names);
    // The dialog's window, run modal once no hook answered.
    bool RunWindow();
    QString WithDefaultExt(const QString &Name) const;
    QString FDefaultExt, FFileName, FFilter, FInitialDir, FTitle;
    Integer FFilterIndex = 1;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
    std::unique_ptr<TStringList> FFiles;
};

class TSaveDialog : public TOpenDialog {
    QV_OBJECT(TSaveDialog, TOpenDialog)
public:
    explicit TSaveDialog(TComponent *AOwner) : TOpenDialog(AOwner) {}

protected:
    bool IsSave() const override { return true; }
    QString DefaultTitle() const override;
};

// The file dialogs with the registered picture formats as their default filter.
class TOpenPictureDialog : public TOpenDialog {
    QV_OBJECT(TOpenPictureDialog, TOpenDialog)
public:
    explicit TOpenPictureDialog(TComponent *AOwner);
    bool IsFilterStored() const override;
};

class TSavePictureDialog : public TSaveDialog {
    QV_OBJECT(TSavePictureDialog, TSaveDialog)
public:
    explicit TSavePictureDialog(TComponent *AOwner);
    bool IsFilterStored() const;
};

QV_ENUM(TFontDialogDevice, fdScreen, fdPrinter, fdBoth)
QV_ENUM(TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel,
        fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
        fdScalableOnly, fdApplyButton)
QV_SET(TFontDialogOptions, TFontDialogOption)
QV_EVENT(TFDApplyEvent, void(TObject *, HWND), "procedure(Sender: TObject; Wnd: HWND)")

class TFontDialog : public TCommonDialog {
    QV_OBJECT(TFontDialog, TCommonDialog)
public:
    explicit TFontDialog(TComponent *AOwner);
    ~TFontDialog() override;
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *v) { FFont->Assign(v); }
    TFontDialogDevice Device() const { return FDevice; }
    void SetDevice(TFontDialogDevice v) { FDevice = v; }
    Integer MinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(Integer v) { FMinFontSize = v; }
    Integer MaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(Integer v) { FMaxFontSize = v; }
    TFontDialogOptions Options() const { return FOptions; }
    void SetOptions(TFontDialogOptions v) { FOptions = v; }
    TFDApplyEvent OnApply;
    bool Execute() override;

private:
    std::unique_ptr<TFont> FFont;
    TFontDialogDevice FDevice = fdScreen;
    Integer FMinFontSize = 0, FMaxFontSize = 0;
    TFontDialogOptions FOptions{fdEffects};
    // The dialog's window, run modal once no hook answered.
    bool RunWindow();
};

QV_ENUM(TColorDialogOption, cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor)
QV_SET(TColorDialogOptions, TColorDialogOption)

class TColorDialog : public TCommonDialog {
    QV_OBJECT(TColorDialog, TCommonDialog)
public:
    explicit TColorDialog(TComponent *AOwner);
    ~TColorDialog() override;
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    // "ColorA=808022" ... "ColorP=FFFFFF": the sixteen custom colours.
    TStrings *CustomColors() const;
    void SetCustomColors(TStrings *v);
    TColorDialogOptions Options() const { return FOptions; }
    void SetOptions(TColorDialogOptions v) { FOptions = v; }
    bool Execute() override;

private:
    TColor FColor = clBlack;
    std::unique_ptr<TStringList> FCustomColors;
    TColorDialogOptions FOptions;
    // The dialog's window, run modal once no hook answered.
    bool RunWindow();
};

QV_ENUM(TPrintRange, prAllPages, prSelection, prPageNums)
QV_ENUM(TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile)
QV_SET(TPrintDialogOptions, TPrintDialogOption)

class TPrintDialog : public TCommonDialog {
    QV_OBJECT(TPrintDialog, TCommonDialog)
public:
    explicit TPrintDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}
    bool Collate() const { return FCollate; }
    void SetCollate(bool v) { FCollate = v; }
    Integer Copies() const { return FCopies; }
    void SetCopies(Integer v) { FCopies = v; }
    Integer FromPage() const { return FFromPage; }
    void SetFromPage(Integer v) { FFromPage = v; }
    Integer MinPage() const { return FMinPage; }
    void SetMinPage(Integer v) { FMinPage = v; }
    Integer MaxPage() const { return FMaxPage; }
    void SetMaxPage(Integer v) { FMaxPage = v; }
    TPrintDialogOptions Options() const { return FOptions; }
    void SetOptions(TPrintDialogOptions v) { FOptions = v; }
    bool PrintToFile() const { return FPrintToFile; }
    void SetPrintToFile(bool v) { FPrintToFile = v; }
    TPrintRange PrintRange() const { return FPrintRange; }
    void SetPrintRange(TPrintRange v) { FPrintRange = v; }
    Integer ToPage() const { return FToPage; }
    void SetToPage(Integer v) { FToPage = v; }
    bool Execute() override;

private:
    bool FCollate = false, FPrintToFile = false;
    Integer FCopies = 0, FFromPage = 0, FMinPage = 0, FMaxPage = 0, FToPage = 0;
    TPrintDialogOptions FOptions;
    TPrintRange FPrintRange = prAllPages;
    // The dialog's window, run modal once no hook answered.
    bool RunWindow();
};

class TPrinterSetupDialog : public TCommonDialog {
    QV_OBJECT(TPrinterSetupDialog, TCommonDialog)
public:
    explicit TPrinterSetupDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}
    bool Execute() override;

private:
    // The dialog's window, run modal once no hook answered.
    bool RunWindow();
};

QV_ENUM(TPageSetupDialogOption, psoDefaultMinMargins, psoDisableMargins, psoDisableOrientation, psoDisablePagePainting,
        psoDisablePaper, psoDisablePrinter, psoMargins, psoMinMargins, psoShowHelp, psoWarning, psoNoNetworkButton)
QV_SET(TPageSetupDialogOptions, TPageSetupDialogOption)
QV_ENUM(TPageMeasureUnits, pmDefault, pmMillimeters, pmInches)

class TPageSetupDialog : public TCommonDialog {
    QV_OBJECT(TPageSetupDialog, TCommonDialog)
public:
    explicit TPageSetupDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}
    Integer MarginLeft() const { return FMargins[0]; }
    void SetMarginLeft(Integer v) { FMargins[0] = v; }
    Integer MarginTop() const { return FMargins[1]; }
    void SetMarginTop(Integer v) { FMargins[1] = v; }
    Integer MarginRight() const { return FMargins[2]; }
    void SetMarginRight(Integer v) { FMargins[2] = v; }
    Integer MarginBottom() const { return FMargins[3]; }
    void SetMarginBottom(Integer v) { FMargins[3] = v; }
    Integer MinMarginLeft() const { return FMinMargins[0]; }
    void SetMinMarginLeft(Integer v) { FMinMargins[0] = v; }
    Integer MinMarginTop() const { return FMinMargins[1]; }
    void SetMinMarginTop(Integer v) { FMinMargins[1] = v; }
    Integer MinMarginRight() const { return FMinMargins[2]; }
    void SetMinMarginRight(Integer v) { FMinMargins[2] = v; }
    Integer MinMarginBottom() const { return FMinMargins[3]; }
    void SetMinMarginBottom(Integer v) { FMinMargins[3] = v; }
    TPageSetupDialogOptions Options() const { return FOptions; }
    void SetOptions(TPageSetupDialogOptions v) { FOptions = v; }
    Integer PageWidth() const { return FPageWidth; }
    void SetPageWidth(Integer v) { FPageWidth = v; }
    Integer PageHeight() const { return FPageHeight; }
    void SetPageHeight(Integer v) { FPageHeight = v; }
    TPageMeasureUnits Units() const { return FUnits; }
    void SetUnits(TPageMeasureUnits v) { FUnits = v; }
    bool Execute() override;

private:
    Integer FMargins[4] = {2500, 2500, 2500, 2500}, FMinMargins[4] = {0, 0, 0, 0};
    Integer FPageWidth = 0, FPageHeight = 0;
    TPageSetupDialogOptions FOptions{psoDefaultMinMargins};
    TPageMeasureUnits FUnits = pmDefault;
    // The dialog's window, run modal once no hook answered.
    bool RunWindow();
};

QV_ENUM(TFindOption, frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase,
        frDisableMatchCase, frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp)
QV_SET(TFindOptions, TFindOption)

// The non-modal find dialog: Execute shows it and returns at once; its buttons fire OnFind (and OnReplace).
class TFindDialog : public TCommonDialog {
    QV_OBJECT(TFindDialog, TCommonDialog)
public:
    explicit TFindDialog(TComponent *AOwner);
    ~TFindDialog() override;
    QString FindText() const;
    void SetFindText(const QString &v);
    TFindOptions Options() const;
    void SetOptions(TFindOptions v);
    Integer Left() const { return FPos.X; }
    void SetLeft(Integer v) { FPos.X = v; }
    Integer Top() const { return FPos.Y; }
    void SetTop(Integer v) { FPos.Y = v; }
    TPoint Position() const { return FPos; }
    void SetPosition(TPoint v) { FPos = v; }
    TNotifyEvent OnFind;
    bool Execute() override;
    void CloseDialog();
    // The dialog's window while it is shown (nil before the first Execute).
    QDialog *Window() const { return FWindow; }
    bool Showing() const;
    // What the buttons do.
    void FindNextClicked();
    virtual void Find();

protected:
    virtual void BuildWindow();
    void ReadWindow();
    void WriteWindow();
    // Shows the window, made at the first call, where it was last, with the find text chosen.
    void ShowWindow();
    QString FFindText;
    TFindOptions FOptions{frDown};
    TPoint FPos{-1, -1};
    QDialog *FWindow = nullptr;
    QLineEdit *FFindEdit = nullptr;
    QCheckBox *FWholeWord = nullptr, *FMatchCase = nullptr;
    QRadioButton *FUp = nullptr, *FDown = nullptr;
};

class TReplaceDialog : public TFindDialog {
    QV_OBJECT(TReplaceDialog, TFindDialog)
public:
    explicit TReplaceDialog(TComponent *AOwner) : TFindDialog(AOwner) {}
    QString ReplaceText() const;
    void SetReplaceText(const QString &v);
    TNotifyEvent OnReplace;
    void ReplaceClicked(bool All);
    virtual void Replace();

protected:
    void BuildWindow() override;
    QString FReplaceText;
    QLineEdit *FReplaceEdit = nullptr;
};

// Registers the Dialogs-page classes for streaming.
void RegisterDialogsClasses();
