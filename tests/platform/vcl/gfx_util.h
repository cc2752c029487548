#pragma once
// Shared by the graphics tests: a GUI application (fonts and painters need one) and image helpers.
#include "platform/vcl/Graphics.h"

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>

namespace gfxtest {

// Made the way the window layer makes it (the program's own path as argv[0]), whichever test comes first.
inline void EnsureApp() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static QByteArray exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toLocal8Bit();
        static char fallback[] = "test_vcl";
        static char *argv[] = {exe.isEmpty() ? fallback : exe.data(), nullptr};
        new QApplication(argc, argv);
    }
}

// A white bitmap of the size, its canvas ready.
inline std::unique_ptr<TBitmap> WhiteBitmap(int W, int H) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetColor(clWhite);
    b->Canvas()->FillRect(TRect{0, 0, W, H});
    return b;
}

inline QRgb Px(TBitmap *B, int X, int Y) {
    return B->Image().pixel(X, Y) & 0xFFFFFF;
}

// Bounding box of the pixels differing from Background (empty when none).
inline QRect InkBox(const QImage &Img, QRgb Background) {
    QRect box;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if ((Img.pixel(x, y) & 0xFFFFFF) != (Background & 0xFFFFFF))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace gfxtest
