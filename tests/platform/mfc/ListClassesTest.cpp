// The list classes of the MFC subset: CTreeCtrl, CListCtrl with its CHeaderCtrl and owner-drawn
// rows, CImageList (ownership, icons, drawing through a CDC, the drag image) and CToolTipCtrl.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mfc/afxcmn.h"
#include "platform/user/TestDriver.h"

namespace {

// Child ids inside the fixture's frame. Two tests use ID_LIST without a clash, because gtest
// builds a fresh fixture, and so a fresh frame, for each test.
constexpr UINT ID_TREE = 30;
constexpr UINT ID_LIST = 31;

// A report list that draws its own rows: WM_DRAWITEM, sent to its parent, comes back to it.
class DrawnList : public CListCtrl {
 public:
  // Row indices in the order they were asked for. The list test only needs this to be non-empty,
  // since a row may be painted more than once.
  std::vector<UINT> drawn;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    drawn.push_back(dis->itemID);
    // The DC belongs to the sender of the message, so it is only wrapped here and not released.
    CDC* dc = CDC::FromHandle(dis->hDC);
    dc->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(200, 40, 40) : RGB(250, 250, 250));
    CString text = GetItemText(static_cast<int>(dis->itemID), 0);
    CRect r(dis->rcItem);
    // Insets the text by 4 pixels. Only column 0 is drawn, so the rest of the row stays plain
    // fill, which the pixel check at x = 150 relies on.
    r.left += 4;
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER);
  }
};

// A strip of two 8 x 8 pictures, a blue and a red square on magenta.
void MakeStrip(CBitmap& bitmap) {
  // The bitmap takes its colour format from the display DC. A new memory DC holds a 1 x 1
  // monochrome bitmap, and a bitmap made compatible with that would lose the colours.
  HDC display = ::GetDC(nullptr);
  bitmap.CreateCompatibleBitmap(CDC::FromHandle(display), 16, 8);
  ::ReleaseDC(nullptr, display);
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CBitmap* old = screen.SelectObject(&bitmap);
  screen.FillSolidRect(0, 0, 16, 8, RGB(255, 0, 255));
  // Each square sits 2 pixels inside its own 8 x 8 cell: the blue one covers x 2 to 5 and the red
  // one x 10 to 13, which is again 2 to 5 within the second cell.
  screen.FillSolidRect(2, 2, 4, 4, RGB(0, 0, 255));
  screen.FillSolidRect(10, 2, 4, 4, RGB(255, 0, 0));
  // Takes the caller's bitmap out of the DC again; a bitmap still selected there can't be handed
  // to an image list or selected elsewhere.
  screen.SelectObject(old);
}

// Gives each test a visible 320 x 240 top-level parent for its controls. A failed assertion in
// SetUp keeps the test body from running. TearDown comes after the body's local control objects
// are gone and while the driver still exists.
class ListClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "Frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                               CRect(20, 20, 340, 260), nullptr, 0));
  }
  void TearDown() override { frame.DestroyWindow(); }
  CWnd frame;
  user::TestDriver driver;
};

// Sort callback for both controls: a positive result puts b first, so data 1 against 3 gives 2 and
// 3 leads. The difference is narrowed to int, which holds for the small values used here. The
// third argument, the caller's sort value, is not needed.
int CALLBACK ByDataDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

}  // namespace

TEST_F(ListClasses, TreeControl) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                          CRect(0, 0, 200, 200), &frame, ID_TREE));
  HTREEITEM media = tree.InsertItem("Media", 0, 1);
  // Without an "insert after" argument an item goes last, so the children end up as b, a, c. The
  // names are deliberately not alphabetical, which tells insertion order from sorted order.
  HTREEITEM b = tree.InsertItem("b.avi", media);
  HTREEITEM a = tree.InsertItem("a.avi", media);
  HTREEITEM c = tree.InsertItem("c.avi", media, a);  // after a
  tree.SetItemData(a, 1);
  tree.SetItemData(b, 2);
  tree.SetItemData(c, 3);
  EXPECT_EQ(tree.GetCount(), 4u);
  EXPECT_EQ(tree.GetRootItem(), media);
  EXPECT_EQ(tree.GetChildItem(media), b);
  EXPECT_EQ(tree.GetNextSiblingItem(a), c);
  EXPECT_EQ(tree.GetPrevSiblingItem(a), b);
  EXPECT_EQ(tree.GetParentItem(c), media);
  EXPECT_TRUE(tree.ItemHasChildren(media));
  EXPECT_FALSE(tree.ItemHasChildren(a));
  EXPECT_EQ(tree.GetItemText(c), "c.avi");
  EXPECT_EQ(tree.GetItemData(b), 2u);
  // 700 characters go well past common fixed text buffers such as MAX_PATH (260), so a text cut
  // off on the way in or out would show.
  std::string longName(700, 'x');
  tree.SetItemText(c, longName.c_str());
  EXPECT_EQ(std::string(tree.GetItemText(c)), longName);
  int image = -1, selected = -1;
  EXPECT_TRUE(tree.GetItemImage(media, image, selected));
  EXPECT_EQ(image, 0);
  EXPECT_EQ(selected, 1);
  // Expanding, selecting, rectangles and hit tests.
  EXPECT_TRUE(tree.Expand(media, TVE_EXPAND));
  EXPECT_TRUE(tree.GetItemState(media, TVIS_EXPANDED));
  EXPECT_TRUE(tree.SelectItem(a));
  EXPECT_EQ(tree.GetSelectedItem(), a);
  CRect r;
  ASSERT_TRUE(tree.GetItemRect(a, &r, TRUE));
  // One indent is for the item's depth below the root and one for the button column that
  // TVS_LINESATROOT adds at the root. No image list is set yet, so no picture width comes on top.
  EXPECT_EQ(r.left, 2 * static_cast<int>(tree.GetIndent()));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(CPoint(r.left + 2, r.top + 2), &flags), a);
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  // This holds only because media was expanded above; children of a collapsed item are not visible
  // items.
  EXPECT_EQ(tree.GetNextVisibleItem(media), b);
  // Sorting the children by their data, through the callback.
  TVSORTCB sort{media, ByDataDescending, 0};
  // The data are a = 1, b = 2, c = 3, so descending order turns b, a, c into c, b, a.
  EXPECT_TRUE(tree.SortChildrenCB(&sort));
  EXPECT_EQ(tree.GetChildItem(media), c);
  EXPECT_EQ(tree.GetNextSiblingItem(c), b);
  // Pictures through the image-list object.
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2));
  EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
  // Compares handles rather than object pointers, since the object returned for a handle need not
  // be the one that was passed in.
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL)->GetSafeHandle(), images.GetSafeHandle());
  EXPECT_TRUE(tree.DeleteItem(b));
  EXPECT_EQ(tree.GetCount(), 3u);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
  // The handle in a is stale by now; the expected answer is an empty text.
  EXPECT_EQ(tree.GetItemText(a), "");
}

TEST_F(ListClasses, ListControlWithHeaderAndOwnerDrawnRows) {
  DrawnList list;
  ASSERT_TRUE(
      list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 300, 200), &frame, ID_LIST));
  EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 120), 0);
  EXPECT_EQ(list.InsertColumn(1, "Length", LVCFMT_RIGHT, 80), 1);
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetItemCount(), 2);
  CRect cell;
  ASSERT_TRUE(header->GetItemRect(1, &cell));
  // The second header cell starts where the first column's 120 pixels end.
  EXPECT_EQ(cell.left, 120);
  for (int i = 0; i < 5; ++i) {
    std::string name = "Clip " + std::to_string(i);
    EXPECT_EQ(list.InsertItem(i, name.c_str()), i);
    list.SetItemText(i, 1, ("0:0" + std::to_string(i)).c_str());
    list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
  }
  EXPECT_EQ(list.GetItemCount(), 5);
  EXPECT_EQ(list.GetItemText(3, 1), "0:03");
  EXPECT_EQ(list.GetItemData(4), 104u);
  LVCOLUMN col{};
  char title[16] = {};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = title;
  // The caller supplies the text buffer, and its size must be set along with it; the mask picks
  // which members are filled in.
  col.cchTextMax = sizeof title;
  ASSERT_TRUE(list.GetColumn(1, &col));
  EXPECT_STREQ(title, "Length");
  EXPECT_EQ(list.GetColumnWidth(1), 80);
  // Selected rows, one after another.
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // Only the bits in the mask change, and the list is not single-selection, so row 1 stays
  // selected.
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<int> rows;
  // GetNextSelectedItem returns the row for pos and moves pos on; pos becomes null after the last
  // selected row and ends the loop.
  for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) rows.push_back(list.GetNextSelectedItem(pos));
  EXPECT_EQ(rows, (std::vector<int>{1, 3}));
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  LVFINDINFO find{};
  find.flags = LVFI_STRING;
  find.psz = "clip 2";
  // LVFI_STRING compares the whole text without regard to case, so "clip 2" finds "Clip 2".
  EXPECT_EQ(list.FindItem(&find), 2);
  // Rectangles of rows and cells.
  CRect row, sub;
  ASSERT_TRUE(list.GetItemRect(2, &row, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetSubItemRect(2, 1, LVIR_BOUNDS, sub));
  EXPECT_EQ(sub.left, 120);
  EXPECT_EQ(sub.top, row.top);
  UINT flags = 0;
  EXPECT_EQ(list.HitTest(CPoint(10, row.top + 1), &flags), 2);
  // Sorting by data.
  EXPECT_TRUE(list.SortItems(ByDataDescending, 0));
  // Data 104 down to 100 reverse the rows to Clip 4, 3, 2, 1, 0. Selection moves with the items:
  // Clip 3 is now row 1 and Clip 1 is row 3, so the same two row numbers remain selected.
  EXPECT_EQ(list.GetItemText(0, 0), "Clip 4");
  // The owner-drawn rows come back to the list object.
  frame.Invalidate();
  frame.UpdateWindow();
  driver.PumpUntilIdle();
  EXPECT_FALSE(list.drawn.empty());
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(list.m_hWnd, true, &w, &h);
  ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));  // "Clip 3", selected
  // x = 150 lies in the second column, clear of the text. The pixel is xRGB, so RGB(200, 40, 40)
  // reads as 0xC82828.
  EXPECT_EQ(px[static_cast<size_t>((row.top + 2) * w + 150)] & 0xFFFFFF, 0xC82828u);
  auto dir = std::filesystem::temp_directory_path() / "montaro_lists_pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(frame.m_hWnd, false, (dir / "mfc_list_ctrl.png").string()));
  EXPECT_TRUE(list.DeleteColumn(1));
  EXPECT_EQ(header->GetItemCount(), 1);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
}

TEST_F(ListClasses, ListControlCheckBoxesAndScrolling) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 120), &frame, ID_LIST));
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(0x25));
  // Wider than the 200-pixel list on purpose; otherwise there would be nothing to scroll sideways
  // below.
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 400);
  for (int i = 0; i < 40; ++i) list.InsertItem(i, ("Row " + std::to_string(i)).c_str());
  // Rows start unchecked; the check is the row's state picture.
  EXPECT_FALSE(list.GetCheck(3));
  EXPECT_TRUE(list.SetCheck(3));
  EXPECT_TRUE(list.GetCheck(3));
  // State picture 1 is the empty box and 2 the ticked one; the index is kept in bits 12 to 15, so
  // this is 0x2000.
  EXPECT_EQ(list.GetItemState(3, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
  EXPECT_TRUE(list.SetCheck(3, FALSE));
  EXPECT_FALSE(list.GetCheck(3));
  // There are only 40 rows; a row that does not exist counts as unchecked.
  EXPECT_FALSE(list.GetCheck(99));

  // Scrolling by rows from outside and into view; the bar's position and limit follow.
  int page = list.GetCountPerPage();
  ASSERT_GT(page, 0);
  EXPECT_EQ(list.GetTopIndex(), 0);
  CRect row;
  ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
  // The distance is given in pixels, but a report list moves vertically by whole rows and its bar
  // counts rows: five row heights give position 5.
  EXPECT_TRUE(list.Scroll(CSize(0, 5 * row.Height())));
  EXPECT_EQ(list.GetTopIndex(), 5);
  EXPECT_EQ(list.GetScrollPos(SB_VERT), 5);
  // The last top row that still fills the page. With a page of 5, for example, it is 35, showing
  // rows 35 to 39.
  EXPECT_EQ(list.GetScrollLimit(SB_VERT), 40 - page);
  EXPECT_TRUE(list.EnsureVisible(39, FALSE));
  EXPECT_EQ(list.GetTopIndex(), 40 - page);
  EXPECT_TRUE(list.Scroll(CSize(30, 0)));
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 30);
  CRect cell;
  ASSERT_TRUE(list.GetSubItemRect(39, 0, LVIR_BOUNDS, cell));
  // Horizontal scrolling counts pixels, so the cell's left edge moves from 0 to -30.
  EXPECT_EQ(cell.left, -30);
}

TEST_F(ListClasses, ImageListObject) {
  CBitmap strip;
  MakeStrip(strip);
  HIMAGELIST handle = nullptr;
  {
    CImageList images;
    ASSERT_TRUE(images.Create(8, 8, ILC_COLOR32 | ILC_MASK, 2, 2));
    EXPECT_FALSE(images.Create(8, 8, ILC_COLOR32, 1, 1));  // already made
    // The 16-pixel strip is cut into two 8-pixel pictures, and the result is the index of the
    // first. Magenta becomes the transparent colour.
    EXPECT_EQ(images.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
    // Icons of its pictures.
    HICON icon = images.ExtractIcon(1);
    ASSERT_TRUE(icon);
    // The list takes a copy as its third picture, growing past its initial size of 2, so the icon
    // can be destroyed right after.
    EXPECT_EQ(images.Add(icon), 2);
    DestroyIcon(icon);
    // Drawing through a CDC, transparent and blended.
    HDC display = ::GetDC(nullptr);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(CDC::FromHandle(display), 20, 10);
    ::ReleaseDC(nullptr, display);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&canvas);
    dc.FillSolidRect(0, 0, 20, 10, RGB(0, 255, 0));
    EXPECT_TRUE(images.Draw(&dc, 2, CPoint(0, 0), ILD_TRANSPARENT));
    // Picture 2 came from the red icon: (3, 3) is inside its square, while (0, 0) was magenta and
    // lets the green canvas through.
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 255, 0));
    EXPECT_FALSE(images.Draw(&dc, 5, CPoint(0, 0), ILD_NORMAL));
    dc.SelectObject(old);
    // A temporary object for the handle does not own it.
    CImageList* temp = CImageList::FromHandle(images.GetSafeHandle());
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->GetImageCount(), 3);
    // Kept as a bare value to ask about the list after its object has gone out of scope.
    handle = images.GetSafeHandle();
  }
  // The owner deleted its list.
  EXPECT_EQ(ImageList_GetImageCount(handle), 0);
  EXPECT_FALSE(ImageList_Destroy(handle));
  // A detached list outlives its object.
  {
    CImageList images;
    images.Create(8, 8, ILC_COLOR32, 1, 1);
    images.Add(&strip, RGB(255, 0, 255));
    // Detach gives up ownership, so the destructor at the end of this block leaves the list alone.
    handle = images.Detach();
  }
  EXPECT_EQ(ImageList_GetImageCount(handle), 2);
  // The drag image through the static members.
  CImageList dragged;
  // Ownership passes to this object, which will delete the list when the test ends.
  dragged.Attach(handle);
  // The drag calls must come in order: BeginDrag makes the image, DragEnter shows it, DragMove
  // moves it, DragLeave hides it and EndDrag discards it.
  EXPECT_TRUE(dragged.BeginDrag(0, CPoint(-10, -14)));
  EXPECT_TRUE(CImageList::DragEnter(CWnd::GetDesktopWindow(), CPoint(100, 100)));
  CPoint at, hot;
  CImageList* current = CImageList::GetDragImage(&at, &hot);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(hot, CPoint(-10, -14));
  EXPECT_TRUE(CImageList::DragMove(CPoint(120, 90)));
  HWND shown = FindWindow("MontaroDragImage", nullptr);
  ASSERT_TRUE(shown);
  CRect where;
  ::GetWindowRect(shown, &where);
  // The window's corner is the cursor minus the hot spot: 120 + 10 = 130 and 90 + 14 = 104.
  // Entering on the desktop makes these screen coordinates.
  EXPECT_EQ(where.TopLeft(), CPoint(130, 104));
  EXPECT_TRUE(CImageList::DragLeave(CWnd::GetDesktopWindow()));
  CImageList::EndDrag();
  EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
}

// A window that answers its tools' requests for text through its message map.
class TipOwner : public CWnd {
 public:
  CString answer = "Asked";
  int asked = 0;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == TTN_NEEDTEXT) {
      ++asked;
      // TOOLTIPTEXT begins with the NMHDR, so the same pointer serves for both once the code is
      // known.
      auto* di = reinterpret_cast<TOOLTIPTEXT*>(lParam);
      snprintf(di->szText, sizeof di->szText, "%s", answer.GetString());
      *result = 0;
      // TRUE marks the request as handled; other notifications go on to the base class.
      return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
  }
};

TEST_F(ListClasses, ToolTipObjectWithToolsByWindowAndRectangle) {
  TipOwner owner;
  ASSERT_TRUE(
      owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 100), &frame, 40));
  CWnd button;
  ASSERT_TRUE(button.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &owner, 41));

  CToolTipCtrl tip;
  EXPECT_FALSE(tip.AddTool(&button, "early"));  // no window yet
  ASSERT_TRUE(tip.Create(&owner));
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_TRUE(tip.AddTool(&button, "Play"));  // the whole button
  CRect cell(100, 0, 120, 20);
  EXPECT_TRUE(tip.AddTool(&owner, "Red", &cell, 1));  // a rectangle of the owner
  // No text is stored for this tool; the owner is asked through TTN_NEEDTEXT whenever it is
  // needed.
  EXPECT_TRUE(tip.AddTool(&owner, LPSTR_TEXTCALLBACK, CRect(130, 0, 150, 20), 2));
  EXPECT_EQ(tip.GetToolCount(), 3);

  // Texts by the tool's window and id; a window tool keeps id 0 for its caller.
  const struct {
    CWnd* wnd;
    UINT_PTR id;
    const char* text;
  } cases[] = {{&button, 0, "Play"}, {&owner, 1, "Red"}, {&owner, 2, "Asked"}, {&owner, 3, ""}, {&frame, 0, ""}};
  for (const auto& c : cases) {
    // Starts non-empty so that the two unknown tools show the text being cleared, not just left
    // untouched.
    CString text = "x";
    tip.GetText(text, c.wnd, c.id);
    EXPECT_EQ(text, CString(c.text)) << c.id;
  }
  // Of the five lookups only the callback tool asked its owner; stored texts and unknown tools did
  // not.
  EXPECT_EQ(owner.asked, 1);
  tip.UpdateTipText("Play from here", &button);
  CString text;
  tip.GetText(text, &button);
  EXPECT_EQ(text, CString("Play from here"));
  TOOLINFO info{};
  EXPECT_TRUE(tip.GetToolInfo(info, &button));
  EXPECT_EQ(info.uFlags, static_cast<UINT>(TTF_IDISHWND));
  // A tool that is a whole window is registered under its parent, with the window handle itself as
  // the id.
  EXPECT_EQ(info.hwnd, owner.m_hWnd);
  TOOLINFO hit{};
  EXPECT_TRUE(tip.HitTest(&owner, CPoint(110, 10), &hit));
  EXPECT_EQ(hit.uId, 1u);
  // x = 90 falls in the gap between the button, which ends at 50, and the first rectangle, which
  // starts at 100.
  EXPECT_FALSE(tip.HitTest(&owner, CPoint(90, 10), &hit));

  // One delay sets the three; relayed mouse messages show the tip after it.
  tip.SetDelayTime(100);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 100);
  // The automatic setting derives the display time as ten times the initial delay: 100 gives 1000.
  EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 1000);
  // Long enough that the real timer can't fire during the test; the tick is sent by hand below.
  tip.SetDelayTime(TTDT_INITIAL, 30000);
  MSG m{};
  m.hwnd = owner.m_hWnd;
  m.message = WM_MOUSEMOVE;
  // Inside the callback tool's rectangle, 130 to 150, so showing the tip raises the count of
  // requests to 2.
  m.lParam = MAKELPARAM(140, 10);
  tip.RelayEvent(&m);
  tip.SendMessage(WM_TIMER, 1);
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_EQ(owner.asked, 2);
  tip.Activate(FALSE);
  EXPECT_FALSE(tip.IsWindowVisible());

  tip.DelTool(&button);
  tip.DelTool(&owner, 1);
  EXPECT_EQ(tip.GetToolCount(), 1);
  tip.DestroyWindow();
}
