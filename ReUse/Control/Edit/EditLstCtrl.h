// CEditLstCtrl: an edit box laid over one cell of a report list so that the user can change the
// cell's text in place. Ending the edit writes the text back into the cell, optionally upper-cased
// and optionally only when it is letters alone. The edit is hidden between edits and made anew by
// the next BeginEdit.
#pragma once

#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/Controls.h"

class CEditLstCtrl : public CEdit {
  DECLARE_DYNAMIC(CEditLstCtrl)

 public:
  CEditLstCtrl() = default;
  ~CEditLstCtrl() override = default;

  int m_nItem = 0;
  int m_nSubItem = 0;
  CListCtrl* m_pList = nullptr;

  void BeginEdit(CListCtrl* pList, int nItem, int nSubItem, BOOL bNumber);
  void EndEdit(BOOL bUpper = FALSE, BOOL bLettersOnly = FALSE);
  CString GetText() const;

 protected:
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  DECLARE_MESSAGE_MAP()
};
