#include "Montaro/Shell/DataManFuncDlg.h"

#include "Montaro/Shell/EditorAppAccess.h"
#include "ReUse/FileDataManager.h"

BEGIN_MESSAGE_MAP(CDataManFuncDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_ACTIVATE()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {

// Fills a rectangle with a top-to-bottom gradient inside a rounded clip (corner ellipse w x h);
// a zero corner fills the plain rectangle.
void FillGradient(Gdiplus::Graphics& g, const CRect& r, Gdiplus::Color top, Gdiplus::Color bottom, int corner) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  HRGN clip = nullptr;
  if (corner > 0) {
    clip = ::CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, corner, corner);
    g.SetClip(clip);
  }
  Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()), top, bottom,
                                     Gdiplus::LinearGradientModeVertical);
  g.FillRectangle(&brush, r.left, r.top, r.Width(), r.Height());
  if (clip) {
    g.ResetClip();
    ::DeleteObject(clip);
  }
}

}  // namespace

CDataManFuncDlg::CDataManFuncDlg(CWnd* pParent) : CDialog(IDD_DATAMANFUNC, pParent) { m_rcItems.SetSize(kEntries); }

void CDataManFuncDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CDataManFuncDlg::LoadItems() {
  m_arrNames.RemoveAll();
  CFileDataManager::ReadTextFileLines(&m_arrNames, EditorApp().m_strAppPath + "/DataManFunc.dat", "\r\n");
}

BOOL CDataManFuncDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect r;
  GetClientRect(&r);
  m_rcList.SetRect(r.left + 20, r.top + 20, r.right - 20, r.bottom - 10);
  m_rcClose.SetRect(r.left + 10, r.top + 5, r.left + 20, r.top + 15);
  for (int i = 0; i < kEntries; ++i)
    m_rcItems[i].SetRect(m_rcList.left, m_rcList.top + i * 40, m_rcList.right, m_rcList.top + i * 40 + 30);
  // The window ends 20 pixels below the last entry.
  CRect window = r;
  window.bottom = m_rcItems[kEntries - 1].bottom + (m_rcList.top - r.top);
  CRect screen;
  GetWindowRect(&screen);
  MoveWindow(screen.left, screen.top, window.Width(), window.Height(), TRUE);
  GetClientRect(&m_rcWindow);
  return TRUE;
}

void CDataManFuncDlg::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics g(dc.GetSafeHdc());
  // The host may have made the list wider than its template: the background fills all of it.
  CRect client;
  GetClientRect(&client);
  CRect back = m_rcWindow;
  back.UnionRect(&back, &client);
  FillGradient(g, back, m_clrBackTop, m_clrBackBottom, 0);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(0xFAFAFA);
  FillGradient(g, m_rcClose, m_clrItemTop, m_clrItemBottom, 5);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  CFont* old = dc.SelectObject(GetFont());
  // Only the seven entry rectangles are ever painted, however many names the file holds.
  const int named = m_arrNames.GetSize() < kEntries ? static_cast<int>(m_arrNames.GetSize()) : kEntries;
  for (int i = 0; i < named; ++i) {
    CRect item = m_rcItems[i];
    const bool hot = item.PtInRect(cursor) != FALSE;
    FillGradient(g, item, hot ? m_clrHotTop : m_clrItemTop, hot ? m_clrHotBottom : m_clrItemBottom, 10);
    dc.DrawText(m_arrNames[i], &item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (old) dc.SelectObject(old);
}

void CDataManFuncDlg::OnMouseMove(UINT nFlags, CPoint point) {
  for (int i = 0; i < kEntries; ++i) {
    if (m_rcItems[i].PtInRect(point) && m_rcItems[i] != m_rcHot) {
      InvalidateRect(&m_rcItems[i], TRUE);
      if (!m_rcHot.IsRectEmpty()) InvalidateRect(&m_rcHot, TRUE);
      m_rcHot = m_rcItems[i];
      break;
    }
  }
  CDialog::OnMouseMove(nFlags, point);
}

bool CDataManFuncDlg::CloseOnClickOutside(CPoint point) {
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) return false;
  ::ReleaseCapture();
  CDialog::OnCancel();
  return true;
}

void CDataManFuncDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!CloseOnClickOutside(point)) CDialog::OnLButtonDown(nFlags, point);
}

// The other buttons close the list when they come up, so that the list, still holding the mouse,
// takes the release too: it opens no context menu of the window beneath.
void CDataManFuncDlg::OnRButtonUp(UINT nFlags, CPoint point) {
  if (!CloseOnClickOutside(point)) CDialog::OnRButtonUp(nFlags, point);
}

void CDataManFuncDlg::OnMButtonUp(UINT nFlags, CPoint point) {
  if (!CloseOnClickOutside(point)) CDialog::OnMButtonUp(nFlags, point);
}

void CDataManFuncDlg::OnCancel() {
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  CDialog::OnCancel();
}

void CDataManFuncDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  // The list has no controls: it takes the keys itself, so that Escape reaches it.
  if (nState != WA_INACTIVE && !bMinimized) SetFocus();
}

void CDataManFuncDlg::OnCaptureChanged(CWnd* pWnd) {
  CDialog::OnCaptureChanged(pWnd);
  // Another window took the mouse (or it was let go) while the list was open: it closes, as it
  // could no longer hear the press that would close it.
  if (IsWindowVisible() && (!pWnd || pWnd->m_hWnd != m_hWnd)) CDialog::OnCancel();
}

void CDataManFuncDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  m_nSelected = -1;
  if (m_rcClose.PtInRect(point)) {
    ::ReleaseCapture();
    CDialog::OnCancel();
    return;
  }
  for (int i = 0; i < kEntries; ++i) {
    if (!m_rcItems[i].PtInRect(point)) continue;
    m_nSelected = i;
    if (m_hNotifyWnd) ::SendMessage(m_hNotifyWnd, UM_SHOW_TASK_PAGE, 0, i);
    ::ReleaseCapture();
    CDialog::OnOK();
    return;
  }
  CDialog::OnLButtonUp(nFlags, point);
}
