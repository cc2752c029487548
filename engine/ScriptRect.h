#pragma once
// The rectangle scripts hand to InflateRect: made with TScriptRect.Create, fields Left, Top, Right, Bottom.
// Every live instance is known, so an object reference carried as an integer can be checked before it is written.
#include "platform/classes/Classes.h"

class TScriptRect : public TPersistent {
    QV_OBJECT(TScriptRect, TPersistent)
public:
    TScriptRect();
    ~TScriptRect() override;

    // True when P is a TScriptRect that exists now; P is never dereferenced to find out.
    static bool IsLive(const void *P);
    // Frees the rectangles scripts made and left behind (at the engine's end).
    static void FreeAll();

    Integer Left() const { return FLeft; }
    Integer Top() const { return FTop; }
    Integer Right() const { return FRight; }
    Integer Bottom() const { return FBottom; }
    void SetLeft(Integer v) { FLeft = v; }
    void SetTop(Integer v) { FTop = v; }
    void SetRight(Integer v) { FRight = v; }
    void SetBottom(Integer v) { FBottom = v; }

private:
    Integer FLeft = 0;
    Integer FTop = 0;
    Integer FRight = 0;
    Integer FBottom = 0;
};
