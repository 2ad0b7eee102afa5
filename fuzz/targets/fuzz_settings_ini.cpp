// Settings files (INI): the profile functions with every kind of query a program makes (section
// names, a section's entries, key names, values and numbers, into ample and into short buffers),
// the play and overlay settings a recording's settings file holds, and a write into the file
// followed by reading the value back: a write keeps the rest of the file and is read as written.
#include <cstring>
#include <string>
#include <vector>

#include "ReUse/FileDataManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "fuzz/FuzzSupport.h"
#include "platform/base/Profile.h"

namespace {

// The names of a zero-separated list ended by a second zero.
std::vector<std::string> Names(const char* list, DWORD length) {
  std::vector<std::string> names;
  for (DWORD at = 0; at < length && list[at];) {
    names.emplace_back(list + at);
    at += DWORD(names.back().size()) + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString path = fuzz::WriteScratchFile("settings.ini", data, size);
  static char buffer[4096];
  static char tiny[3];

  const DWORD listed = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, path);
  GetPrivateProfileSectionNamesA(tiny, sizeof tiny, path);
  const std::vector<std::string> sections = Names(buffer, listed);
  for (size_t s = 0; s < sections.size() && s < 8; ++s) {
    const char* section = sections[s].c_str();
    GetPrivateProfileSectionA(section, buffer, sizeof buffer, path);
    GetPrivateProfileSectionA(section, tiny, sizeof tiny, path);
    const DWORD keyList = GetPrivateProfileStringA(section, nullptr, "", buffer, sizeof buffer, path);
    const std::vector<std::string> keys = Names(buffer, keyList);
    for (size_t k = 0; k < keys.size() && k < 16; ++k) {
      GetPrivateProfileStringA(section, keys[k].c_str(), "default", buffer, sizeof buffer, path);
      GetPrivateProfileStringA(section, keys[k].c_str(), "default", tiny, sizeof tiny, path);
      GetPrivateProfileIntA(section, keys[k].c_str(), -7, path);
    }
  }

  PlaySettings play;
  LoadPlaySettings(path, &play);
  UserInfoSettings overlay;
  LoadUserInfoSettings(path, &overlay);

  // A key written into the first section (or a new one) reads back as written.
  const std::string section = sections.empty() ? std::string("Fuzz") : sections[0];
  if (section.find_first_of("\r\n") != std::string::npos) return 0;
  if (!WritePrivateProfileStringA(section.c_str(), "FuzzKey", "written value", path)) return 0;
  GetPrivateProfileStringA(section.c_str(), "FuzzKey", "", buffer, sizeof buffer, path);
  if (std::strcmp(buffer, "written value") != 0) std::abort();
  // The input's first bytes as a text the user typed (line breaks and backslashes included),
  // written through the settings helper, read back as they were: only blanks at either end and
  // quotes around the whole are the file format's own.
  std::string text(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
  text.resize(std::strlen(text.c_str()));
  const bool exact =
      !text.empty() && std::strchr(" \t\"'", text.front()) == nullptr && std::strchr(" \t", text.back()) == nullptr;
  if (CFileDataManager::WriteIniString(path, section.c_str(), "FuzzText", text.c_str()) && exact &&
      CFileDataManager::ReadIniString(path, section.c_str(), "FuzzText") != CString(text.c_str()))
    std::abort();
  WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, path);
  return 0;
}
