// CSpecialEffectPropertyDlg: edits one special-effect entry: its display name, its frame, its
// duration and its type from "SPET.dat" in the program folder; the zoom type (0) adds a page with
// the zoom rate and tilt.
#pragma once

#include <memory>

#include "Montaro/EffectPanels/ZoomNPan_PropertyDlg.h"
#include "ReUse/HulTimeline/EffectList.h"
#include "platform/base/Collections.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/Controls.h"

#define IDD_SPECIAL_EFFECT_PROPERTY 256
#define IDC_EFFECT_NAME 1168
#define IDC_EFFECT_TYPE 1169
#define IDC_EFFECT_X 1170
#define IDC_EFFECT_Y 1171
#define IDC_EFFECT_WIDTH 1172
#define IDC_EFFECT_HEIGHT 1173
#define IDC_EFFECT_DURATION_SLIDER 1174
#define IDC_EFFECT_DURATION 1175
#define IDC_EFFECT_KEEP_ASPECT 6623

// The zoom type's parameter block: 8 bytes, the rate at +0 and the tilt (float) at +4.
constexpr int kZoomParamSize = 8;

class CSpecialEffectPropertyDlg : public CDialog {
 public:
  explicit CSpecialEffectPropertyDlg(CWnd* pParent = nullptr);
  ~CSpecialEffectPropertyDlg() override;

  CSliderCtrl m_sliderDuration;
  CComboBox m_comboType;
  CString m_strName = "SpecialEffect";
  int m_nWidth = 100;
  int m_nHeight = 100;
  int m_nX = 0;
  int m_nY = 0;
  BOOL m_bKeepAspect = FALSE;
  int m_nTypeIndex = 0;
  CString m_strDuration = "3";
  CZoomNPan_PropertyDlg* m_pTypePage = nullptr;
  int m_nStartTypeIndex = 0;
  CStringArray m_arrTypeLines;
  EffectEntry* m_pEntry = nullptr;
  CString m_strProgramFolder;  // where "SPET.dat" lies; the application's program folder by default

  void ApplyToEntry();
  void LayoutTypePage();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelEndOkType();
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<EffectEntry> m_ownEntry;  // made by ApplyToEntry when no entry was given
};
