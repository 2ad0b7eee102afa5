/*
 * Checks frame reading through CMediaReader: order and times of pictures, seeking, opening and
 * closing, damaged input, odd sizes, pixel formats, rotation, skipping of black pictures and
 * decoder threading. The tests generate clips with the fixtures, open them with Init followed by
 * Open, and pull pictures through NextFrame until it gives none. Ramp clips carry the frame number
 * in their brightness, so a lost, repeated or misplaced picture shows up as a wrong number. At 25
 * fps, frame N is expected at N * 40 ms. The RampTest and SkipBlackTest families share clips
 * through static members that live as long as the running suite.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFmpegRecords.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "TestSupport.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

// Takes ownership of the bitmap the reader hands out. The result is null at the end of the stream
// and also when reading fails, so loops can stop on it; GetFrame's return code is dropped.
// Skipping is asked for through a pointer to a nonzero flag, and a null pointer leaves it off.
BitmapPtr NextFrame(CMediaReader& reader, int stream = 0, bool skipBlack = false) {
  Gdiplus::Bitmap* bitmap = nullptr;
  int skip = 1;
  reader.GetFrame(stream, &bitmap, skipBlack ? &skip : nullptr);
  return BitmapPtr(bitmap);
}

// Frame numbers of every picture left in the reader.
std::vector<int> RemainingFrames(CMediaReader& reader, int step = 4) {
  std::vector<int> numbers;
  while (BitmapPtr b = NextFrame(reader)) numbers.push_back(RampFrameNumber(b.get(), step));
  return numbers;
}

// The upper bound is left out: Range(0, 3) is 0, 1, 2. Range(50, 50) is empty, which is what
// remains after the last frame of a 50-frame clip.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; i++) v.push_back(i);
  return v;
}

// A two-second ramp of 50 frames, made once for the tests that only read it.
class RampTest : public ::testing::Test {
 protected:
  // Runs once per suite. SeekTest inherits it and is a suite of its own, so the clips are made
  // again there; the statics can be shared because suites run one after another and
  // TearDownTestSuite removes the folder in between.
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    s_mp4 = s_dir->File("ramp.mp4");
    ASSERT_TRUE(MakeGreyRamp(s_mp4, RampOptions{}));
    RampOptions b;
    b.extra = {"-bf", "2"};  // pictures come out of the decoder later than their packets
    s_bframes = s_dir->File("ramp_b.mkv");
    ASSERT_TRUE(MakeGreyRamp(s_bframes, b));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  // A failing ASSERT leaves only this helper, not the test that called it.
  void Open(CMediaReader& reader, const std::string& path) {
    reader.Init("");
    ASSERT_EQ(reader.Open(path.c_str()), 1);
  }
  // A pointer, so that the folder is removed at the end of the suite rather than at process exit.
  static TempDir* s_dir;
  static std::string s_mp4, s_bframes;
};
TempDir* RampTest::s_dir = nullptr;
std::string RampTest::s_mp4, RampTest::s_bframes;

// Runs on a clip without B-frames and on one with them, where decoding order differs from display
// order.
TEST_F(RampTest, EveryFrameComesOutInOrderWithItsTime) {
  for (const std::string& path : {s_mp4, s_bframes}) {
    SCOPED_TRACE(path);
    CMediaReader reader;
    Open(reader, path);
    std::vector<int> numbers;
    std::vector<int64_t> times;
    while (BitmapPtr b = NextFrame(reader)) {
      EXPECT_EQ(b->GetWidth(), 64u);
      EXPECT_EQ(b->GetHeight(), 48u);
      numbers.push_back(RampFrameNumber(b.get()));
      // The time belongs to the picture given last, so it has to be read before the next call.
      times.push_back(reader.GetFrameTime());
    }
    // The last pictures the decoder held back are delivered too.
    EXPECT_EQ(numbers, Range(0, 50));
    ASSERT_EQ(times.size(), 50u);
    for (int i = 0; i < 50; i++) EXPECT_EQ(times[i], i * 40) << i;
    // After the end: nothing, again and again.
    EXPECT_FALSE(NextFrame(reader));
    // Asking a second time shows that the end is a lasting state and does not restart the clip.
    EXPECT_FALSE(NextFrame(reader));
    reader.Close();
  }
}

// One seek on the 50-frame ramp, whose pictures lie 40 ms apart from 0 to 1960 ms.
struct SeekCase {
  const char* name;
  double readFirst;  // frames read before the seek
  double ms;
  int expected;  // first frame after the seek, -1 for none
};

class SeekTest : public RampTest, public ::testing::WithParamInterface<SeekCase> {};

// A seek rarely lands on a key frame, so the reader has to drop what lies before the requested
// time. For 410 ms, frame 10 at 400 ms is too early and frame 11 at 440 ms is the answer.
TEST_P(SeekTest, NextFrameIsTheFirstAtOrAfterTheTime) {
  const SeekCase& c = GetParam();
  for (const std::string& path : {s_mp4, s_bframes}) {
    SCOPED_TRACE(path);
    CMediaReader reader;
    Open(reader, path);
    // Reading first puts the decoder in the middle of the clip; pictures it still holds must not
    // appear after the seek.
    for (int i = 0; i < c.readFirst; i++) ASSERT_TRUE(NextFrame(reader));
    EXPECT_EQ(reader.Seek(c.ms), 1);
    BitmapPtr b = NextFrame(reader);
    // Seeking beyond the end still reports 1; only the following read shows that nothing is there.
    if (c.expected < 0) {
      EXPECT_FALSE(b);
      continue;
    }
    ASSERT_TRUE(b);
    EXPECT_EQ(RampFrameNumber(b.get()), c.expected);
    EXPECT_EQ(reader.GetFrameTime(), c.expected * 40);
    // Reading goes on from there.
    EXPECT_EQ(RemainingFrames(reader), Range(c.expected + 1, 50));
  }
}

// Negative times count as the start. 1960 ms is exactly frame 49 (49 * 40), while 5000 ms lies
// past the two-second clip.
INSTANTIATE_TEST_SUITE_P(Table, SeekTest,
                         ::testing::Values(SeekCase{"StartFresh", 0, 0, 0}, SeekCase{"StartAfterReading", 7, 0, 0},
                                           SeekCase{"Negative", 7, -250, 0}, SeekCase{"Middle", 0, 1000, 25},
                                           SeekCase{"BetweenFrames", 0, 410, 11}, SeekCase{"Backwards", 40, 400, 10},
                                           SeekCase{"LastFrame", 0, 1960, 49}, SeekCase{"PastTheEnd", 0, 5000, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reaching the end drains the decoder, and a later seek has to make it usable again. 800 ms is
// frame 20, so 30 pictures remain.
TEST_F(RampTest, SeekBackAfterReachingTheEnd) {
  CMediaReader reader;
  Open(reader, s_mp4);
  EXPECT_EQ(RemainingFrames(reader).size(), 50u);
  EXPECT_EQ(reader.Seek(5000), 1);
  EXPECT_FALSE(NextFrame(reader));
  EXPECT_EQ(reader.Seek(800), 1);
  EXPECT_EQ(RemainingFrames(reader), Range(20, 50));
}

TEST_F(RampTest, OpenTwiceStaysOnTheFirstFile) {
  TempDir dir;
  // A different size makes it visible which file a picture comes from: 64 wide for the first, 32
  // for this one.
  RampOptions other;
  other.width = 32;
  other.height = 16;
  other.frames = 5;
  ASSERT_TRUE(MakeGreyRamp(dir.File("other.mp4"), other));
  CMediaReader reader;
  Open(reader, s_mp4);
  // The answer is 1 although the new path is not used: a reader keeps the file it was first given.
  EXPECT_EQ(reader.Open(dir.File("other.mp4").c_str()), 1);
  BitmapPtr b = NextFrame(reader);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetWidth(), 64u);
}

// Folder, name and extension all differ in case from what is on disk, so each part of the path has
// to be matched without regard to capitals.
TEST_F(RampTest, AFileSpelledWithOtherCapitalsOpensByItsNameOnDisk) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("Datas").c_str(), 0755), 0);
  ASSERT_TRUE(MakeGreyRamp(dir.File("Datas/Ramp.mp4"), RampOptions{}));
  CMediaReader reader;
  Open(reader, dir.File("datas/ramp.MP4"));
  BitmapPtr b = NextFrame(reader);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetWidth(), 64u);
}

TEST_F(RampTest, CloseReleasesTheFile) {
  // Taken before a reader exists. Only differences from this count mean anything.
  const int before = OpenFileCount();
  // Several rounds, so that a descriptor left behind once per open would show.
  for (int i = 0; i < 3; i++) {
    CMediaReader reader;
    Open(reader, s_mp4);
    ASSERT_TRUE(NextFrame(reader));
    reader.Close();
    EXPECT_EQ(OpenFileCount(), before);
    // A closed reader yields nothing and is not reopened.
    EXPECT_FALSE(NextFrame(reader));
    // After Close, Seek answers -1 instead of 1, so a caller can tell a closed reader from a seek
    // beyond the end.
    EXPECT_EQ(reader.Seek(100), -1);
  }
  {
    // Leaving the scope runs the destructor, which has to give the descriptor back without Close.
    CMediaReader forgotten;  // its owner never closed it
    Open(forgotten, s_mp4);
  }
  EXPECT_EQ(OpenFileCount(), before);
}

// The clip has a single stream, so 0 is the one valid index. Video has type 0, and an index
// outside the range gives -1.
TEST_F(RampTest, StreamTypesAndBadStreamIndexes) {
  CMediaReader reader;
  Open(reader, s_mp4);
  EXPECT_EQ(reader.m_engine.GetStreamType(0), 0);
  EXPECT_EQ(reader.m_engine.IsVideoStream(0), 1);
  EXPECT_EQ(reader.m_engine.IsAudioStream(0), 0);
  EXPECT_EQ(reader.m_engine.GetStreamType(1), -1);
  EXPECT_EQ(reader.m_engine.GetStreamType(-1), -1);
  // Below the range, just past it and far past it: each must fail with a negative code and leave
  // the bitmap null.
  for (int index : {-1, 1, 99}) {
    Gdiplus::Bitmap* b = nullptr;
    EXPECT_LT(reader.GetFrame(index, &b, nullptr), 0);
    EXPECT_EQ(b, nullptr);
  }
  // The refused calls must leave the reader able to give pictures from the valid stream.
  EXPECT_TRUE(NextFrame(reader));
}

TEST_F(RampTest, BitmapHandleFrames) {
  CMediaReader reader;
  Open(reader, s_mp4);
  HBITMAP first = nullptr;
  EXPECT_EQ(reader.GetFrameHBitmap(0, &first), 1);
  ASSERT_NE(first, nullptr);
  BITMAP info{};
  // GetObject returns 0 on failure, and the sizes below would then be those of the zeroed struct.
  ASSERT_NE(GetObject(first, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 64);
  EXPECT_EQ(info.bmHeight, 48);
  HBITMAP second = nullptr;
  EXPECT_EQ(reader.GetFrameHBitmap(0, &second), 1);
  EXPECT_NE(second, nullptr);
}

// Three ways to fail: no file, a file that is not media, and a file without any bytes.
TEST(MediaReaderTest, FilesThatCannotBeOpened) {
  TempDir dir;
  WriteFile(dir.File("text.mp4"), std::string(4096, 'x'));
  WriteFile(dir.File("empty.avi"), "");
  for (const std::string& path : {dir.File("missing.mp4"), dir.File("text.mp4"), dir.File("empty.avi")}) {
    SCOPED_TRACE(path);
    CMediaReader reader;
    reader.Init("");
    EXPECT_EQ(reader.Open(path.c_str()), 0);
    EXPECT_EQ(reader.Seek(100), -1);
    EXPECT_FALSE(NextFrame(reader));
    // The failed attempt has already marked the reader as opened, so a second Open answers 1 for
    // the same unreadable file. Only the first answer tells whether the file could be read.
    EXPECT_EQ(reader.Open(path.c_str()), 1);  // counts as opened
  }
}

// Cut or damaged copies of a clip give what can be decoded, then the end.
TEST(MediaReaderTest, DamagedAndTruncatedFiles) {
  TempDir dir;
  const std::string good = dir.File("good.avi");
  ASSERT_TRUE(MakeGreyRamp(good, RampOptions{}));
  const std::string bytes = ReadFile(good);
  struct Damage {
    const char* name;
    std::string data;
  };
  std::string flipped = bytes;
  // Alters one byte in seven between a third and a half of the file; XOR with a nonzero value
  // changes each byte it touches. The start and the second half stay intact, so the file can still
  // be recognised.
  for (size_t i = bytes.size() / 3; i < bytes.size() / 2; i += 7) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  std::vector<Damage> cases = {{"half", bytes.substr(0, bytes.size() / 2)},
                               {"header only", bytes.substr(0, 600)},
                               {"flipped", flipped},
                               {"last byte gone", bytes.substr(0, bytes.size() - 1)}};
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    const std::string path = dir.File("damaged.avi");
    WriteFile(path, d.data);
    CMediaReader reader;
    reader.Init("");
    // Refusing a damaged file is an accepted outcome; the checks below apply only to copies that
    // open.
    if (!reader.Open(path.c_str())) continue;
    int frames = 0;
    while (BitmapPtr b = NextFrame(reader)) {
      EXPECT_EQ(b->GetWidth(), 64u);
      // A bound well above the 50 frames of the clip, so that a reader stuck on bad data fails
      // instead of looping for ever.
      ASSERT_LT(++frames, 200);
    }
    // Damage may lose pictures but must not add any.
    EXPECT_LE(frames, 50);
    // Even a damaged file must accept a seek. The count runs on from the first pass, so the higher
    // bound below covers both passes.
    EXPECT_EQ(reader.Seek(1000), 1);
    while (NextFrame(reader)) ASSERT_LT(++frames, 400);
    reader.Close();
  }
}

struct SizeCase {
  int w, h;
};

class OddSizeTest : public ::testing::TestWithParam<SizeCase> {};

// In yuv420p the chroma planes have half the size, rounded up: 33x17 has 17x9 chroma samples. FFV1
// is lossless, so a wrong pixel points to the conversion or the row handling, not to compression.
TEST_P(OddSizeTest, PicturesKeepTheirSize) {
  const SizeCase c = GetParam();
  TempDir dir;
  const int frames = 3;
  const std::string path = dir.File("odd.mkv");
  ASSERT_TRUE(RunTool(
      {"-f", "lavfi", "-i",
       "nullsrc=s=" + std::to_string(c.w) + "x" + std::to_string(c.h) + ":r=25,format=yuv420p,lutyuv=y=100:u=128:v=128",
       "-frames:v", std::to_string(frames), "-c:v", "ffv1", path}));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  // The green value expected for luma 100: 84 * 255 / 219 is 97.8, rounded to 98.
  const int grey = static_cast<int>(std::lround((100 - 16) * 255.0 / 219));
  for (int i = 0; i < frames; i++) {
    BitmapPtr b = NextFrame(reader);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetWidth(), static_cast<unsigned>(c.w));
    EXPECT_EQ(b->GetHeight(), static_cast<unsigned>(c.h));
    // The first and last pixels are where wrong row lengths or missing edge columns show. At 1x1
    // all three points are the same pixel.
    for (auto [x, y] : {std::pair{0, 0}, {c.w - 1, c.h - 1}, {c.w / 2, c.h / 2}}) {
      Bgr p = PixelAt(b.get(), x, y);
      EXPECT_NEAR(p.g, grey, 2) << x << "," << y;
      EXPECT_NEAR(p.r, grey, 2);
      EXPECT_NEAR(p.b, grey, 2);
    }
  }
  EXPECT_FALSE(NextFrame(reader));
}

// Covers one pixel, single rows and columns, odd sizes and an ordinary one. The generated names
// hold only letters and digits, as GoogleTest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Sizes, OddSizeTest,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{2, 2}, SizeCase{33, 17}, SizeCase{35, 1},
                                           SizeCase{1, 35}, SizeCase{320, 180}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// One encoding to try: the encoder's options, and the file extension from which FFmpeg picks the
// container.
struct FormatCase {
  const char* name;
  std::vector<std::string> codec;
  const char* ext;
};

class PixelFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Whatever the decoder gives, the bitmap shows the colour.
TEST_P(PixelFormatTest, SolidColourComesOutRight) {
  const FormatCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(std::string("solid.") + c.ext);
  // A clip that cannot be made skips the case instead of failing it, since encoders depend on how
  // FFmpeg was built.
  if (!MakeSolidClip(path, "0x246DAA", 22, 14, 2, c.codec)) GTEST_SKIP() << "no encoder for " << c.name;
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  BitmapPtr b = NextFrame(reader);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetWidth(), 22u);
  EXPECT_EQ(b->GetHeight(), 14u);
  Bgr p = PixelAt(b.get(), 10, 6);
  // The three channels of 0x246DAA are far apart (36, 109, 170), so swapped red and blue would
  // miss by 134. The tolerance of 8 leaves room for colour conversion, lossy coding and palettes.
  EXPECT_NEAR(p.r, 0x24, 8);
  EXPECT_NEAR(p.g, 0x6D, 8);
  EXPECT_NEAR(p.b, 0xAA, 8);
  Gdiplus::Color c0;
  b->GetPixel(0, 0, &c0);
  // The bitmap must be opaque even when the source has no alpha, as with the unused fourth byte of
  // bgr0.
  EXPECT_EQ(c0.GetA(), 255);
}

// Covers subsampled and full chroma, 10-bit samples, packed RGB, full-range YUV and palette
// pictures, which take different conversion paths to the bitmap.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelFormatTest,
    ::testing::Values(FormatCase{"yuv420p", {"-c:v", "ffv1", "-pix_fmt", "yuv420p"}, "mkv"},
                      FormatCase{"yuv444p", {"-c:v", "ffv1", "-pix_fmt", "yuv444p"}, "mkv"},
                      FormatCase{"yuv422p10", {"-c:v", "ffv1", "-pix_fmt", "yuv422p10le"}, "mkv"},
                      FormatCase{"bgr0", {"-c:v", "ffv1", "-pix_fmt", "bgr0"}, "mkv"},
                      FormatCase{"rgb24", {"-c:v", "png", "-pix_fmt", "rgb24"}, "mkv"},
                      FormatCase{"yuvj420p", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-qscale:v", "2"}, "avi"},
                      FormatCase{"pal8", {"-c:v", "gif"}, "gif"}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture file behaves as a clip of one frame: one bitmap, then the end.
TEST(MediaReaderTest, StillPicture) {
  TempDir dir;
  const std::string path = dir.File("still.png");
  ASSERT_TRUE(MakeSolidClip(path, "red", 17, 9, 1, {"-frames:v", "1"}));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  BitmapPtr b = NextFrame(reader);
  ASSERT_TRUE(b);
  Bgr p = PixelAt(b.get(), 8, 4);
  EXPECT_NEAR(p.r, 255, 3);
  EXPECT_NEAR(p.g, 0, 3);
  EXPECT_FALSE(NextFrame(reader));
}

// The picture is given as the stream's display rotation shows it (a quarter turn: as high as it is
// stored wide), every frame in its order.
TEST(MediaReaderTest, RotatedClipIsReadAsShown) {
  TempDir dir;
  const std::string path = dir.File("rotated.mp4");
  RampOptions ramp;
  ramp.width = 48;
  ramp.height = 32;
  ramp.frames = 10;
  ramp.extra = {"-metadata:s:v", "rotate=90"};
  ASSERT_TRUE(MakeGreyRamp(path, ramp));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  std::vector<int> numbers;
  while (BitmapPtr b = NextFrame(reader)) {
    // Stored as 48x32, the clip must come out as 32x48 once the quarter turn is applied.
    EXPECT_EQ(b->GetWidth(), 32u);
    EXPECT_EQ(b->GetHeight(), 48u);
    numbers.push_back(RampFrameNumber(b.get()));
  }
  EXPECT_EQ(numbers, Range(0, 10));
}

// Frames at irregular times: each comes with its own time, and a seek into a gap gives the next.
TEST(MediaReaderTest, VariableFrameRate) {
  TempDir dir;
  const std::string path = dir.File("vfr.mkv");
  RampOptions ramp;
  ramp.frames = 20;
  // Frames 0..9 every 40 ms, then a pause of 480 ms.
  ramp.extra = {"-vf", "setpts=N*0.04/TB+gte(N\\,10)*0.48/TB", "-vsync", "vfr"};
  // With vfr the engine keeps the gap in the times; a constant rate would fill it with repeated
  // frames.
  ASSERT_TRUE(MakeGreyRamp(path, ramp));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  std::vector<int64_t> times;
  while (BitmapPtr b = NextFrame(reader)) times.push_back(reader.GetFrameTime());
  ASSERT_EQ(times.size(), 20u);
  // From the formula, frame 9 lies at 9 * 40 = 360 ms, frame 10 at 400 + 480 = 880 ms and frame 19
  // at 760 + 480 = 1240 ms.
  EXPECT_EQ(times[9], 360);
  EXPECT_EQ(times[10], 880);
  EXPECT_EQ(times[19], 1240);

  // 600 ms falls in the pause between frames 9 and 10, so the next picture is frame 10 with its
  // own time, not the time asked for.
  EXPECT_EQ(reader.Seek(600), 1);
  BitmapPtr b = NextFrame(reader);
  ASSERT_TRUE(b);
  EXPECT_EQ(RampFrameNumber(b.get()), 10);
  EXPECT_EQ(reader.GetFrameTime(), 880);
}

// Black pictures are passed over for the picture given, but each call still stands for one frame:
// a caller that counts its calls stays in time, and a black intro or fade keeps its place.
class SkipBlackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    s_path = s_dir->File("fade.mkv");
    // 10 black frames, 20 grey frames, 10 black frames.
    RampOptions ramp;
    ramp.frames = 40;
    ramp.codec = {"-c:v", "ffv1"};
    // This filter replaces the ramp's luma: between includes both ends, so frames 10 to 29 keep 40
    // + 4 * N and the rest get 16, which is black. The backslashes keep the commas inside the
    // expression from ending the filter.
    ramp.extra = {"-vf", "geq=lum=if(between(N\\,10\\,29)\\,40+4*N\\,16):cb=128:cr=128"};
    ASSERT_TRUE(MakeGreyRamp(s_path, ramp));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static TempDir* s_dir;
  static std::string s_path;
};
TempDir* SkipBlackTest::s_dir = nullptr;
std::string SkipBlackTest::s_path;

// A black picture reads as frame number -6 (luma 16 on the ramp's scale).
constexpr int kBlack = -6;

// The start of reading and what two calls must give: first one that skips black, then a plain one.
struct SkipCase {
  const char* name;
  double seekMs;   // where reading starts (-1: no seek)
  int picture;     // frame number of the picture the skipping call gives
  int64_t timeMs;  // its time
  int nextFrame;   // the frame a plain call gives next
};

class SkipBlackTableTest : public SkipBlackTest, public ::testing::WithParamInterface<SkipCase> {
 protected:
  // The reader of the fade, moved to the case's start.
  void OpenAtStart(CMediaReader& reader) {
    reader.Init("");
    ASSERT_EQ(reader.Open(s_path.c_str()), 1);
    if (GetParam().seekMs >= 0) {
      EXPECT_EQ(reader.Seek(GetParam().seekMs), 1);
    }
  }
};

// A skipping call looks ahead for its picture but uses up only one frame. From the start it gives
// frame 10 with time 400, yet the next plain call gives frame 1, still black.
TEST_P(SkipBlackTableTest, PictureGivenAndReadingMovesOnByOneFrame) {
  const SkipCase& c = GetParam();
  CMediaReader reader;
  // Stops the test when an ASSERT inside the helper failed, which would otherwise return only from
  // the helper.
  ASSERT_NO_FATAL_FAILURE(OpenAtStart(reader));
  BitmapPtr b = NextFrame(reader, 0, true);
  ASSERT_TRUE(b);
  EXPECT_EQ(RampFrameNumber(b.get()), c.picture);
  // The time is that of the picture given, not of the frame the call stands for.
  EXPECT_EQ(reader.GetFrameTime(), c.timeMs);
  // A case without a seek starts at frame 0; 360 ms is frame 9 and 1400 ms is frame 35.
  const int start = c.seekMs < 0 ? 0 : static_cast<int>(c.seekMs / 40);  // the frame reading starts at
  // The plain calls after it give every following frame, the black ones included, in time.
  std::vector<int64_t> times;
  std::vector<int> numbers;
  while (BitmapPtr n = NextFrame(reader)) {
    numbers.push_back(RampFrameNumber(n.get()));
    times.push_back(reader.GetFrameTime());
  }
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers[0], c.nextFrame);
  // One of the 40 frames went to the skipping call. Starting at frame 9, 30 remain, and the first
  // of them has time 400.
  ASSERT_EQ(times.size(), static_cast<size_t>(40 - start - 1));
  for (size_t i = 0; i < times.size(); i++) EXPECT_EQ(times[i], (start + 1 + static_cast<int64_t>(i)) * 40) << i;
}

// Asked for at another size (a thumbnail), the same picture is given and reading goes on alike.
TEST_P(SkipBlackTableTest, ScaledPictureIsTheSamePicture) {
  const SkipCase& c = GetParam();
  CMediaReader reader;
  ASSERT_NO_FATAL_FAILURE(OpenAtStart(reader));
  Gdiplus::Bitmap* scaled = nullptr;
  int skip = 1;
  reader.GetScaledFrame(0, 6, 4, &scaled, &skip);
  BitmapPtr b(scaled);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetWidth(), 6u);
  EXPECT_EQ(b->GetHeight(), 4u);
  // The frames are of one even grey, so shrinking does not change their brightness and the number
  // can still be read.
  EXPECT_EQ(RampFrameNumber(b.get()), c.picture);
  EXPECT_EQ(reader.GetFrameTime(), c.timeMs);
  BitmapPtr next = NextFrame(reader);
  ASSERT_TRUE(next);
  EXPECT_EQ(RampFrameNumber(next.get()), c.nextFrame);
  // No size is no picture.
  scaled = reinterpret_cast<Gdiplus::Bitmap*>(1);
  // The pointer was set to a non-null value first, so this shows that a refused call clears it.
  // The earlier bitmap is already owned by b.
  EXPECT_LT(reader.GetScaledFrame(0, 0, 4, &scaled, &skip), 0);
  EXPECT_EQ(scaled, nullptr);
}

// The cases sit on both sides of the two changes, at 400 ms and 1200 ms. Starting on the last
// black frame, the skipping call and the plain call after it both give frame 10. At 1400 ms no
// grey picture follows, so frame 35 is given although it is black.
INSTANTIATE_TEST_SUITE_P(Table, SkipBlackTableTest,
                         ::testing::Values(SkipCase{"BlackIntro", -1, 10, 400, kBlack},
                                           SkipCase{"LastBlackBeforeGrey", 360, 10, 400, 10},
                                           SkipCase{"GreyNeedsNoSkip", 600, 15, 600, 16},
                                           SkipCase{"LastGreyBeforeBlack", 1160, 29, 1160, kBlack},
                                           SkipCase{"OnlyBlackToTheEnd", 1400, kBlack, 1400, kBlack}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller that reads the whole clip with skipping on gets one picture per frame: the black ones
// are replaced by the next picture that is not black, or are given as they are when only black
// follows.
TEST_F(SkipBlackTest, EveryCallStandsForOneFrame) {
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(s_path.c_str()), 1);
  std::vector<int> pictures;
  while (BitmapPtr b = NextFrame(reader, 0, true)) {
    pictures.push_back(RampFrameNumber(b.get()));
    // Ends the loop if the reader never reports the end; the clip has 40 frames.
    ASSERT_LT(pictures.size(), 100u);
  }
  ASSERT_EQ(pictures.size(), 40u);
  for (int i = 0; i < 40; i++) {
    // Calls 0 to 9 repeat frame 10, calls 10 to 29 give their own frame, and the last ten stay
    // black because nothing else follows.
    const int expected = i < 10 ? 10 : i < 30 ? i : kBlack;
    EXPECT_EQ(pictures[i], expected) << i;
  }
  // Without skipping, black pictures are ordinary pictures.
  EXPECT_EQ(reader.Seek(0), 1);
  BitmapPtr b = NextFrame(reader);
  ASSERT_TRUE(b);
  // Luma 16 is the bottom of the video range and becomes green 0.
  EXPECT_EQ(PixelAt(b.get(), 5, 5).g, 0);
  EXPECT_EQ(reader.GetFrameTime(), 0);
}

TEST(MediaReaderTest, VideoWithSoundReadsEitherStream) {
  TempDir dir;
  const std::string path = dir.File("both.mkv");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=1", "-f", "lavfi", "-i",
                       "nullsrc=s=32x24:r=25:d=1,format=yuv420p,geq=lum=40+4*N:cb=128:cr=128", "-c:v", "ffv1", "-c:a",
                       "pcm_s16le", path}));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(path.c_str()), 1);
  // The order of streams in the file is the engine's choice, so it is looked up; with two streams,
  // the other index is 1 - video.
  const int video = reader.m_engine.IsVideoStream(0) ? 0 : 1;
  const int audio = 1 - video;
  EXPECT_EQ(reader.m_engine.IsAudioStream(audio), 1);
  std::vector<int> numbers;
  while (BitmapPtr b = NextFrame(reader, video)) numbers.push_back(RampFrameNumber(b.get()));
  EXPECT_EQ(numbers, Range(0, 25));
  // Sound blocks give no bitmap.
  EXPECT_EQ(reader.Seek(0), 1);
  Gdiplus::Bitmap* b = nullptr;
  // Only the bitmap is checked here, as sound has no picture to give.
  reader.GetFrame(audio, &b, nullptr);
  EXPECT_EQ(b, nullptr);
}

// Every picture of a reader as bytes, with its time; after `seekMs` (when not negative) from there.
struct ReadPictures {
  // Both lists run in step: times[i] belongs to pixels[i], whose rows are packed without padding
  // at four bytes per pixel.
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<int64_t> times;
};

// Uses a fresh reader per call, so runs with different thread settings share no decoder state. A
// file that does not open gives an empty result, which the caller's count check turns into a
// failure.
ReadPictures ReadEveryPicture(const std::string& path, int decoderThreads, double seekMs) {
  ReadPictures out;
  CMediaReader reader;
  reader.Init("");
  // Set before Open, because the decoders are already set up when Open returns; the check below
  // reads the thread count from the opened decoder.
  reader.m_engine.m_decoderThreads = decoderThreads;
  if (reader.Open(path.c_str()) != 1) return out;
  if (decoderThreads == 1) {
    EXPECT_EQ(reader.m_engine.m_globals->input_streams[0]->dec_ctx->thread_count, 1);
  }
  if (seekMs >= 0) reader.Seek(seekMs);
  while (BitmapPtr b = NextFrame(reader)) {
    const int w = static_cast<int>(b->GetWidth()), h = static_cast<int>(b->GetHeight());
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData data;
    // A failed lock ends reading early, and the shortfall shows in the caller's count.
    if (b->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok) break;
    std::vector<uint8_t> bytes;
    for (int y = 0; y < h; y++) {
      // Stride is the distance between rows and may differ from w * 4, so each row is located by
      // it and only its pixels are copied. A 96x64 picture gives 64 rows of 384 bytes.
      const uint8_t* row = static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
      bytes.insert(bytes.end(), row, row + w * 4);
    }
    b->UnlockBits(&data);
    out.pixels.push_back(std::move(bytes));
    out.times.push_back(reader.GetFrameTime());
  }
  return out;
}

// One clip for the comparison; the name of the file also selects its container.
struct ThreadCase {
  const char* name;
  const char* file;
  std::vector<std::string> codec;
};

class DecoderThreadsTest : public ::testing::TestWithParam<ThreadCase> {};

// A reader that decodes in the calling thread (the opens that take one picture) gives the same
// pictures at the same times as one whose decoders run several pictures at once.
TEST_P(DecoderThreadsTest, OneThreadGivesTheSamePictures) {
  const ThreadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(c.file);
  // The test pattern changes over time, so pictures given in the wrong order would differ in their
  // bytes. It makes 50 frames.
  std::vector<std::string> words = {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=2"};
  words.insert(words.end(), c.codec.begin(), c.codec.end());
  words.push_back(path);
  if (!RunTool(words)) GTEST_SKIP() << "no encoder for " << c.name;
  // Reads without a seek, after a seek to the middle, and after a seek to the start, which must
  // give the whole clip again.
  for (double seekMs : {-1.0, 1000.0, 0.0}) {
    SCOPED_TRACE(seekMs);
    ReadPictures automatic = ReadEveryPicture(path, 0, seekMs);
    ReadPictures single = ReadEveryPicture(path, 1, seekMs);
    // Pins the number of pictures, since two equally short or empty results would pass the
    // comparisons below. From 1000 ms, frames 25 to 49 remain, which is 25.
    EXPECT_EQ(automatic.pixels.size(), seekMs == 1000.0 ? 25u : 50u);
    EXPECT_EQ(single.times, automatic.times);
    EXPECT_TRUE(single.pixels == automatic.pixels);
  }
}

// Covers reordered pictures, a plain AVI, and H.264 with key frames at most 12 frames apart, so
// that the middle seek has to decode from an earlier key frame.
INSTANTIATE_TEST_SUITE_P(Table, DecoderThreadsTest,
                         ::testing::Values(ThreadCase{"Mpeg4BFrames", "b.mkv", {"-c:v", "mpeg4", "-bf", "2"}},
                                           ThreadCase{"Mpeg4Avi", "plain.avi", {"-c:v", "mpeg4"}},
                                           ThreadCase{"H264", "h264.mp4", {"-c:v", "libx264", "-g", "12"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
