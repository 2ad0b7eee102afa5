/*
 * Mouse events pick the current frame of the strip, and a frame change invalidates with erase,
 * because the frame is drawn in the background handler. The strip is either made by LoadBitmap,
 * and then freed by the window, or lent through SetItem. Clicks become a BN_CLICKED command to the
 * parent, and with forwarding on the mouse messages are passed up as well.
 */
#include "ReUse/Control/Slider/BitmapSlider/BitWnd.h"

BEGIN_MESSAGE_MAP(CBitWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CBitWnd::~CBitWnd() {
  if (m_bOwnItem) delete m_pItem;
}

BOOL CBitWnd::Create(DWORD style, CWnd* pParent, UINT nID) {
  LPCTSTR className = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                          static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  return CWnd::Create(className, "", style, CRect(0, 0, 0, 0), pParent, nID);
}

void CBitWnd::SizeToFrame() {
  if (m_hWnd && m_pItem) MoveWindow(0, 0, m_pItem->m_nFrameWidth, m_pItem->m_nFrameHeight, TRUE);
}

BOOL CBitWnd::LoadBitmap(UINT nBitmapID, int nFrameWidth, int nFrameHeight) {
  if (m_bOwnItem) delete m_pItem;
  m_pItem = new CBitItem(nBitmapID, nFrameWidth, nFrameHeight, 0);
  m_bOwnItem = TRUE;
  SizeToFrame();
  return m_pItem->IsLoaded();
}

BOOL CBitWnd::SetItem(CBitItem* item) {
  // A strip already present is never replaced here; a second call returns FALSE.
  if (m_pItem || !item) return FALSE;
  m_pItem = item;
  m_bOwnItem = FALSE;
  SizeToFrame();
  return TRUE;
}

BOOL CBitWnd::OnEraseBkgnd(CDC* dc) {
  if (m_pItem) m_pItem->DrawFrame(dc, m_nFrame, FALSE, nullptr);
  return TRUE;
}

void CBitWnd::Forward(UINT message, UINT flags, CPoint point) {
  CWnd* parent = GetParent();
  if (!m_bForwardMouse || !parent) return;
  // The parent reads the position in its own client coordinates.
  MapWindowPoints(parent, &point, 1);
  parent->SendMessage(message, flags, MAKELPARAM(point.x, point.y));
}

void CBitWnd::SendCommand() {
  CWnd* parent = GetParent();
  if (parent) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

void CBitWnd::OnMouseMove(UINT flags, CPoint point) {
  // A tracking request is used up by the leave message, so it is made once per visit; OnMouseLeave
  // clears the flag to allow the next one.
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  Forward(WM_MOUSEMOVE, flags, point);
}

LRESULT CBitWnd::OnMouseHover(WPARAM, LPARAM) {
  m_nFrame = m_bChecked ? 2 : (FrameCount() > 1 ? 1 : 0);
  Invalidate(TRUE);
  return 0;
}

LRESULT CBitWnd::OnMouseLeave(WPARAM, LPARAM) {
  m_nFrame = m_bChecked ? 2 : 0;
  if (FrameCount() < 2) m_nFrame = 0;
  m_bTracking = FALSE;
  Invalidate(TRUE);
  return 0;
}

void CBitWnd::OnLButtonDown(UINT flags, CPoint point) {
  // m_bChecked still holds the state before the toggle: with three frames, the press that checks
  // shows frame 2 and the one that unchecks shows frame 0.
  m_nFrame = m_bChecked ? 0 : (FrameCount() >= 3 ? 2 : 0);
  if (m_bToggle) m_bChecked = !m_bChecked;
  Invalidate(TRUE);
  if (m_bCommandOnDown) SendCommand();
  Forward(WM_LBUTTONDOWN, flags, point);
}

void CBitWnd::OnLButtonUp(UINT flags, CPoint point) {
  if (!m_bChecked) {
    m_nFrame = FrameCount() > 1 ? 1 : 0;
    Invalidate(TRUE);
  }
  if (!m_bCommandOnDown) SendCommand();
  Forward(WM_LBUTTONUP, flags, point);
}

BOOL CBitWnd::OnSetCursor(CWnd*, UINT, UINT) {
  if (!m_hCursor) return FALSE;
  ::SetCursor(m_hCursor);
  return TRUE;
}
