#include "ReUse/Audio/MadPlay/Mp3MadPlayer.h"

#include "MadPlayer/Madplay.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/FileManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The trailing tag that stays at the end of a file.
constexpr int kTrailerSize = 128;

// A time for the library's argument lists: h:m:s.sss, a negative time with a leading sign (a bare
// negative field is not a time the library reads), a time that is not a number as 0, and no more
// than about thirty years either way.
CString TimeText(double seconds) {
  if (!std::isfinite(seconds) || seconds == 0) seconds = 0;  // no negative zero either
  constexpr double kLongest = 1e9;
  if (seconds > kLongest) seconds = kLongest;
  if (seconds < -kLongest) seconds = -kLongest;
  if (seconds < 0) return CString("-") + CDateTimeManager::FormatSeconds(-seconds);
  return CDateTimeManager::FormatSeconds(seconds);
}

// The library keeps process-wide state and allows one call at a time: every call into it from
// this class, the workers' playback included, holds this lock. A worker started while another
// still plays waits for it.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

// O(file, time) through the library; `fd` 0 opens the file by name. No frame holds a time before
// the start of the file: such a time searches from the start (the search's stop time, one second
// after the start, would otherwise end it before its first frame).
int FindOffset(int fd, const CString& file, double time) {
  const CString start = TimeText(time > 0 ? time : 0);
  const char* argv[] = {"progfile", "-s", start.GetString(), "-t", "00:00:01", file.GetString()};
  std::lock_guard<std::mutex> guard(LibraryLock());
  return fd == 0 ? MadplayFindByteOffset(6, argv) : MadplayFindByteOffsetEx(fd, 6, argv);
}

// Reads [a, b) of the file into *out (a new[] buffer when *out is null).
int ReadRange(const CString& file, int a, int b, char** out) {
  if (out == nullptr || a < 0 || b <= a) return 0;
  const int fd = open(file.GetString(), O_RDONLY);
  if (fd < 0) return 0;
  const size_t n = static_cast<size_t>(b - a);
  const bool allocated = *out == nullptr;
  if (allocated) *out = new char[n];
  const ssize_t read = CFileManager::ReadAt(fd, *out, n, a);
  close(fd);
  if (read <= 0 && allocated) {
    delete[](*out);
    *out = nullptr;
  }
  return read > 0 ? static_cast<int>(read) : 0;
}

// The end of a range: O(file, end) for an end above 0; the file's length less 128 when that is
// not above 0 or finds nothing.
int RangeEnd(int fd, const CString& file, double end) {
  int b = end > 0 ? FindOffset(fd, file, end) : -1;
  if (b < 1) b = static_cast<int>(CFileManager::GetFileLength(file.GetString())) - kTrailerSize;
  return b;
}

// A name beside `path` that no file has yet.
CString TemporaryBeside(const CString& path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    CString name;
    name.Format("%s.cut-%d-%u", path.GetString(), static_cast<int>(getpid()), counter.fetch_add(1));
    if (access(name.GetString(), F_OK) != 0) return name;
  }
  return CString();
}

}  // namespace

struct CMp3MadPlayer::Shared {
  std::mutex lock;
  CMp3MadPlayer* owner = nullptr;
  // The pause gate of the recorded worker's playback; null while no worker is recorded.
  std::shared_ptr<MadplayPauseGate> gate;
};

struct CMp3MadPlayer::FileJob {
  std::shared_ptr<Shared> shared;
  CString file;
  double start = 0;
  double duration = 0;
  std::shared_ptr<MadplayPauseGate> gate;
};

struct CMp3MadPlayer::BufferJob {
  std::shared_ptr<Shared> shared;
  const char* data = nullptr;
  int length = 0;
};

CMp3MadPlayer::CMp3MadPlayer()
    : buffer(nullptr),
      bufferLength(0),
      playing(FALSE),
      start(0),
      duration(0),
      bufferPlayer(nullptr),
      worker(nullptr),
      shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

CMp3MadPlayer::~CMp3MadPlayer() {
  // Workers still running from here on find no player and keep to what they hold themselves; a
  // suspended one goes on, since nothing could resume it any more.
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->owner = nullptr;
  if (shared_->gate) shared_->gate->Open();
  shared_->gate.reset();
}

int CMp3MadPlayer::GetMp3ByteOffset(CString file, double time) {
  if (time < 0) return static_cast<int>(CFileManager::GetFileLength(file.GetString())) - kTrailerSize;
  return FindOffset(0, file, time);
}

int CMp3MadPlayer::GetMp3BytesPerSecond(CString file) {
  return GetMp3ByteOffset(file, 1.0) - GetMp3ByteOffset(file, 0.0);
}

int CMp3MadPlayer::GetMp3TotalSeconds(CString file) {
  const char* argv[] = {"progfile", file.GetString()};
  std::lock_guard<std::mutex> guard(LibraryLock());
  return MadplayGetTotalTime(2, argv);
}

int CMp3MadPlayer::ReadMp3Range(CString file, double start, double end, char** out) {
  const int a = FindOffset(0, file, start);
  const int b = RangeEnd(0, file, end);
  return ReadRange(file, a, b, out);
}

int CMp3MadPlayer::ReadMp3RangeFromHandle(int fd, CString file, double start, double end, char** out) {
  // The library closes the descriptor at the end of the first search, so an end above 0 finds
  // nothing there and the range runs to 128 bytes before the end of the file. The closed
  // descriptor is never handed over again: its number may belong to another file by then.
  const int a = FindOffset(fd, file, start);
  const int b = RangeEnd(fd == 0 ? 0 : -1, file, end);
  return ReadRange(file, a, b, out);
}

int CMp3MadPlayer::InsertMp3Data(const char* data, int length, CString destination, double time) {
  if (length < 0 || (data == nullptr && length > 0)) return 0;
  const int fileLength = static_cast<int>(CFileManager::GetFileLength(destination.GetString()));
  const int p = time > 0 ? FindOffset(0, destination, time) : fileLength - kTrailerSize;
  if (p < 0 || p > fileLength) return 0;

  const int fd = open(destination.GetString(), O_RDWR);
  if (fd < 0) return 0;
  const size_t tailLength = static_cast<size_t>(fileLength - p);
  std::vector<char> tail(tailLength);
  if (CFileManager::ReadAt(fd, tail.data(), tailLength, p) != static_cast<ssize_t>(tailLength)) {
    close(fd);
    return 0;
  }

  // Every write is checked; a failed one puts the old tail back, so the file stays as it was.
  bool written = data == nullptr || CFileManager::WriteAt(fd, data, static_cast<size_t>(length), p);
  if (written && tailLength > 0)
    written = CFileManager::WriteAt(fd, tail.data(), tailLength, p + (data != nullptr ? length : 0));
  if (!written) {
    const bool restored = CFileManager::WriteAt(fd, tail.data(), tailLength, p) && ftruncate(fd, fileLength) == 0;
    (void)restored;
  }
  close(fd);
  return written ? 1 : 0;
}

int CMp3MadPlayer::InsertMp3File(CString source, CString destination, double time) {
  char* frames = nullptr;
  const int n = ReadMp3Range(source, 0.0, -1.0, &frames);
  if (n > 0) InsertMp3Data(frames, n, destination, time);
  delete[] frames;
  return -1;
}

int CMp3MadPlayer::AppendMp3Data(const char* data, int length, CString destination) {
  InsertMp3Data(data, length, destination, -1.0);
  return 1;
}

namespace {

// Writes the pieces one after the other into a file beside `destination` and renames it over
// `destination`; every write is checked, and a failure leaves `destination` as it was.
bool ReplaceWhole(const CString& destination, std::initializer_list<std::pair<const char*, size_t>> pieces) {
  const CString temporary = TemporaryBeside(destination);
  if (temporary.IsEmpty()) return false;
  bool complete = false;
  if (FILE* out = std::fopen(temporary.GetString(), "wb")) {
    complete = true;
    for (const auto& piece : pieces)
      if (complete && piece.second > 0) complete = std::fwrite(piece.first, 1, piece.second, out) == piece.second;
    if (std::fclose(out) != 0) complete = false;
  }
  if (!complete || std::rename(temporary.GetString(), destination.GetString()) != 0) {
    std::remove(temporary.GetString());
    return false;
  }
  return true;
}

bool ReadWhole(const CString& path, std::vector<char>* bytes) {
  FILE* in = std::fopen(path.GetString(), "rb");
  if (!in) return false;
  bytes->clear();
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  const bool read = !std::ferror(in);
  std::fclose(in);
  return read;
}

}  // namespace

namespace {

// Whether the file's last 128 bytes are an ID3v1 tag (they begin with "TAG").
bool EndsInTag(int fd, int64_t length) {
  char mark[3] = {};
  return length >= kTrailerSize && CFileManager::ReadAt(fd, mark, 3, static_cast<off_t>(length - kTrailerSize)) == 3 &&
         mark[0] == 'T' && mark[1] == 'A' && mark[2] == 'G';
}

// The length in bytes of the MPEG audio frame whose 4-byte header this is; 0 when it is none.
size_t FrameLength(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  const int layer = (h[1] >> 1) & 3;    // 3: layer I, 2: layer II, 1: layer III
  const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  static const int kKbps[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 and 2.5, layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};         // MPEG 2 and 2.5, II and III
  static const int kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int rate = kRates[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
  const int row = mpeg1 ? 3 - layer : layer == 3 ? 3 : 4;
  const int bitsPerSecond = kKbps[row][bitrateIndex] * 1000;
  if (layer == 3) return static_cast<size_t>((12 * bitsPerSecond / rate + padding) * 4);
  if (layer == 2 || mpeg1) return static_cast<size_t>(144 * bitsPerSecond / rate + padding);
  return static_cast<size_t>(72 * bitsPerSecond / rate + padding);
}

// The number of whole frames in [from, to) of the file.
uint32_t CountFrames(int fd, int64_t from, int64_t to) {
  uint32_t frames = 0;
  uint8_t header[4];
  while (from + 4 <= to && CFileManager::ReadAt(fd, header, 4, static_cast<off_t>(from)) == 4) {
    const size_t length = FrameLength(header);
    if (length == 0 || from + static_cast<int64_t>(length) > to) break;
    from += static_cast<int64_t>(length);
    ++frames;
  }
  return frames;
}

// Where the information frame's counts of frames and bytes lie (-1 for a count it lacks), when
// the file's first frame (after a leading ID3v2 tag) is a Xing or Info frame.
struct InfoCounts {
  off_t frames = -1, bytes = -1;
};
InfoCounts FindInfoCounts(int fd) {
  InfoCounts counts;
  uint8_t head[10];
  if (CFileManager::ReadAt(fd, head, 10, 0) != 10) return counts;
  off_t first = 0;
  if (head[0] == 'I' && head[1] == 'D' && head[2] == '3')
    first = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F)) +
            ((head[5] & 0x10) ? 10 : 0);
  uint8_t frame[200];
  const ssize_t n = CFileManager::ReadAt(fd, frame, sizeof frame, first);
  if (n < 4 || FrameLength(frame) == 0) return counts;
  for (ssize_t i = 4; i + 12 <= n; ++i) {
    if (std::memcmp(frame + i, "Xing", 4) != 0 && std::memcmp(frame + i, "Info", 4) != 0) continue;
    const uint32_t flags = static_cast<uint32_t>(frame[i + 7]);
    off_t at = first + i + 8;
    if (flags & 1) {
      counts.frames = at;
      at += 4;
    }
    if (flags & 2) counts.bytes = at;
    break;
  }
  return counts;
}

// Adds to the big-endian count at `at`.
bool AddToCount(int fd, off_t at, uint32_t more) {
  uint8_t b[4];
  if (at < 0) return true;
  if (CFileManager::ReadAt(fd, b, 4, at) != 4) return false;
  const uint32_t value = (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]) + more;
  const uint8_t out[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return CFileManager::WriteAt(fd, out, 4, at);
}

}  // namespace

int CMp3MadPlayer::AppendMp3File(CString source, CString destination) {
  if (CFileManager::GetFileLength(destination.GetString()) <= 0) {
    // A missing or empty destination becomes a copy of the source.
    std::vector<char> whole;
    if (!ReadWhole(source, &whole) || whole.empty()) return 0;
    return ReplaceWhole(destination, {{whole.data(), whole.size()}}) ? 1 : 0;
  }
  // What the source holds: its frames from the first audio frame (after a leading tag and an
  // information frame) to its end, less a trailing tag only when it has one.
  const int first = FindOffset(0, source, 0.0);
  const int in = open(source.GetString(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 0;
  const int64_t sourceLength = CFileManager::GetFileLength(source.GetString());
  const int64_t sourceEnd = sourceLength - (EndsInTag(in, sourceLength) ? kTrailerSize : 0);
  if (first < 0 || sourceEnd <= first) {
    close(in);
    return 0;
  }
  // The frames go at the destination's end, in front of its trailing tag when it has one; only
  // what is added is written (and the tag moved behind it), so each append costs what it adds.
  const int out = open(destination.GetString(), O_RDWR | O_CLOEXEC);
  if (out < 0) {
    close(in);
    return 0;
  }
  const int64_t length = CFileManager::GetFileLength(destination.GetString());
  const bool tagged = EndsInTag(out, length);
  const int64_t at = length - (tagged ? kTrailerSize : 0);
  char tag[kTrailerSize] = {};
  bool written = !tagged || CFileManager::ReadAt(out, tag, kTrailerSize, static_cast<off_t>(at)) == kTrailerSize;
  std::vector<char> block(1 << 20);
  int64_t copied = 0;
  while (written && first + copied < sourceEnd) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(sourceEnd - first - copied, block.size()));
    const ssize_t n = CFileManager::ReadAt(in, block.data(), want, static_cast<off_t>(first + copied));
    written = n == static_cast<ssize_t>(want) &&
              CFileManager::WriteAt(out, block.data(), want, static_cast<off_t>(at + copied));
    copied += n > 0 ? n : 0;
  }
  if (written && tagged) written = CFileManager::WriteAt(out, tag, kTrailerSize, static_cast<off_t>(at + copied));
  // The destination's information frame counts the frames and bytes it now holds, so a reader
  // that trusts it plays the appended frames too.
  if (written) {
    const InfoCounts counts = FindInfoCounts(out);
    written = AddToCount(out, counts.frames, CountFrames(in, first, sourceEnd)) &&
              AddToCount(out, counts.bytes, static_cast<uint32_t>(copied));
  }
  if (!written) {
    // A failed append leaves the destination as it was.
    const bool restored = ftruncate(out, static_cast<off_t>(at)) == 0 &&
                          (!tagged || CFileManager::WriteAt(out, tag, kTrailerSize, static_cast<off_t>(at)));
    (void)restored;
  }
  close(out);
  close(in);
  return written ? 1 : 0;
}

int CMp3MadPlayer::CutMp3ToFile(CString input, double start, double end, CString output) {
  // The cut is made in a file beside the output and replaces it only when complete, so a failed
  // cut never loses an older file of that name (or the input, when they are the same file).
  const CString temporary = TemporaryBeside(output);
  if (temporary.IsEmpty()) return 0;

  const CString startText = TimeText(start > 0 ? start : 0);
  const CString outputArgument = "avi:" + temporary;
  const char* argv[] = {"progfile",        "-s", startText.GetString(),     "-t", "00:00:01",
                        input.GetString(), "-o", outputArgument.GetString()};
  {
    std::lock_guard<std::mutex> guard(LibraryLock());
    MadplayCopyRangeToFile(8, argv);
  }

  char* frames = nullptr;
  int n = ReadMp3Range(input, start, end, &frames);

  char trailer[kTrailerSize];
  bool haveTrailer = false;
  if (FILE* in = std::fopen(input.GetString(), "rb")) {
    haveTrailer =
        std::fseek(in, -kTrailerSize, SEEK_END) == 0 && std::fread(trailer, 1, kTrailerSize, in) == kTrailerSize;
    std::fclose(in);
  }

  bool complete = false;
  if (FILE* out = std::fopen(temporary.GetString(), "ab")) {
    complete = true;
    if (frames != nullptr && n > 0)
      complete = std::fwrite(frames, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
    if (complete && haveTrailer) complete = std::fwrite(trailer, 1, kTrailerSize, out) == kTrailerSize;
    if (std::fclose(out) != 0) complete = false;
  }
  delete[] frames;

  if (!complete || std::rename(temporary.GetString(), output.GetString()) != 0) {
    std::remove(temporary.GetString());
    return 0;
  }
  return n;
}

INT_PTR CMp3MadPlayer::PlayBuffer(const char* data, int length, BOOL now) {
  if (now) {
    const char* argv[] = {"progfile", "-s", "00:00:00"};
    std::lock_guard<std::mutex> library(LibraryLock());
    // Played on a copy, so that the kept player changes only under the player's lock as well.
    MadplayPlayer* kept = bufferPlayer;
    const INT_PTR status = MadplayPlayBuffer(3, argv, &kept, reinterpret_cast<const unsigned char*>(data),
                                             length >= 0 ? static_cast<uint32_t>(length) : 0);
    std::lock_guard<std::mutex> guard(shared_->lock);
    bufferPlayer = kept;
    return status;
  }
  buffer = data;
  bufferLength = length;
  auto* job = new BufferJob{shared_, data, length};
  CWinThread* thread = AfxBeginThread(BufferThreadProc, job);
  if (thread == nullptr) delete job;
  return reinterpret_cast<INT_PTR>(thread);
}

UINT CMp3MadPlayer::BufferThreadProc(LPVOID parameter) {
  const std::unique_ptr<BufferJob> job(static_cast<BufferJob*>(parameter));
  const char* argv[] = {"progfile", "-s", "00:00:00"};
  // The kept buffer player is only touched under the library's lock (FreeBufferPlayer and the
  // playback on the caller's thread hold it too). The worker plays on the player's kept buffer
  // player and hands it back at the end; when the player is gone by then, the worker frees it.
  std::lock_guard<std::mutex> library(LibraryLock());
  MadplayPlayer* kept = nullptr;
  {
    std::lock_guard<std::mutex> guard(job->shared->lock);
    if (job->shared->owner != nullptr) kept = job->shared->owner->bufferPlayer;
  }
  MadplayPlayBuffer(3, argv, &kept, reinterpret_cast<const unsigned char*>(job->data),
                    job->length >= 0 ? static_cast<uint32_t>(job->length) : 0);
  {
    std::lock_guard<std::mutex> guard(job->shared->lock);
    if (job->shared->owner != nullptr) {
      job->shared->owner->bufferPlayer = kept;
      kept = nullptr;
    }
  }
  if (kept != nullptr) MadplayFreeBufferPlayer(&kept);
  return 1;
}

void CMp3MadPlayer::FreeBufferPlayer() {
  std::lock_guard<std::mutex> library(LibraryLock());
  MadplayPlayer* kept = bufferPlayer;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    bufferPlayer = nullptr;
  }
  if (kept != nullptr) MadplayFreeBufferPlayer(&kept);
}

bool CMp3MadPlayer::HasBufferPlayer() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return bufferPlayer != nullptr;
}

int CMp3MadPlayer::PlayFileAsync(CString file, double start, double duration) {
  this->file = file;
  this->start = start;
  this->duration = duration;
  if (IsWorkerRecorded()) StopPlayback();

  // Started held, so that the worker is recorded before it can end and forget itself.
  auto gate = std::make_shared<MadplayPauseGate>();
  auto* job = new FileJob{shared_, file, start, duration, gate};
  CWinThread* thread = AfxBeginThread(FileThreadProc, job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (thread == nullptr) delete job;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    worker = thread;
    shared_->gate = thread != nullptr ? gate : nullptr;
  }
  playing = TRUE;
  if (thread != nullptr) thread->ResumeThread();
  return -1;
}

UINT CMp3MadPlayer::FileThreadProc(LPVOID parameter) {
  const std::unique_ptr<FileJob> job(static_cast<FileJob*>(parameter));
  const CString startText = TimeText(job->start);
  const CString durationText = TimeText(job->duration);
  std::lock_guard<std::mutex> library(LibraryLock());
  // The playback obeys this worker's gate (SuspendPlayback and ResumePlayback).
  g_madplayPauseGate = job->gate.get();
  if (job->duration > 0) {
    const char* argv[] = {"progfile",           "-s", startText.GetString(), "-t", durationText.GetString(),
                          job->file.GetString()};
    MadplayPlayFileNoTags(6, argv);
  } else {
    const char* argv[] = {"progfile", "-s", startText.GetString(), job->file.GetString()};
    MadplayPlayFileNoTags(4, argv);
  }
  g_madplayPauseGate = nullptr;

  // The thread object goes away when this returns: a worker still recorded by a living player is
  // forgotten first. This is done before the library is free for the next caller, so that once a
  // later call into the library has begun, this worker touches nothing of the player any more.
  std::lock_guard<std::mutex> guard(job->shared->lock);
  CMp3MadPlayer* owner = job->shared->owner;
  if (owner != nullptr && owner->worker != nullptr && owner->worker->m_nThreadID == GetCurrentThreadId()) {
    owner->worker = nullptr;
    job->shared->gate.reset();
  }
  return 1;
}

int CMp3MadPlayer::SuspendPlayback() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (worker == nullptr || !shared_->gate) return 0;
  shared_->gate->Close();
  return 1;
}

int CMp3MadPlayer::ResumePlayback() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (worker == nullptr || !shared_->gate) return 0;
  shared_->gate->Open();
  return 1;
}

bool CMp3MadPlayer::IsPlaybackHeld() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->gate && shared_->gate->Holding();
}

bool CMp3MadPlayer::IsWorkerRecorded() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return worker != nullptr;
}

int CMp3MadPlayer::StopPlayback() {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    // A forgotten worker must not stay suspended: it plays to the end of its range.
    if (shared_->gate) shared_->gate->Open();
    shared_->gate.reset();
    worker = nullptr;
  }
  playing = FALSE;
  return -1;
}
