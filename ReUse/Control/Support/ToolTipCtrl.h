// CToolTipCtrl: the tooltip object of the controls. It keeps its tools (a window, an id, an area
// and a text, or LPSTR_TEXTCALLBACK for text asked for on demand) on a hidden pop-up window of its
// own; owners relay their mouse messages to it. The text of a tool is read with GetText.
#pragma once

#include <vector>

#include "platform/mfc/CWnd.h"

#ifndef LPSTR_TEXTCALLBACK
#define LPSTR_TEXTCALLBACK (reinterpret_cast<LPSTR>(-1))
#endif
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

class CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A tool: the window (its whole client area when `rect` is null), an id and a text.
  BOOL AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id = 0);
  void GetText(CString& text, CWnd* wnd, UINT_PTR id = 0) const;
  int GetToolCount() const { return static_cast<int>(m_tools.size()); }
  void Activate(BOOL activate) { m_bActive = activate; }
  BOOL IsActive() const { return m_bActive; }
  void SetDelayTime(UINT duration, int time = TTDT_AUTOMATIC);
  UINT GetDelayTime(DWORD duration) const { return duration == TTDT_INITIAL || duration == TTDT_AUTOMATIC ? m_nInitial : 0; }
  // Mouse messages of the tools pass through here; the last one is kept.
  void RelayEvent(LPMSG msg);
  const MSG& GetLastRelayed() const { return m_lastRelayed; }
  int GetRelayCount() const { return m_nRelayed; }

 private:
  struct Tool {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    CRect rect;
    bool wholeWindow = true;
    bool callback = false;
    CString text;
  };
  Tool* FindTool(HWND hwnd, UINT_PTR id);
  const Tool* FindTool(HWND hwnd, UINT_PTR id) const;
  std::vector<Tool> m_tools;
  BOOL m_bActive = TRUE;
  UINT m_nInitial = 500;
  MSG m_lastRelayed{};
  int m_nRelayed = 0;
};
