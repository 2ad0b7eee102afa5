// Pictures read and written in the colours they declare: a decoded Y'CbCr frame becomes the RGB
// colours its matrix and range stand for, through every conversion of the media layer, and a
// composed RGB picture becomes the Y'CbCr levels of the matrix and range it is to be encoded in.
// The levels expected are computed from the standards' own definitions of the matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// A matrix by the shares of red and blue in luma.
struct Matrix {
  double kr, kb;
};
constexpr Matrix kBt601{0.299, 0.114}, kBt709{0.2126, 0.0722}, kBt2020{0.2627, 0.0593};

struct Levels {
  int y, cb, cr;
};

int Clamp8(double v) { return static_cast<int>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// The 8-bit Y'CbCr levels of a colour (0xRRGGBB) in the matrix, in full or limited range.
Levels LevelsOf(uint32_t rgb, Matrix m, bool full) {
  const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
  const double y = m.kr * r + (1 - m.kr - m.kb) * g + m.kb * b;
  const double cb = (b - y) / (2 * (1 - m.kb)), cr = (r - y) / (2 * (1 - m.kr));
  if (full) return {Clamp8(255 * y), Clamp8(128 + 255 * cb), Clamp8(128 + 255 * cr)};
  return {Clamp8(16 + 219 * y), Clamp8(128 + 224 * cb), Clamp8(128 + 224 * cr)};
}

// Two colours far from grey and from the edges of the range, whose readings in the matrices differ.
constexpr uint32_t kLeftColour = 0x1EBE3C, kRightColour = 0xC828A0;
constexpr int kWidth = 32, kHeight = 16;

struct ColourCase {
  const char* name;
  AVPixelFormat format;
  AVColorSpace matrix;  // what the picture declares
  AVColorRange range;
  Matrix meant;  // what its levels stand for
  bool full;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

const ColourCase kCases[] = {
    {"Bt709", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, kBt709, false},
    {"Bt709Full", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, kBt709, true},
    {"Bt709RangeUnsaid", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_UNSPECIFIED, kBt709, false},
    {"Bt601", AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, kBt601, false},
    {"Bt601Full", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, kBt601, true},
    {"Bt601FullJpegFormat", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, kBt601, true},
    {"Bt2020", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, kBt2020, false},
    {"Bt2020Full", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_JPEG, kBt2020, true},
    {"FullRangeAlone", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, kBt601, true},
    // A picture that declares nothing is read as it always was: BT.601, in its format's range.
    {"Undeclared", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, kBt601, false},
    {"UndeclaredJpegFormat", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, kBt601, true},
};

struct Frame {
  AVFrame* f = FFCALL(av_frame_alloc)();
  explicit Frame(AVPixelFormat format) {
    f->format = format;
    f->width = kWidth;
    f->height = kHeight;
    EXPECT_GE(FFCALL(av_frame_get_buffer)(f, 0), 0);
  }
  ~Frame() { FFCALL(av_frame_free)(&f); }
  // The left half of the picture in one level set, the right half in the other.
  void Fill(const Levels& left, const Levels& right) {
    for (int r = 0; r < kHeight; r++)
      for (int x = 0; x < kWidth; x++) f->data[0][r * f->linesize[0] + x] = uint8_t(x < kWidth / 2 ? left.y : right.y);
    for (int r = 0; r < kHeight / 2; r++)
      for (int x = 0; x < kWidth / 2; x++) {
        const Levels& l = x < kWidth / 4 ? left : right;
        f->data[1][r * f->linesize[1] + x] = uint8_t(l.cb);
        f->data[2][r * f->linesize[2] + x] = uint8_t(l.cr);
      }
  }
};

// The colour at the middle of each half of a bitmap.
std::pair<uint32_t, uint32_t> HalfColours(Gdiplus::Bitmap* b) {
  const auto at = [&](int x) {
    Gdiplus::Color c;
    b->GetPixel(x, static_cast<int>(b->GetHeight()) / 2, &c);
    return c.GetValue() & 0xFFFFFFu;
  };
  const int w = static_cast<int>(b->GetWidth());
  return {at(w / 4), at(3 * w / 4)};
}

bool Near(uint32_t seen, uint32_t expected) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((seen >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 3) return false;
  return true;
}

class PictureColoursTest : public ::testing::TestWithParam<ColourCase> {};

// A decoded picture becomes the colours its levels stand for in the matrix and range it declares,
// as a bitmap of its size, scaled, and as a bitmap handle. The scaled one goes through a cache that
// has just converted a picture of the same size that declares nothing, so a cache tells pictures
// apart by their colours too.
TEST_P(PictureColoursTest, ADecodedPictureIsReadInItsColours) {
  const ColourCase& c = GetParam();
  Frame frame(c.format);
  frame.Fill(LevelsOf(kLeftColour, c.meant, c.full), LevelsOf(kRightColour, c.meant, c.full));
  frame.f->colorspace = c.matrix;
  frame.f->color_range = c.range;

  Gdiplus::Bitmap* own = nullptr;
  ASSERT_EQ(FrameToBitmap(frame.f, &own), 0);
  std::unique_ptr<Gdiplus::Bitmap> ownHolder(own);
  const auto [left, right] = HalfColours(own);
  EXPECT_TRUE(Near(left, kLeftColour)) << std::hex << left;
  EXPECT_TRUE(Near(right, kRightColour)) << std::hex << right;

  CScaleCache cache;
  Frame undeclared(c.format);
  undeclared.Fill(LevelsOf(kLeftColour, kBt601, c.full), LevelsOf(kRightColour, kBt601, c.full));
  Gdiplus::Bitmap* first = nullptr;
  ASSERT_EQ(FrameToSizedBitmap(undeclared.f, kWidth / 2, kHeight / 2, &first, &cache), 0);
  delete first;
  Gdiplus::Bitmap* scaled = nullptr;
  ASSERT_EQ(FrameToSizedBitmap(frame.f, kWidth / 2, kHeight / 2, &scaled, &cache), 0);
  std::unique_ptr<Gdiplus::Bitmap> scaledHolder(scaled);
  const auto [scaledLeft, scaledRight] = HalfColours(scaled);
  EXPECT_TRUE(Near(scaledLeft, kLeftColour)) << std::hex << scaledLeft << " scaled";
  EXPECT_TRUE(Near(scaledRight, kRightColour)) << std::hex << scaledRight << " scaled";

  HBITMAP handle = nullptr;
  ASSERT_EQ(FrameToHBitmap(frame.f, &handle), 0);
  std::unique_ptr<Gdiplus::Bitmap> fromHandle(Gdiplus::Bitmap::FromHBITMAP(handle, nullptr));
  DeleteObject(handle);
  ASSERT_TRUE(fromHandle);
  const auto [handleLeft, handleRight] = HalfColours(fromHandle.get());
  EXPECT_TRUE(Near(handleLeft, kLeftColour)) << std::hex << handleLeft << " handle";
  EXPECT_TRUE(Near(handleRight, kRightColour)) << std::hex << handleRight << " handle";
}

// A composed picture becomes the levels of the colours in the matrix and range it is to be
// encoded in, converted on one thread and shared among several.
TEST_P(PictureColoursTest, AComposedPictureIsWrittenInTheColoursGiven) {
  const ColourCase& c = GetParam();
  std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int r = 0; r < kHeight; r++)
    for (int x = 0; x < kWidth; x++) {
      const uint32_t colour = x < kWidth / 2 ? kLeftColour : kRightColour;
      uint8_t* px = &bgra[(static_cast<size_t>(r) * kWidth + x) * 4];
      px[0] = colour & 0xFF;
      px[1] = (colour >> 8) & 0xFF;
      px[2] = (colour >> 16) & 0xFF;
      px[3] = 255;
    }
  for (const int threads : {1, 3}) {
    Frame out(c.format);
    CScaleCache cache;
    cache.SetThreads(threads);
    ASSERT_EQ(BgraToPicture(bgra.data(), kWidth, kHeight, kWidth * 4, c.format, out.f->data, kWidth, kHeight,
                            out.f->linesize, &cache, PictureColours{c.matrix, c.range}),
              kHeight);
    for (const auto& [x, colour] : {std::pair{kWidth / 4, kLeftColour}, std::pair{3 * kWidth / 4, kRightColour}}) {
      const Levels expected = LevelsOf(colour, c.meant, c.full);
      const int row = kHeight / 2;
      EXPECT_NEAR(out.f->data[0][row * out.f->linesize[0] + x], expected.y, 1) << threads << " threads, x " << x;
      EXPECT_NEAR(out.f->data[1][row / 2 * out.f->linesize[1] + x / 2], expected.cb, 1) << threads << " threads";
      EXPECT_NEAR(out.f->data[2][row / 2 * out.f->linesize[2] + x / 2], expected.cr, 1) << threads << " threads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PictureColoursTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

}  // namespace
