// The bitmap button's window: its glyphs as the push button's icon, on the side the layout puts them. The class
// library's side of the buttons is in Buttons.cpp.
#include "platform/vcl/Buttons.h"

#include <QIcon>
#include <QPushButton>

QWidget *TBitBtn::CreateWidget(const TCreateParams &Params) {
    QWidget *w = TButton::CreateWidget(Params);
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        QImage up = GlyphImage(bsUp);
        if (!up.isNull()) {
            QIcon icon;
            icon.addPixmap(QPixmap::fromImage(up), QIcon::Normal);
            icon.addPixmap(QPixmap::fromImage(GlyphImage(bsDisabled)), QIcon::Disabled);
            b->setIcon(icon);
            b->setIconSize(up.size());
        }
        b->setLayoutDirection(FLayout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
    }
    return w;
}
void TBitBtn::UpdateIcon() {
    auto *b = qobject_cast<QPushButton *>(HandleIfAllocated());
    if (!b)
        return;
    QImage up = GlyphImage(bsUp);
    QIcon icon;
    if (!up.isNull()) {
        icon.addPixmap(QPixmap::fromImage(up), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(GlyphImage(bsDisabled)), QIcon::Disabled);
        b->setIconSize(up.size());
    }
    b->setIcon(icon);
    b->setLayoutDirection(FLayout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}
