/*
 * Attaches eight template buttons to their members and carries the text of control 6634 through
 * m_strTime, which UpdateData(FALSE) shows and UpdateData(TRUE) reads back; OK and Cancel are left
 * to CDialog.
 */
#include "Montaro/PanelDialogs/AddBackMusicDlg.h"

#include "platform/mfc/CDataExchange.h"

CAddBackMusicDlg::CAddBackMusicDlg(CWnd* pParent) : CDialog(IDD_ADDBACKMUSICDLG, pParent) {}

void CAddBackMusicDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 6627, m_btn6627);
  DDX_Control(pDX, 6628, m_btn6628);
  DDX_Control(pDX, 6629, m_btn6629);
  DDX_Control(pDX, 6630, m_btn6630);
  DDX_Control(pDX, 6631, m_btn6631);
  DDX_Control(pDX, 6632, m_btn6632);
  DDX_Control(pDX, 6633, m_btn6633);
  DDX_Text(pDX, 6634, m_strTime);
  DDX_Control(pDX, 6635, m_btn6635);
}

void CAddBackMusicDlg::OnOK() { CDialog::OnOK(); }

void CAddBackMusicDlg::OnCancel() { CDialog::OnCancel(); }
