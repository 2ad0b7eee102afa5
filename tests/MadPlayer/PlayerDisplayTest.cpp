// What the player prints on the standard error stream, and the keys it takes from a terminal.
#include "MadPlayer/MadplayPlayer.h"

#include "Mp3Fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <id3tag.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Ends a status line left by an earlier test.
void ResetStatusLine() {
  // The length of the status line outlives a single test. Left above zero, it would put an extra
  // line break or padding in front of the next test's captured output.
  if (MadplayStatusLength() != 0) {
    CaptureStderr();
    MadplayMessage("\n");
    GetCapturedStderr();
  }
}

// A message without a line break is a status line: it ends in a carriage return, and the next one
// writes over it. The shorter text needs 40 - 30 = 10 spaces to wipe out the rest of the longer
// one.
TEST(PlayerDisplay, StatusLinesOverwriteEachOther) {
  ResetStatusLine();
  const std::string forty(40, 'a');
  const std::string thirty(30, 'b');
  CaptureStderr();
  MadplayMessage("%s", forty.c_str());
  MadplayMessage("%s", thirty.c_str());
  EXPECT_EQ(GetCapturedStderr(), forty + "\r" + thirty + std::string(10, ' ') + "\r");
  // The padding is not part of the length, only the 30 visible characters are.
  EXPECT_EQ(MadplayStatusLength(), 30);

  CaptureStderr();
  MadplayMessage("done\n");
  // A normal message first moves off the open status line, hence the leading line break.
  EXPECT_EQ(GetCapturedStderr(), "\ndone\n");
  EXPECT_EQ(MadplayStatusLength(), 0);
}

// Labels are right-aligned in 15 columns and followed by a colon and a space, so the text starts
// at column 17. Lines without a label and wrapped lines are indented by the same 17 spaces.
TEST(PlayerDisplay, DetailsAreLabelledAndWrapped) {
  ResetStatusLine();
  CaptureStderr();
  MadplayDetail("Title", "%s", "Tone");
  MadplayDetail(nullptr, "%d", 5);
  EXPECT_EQ(GetCapturedStderr(), "          Title: Tone\n" + std::string(17, ' ') + "5\n");

  std::string text(100, 'x');
  // The only space is where the text must break. It is dropped there, leaving 55 characters on the
  // first line and 100 - 56 = 44 on the second.
  text[55] = ' ';
  CaptureStderr();
  // With a null format the next argument is printed as it stands, so a percent sign in a tag could
  // do no harm.
  MadplayDetail("Comment", nullptr, text.c_str());
  EXPECT_EQ(GetCapturedStderr(),
            "        Comment: " + std::string(55, 'x') + "\n" + std::string(17, ' ') + std::string(44, 'x') + "\n");

  CaptureStderr();
  MadplayDetail("Lines", nullptr, "one\ntwo");
  EXPECT_EQ(GetCapturedStderr(), "          Lines: one\n" + std::string(17, ' ') + "two\n");
}

TEST(PlayerDisplay, StatusLineOncePerSecond) {
  ResetStatusLine();
  MadplayStats stats{};
  // 65 whole seconds, shown as 00:01:05.
  mad_timer_set(&stats.globalTimer, 65, 0, 0);
  stats.nsecs = 0;
  struct mad_header header {};
  header.layer = MAD_LAYER_III;
  header.mode = MAD_MODE_JOINT_STEREO;
  // Only the MS flag is set, so the line names MS alone and reports no CRC.
  header.flags = MAD_FLAG_MS_STEREO;
  header.bitrate = 128000;
  header.samplerate = 44100;
  CaptureStderr();
  MadplayShowStatus(&stats, &header, nullptr, 0);
  MadplayShowStatus(&stats, &header, nullptr, 0);  // same second: nothing
  const std::string shown = GetCapturedStderr();
  EXPECT_EQ(shown, " 00:01:05 Layer III, 128 kbps, 44100 Hz, joint stereo (MS), no CRC\r");
  ResetStatusLine();
}

TEST(PlayerDisplay, RemainingTimeFromTheByteCount) {
  ResetStatusLine();
  MadplayStats stats{};
  stats.show = StatsShowRemaining;
  stats.totalBytes = 1000000;
  stats.bitrate = 128;
  // 500 of 1000 parts is half a second, so this sets 2.5 s.
  mad_timer_set(&stats.absoluteTimer, 2, 500, 1000);
  CaptureStderr();
  MadplayShowStatus(&stats, nullptr, "label", 1);
  // 1 000 000 bytes at 16 000 bytes a second is 62.5 s; 2.5 s are played.
  EXPECT_EQ(GetCapturedStderr(), "-00:01:00 label\r");
  // The label is kept in the statistics as well as printed.
  EXPECT_STREQ(stats.label, "label");
  ResetStatusLine();
}

TEST(PlayerDisplay, SummaryLine) {
  ResetStatusLine();
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  player.stats.playFramecount = 1;
  // 3725.3 s is 1 hour, 2 minutes and 5.3 seconds.
  mad_timer_set(&player.stats.playTimer, 3725, 300, 1000);
  // Half of full scale is 20 * log10(0.5), about -6.0 dB.
  player.stats.audio.peakSample = MAD_F_ONE / 2;
  CaptureStderr();
  MadplayShowSummary(&player);
  EXPECT_EQ(GetCapturedStderr(), "1 frame decoded (1:02:05.3), -6.0 dB peak amplitude, 0 clipped samples\n");

  player.stats.playFramecount = 0;
  // A peak of zero has no finite level in decibels and must print as -inf.
  player.stats.audio.peakSample = 0;
  player.stats.playTimer = mad_timer_zero;
  CaptureStderr();
  MadplayShowSummary(&player);
  EXPECT_EQ(GetCapturedStderr(), "0 frames decoded (0:00:00.0), -inf dB peak amplitude, 0 clipped samples\n");

  player.stats.audio.clippedSamples = 1;
  // With clipping the peak is full scale plus the excess, here 1.0 + 1.0 = 2.0 or +6.0 dB,
  // although peakSample is still 0.
  player.stats.audio.peakClipping = MAD_F_ONE;
  CaptureStderr();
  MadplayShowSummary(&player);
  EXPECT_EQ(GetCapturedStderr(), "0 frames decoded (0:00:00.0), +6.0 dB peak amplitude, 1 clipped sample\n");
}

TEST(PlayerDisplay, Id3Tag) {
  ResetStatusLine();
  const std::vector<unsigned char> bytes =
      mp3fixture::MakeId3v2({{"TIT2", "Tone"}, {"TPE1", "Tester"}, {"TCON", "12"}, {"TCOP", "2024 Us"}});
  struct id3_tag* tag = id3_tag_parse(bytes.data(), bytes.size());
  ASSERT_NE(tag, nullptr);
  CaptureStderr();
  MadplayShowId3(tag);
  const std::string shown = GetCapturedStderr();
  id3_tag_delete(tag);
  EXPECT_NE(shown.find("          Title: Tone\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("         Artist: Tester\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("          Genre: Other\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::string(17, ' ') + "\xC2\xA9 2024 Us\n"), std::string::npos) << shown;
}

TEST(PlayerDisplay, LameTagFields) {
  ResetStatusLine();
  FrameTag tag;
  TagInit(&tag);
  tag.flags = TagFlagXing | TagFlagLame | TagFlagVbr;
  std::snprintf(tag.encoder, sizeof tag.encoder, "LAME3.97");
  // These flags tell the printer which of the Xing fields below hold a value.
  tag.xing.flags = XingFlagFrames | XingFlagBytes | XingFlagScale;
  tag.xing.frames = 100;
  tag.xing.bytes = 5000;
  // The quality is printed the other way round: 100 - 78 = 22.
  tag.xing.scale = 78;
  tag.lame.vbrMethod = 4;
  // 255 is the largest value the field can hold, so it is printed as "255+".
  tag.lame.bitrate = 255;
  tag.lame.preset = 460;
  tag.lame.stereoMode = 3;
  // The gain is in tenths of a decibel: -32 prints as -3.2 dB.
  tag.lame.replayGain[0] = ReplayGain{1, 3, -32};
  // Equal to the Xing byte count on purpose, so that the Data Bytes line is left out as a
  // repetition.
  tag.lame.musicLength = 5000;
  CaptureStderr();
  MadplayShowLameTag(&tag);
  const std::string shown = GetCapturedStderr();
  EXPECT_NE(shown.find("Encoder Version: LAME 3.97\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("     VBR Method: 2 (mtrh)\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Minimum Bitrate: 255+ kbps\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("         Preset: V4\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("    Stereo Mode: joint\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("     Radio Gain: -3.2 dB => 83 dB SPL (automatic)\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("   Audio Frames: 100\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Data Bytes"), std::string::npos) << "same as the music length";
  EXPECT_NE(shown.find("      VBR Scale: 22/100\n"), std::string::npos) << shown;
}

// A pseudo-terminal standing in for the console on standard input.
class Terminal {
 public:
  // Puts the slave side on standard input and keeps the master for typing. On a failure it returns
  // early with ok_ still false, and the destructor closes whatever was opened.
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    // The old standard input has to be saved before dup2 replaces it, or the destructor could not
    // put it back.
    savedStdin_ = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
    // Standard input keeps the slave open, so this extra descriptor can go.
    close(slave);
    ok_ = true;
  }
  ~Terminal() {
    if (savedStdin_ >= 0) {
      dup2(savedStdin_, STDIN_FILENO);
      close(savedStdin_);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return ok_; }
  // Types keys and waits (ten seconds at most) until the terminal holds them: the player looks for
  // a key without waiting. The terminal shows typed keys only outside line mode, which the player
  // also leaves just for its look.
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    // No key will arrive, so the poll below would run into its time limit.
    if (keys.empty()) return;
    struct termios saved;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &saved), 0);
    struct termios raw = saved;
    // In line mode the terminal would report input only after a line break, which the tests do not
    // type.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(STDIN_FILENO, TCSANOW, &raw), 0);
    struct pollfd waiting = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&waiting, 1, 10000);
    // Restored before the check, so a timeout does not leave the terminal in the raw mode. TCSANOW
    // keeps the unread keys for the player to find.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    ASSERT_EQ(ready, 1) << "the terminal never held the keys \"" << keys << "\"";
  }

 private:
  int master_ = -1;
  int savedStdin_ = -1;
  bool ok_ = false;
};

// One player and one terminal serve the whole test, so settings such as the attenuation carry over
// from one step to the next.
TEST(PlayerDisplay, KeysSteerThePlaylist) {
  Terminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  player.verbosity = -1;

  struct Case {
    const char* keys;
    // The key b depends on it: after 3 s it goes to the previous file, after 5 s it replays the
    // current one.
    double played;  // seconds of the current file played
    int flow;
    int control;
  };
  // Two-key rows are handled within a single call: "pp" pauses and resumes, "sb" goes to the
  // previous file even at 5 s, and "sp" starts the current file again. An unknown key such as z
  // changes nothing.
  const Case cases[] = {
      {"", 0, MAD_FLOW_CONTINUE, PlayerControlDefault},   {"q", 0, MAD_FLOW_STOP, PlayerControlStop},
      {"f", 0, MAD_FLOW_STOP, PlayerControlNext},         {">", 0, MAD_FLOW_STOP, PlayerControlNext},
      {"b", 3, MAD_FLOW_STOP, PlayerControlPrevious},     {"b", 5, MAD_FLOW_STOP, PlayerControlReplay},
      {"pp", 5, MAD_FLOW_CONTINUE, PlayerControlDefault}, {"sb", 5, MAD_FLOW_STOP, PlayerControlPrevious},
      {"sp", 5, MAD_FLOW_STOP, PlayerControlReplay},      {"z", 0, MAD_FLOW_CONTINUE, PlayerControlDefault},
  };
  for (const Case& c : cases) {
    // The control value from the row before would otherwise still be there.
    player.control = PlayerControlDefault;
    mad_timer_set(&player.stats.playTimer, static_cast<unsigned long>(c.played), 0, 0);
    terminal.Type(c.keys);
    CaptureStderr();
    EXPECT_EQ(MadplayTtyFilter(&player, nullptr), c.flow) << c.keys;
    GetCapturedStderr();
    EXPECT_EQ(player.control, c.control) << c.keys;
  }

  // Each key is typed before the call, because the filter only takes what is already waiting.
  terminal.Type("+");
  EXPECT_EQ(MadplayTtyFilter(&player, nullptr), MAD_FLOW_CONTINUE);
  EXPECT_DOUBLE_EQ(player.output.attenuation, 0.5);
  terminal.Type("-");
  MadplayTtyFilter(&player, nullptr);
  terminal.Type("-");
  MadplayTtyFilter(&player, nullptr);
  // One step is 0.5: up once and down twice from 0 ends at -0.5.
  EXPECT_DOUBLE_EQ(player.output.attenuation, -0.5);
  terminal.Type("_");
  MadplayTtyFilter(&player, nullptr);
  EXPECT_DOUBLE_EQ(player.output.attenuation, 0.0);
  // Back at zero attenuation the gain has to be exactly 1.0.
  EXPECT_EQ(player.output.gain, MAD_F_ONE);
  terminal.Type("2");
  MadplayTtyFilter(&player, nullptr);
  EXPECT_EQ(player.output.select, 2);
  // Raised from -1 because the message printed for the next key is checked.
  player.verbosity = 1;
  terminal.Type("t");
  CaptureStderr();
  MadplayTtyFilter(&player, nullptr);
  EXPECT_NE(GetCapturedStderr().find("[Current Time Remaining]"), std::string::npos);
  EXPECT_EQ(player.stats.show, StatsShowRemaining);
  ResetStatusLine();
}

// Quitting with the key x ends the whole play, never the process around the library.
TEST(PlayerDisplay, KeyXEndsThePlayNotTheProcess) {
  Terminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  terminal.Type("x");
  EXPECT_EQ(MadplayTtyFilter(&player, nullptr), MAD_FLOW_STOP);
  // The control value must be Stop, not Next, or the playlist would go on with the following file.
  EXPECT_EQ(player.control, PlayerControlStop);
}

TEST(PlayerDisplay, NoTerminalBreaksTheKeyboardFilter) {
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  // The test needs a standard input that is no terminal, so it is skipped when run from a console.
  if (isatty(STDIN_FILENO)) GTEST_SKIP();
  EXPECT_EQ(MadplayReadKey(0), -1);
  // BREAK differs from the STOP of the quit keys: in libmad it ends decoding as an error.
  EXPECT_EQ(MadplayTtyFilter(&player, nullptr), MAD_FLOW_BREAK);
}

}  // namespace
