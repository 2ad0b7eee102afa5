// CFileManager, second half: walks over folders, drives and free space, the file and folder
// dialogs through which the panels pick files, and reading URLs into memory or into a file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/FileManager.h"
#include "platform/net/WinInet.h"
#include "platform/user/CommDlg.h"
#include "platform/user/ShlObj.h"

namespace {

// Used by ReadUrlToBuffer when the caller gives no positive chunk size, and always by
// DownloadUrlToFile and ProbeUrl.
constexpr int kUrlChunk = 32000;
constexpr const char* kAgent = "IEXPLORE";
// A multi-select answer comes back as one block holding the folder and every chosen name, so this
// size bounds how many files can be picked at once.
constexpr int kOpenFilesBuffer = 102400;
constexpr int kOpenFilesExBuffer = 260000;

// The slash is added without looking at the end of folder: "/a/b" and "c.txt" give "/a/b/c.txt".
CString JoinPath(const char* folder, const char* name) {
  CString p(folder);
  p += "/";
  p += name;
  return p;
}

// The recursive walks depend on this test: entering "." would repeat the same folder forever, and
// ".." would climb out of the tree being deleted or copied.
bool IsDotEntry(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

// Calls `visit` for every entry of folder + "/" + pattern except "." and "..".
template <typename Visit>
void ForEachEntry(const char* folder, const char* pattern, Visit visit) {
  WIN32_FIND_DATAA data;
  // A null or empty pattern becomes "*.*", which stands for every entry. When the search cannot
  // start, visit is never called, so callers see a missing folder just like an empty one.
  HANDLE h = FindFirstFileA(JoinPath(folder, pattern && *pattern ? pattern : "*.*"), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // The search is still open while visit runs, so a visitor that recurses, as RemoveEntry does
    // through DeleteFolder, holds one open search for each level of folders.
    if (!IsDotEntry(data.cFileName)) visit(data);
  } while (FindNextFileA(h, &data));
  FindClose(h);
}

bool IsLink(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would count
  // as a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a symbolic link itself, never what it points to.
void RemoveLink(const char* path, DWORD attributes) {
  // A link to a folder carries the directory bit and has to be removed with the folder call; other
  // links go like files.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    RemoveDirectoryA(path);
  else
    DeleteFileA(path);
}

// Removes one entry of a folder being emptied: read-only cleared, sub-folders emptied first. A
// symbolic link is removed as a link: the walk never goes through it into another folder.
void RemoveEntry(const char* folder, const WIN32_FIND_DATAA& data) {
  CString path = JoinPath(folder, data.cFileName);
  // Tested before anything else, because a link to a folder may carry the directory bit too and
  // would then be handled as a real sub-folder.
  if (IsLink(data.dwFileAttributes)) {
    RemoveLink(path, data.dwFileAttributes);
    return;
  }
  // Windows semantics refuse to delete a read-only file. Only that one bit is cleared; the mask
  // keeps the others.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesA(path, data.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // DeleteFolder calls back into this function for each entry, so the tree is removed from the
  // bottom up. Results are not checked: an entry that cannot be deleted stays and the walk goes
  // on.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    CFileManager::DeleteFolder(path);
  else
    DeleteFileA(path);
}

// The filter pattern of the pair at `index` (from 1); empty when there is none.
std::string PatternOfPair(const char* filter, DWORD index) {
  // The filter is a run of zero-terminated strings, description and pattern in turn, closed by an
  // empty string. With "Video\0*.mp4\0All\0*.*\0\0" and index 2, the first round skips "*.mp4" and
  // the second returns "*.*". A null filter or index 0 gives the empty result.
  const char* p = filter;
  for (DWORD i = 1; p && *p; ++i) {
    const char* pattern = p + strlen(p) + 1;
    if (i == index) return pattern;
    // An empty pattern means the list ended after a description; stepping past it would read
    // beyond the closing zero.
    if (!*pattern) break;
    p = pattern + strlen(pattern) + 1;
  }
  return {};
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  // The size test comes first so that the subtraction cannot wrap. For "clip.UMPROJ" and ".umproj"
  // the comparison starts at 11 - 7 = 4 and matches.
  return s.size() >= tail.size() && strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

// Appends every name of a multi-select answer as a full path.
void AppendChosenFiles(const char* buffer, size_t size, CStringArray* files) {
  std::vector<std::string> texts;
  size_t i = 0;
  // The answer ends at an empty string; the size checks here and in strnlen keep the scan inside
  // the buffer even without one.
  while (i < size && buffer[i]) {
    size_t n = strnlen(buffer + i, size - i);
    texts.emplace_back(buffer + i, n);
    i += n + 1;
  }
  // A single choice comes back as one full path, so there is no folder to join.
  if (texts.size() == 1) {
    files->Add(CString(texts[0].c_str()));
    return;
  }
  // With several choices the first text is the folder: "/v", "a.mp4", "b.mp4" add "/v/a.mp4" and
  // "/v/b.mp4". An empty answer adds nothing.
  for (size_t k = 1; k < texts.size(); ++k) files->Add(JoinPath(texts[0].c_str(), texts[k].c_str()));
}

// Owns one internet handle and closes it on every way out of a scope. Copying is deleted because
// two owners would close the same handle twice.
struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  ~InternetHandle() { Close(); }
  // Clearing h makes a second call, or the destructor after it, do nothing. A null handle counts
  // as closed successfully, so a failed open adds no close error.
  BOOL Close() {
    BOOL ok = h ? InternetCloseHandle(h) : TRUE;
    h = nullptr;
    return ok;
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

CString ErrorText(const char* what) {
  CString s;
  // Reads the thread's last error, so it must be called right after the failing call, before
  // another one changes it. Code 12029 gives "InternetOpenUrl: 2efd".
  s.Format("%s: %x", what, static_cast<unsigned>(GetLastError()));
  return s;
}

// The dialog structure of the file choosers: the buffer cleared, the first filter pair chosen.
OPENFILENAMEA ClearedFileDialog(HWND owner, const char* filter, char* file, int maxFile, DWORD flags) {
  // The callers ensure that maxFile is positive; a negative value would turn into a huge size
  // here. A cleared buffer also means that the dialog starts with no file name.
  memset(file, 0, static_cast<size_t>(maxFile));
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The structure only borrows filter and file, so both must stay alive and unmoved until the
  // dialog has returned.
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = static_cast<DWORD>(maxFile);
  ofn.nFilterIndex = 1;
  ofn.Flags = flags;
  return ofn;
}

// Opens a URL for reading in a session, as every download does.
HINTERNET OpenUrl(HINTERNET session, const char* url, DWORD flags) {
  return InternetOpenUrlA(session, url, nullptr, 0, flags, 0);
}

// Fetches from the server instead of the cache, stores nothing in the cache, and leaves the bytes
// unconverted.
constexpr DWORD kReloadFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY;

BOOL BrowseWithFlags(HWND owner, const char* title, char* path, UINT flags) {
  if (!path) return FALSE;
  LPITEMIDLIST root = nullptr;
  if (SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root) != S_OK || !root) return FALSE;
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pidlRoot = root;
  bi.pszDisplayName = display;
  bi.lpszTitle = title;
  bi.ulFlags = flags;
  // Null when the user cancels; the result is then FALSE and path is left untouched.
  LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
  BOOL ok = FALSE;
  if (chosen) {
    // Fails for an item without a file system path, so a choice can still end in FALSE. Both item
    // lists belong to this function and are freed whatever the outcome.
    ok = SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
  }
  CoTaskMemFree(root);
  return ok;
}

}  // namespace

// ---- Folders ----

int CFileManager::ListSubfolders(const char* folder, const char* pattern, CStringArray* names) {
  // Names are appended to what the array already holds, and the result is 1 even when nothing
  // could be listed.
  if (!folder || !names) return 1;
  ForEachEntry(folder, pattern, [&](const WIN32_FIND_DATAA& d) {
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names->Add(CString(d.cFileName));
  });
  return 1;
}

int CFileManager::IsFolderEmpty(const char* folder) {
  if (!folder || !*folder) return 1;
  bool empty = true;
  ForEachEntry(folder, nullptr, [&](const WIN32_FIND_DATAA&) { empty = false; });
  return empty ? 1 : 0;
}

int CFileManager::DeleteFolder(const char* folder) {
  if (!folder || !*folder) return 0;
  // A folder that is a link: the link goes, the folder it points to stays.
  const DWORD attributes = GetFileAttributesA(folder);
  if (IsLink(attributes)) {
    RemoveLink(folder, attributes);
    return 1;
  }
  ForEachEntry(folder, nullptr, [&](const WIN32_FIND_DATAA& d) { RemoveEntry(folder, d); });
  // Only an empty folder can be removed, so this has to follow the walk. If an entry could not be
  // deleted, the folder stays too, and the result is still 1.
  RemoveDirectoryA(folder);
  return 1;
}

int CFileManager::EmptyFolder(const char* folder, const char* pattern) {
  if (!folder || !*folder) return 0;
  if (IsLink(GetFileAttributesA(folder))) return 1;  // nothing is emptied through a link
  ForEachEntry(folder, pattern, [&](const WIN32_FIND_DATAA& d) { RemoveEntry(folder, d); });
  return 1;
}

int CFileManager::DeleteFilesInFolder(const char* folder, const char* pattern) {
  if (!folder) return 1;
  ForEachEntry(folder, pattern, [&](const WIN32_FIND_DATAA& d) {
    // Sub-folders are left alone, and the read-only flag is not cleared first as RemoveEntry does.
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA(JoinPath(folder, d.cFileName));
  });
  return 1;
}

int CFileManager::CopyFolder(CString source, CString destination, BOOL move) {
  // Creates just the last folder of the path, so its parent must exist. The recursion meets this
  // by making each folder before going into it; an existing destination is merged into.
  if (!FileExists(destination)) CreateDirectoryA(destination, nullptr);
  // Files first, then sub-folders. A symbolic link is copied (or moved) as a link and never
  // entered, so a link to a folder above cannot make the copy run forever.
  CStringArray files, links, folders;
  // The names are gathered first, so the search is closed before anything is moved or a sub-folder
  // is entered.
  ForEachEntry(source, nullptr, [&](const WIN32_FIND_DATAA& d) {
    if (IsLink(d.dwFileAttributes))
      links.Add(CString(d.cFileName));
    else if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      folders.Add(CString(d.cFileName));
    else
      files.Add(CString(d.cFileName));
  });
  files.Append(links);
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    CString from = JoinPath(source, files[i]), to = JoinPath(destination, files[i]);
    // Individual results are ignored, so one file that fails does not stop the rest. The symlink
    // flag copies the link itself rather than the file it points to.
    if (move)
      MoveFileA(from, to);
    else
      CopyFileExA(from, to, nullptr, nullptr, nullptr, COPY_FILE_COPY_SYMLINK);
  }
  for (INT_PTR i = 0; i < folders.GetSize(); ++i)
    CopyFolder(JoinPath(source, folders[i]), JoinPath(destination, folders[i]), move);
  return 1;
}

int CFileManager::CountMatchingFiles(const char* pattern) {
  if (!pattern) return 0;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  // The first match is already in data, so it is counted before the next one is asked for.
  do ++n;
  while (FindNextFileA(h, &data));
  FindClose(h);
  return n;
}

int CFileManager::IsDirectory(const char* path) {
  if (!path) return 0;
  CFileFind find;
  if (!find.FindFile(path)) return 0;
  // CFileFind describes an entry only after this call. Its result is ignored because it is FALSE
  // for the last match, and so for a single one, although the entry is filled in.
  find.FindNextFile();
  return find.IsDirectory() ? 1 : 0;
}

int CFileManager::WaitForFile(const char* path) {
  // Checks run at 0, 300, ... 19800, which makes 67 checks and 67 pauses, about 20.1 s, before 0
  // is returned. The calling thread is blocked meanwhile.
  for (int waited = 0; waited <= 20000; waited += 300) {
    if (FileExists(path)) return 1;
    if (waited < 20000) Sleep(300);
  }
  return 0;
}

// ---- Drives ----

int CFileManager::ListOpticalDrives(CStringArray* drives) {
  if (!drives) return 1;
  // Asked with no buffer, the function returns the size it needs. The buffer starts zeroed with
  // one byte to spare, so a failure of either call reads as an empty list.
  DWORD need = GetLogicalDriveStringsA(0, nullptr);
  std::vector<char> buf(need + 1);
  GetLogicalDriveStringsA(static_cast<DWORD>(buf.size()), buf.data());
  // The roots lie one after another, each ended by a zero, and an empty string ends the list.
  for (const char* p = buf.data(); *p; p += strlen(p) + 1)
    if (GetDriveTypeA(p) == DRIVE_CDROM) drives->Add(CString(p) + "    ");
  return 1;
}

float CFileManager::GetFreeDiskSpaceMB(const char* folder) {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExA(folder, &available, &total, &free)) return 0;
  // Divided as a double before narrowing: 5368709120 bytes give 5120. A full disk also gives 0,
  // the same as a failure.
  return static_cast<float>(static_cast<double>(free.QuadPart) / 1048576.0);
}

char CFileManager::GetSystemDriveLetter() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, MAX_PATH);
  return folder[0];
}

int CFileManager::ListDrivesWithTypes(CStringArray* drives) {
  if (!drives) return 1;
  DWORD need = GetLogicalDriveStringsA(0, nullptr);
  std::vector<char> buf(need + 1);
  GetLogicalDriveStringsA(static_cast<DWORD>(buf.size()), buf.data());
  for (const char* p = buf.data(); *p; p += strlen(p) + 1) {
    CString text = CString(p) + "    ";
    switch (GetDriveTypeA(p)) {
      case DRIVE_FIXED: text += "硬盘"; break;
      case DRIVE_CDROM: text += "光驱"; break;
      case DRIVE_REMOVABLE: text += "可移动式磁盘"; break;
      case DRIVE_REMOTE: text += "网络磁盘"; break;
      case DRIVE_RAMDISK: text += "虚拟RAM磁盘"; break;
      case DRIVE_UNKNOWN: text += "未知设备"; break;
      default: break;  // no root folder: no word
    }
    // Added for every drive, so a root without a type word ends in the four spaces.
    drives->Add(text);
  }
  return 1;
}

int CFileManager::IsDriveOfType(CString path, UINT type) {
  MountEntry drive;
  // A path for which no drive is found matches no type, not even DRIVE_UNKNOWN.
  if (!DriveOfPath(static_cast<const char*>(path), &drive)) return 0;
  return DriveTypeOf(drive) == type ? 1 : 0;
}

// ---- File and folder dialogs ----

BOOL CFileManager::BrowseForFolder(HWND owner, const char* title, char* path, BOOL includeFiles) {
  // The flags are alternatives: one lets files be shown and chosen, the other limits the choice to
  // file system folders.
  return BrowseWithFlags(owner, title, path, includeFiles ? BIF_BROWSEINCLUDEFILES : BIF_RETURNONLYFSDIRS);
}

BOOL CFileManager::BrowseForFileSystemFolder(HWND owner, const char* title, char* path) {
  return BrowseWithFlags(owner, title, path, BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS);
}

int CFileManager::ChooseSaveFile(HWND owner, const char* filter, char* file, int maxFile) {
  if (!file || maxFile <= 0) return 0;
  OPENFILENAMEA ofn = ClearedFileDialog(owner, filter, file, maxFile, OFN_EXPLORER | OFN_PATHMUSTEXIST);
  int result = GetSaveFileNameA(&ofn);
  // A name that already exists is kept as chosen, since adding an extension would point to a
  // different file. The filter index is read after the dialog, which has stored the user's choice
  // in it.
  if (result && !FileExists(file)) {
    // The chosen pattern's extension ("*.umproj" gives ".umproj"), unless the name has it already
    // or the pattern names no single extension.
    std::string pattern = PatternOfPair(filter, ofn.nFilterIndex);
    // Only the first of several patterns counts: "*.jpg;*.png" becomes "*.jpg", and dropping its
    // first character leaves ".jpg".
    pattern = pattern.substr(0, pattern.find(';'));
    std::string ext = pattern.size() > 1 ? pattern.substr(1) : "";
    std::string name(file, strnlen(file, static_cast<size_t>(maxFile)));
    // Rejects what is no plain extension: "*.*" leaves ".*", which still holds a wildcard.
    bool usable = !ext.empty() && ext[0] == '.' && ext.find_first_of("*?") == std::string::npos;
    // The strict comparison keeps room for the closing zero, which the copy includes. With maxFile
    // 260 and a 7-character extension, a name of 252 still gets it and one of 253 stays as it is.
    if (usable && !EndsWithNoCase(name, ext) && name.size() + ext.size() < static_cast<size_t>(maxFile))
      memcpy(file + name.size(), ext.c_str(), ext.size() + 1);
  }
  return result;
}

int CFileManager::ChooseOpenFile(HWND owner, const char* filter, char* file, int maxFile, BOOL multi,
                                 const char* initialFolder) {
  if (!file || maxFile <= 0) return 0;
  // With multi set, file receives a folder followed by names, which AppendChosenFiles can split;
  // otherwise it receives one full path.
  OPENFILENAMEA ofn = ClearedFileDialog(
      owner, filter, file, maxFile,
      multi ? (OFN_EXPLORER | OFN_ALLOWMULTISELECT) : (OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
  if (initialFolder && *initialFolder) ofn.lpstrInitialDir = initialFolder;
  return GetOpenFileNameA(&ofn);
}

int CFileManager::ChooseOpenFiles(HWND owner, const char* filter, CStringArray* files) {
  if (!files) return 0;
  std::vector<char> buffer(kOpenFilesBuffer, '\0');
  if (!ChooseOpenFile(owner, filter, buffer.data(), kOpenFilesBuffer, TRUE)) return 0;
  AppendChosenFiles(buffer.data(), buffer.size(), files);
  return 1;
}

int CFileManager::ChooseOpenFilesEx(CString filter, CString initialFolder, BOOL single, CStringArray* files) {
  if (!files) return 0;
  // Works on a copy because the dialog needs zeros where the text has bars: "Video|*.mp4|" becomes
  // "Video\0*.mp4\0".
  std::string pairs(static_cast<const char*>(filter));
  for (char& c : pairs)
    if (c == '|') c = '\0';
  // Closes the list with an empty string even when the text lacks its last bar. The pairs must not
  // change after this, as the dialog structure points into them.
  pairs.append(2, '\0');
  std::vector<char> buffer(kOpenFilesExBuffer, '\0');
  OPENFILENAMEA ofn = ClearedFileDialog(nullptr, pairs.c_str(), buffer.data(), kOpenFilesExBuffer, 0);
  ofn.lpstrInitialDir = initialFolder.IsEmpty() ? nullptr : static_cast<const char*>(initialFolder);
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | (single ? 0 : OFN_ALLOWMULTISELECT);
  if (!GetOpenFileNameA(&ofn)) return 0;
  AppendChosenFiles(buffer.data(), buffer.size(), files);
  return 1;
}

// ---- Downloads ----

int CFileManager::ReadUrlToBuffer(const char* url, BYTE* buffer, int chunkSize, int* length, int capacity) {
  if (!url || !buffer || !length || capacity < 0 || !strchr(url, '/')) return 0;
  int chunk = chunkSize > 0 ? chunkSize : kUrlChunk;
  // Declared before the URL handle, so it is destroyed after it: the session outlives what was
  // opened in it.
  InternetHandle session(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.h) return 0;
  InternetHandle file(OpenUrl(session.h, url, kReloadFlags));
  if (!file.h) return 0;
  DWORD available = 0;
  InternetQueryDataAvailable(file.h, &available, 0, 0);
  // Data lands here first, so that its size can be checked before the caller's buffer is touched.
  std::unique_ptr<BYTE[]> part(new BYTE[static_cast<size_t>(chunk)]);
  int total = 0;
  for (;;) {
    memset(part.get(), 0, static_cast<size_t>(chunk));
    DWORD got = 0;
    if (!InternetReadFile(file.h, part.get(), static_cast<DWORD>(chunk), &got)) return 0;
    // A successful read of no bytes marks the end of the response.
    if (got == 0) return 1;
    // Summed in 64 bits so that it cannot overflow. With capacity 100000 and full chunks of 32000,
    // the fourth would make 128000 and is refused; the first 96000 bytes stay in the buffer and in
    // *length. An exact fit is accepted.
    if (static_cast<int64_t>(total) + got > capacity) return 0;  // the response does not fit
    memcpy(buffer + total, part.get(), got);
    total += static_cast<int>(got);
    *length = total;
  }
}

int CFileManager::DownloadUrlToFile(const char* url, const char* path, const char* errorLogPath) {
  if (!url || !path || !strchr(url, '/')) return 0;
  CString error;
  int result = 0;
  {
    InternetHandle session(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    InternetHandle file(nullptr);
    if (!session.h) {
      error = ErrorText("InternetOpen Error");
    } else {
      file.h = OpenUrl(session.h, url, kReloadFlags);
      if (!file.h) error = ErrorText("InternetOpenUrl");
    }
    if (file.h) {
      DWORD firstAvailable = 0;
      InternetQueryDataAvailable(file.h, &firstAvailable, 0, 0);
      std::unique_ptr<BYTE[]> chunk(new BYTE[kUrlChunk]);
      // An existing file is emptied at once, before any data arrives. After a failed read or
      // write, the bytes stored so far stay in it.
      HANDLE out = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out == INVALID_HANDLE_VALUE) {
        error = ErrorText("fopen");
      } else {
        // Any value above 0 serves to enter the loop; the real count is set by each read.
        DWORD got = 1;
        while (got > 0) {
          got = 0;
          if (!InternetReadFile(file.h, chunk.get(), kUrlChunk, &got)) {
            error = ErrorText("InternetReadFile Error");
            result = 0;  // a transfer cut short is not a download
            break;
          }
          if (firstAvailable == 861 && got == 3780) {
            // The server's refusal page: no file is kept.
            CloseHandle(out);
            // Marks the file as closed, so the close after the loop is not done twice.
            out = INVALID_HANDLE_VALUE;
            DeleteFileA(path);
            result = 0;
            break;
          }
          DWORD written = 0;
          // The last read brings 0 bytes and skips the write, so an empty response leaves an empty
          // file and counts as completed.
          if (got > 0 && (!WriteFile(out, chunk.get(), got, &written, nullptr) || written != got)) {
            error = ErrorText("WriteFile Error");
            result = 0;
            break;
          }
          // Provisional until the loop ends: a later failed read or write sets it back to 0.
          result = 1;
        }
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
      }
    }
    // The URL handle goes before its session. A failed close replaces the error text but leaves
    // the result as it was.
    if (!file.Close() || !session.Close()) error = ErrorText("CloseHandle Error");
  }
  // Runs after the handles are closed. The refusal case sets no error text, so it writes no log,
  // and a log from an earlier call is then left alone.
  if (!error.IsEmpty() && errorLogPath) {
    HANDLE log = CreateFileA(errorLogPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(log, static_cast<const char*>(error), static_cast<DWORD>(error.GetLength()), &written, nullptr);
      CloseHandle(log);
    }
  }
  return result;
}

int CFileManager::ProbeUrl(const char* url) {
  if (!url) return 0;
  InternetHandle session(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.h) return 0;
  InternetHandle file(OpenUrl(session.h, url, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY));
  if (!file.h) return 0;
  std::unique_ptr<BYTE[]> chunk(new BYTE[kUrlChunk]);
  DWORD got = 0;
  // At most one chunk is read and then dropped; the handles close on return without fetching the
  // rest.
  InternetReadFile(file.h, chunk.get(), kUrlChunk, &got);
  return 1;
}
