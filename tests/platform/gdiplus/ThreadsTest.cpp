// The compose thread and the window thread draw at the same time, each on its own pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Helpers.h"

using namespace Gdiplus;

// Four threads redraw their own frame and overlay twenty times each, with their own font and
// brush, so they share only the library's inner state and the atomic count. A thread raises the
// count when its last frame has the right colour, and the count is read once all have joined.
TEST(Threads, IndependentPicturesDrawInParallel) {
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &good] {
      Bitmap frame(160, 90, PixelFormat32bppARGB);
      Bitmap overlay(40, 20, PixelFormat32bppARGB);
      Font font(L"Arial", 12, FontStyleRegular, UnitPixel);
      SolidBrush ink{Color(255, BYTE(t * 60), 0, 0)};
      for (int i = 0; i < 20; ++i) {
        Graphics go(&overlay);
        go.Clear(Color(128, 0, 0, 255));
        go.DrawString(L"caption", -1, &font, PointF(0, 0), &ink);
        Graphics g(&frame);
        g.Clear(Color(255, 255, 255, 255));
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.FillEllipse(&ink, 10, 10, 50, 30);
        g.DrawImage(&overlay, Rect(60, 40, 80, 40), 0, 0, 40, 20, UnitPixel);
      }
      Color c;
      // The ellipse's centre, 10 + 50 / 2 and 10 + 30 / 2, clear of the overlay that starts at x =
      // 60.
      frame.GetPixel(35, 25, &c);
      if (c.GetValue() == Color::MakeARGB(255, BYTE(t * 60), 0, 0)) ++good;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 4);
}
