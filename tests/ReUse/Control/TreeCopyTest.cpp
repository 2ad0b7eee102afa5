// Copying the items of one tree into another: labels, texts of their own, and where the copies go.
#include <gtest/gtest.h>

#include <cstring>

#include "ControlTestSupport.h"
#include "ReUse/Control/ControlHelper/ControlHelper.h"

namespace {

// The source tree holds two roots, "a" with the children a1 and a2, and "b" without children; the
// target starts empty, and each test runs the copy itself. Item data carries char pointers: string
// literals or null in the source, arrays from new[] in the target. That is why only the target's
// texts are freed.
class TreeCopyTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_TRUE(src.Create(WS_CHILD, CRect(0, 0, 100, 100), &parent, 700));
    ASSERT_TRUE(dst.Create(WS_CHILD, CRect(0, 0, 100, 100), &parent, 701));
    HTREEITEM a = Add(src, "a", "text a", TVI_ROOT);
    Add(src, "a1", "text a1", a);
    Add(src, "a2", nullptr, a);
    Add(src, "b", "text b", TVI_ROOT);
  }
  void TearDown() override {
    // The pointers are read out of the tree items, so they have to be freed before the base class
    // tears down.
    FreeTexts(dst, TVI_ROOT);
    ControlTest::TearDown();
  }
  HTREEITEM Add(CTreeCtrl& tree, const char* label, const char* data, HTREEITEM under) {
    HTREEITEM h = tree.InsertItem(label, under);
    tree.SetItemData(h, reinterpret_cast<DWORD_PTR>(data));
    return h;
  }
  // The copies' texts belong to the target tree's owner.
  void FreeTexts(CTreeCtrl& tree, HTREEITEM under) {
    for (HTREEITEM h = tree.GetChildItem(under); h; h = tree.GetNextSiblingItem(h)) {
      FreeTexts(tree, h);
      // Every item in this tree must hold null or an array from new[], because all of them pass
      // through here.
      delete[] reinterpret_cast<char*>(tree.GetItemData(h));
      tree.SetItemData(h, 0);
    }
  }
  std::string Text(CTreeCtrl& tree, HTREEITEM h) { return reinterpret_cast<const char*>(tree.GetItemData(h)); }
  CTreeCtrl src, dst;
};

TEST_F(TreeCopyTest, AnEmptyTargetGetsTheSameShapeWithTextsOfItsOwn) {
  EXPECT_TRUE(CControlHelper::CopyTree(&src, &dst));
  HTREEITEM a = dst.GetRootItem();
  ASSERT_NE(a, nullptr);
  HTREEITEM b = dst.GetNextSiblingItem(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(dst.GetItemText(a)), "a");
  EXPECT_EQ(std::string(dst.GetItemText(b)), "b");
  HTREEITEM a1 = dst.GetChildItem(a);
  HTREEITEM a2 = dst.GetNextSiblingItem(a1);
  EXPECT_EQ(std::string(dst.GetItemText(a2)), "a2");
  EXPECT_EQ(Text(dst, a), "text a");
  EXPECT_EQ(Text(dst, a1), "text a1");
  EXPECT_EQ(Text(dst, a2), "");  // a null text becomes an empty one
  // Equal pointers would mean a shared text, and TearDown would then call delete[] on a literal.
  EXPECT_NE(dst.GetItemData(a), src.GetItemData(src.GetRootItem()));
  EXPECT_EQ(dst.GetChildItem(b), nullptr);
}

TEST_F(TreeCopyTest, ATargetWithAnItemTakesTheCopiesUnderIt) {
  HTREEITEM top = dst.InsertItem("top");
  // FreeTexts also visits this item, so its data has to be an array of its own.
  dst.SetItemData(top, reinterpret_cast<DWORD_PTR>(new char[1]{}));
  CControlHelper::CopyTree(&src, &dst);
  EXPECT_EQ(dst.GetNextSiblingItem(top), nullptr);
  HTREEITEM a = dst.GetChildItem(top);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(dst.GetItemText(a)), "a");
  EXPECT_EQ(std::string(dst.GetItemText(dst.GetNextSiblingItem(a))), "b");
  // One item alone, without its children.
  HTREEITEM single = CControlHelper::CopyTreeItem(src.GetRootItem(), &src, TVI_ROOT, &dst, FALSE);
  // The source item has two children; the last argument, FALSE, leaves them out.
  EXPECT_EQ(dst.GetChildItem(single), nullptr);
}

}  // namespace
