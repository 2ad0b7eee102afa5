// CWnd: the MFC window object. A CWnd is attached to a window either when it creates it (the
// window creation hook attaches it and subclasses the window with AfxWndProc before WM_NCCREATE)
// or by SubclassWindow / DDX_Control. Windows are found again through the calling thread's
// permanent map (FromHandlePermanent) or, for windows without an object of their own, through
// temporary objects (FromHandle).
//
// Messages reach WindowProc, which looks for a handler in the message maps (OnWndMsg) and gives
// what none handles to DefWindowProc: the procedure the window had before it was subclassed.
// Notifications of owner-drawn controls, WM_CTLCOLOR and WM_COMMAND / WM_NOTIFY from controls are
// first reflected to the control's own object (OnChildNotify).
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CDC.h"
#include "platform/user/CommCtrl.h"

class CMenu;
class CScrollBar;
class CDataExchange;
class CFont;

// Where a window is created relative to: passed to Create for compatibility; unused here.
struct CCreateContext;

#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)
// The modal-loop flags of CWnd::RunModalLoop.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004
// m_nFlags bits.
#define WF_CONTINUEMODAL 0x0001
#define WF_MODALLOOP 0x0002
#define WF_TEMPHIDE 0x0010

// The inline members largely pass m_hWnd to the API function of the same name. The leading ::
// matters there, because the bare name would find the member itself. Windows that such calls
// return go through FromHandle, so callers get a CWnd and not a raw handle.
class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd() = default;
  ~CWnd() override;
  // Copying is ruled out because two objects would then hold one handle and one saved window
  // procedure, while the permanent map leads from a handle back to a single object.
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Null until a window is attached. The inline forwarders pass it on untested, and Win32 gives a
  // null window a meaning of its own in some calls: GetDC, for one, then returns the screen's
  // device context. Check it before calling on an object that may have no window.
  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }  // NOLINT: as in MFC
  // Gives null for an object without a window. The member is read through this with no null test,
  // so the CWnd pointer itself must be valid.
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Compares handles, not object addresses, so a temporary and a permanent object of one window
  // are equal. Two objects without windows are equal too, as both handles are null.
  bool operator==(const CWnd& other) const { return other.m_hWnd == m_hWnd; }
  bool operator!=(const CWnd& other) const { return other.m_hWnd != m_hWnd; }

  // ---- Handle maps ----
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  // Frees the calling thread's temporary objects (those of windows that are gone, or all).
  static void DeleteTempMap(bool onlyDeadWindows = false);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  virtual BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // ---- Creation ----
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context = nullptr);
  // As in CreateWindowEx, idOrMenu holds the control id for a child window and a menu handle for
  // other windows.
  virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  // Takes corners where the other overload takes a size: a rectangle of 10, 20, 110, 50 stands for
  // x 10, y 20, width 100 and height 30.
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();
  // The structure comes by reference so that an override can change the class, style or size
  // before the window is made; returning FALSE gives up the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow() {}
  // The base does nothing, so the object outlives its window. A class whose objects live on the
  // heap and free themselves does so in its override, as the last act, since no member may be
  // touched afterwards.
  virtual void PostNcDestroy() {}

  // ---- Messages ----
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The return value tells whether a handler was found and result carries the handler's answer.
  // The two are separate because zero is a valid answer to many messages.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // TRUE means the control has dealt with its own notification and the parent need not. The
  // answer, where the message has one, goes through result; FALSE leaves the message to the
  // parent.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Sees a message before it is dispatched; TRUE means it has been used up and must not be
  // translated or dispatched any more.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Hands out the address of the slot, not its value, so that a caller can both read and replace
  // the previous procedure. It is virtual so that a derived class can keep that procedure
  // somewhere else than in the object.
  virtual WNDPROC* GetSuperWndProcAddr() { return &m_pfnSuper; }
  // The current message of the calling thread handed to DefWindowProc.
  LRESULT Default();
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL SendChildNotifyLastMsg(LRESULT* result = nullptr);
  static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
  // PreTranslateMessage of the window of `msg` and of each of its parents up to `stop`.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
  static const MSG* GetCurrentMessage();

  // Waits for the window's answer, so handlers run, and may even destroy the window, before this
  // returns. Const promises only that the object is unchanged, not the window.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  // Returns before the message is handled, and the result tells only whether it was queued.
  // Pointers in the parameters must still be valid later, which rules out the caller's local
  // variables.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
  }
  // Acts like SendMessage for a window of the calling thread, but does not wait when the window
  // belongs to another thread.
  BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendNotifyMessage(m_hWnd, message, wParam, lParam);
  }
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

  // ---- Modal loops ----
  int RunModalLoop(DWORD flags = 0);
  // Tests the bit that keeps a modal loop running. The comparison turns the masked value into a
  // plain 0 or 1. An override can add a condition of its own for ending the loop.
  virtual BOOL ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
  virtual void EndModalLoop(int result);

  // ---- Data exchange ----
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // Reached through UpdateData, whose argument sets the direction: TRUE moves control contents
  // into members and validates them, FALSE fills the controls. One list of exchange calls in an
  // override serves both ways; the base exchanges nothing.
  virtual void DoDataExchange(CDataExchange*) {}

  // ---- State ----
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
  // Picks the static overload by its leading HWND. The removed and added bits are masks, so
  // several styles can change in one call.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0) { return ModifyStyle(m_hWnd, remove, add, flags); }
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0) { return ModifyStyleEx(m_hWnd, remove, add, flags); }
  static BOOL ModifyStyle(HWND hwnd, DWORD remove, DWORD add, UINT flags);
  static BOOL ModifyStyleEx(HWND hwnd, DWORD remove, DWORD add, UINT flags);
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  // Returns the previous id. Zero is ambiguous, as it is both the failure value and a possible
  // earlier id.
  int SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, id)); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  // The result is about the state before the call: nonzero when the window was disabled, zero when
  // it was enabled. It does not report success.
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  // The null test comes first so that wnd is not dereferenced when there is none. Descendants at
  // any depth count, not just direct children.
  BOOL IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }

  void SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
  // The size includes the terminator: with max 10 at most 9 characters arrive. GetWindowTextLength
  // leaves the terminator out, so a buffer made from its result needs one more.
  int GetWindowText(LPTSTR buffer, int max) const { return ::GetWindowText(m_hWnd, buffer, max); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  // The previous icon, which WM_SETICON returns, is dropped here. A caller that must destroy it
  // has to fetch it with GetIcon first.
  void SetIcon(HICON icon, BOOL big) {
    ::SendMessage(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  HICON GetIcon(BOOL big) const {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
  }

  // ---- Tree ----
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  // A null parent makes the desktop the parent. The result is the former parent, not the new one.
  CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
  // Asks the window for its owner, which a child window does not have. GetParent differs: for an
  // owned top-level window it can return the owner.
  CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
  // For a top-level window this slot holds the owner, in spite of its name. A child window's
  // parent must be changed with SetParent instead.
  void SetOwner(CWnd* owner) {
    ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner ? owner->m_hWnd : nullptr));
  }
  CWnd* GetTopLevelParent() const;
  // Climbs through parents and owners alike: from a button in a dialog owned by a main window it
  // arrives at the main window.
  CWnd* GetTopLevelOwner() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOTOWNER)); }
  CWnd* GetParentOwner() const;
  CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
  CWnd* GetNextWindow(UINT next = GW_HWNDNEXT) const { return FromHandle(::GetWindow(m_hWnd, next)); }
  CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
  // The object may be a temporary one that DeleteTempMap frees later, so keep the HWND and not the
  // pointer beyond the current message. The same holds for the other members that return
  // FromHandle's result.
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  // Writes the raw handle, without a map search or a temporary object; out must not be null.
  void GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
  }
  CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const {
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
  }
  static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  // Looks at the whole desktop, so the window may belong to another program. GetActiveWindow sees
  // only the calling thread's windows.
  static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  // Returns the window that had the focus before, which is what a caller needs to give it back.
  // SetActiveWindow and SetCapture likewise return the previous holder.
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
  // Expects client coordinates, unlike WindowFromPoint, which expects screen coordinates. Only
  // direct children are searched.
  CWnd* ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }
  CWnd* ChildWindowFromPoint(POINT p, UINT flags) const {
    return FromHandle(::ChildWindowFromPointEx(m_hWnd, p, flags));
  }
  // A null class name or window name matches any, so a search can go by one of them alone.
  static CWnd* FindWindow(LPCTSTR className, LPCTSTR windowName) {
    return FromHandle(::FindWindow(className, windowName));
  }

  // ---- Dialog items ----
  void SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
  int GetDlgItemText(int id, LPTSTR buffer, int max) const {
    return static_cast<int>(::GetDlgItemText(m_hWnd, id, buffer, max));
  }
  int GetDlgItemText(int id, CString& text) const;
  // The value travels as unsigned and isSigned decides how it is written: 0xFFFFFFFF appears as -1
  // with TRUE and as 4294967295 with FALSE.
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  // Zero is returned both for the text 0 and for text that is no number; only translated tells
  // them apart. With isSigned TRUE the result has to be cast to int.
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  // Unchecks the buttons in the id range first to last except the one given, so the ids of a group
  // must be consecutive and no foreign button may lie between them.
  void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
  int GetCheckedRadioButton(int first, int last) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
  }
  void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }
  // With both parameters zero the dialog moves to the next tab stop. Going through the dialog
  // rather than SetFocus lets it keep the default button's look in step.
  void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void GotoDlgCtrl(CWnd* control);

  // ---- Position and size ----
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
  // Turns corners into a size: left 10 and right 110 give width 100. The right and bottom edges
  // lie just outside the rectangle, so no 1 is added.
  void MoveWindow(LPCRECT r, BOOL repaint = TRUE) {
    MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  // Left and top come back as zero, since the rectangle is in the window's own client coordinates;
  // GetWindowRect answers in screen coordinates.
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  BOOL GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }
  void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
  void ClientToScreen(LPRECT r) const;
  void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(LPRECT r) const;
  void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
  }
  // Treats the rectangle as an array of two points, left/top and right/bottom, hence the count of
  // 2. This relies on RECT having its four fields in that order. A null target means the screen.
  void MapWindowPoints(CWnd* to, LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rect), 2);
  }
  // Centres the window over `alternateOwner`, its owner or parent, or the screen.
  void CenterWindow(CWnd* alternateOwner = nullptr);
  // After success the system owns the region, and the caller must neither use nor delete it.
  // GetWindowRgn instead copies into a region that the caller has already created.
  int SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }
  int GetWindowRgn(HRGN rgn) const { return ::GetWindowRgn(m_hWnd, rgn); }

  // ---- Painting ----
  CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
  CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
  CDC* GetDCEx(CRgn* clip, DWORD flags) {
    return CDC::FromHandle(::GetDCEx(m_hWnd, clip ? static_cast<HRGN>(clip->m_hObject) : nullptr, flags));
  }
  // Pairs with GetDC, GetWindowDC and GetDCEx; a context from BeginPaint goes back through
  // EndPaint instead.
  int ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
  // Belongs in a WM_PAINT handler, with EndPaint on the same structure afterwards. It empties the
  // update region, so GetUpdateRect must be called earlier.
  CDC* BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
  void EndPaint(LPPAINTSTRUCT ps) { ::EndPaint(m_hWnd, ps); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void InvalidateRgn(CRgn* rgn, BOOL erase = TRUE) {
    ::InvalidateRgn(m_hWnd, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr, erase);
  }
  void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
  void ValidateRgn(CRgn* rgn) { ::ValidateRgn(m_hWnd, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr); }
  BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE) { return ::GetUpdateRect(m_hWnd, rect, erase); }
  // Paints at once by sending WM_PAINT past the message queue, and does nothing when no part of
  // the window is invalid.
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  // The default flags erase and repaint before the call returns. Without a rectangle and region
  // the whole client area is meant; when both are given, the region wins.
  BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn* rgn = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, rect, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr, flags);
  }
  // Switching redraw back on does not by itself show what changed in between, so follow it with
  // Invalidate or RedrawWindow.
  void SetRedraw(BOOL redraw = TRUE) { ::SendMessage(m_hWnd, WM_SETREDRAW, redraw, 0); }

  // ---- Timers, input, scroll bars, menus ----
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void(CALLBACK* proc)(HWND, UINT, UINT_PTR, DWORD)) {
    // With a null callback the ticks arrive as WM_TIMER and so reach OnTimer. Setting an id that
    // is already running on this window replaces that timer.
    return ::SetTimer(m_hWnd, id, elapse, proc);
  }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
  void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE) {
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
  }
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL);
  // The caller fills in cbSize and fMask here. The API returns the thumb position, for which zero
  // is valid, so it cannot serve as a success flag and TRUE is returned regardless.
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE) {
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    return TRUE;
  }
  // The largest position a scroll bar can take: its maximum less the page it shows.
  int GetScrollLimit(int bar);
  void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }
  BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH) {
    return ::EnableScrollBar(m_hWnd, static_cast<UINT>(bar), arrows);
  }
  CMenu* GetSystemMenu(BOOL revert) const;
  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);
  BOOL OpenClipboard() { return ::OpenClipboard(m_hWnd); }

  // ---- Default message handlers (each hands its message to DefWindowProc) ----
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  // The last message a window receives; PostNcDestroy follows it. Work that needs the window must
  // be done by now.
  afx_msg void OnNcDestroy();
  // The default destroys the window, so an override that wants it to stay open simply does not
  // call the base.
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnIconEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSizing(UINT side, LPRECT rect);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnActivateApp(BOOL active, DWORD threadId);
  afx_msg BOOL OnNcActivate(BOOL active);
  // With calcValidRects TRUE the structure holds three rectangles and a window position; with
  // FALSE only the first rectangle may be used.
  afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  // The default processing of this message is what produces WM_SIZE and WM_MOVE. An override that
  // does not call the base therefore silences OnSize and OnMove.
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  afx_msg void OnCancelMode();
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnMButtonDown(UINT flags, CPoint point);
  afx_msg void OnMButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseHover(UINT flags, CPoint point);
  // Comes only after a request through TrackMouseEvent, and that request is then used up, so it
  // must be repeated for the next leave.
  afx_msg void OnMouseLeave();
  // One wheel notch is a delta of 120, and finer wheels send less, so add the parts up. The point
  // is in screen coordinates, unlike that of OnMouseMove.
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg void OnNcMouseMove(UINT hitTest, CPoint point);
  afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT hitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT hitTest, CPoint point);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysKeyUp(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
  afx_msg UINT OnGetDlgCode();
  // The returned brush is used after the handler ends and is not deleted by the system, so it must
  // outlive the call and have an owner that frees it.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
  afx_msg void OnDeleteItem(int id, LPDELETEITEMSTRUCT dis);
  afx_msg int OnCompareItem(int id, LPCOMPAREITEMSTRUCT cis);
  // The position means something only for the thumb codes and has just 16 bits in the message;
  // larger ranges need GetScrollInfo. The bar is null for the window's own scroll bar.
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  // The system uses the low four bits of the id itself, so mask with 0xFFF0 before comparing with
  // an SC_ constant.
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg HCURSOR OnQueryDragIcon();
  // A menu asked for by keyboard has the point (-1, -1), so the handler has to choose a place
  // itself.
  afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
  afx_msg void OnHotKey(UINT id, UINT key1, UINT key2);
  afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
  afx_msg void OnMenuSelect(UINT item, UINT flags, HMENU menu);
  afx_msg void OnParentNotify(UINT message, LPARAM lParam);

 protected:
  // The procedure that subclassing replaced, reached through GetSuperWndProcAddr. Null until there
  // is one.
  WNDPROC m_pfnSuper = nullptr;
  UINT m_nFlags = 0;
  int m_nModalResult = 0;

  DECLARE_MESSAGE_MAP()

  friend LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  friend LRESULT CALLBACK AfxCbtHook(int code, WPARAM wParam, LPARAM lParam);
};

// The window procedure of every window with a CWnd object.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC AfxGetAfxWndProc();
// The next window made on this thread is attached to `wnd` (its creation hook).
void AfxHookWindowCreate(CWnd* wnd);
// False when the hook did not run (no window was made).
bool AfxUnhookWindowCreate();
// A window class of its own for the given class style, cursor, background and icon.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
// The class name CWnd::Create uses when it is given none.
#define AFX_WND_CLASS "AfxWnd"
