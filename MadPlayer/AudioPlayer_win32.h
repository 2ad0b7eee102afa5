// CAudioPlayer_win32: the sound-device output in class form, with its own pair of buffers. Config
// takes channels, rate and precision as given (8, 16, 24 or 32 bits) and writes nothing back;
// failures return -1 without a text.
#pragma once

#include "MadPlayer/AudioOutput.h"
#include "MadPlayer/WaveOutQueue.h"

class CAudioPlayer_win32;
// The last player constructed.
extern CAudioPlayer_win32* g_audioPlayerWin32;

class CAudioPlayer_win32 {
 public:
  CAudioPlayer_win32();
  virtual ~CAudioPlayer_win32();
  CAudioPlayer_win32(const CAudioPlayer_win32&) = delete;
  CAudioPlayer_win32& operator=(const CAudioPlayer_win32&) = delete;

  // Init, Config, Play, Stop or Finish; 0 or -1.
  int Command(AudioControl* control);
  // When the device is open: flushes and, when that succeeded, closes it.
  int Close();

 private:
  int Config(AudioControl* control);

  static OutputBuffer s_buffers[2];
  static bool s_paused;
  WaveOutQueue queue_;
};
