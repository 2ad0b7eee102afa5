// CLameMp3: one MP3 encoder stream of libmp3lame with the configuration the system records with
// (joint stereo, constant bit rate, private, copyright and original bits set, no bit reservoir,
// no VBR header). The library is bound by name at run time (LoadLameEncoder); nothing links it.
//
// Input is always interleaved stereo 16-bit PCM: the configuration has no channel count and its
// mode is joint stereo, so callers pass left/right pairs.
#pragma once

#include "platform/base/base.h"

// The encoder's configuration as the recording code fills it.
struct LameConfig {
  DWORD sampleRate = 44100;  // input sample rate in Hz
  DWORD reSampleRate = 0;    // output sample rate in Hz; 0 keeps the input rate
  int mode = 1;              // 1 = joint stereo
  DWORD bitrate = 128;       // kbit/s
  int preset = 12;           // 12 = constant bit rate
  DWORD mpegVersion = 0;     // 1 = MPEG-1, 0 = MPEG-2 (as asked; the library follows the output rate)
  int psyModel = 0;
  int emphasis = 0;
  BOOL privateBit = TRUE;
  BOOL copyright = TRUE;
  BOOL original = TRUE;
  BOOL writeVbrHeader = FALSE;
  BOOL noReservoir = TRUE;
};

// Loads libmp3lame once per process: folder + "/libmp3lame.so.0" when that file exists, else the
// library by its name from the system. Later calls, with any folder, return 1 at once. Returns 0
// (and tries again next time) when the library or one of its entry points is missing.
int LoadLameEncoder(const char* folder);

// Opens libmp3lame for a caller that binds entry points of its own (the decoder): folder +
// "/libmp3lame.so.0" when that file exists, else the library by its name. Null when missing.
void* OpenLameLibrary(const char* folder);

// 1 once LoadLameEncoder has bound the encoder.
extern bool g_lameEncLoaded;

class CLameMp3 {
 public:
  CLameMp3();
  ~CLameMp3();
  CLameMp3(const CLameMp3&) = delete;
  CLameMp3& operator=(const CLameMp3&) = delete;

  // Starts a stream: bitrate, MPEG version (MPEG-1 above 32 kbit/s, else MPEG-2) and the rates
  // go into the configuration, then the library's stream is made from it. 1 on success, 0 when
  // the library is not loaded or refuses the parameters. A running stream is closed first.
  int InitStream(UINT bitrate, UINT sampleRate, UINT resampleRate);

  // Encodes count interleaved samples (count / 2 per channel) into out, which holds
  // outCapacity bytes (at least MaxOutputBytes(count)). *outBytes receives the bytes produced.
  // 0 on success, a negative library code on failure, -100 without a stream.
  int EncodeChunk(const short* samples, UINT count, BYTE* out, UINT* outBytes, UINT outCapacity);

  // Encodes what the library still holds and ends the last frame; out holds at least 7200
  // bytes. Same results as EncodeChunk. The stream stays open and can be closed.
  int Flush(BYTE* out, UINT* outBytes, UINT outCapacity);

  // Closes the stream when one is open.
  void CloseStream();

  // Output bytes that encoding count interleaved samples can produce, by the library's bound.
  static UINT MaxOutputBytes(UINT count);

  const LameConfig& GetConfig() const { return config_; }
  UINT GetSamplesPerChunk() const { return samplesPerChunk_; }
  UINT GetOutputBufferSize() const { return outputBufferSize_; }
  bool HasStream() const { return stream_ != nullptr; }
  // Samples per channel of silence the encoder puts before the sound of the last stream started
  // (0 before any); a decoder of the stream adds its own (kLayer3DecoderDelay) after them.
  int EncoderDelay() const { return encoderDelay_; }
  static constexpr int kLayer3DecoderDelay = 529;

 private:
  LameConfig config_;
  void* stream_ = nullptr;  // the library's encoder context
  UINT outputBufferSize_ = 0;
  UINT samplesPerChunk_ = 0;
  int encoderDelay_ = 0;
};
