// CDC: the MFC device-context object over an HDC. Only the handle side is here so far; the
// drawing members come with the rest of the MFC layer.
#pragma once

#include "platform/gdi/WinGdi.h"

class CDC {
 public:
  CDC() = default;
  explicit CDC(HDC hdc) : m_hDC(hdc) {}
  virtual ~CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }                      // NOLINT
  BOOL Attach(HDC hdc) {
    if (!hdc || m_hDC) return FALSE;
    m_hDC = hdc;
    return TRUE;
  }
  HDC Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    return h;
  }

  HDC m_hDC = nullptr;
};
