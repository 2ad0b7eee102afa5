// The preview player's play and stop through the project manager's windows, the play description
// it hands to the engine, and a production of a project with nothing to play.
#include <unistd.h>

#include <filesystem>

#include "EngineFixture.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorModelServices.h"

using namespace enginetest;

namespace {

// Wires a player and a project manager to one logging window and a 32 x 24 memory DC. Each test
// starts with an emptied message log, so the messages it reads come from its own calls.
struct ProjPlayerPlay : ::testing::Test {
  void SetUp() override {
    SetGdiplusModelDeleters();
    std::lock_guard<std::mutex> g(Log().lock);
    Log().messages.clear();
    window = MakeClockWindow();
    pm.notifyWindows.Add(window);
    // SendMessage returns only once the window procedure has handled the message, so a test can
    // read the log right after the call that caused it.
    pm.SetMessageSender([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessage(w, m, wp, lp); });
    player.projectManager = &pm;
    dc = CreateCompatibleDC(nullptr);
    // A bitmap compatible with a fresh memory DC is monochrome, so these tests check state and
    // sizes and not pixel colours.
    bitmap = CreateCompatibleBitmap(dc, 32, 24);
    SelectObject(dc, bitmap);
  }
  void TearDown() override {
    // Stop comes first because it broadcasts to the window and the player was handed this DC; both
    // must still exist. The DC goes before the bitmap, which is still selected into it.
    player.Stop();
    DeleteDC(dc);
    DeleteObject(bitmap);
    DestroyWindow(window);
  }
  // A project of one picture clip over [0, duration).
  ProjectRecord& AddProject(int64_t duration) {
    pm.projectList.projects.emplace_back();
    // Entry 0 is selected and returned, so this counts on an empty project list: one call per
    // test.
    pm.currentProject = 0;
    ProjectRecord& project = pm.projectList.projects[0];
    project.duration = duration;
    project.videoInfo.frameRate = 25;
    project.videoInfo.width = 320;
    project.audioInfo.sampleRate = 22050;
    project.audioInfo.channels = 1;
    TrackRecord video;
    video.kind = kTrackVideo;
    ClipRecord picture;
    picture.timelineLength = picture.sourceLength = duration;
    picture.mediaKind = kMediaImage;
    auto* b = new Gdiplus::Bitmap(16, 12, Gdiplus::PixelFormat32bppARGB);
    {
      // The inner block ends the Graphics before the bitmap is handed on.
      Gdiplus::Graphics g(b);
      g.Clear(Gdiplus::Color(0xFF00C000));
    }
    // AdoptBitmap takes the bitmap over, so it is not deleted here.
    picture.frameImage = AdoptBitmap(b);
    picture.cachedFrame = picture.frameImage;
    video.clips.push_back(picture);
    project.tracks.push_back(video);
    return project;
  }

  // Declared before the player so that it is destroyed after it; the player keeps a pointer to it.
  CQorProjManager pm;
  CProjPlayer player;
  HWND window = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
};

TEST_F(ProjPlayerPlay, PlayWithoutAProjectSendsTheStartAndReturnsZero) {
  pm.position = 120;
  const CRect r(0, 0, 32, 24);
  EXPECT_EQ(player.Play(dc, &r, nullptr), 0);
  EXPECT_EQ(player.playing.load(), 0);
  // The start message carries the position, 120, and goes out even though Play then returns 0.
  EXPECT_EQ(Log().Take(), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 120}}));
}

TEST_F(ProjPlayerPlay, TwoStopsBroadcastTheStopTwice) {
  player.Stop();
  player.Stop();
  // Stop broadcasts even when nothing plays. The third Stop, in TearDown, comes after the log was
  // read.
  EXPECT_EQ(Log().Take(), (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}, {2, 0}}));
  EXPECT_EQ(pm.stoppedFlag, 1);
}

TEST_F(ProjPlayerPlay, PlayDescriptionTakesThePositionAndTheOutputSettings) {
  struct Case {
    const char* name;
    bool withSettings;
    int width;
    float fps;
    int rate, channels;
  } cases[] = {{"project's own", false, 320, 25, 22050, 1}, {"settings of width 0", true, 0, 10, 44100, 2}};
  ProjectRecord& project = AddProject(60000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputSettings settings;
    settings.width = 0;
    settings.frameRate = 10;
    settings.sampleRate = 44100;
    settings.channels = 2;
    // Set again in each round, so both plays start at 2000 wherever the previous one left the
    // position.
    pm.position = 2000;
    player.interactive = 0;
    const CRect r(0, 0, 32, 24);
    ASSERT_EQ(player.Play(dc, &r, c.withSettings ? &settings : nullptr), 1);
    EXPECT_TRUE(player.EngineStarted());
    EXPECT_EQ(player.playing.load(), 1);
    const PlayRange& range = player.engine.playRange;
    EXPECT_EQ(range.start, 2000);
    // The length is the project's full duration, not the 58000 left after the start.
    EXPECT_EQ(range.length, 60000);
    EXPECT_EQ(range.outputVideoInfo.width, c.width);
    EXPECT_FLOAT_EQ(range.outputVideoInfo.frameRate, c.fps);
    EXPECT_EQ(range.outputAudioInfo.sampleRate, c.rate);
    EXPECT_EQ(range.outputAudioInfo.channels, c.channels);
    // The play's start and end stay in the project.
    EXPECT_EQ(project.videoInfo.startMs, 2000);
    // Holds the end of the play: 2000 + 60000 = 62000.
    EXPECT_EQ(project.videoInfo.durationMs, 62000);
    EXPECT_EQ(player.playStart, 2000);
    // The effect and mask hooks are the player's, whatever the callbacks.
    EXPECT_EQ(player.engine.effectHook, &CProjPlayer::EffectHook);
    EXPECT_EQ(player.engine.maskHook, &CProjPlayer::MaskHook);
    EXPECT_EQ(player.engine.maskHookUser, &player);
    player.Stop();
    EXPECT_EQ(player.playing.load(), 0);
    EXPECT_EQ(player.playList.size(), 0u);
  }
}

TEST_F(ProjPlayerPlay, PausedPlayerDrawsTheStillFrame) {
  AddProject(60000);
  player.interactive = 0;
  const CRect r(0, 0, 32, 24);
  ASSERT_EQ(player.Play(dc, &r, nullptr), 1);
  HDC still = CreateCompatibleDC(nullptr);
  HBITMAP stillBitmap = CreateCompatibleBitmap(still, 32, 24);
  SelectObject(still, stillBitmap);
  player.DrawFrame(still, &r);  // nothing while playing
  EXPECT_FALSE(pm.positionFrame);
  player.Pause();
  EXPECT_EQ(player.playing.load(), 0);
  player.DrawFrame(still, &r);
  ASSERT_TRUE(pm.positionFrame);
  // The still takes the width of the rectangle passed in, not the picture's 16 or the project's
  // 320.
  EXPECT_EQ(pm.positionFrame->GetWidth(), 32u);
  player.Resume();
  EXPECT_EQ(player.playing.load(), 1);
  player.Stop();
  DeleteDC(still);
  DeleteObject(stillBitmap);
}

TEST(ProductionOfNothing, EmptyTimelineFinishesAtOnce) {
  CQorProjManager pm;
  pm.projectList.projects.emplace_back();
  pm.currentProject = 0;
  pm.projectList.projects[0].videoInfo.frameRate = 25;
  // Static, so that the lambda can count without a capture; the reset below is needed because a
  // static is initialised only once per process.
  static int ends = 0;
  ends = 0;
  CAVProducer producer;
  producer.projectManager = &pm;
  producer.previewCallback = [](int64_t, void*, Gdiplus::Bitmap* frame) {
    // A null frame marks the end of the production.
    if (!frame) ++ends;
  };
  OutputSettings settings;
  settings.width = 64;
  settings.height = 48;
  // The process id keeps test processes running side by side off each other's output.
  const std::string output =
      (std::filesystem::temp_directory_path() / ("engine_empty_" + std::to_string(getpid()) + ".dqz")).string();
  std::snprintf(settings.outputPath, sizeof settings.outputPath, "%s", output.c_str());
  producer.tempFolder = std::filesystem::temp_directory_path().string().c_str();
  // The progress is a global, so it is cleared to make sure the 100 below comes from this run.
  g_progressPercent = 0;
  EXPECT_EQ(producer.StartProduction(&settings), 1);
  EXPECT_FALSE(producer.IsProducing());
  EXPECT_EQ(g_progressPercent.load(), 100);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(producer.player.playing.load(), 0);
  // The recording was finished and put in place at once: the run has made its output, which a
  // Cleanup afterwards keeps.
  producer.Cleanup();
  EXPECT_TRUE(std::filesystem::exists(output));
  std::filesystem::remove(output);
}

TEST(ProductionOfNothing, NoCurrentProjectStartsNothing) {
  CQorProjManager pm;
  CAVProducer producer;
  producer.projectManager = &pm;
  OutputSettings settings;
  std::snprintf(settings.outputPath, sizeof settings.outputPath, "/nonexistent/out.mp4");
  EXPECT_EQ(producer.StartProduction(&settings), 0);
  EXPECT_FALSE(producer.IsProducing());
  // The frame callback is in place even though the start was refused.
  EXPECT_EQ(producer.player.frameCallback, &CAVProducer::OnFrame);
}

}  // namespace
