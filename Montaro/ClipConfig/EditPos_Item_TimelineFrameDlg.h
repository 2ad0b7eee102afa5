// CEditPos_Item_TimelineFrameDlg: the child window over the play window's video area while
// playback is stopped. It shows the project frame at the current position and lets the user move
// and resize the items active there: picture-in-picture clips, captions (captions page current) or
// callouts, which can also be rotated (callouts page current). The objects are pointers into the
// project's records, so a drag changes the record directly; they are collected again before every
// use (drawing, each mouse message), because other windows remove records and make their lists
// move between two uses.
#pragma once

#include "Montaro/ClipConfig/GraphicDesignerBaseDlg.h"
#include "Montaro/Common/EditorMessages.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"

#define IDD_EDITPOS_ITEM_TIMELINEFRAMEDLG 333

class CEditPos_Item_TimelineFrameDlg : public CGraphicDesignerBaseDlg {
 public:
  explicit CEditPos_Item_TimelineFrameDlg(CWnd* pParent = nullptr);
  ~CEditPos_Item_TimelineFrameDlg() override;

  CQorProjManager* m_pProjManager = nullptr;  // set by the main window before creation
  CProjPlayer* m_pPlayer = nullptr;           // the main window's preview player
  COLORREF m_clrBack = 0x404040;
  int m_nCalloutIndex = 0;

  BOOL OnInitDialog() override;
  void OnMouseMove(UINT nFlags, CPoint point) override;
  void OnLButtonDown(UINT nFlags, CPoint point) override;
  void OnLButtonUp(UINT nFlags, CPoint point) override;

  void SetSelected(int index) { m_nSelected = index; }
  void ShowCalloutAt(int calloutIndex);
  // The project frame (while stopped), then the outlines and the selection.
  void Redraw(CDC* pDC);
  // Fills the object lists with the items of the current task page's kind active at the position;
  // the lists hold only until the window returns to its message loop.
  void CollectObjects();

 protected:
  // The application's current task page and rotate-handle picture (0 and none without the
  // editor's application object).
  virtual int CurrentTaskPage();
  virtual Gdiplus::Image* RotateHandleImage();

  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayClock(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTimelineRedraw(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnFrameEditorRedraw(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEditItemSelected(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void RedrawOnWindow(bool withSelection);
};
