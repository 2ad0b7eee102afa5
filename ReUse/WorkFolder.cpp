#include "ReUse/WorkFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "ReUse/FileManager.h"

namespace {

// The work folders made in the process, in the order they were made. Never freed: a folder of the
// process may go at its end after other statics have gone.
struct Made {
  std::mutex lock;
  std::vector<const CWorkFolder*> folders;
};
Made& MadeFolders() {
  static Made* made = new Made;
  return *made;
}

// Counts the work folders of the process, so that each has a name of its own.
std::atomic<unsigned> g_count{0};

}  // namespace

CWorkFolder::~CWorkFolder() { Remove(); }

bool CWorkFolder::Make(const CString& programFolder) {
  Remove();
  const CString temp = programFolder + "/Temp";
  if (::mkdir(temp, 0777) != 0 && errno != EEXIST) return false;
  CHeldFolder::RemoveUnheld(temp, false);
  for (;;) {
    CString folder;
    folder.Format("%s/%d-%u", temp.GetString(), static_cast<int>(::getpid()), ++g_count);
    bool taken = false;
    if (held_.MakeNew(folder, &taken)) break;
    // A name left by an earlier process of the same number that some program still holds.
    if (!taken) return false;
  }
  Made& made = MadeFolders();
  std::lock_guard<std::mutex> hold(made.lock);
  made.folders.push_back(this);
  return true;
}

void CWorkFolder::Remove() {
  {
    Made& made = MadeFolders();
    std::lock_guard<std::mutex> hold(made.lock);
    std::erase(made.folders, this);
  }
  held_.Remove();
}

CString CWorkFolder::Current() {
  {
    Made& made = MadeFolders();
    std::lock_guard<std::mutex> hold(made.lock);
    if (!made.folders.empty()) return made.folders.back()->Path();
  }
  static CWorkFolder process;
  static const bool made = process.Make(CFileManager::GetAppFolder());
  if (made) return process.Path();
  return CFileManager::GetAppFolder() + "/Temp";
}
