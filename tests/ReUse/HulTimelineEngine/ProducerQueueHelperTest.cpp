// The production driver's frame queue and its helper road. A production of a small picture
// project is held at a frame of the test's choice (the producer's frame gate) while frames are
// queued for the writer, or runs with a stand-in helper program (HelperStandIn.cpp) that records
// every command it is given.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "ProductionFixture.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/HelperChannel.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/ProcessManager.h"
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

// The commands of the record, a run of frames as "514x<count>".
std::string CommandsOf(const std::vector<std::string>& lines) {
  std::string commands;
  int frames = 0;
  auto endFrames = [&] {
    if (frames > 0) commands += " 514x" + std::to_string(frames);
    frames = 0;
  };
  for (const std::string& line : lines) {
    const std::string command = line.substr(0, line.find(' '));
    if (command == "514") {
      ++frames;
      continue;
    }
    endFrames();
    commands += " " + command;
  }
  endFrames();
  return commands.empty() ? commands : commands.substr(1);
}

int32_t IntAt(const std::vector<char>& bytes, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// The helper road with a stand-in helper in the tool folder, under a name of this test alone, and
// a channel of names of its own: a play to its end, a play stopped at its third frame, a helper
// that never answers and a tool folder without the helper. The stand-in records each command: the
// data block announced with its size, the settings in their 1988 bytes, each composed frame with
// its header and its picture, and the finish or the cancel. No name of the channel is left behind.
TEST(ProducerHelper, TheHelperIsToldTheSettingsEachFrameAndTheEnd) {
  SetGdiplusModelDeleters();
  const std::string id = std::to_string(getpid());
  const TempFolder work;
  const fs::path dir = work.path();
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
  int index = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string n = id + "_" + std::to_string(++index);
    const fs::path tools = dir / ("tools" + std::to_string(index));
    fs::create_directories(tools);
    const std::string program = "Brant" + n;
    const std::string lockName = "/avProcCom_mu_98123_" + n, blockName = "/avProcCom_98123_" + n;
    const std::string record = (dir / ("record" + std::to_string(index))).string();
    const fs::path conf = tools / (program + ".conf");
    if (c.mode) {
      fs::copy_file(MONTARO_HELPER_STANDIN, tools / program);
      std::ofstream(conf) << lockName << "\n" << blockName << "\n" << c.mode << "\n" << record << "\n";
    }

    CQorProjManager pm;
    MakePictureProject(&pm, 0xFFC00000, "");
    CAVProducer producer;
    producer.projectManager = &pm;
    producer.toolFolder = tools.string().c_str();
    producer.tempFolder = dir.string().c_str();
    producer.helperSettings.program = program.c_str();
    producer.helperSettings.lockName = lockName.c_str();
    producer.helperSettings.blockName = blockName.c_str();
    producer.helperSettings.startStepMs = producer.helperSettings.replyStepMs = producer.helperSettings.slotStepMs = 1;
    // Limits against a hang: the stand-in may be slow to start on a loaded machine.
    producer.helperSettings.startWaitMs = producer.helperSettings.replyWaitMs = 120000;
    // The only wait a helper that never answers meets: any limit ends the same way.
    if (std::strcmp(c.mode ? c.mode : "", "silent") == 0) producer.helperSettings.replyWaitMs = 200;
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
    }
    EXPECT_FALSE(producer.HelperConnected());
    EXPECT_FALSE(fs::exists("/dev/shm" + blockName));
    EXPECT_FALSE(fs::exists("/dev/shm/sem." + lockName.substr(1)));
    // The stand-in is sent away (one that never answers may not even have found the channel).
    fs::remove(conf);
    EXPECT_TRUE(PumpUntil([&] { return !CProcessManager::IsProcessRunning(program.c_str()); }));

    const std::vector<std::string> lines = Lines(record);
    if (!c.end) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    EXPECT_FALSE(producer.Failed()) << producer.Failure().GetString();
    ASSERT_GE(previews.load(), c.holdAt ? 2 : 20);
    EXPECT_EQ(CommandsOf(lines), "512 513 514x" + std::to_string(previews.load()) + " " + c.end);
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
    std::ifstream in(record + ".settings", std::ios::binary);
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
    // Each frame: its header, and the composed picture, red all over.
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      const std::vector<long long> f = Numbers(lines[i]);
      ASSERT_EQ(f.size(), 14u);
      EXPECT_EQ(std::vector<long long>(f.begin() + 1, f.begin() + 10),
                (std::vector<long long>{1, 64 * 48 * 4, 0, 64 * 4, 64, 48, -1, 0, 0}));
      EXPECT_LT(f[10], 60);
      EXPECT_LT(f[11], 60);
      EXPECT_GT(f[12], 150);
      EXPECT_EQ(f[13], 1);
    }
  }
}

}  // namespace
