// Headerless little-endian PCM.
#include "MadPlayer/AudioFile.h"

namespace {

struct RawOutput {
  FILE* stream = nullptr;
  PcmPackFn pack = PackPcmS16LE;
};
RawOutput g_raw;

}  // namespace

int audio_raw(AudioControl* control) {
  g_audioError = nullptr;
  switch (control->command) {
    case AudioCommandInit:
      g_raw.stream = audiofile::Open(control->init.path, false);
      return g_raw.stream != nullptr ? 0 : -1;
    case AudioCommandConfig: {
      uint32_t precision = control->config.precision & ~7u;
      if (precision == 0) precision = 16;
      if (precision > 32) precision = 32;
      control->config.precision = precision;
      g_raw.pack = audiofile::LittleEndianPacker(precision);
      return 0;
    }
    case AudioCommandPlay:
      return audiofile::PackAndWrite(g_raw.stream, g_raw.pack, control) < 0 ? -1 : 0;
    case AudioCommandFinish:
      return audiofile::Close(g_raw.stream);
    default:
      return 0;
  }
}
