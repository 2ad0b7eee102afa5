// Pictures from the program's own resource module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ReUse/GdiplusDrawing.h"
#include "platform/res/Resources.h"

using namespace Gdiplus;

namespace {

// Writes the files that the built-in module's image entries name, and removes them afterwards.
class ResourceFiles {
 public:
  // The three entries cover a readable PNG, a readable BMP and a file that exists but holds no
  // picture. The pixel set at (1, 1) is what the tests look for after loading.
  ResourceFiles() {
    Bitmap b(4, 3, PixelFormat32bppARGB);
    b.SetPixel(1, 1, Color(255, 200, 100, 50));
    Write(362, res::ImageKind::Png,
          [&](const std::string& path) { return CGdiplusDrawing::SaveImageAs(&b, "image/png", path.c_str()); });
    Write(191, res::ImageKind::Bitmap,
          [&](const std::string& path) { return CGdiplusDrawing::SaveImageAs(&b, "image/bmp", path.c_str()); });
    Write(400, res::ImageKind::Png, [](const std::string& path) {
      std::ofstream(path) << "not a picture";
      return 1;
    });
  }
  // The error_code form keeps the destructor from throwing. The folder name is empty if no entry
  // was found, and then nothing is removed.
  ~ResourceFiles() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  template <typename F>
  void Write(UINT id, res::ImageKind kind, F write) {
    // The path comes from the module's own table, so the loader later opens exactly the file
    // written here. An ASSERT leaves only this function, which must therefore return void.
    const res::ImageEntry* e = res::FindImage(res::BuiltinModule(), id, kind);
    ASSERT_NE(e, nullptr);
    // Only the last folder is remembered, so the clean-up relies on the entries sharing one.
    folder_ = std::filesystem::path(e->path).parent_path().string();
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(write(e->path), 1);
  }
  std::string folder_;
};

}  // namespace

TEST(GdiplusResources, PicturesFromTheProgramModule) {
  ResourceFiles files;
  Bitmap* out = reinterpret_cast<Bitmap*>(0x1);
  // The result says whether the resource was found and read. The bitmap then belongs to the
  // caller, which deletes it before the variable is used again.
  ASSERT_EQ(CGdiplusDrawing::LoadImageFromResource(362, "png", &out), 1);
  ASSERT_NE(out, nullptr);
  Color c;
  out->GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetValue(), Color::MakeARGB(255, 200, 100, 50));
  delete out;

  // A predefined resource type is a small integer passed in the pointer, not a text to read.
  ASSERT_EQ(CGdiplusDrawing::LoadImageFromResource(191, reinterpret_cast<LPCSTR>(2), &out), 1);  // RT_BITMAP
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetWidth(), 4u);
  delete out;

  // Found but not a picture: 1, with a failed image.
  ASSERT_EQ(CGdiplusDrawing::LoadImageFromResource(400, "png", &out), 1);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out->GetLastStatus(), Ok);
  delete out;

  // No such resource, or its file is missing: 0 and null.
  out = reinterpret_cast<Bitmap*>(0x1);
  // Id 999 has no entry, 401 has one whose file was not written, and "wav" is a type under which
  // 362 is not listed.
  EXPECT_EQ(CGdiplusDrawing::LoadImageFromResource(999, "png", &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CGdiplusDrawing::LoadImageFromResource(401, "png", &out), 0);
  EXPECT_EQ(CGdiplusDrawing::LoadImageFromResource(362, "wav", &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(GdiplusResources, TheStreamFormLeavesTheCallersPointerWhenNothingIsFound) {
  ResourceFiles files;
  // Unlike the plain form, which sets the output to null on failure, this one keeps whatever the
  // caller had, so callers must initialise the pointer themselves.
  Bitmap* out = reinterpret_cast<Bitmap*>(0x1);
  EXPECT_EQ(CGdiplusDrawing::LoadImageFromResourceStream(999, "png", &out), 0);
  EXPECT_EQ(out, reinterpret_cast<Bitmap*>(0x1));
  EXPECT_EQ(CGdiplusDrawing::LoadImageFromResourceStream(401, "png", &out), 0);
  EXPECT_EQ(out, reinterpret_cast<Bitmap*>(0x1));
  out = nullptr;
  ASSERT_EQ(CGdiplusDrawing::LoadImageFromResourceStream(362, "png", &out), 1);
  ASSERT_NE(out, nullptr);
  Color c;
  out->GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetValue(), Color::MakeARGB(255, 200, 100, 50));
  delete out;
}
