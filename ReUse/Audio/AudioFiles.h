// Temporary files of the audio engine.
#pragma once

#include <cstddef>

namespace audio_files {

// Makes an empty file whose name is not in use yet: "<folder>/<number><suffix>", the number starting
// at `first` and raised while the name is taken; false (path empty) when none can be made.
bool CreateUniqueFile(const char* folder, unsigned first, const char* suffix, char* path, size_t pathSize);

}  // namespace audio_files
