#pragma once
// Internal to the bars: lets a container place its children itself. The window layer realigns a parent only for
// its aligned children, while band containers arrange every child: Changing may rewrite where a child is about to
// go (its WM_WINDOWPOSCHANGING record), Changed hears that it went.
#include "platform/vcl/Controls.h"

#include <functional>
#include <utility>
#include <vector>

class TChildWatch {
public:
    TChildWatch(std::function<void(TControl *, TWindowPos &)> Changing, std::function<void(TControl *)> Changed)
        : FChanging(std::move(Changing)), FChanged(std::move(Changed)) {}
    TChildWatch(const TChildWatch &) = delete;
    TChildWatch &operator=(const TChildWatch &) = delete;
    ~TChildWatch() { Release(nullptr); }
    // Gives every child still on Parent (all of them when Parent is nil) its own window procedure back.
    void Release(const TWinControl *Parent) {
        auto old = std::move(FOld);
        FOld.clear();
        for (auto &[c, proc] : old) {
            bool onParent = !Parent;
            for (Integer i = 0; Parent && i < Parent->ControlCount() && !onParent; ++i)
                onParent = Parent->Controls(i) == c;
            if (onParent)
                c->WindowProc = std::move(proc);
        }
    }
    void Watch(TControl *C) {
        if (!C || Find(C) >= 0)
            return;
        FOld.emplace_back(C, C->WindowProc);
        C->WindowProc = [this, C](TMessage &M) { Handle(C, M); };
    }
    void Unwatch(TControl *C) {
        const int i = Find(C);
        if (i < 0)
            return;
        TWndMethod old = std::move(FOld[size_t(i)].second);
        FOld.erase(FOld.begin() + i);
        C->WindowProc = std::move(old);
    }

private:
    int Find(const TControl *C) const {
        for (size_t i = 0; i < FOld.size(); ++i)
            if (FOld[i].first == C)
                return int(i);
        return -1;
    }
    void Handle(TControl *C, TMessage &M) {
        const int i = Find(C);
        if (i < 0)
            return;
        // A copy: the handler may end the watch on this child while it runs.
        TWndMethod old = FOld[size_t(i)].second;
        old(M);
        if (M.Msg == WM_WINDOWPOSCHANGING && FChanging && M.LParam) {
            auto &wp = *reinterpret_cast<TWindowPos *>(M.LParam);
            // The record without its "no move"/"no size" flags: the whole rectangle asked for.
            if (wp.flags & SWP_NOMOVE) {
                wp.x = C->Left();
                wp.y = C->Top();
            }
            if (wp.flags & SWP_NOSIZE) {
                wp.cx = C->Width();
                wp.cy = C->Height();
            }
            wp.flags &= ~Cardinal(SWP_NOMOVE | SWP_NOSIZE);
            FChanging(C, wp);
            if (wp.x == C->Left() && wp.y == C->Top())
                wp.flags |= SWP_NOMOVE;
            if (wp.cx == C->Width() && wp.cy == C->Height())
                wp.flags |= SWP_NOSIZE;
        } else if (M.Msg == WM_WINDOWPOSCHANGED && FChanged) {
            FChanged(C);
        }
    }
    std::function<void(TControl *, TWindowPos &)> FChanging;
    std::function<void(TControl *)> FChanged;
    std::vector<std::pair<TControl *, TWndMethod>> FOld;
};
