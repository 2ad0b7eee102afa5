// The application object of the skin tests: a CWinApp that holds the skin, as the editor's
// application object does, and counts the help pages it is asked to open.
#pragma once

#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CWinApp.h"
#include "platform/user/TestDriver.h"

class SkinTestApp : public CWinApp, public CQorSkin {
 public:
  SkinTestApp() : CWinApp("SkinTest") { m_strProductTitle = "Corvalt Video Editor"; }
  void OpenHelpPage(CWnd*) override { ++helpPages; }
  int helpPages = 0;
};

extern SkinTestApp theApp;

// A pixel of a window's client area as a COLORREF; 0xFFFFFFFF outside it.
inline COLORREF Pixel(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
