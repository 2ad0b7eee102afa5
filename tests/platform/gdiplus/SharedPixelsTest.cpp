// GDI+ drawing through a DC of pixels that other threads share: the compose thread draws into a
// window's store while the window layer copies it to the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Helpers.h"
#include "platform/gdi/DcTarget.h"

using namespace Gdiplus;

namespace {

// A DC of a store of w x h black pixels, as the window layer makes for a window.
HDC StoreDc(std::vector<uint32_t>* store, int w, int h) {
  store->assign(static_cast<size_t>(w) * h, 0);
  gdi::DcTarget t;
  t.bits = reinterpret_cast<BYTE*>(store->data());
  t.width = w;
  t.height = h;
  t.stride = w * 4;
  return gdi::CreateDcForStore(t);
}

}  // namespace

// A DC of pixels that other threads share (a window's store: the window layer makes such DCs and
// copies the pixels to the screen holding their lock): the compose thread's pictures drawn through
// it land whole while another thread reads the pixels, and the lock is let go after each call.
TEST(SharedPixels, DrawingThroughADcHoldsTheirLockForEachCall) {
  constexpr int kW = 64, kH = 48, kFrames = 60;
  std::vector<uint32_t> store;
  HDC dc = StoreDc(&store, kW, kH);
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

namespace {

// True when the thread of this process sleeps (waits on a lock, say), as the kernel tells.
bool Sleeps(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

}  // namespace

// The window layer shows what a store DC drew once it sees the DC's use count move, copying the
// pixels with their lock held. A drawing counts its use only once it holds the lock: a thread that
// waits for the lock (held here, as by the copy to the screen) has not moved the count, so the
// window layer never takes a drawing for done before it has begun and shows it when it has.
TEST(SharedPixels, AStoreDcCountsItsUseOnlyOnceItHoldsThePixels) {
  constexpr int kW = 16, kH = 8;
  std::vector<uint32_t> store;
  HDC dc = StoreDc(&store, kW, kH);
  ASSERT_NE(dc, nullptr);
  const uint64_t before = gdi::StoreUses(dc);
  std::atomic<pid_t> drawerId{0};
  std::thread drawer;
  bool waited = false;
  uint64_t whileWaiting = 0;
  {
    std::lock_guard<std::recursive_mutex> copying(gdi::SharedPixelsMutex());
    drawer = std::thread([&] {
      drawerId = gettid();
      RECT all{0, 0, kW, kH};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(waited = drawerId.load() != 0 && Sleeps(drawerId.load())) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    whileWaiting = gdi::StoreUses(dc);
  }
  drawer.join();
  ASSERT_TRUE(waited) << "the drawing never waited for the pixels";
  EXPECT_EQ(whileWaiting, before) << "the use was counted before the drawing held the pixels";
  EXPECT_GT(gdi::StoreUses(dc), before);
  EXPECT_EQ(store[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_TRUE(DeleteDC(dc));
}
