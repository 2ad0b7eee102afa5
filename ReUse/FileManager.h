// CFileManager: the foundation library's layer over the file functions. Existence and size,
// reading and writing at byte offsets, the sequential chunk reader and writer through which the
// binary formats are written, whole-text readers, copies of byte ranges between files, and the
// pieces of a path ('/' separates folders). Every member is static.
//
// File offsets follow one convention wherever a file is opened: 0 is the start, -1 the end (the
// next write appends), a value above 0 an absolute position; other negative values leave the file
// at its start. Sizes are 32-bit; in the readers a size of 0 means the whole file. A handle handed
// out is closed by the caller with CloseHandle; failure is always a null handle. Buffers handed
// out are new[] arrays, freed with delete[].
#pragma once

#include <sys/types.h>

#include "platform/base/base.h"

class CFileManager {
 public:
  virtual ~CFileManager() = default;

  // ---- Existence and size ----
  // 1 for an existing file or folder, a wildcard pattern with a match, or a URL (scheme://...),
  // which is not looked up; 0 otherwise, also for a path that ends in '/'.
  static BOOL FileExists(const char* path);
  // The low 32 bits of the file's size; 0 when it is missing or cannot be opened.
  static DWORD GetFileLength(const char* path);

  // ---- Opening ----
  // An existing file for reading (shared for reading and writing), positioned by the offset.
  static HANDLE OpenFileForRead(const char* path, int offset);
  // For reading and writing, created when missing, never cut; a file that refuses writing opens
  // read-only (its writes then write nothing).
  static HANDLE OpenFileForWrite(const char* path, int offset);

  // ---- One-call reads and writes ----
  // Returns offset + bytes written, -1 for a null buffer or a file that cannot be opened.
  static int WriteFileAt(const char* path, const void* buffer, int offset, int size, DWORD* written);
  // 1 on success, 0 when the file cannot be opened or read. A null buffer reads nothing and
  // reports the file's whole size in *read.
  static int ReadFileAt(const char* path, void* buffer, int offset, int size, DWORD* read);
  // Reads the file from the offset into a new[] buffer of exactly the bytes there; 0 (nothing
  // allocated) for an empty or missing file, an offset at or past its end, more bytes there than
  // `limit`, or a buffer that cannot be had.
  static int ReadFileToBuffer(const char* path, BYTE** out, int offset, DWORD* read, DWORD limit = 0xFFFFFFFFu);

  // ---- Reads and writes at a place of an open descriptor (interrupted calls resumed) ----
  // Up to `count` bytes from `at`; fewer only at the end of the file; -1 on an error.
  static ssize_t ReadAt(int fd, void* bytes, size_t count, off_t at);
  // All `count` bytes at `at`; false when a write fails or writes nothing.
  static bool WriteAt(int fd, const void* bytes, size_t count, off_t at);

  // ---- Sequential chunks (the handle stays open between calls) ----
  // A null handle opens the path for writing at *offset; every call writes at the current position
  // and adds the bytes written to *offset. Null for a null buffer or path or a failed open.
  static HANDLE WriteFileChunk(HANDLE file, const char* path, const void* buffer, int* offset, int size,
                               DWORD* written);
  // A null handle opens the path for reading at the offset; an open handle moves to an offset above
  // 0 first, else reads on. A null buffer reports the file size. A failed read closes the file and
  // returns null.
  static HANDLE ReadFileChunk(HANDLE file, const char* path, void* buffer, int offset, int size, DWORD* read);

  // ---- Text files ----
  // The whole file as text, ending at its first zero byte; "" when missing or empty.
  static CString ReadTextFile(const char* path);
  // The file as UTF-16 after its two-byte mark (big-endian when the mark is FE FF), as UTF-8 text.
  static CString ReadUnicodeTextFile(const char* path);
  // `length` bytes at the offset, or to the end when length is 0 or less; never more than the file.
  static CString ReadTextFileRange(const char* path, int offset, int length);
  static CString ReadTextFileFrom(const char* path, int offset);
  // Makes the text the file's whole content (created when missing), replacing an old file as one
  // step; returns the bytes written, 0 on failure.
  static int WriteTextToFile(const char* path, CString text);
  // Appends the text (the file is created when missing); returns the bytes written.
  static int AppendTextToFile(const char* path, CString text);

  // ---- Work files, and putting a finished file in place ----
  // Makes the finished file `work` (a plain file, never reached through a link, in the folder of
  // `path`) the file at `path`, so that a crash or a power cut leaves either the old file or the
  // whole new one: the work file's bytes are flushed to the disk, it takes the mode of the file it
  // replaces (a new file keeps the mode it was made with), it is renamed over `path`, and the
  // folder's new entry is flushed too. Whatever `path` is marked, it is replaced: a caller that
  // must not replace a read-only file checks first. True once renamed, also when the folder cannot
  // be flushed after it (the file is in place). False when a step before the rename failed (errno
  // tells which): the old file is as it was and the work file stays, for the caller to remove.
  static bool PutFileInPlace(const char* work, const char* path);
  // Makes a new, empty work file beside `path` (in its folder) for a file that is to take its
  // place: hidden and named after it with a unique part and ".part" (".clip.mp4.3F9A02C1.part"),
  // so that one left by a program ended in the middle tells what it is; a name too long to take
  // the rest is cut, at a whole character. The file is created exclusively, never through a link:
  // a file or a link the user has under any name is never opened. Its path, or empty, with errno
  // telling why, when the folder takes no new file.
  static CString CreateWorkFileBeside(const char* path);

  // ---- Copies between files (20 MB chunks) ----
  // Copies `length` bytes from the source offset to the destination offset and ends the
  // destination right after them. 1, also when the source is missing or empty; 0 when the source
  // could not be read or a write fell short.
  static int CopyFileRange(CString destination, int destinationOffset, CString source, int sourceOffset, int length);
  // Copies the source from its offset to its end to the destination offset (below 0: the
  // destination's end) and ends the destination after them. 0 when the source is missing or
  // empty, the source offset is below 0, or a write falls short.
  static int CopyFileFromOffset(CString destination, CString source, int destinationOffset, int sourceOffset);

  // ---- Path pieces ----
  static CString GetFileExtension(const char* path);      // from the last '.' of the whole path
  static CString GetFileNameFromPath(const char* path);   // after the last '/'
  static CString GetFileTitleFromPath(const char* path);  // the name up to its last '.'
  static CString GetFolderFromPath(const char* path);     // before the last '/'
  static CString GetAppFolder();                          // the running program's folder

  // ---- Folders ----
  // Appends the names (not paths) of the folder's files, not sub-folders, that match the pattern
  // ('*' and '?', ignoring case; every file when it is null), in listing order; returns 1.
  static int ListFiles(const char* folder, const char* pattern, CStringArray* names);

  // ---- Further members ----
  static int CreateEmptyFile(const char* path);
  static int TruncateFile(const char* path);
  static int TruncateFileLocked(const char* path);
  static int WriteFileLocked(const char* path, const void* buffer, int offset, int size, DWORD* written, BOOL setEnd);
  static int ReadFileLocked(const char* path, void* buffer, int offset, int size, DWORD* read);
  static CString ReadTextFileLocked(const char* path);
  static CString ReadTextFileAnyEncoding(const char* path);
  static BOOL ForceDeleteFile(const char* path);
  static BOOL GetFileTimes(const char* path, CString* created, CString* accessed, CString* written);
  static CString GetAppTitle();
  static CString GetContainingFolder(CString path);
  static int WriteSharedFile(const char* path, const void* buffer, int offset, int size, DWORD* written);
  static BOOL CloseFileHandle(HANDLE file);
  static void CloseSharedFile();
  static int ResetSharedFile();

  // ---- Folders (FileManagerShell.cpp) ----
  // Folder and name are joined with one '/'. Listings append bare names and never list "." or
  // ".."; a null pattern lists every entry.
  static int ListSubfolders(const char* folder, const char* pattern, CStringArray* names);
  // 1 when the folder holds nothing, is missing, or the path is empty.
  static int IsFolderEmpty(const char* folder);
  // Deletes the folder with everything in it (read-only files too); 0 for an empty path, else 1.
  static int DeleteFolder(const char* folder);
  // Copies (or moves) every file of the source into the destination, then every sub-folder the
  // same way; the source folders stay. Returns 1.
  static int CopyFolder(CString source, CString destination, BOOL move);
  // Deletes the matching entries (sub-folders with their content) but keeps the folder.
  static int EmptyFolder(const char* folder, const char* pattern);
  static int DeleteFilesInFolder(const char* folder, const char* pattern);
  // The entries matching a pattern, "." and ".." counted when they match.
  static int CountMatchingFiles(const char* pattern);
  static int IsDirectory(const char* path);
  // Waits up to 20 s (checking every 300 ms) for a file to exist.
  static int WaitForFile(const char* path);

  // ---- Drives (each mount point is a drive, named by its path with a trailing '/') ----
  // Appends "root    " of every optical drive.
  static int ListOpticalDrives(CStringArray* drives);
  // The free megabytes (all free bytes of the disk, not only the caller's share); 0 on failure.
  static float GetFreeDiskSpaceMB(const char* folder);
  static char GetSystemDriveLetter();
  // Appends "root    " and the drive's type word for every drive.
  static int ListDrivesWithTypes(CStringArray* drives);
  // 1 when the drive that holds the path is of the type (DRIVE_*).
  static int IsDriveOfType(CString path, UINT type);

  // ---- File and folder dialogs ----
  // The folder browser from the top of all drives; writes the chosen path (MAX_PATH bytes).
  static BOOL BrowseForFolder(HWND owner, const char* title, char* path, BOOL includeFiles);
  static BOOL BrowseForFileSystemFolder(HWND owner, const char* title, char* path);
  // The save dialog; a new file gets the chosen pattern's extension unless its name has it.
  static int ChooseSaveFile(HWND owner, const char* filter, char* file, int maxFile);
  // initialFolder: where the dialog starts (null or empty: the dialog's own choice).
  static int ChooseOpenFile(HWND owner, const char* filter, char* file, int maxFile, BOOL multi,
                            const char* initialFolder = nullptr);
  // Appends the full path of every chosen file; 1 on OK, 0 when cancelled.
  static int ChooseOpenFiles(HWND owner, const char* filter, CStringArray* files);
  // The same with a filter given as "description|pattern|...|", an initial folder, and single
  // selection when `single`.
  static int ChooseOpenFilesEx(CString filter, CString initialFolder, BOOL single, CStringArray* files);

  // ---- Downloads (http and https only) ----
  // Reads the whole response into the buffer in chunks (32000 bytes when chunkSize <= 0),
  // keeping *length at the bytes received; never writes past `capacity` bytes. 1 when the
  // transfer ended normally, 0 on failure or when the response is larger than the buffer.
  static int ReadUrlToBuffer(const char* url, BYTE* buffer, int chunkSize, int* length, int capacity);
  // Writes the response into a new file; on failure writes the error text into errorLogPath
  // (when given). 1 when the transfer completed, else 0.
  static int DownloadUrlToFile(const char* url, const char* path, const char* errorLogPath);
  // 1 when the URL can be opened and read.
  static int ProbeUrl(const char* url);
};

// The one handle of the shared-file writer (WriteSharedFile); null until its first use.
extern HANDLE g_sharedFileHandle;
