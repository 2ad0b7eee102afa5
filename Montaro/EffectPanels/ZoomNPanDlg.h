// CZoomNPanDlg: the zoom-and-pan and special-effects page of the task panel host (dialog 148,
// page 4). Two children take turns filling it: the effect gallery, where a double click adds an
// effect at the current position, and the effect-parameter child, which shows the parameters of
// the special-effect item selected on the timeline. Its menu (Add, Del, Smart, Properties) and the
// main window's zoom commands are operations of the page.
//
// Added effects are entries of the current track's effect list in the project manager; the page
// writes the effect-list file after each add. Deletions change the lists in memory only, which
// reach the file with the next add or when the project is saved.
//
// The host sets the project manager, the timeline window and the video effect manager before it
// creates the window; the main window sets the effect-list file and the reload flag.
#pragma once

#include <memory>
#include <vector>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/Common/EditorMessages.h"
#include "Montaro/EffectPanels/EffectParameterPage.h"
#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/EffectPanels/SelectEffectDlg.h"
#include "Montaro/EffectPanels/SelectParticleDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/Controls.h"

#define IDD_ZOOMNPAN 148
#define IDC_ZOOM_ADD 6614
#define IDC_ZOOM_NEW 6615
#define IDC_ZOOM_LIST 6616
#define IDC_ZOOM_APPLY_CLIP 6625
#define IDC_ZOOM_APPLY_TIMELINE 6626
#define IDC_ZOOM_SMART 1091
#define IDC_ZOOM_PROPERTIES 1092
#define IDR_EFFECT_MENU 262

class CVideoEffectManager;

class CZoomNPanDlg : public CDialog {
 public:
  explicit CZoomNPanDlg(CWnd* pParent = nullptr);
  ~CZoomNPanDlg() override;

  CButton m_btnAdd;
  CButton m_btnNew;
  CListCtrl m_listEffects;  // one row per entry added with OnAdd (its item data: the entry's serial); hidden
  HWND m_hTimelineWnd = nullptr;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strEffectListPath;  // the project's ".spe" file
  int m_bReload = 0;
  CSelectEffectDlg m_dlgGallery;
  CPoint m_ptLastMouse{-1, -1};
  CPanelMenuButton m_menuButton;
  int m_nMenuButtonWidth = 24;
  int m_nMenuButtonHeight = 24;
  CSelectParticleDlg m_dlgParticle;
  int m_bParamPageShown = 0;
  CImageEffectConfigDlg m_dlgParam;
  CVideoEffectManager* m_pVideoEffects = nullptr;  // the gallery's effects

  // ---- Operations of the page and of the main window's zoom commands ----
  void OnAdd();
  // Deletes row 0 while there are rows; returns the final row count.
  int RemoveAllZoom();
  void RemoveSelectedZoom();
  void OnProperties();
  void OnSmart();
  void OnApplyToTheClip() {}
  void OnApplyToTheTimeline() {}
  // Adds a gallery effect with its id and the name a new entry stores.
  void AddEffectFromGallery(int effectId, const char* name);
  void DeleteEffectRow(int row);
  void EditEffectProperties(int row);

  // Fills the parameter child for the current effect entry.
  void BuildEffectParameterPage();
  // Writes the values the parameter child shows into the entry it was built for, when it is there.
  void StoreShownParameters();
  // After a project was made or opened: the rows and the parameter child of the old project's
  // effects go, and the gallery shows.
  void ShowCurrentProject();
  // The particle picker's chosen-callback: stores the chosen picture and a copy of its name in the
  // block and asks for a timeline redraw.
  static void OnParticleChosen(CSelectParticleDlg* picker);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnPaint();
  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
  afx_msg LRESULT OnPositionChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTimelineItemSelected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEffectPageLayout(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEffectParamApplied(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEffectParamChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The current track's effect list, null when it has none.
  EffectList* CurrentList();
  // The entry a row shows, in whatever list holds it now; null when it is gone.
  EffectEntry* RowEntry(int row, int* listIndex = nullptr, int* entryIndex = nullptr);
  void SetRowTexts(int row, const CString& name, int64_t start, const CString& duration);

  CEffectParameterPage m_paramPage;
  // The particle names this page copied into blocks, and the pictures it registered for them;
  // their tokens are forgotten when the page goes.
  std::vector<std::unique_ptr<CString>> m_particleNames;
  std::vector<const void*> m_registered;
};
