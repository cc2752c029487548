/*
 * Keeps a process-wide set of the addresses of existing rectangles, filled by the constructor and
 * emptied by the destructor, for IsLive and FreeAll to consult.
 */
#include "engine/ScriptRect.h"

#include <unordered_set>

QV_UNIT(ScriptRect)

namespace {
std::unordered_set<const void *> &LiveRects() {
    static std::unordered_set<const void *> rects;
    return rects;
}
} // namespace

TScriptRect::TScriptRect() {
    // The key is the TObject base address, so a lookup must pass that same pointer.
    LiveRects().insert(static_cast<const TObject *>(this));
}

TScriptRect::~TScriptRect() {
    LiveRects().erase(static_cast<const TObject *>(this));
}

bool TScriptRect::IsLive(const void *P) {
    return P && LiveRects().count(P) != 0;
}

void TScriptRect::FreeAll() {
    // Each delete erases its own entry through the destructor, so begin() is fetched afresh.
    while (!LiveRects().empty())
        delete static_cast<TScriptRect *>(const_cast<TObject *>(static_cast<const TObject *>(*LiveRects().begin())));
}

QV_PUBLISHED(TScriptRect) {
    P.Int("Left", &TScriptRect::Left, &TScriptRect::SetLeft, 0);
    P.Int("Top", &TScriptRect::Top, &TScriptRect::SetTop, 0);
    P.Int("Right", &TScriptRect::Right, &TScriptRect::SetRight, 0);
    P.Int("Bottom", &TScriptRect::Bottom, &TScriptRect::SetBottom, 0);
}
