// The rich edit's window: the rich text widget it is made of, its parameters applied, the text it holds natively.
#include "platform/vcl/RichEdit.h"

#include "platform/vcl/QtBridge.h"

#include <QTextEdit>

QWidget *TCustomRichEdit::CreateWidget(const TCreateParams &) {
    FText = NativeText();
    auto *t = new QtBridge::TWindow<QTextEdit>(this);
    t->setDocument(FDocument.get());
    t->setTextCursor(FCursor);
    auto selChange = [this] {
        if (!FSyncing)
            QtBridge::Guard([this] { SelectionChange(); });
    };
    QObject::connect(t, &QTextEdit::cursorPositionChanged, t, selChange);
    QObject::connect(t, &QTextEdit::selectionChanged, t, selChange);
    return t;
}

void TCustomRichEdit::ApplyParamsToWidget(QWidget *W, const TCreateParams &Params) {
    TWinControl::ApplyParamsToWidget(W, Params);
    auto *t = static_cast<QTextEdit *>(W);
    if (t->document() != FDocument.get())
        t->setDocument(FDocument.get());
    // The memo's sunken edge.
    t->setFrameStyle(FBorderStyle == bsSingle ? (QFrame::WinPanel | QFrame::Sunken) : QFrame::NoFrame);
    t->setReadOnly(FReadOnly);
    t->setAcceptRichText(!FPlainText);
    t->setLineWrapMode(FWordWrap && (FScrollBars == ssNone || FScrollBars == ssVertical) ? QTextEdit::WidgetWidth
                                                                                         : QTextEdit::NoWrap);
    const Qt::ScrollBarPolicy off = Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy on = FHideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    t->setVerticalScrollBarPolicy(FScrollBars == ssVertical || FScrollBars == ssBoth ? on : off);
    t->setHorizontalScrollBarPolicy(FScrollBars == ssHorizontal || FScrollBars == ssBoth ? on : off);
    t->setTabChangesFocus(!FWantTabs);
    QPalette pal = t->palette();
    pal.setColor(QPalette::Base, ColorToQColor(FColor));
    pal.setColor(QPalette::Text, ColorToQColor(FDefColor));
    if (FHideSelection) {
        // The selection shows only while the edit has the focus.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, ColorToQColor(FColor));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, ColorToQColor(FDefColor));
    }
    t->setPalette(pal);
    // The widget's font change would reset the document's default font: keep ours.
    const QFont def = FDocument->defaultFont();
    t->setFont(def);
    FDocument->setDefaultFont(def);
}

void TCustomRichEdit::SetNativeText(const QString &v) {
    FText = v;
    // A new window shows the document as it is.
    if (v == NativeText())
        return;
    Programmatic([&] {
        FRichLines->SetText(v);
        FDocument->setModified(false);
    });
}

QString TCustomRichEdit::NativeText() const {
    QString s = FDocument->toPlainText();
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}
