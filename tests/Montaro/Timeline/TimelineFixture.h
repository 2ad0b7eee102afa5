// A timeline window on a generated project: the editor's application object on a temporary
// folder, a project manager whose media probes come from a table, a parent window, and the
// timeline placed so that its track area is 1200 pixels wide (10 pixels per second at zoom 1).
// Message boxes, popup menus and the track dialog are recorded or answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EditorTestApp.h"
#include "Montaro/Skin/HelpTipDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "TempFolder.h"
#include "platform/mfc/CDialog.h"
#include "tests/support/UserTestSupport.h"

namespace timelinetest {

// Media probes by path; no decoders and no pictures. `looks` counts the probes of each path.
class ProbeServices : public NullModelServices {
 public:
  std::map<std::string, MediaProbe> media;
  std::map<std::string, int> looks;
  bool GetMediaInfo(const CString& path, MediaProbe* probe) override { return Find(path, probe); }
  bool GetAudioInfo(const CString& path, MediaProbe* probe) override { return Find(path, probe); }
  bool GetRecordingInfo(const CString& path, MediaProbe* probe) override { return Find(path, probe); }

 private:
  bool Find(const CString& path, MediaProbe* probe) {
    ++looks[std::string(path)];
    auto it = media.find(std::string(path));
    if (it == media.end()) return false;
    *probe = it->second;
    return true;
  }
};

// The timeline with its message boxes, menus and track dialog taken by the test.
class TestTimeline : public CTimelineDlg {
 public:
  std::vector<UINT> messages;      // string ids of the message boxes shown
  std::vector<std::string> texts;  // the message boxes shown with a text of their own
  std::vector<UINT> menus;         // popup menus shown
  std::vector<CPoint> menuPoints;
  bool dialogAnswer = false;  // the track dialog: Ok or Cancel
  int dialogType = 0;
  CString dialogName = "Track9";
  int dialogIndex = 0;

  void ShowMessage(UINT id) override { messages.push_back(id); }
  void ShowMessageText(const CString& text) override { texts.emplace_back(text); }
  void TrackPopupMenu(int x, int y, UINT id) override {
    menus.push_back(id);
    menuPoints.emplace_back(x, y);
  }
  BOOL RunTrackDialog(ProjectRecord*, int* type, CString* name, int* index) override {
    if (!dialogAnswer) return FALSE;
    *type = dialogType;
    *name = dialogName;
    *index = dialogIndex;
    return TRUE;
  }
};

struct Sent {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

inline ClipRecord MakeClip(int64_t start, int64_t length, int8_t mediaKind, const char* path) {
  ClipRecord c;
  c.start = start;
  c.timelineLength = length;
  c.sourceLength = length;
  c.mediaKind = mediaKind;
  c.SetSourcePath(path);
  return c;
}

inline std::string PicturePath(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / "montaro_timeline";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

class TimelineTest : public usertest::UserTest {
 protected:
  static constexpr int kWidth = 1338;  // track area 118..1318
  static constexpr int kHeight = 400;  // track area bottom 384

  TempFolder folder;
  EditorTestApp app{folder.path()};
  ProbeServices services;
  CQorProjManager pm;
  std::vector<Sent> sent;
  CDialog parent{IDD_HELPTIP};  // an empty popup to hold the timeline
  TestTimeline tl;

  // The project: tracks of the given kinds, empty.
  void MakeProject(std::vector<int8_t> kinds) {
    pm.projectList.projects.clear();
    pm.projectList.projects.resize(1);
    ProjectRecord& p = pm.projectList.projects[0];
    for (size_t i = 0; i < kinds.size(); ++i) {
      TrackRecord t;
      t.kind = kinds[i];
      const std::string id = std::string(31, '0') + static_cast<char>('a' + i);
      std::memcpy(t.trackId, id.data(), sizeof(t.trackId));
      t.effectListIndex = -1;
      p.tracks.push_back(std::move(t));
    }
    pm.currentProject = 0;
    pm.currentTrack = 0;
    pm.currentClip = -1;
    pm.projectPath = CString((folder.path() + "/p.umproj").c_str());
  }
  TrackRecord& Track(int i) { return pm.projectList.projects[0].tracks[static_cast<size_t>(i)]; }

  void SetUp() override {
    usertest::UserTest::SetUp();
    pm.SetServices(&services);
    pm.SetMessageSender([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      sent.push_back({m, wp, lp});
      return ::SendMessage(w, m, wp, lp);
    });
  }
  void TearDown() override {
    if (tl.m_hWnd) tl.DestroyWindow();
    if (parent.m_hWnd) parent.DestroyWindow();
    usertest::UserTest::TearDown();
  }
  // Creates the window on the project made before.
  void Open() {
    ASSERT_TRUE(parent.Create(IDD_HELPTIP));
    parent.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    tl.m_pProjManager = &pm;
    tl.m_appDir = CString(folder.path().c_str());
    tl.m_tempDir = tl.m_appDir + "/Temp";
    ASSERT_TRUE(tl.Create(IDD_TIMELINE, &parent));
    tl.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    driver.PumpUntilIdle();
  }
  // The messages of a kind the manager sent.
  int CountSent(UINT msg) const {
    int n = 0;
    for (const Sent& s : sent) n += s.msg == msg;
    return n;
  }
  COLORREF Pixel(int x, int y) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = user::TestDriver::ReadPixels(tl.m_hWnd, true, &w, &h);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
    const uint32_t v = px[static_cast<size_t>(y * w + x)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  void Paint() {
    tl.Invalidate(TRUE);
    driver.PumpUntilIdle();
  }
  // The y of the middle of track row i (no vertical scroll).
  static int RowMid(int track) { return 90 + 40 * track + 20; }
  // The x of a time at zoom 1 without scroll.
  static int XOf(int64_t ms) { return 118 + static_cast<int>(ms / 100); }
};

}  // namespace timelinetest
