// Pictures turned as their file's display matrix says: the turn read from a matrix, the pixels
// turned, the frame conversions, and the reader on clips written with a display rotation.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulFFMpeg/PictureTurn.h"
#include "TestSupport.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/Quarters.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/frame.h>
}

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

// The turn of a matrix made as libavutil makes it: a turn clockwise by `clockwise` degrees, then
// mirrored left to right when `mirror` is set.
PictureTurn TurnOf(double clockwise, bool mirror) {
  int32_t m[9];
  FFCALL(av_display_rotation_set)(m, clockwise);
  if (mirror) FFCALL(av_display_matrix_flip)(m, 1, 0);
  return PictureTurnOfMatrix(m, FFCALL(av_display_rotation_get)(m));
}

// A 3 x 2 picture whose pixels are numbered 0 1 2 / 3 4 5, turned; the numbers row by row.
std::vector<std::vector<uint32_t>> TurnedNumbers(const PictureTurn& turn) {
  const uint32_t stored[6] = {0, 1, 2, 3, 4, 5};
  const int w = turn.ShownWidth(3, 2), h = turn.ShownHeight(3, 2);
  std::vector<uint32_t> shown(static_cast<size_t>(w * h), 99);
  TurnPixels(reinterpret_cast<const uint8_t*>(stored), 3 * 4, 3, 2, turn, reinterpret_cast<uint8_t*>(shown.data()),
             w * 4);
  std::vector<std::vector<uint32_t>> rows;
  for (int y = 0; y < h; ++y) rows.emplace_back(shown.begin() + y * w, shown.begin() + (y + 1) * w);
  return rows;
}

struct TurnCase {
  double clockwise;
  bool mirror;
  std::vector<std::vector<uint32_t>> shown;  // the numbered picture as it is shown
  int degrees;                               // the turn as it is told
  bool mirrored;
};

class PictureTurnTest : public ::testing::TestWithParam<TurnCase> {};

// What a clockwise quarter turn does to a picture is what anyone sees on a screen: the left column
// read upwards becomes the top row.
TEST_P(PictureTurnTest, EveryQuarterTurnAndMirrorMovesThePixelsAsShown) {
  const TurnCase& c = GetParam();
  const PictureTurn turn = TurnOf(c.clockwise, c.mirror);
  EXPECT_EQ(TurnedNumbers(turn), c.shown);
  EXPECT_EQ(turn.ClockwiseDegrees(), c.degrees);
  EXPECT_EQ(turn.Mirrored(), c.mirrored);
  EXPECT_EQ(turn.IsNone(), c.degrees == 0 && !c.mirrored);
}

INSTANTIATE_TEST_SUITE_P(Matrices, PictureTurnTest,
                         ::testing::Values(TurnCase{0, false, {{0, 1, 2}, {3, 4, 5}}, 0, false},
                                           TurnCase{90, false, {{3, 0}, {4, 1}, {5, 2}}, 90, false},
                                           TurnCase{180, false, {{5, 4, 3}, {2, 1, 0}}, 180, false},
                                           TurnCase{270, false, {{2, 5}, {1, 4}, {0, 3}}, 270, false},
                                           TurnCase{-90, false, {{2, 5}, {1, 4}, {0, 3}}, 270, false},
                                           TurnCase{0, true, {{2, 1, 0}, {5, 4, 3}}, 0, true},
                                           // Turned, then mirrored: the picture's rows become its columns.
                                           TurnCase{90, true, {{0, 3}, {1, 4}, {2, 5}}, 270, true},
                                           TurnCase{180, true, {{3, 4, 5}, {0, 1, 2}}, 180, true},
                                           TurnCase{270, true, {{5, 2}, {4, 1}, {3, 0}}, 90, true}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                           return "Turn" + std::to_string(info.index) + (info.param.mirror ? "Mirrored" : "");
                         });

// A photo's orientation entry names the same eight turns: where the stored picture's first row and
// first column are shown.
struct OrientationCase {
  int orientation;
  std::vector<std::vector<uint32_t>> shown;  // the numbered picture as it is shown
  double clockwise;                          // the same turn as a display matrix makes it
  bool mirror;
};

class PictureOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(PictureOrientationTest, EachOrientationEntryTurnsThePixelsAsPhotoViewersShowThem) {
  const OrientationCase& c = GetParam();
  const PictureTurn turn = PictureTurnOfOrientation(c.orientation);
  EXPECT_EQ(TurnedNumbers(turn), c.shown);
  EXPECT_EQ(turn, TurnOf(c.clockwise, c.mirror));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PictureOrientationTest,
    ::testing::Values(OrientationCase{1, {{0, 1, 2}, {3, 4, 5}}, 0, false},     // as stored
                      OrientationCase{2, {{2, 1, 0}, {5, 4, 3}}, 0, true},      // mirrored left to right
                      OrientationCase{3, {{5, 4, 3}, {2, 1, 0}}, 180, false},   // turned half round
                      OrientationCase{4, {{3, 4, 5}, {0, 1, 2}}, 180, true},    // mirrored top to bottom
                      OrientationCase{5, {{0, 3}, {1, 4}, {2, 5}}, 90, true},   // transposed
                      OrientationCase{6, {{3, 0}, {4, 1}, {5, 2}}, 90, false},  // a quarter clockwise
                      OrientationCase{7, {{5, 2}, {4, 1}, {3, 0}}, 270, true},  // transverse
                      OrientationCase{8, {{2, 5}, {1, 4}, {0, 3}}, 270, false}),
    [](const ::testing::TestParamInfo<OrientationCase>& info) {
      return "Orientation" + std::to_string(info.param.orientation);
    });

TEST(PictureOrientationValueTest, NumbersThatAreNoOrientationShowThePictureAsStored) {
  for (int value : {0, 9, -1, 65535}) EXPECT_TRUE(PictureTurnOfOrientation(value).IsNone()) << value;
}

TEST(PictureTurnMatrixTest, MatricesThatAreNoQuarterTurnShowThePictureAsStored) {
  int32_t m[9];
  FFCALL(av_display_rotation_set)(m, 45);
  EXPECT_TRUE(PictureTurnOfMatrix(m, FFCALL(av_display_rotation_get)(m)).IsNone());
  const int32_t singular[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1 << 30};
  EXPECT_TRUE(PictureTurnOfMatrix(singular, FFCALL(av_display_rotation_get)(singular)).IsNone());
  EXPECT_TRUE(PictureTurnOfMatrix(nullptr, 0).IsNone());
  // A matrix that scales keeps its turn.
  FFCALL(av_display_rotation_set)(m, 90);
  for (int i : {0, 1, 3, 4}) m[i] *= 2;
  EXPECT_EQ(PictureTurnOfMatrix(m, FFCALL(av_display_rotation_get)(m)).ClockwiseDegrees(), 90);
}

// A frame whose left half is white and right half black.
struct HalfWhiteFrame {
  AVFrame* f = FFCALL(av_frame_alloc)();
  HalfWhiteFrame(int w, int h) {
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    EXPECT_GE(FFCALL(av_frame_get_buffer)(f, 0), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = x < w / 2 ? 235 : 16;
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < (h + 1) / 2; ++y) std::memset(f->data[p] + y * f->linesize[p], 128, (w + 1) / 2);
  }
  ~HalfWhiteFrame() { FFCALL(av_frame_free)(&f); }
};

bool White(Gdiplus::Bitmap* b, int x, int y) { return PixelAt(b, x, y).g > 200; }

TEST(PictureTurnConvertTest, ConversionsGiveTheShownPictureAtTheShownSize) {
  HalfWhiteFrame frame(32, 16);
  const PictureTurn quarter = TurnOf(90, false);  // the white left half comes on top
  Gdiplus::Bitmap* raw = nullptr;
  ASSERT_EQ(FrameToBitmap(frame.f, &raw, nullptr, quarter), 0);
  BitmapPtr shown(raw);
  ASSERT_EQ(shown->GetWidth(), 16u);
  ASSERT_EQ(shown->GetHeight(), 32u);
  EXPECT_TRUE(White(shown.get(), 8, 4));
  EXPECT_FALSE(White(shown.get(), 8, 28));
  // A size asked for is the shown picture's.
  CScaleCache cache;
  ASSERT_EQ(FrameToSizedBitmap(frame.f, 10, 40, &raw, &cache, quarter), 0);
  BitmapPtr sized(raw);
  ASSERT_EQ(sized->GetWidth(), 10u);
  ASSERT_EQ(sized->GetHeight(), 40u);
  EXPECT_TRUE(White(sized.get(), 5, 5));
  EXPECT_FALSE(White(sized.get(), 5, 35));
  HBITMAP handle = nullptr;
  ASSERT_EQ(FrameToHBitmap(frame.f, &handle, TurnOf(180, false)), 0);
  BITMAP info{};
  ASSERT_NE(GetObject(handle, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 32);
  EXPECT_EQ(info.bmHeight, 16);
  BitmapPtr half(Gdiplus::Bitmap::FromHBITMAP(handle, nullptr));
  DeleteObject(handle);
  ASSERT_TRUE(half);
  EXPECT_FALSE(White(half.get(), 4, 8));  // turned half round: the white half on the right
  EXPECT_TRUE(White(half.get(), 28, 8));
  // The matrix a frame carries.
  int32_t m[9];
  FFCALL(av_display_rotation_set)(m, 90);
  AVFrameSideData* side = FFCALL(av_frame_new_side_data)(frame.f, AV_FRAME_DATA_DISPLAYMATRIX, sizeof m);
  ASSERT_NE(side, nullptr);
  std::memcpy(side->data, m, sizeof m);
  EXPECT_EQ(FramePictureTurn(frame.f), quarter);
}

// A decoder that reads a photo's EXIF block without making a display matrix of it (WebP's) gives
// the orientation entry among the frame's facts, written as the number with spaces before it.
TEST(PictureTurnConvertTest, AFramesOrientationEntryTurnsItWhenItHasNoMatrix) {
  HalfWhiteFrame frame(32, 16);
  EXPECT_TRUE(FramePictureTurn(frame.f).IsNone());
  FFCALL(av_dict_set)(&frame.f->metadata, "Orientation", "    6", 0);
  EXPECT_EQ(FramePictureTurn(frame.f), PictureTurnOfOrientation(6));
  for (const char* odd : {"9", "0", "6 and more", "", "   "}) {
    FFCALL(av_dict_set)(&frame.f->metadata, "Orientation", odd, 0);
    EXPECT_TRUE(FramePictureTurn(frame.f).IsNone()) << odd;
  }
  // A display matrix on the frame is what counts then.
  FFCALL(av_dict_set)(&frame.f->metadata, "Orientation", "3", 0);
  int32_t m[9];
  FFCALL(av_display_rotation_set)(m, 90);
  AVFrameSideData* side = FFCALL(av_frame_new_side_data)(frame.f, AV_FRAME_DATA_DISPLAYMATRIX, sizeof m);
  ASSERT_NE(side, nullptr);
  std::memcpy(side->data, m, sizeof m);
  EXPECT_EQ(FramePictureTurn(frame.f), TurnOf(90, false));
  // And a stream's own matrix comes before anything its frames say.
  EXPECT_EQ(ShownTurn(TurnOf(180, false), frame.f), TurnOf(180, false));
  EXPECT_EQ(ShownTurn(PictureTurn{}, frame.f), TurnOf(90, false));
}

// ---- The reader on clips written with a display rotation ----

// Four colours, one to each quarter of the stored picture: red top left, green top right, blue
// bottom left, white bottom right.
using namespace quarters;

struct RotatedCase {
  const char* rotate;  // the display rotation written, clockwise degrees ("" none)
  const char* file;
  int width, height;            // the pictures as shown
  std::vector<uint32_t> shown;  // their quarters
};

class RotatedClipTest : public ::testing::TestWithParam<RotatedCase> {};

// A clip stored 48 x 32 with a display rotation is given as its file says it is shown, in every
// way the reader gives a picture; its frames keep their order and times.
TEST_P(RotatedClipTest, PicturesAreGivenAsTheFileSaysTheyAreShown) {
  const RotatedCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(c.file);
  ASSERT_TRUE(MakeQuarters(path, 48, 32, c.rotate));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  EXPECT_EQ(reader.m_engine.StreamTurn(0).SwapsSides(), c.width == 32);
  int frames = 0;
  int64_t lastTime = -1;
  for (;;) {
    Gdiplus::Bitmap* raw = nullptr;
    reader.GetFrame(0, &raw, nullptr);
    BitmapPtr b(raw);
    if (!b) break;
    ++frames;
    EXPECT_GT(reader.GetFrameTime(), lastTime);
    lastTime = reader.GetFrameTime();
    ASSERT_EQ(static_cast<int>(b->GetWidth()), c.width);
    ASSERT_EQ(static_cast<int>(b->GetHeight()), c.height);
    EXPECT_EQ(Quarters(b.get()), c.shown) << "frame " << frames;
  }
  EXPECT_EQ(frames, 10);
  // A picture asked for at a size (a thumbnail) is the shown picture at that size.
  ASSERT_EQ(reader.Seek(0), 1);
  Gdiplus::Bitmap* raw = nullptr;
  int skip = 1;
  reader.GetScaledFrame(0, 30, 60, &raw, &skip);
  BitmapPtr scaled(raw);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->GetWidth(), 30u);
  EXPECT_EQ(scaled->GetHeight(), 60u);
  EXPECT_EQ(Quarters(scaled.get()), c.shown);
  // The bitmap handle of the next picture, and that picture saved as a JPEG file.
  HBITMAP handle = nullptr;
  reader.GetFrameHBitmap(0, &handle);
  ASSERT_NE(handle, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObject(handle, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, c.width);
  EXPECT_EQ(info.bmHeight, c.height);
  const std::string jpeg = dir.File("frame.jpg");
  ASSERT_EQ(reader.SaveFrameAsJpeg(jpeg.c_str()), 1);
  BitmapPtr saved(Gdiplus::Bitmap::FromFile(CString(jpeg.c_str()).ToWide().c_str()));
  ASSERT_TRUE(saved && saved->GetLastStatus() == Gdiplus::Ok);
  EXPECT_EQ(static_cast<int>(saved->GetWidth()), c.width);
  EXPECT_EQ(Quarters(saved.get()), c.shown);
  reader.Close();
}

// A caller may ask for the pictures as the file stores them: they are then given unturned, at the
// stored size, in every way the reader gives a picture, until it asks for them as shown again.
TEST(RotatedClipAsStoredTest, PicturesAskedForAsStoredAreGivenUnturned) {
  TempDir dir;
  const std::string path = dir.File("upright phone.mov");
  ASSERT_TRUE(MakeQuarters(path, 48, 32, "90"));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  int width = 0, height = 0;
  ASSERT_TRUE(reader.m_engine.StoredPictureSize(0, &width, &height));
  EXPECT_EQ(width, 48);
  EXPECT_EQ(height, 32);
  EXPECT_FALSE(reader.m_engine.StoredPictureSize(1, &width, &height));
  const std::vector<uint32_t> stored = {kRed, kGreen, kBlue, kWhite}, shown = {kBlue, kRed, kWhite, kGreen};

  reader.SetPicturesAsStored(true);
  EXPECT_TRUE(reader.m_engine.StreamTurn(0).SwapsSides());  // the file's turn stays what it is
  Gdiplus::Bitmap* raw = nullptr;
  reader.GetFrame(0, &raw, nullptr);
  BitmapPtr first(raw);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetWidth(), 48u);
  EXPECT_EQ(first->GetHeight(), 32u);
  EXPECT_EQ(Quarters(first.get()), stored);
  raw = nullptr;
  reader.GetScaledFrame(0, 60, 30, &raw, nullptr);
  BitmapPtr scaled(raw);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(Quarters(scaled.get()), stored);
  HBITMAP handle = nullptr;
  reader.GetFrameHBitmap(0, &handle);
  BITMAP info{};
  ASSERT_NE(GetObject(handle, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 48);
  EXPECT_EQ(info.bmHeight, 32);
  const std::string jpeg = dir.File("frame.jpg");
  ASSERT_EQ(reader.SaveFrameAsJpeg(jpeg.c_str()), 1);
  BitmapPtr saved(Gdiplus::Bitmap::FromFile(CString(jpeg.c_str()).ToWide().c_str()));
  ASSERT_TRUE(saved && saved->GetLastStatus() == Gdiplus::Ok);
  EXPECT_EQ(saved->GetWidth(), 48u);
  EXPECT_EQ(Quarters(saved.get()), stored);

  reader.SetPicturesAsStored(false);
  raw = nullptr;
  reader.GetFrame(0, &raw, nullptr);
  BitmapPtr turned(raw);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->GetWidth(), 32u);
  EXPECT_EQ(Quarters(turned.get()), shown);
  reader.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, RotatedClipTest,
    ::testing::Values(RotatedCase{"", "plain.mp4", 48, 32, {kRed, kGreen, kBlue, kWhite}},
                      RotatedCase{"90", "upright phone.mov", 32, 48, {kBlue, kRed, kWhite, kGreen}},
                      RotatedCase{"180", "upside down.mp4", 48, 32, {kWhite, kBlue, kGreen, kRed}},
                      RotatedCase{"270", "turned left.mov", 32, 48, {kGreen, kWhite, kRed, kBlue}}),
    [](const ::testing::TestParamInfo<RotatedCase>& info) {
      return std::string(*info.param.rotate ? info.param.rotate : "None");
    });

// The size a picture is shown at: its stored size made as wide as its samples' ratio says, then
// turned; a ratio no camera makes (a damaged file) leaves it as stored.
TEST(ShownPictureSizeTest, SamplesWidenOrHeightenThePictureAndATurnTradesTheSides) {
  const PictureTurn none, quarter = PictureTurnOfOrientation(6);
  const struct {
    int width, height, sarNum, sarDen;
    PictureTurn turn;
    int shownWidth, shownHeight;
  } cases[] = {
      {1280, 720, 1, 1, none, 1280, 720},      // square samples
      {1280, 720, 0, 1, none, 1280, 720},      // no ratio told
      {720, 576, 64, 45, none, 1024, 576},     // PAL 16:9
      {720, 576, 16, 15, none, 768, 576},      // PAL 4:3
      {720, 480, 8, 9, none, 720, 540},        // NTSC 4:3: narrow samples make it higher
      {640, 360, 1, 1, quarter, 360, 640},     // a phone's upright recording
      {720, 576, 64, 45, quarter, 576, 1024},  // widened, then turned
      {100, 100, 1000, 1, none, 100, 100},     // damaged ratios
      {100, 100, 1, 1000, none, 100, 100},    {100, 100, -4, 3, none, 100, 100},
      {10000, 100, 2, 1, none, 10000, 100},  // a side past the most shown
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    ShownPictureSize(c.width, c.height, c.sarNum, c.sarDen, c.turn, &w, &h);
    EXPECT_EQ(w, c.shownWidth) << c.width << " x " << c.height << " at " << c.sarNum << ":" << c.sarDen;
    EXPECT_EQ(h, c.shownHeight) << c.width << " x " << c.height << " at " << c.sarNum << ":" << c.sarDen;
  }
}

// A clip stored 48 x 32 whose samples are twice as wide as high is shown 96 x 32, and 32 x 96 with
// a quarter turn: the reader tells so (and, asked to hand its pictures out as stored, 48 x 32).
TEST(ShownPictureSizeTest, TheReaderTellsTheSizeAClipIsShownAt) {
  TempDir dir;
  for (const std::string rotate : {"", "90"}) {
    SCOPED_TRACE(rotate);
    const std::string path = dir.File("wide samples" + rotate + ".mp4");
    std::vector<std::string> words{"-f",   "lavfi",   "-i",       "color=c=red:s=48x32:r=25:d=0.4,setsar=2/1",
                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"};
    if (!rotate.empty()) words.insert(words.end(), {"-metadata:s:v", "rotate=" + rotate});
    words.push_back(path);
    ASSERT_TRUE(RunTool(words));
    CMediaReader reader;
    reader.Init("");
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    int w = 0, h = 0;
    ASSERT_TRUE(reader.ShownPictureSize(0, &w, &h));
    EXPECT_EQ(w, rotate.empty() ? 96 : 32);
    EXPECT_EQ(h, rotate.empty() ? 32 : 96);
    reader.SetPicturesAsStored(true);
    ASSERT_TRUE(reader.ShownPictureSize(0, &w, &h));
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 32);
    EXPECT_FALSE(reader.ShownPictureSize(1, &w, &h));
    reader.Close();
  }
}

}  // namespace
