// What a folder holds, and whether a name is that of a work file beside an output: what the tests
// of the export and of the recordings check to see that nothing of a run but its output stays, and
// that the file written while it runs tells what it is.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace testkit {

// The names in a folder (files, folders and links alike).
inline std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Whether `file` is the name of a work file beside the output named `output`: hidden, the output's
// name, eight hex digits and ".part".
inline bool IsWorkFileOf(const std::string& file, const std::string& output) {
  const std::string head = "." + output + ".", tail = ".part";
  if (file.size() != head.size() + 8 + tail.size() || file.compare(0, head.size(), head) != 0 ||
      file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  return std::all_of(file.begin() + static_cast<std::ptrdiff_t>(head.size()),
                     file.begin() + static_cast<std::ptrdiff_t>(head.size() + 8),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace testkit
