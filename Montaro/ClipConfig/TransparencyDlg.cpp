/*
 * Edits one percentage with a slider and shows its effect on a sample. The slider's notification
 * pulls the position into m_nTransparency and invalidates the preview square, and OnPaint then
 * derives the inner square's opacity from that member. Dragging changes the member at once, so it
 * keeps the last dragged value even after Cancel.
 */
#include "Montaro/ClipConfig/TransparencyDlg.h"

#include "ReUse/SystemInfo.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CTransparencyDlg, CBaseSkinDlg)
ON_MESSAGE(UM_SLIDER_POS_CHANGED, OnSliderPosChanged)
END_MESSAGE_MAP()

CTransparencyDlg::CTransparencyDlg(CWnd* pParent) : CBaseSkinDlg(IDD_TRANSPARENCYDLG, pParent) {}

CTransparencyDlg::~CTransparencyDlg() = default;

void CTransparencyDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_TRANSPARENCY_SLIDER, m_sldTransparency);
  DDX_Slider(pDX, IDC_TRANSPARENCY_SLIDER, m_nTransparency);
}

BOOL CTransparencyDlg::OnInitDialog() {
  m_strTitle.LoadString(233);
  CBaseSkinDlg::OnInitDialog();
  m_pThumbItem = std::make_unique<CBitItem>(131, 6, 12, 0);
  m_pChannelItem = std::make_unique<CBitItem>(132, 0, 0, 0);
  m_pChannelFillItem = std::make_unique<CBitItem>(133, 0, 0, 0);
  m_sldTransparency.SetCursor(CSystemInfo::LoadHandCursor());
  // The slider gets raw pointers, while the dialog's unique_ptr members keep the items.
  m_sldTransparency.SetThumbItem(m_pThumbItem.get());
  m_sldTransparency.SetChannelItems(m_pChannelItem.get(), m_pChannelFillItem.get());
  m_sldTransparency.SetNotifyId(IDC_TRANSPARENCY_SLIDER);
  m_sldTransparency.SetThumbOffset(3);
  m_sldTransparency.SetRange(0, 100, FALSE);
  m_sldTransparency.SetLineSize(0);
  m_sldTransparency.SetPosNotify(m_nTransparency);
  UpdateData(FALSE);
  return TRUE;
}

CRect CTransparencyDlg::PreviewRect() {
  CRect s;
  m_sldTransparency.GetWindowRect(&s);
  ScreenToClient(&s);
  return CRect(s.left, s.top + 15, s.left + 100, s.top + 115);
}

void CTransparencyDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  const CRect r = PreviewRect();
  Gdiplus::Graphics g(dc.GetSafeHdc());
  Gdiplus::SolidBrush outer(Gdiplus::Color(255, 165, 74, 255));
  g.FillRectangle(&outer, r.left, r.top, 100, 100);
  // Percent transparency becomes GDI+ opacity: 0 gives 255, 25 gives 75 * 255 / 100 = 191, and 100
  // gives 0, which leaves just the outer square's colour.
  const int alpha = (100 - m_nTransparency) * 255 / 100;
  Gdiplus::SolidBrush inner(Gdiplus::Color(static_cast<BYTE>(alpha), 104, 251, 79));
  g.FillRectangle(&inner, r.left + 25, r.top + 25, 50, 50);
}

LRESULT CTransparencyDlg::OnSliderPosChanged(WPARAM, LPARAM) {
  // The member must be current before the repaint, because OnPaint reads it and not the slider.
  UpdateData(TRUE);
  const CRect r = PreviewRect();
  InvalidateRect(&r, FALSE);
  return 0;
}

void CTransparencyDlg::OnOK() {
  UpdateData(TRUE);
  CDialog::OnOK();
}
