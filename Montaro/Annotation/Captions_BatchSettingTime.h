// CCaptions_BatchSettingTime: the choices of a batch retiming of captions: where it starts (the
// first or the selected caption), which time it starts from (the caption's own or the timeline
// position), the mode (increase in order from the start time, increase or decrease the old
// times), the step in seconds, and where it ends (an end caption, an end time).
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_CAPTIONS_BATCH_TIME 210
#define IDC_BATCH_START_CAPTION 1106
#define IDC_BATCH_START_TIME 1047
#define IDC_BATCH_MODE_ORDER 1107
#define IDC_BATCH_MODE_INCREASE 1108
#define IDC_BATCH_MODE_DECREASE 1023
#define IDC_BATCH_STEP 1109
#define IDC_BATCH_END_CAPTION 1110
#define IDC_BATCH_END_TIME 1111

class CCaptionsDlg;

class CCaptions_BatchSettingTime : public CBaseSkinDlg {
 public:
  explicit CCaptions_BatchSettingTime(CCaptionsDlg* pCaptions, CWnd* pParent = nullptr);
  ~CCaptions_BatchSettingTime() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  int m_nStartCaption = 0;  // 0 the first caption, 1 the selected caption
  int m_nStartTime = 0;     // 0 the caption's start time, 1 the timeline position
  int m_nMode = 0;          // 0 in order from the start time, 1 increase, 2 decrease the old times
  CString m_strStep = "0.01";
  int m_nEndCaption = 0;
  CString m_strEndTime;
  CCaptionsDlg* m_pCaptions;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { CDialog::OnCancel(); }
};
