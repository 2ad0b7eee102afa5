// Small fakes of the subsystems around the project model: decoders that hand out numbered frames,
// bitmaps and bitmap handles that are plain counted objects, cursor pictures that encode their own
// number, and effect defaults of a recognisable pattern.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <map>

#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/PlayTrack.h"

namespace fakes {

// A picture: its number and size. Handed to the model as an opaque bitmap pointer.
struct FakePicture {
  // Clones and thumbnails keep the id, so a test can tell which picture a copy came from.
  int id = 0;
  int width = 0;
  int height = 0;
};
// Raised by the New functions and the decoder constructor, lowered on release. Being inline
// variables, they are shared by all sources of one test program.
inline int g_livePictures = 0;
inline int g_liveHandles = 0;
inline int g_liveDecoders = 0;

// The result is a FakePicture behind a Bitmap pointer: it must not reach real GDI+ code and has to
// be released through DeletePicture.
inline Gdiplus::Bitmap* NewPicture(int id, int width, int height) {
  ++g_livePictures;
  return reinterpret_cast<Gdiplus::Bitmap*>(new FakePicture{id, width, height});
}
inline const FakePicture* Picture(const BitmapRef& b) { return reinterpret_cast<const FakePicture*>(b.get()); }
// Takes only pointers from NewPicture, since the delete must see the type that was allocated and
// the counter must drop once per picture.
inline void DeletePicture(Gdiplus::Bitmap* b) {
  --g_livePictures;
  delete reinterpret_cast<FakePicture*>(b);
}

struct FakeHandle {
  int id = 0;
};
inline HBITMAP NewHandle(int id) {
  ++g_liveHandles;
  return reinterpret_cast<HBITMAP>(new FakeHandle{id});
}
// A null handle reads as 0, so give handles other ids when a test must tell them apart from null.
inline int HandleId(HBITMAP h) { return h ? reinterpret_cast<FakeHandle*>(h)->id : 0; }
inline void DeleteHandle(HBITMAP h) {
  --g_liveHandles;
  delete reinterpret_cast<FakeHandle*>(h);
}

// Plays a clip source without any media. It logs the seeks and the requested streams, and fails
// once opened is false.
class FakeDecoder : public ClipDecoder {
 public:
  FakeDecoder(std::string path, bool recording) : path(std::move(path)), recording(recording) { ++g_liveDecoders; }
  ~FakeDecoder() override { --g_liveDecoders; }
  bool IsRecording() const override { return recording; }
  int Seek(int64_t ms) override {
    // Logged before the check, so a seek on a closed decoder shows up too.
    seeks.push_back(ms);
    return opened ? 1 : -1;
  }
  Gdiplus::Bitmap* GetFrame(int streamIndex) override {
    frameStreams.push_back(streamIndex);
    // The number comes from the log that has just grown, so the first request gives picture 1001
    // and the second 1002, whatever the position or stream.
    return opened ? NewPicture(1000 + static_cast<int>(frameStreams.size()), 640, 480) : nullptr;
  }
  // The object and its logs remain; from here on Seek returns -1 and GetFrame returns null.
  void Close() override { opened = false; }
  std::shared_ptr<const RecordingPlayData> GetRecordingPlayData() const override { return playData; }

  std::shared_ptr<const RecordingPlayData> playData;  // what a recording decoder hands the play list
  std::string path;
  RecordedPictureSize recorded;  // the picture size the clip of a media reader recorded
  bool recording;
  bool opened = true;
  std::vector<int64_t> seeks;
  std::vector<int> frameStreams;
};

// Answers the model's calls with predictable results and logs many of them, so a test can set up
// media and surveyStarts beforehand and inspect the logs afterwards.
class FakeServices : public IModelServices {
 public:
  ClipDecoderRef CreateMediaReader(const CString& path, RecordedPictureSize recorded) override {
    auto d = std::make_shared<FakeDecoder>(path.GetString(), false);
    d->recorded = recorded;
    // A source that does not exist gives a decoder that yields no frames.
    d->opened = path.Find("missing") < 0;
    // The shared pointer kept here lets a test inspect the decoder, but also keeps it alive:
    // g_liveDecoders falls back only after this vector has let go as well.
    created.push_back(d);
    return d;
  }
  ClipDecoderRef CreateRecordingDecoder(const CString& path, const CString& tempFolder) override {
    auto d = std::make_shared<FakeDecoder>(path.GetString(), true);
    recordingTempFolders.push_back(tempFolder.GetString());
    created.push_back(d);
    return d;
  }
  Gdiplus::Bitmap* CloneBitmap(Gdiplus::Bitmap* b) override {
    auto* p = reinterpret_cast<FakePicture*>(b);
    return p ? NewPicture(p->id, p->width, p->height) : nullptr;
  }
  // Takes w and h as they are, without keeping the aspect ratio.
  Gdiplus::Bitmap* MakeThumbnail(Gdiplus::Bitmap* b, int w, int h) override {
    auto* p = reinterpret_cast<FakePicture*>(b);
    return p ? NewPicture(p->id, w, h) : nullptr;
  }
  bool EncodeCursorImage(HBITMAP b, const CString& folder, std::vector<uint8_t>* png) override {
    encodeFolders.push_back(folder.GetString());
    // A negative id is how a test asks for a failed conversion; the folder is logged all the same
    // and png stays untouched.
    if (HandleId(b) < 0) return false;  // a picture that cannot be converted
    std::string text = "PNG" + std::to_string(HandleId(b));
    png->assign(text.begin(), text.end());
    return true;
  }
  // Reverses EncodeCursorImage: the bytes "PNG7" give a handle with id 7, and data without that
  // prefix gives null.
  HBITMAP DecodeCursorImage(const uint8_t* png, size_t size, const CString& tempPath) override {
    decodeTempPaths.push_back(tempPath.GetString());
    std::string text(reinterpret_cast<const char*>(png), size);
    if (text.rfind("PNG", 0) != 0) return nullptr;
    return NewHandle(std::atoi(text.c_str() + 3));
  }
  // effectId must not be negative, as the cast to size_t would ask for an enormous block. Effect 3
  // gives the bytes 3, 3, 3.
  std::vector<uint8_t> CreateDefaultEffectParams(int effectId) override {
    // A block of effectId bytes, each holding the effect id.
    return std::vector<uint8_t>(static_cast<size_t>(effectId), static_cast<uint8_t>(effectId));
  }
  CString FirstMotionName() override { return CString("Motion0"); }
  CString FirstMaskName() override { return CString("Mask0"); }

  // Probes come from the table `media` by path; a path that is not in it cannot be opened.
  bool GetMediaInfo(const CString& path, MediaProbe* probe) override {
    auto it = media.find(path.GetString());
    // An own recording is refused here even if the table lists it, and GetRecordingInfo refuses
    // everything else, so one table can serve both.
    if (it == media.end() || IsOwnRecordingPath(path)) return false;
    *probe = it->second;
    return true;
  }
  bool GetAudioInfo(const CString& path, MediaProbe* probe) override {
    if (!GetMediaInfo(path, probe)) return false;
    // Clears the streams in the caller's copy; the table entry keeps its videos.
    probe->videos.clear();
    return true;
  }
  bool GetRecordingInfo(const CString& path, MediaProbe* probe) override {
    auto it = media.find(path.GetString());
    if (it == media.end() || !IsOwnRecordingPath(path)) return false;
    *probe = it->second;
    return true;
  }
  bool GetMediaInfoByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                          MediaProbe* probe) override {
    // Logged before the lookup, so failed calls count as well. The order is path, tool folder,
    // temporary folder.
    toolCalls.push_back(std::string("info ") + path.GetString() + " " + toolFolder.GetString() + " " +
                        tempFolder.GetString());
    return GetMediaInfo(path, probe);
  }
  bool ConvertToMp3ByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                          MediaProbe* probe) override {
    toolCalls.push_back(std::string("mp3 ") + path.GetString() + " " + toolFolder.GetString() + " " +
                        tempFolder.GetString());
    // No file is converted; the answer is the table entry of the source path without its videos.
    return GetAudioInfo(path, probe);
  }
  // An image file loads as a 320 x 240 picture unless its name says it is missing.
  Gdiplus::Bitmap* LoadImageFile(const CString& path) override {
    // Missing files are logged too and use up a number: if the first path is missing, the second
    // image is picture 502.
    loadedImages.push_back(path.GetString());
    if (path.Find("missing") >= 0) return nullptr;
    return NewPicture(500 + static_cast<int>(loadedImages.size()), 320, 240);
  }
  bool GetImageSize(Gdiplus::Bitmap* bitmap, int* width, int* height) override {
    auto* p = reinterpret_cast<FakePicture*>(bitmap);
    if (!p) return false;
    *width = p->width;
    *height = p->height;
    return true;
  }
  // Only logs the call and writes no image. LoadImageFile does not look at the disk, so it can
  // still deliver a picture for imagePath.
  void ExtractFrameByTool(const CString& toolFolder, const CString& sourcePath, const CString& tempFolder,
                          const CString& imagePath, int64_t ms) override {
    toolCalls.push_back(std::string("frame ") + toolFolder.GetString() + " " + sourcePath.GetString() + " " +
                        tempFolder.GetString() + " " + imagePath.GetString() + " " + std::to_string(ms));
  }
  // Appends one record per entry of surveyStarts and returns how many. The offset is logged but
  // not added to the starts.
  int LoadSurveyData(const CString& path, CArray<SurveyRecord>* list, int offset) override {
    surveyCalls.push_back("load " + std::string(path.GetString()) + " " + std::to_string(offset));
    for (int64_t start : surveyStarts) {
      SurveyRecord s;
      s.start = start;
      list->Add(s);
    }
    return static_cast<int>(surveyStarts.size());
  }
  int SaveSurveyData(const CString& path, const CArray<SurveyRecord>& list) override {
    surveyCalls.push_back("save " + std::string(path.GetString()) + " " + std::to_string(list.GetSize()));
    return 1;
  }
  // A path in the table gives the fixed offset 4096, an unknown one -1.
  int GetRecordingEndOffset(const CString& path) override { return media.count(path.GetString()) ? 4096 : -1; }

  std::map<std::string, MediaProbe> media;
  std::vector<std::string> loadedImages;
  std::vector<std::string> toolCalls;
  std::vector<std::string> surveyCalls;
  std::vector<int64_t> surveyStarts;
  std::vector<std::shared_ptr<FakeDecoder>> created;
  std::vector<std::string> recordingTempFolders;
  std::vector<std::string> encodeFolders;
  std::vector<std::string> decodeTempPaths;
};

// Installs the fake deleters and gives each test its own temporary folder; checks at the end that
// every picture, handle and decoder the test made was released.
class ModelTest : public ::testing::Test {
 protected:
  // Derived fixtures must call this before they make model objects, so that the deleters are in
  // place and the counts below are a true baseline.
  void SetUp() override {
    ModelDeleters d;
    d.deleteBitmap = &DeletePicture;
    d.deleteBitmapHandle = &DeleteHandle;
    SetModelDeleters(d);
    // The counters run on across the tests of one process, so the final check compares with these
    // values rather than with 0.
    picturesBefore_ = g_livePictures;
    handlesBefore_ = g_liveHandles;
    decodersBefore_ = g_liveDecoders;
    // mkdtemp replaces the X characters in place, so this must be a writable array, copied into
    // dir_ after the call.
    char pattern[] = "/tmp/hultimeline-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Call at the end of a test once every model object is gone.
  void ExpectAllReleased() {
    EXPECT_EQ(g_livePictures, picturesBefore_);
    EXPECT_EQ(g_liveHandles, handlesBefore_);
    EXPECT_EQ(g_liveDecoders, decodersBefore_);
  }
  // Builds the name only; nothing is created on disk.
  CString Path(const char* name) const { return CString((dir_ + "/" + name).c_str()); }

  std::string dir_;

 private:
  int picturesBefore_ = 0;
  int handlesBefore_ = 0;
  int decodersBefore_ = 0;
};

// A file that cannot be opened gives an empty vector, just like an empty file, so test for
// existence separately where that matters.
inline std::vector<uint8_t> ReadBytes(const CString& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path, "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this function;
// the calling test goes on.
inline void WriteBytes(const CString& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  // An empty vector may have a null data pointer, so the write is skipped and the file is left
  // with length 0.
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

// Little-endian stores into hand-built bytes.
inline void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  // Lowest byte first: 0xDEADBEEF is stored as EF BE AD DE. The vector must already reach past off
  // + 3.
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(std::vector<uint8_t>& b, size_t off, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutF(std::vector<uint8_t>& b, size_t off, float f) {
  uint32_t u;
  // Copies the bits instead of converting the value: 1.0f becomes 0x3F800000.
  std::memcpy(&u, &f, 4);
  Put32(b, off, u);
}
// Writes neither a terminator nor beyond the text and does not grow the vector, so the target
// needs room and a zero after it.
inline void PutStr(std::vector<uint8_t>& b, size_t off, const char* s) {
  std::memcpy(b.data() + off, s, std::strlen(s));
}
inline void Append32(std::vector<uint8_t>& b, uint32_t v) {
  // Taken before the resize, because the value belongs where the old end was.
  size_t off = b.size();
  b.resize(off + 4);
  Put32(b, off, v);
}

}  // namespace fakes
