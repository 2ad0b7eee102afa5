// Drives: on this platform each mount point is a drive, named by its path with a trailing '/'
// ("/", "/media/cdrom/"); the drive list comes from the mount table. The drive type follows the
// file system and the device: optical file systems and /dev/sr* are DRIVE_CDROM, network file
// systems DRIVE_REMOTE, memory file systems DRIVE_RAMDISK, a device the kernel marks removable
// DRIVE_REMOVABLE, every other DRIVE_FIXED. Kernel-only file systems (proc, sysfs, cgroups, ...)
// are not drives.
#pragma once

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// The drives' roots, each ended by a zero, the list ended by another zero. Returns the length
// written without the last zero, or the size needed (last zero included) when `size` is too small.
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);
inline DWORD GetLogicalDriveStrings(DWORD size, LPSTR buffer) { return GetLogicalDriveStringsA(size, buffer); }
// The type of the drive whose root is `root` (with or without its trailing '/'); DRIVE_NO_ROOT_DIR
// when it is no mount point; a null root is the drive of the current folder.
UINT GetDriveTypeA(LPCSTR root);
inline UINT GetDriveType(LPCSTR root) { return GetDriveTypeA(root); }
// The free space of the file system that holds `folder`: the bytes available to the caller, the
// total size and the total free bytes (each may be null). FALSE with the last error on failure.
BOOL GetDiskFreeSpaceExA(LPCSTR folder, ULARGE_INTEGER* availableToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree);
inline BOOL GetDiskFreeSpaceEx(LPCSTR folder, ULARGE_INTEGER* a, ULARGE_INTEGER* t, ULARGE_INTEGER* f) {
  return GetDiskFreeSpaceExA(folder, a, t, f);
}
// The folder of the system's libraries ("/usr/lib"): its first character names the system drive.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
inline UINT GetSystemDirectory(LPSTR buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }

// ---- Linux-side helpers of this platform ----
struct MountEntry {
  std::string device;
  std::string root;  // the mount point, with a trailing '/'
  std::string fileSystem;
};
// The drives of a mount table in the form of /proc/self/mounts (octal escapes decoded), in order.
std::vector<MountEntry> ParseMountTable(const std::string& text);
// The drive type of a mounted file system.
UINT DriveTypeOf(const MountEntry& mount);
// The drive that holds a path (the longest mount point that is a prefix of it); false when none.
bool DriveOfPath(const std::string& path, MountEntry* drive);
