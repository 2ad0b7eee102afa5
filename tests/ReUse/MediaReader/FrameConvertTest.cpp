#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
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

TEST(FrameConvertTest, BlackBitmaps) {
  Gdiplus::Bitmap black(5, 3, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) black.SetPixel(x, y, Gdiplus::Color(255, 0, 0, 0));
  EXPECT_TRUE(IsBlackBitmap(&black));
  black.SetPixel(4, 2, Gdiplus::Color(255, 0, 0, 1));
  EXPECT_FALSE(IsBlackBitmap(&black));
  EXPECT_FALSE(IsBlackBitmap(nullptr));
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
