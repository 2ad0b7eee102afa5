// AVI files: the writer that appends composed frames (and WAV samples) to an AVI file, the texts
// of the AVIFile result codes, and the AVI utilities (frames to and from .bmp files, appending and
// merging AVI files, durations, compressor look-up).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Collections.h"
#include "platform/base/base.h"
#include "platform/vfw/Vfw.h"

struct AviWriter {
  PAVIFILE file;
  WAVEFORMATEX audioFormat;  // zero until the first audio block (or the caller's format)
  int framePeriod;           // ms; the stream runs at 1000 / period frames per second
  PAVISTREAM audioStream;
  PAVISTREAM videoStream;
  PAVISTREAM compressedStream;
  int frameCount;
  int audioPosition;
  BOOL failed;
  std::string path;      // where the file is assembled when the writer closes
  int64_t bytesWritten;  // the bytes of the frames and sound written into the file so far
};

struct AviFrameReader {
  int frameCount;
  int firstFrame;
  int currentFrame;
  PAVISTREAM videoStream;
  PGETFRAME frameDecoder;
};

struct AviInterleaveSettings {
  BOOL interleave;
  int interleaveCount;
  BOOL countInFrames;
  int rate;
};

// Modes of AddAviWriterAudio.
constexpr int kAviAudioInMemory = 4;
constexpr int kAviAudioFromFile = 0x20000;

// ---- The writer ----
// A writer on a new file at the path (an existing file is replaced when the writer closes);
// null when the file cannot be made.
AviWriter* OpenAviWriter(const char* path, int framePeriod, const WAVEFORMATEX* audioFormat);
HRESULT SetAviWriterCompression(AviWriter* writer, HBITMAP sample, AVICOMPRESSOPTIONS* options, bool ask, HWND parent);
HRESULT AddAviWriterFrame(AviWriter* writer, HBITMAP bitmap);
// The image of a WAV file with the 44-byte header: in memory (mode 4: `data` points at it) or in
// a file (mode 0x20000: `data` is its path).
HRESULT AddAviWriterAudio(AviWriter* writer, const void* data, int mode);
// Releases the streams and the file, which assembles the file at its path. AVIERR_BADHANDLE for
// null; AVIERR_FILEWRITE when the file could not be assembled (the path then holds no file, or the
// file it held before); else 0.
HRESULT CloseAviWriter(AviWriter* writer);
// The defaults: "msvc", a key frame every 15 frames, quality 5000. The text is not used.
void GetDefaultAviCompressOptions(const char* codec, AVICOMPRESSOPTIONS* options);

// The text of a result code, cut to size - 1 characters and terminated; returns the full length.
unsigned GetAviErrorText(HRESULT code, char* buffer, unsigned size);

// ---- Utilities ----
int OpenAviFrameReader(const char* path, AviFrameReader* reader);
int CloseAviFrameReader(AviFrameReader* reader);
int SaveAviFrameAsBmp(AviFrameReader* reader, const char* path);
int ExportAviFramesToBmp(const char* aviPath, const char* folder);
void ReleaseAviStream(PAVISTREAM* stream);
int BmpFolderToAvi(const char* aviPath, const char* folder, int rate);
HRESULT WriteHalfSizeAvi(PAVISTREAM source, const char* outputPath);
BOOL MergeVideoAndAudio(const char* videoPath, const char* audioPath, const char* outputPath);
int FillCompressOptions(AVICOMPRESSOPTIONS* options, PAVISTREAM stream, const AviInterleaveSettings* settings);
int GetAviDurationSeconds(const char* path);
int AppendAviFiles(const char* destination, CStringArray* sources);
int AppendAviFile(const char* destination, const char* source);
int CopyAviStreams(PAVIFILE destination, int* videoPosition, int* audioPosition, int videoEnd, int audioEnd,
                   PAVIFILE source);
DWORD FindVideoCodecHandler(const char* name);

// The small routines of the module.
void CountAviFrame(int* counter);
HRESULT WriteNextAviFrame(PAVISTREAM stream, int* frameIndex, const BITMAPINFOHEADER* format, const void* pixels);
int AviNoOpFirst();
int AviNoOpSecond();
int AviNoOpThird();

class CAVI {
 public:
  CAVI();
  virtual ~CAVI();

  // Opens the file for reading and returns the 24-bit frame buffer (owned by this object); null
  // when the file or its video stream cannot be opened.
  BYTE* Open(const char* path);
  // Reads one sample of the video stream into the frame buffer.
  BOOL ReadFrame(int frame);
  // Writes the diagnostic trace line of a result code (debug builds only).
  static void Error(HRESULT code);
  // The trace line of a result code: "" for 0.
  static CString ErrorLine(HRESULT code);

  int m_height = 0;
  int m_width = 0;
  BYTE* m_frameBuffer = nullptr;
  BITMAPINFOHEADER* m_header = nullptr;
  PAVISTREAM m_videoStream = nullptr;
  PAVIFILE m_file = nullptr;
  AVIFILEINFO* m_fileInfo = nullptr;
};
