// The tree-list control and its frame: column pieces of the item records, cell text trimming,
// child positions, expanding by the button and by double-click, the sort order, records freed with
// their items, and the frame's layout, header clicks, column narrowing and forwarded messages.
#include <gtest/gtest.h>

#include "../../platform/gdi/GdiTestSupport.h"
#include "ControlTestSupport.h"
#include "ReUse/Control/TreeList/TLFrame.h"
#include "platform/mfc/CWinApp.h"

using controltest::PixelAt;

namespace {

// Piece numbers count from 0, and setting one piece leaves the others alone. A piece beyond the
// end is reached by adding apostrophes: piece 3 of "a" needs three, so the record becomes "a'''X"
// with pieces 1 and 2 empty.
TEST(TreeListItemTest, ColumnPiecesAreSeparatedByApostrophes) {
  struct Case {
    const char* before;
    int piece;
    const char* text;
    const char* after;
  } cases[] = {
      {"a'b'c", 1, "X", "a'X'c"}, {"a", 2, "X", "a''X"}, {"'b", 1, "X", "'X"},      {"a", 3, "X", "a'''X"},
      {"a'b", 0, "Z", "Z'b"},     {"", 0, "Q", "Q"},     {"a''c", 1, "B", "a'B'c"},
  };
  for (const Case& c : cases) {
    TreeListItem item;
    item.m_strItem = c.before;
    item.SetSubstring(c.piece, c.text);
    EXPECT_EQ(std::string(item.m_strItem), c.after) << c.before << " " << c.piece;
    EXPECT_EQ(std::string(item.GetSubstring(c.piece)), c.text);
  }
  TreeListItem item;
  // An apostrophe in ordinary text splits it too, so column 0 shows "it" and column 1 "s done".
  // Reading past the last piece gives an empty string.
  item.m_strItem = "it's done";
  EXPECT_EQ(std::string(item.GetItemText()), "it");
  EXPECT_EQ(std::string(item.GetSubstring(1)), "s done");
  EXPECT_EQ(std::string(item.GetSubstring(5)), "");
  EXPECT_EQ(item.m_nPriority, 1000);
  EXPECT_EQ(item.m_nImage, -1);
}

// The frame takes the place of a static control with id 600 and brings its tree with it, so tests
// work on the tree through frame.m_tree. The parent window plays the panel and records the
// messages that reach it.
class TreeListTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Tests look these messages up with parent.Of, to see what the frame and tree pass on.
    parent.alsoRecord = {WM_NOTIFY, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    // The panel's placeholder: a static control of its dialog that no object holds.
    ASSERT_NE(::CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(600)), nullptr, nullptr),
              nullptr);
    CRect place(0, 0, 300, 200);
    frame.AttachToDlgItem(600, &parent, &place);
    ASSERT_NE(tree().m_hWnd, nullptr);
    tree().SetHeaderGradient(180, 180, 180, 0);
  }
  CNewTreeListCtrl& tree() { return frame.m_tree; }
  // Collects the column 0 texts of the direct children in sibling order, so a comparison checks
  // both the content and the sorting of one level.
  std::vector<std::string> Level(HTREEITEM parentItem) {
    std::vector<std::string> out;
    for (HTREEITEM h = tree().GetChildItem(parentItem); h; h = tree().GetNextSiblingItem(h))
      out.push_back(std::string(tree().GetItemText(h, 0)));
    return out;
  }
  // A point on the native expand button of an item.
  CPoint ButtonOf(HTREEITEM item) {
    CRect row;
    tree().GetItemRect(item, &row, FALSE);
    // Probes the middle of the row pixel by pixel, from x 0 to 59, until the hit test names both
    // this item and its button. Without a hit the result is (-1, -1), so callers check x before
    // clicking.
    for (int x = 0; x < 60; ++x) {
      UINT flags = 0;
      if (tree().HitTest(CPoint(x, row.CenterPoint().y), &flags) == item && (flags & TVHT_ONITEMBUTTON))
        return CPoint(x, row.CenterPoint().y);
    }
    return CPoint(-1, -1);
  }
  CTLFrame frame;
};

TEST_F(TreeListTest, TextsAndRecordsOfItems) {
  HTREEITEM a = tree().InsertItem("it's done", 3);
  EXPECT_EQ(std::string(tree().GetItemText(a, 0)), "it");
  EXPECT_EQ(std::string(tree().GetItemText(a, 1)), "s done");
  EXPECT_EQ(tree().GetRecord(a)->m_nImage, 3);
  HTREEITEM b = tree().InsertItem("a");
  EXPECT_TRUE(tree().SetItemText(b, 3, "X"));
  EXPECT_EQ(std::string(tree().GetRecord(b)->m_strItem), "a'''X");
  EXPECT_EQ(std::string(tree().GetItemText(b, 2)), "");
  EXPECT_TRUE(tree().SetItemData(b, 77));
  EXPECT_EQ(tree().GetItemData(b), 77u);
  EXPECT_TRUE(tree().SetItemBold(b, TRUE, FALSE));
  EXPECT_TRUE(tree().GetItemBold(b));
  EXPECT_TRUE(tree().SetItemPriority(b, 5));
  EXPECT_EQ(tree().GetItemPriority(b), 5);

  // An item inserted past the control has no record: every operation says so.
  HTREEITEM bare = static_cast<CTreeCtrl&>(tree()).InsertItem("bare");
  // The cast picks the base class's InsertItem, which creates the native item without a
  // TreeListItem behind it.
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(tree().SetItemText(bare, 0, "x"));
  EXPECT_EQ(std::string(tree().GetItemText(bare, 0)), "");
  // A result of 0 is also what an item with data 0 gives, so it does not prove that a record is
  // absent; the priority of -1 below stands apart from the default of 1000.
  EXPECT_EQ(tree().GetItemData(bare), 0u);
  EXPECT_EQ(tree().GetItemPriority(bare), -1);
  EXPECT_FALSE(tree().SetItemColor(bare, 0, FALSE));
  EXPECT_FALSE(tree().DeleteItem(bare));
  EXPECT_EQ(tree().CopyItem(bare, TVI_ROOT, TVI_LAST), nullptr);

  HTREEITEM c = tree().InsertItemWithImages("pic", 1, 2);
  // These pictures go to the native item, not into the record, whose image stays at the default
  // -1.
  EXPECT_EQ(tree().GetRecord(c)->m_nImage, -1);
  int image = 0, selected = 0;
  tree().GetItemImage(c, image, selected);
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  HTREEITEM d = tree().InsertItemEx(TVIF_TEXT, "data", 0, 0, 0, 0, 42, TVI_ROOT, TVI_LAST);
  EXPECT_EQ(tree().GetItemData(d), 42u);
  // A last argument of 0 does not filter by data: the item holds 42 and is still found. With 41
  // the same text is not found, and the comparison of texts respects case.
  EXPECT_EQ(tree().FindItem("data", 0, nullptr, 0), d);
  EXPECT_EQ(tree().FindItem("data", 0, nullptr, 41), nullptr);
  EXPECT_EQ(tree().FindItem("DATA", 0, nullptr, 0), nullptr);
  // The four are a, b, c and d; the bare item went past the counter.
  EXPECT_EQ(tree().GetInsertedCount(), 4);
}

TEST_F(TreeListTest, PositionsOfChildren) {
  HTREEITEM top = tree().InsertItem("top");
  HTREEITEM other = tree().InsertItem("other");
  HTREEITEM kids[3];
  for (int i = 0; i < 3; ++i) kids[i] = tree().InsertItem(("k" + std::to_string(i)).c_str(), -1, top);
  HTREEITEM stranger = tree().InsertItem("s", -1, other);
  EXPECT_EQ(tree().GetChildItemByIndex(top, 0), kids[0]);
  EXPECT_EQ(tree().GetChildItemByIndex(top, 2), kids[2]);
  EXPECT_EQ(tree().GetChildItemByIndex(top, 3), nullptr);
  // The index counts the children of the first root item, not the root items: 1 gives "k1" under
  // "top", not "other".
  EXPECT_EQ(tree().GetRootChildByIndex(1), kids[1]);
  EXPECT_EQ(tree().GetChildIndex(top, kids[2]), 2);
  // An item under another parent gives -1, which keeps it apart from position 0.
  EXPECT_EQ(tree().GetChildIndex(top, stranger), -1);
  EXPECT_EQ(tree().GetChildIndex(TVI_ROOT, other), 1);
  EXPECT_EQ(tree().GetItemIndex(stranger), 0);
  EXPECT_EQ(std::string(tree().GetRootChildText(2, 0)), "k2");
  tree().SelectItem(kids[1]);
  EXPECT_EQ(tree().GetSelectedIndex(), 1);
  // An item with children is its own folder, and a leaf answers with its parent. For a childless
  // root item that is TVI_ROOT, unless the item is bold: bold alone makes "loose" its own folder.
  EXPECT_EQ(tree().GetFolderItem(top), top);
  EXPECT_EQ(tree().GetFolderItem(kids[0]), top);
  EXPECT_EQ(tree().GetFolderItem(TVI_ROOT), TVI_ROOT);
  HTREEITEM loose = tree().InsertItem("loose");
  EXPECT_EQ(tree().GetFolderItem(loose), TVI_ROOT);
  tree().SetItemBold(loose, TRUE, FALSE);
  EXPECT_EQ(tree().GetFolderItem(loose), loose);
  EXPECT_TRUE(tree().DeleteRootChild(0));
  // Positions close up after a deletion, so "k1" moves from 1 to 0.
  EXPECT_EQ(std::string(tree().GetRootChildText(0, 0)), "k1");
}

TEST_F(TreeListTest, DeletingFreesRecordsAndKeepsTheInsertedCount) {
  HTREEITEM folder = tree().InsertItem("folder");
  HTREEITEM child = tree().InsertItem("child", -1, folder);
  tree().InsertItem("grandchild", -1, child);
  EXPECT_TRUE(tree().GetRecord(folder)->m_bHasChildren);
  EXPECT_TRUE(tree().DeleteItem(child));
  // The folder lost its only child, so its flag has to be cleared. The grandchild went along with
  // the child, which leaves one item in the count.
  EXPECT_FALSE(tree().GetRecord(folder)->m_bHasChildren);
  EXPECT_EQ(tree().GetCount(), 1u);
  tree().DeleteAllItems();
  EXPECT_EQ(tree().GetCount(), 0u);
  // This counter records insertions and does not go down: three items were inserted and none is
  // left.
  EXPECT_EQ(tree().GetInsertedCount(), 3);
}

TEST_F(TreeListTest, CopyAndMoveTakeLeavesOnly) {
  HTREEITEM folder = tree().InsertItem("folder");
  HTREEITEM leaf = tree().InsertItem("leaf'2", 4, folder);
  tree().SetItemData(leaf, 9);
  // The folder still has a child here, so the copy is refused with null.
  EXPECT_EQ(tree().CopyItem(folder, TVI_ROOT, TVI_LAST), nullptr);
  HTREEITEM target = tree().InsertItem("target");
  HTREEITEM copy = tree().CopyItem(leaf, target, TVI_LAST);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(tree().GetItemText(copy, 1)), "2");
  EXPECT_EQ(tree().GetItemData(copy), 9u);
  EXPECT_TRUE(tree().GetRecord(target)->m_bHasChildren);
  // Records are freed with their items, so a record shared by two items would be freed twice.
  EXPECT_NE(tree().GetRecord(copy), tree().GetRecord(leaf));
  // From here on the returned handle stands for the item. The target ends with two leaves, the
  // earlier copy and the moved one, and the record's picture 4 has come along.
  HTREEITEM moved = tree().MoveItem(leaf, target, TVI_LAST);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(Level(folder), std::vector<std::string>{});
  EXPECT_EQ(Level(target), (std::vector<std::string>{"leaf", "leaf"}));
  EXPECT_EQ(tree().GetRecord(moved)->m_nImage, 4);
}

// With equal letters the numbers decide, so "Clip2" comes before "Clip10" although '1' sorts
// before '2' as a character. A difference in case decides before the numbers do: "clip10" precedes
// "Clip2" when ascending. Case does not outrank the alphabet, as "A", "b", "c" shows.
TEST_F(TreeListTest, SortOrderComparesNumbersAfterEqualLetters) {
  struct Case {
    std::vector<const char*> names;
    BOOL ascending;
    std::vector<std::string> order;
  } cases[] = {
      {{"Clip10", "Clip2"}, TRUE, {"Clip2", "Clip10"}},  {{"Clip2", "clip10"}, TRUE, {"clip10", "Clip2"}},
      {{"Clip2", "Clip10"}, FALSE, {"Clip10", "Clip2"}}, {{"clip10", "Clip2"}, FALSE, {"Clip2", "clip10"}},
      {{"b", "A", "c"}, TRUE, {"A", "b", "c"}},          {{"x007", "x7", "x10"}, TRUE, {"x007", "x7", "x10"}},
  };
  for (const Case& c : cases) {
    // All rows share one tree, so the items of the row before have to go first.
    tree().DeleteAllItems();
    for (const char* n : c.names) tree().InsertItem(n);
    tree().SortItems(0, c.ascending, nullptr);
    EXPECT_EQ(Level(TVI_ROOT), c.order) << c.names[0];
  }
  // Folders first, then priority, whatever the texts.
  tree().DeleteAllItems();
  tree().InsertItem("a");
  HTREEITEM z = tree().InsertItem("z");
  tree().InsertItem("inside", -1, z);
  HTREEITEM m = tree().InsertItem("m");
  tree().SetItemPriority(m, 2000);
  tree().SortItems(0, TRUE, nullptr);
  // "z" has a child and leads as a folder, although "m" has the higher priority, 2000 against the
  // default 1000. "m" then comes before "a" by priority.
  EXPECT_EQ(Level(TVI_ROOT), (std::vector<std::string>{"z", "m", "a"}));
  tree().m_bFoldersFirst = FALSE;
  tree().SortItems(0, TRUE, nullptr);
  // With the folder rule off, priority puts "m" first; "a" and "z" share 1000 and fall back to
  // their texts.
  EXPECT_EQ(Level(TVI_ROOT), (std::vector<std::string>{"m", "a", "z"}));
}

TEST_F(TreeListTest, TheButtonExpandsAndCollapsesFolderPictures) {
  HTREEITEM folder = tree().InsertItem("folder", 0);
  tree().InsertItem("child", -1, folder);
  HTREEITEM other = tree().InsertItem("other", 2);
  tree().InsertItem("child", -1, other);
  driver.PumpUntilIdle();
  CPoint button = ButtonOf(folder);
  ASSERT_GE(button.x, 0);
  driver.Click(tree().m_hWnd, button);
  driver.PumpUntilIdle();
  EXPECT_TRUE(tree().GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);
  // The record's picture follows the state: 0 while collapsed, 1 while expanded.
  EXPECT_EQ(tree().GetRecord(folder)->m_nImage, 1);
  EXPECT_FALSE(parent.Of(WM_LBUTTONUP).empty());  // the panel hears of every press
  // Moves the clock on, so that the second click on the same spot is not taken for a double-click.
  driver.AdvanceTime(1000);
  driver.Click(tree().m_hWnd, button);
  driver.PumpUntilIdle();
  EXPECT_FALSE(tree().GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree().GetRecord(folder)->m_nImage, 0);
  // Picture 2: no toggling.
  CPoint otherButton = ButtonOf(other);
  // This item has a child and therefore a button; it is the picture, not a missing button, that
  // keeps it closed.
  ASSERT_GE(otherButton.x, 0);
  driver.AdvanceTime(1000);
  driver.Click(tree().m_hWnd, otherButton);
  driver.PumpUntilIdle();
  EXPECT_FALSE(tree().GetItemState(other, TVIS_EXPANDED) & TVIS_EXPANDED);

  // A double-click toggles once and reaches the panel through the frame.
  CRect row;
  tree().GetItemRect(folder, &row, FALSE);
  driver.AdvanceTime(1000);
  // The folder is collapsed at this point. Toggling on both presses would leave it collapsed with
  // picture 0, so the expanded state below shows a single toggle.
  driver.DoubleClick(tree().m_hWnd, POINT{150, row.CenterPoint().y});
  driver.PumpUntilIdle();
  EXPECT_TRUE(tree().GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree().GetRecord(folder)->m_nImage, 1);
  EXPECT_EQ(parent.Of(WM_LBUTTONDBLCLK).size(), 1u);
}

TEST_F(TreeListTest, CellTextsAreTrimmedWithAnEllipsis) {
  Canvas canvas(200, 20), expected(200, 20);
  CDC dc;
  dc.Attach(canvas.dc);
  CDC ref;
  ref.Attach(expected.dc);
  CFont* font = CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
  dc.SelectObject(font);
  ref.SelectObject(font);
  CString text = "Abcdefghijklmnopqrstuvwxyz";
  int whole = dc.GetTextExtent(text).cx;
  struct Case {
    int width;
  } cases[] = {{whole + 8}, {whole + 7}, {whole / 2}};
  // Text may take up the cell width less 8 pixels. At whole + 8 it just fits and stays as it is;
  // at whole + 7 one pixel is lacking, so the last letter goes, then one more, and "..." follows.
  for (const Case& c : cases) {
    canvas.Fill(RGB(255, 255, 255));
    expected.Fill(RGB(255, 255, 255));
    tree().DrawItemText(&dc, text, CRect(0, 0, 200, 20), c.width, 0);
    // The expected text: cut until it fits, then one character more, and "...".
    CString want = text;
    while (!want.IsEmpty() && ref.GetTextExtent(want).cx > c.width - 8) want.Delete(want.GetLength() - 1, 1);
    if (want != text) want = want.Left(want.GetLength() - 1) + "...";
    // The dots are not measured against the limit; the rectangle, 4 pixels narrower than the cell,
    // clips whatever runs over.
    CRect r(0, 0, c.width - 4, 20);
    ref.DrawText(want, &r, DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(canvas.Map(), expected.Map()) << c.width;
    if (c.width == whole + 8) {
      EXPECT_EQ(want, text);
    }
  }
  // A CDC deletes the handle it still holds when it is destroyed, and these handles came from the
  // canvases.
  dc.Detach();
  ref.Detach();
}

TEST_F(TreeListTest, TheFrameLaysOutHeaderTreeAndBars) {
  CRect header;
  tree().m_wndHeader.GetWindowRect(&header);
  frame.ScreenToClient(&header);
  const int hh = header.Height();
  ASSERT_GT(hh, 4);
  // The size is sent by hand so that the layout can be checked against exactly 300 by 200.
  frame.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  tree().m_wndHeader.GetWindowRect(&header);
  frame.ScreenToClient(&header);
  EXPECT_EQ(header, CRect(0, 0, 300, hh));
  CRect t, v, h;
  tree().GetWindowRect(&t);
  frame.ScreenToClient(&t);
  frame.m_vertScroll.GetWindowRect(&v);
  frame.ScreenToClient(&v);
  frame.m_horzScroll.GetWindowRect(&h);
  frame.ScreenToClient(&h);
  // The bars are 12 pixels thick and the tree keeps 2 more free: 300 - 12 - 2 = 286 and 200 - 12 -
  // 2 = 186. The vertical bar runs down to the bottom edge, so the horizontal one stops at 288.
  EXPECT_EQ(t, CRect(0, hh, 286, 186));
  EXPECT_EQ(v, CRect(288, hh, 300, 200));
  EXPECT_EQ(h, CRect(0, 188, 288, 200));
  EXPECT_EQ(frame.m_vertScroll.m_pBuddy, &tree());
  EXPECT_EQ(frame.m_vertScroll.m_nRowHeight, 14);
}

TEST_F(TreeListTest, TheHeaderKeepsTheDescribedSortArrows) {
  // Without a description the header has no pictures.
  EXPECT_EQ(tree().m_imgHeader.GetSafeHandle(), nullptr);
  struct Case {
    int bitmap;
    int count;
  } cases[] = {{192, 2}, {191, 2}, {999, 0}};
  for (const Case& c : cases) {
    ASSERT_NE(::CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(601)), nullptr, nullptr),
              nullptr);
    CTLFrame described;
    // The description has to be set before the attach, because that call builds the image list
    // from it.
    described.m_headerImages = TreeListImageDesc{c.bitmap, 16, 10, 0x000000, 0};
    CRect place(0, 0, 200, 100);
    described.AttachToDlgItem(601, &parent, &place);
    CImageList& images = described.m_tree.m_imgHeader;
    EXPECT_EQ(images.GetSafeHandle() ? images.GetImageCount() : 0, c.count) << c.bitmap;
    CImageList* kept = described.m_tree.m_wndHeader.GetImageList();
    // Header and tree must refer to the same list; for 999, which yields no pictures, both handles
    // have to agree as well.
    EXPECT_EQ(kept ? kept->GetSafeHandle() : nullptr, images.GetSafeHandle()) << c.bitmap;
    if (images.GetSafeHandle() && c.count) {
      IMAGEINFO info{};
      ASSERT_TRUE(images.GetImageInfo(1, &info));
      EXPECT_EQ(info.rcImage.right - info.rcImage.left, 16);
      EXPECT_EQ(info.rcImage.bottom - info.rcImage.top, 15);
    }
    described.DestroyWindow();
  }
}

TEST_F(TreeListTest, HeaderClicksSortDescendingAndNarrowedColumnsShiftTheDrawing) {
  tree().InsertColumn(0, "Name", LVCFMT_LEFT, 200);
  tree().InsertColumn(1, "Type", LVCFMT_LEFT, 200);
  EXPECT_EQ(tree().GetColumnsNum(), 2);
  EXPECT_EQ(tree().GetColumnsWidth(), 400);
  // One code character per column; both columns are left-aligned.
  EXPECT_EQ(std::string(tree().m_wndHeader.m_alignCodes), "00");
  HTREEITEM f = tree().InsertItem("f'1");
  tree().InsertItem("x'3", -1, f);
  tree().InsertItem("y'5", -1, f);
  tree().InsertItem("g'2");
  // The second click expects the same result as the first: a click sorts descending and does not
  // flip the direction.
  for (int click = 0; click < 2; ++click) {
    NMHEADER nm{};
    nm.hdr = NMHDR{tree().m_wndHeader.m_hWnd, CTLFrame::kHeaderId, HDN_ITEMCLICK};
    nm.iItem = 1;
    frame.SendMessage(WM_NOTIFY, CTLFrame::kHeaderId, reinterpret_cast<LPARAM>(&nm));
    // By column 1 alone "g" with 2 would precede "f" with 1, but "f" has children. The click also
    // sorts inside the folder, where 5 comes before 3.
    EXPECT_EQ(Level(TVI_ROOT), (std::vector<std::string>{"f", "g"}));  // the folder first
    EXPECT_EQ(Level(f), (std::vector<std::string>{"y", "x"}));
  }

  // Narrowing a column while the columns are wider than the tree.
  HDITEM item{};
  item.mask = HDI_WIDTH;
  item.cxy = 150;
  tree().m_wndHeader.SetItem(1, &item);
  driver.PumpUntilIdle();
  CRect client;
  tree().GetClientRect(&client);
  EXPECT_EQ(tree().GetColumnsWidth(), 350);
  // The offset brings the right edge of the last column to the right edge of the tree. The columns
  // now total 200 + 150 = 350, so a client width of 286, for example, would give -64. The header
  // window has to move by the same amount to stay above its columns.
  EXPECT_EQ(tree().m_nOffset, client.Width() - 350);
  CRect header;
  tree().m_wndHeader.GetWindowRect(&header);
  frame.ScreenToClient(&header);
  EXPECT_EQ(header.left, tree().m_nOffset);
  // Widening leaves the offset.
  int offset = tree().m_nOffset;
  item.cxy = 180;
  tree().m_wndHeader.SetItem(1, &item);
  // The columns grow to 380 here, yet only narrowing recalculates the offset.
  EXPECT_EQ(tree().m_nOffset, offset);
}

TEST_F(TreeListTest, TheFramesWindowClassIsRegisteredOnRequest) {
  ATOM atom = CTLFrame::RegisterWindowClass();
  EXPECT_NE(atom, 0);
  WNDCLASS wc{};
  ASSERT_TRUE(::GetClassInfo(AfxGetInstanceHandle(), "VESTRATREELISTCTRL", &wc));
  // The value combines CS_GLOBALCLASS, CS_DBLCLKS, CS_HREDRAW and CS_VREDRAW; without CS_DBLCLKS a
  // window of this class would get no double-click messages.
  EXPECT_EQ(wc.style, 0x400Bu);
  EXPECT_EQ(wc.hCursor, nullptr);
  EXPECT_EQ(wc.hbrBackground, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
  ::UnregisterClass("VESTRATREELISTCTRL", AfxGetInstanceHandle());
}

TEST_F(TreeListTest, TreeNotificationsReachThePanel) {
  HTREEITEM a = tree().InsertItem("a");
  tree().InsertItem("b");
  // Drops what the insertions left behind, so that only the selection can produce the note looked
  // for below.
  parent.notes.clear();
  tree().SelectItem(a);
  driver.PumpUntilIdle();
  bool seen = false;
  // The frame passes the note on under the tree's own id, which is how the panel can tell its
  // source.
  for (const auto& n : parent.Of(WM_NOTIFY)) seen |= n.wParam == CTLFrame::kTreeId;
  EXPECT_TRUE(seen);
}

TEST_F(TreeListTest, TheSelectedRowIsHighlightedAcrossTheColumns) {
  tree().InsertColumn(0, "Name", LVCFMT_LEFT, 120);
  tree().InsertColumn(1, "Type", LVCFMT_LEFT, 100);
  HTREEITEM a = tree().InsertItem("alpha'one");
  tree().InsertItem("beta'two");
  tree().SelectItem(a);
  // Painting has to happen before pixels are read, hence the invalidation and the pumping.
  tree().Invalidate();
  driver.PumpUntilIdle();
  CRect row;
  tree().GetItemRect(a, &row, FALSE);
  // The columns cover 0 to 120 and 120 to 220, so x 200 lies in the second one and shows that the
  // highlight goes beyond the label. At x 240 the columns have ended.
  EXPECT_EQ(PixelAt(tree().m_hWnd, 200, row.top + 1), ::GetSysColor(COLOR_HIGHLIGHT));
  // Right of the columns: the background gradient.
  COLORREF back = PixelAt(tree().m_hWnd, 240, row.top + 1);
  EXPECT_NE(back, ::GetSysColor(COLOR_HIGHLIGHT));
  user::TestDriver::SavePng(frame.m_hWnd, true, controltest::PicturePath("tree_list.png"));
}

}  // namespace
