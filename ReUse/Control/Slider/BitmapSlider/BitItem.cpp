/*
 * Loads a bitmap strip into a memory DC, works out its frames and copies frames or the whole strip
 * to a target DC. Frame rectangles come from one calculation that drawing, frame copying and hit
 * testing share. For type 1 a second DC holds a changeable copy: CopyFrameFrom overwrites frames
 * in it, RestoreCopy resets it from the untouched first DC, and Draw shows it.
 */
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"

#include "ReUse/Control/Support/BitmapResource.h"

CBitItem::CBitItem(UINT nBitmapID, int nFrameWidth, int nFrameHeight, int nType) : m_nType(nType) {
  // A missing bitmap leaves an empty strip (no frames) rather than sizes of zero to divide by.
  if (!LoadBitmapResource(m_bitmap, nBitmapID)) return;
  m_dc.CreateCompatibleDC(nullptr);
  m_pOldBitmap = m_dc.SelectObject(&m_bitmap);
  // The bitmap is loaded a second time because one bitmap cannot be selected into two DCs at once.
  if (nType == 1 && LoadBitmapResource(m_bitmapCopy, nBitmapID)) {
    m_dcCopy.CreateCompatibleDC(nullptr);
    m_pOldCopy = m_dcCopy.SelectObject(&m_bitmapCopy);
  }
  m_bitmap.GetBitmap(&m_bm);
  m_bVertical = m_bm.bmWidth < m_bm.bmHeight;
  // A frame size of 0 or less means the full bitmap size in that direction: a 200 x 40 strip with
  // frame width 40 and height 0 gives five frames of 40 x 40.
  m_nFrameWidth = nFrameWidth > 0 ? nFrameWidth : m_bm.bmWidth;
  m_nFrameHeight = nFrameHeight > 0 ? nFrameHeight : m_bm.bmHeight;
  m_nFrameCount = m_bVertical ? m_bm.bmHeight / m_nFrameHeight : m_bm.bmWidth / m_nFrameWidth;
}

CBitItem::~CBitItem() {
  if (m_dcCopy.GetSafeHdc()) {
    // The old bitmap goes back in first, so that the strip is no longer selected when its member
    // is destroyed.
    m_dcCopy.SelectObject(m_pOldCopy);
    m_dcCopy.DeleteDC();
  }
  if (m_dc.GetSafeHdc()) {
    m_dc.SelectObject(m_pOldBitmap);
    m_dc.DeleteDC();
  }
}

// With bNoOrigin the result is the place inside the strip, as needed for a blit source; otherwise
// it is moved by pOrigin or, if that is null, by m_ptOrigin.
BOOL CBitItem::GetFrameRect(CRect* out, int nFrame, BOOL bNoOrigin, const POINT* pOrigin) const {
  if (!out || nFrame < 0 || nFrame >= m_nFrameCount) return FALSE;
  int x = m_bVertical ? 0 : nFrame * m_nFrameWidth;
  int y = m_bVertical ? nFrame * m_nFrameHeight : 0;
  out->SetRect(x, y, x + m_nFrameWidth, y + m_nFrameHeight);
  if (!bNoOrigin) out->OffsetRect(pOrigin ? pOrigin->x : m_ptOrigin.x, pOrigin ? pOrigin->y : m_ptOrigin.y);
  return TRUE;
}

BOOL CBitItem::DrawFrame(CDC* pDC, int nFrame, BOOL bAtFramePos, const POINT* pOrigin) {
  CRect frame;
  if (!pDC || !m_dc.GetSafeHdc() || !GetFrameRect(&frame, nFrame, TRUE, nullptr)) return FALSE;
  CPoint at = pOrigin ? CPoint(*pOrigin) : m_ptOrigin;
  // Keeps the frame's place in the strip: frame 2 of a row with width 40 lands 80 pixels right of
  // the origin.
  if (bAtFramePos) at.Offset(frame.left, frame.top);
  return pDC->BitBlt(at.x, at.y, frame.Width(), frame.Height(), &m_dc, frame.left, frame.top, SRCCOPY);
}

BOOL CBitItem::Draw(CDC* pDC, int x, int y, int cx, int cy, int srcX, int srcY, BOOL bStretch, BOOL bCenter) {
  CDC* src = (m_nType != 0 && m_dcCopy.GetSafeHdc()) ? &m_dcCopy : &m_dc;
  if (!pDC || !src->GetSafeHdc()) return FALSE;
  const int bw = m_bm.bmWidth, bh = m_bm.bmHeight;
  if (cx == 0) cx = bw;
  if (cy == 0) cy = bh;
  if (bCenter) {
    // Centres only a bitmap smaller than the area: 40 in 100 moves x by 30, a larger one stays at
    // x.
    x += bw < cx ? (cx - bw) / 2 : 0;
    y += bh < cy ? (cy - bh) / 2 : 0;
  }
  if (bStretch) {
    if (x > 0) cx = bw;
    if (y > 0) cy = bh;
    int oldMode = pDC->SetStretchBltMode(COLORONCOLOR);
    BOOL ok = pDC->StretchBlt(x, y, cx, cy, src, 0, 0, bw, bh, SRCCOPY);
    pDC->SetStretchBltMode(oldMode);
    return ok;
  }
  return pDC->BitBlt(x, y, bCenter ? bw : cx, bCenter ? bh : cy, src, srcX, srcY, SRCCOPY);
}

BOOL CBitItem::Draw(CDC* pDC, const CRect* rect, int srcX, int srcY, BOOL bStretch, BOOL bCenter) {
  if (!rect) return FALSE;
  return Draw(pDC, rect->left, rect->top, rect->Width(), rect->Height(), srcX, srcY, bStretch, bCenter);
}

void CBitItem::RestoreCopy() {
  if (m_nType != 1 || !m_dcCopy.GetSafeHdc()) return;
  m_dcCopy.BitBlt(0, 0, m_bm.bmWidth, m_bm.bmHeight, &m_dc, 0, 0, SRCCOPY);
}

void CBitItem::CopyFrameFrom(CBitItem* src, int nFrame) {
  CRect from, to;
  if (m_nType != 1 || !src || !m_dcCopy.GetSafeHdc() || !src->m_dc.GetSafeHdc()) return;
  // The frame must exist in both strips. Nothing is scaled: the size of this strip's frame decides
  // how much is copied.
  if (!src->GetFrameRect(&from, nFrame, TRUE, nullptr) || !GetFrameRect(&to, nFrame, TRUE, nullptr)) return;
  m_dcCopy.BitBlt(to.left, to.top, to.Width(), to.Height(), &src->m_dc, from.left, from.top, SRCCOPY);
}

BOOL CBitItem::HitTest(const POINT* pt, const POINT* pOrigin) const {
  CRect frame;
  if (!pt || !GetFrameRect(&frame, 0, FALSE, pOrigin)) return FALSE;
  return frame.PtInRect(*pt);
}

void CBitItem::GetBitmapRect(CRect* out, const POINT* pOrigin) const {
  if (!out) return;
  CPoint at = pOrigin ? CPoint(*pOrigin) : m_ptOrigin;
  out->SetRect(at.x, at.y, at.x + m_bm.bmWidth, at.y + m_bm.bmHeight);
}
