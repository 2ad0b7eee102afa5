// Drives over the mount table and statvfs.
#include "platform/base/Drives.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/base/Error.h"

namespace {

// "\040" and the like in mount-table fields.
std::string DecodeOctal(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(s[i + 2])) && std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool KernelOnly(const std::string& fs) {
  static const std::set<std::string> kinds = {
      "proc",     "sysfs",    "devpts", "cgroup",     "cgroup2",   "securityfs",  "debugfs",   "tracefs",
      "mqueue",   "pstore",   "bpf",    "autofs",     "configfs",  "fusectl",     "hugetlbfs", "binfmt_misc",
      "devtmpfs", "efivarfs", "nsfs",   "rpc_pipefs", "selinuxfs", "ramfs_kernel"};
  return kinds.count(fs) > 0;
}

std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p.push_back('/');
  return p;
}

std::vector<MountEntry> CurrentDrives() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseMountTable(ss.str());
}

bool RemovableDevice(const std::string& device) {
  if (device.compare(0, 5, "/dev/") != 0) return false;
  std::string name = device.substr(5);
  // A partition's disk: "sdb1" -> "sdb", "mmcblk0p1" -> "mmcblk0".
  std::string disk = name;
  if (disk.compare(0, 6, "mmcblk") == 0 || disk.compare(0, 4, "nvme") == 0) {
    size_t p = disk.rfind('p');
    if (p != std::string::npos && p > 4) disk = disk.substr(0, p);
  } else {
    while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()))) disk.pop_back();
  }
  if (disk.empty() || disk.find('/') != std::string::npos) return false;
  std::ifstream f("/sys/block/" + disk + "/removable");
  int flag = 0;
  return (f >> flag) && flag == 1;
}

}  // namespace

std::vector<MountEntry> ParseMountTable(const std::string& text) {
  std::vector<MountEntry> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    MountEntry m;
    if (!(fields >> m.device >> m.root >> m.fileSystem)) continue;
    if (KernelOnly(m.fileSystem)) continue;
    m.device = DecodeOctal(m.device);
    m.root = WithSlash(DecodeOctal(m.root));
    if (m.root[0] != '/') continue;
    // A later mount on the same point hides the earlier one.
    out.erase(std::remove_if(out.begin(), out.end(), [&](const MountEntry& e) { return e.root == m.root; }), out.end());
    out.push_back(m);
  }
  return out;
}

UINT DriveTypeOf(const MountEntry& m) {
  static const std::set<std::string> optical = {"iso9660", "udf"};
  static const std::set<std::string> remote = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",
                                               "fuse.sshfs", "9p",   "afs",  "ceph"};
  static const std::set<std::string> memory = {"tmpfs", "ramfs"};
  if (optical.count(m.fileSystem) || m.device.compare(0, 7, "/dev/sr") == 0) return DRIVE_CDROM;
  if (remote.count(m.fileSystem)) return DRIVE_REMOTE;
  if (memory.count(m.fileSystem)) return DRIVE_RAMDISK;
  if (RemovableDevice(m.device)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

bool DriveOfPath(const std::string& path, MountEntry* drive) {
  std::string p = WithSlash(path);
  const MountEntry* best = nullptr;
  std::vector<MountEntry> drives = CurrentDrives();
  for (const MountEntry& m : drives)
    if (p.compare(0, m.root.size(), m.root) == 0 && (!best || m.root.size() > best->root.size())) best = &m;
  if (!best) return false;
  if (drive) *drive = *best;
  return true;
}

DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  std::string all;
  for (const MountEntry& m : CurrentDrives()) {
    all += m.root;
    all.push_back('\0');
  }
  if (!buffer || all.size() + 1 > size) return static_cast<DWORD>(all.size() + 1);
  memcpy(buffer, all.data(), all.size());
  buffer[all.size()] = '\0';
  return static_cast<DWORD>(all.size());
}

UINT GetDriveTypeA(LPCSTR root) {
  std::string r;
  if (root) {
    r = root;
  } else {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return DRIVE_UNKNOWN;
    MountEntry m;
    return DriveOfPath(cwd, &m) ? DriveTypeOf(m) : DRIVE_NO_ROOT_DIR;
  }
  r = WithSlash(r);
  for (const MountEntry& m : CurrentDrives())
    if (m.root == r) return DriveTypeOf(m);
  return DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceExA(LPCSTR folder, ULARGE_INTEGER* availableToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
  struct statvfs s {};
  if (statvfs(folder && *folder ? folder : ".", &s) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ULONGLONG unit = s.f_frsize ? s.f_frsize : s.f_bsize;
  if (availableToCaller) availableToCaller->QuadPart = static_cast<ULONGLONG>(s.f_bavail) * unit;
  if (total) total->QuadPart = static_cast<ULONGLONG>(s.f_blocks) * unit;
  if (totalFree) totalFree->QuadPart = static_cast<ULONGLONG>(s.f_bfree) * unit;
  return TRUE;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  static const char kFolder[] = "/usr/lib";
  UINT n = sizeof kFolder - 1;
  if (!buffer || size <= n) return n + 1;
  memcpy(buffer, kFolder, n + 1);
  return n;
}
