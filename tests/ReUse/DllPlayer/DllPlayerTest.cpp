// The player library wrapper and the player library playing a generated file headless.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ReUse/DllPlayer/DllPlayer.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/VideoSurface/VideoSurface.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/ColourClips.h"
#include "tests/support/DamagedMedia.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/RunGate.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::string> Words(const CStringArray& list) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) out.emplace_back(list.GetAt(i));
  return out;
}

TEST(DllPlayerArgumentsTest, ListOfStartDllPlayback) {
  CRect area(10, 20, 650, 380);
  CStringArray list;
  using W = std::vector<std::string>;
  const std::pair<const char*, W> cases[] = {
      {"", {"cc.exe", "-x", "640", "-y", "360", "my file; $(x).mp4"}},
      {"   ", {"cc.exe", "-x", "640", "-y", "360", "my file; $(x).mp4"}},
      {" -an -fs ", {"cc.exe", "-an", "-fs", "-x", "640", "-y", "360", "my file; $(x).mp4"}},
      {"-an  -fs", {"cc.exe", "-an", "", "-fs", "-x", "640", "-y", "360", "my file; $(x).mp4"}},
  };
  for (auto& [options, expected] : cases) {
    BuildDllPlaybackArguments("my file; $(x).mp4", options, area, &list);
    EXPECT_EQ(Words(list), expected) << options;
  }
}

TEST(DllPlayerArgumentsTest, NothingIsCalledBeforeAStart) {
  CDllPlayer player;
  EXPECT_EQ(player.LocateAt(0.5), -1);
  player.Stop(0);
  player.Pause();
  EXPECT_EQ(player.GetMute(), 0);
  EXPECT_EQ(player.m_playerHandle, -1);
  EXPECT_STREQ(player.GetVersion(), "6.4.0.1");
}

// What the callbacks saw.
struct Seen {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int64_t> positions;  // ms
  int64_t duration = 0;            // ms
  int event = -1;
  bool WaitFor(const std::function<bool()>& ready) {
    std::unique_lock<std::mutex> g(lock);
    // Looks again every 20 ms (some states change without a callback); a generous safety limit,
    // since the file plays in real time.
    for (int i = 0; i < 6000 && !ready(); ++i) changed.wait_for(g, std::chrono::milliseconds(20));
    return ready();
  }
};

void OnProgress(int64_t duration, int64_t position, void* owner) {
  auto* s = static_cast<Seen*>(owner);
  std::lock_guard<std::mutex> g(s->lock);
  s->duration = duration / 1000;
  s->positions.push_back(position / 1000);
  s->changed.notify_all();
}

void OnEvent(int32_t code, void* owner) {
  auto* s = static_cast<Seen*>(owner);
  std::lock_guard<std::mutex> g(s->lock);
  s->event = code;
  s->changed.notify_all();
}

class DllPlayerPlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitFFmpeg(MONTARO_PROGRAM_DIR); }
  TempFolder dir;
  static void RunEngine(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    CFFMpeg engine;
    engine.m_opt.ResetOptions(engine.m_globals);
    EXPECT_EQ(engine.main(int(argv.size()), argv.data()), 0);
  }
  // A bare H.264 stream: no container, so neither the pictures' times nor the length are told.
  std::string MakeBareStream(int seconds) {
    std::string path = dir / "bare stream.h264";
    RunEngine({"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=" + std::to_string(seconds), "-vcodec",
               "libx264", "-pix_fmt", "yuv420p", path});
    return path;
  }
  std::string MakeClip(int seconds) {
    std::string path = dir / "clip with blanks.avi";
    std::vector<std::string> words{"-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=64x48:rate=25:duration=" + std::to_string(seconds),
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=22050:duration=" + std::to_string(seconds),
                                   "-vcodec",
                                   "mpeg4",
                                   "-acodec",
                                   "pcm_s16le",
                                   path};
    RunEngine(words);
    return path;
  }
  // An FLV of the kind that broke the player when damaged: FLV1 pictures, MP3 stereo sound.
  std::string MakeFlv(int seconds) {
    std::string path = dir / "clip.flv";
    std::vector<std::string> words{"-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=64x48:rate=25:duration=" + std::to_string(seconds),
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds),
                                   "-vcodec",
                                   "flv",
                                   "-acodec",
                                   "libmp3lame",
                                   "-ac",
                                   "2",
                                   "-ar",
                                   "44100",
                                   path};
    RunEngine(words);
    return path;
  }
  // Starts the play in the host's window 7 (-1: none, the library shows the pictures in a window
  // of its own).
  static void Start(CDllPlayer* player, Seen* seen, const std::string& path, int window = 7) {
    player->m_owner = seen;
    player->m_progressProc = OnProgress;
    player->m_eventProc = OnEvent;
    ASSERT_EQ(StartDllPlayback(path.c_str(), window, "", CRect(0, 0, 64, 48), player), 0);
  }

  // Starts the play with each progress report passing the gate, and waits until the first report
  // is held there (a stop lets it go).
  static void StartHeld(CDllPlayer* player, Seen* seen, testkit::RunGate* gate, const std::string& path,
                        int window = 7) {
    player->progressGate = [gate](int64_t, int64_t, const std::atomic<bool>& stopping) {
      gate->Pass([&] { return stopping.load(); });
    };
    ASSERT_NO_FATAL_FAILURE(Start(player, seen, path, window));
    ASSERT_TRUE(seen->WaitFor([&] { return gate->Held(); }));
  }

  // Lets the held play go on and waits until it has ended by itself, at the file's end.
  static void LetItEnd(testkit::RunGate* gate, Seen* seen) {
    gate->Open();
    ASSERT_TRUE(seen->WaitFor([&] { return seen->event >= 0; }));
    EXPECT_EQ(seen->event, kPlayerEventEnded);
  }

  // Starts the play held at its first report and takes the picture that the window's surface
  // shows then: the first picture.
  static void TakeFirstPicture(CDllPlayer* player, Seen* seen, testkit::RunGate* gate, const std::string& path,
                               std::vector<uint32_t>* pixels, int* width, int* height) {
    ASSERT_NO_FATAL_FAILURE(StartHeld(player, seen, gate, path));
    videosurface::Reader surface;
    ASSERT_TRUE(surface.Attach(videosurface::SurfaceName(getpid(), 7)));
    ASSERT_TRUE(surface.ReadNew(pixels, width, height));
  }
};

TEST_F(DllPlayerPlayTest, PlaysToItsEndAndReportsProgress) {
  std::string clip = MakeClip(1);
  CDllPlayer player;
  Seen seen;
  Start(&player, &seen, clip);
  ASSERT_NE(g_playerDll, nullptr);
  EXPECT_GE(player.m_playerHandle, 0);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
  EXPECT_EQ(seen.event, kPlayerEventEnded);
  EXPECT_EQ(seen.duration, 1000);
  ASSERT_GE(seen.positions.size(), 10u);
  for (size_t i = 1; i < seen.positions.size(); ++i) EXPECT_GE(seen.positions[i], seen.positions[i - 1]);
  EXPECT_EQ(seen.positions.back(), 1000);
  EXPECT_EQ(player.GetFrameWidth(), 64);
  EXPECT_EQ(player.GetPlayState(), kPlayStateEnded);
  EXPECT_NE(player.CurrentFrame(), 0);
  EXPECT_EQ(player.SaveCurrentFrameBmp((dir / "frame.bmp").c_str()), 1);
  EXPECT_EQ(TempFolder::Read(dir / "frame.bmp").substr(0, 2), "BM");
}

// A bare stream tells no picture's time and no length: its pictures are played one frame's length
// after another, so the play takes the stream's own time and the time reported follows the
// pictures to the last one, where the play ends.
TEST_F(DllPlayerPlayTest, ABareStreamPlaysItsPicturesAtTheirRateToItsEnd) {
  const std::string stream = MakeBareStream(1);
  CDllPlayer player;
  Seen seen;
  Start(&player, &seen, stream);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
  EXPECT_EQ(seen.event, kPlayerEventEnded);
  EXPECT_EQ(player.GetLastErrMsg(), 0);
  std::lock_guard<std::mutex> g(seen.lock);
  EXPECT_EQ(seen.duration, 0);  // not known
  // One report for each of the 25 pictures, 40 ms apart, and the end's report where it came.
  ASSERT_EQ(seen.positions.size(), 26u);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(seen.positions[i], int64_t(i) * 40) << i;
  EXPECT_EQ(seen.positions.back(), 960);
}

// A machine without a sound device: the audio part of SDL cannot start, and the file still plays
// its pictures to its end, without sound.
TEST_F(DllPlayerPlayTest, WithoutASoundDeviceThePicturesStillPlayToTheEnd) {
  const std::string clip = MakeClip(1);
  // Whatever an earlier play started is let go, so that the audio part starts afresh.
  if (auto quit = reinterpret_cast<void (*)()>(g_getFFmpegProc ? g_getFFmpegProc("SDL_Quit") : nullptr)) quit();
  struct NoSoundDevice {
    NoSoundDevice() { setenv("SDL_AUDIODRIVER", "montaro-no-such-driver", 1); }
    ~NoSoundDevice() { setenv("SDL_AUDIODRIVER", "dummy", 1); }  // the test main's driver
  } noSound;
  CDllPlayer player;
  Seen seen;
  Start(&player, &seen, clip);
  ASSERT_NE(g_playerDll, nullptr);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
  EXPECT_EQ(seen.event, kPlayerEventEnded);
  EXPECT_EQ(seen.duration, 1000);
  ASSERT_FALSE(seen.positions.empty());
  EXPECT_EQ(seen.positions.back(), 1000);
  EXPECT_EQ(player.GetFrameWidth(), 64);
  EXPECT_NE(player.CurrentFrame(), 0);
}

// The play is held at a known point while the test pauses it, so that the pause comes while the
// play is under way whatever the machine's speed; a pause holds the clock, a move made while paused
// is reported at once and nothing else is played until the play resumes.
TEST_F(DllPlayerPlayTest, PauseHoldsThePositionAndLocateMovesIt) {
  std::string clip = MakeClip(4);
  // The gate and the reports outlive the player, which ends its play as it goes.
  testkit::RunGate gate;
  Seen seen, again;
  CDllPlayer player;
  player.progressGate = [&](int64_t, int64_t position, const std::atomic<bool>& stopping) {
    if (position >= 200000) gate.Pass([&] { return stopping.load(); });
  };
  Start(&player, &seen, clip);
  HMODULE loaded = g_playerDll;
  ASSERT_TRUE(seen.WaitFor([&] { return gate.Held(); }));
  player.Pause();
  EXPECT_EQ(player.GetPaused(), 1);
  gate.Open();
  ASSERT_TRUE(seen.WaitFor([&] { return player.GetPlayState() == kPlayStatePaused; }));
  size_t heldAt;
  {
    std::lock_guard<std::mutex> g(seen.lock);
    heldAt = seen.positions.size();
    // The picture reported at the gate is the last one shown before the pause.
    EXPECT_GE(seen.positions.back(), 200);
    EXPECT_LT(seen.positions.back(), 3000);
  }
  EXPECT_EQ(gate.Passed(), 1);
  // A move while paused: its position comes at once, and the play holds again there.
  EXPECT_EQ(player.LocateAt(0.75), 0);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.positions.size() > heldAt; }));
  ASSERT_TRUE(seen.WaitFor([&] { return player.GetPlayState() == kPlayStatePaused && !player.GetSeeking(); }));
  {
    std::lock_guard<std::mutex> g(seen.lock);
    ASSERT_EQ(seen.positions.size(), heldAt + 1);  // nothing played while paused
    EXPECT_EQ(seen.positions.back(), seen.duration * 3 / 4);
  }
  player.Resume();
  EXPECT_EQ(player.GetPaused(), 0);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
  EXPECT_EQ(seen.event, kPlayerEventEnded);
  {
    std::lock_guard<std::mutex> g(seen.lock);
    // From the move on, the play went on from there to its end.
    for (size_t i = heldAt + 1; i < seen.positions.size(); ++i) EXPECT_GE(seen.positions[i], seen.positions[i - 1]);
    EXPECT_EQ(seen.positions.back(), 4000);
  }

  // A second start loads nothing again and takes a fresh player state. It is held at its first
  // report, paused there, and stopped while paused: the stop comes before the play's end.
  gate.Shut();
  player.progressGate = [&](int64_t, int64_t, const std::atomic<bool>& stopping) {
    gate.Pass([&] { return stopping.load(); });
  };
  Start(&player, &again, clip);
  EXPECT_EQ(g_playerDll, loaded);
  EXPECT_GE(player.m_playerHandle, 0);
  ASSERT_TRUE(again.WaitFor([&] { return gate.Held(); }));
  player.Pause();
  gate.Open();
  ASSERT_TRUE(again.WaitFor([&] { return player.GetPlayState() == kPlayStatePaused; }));
  player.Stop(0);
  ASSERT_TRUE(again.WaitFor([&] { return again.event >= 0; }));
  EXPECT_EQ(again.event, kPlayerEventStopped);
  player.SetMute(1);
  EXPECT_EQ(player.GetMute(), 1);
  player.SetAudioVolume(40);
  EXPECT_EQ(player.GetAudioVolume(), 40);
}

// A phone's upright recording, stored lying down with a quarter turn to show it: the play shows it
// upright in the host's window, tells its size as shown, and the frame it keeps is saved upright.
TEST_F(DllPlayerPlayTest, ARotatedFileIsShownAsItsFileSays) {
  // Stored 48 x 32: red top left, green top right, blue bottom left, white bottom right; turned a
  // quarter clockwise to be shown, blue comes top left, red top right, white bottom left, green
  // bottom right.
  const std::string clip = dir / "upright phone.mov";
  RunEngine({"-y", "-f", "lavfi", "-i",
             "color=c=red:s=48x32:r=25:d=1,drawbox=x=24:y=0:w=24:h=16:color=lime:t=fill,drawbox=x=0:y=16:w=24:h=16:"
             "color=blue:t=fill,drawbox=x=24:y=16:w=24:h=16:color=white:t=fill",
             "-vcodec", "libx264", "-pix_fmt", "yuv420p", "-metadata:s:v", "rotate=90", clip});
  const std::vector<uint32_t> upright = {0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FF00};
  // The quarter colours (nearest of the four) of a picture of 0x00RRGGBB pixels.
  const auto quarters = [&](const std::vector<uint32_t>& px, int w, int h) {
    std::vector<uint32_t> out;
    const std::pair<int, int> points[] = {
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (auto [x, y] : points) {
      const uint32_t p = px[static_cast<size_t>(y) * w + x];
      uint32_t best = 0;
      int bestDistance = 1 << 30;
      for (uint32_t c : upright) {
        int d = 0;
        for (int shift : {16, 8, 0}) {
          const int e = int((p >> shift) & 0xFF) - int((c >> shift) & 0xFF);
          d += e * e;
        }
        if (d < bestDistance) bestDistance = d, best = c;
      }
      out.push_back(best);
    }
    return out;
  };

  testkit::RunGate gate;
  Seen seen;
  CDllPlayer player;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_NO_FATAL_FAILURE(TakeFirstPicture(&player, &seen, &gate, clip, &pixels, &w, &h));
  EXPECT_EQ(w, 32);  // whole at its proportions in the window's area of 64 x 48
  EXPECT_EQ(h, 48);
  EXPECT_EQ(quarters(pixels, w, h), upright);
  EXPECT_EQ(player.GetFrameWidth(), 32);
  EXPECT_EQ(player.GetFrameHeight(), 48);
  const std::string saved = dir / "frame.bmp";
  ASSERT_EQ(player.SaveCurrentFrameBmp(saved.c_str()), 1);
  std::unique_ptr<Gdiplus::Bitmap> frame(Gdiplus::Bitmap::FromFile(CString(saved.c_str()).ToWide().c_str()));
  ASSERT_TRUE(frame && frame->GetLastStatus() == Gdiplus::Ok);
  ASSERT_EQ(frame->GetWidth(), 32u);
  ASSERT_EQ(frame->GetHeight(), 48u);
  std::vector<uint32_t> framePixels;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 32; ++x) {
      Gdiplus::Color c;
      frame->GetPixel(x, y, &c);
      framePixels.push_back(c.GetValue() & 0xFFFFFF);
    }
  EXPECT_EQ(quarters(framePixels, 32, 48), upright);
  ASSERT_NO_FATAL_FAILURE(LetItEnd(&gate, &seen));
}

// A PAL camera's kind of picture, stored of samples wider than high (here 32 x 32 of samples twice
// as wide): the play shows it at the proportions they make, 64 x 32, whole in the window's area of
// 64 x 48, and tells that size.
TEST_F(DllPlayerPlayTest, WideSamplesAreShownAtTheProportionsTheyMake) {
  const std::string clip = dir / "wide samples.mp4";
  RunEngine({"-y", "-f", "lavfi", "-i", "color=c=red:s=32x32:r=25:d=1,setsar=2/1", "-vcodec", "libx264", "-pix_fmt",
             "yuv420p", clip});
  testkit::RunGate gate;
  Seen seen;
  CDllPlayer player;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_NO_FATAL_FAILURE(TakeFirstPicture(&player, &seen, &gate, clip, &pixels, &w, &h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(player.GetFrameWidth(), 64);
  EXPECT_EQ(player.GetFrameHeight(), 32);
  EXPECT_FLOAT_EQ(player.GetAspectRatio(), 2.0f);
  ASSERT_NO_FATAL_FAILURE(LetItEnd(&gate, &seen));
}

// Without a window of the host's (none named), the play shows its pictures in an SDL window of its
// own, of the area asked for: a standing picture stands whole in it, centred on black, rather than
// stretched over the window.
TEST_F(DllPlayerPlayTest, ItsOwnWindowShowsAStandingPictureWholeOnBlack) {
  const std::string clip = dir / "standing.mp4";
  RunEngine(
      {"-y", "-f", "lavfi", "-i", "color=c=white:s=32x64:r=25:d=1", "-vcodec", "libx264", "-pix_fmt", "yuv420p", clip});
  testkit::RunGate gate;
  Seen seen;
  CDllPlayer player;
  player.progressGate = [&gate](int64_t, int64_t, const std::atomic<bool>& stopping) {
    gate.Pass([&] { return stopping.load(); });
  };
  player.m_owner = &seen;
  player.m_progressProc = OnProgress;
  player.m_eventProc = OnEvent;
  ASSERT_EQ(StartDllPlayback(clip.c_str(), -1, "", CRect(0, 0, 64, 48), &player), 0);
  ASSERT_TRUE(seen.WaitFor([&] { return gate.Held(); }));
  // Held at the report of the first picture, which the play's window shows: the SDL the host binds.
  auto fromId = reinterpret_cast<SDL_Window* (*)(Uint32)>(g_getFFmpegProc("SDL_GetWindowFromID"));
  auto titleOf = reinterpret_cast<const char* (*)(SDL_Window*)>(g_getFFmpegProc("SDL_GetWindowTitle"));
  auto surfaceOf = reinterpret_cast<SDL_Surface* (*)(SDL_Window*)>(g_getFFmpegProc("SDL_GetWindowSurface"));
  ASSERT_TRUE(fromId && titleOf && surfaceOf);
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 1000 && !window; ++id)
    if (SDL_Window* w = fromId(id); w && std::string(titleOf(w)) == "Lumivo") window = w;
  ASSERT_NE(window, nullptr);
  SDL_Surface* shown = surfaceOf(window);
  ASSERT_TRUE(shown && shown->format && shown->format->BytesPerPixel == 4);
  ASSERT_EQ(shown->w, 64);
  ASSERT_EQ(shown->h, 48);
  // The columns that are lit: the picture 24 x 48 (its 1:2 in 64 x 48), from x 20.
  int left = shown->w, right = -1;
  for (int y = 0; y < shown->h; ++y)
    for (int x = 0; x < shown->w; ++x) {
      const uint32_t p = static_cast<const uint32_t*>(shown->pixels)[y * (shown->pitch / 4) + x];
      if ((p & 0xFFFFFF) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
    }
  EXPECT_NEAR(left, 20, 1);
  EXPECT_NEAR(right - left + 1, 24, 1);
  ASSERT_NO_FATAL_FAILURE(LetItEnd(&gate, &seen));
}

// An SDL function through the lookup the library is given.
template <class F>
F Sdl(const char* name) {
  return reinterpret_cast<F>(g_getFFmpegProc ? g_getFFmpegProc(name) : nullptr);
}

// The colour (0xRRGGBB) in the middle of the window the library made of its own (titled "Lumivo"),
// as its surface holds it; false when there is none.
bool OwnWindowMiddle(uint32_t* colour) {
  auto fromId = Sdl<decltype(&SDL_GetWindowFromID)>("SDL_GetWindowFromID");
  auto titleOf = Sdl<decltype(&SDL_GetWindowTitle)>("SDL_GetWindowTitle");
  auto surfaceOf = Sdl<decltype(&SDL_GetWindowSurface)>("SDL_GetWindowSurface");
  auto rgbOf = Sdl<decltype(&SDL_GetRGB)>("SDL_GetRGB");
  if (!fromId || !titleOf || !surfaceOf || !rgbOf) return false;
  // Windows are numbered from 1 in the order they are made; those of earlier plays are gone.
  for (Uint32 id = 1; id < 10000; ++id) {
    SDL_Window* window = fromId(id);
    if (!window || std::strcmp(titleOf(window), "Lumivo") != 0) continue;
    const SDL_Surface* surface = surfaceOf(window);
    if (!surface || !surface->pixels || surface->format->BytesPerPixel != 4) return false;
    Uint32 pixel = 0;
    std::memcpy(&pixel,
                static_cast<const uint8_t*>(surface->pixels) + (surface->h / 2) * surface->pitch + (surface->w / 2) * 4,
                4);
    Uint8 r = 0, g = 0, b = 0;
    rgbOf(pixel, surface->format, &r, &g, &b);
    *colour = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    return true;
  }
  return false;
}

// A file tagged BT.709, as phones and cameras write HD video: the play shows its colours as the
// libraries read them in that matrix, in the host's window and in a window of the library's own,
// and the frame it keeps is saved in them.
TEST_F(DllPlayerPlayTest, ABt709FileIsShownInItsColours) {
  const std::string clip = dir / "bt709.mp4";
  RunEngine(testkit::Bt709ClipWords(clip, "0x1EBE3C", 64, 48));
  ASSERT_EQ(ReadMediaFacts(clip).colourMatrix, AVCOL_SPC_BT709);
  const RgbPicture source = ReadPictureAt(clip, 0);
  ASSERT_FALSE(source.empty());
  const uint32_t colour = source.Mean(16, 12, 48, 36);
  ASSERT_LE(ColourDistance(colour, 0x1EBE3C), 6) << std::hex << colour;

  for (const int window : {7, -1}) {
    SCOPED_TRACE(window < 0 ? "the library's own window" : "the host's window");
    testkit::RunGate gate;
    Seen seen;
    CDllPlayer player;
    ASSERT_NO_FATAL_FAILURE(StartHeld(&player, &seen, &gate, clip, window));
    // Held at the report of the first picture, which the window shows.
    uint32_t shown = 0;
    if (window < 0) {
      ASSERT_TRUE(OwnWindowMiddle(&shown));
    } else {
      videosurface::Reader surface;
      ASSERT_TRUE(surface.Attach(videosurface::SurfaceName(getpid(), window)));
      std::vector<uint32_t> pixels;
      int w = 0, h = 0;
      ASSERT_TRUE(surface.ReadNew(&pixels, &w, &h));
      shown = pixels[static_cast<size_t>(h / 2) * w + w / 2] & 0xFFFFFF;
      surface.Detach();
    }
    EXPECT_LE(ColourDistance(shown, colour), 6) << std::hex << shown << " shown, " << colour << " in the file";
    const std::string saved = dir / "frame.bmp";
    ASSERT_EQ(player.SaveCurrentFrameBmp(saved.c_str()), 1);
    std::unique_ptr<Gdiplus::Bitmap> frame(Gdiplus::Bitmap::FromFile(CString(saved.c_str()).ToWide().c_str()));
    ASSERT_TRUE(frame && frame->GetLastStatus() == Gdiplus::Ok);
    Gdiplus::Color middle;
    frame->GetPixel(32, 24, &middle);
    EXPECT_LE(ColourDistance(middle.GetValue() & 0xFFFFFF, colour), 6) << std::hex << middle.GetValue() << " saved";
    gate.Open();
    ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
    EXPECT_EQ(seen.event, kPlayerEventEnded);
  }
}

// A file whose sound runs on past its last picture (its container tells the sound's length): the
// time is reported on through the sound, so the play's position moves on to the sound's end rather
// than standing at the last picture, up to its last half second: the sound decoded last, which runs
// half a second ahead of the play and so plays out after the file has been read. The play is held
// at its first report in the last tenth of a second before the end's own, which only the reports
// made while that sound plays out reach (those made while the file is read stop half a second
// before the end).
TEST_F(DllPlayerPlayTest, TheTimeMovesOnWithTheSoundPastTheLastPicture) {
  const std::string clip = dir / "long sound.mp4";
  RunEngine({"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=22050:duration=3", "-vcodec", "mpeg4", "-acodec", "aac", clip});
  testkit::RunGate gate;
  Seen seen;
  CDllPlayer player;
  player.progressGate = [&](int64_t duration, int64_t position, const std::atomic<bool>& stopping) {
    if (position >= duration - 100000 && position < duration) gate.Pass([&] { return stopping.load(); });
  };
  Start(&player, &seen, clip);
  ASSERT_TRUE(seen.WaitFor([&] { return gate.Held() || seen.event >= 0; }));
  EXPECT_TRUE(gate.Held()) << "no time was reported in the last half second, while the sound played out";
  gate.Open();
  ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
  EXPECT_EQ(seen.event, kPlayerEventEnded);
  std::lock_guard<std::mutex> g(seen.lock);
  EXPECT_NEAR(seen.duration, 3000, 100);
  // The time never went back, the pictures' reports and the sound's mixed, and came to the end.
  for (size_t i = 1; i < seen.positions.size(); ++i) EXPECT_GE(seen.positions[i], seen.positions[i - 1]) << i;
  EXPECT_EQ(seen.positions.back(), seen.duration);
}

// A play held at its gate and stopped there: the stop lets it go and ends it as stopped.
TEST_F(DllPlayerPlayTest, AStopReleasesAPlayHeldAtItsGate) {
  const std::string clip = MakeClip(1);
  testkit::RunGate gate;
  Seen seen;
  CDllPlayer player;
  ASSERT_NO_FATAL_FAILURE(StartHeld(&player, &seen, &gate, clip));
  player.Stop(0);
  ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
  EXPECT_EQ(seen.event, kPlayerEventStopped);
  std::lock_guard<std::mutex> g(seen.lock);
  EXPECT_EQ(seen.positions.size(), 1u);  // the held report reached the owner, and no other
}

// The player library survives any file. A damaged FLV whose sound changes its format in the middle
// used to end the process in the sound converter; now the converter is made again for the new
// format and the play goes on to its end. Bit-flipped copies play as far as they can, and a file
// that is no media at all ends its play at once, with the error.
TEST_F(DllPlayerPlayTest, DamagedFilesEndTheirPlayAndNeverThePlayer) {
  const std::string clip = MakeFlv(2);
  struct Case {
    std::string path;
    int32_t error;  // -1: any
  };
  std::vector<Case> cases;
  const std::string changing = dir / "sound format changes.flv";
  ASSERT_TRUE(damaged::WriteFlvWithSoundFormatChanges(clip, changing));
  cases.push_back({changing, 0});
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    const std::string flipped = dir / ("flipped" + std::to_string(seed) + ".flv");
    ASSERT_TRUE(damaged::WriteBitFlippedCopy(clip, flipped, seed, 400, 13));
    cases.push_back({flipped, -1});
  }
  const std::string noise = dir / "noise.flv";
  ASSERT_TRUE(damaged::WriteBytes(noise, std::vector<uint8_t>(5000, 0x5A)));
  cases.push_back({noise, kPlayerErrorOpen});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CDllPlayer player;
    Seen seen;
    Start(&player, &seen, c.path);
    ASSERT_TRUE(seen.WaitFor([&] { return seen.event >= 0; }));
    EXPECT_EQ(seen.event, kPlayerEventEnded);
    EXPECT_EQ(player.GetPlayState(), kPlayStateEnded);
    if (c.error >= 0) {
      EXPECT_EQ(player.GetLastErrMsg(), c.error);
    }
    if (c.error == 0) {
      std::lock_guard<std::mutex> g(seen.lock);
      ASSERT_FALSE(seen.positions.empty());
      EXPECT_EQ(seen.positions.back(), seen.duration);  // played to its end
    }
  }
}

}  // namespace
