// The test driver's pixel reading and PNG saving.
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "platform/user/WindowState.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class Driver : public UserTest {};

// Fills a top-level window's backing store directly, as painting will.
void Fill(HWND top, uint32_t (*color)(int x, int y)) {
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
  EXPECT_EQ(px[0], static_cast<uint32_t>(((1 + 10) << 8) | (1 + 20)));
  EXPECT_EQ(px[static_cast<size_t>(9) * 20 + 19], static_cast<uint32_t>(((1 + 29) << 8) | (1 + 29)));
  EXPECT_TRUE(user::TestDriver::ReadPixels(nullptr, false, &w, &h).empty());
  EXPECT_EQ(w, 0);
}

TEST_F(Driver, SavesPixelsAsPng) {
  HWND top = MakeTop(RECT{0, 0, 4, 3});
  Fill(top, [](int x, int) { return x == 0 ? 0x00FF0000u : 0x000000FFu; });
  auto dir = std::filesystem::temp_directory_path() / "montaro_user_driver";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "window.png").string();
  ASSERT_TRUE(user::TestDriver::SavePng(top, false, path));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 3u);
  image.format = PNG_FORMAT_RGB;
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
