#pragma once
// The printer: the printers of the system and, always last in the list, a PDF file, with one canvas a document is
// drawn on page by page. A PDF is written to a temporary file beside the target and renamed over it when the
// document ends, so an aborted or failed print keeps the file that was there.
#include "platform/classes/Classes.h"
#include "platform/vcl/Graphics.h"

#include <QString>
#include <memory>

class QPrinter;
class QPainter;

QV_DECLARE_EXCEPTION(EPrinter, Exception)
QV_ENUM(TPrinterOrientation, poPortrait, poLandscape)

class TPrinter : public TObject {
    QV_OBJECT(TPrinter, TObject)
public:
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    // The system's printers by name, then the PDF file target (its name is PdfPrinterName).
    TStrings *Printers();
    static QString PdfPrinterName();
    // -1 selects the default printer (the system's, else the PDF file); other values index Printers.
    Integer PrinterIndex() const;
    void SetPrinterIndex(Integer Value);
    bool PdfTarget() const;
    // The PDF file a document goes to when the PDF target is chosen.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }

    // The settings below may change between pages of a document: they apply from the next page on.
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation Value);
    // Paper size in millimetres, portrait (the orientation turns it).
    double PaperWidthMM() const { return FPaperW; }
    double PaperHeightMM() const { return FPaperH; }
    void SetPaperSize(double WidthMM, double HeightMM);
    Integer Copies() const { return FCopies; }
    void SetCopies(Integer Value) { FCopies = std::max(1, Value); }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }

    // The page in device pixels and the device's resolution.
    Integer PageWidth() const;
    Integer PageHeight() const;
    Integer Resolution() const;

    // A document: BeginDoc, drawing on Canvas, NewPage between pages, EndDoc (or Abort). EPrinter when the state
    // does not allow the call or the device cannot be opened.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    // The page being drawn, from 1.
    Integer PageNumber() const { return FPageNumber; }
    TCanvas *Canvas();

    // The Qt printer under it (the print dialog fills it in; settings are read back by ReadFromQtPrinter).
    QPrinter &QtPrinter();
    void ReadFromQtPrinter();

private:
    void ApplyLayout();
    std::unique_ptr<QPrinter> FQt;
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TCanvas> FCanvas;
    std::unique_ptr<TStringList> FPrinters;
    Integer FIndex = -1;
    QString FFileName, FTitle, FTempName;
    TPrinterOrientation FOrientation = poPortrait;
    double FPaperW = 210, FPaperH = 297;
    Integer FCopies = 1, FPageNumber = 0;
    bool FPrinting = false, FAborted = false;
};

// The program's printer, made on first use.
TPrinter *Printer();
// Puts another printer in its place and returns the previous one (the caller then owns it); nullptr: a new one.
TPrinter *SetPrinter(TPrinter *NewPrinter);
