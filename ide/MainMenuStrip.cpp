// The main window's menu bar: entries drawn by the strip itself, their items dropped as a popup menu.
#include "ide/Main.h"

#include "platform/vcl/WinDraw.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {
constexpr Integer kEntryPadding = 8;

// The Latin key a Cyrillic letter sits on in the Russian layout (Alt with that key opens its menu under any
// layout).
QChar LatinKeyOf(QChar C) {
    static const QString cyr = QStringLiteral("ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ");
    static const QString lat = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");
    const qsizetype i = cyr.indexOf(C.toUpper());
    return i < 0 ? C.toUpper() : lat.at(i);
}
// Left and Right in a dropped menu go to the neighbouring entry, as in a menu bar: the menu closes and tells which.
class TMenuWalker : public QObject {
public:
    TMenuWalker(QMenu *Menu, Integer *Next, Integer Index, Integer Count, std::function<void()> Hidden)
        : QObject(Menu), FNext(Next), FIndex(Index), FCount(Count), FHidden(std::move(Hidden)) {}
    bool eventFilter(QObject *Watched, QEvent *E) override {
        // The entry looks up again as soon as its menu goes, before the chosen command runs.
        if (E->type() == QEvent::Hide && Watched == parent() && FHidden)
            FHidden();
        if (E->type() != QEvent::KeyPress || FCount < 2)
            return false;
        auto *menu = qobject_cast<QMenu *>(Watched);
        const int key = static_cast<QKeyEvent *>(E)->key();
        if (!menu || (key != Qt::Key_Left && key != Qt::Key_Right))
            return false;
        // Right on an item with a sub-menu opens the sub-menu.
        if (key == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu())
            return false;
        *FNext = (FIndex + (key == Qt::Key_Right ? 1 : FCount - 1)) % FCount;
        menu->close();
        return true;
    }

private:
    Integer *FNext;
    Integer FIndex, FCount;
    std::function<void()> FHidden;
};
} // namespace

QV_PUBLISHED(TMainMenuStrip) {}

TMainMenuStrip::TMainMenuStrip(TComponent *AOwner) : TCustomControl(AOwner), FMenu(new TPopupMenu(this)) {
    FMenu->SetName(QStringLiteral("MenuTree"));
    SetColor(clBtnFace);
    Font()->SetName(QStringLiteral("Tahoma"));
    SetTabStop(false);
}

TMainMenuStrip::~TMainMenuStrip() = default;

Integer TMainMenuStrip::EntryCount() const {
    Integer n = 0;
    for (Integer i = 0; i < Items()->Count(); ++i)
        if (Items()->Items(i)->Visible())
            ++n;
    return n;
}

TMenuItem *TMainMenuStrip::Entry(Integer Index) const {
    Integer n = 0;
    for (Integer i = 0; i < Items()->Count(); ++i)
        if (Items()->Items(i)->Visible() && n++ == Index)
            return Items()->Items(i);
    return nullptr;
}

TRect TMainMenuStrip::EntryRect(Integer Index) const {
    auto *self = const_cast<TMainMenuStrip *>(this);
    Integer left = 2;
    for (Integer i = 0; i < EntryCount(); ++i) {
        const Integer w = self->Canvas()->TextWidth(StripHotkey(Entry(i)->Caption())) + 2 * kEntryPadding;
        if (i == Index)
            return Rect(left, 1, left + w, Height() - 2);
        left += w;
    }
    return Rect(0, 0, 0, 0);
}

Integer TMainMenuStrip::EntryAt(Integer X) const {
    for (Integer i = 0; i < EntryCount(); ++i) {
        const TRect r = EntryRect(i);
        if (X >= r.Left && X < r.Right)
            return i;
    }
    return -1;
}

Integer TMainMenuStrip::EntryOfHotkey(QChar Key) const {
    for (Integer i = 0; i < EntryCount(); ++i) {
        const QChar hot = GetHotkey(Entry(i)->Caption());
        if (!hot.isNull() && (hot.toUpper() == Key.toUpper() || LatinKeyOf(hot) == Key.toUpper()))
            return i;
    }
    return -1;
}

void TMainMenuStrip::OpenEntry(Integer Index) {
    // One entry after another while Left and Right walk along the bar.
    for (Integer next = Index; next >= 0;) {
        const Integer current = next;
        next = -1;
        DropEntry(current, &next);
    }
}

void TMainMenuStrip::DropEntry(Integer Index, Integer *Next) {
    TMenuItem *entry = Entry(Index);
    if (!entry)
        return;
    // The entry's items move into a popup of their own for the time it is open and come back afterwards.
    FDrop = std::make_unique<TPopupMenu>(nullptr);
    FDrop->SetImages(FMenu->Images());
    std::vector<TMenuItem *> items;
    while (entry->Count() > 0) {
        TMenuItem *item = entry->Items(0);
        entry->Remove(item);
        items.push_back(item);
        FDrop->Items()->Add(item);
    }
    FOpened = Index;
    FLastOpened = Index;
    Invalidate();
    const TRect r = EntryRect(Index);
    const TPoint at = ClientToScreen(Point(r.Left, Height()));
    // The drop lives until restore: the timer below must not reach it after that (a headless popup returns at once).
    auto dropAlive = std::make_shared<bool>(true);
    auto restore = [this, entry, items, dropAlive] {
        *dropAlive = false;
        for (TMenuItem *item : items) {
            if (FDrop)
                FDrop->Items()->Remove(item);
            entry->Add(item);
        }
        FDrop.reset();
        FOpened = -1;
        Invalidate();
    };
    // Once the menu is up (inside its own loop), the walker watches its keys.
    const Integer count = EntryCount();
    TPopupMenu *drop = FDrop.get();
    QPointer<QObject> alive(Handle());
    TMainMenuStrip *strip = this;
    QTimer::singleShot(0, Handle(), [strip, drop, alive, dropAlive, Next, Index, count] {
        if (!alive || !*dropAlive)
            return;
        QMenu *menu = drop->OpenMenu();
        if (!menu)
            return;
        menu->installEventFilter(new TMenuWalker(menu, Next, Index, count, [strip] {
            strip->FOpened = -1;
            strip->Repaint();
        }));
    });
    try {
        FDrop->Popup(at.X, at.Y);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TMainMenuStrip::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    const Integer i = EntryAt(X);
    if (i >= 0)
        OpenEntry(i);
}

void TMainMenuStrip::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    const Integer hot = EntryAt(X);
    if (hot != FHot) {
        FHot = hot;
        Invalidate();
    }
}

void TMainMenuStrip::Dispatch(TMessage &M) {
    if (M.Msg == CM_MOUSELEAVE && FHot >= 0) {
        FHot = -1;
        Invalidate();
    }
    TCustomControl::Dispatch(M);
}

void TMainMenuStrip::Paint() {
    TCanvas *c = Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    for (Integer i = 0; i < EntryCount(); ++i) {
        TRect r = EntryRect(i);
        if (i == FOpened) {
            DrawEdge(c, r, BDR_SUNKENOUTER, BF_RECT);
        } else if (i == FHot) {
            DrawEdge(c, r, BDR_RAISEDINNER, BF_RECT);
        }
        TMenuItem *entry = Entry(i);
        c->Font()->SetColor(entry->Enabled() ? clBtnText : clGrayText);
        DrawText(c, entry->Caption(), -1, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The bottom edge under the bar.
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(0, Height() - 1);
    c->LineTo(Width(), Height() - 1);
}
