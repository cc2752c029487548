#pragma once
// A prepared report: the pages a preparation made, each a list of placed items with their final texts, pictures,
// frames and fills. Preview, printing and every export read this and nothing else; one renderer (ReportRender.h)
// paints it. Positions are report pixels (96 per inch) from the paper's top-left corner.
#include "platform/report/Report.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

enum class TfrItemKind { Text, Picture, Line, Shape };

struct TfrPreparedItem {
    TfrItemKind Kind = TfrItemKind::Text;
    TRect Bounds{0, 0, 0, 0};
    // Text: the final text. Value: when the memo was one expression alone, its value (exports type numbers and dates
    // by it); Empty otherwise.
    QString Text;
    Variant Value;
    // An index into the document's font table.
    Integer Font = 0;
    TAlignment Alignment = taLeftJustify;
    TfrVAlignment VAlignment = vaTop;
    bool WordWrap = true;
    TfrFrameSides Frame;
    Integer FrameWidth = 1;
    TColor FrameColor = clBlack;
    // clNone: transparent.
    TColor FillColor = clNone;
    TfrShapeType ShapeType = skRectangle;
    // Picture.
    QImage Picture;
    bool Stretch = true, KeepAspect = true;
    // The template view it came from (its name; exports use it for nothing but diagnostics and finding).
    QString ViewName;
};

struct TfrPreparedPage {
    // Page size in millimetres with the orientation applied.
    Integer WidthMM = 210, HeightMM = 297;
    TfrPageOrientation Orientation = poPortrait;
    std::vector<TfrPreparedItem> Items;
    Integer WidthPx() const;
    Integer HeightPx() const;
};

class TfrPreparedReport {
public:
    TfrPreparedReport();
    ~TfrPreparedReport();
    TfrPreparedReport(const TfrPreparedReport &) = delete;
    TfrPreparedReport &operator=(const TfrPreparedReport &) = delete;

    void Clear();
    bool Empty() const { return FPages.empty(); }
    Integer PageCount() const { return Integer(FPages.size()); }
    TfrPreparedPage &Page(Integer Index);
    const TfrPreparedPage &Page(Integer Index) const;
    TfrPreparedPage &AddPage(Integer WidthMM, Integer HeightMM, TfrPageOrientation Orientation);
    // Appends another document's pages (a composite report's parts); its fonts are merged.
    void Append(const TfrPreparedReport &Other);

    // Fonts are kept once per distinct look; an item names one by index.
    Integer AddFont(const TFont *Font);
    Integer FontCount() const { return Integer(FFonts.size()); }
    const TFont *Font(Integer Index) const;

    // The next text item at or after (Page, Item) whose text holds What (letter case ignored unless CaseSensitive).
    // False when there is none; Page and Item then stay as they were.
    bool Find(const QString &What, bool CaseSensitive, Integer &Page, Integer &Item) const;

    // A title for printer jobs and export documents.
    QString Title;

private:
    std::vector<TfrPreparedPage> FPages;
    std::vector<std::unique_ptr<TFont>> FFonts;
};

// Millimetres to report pixels and back.
Integer frMMToPixels(double MM);
double frPixelsToMM(Integer Pixels);
