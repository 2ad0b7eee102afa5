/*
 * Ties the audio edit dialog's controls to its members by fixed ids. The same DoDataExchange
 * serves both directions: UpdateData(FALSE) fills the checks and texts from the members,
 * UpdateData(TRUE) reads them back. The sensitivities travel as plain text, and OK and Cancel keep
 * the base behaviour.
 */
#include "Montaro/PanelDialogs/AudioEditDlg.h"

#include "platform/mfc/CDataExchange.h"

CAudioEditDlg::CAudioEditDlg(CWnd* pParent) : CDialog(IDD_AUDIOEDITDLG, pParent) {}

void CAudioEditDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 6520, m_btnPlayOld);
  DDX_Control(pDX, 6521, m_btnPlayNew);
  DDX_Check(pDX, 6522, m_bRemoveNoise);
  DDX_Check(pDX, 6524, m_bRemoveClipAudio);
  DDX_Check(pDX, 6525, m_bRemoveClicking);
  DDX_Check(pDX, 6527, m_bOptimize);
  DDX_Text(pDX, 6523, m_strSensitivity1);
  DDX_Text(pDX, 6526, m_strSensitivity2);
  DDX_Control(pDX, 6528, m_btn6528);
  DDX_Control(pDX, 6529, m_btn6529);
  DDX_Control(pDX, 6530, m_btn6530);
  DDX_Control(pDX, 6531, m_btn6531);
  DDX_Control(pDX, 6532, m_btn6532);
  DDX_Control(pDX, 6533, m_btn6533);
  DDX_Control(pDX, 6534, m_btn6534);
}

void CAudioEditDlg::OnOK() { CDialog::OnOK(); }

void CAudioEditDlg::OnCancel() { CDialog::OnCancel(); }
