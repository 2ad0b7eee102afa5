// The application object of the clip settings tests: a CWinApp that holds the skin, as the
// editor's application object does.
#pragma once

#include <vector>

#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CWinApp.h"
#include "platform/user/TestDriver.h"

class ClipConfigTestApp : public CWinApp, public CQorSkin {
 public:
  ClipConfigTestApp() : CWinApp("ClipConfigTest") { m_strProductTitle = "Corvalt Video Editor"; }
};

// A pixel of a window's client area as a COLORREF; 0xFFFFFFFF outside it.
inline COLORREF ClientPixel(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  const uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

inline CRect ChildRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}
