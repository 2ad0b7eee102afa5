// CToolTipCtrl: the tooltip control. A tool is a whole window (no rectangle and id 0: the tool's
// notifications go to the window's parent) or a rectangle of a window under an id of the
// caller's; its text is fixed or LPSTR_TEXTCALLBACK, asked for with TTN_GETDISPINFO. Owners pass
// their mouse messages in with RelayEvent.
#pragma once

#include "platform/mfc/CWnd.h"

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)

 public:
  // A hidden top-most pop-up owned by `parent`.
  BOOL Create(CWnd* parent, DWORD style = 0);

  BOOL AddTool(CWnd* wnd, LPCTSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id = 0);
  void GetText(CString& text, CWnd* wnd, UINT_PTR id = 0) const;
  BOOL GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR id = 0) const;
  void SetToolInfo(LPTOOLINFO info) { SendMessage(TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(info)); }
  void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  BOOL HitTest(CWnd* wnd, CPoint point, LPTOOLINFO info) const;

  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
  // One delay for all three (TTDT_AUTOMATIC), or one of them.
  void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(delay, 0)); }
  void SetDelayTime(DWORD duration, int time) { SendMessage(TTM_SETDELAYTIME, duration, MAKELPARAM(time, 0)); }
  int GetDelayTime(DWORD duration) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, duration)); }
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  void Pop() { SendMessage(TTM_POP); }
  void Update() { SendMessage(TTM_UPDATE); }

  COLORREF GetTipBkColor() const { return static_cast<COLORREF>(SendMessage(TTM_GETTIPBKCOLOR)); }
  void SetTipBkColor(COLORREF color) { SendMessage(TTM_SETTIPBKCOLOR, color); }
  COLORREF GetTipTextColor() const { return static_cast<COLORREF>(SendMessage(TTM_GETTIPTEXTCOLOR)); }
  void SetTipTextColor(COLORREF color) { SendMessage(TTM_SETTIPTEXTCOLOR, color); }
  int GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
  int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }

 private:
  // The record naming a tool: (parent, window) for a window tool, (window, id) otherwise. A tool
  // added by rectangle under id 0 is found by the second form when the first finds nothing.
  BOOL FindToolInfo(CWnd* wnd, UINT_PTR id, TOOLINFO* info) const;
};
