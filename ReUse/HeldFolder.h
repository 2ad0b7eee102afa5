// CHeldFolder: a folder that a running program holds, so that the clean-up of another program leaves
// it alone (a work folder, a new project's folder before its first file). The hold is a shared
// lock (flock) on the folder itself, which the kernel lets go when the program ends however it
// ends: what a crashed program held is free for the next clean-up. Locks taken on separate opens
// conflict even within one process, so two holders in one process are as two programs.
//
// Making or taking a folder and cleaning up the folder it lies in take that folder's lock in turn:
// a clean-up never finds a folder between its making and its hold.
#pragma once

#include "platform/base/base.h"

class CHeldFolder {
 public:
  CHeldFolder() = default;
  // Lets the folder go; the folder stays.
  ~CHeldFolder();
  CHeldFolder(const CHeldFolder&) = delete;
  CHeldFolder& operator=(const CHeldFolder&) = delete;

  // Makes the folder new and holds it; a folder held before is let go first. False when the folder
  // was not made: *taken (when given) then tells whether its name was taken already.
  bool MakeNew(const CString& folder, bool* taken = nullptr);
  // Holds the folder, made when missing; a folder held before is let go first (also when it is the
  // same one: the hold is taken anew). False when it cannot be made or opened.
  bool Hold(const CString& folder);
  // Lets the folder go (it stays).
  void Release();
  // Removes the folder with everything in it, then lets it go.
  void Remove();

  bool IsHeld() const { return fd_ >= 0; }
  // The folder held; empty when none is.
  const CString& Path() const { return path_; }

  // Removes from `parent` what no running program holds. With `emptyFoldersOnly`, only the empty
  // folders nobody holds (files and folders with something in them stay); otherwise every entry
  // but the folders held: files, links, and the folders nobody holds with all they hold.
  static void RemoveUnheld(const CString& parent, bool emptyFoldersOnly);

 private:
  int fd_ = -1;
  CString path_;
};
