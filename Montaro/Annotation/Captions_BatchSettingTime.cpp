/*
 * Collects the choices for a batch retiming and leaves them in members; CCaptionsDlg::BatchSetTime
 * reads them after IDOK and does the actual work. Combo indexes and texts go through
 * DoDataExchange, but the mode comes from radio buttons that OnOK reads itself.
 */
#include "Montaro/Annotation/Captions_BatchSettingTime.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/Annotation/CaptionsDlg.h"
#include "platform/mfc/CDataExchange.h"

CCaptions_BatchSettingTime::CCaptions_BatchSettingTime(CCaptionsDlg* pCaptions, CWnd* pParent)
    : CBaseSkinDlg(IDD_CAPTIONS_BATCH_TIME, pParent), m_pCaptions(pCaptions) {}

void CCaptions_BatchSettingTime::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_CBIndex(pDX, IDC_BATCH_START_CAPTION, m_nStartCaption);
  DDX_CBIndex(pDX, IDC_BATCH_START_TIME, m_nStartTime);
  DDX_Text(pDX, IDC_BATCH_STEP, m_strStep);
  DDX_CBIndex(pDX, IDC_BATCH_END_CAPTION, m_nEndCaption);
  DDX_Text(pDX, IDC_BATCH_END_TIME, m_strEndTime);
}

BOOL CCaptions_BatchSettingTime::OnInitDialog() {
  m_strTitle = LoadStringText(161);
  CBaseSkinDlg::OnInitDialog();
  // The end captions are the texts of the panel's caption column, one entry per row.
  if (m_pCaptions && m_pCaptions->m_list.GetSafeHwnd()) {
    for (int i = 0; i < m_pCaptions->m_list.GetItemCount(); ++i)
      SendDlgItemMessage(IDC_BATCH_END_CAPTION, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(m_pCaptions->m_list.GetItemText(i, 2).GetString()));
  }
  // The combo is filled only after the base call, whose data exchange ran while it was empty. The
  // later UpdateData(FALSE) applies m_nEndCaption again, now that there are entries to select.
  if (SendDlgItemMessage(IDC_BATCH_END_CAPTION, CB_GETCOUNT) > 0)
    SendDlgItemMessage(IDC_BATCH_END_CAPTION, CB_SETCURSEL, 0);
  // The radio IDs are not consecutive (1107, 1108 and 1023), so the range covers the first button
  // only.
  CheckRadioButton(IDC_BATCH_MODE_ORDER, IDC_BATCH_MODE_ORDER, IDC_BATCH_MODE_ORDER);
  UpdateData(FALSE);
  return TRUE;
}

void CCaptions_BatchSettingTime::OnOK() {
  UpdateData(TRUE);
  // If no button is checked, m_nMode keeps its previous value.
  if (IsDlgButtonChecked(IDC_BATCH_MODE_ORDER))
    m_nMode = 0;
  else if (IsDlgButtonChecked(IDC_BATCH_MODE_INCREASE))
    m_nMode = 1;
  else if (IsDlgButtonChecked(IDC_BATCH_MODE_DECREASE))
    m_nMode = 2;
  CDialog::OnOK();
}
