// Bad input through the real editor: media that are empty, cut short, noise under a media name,
// pictures whose header claims a giant size and a video whose sound is damaged, imported beside
// good clips; project files that lie about their numbers or hold odd text; and a project whose
// media went away between a save and the next start. The editor says what it could not take,
// never crashes or hangs, leaves the work that is open as it was, and still exports the good clips
// right.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/HulTimeline/RecordLayouts.h"
#include "tests/EndToEnd/kit/BadMedia.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/ProcessReads.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlue = 0x2060C0, kRed = 0xC02020, kGreen = 0x30A040;

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The file is in the clip bin as a file that can be used (not kept there as missing).
bool InBin(e2e::Editor& editor, const std::string& path) {
  return editor.OnUi([&] {
    CDataManDlg* host = editor.Main().m_children ? editor.Main().m_children->TaskPanelHost() : nullptr;
    CClipBinDlg* bin = host && host->m_pPanels ? host->m_pPanels->m_dlgClipBin.get() : nullptr;
    for (INT_PTR i = 0; bin && i < bin->m_arrPaths.GetSize(); ++i)
      if (std::string(bin->m_arrPaths[i]) == path) return !bin->IsMissing(static_cast<int>(i));
    return false;
  });
}

int BinIndex(e2e::Editor& editor, const std::string& path) {
  const std::vector<std::string> bin = editor.ClipBinFiles();
  const auto at = std::find(bin.begin(), bin.end(), path);
  return at == bin.end() ? -1 : static_cast<int>(at - bin.begin());
}

// Imports the files through the clip bin and waits for the end of the loading; the text of the box
// that tells what could not be read (empty when none came).
std::string ImportSaying(e2e::Editor& editor, const std::vector<std::string>& paths) {
  editor.StartImportIntoClipBin(paths);
  editor.WaitClipBinLoaded();
  // The box comes as the loading ends.
  const e2e::Box box = editor.WaitForBox(std::chrono::seconds(30));
  if (!box.hwnd) return "";
  editor.Answer(box, true);
  return box.Text();
}

// Plays the project from its start until the play ends; whether it ended.
bool PlayThrough(e2e::Editor& editor) {
  editor.PlayFromStart();
  bool started = false;
  return e2e::WaitFor(
      [&] {
        const e2e::PreviewLook look = editor.LookAtPreview();
        started = started || look.playing;
        return started && !look.playing;
      },
      e2e::kLongLimit, e2e::kUiLookPace);
}

uint32_t MiddleColour(const std::string& file, double seconds) {
  const RgbPicture p = ReadPictureAt(file, seconds);
  if (p.empty()) return 0xFFFFFFFF;
  return p.Mean(p.width / 4, p.height / 4, 3 * p.width / 4, 3 * p.height / 4);
}

// ---- Damaged media ----

TEST(EndToEndBadMedia, DamagedFilesAreRefusedWithAMessageAndTheGoodClipsStillExport) {
  e2e::MediaMaker maker(UserFiles());
  // The good clips have names of odd text: an apostrophe, per cent signs, a shell's signs, letters
  // that are not English. (Double quotes stay out: the file dialog takes several names in them.)
  const std::string made = maker.Video("good clip.mp4", e2e::VideoSpec{.seconds = 2, .colour = "0x2060C0"});
  ASSERT_FALSE(made.empty()) << maker.LastLog();
  const std::string video = UserFiles() + "/good clip 100% $(ls) ; it's grün.mp4";
  fs::copy_file(made, video, fs::copy_options::overwrite_existing);
  const std::string madePicture = maker.Png("good picture.png", 320, 240, "0x30A040");
  ASSERT_FALSE(madePicture.empty()) << maker.LastLog();
  const std::string picture = UserFiles() + "/%s%n %d picture `x` & ünïcode.png";
  fs::copy_file(madePicture, picture, fs::copy_options::overwrite_existing);
  const std::string jpeg = maker.Jpeg("good photo.jpg", 320, 240, "0x30A040");
  ASSERT_FALSE(jpeg.empty()) << maker.LastLog();
  const std::string mp3 = maker.Mp3("good music.mp3", 2);
  ASSERT_FALSE(mp3.empty()) << maker.LastLog();
  const std::string badSound = maker.VideoWithDamagedSound("damaged sound.mp4", 2, 320, 240, "0xC02020");
  ASSERT_FALSE(badSound.empty()) << maker.LastLog();

  const std::string f = UserFiles() + "/";
  const struct {
    std::string path;
    bool taken;  // the bin takes it (else the box names it)
  } cases[] = {
      {e2e::EmptyFile(f + "empty.mp4"), false},
      {e2e::CutCopy(made, f + "cut clip.mp4"), false},  // its index was at the end
      {e2e::CutCopy(mp3, f + "cut music.mp3"), true},   // the first second plays
      {e2e::CutCopy(madePicture, f + "cut picture.png"), false},
      {e2e::NoiseFile(f + "noise.mp4", 50000), false},
      {e2e::NoiseFile(f + "noise.avi", 50000), false},
      {e2e::NoiseFile(f + "noise.mp3", 50000), false},
      {e2e::NoiseFile(f + "noise.wav", 50000), false},
      {e2e::NoiseFile(f + "noise.png", 50000), false},
      {e2e::NoiseFile(f + "noise.jpg", 50000), false},
      {e2e::PngClaiming(madePicture, f + "giant.png", 1000000, 1000000), false},
      {e2e::JpegClaiming(jpeg, f + "giant.jpg", 65000, 65000), false},
      {badSound, true},
  };
  std::vector<std::string> paths{video};
  for (const auto& c : cases) {
    ASSERT_FALSE(c.path.empty());
    paths.push_back(c.path);
  }
  paths.push_back(picture);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const std::string said = ImportSaying(editor, paths);
  ASSERT_TRUE(editor.Running());
  EXPECT_TRUE(InBin(editor, video));
  EXPECT_TRUE(InBin(editor, picture));
  for (const auto& c : cases) {
    const std::string name = fs::path(c.path).filename().string();
    EXPECT_EQ(InBin(editor, c.path), c.taken) << name;
    EXPECT_EQ(Has(said, name), !c.taken) << name << " / the box said: " << said;
  }

  // The good clips and the video with damaged sound go on the video track back to back; the cut
  // MP3 goes on the sound track.
  int added = 0;
  for (const std::string& clip : {video, badSound, picture}) {
    if (added++ > 0) editor.MenuCommand(ID_GOTO_END);
    editor.AddToTimeline(BinIndex(editor, clip));
  }
  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(BinIndex(editor, f + "cut music.mp3"));
  ASSERT_TRUE(editor.Running());
  const int64_t duration = editor.ProjectDuration();
  EXPECT_NEAR(static_cast<double>(duration), 9000.0, 200.0);  // 2 s, 2 s and a picture's 5 s

  EXPECT_TRUE(PlayThrough(editor)) << "The preview did not play to its end";
  ASSERT_TRUE(editor.Running());

  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "after bad media"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts facts = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(facts.opened);
  EXPECT_NEAR(facts.duration, duration / 1000.0, 0.4);
  EXPECT_LE(ColourDistance(MiddleColour(out.outputPath, 1.0), kBlue), 30);
  EXPECT_LE(ColourDistance(MiddleColour(out.outputPath, 3.0), kRed), 30);
  EXPECT_LE(ColourDistance(MiddleColour(out.outputPath, 6.0), kGreen), 30);
  const PcmSound sound = ReadSound(out.outputPath);
  EXPECT_GT(sound.Rms(0.3, 1.7), 0.05) << "the good clip's sound is missing";
  editor.SavePicture(editor.MainWindow(), "bad-media.png");
}

// Whether the first clip of the first video track holds its first picture: the picture the clip
// shows on the timeline and in the preview until it plays.
bool FirstVideoClipHasPicture(e2e::Editor& editor) {
  return editor.OnUi([&] {
    CQorProjManager& manager = editor.Main().m_projManager;
    const ProjectRecord* project = manager.GetCurrentProject();
    for (size_t t = 0; project && t < project->tracks.size(); ++t) {
      if (project->tracks[t].kind != kTrackVideo) continue;
      const ClipRecord* clip = manager.GetClip(static_cast<int>(t), 0);
      return clip && (clip->frameImage || clip->thumbnail);
    }
    return false;
  });
}

// A ten-minute recording whose pictures never decode (damaged: its picture bytes gone, its streams,
// times and index whole). The clip bin refuses it with the words it has for any file it cannot
// read; from the media library, which takes any file, it goes onto the timeline as a clip whose
// picture cannot be read (none on the clip, the preview black) with its sound beside it. Neither
// step reads the file through for the picture that never comes, where each look for it read the
// whole file: each reads less than half of it (counted in the bytes the editor's process reads;
// the timeline looks for the picture twice).
TEST(EndToEndBadMedia, AVideoWhosePicturesNeverDecodeIsReadOnlyInPartAndPlacedWithoutPicture) {
  e2e::MediaMaker maker(UserFiles() + "/made");
  constexpr double kSeconds = 600;
  const std::string whole = maker.Video("recording.avi", e2e::VideoSpec{.seconds = kSeconds,
                                                                        .width = 128,
                                                                        .height = 96,
                                                                        .videoCodec = "mpeg4",
                                                                        .audioCodec = "pcm_u8",
                                                                        .moving = true});
  ASSERT_FALSE(whole.empty()) << maker.LastLog();
  const std::string folder = UserFiles() + "/recordings";
  fs::create_directories(folder);
  const std::string file = e2e::BlankPicturesCopy(whole, folder + "/damaged recording.avi");
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(ReadMediaFacts(file).videoFrames, 0) << "a picture of the damaged file decodes";
  const int64_t size = static_cast<int64_t>(fs::file_size(file));

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  int64_t before = BytesReadSoFar();
  ASSERT_GE(before, 0);
  EXPECT_EQ(ImportSaying(editor, {file}), "The file cannot be read and is not added: " + file);
  const int64_t readByBin = BytesReadSoFar() - before;
  EXPECT_TRUE(editor.ClipBinFiles().empty()) << "the bin took the file in";
  EXPECT_LT(readByBin, size / 2) << "the clip bin read " << readByBin << " bytes of " << size;

  editor.NewMediaLibraryFolder();
  EXPECT_EQ(editor.ImportListedIntoMediaLibrary(folder), std::vector<std::string>{"damaged recording.avi"});
  editor.SelectTrack(kTrackVideo);
  before = BytesReadSoFar();
  editor.AddToTimelineFromMediaLibrary(file);
  const int64_t readByTimeline = BytesReadSoFar() - before;
  ASSERT_TRUE(editor.Running());
  EXPECT_EQ(editor.ShowingBox().hwnd, nullptr) << "the timeline said: " << editor.ShowingBox().Text();
  EXPECT_LT(readByTimeline, size / 2) << "the timeline read " << readByTimeline << " bytes of " << size;

  const std::vector<e2e::TimelineTrack> timeline = editor.Timeline();
  const std::vector<e2e::TimelineClip> videos = ClipsOn(timeline, kTrackVideo), sounds = ClipsOn(timeline, kTrackAudio);
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0].path, file);
  EXPECT_NEAR(static_cast<double>(videos[0].length), kSeconds * 1000, 200.0);
  EXPECT_FALSE(FirstVideoClipHasPicture(editor));
  ASSERT_EQ(sounds.size(), 1u) << "the file's sound was not placed";
  EXPECT_NEAR(static_cast<double>(sounds[0].length), kSeconds * 1000, 200.0);
  int w = 0, h = 0;
  const std::vector<uint32_t> preview = editor.PreviewVideoPixels(&w, &h);
  int litWidth = 0, litHeight = 0;
  ASSERT_FALSE(preview.empty());
  e2e::LitPart(preview, w, h, &litWidth, &litHeight);
  EXPECT_EQ(litWidth * litHeight, 0) << "the preview shows a picture of the clip";
  editor.SavePicture(editor.MainWindow(), "damaged recording placed.png");
}

// ---- Damaged project files ----

// A saved project's bytes with a change made at an offset.
struct Patch {
  const char* what;
  size_t offset;
  std::vector<unsigned char> bytes;
  bool opens;  // the editor opens it (else it says it is damaged)
};

std::vector<unsigned char> Int64(int64_t v) {
  std::vector<unsigned char> b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}
std::vector<unsigned char> Int32(int32_t v) {
  std::vector<unsigned char> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
std::vector<unsigned char> Float(float v) {
  std::vector<unsigned char> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
std::vector<unsigned char> Text(const std::string& text, size_t size) {
  std::vector<unsigned char> b(size, 0);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), size)), b.begin());
  return b;
}

TEST(EndToEndBadProjects, ProjectFilesWithWrongNumbersOrOddTextNeitherCrashNorLoseTheOpenProject) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildBasicProject(editor, media, false);
  const std::string said = editor.SaveProject();
  ASSERT_TRUE(Has(said, "Saved")) << said;
  const std::string project = editor.ProjectFile();
  const std::vector<e2e::TimelineTrack> timeline = editor.Timeline();
  ASSERT_GE(timeline.size(), 2u);
  ASSERT_EQ(timeline[0].kind, kTrackVideo);
  std::vector<unsigned char> saved;
  {
    std::ifstream in(project, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The first project record, its first track (the video track) and that track's first clip.
  const size_t projectAt = ProjectListLayout::kSize, trackAt = projectAt + ProjectRecordLayout::kSize,
               clipAt = trackAt + TrackRecordLayout::kSize;
  ASSERT_GT(saved.size(), clipAt + ClipRecordLayout::kSize);
  const std::string nowhere = UserFiles() + "/gone away/holiday clip.mp4";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Patch patches[] = {
      {"a negative clip length", clipAt + ClipRecordLayout::timelineLength, Int64(-5000), false},
      {"a clip starting before zero", clipAt + ClipRecordLayout::start, Int64(-1), false},
      {"a clip billions of years long", clipAt + ClipRecordLayout::sourceLength, Int64(INT64_MAX), false},
      {"a huge clip count", trackAt + TrackRecordLayout::clipCount, Int32(0x7FFFFFFF), false},
      {"a negative clip count", trackAt + TrackRecordLayout::clipCount, Int32(-3), false},
      {"a negative track count", projectAt + ProjectRecordLayout::trackCount, {0xF0}, false},
      {"a negative project count", ProjectListLayout::projectCount, {0x80}, false},
      {"no projects", ProjectListLayout::projectCount, {0}, false},
      {"a media path that leads nowhere", clipAt + ClipRecordLayout::sourcePath,
       Text(nowhere, ClipRecordLayout::kSourcePathSize), true},
      {"a media path without its end", clipAt + ClipRecordLayout::sourcePath,
       std::vector<unsigned char>(ClipRecordLayout::kSourcePathSize, 0xE9), true},
      {"a track name of odd bytes", trackAt + TrackRecordLayout::trackName,
       std::vector<unsigned char>(TrackRecordLayout::kTrackNameSize, 0xFF), true},
      {"a picture of no size", projectAt + ProjectRecordLayout::videoInfo + VideoStreamInfoLayout::width, Int32(0),
       true},
      {"a giant picture", projectAt + ProjectRecordLayout::videoInfo + VideoStreamInfoLayout::width, Int32(0x7FFFFFFF),
       true},
      {"a frame rate that is no number", projectAt + ProjectRecordLayout::videoInfo + VideoStreamInfoLayout::frameRate,
       Float(nan), true},
      {"a negative frame rate", projectAt + ProjectRecordLayout::videoInfo + VideoStreamInfoLayout::frameRate,
       Float(-25), true},
      {"a media kind unheard of", clipAt + ClipRecordLayout::mediaKind, {77}, true},
  };

  const auto clips = [&] { return editor.ClipPlaces(); };
  const auto before = clips();
  int n = 0;
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    const std::string path = UserFiles() + "/patched " + std::to_string(n++) + kProjectFileExtension;
    std::vector<unsigned char> bytes = saved;
    std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p.offset));
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!p.opens) {
      const std::string refused = editor.OpenProjectRefused(path);
      EXPECT_TRUE(Has(refused, "could not be opened")) << refused;
      EXPECT_EQ(editor.ProjectFile(), project);
      EXPECT_EQ(clips(), before);
      continue;
    }
    editor.OpenProject(path);
    ASSERT_TRUE(editor.Running());
    const e2e::Box box = editor.ShowingBox();
    if (box.hwnd) editor.Answer(box, true);
    EXPECT_EQ(editor.ProjectFile(), path) << box.Text();
    // The project plays and exports without a crash or a hang: what the file still holds is used.
    EXPECT_TRUE(PlayThrough(editor)) << "The preview did not play to its end";
    const e2e::ExportResult out =
        editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "patched " + std::to_string(n)});
    ASSERT_TRUE(editor.Running());
    if (out.Made()) {
      const MediaFacts facts = ReadMediaFacts(out.outputPath);
      EXPECT_TRUE(facts.opened && facts.hasVideo) << out.outputPath;
    } else {
      EXPECT_FALSE(out.status.empty()) << "The export failed without a word";
    }
    // Back to the project as it was saved.
    editor.OpenProject(project);
    ASSERT_EQ(editor.ProjectFile(), project);
    ASSERT_EQ(clips(), before);
  }
}

// ---- Media gone between save and reopen ----

TEST(EndToEndBadProjects, MediaMovedDeletedOrSpoiledAfterTheSaveLeaveAGapAndTheRestExports) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  const std::string shortClip = maker.Video("short clip.mp4", e2e::VideoSpec{.seconds = 0.4, .colour = "0xC02020"});
  ASSERT_FALSE(shortClip.empty()) << maker.LastLog();
  const std::string kept = UserFiles() + "/kept video.mp4";
  fs::copy_file(media.video, kept, fs::copy_options::overwrite_existing);
  std::string project;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    const std::string said = editor.SaveProject();
    ASSERT_TRUE(Has(said, "Saved")) << said;
    project = editor.ProjectFile();
  }
  // The MP3 is deleted; what became of the video differs from case to case.
  fs::remove(media.mp3);
  const struct {
    const char* what;
    std::function<void()> spoil;
    bool inBin;  // the clip bin still shows the video
    bool pictureGone = false;
  } cases[] = {
      {"moved to another folder",
       [&] {
         fs::create_directories(UserFiles() + "/elsewhere");
         fs::rename(media.video, UserFiles() + "/elsewhere/holiday clip.mp4");
       },
       false},
      {"overwritten by noise", [&] { e2e::NoiseFile(media.video, 40000); }, false},
      {"cut short by a broken copy", [&] { e2e::CutCopy(kept, media.video, 0.5); }, false},
      {"replaced by a clip shorter than its part",
       [&] { fs::copy_file(shortClip, media.video, fs::copy_options::overwrite_existing); }, true},
      {"kept, while the picture is deleted", [&] { fs::rename(media.picture, UserFiles() + "/gone picture.png"); },
       true, true},
  };
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove(media.video, ec);
    fs::copy_file(kept, media.video);
    if (!fs::exists(media.picture)) fs::rename(UserFiles() + "/gone picture.png", media.picture);
    c.spoil();
    editor.OpenProject(project);
    ASSERT_TRUE(editor.Running());
    // The open names what cannot be read (the clip bin keeps those files, shown as missing); the
    // MP3 is gone in every case, so the box comes, once the open has read the project.
    const std::string said = editor.AnswerBox();
    EXPECT_TRUE(Has(said, "cannot be read now") && Has(said, media.mp3)) << said;
    ASSERT_EQ(editor.ProjectFile(), project);
    // The timeline keeps the clips where they were (the user can put the files back).
    const std::vector<e2e::TimelineTrack> timeline = editor.Timeline();
    ASSERT_GE(timeline.size(), 2u);
    ASSERT_EQ(timeline[0].clips.size(), 2u);
    EXPECT_EQ(timeline[0].clips[0].path, media.video);
    EXPECT_EQ(editor.ProjectDuration(), 7000);
    // The clip bin offers none of what is gone or cannot be read.
    EXPECT_EQ(InBin(editor, media.video), c.inBin);
    EXPECT_FALSE(InBin(editor, media.mp3));
    EXPECT_EQ(InBin(editor, media.picture), !c.pictureGone);

    EXPECT_TRUE(PlayThrough(editor)) << "The preview did not play to its end";
    const e2e::ExportResult out =
        editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "spoilt media " + std::to_string(n++)});
    ASSERT_TRUE(editor.Running());
    ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    const MediaFacts facts = ReadMediaFacts(out.outputPath);
    ASSERT_TRUE(facts.opened);
    EXPECT_NEAR(facts.duration, 7.0, 0.4);
    // What is still there shows where it was.
    if (c.pictureGone)
      EXPECT_LE(ColourDistance(MiddleColour(out.outputPath, 1.0), e2e::kVideoColour), 30);
    else
      EXPECT_LE(ColourDistance(MiddleColour(out.outputPath, 4.0), e2e::kPictureColour), 30);
  }
  editor.SavePicture(editor.MainWindow(), "spoilt-media.png");
}

// ---- Odd output names ----

// Names typed into the wizard's name field that are no plain file name: a folder that does not
// exist, and signs other systems forbid. The export either makes the file where the name says or
// fails with a word on the page; it never says it made a file that is not there.
TEST(EndToEndBadOutputNames, AnOutputNameOfOddTextMakesTheFileOrSaysWhyNot) {
  e2e::MediaMaker maker(UserFiles());
  const std::string video = maker.Video("short.mp4", e2e::VideoSpec{.seconds = 1, .width = 160, .height = 120});
  ASSERT_FALSE(video.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({video});
  editor.AddToTimeline(0);
  for (const char* name : {"no such folder/clip", "clip: * ? | < > 100% $(ls)", " ", "..."}) {
    SCOPED_TRACE(name);
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = name});
    ASSERT_TRUE(editor.Running());
    std::error_code ec;
    if (out.offeredToPlay) {
      EXPECT_TRUE(fs::is_regular_file(out.outputPath, ec)) << out.outputPath << ": " << out.boxText;
      const MediaFacts facts = ReadMediaFacts(out.outputPath);
      EXPECT_TRUE(facts.opened && facts.hasVideo) << out.outputPath;
    } else {
      EXPECT_FALSE(out.status.empty()) << "The export ended without a word";
    }
  }
}

}  // namespace
