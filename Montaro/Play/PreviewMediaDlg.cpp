#include "Montaro/Play/PreviewMediaDlg.h"

BEGIN_MESSAGE_MAP(CPreviewMediaDlg, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CPreviewMediaDlg::CPreviewMediaDlg(CWnd* pParent) : CDialog(IDD_PREVIEWMEDIA, pParent), m_wndPlay(nullptr) {}

CPreviewMediaDlg::~CPreviewMediaDlg() {
  // The play ends before the manager and the window it draws into go.
  m_projPlayer.Stop();
  if (m_wndPlay.m_hWnd && ::IsWindow(m_wndPlay.m_hWnd)) m_wndPlay.DestroyWindow();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CPreviewMediaDlg::ResetPreviewState() {
  m_nStateA = 0;
  m_nStateB = 0;
  return TRUE;
}

BOOL CPreviewMediaDlg::ShowPreview() {
  ShowWindow(SW_SHOW);
  m_wndPlay.m_strProgramFolder = m_strProgramFolder;
  m_wndPlay.m_strTempFolder = m_strTempFolder;
  // A play of the previous preview ends before its project is replaced.
  m_projPlayer.Stop();
  m_projManager.NewProjectFromFile(m_strFile);
  m_wndPlay.m_pProjManager = &m_projManager;
  m_wndPlay.m_pProjPlayer = &m_projPlayer;
  // The play window follows the popup's own manager: its seek bar, time read-out and end-of-play
  // reset move with the preview.
  if (m_wndPlay.m_hWnd) {
    m_projManager.RemoveNotifyWindow(m_wndPlay.m_hWnd);
    m_projManager.AddNotifyWindow(m_wndPlay.m_hWnd);
  }
  m_wndPlay.PlayFile(CString());
  return TRUE;
}

void CPreviewMediaDlg::OnCancel() {
  m_projPlayer.Stop();
  CDialog::OnCancel();
}

void CPreviewMediaDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  if (!m_wndPlay.m_hWnd) {
    m_wndPlay.m_strProgramFolder = m_strProgramFolder;
    m_wndPlay.m_strHelperFolder = m_strProgramFolder;
    m_wndPlay.Create(IDD_PLAYWIN, this);
    m_wndPlay.ShowWindow(SW_SHOW);
  }
  if (m_wndPlay.m_hWnd) m_wndPlay.MoveWindow(&client, TRUE);
}
