// CCallout_FlashHotspotDlg: the action of a callout's clickable hot spot: continue, go to a frame,
// go to a label or open a link, with "pause at the end" and "open in a new browser". It only
// records the choice; the property dialog owns it and the callouts panel copies the values into
// the callout record.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_CALLOUT_HOTSPOT 146
#define IDC_HOT_PAUSE_AT_END 1085
#define IDC_HOT_NEW_BROWSER 1086
#define IDC_HOT_CONTINUE 6605
#define IDC_HOT_GOTO_FRAME 1087
#define IDC_HOT_GOTO_LABEL 6606
#define IDC_HOT_OPEN_LINK 6607
#define IDC_HOT_FRAME 6608
#define IDC_HOT_LABEL 6609
#define IDC_HOT_LINK 6610

class CCallout_FlashHotspotDlg : public CBaseSkinDlg {
 public:
  explicit CCallout_FlashHotspotDlg(CWnd* pParent = nullptr);
  ~CCallout_FlashHotspotDlg() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  int m_bPauseAtEnd = 0;
  int m_bOpenInNewBrowser = 0;
  CString m_strLink;
  CString m_strFrame;
  int m_nLabelIndex = 0;
  int8_t m_nAction = 0;  // 0 continue, 1 go to frame, 2 go to label, 3 open link
  CString m_strTarget;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};
