#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Printers.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/SysMetrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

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
        if (ch.isLetter() && ch.toLower() != ch.toUpper())
            out += QLatin1Char('[') + ch.toLower() + ch.toUpper() + QLatin1Char(']');
        else
            out += ch;
    }
    return out;
}

QStringList SplitMasks(const QString &Masks) {
    QStringList out;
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

QStringList FilterToQt(const QString &Filter) {
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString &m : SplitMasks(parts[i + 1]))
            masks << CaseInsensitiveMask(m);
        if (masks.isEmpty())
            continue;
        out << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString FilterMasks(const QString &Filter, Integer Index) {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    const int i = (Index - 1) * 2 + 1;
    if (Index < 1 || i >= parts.size())
        return QString();
    return parts[i];
}

bool MatchesMask(const QString &FileName, const QString &Masks) {
    for (const QString &m : SplitMasks(Masks)) {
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

bool TCommonDialog::AnsweredWithoutWindow(bool &Result) {
    EnsureQtApplication();
    if (TControl *cap = GetCaptureControl())
        cap->Perform(WM_CANCELMODE);
    if (Hook()) {
        DoShow();
        Result = Hook()(this);
        DoClose();
        return true;
    }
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

TStrings *TOpenDialog::Files() const {
    return FFiles.get();
}

QString TOpenDialog::DefaultTitle() const {
    return QStringLiteral("Открыть");
}
QString TSaveDialog::DefaultTitle() const {
    return QStringLiteral("Сохранить как");
}

QString TOpenDialog::WithDefaultExt(const QString &Name) const {
    if (FDefaultExt.isEmpty() || Name.isEmpty())
        return Name;
    const QFileInfo fi(Name);
    if (!fi.suffix().isEmpty() || fi.fileName().endsWith(QLatin1Char('.')))
        return Name;
    QString ext = FDefaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return Name + QLatin1Char('.') + ext;
}

bool TOpenDialog::AcceptNames(QStringList &Names) {
    const QString caption = FTitle.isEmpty() ? DefaultTitle() : FTitle;
    for (QString &n : Names) {
        n = WithDefaultExt(n);
        const QFileInfo fi(n);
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
            if (MessageBox(nullptr, n + QStringLiteral(" уже существует.\nЗаменить?"), caption,
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
                return false;
        }
        if (FOptions.Contains(ofCreatePrompt) && !IsSave() && !fi.exists()) {
            if (MessageBox(nullptr, n + QStringLiteral("\nЭтот файл не существует.\nСоздать его?"), caption,
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    FOptions.Exclude(ofExtensionDifferent);
    if (!FDefaultExt.isEmpty())
        for (const QString &n : Names)
            if (QFileInfo(n).suffix().compare(FDefaultExt, Qt::CaseInsensitive) != 0)
                FOptions.Include(ofExtensionDifferent);
    bool canClose = true;
    if (OnCanClose.Assigned())
        OnCanClose(this, canClose);
    return canClose;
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
        for (Integer i = 0; i < FFiles->Count(); ++i)
            names << FFiles->Get(i);
        if (names.isEmpty() && !FFileName.isEmpty())
            names << FFileName;
        if (names.isEmpty() || !AcceptNames(names))
            return false;
        FFiles->Clear();
        for (const QString &n : names)
            FFiles->Add(n);
        FFileName = names.first();
        return true;
    }
    QFileDialog dlg;
    dlg.setWindowTitle(FTitle.isEmpty() ? DefaultTitle() : FTitle);
    dlg.setAcceptMode(IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true); // asked by us, in the system's words
    dlg.setOption(QFileDialog::DontUseNativeDialog, false);
    if (IsSave())
        dlg.setFileMode(QFileDialog::AnyFile);
    else if (FOptions.Contains(ofAllowMultiSelect))
        dlg.setFileMode(QFileDialog::ExistingFiles);
    else
        dlg.setFileMode(FOptions.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = FilterToQt(FFilter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
            dlg.selectNameFilter(filters[FFilterIndex - 1]);
    }
    QString dir = FInitialDir;
    if (dir.isEmpty() && !FFileName.isEmpty())
        dir = QFileInfo(FFileName).absolutePath();
    if (!dir.isEmpty())
        dlg.setDirectory(dir);
    if (!FFileName.isEmpty())
        dlg.selectFile(QFileInfo(FFileName).fileName());
    if (FOptions.Contains(ofForceShowHidden))
        dlg.setFilter(dlg.filter() | QDir::Hidden);
    DoShow();
    Application->ModalStarted();
    bool ok = false;
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            break;
        QStringList names = dlg.selectedFiles();
        if (names.isEmpty())
            continue;
        if (!AcceptNames(names))
            continue;
        FFiles->Clear();
        for (const QString &n : names)
            FFiles->Add(n);
        FFileName = names.first();
        const int fi = filters.indexOf(dlg.selectedNameFilter());
        if (fi >= 0)
            FFilterIndex = fi + 1;
        ok = true;
        break;
    }
    Application->ModalFinished();
    DoClose();
    return ok;
}

// ---------------------------------------------------------------------------------------------------------------
// Picture dialogs.

QV_CLASS_IMPL(TOpenPictureDialog)
QV_CLASS_IMPL(TSavePictureDialog)

TOpenPictureDialog::TOpenPictureDialog(TComponent *AOwner) : TOpenDialog(AOwner) {
    FFilter = TPicture::GraphicFilter(TGraphic::ClassInfo());
}
bool TOpenPictureDialog::IsFilterStored() const {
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
    if (AnsweredWithoutWindow(answered))
        return answered;
    QFontDialog dlg(FFont->QtFont());
    dlg.setWindowTitle(QStringLiteral("Шрифт"));
    DoShow();
    Application->ModalStarted();
    const bool ok = dlg.exec() == QDialog::Accepted;
    Application->ModalFinished();
    if (ok) {
        const QFont f = dlg.selectedFont();
        FFont->SetName(f.family());
        if (f.pointSize() > 0)
            FFont->SetSize(f.pointSize());
        TFontStyles st;
        if (f.bold())
            st.Include(fsBold);
        if (f.italic())
            st.Include(fsItalic);
        if (f.underline())
            st.Include(fsUnderline);
        if (f.strikeOut())
            st.Include(fsStrikeOut);
        FFont->SetStyle(st);
    }
    DoClose();
    return ok;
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
    FCustomColors->Assign(v);
}

bool TColorDialog::Execute() {
    bool answered = false;
    if (AnsweredWithoutWindow(answered))
        return answered;
    // The custom colours: "ColorA" ... "ColorP", each a hexadecimal $BBGGRR.
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
        const QString v = FCustomColors->Values(QStringLiteral("Color") + QChar(QLatin1Char('A' + i)));
        bool ok = false;
        const uint c = v.toUInt(&ok, 16);
        if (ok)
            QColorDialog::setCustomColor(i, ColorToQColor(TColor(c)));
    }
    QColorDialog dlg(ColorToQColor(FColor));
    dlg.setWindowTitle(QStringLiteral("Цвет"));
    DoShow();
    Application->ModalStarted();
    const bool ok = dlg.exec() == QDialog::Accepted;
    Application->ModalFinished();
    if (ok) {
        const QColor q = dlg.selectedColor();
        FColor = TColor(q.red() | (q.green() << 8) | (q.blue() << 16));
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
            const QColor cc = QColorDialog::customColor(i);
            const uint bgr = uint(cc.red() | (cc.green() << 8) | (cc.blue() << 16));
            FCustomColors->SetValues(QStringLiteral("Color") + QChar(QLatin1Char('A' + i)),
                                     QString::number(bgr, 16).toUpper().rightJustified(6, QLatin1Char('0')));
        }
    }
    DoClose();
    return ok;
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
    // The dialog works on the program's printer: what is chosen there is what the next document prints on.
    QPrinter &printer = Printer()->QtPrinter();
    QPrintDialog dlg(&printer);
    dlg.setWindowTitle(QStringLiteral("Печать"));
    if (FMaxPage > 0)
        dlg.setMinMax(FMinPage, FMaxPage);
    if (FFromPage > 0 && FToPage >= FFromPage)
        dlg.setFromTo(FFromPage, FToPage);
    QAbstractPrintDialog::PrintDialogOptions o = QAbstractPrintDialog::PrintShowPageSize;
    if (FOptions.Contains(poPageNums))
        o |= QAbstractPrintDialog::PrintPageRange;
    if (FOptions.Contains(poSelection))
        o |= QAbstractPrintDialog::PrintSelection;
    if (FOptions.Contains(poPrintToFile) && !FOptions.Contains(poDisablePrintToFile))
        o |= QAbstractPrintDialog::PrintToFile;
    o |= QAbstractPrintDialog::PrintCollateCopies;
    dlg.setOptions(o);
    DoShow();
    Application->ModalStarted();
    const bool ok = dlg.exec() == QDialog::Accepted;
    Application->ModalFinished();
    if (ok) {
        Printer()->ReadFromQtPrinter();
        FCopies = printer.copyCount();
        FCollate = printer.collateCopies();
        FFromPage = printer.fromPage();
        FToPage = printer.toPage();
        FPrintToFile = !printer.outputFileName().isEmpty();
        switch (printer.printRange()) {
        case QPrinter::Selection:
            FPrintRange = prSelection;
            break;
        case QPrinter::PageRange:
            FPrintRange = prPageNums;
            break;
        default:
            FPrintRange = prAllPages;
            break;
        }
    }
    DoClose();
    return ok;
}

QV_CLASS_IMPL(TPrinterSetupDialog)

bool TPrinterSetupDialog::Execute() {
    bool answered = false;
    if (AnsweredWithoutWindow(answered))
        return answered;
    QPrinter printer;
    QPageSetupDialog dlg(&printer);
    dlg.setWindowTitle(QStringLiteral("Настройка печати"));
    DoShow();
    Application->ModalStarted();
    const bool ok = dlg.exec() == QDialog::Accepted;
    Application->ModalFinished();
    DoClose();
    return ok;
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
    QPrinter printer;
    // Margins in thousandths of an inch (pmInches) or hundredths of a millimetre.
    const bool inches = FUnits == pmInches;
    const QPageLayout::Unit unit = inches ? QPageLayout::Inch : QPageLayout::Millimeter;
    const double scale = inches ? 1000.0 : 100.0;
    printer.setPageMargins(
        QMarginsF(FMargins[0] / scale, FMargins[1] / scale, FMargins[2] / scale, FMargins[3] / scale), unit);
    QPageSetupDialog dlg(&printer);
    dlg.setWindowTitle(QStringLiteral("Параметры страницы"));
    DoShow();
    Application->ModalStarted();
    const bool ok = dlg.exec() == QDialog::Accepted;
    Application->ModalFinished();
    if (ok) {
        const QMarginsF m = printer.pageLayout().margins(unit);
        FMargins[0] = Integer(m.left() * scale + 0.5);
        FMargins[1] = Integer(m.top() * scale + 0.5);
        FMargins[2] = Integer(m.right() * scale + 0.5);
        FMargins[3] = Integer(m.bottom() * scale + 0.5);
        const QSizeF s = printer.pageLayout().fullRect(unit).size();
        FPageWidth = Integer(s.width() * scale + 0.5);
        FPageHeight = Integer(s.height() * scale + 0.5);
    }
    DoClose();
    return ok;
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
    delete FWindow;
}

QString TFindDialog::FindText() const {
    return FFindText;
}
void TFindDialog::SetFindText(const QString &v) {
    FFindText = v;
    if (FFindEdit)
        FFindEdit->setText(v);
}

TFindOptions TFindDialog::Options() const {
    return FOptions;
}
void TFindDialog::SetOptions(TFindOptions v) {
    FOptions = v;
    WriteWindow();
}

bool TFindDialog::Showing() const {
    return FWindow && FWindow->isVisible();
}

void TFindDialog::BuildWindow() {
    FWindow = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FWindow->setWindowTitle(QStringLiteral("Найти"));
    auto *grid = new QGridLayout(FWindow);
    auto *label = new QLabel(QStringLiteral("&Что:"), FWindow);
    FFindEdit = new QLineEdit(FWindow);
    label->setBuddy(FFindEdit);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FFindEdit, 0, 1);
    FWholeWord = new QCheckBox(QStringLiteral("Только &слово целиком"), FWindow);
    FMatchCase = new QCheckBox(QStringLiteral("C &учетом регистра"), FWindow);
    grid->addWidget(FWholeWord, 1, 0, 1, 2);
    grid->addWidget(FMatchCase, 2, 0, 1, 2);
    auto *dir = new QGroupBox(QStringLiteral("Направление"), FWindow);
    auto *dirLayout = new QHBoxLayout(dir);
    FUp = new QRadioButton(QStringLiteral("&Вверх"), dir);
    FDown = new QRadioButton(QStringLiteral("В&низ"), dir);
    dirLayout->addWidget(FUp);
    dirLayout->addWidget(FDown);
    grid->addWidget(dir, 3, 0, 1, 2);
    auto *buttons = new QVBoxLayout();
    auto *next = new QPushButton(QStringLiteral("Найти &далее"), FWindow);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), FWindow);
    cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 5, 1);
    QObject::connect(next, &QPushButton::clicked, FWindow, [this] { QtBridge::Guard([this] { FindNextClicked(); }); });
    QObject::connect(cancel, &QPushButton::clicked, FWindow, [this] { QtBridge::Guard([this] { CloseDialog(); }); });
    QObject::connect(FWindow, &QDialog::rejected, FWindow, [this] { QtBridge::Guard([this] { DoClose(); }); });
}

void TFindDialog::WriteWindow() {
    if (!FWindow)
        return;
    FFindEdit->setText(FFindText);
    FWholeWord->setChecked(FOptions.Contains(frWholeWord));
    FWholeWord->setVisible(!FOptions.Contains(frHideWholeWord));
    FWholeWord->setEnabled(!FOptions.Contains(frDisableWholeWord));
    FMatchCase->setChecked(FOptions.Contains(frMatchCase));
    FMatchCase->setVisible(!FOptions.Contains(frHideMatchCase));
    FMatchCase->setEnabled(!FOptions.Contains(frDisableMatchCase));
    if (FUp && FDown) {
        FDown->setChecked(FOptions.Contains(frDown));
        FUp->setChecked(!FOptions.Contains(frDown));
        FUp->parentWidget()->setVisible(!FOptions.Contains(frHideUpDown));
        FUp->parentWidget()->setEnabled(!FOptions.Contains(frDisableUpDown));
    }
}

void TFindDialog::ReadWindow() {
    if (!FWindow)
        return;
    FFindText = FFindEdit->text();
    if (FWholeWord->isChecked())
        FOptions.Include(frWholeWord);
    else
        FOptions.Exclude(frWholeWord);
    if (FMatchCase->isChecked())
        FOptions.Include(frMatchCase);
    else
        FOptions.Exclude(frMatchCase);
    if (FDown) {
        if (FDown->isChecked())
            FOptions.Include(frDown);
        else
            FOptions.Exclude(frDown);
    }
}

bool TFindDialog::Execute() {
    bool answered = false;
    if (Hook()) {
        EnsureQtApplication();
        DoShow();
        answered = Hook()(this);
        if (answered) {
            if (FOptions.Contains(frReplace) || FOptions.Contains(frReplaceAll)) {
                if (auto *r = dynamic_cast<TReplaceDialog *>(this))
                    r->Replace();
            } else {
                FOptions.Include(frFindNext);
                Find();
            }
        }
        DoClose();
        return true;
    }
    EnsureQtApplication();
    if (!FWindow)
        BuildWindow();
    WriteWindow();
    if (FPos.X >= 0 && FPos.Y >= 0)
        FWindow->move(FPos.X, FPos.Y);
    DoShow();
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    FFindEdit->setFocus();
    FFindEdit->selectAll();
    return true;
}

void TFindDialog::CloseDialog() {
    if (FWindow && FWindow->isVisible()) {
        FPos = TPoint{FWindow->x(), FWindow->y()};
        FWindow->hide();
        DoClose();
    }
}

void TFindDialog::FindNextClicked() {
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
    if (FReplaceEdit)
        FReplaceEdit->setText(v);
}

void TReplaceDialog::BuildWindow() {
    FWindow = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FWindow->setWindowTitle(QStringLiteral("Заменить"));
    auto *grid = new QGridLayout(FWindow);
    auto *label = new QLabel(QStringLiteral("&Что:"), FWindow);
    FFindEdit = new QLineEdit(FWindow);
    label->setBuddy(FFindEdit);
    auto *label2 = new QLabel(QStringLiteral("&Чем:"), FWindow);
    FReplaceEdit = new QLineEdit(FWindow);
    FReplaceEdit->setText(FReplaceText);
    label2->setBuddy(FReplaceEdit);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FFindEdit, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(FReplaceEdit, 1, 1);
    FWholeWord = new QCheckBox(QStringLiteral("Только &слово целиком"), FWindow);
    FMatchCase = new QCheckBox(QStringLiteral("C &учетом регистра"), FWindow);
    grid->addWidget(FWholeWord, 2, 0, 1, 2);
    grid->addWidget(FMatchCase, 3, 0, 1, 2);
    auto *buttons = new QVBoxLayout();
    auto add = [&](const QString &Text, const char *Name) {
        auto *b = new QPushButton(Text, FWindow);
        b->setObjectName(QString::fromLatin1(Name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *next = add(QStringLiteral("Найти &далее"), "FindNext");
    next->setDefault(true);
    QPushButton *rep = add(QStringLiteral("&Заменить"), "Replace");
    QPushButton *all = add(QStringLiteral("Заменить &все"), "ReplaceAll");
    QPushButton *cancel = add(QStringLiteral("Отмена"), "Cancel");
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 5, 1);
    QObject::connect(next, &QPushButton::clicked, FWindow, [this] { QtBridge::Guard([this] { FindNextClicked(); }); });
    QObject::connect(rep, &QPushButton::clicked, FWindow,
                     [this] { QtBridge::Guard([this] { ReplaceClicked(false); }); });
    QObject::connect(all, &QPushButton::clicked, FWindow,
                     [this] { QtBridge::Guard([this] { ReplaceClicked(true); }); });
    QObject::connect(cancel, &QPushButton::clicked, FWindow, [this] { QtBridge::Guard([this] { CloseDialog(); }); });
    QObject::connect(FWindow, &QDialog::rejected, FWindow, [this] { QtBridge::Guard([this] { DoClose(); }); });
}

void TReplaceDialog::ReplaceClicked(bool All) {
    ReadWindow();
    if (FReplaceEdit)
        FReplaceText = FReplaceEdit->text();
    FOptions.Exclude(frFindNext);
    FOptions.Exclude(All ? frReplace : frReplaceAll);
    FOptions.Include(All ? frReplaceAll : frReplace);
    Replace();
}

void TReplaceDialog::Replace() {
    if (OnReplace.Assigned())
        OnReplace(this);
}

void RegisterDialogsClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses({TOpenDialog::ClassInfo(), TSaveDialog::ClassInfo(), TOpenPictureDialog::ClassInfo(),
                     TSavePictureDialog::ClassInfo(), TFontDialog::ClassInfo(), TColorDialog::ClassInfo(),
                     TPrintDialog::ClassInfo(), TPrinterSetupDialog::ClassInfo(), TFindDialog::ClassInfo(),
                     TReplaceDialog::ClassInfo(), TPageSetupDialog::ClassInfo()});
}
