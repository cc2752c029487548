// The menus' windows: a menu item's children as a Qt menu, the main menu's bar on its form's window, and the pop-up
// menu opened at a point. The class library's side of the menus is in Menus.cpp.
#include "platform/vcl/Menus.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"
#include "platform/vcl/WinApi.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {
// The item's picture on its Qt action; the style greys it for a disabled item and frames it when checked.
void SetItemIcon(QAction *Action, const TMenuItem *Item) {
    const QImage img = Item->ItemImage();
    Action->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
    Action->setIconVisibleInMenu(!img.isNull());
}
} // namespace

void TMenuItem::FillQtMenu(QMenu *Menu) {
    QActionGroup *group = nullptr;
    Integer groupIndex = -1;
    for (TMenuItem *item : FItems) {
        if (!item->Visible())
            continue;
        if (item->IsLine()) {
            Menu->addSeparator();
            continue;
        }
        QAction *a;
        if (item->Count() > 0) {
            QMenu *sub = Menu->addMenu(item->Caption());
            item->FillQtMenu(sub);
            a = sub->menuAction();
        } else {
            a = Menu->addAction(item->Caption());
            QPointer<QObject> guard(Menu);
            TMenuItem *target = item;
            QObject::connect(a, &QAction::triggered, Menu, [target] { QtBridge::Guard([target] { target->Click(); }); });
        }
        a->setEnabled(item->Enabled());
        SetItemIcon(a, item);
        if (item->Checked() || item->RadioItem() || item->AutoCheck()) {
            a->setCheckable(true);
            a->setChecked(item->Checked());
        }
        if (item->RadioItem()) {
            if (!group || groupIndex != item->GroupIndex()) {
                group = new QActionGroup(Menu);
                groupIndex = item->GroupIndex();
            }
            group->addAction(a);
        }
        if (item->ShortCut()) {
            // Shown as text only; the form runs shortcuts itself (IsShortCut).
            a->setShortcutVisibleInContextMenu(true);
            a->setText(item->Caption() + QLatin1Char('\t') + ShortCutToText(item->ShortCut()));
        }
        QFont f = a->font();
        f.setBold(item->Default());
        a->setFont(f);
    }
}

namespace {
// A key the bar or its open menu leaves unused stays with the menu (a letter with no item beeps on Win32); it
// never goes on to the form under the bar.
class TFormMenuBar : public QMenuBar {
protected:
    void keyPressEvent(QKeyEvent *e) override {
        QMenuBar::keyPressEvent(e);
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent *e) override {
        QMenuBar::keyReleaseEvent(e);
        e->accept();
    }
};
} // namespace

void TMainMenu::AttachTo(QWidget *FormWindow) {
    Detach();
    if (!FormWindow)
        return;
    // The bar and its drop-downs are no part of the form's window: while a menu is open its keys are the menu's,
    // never the form's (Escape closes the menu, not the form). Marked before it joins the window.
    FBar = new TFormMenuBar();
    FBar->setProperty(QtBridge::ForeignWidgetProperty, true);
    FBar->setNativeMenuBar(false);
    FBar->setParent(FormWindow);
    FBar->show();
    MenuChanged(nullptr);
}
void TMainMenu::Detach() {
    if (FBar) {
        FBar->hide();
        FBar->deleteLater();
        FBar = nullptr;
    }
}
void TMainMenu::MenuChanged(TMenuItem *) {
    if (!FBar)
        return;
    FBar->clear();
    for (Integer i = 0; i < FItems->Count(); ++i) {
        TMenuItem *top = FItems->Items(i);
        if (!top->Visible())
            continue;
        if (top->Count() > 0) {
            QMenu *m = FBar->addMenu(top->Caption());
            top->FillQtMenu(m);
            m->menuAction()->setEnabled(top->Enabled());
        } else {
            QAction *a = FBar->addAction(top->Caption());
            a->setEnabled(top->Enabled());
            QObject::connect(a, &QAction::triggered, FBar, [top] { QtBridge::Guard([top] { top->Click(); }); });
        }
    }
}
// Hiding an open menu runs its aboutToHide, which forgets it: the menu is taken first, then hidden and freed.
void TPopupMenu::CloseOpenMenu() {
    if (QMenu *open = FOpen) {
        FOpen = nullptr;
        open->hide();
        open->deleteLater();
    }
}
TPopupMenu::~TPopupMenu() { CloseOpenMenu(); }
QMenu *TPopupMenu::OpenMenu() const { return FOpen; }
void TPopupMenu::Popup(Integer X, Integer Y) {
    FPopupPoint = Point(X, Y);
    if (TControl *cap = GetCaptureControl())
        cap->Perform(WM_CANCELMODE);
    if (!ComponentState().Contains(csDesigning))
        OnPopup(this);
    UpdateItems();
    CloseOpenMenu();
    auto *menu = new QMenu();
    FItems->FillQtMenu(menu);
    FOpen = menu;
    QPointer<QMenu> guard(menu);
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, guard] {
        if (FOpen == guard)
            FOpen = nullptr;
    });
    QPoint at(X, Y);
    if (FAlignment == paRight)
        at.rx() -= menu->sizeHint().width();
    else if (FAlignment == paCenter)
        at.rx() -= menu->sizeHint().width() / 2;
    if (QtApplicationIsHeadless()) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at); // nobody can choose: the menu stays open without blocking
        return;
    }
    // The chosen item's command runs inside the menu's own event handling; one that runs a modal loop (a dialog)
    // must not see the menu freed under it, so the menu goes only once exec is back.
    menu->exec(at);
    if (guard)
        guard->deleteLater();
}
