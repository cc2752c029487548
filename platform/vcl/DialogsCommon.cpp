/*
 * Runs the standard dialogs for files, fonts, colours, printing and searching, apart from building
 * their windows. Execute first calls AnsweredWithoutWindow, which lets a program-wide hook answer
 * or cancels when headless; otherwise RunWindow takes over. File dialogs pass a hook's choice
 * through AcceptNames, which completes and checks the names before storing them. The find and
 * replace dialogs differ: their Execute returns after showing the window, and results arrive later
 * through OnFind and OnReplace. The filter helpers translate between the "text|masks" form and
 * Qt's filters.
 */
#include "platform/vcl/DialogsCommon.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

#include <cstdio>

QV_UNIT(Dialogs)

namespace {

TCommonDialogAnswerHook &Hook() {
    static TCommonDialogAnswerHook h;
    return h;
}

// Each letter of a mask as a class of both cases: Qt's filters on this system are case-sensitive.
QString CaseInsensitiveMask(const QString &Mask) {
    QString out;
    for (QChar ch : Mask) {
        // Turns "*.txt" into "*.[tT][xX][tT]". Digits, signs and letters without two cases pass
        // through unchanged.
        if (ch.isLetter() && ch.toLower() != ch.toUpper())
            out += QLatin1Char('[') + ch.toLower() + ch.toUpper() + QLatin1Char(']');
        else
            out += ch;
    }
    return out;
}

QStringList SplitMasks(const QString &Masks) {
    QStringList out;
    // Blanks around a mask and empty entries are dropped, so "*.bmp; *.jpg;" gives two masks.
    for (const QString &m : Masks.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!m.trimmed().isEmpty())
            out << m.trimmed();
    return out;
}

} // namespace

TCommonDialogAnswerHook SetCommonDialogAnswerHook(TCommonDialogAnswerHook H) {
    TCommonDialogAnswerHook old = Hook();
    Hook() = std::move(H);
    return old;
}

// Takes pairs of description and masks: "Text|*.txt|Web|*.htm;*.css" gives "Text (*.[tT][xX][tT])"
// and "Web (*.[hH][tT][mM] *.[cC][sS][sS])".
QStringList FilterToQt(const QString &Filter) {
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // The bound i + 1 keeps parts[i + 1] in range and drops a last description that has no masks
    // after it.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString &m : SplitMasks(parts[i + 1]))
            masks << CaseInsensitiveMask(m);
        // A pair whose mask part is empty gives no entry, so the result can be shorter than the
        // number of pairs.
        if (masks.isEmpty())
            continue;
        out << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString FilterMasks(const QString &Filter, Integer Index) {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Index counts pairs from 1, and the masks are the second half of a pair: Index 1 reads
    // parts[1], Index 2 reads parts[3].
    const int i = (Index - 1) * 2 + 1;
    // Index 0 would give -1, so the lower bound is tested as well; out of range means an empty
    // string.
    if (Index < 1 || i >= parts.size())
        return QString();
    return parts[i];
}

// One fitting mask is enough. Empty Masks match nothing.
bool MatchesMask(const QString &FileName, const QString &Masks) {
    for (const QString &m : SplitMasks(Masks)) {
        // The converted pattern is anchored at both ends, so a mask has to fit the whole name:
        // "*.txt" does not match "a.txt.bak".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(m),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(FileName).hasMatch())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// TCommonDialog.

QV_PUBLISHED(TCommonDialog) {
    P.Bool("Ctl3D", &TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D, true);
    P.Int("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext, 0);
    P.Event("OnClose", &TCommonDialog::OnClose);
    P.Event("OnShow", &TCommonDialog::OnShow);
}

TCommonDialog::TCommonDialog(TComponent *AOwner) : TComponent(AOwner) {}

// True means the dialog is already over and Result holds its answer. False means the caller must
// open the window, and Result is left untouched.
bool TCommonDialog::AnsweredWithoutWindow(bool &Result) {
    EnsureQtApplication();
    // Tells the control that holds the mouse capture to give it up, so that a press or drag does
    // not hang on while the dialog is up.
    if (TControl *cap = GetCaptureControl())
        cap->Perform(WM_CANCELMODE);
    // The hook comes before the headless test, so it can answer without a display too. OnShow and
    // OnClose fire around it as they would around a window.
    if (Hook()) {
        DoShow();
        Result = Hook()(this);
        DoClose();
        return true;
    }
    // Unlike a message box, which takes its default button, these dialogs count as cancelled here:
    // there is no choice to assume. OnShow and OnClose do not fire.
    if (QtApplicationIsHeadless()) {
        std::fprintf(stderr, "%s: %s\n", ClassName().toLocal8Bit().constData(),
                     QStringLiteral("no display, cancelled").toLocal8Bit().constData());
        std::fflush(stderr);
        Result = false;
        return true;
    }
    return false;
}

void TCommonDialog::DoShow() {
    if (OnShow.Assigned())
        OnShow(this);
}

void TCommonDialog::DoClose() {
    if (OnClose.Assigned())
        OnClose(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TOpenDialog / TSaveDialog.

QV_PUBLISHED(TOpenDialog) {
    P.Str("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
    P.Str("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
    P.Str("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter).Stored(&TOpenDialog::IsFilterStored);
    P.Int("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex, 1);
    P.Str("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
    P.Set("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions, TOpenOptions{ofHideReadOnly, ofEnableSizing});
    P.Str("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
    P.Event("OnCanClose", &TOpenDialog::OnCanClose);
    P.Event("OnFolderChange", &TOpenDialog::OnFolderChange);
    P.Event("OnSelectionChange", &TOpenDialog::OnSelectionChange);
    P.Event("OnTypeChange", &TOpenDialog::OnTypeChange);
}
QV_CLASS_IMPL(TSaveDialog)

TOpenDialog::TOpenDialog(TComponent *AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

// The list belongs to the dialog and is refilled by later runs, so a caller copies what it wants
// to keep.
TStrings *TOpenDialog::Files() const {
    return FFiles.get();
}

QString TOpenDialog::DefaultTitle() const {
    return QStringLiteral("Открыть");
}
QString TSaveDialog::DefaultTitle() const {
    return QStringLiteral("Сохранить как");
}

// With the extension "txt" or ".txt", "report" becomes "report.txt", while "report.doc" stays as
// it is.
QString TOpenDialog::WithDefaultExt(const QString &Name) const {
    if (FDefaultExt.isEmpty() || Name.isEmpty())
        return Name;
    const QFileInfo fi(Name);
    // A trailing dot asks for no extension: "report." has an empty suffix, so it needs its own
    // test to be left alone.
    if (!fi.suffix().isEmpty() || fi.fileName().endsWith(QLatin1Char('.')))
        return Name;
    QString ext = FDefaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return Name + QLatin1Char('.') + ext;
}

// Accepts the names together or not at all: the first failing check returns false with Files and
// FileName still unchanged. Names itself is edited in place.
bool TOpenDialog::AcceptNames(QStringList &Names) {
    const QString caption = FTitle.isEmpty() ? DefaultTitle() : FTitle;
    for (QString &n : Names) {
        // The extension goes on first, so the checks below look at the name that will really be
        // used.
        n = WithDefaultExt(n);
        const QFileInfo fi(n);
        // The folder is tested before the file, so a wrong path is reported as such and not as a
        // missing file.
        if (FOptions.Contains(ofPathMustExist) && !fi.absoluteDir().exists()) {
            MessageBox(nullptr, n + QStringLiteral("\nПуть не существует.\nПроверьте правильность пути."), caption,
                       MB_OK | MB_ICONWARNING);
            return false;
        }
        if (FOptions.Contains(ofFileMustExist) && !fi.exists()) {
            MessageBox(nullptr,
                       n + QStringLiteral("\nФайл не найден.\nПроверьте правильность имени файла и повторите попытку."),
                       caption, MB_OK | MB_ICONWARNING);
            return false;
        }
        if (IsSave() && FOptions.Contains(ofOverwritePrompt) && fi.exists()) {
            // MB_DEFBUTTON2 makes No the default, so a quick Enter or a run without a display does
            // not replace the file. An answer other than IDYES rejects the names.
            if (MessageBox(nullptr, n + QStringLiteral(" уже существует.\nЗаменить?"), caption,
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
                return false;
        }
        // Reached for a missing file only when ofFileMustExist is off, since that check has
        // already returned. Here Yes is the default button.
        if (FOptions.Contains(ofCreatePrompt) && !IsSave() && !fi.exists()) {
            if (MessageBox(nullptr, n + QStringLiteral("\nЭтот файл не существует.\nСоздать его?"), caption,
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    // Cleared first so that a flag from an earlier run does not linger, and settled before
    // OnCanClose is called.
    FOptions.Exclude(ofExtensionDifferent);
    if (!FDefaultExt.isEmpty())
        for (const QString &n : Names)
            if (QFileInfo(n).suffix().compare(FDefaultExt, Qt::CaseInsensitive) != 0)
                FOptions.Include(ofExtensionDifferent);
    // Starts as true, so a dialog without a handler accepts the names; a handler refuses them by
    // setting it to false.
    bool canClose = true;
    if (OnCanClose.Assigned())
        OnCanClose(this, canClose);
    if (!canClose)
        return false;
    FFiles->Clear();
    for (const QString &n : Names)
        FFiles->Add(n);
    // With several files, FileName is the first one.
    if (!Names.isEmpty())
        FFileName = Names.first();
    return true;
}

bool TOpenDialog::Execute() {
    bool answered = false;
    // Files holds this run's choice only (the hook may fill it for several files).
    FFiles->Clear();
    if (AnsweredWithoutWindow(answered)) {
        if (!answered)
            return false;
        // What the hook chose goes through the same checks a person's choice does.
        QStringList names;
        // Copied into a separate list because AcceptNames clears FFiles before storing the
        // accepted names.
        for (Integer i = 0; i < FFiles->Count(); ++i)
            names << FFiles->Get(i);
        // A hook may set just FileName, which then counts as a single choice. When Files has
        // entries, they decide and FileName is not consulted.
        if (names.isEmpty() && !FFileName.isEmpty())
            names << FFileName;
        // An answer of true without a name still counts as cancelled.
        return !names.isEmpty() && AcceptNames(names);
    }
    return RunWindow();
}

// ---------------------------------------------------------------------------------------------------------------
// Picture dialogs.

QV_CLASS_IMPL(TOpenPictureDialog)
QV_CLASS_IMPL(TSavePictureDialog)

TOpenPictureDialog::TOpenPictureDialog(TComponent *AOwner) : TOpenDialog(AOwner) {
    // Filled in at construction, so a new dialog offers picture files without further setup.
    FFilter = TPicture::GraphicFilter(TGraphic::ClassInfo());
}
bool TOpenPictureDialog::IsFilterStored() const {
    // Compares against a filter built anew, so no copy of the initial one has to be kept; true
    // means the current filter differs from it.
    return FFilter != TPicture::GraphicFilter(TGraphic::ClassInfo());
}

TSavePictureDialog::TSavePictureDialog(TComponent *AOwner) : TSaveDialog(AOwner) {
    FFilter = TPicture::GraphicFilter(TGraphic::ClassInfo());
}
bool TSavePictureDialog::IsFilterStored() const {
    return FFilter != TPicture::GraphicFilter(TGraphic::ClassInfo());
}

// ---------------------------------------------------------------------------------------------------------------
// TFontDialog.

QV_PUBLISHED(TFontDialog) {
    P.Object("Font", &TFontDialog::Font, &TFontDialog::SetFont);
    P.Enum("Device", &TFontDialog::Device, &TFontDialog::SetDevice, fdScreen);
    P.Int("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize, 0);
    P.Int("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize, 0);
    P.Set("Options", &TFontDialog::Options, &TFontDialog::SetOptions, TFontDialogOptions{fdEffects});
    P.Event("OnApply", &TFontDialog::OnApply);
}

TFontDialog::TFontDialog(TComponent *AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
    bool answered = false;
    // The hook receives the dialog itself, so it can set the font before it answers; the answer
    // becomes the result of Execute unchanged. The colour and printing dialogs work the same way.
    if (AnsweredWithoutWindow(answered))
        return answered;
    return RunWindow();
}

// ---------------------------------------------------------------------------------------------------------------
// TColorDialog.

QV_PUBLISHED(TColorDialog) {
    P.Ord("Color", TypeInfo_TColor(), &TColorDialog::Color, &TColorDialog::SetColor, clBlack);
    P.Object("CustomColors", &TColorDialog::CustomColors, &TColorDialog::SetCustomColors);
    P.Set("Options", &TColorDialog::Options, &TColorDialog::SetOptions, TColorDialogOptions{});
}

TColorDialog::TColorDialog(TComponent *AOwner)
    : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;

TStrings *TColorDialog::CustomColors() const {
    return FCustomColors.get();
}
void TColorDialog::SetCustomColors(TStrings *v) {
    // Copies the lines into the dialog's own list, so v remains the caller's.
    FCustomColors->Assign(v);
}

bool TColorDialog::Execute() {
    bool answered = false;
    if (AnsweredWithoutWindow(answered))
        return answered;
    return RunWindow();
}

// ---------------------------------------------------------------------------------------------------------------
// Printing dialogs.

QV_PUBLISHED(TPrintDialog) {
    P.Bool("Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate, false);
    P.Int("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies, 0);
    P.Int("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage, 0);
    P.Int("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage, 0);
    P.Int("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage, 0);
    P.Set("Options", &TPrintDialog::Options, &TPrintDialog::SetOptions, TPrintDialogOptions{});
    P.Bool("PrintToFile", &TPrintDialog::PrintToFile, &TPrintDialog::SetPrintToFile, false);
    P.Enum("PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange, prAllPages);
    P.Int("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage, 0);
}

bool TPrintDialog::Execute() {
    bool answered = false;
    if (AnsweredWithoutWindow(answered))
        return answered;
    return RunWindow();
}

QV_CLASS_IMPL(TPrinterSetupDialog)

bool TPrinterSetupDialog::Execute() {
    bool answered = false;
    if (AnsweredWithoutWindow(answered))
        return answered;
    return RunWindow();
}

QV_PUBLISHED(TPageSetupDialog) {
    P.Int("MinMarginLeft", &TPageSetupDialog::MinMarginLeft, &TPageSetupDialog::SetMinMarginLeft, 0);
    P.Int("MinMarginTop", &TPageSetupDialog::MinMarginTop, &TPageSetupDialog::SetMinMarginTop, 0);
    P.Int("MinMarginRight", &TPageSetupDialog::MinMarginRight, &TPageSetupDialog::SetMinMarginRight, 0);
    P.Int("MinMarginBottom", &TPageSetupDialog::MinMarginBottom, &TPageSetupDialog::SetMinMarginBottom, 0);
    P.Int("MarginLeft", &TPageSetupDialog::MarginLeft, &TPageSetupDialog::SetMarginLeft, 2500);
    P.Int("MarginTop", &TPageSetupDialog::MarginTop, &TPageSetupDialog::SetMarginTop, 2500);
    P.Int("MarginRight", &TPageSetupDialog::MarginRight, &TPageSetupDialog::SetMarginRight, 2500);
    P.Int("MarginBottom", &TPageSetupDialog::MarginBottom, &TPageSetupDialog::SetMarginBottom, 2500);
    P.Set("Options", &TPageSetupDialog::Options, &TPageSetupDialog::SetOptions,
          TPageSetupDialogOptions{psoDefaultMinMargins});
    P.Int("PageWidth", &TPageSetupDialog::PageWidth, &TPageSetupDialog::SetPageWidth, 0);
    P.Int("PageHeight", &TPageSetupDialog::PageHeight, &TPageSetupDialog::SetPageHeight, 0);
    P.Enum("Units", &TPageSetupDialog::Units, &TPageSetupDialog::SetUnits, pmDefault);
}

bool TPageSetupDialog::Execute() {
    bool answered = false;
    if (AnsweredWithoutWindow(answered))
        return answered;
    return RunWindow();
}

// ---------------------------------------------------------------------------------------------------------------
// TFindDialog / TReplaceDialog.

QV_PUBLISHED(TFindDialog) {
    P.Str("FindText", &TFindDialog::FindText, &TFindDialog::SetFindText);
    P.Set("Options", &TFindDialog::Options, &TFindDialog::SetOptions, TFindOptions{frDown});
    P.Event("OnFind", &TFindDialog::OnFind);
}

TFindDialog::TFindDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}

TFindDialog::~TFindDialog() {
    // Execute returns while the window is still in use, so the window lives on in the component
    // and is freed with it.
    delete FWindow;
}

QString TFindDialog::FindText() const {
    return FFindText;
}
void TFindDialog::SetFindText(const QString &v) {
    FFindText = v;
    // The text may be set before there is a window, so the edit is updated only if it exists; the
    // field holds the text in both cases.
    if (FFindEdit)
        FFindEdit->setText(v);
}

TFindOptions TFindDialog::Options() const {
    return FOptions;
}
void TFindDialog::SetOptions(TFindOptions v) {
    // Stored first, since WriteWindow takes no argument and has to find the new options in the
    // dialog.
    FOptions = v;
    WriteWindow();
}

// Does not use AnsweredWithoutWindow, as there is no final answer to wait for. The result is true
// on both paths, even when the hook answers false, so it does not tell whether something was
// searched.
bool TFindDialog::Execute() {
    bool answered = false;
    if (Hook()) {
        EnsureQtApplication();
        DoShow();
        answered = Hook()(this);
        if (answered) {
            // The hook picks the button to imitate through the options: frReplace or frReplaceAll
            // stands for a replace button, otherwise the answer counts as Find Next.
            if (FOptions.Contains(frReplace) || FOptions.Contains(frReplaceAll)) {
                // In a plain find dialog the cast gives null, so the replace flags then raise no
                // event.
                if (auto *r = dynamic_cast<TReplaceDialog *>(this))
                    r->Replace();
            } else {
                // Set before Find so that the handler sees the same flag as after a click on the
                // button.
                FOptions.Include(frFindNext);
                Find();
            }
        }
        DoClose();
        return true;
    }
    EnsureQtApplication();
    ShowWindow();
    return true;
}

void TFindDialog::FindNextClicked() {
    // Reads the window first, so that the flags set below have the last word before OnFind runs.
    // Of frFindNext, frReplace and frReplaceAll, just frFindNext remains, which tells the handler
    // which button was pressed.
    ReadWindow();
    FOptions.Exclude(frReplace);
    FOptions.Exclude(frReplaceAll);
    FOptions.Include(frFindNext);
    Find();
}

void TFindDialog::Find() {
    if (OnFind.Assigned())
        OnFind(this);
}

QV_PUBLISHED(TReplaceDialog) {
    P.Str("ReplaceText", &TReplaceDialog::ReplaceText, &TReplaceDialog::SetReplaceText);
    P.Event("OnReplace", &TReplaceDialog::OnReplace);
}

QString TReplaceDialog::ReplaceText() const {
    return FReplaceText;
}
void TReplaceDialog::SetReplaceText(const QString &v) {
    FReplaceText = v;
    // As with the search text, the edit exists only with a window, while the field is updated
    // regardless.
    if (FReplaceEdit)
        FReplaceEdit->setText(v);
}

void TReplaceDialog::ReplaceClicked(bool All) {
    ReadWindow();
    // The replacement text is fetched here so that an OnReplace handler finds the current one in
    // ReplaceText.
    if (FReplaceEdit)
        FReplaceText = FReplaceEdit->text();
    FOptions.Exclude(frFindNext);
    // With All true, frReplace is cleared and frReplaceAll set; with All false it is the other way
    // round. Together with the line above, one of the three action flags remains.
    FOptions.Exclude(All ? frReplace : frReplaceAll);
    FOptions.Include(All ? frReplaceAll : frReplace);
    Replace();
}

void TReplaceDialog::Replace() {
    if (OnReplace.Assigned())
        OnReplace(this);
}

void RegisterDialogsClasses() {
    // Makes repeated calls harmless: the classes are registered the first time and later calls
    // return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Registration lets a class be found by its name, as when a form is read from a stream. A new
    // dialog class that forms may contain has to be added to this list.
    RegisterClasses({TOpenDialog::ClassInfo(), TSaveDialog::ClassInfo(), TOpenPictureDialog::ClassInfo(),
                     TSavePictureDialog::ClassInfo(), TFontDialog::ClassInfo(), TColorDialog::ClassInfo(),
                     TPrintDialog::ClassInfo(), TPrinterSetupDialog::ClassInfo(), TFindDialog::ClassInfo(),
                     TReplaceDialog::ClassInfo(), TPageSetupDialog::ClassInfo()});
}
