/*
 * Defines fixed-width number names and small point, size and rectangle values, with constexpr
 * functions that build, test and combine them. A rectangle is four plain edges and nothing
 * normalises them, so one whose right edge is at or before its left is a legal value that counts
 * as empty. Functions that change a rectangle work through a reference and return a bool. The edge
 * arithmetic is plain 32-bit signed, so callers must keep coordinates where sums and differences
 * fit.
 */
#pragma once
// The scalar type names the system's code uses throughout.
#include <cstdint>

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongInt = std::int32_t;
using LongWord = std::uint32_t;
using SmallInt = std::int16_t;
using ShortInt = std::int8_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Extended = double;
using Currency = double;  // kept as a double scaled on conversion (4 decimal places)
using TDateTime = double; // days since 1899-12-30, time as the fraction
using TDate = double;
using TTime = double;

// Points and rectangles with the Win32 conventions: Right and Bottom are exclusive.
struct TPoint {
    Integer X = 0;
    Integer Y = 0;
    constexpr TPoint() = default;
    constexpr TPoint(Integer AX, Integer AY) : X(AX), Y(AY) {}
    friend constexpr bool operator==(const TPoint &, const TPoint &) = default;
};

struct TSize {
    Integer cx = 0;
    Integer cy = 0;
    constexpr TSize() = default;
    constexpr TSize(Integer ACx, Integer ACy) : cx(ACx), cy(ACy) {}
    friend constexpr bool operator==(const TSize &, const TSize &) = default;
};

struct TRect {
    Integer Left = 0;
    Integer Top = 0;
    Integer Right = 0;
    Integer Bottom = 0;
    constexpr TRect() = default;
    constexpr TRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom)
        : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
    constexpr TRect(const TPoint &ATopLeft, const TPoint &ABottomRight)
        : Left(ATopLeft.X), Top(ATopLeft.Y), Right(ABottomRight.X), Bottom(ABottomRight.Y) {}
    // Negative when the edges are inverted; test with IsRectEmpty before using it as a size.
    constexpr Integer Width() const { return Right - Left; }
    constexpr Integer Height() const { return Bottom - Top; }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    friend constexpr bool operator==(const TRect &, const TRect &) = default;
};

constexpr TPoint Point(Integer X, Integer Y) {
    return {X, Y};
}
constexpr TRect Rect(Integer Left, Integer Top, Integer Right, Integer Bottom) {
    return {Left, Top, Right, Bottom};
}
// Takes a size where Rect takes edges: Bounds(10, 20, 5, 5) has Right 15 and Bottom 25, and its
// last column inside is 14.
constexpr TRect Bounds(Integer Left, Integer Top, Integer Width, Integer Height) {
    return {Left, Top, Left + Width, Top + Height};
}
constexpr bool IsRectEmpty(const TRect &R) {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}
constexpr bool EqualRect(const TRect &A, const TRect &B) {
    return A == B;
}
// Half-open on both axes: Rect(0, 0, 10, 10) holds (9, 9) but not (10, 10), so rectangles sharing
// an edge never both claim a point.
constexpr bool PtInRect(const TRect &R, const TPoint &P) {
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
// Dest becomes the overlap; empty (all zero) when there is none. Returns whether they overlap.
constexpr bool IntersectRect(TRect &Dest, const TRect &A, const TRect &B) {
    // Built in a local first, so Dest may be the same object as A or B. Touching edges give no
    // overlap: 0..10 and 10..20 meet in the zero-width span 10..10.
    TRect r{A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top, A.Right < B.Right ? A.Right : B.Right,
            A.Bottom < B.Bottom ? A.Bottom : B.Bottom};
    if (IsRectEmpty(r) || IsRectEmpty(A) || IsRectEmpty(B)) {
        Dest = TRect();
        return false;
    }
    Dest = r;
    return true;
}
// Dest becomes the smallest rectangle holding both; an empty side is ignored. Returns whether Dest is non-empty.
constexpr bool UnionRect(TRect &Dest, const TRect &A, const TRect &B) {
    if (IsRectEmpty(A)) {
        Dest = IsRectEmpty(B) ? TRect() : B;
        return !IsRectEmpty(Dest);
    }
    if (IsRectEmpty(B)) {
        Dest = A;
        return true;
    }
    // The union also covers the gap between its inputs: spans 0..2 and 8..10 give 0..10.
    Dest = TRect(A.Left < B.Left ? A.Left : B.Left, A.Top < B.Top ? A.Top : B.Top,
                 A.Right > B.Right ? A.Right : B.Right, A.Bottom > B.Bottom ? A.Bottom : B.Bottom);
    return true;
}
constexpr bool OffsetRect(TRect &R, Integer DX, Integer DY) {
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
    return true;
}
// Each side moves by the delta, so the width changes by twice DX. A negative delta shrinks and can
// invert: 0..10 with DX = -6 becomes 6..4, which IsRectEmpty reports as empty.
constexpr bool InflateRect(TRect &R, Integer DX, Integer DY) {
    R.Left -= DX;
    R.Right += DX;
    R.Top -= DY;
    R.Bottom += DY;
    return true;
}
