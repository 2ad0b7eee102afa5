// CVideoConfigDlg: the "Video Settings" dialog of one clip of a video track. A strip of tabs over
// the pages: "Video Frame" (rotation, flip and colour sliders beside the crop canvas) and, for a
// clip on a later video track, "Motion" (a grid of motion presets), "Blur" (a grid of mask shapes
// and the masked area) and "PIP" (key colour, shade, border and rotation). Every change is written
// straight into the clip's blocks; "Video Frame" changes redraw the preview at once. Ok commits
// the grid choices and saves the project, Cancel puts both blocks back as they were.
#pragma once

#include <functional>
#include <memory>

#include "Montaro/ClipConfig/CropImageConfigDlg.h"
#include "Montaro/ClipConfig/EffectParamSeam.h"
#include "Montaro/ClipConfig/OverlayPages.h"
#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/base/Collections.h"

#define IDD_VIDEOCONFIGDLG 274

class CMotionManager;
class CMaskManager;

// Where the dialog finds the clip motion presets and the mask list that its grids show. The
// program points the slot at its preset managers; without it (or with null lists) the grids stay
// empty.
struct ClipPresetLists {
  CMotionManager* motions = nullptr;
  CMaskManager* masks = nullptr;
};
std::function<ClipPresetLists()>& ClipPresetListsSlot();

class CVideoConfigDlg : public CBaseSkinDlg {
 public:
  explicit CVideoConfigDlg(CWnd* pParent = nullptr);
  ~CVideoConfigDlg() override;

  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnOk;
  std::unique_ptr<CWnd> m_dlgFrameParams;  // the "Video Frame" sliders (none without the child)
  CCropImageConfigDlg m_dlgCrop;
  CSelectDlg m_dlgMotion;
  CBlurDlg m_dlgBlur;
  CPIPEffectDlg m_dlgPIP;
  CQorProjManager* m_pProjManager = nullptr;  // opener
  BOOL m_bOverlayPages = FALSE;               // opener: the clip lies on a later video track
  ClipOverlaySettings* m_pOverlay = nullptr;  // opener
  ClipVideoConfig* m_pVideoConfig = nullptr;  // opener
  ClipOverlaySettings m_saveOverlay;
  ClipVideoConfig m_saveVideoConfig{};
  // The presets of the grids; taken from ClipPresetListsSlot() when the opener sets none.
  CMotionManager* m_pMotions = nullptr;
  CMaskManager* m_pMasks = nullptr;
  // What the two rotate buttons turn, in degrees (steps of 90); the overlay keeps quarter turns.
  int m_nRotateDegrees = 0;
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
  // The items of the "PIP" sub-pages and of the "Blur" area, bound to the blocks.
  static EffectParamChildItems KeyItems(ClipOverlaySettings* overlay);
  static EffectParamChildItems ShadeItems(ClipOverlaySettings* overlay);
  static EffectParamChildItems BorderItems(ClipOverlaySettings* overlay);
  static EffectParamChildItems RotateItems(ClipOverlaySettings* overlay, int* rotateDegrees);
  static EffectParamChildItems MaskAreaItems(ClipMaskSettings* mask);
  // Quarter turns (1 to 3, else none) and degrees of the rotate buttons, both ways.
  static int DegreesFromQuarterTurns(int quarterTurns);
  static int QuarterTurnsFromDegrees(int degrees);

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
  void CreateOverlayPages(int leftMargin);
  // Puts the grids' choices into the blocks (Ok).
  void CommitGridChoices();
  // Lets go of the frames that the pages show.
  void ReleaseFrames();
};
