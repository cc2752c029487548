/*
 * Builds a small modal dialog wholly in code: the constructor creates, parents and places each
 * control, so no form text is involved. The picture is painted into an image and handed to the
 * image control, and the captions come from one local helper. The program folder is stored at
 * construction and read again when the link label is clicked, which opens it through the shell.
 */
#include "ide/AboutBx.h"

#include "platform/vcl/ShellApi.h"
#include "platform/vcl/WinApi.h"

#include <QImage>
#include <QPainter>

QV_UNIT(AboutBx)

QV_PUBLISHED(TAbout__Box) {}

TAbout__Box::TAbout__Box(TComponent *AOwner, const QString &ProgramFolder) : TForm(AOwner, 0), FFolder(ProgramFolder) {
    SetName(QStringLiteral("About__Box"));
    SetCaption(QStringLiteral("О программе"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(330);
    SetClientHeight(210);
    ProgramIcon = new TImage(this);
    ProgramIcon->SetParent(this);
    ProgramIcon->SetBounds(16, 16, 48, 48);
    {
        // The program's mark: a form with a ruler, as the designer is a builder of forms.
        QImage img(48, 48, QImage::Format_RGB32);
        img.fill(QColor(212, 208, 200));
        QPainter p(&img);
        p.setPen(QColor(64, 64, 64));
        p.setBrush(Qt::white);
        p.drawRect(4, 6, 38, 34);
        p.fillRect(5, 7, 37, 7, QColor(0, 0, 128));
        p.setBrush(QColor(212, 208, 200));
        p.drawRect(10, 20, 18, 6);
        p.drawRect(10, 30, 26, 6);
        p.fillRect(32, 36, 14, 10, QColor(220, 170, 0));
        // Painting is ended before the image is passed on, so no painter is still active on it
        // when the bitmap takes it.
        p.end();
        TBitmap bmp;
        bmp.SetImage(img);
        ProgramIcon->Picture()->SetBitmap(&bmp);
    }
    // Text starts at 80, clear of the icon that ends at 64, and its 240 pixels end at 320, inside
    // the client width of 330.
    auto label = [this](Integer Top, const QString &Text, bool Bold = false) {
        auto *l = new TLabel(this);
        l->SetParent(this);
        l->SetBounds(80, Top, 240, 16);
        l->SetCaption(Text);
        if (Bold)
            l->Font()->SetStyle({fsBold});
        return l;
    };
    ProductName = label(16, QStringLiteral("Qorvex"), true);
    Version = label(36, QStringLiteral("Версия 4.7 от 30.10.2008"));
    Comments = label(60, QStringLiteral("Среда разработки прикладных программ баз данных"));
    // This text may need two lines: automatic sizing goes off first, then the height grows from 16
    // to 32, ending at 92, above the next label at 100.
    Comments->SetAutoSize(false);
    Comments->SetWordWrap(true);
    Comments->SetBounds(80, 60, 240, 32);
    Copyright = label(100, QStringLiteral("Разработчики Qorvex"));
    Link = label(124, QStringLiteral("Папка программы"));
    Link->Font()->SetColor(clBlue);
    Link->Font()->SetStyle({fsUnderline});
    Link->SetCursor(crHandPoint);
    Link->OnClick = [this](TObject *s) { LinkClick(s); };
    OKButton = new TButton(this);
    OKButton->SetName(QStringLiteral("OKButton"));
    OKButton->SetParent(this);
    // Centred: 125 on the left, 80 of button and 125 on the right make 330.
    OKButton->SetBounds(125, 170, 80, 25);
    OKButton->SetCaption(QStringLiteral("Закрыть"));
    OKButton->SetModalResult(mrOk);
    OKButton->SetDefault(true);
    OKButton->SetCancel(true);
}

void TAbout__Box::LinkClick(TObject *) { ShellExecute(nullptr, QStringLiteral("open"), FFolder, QString(), QString(), SW_SHOWNORMAL); }
