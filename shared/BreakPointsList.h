#pragma once
// Breakpoint lines of one module, and the lines of the breakpoints file "BreakPoints.lst".
#include "platform/classes/TypInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

class TBreakPointsList : public TObject {
    QV_OBJECT(TBreakPointsList, TObject)
public:
    TBreakPointsList() = default;

    void Clear() { FItems.clear(); }
    Integer Count() const { return Integer(FItems.size()); }
    // Removes N when present, else appends it: a line is never held twice by toggling.
    void Toggle(Integer N);
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    void Delete(Integer Index);
    Integer Items(Integer Index) const;
    // Adds Delta to every entry >= From (may make two entries equal).
    void Shift(Integer From, Integer Delta);
    Integer IndexOf(Integer N) const;
    bool Contains(Integer N) const { return IndexOf(N) >= 0; }

private:
    void CheckIndex(Integer Index) const;

    std::vector<Integer> FItems;
};

namespace BreakPointsFile {

inline const QString FileName = QStringLiteral("BreakPoints.lst");

// "Module:n1,n2,..." with the entries in list order, each plus Offset (1 for the designer's 0-based lines).
// Empty when the list is empty (a module without breakpoints writes no line).
QString ModuleLine(const QString &ModuleName, const TBreakPointsList &List, Integer Offset);

// Splits a line at its last ":" into the module name and the numbers; false for a line without ":".
// Entries that are not integers are skipped.
bool ParseLine(const QString &Line, QString &ModuleName, std::vector<Integer> &Numbers);

// Empties List and toggles each number into it (a number given twice cancels itself).
void ApplyNumbers(TBreakPointsList &List, const std::vector<Integer> &Numbers);

} // namespace BreakPointsFile
