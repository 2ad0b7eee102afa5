// Hexadecimal text output: one line per sample, with a comment line naming the format.
#include "MadPlayer/AudioFile.h"

#include <cstdio>

namespace {

struct HexOutput {
  FILE* stream = nullptr;
  uint32_t precision = 24;
  // Rebuilt by Config to match the precision; the initial text fits the initial 24 bits, six
  // digits.
  char format[16] = "%06lX\n";
  DitherState dither[2] = {};
};
HexOutput g_hex;

int Init(const char* path) {
  g_hex.stream = audiofile::Open(path, true);
  return g_hex.stream != nullptr ? 0 : -1;
}

int Config(AudioControl* control) {
  // One hex digit holds 4 bits, so the precision is rounded down to a multiple of 4: 18 becomes
  // 16. Requests below 4, or still above 24 after rounding, become 24.
  uint32_t precision = control->config.precision & ~3u;
  if (precision == 0 || precision > 24) precision = 24;
  control->config.precision = precision;
  g_hex.precision = precision;
  // "%%" leaves a literal percent sign, so 16 bits produce the format "%04lX\n".
  std::snprintf(g_hex.format, sizeof g_hex.format, "%%0%1ulX\n", precision / 4);
  if (std::fprintf(g_hex.stream, "# %u channel%s, %u Hz, %u-bit samples\n", control->config.channels,
                   control->config.channels == 1 ? "" : "s", control->config.speed, precision) < 0) {
    g_audioError = ":fwrite";
    return -1;
  }
  return 0;
}

int Play(AudioControl* control) {
  // Cuts off the sign extension of negative values: at 16 bits, -1 prints as FFFF.
  const unsigned long mask = (1ul << g_hex.precision) - 1;
  for (uint32_t i = 0; i < control->play.nsamples; ++i) {
    // Stereo samples alternate, left line before right; a null channel is skipped, which gives
    // mono one line per sample.
    for (int channel = 0; channel < 2; ++channel) {
      const mad_fixed_t* samples = control->play.samples[channel];
      if (samples == nullptr) continue;
      const int32_t value =
          pcm::Quantize(g_hex.precision, samples[i], control->play.mode, &g_hex.dither[channel], control->play.stats);
      if (std::fprintf(g_hex.stream, g_hex.format, static_cast<unsigned long>(value) & mask) < 0) {
        g_audioError = ":fwrite";
        return -1;
      }
    }
  }
  return 0;
}

int Finish() { return audiofile::Close(g_hex.stream); }

}  // namespace

int audio_hex(AudioControl* control) {
  static const audiofile::FileModule module{Init, Config, Play, Finish};
  return audiofile::Dispatch(module, control);
}
