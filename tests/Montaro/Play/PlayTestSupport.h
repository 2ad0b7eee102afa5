// What the play-window tests share: an application object that holds the skin and the shared
// hover tip, a project of one coloured picture clip, pumping while the playback engine runs, and
// the folder where the tests leave pictures of the windows.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Montaro/Skin/AppSkin.h"
#include "Montaro/Skin/HelpTipDlg.h"
#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CWinApp.h"
#include "tests/support/MessagePump.h"
#include "tests/support/UserTestSupport.h"

class PlayTestApp : public CWinApp, public CQorSkin {
 public:
  PlayTestApp() : CWinApp("PlayTest") {}
  CHelpTipDlg tip;
  CHelpTipDlg* GetHelpTip() override { return &tip; }
};

extern PlayTestApp theApp;

namespace playtest {

// The shipped data of the program folder (glyphs, tips).
inline CString DataFolder() { return CString(MONTARO_DATA_DIR); }

// Pumps the calling thread's messages until `done` holds or the limit passes; the result of done.
using testkit::PumpUntil;

// A solid picture clip of the colour over [0, duration) on the only video track of a new project.
inline void MakePictureProject(CQorProjManager* pm, int64_t duration, Gdiplus::ARGB colour) {
  pm->projectList.projects.clear();
  pm->projectList.projects.emplace_back();
  pm->currentProject = 0;
  pm->currentTrack = 0;
  pm->position = 0;
  ProjectRecord& project = pm->projectList.projects[0];
  project.duration = duration;
  project.videoInfo.frameRate = 25;
  project.videoInfo.width = 320;
  project.videoInfo.height = 240;
  project.audioInfo.sampleRate = 22050;
  project.audioInfo.channels = 1;
  TrackRecord video;
  video.kind = kTrackVideo;
  ClipRecord picture;
  picture.timelineLength = picture.sourceLength = duration;
  picture.mediaKind = kMediaImage;
  auto* b = new Gdiplus::Bitmap(32, 24, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(b);
    g.Clear(Gdiplus::Color(colour));
  }
  picture.frameImage = AdoptBitmap(b);
  picture.cachedFrame = picture.frameImage;
  video.clips.push_back(picture);
  project.tracks.push_back(video);
}

// Where the tests leave their pictures of the windows (the test binary's folder).
inline std::string PicturePath(const std::string& name) { return "playwin-" + name + ".png"; }

// The fixture of the window tests: the shared tip exists, messages of the project manager go out
// with SendMessage.
class PlayWindowTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    usertest::UserTest::SetUp();
    SetGdiplusModelDeleters();
    if (!theApp.tip.m_hWnd || !::IsWindow(theApp.tip.m_hWnd)) {
      if (theApp.tip.m_hWnd) theApp.tip.Detach();
      theApp.tip.Create(IDD_HELPTIP);
    }
    pm.SetMessageSender([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::SendMessage(w, m, wp, lp); });
  }
  CQorProjManager pm;
};

}  // namespace playtest
