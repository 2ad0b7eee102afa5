// CCmdTarget and message maps. A message map is a table of entries (message, notification code,
// control id range) whose handler is a small function that unpacks the message and calls the
// member named in the ON_ macro on the object, so a handler that is virtual is called through its
// virtual slot. Maps chain to the base class's map; the first matching entry wins.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/user/WinUser.h"

#ifndef afx_msg
#define afx_msg
#endif
#ifndef PASCAL
#define PASCAL
#endif

class CCmdTarget;

// Messages reflected from a parent to the control that sent them (WM_REFLECT_BASE + message).
#define WM_REFLECT_BASE 0xBC00
// The notification code of a command from a menu or an accelerator.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// What a handler receives: the message and, for commands and notifications, the id, the code
// and the notification record.
struct AfxMessage {
  UINT message;
  // OnCmdMsg leaves wParam and lParam 0, so a command or notification handler has to work from
  // nID, nCode and pExtra.
  WPARAM wParam;
  LPARAM lParam;
  // The id that was sent, not the start of the entry's range; the _RANGE macros pass it on so that
  // one member can tell its controls apart.
  UINT nID;
  // OnCmdMsg stores only the low word here, so a notification code of -2 arrives as 0xFFFE.
  UINT nCode;    // the notification code, or the WM_CTLCOLOR kind
  void* pExtra;  // AFX_NOTIFY* for WM_NOTIFY
  // OnCmdMsg sets it to TRUE before the call, so a handler that does not write it counts as having
  // handled the command.
  BOOL handled;  // the _EX handlers' answer
};

using AfxHandler = LRESULT (*)(CCmdTarget* target, AfxMessage& m);

// One row of a map. Window messages keep nCode, nID and nLastID at 0, which is what
// FindMessageEntry insists on; commands and notifications are matched on all four values by
// OnCmdMsg.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  // OnCmdMsg compares only the low word with the code it was given, while FindMessageEntry needs
  // the whole value to be 0.
  UINT nCode;
  UINT nID;
  // Inclusive, and equal to nID for a single control: a row with 100 and 109 takes ten ids.
  UINT nLastID;
  AfxHandler pfn;  // null ends the table
};

// One class's link in the chain. Both members point to static data or functions, so a map is
// shared by the objects of its class and holds nothing about any one of them.
struct AFX_MSGMAP {
  // A function, not a pointer to the map, so the base map's static is set up when first asked for
  // and the initialisation order of source files does not matter. Null ends the chain.
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The record a WM_NOTIFY handler reaches through pExtra.
struct AFX_NOTIFY {
  // Where the handler stores the answer to the notification; its C++ return value, if it has one,
  // says only whether it handled it.
  LRESULT* pResult;
  // The common header that starts each notification record; the handler casts it to the fuller
  // structure its code implies.
  NMHDR* pNMHDR;
};

// What a reflected WM_CTLCOLOR carries.
struct AFX_CTLCOLOR {
  // ON_WM_CTLCOLOR_REFLECT hands CtlColor only the device context and the kind, not this handle.
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

// Passing one to OnCmdMsg asks who would handle the command without running the handler. pTarget
// is written only on a match, so after FALSE it still holds what the caller put there.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// Start of every map chain. The static GetThisMessageMap gives the map of one named class, the
// virtual GetMessageMap that of the object's real class; the lookups start from the second and
// move up through the first.
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;

  // Routes a command or notification (nCode: the code in the low word, WM_NOTIFY or a reflected
  // message in the high word, 0 for WM_COMMAND) through the message map; TRUE when handled.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The entry for a window message (nCode and nID 0) in this object's maps, or null.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;

 protected:
  // Static so that END_MESSAGE_MAP can take its address in a derived class, and protected so that
  // only derived classes reach it.
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Leaves the access level at protected, so members declared after it need their own access
// specifier. A class without this macro inherits GetMessageMap and is served by its base class's
// map.
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function and an array that END_MESSAGE_MAP must close, with only entry macros between
// them. The entries' lambdas stand inside a member function, so they may call private and
// protected handlers. baseClass must be the direct base: naming one further up drops the handlers
// of the classes between from the lookup.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    typedef theClass ThisClass [[maybe_unused]];                                    \
    typedef baseClass TheBaseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Each entry macro ends in a comma, so this row with a null handler completes the list and stops
// the walks. TheBaseClass comes from BEGIN_MESSAGE_MAP and supplies the link to the next map.
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, nullptr }                                                                       \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// ---- Entry helpers ---------------------------------------------------------------------------
#define AFX_ENTRY_(msg, code, id, lastId, ...)                                                            \
  {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId), [](CCmdTarget* t_, AfxMessage& m_) -> LRESULT { \
     ThisClass* self_ = static_cast<ThisClass*>(t_);                                                      \
     (void)self_;                                                                                         \
     (void)m_;                                                                                            \
     __VA_ARGS__                                                                                          \
   }},
// The macros keep the sign, which points left of or above the origin need: a low word of 0xFFFB is
// x = -5, not 65531.
#define AFX_POINT_ CPoint(GET_X_LPARAM(m_.lParam), GET_Y_LPARAM(m_.lParam))
// The object may be a temporary one from the thread's handle map, which AfxPurgeTempMaps can free,
// so a handler should not keep the pointer after it returns.
#define AFX_WND_(v) CWnd::FromHandle(reinterpret_cast<HWND>(v))

// ---- Commands and notifications ----------------------------------------------------------------
#define ON_COMMAND(id, memberFxn) AFX_ENTRY_(WM_COMMAND, CN_COMMAND, id, id, self_->memberFxn(); return 0;)
// The member's BOOL becomes the result of OnCmdMsg, so FALSE tells the caller that the command is
// still open.
#define ON_COMMAND_EX(id, memberFxn) \
  AFX_ENTRY_(WM_COMMAND, CN_COMMAND, id, id, m_.handled = self_->memberFxn(m_.nID); return 0;)
// Both ends belong to the range. With ids 100 to 109, id 103 calls the member with 103, and
// subtracting 100 gives the index 3.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  AFX_ENTRY_(WM_COMMAND, CN_COMMAND, id, idLast, self_->memberFxn(m_.nID); return 0;)
// BN_CLICKED is 0, the same as CN_COMMAND, so a button click also matches an ON_COMMAND row with
// its id; whichever row stands first wins.
#define ON_CONTROL(code, id, memberFxn) AFX_ENTRY_(WM_COMMAND, code, id, id, self_->memberFxn(); return 0;)
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) \
  AFX_ENTRY_(WM_COMMAND, code, id, idLast, self_->memberFxn(m_.nID); return 0;)
// Notification codes are negative numbers, and OnCmdMsg keeps only 16 bits of them: NM_CLICK, -2,
// becomes 0xFFFE on both sides. pExtra must point to an AFX_NOTIFY, since the entry reads through
// it without a test.
#define ON_NOTIFY(code, id, memberFxn)                    \
  AFX_ENTRY_(WM_NOTIFY, (WORD)(code), id, id, {           \
    AFX_NOTIFY* n_ = static_cast<AFX_NOTIFY*>(m_.pExtra); \
    self_->memberFxn(n_->pNMHDR, n_->pResult);            \
    return 0;                                             \
  })
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)      \
  AFX_ENTRY_(WM_NOTIFY, (WORD)(code), id, idLast, {       \
    AFX_NOTIFY* n_ = static_cast<AFX_NOTIFY*>(m_.pExtra); \
    self_->memberFxn(m_.nID, n_->pNMHDR, n_->pResult);    \
    return 0;                                             \
  })
// The id is passed although the row names only one, so the same member can serve several rows.
#define ON_NOTIFY_EX(code, id, memberFxn)                           \
  AFX_ENTRY_(WM_NOTIFY, (WORD)(code), id, id, {                     \
    AFX_NOTIFY* n_ = static_cast<AFX_NOTIFY*>(m_.pExtra);           \
    m_.handled = self_->memberFxn(m_.nID, n_->pNMHDR, n_->pResult); \
    return 0;                                                       \
  })

// Reflected notifications, handled by the control that sent them.
#define ON_CONTROL_REFLECT(code, memberFxn) \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, self_->memberFxn(); return 0;)
// The id range is 0 to 0, so the caller must pass nID 0 rather than the control's id, or no row
// matches. The message is 0xBC00 + 0x0111 = 0xBD11, which fits the high word of nCode.
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, m_.handled = self_->memberFxn(); return 0;)
// Here the message is 0xBC00 + 0x004E = 0xBC4E. That makes nCode negative as an int, which is why
// OnCmdMsg converts it to UINT before splitting it.
#define ON_NOTIFY_REFLECT(code, memberFxn)                      \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(code), 0, 0, { \
    AFX_NOTIFY* n_ = static_cast<AFX_NOTIFY*>(m_.pExtra);       \
    self_->memberFxn(n_->pNMHDR, n_->pResult);                  \
    return 0;                                                   \
  })
// Unlike ON_NOTIFY_EX, the member gets no id, since it is the control's own notification.
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                   \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(code), 0, 0, { \
    AFX_NOTIFY* n_ = static_cast<AFX_NOTIFY*>(m_.pExtra);       \
    m_.handled = self_->memberFxn(n_->pNMHDR, n_->pResult);     \
    return 0;                                                   \
  })
// The data comes through lParam, which OnCmdMsg leaves 0, so this row has to be reached as a
// window message through FindMessageEntry. The brush goes back as the message result; a null brush
// reads as 0.
#define ON_WM_CTLCOLOR_REFLECT()                                                               \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, {                                         \
    AFX_CTLCOLOR* c_ = reinterpret_cast<AFX_CTLCOLOR*>(m_.lParam);                             \
    return reinterpret_cast<LRESULT>(self_->CtlColor(CDC::FromHandle(c_->hDC), c_->nCtlType)); \
  })
// DrawItem has no say in the result: the message is answered with TRUE whatever it drew.
#define ON_WM_DRAWITEM_REFLECT()                                                                                     \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, self_->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(m_.lParam)); \
             return TRUE;)
// MeasureItem answers by writing the sizes into the structure itself.
#define ON_WM_MEASUREITEM_REFLECT()                                                \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0,                            \
             self_->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(m_.lParam)); \
             return TRUE;)
// The member gets the scroll code and a 16-bit position; a longer range needs GetScrollInfo for
// the true position.
#define ON_WM_HSCROLL_REFLECT() \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, self_->HScroll(LOWORD(m_.wParam), HIWORD(m_.wParam)); return 0;)
#define ON_WM_VSCROLL_REFLECT() \
  AFX_ENTRY_(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, self_->VScroll(LOWORD(m_.wParam), HIWORD(m_.wParam)); return 0;)

// The macros from here to ON_LBN_KILLFOCUS only fix the code of ON_CONTROL, so their members take
// no arguments and return nothing that is used.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
// STN_CLICKED is 0 as well, so a static control's click matches exactly like a button's. The
// control needs the SS_NOTIFY style to send it.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
// Sent before the changed text is drawn, while EN_CHANGE follows the drawing. Setting the text
// from either member sends the notification again, so such a member needs a guard against
// recursion.
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
// Codes are unique only within one kind of control: LBN_SELCHANGE and CBN_SELCHANGE are both 1.
// The row matches on number and id, so the id must belong to a list box.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)

// ---- Window messages -------------------------------------------------------------------------
#define ON_MESSAGE(message, memberFxn) AFX_ENTRY_(message, 0, 0, 0, return self_->memberFxn(m_.wParam, m_.lParam);)

// Puts self_-> before the call and answers 0, so it suits messages whose result carries no
// information; those that need an answer use AFX_ENTRY_ directly.
#define AFX_VOID_(msg, ...) AFX_ENTRY_(msg, 0, 0, 0, self_->__VA_ARGS__; return 0;)
// The member's result goes back unchanged: 0 lets the creation go on, -1 makes it fail and the
// window is destroyed.
#define ON_WM_CREATE() \
  AFX_ENTRY_(WM_CREATE, 0, 0, 0, return self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(m_.lParam));)
#define ON_WM_DESTROY() AFX_VOID_(WM_DESTROY, OnDestroy())
#define ON_WM_NCDESTROY() AFX_VOID_(WM_NCDESTROY, OnNcDestroy())
#define ON_WM_CLOSE() AFX_VOID_(WM_CLOSE, OnClose())
// The member must validate the window, as BeginPaint does, or WM_PAINT keeps coming.
#define ON_WM_PAINT() AFX_VOID_(WM_PAINT, OnPaint())
#define ON_WM_NCPAINT() AFX_VOID_(WM_NCPAINT, OnNcPaint())
#define ON_WM_ERASEBKGND() \
  AFX_ENTRY_(WM_ERASEBKGND, 0, 0, 0, return self_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(m_.wParam)));)
#define ON_WM_ICONERASEBKGND() \
  AFX_VOID_(WM_ICONERASEBKGND, OnIconEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(m_.wParam))))
#define ON_WM_SIZE() \
  AFX_VOID_(WM_SIZE, OnSize(static_cast<UINT>(m_.wParam), (short)LOWORD(m_.lParam), (short)HIWORD(m_.lParam)))
// The rectangle is the one being dragged, in screen coordinates; changes the member makes in place
// take effect because the answer is TRUE.
#define ON_WM_SIZING()                                                                                               \
  AFX_ENTRY_(WM_SIZING, 0, 0, 0, self_->OnSizing(static_cast<UINT>(m_.wParam), reinterpret_cast<LPRECT>(m_.lParam)); \
             return TRUE;)
// The casts to short keep negative positions: a window at x = -8 arrives as 0xFFF8 and would
// otherwise read as 65528.
#define ON_WM_MOVE() AFX_VOID_(WM_MOVE, OnMove((short)LOWORD(m_.lParam), (short)HIWORD(m_.lParam)))
#define ON_WM_TIMER() AFX_VOID_(WM_TIMER, OnTimer(static_cast<UINT_PTR>(m_.wParam)))
#define ON_WM_SHOWWINDOW() \
  AFX_VOID_(WM_SHOWWINDOW, OnShowWindow(static_cast<BOOL>(m_.wParam), static_cast<UINT>(m_.lParam)))
#define ON_WM_ENABLE() AFX_VOID_(WM_ENABLE, OnEnable(static_cast<BOOL>(m_.wParam)))
// The low word of wParam is the kind of activation, the high word is nonzero when the window is
// minimised. The other window's handle can be null.
#define ON_WM_ACTIVATE() \
  AFX_VOID_(WM_ACTIVATE, OnActivate(LOWORD(m_.wParam), AFX_WND_(m_.lParam), static_cast<BOOL>(HIWORD(m_.wParam))))
// lParam is a thread id here, not a window, so it is passed as a number.
#define ON_WM_ACTIVATEAPP() \
  AFX_VOID_(WM_ACTIVATEAPP, OnActivateApp(static_cast<BOOL>(m_.wParam), static_cast<DWORD>(m_.lParam)))
// The answer matters: FALSE to a deactivation keeps the title bar from changing.
#define ON_WM_NCACTIVATE() AFX_ENTRY_(WM_NCACTIVATE, 0, 0, 0, return self_->OnNcActivate(static_cast<BOOL>(m_.wParam));)
// When wParam is FALSE, lParam points to a single RECT, so only rgrc[0], which lies at the start
// of the structure, may be used.
#define ON_WM_NCCALCSIZE() \
  AFX_VOID_(WM_NCCALCSIZE, OnNcCalcSize(static_cast<BOOL>(m_.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(m_.lParam)))
// The point is in screen coordinates, and the member's hit-test code is the answer.
#define ON_WM_NCHITTEST() \
  AFX_ENTRY_(WM_NCHITTEST, 0, 0, 0, return static_cast<LRESULT>(self_->OnNcHitTest(AFX_POINT_));)
#define ON_WM_GETMINMAXINFO() AFX_VOID_(WM_GETMINMAXINFO, OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(m_.lParam)))
// Sent before the change, so the member can still alter the position, size or flags in place.
#define ON_WM_WINDOWPOSCHANGING() \
  AFX_VOID_(WM_WINDOWPOSCHANGING, OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(m_.lParam)))
// WM_SIZE and WM_MOVE come from the default handling of this message; a member that does not pass
// it on stops both.
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_VOID_(WM_WINDOWPOSCHANGED, OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(m_.lParam)))
// The argument is the window losing the focus, while for OnKillFocus it is the one gaining it;
// either handle can be null.
#define ON_WM_SETFOCUS() AFX_VOID_(WM_SETFOCUS, OnSetFocus(AFX_WND_(m_.wParam)))
#define ON_WM_KILLFOCUS() AFX_VOID_(WM_KILLFOCUS, OnKillFocus(AFX_WND_(m_.wParam)))
#define ON_WM_CAPTURECHANGED() AFX_VOID_(WM_CAPTURECHANGED, OnCaptureChanged(AFX_WND_(m_.lParam)))
#define ON_WM_CANCELMODE() AFX_VOID_(WM_CANCELMODE, OnCancelMode())
// The hit-test code is signed, as HTERROR is -2 and arrives as 0xFFFE; the mouse message in the
// high word is not. A nonzero answer stops further processing of the cursor.
#define ON_WM_SETCURSOR()           \
  AFX_ENTRY_(WM_SETCURSOR, 0, 0, 0, \
             return self_->OnSetCursor(AFX_WND_(m_.wParam), (short)LOWORD(m_.lParam), HIWORD(m_.lParam));)
#define ON_WM_MOUSEACTIVATE()           \
  AFX_ENTRY_(WM_MOUSEACTIVATE, 0, 0, 0, \
             return self_->OnMouseActivate(AFX_WND_(m_.wParam), (short)LOWORD(m_.lParam), HIWORD(m_.lParam));)
// wParam holds the key and button flags, and the point is in client coordinates.
#define AFX_MOUSE_(msg, fn) AFX_VOID_(msg, fn(static_cast<UINT>(m_.wParam), AFX_POINT_))
#define ON_WM_MOUSEMOVE() AFX_MOUSE_(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEHOVER() AFX_MOUSE_(WM_MOUSEHOVER, OnMouseHover)
// Carries no point. It comes only after a TrackMouseEvent request, which has to be renewed after
// each one.
#define ON_WM_MOUSELEAVE() AFX_VOID_(WM_MOUSELEAVE, OnMouseLeave())
// The wheel movement is signed: a high word of 0xFF88 is -120, one notch towards the user. The
// point is in screen coordinates, unlike that of the other mouse messages here.
#define ON_WM_MOUSEWHEEL()    \
  AFX_ENTRY_(                 \
      WM_MOUSEWHEEL, 0, 0, 0, \
      return self_->OnMouseWheel(GET_KEYSTATE_WPARAM(m_.wParam), GET_WHEEL_DELTA_WPARAM(m_.wParam), AFX_POINT_);)
// Expands to the same text as AFX_MOUSE_, but for these messages wParam is a hit-test code and the
// point is in screen coordinates.
#define AFX_NCMOUSE_(msg, fn) AFX_VOID_(msg, fn(static_cast<UINT>(m_.wParam), AFX_POINT_))
#define ON_WM_NCMOUSEMOVE() AFX_NCMOUSE_(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_NCMOUSE_(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_NCMOUSE_(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_NCMOUSE_(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
// lParam splits into repeat count and flags: 0x001E0001 gives count 1 and flags 0x1E, the scan
// code.
#define AFX_KEY_(msg, fn) AFX_VOID_(msg, fn(static_cast<UINT>(m_.wParam), LOWORD(m_.lParam), HIWORD(m_.lParam)))
#define ON_WM_KEYDOWN() AFX_KEY_(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_(WM_KEYUP, OnKeyUp)
// The first argument is a character code here, not a virtual key as in OnKeyDown.
#define ON_WM_CHAR() AFX_KEY_(WM_CHAR, OnChar)
// Keys pressed with Alt come this way; a member that does not pass them on to the default handling
// disables Alt+F4.
#define ON_WM_SYSKEYDOWN() AFX_KEY_(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_KEY_(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_KEY_(WM_SYSCHAR, OnSysChar)
#define ON_WM_GETDLGCODE() AFX_ENTRY_(WM_GETDLGCODE, 0, 0, 0, return static_cast<LRESULT>(self_->OnGetDlgCode());)
// The row's own nCode stays 0 so that FindMessageEntry finds it; the kind of control comes in
// m_.nCode, which the sender of the message must have filled in.
#define ON_WM_CTLCOLOR()                                                                                           \
  AFX_ENTRY_(WM_CTLCOLOR, 0, 0, 0,                                                                                 \
             return reinterpret_cast<LRESULT>(self_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(m_.wParam)), \
                                                                AFX_WND_(m_.lParam), m_.nCode));)
// The first argument is the control's id, or 0 when the item belongs to a menu.
#define ON_WM_DRAWITEM()                                                                                    \
  AFX_ENTRY_(WM_DRAWITEM, 0, 0, 0,                                                                          \
             self_->OnDrawItem(static_cast<int>(m_.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(m_.lParam)); \
             return TRUE;)
#define ON_WM_MEASUREITEM()                                                                                       \
  AFX_ENTRY_(WM_MEASUREITEM, 0, 0, 0,                                                                             \
             self_->OnMeasureItem(static_cast<int>(m_.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(m_.lParam)); \
             return TRUE;)
#define ON_WM_DELETEITEM()                                                                                      \
  AFX_ENTRY_(WM_DELETEITEM, 0, 0, 0,                                                                            \
             self_->OnDeleteItem(static_cast<int>(m_.wParam), reinterpret_cast<LPDELETEITEMSTRUCT>(m_.lParam)); \
             return TRUE;)
// The answer gives the sort order: -1, 0 or 1 for the first item before, equal to or after the
// second.
#define ON_WM_COMPAREITEM()    \
  AFX_ENTRY_(                  \
      WM_COMPAREITEM, 0, 0, 0, \
      return self_->OnCompareItem(static_cast<int>(m_.wParam), reinterpret_cast<LPCOMPAREITEMSTRUCT>(m_.lParam));)
// lParam is 0 for the window's own scroll bar and a handle only for a scroll bar control. The
// position has 16 bits, as in ON_WM_HSCROLL_REFLECT.
#define AFX_SCROLL_(msg, fn)                              \
  AFX_VOID_(msg, fn(LOWORD(m_.wParam), HIWORD(m_.wParam), \
                    reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(m_.lParam)))))
#define ON_WM_HSCROLL() AFX_SCROLL_(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL_(WM_VSCROLL, OnVScroll)
// The system uses the low four bits of the command, so a member must mask them before comparing:
// 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
#define ON_WM_SYSCOMMAND() AFX_VOID_(WM_SYSCOMMAND, OnSysCommand(static_cast<UINT>(m_.wParam), m_.lParam))
#define ON_WM_QUERYDRAGICON() \
  AFX_ENTRY_(WM_QUERYDRAGICON, 0, 0, 0, return reinterpret_cast<LRESULT>(self_->OnQueryDragIcon());)
// From the keyboard both words of lParam are 0xFFFF, and AFX_POINT_ turns them into (-1, -1), so
// the member must choose a position itself.
#define ON_WM_CONTEXTMENU() AFX_VOID_(WM_CONTEXTMENU, OnContextMenu(AFX_WND_(m_.wParam), AFX_POINT_))
// The low word holds the modifier keys and the high word the virtual key.
#define ON_WM_HOTKEY() \
  AFX_VOID_(WM_HOTKEY, OnHotKey(static_cast<UINT>(m_.wParam), LOWORD(m_.lParam), HIWORD(m_.lParam)))
#define ON_WM_INITMENUPOPUP()                                                                        \
  AFX_VOID_(WM_INITMENUPOPUP, OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(m_.wParam)), \
                                              LOWORD(m_.lParam), static_cast<BOOL>(HIWORD(m_.lParam))))
// The first argument is a command id, or the item's index when the flags include MF_POPUP. Flags
// of 0xFFFF with a null menu mean that the menu has closed.
#define ON_WM_MENUSELECT() \
  AFX_VOID_(WM_MENUSELECT, OnMenuSelect(LOWORD(m_.wParam), HIWORD(m_.wParam), reinterpret_cast<HMENU>(m_.lParam)))
// lParam is passed on raw because its meaning depends on the event: the child's handle for
// creation and destruction, the cursor position for a button press.
#define ON_WM_PARENTNOTIFY() AFX_VOID_(WM_PARENTNOTIFY, OnParentNotify(LOWORD(m_.wParam), m_.lParam))
