// Two large PCM buffers that alternate through waveOut: one plays while the other fills, and an
// auto-reset event per buffer, set from the waveOut callback, says when a buffer may be refilled.
// The sound-device output module and its class form each drive one queue over buffers of their
// own.
#pragma once

#include "MadPlayer/AudioOutput.h"
#include "MadPlayer/WinMm.h"

// One second of 48000 Hz stereo at 4 bytes per sample.
constexpr uint32_t kWaveOutBufferSize = 384000;

struct OutputBuffer {
  WAVEHDR header;  // handed to waveOut; dwUser points back at this record
  HANDLE event;    // auto-reset, set when waveOut hands the buffer back
  int playing;     // 1 from a successful waveOutWrite until the buffer has been waited for
  uint32_t pcmLength;
  unsigned char pcmData[kWaveOutBufferSize];
};

class WaveOutQueue {
 public:
  // `buffers` (two) and `paused` live as long as the queue. With `errorTexts` failures leave the
  // device's text in g_audioError.
  WaveOutQueue(OutputBuffer* buffers, bool* paused, bool errorTexts)
      : buffers_(buffers), paused_(paused), errorTexts_(errorTexts) {}

  // Creates the two events; clears the opened flag.
  int Init();
  // Opens the device for PCM of these channels, rate and bits, packed by `pack`.
  int Open(uint32_t channels, uint32_t rate, uint32_t bits, PcmPackFn pack);
  int Close();
  // Pauses or resumes; a request equal to the current state only stores it.
  int Pause(bool pause);
  // Resumes, queues the current buffer if it holds data and waits for both buffers.
  int Flush();
  // Packs the block into the current buffer and queues it once it holds about one second.
  int Play(const AudioControl* control);
  // Hands every queued buffer back (the flushing stop).
  int Reset();
  // Flushes and closes an open device, then closes the events.
  int Finish();

  bool opened() const { return opened_; }
  // Bytes handed to the device so far.
  uint64_t bytesWritten() const { return bytesWritten_; }

 private:
  int Fail(MMRESULT code);
  int Write(OutputBuffer* buffer);
  int Wait(OutputBuffer* buffer);

  OutputBuffer* buffers_;
  bool* paused_;
  bool errorTexts_;
  bool opened_ = false;
  HWAVEOUT device_ = nullptr;
  PcmPackFn pack_ = nullptr;
  uint32_t rate_ = 0;
  uint32_t bytesPerSample_ = 0;
  int current_ = 0;
  uint64_t bytesWritten_ = 0;
  char errorText_[256] = {};
};

// The queue of the sound-device output module (audio_win32), for diagnostics.
const WaveOutQueue& AudioWin32Queue();
