/*
 * Ties ten template buttons to their members through dialog data exchange and leaves OK and Cancel
 * to CDialog; each number has to exist in the IDD_ADDAUDIODLG template for DDX_Control to attach
 * its button.
 */
#include "Montaro/PanelDialogs/AddAudioDlg.h"

#include "platform/mfc/CDataExchange.h"

CAddAudioDlg::CAddAudioDlg(CWnd* pParent) : CDialog(IDD_ADDAUDIODLG, pParent) {}

void CAddAudioDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 6548, m_btn6548);
  DDX_Control(pDX, 6549, m_btn6549);
  DDX_Control(pDX, 6550, m_btn6550);
  DDX_Control(pDX, 6551, m_btn6551);
  DDX_Control(pDX, 6552, m_btn6552);
  DDX_Control(pDX, 6553, m_btn6553);
  DDX_Control(pDX, 6554, m_btn6554);
  DDX_Control(pDX, 6555, m_btn6555);
  DDX_Control(pDX, 6556, m_btn6556);
  DDX_Control(pDX, 6557, m_btn6557);
}

void CAddAudioDlg::OnOK() { CDialog::OnOK(); }

void CAddAudioDlg::OnCancel() { CDialog::OnCancel(); }
