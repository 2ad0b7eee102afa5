// IStream: the byte-stream interface that images load from and save to, and a stream over memory
// (SHCreateMemStream). Reference counted: the creator holds one reference and calls Release.
#pragma once

#include <atomic>
#include <vector>

#include "platform/base/WinTypes.h"

#ifndef STREAM_SEEK_SET
enum STREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
#endif

class IStream {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // S_OK, or S_FALSE when fewer bytes than asked for were left.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
  // Moves the position; *newPosition (may be null) receives it.
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULONGLONG* newPosition) = 0;
  // The stream's size in bytes.
  virtual HRESULT GetSize(ULONGLONG* size) = 0;

 protected:
  virtual ~IStream() = default;
};
typedef IStream* LPSTREAM;

// A growable stream over a copy of the given bytes (none for an empty stream), positioned at 0.
IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit);
