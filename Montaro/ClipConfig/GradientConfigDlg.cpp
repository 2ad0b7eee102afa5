/*
 * Lets the user recolour the two ends of a gradient and pick its type. OnInitDialog derives the
 * bar and the type box from control positions, and painting, hit testing and invalidation then
 * work from those rectangles. A press opens the type list or makes a stop current; the list and
 * the colour picker answer by messages, whose handlers store the choice in the public members and
 * repaint.
 */
#include "Montaro/ClipConfig/GradientConfigDlg.h"

#include "Montaro/Skin/AppSkin.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CGradientConfigDlg, CBaseSkinDlg)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(UM_COLOR_SELENDOK, OnColorSelEndOk)
ON_MESSAGE(UM_GRID_ITEM_SELECTED, OnTypeSelected)
END_MESSAGE_MAP()

namespace {

// COLORREF keeps red in its low byte, while Gdiplus::Color takes alpha, red, green, blue; 0x0000FF
// therefore comes out as opaque red.
Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

CGradientConfigDlg::CGradientConfigDlg(CWnd* pParent) : CBaseSkinDlg(IDD_GRADIENTCONFIGDLG, pParent) {
  // Starts with red at 0 percent and green at 100, so there are two stops to paint even when the
  // opener sets none.
  GradientStop first;
  first.color = 0x0000FF;
  first.position = 0;
  GradientStop second;
  second.color = 0x00FF00;
  second.position = 100;
  m_arrStops.Add(first);
  m_arrStops.Add(second);
}

void CGradientConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRADIENT_TYPE, m_cmbType);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_GRADIENT_COLOR, m_btnColor);
}

BOOL CGradientConfigDlg::OnInitDialog() {
  m_strTitle.LoadString(234);
  CBaseSkinDlg::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  CRect color;
  m_btnColor.GetWindowRect(&color);
  ScreenToClient(&color);
  // Measured upwards from the colour button: with its top at 200 the bar spans 135 to 155, which
  // leaves room for the markers and squares, down to 175.
  m_rcBar = CRect(20, color.top - 45 - 20, client.right - 20, color.top - 45);
  if (m_nCurStop >= 0 && m_nCurStop < m_arrStops.GetSize()) m_btnColor.SetColor(m_arrStops[m_nCurStop].color);

  m_cmbType.GetWindowRect(&m_rcType);
  ScreenToClient(&m_rcType);
  m_arrTypeNames.RemoveAll();
  for (int i = 0; i < m_cmbType.GetCount(); ++i) {
    CString name;
    m_cmbType.GetLBText(i, name);
    m_arrTypeNames.Add(name);
  }
  m_arrTypeLists.RemoveAll();
  // Only addresses are stored here, so the list reads m_arrTypeNames itself; both arrays are
  // members and last as long as the dialog.
  m_arrTypeLists.Add(&m_arrTypeNames);
  m_dlgTypeList.m_pLabels = &m_arrTypeLists;
  m_dlgTypeList.m_nCellHeight = 30;
  m_dlgTypeList.m_nCellWidth = 80;
  m_dlgTypeList.m_nCols = 1;
  m_dlgTypeList.m_nRows = 4;
  m_dlgTypeList.Create(360, this);
  m_dlgTypeList.ShowWindow(SW_HIDE);
  return TRUE;
}

CRect CGradientConfigDlg::StopSquare(int i) const {
  // Multiplies before dividing to keep whole-number precision. A bar from 20 to 220 with position
  // 100 gives x = 220, so the square spans 215 to 225 and overhangs the bar by 5. The index is not
  // checked here; callers stay below GetSize().
  const int x = m_rcBar.left + m_rcBar.Width() * m_arrStops[i].position / 100;
  return CRect(x - 5, m_rcBar.bottom + 10, x + 5, m_rcBar.bottom + 20);
}

void CGradientConfigDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  Gdiplus::Graphics g(dc.GetSafeHdc());

  Gdiplus::SolidBrush typeBack(Gdiplus::Color(255, 201, 201, 201));
  g.FillRectangle(&typeBack, m_rcType.left, m_rcType.top, m_rcType.Width(), m_rcType.Height());
  if (m_nGradientType >= 0 && m_nGradientType < m_arrTypeNames.GetSize()) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(SkinApp().m_clrStaticText);
    CRect text = m_rcType;
    text.left += 4;
    dc.DrawText(m_arrTypeNames[m_nGradientType], &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  // The same margin is used above the mark and to its right: a box 30 high gives 10, so the mark
  // starts 20 left of the box's edge.
  const int margin = (m_rcType.Height() - 10) / 2;
  Gdiplus::Rect mark(m_rcType.right - margin - 10, m_rcType.top + margin, 10, 10);
  Gdiplus::SolidBrush grey(Opaque(0x808080));
  CGdiplusDrawing::FillShape(&g, &grey, Gdiplus::FillModeAlternate, &mark, 7);

  // The brush reads stops 0 and 1 and needs a line of some length, hence both tests.
  if (m_arrStops.GetSize() >= 2 && m_rcBar.Width() > 0) {
    Gdiplus::LinearGradientBrush bar(Gdiplus::Point(m_rcBar.left, m_rcBar.top),
                                     Gdiplus::Point(m_rcBar.right, m_rcBar.top), Opaque(m_arrStops[0].color),
                                     Opaque(m_arrStops[1].color));
    g.FillRectangle(&bar, m_rcBar.left, m_rcBar.top, m_rcBar.Width(), m_rcBar.Height());
  }
  for (int i = 0; i < m_arrStops.GetSize(); ++i) {
    const CRect sq = StopSquare(i);
    Gdiplus::SolidBrush fill(Opaque(m_arrStops[i].color));
    g.FillRectangle(&fill, sq.left, sq.top, 10, 10);
    CRect tri(sq.left, m_rcBar.bottom, sq.left + 10, m_rcBar.bottom + 10);
    // The filled marker shows which stop the colour picker is editing.
    if (i == m_nCurStop) {
      Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
      Gdiplus::Rect r(tri.left, tri.top, 10, 10);
      CGdiplusDrawing::FillShape(&g, &black, Gdiplus::FillModeAlternate, &r, 6);
    } else {
      HDC hdc = dc.GetSafeHdc();
      CGdiplusDrawing::DrawShapeOutline(&hdc, 0x000000, 0, 1, 0, 0, 6, &tri);
    }
  }
}

void CGradientConfigDlg::InvalidateBarArea() {
  CRect area = m_rcBar;
  // The extra 20 pixels take in the squares' overhang at both ends and the 10-pixel markers and
  // 10-pixel squares below the bar.
  area.left -= 20;
  area.right += 20;
  area.bottom += 20;
  InvalidateRect(&area, TRUE);
}

void CGradientConfigDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_rcType.PtInRect(point)) {
    m_rcTypeList = CRect(m_rcType.left, m_rcType.bottom + 1, m_rcType.right, m_rcType.bottom + 161);
    m_dlgTypeList.m_nItemCount = static_cast<int>(m_arrTypeNames.GetSize());
    m_dlgTypeList.m_hNotifyWnd = m_hWnd;
    m_dlgTypeList.m_nCols = 1;
    m_dlgTypeList.m_nRows = 4;
    m_dlgTypeList.m_clrText = 0xFF0000;
    m_dlgTypeList.EnableWindow(TRUE);
    m_dlgTypeList.ShowWindow(SW_SHOW);
    CRect screen = m_rcTypeList;
    ClientToScreen(&screen);
    m_dlgTypeList.MoveWindow(&screen);
    ::SetWindowPos(m_dlgTypeList.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // With the capture, mouse input outside the list still reaches it while it is open;
    // OnTypeSelected releases it.
    m_dlgTypeList.SetCapture();
  }
  // The first match wins, so if two squares overlap the lower index becomes current.
  for (int i = 0; i < m_arrStops.GetSize(); ++i) {
    if (StopSquare(i).PtInRect(point)) {
      m_nCurStop = i;
      InvalidateBarArea();
      // The picker has to take over the stop's colour, because OnColorSelEndOk copies the picker's
      // colour back into whichever stop is current.
      m_btnColor.SetColor(m_arrStops[i].color);
      break;
    }
  }
  CBaseSkinDlg::OnLButtonDown(nFlags, point);
}

LRESULT CGradientConfigDlg::OnColorSelEndOk(WPARAM, LPARAM) {
  if (m_nCurStop >= 0 && m_nCurStop < m_arrStops.GetSize()) m_arrStops[m_nCurStop].color = m_btnColor.GetColor();
  InvalidateBarArea();
  return 0;
}

LRESULT CGradientConfigDlg::OnTypeSelected(WPARAM, LPARAM) {
  m_dlgTypeList.ShowWindow(SW_HIDE);
  m_dlgTypeList.EnableWindow(FALSE);
  ::ReleaseCapture();
  // A press outside every cell leaves no selection; the type then stays as it was.
  if (m_dlgTypeList.m_nSelected >= 0) m_nGradientType = m_dlgTypeList.m_nSelected;
  InvalidateRect(&m_rcType, TRUE);
  return 1;
}
