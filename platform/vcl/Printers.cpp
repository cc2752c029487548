// The printer over Qt's print support.
#include "platform/vcl/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

// Prints documents through one lazily made QPrinter, either on a system printer or into a PDF
// file. BeginDoc sets the device up from the stored settings and opens a painter on it, the canvas
// draws through that painter, NewPage detaches and reattaches the canvas, and EndDoc or Abort
// closes both. The target is an index into a cached list whose last entry is the PDF file.
// FPrinting guards the order of calls: NewPage, EndDoc and Abort need a running document, while
// BeginDoc and a change of printer refuse one.
QV_UNIT(Printers)

namespace {
std::unique_ptr<TPrinter> &TheRef() {
    static std::unique_ptr<TPrinter> p;
    return p;
}
} // namespace

QV_CLASS_IMPL(TPrinter)

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
    // A document still open is aborted, not finished, so its temporary PDF goes too. An exception
    // must not leave a destructor, hence the empty catch.
    if (FPrinting) {
        try {
            Abort();
        } catch (...) {
        }
    }
}

QString TPrinter::PdfPrinterName() {
    return QStringLiteral("Файл PDF");
}

TStrings *TPrinter::Printers() {
    // Filled once and then cached, so indexes stay stable and a printer installed later does not
    // appear.
    if (!FPrinters) {
        FPrinters = std::make_unique<TStringList>();
        for (const QString &n : QPrinterInfo::availablePrinterNames())
            FPrinters->Add(n);
        FPrinters->Add(PdfPrinterName());
    }
    return FPrinters.get();
}

Integer TPrinter::PrinterIndex() const {
    if (FIndex >= 0)
        return FIndex;
    auto *self = const_cast<TPrinter *>(this);
    const QString def = QPrinterInfo::defaultPrinterName();
    // Falls back to the last entry when the system names no default or the name is not listed.
    // With two system printers the list has three entries, and the fallback is 2, the PDF file.
    const Integer i = def.isEmpty() ? -1 : self->Printers()->IndexOf(def);
    return i >= 0 ? i : self->Printers()->Count() - 1;
}

void TPrinter::SetPrinterIndex(Integer Value) {
    if (FPrinting)
        throw EPrinter(QStringLiteral("Идет печать"));
    if (Value < -1 || Value >= Printers()->Count())
        throw EPrinter(QStringLiteral("Выбран несуществующий принтер"));
    FIndex = Value;
}

bool TPrinter::PdfTarget() const {
    auto *self = const_cast<TPrinter *>(this);
    return PrinterIndex() == self->Printers()->Count() - 1;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    FOrientation = Value;
    if (FPrinting)
        ApplyLayout();
}

void TPrinter::SetPaperSize(double WidthMM, double HeightMM) {
    if (WidthMM <= 0 || HeightMM <= 0)
        throw EPrinter(QStringLiteral("Неверный размер бумаги"));
    FPaperW = WidthMM;
    FPaperH = HeightMM;
    if (FPrinting)
        ApplyLayout();
}

QPrinter &TPrinter::QtPrinter() {
    if (!FQt)
        FQt = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FQt;
}

void TPrinter::ReadFromQtPrinter() {
    QPrinter &q = QtPrinter();
    if (!q.outputFileName().isEmpty()) {
        FIndex = Printers()->Count() - 1;
        FFileName = q.outputFileName();
    } else if (const Integer i = Printers()->IndexOf(q.printerName()); i >= 0) {
        FIndex = i;
    }
    FCopies = std::max(1, q.copyCount());
    FOrientation = q.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    const QSizeF s = q.pageLayout().pageSize().size(QPageSize::Millimeter);
    if (s.width() > 0 && s.height() > 0) {
        // The shorter side is stored as the width and the orientation apart from it: a 420 x 297
        // size becomes width 297, height 420.
        FPaperW = std::min(s.width(), s.height());
        FPaperH = std::max(s.width(), s.height());
    }
}

void TPrinter::ApplyLayout() {
    QPrinter &q = QtPrinter();
    const QPageSize size(QSizeF(FPaperW, FPaperH), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    q.setPageLayout(QPageLayout(size, FOrientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

Integer TPrinter::Resolution() const {
    return const_cast<TPrinter *>(this)->QtPrinter().resolution();
}

// From the settings, so that they answer before a document starts as well as during one.
Integer TPrinter::PageWidth() const {
    const double mm = FOrientation == poLandscape ? FPaperH : FPaperW;
    // At 600 dpi, portrait A4 gives 210 / 25.4 * 600 = 4960.6, rounded to 4961 pixels.
    return Integer(std::lround(mm / 25.4 * Resolution()));
}

Integer TPrinter::PageHeight() const {
    const double mm = FOrientation == poLandscape ? FPaperW : FPaperH;
    return Integer(std::lround(mm / 25.4 * Resolution()));
}

void TPrinter::BeginDoc() {
    if (FPrinting)
        throw EPrinter(QStringLiteral("Идет печать"));
    QPrinter &q = QtPrinter();
    q.setFullPage(true);
    q.setDocName(FTitle);
    q.setCopyCount(1);
    FTempName.clear();
    if (PdfTarget()) {
        if (FFileName.isEmpty())
            throw EPrinter(QStringLiteral("Не задан файл для печати в PDF"));
        const QFileInfo fi(FFileName);
        // The temporary file lies in the target's own directory, so the final rename moves nothing
        // between disks. The object's address in the name keeps two printers of one process apart.
        FTempName = fi.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(fi.fileName()).arg(quintptr(this)));
        // Set explicitly, because Qt picks PDF by itself only for a name ending in .pdf and this
        // one ends in .tmp.
        q.setOutputFormat(QPrinter::PdfFormat);
        q.setOutputFileName(FTempName);
    } else {
        q.setOutputFormat(QPrinter::NativeFormat);
        q.setOutputFileName(QString());
        q.setPrinterName(Printers()->Strings(PrinterIndex()));
        q.setCopyCount(FCopies);
    }
    // Comes after the choice of printer and format, so that the layout reaches the device really
    // used.
    ApplyLayout();
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(&q)) {
        FPainter.reset();
        if (!FTempName.isEmpty())
            QFile::remove(FTempName);
        throw EPrinter(
            PdfTarget()
                ? QStringLiteral("Не удалось создать файл %1").arg(FFileName)
                : QStringLiteral("Не удалось начать печать на принтере %1").arg(Printers()->Strings(PrinterIndex())));
    }
    FCanvas = std::make_unique<TCanvas>();
    FCanvas->BeginPaint(FPainter.get());
    // Set only once the painter is open: a failed start leaves the object idle, with nothing for
    // the destructor to abort.
    FPrinting = true;
    FAborted = false;
    FPageNumber = 1;
}

void TPrinter::NewPage() {
    if (!FPrinting)
        throw EPrinter(QStringLiteral("Принтер не печатает"));
    FCanvas->EndPaint();
    QtPrinter().newPage();
    FCanvas->BeginPaint(FPainter.get());
    ++FPageNumber;
}

void TPrinter::EndDoc() {
    if (!FPrinting)
        throw EPrinter(QStringLiteral("Принтер не печатает"));
    FCanvas->EndPaint();
    FCanvas.reset();
    // Ending the painter completes the PDF, so this must come before the file is renamed.
    const bool ok = FPainter->end();
    FPainter.reset();
    FPrinting = false;
    FPageNumber = 0;
    if (!FTempName.isEmpty()) {
        const QString temp = std::exchange(FTempName, QString());
        QtPrinter().setOutputFileName(QString());
        // QFile::rename does not overwrite, so an existing target is removed first. The checks run
        // left to right: after a failed end the old file is not touched.
        if (!ok || (QFile::exists(FFileName) && !QFile::remove(FFileName)) || !QFile::rename(temp, FFileName)) {
            QFile::remove(temp);
            throw EPrinter(QStringLiteral("Не удалось записать файл %1").arg(FFileName));
        }
    } else if (!ok) {
        throw EPrinter(QStringLiteral("Печать не удалась"));
    }
}

void TPrinter::Abort() {
    if (!FPrinting)
        throw EPrinter(QStringLiteral("Принтер не печатает"));
    FCanvas->EndPaint();
    FCanvas.reset();
    // The device is told to abort before the painter ends, since ending it first would finish the
    // job normally.
    QtPrinter().abort();
    FPainter->end();
    FPainter.reset();
    FPrinting = false;
    FAborted = true;
    FPageNumber = 0;
    if (!FTempName.isEmpty()) {
        QFile::remove(FTempName);
        FTempName.clear();
        QtPrinter().setOutputFileName(QString());
    }
}

TCanvas *TPrinter::Canvas() {
    // Outside a document this is a canvas without a painter. BeginDoc replaces it and EndDoc and
    // Abort destroy it, so a pointer must not be kept across them.
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>();
    return FCanvas.get();
}

TPrinter *Printer() {
    auto &p = TheRef();
    if (!p)
        p = std::make_unique<TPrinter>();
    return p.get();
}

TPrinter *SetPrinter(TPrinter *NewPrinter) {
    TPrinter *old = TheRef().release();
    TheRef().reset(NewPrinter);
    return old;
}
