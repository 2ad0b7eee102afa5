// Trimming and joining recordings: frames copied with their key frames and renumbered, audio cut
// by time, settings carried over, appends to an existing output.

#include <cstdio>
#include <cstring>

#include "QorTestSupport.h"
#include "ReUse/QorMan/Common/QorLayout.h"

namespace qortest {
namespace {

constexpr int W = 32;
constexpr int H = 24;

// base with a small square that moves with n: a small change against base.
QorPicture Variant(const QorPicture& base, int n) {
  QorPicture p = base;
  for (int y = 2; y < 6; ++y)
    for (int x = n % (W - 4); x < n % (W - 4) + 4; ++x) std::memset(p.Pixel(x, y), 0xFF, 3);
  return p;
}

// 25 frames at 10 per second with key frames at 0, 7 and 15.
std::vector<QorPicture> KeyedFrames() {
  std::vector<QorPicture> frames;
  const QorPicture a = ScreenFrame(W, H, 0);
  const QorPicture b = FlashFrame(W, H, 1);
  const QorPicture c = FlashFrame(W, H, 2);
  for (int i = 0; i < 25; ++i) frames.push_back(i < 7 ? Variant(a, i) : i < 15 ? Variant(b, i) : Variant(c, i));
  frames[7] = b;
  frames[15] = c;
  return frames;
}

std::vector<int32_t> KeyIndices(const CString& path) {
  const auto b = ReadFile(path);
  VideoStreamInfo v;
  QorReadRecord(b.data() + 1828, &v);
  std::vector<int32_t> keys;
  for (int n = 0; n < v.frameCount; ++n) {
    const int32_t entry = Int32At(b, 1996 + v.frameTableOffset + 4 * n);
    keys.push_back(Int32At(b, 1996 + entry + 5));
  }
  return keys;
}

VideoStreamInfo VideoInfo(const CString& path) {
  const auto b = ReadFile(path);
  VideoStreamInfo v = QorZeroRecord<VideoStreamInfo>();
  if (b.size() >= 1928) QorReadRecord(b.data() + 1828, &v);
  return v;
}

AudioStreamInfo AudioInfo(const CString& path) {
  const auto b = ReadFile(path);
  AudioStreamInfo a;
  QorReadRecord(b.data() + 1928, &a);
  return a;
}

// Trims set sound aside in the process's own work folder (each process of the test program has one).
class TrimJoinTest : public TempFolderTest {};

TEST_F(TrimJoinTest, RangeInsideAKeyGroupGetsItsKeyFrame) {
  const auto frames = KeyedFrames();
  const CString src = Path("src.dqz");
  ASSERT_EQ(WriteRecording(src, frames, 10.0f), 1);
  ASSERT_EQ(KeyIndices(src)[7], -1);
  ASSERT_EQ(KeyIndices(src)[15], -1);
  ASSERT_EQ(KeyIndices(src)[10], 7);

  const CString out = Path("out.dqz");
  EXPECT_EQ(TrimRecordingFile(out, src, 1000, 2000), 1);  // frames 10 to 19: frame 20 starts at the end
  EXPECT_EQ(KeyIndices(out), (std::vector<int32_t>{-1, 0, 0, 0, 0, 0, -1, 6, 6, 6, 6}));
  const auto decoded = DecodeAll(out);
  ASSERT_EQ(decoded.size(), 11u);
  EXPECT_TRUE(decoded[0] == frames[7]);
  for (int j = 0; j < 10; ++j) EXPECT_TRUE(decoded[1 + j] == frames[10 + j]) << j;
  const VideoStreamInfo v = VideoInfo(out);
  EXPECT_EQ(v.startMs, 100);  // one inserted frame of lead-in
  EXPECT_EQ(v.durationMs, 1100);
  EXPECT_EQ(v.dataSize, v.frameTableOffset + 4 * 11);
}

TEST_F(TrimJoinTest, RangeStartingOnAKeyFrameInsertsNothing) {
  const auto frames = KeyedFrames();
  const CString src = Path("src.dqz");
  ASSERT_EQ(WriteRecording(src, frames, 10.0f), 1);
  const CString out = Path("out.dqz");
  EXPECT_EQ(TrimRecordingFile(out, src, 1500, 1800), 1);  // frames 15 to 17
  EXPECT_EQ(KeyIndices(out), (std::vector<int32_t>{-1, 0, 0}));
  EXPECT_EQ(VideoInfo(out).startMs, 0);
  const auto decoded = DecodeAll(out);
  ASSERT_EQ(decoded.size(), 3u);
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(decoded[j] == frames[15 + j]);
}

TEST_F(TrimJoinTest, NegativeBoundsTakeTheWholeRecordingAndReversedRangesAreRefused) {
  const auto frames = KeyedFrames();
  const CString src = Path("src.dqz");
  ASSERT_EQ(WriteRecording(src, frames, 10.0f), 1);
  const CString out = Path("out.dqz");
  EXPECT_EQ(TrimRecordingFile(out, src, 500, 100), 0);
  EXPECT_FALSE(CFileManager::FileExists(out));
  EXPECT_EQ(TrimRecordingFile(out, src, -500, -1), 1);
  EXPECT_EQ(KeyIndices(out), KeyIndices(src));
  const auto decoded = DecodeAll(out);
  ASSERT_EQ(decoded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(decoded[i] == frames[i]);
  // A recording is never trimmed into itself.
  EXPECT_EQ(TrimRecordingFile(src, src, 0, -1), 0);
}

// A trim or join that fails leaves the output exactly as it was and says so: the output is built
// beside it and only then put in its place.
TEST_F(TrimJoinTest, FailuresLeaveTheOutputAsItWas) {
  const auto frames = KeyedFrames();
  const CString src = Path("src.dqz");
  ASSERT_EQ(WriteRecording(src, frames, 10.0f, 2.5), 1);
  const CString out = Path("out.dqz");
  ASSERT_EQ(TrimRecordingFile(out, src, 0, 600), 1);
  const std::vector<BYTE> before = ReadFile(out);
  auto workLeft = [&] { return CFileManager::FileExists(out + ".trimming"); };

  // The second source of a join cannot be read: the first is not appended either.
  WriteFile(Path("damaged.dqz"), std::vector<BYTE>(3000, 0x5A));
  EXPECT_EQ(JoinRecordings(out, src, Path("damaged.dqz")), 0);
  EXPECT_EQ(ReadFile(out), before);
  EXPECT_FALSE(workLeft());
  EXPECT_EQ(JoinRecordings(out, src, Path("missing.dqz")), 0);
  EXPECT_EQ(TrimRecording(out, Path("missing.dqz"), 0, -1), 0);
  EXPECT_EQ(ReadFile(out), before);
  EXPECT_FALSE(workLeft());
  // A work file left by an earlier run is not taken for the output.
  WriteFile(out + ".trimming", std::vector<BYTE>(100, 1));
  EXPECT_EQ(TrimRecordingFile(out, src, 1200, 1600), 1);
  EXPECT_EQ(VideoInfo(out).frameCount, 6 + 1 + 4);
  EXPECT_FALSE(workLeft());
}

TEST_F(TrimJoinTest, JoinShiftsTheSecondRecordingsKeys) {
  const auto a = KeyedFrames();
  std::vector<QorPicture> b;
  for (int i = 0; i < 10; ++i) b.push_back(Variant(ScreenFrame(W, H, 9), i));
  b[5] = FlashFrame(W, H, 9);
  const CString pa = Path("a.dqz"), pb = Path("b.dqz"), out = Path("ab.dqz");
  ASSERT_EQ(WriteRecording(pa, a, 10.0f, 2.5), 1);
  ASSERT_EQ(WriteRecording(pb, b, 10.0f, 1.0), 1);
  EXPECT_EQ(JoinRecordings(out, pa, pb), 1);
  const auto keysA = KeyIndices(pa);
  const auto keysB = KeyIndices(pb);
  auto expected = keysA;
  for (int32_t k : keysB) expected.push_back(k < 0 ? -1 : k + 25);
  EXPECT_EQ(KeyIndices(out), expected);
  const auto decoded = DecodeAll(out);
  ASSERT_EQ(decoded.size(), 35u);
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(decoded[i] == a[i]) << i;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(decoded[25 + i] == b[i]) << i;

  // The audio is A's bytes followed by B's, and the durations add up.
  const AudioStreamInfo aa = AudioInfo(pa), ab = AudioInfo(pb), ao = AudioInfo(out);
  EXPECT_EQ(ao.dataSize, aa.dataSize + ab.dataSize);
  EXPECT_NEAR(ao.durationSeconds, 3.5, 0.01);
  CArray<AudioStreamInfo> audios;
  ASSERT_EQ(ReadRecordingInfo(out, nullptr, &audios, nullptr), 1);
  ASSERT_EQ(audios.GetSize(), 1);
  const auto bytesA = ReadFile(pa), bytesB = ReadFile(pb), bytesOut = ReadFile(out);
  const int offA = 1996 + VideoInfo(pa).dataSize, offB = 1996 + VideoInfo(pb).dataSize;
  EXPECT_EQ(0, std::memcmp(bytesOut.data() + audios[0].dataOffset, bytesA.data() + offA, aa.dataSize));
  EXPECT_EQ(0, std::memcmp(bytesOut.data() + audios[0].dataOffset + aa.dataSize, bytesB.data() + offB, ab.dataSize));
  // The settings section follows the audio, where readers look for it.
  EXPECT_EQ(GetRecordingEndOffset(out, ""), static_cast<int>(bytesOut.size()));
}

// A join while another join in the same work folder has its output's sound set aside there leaves
// that copy as it is, and is itself whole.
TEST_F(TrimJoinTest, AJoinLeavesAnotherProgramsSetAsideSoundAlone) {
  const CString theirs = QorProgramTempFolder() + "/gfhrsew.dat";
  const std::vector<BYTE> theirBytes(5000, 0x33);
  // The name is taken as the other program takes it: made new (over what a run cut short left).
  std::remove(theirs.GetString());
  FILE* f = std::fopen(theirs.GetString(), "wbx");
  ASSERT_NE(f, nullptr);
  std::fwrite(theirBytes.data(), 1, theirBytes.size(), f);
  std::fclose(f);
  const CString pa = Path("a.dqz"), pb = Path("b.dqz"), out = Path("ab.dqz");
  ASSERT_EQ(WriteRecording(pa, KeyedFrames(), 10.0f, 2.5), 1);
  ASSERT_EQ(WriteRecording(pb, KeyedFrames(), 10.0f, 1.0), 1);
  EXPECT_EQ(JoinRecordings(out, pa, pb), 1);
  EXPECT_EQ(ReadFile(theirs), theirBytes);
  const AudioStreamInfo aa = AudioInfo(pa), ab = AudioInfo(pb), ao = AudioInfo(out);
  EXPECT_EQ(ao.dataSize, aa.dataSize + ab.dataSize);
  const auto bytesA = ReadFile(pa), bytesOut = ReadFile(out);
  ASSERT_GE(bytesOut.size(), static_cast<size_t>(1996 + VideoInfo(out).dataSize + aa.dataSize));
  EXPECT_EQ(0, std::memcmp(bytesOut.data() + 1996 + VideoInfo(out).dataSize,
                           bytesA.data() + 1996 + VideoInfo(pa).dataSize, aa.dataSize));
  QorDeleteFile(theirs);
}

TEST_F(TrimJoinTest, AudioIsCutByTime) {
  const CString src = Path("src.dqz"), out = Path("out.dqz");
  ASSERT_EQ(WriteRecording(src, KeyedFrames(), 10.0f, 2.5), 1);
  const AudioStreamInfo as = AudioInfo(src);
  EXPECT_EQ(TrimRecordingFile(out, src, 1000, 2000), 1);
  const AudioStreamInfo ao = AudioInfo(out);
  EXPECT_NEAR(ao.durationSeconds, 1.0, 0.001);
  EXPECT_NEAR(ao.dataSize, as.dataSize * 1000.0 / (as.durationSeconds * 1000), 2.0);
  // The bytes are those of the source at 1000 ms.
  const auto bs = ReadFile(src), bo = ReadFile(out);
  const int64_t from = static_cast<int64_t>(as.dataSize * 1000.0 / (as.durationSeconds * 1000));
  EXPECT_EQ(0, std::memcmp(bo.data() + 1996 + VideoInfo(out).dataSize,
                           bs.data() + 1996 + VideoInfo(src).dataSize + from, ao.dataSize));
}

TEST_F(TrimJoinTest, AStreamWithoutDurationIsCutByTheVideoDuration) {
  const CString src = Path("src.dqz"), out = Path("out.dqz");
  ASSERT_EQ(WriteRecording(src, KeyedFrames(), 10.0f, 2.5), 1);
  auto b = ReadFile(src);
  const float zero = 0;
  std::memcpy(b.data() + 1928 + 24, &zero, 4);  // as older writers left it
  WriteFile(src, b);
  const AudioStreamInfo as = AudioInfo(src);
  EXPECT_EQ(TrimRecordingFile(out, src, 0, 1250), 1);  // half of the 2500 ms of video
  EXPECT_NEAR(AudioInfo(out).dataSize, as.dataSize / 2.0, 2.0);
  // The audio window reader refuses such a stream instead of dividing by zero.
  BYTE* data = nullptr;
  int bytes = 0;
  int64_t seconds = 0;
  EXPECT_EQ(ReadRecordingAudioWindow(src, 0, 0, 1000, &data, &bytes, &seconds, nullptr), 0);
  EXPECT_EQ(data, nullptr);
  // Extracting the whole stream still works.
  const CString part = Path("part.mp3");
  AudioStreamInfo info;
  EXPECT_EQ(ExtractRecordingAudioRange(src, 0, 0, -1, part, &info), 0);
  EXPECT_EQ(CFileManager::GetFileLength(part), as.dataSize);
}

TEST_F(TrimJoinTest, SecondCallAppends) {
  const auto frames = KeyedFrames();
  const CString src = Path("src.dqz"), out = Path("out.dqz");
  ASSERT_EQ(WriteRecording(src, frames, 10.0f, 2.5), 1);
  EXPECT_EQ(TrimRecordingFile(out, src, 0, 600), 1);      // frames 0 to 5
  EXPECT_EQ(TrimRecordingFile(out, src, 1200, 1600), 1);  // key 7, then frames 12 to 15
  const auto decoded = DecodeAll(out);
  ASSERT_EQ(decoded.size(), 6u + 1 + 4);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(decoded[i] == frames[i]);
  EXPECT_TRUE(decoded[6] == frames[7]);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(decoded[7 + i] == frames[12 + i]) << i;
  EXPECT_EQ(KeyIndices(out), (std::vector<int32_t>{-1, 0, 0, 0, 0, 0, -1, 6, 6, 6, -1}));
  EXPECT_NEAR(AudioInfo(out).durationSeconds, 1.0, 0.001);
  // The temporary files went to the program's work folder and are gone.
  const CString temp = QorProgramTempFolder();
  EXPECT_FALSE(CFileManager::FileExists(temp + "/gfhrsew.dat"));
}

TEST_F(TrimJoinTest, CursorSectionsAndSettingsAreCarried) {
  const CString ini = Path("settings.ini");
  {
    std::ofstream f(ini.GetString());
    f << "[QREPlaySettings]\nchuangkoubiaoti=Lesson one\nputong=1\n";
  }
  const CString src = Path("src.dqz"), out = Path("out.dqz");
  CQorEncoder encoder;
  encoder.settingsIniPath = ini;
  RecordSettings s = MakeSettings(src, W, H, 10.0f);
  s.cursorOption = 1;
  ASSERT_EQ(encoder.Open(&s), 0);
  encoder.cursorImagesA.Add(QorImage{7, 7, 7});
  const auto frames = KeyedFrames();
  for (const auto& f : frames) encoder.EncodePicture(f);
  ASSERT_EQ(encoder.Close(), 1);

  EXPECT_EQ(TrimRecordingFile(out, src, 1000, 2000), 1);
  CArray<QorImage> a, b;
  CArray<RecordingCursor> records;
  LoadCursorTrack(out, Path("c.dat"), &a, &b, &records);
  ASSERT_EQ(a.GetSize(), 1);
  EXPECT_EQ(a[0], (QorImage{7, 7, 7}));
  EXPECT_EQ(records.GetSize(), 1);
  const auto decoded = DecodeAll(out);
  ASSERT_EQ(decoded.size(), 11u);
  for (int j = 0; j < 10; ++j) EXPECT_TRUE(decoded[1 + j] == frames[10 + j]);
  int offset = GetRecordingTailOffset(out, "");
  RecordingWindowSettings window;
  ReadWindowSettings(out, "", &offset, &window, nullptr);
  EXPECT_STREQ(window.title, "Lesson one");
  EXPECT_EQ(window.windowMode, 1);
}

}  // namespace
}  // namespace qortest
