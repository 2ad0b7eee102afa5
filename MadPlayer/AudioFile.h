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
// Opens the stream (binary) and writes the first header bytes; `start` receives the position of
// the header (-1 when the stream cannot tell it). -1 after ":" or ":fwrite".
int OpenWithHeader(const char* path, FILE*& stream, long& start, const unsigned char* header, size_t length);
// Closes the stream unless it is standard output and sets it to null; ":fclose" and -1 on failure.
int Close(FILE*& stream);
// Writes every byte or sets ":fwrite" and returns false.
bool Write(FILE* stream, const void* bytes, size_t length);
// The stream position, or -1 when the stream cannot tell it (a pipe).
long Position(FILE* stream);
// Writes 4 bytes at `offset` and returns to the end. Sets ":fseek" or ":fwrite" on failure.
bool Patch(FILE* stream, long offset, const unsigned char bytes[4]);
// The steps of a Finish command: every step is tried, the text of the first failure is kept and
// the result is -1 when a step that counts failed; the stream is closed in any case.
class FinishSteps {
 public:
  // Configures a module that never was, for 2 channels, 44100 Hz, 16 bits.
  void ConfigureDefault(int (*config)(AudioControl*));
  // One zero byte when `length` is odd. True when a byte was written (the caller counts it).
  bool PadToEven(FILE* stream, uint32_t length);
  // Writes a 32-bit size `delta` bytes after `position` (skipped when the position is unknown).
  // The last size of a file does not count: its failure leaves its text only.
  void WriteSize(FILE* stream, long position, long delta, uint32_t value, bool bigEndian, bool counts = true);
  // Closes the stream and answers the result, with the first failure's text in g_audioError.
  int Close(FILE*& stream);

 private:
  void Failed(bool counts);
  int result_ = 0;
  const char* firstError_ = nullptr;
};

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

// The command steps of a file module; Stop and unknown commands do nothing.
struct FileModule {
  int (*init)(const char* path);
  int (*config)(AudioControl* control);
  int (*play)(AudioControl* control);
  int (*finish)();
};
// Clears g_audioError and runs the step of the command.
int Dispatch(const FileModule& module, AudioControl* control);

// Packs a block of any length in pieces of at most kAudioMaxBlock samples per channel and writes
// each piece. Returns the bytes written, or -1 after ":fwrite".
long PackAndWrite(FILE* stream, PcmPackFn pack, const AudioControl* control);

}  // namespace audiofile
