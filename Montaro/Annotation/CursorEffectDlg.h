// CCursorEffectDlg: the cursor effects panel: the project's cursor effects with their start time
// and the kind of clip under them. It adds an effect at the current position, deletes one or all,
// and edits one through its settings dialog, which it keeps between edits. Every change rewrites
// the cursor-list file.
//
// The task panel host owns it and sets the project manager; the main window sets the cursor-list
// file (the project's ".cse" file) and, after opening a project, the reload flag. No page of the
// host shows it.
#pragma once

#include "Montaro/Annotation/AnnotationPanelDlg.h"
#include "Montaro/Annotation/CursorSettingDlg.h"
#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "ReUse/HulTimeline/QorProjManager.h"

#define IDD_CURSOR_EFFECT 134
#define IDC_CURSOR_LIST 1094

class CCursorEffectDlg : public CAnnotationPanelDlg {
 public:
  explicit CCursorEffectDlg(CWnd* pParent = nullptr);
  ~CCursorEffectDlg() override = default;

  CSkinListCtrlEx_Montaro m_list;
  CButton m_btnAdd;
  CButton m_btnDel;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strUnused1;
  CString m_strCursorListPath;  // the project's ".cse" file
  CString m_strUnused3;
  CString m_strSecondPath;  // handed to the project manager with the list; never set
  int m_bReload = 0;
  CCursorSettingDlg m_dlgSetting;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  void OnAdd();
  void OnDel();
  void OnDelAll();
  void OnProperties();
  void EditCursorRecord(int row);
  void RefreshList();

  // The extension of the first track's clip at a time; empty when none covers it.
  static CString ClipExtensionAt(CQorProjManager* manager, int64_t time);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void SaveList();
  void InsertRow(int row, const CursorRecord& cursor);
};
