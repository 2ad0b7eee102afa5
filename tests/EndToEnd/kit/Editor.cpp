/*
 * Starts the editor in a test session and works the buttons and menus of its main window.
 * Rectangles are read from the window object inside OnUi, and the clicks are made from outside it.
 */
#include "tests/EndToEnd/kit/Editor.h"

#include <filesystem>

#include "Montaro/App/EditorProgram.h"
#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"

namespace e2e {

namespace {
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
}  // namespace

bool ExportResult::Made() const {
  // For a missing file this form of file_size sets `ec` and returns the largest value, which is
  // above 0; hence the test of `ec` as well.
  std::error_code ec;
  return offeredToPlay && std::filesystem::file_size(outputPath, ec) > 0 && !ec;
}

Editor::Editor() : AppSession(&PrepareEditorProgram, {::e2e::ProgramFolder() + "/montaro"}) {}

// Virtual calls made from here still reach Editor's CloseButton; from the base's destructor they
// would not.
Editor::~Editor() { Close(); }

std::string Editor::ProgramFolder() { return ::e2e::ProgramFolder(); }

CQorEditorDlg& Editor::Main() { return *static_cast<CQorEditorDlg*>(App().m_pMainWnd); }

RECT Editor::CloseButton() { return Main().m_rcCloseButton; }

void Editor::ClickCaption(Caption button) {
  const RECT r = OnUi([&]() -> RECT {
    CQorEditorDlg& m = Main();
    switch (button) {
      case Caption::kNew: return m.m_rcNewButton;
      case Caption::kOpen: return m.m_rcOpenButton;
      case Caption::kSave: return m.m_rcSaveButton;
      case Caption::kCreate: return m.m_rcCreateButton;
      case Caption::kMaximize: return m.m_rcMaximizeButton;
      case Caption::kMinimize: return m.m_rcMinimizeButton;
      case Caption::kClose: return m.m_rcCloseButton;
      case Caption::kTitle: return m.m_rcTitleText;
    }
    return RECT{};
  });
  Click(MainWindow(), Centre(r));
}

void Editor::MenuCommand(UINT id) {
  // Posted, not sent, so that a command that opens a modal dialog does not hold the test here.
  PostMessage(MainWindow(), WM_COMMAND, id, 0);
  Idle();
}

}  // namespace e2e
