/*
 * Keeps breakpoint lines in insertion order, unsorted, and converts them to and from text.
 * ModuleLine writes each entry plus Offset; ParseLine returns the numbers as written, and
 * ApplyNumbers toggles them into a list. A caller that wrote with a nonzero Offset must subtract
 * it between those last two steps.
 */
#include "shared/BreakPointsList.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>

QV_UNIT(BreakPointsList)

QV_CLASS_IMPL(TBreakPointsList)

void TBreakPointsList::Toggle(Integer N) {
    const Integer i = IndexOf(N);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
    else
        FItems.push_back(N);
}

void TBreakPointsList::CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void TBreakPointsList::Delete(Integer Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

Integer TBreakPointsList::Items(Integer Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)];
}

void TBreakPointsList::Shift(Integer From, Integer Delta) {
    // Entries 3, 5, 8 with From 5 and Delta -2 become 3, 3, 6; a later Toggle(3) removes just the
    // first 3.
    for (Integer &n : FItems)
        if (n >= From)
            n += Delta;
}

Integer TBreakPointsList::IndexOf(Integer N) const {
    auto it = std::find(FItems.begin(), FItems.end(), N);
    return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}

namespace BreakPointsFile {

QString ModuleLine(const QString &ModuleName, const TBreakPointsList &List, Integer Offset) {
    if (List.Count() == 0)
        return QString();
    QStringList numbers;
    for (Integer i = 0; i < List.Count(); ++i)
        numbers << QString::number(List.Items(i) + Offset);
    return ModuleName + u':' + numbers.join(u',');
}

bool ParseLine(const QString &Line, QString &ModuleName, std::vector<Integer> &Numbers) {
    Numbers.clear();
    // The last colon splits, so a module name may itself contain colons.
    const qsizetype colon = Line.lastIndexOf(u':');
    if (colon < 0)
        return false;
    ModuleName = Line.left(colon);
    const QStringList parts = Line.mid(colon + 1).split(u',');
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // An empty part fails toInt, so "Unit1:" succeeds with no numbers.
        if (ok)
            Numbers.push_back(n);
    }
    return true;
}

void ApplyNumbers(TBreakPointsList &List, const std::vector<Integer> &Numbers) {
    List.Clear();
    // 4,7,4 leaves only 7.
    for (Integer n : Numbers)
        List.Toggle(n);
}

} // namespace BreakPointsFile
