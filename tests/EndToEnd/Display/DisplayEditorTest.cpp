// The editor on a real X display, under each window manager: what the user sees is what the X
// server shows. The editor starts with a title.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/EndToEnd/Display/DisplayCase.h"
#include "tests/EndToEnd/kit/Editor.h"

namespace {

class DisplayEditor : public e2e::DisplayCase {
 protected:
  // The main window shown on the X screen as the editor holds it (the preview's part aside).
  bool EditorShown(e2e::Editor& editor, double share = 0.8) { return ShownShare(editor.MainWindow()) > share; }
};

// The main window comes up on the X screen as the editor draws it, and its X window has a title
// for the window manager.
TEST_P(DisplayEditor, StartsWithATitle) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  EXPECT_TRUE(WaitForScreen([&] { return EditorShown(editor, 0.9); }, "main window"))
      << "the main window is not shown on the X screen (" << ShownShare(editor.MainWindow()) << " of it)";
  std::string title;
  EXPECT_TRUE(
      WaitForScreen([&] { return !(title = Title(editor.MainWindow())).empty(); }, "title", std::chrono::seconds(30)))
      << "the main window's X window has no title (neither _NET_WM_NAME nor WM_NAME)";
}

INSTANTIATE_TEST_SUITE_P(, DisplayEditor, ::testing::ValuesIn(e2e::kWindowManagers), e2e::ManagerName);

}  // namespace
