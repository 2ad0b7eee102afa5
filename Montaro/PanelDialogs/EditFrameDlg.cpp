/*
 * Attaches four button members to their template controls during data exchange, and leaves OK and
 * Cancel to the base class.
 */
#include "Montaro/PanelDialogs/EditFrameDlg.h"

#include "platform/mfc/CDataExchange.h"

CEditFrameDlg::CEditFrameDlg(CWnd* pParent) : CDialog(IDD_EDITFRAMEDLG, pParent) {}

void CEditFrameDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 6538, m_btnAdd);
  DDX_Control(pDX, 6639, m_btnReplace);
  DDX_Control(pDX, 6640, m_btnEdit);
  DDX_Control(pDX, 6641, m_btnDel);
}

void CEditFrameDlg::OnOK() { CDialog::OnOK(); }

void CEditFrameDlg::OnCancel() { CDialog::OnCancel(); }
