#include "ReUse/AppMan/AppManager.h"

#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/res/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLanguageCodes[] = {"eng", "fre", "ger", "spa", "itl", "jpa", "chs", "cht"};

// A path below the program folder. Shipped names keep one spelling while callers spell some of them
// with other cases, so a component that is missing as spelled is matched without regard to case.
fs::path ProgramPath(const std::string& appPath, const std::string& relative) {
  fs::path path(appPath);
  for (const auto& part : fs::path(relative)) {
    if (part.empty() || part == "/") continue;
    fs::path exact = path / part;
    std::error_code ec;
    if (!fs::exists(exact, ec)) {
      for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (strcasecmp(it->path().filename().c_str(), part.c_str()) == 0) {
          exact = it->path();
          break;
        }
      }
    }
    path = exact;
  }
  return path;
}

// Replaces `target` with a copy of `source` without ever losing it: the copy is made beside the
// target and renamed over it only once it is complete.
void ReplaceWithCopy(const fs::path& source, const fs::path& target) {
  fs::path temporary = target;
  temporary += ".tmp" + std::to_string(getpid());
  std::error_code ec;
  if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
    fs::remove(temporary, ec);
    return;
  }
  fs::rename(temporary, target, ec);
  if (ec) fs::remove(temporary, ec);
}

// The language's copies of the data files whose texts are translated.
void CopyLanguageData(const std::string& appPath, const std::string& code) {
  struct Row {
    const char* folder;
    const char* target;
  };
  static constexpr Row kRows[] = {
      {"lang01", "datamanfunc.dat"},
      {"lang02", "Imgftinit.dat"},
      {"lang03", "ToolsInit.dat"},
      {"datas/effect/lang_ef", "datas/effect/effect.dat"},
  };
  for (const Row& row : kRows) {
    std::error_code ec;
    fs::path folder = ProgramPath(appPath, row.folder);
    if (!fs::is_directory(folder, ec)) continue;
    fs::path source = ProgramPath(appPath, std::string(row.folder) + "/" + code + ".dat");
    // Without the language's copy the file in place is kept.
    if (!fs::is_regular_file(source, ec)) continue;
    ReplaceWithCopy(source, ProgramPath(appPath, row.target));
  }
}

}  // namespace

HINSTANCE CAppManager::LoadLanguage(CString appPath, BOOL copyData, int* langIndex, CString* langCode) {
  CString code = langCode ? *langCode : CString();
  if (langIndex && *langIndex >= 0 && *langIndex < static_cast<int>(std::size(kLanguageCodes))) {
    code = kLanguageCodes[*langIndex];
    if (langCode) *langCode = code;
  }

  // An empty code names no module (the file name would be ".dat" alone).
  HINSTANCE module = nullptr;
  if (!code.IsEmpty()) {
    fs::path file = ProgramPath(appPath.str(), "Lang/" + code.str() + ".dat");
    module = res::LoadModule(file.c_str());
    if (module) AfxSetResourceHandle(module);
  }

  if (copyData == 1) CopyLanguageData(appPath.str(), code.str());
  return module;
}
