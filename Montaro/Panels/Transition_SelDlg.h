// CTransition_SelDlg: the transition gallery. A modal skinned dialog in which the user picks a
// transition type from a list of names, sees the sample picture of the picked type, plays the type
// as an animation over the preview area, chooses a duration of 0 to 10 seconds with a slider and
// may apply the duration or the type to every transition of the track. The storyboard fills the
// inputs, runs it and reads the results and the two pictures; the dialog changes no project data.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"
#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "ReUse/ImageWorks/ImageTransition.h"

#define IDD_TRANSITION_SEL 150
#define IDC_TRANSITION_PREVIEW 6637
#define IDC_TRANSITION_DURATION 1185
#define IDC_TRANSITION_DURATION_TEXT 1187
#define IDC_TRANSITION_ALL_DURATION 1188
#define IDC_TRANSITION_ALL_TYPE 1189
#define IDC_TRANSITION_TYPES 1067
#define TIMER_TRANSITION_ANIMATION 111
#define IDS_TRANSITION_TYPES 214

class CTransition_SelDlg : public CBaseSkinDlg {
 public:
  explicit CTransition_SelDlg(CWnd* pParent = nullptr);
  ~CTransition_SelDlg() override;

  CxSkinButton_Montaro m_btnPreview;
  CxSkinButton_Montaro m_btnOk;
  CxSkinButton_Montaro m_btnCancel;
  CBitSlider m_sliderDuration;
  CSkinListCtrlEx_Montaro m_listTypes;
  CString m_strDurationText = "4";
  int m_nDuration = 4;  // seconds, 0 to 10
  BOOL m_bApplyDurationToAll = FALSE;
  BOOL m_bApplyTypeToAll = FALSE;
  CString m_strAppFolder;
  int m_nSelected = -1;  // in: the row to select; out: the row chosen at Ok
  const CStringArray* m_pNames = nullptr;
  const CStringArray* m_pKeys = nullptr;
  // The incoming picture of every animation and the picture of the preview area. After Ok the
  // caller takes both; otherwise the dialog releases them when it goes.
  Gdiplus::Image* m_pFromImage = nullptr;
  Gdiplus::Image* m_pCurrentImage = nullptr;
  CBitItem* m_pThumbItem = nullptr;
  CBitItem* m_pChannelItem1 = nullptr;
  CBitItem* m_pChannelItem2 = nullptr;
  CRect m_rcPreview;
  CDC* m_pAnimDC = nullptr;
  CImageSpecial m_imageSpecial;
  int m_nButtonGap = 20;
  int m_nAnimTimer = -1;

  // The text of the duration static for a number of seconds ("00:00:04.12").
  static CString DurationText(int seconds);
  // Starts the preview animation of the row's transition.
  void AnimatePreview(int row);
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnPreview();
  afx_msg LRESULT OnSliderPosChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FillTypeList();
  void StopAnimation();
  int SelectedRow();
};

// CTransitionDlg: a dialog on template 133 with two radio buttons and a "Del" button. Nothing in
// the editor opens it; it only shows its template.
#define IDD_TRANSITION 133
class CTransitionDlg : public CDialog {
 public:
  explicit CTransitionDlg(CWnd* pParent = nullptr) : CDialog(IDD_TRANSITION, pParent) {}
  CButton m_radioBetweenClips;
  CButton m_radioInClip;
  CButton m_btnDel;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
