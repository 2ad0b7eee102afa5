// Recordings written by the encoder and read back by the decoder: pixels frame by frame, seeking,
// the byte layout of what was written, audio and the settings section.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "QorTestSupport.h"
#include "tests/support/WorkFiles.h"

namespace qortest {
namespace {

using testkit::IsWorkFileOf;
using testkit::NamesIn;

constexpr int W = 64;
constexpr int H = 48;

std::vector<QorPicture> ScreenFrames(int n) {
  std::vector<QorPicture> frames;
  for (int i = 0; i < n; ++i) frames.push_back(ScreenFrame(W, H, i));
  return frames;
}

class EncoderDecoderTest : public TempFolderTest {};

TEST_F(EncoderDecoderTest, DecodedFramesEqualTheEncodedOnes) {
  auto frames = ScreenFrames(40);
  frames[20] = FlashFrame(W, H, 1);  // a new key frame in the middle
  const CString path = Path("rec.dqz");
  ASSERT_EQ(WriteRecording(path, frames, 15.0f, 2.0), 1);
  EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"rec.dqz"});

  const auto decoded = DecodeAll(path);
  ASSERT_EQ(decoded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(decoded[i] == frames[i]) << "frame " << i;
}

TEST_F(EncoderDecoderTest, AddFramePixelsTakes32BitFrames) {
  const CString path = Path("rec32.dqv");
  CQorEncoder encoder;
  const RecordSettings s = MakeSettings(path, W, H, 10.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  std::vector<QorPicture> expected;
  for (int f = 0; f < 5; ++f) {
    const QorPicture p = ScreenFrame(W, H, f * 4);
    std::vector<BYTE> bgrx(static_cast<size_t>(W) * H * 4, 0xEE);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) std::memcpy(&bgrx[(static_cast<size_t>(y) * W + x) * 4], p.Pixel(x, y), 3);
    EXPECT_EQ(encoder.AddFramePixels(bgrx.data(), W, H, W * 4), 0);
    expected.push_back(p);
  }
  std::vector<BYTE> other(static_cast<size_t>(W + 2) * H * 4);
  EXPECT_EQ(encoder.AddFramePixels(other.data(), W + 2, H, (W + 2) * 4), -1);  // another size
  EXPECT_EQ(encoder.AddFramePixels(nullptr, W, H, W * 4), -1);
  ASSERT_EQ(encoder.Close(), 1);
  const auto decoded = DecodeAll(path);
  ASSERT_EQ(decoded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(decoded[i] == expected[i]) << i;
}

TEST_F(EncoderDecoderTest, LayoutOfAWrittenRecording) {
  // 250 frames at 25 per second: unchanged runs, small changes and one change of the whole frame.
  std::vector<QorPicture> frames;
  for (int i = 0; i < 250; ++i) frames.push_back(ScreenFrame(W, H, i / 10));
  frames[100] = FlashFrame(W, H, 3);
  const CString path = Path("layout.dqz");
  ASSERT_EQ(WriteRecording(path, frames, 25.0f), 1);
  const auto b = ReadFile(path);

  EXPECT_EQ(Int32At(b, 0), -1);  // plain head
  RecordingHeader h;
  QorReadRecord(b.data() + 4, &h);
  VideoStreamInfo v;
  QorReadRecord(b.data() + 1828, &v);
  AudioStreamInfo a;
  QorReadRecord(b.data() + 1928, &a);
  EXPECT_EQ(h.videoStreamCount, 1);
  EXPECT_EQ(h.audioStreamCount, 0);
  EXPECT_EQ(h.furtherVideoBytes, 0);
  EXPECT_EQ(h.furtherAudioBytes, 0);
  EXPECT_EQ(h.durationMs, 10000);
  EXPECT_EQ(v.durationMs, 10000);
  EXPECT_EQ(v.frameCount, 250);
  EXPECT_EQ(v.width, W);
  EXPECT_EQ(v.height, H);
  EXPECT_EQ(v.imageBytes, QorPicture::StrideFor(W) * H);
  EXPECT_FLOAT_EQ(v.frameRate, 25.0f);
  EXPECT_EQ(v.cursorFlag, 0);
  EXPECT_EQ(v.cursorImageFlag, 0);
  EXPECT_EQ(a.sampleRate, 44100);  // sample rate at +0, channel count at +8
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.dataSize, 0);
  // No cursor options: the video data ends with the frame offset table, and without audio the
  // settings section follows at once.
  EXPECT_EQ(v.dataSize, v.frameTableOffset + 4 * 250);
  EXPECT_EQ(GetRecordingTailOffset(path, ""), 1996 + v.dataSize);
  EXPECT_EQ(static_cast<int64_t>(b.size()), 1996 + v.dataSize + 136 + 1144 + 84);
  EXPECT_EQ(GetRecordingEndOffset(path, ""), static_cast<int>(b.size()));

  auto entry = [&](int n) { return Int32At(b, 1996 + v.frameTableOffset + 4 * n); };
  auto record = [&](int n) { return 1996 + entry(n); };
  EXPECT_EQ(entry(0), 0);
  EXPECT_EQ(b[record(0) + 4], 1);            // has data
  EXPECT_EQ(Int32At(b, record(0) + 5), -1);  // the first frame is a key frame
  // Frame 1 repeats frame 0: a 13-byte record pointing at key 0.
  EXPECT_EQ(b[record(1) + 4], 0);
  EXPECT_EQ(Int32At(b, record(1) + 5), 0);
  EXPECT_EQ(Int32At(b, record(1) + 9), 0);
  EXPECT_EQ(entry(2) - entry(1), 13);
  // Frame 10 changes a little: change entries against key 0.
  EXPECT_EQ(b[record(10) + 4], 1);
  EXPECT_EQ(Int32At(b, record(10) + 5), 0);
  // Frame 100 changes everything: stored whole. Frame 101 changes everything back and becomes the
  // key of the frames after it.
  EXPECT_EQ(Int32At(b, record(100) + 5), -1);
  EXPECT_EQ(Int32At(b, record(101) + 5), -1);
  EXPECT_EQ(Int32At(b, record(102) + 5), 101);
  EXPECT_EQ(b[record(102) + 4], 0);
  for (int n = 1; n < 250; ++n) {
    EXPECT_EQ(entry(n) - entry(n - 1), 13 + Int32At(b, record(n - 1) + 9));
  }
}

TEST_F(EncoderDecoderTest, SeekByFrameAndTime) {
  const CString path = Path("seek.dqz");
  ASSERT_EQ(WriteRecording(path, ScreenFrames(30), 15.0f), 1);
  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  const struct {
    int64_t position;
    int byFrame;
    int result;
    uint32_t frame;
  } cases[] = {
      {1000, 0, 0, 15}, {0, 0, 0, 0},    {1999, 0, 0, 29},        {2000, 0, -1, 30},
      {29, 1, 0, 29},   {30, 1, -1, 30}, {-1, 1, -1, UINT32_MAX}, {-5000, 0, -1, UINT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.Seek(c.position, c.byFrame), c.result) << c.position << " " << c.byFrame;
    EXPECT_EQ(d.GetCurrentFrame(), c.frame) << c.position;
  }
  // GetFrame decodes the current frame and stays on it.
  ASSERT_EQ(d.Seek(1000, 0), 0);
  std::unique_ptr<QorPicture> a, b;
  EXPECT_EQ(d.GetFrame(0, &a, 0), 0);
  EXPECT_EQ(d.GetFrame(0, &b, 0), 0);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(*a == *b);
  EXPECT_TRUE(*a == ScreenFrame(W, H, 15));
  d.Seek(40, 1);
  std::unique_ptr<QorPicture> none;
  EXPECT_EQ(d.GetFrame(0, &none, 0), -1);
}

TEST_F(EncoderDecoderTest, RandomAccessAfterSequentialDecoding) {
  auto frames = ScreenFrames(30);
  frames[10] = FlashFrame(W, H, 5);
  frames[20] = FlashFrame(W, H, 6);
  const CString path = Path("random.dqz");
  ASSERT_EQ(WriteRecording(path, frames, 10.0f), 1);
  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  for (int n : {25, 3, 12, 21, 0, 29, 11, 19, 10}) {
    ASSERT_EQ(d.Seek(n, 1), 0);
    std::unique_ptr<QorPicture> p;
    d.GetFrame(0, &p, 0);
    ASSERT_TRUE(p) << n;
    EXPECT_TRUE(*p == frames[n]) << n;
  }
}

TEST_F(EncoderDecoderTest, AudioTrackIsStoredAndReadBack) {
  const CString path = Path("audio.dqz");
  ASSERT_EQ(WriteRecording(path, ScreenFrames(20), 10.0f, 2.0), 1);
  RecordingHeader h;
  CArray<AudioStreamInfo> audios;
  CArray<VideoStreamInfo> videos;
  ASSERT_EQ(ReadRecordingInfo(path, &h, &audios, &videos), 1);
  ASSERT_EQ(audios.GetSize(), 1);
  ASSERT_EQ(videos.GetSize(), 1);
  EXPECT_EQ(h.audioStreamCount, 1);
  EXPECT_EQ(audios[0].ordinal, 0);
  EXPECT_EQ(audios[0].dataOffset, 1996 + videos[0].dataSize);
  EXPECT_EQ(videos[0].dataOffset, 1996);
  EXPECT_NEAR(audios[0].durationSeconds, 2.0, 0.01);
  EXPECT_GT(audios[0].dataSize, 30000);
  EXPECT_LT(audios[0].dataSize, 36000);
  // The MP3 bytes start right behind the video part.
  const auto b = ReadFile(path);
  EXPECT_EQ(b[audios[0].dataOffset], 0xFF);
  EXPECT_EQ(GetRecordingTailOffset(path, ""), 1996 + videos[0].dataSize + audios[0].dataSize);

  CQorFileDataManager m;
  m.tempFolder = CString(dir_.string());
  ASSERT_EQ(m.Open(path), 1);
  ASSERT_EQ(m.audioDataOffsets.GetSize(), 1);
  EXPECT_EQ(m.audioDataOffsets[0], static_cast<uint32_t>(1996 + videos[0].dataSize));
  BYTE* pcm = nullptr;
  int bytes = 0;
  int64_t info = -1;
  ASSERT_EQ(m.ReadAudioPcm(1, -1, 500, 1000, &pcm, &bytes, &info), 0);
  // About one second of stereo 16-bit PCM comes back for a one-second window.
  EXPECT_GT(bytes, 44100 * 4 * 9 / 10);
  EXPECT_LT(bytes, 44100 * 4 * 12 / 10);
  EXPECT_GT(info, 900);
  int crossings = 0;
  const auto* s = reinterpret_cast<const short*>(pcm);
  for (int i = 2 * 2000; i < bytes / 2 - 2; i += 2) crossings += (s[i] < 0) != (s[i + 2] < 0);
  EXPECT_NEAR(crossings * 44100.0 / (bytes / 4 - 2000), 880.0, 20.0);
  delete[] pcm;
  EXPECT_EQ(m.ReadAudioPcm(0, -1, 0, 1000, &pcm, &bytes, &info), -1);  // ordinal -1
  EXPECT_EQ(m.ReadAudioPcm(1, -1, 0, 0, &pcm, &bytes, &info), -1);     // empty window
  EXPECT_EQ(m.Close(), 1);
}

TEST_F(EncoderDecoderTest, FramesAndAudioFromTwoThreads) {
  const CString path = Path("threads.dqz");
  CQorEncoder encoder;
  const RecordSettings s = MakeSettings(path, W, H, 20.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  encoder.StartAudio(44100, 2, 1, 128);
  std::thread audio([&] {
    const auto pcm = ToneStereo(44100, 44100, 330.0);
    const auto* bytes = reinterpret_cast<const BYTE*>(pcm.data());
    for (size_t at = 0; at < pcm.size() * 2; at += 4608)
      encoder.AddAudioSamples(bytes + at, static_cast<int>(std::min<size_t>(4608, pcm.size() * 2 - at)));
  });
  const auto frames = ScreenFrames(20);
  for (const auto& f : frames) encoder.EncodePicture(f);
  audio.join();
  encoder.StopAudio();
  ASSERT_EQ(encoder.Close(), 1);
  const auto decoded = DecodeAll(path);
  ASSERT_EQ(decoded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(decoded[i] == frames[i]);
  CArray<AudioStreamInfo> audios;
  ReadRecordingInfo(path, nullptr, &audios, nullptr);
  ASSERT_EQ(audios.GetSize(), 1);
  EXPECT_NEAR(audios[0].durationSeconds, 1.0, 0.01);
}

// Mono sound (an output profile of one channel) fills both sides of the stereo track for as long
// as it lasts, not half of it.
TEST_F(EncoderDecoderTest, MonoSoundLastsAsLongAsItWasGiven) {
  const CString path = Path("mono.dqz");
  CQorEncoder encoder;
  const RecordSettings s = MakeSettings(path, W, H, 10.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  encoder.mp3Folder = CString(dir_.string());
  encoder.StartAudio(8000, 1, 0, 64);
  const auto stereo = ToneStereo(8000, 8000 * 2, 440.0);
  std::vector<short> mono(stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i];
  ASSERT_EQ(encoder.AddAudioSamples(reinterpret_cast<const BYTE*>(mono.data()), static_cast<int>(mono.size() * 2)), 0);
  for (const auto& f : ScreenFrames(20)) encoder.EncodePicture(f);
  encoder.StopAudio();
  ASSERT_EQ(encoder.Close(), 1);
  CArray<AudioStreamInfo> audios;
  ReadRecordingInfo(path, nullptr, &audios, nullptr);
  ASSERT_EQ(audios.GetSize(), 1);
  EXPECT_NEAR(audios[0].durationSeconds, 2.0, 0.01);

  CQorFileDataManager m;
  m.tempFolder = CString(dir_.string());
  ASSERT_EQ(m.Open(path), 1);
  BYTE* pcm = nullptr;
  int bytes = 0;
  int64_t info = -1;
  // The last half second is there to be read (read as stereo, the track would end at 1 s).
  ASSERT_EQ(m.ReadAudioPcm(1, -1, 1400, 1900, &pcm, &bytes, &info), 0);
  ASSERT_GT(bytes, 0);
  const auto* p = reinterpret_cast<const short*>(pcm);
  int loud = 0;
  for (int i = 0; i < bytes / 2; ++i) loud += std::abs(p[i]) > 3000;
  EXPECT_GT(loud, bytes / 2 / 4);
  delete[] pcm;
  EXPECT_EQ(m.Close(), 1);
}

TEST_F(EncoderDecoderTest, CursorOptionsWriteTailsAndSections) {
  const CString path = Path("cursor.dqz");
  CQorEncoder encoder;
  RecordSettings s = MakeSettings(path, W, H, 10.0f);
  s.cursorOption = 1;
  s.cursorImageOption = 1;
  ASSERT_EQ(encoder.Open(&s), 0);
  encoder.cursorImagesA.Add(QorImage{1, 2, 3, 4, 5});
  encoder.cursorImagesB.Add(QorImage{9, 8, 7});
  const auto frames = ScreenFrames(6);
  for (const auto& f : frames) encoder.EncodePicture(f);
  ASSERT_EQ(encoder.Close(), 1);

  CArray<QorImage> a, b;
  CArray<RecordingCursor> records;
  EXPECT_EQ(LoadCursorTrack(path, Path("t.dat"), &a, &b, &records), 1);
  ASSERT_EQ(a.GetSize(), 1);
  EXPECT_EQ(a[0], (QorImage{1, 2, 3, 4, 5}));
  ASSERT_EQ(b.GetSize(), 1);
  EXPECT_EQ(b[0], (QorImage{9, 8, 7}));
  ASSERT_EQ(records.GetSize(), 1);
  EXPECT_EQ(records[0].record.start, 0);

  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(d.Seek(i, 1), 0);
    std::unique_ptr<QorPicture> p;
    d.GetFrame(0, &p, 0);
    ASSERT_TRUE(p);
    EXPECT_TRUE(*p == frames[i]);
    EXPECT_EQ(d.lastTail1, 255);  // no cursor image
    EXPECT_EQ(d.lastTail16[1], 0);
  }
}

TEST_F(EncoderDecoderTest, ExportAndQueries) {
  const CString path = Path("q.dqz");
  std::vector<QorPicture> frames;
  for (int i = 0; i < 450; ++i) frames.push_back(ScreenFrame(16, 8, i % 3));
  ASSERT_EQ(WriteRecording(path, frames, 15.0f), 1);
  EXPECT_EQ(GetRecordingDuration(1, path), 450);
  EXPECT_EQ(GetRecordingDuration(0, path), 30000);
  EXPECT_EQ(ConvertRecordingTime(path, 1, 15), 1000);
  EXPECT_EQ(ConvertRecordingTime(path, 0, 1000), 15);

  const CString bmp = Path("frame.bmp");
  EXPECT_EQ(ExportRecordingFrames(path, 4, bmp), 1);
  const auto file = ReadFile(bmp);
  ASSERT_EQ(file.size(), 54u + 16 * 3 * 8);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Int32At(file, 18), 16);
  EXPECT_EQ(Int32At(file, 22), 8);
  // The bottom row of the file is the top row of the frame.
  const QorPicture expected = ScreenFrame(16, 8, 1);
  EXPECT_EQ(0, std::memcmp(file.data() + 54 + 7 * 48, expected.Pixel(0, 0), 48));
  // The key frame's image block.
  const CString block = Path("block.dat");
  EXPECT_EQ(ExtractRecordingFrameBlock(path, 0, 0, 0, block, nullptr, nullptr), 1);
  EXPECT_GT(CFileManager::GetFileLength(block), 0);
  EXPECT_EQ(ExtractRecordingFrameBlock(path, 450, 0, 0, block, nullptr, nullptr), 0);
  // A recording without frames exports nothing.
  EXPECT_EQ(ExportRecordingFrames(Path("missing.dqz"), 0, bmp), 0);
}

// A recording that cannot take every frame (its frame data would pass what its 32-bit offsets
// hold: a limit this test lowers) fails as a whole instead of silently ending early.
TEST_F(EncoderDecoderTest, AFullRecordingFailsInsteadOfDroppingFrames) {
  const CString path = Path("full.dqz");
  WriteFile(path, {7, 7, 7});
  CQorEncoder encoder;
  encoder.maxFrameBytes = 4000;
  const RecordSettings s = MakeSettings(path, W, H, 10.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  int stored = 0;
  int refused = 0;
  for (int i = 0; i < 40; ++i) {
    if (encoder.EncodePicture(FlashFrame(W, H, i)) == 0)
      ++stored;
    else
      ++refused;
  }
  EXPECT_GT(stored, 0);
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(encoder.Failed());
  // Once refused, every later frame is refused too, also a small one.
  EXPECT_EQ(encoder.EncodePicture(ScreenFrame(W, H, 0)), -1);
  EXPECT_EQ(encoder.Close(), 0);
  EXPECT_EQ(ReadFile(path), (std::vector<BYTE>{7, 7, 7}));
  EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"full.dqz"});

  // A frame bitmap of another size is reported as not recorded.
  CQorEncoder second;
  ASSERT_EQ(second.Open(&s), 0);
  Gdiplus::Bitmap wrong(W + 1, H, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Bitmap right(W, H, Gdiplus::PixelFormat32bppARGB);
  EXPECT_EQ(second.AddFrameBitmap(&wrong), -1);
  EXPECT_EQ(second.AddFrameBitmap(&right), 0);
  EXPECT_EQ(second.Close(), 1);
}

TEST_F(EncoderDecoderTest, AFailedOutputKeepsTheOldFile) {
  const CString path = Path("keep.dqz");
  WriteFile(path, {1, 2, 3});
  CQorEncoder encoder;
  RecordSettings s = MakeSettings(path, W, H, 10.0f);
  s.width = 0;  // refused
  EXPECT_EQ(encoder.Open(&s), -1);
  EXPECT_EQ(encoder.Close(), 0);
  EXPECT_EQ(ReadFile(path), (std::vector<BYTE>{1, 2, 3}));
}

// A recording ended unfinished (a stopped export) leaves a file under its name as it was, and
// nothing of its own: neither the file written beside it nor its sound's file.
TEST_F(EncoderDecoderTest, AnAbandonedRecordingKeepsTheOldFileAndLeavesNothing) {
  const CString path = Path("abandoned.dqz");
  WriteFile(path, {4, 5, 6});
  CQorEncoder encoder;
  encoder.mp3Folder = CString(dir_.string());
  const RecordSettings s = MakeSettings(path, W, H, 10.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  ASSERT_EQ(encoder.StartAudio(44100, 2, 0, 128), 0);
  const auto tone = ToneStereo(44100, 4410, 440.0);
  ASSERT_EQ(encoder.AddAudioSamples(reinterpret_cast<const BYTE*>(tone.data()), static_cast<int>(tone.size() * 2)), 0);
  ASSERT_EQ(encoder.EncodePicture(ScreenFrame(W, H, 0)), 0);
  const CString sound = encoder.GetMp3Path();
  const std::set<std::string> running = NamesIn(dir_);
  EXPECT_EQ(std::count_if(running.begin(), running.end(),
                          [](const std::string& name) { return IsWorkFileOf(name, "abandoned.dqz"); }),
            1);
  ASSERT_TRUE(CFileManager::FileExists(sound));
  encoder.Abandon();
  EXPECT_EQ(ReadFile(path), (std::vector<BYTE>{4, 5, 6}));
  EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"abandoned.dqz"});
  EXPECT_FALSE(CFileManager::FileExists(sound));
  // Nothing is left to finish.
  EXPECT_EQ(encoder.Close(), 0);
  EXPECT_EQ(ReadFile(path), (std::vector<BYTE>{4, 5, 6}));
}

// How a recording ends: made, failed (its first frame is refused), stopped, or dropped unfinished
// with its encoder.
enum class Ending { kMade, kFailed, kStopped, kDropped };

// The user keeps a file named as the recording with ".saving", or a link of that name to another
// of the user's files. A recording made, failed, stopped or dropped opens, empties and removes
// neither (nor the file the link names): while it runs it writes into a hidden file of its own
// beside the output, which tells what it is by its name, and afterwards nothing of it but the
// recording it made stays.
TEST_F(EncoderDecoderTest, TheUsersFilesBesideTheRecordingStayAsTheyWere) {
  const CString notes = Path("notes.txt");
  const std::vector<BYTE> notesBytes{'n', 'o', 't', 'e', 's'};
  WriteFile(notes, notesBytes);
  const std::vector<BYTE> usersBytes{'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's'};
  const struct {
    const char* name;
    Ending ending;
    bool link;
  } kCases[] = {{"made beside a file", Ending::kMade, false},       {"made beside a link", Ending::kMade, true},
                {"failed beside a file", Ending::kFailed, false},   {"failed beside a link", Ending::kFailed, true},
                {"stopped beside a file", Ending::kStopped, false}, {"stopped beside a link", Ending::kStopped, true},
                {"dropped beside a file", Ending::kDropped, false}, {"dropped beside a link", Ending::kDropped, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    const CString path = CString((folder / "rec.dqz").string());
    const fs::path saving = folder / "rec.dqz.saving";
    if (c.link)
      fs::create_symlink(notes.GetString(), saving);
    else
      WriteFile(CString(saving.string()), usersBytes);

    auto encoder = std::make_unique<CQorEncoder>();
    encoder->mp3Folder = CString(dir_.string());
    if (c.ending == Ending::kFailed) encoder->maxFrameBytes = 1;
    const RecordSettings s = MakeSettings(path, W, H, 10.0f);
    ASSERT_EQ(encoder->Open(&s), 0);
    ASSERT_EQ(encoder->StartAudio(44100, 2, 0, 128), 0);
    const auto tone = ToneStereo(44100, 44100, 440.0);
    ASSERT_EQ(encoder->AddAudioSamples(reinterpret_cast<const BYTE*>(tone.data()), static_cast<int>(tone.size() * 2)),
              0);
    const auto frames = ScreenFrames(5);
    for (const auto& frame : frames) EXPECT_EQ(encoder->EncodePicture(frame), c.ending == Ending::kFailed ? -1 : 0);
    // While the recording runs, the folder holds the user's entry and the recording's own file.
    const std::set<std::string> running = NamesIn(folder);
    EXPECT_EQ(running.size(), 2u) << ::testing::PrintToString(running);
    EXPECT_EQ(running.count("rec.dqz.saving"), 1u);
    for (const std::string& name : running) {
      if (name != "rec.dqz.saving") {
        EXPECT_TRUE(IsWorkFileOf(name, "rec.dqz")) << name;
      }
    }
    switch (c.ending) {
      case Ending::kMade: EXPECT_EQ(encoder->Close(), 1); break;
      case Ending::kFailed: EXPECT_EQ(encoder->Close(), 0); break;
      case Ending::kStopped: encoder->Abandon(); break;
      case Ending::kDropped: break;
    }
    encoder.reset();

    if (c.ending == Ending::kMade) {
      EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"rec.dqz", "rec.dqz.saving"}));
      EXPECT_EQ(DecodeAll(path).size(), frames.size());
    } else {
      EXPECT_EQ(NamesIn(folder), std::set<std::string>{"rec.dqz.saving"});
    }
    if (c.link) {
      ASSERT_TRUE(fs::is_symlink(fs::symlink_status(saving)));
      EXPECT_EQ(fs::read_symlink(saving), fs::path(notes.GetString()));
    } else {
      EXPECT_EQ(ReadFile(CString(saving.string())), usersBytes);
    }
    EXPECT_EQ(ReadFile(notes), notesBytes);
  }
}

// A recording opened again before it was finished starts over in a new file of its own: the one
// it was writing goes, and the recording made holds the frames given after the second opening.
TEST_F(EncoderDecoderTest, ARecordingOpenedAgainStartsOverInAFileOfItsOwn) {
  const CString path = Path("again.dqz");
  CQorEncoder encoder;
  const RecordSettings s = MakeSettings(path, W, H, 10.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  for (const auto& frame : ScreenFrames(3)) ASSERT_EQ(encoder.EncodePicture(frame), 0);
  const std::set<std::string> first = NamesIn(dir_);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(IsWorkFileOf(*first.begin(), "again.dqz")) << *first.begin();
  ASSERT_EQ(encoder.Open(&s), 0);
  const std::set<std::string> second = NamesIn(dir_);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(IsWorkFileOf(*second.begin(), "again.dqz")) << *second.begin();
  const auto frames = ScreenFrames(2);
  for (const auto& frame : frames) ASSERT_EQ(encoder.EncodePicture(frame), 0);
  ASSERT_EQ(encoder.Close(), 1);
  EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"again.dqz"});
  const auto decoded = DecodeAll(path);
  ASSERT_EQ(decoded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(decoded[i] == frames[i]) << i;
}

// The sound's file that cannot be made or completed is reported, not taken for whole: a file
// system that takes no more bytes stops the last of the sound.
TEST_F(EncoderDecoderTest, SoundThatCannotBeWrittenIsReported) {
  CQorEncoder encoder;
  encoder.mp3Folder = CString((dir_ / "missing").string());
  EXPECT_EQ(encoder.StartAudio(44100, 2, 0, 128), -1);

  encoder.mp3Folder = CString(dir_.string());
  ASSERT_EQ(encoder.StartAudio(44100, 2, 0, 128), 0);
  const auto tone = ToneStereo(44100, 44100, 440.0);
  ASSERT_EQ(encoder.AddAudioSamples(reinterpret_cast<const BYTE*>(tone.data()), static_cast<int>(tone.size() * 2)), 0);
  const int64_t written = CFileManager::GetFileLength(encoder.GetMp3Path());
  ASSERT_GT(written, 0);
  // Files of this process may grow no further: the encoder's last frames cannot be written.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = static_cast<rlim_t>(written);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int stopped = encoder.StopAudio();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(stopped, 0);
}

}  // namespace
}  // namespace qortest
