/*
 * Keeps an optional program folder behind a mutex and builds the settings file paths from it
 * afresh at each call.
 */
#include "Montaro/Output/OutputPaths.h"

#include <mutex>

#include "ReUse/FileManager.h"

namespace output_paths {
namespace {
std::mutex g_lock;
CString g_programFolder;
}  // namespace

void SetProgramFolder(const CString& folder) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_programFolder = folder;
}

CString ProgramFolder() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // The result is built while the lock is held; an empty folder means none was named.
    if (!g_programFolder.IsEmpty()) return g_programFolder;
  }
  return CFileManager::GetAppFolder();
}

CString GlobalConfigPath() { return ProgramFolder() + "/globalconfig.dat"; }
CString ProdConfigPath() { return ProgramFolder() + "/prodconfig.dat"; }

}  // namespace output_paths
