// CMemoryDC: an off-screen drawing context. Drawing goes into a bitmap of the rectangle's size;
// the destructor copies it to the target at the rectangle's top-left.
#pragma once

#include "platform/mfc/CDC.h"
#include "platform/mfc/CGdiObject.h"

class CMemoryDC : public CDC {
 public:
  CMemoryDC(CDC* target, const CRect& rect) : m_pDC(target), m_rect(rect) {
    CreateCompatibleDC(target);
    m_bitmap = new CBitmap;
    m_bitmap->CreateCompatibleBitmap(target, rect.Width(), rect.Height());
    m_oldBitmap = SelectObject(m_bitmap);
    SetWindowOrg(rect.left, rect.top);
  }
  ~CMemoryDC() override {
    SetWindowOrg(0, 0);
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0, SRCCOPY);
    SelectObject(m_oldBitmap);
    delete m_bitmap;
  }
  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;

 private:
  CBitmap* m_bitmap = nullptr;
  CBitmap* m_oldBitmap = nullptr;
  CDC* m_pDC;
  CRect m_rect;
};
