// The common controls' windows: the date and time picker's edit widget, its Russian calendar, and how the value
// goes between the control and the widget. The class library's side of the controls is in ComCtrls*.cpp.
#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/QtBridge.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------------------------
// TDateTimePicker.

namespace {

QDateTime ToQDateTime(TDateTime V) {
    const double days = std::floor(V);
    const qint64 ms = qint64(std::llround((V - days) * 86400000.0));
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999))));
}
TDateTime FromQDateTime(const QDateTime &D) {
    return double(QDate(1899, 12, 30).daysTo(D.date())) + D.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

QWidget *TDateTimePicker::CreateWidget(const TCreateParams &) {
    auto *e = new QtBridge::TWindow<QDateTimeEdit>(this);
    if (FKind == dtkTime)
        e->setDisplayFormat(QStringLiteral("H:mm:ss"));
    else
        e->setDisplayFormat(FDateFormat == dfLong ? QStringLiteral("d MMMM yyyy") : QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(FKind == dtkDate && FDateMode == dmComboBox);
    // Month names and the calendar in Russian, the week from Monday, as on the desktop this system serves.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    e->setLocale(russian);
    if (e->calendarPopup()) {
        QCalendarWidget *calendar = e->calendarWidget();
        calendar->setLocale(russian);
        calendar->setFirstDayOfWeek(Qt::Monday);
    }
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [this](const QDateTime &d) {
        if (FSyncing)
            return;
        FDateTime = FromQDateTime(d);
        QtBridge::Guard([this] { OnChange(this); });
    });
    Sync(e);
    return e;
}
void TDateTimePicker::UpdateWidget() {
    if (auto *e = qobject_cast<QDateTimeEdit *>(FHandle))
        Sync(e);
}
void TDateTimePicker::Sync(QDateTimeEdit *e) {
    FSyncing = true;
    if (FMinDate != 0)
        e->setMinimumDateTime(ToQDateTime(FMinDate));
    if (FMaxDate != 0)
        e->setMaximumDateTime(ToQDateTime(std::floor(FMaxDate) + 0.99999));
    e->setDateTime(ToQDateTime(FDateTime));
    FSyncing = false;
}
