#include "platform/vcl/GraphicsText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QTextLayout>
#include <QThread>

namespace GraphicsText {

namespace {

// Enough for every cell text of several screens of several grids; when full, the whole table is dropped at once
// (cheaper than ageing entries one by one, and a screen's texts come back after one paint).
constexpr int kMaxTexts = 16384;

struct TKey {
    int Font;
    QString Text;
    bool operator==(const TKey &O) const { return Font == O.Font && Text == O.Text; }
};

size_t qHash(const TKey &K, size_t Seed = 0) {
    return ::qHash(K.Text, Seed) ^ (size_t(K.Font) * 0x9E3779B97F4A7C15ull);
}

struct TTables {
    QHash<QString, int> Fonts;
    QHash<TKey, TShape> Shapes;
};

TTables *GTables = nullptr;
// Font numbers are never given twice, not even by the tables of a later application: a font that kept its number
// from an earlier one finds nothing rather than another font's shapes.
int GNextFont = 0;

void DropTables() {
    delete GTables;
    GTables = nullptr;
}

// The tables live with the application: the glyph runs hold font engines that must go before the fonts do.
TTables *Tables() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (!GTables) {
        GTables = new TTables;
        qAddPostRoutine(DropTables);
        // A font added to the application may take over a family's glyphs.
        if (auto *gui = qobject_cast<QGuiApplication *>(app))
            QObject::connect(gui, &QGuiApplication::fontDatabaseChanged, gui, [] { Clear(); });
    }
    return GTables;
}

// Characters QPainter::drawText at a point treats otherwise than a laid-out line does (tabs, breaks, objects).
bool PlainText(const QString &Text) {
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x9C || u == 0x2028 || u == 0x2029 || u == 0xFFFC)
            return false;
    }
    return true;
}

void Build(TShape &S, const QFont &Font, const QString &Text, Qt::LayoutDirection Direction) {
    S = TShape();
    S.Direction = Direction;
    const bool decorated = Font.underline() || Font.strikeOut() || Font.overline();
    if (!PlainText(Text)) {
        S.Width = QFontMetrics(Font).horizontalAdvance(Text);
        return;
    }
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Absolute left: a right-to-left option would otherwise move the line to the right end of its width.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e9);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (!line.isValid())
        return;
    S.Width = qRound(line.horizontalAdvance());
    S.Baseline = line.ascent();
    S.Drawable = !decorated;
    if (!S.Drawable)
        return;
    S.Runs = layout.glyphRuns();
    for (const QGlyphRun &r : S.Runs)
        S.Ink = S.Ink.united(r.boundingRect());
}

} // namespace

int FontKey(const QFont &Font) {
    TTables *t = Tables();
    if (!t)
        return -1;
    // The description names everything that shapes differently, the fallback families and kerning besides.
    QString key = Font.toString();
    key += QLatin1Char('|');
    key += Font.families().join(QLatin1Char(','));
    key += Font.kerning() ? QLatin1String("|k") : QLatin1String("|n");
    auto it = t->Fonts.constFind(key);
    if (it != t->Fonts.constEnd())
        return it.value();
    const int id = GNextFont++;
    t->Fonts.insert(key, id);
    return id;
}

const TShape *Shape(const QFont &Font, int Key, const QString &Text, Qt::LayoutDirection Direction) {
    TTables *t = Tables();
    if (!t || Key < 0)
        return nullptr;
    auto it = t->Shapes.find(TKey{Key, Text});
    if (it != t->Shapes.end()) {
        // The width does not depend on the direction; the order of the runs does.
        if (it->Direction != Direction && it->Drawable)
            Build(*it, Font, Text, Direction);
        return &*it;
    }
    if (t->Shapes.size() >= kMaxTexts)
        t->Shapes.clear();
    TShape &s = t->Shapes[TKey{Key, Text}];
    Build(s, Font, Text, Direction);
    return &s;
}

int CachedCount() {
    return GTables ? int(GTables->Shapes.size()) : 0;
}

void Clear() {
    if (GTables)
        GTables->Shapes.clear();
}

} // namespace GraphicsText
