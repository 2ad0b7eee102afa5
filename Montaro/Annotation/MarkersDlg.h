// CMarkersDlg: the markers page of the task panel host: the project's markers with name, time and
// memo. It adds, deletes, renames and annotates markers, moves the position to a marker and asks
// the timeline to split clips at marker times. The main window's "Marker" menu calls its
// operations directly.
//
// The host sets the project manager before it creates the window (dialog 166); the main window
// sets the marker file path and, after opening a project, the reload flag.
#pragma once

#include "Montaro/Annotation/AnnotationPanelDlg.h"
#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDialog.h"

#define IDD_MARKERS 166
#define IDC_MARKER_LIST 6724

class CMarkersDlg : public CAnnotationPanelDlg {
 public:
  explicit CMarkersDlg(CWnd* pParent = nullptr);
  ~CMarkersDlg() override = default;

  CSkinListCtrlEx_Montaro m_list;
  CButton m_buttons[5];  // 6725 to 6729
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strUnused1;
  CString m_strMarkerListPath;  // the project's ".mrk" file
  CString m_strUnused3;
  int m_bReload = 1;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  void OnAdd();
  void OnDel();
  void OnDelAll();
  void OnSplitTheVideoAtTheMarker();
  void OnSplitAllVideosAtTheMarker();
  // A split request per selected row; track -1 for all tracks.
  void SplitAtSelectedMarkers(int track);
  // A split request per marker; returns the marker count.
  int SplitAtAllMarkers(int track);
  int SplitAtMarker(int index, int track);
  void OnProperties();
  void EditMarker(int index);
  void GoToCurrentMarker();
  // Rebuilds the rows; returns the marker count.
  int RefreshList();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnMarkerAdded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerListChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerNoOp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMarkerSelected(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void SaveList();
  void SelectRow(int row);
};
