// The tab control: inserting and reading items, selecting by message without notifications, a
// click that the parent may refuse, and the display area inside the control.
#include <string>
#include <vector>

#include "platform/user/CommCtrl.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Tests a tab control with three items, driven both by messages and by real clicks. The fixture
// creates a parent and a tab child with id 7, then appends the items, so both tests start from the
// same tabs with the first one selected. Item data and geometry are checked straight through TCM_
// messages. Click behaviour is checked by a handler on the recorder that collects the WM_NOTIFY
// codes reaching the parent and decides the answer.
class TabControl : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    parent = MakeTop(RECT{0, 0, 400, 300}, WS_POPUP | WS_VISIBLE, 0, RecClass());
    tab = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    for (const char* name : {"Video", "Audio", "Caption"}) Insert(name);
  }
  void TearDown() override {
    // The click test's handler captures that test's locals by reference, and they are gone by now,
    // so it must be removed before the base teardown runs.
    Recorder::Get().SetHandler(nullptr);
    UserTest::TearDown();
  }
  LRESULT Insert(const char* name) {
    // pszText is a non-const pointer, so the literal is copied into a writable string that
    // outlives the SendMessage call.
    std::string text = name;
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text.data();
    item.lParam = static_cast<LPARAM>(text.size());
    // The current count serves as the insert index, so each item is appended and keeps the order
    // of the calls.
    return SendMessage(tab, TCM_INSERTITEMA, SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  POINT TabCentre(int index) {
    RECT r{};
    EXPECT_TRUE(SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  HWND parent = nullptr;
  HWND tab = nullptr;
};

TEST_F(TabControl, ItemsAreKeptInOrderWithTheirTextsAndValues) {
  EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  char buffer[4] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(buffer, "Cap");  // cut to the buffer
  // The value is the length of the full text "Caption", so cutting the text to the buffer leaves
  // it unaffected.
  EXPECT_EQ(item.lParam, 7);
  EXPECT_FALSE(SendMessage(tab, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&item)));
  RECT first{}, second{};
  SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(first.right, second.left);
  // The display area lies below the row of tabs; adjusting back gives the rectangle again.
  RECT area{0, 0, 300, 200};
  SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, first.bottom);
  SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 300);
  SendMessage(tab, TCM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(TabControl, AClickSelectsAndTellsTheParentWhoMayRefuse) {
  std::vector<UINT> codes;
  bool refuse = false;
  Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (h != parent || msg != WM_NOTIFY) return std::nullopt;
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    EXPECT_EQ(header->idFrom, 7u);
    codes.push_back(header->code);
    // A nonzero answer to TCN_SELCHANGING forbids the change; for other codes the result is 0
    // whatever refuse holds.
    return header->code == TCN_SELCHANGING && refuse ? 1 : 0;
  });
  // By message: no notification.
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 1, 0), 0);
  // Index 9 is past the last tab, so the call reports -1.
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 9, 0), -1);
  EXPECT_TRUE(codes.empty());
  driver.Click(tab, TabCentre(2));
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  codes.clear();
  refuse = true;
  driver.Click(tab, TabCentre(0));
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
  // A refused change ends after the question: TCN_SELCHANGE does not follow, and tab 2 stays
  // selected.
  EXPECT_EQ(codes, std::vector<UINT>{TCN_SELCHANGING});
}

}  // namespace
