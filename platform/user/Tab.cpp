// The tab control (SysTabControl32): a row of tabs along the top of the control, each sized to
// its text; the selected tab stands out and a frame encloses the display area below the row. A
// click on another tab asks the parent (TCN_SELCHANGING; a nonzero answer keeps the old tab),
// selects it and tells the parent (TCN_SELCHANGE). TCM_SETCURSEL selects without notifying.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/Controls.h"

namespace user {

namespace {

// `param` is the application's own value: it is stored on insertion and returned by TCM_GETITEMA,
// and nothing here interprets it.
struct TabItem {
  std::string text;
  LPARAM param = 0;
};

// `current` is -1 for no selection, or else an index into `items`. Code that changes the list must
// adjust it, as the insert and delete-all messages do.
struct TabState : ControlState {
  std::vector<TabItem> items;
  int current = -1;
};

std::shared_ptr<TabState> StateOf(HWND h) { return WindowDataOf<TabState>(h, &Wnd::control); }

int RowHeight(TabState& st) {
  TextMeasure measure(DrawingFont(st.font));
  // TabRects uses the same padding of 6; the two must change together, or the frame and the
  // display area no longer meet the bottom of the tabs.
  return measure.Height() + 6;
}

// The rectangle of each tab, left to right.
std::vector<RECT> TabRects(TabState& st) {
  TextMeasure measure(DrawingFont(st.font));
  const int height = measure.Height() + 6;
  std::vector<RECT> rects;
  // With a measured height of 14 and texts 30 and 20 wide, the tabs are {2, 2, 44, 22} and {44, 2,
  // 76, 22}. Painting, clicks and TCM_GETITEMRECT all take their rectangles from here, so they
  // agree.
  int x = 2;
  for (const TabItem& item : st.items) {
    const int w = measure.Width(item.text) + 12;
    rects.push_back(RECT{x, 2, x + w, 2 + height});
    x += w;
  }
  return rects;
}

void Paint(HWND h, TabState& st, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  const int row = RowHeight(st) + 2;
  // The frame begins at the bottom of the tabs (20 + 2 = 22 for a text height of 14). It is drawn
  // before them so that the selected tab can cover part of its top line.
  RECT frame{rc.left, rc.top + row, rc.right, rc.bottom};
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  HGDIOBJ old = SelectObject(dc, DrawingFont(st.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const std::vector<RECT> rects = TabRects(st);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    // The selected tab grows by 2 upwards and 1 downwards, {2, 2, 44, 22} becoming {2, 0, 44, 23}.
    // Its fill then wipes out the frame line below it, and the tab opens into the display area.
    if (static_cast<int>(i) == st.current) {
      r.top -= 2;
      r.bottom += 1;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    DrawText(dc, st.items[i].text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, old);
}

// Returns the index selected before the call, or -1 for an index out of range; -1 itself is
// accepted and clears the selection. A refused change also returns the old index, so the result
// does not tell whether the selection moved.
LRESULT Select(HWND h, TabState& st, int index, bool notify) {
  const int old = st.current;
  if (index < -1 || index >= static_cast<int>(st.items.size())) return -1;
  if (notify && index == old) return old;
  // `current` still names the old tab while the parent decides, and already the new one when
  // TCN_SELCHANGE is sent, so a handler can ask with TCM_GETCURSEL in both.
  if (notify && NotifyParentNm(h, TCN_SELCHANGING)) return old;
  st.current = index;
  InvalidateRect(h, nullptr, TRUE);
  if (notify) NotifyParentNm(h, TCN_SELCHANGE);
  return old;
}

}  // namespace

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  TabState& st = *sp;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, st, dc); });
    case WM_NCHITTEST: return HTCLIENT;
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const std::vector<RECT> rects = TabRects(st);
      // PtInRect leaves out the right and bottom edges, so a point on the border of two tabs
      // belongs to the right one. A click beside the tabs changes nothing.
      for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p)) {
          Select(h, st, static_cast<int>(i), true);
          break;
        }
      return 0;
    }
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(st.items.size());
    case TCM_INSERTITEMA: {
      const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (!item) return -1;
      TabItem entry;
      if ((item->mask & TCIF_TEXT) && item->pszText) entry.text = item->pszText;
      if (item->mask & TCIF_PARAM) entry.param = item->lParam;
      // An index past the end appends: 99 with three tabs inserts at 3, and 3 is returned.
      const size_t at = std::min(static_cast<size_t>(wParam), st.items.size());
      st.items.insert(st.items.begin() + static_cast<std::ptrdiff_t>(at), entry);
      // Without a selection, tab 0 becomes current and the parent is not told. Otherwise the
      // selection stays on the same tab: with `current` 1, an insertion at 0 or 1 makes it 2, and
      // one at 2 leaves it.
      if (st.current < 0)
        st.current = 0;
      else if (static_cast<int>(at) <= st.current)
        ++st.current;
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_GETITEMA: {
      auto* item = reinterpret_cast<TCITEMA*>(lParam);
      if (!item || wParam >= st.items.size()) return FALSE;
      const TabItem& entry = st.items[wParam];
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // Leaves room for the terminator: with `cchTextMax` 4, "General" is returned as "Gen".
        const size_t n = std::min(entry.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        entry.text.copy(item->pszText, n);
        item->pszText[n] = '\0';
      }
      if (item->mask & TCIF_PARAM) item->lParam = entry.param;
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      st.items.clear();
      st.current = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT: {
      const std::vector<RECT> rects = TabRects(st);
      if (!lParam || wParam >= rects.size()) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = rects[wParam];
      return TRUE;
    }
    case TCM_GETCURSEL: return st.current;
    case TCM_SETCURSEL: return Select(h, st, static_cast<int>(wParam), false);
    case TCM_ADJUSTRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      // For a text height of 14, `row` is 22 and a window area of {0, 0, 200, 100} gives the
      // display area {2, 24, 198, 98}. The two branches are exact opposites, so converting there
      // and back restores the rectangle.
      const int row = RowHeight(st) + 2;
      if (wParam) {  // display area -> window area
        rect->left -= 2;
        rect->right += 2;
        rect->bottom += 2;
        rect->top -= row + 2;
      } else {
        rect->left += 2;
        rect->right -= 2;
        rect->bottom -= 2;
        rect->top += row + 2;
      }
      return 0;
    }
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
