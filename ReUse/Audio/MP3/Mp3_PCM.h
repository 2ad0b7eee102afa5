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

  // The same through the MP3 decoder program of the program folder (kMp3HelperName in
  // toolFolder): the bytes go to a temporary MP3 file in tempFolder, the program decodes it into a
  // temporary WAV file there (its messages in that name + ".dat"), and the WAV's samples are
  // handed out interleaved: *pcm a new[] buffer the caller deletes, *pcmBytes its size. Waits for
  // the program at most 20 s, keeping the calling thread's window messages below WM_USER moving; a
  // program that has not ended by then is ended. Nothing is handed out when the program fails
  // (its exit status is not 0) or leaves no WAV file. Every temporary file is removed. Returns 0.
  static int DecodeMp3WithHelper(const BYTE* mp3, int length, const char* toolFolder, const char* tempFolder, int, int,
                                 int, BYTE** pcm, int* pcmBytes);
};

// File name of the MP3 decoder program in the program folder; started as
// "<name> --decode <mp3 path> <wav path>".
inline constexpr const char* kMp3HelperName = "addetemp";
