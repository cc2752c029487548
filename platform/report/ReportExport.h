#pragma once
// Export filters: components that register with the pack while they live, each writing the prepared pages to a
// file of its kind (TfrReport::ExportTo; the preview offers every registered filter in its save dialog).
#include "platform/report/Report.h"

#include <QString>
#include <vector>

class TfrPreparedReport;

class TfrExportFilter : public TComponent {
    QV_OBJECT(TfrExportFilter, TComponent)
public:
    explicit TfrExportFilter(TComponent *AOwner);
    ~TfrExportFilter() override;
    // The save dialog's filter text ("Документ HTML (*.html)") and the file extension without the dot.
    virtual QString FilterDesc() const = 0;
    virtual QString Extension() const = 0;
    // Writes the pages into Path (a temporary file ExportTo renames to Target afterwards); files written beside
    // the document (pictures) are named after Target.
    virtual void WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &Target) = 0;
    // Asks nothing before exporting (the published switch of the filters; they have no options window here).
    bool ShowDialog() const { return FShowDialog; }
    void SetShowDialog(bool v) { FShowDialog = v; }

    // The filters alive now, in the order they were made.
    static const std::vector<TfrExportFilter *> &Filters();

private:
    bool FShowDialog = true;
};

// One HTML file of positioned pages; pictures as PNG files in a folder beside it ("<name>_files").
class TfrHTML2Export : public TfrExportFilter {
    QV_OBJECT(TfrHTML2Export, TfrExportFilter)
public:
    explicit TfrHTML2Export(TComponent *AOwner) : TfrExportFilter(AOwner) {}
    QString FilterDesc() const override { return QStringLiteral("Документ HTML (*.html)"); }
    QString Extension() const override { return QStringLiteral("html"); }
    void WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &Target) override;
};

// RTF of positioned frames, one RTF page per report page; Cyrillic through \fcharset204, other characters as \u.
class TfrRtfAdvExport : public TfrExportFilter {
    QV_OBJECT(TfrRtfAdvExport, TfrExportFilter)
public:
    explicit TfrRtfAdvExport(TComponent *AOwner) : TfrExportFilter(AOwner) {}
    QString FilterDesc() const override { return QStringLiteral("Документ RTF (*.rtf)"); }
    QString Extension() const override { return QStringLiteral("rtf"); }
    void WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &Target) override;
    // The RTF text of the pages (pictures inline as PNG).
    static QByteArray RtfText(const TfrPreparedReport &Doc);
};

// An .xlsx workbook: one sheet, cells on a grid of the views' edges, numbers and dates typed, spans merged.
class TfrOLEExcelExport : public TfrExportFilter {
    QV_OBJECT(TfrOLEExcelExport, TfrExportFilter)
public:
    explicit TfrOLEExcelExport(TComponent *AOwner) : TfrExportFilter(AOwner) {}
    QString FilterDesc() const override { return QStringLiteral("Книга Excel (*.xlsx)"); }
    QString Extension() const override { return QStringLiteral("xlsx"); }
    void WriteDocument(const TfrPreparedReport &Doc, const QString &Path, const QString &Target) override;
};

void RegisterReportExportClasses();
