/*
 * Pins the rectangle helpers to half-open rectangles, where the left and top edges belong to the
 * rectangle and the right and bottom edges do not.
 */
#include "platform/rtl/Types.h"

#include <gtest/gtest.h>

TEST(Rects, ExclusiveEdges) {
    // Bounds takes a width and a height, so the far edges are 10 + 30 = 40 and 20 + 40 = 60.
    const TRect r = Bounds(10, 20, 30, 40);
    EXPECT_EQ(r, Rect(10, 20, 40, 60));
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_TRUE(PtInRect(r, Point(10, 20)));
    EXPECT_FALSE(PtInRect(r, Point(40, 30)));
    EXPECT_FALSE(PtInRect(r, Point(20, 60)));
    EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 5, 10)));
    EXPECT_TRUE(IsRectEmpty(Rect(5, 5, 4, 10)));
    EXPECT_FALSE(IsRectEmpty(Rect(0, 0, 1, 1)));
}

TEST(Rects, IntersectUnionOffsetInflate) {
    TRect d;
    EXPECT_TRUE(IntersectRect(d, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
    EXPECT_EQ(d, Rect(5, 5, 10, 10));
    // Touching edges do not overlap.
    EXPECT_FALSE(IntersectRect(d, Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
    EXPECT_EQ(d, TRect());
    EXPECT_TRUE(UnionRect(d, Rect(0, 0, 10, 10), Rect(5, 5, 20, 30)));
    EXPECT_EQ(d, Rect(0, 0, 20, 30));
    // An empty rectangle adds nothing; otherwise the union would start at 0, 0.
    EXPECT_TRUE(UnionRect(d, Rect(0, 0, 0, 0), Rect(5, 5, 6, 6)));
    EXPECT_EQ(d, Rect(5, 5, 6, 6));
    EXPECT_FALSE(UnionRect(d, TRect(), TRect()));
    TRect r = Rect(1, 2, 3, 4);
    OffsetRect(r, 10, -2);
    EXPECT_EQ(r, Rect(11, 0, 13, 2));
    InflateRect(r, 1, 2);
    EXPECT_EQ(r, Rect(10, -2, 14, 4));
    EXPECT_TRUE(EqualRect(r, Rect(10, -2, 14, 4)));
}
