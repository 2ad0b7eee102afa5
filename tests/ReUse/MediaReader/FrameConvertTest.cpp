#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// A frame of the format filled with one Y, U, V (or a grey for packed formats).
struct FrameHolder {
  AVFrame* f;
  FrameHolder(int w, int h, AVPixelFormat fmt) : f(FFCALL(av_frame_alloc)()) {
    f->format = fmt;
    f->width = w;
    f->height = h;
    EXPECT_GE(FFCALL(av_frame_get_buffer)(f, 0), 0);
  }
  ~FrameHolder() { FFCALL(av_frame_free)(&f); }
  void FillYuv(int y, int u, int v) {
    for (int r = 0; r < f->height; r++) memset(f->data[0] + r * f->linesize[0], y, f->width);
    for (int r = 0; r < (f->height + 1) / 2; r++) {
      memset(f->data[1] + r * f->linesize[1], u, (f->width + 1) / 2);
      memset(f->data[2] + r * f->linesize[2], v, (f->width + 1) / 2);
    }
  }
};

TEST(FrameConvertTest, TwoByTwoFrameGivesTwoByTwoBitmap) {
  FrameHolder frame(2, 2, AV_PIX_FMT_YUV420P);
  frame.FillYuv(235, 128, 128);
  Gdiplus::Bitmap* b = nullptr;
  ASSERT_EQ(FrameToBitmap(frame.f, &b), 0);
  std::unique_ptr<Gdiplus::Bitmap> bitmap(b);
  EXPECT_EQ(b->GetWidth(), 2u);
  EXPECT_EQ(b->GetHeight(), 2u);
  EXPECT_EQ(b->GetPixelFormat(), Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Color c;
  b->GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);
}

// Top and bottom halves of different brightness stay where they are, on every call.
TEST(FrameConvertTest, PictureIsUprightAndTheFrameIsNotChanged) {
  FrameHolder frame(16, 8, AV_PIX_FMT_YUV420P);
  frame.FillYuv(16, 128, 128);
  for (int r = 0; r < 4; r++) memset(frame.f->data[0] + r * frame.f->linesize[0], 235, 16);
  uint8_t* planes[3] = {frame.f->data[0], frame.f->data[1], frame.f->data[2]};
  for (int pass = 0; pass < 2; pass++) {
    Gdiplus::Bitmap* b = nullptr;
    ASSERT_EQ(FrameToBitmap(frame.f, &b), 0);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(b);
    Gdiplus::Color top, bottom;
    b->GetPixel(3, 0, &top);
    b->GetPixel(3, 7, &bottom);
    EXPECT_EQ(top.GetG(), 255);
    EXPECT_EQ(bottom.GetG(), 0);
  }
  EXPECT_EQ(frame.f->data[0], planes[0]);
  EXPECT_GT(frame.f->linesize[0], 0);
}

TEST(FrameConvertTest, FramesWithoutAPicture) {
  AVFrame* empty = FFCALL(av_frame_alloc)();
  Gdiplus::Bitmap* b = reinterpret_cast<Gdiplus::Bitmap*>(1);
  EXPECT_EQ(FrameToBitmap(empty, &b), -2);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(FrameToBitmap(nullptr, &b), -2);
  HBITMAP h = reinterpret_cast<HBITMAP>(1);
  EXPECT_EQ(FrameToHBitmap(empty, &h), -2);
  EXPECT_EQ(h, nullptr);
  // A format the scaler cannot read.
  empty->width = empty->height = 4;
  empty->format = AV_PIX_FMT_VAAPI;
  uint8_t dummy[64] = {0};
  empty->data[0] = dummy;
  EXPECT_EQ(FrameToBitmap(empty, &b), -2);
  empty->data[0] = nullptr;
  FFCALL(av_frame_free)(&empty);
}

TEST(FrameConvertTest, BgraToFrameNullSourceLeavesDestination) {
  std::vector<uint8_t> y(64, 7), u(16, 7), v(16, 7);
  uint8_t* dst[3] = {y.data(), u.data(), v.data()};
  int w = 8, h = 8;
  int strides[3] = {8, 4, 4};
  EXPECT_EQ(BgraToFrame(nullptr, 8, 8, 32, dst, &w, &h, strides), -1);
  EXPECT_EQ(y, std::vector<uint8_t>(64, 7));
  EXPECT_EQ(u, std::vector<uint8_t>(16, 7));
}

struct BgraCase {
  int srcW, srcH, dstW, dstH;
};

class BgraToFrameTest : public ::testing::TestWithParam<BgraCase> {};

// White left half, black right half: converted (and scaled) the halves stay, and nothing outside
// the planes is written.
TEST_P(BgraToFrameTest, ConvertsAndScales) {
  const BgraCase c = GetParam();
  std::vector<uint8_t> src(static_cast<size_t>(c.srcW) * 4 * c.srcH, 0);
  for (int r = 0; r < c.srcH; r++)
    for (int x = 0; x < c.srcW / 2; x++) memset(&src[(r * c.srcW + x) * 4], 255, 4);
  FrameHolder out(c.dstW, c.dstH, AV_PIX_FMT_YUV420P);
  uint8_t* dst[3] = {out.f->data[0], out.f->data[1], out.f->data[2]};
  int strides[3] = {out.f->linesize[0], out.f->linesize[1], out.f->linesize[2]};
  EXPECT_EQ(BgraToFrame(src.data(), c.srcW, c.srcH, c.srcW * 4, dst, &c.dstW, &c.dstH, strides), c.dstH);
  const int mid = c.dstH / 2;
  EXPECT_NEAR(out.f->data[0][mid * strides[0]], 235, 2);
  EXPECT_NEAR(out.f->data[0][mid * strides[0] + c.dstW - 1], 16, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BgraToFrameTest,
                         ::testing::Values(BgraCase{64, 32, 64, 32}, BgraCase{33, 17, 33, 17}, BgraCase{64, 32, 32, 16},
                                           BgraCase{20, 10, 60, 30}));

// A conversion whose rows are shared among threads writes the planes a conversion on one thread
// writes, byte for byte (a writer's output does not depend on its thread count), for pictures of
// noise at their own size and scaled, with rows of odd lengths and a stride wider than the rows.
TEST_P(BgraToFrameTest, ThreadsGiveTheSamePlanesAsOne) {
  const BgraCase c = GetParam();
  const int srcStride = c.srcW * 4 + 8;
  std::vector<uint8_t> src(static_cast<size_t>(srcStride) * c.srcH);
  uint32_t seed = 12345;
  for (uint8_t& b : src) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  auto convert = [&](int threads, FrameHolder* out) {
    CScaleCache cache;
    cache.SetThreads(threads);
    uint8_t* const dst[4] = {out->f->data[0], out->f->data[1], out->f->data[2], nullptr};
    const int strides[4] = {out->f->linesize[0], out->f->linesize[1], out->f->linesize[2], 0};
    EXPECT_EQ(
        BgraToPicture(src.data(), c.srcW, c.srcH, srcStride, AV_PIX_FMT_YUV420P, dst, c.dstW, c.dstH, strides, &cache),
        c.dstH);
  };
  FrameHolder one(c.dstW, c.dstH, AV_PIX_FMT_YUV420P), four(c.dstW, c.dstH, AV_PIX_FMT_YUV420P);
  one.FillYuv(1, 2, 3);
  four.FillYuv(4, 5, 6);
  convert(1, &one);
  convert(4, &four);
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane == 0 ? c.dstW : (c.dstW + 1) / 2;
    const int h = plane == 0 ? c.dstH : (c.dstH + 1) / 2;
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(one.f->data[plane] + y * one.f->linesize[plane],
                            four.f->data[plane] + y * four.f->linesize[plane], static_cast<size_t>(w)),
                0)
          << "plane " << plane << " row " << y;
  }
}

// A picture of one colour gives one colour in every chroma sample, the last column of a row of odd
// length too, whose pair lies past the end of the row; on one thread and on four.
TEST(FrameConvertTest, TheLastColumnOfAnOddRowKeepsItsColour) {
  for (const int threads : {1, 4}) {
    for (const int width : {33, 35, 99}) {
      const int height = 9;
      std::vector<uint8_t> src(static_cast<size_t>(width) * 4 * height);
      for (size_t i = 0; i < src.size(); i += 4) {
        src[i] = 20;       // blue
        src[i + 1] = 40;   // green
        src[i + 2] = 220;  // red
        src[i + 3] = 255;
      }
      CScaleCache cache;
      cache.SetThreads(threads);
      FrameHolder out(width, height, AV_PIX_FMT_YUV420P);
      out.FillYuv(0, 0, 0);
      uint8_t* const dst[4] = {out.f->data[0], out.f->data[1], out.f->data[2], nullptr};
      const int strides[4] = {out.f->linesize[0], out.f->linesize[1], out.f->linesize[2], 0};
      ASSERT_EQ(
          BgraToPicture(src.data(), width, height, width * 4, AV_PIX_FMT_YUV420P, dst, width, height, strides, &cache),
          height);
      for (int plane = 1; plane < 3; ++plane) {
        const uint8_t* row = out.f->data[plane];
        for (int x = 0; x < (width + 1) / 2; ++x)
          EXPECT_EQ(row[x], row[0]) << "threads " << threads << " width " << width << " plane " << plane << " x " << x;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, BgraToFrameTest,
                         ::testing::Values(BgraCase{1920, 1080, 1920, 1080}, BgraCase{322, 182, 322, 182},
                                           BgraCase{640, 360, 320, 180}));

TEST(FrameConvertTest, BlackBitmaps) {
  Gdiplus::Bitmap black(5, 3, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) black.SetPixel(x, y, Gdiplus::Color(255, 0, 0, 0));
  EXPECT_TRUE(IsBlackBitmap(&black));
  black.SetPixel(4, 2, Gdiplus::Color(255, 0, 0, 1));
  EXPECT_FALSE(IsBlackBitmap(&black));
  EXPECT_FALSE(IsBlackBitmap(nullptr));
}

// Every sample of the frame set from its component's value: luma (or red, green and blue) `y`,
// the chroma `u` and `v`, alpha opaque; 8-bit values are shifted up for deeper samples.
void FillComponents(AVFrame* f, int y, int u, int v) {
  const AVPixFmtDescriptor* d = FFCALL(av_pix_fmt_desc_get)(static_cast<AVPixelFormat>(f->format));
  ASSERT_NE(d, nullptr);
  const bool rgb = (d->flags & AV_PIX_FMT_FLAG_RGB) != 0;
  for (int c = 0; c < d->nb_components; c++) {
    const AVComponentDescriptor& comp = d->comp[c];
    const bool chroma = !rgb && (c == 1 || c == 2);
    const int w = chroma ? AV_CEIL_RSHIFT(f->width, d->log2_chroma_w) : f->width;
    const int h = chroma ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
    const int value8 = rgb ? y : c == 0 ? y : c == 1 ? u : c == 2 ? v : 255;
    const int value = comp.depth > 8 ? value8 << (comp.depth - 8) : value8;
    for (int r = 0; r < h; r++)
      for (int x = 0; x < w; x++) {
        uint8_t* at = f->data[comp.plane] + r * f->linesize[comp.plane] + x * comp.step + comp.offset;
        if (comp.depth > 8) {
          const uint16_t word = static_cast<uint16_t>(value << comp.shift);
          memcpy(at, &word, 2);
        } else {
          *at = static_cast<uint8_t>(value);
        }
      }
  }
}

struct BlackCase {
  const char* name;
  AVPixelFormat format;
  int y, u, v;
  int spot;   // luma (or grey) of the bottom right pixel; -1 for the same as the others
  int black;  // 1 or 0 when the answer is known whatever the matrix; -1 otherwise
};

class BlackFrameTest : public ::testing::TestWithParam<BlackCase> {};

// Whether a frame is black is told as the bitmap converted from it would tell: dark frames, bright
// luma with any chroma, other layouts and deeper samples.
TEST_P(BlackFrameTest, AgreesWithTheConvertedBitmap) {
  const BlackCase& c = GetParam();
  FrameHolder frame(40, 30, c.format);
  FillComponents(frame.f, c.y, c.u, c.v);
  if (c.spot >= 0) {
    const AVPixFmtDescriptor* d = FFCALL(av_pix_fmt_desc_get)(c.format);
    for (int p = 0; p < ((d->flags & AV_PIX_FMT_FLAG_RGB) ? 3 : 1); p++) {
      const AVComponentDescriptor& comp = d->comp[p];
      frame.f->data[comp.plane][29 * frame.f->linesize[comp.plane] + 39 * comp.step + comp.offset] =
          static_cast<uint8_t>(c.spot);
    }
  }
  Gdiplus::Bitmap* b = nullptr;
  ASSERT_EQ(FrameToBitmap(frame.f, &b), 0);
  std::unique_ptr<Gdiplus::Bitmap> bitmap(b);
  CScaleCache cache;
  EXPECT_EQ(IsBlackFrame(frame.f, &cache), IsBlackBitmap(b));
  EXPECT_EQ(IsBlackFrame(frame.f, nullptr), IsBlackBitmap(b));
  if (c.black >= 0) {
    EXPECT_EQ(IsBlackFrame(frame.f, nullptr), c.black == 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, BlackFrameTest,
                         ::testing::Values(BlackCase{"LimitedBlack", AV_PIX_FMT_YUV420P, 16, 128, 128, -1, 1},
                                           BlackCase{"LimitedBlackOneDarkGreyPixel", AV_PIX_FMT_YUV420P, 16, 128, 128,
                                                     20, 0},
                                           BlackCase{"BelowBlack", AV_PIX_FMT_YUV420P, 0, 128, 128, -1, 1},
                                           BlackCase{"DarkLumaStrongChroma", AV_PIX_FMT_YUV420P, 31, 0, 0, -1, -1},
                                           BlackCase{"DarkLumaOtherChroma", AV_PIX_FMT_YUV420P, 24, 255, 255, -1, -1},
                                           BlackCase{"BrightLumaLowChroma", AV_PIX_FMT_YUV420P, 32, 0, 0, -1, 0},
                                           BlackCase{"BrightLumaHighChroma", AV_PIX_FMT_YUV420P, 32, 255, 255, -1, 0},
                                           BlackCase{"BrightLumaMixedChroma", AV_PIX_FMT_YUV420P, 32, 0, 255, -1, 0},
                                           BlackCase{"BrightLumaMixedChroma2", AV_PIX_FMT_YUV420P, 32, 255, 0, -1, 0},
                                           BlackCase{"OneBrightPixel", AV_PIX_FMT_YUV420P, 16, 128, 128, 200, 0},
                                           BlackCase{"FullRangeBlack", AV_PIX_FMT_YUVJ420P, 0, 128, 128, -1, 1},
                                           BlackCase{"FullRangeBrightPixel", AV_PIX_FMT_YUVJ420P, 0, 128, 128, 40, 0},
                                           BlackCase{"Yuv444Black", AV_PIX_FMT_YUV444P, 16, 128, 128, -1, 1},
                                           BlackCase{"Nv12Black", AV_PIX_FMT_NV12, 16, 128, 128, -1, 1},
                                           BlackCase{"Nv12Bright", AV_PIX_FMT_NV12, 200, 128, 128, -1, 0},
                                           BlackCase{"GreyBlack", AV_PIX_FMT_GRAY8, 0, 0, 0, -1, 1},
                                           BlackCase{"GreyDarkPixel", AV_PIX_FMT_GRAY8, 0, 0, 0, 3, -1},
                                           BlackCase{"RgbBlack", AV_PIX_FMT_RGB24, 0, 0, 0, -1, 1},
                                           BlackCase{"RgbOneLevel", AV_PIX_FMT_RGB24, 0, 0, 0, 1, 0},
                                           BlackCase{"TenBitBlack", AV_PIX_FMT_YUV420P10LE, 16, 128, 128, -1, 1},
                                           BlackCase{"TenBitBright", AV_PIX_FMT_YUV420P10LE, 200, 128, 128, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameConvertTest, BlackTestOfFramesWithoutAPicture) {
  AVFrame* empty = FFCALL(av_frame_alloc)();
  EXPECT_FALSE(IsBlackFrame(empty, nullptr));
  EXPECT_FALSE(IsBlackFrame(nullptr, nullptr));
  FFCALL(av_frame_free)(&empty);
}

// A picture asked for at another size comes at that size from the one conversion; 0 is the frame's
// own size.
TEST(FrameConvertTest, SizedBitmaps) {
  FrameHolder frame(40, 30, AV_PIX_FMT_YUV420P);
  frame.FillYuv(235, 128, 128);
  CScaleCache cache;
  for (auto [w, h, ew, eh] : {std::tuple{60, 60, 60, 60}, {7, 3, 7, 3}, {0, 0, 40, 30}, {80, 0, 80, 30}}) {
    Gdiplus::Bitmap* b = nullptr;
    ASSERT_EQ(FrameToSizedBitmap(frame.f, w, h, &b, &cache), 0);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(b);
    EXPECT_EQ(b->GetWidth(), static_cast<UINT>(ew));
    EXPECT_EQ(b->GetHeight(), static_cast<UINT>(eh));
    Gdiplus::Color c;
    b->GetPixel(ew - 1, eh - 1, &c);
    EXPECT_EQ(c.GetA(), 255);
    EXPECT_GE(std::min({c.GetR(), c.GetG(), c.GetB()}), 250) << w << "x" << h;
  }
  Gdiplus::Bitmap* b = reinterpret_cast<Gdiplus::Bitmap*>(1);
  EXPECT_EQ(FrameToSizedBitmap(nullptr, 60, 60, &b, &cache), -2);
  EXPECT_EQ(b, nullptr);
}

// The bitmap's pixels are not cleared before the conversion: every one of them is written by it,
// whether the rows are converted in place or through the padded copy. The memory of a freed
// bitmap of the same size, filled with another colour, is what the next one most likely gets.
TEST(FrameConvertTest, EveryPixelOfTheBitmapIsWritten) {
  FrameHolder frame(40, 30, AV_PIX_FMT_YUV420P);
  frame.FillYuv(235, 128, 128);
  CScaleCache cache;
  for (auto [w, h] : {std::pair{16, 8}, {7, 3}, {40, 30}, {61, 5}}) {
    for (int pass = 0; pass < 3; pass++) {
      {
        Gdiplus::Bitmap stale(w, h, Gdiplus::PixelFormat32bppARGB);
        Gdiplus::Graphics g(&stale);
        g.Clear(Gdiplus::Color(7, 20, 40, 60));
      }
      Gdiplus::Bitmap* b = nullptr;
      ASSERT_EQ(FrameToSizedBitmap(frame.f, w, h, &b, &cache), 0);
      std::unique_ptr<Gdiplus::Bitmap> bitmap(b);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          Gdiplus::Color c;
          b->GetPixel(x, y, &c);
          ASSERT_EQ(c.GetA(), 255) << w << "x" << h << " at " << x << "," << y;
          ASSERT_GE(std::min({c.GetR(), c.GetG(), c.GetB()}), 250) << w << "x" << h << " at " << x << "," << y;
        }
    }
  }
}

// A scaling context let go by one cache serves the next cache that converts the same sizes and
// formats; one in use is never handed to another cache.
TEST(FrameConvertTest, ScalersLetGoServeTheNextCache) {
  SwsContext* first = nullptr;
  {
    CScaleCache a;
    first = a.Get(64, 48, AV_PIX_FMT_YUV420P, 60, 60, AV_PIX_FMT_BGRA);
    ASSERT_NE(first, nullptr);
  }
  CScaleCache b;
  EXPECT_EQ(b.Get(64, 48, AV_PIX_FMT_YUV420P, 60, 60, AV_PIX_FMT_BGRA), first);
  CScaleCache c;
  SwsContext* second = c.Get(64, 48, AV_PIX_FMT_YUV420P, 60, 60, AV_PIX_FMT_BGRA);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Another conversion takes another context; the cache keeps the one it has while it converts.
  EXPECT_NE(b.Get(64, 48, AV_PIX_FMT_YUV420P, 30, 30, AV_PIX_FMT_BGRA), first);
  EXPECT_EQ(c.Get(64, 48, AV_PIX_FMT_YUV420P, 60, 60, AV_PIX_FMT_BGRA), second);
}

TEST(FrameConvertTest, ScaleFrameToBgra) {
  FrameHolder frame(8, 8, AV_PIX_FMT_YUV420P);
  frame.FillYuv(235, 128, 128);
  std::vector<uint8_t> out(13 * 4 * 5, 0);
  uint8_t* dst[3] = {out.data(), nullptr, nullptr};
  int w = 13, h = 5;
  int dstStrides[3] = {13 * 4, 0, 0};
  uint8_t* src[3] = {frame.f->data[0], frame.f->data[1], frame.f->data[2]};
  int srcStrides[3] = {frame.f->linesize[0], frame.f->linesize[1], frame.f->linesize[2]};
  EXPECT_EQ(ScaleFrameToBgra(src, 8, 8, srcStrides, dst, &w, &h, dstStrides), 0);
  EXPECT_EQ(out[(2 * 13 + 6) * 4 + 1], 255);
  EXPECT_EQ(ScaleFrameToBgra(nullptr, 8, 8, srcStrides, dst, &w, &h, dstStrides), -1);
}

}  // namespace
