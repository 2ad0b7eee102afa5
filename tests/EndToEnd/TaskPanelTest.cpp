// The task panel's page list in the real editor, used as a user uses it: a click on the panel's
// header opens it; Escape (through the program's own message loop) and a click of the right button
// elsewhere in the window close it and leave the page as it was (the click opens nothing beneath);
// a click on an entry shows that page.
#include <gtest/gtest.h>

#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"

namespace {

struct PageList {
  HWND host = nullptr;
  RECT header{};
  HWND list = nullptr;
  bool open = false;
  RECT entries[CDataManFuncDlg::kEntries]{};
};

PageList LookAtPageList(e2e::Editor& editor) {
  return editor.OnUi([&] {
    PageList look;
    CQorEditorDlg& main = editor.Main();
    CDataManDlg* host = main.m_children ? main.m_children->TaskPanelHost() : nullptr;
    if (!host || !host->GetSafeHwnd()) return look;
    look.host = host->GetSafeHwnd();
    look.header = host->m_rcHeader;
    look.list = host->m_dlgFunc.GetSafeHwnd();
    look.open = look.list && ::IsWindowVisible(look.list);
    for (int i = 0; i < CDataManFuncDlg::kEntries && i < host->m_dlgFunc.m_rcItems.GetSize(); ++i)
      look.entries[i] = host->m_dlgFunc.m_rcItems[i];
    return look;
  });
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(EndToEndTaskPanel, ThePageListClosesOnEscapeAndOnAClickElsewhere) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  ASSERT_EQ(editor.ShownTaskPage(), 0);
  PageList look = LookAtPageList(editor);
  ASSERT_NE(look.host, nullptr);
  // Clicks on the header at different places, so that no two make a double click.
  auto openAt = [&](int x) {
    SCOPED_TRACE(x);
    editor.Click(look.host, POINT{look.header.left + x, Centre(look.header).y});
    ASSERT_TRUE(editor.Idle());
    look = LookAtPageList(editor);
    ASSERT_TRUE(look.open) << "The page list did not open";
  };

  openAt(60);
  editor.SavePicture(editor.MainWindow(), "page-list.png");
  user::TestDriver keys;
  keys.Press(VK_ESCAPE);
  ASSERT_TRUE(editor.Idle());
  EXPECT_FALSE(LookAtPageList(editor).open) << "Escape left the page list open";
  EXPECT_EQ(editor.ShownTaskPage(), 0);

  openAt(120);
  RECT main{};
  ::GetClientRect(editor.MainWindow(), &main);
  user::TestDriver mouse;
  const POINT elsewhere{main.right - 40, main.bottom - 40};
  mouse.MouseDown(editor.MainWindow(), elsewhere, WM_RBUTTONDOWN);
  mouse.MouseUp(editor.MainWindow(), elsewhere, WM_RBUTTONDOWN);
  ASSERT_TRUE(editor.Idle());
  EXPECT_FALSE(LookAtPageList(editor).open) << "A right click elsewhere left the page list open";
  EXPECT_EQ(editor.ShownTaskPage(), 0);

  // An entry still chooses its page.
  openAt(180);
  editor.Click(look.list, Centre(look.entries[6]));
  ASSERT_TRUE(editor.Idle());
  EXPECT_FALSE(LookAtPageList(editor).open);
  EXPECT_EQ(editor.ShownTaskPage(), 6);
}

}  // namespace
