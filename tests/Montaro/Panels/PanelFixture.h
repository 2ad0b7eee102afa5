// A panel test's surroundings: the editor's application object over a temporary program folder,
// a project manager, the main window's transfer record, a host window for the panel, and a
// timeline window that records what it is sent (and releases the paths it gets), as the real one does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/Panels/PanelRecords.h"
#include "PanelTestApp.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "TempFolder.h"
#include "platform/mfc/CDialog.h"
#include "tests/support/UserTestSupport.h"

class PanelFixture : public usertest::UserTest {
 protected:
  TempFolder folder;
  PanelTestApp app{folder.path()};
  CQorProjManager manager;
  MediaTransferRecord transfer;
  CWnd host;  // a plain window, so that the only dialogs on the screen are the ones under test
  HWND timeline = nullptr;
  struct Sent {
    UINT message;
    WPARAM wParam;
    uint8_t kind;
    std::string path;
  };
  std::vector<Sent> sent;  // what the timeline and the registered window received

  void SetUp() override {
    usertest::UserTest::SetUp();
    manager.SetMessageSender([](HWND h, UINT m, WPARAM w, LPARAM l) { return ::SendMessage(h, m, w, l); });
    app.m_strAppPath = folder.path().c_str();
    app.m_strTempPath = (folder / "Temp").c_str();
    std::filesystem::create_directories(folder / "Temp");
    host.Attach(usertest::MakeTop(RECT{0, 0, 640, 480}));
    timeline = usertest::MakeTop(RECT{0, 0, 10, 10}, WS_POPUP);
    usertest::Recorder::Get().SetHandler([this](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (h != timeline || (m != UM_ADD_MEDIA_TO_TIMELINE && m != UM_ADD_TO_MEDIA_LIBRARY)) return std::nullopt;
      sent.push_back({m, w, transfer.kind, transfer.path ? transfer.path : ""});
      if (m == UM_ADD_MEDIA_TO_TIMELINE) {
        delete[] transfer.path;
        transfer.path = nullptr;
      }
      return 1;
    });
  }
  void TearDown() override {
    usertest::Recorder::Get().SetHandler(nullptr);
    delete[] transfer.path;
    ::DestroyWindow(host.Detach());
    usertest::UserTest::TearDown();
  }
  // A file of the given bytes in the test's folder.
  std::string WriteFile(const std::string& name, const std::string& bytes) { return folder.Write(name, bytes); }
  // A small PNG picture of one colour.
  std::string WritePicture(const std::string& name, int w, int h, Gdiplus::Color colour);
};
