// The reader of resource scripts (the format is described in FORMAT.md beside this file).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/res/ResourceTypes.h"

namespace res {

// Largest script (or companion header) that is read; anything longer is refused unread.
constexpr size_t kMaxScriptBytes = 8u << 20;

// Gives the text of a companion header named by #include; false when there is no such header.
using IncludeReader = std::function<bool(const std::string& name, std::string* text)>;

struct ParseOptions {
  std::string source;         // the script's name in messages
  std::string baseDir;        // folder that image paths are joined to (empty: kept relative)
  IncludeReader readInclude;  // may be empty: then every #include is an error
};

// Reads a whole script into *out. On the first fault returns false and puts
// "<source>:<line>: <message>" into *error; *out is then left empty.
bool ParseScript(std::string_view text, const ParseOptions& options, ModuleData* out, std::string* error);

}  // namespace res
