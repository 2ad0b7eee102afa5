#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulFFMpeg/MediaWriter.h"
#include "TestSupport.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/LibavProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

EncoderParams DiscParams(float rate = 25.0f, int w = 720, int h = 480, int bitRate = 4000000) {
  EncoderParams p{};
  memcpy(&p.v[66], &rate, sizeof(rate));
  p.v[67] = w;
  p.v[68] = h;
  p.v[69] = bitRate;
  return p;
}

// A BGRA picture of one grey: the ramp grey of frame n.
std::vector<uint8_t> GreyPicture(int w, int h, int n) {
  const int grey = std::min(255, static_cast<int>(std::lround((40 + 4 * n - 16) * 255.0 / 219)));
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = p[i + 1] = p[i + 2] = static_cast<uint8_t>(grey);
    p[i + 3] = 255;
  }
  return p;
}

std::vector<int> ReadRamp(const std::string& path, int* width = nullptr) {
  CMediaReader reader;
  reader.Init("");
  std::vector<int> numbers;
  if (!reader.Open(path.c_str())) return numbers;
  for (;;) {
    Gdiplus::Bitmap* b = nullptr;
    reader.GetFrame(0, &b, nullptr);
    if (!b) break;
    if (width) *width = static_cast<int>(b->GetWidth());
    numbers.push_back(RampFrameNumber(b));
    delete b;
  }
  reader.Close();
  return numbers;
}

// Seconds of sound in the file, read through the reader's audio conversion.
double SoundSeconds(const std::string& path) {
  CMediaReader reader;
  reader.Init("");
  if (!reader.DecodeAudioToWav(path.c_str(), nullptr, 8000, 1, -1)) return -1;
  int64_t bytes = 0;
  for (;;) {
    uint8_t* buffer = nullptr;
    int size = 0;
    int64_t ms = 0;
    reader.ReadAudioPcm(0, -1, 500000, 1, &buffer, &size, &ms);
    delete[] buffer;
    if (size <= 0) break;
    bytes += size;
  }
  reader.CloseAndDeleteAudio();
  return bytes / 2.0 / 8000;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; i++) v.push_back(i);
  return v;
}

TEST(RawEncoderTest, Mpeg1StreamForDiscs) {
  TempDir dir;
  const std::string path = dir.File("clip.mpg");
  CMediaWriter writer;
  writer.Init("");
  ASSERT_EQ(writer.OpenVideoEncoder(AV_CODEC_ID_MPEG1VIDEO, DiscParams(), path.c_str()), 0);
  // Each picture lasts 12 frames, as disc authoring encodes it.
  for (int picture = 0; picture < 3; picture++) {
    std::vector<uint8_t> bgra = GreyPicture(720, 480, picture * 10);
    for (int i = 0; i < 12; i++) ASSERT_EQ(writer.EncodeVideoFrame(bgra.data(), 720 * 4), 0);
  }
  EXPECT_EQ(writer.CloseVideoEncoder(), 1);
  const std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x00\x00\x01\xB7", 4));
  int width = 0;
  std::vector<int> numbers = ReadRamp(path, &width);
  EXPECT_EQ(width, 720);
  ASSERT_EQ(numbers.size(), 36u);
  for (int i = 0; i < 36; i++) EXPECT_NEAR(numbers[i], (i / 12) * 10, 1) << i;
  // The writer takes another encoder after closing.
  ASSERT_EQ(writer.OpenVideoEncoder(AV_CODEC_ID_MPEG1VIDEO, DiscParams(25.0f, 64, 48), dir.File("b.mpg").c_str()), 0);
  std::vector<uint8_t> small = GreyPicture(64, 48, 3);
  EXPECT_EQ(writer.EncodeVideoFrame(small.data(), 64 * 4), 0);
  EXPECT_EQ(writer.CloseVideoEncoder(), 1);
  EXPECT_EQ(ReadRamp(dir.File("b.mpg")).size(), 1u);
}

TEST(RawEncoderTest, H264Stream) {
  TempDir dir;
  const std::string path = dir.File("clip.h264");
  CMediaWriter writer;
  writer.Init("");
  if (writer.OpenVideoEncoder(AV_CODEC_ID_H264, DiscParams(25.0f, 64, 48, 400000), path.c_str()) != 0)
    GTEST_SKIP() << "no H.264 encoder";
  for (int i = 0; i < 8; i++) {
    std::vector<uint8_t> bgra = GreyPicture(64, 48, i);
    ASSERT_EQ(writer.EncodeVideoFrame(bgra.data(), 64 * 4), 0);
  }
  EXPECT_EQ(writer.CloseVideoEncoder(), 1);
  EXPECT_EQ(ReadRamp(path).size(), 8u);
}

TEST(RawEncoderTest, Failures) {
  TempDir dir;
  CMediaWriter writer;
  writer.Init("");
  std::vector<uint8_t> bgra = GreyPicture(64, 48, 0);
  EXPECT_EQ(writer.EncodeVideoFrame(bgra.data(), 64 * 4), -1);
  EXPECT_EQ(writer.CloseVideoEncoder(), 0);

  EXPECT_EQ(writer.OpenVideoEncoder(999999, DiscParams(), dir.File("none.mpg").c_str()), -2);
  EXPECT_FALSE(FileExists(dir.File("none.mpg")));
  EXPECT_EQ(writer.OpenVideoEncoder(AV_CODEC_ID_MPEG1VIDEO, DiscParams(), dir.File("no/such/dir.mpg").c_str()), -1);

  // A rate the codec refuses: nothing stays open.
  const int before = OpenFileCount();
  EXPECT_EQ(writer.OpenVideoEncoder(AV_CODEC_ID_MPEG1VIDEO, DiscParams(0.0f), dir.File("zero.mpg").c_str()), -4);
  EXPECT_EQ(OpenFileCount(), before);
  EXPECT_EQ(writer.EncodeVideoFrame(bgra.data(), 64 * 4), -1);

  // A picture with too short rows is refused; a file that cannot take the bytes fails the close.
  ASSERT_EQ(writer.OpenVideoEncoder(AV_CODEC_ID_MPEG1VIDEO, DiscParams(25.0f, 64, 48), "/dev/full"), 0);
  EXPECT_EQ(writer.EncodeVideoFrame(bgra.data(), 10), -3);
  EXPECT_EQ(writer.EncodeVideoFrame(nullptr, 64 * 4), -3);
  int ret = 0;
  for (int i = 0; i < 30 && ret == 0; i++) ret = writer.EncodeVideoFrame(bgra.data(), 64 * 4);
  int closed = writer.CloseVideoEncoder();
  EXPECT_TRUE(ret == -3 || closed == 0) << ret << " " << closed;
  EXPECT_EQ(OpenFileCount(), before);
}

// A one-second sample in the target format shapes the output: container, codecs, size, rate.
class TranscodeWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample = dir.File("sample.mp4");
    ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:d=1", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", "-c:v", "mpeg4", "-qscale:v",
                         "2", "-c:a", "aac", sample}));
  }
  int Open(CMediaWriter& writer, const std::string& out) {
    snprintf(writer.m_sampleInputPath, sizeof(writer.m_sampleInputPath), "%s", sample.c_str());
    writer.Init("");
    EncoderParams params{};
    return writer.OpenTranscode(&params, out.c_str());
  }
  // The stream indexes of the output's video and audio.
  void Streams(CMediaWriter& writer, int* video, int* audio) {
    *video = *audio = -1;
    for (int i = 0; i < writer.m_engine.m_globals->nb_output_streams; i++) {
      AVMediaType t = writer.m_engine.m_globals->output_streams[i]->enc_ctx->codec_type;
      if (t == AVMEDIA_TYPE_VIDEO) *video = i;
      if (t == AVMEDIA_TYPE_AUDIO) *audio = i;
    }
  }
  // Bytes of one encoder frame of audio in the caller's layout (plane 0 half, then plane 1 half).
  int AudioChunk(CMediaWriter& writer, int audio) {
    const AVFrame* t = writer.m_engine.m_writeFrames[audio];
    const AVCodecContext* enc = writer.m_engine.m_globals->output_streams[audio]->enc_ctx;
    const int bps = FFCALL(av_get_bytes_per_sample)(static_cast<AVSampleFormat>(t->format));
    return 2 * enc->frame_size * bps;
  }
  TempDir dir;
  std::string sample;
};

TEST_F(TranscodeWriterTest, FramesAndSoundRoundTrip) {
  const std::string out = dir.File("out.mp4");
  CMediaWriter writer;
  ASSERT_EQ(Open(writer, out), 0);
  int video, audio;
  Streams(writer, &video, &audio);
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  ASSERT_NE(writer.m_engine.m_writeFrames[video], nullptr);
  ASSERT_NE(writer.m_engine.m_writeFrames[audio], nullptr);
  EXPECT_EQ(writer.m_engine.m_writeFrames[video]->width, 96);

  for (int n = 0; n < 50; n++) {
    std::vector<uint8_t> bgra = GreyPicture(96, 64, n);
    ASSERT_EQ(writer.AddFrame(bgra.data(), 96, 64, 96 * 4, video, 0), 0);
  }
  // Two seconds of sound handed over in blocks that do not match the encoder's frames.
  const int chunk = AudioChunk(writer, audio);
  const int frames = 2 * 44100 / 1024 + 1;
  std::vector<uint8_t> sound(static_cast<size_t>(chunk) * frames, 0);
  for (size_t i = 0; i < sound.size() / 4; i++) {
    float v = 0.2f * std::sin(static_cast<float>(i) * 0.05f);
    memcpy(&sound[i * 4], &v, 4);
  }
  for (size_t at = 0; at < sound.size(); at += 1000) {
    int n = static_cast<int>(std::min<size_t>(1000, sound.size() - at));
    ASSERT_EQ(writer.AddFrame(sound.data() + at, 0, 0, n, audio, 1), 0);
  }
  EXPECT_EQ(writer.FinishTranscode(), 1);

  EXPECT_EQ(ReadRamp(out), Range(0, 50));
  EXPECT_NEAR(SoundSeconds(out), frames * 1024 / 44100.0, 0.06);
}

TEST_F(TranscodeWriterTest, SoundBytesWaitForAWholeFrameAndAreNotLostAtTheEnd) {
  const std::string out = dir.File("tail.mp4");
  CMediaWriter writer;
  ASSERT_EQ(Open(writer, out), 0);
  int video, audio;
  Streams(writer, &video, &audio);
  const int chunk = AudioChunk(writer, audio);
  std::vector<uint8_t> sound(static_cast<size_t>(chunk) * 3 + 10, 0);
  ASSERT_EQ(writer.AddFrame(sound.data(), 0, 0, static_cast<int>(sound.size()), audio, 1), 0);
  EXPECT_EQ(writer.m_engine.m_pendingAudioSize, 10);
  const int64_t clock = writer.m_engine.m_writeFrames[audio]->pts;
  // The next bytes follow the waiting ten.
  ASSERT_EQ(writer.AddFrame(sound.data(), 0, 0, chunk - 10, audio, 1), 0);
  EXPECT_EQ(writer.m_engine.m_pendingAudioSize, 0);
  EXPECT_EQ(writer.m_engine.m_writeFrames[audio]->pts, clock + 1024);
  ASSERT_EQ(writer.AddFrame(sound.data(), 0, 0, 100, audio, 1), 0);
  EXPECT_EQ(writer.m_engine.m_pendingAudioSize, 100);
  std::vector<uint8_t> bgra = GreyPicture(96, 64, 0);
  ASSERT_EQ(writer.AddFrame(bgra.data(), 96, 64, 96 * 4, video, 0), 0);
  EXPECT_EQ(writer.FinishTranscode(), 1);
  // Five encoder frames: four whole ones and the waiting bytes completed with silence.
  EXPECT_NEAR(SoundSeconds(out), 5 * 1024 / 44100.0, 0.03);
}

TEST_F(TranscodeWriterTest, PicturesOfAnotherSizeAreScaled) {
  const std::string out = dir.File("scaled.mp4");
  CMediaWriter writer;
  ASSERT_EQ(Open(writer, out), 0);
  int video, audio;
  Streams(writer, &video, &audio);
  for (int n = 0; n < 5; n++) {
    std::vector<uint8_t> bgra = GreyPicture(33, 17, n);
    ASSERT_EQ(writer.AddFrame(bgra.data(), 33, 17, 33 * 4, video, 0), 0);
  }
  // Pictures from a bitmap go to stream 0.
  Gdiplus::Bitmap bitmap(96, 64, Gdiplus::PixelFormat32bppARGB);
  const int grey = static_cast<int>(std::lround((40 + 4 * 5 - 16) * 255.0 / 219));
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 96; x++) bitmap.SetPixel(x, y, Gdiplus::Color(255, grey, grey, grey));
  if (video == 0) {
    EXPECT_EQ(writer.AddBitmapFrame(&bitmap), 0);
  }
  EXPECT_EQ(writer.FinishTranscode(), 1);
  int width = 0;
  std::vector<int> numbers = ReadRamp(out, &width);
  EXPECT_EQ(width, 96);
  EXPECT_EQ(numbers, Range(0, video == 0 ? 6 : 5));
}

TEST_F(TranscodeWriterTest, CallsTheOutputCannotTake) {
  CMediaWriter writer;
  ASSERT_EQ(Open(writer, dir.File("refused.mp4")), 0);
  int video, audio;
  Streams(writer, &video, &audio);
  std::vector<uint8_t> bgra = GreyPicture(96, 64, 0);
  EXPECT_LT(writer.AddFrame(bgra.data(), 96, 64, 96 * 4, audio, 0), 0);
  EXPECT_LT(writer.AddFrame(bgra.data(), 96, 64, 96 * 4, 16, 0), 0);
  EXPECT_LT(writer.AddFrame(bgra.data(), 96, 64, 96 * 4, -1, 0), 0);
  EXPECT_LT(writer.AddFrame(bgra.data(), 96, 64, 96 * 4, video, 2), 0);
  EXPECT_LT(writer.AddFrame(bgra.data(), 96, 64, 10, video, 0), 0);
  EXPECT_LT(writer.AddFrame(bgra.data(), 0, 0, 100, video, 1), 0);
  EXPECT_EQ(writer.AddFrame(bgra.data(), 96, 64, 96 * 4, video, 0), 0);
  EXPECT_EQ(writer.FinishTranscode(), 1);
}

TEST_F(TranscodeWriterTest, MissingSampleOrUnwritableOutput) {
  {
    CMediaWriter writer;
    writer.Init("");
    snprintf(writer.m_sampleInputPath, sizeof(writer.m_sampleInputPath), "%s", dir.File("missing.mp4").c_str());
    EncoderParams params{};
    EXPECT_LT(writer.OpenTranscode(&params, dir.File("x.mp4").c_str()), 0);
    EXPECT_EQ(writer.FinishTranscode(), 0);
  }
  // An output whose bytes cannot be written is a failure, not a success.
  const std::string full = dir.File("full.avi");
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  CMediaWriter writer;
  int ret = Open(writer, full);
  if (ret == 0) {
    int video, audio;
    Streams(writer, &video, &audio);
    int added = 0;
    for (int n = 0; n < 40 && added == 0; n++) {
      std::vector<uint8_t> bgra = GreyPicture(96, 64, n);
      added = writer.AddFrame(bgra.data(), 96, 64, 96 * 4, video, 0);
    }
    int finished = writer.FinishTranscode();
    EXPECT_TRUE(added < 0 || finished == 0) << added << " " << finished;
  } else {
    EXPECT_LT(ret, 0);
  }
}

// Green on the left, purple on the right: a BGRA picture.
constexpr uint32_t kLeft = 0x1EBE3C, kRight = 0xC828A0;
std::vector<uint8_t> TwoColourPicture(int width, int height) {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint32_t colour = x < width / 2 ? kLeft : kRight;
      uint8_t* px = &bgra[(static_cast<size_t>(y) * width + x) * 4];
      px[0] = colour & 0xFF;
      px[1] = (colour >> 8) & 0xFF;
      px[2] = (colour >> 16) & 0xFF;
      px[3] = 255;
    }
  return bgra;
}

// The colours the export encodes in follow the picture's size: high definition in BT.709 (an MP4
// file tells it), smaller pictures in BT.601, as players read files that say nothing. Each output
// says so in its tags (matrix, primaries and transfer alike, range), and its pictures read in those
// colours are the colours composed, through the libraries and through the media reader alike.
struct ExportColoursCase {
  int width, height;
  AVColorSpace matrix;
};

class WriterColoursTest : public ::testing::TestWithParam<ExportColoursCase> {};

TEST_P(WriterColoursTest, TheOutputIsEncodedAndTaggedInTheColoursOfItsSize) {
  const ExportColoursCase c = GetParam();
  TempDir dir;
  const std::string sample = dir.File("sample.mp4"), out = dir.File("colours.mp4");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i",
                       "testsrc=size=" + std::to_string(c.width) + "x" + std::to_string(c.height) + ":rate=25:d=1",
                       "-c:v", "libx264", "-pix_fmt", "yuv420p", sample}));
  CMediaWriter writer;
  snprintf(writer.m_sampleInputPath, sizeof(writer.m_sampleInputPath), "%s", sample.c_str());
  writer.Init("");
  EncoderParams params{};
  ASSERT_EQ(writer.OpenTranscode(&params, out.c_str()), 0);
  std::vector<uint8_t> bgra = TwoColourPicture(c.width, c.height);
  for (int n = 0; n < 5; n++) ASSERT_EQ(writer.AddFrame(bgra.data(), c.width, c.height, c.width * 4, 0, 0), 0);
  ASSERT_EQ(writer.FinishTranscode(), 1);

  const MediaFacts facts = ReadMediaFacts(out);
  ASSERT_TRUE(facts.hasVideo);
  EXPECT_EQ(facts.colourMatrix, c.matrix);
  const bool bt709 = c.matrix == AVCOL_SPC_BT709;
  EXPECT_EQ(facts.colourPrimaries, bt709 ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M);
  EXPECT_EQ(facts.colourTransfer, bt709 ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M);
  EXPECT_EQ(facts.colourRange, AVCOL_RANGE_MPEG);
  const RgbPicture picture = ReadPictureAt(out, 0.1);
  ASSERT_FALSE(picture.empty());
  const int w = picture.width, h = picture.height;
  EXPECT_LE(ColourDistance(picture.Mean(w / 8, h / 4, 3 * w / 8, 3 * h / 4), kLeft), 6);
  EXPECT_LE(ColourDistance(picture.Mean(5 * w / 8, h / 4, 7 * w / 8, 3 * h / 4), kRight), 6);

  CMediaReader reader;
  reader.Init("");
  ASSERT_TRUE(reader.Open(out.c_str()));
  Gdiplus::Bitmap* b = nullptr;
  reader.GetFrame(0, &b, nullptr);
  ASSERT_NE(b, nullptr);
  BitmapPtr bitmap(b);
  Gdiplus::Color left, right;
  bitmap->GetPixel(c.width / 4, c.height / 2, &left);
  bitmap->GetPixel(3 * c.width / 4, c.height / 2, &right);
  EXPECT_LE(ColourDistance(left.GetValue() & 0xFFFFFF, kLeft), 6) << std::hex << left.GetValue();
  EXPECT_LE(ColourDistance(right.GetValue() & 0xFFFFFF, kRight), 6) << std::hex << right.GetValue();
  reader.Close();
}

// The colours in which the export encodes its pictures (SetExportColours), read back from the file
// as players read it: every encoder and container the export writes, and a few beside them, each
// stating the matrix a file of high definition tells. BT.709 only where the written file carries
// it: H.264's and MPEG-2's own streams in any container, any encoder in MP4, QuickTime and
// Matroska files. Elsewhere BT.601, tagged SMPTE 170M, which a file that keeps no tags does not
// tell, so that a player reads it in BT.601 all the same; Motion JPEG, at full range, tells BT.601
// by its own definition in any container. A smaller picture is BT.601 in every file. The pictures
// read back in the colours the file tells are the colours composed: a picture encoded in BT.709 in
// a file that says nothing would read back in other colours.
struct TaggedOutputCase {
  const char* encoder;
  const char* container;  // null: an elementary stream
  const char* extension;
  // The matrix the file of a picture of high definition tells (unspecified: none).
  AVColorSpace highDefinition;
};

void PrintTo(const TaggedOutputCase& c, std::ostream* out) {
  *out << c.encoder << " in " << (c.container ? c.container : "no container") << ", of high definition "
       << av_color_space_name(c.highDefinition);
}

// The matrix the file of a smaller picture tells: BT.601 where the file keeps the matrix at all.
AVColorSpace StandardDefinitionMatrix(const TaggedOutputCase& c) {
  return c.highDefinition == AVCOL_SPC_BT709 ? AVCOL_SPC_SMPTE170M : c.highDefinition;
}

// Writes `frames` pictures of w x h (green left, purple right) with the encoder into `path`, in
// the colours the export gives that encoder, size and container, each picture made in them as
// the writer makes it; false when the libraries cannot write it.
bool WriteExportFile(const TaggedOutputCase& c, const std::string& path, int w, int h, int frames) {
  const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
  if (!codec) return false;
  AVFormatContext* oc = nullptr;
  FILE* raw = nullptr;
  if (c.container) {
    if (avformat_alloc_output_context2(&oc, nullptr, c.container, path.c_str()) < 0 || !oc) return false;
  } else if (!(raw = fopen(path.c_str(), "wb"))) {
    return false;
  }
  AVStream* st = oc ? avformat_new_stream(oc, nullptr) : nullptr;
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  AVFrame* picture = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  CScaleCache scale;
  const std::vector<uint8_t> bgra = TwoColourPicture(w, h);
  bool ok = enc && picture && packet && (!oc || st);
  if (ok) {
    enc->width = w;
    enc->height = h;
    enc->time_base = AVRational{1, 25};
    enc->framerate = AVRational{25, 1};
    enc->bit_rate = 8000000;
    enc->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    SetExportColours(enc, oc ? oc->oformat : nullptr);
    if (oc && (oc->oformat->flags & AVFMT_GLOBALHEADER)) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(enc, codec, nullptr) >= 0;
  }
  if (ok && oc) {
    ok = avcodec_parameters_from_context(st->codecpar, enc) >= 0 &&
         avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    st->time_base = enc->time_base;
    ok = ok && avformat_write_header(oc, nullptr) >= 0;
  }
  if (ok) {
    picture->format = enc->pix_fmt;
    picture->width = w;
    picture->height = h;
    ok = av_frame_get_buffer(picture, 0) >= 0;
  }
  for (int n = 0; ok && n <= frames; ++n) {
    if (n < frames) {
      TakeEncoderColours(picture, enc);
      ok = av_frame_make_writable(picture) >= 0 &&
           BgraToPicture(bgra.data(), w, h, w * 4, enc->pix_fmt, picture->data, w, h, picture->linesize, &scale,
                         DeclaredColours(picture)) == h;
      picture->pts = n;
    }
    ok = ok && avcodec_send_frame(enc, n < frames ? picture : nullptr) >= 0;
    while (ok && avcodec_receive_packet(enc, packet) == 0) {
      if (oc) {
        av_packet_rescale_ts(packet, enc->time_base, st->time_base);
        packet->stream_index = 0;
        ok = av_interleaved_write_frame(oc, packet) >= 0;
      } else {
        ok = fwrite(packet->data, 1, packet->size, raw) == static_cast<size_t>(packet->size);
      }
      av_packet_unref(packet);
    }
  }
  if (oc) {
    if (ok) ok = av_write_trailer(oc) >= 0;
    avio_closep(&oc->pb);
    avformat_free_context(oc);
  }
  if (raw) ok = fclose(raw) == 0 && ok;
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&enc);
  return ok;
}

class TaggedOutputTest : public ::testing::TestWithParam<TaggedOutputCase> {};

TEST_P(TaggedOutputTest, TheFileTellsTheMatrixWhereTheExportCountsOnIt) {
  const TaggedOutputCase c = GetParam();
  const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
  ASSERT_NE(codec, nullptr) << c.encoder;
  const AVOutputFormat* container = c.container ? av_guess_format(c.container, nullptr, nullptr) : nullptr;
  ASSERT_TRUE(!c.container || container) << c.container;
  EXPECT_EQ(ExportTellsMatrix(codec->id, container), c.highDefinition == AVCOL_SPC_BT709);
  // Sizes every encoder of the list takes (H.263's are a few): CIF, and 16CIF of high definition.
  struct Size {
    int width, height;
    AVColorSpace matrix;
  };
  for (const Size& size : {Size{352, 288, StandardDefinitionMatrix(c)}, Size{1408, 1152, c.highDefinition}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string out = dir.File(name + "." + c.extension);
    ASSERT_TRUE(WriteExportFile(c, out, size.width, size.height, 3));
    const MediaFacts facts = ReadMediaFacts(out);
    ASSERT_TRUE(facts.hasVideo);
    EXPECT_EQ(facts.colourMatrix, size.matrix)
        << "the file tells the matrix " << av_color_space_name(static_cast<AVColorSpace>(facts.colourMatrix));
    // Full range for Motion JPEG only.
    EXPECT_EQ(facts.colourRange == AVCOL_RANGE_JPEG, codec->id == AV_CODEC_ID_MJPEG)
        << "the file tells the range " << av_color_range_name(static_cast<AVColorRange>(facts.colourRange));
    const RgbPicture picture = ReadPictureAt(out, 0);
    ASSERT_FALSE(picture.empty());
    const int w = picture.width, h = picture.height;
    const uint32_t left = picture.Mean(w / 8, h / 4, 3 * w / 8, 3 * h / 4);
    const uint32_t right = picture.Mean(5 * w / 8, h / 4, 7 * w / 8, 3 * h / 4);
    EXPECT_LE(ColourDistance(left, kLeft), 6) << std::hex << left;
    EXPECT_LE(ColourDistance(right, kRight), 6) << std::hex << right;
  }
}

constexpr AVColorSpace k709 = AVCOL_SPC_BT709, kJpeg = AVCOL_SPC_BT470BG, kNone = AVCOL_SPC_UNSPECIFIED;

INSTANTIATE_TEST_SUITE_P(
    Outputs, TaggedOutputTest,
    ::testing::Values(
        TaggedOutputCase{"libx264", "mp4", "mp4", k709}, TaggedOutputCase{"mpeg4", "mp4", "mp4", k709},
        TaggedOutputCase{"libx264", "mov", "mov", k709}, TaggedOutputCase{"mpeg4", "mov", "mov", k709},
        TaggedOutputCase{"mpeg4", "avi", "avi", kNone}, TaggedOutputCase{"mjpeg", "avi", "avi", kJpeg},
        TaggedOutputCase{"libx264", "avi", "avi", k709}, TaggedOutputCase{"wmv2", "asf", "wmv", kNone},
        TaggedOutputCase{"flv", "flv", "flv", kNone}, TaggedOutputCase{"libx264", "flv", "flv", k709},
        TaggedOutputCase{"mpeg1video", "mpeg", "mpg", kNone}, TaggedOutputCase{"mpeg2video", "mpeg", "mpg", k709},
        TaggedOutputCase{"mpeg2video", "vob", "vob", k709}, TaggedOutputCase{"h263", "3gp", "3gp", kNone},
        TaggedOutputCase{"mpeg4", "3gp", "3gp", kNone}, TaggedOutputCase{"libx264", "3gp", "3gp", k709},
        TaggedOutputCase{"mjpeg", "mov", "mov", kJpeg}, TaggedOutputCase{"mpeg4", "matroska", "mkv", k709},
        TaggedOutputCase{"mpeg1video", nullptr, "m1v", kNone}, TaggedOutputCase{"mpeg2video", nullptr, "m2v", k709},
        TaggedOutputCase{"libx264", nullptr, "h264", k709}),
    [](const ::testing::TestParamInfo<TaggedOutputCase>& info) {
      std::string name = std::string(info.param.encoder) + "_" + (info.param.container ? info.param.container : "raw");
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

INSTANTIATE_TEST_SUITE_P(Sizes, WriterColoursTest,
                         ::testing::Values(ExportColoursCase{320, 240, AVCOL_SPC_SMPTE170M},
                                           ExportColoursCase{720, 576, AVCOL_SPC_SMPTE170M},
                                           ExportColoursCase{1280, 720, AVCOL_SPC_BT709}),
                         [](const ::testing::TestParamInfo<ExportColoursCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The raw encoder writes an elementary stream, which tells its matrix only where the encoder's own
// stream does (MPEG-2's, not MPEG-1's): a picture of high definition is encoded in BT.709 only
// there, and its pictures read back as the libraries read them are the colours composed.
struct RawColoursCase {
  AVCodecID codec;
  int width, height;
  AVColorSpace matrix;  // what the stream then tells (unspecified: nothing)
};

class RawEncoderColoursTest : public ::testing::TestWithParam<RawColoursCase> {};

TEST_P(RawEncoderColoursTest, TheStreamIsEncodedInTheColoursItTells) {
  const RawColoursCase c = GetParam();
  TempDir dir;
  const std::string out = dir.File(c.codec == AV_CODEC_ID_MPEG1VIDEO ? "still.m1v" : "still.m2v");
  CMediaWriter writer;
  writer.Init("");
  ASSERT_EQ(writer.OpenVideoEncoder(c.codec, DiscParams(25.0f, c.width, c.height), out.c_str()), 0);
  const std::vector<uint8_t> bgra = TwoColourPicture(c.width, c.height);
  for (int n = 0; n < 5; n++) ASSERT_EQ(writer.EncodeVideoFrame(bgra.data(), c.width * 4), 0);
  ASSERT_EQ(writer.CloseVideoEncoder(), 1);
  const MediaFacts facts = ReadMediaFacts(out);
  ASSERT_TRUE(facts.hasVideo);
  EXPECT_EQ(facts.colourMatrix, c.matrix);
  const RgbPicture picture = ReadPictureAt(out, 0.1);
  ASSERT_FALSE(picture.empty());
  const int w = picture.width, h = picture.height;
  const uint32_t left = picture.Mean(w / 8, h / 4, 3 * w / 8, 3 * h / 4);
  const uint32_t right = picture.Mean(5 * w / 8, h / 4, 7 * w / 8, 3 * h / 4);
  EXPECT_LE(ColourDistance(left, kLeft), 6) << std::hex << left;
  EXPECT_LE(ColourDistance(right, kRight), 6) << std::hex << right;
}

INSTANTIATE_TEST_SUITE_P(Streams, RawEncoderColoursTest,
                         ::testing::Values(RawColoursCase{AV_CODEC_ID_MPEG1VIDEO, 720, 480, AVCOL_SPC_UNSPECIFIED},
                                           RawColoursCase{AV_CODEC_ID_MPEG1VIDEO, 1280, 720, AVCOL_SPC_UNSPECIFIED},
                                           RawColoursCase{AV_CODEC_ID_MPEG2VIDEO, 720, 576, AVCOL_SPC_SMPTE170M},
                                           RawColoursCase{AV_CODEC_ID_MPEG2VIDEO, 1280, 720, AVCOL_SPC_BT709}),
                         [](const ::testing::TestParamInfo<RawColoursCase>& info) {
                           return std::string(info.param.codec == AV_CODEC_ID_MPEG1VIDEO ? "Mpeg1_" : "Mpeg2_") +
                                  std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
