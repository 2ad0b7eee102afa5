/*
 * Draws a slider with its own channel, filled part and a child window as thumb, while the base
 * control keeps the position. Dragging or releasing the mouse reports the position to the parent,
 * refreshes label and tooltip and invalidates the slider; the paint that follows moves the thumb
 * window to the place of the control's own thumb. The slider window must exist before a thumb is
 * set, and nothing is drawn until then.
 */
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"

BEGIN_MESSAGE_MAP(CBitSlider, CSliderCtrl)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CBitSlider::~CBitSlider() {
  // Frees only what the slider loaded itself; items and images handed in from outside stay with
  // their owner.
  FreeChannelItems();
  delete m_pOwnedFill;
  delete m_pOwnedChannel;
}

void CBitSlider::SetCursor(HCURSOR cursor) {
  m_hCursor = cursor;
  m_thumb.SetCursor(cursor);
}

void CBitSlider::FinishThumbSetup() {
  m_thumb.SetForwardMouse(TRUE);
  if (m_tooltip.Create(this)) {
    // The callback text is just a placeholder: UpdatePosText below sets the real text for both
    // tools.
    m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK);
    m_tooltip.AddTool(&m_thumb, LPSTR_TEXTCALLBACK);
    m_tooltip.SetDelayTime(100);
  }
  UpdatePosText();
}

void CBitSlider::LoadThumb(UINT nBitmapID, int nWidth, int nHeight) {
  // The thumb can be set once; with a thumb window in place, later calls change nothing.
  if (m_thumb.GetSafeHwnd() || nBitmapID == 0 || !m_hWnd) return;
  if (!m_thumb.Create(WS_CHILD | WS_VISIBLE, this, 0)) return;
  m_thumb.LoadBitmap(nBitmapID, nWidth, nHeight);
  FinishThumbSetup();
}

void CBitSlider::SetThumbItem(CBitItem* item) {
  if (m_thumb.GetSafeHwnd() || !item || !m_hWnd) return;
  if (!m_thumb.Create(WS_CHILD | WS_VISIBLE, this, 0)) return;
  m_thumb.SetItem(item);
  FinishThumbSetup();
}

void CBitSlider::SetChannelItems(CBitItem* pFirst, CBitItem* pSecond) {
  if (!m_hWnd || !pFirst || !pSecond) return;
  // Drops a pair the slider loaded itself and clears the ownership flag, so the new pair is never
  // deleted here.
  FreeChannelItems();
  m_pFirstChannelItem = pFirst;
  m_pSecondChannelItem = pSecond;
}

void CBitSlider::LoadChannelItems(UINT idFirst, UINT idSecond) {
  FreeChannelItems();
  m_pFirstChannelItem = new CBitItem(idFirst, 0, 0, 0);
  m_pSecondChannelItem = new CBitItem(idSecond, 0, 0, 0);
  m_bOwnChannelItems = TRUE;
}

void CBitSlider::FreeChannelItems() {
  if (!m_bOwnChannelItems) return;
  delete m_pFirstChannelItem;
  delete m_pSecondChannelItem;
  m_pFirstChannelItem = m_pSecondChannelItem = nullptr;
  m_bOwnChannelItems = FALSE;
}

void CBitSlider::LoadFillImage(const WCHAR* path) {
  if (!path) return;
  delete m_pOwnedFill;
  m_pOwnedFill = new Gdiplus::Image(path);
  m_pFillImage = m_pOwnedFill;
}

void CBitSlider::LoadChannelImage(const WCHAR* path) {
  if (!path) return;
  delete m_pOwnedChannel;
  m_pOwnedChannel = new Gdiplus::Image(path);
  m_pChannelImage = m_pOwnedChannel;
}

void CBitSlider::UpdatePosText() {
  const int pos = GetPos();
  CString text;
  if (m_hBuddyLabel) {
    text.Format("%d", pos);
    ::SetWindowText(m_hBuddyLabel, text);
  }
  // The tooltip of the slider and its thumb shows the position as a percentage.
  if (m_tooltip.GetSafeHwnd()) {
    // The position is not scaled to the range: 30 shows as 30%, which is a true percentage only
    // for a range of 0 to 100.
    text.Format("%d%%", pos);
    m_tooltip.UpdateTipText(text, this);
    m_tooltip.UpdateTipText(text, &m_thumb);
  }
}

// Takes the place along the track from the control's own thumb and the size from the thumb window;
// m_nThumbOffset sets the distance across the track.
void CBitSlider::GetBitmapThumbRect(CRect* out) {
  if (!out) return;
  CRect thumb;
  GetThumbRect(&thumb);
  CRect client;
  if (m_thumb.GetSafeHwnd()) m_thumb.GetClientRect(&client);
  if (GetStyle() & TBS_VERT)
    out->SetRect(m_nThumbOffset, thumb.top, m_nThumbOffset + client.Width(), thumb.top + client.Height());
  else
    out->SetRect(thumb.left, m_nThumbOffset, thumb.left + client.Width(), m_nThumbOffset + client.Height());
}

void CBitSlider::DrawSlider(CDC* pDC, BOOL bMoveThumb) {
  if (!m_thumb.GetSafeHwnd() || !pDC) return;
  CRect client;
  GetClientRect(&client);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::SolidBrush back(m_backColor);
  g.FillRectangle(&back, client.left, client.top, client.Width(), client.Height());
  // For a client area of 200 x 40 the channel starts at x 3 and is 194 wide, which leaves 3 pixels
  // at each end, and runs from y 10 to 30.
  Gdiplus::RectF channel(
      static_cast<Gdiplus::REAL>(client.left + 3), static_cast<Gdiplus::REAL>(client.top + client.Height() / 4),
      static_cast<Gdiplus::REAL>(client.right - 2 * 3), static_cast<Gdiplus::REAL>(client.Height() / 2));
  CRect thumbRect;
  GetBitmapThumbRect(&thumbRect);
  if (!(GetStyle() & TBS_VERT)) {
    auto paint = [&](const Gdiplus::RectF& area, Gdiplus::Image* image, const Gdiplus::Color& color) {
      if (area.Width <= 0) return;
      if (image) {
        g.DrawImage(image, area, 0, 0, static_cast<Gdiplus::REAL>(image->GetWidth()),
                    static_cast<Gdiplus::REAL>(image->GetHeight()), Gdiplus::UnitPixel);
        return;
      }
      HRGN round =
          ::CreateRoundRectRgn(static_cast<int>(area.X), static_cast<int>(area.Y),
                               static_cast<int>(area.X + area.Width), static_cast<int>(area.Y + area.Height), 5, 5);
      g.SetClip(round);
      Gdiplus::SolidBrush brush(color);
      g.FillRectangle(&brush, area);
      // Both calls of paint share one Graphics, so the rounded clip has to go before the next area
      // is drawn.
      g.ResetClip();
      ::DeleteObject(round);
    };
    paint(channel, m_pChannelImage, m_channelColor);
    Gdiplus::RectF filled = channel;
    // Fills up to the thumb's left edge: with the thumb at 83 the width is 80. A thumb left of the
    // channel start gives 0, and paint then draws nothing.
    filled.Width = std::max(0.0f, static_cast<Gdiplus::REAL>(thumbRect.left) - channel.X);
    paint(filled, m_pFillImage, m_fillColor);
  }
  if (bMoveThumb) m_thumb.MoveWindow(&thumbRect, TRUE);
  m_thumb.Invalidate(TRUE);
}

void CBitSlider::OnPaint() {
  CPaintDC dc(this);
  DrawSlider(&dc, TRUE);
}

void CBitSlider::ReportPosition() {
  CWnd* parent = GetParent();
  if (parent) parent->SendMessage(UM_SLIDER_POS_CHANGED, static_cast<WPARAM>(m_nNotifyId), GetPos());
  UpdatePosText();
  Invalidate(TRUE);
}

void CBitSlider::OnMouseMove(UINT flags, CPoint) {
  if (flags & MK_LBUTTON) ReportPosition();
  Default();
}

void CBitSlider::OnLButtonUp(UINT, CPoint) {
  ReportPosition();
  Default();
}

// Reports the wheel as handled, so turning it does not move the slider.
BOOL CBitSlider::OnMouseWheel(UINT, short, CPoint) { return TRUE; }
// DrawSlider fills the whole client area itself; erasing first would only add flicker.
BOOL CBitSlider::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CBitSlider::OnSetCursor(CWnd*, UINT, UINT) {
  if (!m_hCursor) return FALSE;
  ::SetCursor(m_hCursor);
  return TRUE;
}

BOOL CBitSlider::PreTranslateMessage(MSG* msg) {
  // The tooltip learns of mouse moves only through relayed messages, and it must see them before
  // the base class may consume them.
  if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(msg);
  return CSliderCtrl::PreTranslateMessage(msg);
}

// The parent receives pos as passed, while label and tooltip read the position back from the
// control, so pos should lie within the range. SendMessage returns only after the parent has
// handled it, hence before the texts change.
void CBitSlider::SetPosNotify(int pos) {
  SetPos(pos);
  CWnd* parent = GetParent();
  if (parent) parent->SendMessage(UM_SLIDER_POS_CHANGED, static_cast<WPARAM>(m_nNotifyId), pos);
  UpdatePosText();
}
