// The colour box's window: the combo box widget shows a swatch beside each colour's name. The class library's
// side is in ColorBox.cpp.
#include "platform/vcl/ColorBox.h"

#include "platform/vcl/SysMetrics.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

void TCustomColorBox::UpdateSwatches() {
    auto *combo = qobject_cast<QComboBox *>(HandleIfAllocated());
    if (!combo)
        return;
    for (int i = 0; i < combo->count() && i < int(FColors.size()); ++i) {
        TColor c = FColors[size_t(i)];
        if (c == clNone)
            c = FNoneColorColor;
        else if (c == clDefault)
            c = FDefaultColorColor;
        QPixmap px(16, 12);
        px.fill(ColorToQColor(c));
        QPainter(&px).drawRect(0, 0, 15, 11);
        combo->setItemIcon(i, QIcon(px));
    }
}
QWidget *TCustomColorBox::CreateWidget(const TCreateParams &Params) {
    QWidget *w = TCustomComboBox::CreateWidget(Params);
    if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setIconSize(QSize(16, 12));
    return w;
}
