/*
 * Puts a grid picker into a skinned modal dialog. Lists and start index go into the embedded
 * picker before it is created, and the index comes back only in OnOK, so Cancel leaves the
 * caller's value alone.
 */
#include "Montaro/EffectPanels/SelectParticleDlg.h"

#include "platform/mfc/CDataExchange.h"

CSelectParticleDlg::CSelectParticleDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SELECT_PARTICLE, pParent) {}

Gdiplus::Image* CSelectParticleDlg::SelectedImage() const {
  if (!m_pImages || m_nSelected < 0 || m_nSelected >= m_pImages->GetSize()) return nullptr;
  return static_cast<Gdiplus::Image*>(m_pImages->GetAt(m_nSelected));
}

void CSelectParticleDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOK);
}

BOOL CSelectParticleDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  m_selectDlg.m_pLabels = m_pNameLists;
  m_selectDlg.m_pImages = m_pImages;
  m_selectDlg.m_nSelected = m_nSelected;
  m_selectDlg.m_clrCell = Gdiplus::Color(255, 120, 135, 120);
  m_selectDlg.m_nImageWidth = 30;
  m_selectDlg.m_nImageHeight = 30;
  m_selectDlg.Create(IDD_SELECTDLG, this);
  m_selectDlg.ShowWindow(SW_SHOW);
  CRect client, ok;
  GetClientRect(&client);
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDOK), &ok);
  ScreenToClient(&ok);
  // Fills the space between the title bar and 5 pixels above the Ok button: a title ending at 30
  // and a button starting at 300 give a height of 265.
  m_selectDlg.MoveWindow(client.left, m_rcTitle.bottom, client.Width(), ok.top - 5 - m_rcTitle.bottom);
  return TRUE;
}

void CSelectParticleDlg::OnOK() {
  m_nSelected = m_selectDlg.m_nSelected;
  CDialog::OnOK();
}
