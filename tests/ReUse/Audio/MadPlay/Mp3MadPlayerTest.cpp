// MP3 files cut, read, inserted and appended frame by frame, and played on workers.
#include "ReUse/Audio/MadPlay/Mp3MadPlayer.h"

#include "MadPlayer/Madplay.h"
#include "Mp3Fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mp3fixture;
using Bytes = std::vector<unsigned char>;

// A file of a tone with its parts: leading tag, information frame, audio frames, trailing tag.
struct Piece {
  std::string path;
  Bytes bytes;
  size_t tagSize = 0;
  size_t trailerSize = 128;
  std::vector<FrameInfo> frames;  // audio frames only
  Bytes Audio() const {
    return Bytes(bytes.begin() + static_cast<long>(frames.front().offset),
                 bytes.end() - static_cast<long>(trailerSize));
  }
  Bytes Head() const { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(frames.front().offset)); }
  Bytes Trailer() const { return Bytes(bytes.end() - static_cast<long>(trailerSize), bytes.end()); }
};

Piece MakePiece(const TempFolder& folder, const std::string& name, double seconds, double frequency, bool tag = true,
                bool trailer = true) {
  ToneOptions tone;
  tone.seconds = seconds;
  tone.frequency = frequency;
  Piece piece;
  const Bytes leading = tag ? MakeId3v2({{"TIT2", name}}) : Bytes();
  piece.tagSize = leading.size();
  piece.trailerSize = trailer ? 128 : 0;
  piece.bytes = Concat({leading, EncodeTone(tone), trailer ? MakeId3v1(name) : Bytes()});
  piece.frames = ScanFrames(piece.bytes, piece.tagSize);
  piece.frames.erase(piece.frames.begin());
  piece.path = folder.Path(name);
  WriteFile(piece.path, piece.bytes);
  return piece;
}

// The counts of frames and bytes of the file's information frame (0 when it has none).
std::pair<uint32_t, uint32_t> InfoCounts(const Bytes& bytes) {
  const size_t first = Id3v2Size(bytes);
  for (size_t i = first + 4; i + 16 <= bytes.size() && i < first + 200; ++i) {
    if (std::memcmp(&bytes[i], "Xing", 4) != 0 && std::memcmp(&bytes[i], "Info", 4) != 0) continue;
    auto word = [&](size_t at) {
      return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    return {word(i + 8), word(i + 12)};
  }
  return {0, 0};
}

// Decodes an MP3 file to 16-bit samples through the player library.
Wav DecodeFile(const TempFolder& folder, const std::string& mp3) {
  const std::string out = folder.Path("decoded.wav");
  const char* argv[] = {"progfile", "-Q", "-d", mp3.c_str()};
  MadplayPlayer player;
  MadplaySetup(4, argv, &player);
  player.input.fd = 0;
  player.output.command = audio_wave;
  player.output.path = out.c_str();
  const char* names[1] = {mp3.c_str()};
  MadplayPlayerRun(&player, 1, names);
  MadplayPlayerFinish(&player);
  return ReadWav(out);
}

double Seconds(const Wav& wav) {
  return wav.channels > 0 ? wav.samples.size() / static_cast<double>(wav.channels) / wav.sampleRate : 0;
}

TEST(Mp3MadPlayer, ByteOffsetsAndRates) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 3.0, 1000);
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), -1.0), static_cast<int>(piece.bytes.size()) - 128);
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), 0.0), static_cast<int>(piece.frames[0].offset));
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), 2.5), static_cast<int>(piece.frames[95].offset));
  // 128 kbps: 16000 bytes a second, give or take a frame.
  EXPECT_NEAR(CMp3MadPlayer::GetMp3BytesPerSecond(piece.path.c_str()), 16000, 420);
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(folder.Path("missing.mp3").c_str(), 1.0), -1);
}

TEST(Mp3MadPlayer, TotalSeconds) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 2.9, 1000);
  EXPECT_EQ(CMp3MadPlayer::GetMp3TotalSeconds(piece.path.c_str()), 2);
}

TEST(Mp3MadPlayer, RangesAreWholeFrames) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 3.0, 1000);
  char* range = nullptr;
  const int n = CMp3MadPlayer::ReadMp3Range(piece.path.c_str(), 1.0, 2.0, &range);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(n, static_cast<int>(piece.frames[76].offset - piece.frames[38].offset));
  EXPECT_EQ(static_cast<unsigned char>(range[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(range[1]) & 0xE0, 0xE0);
  EXPECT_EQ(0, std::memcmp(range, piece.bytes.data() + piece.frames[38].offset, static_cast<size_t>(n)));
  delete[] range;

  char* all = nullptr;
  EXPECT_EQ(CMp3MadPlayer::ReadMp3Range(piece.path.c_str(), 0.0, -1.0, &all), static_cast<int>(piece.Audio().size()));
  EXPECT_EQ(Bytes(all, all + piece.Audio().size()), piece.Audio());
  delete[] all;

  // Into the caller's buffer.
  std::vector<char> own(100000);
  char* into = own.data();
  EXPECT_EQ(CMp3MadPlayer::ReadMp3Range(piece.path.c_str(), 0.0, 0.5, &into),
            static_cast<int>(piece.frames[19].offset - piece.frames[0].offset));
  EXPECT_EQ(into, own.data());

  char* none = nullptr;
  EXPECT_EQ(CMp3MadPlayer::ReadMp3Range(folder.Path("missing.mp3").c_str(), 0.0, 1.0, &none), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(CMp3MadPlayer::ReadMp3Range(piece.path.c_str(), 2.0, 1.0, &none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST(Mp3MadPlayer, RangeThroughADescriptorRunsToTheTrailer) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 2.0, 1000);
  const int fd = open(piece.path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char* range = nullptr;
  const int n = CMp3MadPlayer::ReadMp3RangeFromHandle(fd, piece.path.c_str(), 1.0, 1.5, &range);
  EXPECT_EQ(n, static_cast<int>(piece.bytes.size() - 128 - piece.frames[38].offset));
  delete[] range;
}

TEST(Mp3MadPlayer, AppendingToAMissingOrEmptyFileCopies) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 1.0, 1000);
  const std::string missing = folder.Path("missing.mp3");
  EXPECT_EQ(CMp3MadPlayer::AppendMp3File(piece.path.c_str(), missing.c_str()), 1);
  EXPECT_EQ(ReadFile(missing), piece.bytes);
  const std::string empty = folder.Path("empty.mp3");
  WriteFile(empty, {});
  EXPECT_EQ(CMp3MadPlayer::AppendMp3File(piece.path.c_str(), empty.c_str()), 1);
  EXPECT_EQ(ReadFile(empty), piece.bytes);
}

// What each piece really holds is appended, whether or not it (or the file it joins) ends in a
// trailing tag: the pieces our own tool cuts have none. The file's information frame counts every
// frame and byte the joined file holds, so a reader that trusts it plays the whole file.
TEST(Mp3MadPlayer, AppendingJoinsWhatEachPieceHoldsWhateverItsEnding) {
  struct Case {
    const char* name;
    bool firstTrailer, laterTrailers;
  } cases[] = {{"tagged pieces", true, true}, {"untagged pieces", false, false}, {"untagged onto tagged", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const Piece p1 = MakePiece(folder, "p1.mp3", 1.0, 500, true, c.firstTrailer);
    const Piece p2 = MakePiece(folder, "p2.mp3", 1.0, 1000, true, c.laterTrailers);
    const Piece p3 = MakePiece(folder, "p3.mp3", 0.5, 2000, false, c.laterTrailers);
    const std::string joined = folder.Path("joined.mp3");
    for (const Piece* piece : {&p1, &p2, &p3})
      EXPECT_EQ(CMp3MadPlayer::AppendMp3File(piece->path.c_str(), joined.c_str()), 1);

    const Bytes bytes = ReadFile(joined);
    const Bytes audio = Concat({p1.Audio(), p2.Audio(), p3.Audio()});
    ASSERT_EQ(bytes.size(), p1.Head().size() + audio.size() + p1.Trailer().size());
    // The head is the first piece's, its counts aside; then every frame of every piece; then the
    // first piece's trailer, when it has one.
    const size_t head = p1.Head().size();
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<long>(head), bytes.begin() + static_cast<long>(head + audio.size())),
              audio);
    EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(p1.trailerSize), bytes.end()), p1.Trailer());
    const auto counts = InfoCounts(bytes);
    const auto firstCounts = InfoCounts(p1.bytes);
    EXPECT_EQ(counts.first, firstCounts.first + p2.frames.size() + p3.frames.size());
    EXPECT_EQ(counts.second, firstCounts.second + p2.Audio().size() + p3.Audio().size());

    const Wav wav = DecodeFile(folder, joined);
    EXPECT_NEAR(Seconds(wav), 2.5, 0.2);
    const std::vector<int16_t> middle(wav.samples.begin() + 2 * 50000, wav.samples.begin() + 2 * 80000);
    EXPECT_NEAR(EstimateFrequency(middle, 2, 0, 44100), 1000, 10);
  }
}

std::vector<std::string> FolderNames(const TempFolder& folder);

TEST(Mp3MadPlayer, AppendingNothingFailsAndLeavesTheFile) {
  TempFolder folder;
  const Piece p1 = MakePiece(folder, "p1.mp3", 1.0, 500);
  const Piece p2 = MakePiece(folder, "p2.mp3", 1.0, 1000);
  const std::string joined = folder.Path("joined.mp3");
  ASSERT_EQ(CMp3MadPlayer::AppendMp3File(p1.path.c_str(), joined.c_str()), 1);
  ASSERT_EQ(CMp3MadPlayer::AppendMp3File(p2.path.c_str(), joined.c_str()), 1);

  // Sources with nothing to append: missing, empty, or without a frame.
  const Bytes kept = ReadFile(joined);
  const std::string empty = folder.Path("empty.mp3"), noise = folder.Path("noise.mp3");
  WriteFile(empty, {});
  WriteFile(noise, Bytes(600, 0));
  for (const std::string& source : {folder.Path("missing.mp3"), empty, noise}) {
    EXPECT_EQ(CMp3MadPlayer::AppendMp3File(source.c_str(), joined.c_str()), 0) << source;
    EXPECT_EQ(ReadFile(joined), kept) << source;
  }
  // Nothing is left beside the file.
  for (const std::string& name : FolderNames(folder)) EXPECT_EQ(name.find("joined.mp3."), std::string::npos) << name;
}

TEST(Mp3MadPlayer, InsertingInFrontOfAFrame) {
  TempFolder folder;
  const Piece dst = MakePiece(folder, "dst.mp3", 3.0, 1000);
  const Bytes data = {0xFF, 0xFB, 1, 2, 3};
  const std::string path = dst.path;

  EXPECT_EQ(CMp3MadPlayer::InsertMp3Data(reinterpret_cast<const char*>(data.data()), 5, path.c_str(), 2.5), 1);
  const size_t at = dst.frames[95].offset;
  EXPECT_EQ(ReadFile(path), Concat({Bytes(dst.bytes.begin(), dst.bytes.begin() + static_cast<long>(at)), data,
                                    Bytes(dst.bytes.begin() + static_cast<long>(at), dst.bytes.end())}));

  WriteFile(path, dst.bytes);
  EXPECT_EQ(CMp3MadPlayer::InsertMp3Data(reinterpret_cast<const char*>(data.data()), 5, path.c_str(), 0.0), 1);
  EXPECT_EQ(ReadFile(path), Concat({Bytes(dst.bytes.begin(), dst.bytes.end() - 128), data, dst.Trailer()}));

  WriteFile(path, dst.bytes);
  EXPECT_EQ(CMp3MadPlayer::AppendMp3Data(reinterpret_cast<const char*>(data.data()), 5, path.c_str()), 1);
  EXPECT_EQ(ReadFile(path), Concat({Bytes(dst.bytes.begin(), dst.bytes.end() - 128), data, dst.Trailer()}));

  const Piece src = MakePiece(folder, "src.mp3", 1.0, 2000);
  WriteFile(path, dst.bytes);
  EXPECT_EQ(CMp3MadPlayer::InsertMp3File(src.path.c_str(), path.c_str(), 1.0), -1);
  const size_t at1 = dst.frames[38].offset;
  EXPECT_EQ(ReadFile(path), Concat({Bytes(dst.bytes.begin(), dst.bytes.begin() + static_cast<long>(at1)), src.Audio(),
                                    Bytes(dst.bytes.begin() + static_cast<long>(at1), dst.bytes.end())}));
}

TEST(Mp3MadPlayer, InsertingIntoFilesThatCannotTakeItChangesNothing) {
  TempFolder folder;
  const Bytes data = {1, 2, 3};
  const char* bytes = reinterpret_cast<const char*>(data.data());
  EXPECT_EQ(CMp3MadPlayer::InsertMp3Data(bytes, 3, folder.Path("missing.mp3").c_str(), 0.0), 0);
  EXPECT_NE(access(folder.Path("missing.mp3").c_str(), F_OK), 0);
  const std::string tiny = folder.Path("tiny.mp3");
  WriteFile(tiny, Bytes(50, 7));
  EXPECT_EQ(CMp3MadPlayer::InsertMp3Data(bytes, 3, tiny.c_str(), 0.0), 0);
  EXPECT_EQ(ReadFile(tiny), Bytes(50, 7));
  EXPECT_EQ(CMp3MadPlayer::InsertMp3Data(nullptr, 3, tiny.c_str(), 0.0), 0);
  // Nothing to append is a failure, and the file stays as it was.
  EXPECT_EQ(CMp3MadPlayer::AppendMp3File(folder.Path("missing.mp3").c_str(), tiny.c_str()), 0);
  EXPECT_EQ(ReadFile(tiny), Bytes(50, 7));
}

std::vector<std::string> FolderNames(const TempFolder& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.path().c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Mp3MadPlayer, CuttingATimeRange) {
  TempFolder folder;
  const Piece tagged = MakePiece(folder, "tagged.mp3", 3.0, 1000);
  const std::string out = folder.Path("cut.mp3");
  WriteFile(out, Bytes(10, 9));  // replaced
  const int n = CMp3MadPlayer::CutMp3ToFile(tagged.path.c_str(), 1.0, 2.0, out.c_str());
  const size_t a = tagged.frames[38].offset, b = tagged.frames[76].offset;
  EXPECT_EQ(n, static_cast<int>(b - a));
  EXPECT_EQ(ReadFile(out),
            Concat({Bytes(tagged.bytes.begin(), tagged.bytes.begin() + static_cast<long>(tagged.tagSize)),
                    Bytes(tagged.bytes.begin() + static_cast<long>(a), tagged.bytes.begin() + static_cast<long>(b)),
                    tagged.Trailer()}));
  // The first frames of a cut may lean on a bit reservoir left behind: 38 frames, less up to three.
  const Wav wav = DecodeFile(folder, out);
  EXPECT_NEAR(Seconds(wav), 36.5 * 1152 / 44100, 1.5 * 1152 / 44100);
  EXPECT_NEAR(EstimateFrequency(wav.samples, 2, 0, 44100), 1000, 15);
  EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"cut.mp3", "decoded.wav", "tagged.mp3"}));

  const Piece plain = MakePiece(folder, "plain.mp3", 2.0, 1000, false);
  EXPECT_GT(CMp3MadPlayer::CutMp3ToFile(plain.path.c_str(), 0.5, 0.0, out.c_str()), 0);
  EXPECT_EQ(ReadFile(out),
            Concat({Bytes(plain.bytes.begin() + static_cast<long>(plain.frames[19].offset), plain.bytes.end())}));
}

TEST(Mp3MadPlayer, CuttingOntoItself) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "self.mp3", 2.0, 1000);
  const int n = CMp3MadPlayer::CutMp3ToFile(piece.path.c_str(), 0.5, 1.0, piece.path.c_str());
  EXPECT_EQ(n, static_cast<int>(piece.frames[38].offset - piece.frames[19].offset));
  EXPECT_EQ(ReadFile(piece.path).size(), piece.tagSize + static_cast<size_t>(n) + 128);
}

TEST(Mp3MadPlayer, CuttingIntoAMissingFolderLeavesNothing) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 1.0, 1000);
  EXPECT_EQ(CMp3MadPlayer::CutMp3ToFile(piece.path.c_str(), 0.0, 0.5, folder.Path("none/cut.mp3").c_str()), 0);
  EXPECT_EQ(CMp3MadPlayer::CutMp3ToFile(folder.Path("missing.mp3").c_str(), 0.0, 0.5, folder.Path("cut.mp3").c_str()),
            0);
}

TEST(Mp3MadPlayer, NegativeAndOddTimesNeverEndTheProcess) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 1.0, 1000);
  char* range = nullptr;
  EXPECT_EQ(CMp3MadPlayer::ReadMp3Range(piece.path.c_str(), -2.0, 0.5, &range),
            static_cast<int>(piece.frames[19].offset - piece.frames[0].offset));
  delete[] range;
  range = nullptr;
  EXPECT_EQ(CMp3MadPlayer::ReadMp3Range(piece.path.c_str(), -0.0, -0.5, &range),
            static_cast<int>(piece.Audio().size()));
  delete[] range;
  range = nullptr;
  EXPECT_GT(CMp3MadPlayer::ReadMp3Range(piece.path.c_str(), std::nan(""), 1e300, &range), 0);
  delete[] range;
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), -0.0), static_cast<int>(piece.frames[0].offset));
}

TEST(Mp3MadPlayer, BufferPlaybackNow) {
  ToneOptions tone;
  tone.seconds = 0.3;
  const Bytes mp3 = EncodeTone(tone);
  CMp3MadPlayer player;
  EXPECT_EQ(player.PlayBuffer(reinterpret_cast<const char*>(mp3.data()), static_cast<int>(mp3.size()), TRUE), 0);
  ASSERT_NE(player.bufferPlayer, nullptr);
  EXPECT_GT(player.bufferPlayer->stats.playFramecount, 0u);
  player.FreeBufferPlayer();
  EXPECT_EQ(player.bufferPlayer, nullptr);
  player.FreeBufferPlayer();
}

// Waits until the worker has forgotten itself, which it does as it ends.
bool WaitForWorker(CMp3MadPlayer& player) {
  for (int i = 0; i < 1000; ++i) {
    if (!player.IsWorkerRecorded()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(Mp3MadPlayer, FilePlaybackOnAWorker) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 0.5, 1000);
  // A forgotten worker may still be finishing when the test ends and the player goes away.
  CMp3MadPlayer player;
  EXPECT_EQ(player.PlayFileAsync(piece.path.c_str(), 0.1, 0.2), -1);
  EXPECT_EQ(player.playing, TRUE);
  EXPECT_EQ(player.SuspendPlayback(), 1);
  EXPECT_EQ(player.ResumePlayback(), 1);
  ASSERT_TRUE(WaitForWorker(player));
  EXPECT_EQ(player.playing, TRUE);         // not cleared by the worker's own end
  EXPECT_EQ(player.SuspendPlayback(), 0);  // nothing plays any more
  EXPECT_EQ(player.ResumePlayback(), 0);
  EXPECT_EQ(player.StopPlayback(), -1);
  EXPECT_EQ(player.playing, FALSE);

  // A second playback while the first still plays: the first is forgotten and goes on; the second
  // waits for the library, and the static operations wait too.
  EXPECT_EQ(player.PlayFileAsync(piece.path.c_str(), 0.0, 0.0), -1);
  EXPECT_EQ(player.PlayFileAsync(piece.path.c_str(), -0.2, 0.3), -1);
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), 0.0), static_cast<int>(piece.frames[0].offset));
  ASSERT_TRUE(WaitForWorker(player));
  EXPECT_EQ(CMp3MadPlayer::GetMp3TotalSeconds(piece.path.c_str()), 0);
}

// Suspending really holds the playback (its worker waits between two frames, its sound paused)
// until it is resumed; a playback forgotten while suspended goes on to its end.
TEST(Mp3MadPlayer, SuspendHoldsThePlaybackUntilResumed) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "long.mp3", 3.0, 1000);
  auto waitFor = [](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  CMp3MadPlayer player;
  ASSERT_EQ(player.PlayFileAsync(piece.path.c_str(), 0.0, 0.0), -1);
  ASSERT_EQ(player.SuspendPlayback(), 1);
  ASSERT_TRUE(waitFor([&] { return player.IsPlaybackHeld(); }));
  EXPECT_TRUE(player.IsWorkerRecorded());  // held, not ended
  ASSERT_EQ(player.ResumePlayback(), 1);
  EXPECT_TRUE(waitFor([&] { return !player.IsPlaybackHeld(); }));
  ASSERT_EQ(player.SuspendPlayback(), 1);
  ASSERT_TRUE(waitFor([&] { return player.IsPlaybackHeld(); }));
  EXPECT_EQ(player.StopPlayback(), -1);  // forgotten: released to play on
  ASSERT_TRUE(waitFor([&] { return CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), 0.0) > 0; }));
}

// A playing time too short to name (it formats as zero) used to end the whole process from the
// library's option parser on the worker thread; the worker now just plays nothing.
TEST(Mp3MadPlayer, AVeryShortPlayingTimeDoesNotEndTheProcess) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 0.5, 1000);
  CMp3MadPlayer player;
  testing::internal::CaptureStderr();
  EXPECT_EQ(player.PlayFileAsync(piece.path.c_str(), 0.0, 0.0001), -1);
  ASSERT_TRUE(WaitForWorker(player));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("playing time must be positive"), std::string::npos) << printed;
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), 0.0), static_cast<int>(piece.frames[0].offset));
}

TEST(Mp3MadPlayer, BufferPlaybackOnAWorker) {
  ToneOptions tone;
  tone.seconds = 0.3;
  const Bytes mp3 = EncodeTone(tone);
  CMp3MadPlayer player;
  EXPECT_NE(player.PlayBuffer(reinterpret_cast<const char*>(mp3.data()), static_cast<int>(mp3.size()), FALSE), 0);
  EXPECT_EQ(player.buffer, reinterpret_cast<const char*>(mp3.data()));
  // The kept player is freed under the library's lock, after the worker's call.
  for (int i = 0; i < 500 && !player.HasBufferPlayer(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  player.FreeBufferPlayer();
  EXPECT_EQ(player.bufferPlayer, nullptr);
}

// The threads of the process, as the system counts them.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// A player may go away while its workers still play, forgotten or not: they play what they were
// given and touch nothing of the player after it (the player lives on the heap, where
// AddressSanitizer sees any late access).
TEST(Mp3MadPlayer, PlayerDestroyedWhileItsWorkersPlay) {
  TempFolder folder;
  const Piece piece = MakePiece(folder, "a.mp3", 0.5, 1000);
  ToneOptions tone;
  tone.seconds = 0.3;
  const Bytes mp3 = EncodeTone(tone);  // outlives the workers: the test waits for them below
  const int before = ThreadCount();
  ASSERT_GT(before, 0);

  auto player = std::make_unique<CMp3MadPlayer>();
  EXPECT_EQ(player->PlayFileAsync(piece.path.c_str(), 0.0, 0.0), -1);
  EXPECT_EQ(player->PlayFileAsync(piece.path.c_str(), 0.1, 0.2), -1);  // the first is forgotten
  EXPECT_NE(player->PlayBuffer(reinterpret_cast<const char*>(mp3.data()), static_cast<int>(mp3.size()), FALSE), 0);
  player.reset();

  // Every worker ends by itself; the library is free for the next caller afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ThreadCount() > before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(ThreadCount(), before);
  EXPECT_EQ(CMp3MadPlayer::GetMp3ByteOffset(piece.path.c_str(), 0.0), static_cast<int>(piece.frames[0].offset));
}

}  // namespace
