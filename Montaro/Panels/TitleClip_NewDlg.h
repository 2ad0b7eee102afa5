// CTitleClip_NewDlg: the new-title page of the task panel host: a 3 x 3 grid of the caption
// animation presets over the page. The host constructs it as a member and never creates its
// window; an opener would set the project manager and the presets before creating it.
#pragma once

#include "Montaro/Panels/SelectDlg.h"
#include "platform/mfc/CDialog.h"

class CQorProjManager;
class CMotionManager;

#define IDD_TITLECLIP_NEW 295

class CTitleClip_NewDlg : public CDialog {
 public:
  explicit CTitleClip_NewDlg(CWnd* pParent = nullptr);
  ~CTitleClip_NewDlg() override = default;

  CString m_strTexts[4];  // four texts nobody sets
  CSelectDlg m_grid;
  CQorProjManager* m_pProjManager = nullptr;
  CMotionManager* m_pAnimationPresets = nullptr;  // the caption animation presets

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CPtrArray m_arrLabelLists;  // element 0: the presets' names
};
