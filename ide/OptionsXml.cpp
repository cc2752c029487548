/*
 * Stores the environment settings and the styler's styles as a small XML document and loads them
 * back. Writing builds the whole text in memory and then replaces the file in one step. Reading
 * parses the whole file into a tree of nodes first and only then applies the values. Sections and
 * styles are matched by position, not by element name, so writer and reader must keep the same
 * order: inspector, designer, editor, and inside the editor the order of kStyles.
 */
#include "ide/OptionsXml.h"

#include "ide/ScriptMemoStyler.h"
#include "platform/classes/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace {
// These two words are what TextBool accepts back.
QString BoolText(bool B) { return B ? QStringLiteral("True") : QStringLiteral("False"); }

// Ignores case, so "true" is accepted, but "1" and the empty text of a missing attribute throw.
bool TextBool(const QString &S) {
    if (S.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (S.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(S));
}

// Pairs an element's name with the styler's getter for that style, which lets one table serve both
// writing and reading.
struct TStyleSlot {
    const char *Element;
    TSynStyle *(TScriptMemoStyler::*Style)() const;
};
// The order here is the file format, because the reader takes the nth child of the editor section
// as the nth entry. Swapping two entries would load existing files into the wrong styles; a new
// one belongs at the end, where shorter files simply leave it unset.
const TStyleSlot kStyles[] = {
    {"CommentStyle", &TScriptMemoStyler::CommentStyle},   {"KeyWordStyle", &TScriptMemoStyler::KeyWordStyle},
    {"StringStyle", &TScriptMemoStyler::StringSTyle},     {"ConstantStyle", &TScriptMemoStyler::ConstantStyle},
    {"NumberStyle", &TScriptMemoStyler::NumberStyle},     {"SymbolStyle", &TScriptMemoStyler::SymbolStyle},
    {"IllegalCharStyle", &TScriptMemoStyler::IllegalSymbolStyle},
};

// A small element tree: the reader takes children by position.
struct TNode {
    QString Name;
    QXmlStreamAttributes Attributes;
    // A vector may hold the type that is still being declared, which lets a node contain its own
    // kind.
    std::vector<TNode> Children;
};

// Reads the children of the element the reader stands on. readNextStartElement skips text and
// returns false at the parent's end tag, so each level of the recursion stops at its own end. It
// also returns false on bad XML, so the caller has to check hasError afterwards.
void ReadChildren(QXmlStreamReader &R, TNode &Parent) {
    while (R.readNextStartElement()) {
        TNode n;
        n.Name = R.name().toString();
        // Taken before the recursion, which moves the reader on to other elements.
        n.Attributes = R.attributes();
        ReadChildren(R, n);
        Parent.Children.push_back(std::move(n));
    }
}

// A missing attribute reads as empty text, which no conversion accepts.
QString Attr(const TNode &N, const char *Name) { return N.Attributes.value(QLatin1String(Name)).toString(); }
} // namespace

// With a null Styler the style elements are still written, but without attributes.
QByteArray OptionsXmlText(IEnvironmentSettings &Env, TScriptMemoStyler *Styler) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The line breaks and indents this adds are text between elements, which the reader skips.
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Options"));
    w.writeStartElement(QStringLiteral("Inspector"));
    w.writeAttribute(QStringLiteral("BackGrColor"), ColorToString(Env.InspectorColor()));
    w.writeAttribute(QStringLiteral("SelectedColor"), ColorToString(Env.InspectorSelectedColor()));
    w.writeAttribute(QStringLiteral("SelectedFrameColor"), ColorToString(Env.InspectorSelectedFrameColor()));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Designer"));
    w.writeAttribute(QStringLiteral("GridStep"), QString::number(Env.GridStep()));
    w.writeAttribute(QStringLiteral("GridColor"), ColorToString(Env.GridColor()));
    w.writeAttribute(QStringLiteral("DrawGrid"), BoolText(Env.DrawGrid()));
    w.writeAttribute(QStringLiteral("RestrictLines"), BoolText(Env.RestrictLines()));
    w.writeAttribute(QStringLiteral("RestrictLinesColor"), ColorToString(Env.RestrictLinesColor()));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Editor"));
    for (const TStyleSlot &s : kStyles) {
        w.writeStartElement(QString::fromLatin1(s.Element));
        if (Styler) {
            const TSynStyle *st = (Styler->*s.Style)();
            w.writeAttribute(QStringLiteral("FontColor"), ColorToString(st->FontColor));
            w.writeAttribute(QStringLiteral("BackgroundColor"), ColorToString(st->BackgroundColor));
            w.writeAttribute(QStringLiteral("Bold"), BoolText(st->Bold));
            w.writeAttribute(QStringLiteral("Italic"), BoolText(st->Italic));
            w.writeAttribute(QStringLiteral("Underline"), BoolText(st->Underline));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// QSaveFile writes to a temporary file and puts it in place only in commit, so a failed open, a
// short write or a failed commit throws and leaves the former file as it was.
void WriteOptionsXml(const QString &FileName, IEnvironmentSettings &Env, TScriptMemoStyler *Styler) {
    const QByteArray text = OptionsXmlText(Env, Styler);
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
}

// A missing file is no error and leaves all settings as they are. Malformed XML inside the root
// throws before anything is applied, whereas a value that does not convert throws when it is
// reached, after those before it have been set.
void ReadOptionsXml(const QString &FileName, IEnvironmentSettings &Env, TScriptMemoStyler *Styler) {
    QFile f(FileName);
    if (!QFileInfo::exists(FileName))
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    QXmlStreamReader r(&f);
    // The root is the document element: comments and processing instructions before it are not elements.
    TNode root;
    if (!r.readNextStartElement())
        return;
    ReadChildren(r, root);
    // ReadChildren ends the same way on an error as at the end, so this check must come before the
    // tree is used.
    if (r.hasError())
        throw EConvertError(QStringLiteral("%1: %2").arg(FileName, r.errorString()));
    const std::vector<TNode> &kids = root.Children;
    // A file may stop after any section; the settings of the absent ones keep their values.
    if (kids.size() < 1)
        return;
    const TNode &insp = kids[0];
    Env.SetInspectorColor(StringToColor(Attr(insp, "BackGrColor")));
    Env.SetInspectorSelectedColor(StringToColor(Attr(insp, "SelectedColor")));
    Env.SetInspectorSelectedFrameColor(StringToColor(Attr(insp, "SelectedFrameColor")));
    if (kids.size() < 2)
        return;
    const TNode &des = kids[1];
    Env.SetGridStep(StrToInt(Attr(des, "GridStep")));
    Env.SetGridColor(StringToColor(Attr(des, "GridColor")));
    Env.SetDrawGrid(TextBool(Attr(des, "DrawGrid")));
    // This attribute and the next may be absent and then leave their setting alone. The others are
    // required: without GridStep, StrToInt gets an empty text and throws.
    if (des.Attributes.hasAttribute(QLatin1String("RestrictLines")))
        Env.SetRestrictLines(TextBool(Attr(des, "RestrictLines")));
    if (des.Attributes.hasAttribute(QLatin1String("RestrictLinesColor")))
        Env.SetRestrictLinesColor(StringToColor(Attr(des, "RestrictLinesColor")));
    if (kids.size() < 3 || !Styler)
        return;
    const TNode &ed = kids[2];
    size_t i = 0;
    for (const TStyleSlot &slot : kStyles) {
        // With fewer elements than kStyles has entries, the remaining styles stay unchanged;
        // surplus elements are ignored.
        if (i >= ed.Children.size())
            return;
        const TNode &n = ed.Children[i++];
        // The styler's own object, so the assignments below take effect directly.
        TSynStyle *st = (Styler->*slot.Style)();
        st->FontColor = StringToColor(Attr(n, "FontColor"));
        st->BackgroundColor = StringToColor(Attr(n, "BackgroundColor"));
        st->Bold = TextBool(Attr(n, "Bold"));
        st->Italic = TextBool(Attr(n, "Italic"));
        st->Underline = TextBool(Attr(n, "Underline"));
    }
}
