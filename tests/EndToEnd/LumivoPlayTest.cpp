// The player plays a file to its end: the file it is started with (the editor's offer to play an
// export starts it so, and then this test checks that export), else a clip with sound made here.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/Player.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

// The first argument that is not an option: the file the player was started with.
std::string FileArgument() {
  const std::vector<std::string> args = ::testing::internal::GetArgvs();
  for (size_t i = 1; i < args.size(); ++i)
    if (!args[i].empty() && args[i][0] != '-') return args[i];
  return "";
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
  EXPECT_GE(seen.position, length / 2) << "The play ended early";
  RecordProperty("playedMs", static_cast<int>(seen.position));
  RecordProperty("durationMs", static_cast<int>(seen.duration));
  player.SavePicture(player.MainWindow(), "lumivo-after-play.png");
}

}  // namespace
