// The player helper: its arguments, a play of a generated clip headless with its pictures read
// from the window's surface and its end by itself, its sound played on SDL's dummy sound device
// (with pictures, alone, and pictures alone when no sound device opens), a file it cannot open,
// and a file played from the play window with the pictures appearing in the video host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Montaro/Play/PlayWinDlg.h"
#include "PlayTestSupport.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/VideoSurface/VideoSurface.h"
#include "TempFolder.h"
#include "tests/support/ColourClips.h"
#include "tests/support/LibavProbe.h"
#include "tools/qorplay2/QorPlay2.h"

PlayTestApp theApp;

namespace fs = std::filesystem;

namespace {

const std::string kHelper = MONTARO_PROGRAM_DIR "/QorPlay2";

bool RunEngine(std::vector<std::string> words) {
  InitFFmpeg(MONTARO_PROGRAM_DIR);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  return engine.main(static_cast<int>(argv.size()), argv.data()) == 0;
}

bool MakeClip(const std::string& path, int seconds) {
  return RunEngine({"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=" + std::to_string(seconds),
                    "-vcodec", "mpeg4", path});
}

// A clip of pictures and a 440 Hz tone, or the tone alone.
bool MakeClipWithSound(const std::string& path, int seconds) {
  const std::string d = std::to_string(seconds);
  return RunEngine({"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=" + d, "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=22050:duration=" + d, "-vcodec", "mpeg4", "-acodec", "pcm_s16le",
                    path});
}
bool MakeTone(const std::string& path, int seconds) {
  return RunEngine({"-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds), "-ac", "1", path});
}

// The seconds of sound the helper's last line reports; -1 when it reports none.
double SoundSeconds(const std::string& output) {
  const size_t end = output.rfind(" s of sound");
  if (end == std::string::npos) return -1;
  const size_t start = output.rfind(' ', end - 1);
  return std::atof(output.substr(start + 1, end - start - 1).c_str());
}

// Starts the helper as the play window does: an argument vector, SDL_WINDOWID, its output into a
// file.
HANDLE StartHelper(const std::vector<std::string>& args, long window, const std::string& output,
                   std::vector<std::string> environment = {}) {
  std::vector<std::string> argv{kHelper};
  argv.insert(argv.end(), args.begin(), args.end());
  HANDLE out = ::CreateFile(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFO si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  environment.push_back("SDL_WINDOWID=" + std::to_string(window));
  const BOOL started = ::CreateProcess(argv, nullptr, environment, CREATE_NO_WINDOW, &si, &pi);
  ::CloseHandle(out);
  if (!started) return nullptr;
  ::CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Reads the window's surface until the helper tells it ended (within a generous limit): the last
// picture and its size; the number of new pictures read.
int ReadToTheEnd(videosurface::Reader& reader, const std::string& name, std::vector<uint32_t>* pixels, int* w, int* h) {
  int pictures = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < limit) {
    if (!reader.Attached()) reader.Attach(name);
    if (reader.Attached()) {
      const bool ended = reader.Ended();
      if (reader.ReadNew(pixels, w, h)) ++pictures;
      if (ended) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pictures;
}

DWORD WaitForExit(HANDLE process) {
  EXPECT_EQ(::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  DWORD code = 0xFFFF;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  return code;
}

TEST(QorPlay2ArgumentsTest, ReadsTheFileTheSizeAndTheWindow) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    const char* window;
    bool ok;
    std::string file;
    int w, h;
    long id;
  } cases[] = {
      {{"-i", "/m/a b; $(x).mp4", "-x", "600", "-y", "335"}, "42", true, "/m/a b; $(x).mp4", 600, 335, 42},
      {{"-x", "10", "-i", "f.avi"}, nullptr, true, "f.avi", 10, 0, -1},
      {{"-i", "f.avi", "-fs"}, "x12", true, "f.avi", 0, 0, -1},  // other options and a bad window number
      {{"-x", "600"}, "1", false, "", 0, 0, -1},
      {{"-i"}, "1", false, "", 0, 0, -1},
      {{"-i", "f.avi", "-x", "wide"}, "1", false, "", 0, 0, -1},
      {{"-i", "f.avi", "-y", "-3"}, "1", false, "", 0, 0, -1},
      {{"-i", "f.avi", "-y", "99999"}, "1", false, "", 0, 0, -1},
      {{}, nullptr, false, "", 0, 0, -1},
  };
  for (const Case& c : cases) {
    qorplay2::Options o;
    std::string error;
    const bool ok = qorplay2::ParseArguments(c.args, c.window, &o, &error);
    EXPECT_EQ(ok, c.ok) << c.file << " " << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(o.file, c.file);
    EXPECT_EQ(o.width, c.w);
    EXPECT_EQ(o.height, c.h);
    EXPECT_EQ(o.window, c.id);
  }
}

TEST(QorPlay2Test, PlaysAClipIntoTheWindowsSurfaceAndEndsByItself) {
  TempFolder dir;
  const std::string clip = dir / "clip one.avi";
  ASSERT_TRUE(MakeClip(clip, 1));
  const long window = 4242;
  const std::string name = videosurface::SurfaceName(getpid(), window);
  HANDLE helper = StartHelper({"-i", clip, "-x", "32", "-y", "24"}, window, dir / "cmdtemp.dat");
  ASSERT_NE(helper, nullptr);
  // The window's side: pictures of the asked size come while the clip plays, the last one staying
  // after the end (how many of them a look catches depends on how busy the machine is; the helper
  // counts those it played).
  videosurface::Reader reader;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  const int pictures = ReadToTheEnd(reader, name, &pixels, &w, &h);
  EXPECT_TRUE(reader.Ended());
  EXPECT_GE(pictures, 1);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 24);
  // The test picture is not one flat colour.
  EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels[0]), static_cast<long>(pixels.size()));
  EXPECT_EQ(WaitForExit(helper), 0u);
  EXPECT_NE(TempFolder::Read(dir / "cmdtemp.dat").find("ended after 25 pictures"), std::string::npos);
  // The helper took its surface's name with it.
  EXPECT_FALSE(fs::exists("/dev/shm" + name));
}

// A clip whose file declares BT.709, as phones and cameras write HD video, plays into the window's
// surface in the colours the libraries read in that matrix (the last picture stays after the end).
TEST(QorPlay2Test, ABt709ClipPlaysInItsColours) {
  TempFolder dir;
  const std::string clip = dir / "bt709.mp4";
  ASSERT_TRUE(RunEngine(testkit::Bt709ClipWords(clip, "0x1EBE3C", 64, 48)));
  const RgbPicture source = ReadPictureAt(clip, 0);
  ASSERT_FALSE(source.empty());
  const uint32_t colour = source.Mean(16, 12, 48, 36);
  const long window = 4250;
  HANDLE helper = StartHelper({"-i", clip, "-x", "32", "-y", "24"}, window, dir / "cmdtemp.dat");
  ASSERT_NE(helper, nullptr);
  videosurface::Reader reader;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ReadToTheEnd(reader, videosurface::SurfaceName(getpid(), window), &pixels, &w, &h);
  EXPECT_TRUE(reader.Ended());
  ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
  ASSERT_FALSE(pixels.empty());
  const uint32_t shown = pixels[static_cast<size_t>(h / 2) * w + w / 2] & 0xFFFFFF;
  EXPECT_LE(ColourDistance(shown, colour), 6) << std::hex << shown << " shown, " << colour << " in the file";
  EXPECT_EQ(WaitForExit(helper), 0u);
}

TEST(QorPlay2Test, PlaysTheSoundAlongWithThePictures) {
  TempFolder dir;
  const std::string clip = dir / "clip with sound.avi";
  ASSERT_TRUE(MakeClipWithSound(clip, 1));
  HANDLE helper = StartHelper({"-i", clip, "-x", "32", "-y", "24"}, 4243, dir / "cmdtemp.dat");
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(WaitForExit(helper), 0u);
  const std::string output = TempFolder::Read(dir / "cmdtemp.dat");
  EXPECT_NE(output.find("ended after 25 pictures"), std::string::npos) << output;
  EXPECT_NEAR(SoundSeconds(output), 1.0, 0.15) << output;
  EXPECT_EQ(output.find("without sound"), std::string::npos) << output;
}

TEST(QorPlay2Test, ASoundFilePlaysAlone) {
  TempFolder dir;
  const std::string tone = dir / "tone.wav";
  ASSERT_TRUE(MakeTone(tone, 1));
  const auto begin = std::chrono::steady_clock::now();
  HANDLE helper = StartHelper({"-i", tone, "-x", "32", "-y", "24"}, 4244, dir / "cmdtemp.dat");
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(WaitForExit(helper), 0u);
  // The sound plays in its own time, not at once.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(800));
  const std::string output = TempFolder::Read(dir / "cmdtemp.dat");
  EXPECT_NE(output.find("ended after 0 pictures"), std::string::npos) << output;
  EXPECT_NEAR(SoundSeconds(output), 1.0, 0.15) << output;
}

// A newer helper for the same window ends the sound of the one before it.
TEST(QorPlay2Test, ANewerHelperForTheWindowEndsTheSound) {
  TempFolder dir;
  // Long enough to be under way when the newer helper comes however slowly that starts: the newer
  // one stops it, it does not end by itself.
  constexpr int kToneSeconds = 300;
  const std::string tone = dir / "long tone.wav";
  ASSERT_TRUE(MakeTone(tone, kToneSeconds));
  HANDLE first = StartHelper({"-i", tone, "-x", "32", "-y", "24"}, 4246, dir / "first.dat");
  ASSERT_NE(first, nullptr);
  // The first helper has taken the window once its surface is there.
  videosurface::Reader reader;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!reader.Attach(videosurface::SurfaceName(getpid(), 4246)) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(reader.Attached());
  reader.Detach();
  const std::string shortTone = dir / "short tone.wav";
  ASSERT_TRUE(MakeTone(shortTone, 1));
  HANDLE second = StartHelper({"-i", shortTone, "-x", "32", "-y", "24"}, 4246, dir / "second.dat");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WaitForExit(first), 0u);
  const std::string output = TempFolder::Read(dir / "first.dat");
  EXPECT_NE(output.find("stopped after 0 pictures"), std::string::npos) << output;
  EXPECT_GE(SoundSeconds(output), 0.0) << output;
  EXPECT_LT(SoundSeconds(output), kToneSeconds) << output;
  EXPECT_EQ(WaitForExit(second), 0u);
}

TEST(QorPlay2Test, WithoutASoundDeviceThePicturesPlayAlone) {
  TempFolder dir;
  const std::string clip = dir / "clip with sound.avi";
  ASSERT_TRUE(MakeClipWithSound(clip, 1));
  HANDLE helper = StartHelper({"-i", clip}, 4245, dir / "cmdtemp.dat", {"SDL_AUDIODRIVER=montaro-no-such-driver"});
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(WaitForExit(helper), 0u);
  const std::string output = TempFolder::Read(dir / "cmdtemp.dat");
  EXPECT_NE(output.find("playing without sound: no sound output could be opened"), std::string::npos) << output;
  EXPECT_NE(output.find("ended after 25 pictures and 0.0 s of sound"), std::string::npos) << output;
}

TEST(QorPlay2Test, AFileItCannotOpenEndsItAtOnceWithAReason) {
  TempFolder dir;
  const std::string bad = dir.Write("broken.mp4", std::string(3000, 'z'));
  for (const std::string& file : {bad, dir / "missing.avi"}) {
    HANDLE helper = StartHelper({"-i", file, "-x", "32", "-y", "24"}, 7, dir / "out.dat");
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(WaitForExit(helper), 1u) << file;
    EXPECT_NE(TempFolder::Read(dir / "out.dat").find("cannot open"), std::string::npos) << file;
    EXPECT_FALSE(fs::exists("/dev/shm" + videosurface::SurfaceName(getpid(), 7)));
  }
  HANDLE helper = StartHelper({}, 7, dir / "out.dat");
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(WaitForExit(helper), 1u);
  EXPECT_NE(TempFolder::Read(dir / "out.dat").find("usage"), std::string::npos);
}

class QorPlay2PlayWinTest : public playtest::PlayWindowTest {};

TEST_F(QorPlay2PlayWinTest, TheEditorsPlayWindowShowsTheHelpersPicturesInItsVideoHost) {
  TempFolder temp;
  const std::string clip = temp / "a clip; with $(odd) name.avi";
  ASSERT_TRUE(MakeClip(clip, 1));
  HWND parent = usertest::MakeTop(RECT{0, 0, 700, 500});
  CProjPlayer player;
  CPlayWinDlg win;
  playtest::MakePictureProject(&pm, 10000, 0xFF00C000);
  win.m_pProjManager = &pm;
  win.m_pProjPlayer = &player;
  win.m_strProgramFolder = playtest::DataFolder();
  win.m_strHelperFolder = MONTARO_PROGRAM_DIR;
  win.m_strTempFolder = CString(temp.path().c_str());
  ASSERT_TRUE(win.Create(IDD_PLAYWIN, CWnd::FromHandle(parent)));
  win.MoveWindow(10, 10, 640, 400, TRUE);
  win.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  win.PlayFile(clip.c_str());
  EXPECT_EQ(win.m_nMode, 3);
  // The pictures arrive in the video host whole at their proportions (4:3) in the video area; the
  // last stays when the helper has ended.
  CFFPlayWin& host = win.m_wndVideoHost;
  ASSERT_TRUE(playtest::PumpUntil([&] { return !host.m_picture.empty() && host.m_nPictureWidth > 0; }));
  const videosurface::Placement fitted = videosurface::FitInto(win.m_rcVideo.Width(), win.m_rcVideo.Height(), 64, 48);
  EXPECT_EQ(host.m_nPictureWidth, fitted.width);
  EXPECT_EQ(host.m_nPictureHeight, fitted.height);
  EXPECT_LT(fitted.width, win.m_rcVideo.Width());
  ASSERT_TRUE(
      playtest::PumpUntil([&] { return TempFolder::Read(temp / "cmdtemp.dat").find("ended") != std::string::npos; }));
  // The host has taken the last picture and seen the end.
  ASSERT_TRUE(playtest::PumpUntil([&] { return !host.Watching(); }));
  ::InvalidateRect(host.GetSafeHwnd(), nullptr, FALSE);
  driver.PumpUntilIdle();
  user::TestDriver::SavePng(win.GetSafeHwnd(), true, "qorplay2-playwin.png");
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(host.GetSafeHwnd(), true, &w, &h);
  ASSERT_GT(w, 0);
  // The video host shows the picture, not its grey background.
  EXPECT_LT(std::count(px.begin(), px.end(), px[static_cast<size_t>(h / 2 * w + w / 2)]), static_cast<long>(px.size()));
  EXPECT_NE(px[static_cast<size_t>(h / 2 * w + w / 2)] & 0xFFFFFF, 0x404040u);
  // Beside it, black bands: the picture is not stretched over the host.
  EXPECT_EQ(px[static_cast<size_t>(h / 2 * w + fitted.x / 2)] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[static_cast<size_t>(h / 2 * w + w - 1 - fitted.x / 2)] & 0xFFFFFF, 0u);
  win.DestroyWindow();
}

}  // namespace
