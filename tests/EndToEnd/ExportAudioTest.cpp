// File > Export audio as a user runs it: each clip's sound at its place on the timeline, the
// user's earlier file of the chosen name replaced keeping its mode, and an export that cannot be
// made says why (at once, before anything is mixed, when the chosen file cannot be replaced) and
// makes no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/WorkFiles.h"

namespace {

namespace fs = std::filesystem;

// How far a tone's edge may lie from its clip's edge.
constexpr double kEdgeTolerance = 0.010;

using e2e::ToneAmplitude;

// Where the tone's amplitude crosses half its steady `level` near `near` seconds: rising into the
// tone (its start) or falling out of it (its end). -1 when it does not cross within 50 ms.
double ToneEdge(const PcmSound& s, double hz, double level, double near, bool rising) {
  constexpr double kReach = 0.050, kStep = 0.00025;
  const int steps = static_cast<int>(2 * kReach / kStep);
  bool before = ToneAmplitude(s, hz, near - kReach) >= level / 2;
  for (int k = 1; k <= steps; ++k) {
    const double t = near - kReach + k * kStep;
    const bool now = ToneAmplitude(s, hz, t) >= level / 2;
    if (now == rising && before != rising) return t - kStep / 2;
    before = now;
  }
  return -1;
}

struct Tone {
  const char* file;
  double seconds;
  int hz;
};
// In their order on the timeline: the first stands alone after a little silence; the long and the
// short one play back to back after a gap.
constexpr Tone kTones[] = {
    {"first tone.wav", 0.65, 600}, {"long tone.wav", 1.45, 1400}, {"short tone.wav", 0.35, 2600}};
constexpr int64_t kFirstAt = 300, kGap = 400;

struct ExportCase {
  const char* extension;
  const char* codec;
};
constexpr ExportCase kFormats[] = {{".mp3", "mp3"}, {".wav", "pcm_s16le"}};

int BinItem(const std::vector<std::string>& bin, const std::string& path) {
  const auto it = std::find(bin.begin(), bin.end(), path);
  return it == bin.end() ? -1 : static_cast<int>(it - bin.begin());
}

// Three tones on the sound track at times a ruler click gives, under a picture that gives the
// project its length: each exported format holds each tone at its clip's place, silence around
// them, whole joins, and the project's length.
TEST(EndToEndExportAudio, EachToneSoundsAtItsClipsPlaceInEveryFormat) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string picture = maker.Png("backdrop.png", 160, 120, "0x2060C0");
  ASSERT_FALSE(picture.empty()) << maker.LastLog();
  std::vector<std::string> tones;
  for (const Tone& t : kTones) {
    tones.push_back(maker.Wav(t.file, t.seconds, t.hz));
    ASSERT_FALSE(tones.back().empty()) << maker.LastLog();
  }
  // The tones are made alike: their amplitude, the root mean square of their samples and their
  // loudest sample, as the files hold them.
  const PcmSound made = ReadSound(tones[0]);
  ASSERT_GT(made.sampleRate, 0);
  const double toneAmplitude = ToneAmplitude(made, kTones[0].hz, made.Seconds() / 2);
  const double toneRms = made.Rms(0.1, made.Seconds() - 0.1);
  const float tonePeak = made.Peak(0, made.Seconds());

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({picture, tones[0], tones[1], tones[2]});
  const std::vector<std::string> bin = editor.ClipBinFiles();
  // The picture on the video track gives the project its length, so that the ruler reaches the
  // places of the tones.
  editor.SelectTrack(kTrackVideo);
  editor.AddToTimeline(BinItem(bin, picture));
  const int64_t duration = editor.ProjectDuration();
  ASSERT_GT(duration, 3500);

  // The first tone a little after the start; the short one after a gap; then the long one put in
  // the short one's place, which moves the short one on to right after it.
  editor.SelectTrack(kTrackAudio);
  const auto soundClips = [&] {
    for (const e2e::TimelineTrack& t : editor.Timeline())
      if (t.kind == kTrackAudio) return t.clips;
    return std::vector<e2e::TimelineClip>{};
  };
  editor.SetPlayPosition(kFirstAt);
  editor.AddToTimeline(BinItem(bin, tones[0]));
  ASSERT_EQ(soundClips().size(), 1u);
  const e2e::TimelineClip first = soundClips()[0];
  editor.SetPlayPosition(first.start + first.length + kGap);
  editor.AddToTimeline(BinItem(bin, tones[2]));
  ASSERT_EQ(soundClips().size(), 2u);
  editor.SetPlayPosition(soundClips()[1].start + soundClips()[1].length / 3);
  editor.AddToTimeline(BinItem(bin, tones[1]));

  // The clips as the timeline has them: the tones are measured against these.
  const std::vector<e2e::TimelineClip> clips = soundClips();
  ASSERT_EQ(clips.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    RecordProperty(std::string(kTones[k].file) + " start ms", static_cast<int>(clips[k].start));
    EXPECT_EQ(clips[k].path, tones[k]);
    EXPECT_NEAR(static_cast<double>(clips[k].length), kTones[k].seconds * 1000, 30) << kTones[k].file;
  }
  EXPECT_NEAR(static_cast<double>(clips[1].start - clips[0].start - clips[0].length), kGap, 150);
  EXPECT_EQ(clips[2].start, clips[1].start + clips[1].length) << "the short tone is not right after the long one";
  EXPECT_EQ(editor.ProjectDuration(), duration) << "the sound reaches past the picture";
  const auto at = [](int64_t ms) { return ms / 1000.0; };

  for (const ExportCase& format : kFormats) {
    SCOPED_TRACE(format.extension);
    const std::string path = e2e::ProgramCopyRoot() + "/UserFiles/tones" + format.extension;
    EXPECT_EQ(editor.ExportAudio(path), "");
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(ReadMediaFacts(path).audioCodec, format.codec);
    const PcmSound sound = ReadSound(path);
    ASSERT_GT(sound.sampleRate, 0);
    ASSERT_GT(sound.channels, 0);

    // The project's length, to the sample or nearly.
    EXPECT_NEAR(sound.Seconds(), at(duration), 0.002) << "the sound starts at " << sound.startSeconds << " s";

    // Each tone at its level, starting and ending where its clip does.
    for (size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(kTones[k].file);
      const double start = at(clips[k].start), end = at(clips[k].start + clips[k].length);
      const double amplitude = ToneAmplitude(sound, kTones[k].hz, (start + end) / 2);
      EXPECT_NEAR(amplitude, toneAmplitude, 0.1 * toneAmplitude) << "the tone is not at its level";
      const double heard = ToneEdge(sound, kTones[k].hz, amplitude, start, true);
      const double ends = ToneEdge(sound, kTones[k].hz, amplitude, end, false);
      EXPECT_NEAR(heard, start, kEdgeTolerance) << "the tone starts away from its clip's start";
      EXPECT_NEAR(ends, end, kEdgeTolerance) << "the tone ends away from its clip's end";
      const std::string figure = std::string(format.extension + 1) + " " + kTones[k].file + " offset us";
      RecordProperty(figure + " start", static_cast<int>(std::lround((heard - start) * 1e6)));
      RecordProperty(figure + " end", static_cast<int>(std::lround((ends - end) * 1e6)));
    }

    // The tones sound whole: no 5 ms window of the lone tone, or of the two back to back across
    // their join, falls below the tones' level or jumps above it, and no sample near their edges
    // is louder than the tones.
    const double spans[][2] = {{at(clips[0].start), at(clips[0].start + clips[0].length)},
                               {at(clips[1].start), at(clips[2].start + clips[2].length)}};
    for (const auto& span : spans) {
      SCOPED_TRACE(std::to_string(span[0]) + " s to " + std::to_string(span[1]) + " s");
      const e2e::SoundWindows w = e2e::LookAtSoundWindows(sound, span[0] + kEdgeTolerance, span[1] - kEdgeTolerance);
      EXPECT_GT(w.quietest, 0.85 * toneRms) << "a dropout";
      EXPECT_LT(w.loudest, 1.15 * toneRms) << "a click";
      EXPECT_LT(w.peak, 1.2 * tonePeak) << "a click";
      EXPECT_LT(sound.Peak(span[0] - 0.02, span[0] + 0.02), 1.2 * tonePeak) << "a click where the sound starts";
      EXPECT_LT(sound.Peak(span[1] - 0.02, span[1] + 0.02), 1.2 * tonePeak) << "a click where the sound ends";
    }

    // Silence before the first tone, in the gap, and after the last tone to the project's end.
    const double quiet[][2] = {{0, spans[0][0]}, {spans[0][1], spans[1][0]}, {spans[1][1], at(duration)}};
    for (const auto& q : quiet) {
      const double from = q[0] + 2 * kEdgeTolerance, to = q[1] - 2 * kEdgeTolerance;
      EXPECT_LT(sound.Peak(from, to), 0.01 * tonePeak) << "sound between " << from << " s and " << to << " s";
    }
  }
}

// A project without sound, and a folder that cannot be written: the reason is shown, and no file
// is made.
TEST(EndToEndExportAudio, AnExportThatCannotBeMadeSaysWhyAndMakesNoFile) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string tone = maker.Wav("tone.wav", 0.5, 660);
  ASSERT_FALSE(tone.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());

  const std::string silent = e2e::ProgramCopyRoot() + "/UserFiles/silent.mp3";
  EXPECT_EQ(editor.ExportAudio(silent), "The project has no sound to export.");
  EXPECT_FALSE(fs::exists(silent));

  editor.ImportIntoClipBin({tone});
  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(0);
  // /proc takes no files, whoever the user is.
  const std::string unwritable = "/proc/exported.mp3";
  EXPECT_EQ(editor.ExportAudio(unwritable), "The folder of the output, /proc, cannot be written.");
  EXPECT_FALSE(fs::exists(unwritable));
}

// The user's earlier sound under the chosen name: shared with the group only (mode 0640), the
// export replaces it and it stays so shared; marked read-only, the export says at once, before the
// sound of a single clip is read, that it cannot be replaced, and the file stays as it was. Either
// way the folder holds that one file afterwards.
TEST(EndToEndExportAudio, TheUsersEarlierFileIsReplacedWithItsModeOrRefusedAtOnceWhenReadOnly) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string tone = maker.Wav("tone.wav", 0.5, 660);
  ASSERT_FALSE(tone.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({tone});
  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(0);
  const fs::path folder = fs::path(e2e::ProgramCopyRoot()) / "Sounds";
  fs::create_directories(folder);
  // The clips whose sound the export reads.
  const auto clipsRead = std::make_shared<std::atomic<int>>(0);
  editor.OnUi([&] { editor.Main().m_producer.soundClipGate = [clipsRead](int) { ++*clipsRead; }; });

  for (const e2e::EarlierFile& c : e2e::kEarlierFiles) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("earlier ") + c.name + ".mp3";
    const std::string path = (folder / name).string();
    const std::string oldBytes = "the user's earlier sound";
    std::ofstream(path, std::ios::binary) << oldBytes;
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    *clipsRead = 0;
    const std::string said = editor.ExportAudio(path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (c.replaced) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(ReadMediaFacts(path).audioCodec, "mp3");
    } else {
      EXPECT_EQ(said, "The output " + path + " is read-only: it cannot be replaced.");
      EXPECT_EQ(clipsRead->load(), 0) << "The sound was mixed before the output was checked";
      EXPECT_EQ(bytes.str(), oldBytes);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(testkit::NamesIn(folder), std::set<std::string>{name});
    ::chmod(path.c_str(), 0644);
    fs::remove(path);
  }
  editor.OnUi([&] { editor.Main().m_producer.soundClipGate = nullptr; });
  ASSERT_TRUE(editor.Running());
}

}  // namespace
