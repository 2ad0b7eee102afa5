/*
 * Tests for text laid out as consecutive timed segments, where the time selects a segment and how
 * much of the text's width counts as reached. The fixture gives each test a real 640 by 180
 * window. The tests load segments, check the time and width arithmetic, then paint a known
 * background, draw, and count pixels of exact colours in column ranges. Positions come from the
 * object's own measured widths, so the checks don't depend on exact font metrics.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Montaro/Shell/Test.h"
#include "platform/user/TestDriver.h"

namespace {

// Written as 0xRRGGBB to match the pixels read back, not in COLORREF order, which would swap red
// and blue. Green is the same in both.
constexpr uint32_t kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF, kGreen = 0x00FF00, kGrey = 0xC0C0C0;

class TimedText : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TimedTextWindow";
    // The result goes unchecked because an earlier test may already have registered the class; the
    // assertion on the window below catches a real failure.
    RegisterClass(&wc);
    wnd_ = CreateWindowEx(0, "TimedTextWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 180, nullptr, nullptr, nullptr,
                          nullptr);
    ASSERT_NE(wnd_, nullptr);
    driver_.PumpUntilIdle();
  }
  void TearDown() override { DestroyWindow(wnd_); }

  // Paints the client area in one colour so that white outlines show.
  void Clear(COLORREF colour) {
    HDC dc = GetDC(wnd_);
    RECT r{0, 0, 640, 180};
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(wnd_, dc);
  }

  // Pixels of one colour in the columns [x0, x1).
  int Count(uint32_t colour, int x0, int x1) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = user::TestDriver::ReadPixels(wnd_, true, &w, &h);
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) n += (px[size_t(y) * w + x] & 0xFFFFFF) == colour;
    return n;
  }

  // Attaches first, since segments set without a window are ignored. From start 1000, "AB" holds
  // [1000, 1100) and "CD" holds [1100, 1300).
  void Segments(CTest* t) {
    const CString texts[] = {"AB", "CD"};
    const int durations[] = {100, 200};
    t->Attach(wnd_);
    t->SetSegments(texts, durations, 1000, 2);
  }

  user::TestDriver driver_;
  HWND wnd_ = nullptr;
};

TEST_F(TimedText, SegmentsFollowEachOther) {
  CTest t;
  Segments(&t);
  EXPECT_EQ(t.GetText(), "ABCD");
  const TimedTextSegment* a = t.GetSegment(0);
  const TimedTextSegment* b = t.GetSegment(1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->start, 1000);
  EXPECT_EQ(a->end, 1100);
  EXPECT_EQ(b->start, 1100);
  EXPECT_EQ(b->end, 1300);
  EXPECT_GT(a->cx, 100);  // a heavy font 120 pixels high
  EXPECT_GT(a->cy, 100);
  EXPECT_EQ(t.GetTextWidth(), a->cx + b->cx);
  EXPECT_EQ(t.GetSegment(2), nullptr);

  // Ends are exclusive: 1100 already belongs to the second segment with offset 0, and 1300 to
  // none.
  struct Case {
    int time, segment, offset;
  } cases[] = {{999, -1, 0}, {1000, 0, 0}, {1099, 0, 99}, {1100, 1, 0}, {1299, 1, 199}, {1300, -1, 0}};
  for (const Case& c : cases) {
    int offset = 0;
    EXPECT_EQ(t.FindSegment(c.time, &offset), c.segment) << c.time;
    if (c.segment >= 0) {
      EXPECT_EQ(offset, c.offset) << c.time;
    }
  }
  // At 1050, 50 of 100 units have passed, giving half of the first width; at 1200, the whole first
  // width plus 100/200 of the second. Outside the segments, before or after, the full width counts
  // as reached.
  EXPECT_EQ(t.GetReachedWidth(1050), a->cx * 50 / 100);
  EXPECT_EQ(t.GetReachedWidth(1200), a->cx + b->cx * 100 / 200);
  EXPECT_EQ(t.GetReachedWidth(999), t.GetTextWidth());
  EXPECT_EQ(t.GetReachedWidth(1300), t.GetTextWidth());
}

// The reached part is filled blue with a white edge, the rest outlined black, split at the
// reached width.
TEST_F(TimedText, DrawsTheReachedPartFilledAndTheRestOutlined) {
  CTest t;
  Segments(&t);
  const int full = t.GetTextWidth();
  struct Case {
    int time;
    BOOL inside;
  } cases[] = {{1050, TRUE}, {1200, TRUE}, {1000, TRUE}, {999, FALSE}, {1300, FALSE}, {5000, FALSE}};
  for (const Case& c : cases) {
    Clear(RGB(0, 255, 0));
    EXPECT_EQ(t.Draw(c.time), c.inside) << c.time;
    const int w = t.GetReachedWidth(c.time);
    // At 1000 the reached width is 0, so there is no fill to look for.
    if (w > 10) {
      EXPECT_GT(Count(kBlue, 0, w), 500) << c.time;
      EXPECT_GT(Count(kWhite, 0, w), 50) << c.time;
    }
    EXPECT_EQ(Count(kBlue, w, 640), 0) << c.time;
    EXPECT_EQ(Count(kBlack, 0, w), 0) << c.time;
    if (w < full - 10) {
      EXPECT_GT(Count(kBlack, w, full), 50) << c.time;
    } else {
      EXPECT_EQ(Count(kBlack, 0, 640), 0) << c.time;
    }
    // The inside of the outlined letters stays as it was; nothing is drawn past the text.
    EXPECT_EQ(Count(kWhite, w, 640), 0) << c.time;
    // Two columns of slack allow for the outline's overhang; every pixel beyond them must still be
    // background.
    EXPECT_EQ(Count(kGreen, full + 2, 640), 180 * (640 - full - 2)) << c.time;
  }
}

TEST_F(TimedText, HalfwayThroughASegmentFillsHalfItsWidth) {
  CTest t;
  Segments(&t);
  const int cx = t.GetSegment(0)->cx;
  Clear(RGB(0, 255, 0));
  t.Draw(1050);
  // "AB" drawn whole covers about as many pixels on each side of its middle.
  const int leftHalf = Count(kBlue, 0, cx / 2) + Count(kWhite, 0, cx / 2);
  Clear(RGB(0, 255, 0));
  t.Draw(1099);
  const int nearlyWhole = Count(kBlue, 0, cx) + Count(kWhite, 0, cx);
  // Letter shapes are uneven, so half is accepted as anything between a quarter and three
  // quarters.
  EXPECT_GT(leftHalf, nearlyWhole / 4);
  EXPECT_LT(leftHalf, nearlyWhole * 3 / 4);
}

TEST_F(TimedText, BufferedDrawingPaintsTheWholeClientArea) {
  CTest t;
  Segments(&t);
  Clear(RGB(0, 255, 0));
  EXPECT_TRUE(t.DrawBuffered(1050));
  const int w = t.GetReachedWidth(1050);
  EXPECT_EQ(Count(kGreen, 0, 640), 0);
  EXPECT_GT(Count(kGrey, 0, 640), 180 * 640 / 2);
  EXPECT_GT(Count(kBlue, 0, w), 500);
  EXPECT_EQ(Count(kBlue, w, 640), 0);
  EXPECT_GT(Count(kBlack, w, 640), 50);
  // Past the end it returns FALSE but still repaints: all the text is then reached, so no black
  // outline remains.
  EXPECT_FALSE(t.DrawBuffered(2000));
  EXPECT_EQ(Count(kBlack, 0, 640), 0);
}

TEST_F(TimedText, NothingToDrawIsRefused) {
  CTest unattached;
  EXPECT_FALSE(unattached.Draw(0));
  EXPECT_FALSE(unattached.DrawBuffered(0));
  const CString text = "x";
  const int duration = 10;
  unattached.SetSegments(&text, &duration, 0, 1);  // no window: nothing changes
  EXPECT_EQ(unattached.GetText(), "");

  CTest empty;
  empty.Attach(wnd_);
  EXPECT_FALSE(empty.Draw(0));
  empty.SetSegments(&text, &duration, 0, 0);
  empty.SetSegments(nullptr, &duration, 0, 1);
  empty.SetSegments(&text, nullptr, 0, 1);
  EXPECT_EQ(empty.GetText(), "");
  EXPECT_EQ(empty.FindSegment(0, nullptr), -1);

  // Extreme times stay inside 32 bits; a zero duration holds no time.
  const CString texts[] = {"a", "b"};
  const int durations[] = {INT32_MAX, 0};
  empty.SetSegments(texts, durations, 100, 2);
  // 100 + INT32_MAX would overflow, so the end is held at INT32_MAX. The second segment then
  // starts and ends there and is never found.
  EXPECT_EQ(empty.GetSegment(0)->end, INT32_MAX);
  EXPECT_EQ(empty.FindSegment(INT32_MAX - 1, nullptr), 0);
  EXPECT_EQ(empty.FindSegment(INT32_MAX, nullptr), -1);
  // The elapsed time is INT32_MAX - 1 - 100, divided by the given duration rather than the
  // shortened span; the product needs 64 bits.
  EXPECT_EQ(empty.GetReachedWidth(INT32_MAX - 1), empty.GetSegment(0)->cx * int64_t(INT32_MAX - 101) / INT32_MAX);
  // Time 150 lies inside the first segment, so only the missing window makes Draw refuse.
  empty.Attach(nullptr);
  EXPECT_FALSE(empty.Draw(150));
}

}  // namespace
