// The reader of ordinary media files (video, audio and pictures that FFmpeg can open): open a
// file, take the next picture of a stream as a 32-bit bitmap, seek, convert the file's audio to
// a temporary WAV file and take that audio as PCM windows, close. One reader opens one file in
// its life and is used by one thread at a time.
#pragma once

#include <cstdint>

#include "ReUse/HulFFMpeg/FFCmdUtils.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpeg_opt.h"

class CMediaReader {
 public:
  CMediaReader();
  virtual ~CMediaReader();
  CMediaReader(const CMediaReader&) = delete;
  CMediaReader& operator=(const CMediaReader&) = delete;

  // Binds the FFmpeg libraries (the process's first call decides the folder); returns 1.
  int Init(const char* folder);
  // Opens the file for decoding; 1 on success, 0 when it cannot be opened. Only the first call
  // has an effect: later ones return 1.
  int Open(const char* path);
  // Closes the decoders and the file; -1 (no meaning).
  int Close();
  // Deletes the temporary WAV file of DecodeAudioToWav, then closes.
  int CloseAndDeleteAudio();
  // Prepares the conversion of the file's audio to 16-bit PCM at the rate and channel count (0 or
  // less: the file's own) through a temporary WAV file; 1 on success, 0 otherwise.
  int DecodeAudioToWav(const char* path, void* unused1, int sampleRate, int channels, int unused2);
  // The next picture of the stream as a new bitmap that the caller deletes; no bitmap at the end
  // of the stream or on an error. With `skipBlack` non-null, all-black pictures are passed over
  // (the first of them is given when only black follows up to the end); GetFrameTime tells the
  // time of the picture given.
  int GetFrame(int streamIndex, Gdiplus::Bitmap** out, int* skipBlack);
  // The next picture as a GDI bitmap that the reader keeps (until the next call or its end).
  int GetFrameHBitmap(int streamIndex, HBITMAP* out);
  // The next `windowUs` microseconds of converted audio in a new buffer (delete[]), its byte count
  // and its duration in ms; the result of the conversion step (AVERROR_EOF after the end).
  int ReadAudioPcm(int streamIndex, int unused1, int64_t windowUs, int unused2, uint8_t** buffer, int* size,
                   int64_t* durationMs);
  // Moves to `ms` milliseconds from the file's start (0 or less: the start). -1 when no file is
  // open, else 1.
  int Seek(double ms);
  // Time in ms from the file's start of the last picture or sound block given; -1 when none.
  int64_t GetFrameTime() const { return m_engine.LastFrameTimeMs(); }
  const char* GetVersion() const { return "6.4.0.1"; }

  CFFMpeg m_engine;
  char m_path[260] = {0};
  CFFCmdUtils m_ownCmdUtils;
  CFFmpeg_opt m_ownOpt;
  HBITMAP m_hbitmap = nullptr;
  int m_ready = 0;
  int m_opened = 0;
  char m_wavPath[260] = {0};
  HBITMAP m_savedHBitmap = nullptr;
  int m_streamIndex = -1;
};
