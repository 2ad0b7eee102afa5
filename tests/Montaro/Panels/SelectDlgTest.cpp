// The grid pickers: the layout of cells and page buttons, paging, selection with its message,
// the callbacks of the selected cell, labels and pictures in their cells, and the pop-up picker
// that hides itself on a press outside.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Panels/SelectDlg_Modal.h"
#include "PanelTestApp.h"
#include "TempFolder.h"
#include "platform/mfc/CDialog.h"
#include "tests/support/UserTestSupport.h"

namespace {

// A plain owner that counts the pickers' selection messages.
class GridOwner : public CDialog {
 public:
  // Built from the pop-up picker's dialog template, so the tests need no template of their own for
  // the owner.
  GridOwner() : CDialog(IDD_SELECTDLG_MODAL) {}
  int selections = 0;
  int doubleClicks = 0;
  int rightClicks = 0;

 protected:
  // The message is counted and then still passed to the base class, so the dialog goes on handling
  // everything as usual. The count rises once per message, even when the same cell is selected
  // again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_GRID_ITEM_SELECTED) ++selections;
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// The grid calls back through a plain function and an untyped pointer. The cast holds only while
// m_pCallbackData is a GridOwner, as Open sets it.
void OnDouble(void* data) { ++static_cast<GridOwner*>(data)->doubleClicks; }
void OnRight(void* data) { ++static_cast<GridOwner*>(data)->rightClicks; }

class SelectDlgTest : public usertest::UserTest {
 protected:
  // Declared before app, which takes its path while being constructed; members are destroyed in
  // reverse order, so the folder also outlives the application object.
  TempFolder folder;
  PanelTestApp app{folder.path()};
  GridOwner owner;
  CStringArray labels;
  CPtrArray labelLists;
  // Holds bare pointers to the bitmaps that pictures owns, so an entry is valid only as long as
  // its owner there.
  CPtrArray images;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> pictures;

  void SetUp() override {
    usertest::UserTest::SetUp();
    ASSERT_TRUE(owner.Create(IDD_SELECTDLG_MODAL));
    owner.SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
    // The list keeps the address of labels, so items that a test adds later are seen through it
    // without registering them again.
    labelLists.Add(&labels);
  }
  void TearDown() override {
    owner.DestroyWindow();
    usertest::UserTest::TearDown();
  }
  // Adds a label and a solid red 40 x 30 picture per item, keeping both lists in step. Call it
  // before the picker is created, as the item count is expected to be there once the window
  // exists.
  void AddItems(int n) {
    for (int i = 0; i < n; ++i) {
      CString name;
      name.Format("item%d", i);
      labels.Add(name);
      auto bmp = std::make_unique<Gdiplus::Bitmap>(40, 30, Gdiplus::PixelFormat32bppARGB);
      Gdiplus::Graphics g(bmp.get());
      Gdiplus::SolidBrush red(Gdiplus::Color(255, 200, 0, 0));
      g.FillRectangle(&red, 0, 0, 40, 30);
      images.Add(bmp.get());
      pictures.push_back(std::move(bmp));
    }
  }
  // The grid's settings go in before Create. The window is then shown and resized, and the queue
  // is drained, so that cells and pixels can be read for a client of w x h.
  void Open(CSelectDlg& grid, int rows, int cols, int labelMode, int w, int h) {
    grid.m_nRows = rows;
    grid.m_nCols = cols;
    grid.m_nLabelMode = labelMode;
    grid.m_pLabels = &labelLists;
    grid.m_pImages = &images;
    grid.m_pCallbackData = &owner;
    grid.m_pfnDblClick = OnDouble;
    grid.m_pfnRightClick = OnRight;
    ASSERT_TRUE(grid.Create(IDD_SELECTDLG, &owner));
    grid.ShowWindow(SW_SHOW);
    grid.MoveWindow(0, 0, w, h);
    driver.PumpUntilIdle();
  }
  // The point lies halfway across but only a third of the way down, which keeps it clear of the
  // label band at the bottom of the cell.
  CPoint CellCentre(CSelectGridBase& grid, int cell) {
    const Gdiplus::RectF r = grid.m_arrCells[cell];
    return CPoint(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 3));
  }
};

TEST_F(SelectDlgTest, LayoutOfCellsAndPageButtons) {
  AddItems(3);
  CSelectDlg grid;
  Open(grid, 3, 3, 0, 345, 275);
  EXPECT_EQ(grid.m_nItemCount, 3);  // from the labels
  // Whole-number division drops the remainder: (345 - 80 - 35) / 3 = 230 / 3 = 76. The height
  // below comes to 225 / 3 = 75, which puts cell 4, in the second column and row, at (91, 90).
  EXPECT_EQ(grid.m_nCellWidth, (345 - 10 * 8 - 15 - 20) / 3);
  EXPECT_EQ(grid.m_nCellHeight, (275 - 10 * 4 - 10) / 3);
  ASSERT_EQ(grid.m_arrCells.GetSize(), 9);
  EXPECT_FLOAT_EQ(grid.m_arrCells[4].X, static_cast<float>(grid.m_nCellWidth + 10 + 5));
  EXPECT_FLOAT_EQ(grid.m_arrCells[4].Y, static_cast<float>(grid.m_nCellHeight + 10 + 5));
  EXPECT_EQ(grid.m_rcPageBar, CRect(345 - 25, 5, 345 - 5, grid.m_rcGrid.bottom));
  const int T0 = (grid.m_rcGrid.Height() - 80) / 2 + 5;
  // Four 15-pixel squares stand 25 pixels apart, so there are 10 pixels between one and the next.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grid.m_rcPageButtons[i], CRect(320, T0 + 25 * i, 335, T0 + 25 * i + 15));
  EXPECT_TRUE(user::TestDriver::SavePng(grid.m_hWnd, false, PanelPngPath("grid_picker.png")));
  grid.DestroyWindow();
}

// The commands are 0 first, 1 previous, 2 next and 3 last page. With nine cells to a page, 10
// items make two pages, so next on page 1 stays there; 9 items fill exactly one, and an empty grid
// stays on page 0.
TEST_F(SelectDlgTest, PagingKeepsWithinThePages) {
  struct Case {
    int items;
    std::vector<UINT> commands;
    int page;
  } cases[] = {{10, {3}, 1}, {10, {3, 2}, 1}, {10, {1}, 0}, {10, {2, 1}, 0}, {9, {2}, 0}, {10, {3, 0}, 0}, {0, {2}, 0}};
  for (const Case& c : cases) {
    CSelectDlg grid;
    // No window is created here: paging works from the row, column and item counts alone, so the
    // item count is set by hand.
    grid.m_nRows = grid.m_nCols = 3;
    grid.m_nItemCount = c.items;
    for (UINT cmd : c.commands) grid.ScrollPage(cmd);
    EXPECT_EQ(grid.m_nPage, c.page) << c.items;
    EXPECT_EQ(grid.m_nFirstItem, 9 * c.page);
  }
}

TEST_F(SelectDlgTest, PressingACellSelectsItAndTellsTheParent) {
  AddItems(10);
  CSelectDlg grid;
  Open(grid, 3, 3, 0, 345, 275);
  driver.Click(grid.m_hWnd, CellCentre(grid, 4));
  driver.PumpUntilIdle();
  EXPECT_EQ(grid.m_nSelected, 4);
  EXPECT_EQ(owner.selections, 1);
  driver.AdvanceTime(1000);  // a second press, not a double click
  driver.Click(grid.m_hWnd, CellCentre(grid, 4));
  driver.PumpUntilIdle();
  EXPECT_EQ(owner.selections, 2);  // again for the same cell
  // One pixel inside the cell's corner, where the highlight shows beside the picture.
  const CPoint corner(static_cast<int>(grid.m_arrCells[4].X) + 1, static_cast<int>(grid.m_arrCells[4].Y) + 1);
  EXPECT_EQ(ClientPixel(grid.m_hWnd, corner.x, corner.y), RGB(144, 238, 144));
  // The last page: item 9 only; a press on an empty cell does nothing. Paging keeps the selection.
  const CPoint last = grid.m_rcPageButtons[3].CenterPoint();
  driver.Click(grid.m_hWnd, last);
  driver.PumpUntilIdle();
  EXPECT_EQ(grid.m_nPage, 1);
  EXPECT_EQ(grid.m_nSelected, 4);
  driver.AdvanceTime(1000);
  driver.Click(grid.m_hWnd, CellCentre(grid, 1));
  driver.PumpUntilIdle();
  EXPECT_EQ(grid.m_nSelected, 4);
  EXPECT_EQ(owner.selections, 2);
  // The selected item's highlight shows only on its own page.
  EXPECT_NE(ClientPixel(grid.m_hWnd, corner.x, corner.y), RGB(144, 238, 144));
  driver.AdvanceTime(1000);
  driver.Click(grid.m_hWnd, CellCentre(grid, 0));
  driver.PumpUntilIdle();
  // The selection is an item index, not a cell index: the second page starts at item 9, so its
  // cell 0 gives 9 + 0 = 9.
  EXPECT_EQ(grid.m_nSelected, 9);
  grid.DestroyWindow();
}

TEST_F(SelectDlgTest, CallbacksFireOnlyOnTheSelectedCell) {
  AddItems(5);
  CSelectDlg grid;
  Open(grid, 3, 3, 0, 345, 275);
  driver.DoubleClick(grid.m_hWnd, CellCentre(grid, 2));  // selects on the first press, then double
  driver.PumpUntilIdle();
  EXPECT_EQ(grid.m_nSelected, 2);
  EXPECT_EQ(owner.doubleClicks, 1);
  EXPECT_EQ(grid.m_ptClick, CellCentre(grid, 2));
  // A right press neither moves the selection nor calls back unless it lands on the cell already
  // selected.
  driver.Click(grid.m_hWnd, CellCentre(grid, 3), WM_RBUTTONDOWN);  // not the selected cell
  driver.PumpUntilIdle();
  EXPECT_EQ(owner.rightClicks, 0);
  EXPECT_EQ(grid.m_nSelected, 2);
  driver.Click(grid.m_hWnd, CellCentre(grid, 2), WM_RBUTTONDOWN);
  driver.PumpUntilIdle();
  EXPECT_EQ(owner.rightClicks, 1);
  grid.DestroyWindow();
}

TEST_F(SelectDlgTest, FourThreeConditionAndLabelBand) {
  // Only shapes wider than 4:3 count: 200 / 100 is 2.0, above 1.33, while the square and the
  // upright shape below are not.
  EXPECT_TRUE(IsNotFourThree(200.0f, 100.0f));
  EXPECT_FALSE(IsNotFourThree(100.0f, 100.0f));
  EXPECT_FALSE(IsNotFourThree(80.0f, 100.0f));
  EXPECT_FALSE(IsNotFourThree(400.0f, 300.0f));  // exactly 4:3 in single precision
  AddItems(1);
  labels[0] = "WWWWWWWW";
  CSelectDlg grid;
  grid.m_clrCell = Gdiplus::Color(255, 64, 64, 64);
  Open(grid, 1, 1, 0, 400, 160);
  const Gdiplus::RectF cell = grid.m_arrCells[0];
  ASSERT_GT(cell.Width, cell.Height);
  // The picture is narrowed to 4:3 of the cell less the label band: cell colour at its sides.
  const int midY = static_cast<int>(cell.Y + cell.Height / 2);
  EXPECT_EQ(ClientPixel(grid.m_hWnd, static_cast<int>(cell.X) + 2, midY), RGB(64, 64, 64));
  EXPECT_EQ(ClientPixel(grid.m_hWnd, static_cast<int>(cell.X + cell.Width / 2), midY), RGB(200, 0, 0));
  // The label's text colour shows in the band at the bottom of the cell.
  int w = 0, h = 0;
  // Pixels come row after row, so (x, y) is at y * w + x; the mask below drops the top byte,
  // leaving just the colour.
  const std::vector<uint32_t> px = user::TestDriver::ReadPixels(grid.m_hWnd, true, &w, &h);
  bool labelSeen = false;
  // Scans the lowest 14 pixel rows of the cell; a single pixel of exactly the text colour is
  // enough.
  for (int x = static_cast<int>(cell.X); x < cell.X + cell.Width; ++x)
    for (int y = static_cast<int>(cell.Y + cell.Height - 14); y < cell.Y + cell.Height; ++y)
      if ((px[static_cast<size_t>(y * w + x)] & 0xFFFFFF) == 0xE6D8AD) labelSeen = true;
  EXPECT_TRUE(labelSeen);
  grid.DestroyWindow();
}

TEST_F(SelectDlgTest, ThePopUpPickerReportsToItsWindowAndHidesOnAPressOutside) {
  AddItems(4);
  CSelectDlg_Modal popup;
  popup.m_pLabels = &labelLists;
  popup.m_nRows = 4;
  popup.m_nCols = 1;
  ASSERT_TRUE(popup.Create(IDD_SELECTDLG_MODAL, &owner));
  EXPECT_EQ(popup.m_nItemCount, 4);
  popup.m_nLabelMode = 4;
  popup.m_hNotifyWnd = owner.m_hWnd;
  popup.MoveWindow(100, 100, 200, 240);
  popup.ShowWindow(SW_SHOW);
  // With the capture held, presses outside the window still reach the picker, which is how it can
  // notice them.
  popup.SetCapture();
  driver.PumpUntilIdle();
  driver.Click(popup.m_hWnd, CellCentre(popup, 1));
  driver.PumpUntilIdle();
  EXPECT_EQ(popup.m_nSelected, 1);
  EXPECT_EQ(owner.selections, 1);
  EXPECT_TRUE(user::TestDriver::SavePng(popup.m_hWnd, false, PanelPngPath("grid_popup.png")));
  popup.SetCapture();
  // Negative client coordinates lie above and to the left of the window. The press must hide and
  // disable the picker and release the capture, yet leave the selection at 1.
  driver.Click(popup.m_hWnd, CPoint(-20, -20));
  driver.PumpUntilIdle();
  EXPECT_FALSE(popup.IsWindowVisible());
  EXPECT_FALSE(popup.IsWindowEnabled());
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(popup.m_nSelected, 1);
  popup.DestroyWindow();
}

}  // namespace
