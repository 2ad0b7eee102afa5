// The audio export of a generated project: each clip's part of its source at its place on the
// timeline, silence between the clips, the tracks mixed, the project's length; the output reopened
// and its tones measured where each clip lies. Failures leave the chosen file as it was and say why.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"

#include "tests/support/RunGate.h"
#include "tests/support/WorkFiles.h"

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

// The same clip with the sound information of stream `stream` of its source, as a probe gives it.
ClipRecord AudioClipOfStream(const std::string& source, int stream, int64_t start, int64_t inPoint, int64_t length) {
  ClipRecord c = AudioClip(source, start, inPoint, length);
  AudioStreamInfo info{};
  info.sampleRate = 44100;
  info.channels = 1;
  info.streamIndex = stream;
  c.streamInfo.resize(AudioStreamInfoLayout::kSize);
  EncodeAudioStreamInfo(info, c.streamInfo.data());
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
  }
  void TearDown() override { fs::remove_all(dir); }

  void AddAudioTrack(std::vector<ClipRecord> clips) {
    TrackRecord t;
    t.kind = kTrackAudio;
    t.clips = std::move(clips);
    pm.projectList.projects[0].tracks.push_back(std::move(t));
  }
  // Runs the export as the main window does: start, wait for it to end, end.
  void Export(int mixToOutput, const std::string& path) {
    ASSERT_EQ(producer.StartAudioMix(mixToOutput, path.c_str(), "folder"), 1);
    PumpUntil([&] { return !producer.IsMixingAudio(); }, 120000);
    ASSERT_FALSE(producer.IsMixingAudio());
    EXPECT_EQ(producer.AudioMixProgress(), 100);
    producer.OnBeforeAudioMix();
  }
  void SetDuration(int64_t ms) { pm.projectList.projects[0].duration = ms; }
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

// Clips at fractional places and in-points: each clip's part of its source lies where the clip
// lies, to the sample, the gaps are silent, and the file is as long as the project; in WAV and MP3.
TEST_F(AudioExport, EachClipSoundsAtItsPlaceWithSilenceBetween) {
  // 0.3 s of the last second (1320 Hz) at 0; 1.45 s of the first two seconds from 0.25 s (440 Hz,
  // then 880 Hz) at 0.7 s, after a gap of 0.4 s; 0.35 s of the second second (880 Hz) at 2.15 s,
  // and the project 0.25 s longer.
  AddAudioTrack(
      {AudioClip(source, 0, 2300, 300), AudioClip(source, 700, 250, 1450), AudioClip(source, 2150, 1100, 350)});
  SetDuration(2750);
  for (const char* extension : {".wav", ".mp3"}) {
    SCOPED_TRACE(extension);
    const std::string output = (dir / (std::string("track") + extension)).string();
    std::ofstream(output) << "an older file of the chosen name";
    Export(0, output);
    ASSERT_FALSE(producer.Failed()) << producer.Failure();
    const std::vector<int16_t> pcm = DecodeMono(output, dir);
    EXPECT_NEAR(pcm.size() / 44100.0, 2.75, 0.002);
    const struct {
      double from, to;
      int tone;  // 0: silence
    } spans[] = {{0.02, 0.28, 1320}, {0.32, 0.68, 0},  {0.75, 1.4, 440},
                 {1.5, 2.1, 880},    {2.2, 2.48, 880}, {2.52, 2.73, 0}};
    for (const auto& c : spans) EXPECT_NEAR(ToneAt(pcm, c.from, c.to), c.tone, 15) << c.from;
    // The sound starts and stops where the clips do, within a millisecond, and the gaps are
    // silent from 10 ms off their ends.
    const auto loud = [&](size_t i) { return i < pcm.size() && std::abs(int{pcm[i]}) >= 8000; };
    for (const double end : {0.3, 2.5}) {
      size_t last = static_cast<size_t>(end * 44100) + 441;
      while (last > 0 && !loud(last)) --last;
      EXPECT_NEAR(last / 44100.0, end, 0.001) << end;
    }
    size_t first = static_cast<size_t>(0.7 * 44100) - 441;
    while (first < pcm.size() && !loud(first)) ++first;
    EXPECT_NEAR(first / 44100.0, 0.7, 0.001);
    for (const auto& [from, to] : {std::pair{0.31, 0.69}, std::pair{2.51, 2.75}}) {
      int peak = 0;
      for (size_t i = static_cast<size_t>(from * 44100); i < static_cast<size_t>(to * 44100) && i < pcm.size(); ++i)
        peak = std::max(peak, std::abs(int{pcm[i]}));
      EXPECT_LT(peak, 300) << from;
    }
  }
  EXPECT_TRUE(WorkFiles().empty());  // the work files deleted, the file moved to the output
}

TEST_F(AudioExport, TwoTracksAreMixedForTheProjectsLength) {
  AddAudioTrack({AudioClip(source, 0, 0, 2000)});     // 440 Hz, then 880 Hz
  AddAudioTrack({AudioClip(source, 0, 2000, 1000)});  // 1320 Hz for one second
  TrackRecord video;
  video.kind = kTrackVideo;
  video.clips.push_back(AudioClip(source, 0, 1000, 1000));  // not an audio track: left out
  pm.projectList.projects[0].tracks.push_back(video);
  SetDuration(2000);
  const std::string output = (dir / "mixed.mp3").string();
  Export(0, output);
  const std::vector<int16_t> pcm = DecodeMono(output, dir);
  EXPECT_NEAR(pcm.size() / 44100.0, 2.0, 0.002);
  // Where both tracks sound, the mix is their sum, louder than either tone (each is the mono
  // source spread over two channels, 3 dB down); after the second track has ended only the first
  // is heard.
  const auto peak = [&](double from, double to) {
    int most = 0;
    for (size_t i = static_cast<size_t>(from * 44100); i < static_cast<size_t>(to * 44100); ++i)
      most = std::max(most, std::abs(int{pcm[i]}));
    return most;
  };
  EXPECT_GT(peak(0.2, 0.8), 15000);
  EXPECT_LT(peak(1.3, 1.8), 12500);
  EXPECT_NEAR(ToneAt(pcm, 1.3, 1.8), 880, 15);
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(AudioExport, OneTrackWithMixToOutputLeavesTheFileInTheWorkFolderAndNamesIt) {
  AddAudioTrack({AudioClip(source, 0, 1000, 1000)});
  SetDuration(1000);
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

// An export that cannot be made says why and leaves the chosen file as it was, with nothing left
// in the work folder: no sound in the project, a source that cannot be read, a place that cannot
// be written.
TEST_F(AudioExport, AnExportThatCannotBeMadeSaysWhyAndLeavesTheFile) {
  const std::string kept = (dir / "kept.mp3").string();
  std::ofstream(kept) << "kept";
  const std::string missing = (dir / "missing.wav").string();
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string output;
    std::string failure;
  } cases[] = {
      {"no audio track", [] {}, kept, "The project has no sound to export."},
      {"no project", [&] { pm.currentProject = -1; }, kept, "The project has no sound to export."},
      {"a missing source",
       [&] {
         pm.currentProject = 0;
         AddAudioTrack({AudioClip(source, 0, 0, 1000), AudioClip(missing, 1000, 0, 1000)});
       },
       kept, "The sound of " + missing + " could not be read."},
      {"a place that cannot be written", [&] { pm.projectList.projects[0].tracks.back().clips.pop_back(); },
       "/proc/exported.mp3", "The folder of the output, /proc, cannot be written."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    Export(0, c.output);
    EXPECT_TRUE(producer.Failed());
    EXPECT_EQ(std::string(producer.Failure()), c.failure);
    std::ifstream in(kept);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "kept");
    EXPECT_FALSE(fs::exists(c.output) && c.output != kept);
    EXPECT_TRUE(!fs::exists(dir / "temp" / "AVDC") || WorkFiles().empty());
  }
  // The next export starts without the old failure.
  Export(0, kept);
  EXPECT_FALSE(producer.Failed());
  EXPECT_GT(DecodeMono(kept, dir).size() / 44100.0, 0.9);
}

// The chosen file is put in place as the video export's output is: a file of its name keeps its
// mode (a sound the user shares with the group only stays so), a new one gets the usual mode; a
// file the user marked read-only, or a folder of its name, fails the export as it starts, before
// the sound of a single clip is read, and stays as it was. The chosen folder holds that one name
// afterwards, and the work folder nothing.
TEST_F(AudioExport, TheChosenFileIsReplacedKeepingItsModeOrRefusedBeforeTheMix) {
  AddAudioTrack({AudioClip(source, 0, 1000, 1000)});
  SetDuration(1000);
  const fs::path chosen = dir / "chosen";
  fs::create_directories(chosen);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const struct {
    const char* name;
    bool old, folder;
    mode_t mode;
    std::string why;  // empty: the export is made
  } cases[] = {
      {"over a file shared with the group", true, false, 0640, ""},
      {"as a new file", false, false, 0666 & ~mask, ""},
      {"over a read-only file", true, false, 0444, "is read-only: it cannot be replaced."},
      {"over a folder", false, true, 0, "is a folder: it cannot be replaced by a file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = (chosen / "sound.wav").string();
    const std::string usersBytes = "the user's older sound";
    if (c.folder) {
      fs::create_directories(output);
      std::ofstream(output + "/inside.txt") << usersBytes;
    } else if (c.old) {
      std::ofstream(output) << usersBytes;
      ASSERT_EQ(::chmod(output.c_str(), c.mode), 0);
    }
    std::atomic<int> clipsRead{0};
    producer.soundClipGate = [&](int) { ++clipsRead; };
    Export(0, output);
    producer.soundClipGate = nullptr;
    const std::string kept = c.folder ? output + "/inside.txt" : output;
    std::ifstream in(kept);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.why.empty()) {
      ASSERT_FALSE(producer.Failed()) << producer.Failure();
      EXPECT_NEAR(DecodeMono(output, dir).size() / 44100.0, 1.0, 0.002);
    } else {
      EXPECT_EQ(std::string(producer.Failure()), "The output " + output + " " + c.why);
      EXPECT_EQ(clipsRead.load(), 0) << "The sound was read before the output was checked";
      EXPECT_EQ(bytes, usersBytes);
    }
    if (!c.folder) {
      struct stat st {};
      ASSERT_EQ(::stat(output.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    EXPECT_EQ(testkit::NamesIn(chosen), std::set<std::string>{"sound.wav"});
    EXPECT_TRUE(!fs::exists(dir / "temp" / "AVDC") || WorkFiles().empty());
    ::chmod(output.c_str(), 0644);
    fs::remove_all(output);
  }
}

// A picture of 3 s with two tones: the first sound track (mono, 440 Hz) is the file's default
// one, the second (stereo, 1320 Hz) has more channels. Each clip sounds the track its sound
// information names; a clip without one sounds the default track.
TEST_F(AudioExport, EachClipSoundsTheTrackItNames) {
  const std::string film = (dir / "two tracks.mp4").string();
  ASSERT_TRUE(RunTool({"-f",   "lavfi", "-i",   "color=c=blue:size=64x48:rate=25:duration=3",
                       "-f",   "lavfi", "-i",   "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=3",
                       "-f",   "lavfi", "-i",   "aevalsrc=0.5*sin(2*PI*1320*t):s=44100:c=stereo:d=3",
                       "-map", "0:v",   "-map", "1:a",
                       "-map", "2:a",   "-c:v", "mpeg4",
                       "-c:a", "aac",   film}));
  AddAudioTrack({AudioClipOfStream(film, 2, 0, 0, 1000), AudioClipOfStream(film, 1, 1000, 1000, 1000),
                 AudioClip(film, 2000, 2000, 1000)});
  SetDuration(3000);
  const std::string output = (dir / "tracks.wav").string();
  Export(0, output);
  ASSERT_FALSE(producer.Failed()) << producer.Failure();
  const std::vector<int16_t> pcm = DecodeMono(output, dir);
  EXPECT_NEAR(ToneAt(pcm, 0.1, 0.9), 1320, 15);
  EXPECT_NEAR(ToneAt(pcm, 1.1, 1.9), 440, 15);
  EXPECT_NEAR(ToneAt(pcm, 2.1, 2.9), 440, 15);
}

// A video whose sound starts about 0.6 s after its picture: a clip from the file's start is silent
// until its sound starts, and one from a later in-point has the sound of that time, as the preview
// and the video export play them.
TEST_F(AudioExport, SoundThatStartsAfterThePictureLiesWhereItPlays) {
  const std::string film = (dir / "late sound.mp4").string();
  ASSERT_TRUE(
      RunTool({"-f", "lavfi", "-i", "color=c=blue:size=64x48:rate=25:duration=3", "-itsoffset", "0.6", "-f", "lavfi",
               "-i", "aevalsrc=0.5*sin(2*PI*440*(1+floor(t))*t):s=44100:d=2.4", "-c:v", "mpeg4", "-c:a", "aac", film}));
  AddAudioTrack({AudioClip(film, 0, 0, 1000), AudioClip(film, 1000, 1800, 1000)});
  SetDuration(2000);
  const std::string output = (dir / "late.wav").string();
  Export(0, output);
  ASSERT_FALSE(producer.Failed()) << producer.Failure();
  const std::vector<int16_t> pcm = DecodeMono(output, dir);
  EXPECT_EQ(ToneAt(pcm, 0.05, 0.55), 0) << "the sound comes before its time";
  EXPECT_NEAR(ToneAt(pcm, 0.65, 0.95), 440, 15);
  // From 1.8 s of the file on, its sound's second second.
  EXPECT_NEAR(ToneAt(pcm, 1.05, 1.7), 880, 15);
}

// A second from the end of ten minutes of sound: the source is read from the clip's in-point on,
// so the export writes no more than the project's own length (the work files it may write are held
// to well below the sound before the in-point).
TEST_F(AudioExport, AClipFromTheEndOfALongSourceIsReadFromItsInPoint) {
  const std::string longSound = (dir / "long.aac").string();
  ASSERT_TRUE(MakeLongAdts(dir.string(), longSound, 60));
  AddAudioTrack({AudioClip(longSound, 0, 595000, 1000)});
  SetDuration(1000);
  const std::string output = (dir / "end.wav").string();
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit held = before;
  held.rlim_cur = 32 << 20;  // the sound before the in-point would take 100 MB
  auto* const oldSignal = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &held), 0);
  Export(0, output);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldSignal);
  ASSERT_FALSE(producer.Failed()) << producer.Failure();
  const std::vector<int16_t> pcm = DecodeMono(output, dir);
  EXPECT_NEAR(pcm.size() / 44100.0, 1.0, 0.002);
  EXPECT_NEAR(ToneAt(pcm, 0.1, 0.9), 440, 15);
}

// An export stopped while it runs (held before its second clip, after the first one's sound is in
// its work file) ends with nothing made: the chosen file is as it was, no work file is left, and it
// is no failure.
TEST_F(AudioExport, AStoppedExportLeavesTheFileAndNoWorkFiles) {
  AddAudioTrack({AudioClip(source, 0, 0, 1000), AudioClip(source, 1000, 1000, 1000)});
  SetDuration(2000);
  const std::string kept = (dir / "kept.wav").string();
  std::ofstream(kept) << "kept";
  testkit::RunGate gate;
  producer.soundClipGate = [&](int clip) {
    if (clip == 1) gate.Pass([&] { return producer.AudioMixStopAsked(); });
  };
  ASSERT_EQ(producer.StartAudioMix(0, kept.c_str(), "folder"), 1);
  ASSERT_TRUE(PumpUntil([&] { return gate.Held(); }, 120000));
  EXPECT_EQ(WorkFiles().size(), 1u);  // the track's file, with the first clip's sound
  producer.StopAudioMix();
  PumpUntil([&] { return !producer.IsMixingAudio(); }, 120000);
  ASSERT_FALSE(producer.IsMixingAudio());
  EXPECT_TRUE(producer.AudioMixStopped());
  EXPECT_FALSE(producer.Failed()) << producer.Failure();
  EXPECT_EQ(producer.AudioMixProgress(), 100);
  std::ifstream in(kept);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "kept");
  EXPECT_TRUE(WorkFiles().empty());

  // The next export runs to its end.
  producer.soundClipGate = nullptr;
  Export(0, kept);
  EXPECT_FALSE(producer.AudioMixStopped());
  EXPECT_NEAR(DecodeMono(kept, dir).size() / 44100.0, 2.0, 0.002);
}

// A clip of a damaged project file two hours away, where the timeline does not reach: the export
// is held to what the timeline shows (its two-minute span at least, the project's length beyond),
// and a clip that crosses that end is cut there.
TEST_F(AudioExport, TheExportIsHeldToWhatTheTimelineShows) {
  AddAudioTrack({AudioClip(source, 0, 0, 1000), AudioClip(source, 2 * 3600 * 1000, 0, 3000)});
  SetDuration(1000);
  const std::string output = (dir / "held.wav").string();
  Export(0, output);
  ASSERT_FALSE(producer.Failed()) << producer.Failure();
  EXPECT_NEAR(DecodeMono(output, dir).size() / 44100.0, 1.0, 0.002);

  pm.projectList.projects[0].tracks.back().clips.back().start = kMinDisplayDuration - 500;
  Export(0, output);
  ASSERT_FALSE(producer.Failed()) << producer.Failure();
  const std::vector<int16_t> pcm = DecodeMono(output, dir);
  EXPECT_NEAR(pcm.size() / 44100.0, kMinDisplayDuration / 1000.0, 0.002);
  EXPECT_NEAR(ToneAt(pcm, kMinDisplayDuration / 1000.0 - 0.45, kMinDisplayDuration / 1000.0 - 0.05), 440, 15);
}

}  // namespace
