// The editor's tree-list: a flat light grey header over the behaviour of the plain tree-list.
#include <gtest/gtest.h>

#include "Montaro/Skin/NewTreeListCtrl_Montaro.h"
#include "SkinTestApp.h"
#include "tests/support/UserTestSupport.h"

namespace {

using TreeListMontaroTest = usertest::UserTest;

TEST_F(TreeListMontaroTest, FlatLightGreyHeaderAndThePlainTreeListsItems) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(50, 50, 350, 250), nullptr, 0));
  CNewTreeListCtrl_Montaro tree;
  EXPECT_EQ(tree.m_wndHeader.m_gradientRed, 222);
  EXPECT_EQ(tree.m_wndHeader.m_gradientGreen, 222);
  EXPECT_EQ(tree.m_wndHeader.m_gradientBlue, 222);
  EXPECT_EQ(tree.m_wndHeader.m_gradientStep, 0);
  // The header stands beside the tree, as the frame places it.
  ASSERT_TRUE(tree.m_wndHeader.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 300, 20), &host, 370));
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 20, 300, 200), &host, 373));
  tree.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
  tree.InsertColumn(1, "Type", LVCFMT_LEFT, 100);
  HTREEITEM folder = tree.InsertItem("b'folder", 0);
  tree.InsertItem("a'file", -1, folder);
  EXPECT_EQ(std::string(tree.GetItemText(folder, 1)), "folder");
  EXPECT_EQ(tree.GetInsertedCount(), 2);
  driver.PumpUntilIdle();
  const COLORREF grey = RGB(222, 222, 222);
  EXPECT_EQ(Pixel(tree.m_wndHeader.m_hWnd, 1, 1), grey);
  EXPECT_EQ(Pixel(tree.m_wndHeader.m_hWnd, 1, 19), grey);
  EXPECT_EQ(Pixel(tree.m_wndHeader.m_hWnd, 290, 10), grey);  // right of the last column
  host.DestroyWindow();
}

}  // namespace
