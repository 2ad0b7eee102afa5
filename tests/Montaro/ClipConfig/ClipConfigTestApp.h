// The application object of the clip settings tests: a CWinApp that holds the skin, as the
// editor's application object does.
#pragma once

#include <vector>

#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CWinApp.h"
#include "platform/user/TestDriver.h"
#include "tests/support/UserTestSupport.h"

class ClipConfigTestApp : public CWinApp, public CQorSkin {
 public:
  ClipConfigTestApp() : CWinApp("ClipConfigTest") { m_strProductTitle = "Corvalt Video Editor"; }
};

// A pixel of a window's client area as a COLORREF; 0xFFFFFFFF outside it.
using usertest::ClientPixel;

inline CRect ChildRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}
