/*
 * Checks CxImageManager by running its numbered commands on small generated pictures. A test puts
 * a picture into m_image, fills m_settings, picks the command and calls ApplyCommand, which
 * returns 1 when the picture was processed and 0 when nothing was done; the result is then read
 * back from m_image. The large table compares each command with the direct CxImage call on a copy
 * of the same picture. The other tests cover refused input, the points carried along with a turn,
 * bitmap handles, palettes, the canvas and the selection.
 */
#include "Montaro/Render/xImageManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/imaging/ImagingTestSupport.h"

namespace {

// A manager holding a copy of `img`.
void Load(CxImageManager& m, const CxImage& img) {
  // The picture already held is deleted first, so a manager can be loaded repeatedly without a
  // leak. Settings, points and command stay as they are.
  delete m.m_image;
  m.m_image = new CxImage(img);
}

// The depth is compared separately because SamePixels looks at colours and also holds between a
// 4-bit and a 24-bit picture.
bool SameImage(const CxImage& a, const CxImage& b) { return a.GetBpp() == b.GetBpp() && SamePixels(a, b); }

// One row of the command table: the id given to the manager, the settings it needs, and the direct
// library call that must give the same picture.
struct CommandCase {
  int id;
  std::function<void(CxImageSettings&)> settings;
  // Works on its own copy of the source and returns whether the library call succeeded.
  std::function<bool(CxImage&)> op;
};

// For commands that run with fixed arguments or with the default settings.
void None(CxImageSettings&) {}

}  // namespace

// Each command reaches its kit operation with its arguments.
TEST(CxImageManager, EveryCommandRunsItsOperation) {
  // Each kernel goes with the divisor and offset in its table row. The weights of emboss and edges
  // sum to 0, so a flat area comes out as the bare offset, 127 or 255. Box, soften and sharpen sum
  // to 9, 16 and 7, the same as their divisors, so a flat area keeps its level.
  const long emboss[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};
  const long box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const long soften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
  const long sharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
  const long edges[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  const long custom3[9] = {0, 1, 0, 1, 2, 1, 0, 1, 0};
  long custom5[25];
  // The weights sum to 24 and the divisor used below is 20, so this kernel brightens as well as
  // blurs.
  for (int i = 0; i < 25; ++i) custom5[i] = i % 3;
  const CommandCase cases[] = {
      {32774, None, [](CxImage& i) { return i.Mirror(false, true); }},
      {32775, None, [](CxImage& i) { return i.Flip(false, true); }},
      {32777, None, [](CxImage& i) { return i.Negative(); }},
      {32778, None, [](CxImage& i) { return i.GrayScale(); }},
      {32779,
       [](CxImageSettings& s) {
         // Interpolation 2 selects bicubic, and edge mode 1 fills the uncovered corners with
         // opaque black.
         s.rotateAngle = 33;
         s.rotateInterpolation = 2;
         s.rotateEdgeMode = 1;
       },
       [](CxImage& i) {
         const RGBQUAD black{0, 0, 0, 255};
         return i.Rotate2(33, IM_BICUBIC, OM_BACKGROUND, &black, true, false);
       }},
      {32779,
       [](CxImageSettings& s) {
         // Edge mode 4 repeats the picture, so no fill colour is passed; rotateKeepSize becomes
         // the last argument.
         s.rotateAngle = 20;
         s.rotateInterpolation = 4;
         s.rotateEdgeMode = 4;
         s.rotateKeepSize = TRUE;
       },
       [](CxImage& i) { return i.Rotate2(20, IM_BSPLINE, OM_REPEAT, nullptr, true, true); }},
      {32779,
       [](CxImageSettings& s) {
         // Edge mode 0 also fills with a background, but takes its colour from pixel (0, 0) of the
         // picture before the turn.
         s.rotateAngle = 10;
         s.rotateInterpolation = 6;
         s.rotateEdgeMode = 0;
       },
       [](CxImage& i) {
         const RGBQUAD c = i.GetPixelColor(0, 0);
         return i.Rotate2(10, IM_HERMITE, OM_BACKGROUND, &c, true, false);
       }},
      {32794,
       [](CxImageSettings& s) {
         // The first two resize modes are numbered the other way round from Resample's own
         // argument: setting 0 passes 1, and setting 1 passes 0.
         s.resizeWidth = 30;
         s.resizeHeight = 9;
         s.resizeMode = 0;
       },
       [](CxImage& i) { return i.Resample(30, 9, 1); }},
      {32794,
       [](CxImageSettings& s) {
         s.resizeWidth = 30;
         s.resizeHeight = 9;
         s.resizeMode = 1;
       },
       [](CxImage& i) { return i.Resample(30, 9, 0); }},
      {32794,
       [](CxImageSettings& s) {
         // Mode 2 depends on the target size. 10 x 8 is smaller than the 24 x 18 source in both
         // directions, so QIShrink runs.
         s.resizeWidth = 10;
         s.resizeHeight = 8;
         s.resizeMode = 2;
       },
       [](CxImage& i) { return i.QIShrink(10, 8); }},
      {32794,
       [](CxImageSettings& s) {
         // The same mode with a width of 30, above the source's 24, uses bilinear Resample2
         // although the height still shrinks.
         s.resizeWidth = 30;
         s.resizeHeight = 8;
         s.resizeMode = 2;
       },
       [](CxImage& i) { return i.Resample2(30, 8, IM_BILINEAR, OM_REPEAT); }},
      {32794,
       [](CxImageSettings& s) {
         s.resizeWidth = 31;
         s.resizeHeight = 21;
         s.resizeMode = 5;
       },
       [](CxImage& i) { return i.Resample2(31, 21, IM_BSPLINE, OM_REPEAT); }},
      {32796, [](CxImageSettings& s) { s.increaseDepth = 24; }, [](CxImage& i) { return i.IncreaseBpp(24); }},
      {32798, [](CxImageSettings& s) { s.ditherMethod = 1; }, [](CxImage& i) { return i.Dither(1); }},
      {32799, [](CxImageSettings& s) { s.thresholdLevel = 90; }, [](CxImage& i) { return i.Threshold(90); }},
      {32799,
       [](CxImageSettings& s) {
         // Mode 1 switches from Threshold, which the row before expects, to Threshold2 with white
         // as its colour.
         s.thresholdLevel = 90;
         s.thresholdMode = 1;
       },
       [](CxImage& i) {
         return i.Threshold2(90, true, RGBQUAD{255, 255, 255, 0}, true);
       }},
      {32808,
       [](CxImageSettings& s) {
         // colorMode picks one of three operations: 1 colorizes, 2 solarizes, and the default
         // shifts the channels. The blend is a percentage, so 50 arrives as 0.5.
         s.colorMode = 1;
         s.colorizeHue = 30;
         s.colorizeSaturation = 90;
         s.colorizeBlend = 50;
       },
       [](CxImage& i) { return i.Colorize(30, 90, 0.5f); }},
      {32808,
       [](CxImageSettings& s) {
         s.colorMode = 2;
         s.solarizeLevel = 100;
         s.solarizeLinked = 1;
       },
       [](CxImage& i) { return i.Solarize(100, true); }},
      {32808,
       [](CxImageSettings& s) {
         s.shiftRed = 5;
         s.shiftGreen = -9;
         s.shiftBlue = 40;
       },
       [](CxImage& i) { return i.ShiftRGB(5, -9, 40); }},
      {32809, None, [](CxImage& i) { return i.Light(10); }},
      {32810, None, [](CxImage& i) { return i.Light(-10); }},
      {32811, None, [](CxImage& i) { return i.Light(0, 10); }},
      {32900, None, [](CxImage& i) { return i.Light(0, -10); }},
      {32812, None, [&](CxImage& i) { return i.Filter(emboss, 3, -1, 127); }},
      {32813, None, [&](CxImage& i) { return i.Filter(box, 3, 9, 0); }},
      {32814, None, [&](CxImage& i) { return i.Filter(soften, 3, 16, 0); }},
      {32815, None, [&](CxImage& i) { return i.Filter(sharpen, 3, 7, 0); }},
      {32816, None, [&](CxImage& i) { return i.Filter(edges, 3, -1, 255); }},
      {32817, None, [](CxImage& i) { return i.Erode(3); }},
      {32818, None, [](CxImage& i) { return i.Dilate(3); }},
      {32855, None, [](CxImage& i) { return i.RotateLeft(); }},
      {32856, None, [](CxImage& i) { return i.RotateRight(); }},
      {32863, [](CxImageSettings& s) { s.gamma = 1.8f; }, [](CxImage& i) { return i.Gamma(1.8f); }},
      {32863,
       [](CxImageSettings& s) {
         // With this flag set the three channel values are used in place of the single gamma.
         s.gammaPerChannel = 1;
         s.gammaRed = 0.5f;
         s.gammaGreen = 1;
         s.gammaBlue = 2;
       },
       [](CxImage& i) { return i.GammaRGB(0.5f, 1, 2); }},
      {32864, None, [](CxImage& i) { return i.Median(3); }},
      {32865, None, [](CxImage& i) { return i.Noise(25); }},
      {32889, None, [](CxImage& i) { return i.HistogramStretch(0, 0); }},
      {32890, None, [](CxImage& i) { return i.HistogramEqualize(); }},
      {32891, None, [](CxImage& i) { return i.HistogramNormalize(); }},
      {32894, None, [](CxImage& i) { return i.HistogramLog(); }},
      {32895, None, [](CxImage& i) { return i.HistogramRoot(); }},
      {32896, None, [](CxImage& i) { return i.GaussianBlur(1); }},
      {32897, None, [](CxImage& i) { return i.GaussianBlur(2); }},
      {32898, None, [](CxImage& i) { return i.Contour(); }},
      {32901, None, [](CxImage& i) { return i.Jitter(2); }},
      {32904, None, [](CxImage& i) { return i.CircleTransform(1, 0, 100); }},
      {32905, None, [](CxImage& i) { return i.CircleTransform(0, 0, 100); }},
      {32906, None, [](CxImage& i) { return i.CircleTransform(2, 0, 100); }},
      {32907, None, [](CxImage& i) { return i.CircleTransform(3, 0, 100); }},
      {32909, None, [](CxImage& i) { return i.CircleTransform(4, 0, 1); }},
      {32911, None, [](CxImage& i) { return i.HistogramStretch(1, 0); }},
      {32912, None, [](CxImage& i) { return i.HistogramStretch(2, 0); }},
      {32914, None, [](CxImage& i) { return i.Edge(2); }},
      {32915,
       [](CxImageSettings& s) {
         s.skewGainX = 0.2f;
         s.skewGainY = -0.1f;
         s.skewPivotX = 3;
         s.skewPivotY = 4;
         s.skewInterpolation = 1;
       },
       [](CxImage& i) { return i.Skew(0.2f, -0.1f, 3, 4, true); }},
      {32932, None, [](CxImage& i) { return i.UnsharpMask(5, 0.5f, 0); }},
      {32933, None, [](CxImage& i) { return i.TextBlur(100, 2, 3, true, true); }},
      {32934, None, [](CxImage& i) { return i.RedEyeRemove(0.8f); }},
      {32935, None, [](CxImage& i) { return i.GaussianBlur(1); }},  // without a selection
      {32936, None, [](CxImage& i) { return i.SelectiveBlur(1, 25); }},
      {32948,
       [&](CxImageSettings& s) {
         // kernelSize decides which array is read, kernel3 or kernel5. The settings hold int
         // weights while Filter takes long, hence the conversion.
         s.kernelSize = 3;
         for (int k = 0; k < 9; ++k) s.kernel3[k] = int(custom3[k]);
         s.kernelDivisor = 6;
         s.kernelOffset = 3;
       },
       [&](CxImage& i) { return i.Filter(custom3, 3, 6, 3); }},
      {32948,
       [&](CxImageSettings& s) {
         s.kernelSize = 5;
         for (int k = 0; k < 25; ++k) s.kernel5[k] = int(custom5[k]);
         // The offset is left at its default, which the expected call shows to be 0.
         s.kernelDivisor = 20;
       },
       [&](CxImage& i) { return i.Filter(custom5, 5, 20, 0); }},
      {32999, None, [](CxImage& i) { return i.Saturate(25, 1); }},
      {33000, None, [](CxImage& i) { return i.Saturate(25, 2); }},
      {33001, None, [](CxImage& i) { return i.Saturate(-20, 2); }},
      {33020, None, [](CxImage& i) { return i.HistogramStretch(0, 0.005); }},
      {33021, None, [](CxImage& i) { return i.HistogramStretch(1, 0.005); }},
      {33022, None, [](CxImage& i) { return i.HistogramStretch(2, 0.005); }},
      {33026, None, [](CxImage& i) { return i.AdaptiveThreshold(0, 64, nullptr, 0, 0.5f); }},
      {33035, None,
       [](CxImage& i) {
         return i.Trace(RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 0, 0});
       }},
  };
  const CxImage src = MakeImage(24, 18, [](int x, int y) {
    // Levels kept within 20..219 so that the stretches have room; one black pixel for the trace.
    return (x == 5 && y == 5)
               ? Rgb(0, 0, 0)
               : Rgb(20 + (x * 37 + y * 11) % 200, 20 + (x * 5 + y * 53) % 200, 20 + (x * y * 7 + 3) % 200);
  });
  // Every case gets a fresh manager and a fresh copy of the source, so no settings or pixels carry
  // over from one command to the next.
  for (const CommandCase& c : cases) {
    CxImageManager m;
    Load(m, src);
    c.settings(m.m_settings);
    m.SetCommand(c.id);
    // Noise and jitter draw from rand(), so the generator is seeded alike before the command and
    // before the direct call; without this the two pictures would differ.
    std::srand(11);
    EXPECT_EQ(m.ApplyCommand(0), 1) << c.id;
    CxImage expected(src);
    std::srand(11);
    ASSERT_TRUE(c.op(expected)) << c.id;
    EXPECT_TRUE(SameImage(*m.m_image, expected)) << c.id;
    // Raising a 24-bit picture to 24 bits and tracing in the colour of the outline change nothing.
    if (c.id != 32796 && c.id != 33035) {
      // Guards against a case that passes only because the command and the direct call both left
      // the picture alone.
      EXPECT_FALSE(SameImage(*m.m_image, src)) << c.id << " changed nothing";
    }
  }
}

TEST(CxImageManager, IdsThatAreNotCommandsChangeNothing) {
  const CxImage src = Pattern(8, 6);
  // Covers zero, a negative id, gaps between valid commands, and ids beyond the last one in the
  // table above.
  for (int id : {0, -1, 32776, 32797, 32800, 32902, 32908, 33036, 40000}) {
    CxImageManager m;
    Load(m, src);
    m.SetCommand(id);
    EXPECT_EQ(m.ApplyCommand(0), 0) << id;
    // The sizes must match before memcmp, which reads src.GetSize() bytes from both blocks.
    ASSERT_EQ(m.m_image->GetSize(), src.GetSize());
    // Comparing the whole DIB covers the header and any palette as well as the pixels. The cast is
    // needed because src is const and GetDIB is called on a non-const image.
    EXPECT_EQ(std::memcmp(m.m_image->GetDIB(), const_cast<CxImage&>(src).GetDIB(), src.GetSize()), 0) << id;
  }
}

TEST(CxImageManager, ModesOutOfRangeChangeNothing) {
  const CxImage src = Pattern(8, 6);
  // Each entry has one value out of range and is otherwise usable, so that value alone must stop
  // the command: interpolation 7, edge mode -1, resize mode 8, and a width of 0.
  const std::function<void(CxImageSettings&)> settings[] = {
      [](CxImageSettings& s) {
        s.rotateAngle = 10;
        s.rotateInterpolation = 7;
      },
      [](CxImageSettings& s) {
        s.rotateAngle = 10;
        s.rotateEdgeMode = -1;
      },
      [](CxImageSettings& s) {
        s.resizeWidth = 4;
        s.resizeHeight = 4;
        s.resizeMode = 8;
      },
      [](CxImageSettings& s) {
        s.resizeWidth = 0;
        s.resizeHeight = 4;
        s.resizeMode = 1;
      },
  };
  // Runs parallel to the settings array: entry k is the command that reads settings[k].
  const int ids[] = {32779, 32779, 32794, 32794};
  for (int k = 0; k < 4; ++k) {
    CxImageManager m;
    Load(m, src);
    settings[k](m.m_settings);
    m.SetCommand(ids[k]);
    EXPECT_EQ(m.ApplyCommand(0), 0) << k;
    EXPECT_TRUE(SameImage(*m.m_image, src)) << k;
  }
}

TEST(CxImageManager, WithoutAnImageNothingHappens) {
  // A new manager holds no picture, so commands, conversion to a bitmap and row access all have to
  // cope with that.
  CxImageManager m;
  m.SetCommand(32906);
  EXPECT_EQ(m.ApplyCommand(0), 0);
  EXPECT_EQ(m.ToHBITMAP(nullptr, FALSE), nullptr);
  EXPECT_EQ(m.GetRow(0), nullptr);
  EXPECT_FALSE(m.CreateFromHBITMAP(nullptr));
  // The failed load leaves the manager as it was, still without a picture.
  EXPECT_EQ(m.ApplyCommand(0), 0);
}

TEST(CxImageManager, QuarterTurnsCarryThePoints) {
  CxImageManager m;
  Load(m, Pattern(3, 2));
  // The points are opposite corners of the 3 x 2 picture. Turned left, (0, 0) goes to (0, 3 - 0 -
  // 1) = (0, 2) and (2, 1) goes to (1, 3 - 2 - 1) = (1, 0).
  m.m_points = {POINT{0, 0}, POINT{2, 1}};
  m.SetCommand(32855);
  ASSERT_EQ(m.ApplyCommand(0), 1);
  // Left: (x, y) -> (y, H - x - 1) with H = 3, the turned height.
  EXPECT_EQ(m.m_points[0].x, 0);
  EXPECT_EQ(m.m_points[0].y, 2);
  EXPECT_EQ(m.m_points[1].x, 1);
  EXPECT_EQ(m.m_points[1].y, 0);
  // This turn starts from the moved points: (0, 2) becomes (3 - 2 - 1, 0) = (0, 0), and (1, 0)
  // becomes (3 - 0 - 1, 1) = (2, 1).
  m.SetCommand(32856);
  ASSERT_EQ(m.ApplyCommand(0), 1);
  // Right: (x, y) -> (W - y - 1, x) with W = 3: back where they were.
  EXPECT_EQ(m.m_points[0].x, 0);
  EXPECT_EQ(m.m_points[0].y, 0);
  EXPECT_EQ(m.m_points[1].x, 2);
  EXPECT_EQ(m.m_points[1].y, 1);
  EXPECT_TRUE(SameImage(*m.m_image, Pattern(3, 2)));
}

// The twist on a 640 x 360 frame loaded from a bitmap handle: only the kit's pixel (0, 0) (the
// bitmap's bottom-left corner) lies at distance R = 367 or more and keeps its colour; pixels whose
// twisted source falls outside take that colour.
TEST(CxImageManager, TwistOfAFrameByBitmapHandle) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 640;
  // A negative height stores the top row first, whereas the kit counts rows from the bottom. Kit
  // row y is therefore row 359 - y in this buffer.
  bmi.bmiHeader.biHeight = -360;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP frame = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(frame, nullptr);
  auto* px = static_cast<DWORD*>(bits);
  // Only the blue byte varies, from 0x80 to 0xBF. As 640 is a multiple of 64 it depends on the
  // column alone, so all rows are alike and none of these pixels is red.
  for (int i = 0; i < 640 * 360; ++i) px[i] = 0x00808080u | DWORD(i & 0x3F);
  // This corner lies 320 columns and 180 rows from the centre (320, 180), a distance of about
  // 367.2. The next farthest corner reaches only about 366.7, just inside R.
  px[359 * 640] = 0x00FF0000u;  // bottom-left: red
  CxImageManager m;
  ASSERT_TRUE(m.CreateFromHBITMAP(&frame));
  // The command is written straight into the field here, without SetCommand.
  m.m_command = 32906;
  m.ApplyCommand(0);
  HBITMAP out = m.ToHBITMAP(nullptr, FALSE);
  ASSERT_NE(out, nullptr);
  std::vector<DWORD> result(640 * 360);
  HDC dc = CreateCompatibleDC(nullptr);
  // bmi still has its negative height, so the rows come back top first and result can be indexed
  // like px. The return value is the number of rows copied.
  ASSERT_EQ(GetDIBits(dc, out, 0, 360, result.data(), &bmi, DIB_RGB_COLORS), 360);
  DeleteDC(dc);
  // The mask drops the fourth byte, which carries no colour in a 32-bit DIB.
  EXPECT_EQ(result[359 * 640] & 0xFFFFFF, 0x00FF0000u);
  // The top-right corner (kit pixel (639, 359)) twists to a source below the frame.
  EXPECT_EQ(result[639] & 0xFFFFFF, 0x00FF0000u);
  // The centre stays.
  EXPECT_EQ(result[180 * 640 + 320] & 0xFFFFFF, px[179 * 640 + 320]);
  // px points into memory owned by frame, so frame has to outlive the last comparison above.
  DeleteObject(out);
  DeleteObject(frame);
}

TEST(CxImageManager, DepthReductionWithAnOctreePalette) {
  // Five colours fit both a 16-entry and a 256-entry palette, so the reduction must reproduce
  // every pixel exactly.
  const RGBQUAD colours[5] = {Rgb(250, 0, 0), Rgb(0, 120, 0), Rgb(10, 20, 30), Rgb(255, 255, 255), Rgb(0, 0, 0)};
  const CxImage src = MakeImage(12, 9, [&](int x, int y) { return colours[(x + 2 * y) % 5]; });
  for (BYTE depth : {BYTE(4), BYTE(8)}) {
    CxImageManager m;
    Load(m, src);
    // This colour does not occur in the picture. After the reduction the transparent index must
    // point to the closest palette entry, (0, 120, 0).
    m.m_image->SetTransColor(Rgb(0, 118, 2));
    m.m_settings.reduceDepth = depth;
    m.m_settings.reducePaletteMethod = 1;
    m.m_settings.reduceColorCount = 16;
    m.SetCommand(32795);
    ASSERT_EQ(m.ApplyCommand(0), 1) << int(depth);
    EXPECT_EQ(m.m_image->GetBpp(), depth);
    EXPECT_TRUE(SamePixels(*m.m_image, src)) << int(depth);
    EXPECT_FALSE(m.m_image->AlphaPaletteIsEnabled());
    EXPECT_TRUE(SameRgb(m.m_image->GetPaletteColor(BYTE(m.m_image->GetTransIndex())), Rgb(0, 120, 0)));
  }
  // Counts beyond the palette buffers are cut to them.
  for (int count : {17, 100000, -5}) {
    // A 4-bit palette has 16 entries, so 17 is one too many, and -5 is out of range at the other
    // end. Each count must still give a 4-bit picture.
    CxImageManager m;
    Load(m, Pattern(20, 20));
    m.m_settings.reduceDepth = 4;
    m.m_settings.reducePaletteMethod = 1;
    m.m_settings.reduceColorCount = count;
    m.SetCommand(32795);
    EXPECT_EQ(m.ApplyCommand(0), 1) << count;
    EXPECT_EQ(m.m_image->GetBpp(), 4);
  }
}

TEST(CxImageManager, CanvasExpansion) {
  const CxImage src = Pattern(6, 4);
  CxImageManager m;
  Load(m, src);
  // Growing 6 x 4 to 11 x 7 adds 5 columns and 3 rows. Halving 5 gives the 2 columns on the left,
  // so source pixel (0, 0) lands on (2, 3) and (5, 3) on (7, 6).
  m.m_settings.canvasWidth = 11;
  m.m_settings.canvasHeight = 7;
  m.m_settings.canvasCentreH = 1;
  m.m_settings.canvasColor = RGB(1, 2, 3);
  m.SetCommand(32993);
  ASSERT_EQ(m.ApplyCommand(0), 1);
  EXPECT_EQ(m.m_image->GetWidth(), 11u);
  EXPECT_EQ(m.m_image->GetHeight(), 7u);
  // Horizontally centred: 2 columns left, 3 right; not centred vertically: all 3 rows at the bottom.
  EXPECT_TRUE(SameRgb(m.m_image->GetPixelColor(2, 3), src.GetPixelColor(0, 0)));
  EXPECT_TRUE(SameRgb(m.m_image->GetPixelColor(1, 3), Rgb(1, 2, 3)));
  EXPECT_TRUE(SameRgb(m.m_image->GetPixelColor(7, 6), src.GetPixelColor(5, 3)));

  CxImageManager e;
  Load(e, src);
  e.m_image->SetTransColor(Rgb(9, 8, 7));
  // In this mode the margins are given instead of a final size: 6 + 1 = 7 columns and 4 + 2 = 6
  // rows.
  e.m_settings.canvasExplicit = 1;
  e.m_settings.canvasLeft = 1;
  e.m_settings.canvasTop = 2;
  e.m_settings.canvasUseTransparent = 1;
  e.SetCommand(32993);
  ASSERT_EQ(e.ApplyCommand(0), 1);
  EXPECT_EQ(e.m_image->GetWidth(), 7u);
  EXPECT_EQ(e.m_image->GetHeight(), 6u);
  // Rows count from the bottom, so (0, 5) is the new top-left corner. It shows the transparent
  // colour because canvasUseTransparent is set.
  EXPECT_TRUE(SameRgb(e.m_image->GetPixelColor(0, 5), Rgb(9, 8, 7)));

  CxImageManager smaller;  // a canvas smaller than the picture changes nothing
  Load(smaller, src);
  smaller.m_settings.canvasWidth = 2;
  smaller.m_settings.canvasHeight = 2;
  smaller.SetCommand(32993);
  EXPECT_EQ(smaller.ApplyCommand(0), 0);
  EXPECT_TRUE(SameImage(*smaller.m_image, src));
}

TEST(CxImageManager, AutomaticSaturation) {
  // U and V of a grey-blue picture lie close to 128: the factor is large and saturation rises.
  const CxImage src = MakeImage(8, 8, [](int x, int) { return Rgb(100, 100, 110 + x); });
  for (int id : {33009, 33010}) {
    CxImageManager m;
    Load(m, src);
    m.SetCommand(id);
    ASSERT_EQ(m.ApplyCommand(0), 1);
    const RGBQUAD c = m.m_image->GetPixelColor(7, 0);
    // Column 7 starts with blue 117 and red 100, a gap of 17, so a wider gap means higher
    // saturation.
    EXPECT_GT(c.rgbBlue - c.rgbRed, 17) << id;
  }
}

TEST(CxImageManager, SoftSelectionBorderBlursInsideTheEdgeBandOnly) {
  CxImageManager m;
  Load(m, Pattern(16, 16));
  // An 8-bit mask the size of the picture: 255 selects a pixel, 0 leaves it out. Columns and rows
  // 4 to 11 are selected.
  CxImage mask(16, 16, 8);
  for (long y = 4; y < 12; ++y)
    for (long x = 4; x < 12; ++x) mask.SetPixelIndex(x, y, 255);
  ASSERT_TRUE(m.m_image->SelectionSet(mask));
  // The command table runs this id without a selection, where it equals GaussianBlur(1); with one,
  // the pixels at the selection's edge are treated differently.
  m.SetCommand(32935);
  ASSERT_EQ(m.ApplyCommand(0), 1);
  // The selection is the original one again.
  CxImage back;
  ASSERT_TRUE(m.m_image->SelectionGetMask(back));
  EXPECT_EQ(back.GetPixelIndex(5, 5), 255);
  EXPECT_EQ(back.GetPixelIndex(0, 0), 0);
  // Pixels on the band around the selection's edge are untouched; the others are blurred.
  EXPECT_TRUE(SameRgb(m.m_image->GetPixelColor(4, 8), Pattern(16, 16).GetPixelColor(4, 8)));
  // (8, 8) lies four columns inside the selection and must change, while (4, 8) above is in its
  // first column and must not.
  EXPECT_FALSE(SameRgb(m.m_image->GetPixelColor(8, 8), Pattern(16, 16).GetPixelColor(8, 8)));
}
