// The settings section and its INI sources, and the editing of a recording's audio streams.
#include <cstring>

#include "QorTestSupport.h"
#include "ReUse/StringManager.h"

namespace qortest {
namespace {

// Checks how window and text settings travel from INI files into a recording and back, and how its
// audio streams are inserted, replaced, read and removed. Settings tests write small INI files,
// load them directly or have them stored in a recording, and fetch the records through a running
// offset. Audio tests edit an encoded recording, or one built byte by byte, and compare raw
// fields, offsets and file contents. The settings lie behind the video and audio data, so a change
// in audio size moves them.
class SettingsTest : public TempFolderTest {
 protected:
  CString Ini(const std::string& text) {
    const CString p = Path("s" + std::to_string(++count_) + ".ini");
    // The stream is a temporary that closes when this statement ends, so the text is in the file
    // before the path is returned. The counter gives each call its own file, so a test can hold
    // several at once.
    std::ofstream(p.GetString()) << text;
    return p;
  }
  int count_ = 0;
};

TEST_F(SettingsTest, PlaySettingsWindowMode) {
  const struct {
    const char* keys;
    int mode;
  } cases[] = {{"", 0},
               {"putong=1\n", 1},
               {"zuidahua=1\nquanping=1\n", 2},
               {"zuidahua=1\n", 0},
               {"putong=1\nquanping=0\n", 1},
               {"putong=1\nzuidahua=1\n", 1}};
  for (const auto& c : cases) {
    PlaySettings s{};
    // The start value tells a written 0 from an untouched field: zuidahua=1 alone yields 0, while
    // an empty section leaves 77.
    s.windowMode = 77;
    LoadPlaySettings(Ini(std::string("[QREPlaySettings]\n") + c.keys), &s);
    EXPECT_EQ(s.windowMode, c.keys[0] ? c.mode : 77) << c.keys;  // nothing set leaves the caller's value
  }
}

TEST_F(SettingsTest, PlaySettingsFields) {
  PlaySettings s{};
  LoadPlaySettings(Ini("[QREPlaySettings]\nchuangkoubiaoti = My title\nquchuchuangkoubiankuang=1\nbeijingse=255\n"
                       "tupianwenjian=/x/pic.png\nbofangkongzhi1=11\nbofangkongzhi5=55\nbofangkongzhi6=66\n"),
                   &s);
  EXPECT_STREQ(s.title, "My title");
  EXPECT_EQ(s.borderless, 1);
  EXPECT_EQ(s.backgroundColour, 255);
  EXPECT_STREQ(s.picturePath, "/x/pic.png");
  // Nine controls are reported although three keys are given, and for a missing file too. Keys
  // count from 1 and the array from 0, so bofangkongzhi5 lands in controls[4].
  EXPECT_EQ(s.controlCount, 9);
  EXPECT_EQ(s.controls[0], 11);
  EXPECT_EQ(s.controls[4], 55);
  PlaySettings missing{};
  LoadPlaySettings(Path("none.ini"), &missing);
  EXPECT_STREQ(missing.title, "");
  EXPECT_EQ(missing.controlCount, 9);
}

TEST_F(SettingsTest, WrittenSectionIsReadBack) {
  const CString picture = Path("pic.png");
  WriteFile(picture, std::vector<BYTE>(5000, 0x5A));
  const CString graphic = Path("g.png");
  WriteFile(graphic, std::vector<BYTE>(300, 0x33));
  const std::string title(150, 'T');
  const CString play = Ini("[QREPlaySettings]\nchuangkoubiaoti=" + title +
                           "\nquanping=1\ntupianwenjian=" + std::string(picture.GetString()) + "\n");
  const CString user =
      Ini("[UserInfoEdit]\nxianshiwenzi=1\nXzuobiao1=100\nYzuobiao1=50\nshuipingjuli=200\nchuizhijuli=40\n"
          "ZiTiyanse=65280\nxianshineirong=Hello\nxianshituxing=1\nXzuobiao2=500\nYzuobiao2=250\n"
          "toumingdu=30\ntuxingwenjian=" +
          std::string(graphic.GetString()) + "\n");
  const CString rec = Path("r.dqz");
  const CRect area(0, 0, 1000, 500);
  // A bare head of 1996 bytes with zero size fields: there is no video or audio data, so the
  // settings begin right at 1996.
  std::vector<BYTE> head(1996, 0);
  SetInt32At(head, 0, -1);
  WriteFile(rec, head);
  EXPECT_EQ(WriteRecordingSettings(&area, rec, play, user), 1);
  // The window record takes 136 bytes, its picture 5000, the text record 1144 and its graphic 300,
  // which makes 8576 with the head.
  EXPECT_EQ(CFileManager::GetFileLength(rec), 1996 + 136 + 5000 + 1144 + 300);

  // Each reader moves offset past its record and the data behind it, so the calls must follow the
  // file order. The window read takes it from 1996 to 7132, where the text record starts.
  int offset = 1996;
  RecordingWindowSettings w;
  QorImage pic;
  ReadWindowSettings(rec, Path("t"), &offset, &w, &pic);
  EXPECT_EQ(std::string(w.title), std::string(100, 'T'));  // the first 100 characters
  EXPECT_EQ(w.windowMode, 2);
  EXPECT_EQ(w.controlCount, 9);
  EXPECT_EQ(w.pictureSize, 5000);
  EXPECT_EQ(pic, std::vector<BYTE>(5000, 0x5A));
  EXPECT_EQ(offset, 1996 + 136 + 5000);
  RecordingTextOverlay t;
  QorImage g;
  ReadTextOverlay(rec, Path("t"), &offset, &t, &g);
  EXPECT_EQ(t.showText, 1);
  EXPECT_EQ(t.textLeft, 100);  // thousandths of the capture area
  // Each axis is scaled by its own side of the 1000 by 500 area: 50 * 1000 / 500 = 100, and the
  // height of 40 becomes 80.
  EXPECT_EQ(t.textTop, 100);
  EXPECT_EQ(t.textWidth, 200);
  EXPECT_EQ(t.textHeight, 80);
  EXPECT_EQ(t.graphicLeft, 500);
  EXPECT_EQ(t.graphicTop, 500);
  EXPECT_EQ(t.textColour, 65280);
  EXPECT_EQ(t.transparency, 30);
  EXPECT_STREQ(t.text, "Hello");
  EXPECT_EQ(g.size(), 300u);
  // The time-stamp settings follow (84 zero bytes written by the encoder; here none).
  CFileDataManager::AppendToFile(rec, 84, std::vector<BYTE>(84, 0).data());
  EXPECT_EQ(GetRecordingEndOffset(rec, ""), 1996 + 136 + 5000 + 1144 + 300 + 84);
}

// The font of the user-info text is kept in the settings file as the foundation's font text; it
// comes back out of a recording as the same LOGFONT.
TEST_F(SettingsTest, FontTextRoundTrip) {
  LOGFONT font;
  // The record is compared byte by byte later, so unset fields and the rest of the face name must
  // be zero.
  std::memset(&font, 0, sizeof(font));
  font.lfHeight = -24;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfCharSet = 134;
  font.lfPitchAndFamily = 34;
  std::strcpy(font.lfFaceName, "DejaVu Sans");
  const CString text = CStringManager::LogFontToString(&font);
  ASSERT_FALSE(text.IsEmpty());
  const struct {
    std::string key;
    bool converted;
  } cases[] = {{"ZiTi=" + std::string(text.GetString()) + "\n", true}, {"ZiTi=\n", false}, {"", false}};
  for (const auto& c : cases) {
    const CString ini = Ini("[UserInfoEdit]\nxianshiwenzi=1\n" + c.key);
    UserInfoSettings s{};
    LoadUserInfoSettings(ini, &s);
    BYTE expected[60] = {};
    if (c.converted) QorWriteRecord(font, expected);
    EXPECT_EQ(std::memcmp(s.font, expected, sizeof(expected)), 0) << c.key;

    const CString rec = Path("font" + std::to_string(count_) + ".dqz");
    ASSERT_EQ(WriteRecording(rec, {ScreenFrame(16, 8, 0)}, 10.0f, 0, ini), 1);
    CQorDecoder d;
    d.path = rec;
    d.PrepareOpen();
    ASSERT_EQ(d.Open(), 1);
    EXPECT_EQ(std::memcmp(d.textOverlay.font, expected, sizeof(expected)), 0) << c.key;
    if (c.converted) {
      LOGFONT back;
      QorReadRecord(d.textOverlay.font, &back);
      EXPECT_EQ(CStringManager::LogFontToString(&back), text);
    }
  }
}

TEST_F(SettingsTest, OversizedGraphicIsSkipped) {
  const CString rec = Path("r.dqz");
  std::vector<BYTE> bytes(1144 + 84, 0);
  // The last four bytes of the 1144-byte record hold the graphic's size. The claimed 60000000 far
  // exceeds the 1228-byte file; adding it to offset would send the next read to 60001144.
  SetInt32At(bytes, 1140, 60000000);
  WriteFile(rec, bytes);
  int offset = 0;
  RecordingTextOverlay t;
  QorImage g{1};
  ReadTextOverlay(rec, "", &offset, &t, &g);
  EXPECT_EQ(offset, 1144);  // the next record is read right behind
  EXPECT_EQ(g, QorImage{1});
  EXPECT_EQ(t.graphicSize, 60000000);
}

TEST_F(SettingsTest, UpdateReplacesTheWindowRecordInPlace) {
  const CString rec = Path("u.dqz");
  ASSERT_EQ(WriteRecording(rec, {ScreenFrame(16, 8, 0)}, 10.0f, 0, Ini("[QREPlaySettings]\nchuangkoubiaoti=Old\n")), 1);
  const auto before = ReadFile(rec);
  const CString picture = Path("p.png");
  WriteFile(picture, std::vector<BYTE>(777, 1));
  PlaySettings s{};
  std::strcpy(s.title, "New");
  std::strcpy(s.picturePath, picture.GetString());
  s.controlCount = 9;
  EXPECT_EQ(UpdateRecordingWindowSettings(rec, "", &s), 1);
  const auto after = ReadFile(rec);
  // The records have a fixed size and the old one had no picture, so the file grows by the 777
  // picture bytes alone and not by the title.
  EXPECT_EQ(after.size(), before.size() + 777);
  int offset = GetRecordingTailOffset(rec, "");
  RecordingWindowSettings w;
  QorImage pic;
  ReadWindowSettings(rec, "", &offset, &w, &pic);
  EXPECT_STREQ(w.title, "New");
  EXPECT_EQ(pic.size(), 777u);
  UserInfoSettings u{};
  u.showText = 1;
  u.textX = 123;
  std::strcpy(u.text, "Replaced");
  EXPECT_EQ(UpdateRecordingTextOverlay(rec, "", &u), 1);
  RecordingTextOverlay t;
  // offset still points behind the window record and its picture, because the text update moves
  // nothing before it. The 123 is not scaled to thousandths, as the update gets no capture area.
  ReadTextOverlay(rec, "", &offset, &t, nullptr);
  EXPECT_EQ(t.textLeft, 123);  // stored as given
  EXPECT_STREQ(t.text, "Replaced");
  EXPECT_EQ(GetRecordingEndOffset(rec, ""), static_cast<int>(CFileManager::GetFileLength(rec)));
  EXPECT_TRUE(DecodeAll(rec)[0] == ScreenFrame(16, 8, 0));
}

// The numbers below follow this layout: header from 4, video record at 1828, first audio record at
// 1928, data from 1996. Video data comes first, then the first stream's data, then each further
// stream as a 68-byte record with its data behind it, then the settings.
class AudioEditTest : public TempFolderTest {};

TEST_F(AudioEditTest, TailOffsetOfAPlainRecording) {
  std::vector<BYTE> b(1996 + 1000 + 500, 0);
  SetInt32At(b, 0, -1);
  SetInt32At(b, 1828 + 40, 1000);
  SetInt32At(b, 1928 + 28, 500);
  const CString p = Path("t.dqz");
  WriteFile(p, b);
  // 1996 + 1000 of video + 500 of audio = 3496. A missing file yields the bare 1996.
  EXPECT_EQ(GetRecordingTailOffset(p, ""), 3496);
  EXPECT_EQ(GetRecordingTailOffset(Path("missing.dqz"), ""), 1996);
}

TEST_F(AudioEditTest, AddReplaceAndRemoveTheFirstStream) {
  const CString rec = Path("a.dqz");
  ASSERT_EQ(WriteRecording(rec, {ScreenFrame(16, 8, 0), ScreenFrame(16, 8, 1)}, 10.0f), 1);
  // Copied before the audio edits, since dataSize tells where the first stream's data begins. The
  // vector from ReadFile lives until the statement ends, long enough for the copy.
  const VideoStreamInfo v = [&] {
    VideoStreamInfo x;
    QorReadRecord(ReadFile(rec).data() + 1828, &x);
    return x;
  }();
  const int settingsBefore = GetRecordingTailOffset(rec, "");
  // ReadRange stops at the end of the file, so the large size means everything from the settings
  // on.
  const auto settingsBytes = ReadRange(rec, settingsBefore, 1 << 20);

  const CString mp3a = Path("a.mp3"), mp3b = Path("b.mp3");
  WriteFile(mp3a, std::vector<BYTE>(1000, 0xAA));
  WriteFile(mp3b, std::vector<BYTE>(1500, 0xBB));
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
  info.sampleRate = 22050;
  EXPECT_EQ(ReplaceRecordingAudio(rec, 0, mp3a, &info), 0);
  auto b = ReadFile(rec);
  RecordingHeader h;
  QorReadRecord(b.data() + 4, &h);
  EXPECT_EQ(h.audioStreamCount, 1);
  EXPECT_EQ(Int32At(b, 1928 + 28), 1000);
  EXPECT_EQ(Int32At(b, 1928 + 20), 0);
  EXPECT_EQ(b[1996 + v.dataSize], 0xAA);
  EXPECT_EQ(GetRecordingTailOffset(rec, ""), settingsBefore + 1000);

  // A longer stream moves the settings back by the difference.
  info.sampleRate = 48000;
  EXPECT_EQ(ReplaceRecordingAudio(rec, 0, mp3b, &info), 0);
  b = ReadFile(rec);
  EXPECT_EQ(Int32At(b, 1928 + 28), 1500);
  EXPECT_EQ(Int32At(b, 1928), 48000);  // the caller's record
  EXPECT_EQ(b[1996 + v.dataSize + 1499], 0xBB);
  const int tail = GetRecordingTailOffset(rec, "");
  EXPECT_EQ(tail, settingsBefore + 1500);
  EXPECT_EQ(ReadRange(rec, tail, 1 << 20), settingsBytes);

  // A second stream appended behind the first, then the first removed.
  WriteFile(mp3a, std::vector<BYTE>(200, 0xCC));
  AudioStreamInfo second = QorZeroRecord<AudioStreamInfo>();
  // Position 1 lies just behind the last stream, so the call appends. It sets ordinal in the
  // caller's record, and the header counts record and data together: 68 + 200 = 268.
  ReplaceRecordingAudio(rec, 1, mp3a, &second);
  b = ReadFile(rec);
  QorReadRecord(b.data() + 4, &h);
  EXPECT_EQ(h.audioStreamCount, 2);
  EXPECT_EQ(h.furtherAudioBytes, 68 + 200);
  EXPECT_EQ(second.ordinal, 1);
  CQorFileDataManager m;
  m.tempFolder = CString(dir_.string());
  ASSERT_EQ(m.Open(rec), 1);
  ASSERT_EQ(m.audioInfos.GetSize(), 2);
  EXPECT_EQ(m.audioDataOffsets[1], static_cast<uint32_t>(1996 + v.dataSize + 1500 + 68));
  EXPECT_EQ(GetRecordingTailOffset(rec, ""), settingsBefore + 1500 + 68 + 200);

  // Removal runs from the end, so position 0 still means the first stream in the second call. The
  // settings must then be back at their old offset with the same bytes.
  RemoveRecordingAudio(rec, 1);
  RemoveRecordingAudio(rec, 0);
  b = ReadFile(rec);
  QorReadRecord(b.data() + 4, &h);
  EXPECT_EQ(h.audioStreamCount, 0);
  EXPECT_EQ(Int32At(b, 1928 + 28), 0);
  EXPECT_EQ(GetRecordingTailOffset(rec, ""), settingsBefore);
  EXPECT_EQ(ReadRange(rec, settingsBefore, 1 << 20), settingsBytes);
  EXPECT_EQ(DecodeAll(rec).size(), 2u);
}

TEST_F(AudioEditTest, MissingOrEmptyFilesChangeNothing) {
  const CString rec = Path("a.dqz");
  ASSERT_EQ(WriteRecording(rec, {ScreenFrame(16, 8, 0)}, 10.0f), 1);
  const auto before = ReadFile(rec);
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
  WriteFile(Path("empty.mp3"), {});
  // Nothing was put in, and the result says so.
  EXPECT_EQ(ReplaceRecordingAudio(rec, 0, Path("empty.mp3"), &info), -1);
  EXPECT_EQ(ReplaceRecordingAudio(rec, 0, Path("none.mp3"), &info), -1);
  EXPECT_EQ(RemoveRecordingAudio(rec, 0), 0);
  EXPECT_EQ(ReadFile(rec), before);
  EXPECT_EQ(ReplaceRecordingAudio(Path("none.dqz"), 0, Path("none.mp3"), &info), -1);
  EXPECT_FALSE(CFileManager::FileExists(Path("none.dqz")));
}

// Audio insertion and settings writes report a write that fails (here the disk is full), and
// leave the recording as it was.
TEST_F(AudioEditTest, FailedWritesAreReported) {
  const CString rec = Path("a.dqz");
  ASSERT_EQ(WriteRecording(rec, {ScreenFrame(16, 8, 0)}, 10.0f), 1);
  const auto before = ReadFile(rec);
  WriteFile(Path("a.mp3"), std::vector<BYTE>(1000, 0xAA));
  // The edited recording is written under the .saving name first. The link leads that to
  // /dev/full, where writes fail for lack of space, so a.dqz itself is not touched.
  ASSERT_EQ(symlink("/dev/full", (dir_ / "a.dqz.saving").c_str()), 0);
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
  EXPECT_EQ(ReplaceRecordingAudio(rec, 0, Path("a.mp3"), &info), -1);
  EXPECT_EQ(ReadFile(rec), before);

  const CRect area(0, 0, 16, 8);
  ASSERT_EQ(symlink("/dev/full", (dir_ / "full.dqz").c_str()), 0);
  EXPECT_EQ(WriteRecordingSettings(&area, Path("full.dqz"), CString(), CString()), 0);
  EXPECT_EQ(WriteRecordingSettings(&area, Path("no/such/folder.dqz"), CString(), CString()), 0);
  // The same call on a real recording succeeds, so the zeros above come from the targets and not
  // from the empty INI paths.
  EXPECT_EQ(WriteRecordingSettings(&area, rec, CString(), CString()), 1);
}

TEST_F(AudioEditTest, AudioWindowsOfThreeStreams) {
  // Video data 100 bytes; streams of 1000, 400 and 800 bytes lasting 10, 4 and 8 seconds.
  std::vector<BYTE> b(1996 + 100, 0);
  SetInt32At(b, 0, -1);
  SetInt32At(b, 4 + 744, 1);
  SetInt32At(b, 4 + 752, 3);
  // Counts the streams after the first, records included: 68 + 400 + 68 + 800 = 1336. The first
  // stream's 1000 bytes are not part of it.
  SetInt32At(b, 4 + 756, 68 + 400 + 68 + 800);
  SetInt32At(b, 1828 + 40, 100);
  auto stream = [&](int size, float seconds, BYTE fill, size_t recordAt) {
    AudioStreamInfo a = QorZeroRecord<AudioStreamInfo>();
    a.dataSize = size;
    a.durationSeconds = seconds;
    a.sampleRate = 8000;
    // Zero marks the first stream, whose record has a fixed place in the head. The others pass
    // b.size() as it was before the call, so the record goes at the end and its data right behind.
    if (recordAt) {
      b.resize(recordAt + 68);
      QorWriteRecord(a, b.data() + recordAt);
    } else {
      QorWriteRecord(a, b.data() + 1928);
    }
    b.insert(b.end(), static_cast<size_t>(size), fill);
  };
  stream(1000, 10, 1, 0);
  stream(400, 4, 2, b.size());
  const size_t third = b.size();
  stream(800, 8, 3, b.size());
  const CString p = Path("three.dqz");
  WriteFile(p, b);
  EXPECT_EQ(third, 1996u + 100 + 1000 + 68 + 400);

  // The streams run at 100 bytes per second, so 1000 ms give 100 bytes. The window at 9500 is cut
  // at the 10-second end and gives 50. A zero length, an ordinal outside 0 to 2 or a start past
  // the end returns 0.
  const struct {
    int ordinal;
    int64_t start, length;
    int result;
    int bytes;
    BYTE fill;
  } cases[] = {{0, 0, 1000, 1, 100, 1},    {0, 9500, 1000, 1, 50, 1}, {1, 1000, 2000, 1, 200, 2},
               {2, 4000, 4000, 1, 400, 3}, {2, 0, 0, 0, 0, 0},        {3, 0, 1000, 0, 0, 0},
               {-1, 0, 1000, 0, 0, 0},     {0, 20000, 1000, 0, 0, 0}};
  for (const auto& c : cases) {
    BYTE* data = nullptr;
    int bytes = -1;
    int64_t seconds = -1;
    AudioStreamInfo info;
    EXPECT_EQ(ReadRecordingAudioWindow(p, c.ordinal, c.start, c.length, &data, &bytes, &seconds, &info), c.result)
        << c.ordinal << " " << c.start;
    if (c.result) {
      EXPECT_EQ(bytes, c.bytes);
      EXPECT_EQ(data[0], c.fill);
      EXPECT_EQ(data[bytes - 1], c.fill);
    }
    // The caller frees the buffer; where the pointer is still null, delete does nothing.
    delete[] data;
  }
  CQorFileDataManager m;
  m.tempFolder = CString(dir_.string());
  ASSERT_EQ(m.Open(p), 1);
  ASSERT_EQ(m.audioInfos.GetSize(), 3);
  EXPECT_EQ(m.audioDataOffsets[2], static_cast<uint32_t>(third + 68));
  CArray<AudioStreamInfo> audios;
  ASSERT_EQ(ReadRecordingInfo(p, nullptr, &audios, nullptr), 1);
  ASSERT_EQ(audios.GetSize(), 3);
  // The offset points at the stream's data behind its record: 3564 + 68 = 3632.
  EXPECT_EQ(audios[2].dataOffset, static_cast<int>(third + 68));
  // No settings follow here, so the tail is the end of the file: 3632 + 800 = 4432.
  EXPECT_EQ(GetRecordingTailOffset(p, ""), static_cast<int>(b.size()));
  EXPECT_EQ(m.Open(Path("missing.dqz")), 0);
  // A failed Open also drops the streams of the recording opened before.
  EXPECT_EQ(m.audioInfos.GetSize(), 0);
}

}  // namespace
}  // namespace qortest
