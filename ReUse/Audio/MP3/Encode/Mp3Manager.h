// CMp3Manager: the MP3 front end of the audio engine. Encodes 16-bit interleaved stereo PCM into
// an MP3 file through libmp3lame, and decodes MP3 data through the library's decoder. The
// library is bound by name at run time from the manager's folder (or the system).
#pragma once

#include <cstdio>

#include "ReUse/Audio/MP3/Encode/LameMp3.h"
#include "platform/base/base.h"

class CMp3Manager {
 public:
  CMp3Manager();
  ~CMp3Manager();
  CMp3Manager(const CMp3Manager&) = delete;
  CMp3Manager& operator=(const CMp3Manager&) = delete;

  // Folder searched first for the library.
  void SetLibraryFolder(const CString& folder) { folder_ = folder; }
  const CString& GetLibraryFolder() const { return folder_; }

  // Binds the encoder, starts a stream and opens path (when not null) for binary writing. Non-zero
  // on success; 0 with no stream started and no file made when the encoder cannot start or the
  // file cannot be made.
  int OpenEncoder(const char* path, UINT bitrate, UINT sampleRate, UINT resampleRate);

  // Encodes bytes / 2 interleaved samples and appends the MP3 bytes to the output (flushed).
  // 1 on success; 0 when no stream or no output is open, or the library or a write fails.
  int EncodeBuffer(const BYTE* pcm, UINT bytes);

  // Encodes what the encoder still holds into the output, then closes the output file. 1; 0 when
  // the last bytes could not be written or the file not closed (the file is incomplete).
  int CloseOutput();

  // Encodes the PCM file pcmPath (16-bit interleaved stereo, no header) into the MP3 file
  // mp3Path in 3 MB steps with the running stream, ending with the encoder's flush. 1 when
  // every byte was written, 0 otherwise.
  int EncodeFile(const CString& pcmPath, const CString& mp3Path);

  // Binds the library's decoder (folder first, as the encoder) and starts a decoding. 1 on
  // success, 0 otherwise.
  int OpenDecoder(const CString& folder);

  // Decodes length bytes of MP3 data (frames split across calls are kept for the next call).
  // *left and *right receive new[] buffers of *samples samples each (at least one element; the
  // caller deletes them). 1; *samples is 0 when nothing was decoded or no decoder is open, and
  // -1 on a decoding error.
  int DecodeChunk(const BYTE* mp3, int length, short** left, short** right, int* samples);

  // Ends the decoding. 1.
  int CloseDecoder();

  bool IsOutputOpen() const { return output_ != nullptr; }
  const CLameMp3& GetEncoder() const { return lame_; }

 private:
  CString folder_;
  CLameMp3 lame_;
  FILE* output_ = nullptr;
  void* decoderLibrary_ = nullptr;
  void* decoder_ = nullptr;  // the library's decoding context
};
