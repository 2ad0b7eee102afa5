// CMp3_PCM: turns MP3 data held in memory into PCM.
#pragma once

#include "platform/base/WinTypes.h"

class CMp3_PCM {
 public:
  CMp3_PCM() = default;
  ~CMp3_PCM() = default;

  // Writes the MP3 bytes to a temporary file in tempFolder and decodes all of its audio to
  // interleaved 16-bit PCM at sampleRate and channels (0 or less keeps the file's own). *pcm gets a
  // new[] buffer the caller deletes, *pcmBytes its size and *durationMs its duration. The bytes
  // handed over are the window the caller cut, so the whole of them is decoded; windowMs is not a
  // limit. 0 on success, -1 when the data cannot be decoded (the temporary file then stays).
  static int DecodeMp3Buffer(const BYTE* mp3, int length, const char* tempFolder, int sampleRate, int channels,
                             int option, int windowMs, int flag, BYTE** pcm, int* pcmBytes, uint32_t* durationMs);
};
