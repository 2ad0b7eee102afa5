// The fixture of the annotation panel tests: the editor's application object on a temporary
// program folder (message boxes answered from a script and kept), a project manager whose
// broadcasts are recorded and then delivered, a host window for the panels, and helpers for the
// modal dialogs the panels open.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/App/QorEditor.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "TempFolder.h"
#include "platform/mfc/CDialog.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

class AnnotationTestApp : public CQorEditorApp {
 public:
  explicit AnnotationTestApp(std::string folder) : m_folder(std::move(folder)) {}
  std::vector<std::string> messages;  // the first line of every message box, in order
  int answer = IDOK;                  // what every message box answers

 protected:
  CString GetProgramFolder() override { return CString(m_folder.c_str()); }
  void RunMainWindow() override {}
  int RunTipBox(const TipBoxContent& box) override {
    messages.push_back(box.lines.GetSize() > 0 ? box.lines[0].str() : std::string());
    return answer;
  }

 private:
  std::string m_folder;
};

struct Broadcast {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class AnnotationTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  AnnotationTestApp app{folder.path()};
  CQorProjManager manager;
  std::vector<Broadcast> broadcasts;
  CWnd host;

  void SetUp() override {
    usertest::UserTest::SetUp();
    ResetPickers();
    manager.SetMessageSender([this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      broadcasts.push_back({msg, w, l});
      return ::SendMessage(hwnd, msg, w, l);
    });
    ASSERT_TRUE(
        host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(20, 20, 620, 420), nullptr, 0));
  }
  void TearDown() override {
    if (host.GetSafeHwnd()) host.DestroyWindow();
    ResetPickers();
    usertest::UserTest::TearDown();
  }
  // The broadcasts of one message, in order.
  std::vector<Broadcast> Sent(UINT msg) const {
    std::vector<Broadcast> out;
    for (const Broadcast& b : broadcasts)
      if (b.msg == msg) out.push_back(b);
    return out;
  }
  // Creates a task page as a child of the host, filling the host's client area, and shows it.
  void ShowPage(CDialog& page, UINT id) {
    ASSERT_TRUE(page.Create(id, &host));
    page.MoveWindow(0, 0, 600, 400);
    page.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
  // Saves a picture of a window for a look by eye (under the temporary folder's "montaro_annotation").
  static void SavePicture(HWND hwnd, const char* name) {
    auto dir = std::filesystem::temp_directory_path() / "montaro_annotation";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(user::TestDriver::SavePng(hwnd, false, (dir / name).string()));
  }
};

// The fixture of one panel: the test's SetUp shows `panel` with ShowPage; it is destroyed at the
// end. Commands go to the panel as its menu and buttons send them; the list helpers read and set
// the panel's list (m_list).
template <class Panel>
class PanelTest : public AnnotationTest {
 protected:
  Panel panel;

  void TearDown() override {
    if (panel.GetSafeHwnd()) panel.DestroyWindow();
    AnnotationTest::TearDown();
  }
  void Command(UINT id) {
    panel.SendMessage(WM_COMMAND, id, 0);
    driver.PumpUntilIdle();
  }
  // Selects exactly these rows of the list.
  void Select(std::vector<int> rows) {
    for (int i = 0; i < panel.m_list.GetItemCount(); ++i) {
      const bool on = std::find(rows.begin(), rows.end(), i) != rows.end();
      panel.m_list.SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  // The texts of one column of the list, row by row.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int i = 0; i < panel.m_list.GetItemCount(); ++i) out.push_back(panel.m_list.GetItemText(i, column).str());
    return out;
  }
};

// The rectangle of a dialog's control in the dialog's client coordinates.
inline CRect ControlRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}
// Sets a control's text from a helper thread (the dialog's thread handles the sent message).
inline void SetText(HWND dialog, int id, const char* text) { ::SetDlgItemText(dialog, id, text); }
inline std::string GetText(HWND dialog, int id) {
  char buffer[1024] = {};
  ::GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}
inline void ClickControl(HWND dialog, int id) { usertest::ClickAt(dialog, ControlRect(dialog, id).CenterPoint()); }
