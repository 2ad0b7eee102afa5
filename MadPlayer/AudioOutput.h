// Output modules of the MPEG audio player: one function per destination that takes a command
// record (Init, Config, Play, Stop, Finish) and plays the audio on the sound device or writes it to
// a file or to standard output. Every module returns 0 on success and -1 on failure, leaving a
// failure text in g_audioError.
#pragma once

#include "MadPlayer/PcmPack.h"

#include <cstdint>

enum AudioCommand : int {
  AudioCommandInit = 0,
  AudioCommandConfig = 1,
  AudioCommandPlay = 2,
  AudioCommandStop = 3,
  AudioCommandFinish = 4,
};

struct AudioControl {
  AudioCommand command;
  union {
    struct {
      const char* path;  // destination; null or "-" means standard output
    } init;
    struct {
      uint32_t channels;   // asked for; the module writes back what it delivers
      uint32_t speed;      // sample rate in Hz
      uint32_t precision;  // bits per sample
    } config;
    struct {
      uint32_t nsamples;              // samples per channel
      const mad_fixed_t* samples[2];  // second null for one channel
      AudioMode mode;
      AudioStats* stats;
    } play;
    struct {
      int flush;  // nonzero discards queued audio, zero only pauses
    } stop;
  };
};

typedef int (*AudioModuleFn)(AudioControl* control);

// Failure text of the last module call, or null. A text starting with ':' names a failed C library
// call on the output file; ":" alone means the file could not be opened.
extern const char* g_audioError;

// Sets the command and its fields' defaults.
void AudioControlInit(AudioControl* control, AudioCommand command);

// The module for a destination. With no path reference: the sound device. A "type:" prefix picks
// a module by name and advances *path past the ':'; otherwise "/dev/null", "/dev/..." and the
// file extension decide. Null when nothing fits.
AudioModuleFn SelectAudioOutput(const char** path);

// IEEE 754 80-bit extended number of an unsigned integer (the AIFF sample rate): ten bytes,
// big-endian; 0 gives ten zero bytes.
void WriteExtended80(unsigned char out[10], uint32_t value);

// The largest block the player sends: 6912 samples per channel.
constexpr uint32_t kAudioMaxBlock = 6912;

int audio_win32(AudioControl* control);
int audio_null(AudioControl* control);
int audio_hex(AudioControl* control);
int audio_raw(AudioControl* control);
int audio_snd(AudioControl* control);
int audio_wave(AudioControl* control);
int audio_aiff(AudioControl* control);
int audio_cdda(AudioControl* control);
