// The report template's file format: an XML document with the root element "QorvexReport" and a format version.
// Writing is deterministic (the same template gives the same bytes). Reading builds a whole new template first and
// only then replaces the report's, so a damaged or foreign document changes nothing; templates come from outside,
// so the reader caps the size of the document and the number of pages, bands and views.
#include "platform/report/Report.h"
#include "platform/report/ReportChart.h"
#include "platform/report/ReportData.h"
#include "platform/rtl/SysUtils.h"

#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Converts a report template to XML and back. WriteTemplate walks the dictionary, queries, pages
// and bands and leaves the objects on them to WriteView; ReadTemplate hands the bytes to
// TemplateReader, whose methods follow the same nesting and share one stream position. Each of
// them starts on an element's start tag and leaves the reader at its end tag, and reads the
// attributes before any text or child, because moving on replaces them. Both directions use the
// name lists below, in which a name's position is the enum value, so an attribute changed on one
// side has to change on the other.
constexpr auto kRoot = "QorvexReport";
// Goes into each file written; Read accepts versions from 1 up to this one.
constexpr int kFormatVersion = 1;
// Compared with the stream's remaining size before the buffer is allocated.
constexpr Int64 kMaxTemplateBytes = 64 * 1024 * 1024;
constexpr int kMaxPages = 1000;
constexpr int kMaxBandsPerPage = 1000;
// Also caps the controls of a dialog page.
constexpr int kMaxViewsPerBand = 10000;
constexpr int kMaxVariables = 100000;
// The default bound of Int in both directions; sums such as left + width stay far below the 32-bit
// limit.
constexpr int kMaxCoordinate = 1000000;

// ReadBand casts the index found here to TfrBandType, and WriteTemplate looks the name up by that
// value. Reordering the list would change the meaning of saved files; a new band type needs its
// name at the matching position.
const QStringList &BandTypeNames() {
    static const QStringList names{"ReportTitle",  "ReportSummary", "PageHeader",   "PageFooter",
                                   "MasterHeader", "MasterData",    "MasterFooter", "DetailHeader",
                                   "DetailData",   "DetailFooter",  "GroupHeader",  "GroupFooter"};
    return names;
}
// Right stands before center because the index is cast to TAlignment.
const QStringList kAlignments{"left", "right", "center"};
const QStringList kVAlignments{"top", "center", "bottom"};
const QStringList kShapes{"rectangle", "roundRectangle", "ellipse", "triangle"};
const QStringList kChartTypes{"bar", "line", "pie", "area", "point"};
const QStringList kOrientations{"portrait", "landscape"};
const QStringList kControlKinds{"label", "edit", "checkBox", "comboBox", "button"};
// The position is the TfrFrameSide value, for writing and reading alike.
const char kFrameLetters[] = {'L', 'T', 'R', 'B'};

// Thrown while parsing; ReadTemplate turns it into an EfrError, so it does not leave this unit.
struct ReadError {
    QString Text;
};

// Boolean() accepts exactly these two spellings.
QString Bool(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// ---------------------------------------------------------------------------------------------------------------
void WriteView(QXmlStreamWriter &w, const TfrView *v) {
    // ReadView chooses the class to create by this element name, so a new kind of view needs a
    // branch there.
    w.writeStartElement(v->Kind());
    w.writeAttribute("name", v->Name());
    w.writeAttribute("left", QString::number(v->Left()));
    w.writeAttribute("top", QString::number(v->Top()));
    w.writeAttribute("width", QString::number(v->Width()));
    w.writeAttribute("height", QString::number(v->Height()));
    // Left out when true, which is what ReadView assumes for a missing attribute. The same holds
    // for checked and modalResult further down.
    if (!v->Visible())
        w.writeAttribute("visible", Bool(false));
    // A frame on the left and bottom is written as "LB", no frame as an empty text.
    QString frame;
    for (int i = 0; i < 4; ++i)
        if (v->Frame().Contains(TfrFrameSide(i)))
            frame += QLatin1Char(kFrameLetters[i]);
    w.writeAttribute("frame", frame);
    w.writeAttribute("frameWidth", QString::number(v->FrameWidth()));
    w.writeAttribute("frameColor", QString::number(v->FrameColor()));
    w.writeAttribute("fillColor", QString::number(v->FillColor()));
    // Attributes specific to the class. In each branch they come before writeCharacters, since
    // text closes the start tag and no attribute can follow it. A line has none of its own and
    // matches no branch.
    if (auto *m = dynamic_cast<const TfrMemoView *>(v)) {
        w.writeAttribute("displayFormat", m->DisplayFormat());
        w.writeAttribute("alignment", kAlignments.value(m->Alignment()));
        w.writeAttribute("vAlignment", kVAlignments.value(m->VAlignment()));
        w.writeAttribute("wordWrap", Bool(m->WordWrap()));
        w.writeAttribute("stretched", Bool(m->Stretched()));
        const TFont *f = m->Font();
        w.writeAttribute("fontName", f->Name());
        w.writeAttribute("fontSize", QString::number(f->Size()));
        // The style set goes out as a number with one bit per style; ReadView accepts 0 to 15,
        // that is four bits.
        w.writeAttribute("fontStyle", QString::number(f->Style().Bits()));
        w.writeAttribute("fontColor", QString::number(f->Color()));
        w.writeAttribute("fontCharset", QString::number(f->Charset()));
        w.writeCharacters(m->Text());
    } else if (auto *p = dynamic_cast<const TfrPictureView *>(v)) {
        w.writeAttribute("dataField", p->DataField());
        w.writeAttribute("stretch", Bool(p->Stretch()));
        w.writeAttribute("keepAspect", Bool(p->KeepAspect()));
        // Binary image data cannot stand in XML as it is; base64 leaves plain ASCII, which
        // fromLatin1 takes over unchanged.
        w.writeCharacters(QString::fromLatin1(p->ImageData().toBase64()));
    } else if (auto *s = dynamic_cast<const TfrShapeView *>(v)) {
        w.writeAttribute("shapeType", kShapes.value(s->ShapeType()));
    } else if (auto *c = dynamic_cast<const TfrChartView *>(v)) {
        w.writeAttribute("chartType", kChartTypes.value(c->ChartType()));
        w.writeAttribute("dataSet", c->DataSet());
        w.writeAttribute("values", c->Values());
        w.writeAttribute("labels", c->Labels());
        w.writeAttribute("chartTitle", c->ChartTitle());
        w.writeAttribute("showLegend", Bool(c->ShowLegend()));
    } else if (auto *c = dynamic_cast<const TfrDialogControl *>(v)) {
        w.writeAttribute("kind", kControlKinds.value(c->ControlKind()));
        w.writeAttribute("caption", c->Caption());
        w.writeAttribute("text", c->Text());
        if (c->Checked())
            w.writeAttribute("checked", Bool(true));
        if (c->ModalResult() != 0)
            w.writeAttribute("modalResult", QString::number(c->ModalResult()));
        w.writeCharacters(c->Items());
    }
    w.writeEndElement();
}

// ---------------------------------------------------------------------------------------------------------------
class TemplateReader {
public:
    explicit TemplateReader(const QByteArray &Bytes) : r(Bytes) {}

    // The whole document; ReadError on anything that is not a template of ours.
    struct Query {
        QString Name, Database, SQL;
    };
    // Plain data for now: the query objects belong to the report, so ReadTemplate creates them
    // once the whole document has been accepted.
    std::vector<Query> Queries;

    // Fills the caller's objects as it goes. After a ReadError they may be half filled and have to
    // be thrown away.
    void Read(QString &Title, std::vector<std::unique_ptr<TfrPage>> &Pages, TfrVariables &Dictionary) {
        // NextElement rather than readNextStartElement, because it refuses a document type
        // definition ahead of the root.
        if (!NextElement())
            Fail(QStringLiteral("нет данных отчета"));
        if (r.name() != QLatin1String(kRoot))
            Fail(QStringLiteral("это не файл отчета"));
        bool ok = false;
        const int version = r.attributes().value("version").toInt(&ok);
        // A missing or unreadable version fails here, before any content is interpreted.
        if (!ok || version < 1)
            Fail(QStringLiteral("не указана версия формата"));
        if (version > kFormatVersion)
            Fail(QStringLiteral("версия формата %1 не поддерживается").arg(version));
        Title = r.attributes().value("title").toString();
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("Dictionary"))
                ReadDictionary(Dictionary);
            else if (r.name() == QLatin1String("Query"))
                ReadQuery();
            else if (r.name() == QLatin1String("Page")) {
                if (int(Pages.size()) >= kMaxPages)
                    Fail(QStringLiteral("слишком много страниц"));
                Pages.push_back(ReadPage());
            } else
                Unexpected();
        }
        // readNextStartElement returns false both at the closing tag and on malformed XML; this
        // check tells the two apart. The loops below end with it for the same reason.
        CheckReader();
        // Nothing may follow the root element but white space and comments.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() || (r.isCharacters() && !r.isWhitespace()))
                Fail(QStringLiteral("лишние данные после отчета"));
        }
        CheckReader();
    }

private:
    // Adds the current line of the document to the message. Being noreturn, it lets callers end on
    // it without returning a value.
    [[noreturn]] void Fail(const QString &Why) {
        throw ReadError{QStringLiteral("%1 (строка %2)").arg(Why).arg(r.lineNumber())};
    }
    void CheckReader() {
        if (r.hasError())
            Fail(r.errorString());
    }
    [[noreturn]] void Unexpected() { Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(r.name().toString())); }

    // Moves to the next start tag, or returns false at a proper end of the document. Malformed
    // input raises instead of returning false.
    bool NextElement() {
        while (!r.atEnd()) {
            r.readNext();
            if (r.isDTD() || r.isEntityReference())
                Fail(QStringLiteral("определения типа документа не допускаются"));
            if (r.isStartElement())
                return true;
        }
        CheckReader();
        return false;
    }

    // A missing attribute gives an empty text, so for texts "absent" and "empty" mean the same.
    QString Str(const char *Name) { return Written(r.attributes().value(Name).toString()); }
    // A text holding what an XML file cannot (control characters, a lone half of a surrogate pair) came from
    // damaged data: it would not save into a file that reads back.
    QString Written(const QString &T) {
        for (qsizetype i = 0; i < T.size(); ++i) {
            const char16_t c = T[i].unicode();
            // A character beyond U+FFFF takes two units: for D83D DE00 the first finds its partner
            // and the ++i below steps over the second, which on its own would be refused as a lone
            // half.
            const bool pair = QChar::isHighSurrogate(c) && i + 1 < T.size() && T[i + 1].isLowSurrogate();
            if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF ||
                (QChar::isSurrogate(c) && !pair))
                Fail(QStringLiteral("недопустимый символ в тексте"));
            if (pair)
                ++i;
        }
        return T;
    }
    // A missing attribute gives Default as it is, without the range check; a present one must be a
    // whole number from Min to Max.
    Integer Int(const char *Name, Integer Default, Integer Min = -kMaxCoordinate, Integer Max = kMaxCoordinate) {
        const auto v = r.attributes().value(Name);
        if (v.isNull())
            return Default;
        bool ok = false;
        const Integer n = v.toInt(&ok);
        if (!ok || n < Min || n > Max)
            Fail(QStringLiteral("неверное значение \"%1\" атрибута %2").arg(v.toString(), QLatin1String(Name)));
        return n;
    }
    // Colours are any 32-bit value (system colours have the high bit set).
    TColor Color(const char *Name, TColor Default) {
        const auto v = r.attributes().value(Name);
        if (v.isNull())
            return Default;
        bool ok = false;
        // Parsed as 64 bits so that a number too large is refused instead of wrapping. Colours
        // with the high bit set are written negative: -16777216 is accepted, 4278190080 is not.
        const qlonglong n = v.toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            Fail(QStringLiteral("неверный цвет \"%1\"").arg(v.toString()));
        return TColor(n);
    }
    // Other spellings such as "True" or "1" are errors, not false.
    bool Boolean(const char *Name, bool Default) {
        const auto v = r.attributes().value(Name);
        if (v.isNull())
            return Default;
        if (v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("false"))
            return false;
        Fail(QStringLiteral("неверное значение \"%1\" атрибута %2").arg(v.toString(), QLatin1String(Name)));
    }
    // Returns the position in Names, which the callers cast to their enum. The comparison is
    // case-sensitive.
    int Choice(const char *Name, const QStringList &Names, int Default) {
        const auto v = r.attributes().value(Name);
        if (v.isNull())
            return Default;
        const int i = Names.indexOf(v.toString());
        if (i < 0)
            Fail(QStringLiteral("неверное значение \"%1\" атрибута %2").arg(v.toString(), QLatin1String(Name)));
        return i;
    }

    // A query the report holds: its name (an identifier, once), its database's name and its SQL text.
    void ReadQuery() {
        // Checked before the query is read, so at most 1000 are kept.
        if (Queries.size() >= 1000)
            Fail(QStringLiteral("слишком много запросов"));
        Query q;
        q.Name = Str("name");
        q.Database = Str("database");
        // The name is given to a query object in ReadTemplate, when the report's old content is
        // already gone; a bad one therefore has to be caught here.
        if (!IsValidIdent(q.Name))
            Fail(QStringLiteral("неверное имя запроса \"%1\"").arg(q.Name));
        // Case does not distinguish names: "Orders" and "orders" are the same query.
        for (const Query &o : Queries)
            if (o.Name.compare(q.Name, Qt::CaseInsensitive) == 0)
                Fail(QStringLiteral("запрос \"%1\" повторяется").arg(q.Name));
        // Last, because reading the text moves the reader off the start tag and its attributes.
        q.SQL = Text();
        Queries.push_back(q);
    }

    void ReadDictionary(TfrVariables &Dictionary) {
        while (r.readNextStartElement()) {
            if (r.name() != QLatin1String("Variable"))
                Unexpected();
            if (Dictionary.Count() >= kMaxVariables)
                Fail(QStringLiteral("слишком много переменных"));
            const QString name = Str("name");
            if (name.isEmpty())
                Fail(QStringLiteral("переменная без имени"));
            Dictionary.SetVariable(name, Str("expression"));
            // Moves to the end of this Variable. Without it the next readNextStartElement would
            // meet that end tag, return false and end the loop after the first variable.
            r.skipCurrentElement();
        }
        CheckReader();
    }

    std::unique_ptr<TfrPage> ReadPage() {
        auto page = std::make_unique<TfrPage>();
        page->SetName(Str("name"));
        // The defaults are A4 in millimetres.
        const Integer pw = Int("paperWidth", 210, 1, 10000), ph = Int("paperHeight", 297, 1, 10000);
        // The paper comes before SetMargins below, which checks the margins against it.
        page->SetPaperSize(pw, ph);
        page->SetOrientation(TfrPageOrientation(Choice("orientation", kOrientations, poPortrait)));
        const QStringList m = Str("margins").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Margins left out are the page's own; either way they must fit the paper read, or the page would save
        // into a file that does not read back.
        Integer mm[4] = {page->LeftMargin(), page->TopMargin(), page->RightMargin(), page->BottomMargin()};
        // Exactly four whole numbers in the order left, top, right, bottom, as WriteTemplate puts
        // them: "10 10 10" is refused. The loop stops at the first one that does not parse.
        if (!m.isEmpty()) {
            bool ok = m.size() == 4;
            for (int i = 0; ok && i < 4; ++i)
                mm[i] = m[i].toInt(&ok);
            if (!ok)
                Fail(QStringLiteral("неверные поля страницы"));
        }
        // Raised again as a ReadError, so that the message carries the line number like the
        // others.
        try {
            page->SetMargins(mm[0], mm[1], mm[2], mm[3]);
        } catch (const EfrError &e) {
            Fail(e.Message());
        }
        // WriteTemplate writes the type for dialog pages only; without it the page holds bands.
        if (Str("type") == QLatin1String("dialog")) {
            page->SetPageType(ptDialog);
            page->SetCaption(Str("caption"));
            page->SetDialogWidth(Int("dialogWidth", 320, 1, 10000));
            page->SetDialogHeight(Int("dialogHeight", 160, 1, 10000));
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("Control"))
                    Unexpected();
                if (page->ControlCount() >= kMaxViewsPerBand)
                    Fail(QStringLiteral("слишком много элементов в диалоге"));
                std::unique_ptr<TfrView> v = ReadView();
                // The cast holds because the name was checked to be "Control" above, for which
                // ReadView creates a TfrDialogControl. release() hands the object over to the
                // page.
                page->AddControl(static_cast<TfrDialogControl *>(v.release()));
            }
            CheckReader();
            return page;
        }
        while (r.readNextStartElement()) {
            if (r.name() != QLatin1String("Band"))
                Unexpected();
            if (page->BandCount() >= kMaxBandsPerPage)
                Fail(QStringLiteral("слишком много полос на странице"));
            page->AddBand(ReadBand().release());
        }
        CheckReader();
        return page;
    }

    std::unique_ptr<TfrBand> ReadBand() {
        const auto type = r.attributes().value("type").toString();
        // There is no default type: a missing attribute is an empty text, which is not in the list
        // and fails.
        const int t = BandTypeNames().indexOf(type);
        if (t < 0)
            Fail(QStringLiteral("неизвестный тип полосы \"%1\"").arg(type));
        auto band = std::make_unique<TfrBand>(TfrBandType(t));
        band->SetName(Str("name"));
        band->SetTop(Int("top", 0));
        band->SetHeight(Int("height", 20, 0));
        band->SetDataSet(Str("dataSet"));
        band->SetCondition(Str("condition"));
        band->SetStretched(Boolean("stretched", false));
        while (r.readNextStartElement()) {
            if (band->ViewCount() >= kMaxViewsPerBand)
                Fail(QStringLiteral("слишком много объектов в полосе"));
            // ReadView would accept a Control, but controls belong on dialog pages, so it is
            // stopped here.
            if (r.name() == QLatin1String("Control"))
                Unexpected();
            band->AddView(ReadView().release());
        }
        CheckReader();
        return band;
    }

    std::unique_ptr<TfrView> ReadView() {
        std::unique_ptr<TfrView> v;
        // A view into the reader's own data, good until the reader moves; it is not used after the
        // class is chosen.
        const auto kind = r.name();
        if (kind == QLatin1String("Memo"))
            v = std::make_unique<TfrMemoView>();
        else if (kind == QLatin1String("Picture"))
            v = std::make_unique<TfrPictureView>();
        else if (kind == QLatin1String("Line"))
            v = std::make_unique<TfrLineView>();
        else if (kind == QLatin1String("Shape"))
            v = std::make_unique<TfrShapeView>();
        else if (kind == QLatin1String("Chart"))
            v = std::make_unique<TfrChartView>();
        else if (kind == QLatin1String("Control"))
            v = std::make_unique<TfrDialogControl>();
        else
            Unexpected();
        v->SetName(Str("name"));
        v->SetLeft(Int("left", 0));
        v->SetTop(Int("top", 0));
        v->SetWidth(Int("width", 0, 0));
        v->SetHeight(Int("height", 0, 0));
        v->SetVisible(Boolean("visible", true));
        TfrFrameSides frame;
        // The set is built letter by letter, so neither order nor repetition matters: "BL" and
        // "LB" give the same frame.
        for (const QChar c : Str("frame")) {
            const char *at = std::find(std::begin(kFrameLetters), std::end(kFrameLetters), c.toLatin1());
            if (at == std::end(kFrameLetters) || c.unicode() > 127)
                Fail(QStringLiteral("неверная рамка \"%1\"").arg(Str("frame")));
            frame.Include(TfrFrameSide(at - std::begin(kFrameLetters)));
        }
        v->SetFrame(frame);
        v->SetFrameWidth(Int("frameWidth", 1, 0, 1000));
        v->SetFrameColor(Color("frameColor", clBlack));
        v->SetFillColor(Color("fillColor", clNone));
        if (auto *m = dynamic_cast<TfrMemoView *>(v.get())) {
            m->SetDisplayFormat(Str("displayFormat"));
            m->SetAlignment(TAlignment(Choice("alignment", kAlignments, taLeftJustify)));
            m->SetVAlignment(TfrVAlignment(Choice("vAlignment", kVAlignments, vaTop)));
            m->SetWordWrap(Boolean("wordWrap", true));
            m->SetStretched(Boolean("stretched", false));
            // The new memo's own font supplies the defaults for attributes that are missing.
            TFont *f = m->Font();
            // Str would return an empty text for a missing name and wipe the default one, hence
            // the test.
            if (r.attributes().hasAttribute("fontName"))
                f->SetName(Str("fontName"));
            f->SetSize(Int("fontSize", f->Size(), 1, 1000));
            f->SetStyle(TFontStyles::FromBits(Cardinal(Int("fontStyle", Integer(f->Style().Bits()), 0, 15))));
            f->SetColor(Color("fontColor", f->Color()));
            f->SetCharset(TFontCharset(Int("fontCharset", f->Charset(), 0, 255)));
            m->SetText(Text());
        } else if (auto *p = dynamic_cast<TfrPictureView *>(v.get())) {
            p->SetDataField(Str("dataField"));
            p->SetStretch(Boolean("stretch", true));
            p->SetKeepAspect(Boolean("keepAspect", true));
            // Characters outside Latin-1 become '?', which the decoder rejects.
            const QByteArray text = Text().toLatin1();
            // With this option a foreign character fails the read; without it the decoder would
            // skip it and yield altered image data. An empty text decodes to empty data, a picture
            // without an image.
            auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                Fail(QStringLiteral("повреждены данные рисунка"));
            p->SetImageData(*decoded);
        } else if (auto *c = dynamic_cast<TfrDialogControl *>(v.get())) {
            c->SetControlKind(TfrDialogControlKind(Choice("kind", kControlKinds, dcLabel)));
            c->SetCaption(Str("caption"));
            c->SetText(Str("text"));
            c->SetChecked(Boolean("checked", false));
            c->SetModalResult(Int("modalResult", 0, 0, 100));
            c->SetItems(Text());
        } else {
            // Lines, shapes and charts. A line matches neither cast and has just the common
            // attributes.
            if (auto *s = dynamic_cast<TfrShapeView *>(v.get()))
                s->SetShapeType(TfrShapeType(Choice("shapeType", kShapes, skRectangle)));
            if (auto *c = dynamic_cast<TfrChartView *>(v.get())) {
                c->SetChartType(TfrChartType(Choice("chartType", kChartTypes, ctBar)));
                c->SetDataSet(Str("dataSet"));
                c->SetValues(Str("values"));
                c->SetLabels(Str("labels"));
                c->SetChartTitle(Str("chartTitle"));
                c->SetShowLegend(Boolean("showLegend", false));
            }
            // These views hold no text, but Text() still has to run: it brings the reader to the
            // end tag, where the caller's loop goes on. White space, such as a line break between
            // the tags, is allowed.
            if (!Text().trimmed().isEmpty())
                Fail(QStringLiteral("лишний текст в объекте"));
        }
        return v;
    }

    // The element's text; a nested element is not expected in a view.
    QString Text() {
        // Consumes everything up to the element's end tag. A nested element makes the reader
        // report an error, which CheckReader raises.
        const QString t = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        CheckReader();
        return Written(t);
    }

    QXmlStreamReader r;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
void TfrReport::WriteTemplate(TStream *Stream) {
    // The document is built in memory first, so the error raised at the end leaves Stream as it
    // was.
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute("version", QString::number(kFormatVersion));
    w.writeAttribute("title", FTitle);
    const TfrVariables *vars = FDictionary->Variables();
    if (vars->Count() > 0) {
        w.writeStartElement("Dictionary");
        for (Integer i = 0; i < vars->Count(); ++i) {
            // The attributes that follow belong to this element, which closes itself; no
            // writeEndElement is needed.
            w.writeEmptyElement("Variable");
            w.writeAttribute("name", vars->Name(i));
            // The value is stored as text and comes back as a string.
            w.writeAttribute("expression", VarToStr(vars->Value(i)));
        }
        w.writeEndElement();
    }
    for (const TfrFIBQuery *q : frReportQueries(this)) {
        w.writeStartElement("Query");
        w.writeAttribute("name", q->Name());
        w.writeAttribute("database", q->DatabaseName());
        w.writeCharacters(q->SQL()->Text());
        w.writeEndElement();
    }
    for (const TfrPage *page : FPages) {
        w.writeStartElement("Page");
        w.writeAttribute("name", page->Name());
        w.writeAttribute("paperWidth", QString::number(page->PaperWidth()));
        w.writeAttribute("paperHeight", QString::number(page->PaperHeight()));
        w.writeAttribute("orientation", kOrientations.value(page->Orientation()));
        w.writeAttribute("margins", QStringLiteral("%1 %2 %3 %4")
                                        .arg(page->LeftMargin())
                                        .arg(page->TopMargin())
                                        .arg(page->RightMargin())
                                        .arg(page->BottomMargin()));
        // The dialog's attributes have to come before its controls, because the first child closes
        // the page's start tag.
        if (page->PageType() == ptDialog) {
            w.writeAttribute("type", QStringLiteral("dialog"));
            w.writeAttribute("caption", page->Caption());
            w.writeAttribute("dialogWidth", QString::number(page->DialogWidth()));
            w.writeAttribute("dialogHeight", QString::number(page->DialogHeight()));
            for (Integer c = 0; c < page->ControlCount(); ++c)
                WriteView(w, page->Control(c));
        }
        for (Integer b = 0; b < page->BandCount(); ++b) {
            const TfrBand *band = page->Band(b);
            w.writeStartElement("Band");
            w.writeAttribute("name", band->Name());
            w.writeAttribute("type", BandTypeNames().value(band->BandType()));
            w.writeAttribute("top", QString::number(band->Top()));
            w.writeAttribute("height", QString::number(band->Height()));
            // Left out when empty; ReadBand then gets the same empty text from Str. Condition and
            // stretched work alike.
            if (!band->DataSet().isEmpty())
                w.writeAttribute("dataSet", band->DataSet());
            if (!band->Condition().isEmpty())
                w.writeAttribute("condition", band->Condition());
            if (band->Stretched())
                w.writeAttribute("stretched", Bool(true));
            for (Integer v = 0; v < band->ViewCount(); ++v)
                WriteView(w, band->View(v));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // A text the file cannot hold (a control character set by a program) would leave a file that does not read.
    if (w.hasError())
        throw EfrError(QStringLiteral("Не удалось записать отчет: текст содержит недопустимый символ"));
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

void TfrReport::ReadTemplate(TStream *Stream) {
    // Takes everything from the current position to the end of the stream, so nothing else may
    // follow the template there.
    const Int64 left = Stream->Size() - Stream->Position();
    if (left > kMaxTemplateBytes)
        throw EfrError(QStringLiteral("Не удалось прочитать отчет: данные больше %1 МБ").arg(kMaxTemplateBytes >> 20));
    // A stream with nothing left gives an empty array, which the reader refuses as having no data.
    // The bytes may stay uninitialized because ReadBuffer fills all of them.
    QByteArray bytes(qsizetype(std::max<Int64>(left, 0)), Qt::Uninitialized);
    if (left > 0)
        Stream->ReadBuffer(bytes.data(), left);

    QString title;
    // The pointers free the pages already read if the document turns out to be damaged.
    std::vector<std::unique_ptr<TfrPage>> pages;
    TfrVariables dictionary;
    TemplateReader reader(bytes);
    try {
        reader.Read(title, pages, dictionary);
    } catch (const ReadError &e) {
        throw EfrError(QStringLiteral("Не удалось прочитать отчет: %1").arg(e.Text));
    }
    // Everything was read: only now does the report change.
    ClearPages();
    // Ownership passes from the local pointers to the report.
    for (auto &p : pages)
        FPages.push_back(p.release());
    TfrVariables *vars = FDictionary->Variables();
    vars->Clear();
    for (Integer i = 0; i < dictionary.Count(); ++i)
        vars->SetVariable(dictionary.Name(i), dictionary.Value(i));
    FTitle = title;
    FForeignTemplate.clear();
    // The report's queries are the template's.
    for (TfrFIBQuery *q : frReportQueries(this))
        delete q;
    for (const auto &q : reader.Queries) {
        // The report is passed as the owner, hence no delete here.
        auto *query = new TfrFIBQuery(this);
        query->SetName(q.Name);
        query->SetDatabaseName(q.Database);
        query->SQL()->SetText(q.SQL);
    }
}

void TfrReport::SaveToFile(const QString &FName) {
    TBytesStream data;
    // Runs before the file is opened, so a template that cannot be written leaves the disk alone.
    WriteTemplate(&data);
    const QByteArray bytes = data.Bytes();
    // QSaveFile writes to a temporary file and puts it in place of the old one on commit(); a
    // failure before that keeps the previous file.
    QSaveFile f(FName);
    // The chain stops at the first step that fails, and errorString() then describes that step.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EfrError(QStringLiteral("Не удалось сохранить отчет в файл \"%1\": %2").arg(FName, f.errorString()));
    // Set after success only, so a failed save keeps the previous file name.
    FFileName = FName;
}
