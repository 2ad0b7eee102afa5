/*
 * Checks the pictures of a DVD menu pixel by pixel: the button masks for the subpicture stream and
 * the menu pages themselves. The mask tests put rectangles straight into the burn manager's
 * members. The page tests let MenuFixture write a template and its pictures; MakeMenuImages then
 * fills those same members, scaled from the 768 x 576 layout to the page size, and returns bitmaps
 * that the test must free with FreePages. Flat, distinct colours show which element a sampled
 * pixel belongs to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "tests/support/TempFolder.h"

using namespace Gdiplus;

namespace {

void SavePicture(const std::string& path, int w, int h, const std::function<Color(int, int)>& at) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Bitmap b(w, h, PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, at(x, y));
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(&b, "image/png", CString(path.c_str())), 1);
}

std::unique_ptr<Bitmap> Open(const std::string& path) {
  std::wstring wide = CString(path.c_str()).ToWide();
  auto b = std::make_unique<Bitmap>(wide.c_str(), FALSE);
  EXPECT_EQ(b->GetLastStatus(), Ok) << path;
  return b;
}

Color At(Bitmap* b, int x, int y) {
  Color c;
  b->GetPixel(x, y, &c);
  return c;
}

// Alpha is not compared, so a transparent black pixel passes as black. The default tolerance
// leaves room for scaled pictures; flat areas are mostly checked with 0.
bool Near(Color c, int r, int g, int b, int tolerance = 40) {
  return std::abs(c.GetR() - r) <= tolerance && std::abs(c.GetG() - g) <= tolerance &&
         std::abs(c.GetB() - b) <= tolerance;
}

// The pixels that are not white, and their bounding box.
int NotWhite(Bitmap* b, CRect* box = nullptr) {
  int n = 0;
  // Starts inverted so that the first hit sets each edge; with no hit the box stays inverted and
  // the count is 0. Right and bottom lie one past the last pixel, as in a CRect.
  CRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = 0; y < static_cast<int>(b->GetHeight()); ++y)
    for (int x = 0; x < static_cast<int>(b->GetWidth()); ++x) {
      Color c = At(b, x, y);
      if (c.GetR() == 255 && c.GetG() == 255 && c.GetB() == 255) continue;
      ++n;
      r.left = std::min<int>(r.left, x);
      r.top = std::min<int>(r.top, y);
      r.right = std::max<int>(r.right, x + 1);
      r.bottom = std::max<int>(r.bottom, y + 1);
    }
  if (box) *box = r;
  return n;
}

TEST(ButtonMask, TheRootPageHasTwoWidenedButtons) {
  TempFolder dir;
  CBurnManager burn;
  burn.m_rcPlayAllButton = CRect(10, 10, 50, 30);
  burn.m_rcMenuButton = CRect(100, 60, 140, 80);
  burn.m_arrTitleButtons.Add(CRect(0, 0, 5, 5));  // not on the root page
  const std::string path = dir / "mask.png";
  ASSERT_EQ(burn.DrawButtonMask(TRUE, Color(255, 252, 126, 126), 200, 100, path.c_str()), 1);
  auto mask = Open(path);
  ASSERT_EQ(mask->GetWidth(), 200u);
  CRect box;
  // Each button grows by 2 on each side: 10,10,50,30 becomes 8,8,52,32, that is 44 by 24 pixels,
  // and the box reaches from there to the second button's 142,82.
  EXPECT_EQ(NotWhite(mask.get(), &box), 44 * 24 * 2);
  EXPECT_EQ(box, CRect(8, 8, 142, 82));
  EXPECT_TRUE(Near(At(mask.get(), 8, 8), 252, 126, 126, 8));
  // Pixel 51,31 is the last one inside the widened first button, 52,32 the first beyond its
  // corner.
  EXPECT_TRUE(Near(At(mask.get(), 51, 31), 252, 126, 126, 8));
  EXPECT_EQ(At(mask.get(), 52, 32).GetValue() | 0xFF000000, 0xFFFFFFFF);
}

TEST(ButtonMask, ASubMenuPageHasItsTitleAndNavigationButtons) {
  TempFolder dir;
  CBurnManager burn;
  burn.m_rcPlayAllButton = CRect(150, 150, 190, 190);  // not on a sub-menu page
  burn.m_arrTitleButtons.Add(CRect(10, 10, 20, 20));
  burn.m_arrTitleButtons.Add(CRect(40, 10, 50, 20));
  burn.m_rcReturnButton = CRect(10, 60, 20, 70);
  burn.m_rcPrevButton = CRect(40, 60, 50, 70);
  burn.m_rcNextButton = CRect(70, 60, 80, 70);
  const std::string empty = dir / "e.png", high = dir / "h.png", select = dir / "s.png";
  ASSERT_EQ(burn.MakeSubpictureImages(FALSE, 120, 90, empty.c_str(), high.c_str(), select.c_str()), 1);
  auto h = Open(high);
  // Five buttons of 10 by 10, two titles and three for navigation, are each widened to 14 by 14.
  EXPECT_EQ(NotWhite(h.get()), 5 * 14 * 14);
  EXPECT_TRUE(Near(At(h.get(), 15, 15), 253, 253, 130, 8));
  EXPECT_TRUE(Near(At(Open(select).get(), 75, 65), 252, 126, 126, 8));
  auto e = Open(empty);
  ASSERT_EQ(e->GetWidth(), 120u);
  ASSERT_EQ(e->GetHeight(), 90u);
  for (int y = 0; y < 90; y += 7)
    for (int x = 0; x < 120; x += 7) ASSERT_TRUE(Near(At(e.get(), x, y), 0, 0, 0, 0)) << x << "," << y;
  EXPECT_EQ(burn.MakeSubpictureImages(TRUE, 0, 90, empty.c_str(), high.c_str(), select.c_str()), 0);
}

// A menu template with its pictures: slots of 100 x 80 (in the 768 x 576 layout) whose frames
// have a solid blue border and a transparent opening, and the navigation buttons.
struct MenuFixture {
  TempFolder dir;
  std::string images = dir / "menu";
  std::string out = dir / "pages";
  std::string ini = dir / "menu.ini";
  DvdMenuStyle style;
  CArray<DvdTitleEntry> titles;
  // Owns the title bitmaps. The entries in titles hold plain pointers to them, which stay valid
  // while this vector grows, since it moves the owners and not the bitmaps.
  std::vector<std::unique_ptr<Bitmap>> pictures;

  explicit MenuFixture(int slots, int captionAlign = 0) {
    std::filesystem::create_directories(out);
    SavePicture(images + "/Frames/frame.png", 50, 40, [](int x, int y) {
      // The opening spans 8 to 42 by 8 to 32 of the 50 by 40 frame. On a page of 384 x 288 a slot
      // is also 50 by 40, so these numbers hold there as offsets from the slot's corner.
      const bool opening = x >= 8 && x < 42 && y >= 8 && y < 32;
      return opening ? Color(0, 0, 0, 0) : Color(255, 0, 0, 255);
    });
    SavePicture(images + "/MenuButtons/play.png", 20, 10, [](int, int) { return Color(255, 255, 255, 0); });
    SavePicture(images + "/ReturnBtn/ret.png", 20, 10, [](int, int) { return Color(255, 255, 0, 255); });
    SavePicture(images + "/PrveBtn/prev.png", 20, 10, [](int, int) { return Color(255, 0, 255, 255); });
    SavePicture(images + "/NextBtn/next.png", 20, 10, [](int, int) { return Color(255, 255, 128, 0); });
    std::string text = "[Frame]\nframe_num=" + std::to_string(slots) + "\n";
    // Positions are x, y, width, height, with 150 between slot starts: slot 1 lies at
    // 170,40,100,80.
    for (int i = 0; i < slots; ++i)
      text += "frame" + std::to_string(i) + "_path=frame.png\nframe" + std::to_string(i) +
              "_pos=" + std::to_string(20 + 150 * i) + ",40,100,80\n";
    // missing.png is never written, so the menu button has a position but no picture. The colours
    // are numbers with red in the low byte: 255 gives a red caption and 65280 a green text.
    text +=
        "[Buttons]\nreturnbtn_path=ret.png\nreturnbtn_pos=0,500,100,40\nprivbtn_path=prev.png\nprivbtn_pos=200,500,100,"
        "40\n"
        "nextbtn_path=next.png\nnextbtn_pos=400,500,100,40\n"
        "[RootMenu]\nplayallbtn_path=play.png\nplayallbtn_pos=100,200,400,100\nplayallbtn_caption=Play all\n"
        "playallbtn_caption_al=" +
        std::to_string(captionAlign) +
        "\n"
        "playallbtn_font_name=Arial\nplayallbtn_font_size=20\nplayallbtn_font_color=255\n"
        "menubtn_path=missing.png\nmenubtn_pos=100,400,400,100\n"
        "[Texts]\ntext_num=1\ntext0_content=Holiday\ntext0_pos=0,0,768,100\ntext0_font_name=Arial\n"
        "text0_font_size=30\ntext0_font_color=65280\n";
    TempFolder::Read(ini);  // nothing there yet
    dir.Write("menu.ini", text);
    std::strncpy(style.szTemplatePath, ini.c_str(), sizeof(style.szTemplatePath) - 1);
    style.nShowButtons = 1;
  }
  void AddTitles(int n) {
    for (int i = 0; i < n; ++i) {
      pictures.push_back(std::make_unique<Bitmap>(64, 48, PixelFormat32bppARGB));
      Graphics g(pictures.back().get());
      g.Clear(Color(255, 0, 200, 0));
      DvdTitleEntry entry;
      entry.pPicture = pictures.back().get();
      titles.Add(entry);
    }
  }
};

void FreePages(CPtrArray* pages) {
  // MakeMenuImages leaves the pages to its caller. The array holds untyped pointers, so the type
  // has to be put back for the destructor to run.
  for (void* p : *pages) delete static_cast<Image*>(p);
  pages->RemoveAll();
}

// The count is 1 for the root plus the titles divided by the slots, rounded up: 5 titles on 4
// slots give 1 + 2 = 3. With 0 slots just the root page is made, so the writer must not divide by
// them.
TEST(MenuImages, PagesAreTheRootMenuAndOnePerRunOfTitles) {
  struct Case {
    int titles, slots, pages;
  } cases[] = {{0, 4, 1}, {4, 4, 2}, {5, 4, 3}, {1, 1, 2}, {3, 0, 1}};
  for (const Case& c : cases) {
    MenuFixture f(c.slots);
    f.AddTitles(c.titles);
    CBurnManager burn;
    CPtrArray pages;
    CStringArray paths;
    ASSERT_EQ(burn.MakeMenuImages(f.out.c_str(), f.images.c_str(), 384, 288, &f.style, &f.titles, &pages, &paths), 1);
    EXPECT_EQ(pages.GetSize(), c.pages) << c.titles << "/" << c.slots;
    ASSERT_EQ(paths.GetSize(), c.pages);
    std::set<std::string> distinct;
    for (const CString& p : paths) {
      distinct.insert(p.str());
      EXPECT_TRUE(std::filesystem::exists(p.str())) << p.str();
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(c.pages));  // pages made within one tick keep apart
    // The buttons follow the template and not the titles: 0 titles on 4 slots still give 4.
    EXPECT_EQ(burn.m_arrTitleButtons.GetSize(), c.slots);
    FreePages(&pages);
  }
}

TEST(MenuImages, PagesShowTheirButtonsAndTitles) {
  MenuFixture f(4);
  f.AddTitles(5);
  CBurnManager burn;
  CPtrArray pages;
  CStringArray paths;
  ASSERT_EQ(burn.MakeMenuImages(f.out.c_str(), f.images.c_str(), 384, 288, &f.style, &f.titles, &pages, &paths), 1);
  ASSERT_EQ(pages.GetSize(), 3);
  // Positions of the 768 x 576 layout at half size.
  EXPECT_EQ(burn.m_rcPlayAllButton, CRect(50, 100, 250, 150));
  EXPECT_EQ(burn.m_rcMenuButton, CRect());  // its picture does not load
  EXPECT_EQ(burn.m_rcReturnButton, CRect(0, 250, 50, 270));
  EXPECT_EQ(burn.m_rcPrevButton, CRect(100, 250, 150, 270));
  EXPECT_EQ(burn.m_rcNextButton, CRect(200, 250, 250, 270));
  EXPECT_EQ(burn.m_arrTitleButtons[1], CRect(85, 20, 135, 60));

  auto* root = static_cast<Bitmap*>(pages[0]);
  EXPECT_TRUE(Near(At(root, 5, 5), 40, 40, 40, 0));      // the plain background
  EXPECT_TRUE(Near(At(root, 60, 140), 255, 255, 0, 0));  // the play-all picture
  EXPECT_TRUE(Near(At(root, 20, 260), 40, 40, 40, 0));   // no return button on the root page

  auto* first = static_cast<Bitmap*>(pages[1]);
  // 110,40 is 25,20 inside slot 1, which starts at 85,20, and so within the frame's opening; 86,21
  // is 1,1 and hits the border.
  EXPECT_TRUE(Near(At(first, 110, 40), 0, 200, 0));       // a title inside the opening of slot 1
  EXPECT_TRUE(Near(At(first, 86, 21), 0, 0, 255, 0));     // the frame's border over it
  EXPECT_TRUE(Near(At(first, 20, 260), 255, 0, 255, 0));  // the return button
  EXPECT_TRUE(Near(At(first, 60, 140), 40, 40, 40, 0));   // no play-all button on a sub-menu page

  auto* last = static_cast<Bitmap*>(pages[2]);
  // Five titles on four slots leave one for the second sub-menu page, where placing starts again
  // at slot 0: 35,40 is 25,20 inside the slot at 10,20.
  EXPECT_TRUE(Near(At(last, 35, 40), 0, 200, 0));       // the fifth title in slot 0
  EXPECT_TRUE(Near(At(last, 110, 40), 40, 40, 40, 0));  // slot 1 stays empty
  auto saved = Open(paths[2].str());
  EXPECT_TRUE(Near(At(saved.get(), 35, 40), 0, 200, 0));
  // The passing title pictures are gone from the output folder.
  int datFiles = 0;
  for (const auto& e : std::filesystem::directory_iterator(f.out)) datFiles += e.path().extension() == ".dat";
  EXPECT_EQ(datFiles, 0);
  FreePages(&pages);
}

TEST(MenuImages, WithoutButtonsAPageIsItsBackground) {
  MenuFixture f(2);
  f.AddTitles(3);
  // With nShowButtons at 0 the frames and titles are left out too, yet the page count stays 1 + 2
  // for 3 titles on 2 slots. The 8 by 8 background has to cover the whole page.
  f.style.nShowButtons = 0;
  Bitmap background(8, 8, PixelFormat32bppARGB);
  Graphics(&background).Clear(Color(255, 10, 20, 200));
  f.style.pBackground = &background;
  CBurnManager burn;
  CPtrArray pages;
  CStringArray paths;
  ASSERT_EQ(burn.MakeMenuImages(f.out.c_str(), f.images.c_str(), 160, 120, &f.style, &f.titles, &pages, &paths), 1);
  ASSERT_EQ(pages.GetSize(), 3);
  for (void* p : pages)
    for (int y = 0; y < 120; y += 11)
      for (int x = 0; x < 160; x += 11) ASSERT_TRUE(Near(At(static_cast<Bitmap*>(p), x, y), 10, 20, 200, 0));
  EXPECT_EQ(burn.m_rcPlayAllButton, CRect());
  EXPECT_EQ(burn.m_rcReturnButton, CRect());
  FreePages(&pages);
  EXPECT_EQ(burn.MakeMenuImages(f.out.c_str(), f.images.c_str(), 160, 120, nullptr, &f.titles, &pages, &paths), 0);
}

// The mean column of the caption's red pixels on the root page.
double CaptionCentre(int captionAlign) {
  // Without titles only the root page is made, and at 768 x 576 template positions are page
  // positions, so the loops cover exactly the play-all button. Its yellow differs from the
  // caption's red in green alone; the tolerance of 60 lets in softened letter edges but not the
  // yellow.
  MenuFixture f(1, captionAlign);
  CBurnManager burn;
  CPtrArray pages;
  CStringArray paths;
  burn.MakeMenuImages(f.out.c_str(), f.images.c_str(), 768, 576, &f.style, &f.titles, &pages, &paths);
  auto* root = static_cast<Bitmap*>(pages[0]);
  double sum = 0;
  int n = 0;
  for (int y = 200; y < 300; ++y)
    for (int x = 100; x < 500; ++x)
      if (Near(At(root, x, y), 255, 0, 0, 60)) {
        sum += x;
        ++n;
      }
  FreePages(&pages);
  EXPECT_GT(n, 30);
  return n ? sum / n : 0;
}

TEST(MenuImages, ANarrowedCaptionBoxMovesTheCaptionLeft) {
  const double centred = CaptionCentre(0), narrowed = CaptionCentre(2);
  // The button runs from 100 to 500, so a centred caption has its middle near 300; the margin
  // allows for letters that are not symmetric. Alignment 2 must shift it left by about 5.
  EXPECT_NEAR(centred, 300, 6);
  EXPECT_NEAR(centred - narrowed, 5, 1.5);
}

TEST(MenuImages, FreeTextsTakeTheirTemplatePlace) {
  MenuFixture f(1);
  Bitmap page(384, 288, PixelFormat32bppARGB);
  Graphics g(&page);
  g.Clear(Color(255, 0, 0, 0));
  CDVDMenuDrawing drawing;
  // The text's place of 768 by 100 in the layout becomes 384 by 50 on this page, hence the limit
  // at y < 50 below.
  drawing.DrawTemplateTexts(&g, f.ini.c_str(), "  ", CRect(0, 0, 384, 288), "Texts", 768, 576);
  int inside = 0, outside = 0;
  for (int y = 0; y < 288; ++y)
    for (int x = 0; x < 384; ++x)
      if (Near(At(&page, x, y), 0, 255, 0, 60)) (y < 50 ? inside : outside)++;
  EXPECT_GT(inside, 30);
  EXPECT_EQ(outside, 0);
  // Starts at a value other than 0 so that the check below proves FreeFrames resets it.
  int count = 7;
  CPtrArray frames;
  CArray<CRect> slots;
  // The template names a frame by its file name alone, so the image folder has to be set before
  // loading.
  drawing.m_strImageFolder = f.images.c_str();
  drawing.LoadFrameTemplate(f.ini.c_str(), CRect(0, 0, 768, 576), &frames, &slots);
  ASSERT_EQ(frames.GetSize(), 1);
  EXPECT_NE(frames[0], nullptr);
  CDVDMenuDrawing::FreeFrames(&frames, &slots, &count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(slots.IsEmpty());
}

}  // namespace
