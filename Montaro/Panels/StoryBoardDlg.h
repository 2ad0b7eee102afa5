// CStoryBoardDlg: the storyboard, page 6 of the task-panel host. It shows the clips of one video
// track as a horizontal strip (a square thumbnail cell per clip, a transition cell after each, and
// an empty cell at the end) with a square preview area above it. The user picks a transition cell
// and sets (through the transition gallery), previews or removes the transition that runs at the
// end of that clip; changes go into the clip's TransitionRecord and are broadcast as
// UM_TRACK_ITEMS_CHANGED.
#pragma once

#include "Montaro/Common/EditorMessages.h"
#include "Montaro/Panels/PanelRecords.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "ReUse/ImageWorks/ImageTransition.h"
#include "platform/base/Collections.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

class CQorProjManager;

#define IDD_STORYBOARD 185
#define IDC_STORYBOARD_LIST 1035
#define IDC_STORYBOARD_SETTINGS 1096
#define IDC_STORYBOARD_PREVIEW 1097
#define IDC_STORYBOARD_REMOVE 1176
#define IDC_STORYBOARD_TRACK 1177
#define IDR_STORYBOARD_MENU 263
#define ID_STORYBOARD_SET 33151
#define ID_STORYBOARD_PREVIEW 33152
#define ID_STORYBOARD_REMOVE 33153
#define TIMER_PANEL_HOVER_STORY 200

class CStoryBoardDlg : public CDialog {
 public:
  explicit CStoryBoardDlg(CWnd* pParent = nullptr);
  ~CStoryBoardDlg() override;

  CComboBox m_cmbTrack;
  int m_nTrackSel = -1;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strAppFolder;
  CString m_strTempFolder;
  CUIntArray m_arrVideoTracks;
  CArray<Gdiplus::RectF> m_arrTransitionCells;
  CArray<Gdiplus::RectF> m_arrClipCells;
  CRect m_rcSelected;
  int m_nSelClip = -1;
  int m_nSelTransition = 0;
  int m_nStripHeight = 40;
  int m_nCellUnit = 50;
  int m_nCellGap = 15;
  CRect m_rcStrip;
  int m_nHoverTimer = -1;
  CRect m_rcPageButtons[4];
  int m_nPageButtons = 4;
  CStringArray m_arrTips;
  int m_nScrollX = 0;
  BOOL m_bLButtonDown = FALSE;
  // The preview's pictures, shared with the record they came from so that they stay valid after
  // that record is removed or replaced.
  BitmapRef m_pPreviewImage;
  BitmapRef m_pPreviewFromImage;
  CRect m_rcPreview;
  CDC* m_pAnimDC = nullptr;
  int m_nAnimTimer = -1;
  CImageSpecial m_imageSpecial;
  CPoint m_ptMouse{-1, -1};
  CRect m_rcMenuButton;
  int m_nMenuButtonWidth = 24;
  int m_nMenuButtonHeight = 24;

  void BuildCells();
  void ScrollStrip(int k);
  void HitTestCells(CPoint point);
  void OnSetTransition();
  void EditTransition(int index);
  void OnPreview();
  void OnRemoveTransition();
  void AnimatePreview(int index);
  // The shown track, null when there is none.
  TrackRecord* ShownTrack();
  // Rebuilds the track list from the current project, then the cells.
  void RefreshTracks();
  // After a project was made or opened: the old project's preview goes, and a shown panel shows
  // the new project's tracks.
  void ShowCurrentProject();
  // Where a picture of the preview goes: the largest rectangle of its shape in the square
  // preview area, centred; the whole area when there is no picture.
  CRect PreviewPictureRect(Gdiplus::Image* picture) const;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override { CDialog::OnOK(); }
  void OnCancel() override { CDialog::OnCancel(); }
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnListNotify(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnTrackSelEndOk();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
  afx_msg LRESULT OnClipsChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTimelineItemSelected(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void DrawPageButtons(CDC* pDC);
  void DrawStrip(CDC* pDC);
  void StopAnimation();
  // A cell at its drawn position (moved by the scroll offset), in whole pixels.
  CRect Drawn(const Gdiplus::RectF& cell) const;
  CRect StripBand() const;
  CString TransitionName(const TransitionRecord& t) const;
  void ShowMenuAt(int x, int y);
};
