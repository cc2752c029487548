/*
 * Builds a small tool window of ten speed buttons and turns a click on one into an alignment of
 * the selection in the current designer. The button index ties the parts together: AlignCode maps
 * it to a code, and that code picks both the glyph drawn on the button and the action the designer
 * is asked for. Closing frees the window, and OnGone is called from the close or, failing that,
 * from the destructor.
 */
#include "ide/AlgnPallet.h"

#include "designer/FormDesignr.h"

#include <QImage>
#include <QPainter>

QV_UNIT(AlgnPallet)

namespace {
// The glyph of a button: the two or three boxes it lines up and the line (or span) they meet at.
QImage AlignGlyph(Integer Code) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    const QColor box(0, 96, 200), line(200, 0, 0);
    auto rect = [&](int x, int y, int w, int h) {
        p.setPen(QColor(0, 0, 96));
        p.setBrush(box);
        p.drawRect(x, y, w, h);
    };
    p.setPen(line);
    // An outline drawn by drawRect reaches x + w, so for daRights both boxes end at 15 (3 + 12 and
    // 8 + 7), right beside the line at 16.
    switch (Code) {
    case daLefts: p.drawLine(3, 1, 3, 18); rect(4, 3, 12, 5); rect(4, 11, 7, 5); break;
    case daRights: p.drawLine(16, 1, 16, 18); rect(3, 3, 12, 5); rect(8, 11, 7, 5); break;
    case daHCenters: p.drawLine(10, 1, 10, 18); rect(3, 3, 14, 5); rect(6, 11, 8, 5); break;
    case daTops: p.drawLine(1, 3, 18, 3); rect(3, 4, 5, 12); rect(11, 4, 5, 7); break;
    case daBottoms: p.drawLine(1, 16, 18, 16); rect(3, 3, 5, 12); rect(11, 8, 5, 7); break;
    case daVCenters: p.drawLine(1, 10, 18, 10); rect(3, 3, 5, 14); rect(11, 6, 5, 8); break;
    case daHSpaceEqually: rect(1, 6, 4, 8); rect(8, 6, 4, 8); rect(15, 6, 4, 8); break;
    case daVSpaceEqually: rect(6, 1, 8, 4); rect(6, 8, 8, 4); rect(6, 15, 8, 4); break;
    case daHSpan:
        p.drawLine(1, 2, 1, 17);
        p.drawLine(18, 2, 18, 17);
        rect(2, 7, 15, 5);
        break;
    case daVSpan:
        p.drawLine(2, 1, 17, 1);
        p.drawLine(2, 18, 17, 18);
        rect(7, 2, 5, 15);
        break;
    default: break;
    }
    return img;
}
} // namespace

QV_PUBLISHED(TDesAlgnPaletForm) {}

Integer TDesAlgnPaletForm::AlignCode(Integer Button) {
    // Codes run left to right, top row first; reordering them changes glyph and action together.
    static const Integer codes[10] = {daLefts, daHCenters, daHSpan, daHSpaceEqually, daRights,
                                      daTops,  daVCenters, daVSpan, daVSpaceEqually, daBottoms};
    return Button >= 0 && Button < 10 ? codes[Button] : -1;
}

TDesAlgnPaletForm::TDesAlgnPaletForm(TComponent *AOwner, std::function<TFormDesigner *()> Designer)
    : TForm(AOwner, 0), FDesigner(std::move(Designer)) {
    SetName(QStringLiteral("DesAlgnPaletForm"));
    SetCaption(QStringLiteral("Align"));
    SetBorderStyle(bsToolWindow);
    SetFormStyle(fsStayOnTop);
    SetClientWidth(5 * 29 + 2);
    SetClientHeight(2 * 29 + 2);
    for (Integer i = 0; i < 10; ++i) {
        auto *b = new TSpeedButton(this);
        b->SetName(QStringLiteral("SpeedButton%1").arg(i + 1));
        b->SetParent(this);
        // Index 7 falls in column 2 of row 1, so its corner is at 59, 30.
        b->SetBounds(1 + (i % 5) * 29, 1 + (i / 5) * 29, 29, 29);
        TBitmap glyph;
        glyph.SetImage(AlignGlyph(AlignCode(i)));
        b->SetGlyph(&glyph);
        b->OnClick = [this, i](TObject *) { SpeedButtonClick(i); };
        SpeedButtons[size_t(i)] = b;
    }
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
}

TDesAlgnPaletForm::~TDesAlgnPaletForm() {
    if (OnGone)
        OnGone();
}

void TDesAlgnPaletForm::SpeedButtonClick(Integer Button) {
    // Calling an empty std::function would throw, so it is tested before it is asked.
    if (TFormDesigner *d = FDesigner ? FDesigner() : nullptr)
        d->AlignSelection(AlignCode(Button));
}

void TDesAlgnPaletForm::FormClose(TObject *, TCloseAction &Action) {
    Action = caFree;
    if (OnGone)
        OnGone();
    // Cleared so that the destructor, which caFree leads to, does not report the same window a
    // second time.
    OnGone = nullptr;
}
