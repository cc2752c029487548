/*
 * Draws and drives a one-month calendar on the control's own canvas. The selection is the pair
 * FDate and FEndDate, held as whole days, while FVisibleMonth holds the first day of the month on
 * show. Mouse and key input is turned into a day and handed to SelectDay, which clamps it to the
 * limits, updates the pair and brings its month into view. Layout derives the cell metrics from
 * the font on demand, and hit testing, sizing and painting share it so that they agree. While
 * csLoading is set, clamping and automatic sizing are held back, and Loaded applies the sizing
 * afterwards.
 */
#include "platform/vcl/ComCtrlsCalendar.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/StdPublish.h"
#include "platform/vcl/SysMetrics.h"
#include "platform/vcl/WinDraw.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QV_UNIT(ComCtrls)

// ---------------------------------------------------------------------------------------------------------------
// TMonthCalendar.

namespace {

Integer IsoWeek(TDateTime Day) {
    // The Thursday of the day's week decides the year; the week counts from that year's first Thursday.
    const Integer dow = DayOfTheWeek(Day); // 1 = Monday
    // Moves to the Thursday of the same Monday-based week. Take a Friday that is 1 January after a
    // leap year: dow is 5, so this gives 31 December, 365 days after its own 1 January, and
    // floor(365 / 7) + 1 makes week 53.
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
                 // EndDate depends on a Stored test instead of a default value: it is a selection
                 // of its own only while MultiSelect is on.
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
                 // Zero stands for "no limit", so the Stored test keeps an unset limit out of the
                 // form. MinDate follows the same rule.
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
    // csOpaque fits because Paint fills the whole client rectangle before it draws anything else.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FWidth = 191;
    FHeight = 154;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    // The global Date function needs the leading colons, since the member Date() hides it inside
    // the class.
    FDate = FEndDate = ::Date();
    FVisibleMonth = EncodeDate(YearOf(FDate), MonthOf(FDate), 1);
}
// Drops the time part and pulls the day into the limits. A limit of 0 means there is none on that
// side, so it must be tested before comparing. The upper limit is applied last.
TDateTime TMonthCalendar::Clamp(TDateTime v) const {
    v = std::floor(v);
    if (FMinDate != 0 && v < std::floor(FMinDate))
        v = std::floor(FMinDate);
    if (FMaxDate != 0 && v > std::floor(FMaxDate))
        v = std::floor(FMaxDate);
    return v;
}
// Moves the start of the selection and shows its month. While loading, the day is not clamped,
// because the limits may not have been read yet.
void TMonthCalendar::SetDate(TDateTime v) {
    if (!ComponentState().Contains(csLoading))
        v = Clamp(v);
    else
        v = std::floor(v);
    FDate = v;
    // The old end survives only if it still makes a valid range. With a MaxSelectRange of 7 and
    // Date on the 10th, an end on the 16th stays, but one on the 17th is 7 days off and collapses
    // to Date.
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
        // An end before the start swaps the two, so FDate stays the earlier day: with Date on the
        // 10th, setting EndDate to the 5th gives 5th to 10th.
        if (v < FDate)
            std::swap(v, FDate);
        // The range counts both of its ends, hence the - 1: seven days from the 10th end on the
        // 16th.
        v = std::min(v, FDate + FMaxSelectRange - 1);
    }
    FEndDate = v;
    Invalidate();
}
void TMonthCalendar::SetMinDate(TDateTime v) {
    // The check comes before the field is stored, so a refused limit leaves the old one in force.
    // It is skipped while loading, when the other limit may still be missing.
    if (v != 0 && FMaxDate != 0 && std::floor(v) > std::floor(FMaxDate) && !ComponentState().Contains(csLoading))
        throw EInvalidOperation(QStringLiteral("MinDate must be on or before MaxDate"));
    FMinDate = v == 0 ? 0 : std::floor(v);
    // Setting the date to itself clamps it to the new limit. It also brings the month of Date back
    // into view if the user had paged away.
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
    // With a single selection the end has to coincide with Date, so an old range does not return
    // when MultiSelect is switched on again.
    if (!v)
        FEndDate = FDate;
    Invalidate();
}
void TMonthCalendar::SetWeekNumbers(bool v) {
    FWeekNumbers = v;
    // The week numbers take a column of their own, so an automatically sized calendar has to be
    // measured again.
    if (FAutoSize)
        SetAutoSize(true);
    Invalidate();
}
void TMonthCalendar::SetShowToday(bool v) {
    FShowToday = v;
    // Today's line adds to the height, so the automatic size is worked out again here too.
    if (FAutoSize)
        SetAutoSize(true);
    Invalidate();
}
void TMonthCalendar::SetShowTodayCircle(bool v) {
    FShowTodayCircle = v;
    Invalidate();
}
// Uses the cell sizes but not GridLeft, so the result does not depend on the current width. With a
// text height of 13, CellH is 15, GridTop 37 and TodayTop 129, which makes 146 high with today's
// line and 129 without, plus the border on both sides.
TSize TMonthCalendar::NaturalSize() {
    const TLayout l = Layout();
    const Integer cols = 7 + (FWeekNumbers ? 1 : 0);
    const Integer h = FShowToday ? l.TodayTop + l.CellH + 2 : l.GridTop + 6 * l.CellH + 2;
    return TSize{cols * l.CellW + 2 * FBorderWidth + 4, h + 2 * FBorderWidth};
}
void TMonthCalendar::SetAutoSize(bool v) {
    FAutoSize = v;
    // While loading only the flag is kept, since the font and the other options that decide the
    // size may still change.
    if (v && !ComponentState().Contains(csLoading)) {
        const TSize s = NaturalSize();
        SetBounds(FLeft, FTop, s.cx, s.cy);
    }
}
void TMonthCalendar::Loaded() {
    // The inherited call has to come first: SetAutoSize resizes only once csLoading is gone.
    TCustomControl::Loaded();
    if (FAutoSize)
        SetAutoSize(true);
}
void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek v) {
    FFirstDayOfWeek = v;
    Invalidate();
}
void TMonthCalendar::SetVisibleMonth(TDateTime v) {
    // Reducing the value to the first of its month is an invariant that DayRect, DateAt and Paint
    // rely on when they count cells from FVisibleMonth. The selection is left alone.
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
    // Measuring needs the control's font on the canvas, so calling Layout also resets the canvas
    // font. Paint therefore calls it before choosing its own colours.
    c->Font()->Assign(Font());
    const Integer th = std::max(13, c->TextHeight(QStringLiteral("Wg")));
    l.CellW = std::max(c->TextWidth(QStringLiteral("00")) + 8, 20);
    l.CellH = th + 2;
    l.Title = th + 8;
    l.Header = th + 3;
    const Integer cols = 7 + (FWeekNumbers ? 1 : 0);
    // Centres the columns in the client width and never starts left of 0. With week numbers on,
    // GridLeft is moved past their column, so it marks the first day column in both cases.
    l.GridLeft = std::max(0, (ClientWidth() - cols * l.CellW) / 2) + (FWeekNumbers ? l.CellW : 0);
    l.GridTop = l.Title + l.Header;
    l.TodayTop = l.GridTop + 6 * l.CellH + 2;
    return l;
}
TRect TMonthCalendar::DayRect(TDateTime Day) {
    Day = std::floor(Day);
    const TLayout l = Layout();
    // The number of cells before the 1st. For a month starting on Wednesday, DayOfTheWeek is 3: a
    // Monday column gives (3 - 1 - 0 + 7) % 7 = 2, a Sunday column (3 - 1 - 6 + 7) % 7 = 3. Adding
    // 7 keeps the remainder from going negative.
    const Integer lead = (DayOfTheWeek(FVisibleMonth) - 1 - FirstColumnDay() + 7) % 7;
    const Integer index = Integer(Day - FVisibleMonth) + lead;
    // The grid has 6 rows of 7 cells. Days of the neighbouring months that fall inside it get a
    // rectangle too; others get an empty one.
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
    // The reverse of DayRect. Cells before the 1st or after the last day give real dates of the
    // adjoining months, so clicking a grey day selects it.
    return FVisibleMonth + index - lead;
}
LongWord TMonthCalendar::MonthBoldInfo(TDateTime AnyDayOfMonth) {
    // Starts from zero so that a handler which leaves the mask alone marks no day bold. The
    // handler receives the month number without the year.
    LongWord bold = 0;
    OnGetMonthInfo(this, LongWord(MonthOf(AnyDayOfMonth)), bold);
    return bold;
}
void TMonthCalendar::SelectDay(TDateTime Day, bool Extend) {
    Day = Clamp(Day);
    if (Extend && FMultiSelect) {
        // The range runs between the current Date and the new day, whichever comes first. With
        // Date on the 10th and a limit of 7 days, extending to the 25th gives 10th to 16th, and
        // extending to the 5th gives 5th to 10th.
        const TDateTime a = std::min(Day, FDate), b = std::max(Day, FDate);
        FDate = a;
        FEndDate = std::min(b, a + FMaxSelectRange - 1);
        Invalidate();
    } else {
        SetDate(Day);
    }
    // Needed for the extending branch, which does not touch the visible month; SetDate has already
    // moved it in the other one.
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
    // The title is tested before the grid. Paging changes the month on show but neither the
    // selection nor OnClick is involved.
    if (Y < l.Title) {
        // The arrows at both ends of the title move a month.
        if (X < l.CellW)
            SetVisibleMonth(IncMonth(FVisibleMonth, -1));
        else if (X >= ClientWidth() - l.CellW)
            SetVisibleMonth(IncMonth(FVisibleMonth, 1));
        return;
    }
    // Must come before DateAt, which returns 0 below the grid. Today passes through SelectDay, so
    // the limits still apply to it.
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
        // Seven days is one row of the grid, so Up and Down keep the weekday.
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
        // FirstColumnDay counts from Monday and the names from Sunday, hence the + 1. With Monday
        // first, column 0 reads entry 1 and column 6 reads entry 7 % 7 = 0, Sunday.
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
        // With lead 2 and 30 days, cells 2 to 31 belong to the month and the others are drawn
        // grey.
        const bool inMonth = index >= lead && index < lead + days;
        const bool selected = d >= FDate && d <= EndDate();
        if (FWeekNumbers && index % 7 == 0) {
            const QString w = QString::number(IsoWeek(d));
            c->Font()->SetColor(clBtnShadow);
            c->TextOut(l.GridLeft - l.CellW + (l.CellW - c->TextWidth(w)) / 2, y + 1, w);
        }
        // Starting again from the control's font clears the colour and bold style left by the
        // previous cell or week number.
        c->Font()->Assign(Font());
        if (selected) {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(clHighlight);
            c->FillRect(r);
            c->Font()->SetColor(clHighlightText);
        } else if (!inMonth) {
            c->Font()->SetColor(clGrayText);
        }
        // The mask covers the visible month only, so days of other months are left out. Day 5 is
        // read from bit 4.
        if (inMonth && (bold >> (Integer(DayOf(d)) - 1)) & 1)
            c->Font()->SetStyle(TFontStyles{fsBold});
        // A clear brush lets the text and the rectangle around today be drawn without filling over
        // the cell.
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
