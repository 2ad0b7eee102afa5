// CCallOutDlg: the callouts page of the task panel host. It lists the project's callouts (name,
// start, duration, text), adds and removes them, picks a callout's shape, edits its text, picture,
// border, filling, transparency and flip, and opens the callout property dialogs. Every change goes
// into the project manager's callout list, which the panel writes to the project's callout file.
//
// The host sets the project manager before it creates the window (dialog 131); the main window
// sets the callout file path whenever a project is created or opened.
#pragma once

#include "Montaro/Annotation/AnnotationPanelDlg.h"
#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDialog.h"

#define IDD_CALLOUTS 131
#define IDC_CALLOUT_LIST 1012

class CCallOutDlg : public CAnnotationPanelDlg {
 public:
  explicit CCallOutDlg(CWnd* pParent = nullptr);
  ~CCallOutDlg() override = default;

  CSkinListCtrlEx_Montaro m_list;
  int m_nShapeIndex = 0;  // row of the shape table that Add uses
  int m_nCurrentRow = -1;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strCalloutListPath;
  int m_bFirstShow = 1;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  // ---- Commands ----
  void AddCallout();
  void DeleteCallout();
  void DeleteAllCallouts();
  void SelectShape(CalloutRecord* record);
  void EditCalloutContent(CalloutRecord* record);
  void EditCalloutProperties(CalloutRecord* record);
  // The record of the first selected row; shows "Please select an item." and returns null when
  // no row is selected.
  CalloutRecord* GetSelectedCallout();
  // The shape's name prefix followed by one more than the highest number among the callouts of
  // that shape at that time; empty for a shape that is not in the shape table.
  CString GenerateCalloutName(const CString& shapeId, int64_t time);
  // One row per callout record.
  void RefreshList();
  // Writes the callout list to the callout file.
  void SaveList();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnFrameEditorItemSelected(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The style commands of the menu (border, filling, effect) on the record; TRUE when the frame
  // editor is to redraw the callout.
  BOOL ApplyStyleCommand(UINT id, CalloutRecord* record);
  void OpenStyleMenu(UINT buttonId, UINT menuId, CalloutRecord* record);
  void SetRowTexts(int row, const CalloutRecord& record);
  void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam);
  CStringArray* ShapeColumn(int column);
};
