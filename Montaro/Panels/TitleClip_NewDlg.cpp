/*
 * Fills a child selection grid with the preset names and pictures and keeps it stretched over the
 * page. OnInitDialog hands the grid its dimensions, data and colours before creating its window;
 * without a project manager it creates no grid and the page shows just its background.
 */
#include "Montaro/Panels/TitleClip_NewDlg.h"

#include "Montaro/Compose/MotionManager.h"
#include "Montaro/Panels/PanelApp.h"
#include "platform/mfc/CDC.h"

BEGIN_MESSAGE_MAP(CTitleClip_NewDlg, CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CTitleClip_NewDlg::CTitleClip_NewDlg(CWnd* pParent) : CDialog(IDD_TITLECLIP_NEW, pParent) {}

void CTitleClip_NewDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CTitleClip_NewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_pProjManager) return TRUE;
  m_grid.m_nCols = 3;
  m_grid.m_nRows = 3;
  if (m_pAnimationPresets) {
    m_arrLabelLists.RemoveAll();
    // The grid is given pointers, not copies, so the presets have to outlive it.
    m_arrLabelLists.Add(&m_pAnimationPresets->names);
    m_grid.m_pLabels = &m_arrLabelLists;
    m_grid.m_pImages = &m_pAnimationPresets->pictures;
  }
  m_grid.m_pCallbackData = this;
  if (CQorEditorApp* app = PanelApp()) {
    m_grid.m_clrBackTop = app->m_clrClipListLight;
    m_grid.m_clrBackBottom = app->m_clrClipListDark;
  }
  m_grid.Create(IDD_SELECTDLG, this);
  m_grid.ShowWindow(SW_SHOW);
  return TRUE;
}

void CTitleClip_NewDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // A size message can arrive before OnInitDialog has created the grid, hence the handle test.
  if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(0, 0, cx, cy);
}

void CTitleClip_NewDlg::OnPaint() {
  CPaintDC dc(this);
  if (CQorEditorApp* app = PanelApp()) app->FillPanelBackground(this, &dc);
}
