// The engine's pull decoding below the reader: frames of any stream into a caller's frame record,
// and the decoding forward after the file position was moved.
#include <gtest/gtest.h>

#include <string>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

struct FramePtr {
  AVFrame* f = FFCALL(av_frame_alloc)();
  ~FramePtr() { FFCALL(av_frame_free)(&f); }
};

class DecodeEntryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    s_path = s_dir->File("both.mkv");
    // One second: 25 pictures (stream 0) and a 300 Hz tone at 8000 Hz (stream 1).
    ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "nullsrc=s=32x24:r=25:d=1,format=yuv420p,geq=lum=40+4*N:cb=128:cr=128",
                         "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=1", "-c:v", "ffv1", "-c:a",
                         "pcm_s16le", s_path}));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  void Open(CFFMpeg& engine) {
    engine.m_opt.ResetOptions(engine.m_globals);
    ASSERT_EQ(engine.OpenForDecoding(s_path.c_str()), 0);
    ASSERT_EQ(engine.GetStreamType(0), AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(engine.GetStreamType(1), AVMEDIA_TYPE_AUDIO);
  }
  static TempDir* s_dir;
  static std::string s_path;
};
TempDir* DecodeEntryTest::s_dir = nullptr;
std::string DecodeEntryTest::s_path;

// Each stream gives its own frames in order; a sound frame carries samples and no picture size.
TEST_F(DecodeEntryTest, FramesOfEitherStream) {
  CFFMpeg engine;
  Open(engine);
  FramePtr frame;
  int samples = 0, pictures = 0;
  for (int i = 0; i < 1000; i++) {
    FFCALL(av_frame_unref)(frame.f);
    int ret = engine.DecodeVideoFrame(frame.f, 1);
    if (ret == 0) break;
    ASSERT_EQ(ret, 1);
    EXPECT_GT(frame.f->nb_samples, 0);
    EXPECT_EQ(frame.f->width, 0);
    EXPECT_EQ(frame.f->height, 0);
    samples += frame.f->nb_samples;
  }
  EXPECT_EQ(samples, 8000);
  // After the end of the file: 0, again and again, for any stream.
  EXPECT_EQ(engine.DecodeVideoFrame(frame.f, 1), 0);
  EXPECT_EQ(engine.DecodeVideoFrame(frame.f, 0), 0);

  // The pictures were passed over while the sound was read: back to the start for them.
  EXPECT_EQ(engine.SeekInput(0), 1);
  for (;;) {
    FFCALL(av_frame_unref)(frame.f);
    const int ret = engine.DecodeVideoFrame(frame.f, 0);
    if (ret == 0) break;
    ASSERT_EQ(ret, 1);
    EXPECT_EQ(frame.f->width, 32);
    EXPECT_EQ(frame.f->height, 24);
    EXPECT_EQ(engine.LastFrameTimeMs(), pictures * 40);
    ASSERT_LT(++pictures, 100);
  }
  EXPECT_EQ(pictures, 25);
  engine.CloseDecoders();
}

struct CatchUpCase {
  const char* name;
  int64_t targetUs;
  int result;       // of seek_catch_up
  bool ended;       // the file was read to its end
  int64_t boundUs;  // no stream has gone this far
};

class CatchUpTest : public DecodeEntryTest, public ::testing::WithParamInterface<CatchUpCase> {};

// After the position was moved to the start, the catch-up decodes until the input reaches the target.
TEST_P(CatchUpTest, DecodesForwardToTheTarget) {
  const CatchUpCase& c = GetParam();
  CFFMpeg engine;
  Open(engine);
  EXPECT_EQ(engine.seek_catch_up(c.targetUs), c.result);
  InputFile* file = engine.m_globals->input_files[0];
  EXPECT_EQ(file->eof_reached != 0, c.ended);
  if (!c.ended) {
    // The stream of the last packet decoded has reached the target, and only just.
    bool reached = false;
    for (int i = 0; i < engine.m_globals->nb_input_streams; i++) {
      InputStream* ist = engine.m_globals->input_streams[i];
      if (!ist->saw_first_ts) continue;
      if (ist->next_dts >= c.targetUs && ist->pts >= c.targetUs) reached = true;
      EXPECT_LT(ist->pts, c.boundUs) << i;
    }
    EXPECT_TRUE(reached);
  }
  engine.CloseDecoders();
}

INSTANTIATE_TEST_SUITE_P(Table, CatchUpTest,
                         ::testing::Values(CatchUpCase{"BeforeTheFirstPacket", -1000000, 0, false, 80000},
                                           CatchUpCase{"Middle", 500000, 0, false, 700000},
                                           CatchUpCase{"PastTheEnd", 5000000, AVERROR(EAGAIN), true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
