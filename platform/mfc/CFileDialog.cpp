/*
 * Wraps the system's open and save dialogs and takes their answer apart. The constructor points
 * m_ofn at buffers inside the object, DoModal lets the system fill them, and the getters read the
 * result from m_ofn.lpstrFile on each call. That buffer holds either one full path or, after a
 * multiple selection, a folder followed by names, and IsList tells the two apart.
 */
#include "platform/mfc/CFileDialog.h"

#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : CCommonDialog(parent), m_bOpenFileDialog(openFileDialog) {
  m_ofn.lStructSize = sizeof m_ofn;
  // The Explorer style separates multiple names by zeros, the form that IsList and GetNextPathName
  // expect.
  m_ofn.Flags = flags | OFN_EXPLORER;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  if (defExt) {
    m_defExt = defExt;
    m_ofn.lpstrDefExt = m_defExt.c_str();
  }
  if (fileName) {
    strncpy(m_szFileName, fileName, sizeof m_szFileName - 1);
    m_szFileName[sizeof m_szFileName - 1] = '\0';
  }
  if (filter) {
    // "Text (*.txt)|*.txt|All (*.*)|*.*||" -> pairs of zero-ended texts, ended by an empty one.
    m_filter = filter;
    for (char& c : m_filter)
      if (c == '|') c = '\0';
    // Ends the list even when the filter lacks its closing "||". The pointer is taken afterwards,
    // since appending may move the text.
    m_filter.append(2, '\0');
    m_ofn.lpstrFilter = m_filter.c_str();
  }
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = OwnerWindow();
  BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

namespace {

// The multi-selection answer holds a zero after the folder: a second text follows it.
bool IsList(const OPENFILENAME& ofn) {
  if (!(ofn.Flags & OFN_ALLOWMULTISELECT) || !ofn.lpstrFile || ofn.nMaxFile < 2) return false;
  // "/docs", zero, "a.txt" is a list; "/docs/a.txt" followed by two zeros is a single path.
  size_t first = strnlen(ofn.lpstrFile, ofn.nMaxFile);
  return first + 1 < ofn.nMaxFile && ofn.lpstrFile[first + 1] != '\0';
}

CString Join(const char* folder, const char* name) {
  CString path(folder);
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '/') path += "/";
  return path + name;
}

}  // namespace

CString CFileDialog::GetPathName() const {
  if (!m_ofn.lpstrFile) return CString();
  if (IsList(m_ofn)) {
    const char* first = m_ofn.lpstrFile + strlen(m_ofn.lpstrFile) + 1;
    return Join(m_ofn.lpstrFile, first);
  }
  return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  int slash = path.ReverseFind('/');
  return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  // Only the last dot counts: "a.tar.gz" has the extension "gz" and, in GetFileTitle, the title
  // "a.tar".
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  if (IsList(m_ofn)) return CString(m_ofn.lpstrFile);
  CString path = GetPathName();
  int slash = path.ReverseFind('/');
  // A file directly under the root keeps "/" as its folder; a path without a slash gives an empty
  // one.
  return slash <= 0 ? CString(slash == 0 ? "/" : "") : path.Left(slash);
}

POSITION CFileDialog::GetStartPosition() const {
  if (!m_ofn.lpstrFile || !m_ofn.lpstrFile[0]) return nullptr;
  // The position is an address inside the answer buffer, so the buffer must not be replaced or
  // refilled during a walk.
  return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* at = reinterpret_cast<const char*>(pos);
  const char* begin = m_ofn.lpstrFile;
  const char* end = begin + m_ofn.nMaxFile;
  if (!at || at < begin || at >= end) {
    pos = nullptr;
    return CString();
  }
  if (!IsList(m_ofn)) {
    pos = nullptr;
    return CString(begin);
  }
  // The first call stands on the folder: the names start after it.
  if (at == begin) at = begin + strlen(begin) + 1;
  size_t n = strnlen(at, static_cast<size_t>(end - at));
  CString path = Join(begin, std::string(at, n).c_str());
  const char* next = at + n + 1;
  // An empty text ends the list: after "b.txt" in "/docs", "a.txt", "b.txt", the position becomes
  // null.
  pos = (next < end && *next) ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
  return path;
}
