// The first picture of a video past the point sought (its start, or a time in it), as the clip bin,
// Lumivo's list, thumbnails, the frame calls and a clip's own reader take it: a picture that never
// comes is looked for over a bounded stretch of the file only, while pictures that come late (a
// stream cut hundreds of pictures before its next key picture, deep in a long group of pictures,
// held back by a decoder's threads) still come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/ProcessReads.h"
#include "tests/support/Quarters.h"
#include "tests/support/TempFolder.h"

namespace {

class FirstPictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadMediaLibraries(ToolFolder()); }
  TempFolder dir;
};

// The picture a clip's reader gives first from `timeMs`, as the timeline's decoder of a clip takes
// it (the libraries' own choice of decoder threads, no black picture passed over).
Gdiplus::Bitmap* ClipReaderPicture(const std::string& path, int64_t timeMs, int64_t* pictureMs = nullptr) {
  CMediaReader reader;
  reader.Init("");
  if (!reader.Open(path.c_str())) return nullptr;
  reader.Seek(static_cast<double>(timeMs));
  Gdiplus::Bitmap* picture = nullptr;
  reader.GetFrame(std::max(reader.FirstVideoStream(), 0), &picture, nullptr);
  if (pictureMs) *pictureMs = reader.GetFrameTime();
  reader.Close();
  return picture;
}

struct Road {
  const char* name;
  std::function<Gdiplus::Bitmap*(const std::string& path)> take;
};

const Road kRoads[] = {
    {"the clip bin's picture", [](const std::string& p) { return GetShownPictureAtTime(p.c_str(), 0, 60, 60); }},
    {"a list's picture within the screen",
     [](const std::string& p) { return GetShownPictureAtTime(p.c_str(), 0, 1920, 1080); }},
    {"the first picture", [](const std::string& p) { return GetPictureAtTime(p.c_str(), 0); }},
    {"a thumbnail", [](const std::string& p) { return GetThumbnailAtTime(p.c_str(), 0, 0); }},
    {"the frame at the start", [](const std::string& p) { return GetFrameAtTime(p.c_str(), nullptr, 0, 0); }},
    {"the frame a minute in", [](const std::string& p) { return GetFrameAtTime(p.c_str(), nullptr, 0, 60000); }},
    {"a clip's reader at its start", [](const std::string& p) { return ClipReaderPicture(p, 0); }},
    {"a clip's reader a minute in", [](const std::string& p) { return ClipReaderPicture(p, 60000); }},
};

// A video whose pictures never decode (a damaged recording, its picture bytes gone; four minutes,
// 6000 pictures) gives no first picture on any road, as a file that cannot be read, and the look
// for it reads a bounded stretch of the file past the point sought, not the file to its end: so
// the clip bin, Lumivo's list and a clip dropped on the timeline come at once, however long the
// file.
TEST_F(FirstPictureTest, AVideoWhosePicturesNeverDecodeGivesNoneFromABoundedRead) {
  for (const BlankPicturesCase& c : kBlankPicturesCases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeAviWithBlankPictures(dir.path(), c.name, c.codec, 128, 96, 25, 240, 3);
    ASSERT_FALSE(path.empty()) << "the damaged file was not made, or a picture of it decodes";
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));
    for (const Road& road : kRoads) {
      SCOPED_TRACE(road.name);
      const int64_t before = BytesReadSoFar();
      ASSERT_GE(before, 0);
      std::unique_ptr<Gdiplus::Bitmap> picture(road.take(path));
      const int64_t read = BytesReadSoFar() - before;
      EXPECT_EQ(picture, nullptr);
      EXPECT_LT(read, size / 3) << "the look for the picture read " << read << " bytes of " << size;
    }
  }
}

// The NAL units of an H.264 stream as the encoder writes it bare (Annex B), each with its start
// code.
std::vector<std::string> NalUnits(const std::string& stream) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 <= stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  std::vector<std::string> units;
  for (size_t n = 0; n < starts.size(); ++n)
    units.push_back(stream.substr(starts[n], (n + 1 < starts.size() ? starts[n + 1] : stream.size()) - starts[n]));
  return units;
}

int NalType(const std::string& unit) {
  const size_t header = unit.find('\x01') + 1;
  return header < unit.size() ? unit[header] & 0x1F : -1;
}

// A bare H.264 stream cut anywhere, as a recorder's stream taken up in its middle: its parameter
// sets, then the pictures of a group from its 31st on, which cannot be decoded without the key
// picture cut away, `beforeKey` of them, then the next key picture and the pictures after it. The
// pictures before the key picture are blue, the key picture red, those after it green, so that a
// picture given tells which it is. Its path; empty when it could not be made.
std::string MakeStreamCutBeforeAKeyPicture(const std::string& folder, int beforeKey) {
  constexpr int kCut = 30, kAfterKey = 50;
  const int group = kCut + beforeKey;
  const std::string whole = folder + "/whole.h264", cut = folder + "/cut before a key picture.h264";
  const std::string key = std::to_string(group);
  if (!MakeMedia(folder,
                 {"-f", "lavfi", "-i",
                  "color=c=blue:size=64x48:rate=25:duration=" + std::to_string((group + kAfterKey) / 25.0) +
                      ",drawbox=x=0:y=0:w=iw:h=ih:color=red:t=fill:enable='eq(n," + key +
                      ")',drawbox=x=0:y=0:w=iw:h=ih:color=lime:t=fill:enable='gt(n," + key + ")'",
                  "-c:v", "libx264", "-g", key, "-keyint_min", key, "-sc_threshold", "0", "-bf", "0", "-f", "h264"},
                 whole))
    return "";
  std::string out;
  int pictures = 0, keys = 0;
  for (const std::string& unit : NalUnits(TempFolder::Read(whole))) {
    const int type = NalType(unit);
    const bool picture = type == 1 || type == 5;
    if (type == 5) ++keys;
    // The parameter sets and the stream's notes are kept; of the first group, the pictures after
    // the cut.
    if (!picture || keys > 1 || pictures >= kCut) out += unit;
    pictures += picture;
  }
  if (keys != 2 || pictures != group + kAfterKey) return "";
  std::ofstream(cut, std::ios::binary) << out;
  return cut;
}

// A stream taken up hundreds of pictures before its next key picture (a recorder's every 10 s at
// 60 frames a second, taken up just after one, is 600 pictures) gives its first picture at that key
// picture on every road, however many undecodable pictures come first: the look for the first
// picture reaches that far, and gives the key picture itself (red), neither a picture made up of
// the undecodable ones before it nor one after it (green).
TEST_F(FirstPictureTest, AStreamCutHundredsOfPicturesBeforeItsKeyPictureGivesThatPicture) {
  const std::string path = MakeStreamCutBeforeAKeyPicture(dir.path(), 600);
  ASSERT_FALSE(path.empty()) << "the cut stream was not made";
  for (const Road& road : {kRoads[0], kRoads[1], kRoads[2], kRoads[3], kRoads[4], kRoads[6]}) {
    SCOPED_TRACE(road.name);
    std::unique_ptr<Gdiplus::Bitmap> picture(road.take(path));
    EXPECT_NE(picture, nullptr);
    if (!picture) continue;
    Gdiplus::Color middle;
    picture->GetPixel(static_cast<INT>(picture->GetWidth() / 2), static_cast<INT>(picture->GetHeight() / 2), &middle);
    const uint32_t colour = middle.GetValue() & 0xFFFFFF;
    EXPECT_EQ(quarters::NearestQuarter(colour), quarters::kRed)
        << std::hex << colour
        << ": not the key picture (red), but one after it (green) or one made up of those before it";
  }
}

// Pictures that come out long past the point sought still come, however far the bound of the look
// for a picture that never comes: the picture 100 s into a group of pictures that one key picture
// starts (the 2500 before it decoded on the way), and every picture of a 4K HEVC file through a
// clip's reader whose decoder runs on 16 threads (as the libraries choose on a machine of 16 cores
// or more) and so holds back its first pictures on them, the first coming out only after a dozen
// more have gone in.
TEST_F(FirstPictureTest, PicturesLongPastThePointSoughtStillCome) {
  const std::string group = dir / "one group.avi";
  ASSERT_TRUE(MakeMedia(dir.path(),
                        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=120", "-vcodec", "mpeg4", "-g",
                         "3000", "-strict", "experimental", "-bf", "0", "-q:v", "2"},
                        group));
  int64_t pictureMs = -1;
  std::unique_ptr<Gdiplus::Bitmap> deep(ClipReaderPicture(group, 100000, &pictureMs));
  ASSERT_NE(deep, nullptr) << "the picture 100 s into the group of pictures";
  EXPECT_NEAR(static_cast<double>(pictureMs), 100000, 40);
  std::unique_ptr<Gdiplus::Bitmap> frame(GetFrameAtTime(group.c_str(), nullptr, 0, 100000));
  EXPECT_NE(frame, nullptr) << "the frame 100 s into the group of pictures";

  constexpr int kHevcPictures = 45;
  const std::string hevc = dir / "4k.mp4";
  ASSERT_TRUE(
      MakeMedia(dir.path(),
                {"-f", "lavfi", "-i", "testsrc=size=3840x2160:rate=30", "-frames:v", std::to_string(kHevcPictures),
                 "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                hevc));
  CMediaReader reader;
  reader.Init("");
  reader.m_engine.m_decoderThreads = 16;
  ASSERT_TRUE(reader.Open(hevc.c_str()));
  const int stream = std::max(reader.FirstVideoStream(), 0);
  int pictures = 0;
  for (;;) {
    Gdiplus::Bitmap* picture = nullptr;
    reader.GetFrame(stream, &picture, nullptr);
    if (!picture) break;
    std::unique_ptr<Gdiplus::Bitmap> held(picture);
    if (pictures++ == 0) {
      EXPECT_EQ(picture->GetWidth(), 3840u);
      EXPECT_EQ(picture->GetHeight(), 2160u);
    }
  }
  reader.Close();
  EXPECT_EQ(pictures, kHevcPictures) << "the 4K HEVC file's pictures through a clip's reader";
}

}  // namespace
