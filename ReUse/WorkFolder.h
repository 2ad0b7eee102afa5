// CWorkFolder: the work folder of a running program, where it keeps its work files (an export's
// intermediate files, the sound work of the preview and the exports, the still frame, the preview's
// and the player's work files). Each running program (each application object) makes one of its
// own under its program folder's "Temp", named after the process and a count ("Temp/4711-1"), made
// exclusively and held for the program's life (CHeldFolder), and removes it, and only it, when it
// ends. Several programs of one program folder never touch each other's work files.
//
// What an ended program left in "Temp" (its work folder after a crash) is removed when a program
// makes its own, as long as no running program holds it.
#pragma once

#include "ReUse/HeldFolder.h"
#include "platform/base/base.h"

class CWorkFolder {
 public:
  CWorkFolder() = default;
  // Removes the folder when it is still there.
  ~CWorkFolder();
  CWorkFolder(const CWorkFolder&) = delete;
  CWorkFolder& operator=(const CWorkFolder&) = delete;

  // Removes from `programFolder`/Temp what no running program holds, then makes a work folder of
  // its own there (Temp made when missing) and holds it; it is the running program's (Current)
  // from then on. A folder made before is removed first. False (Path empty) when it cannot be made.
  bool Make(const CString& programFolder);
  // Removes the folder with everything in it; Current then names the one made before it.
  void Remove();
  // The folder; empty when none is made.
  const CString& Path() const { return held_.Path(); }

  // The work folder of the running program: the one made last that is still there. In a process
  // without one (a library used outside the programs) one is made for the process at the first
  // call, under the running executable's folder, and removed at the process's end (when even that
  // cannot be made: the executable's folder's "Temp", where the work files then fail to be made).
  static CString Current();

 private:
  CHeldFolder held_;
};
