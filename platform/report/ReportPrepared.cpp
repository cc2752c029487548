// The prepared document: pages of placed items and their font table.
#include "platform/report/ReportPrepared.h"

#include <cmath>

// Stores a prepared document as pages of items plus one shared font table that items refer to by
// index. Pages keep whole millimetres, and pixel sizes are worked out on demand at 96 per inch, so
// 210 mm becomes 793.7 and rounds to 794. Joining documents therefore means copying pages and
// renumbering their font indexes.
Integer frMMToPixels(double MM) {
    return Integer(std::lround(MM * 96.0 / 25.4));
}
double frPixelsToMM(Integer Pixels) {
    return Pixels * 25.4 / 96.0;
}

Integer TfrPreparedPage::WidthPx() const {
    return frMMToPixels(WidthMM);
}
Integer TfrPreparedPage::HeightPx() const {
    return frMMToPixels(HeightMM);
}

TfrPreparedReport::TfrPreparedReport() = default;
TfrPreparedReport::~TfrPreparedReport() = default;

void TfrPreparedReport::Clear() {
    FPages.clear();
    FFonts.clear();
}

TfrPreparedPage &TfrPreparedReport::Page(Integer Index) {
    if (Index < 0 || Index >= PageCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FPages[size_t(Index)];
}

const TfrPreparedPage &TfrPreparedReport::Page(Integer Index) const {
    return const_cast<TfrPreparedReport *>(this)->Page(Index);
}

// The reference points into the page vector, so a later AddPage or Append may move the page and
// leave it dangling.
TfrPreparedPage &TfrPreparedReport::AddPage(Integer WidthMM, Integer HeightMM, TfrPageOrientation Orientation) {
    TfrPreparedPage &p = FPages.emplace_back();
    p.WidthMM = WidthMM;
    p.HeightMM = HeightMM;
    p.Orientation = Orientation;
    return p;
}

// Fonts go first, giving a map from the other document's indexes to this one's: if its font 0
// matches font 3 here, copied items change from 0 to 3.
void TfrPreparedReport::Append(const TfrPreparedReport &Other) {
    std::vector<Integer> map;
    map.reserve(Other.FFonts.size());
    for (const auto &f : Other.FFonts)
        map.push_back(AddFont(f.get()));
    for (const TfrPreparedPage &src : Other.FPages) {
        TfrPreparedPage &p = FPages.emplace_back(src);
        for (TfrPreparedItem &it : p.Items)
            if (it.Font >= 0 && size_t(it.Font) < map.size())
                it.Font = map[size_t(it.Font)];
    }
}

// Returns the index of a matching font, or stores an owned copy; a null Font that matches nothing
// adds a default TFont.
Integer TfrPreparedReport::AddFont(const TFont *Font) {
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (FFonts[i]->SameAs(Font))
            return Integer(i);
    auto f = std::make_unique<TFont>();
    if (Font)
        f->Assign(const_cast<TFont *>(Font));
    FFonts.push_back(std::move(f));
    return Integer(FFonts.size() - 1);
}

// An empty table first receives a default font, and an index out of range gives the first font, so
// the result is not null.
const TFont *TfrPreparedReport::Font(Integer Index) const {
    if (FFonts.empty())
        const_cast<TfrPreparedReport *>(this)->AddFont(nullptr);
    if (Index < 0 || size_t(Index) >= FFonts.size())
        return FFonts.front().get();
    return FFonts[size_t(Index)].get();
}

// Item counts on the starting page alone: from (2, 5) the search takes items 5 onward on page 2,
// then page 3 from item 0.
bool TfrPreparedReport::Find(const QString &What, bool CaseSensitive, Integer &Page, Integer &Item) const {
    if (What.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (Integer p = std::max(0, Page); p < PageCount(); ++p) {
        const auto &items = FPages[size_t(p)].Items;
        for (Integer i = p == Page ? std::max(0, Item) : 0; i < Integer(items.size()); ++i)
            if (items[size_t(i)].Kind == TfrItemKind::Text && items[size_t(i)].Text.contains(What, cs)) {
                Page = p;
                Item = i;
                return true;
            }
    }
    return false;
}
