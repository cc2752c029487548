#pragma once
// The month calendar; it paints itself on the control's canvas.
#include "platform/vcl/ComCtrls.h"

// ---------------------------------------------------------------------------------------------------------------
// Month calendar.

QV_ENUM(TCalDayOfWeek, dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, dowSunday,
        dowLocaleDefault)
QV_EVENT(TOnGetMonthInfoEvent, void(TObject *, LongWord, LongWord &),
         "procedure(Sender: TObject; Month: LongWord; var MonthBoldInfo: LongWord)")

class TMonthCalendar : public TCustomControl {
    QV_OBJECT(TMonthCalendar, TCustomControl)
public:
    explicit TMonthCalendar(TComponent *AOwner);
    // Dates are whole days (the time part is dropped).
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime v);
    TDateTime EndDate() const { return FMultiSelect ? FEndDate : FDate; }
    void SetEndDate(TDateTime v);
    TDateTime MinDate() const { return FMinDate; }
    void SetMinDate(TDateTime v);
    TDateTime MaxDate() const { return FMaxDate; }
    void SetMaxDate(TDateTime v);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    Integer MaxSelectRange() const { return FMaxSelectRange; }
    void SetMaxSelectRange(Integer v) { FMaxSelectRange = std::max(1, v); }
    bool WeekNumbers() const { return FWeekNumbers; }
    void SetWeekNumbers(bool v);
    bool ShowToday() const { return FShowToday; }
    void SetShowToday(bool v);
    bool ShowTodayCircle() const { return FShowTodayCircle; }
    void SetShowTodayCircle(bool v);
    TCalDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(TCalDayOfWeek v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    // The size the calendar needs for one month with its title, day names, six weeks and today's line.
    TSize NaturalSize();
    void Loaded() override;
    bool IsEndDateStored() const { return FMultiSelect; }
    bool IsMinDateStored() const { return FMinDate != 0; }
    bool IsMaxDateStored() const { return FMaxDate != 0; }

    // The month shown: its first day.
    TDateTime VisibleMonth() const { return FVisibleMonth; }
    void SetVisibleMonth(TDateTime v);
    // The day under a client point (0 when none), and where a day of the shown month is drawn.
    TDateTime DateAt(Integer X, Integer Y);
    TRect DayRect(TDateTime Day);
    // The day bold marks of a month (bit n-1 = day n), from OnGetMonthInfo.
    LongWord MonthBoldInfo(TDateTime AnyDayOfMonth);
    // 0 = Monday .. 6 = Sunday: the first column.
    Integer FirstColumnDay() const;

    TNotifyEvent OnClick;
    TOnGetMonthInfoEvent OnGetMonthInfo;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word &Key, TShiftState Shift) override;

protected:
    void Paint() override;
    struct TLayout {
        Integer CellW, CellH, Title, Header, GridLeft, GridTop, TodayTop;
    };
    TLayout Layout();
    TDateTime Clamp(TDateTime v) const;
    void SelectDay(TDateTime Day, bool Extend);
    TDateTime FDate = 0, FEndDate = 0, FMinDate = 0, FMaxDate = 0, FVisibleMonth = 0;
    Integer FMaxSelectRange = 31;
    bool FMultiSelect = false, FWeekNumbers = false, FShowToday = true, FShowTodayCircle = true, FAutoSize = false;
    TCalDayOfWeek FFirstDayOfWeek = dowLocaleDefault;
};

