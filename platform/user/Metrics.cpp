// System metrics (the classic 96-dpi frame sizes), system colours and beeps.
#include <cstdio>
#include <mutex>

#include "platform/gdi/SystemColors.h"
#include "platform/gdi/WinGdi.h"

#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

using namespace user;

// Sizes that depend on the screen are read afresh at each call, the rest are constants.
// DrawNonClient lays out frame, caption and buttons from these values, so a change here moves what
// it draws. An index with no case gives 0, which a caller cannot tell from a real 0 such as
// SM_XVIRTUALSCREEN.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK: return GetScreen().Size().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK: return GetScreen().Size().cy;
    // The screen height less one caption of 19: a 600-pixel screen gives 581.
    case SM_CYFULLSCREEN: return GetScreen().Size().cy - 19;
    // A maximized window overhangs the screen by its 4-pixel sizing frame on both sides, hence 8
    // more: 800 gives 808.
    case SM_CXMAXIMIZED: return GetScreen().Size().cx + 8;
    case SM_CYMAXIMIZED: return GetScreen().Size().cy + 8;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_ARRANGE: return 8;  // ARW_HIDE
    default: return 0;
  }
}

DWORD GetSysColor(int index) { return gdi::SystemColor(index); }

// Brushes are made on first request and then shared by all callers, so a caller must not delete
// the one it gets. The mutex keeps two threads from making the same brush twice. An index outside
// 0 to COLOR_MENUBAR gives null before the table is touched.
HBRUSH GetSysColorBrush(int index) {
  static std::mutex m;
  static HBRUSH brushes[COLOR_MENUBAR + 1] = {};
  if (index < 0 || index > COLOR_MENUBAR) return nullptr;
  std::lock_guard<std::mutex> l(m);
  if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));  // kept for the process
  return brushes[index];
}

BOOL MessageBeep(UINT type) {
  // No sound card is used for beeps: a trace marks the place.
  std::fprintf(stderr, "user: MessageBeep(0x%x)\n", type);
  return TRUE;
}

// Only the work area can be asked for, and `param` must point to a RECT. Any other action, or a
// null `param`, returns FALSE and writes nothing.
BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || !param) return FALSE;
  *static_cast<RECT*>(param) = user::GetScreen().WorkArea();
  return TRUE;
}
