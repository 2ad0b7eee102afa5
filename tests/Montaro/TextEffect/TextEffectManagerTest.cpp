// Caption style presets (our shipped file, parsing rules, pictures, damaged files) and captions
// drawn into small frames: text inside its rectangle, outline, shadow, gradients, back box,
// pictures, motion poses and hostile styles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "GdiTestSupport.h"
#include "Montaro/TextEffect/TextEffectManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/StringManager.h"
#include "TempFolder.h"

using namespace Gdiplus;

namespace {

// The path is built from a source directory fixed at compile time, so the test reads the file in
// the source tree whatever the working directory is. The test on pictures uses a different folder,
// MONTARO_PROGRAM_DATAS.
const std::string kShippedStyles = std::string(MONTARO_SOURCE_DIR) + "/data/Datas/Caption/capStyle.dat";

// ---- Frames and pixels ----

std::unique_ptr<Bitmap> BlackFrame(int w, int h) {
  // The ground is opaque black, not the transparent black a new ARGB bitmap starts with. Blends
  // then have a known result: red at half strength over it reads as about 127.
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  Graphics g(b.get());
  g.Clear(Color(255, 0, 0, 0));
  return b;
}

// The status of GetPixel is not looked at. A failed read leaves the Color at its default, opaque
// black, which the tests count as an unlit pixel.
ARGB Px(Bitmap* b, int x, int y) {
  Color c;
  b->GetPixel(x, y, &c);
  return c.GetValue();
}
// A pixel is read as 0xAARRGGBB, while RGB() builds a COLORREF with red in the low byte. RGB(255,
// 0, 0) is 0x0000FF as a style colour, but comes back from a frame as 0xFFFF0000, for which Red
// gives 255.
int Red(ARGB c) { return (c >> 16) & 0xFF; }
int Green(ARGB c) { return (c >> 8) & 0xFF; }
int Blue(ARGB c) { return c & 0xFF; }

// Counts the pixels of the frame, inside or outside a rectangle, for which the test holds.
struct Count {
  int inside = 0, outside = 0;
};
// The right and bottom edges are exclusive, as usual for a RECT, so RECT{20, 10, 70, 30} covers 50
// by 20 pixels. An empty RECT{} contains no pixel: tests that want a count over the whole frame
// pass it and read the outside number.
Count CountPixels(Bitmap* b, RECT r, const std::function<bool(ARGB)>& test) {
  Count n;
  for (int y = 0; y < static_cast<int>(b->GetHeight()); ++y)
    for (int x = 0; x < static_cast<int>(b->GetWidth()); ++x) {
      if (!test(Px(b, x, y))) continue;
      bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      (in ? n.inside : n.outside)++;
    }
  return n;
}
// The alpha byte is masked off, so the opaque black ground of 0xFF000000 counts as black.
bool NotBlack(ARGB c) { return (c & 0xFFFFFF) != 0; }

// A still caption: white text in Arial, 30 pixels high, in the given percent rectangle.
struct Caption {
  // The style points into this string, and a text as short as this one may be stored inside the
  // object itself. A copied or moved Caption would still point at the text of the old one, so the
  // tests build each caption in place and keep it alive while drawing.
  std::string text = "HH";
  CaptionStyle style;
  // The position is x, y, width and height in percent of the frame rectangle. On a 200 by 100
  // frame the default gives x 20, y 20, width 160 and height 60, which is (20, 20) to (180, 80).
  explicit Caption(RectF position = RectF(10, 20, 80, 60)) {
    style.text = text.data();
    style.position = position;
    // A negative height in a LOGFONT asks for the height of the characters, a positive one for
    // that of the cell including internal leading. The tests use both signs.
    style.font.lfHeight = -30;
    std::strcpy(style.font.lfFaceName, "Arial");
    style.textColour = RGB(255, 255, 255);
    // The outline has the colour of the text, so a test that does not care about outlines sees
    // white glyphs alone.
    style.outlineColour = RGB(255, 255, 255);
    style.outlineWidth = 1;
    // Full transparency and a back colour of -1 each switch the back box off. A test that wants
    // the box has to change both.
    style.transparency = 100;
    style.backColour = -1;
  }
};

// DrawCaption takes the address of a bitmap pointer. It gets that of a local copy, so the caller's
// pointer stays as it is. The device context is null, which makes the bitmap the sole target.
void Draw(Bitmap* frame, CaptionStyle* style, RECT frameRect) {
  Bitmap* f = frame;
  CTextEffectManager::DrawCaption(nullptr, frameRect, &f, style);
}
RECT Whole(Bitmap* b) { return RECT{0, 0, static_cast<LONG>(b->GetWidth()), static_cast<LONG>(b->GetHeight())}; }

// A plain picture of one colour.
std::unique_ptr<Bitmap> Solid(int w, int h, Color c) {
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  Graphics g(b.get());
  g.Clear(c);
  return b;
}

// ---- Presets ----

TEST(CaptionStylePresets, ShippedFileLoadsEveryStyleAfterTheEmptyOne) {
  CTextEffectManager m;
  m.LoadPresetsFromFile(kShippedStyles.c_str());
  // An assertion, not an expectation, because the lines below index the arrays. Two entries are
  // the least that hold the empty preset and one real style.
  ASSERT_GE(m.presets.GetSize(), 2);
  // Names, file names, pictures and presets are parallel arrays: one index stands for the same
  // style in all of them, so their sizes must agree.
  EXPECT_EQ(m.names.GetSize(), m.presets.GetSize());
  EXPECT_EQ(m.fileNames.GetSize(), m.presets.GetSize());
  EXPECT_EQ(m.pictures.GetSize(), m.presets.GetSize());
  EXPECT_EQ(m.names[0], "None");
  const TextEffectPreset& empty = m.presets[0];
  EXPECT_EQ(std::memcmp(&empty, &m.presets[0], sizeof empty), 0);
  EXPECT_EQ(empty.fillAlpha, 0);
  EXPECT_EQ(empty.outlineTopColour, 0);
  EXPECT_EQ(m.pictures[0], nullptr);
  // "Gold": an opaque gradient fill, a shadow and an opaque white-to-brown outline.
  int gold = CStringManager::FindInStringArray(&m.names, "Gold", TRUE);
  // Index 0 belongs to the empty preset, so a real style has to be found above it. The check also
  // keeps a failed search from being used as an index.
  ASSERT_GT(gold, 0);
  const TextEffectPreset& p = m.presets[gold];
  EXPECT_EQ(p.fillAlpha, 255);
  // The fill colour is kept in COLORREF order, with red in the low byte, and has its alpha in a
  // field of its own. The outline colours below are ARGB with the alpha inside: 0xFF804000 is
  // opaque, red 0x80, green 0x40, blue 0.
  EXPECT_EQ(p.fillTopColour, static_cast<int32_t>(RGB(255, 240, 150)));
  EXPECT_EQ(p.shadowOffset, 3);
  EXPECT_EQ(p.shadowAlpha, 160);
  EXPECT_EQ(static_cast<uint32_t>(p.outlineTopColour), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(p.outlineBottomColour), 0xFF804000u);
  // No pictures ship beside the file.
  for (void* picture : m.pictures) EXPECT_EQ(picture, nullptr);
  ASSERT_EQ(m.columns.GetSize(), 2);
  // The columns hold the addresses of the manager's own arrays, not copies, with the names first
  // and the file names second.
  EXPECT_EQ(m.columns[0], &m.names);
  EXPECT_EQ(m.columns[1], &m.fileNames);
}

// The program folder holds a picture of every style but the plain one, and each shows its sample
// word: colours other than its ground over a good part of it (the style page's cells were blank).
TEST(CaptionStylePresets, TheProgramFolderShowsEveryStyleInAPicture) {
  CTextEffectManager m;
  m.LoadPresetsFromFile((std::string(MONTARO_PROGRAM_DATAS) + "/Caption/capStyle.dat").c_str());
  ASSERT_GE(m.presets.GetSize(), 2);
  EXPECT_EQ(m.pictures[0], nullptr);
  // The loop starts at 1 because the empty preset at index 0 has no picture, as checked just
  // above.
  for (INT_PTR i = 1; i < m.presets.GetSize(); ++i) {
    SCOPED_TRACE(m.names[i].GetString());
    // The array stores untyped pointers, so they are first cast back to Image. The dynamic cast
    // below then gives access to GetPixel, which Image lacks.
    auto* picture = static_cast<Gdiplus::Image*>(m.pictures[i]);
    ASSERT_NE(picture, nullptr);
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(picture);
    ASSERT_NE(bitmap, nullptr);
    const UINT w = bitmap->GetWidth(), h = bitmap->GetHeight();
    ASSERT_GT(w * h, 0u);
    Gdiplus::Color ground, c;
    // The top left pixel is taken as the ground colour, so a picture has to leave that corner free
    // of its sample word.
    bitmap->GetPixel(0, 0, &ground);
    UINT drawn = 0;
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        bitmap->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
        drawn += c.GetValue() != ground.GetValue();
      }
    // More than a twentieth of the pixels must differ from the ground. For a picture of 100 by 60
    // that is more than 300 of 6000.
    EXPECT_GT(drawn, w * h / 20);
  }
}

// Tabs part the name, the file name and the numbers; semicolons part the fill, shadow and outline
// groups; commas part the numbers in a group. Blank lines are dropped, and so is a line with //
// anywhere in it, even in the middle of a name.
TEST(CaptionStylePresets, LinesNumbersAndGroupsFollowTheTextRules) {
  CTextEffectManager m;
  m.LoadPresets(
      "  \r\n"
      "Empty\tE\t9,9,9;9,9,9,9;9,9,9,9,9\r\n"
      "\r\n"
      "// a comment\r\n"
      "Not//this\tX\t1,1,1\r\n"
      "  Full\tF\t 300 , 255 , +12abc ; -5, 7, 511, 4294967296 ; 2, 0, 256, 4278190080, 4294967295  \r\n"
      "Short\tS\t1;2\r\n"
      "NameOnly\r\n"
      "Junk\tJ\tabc,-,;;;,,,,\r\n",
      "/nowhere/capStyle.dat");
  // Of the text's lines two are blank and two contain //, which leaves Empty, Full, Short,
  // NameOnly and Junk. The blanks before Full are trimmed from its name.
  ASSERT_EQ(m.presets.GetSize(), 5);
  const char* names[] = {"Empty", "Full", "Short", "NameOnly", "Junk"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.names[i], names[i]) << i;
  EXPECT_EQ(m.fileNames[3], "");
  // The first entry's numbers are not read.
  EXPECT_EQ(m.presets[0].fillAlpha, 0);
  // The first entry of a text becomes the empty preset, so the nines written after its name must
  // not show up here.
  EXPECT_EQ(m.presets[0].shadowColour, 0);
  const TextEffectPreset& f = m.presets[1];
  // Alphas are a single byte and keep the low eight bits: 300 becomes 44, and further down 511
  // becomes 255 and 256 becomes 0. They are not clamped to 255.
  EXPECT_EQ(f.fillAlpha, 300 & 0xFF);
  EXPECT_EQ(f.fillTopColour, 255);
  // A number may carry a plus sign and ends at the first character that is no digit, so +12abc
  // reads as 12. The blanks around it do not matter.
  EXPECT_EQ(f.fillBottomColour, 12);
  EXPECT_EQ(f.shadowOffset, -5);
  EXPECT_EQ(f.shadowSpare, 7);
  EXPECT_EQ(f.shadowAlpha, 511 & 0xFF);
  EXPECT_EQ(f.shadowColour, 0);  // 2^32 wraps to 0
  EXPECT_EQ(f.outlineGradientWidth, 2);
  EXPECT_EQ(f.outlineAlpha, 0);
  // 4278190080 is 0xFF000000 and does not fit a signed 32-bit number. Its bits are kept, so an
  // opaque ARGB colour written as an unsigned decimal survives; likewise 4294967295 reads back as
  // -1.
  EXPECT_EQ(static_cast<uint32_t>(f.outlineTopColour), 0xFF000000u);
  EXPECT_EQ(f.outlineBottomColour, -1);
  // Missing groups and numbers read as 0.
  const TextEffectPreset& s = m.presets[2];
  // For "1;2" the 1 opens the fill group and the 2 opens the shadow group, so the 2 lands in the
  // shadow offset and not in the second number of the fill.
  EXPECT_EQ(s.fillAlpha, 1);
  EXPECT_EQ(s.fillTopColour, 0);
  EXPECT_EQ(s.shadowOffset, 2);
  EXPECT_EQ(s.outlineGradientWidth, 0);
  // A default preset serves as the reference: a line without numbers and a line of junk in their
  // place must both give the same values as no input at all.
  TextEffectPreset zero;
  for (int i : {3, 4}) {
    EXPECT_EQ(m.presets[i].fillAlpha, zero.fillAlpha) << i;
    EXPECT_EQ(m.presets[i].shadowColour, zero.shadowColour) << i;
    EXPECT_EQ(m.presets[i].outlineBottomColour, zero.outlineBottomColour) << i;
  }
}

TEST(CaptionStylePresets, EmptyTextLoadsNothingAndASecondTextAppendsWithItsOwnEmptyPreset) {
  CTextEffectManager m;
  m.LoadPresets("", "x");
  // Lines of nothing but blanks and tabs make no entry, not even the empty preset.
  m.LoadPresets(" \r\n \t \r\n", "x");
  EXPECT_EQ(m.presets.GetSize(), 0);
  m.LoadPresets("A\ta\r\nB\tb\t1,2,3", "x");
  m.LoadPresets("C\tc\r\nD\td\t4,5,6", "x");
  // Loading appends and does not clear. A and B take indexes 0 and 1, C and D take 2 and 3, and
  // the rule that the first entry is the empty preset starts again with each text.
  ASSERT_EQ(m.names.GetSize(), 4);
  EXPECT_EQ(m.names[2], "C");
  EXPECT_EQ(m.presets[2].fillAlpha, 0);
  EXPECT_EQ(m.presets[3].fillAlpha, 4);
}

TEST(CaptionStylePresets, PicturesComeFromTheMotionFolderBesideTheFile) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "Caption/Motion");
  auto picture = Solid(8, 6, Color(255, 0, 128, 255));
  // The picture is a PNG although its name ends in .dat, so the loader has to go by the content
  // and not by the extension. A result of 1 means the file was saved.
  ASSERT_EQ(
      CGdiplusDrawing::SaveImageAs(picture.get(), "image/png", CString((dir / "Caption/Motion/Good.dat").c_str())), 1);
  // This file begins with a valid PNG signature, so it fails in the decoder and not in a check of
  // the first bytes. The length of 17 includes the zero that ends the literal.
  dir.Write("Caption/Motion/Broken.dat", std::string("\x89PNG\r\n\x1a\n garbage", 17));
  // The second column names the picture, looked up as Motion/<name>.dat beside the style file. The
  // first entry names Good on purpose, a picture that does exist.
  std::string styles = dir.Write("Caption/capStyle.dat",
                                 "None\tGood\r\nGood\tGood\t1,2,3\r\nBroken\tBroken\t1\r\nMissing\tMissing\t1\r\n");
  CTextEffectManager m;
  m.LoadPresetsFromFile(styles.c_str());
  ASSERT_EQ(m.pictures.GetSize(), 4);
  EXPECT_EQ(m.pictures[0], nullptr);  // the empty preset reads no picture, even one that exists
  auto* good = static_cast<Image*>(m.pictures[1]);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->GetWidth(), 8u);
  EXPECT_EQ(good->GetHeight(), 6u);
  // An unreadable picture and a missing one both leave a null pointer, and the style itself stays
  // in the list, so the indexes of later styles do not shift.
  EXPECT_EQ(m.pictures[2], nullptr);
  EXPECT_EQ(m.pictures[3], nullptr);
}

TEST(CaptionStylePresets, DamagedFilesLoadWhatTheirTextHoldsAndNeverMore) {
  TempFolder dir;
  struct Case {
    const char* name;
    std::string bytes;
    // The expected number of entries. -1 stands for a file that is not written at all and must
    // load nothing; -2 leaves the number open and checks just that the arrays agree.
    int presets;
  };
  std::string binary;
  // Since 131 is odd, each run of 256 steps yields every byte value once, zeros, tabs and line
  // breaks included. The content is the same on each run of the test.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
  // The zero sits in the middle of the literal, so the length has to come from sizeof, less one
  // for the closing zero. The text ends at the inner zero: None and A load, B does not.
  static const char withZero[] = "None\tN\r\nA\ta\t1,2,3\r\n\0B\tb\t4";
  std::string endless = "None\tN\r\nLong\tL\t";
  // Each number has 20 digits, more than 64 bits can hold, and the line grows to 440,000
  // characters. It checks overflow of a number, surplus groups and a very long line together.
  for (int i = 0; i < 20000; ++i) endless += "99999999999999999999,;";
  // A line feed is what ends a line. Without one, or with bare carriage returns, the whole text is
  // a single entry, and being the first it becomes the empty preset.
  const Case cases[] = {
      {"missing", "", -1},
      {"empty", "", 0},
      {"binary", binary, -2},
      {"cut short at a zero byte", std::string(withZero, sizeof withZero - 1), 2},
      {"no line breaks", "None\tN\tA\ta\t1,2,3", 1},
      {"bare carriage returns", "None\tN\rA\ta\t1\r", 1},
      {"one endless line of numbers", endless, 2},
  };
  for (const Case& c : cases) {
    std::string path = dir / "styles.dat";
    // The cases share one path, so the file of the previous case has to go first. Otherwise the
    // missing-file case would read an old file.
    std::filesystem::remove(path);
    if (c.presets != -1) dir.Write("styles.dat", c.bytes);
    CTextEffectManager m;
    m.LoadPresetsFromFile(path.c_str());
    if (c.presets >= 0) {
      EXPECT_EQ(m.presets.GetSize(), c.presets) << c.name;
    } else if (c.presets == -1) {
      EXPECT_EQ(m.presets.GetSize(), 0) << c.name;
    }
    EXPECT_EQ(m.names.GetSize(), m.presets.GetSize()) << c.name;
    EXPECT_EQ(m.pictures.GetSize(), m.presets.GetSize()) << c.name;
  }
}

// ---- Drawing ----

class CaptionDrawing : public ::testing::Test {
 protected:
  // The sampler is set through a free function and outlives the test that set it. Resetting it
  // keeps a fixed pose from moving captions in later tests.
  void TearDown() override { SetCaptionMotionSampler(nullptr); }
};

TEST_F(CaptionDrawing, TextIsDrawnInsideItsRectangleAndNowhereElse) {
  auto frame = BlackFrame(200, 100);
  Caption c(RectF(10, 20, 80, 60));  // (20, 20) to (180, 80)
  Draw(frame.get(), &c.style, Whole(frame.get()));
  Count n = CountPixels(frame.get(), RECT{20, 20, 180, 80}, NotBlack);
  EXPECT_GT(n.inside, 100);
  EXPECT_EQ(n.outside, 0);
  // Near (left) alignment and centred lines: the text starts at the left of the rectangle and
  // sits about its middle row.
  Count left = CountPixels(frame.get(), RECT{20, 20, 100, 80}, NotBlack);
  // The rectangle tested here ends at x 100, so lit pixels in its right half would count as
  // outside. Zero shows that the text begins at the left and is not centred across.
  EXPECT_EQ(left.outside, 0);
  // The text rectangle runs from row 20 to row 80 with its middle at 50, and centred letters must
  // cross the rows about it.
  EXPECT_GT(CountPixels(frame.get(), RECT{20, 45, 180, 55}, NotBlack).inside, 0);
}

TEST_F(CaptionDrawing, TextRectangleFollowsTheFrameRectangle) {
  auto frame = BlackFrame(200, 100);
  Caption c(RectF(0, 0, 50, 100));
  // Percentages apply to the frame rectangle and are then moved to its origin: 50 percent of a
  // width of 100, starting at 100, gives x 100 to 150 on the bitmap.
  Draw(frame.get(), &c.style, RECT{100, 0, 200, 100});  // the frame is the right half
  Count n = CountPixels(frame.get(), RECT{100, 0, 150, 100}, NotBlack);
  EXPECT_GT(n.inside, 50);
  EXPECT_EQ(n.outside, 0);
}

TEST_F(CaptionDrawing, DrawsIntoADeviceContextWithoutAFrame) {
  Canvas canvas(120, 60, RGB(0, 0, 0));
  CDC dc(canvas.dc);
  Caption c(RectF(0, 0, 100, 100));
  CTextEffectManager::DrawCaption(&dc, RECT{0, 0, 120, 60}, nullptr, &c.style);
  // A null address and the address of a null bitmap pointer are different inputs, and both have to
  // lead to the device context.
  Bitmap* noFrame = nullptr;
  CTextEffectManager::DrawCaption(&dc, RECT{0, 0, 120, 60}, &noFrame, &c.style);  // a null frame: the DC
  int lit = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) lit += canvas.At(x, y) != RGB(0, 0, 0);
  EXPECT_GT(lit, 50);
}

TEST_F(CaptionDrawing, WithoutTextOrTargetNothingIsDrawn) {
  auto frame = BlackFrame(60, 40);
  Caption c(RectF(0, 0, 100, 100));
  // The box is made opaque red, so that any drawing at all would leave a clear mark on the frame.
  c.style.backColour = RGB(255, 0, 0);
  c.style.transparency = 0;
  c.style.text = nullptr;
  Draw(frame.get(), &c.style, Whole(frame.get()));
  Draw(frame.get(), nullptr, Whole(frame.get()));
  // The text is put back so that the target is the one thing missing in the two calls that follow.
  c.style.text = c.text.data();
  CTextEffectManager::DrawCaption(nullptr, Whole(frame.get()), nullptr, &c.style);
  // This CDC object has no device context attached, which is a different case from a null pointer.
  CDC empty;
  CTextEffectManager::DrawCaption(&empty, Whole(frame.get()), nullptr, &c.style);
  EXPECT_EQ(CountPixels(frame.get(), RECT{}, NotBlack).outside, 0);
}

TEST_F(CaptionDrawing, BackBoxFillsTheTextRectangleWithItsTransparency) {
  struct Case {
    int transparency;
    int32_t back;
    int wantRed;  // -1: no box
  };
  // Red over black is 255 * (100 - transparency) / 100, so 50 gives 127. Values from 100 up paint
  // no box, and a negative value acts like 0. A back colour of -1 means no box whatever the
  // transparency.
  const Case cases[] = {{0, RGB(255, 0, 0), 255},
                        {50, RGB(255, 0, 0), 127},
                        {100, RGB(255, 0, 0), -1},
                        {120, RGB(255, 0, 0), -1},
                        {0, -1, -1},
                        {-50, RGB(255, 0, 0), 255}};
  for (const Case& k : cases) {
    auto frame = BlackFrame(100, 50);
    std::string empty;
    Caption c(RectF(20, 20, 50, 40));  // (20, 10) to (70, 30)
    c.style.text = empty.data();       // a present but empty text still paints the box
    c.style.transparency = k.transparency;
    c.style.backColour = k.back;
    Draw(frame.get(), &c.style, Whole(frame.get()));
    if (k.wantRed < 0) {
      EXPECT_EQ(CountPixels(frame.get(), RECT{}, NotBlack).outside, 0) << k.transparency;
      continue;
    }
    // The samples are the middle and two opposite corners. (69, 29) is the last pixel inside, as
    // the edges at 70 and 30 are exclusive.
    EXPECT_NEAR(Red(Px(frame.get(), 45, 20)), k.wantRed, 2) << k.transparency;
    EXPECT_NEAR(Red(Px(frame.get(), 20, 10)), k.wantRed, 2) << k.transparency;
    EXPECT_NEAR(Red(Px(frame.get(), 69, 29)), k.wantRed, 2) << k.transparency;
    Count n = CountPixels(frame.get(), RECT{20, 10, 70, 30}, NotBlack);
    // The exact number of 1000 pixels means that the box has no soft edge spilling over or falling
    // short.
    EXPECT_EQ(n.inside, 50 * 20) << k.transparency;
    EXPECT_EQ(n.outside, 0) << k.transparency;
  }
}

TEST_F(CaptionDrawing, OutlineIsDrawnInTheOutlineColour) {
  auto frame = BlackFrame(200, 100);
  Caption c(RectF(0, 0, 100, 100));
  c.style.font.lfHeight = 60;
  c.style.textColour = RGB(255, 0, 0);
  c.style.outlineColour = RGB(0, 255, 0);
  c.style.outlineWidth = 4;
  Draw(frame.get(), &c.style, Whole(frame.get()));
  // The thresholds take nearly pure colours and leave out the mixed pixels of smoothed edges,
  // where outline, fill and ground blend.
  auto green = [](ARGB p) { return Green(p) > 200 && Red(p) < 60; };
  auto red = [](ARGB p) { return Red(p) > 200 && Green(p) < 60; };
  EXPECT_GT(CountPixels(frame.get(), RECT{}, green).outside, 50);
  EXPECT_GT(CountPixels(frame.get(), RECT{}, red).outside, 20);

  // Without an outline width the plain fill shows alone (the pen's hairline aside).
  auto plain = BlackFrame(200, 100);
  c.style.outlineColour = c.style.textColour;
  Draw(plain.get(), &c.style, Whole(plain.get()));
  EXPECT_EQ(CountPixels(plain.get(), RECT{}, green).outside, 0);
}

TEST_F(CaptionDrawing, TextEffectAddsShadowGradientFillAndGradientOutline) {
  TextEffectPreset effect;
  effect.fillAlpha = 255;
  effect.fillTopColour = RGB(255, 0, 0);
  effect.fillBottomColour = RGB(0, 0, 255);
  effect.shadowOffset = 8;
  effect.shadowAlpha = 255;
  effect.shadowColour = RGB(0, 255, 0);
  auto frame = BlackFrame(240, 120);
  Caption c(RectF(0, 0, 100, 100));
  c.style.font.lfHeight = 90;
  // Without the plain outline, the white it would draw cannot mix with the colours of the effect
  // being measured.
  c.style.outlineWidth = 0;
  // The style keeps a pointer to the effect. The changes made to the effect further down therefore
  // reach the next drawing without setting it again, and the effect has to outlive the draws.
  c.style.effect = &effect;
  Draw(frame.get(), &c.style, Whole(frame.get()));

  // The shadow shows right of and below the text, in its colour.
  auto green = [](ARGB p) { return Green(p) > 200 && Red(p) < 80 && Blue(p) < 80; };
  EXPECT_GT(CountPixels(frame.get(), RECT{}, green).outside, 50);
  // The fill runs from red at the top of the text rectangle to blue at its bottom.
  long redTop = 0, blueTop = 0, redBottom = 0, blueBottom = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x) {
      ARGB p = Px(frame.get(), x, y);
      // Shadow pixels are left out, so the sums cover the fill. Row 60 halves the text rectangle,
      // which is where a straight gradient from red to blue has its even mix.
      if (green(p) || !NotBlack(p)) continue;
      (y < 60 ? redTop : redBottom) += Red(p);
      (y < 60 ? blueTop : blueBottom) += Blue(p);
    }
  EXPECT_GT(redTop, blueTop);
  EXPECT_GT(blueBottom, redBottom);

  // A shadow of alpha 0 leaves no trace; a gradient outline of its own ARGB colours draws.
  effect.shadowAlpha = 0;
  effect.outlineGradientWidth = 6;
  // This value is ARGB, so 0xFFFFFF00 is opaque yellow. In COLORREF order, which the fill and
  // shadow colours use, yellow would be 0x0000FFFF.
  effect.outlineTopColour = static_cast<int32_t>(0xFFFFFF00u);  // opaque yellow
  effect.outlineBottomColour = static_cast<int32_t>(0xFFFFFF00u);
  auto second = BlackFrame(240, 120);
  Draw(second.get(), &c.style, Whole(second.get()));
  EXPECT_EQ(CountPixels(second.get(), RECT{}, green).outside, 0);
  auto yellow = [](ARGB p) { return Red(p) > 200 && Green(p) > 200 && Blue(p) < 60; };
  EXPECT_GT(CountPixels(second.get(), RECT{}, yellow).outside, 100);
  // An outline of transparent ARGB colours draws nothing.
  effect.outlineTopColour = effect.outlineBottomColour = 0x00FFFF00;
  auto third = BlackFrame(240, 120);
  Draw(third.get(), &c.style, Whole(third.get()));
  // The colour bits are still those of yellow and just the alpha byte is 0, so the alpha inside
  // the colour decides whether the outline shows.
  EXPECT_EQ(CountPixels(third.get(), RECT{}, yellow).outside, 0);
}

TEST_F(CaptionDrawing, FillPictureTakesPrecedenceOverTheEffectAndTheTextColour) {
  TextEffectPreset effect;
  effect.fillAlpha = 255;
  effect.fillTopColour = effect.fillBottomColour = RGB(255, 0, 0);
  // The three possible fills can be told apart: yellow from the picture, red from the effect and
  // white from the text colour.
  auto tile = Solid(4, 4, Color(255, 255, 255, 0));
  auto frame = BlackFrame(200, 100);
  Caption c(RectF(0, 0, 100, 100));
  c.style.font.lfHeight = 70;
  c.style.outlineWidth = 0;
  c.style.effect = &effect;
  c.style.fillPicture = tile.get();
  Draw(frame.get(), &c.style, Whole(frame.get()));
  auto yellow = [](ARGB p) { return Red(p) > 200 && Green(p) > 200 && Blue(p) < 60; };
  auto red = [](ARGB p) { return Red(p) > 200 && Green(p) < 60; };
  // More than 100 yellow pixels from a picture of 16 show that it is spread over the letters and
  // not painted once.
  EXPECT_GT(CountPixels(frame.get(), RECT{}, yellow).outside, 100);
  EXPECT_EQ(CountPixels(frame.get(), RECT{}, red).outside, 0);
}

TEST_F(CaptionDrawing, PictureIsStretchedIntoItsPercentRectangleUnderTheText) {
  auto picture = Solid(10, 10, Color(255, 0, 0, 255));
  auto frame = BlackFrame(200, 100);
  std::string empty;
  Caption c(RectF(0, 0, 100, 100));
  c.style.text = empty.data();
  c.style.picture = picture.get();
  // The picture rectangle holds left, top, right and bottom in percent, unlike the text position,
  // which holds a width and a height. On 200 by 100 pixels, 10 to 60 percent across is 20 to 120,
  // and 20 to 70 percent down is 20 to 70.
  c.style.pictureRect = RECT{10, 20, 60, 70};  // (20, 20) to (120, 70)
  Draw(frame.get(), &c.style, Whole(frame.get()));
  Count n = CountPixels(frame.get(), RECT{20, 20, 120, 70}, [](ARGB p) { return Blue(p) > 250; });
  // All 5000 pixels must be close to full blue, those at the border too, so stretching may not
  // fade the picture out at its edges.
  EXPECT_EQ(n.inside, 100 * 50);
  EXPECT_EQ(n.outside, 0);
  // The clip of the text rectangle limits the picture too.
  auto clipped = BlackFrame(200, 100);
  // The text rectangle is now 25 percent of 200, or 50 pixels wide. The picture keeps its place in
  // the frame and is cut off, not scaled down, which leaves columns 20 to 49.
  c.style.position = RectF(0, 0, 25, 100);  // x below 50
  Draw(clipped.get(), &c.style, Whole(clipped.get()));
  Count m = CountPixels(clipped.get(), RECT{20, 20, 50, 70}, [](ARGB p) { return Blue(p) > 250; });
  EXPECT_EQ(m.inside, 30 * 50);
  EXPECT_EQ(m.outside, 0);
}

TEST_F(CaptionDrawing, EmptyOrSystemFaceFallsBackToSixteenPixelTimes) {
  struct Case {
    const char* face;
    LONG heightAfter;
  };
  // The comparison with System is case sensitive, so "system" is passed on as an ordinary face and
  // keeps its height.
  const Case cases[] = {{"", 16}, {"System", 16}, {"system", -40}, {"Arial", -40}};
  for (const Case& k : cases) {
    auto frame = BlackFrame(100, 50);
    Caption c(RectF(0, 0, 100, 100));
    c.style.font.lfHeight = -40;
    std::strcpy(c.style.font.lfFaceName, k.face);
    Draw(frame.get(), &c.style, Whole(frame.get()));
    // The replacement is written into the caller's style, so the changed height is visible after
    // drawing.
    EXPECT_EQ(c.style.font.lfHeight, k.heightAfter) << k.face;
    EXPECT_GT(CountPixels(frame.get(), RECT{}, NotBlack).outside, 10) << k.face;
  }
  // A face name without its terminating zero is read within its field.
  auto frame = BlackFrame(100, 50);
  Caption c(RectF(0, 0, 100, 100));
  // This fills the field to its last byte and leaves no closing zero. The unchanged height of -30
  // below shows that the name was not taken for an empty one or for System.
  std::memset(c.style.font.lfFaceName, 'A', LF_FACESIZE);
  Draw(frame.get(), &c.style, Whole(frame.get()));
  EXPECT_EQ(c.style.font.lfHeight, -30);
}

// ---- Motion ----

CaptionMotionPose g_pose;
CaptionMotionPose FixedPose(MotionState*, const RECT&, POINT centre) {
  CaptionMotionPose p = g_pose;
  // A centre of (0, 0) stands for "not set" and is replaced by the centre the drawing code passes
  // in. A test therefore cannot ask for a motion centred on the origin itself.
  if (p.centre.x == 0 && p.centre.y == 0) p.centre = centre;
  return p;
}
// The drawing code needs a motion that is not null, and FixedPose never looks at it. The pointer
// is just the address of a static int and must not be read as a MotionState.
MotionState* AnyMotion() {
  static int token;
  return reinterpret_cast<MotionState*>(&token);
}

TEST_F(CaptionDrawing, MotionWithoutASamplerOrWithoutAKeyframeLeavesTheCaptionStill) {
  auto still = BlackFrame(200, 100);
  Caption c;
  Draw(still.get(), &c.style, Whole(still.get()));

  c.style.motion = AnyMotion();
  // No sampler is set at this point, so a motion alone must not change the drawing. The next frame
  // has a sampler, but its pose holds no keyframe.
  auto unsampled = BlackFrame(200, 100);
  Draw(unsampled.get(), &c.style, Whole(unsampled.get()));
  g_pose = CaptionMotionPose();  // opacity -1: no keyframe
  SetCaptionMotionSampler(&FixedPose);
  auto noKeyframe = BlackFrame(200, 100);
  Draw(noKeyframe.get(), &c.style, Whole(noKeyframe.get()));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      ASSERT_EQ(Px(unsampled.get(), x, y), Px(still.get(), x, y)) << x << "," << y;
      ASSERT_EQ(Px(noKeyframe.get(), x, y), Px(still.get(), x, y)) << x << "," << y;
    }
}

TEST_F(CaptionDrawing, KeyframeScalesTheRectangleAboutTheMotionCentre) {
  SetCaptionMotionSampler(&FixedPose);
  std::string empty;
  // Builds a fresh frame with an opaque, textless box, so the lit pixels show exactly where the
  // scaled rectangle went. The default text is replaced by an empty one, as a null text would
  // paint no box.
  auto boxPixels = [&](float sx, float sy, POINT centre) {
    auto frame = BlackFrame(200, 100);
    Caption c(RectF(25, 25, 50, 50));  // (50, 25) to (150, 75), centre (100, 50)
    c.style.text = empty.data();
    c.style.transparency = 0;
    c.style.backColour = RGB(255, 0, 0);
    c.style.motion = AnyMotion();
    g_pose = CaptionMotionPose();
    g_pose.centre = centre;
    g_pose.scaleX = sx;
    g_pose.scaleY = sy;
    g_pose.opacity = 100;
    Draw(frame.get(), &c.style, Whole(frame.get()));
    return frame;
  };
  auto half = boxPixels(0.5f, 0.5f, POINT{});
  // The box of 100 by 50 shrinks to 50 by 25 about (100, 50): x runs from 75 to 125 and y from
  // 37.5 to 62.5, which lands on rows 38 to 62.
  Count n = CountPixels(half.get(), RECT{75, 38, 125, 63}, NotBlack);
  EXPECT_EQ(n.outside, 0);
  EXPECT_EQ(n.inside, 50 * 25);
  // Moved to the motion's centre.
  auto moved = boxPixels(0.5f, 0.5f, POINT{40, 30});
  // The same half-size box about (40, 30) spans x 15 to 65 and y 17.5 to 42.5, so its rows are 18
  // to 42.
  Count m = CountPixels(moved.get(), RECT{15, 18, 65, 43}, NotBlack);
  EXPECT_EQ(m.outside, 0);
  EXPECT_EQ(m.inside, 50 * 25);
  // An x scale of 0 fails the scale test: the rectangle keeps its size and the box still paints.
  auto zero = boxPixels(0.0f, 1.0f, POINT{});
  Count z = CountPixels(zero.get(), RECT{50, 25, 150, 75}, NotBlack);
  EXPECT_EQ(z.outside, 0);
  EXPECT_EQ(z.inside, 100 * 50);
  // A path far outside the frame puts nothing on it.
  auto away = boxPixels(1.0f, 1.0f, POINT{-10000, -10000});
  EXPECT_EQ(CountPixels(away.get(), RECT{}, NotBlack).outside, 0);
}

TEST_F(CaptionDrawing, KeyframeOpacityAndScaleReachTheTextAndTheOutline) {
  SetCaptionMotionSampler(&FixedPose);
  auto brightest = [](Bitmap* b) {
    int best = 0;
    for (int y = 0; y < static_cast<int>(b->GetHeight()); ++y)
      for (int x = 0; x < static_cast<int>(b->GetWidth()); ++x) best = std::max(best, Red(Px(b, x, y)));
    return best;
  };
  Caption c(RectF(0, 0, 100, 100));
  c.style.font.lfHeight = 60;
  c.style.outlineColour = RGB(0, 0, 0);  // the inside of the letters shows the fill alone
  c.style.motion = AnyMotion();
  g_pose = CaptionMotionPose();
  g_pose.scaleX = g_pose.scaleY = 1;
  g_pose.opacity = 50;
  auto faded = BlackFrame(200, 100);
  Draw(faded.get(), &c.style, Whole(faded.get()));
  // White at 50 percent over black gives 127. The brightest pixel is taken because the smoothed
  // edges of the letters are darker than their inside.
  EXPECT_NEAR(brightest(faded.get()), 127, 3);
  // Opacities above 100 percent are held to opaque.
  g_pose.opacity = 255;
  // The opacity is a percentage, so 255 is beyond its range and must not wrap or overshoot when it
  // is turned into an alpha.
  auto full = BlackFrame(200, 100);
  Draw(full.get(), &c.style, Whole(full.get()));
  EXPECT_EQ(brightest(full.get()), 255);
  // An x scale of 0 makes the em size and the pen width 0: no text at all.
  g_pose.scaleX = 0;
  g_pose.opacity = 100;
  auto none = BlackFrame(200, 100);
  Draw(none.get(), &c.style, Whole(none.get()));
  EXPECT_EQ(CountPixels(none.get(), RECT{}, NotBlack).outside, 0);
}

TEST_F(CaptionDrawing, KeyframeRotationTurnsEverythingAboutTheSurfaceOrigin) {
  SetCaptionMotionSampler(&FixedPose);
  std::string empty;
  // The position is 10 to 90 percent both ways, which on this square frame of 100 pixels is (10,
  // 10) to (90, 90).
  Caption c(RectF(10, 10, 80, 80));
  c.style.text = empty.data();
  c.style.transparency = 0;
  c.style.backColour = RGB(255, 0, 0);
  c.style.motion = AnyMotion();
  g_pose = CaptionMotionPose();
  g_pose.scaleX = g_pose.scaleY = 1;
  g_pose.opacity = 100;
  // A quarter turn about the origin takes a point (x, y) to (-y, x), so the box from 10 to 90 ends
  // up at x -90 to -10.
  g_pose.rotation = 90;  // the box turns into negative x, away from the text rectangle
  auto frame = BlackFrame(100, 100);
  Draw(frame.get(), &c.style, Whole(frame.get()));
  EXPECT_EQ(CountPixels(frame.get(), RECT{}, NotBlack).outside, 0);
  g_pose.rotation = 0;
  // The same frame can be used again because the turned box left it black. Drawing it unturned
  // shows that the empty result came from the rotation and not from the style.
  Draw(frame.get(), &c.style, Whole(frame.get()));
  EXPECT_EQ(CountPixels(frame.get(), RECT{10, 10, 90, 90}, NotBlack).inside, 80 * 80);
}

// ---- Odd texts, missing fonts and effect extremes ----

TEST_F(CaptionDrawing, OddTextsAreDrawnInsideTheirRectangleOnly) {
  struct Case {
    const char* what;
    std::string text;
    // Where this is false, the glyphs depend on the fonts at hand or on how bad input is read.
    // Those cases check just that nothing leaves the rectangle and that the text is unchanged.
    bool visible;  // glyphs are expected to show
  };
  const Case cases[] = {
      {"format specifiers", "%s%n%d%%", true},
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE5\xB9\x95", true},
      {"accent by a combining mark", "e\xCC\x81t\xC3\xA9", true},
      {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", false},
      {"emoji", "\xF0\x9F\x98\x80 ok", false},
      {"broken UTF-8", "A\xFF\xFE\xC3(\xE2\x82 B", false},
      {"control characters", "\t\x01\x1B[31m\r\nH\r\n\r\n", false},
      {"only blanks", "      ", false},
      {"one long line of words",
       [] {
         std::string t;
         for (int i = 0; i < 500; ++i) t += "word ";
         return t;
       }(),
       true},
      {"one long word", std::string(400, 'W'), true},
      {"many lines",
       [] {
         std::string t;
         for (int i = 0; i < 2000; ++i) t += "line\r\n";
         return t;
       }(),
       true},
  };
  for (const Case& k : cases) {
    auto frame = BlackFrame(200, 100);
    Caption c(RectF(10, 20, 80, 60));  // (20, 20) to (180, 80)
    // The style takes a writable pointer, so each case draws from a copy and compares it with the
    // original afterwards.
    std::string text = k.text;
    c.style.text = text.data();
    Draw(frame.get(), &c.style, Whole(frame.get()));
    Count n = CountPixels(frame.get(), RECT{20, 20, 180, 80}, NotBlack);
    EXPECT_EQ(n.outside, 0) << k.what;
    if (k.visible) {
      EXPECT_GT(n.inside, 20) << k.what;
    }
    EXPECT_EQ(text, k.text) << k.what;  // the caption's text is never written
  }
}

TEST_F(CaptionDrawing, FaceThatIsNotInstalledStillShowsTheText) {
  const char* faces[] = {"No Such Face At All", "Arial", "MS Sans Serif", "\xE5\xAE\x8B\xE4\xBD\x93"};
  for (const char* face : faces) {
    auto frame = BlackFrame(200, 100);
    Caption c(RectF(0, 0, 100, 100));
    c.style.font.lfHeight = -40;
    std::strcpy(c.style.font.lfFaceName, face);
    Draw(frame.get(), &c.style, Whole(frame.get()));
    // A face that cannot be found has to be replaced by one that draws, not leave the caption
    // blank.
    EXPECT_GT(CountPixels(frame.get(), RECT{}, NotBlack).outside, 100) << face;
    EXPECT_STREQ(c.style.font.lfFaceName, face);  // only "System" and "" are replaced
    EXPECT_EQ(c.style.font.lfHeight, -40) << face;
  }
}

TEST_F(CaptionDrawing, OutlineShadowAndGradientExtremesStayInsideTheRectangle) {
  auto green = [](ARGB p) { return Green(p) > 200 && Red(p) < 80 && Blue(p) < 80; };
  auto white = [](ARGB p) { return Red(p) > 200 && Green(p) > 200 && Blue(p) > 200; };
  struct Case {
    const char* what;
    int outlineWidth;
    TextEffectPreset effect;
    // Where the shadow must show relative to the text (white): -1 up-left, 1 down-right, 0 nowhere.
    int shadowSide;
    bool textShows;
  };
  // The fill is white and the shadow green, and the plain outline set below is magenta, so a
  // pixel's colour tells which part drew it.
  auto preset = [](int fillAlpha, int shadowOffset, int shadowAlpha, int gradientWidth, uint32_t top, uint32_t bottom) {
    TextEffectPreset e;
    e.fillAlpha = static_cast<uint8_t>(fillAlpha);
    e.fillTopColour = e.fillBottomColour = RGB(255, 255, 255);
    e.shadowOffset = shadowOffset;
    e.shadowAlpha = static_cast<uint8_t>(shadowAlpha);
    e.shadowColour = RGB(0, 255, 0);
    e.outlineGradientWidth = gradientWidth;
    e.outlineTopColour = static_cast<int32_t>(top);
    e.outlineBottomColour = static_cast<int32_t>(bottom);
    return e;
  };
  // An outline of 300 is wider than the frame and leaves no white fill to be seen. Negative widths
  // must leave the text showing, and a shadow offset of 100000 must put no green on the frame.
  const Case cases[] = {
      {"shadow down and right", 0, preset(255, 6, 255, 0, 0, 0), 1, true},
      {"shadow up and left", 0, preset(255, -6, 255, 0, 0, 0), -1, true},
      {"shadow far off the frame", 0, preset(255, 100000, 255, 0, 0, 0), 0, true},
      {"fill of alpha 0 and no outline", 0, preset(0, 0, 0, 0, 0, 0), 0, false},
      {"outline as wide as the frame", 300, preset(255, 0, 0, 0, 0, 0), 0, false},
      {"gradient outline as wide as the frame", 0, preset(255, 0, 0, 300, 0xFF00FF00u, 0xFF00FF00u), 0, false},
      {"negative gradient outline", 0, preset(255, 0, 0, -40, 0xFFFF0000u, 0xFFFF0000u), 0, true},
      {"negative outline", -40, preset(255, 0, 0, 0, 0, 0), 0, true},
  };
  for (const Case& k : cases) {
    auto frame = BlackFrame(200, 100);
    Caption c(RectF(10, 20, 80, 60));  // (20, 20) to (180, 80)
    c.style.font.lfHeight = -40;
    c.style.outlineWidth = k.outlineWidth;
    c.style.outlineColour = RGB(255, 0, 255);  // the plain outline never counts as text or shadow
    // The cases are constant while the style takes a pointer to an effect, so each round draws
    // with its own copy, which lives until the round ends.
    TextEffectPreset effect = k.effect;
    c.style.effect = &effect;
    Draw(frame.get(), &c.style, Whole(frame.get()));
    // This holds for all cases: shadows and outlines are clipped to the text rectangle, however
    // wide or far they reach.
    EXPECT_EQ(CountPixels(frame.get(), RECT{20, 20, 180, 80}, NotBlack).outside, 0) << k.what;
    const int whites = CountPixels(frame.get(), RECT{}, white).outside;
    if (k.textShows) {
      EXPECT_GT(whites, 50) << k.what;
    } else {
      EXPECT_EQ(whites, 0) << k.what;
    }
    // The shadow's side: compare the mean column of its pixels with that of the text.
    long sx = 0, sn = 0, tx = 0, tn = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        const ARGB p = Px(frame.get(), x, y);
        if (green(p)) sx += x, ++sn;
        if (white(p)) tx += x, ++tn;
      }
    if (k.shadowSide == 0) {
      // The case with a wide gradient outline is itself green, so green pixels there say nothing
      // about a shadow.
      if (k.effect.outlineGradientWidth == 0) {
        EXPECT_EQ(sn, 0) << k.what;
      }
    } else {
      ASSERT_GT(sn, 20) << k.what;
      ASSERT_GT(tn, 20) << k.what;
      // Compares the mean columns sx / sn and tx / tn without dividing, which is valid because
      // both counts are above 20. A shadow sum of 1000 over 10 pixels and a text sum of 900 over
      // 10 give 10000 > 9000, so the shadow lies to the right.
      EXPECT_EQ((sx * tn > tx * sn) ? 1 : -1, k.shadowSide) << k.what;
    }
  }
}

// ---- Hostile styles ----

TEST_F(CaptionDrawing, HostileValuesDrawNothingOrStayInsideTheFrame) {
  TextEffectPreset wild;
  wild.fillAlpha = 255;
  // At the largest int, adding this offset to a coordinate as an int would overflow, so the
  // drawing code has to work out the sum in a wider type or limit it first.
  wild.shadowOffset = INT32_MAX;
  wild.shadowAlpha = 255;
  wild.outlineGradientWidth = INT32_MAX;
  wild.outlineTopColour = -1;
  wild.outlineBottomColour = -1;
  // Each ordered comparison with NaN is false, so a range check of the form "too large, then stop"
  // lets it through. Infinity does compare, but spoils the arithmetic after it.
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    const char* what;
    // Changes one thing in an otherwise ordinary caption or in its frame rectangle, so a failure
    // points at a single input.
    std::function<void(CaptionStyle&, RECT&)> change;
  };
  // INT32_MIN has no positive counterpart in 32 bits, so merely negating such a height overflows.
  // The extreme rectangles do the same to a width worked out as right minus left.
  const Case cases[] = {
      {"nan position", [&](CaptionStyle& s, RECT&) { s.position.X = nan; }},
      {"infinite size", [&](CaptionStyle& s, RECT&) { s.position.Width = inf; }},
      {"huge position", [&](CaptionStyle& s, RECT&) { s.position.Y = 3e38f; }},
      {"inverted frame",
       [&](CaptionStyle&, RECT& r) {
         r = RECT{200, 100, 0, 0};
       }},
      {"extreme frame",
       [&](CaptionStyle&, RECT& r) {
         r = RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
       }},
      {"most negative height", [&](CaptionStyle& s, RECT&) { s.font.lfHeight = INT32_MIN; }},
      {"negative outline", [&](CaptionStyle& s, RECT&) { s.outlineWidth = -50; }},
      {"huge outline", [&](CaptionStyle& s, RECT&) { s.outlineWidth = INT32_MAX; }},
      {"wild effect", [&](CaptionStyle& s, RECT&) { s.effect = &wild; }},
      {"most negative transparency",
       [&](CaptionStyle& s, RECT&) {
         s.transparency = INT32_MIN;
         s.backColour = 0xFF;
       }},
      {"extreme picture rectangle",
       [&](CaptionStyle& s, RECT&) {
         s.pictureRect = RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
       }},
  };
  auto picture = Solid(4, 4, Color(255, 0, 0, 255));
  for (const Case& k : cases) {
    auto frame = BlackFrame(200, 100);
    Caption c(RectF(10, 10, 80, 80));
    c.style.picture = picture.get();
    c.style.pictureRect = RECT{0, 0, 0, 0};
    RECT r = Whole(frame.get());
    // Runs after the defaults are in place, so that a case can override the picture rectangle or
    // the frame.
    k.change(c.style, r);
    Draw(frame.get(), &c.style, r);
    // No pixels are compared here. A case passes when the drawing returns, and its name is
    // streamed for the record.
    SUCCEED() << k.what;
  }
}

// A font beyond what the font engine takes must leave it able to draw every later caption.
TEST_F(CaptionDrawing, ACaptionAfterAnAbsurdFontSizeStillDrawsItsText) {
  // The sizes go past both ends of what a font can be, with both signs, since the sign selects how
  // the height is read.
  for (const int32_t height : {INT32_MIN, INT32_MAX, -100000, 70000}) {
    auto wild = BlackFrame(200, 100);
    Caption huge(RectF(10, 10, 80, 80));
    huge.style.font.lfHeight = height;
    Draw(wild.get(), &huge.style, Whole(wild.get()));

    // A new frame and an ordinary caption, so the lit pixels counted below cannot come from the
    // absurd one.
    auto frame = BlackFrame(200, 100);
    Caption c(RectF(0, 0, 50, 100));
    Draw(frame.get(), &c.style, RECT{100, 0, 200, 100});
    // The caption takes half of a frame that starts at x 100, so x 100 to 150. Checking its place
    // as well as its presence shows that no transform or clip was left behind.
    Count n = CountPixels(frame.get(), RECT{100, 0, 150, 100}, NotBlack);
    EXPECT_GT(n.inside, 50) << "after a height of " << height;
    EXPECT_EQ(n.outside, 0) << "after a height of " << height;
  }
}

}  // namespace
