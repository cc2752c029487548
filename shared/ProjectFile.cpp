#include "shared/ProjectFile.h"

#include "platform/classes/Filer.h"
#include "platform/rtl/Cp1251.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <QFile>

#include <algorithm>

namespace ProjectFile {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString JoinBuffer(const QStringList &Buffer) {
    QString text;
    for (const QString &line : Buffer) {
        text += line;
        text += CRLF;
    }
    return text;
}

QString FirstLine(const QString &Text) {
    qsizetype end = 0;
    while (end < Text.size() && Text[end] != u'\r' && Text[end] != u'\n')
        ++end;
    return Text.left(end);
}

} // namespace

QStringList SplitLines(const QByteArray &Bytes) {
    QByteArray data = Bytes;
    qsizetype nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    const QString text = Cp1251Decode(data);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList LoadLines(const QString &Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(Path, file.errorString()));
    return SplitLines(file.readAll());
}

QByteArray JoinLines(const QStringList &Items) {
    QString text;
    for (const QString &item : Items) {
        text += AdjustLineBreaks(item, tlbsCRLF);
        text += CRLF;
    }
    return Cp1251Encode(text);
}

void SaveLines(const QString &Path, const QStringList &Items) {
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Path, file.errorString()));
    const QByteArray bytes = JoinLines(Items);
    if (file.write(bytes) != bytes.size())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Path, file.errorString()));
}

void NormalizeText(QString &Text, bool IsFormText) {
    while (Text.size() > 2 && Text[Text.size() - 2] == u'\r')
        Text.chop(2);
    if (IsFormText && Text.startsWith(u'\r'))
        Text.clear();
}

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

TRecordCollector::TLineKind TRecordCollector::Feed(const QString &Line) {
    if (Line == CategoryEndMarker)
        return lkCategoryEnd;
    if (Line == ModuleMarker) {
        ++FCounter;
        if (FCounter == 2)
            FFormText = JoinBuffer(FBuffer);
        else if (FCounter == 3)
            FRecord = TModuleRecord{FName, FFormText, JoinBuffer(FBuffer)};
        FBuffer.clear();
        if (FCounter == 3) {
            FCounter = 0;
            return lkRecordDone;
        }
        return lkOther;
    }
    if (FCounter == 0)
        FName = Line;
    else
        FBuffer << Line;
    return lkOther;
}

QString ReadHeader(const QStringList &Lines, TProjectReader Reader, int &FirstModuleLine) {
    const bool designer = Reader == TProjectReader::Designer;
    if (Lines.isEmpty())
        throw Exception(designer ? QStringLiteral("Файл пуст") : QStringLiteral("Файл конфигурации пуст"));
    if (Lines[0] != ProjectFileVersion && Lines[0] != OldProjectFileVersion)
        throw Exception(designer ? QStringLiteral("Невозможно открыть конфигурацию, несоответствует версия")
                                 : QStringLiteral("Невозможно загрузить конфигурацию, неизвестная версия"));
    QString options;
    int i = 1;
    for (; i < Lines.size(); ++i) {
        if (Lines[i] == OptionsEndMarker)
            break;
        options += Lines[i];
        options += CRLF;
    }
    FirstModuleLine = i < Lines.size() ? i + 1 : int(Lines.size());
    return options;
}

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
    for (int c = mcBasic; c < mcReports; ++c)
        std::stable_sort(project.Categories[c].begin(), project.Categories[c].end(),
                         [](const TDesignerModule &a, const TDesignerModule &b) {
                             return AnsiCompareText(a.Name, b.Name) < 0;
                         });
    return project;
}

bool IsDataModuleText(const QString &FormText) { return FirstLine(FormText).contains(QLatin1String("DataModule")); }

QString ExtractFormObjectName(const QString &Line) {
    if (Line.isEmpty())
        return QString();
    const qsizetype p = Line.indexOf(u':') + 1; // 1-based, 0 when none
    if (p > 8)
        return Line.mid(7, p - 8);
    return QString();
}

TEngineProject ReadEngineProject(const QStringList &Lines, const std::function<void(const QString &)> &ReadOptions) {
    int first = 0;
    const QString options = ReadHeader(Lines, TProjectReader::Engine, first);
    if (ReadOptions)
        ReadOptions(options);
    TEngineProject project;
    TRecordCollector collector;
    for (int i = first; i < Lines.size(); ++i) {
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

} // namespace ProjectFile
