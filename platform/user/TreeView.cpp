// The tree view (SysTreeView32): items with a text (or a text asked of the parent), pictures,
// state and lParam under parents, expanded and collapsed by message, by the button, by double
// click and by the keys; one selected item (the caret) and one drop target; rows of equal height
// scrolled by rows (vertical) and pixels (horizontal); hit testing with the TVHT_ flags.
//
// Geometry of a row: an item at depth d (top-level items 0) has d indent columns before it, one
// more with TVS_LINESATROOT (and lines or buttons); its button sits in the last of them. Then come
// the state picture and the picture (when the lists are set), and the label: the text with 2
// pixels on each side. Rows are as high as the text plus 3 or the picture, whichever is larger,
// made even unless TVS_NONEVENHEIGHT.
//
// Item handles are numbers given out by the tree and never reused, so a deleted item's handle
// is simply not found.
#include <strings.h>
#include <algorithm>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/user/Controls.h"
#include "platform/user/ListControls.h"

namespace user {

namespace {

// The kDefaultIndent, kMinIndent, kButton, kIconGap and kLabelPad values are pixels; kWheelRows
// counts rows for one full wheel notch.
constexpr int kDefaultIndent = 19;
constexpr int kMinIndent = 5;
constexpr int kButton = 9;
constexpr int kIconGap = 3;
constexpr int kLabelPad = 2;
constexpr int kWheelRows = 3;
// Zero does double duty: it is the key of the invisible root in `nodes`, and as a caret, drop
// target or function result it means no item.
constexpr uintptr_t kRootId = 0;

// One item. The tree is held twice, by `parent` going up and by `kids` going down, so an insert or
// removal must change both sides together.
struct Node {
  std::string text;
  // When set, `text` stays empty and TextOf asks the parent window each time the text is needed.
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  // TVIS_ bits. TVIS_SELECTED and TVIS_DROPHILITED mirror `caret` and `dropTarget` in TreeState,
  // so they are changed together with those fields.
  UINT state = 0;
  LPARAM lParam = 0;
  int children = -2;  // -2: from the child items, I_CHILDRENCALLBACK, or 0/1 as set
  uintptr_t parent = kRootId;
  std::vector<uintptr_t> kids;
};

// All that one tree window remembers. Items refer to each other by id and not by pointer, so an id
// kept across a notification can be looked up again to see whether the item is still there.
struct TreeState : ControlState {
  std::unordered_map<uintptr_t, Node> nodes;  // kRootId is the invisible root
  // Starts at 1 because 0 is the root.
  uintptr_t nextId = 1;
  uintptr_t caret = 0;
  uintptr_t dropTarget = 0;
  int top = 0;  // first visible row
  // How many pixels the content is shifted to the left; Geometry subtracts it and ContentWidth
  // adds it back.
  int xOffset = 0;
  int indent = kDefaultIndent;
  int itemHeight = 0;           // set by TVM_SETITEMHEIGHT; 0: from the font and pictures
  // A cache of the expanded part of the tree, scrolled out of view or not. Read it through Rows(),
  // which rebuilds it when `rowsDirty` is set.
  std::vector<uintptr_t> rows;  // the visible items in order
  bool rowsDirty = true;
  HIMAGELIST normal = nullptr, stateList = nullptr;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, line = CLR_DEFAULT;
  // Made by BoldFont from `boldFrom` and owned here. It is made anew when the base font is no
  // longer `boldFrom`.
  HFONT bold = nullptr;
  HFONT boldFrom = nullptr;
  uintptr_t pressed = 0;  // the item the left button went down on
  // Indexing creates the root node, so NodeOf(st, kRootId) works from the start and an empty tree
  // needs no special case.
  TreeState() { nodes[kRootId]; }
  ~TreeState() override {
    if (bold) DeleteObject(bold);
  }
};

// The shared pointer is null when the window has no tree state; TreeViewProc then leaves the
// message to DefWindowProc.
std::shared_ptr<TreeState> StateOf(HWND h) { return WindowDataOf<TreeState>(h, &Wnd::control); }

DWORD Style(HWND h) { return WindowStyle(h); }

uintptr_t Id(HTREEITEM item) { return reinterpret_cast<uintptr_t>(item); }
// The root turns into a null handle, so callers outside never see its id: the parent of a
// top-level item is answered as null.
HTREEITEM Handle(uintptr_t id) { return id == kRootId ? nullptr : reinterpret_cast<HTREEITEM>(id); }

// For handles that come from outside: null, TVI_ROOT and unknown or deleted handles all give
// nullptr. Ids already known to exist go through NodeOf instead.
Node* Find(TreeState& st, HTREEITEM item) {
  uintptr_t id = Id(item);
  if (id == kRootId || item == TVI_ROOT) return nullptr;
  auto it = st.nodes.find(id);
  return it == st.nodes.end() ? nullptr : &it->second;
}

// The id must exist, since at() throws for a missing key. After a notification, check
// nodes.count(id) before calling this again.
Node& NodeOf(TreeState& st, uintptr_t id) { return st.nodes.at(id); }

// `hdr` must be the first member of the notification structure, because the parent receives its
// address as that of the whole structure. The header is filled in on each call, so one structure
// can serve for a pair such as TVN_SELCHANGING and TVN_SELCHANGED. With no parent the answer is 0,
// which callers read as "go on".
LRESULT SendNotify(HWND h, NMHDR* hdr, UINT code) {
  HWND parent = NotifyTarget(h);
  if (!parent) return 0;
  *hdr = NMHDR{h, static_cast<UINT_PTR>(GetDlgCtrlID(h)), code};
  return SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// Fills the item part of a notification. No item, or one that is gone, gives a zeroed structure
// with a null hItem. The text is left out, and the mask says so.
void Describe(TreeState& st, uintptr_t id, TVITEMA* out) {
  *out = TVITEMA{};
  if (id == kRootId || !st.nodes.count(id)) return;
  const Node& n = NodeOf(st, id);
  out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  out->hItem = Handle(id);
  out->state = n.state;
  out->stateMask = 0xFFFF;
  out->lParam = n.lParam;
  out->iImage = n.image;
  out->iSelectedImage = n.selectedImage;
}

// ---- Item facts (with the parent asked for what it supplies) --------------------------------

void AskDisplay(HWND h, TreeState& st, uintptr_t id, UINT mask, NMTVDISPINFOA* info, char* buf, int size) {
  *info = NMTVDISPINFOA{};
  // Everything needed from the node is copied before the message is sent, as the parent may change
  // the tree while it answers.
  const Node& n = NodeOf(st, id);
  info->item.mask = mask;
  info->item.hItem = Handle(id);
  info->item.state = n.state;
  info->item.lParam = n.lParam;
  info->item.pszText = buf;
  info->item.cchTextMax = size;
  // A parent that ignores the request leaves an empty string behind and not stack garbage.
  if (buf && size > 0) buf[0] = '\0';
  SendNotify(h, &info->hdr, TVN_GETDISPINFO);
}

// Returns a copy, so the result outlives later changes to the item. A text from the parent is not
// stored: each call sends a new TVN_GETDISPINFO, which makes measuring, sorting and painting of
// such items call out to the parent.
std::string TextOf(HWND h, TreeState& st, uintptr_t id) {
  const Node& n = NodeOf(st, id);
  if (!n.textCallback) return n.text;
  char buf[260];
  NMTVDISPINFOA info;
  AskDisplay(h, st, id, TVIF_TEXT, &info, buf, sizeof buf);
  // The parent may answer with a text of its own instead of filling the buffer.
  if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACK) return std::string();
  // The length is bounded either way: by the 260 bytes of the local buffer when the parent filled
  // it, or by 4096 when it pointed to a text of its own.
  return std::string(info.item.pszText, strnlen(info.item.pszText, info.item.pszText == buf ? sizeof buf : 4096));
}

// `selected` picks which of the two pictures is meant, and only that one is asked for. The answer
// is not stored in the node.
int ImageOf(HWND h, TreeState& st, uintptr_t id, bool selected) {
  const Node& n = NodeOf(st, id);
  int image = selected ? n.selectedImage : n.image;
  if (image != I_IMAGECALLBACK) return image;
  NMTVDISPINFOA info;
  AskDisplay(h, st, id, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, &info, nullptr, 0);
  return selected ? info.item.iSelectedImage : info.item.iImage;
}

// Real child items win over whatever was declared. Without them the parent's answer or the
// declared 1 counts, which lets an item show a button and be expanded before its children are
// inserted.
bool HasChildren(HWND h, TreeState& st, uintptr_t id) {
  const Node& n = NodeOf(st, id);
  if (!n.kids.empty()) return true;
  if (n.children == I_CHILDRENCALLBACK) {
    NMTVDISPINFOA info;
    AskDisplay(h, st, id, TVIF_CHILDREN, &info, nullptr, 0);
    return info.item.cChildren != 0;
  }
  // Both 0 and the default -2 end up here as "no children", since `kids` is known to be empty.
  return n.children > 0;
}

int Depth(TreeState& st, uintptr_t id) {
  int d = 0;
  // The root is not counted: a top-level item gives 0, its child 1.
  for (uintptr_t p = NodeOf(st, id).parent; p != kRootId; p = NodeOf(st, p).parent) ++d;
  return d;
}

// An item counts as its own ancestor here, because the walk starts at `id` itself. Delete relies
// on this to catch a caret that sits on the deleted item; Expand excludes that case on its own.
bool IsAncestor(TreeState& st, uintptr_t ancestor, uintptr_t id) {
  for (uintptr_t p = id; p != kRootId; p = NodeOf(st, p).parent)
    if (p == ancestor) return true;
  return ancestor == kRootId;
}

// ---- Rows and geometry -------------------------------------------------------------------------

void AddRows(TreeState& st, uintptr_t id, std::vector<uintptr_t>& out) {
  for (uintptr_t k : NodeOf(st, id).kids) {
    out.push_back(k);
    if (NodeOf(st, k).state & TVIS_EXPANDED) AddRows(st, k, out);
  }
}

// The reference is to the cache itself, so a rebuild changes what the caller is looking at. Code
// that sends notifications while it walks the rows should take a copy, as Paint does.
const std::vector<uintptr_t>& Rows(TreeState& st) {
  if (st.rowsDirty) {
    st.rows.clear();
    AddRows(st, kRootId, st.rows);
    st.rowsDirty = false;
  }
  return st.rows;
}

// Gives -1 for an item under a collapsed parent. The search is linear in the number of rows.
int RowOf(TreeState& st, uintptr_t id) {
  const auto& rows = Rows(st);
  auto it = std::find(rows.begin(), rows.end(), id);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// A missing list counts as 0 by 0, so its column takes no room in Geometry and does not affect
// ItemHeight.
SIZE ListSize(HIMAGELIST list) {
  int cx = 0, cy = 0;
  if (!list || !ImageList_GetIconSize(list, &cx, &cy)) return SIZE{0, 0};
  return SIZE{cx, cy};
}

// The result is at least 1, which PerPage, HitTest and Paint need because they divide by it.
int ItemHeight(HWND h, TreeState& st) {
  if (st.itemHeight > 0) return st.itemHeight;
  TextMeasure tm(DrawingFont(st.font));
  int height = std::max(
      {tm.Height() + 3, static_cast<int>(ListSize(st.normal).cy), static_cast<int>(ListSize(st.stateList).cy)});
  // Clears the lowest bit and so rounds down: a text height of 14 gives 17 and then 16.
  if (!(Style(h) & TVS_NONEVENHEIGHT)) height &= ~1;
  return std::max(1, height);
}

// Counts whole rows only: 100 pixels with rows of 16 give 6, and the cut-off seventh is left out.
// It can be 0 in a very low window, so callers that scroll by pages raise it to 1.
int PerPage(HWND h, TreeState& st) {
  RECT rc;
  GetClientRect(h, &rc);
  return std::max(0, static_cast<int>(rc.bottom) / ItemHeight(h, st));
}

// The largest `top` that still fills the page: 20 rows with 8 to a page give 12. When all rows
// fit, it is 0.
int MaxTop(HWND h, TreeState& st) {
  return std::max(0, static_cast<int>(Rows(st).size()) - std::max(1, PerPage(h, st)));
}

// The number of indent columns before an item's pictures.
int Columns(HWND h, TreeState& st, uintptr_t id) {
  DWORD s = Style(h);
  bool atRoot = (s & TVS_LINESATROOT) && (s & (TVS_HASLINES | TVS_HASBUTTONS));
  return Depth(st, id) + (atRoot ? 1 : 0);
}

// Rectangles in client coordinates, with the scroll position already taken off. Painting, hit
// testing and TVM_GETITEMRECT all use them, so what is drawn and what is clicked agree.
struct RowGeometry {
  RECT row;       // the whole row
  RECT button;    // the indent column with the button (empty when there is none)
  int indentEnd;  // where the indent columns end
  RECT stateIcon, icon, label;
};

// Lays the parts out from left to right. For example, with an indent of 19, two columns, no state
// pictures and pictures 16 wide, the button column is 19 to 38, the picture 38 to 54, and the
// label starts at 57 after the gap of 3. It may ask the parent for the text and for whether there
// are children.
RowGeometry Geometry(HWND h, TreeState& st, uintptr_t id, int row) {
  RowGeometry g{};
  RECT rc;
  GetClientRect(h, &rc);
  int height = ItemHeight(h, st);
  // Rows above the top one get a negative y, so any row can be laid out, on screen or not.
  int y = (row - st.top) * height;
  g.row = RECT{0, y, rc.right, y + height};
  int cols = Columns(h, st, id);
  int x = cols * st.indent - st.xOffset;
  g.indentEnd = x;
  if (cols > 0 && (Style(h) & TVS_HASBUTTONS) && HasChildren(h, st, id))
    g.button = RECT{x - st.indent, y, x, y + height};
  SIZE stateSize = ListSize(st.stateList);
  g.stateIcon = RECT{x, y, x + stateSize.cx, y + height};
  x += stateSize.cx;
  SIZE iconSize = ListSize(st.normal);
  g.icon = RECT{x, y, x + iconSize.cx, y + height};
  // The gap is added only when there is a picture, so without a list the label follows the state
  // picture directly.
  if (iconSize.cx) x += iconSize.cx + kIconGap;
  TextMeasure tm(DrawingFont((NodeOf(st, id).state & TVIS_BOLD) && st.bold ? st.bold : st.font));
  g.label = RECT{x, y, x + tm.Width(TextOf(h, st, id)) + 2 * kLabelPad, y + height};
  return g;
}

// The right end of the widest label, with the horizontal scroll undone so that the result does not
// depend on the current position. It lays out each row in the cache, so its cost grows with the
// number of expanded items.
int ContentWidth(HWND h, TreeState& st) {
  int w = 0;
  for (size_t i = 0; i < Rows(st).size(); ++i)
    w = std::max(w, static_cast<int>(Geometry(h, st, Rows(st)[i], static_cast<int>(i)).label.right) + st.xOffset);
  return w;
}

void UpdateScrollBars(HWND h, TreeState& st) {
  if (Style(h) & TVS_NOSCROLL) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The range is inclusive and the page is set as well, so the furthest thumb position is nMax -
  // nPage + 1. With 20 rows and 8 to a page that is 19 - 8 + 1 = 12, the same as MaxTop.
  si.nMax = std::max(0, static_cast<int>(Rows(st).size()) - 1);
  si.nPage = static_cast<UINT>(std::max(1, PerPage(h, st)));
  si.nPos = st.top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  // Leaving here also saves the measuring of all rows in ContentWidth.
  if (Style(h) & TVS_NOHSCROLL) return;
  RECT rc;
  GetClientRect(h, &rc);
  si.nMax = std::max(0, ContentWidth(h, st) - 1);
  si.nPage = static_cast<UINT>(std::max<LONG>(1, rc.right));
  si.nPos = st.xOffset;
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
}

// After rows came or went: keeps the top row in range, the bars right, and repaints.
void Changed(HWND h, TreeState& st) {
  // Must come first: MaxTop and UpdateScrollBars read the rows, and would otherwise work on the
  // list from before the change.
  st.rowsDirty = true;
  st.top = std::clamp(st.top, 0, MaxTop(h, st));
  UpdateScrollBars(h, st);
  InvalidateRect(h, nullptr, TRUE);
}

// Takes any target, also one out of range, and clamps it. Callers can therefore add or subtract
// without checks. Nothing is repainted when the position stays the same.
void ScrollRowsTo(HWND h, TreeState& st, int top) {
  top = std::clamp(top, 0, MaxTop(h, st));
  if (top == st.top) return;
  st.top = top;
  UpdateScrollBars(h, st);
  InvalidateRect(h, nullptr, TRUE);
}

void ScrollPixelsTo(HWND h, TreeState& st, int x) {
  RECT rc;
  GetClientRect(h, &rc);
  // The last position puts the right end of the widest label at the window's edge: content 300
  // wide in a window of 200 stops at 100.
  x = std::clamp(x, 0, std::max(0, ContentWidth(h, st) - static_cast<int>(rc.right)));
  if (x == st.xOffset) return;
  st.xOffset = x;
  UpdateScrollBars(h, st);
  InvalidateRect(h, nullptr, TRUE);
}

// Repaints the whole row and not just the label, since the highlight can reach to the right edge
// with TVS_FULLROWSELECT. A hidden item has no row, so nothing is done.
void InvalidateItem(HWND h, TreeState& st, uintptr_t id) {
  int row = RowOf(st, id);
  if (row < 0) return;
  RECT r = Geometry(h, st, id, row).row;
  InvalidateRect(h, &r, TRUE);
}

// ---- Expanding, selecting, ensuring visible -----------------------------------------------------

bool Expand(HWND h, TreeState& st, uintptr_t id, UINT code, bool byUser);

// Opens the collapsed parents and then scrolls by as little as possible. With 6 rows to a page and
// top at 0, row 9 moves top to 9 - 6 + 1 = 4 and becomes the last full row. Only the vertical
// position changes.
void EnsureVisible(HWND h, TreeState& st, uintptr_t id) {
  for (uintptr_t p = NodeOf(st, id).parent; p != kRootId; p = NodeOf(st, p).parent)
    if (!(NodeOf(st, p).state & TVIS_EXPANDED)) Expand(h, st, p, TVE_EXPAND, false);
  // Looked up after the parents are open, since before that the item may have had no row.
  int row = RowOf(st, id);
  int page = std::max(1, PerPage(h, st));
  if (row < st.top)
    ScrollRowsTo(h, st, row);
  else if (row >= st.top + page)
    ScrollRowsTo(h, st, row - page + 1);
}

// Moves the caret to `id`, or clears it with 0. The order is: ask with TVN_SELCHANGING, change the
// state, then report with TVN_SELCHANGED. The result is false when the parent refuses or the new
// item has gone in the meantime. `action` is passed on to tell the parent what caused the change.
bool Select(HWND h, TreeState& st, uintptr_t id, UINT action) {
  if (id == st.caret) {
    // Selecting the current item again sends no notifications but still brings it into view.
    if (id) EnsureVisible(h, st, id);
    return true;
  }
  NMTREEVIEWA nm{};
  nm.action = action;
  Describe(st, st.caret, &nm.itemOld);
  Describe(st, id, &nm.itemNew);
  if (SendNotify(h, &nm.hdr, TVN_SELCHANGING)) return false;
  // The parent may have deleted items meanwhile.
  if (id && !st.nodes.count(id)) return false;
  // The old item may have been deleted while the parent was asked; then there is nothing to
  // deselect, and it is described as empty below.
  uintptr_t old = st.nodes.count(st.caret) ? st.caret : 0;
  if (old) {
    NodeOf(st, old).state &= ~static_cast<UINT>(TVIS_SELECTED);
    InvalidateItem(h, st, old);
  }
  st.caret = id;
  if (id) {
    NodeOf(st, id).state |= TVIS_SELECTED;
    EnsureVisible(h, st, id);
    InvalidateItem(h, st, id);
  }
  // Described a second time so that the parent sees the states after the change, with
  // TVIS_SELECTED moved from the old item to the new one.
  Describe(st, old, &nm.itemOld);
  Describe(st, id, &nm.itemNew);
  SendNotify(h, &nm.hdr, TVN_SELCHANGED);
  return true;
}

// Expands, collapses or toggles an item with children. Messages notify the parent only until
// the item has been expanded once; the user's own actions always do.
bool Expand(HWND h, TreeState& st, uintptr_t id, UINT code, bool byUser) {
  if (id == kRootId || !st.nodes.count(id)) return false;
  Node* n = &NodeOf(st, id);
  UINT action = code & TVE_ACTIONMASK;
  bool expanded = (n->state & TVIS_EXPANDED) != 0;
  // The toggle is resolved before anything else, so the checks below and the parent see a plain
  // expand or collapse.
  if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
  // Asked for expanding only; an item that has lost its children can still be collapsed.
  if (action == TVE_EXPAND && !HasChildren(h, st, id)) return false;
  // TVIS_EXPANDEDONCE is what ends the notifications for messages. A collapse leaves it set;
  // TVE_COLLAPSERESET clears it, so the next expansion by message is announced again.
  bool notify = byUser || !(n->state & TVIS_EXPANDEDONCE);
  // Already in the wanted state: success, without a notification or a repaint.
  if ((action == TVE_EXPAND) == expanded) return true;
  NMTREEVIEWA nm{};
  nm.action = action;
  Describe(st, id, &nm.itemNew);
  if (notify && SendNotify(h, &nm.hdr, TVN_ITEMEXPANDING)) return false;
  // The parent commonly inserts or deletes items while it handles TVN_ITEMEXPANDING, so the item
  // is checked and looked up again before its state is changed.
  if (!st.nodes.count(id)) return false;
  n = &NodeOf(st, id);
  if (action == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
  }
  // Before the selection moves, because Select works out rows and scroll positions from the new
  // layout.
  Changed(h, st);
  // A collapsed item takes the selection from the items it hides.
  if (action == TVE_COLLAPSE && st.caret && st.caret != id && IsAncestor(st, id, st.caret))
    Select(h, st, id, TVC_UNKNOWN);
  Describe(st, id, &nm.itemNew);
  if (notify) SendNotify(h, &nm.hdr, TVN_ITEMEXPANDED);
  return true;
}

// ---- Inserting and deleting ---------------------------------------------------------------------

HTREEITEM Insert(HWND h, TreeState& st, const TVINSERTSTRUCTA& in) {
  uintptr_t parent = (!in.hParent || in.hParent == TVI_ROOT) ? kRootId : Id(in.hParent);
  if (parent != kRootId && !st.nodes.count(parent)) return nullptr;
  const TVITEMA& item = in.item;
  Node n;
  n.parent = parent;
  if (item.mask & TVIF_TEXT) {
    if (item.pszText == LPSTR_TEXTCALLBACK)
      n.textCallback = true;
    else if (item.pszText)
      n.text = item.pszText;
  }
  if (item.mask & TVIF_IMAGE) n.image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) n.selectedImage = item.iSelectedImage;
  if (item.mask & TVIF_PARAM) n.lParam = item.lParam;
  // Only bits named in stateMask count. Selected and drop-highlighted are dropped because they
  // must match `caret` and `dropTarget`, which an insertion leaves alone.
  if (item.mask & TVIF_STATE)
    n.state = item.state & item.stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_DROPHILITED);
  if (item.mask & TVIF_CHILDREN)
    n.children = item.cChildren == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : (item.cChildren ? 1 : 0);
  auto& kids = NodeOf(st, parent).kids;
  size_t at = kids.size();
  if (in.hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (in.hInsertAfter == TVI_SORT) {
    // Assumes the siblings are in order already and stops at the first larger text, ignoring case.
    // "Lemon" goes between "apple" and "Pear", and a text equal to an existing one goes after it.
    at = 0;
    while (at < kids.size() && strcasecmp(TextOf(h, st, kids[at]).c_str(), n.text.c_str()) <= 0) ++at;
  } else if (in.hInsertAfter && in.hInsertAfter != TVI_LAST) {
    // A handle that is not among this parent's children leaves `at` at the end, so the item is
    // added last and not rejected.
    auto it = std::find(kids.begin(), kids.end(), Id(in.hInsertAfter));
    if (it != kids.end()) at = static_cast<size_t>(it - kids.begin()) + 1;
  }
  uintptr_t id = st.nextId++;
  st.nodes.emplace(id, std::move(n));
  auto& siblings = NodeOf(st, parent).kids;
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), id);
  Changed(h, st);
  return Handle(id);
}

// Deletes an item with all its descendants. The id must exist on entry. The caret and the row
// cache are left as they are, so the caller has to put the caret right and call Changed, as Delete
// does.
void Remove(HWND h, TreeState& st, uintptr_t id) {
  // Children first, each announced before it goes.
  std::vector<uintptr_t> kids = NodeOf(st, id).kids;
  // Walks a copy, because each removal erases the child from the real list.
  for (uintptr_t k : kids)
    if (st.nodes.count(k)) Remove(h, st, k);
  if (!st.nodes.count(id)) return;
  NMTREEVIEWA nm{};
  Describe(st, id, &nm.itemOld);
  // Sent while the node still exists, so the parent gets the lParam in itemOld and can release
  // what belongs to it.
  SendNotify(h, &nm.hdr, TVN_DELETEITEM);
  // The parent may have deleted the item itself while it was told.
  if (!st.nodes.count(id)) return;
  auto& siblings = NodeOf(st, NodeOf(st, id).parent).kids;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  st.nodes.erase(id);
  if (st.dropTarget == id) st.dropTarget = 0;
  if (st.pressed == id) st.pressed = 0;
}

// Removes one item with its descendants, or the whole tree for null or TVI_ROOT, and keeps caret,
// scrolling and rows consistent afterwards. It gives FALSE only for a handle that is not found.
BOOL Delete(HWND h, TreeState& st, HTREEITEM item) {
  if (!item || item == TVI_ROOT) {
    std::vector<uintptr_t> top = NodeOf(st, kRootId).kids;
    for (uintptr_t k : top)
      if (st.nodes.count(k)) Remove(h, st, k);
    // Emptying the tree drops the selection without TVN_SELCHANGING or TVN_SELCHANGED.
    st.caret = 0;
    st.top = 0;
    st.xOffset = 0;
    Changed(h, st);
    return TRUE;
  }
  uintptr_t id = Id(item);
  if (!Find(st, item)) return FALSE;
  // The selection moves to the next item, the previous one or the parent when it goes.
  uintptr_t next = 0;
  // Chosen before the removal, while the sibling list still shows the neighbours. Among A, B and
  // C, deleting B picks C, and deleting C picks B. An only child passes the selection to its
  // parent; for an only top-level item that is the root, 0, so nothing is selected.
  if (st.caret && IsAncestor(st, id, st.caret)) {
    const Node& n = NodeOf(st, id);
    const auto& sib = NodeOf(st, n.parent).kids;
    auto it = std::find(sib.begin(), sib.end(), id);
    if (it + 1 != sib.end())
      next = *(it + 1);
    else if (it != sib.begin())
      next = *(it - 1);
    else
      next = n.parent;
  }
  // Has to be worked out before Remove, because IsAncestor starts from the caret's node, which is
  // about to go.
  bool hadCaret = st.caret && IsAncestor(st, id, st.caret);
  Remove(h, st, id);
  Changed(h, st);
  if (hadCaret) {
    // Cleared first, so that Select does not take the deleted item for the old selection. If the
    // parent refuses the new one, nothing stays selected.
    st.caret = 0;
    if (next && st.nodes.count(next)) Select(h, st, next, TVC_UNKNOWN);
  }
  return TRUE;
}

// ---- Navigation ---------------------------------------------------------------------------------

uintptr_t Sibling(TreeState& st, uintptr_t id, int step) {
  const auto& sib = NodeOf(st, NodeOf(st, id).parent).kids;
  auto it = std::find(sib.begin(), sib.end(), id);
  if (it == sib.end()) return 0;
  std::ptrdiff_t i = (it - sib.begin()) + step;
  return i >= 0 && i < static_cast<std::ptrdiff_t>(sib.size()) ? sib[static_cast<size_t>(i)] : 0;
}

// Answers TVM_GETNEXTITEM. The first switch holds the codes that work without an item; the second
// holds those that start from one and give 0 for an unknown handle.
uintptr_t NextItem(TreeState& st, HTREEITEM item, UINT code) {
  uintptr_t id = Find(st, item) ? Id(item) : 0;
  const auto& rows = Rows(st);
  switch (code) {
    case TVGN_ROOT: return NodeOf(st, kRootId).kids.empty() ? 0 : NodeOf(st, kRootId).kids.front();
    case TVGN_CARET: return st.caret;
    case TVGN_DROPHILITE: return st.dropTarget;
    case TVGN_FIRSTVISIBLE: return st.top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(st.top)] : 0;
    // The last row of the expanded tree, even when it is scrolled out of view.
    case TVGN_LASTVISIBLE: return rows.empty() ? 0 : rows.back();
    case TVGN_CHILD: {
      // Null and TVI_ROOT ask for the first top-level item, which works because `id` is then the
      // root's key. An unknown handle also has id 0, so it is turned away here.
      if (item && item != TVI_ROOT && !id) return 0;
      const auto& kids = NodeOf(st, id).kids;
      return kids.empty() ? 0 : kids.front();
    }
    default: break;
  }
  if (!id) return 0;
  switch (code) {
    case TVGN_NEXT: return Sibling(st, id, 1);
    case TVGN_PREVIOUS: return Sibling(st, id, -1);
    case TVGN_PARENT: return NodeOf(st, id).parent;
    // "Visible" means not hidden under a collapsed parent. The neighbour is taken from the row
    // list and may lie outside the window.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      int row = RowOf(st, id);
      if (row < 0) return 0;
      row += code == TVGN_NEXTVISIBLE ? 1 : -1;
      return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : 0;
    }
    default: return 0;
  }
}

// ---- Hit testing --------------------------------------------------------------------------------

uintptr_t HitTest(HWND h, TreeState& st, POINT p, UINT* flags) {
  RECT rc;
  GetClientRect(h, &rc);
  *flags = 0;
  if (p.y < 0) *flags |= TVHT_ABOVE;
  if (p.y >= rc.bottom) *flags |= TVHT_BELOW;
  if (p.x < 0) *flags |= TVHT_TOLEFT;
  if (p.x >= rc.right) *flags |= TVHT_TORIGHT;
  if (*flags) return 0;
  // With top at 3 and rows of 16, y = 40 is 3 + 40 / 16 = row 5.
  int row = st.top + p.y / ItemHeight(h, st);
  if (row >= static_cast<int>(Rows(st).size())) {
    *flags = TVHT_NOWHERE;
    return 0;
  }
  uintptr_t id = Rows(st)[static_cast<size_t>(row)];
  RowGeometry g = Geometry(h, st, id, row);
  // The parts are tested from left to right, so each test needs to look only at its right edge.
  // Only the last indent column can hold the button; columns further left count as indent.
  if (p.x < g.indentEnd)
    *flags = (g.button.right > g.button.left && p.x >= g.button.left) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (p.x < g.stateIcon.right)
    *flags = TVHT_ONITEMSTATEICON;
  else if (p.x < g.icon.right || (g.icon.right > g.icon.left && p.x < g.label.left))
    *flags = TVHT_ONITEMICON;
  else if (p.x < g.label.right)
    *flags = TVHT_ONITEMLABEL;
  else
    *flags = TVHT_ONITEMRIGHT;
  return id;
}

// ---- Sorting ------------------------------------------------------------------------------------

template <class Less>
void SortKids(TreeState& st, uintptr_t parent, bool recurse, const Less& less) {
  auto& kids = NodeOf(st, parent).kids;
  std::stable_sort(kids.begin(), kids.end(), less);
  if (recurse)
    for (uintptr_t k : std::vector<uintptr_t>(kids)) SortKids(st, k, true, less);
}

// ---- Painting -----------------------------------------------------------------------------------

COLORREF Resolve(COLORREF c, int sys) { return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(sys) : c; }

// The result is cached and belongs to the tree state, so callers must not delete it. PaintRow puts
// the former font back after use, so the cached one is no longer selected into its DC when it is
// replaced here.
HFONT BoldFont(TreeState& st) {
  HFONT base = DrawingFont(st.font);
  if (st.bold && st.boldFrom == base) return st.bold;
  if (st.bold) DeleteObject(st.bold);
  LOGFONT lf{};
  GetObject(base, sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  st.bold = CreateFontIndirect(&lf);
  st.boldFrom = base;
  return st.bold;
}

// For vertical and horizontal lines only; both ends count as part of the range. It sets every
// second pixel, starting at the smaller end, so with an even row height the dots of vertical lines
// keep their rhythm from row to row.
void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  if (x0 == x1)
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); y += 2) SetPixelV(dc, x0, y, c);
  else
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); x += 2) SetPixelV(dc, x, y0, c);
}

void DrawButton(HDC dc, const RECT& cell, bool expanded, COLORREF back) {
  int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  // In a cell from 0 to 19 the centre is 9 and the box runs from 5 to 14, nine pixels with the
  // centre in the middle.
  RECT box{cx - kButton / 2, cy - kButton / 2, cx - kButton / 2 + kButton, cy - kButton / 2 + kButton};
  HBRUSH fill = CreateSolidBrush(back);
  FillRect(dc, &box, fill);
  DeleteObject(fill);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
  FrameRect(dc, &box, frame);
  DeleteObject(frame);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  // LineTo leaves out its end point, so the stroke covers five pixels, 7 to 11 in that example,
  // evenly around the centre.
  MoveToEx(dc, box.left + 2, cy, nullptr);
  LineTo(dc, box.right - 2, cy);
  if (!expanded) {
    MoveToEx(dc, cx, box.top + 2, nullptr);
    LineTo(dc, cx, box.bottom - 2);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Draws one row in layers: background, lines, button, pictures, label, focus frame. `cdFlags` is
// the parent's answer to the custom draw stage for the whole control and decides whether it is
// asked about this row too.
void PaintRow(HWND h, TreeState& st, HDC dc, uintptr_t id, int row, DWORD cdFlags, HBRUSH backBrush, COLORREF back) {
  RowGeometry g = Geometry(h, st, id, row);
  FillRect(dc, &g.row, backBrush);
  const Node& n = NodeOf(st, id);
  DWORD style = Style(h);
  bool focused = GetFocus() == h;
  // Without the focus the selection is shown only with TVS_SHOWSELALWAYS, and then in the button
  // colours. A drop target keeps the full highlight with or without the focus.
  bool selected = (n.state & TVIS_SELECTED) && (focused || (style & TVS_SHOWSELALWAYS));
  bool hilite = selected || (n.state & TVIS_DROPHILITED);
  COLORREF textColor = Resolve(st.text, COLOR_WINDOWTEXT);
  COLORREF textBack = back;
  if (hilite) {
    textColor = focused || (n.state & TVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
    textBack = focused || (n.state & TVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
  }
  DWORD itemFlags = 0;
  if (cdFlags & CDRF_NOTIFYITEMDRAW) {
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = g.row;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(id);
    cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (selected && focused ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = n.lParam;
    cd.clrText = textColor;
    cd.clrTextBk = textBack;
    cd.iLevel = Depth(st, id);
    itemFlags = static_cast<DWORD>(SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW));
    // The parent has drawn the row itself; only the background filled above comes from here.
    if (itemFlags & CDRF_SKIPDEFAULT) return;
    if (!st.nodes.count(id)) return;
    // The parent may have changed the colours in the structure, so they are read back.
    textColor = cd.clrText;
    textBack = cd.clrTextBk;
  }
  int cols = Columns(h, st, id);
  int height = g.row.bottom - g.row.top;
  int midY = g.row.top + height / 2;
  if ((style & TVS_HASLINES) && cols > 0) {
    COLORREF lc = Resolve(st.line, COLOR_GRAYTEXT);
    // The middle of the item's last indent column. With an indent of 19 and indentEnd at 38 it is
    // 38 - 9 = 29.
    int mid = g.indentEnd - st.indent / 2;
    // The item's own elbow, and the vertical lines of the ancestors that have siblings below.
    DottedLine(dc, mid, midY, g.indentEnd - 2, midY, lc);
    bool first = NodeOf(st, NodeOf(st, id).parent).kids.front() == id;
    bool rootFirst = first && NodeOf(st, id).parent == kRootId;
    // The vertical part starts in the middle for the very first item of the tree, as nothing is
    // above it, and stops in the middle for a last sibling, as nothing follows it.
    DottedLine(dc, mid, rootFirst ? midY : g.row.top, mid, Sibling(st, id, 1) ? g.row.bottom : midY, lc);
    int col = cols - 1;
    // Goes up one ancestor and one column to the left at a time. It stops when the columns run
    // out, since without TVS_LINESATROOT a top-level ancestor has no column of its own.
    for (uintptr_t p = NodeOf(st, id).parent; p != kRootId && col > 0; p = NodeOf(st, p).parent) {
      --col;
      if (Sibling(st, p, 1)) {
        // Lands on the same x as the ancestor's own elbow: column 0 with an indent of 19 gives 19
        // - 9 = 10, which is also what `mid` is in that ancestor's row.
        int x = (col + 1) * st.indent - st.xOffset - st.indent / 2;
        DottedLine(dc, x, g.row.top, x, g.row.bottom, lc);
      }
    }
  }
  // The rectangle is empty when the style has no buttons or the item has no children.
  if (g.button.right > g.button.left) DrawButton(dc, g.button, (n.state & TVIS_EXPANDED) != 0, back);
  // The picture number is held in bits 12 to 15 of the state: 0x2000 means picture 2. Number 0
  // means no state picture, so the first one in the list is not drawn.
  int stateImage = static_cast<int>((n.state & TVIS_STATEIMAGEMASK) >> 12);
  if (st.stateList && stateImage > 0) {
    SIZE s = ListSize(st.stateList);
    ImageList_Draw(st.stateList, stateImage, dc, g.stateIcon.left, g.row.top + (height - s.cy) / 2, ILD_TRANSPARENT);
  }
  if (st.normal) {
    SIZE s = ListSize(st.normal);
    int image = ImageOf(h, st, id, (n.state & TVIS_SELECTED) != 0);
    ImageList_Draw(st.normal, image, dc, g.icon.left, g.row.top + (height - s.cy) / 2, ILD_TRANSPARENT);
  }
  RECT label = g.label;
  // Widens the filled area and the focus frame to the right edge; the text still starts at the
  // same place.
  if (style & TVS_FULLROWSELECT) label.right = g.row.right;
  // Also fills when only the parent's custom colour differs from the tree's background.
  if (hilite || textBack != back) {
    HBRUSH b = CreateSolidBrush(textBack);
    FillRect(dc, &label, b);
    DeleteObject(b);
  }
  HGDIOBJ oldFont = nullptr;
  if ((n.state & TVIS_BOLD)) oldFont = SelectObject(dc, BoldFont(st));
  SetTextColor(dc, textColor);
  std::string text = TextOf(h, st, id);
  RECT tr{label.left + kLabelPad, label.top, label.right, label.bottom};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (oldFont) SelectObject(dc, oldFont);
  if (selected && focused) DrawFocusRect(dc, &label);
  if (itemFlags & CDRF_NOTIFYPOSTPAINT) {
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = g.row;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(id);
    cd.nmcd.lItemlParam = n.lParam;
    SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
}

// Paints the rows touched by `update` and then the empty area below them. Together they cover what
// has to be redrawn, which is why WM_ERASEBKGND can answer 1 without erasing.
void Paint(HWND h, TreeState& st, HDC dc, const RECT& update) {
  RECT rc;
  GetClientRect(h, &rc);
  COLORREF back = Resolve(st.back, COLOR_WINDOW);
  HBRUSH backBrush = CreateSolidBrush(back);
  HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st.font));
  SetBkMode(dc, TRANSPARENT);
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  DWORD flags = static_cast<DWORD>(SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW));
  int height = ItemHeight(h, st);
  // With top at 3, rows of 16 and an update from 40 to 70, rows 5 to 7 are drawn.
  int first = st.top + std::max(0, static_cast<int>(update.top)) / height;
  int last = st.top + static_cast<int>(update.bottom) / height;
  int end = 0;
  if (!(flags & CDRF_SKIPDEFAULT)) {
    std::vector<uintptr_t> rows = Rows(st);  // a parent answering a notification may change them
    for (int row = first; row <= last && row < static_cast<int>(rows.size()); ++row) {
      // The copied list may still name an item that was deleted by the parent during an earlier
      // row.
      if (!st.nodes.count(rows[static_cast<size_t>(row)])) continue;
      PaintRow(h, st, dc, rows[static_cast<size_t>(row)], row, flags, backBrush, back);
    }
    end = (static_cast<int>(rows.size()) - st.top) * height;
  }
  // `end` is where the last row stops in client coordinates.
  if (end < rc.bottom) {
    RECT rest{0, std::max(0, end), rc.right, rc.bottom};
    FillRect(dc, &rest, backBrush);
  }
  if (flags & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
  DeleteObject(backBrush);
}

// ---- Input --------------------------------------------------------------------------------------

void KeyDown(HWND h, TreeState& st, UINT vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  if (SendNotify(h, &kd.hdr, TVN_KEYDOWN)) return;
  const auto& rows = Rows(st);
  if (rows.empty()) return;
  // It is -1 without a caret or when the caret is hidden; the movement keys then start from the
  // first row.
  int row = st.caret ? RowOf(st, st.caret) : -1;
  int page = std::max(1, PerPage(h, st));
  int target = row;
  switch (vk) {
    case VK_UP: target = row <= 0 ? 0 : row - 1; break;
    case VK_DOWN: target = row < 0 ? 0 : std::min(row + 1, static_cast<int>(rows.size()) - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = static_cast<int>(rows.size()) - 1; break;
    // A page step keeps one row in common: from row 10 with 6 to a page, up goes to 5 and down to
    // 15.
    case VK_PRIOR: target = std::max(0, row - page + 1); break;
    case VK_NEXT: target = std::min(static_cast<int>(rows.size()) - 1, std::max(0, row) + page - 1); break;
    case VK_LEFT:
      if (!st.caret) return;
      // An expanded item is collapsed first; pressing the key again then moves to the parent.
      // VK_RIGHT mirrors this by expanding first and then going to the first child.
      if (NodeOf(st, st.caret).state & TVIS_EXPANDED)
        Expand(h, st, st.caret, TVE_COLLAPSE, true);
      else if (NodeOf(st, st.caret).parent != kRootId)
        Select(h, st, NodeOf(st, st.caret).parent, TVC_BYKEYBOARD);
      return;
    case VK_RIGHT:
      if (!st.caret) return;
      if (!(NodeOf(st, st.caret).state & TVIS_EXPANDED))
        Expand(h, st, st.caret, TVE_EXPAND, true);
      else if (!NodeOf(st, st.caret).kids.empty())
        Select(h, st, NodeOf(st, st.caret).kids.front(), TVC_BYKEYBOARD);
      return;
    case VK_ADD:
      if (st.caret) Expand(h, st, st.caret, TVE_EXPAND, true);
      return;
    case VK_SUBTRACT:
      if (st.caret) Expand(h, st, st.caret, TVE_COLLAPSE, true);
      return;
    default: return;
  }
  if (target >= 0 && target < static_cast<int>(Rows(st).size()))
    Select(h, st, Rows(st)[static_cast<size_t>(target)], TVC_BYKEYBOARD);
}

// Whether a hit selects or toggles the item: on its picture, state picture or label, and with
// TVS_FULLROWSELECT also to the right of the label. The indent does not count.
bool OnItem(HWND h, UINT flags) {
  return (flags & TVHT_ONITEM) || ((flags & TVHT_ONITEMRIGHT) && (Style(h) & TVS_FULLROWSELECT));
}

// ---- Message handlers ------------------------------------------------------------------------
// TreeViewProc unpacks each message and calls one of these.

LRESULT OnSetFont(HWND h, TreeState& st, HFONT font, bool redraw) {
  st.font = font;
  Changed(h, st);
  if (redraw) InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT OnPaint(HWND h, TreeState& st, UINT msg, WPARAM wParam) {
  auto paint = [&](HDC dc, const RECT& rc) { Paint(h, st, dc, rc); };
  // A DC in wParam: paint into it (the owner draws over the tree with it).
  return PaintMessage(h, wParam ? WM_PRINTCLIENT : msg, wParam, paint);
}

LRESULT OnFocusChanged(HWND h, TreeState& st, bool gained) {
  // The highlight and the focus frame of the selected row depend on the focus, so that row has to
  // be redrawn.
  if (st.caret) InvalidateItem(h, st, st.caret);
  NMHDR nm{};
  SendNotify(h, &nm, gained ? NM_SETFOCUS : NM_KILLFOCUS);
  return 0;
}

LRESULT OnButtonDown(HWND h, TreeState& st, POINT p, bool right) {
  // The focus is taken before the hit test, so the test works on the tree as the focus
  // notifications left it.
  if (GetFocus() != h) SetFocus(h);
  UINT flags = 0;
  uintptr_t id = HitTest(h, st, p, &flags);
  st.pressed = !right ? id : 0;
  // A click on the button toggles the item but does not select it. The right button changes
  // neither; it only takes the focus.
  if (!right && (flags & TVHT_ONITEMBUTTON))
    Expand(h, st, id, TVE_TOGGLE, true);
  else if (!right && id && OnItem(h, flags))
    Select(h, st, id, TVC_BYMOUSE);
  return 0;
}

// The parent hears of a click, a right click or a right double click, and nothing more happens.
LRESULT NotifyMouse(HWND h, UINT code) {
  NMHDR nm{};
  SendNotify(h, &nm, code);
  return 0;
}

// The place is worked out before the parent is told, and the item is checked again afterwards,
// since the parent may delete it in response.
LRESULT OnDoubleClick(HWND h, TreeState& st, POINT p) {
  UINT flags = 0;
  uintptr_t id = HitTest(h, st, p, &flags);
  NMHDR nm{};
  // A parent that answers non-zero keeps the item as it is.
  if (SendNotify(h, &nm, NM_DBLCLK)) return 0;
  if (id && st.nodes.count(id) && ((flags & TVHT_ONITEMBUTTON) || OnItem(h, flags)))
    Expand(h, st, id, TVE_TOGGLE, true);
  return 0;
}

// The end of the range is measured only when a scroll asks for it.
LRESULT OnVScroll(HWND h, TreeState& st, int code, int track) {
  int page = std::max(1, PerPage(h, st));
  int target = st.top;
  switch (code) {
    case SB_LINEUP: target -= 1; break;
    case SB_LINEDOWN: target += 1; break;
    case SB_PAGEUP: target -= page; break;
    case SB_PAGEDOWN: target += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: target = track; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = MaxTop(h, st); break;
    default: break;
  }
  ScrollRowsTo(h, st, target);
  return 0;
}

LRESULT OnHScroll(HWND h, TreeState& st, int code, int track) {
  RECT rc;
  GetClientRect(h, &rc);
  int target = st.xOffset;
  switch (code) {
    case SB_LINELEFT: target -= 10; break;
    case SB_LINERIGHT: target += 10; break;
    case SB_PAGELEFT: target -= rc.right; break;
    case SB_PAGERIGHT: target += rc.right; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: target = track; break;
    case SB_LEFT: target = 0; break;
    // Deliberately past the end; ScrollPixelsTo cuts it back by the window's width.
    case SB_RIGHT: target = ContentWidth(h, st); break;
    default: break;
  }
  ScrollPixelsTo(h, st, target);
  return 0;
}

// ---- Items ----
LRESULT GetItem(HWND h, TreeState& st, TVITEMA* out) {
  if (!out) return FALSE;
  Node* n = Find(st, out->hItem);
  if (!n) return FALSE;
  uintptr_t id = Id(out->hItem);
  if (out->mask & TVIF_TEXT) {
    std::string text = TextOf(h, st, id);
    if (out->pszText && out->cchTextMax > 0) CopyText(text, out->pszText, out->cchTextMax);
  }
  // Asking the parent for the text may have removed the item.
  n = Find(st, out->hItem);
  if (!n) return FALSE;
  if (out->mask & TVIF_IMAGE) out->iImage = n->image;
  if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = n->selectedImage;
  if (out->mask & TVIF_PARAM) out->lParam = n->lParam;
  // Bits outside stateMask come back as 0.
  if (out->mask & TVIF_STATE) out->state = n->state & out->stateMask;
  if (out->mask & TVIF_CHILDREN)
    out->cChildren = n->children == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : (HasChildren(h, st, id) ? 1 : 0);
  return TRUE;
}

// Selection and expansion go through their own paths so that their rules hold.
void SetItemState(HWND h, TreeState& st, Node* n, uintptr_t id, UINT state, UINT mask) {
  UINT keep = TVIS_SELECTED | TVIS_EXPANDED;
  // Bits outside the mask stay, bits inside are replaced, except the two in `keep`, which are
  // handled below. With a mask of bold and selected and a state of bold, this line sets bold and
  // leaves the selection alone.
  n->state = (n->state & (~mask | keep)) | (state & mask & ~keep);
  // Sets the bit without asking or telling the parent, unlike Expand.
  if (mask & TVIS_EXPANDED) {
    bool want = (state & TVIS_EXPANDED) != 0;
    if (want != ((n->state & TVIS_EXPANDED) != 0)) {
      if (want)
        n->state |= TVIS_EXPANDED;
      else
        n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
      // Needed before Select below, which looks up rows; the Changed call in SetItem comes only
      // after that.
      st.rowsDirty = true;
    }
  }
  // Only a real change reaches Select, so writing the state an item already has sends no
  // notifications. Clearing the bit on the caret item leaves nothing selected.
  if (mask & TVIS_SELECTED) {
    bool want = (state & TVIS_SELECTED) != 0;
    if (want && st.caret != id)
      Select(h, st, id, TVC_UNKNOWN);
    else if (!want && st.caret == id)
      Select(h, st, 0, TVC_UNKNOWN);
  }
}

// The counterpart of GetItem: fields not named in the mask keep their values. The text is copied,
// and a null text empties it.
LRESULT SetItem(HWND h, TreeState& st, const TVITEMA* in) {
  if (!in) return FALSE;
  Node* n = Find(st, in->hItem);
  if (!n) return FALSE;
  uintptr_t id = Id(in->hItem);
  if (in->mask & TVIF_TEXT) {
    n->textCallback = in->pszText == LPSTR_TEXTCALLBACK;
    n->text = (n->textCallback || !in->pszText) ? std::string() : std::string(in->pszText);
  }
  if (in->mask & TVIF_IMAGE) n->image = in->iImage;
  if (in->mask & TVIF_SELECTEDIMAGE) n->selectedImage = in->iSelectedImage;
  if (in->mask & TVIF_PARAM) n->lParam = in->lParam;
  if (in->mask & TVIF_CHILDREN)
    n->children = in->cChildren == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : (in->cChildren ? 1 : 0);
  if (in->mask & TVIF_STATE) SetItemState(h, st, n, id, in->state, in->stateMask);
  Changed(h, st);
  return TRUE;
}

LRESULT GetItemState(TreeState& st, HTREEITEM item, UINT mask) {
  Node* n = Find(st, item);
  return n ? n->state & mask : 0;
}

LRESULT ExpandMessage(HWND h, TreeState& st, HTREEITEM item, UINT code) {
  if (!Find(st, item)) return FALSE;
  uintptr_t id = Id(item);
  if (code & TVE_COLLAPSERESET) {
    // Collapsed and emptied: the parent fills it again on the next expansion.
    Expand(h, st, id, TVE_COLLAPSE, false);
    std::vector<uintptr_t> kids = NodeOf(st, id).kids;
    // Each child goes through Delete and not straight to Remove, so the caret and the rows are put
    // right along the way.
    for (uintptr_t k : kids)
      if (st.nodes.count(k)) Delete(h, st, Handle(k));
    // With the once-expanded bit gone, the next TVM_EXPAND asks the parent again. The item counts
    // as having children then only if it was declared so or the parent is asked for it.
    if (st.nodes.count(id)) NodeOf(st, id).state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE | TVIS_EXPANDED);
    Changed(h, st);
    return TRUE;
  }
  return Expand(h, st, id, code, false);
}

// Clears the mark on the old target before setting it on the new one, so at most one item is
// marked through this path. An id of 0 just clears it.
LRESULT SetDropTarget(HWND h, TreeState& st, uintptr_t id) {
  if (st.dropTarget && st.nodes.count(st.dropTarget)) {
    NodeOf(st, st.dropTarget).state &= ~static_cast<UINT>(TVIS_DROPHILITED);
    InvalidateItem(h, st, st.dropTarget);
  }
  st.dropTarget = id;
  if (id) {
    NodeOf(st, id).state |= TVIS_DROPHILITED;
    InvalidateItem(h, st, id);
  }
  return TRUE;
}

LRESULT SelectItem(HWND h, TreeState& st, WPARAM which, HTREEITEM item) {
  uintptr_t id = Find(st, item) ? Id(item) : 0;
  // A null handle is allowed and clears the caret or the drop target; a handle that is not found
  // is an error.
  if (item && !id) return FALSE;
  switch (which) {
    case TVGN_CARET: return Select(h, st, id, TVC_UNKNOWN);
    case TVGN_DROPHILITE: return SetDropTarget(h, st, id);
    case TVGN_FIRSTVISIBLE: {
      if (!id) return FALSE;
      // Opens the collapsed parents first, so that the item has a row to scroll to. Near the end
      // of the tree the item cannot reach the top: with 20 rows and 8 to a page, row 15 stops at
      // top 12.
      EnsureVisible(h, st, id);
      ScrollRowsTo(h, st, RowOf(st, id));
      return TRUE;
    }
    default: return FALSE;
  }
}

LRESULT EnsureVisibleMessage(HWND h, TreeState& st, HTREEITEM item) {
  if (!Find(st, item)) return FALSE;
  EnsureVisible(h, st, Id(item));
  return TRUE;
}

// The item whose children are sorted: the root for null or TVI_ROOT; -1 when there is no such item.
uintptr_t SortParent(TreeState& st, HTREEITEM item) {
  return (!item || item == TVI_ROOT) ? kRootId : (Find(st, item) ? Id(item) : static_cast<uintptr_t>(-1));
}

LRESULT SortChildren(HWND h, TreeState& st, HTREEITEM item, bool recurse) {
  uintptr_t id = SortParent(st, item);
  if (id == static_cast<uintptr_t>(-1)) return FALSE;
  // Compares without regard to case. Items with a callback text are asked for it again at each
  // comparison.
  SortKids(st, id, recurse, [&](uintptr_t a, uintptr_t b) {
    return strcasecmp(TextOf(h, st, a).c_str(), TextOf(h, st, b).c_str()) < 0;
  });
  Changed(h, st);
  return TRUE;
}

LRESULT SortChildrenBy(HWND h, TreeState& st, const TVSORTCB* sort, bool recurse) {
  if (!sort || !sort->lpfnCompare) return FALSE;
  uintptr_t id = SortParent(st, sort->hParent);
  if (id == static_cast<uintptr_t>(-1)) return FALSE;
  PFNTVCOMPARE compare = sort->lpfnCompare;
  LPARAM data = sort->lParam;
  // The parent's function gets the two lParam values, not the handles, and a negative answer puts
  // the first item in front.
  SortKids(st, id, recurse,
           [&](uintptr_t a, uintptr_t b) { return compare(st.nodes.at(a).lParam, st.nodes.at(b).lParam, data) < 0; });
  Changed(h, st);
  return TRUE;
}

// ---- Geometry ----
// The item comes in the first bytes of `r`; `labelOnly` asks for the label instead of the row.
LRESULT GetItemRect(HWND h, TreeState& st, bool labelOnly, RECT* r) {
  if (!r) return FALSE;
  HTREEITEM item;
  // Copied with memcpy because a RECT need not be aligned for a pointer. The handle has to be
  // taken out before the rectangle is written over it.
  memcpy(&item, r, sizeof item);
  if (!Find(st, item)) return FALSE;
  int row = RowOf(st, Id(item));
  // An item under a collapsed parent has no rectangle. One that is merely scrolled away does, with
  // coordinates outside the window.
  if (row < 0) return FALSE;
  RowGeometry g = Geometry(h, st, Id(item), row);
  *r = labelOnly ? g.label : g.row;
  return TRUE;
}

LRESULT HitTestMessage(HWND h, TreeState& st, TVHITTESTINFO* info) {
  if (!info) return 0;
  info->hItem = Handle(HitTest(h, st, info->pt, &info->flags));
  return reinterpret_cast<LRESULT>(info->hItem);
}

LRESULT SetIndent(HWND h, TreeState& st, int indent) {
  st.indent = std::max(kMinIndent, indent);
  Changed(h, st);
  return 0;
}

// -1 goes back to the height of the font; heights are even unless TVS_NONEVENHEIGHT.
LRESULT SetItemHeight(HWND h, TreeState& st, int height) {
  int old = ItemHeight(h, st);
  // A stored 0 makes ItemHeight measure again. Otherwise an odd 17 becomes 16, and the floor of 1
  // keeps the later divisions valid.
  st.itemHeight = height == -1 ? 0 : std::max(1, (Style(h) & TVS_NONEVENHEIGHT) ? height : (height & ~1));
  Changed(h, st);
  return old;
}

// Returns the previous list and does not destroy it. Changed is needed because the picture size
// affects row height and label positions.
LRESULT SetImageList(HWND h, TreeState& st, WPARAM which, HIMAGELIST list) {
  HIMAGELIST& slot = which == TVSIL_STATE ? st.stateList : st.normal;
  if (which != TVSIL_STATE && which != TVSIL_NORMAL) return 0;
  HIMAGELIST old = slot;
  slot = list;
  Changed(h, st);
  return reinterpret_cast<LRESULT>(old);
}

// ---- Colours ----
// The default colour is answered as -1.
LRESULT ColorAnswer(COLORREF color) {
  return static_cast<LRESULT>(color == CLR_DEFAULT ? static_cast<COLORREF>(-1) : color);
}

LRESULT SetColor(HWND h, COLORREF& slot, COLORREF color) {
  COLORREF old = slot;
  slot = color;
  InvalidateRect(h, nullptr, TRUE);
  return ColorAnswer(old);
}

// Unlike SetColor, this answers with the old colour already resolved, so the default comes back as
// the system's grey text colour.
LRESULT SetLineColor(HWND h, TreeState& st, COLORREF color) {
  COLORREF old = Resolve(st.line, COLOR_GRAYTEXT);
  st.line = color;
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Holds a shared reference for the whole message, so the state stays alive even if the parent
  // destroys the window while it handles a notification.
  auto held = StateOf(h);
  if (!held) return DefWindowProc(h, msg, wParam, lParam);
  TreeState& st = *held;
  const auto item = reinterpret_cast<HTREEITEM>(lParam);
  switch (msg) {
    case WM_CREATE: Changed(h, st); return 0;
    // Runs while the state is still there, so the parent gets TVN_DELETEITEM for the remaining
    // items and can release their data.
    case WM_DESTROY: Delete(h, st, TVI_ROOT); return DefWindowProc(h, msg, wParam, lParam);
    case WM_SETFONT: return OnSetFont(h, st, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(st.font);
    case WM_SIZE:
    // Size and style both enter into the page size, the columns and the row height, so everything
    // is worked out again.
    case WM_STYLECHANGED: Changed(h, st); return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return OnPaint(h, st, msg, wParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocusChanged(h, st, msg == WM_SETFOCUS);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: KeyDown(h, st, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return OnButtonDown(h, st, MousePoint(lParam), msg == WM_RBUTTONDOWN);
    case WM_LBUTTONUP:
      NotifyMouse(h, NM_CLICK);
      st.pressed = 0;
      return 0;
    case WM_RBUTTONUP: return NotifyMouse(h, NM_RCLICK);
    case WM_LBUTTONDBLCLK: return OnDoubleClick(h, st, MousePoint(lParam));
    case WM_RBUTTONDBLCLK: return NotifyMouse(h, NM_RDBLCLK);
    case WM_MOUSEWHEEL:
      // One notch of 120 moves 120 * 3 / 120 = 3 rows; a positive delta scrolls up. The cast to
      // short keeps the sign of the high word.
      ScrollRowsTo(h, st, st.top - static_cast<short>(HIWORD(wParam)) * kWheelRows / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL: return OnVScroll(h, st, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL: return OnHScroll(h, st, LOWORD(wParam), HIWORD(wParam));

    // ---- Items ----
    case TVM_INSERTITEMA:
      return lParam ? reinterpret_cast<LRESULT>(Insert(h, st, *reinterpret_cast<const TVINSERTSTRUCTA*>(lParam))) : 0;
    case TVM_DELETEITEM: return Delete(h, st, item);
    // The invisible root is in the map too and is not counted.
    case TVM_GETCOUNT: return static_cast<LRESULT>(st.nodes.size() - 1);
    case TVM_GETITEMA: return GetItem(h, st, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA: return SetItem(h, st, reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_GETITEMSTATE: return GetItemState(st, reinterpret_cast<HTREEITEM>(wParam), static_cast<UINT>(lParam));
    case TVM_EXPAND: return ExpandMessage(h, st, item, static_cast<UINT>(wParam));
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Handle(NextItem(st, item, static_cast<UINT>(wParam))));
    case TVM_SELECTITEM: return SelectItem(h, st, wParam, item);
    case TVM_ENSUREVISIBLE: return EnsureVisibleMessage(h, st, item);
    case TVM_SORTCHILDREN: return SortChildren(h, st, item, wParam != 0);
    case TVM_SORTCHILDRENCB: return SortChildrenBy(h, st, reinterpret_cast<const TVSORTCB*>(lParam), wParam != 0);

    // ---- Geometry ----
    case TVM_GETITEMRECT: return GetItemRect(h, st, wParam != 0, reinterpret_cast<RECT*>(lParam));
    case TVM_HITTEST: return HitTestMessage(h, st, reinterpret_cast<TVHITTESTINFO*>(lParam));
    case TVM_GETVISIBLECOUNT: return PerPage(h, st);
    case TVM_GETINDENT: return st.indent;
    case TVM_SETINDENT: return SetIndent(h, st, static_cast<int>(wParam));
    case TVM_GETITEMHEIGHT: return ItemHeight(h, st);
    // The low word is read as signed, so that -1, the request for the default height, is
    // recognised.
    case TVM_SETITEMHEIGHT: return SetItemHeight(h, st, static_cast<short>(LOWORD(wParam)));
    case TVM_SETIMAGELIST: return SetImageList(h, st, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE    ? st.stateList
                                       : wParam == TVSIL_NORMAL ? st.normal
                                                                : nullptr);

    // ---- Colours ----
    case TVM_SETBKCOLOR: return SetColor(h, st.back, static_cast<COLORREF>(lParam));
    case TVM_GETBKCOLOR: return ColorAnswer(st.back);
    case TVM_SETTEXTCOLOR: return SetColor(h, st.text, static_cast<COLORREF>(lParam));
    case TVM_GETTEXTCOLOR: return ColorAnswer(st.text);
    case TVM_SETLINECOLOR: return SetLineColor(h, st, static_cast<COLORREF>(lParam));
    case TVM_GETLINECOLOR: return Resolve(st.line, COLOR_GRAYTEXT);
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
