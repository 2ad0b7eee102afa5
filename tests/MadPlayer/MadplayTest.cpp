// The library entries: argument lists, time/decibel/hertz texts, the frame-exact byte offset,
// the tag copy, the scans and the total time.
#include "MadPlayer/Madplay.h"

#include "Mp3Fixtures.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace mp3fixture;

// Cuts off fractions of a millisecond, so times that are not whole milliseconds are compared as
// timers or in sample units instead.
long Millis(const mad_timer_t& t) { return mad_timer_count(t, MAD_UNITS_MILLISECONDS); }

TEST(MadplayArguments, TimeTexts) {
  struct Case {
    const char* text;
    int result;
    long millis;
  };
  // Fields split by colons count from the right as seconds, minutes and hours, so "1:2:3" is 3600
  // + 120 + 3 seconds. Signed terms add up: "1:00-0.5" is 59.5 s. Empty text is accepted as zero.
  // A sign straight after a colon or a point, leftover characters, a zero denominator and a number
  // too large to hold are all refused.
  const Case cases[] = {
      {"1:30", 0, 90000},      {"1:2:3", 0, 3723000}, {"0:0:1.000", 0, 1000},
      {"0:1:5.250", 0, 65250}, {".25", 0, 250},       {"  2.5  ", 0, 2500},
      {"1:00-0.5", 0, 59500},  {"-0.5", 0, -500},     {"+3", 0, 3000},
      {"1+1+1", 0, 3000},      {"0", 0, 0},           {"", 0, 0},
      {"1:-5", -1, 0},         {"abc", -1, 0},        {"1.5x", -1, 0},
      {"1.-5", -1, 0},         {"1/0", -1, 0},        {"99999999999999999999", -1, 0},
  };
  for (const Case& c : cases) {
    mad_timer_t time = mad_timer_zero;
    EXPECT_EQ(MadplayParseTime(c.text, &time), c.result) << c.text;
    // The value only counts when the text was accepted.
    if (c.result == 0) {
      EXPECT_EQ(Millis(time), c.millis) << c.text;
    }
  }
  // One frame of 44.1 kHz audio, exactly.
  mad_timer_t frame;
  // A fraction keeps a frame length exact. It is about 26.12 ms, so a text in milliseconds would
  // miss the frame border.
  ASSERT_EQ(MadplayParseTime("1152/44100", &frame), 0);
  EXPECT_EQ(mad_timer_count(frame, MAD_UNITS_44100_HZ), 1152);
  mad_timer_t reference;
  mad_timer_set(&reference, 0, 1152, 44100);
  EXPECT_EQ(mad_timer_compare(frame, reference), 0);
}

TEST(MadplayArguments, DecibelAndHertzTexts) {
  struct DbCase {
    const char* text;
    int result;
    double value;
  };
  // The unit is optional, may be in either case and may have blanks around it, but nothing else
  // may follow. There must be a number before it, and "nan" is refused although the C library's
  // strtod would read it.
  for (const DbCase& c : {DbCase{"6", 0, 6}, DbCase{"-3.5 dB", 0, -3.5}, DbCase{"2DB ", 0, 2}, DbCase{"1 db x", -1, 0},
                          DbCase{"dB", -1, 0}, DbCase{"nan", -1, 0}}) {
    double db = 0;
    EXPECT_EQ(MadplayParseDecibels(c.text, &db), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_DOUBLE_EQ(db, c.value) << c.text;
    }
  }
  struct HzCase {
    const char* text;
    int result;
    double value;
  };
  // A k multiplies by 1000, with or without Hz behind it: "22.05 kHz" is 22050.
  for (const HzCase& c : {HzCase{"44100", 0, 44100}, HzCase{"22.05 kHz", 0, 22050}, HzCase{"48K", 0, 48000},
                          HzCase{"8000 hz", 0, 8000}, HzCase{"8 kHzz", -1, 0}, HzCase{"fast", -1, 0}}) {
    double hz = 0;
    EXPECT_EQ(MadplayParseHertz(c.text, &hz), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_DOUBLE_EQ(hz, c.value) << c.text;
    }
  }
  // The result is rounded to the nearest whole rate; cutting off the fraction would give 44099.
  EXPECT_EQ(MadplayGetHertz("44099.6"), 44100u);
}

// MadplaySetup reorders the pointers it is given. The vector is passed by value, so the caller's
// list keeps its order. The result is 1 for an accepted list and 0 for a refused one.
int ParseList(std::vector<const char*> argv, MadplayPlayer* player) {
  return MadplaySetup(static_cast<int>(argv.size()), argv.data(), player);
}

TEST(MadplayArguments, OptionsFillTheRecord) {
  MadplayPlayer player;
  // The list mixes the forms the parser has to tell apart: a value as its own argument, a value
  // joined to the letter as in -r5, a long option with '=', and a negative number after -a that
  // must not be taken for an option. "48 kHz" is a single argument with a blank inside.
  ASSERT_EQ(ParseList({"prog",
                       "-v",
                       "-i",
                       "-b",
                       "24",
                       "-R",
                       "48 kHz",
                       "-d",
                       "-a",
                       "-3",
                       "-A",
                       "2 dB",
                       "-1",
                       "-s",
                       "10",
                       "-t",
                       "1",
                       "-z",
                       "-r5",
                       "--downsample",
                       "--fade-in",
                       "--display-time=c",
                       "--ancillary-output",
                       "anc.bin",
                       "--no-tty-control"},
                      &player),
            1);
  EXPECT_EQ(player.verbosity, 1);
  EXPECT_EQ(player.options, PlayerOptionIgnoreCrc | PlayerOptionIgnoreVolAdj | PlayerOptionSkip | PlayerOptionTimed |
                                PlayerOptionShuffle | PlayerOptionDownsample | PlayerOptionFadeIn);
  EXPECT_EQ(player.output.precisionIn, 24u);
  EXPECT_EQ(player.output.speedRequest, 48000u);
  EXPECT_EQ(player.output.sampleMode, Round);
  EXPECT_DOUBLE_EQ(player.output.attenuation, -3.0);
  EXPECT_DOUBLE_EQ(player.output.volumeAdjust, 2.0);
  EXPECT_EQ(player.output.select, 1);
  EXPECT_EQ(Millis(player.globalStart), 10000);
  // -t gives a length, and setup adds the start to it: 10 s + 1 s = 11 s. Code that reads
  // globalStop must not add the start again.
  EXPECT_EQ(Millis(player.globalStop), 11000);  // made absolute
  EXPECT_EQ(player.repeat, 5);
  // --fade-in without a value means five seconds.
  EXPECT_EQ(Millis(player.fadeIn), 5000);
  EXPECT_EQ(player.stats.show, StatsShowCurrent);
  EXPECT_STREQ(player.ancillary.path, "anc.bin");
  // Without -o no output is chosen here, so the command stays null.
  EXPECT_EQ(player.output.command, nullptr);
}

TEST(MadplayArguments, FilesMoveBehindTheOptions) {
  // The file name stands between the options on purpose. Setup permutes this very array, so in.mp3
  // ends up last and -o with its value moves forward to places 5 and 6. A caller must not count on
  // its own positions afterwards.
  const char* argv[] = {"progfile", "-s", "0:0:1.000", "-t", "00:00:01", "in.mp3", "-o", "avi:C:\\out.mp3"};
  MadplayPlayer player;
  MadplaySetup(8, argv, &player);
  EXPECT_STREQ(argv[7], "in.mp3");
  EXPECT_STREQ(argv[5], "-o");
  EXPECT_STREQ(argv[6], "avi:C:\\out.mp3");
  // The type word before ':' is removed, and the sound device becomes the output.
  EXPECT_STREQ(player.output.path, "C:\\out.mp3");
  EXPECT_EQ(player.output.command, audio_win32);

  // Everything up to the first ':' is taken for a type word, even a drive letter, so this path
  // loses its "C:". A caller with such a path has to put a type word in front, as in the list
  // above.
  const char* bare[] = {"progfile", "-o", "C:\\out.mp3", "in.mp3"};
  MadplaySetup(4, bare, &player);
  EXPECT_STREQ(player.output.path, "\\out.mp3");
}

TEST(MadplayArguments, ReplayGainAndDisplayWords) {
  struct Case {
    std::vector<const char*> argv;
    int replayGain;
    double attenuation;
  };
  // Replay Gain brings its own attenuation of 6 dB, but an explicit -a wins whether it comes
  // before or after -G. Radio gain is the default, so naming it adds no flag, while "a" adds the
  // audiophile one.
  const Case cases[] = {
      {{"p", "-G"}, ReplayGainEnabled, 6.0},
      {{"p", "-Ga"}, ReplayGainEnabled | ReplayGainAudiophile, 6.0},
      {{"p", "--replay-gain=radio"}, ReplayGainEnabled, 6.0},
      {{"p", "-a", "-2", "-G"}, ReplayGainEnabled, -2.0},
      {{"p", "-G", "-a", "-2"}, ReplayGainEnabled, -2.0},
  };
  for (const Case& c : cases) {
    MadplayPlayer player;
    ParseList(c.argv, &player);
    EXPECT_EQ(player.output.replayGain, c.replayGain);
    EXPECT_DOUBLE_EQ(player.output.attenuation, c.attenuation);
    // With Replay Gain on, the volume adjustment stored in the file is ignored, so that the two do
    // not add up.
    EXPECT_TRUE(player.options & PlayerOptionIgnoreVolAdj);
  }
  for (const auto& [word, show] : std::vector<std::pair<const char*, int>>{{"r", StatsShowRemaining},
                                                                           {"c", StatsShowCurrent},
                                                                           {"o", StatsShowOverall},
                                                                           {"remaining", StatsShowRemaining}}) {
    MadplayPlayer player;
    // Must outlive the call, since the argument list holds only a pointer to its characters.
    const std::string option = std::string("--display-time=") + word;
    ParseList({"p", option.c_str()}, &player);
    EXPECT_EQ(player.stats.show, show) << word;
  }
}

TEST(MadplayArguments, FatalArguments) {
  struct Case {
    std::vector<const char*> argv;
    const char* message;
  };
  // The texts are regular expressions, which is why the plus sign in "\\+18" is escaped. A start
  // time of 0 is allowed, but a playing time or fade of 0 is not, and neither is a bit depth or
  // repeat count of 0.
  const Case cases[] = {
      {{"prog", "-t", "0"}, "prog: playing time must be positive"},
      {{"prog", "-s", "x"}, "prog: invalid start time value \"x\""},
      {{"prog", "--replay-gain="}, "prog: invalid Replay Gain argument \"\""},
      {{"prog", "-Gx"}, "prog: invalid Replay Gain argument \"x\""},
      {{"prog", "-b", "0"}, "prog: invalid bit depth \"0\""},
      {{"prog", "-r0"}, "prog: invalid repeat count \"0\""},
      {{"prog", "-a", "19"}, "decibel value must be in the range -175 to \\+18 dB"},
      {{"prog", "-a", "loud"}, "invalid decibel value \"loud\""},
      {{"prog", "-R", "500"}, "hertz value must be in the range 1000 to 65535 Hz"},
      {{"prog", "-R", "x"}, "invalid hertz value \"x\""},
      {{"prog", "--display-time=x"}, "invalid display time argument \"x\""},
      {{"prog", "-o", "a", "-o", "b"}, "multiple output destinations not supported"},
      {{"prog", "--fade-in=0"}, "fade-in time must be positive"},
  };
  // The list is refused with its message; the process goes on (a library never ends its host).
  for (const Case& c : cases) {
    MadplayPlayer player;
    // The capture must begin before the list is parsed and end before the next case, since Google
    // Test allows only one capture of a stream at a time.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseList(c.argv, &player), 0) << c.argv[1];
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_THAT(printed, testing::ContainsRegex(c.message)) << c.argv[1];
  }
  // Every entry refuses such a list and runs nothing.
  TempFolder folder;
  const std::string file = folder.Path("tone.mp3");
  WriteFile(file, EncodeTone(ToneOptions{}));
  const std::string out = folder.Path("out.dat");
  const std::string avi = "avi:" + out;
  // Refused because of its zero playing time, although the file itself is good. Each entry has its
  // own value for a refusal: 4 for playing and copying, -1 for a byte offset, 0 for the total
  // time.
  const char* play[] = {"progfile", "-s", "0:0:0", "-t", "00:00:00.000", file.c_str()};
  EXPECT_EQ(MadplayPlay(6, play), 4);
  EXPECT_EQ(MadplayPlayFileNoTags(6, play), 4);
  EXPECT_EQ(MadplayFindByteOffset(6, play), -1);
  const char* total[] = {"progfile", file.c_str(), "-R", "1"};
  EXPECT_EQ(MadplayGetTotalTime(4, total), 0);
  // The bad start time is found before the output is opened, so no out.dat may appear.
  const char* copy[] = {"progfile", "-s", "x", "-t", "00:00:01", file.c_str(), "-o", avi.c_str()};
  EXPECT_EQ(MadplayCopyRangeToFile(8, copy), 4);
  EXPECT_FALSE(std::filesystem::exists(out));
  MadplayPlayer* kept = nullptr;
  const char* buffer[] = {"progfile", "-b", "0"};
  const unsigned char none[1] = {0};
  // A refused first call must not create a player, or the caller would own one it does not know
  // of.
  EXPECT_EQ(MadplayPlayBuffer(3, buffer, &kept, none, 0), 4);
  EXPECT_EQ(kept, nullptr);
  // A good list afterwards is accepted again.
  MadplayPlayer player;
  // A refusal leaves no lasting mark, so a later good list returns 1.
  EXPECT_EQ(ParseList({"prog", "-t", "1"}, &player), 1);
}

TEST(MadplayArguments, AcceptedEdges) {
  MadplayPlayer player;
  // Giving -s sets the skip option even for a start of 0, so the option tells that a start was
  // named, not that it is above zero.
  ParseList({"prog", "-s", "0"}, &player);
  EXPECT_TRUE(player.options & PlayerOptionSkip);
  // Letters can be joined behind one dash, and the last may take a value: -T and -r2. Showing tags
  // overrides the repeat count, so it stays 1.
  ParseList({"prog", "-Tr2"}, &player);  // show-tags-only keeps one pass
  EXPECT_EQ(player.repeat, 1);
  // -r without a number stores -1, a value that no accepted count can have.
  ParseList({"prog", "-r"}, &player);
  EXPECT_EQ(player.repeat, -1);
  // -q must not switch off terminal control that was asked for by name, in whichever order the two
  // come.
  ParseList({"prog", "-q", "--tty-control"}, &player);
  EXPECT_TRUE(player.options & PlayerOptionTtyControl);
  ParseList({"prog", "--tty-control", "-q"}, &player);
  EXPECT_TRUE(player.options & PlayerOptionTtyControl);
  // Unknown options and the information options do not stop the parsing, and a long name may be
  // shortened as long as it stays unique: "--repe=2" is read as --repeat.
  ParseList({"prog", "--unknown", "-h", "-V", "--license", "--repe=2"}, &player);
  EXPECT_EQ(player.repeat, 2);
}

// A tagged file: ID3v2 tag, information frame, audio frames, ID3v1 tag.
struct TaggedFile {
  std::string path;
  std::vector<unsigned char> bytes;
  // Length of the ID3v2 tag, which is also the offset where the information frame starts.
  size_t tagSize = 0;
  std::vector<FrameInfo> frames;  // the audio frames, information frame excluded
};

// Builds the file and the offsets that the library has to find, with the expected values coming
// from the fixture's own scan. A large tagPad pushes the audio far into the file. The reservoir
// setting is not part of the file name, so a second file that differs only in it replaces the
// first.
TaggedFile MakeTaggedFile(const TempFolder& folder, double seconds, size_t tagPad = 0, bool reservoir = true) {
  ToneOptions tone;
  tone.seconds = seconds;
  tone.reservoir = reservoir;
  TaggedFile file;
  const std::vector<unsigned char> tag = MakeId3v2({{"TIT2", "Tagged"}}, tagPad);
  file.tagSize = tag.size();
  file.bytes = Concat({tag, EncodeTone(tone), MakeId3v1("Tagged")});
  // The scan starts behind the tag, but the offsets count from the start of the file, like the
  // library's results.
  file.frames = ScanFrames(file.bytes, file.tagSize);
  file.frames.erase(file.frames.begin());
  file.path = folder.Path("tagged" + std::to_string(seconds) + "-" + std::to_string(tagPad) + ".mp3");
  WriteFile(file.path, file.bytes);
  return file;
}

// The result is the offset in the file, or -1 for a list that is refused or a file that cannot be
// opened.
int32_t Offset(const std::string& file, const char* time) {
  const char* argv[] = {"progfile", "-s", time, "-t", "00:00:01", file.c_str()};
  return MadplayFindByteOffset(6, argv);
}

TEST(MadplayEntries, ByteOffsetOfTheFrameHoldingATime) {
  TempFolder folder;
  // With the bit reservoir a frame's audio data may begin inside earlier frames. The offset must
  // still be that of the frame's own header, so both kinds of file are tried.
  for (bool reservoir : {true, false}) {
    const TaggedFile file = MakeTaggedFile(folder, 3.0, 0, reservoir);
    // Time 0: the first audio frame behind the tag and the information frame.
    EXPECT_EQ(Offset(file.path, "0:0:0.000"), static_cast<int32_t>(file.frames[0].offset));
    // The frame that holds the time, counted from the first audio frame.
    for (int k : {0, 1, 2, 37, 38, 100}) {
      // A point 100 samples into frame k, given as an exact fraction. For k = 37 it is
      // 42724/44100, about 0.969 s. Being clear of both borders, it does not depend on how a
      // border is treated.
      const std::string time = std::to_string(k * 1152 + 100) + "/44100";
      EXPECT_EQ(Offset(file.path, time.c_str()), static_cast<int32_t>(file.frames[static_cast<size_t>(k)].offset))
          << "frame " << k << " reservoir " << reservoir;
    }
    // A time exactly at the end of a frame finds that frame.
    EXPECT_EQ(Offset(file.path, "2304/44100"), static_cast<int32_t>(file.frames[1].offset));
    // One second: 1 / (1152 / 44100) = 38.28 frames, so frame 38.
    EXPECT_EQ(Offset(file.path, "0:0:1.000"), static_cast<int32_t>(file.frames[38].offset));
  }
}

TEST(MadplayEntries, ByteOffsetBeyondTheEndAndOfAMissingFile) {
  TempFolder folder;
  const TaggedFile file = MakeTaggedFile(folder, 1.0);
  const int32_t beyond = Offset(file.path, "0:0:30.000");
  // The result is where reading ended, not -1. The window allows for the 128-byte ID3v1 tag, which
  // may or may not be counted, and for libmad's guard bytes on either side. A caller cannot take
  // such an offset for an exact frame border.
  EXPECT_GE(beyond, static_cast<int32_t>(file.bytes.size()) - 128 - MAD_BUFFER_GUARD);
  EXPECT_LE(beyond, static_cast<int32_t>(file.bytes.size()) + MAD_BUFFER_GUARD);
  EXPECT_EQ(Offset(folder.Path("missing.mp3"), "0:0:1.000"), -1);
}

TEST(MadplayEntries, ByteOffsetPastALargeTag) {
  TempFolder folder;
  const TaggedFile file = MakeTaggedFile(folder, 1.0, 100000);
  ASSERT_GE(file.tagSize, 100000u);
  EXPECT_EQ(Offset(file.path, "0:0:0.000"), static_cast<int32_t>(file.frames[0].offset));
  // 0.5 s is 22050 samples, and 22050 / 1152 = 19.14, so frame 19. The 100000 bytes of padding
  // must count in the offset but not in the time.
  EXPECT_EQ(Offset(file.path, "0:0:0.500"), static_cast<int32_t>(file.frames[19].offset));
}

TEST(MadplayEntries, ByteOffsetThroughADescriptor) {
  TempFolder folder;
  const TaggedFile file = MakeTaggedFile(folder, 1.0);
  const int fd = open(file.path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The name in the list is not opened; the data come from the descriptor. 0.1 s is 4410 samples,
  // or 3.83 frames, so frame 3 is expected.
  const char* argv[] = {"progfile", "-s", "0:0:0.100", "-t", "00:00:01", "ignored-name"};
  EXPECT_EQ(MadplayFindByteOffsetEx(fd, 6, argv), static_cast<int32_t>(file.frames[3].offset));
  // The library closed the descriptor.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST(MadplayEntries, SuccessiveEntriesSeeFreshState) {
  TempFolder folder;
  const TaggedFile file = MakeTaggedFile(folder, 1.0);
  const int32_t alone = Offset(file.path, "0:0:0.500");
  const char* total[] = {"progfile", file.path.c_str()};
  // A whole scan of the file in between must leave no position, timer or frame count behind that
  // would shift the next search.
  MadplayGetTotalTime(2, total);
  EXPECT_EQ(Offset(file.path, "0:0:0.500"), alone);
  EXPECT_EQ(Offset(file.path, "0:0:0.500"), alone);
}

TEST(MadplayEntries, TotalTimeInWholeSeconds) {
  TempFolder folder;
  const TaggedFile file = MakeTaggedFile(folder, 2.9);
  const char* argv[] = {"progfile", file.path.c_str()};
  // The fraction is cut off, not rounded, so 2.9 s gives 2.
  EXPECT_EQ(MadplayGetTotalTime(2, argv), 2);
  const std::string missing = folder.Path("missing.mp3");
  const char* none[] = {"progfile", missing.c_str()};
  // A missing file and an empty list also give 0, so a caller cannot tell them from a file shorter
  // than one second.
  EXPECT_EQ(MadplayGetTotalTime(2, none), 0);
  const char* nothing[] = {"progfile"};
  EXPECT_EQ(MadplayGetTotalTime(1, nothing), 0);
}

// Puts "avi:" in front because setup removes everything up to the first ':' from the output path.
int CopyTags(const std::string& in, const char* start, const std::string& out) {
  const std::string output = "avi:" + out;
  const char* argv[] = {"progfile", "-s", start, "-t", "00:00:01", in.c_str(), "-o", output.c_str()};
  return MadplayCopyRangeToFile(8, argv);
}

TEST(MadplayEntries, CopyRangeWritesTheLeadingTag) {
  TempFolder folder;
  // The padded tag shows that a long tag is copied whole and not cut at some inner buffer size.
  for (size_t pad : {size_t{0}, size_t{100000}}) {
    const TaggedFile file = MakeTaggedFile(folder, 1.0, pad);
    const std::string out = folder.Path("tags.bin");
    EXPECT_EQ(CopyTags(file.path, "0:0:0.500", out), 0);
    const std::vector<unsigned char> copied = ReadFile(out);
    // The copy must match the leading tag byte for byte. The start and playing time do not lead to
    // any audio in the output.
    EXPECT_EQ(copied,
              std::vector<unsigned char>(file.bytes.begin(), file.bytes.begin() + static_cast<long>(file.tagSize)))
        << pad;
  }

  ToneOptions tone;
  tone.seconds = 0.5;
  const std::string plain = folder.Path("plain.mp3");
  WriteFile(plain, EncodeTone(tone));
  const std::string out = folder.Path("none.bin");
  EXPECT_EQ(CopyTags(plain, "0:0:0.000", out), 0);
  // A file without a tag still gets its output, with nothing in it. The check for existence below
  // tells an empty file from one that was never made.
  EXPECT_TRUE(ReadFile(out).empty());
  EXPECT_EQ(access(out.c_str(), F_OK), 0);

  // The result speaks for the input, not the output: a missing input gives 4, while an output in a
  // folder that does not exist still gives 0. A caller that needs the copy has to check for the
  // file itself.
  EXPECT_EQ(CopyTags(folder.Path("missing.mp3"), "0:0:0.000", out), 4);
  EXPECT_EQ(CopyTags(plain, "0:0:0.000", folder.Path("no-folder/out.bin")), 0);
  const char* noOutput[] = {"progfile", "-s", "0", "-t", "1", plain.c_str(), "-q", "-d"};
  EXPECT_EQ(MadplayCopyRangeToFile(8, noOutput), 0);
  // The shared output handle has to be null once an entry is done, or the next entry could write
  // to a file from an earlier call.
  EXPECT_EQ(g_madplayOutFile, nullptr);
}

TEST(MadplayEntries, ScansWriteNothing) {
  TempFolder folder;
  const TaggedFile file = MakeTaggedFile(folder, 0.5);
  const std::string out = "avi:" + folder.Path("scan.txt");
  const char* argv[] = {"progfile", "-o", out.c_str(), file.path.c_str()};
  // Both scans accept an output path and succeed, but nothing may be written to it.
  EXPECT_EQ(MadplayModeScan4(4, argv), 0);
  EXPECT_TRUE(ReadFile(folder.Path("scan.txt")).empty());
  EXPECT_EQ(MadplayModeScan5(4, argv), 0);
  EXPECT_TRUE(ReadFile(folder.Path("scan.txt")).empty());
}

TEST(MadplayEntries, PlaysThroughTheSoundDevice) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 0.3;
  const std::string mp3 = folder.Path("short.mp3");
  WriteFile(mp3, EncodeTone(tone));
  const char* argv[] = {"progfile", "-s", "0:0:0.000", mp3.c_str()};
  EXPECT_EQ(MadplayPlay(4, argv), 0);
  // Plays a 0.1 s stretch from the middle of a 0.3 s file, so both the start and the stop fall
  // inside the audio.
  const char* noTags[] = {"progfile", "-s", "0:0:0.100", "-t", "0:0:0.100", mp3.c_str()};
  EXPECT_EQ(MadplayPlayFileNoTags(6, noTags), 0);
  const std::string missing = folder.Path("missing.mp3");
  const char* bad[] = {"progfile", missing.c_str()};
  EXPECT_EQ(MadplayPlay(2, bad), 4);
}

TEST(MadplayEntries, BufferPlayerIsKeptUntilFreed) {
  ToneOptions tone;
  tone.seconds = 0.3;
  const std::vector<unsigned char> mp3 = EncodeTone(tone);
  MadplayPlayer* kept = nullptr;
  const char* argv[] = {"progfile", "-s", "00:00:00"};
  // The cut takes no account of frame borders, so a frame may begin in one call and end in the
  // next.
  const size_t half = mp3.size() / 2;
  // Kept is null here, so this call makes the player and hands it over through the pointer. Later
  // calls with the same pointer must go on with that player instead of making another, which is
  // what the comparison with first checks.
  EXPECT_EQ(MadplayPlayBuffer(3, argv, &kept, mp3.data(), static_cast<uint32_t>(half)), 0);
  ASSERT_NE(kept, nullptr);
  MadplayPlayer* first = kept;
  EXPECT_EQ(MadplayPlayBuffer(3, argv, &kept, mp3.data() + half, static_cast<uint32_t>(mp3.size() - half)), 0);
  EXPECT_EQ(kept, first);
  EXPECT_GT(kept->stats.playFramecount, 0u);
  // A call with no data is accepted and leaves the player in place.
  EXPECT_EQ(MadplayPlayBuffer(3, argv, &kept, nullptr, 0), 0);
  // The caller owns the player and gives it back here. The pointer is set to null, and a second
  // call with null does nothing, so cleaning up twice is allowed.
  MadplayFreeBufferPlayer(&kept);
  EXPECT_EQ(kept, nullptr);
  MadplayFreeBufferPlayer(&kept);
}

}  // namespace
