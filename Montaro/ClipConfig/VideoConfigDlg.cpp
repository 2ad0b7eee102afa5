#include "Montaro/ClipConfig/VideoConfigDlg.h"

#include "Montaro/ClipConfig/OverlayPages.h"
#include "Montaro/ClipConfig/PageLayout.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CVideoConfigDlg, CBaseSkinDlg)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_NCHITTEST()
ON_MESSAGE(UM_CANVAS_OBJECT_CHANGED, OnCanvasObjectChanged)
ON_MESSAGE(UM_EFFECT_PARAM_CHANGED, OnEffectParamChanged)
END_MESSAGE_MAP()

CVideoConfigDlg::CVideoConfigDlg(CWnd* pParent) : CBaseSkinDlg(IDD_VIDEOCONFIGDLG, pParent), m_dlgCrop(this) {}

CVideoConfigDlg::~CVideoConfigDlg() = default;

void CVideoConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOk);
}

EffectParamChildItems CVideoConfigDlg::FrameSliderItems(ClipVideoConfig* config) {
  EffectParamChildItems items;
  struct Row {
    const char* label;
    int32_t ClipVideoConfig::*field;
    int minimum, maximum;
  } rows[6] = {{"Rotate", &ClipVideoConfig::rotation, 0, 360},        {"Flip", &ClipVideoConfig::flip, 0, 2},
               {"Contrast", &ClipVideoConfig::contrast, -100, 100},  {"Saturation", &ClipVideoConfig::saturation, -100, 100},
               {"Brightness", &ClipVideoConfig::brightness, -100, 100}, {"Hues", &ClipVideoConfig::hue, -100, 100}};
  for (const Row& r : rows) {
    EffectParamSlider s;
    s.label = r.label;
    s.value = config ? &(config->*r.field) : nullptr;
    s.minimum = r.minimum;
    s.maximum = r.maximum;
    items.sliders.push_back(s);
  }
  items.labelWidth = 80;
  return items;
}

BOOL CVideoConfigDlg::OnInitDialog() {
  m_strTitle.LoadString(184);
  CBaseSkinDlg::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  m_rcTabStrip = CRect(client.left, m_rcTitle.bottom + 5, client.right, m_rcTitle.bottom + 35);
  m_rcPageArea = CRect(client.left, m_rcTabStrip.bottom, client.right, m_rcBottomBand.top - 2);

  if (m_pProjManager) {
    int clip = 0;
    m_pFrameMain = m_pProjManager->GetClipFrameAtTime(0, &clip, nullptr, m_pProjManager->position, nullptr, TRUE);
    clip = 0;
    m_pFrameClip = m_pProjManager->GetClipFrameAtTime(m_pProjManager->currentTrack, &clip, nullptr, m_pProjManager->position,
                                                      nullptr, TRUE);
  }

  m_arrPages.RemoveAll();
  m_arrPageNames.RemoveAll();
  if (m_pVideoConfig) {
    const int left = m_rcPageArea.left + 10;
    m_rcFrameParams = CRect(left, m_rcPageArea.top, left + (m_rcPageArea.Width() - 10) / 2, m_rcPageArea.bottom);
    EffectParamChildItems items = FrameSliderItems(m_pVideoConfig);
    m_dlgFrameParams = MakeEffectParamChild(this, items);
    if (m_dlgFrameParams) {
      m_dlgFrameParams->ShowWindow(SW_SHOW);
      m_dlgFrameParams->MoveWindow(&m_rcFrameParams);
    }
    StoredRectF& crop = m_pVideoConfig->crop;
    if (crop.Width == 0 || crop.Height == 0) crop = StoredRectF{0, 0, 100, 100};
    m_dlgCrop.m_arrRects.RemoveAll();
    m_dlgCrop.m_arrRects.Add(&crop);
    m_dlgCrop.m_pPicture = m_pFrameClip.get();
    m_dlgCrop.Create(IDD_CROPIMAGECONFIGDLG, this);
    m_dlgCrop.ShowWindow(SW_SHOW);
    m_dlgCrop.MoveWindow(CRect(m_rcFrameParams.right, m_rcPageArea.top, m_rcPageArea.right, m_rcPageArea.bottom));
    ::SetWindowPos(m_dlgCrop.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_arrPages.Add(m_dlgFrameParams.get());
    CString name;
    name.LoadString(141);
    m_arrPageNames.Add(name);
    m_saveVideoConfig = *m_pVideoConfig;
  }

  m_arrTabRects.RemoveAll();
  for (INT_PTR i = 0; i < m_arrPageNames.GetSize(); ++i) {
    const int x = m_rcTabStrip.left + 5 + 101 * static_cast<int>(i);
    m_arrTabRects.Add(CRect(x, m_rcTabStrip.top, x + 100, m_rcTabStrip.bottom));
  }
  for (int id : {IDOK, IDCANCEL}) MoveControlTop(this, id, m_rcPageArea.bottom + 2);
  ShowPages();
  return TRUE;
}

void CVideoConfigDlg::ShowPages() {
  ShowOnlyPage(m_arrPages, m_nCurPage);
  // The crop canvas stays shown; it takes the mouse only on the "Video Frame" page.
  if (m_dlgCrop.GetSafeHwnd()) {
    m_dlgCrop.ShowWindow(SW_SHOW);
    m_dlgCrop.EnableWindow(m_nCurPage == 0 ? TRUE : FALSE);
  }
}

void CVideoConfigDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  for (INT_PTR i = 0; i < m_arrTabRects.GetSize(); ++i) {
    if (!m_arrTabRects[i].PtInRect(point) || i == m_nCurPage) continue;
    m_nCurPage = static_cast<int>(i);
    InvalidateRect(&m_rcTabStrip, FALSE);
    ShowPages();
    break;
  }
  CBaseSkinDlg::OnLButtonDown(nFlags, point);
}

LRESULT CVideoConfigDlg::OnNcHitTest(CPoint point) { return CBaseSkinDlg::OnNcHitTest(point); }

void CVideoConfigDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  for (INT_PTR i = 0; i < m_arrTabRects.GetSize() && i < m_arrPageNames.GetSize(); ++i)
    PaintSettingsTab(&dc, m_arrTabRects[i], i == m_nCurPage, m_arrPageNames[i]);
}

LRESULT CVideoConfigDlg::OnCanvasObjectChanged(WPARAM, LPARAM) {
  if (m_pProjManager) m_pProjManager->NotifyPositionChanged();
  return 1;
}

LRESULT CVideoConfigDlg::OnEffectParamChanged(WPARAM wParam, LPARAM) {
  if (wParam == UM_EFFECT_PARAM_APPLIED && m_pProjManager) m_pProjManager->NotifyPositionChanged();
  return 1;
}

void CVideoConfigDlg::OnOK() {
  if (m_pProjManager) m_pProjManager->SaveProject();
  m_dlgCrop.m_pPicture = nullptr;
  m_pFrameMain.reset();
  m_pFrameClip.reset();
  EndDialog(IDOK);
}

void CVideoConfigDlg::OnCancel() {
  if (m_pVideoConfig) *m_pVideoConfig = m_saveVideoConfig;
  m_dlgCrop.m_pPicture = nullptr;
  m_pFrameMain.reset();
  m_pFrameClip.reset();
  EndDialog(IDCANCEL);
}
