#pragma once
// The project file ("*.xmd"): the writer with its normalisation, the record collector both readers share, and the
// designer's and the engine's reading rules. Text is CP1251 with CR LF line ends on disk.
#include "shared/PrjOptClass.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <vector>

namespace ProjectFile {

inline const QString ProjectFileVersion = QStringLiteral("4");
inline const QString OldProjectFileVersion = QStringLiteral("3");
inline const QString OptionsEndMarker = QStringLiteral("@@===@@");
inline const QString CategoryEndMarker = QStringLiteral("@@***@@@");
inline const QString ModuleMarker = QStringLiteral("@_$-$_@");

// One module as the file holds it: name line, form text (empty for a script-only unit), script.
struct TModuleRecord {
    QString Name;
    QString FormText;
    QString Script;
};

using TCategoryModules = std::array<std::vector<TModuleRecord>, ModuleCategoryCount>;

// ---- Lines on disk -------------------------------------------------------------------------------------------

// The lines of a file's bytes: CP1251, a NUL byte ends the text, lines end at CR LF, CR or LF; a final line end
// gives no extra line.
QStringList SplitLines(const QByteArray &Bytes);
// The lines of a file; EFOpenError when it cannot be read.
QStringList LoadLines(const QString &Path);
// The text of a file (CP1251, cut at a NUL byte); EFOpenError when it cannot be read.
QString LoadText(const QString &Path);
// The lines of a text as views into it, split as SplitLines does.
std::vector<QStringView> SplitLineViews(QStringView Text);
// Every item followed by CR LF (line breaks inside an item become CR LF too), as CP1251.
QByteArray JoinLines(const QStringList &Items);
// Writes the items, replacing the file; EFCreateError when it cannot be written.
void SaveLines(const QString &Path, const QStringList &Items);

// ---- Writing ---------------------------------------------------------------------------------------------------

// Strips trailing line breaks while the text is longer than two characters and its next-to-last character is a CR;
// a form text that then begins with a CR is made empty.
void NormalizeText(QString &Text, bool IsFormText);

// The file's items: version, the options text as one item (its own final line break gives the empty line before
// the marker), the marker, then every category's records and its end marker. The texts are normalised in place.
QStringList WriteProjectItems(const QString &OptionsText, TCategoryModules &Categories);

// The options component as form text (unnamed: the object line carries only the class).
QString OptionsText(TProjOptions *Options);

// ---- Reading, shared by both readers ---------------------------------------------------------------------------

// Collects module records line by line: counter, name and buffer carry over from one record to the next.
class TRecordCollector {
public:
    enum TLineKind { lkCategoryEnd, lkRecordDone, lkOther };

    TRecordCollector() = default;
    // Lines fed as views into Text: a part whose lines stand in Text one after another, each ended by CR LF, is
    // taken from Text in one piece.
    explicit TRecordCollector(QStringView Text) : FText(Text) {}

    TLineKind Feed(QStringView Line);
    // The record just completed (valid after lkRecordDone).
    const TModuleRecord &Record() const { return FRecord; }
    // 1 or 2 while a record is half read.
    int Counter() const { return FCounter; }

private:
    void Collect(QStringView Line);
    QString TakePart();

    QStringView FText;
    int FCounter = 0;
    QString FName;
    QString FBuffer; // the collected lines, each followed by CR LF, when not taken from FText
    qsizetype FPartBegin = -1, FPartEnd = -1; // the part's lines in FText, while they stand there in one piece
    QString FFormText;
    TModuleRecord FRecord;
};

enum class TProjectReader { Designer, Engine };

// Checks the version line and returns the options text; FirstModuleLine is the index after the options marker
// (Lines.size() when there is none). Raises Exception with the reader's own texts.
QString ReadHeader(const QStringList &Lines, TProjectReader Reader, int &FirstModuleLine);
QString ReadHeader(const std::vector<QStringView> &Lines, TProjectReader Reader, int &FirstModuleLine);

// ---- Designer reading -------------------------------------------------------------------------------------------

struct TDesignerModule {
    QString Name;
    QString FormText;
    QString Script;
    int ImageIndex = 4; // 3 for a module with a form text, 4 for a unit
};

struct TDesignerProject {
    std::array<std::vector<TDesignerModule>, ModuleCategoryCount> Categories;
};

// ReadOptions gets the options text before any module is read (it raises for an invalid text). Records after the
// fifth category marker stay in the last category. Categories 0 to 3 come back sorted by name.
TDesignerProject ReadDesignerProject(const QStringList &Lines, const std::function<void(const QString &)> &ReadOptions);

// A data module's form text: its first line contains "DataModule".
bool IsDataModuleText(const QString &FormText);

// ---- Engine reading ---------------------------------------------------------------------------------------------

struct TEngineModule {
    QString Name;
    QString ObjectName;
    QString FormText;
    QString Script;
};

struct TEngineProject {
    bool HasMain = false;
    QString MainScript;
    std::vector<TEngineModule> Modules; // file order, "Main" excluded
};

// The object name on a form text's first line: from position 8 up to the first ":" when it stands after 8.
QString ExtractFormObjectName(const QString &Line);

// ReadOptions gets the options text before any module is read.
TEngineProject ReadEngineProject(const QStringList &Lines, const std::function<void(const QString &)> &ReadOptions);
// The same over a file's whole text (as LoadText gives it): texts are taken from it in one piece where they can be.
TEngineProject ReadEngineProjectText(const QString &Text, const std::function<void(const QString &)> &ReadOptions);
// The same straight from the file's bytes (what LoadText would decode, read the same way): each text is decoded
// once, from the file into its own string, with no whole-file text or line list in between. EFOpenError as LoadText.
TEngineProject ReadEngineProjectFile(const QString &Path, const std::function<void(const QString &)> &ReadOptions);

} // namespace ProjectFile
