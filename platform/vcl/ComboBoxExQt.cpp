// The extended combo box's window: item images as the combo box's icons and a delegate that indents items. The
// class library's side is in ComboBoxEx.cpp.
#include "platform/vcl/ComboBoxEx.h"

#include <QComboBox>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int IndentRole = Qt::UserRole + 40;
// The class library indents an item by ten pixels a step.
constexpr int IndentStep = 10;

class TIndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *P, const QStyleOptionViewItem &O, const QModelIndex &I) const override {
        QStyleOptionViewItem o = O;
        o.rect.adjust(std::max(I.data(IndentRole).toInt(), 0) * IndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(P, o, I);
    }
};

} // namespace

void TCustomComboBoxEx::ApplyImages() {
    auto *c = qobject_cast<QComboBox *>(FHandle);
    if (!c)
        return;
    if (FImages)
        c->setIconSize(QSize(FImages->Width(), FImages->Height()));
    for (Integer i = 0; i < c->count() && i < FItemsEx->Count(); ++i) {
        const TComboExItem *item = FItemsEx->Items(i);
        QIcon icon;
        if (FImages && item->ImageIndex() >= 0 && item->ImageIndex() < FImages->Count()) {
            icon.addPixmap(QPixmap::fromImage(FImages->Image(item->ImageIndex())), QIcon::Normal);
            const Integer sel = item->SelectedImageIndex();
            if (sel >= 0 && sel < FImages->Count())
                icon.addPixmap(QPixmap::fromImage(FImages->Image(sel)), QIcon::Selected);
        }
        c->setItemIcon(i, icon);
        c->setItemData(i, item->Indent(), IndentRole);
    }
}
QWidget *TCustomComboBoxEx::CreateWidget(const TCreateParams &Params) {
    QWidget *w = TCustomComboBox::CreateWidget(Params);
    if (auto *c = qobject_cast<QComboBox *>(w))
        c->setItemDelegate(new TIndentDelegate(c));
    QWidget *saved = FHandle;
    FHandle = w;
    ApplyImages();
    FHandle = saved;
    return w;
}
