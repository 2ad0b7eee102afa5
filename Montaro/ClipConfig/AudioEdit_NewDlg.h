// CAudioEdit_NewDlg: sets the volume, speed, fade-in and fade-out of one audio clip. The timeline
// window hands it the clip's ClipAudioSettings block; four labelled sliders write straight into
// the block, and "Cancel" puts the block back as it was when the dialog opened.
#pragma once

#include <memory>

#include "Montaro/ClipConfig/EffectParamSeam.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/HulTimeline/ProjectRecords.h"

#define IDD_AUDIOEDIT_NEWDLG 285
#define IDC_AUDIOEDIT_OK 1190
#define IDC_AUDIOEDIT_CANCEL 1189

class CAudioEdit_NewDlg : public CBaseSkinDlg {
 public:
  explicit CAudioEdit_NewDlg(CWnd* pParent = nullptr);
  ~CAudioEdit_NewDlg() override;

  CxSkinButton_Montaro m_btnOk;
  CxSkinButton_Montaro m_btnCancel;
  ClipAudioSettings* m_pAudioSettings = nullptr;  // opener: the clip's block
  ClipAudioSettings m_saveAudioSettings{};        // the block as it was at opening
  std::unique_ptr<CWnd> m_dlgParams;              // the four sliders (none without the child)
  CRect m_rcParams;

  BOOL OnInitDialog() override;

  // The four sliders: label string, field and range.
  static EffectParamChildItems SliderItems(ClipAudioSettings* settings);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnBnClickedOk();
  afx_msg void OnBnClickedCancel();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
};
