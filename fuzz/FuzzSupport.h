// What every fuzz target shares: a headless process without a sound card (as the tests run), a
// scratch folder of its own, and the fuzz input written to a file there for the readers that take
// a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/base.h"

namespace fuzz {

// The process's scratch folder (under TMPDIR), made at the first call and removed at exit.
const std::string& ScratchFolder();
// ScratchFolder() + "/" + name.
CString ScratchPath(const std::string& name);

// Replaces the file with the bytes; the path it wrote.
CString WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);
CString WriteScratchFile(const std::string& name, std::string_view text);

// Removes every file and folder below the scratch folder (the folder stays).
void ClearScratchFolder();

// The input split in two at the first occurrence of the separator: what lies before it, and what
// follows (empty when it does not occur).
std::pair<std::string_view, std::string_view> SplitInput(const uint8_t* data, size_t size, std::string_view separator);

}  // namespace fuzz
