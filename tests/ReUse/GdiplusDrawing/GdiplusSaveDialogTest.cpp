// Saving a picture under a name chosen in the save dialog, in the format its extension names.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Helpers.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/user/CommDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/support/ModalDriver.h"

using namespace Gdiplus;
using gptest::TempDir;
using usertest::ModalDriver;

namespace {

// Picks the filter pair `filter` (from 0), types the name and presses Enter.
void Answer(HWND dlg, int filter, const std::string& name) {
  ASSERT_TRUE(dlg);
  SendDlgItemMessage(dlg, IDC_FILE_TYPES, CB_SETCURSEL, static_cast<WPARAM>(filter), 0);
  SetDlgItemText(dlg, IDC_FILE_NAME, "");
  user::TestDriver d;
  d.Type(name);
  d.Press(VK_RETURN);
}

TEST(GdiplusSaveDialog, TheChosenNamesExtensionNamesTheFormat) {
  TempDir dir;
  Bitmap source(6, 4, PixelFormat32bppARGB);
  source.SetPixel(2, 1, Color(255, 10, 200, 30));
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(&source, "image/bmp", dir.File("source.bmp").c_str()), 1);
  const CString sourcePath = dir.File("source.bmp").c_str();
  struct Case {
    int filter;  // 0 BMP, 1 GIF, 2 JPEG, 3 Exif, 4 PNG, 5 TIFF
    std::string typed;
    std::string written;  // empty: nothing is written
  } cases[] = {
      {4, "copy", "copy.PNG"},        // the pattern's upper-case extension is appended
      {2, "photo.jpg", "photo.jpg"},  // "image/jpg" is JPEG
      {0, "plain", "plain.BMP"},
      {3, "camera", ""},  // no Exif encoder: nothing is written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    int result = 0;
    {
      ModalDriver d("#32770", "Save As", [&](HWND dlg) { Answer(dlg, c.filter, dir.File(c.typed)); });
      result = CGdiplusDrawing::SaveImageFileAsDialog(sourcePath);
    }
    EXPECT_EQ(result, 1);
    if (c.written.empty()) {
      EXPECT_FALSE(std::filesystem::exists(dir.File("camera.Exif")));
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(dir.File(c.written)));
    std::unique_ptr<Image> back(CGdiplusDrawing::LoadImageFile(dir.File(c.written).c_str()));
    ASSERT_EQ(back->GetLastStatus(), Ok);
    EXPECT_EQ(back->GetWidth(), 6u);
    EXPECT_EQ(back->GetHeight(), 4u);
  }
  // Cancelled: 1, and nothing written.
  const std::filesystem::path folder = std::filesystem::path(dir.File("x")).parent_path();
  const auto before = std::distance(std::filesystem::directory_iterator(folder), {});
  {
    ModalDriver d("#32770", "Save As", [](HWND) { usertest::Press(VK_ESCAPE); });
    EXPECT_EQ(CGdiplusDrawing::SaveImageFileAsDialog(sourcePath), 1);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before);
}

}  // namespace
