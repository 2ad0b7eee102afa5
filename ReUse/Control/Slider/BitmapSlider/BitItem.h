// CBitItem: a bitmap strip cut into equal frames (side by side, or stacked when the bitmap is
// taller than wide), held in a memory DC; type 1 keeps a working copy in a second DC.
#pragma once

#include "platform/mfc/CDC.h"
#include "platform/mfc/CGdiObject.h"

class CBitItem {
 public:
  CBitItem(UINT nBitmapID, int nFrameWidth, int nFrameHeight, int nType);
  ~CBitItem();
  CBitItem(const CBitItem&) = delete;
  CBitItem& operator=(const CBitItem&) = delete;

  // Whether the bitmap loaded (a strip without one draws nothing and has no frames).
  BOOL IsLoaded() const { return m_nFrameCount > 0; }

  BOOL GetFrameRect(CRect* out, int nFrame, BOOL bNoOrigin, const POINT* pOrigin) const;
  BOOL DrawFrame(CDC* pDC, int nFrame, BOOL bAtFramePos, const POINT* pOrigin);
  BOOL Draw(CDC* pDC, int x, int y, int cx, int cy, int srcX, int srcY, BOOL bStretch, BOOL bCenter);
  BOOL Draw(CDC* pDC, const CRect* rect, int srcX, int srcY, BOOL bStretch, BOOL bCenter);
  void RestoreCopy();
  void CopyFrameFrom(CBitItem* src, int nFrame);
  BOOL HitTest(const POINT* pt, const POINT* pOrigin) const;
  void GetBitmapRect(CRect* out, const POINT* pOrigin) const;

  CDC* GetMemDC() { return &m_dc; }
  int GetFrameHeight() const { return m_nFrameHeight; }
  int GetFrameWidth() const { return m_nFrameWidth; }
  int GetFrameCount() const { return m_nFrameCount; }

  int m_nFrameCount = 0;
  int m_nFrameWidth = 0;
  int m_nFrameHeight = 0;
  int m_nType = 0;
  BOOL m_bVertical = FALSE;
  CPoint m_ptOrigin{0, 0};
  BITMAP m_bm{};
  CBitmap m_bitmap;
  CBitmap m_bitmapCopy;
  CDC m_dc;
  CDC m_dcCopy;

 private:
  CBitmap* m_pOldBitmap = nullptr;
  CBitmap* m_pOldCopy = nullptr;
};
