// The audio export of a generated project through the system's own FFmpeg program: each clip's
// part of its source cut to MP3, the cuts of a track joined in order, the tracks mixed; the output
// reopened and its tones measured second by second.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// A 3 s mono source whose tone rises each second: 440 Hz, then 880 Hz, then 1320 Hz.
bool MakeSteppedTone(const std::string& path) {
  return RunTool(
      {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*(1+floor(t))*t):s=44100:d=3", "-acodec", "pcm_s16le", path});
}

// The file's sound as 16-bit mono samples at 44.1 kHz (empty when it does not open).
std::vector<int16_t> DecodeMono(const std::string& path, const fs::path& dir) {
  const std::string raw = (dir / "decoded.raw").string();
  std::vector<int16_t> samples;
  if (!RunTool({"-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-ac", "1", "-ar", "44100", raw})) return samples;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  samples.resize(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  fs::remove(raw);
  return samples;
}

// The tone of the samples between two times (s), from the rate of upward zero crossings; 0 for
// silence or a span outside the samples.
int ToneAt(const std::vector<int16_t>& s, double from, double to) {
  const size_t a = static_cast<size_t>(from * 44100), b = static_cast<size_t>(to * 44100);
  if (b > s.size() || a >= b) return 0;
  int crossings = 0, loud = 0;
  for (size_t i = a + 1; i < b; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
    if (std::abs(s[i]) > 3000) ++loud;
  }
  if (loud < static_cast<int>(b - a) / 10) return 0;
  return static_cast<int>(std::lround(crossings / (to - from)));
}

ClipRecord AudioClip(const std::string& source, int64_t start, int64_t inPoint, int64_t length) {
  ClipRecord c;
  c.mediaKind = kMediaAudio;
  c.audioPart = 1;
  c.start = start;
  c.inPoint = inPoint;
  c.sourceLength = c.timelineLength = length;
  c.SetSourcePath(source.c_str());
  return c;
}

struct AudioExport : ::testing::Test {
  void SetUp() override {
    SetGdiplusModelDeleters();
    dir = fs::temp_directory_path() / ("engine_audio_export_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "temp");
    source = (dir / "stepped tone; $(x).wav").string();
    ASSERT_TRUE(MakeSteppedTone(source));
    pm.projectList.projects.emplace_back();
    pm.currentProject = 0;
    producer.projectManager = &pm;
    producer.toolFolder = MONTARO_PROGRAM_DIR;
    producer.tempFolder = (dir / "temp").string().c_str();
    g_playProgress = 50;
  }
  void TearDown() override { fs::remove_all(dir); }

  void AddAudioTrack(std::vector<ClipRecord> clips) {
    TrackRecord t;
    t.kind = kTrackAudio;
    t.clips = std::move(clips);
    pm.projectList.projects[0].tracks.push_back(std::move(t));
  }
  // Runs the export as the main window does: start, wait for the progress to reach 100, end.
  void Export(int mixToOutput, const std::string& path) {
    ASSERT_EQ(producer.StartAudioMix(mixToOutput, path.c_str(), "folder"), 1);
    PumpUntil([] { return g_playProgress.load() == 100; }, 120000);
    ASSERT_EQ(g_playProgress.load(), 100);
    producer.OnBeforeAudioMix();
  }
  // The files left in the work folder.
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "temp" / "AVDC")) names.push_back(e.path().filename());
    return names;
  }

  fs::path dir;
  std::string source;
  CQorProjManager pm;
  CAVProducer producer;
};

TEST_F(AudioExport, ClipsOfOneTrackAreCutFromTheirInPointsAndJoinedInTrackOrder) {
  // The last second of the source, then its first two seconds, then 0.4 s that rounds to nothing.
  AddAudioTrack(
      {AudioClip(source, 0, 2000, 1000), AudioClip(source, 1000, 0, 2000), AudioClip(source, 3000, 1000, 400)});
  const std::string output = (dir / "track.mp3").string();
  std::ofstream(output) << "an older file of the chosen name";
  Export(0, output);
  const std::vector<int16_t> pcm = DecodeMono(output, dir);
  EXPECT_NEAR(pcm.size() / 44100.0, 3.0, 0.15);
  const struct {
    double from, to;
    int tone;
  } cases[] = {{0.2, 0.8, 1320}, {1.2, 1.8, 440}, {2.2, 2.8, 880}};
  for (const auto& c : cases) EXPECT_NEAR(ToneAt(pcm, c.from, c.to), c.tone, 15) << c.from;
  EXPECT_TRUE(WorkFiles().empty());  // the cuts deleted, the track file moved to the output
  EXPECT_EQ(std::string(producer.outputPath), output);
}

TEST_F(AudioExport, TwoTracksAreMixedForTheLengthOfTheFirstAndTheirFilesDeleted) {
  AddAudioTrack({AudioClip(source, 0, 0, 2000)});     // 440 Hz, then 880 Hz
  AddAudioTrack({AudioClip(source, 0, 2000, 1000)});  // 1320 Hz for one second
  TrackRecord video;
  video.kind = kTrackVideo;
  video.clips.push_back(AudioClip(source, 0, 1000, 1000));  // not an audio track: left out
  pm.projectList.projects[0].tracks.push_back(video);
  const std::string output = (dir / "mixed.mp3").string();
  Export(0, output);
  const std::vector<int16_t> pcm = DecodeMono(output, dir);
  EXPECT_NEAR(pcm.size() / 44100.0, 2.0, 0.15);
  // Where both tracks sound the mix holds more crossings than the lower tone alone; after the
  // second track has ended only the first is heard.
  EXPECT_GT(ToneAt(pcm, 0.2, 0.8), 600);
  EXPECT_NEAR(ToneAt(pcm, 1.3, 1.8), 880, 15);
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(AudioExport, OneTrackWithMixToOutputLeavesTheFileInTheWorkFolderAndNamesIt) {
  AddAudioTrack({AudioClip(source, 0, 1000, 1000)});
  const std::string chosen = (dir / "chosen.mp3").string();
  Export(1, chosen);
  EXPECT_FALSE(fs::exists(chosen));
  const std::string named(producer.outputPath);
  ASSERT_EQ(WorkFiles().size(), 1u);
  EXPECT_EQ(fs::path(named).parent_path(), dir / "temp" / "AVDC");
  EXPECT_EQ(fs::path(named).extension(), ".mp3");
  EXPECT_EQ(fs::path(named).stem().string().size(), 32u);  // a GUID text without dashes
  const std::vector<int16_t> pcm = DecodeMono(named, dir);
  EXPECT_NEAR(ToneAt(pcm, 0.2, 0.8), 880, 15);
}

TEST_F(AudioExport, NothingToExportLeavesTheOutputUntouched) {
  const std::string output = (dir / "kept.mp3").string();
  std::ofstream(output) << "kept";
  // No audio track; then an audio track whose only source is missing; then no project at all.
  Export(0, output);
  AddAudioTrack({AudioClip((dir / "missing.wav").string(), 0, 0, 1000)});
  Export(0, output);
  pm.currentProject = -1;
  Export(0, output);
  std::ifstream in(output);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(WorkFiles().empty());
}

// A cut the tool does not run to its end (here it cannot start: the tool folder lacks it) fails the
// export: the chosen file stays as it was, the failure is told, and nothing is left behind.
TEST_F(AudioExport, ACutThatDoesNotRunToItsEndFailsTheExportAndLeavesTheFile) {
  AddAudioTrack({AudioClip(source, 0, 0, 1000), AudioClip(source, 1000, 1000, 1000)});
  AddAudioTrack({AudioClip(source, 0, 2000, 1000)});
  producer.toolFolder = (dir / "no tools here").string().c_str();
  const std::string output = (dir / "kept.mp3").string();
  std::ofstream(output) << "kept";
  Export(0, output);
  EXPECT_TRUE(producer.Failed());
  EXPECT_EQ(std::string(producer.Failure()), "A piece of the sound could not be cut.");
  std::ifstream in(output);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "kept");
  EXPECT_TRUE(WorkFiles().empty());

  // The next export starts without the old failure.
  producer.toolFolder = MONTARO_PROGRAM_DIR;
  Export(0, output);
  EXPECT_FALSE(producer.Failed());
  EXPECT_GT(DecodeMono(output, dir).size() / 44100.0, 1.5);
}

}  // namespace
