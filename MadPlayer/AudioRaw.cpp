// Headerless little-endian PCM.
#include "MadPlayer/AudioFile.h"

namespace {

struct RawOutput {
  FILE* stream = nullptr;
  PcmPackFn pack = PackPcmS16LE;
};
RawOutput g_raw;

int Init(const char* path) {
  g_raw.stream = audiofile::Open(path, false);
  return g_raw.stream != nullptr ? 0 : -1;
}

int Config(AudioControl* control) {
  // Rounds down to whole bytes: 20 bits become 16, and anything below 8 falls to 0 and so to the
  // default 16.
  uint32_t precision = control->config.precision & ~7u;
  if (precision == 0) precision = 16;
  if (precision > 32) precision = 32;
  control->config.precision = precision;
  g_raw.pack = audiofile::LittleEndianPacker(precision);
  return 0;
}

// Turns the byte count into a plain status; with no header there is no size to keep for Finish.
int Play(AudioControl* control) { return audiofile::PackAndWrite(g_raw.stream, g_raw.pack, control) < 0 ? -1 : 0; }

int Finish() { return audiofile::Close(g_raw.stream); }

}  // namespace

int audio_raw(AudioControl* control) {
  static const audiofile::FileModule module{Init, Config, Play, Finish};
  return audiofile::Dispatch(module, control);
}
