// The output chosen in the output wizard, as the preview player and the production driver read
// it: frame rate, frame size, bit rates, sound format and the output path. The wizard owns the
// full settings; these are the fields the engine takes from them.
#pragma once

#include <cstdint>

struct OutputSettings {
  float frameRate = 25.0f;
  int32_t outputWidth = 0;
  int32_t outputHeight = 0;
  int32_t videoBitRate = 0;  // kbit/s
  int32_t sampleRate = 44100;
  int8_t channels = 2;
  int32_t audioBitRate = 128;  // kbit/s
  char outputPath[260] = {};
};
