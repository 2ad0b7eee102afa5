// The test driver's pixel reading and PNG saving.
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/gdi/WinGdi.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/WindowState.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Checks that the driver reads a window's pixels correctly and saves them as a PNG. Two tests
// write known colours straight into a top-level window's surface through Fill, then compare what
// comes back from ReadPixels or from the decoded file. The third paints through WM_PAINT on the
// window's own thread while a second thread reads, and looks for mixed pictures.
class Driver : public UserTest {};

// Fills a top-level window's backing store directly, as painting will.
void Fill(HWND top, uint32_t (*color)(int x, int y)) {
  // The state lock is held until the last pixel is written, since the window pointer and its
  // surface are used throughout.
  auto l = user::LockState();
  user::Wnd* w = user::Find(top);
  ASSERT_TRUE(w && w->surface);
  for (int y = 0; y < w->surface->height; ++y)
    for (int x = 0; x < w->surface->width; ++x)
      w->surface->Data()[static_cast<size_t>(y) * w->surface->width + x] = color(x, y);
}

TEST_F(Driver, ReadsAWindowOutOfItsTopLevelStore) {
  HWND top = MakeTop(RECT{100, 100, 200, 160}, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND child = MakeChild(top, RECT{10, 20, 30, 30}, 1);
  // Each pixel encodes its own position, x above the low eight bits and y in them, so a wrong
  // offset shows up as a wrong value. Both stay below 256 here.
  Fill(top, [](int x, int y) { return static_cast<uint32_t>((x << 8) | y); });
  int w = 0, h = 0;
  auto whole = user::TestDriver::ReadPixels(top, false, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 60);
  auto client = user::TestDriver::ReadPixels(top, true, &w, &h);
  EXPECT_EQ(w, 98);
  EXPECT_EQ(client[0], static_cast<uint32_t>((1 << 8) | 1));  // inside the border
  auto px = user::TestDriver::ReadPixels(child, false, &w, &h);
  ASSERT_EQ(w, 20);
  ASSERT_EQ(h, 10);
  // The child's first pixel lies at client (10, 20); the one-pixel border moves it to (11, 21) in
  // the parent's store.
  EXPECT_EQ(px[0], static_cast<uint32_t>(((1 + 10) << 8) | (1 + 20)));
  EXPECT_EQ(px[static_cast<size_t>(9) * 20 + 19], static_cast<uint32_t>(((1 + 29) << 8) | (1 + 29)));
  EXPECT_TRUE(user::TestDriver::ReadPixels(nullptr, false, &w, &h).empty());
  EXPECT_EQ(w, 0);
}

// A helper thread (as the modal driver is) reads a window that its own thread keeps painting: every
// read is one whole picture, never one half painted, and nothing is read while it is painted.
TEST_F(Driver, AnotherThreadReadsWholePicturesOfAWindowBeingPainted) {
  HWND top = MakeTop(RECT{0, 0, 64, 48}, WS_POPUP | WS_VISIBLE);
  std::atomic<int> paints{0};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != top || msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{0, 0, 64, 48};
    // Alternately all red and all blue, row after row.
    HBRUSH brush = CreateSolidBrush(paints++ % 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    // Filling one row at a time leaves the picture in two colours for a while, which a badly timed
    // read would catch.
    for (int y = 0; y < 48; ++y) {
      RECT row{r.left, y, r.right, y + 1};
      FillRect(dc, &row, brush);
    }
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  });
  user::TestDriver driver;
  // The first paint must be finished before the reader starts, or a read could see the window
  // before it has either colour.
  ASSERT_TRUE(driver.PumpUntilIdle(2000));
  std::atomic<bool> done{false};
  std::vector<std::vector<uint32_t>> reads;
  std::thread reader([&] {
    // Only the reader touches this vector until join returns, so it needs no lock.
    for (int i = 0; i < 20; ++i) reads.push_back(user::TestDriver::ReadPixels(top, false, nullptr, nullptr));
    done = true;
  });
  while (!done) {
    // Repainting goes on for as long as the reader runs, so that reads and paints overlap.
    InvalidateRect(top, nullptr, FALSE);
    UpdateWindow(top);
    user::PumpReady();
  }
  reader.join();
  Recorder::Get().SetHandler(nullptr);
  ASSERT_EQ(reads.size(), 20u);
  for (const auto& px : reads) {
    ASSERT_EQ(px.size(), 64u * 48u);
    // One colour throughout means all 3072 pixels equal the first; red or blue is equally good.
    EXPECT_EQ(std::count(px.begin(), px.end(), px[0]), static_cast<std::ptrdiff_t>(px.size()));
  }
}

TEST_F(Driver, SavesPixelsAsPng) {
  HWND top = MakeTop(RECT{0, 0, 4, 3});
  Fill(top, [](int x, int) { return x == 0 ? 0x00FF0000u : 0x000000FFu; });
  auto dir = std::filesystem::temp_directory_path() / "montaro_user_driver";
  // The directory has to exist first, as SavePng is expected to fail below when its directory is
  // missing.
  std::filesystem::create_directories(dir);
  std::string path = (dir / "window.png").string();
  ASSERT_TRUE(user::TestDriver::SavePng(top, false, path));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 3u);
  image.format = PNG_FORMAT_RGB;
  // Three bytes a pixel give 4 * 3 * 3 = 36 bytes, so the pixel at x 1 starts at index 3.
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb[0], 0xFF);  // red at x 0
  EXPECT_EQ(rgb[2], 0x00);
  EXPECT_EQ(rgb[3], 0x00);  // blue at x 1
  EXPECT_EQ(rgb[5], 0xFF);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_FALSE(user::TestDriver::SavePng(top, false, (dir / "no" / "such" / "dir.png").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
