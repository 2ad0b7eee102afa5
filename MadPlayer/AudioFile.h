// Helpers shared by the file output modules: opening and closing their stream, checked writes and
// the byte orders of their headers.
#pragma once

#include "MadPlayer/AudioOutput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace audiofile {

// Standard output for a null path or "-", else the file ("wb", or "w" for text). Sets ":" and
// returns null when the file does not open.
FILE* Open(const char* path, bool text);
// Closes the stream unless it is standard output and sets it to null; ":fclose" and -1 on failure.
int Close(FILE*& stream);
// Writes every byte or sets ":fwrite" and returns false.
bool Write(FILE* stream, const void* bytes, size_t length);
// The stream position, or -1 when the stream cannot tell it (a pipe).
long Position(FILE* stream);
// Writes 4 bytes at `offset` and returns to the end. Sets ":fseek" or ":fwrite" on failure.
bool Patch(FILE* stream, long offset, const unsigned char bytes[4]);
// Keeps the first failure text of a multi-step command.
inline void KeepFirstError(const char*& first) {
  if (first == nullptr) first = g_audioError;
}

inline void PutLE16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLE32(unsigned char* p, uint32_t v) {
  PutLE16(p, v);
  PutLE16(p + 2, v >> 16);
}
inline void PutBE16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
inline void PutBE32(unsigned char* p, uint32_t v) {
  PutBE16(p, v >> 16);
  PutBE16(p + 2, v);
}

// The packer of a linear layout for a precision of 1 to 32 bits.
PcmPackFn LittleEndianPacker(uint32_t precision);
PcmPackFn BigEndianPacker(uint32_t precision);

// Packs a block of any length in pieces of at most kAudioMaxBlock samples per channel and writes
// each piece. Returns the bytes written, or -1 after ":fwrite".
long PackAndWrite(FILE* stream, PcmPackFn pack, const AudioControl* control);

}  // namespace audiofile
