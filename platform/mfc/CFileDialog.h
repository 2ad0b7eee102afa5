// CFileDialog: the open and save dialogs. The filter is given as MFC writes it, pairs separated
// by '|' and ended by "||". The answer is read with GetPathName and its parts, or, with
// OFN_ALLOWMULTISELECT, name after name with GetStartPosition and GetNextPathName (the caller
// may give a larger buffer in m_ofn.lpstrFile and m_ofn.nMaxFile before DoModal).
#pragma once

#include <string>

#include "platform/base/Collections.h"
#include "platform/mfc/CCommonDialog.h"

class CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  explicit CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                       CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

  OPENFILENAME m_ofn{};
  BOOL m_bOpenFileDialog;

 private:
  std::string m_filter;  // the filter with its '|' turned into zeros
  std::string m_defExt;
  char m_szFileName[4096] = {};
  char m_szFileTitle[260] = {};
};
