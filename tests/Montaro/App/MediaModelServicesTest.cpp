// The editor's model services on media files made by the test: their information, a media reader
// as the clip decoder, bitmap copies and thumbnails, effect defaults, and a clip added to a video
// track of a project manager that reads its media through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "MediaFixtures.h"
#include "Montaro/App/EngineServices.h"
#include "Montaro/App/MediaModelServices.h"
#include "Montaro/App/QorEditor.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "TestSupport.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/ExifPhoto.h"
#include "tests/support/Quarters.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

// A two-second 96 x 64 clip at 25 frames per second with a 44.1 kHz stereo tone, made once.
class MediaServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    s_clip = s_dir->File("clip.mkv");
    ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "testsrc=s=96x64:r=25:d=2", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4", "-c:a",
                         "pcm_s16le", "-shortest", s_clip}));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static CString Clip() { return CString(s_clip.c_str()); }

  MediaModelServices services;
  static TempDir* s_dir;
  static std::string s_clip;
};
TempDir* MediaServicesTest::s_dir = nullptr;
std::string MediaServicesTest::s_clip;

TEST_F(MediaServicesTest, InformationOfAClip) {
  MediaProbe probe;
  ASSERT_TRUE(services.GetMediaInfo(Clip(), &probe));
  EXPECT_NEAR(static_cast<double>(probe.duration), 2000.0, 100.0);
  EXPECT_STREQ(probe.formatName.GetString(), "matroska,webm");
  ASSERT_EQ(probe.videos.size(), 1u);
  EXPECT_EQ(probe.videos[0].width, 96);
  EXPECT_EQ(probe.videos[0].height, 64);
  EXPECT_FLOAT_EQ(probe.videos[0].frameRate, 25.0f);
  ASSERT_EQ(probe.audios.size(), 1u);
  EXPECT_EQ(probe.audios[0].sampleRate, 44100);
  EXPECT_EQ(probe.audios[0].channels, 2);

  MediaProbe audio;
  ASSERT_TRUE(services.GetAudioInfo(Clip(), &audio));
  EXPECT_TRUE(audio.videos.empty());
  ASSERT_EQ(audio.audios.size(), 1u);
  EXPECT_EQ(audio.audios[0].sampleRate, 44100);
  EXPECT_EQ(audio.duration, probe.duration);
}

TEST_F(MediaServicesTest, MissingOrDamagedFilesGiveNoInformation) {
  const std::string damaged = s_dir->File("damaged.mp4");
  {
    std::ofstream out(damaged, std::ios::binary);
    out << "this is no media file at all, only some text in its place";
  }
  for (const std::string& path : {s_dir->File("missing.mp4"), damaged}) {
    SCOPED_TRACE(path);
    MediaProbe probe;
    probe.duration = 77;
    EXPECT_FALSE(services.GetMediaInfo(CString(path.c_str()), &probe));
    EXPECT_EQ(probe.duration, 77);  // untouched
    EXPECT_FALSE(services.GetAudioInfo(CString(path.c_str()), &probe));
    // A reader is made all the same; it yields no frames.
    ClipDecoderRef reader = services.CreateMediaReader(CString(path.c_str()), {});
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->IsRecording());
    EXPECT_EQ(BitmapPtr(reader->GetFrame(0)), nullptr);
  }
  EXPECT_EQ(services.LoadImageFile(CString(damaged.c_str())), nullptr);
}

TEST_F(MediaServicesTest, ReaderGivesFramesOfTheClipsSize) {
  ClipDecoderRef reader = services.CreateMediaReader(Clip(), {});
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(reader->IsRecording());
  BitmapPtr first(reader->GetFrame(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 96u);
  EXPECT_EQ(first->GetHeight(), 64u);
  EXPECT_GE(reader->Seek(1000), 0);
  BitmapPtr later(reader->GetFrame(0));
  ASSERT_NE(later, nullptr);
  int w = 0, h = 0;
  ASSERT_TRUE(services.GetImageSize(later.get(), &w, &h));
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);
  EXPECT_FALSE(services.GetImageSize(nullptr, &w, &h));

  BitmapPtr copy(services.CloneBitmap(later.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), later.get());
  EXPECT_EQ(copy->GetWidth(), 96u);
  Gdiplus::Color a, b;
  later->GetPixel(10, 10, &a);
  copy->GetPixel(10, 10, &b);
  EXPECT_EQ(a.GetValue(), b.GetValue());

  BitmapPtr thumbnail(services.MakeThumbnail(later.get(), 60, 40));
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->GetWidth(), 60u);
  EXPECT_EQ(thumbnail->GetHeight(), 40u);
  EXPECT_EQ(services.MakeThumbnail(nullptr, 60, 40), nullptr);
  EXPECT_EQ(services.MakeThumbnail(later.get(), 0, 40), nullptr);
  EXPECT_EQ(services.CloneBitmap(nullptr), nullptr);
  reader->Close();
  EXPECT_EQ(BitmapPtr(reader->GetFrame(0)), nullptr);
}

// The engine takes one picture per frame of the stream's rate: each is the picture the file shows
// at that frame's time, also where frames are missing (a variable rate) and where the picture
// starts later than the file (its sound first, the first picture standing until then).
TEST_F(MediaServicesTest, ReaderGivesThePictureOfEachFramesTime) {
  RampOptions gaps;
  gaps.frames = 50;
  gaps.extra = {"-vf", "select='not(between(n,10,19)+between(n,30,32))'", "-vsync", "vfr"};
  RampOptions late;
  late.frames = 30;
  // One key picture at the start: a seek into the file finds none at its target.
  RampOptions lateOneKey = late;
  lateOneKey.codec = {"-c:v", "libx264", "-qp", "0"};
  struct Case {
    const char* name;
    RampOptions ramp;
    std::vector<std::string> before;  // inputs before the ramp's
    double pictureFrom;               // the first picture's time, s
    std::vector<int> missing;         // frame numbers left out
    const char* soundCodec = "pcm_s16le";
  };
  std::vector<int> left;
  for (int n = 10; n <= 19; ++n) left.push_back(n);
  for (int n = 30; n <= 32; ++n) left.push_back(n);
  const Case cases[] = {
      {"gaps.mkv", gaps, {}, 0, left},
      {"late.mkv",
       late,
       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1.6", "-itsoffset", "0.4"},
       0.4,
       {}},
      // A transport stream keeps its clock's start (the sound's first time is not 0) and has no
      // index of its key pictures.
      {"late.ts",
       lateOneKey,
       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1.6", "-itsoffset", "0.4"},
       0.4,
       {},
       "mp2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = s_dir->File(c.name);
    if (!c.before.empty()) {
      // The ramp's input after the others.
      std::vector<std::string> words = c.before;
      const std::string graph = "nullsrc=s=64x48:r=25:d=" + std::to_string(c.ramp.frames / 25.0) +
                                ",format=yuv420p,geq=lum=40+4*N:cb=128:cr=128";
      for (const char* w : {"-f", "lavfi", "-i"}) words.push_back(w);
      words.push_back(graph);
      for (const char* w : {"-map", "1:v", "-map", "0:a", "-c:a", c.soundCodec}) words.push_back(w);
      words.insert(words.end(), c.ramp.codec.begin(), c.ramp.codec.end());
      words.push_back(path);
      ASSERT_TRUE(RunTool(words));
    } else {
      ASSERT_TRUE(MakeGreyRamp(path, c.ramp));
    }
    MediaProbe probe;
    ASSERT_TRUE(services.GetMediaInfo(CString(path.c_str()), &probe));
    ASSERT_EQ(probe.videos.size(), 1u);
    const double period = 1000.0 / probe.videos[0].frameRate;
    const int stream = probe.videos[0].streamIndex;
    // The picture shown at time t: the last frame that starts by then (the first before it).
    const auto shownAt = [&](double t) {
      int shown = 0;
      for (int n = 0; n < c.ramp.frames; ++n) {
        if (std::find(c.missing.begin(), c.missing.end(), n) != c.missing.end()) continue;
        if (c.pictureFrom * 1000 + n * 40.0 <= t + period / 2) shown = n;
      }
      return shown;
    };
    ClipDecoderRef reader = services.CreateMediaReader(CString(path.c_str()), {});
    ASSERT_NE(reader, nullptr);
    const double end = c.pictureFrom * 1000 + c.ramp.frames * 40.0;
    for (int64_t from : {int64_t{0}, int64_t{1000}}) {
      reader->Seek(from);
      for (int k = 0; static_cast<double>(from) + k * period < end - 2 * period; ++k) {
        BitmapPtr picture(reader->GetFrame(stream));
        ASSERT_NE(picture, nullptr) << "frame " << k << " after " << from << " ms";
        EXPECT_EQ(RampFrameNumber(picture.get()), shownAt(static_cast<double>(from) + k * period))
            << "frame " << k << " after " << from << " ms (" << period << " ms each)";
      }
    }
  }
}

// A clip's reader gives a file's pictures turned as the file shows them, except to a clip whose
// project recorded the stored picture's size where the shown one differs: that project was saved
// before pictures were turned, and its clip is given them as stored, as they were shown then. A
// turn that keeps the size cannot be told apart and is kept.
TEST_F(MediaServicesTest, ReaderGivesPicturesAsTheClipRecordedTheirSize) {
  using namespace quarters;
  const std::vector<uint32_t> stored = {kRed, kGreen, kBlue, kWhite}, quarterTurn = {kBlue, kRed, kWhite, kGreen},
                              halfTurn = {kWhite, kBlue, kGreen, kRed};
  struct Case {
    const char* file;
    int storedWidth, storedHeight;
    const char* rotate;
    RecordedPictureSize recorded;
    int width, height;  // the pictures given
    std::vector<uint32_t> quarters;
  };
  const Case cases[] = {
      {"phone.mov", 48, 32, "90", {}, 32, 48, quarterTurn},            // no size recorded
      {"phone.mov", 48, 32, "90", {32, 48}, 32, 48, quarterTurn},      // recorded as shown
      {"phone.mov", 48, 32, "90", {48, 32}, 48, 32, stored},           // recorded before the turn
      {"phone.mov", 48, 32, "90", {96, 64}, 32, 48, quarterTurn},      // another size
      {"upside down.mp4", 48, 32, "180", {48, 32}, 48, 32, halfTurn},  // the same size either way
      {"square.mov", 32, 32, "90", {32, 32}, 32, 32, quarterTurn},     // likewise
      {"plain.mp4", 48, 32, "", {48, 32}, 48, 32, stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " recorded " + std::to_string(c.recorded.width) + " x " +
                 std::to_string(c.recorded.height));
    const std::string path = s_dir->File(c.file);
    if (!std::ifstream(path).good()) {
      ASSERT_TRUE(MakeQuarters(path, c.storedWidth, c.storedHeight, c.rotate));
    }
    ClipDecoderRef reader = services.CreateMediaReader(CString(path.c_str()), c.recorded);
    ASSERT_NE(reader, nullptr);
    for (int64_t at : {0, 200}) {
      reader->Seek(at);
      BitmapPtr picture(reader->GetFrame(0));
      ASSERT_NE(picture, nullptr) << at;
      EXPECT_EQ(static_cast<int>(picture->GetWidth()), c.width) << at;
      EXPECT_EQ(static_cast<int>(picture->GetHeight()), c.height) << at;
      EXPECT_EQ(Quarters(picture.get()), c.quarters) << at;
    }
  }
}

// Without the external program in the tool folder there is no report: no information, and the
// frame's image file is gone.
TEST_F(MediaServicesTest, ToolMembersWithoutTheTool) {
  const CString empty(s_dir->path().c_str());
  MediaProbe probe;
  probe.duration = 77;
  EXPECT_FALSE(services.GetMediaInfoByTool(Clip(), empty, empty, &probe));
  EXPECT_FALSE(services.ConvertToMp3ByTool(Clip(), empty, empty, &probe));
  EXPECT_EQ(probe.duration, 77);
  const std::string image = s_dir->File("old_frame.jpg");
  { std::ofstream(image) << "old"; }
  services.ExtractFrameByTool(empty, Clip(), empty, CString(image.c_str()), 500);
  EXPECT_FALSE(std::ifstream(image).good());
}

// With the program folder's tool: the information of its report, and a frame written to the file.
TEST_F(MediaServicesTest, ToolMembersWithTheTool) {
  const CString tools(MONTARO_PROGRAM_DIR);
  TempDir temp;
  const CString tempFolder(temp.path().c_str());
  MediaProbe probe;
  ASSERT_TRUE(services.GetMediaInfoByTool(Clip(), tools, tempFolder, &probe));
  EXPECT_NEAR(static_cast<double>(probe.duration), 2000.0, 100.0);
  ASSERT_EQ(probe.videos.size(), 1u);
  EXPECT_EQ(probe.videos[0].width, 96);
  EXPECT_EQ(probe.videos[0].height, 64);
  EXPECT_EQ(probe.audios.size(), 1u);
  const std::string image = temp.File("frame.jpg");
  services.ExtractFrameByTool(tools, Clip(), tempFolder, CString(image.c_str()), 500);
  BitmapPtr frame(services.LoadImageFile(CString(image.c_str())));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 96u);
}

TEST_F(MediaServicesTest, PictureFilesLoad) {
  const std::string png = s_dir->File("picture.png");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "color=c=red:s=40x30:d=0.04", "-frames:v", "1", png}));
  BitmapPtr picture(services.LoadImageFile(CString(png.c_str())));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 40u);
  EXPECT_EQ(picture->GetHeight(), 30u);
  EXPECT_EQ(services.LoadImageFile(CString(s_dir->File("none.png").c_str())), nullptr);
}

// The properties box of a picture reads it as its clip does: a phone's upright photo (stored lying
// down, with its orientation entry) is as wide and as high as it is shown, and a WebP photo, which
// the picture codecs do not read, has its size.
TEST_F(MediaServicesTest, ThePropertiesOfAPhotoGiveItsShownSize) {
  const std::string stored = s_dir->File("stored photo.jpg"), webp = s_dir->File("photo.webp");
  ASSERT_TRUE(
      RunTool({"-f", "lavfi", "-i", "color=c=red:s=96x64:d=0.04", "-frames:v", "1", "-pix_fmt", "yuvj420p", stored}));
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "color=c=red:s=96x64:d=0.04", "-frames:v", "1", "-c:v", "libwebp", webp}));
  const std::string phone = s_dir->File("phone photo.jpg");
  {
    std::ifstream in(stored, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(phone, std::ios::binary) << exifphoto::JpegWithOrientation(bytes, 6, true);
  }
  const struct {
    std::string path;
    const char* width;
    const char* height;
    const char* bits;
  } cases[] = {{phone, "Width: 64", "Height: 96", "PixFormat: 24"}, {webp, "Width: 96", "Height: 64", "PixFormat: 32"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TipBoxContent box;
    CQorEditorApp::BuildMediaProperties(CString(c.path.c_str()), &box);
    ASSERT_EQ(box.lines.GetSize(), 6);
    EXPECT_EQ(std::string(box.lines[3]), c.width);
    EXPECT_EQ(std::string(box.lines[4]), c.height);
    EXPECT_EQ(std::string(box.lines[5]), c.bits);
  }
}

TEST_F(MediaServicesTest, EditorServicesAreTheMediaOnes) {
  EXPECT_NE(dynamic_cast<MediaModelServices*>(EditorModelServices()), nullptr);
  // Effect defaults come from the editor's video effects; the same block each time.
  bool any = false;
  for (int id = 0; id < 64; ++id) {
    std::vector<uint8_t> block = services.CreateDefaultEffectParams(id);
    EXPECT_EQ(block, services.CreateDefaultEffectParams(id));
    any = any || !block.empty();
  }
  EXPECT_TRUE(any);
}

// A project manager that reads its media through the editor's services places the clip on its
// video track with the clip's length, its decoder and its pictures.
TEST_F(MediaServicesTest, ClipAddedToAVideoTrack) {
  SetGdiplusModelDeleters();
  CQorProjManager manager;
  manager.SetServices(EditorModelServices());
  manager.SetMessageSender([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  manager.projectFolder = CString(s_dir->path().c_str());
  manager.decoderTempFolder = CString(s_dir->path().c_str());
  manager.CreateDefaultProject();
  manager.currentTrack = 0;
  manager.position = 0;
  manager.ImportMediaFile(1, Clip());
  const ClipRecord* clip = manager.GetClip(0, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->mediaKind, kMediaVideo);
  EXPECT_NEAR(static_cast<double>(clip->sourceLength), 2000.0, 100.0);
  EXPECT_GT(clip->timelineLength, 0);
  EXPECT_STREQ(clip->sourcePath, s_clip.c_str());
  EXPECT_NE(clip->decoder, nullptr);
  ASSERT_NE(clip->frameImage, nullptr);
  ASSERT_NE(clip->thumbnail, nullptr);
  int w = 0, h = 0;
  ASSERT_TRUE(EditorModelServices()->GetImageSize(clip->thumbnail.get(), &w, &h));
  EXPECT_EQ(w, 60);
  EXPECT_GT(manager.GetCurrentProject()->duration, 0);
  manager.ClearProject();
}

}  // namespace
