// The per-thread state of the MFC layer: the handle maps (permanent and temporary objects), the
// window creation hook, the message being handled, the menu being tracked and the notification
// lock-out of UpdateData; and the owner of a modal window given no parent. Internal to the module.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWnd.h"

struct AfxThreadState {
  AfxThreadState() = default;
  AfxThreadState(const AfxThreadState&) = delete;
  AfxThreadState& operator=(const AfxThreadState&) = delete;
  ~AfxThreadState();

  CWnd* pWndInit = nullptr;  // the object the next window made on this thread is attached to
  HHOOK cbtHook = nullptr;
  MSG lastSentMsg{};  // the message being handled (Default)

  std::unordered_map<HWND, CWnd*> permanentWnds;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> tempWnds;
  std::unordered_map<HMENU, CMenu*> permanentMenus;
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> tempMenus;
  std::unordered_map<HDC, std::unique_ptr<CDC>> tempDCs;
  std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> tempObjects;

  HWND trackingWindow = nullptr;  // the owner of the menu CMenu::TrackPopupMenu shows
  HMENU trackingMenu = nullptr;
  HWND lockoutNotifyWindow = nullptr;  // UpdateData runs on it: control notifications are ignored
};

AfxThreadState& AfxState();

// Frees temporary objects whose handles are no longer valid (all of them when `all`).
void AfxPurgeTempMaps(bool all);

// The owner of a modal window (a dialog, a message box) given no parent: the window the user works
// in, which is the last active pop-up of the application's main window (GetLastActivePopup) or the
// main window itself; null when the thread has no main window, or `modal` is the main window. When
// the owner is a pop-up of the main window, the main window is disabled as well, since the owner
// alone would leave it open to input under the modal window (the caller disables the owner):
// `*disabledMain` is then the main window, which the caller enables again after its loop, else null.
HWND AfxModalOwner(const CWnd* modal, HWND* disabledMain);
