// The check list box's window: the list widget's items show the check boxes, headers and disabled items; the
// check box's width comes from the widget's style. The class library's side is in CheckLst.cpp.
#include "platform/vcl/CheckLst.h"

#include "platform/vcl/SysMetrics.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>

Integer TCustomCheckListBox::CheckWidth() const {
    const QStyle *s = FHandle ? FHandle->style() : QApplication::style();
    return s->pixelMetric(QStyle::PM_IndicatorWidth) + 2 * s->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2;
}
// The widget's items show the check boxes; the widget itself never changes them (clicks come to the control).
void TCustomCheckListBox::SyncItems() {
    auto *l = qobject_cast<QListWidget *>(FHandle);
    if (!l)
        return;
    const QSignalBlocker block(l);
    for (Integer i = 0; i < FItems->Count() && i < l->count(); ++i) {
        QListWidgetItem *item = l->item(i);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (Header(i)) {
            flags &= ~Qt::ItemIsSelectable;
            item->setData(Qt::CheckStateRole, QVariant());
            item->setForeground(ColorToQColor(FHeaderColor));
            item->setBackground(ColorToQColor(FHeaderBackgroundColor));
        } else {
            const TCheckBoxState state = State(i);
            item->setCheckState(state == cbChecked  ? Qt::Checked
                                : state == cbGrayed ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
            item->setForeground(ItemEnabled(i) ? QBrush() : ColorToQColor(clGrayText));
            item->setBackground(QBrush());
        }
        item->setFlags(flags);
    }
}
QWidget *TCustomCheckListBox::CreateWidget(const TCreateParams &Params) {
    QWidget *w = TCustomListBox::CreateWidget(Params);
    QWidget *saved = FHandle;
    FHandle = w;
    SyncItems();
    FHandle = saved;
    return w;
}
