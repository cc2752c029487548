// Painting real windows (shown, then painted by the event loop into the window's backing store, not grabbed):
// controls backed by native widgets draw through the widget's own paintEvent; ValidateRect leaves parts out.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WinApi.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

// What a window's area looks like in an image: the colours in it and its darkest pixel.
struct TLook {
    std::set<QRgb> Colours;
    int Darkest = 255;
};

TLook LookAt(const QImage &Img, const QRect &R) {
    TLook l;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x) {
            if (!Img.rect().contains(x, y))
                continue;
            QRgb c = Img.pixel(x, y) & 0xFFFFFF;
            l.Colours.insert(c);
            l.Darkest = std::min(l.Darkest, qGray(c));
        }
    return l;
}

TEST(NativePaint, StandardControlsAppearOnAShownForm) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 420, 330);
    auto place = [&](TWinControl *c, int l, int t, int w, int h) {
        c->SetParent(form);
        c->SetBounds(l, t, w, h);
        return c;
    };
    auto *edit = new TEdit(form);
    place(edit, 8, 8, 120, 21);
    edit->SetText(QStringLiteral("Текст"));
    auto *button = new TButton(form);
    place(button, 8, 40, 80, 25);
    button->SetCaption(QStringLiteral("Кнопка"));
    auto *check = new TCheckBox(form);
    place(check, 8, 72, 120, 17);
    check->SetCaption(QStringLiteral("Флажок"));
    auto *combo = new TComboBox(form);
    place(combo, 8, 100, 120, 21);
    auto *memo = new TMemo(form);
    place(memo, 140, 8, 120, 60);
    auto *list = new TListBox(form);
    place(list, 140, 80, 120, 60);
    auto *group = new TGroupBox(form);
    place(group, 280, 8, 120, 80);
    group->SetCaption(QStringLiteral("Группа"));
    auto *panel = new TPanel(form);
    place(panel, 280, 100, 120, 60);
    form->Show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    // The screen's copy of the window is what the event loop painted into the backing store.
    QWidget *w = form->Handle();
    QImage shot = w->screen()->grabWindow(w->winId()).toImage();
    if (shot.isNull() || shot.size() != w->size())
        shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QRgb face = ColorToQColor(clBtnFace).rgb() & 0xFFFFFF;
    const QRgb white = 0xFFFFFF;

    struct Case {
        const char *Name;
        TWinControl *Control;
    } cases[] = {{"edit", edit}, {"button", button}, {"check box", check}, {"combo box", combo},
                 {"memo", memo}, {"list box", list}, {"group box", group}, {"panel", panel}};
    for (const Case &c : cases) {
        QRect r(c.Control->Handle()->mapTo(w, QPoint(0, 0)), c.Control->Handle()->size());
        TLook look = LookAt(shot, r);
        // A frame or text of its own: something besides the form's face and a plain white fill.
        std::set<QRgb> own = look.Colours;
        own.erase(face);
        own.erase(white);
        EXPECT_FALSE(own.empty()) << c.Name << " shows only background fills";
        // The frame runs along the left edge: not the form's face there.
        TLook edge = LookAt(shot, QRect(r.left(), r.top() + r.height() / 2, 1, 1));
        if (c.Control != check && c.Control != group) {
            EXPECT_EQ(edge.Colours.count(face), 0u) << c.Name << " has no frame";
        }
    }
    // Text drawn by the widgets themselves.
    EXPECT_LT(LookAt(shot, QRect(edit->Handle()->mapTo(w, QPoint(0, 0)), edit->Handle()->size())).Darkest, 128);
    EXPECT_LT(LookAt(shot, QRect(button->Handle()->mapTo(w, QPoint(0, 0)), button->Handle()->size())).Darkest, 128);
    delete form;
}

} // namespace

namespace {

// Fills its client area with one colour and counts its paints.
class TFillControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TColor Fill = clRed;
    int Paints = 0;
    void Paint() override {
        ++Paints;
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(GetClientRect());
    }
};

QImage ScreenImage(QWidget *W) {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return W->screen()->grabWindow(W->winId()).toImage();
}

TEST(NativePaint, ValidateRectTakesPartsOutOfTheNextPaint) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 300, 200);
    auto *c = new TFillControl(form);
    c->SetParent(form);
    c->SetBounds(10, 10, 100, 50);
    form->Show();
    QImage img = ScreenImage(form->Handle());
    const QPoint left = c->Handle()->mapTo(form->Handle(), QPoint(20, 25));
    const QPoint right = c->Handle()->mapTo(form->Handle(), QPoint(80, 25));
    ASSERT_EQ(img.pixel(left) & 0xFFFFFF, 0xFF0000u);

    // All validated: no paint at all.
    c->Fill = clBlue;
    const int before = c->Paints;
    c->Invalidate();
    ValidateRect(c->Handle(), nullptr);
    img = ScreenImage(form->Handle());
    EXPECT_EQ(c->Paints, before);
    EXPECT_EQ(img.pixel(left) & 0xFFFFFF, 0xFF0000u);

    // The left half validated: only the right half takes the new colour.
    c->Invalidate();
    TRect half{0, 0, 50, 50};
    ValidateRect(c->Handle(), &half);
    img = ScreenImage(form->Handle());
    EXPECT_EQ(img.pixel(left) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(right) & 0xFFFFFF, 0x0000FFu);

    // Invalidating again puts a validated part back.
    ValidateRect(c->Handle(), &half);
    InvalidateRect(c->Handle(), &half, true);
    img = ScreenImage(form->Handle());
    EXPECT_EQ(img.pixel(left) & 0xFFFFFF, 0x0000FFu);
    delete form;
}

// A window validated before it has been painted since it was shown has nothing to keep: its first paint after
// showing draws it whole. Cases: validated while hidden, and validated again after being hidden and shown.
TEST(NativePaint, ValidateRectBeforeTheFirstPaintDoesNotSuppressIt) {
    auto *form = new TForm(nullptr, 0);
    form->SetBounds(0, 0, 300, 200);
    auto *c = new TFillControl(form);
    c->SetParent(form);
    c->SetBounds(10, 10, 100, 50);
    form->HandleNeeded();
    ASSERT_TRUE(c->HandleAllocated());
    ValidateRect(c->Handle(), nullptr);
    form->Show();
    QImage img = ScreenImage(form->Handle());
    const QPoint inside = c->Handle()->mapTo(form->Handle(), QPoint(50, 25));
    EXPECT_GT(c->Paints, 0);
    EXPECT_EQ(img.pixel(inside) & 0xFFFFFF, 0xFF0000u);

    form->Hide();
    QApplication::processEvents();
    c->Fill = clBlue;
    TRect half{0, 0, 50, 50};
    ValidateRect(c->Handle(), &half);
    form->Show();
    img = ScreenImage(form->Handle());
    EXPECT_EQ(img.pixel(c->Handle()->mapTo(form->Handle(), QPoint(20, 25))) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(inside) & 0xFFFFFF, 0x0000FFu);
    delete form;
}

} // namespace
