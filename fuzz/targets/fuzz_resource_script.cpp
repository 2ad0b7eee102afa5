// Resource scripts (the language modules of "Lang/") as the program loads them: the script and a
// companion header it may include (the input after its first zero byte), the module made from
// them, and every string, dialog template, menu and image entry it holds looked up by its id, with
// strings copied into short and ample buffers as the windows do.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/res/Resources.h"
#include "platform/res/ScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, std::string_view("\0", 1));
  const std::string_view script = parts.first, header = parts.second;
  fuzz::WriteScratchFile("ids.h", header);
  HINSTANCE module = res::LoadModule(fuzz::WriteScratchFile("lang.dat", script));

  // The same script read in memory tells which ids the module holds.
  res::ParseOptions options;
  options.source = "lang.dat";
  options.baseDir = fuzz::ScratchFolder();
  options.readInclude = [&](const std::string& name, std::string* text) {
    if (name != "ids.h") return false;
    *text = std::string(header);
    return true;
  };
  res::ModuleData parsed;
  std::string error;
  const bool ok = res::ParseScript(script, options, &parsed, &error);
  if (ok != (module != nullptr)) std::abort();  // the file and the memory reading agree
  if (!module) return 0;

  static char buffer[512];
  static char tiny[4];
  for (const auto& [id, text] : parsed.strings) {
    if (LoadString(module, id, buffer, sizeof buffer) == 0 && !text.empty()) std::abort();
    LoadString(module, id, tiny, sizeof tiny);
  }
  for (const auto& [id, dialog] : parsed.dialogs)
    if (!res::FindDialog(module, id)) std::abort();
  for (const auto& [name, dialog] : parsed.namedDialogs)
    if (!res::FindDialog(module, name.c_str())) std::abort();
  for (const auto& [id, menu] : parsed.menus)
    if (!res::FindMenu(module, id)) std::abort();
  for (const auto& [key, image] : parsed.images)
    if (!res::FindImage(module, key.second, key.first)) std::abort();
  AfxSetResourceHandle(module);
  res::FreeModule(module);
  return 0;
}
