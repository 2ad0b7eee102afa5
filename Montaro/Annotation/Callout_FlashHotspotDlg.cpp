/*
 * Reduces a choice among four radio buttons to an action number and one target string. The data
 * exchange fills the separate inputs, and OnOK then copies the one that belongs to the checked
 * button into m_strTarget.
 */
#include "Montaro/Annotation/Callout_FlashHotspotDlg.h"

#include <string>
#include "Montaro/Annotation/AnnotationShared.h"

#include "platform/mfc/CDataExchange.h"

CCallout_FlashHotspotDlg::CCallout_FlashHotspotDlg(CWnd* pParent) : CBaseSkinDlg(IDD_CALLOUT_HOTSPOT, pParent) {}

void CCallout_FlashHotspotDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Check(pDX, IDC_HOT_PAUSE_AT_END, m_bPauseAtEnd);
  DDX_Check(pDX, IDC_HOT_NEW_BROWSER, m_bOpenInNewBrowser);
  DDX_Text(pDX, IDC_HOT_LINK, m_strLink);
  DDX_Text(pDX, IDC_HOT_FRAME, m_strFrame);
  DDX_CBIndex(pDX, IDC_HOT_LABEL, m_nLabelIndex);
}

BOOL CCallout_FlashHotspotDlg::OnInitDialog() {
  m_strTitle = LoadStringText(159);
  CBaseSkinDlg::OnInitDialog();
  return TRUE;
}

void CCallout_FlashHotspotDlg::OnOK() {
  // The inputs must be in their members before the branches below read them.
  UpdateData(TRUE);
  if (IsDlgButtonChecked(IDC_HOT_CONTINUE)) {
    m_nAction = 0;
  } else if (IsDlgButtonChecked(IDC_HOT_GOTO_FRAME)) {
    m_nAction = 1;
    m_strTarget = m_strFrame;
  } else if (IsDlgButtonChecked(IDC_HOT_GOTO_LABEL)) {
    m_nAction = 2;
    CString label;
    CWnd* combo = GetDlgItem(IDC_HOT_LABEL);
    // The index is -1 when the combo box has no selection; the range check then leaves the label
    // empty.
    if (combo && m_nLabelIndex >= 0 && m_nLabelIndex < static_cast<int>(combo->SendMessage(CB_GETCOUNT))) {
      const int length = static_cast<int>(combo->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(m_nLabelIndex)));
      if (length > 0) {
        // CB_GETLBTEXTLEN does not count the ending zero, so a label of 5 characters needs a
        // buffer of 6.
        std::string buffer(static_cast<size_t>(length) + 1, '\0');
        combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(m_nLabelIndex), reinterpret_cast<LPARAM>(buffer.data()));
        label = buffer.c_str();
      }
    }
    m_strTarget = label;
  } else if (IsDlgButtonChecked(IDC_HOT_OPEN_LINK)) {
    m_nAction = 3;
    m_strTarget = m_strLink;
  }
  CDialog::OnOK();
}

void CCallout_FlashHotspotDlg::OnCancel() { CDialog::OnCancel(); }
