/*
 * Moves the upload page's values from the controls into members by data exchange, then copies them
 * into an OutputSettings record; the category is read straight from its combo box.
 */
#include "Montaro/Output/Output_UploadDlg.h"

#include "Montaro/Output/OutputSettings.h"
#include "platform/mfc/CDataExchange.h"

COutput_UploadDlg::COutput_UploadDlg(CWnd* pParent) : CBaseSkinDlg(IDD_OUTPUT_UPLOAD, pParent) { m_bNoCaption = TRUE; }

void COutput_UploadDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_UPLOAD_ACCOUNT, m_strAccount);
  DDX_Text(pDX, IDC_UPLOAD_PASSWORD, m_strPassword);
  DDX_Control(pDX, IDC_UPLOAD_CATEGORY, m_cmbCategory);
  DDX_Text(pDX, IDC_UPLOAD_TITLE, m_strTitle);
  DDX_Text(pDX, IDC_UPLOAD_DESCRIPTION, m_strDescription);
  DDX_Text(pDX, IDC_UPLOAD_TAGS, m_strTags);
  DDX_Check(pDX, IDC_UPLOAD_PERSONAL, m_bPersonal);
  DDX_Check(pDX, IDC_UPLOAD_TWITTER, m_bTwitter);
  DDX_Check(pDX, IDC_UPLOAD_FACEBOOK, m_bFacebook);
}

void COutput_UploadDlg::WriteSettings(OutputSettings* s) {
  if (!s) return;
  // UpdateData needs a window; without one the members are written as they stand.
  if (m_hWnd) UpdateData(TRUE);
  CopyOutputText(s->account, m_strAccount);
  CopyOutputText(s->password, m_strPassword);
  CString category;
  if (m_cmbCategory.m_hWnd) {
    const int sel = m_cmbCategory.GetCurSel();
    // With nothing selected GetCurSel gives -1, so the category stays an empty string and that is
    // what gets written.
    if (sel >= 0) m_cmbCategory.GetLBText(sel, category);
  }
  CopyOutputText(s->category, category);
  CopyOutputText(s->title, m_strTitle);
  SetOutputText(&s->description, m_strDescription);
  SetOutputText(&s->tags, m_strTags);
  s->makePersonal = m_bPersonal;
  s->shareTwitter = m_bTwitter;
  s->shareFacebook = m_bFacebook;
}
