// Mask pictures: loading from the list file, the published list, and the manager's own drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Montaro/Compose/MaskManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "TempFolder.h"

using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::Graphics;
using Gdiplus::PixelFormat32bppARGB;

namespace {

constexpr Gdiplus::ARGB kRed = 0xFFFF0000, kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kBlue = 0xFF0000FF;

std::unique_ptr<Bitmap> Solid(INT w, INT h, Gdiplus::ARGB colour) {
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  Graphics g(b.get());
  g.Clear(Color(colour));
  return b;
}

// The ASSERT macros return from the enclosing function, so this helper has to be void, and a
// failed save ends the helper but not the test that called it.
void SavePicture(Bitmap* b, const std::string& path) {
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(b, "image/png", path.c_str()), 1) << path;
}

Gdiplus::ARGB Px(Bitmap& b, INT x, INT y) {
  Color c;
  b.GetPixel(x, y, &c);
  return c.GetValue();
}

// A 20 x 20 white mask with a black square from (5, 5) to (15, 15).
std::unique_ptr<Bitmap> SquareMask() {
  auto mask = Solid(20, 20, kWhite);
  Graphics g(mask.get());
  // The braces matter: with parentheses, SolidBrush black(Color(kBlack)) would declare a function
  // instead of a brush.
  Gdiplus::SolidBrush black{Color(kBlack)};
  g.FillRectangle(&black, 5, 5, 10, 10);
  return mask;
}

}  // namespace

// The four rows cover the possible outcomes: "none" has a picture but no thumbnail, "circle" has
// both, "missing" has no file and "broken" has a file that is no picture. A failed load leaves a
// null in its place, so index i means the same mask in names, maskImages and thumbnails.
TEST(MaskManager, LoadsEveryPictureAndThumbnailKeepingTheIndices) {
  TempFolder dir;
  auto picture = Solid(6, 4, kWhite);
  SavePicture(picture.get(), dir / "none.dat");
  SavePicture(picture.get(), dir / "circle.dat");
  SavePicture(picture.get(), dir / "circleThumb.dat");
  dir.Write("broken.dat", "not a picture");
  dir.Write("init.msk", "// masks\r\nnone\tNo mask\r\ncircle\tCircle\r\nmissing\tMissing\r\nbroken\tBroken\r\n");
  {
    // The inner block ends the manager's life, so that the check after it can see the published
    // pointer cleared.
    CMaskManager masks;
    masks.LoadMaskList((dir / "init.msk").c_str());
    ASSERT_EQ(masks.names.GetSize(), 4);
    EXPECT_EQ(masks.secondColumn[1], CString("Circle"));
    ASSERT_EQ(masks.maskImages.GetSize(), 4);
    ASSERT_EQ(masks.thumbnails.GetSize(), 4);
    EXPECT_NE(masks.maskImages[0], nullptr);
    EXPECT_EQ(masks.thumbnails[0], nullptr);
    EXPECT_NE(masks.maskImages[1], nullptr);
    EXPECT_NE(masks.thumbnails[1], nullptr);
    EXPECT_EQ(masks.maskImages[2], nullptr);
    EXPECT_EQ(masks.maskImages[3], nullptr);
    EXPECT_EQ(g_maskImageList.load(), &masks.maskImages);

    // A second load appends a second set for the same names.
    masks.LoadMasks((dir / "init.msk").c_str());
    EXPECT_EQ(masks.maskImages.GetSize(), 8);
    EXPECT_EQ(masks.thumbnails.GetSize(), 8);
  }
  EXPECT_EQ(g_maskImageList.load(), nullptr);  // gone with its manager
}

// Publishing does not depend on finding a mask: the pointer is set to an array of size 0, not left
// null.
TEST(MaskManager, AnEmptyOrMissingListPublishesAnEmptyList) {
  TempFolder dir;
  dir.Write("empty.msk", "");
  for (const char* name : {"empty.msk", "absent.msk"}) {
    SCOPED_TRACE(name);
    CMaskManager masks;
    masks.LoadMaskList((dir / name).c_str());
    EXPECT_EQ(masks.names.GetSize(), 0);
    EXPECT_EQ(masks.maskImages.GetSize(), 0);
    EXPECT_EQ(g_maskImageList.load(), &masks.maskImages);
  }
}

// The first manager publishes its list even though the file does not exist. The second one never
// loads, so neither its construction nor its destruction may touch the pointer.
TEST(MaskManager, AnotherManagerLeavesThePublishedListAlone) {
  CMaskManager first;
  first.LoadMasks("/nowhere/init.msk");
  {
    CMaskManager second;
    EXPECT_EQ(g_maskImageList.load(), &first.maskImages);
  }
  EXPECT_EQ(g_maskImageList.load(), &first.maskImages);
}

namespace {

// The target is 30 x 30 and dest covers 20 x 20 of it, so a blue pixel means that nothing was
// drawn there, red is the image and black is the mask.
struct DrawFixture {
  CMaskManager masks;
  std::unique_ptr<Bitmap> target = Solid(30, 30, kBlue);
  std::unique_ptr<Bitmap> image = Solid(20, 20, kRed);
  RECT dest{0, 0, 20, 20};
  ClipMaskSettings settings;

  DrawFixture() {
    // release() gives up the smart pointer's ownership, otherwise the bitmap would be deleted at
    // the end of this statement and the array would keep a dangling pointer.
    masks.maskImages.Add(SquareMask().release());  // index 0: never drawn
    masks.maskImages.Add(SquareMask().release());
    masks.maskImages.Add(nullptr);  // a mask whose picture could not be read
    settings.maskIndex = 1;
    settings.maskArea = RECT{0, 0, 0, 0};
  }
  // The Graphics ends with this call, so the drawing is finished before a test reads pixels.
  void Draw(Gdiplus::Image* picture) {
    Graphics g(target.get());
    masks.DrawMask(&g, &dest, picture, &settings);
  }
};

}  // namespace

TEST(MaskDrawing, BlackPartsOfTheMaskCoverTheImageAndWhiteOnesLetItShow) {
  DrawFixture f;
  f.Draw(f.image.get());
  EXPECT_EQ(Px(*f.target, 2, 2), kRed);
  EXPECT_EQ(Px(*f.target, 10, 10), kBlack);  // under the shape: an empty area is the whole image
  EXPECT_EQ(Px(*f.target, 17, 10), kRed);
  EXPECT_EQ(Px(*f.target, 25, 25), kBlue);  // outside dest
}

// On the 20 x 20 image, 50 to 100 percent is x 10 to 20. The mask shrinks to half its width, so
// its square moves from x 5..15 to 12.5..17.5 while y stays 5..15. That makes (15, 10) black, and
// (12, 2) lies in the white border.
TEST(MaskDrawing, TheMaskAreaIsInPercentOfTheImage) {
  DrawFixture f;
  f.settings.maskArea = RECT{50, 0, 100, 100};  // the mask over the right half, squeezed
  f.Draw(f.image.get());
  EXPECT_EQ(Px(*f.target, 5, 10), kRed);
  EXPECT_EQ(Px(*f.target, 12, 2), kRed);
  EXPECT_EQ(Px(*f.target, 15, 10), kBlack);
}

// The fixture holds three entries, so index 3 is the first one past the end. In these cases even
// the image is left out: both pixels stay blue.
TEST(MaskDrawing, NothingIsDrawnWithoutAMaskChoice) {
  struct Case {
    const char* name;
    int index;
    bool image, settings;
  } cases[] = {
      {"index 0", 0, true, true},   {"negative index", -1, true, true}, {"index past the list", 3, true, true},
      {"no image", 1, false, true}, {"no settings", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawFixture f;
    f.settings.maskIndex = c.index;
    Graphics g(f.target.get());
    f.masks.DrawMask(&g, &f.dest, c.image ? f.image.get() : nullptr, c.settings ? &f.settings : nullptr);
    EXPECT_EQ(Px(*f.target, 2, 2), kBlue);
    EXPECT_EQ(Px(*f.target, 10, 10), kBlue);
  }
}

// Index 2 is a valid choice with a null picture. Unlike an invalid index, it still draws the
// image, so the place where the square would lie is red.
TEST(MaskDrawing, AMaskWithoutItsPictureLeavesTheImageUnmasked) {
  DrawFixture f;
  f.settings.maskIndex = 2;
  f.Draw(f.image.get());
  EXPECT_EQ(Px(*f.target, 10, 10), kRed);
}

TEST(MaskDrawing, ExtremeAreasEndWithoutHarm) {
  DrawFixture f;
  f.settings.maskArea = RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  f.Draw(f.image.get());  // the pixel rectangle saturates instead of overflowing
  // Red and black are both accepted, because the test does not fix where the hugely enlarged shape
  // falls. Blue would mean that the image was lost.
  const Gdiplus::ARGB inside = Px(*f.target, 2, 2);
  EXPECT_TRUE(inside == kRed || inside == kBlack) << std::hex << inside;
}

TEST(MaskManager, ShippedMasksLoadAsTheLoaderReadsThem) {
  const std::string list = std::string(MONTARO_PROGRAM_DATAS) + "/Masks/init.msk";
  CMaskManager masks;
  CStringArray lines;
  ASSERT_EQ(CEncryptAppDataManager::ReadLines(list.c_str(), "\r\n", &lines), 1);
  // Filling masks.columns first gives the manager its names, and LoadMasks then adds one picture
  // entry for each of them.
  CFileDataManager::ParseTabTable(&lines, &masks.columns);
  masks.LoadMasks(list.c_str());
  ASSERT_GE(masks.names.GetSize(), 5);
  ASSERT_EQ(masks.maskImages.GetSize(), masks.names.GetSize());
  for (INT_PTR i = 0; i < masks.names.GetSize(); ++i) {
    SCOPED_TRACE(masks.names[i].GetString());
    EXPECT_FALSE(masks.secondColumn[i].IsEmpty());
    auto* picture = static_cast<Gdiplus::Image*>(masks.maskImages[i]);
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(masks.thumbnails[i], nullptr);
    // Every mask but the empty first one hides part of the clip and shows another part.
    auto* bitmap = static_cast<Bitmap*>(picture);
    int dark = 0, light = 0;
    // Every fourth pixel in both directions is sampled. The low byte of an ARGB value is blue,
    // which is enough to tell dark from light in a black and white mask; values under 200 count as
    // dark.
    for (UINT y = 0; y < bitmap->GetHeight(); y += 4)
      for (UINT x = 0; x < bitmap->GetWidth(); x += 4) (Px(*bitmap, x, y) & 0xFF) < 200 ? ++dark : ++light;
    if (i == 0) {
      EXPECT_EQ(dark, 0);
    } else {
      EXPECT_GT(dark, 0);
      EXPECT_GT(light, 0);
    }
  }
}
