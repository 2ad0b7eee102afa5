// The production driver's frame queue and its helper road. A production of a small picture
// project is held at a frame of the test's choice (the producer's frame gate) while frames are
// queued for the writer, or runs with a stand-in helper program (HelperStandIn.cpp) that records
// every command it is given.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "ProductionFixture.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/HelperChannel.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/ProcessManager.h"
#include "tests/support/SoundChecks.h"
#include "tests/support/TempFolder.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Holds the production's clock thread at its `holdAt`th frame until released or the play stops.
struct FrameGate {
  explicit FrameGate(int at) : holdAt(at) {}
  void Pass() {
    std::unique_lock<std::mutex> hold(lock);
    if (++calls != holdAt) return;
    held = true;
    changed.notify_all();
    // A stop is not announced to the gate: it is looked for between short waits.
    while (!released && !g_stopPlayback) changed.wait_for(hold, std::chrono::milliseconds(5));
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::minutes(2), [this] { return held; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
  }
  const int holdAt;
  std::mutex lock;
  std::condition_variable changed;
  int calls = 0;
  bool held = false, released = false;
};

Gdiplus::Bitmap* SolidFrame(Gdiplus::ARGB colour) {
  auto* frame = new Gdiplus::Bitmap(64, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(frame);
  g.Clear(Gdiplus::Color(colour));
  return frame;
}

// The centre pixel of every picture of the file.
std::vector<Bgr> Centres(const std::string& path) {
  std::vector<Bgr> centres;
  CMediaReader reader;
  reader.Init("");
  if (reader.Open(path.c_str()) != 1) return centres;
  for (Gdiplus::Bitmap* next = nullptr; reader.GetFrame(0, &next, nullptr), next != nullptr; next = nullptr) {
    centres.push_back(PixelAt(next, 32, 24));
    delete next;
  }
  reader.Close();
  return centres;
}

// The colour of every picture of the file, one letter a picture: 'r' red or 'b' blue all over
// (its middle and its corners), '?' for anything else.
std::string ColoursOf(const std::string& path) {
  std::string colours;
  CMediaReader reader;
  reader.Init("");
  if (reader.Open(path.c_str()) != 1) return colours;
  for (Gdiplus::Bitmap* next = nullptr; reader.GetFrame(0, &next, nullptr), next != nullptr; next = nullptr) {
    char colour = 0;
    for (const auto& [x, y] :
         {std::pair{32, 24}, std::pair{3, 3}, std::pair{60, 3}, std::pair{3, 44}, std::pair{60, 44}}) {
      const Bgr p = PixelAt(next, x, y);
      const char here = p.r > 150 && p.g < 60 && p.b < 60 ? 'r' : p.b > 150 && p.g < 60 && p.r < 60 ? 'b' : '?';
      colour = colour == 0 || colour == here ? here : '?';
    }
    colours.push_back(colour);
    delete next;
  }
  reader.Close();
  return colours;
}

// Frames queued while the production's own frames are held reach the output in the order they
// were queued, one a turn; once the queue is empty and the play stopped, the queue's writer
// finishes the production and deletes the sample the writer was shaped by. Run a turn at a time
// and on the writer's own thread.
TEST(ProducerFrameQueue, QueuedFramesReachTheOutputInOrderAndTheStopFinishes) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const fs::path dir = work.path();
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const struct {
    Gdiplus::ARGB colour;
    Bgr expected;
  } kFrames[] = {{0xFF0000C0, {192, 0, 0}}, {0xFF00C000, {0, 192, 0}}, {0xFFC00000, {0, 0, 192}}};
  for (const bool onItsThread : {false, true}) {
    SCOPED_TRACE(onItsThread ? "on its thread" : "a turn at a time");
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFF808080, "");
    CAVProducer producer;
    FrameGate gate(1);
    producer.frameGate = [&gate](int64_t) { gate.Pass(); };
    producer.projectManager = &pm;
    producer.toolFolder = dir.string().c_str();
    producer.tempFolder = dir.string().c_str();
    const std::string output = (dir / "queued.mp4").string();
    ASSERT_EQ(producer.StartProduction(&SettingsFor(output)), 1);
    ASSERT_TRUE(gate.WaitHeld());
    const std::string sample = producer.sampleFile.GetString();
    EXPECT_TRUE(fs::exists(sample));

    for (const auto& f : kFrames) producer.QueueFrame(SolidFrame(f.colour));
    EXPECT_EQ(producer.QueuedFrames(), 3u);
    if (onItsThread) {
      producer.frameQueuePeriodMs = 1;
      std::thread writer([&producer] { CAVProducer::FrameQueueWriterProc(&producer); });
      // Without the stop the writer goes on waiting for frames once it has written these.
      EXPECT_TRUE(PumpUntil([&] { return producer.QueuedFrames() == 0; }));
      EXPECT_TRUE(producer.IsProducing());
      g_stopPlayback = 1;
      writer.join();
    } else {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(producer.FrameQueueWriterStep(), 1) << i;
      EXPECT_EQ(producer.FrameQueueWriterStep(), 0);
      EXPECT_TRUE(producer.IsProducing());
      g_stopPlayback = 1;
      EXPECT_EQ(producer.FrameQueueWriterStep(), -1);
    }
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_FALSE(fs::exists(sample));
    gate.Release();
    producer.player.Stop();
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();

    const std::vector<Bgr> centres = Centres(output);
    ASSERT_EQ(centres.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(centres[i].b, kFrames[i].expected.b, 40);
      EXPECT_NEAR(centres[i].g, kFrames[i].expected.g, 40);
      EXPECT_NEAR(centres[i].r, kFrames[i].expected.r, 40);
    }
    fs::remove(output);
  }
}

// Frames queued for the writer while the production's own picture writer writes the play's
// frames: the two threads hand pictures to one output, which takes them one at a time, so each
// picture reaches the output whole: every queued frame and every frame of the play, each of its
// own colour. The play is held near its end until the queue is written, so the queue's frames all
// come before the output is finished.
TEST(ProducerFrameQueue, QueuedFramesAndThePlaysOwnReachTheOutputOneAtATime) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const fs::path dir = work.path();
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, "");  // 25 red frames
  CAVProducer producer;
  ASSERT_GT(producer.picturesAhead, 0);  // the play's pictures are written on a thread of their own
  FrameGate gate(20);
  producer.frameGate = [&gate](int64_t) { gate.Pass(); };
  producer.projectManager = &pm;
  producer.toolFolder = dir.string().c_str();
  producer.tempFolder = dir.string().c_str();
  constexpr int kQueued = 25;
  for (int i = 0; i < kQueued; ++i) producer.QueueFrame(SolidFrame(0xFF0000C0));  // blue
  const std::string output = (dir / "both.mp4").string();
  ASSERT_EQ(producer.StartProduction(&SettingsFor(output)), 1) << producer.Failure().GetString();
  int written = 0;
  std::thread queueWriter([&] {
    for (int i = 0; i < kQueued; ++i) written += producer.FrameQueueWriterStep() == 1 ? 1 : 0;
  });
  queueWriter.join();
  EXPECT_EQ(written, kQueued);
  gate.Release();
  EXPECT_TRUE(PumpUntil([&] { return !producer.IsProducing(); }));
  producer.player.Stop();
  ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();

  const std::string colours = ColoursOf(output);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 'r'), 25) << colours;
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 'b'), kQueued) << colours;
  EXPECT_EQ(colours.size(), 25u + kQueued) << colours;
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<long long> Numbers(const std::string& line) {
  std::vector<long long> numbers;
  std::istringstream in(line);
  for (long long n; in >> n;) numbers.push_back(n);
  return numbers;
}

// The commands of the record: a run of frames with a picture as "514x<count>", a frame of sound
// alone as "514s".
std::string CommandsOf(const std::vector<std::string>& lines) {
  std::string commands;
  int frames = 0;
  auto endFrames = [&] {
    if (frames > 0) commands += " 514x" + std::to_string(frames);
    frames = 0;
  };
  for (const std::string& line : lines) {
    const std::string command = line.substr(0, line.find(' '));
    if (command == "514" && line.compare(0, 6, "514 1 ") == 0) {
      ++frames;
      continue;
    }
    endFrames();
    commands += " " + (command == "514" ? std::string("514s") : command);
  }
  endFrames();
  return commands.empty() ? commands : commands.substr(1);
}

int32_t IntAt(const std::vector<char>& bytes, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stand-in helper of one run, in a tool folder of its own under a name of this test alone, with
// a channel of names of its own; the producer is set to start and reach it.
struct StandIn {
  StandIn(const fs::path& dir, const std::string& n, const char* mode)
      : tools(dir / ("tools" + n)),
        program("Brant" + std::to_string(getpid()) + "_" + n),
        lockName("/avProcCom_mu_98123_" + std::to_string(getpid()) + "_" + n),
        blockName("/avProcCom_98123_" + std::to_string(getpid()) + "_" + n),
        record((dir / ("record" + n)).string()),
        conf(tools / (program + ".conf")) {
    fs::create_directories(tools);
    if (!mode) return;
    fs::copy_file(MONTARO_HELPER_STANDIN, tools / program);
    SetMode(mode);
  }
  // "answer" or "silent", read when the stand-in starts.
  void SetMode(const char* mode) const {
    std::ofstream(conf) << lockName << "\n" << blockName << "\n" << mode << "\n" << record << "\n";
  }
  void Configure(CAVProducer* producer, int replyWaitMs) const {
    producer->toolFolder = tools.string().c_str();
    producer->helperSettings.program = program.c_str();
    producer->helperSettings.lockName = lockName.c_str();
    producer->helperSettings.blockName = blockName.c_str();
    producer->helperSettings.startStepMs = producer->helperSettings.replyStepMs = producer->helperSettings.slotStepMs =
        1;
    // Limits against a hang: the stand-in may be slow to start on a loaded machine.
    producer->helperSettings.startWaitMs = 120000;
    producer->helperSettings.replyWaitMs = replyWaitMs;
  }
  bool Running() const { return CProcessManager::IsProcessRunning(program.c_str()) != FALSE; }
  // Sends the stand-in away (one that never answered may not even have found the channel).
  bool SendAway() const {
    fs::remove(conf);
    return PumpUntil([&] { return !Running(); });
  }
  const fs::path tools;
  const std::string program, lockName, blockName, record;
  const fs::path conf;
};

// The helper road with a stand-in helper in the tool folder: a play to its end, a play stopped at
// its third frame, a helper that never answers and a tool folder without the helper. The stand-in
// records each command: the data block announced with its size, the settings in their 1988 bytes,
// each composed frame with its header, its picture and its sound, and the finish or the cancel. The
// sound of the frames, put one after another, is the project's sound, each frame's reaching no
// further than its own time. No name of the channel is left behind, and nothing is left to merge.
TEST(ProducerHelper, TheHelperIsToldTheSettingsEachFrameAndTheEnd) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const fs::path dir = work.path();
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  const struct {
    const char* name;
    const char* mode;  // of the stand-in; none in the tool folder when null
    int holdAt;        // the frame at which the play is stopped (Cleanup); 0 plays to the end
    int started;
    const char* failure;
    const char* end;  // the last command
  } kCases[] = {
      {"the play to its end", "answer", 0, 1, "", "517"},
      {"stopped at its third frame", "answer", 3, 1, "", "516"},
      {"a helper that never answers", "silent", 0, 0, "The helper did not answer.", nullptr},
      {"no helper in the tool folder", nullptr, 0, 0, "The helper could not be started.", nullptr},
  };
  // A frame's sound at 25 frames a second: 1764 samples of 2 channels of 2 bytes.
  constexpr long long kFrameSound = 44100 / 25 * 4;
  int index = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const StandIn helper(dir, std::to_string(++index), c.mode);

    CQorProjManager pm;
    MakePictureProject(&pm, 0xFFC00000, tone);
    CAVProducer producer;
    producer.projectManager = &pm;
    producer.tempFolder = dir.string().c_str();
    // The only wait a helper that never answers meets: any limit ends the same way.
    helper.Configure(&producer, std::strcmp(c.mode ? c.mode : "", "silent") == 0 ? 200 : 120000);
    FrameGate gate(c.holdAt);
    if (c.holdAt) producer.frameGate = [&gate](int64_t) { gate.Pass(); };
    std::atomic<int> previews{0};
    producer.SetPreviewCallback(
        [](int64_t, void* user, Gdiplus::Bitmap* frame) {
          if (frame) ++*static_cast<std::atomic<int>*>(user);
        },
        &previews);
    OutputSettings& settings = SettingsFor((dir / "helper.mp4").string());
    char description[] = "a text of the heap";
    settings.description = description;
    std::snprintf(settings.title, sizeof settings.title, "The title");
    settings.makePersonal = 1;
    settings.burnToDisc = 1;
    std::snprintf(settings.profileImagePath, sizeof settings.profileImagePath, "/picture.png");

    ASSERT_EQ(producer.StartProductionWithHelper(&settings), c.started);
    if (!c.started) {
      EXPECT_STREQ(producer.Failure().GetString(), c.failure);
      EXPECT_FALSE(producer.IsProducing());
    } else if (c.holdAt) {
      ASSERT_TRUE(gate.WaitHeld());
      producer.Cleanup();
    } else {
      EXPECT_TRUE(PumpUntil([&] { return !producer.IsProducing(); }));
      producer.player.Stop();
      // The helper made the output whole: nothing is merged.
      EXPECT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();
    }
    EXPECT_FALSE(producer.HelperConnected());
    EXPECT_FALSE(fs::exists("/dev/shm" + helper.blockName));
    EXPECT_FALSE(fs::exists("/dev/shm/sem." + helper.lockName.substr(1)));
    // Only the tone and the stand-ins' files are left in the folder: no sound on the side.
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "tone.wav" || name.rfind("tools", 0) == 0 || name.rfind("record", 0) == 0) << name;
    }
    EXPECT_TRUE(helper.SendAway());

    const std::vector<std::string> lines = Lines(helper.record);
    if (!c.end) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    EXPECT_FALSE(producer.Failed()) << producer.Failure().GetString();
    ASSERT_GE(previews.load(), c.holdAt ? 2 : 20);
    // The sound left after the last picture comes in frames of its own before the end.
    const std::string pictures = "512 513 514x" + std::to_string(previews.load());
    const std::string commands = CommandsOf(lines);
    ASSERT_GE(commands.size(), pictures.size()) << commands;
    EXPECT_EQ(commands.substr(0, pictures.size()), pictures) << commands;
    EXPECT_TRUE(commands.substr(pictures.size()) == " " + std::string(c.end) ||
                (c.holdAt == 0 && commands.substr(pictures.size()) == " 514s " + std::string(c.end)))
        << commands;
    ASSERT_GE(lines.size(), 3u);
    // The data block: room for two pictures of 4 bytes a pixel and 5 MB, named by a GUID text.
    const std::vector<std::string> announce = [&] {
      std::istringstream in(lines[0]);
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      return words;
    }();
    ASSERT_EQ(announce.size(), 3u);
    EXPECT_EQ(announce[1], std::to_string(64 * 48 * 8 + 5242880));
    EXPECT_EQ(announce[2].size(), 37u);
    EXPECT_EQ(announce[2][0], '/');
    // The settings at the offsets they have with pointers of 4 bytes, the pointers as 0.
    EXPECT_EQ(lines[1], "513 1988");
    std::ifstream in(helper.record + ".settings", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1988u);
    float rate = 0;
    std::memcpy(&rate, bytes.data() + 292, sizeof rate);
    EXPECT_EQ(rate, 25.0f);
    EXPECT_EQ(IntAt(bytes, 296), 64);
    EXPECT_EQ(IntAt(bytes, 300), 48);
    EXPECT_EQ(IntAt(bytes, 568), 44100);
    EXPECT_STREQ(bytes.data() + 580, settings.outputPath);
    EXPECT_STREQ(bytes.data() + 1280, "The title");
    EXPECT_EQ(IntAt(bytes, 1332), 0);
    EXPECT_EQ(IntAt(bytes, 1336), 0);
    EXPECT_EQ(IntAt(bytes, 1340), 1);
    EXPECT_EQ(IntAt(bytes, 1716), 1);
    EXPECT_EQ(IntAt(bytes, 1724), 0);
    EXPECT_STREQ(bytes.data() + 1728, "/picture.png");
    // Each frame: its header, the composed picture (red all over) and its sound, which reaches no
    // further than the end of its frame's time. A frame of sound alone has no picture.
    long long sound = 0;
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      const std::vector<long long> f = Numbers(lines[i]);
      ASSERT_EQ(f.size(), 14u);
      EXPECT_EQ(f[8] % 4, 0);
      sound += f[8];
      if (f[1] == 0) {
        EXPECT_EQ(std::vector<long long>(f.begin() + 1, f.begin() + 8), (std::vector<long long>{0, 0, 0, 0, 0, 0, -1}));
        EXPECT_GT(f[8], 0);
        continue;
      }
      EXPECT_EQ(std::vector<long long>(f.begin() + 1, f.begin() + 8),
                (std::vector<long long>{1, 64 * 48 * 4, 0, 64 * 4, 64, 48, -1}));
      EXPECT_EQ(f[9], 0);
      EXPECT_LE(sound, static_cast<long long>(i - 1) * kFrameSound);
      EXPECT_LT(f[10], 60);
      EXPECT_LT(f[11], 60);
      EXPECT_GT(f[12], 150);
      EXPECT_EQ(f[13], 1);
    }
    // The sound the helper took is the bytes the frames announced.
    const std::vector<uint8_t> pcm = FileBytes(helper.record + ".sound");
    EXPECT_EQ(static_cast<long long>(pcm.size()), sound);
    if (c.holdAt) continue;
    // Played to the end: the project's second of the tone, whole and in order.
    ASSERT_EQ(pcm.size(), 44100u * 4);
    const std::vector<int16_t> left = soundcheck::FirstChannel(pcm.data(), pcm.size(), 2);
    EXPECT_EQ(soundcheck::QuietBlocks(left, 44100, 0, 1000, 20, 1000.0), std::vector<int>{});
    EXPECT_NEAR(soundcheck::ToneFrequency(left, 44100, 0, 1000), 440, 5);
  }
}

// A helper that this run started and that never answers is ended with the run, so the next run
// does not find it "running" and wait in vain for it: that one starts a helper afresh, which
// answers, and the production is made.
TEST(ProducerHelper, AHelperThatNeverAnsweredIsEndedAndTheNextRunStartsAfresh) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const fs::path dir = work.path();
  const StandIn helper(dir, "1", "silent");
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, "");
  const struct {
    const char* mode;  // of the helper the run starts
    int replyWaitMs;
    int started;
  } kRuns[] = {{"silent", 200, 0}, {"answer", 120000, 1}};
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.mode);
    helper.SetMode(run.mode);
    CAVProducer producer;
    producer.projectManager = &pm;
    producer.tempFolder = dir.string().c_str();
    helper.Configure(&producer, run.replyWaitMs);
    ASSERT_EQ(producer.StartProductionWithHelper(&SettingsFor((dir / "helper.mp4").string())), run.started)
        << producer.Failure().GetString();
    if (!run.started) {
      EXPECT_STREQ(producer.Failure().GetString(), "The helper did not answer.");
      // Gone when the start returns, though its configuration would keep it waiting.
      EXPECT_FALSE(helper.Running());
      continue;
    }
    EXPECT_TRUE(PumpUntil([&] { return !producer.IsProducing(); }));
    producer.player.Stop();
    EXPECT_FALSE(producer.Failed()) << producer.Failure().GetString();
    EXPECT_TRUE(helper.SendAway());
    const std::string commands = CommandsOf(Lines(helper.record));
    ASSERT_GE(commands.size(), 16u) << commands;
    EXPECT_EQ(commands.substr(0, 12), "512 513 514x") << commands;
    EXPECT_EQ(commands.substr(commands.size() - 4), " 517") << commands;
  }
}

}  // namespace
