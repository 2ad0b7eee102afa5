// The editor's skinned list: 16-pixel rows and a flat grey header with white titles placed
// 3 pixels in from the left.
#include <gtest/gtest.h>

#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "SkinTestApp.h"
#include "tests/support/UserTestSupport.h"

namespace {

using SkinListMontaroTest = usertest::UserTest;

TEST_F(SkinListMontaroTest, FlatGreyHeaderWhiteTitlesAndSixteenPixelRows) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(50, 50, 350, 250), nullptr, 0));
  CSkinListCtrlEx_Montaro list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 250, 150), &host, 1));
  list.InsertColumn(0, "WWW", LVCFMT_LEFT, 120);
  list.InsertColumn(1, "Size", LVCFMT_LEFT, 120);
  list.InsertItem(0, "a");
  list.InsertItem(1, "b");
  driver.PumpUntilIdle();
  CRect row;
  list.GetItemRect(1, &row, LVIR_BOUNDS);
  EXPECT_EQ(row.Height(), 16);

  CRect header;
  list.m_header.GetClientRect(&header);
  // The header needs real height, or the top and bottom samples would not be distinct rows inside
  // it.
  ASSERT_GT(header.Height(), 4);
  const COLORREF grey = RGB(180, 180, 180);
  EXPECT_EQ(Pixel(list.m_header.m_hWnd, 1, 1), grey);
  EXPECT_EQ(Pixel(list.m_header.m_hWnd, 1, header.bottom - 1), grey);
  // Two columns of 120 end at 240, so x = 245 is in the empty part of the 250-wide header.
  EXPECT_EQ(Pixel(list.m_header.m_hWnd, 245, 1), grey);  // right of the last column
  int firstWhite = -1;
  // Columns are scanned from the left until one holds a white pixel. The break leaves only the
  // inner loop; the firstWhite condition stops the outer one.
  for (int x = 0; x < 60 && firstWhite < 0; ++x)
    for (int y = 0; y < header.Height(); ++y)
      if (Pixel(list.m_header.m_hWnd, x, y) == RGB(255, 255, 255)) {
        firstWhite = x;
        break;
      }
  // The range allows for a little blank space before the first glyph. If no white is found,
  // firstWhite stays -1 and this check fails.
  EXPECT_GE(firstWhite, 3);
  EXPECT_LE(firstWhite, 5);
  host.DestroyWindow();
}

}  // namespace
