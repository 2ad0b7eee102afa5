// Frame decoding from key frames and change lists, enciphered heads, and damaged recordings:
// every reader meets truncated files and hostile sizes with an error or the frames before the
// damage, never a crash or an oversized allocation.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "QorTestSupport.h"
#include "ReUse/AES/AesManager.h"

namespace qortest {
namespace {

// Builds small recordings in memory or with the library's encoder, alters or cuts chosen bytes,
// and checks what the readers make of the result. BuildRecording places frame records, their
// offset table and the video record at fixed positions, so a test can damage one field by its byte
// offset. Decode then takes the route of a caller: video record, frame table, frame decoder. Other
// tests go through DecodeAll or CQorDecoder, which also cover opening and seeking. Many calls have
// no expected value, because there the test only demands that they return.
constexpr int W = 16;
constexpr int H = 8;

// One frame as BuildRecording stores it. The fields are written unchecked, so a test can also
// describe frames that contradict each other.
struct RawFrame {
  // With 0 the payload is ignored and the stored size is 0, which makes the frame a plain repeat
  // of its key frame.
  BYTE hasData;
  // -1 marks a frame that carries a whole picture; any other value is the index of the key frame
  // it builds on.
  int32_t key;
  std::vector<BYTE> payload;  // before compression
};

// compressBound gives the worst-case size for the buffer; compress2 then replaces size with the
// real length, and the final resize cuts the unused end. Empty input still gives a few bytes of
// zlib stream, so an empty change list differs from a frame without data.
std::vector<BYTE> Deflate(const std::vector<BYTE>& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::vector<BYTE> out(size);
  compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 1);
  out.resize(size);
  return out;
}

// Lays out a recording from frame records given by hand.
std::vector<BYTE> BuildRecording(const std::vector<RawFrame>& frames, float fps) {
  // The head takes 1996 bytes, and the offsets stored below count from its end, not from the start
  // of the file.
  std::vector<BYTE> b(1996, 0);
  // -1 in the first four bytes marks a plain head; the enciphered recording further down has 0
  // here.
  SetInt32At(b, 0, -1);
  std::vector<int32_t> table;
  for (const auto& f : frames) {
    // The offset must be noted before the record is appended. The first entry is 0, and a frame
    // without data moves the next entry on by just the 13 bytes of its record.
    table.push_back(static_cast<int32_t>(b.size() - 1996));
    const std::vector<BYTE> packed = f.hasData ? Deflate(f.payload) : std::vector<BYTE>();
    const size_t at = b.size();
    // A frame record has 13 bytes before its payload: four left at 0 here, the data flag at 4, the
    // key index at 5 and the packed size at 9.
    b.resize(at + 13);
    b[at + 4] = f.hasData;
    SetInt32At(b, at + 5, f.key);
    SetInt32At(b, at + 9, static_cast<int32_t>(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  // Taken before the table is appended, so it points at the first entry, right behind the last
  // frame.
  const int32_t tableOffset = static_cast<int32_t>(b.size() - 1996);
  for (int32_t e : table) {
    b.resize(b.size() + 4);
    SetInt32At(b, b.size() - 4, e);
  }
  VideoStreamInfo v = QorZeroRecord<VideoStreamInfo>();
  v.width = W;
  v.height = H;
  v.imageBytes = QorPicture::StrideFor(W) * H;
  v.frameRate = fps;
  // Measured after the table was appended, so the data size covers the frames and the table
  // together.
  v.dataSize = static_cast<int32_t>(b.size() - 1996);
  v.frameTableOffset = tableOffset;
  v.frameCount = static_cast<int32_t>(frames.size());
  QorWriteRecord(v, b.data() + 1828);
  SetInt32At(b, 4 + 744, 1);
  // Three zeroed sections of 136, 1144 and 84 bytes close the file; the truncation test cuts at
  // the same boundaries.
  b.resize(b.size() + 136 + 1144 + 84, 0);
  return b;
}

// Makes one entry of a change list: offset into the picture's bytes, length, then the new bytes. A
// length of 0 or more replaces the true one, so a test can claim more bytes than follow; a
// negative one cannot be forged, as it selects the true size.
std::vector<BYTE> Change(int32_t offset, const std::vector<BYTE>& bytes, int32_t length = -1) {
  std::vector<BYTE> e(8);
  SetInt32At(e, 0, offset);
  SetInt32At(e, 4, length < 0 ? static_cast<int32_t>(bytes.size()) : length);
  e.insert(e.end(), bytes.begin(), bytes.end());
  return e;
}

// The count is the one the decoder reports back, while out keeps its full size, so only the first
// count entries hold results.
struct Decoded {
  int count = 0;
  std::vector<FrameOutputRecord> out;
};

VideoStreamInfo VideoOf(const CString& path) {
  VideoStreamInfo video;
  ReadRecordingHead(path, 0, "", nullptr, &video, nullptr, nullptr);
  return video;
}

// Leaving start and end at 0 lets first and count choose the frames. Both are copies, so what the
// decoder writes to them reaches the caller only through the returned count.
Decoded Decode(const CString& path, int first, int count, QorKeyFrameCache* cache, double start = 0, double end = 0) {
  const VideoStreamInfo video = VideoOf(path);
  const auto table = ReadFrameTable(path, video, 1996);
  Decoded d;
  // At least 64 slots, more than these tests ask for, leave room beyond the requested frames.
  d.out.resize(static_cast<size_t>(std::max(count, 64)));
  d.count = count;
  HANDLE h = DecodeRecordingFrames(path, nullptr, &video, nullptr, "", start, end, table.data(), 1996, &first, &d.count,
                                   cache, d.out.data());
  // The decoder hands back a file handle that its caller has to close; an open one could hinder
  // the next rewrite of the file.
  CloseHandle(h);
  return d;
}

class FrameDecodeTest : public TempFolderTest {};

TEST_F(FrameDecodeTest, KeyFramesChangeListsAndRepeats) {
  const QorPicture key = ScreenFrame(W, H, 0);
  const QorPicture key2 = FlashFrame(W, H, 4);
  const std::vector<RawFrame> frames = {
      {1, -1, key.pixels}, {1, 0, Change(3, {9, 9, 9})},  // a change of frame 1 ...
      {1, 0, {}},  // ... does not carry into frame 2: an empty list shows the key
      {0, 0, {}},          {1, -1, key2.pixels},         {0, 4, {}},
  };
  const CString p = Path("k.dqz");
  WriteFile(p, BuildRecording(frames, 10.0f));
  QorKeyFrameCache cache;
  Decoded d = Decode(p, 0, 6, &cache);
  ASSERT_EQ(d.count, 6);
  QorPicture changed = key;
  // Offset 3 with three bytes is the second pixel of the first stored row, the same bytes that
  // frame 1's change list sets to 9.
  std::memset(changed.pixels.data() + 3, 9, 3);
  EXPECT_TRUE(*d.out[0].picture == key);
  EXPECT_TRUE(*d.out[1].picture == changed);
  EXPECT_TRUE(*d.out[2].picture == key);
  EXPECT_TRUE(*d.out[3].picture == key);
  EXPECT_TRUE(*d.out[4].picture == key2);
  EXPECT_TRUE(*d.out[5].picture == key2);
  // The last key frame used stays in the cache: frame 5 repeats key 4, so index 4 remains.
  EXPECT_EQ(cache.keyIndex, 4);
  EXPECT_TRUE(*cache.picture == key2);

  // A repeat of key 0 with the cache holding key 4 reads key 0, not the cached picture.
  d = Decode(p, 3, 1, &cache);
  ASSERT_EQ(d.count, 1);
  EXPECT_TRUE(*d.out[0].picture == key);
  EXPECT_EQ(cache.keyIndex, 0);
}

TEST_F(FrameDecodeTest, RangeFromSeconds) {
  std::vector<RawFrame> frames = {{1, -1, ScreenFrame(W, H, 0).pixels}};
  for (int i = 1; i < 50; ++i) frames.push_back({0, 0, {}});
  const CString p = Path("s.dqz");
  WriteFile(p, BuildRecording(frames, 15.0f));
  QorKeyFrameCache cache;
  const VideoStreamInfo video = VideoOf(p);
  const auto table = ReadFrameTable(p, video, 1996);
  std::vector<FrameOutputRecord> out(20);
  // With first and count at -1 the range comes from the seconds, and the decoder writes the frames
  // it chose into both.
  int first = -1, count = -1;
  CloseHandle(DecodeRecordingFrames(p, nullptr, &video, nullptr, "", 2.0, 3.0, table.data(), 1996, &first, &count,
                                    &cache, out.data()));
  // At 15 frames a second, 2.0 s is frame 30 and 3.0 s is frame 45. Both ends belong to the range,
  // so 45 - 30 + 1 = 16 frames, the last in slot 15.
  EXPECT_EQ(first, 30);
  EXPECT_EQ(count, 16);
  EXPECT_TRUE(out[15].picture);
}

TEST_F(FrameDecodeTest, DamagedChangeListsEndTheRun) {
  const QorPicture key = ScreenFrame(W, H, 1);
  const int raw = static_cast<int>(key.pixels.size());
  // Each list breaks a different bound. Three bytes at raw - 2 pass the end of the picture by one,
  // while 50 bytes at 0 would fit the picture but not the list, which holds three.
  const struct {
    const char* what;
    std::vector<BYTE> list;
  } cases[] = {
      {"length above 200,000,000", Change(0, {1, 2, 3}, 300000000)},
      {"outside the picture", Change(raw - 2, {1, 2, 3})},
      {"negative offset", Change(-4, {1, 2, 3})},
      {"length past the list", Change(0, {1, 2, 3}, 50)},
  };
  for (const auto& c : cases) {
    // Frame 1 has a valid change, so the run must get past it and stop at frame 2. Frame 3 is a
    // sound repeat, yet it is not delivered, because one call decodes the whole run.
    const std::vector<RawFrame> frames = {{1, -1, key.pixels}, {1, 0, Change(0, {7})}, {1, 0, c.list}, {0, 0, {}}};
    const CString p = Path("d.dqz");
    WriteFile(p, BuildRecording(frames, 10.0f));
    QorKeyFrameCache cache;
    const Decoded d = Decode(p, 0, 4, &cache);
    EXPECT_EQ(d.count, 2) << c.what;  // the frames before the damage
    EXPECT_TRUE(d.out[0].picture && *d.out[0].picture == key) << c.what;
  }
}

TEST_F(FrameDecodeTest, HostileRecordsAreRefused) {
  const QorPicture key = ScreenFrame(W, H, 2);
  const std::vector<RawFrame> frames = {{1, -1, key.pixels}, {0, 0, {}}, {0, 0, {}}};
  const auto good = BuildRecording(frames, 10.0f);
  // File position of the frame table; its entries are four bytes each, so tableAt + 4 belongs to
  // frame 1 and tableAt + 8 to frame 2.
  const int tableAt = 1996 + Int32At(good, 1828 + 44);
  const struct {
    const char* what;
    size_t at;
    int32_t value;
    // Frames 1 and 2 repeat key 0, so damage to one of them costs one frame and leaves 2, while
    // damage to frame 0's payload size leaves 0.
    int frames;  // frames the decoder still delivers
  } cases[] = {
      {"frame count far beyond the file", 1828 + 56, INT32_MAX, 0},
      {"negative frame count", 1828 + 56, -5, 0},
      {"huge width", 1828 + 4, 1 << 28, 0},
      {"huge height", 1828 + 8, 1 << 28, 0},
      {"huge picture bytes", 1828 + 12, INT32_MAX, 0},
      {"negative table offset", 1828 + 44, -100000, 0},
      {"table offset past the end", 1828 + 44, 1 << 30, 0},
      {"zero frame rate", 1828 + 20, 0, 3},
      // Each frame is decoded on its own: a damaged frame leaves the others playable.
      {"table entry past the end", static_cast<size_t>(tableAt + 4), 1 << 30, 2},
      {"negative table entry", static_cast<size_t>(tableAt + 8), -7, 2},
      {"key index beyond the frames", static_cast<size_t>(1996 + Int32At(good, tableAt + 4) + 5), 1000, 2},
      {"payload size past the end", static_cast<size_t>(1996 + 9), INT32_MAX, 0},
      {"huge audio size", 1928 + 28, INT32_MAX, 3},
      {"huge stream counts", 4 + 752, INT32_MAX, 3},
      {"huge further streams", 4 + 756, INT32_MAX, 3},
      // Tails that are not there: the pictures still decode, the cursor data is garbage.
      {"cursor section flagged", 1828 + 60, 1, 3},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the damage to a single field.
    auto b = good;
    SetInt32At(b, c.at, c.value);
    const CString p = Path("h.dqz");
    WriteFile(p, b);
    const auto decoded = DecodeAll(p);
    EXPECT_EQ(static_cast<int>(decoded.size()) >= c.frames, true) << c.what;
    int good_frames = 0;
    // Only pictures equal to the key count, so a frame that decodes to wrong pixels does not pass
    // as delivered.
    for (const auto& f : decoded) good_frames += f == key;
    EXPECT_EQ(good_frames, c.frames) << c.what;
    // The other readers meet the same file.
    CArray<AudioStreamInfo> audios;
    CArray<VideoStreamInfo> videos;
    ReadRecordingInfo(p, nullptr, &audios, &videos);
    // An audio record takes 68 bytes, so the file's size limits how many can be listed, whatever
    // count the head claims.
    EXPECT_LE(audios.GetSize(), static_cast<INT_PTR>(b.size() / 68 + 1)) << c.what;
    CQorFileDataManager m;
    m.tempFolder = CString(dir_.string());
    m.Open(p);
    BYTE* pcm = nullptr;
    int bytes = 0;
    int64_t info = 0;
    m.ReadAudioPcm(1, -1, 0, 1000, &pcm, &bytes, &info);
    // The caller owns the sound buffer. It starts as null, so the delete also holds when nothing
    // was read.
    delete[] pcm;
    CArray<QorImage> ia, ib;
    CArray<RecordingCursor> records;
    LoadCursorTrack(p, "", &ia, &ib, &records);
    GetRecordingEndOffset(p, "");
    ExportRecordingFrames(p, 1, Path("e.bmp"));
    // Removes the output of the case before, so each trim starts without a target file.
    DeleteFileA(Path("t.dqz"));
    TrimRecordingFile(Path("t.dqz"), p, 0, -1);
  }
}

TEST_F(FrameDecodeTest, TruncatedRecordingsOpenAsErrorsOrPlayUpToTheDamage) {
  std::vector<QorPicture> frames;
  for (int i = 0; i < 12; ++i) frames.push_back(ScreenFrame(W, H, i));
  const CString full = Path("full.dqz");
  ASSERT_EQ(WriteRecording(full, frames, 10.0f, 0.5), 1);
  // Survey data behind the settings section.
  CArray<SurveyItem> items;
  SurveyItem item;
  item.content = std::make_shared<SurveyContent>();
  item.content->name = {'Q', '?'};
  items.Add(item);
  const CString survey = Path("survey.dat");
  SaveSurveyData(survey, &items);
  const auto surveyBytes = ReadFile(survey);
  auto whole = ReadFile(full);
  whole.insert(whole.end(), surveyBytes.begin(), surveyBytes.end());

  const VideoStreamInfo v = [&] {
    VideoStreamInfo x;
    QorReadRecord(whole.data() + 1828, &x);
    return x;
  }();
  const int audio = Int32At(whole, 1928 + 28);
  // Start of the closing sections: head, then frame data with its table, then sound.
  const int tail = 1996 + v.dataSize + audio;
  // The chosen cuts fall on the borders of the sections and just inside them.
  std::vector<size_t> cuts = {0,
                              2,
                              4,
                              5,
                              33,
                              600,
                              1827,
                              1828,
                              1900,
                              1928,
                              1995,
                              1996,
                              2000,
                              static_cast<size_t>(1996 + v.frameTableOffset),
                              static_cast<size_t>(1996 + v.frameTableOffset + 10),
                              static_cast<size_t>(1996 + v.dataSize),
                              static_cast<size_t>(1996 + v.dataSize + 100),
                              static_cast<size_t>(tail),
                              static_cast<size_t>(tail + 136),
                              static_cast<size_t>(tail + 136 + 1144),
                              static_cast<size_t>(tail + 136 + 1144 + 84),
                              whole.size() - 1};
  // Further cuts every 211 bytes reach places between the known borders, such as the middle of a
  // payload.
  for (size_t at = 0; at < whole.size(); at += 211) cuts.push_back(at);
  std::vector<BYTE> block(kQorBlockBufferBytes);
  for (size_t cut : cuts) {
    const CString p = Path("cut.dqz");
    WriteFile(p, std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    const auto decoded = DecodeAll(p);
    // An ASSERT, because the loop below uses the index on frames and must not run past its end.
    ASSERT_LE(decoded.size(), frames.size()) << cut;
    for (size_t i = 0; i < decoded.size(); ++i) EXPECT_TRUE(decoded[i] == frames[i]) << cut << " frame " << i;
    // From here on all frames and the whole table are in the file, so a cut in the sound or the
    // closing sections must not cost a picture.
    if (cut >= static_cast<size_t>(1996 + v.dataSize)) {
      EXPECT_EQ(decoded.size(), frames.size()) << cut;
    }

    CQorFileDataManager m;
    m.tempFolder = CString(dir_.string());
    m.Open(p);
    BYTE* pcm = nullptr;
    int bytes = 0;
    int64_t info = 0;
    m.ReadAudioPcm(1, -1, 100, 200, &pcm, &bytes, &info);
    delete[] pcm;
    CArray<SurveyItem> loaded;
    LoadSurveyData(p, &loaded, GetRecordingEndOffset(p, ""));
    if (cut == whole.size()) {
      EXPECT_EQ(loaded.GetSize(), 1);
    }
    ExportRecordingFrames(p, 3, Path("x.bmp"));
    DeleteFileA(Path("t.dqz"));
    TrimRecordingFile(Path("t.dqz"), p, 100, 900);
    int size = 0;
    // Position 1996 + 9 is the first frame's packed size followed by its payload, which has the
    // form of a block: a length, then that many bytes.
    ReadRecordingBlock(p, 1996 + 9, 1, 1, block.data(), &size, nullptr, nullptr);
  }
}

TEST_F(FrameDecodeTest, EncipheredHeadIsReadWithItsKey) {
  // The enciphered area ends at 2052; the frames of such a recording start behind it.
  const QorPicture k0 = ScreenFrame(W, H, 0);
  const std::vector<QorPicture> frames = {k0, k0};
  auto b = BuildRecording({{1, -1, k0.pixels}, {0, 0, {}}}, 10.0f);
  // The area from 4 to 2052 is 2048 bytes and reaches 56 bytes past the head, so the frames move
  // back by 2052 - 1996 = 56.
  b.insert(b.begin() + 1996, 56, 0);
  // Offsets still count from 1996, so the data size, the table offset and each table entry must
  // grow by the same 56. The table offset has to be changed before tableAt is worked out from it.
  SetInt32At(b, 1828 + 40, Int32At(b, 1828 + 40) + 56);
  SetInt32At(b, 1828 + 44, Int32At(b, 1828 + 44) + 56);
  const int tableAt = 1996 + Int32At(b, 1828 + 44);
  for (int i = 0; i < 2; ++i) SetInt32At(b, tableAt + 4 * i, Int32At(b, tableAt + 4 * i) + 56);
  const CString p = Path("enc.dqz");
  const char* text = "Course 7";
  std::memcpy(b.data() + 4 + 1, text, strlen(text) + 1);
  // The key is a 32-byte block with the text at its front and zeros behind it.
  BYTE key[32] = {};
  std::memcpy(key, "k3y-text", 8);
  BYTE* masked = nullptr;
  // Enciphering comes after the last change to the head, since fields inside the area can no
  // longer be set by offset. The result is a new buffer of the same length, which is copied back
  // and freed here.
  ASSERT_EQ(CAesManager::EncryptBuffer(key, b.data() + 4, 2048, &masked), 1);
  std::memcpy(b.data() + 4, masked, 2048);
  delete[] masked;
  SetInt32At(b, 0, 0);
  WriteFile(p, b);

  EXPECT_EQ(ReadRecordingHeaderText("k3y-text", p), "Course 7");
  CQorDecoder d;
  d.path = p;
  d.key = "k3y-text";
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  ASSERT_EQ(d.GetFrameCount(), 2);
  for (int i = 0; i < 2; ++i) {
    d.Seek(i, 1);
    std::unique_ptr<QorPicture> pic;
    d.GetFrame(0, &pic, 0);
    ASSERT_TRUE(pic);
    EXPECT_TRUE(*pic == frames[i]);
  }
  // The library's key setting serves the readers that take no key of their own.
  SetRecordingHeaderKey("k3y-text");
  EXPECT_EQ(GetRecordingEndOffset(p, ""), static_cast<int>(b.size()));
  // The setting is shared by the whole library, so it is cleared before the checks below and for
  // later tests.
  SetRecordingHeaderKey("");
  // A plain-head reader gives nothing for such a file; a wrong key gives no frames, no crash.
  CArray<AudioStreamInfo> audios;
  EXPECT_EQ(ReadRecordingInfo(p, nullptr, &audios, nullptr), 0);
  EXPECT_EQ(audios.GetSize(), 0);
  CQorDecoder wrong;
  wrong.path = p;
  wrong.key = "other";
  wrong.PrepareOpen();
  wrong.Open();
  // Seek gives 0 for a frame it can reach; the bound of 5 ends the loop even if the wrongly
  // deciphered head yields a huge frame count.
  for (int i = 0; wrong.Seek(i, 1) == 0 && i < 5; ++i) {
    std::unique_ptr<QorPicture> pic;
    wrong.GetFrame(0, &pic, 0);
  }
  EXPECT_EQ(ReadRecordingHeaderText("k3y-text", Path("missing.dqz")), "");
}

TEST_F(FrameDecodeTest, ImageBlocksAndImageLists) {
  const CString p = Path("blocks.dat");
  // Two bytes of padding, then the length at offset 2. The five data bytes follow, then 16 bytes
  // and a single one, which the two flags of the read ask for.
  std::vector<BYTE> b(6, 0);
  SetInt32At(b, 2, 5);
  for (BYTE x : {1, 2, 3, 4, 5}) b.push_back(x);
  b.resize(b.size() + 16, 0xAB);
  b.push_back(0x42);
  WriteFile(p, b);
  // The 0xEE filling makes the clearing visible: byte 5 lies just past the data and must turn to
  // 0.
  std::vector<BYTE> buffer(kQorBlockBufferBytes, 0xEE);
  int size = -1;
  BYTE tail16[16] = {};
  BYTE tail1 = 0;
  EXPECT_EQ(ReadRecordingBlock(p, 2, 1, 1, buffer.data(), &size, tail16, &tail1), 1);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(buffer[4], 5);
  EXPECT_EQ(buffer[5], 0);  // the buffer was cleared first
  EXPECT_EQ(tail16[15], 0xAB);
  EXPECT_EQ(tail1, 0x42);
  // One byte more than the buffer holds, the smallest length that must be refused.
  SetInt32At(b, 2, kQorBlockBufferBytes + 1);
  WriteFile(p, b);
  EXPECT_EQ(ReadRecordingBlock(p, 2, 0, 0, buffer.data(), &size, nullptr, nullptr), 0);
  EXPECT_EQ(ExtractRecordingBlockAt(p, 2, Path("o.dat")), 0);

  // Image lists: a count of 0 is 4 bytes; an image larger than the file stops the list.
  const CString list = Path("list.dat");
  CArray<QorImage> images;
  images.Add(QorImage{1, 2});
  images.Add(QorImage{3});
  EXPECT_EQ(WriteCursorImageList(list, "", &images), 1);
  CArray<QorImage> empty;
  EXPECT_EQ(WriteCursorImageList(list, "", &empty), 1);
  // Lists are appended to the same file: a count, then a length and the bytes for each image. The
  // first takes 4 + 4 + 2 + 4 + 1 = 15 bytes and the empty one 4, 19 in all.
  EXPECT_EQ(CFileManager::GetFileLength(list), 4 + 4 + 2 + 4 + 1 + 4);
  int offset = 0;
  CArray<QorImage> read;
  EXPECT_EQ(ReadCursorImageList(list, "", &offset, &read), 1);
  ASSERT_EQ(read.GetSize(), 2);
  EXPECT_EQ(read[1], QorImage{3});
  // The offset left by the first read leads to the second list; its count of 0 gives the result 0
  // but still moves the offset from 15 to 19.
  EXPECT_EQ(ReadCursorImageList(list, "", &offset, &read), 0);
  EXPECT_EQ(offset, 19);
  auto lb = ReadFile(list);
  // Position 4 is the length of the first image, right behind the count.
  SetInt32At(lb, 4, INT32_MAX);
  WriteFile(list, lb);
  offset = 0;
  read.RemoveAll();
  EXPECT_EQ(ReadCursorImageList(list, "", &offset, &read), 1);
  EXPECT_EQ(read.GetSize(), 0);
}

}  // namespace
}  // namespace qortest

namespace qortest {
namespace {

// The recordings the fuzz runs found faults with (fuzz/regressions/fuzz_recording) are opened, their
// first frames decoded (with their overlays) and their sound read as the editor does: an error or a
// result, never a fault.
TEST_F(FrameDecodeTest, RecordingsTheFuzzRunsFoundAreReadWithoutFault) {
  const fs::path found = fs::path(MONTARO_SOURCE_DIR) / "fuzz" / "regressions" / "fuzz_recording";
  int read = 0;
  for (const auto& entry : fs::directory_iterator(found)) {
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path copy = dir_ / entry.path().filename();
    // The decoder works on a copy in the test's own folder, so the stored recordings stay
    // unchanged.
    fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
    CQorDecoder decoder;
    decoder.path = copy.string().c_str();
    decoder.tempFolder = dir_.string().c_str();
    decoder.PrepareOpen();
    const int opened = decoder.Open();
    // The frame count comes from a damaged file, so at most four frames are tried, and none if
    // opening failed.
    for (int i = 0; opened && i < std::min(decoder.GetFrameCount(), 4); ++i) {
      std::unique_ptr<QorPicture> picture;
      if (decoder.Seek(i, 1) == 0) decoder.GetFrame(0, &picture, 0);
    }
    if (opened && decoder.header.audioStreamCount > 0) {
      BYTE* pcm = nullptr;
      int bytes = 0;
      int64_t duration = 0;
      // Streams are numbered with the video streams first, so the video stream count is the index
      // of the first audio stream.
      decoder.ReadAudio(decoder.header.videoStreamCount, 200, &pcm, &bytes, &duration);
      EXPECT_GE(bytes, 0);
      delete[] pcm;
    }
    decoder.Close();
    ++read;
  }
  // Without this check an empty folder would let the test pass with nothing read.
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace qortest
