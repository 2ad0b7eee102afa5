// Update regions: invalidation, validation, WM_PAINT order and the children a parent covers.
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Each test makes windows, marks parts of them invalid or validates them, and reads what is still
// pending with GetUpdateRect, whose FALSE argument asks for no erasing. The test driver then pumps
// the queue, and the shared Recorder's log shows which windows were sent WM_PAINT and in what
// order. Making a window can leave a paint pending, so tests that count paints or inspect a fresh
// region first pump and, where needed, clear the log.
class Paint : public UserTest {};

TEST_F(Paint, UpdateRegionsMergeAndOnePaintValidatesThem) {
  HWND h = MakeTop(RECT{0, 0, 200, 200});
  driver.PumpUntilIdle();
  ValidateRect(h, nullptr);
  Recorder::Get().Clear();
  RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
  InvalidateRect(h, &a, TRUE);
  InvalidateRect(h, &b, FALSE);
  RECT u;
  // GetUpdateRect gives the bounding box of both pieces: left and top 10 come from a, right 70 and
  // bottom 80 from b.
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 10);
  EXPECT_EQ(u.right, 70);
  EXPECT_EQ(u.bottom, 80);
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(h, WM_PAINT).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  // Part of it validated: the rest stays.
  RECT all{0, 0, 100, 100}, left{0, 0, 50, 100};
  InvalidateRect(h, &all, FALSE);
  // Taking x 0 to 50 out of 0 to 100 leaves 50 to 100, so only the left edge of the box moves.
  ValidateRect(h, &left);
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 50);
  EXPECT_EQ(u.right, 100);
  ValidateRect(h, nullptr);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  // Outside the client area nothing is invalid.
  RECT outside{300, 300, 400, 400};
  InvalidateRect(h, &outside, FALSE);
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(Paint, PaintComesAfterPostedMessages) {
  HWND h = MakeTop(RECT{0, 0, 200, 200});
  driver.PumpUntilIdle();
  InvalidateRect(h, nullptr, TRUE);
  // Posted after the invalidation yet fetched first, because WM_PAINT is made up only when no
  // posted message is waiting.
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  // WM_PAINT stays until the window is validated.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  // PM_REMOVE does not take WM_PAINT away; only the window procedure, reached by dispatching,
  // validates the window, so the next peek finds nothing.
  DispatchMessage(&m);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Paint, AProcedureThatIgnoresPaintIsNotAskedForEver) {
  HWND h = MakeTop(RECT{0, 0, 200, 200});
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == h && msg == WM_PAINT) return 0;  // neither paints nor validates
    return std::nullopt;
  });
  InvalidateRect(h, nullptr, TRUE);
  // The region must not keep producing WM_PAINT after the handler returned 0, or the pump would
  // never run dry.
  EXPECT_TRUE(driver.PumpUntilIdle(2000));
  EXPECT_EQ(Recorder::Get().Records(h, WM_PAINT).size(), 1u);
}

TEST_F(Paint, ChildrenAreRepaintedUnlessTheParentClipsThem) {
  for (DWORD clip : {0ul, static_cast<unsigned long>(WS_CLIPCHILDREN)}) {
    SCOPED_TRACE(clip);
    HWND top = MakeTop(RECT{0, 0, 200, 200}, WS_POPUP | WS_VISIBLE | clip);
    HWND child = MakeChild(top, RECT{10, 10, 60, 60}, 1);
    driver.PumpUntilIdle();
    Recorder::Get().Clear();
    // Lies wholly inside the child (10 to 60), so a parent that clips its children has nothing
    // left to invalidate, and the child is not touched either.
    RECT overChild{20, 20, 30, 30};
    InvalidateRect(top, &overChild, TRUE);
    RECT u;
    EXPECT_EQ(GetUpdateRect(top, &u, FALSE) != FALSE, clip == 0);  // the parent's part is the child's
    EXPECT_EQ(GetUpdateRect(child, &u, FALSE) != FALSE, clip == 0);
    if (clip == 0) {
      // The child starts at 10 in the parent, so 20 to 30 there becomes 10 to 20 here; u holds the
      // child's answer because its call came last.
      EXPECT_EQ(u.left, 10);  // in the child's client coordinates
      EXPECT_EQ(u.right, 20);
    }
    driver.PumpUntilIdle();
    auto order = Recorder::Get().Messages(nullptr, {WM_PAINT});
    EXPECT_EQ(order.size(), clip ? 0u : 2u);
    if (!clip) {
      auto log = Recorder::Get().Log();
      std::vector<HWND> painted;
      for (const Rec& r : log)
        if (r.msg == WM_PAINT) painted.push_back(r.hwnd);
      EXPECT_EQ(painted, (std::vector<HWND>{top, child}));  // the parent first, the child on top
    }
    DestroyWindow(top);
  }
}

TEST_F(Paint, MovingAChildRepaintsWhereItWasAndWhereItIs) {
  HWND top = MakeTop(RECT{0, 0, 200, 200}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = MakeChild(top, RECT{10, 10, 60, 60}, 1);
  driver.PumpUntilIdle();
  // The vacated place at 10,10 belongs to the parent even with WS_CLIPCHILDREN, as the child no
  // longer covers it.
  MoveWindow(child, 100, 100, 50, 50, TRUE);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(top, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 10);
  ASSERT_TRUE(GetUpdateRect(child, &u, FALSE));
  // Clears the regions left by the move, so a left edge of 100 below can come only from hiding the
  // child at its new place.
  driver.PumpUntilIdle();
  ShowWindow(child, SW_HIDE);
  ASSERT_TRUE(GetUpdateRect(top, &u, FALSE));
  EXPECT_EQ(u.left, 100);
}

TEST_F(Paint, UpdateWindowPaintsAtOnce) {
  HWND h = MakeTop(RECT{0, 0, 200, 200});
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  UpdateWindow(h);  // nothing to paint
  EXPECT_TRUE(Recorder::Get().Records(h, WM_PAINT).empty());
  InvalidateRect(h, nullptr, FALSE);
  // Nothing is pumped before the check: UpdateWindow sends WM_PAINT straight to the procedure,
  // past the queue.
  UpdateWindow(h);
  EXPECT_EQ(Recorder::Get().Records(h, WM_PAINT).size(), 1u);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(Paint, HiddenWindowsWaitForTheirPaint) {
  // Made without WS_VISIBLE, so the invalidation below must yield no WM_PAINT until ShowWindow.
  HWND h = MakeTop(RECT{0, 0, 200, 200}, WS_POPUP);
  InvalidateRect(h, nullptr, TRUE);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Recorder::Get().Records(h, WM_PAINT).empty());
  ShowWindow(h, SW_SHOW);
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(h, WM_PAINT).size(), 1u);
}

}  // namespace
