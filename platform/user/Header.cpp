// The header control (SysHeader32): a row of column cells with text and alignment, drawn by
// itself or by its parent (HDF_OWNERDRAW), laid out by HDM_LAYOUT, resized by dragging a divider
// (HDN_BEGINTRACK, HDN_ITEMCHANGING/HDN_ITEMCHANGED, HDN_ENDTRACK) and clicked (HDN_ITEMCLICK).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/Controls.h"
#include "platform/user/ListControls.h"

namespace user {

namespace {

// The range is inclusive on both sides: with a divider at x = 100, HitItem answers for it from 96
// to 104. The first pixels of a cell therefore belong to the divider on its left, if there is one.
constexpr int kDividerGrip = 4;  // pixels either side of a divider that start a resize

// The defaults are what a new column keeps for each field that the mask of the inserting HDITEMA
// leaves out: no width, left-aligned text and no image.
struct HeaderItem {
  std::string text;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int image = -1;
};

// One per window, shared by all the handlers below. In tracking and pressed, -1 means none. A
// press in OnButtonDown sets at most one of the two; OnButtonUp and OnCaptureChanged put them
// back.
struct HeaderState : ControlState {
  std::vector<HeaderItem> items;
  int tracking = -1;            // the item whose divider is being dragged
  int trackOffset = 0;          // pointer x minus the divider's x when the drag began
  int pressed = -1;             // the item pressed for a click
  HIMAGELIST images = nullptr;  // kept for the owner; the cells draw no pictures of it
};

std::shared_ptr<HeaderState> StateOf(HWND h) { return WindowDataOf<HeaderState>(h, &Wnd::control); }

// Cell positions are not stored but summed from the widths, so a changed width moves all the cells
// after it. With widths 50, 80 and 30, item 1 spans x from 50 to 130. The index must be in range;
// callers check it first.
RECT ItemRect(HWND h, const HeaderState& st, int index) {
  RECT rc;
  GetClientRect(h, &rc);
  int x = 0;
  for (int i = 0; i < index; ++i) x += st.items[static_cast<size_t>(i)].width;
  return RECT{x, 0, x + st.items[static_cast<size_t>(index)].width, rc.bottom};
}

// The item under x, and whether x is on its right divider.
int HitItem(const HeaderState& st, int x, bool* onDivider) {
  int left = 0;
  *onDivider = false;
  // The divider is tested before the cell itself, since its grip reaches into the cells on both
  // sides. With widths 100, 0 and 50, x = 50 gives item 0. For x = 102 the divider at 100 matches,
  // the loop below steps over the zero-width neighbour, and item 1 is returned with the divider
  // flag set.
  for (size_t i = 0; i < st.items.size(); ++i) {
    int right = left + st.items[i].width;
    if (std::abs(x - right) <= kDividerGrip) {
      // The last divider that matches wins, so that zero-width columns can be pulled open.
      size_t j = i;
      int r = right;
      while (j + 1 < st.items.size() && st.items[j + 1].width == 0) r += st.items[++j].width;
      *onDivider = true;
      return static_cast<int>(j);
    }
    if (x >= left && x < right) return static_cast<int>(i);
    left = right;
  }
  return -1;
}

// Fills just the fields that the caller's mask asks for and leaves the others as they were. Text
// is cut to fit the caller's buffer including its terminator: cchTextMax = 5 yields at most 4
// characters and the NUL.
void CopyOut(const HeaderItem& it, HDITEMA* out) {
  if (out->mask & HDI_WIDTH) out->cxy = it.width;
  if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
  if (out->mask & HDI_LPARAM) out->lParam = it.lParam;
  if (out->mask & HDI_IMAGE) out->iImage = it.image;
  if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
    size_t n = std::min(it.text.size(), static_cast<size_t>(out->cchTextMax - 1));
    memcpy(out->pszText, it.text.data(), n);
    out->pszText[n] = '\0';
  }
}

// The counterpart of CopyOut, used for inserting and changing. A negative width becomes 0, which
// the running sums in ItemRect and HitItem rely on, and a null text pointer keeps the old text
// even when HDI_TEXT is set.
void CopyIn(const HDITEMA& in, HeaderItem* it) {
  if (in.mask & HDI_WIDTH) it->width = std::max(0, in.cxy);
  if (in.mask & HDI_FORMAT) it->fmt = in.fmt;
  if (in.mask & HDI_LPARAM) it->lParam = in.lParam;
  if (in.mask & HDI_IMAGE) it->image = in.iImage;
  if ((in.mask & HDI_TEXT) && in.pszText) it->text = in.pszText;
}

// Sends WM_NOTIFY synchronously and hands back the parent's answer. For the notifications that ask
// permission, nonzero means refused; without a parent the result is 0, so the change goes ahead.
LRESULT Notify(HWND h, UINT code, int item, HDITEMA* pitem, int button = 0) {
  HWND parent = NotifyTarget(h);
  if (!parent) return 0;
  NMHEADERA nm{};
  nm.hdr = NMHDR{h, static_cast<UINT_PTR>(GetDlgCtrlID(h)), code};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = pitem;
  return SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Sets an item's width as the user drags: HDN_ITEMCHANGING may refuse it.
void DragWidth(HWND h, HeaderState& st, int index, int width) {
  HeaderItem& it = st.items[static_cast<size_t>(index)];
  width = std::max(0, width);
  // An unchanged width sends no notifications, so pressing and releasing a divider without moving
  // it produces no HDN_ITEMCHANGING or HDN_ITEMCHANGED.
  if (width == it.width) return;
  HDITEMA hd{};
  hd.mask = HDI_WIDTH;
  hd.cxy = width;
  if (Notify(h, HDN_ITEMCHANGING, index, &hd)) return;
  it.width = width;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, HDN_ITEMCHANGED, index, &hd);
}

// Draws the cells from left to right and then the strip after the last one. HeaderProc suppresses
// background erasing, so what is not filled here or by the owner keeps its old pixels.
void Paint(HWND h, HeaderState& st, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int right = 0;
  for (size_t i = 0; i < st.items.size(); ++i) {
    const HeaderItem& it = st.items[i];
    RECT r = ItemRect(h, st, static_cast<int>(i));
    // Taken before the zero-width test, so that it ends as the right edge of the last item, or
    // stays 0 without items, in which case the whole client area is drawn as the empty strip.
    right = r.right;
    if (r.right <= r.left) continue;
    bool pushed = st.pressed == static_cast<int>(i);
    if (it.fmt & HDF_OWNERDRAW) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_HEADER;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = pushed ? ODS_SELECTED : 0;
      dis.hwndItem = h;
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = static_cast<ULONG_PTR>(it.lParam);
      HWND parent = NotifyTarget(h);
      // The owner paints the entire cell, including its background and edge, into the same device
      // context. This code adds nothing to it afterwards.
      if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, pushed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | (pushed ? BF_FLAT : 0));
    // A pressed cell moves its text one pixel right and down, which together with the sunken edge
    // makes it look pushed in.
    RECT text{r.left + 6 + (pushed ? 1 : 0), r.top + (pushed ? 1 : 0), r.right - 6, r.bottom};
    // The alignment is a field inside fmt, next to flags such as HDF_STRING, so it is masked out
    // before comparing. Whatever is neither right nor centre is drawn left.
    UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                            : DT_LEFT;
    DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text,
             align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if (right < rc.right) {
    RECT rest{right, rc.top, rc.right, rc.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
  }
  // The old font goes back in before the device context is handed back, so the control's font does
  // not stay selected there.
  SelectObject(dc, oldFont);
}

}  // namespace

// The text height of the current font plus 8 pixels for edges and spacing: a 13-pixel font gives
// 21. A window without header state is measured with what DrawingFont gives for null.
int HeaderHeight(HWND header) {
  auto sp = StateOf(header);
  TextMeasure tm(DrawingFont(sp ? sp->font : nullptr));
  return tm.Height() + 8;
}

namespace {

// ---- Message handlers ------------------------------------------------------------------------
// HeaderProc unpacks each message and calls one of these.

LRESULT InsertItem(HWND h, HeaderState& st, WPARAM index, const HDITEMA* in) {
  if (!in) return -1;
  // An index past the end appends: with 3 items, index 10 inserts at 3. The position really used
  // is returned, so the caller learns where the item went.
  size_t at = std::min(static_cast<size_t>(std::max<WPARAM>(0, index)), st.items.size());
  HeaderItem it;
  CopyIn(*in, &it);
  st.items.insert(st.items.begin() + static_cast<std::ptrdiff_t>(at), it);
  InvalidateRect(h, nullptr, TRUE);
  return static_cast<LRESULT>(at);
}

LRESULT DeleteItem(HWND h, HeaderState& st, WPARAM index) {
  if (index >= st.items.size()) return FALSE;
  st.items.erase(st.items.begin() + static_cast<std::ptrdiff_t>(index));
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT GetItem(const HeaderState& st, WPARAM index, HDITEMA* out) {
  if (index >= st.items.size() || !out) return FALSE;
  CopyOut(st.items[index], out);
  return TRUE;
}

// HDN_ITEMCHANGING may refuse the change.
LRESULT SetItem(HWND h, HeaderState& st, WPARAM index, HDITEMA* in) {
  if (index >= st.items.size() || !in) return FALSE;
  // The parent is asked before anything is stored, and sees the caller's own structure. CopyIn
  // reads that structure after the answer, so edits the parent makes to it take effect.
  if (Notify(h, HDN_ITEMCHANGING, static_cast<int>(index), in)) return FALSE;
  CopyIn(*in, &st.items[index]);
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, HDN_ITEMCHANGED, static_cast<int>(index), in);
  return TRUE;
}

LRESULT GetItemRect(HWND h, const HeaderState& st, WPARAM index, RECT* out) {
  if (index >= st.items.size() || !out) return FALSE;
  *out = ItemRect(h, st, static_cast<int>(index));
  return TRUE;
}

// The header takes its height off the top of the area and says where it goes.
LRESULT Layout(HWND h, HDLAYOUT* layout) {
  if (!layout || !layout->prc || !layout->pwpos) return FALSE;
  RECT& area = *layout->prc;
  // A hidden header still answers, with height 0, and leaves the area whole. Otherwise, for an
  // area of 0, 0, 300, 200 and a height of 21, the header is placed at 0, 0 with size 300 x 21 and
  // the area's top becomes 21. The window itself is not moved here; the caller applies the
  // WINDOWPOS.
  int height = (WindowStyle(h) & HDS_HIDDEN) ? 0 : HeaderHeight(h);
  *layout->pwpos = WINDOWPOS{h, nullptr, area.left, area.top, area.right - area.left, height, 0};
  area.top += height;
  return TRUE;
}

// Returns the previous list, which is not destroyed here; both lists remain the owner's to free.
LRESULT SetImageList(HeaderState& st, HIMAGELIST images) {
  HIMAGELIST old = st.images;
  st.images = images;
  return reinterpret_cast<LRESULT>(old);
}

LRESULT HitTest(const HeaderState& st, HDHITTESTINFO* info) {
  if (!info) return -1;
  bool divider = false;
  info->iItem = HitItem(st, info->pt.x, &divider);
  info->flags = info->iItem < 0 ? HHT_NOWHERE : divider ? HHT_ONDIVIDER : HHT_ONHEADER;
  return info->iItem;
}

// The sizing cursor over a divider.
LRESULT OnSetCursor(HWND h, const HeaderState& st, WPARAM wParam, LPARAM lParam) {
  // The parameters of WM_SETCURSOR carry a hit-test code and a mouse message but no position, so
  // the pointer is asked for and converted to client coordinates.
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  bool divider = false;
  if (HitItem(st, p.x, &divider) >= 0 && divider) {
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    return TRUE;
  }
  return DefWindowProc(h, WM_SETCURSOR, wParam, lParam);
}

// Builds the width-only HDITEMA that HDN_BEGINTRACK and HDN_ENDTRACK carry.
HDITEMA WidthOf(const HeaderState& st, int item) {
  HDITEMA hd{};
  hd.mask = HDI_WIDTH;
  hd.cxy = st.items[static_cast<size_t>(item)].width;
  return hd;
}

// A press on a divider starts a resize (HDN_BEGINTRACK may refuse it); on a cell of a header
// with buttons, a click.
LRESULT OnButtonDown(HWND h, HeaderState& st, int x) {
  bool divider = false;
  int item = HitItem(st, x, &divider);
  if (item < 0) return 0;
  // Capture keeps the moves and the release coming here when the pointer leaves the header. It is
  // taken before the parent is asked, so a refusal has to release it again.
  SetCapture(h);
  if (divider) {
    HDITEMA hd = WidthOf(st, item);
    if (Notify(h, HDN_BEGINTRACK, item, &hd)) {
      ReleaseCapture();
      return 0;
    }
    st.tracking = item;
    // Remembering where in the grip the press fell keeps the divider from jumping. Pressed at 103
    // for a divider at 100, the offset is 3; moving to 123 then gives 123 - 3 - 0 = 120 for a cell
    // that starts at 0.
    st.trackOffset = x - ItemRect(h, st, item).right;
  } else if (WindowStyle(h) & HDS_BUTTONS) {
    st.pressed = item;
    InvalidateRect(h, nullptr, TRUE);
  }
  return 0;
}

// The system sends the double click in place of the second button-down, so no new drag begins
// here; what to do, such as fitting the column to its contents, is up to the parent.
LRESULT OnDoubleClick(HWND h, const HeaderState& st, int x) {
  bool divider = false;
  int item = HitItem(st, x, &divider);
  if (item >= 0 && divider) Notify(h, HDN_DIVIDERDBLCLICK, item, nullptr);
  return 0;
}

LRESULT OnMouseMove(HWND h, HeaderState& st, int x) {
  // The capture test ignores moves that arrive when this window no longer holds the mouse. Widths
  // change live during the drag, not just at its end.
  if (st.tracking >= 0 && GetCapture() == h)
    DragWidth(h, st, st.tracking, x - st.trackOffset - ItemRect(h, st, st.tracking).left);
  return 0;
}

// The end of a resize (HDN_ENDTRACK) or of a click (HDN_ITEMCLICK when released on the same cell).
LRESULT OnButtonUp(HWND h, HeaderState& st, int x) {
  if (st.tracking >= 0) {
    int item = st.tracking;
    // The release position is applied first, since the last move may have been elsewhere. WidthOf
    // then reads the stored width, so HDN_ENDTRACK reports what was accepted even if the parent
    // refused this step.
    DragWidth(h, st, item, x - st.trackOffset - ItemRect(h, st, item).left);
    st.tracking = -1;
    HDITEMA hd = WidthOf(st, item);
    Notify(h, HDN_ENDTRACK, item, &hd);
  } else if (st.pressed >= 0) {
    int item = st.pressed;
    // Cleared before the notification, so the cell is no longer marked as pressed while the parent
    // handles the click, which may run for long or repaint the header.
    st.pressed = -1;
    InvalidateRect(h, nullptr, TRUE);
    bool divider = false;
    if (HitItem(st, x, &divider) == item) Notify(h, HDN_ITEMCLICK, item, nullptr, 0);
  }
  // Released last, when tracking and pressed are already reset, so the WM_CAPTURECHANGED this
  // causes finds nothing left to cancel.
  if (GetCapture() == h) ReleaseCapture();
  return 0;
}

// Losing the capture abandons a drag or a click without HDN_ENDTRACK or HDN_ITEMCLICK. Widths
// already set during the drag stay.
LRESULT OnCaptureChanged(HWND h, HeaderState& st) {
  st.tracking = -1;
  if (st.pressed >= 0) {
    st.pressed = -1;
    InvalidateRect(h, nullptr, TRUE);
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  // The shared pointer above keeps the state alive until this call returns, even if a parent
  // destroys the header while handling one of the notifications.
  HeaderState& st = *sp;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  // The cast to short keeps the sign: while the mouse is captured, a pointer left of the window
  // gives a negative x. The value has meaning just for the mouse messages.
  const int x = static_cast<short>(LOWORD(lParam));
  switch (msg) {
    // Claims the background as erased, which avoids flicker, because Paint fills the area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, st, dc); });
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(st.items.size());
    case HDM_INSERTITEMA: return InsertItem(h, st, wParam, reinterpret_cast<const HDITEMA*>(lParam));
    case HDM_DELETEITEM: return DeleteItem(h, st, wParam);
    case HDM_GETITEMA: return GetItem(st, wParam, reinterpret_cast<HDITEMA*>(lParam));
    case HDM_SETITEMA: return SetItem(h, st, wParam, reinterpret_cast<HDITEMA*>(lParam));
    case HDM_GETITEMRECT: return GetItemRect(h, st, wParam, reinterpret_cast<RECT*>(lParam));
    case HDM_LAYOUT: return Layout(h, reinterpret_cast<HDLAYOUT*>(lParam));
    case HDM_SETIMAGELIST: return SetImageList(st, reinterpret_cast<HIMAGELIST>(lParam));
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(st.images);
    case HDM_HITTEST: return HitTest(st, reinterpret_cast<HDHITTESTINFO*>(lParam));
    case WM_SETCURSOR: return OnSetCursor(h, st, wParam, lParam);
    case WM_LBUTTONDOWN: return OnButtonDown(h, st, x);
    case WM_LBUTTONDBLCLK: return OnDoubleClick(h, st, x);
    case WM_MOUSEMOVE: return OnMouseMove(h, st, x);
    case WM_LBUTTONUP: return OnButtonUp(h, st, x);
    case WM_CAPTURECHANGED: return OnCaptureChanged(h, st);
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
