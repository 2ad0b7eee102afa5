/*
 * Gives a fuzzing process its own scratch folder and the helpers that put inputs there. The first
 * ScratchFolder() call fixes the path, makes the folder and registers its removal; the path
 * helpers build on that string. Initialization makes this call after setting the environment, so
 * the folder exists before the first input.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/SanitizerDefaults.h"

namespace fs = std::filesystem;

extern "C" {

// Every target runs headless, with SDL's dummy drivers, before its first input.
int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("MONTARO_HEADLESS", "1", 1);
  fuzz::ScratchFolder();
  return 0;
}
}

namespace fuzz {

namespace {

void RemoveScratchFolder() {
  std::error_code ignored;
  fs::remove_all(ScratchFolder(), ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string& folder = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The process id keeps fuzzing jobs that run side by side
    // apart.
    fs::path path = fs::path(tmp && *tmp ? tmp : "/tmp") / ("montaro-fuzz-" + std::to_string(getpid()));
    std::error_code ignored;
    // A folder left behind under a reused process id would otherwise bring old files into this
    // run.
    fs::remove_all(path, ignored);
    fs::create_directories(path);
    std::atexit(RemoveScratchFolder);
    return path.string();
  }());
  return folder;
}

CString ScratchPath(const std::string& name) { return CString((ScratchFolder() + "/" + name).c_str()); }

CString WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return CString(path.c_str());
}

CString WriteScratchFile(const std::string& name, std::string_view text) {
  return WriteScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ClearScratchFolder() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(ScratchFolder(), ignored)) fs::remove_all(entry.path(), ignored);
}

// Both parts are views into `data` and hold no copy. With separator "|", "a|b|c" gives "a" and
// "b|c".
std::pair<std::string_view, std::string_view> SplitInput(const uint8_t* data, size_t size, std::string_view separator) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t at = all.find(separator);
  if (at == std::string_view::npos) return {all, std::string_view()};
  return {all.substr(0, at), all.substr(at + separator.size())};
}

}  // namespace fuzz
