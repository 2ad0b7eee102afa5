/*
 * Checks the MFC-style arrays, the linked string list and the rectangle helpers. Arrays shift and
 * grow by index, while list positions stay attached to their nodes. Rectangles leave out their
 * right and bottom edges.
 */
#include <gtest/gtest.h>

#include "platform/base/Collections.h"
#include "platform/base/Geometry.h"

TEST(CArray, InsertRemoveAndGrow) {
  CArray<int, int> a;
  for (int i = 0; i < 5; ++i) a.Add(i);
  // 0 1 2 3 4 becomes 0 99 99 1 2 3 4. Removing ten from index 4 then takes only the three that
  // exist, leaving 0 99 99 1.
  a.InsertAt(1, 99, 2);
  a.RemoveAt(4, 10);
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 99);
  EXPECT_EQ(a[3], 1);
  // Growing from 4 to 8 elements fills the gap at 4 to 6 with zeros.
  a.SetAtGrow(7, 5);
  EXPECT_EQ(a.GetSize(), 8);
  EXPECT_EQ(a[6], 0);
  // Indexes out of range remove nothing.
  a.RemoveAt(-1);
  a.RemoveAt(100);
  EXPECT_EQ(a.GetUpperBound(), 7);
  CStringArray s;
  s.Add("x");
  s.Add("y");
  CStringArray t;
  t.Copy(s);
  t.Append(s);
  EXPECT_EQ(t.GetSize(), 4);
  EXPECT_STREQ(t[3], "y");
}

TEST(CList, PositionsSurviveOtherRemovals) {
  CStringList l;
  POSITION a = l.AddTail("a");
  POSITION b = l.AddTail("b");
  l.AddHead("z");
  l.InsertAfter(a, "a2");
  l.InsertBefore(b, "a3");
  // Only a's own position ends here; b and the nodes placed around a stay linked.
  l.RemoveAt(a);
  std::vector<std::string> got;
  // GetNext returns the current element and moves p on, to null after the last.
  for (POSITION p = l.GetHeadPosition(); p;) got.push_back(l.GetNext(p).str());
  EXPECT_EQ(got, (std::vector<std::string>{"z", "a2", "a3", "b"}));
  EXPECT_EQ(l.Find("a3"), l.FindIndex(2));
  EXPECT_EQ(l.FindIndex(9), nullptr);
  EXPECT_STREQ(l.RemoveTail(), "b");
  EXPECT_STREQ(l.RemoveHead(), "z");
  EXPECT_EQ(l.GetCount(), 2);
  CStringList copy(l);
  l.RemoveAll();
  EXPECT_EQ(copy.GetCount(), 2);
}

TEST(CRect, GdiEdgeRules) {
  CRect r(0, 0, 10, 10);
  EXPECT_TRUE(r.PtInRect(CPoint(0, 0)));
  EXPECT_FALSE(r.PtInRect(CPoint(10, 5)));
  CRect o;
  // The rectangles touch at x = 10, which the first one excludes, so they share no point.
  EXPECT_FALSE(o.IntersectRect(&r, CRect(10, 0, 20, 10)));
  EXPECT_TRUE(o.IsRectNull());
  EXPECT_TRUE(o.IntersectRect(&r, CRect(5, 5, 20, 20)));
  EXPECT_EQ(o, CRect(5, 5, 10, 10));
  o.UnionRect(&r, CRect(20, 20, 30, 30));
  EXPECT_EQ(o, CRect(0, 0, 30, 30));
  EXPECT_EQ(LOWORD(MAKELONG(3, 4)), 3);
  // The high word holds -2 as 0xFFFE and must be read back as signed.
  EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(1, -2)), -2);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
