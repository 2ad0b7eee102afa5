/*
 * Exchanges a name, a start time and an end time with the controls as unparsed text, attaches two
 * buttons, and leaves closing to the base class.
 */
#include "Montaro/PanelDialogs/PIPEditDlg.h"

#include "platform/mfc/CDataExchange.h"

CPIPEditDlg::CPIPEditDlg(CWnd* pParent) : CDialog(IDD_PIPEDITDLG, pParent) {}

void CPIPEditDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, 6650, m_strName);
  DDX_Text(pDX, 6651, m_strStartTime);
  DDX_Text(pDX, 6652, m_strEndTime);
  DDX_Control(pDX, 6653, m_btnOk);
  DDX_Control(pDX, 6654, m_btnCancel);
}

void CPIPEditDlg::OnOK() { CDialog::OnOK(); }

void CPIPEditDlg::OnCancel() { CDialog::OnCancel(); }
