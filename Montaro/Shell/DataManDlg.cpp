#include "Montaro/Shell/DataManDlg.h"

#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/DataManPanels.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"

BEGIN_MESSAGE_MAP(CDataManDlg, CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_MESSAGE(UM_TIMELINE_ITEM_SELECTED, OnTimelineItemSelected)
ON_MESSAGE(UM_SHOW_TASK_PAGE, OnShowTaskPage)
END_MESSAGE_MAP()

const UINT CDataManDlg::kPageDialogs[CDataManDlg::kPages] = {129, 130, 166, 139, 148, 131, 185};

namespace {

// Adds `amount` to red, green and blue of every pixel (capped at 255); pure black pixels become
// fully transparent first.
void BrightenDropdown(Gdiplus::Bitmap* bitmap, int amount) {
  const int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      Gdiplus::Color c;
      bitmap->GetPixel(x, y, &c);
      int a = c.GetA();
      if (c.GetR() == 0 && c.GetG() == 0 && c.GetB() == 0) a = 0;
      auto up = [amount](int v) { return v + amount >= 256 ? 255 : v + amount; };
      bitmap->SetPixel(x, y, Gdiplus::Color(static_cast<BYTE>(a), static_cast<BYTE>(up(c.GetR())),
                                            static_cast<BYTE>(up(c.GetG())), static_cast<BYTE>(up(c.GetB()))));
    }
  }
}

// A copy of the picture at its own size.
Gdiplus::Image* SameSizeCopy(Gdiplus::Image* image) {
  return image ? image->GetThumbnailImage(image->GetWidth(), image->GetHeight()) : nullptr;
}

}  // namespace

CDataManDlg::CDataManDlg(CWnd* pParent) : CDialog(IDD_DATAMAN, pParent) {
  m_pPanels = new CDataManPanels;
  m_pPages = new CDialog*[kPages];
  for (int i = 0; i < kPages; ++i) m_pPages[i] = m_pPanels->Page(i);
}

CDataManDlg::~CDataManDlg() {
  if (m_dlgFunc.m_hWnd) m_dlgFunc.DestroyWindow();
  for (int i = kPages - 1; i >= 0; --i)
    if (m_pPages[i] && m_pPages[i]->m_hWnd) m_pPages[i]->DestroyWindow();
  if (m_hWnd) DestroyWindow();
  delete m_pPanels;
  delete[] m_pPages;
  delete m_pImgHeader;
  delete m_pImgHeaderHot;
  delete m_pImgDropdown;
  delete m_pImgDropdownHot;
}

void CDataManDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CDataManDlg::HandOverToPanels() { m_pPanels->HandOver(*this); }

void CDataManDlg::ClearClipBin() { m_pPanels->ClearClipBin(); }

BOOL CDataManDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);
  m_dlgFunc.LoadItems();
  HandOverToPanels();
  // The media library exists from the start; the other pages are made when first shown.
  if (CDialog* library = m_pPages[1]; library && !library->m_hWnd) library->Create(kPageDialogs[1], this);
  ShowPage(0, FALSE);
  LoadHeaderImages();
  return TRUE;
}

void CDataManDlg::LoadHeaderImages() {
  if (Gdiplus::Bitmap* header = ReadAppDataImage(m_strAppPath + "/metal_back_01.dat")) {
    m_pImgHeader = SameSizeCopy(header);
    delete header;
  }
  m_pImgHeaderHot = ReadAppDataImage(m_strAppPath + "/metal_back_02.dat");
  if (Gdiplus::Bitmap* dropdown = ReadAppDataImage(m_strAppPath + "/dropdown.dat")) {
    BrightenDropdown(dropdown, 100);
    m_pImgDropdown = dropdown;
    Gdiplus::Image* hot = SameSizeCopy(dropdown);
    if (hot) BrightenDropdown(static_cast<Gdiplus::Bitmap*>(hot), 40);
    m_pImgDropdownHot = hot;
  }
}

void CDataManDlg::LayoutAreas(const CRect& c) {
  m_rcHeader.SetRect(c.left, c.top, c.right - 1, c.top + m_nHeaderHeight + m_nMargin);
  m_nSelectorWidth = m_rcHeader.Width() / 3;
  m_rcSelector.SetRect(m_rcHeader.left + m_nMargin, m_rcHeader.top + 4, m_rcHeader.left + m_nMargin + m_nSelectorWidth,
                       m_rcHeader.bottom - m_nMargin);
  m_rcPage.SetRect(c.left + m_nMargin, m_rcHeader.bottom + m_nGap, c.right - m_nMargin, c.bottom - m_nMargin);
}

void CDataManDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  GetClientRect(&m_rcClient);
  InvalidateRect(&m_rcClient, TRUE);
  LayoutAreas(m_rcClient);
  ShowPage(m_nCurPage, TRUE);
}

void CDataManDlg::ShowPage(int page, BOOL force) {
  if (page < 0 || page >= kPages) return;
  if (page == m_nCurPage && !force) return;
  if (m_nCurPage >= 0 && m_pPages[m_nCurPage] && m_pPages[m_nCurPage]->m_hWnd)
    m_pPages[m_nCurPage]->ShowWindow(SW_HIDE);
  m_nCurPage = page;
  CDialog* panel = m_pPages[page];
  if (!panel) return;
  if (!panel->m_hWnd && !panel->Create(kPageDialogs[page], this)) return;
  panel->ShowWindow(SW_SHOW);
  panel->MoveWindow(&m_rcPage, TRUE);
}

LRESULT CDataManDlg::OnTimelineItemSelected(WPARAM wParam, LPARAM) {
  int page = 0;
  switch (static_cast<int>(wParam)) {
    case 4: page = 2; break;  // marker
    case 5: page = 3; break;  // caption
    case 6: page = 4; break;  // special effect
    case 7: page = 5; break;  // callout
    default: break;
  }
  ShowPage(page, FALSE);
  return 1;
}

LRESULT CDataManDlg::OnShowTaskPage(WPARAM, LPARAM lParam) {
  const int page = static_cast<int>(lParam);
  if (page < 0) return 0;
  ShowPage(page, FALSE);
  theApp.m_nTaskPage = page;
  if (m_pProjManager) m_pProjManager->NotifyPositionChanged();
  m_ptHeaderCursor = CPoint(-1, -1);
  InvalidateRect(&m_rcHeader, TRUE);
  return 1;
}

void CDataManDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CGdiDrawing::DrawShape(&dc, m_clrBack, m_clrBack, 0, &client);
  if (m_pImgHeader) {
    const bool hot = m_rcHeader.PtInRect(m_ptHeaderCursor) != FALSE;
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::Image* header = hot ? m_pImgHeaderHot : m_pImgHeader;
    Gdiplus::Image* arrow = hot ? m_pImgDropdownHot : m_pImgDropdown;
    if (header) g.DrawImage(header, m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
    const int top = m_rcHeader.top + (m_rcHeader.Height() - 32) / 2;
    if (arrow) g.DrawImage(arrow, m_rcHeader.right - 64, top, 32, 32);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(245, 245, 245));
  if (m_nCurPage >= 0 && m_nCurPage < m_dlgFunc.m_arrNames.GetSize()) {
    CFont* old = dc.SelectObject(GetFont());
    CRect header = m_rcHeader;
    dc.DrawText(m_dlgFunc.m_arrNames[m_nCurPage], &header, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) dc.SelectObject(old);
  }
}

void CDataManDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_rcHeader.PtInRect(point)) {
    CDialog::OnLButtonDown(nFlags, point);
    return;
  }
  theApp.m_dlgHelpTip.HideTip();
  if (!m_dlgFunc.m_hWnd) {
    m_dlgFunc.m_hNotifyWnd = m_hWnd;
    m_dlgFunc.Create(IDD_DATAMANFUNC);
  }
  if (m_dlgFunc.m_hWnd) {
    CRect window;
    m_dlgFunc.GetWindowRect(&window);
    CRect strip(m_rcSelector.left + 2, m_rcHeader.bottom + 1, m_rcSelector.right - 4,
                m_rcHeader.bottom + 1 + window.Height());
    ClientToScreen(&strip);
    m_dlgFunc.MoveWindow(&strip, TRUE);
    m_dlgFunc.ShowWindow(SW_SHOW);
    m_dlgFunc.SetCapture();
  }
  InvalidateRect(&m_rcHeader, TRUE);
}

void CDataManDlg::OnMouseMove(UINT nFlags, CPoint point) {
  const bool inside = m_rcHeader.PtInRect(point) != FALSE;
  const bool wasInside = m_rcHeader.PtInRect(m_ptHeaderCursor) != FALSE;
  if (inside) {
    m_nHeaderTimer = static_cast<int>(SetTimer(TIMER_TASK_HEADER, 80, nullptr));
    if (!wasInside && theApp.m_dlgHelpTip.m_hWnd) {
      CString tip;
      tip.LoadString(IDS_FUNCTIONS_MENU);
      theApp.m_dlgHelpTip.SetTipText(tip);
      CPoint at(point.x, m_rcHeader.bottom + 3);
      ClientToScreen(&at);
      theApp.m_dlgHelpTip.ShowTipAt(at.x, at.y, 2000);
    }
  }
  m_ptHeaderCursor = point;
  if (inside != wasInside) InvalidateRect(&m_rcHeader, TRUE);
  CDialog::OnMouseMove(nFlags, point);
}

void CDataManDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_TASK_HEADER) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    if (!m_rcHeader.PtInRect(cursor)) {
      m_ptHeaderCursor = CPoint(-1, -1);
      InvalidateRect(&m_rcHeader, TRUE);
      KillTimer(TIMER_TASK_HEADER);
      m_nHeaderTimer = -1;
    }
  }
  CDialog::OnTimer(nIDEvent);
}
