// CAesManager: applies the block mask of CAesCipher to whole files, regions of files and memory
// buffers, with a key text.
//
// NOT ENCRYPTION, despite the names: the output is the input combined with one fixed 16-byte mask
// derived from the first 16 bytes of the key text (see CAesCipher). It keeps files in the layout
// that recordings and older files use; it protects nothing and must never be called secure.
//
// Key texts: the first 32 bytes of the text fill a zeroed 32-byte key buffer; only bytes 0 to 15
// matter. The key texts belong to the callers, which keep them in their settings.
//
// Whole-file layout (an end offset of 0 or less): the source's L bytes padded with zeros to
// N = ceil(L / 16) * 16 bytes and masked, then int32 L (little-endian) and four zero bytes.
// Region mode (an end offset above 0): bytes start to end inclusive, N masked bytes, no trailer.
//
// Destination offsets: 0 writes at the start of the file, -1 at its end, above 0 at that byte
// (the gap up to it, if any, filled with zeros). A missing file is created. Every write goes to
// a temporary file beside the destination that is renamed over it, so a failure leaves the old
// file as it was. A whole-file result ends the destination (nothing of an older, longer file
// stays behind it); a region result keeps the bytes of the destination that follow it, so a
// region can be masked in place inside its own file.
//
// All operations return 1 on success and 0 on failure. Buffers handed to the caller are new[]
// blocks that the caller frees with delete[].
#pragma once

#include "platform/base/base.h"

class CAesManager {
 public:
  virtual ~CAesManager() = default;

  // Masks the source's bytes start to end (inclusive) when end is above 0, else the whole file
  // from start with the length trailer, and writes the result at the destination offset. 0 when
  // the source cannot be read or holds fewer bytes than asked, the range is reversed or
  // negative, a whole file is 2 GB or larger, or the destination cannot be written.
  static int EncryptFile(const CString& sourcePath, const CString& destPath, const CString& keyText, int start, int end,
                         int destOffset);

  // Unmasks into a new buffer *out of N + 1 bytes (N the data length rounded up to 16, the last
  // byte zero). Region mode: the end - start + 1 bytes at start, *outSize that length. Whole-file
  // mode: the file from start without its 8-byte trailer, *outSize the length in the trailer. 0
  // (with *out null) when the file cannot be read, is shorter than asked or than its trailer, or
  // its trailer holds a length outside the data.
  static int DecryptFileToBuffer(const CString& sourcePath, const CString& keyText, int start, int end, BYTE** out,
                                 int* outSize);

  // DecryptFileToBuffer, then the *outSize bytes written at the destination offset. 1 when
  // written; 0 when nothing was deciphered, the result is empty or the write fails.
  static int DecryptFile(const CString& sourcePath, const CString& destPath, const CString& keyText, int start, int end,
                         int destOffset);

  // *out receives a new zeroed buffer of ceil(size / 16) * 16 bytes holding the unmasked data
  // (the caller keeps its own size). 0 for null data or a negative size.
  static int DecryptBuffer(const CString& keyText, const BYTE* data, int size, BYTE** out);

  // As DecryptBuffer, with a 32-byte key buffer used unchanged in place of a key text.
  static int EncryptBuffer(const BYTE* key, const BYTE* data, int size, BYTE** out);
};
