// Gain arithmetic, loudness information from ID3 frames and LAME tags, tags read from the stream
// and the ancillary-data writer.
#include "MadPlayer/Madplay.h"

#include "Mp3Fixtures.h"

#include <gtest/gtest.h>
#include <id3tag.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace mp3fixture;

// Checks the player's loudness arithmetic directly and through ID3 frames, then the packing of
// ancillary bits and the reading of tags from a stream. The gain tests call the setters on a
// player from QuietPlayer and read its output fields; TagBuilder makes frames in memory and hands
// its tag straight to MadplayProcessId3, with no file involved. The later tests run whole decodes,
// two of them with standard input replaced by a pipe that a second thread fills. Those two must
// join the thread and put the old standard input back before they end.
MadplayPlayer QuietPlayer() {
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  player.verbosity = -2;
  return player;
}

TEST(PlayerGain, TotalIsClampedIntoTheAttenuation) {
  MadplayPlayer player = QuietPlayer();
  EXPECT_DOUBLE_EQ(MadplaySetGain(&player, GainAttenuation, 10.0), 10.0);
  // 10 + 12 would be 22 dB, but the total is held at 18. The volume adjustment keeps its 12 and
  // the attenuation gives way: 18 - 12 = 6. A gain of 18 dB is a factor of about 7.94, which still
  // fits libmad's fixed-point format, whose values end just below 8.
  EXPECT_DOUBLE_EQ(MadplaySetGain(&player, GainVolumeAdjust, 12.0), 18.0);
  EXPECT_DOUBLE_EQ(player.output.attenuation, 6.0);
  EXPECT_DOUBLE_EQ(player.output.volumeAdjust, 12.0);
  EXPECT_EQ(player.output.gain, static_cast<mad_fixed_t>(std::pow(10.0, 18.0 / 20) * MAD_F_ONE + 0.5));

  // -200 + 12 = -188 is under the lower bound, so the total becomes -175 and the attenuation is
  // stored as -175 - 12 = -187.
  EXPECT_DOUBLE_EQ(MadplaySetGain(&player, GainAttenuation, -200.0), -175.0);
  EXPECT_DOUBLE_EQ(player.output.attenuation, -187.0);

  // The stored -187 now stands alone and is itself under the bound, so the total is clamped to
  // -175 again.
  EXPECT_DOUBLE_EQ(MadplaySetGain(&player, GainVolumeAdjust, 0.0), -175.0);
  EXPECT_DOUBLE_EQ(MadplaySetGain(&player, GainAttenuation, 0.0), 0.0);
  EXPECT_EQ(player.output.gain, MAD_F_ONE);
  // GainRelative adds to the stored attenuation instead of replacing it: 0 - 6 = -6, then -6 - 6 =
  // -12.
  EXPECT_DOUBLE_EQ(MadplaySetGain(&player, GainAttenuation | GainRelative, -6.0), -6.0);
  EXPECT_DOUBLE_EQ(MadplaySetGain(&player, GainAttenuation | GainRelative, -6.0), -12.0);
  EXPECT_EQ(player.output.gain, static_cast<mad_fixed_t>(std::pow(10.0, -12.0 / 20) * MAD_F_ONE + 0.5));
}

TEST(PlayerGain, ReplayGainPrefersAudiophileWhenAsked) {
  // Each entry is name, originator and adjustment in tenths of a decibel, so -50 means -5.0 dB.
  // Name 1 is the radio value and name 2 the audiophile one.
  const ReplayGain pair[2] = {{1, 3, -50}, {2, 2, -20}};
  MadplayPlayer player = QuietPlayer();
  MadplayUseReplayGain(&player, pair);
  EXPECT_DOUBLE_EQ(player.output.volumeAdjust, -5.0);
  EXPECT_TRUE(player.output.replayGain & ReplayGainApplied);

  MadplayPlayer audiophile = QuietPlayer();
  audiophile.output.replayGain = ReplayGainEnabled | ReplayGainAudiophile;
  MadplayUseReplayGain(&audiophile, pair);
  EXPECT_DOUBLE_EQ(audiophile.output.volumeAdjust, -2.0);

  // The first entry has no originator and the second no name. Either zero makes an entry unusable,
  // so the adjustment stays 0 and the applied flag stays clear.
  const ReplayGain unusable[2] = {{1, 0, -50}, {0, 3, -20}};
  MadplayPlayer none = QuietPlayer();
  none.output.replayGain = ReplayGainEnabled | ReplayGainAudiophile;
  MadplayUseReplayGain(&none, unusable);
  EXPECT_DOUBLE_EQ(none.output.volumeAdjust, 0.0);
  EXPECT_FALSE(none.output.replayGain & ReplayGainApplied);
}

// A tag with binary frames made with the tag library.
struct TagBuilder {
  // Owned by the builder. Deleting the tag also releases the frames attached to it, so the helpers
  // below never delete a frame themselves.
  struct id3_tag* tag = id3_tag_new();
  ~TagBuilder() { id3_tag_delete(tag); }
  void Text(const char* id, const char* text) {
    struct id3_frame* frame = id3_frame_new(id);
    id3_ucs4_t* ucs4 = id3_latin1_ucs4duplicate(reinterpret_cast<const id3_latin1_t*>(text));
    // Field 0 of a text frame is the text encoding, so the strings go into field 1. The field
    // keeps its own copy, which is why `ucs4` can be freed right after.
    id3_field_setstrings(id3_frame_field(frame, 1), 1, &ucs4);
    std::free(ucs4);
    id3_tag_attachframe(tag, frame);
  }
  void Rva2(const char* identification, const std::vector<unsigned char>& data) {
    struct id3_frame* frame = id3_frame_new("RVA2");
    id3_field_setlatin1(id3_frame_field(frame, 0), reinterpret_cast<const id3_latin1_t*>(identification));
    id3_field_setbinarydata(id3_frame_field(frame, 1), data.data(), data.size());
    id3_tag_attachframe(tag, frame);
  }
  void Rgad(const std::vector<unsigned char>& data) {
    struct id3_frame* frame = id3_frame_new("RGAD");
    id3_field_setbinarydata(id3_frame_field(frame, 0), data.data(), data.size());
    id3_tag_attachframe(tag, frame);
  }
};

TEST(PlayerGain, LengthFrame) {
  struct Case {
    const char* text;
    long millis;
  };
  for (const Case& c : {Case{"123456", 123456}, Case{"0", -1}, Case{"12x", -1}, Case{"", -1}}) {
    TagBuilder builder;
    builder.Text("TLEN", c.text);
    MadplayPlayer player = QuietPlayer();
    // Starts from 1 ms, so a rejected text can be told from an accepted one: -1 in the table means
    // that this 1 ms must survive. Zero, trailing letters and an empty text are all rejected.
    mad_timer_set(&player.stats.totalTime, 0, 1, 1000);
    MadplayProcessId3(builder.tag, &player);
    EXPECT_EQ(mad_timer_count(player.stats.totalTime, MAD_UNITS_MILLISECONDS), c.millis == -1 ? 1 : c.millis) << c.text;
  }
}

TEST(PlayerGain, RelativeVolumeUsesTheMasterEntry) {
  // An entry is a type byte, a signed big-endian 16-bit value in 1/512 dB, the number of peak bits
  // and the peak bytes. 0xFE00 is -512, so -1 dB. The entry of type 1 counts even when it is not
  // the first.
  TagBuilder builder;
  // Front left first (-1 dB), then the master volume (+2 dB = 1024/512), each with an 8-bit peak.
  builder.Rva2("album", {2, 0xFE, 0x00, 8, 0x7F, 1, 0x04, 0x00, 8, 0x7F});
  MadplayPlayer player = QuietPlayer();
  MadplayProcessId3(builder.tag, &player);
  EXPECT_DOUBLE_EQ(player.output.volumeAdjust, 2.0);

  MadplayPlayer ignoring = QuietPlayer();
  ignoring.options |= PlayerOptionIgnoreVolAdj;
  MadplayProcessId3(builder.tag, &ignoring);
  EXPECT_DOUBLE_EQ(ignoring.output.volumeAdjust, 0.0);

  // An entry whose peak bytes run past the data ends the walk.
  TagBuilder broken;
  // A peak of 200 bits needs 25 bytes and only 4 remain. Those bytes resemble a master entry of +2
  // dB, so a result of 0.0 shows that the walk did not go on into them.
  broken.Rva2("x", {2, 0, 0, 200, 1, 1, 0x04, 0x00});
  MadplayPlayer walked = QuietPlayer();
  MadplayProcessId3(broken.tag, &walked);
  EXPECT_DOUBLE_EQ(walked.output.volumeAdjust, 0.0);
}

TEST(PlayerGain, ReplayGainFrameOnlyWhenEnabled) {
  TagBuilder builder;
  // After four peak bytes, 0x2C0C splits into 3 bits of name (1), 3 bits of originator (3), a sign
  // bit (0) and 9 bits of value (12), giving +1.2 dB.
  builder.Rgad({0, 0, 0, 0, 0x2C, 0x0C, 0x00, 0x00});
  MadplayPlayer off = QuietPlayer();
  MadplayProcessId3(builder.tag, &off);
  EXPECT_DOUBLE_EQ(off.output.volumeAdjust, 0.0);

  MadplayPlayer on = QuietPlayer();
  on.output.replayGain = ReplayGainEnabled;
  MadplayProcessId3(builder.tag, &on);
  EXPECT_DOUBLE_EQ(on.output.volumeAdjust, 1.2);
  EXPECT_TRUE(on.output.replayGain & ReplayGainApplied);

  MadplayPlayer showing = QuietPlayer();
  // The line is printed although replay gain is not enabled and the verbosity is -2.
  showing.options |= PlayerOptionShowTagsOnly;
  testing::internal::CaptureStderr();
  MadplayProcessId3(builder.tag, &showing);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Replay Gain: +1.2 dB radio adjustment (automatic)"),
            std::string::npos);
}

TEST(PlayerGain, AncillaryBitsArePackedAcrossFrames) {
  TempFolder folder;
  const std::string path = folder.Path("anc.bin");
  // Must start zeroed: the writer carries `buffer` and `length`, the bits that do not yet fill a
  // byte, from one call to the next.
  MadplayAncillary ancillary{};
  ancillary.file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(ancillary.file, nullptr);
  // Frames of 3 bits: 101, 011, 110, 000, 111, 001, 010, 100 and a last one of 2 bits, 11.
  const unsigned char frames[8] = {0xA0, 0x60, 0xC0, 0x00, 0xE0, 0x20, 0x40, 0x80};
  for (unsigned char bits : frames) {
    struct mad_bitptr ptr;
    mad_bit_init(&ptr, &bits);
    ASSERT_EQ(MadplayWriteAncillary(&ancillary, ptr, 3), 0);
  }
  const unsigned char last = 0xC0;
  struct mad_bitptr ptr;
  mad_bit_init(&ptr, &last);
  ASSERT_EQ(MadplayWriteAncillary(&ancillary, ptr, 2), 0);
  EXPECT_EQ(ancillary.length, 2);
  std::fclose(ancillary.file);
  // 101011 11|0000111 0|01010100 : three whole bytes, two bits pending.
  EXPECT_EQ(ReadFile(path), (std::vector<unsigned char>{0xAF, 0x0E, 0x54}));

  // Whole bytes and a longer run.
  const unsigned char longer[3] = {0x12, 0x34, 0x56};
  MadplayAncillary plain{};
  plain.file = std::fopen(path.c_str(), "wb");
  mad_bit_init(&ptr, longer);
  // 20 bits are two whole bytes and 4 bits over. The 5 of 0x56 stays in the low end of `buffer`
  // and is not written to the file.
  ASSERT_EQ(MadplayWriteAncillary(&plain, ptr, 20), 0);
  EXPECT_EQ(plain.length, 4);
  EXPECT_EQ(plain.buffer, 0x5);
  std::fclose(plain.file);
  EXPECT_EQ(ReadFile(path), (std::vector<unsigned char>{0x12, 0x34}));
}

TEST(PlayerGain, AncillaryOutputOfARun) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 0.5;
  const std::string mp3 = folder.Path("tone.mp3");
  WriteFile(mp3, EncodeTone(tone));
  const std::string anc = folder.Path("anc.bin");
  const char* argv[] = {"progfile", "-Q", "--ancillary-output", anc.c_str(), mp3.c_str()};
  MadplayPlayer player;
  MadplaySetup(5, argv, &player);
  player.input.fd = 0;
  const char* names[1] = {mp3.c_str()};
  EXPECT_EQ(MadplayPlayerRun(&player, 1, names), 0);
  MadplayPlayerFinish(&player);
  // Only the file's existence is checked, since nothing here puts ancillary data into the tone.
  EXPECT_EQ(access(anc.c_str(), F_OK), 0);

  // The ancillary output may not be the audio output.
  const char* same[] = {"progfile", "-Q", "--ancillary-output", "x.out", "-o", "x.out", mp3.c_str()};
  MadplaySetup(7, same, &player);
  player.input.fd = 0;
  EXPECT_EQ(MadplayPlayerRun(&player, 1, names), -1);
  MadplayPlayerFinish(&player);
}

TEST(PlayerGain, TagsReadFromAStreamThatCannotSeek) {
  // A pipe on standard input: the tag library cannot read the file, so tags met in the stream are
  // read from it, however long.
  ToneOptions tone;
  tone.seconds = 0.5;
  // Without an information frame the play time can only come from the TLEN text, and each scanned
  // frame counts as audio in the last check.
  tone.infoTag = false;
  const std::vector<unsigned char> tag = MakeId3v2({{"TLEN", "98765"}}, 100000);
  const std::vector<unsigned char> bytes = Concat({tag, EncodeTone(tone)});

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int savedStdin = dup(STDIN_FILENO);
  dup2(pipeEnds[0], STDIN_FILENO);
  close(pipeEnds[0]);
  // A pipe holds a limited number of bytes, so a long write blocks until the player reads. Writing
  // from the test's own thread before the run could therefore hang.
  std::thread writer([&] {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Closing the write end is what gives the player its end of file; otherwise its read would
    // wait forever.
    close(pipeEnds[1]);
  });

  TempFolder folder;
  const std::string out = folder.Path("out.wav");
  const char* argv[] = {"progfile", "-Q", "-"};
  MadplayPlayer player;
  MadplaySetup(3, argv, &player);
  player.output.command = audio_wave;
  player.output.path = out.c_str();
  const char* names[1] = {"-"};
  const int result = MadplayPlayerRun(&player, 1, names);
  MadplayPlayerFinish(&player);
  // Joined before standard input is restored, because that closes the pipe's read end and a later
  // write would raise SIGPIPE.
  writer.join();
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);

  EXPECT_EQ(result, 0);
  EXPECT_TRUE(player.options & PlayerOptionStreamId3);
  EXPECT_EQ(mad_timer_count(player.stats.totalTime, MAD_UNITS_MILLISECONDS), 98765);
  EXPECT_EQ(ReadWav(out).samples.size() / 2, (ScanFrames(EncodeTone(tone), 0).size()) * 1152);
}

#ifdef __SANITIZE_ADDRESS__
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
// Atomic because the hook runs on whichever thread allocates.
std::atomic<size_t> g_largestAllocation{0};
void NoteAllocation(const volatile void*, size_t size) {
  size_t seen = g_largestAllocation.load();
  // A failed exchange reloads `seen`, so the loop ends once another thread has stored a larger
  // size.
  while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
  }
}
// The hooks are installed as a pair, so NoteAllocation needs a partner even though frees do not
// matter here.
void NoteFree(const volatile void*) {}
#endif

// A tag in the stream whose header claims far more bytes than follow: its bytes are read as they
// come, and nothing near the claimed size is allocated before they are known to exist.
TEST(PlayerGain, AStreamTagsClaimedSizeIsNotAllocatedUpFront) {
  ToneOptions tone;
  tone.seconds = 0.2;
  tone.infoTag = false;
  std::vector<unsigned char> tag = MakeId3v2({{"TLEN", "1234"}}, 3000);
  // Syncsafe size 0x0FFFFFFF: about 256 MB claimed.
  tag[6] = tag[7] = tag[8] = tag[9] = 0x7F;
  // The tag follows the audio, so the player meets it in mid-stream after it has already produced
  // samples.
  const std::vector<unsigned char> bytes = Concat({EncodeTone(tone), tag});

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int savedStdin = dup(STDIN_FILENO);
  dup2(pipeEnds[0], STDIN_FILENO);
  close(pipeEnds[0]);
  std::thread writer([&] {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(pipeEnds[1]);
  });
#ifdef __SANITIZE_ADDRESS__
  g_largestAllocation = 0;
  __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
#endif
  TempFolder folder;
  const std::string out = folder.Path("out.wav");
  const char* argv[] = {"progfile", "-Q", "-"};
  MadplayPlayer player;
  MadplaySetup(3, argv, &player);
  player.output.command = audio_wave;
  player.output.path = out.c_str();
  const char* names[1] = {"-"};
  MadplayPlayerRun(&player, 1, names);
  MadplayPlayerFinish(&player);
#ifdef __SANITIZE_ADDRESS__
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  // The limit is 4 MB, a 64th of the size the tag claims.
  EXPECT_LT(g_largestAllocation.load(), size_t{4} << 20);
#endif
  writer.join();
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
  EXPECT_GT(ReadWav(out).samples.size(), 0u);  // the audio before the tag played
}

}  // namespace
