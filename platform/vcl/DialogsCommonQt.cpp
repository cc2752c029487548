// The common dialogs' windows: the file, font, colour and printing dialogs run modal, and the find and replace
// dialogs' own window with its buttons. What each dialog holds, and a hook's answers, are in DialogsCommon.cpp.
#include "platform/vcl/DialogsCommon.h"
#include "platform/vcl/Printers.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/SysMetrics.h"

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
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------------------------
// The modal dialogs.

namespace {
// Runs Dlg modal, the application knowing a modal window is up meanwhile; true when accepted.
bool ExecModal(QDialog &Dlg) {
    Application->ModalStarted();
    // exec runs a nested event loop and returns only once the dialog is closed, so the two
    // Application calls bracket the whole time it is up; they must stay paired.
    const bool ok = Dlg.exec() == QDialog::Accepted;
    Application->ModalFinished();
    return ok;
}
} // namespace

// Runs one QFileDialog again and again until the user cancels or AcceptNames passes the names.
// AcceptNames stores the names itself, so only the filter index is kept here.
bool TOpenDialog::RunWindow() {
    QFileDialog dlg;
    dlg.setWindowTitle(FTitle.isEmpty() ? DefaultTitle() : FTitle);
    dlg.setAcceptMode(IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true); // asked by us, in the system's words
    dlg.setOption(QFileDialog::DontUseNativeDialog, false);
    // Saving is tested first, so ofAllowMultiSelect has no effect on a save dialog, and the name
    // may be new. Opening several files takes ExistingFiles whether or not ofFileMustExist is set.
    if (IsSave())
        dlg.setFileMode(QFileDialog::AnyFile);
    else if (FOptions.Contains(ofAllowMultiSelect))
        dlg.setFileMode(QFileDialog::ExistingFiles);
    else
        dlg.setFileMode(FOptions.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = FilterToQt(FFilter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FFilterIndex counts from 1 and the list from 0: index 2 selects filters[1]. An index out
        // of range selects nothing here and leaves Qt's own choice.
        if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
            dlg.selectNameFilter(filters[FFilterIndex - 1]);
    }
    // InitialDir wins over the folder of FileName. With InitialDir "/tmp" and FileName
    // "/docs/a.txt" the dialog opens in /tmp with "a.txt" filled in; without InitialDir it opens
    // in /docs.
    QString dir = FInitialDir;
    if (dir.isEmpty() && !FFileName.isEmpty())
        dir = QFileInfo(FFileName).absolutePath();
    if (!dir.isEmpty())
        dlg.setDirectory(dir);
    // Only the bare name is passed, since a full path would move the dialog away from the folder
    // set above.
    if (!FFileName.isEmpty())
        dlg.selectFile(QFileInfo(FFileName).fileName());
    // Hidden is added to the flags already there; setting it alone would drop the ones that let
    // files and folders be listed.
    if (FOptions.Contains(ofForceShowHidden))
        dlg.setFilter(dlg.filter() | QDir::Hidden);
    DoShow();
    // The pair stands outside the loop, in place of ExecModal, so repeated runs of the dialog and
    // anything AcceptNames asks between them count as one modal period.
    Application->ModalStarted();
    bool ok = false;
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            break;
        QStringList names = dlg.selectedFiles();
        if (names.isEmpty())
            continue;
        // A refused choice runs the same dlg object again, so the user returns to the dialog as it
        // was left, not to a fresh one.
        if (!AcceptNames(names))
            continue;
        // The chosen filter is turned back into a 1-based index: the first entry gives 1. With no
        // filters indexOf gives -1, and FFilterIndex keeps its value.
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

// Seeds the Qt dialog from FFont and copies the name, size and style back only on acceptance,
// before DoClose, so a cancelled dialog leaves FFont untouched.
bool TFontDialog::RunWindow() {
    QFontDialog dlg(FFont->QtFont());
    dlg.setWindowTitle(QStringLiteral("Шрифт"));
    DoShow();
    const bool ok = ExecModal(dlg);
    if (ok) {
        const QFont f = dlg.selectedFont();
        FFont->SetName(f.family());
        // pointSize is -1 for a font whose size was given in pixels; the earlier size is then
        // kept.
        if (f.pointSize() > 0)
            FFont->SetSize(f.pointSize());
        // The set starts empty and replaces the old style whole, so a style the user switched off
        // is cleared too.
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

// Qt keeps the custom colours statically, shared by the program's colour dialogs, so they are
// loaded from FCustomColors before the dialog is made and written back only after acceptance.
bool TColorDialog::RunWindow() {
    // The custom colours: "ColorA" ... "ColorP", each a hexadecimal $BBGGRR.
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
        const QString v = FCustomColors->Values(QStringLiteral("Color") + QChar(QLatin1Char('A' + i)));
        bool ok = false;
        // "808022" is read as blue 80, green 80, red 22. A missing or malformed entry fails to
        // parse, and that slot keeps the colour Qt already holds.
        const uint c = v.toUInt(&ok, 16);
        if (ok)
            QColorDialog::setCustomColor(i, ColorToQColor(TColor(c)));
    }
    QColorDialog dlg(ColorToQColor(FColor));
    dlg.setWindowTitle(QStringLiteral("Цвет"));
    DoShow();
    const bool ok = ExecModal(dlg);
    if (ok) {
        FColor = QColorToColor(dlg.selectedColor());
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
            const QColor cc = QColorDialog::customColor(i);
            const uint bgr = uint(QColorToColor(cc));
            // Leading zeros are restored to keep six digits: a colour with only red 22 comes out
            // of number() as "22" and is stored as "000022".
            FCustomColors->SetValues(QStringLiteral("Color") + QChar(QLatin1Char('A' + i)),
                                     QString::number(bgr, 16).toUpper().rightJustified(6, QLatin1Char('0')));
        }
    }
    DoClose();
    return ok;
}

bool TPrintDialog::RunWindow() {
    // The dialog works on the program's printer: what is chosen there is what the next document prints on.
    QPrinter &printer = Printer()->QtPrinter();
    QPrintDialog dlg(&printer);
    dlg.setWindowTitle(QStringLiteral("Печать"));
    // A MaxPage of 0 means no limits were given, and Qt's own are left in place.
    if (FMaxPage > 0)
        dlg.setMinMax(FMinPage, FMaxPage);
    // A range is preset only when it starts at 1 or later and does not run backwards: 3 to 5 is
    // passed on, 5 to 3 is ignored.
    if (FFromPage > 0 && FToPage >= FFromPage)
        dlg.setFromTo(FFromPage, FToPage);
    // setOptions replaces the dialog's whole option set, so everything wanted is gathered in o
    // first. Choices not added here, such as printing the current page, are not offered.
    QAbstractPrintDialog::PrintDialogOptions o = QAbstractPrintDialog::PrintShowPageSize;
    if (FOptions.Contains(poPageNums))
        o |= QAbstractPrintDialog::PrintPageRange;
    if (FOptions.Contains(poSelection))
        o |= QAbstractPrintDialog::PrintSelection;
    // poDisablePrintToFile overrides poPrintToFile when both are set.
    if (FOptions.Contains(poPrintToFile) && !FOptions.Contains(poDisablePrintToFile))
        o |= QAbstractPrintDialog::PrintToFile;
    o |= QAbstractPrintDialog::PrintCollateCopies;
    dlg.setOptions(o);
    DoShow();
    const bool ok = ExecModal(dlg);
    if (ok) {
        Printer()->ReadFromQtPrinter();
        FCopies = printer.copyCount();
        FCollate = printer.collateCopies();
        FFromPage = printer.fromPage();
        FToPage = printer.toPage();
        // Printing to a file is recognised by the printer having an output file name.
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

bool TPrinterSetupDialog::RunWindow() {
    QPrinter printer;
    QPageSetupDialog dlg(&printer);
    dlg.setWindowTitle(QStringLiteral("Настройка печати"));
    DoShow();
    const bool ok = ExecModal(dlg);
    DoClose();
    return ok;
}

// Passes the margins through a local QPrinter, which the dialog edits. On acceptance the margins
// and page size are read back in the same unit and scale they went in with.
bool TPageSetupDialog::RunWindow() {
    QPrinter printer;
    // Margins in thousandths of an inch (pmInches) or hundredths of a millimetre.
    const bool inches = FUnits == pmInches;
    const QPageLayout::Unit unit = inches ? QPageLayout::Inch : QPageLayout::Millimeter;
    const double scale = inches ? 1000.0 : 100.0;
    // The default margin of 2500 becomes 25 mm at scale 100, but 2.5 inches under pmInches, where
    // the scale is 1000. pmDefault is treated as millimetres.
    printer.setPageMargins(
        QMarginsF(FMargins[0] / scale, FMargins[1] / scale, FMargins[2] / scale, FMargins[3] / scale), unit);
    QPageSetupDialog dlg(&printer);
    dlg.setWindowTitle(QStringLiteral("Параметры страницы"));
    DoShow();
    const bool ok = ExecModal(dlg);
    if (ok) {
        const QMarginsF m = printer.pageLayout().margins(unit);
        // Adding 0.5 before the cast rounds to the nearest unit; plain truncation would turn
        // 2539.99 into 2539 and let margins shrink between runs.
        FMargins[0] = Integer(m.left() * scale + 0.5);
        FMargins[1] = Integer(m.top() * scale + 0.5);
        FMargins[2] = Integer(m.right() * scale + 0.5);
        FMargins[3] = Integer(m.bottom() * scale + 0.5);
        // The full rectangle is the whole sheet, margins included, as laid out in the chosen
        // orientation.
        const QSizeF s = printer.pageLayout().fullRect(unit).size();
        FPageWidth = Integer(s.width() * scale + 0.5);
        FPageHeight = Integer(s.height() * scale + 0.5);
    }
    DoClose();
    return ok;
}

// ---------------------------------------------------------------------------------------------------------------
// The find and replace dialogs' window.

bool TFindDialog::Showing() const {
    // FWindow is null until ShowWindow first builds it, and afterwards stays set while the window
    // is hidden.
    return FWindow && FWindow->isVisible();
}

// Builds the window and its controls without filling them; WriteWindow does that. An override must
// set FWindow, FFindEdit, FWholeWord and FMatchCase, which the other methods use unchecked once
// FWindow exists.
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
    // Both buttons have the group box as parent, which makes them exclude each other; WriteWindow
    // also reaches the box through that parent to hide or disable it.
    FUp = new QRadioButton(QStringLiteral("&Вверх"), dir);
    FDown = new QRadioButton(QStringLiteral("В&низ"), dir);
    dirLayout->addWidget(FUp);
    dirLayout->addWidget(FDown);
    grid->addWidget(dir, 3, 0, 1, 2);
    auto *buttons = new QVBoxLayout();
    auto *next = new QPushButton(QStringLiteral("Найти &далее"), FWindow);
    next->setObjectName(QStringLiteral("FindNext"));
    // The default button answers Enter pressed in the text field.
    next->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), FWindow);
    cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 5, 1);
    QObject::connect(next, &QPushButton::clicked, FWindow, [this] { QtBridge::Guard([this] { FindNextClicked(); }); });
    QObject::connect(cancel, &QPushButton::clicked, FWindow, [this] { QtBridge::Guard([this] { CloseDialog(); }); });
    // Escape and the title bar's close button end in rejected, so this connection reports those
    // closings. CloseDialog hides the window without that signal and calls DoClose itself.
    QObject::connect(FWindow, &QDialog::rejected, FWindow, [this] { QtBridge::Guard([this] { DoClose(); }); });
}

// Copies the fields to the controls, overwriting whatever was typed or ticked there. Before the
// window is built it does nothing, and ShowWindow applies the fields later.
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
    // The replace dialog makes no direction buttons, so both pointers are null there.
    if (FUp && FDown) {
        FDown->setChecked(FOptions.Contains(frDown));
        FUp->setChecked(!FOptions.Contains(frDown));
        FUp->parentWidget()->setVisible(!FOptions.Contains(frHideUpDown));
        FUp->parentWidget()->setEnabled(!FOptions.Contains(frDisableUpDown));
    }
}

// The reverse of WriteWindow: takes the text and check marks back into FFindText and FOptions.
// Only the flags with a control are changed; the hide and disable flags stay as set.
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
    // Without direction buttons frDown keeps the value it was given through SetOptions.
    if (FDown) {
        if (FDown->isChecked())
            FOptions.Include(frDown);
        else
            FOptions.Exclude(frDown);
    }
}

// BuildWindow is virtual, so this serves the replace dialog as well. The window is built once and
// reused, with its controls refreshed from the fields at each showing.
void TFindDialog::ShowWindow() {
    if (!FWindow)
        BuildWindow();
    WriteWindow();
    // A negative coordinate, as in the initial -1, -1, means no position is set, and placement is
    // left to the window system.
    if (FPos.X >= 0 && FPos.Y >= 0)
        FWindow->move(FPos.X, FPos.Y);
    DoShow();
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    // Selecting the old text lets the user replace it by typing at once.
    FFindEdit->setFocus();
    FFindEdit->selectAll();
}

// Does nothing when the window is absent or already hidden, so a repeated call does not run
// DoClose twice.
void TFindDialog::CloseDialog() {
    if (FWindow && FWindow->isVisible()) {
        // x and y include the window frame, and so does move, so the saved position brings the
        // window back to the same spot without drifting.
        FPos = TPoint{FWindow->x(), FWindow->y()};
        FWindow->hide();
        DoClose();
    }
}

// Builds a separate window instead of extending the inherited one: it adds the replacement field
// and two buttons and leaves out the direction group.
void TReplaceDialog::BuildWindow() {
    FWindow = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FWindow->setWindowTitle(QStringLiteral("Заменить"));
    auto *grid = new QGridLayout(FWindow);
    auto *label = new QLabel(QStringLiteral("&Что:"), FWindow);
    FFindEdit = new QLineEdit(FWindow);
    label->setBuddy(FFindEdit);
    auto *label2 = new QLabel(QStringLiteral("&Чем:"), FWindow);
    FReplaceEdit = new QLineEdit(FWindow);
    // The replacement text is filled in here because WriteWindow handles only the controls shared
    // with the find dialog.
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
    // Captures by reference are enough, as add is called only while this method runs; the
    // connections below outlive it and capture this instead.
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
    // Both replace buttons share one handler; the argument tells a single replacement (false) from
    // replacing all (true).
    QObject::connect(rep, &QPushButton::clicked, FWindow,
                     [this] { QtBridge::Guard([this] { ReplaceClicked(false); }); });
    QObject::connect(all, &QPushButton::clicked, FWindow,
                     [this] { QtBridge::Guard([this] { ReplaceClicked(true); }); });
    QObject::connect(cancel, &QPushButton::clicked, FWindow, [this] { QtBridge::Guard([this] { CloseDialog(); }); });
    QObject::connect(FWindow, &QDialog::rejected, FWindow, [this] { QtBridge::Guard([this] { DoClose(); }); });
}
