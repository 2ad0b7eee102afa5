/*
 * Carries out MFC-style file access and folder searches on Win32 handles and turns Win32 error
 * codes into CFileException causes. A CFile owns one handle; reading, writing, seeking and
 * resizing all share that handle's file position. A search keeps one entry of lookahead: FindFile
 * fetches the first match into m_next, and FindNextFile has to run once before the getters have a
 * current entry to report.
 */
#include "platform/base/CFile.h"

#include "platform/base/Error.h"

namespace {

CString NameOf(const CString& path) {
  int slash = path.ReverseFind('/');
  return slash < 0 ? path : path.Mid(slash + 1);
}

// A dot at index 0 starts no extension: ".profile" stays whole, while "a.tar.gz" gives "a.tar".
CString TitleOf(const CString& name) {
  int dot = name.ReverseFind('.');
  return dot <= 0 ? name : name.Left(dot);
}

int CauseOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND: return CFileException::badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return CFileException::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return CFileException::accessDenied;
    case ERROR_INVALID_HANDLE: return CFileException::invalidFile;
    case ERROR_SHARING_VIOLATION: return CFileException::sharingViolation;
    case ERROR_LOCK_VIOLATION: return CFileException::lockViolation;
    case ERROR_DISK_FULL: return CFileException::diskFull;
    case ERROR_NEGATIVE_SEEK: return CFileException::badSeek;
    default: return CFileException::genericException;
  }
}

bool FindTime(const FILETIME& ft, CTime& time) {
  time = CTime(static_cast<time_t>(FileTimeToUnixTime(ft)));
  return true;
}

}  // namespace

// A handle passed to the constructor is closed here too. In a destructor the call reaches CFile's
// own Close, not an override in a derived class.
CFile::~CFile() { Close(); }

// A failed open leaves the object closed with an empty name, because the members are set only once
// the handle is valid.
BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  Close();
  DWORD access = 0;
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD share = 0;
  // The MFC flags name what others may not do, the Win32 flags what they may: shareDenyWrite
  // becomes FILE_SHARE_READ.
  switch (openFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // shareCompat and shareExclusive
  }
  DWORD disposition = OPEN_EXISTING;
  // modeNoTruncate counts only together with modeCreate; alone it still requires an existing file.
  if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = ::CreateFileA(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) {
      DWORD os = GetLastError();
      error->m_cause = CauseOf(os);
      error->m_lOsError = static_cast<LONG>(os);
      error->m_strFileName = fileName;
    }
    return FALSE;
  }
  m_hFile = h;
  m_strFileName = fileName;
  return TRUE;
}

void CFile::Close() {
  // Null and INVALID_HANDLE_VALUE both mean closed, and the reset below makes a second Close
  // harmless.
  if (m_hFile != INVALID_HANDLE_VALUE && m_hFile) ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_strFileName.Empty();
}

UINT CFile::Read(void* buffer, UINT count) {
  DWORD read = 0;
  if (!::ReadFile(m_hFile, buffer, count, &read, nullptr)) return 0;
  return read;
}

BOOL CFile::Write(const void* buffer, UINT count) {
  DWORD written = 0;
  // A short write is reported as FALSE, but the bytes that did get out stay in the file.
  return ::WriteFile(m_hFile, buffer, count, &written, nullptr) && written == count ? TRUE : FALSE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(m_hFile, distance, &position, from)) return static_cast<ULONGLONG>(-1);
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  if (!::SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT)) return static_cast<ULONGLONG>(-1);
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(m_hFile, &size)) return 0;
  return static_cast<ULONGLONG>(size.QuadPart);
}

// SetEndOfFile cuts at the file position, so the position is moved there and then put back,
// limited to the new length. From position 100, a new length of 40 ends at 40, and one of 200
// returns to 100.
BOOL CFile::SetLength(ULONGLONG newLength) {
  ULONGLONG position = GetPosition();
  if (position == static_cast<ULONGLONG>(-1)) return FALSE;
  if (Seek(static_cast<LONGLONG>(newLength), begin) == static_cast<ULONGLONG>(-1)) return FALSE;
  BOOL ok = ::SetEndOfFile(m_hFile);
  Seek(static_cast<LONGLONG>(position < newLength ? position : newLength), begin);
  return ok;
}

BOOL CFile::Flush() { return ::FlushFileBuffers(m_hFile); }

CString CFile::GetFileName() const { return NameOf(m_strFileName); }

CString CFile::GetFileTitle() const { return TitleOf(GetFileName()); }

BOOL CFileFind::FindFile(LPCSTR name, DWORD) {
  Close();
  CString pattern = name ? name : "*.*";
  int slash = pattern.ReverseFind('/');
  m_strRoot = slash < 0 ? CString() : (slash == 0 ? CString("/") : pattern.Left(slash));
  m_hFind = ::FindFirstFileA(pattern, &m_next);
  if (m_hFind == INVALID_HANDLE_VALUE) {
    // Close tests this handle only against null, so the invalid value must not stay in it.
    m_hFind = nullptr;
    return FALSE;
  }
  m_hasNext = true;
  return TRUE;
}

// With matches a and b, the first call makes a current and returns TRUE, the second makes b
// current and returns FALSE. A loop must therefore still handle the entry after the FALSE. Further
// calls leave b current.
BOOL CFileFind::FindNextFile() {
  if (!m_hasNext) return FALSE;
  m_current = m_next;
  m_hasCurrent = true;
  m_hasNext = ::FindNextFileA(m_hFind, &m_next) != FALSE;
  return m_hasNext ? TRUE : FALSE;
}

void CFileFind::Close() {
  if (m_hFind) ::FindClose(m_hFind);
  m_hFind = nullptr;
  m_hasCurrent = m_hasNext = false;
  m_strRoot.Empty();
}

CString CFileFind::GetFileName() const { return m_hasCurrent ? CString(m_current.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!m_hasCurrent) return CString();
  if (m_strRoot.IsEmpty()) return GetFileName();
  return m_strRoot == "/" ? "/" + GetFileName() : m_strRoot + "/" + GetFileName();
}

CString CFileFind::GetFileTitle() const { return TitleOf(GetFileName()); }

ULONGLONG CFileFind::GetLength() const {
  if (!m_hasCurrent) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(CTime& time) const {
  return m_hasCurrent && FindTime(m_current.ftLastWriteTime, time);
}

BOOL CFileFind::GetCreationTime(CTime& time) const { return m_hasCurrent && FindTime(m_current.ftCreationTime, time); }

BOOL CFileFind::GetLastAccessTime(CTime& time) const {
  return m_hasCurrent && FindTime(m_current.ftLastAccessTime, time);
}

BOOL CFileFind::IsDots() const {
  if (!m_hasCurrent) return FALSE;
  CString name = GetFileName();
  return name == "." || name == "..";
}

// One shared bit is enough for a match, and a mask of 0 matches nothing.
BOOL CFileFind::MatchesMask(DWORD mask) const {
  return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0 ? TRUE : FALSE;
}
