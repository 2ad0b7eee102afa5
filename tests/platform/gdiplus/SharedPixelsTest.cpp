// GDI+ drawing through a DC of pixels that other threads share: the compose thread draws into a
// window's store while the window layer copies it to the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Helpers.h"
#include "platform/gdi/DcTarget.h"

using namespace Gdiplus;

// A DC of pixels that other threads share (a window's store: the window layer makes such DCs and
// copies the pixels to the screen holding their lock): the compose thread's pictures drawn through
// it land whole while another thread reads the pixels, and the lock is let go after each call.
TEST(SharedPixels, DrawingThroughADcHoldsTheirLockForEachCall) {
  constexpr int kW = 64, kH = 48, kFrames = 60;
  std::vector<uint32_t> store(static_cast<size_t>(kW) * kH, 0);
  gdi::DcTarget t;
  t.bits = reinterpret_cast<BYTE*>(store.data());
  t.width = kW;
  t.height = kH;
  t.stride = kW * 4;
  HDC dc = gdi::CreateDcForStore(t);
  ASSERT_NE(dc, nullptr);
  std::atomic<bool> done{false};
  std::thread compose([&] {
    Bitmap picture(kW, kH / 2, PixelFormat32bppRGB);
    for (int i = 0; i < kFrames; ++i) {
      {
        Graphics gp(&picture);
        gp.Clear(Color(255, BYTE(i), 0, 200));
      }
      Graphics g(dc);
      g.Clear(Color(255, BYTE(i), 100, 0));
      g.DrawImage(&picture, Rect(0, 0, kW, kH / 2), 0, 0, kW, kH / 2, UnitPixel);
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::atomic<uint64_t> seen{0};
  for (int reads = 0; (!done || reads < 3) && std::chrono::steady_clock::now() < deadline; ++reads) {
    std::lock_guard<std::recursive_mutex> l(gdi::SharedPixelsMutex());
    uint64_t sum = 0;
    for (uint32_t p : store) sum += p & 0xFFFFFF;
    seen = sum;
  }
  compose.join();
  ASSERT_TRUE(done.load());
  EXPECT_EQ(store[static_cast<size_t>(kH / 4) * kW + kW / 2] & 0xFFFFFF, uint32_t((kFrames - 1) << 16 | 200));
  EXPECT_EQ(store[static_cast<size_t>(3 * kH / 4) * kW + kW / 2] & 0xFFFFFF, uint32_t((kFrames - 1) << 16 | 100 << 8));
  std::unique_lock<std::recursive_mutex> free(gdi::SharedPixelsMutex(), std::try_to_lock);
  EXPECT_TRUE(free.owns_lock());  // nothing kept after the calls
  EXPECT_TRUE(DeleteDC(dc));
}
