// Inside the AVIFile subset: the file, stream and frame-decoder objects behind the handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/vfw/Vfw.h"

// One chunk of a stream: where its bytes lie in the file's data store, and the samples it holds.
struct AviChunk {
  uint64_t offset = 0;  // of the chunk's data (behind its 8-byte header)
  uint32_t size = 0;
  uint32_t flags = 0;
  int64_t first = 0;   // first sample it holds
  uint32_t count = 1;  // samples it holds
};

struct AviStreamObject {
  std::atomic<int> refs{0};
  virtual ~AviStreamObject() = default;
  virtual HRESULT Info(AVISTREAMINFOA* info) = 0;
  virtual HRESULT ReadFormat(LONG position, LPVOID format, LONG* size) = 0;
  virtual HRESULT SetFormat(LONG position, const void* format, LONG size) = 0;
  virtual HRESULT Read(LONG start, LONG count, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samples) = 0;
  virtual HRESULT Write(LONG start, LONG count, const void* buffer, LONG bufferSize, DWORD flags, LONG* samplesWritten,
                        LONG* bytesWritten) = 0;
  virtual bool IsKeyFrame(LONG position) = 0;
  // Called when the last reference goes.
  virtual void Released() = 0;
};

// A stream stored in a file: its header, its format and its chunks.
struct AviFileStream : AviStreamObject {
  AviFileObject* file = nullptr;
  int number = 0;
  AVISTREAMINFOA info{};
  std::vector<uint8_t> format;
  std::vector<AviChunk> chunks;
  int64_t length = 0;  // in samples

  HRESULT Info(AVISTREAMINFOA* out) override;
  HRESULT ReadFormat(LONG position, LPVOID format, LONG* size) override;
  HRESULT SetFormat(LONG position, const void* format, LONG size) override;
  HRESULT Read(LONG start, LONG count, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samples) override;
  HRESULT Write(LONG start, LONG count, const void* buffer, LONG bufferSize, DWORD flags, LONG* samplesWritten,
                LONG* bytesWritten) override;
  bool IsKeyFrame(LONG position) override;
  void Released() override;
  // The chunk that holds the sample, or -1.
  int64_t ChunkOf(int64_t sample) const;
};

struct AviFileObject {
  std::atomic<int> refs{1};
  std::string path;
  bool writable = false;
  std::FILE* store = nullptr;  // the file itself when reading; the file being written otherwise
  std::string storePath;
  uint64_t writeEnd = 0;
  bool failed = false;
  std::vector<std::unique_ptr<AviFileStream>> streams;

  ~AviFileObject();
  bool ReadAt(uint64_t offset, void* buffer, size_t size);
  // Appends one chunk to the data store; false when it cannot be written.
  bool AppendChunk(int stream, const void* data, uint32_t size, AviChunk* chunk);
  // Completes the file being written and renames it over the path.
  bool Finish();
};

// The rows of a bottom-up (positive) or top-down (negative) DIB height read from a file; 0 for a
// height whose magnitude is no int.
inline int DibRows(int32_t height) { return height == INT32_MIN ? 0 : height < 0 ? -height : height; }

// Parsing of an AVI file's headers and index; false for anything that is no AVI file.
bool ParseAviFile(AviFileObject* file, uint64_t fileSize);
// The chunk id of a stream ("00dc", "01wb", ...).
uint32_t AviChunkId(int number, DWORD fccType);
