// The tree view: inserting, navigating and deleting items, item data and text callbacks,
// expanding and collapsing (by message, button, double click and keys) with their notifications,
// selection, the standard indent geometry and hit testing, sorting, scrolling, and painting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Drives a tree view through window messages, clicks and keys, and compares its replies, item
// states and notifications with what a program relies on. The fixture's handler stands in for the
// parent: it logs notifications in `notes`, answers text requests, and replies with refusals when
// a test sets `veto` or `dblclkAnswer`. A test makes a tree under `parent`, fills it, and clears
// `notes` just before the step whose announcements it compares. Within a test the steps build on
// each other, so the selection, expansion and scroll position left by one step are the starting
// point of the next.
struct Note {
  UINT code;
  HTREEITEM item;  // itemNew (itemOld for a deletion)
  UINT action;
};

// The parent must exist before MakeTree is called, as the tree is created as its child; SetUp sees
// to that and each test then makes the tree in the style it needs.
class TreeViews : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Recorder::Get().SetHandler([this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (msg != WM_NOTIFY) return std::nullopt;
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Custom draw notices come with painting. Keeping them out of `notes` lets the exact
      // comparisons of Codes() hold however often the tree repaints.
      if (hdr->code == NM_CUSTOMDRAW) return std::nullopt;
      // Builds the text from the item's own data, so an item with lParam 42 reads "Asked 42".
      // snprintf cuts at cchTextMax and ends the string. The request returns before the logging
      // below, so it does not appear in `notes`.
      if (hdr->code == TVN_GETDISPINFO) {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(lParam);
        if (di->item.mask & TVIF_TEXT) {
          std::string t = "Asked " + std::to_string(di->item.lParam);
          snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", t.c_str());
        }
        return 0;
      }
      // The cast is made for whatever notification is left, but fields beyond the header are read
      // only when `hasItem` is true. Others, such as NM_CLICK or TVN_KEYDOWN, do not carry an
      // NMTREEVIEW.
      auto* tv = reinterpret_cast<NMTREEVIEW*>(lParam);
      bool hasItem = hdr->code == TVN_SELCHANGING || hdr->code == TVN_SELCHANGED || hdr->code == TVN_ITEMEXPANDING ||
                     hdr->code == TVN_ITEMEXPANDED || hdr->code == TVN_DELETEITEM;
      // A deletion names its item in itemOld, the selection and expansion notices in itemNew.
      // Notices without an item are logged with a null handle.
      HTREEITEM item = hasItem ? (hdr->code == TVN_DELETEITEM ? tv->itemOld.hItem : tv->itemNew.hItem) : nullptr;
      notes.push_back(Note{hdr->code, item, hasItem ? tv->action : 0});
      // The note is already stored here, so a refused notification is still found in `notes`. An
      // answer of 1 to TVN_SELCHANGING or TVN_ITEMEXPANDING stops the change.
      if (hdr->code == veto) return 1;
      if (hdr->code == NM_DBLCLK) return dblclkAnswer;
      return 0;
    });
    parent = MakeTop(RECT{0, 0, 300, 260}, WS_POPUP | WS_VISIBLE, 0, RecDblClass());
  }

  // `r` holds edges in the parent's client area and is turned into a position and a size. The
  // default gives a tree 200 by 200 without a border, a width and height the geometry and
  // scrolling tests count on.
  HWND MakeTree(DWORD style, RECT r = RECT{10, 10, 210, 210}) {
    return CreateWindowEx(0, WC_TREEVIEW, nullptr, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent, reinterpret_cast<HMENU>(9), nullptr, nullptr);
  }

  // Sets only the text and the data, and returns null when the control refuses the insertion. The
  // cast is needed because the same structure is used for reading text back, so its pointer is not
  // const.
  static HTREEITEM Add(HWND tree, const char* text, HTREEITEM parentItem = TVI_ROOT, HTREEITEM after = TVI_LAST,
                       LPARAM data = 0) {
    TVINSERTSTRUCT is{};
    is.hParent = parentItem;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<LPSTR>(text);
    is.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  }

  // `code` is one of the TVGN_ relations. Those that belong to the whole tree, such as TVGN_ROOT
  // or TVGN_CARET, are asked with a null item; null comes back when there is no such item.
  static HTREEITEM Next(HWND tree, HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }

  static std::string Text(HWND tree, HTREEITEM item) {
    char buf[64] = {};
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    if (!SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it))) return "<none>";
    return buf;
  }

  // TVM_GETITEMRECT takes the item's handle in the first bytes of the very RECT it fills, so `r`
  // is input and output at once. On FALSE it holds no usable rectangle.
  static BOOL ItemRect(HWND tree, HTREEITEM item, bool textOnly, RECT* r) {
    memcpy(r, &item, sizeof item);
    return static_cast<BOOL>(SendMessage(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(r)));
  }

  // Only the bits in `mask` are asked for, so a test can compare the result exactly without regard
  // to other state bits.
  static UINT State(HWND tree, HTREEITEM item, UINT mask = 0xFFFF) {
    return static_cast<UINT>(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
  }

  // Keeps the order of arrival, so comparing the whole vector checks the sequence and also that
  // nothing else was sent.
  std::vector<UINT> Codes() const {
    std::vector<UINT> v;
    for (const Note& n : notes) v.push_back(n.code);
    return v;
  }

  HWND parent = nullptr;
  std::vector<Note> notes;
  // The notification code to be answered with 1. Zero matches no notification and so refuses
  // nothing; a test must set it back to 0 before steps that should succeed.
  UINT veto = 0;
  // The parent's answer to NM_DBLCLK. Nonzero means the parent has dealt with the double click,
  // and the tree then leaves the item as it is.
  LRESULT dblclkAnswer = 0;
};

}  // namespace

// The items go in out of order on purpose: "two", then "one" first, then "three" after "two" gives
// one, two, three under Alpha. The navigation below thus checks the sibling links and not just the
// order of insertion.
TEST_F(TreeViews, InsertNavigateAndDelete) {
  HWND tree = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM a = Add(tree, "Alpha", TVI_ROOT, TVI_LAST, 1);
  HTREEITEM b = Add(tree, "Beta", TVI_ROOT, TVI_LAST, 2);
  HTREEITEM a2 = Add(tree, "two", a, TVI_LAST, 12);
  HTREEITEM a1 = Add(tree, "one", a, TVI_FIRST, 11);
  HTREEITEM a3 = Add(tree, "three", a, a2, 13);              // after a given sibling
  // Compared byte by byte, "apple" would land after "Beta", as 'a' is 97 and 'B' is 66. Without
  // regard to case it belongs between "Alpha" and "Beta".
  HTREEITEM ab = Add(tree, "apple", TVI_ROOT, TVI_SORT, 3);  // sorted in, case aside
  ASSERT_TRUE(a && b && a1 && a2 && a3 && ab);
  // Items under a collapsed parent count too: three at the top and three below Alpha.
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 6);
  // Navigation.
  EXPECT_EQ(Next(tree, nullptr, TVGN_ROOT), a);
  EXPECT_EQ(Next(tree, a, TVGN_NEXT), ab);
  EXPECT_EQ(Next(tree, ab, TVGN_NEXT), b);
  EXPECT_EQ(Next(tree, b, TVGN_NEXT), nullptr);
  EXPECT_EQ(Next(tree, b, TVGN_PREVIOUS), ab);
  EXPECT_EQ(Next(tree, a, TVGN_CHILD), a1);
  EXPECT_EQ(Next(tree, a1, TVGN_NEXT), a2);
  EXPECT_EQ(Next(tree, a2, TVGN_NEXT), a3);
  EXPECT_EQ(Next(tree, a3, TVGN_PARENT), a);
  EXPECT_EQ(Next(tree, a, TVGN_PARENT), nullptr);
  EXPECT_EQ(Next(tree, TVI_ROOT, TVGN_CHILD), a);
  // Only expanded items show their children among the visible items.
  EXPECT_EQ(Next(tree, a, TVGN_NEXTVISIBLE), ab);
  EXPECT_EQ(Next(tree, nullptr, TVGN_LASTVISIBLE), b);
  // Item data and text.
  TVITEM it{};
  it.mask = TVIF_PARAM;
  it.hItem = a3;
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.lParam, 13);
  it.mask = TVIF_TEXT | TVIF_PARAM;
  it.pszText = const_cast<LPSTR>("Three");
  it.lParam = 33;
  EXPECT_TRUE(SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(Text(tree, a3), "Three");
  // With TVIF_TEXT gone from the mask the control does not write through pszText, which still
  // points at a string literal.
  it.mask = TVIF_CHILDREN;
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.cChildren, 0);
  it.hItem = a;
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
  // cChildren is a yes or no flag here: Alpha has three children and still reports 1.
  EXPECT_EQ(it.cChildren, 1);
  // A short buffer gets the start of the text.
  char small[4] = {};
  TVITEM cut{};
  cut.mask = TVIF_TEXT;
  cut.hItem = a;
  cut.pszText = small;
  // The size includes the terminator, so four bytes leave room for three characters of "Alpha".
  cut.cchTextMax = sizeof small;
  SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&cut));
  EXPECT_STREQ(small, "Alp");
  // Inserting under an unknown parent fails.
  EXPECT_EQ(Add(tree, "x", reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(999))), nullptr);
  // Deleting an item deletes its children first, each announced.
  notes.clear();
  EXPECT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
  std::vector<HTREEITEM> gone;
  for (const Note& n : notes)
    if (n.code == TVN_DELETEITEM) gone.push_back(n.item);
  // Children go in sibling order, not in order of insertion: "one" comes first although "two" was
  // added before it. The parent comes last, so an owner that frees data per item still has the
  // parent's while its children go.
  EXPECT_EQ(gone, (std::vector<HTREEITEM>{a1, a2, a3, a}));
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 2);
  // A deleted item's handle is no item any more.
  EXPECT_EQ(Text(tree, a2), "<none>");
  // Code may keep a handle past the deletion, so the control has to recognise a stale one and fail
  // instead of following it.
  EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a2)));
  EXPECT_EQ(Next(tree, a2, TVGN_NEXT), nullptr);
  EXPECT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(tree, nullptr, TVGN_ROOT), nullptr);
}

// Starts with one item that has children and one that has none, then walks them through expansion,
// selection and deletion. The order matters: several steps need the caret or the expanded state
// that the step before has left.
TEST_F(TreeViews, ExpandCollapseAndSelection) {
  HWND tree = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  HTREEITEM a = Add(tree, "Folder");
  HTREEITEM a1 = Add(tree, "Clip 1", a);
  HTREEITEM a2 = Add(tree, "Clip 2", a);
  HTREEITEM b = Add(tree, "Empty");
  notes.clear();
  // The first expansion by message is announced; the item remembers it was expanded once.
  EXPECT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
  EXPECT_EQ(notes[0].action, static_cast<UINT>(TVE_EXPAND));
  EXPECT_EQ(State(tree, a, TVIS_EXPANDED | TVIS_EXPANDEDONCE), static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE));
  EXPECT_EQ(Next(tree, a, TVGN_NEXTVISIBLE), a1);
  notes.clear();
  // The toggle collapses the item and the next message expands it again. Neither is announced,
  // because TVIS_EXPANDEDONCE is already set; a program that fills a branch on its first expansion
  // is therefore asked only once.
  EXPECT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(a)));
  EXPECT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  EXPECT_TRUE(notes.empty());
  // An item without children does not expand.
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(State(tree, b, TVIS_EXPANDED), 0u);
  // Selection: announced before and after; the parent may refuse it.
  EXPECT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2)));
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED}));
  EXPECT_EQ(notes[1].item, a2);
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a2);
  EXPECT_EQ(State(tree, a2, TVIS_SELECTED), static_cast<UINT>(TVIS_SELECTED));
  veto = TVN_SELCHANGING;
  EXPECT_FALSE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
  // The refused change must leave the earlier selection in place, not clear it.
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a2);
  veto = 0;
  // Collapsing the parent of the selection moves the selection to it.
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a);
  EXPECT_EQ(State(tree, a2, TVIS_SELECTED), 0u);
  // Selecting a hidden item expands its parent.
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1));
  EXPECT_TRUE(State(tree, a, TVIS_EXPANDED));
  // The drop target is a state of its own.
  SendMessage(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(Next(tree, nullptr, TVGN_DROPHILITE), b);
  EXPECT_TRUE(State(tree, b, TVIS_DROPHILITED));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a1);
  // Deleting the selected item selects its next sibling, or the one before, or the parent.
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a2);
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a2));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a);
  // Collapse-reset empties the item.
  HTREEITEM c = Add(tree, "again", a);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
  // TVE_COLLAPSERESET works only together with TVE_COLLAPSE. It deletes the children and also
  // clears TVIS_EXPANDEDONCE, so the item is again as if it had never been opened.
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(Next(tree, a, TVGN_CHILD), nullptr);
  EXPECT_EQ(Text(tree, c), "<none>");
  EXPECT_EQ(State(tree, a, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
  // The parent can refuse an expansion.
  Add(tree, "new", a);
  // The refusal can take effect only because the reset cleared TVIS_EXPANDEDONCE. Otherwise the
  // expansion would go ahead without asking, as it did further up.
  veto = TVN_ITEMEXPANDING;
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
  EXPECT_EQ(State(tree, a, TVIS_EXPANDED), 0u);
}

// Expected positions are worked out from the indent and row height the control reports, since the
// height depends on the font. Only the default indent of 19 is pinned down as a number.
TEST_F(TreeViews, IndentGeometryAndHitTest) {
  HWND tree = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM a = Add(tree, "Folder");
  HTREEITEM a1 = Add(tree, "Clip", a);
  HTREEITEM b = Add(tree, "Leaf");
  const int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
  const int height = static_cast<int>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(indent, 19);
  // Without TVS_NONEVENHEIGHT the control keeps row heights even.
  EXPECT_EQ(height % 2, 0);
  EXPECT_GE(height, 14);
  RECT r;
  ASSERT_TRUE(ItemRect(tree, a, true, &r));
  EXPECT_EQ(r.left, indent);  // one column for the lines at the root
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, height);
  const int labelRight = r.right;
  ASSERT_TRUE(ItemRect(tree, a, false, &r));
  EXPECT_EQ(r.left, 0);
  // With `textOnly` false the rectangle spans the full width of the client area, 210 - 10 = 200,
  // not just the label.
  EXPECT_EQ(r.right, 200);
  // A child of a collapsed item has no rectangle.
  EXPECT_FALSE(ItemRect(tree, a1, true, &r));
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
  ASSERT_TRUE(ItemRect(tree, a1, true, &r));
  // One column for the root level and one for the child's own level: 2 * 19 = 38.
  EXPECT_EQ(r.left, 2 * indent);
  EXPECT_EQ(r.top, height);
  ASSERT_TRUE(ItemRect(tree, b, true, &r));
  EXPECT_EQ(r.top, 2 * height);

  // Rows are now `a`, `a1` and `b` at 0, `height` and 2 * `height`. Points outside the 200 by 200
  // client area yield a direction and no item, while a point inside it but below the last row
  // gives TVHT_NOWHERE.
  struct Case {
    POINT pt;
    UINT flags;
    HTREEITEM item;
  } cases[] = {
      {{5, height / 2}, TVHT_ONITEMBUTTON, a},            // the button of an item with children
      {{5, 2 * height + 2}, TVHT_ONITEMINDENT, b},        // no button without children
      {{indent + 5, height + 2}, TVHT_ONITEMINDENT, a1},  // the child's own column: it has no button
      {{5, height + 2}, TVHT_ONITEMINDENT, a1},
      {{indent + 3, height / 2}, TVHT_ONITEMLABEL, a},
      {{labelRight + 5, height / 2}, TVHT_ONITEMRIGHT, a},
      {{20, 3 * height + 2}, TVHT_NOWHERE, nullptr},
      {{20, -3}, TVHT_ABOVE, nullptr},
      {{20, 500}, TVHT_BELOW, nullptr},
      {{-4, 20}, TVHT_TOLEFT, nullptr},
      {{400, 20}, TVHT_TORIGHT, nullptr},
  };
  for (const Case& k : cases) {
    TVHITTESTINFO info{};
    info.pt = k.pt;
    HTREEITEM got = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.flags, k.flags) << k.pt.x << "," << k.pt.y;
    EXPECT_EQ(got, k.item) << k.pt.x << "," << k.pt.y;
    EXPECT_EQ(info.hItem, k.item);
  }

  // Pictures: the image list's width and a gap of 3 come before the label.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), images);
  ASSERT_TRUE(ItemRect(tree, a, true, &r));
  EXPECT_EQ(r.left, indent + 16 + 3);
  TVHITTESTINFO info{};
  // The height is read again because setting an image list can make the rows taller. x = 19 + 4 =
  // 23 lies within the picture, which covers 19 to 34.
  info.pt = POINT{indent + 4, static_cast<LONG>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0)) / 2};
  SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.flags, static_cast<UINT>(TVHT_ONITEMICON));
  EXPECT_GE(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0), 16);
  // The list is taken from the tree before it is destroyed, so the second half of the test leaves
  // no tree with a dead handle. The tree does not destroy it by itself.
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  ImageList_Destroy(images);

  // Without lines at the root, top-level items start at the left edge and have no button.
  HWND flat = MakeTree(TVS_HASBUTTONS | TVS_HASLINES, RECT{10, 220, 210, 250});
  HTREEITEM f = Add(flat, "Folder");
  Add(flat, "Clip", f);
  ASSERT_TRUE(ItemRect(flat, f, true, &r));
  EXPECT_EQ(r.left, 0);
  SendMessage(flat, TVM_SETINDENT, 30, 0);
  SendMessage(flat, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f));
  ASSERT_TRUE(ItemRect(flat, Next(flat, f, TVGN_CHILD), true, &r));
  EXPECT_EQ(r.left, 30);
}

// Clicks at x = 25 and 30 fall on the label, past the 19 pixel button column; x = 9 is the middle
// of that column. `a1` stays hidden until the button opens its parent.
TEST_F(TreeViews, MouseAndKeys) {
  HWND tree = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  HTREEITEM a = Add(tree, "Folder");
  HTREEITEM a1 = Add(tree, "Clip", a);
  HTREEITEM b = Add(tree, "Leaf");
  driver.PumpUntilIdle();
  const int h = static_cast<int>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0));
  notes.clear();
  // A press on the label selects (by mouse); the release reports a click.
  driver.Click(tree, POINT{25, h / 2});
  driver.PumpUntilIdle();
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a);
  // The key steps at the end depend on this focus, as nothing else in the test sets it.
  EXPECT_EQ(GetFocus(), tree);
  // The position is searched for, not assumed, since gaining the focus may send notices of its own
  // before the selection changes.
  int changing = IndexOf(Codes(), TVN_SELCHANGING);
  ASSERT_GE(changing, 0);
  EXPECT_EQ(notes[static_cast<size_t>(changing)].action, static_cast<UINT>(TVC_BYMOUSE));
  EXPECT_TRUE(Contains(Codes(), NM_CLICK));
  // The button toggles without selecting.
  driver.AdvanceTime(1000);
  driver.Click(tree, POINT{9, h / 2});
  driver.PumpUntilIdle();
  EXPECT_TRUE(State(tree, a, TVIS_EXPANDED));
  driver.AdvanceTime(1000);
  driver.Click(tree, POINT{9, h / 2});
  driver.PumpUntilIdle();
  EXPECT_FALSE(State(tree, a, TVIS_EXPANDED));
  // A double click on the label toggles the item, unless the parent answers NM_DBLCLK.
  driver.AdvanceTime(1000);
  driver.DoubleClick(tree, POINT{30, h / 2});
  driver.PumpUntilIdle();
  EXPECT_TRUE(State(tree, a, TVIS_EXPANDED));
  EXPECT_TRUE(Contains(Codes(), NM_DBLCLK));
  driver.AdvanceTime(1000);
  // The item is open at this point, so if the tree still toggled it after this answer, the check
  // below would find it collapsed.
  dblclkAnswer = 1;
  driver.DoubleClick(tree, POINT{30, h / 2});
  driver.PumpUntilIdle();
  EXPECT_TRUE(State(tree, a, TVIS_EXPANDED));
  dblclkAnswer = 0;
  // Keys: down into the child, left to the parent, left collapses, right expands, down, end.
  struct Step {
    UINT vk;
    HTREEITEM caret;
    bool expanded;
  } steps[] = {
      {VK_DOWN, a1, true}, {VK_LEFT, a, true},   {VK_LEFT, a, false}, {VK_DOWN, b, false}, {VK_UP, a, false},
      {VK_RIGHT, a, true}, {VK_RIGHT, a1, true}, {VK_HOME, a, true},  {VK_END, b, true},
  };
  for (const Step& s : steps) {
    driver.Press(s.vk);
    driver.PumpUntilIdle();
    EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), s.caret) << "key " << s.vk;
    EXPECT_EQ(State(tree, a, TVIS_EXPANDED) != 0, s.expanded) << "key " << s.vk;
  }
  EXPECT_TRUE(Contains(Codes(), TVN_KEYDOWN));
}

TEST_F(TreeViews, SortingByTextAndCallback) {
  HWND tree = MakeTree(TVS_HASBUTTONS);
  HTREEITEM top = Add(tree, "top", TVI_ROOT, TVI_LAST, 0);
  const char* names[] = {"delta", "Alpha", "charlie", "bravo"};
  for (int i = 0; i < 4; ++i) {
    HTREEITEM k = Add(tree, names[i], top, TVI_LAST, 10 + i);
    Add(tree, "z", k, TVI_LAST, 2);
    Add(tree, "y", k, TVI_LAST, 1);
  }
  // Walks the siblings from the first child on; a parent without children gives an empty list.
  auto order = [&](HTREEITEM parentItem) {
    std::vector<std::string> v;
    for (HTREEITEM k = Next(tree, parentItem, TVGN_CHILD); k; k = Next(tree, k, TVGN_NEXT)) v.push_back(Text(tree, k));
    return v;
  };
  EXPECT_TRUE(SendMessage(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(top)));
  EXPECT_EQ(order(top), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  EXPECT_EQ(order(Next(tree, top, TVGN_CHILD)), (std::vector<std::string>{"z", "y"}));  // not recursive
  // Descending by lParam, through the callback, with its own data.
  TVSORTCB sort{};
  sort.hParent = top;
  sort.lParam = -1;
  // The sign turns the order round: for 10 and 13 with -1 the result is (10 - 13) * -1 = 3, so 13
  // comes first. With data 10 to 13 in the order of `names`, descending gives bravo, charlie,
  // Alpha, delta. The lambda captures nothing, as it must to convert to a plain function pointer.
  sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM sign) -> int { return static_cast<int>((a - b) * sign); };
  EXPECT_TRUE(SendMessage(tree, TVM_SORTCHILDRENCB, TRUE, reinterpret_cast<LPARAM>(&sort)));
  EXPECT_EQ(order(top), (std::vector<std::string>{"bravo", "charlie", "Alpha", "delta"}));
  EXPECT_EQ(order(Next(tree, top, TVGN_CHILD)), (std::vector<std::string>{"z", "y"}));  // recursive, by lParam desc
  // Ascending order is what shows that the sort goes down the levels: descending, z with 2 before
  // y with 1 was already the order in which they were added.
  sort.lParam = 1;
  SendMessage(tree, TVM_SORTCHILDRENCB, TRUE, reinterpret_cast<LPARAM>(&sort));
  EXPECT_EQ(order(Next(tree, top, TVGN_CHILD)), (std::vector<std::string>{"y", "z"}));
  // The top-level items sort with TVI_ROOT; a callback without a function does nothing.
  sort.hParent = TVI_ROOT;
  EXPECT_TRUE(SendMessage(tree, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&sort)));
  sort.lpfnCompare = nullptr;
  EXPECT_FALSE(SendMessage(tree, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&sort)));
}

TEST_F(TreeViews, TextCallbacks) {
  HWND tree = MakeTree(TVS_HASBUTTONS);
  TVINSERTSTRUCT is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  // A marker in place of a string: the control then asks the parent for the text whenever it needs
  // it.
  is.item.pszText = LPSTR_TEXTCALLBACK;
  is.item.lParam = 42;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  ASSERT_TRUE(item);
  notes.clear();
  EXPECT_EQ(Text(tree, item), "Asked 42");
  // Painting asks for the text as well.
  InvalidateRect(tree, nullptr, TRUE);
  UpdateWindow(tree);
  RECT r;
  ASSERT_TRUE(ItemRect(tree, item, true, &r));
  HDC dc = GetDC(nullptr);
  // The tree was given no font, so its label is measured in the system font. The text must be
  // measured in the same one for the widths to agree; the label is 4 pixels wider than the text.
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE sz{};
  GetTextExtentPoint32(dc, "Asked 42", 8, &sz);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(r.right - r.left, sz.cx + 4);
}

TEST_F(TreeViews, ScrollingAndVisibleItems) {
  HWND tree = MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES);
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 60; ++i) items.push_back(Add(tree, ("Item " + std::to_string(i)).c_str()));
  const int h = static_cast<int>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0));
  const int page = static_cast<int>(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0));
  RECT client;
  GetClientRect(tree, &client);
  // Only whole rows count: with a height of 16, for example, 200 / 16 gives 12 and the partly
  // shown row is left out.
  EXPECT_EQ(page, client.bottom / h);
  auto first = [&] { return Next(tree, nullptr, TVGN_FIRSTVISIBLE); };
  EXPECT_EQ(first(), items[0]);
  SendMessage(tree, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(first(), items[static_cast<size_t>(page)]);
  SendMessage(tree, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(first(), items[static_cast<size_t>(page - 1)]);
  SendMessage(tree, WM_VSCROLL, SB_BOTTOM, 0);
  // The scrolling stops when the last item fills the last whole row. With 12 rows to a page the
  // first visible item is then 60 - 12 = 48.
  EXPECT_EQ(first(), items[static_cast<size_t>(60 - page)]);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(tree, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 60 - page);
  // nMax is the index of the last item, not the furthest position; that one is nMax - nPage + 1,
  // which is again 60 - `page`.
  EXPECT_EQ(si.nMax, 59);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  // A scrolled item's rectangle is outside the client area; hit tests follow the scrolling.
  RECT r;
  ASSERT_TRUE(ItemRect(tree, items[0], false, &r));
  // Rows scrolled off the top have negative coordinates: at position 48 with rows of 16 the first
  // item's top is -768. This differs from an item under a collapsed parent, which has no rectangle
  // at all.
  EXPECT_EQ(r.top, -(60 - page) * h);
  SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[5]));
  // The item lay above the view, so the tree scrolls up just until it is the top row.
  EXPECT_EQ(first(), items[5]);
  SendMessage(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(items[20]));
  EXPECT_EQ(first(), items[20]);
  TVHITTESTINFO info{};
  info.pt = POINT{30, h + 1};
  SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.hItem, items[21]);
  SetFocus(tree);
  driver.PumpUntilIdle();
  driver.Wheel(tree, POINT{30, 30}, -WHEEL_DELTA);
  driver.PumpUntilIdle();
  // One wheel notch moves three rows, the system's default, from item 20 to item 23.
  EXPECT_EQ(first(), items[23]);
  // Deleting everything scrolls back to the top.
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(first(), nullptr);
  Add(tree, "again");
  // Had the old scroll position been kept, the single new item would lie above the view.
  EXPECT_EQ(Next(tree, nullptr, TVGN_FIRSTVISIBLE), Next(tree, nullptr, TVGN_ROOT));
}

TEST_F(TreeViews, Painting) {
  HWND tree = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  // Pictures: a blue and a red square on magenta.
  HDC screen = GetDC(nullptr);
  // Two pictures of 16 by 16 side by side. The bitmap is made from the screen DC because a new
  // memory DC holds a monochrome bitmap, and one compatible with that would have no colours.
  HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
  ReleaseDC(nullptr, screen);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, strip);
  RECT all{0, 0, 32, 16}, blue{3, 3, 13, 13}, red{19, 3, 29, 13};
  HBRUSH key = CreateSolidBrush(RGB(255, 0, 255)), bb = CreateSolidBrush(RGB(0, 0, 255)),
         rb = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, key);
  FillRect(mem, &blue, bb);
  FillRect(mem, &red, rb);
  DeleteObject(key);
  DeleteObject(bb);
  DeleteObject(rb);
  // The bitmap has to leave the DC before the image list reads it, since a bitmap can be selected
  // into only one DC at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
  ImageList_AddMasked(images, strip, RGB(255, 0, 255));
  // ImageList_AddMasked copies the pixels, so the strip is no longer needed.
  DeleteObject(strip);
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  auto add = [&](const char* text, HTREEITEM p, int image, int selected) {
    TVINSERTSTRUCT is{};
    is.hParent = p;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = const_cast<LPSTR>(text);
    is.item.iImage = image;
    is.item.iSelectedImage = selected;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  };
  HTREEITEM media = add("Media", TVI_ROOT, 0, 0);
  HTREEITEM clip = add("Clip.avi", media, 0, 1);
  add("Song.mp3", media, 0, 1);
  HTREEITEM more = add("More", TVI_ROOT, 0, 0);
  add("Hidden", more, 0, 0);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(media));
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(clip));
  // A selection is drawn in the highlight colour while the tree has the focus; TVS_SHOWSELALWAYS
  // alone would keep it visible, but in another colour.
  SetFocus(tree);
  driver.PumpUntilIdle();
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(tree, true, &w, &h);
  ASSERT_FALSE(px.empty());
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y * w + x)] & 0xFFFFFF; };
  // A COLORREF has red in its lowest byte, the pixels read back have blue there. Pure red is
  // 0x0000FF as the one and 0xFF0000 as the other.
  auto toPixel = [](COLORREF c) {
    return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  };
  RECT label;
  ASSERT_TRUE(ItemRect(tree, clip, true, &label));
  // The selected label is filled with the highlight colour; its picture is the selected one.
  EXPECT_EQ(at(label.right - 2, (label.top + label.bottom) / 2), toPixel(GetSysColor(COLOR_HIGHLIGHT)));
  const int rowH = label.bottom - label.top;
  // Going left over the gap of 3 and half the picture gives column 8 of 16, and the vertical term
  // gives row 8 of a picture centred in its row. The coloured square covers 3 to 12 both ways, so
  // the sample is well inside it.
  EXPECT_EQ(at(label.left - 3 - 8, label.top + (rowH - 16) / 2 + 8), 0xFF0000u);
  // Unselected rows show the blue picture.
  RECT top;
  ItemRect(tree, media, true, &top);
  EXPECT_EQ(at(top.left - 3 - 8, top.top + (rowH - 16) / 2 + 8), 0x0000FFu);
  // A collapsed item with children shows a button; the background is the window colour.
  RECT moreRect;
  ItemRect(tree, more, true, &moreRect);
  // The middle of the 19 pixel column, where the two strokes of the plus cross.
  int cx = 19 / 2, cy = (moreRect.top + moreRect.bottom) / 2;
  EXPECT_NE(at(cx, cy), toPixel(GetSysColor(COLOR_WINDOW)));  // the plus sign
  EXPECT_EQ(at(w - 2, h - 2), toPixel(GetSysColor(COLOR_WINDOW)));
  auto dir = std::filesystem::temp_directory_path() / "montaro_lists_pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(parent, false, (dir / "tree_view.png").string()));
  // WM_PAINT with a DC paints into that DC (owners draw over the tree this way).
  HDC paintDc = CreateCompatibleDC(nullptr);
  HDC scr = GetDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(scr, 200, 200);
  ReleaseDC(nullptr, scr);
  HGDIOBJ prev = SelectObject(paintDc, canvas);
  SendMessage(tree, WM_PAINT, reinterpret_cast<WPARAM>(paintDc), 0);
  // GetPixel returns a COLORREF, so the system colour is compared directly, without `toPixel`.
  EXPECT_EQ(GetPixel(paintDc, label.right - 2, (label.top + label.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  // The canvas must be out of the DC before it can be deleted.
  SelectObject(paintDc, prev);
  DeleteObject(canvas);
  DeleteDC(paintDc);
  ImageList_Destroy(images);
}
