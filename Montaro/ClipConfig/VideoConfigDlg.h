// CVideoConfigDlg: the "Video Settings" dialog of one clip of a video track. A strip of tabs over
// the pages; the "Video Frame" page holds the rotation, flip and colour sliders beside the crop
// canvas. Every change is written straight into the clip's video configuration and the preview
// redraws at once; Ok saves the project, Cancel puts the block back as it was.
#pragma once

#include <memory>

#include "Montaro/ClipConfig/CropImageConfigDlg.h"
#include "Montaro/ClipConfig/EffectParamSeam.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/base/Collections.h"

#define IDD_VIDEOCONFIGDLG 274

class CVideoConfigDlg : public CBaseSkinDlg {
 public:
  explicit CVideoConfigDlg(CWnd* pParent = nullptr);
  ~CVideoConfigDlg() override;

  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnOk;
  std::unique_ptr<CWnd> m_dlgFrameParams;  // the "Video Frame" sliders (none without the child)
  CCropImageConfigDlg m_dlgCrop;
  CQorProjManager* m_pProjManager = nullptr;  // opener
  BOOL m_bOverlayPages = FALSE;               // opener: the clip lies on a later video track
  ClipOverlaySettings* m_pOverlay = nullptr;  // opener
  ClipVideoConfig* m_pVideoConfig = nullptr;  // opener
  ClipVideoConfig m_saveVideoConfig{};
  BitmapRef m_pFrameMain;  // the first track's frame at the position
  BitmapRef m_pFrameClip;  // the clip's track's frame at the position
  CPtrArray m_arrPages;    // page windows in tab order (null where a page has no window)
  int m_nCurPage = 0;
  CStringArray m_arrPageNames;
  CRect m_rcPageArea;
  CRect m_rcTabStrip;
  CArray<CRect> m_arrTabRects;
  CRect m_rcFrameParams;  // where the "Video Frame" sliders lie

  BOOL OnInitDialog() override;
  void OnPaint() override;
  LRESULT OnNcHitTest(CPoint point) override;

  // The six "Video Frame" sliders bound to the block.
  static EffectParamChildItems FrameSliderItems(ClipVideoConfig* config);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnCanvasObjectChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEffectParamChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPages();
};
