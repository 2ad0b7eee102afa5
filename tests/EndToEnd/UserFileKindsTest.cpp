// The files a user owns, brought in through the real editor as what they hold, whatever their
// names: photos in any picture format or spelling of their extension become stills of the default
// length (in the bin, its preview, the timeline, the preview and the export); sound alone in any
// container becomes a sound clip of its length whose sound the export and Export audio hold; an
// MP3's cover picture is no picture of the project; and a bin whose project folder cannot be
// written says so and keeps its items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReUse/HulTimeline/ProjectRecords.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"

namespace {

namespace fs = std::filesystem;
using e2e::ClipsOn;
using e2e::ShareNear;

constexpr int64_t kStillMs = 5000;  // the length every picture gets on the timeline
constexpr uint32_t kPhotoColour = 0xE02020;

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ShowsColour(HWND window, uint32_t colour) {
  int width = 0, height = 0;
  return ShareNear(user::TestDriver::ReadPixels(window, true, &width, &height), colour) > 0.2;
}

// ---- Photos ----

struct StillCase {
  const char* name;
  std::vector<std::string> codec;  // the output options that make the file
};

std::vector<StillCase> Stills() {
  return {
      {"photo.jpeg", {"-pix_fmt", "yuvj420p"}},  // the name most cameras and phones write
      {"PHOTO2.JPG", {"-pix_fmt", "yuvj420p"}},
      {"photo.webp", {"-c:v", "libwebp"}},
      {"scan.tif", {}},
      {"drawing.png", {}},
  };
}

class EndToEndUserFileKindsStill : public ::testing::TestWithParam<size_t> {};

TEST_P(EndToEndUserFileKindsStill, APhotoIsAStillOfTheDefaultLengthInTheBinThePreviewAndTheExport) {
  const StillCase still = Stills()[GetParam()];
  e2e::MediaMaker maker(UserFiles());
  const std::string file = maker.Still(still.name, 160, 120, "0xE02020", still.codec);
  ASSERT_FALSE(file.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the photo was refused";
  EXPECT_GT(editor.ClipBinPicture(0).cx, 0) << "the bin shows no picture of the photo";

  // The bin's preview plays the photo as a still of the default length, showing it.
  bool previewShowed = false;
  const e2e::BinPreview preview = editor.PreviewInClipBin(0, [&](HWND play) {
    previewShowed = e2e::WaitFor([&] { return ShowsColour(play, kPhotoColour); }, e2e::kStepLimit, e2e::kUiLookPace);
  });
  ASSERT_TRUE(preview.shown);
  const std::vector<e2e::TimelineClip> previewed = ClipsOn(preview.tracks, kTrackVideo);
  ASSERT_EQ(previewed.size(), 1u) << "the preview has no picture of the photo";
  EXPECT_EQ(previewed[0].mediaKind, kMediaImage) << "the preview plays the photo as a video";
  EXPECT_EQ(previewed[0].length, kStillMs);
  EXPECT_TRUE(previewShowed) << "the preview does not show the photo";

  // On the timeline: a still of the default length.
  editor.SelectTrack(kTrackVideo);
  editor.AddToTimeline(0);
  const std::vector<e2e::TimelineClip> clips = ClipsOn(editor.Timeline(), kTrackVideo);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].mediaKind, kMediaImage) << "the photo became a video clip";
  EXPECT_EQ(clips[0].length, kStillMs);
  EXPECT_EQ(editor.ProjectDuration(), kStillMs);

  // The preview shows it within the still, and the export holds it for the still's length.
  editor.SetPlayPosition(kStillMs / 2);
  EXPECT_TRUE(e2e::WaitFor([&] { return ShareNear(editor.PreviewPixels(), kPhotoColour) > 0.2; }, e2e::kStepLimit,
                           e2e::kUiLookPace))
      << "the preview does not show the photo";
  const std::string name = fs::path(file).stem().string();
  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = name + " export"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts facts = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(facts.opened);
  EXPECT_NEAR(facts.duration, kStillMs / 1000.0, 0.25);
  for (const double at : {0.5, 2.5, 4.5}) {
    const RgbPicture frame = ReadPictureAt(out.outputPath, at);
    ASSERT_FALSE(frame.empty()) << at;
    EXPECT_LE(ColourDistance(frame.Mean(frame.width / 4, frame.height / 4, 3 * frame.width / 4, 3 * frame.height / 4),
                             kPhotoColour),
              40)
        << "the export does not show the photo at " << at << " s";
  }
  editor.SavePicture(editor.MainWindow(), "still " + name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndUserFileKindsStill, ::testing::Range<size_t>(0, Stills().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (char c : std::string(Stills()[info.param].name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// ---- Sound alone ----

struct SoundCase {
  const char* name;
  std::vector<std::string> codec;
};

std::vector<SoundCase> Sounds() {
  return {
      {"song.m4a", {"-c:a", "aac"}},      {"song.flac", {"-c:a", "flac"}},     {"song.ogg", {"-c:a", "libvorbis"}},
      {"song.opus", {"-c:a", "libopus"}}, {"sound only.mp4", {"-c:a", "aac"}},  // a recorder's file with its picture
                                                                                // left out
  };
}

constexpr double kSoundSeconds = 2;
constexpr int kSoundHz = 660;

// The sound of a file is the tone over the clip's span: at the source's level, with no dropout.
void ExpectToneOver(const std::string& path, double from, double to, double sourceRms) {
  const PcmSound sound = ReadSound(path);
  ASSERT_GT(sound.sampleRate, 0) << path << " holds no sound";
  EXPECT_NEAR(sound.Rms(from + 0.1, to - 0.1), sourceRms, 0.2 * sourceRms) << path << ": the sound is not the tone";
  EXPECT_LT(sound.LongestQuiet(0.01f, from + 0.1, to - 0.1), 0.02) << path << ": the tone drops out";
}

class EndToEndUserFileKindsSound : public ::testing::TestWithParam<size_t> {};

TEST_P(EndToEndUserFileKindsSound, SoundAloneIsASoundClipOfItsLengthHeardInTheExports) {
  const SoundCase sound = Sounds()[GetParam()];
  e2e::MediaMaker maker(UserFiles());
  const std::string file = maker.Sound(sound.name, kSoundSeconds, kSoundHz, sound.codec);
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const MediaFacts made = ReadMediaFacts(file);
  ASSERT_TRUE(made.hasAudio && !made.hasVideo) << "the file is not sound alone";
  const double length = std::max(made.duration, made.AudioSeconds());
  const PcmSound source = ReadSound(file);
  const double sourceRms = source.Rms(0.1, source.Seconds() - 0.1);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the sound file was refused";
  EXPECT_GT(editor.ClipBinPicture(0).cx, 0) << "the bin shows no picture for the sound";
  // The bin's preview plays it as sound.
  const e2e::BinPreview preview = editor.PreviewInClipBin(0);
  ASSERT_TRUE(preview.shown);
  EXPECT_TRUE(ClipsOn(preview.tracks, kTrackVideo).empty());
  EXPECT_EQ(ClipsOn(preview.tracks, kTrackAudio).size(), 1u);

  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(0);
  EXPECT_TRUE(ClipsOn(editor.Timeline(), kTrackVideo).empty());
  const std::vector<e2e::TimelineClip> clips = ClipsOn(editor.Timeline(), kTrackAudio);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].mediaKind, kMediaAudio);
  EXPECT_NEAR(static_cast<double>(clips[0].length), length * 1000, 60.0) << "the clip is not the sound's length";
  const double clipSeconds = clips[0].length / 1000.0;

  const std::string name = fs::path(file).stem().string() + " " + fs::path(file).extension().string().substr(1);
  const std::string wav = UserFiles() + "/" + name + " audio.wav";
  EXPECT_EQ(editor.ExportAudio(wav), "");
  ExpectToneOver(wav, 0, clipSeconds, sourceRms);
  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = name + " export"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  ExpectToneOver(out.outputPath, 0, clipSeconds, sourceRms);
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndUserFileKindsSound, ::testing::Range<size_t>(0, Sounds().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (char c : std::string(Sounds()[info.param].name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// An MP3 with its cover picture, as music shops and CD rippers write them: the bin, its preview
// and the timeline take its sound only; the cover is no picture clip.
TEST(EndToEndUserFileKinds, AnMp3sCoverPictureIsNoPictureOfTheProject) {
  e2e::MediaMaker maker(UserFiles());
  const std::string file = maker.Mp3WithCover("with cover.mp3", kSoundSeconds, kSoundHz, "0x20E020");
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  ASSERT_EQ(ProbeWithLibav(file).size(), 2u) << "the file was made without its cover";
  const PcmSound source = ReadSound(file);
  const double sourceRms = source.Rms(0.1, source.Seconds() - 0.1);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file});
  const e2e::BinPreview preview = editor.PreviewInClipBin(0);
  ASSERT_TRUE(preview.shown);
  EXPECT_TRUE(ClipsOn(preview.tracks, kTrackVideo).empty()) << "the preview places the cover as a picture";
  ASSERT_EQ(ClipsOn(preview.tracks, kTrackAudio).size(), 1u);
  EXPECT_NEAR(static_cast<double>(preview.duration), kSoundSeconds * 1000, 100.0);

  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(0);
  EXPECT_TRUE(ClipsOn(editor.Timeline(), kTrackVideo).empty()) << "the cover became a picture clip";
  const std::vector<e2e::TimelineClip> clips = ClipsOn(editor.Timeline(), kTrackAudio);
  ASSERT_EQ(clips.size(), 1u);
  const std::string wav = UserFiles() + "/with cover audio.wav";
  EXPECT_EQ(editor.ExportAudio(wav), "");
  ExpectToneOver(wav, 0, clips[0].length / 1000.0, sourceRms);
}

// ---- The bin's item file ----

// A project whose folder and files cannot be written (copied from a disc, a share mounted
// read-only): the bin says its items could not be saved, at an import and at a removal, and keeps
// them as the user left them.
TEST(EndToEndUserFileKinds, ABinThatCannotSaveItsItemsSaysSoAndKeepsThem) {
  e2e::MediaMaker maker(UserFiles());
  const std::string first = maker.Still("first.png", 160, 120, "0xE02020");
  const std::string second = maker.Wav("second.wav", 1);
  ASSERT_FALSE(first.empty() || second.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({first});
  const std::string said = editor.SaveProject();
  EXPECT_NE(said.find("Saved"), std::string::npos) << said;
  const fs::path project = editor.ProjectFile();
  const fs::path itemFile = fs::path(project).replace_extension(".clx");
  ASSERT_TRUE(fs::exists(itemFile));
  const std::string kept = ReadAll(itemFile);

  // The folder and every file in it read-only, as a read-only disc gives them.
  const fs::path folder = project.parent_path();
  const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms enterable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) fs::permissions(entry.path(), readable);
  fs::permissions(folder, readable | enterable);
  struct WritableAgain {
    fs::path folder;
    ~WritableAgain() {
      std::error_code ec;
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
      for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
  } writableAgain{folder};
  const auto saysNotSaved = [&](const e2e::Box& box) {
    const std::string text = box.Text();
    return text.find("The clip bin could not be saved") != std::string::npos &&
           text.find(itemFile.filename().string()) != std::string::npos;
  };

  // An import: the file joins the bin, and the bin says it could not save that.
  editor.StartImportIntoClipBin({second});
  editor.WaitClipBinLoaded();
  e2e::Box box = editor.WaitForBox();
  ASSERT_NE(box.hwnd, nullptr) << "the bin says nothing of the import not saved";
  EXPECT_TRUE(saysNotSaved(box)) << box.Text();
  editor.Answer(box, true);
  EXPECT_EQ(editor.ClipBinFiles(), (std::vector<std::string>{first, second})) << "the import is not kept";
  EXPECT_EQ(ReadAll(itemFile), kept);

  // A removal: the item goes, and the bin says it could not save that.
  editor.RemoveFromClipBin(0);
  box = editor.WaitForBox();
  ASSERT_NE(box.hwnd, nullptr) << "the bin says nothing of the removal not saved";
  EXPECT_TRUE(saysNotSaved(box)) << box.Text();
  editor.Answer(box, true);
  EXPECT_EQ(editor.ClipBinFiles(), std::vector<std::string>{second});
  EXPECT_EQ(ReadAll(itemFile), kept);
}

}  // namespace
