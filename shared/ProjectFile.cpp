/*
 * Writes project files and reads them back under designer or engine rules. A file is a version
 * line, options up to a marker, then modules, each a name, a form text and a script closed by a
 * module marker, grouped by category markers. Writing goes from WriteProjectItems to SaveLines.
 * Reading checks the header, hands the options to a callback, then feeds the remaining lines to
 * TRecordCollector, which reports each finished record. ReadEngineProjectFile applies the engine
 * rules directly to bytes, so a change to the format or the collector must be repeated there.
 */
#include "shared/ProjectFile.h"

#include "platform/classes/Streams.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/Cp1251.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace ProjectFile {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString FirstLine(const QString &Text) {
    qsizetype end = 0;
    while (end < Text.size() && Text[end] != u'\r' && Text[end] != u'\n')
        ++end;
    return Text.left(end);
}

} // namespace

// The views point into Text and own nothing, so the characters behind Text must outlive the
// result. "a", CR LF, CR LF, "b" gives three lines, the middle one empty.
std::vector<QStringView> SplitLineViews(QStringView Text) {
    std::vector<QStringView> lines;
    const qsizetype n = Text.size();
    const QChar *d = Text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c == u'\r' || c == u'\n') {
            lines.push_back(Text.mid(start, i - start));
            // The LF of a pair is skipped here, or each CR LF would give an extra empty line.
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Only an unfinished last line is added here. After a final line end start equals n, so "a"
    // with CR LF gives one line, and an empty text gives none.
    if (start < n)
        lines.push_back(Text.mid(start));
    return lines;
}

namespace {

QString DecodeText(const QByteArray &Bytes) {
    const qsizetype nul = Bytes.indexOf('\0');
    return Cp1251Decode(nul >= 0 ? Bytes.left(nul) : Bytes);
}

// The views refer to the strings in Lines, so the list must stay alive and unchanged while they
// are used.
std::vector<QStringView> Views(const QStringList &Lines) {
    return std::vector<QStringView>(Lines.begin(), Lines.end());
}

} // namespace

QStringList SplitLines(const QByteArray &Bytes) {
    const QString text = DecodeText(Bytes);
    QStringList lines;
    // Each view is copied into a string of its own because the decoded text goes away when the
    // function returns.
    for (QStringView v : SplitLineViews(text))
        lines << v.toString();
    return lines;
}

QString LoadText(const QString &Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(Path, file.errorString()));
    return DecodeText(file.readAll());
}

QStringList LoadLines(const QString &Path) {
    const QString text = LoadText(Path);
    QStringList lines;
    for (QStringView v : SplitLineViews(text))
        lines << v.toString();
    return lines;
}

// An item that already ends in CR LF gets a second one and so leaves an empty line in the file; an
// empty item becomes one empty line.
QByteArray JoinLines(const QStringList &Items) {
    QString text;
    for (const QString &item : Items) {
        text += AdjustLineBreaks(item, tlbsCRLF);
        text += CRLF;
    }
    return Cp1251Encode(text);
}

void SaveLines(const QString &Path, const QStringList &Items) {
    // A save stopped halfway must leave the old project whole.
    SaveBytesToFile(Path, JoinLines(Items));
}

// Undoes the CR LF that reading leaves after a text's last line; JoinLines adds its own, so
// without this each load and save would add an empty line. "ab" with two CR LF pairs loses both
// and becomes "ab". A lone CR LF is too short for the loop: it stays as a script, but as a form
// text it is made empty, which marks a unit without a form.
void NormalizeText(QString &Text, bool IsFormText) {
    while (Text.size() > 2 && Text[Text.size() - 2] == u'\r')
        Text.chop(2);
    if (IsFormText && Text.startsWith(u'\r'))
        Text.clear();
}

// The three module markers per module are what TRecordCollector counts, so their number and order
// must match Feed. An empty category still writes its end marker, because readers tell categories
// apart only by counting those markers.
QStringList WriteProjectItems(const QString &OptionsText, TCategoryModules &Categories) {
    QStringList items;
    items << ProjectFileVersion << OptionsText << OptionsEndMarker;
    for (auto &category : Categories) {
        for (TModuleRecord &module : category) {
            NormalizeText(module.FormText, true);
            NormalizeText(module.Script, false);
            items << module.Name << ModuleMarker << module.FormText << ModuleMarker << module.Script << ModuleMarker;
        }
        items << CategoryEndMarker;
    }
    return items;
}

QString OptionsText(TProjOptions *Options) { return AdjustLineBreaks(WriteComponentToText(Options), tlbsCRLF); }

// Collects a line in one of two ways. While lines lie in FText with CR LF between them, only the
// range FPartBegin to FPartEnd grows and nothing is copied. Once a line does not fit, the range is
// moved to FBuffer and the rest of the part is appended there. For "a", LF, "b" the second line
// starts at 2 and not at 3, so the buffer ends up holding both lines with CR LF.
void TRecordCollector::Collect(QStringView Line) {
    if (!FText.isEmpty() && Line.data() >= FText.data() && Line.data() + Line.size() <= FText.data() + FText.size()) {
        const qsizetype begin = Line.data() - FText.data();
        // A range may start only when the part has no lines yet; with text already in the buffer,
        // a new range would lose the order.
        if (FPartBegin < 0 && FBuffer.isEmpty()) {
            FPartBegin = begin;
            FPartEnd = begin + Line.size();
            return;
        }
        if (FPartBegin >= 0 && begin == FPartEnd + 2 && FText[FPartEnd] == u'\r' && FText[FPartEnd + 1] == u'\n') {
            FPartEnd = begin + Line.size();
            return;
        }
    }
    // The range leaves out its last line end, so one CR LF is added after copying it and before
    // the new line follows.
    if (FPartBegin >= 0) {
        FBuffer = FText.mid(FPartBegin, FPartEnd - FPartBegin).toString();
        FBuffer += CRLF;
        FPartBegin = FPartEnd = -1;
    }
    FBuffer += Line;
    FBuffer += CRLF;
}

// Hands over the collected part and resets both ways of collecting for the next one. No lines
// between two markers gives an empty string, while one empty line gives CR LF.
QString TRecordCollector::TakePart() {
    QString part;
    if (FPartBegin >= 0) {
        // The last line's own CR LF is in the text when it has one; otherwise it is added.
        const bool crlf = FPartEnd + 2 <= FText.size() && FText[FPartEnd] == u'\r' && FText[FPartEnd + 1] == u'\n';
        part = FText.mid(FPartBegin, FPartEnd - FPartBegin + (crlf ? 2 : 0)).toString();
        if (!crlf)
            part += CRLF;
        FPartBegin = FPartEnd = -1;
    } else {
        part = std::move(FBuffer);
    }
    FBuffer = QString();
    return part;
}

// FCounter is the number of module markers seen in the current record: at 0 a line is the name, at
// 1 it belongs to the form text, at 2 to the script, and the third marker completes the record. A
// category marker leaves the counter alone, so a half-read record goes on after it.
TRecordCollector::TLineKind TRecordCollector::Feed(QStringView Line) {
    if (Line == CategoryEndMarker)
        return lkCategoryEnd;
    if (Line == ModuleMarker) {
        ++FCounter;
        QString part = TakePart();
        if (FCounter == 2)
            FFormText = std::move(part);
        else if (FCounter == 3)
            FRecord = TModuleRecord{FName, std::move(FFormText), std::move(part)};
        if (FCounter == 3) {
            FFormText = QString();
            FCounter = 0;
            return lkRecordDone;
        }
        return lkOther;
    }
    // Each line before the first marker replaces the name, so the last one counts. With no such
    // line the name of the previous record is kept.
    if (FCounter == 0)
        FName = Line.toString();
    else
        Collect(Line);
    return lkOther;
}

QString ReadHeader(const QStringList &Lines, TProjectReader Reader, int &FirstModuleLine) {
    return ReadHeader(Views(Lines), Reader, FirstModuleLine);
}

// The version must match the whole first line. For the lines "4", "x", "@@===@@" and "Main" the
// options are "x" with CR LF, and FirstModuleLine is 3.
QString ReadHeader(const std::vector<QStringView> &Lines, TProjectReader Reader, int &FirstModuleLine) {
    const bool designer = Reader == TProjectReader::Designer;
    if (Lines.empty())
        throw Exception(designer ? QStringLiteral("Файл пуст") : QStringLiteral("Файл конфигурации пуст"));
    if (Lines[0] != ProjectFileVersion && Lines[0] != OldProjectFileVersion)
        throw Exception(designer ? QStringLiteral("Невозможно открыть конфигурацию, несоответствует версия")
                                 : QStringLiteral("Невозможно загрузить конфигурацию, неизвестная версия"));
    QString options;
    int i = 1;
    const int count = int(Lines.size());
    for (; i < count; ++i) {
        if (Lines[size_t(i)] == OptionsEndMarker)
            break;
        options += Lines[size_t(i)];
        options += CRLF;
    }
    FirstModuleLine = i < count ? i + 1 : count;
    return options;
}

// The collector gets no source text here, so each part is built in its buffer. A record belongs to
// the category whose end marker has not yet come.
TDesignerProject ReadDesignerProject(const QStringList &Lines,
                                     const std::function<void(const QString &)> &ReadOptions) {
    int first = 0;
    const QString options = ReadHeader(Lines, TProjectReader::Designer, first);
    if (ReadOptions)
        ReadOptions(options);
    TDesignerProject project;
    TRecordCollector collector;
    int category = mcBasic;
    for (int i = first; i < Lines.size(); ++i) {
        switch (collector.Feed(Lines[i])) {
        case TRecordCollector::lkCategoryEnd:
            // The format has five categories; anything after the fifth marker stays in the last one.
            category = std::min(category + 1, int(mcReports));
            break;
        case TRecordCollector::lkRecordDone: {
            const TModuleRecord &r = collector.Record();
            TDesignerModule m{r.Name, r.FormText, r.Script, 4};
            // An empty form text is saved as an empty line and comes back as CR LF; clearing it
            // lets the next step see a unit and pick image 4.
            if (m.FormText.startsWith(u'\r'))
                m.FormText.clear();
            m.ImageIndex = m.FormText.isEmpty() ? 4 : 3;
            project.Categories[category].push_back(std::move(m));
            break;
        }
        case TRecordCollector::lkOther:
            break;
        }
    }
    // The loop stops before mcReports, so reports keep their file order. The stable sort also
    // keeps modules with equal names in file order.
    for (int c = mcBasic; c < mcReports; ++c)
        std::stable_sort(project.Categories[c].begin(), project.Categories[c].end(),
                         [](const TDesignerModule &a, const TDesignerModule &b) {
                             return AnsiCompareText(a.Name, b.Name) < 0;
                         });
    return project;
}

bool IsDataModuleText(const QString &FormText) { return FirstLine(FormText).contains(QLatin1String("DataModule")); }

// In "object Form1: TForm1" the colon is at index 12, so p is 13 and five characters from index 7
// give "Form1". A line without a colon gives p = 0 and an empty name.
QString ExtractFormObjectName(const QString &Line) {
    if (Line.isEmpty())
        return QString();
    const qsizetype p = Line.indexOf(u':') + 1; // 1-based, 0 when none
    if (p > 8)
        return Line.mid(7, p - 8);
    return QString();
}

namespace {

// Categories play no part here: every result but a finished record is passed over. "Main" is
// matched in any letter case, only its script is kept, and a later "Main" replaces an earlier one.
TEngineProject ReadEngine(const std::vector<QStringView> &Lines, QStringView Text,
                          const std::function<void(const QString &)> &ReadOptions) {
    int first = 0;
    const QString options = ReadHeader(Lines, TProjectReader::Engine, first);
    if (ReadOptions)
        ReadOptions(options);
    TEngineProject project;
    TRecordCollector collector(Text);
    for (size_t i = size_t(first); i < Lines.size(); ++i) {
        if (collector.Feed(Lines[i]) != TRecordCollector::lkRecordDone)
            continue;
        const TModuleRecord &r = collector.Record();
        if (r.Name.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0) {
            project.HasMain = true;
            project.MainScript = r.Script;
            continue;
        }
        // A form text written as one empty line has an empty first line and so no object name.
        project.Modules.push_back(
            TEngineModule{r.Name, r.FormText.isEmpty() ? QString() : ExtractFormObjectName(FirstLine(r.FormText)),
                          r.FormText, r.Script});
    }
    return project;
}

} // namespace

TEngineProject ReadEngineProject(const QStringList &Lines, const std::function<void(const QString &)> &ReadOptions) {
    return ReadEngine(Views(Lines), QStringView(), ReadOptions);
}

TEngineProject ReadEngineProjectText(const QString &Text, const std::function<void(const QString &)> &ReadOptions) {
    return ReadEngine(SplitLineViews(Text), Text, ReadOptions);
}

namespace {

// A project file's lines as byte ranges, split as SplitLineViews splits the decoded text (CP1251 keeps CR and LF).
class TByteLines {
public:
    TByteLines(const char *Data, qsizetype Size) : FData(Data), FSize(Size) {}
    // The next line [Begin, End); Crlf when a CR LF pair ends it.
    bool Next(qsizetype &Begin, qsizetype &End, bool &Crlf) {
        // At the end Begin, End and Crlf keep their old values, so callers must test the result
        // first.
        if (FPos >= FSize)
            return false;
        Begin = FPos;
        qsizetype i = FPos;
        while (i < FSize && FData[i] != '\r' && FData[i] != '\n')
            ++i;
        End = i;
        Crlf = i + 1 < FSize && FData[i] == '\r' && FData[i + 1] == '\n';
        // Steps over the line end: two bytes for CR LF, one for a lone CR or LF, none at the end
        // of the data.
        FPos = i >= FSize ? FSize : i + (Crlf ? 2 : 1);
        return true;
    }

private:
    const char *FData;
    qsizetype FSize;
    qsizetype FPos = 0;
};

} // namespace

// Follows ReadHeader and TRecordCollector step by step, but with byte offsets in place of views.
// The file object has to live until the last decode, because a mapping ends with it.
TEngineProject ReadEngineProjectFile(const QString &Path, const std::function<void(const QString &)> &ReadOptions) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(Path, file.errorString()));
    QByteArray bytes;
    const char *data = nullptr;
    qsizetype size = file.size();
    if (size > 0)
        data = reinterpret_cast<const char *>(file.map(0, size));
    // Covers both an empty file and a failed mapping; bytes then owns the data that the pointer
    // refers to.
    if (!data) {
        bytes = file.readAll();
        data = bytes.constData();
        size = bytes.size();
    }
    // The text ends at the first NUL, as LoadText reads it.
    if (const void *nul = size > 0 ? std::memchr(data, 0, size_t(size)) : nullptr)
        size = static_cast<const char *>(nul) - data;
    auto decode = [data](qsizetype Begin, qsizetype End) {
        return Cp1251Decode(QByteArray::fromRawData(data + Begin, End - Begin));
    };
    // The markers are plain ASCII, which CP1251 leaves unchanged, so they can be compared without
    // decoding. The cast to unsigned char keeps bytes from 0x80 up from turning negative.
    auto is = [data](qsizetype Begin, qsizetype End, const QString &Marker) {
        if (End - Begin != Marker.size())
            return false;
        for (qsizetype i = 0; i < Marker.size(); ++i)
            if (char16_t(static_cast<unsigned char>(data[Begin + i])) != Marker[i].unicode())
                return false;
        return true;
    };

    TByteLines lines(data, size);
    qsizetype b = 0, e = 0;
    bool crlf = false;
    if (!lines.Next(b, e, crlf))
        throw Exception(QStringLiteral("Файл конфигурации пуст"));
    if (!is(b, e, ProjectFileVersion) && !is(b, e, OldProjectFileVersion))
        throw Exception(QStringLiteral("Невозможно загрузить конфигурацию, неизвестная версия"));
    QString options;
    bool more = false;
    while ((more = lines.Next(b, e, crlf))) {
        if (is(b, e, OptionsEndMarker))
            break;
        options += decode(b, e);
        options += CRLF;
    }
    if (ReadOptions)
        ReadOptions(options);
    TEngineProject project;
    // Without an options marker the whole rest of the file was options, and they have already been
    // handed over.
    if (!more)
        return project;

    // A part is taken in one piece while its lines follow each other with CR LF between them; otherwise line by
    // line, each with CR LF (as the text reader collects it).
    qsizetype partBegin = -1, partEnd = -1;
    bool partCrlf = false;
    QString buffer;
    auto takePart = [&]() {
        QString part;
        if (partBegin >= 0) {
            // When the last line ended in CR LF, those two bytes are decoded along with the part;
            // otherwise the pair is added, so a part with lines always ends in CR LF.
            part = decode(partBegin, partEnd + (partCrlf ? 2 : 0));
            if (!partCrlf)
                part += CRLF;
            partBegin = partEnd = -1;
        } else {
            part = std::move(buffer);
        }
        buffer = QString();
        return part;
    };
    int counter = 0;
    QString name, formText;
    while (lines.Next(b, e, crlf)) {
        // Skipping the marker leaves a gap in the offsets. If it stands inside a part, the next
        // line no longer starts at partEnd + 2 and the part moves to the buffer.
        if (is(b, e, CategoryEndMarker))
            continue;
        if (is(b, e, ModuleMarker)) {
            ++counter;
            QString part = takePart();
            if (counter == 2) {
                formText = std::move(part);
            } else if (counter == 3) {
                counter = 0;
                if (name.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0) {
                    project.HasMain = true;
                    project.MainScript = std::move(part);
                } else {
                    QString objectName = formText.isEmpty() ? QString() : ExtractFormObjectName(FirstLine(formText));
                    project.Modules.push_back(TEngineModule{name, std::move(objectName), std::move(formText), std::move(part)});
                }
                formText = QString();
            }
            continue;
        }
        if (counter == 0) {
            name = decode(b, e);
            continue;
        }
        if (partBegin < 0 && buffer.isEmpty()) {
            partBegin = b;
        } else if (!(partBegin >= 0 && partCrlf && b == partEnd + 2)) {
            // The range is decoded only on the first line that does not fit; later lines find
            // partBegin at -1 and are just appended.
            if (partBegin >= 0) {
                buffer = decode(partBegin, partEnd);
                buffer += CRLF;
                partBegin = partEnd = -1;
            }
            buffer += decode(b, e);
            buffer += CRLF;
            continue;
        }
        // Reached when a line starts or extends the range; partCrlf then decides whether the next
        // line may join it.
        partEnd = e;
        partCrlf = crlf;
    }
    return project;
}

} // namespace ProjectFile
