#include "platform/vcl/ComCtrls2.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinDraw.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

QV_UNIT(ComCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TAnimate.

QV_PUBLISHED(TAnimate) {
    PublishCommon(
        P, "Align Anchors Color Constraints ParentColor ParentShowHint PopupMenu ShowHint Visible", clBtnFace,
        TOwnProps{
            {"Active", [&] { P.Bool("Active", &TAnimate::Active, &TAnimate::SetActive, false); }},
            {"AutoSize", [&] { P.Bool("AutoSize", &TAnimate::AutoSize, &TAnimate::SetAutoSize, true); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"Center", [&] { P.Bool("Center", &TAnimate::Center, &TAnimate::SetCenter, true); }},
            {"CommonAVI", [&] { P.Enum("CommonAVI", &TAnimate::CommonAVI, &TAnimate::SetCommonAVI, aviNone); }},
            {"FileName", [&] { P.Str("FileName", &TAnimate::FileName, &TAnimate::SetFileName); }},
            {"Open", [&] { P.Bool("Open", &TAnimate::Open, &TAnimate::SetOpen, false); }},
            {"Repetitions", [&] { P.Int("Repetitions", &TAnimate::Repetitions, &TAnimate::SetRepetitions, 0); }},
            {"StartFrame",
             [&] { P.Ord("StartFrame", TypeInfo_SmallInt(), &TAnimate::StartFrame, &TAnimate::SetStartFrame, 1); }},
            {"StopFrame",
             [&] { P.Ord("StopFrame", TypeInfo_SmallInt(), &TAnimate::StopFrame, &TAnimate::SetStopFrame, 0); }},
            {"Timers", [&] { P.Bool("Timers", &TAnimate::Timers, &TAnimate::SetTimers, false); }},
            {"Transparent", [&] { P.Bool("Transparent", &TAnimate::Transparent, &TAnimate::SetTransparent, true); }},
            {"OnClose", [&] { P.Event("OnClose", &TAnimate::OnClose); }},
            {"OnOpen", [&] { P.Event("OnOpen", &TAnimate::OnOpen); }},
            {"OnStart", [&] { P.Event("OnStart", &TAnimate::OnStart); }},
            {"OnStop", [&] { P.Event("OnStop", &TAnimate::OnStop); }},
        });
}

TAnimate::TAnimate(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csReflector};
    FWidth = 100;
    FHeight = 80;
    FColor = clBtnFace;
    FParentColor = true;
    EnsureQtApplication();
    FTimer = std::make_unique<QTimer>();
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(),
                     [this] { QtBridge::Guard([this] { TimerTick(); }); });
}
TAnimate::~TAnimate() {
    FTimer->stop();
}

void TAnimate::OpenClip() {
    if (FClip)
        return;
    if (FFileName.isEmpty())
        throw EAviError(QStringLiteral("Cannot open AVI"));
    FClip = TAviClip::FromFile(FFileName);
    FCurrent = 1;
    if (FAutoSize && !ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FClip->Width() + 2 * FBorderWidth, FClip->Height() + 2 * FBorderWidth);
    Invalidate();
    OnOpen(this);
}
void TAnimate::CloseClip() {
    if (!FClip)
        return;
    if (FActive)
        Stop();
    FClip.reset();
    FCurrent = 0;
    Invalidate();
    OnClose(this);
}
void TAnimate::SetOpen(bool v) {
    if (ComponentState().Contains(csLoading)) {
        FPendingOpen = v;
        return;
    }
    if (v)
        OpenClip();
    else
        CloseClip();
}
void TAnimate::SetFileName(const QString &v) {
    if (v == FFileName)
        return;
    const bool wasActive = FActive;
    CloseClip();
    FFileName = v;
    if (!v.isEmpty())
        FCommonAVI = aviNone;
    if (wasActive && !v.isEmpty() && !ComponentState().Contains(csLoading))
        SetActive(true);
}
void TAnimate::SetCommonAVI(TCommonAVI v) {
    // There are no built-in clips: choosing one only closes the file clip.
    if (v == FCommonAVI)
        return;
    if (v != aviNone) {
        CloseClip();
        FFileName.clear();
    }
    FCommonAVI = v;
}
void TAnimate::SetActive(bool v) {
    if (ComponentState().Contains(csLoading)) {
        FPendingActive = v;
        return;
    }
    if (v == FActive)
        return;
    if (v) {
        if (FCommonAVI != aviNone && FFileName.isEmpty())
            return; // a built-in clip that is not there plays as nothing
        OpenClip();
        Play(Word(FStartFrame), Word(FStopFrame), FRepetitions);
    } else {
        Stop();
    }
}
void TAnimate::SetAutoSize(bool v) {
    FAutoSize = v;
    if (v && FClip && !ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FClip->Width() + 2 * FBorderWidth, FClip->Height() + 2 * FBorderWidth);
}
void TAnimate::SetCenter(bool v) {
    FCenter = v;
    Invalidate();
}
void TAnimate::SetTransparent(bool v) {
    FTransparent = v;
    Invalidate();
}
void TAnimate::SetStartFrame(SmallInt v) {
    FStartFrame = std::max<SmallInt>(1, v);
}
void TAnimate::SetStopFrame(SmallInt v) {
    FStopFrame = std::max<SmallInt>(0, v);
}

void TAnimate::Playing(bool Start) {
    if (Start) {
        FActive = true;
        OnStart(this);
    } else {
        FActive = false;
        OnStop(this);
    }
}
void TAnimate::Play(Word FromFrame, Word ToFrame, Integer Count) {
    OpenClip();
    const Integer n = FClip->FrameCount();
    FPlayFrom = std::clamp<Integer>(FromFrame ? FromFrame : 1, 1, n);
    FPlayTo = ToFrame == 0 ? n : std::clamp<Integer>(ToFrame, 1, n);
    if (FPlayTo < FPlayFrom)
        throw EInvalidOperation(QStringLiteral("Start frame must come before the stop frame"));
    FPlayCount = std::max(0, Count);
    FPlayed = 0;
    if (FActive)
        FTimer->stop();
    FCurrent = FPlayFrom;
    Invalidate();
    Playing(true);
    if (!IsDesigning())
        FTimer->start(std::max(1, int(FClip->FrameInterval() / 1000)));
}
void TAnimate::TimerTick() {
    if (!FActive || !FClip)
        return;
    if (FCurrent < FPlayTo) {
        ++FCurrent;
    } else {
        ++FPlayed;
        if (FPlayCount > 0 && FPlayed >= FPlayCount) {
            Stop();
            return;
        }
        FCurrent = FPlayFrom;
    }
    Invalidate();
}
void TAnimate::Stop() {
    FTimer->stop();
    if (FActive)
        Playing(false);
}
void TAnimate::Reset() {
    Stop();
    if (FClip)
        Seek(1);
}
void TAnimate::Seek(SmallInt Frame) {
    Stop();
    OpenClip();
    FCurrent = std::clamp<Integer>(Frame, 1, FClip->FrameCount());
    Invalidate();
}
void TAnimate::Loaded() {
    TCustomControl::Loaded();
    try {
        if (FPendingOpen || FPendingActive)
            OpenClip();
        if (FPendingActive)
            SetActive(true);
    } catch (EAviError &) {
        // A clip missing at load leaves the control closed; opening it later reports the error.
        if (IsDesigning())
            return;
        throw;
    }
}
QImage TAnimate::FrameImage(Integer Frame) const {
    if (!FClip || Frame < 1 || Frame > FClip->FrameCount())
        return QImage();
    QImage img = FClip->Frame(Frame - 1).convertToFormat(QImage::Format_ARGB32);
    if (FTransparent) {
        // The first pixel's colour is the clip's background: it shows the control's colour instead.
        const QRgb key = FClip->Frame(0).pixel(0, 0);
        const QRgb bg = ColorToQColor(EffectiveColor()).rgb();
        for (int y = 0; y < img.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = bg;
        }
    }
    return img;
}
void TAnimate::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    if (IsDesigning() && !FClip) {
        c->Pen()->SetStyle(psDash);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(cr);
        c->Pen()->SetStyle(psSolid);
    }
    const QImage img = FrameImage(FCurrent);
    if (img.isNull())
        return;
    QPainter *p = c->Painter();
    if (!p)
        return;
    Integer x = FBorderWidth, y = FBorderWidth;
    if (FCenter) {
        x = (cr.Right - cr.Left - img.width()) / 2;
        y = (cr.Bottom - cr.Top - img.height()) / 2;
    }
    p->drawImage(QPoint(x, y), img);
}

// ---------------------------------------------------------------------------------------------------------------
// TMonthCalendar.

namespace {

Integer IsoWeek(TDateTime Day) {
    // The Thursday of the day's week decides the year; the week counts from that year's first Thursday.
    const Integer dow = DayOfTheWeek(Day); // 1 = Monday
    const TDateTime thursday = Day - dow + 4;
    const TDateTime jan1 = EncodeDate(YearOf(thursday), 1, 1);
    return Integer(std::floor((thursday - jan1) / 7)) + 1;
}

} // namespace

QV_PUBLISHED(TMonthCalendar) {
    PublishCommon(
        P,
        "Align Anchors BiDiMode Color Constraints DragCursor DragKind DragMode Enabled Font ImeMode ImeName "
        "ParentBiDiMode ParentFont ParentShowHint PopupMenu ShowHint TabOrder Visible OnContextPopup "
        "OnDblClick OnDragDrop OnDragOver OnEndDock OnEndDrag OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp "
        "OnStartDock OnStartDrag",
        clWindow,
        TOwnProps{
            {"AutoSize", [&] { P.Bool("AutoSize", &TMonthCalendar::AutoSize, &TMonthCalendar::SetAutoSize, false); }},
            {"BorderWidth", [&] { P.Int("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth, 0); }},
            {"Date", [&] { P.Float("Date", &TMonthCalendar::Date, &TMonthCalendar::SetDate, TypeInfo_TDate()); }},
            {"EndDate",
             [&] {
                 P.Float("EndDate", &TMonthCalendar::EndDate, &TMonthCalendar::SetEndDate, TypeInfo_TDate())
                     .Stored(&TMonthCalendar::IsEndDateStored);
             }},
            {"FirstDayOfWeek",
             [&] {
                 P.Enum("FirstDayOfWeek", &TMonthCalendar::FirstDayOfWeek, &TMonthCalendar::SetFirstDayOfWeek,
                        dowLocaleDefault);
             }},
            {"MaxDate",
             [&] {
                 P.Float("MaxDate", &TMonthCalendar::MaxDate, &TMonthCalendar::SetMaxDate, TypeInfo_TDate())
                     .Stored(&TMonthCalendar::IsMaxDateStored);
             }},
            {"MaxSelectRange",
             [&] { P.Int("MaxSelectRange", &TMonthCalendar::MaxSelectRange, &TMonthCalendar::SetMaxSelectRange, 31); }},
            {"MinDate",
             [&] {
                 P.Float("MinDate", &TMonthCalendar::MinDate, &TMonthCalendar::SetMinDate, TypeInfo_TDate())
                     .Stored(&TMonthCalendar::IsMinDateStored);
             }},
            {"MultiSelect",
             [&] { P.Bool("MultiSelect", &TMonthCalendar::MultiSelect, &TMonthCalendar::SetMultiSelect, false); }},
            {"ShowToday",
             [&] { P.Bool("ShowToday", &TMonthCalendar::ShowToday, &TMonthCalendar::SetShowToday, true); }},
            {"ShowTodayCircle",
             [&] {
                 P.Bool("ShowTodayCircle", &TMonthCalendar::ShowTodayCircle, &TMonthCalendar::SetShowTodayCircle, true);
             }},
            {"TabStop", [&] { P.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true); }},
            {"WeekNumbers",
             [&] { P.Bool("WeekNumbers", &TMonthCalendar::WeekNumbers, &TMonthCalendar::SetWeekNumbers, false); }},
            {"OnClick", [&] { P.Event("OnClick", &TMonthCalendar::OnClick); }},
            {"OnGetMonthInfo", [&] { P.Event("OnGetMonthInfo", &TMonthCalendar::OnGetMonthInfo); }},
        },
        false);
}

TMonthCalendar::TMonthCalendar(TComponent *AOwner) : TCustomControl(AOwner) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FWidth = 191;
    FHeight = 154;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FDate = FEndDate = ::Date();
    FVisibleMonth = EncodeDate(YearOf(FDate), MonthOf(FDate), 1);
}
TDateTime TMonthCalendar::Clamp(TDateTime v) const {
    v = std::floor(v);
    if (FMinDate != 0 && v < std::floor(FMinDate))
        v = std::floor(FMinDate);
    if (FMaxDate != 0 && v > std::floor(FMaxDate))
        v = std::floor(FMaxDate);
    return v;
}
void TMonthCalendar::SetDate(TDateTime v) {
    if (!ComponentState().Contains(csLoading))
        v = Clamp(v);
    else
        v = std::floor(v);
    FDate = v;
    if (!FMultiSelect || FEndDate < FDate || FEndDate - FDate >= FMaxSelectRange)
        FEndDate = FDate;
    FVisibleMonth = EncodeDate(YearOf(FDate), MonthOf(FDate), 1);
    Invalidate();
}
void TMonthCalendar::SetEndDate(TDateTime v) {
    v = std::floor(v);
    if (!FMultiSelect) {
        // Without MultiSelect the one selected day is Date.
        return;
    }
    if (!ComponentState().Contains(csLoading)) {
        v = Clamp(v);
        if (v < FDate)
            std::swap(v, FDate);
        v = std::min(v, FDate + FMaxSelectRange - 1);
    }
    FEndDate = v;
    Invalidate();
}
void TMonthCalendar::SetMinDate(TDateTime v) {
    if (v != 0 && FMaxDate != 0 && std::floor(v) > std::floor(FMaxDate) && !ComponentState().Contains(csLoading))
        throw EInvalidOperation(QStringLiteral("MinDate must be on or before MaxDate"));
    FMinDate = v == 0 ? 0 : std::floor(v);
    if (!ComponentState().Contains(csLoading))
        SetDate(FDate);
}
void TMonthCalendar::SetMaxDate(TDateTime v) {
    if (v != 0 && FMinDate != 0 && std::floor(v) < FMinDate && !ComponentState().Contains(csLoading))
        throw EInvalidOperation(QStringLiteral("MinDate must be on or before MaxDate"));
    FMaxDate = v == 0 ? 0 : std::floor(v);
    if (!ComponentState().Contains(csLoading))
        SetDate(FDate);
}
void TMonthCalendar::SetMultiSelect(bool v) {
    FMultiSelect = v;
    if (!v)
        FEndDate = FDate;
    Invalidate();
}
void TMonthCalendar::SetWeekNumbers(bool v) {
    FWeekNumbers = v;
    if (FAutoSize)
        SetAutoSize(true);
    Invalidate();
}
void TMonthCalendar::SetShowToday(bool v) {
    FShowToday = v;
    if (FAutoSize)
        SetAutoSize(true);
    Invalidate();
}
void TMonthCalendar::SetShowTodayCircle(bool v) {
    FShowTodayCircle = v;
    Invalidate();
}
TSize TMonthCalendar::NaturalSize() {
    const TLayout l = Layout();
    const Integer cols = 7 + (FWeekNumbers ? 1 : 0);
    const Integer h = FShowToday ? l.TodayTop + l.CellH + 2 : l.GridTop + 6 * l.CellH + 2;
    return TSize{cols * l.CellW + 2 * FBorderWidth + 4, h + 2 * FBorderWidth};
}
void TMonthCalendar::SetAutoSize(bool v) {
    FAutoSize = v;
    if (v && !ComponentState().Contains(csLoading)) {
        const TSize s = NaturalSize();
        SetBounds(FLeft, FTop, s.cx, s.cy);
    }
}
void TMonthCalendar::Loaded() {
    TCustomControl::Loaded();
    if (FAutoSize)
        SetAutoSize(true);
}
void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek v) {
    FFirstDayOfWeek = v;
    Invalidate();
}
void TMonthCalendar::SetVisibleMonth(TDateTime v) {
    FVisibleMonth = EncodeDate(YearOf(v), MonthOf(v), 1);
    Invalidate();
}
Integer TMonthCalendar::FirstColumnDay() const {
    // The locale here is Russian: weeks start on Monday.
    return FFirstDayOfWeek == dowLocaleDefault ? 0 : Integer(FFirstDayOfWeek);
}
TMonthCalendar::TLayout TMonthCalendar::Layout() {
    TLayout l{};
    TCanvas *c = Canvas();
    c->Font()->Assign(Font());
    const Integer th = std::max(13, c->TextHeight(QStringLiteral("Wg")));
    l.CellW = std::max(c->TextWidth(QStringLiteral("00")) + 8, 20);
    l.CellH = th + 2;
    l.Title = th + 8;
    l.Header = th + 3;
    const Integer cols = 7 + (FWeekNumbers ? 1 : 0);
    l.GridLeft = std::max(0, (ClientWidth() - cols * l.CellW) / 2) + (FWeekNumbers ? l.CellW : 0);
    l.GridTop = l.Title + l.Header;
    l.TodayTop = l.GridTop + 6 * l.CellH + 2;
    return l;
}
TRect TMonthCalendar::DayRect(TDateTime Day) {
    Day = std::floor(Day);
    const TLayout l = Layout();
    const Integer lead = (DayOfTheWeek(FVisibleMonth) - 1 - FirstColumnDay() + 7) % 7;
    const Integer index = Integer(Day - FVisibleMonth) + lead;
    if (index < 0 || index >= 42)
        return TRect{};
    const Integer x = l.GridLeft + (index % 7) * l.CellW, y = l.GridTop + (index / 7) * l.CellH;
    return TRect{x, y, x + l.CellW, y + l.CellH};
}
TDateTime TMonthCalendar::DateAt(Integer X, Integer Y) {
    const TLayout l = Layout();
    if (X < l.GridLeft || Y < l.GridTop || X >= l.GridLeft + 7 * l.CellW || Y >= l.GridTop + 6 * l.CellH)
        return 0;
    const Integer lead = (DayOfTheWeek(FVisibleMonth) - 1 - FirstColumnDay() + 7) % 7;
    const Integer index = ((Y - l.GridTop) / l.CellH) * 7 + (X - l.GridLeft) / l.CellW;
    return FVisibleMonth + index - lead;
}
LongWord TMonthCalendar::MonthBoldInfo(TDateTime AnyDayOfMonth) {
    LongWord bold = 0;
    OnGetMonthInfo(this, LongWord(MonthOf(AnyDayOfMonth)), bold);
    return bold;
}
void TMonthCalendar::SelectDay(TDateTime Day, bool Extend) {
    Day = Clamp(Day);
    if (Extend && FMultiSelect) {
        const TDateTime a = std::min(Day, FDate), b = std::max(Day, FDate);
        FDate = a;
        FEndDate = std::min(b, a + FMaxSelectRange - 1);
        Invalidate();
    } else {
        SetDate(Day);
    }
    if (MonthOf(Day) != MonthOf(FVisibleMonth) || YearOf(Day) != YearOf(FVisibleMonth))
        SetVisibleMonth(Day);
}
void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || IsDesigning())
        return;
    if (CanFocus())
        SetFocus();
    const TLayout l = Layout();
    if (Y < l.Title) {
        // The arrows at both ends of the title move a month.
        if (X < l.CellW)
            SetVisibleMonth(IncMonth(FVisibleMonth, -1));
        else if (X >= ClientWidth() - l.CellW)
            SetVisibleMonth(IncMonth(FVisibleMonth, 1));
        return;
    }
    if (FShowToday && Y >= l.TodayTop) {
        SelectDay(::Date(), false);
        OnClick(this);
        return;
    }
    const TDateTime d = DateAt(X, Y);
    if (d != 0) {
        SelectDay(d, Shift.Contains(ssShift));
        OnClick(this);
    }
}
void TMonthCalendar::KeyDown(Word &Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    Integer step = 0;
    switch (Key) {
    case VK_LEFT:
        step = -1;
        break;
    case VK_RIGHT:
        step = 1;
        break;
    case VK_UP:
        step = -7;
        break;
    case VK_DOWN:
        step = 7;
        break;
    case VK_PRIOR:
        SelectDay(IncMonth(FDate, -1), false);
        return;
    case VK_NEXT:
        SelectDay(IncMonth(FDate, 1), false);
        return;
    default:
        return;
    }
    SelectDay(FDate + step, Shift.Contains(ssShift));
}
void TMonthCalendar::Paint() {
    TCanvas *c = Canvas();
    const TRect cr = ClientRect();
    const TLayout l = Layout();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(EffectiveColor());
    c->FillRect(cr);
    // Title: month and year between two arrows.
    c->Brush()->SetColor(clActiveCaption);
    c->FillRect(TRect{cr.Left, cr.Top, cr.Right, l.Title});
    c->Font()->SetColor(clCaptionText);
    c->Brush()->SetStyle(bsClear);
    const QString title = QStringLiteral("%1 %2")
                              .arg(FormatSettings.LongMonthNames[MonthOf(FVisibleMonth) - 1])
                              .arg(YearOf(FVisibleMonth));
    c->TextOut((cr.Right - c->TextWidth(title)) / 2, (l.Title - c->TextHeight(title)) / 2, title);
    c->TextOut(4, (l.Title - c->TextHeight(QStringLiteral("<"))) / 2, QStringLiteral("<"));
    c->TextOut(cr.Right - 4 - c->TextWidth(QStringLiteral(">")), (l.Title - c->TextHeight(QStringLiteral(">"))) / 2,
               QStringLiteral(">"));
    // Day names (ShortDayNames start on Sunday).
    c->Font()->Assign(Font());
    for (Integer i = 0; i < 7; ++i) {
        const QString n = FormatSettings.ShortDayNames[(FirstColumnDay() + i + 1) % 7];
        const Integer x = l.GridLeft + i * l.CellW;
        c->TextOut(x + (l.CellW - c->TextWidth(n)) / 2, l.Title + 1, n);
    }
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(l.GridLeft, l.GridTop - 1);
    c->LineTo(l.GridLeft + 7 * l.CellW, l.GridTop - 1);
    const LongWord bold = MonthBoldInfo(FVisibleMonth);
    const TDateTime today = ::Date();
    const Integer lead = (DayOfTheWeek(FVisibleMonth) - 1 - FirstColumnDay() + 7) % 7;
    const Integer days = DaysInMonth(FVisibleMonth);
    for (Integer index = 0; index < 42; ++index) {
        const TDateTime d = FVisibleMonth + index - lead;
        const Integer x = l.GridLeft + (index % 7) * l.CellW, y = l.GridTop + (index / 7) * l.CellH;
        const TRect r{x, y, x + l.CellW, y + l.CellH};
        const bool inMonth = index >= lead && index < lead + days;
        const bool selected = d >= FDate && d <= EndDate();
        if (FWeekNumbers && index % 7 == 0) {
            const QString w = QString::number(IsoWeek(d));
            c->Font()->SetColor(clBtnShadow);
            c->TextOut(l.GridLeft - l.CellW + (l.CellW - c->TextWidth(w)) / 2, y + 1, w);
        }
        c->Font()->Assign(Font());
        if (selected) {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(clHighlight);
            c->FillRect(r);
            c->Font()->SetColor(clHighlightText);
        } else if (!inMonth) {
            c->Font()->SetColor(clGrayText);
        }
        if (inMonth && (bold >> (Integer(DayOf(d)) - 1)) & 1)
            c->Font()->SetStyle(TFontStyles{fsBold});
        c->Brush()->SetStyle(bsClear);
        const QString t = QString::number(DayOf(d));
        c->TextOut(r.Right - 4 - c->TextWidth(t), y + 1, t);
        if (FShowTodayCircle && d == today) {
            c->Pen()->SetColor(clRed);
            c->Rectangle(r);
        }
    }
    if (FShowToday) {
        c->Font()->Assign(Font());
        c->Font()->SetStyle(TFontStyles{fsBold});
        const QString t = QStringLiteral("Сегодня: ") + DateToStr(today);
        c->TextOut(l.GridLeft, l.TodayTop, t);
    }
}
