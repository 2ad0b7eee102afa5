// The player plays a file to its end: the file it is started with (the editor's offer to play an
// export starts it so, and then this test checks that export), else a clip with sound made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/BadMedia.h"
#include "tests/EndToEnd/kit/ColourBars.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/MediaShapes.h"
#include "tests/EndToEnd/kit/Player.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/RunGate.h"

namespace {

// The first argument that is not an option: the file the player was started with.
std::string FileArgument() {
  const std::vector<std::string> args = ::testing::internal::GetArgvs();
  for (size_t i = 1; i < args.size(); ++i)
    if (!args[i].empty() && args[i][0] != '-') return args[i];
  return "";
}

// Where row `index` of the playlist lies: the list's window and the row's middle.
struct PlaylistRow {
  HWND list = nullptr;
  POINT at{};
};
PlaylistRow RowOf(e2e::Player& player, int index) {
  return player.OnUi([&] {
    PlaylistRow r;
    if (CDataManDlg* list = player.Main().Playlist(); list && index < list->m_arrPlayPaths.GetSize()) {
      r.list = list->GetSafeHwnd();
      r.at = list->PlaylistRowRect(index).CenterPoint();
    }
    return r;
  });
}

// What the video area shows of a photo shown `width` x `height`: whether what is not black is a
// box of the photo's proportions fitted into the area (as high or as wide as the area, in its
// middle) with the photo's quarters as `expected`, and what it is.
struct Shown {
  bool photo = false;
  std::string text;
};
Shown PhotoShown(e2e::Player& player, int width, int height, const std::vector<uint32_t>& expected) {
  int w = 0, h = 0;
  const std::vector<uint32_t> px = player.VideoPixels(&w, &h);
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[static_cast<size_t>(y) * w + x];
      if (std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) < 80) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  Shown s;
  if (right < left || bottom < top) return s;
  const int bw = right - left + 1, bh = bottom - top + 1;
  std::vector<uint32_t> box;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) box.push_back(px[static_cast<size_t>(y) * w + x]);
  const std::vector<uint32_t> seen = e2e::QuarterColours(box, bw, bh);
  // As high as the area when the photo is the taller of the two, else as wide.
  const bool tall = int64_t{width} * h <= int64_t{height} * w;
  const bool fitted = tall ? std::abs(bh - h) <= 2 && std::abs(bw - bh * width / height) <= 3
                           : std::abs(bw - w) <= 2 && std::abs(bh - bw * height / width) <= 3;
  s.photo = fitted && std::abs(left - (w - right - 1)) <= 3 && std::abs(top - (h - bottom - 1)) <= 3 &&
            e2e::ColoursNear(seen, expected);
  s.text = "a box of " + std::to_string(bw) + " x " + std::to_string(bh) + " at " + std::to_string(left) + ", " +
           std::to_string(top) + " in " + std::to_string(w) + " x " + std::to_string(h) + ", quarters " +
           e2e::ColourText(seen);
  return s;
}

TEST(EndToEndLumivo, PlaysTheFileItIsGivenToItsEnd) {
  std::string file = FileArgument();
  if (file.empty()) {
    e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
    file = media.Video("for player.mp4", e2e::VideoSpec{.seconds = 3});
    ASSERT_FALSE(file.empty()) << media.LastLog();
  }
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.opened) << file;
  const int64_t length = static_cast<int64_t>(std::max(facts.duration, facts.videoSeconds) * 1000);
  RecordProperty("playedFile", file);

  e2e::Player player(file);
  ASSERT_TRUE(player.Running());
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen)) << "The play of " << file << " did not come to its end";
  EXPECT_EQ(seen.file, file);
  // The file's last picture stays shown at the end (the middle of the video area against the middle
  // of the file's last frame).
  const RgbPicture last = ReadPictureAt(file, facts.duration);
  ASSERT_FALSE(last.empty());
  const uint32_t colour = last.Mean(last.width / 3, last.height / 3, 2 * last.width / 3, 2 * last.height / 3);
  e2e::Player::PlayState shown;
  EXPECT_TRUE(e2e::WaitFor([&] { return (shown = player.State()).picture; }, e2e::kStepLimit, e2e::kUiLookPace))
      << "No picture is shown";
  EXPECT_LE(ColourDistance(shown.colour, colour), 24)
      << std::hex << shown.colour << " shown, " << colour << " in the file";
  // The play window's time follows the library's clock to the file's length.
  EXPECT_NEAR(static_cast<double>(seen.duration), static_cast<double>(length), 250.0);
  EXPECT_NEAR(static_cast<double>(seen.libraryPosition), static_cast<double>(length), 250.0) << "The play ended early";
  RecordProperty("playedMs", static_cast<int>(seen.position));
  RecordProperty("durationMs", static_cast<int>(seen.duration));
  player.SavePicture(player.MainWindow(), "lumivo-after-play.png");
}

// The names in a folder, in order.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Started by the editor's offer to play an export, in the editor's test of the programs' work
// folders: the play runs (held a second in) while the editor that started it exits; the player's
// work folder is then as it was, and the play goes on to its end.
TEST(EndToEndLumivo, PlaysOnAndKeepsItsWorkFolderWhileTheEditorThatStartedItExits) {
  const char* playing = std::getenv("MONTARO_E2E_LUMIVO_PLAYING");
  const char* ended = std::getenv("MONTARO_E2E_EDITOR_ENDED");
  const std::string file = FileArgument();
  if (!playing || !ended || file.empty()) GTEST_SKIP() << "not started by the editor's test of the work folders";
  // The gate outlives the player, which ends the plays it started as it closes.
  testkit::RunGate gate;
  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  const int ends = player.PlaysEnded();
  ASSERT_TRUE(player.PlayToTheGate(file, gate)) << "the play did not come to a second in";
  const std::string work = player.OnUi([&] { return std::string(player.App().m_strTempPath); });
  const std::vector<std::string> held = NamesIn(work);
  std::ofstream(playing) << work;

  const bool editorEnded = e2e::WaitFor([&] { return std::filesystem::exists(ended); }, e2e::kLongLimit);
  gate.Open();
  ASSERT_TRUE(editorEnded) << "the editor did not end";
  EXPECT_TRUE(std::filesystem::is_directory(work)) << work;
  EXPECT_EQ(NamesIn(work), held);
  RecordProperty("keptWorkFolder", work);
  e2e::Player::PlayState seen;
  EXPECT_TRUE(player.FollowPlayToEnd(&seen, ends)) << "The play of " << file << " did not come to its end";
  player.OnUi([&] { player.Main().PlayWin()->m_dllPlayer->progressGate = nullptr; });
}

// A damaged file given to the player on its command line neither crashes it nor leaves it hanging
// in a play that never ends: a video whose picture cannot be read stays out of the playlist, and a
// good file opened through the playlist afterwards plays to its end.
TEST(EndToEndLumivo, ADamagedFileNeitherCrashesNorHangsThePlayerAndTheNextFilePlays) {
  // A run the editor started with its export is about that export only.
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string good = media.Video("good for player.mp4", e2e::VideoSpec{.seconds = 2});
  ASSERT_FALSE(good.empty()) << media.LastLog();
  const std::string mp3 = media.Mp3("good music.mp3", 2);
  ASSERT_FALSE(mp3.empty()) << media.LastLog();
  const std::string badSound = media.VideoWithDamagedSound("damaged sound.mp4", 2, 320, 240, "0xC02020");
  ASSERT_FALSE(badSound.empty()) << media.LastLog();
  const std::string f = media.Folder() + "/";
  const struct {
    std::string path;
    bool listed;  // the playlist takes it
  } cases[] = {
      {e2e::EmptyFile(f + "empty.mp4"), false},
      {e2e::NoiseFile(f + "noise.mp4", 50000), false},
      {e2e::CutCopy(good, f + "cut clip.mp4"), false},
      {e2e::NoiseFile(f + "noise.mp3", 50000), true},  // a sound file is listed unread
      {e2e::CutCopy(mp3, f + "cut music.mp3"), true},
      {badSound, true},
      {f + "not there.mp4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_FALSE(c.path.empty());
    e2e::Player player(c.path);
    ASSERT_TRUE(player.Running());
    const auto listed = [&] {
      return player.OnUi([&] {
        std::vector<std::string> paths;
        if (CDataManDlg* list = player.Main().Playlist())
          for (INT_PTR i = 0; i < list->m_arrPlayPaths.GetSize(); ++i) paths.emplace_back(list->m_arrPlayPaths[i]);
        return paths;
      });
    };
    EXPECT_EQ(listed(), c.listed ? std::vector<std::string>{c.path} : std::vector<std::string>{});
    // Whatever was tried comes to rest.
    EXPECT_TRUE(e2e::WaitFor([&] { return !player.State().started; }, e2e::kLongLimit, e2e::kUiLookPace))
        << "The play of the damaged file never ends";
    ASSERT_TRUE(player.Running());

    // The good file through the playlist: Open, and a double click on its row (the first click
    // selects it, the second plays it).
    PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
    ASSERT_TRUE(player.ChooseFiles({good}));
    player.Idle();
    const PlaylistRow row = RowOf(player, c.listed ? 1 : 0);
    ASSERT_NE(row.list, nullptr) << "The good file is not in the playlist";
    const int ends = player.PlaysEnded();
    player.DoubleClick(row.list, row.at);
    e2e::Player::PlayState seen;
    ASSERT_TRUE(player.FollowPlayToEnd(&seen, ends)) << "The good file did not play to its end";
    EXPECT_EQ(seen.file, good);
    // The library read the file through (the looks at a busy machine may miss all of its
    // progress: the library's own time is checked).
    EXPECT_NEAR(static_cast<double>(seen.duration), 2000.0, 250.0);
    EXPECT_NEAR(static_cast<double>(seen.libraryPosition), 2000.0, 250.0);
  }
}

// The files a user owns are listed as what they hold, whatever their names: sound alone in a
// container of any name gets the sound picture and plays to its end; a photo named as cameras name
// them is listed with its own picture (no thumbnail made of it as of a video's first frame), as one
// named .png is.
TEST(EndToEndLumivo, ThePlaylistTakesSoundAndPhotosWhateverTheirNames) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string m4a = media.Sound("song.m4a", 2, 660, {"-c:a", "aac"});
  ASSERT_FALSE(m4a.empty()) << media.LastLog();
  const std::string mp4 = media.Sound("sound only.mp4", 2, 880, {"-c:a", "aac"});
  ASSERT_FALSE(mp4.empty()) << media.LastLog();
  const std::string jpeg = media.Still("photo.jpeg", 160, 120, "0xE02020", {"-pix_fmt", "yuvj420p"});
  ASSERT_FALSE(jpeg.empty()) << media.LastLog();
  const std::string png = media.Still("drawing.png", 160, 120, "0x2060C0");
  ASSERT_FALSE(png.empty()) << media.LastLog();

  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  ASSERT_TRUE(player.ChooseFiles({m4a, mp4, jpeg, png}));
  player.Idle();
  struct Entry {
    std::string path;
    bool soundPicture = false;  // the shared sound picture
    bool thumbnail = false;     // a thumbnail of its own (of a video's first frame)
    uint32_t pictureWidth = 0;  // its picture's width: a video's first frame, a photo's own; 0 for none
  };
  const std::vector<Entry> entries = player.OnUi([&] {
    std::vector<Entry> listed;
    CDataManDlg* list = player.Main().Playlist();
    for (INT_PTR i = 0; list && i < list->m_arrPlayPaths.GetSize(); ++i)
      listed.push_back(Entry{
          std::string(list->m_arrPlayPaths[i]),
          list->m_arrPlayThumbs[i] && list->m_arrPlayThumbs[i] == list->m_pSharedAudioIcon,
          list->m_arrPlayThumbs[i] && list->m_arrPlayThumbs[i] != list->m_pSharedAudioIcon,
          list->PlaylistPicture(static_cast<int>(i)) ? list->PlaylistPicture(static_cast<int>(i))->GetWidth() : 0u});
    return listed;
  });
  ASSERT_EQ(entries.size(), 4u) << "a file was left out";
  const std::string paths[] = {m4a, mp4, jpeg, png};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(entries[i].path, paths[i]);
    EXPECT_EQ(entries[i].soundPicture, i < 2);
    EXPECT_FALSE(entries[i].thumbnail) << "listed as a video";
    EXPECT_EQ(entries[i].pictureWidth, i < 2 ? 0u : 160u) << "listed without the photo's picture";
  }

  // The sound in the container named as videos are plays to its end.
  const PlaylistRow row = RowOf(player, 1);
  const int ends = player.PlaysEnded();
  player.DoubleClick(row.list, row.at);
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen, ends)) << "the sound did not play to its end";
  EXPECT_EQ(seen.file, mp4);
  EXPECT_NEAR(static_cast<double>(seen.duration), 2000.0, 250.0);
}

// A window manager's task bar and window list name the main window by its text: the player's title,
// which the skin draws in its own caption.
TEST(EndToEndLumivo, TheMainWindowIsNamedByThePlayersTitle) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  EXPECT_EQ(player.WindowText(player.MainWindow()), "Corvalt Lumivo");
}

// The Open dialog, on the filter it comes with, lists every video of a phone's and a camcorder's
// folder, whatever the case of its extension; each is listed with its first picture.
TEST(EndToEndLumivo, TheOpenDialogListsAPhonesAndACamcordersVideos) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles/DCIM");
  const std::vector<std::string> videos = e2e::MakeCameraFolder(media, 1.0);
  ASSERT_FALSE(videos.empty()) << media.LastLog();

  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  EXPECT_EQ(player.ChooseListedFiles(media.Folder()), videos);
  player.Idle();
  const std::vector<std::pair<std::string, bool>> entries = player.OnUi([&] {
    std::vector<std::pair<std::string, bool>> listed;  // the path, and whether a first picture shows
    CDataManDlg* list = player.Main().Playlist();
    for (INT_PTR i = 0; list && i < list->m_arrPlayPaths.GetSize(); ++i)
      listed.emplace_back(std::string(list->m_arrPlayPaths[i]), list->m_arrPlayFrames[i] != nullptr);
    return listed;
  });
  ASSERT_EQ(entries.size(), videos.size()) << "a video was left out";
  for (size_t i = 0; i < videos.size(); ++i) {
    SCOPED_TRACE(videos[i]);
    EXPECT_EQ(entries[i].first, media.Folder() + "/" + videos[i]);
    EXPECT_TRUE(entries[i].second) << "listed without its first picture";
  }
}

// A short play that is over before the user first looks (a busy machine) is seen ended all the same.
TEST(EndToEndLumivo, APlayOverBeforeTheFirstLookIsSeenEnded) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = media.Video("short.mp4", e2e::VideoSpec{.seconds = 0.5});
  ASSERT_FALSE(file.empty()) << media.LastLog();
  e2e::Player player(file);
  ASSERT_TRUE(player.Running());
  // The first look comes when the play is over and the window at rest.
  ASSERT_TRUE(e2e::WaitFor(
      [&] {
        return player.OnUi([&] {
          CPlayWinDlg* play = player.Main().PlayWin();
          return play && !play->m_bStarted && play->m_dllPlayer->GetPlayState() == kPlayStateEnded;
        });
      },
      e2e::kLongLimit, e2e::kUiLookPace))
      << "The play did not end";
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen, 0, e2e::kStepLimit)) << "The play that is over was not seen ended";
  EXPECT_EQ(seen.file, file);
  EXPECT_NEAR(static_cast<double>(seen.libraryPosition), 500.0, 250.0);
}

// Photos as cameras, phones, scanners and drawing programs name and write them, each shown in the
// video area when its row is selected and when it is played: whole, upright, at its own proportions
// (a photo taken standing has black bands beside it), also after a video has played to its end. A
// phone's portrait photo, stored lying down with the entry that says it is turned a quarter, is
// shown standing, as it was taken. The caption band names the file selected or played.
TEST(EndToEndLumivo, PhotosAreShownWholeAndUprightWhateverTheirNames) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string video = media.Video("holiday clip.mp4", e2e::VideoSpec{.seconds = 1});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  const struct {
    const char* name;
    std::vector<std::string> codec;
  } photos[] = {
      {"IMG_0001.JPG", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}},
      {"photo.jpeg", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}},
      {"photo.webp", {"-c:v", "libwebp"}},
      {"scan.tif", {"-c:v", "tiff", "-pix_fmt", "rgb24"}},
      {"drawing.png", {"-c:v", "png", "-pix_fmt", "rgb24"}},
  };
  const std::vector<uint32_t> upright = {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite};
  std::vector<std::string> files{video};
  std::vector<std::vector<uint32_t>> quarters{{}};  // each file's quarters as shown
  for (const auto& photo : photos) {
    // Standing: 180 x 320, its quarters red, green, blue and white from the top left.
    std::vector<std::string> options{"-frames:v", "1"};
    options.insert(options.end(), photo.codec.begin(), photo.codec.end());
    files.push_back(media.PatternVideo(photo.name, 1, e2e::QuarterSquares(), 180, 320, 25, options));
    ASSERT_FALSE(files.back().empty()) << media.LastLog();
    quarters.push_back(upright);
  }
  // The phone's: stored 320 x 180 (red, green / blue, white), shown turned a quarter clockwise, its
  // stored left side on top.
  files.push_back(media.Photo("IMG_0042.JPG", 320, 180, 6));
  ASSERT_FALSE(files.back().empty()) << media.LastLog();
  quarters.push_back({e2e::kQuarterBlue, e2e::kQuarterRed, e2e::kQuarterWhite, e2e::kQuarterGreen});

  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  ASSERT_TRUE(player.ChooseFiles(files));
  player.Idle();
  ASSERT_EQ(player.OnUi([&] { return player.Main().Playlist()->m_arrPlayPaths.GetSize(); }),
            static_cast<INT_PTR>(files.size()));
  // The video first, to its end: its last picture stays in the video area.
  const int ends = player.PlaysEnded();
  const PlaylistRow first = RowOf(player, 0);
  player.DoubleClick(first.list, first.at);
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen, ends)) << "The video did not play to its end";

  const auto shown = [&](const std::vector<uint32_t>& expected) { return PhotoShown(player, 180, 320, expected); };
  // Whether the caption band shows what it shows when the whole window is painted afresh: the
  // current file's name, not the one before it.
  const auto captionIsCurrent = [&] {
    const int bandHeight = player.OnUi([&] { return player.Main().m_rcCaptionBar.Height(); });
    const auto band = [&] {
      player.Idle();
      int w = 0, h = 0;
      std::vector<uint32_t> px = user::TestDriver::ReadPixels(player.MainWindow(), true, &w, &h);
      px.resize(static_cast<size_t>(w) * static_cast<size_t>(std::min(h, bandHeight)));
      return px;
    };
    const std::vector<uint32_t> shownNow = band();
    player.OnUi([&] { player.Main().Invalidate(TRUE); });
    return !shownNow.empty() && band() == shownNow;
  };
  for (size_t i = 1; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const PlaylistRow row = RowOf(player, static_cast<int>(i));
    player.Click(row.list, row.at);
    Shown s;
    EXPECT_TRUE(e2e::WaitFor([&] { return (s = shown(quarters[i])).photo; }, e2e::kStepLimit, e2e::kUiLookPace))
        << "selected, the video area shows " << s.text;
    EXPECT_TRUE(captionIsCurrent()) << "selected, the caption band names another file";
    player.DoubleClick(row.list, row.at);
    player.Idle();
    EXPECT_EQ(player.State().file, files[i]);
    EXPECT_TRUE(e2e::WaitFor([&] { return (s = shown(quarters[i])).photo; }, e2e::kStepLimit, e2e::kUiLookPace))
        << "played, the video area shows " << s.text;
    EXPECT_TRUE(captionIsCurrent()) << "played, the caption band names another file";
    player.SavePicture(player.MainWindow(), "lumivo photo " + std::to_string(i) + ".png");
  }
}

// Photos as a phone takes them, of 12 megapixels (4032 x 3024), stored as the sensor lay with the
// entry that says how the phone was held, opened together: each entry keeps its photo as large as
// the screen shows it and no larger (the play window can go full screen), and each is shown whole,
// upright and at its own proportions when its row is selected and when it is played.
TEST(EndToEndLumivo, PhonePhotosAreKeptAtTheScreensSizeAndShownWholeAndUpright) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles/DCIM");
  constexpr int kStoredW = 4032, kStoredH = 3024;
  using e2e::kQuarterBlue, e2e::kQuarterGreen, e2e::kQuarterRed, e2e::kQuarterWhite;
  const struct {
    const char* name;
    int orientation;
    std::vector<uint32_t> quarters;  // as shown
  } photos[] = {
      {"IMG_2001.JPG", 6, {kQuarterBlue, kQuarterRed, kQuarterWhite, kQuarterGreen}},  // held upright
      {"IMG_2002.JPG", 8, {kQuarterGreen, kQuarterWhite, kQuarterRed, kQuarterBlue}},  // held the other way up
      {"IMG_2003.JPG", 1, {kQuarterRed, kQuarterGreen, kQuarterBlue, kQuarterWhite}},  // held level
      {"IMG_2004.JPG", 3, {kQuarterWhite, kQuarterBlue, kQuarterGreen, kQuarterRed}},  // upside down
  };
  std::vector<std::string> files;
  for (const auto& photo : photos) {
    files.push_back(media.Photo(photo.name, kStoredW, kStoredH, photo.orientation));
    ASSERT_FALSE(files.back().empty()) << media.LastLog();
  }

  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  ASSERT_TRUE(player.ChooseFiles(files));
  player.Idle();
  const SIZE screen = player.OnUi([] {
    return SIZE{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  });
  const std::vector<SIZE> kept = player.OnUi([&] {
    std::vector<SIZE> sizes;
    CDataManDlg* list = player.Main().Playlist();
    for (INT_PTR i = 0; list && i < list->m_arrPlayPaths.GetSize(); ++i) {
      Gdiplus::Bitmap* picture = list->PlaylistPicture(static_cast<int>(i));
      sizes.push_back(picture ? SIZE{LONG(picture->GetWidth()), LONG(picture->GetHeight())} : SIZE{0, 0});
    }
    return sizes;
  });
  ASSERT_EQ(kept.size(), files.size()) << "a photo was left out";
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const bool standing = photos[i].orientation >= 5;
    const int shownW = standing ? kStoredH : kStoredW, shownH = standing ? kStoredW : kStoredH;
    // The photo fitted into the screen: as high as the screen, at the photo's proportions.
    EXPECT_EQ(kept[i].cy, screen.cy) << kept[i].cx << " x " << kept[i].cy << " kept";
    EXPECT_NEAR(kept[i].cx, double(screen.cy) * shownW / shownH, 1.0) << kept[i].cx << " x " << kept[i].cy << " kept";

    const PlaylistRow row = RowOf(player, static_cast<int>(i));
    player.Click(row.list, row.at);
    Shown s;
    EXPECT_TRUE(e2e::WaitFor([&] { return (s = PhotoShown(player, shownW, shownH, photos[i].quarters)).photo; },
                             e2e::kStepLimit, e2e::kUiLookPace))
        << "selected, the video area shows " << s.text;
    player.DoubleClick(row.list, row.at);
    player.Idle();
    EXPECT_EQ(player.State().file, files[i]);
    EXPECT_TRUE(e2e::WaitFor([&] { return (s = PhotoShown(player, shownW, shownH, photos[i].quarters)).photo; },
                             e2e::kStepLimit, e2e::kUiLookPace))
        << "played, the video area shows " << s.text;
    player.SavePicture(player.MainWindow(), "lumivo phone photo " + std::to_string(i) + ".png");
  }
}

// A file whose sound runs on past its last picture: the time and the seek bar move on with the
// sound to its end rather than standing at the last picture, up to its last half second, while the
// sound decoded last (half a second ahead of the play) plays out after the file has been read. The
// play is held at its first report in the last tenth of a second before the end's own (the
// length), which only the reports made while that sound plays out reach, and the window is looked
// at there.
TEST(EndToEndLumivo, TheSeekBarMovesOnWithTheSoundPastTheLastPicture) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::vector<e2e::MediaShapeCase> shapes = e2e::MediaShapes();
  const auto shape =
      std::find_if(shapes.begin(), shapes.end(), [](const e2e::MediaShapeCase& c) { return c.shape.soundSeconds > 0; });
  ASSERT_NE(shape, shapes.end());
  const std::string file = e2e::MakeMediaShape(media, *shape);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.opened) << file;
  const int64_t picturesEnd = static_cast<int64_t>(facts.videoSeconds * 1000);
  const int64_t soundEnd = static_cast<int64_t>(facts.AudioSeconds() * 1000);
  ASSERT_GT(soundEnd, picturesEnd + 700);

  // The gate outlives the player, which ends the plays it started as it closes.
  testkit::RunGate gate;
  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  std::atomic<int64_t> heldAt{-1};  // ms
  player.OnUi([&] {
    player.Main().PlayWin()->m_dllPlayer->progressGate = [&gate, &heldAt](int64_t duration, int64_t position,
                                                                          const std::atomic<bool>& stopping) {
      if (position < duration - 100000 || position >= duration) return;
      heldAt = position / 1000;
      gate.Pass([&] { return stopping.load(); });
    };
  });
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  ASSERT_TRUE(player.ChooseFiles({file}));
  player.Idle();
  const int ends = player.PlaysEnded();
  const PlaylistRow row = RowOf(player, 0);
  player.DoubleClick(row.list, row.at);
  ASSERT_TRUE(
      e2e::WaitFor([&] { return gate.Held() || player.PlaysEnded() > ends; }, e2e::kLongLimit, e2e::kUiLookPace));
  EXPECT_TRUE(gate.Held()) << "the time stood still in the last half second, while the sound played out";
  if (gate.Held()) {
    // The window shows the time reported: past the last picture, its thumb past the picture's end.
    struct Bar {
      int64_t position = 0;
      int thumb = 0, picturesEndX = 0;
    } bar;
    EXPECT_TRUE(e2e::WaitFor(
        [&] {
          bar = player.OnUi([&] {
            CPlayWinDlg* play = player.Main().PlayWin();
            const CRect& track = play->m_rcSeekTrack;
            return Bar{
                play->m_llPosition, static_cast<int>(play->m_rcThumb.CenterPoint().x),
                static_cast<int>(track.left + track.Width() * picturesEnd / std::max<int64_t>(1, play->m_llDuration))};
          });
          return bar.position >= heldAt.load();
        },
        e2e::kStepLimit, e2e::kUiLookPace))
        << "the window shows " << bar.position << " ms";
    EXPECT_GT(bar.thumb, bar.picturesEndX);
    player.SavePicture(player.MainWindow(), "lumivo sound past the pictures.png");
  }
  gate.Open();
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen, ends)) << "The play did not come to its end";
  EXPECT_NEAR(static_cast<double>(seen.libraryPosition), static_cast<double>(soundEnd), 250.0);
  player.OnUi([&] { player.Main().PlayWin()->m_dllPlayer->progressGate = nullptr; });
}

// Media as cameras, phones and other programs write them, and a bare stream whose length no
// container tells, each played to its end.
class EndToEndLumivoShapes : public ::testing::TestWithParam<size_t> {};

TEST_P(EndToEndLumivoShapes, PlaysTheFileToItsEnd) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  const std::string folder = e2e::ProgramCopyRoot() + "/UserFiles";
  e2e::MediaMaker media(folder);
  const std::string file = e2e::MakeMediaShape(media, e2e::MediaShapes()[GetParam()]);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.opened) << file;
  // A bare stream tells no times: its length is its pictures' count at its rate.
  const double counted = facts.frameRate > 0 ? facts.videoFrames / facts.frameRate : 0;
  const double length = std::max({facts.duration, facts.videoSeconds, facts.AudioSeconds(), counted}) * 1000;

  e2e::Player player(file);
  ASSERT_TRUE(player.Running());
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen)) << "The play of " << file << " did not come to its end";
  EXPECT_EQ(seen.file, file);
  // The file's last picture stays shown at the end (a busy machine may paint none while it plays).
  EXPECT_TRUE(e2e::WaitFor([&] { return player.State().picture; }, e2e::kStepLimit, e2e::kUiLookPace))
      << "No picture is shown";
  // A length the container tells is the play window's; without one the play goes on to the end
  // all the same, its pictures at their rate: the library's time comes to the file's length.
  if (facts.duration > 0) {
    EXPECT_NEAR(static_cast<double>(seen.duration), length, 250.0);
  }
  EXPECT_NEAR(static_cast<double>(seen.libraryPosition), length, 250.0) << "The play ended early";
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndLumivoShapes, ::testing::Range<size_t>(0, e2e::MediaShapes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return e2e::MediaShapeTestName(info.param);
                         });

// A phone's video stored lying down with a display rotation (90 or 180 degrees clockwise) plays as
// any player shows it: its last picture stays shown upright in the play window at the end.
struct RotatedCase {
  int clockwise;
  const char* file;
  std::vector<uint32_t> shown;  // the quarters as shown: top left, top right, bottom left, bottom right
};
constexpr uint32_t kRed = e2e::kQuarterRed, kGreen = e2e::kQuarterGreen, kBlue = e2e::kQuarterBlue,
                   kWhite = e2e::kQuarterWhite;
// How a case is named in the list of cases.
void PrintTo(const RotatedCase& c, std::ostream* out) { *out << "rotated " << c.clockwise; }

class EndToEndLumivoRotated : public ::testing::TestWithParam<RotatedCase> {};

TEST_P(EndToEndLumivoRotated, ShowsTheVideoAsItsFileSays) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  const RotatedCase& c = GetParam();
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  // Stored 320 x 180: red top left, green top right, blue bottom left, white bottom right.
  const std::string file = media.PatternVideo(c.file, 2, e2e::QuarterSquares(), 320, 180, 10,
                                              {"-metadata:s:v", "rotate=" + std::to_string(c.clockwise)});
  ASSERT_FALSE(file.empty()) << media.LastLog();
  ASSERT_TRUE(ReadMediaFacts(file).hasDisplayMatrix);

  e2e::Player player(file);
  ASSERT_TRUE(player.Running());
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen)) << "The play of " << file << " did not come to its end";
  std::vector<uint32_t> quarters;
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        int w = 0, h = 0;
        // The picture whole at its proportions, with black beside it where the area is of others.
        const std::vector<uint32_t> pixels = player.VideoPixels(&w, &h);
        int pw = 0, ph = 0;
        const std::vector<uint32_t> picture = e2e::LitPart(pixels, w, h, &pw, &ph);
        return e2e::ColoursNear(quarters = e2e::QuarterColours(picture, pw, ph), c.shown);
      },
      e2e::kStepLimit, e2e::kUiLookPace))
      << "shown: " << e2e::ColourText(quarters) << "upright: " << e2e::ColourText(c.shown);
  player.SavePicture(player.MainWindow(), "lumivo rotated " + std::to_string(c.clockwise) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndLumivoRotated,
                         ::testing::Values(RotatedCase{90, "phone upright.mov", {kBlue, kRed, kWhite, kGreen}},
                                           RotatedCase{180, "phone upside down.mp4", {kWhite, kBlue, kGreen, kRed}}),
                         [](const ::testing::TestParamInfo<RotatedCase>& info) {
                           return "Rotated" + std::to_string(info.param.clockwise);
                         });

// A video plays in its own colours: colour bars whose file declares BT.709, as HD cameras write
// them, show in the play window the colours the libraries read in that matrix; a full-range BT.601
// clip and a clip that declares nothing look as they always did. The last picture stays shown at
// the end.
class EndToEndLumivoColours : public ::testing::TestWithParam<size_t> {};

TEST_P(EndToEndLumivoColours, AVideoIsShownInItsOwnColours) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  const e2e::ColourBarsCase c = e2e::ColourBarsCases()[GetParam()];
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = e2e::MakeColourBars(media, c);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  const std::vector<e2e::Bar> bars = e2e::BarsOf(ReadPictureAt(file, 1.0));
  ASSERT_GE(bars.size(), 7u);
  const std::vector<uint32_t> colours = e2e::ColoursOf(bars);

  e2e::Player player(file);
  ASSERT_TRUE(player.Running());
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen)) << "The play of " << file << " did not come to its end";
  const std::vector<uint32_t> shown =
      e2e::WaitForBars([&](int* w, int* h) { return player.VideoPixels(w, h); }, bars, colours);
  EXPECT_TRUE(e2e::ColoursNear(shown, colours, e2e::kBarsSlack))
      << e2e::ColourText(shown) << "shown, " << e2e::ColourText(colours) << "in the file";
  player.SavePicture(player.MainWindow(), "lumivo colours " + e2e::ColourBarsTestName(GetParam()) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndLumivoColours, ::testing::Range<size_t>(0, e2e::ColourBarsCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return e2e::ColourBarsTestName(info.param);
                         });

// ---- Every video at its own proportions ----

// A video of one shape: stored `width` x `height` with the further output options (a sample aspect
// ratio, a display rotation), shown as the FFmpeg libraries say it is.
struct ShapedVideo {
  const char* name;
  const char* file;
  int width, height;
  std::vector<std::string> options;
  std::vector<uint32_t> shown;  // its quarters as shown: top left, top right, bottom left, bottom right
};
void PrintTo(const ShapedVideo& c, std::ostream* out) { *out << c.name; }

// What the video area shows: where its picture lies, and the picture's quarters.
struct LitBox {
  e2e::PictureBox box;
  int areaWidth = 0, areaHeight = 0;
  std::vector<uint32_t> quarters;
  std::string Text() const {
    return e2e::BoxText(box, areaWidth, areaHeight) + ", quarters " + e2e::ColourText(quarters);
  }
};
LitBox LitBoxOf(e2e::Player& player) {
  LitBox seen;
  const std::vector<uint32_t> px = player.VideoPixels(&seen.areaWidth, &seen.areaHeight);
  seen.box = e2e::LitBox(px, seen.areaWidth, seen.areaHeight);
  int w = 0, h = 0;
  const std::vector<uint32_t> picture = e2e::LitPart(px, seen.areaWidth, seen.areaHeight, &w, &h);
  seen.quarters = e2e::QuarterColours(picture, w, h);
  return seen;
}
// The picture of proportions `aspect` whole in the area, centred, with its quarters as shown.
bool ShowsWhole(const LitBox& seen, double aspect, const std::vector<uint32_t>& shown) {
  return e2e::IsWholeAndCentred(seen.box, seen.areaWidth, seen.areaHeight, aspect) &&
         e2e::ColoursNear(seen.quarters, shown);
}
// Two looks show the picture in the same place and size, within a pixel.
bool SamePlace(const LitBox& a, const LitBox& b) {
  return std::abs(a.box.x - b.box.x) <= 1 && std::abs(a.box.y - b.box.y) <= 1 &&
         std::abs(a.box.width - b.box.width) <= 1 && std::abs(a.box.height - b.box.height) <= 1;
}

class EndToEndLumivoProportions : public ::testing::TestWithParam<ShapedVideo> {};

// A video is shown whole at its display proportions (its size, its samples' ratio, its turn),
// centred on black: its first frame when its entry is selected, its played pictures in the same
// place and size, and again with the window made smaller and in full screen.
TEST_P(EndToEndLumivoProportions, TheVideoIsShownWholeAtItsOwnProportions) {
  if (!FileArgument().empty()) GTEST_SKIP() << "started with a file";
  const ShapedVideo& c = GetParam();
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = media.PatternVideo(c.file, 1, e2e::QuarterSquares(), c.width, c.height, 10, c.options);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  // What the libraries say of the file: the proportions any player shows it at.
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.opened);
  const double aspect = facts.ShownAspect();
  RecordProperty("shownAspect", std::to_string(aspect));

  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  ASSERT_TRUE(player.ChooseFiles({file}));
  player.Idle();
  const PlaylistRow row = RowOf(player, 0);
  ASSERT_NE(row.list, nullptr) << "the video is not in the playlist";

  // Selected: its first frame.
  player.Click(row.list, row.at);
  LitBox selected;
  EXPECT_TRUE(e2e::WaitFor([&] { return ShowsWhole(selected = LitBoxOf(player), aspect, c.shown); }, e2e::kStepLimit,
                           e2e::kUiLookPace))
      << "selected, the video area shows " << selected.Text() << "; the video's proportions are " << aspect;
  player.SavePicture(player.MainWindow(), std::string("lumivo ") + c.name + " selected.png");

  // Played: the pictures in the same place and size (the last one stays at the end).
  const int ends = player.PlaysEnded();
  player.DoubleClick(row.list, row.at);
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen, ends)) << "the play did not come to its end";
  LitBox played;
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        played = LitBoxOf(player);
        return ShowsWhole(played, aspect, c.shown) && SamePlace(played, selected);
      },
      e2e::kStepLimit, e2e::kUiLookPace))
      << "played, the video area shows " << played.Text() << "; selected, " << selected.Text();
  player.SavePicture(player.MainWindow(), std::string("lumivo ") + c.name + " played.png");

  // The window made smaller: the picture keeps its proportions in the smaller area.
  const RECT whole = player.OnUi([&] {
    RECT r{};
    ::GetWindowRect(player.MainWindow(), &r);
    return r;
  });
  player.OnUi([&] {
    ::MoveWindow(player.MainWindow(), whole.left, whole.top, (whole.right - whole.left) * 2 / 3,
                 (whole.bottom - whole.top) / 2, TRUE);
  });
  player.Idle();
  LitBox smaller;
  EXPECT_TRUE(e2e::WaitFor(
      [&] { return ShowsWhole(smaller = LitBoxOf(player), aspect, c.shown) && smaller.areaWidth < played.areaWidth; },
      e2e::kStepLimit, e2e::kUiLookPace))
      << "made smaller, the video area shows " << smaller.Text();
  player.SavePicture(player.MainWindow(), std::string("lumivo ") + c.name + " smaller.png");
  player.OnUi([&] {
    ::MoveWindow(player.MainWindow(), whole.left, whole.top, whole.right - whole.left, whole.bottom - whole.top, TRUE);
  });
  player.Idle();

  // Full screen, through the play window's button, and back. The button may lie at the same place
  // on the screen in both: each press is a click of its own, the second later than a double click's
  // time after the first on the input clock.
  user::TestDriver input;
  const auto pressFullScreen = [&] {
    const std::pair<HWND, POINT> button = player.OnUi([&] {
      CPlayWinDlg* play = player.Main().PlayWin();
      return std::make_pair(play->GetSafeHwnd(), play->m_rcButtons[kPlayButtonFullScreen].CenterPoint());
    });
    input.Click(button.first, button.second);
    input.AdvanceTime(::GetDoubleClickTime() + 1);
    player.Idle();
  };
  pressFullScreen();
  LitBox full;
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  EXPECT_TRUE(e2e::WaitFor(
      [&] { return ShowsWhole(full = LitBoxOf(player), aspect, c.shown) && full.areaWidth > screenWidth - 60; },
      e2e::kStepLimit, e2e::kUiLookPace))
      << "in full screen, the video area shows " << full.Text();
  player.SavePicture(player.OnUi([&] { return player.Main().PlayWin()->GetSafeHwnd(); }),
                     std::string("lumivo ") + c.name + " full screen.png");
  pressFullScreen();
  EXPECT_FALSE(player.OnUi([&] { return player.Main().PlayWin()->m_bFullScreen; }));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndToEndLumivoProportions,
    ::testing::Values(
        ShapedVideo{"Wide", "wide 1280x720.mp4", 1280, 720, {}, {kRed, kGreen, kBlue, kWhite}},
        // PAL samples: stored 720 x 576, shown 16:9.
        ShapedVideo{"Pal", "camcorder pal.mp4", 720, 576, {"-aspect", "16:9"}, {kRed, kGreen, kBlue, kWhite}},
        ShapedVideo{"Portrait", "phone portrait.mp4", 360, 640, {}, {kRed, kGreen, kBlue, kWhite}},
        // Stored lying 640 x 360, turned upright by its display matrix: its stored left side on top.
        ShapedVideo{
            "Turned", "phone turned.mov", 640, 360, {"-metadata:s:v", "rotate=90"}, {kBlue, kRed, kWhite, kGreen}}),
    [](const ::testing::TestParamInfo<ShapedVideo>& info) { return std::string(info.param.name); });

}  // namespace
