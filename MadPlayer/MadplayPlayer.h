// The MPEG audio player: one record that holds the options parsed from an argument list, the
// input, the output settings and the statistics; a run opens the output, builds the filter chain,
// works through a playlist and closes the output again. For each file it reads the ID3 tags and
// runs the decoder with callbacks of its own that count frames and time, skip frames before the
// start time, end at the stop time, react to tags and errors in the stream and feed the output
// module. The library's non-playing modes (byte offset, tag copy, scans, total time) use the same
// machinery.
//
// Console display and keyboard control (PlayerDisplay.cpp) and gain, tags and ancillary data
// (PlayerGain.cpp) work on the same record.
#pragma once

#include "MadPlayer/AudioOutput.h"
#include "MadPlayer/Filter.h"
#include "MadPlayer/FrameTag.h"
#include "MadPlayer/MadplayDecoder.h"

#include <mad.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

struct id3_tag;

enum PlayerOption : int {
  PlayerOptionShuffle = 0x0001,
  PlayerOptionDownsample = 0x0002,  // decode at half the sample rate
  PlayerOptionIgnoreCrc = 0x0004,
  PlayerOptionIgnoreVolAdj = 0x0008,  // tags' volume adjustment and the per-file reset are not applied
  PlayerOptionSkip = 0x0010,          // a start time was given
  PlayerOptionTimed = 0x0020,         // a stop time was given
  PlayerOptionTtyControl = 0x0040,    // keyboard control
  PlayerOptionStreamId3 = 0x0080,     // read ID3 tags from the stream
  PlayerOptionFadeIn = 0x0100,
  PlayerOptionShowTagsOnly = 0x4000,
};

enum PlayerControl : int {
  PlayerControlDefault = 0,
  PlayerControlNext = 1,
  PlayerControlPrevious = 2,
  PlayerControlReplay = 3,
  PlayerControlStop = 4,
};

// What a run does (the entries of Madplay.h set it).
enum PlayerMode : int {
  PlayerModePlay = 0,        // decode and play through the output module
  PlayerModeByteOffset = 2,  // find the byte position of the first frame that passes the start
  PlayerModeCopyTags = 3,    // copy the ID3 tags in front of that frame to g_madplayOutFile
  PlayerModeScan4 = 4,       // see every header, decode nothing
  PlayerModeScan5 = 5,
  PlayerModeTotalTime = 6,  // add up the frame durations from the headers
};

enum PlayerReplayGain : int {
  ReplayGainEnabled = 0x01,
  ReplayGainApplied = 0x02,     // applied to the current file
  ReplayGainAudiophile = 0x10,  // prefer the audiophile value
};

enum PlayerStatsShow : int {
  StatsShowOverall = 0,
  StatsShowCurrent = 1,
  StatsShowRemaining = 2,
};

// The input buffer: 40000 bytes, with room for the zero guard appended at end of file.
constexpr uint32_t kMadplayInputBufferSize = 40000;
// Silence and resampling work in blocks of at most this many samples per channel.
constexpr uint32_t kMadplayMaxBlock = 6912;

struct MadplayStats {
  int show;  // PlayerStatsShow
  const char* label;
  uint32_t totalBytes;      // audio bytes of the file (size less tags)
  mad_timer_t totalTime;    // play time of the file when a tag tells it
  mad_timer_t globalTimer;  // over the whole run
  mad_timer_t absoluteTimer;
  mad_timer_t playTimer;  // time sent to the output in the current file
  uint32_t globalFramecount;
  uint32_t absoluteFramecount;
  uint32_t playFramecount;
  uint32_t errorFrame;  // global frame count at the last reported error
  uint32_t muteFrame;   // frame to mute after a CRC error
  int vbr;              // 0..512, rises while the bit rate changes
  uint32_t bitrate;     // last bit rate, kbps
  uint32_t vbrFrames;
  uint32_t vbrRate;  // sum of bit rates, kbps
  uint32_t nsecs;    // seconds last shown
  AudioStats audio;
};

struct MadplayAncillary {
  const char* path;  // "-" means standard output
  FILE* file;
  uint16_t buffer;  // bits not yet written
  uint16_t length;  // 0..7
};

struct MadplayPlayer {
  int verbosity;  // -2 very quiet, -1 quiet, 0 normal, 1 verbose
  int options;    // PlayerOption bits
  int repeat;     // passes over the playlist; -1 endless
  int control;    // PlayerControl request of the keyboard filter

  struct {
    const char** entries;  // an entry that failed is set to null
    int length;            // entries not null
    int current;
    int size;  // entries in the array
  } playlist;

  mad_timer_t globalStart;
  mad_timer_t globalStop;
  mad_timer_t fadeIn;

  struct {
    const char* path;  // "stdin" for standard input
    int fd;            // 0: open the entry by name
    unsigned char* data;
    uint32_t length;  // bytes held in data; 0xFFFFFFFF marks a failed read for the buffer player
    int eof;
    FrameTag tag;
  } input;

  struct {
    AudioMode sampleMode;  // rounding or dither, passed with every play command
    double volumeAdjust;   // dB
    double attenuation;    // dB
    mad_fixed_t gain;      // of the two dB values, for the gain filter
    int replayGain;        // PlayerReplayGain bits
    FilterNode* filters;
    unsigned channelsIn;
    unsigned channelsOut;
    int select;  // 0 default, 1 left, 2 right, 3 mono, 4 stereo; -1 after the dual-channel notice
    unsigned speedIn;
    unsigned speedOut;
    unsigned speedRequest;
    unsigned precisionIn;
    unsigned precisionOut;
    const char* path;
    AudioModuleFn command;
    int mode;  // PlayerMode
    ResampleState resample[2];
    mad_fixed_t* resampled;  // two channels of kMadplayResampleCapacity samples
  } output;

  MadplayAncillary ancillary;
  MadplayStats stats;

  AudioControl bufferControl;  // the buffer player's output control
  MadplayDecoder* decoder;     // the buffer player's kept decoder
  unsigned char* bufferJoin;   // the unconsumed tail of the last buffer joined with the new bytes
  uint32_t bufferJoinLength;
};

// Samples per channel in the resample buffer: six times a frame (the largest up-sampling) and a
// margin for the positions carried between blocks.
constexpr uint32_t kMadplayResampleCapacity = kMadplayMaxBlock + 32;

// Suspending and resuming a playing run from another thread. While the gate is closed, a run that
// plays pauses its output and waits before it hands the next decoded frame to the output; opened
// again, it goes on where it stopped.
class MadplayPauseGate {
 public:
  void Close();
  void Open();
  bool IsClosed() const;
  // True while a run waits at the closed gate.
  bool Holding() const;
  // Called by the run before each frame: when the gate is closed, `pause` runs once and the run
  // waits until it opens.
  void Pass(const std::function<void()>& pause);

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool closed_ = false;
  bool holding_ = false;
};

// Process-wide state of the library; one call at a time.
extern const char* g_madplayProgramName;
extern FILE* g_madplayOutFile;
extern int32_t g_madplayByteOffset;
// The gate that the runs started from now on obey; null for none. The caller sets it before it
// starts an entry and clears it after.
extern MadplayPauseGate* g_madplayPauseGate;

void MadplayPlayerInit(MadplayPlayer* player);
// 0, or -1 when anything failed. The names array is the playlist: entries that fail are set to
// null in it.
int MadplayPlayerRun(MadplayPlayer* player, int count, const char** names);
// The same without reading each file's ID3 tags through the tag library first.
int MadplayPlayerRunNoTags(MadplayPlayer* player, int count, const char** names);
void MadplayPlayerFinish(MadplayPlayer* player);
int MadplayStartBufferPlayer(MadplayPlayer* player, int count, const char** names);
int MadplayPlayBufferStep(MadplayPlayer* player);
void MadplayReleaseBufferPlayer(MadplayPlayer* player);
// Reports an error of the run; prints nothing.
void MadplayReportError(const char* context, const char* format, ...);
// Plays `length` of silence through the output (the lead-in of a negative start time).
int MadplaySilence(MadplayPlayer* player, mad_timer_t length, const char* label);
// Resets the per-file statistics.
void MadplayResetFileStats(MadplayPlayer* player);

// Console display and keyboard control. Everything is printed on the standard error stream.
void MadplayPrintBanner(FILE* stream);
int MadplayMessage(const char* format, ...);
void MadplayDetail(const char* label, const char* format, ...);
void MadplayShowStatus(MadplayStats* stats, const struct mad_header* header, const char* label, int force);
void MadplayShowSummary(const MadplayPlayer* player);
void MadplayShowId3(const struct id3_tag* tag);
void MadplayShowLameTag(const FrameTag* tag);
void MadplayShowReplayGain(const ReplayGain* gain);
int MadplayTtyFilter(void* player, struct mad_frame* frame);
int MadplayReadKey(int blocking);
int MadplayStopOutput(MadplayPlayer* player, int flush);
// Characters of the status line showing (0 when the last output ended a line).
int MadplayStatusLength();
// The locale's decimal point.
char MadplayDecimalPoint();

// Gain, tags and ancillary data.
enum : int {
  GainVolumeAdjust = 0x01,
  GainAttenuation = 0x02,
  GainRelative = 0x10,
};
double MadplaySetGain(MadplayPlayer* player, int which, double db);
void MadplayUseReplayGain(MadplayPlayer* player, const ReplayGain pair[2]);
void MadplayProcessId3(const struct id3_tag* tag, MadplayPlayer* player);
struct id3_tag* MadplayReadStreamTag(struct mad_stream* stream, signed long size, MadplayPlayer* player);
// Mode 3: writes a tag met in the stream to g_madplayOutFile. True when the tag was longer than
// the buffered bytes and has been consumed from the input.
bool MadplayCopyStreamTag(struct mad_stream* stream, signed long size, MadplayPlayer* player);
int MadplaySetupFilters(MadplayPlayer* player);
int MadplayAddFilter(MadplayPlayer* player, FilterFn func, void* data);
int MadplayWriteAncillary(MadplayAncillary* ancillary, struct mad_bitptr ptr, unsigned count);
