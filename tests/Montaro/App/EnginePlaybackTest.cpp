// The editor's engine services at work on media made by the test: a preview of a project longer
// than a minute with sound (the clock against the sound the audio device takes, the pictures, the
// sound without a gap), undo, redo and edits while the preview plays, a caption with a text
// effect and a motion, in the still preview and in the frames of an export, and a phone's upright
// video in a project saved before pictures were turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/App/CaptionRenderer.h"
#include "Montaro/App/EngineServices.h"
#include "Montaro/Compose/MotionManager.h"
#include "Montaro/TextEffect/TextEffectManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "TestSupport.h"
#include "platform/user/TestDriver.h"
#include "platform/user/user.h"
#include "tests/support/HeldSound.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Quarters.h"
#include "tests/support/SoundChecks.h"

namespace {

constexpr int kRate = 44100;

// The media of every test, made once: a ramp of numbered grey pictures at 25 per second and a tone
// of the same length, both longer than a minute; a short ramp; a still blue clip; a second of the
// four-quarter picture stored lying (96 x 64) with a display rotation of 90 degrees, as a phone
// writes an upright recording.
struct Media {
  TempDir dir;
  std::string longRamp, longTone, shortRamp, blue, sample, phone;
};
Media* g_media = nullptr;

class EnginePlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallEngineServices();
    g_media = new Media;
    Media& m = *g_media;
    m.longRamp = m.dir.File("ramp70.mkv");
    m.longTone = m.dir.File("tone70.wav");
    m.shortRamp = m.dir.File("ramp8.mkv");
    m.blue = m.dir.File("blue.mkv");
    m.sample = m.dir.File("sample.mp4");
    m.phone = m.dir.File("phone upright.mov");
    // The picture's brightness counts the frames, by fours, over and over every 40 frames.
    ASSERT_TRUE(
        RunTool({"-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=70,format=yuv420p,geq=lum=40+4*mod(N\\,40):cb=128:cr=128",
                 "-c:v", "mpeg4", "-qscale:v", "2", m.longRamp}));
    ASSERT_TRUE(MakeTone(m.longTone, 70.0, kRate, 2));
    RampOptions ramp;
    ramp.frames = 200;
    ramp.step = 1;
    ASSERT_TRUE(MakeGreyRamp(m.shortRamp, ramp));
    ASSERT_TRUE(MakeSolidClip(m.blue, "0x102080", 160, 120, 50, {"-c:v", "mpeg4", "-qscale:v", "2"}));
    ASSERT_TRUE(MakeGreyRamp(m.sample, RampOptions{}));
    ASSERT_TRUE(MakeQuarters(m.phone, 96, 64, "90", 1.0));
  }
  static void TearDownTestSuite() {
    delete g_media;
    g_media = nullptr;
  }

  void SetUp() override {
    pm.SetServices(EditorModelServices());
    pm.SetMessageSender([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessage(w, m, wp, lp); });
    pm.projectFolder = g_media->dir.path().c_str();
    pm.decoderTempFolder = g_media->dir.path().c_str();
    pm.CreateDefaultProject();
    player.projectManager = &pm;
    player.toolFolder = g_media->dir.path().c_str();
    player.tempFolder = g_media->dir.path().c_str();
  }
  void TearDown() override {
    player.Stop();
    pm.ClearProject();
  }

  // Places a file on a track at the position.
  void Place(int track, const std::string& path, int64_t at) {
    pm.currentTrack = track;
    pm.position = at;
    pm.ImportMediaFile(1, CString(path.c_str()));
  }

  CQorProjManager pm;
  CProjPlayer player;
};

// ---- The clock and the pictures a play shows ----

// At every clock tick the window notes the position and the number of the ramp picture in the
// play window.
struct Tick {
  int64_t position;
  int picture;
};
std::vector<Tick>* g_ticks = nullptr;
HDC g_playDC = nullptr;

// The number of the ramp picture a DC shows (its brightness counts the frames by fours).
int RampPicture(HDC dc) {
  const COLORREF c = GetPixel(dc, 32, 24);
  const double luma = GetGValue(c) * 219.0 / 255.0 + 16;
  return static_cast<int>(std::lround((luma - 40) / 4));
}

LRESULT CALLBACK ClockWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == UM_PLAY_CLOCK && w == 0 && g_ticks) {
    g_ticks->push_back({static_cast<int64_t>(static_cast<int32_t>(l)), RampPicture(g_playDC)});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

HWND MakeClockWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &ClockWindowProc;
    wc.lpszClassName = "EnginePlaybackClock";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "EnginePlaybackClock", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

using testkit::PumpUntil;

// A memory DC of the size, with its bitmap.
struct Surface {
  Surface(int w, int h) : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)), rect(0, 0, w, h) {
    SelectObject(dc, bitmap);
  }
  ~Surface() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
  CRect rect;
};

// A window of the size and a DC of it: a preview's target, as the play window's is. The engine's
// threads draw into it while the test reads it on its own thread, which a window's pixels allow
// (a memory DC's are for one thread at a time).
struct WindowSurface {
  WindowSurface(int w, int h)
      : window(CreateWindowEx(0, "EnginePlaybackClock", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                              nullptr, nullptr)),
        dc(GetDC(window)),
        rect(0, 0, w, h) {}
  ~WindowSurface() {
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
  HWND window;
  HDC dc;
  CRect rect;
};

// What a play shows, noted while the object lives: the clock ticks that a window of the project
// manager receives, with the ramp picture in the play window at each.
struct PlayWatch {
  explicit PlayWatch(CQorProjManager& manager) : pm(manager), window(MakeClockWindow()) {
    pm.notifyWindows.Add(window);
    g_ticks = &ticks;
    g_playDC = play.dc;
  }
  ~PlayWatch() {
    g_ticks = nullptr;
    g_playDC = nullptr;
    pm.RemoveNotifyWindow(window);
    DestroyWindow(window);
  }
  bool PlayedTo(int64_t ms) const { return !ticks.empty() && ticks.back().position >= ms; }

  CQorProjManager& pm;
  HWND window;  // before the play window: its class is registered with it
  std::vector<Tick> ticks;
  WindowSurface play{64, 48};
};

// A project of more than a minute, a ramp of pictures with a tone, played in preview for six
// seconds with a pause on the way. The test holds the play's time: the timer clock stands still
// (the preview clock carries nothing on between the takes of the audio device) and the device takes
// its sound only as the test lets it, a frame step at a time, once the mix and the pictures of the
// step are ready. At every step the clock has come exactly to the sound the device has taken (no
// tick ahead of it, none missing or left out), the picture composed for the tick is the clip's
// picture of that time, and after the pause both go on from where they stood; the sound reaches
// the device without a gap.
TEST_F(EnginePlayback, LongPreviewKeepsClockPicturesAndSoundTogether) {
  Place(0, g_media->longRamp, 0);
  Place(1, g_media->longTone, 0);
  ProjectRecord* project = pm.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  ASSERT_GT(project->duration, 60000);
  project->videoInfo.frameRate = 25;
  pm.position = 0;
  constexpr int64_t kStep = 40, kPauseAt = 3000, kPlayTo = 6000;

  user::TestDriver clock;
  clock.UseManualTimers();
  PlayWatch watch(pm);
  testkit::HeldSound device(kRate, 2);
  ASSERT_EQ(player.Play(watch.play.dc, &watch.play.rect, nullptr), 1);
  CAVPlayer& engine = player.engine;
  // The picture at the start is composed before the clock starts, or, on a machine too busy for
  // the play's patience, as the clock starts.
  ASSERT_TRUE(PumpUntil([&] { return engine.composedFrames.load() >= 1; }));
  // The player tells its start position before the clock starts.
  ASSERT_EQ(watch.ticks.size(), 1u);
  EXPECT_EQ(watch.ticks[0].position, 0);
  // Waits (a bound against hangs, not a timing check) until the mix has sound waiting for the
  // device and the pictures of the next step are decoded.
  auto readyFor = [&](int64_t position) {
    return PumpUntil([&] {
      bool mixed;
      {
        std::lock_guard<std::mutex> lock(g_bufferSection);
        mixed = !engine.audioBuffers.empty() || engine.audioFinished.load();
      }
      return mixed && engine.decodeHorizon.load() >= static_cast<double>(position + 2 * kStep);
    });
  };
  for (int64_t k = 1; k * kStep <= kPlayTo; ++k) {
    if (k * kStep == kPauseAt + kStep) {
      // A pause with the clock at 3 s: the play goes on from there once it resumes.
      ASSERT_EQ(player.Pause(), 1);
      ASSERT_EQ(player.Resume(), 1);
    }
    ASSERT_TRUE(readyFor(k * kStep)) << "nothing ready for the step at " << k * kStep << " ms";
    ASSERT_TRUE(device.TakeUntil(static_cast<double>(k * kStep))) << "the device took no more at " << k * kStep;
    // The device stops after the block that reaches the step (less than a step of sound).
    const double taken = device.TakenMs();
    ASSERT_LT(taken, static_cast<double>((k + 1) * kStep));
    // The clock ticks up to the step and no further; its picture is composed (one composition
    // per tick, after the one before the clock started).
    PumpUntil(
        [&] { return static_cast<int64_t>(watch.ticks.size()) >= k + 1 && engine.composedFrames.load() >= k + 1; });
    ASSERT_EQ(static_cast<int64_t>(watch.ticks.size()), k + 1) << "with " << taken << " ms of sound taken";
    ASSERT_EQ(watch.ticks.back().position, k * kStep) << "with " << taken << " ms of sound taken";
    ASSERT_EQ(engine.composedFrames.load(), k + 1);
    EXPECT_EQ(RampPicture(watch.play.dc), static_cast<int>(k % 40)) << "the picture at " << k * kStep << " ms";
    ASSERT_EQ(engine.CurrentTime(), k * kStep);
  }
  device.LetGo();
  player.Stop();
  // The sound is a tone all along: no run of silent samples after the start.
  const std::vector<int16_t> heard = device.FirstChannel();
  ASSERT_GT(heard.size(), static_cast<size_t>(kRate * 5));
  EXPECT_LE(soundcheck::LongestSilence(heard, kRate / 5, heard.size()), 4u);
  EXPECT_NEAR(soundcheck::ToneFrequency(heard, kRate, 1000, 5000), 440, 10);
}

// Undo, redo, a split and a deletion while the preview plays: the play goes on reading its own
// copy of the clips, which the edits neither free nor change (the sanitizer watches every read).
TEST_F(EnginePlayback, EditsUndoAndRedoDuringThePreview) {
  Place(0, g_media->shortRamp, 0);
  Place(0, g_media->shortRamp, 8000);
  Place(1, g_media->longTone, 0);
  pm.GetCurrentProject()->videoInfo.frameRate = 25;
  pm.position = 0;
  PlayWatch watch(pm);
  ASSERT_EQ(player.Play(watch.play.dc, &watch.play.rect, nullptr), 1);
  PumpUntil([&] { return watch.PlayedTo(300); }, 60000);
  // Between two edits the play goes on by a clock tick.
  auto playOn = [&] {
    const size_t seen = watch.ticks.size();
    PumpUntil([&] { return watch.ticks.size() > seen; }, 60000);
  };
  for (int round = 0; round < 4; ++round) {
    pm.PushUndo();
    int first = -1;
    pm.SplitClipAtTime(0, &first, 1000 + 700 * round);
    playOn();
    pm.PushUndo();
    pm.DeleteClip(0, 0);
    playOn();
    pm.Undo();
    playOn();
    pm.Undo();
    pm.Redo();
    playOn();
  }
  PumpUntil([&] { return watch.PlayedTo(3500); }, 60000);
  player.Stop();
  ASSERT_TRUE(watch.PlayedTo(3500));
  // The play went on showing the clip it started with (the pictures the window saw changed; how
  // many depends on how busy the machine is while the edits run).
  std::set<int> pictures;
  for (const Tick& t : watch.ticks) pictures.insert(t.picture);
  EXPECT_GE(pictures.size(), 2u);
}

// ---- Captions ----

// The shipped caption styles and caption motions.
struct CaptionPresets {
  CaptionPresets() {
    const CString datas = CString(MONTARO_PROGRAM_DIR) + "/Datas/Caption/";
    CString text;
    CEncryptAppDataManager::ReadText(datas + "capStyle.dat", &text);
    styles.LoadPresets(text, datas + "capStyle.dat");
    CStringArray lines;
    CEncryptAppDataManager::ReadLines(datas + "capmotion.dat", "\r\n", &lines);
    motions.LoadPresets(&lines, datas + "Motion");
    SetCaptionPresets(&styles, &motions);
  }
  ~CaptionPresets() { ClearCaptionPresets(&styles, &motions); }
  int StyleNamed(const char* name) const {
    for (int i = 0; i < styles.names.GetSize(); ++i)
      if (styles.names[i] == name) return i;
    return -1;
  }
  int MotionNamed(const char* name) const {
    for (int i = 0; i < motions.names.GetSize(); ++i)
      if (motions.names[i] == name) return i;
    return -1;
  }
  CTextEffectManager styles;
  CMotionManager motions;
};

// A caption over [500, 1500) in the "Gold" text effect that flies in from the left.
CaptionRecord GoldCaptionFlyingIn(const CaptionPresets& presets, bool withMotionObject) {
  CaptionRecord c;
  c.start = 500;
  c.duration = 1000;
  c.text = "MOVE";
  LOGFONT font{};
  font.lfHeight = 16;
  std::strcpy(font.lfFaceName, "Arial");
  captionfields::SetFont(c, font);
  c.position = StoredRectF{30, 35, 40, 30};
  captionfields::SetTextColor(c, RGB(255, 255, 255));
  captionfields::SetOutlineColor(c, RGB(255, 255, 255));
  captionfields::SetBackColor(c, 0xFFFFFFFFu);  // no back box
  captionfields::SetStyleIndex(c, presets.StyleNamed("Gold"));
  const int motion = presets.MotionNamed("Fly In From Left");
  captionfields::SetAnimationIndex(c, motion);
  if (withMotionObject) {
    c.motionState = std::make_shared<CaptionMotionState>();
    c.motionState->preset = &const_cast<CMotionManager&>(presets.motions).presets[motion];
  }
  return c;
}

// The caption's pixels in a frame (the text is gold or white over a dark blue picture): their
// count, the mean of their column, and how much redder than blue they are on average.
struct CaptionPixels {
  int count = 0;
  double meanX = 0;
  double warmth = 0;
};
CaptionPixels FindCaption(Gdiplus::Bitmap* frame) {
  CaptionPixels found;
  if (!frame) return found;
  double sumX = 0, sumWarmth = 0;
  for (UINT y = 0; y < frame->GetHeight(); ++y)
    for (UINT x = 0; x < frame->GetWidth(); ++x) {
      Gdiplus::Color c;
      frame->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
      if (c.GetR() < 120) continue;
      ++found.count;
      sumX += x;
      sumWarmth += static_cast<double>(c.GetR()) - c.GetB();
    }
  if (found.count) {
    found.meanX = sumX / found.count;
    found.warmth = sumWarmth / found.count;
  }
  return found;
}

TEST_F(EnginePlayback, StillPreviewDrawsTheCaptionInItsSpanWithItsEffect) {
  CaptionPresets presets;
  ASSERT_GT(presets.StyleNamed("Gold"), 0);
  ASSERT_GT(presets.MotionNamed("Fly In From Left"), 0);
  Place(0, g_media->blue, 0);
  pm.captionList.Add(GoldCaptionFlyingIn(presets, false));
  Surface still(160, 120);
  auto captionAt = [&](int64_t position) {
    pm.position = position;
    player.DrawFrameForEdit(still.dc, &still.rect);
    std::unique_ptr<Gdiplus::Bitmap> shown(Gdiplus::Bitmap::FromHBITMAP(still.bitmap, nullptr));
    return FindCaption(shown.get());
  };
  EXPECT_EQ(captionAt(300).count, 0);
  EXPECT_EQ(captionAt(1700).count, 0);
  const CaptionPixels gold = captionAt(1200);
  EXPECT_GT(gold.count, 40);
  // The same caption without its text effect is plain white.
  captionfields::SetStyleIndex(pm.captionList[0], 0);
  const CaptionPixels plain = captionAt(1200);
  EXPECT_GT(plain.count, 40);
  EXPECT_GT(gold.warmth, plain.warmth + 20) << gold.warmth << " " << plain.warmth;
}

// A caption as the captions panel makes the first one: the device's default font ("System", which
// the drawing takes as Times New Roman at 16 pixels), white text on the black back box at the
// bottom of the frame.
TEST_F(EnginePlayback, StillPreviewDrawsTheTextOfANewCaption) {
  Place(0, g_media->blue, 0);
  CaptionRecord c;
  c.start = 0;
  c.duration = 4000;
  c.text = "Hello caption";
  captionfields::SetOutlineColor(c, RGB(255, 255, 255));
  captionfields::SetTextColor(c, RGB(255, 255, 255));
  LOGFONT font{};
  ::GetObject(::GetStockObject(DEVICE_DEFAULT_FONT), sizeof font, &font);
  captionfields::SetFont(c, font);
  c.position = StoredRectF{10, 80, 80, 10};
  pm.captionList.Add(c);
  Surface still(640, 360);
  pm.position = 1000;
  player.DrawFrameForEdit(still.dc, &still.rect);
  std::unique_ptr<Gdiplus::Bitmap> shown(Gdiplus::Bitmap::FromHBITMAP(still.bitmap, nullptr));
  int text = 0, box = 0;
  for (UINT y = 288; y < 324; ++y)
    for (UINT x = 64; x < 576; ++x) {
      Gdiplus::Color px;
      shown->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &px);
      if (px.GetR() > 200 && px.GetG() > 200 && px.GetB() > 200) ++text;
      if (px.GetR() < 30 && px.GetG() < 30 && px.GetB() < 30) ++box;
    }
  EXPECT_GT(text, 100);
  EXPECT_GT(box, 5000);
}

// An export of a clip with the caption: the caption's pixels are in the frames of its span and in
// no other, drawn with its text effect, and moved by its motion (further right as it flies in).
TEST_F(EnginePlayback, ExportedFramesShowTheCaptionMovingInItsSpan) {
  CaptionPresets presets;
  Place(0, g_media->blue, 0);
  pm.GetCurrentProject()->videoInfo.frameRate = 25;
  pm.captionList.Add(GoldCaptionFlyingIn(presets, true));
  pm.position = 0;
  OutputSettings settings;
  settings.frameRate = 25;
  settings.width = 160;
  settings.height = 120;
  settings.videoBitrate = 800;
  settings.sampleRate = kRate;
  settings.channels = 2;
  const std::string output = g_media->dir.File("caption.mp4");
  std::snprintf(settings.outputPath, sizeof settings.outputPath, "%s", output.c_str());
  // The production's sample is made from "sample.mp4" of the tool folder (g_media->sample).
  CAVProducer producer;
  producer.projectManager = &pm;
  producer.toolFolder = g_media->dir.path().c_str();
  producer.tempFolder = g_media->dir.path().c_str();
  ASSERT_EQ(producer.StartProduction(&settings), 1);
  PumpUntil([&] { return !producer.IsProducing(); }, 120000);
  ASSERT_FALSE(producer.IsProducing());
  producer.player.Stop();

  // The pictures as the writer made them, before any sound is merged.
  const std::string pictures = producer.IntermediatePath().GetString();
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(pictures.c_str()), 1);
  std::vector<CaptionPixels> frames;
  for (Gdiplus::Bitmap* next = nullptr; reader.GetFrame(0, &next, nullptr), next != nullptr; next = nullptr) {
    frames.push_back(FindCaption(next));
    delete next;
  }
  reader.Close();
  ASSERT_GE(frames.size(), 48u);
  // Frame n shows the time n x 40 ms.
  for (size_t n = 0; n < frames.size(); ++n) {
    const int64_t t = static_cast<int64_t>(n) * 40;
    if (t < 480 || t >= 1520) {
      EXPECT_EQ(frames[n].count, 0) << "frame at " << t;
    }
  }
  const CaptionPixels flying = frames[20];  // 800 ms: 30 % of the caption, on its way in
  const CaptionPixels landed = frames[30];  // 1200 ms: at its own place
  EXPECT_GT(flying.count, 40);
  EXPECT_GT(landed.count, 40);
  EXPECT_GT(landed.meanX, flying.meanX + 20);
  EXPECT_GT(landed.warmth, 25);  // gold, where plain white text has none
  std::remove(pictures.c_str());
}

// ---- A project saved before pictures were turned ----

// A project saved before the pictures of a file were turned as it shows them recorded the phone
// video's clips at the stored size (96 x 64, the project too): three clips of it, the second
// cropped to its left half, the third turned a quarter by its own rotation. Reopened, every clip
// looks as it did: its pictures unturned (not the upright picture stretched into the lying frame),
// the crop cutting the same area, the rotation turning it once; in the clips' first pictures, the
// still preview and the frames of an export; and saved again, the project still means the same.
TEST_F(EnginePlayback, AProjectSavedBeforePicturesWereTurnedLooksAsItDid) {
  using namespace quarters;
  for (int k = 0; k < 3; ++k) Place(0, g_media->phone, pm.GetTrackEnd(0, 0));
  ProjectRecord* project = pm.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->tracks[0].clipCount(), 3);
  // The project as it was saved then: the stored size wherever a picture size is recorded.
  project->videoInfo.width = 96;
  project->videoInfo.height = 64;
  project->videoInfo.frameRate = 25;
  for (ClipRecord& clip : project->tracks[0].clips) {
    // Recorded now: as shown.
    ASSERT_EQ(layout::GetI32(clip.streamInfo.data(), VideoStreamInfoLayout::width), 64);
    ASSERT_EQ(layout::GetI32(clip.streamInfo.data(), VideoStreamInfoLayout::height), 96);
    layout::PutI32(clip.streamInfo.data(), VideoStreamInfoLayout::width, 96);
    layout::PutI32(clip.streamInfo.data(), VideoStreamInfoLayout::height, 64);
  }
  project->tracks[0].clips[1].videoConfig->crop = StoredRectF{0, 0, 50, 100};
  project->tracks[0].clips[2].videoConfig->rotation = 90;
  const std::string saved = g_media->dir.File("saved before.umproj");
  ASSERT_EQ(pm.WriteProjectFile(saved.c_str()), 1);
  const std::vector<uint32_t> asStored = {kRed, kGreen, kBlue, kWhite}, leftHalf = {kRed, kRed, kBlue, kBlue},
                              turnedOnce = {kBlue, kRed, kWhite, kGreen};
  const std::vector<uint32_t>* looks[3] = {&asStored, &leftHalf, &turnedOnce};

  for (const std::string& file : {saved, g_media->dir.File("saved again.umproj")}) {
    SCOPED_TRACE(file);
    pm.ClearProject();
    ASSERT_EQ(pm.LoadProject(file.c_str()), 1);
    project = pm.GetCurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->tracks[0].clipCount(), 3);
    for (const ClipRecord& clip : project->tracks[0].clips) {
      ASSERT_TRUE(clip.frameImage);
      EXPECT_EQ(clip.frameImage->GetWidth(), 96u);
      EXPECT_EQ(clip.frameImage->GetHeight(), 64u);
      EXPECT_EQ(Quarters(clip.frameImage.get()), asStored);
      ASSERT_TRUE(clip.thumbnail);
      EXPECT_EQ(Quarters(clip.thumbnail.get()), asStored);
    }
    Surface still(96, 64);
    for (int k = 0; k < 3; ++k) {
      pm.position = project->tracks[0].clips[k].start + 400;
      player.DrawFrameForEdit(still.dc, &still.rect);
      std::unique_ptr<Gdiplus::Bitmap> shown(Gdiplus::Bitmap::FromHBITMAP(still.bitmap, nullptr));
      EXPECT_EQ(Quarters(shown.get()), *looks[k]) << "the still preview of clip " << k;
    }
    ASSERT_EQ(pm.WriteProjectFile(g_media->dir.File("saved again.umproj").c_str()), 1);
  }

  // The export, at the project's size.
  pm.position = 0;
  OutputSettings settings;
  settings.frameRate = 25;
  settings.width = 96;
  settings.height = 64;
  settings.videoBitrate = 800;
  settings.sampleRate = kRate;
  settings.channels = 2;
  const std::string output = g_media->dir.File("saved before.mp4");
  std::snprintf(settings.outputPath, sizeof settings.outputPath, "%s", output.c_str());
  CAVProducer producer;
  producer.projectManager = &pm;
  producer.toolFolder = g_media->dir.path().c_str();
  producer.tempFolder = g_media->dir.path().c_str();
  ASSERT_EQ(producer.StartProduction(&settings), 1);
  PumpUntil([&] { return !producer.IsProducing(); }, 120000);
  ASSERT_FALSE(producer.IsProducing());
  producer.player.Stop();
  const std::string pictures = producer.IntermediatePath().GetString();
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(pictures.c_str()), 1);
  std::vector<std::vector<uint32_t>> frames;
  for (Gdiplus::Bitmap* next = nullptr; reader.GetFrame(0, &next, nullptr), next != nullptr; next = nullptr) {
    frames.push_back(Quarters(next));
    delete next;
  }
  reader.Close();
  std::remove(pictures.c_str());
  // Frame n shows the time n x 40 ms.
  for (int k = 0; k < 3; ++k) {
    const size_t n = static_cast<size_t>((project->tracks[0].clips[k].start + 400) / 40);
    ASSERT_LT(n, frames.size());
    EXPECT_EQ(frames[n], *looks[k]) << "the exported frame " << n << " of clip " << k;
  }
}

}  // namespace
