// MFC's CFile and CFileFind over the Win32 file functions. Nothing here throws: failures return
// FALSE, 0 or (ULONGLONG)-1, and Open fills an optional CFileException with the cause.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"
#include "platform/base/WinTypes.h"

class CFileException {
 public:
  enum {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  int m_cause = none;
  LONG m_lOsError = 0;
  CString m_strFileName;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,  // as shareExclusive
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  inline static const HANDLE hFileNull = INVALID_HANDLE_VALUE;

  CFile() = default;
  // Opens at once; check m_hFile (hFileNull when the open failed).
  CFile(LPCSTR fileName, UINT openFlags) { Open(fileName, openFlags); }
  explicit CFile(HANDLE file) : m_hFile(file) {}
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  // modeCreate makes or cuts the file (with modeNoTruncate it keeps an existing one);
  // otherwise the file must exist.
  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual void Close();
  virtual void Abort() { Close(); }

  // The bytes read (0 at the end of the file or on failure).
  virtual UINT Read(void* buffer, UINT count);
  // FALSE when not every byte could be written.
  virtual BOOL Write(const void* buffer, UINT count);
  // The new position, or (ULONGLONG)-1 on failure.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual BOOL SetLength(ULONGLONG newLength);
  virtual BOOL Flush();

  CString GetFileName() const;
  CString GetFileTitle() const;
  CString GetFilePath() const { return m_strFileName; }

  static BOOL Remove(LPCSTR fileName) { return ::DeleteFileA(fileName); }
  static BOOL Rename(LPCSTR oldName, LPCSTR newName) { return ::MoveFileA(oldName, newName); }

  HANDLE m_hFile = INVALID_HANDLE_VALUE;  // hFileNull while closed

 protected:
  CString m_strFileName;
};

// Walks the entries that a pattern matches. After FindFile, each FindNextFile moves to the next
// entry and returns FALSE when that entry is the last one (it is still current).
class CFileFind {
 public:
  CFileFind() = default;
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;
  virtual ~CFileFind() { Close(); }

  // A null name searches "*.*" in the current folder.
  BOOL FindFile(LPCSTR name = nullptr, DWORD flags = 0);
  BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  CString GetFilePath() const;
  CString GetFileTitle() const;
  CString GetRoot() const { return m_strRoot; }
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(CTime& time) const;
  BOOL GetCreationTime(CTime& time) const;
  BOOL GetLastAccessTime(CTime& time) const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
  BOOL IsDots() const;
  BOOL MatchesMask(DWORD mask) const;

 private:
  HANDLE m_hFind = nullptr;
  bool m_hasCurrent = false;
  bool m_hasNext = false;
  WIN32_FIND_DATAA m_current{};
  WIN32_FIND_DATAA m_next{};
  CString m_strRoot;
};
