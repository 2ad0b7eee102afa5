// COutput_UploadDlg: the wizard page of the upload kind: the account, password, category, title,
// description and tags of the video and three sharing choices. The wizard's Next step copies them
// into the output settings.
#pragma once

#include "Montaro/Output/OutputIds.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/HulTimeline/OutputSettings.h"
#include "platform/mfc/Controls.h"

class COutput_UploadDlg : public CBaseSkinDlg {
 public:
  explicit COutput_UploadDlg(CWnd* pParent = nullptr);

  CString m_strAccount;
  CString m_strPassword;
  CComboBox m_cmbCategory;
  CString m_strTitle;
  CString m_strDescription;
  CString m_strTags;
  BOOL m_bPersonal = FALSE;
  BOOL m_bTwitter = FALSE;
  BOOL m_bFacebook = FALSE;

  void OnOK() override {}
  void OnCancel() override {}
  // The Next step for the upload kind: takes the page's values and writes them into the record.
  void WriteSettings(OutputSettings* settings);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
