// The editor's main window, headless: the first project's paths, the set-up with the preset loader,
// the layout at several sizes and its picture, the command switch with the project files (new,
// save, open, save as, recent), the caption bar's hover and clicks, and Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "MainWindowSupport.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "TempFolder.h"
#include "platform/user/TestDriver.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kListExtensions[] = {".cot", ".cap", ".spe", ".cse", ".sqz", ".mrk", ".tsn"};

class MainWindowTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  MainWinTestApp app;
  std::vector<std::string> log;
  std::unique_ptr<TestEditorDlg> dlg;
  RecordingChildren* children = nullptr;

  void SetUp() override {
    UserTest::SetUp();
    app.m_strAppPath = folder.path().c_str();
    app.m_strTempPath = (folder / "Temp").c_str();
    fs::create_directories(folder / "Temp");
    app.m_strProductTitle = "Corvalt Video Editor";
    g_progressPercent = 0;
  }
  void TearDown() override {
    if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
    dlg.reset();
    if (app.m_dlgProgress.GetSafeHwnd()) app.m_dlgProgress.DestroyWindow();
    UserTest::TearDown();
  }

  // The shipped presets copied into the program folder.
  void ShipPresets() { fs::copy(MONTARO_SOURCE_DIR "/data/Datas", folder / "Datas", fs::copy_options::recursive); }

  // The main window object with recording children, not yet created.
  void Construct() {
    dlg = std::make_unique<TestEditorDlg>();
    auto recording = std::make_unique<RecordingChildren>(&log);
    children = recording.get();
    dlg->SetChildren(std::move(recording));
  }
  // The main window made and set up as the program does, then brought to the given size.
  void Open(int width = 0, int height = 0) {
    if (!dlg) Construct();
    ASSERT_TRUE(dlg->Create(IDD_QOREDITOR_DIALOG, nullptr));
    // The progress window closes itself at its next tick after loading.
    if (app.m_dlgProgress.GetSafeHwnd()) app.m_dlgProgress.SendMessage(WM_TIMER, TIMER_PROGRESS_REFRESH, 0);
    if (width > 0) {
      ::ShowWindow(Hwnd(), SW_SHOWNORMAL);
      dlg->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    driver.PumpUntilIdle();
  }
  // A click (or a press and release) and everything it leads to.
  void ClickAt(CPoint p) {
    driver.Click(Hwnd(), p);
    driver.PumpUntilIdle();
  }
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  // The lines of the log from the given index on.
  std::vector<std::string> LogFrom(size_t start) const { return {log.begin() + static_cast<long>(start), log.end()}; }
  HWND Hwnd() const { return dlg->GetSafeHwnd(); }
};

COLORREF Pixel(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  const uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

CPoint Centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The clock the new projects are named by, held at one second (as two editors started at once see
// it) for as long as it lives.
class HeldClock {
 public:
  explicit HeldClock(time_t t) { Hold(t); }
  ~HeldClock() { CTime::HoldCurrentTime(0); }
  void Hold(time_t t) { CTime::HoldCurrentTime(t); }
};

// A second of the clock, and the name a new project of that second takes first.
const time_t kSecond = CTime(2026, 12, 12, 11, 57, 1).GetTime();
const std::string kNameOfTheSecond = "Untitled2026-12-12_115701";

// ---- Construction ----

TEST_F(MainWindowTest, ConstructionMakesTheFirstProjectsFolderAndPaths) {
  Construct();
  const std::string name(dlg->m_strProjectName);
  ASSERT_EQ(name.rfind("Untitled", 0), 0u);
  // "Untitled" + "%Y-%m-%d_%H%M%S"
  ASSERT_EQ(name.size(), std::string("Untitled2026-12-12_115701").size());
  EXPECT_EQ(name[12], '-');
  EXPECT_EQ(name[18], '_');
  const std::string projectFolder = folder / ("Proj/" + name);
  EXPECT_TRUE(fs::is_directory(projectFolder));
  EXPECT_EQ(std::string(dlg->m_strProjectFolder), projectFolder);
  EXPECT_EQ(std::string(dlg->m_strProjectFile), projectFolder + "/" + name + ".umproj");
  EXPECT_EQ(std::string(dlg->m_strClxFile), projectFolder + "/" + name + ".clx");
  EXPECT_EQ(std::string(dlg->m_projManager.projectPath), std::string(dlg->m_strProjectFile));
  EXPECT_EQ(std::string(dlg->m_projManager.projectName), name);
  // Each companion list has its path in its panel and in the project manager.
  const CString* managerPaths[] = {&dlg->m_projManager.calloutListPath,   &dlg->m_projManager.captionListPath,
                                   &dlg->m_projManager.effectListPath,    &dlg->m_projManager.cursorListPath,
                                   &dlg->m_projManager.surveyDataPath,    &dlg->m_projManager.markerListPath,
                                   &dlg->m_projManager.transitionListPath};
  for (int list = 0; list < kPanelListCount; ++list) {
    const std::string expected = projectFolder + "/" + name + kListExtensions[list];
    EXPECT_EQ(std::string(children->ListPath(static_cast<PanelList>(list))), expected) << list;
    EXPECT_EQ(std::string(*managerPaths[list]), expected) << list;
  }
  EXPECT_EQ(std::string(children->ClipBinItemPath()), std::string(dlg->m_strClxFile));
  EXPECT_EQ(dlg->m_transfer.kind, 4);
  EXPECT_EQ(dlg->m_projManager.projectList.projects.size(), 1u);
  EXPECT_EQ(dlg->m_projManager.projectList.projects[0].tracks.size(), 0u);
  EXPECT_EQ(dlg->m_rcMenuButton, CRect(1, 1, 36, 36));
  EXPECT_EQ(dlg->m_rcTitleText, CRect(54, 10, 237, 36));
  EXPECT_EQ(dlg->m_nCaptionButtons, 9);
  // The children were made no window yet.
  EXPECT_TRUE(log.empty());
}

// ---- Set-up ----

TEST_F(MainWindowTest, SetUpLoadsThePresetsMakesTheNewProjectAndShowsTheWindowMaximised) {
  ShipPresets();
  Open();
  EXPECT_GE(g_progressPercent.load(), 100);
  EXPECT_EQ(app.m_dlgProgress.GetSafeHwnd(), nullptr);  // closed at its tick after loading
  // The loader's tables match the shipped files as the table parser reads them.
  auto parsedRows = [&](const std::string& file, int columns) {
    CStringArray lines;
    CEncryptAppDataManager::ReadLines((folder / file).c_str(), "\r\n", &lines);
    std::vector<CStringArray> cols(static_cast<size_t>(columns));
    CPtrArray table;
    for (auto& c : cols) table.Add(&c);
    CFileDataManager::ParseTabTable(&lines, &table);
    return cols[0].GetSize();
  };
  EXPECT_GT(dlg->m_projManager.tableAColumns[0].GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.tableAColumns[0].GetSize(), parsedRows("Datas/cltShapes.dat", 3));
  EXPECT_EQ(dlg->m_projManager.tableBColumns[0].GetSize(), parsedRows("Datas/Transaction.dat", 2));
  EXPECT_EQ(dlg->m_englishEffectColumns[0].GetSize(), parsedRows("Datas/Effect/lang_ef/eng.dat", 2));
  EXPECT_EQ(dlg->m_presets.MaskCount(), parsedRows("Datas/Masks/init.msk", 2));
  EXPECT_GT(dlg->m_presets.ClipMotionCount(), 0);
  EXPECT_GT(dlg->m_presets.CaptionMotionCount(), 0);
  EXPECT_GT(dlg->m_presets.CaptionStyleCount(), 0);

  // The new project: 640 x 480 at 15 frames, stereo 44100 Hz 16 bits, a video, an audio and a text
  // track.
  ASSERT_EQ(dlg->m_projManager.projectList.projects.size(), 1u);
  const ProjectRecord& project = dlg->m_projManager.projectList.projects[0];
  EXPECT_EQ(project.videoInfo.width, 640);
  EXPECT_EQ(project.videoInfo.height, 480);
  EXPECT_FLOAT_EQ(project.videoInfo.frameRate, 15.0f);
  EXPECT_EQ(project.audioInfo.sampleRate, 44100);
  EXPECT_EQ(project.audioInfo.channels, 2);
  EXPECT_EQ(project.audioInfo.bitsPerSample, 16);
  const struct {
    int kind;
    const char* name;
  } tracks[] = {{kTrackVideo, "Track1"}, {kTrackAudio, "Track2"}, {kTrackText, "Track3"}};
  ASSERT_EQ(project.tracks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(project.tracks[i].kind, tracks[i].kind) << i;
    EXPECT_STREQ(project.tracks[i].trackName, tracks[i].name) << i;
    EXPECT_TRUE(project.tracks[i].clips.empty()) << i;
  }
  EXPECT_FALSE(fs::exists(std::string(dlg->m_strProjectFile)));  // written at the first save

  EXPECT_TRUE(::IsZoomed(Hwnd()));
  ASSERT_NE(app.m_dlgHelpTip.GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetParent(app.m_dlgHelpTip.GetSafeHwnd()), Hwnd());
  ASSERT_GE(dlg->m_arrTips.GetSize(), 9);
  EXPECT_EQ(std::string(dlg->m_arrTips[3]), "New project");
  // Without the first-use flag the learning page opens.
  ASSERT_EQ(dlg->webPages.size(), 1u);
  EXPECT_NE(dlg->webPages[0].find("learning"), std::string::npos);
  EXPECT_FALSE(Logged("Notice " + std::string()));
  // The caption pictures: the main-menu button at its size, buttons 3 to 8 at 24 x 24.
  ASSERT_NE(dlg->m_pImgMainMenuButton, nullptr);
  EXPECT_EQ(dlg->m_pImgMainMenuButton->GetWidth(), 35u);
  for (int i = 0; i < 9; ++i) {
    if (i < 3) {
      EXPECT_EQ(dlg->m_pImgCaptionButtons[i], nullptr) << i;
    } else {
      ASSERT_NE(dlg->m_pImgCaptionButtons[i], nullptr) << i;
      EXPECT_EQ(dlg->m_pImgCaptionButtons[i]->GetWidth(), 24u) << i;
    }
  }
  // The children are made on the first layout, in this order; the clip bin loads its samples last.
  const std::vector<std::string> made = {"Create timeline", "Create preview", "Create taskpanel", "Create playwin",
                                         "Create frameeditor"};
  ASSERT_GE(log.size(), made.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5), made);
  EXPECT_EQ(log.back(), "ClipBinLoadSamples");
}

TEST_F(MainWindowTest, WithoutShippedPresetsLoadingStillReachesTheEnd) {
  Open();
  EXPECT_GE(g_progressPercent.load(), 100);
  EXPECT_EQ(dlg->m_projManager.tableAColumns[0].GetSize(), 0);
  EXPECT_EQ(dlg->m_presets.MaskCount(), 0);
  EXPECT_EQ(dlg->m_presets.ClipMotionCount(), 0);
  EXPECT_EQ(dlg->m_arrTips.GetSize(), 0);
  // A button without a tip line shows no tip.
  driver.MouseMove(Hwnd(), Centre(dlg->m_rcNewButton));
  driver.PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(app.m_dlgHelpTip.GetSafeHwnd()));
}

TEST_F(MainWindowTest, FirstUseNoticeIsShownAndTickingItsBoxSwitchesItOff) {
  const std::string settings = folder / "LogConfig.dat";
  for (BOOL ticked : {FALSE, TRUE}) {
    SCOPED_TRACE(ticked);
    CFileDataManager::WriteIniInt(settings.c_str(), "LogConfig", "ShowThank_Install", 1);
    log.clear();
    Construct();
    children->noticeTicked = ticked;
    Open();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(
        Logged("Notice Welcome to Corvalt Video Editor! If this is your first time, we recommend reading the "
               "starting guide on our web site first."));
    EXPECT_EQ(CFileDataManager::ReadIniInt(settings.c_str(), "LogConfig", "ShowThank_Install"), ticked ? 0 : 1);
    ASSERT_EQ(dlg->webPages.size(), 1u);
    EXPECT_NE(dlg->webPages[0].find("start"), std::string::npos);
    dlg->DestroyWindow();
    dlg.reset();
  }
}

// ---- Layout and painting ----

TEST_F(MainWindowTest, LayoutGivesEachChildItsPlaceAtEverySize) {
  Open();
  const SIZE sizes[] = {{1024, 768}, {800, 600}, {1600, 900}, {641, 401}, {1920, 1080}};
  for (SIZE size : sizes) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    ::ShowWindow(Hwnd(), SW_SHOWNORMAL);
    dlg->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    driver.PumpUntilIdle();
    CRect c;
    dlg->GetClientRect(&c);
    const int R = c.right, B = c.bottom;
    EXPECT_EQ(dlg->m_rcCaptionBar, CRect(0, 0, R, 48));
    // The timeline takes the lowest third below the caption bar.
    const CRect timeline(0, B - (B - 48) / 3, R, B);
    EXPECT_EQ(dlg->m_rcTimeline, timeline);
    EXPECT_EQ(dlg->m_rcHSplitter, CRect(0, timeline.top - 6, R, timeline.top));
    EXPECT_EQ(dlg->m_rcTaskPanel, CRect(0, 48, R / 2, timeline.top - 6));
    EXPECT_EQ(dlg->m_rcVSplitter, CRect(R / 2, 48, R / 2 + 6, timeline.top - 3));
    EXPECT_EQ(dlg->m_rcPlayWin, CRect(R / 2 + 6, 48, R, timeline.top - 6));
    EXPECT_EQ(children->windowedRect, dlg->m_rcPlayWin);
    // The child windows stand where the rectangles say.
    const struct {
      CWnd* wnd;
      CRect rect;
    } placed[] = {{&children->timeline, dlg->m_rcTimeline},
                  {&children->taskPanel, dlg->m_rcTaskPanel},
                  {&children->playWin, dlg->m_rcPlayWin}};
    for (const auto& p : placed) {
      CRect r;
      p.wnd->GetWindowRect(&r);
      dlg->ScreenToClient(&r);
      EXPECT_EQ(r, p.rect);
    }
    // The frame-item editor covers the play window's video rectangle.
    CRect video = children->PlayWinFrameRect();
    EXPECT_EQ(dlg->m_rcFrameEditor, video);
    CRect editor;
    children->frameEditor.GetWindowRect(&editor);
    children->playWin.ScreenToClient(&editor);
    EXPECT_EQ(editor, video);
    EXPECT_FALSE(::IsWindowVisible(children->preview.GetSafeHwnd()));
    // The caption buttons.
    EXPECT_EQ(dlg->m_rcCloseButton, CRect(R - 20, 4, R - 4, 20));
    EXPECT_EQ(dlg->m_rcMinimizeButton, CRect(R - 40, 4, R - 24, 20));
    EXPECT_EQ(dlg->m_rcMaximizeButton, CRect(R - 60, 4, R - 44, 20));
    EXPECT_EQ(dlg->m_rcCreateButton, CRect(R - 60 - 184, 4, R - 60 - 120, 36));
    const CRect commands[] = {dlg->m_rcNewButton,  dlg->m_rcOpenButton, dlg->m_rcSaveButton,
                              dlg->m_rcHelpButton, dlg->m_rcWebButton1, dlg->m_rcWebButton2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(commands[i], CRect(72 + 36 * i, 4, 104 + 36 * i, 36)) << i;
    const CRect order[] = {dlg->m_rcCloseButton, dlg->m_rcMaximizeButton, dlg->m_rcMinimizeButton,
                           dlg->m_rcNewButton,   dlg->m_rcOpenButton,     dlg->m_rcSaveButton,
                           dlg->m_rcWebButton1,  dlg->m_rcHelpButton,     dlg->m_rcWebButton2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(dlg->m_rcCaptionButtons[i], order[i]) << i;
    EXPECT_EQ(dlg->m_rcTitleText, CRect(dlg->m_rcWebButton2.right + 32, 10, dlg->m_rcWebButton2.right + 32 + 183, 36));
  }
}

// Minimised, the children keep their places: what the timeline lays out meanwhile (its cursor and
// position tip, which a play moves on) stays true for the window the restore brings back. Restored,
// they stand where they stood.
TEST_F(MainWindowTest, MinimisedTheChildrenKeepTheirPlaces) {
  Open(1024, 768);
  // Each child: the main window's rectangle for it, and where it stands (client coordinates).
  struct Place {
    const char* name;
    CRect rect, window;
  };
  const auto places = [&] {
    std::vector<Place> out = {{"timeline", dlg->m_rcTimeline, {}},
                              {"task panel", dlg->m_rcTaskPanel, {}},
                              {"play window", dlg->m_rcPlayWin, {}}};
    CWnd* windows[] = {&children->timeline, &children->taskPanel, &children->playWin};
    for (size_t i = 0; i < out.size(); ++i) {
      windows[i]->GetWindowRect(&out[i].window);
      dlg->ScreenToClient(&out[i].window);
    }
    return out;
  };
  const std::vector<Place> before = places();
  ASSERT_GT(before[0].rect.Height(), 100);
  for (const int show : {SW_MINIMIZE, SW_RESTORE}) {
    SCOPED_TRACE(show == SW_MINIMIZE ? "minimised" : "restored");
    ::ShowWindow(Hwnd(), show);
    driver.PumpUntilIdle();
    EXPECT_EQ(::IsIconic(Hwnd()) != FALSE, show == SW_MINIMIZE);
    const std::vector<Place> now = places();
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_TRUE(now[i].rect == before[i].rect) << "the main window moved the " << before[i].name;
      EXPECT_TRUE(now[i].window == before[i].window) << "the " << before[i].name << " moved";
    }
  }
}

TEST_F(MainWindowTest, PictureOfTheMainWindow) {
  Open();
  ::ShowWindow(Hwnd(), SW_SHOWNORMAL);
  dlg->SetWindowPos(nullptr, 0, 0, 1024, 640, SWP_NOZORDER | SWP_NOACTIVATE);
  driver.PumpUntilIdle();
  ASSERT_TRUE(user::TestDriver::SavePng(Hwnd(), false, "MainWindow.png"));
  EXPECT_TRUE(fs::file_size("MainWindow.png") > 0);
  // The caption bar's gradient: dark at the top, lighter at the bottom.
  const int x = 400;
  EXPECT_LT(GetRValue(Pixel(Hwnd(), x, 0)), 30);
  EXPECT_GT(GetRValue(Pixel(Hwnd(), x, 47)), 70);
  EXPECT_LT(GetRValue(Pixel(Hwnd(), x, 47)), 100);
  // The splitter bars: brightest along their middle (134 + 40 upright, 134 across).
  const CRect v = dlg->m_rcVSplitter, h = dlg->m_rcHSplitter;
  EXPECT_EQ(Pixel(Hwnd(), v.left + v.Width() / 2, v.top + 60), RGB(174, 174, 174));
  EXPECT_EQ(Pixel(Hwnd(), 5, h.top + h.Height() / 2), RGB(134, 134, 134));
  EXPECT_LT(GetRValue(Pixel(Hwnd(), 5, h.top)), 134);
  // The close and minimise glyphs in light steel blue.
  const CPoint close = Centre(dlg->m_rcCloseButton);
  EXPECT_EQ(Pixel(Hwnd(), close.x, close.y), RGB(176, 196, 222));
  // The "Create" button is filled even when the cursor is elsewhere.
  EXPECT_GT(GetRValue(Pixel(Hwnd(), dlg->m_rcCreateButton.left + 3, dlg->m_rcCreateButton.bottom - 2)), 150);
}

TEST_F(MainWindowTest, TheProgramIconIsTheWindowsIconAndShowsWhileMinimised) {
  Open();
  const HICON big = reinterpret_cast<HICON>(dlg->SendMessage(WM_GETICON, ICON_BIG, 0));
  ASSERT_TRUE(big);  // icon 128 of the program's module
  EXPECT_EQ(reinterpret_cast<HICON>(dlg->SendMessage(WM_GETICON, ICON_SMALL, 0)), big);
  EXPECT_EQ(reinterpret_cast<HICON>(dlg->SendMessage(WM_QUERYDRAGICON, 0, 0)), big);
  int cx = 0, cy = 0;
  ASSERT_TRUE(GetIconSize(big, &cx, &cy));
  EXPECT_EQ(cx, 32);
  EXPECT_EQ(cy, 32);
  // The icon as it draws on its own.
  HDC screen = ::GetDC(nullptr);
  HBITMAP alone = ::CreateCompatibleBitmap(screen, 32, 32);
  ::ReleaseDC(nullptr, screen);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, alone);
  ::DrawIcon(dc, 0, 0, big);
  const COLORREF middle = ::GetPixel(dc, 16, 13);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(alone);
  // Minimised, the window paints the icon centred in its small client area.
  ::ShowWindow(Hwnd(), SW_MINIMIZE);
  driver.PumpUntilIdle();
  ASSERT_TRUE(::IsIconic(Hwnd()));
  dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  driver.PumpUntilIdle();
  CRect client;
  dlg->GetClientRect(&client);
  const int x = (client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  EXPECT_EQ(Pixel(Hwnd(), x + 16, y + 13), middle);
  ::ShowWindow(Hwnd(), SW_RESTORE);
  driver.PumpUntilIdle();
}

TEST_F(MainWindowTest, ProjectTextKeepsThirtyPixelsRightOfTheProductTitle) {
  Open();
  CClientDC dc(dlg.get());
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  const CString text = "Project: Untitled";
  // As wide as its characters at the average width, or as the text itself where that is wider.
  const int width = std::max<int>(text.GetLength() * tm.tmAveCharWidth, dc.GetTextExtent(text).cx) + 2;
  const int band = dlg->m_rcCaptionBar.Width();
  // A title far left: the text is centred on the caption bar.
  CRect title(10, 10, 20, 36);
  CRect r = dlg->ProjectTextRect(&dc, text, title);
  EXPECT_EQ(r, CRect((band - width) / 2, 10, (band - width) / 2 + width, 36));
  // A title that reaches the centre pushes it 30 pixels to its right.
  title = CRect(10, 10, band / 2 + 40, 36);
  r = dlg->ProjectTextRect(&dc, text, title);
  EXPECT_EQ(r.left, title.right + 30);
  EXPECT_EQ(r.Width(), width);
}

// The product title and the project text are given room for the whole text, capitals and wide
// letters included ("Corvalt Lumivo", a project named by its date and time).
TEST_F(MainWindowTest, CaptionTextsAreGivenRoomForTheWholeText) {
  Open();
  CClientDC dc(dlg.get());
  for (const char* s : {"Corvalt Lumivo", "Corvalt Video Editor", "Project: Untitled2026-12-14_072505", "WWWW MMMM"}) {
    const CString text = s;
    EXPECT_GE(CQorEditorDlg::CaptionTextWidth(&dc, text), dc.GetTextExtent(text).cx) << s;
    EXPECT_GE(dlg->ProjectTextRect(&dc, text, CRect(10, 10, 20, 36)).Width(), dc.GetTextExtent(text).cx) << s;
  }
}

// ---- Commands ----

TEST_F(MainWindowTest, EnterEscapeAndAboutDoNotCloseTheWindow) {
  Open();
  driver.Press(VK_RETURN);
  driver.Press(VK_ESCAPE);
  dlg->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  dlg->OnCommand(IDOK, 0);
  dlg->OnCommand(IDCANCEL, 0);
  driver.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(Hwnd()));
  EXPECT_TRUE(::IsWindowVisible(Hwnd()));
}

TEST_F(MainWindowTest, SaveNewOpenRoundTripOfAGeneratedProject) {
  Open();
  // A generated project: an 800 x 600 project with a marker track, a marker, an effect list.
  ProjectRecord* project = dlg->m_projManager.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  project->videoInfo.width = 800;
  project->videoInfo.height = 600;
  project->duration = 9000;
  dlg->m_projManager.InsertTrack(3, kTrackMarker, project);
  MarkerRecord marker;
  marker.start = 1500;
  marker.name = "Marker1";
  dlg->m_projManager.markerList.Add(marker);
  EffectList effects;
  effects.SetId("0123456789ABCDEF0123456789ABCDEF");
  EffectEntry entry;
  entry.start = 2000;
  entry.duration = 3000;
  entry.effectId = 107;
  effects.entries.push_back(entry);
  dlg->m_projManager.effectLists.Add(effects);
  const std::string savedFile(dlg->m_strProjectFile);
  const std::string savedFolder(dlg->m_strProjectFolder);
  const std::string name(dlg->m_strProjectName);

  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_EQ(app.prompts[0], "Saved Successfully.");
  EXPECT_TRUE(fs::exists(savedFile));
  EXPECT_TRUE(fs::exists(savedFolder + "/" + name + ".spe"));  // the effect lists go with the project
  dlg->SaveMarkers();                                          // the markers panel writes its own list
  EXPECT_TRUE(fs::exists(savedFolder + "/" + name + ".mrk"));

  // A new project empties everything.
  size_t mark = log.size();
  dlg->OnCommand(ID_NEW_PROJECT, 0);
  // The preview stops and the clip bin's loader ends before anything of the old project goes; the
  // panels show the new project.
  EXPECT_EQ(LogFrom(mark), (std::vector<std::string>{"StopPlayback", "ClipBinFinishLoading", "ClearClipBin",
                                                     "RemoveTrackRows", "RebuildRows", "Refresh 0", "Refresh 1",
                                                     "Refresh 2", "Refresh 3", "Refresh 4", "Refresh 5", "Refresh 6"}));
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->tracks.size(), 3u);
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 640);
  EXPECT_EQ(dlg->m_projManager.markerList.GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.effectLists.GetSize(), 0);
  // The clip bin keeps the new project's items beside the new project file.
  EXPECT_EQ(std::string(children->ClipBinItemPath()), std::string(dlg->m_strClxFile));
  EXPECT_EQ(fs::path(std::string(dlg->m_strClxFile)).parent_path(),
            fs::path(std::string(dlg->m_strProjectFile)).parent_path());

  // A cancelled open changes nothing.
  mark = log.size();
  dlg->OnCommand(ID_OPEN_PROJECT, 0);
  EXPECT_TRUE(LogFrom(mark).empty());

  // Opening the saved project brings everything back.
  dlg->openPaths.push_back(savedFile.c_str());
  mark = log.size();
  dlg->m_projManager.position = 700;
  dlg->OnCommand(ID_OPEN_PROJECT, 0);
  project = dlg->m_projManager.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->videoInfo.width, 800);
  EXPECT_EQ(project->videoInfo.height, 600);
  ASSERT_EQ(project->tracks.size(), 4u);
  EXPECT_EQ(project->tracks[3].kind, kTrackMarker);
  ASSERT_EQ(dlg->m_projManager.markerList.GetSize(), 1);
  EXPECT_EQ(dlg->m_projManager.markerList[0].start, 1500);
  EXPECT_EQ(std::string(dlg->m_projManager.markerList[0].name), "Marker1");
  ASSERT_EQ(dlg->m_projManager.effectLists.GetSize(), 1);
  ASSERT_EQ(dlg->m_projManager.effectLists[0].entries.size(), 1u);
  EXPECT_EQ(dlg->m_projManager.effectLists[0].entries[0].start, 2000);
  EXPECT_EQ(std::string(dlg->m_strProjectFile), savedFile);
  EXPECT_EQ(std::string(dlg->m_strProjectFolder), savedFolder);
  EXPECT_EQ(std::string(dlg->m_strClxFile), savedFolder + "/" + name + ".clx");
  EXPECT_EQ(std::string(dlg->m_projManager.projectName), name);
  const std::vector<std::string> opened = {
      "StopPlayback",    "ClipBinFinishLoading",
      "RemoveTrackRows", "ResetEditState",
      "RebuildRows",     "ClipBinLoadItemList " + savedFolder + "/" + name + ".clx",
      "Refresh 0",       "Refresh 1",
      "Refresh 2",       "Refresh 3",
      "Refresh 4",       "Refresh 5",
      "Refresh 6",       "RepaintFromRulerRow"};
  EXPECT_EQ(LogFrom(mark), opened);
}

TEST_F(MainWindowTest, ASaveThatCannotBeWrittenIsNotReportedAsSaved) {
  Open();
  dlg->m_projManager.projectPath = (folder / "no/such/folder/p.umproj").c_str();
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_EQ(app.prompts[0], "The project could not be saved.");
  EXPECT_FALSE(fs::exists(folder / "no/such/folder/p.umproj"));
}

TEST_F(MainWindowTest, OpeningAProjectWithoutListsLeavesEveryListEmpty) {
  Open();
  const std::string savedFile(dlg->m_strProjectFile);
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  fs::remove(std::string(dlg->m_strProjectFolder) + "/" + std::string(dlg->m_strProjectName) + ".spe");
  dlg->m_projManager.markerList.Add(MarkerRecord());
  dlg->m_projManager.calloutList.Add(CalloutRecord());
  dlg->m_projManager.transitionList.Add(TransitionRecord());
  dlg->openPaths.push_back(savedFile.c_str());
  dlg->OnCommand(ID_OPEN_PROJECT, 0);
  EXPECT_EQ(dlg->m_projManager.markerList.GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.calloutList.GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.captionList.GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.effectLists.GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.cursorList.GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.surveyList.GetSize(), 0);
  EXPECT_EQ(dlg->m_projManager.transitionList.GetSize(), 0);
}

TEST_F(MainWindowTest, SaveAsWritesIntoAFolderOfTheChosenNameAndCopiesTheLists) {
  Open();
  dlg->m_projManager.markerList.Add(MarkerRecord{3000, "Intro", ""});
  dlg->SaveMarkers();
  std::ofstream(std::string(dlg->m_strClxFile)) << "items";
  fs::create_directories(folder / "x");
  const std::string chosen = folder / "x/clip.umproj";

  dlg->savePaths.push_back(chosen.c_str());
  dlg->OnCommand(ID_SAVE_PROJECT_AS, 0);
  EXPECT_TRUE(app.prompts.empty());  // a new folder: nothing to ask
  EXPECT_EQ(std::string(dlg->m_strProjectFile), folder / "x/clip/clip.umproj");
  EXPECT_EQ(std::string(dlg->m_strProjectFolder), folder / "x/clip");
  EXPECT_EQ(std::string(dlg->m_projManager.projectName), "clip");
  EXPECT_TRUE(fs::exists(folder / "x/clip/clip.umproj"));
  EXPECT_TRUE(fs::exists(folder / "x/clip/clip.mrk"));   // copied from the old project
  EXPECT_FALSE(fs::exists(folder / "x/clip/clip.cot"));  // the old project had none
  EXPECT_EQ(std::string(children->ListPath(kMarkerList)), folder / "x/clip/clip.mrk");
  // The clip bin's item file goes with the project, where opening it looks.
  EXPECT_TRUE(fs::exists(folder / "x/clip/clip.clx"));
  EXPECT_EQ(std::string(children->ClipBinItemPath()), folder / "x/clip/clip.clx");
  EXPECT_EQ(std::string(dlg->m_strClxFile), folder / "x/clip/clip.clx");

  // Saving as an existing folder asks first; "No" writes nothing.
  fs::remove(folder / "x/clip/clip.umproj");
  app.answers.push_back(IDCANCEL);
  dlg->savePaths.push_back(chosen.c_str());
  dlg->OnCommand(ID_SAVE_PROJECT_AS, 0);
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_EQ(app.prompts[0], "The file is exist, continue?");
  EXPECT_FALSE(fs::exists(folder / "x/clip/clip.umproj"));
  // "Yes" writes it; the lists saved as themselves stay intact.
  app.answers.push_back(IDOK);
  dlg->savePaths.push_back(chosen.c_str());
  dlg->OnCommand(ID_SAVE_PROJECT_AS, 0);
  EXPECT_TRUE(fs::exists(folder / "x/clip/clip.umproj"));
  CArray<MarkerRecord> markers;
  dlg->m_projManager.LoadMarkerRecords((folder / "x/clip/clip.mrk").c_str(), &markers);
  ASSERT_EQ(markers.GetSize(), 1);
  EXPECT_EQ(std::string(markers[0].name), "Intro");
}

TEST_F(MainWindowTest, RecentProjectsAreOpenedAsAnyProjectAndTheListIsWritten) {
  Open();
  // Two saved projects of different sizes, each in a folder of its own with a marker list.
  std::vector<std::string> files;
  for (int width : {320, 720}) {
    dlg->m_projManager.GetCurrentProject()->videoInfo.width = width;
    const std::string dir = folder / ("p" + std::to_string(width));
    fs::create_directories(dir);
    const std::string path = dir + "/p" + std::to_string(width) + ".umproj";
    dlg->m_projManager.WriteProjectFile(path.c_str());
    CArray<MarkerRecord> markers;
    markers.Add(MarkerRecord{static_cast<int64_t>(width), "M", ""});
    dlg->m_projManager.SaveMarkerRecords((dir + "/p" + std::to_string(width) + ".mrk").c_str(), markers);
    files.push_back(path);
  }
  folder.Write("Proj/lstprj.dat", files[0] + "\r\n" + files[1] + "\r\n");
  dlg->ReadRecentProjects();
  ASSERT_EQ(dlg->m_arrRecentIds.GetSize(), 2);
  EXPECT_EQ(dlg->m_arrRecentIds[0], 40000u);
  EXPECT_EQ(dlg->m_arrRecentIds[1], 40001u);

  const size_t mark = log.size();
  dlg->OnCommand(40001, 0);
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 720);
  EXPECT_EQ(std::string(dlg->m_strProjectFile), files[1]);
  // Everything an Open does: the name, the folder, the side files, the clip bin, the panels.
  EXPECT_EQ(std::string(dlg->m_projManager.projectName), "p720");
  EXPECT_EQ(std::string(dlg->m_strProjectFolder), folder / "p720");
  EXPECT_EQ(std::string(children->ListPath(kMarkerList)), folder / "p720/p720.mrk");
  EXPECT_EQ(std::string(dlg->m_strClxFile), folder / "p720/p720.clx");
  ASSERT_EQ(dlg->m_projManager.markerList.GetSize(), 1);
  EXPECT_EQ(dlg->m_projManager.markerList[0].start, 720);
  EXPECT_TRUE(Logged("ClipBinLoadItemList " + std::string(folder / "p720/p720.clx")));
  EXPECT_TRUE(Logged("Refresh 5"));
  EXPECT_GT(log.size(), mark);
  // The opened project goes to the top of the recent list.
  dlg->ReadRecentProjects();
  ASSERT_EQ(dlg->m_arrRecentProjects.GetSize(), 2);
  EXPECT_EQ(std::string(dlg->m_arrRecentProjects[0]), files[1]);
  EXPECT_EQ(std::string(dlg->m_arrRecentProjects[1]), files[0]);
  // Ids outside the items do nothing.
  for (UINT id : {39999u, 40002u, 1u, 2u}) {
    dlg->OnCommand(id, 0);
    EXPECT_EQ(std::string(dlg->m_strProjectFile), files[1]) << id;
  }
  dlg->OnCommand(40001, 0);  // now the second line: the first project
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 320);
  EXPECT_EQ(dlg->m_projManager.markerList[0].start, 320);
}

TEST_F(MainWindowTest, SavingPutsTheProjectOnTopOfTheRecentListWhichKeepsTheLatestTen) {
  Open();
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += (folder / ("old" + std::to_string(i) + ".umproj")) + "\r\n";
  folder.Write("Proj/lstprj.dat", lines);
  const std::string saved(dlg->m_strProjectFile);
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  dlg->OnCommand(ID_SAVE_PROJECT, 0);  // saved twice, listed once
  dlg->ReadRecentProjects();
  ASSERT_EQ(dlg->m_arrRecentProjects.GetSize(), 10);
  EXPECT_EQ(std::string(dlg->m_arrRecentProjects[0]), saved);
  EXPECT_EQ(std::string(dlg->m_arrRecentProjects[1]), folder / "old0.umproj");
  EXPECT_EQ(std::string(dlg->m_arrRecentProjects[9]), folder / "old8.umproj");
}

TEST_F(MainWindowTest, AProjectFileThatCannotBeReadWholeLeavesTheProjectAsItWas) {
  Open();
  dlg->m_projManager.GetCurrentProject()->videoInfo.width = 800;
  dlg->m_projManager.markerList.Add(MarkerRecord{1500, "Kept", ""});
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  const std::string saved(dlg->m_strProjectFile);
  std::string bytes;
  {
    std::ifstream in(saved, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 400u);
  const struct {
    std::string name, content, said;
  } cases[] = {
      {"cut.umproj", bytes.substr(0, bytes.size() - 100),
       "The project could not be opened: the file is damaged (it ends inside its records)."},
      {"short.umproj", "ab", "The project could not be opened: it is not a project file."},
      {"none.umproj", std::string(8, '\0'), "The project could not be opened: it is not a project file."},
      {"missing.umproj", "", "The project could not be opened: the file cannot be read."},
  };
  for (const auto& c : cases) {
    const std::string path = folder / c.name;
    if (c.name != "missing.umproj") folder.Write(c.name, c.content);
    app.prompts.clear();
    const size_t mark = log.size();
    dlg->openPaths.push_back(path.c_str());
    dlg->OnCommand(ID_OPEN_PROJECT, 0);
    ASSERT_EQ(app.prompts.size(), 1u) << c.name;
    EXPECT_EQ(app.prompts[0], c.said) << c.name;
    EXPECT_TRUE(LogFrom(mark).empty()) << c.name;  // nothing was cleared or reloaded
    EXPECT_EQ(std::string(dlg->m_strProjectFile), saved) << c.name;
    EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 800) << c.name;
    EXPECT_EQ(dlg->m_projManager.markerList.GetSize(), 1) << c.name;
  }
}

TEST_F(MainWindowTest, SaveWritesEveryListTheUserCanChange) {
  Open();
  CQorProjManager& m = dlg->m_projManager;
  // Lists changed in memory only, as the timeline's drags leave them.
  CaptionRecord caption;
  caption.start = 1200;
  caption.duration = 3000;
  caption.text = "Hello";
  m.captionList.Add(caption);
  CalloutRecord callout;
  callout.start = 400;
  callout.duration = 900;
  callout.name = "Call";
  m.calloutList.Add(callout);
  CursorRecord cursor;
  cursor.start = 2500;
  m.cursorList.Add(cursor);
  SurveyRecord survey;
  survey.start = 3300;
  m.surveyList.Add(survey);
  m.markerList.Add(MarkerRecord{700, "M", ""});
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_EQ(app.prompts[0], "Saved Successfully.");

  // Opened again, every list comes back as it was in memory.
  m.captionList.RemoveAll();
  m.calloutList.RemoveAll();
  m.cursorList.RemoveAll();
  m.surveyList.RemoveAll();
  m.markerList.RemoveAll();
  dlg->openPaths.push_back(dlg->m_strProjectFile);
  dlg->OnCommand(ID_OPEN_PROJECT, 0);
  ASSERT_EQ(m.captionList.GetSize(), 1);
  EXPECT_EQ(m.captionList[0].start, 1200);
  EXPECT_EQ(std::string(m.captionList[0].text), "Hello");
  ASSERT_EQ(m.calloutList.GetSize(), 1);
  EXPECT_EQ(m.calloutList[0].duration, 900);
  ASSERT_EQ(m.cursorList.GetSize(), 1);
  EXPECT_EQ(m.cursorList[0].start, 2500);
  ASSERT_EQ(m.surveyList.GetSize(), 1);
  EXPECT_EQ(m.surveyList[0].start, 3300);
  ASSERT_EQ(m.markerList.GetSize(), 1);

  // A list emptied since replaces its file; a list that never had items leaves none.
  m.captionList.RemoveAll();
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  dlg->openPaths.push_back(dlg->m_strProjectFile);
  dlg->OnCommand(ID_OPEN_PROJECT, 0);
  EXPECT_EQ(m.captionList.GetSize(), 0);
  EXPECT_FALSE(
      fs::exists(std::string(dlg->m_strProjectFolder) + "/" + std::string(dlg->m_projManager.projectName) + ".tsn"));
}

TEST_F(MainWindowTest, TaskPageCommandsShowTheirPages) {
  Open();
  const struct {
    UINT command;
    int pageBefore;
    std::vector<std::string> calls;
  } cases[] = {
      {ID_TOOLS_ZOOM, 0, {"ShowPage 5"}},
      {ID_ZOOM_EDIT, 0, {"ShowPage 5"}},
      {ID_SCRATCH_CALLOUT, 0, {"ShowPage 6"}},
      {ID_TOOLS_CURSOR, 0, {"ShowPage 7"}},
      {ID_TOOLS_TRANSITION, 0, {"ShowPage 8"}},
      {ID_TOOLS_SURVEY, 0, {"ShowPage 9"}},
      {32870, 0, {"ShowPage 8"}},
      {ID_VIEW_CLIPBOX, 3, {"ShowPage 0"}},
      {ID_VIEW_MEDIA_LIBRARY, 1, {}},  // the page already shown stays
      {ID_VIEW_MEDIA_LIBRARY, 0, {"ShowPage 1"}},
      {ID_IMPORT_MEDIAS, 0, {"ClipBinImportMedia"}},
      {ID_IMPORT_MEDIAS, 1, {"MediaLibImportMedias"}},
      {ID_IMPORT_MEDIAS, 2, {"ShowPage 0", "ClipBinImportMedia"}},
      {ID_MEDIALIB_NEW_FOLDER, 0, {"ShowPage 1", "MediaLibNewFolder"}},
      {ID_ADD_MARKER, 2, {"MarkersAdd"}},
      {ID_REMOVE_ALL_MARKERS, 4, {"ShowPage 2", "MarkersDelAll"}},
      {ID_REMOVE_ALL_ZOOM, 0, {"ShowPage 4", "ZoomRemoveAll"}},
      {ID_ZOOM_ADD, 0, {"ZoomAdd"}},
      {ID_REMOVE_FROM_CLIPBOX, 0, {"ClipBinDeleteSelectedItem"}},
      {ID_REMOVE_FROM_CLIPBOX, 1, {}},
      {ID_ADD_TO_MEDIA_LIBRARY, 0, {"ClipBinAddToMediaLibrary"}},
      {ID_PROJECT_INFO, 0, {"ProjectInfo"}},
      {ID_COLOR_TEST, 0, {"ColorTest"}},
      {ID_LAB, 0, {"Lab"}},
      {ID_CROP, 0, {"Crop"}},
      {ID_REMOVE_FROM_TIMELINE, 0, {"RemoveFromTimeline"}},
      {ID_SPLIT, 0, {"Split 0"}},
      {32815, 0, {}},  // "Cut": nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    children->page = c.pageBefore;
    const size_t mark = log.size();
    dlg->OnCommand(c.command, 0);
    EXPECT_EQ(LogFrom(mark), c.calls);
    // The host's page is always one of its pages.
    EXPECT_GE(children->page, 0);
    EXPECT_LE(children->page, 6);
  }
}

TEST_F(MainWindowTest, PlayAndPositionCommands) {
  Open();
  ProjectRecord* project = dlg->m_projManager.GetCurrentProject();
  project->duration = 120000;
  const struct {
    UINT command;
    int64_t before;
    int64_t after;
    std::vector<std::string> calls;
  } cases[] = {
      {ID_PLAY_FROM_START, 0, 0, {}},  // at the start nothing plays
      {ID_PLAY_FROM_START, 500, 0, {"PressButton 0"}},
      {ID_PLAY, 500, 500, {"PressButton 0"}},
      {ID_STOP, 500, 500, {"PressButton 1"}},
      {ID_NEXT, 500, 500, {"PressButton 2"}},
      {ID_PREV, 500, 500, {"PressButton 3"}},
      {ID_GOTO_START, 500, 0, {}},
      {ID_GOTO_END, 500, 120000, {}},
      {ID_GOTO_END, 120000, 120000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    dlg->m_projManager.position = c.before;
    const size_t mark = log.size();
    dlg->OnCommand(c.command, 0);
    EXPECT_EQ(dlg->m_projManager.position, c.after);
    EXPECT_EQ(LogFrom(mark), c.calls);
  }
}

TEST_F(MainWindowTest, ProduceVideoDimensionAndWebCommands) {
  Open();
  dlg->m_projManager.position = 4000;
  dlg->OnCommand(ID_PRODUCE_AND_SHARE, 0);
  EXPECT_EQ(dlg->m_projManager.position, 0);
  EXPECT_TRUE(Logged("OutputWizard"));
  EXPECT_EQ(dlg->m_producer.projectManager, &dlg->m_projManager);

  // The dimension dialog opens with the project's size; cancelled it keeps the size, accepted it
  // sets the one typed.
  children->videoWidth = 1280;
  children->videoHeight = 720;
  dlg->OnCommand(ID_VIDEO_DIMENSION, 0);
  EXPECT_EQ(children->shownWidth, 640);
  EXPECT_EQ(children->shownHeight, 480);
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 640);
  children->videoResult = IDOK;
  dlg->OnCommand(ID_VIDEO_DIMENSION, 0);
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 1280);
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.height, 720);

  dlg->webPages.clear();
  for (UINT id : {ID_LEARNING_CENTER, ID_SUPPORT, ID_CHECK_UPDATING, ID_WEB_HOME}) dlg->OnCommand(id, 0);
  ASSERT_EQ(dlg->webPages.size(), 4u);
  for (const std::string& page : dlg->webPages) EXPECT_EQ(page.rfind("https://", 0), 0u) << page;
  dlg->OnCommand(ID_HELP_FILE, 0);
  EXPECT_EQ(app.helpPages, 1);

  // Undo after a paste returns to the project as it stood.
  dlg->OnCommand(ID_PASTE, 0);
  dlg->m_projManager.GetCurrentProject()->videoInfo.width = 1;
  dlg->OnCommand(ID_PASTE, 0);
  dlg->OnCommand(ID_UNDO, 0);
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 1280);
  dlg->OnCommand(ID_REDO, 0);
  EXPECT_EQ(dlg->m_projManager.GetCurrentProject()->videoInfo.width, 1);
}

// The preview stops first, and the export's window ends with the export, not with the preview's
// progress: the shared play progress, which the preview writes, is neither followed nor written. A
// project without sound says so, and no file is made.
TEST_F(MainWindowTest, ExportAudioOfAProjectWithoutSoundSaysSoAndMakesNoFile) {
  Open();
  dlg->OnCommand(ID_EXPORT_AUDIO, 0);  // cancelled: nothing runs
  EXPECT_EQ(dlg->audioProgressRuns, 0);
  g_playProgress = 37;
  app.prompts.clear();
  dlg->savePaths.push_back((folder / "out.mp3").c_str());
  const size_t mark = log.size();
  dlg->OnCommand(ID_EXPORT_AUDIO, 0);
  // The preview stops before the export starts.
  EXPECT_EQ(LogFrom(mark), std::vector<std::string>{"StopPlayback"});
  EXPECT_EQ(dlg->audioProgressRuns, 1);
  EXPECT_FALSE(dlg->m_producer.IsMixingAudio());
  EXPECT_EQ(g_playProgress.load(), 37);
  EXPECT_EQ(app.prompts, std::vector<std::string>{"The project has no sound to export."});
  EXPECT_FALSE(fs::exists(folder / "out.mp3"));
}

// ---- Caption bar ----

TEST_F(MainWindowTest, HoverShowsOneTipPerHoverAndStopsAfterLeaving) {
  ShipPresets();
  fs::create_directories(folder / "Datas/Tips");
  fs::copy_file(MONTARO_SOURCE_DIR "/data/Datas/Tips/maintips.dat", folder / "Datas/Tips/maintips.dat",
                fs::copy_options::overwrite_existing);
  Open(1024, 640);
  HWND tip = app.m_dlgHelpTip.GetSafeHwnd();
  ASSERT_NE(tip, nullptr);
  const CPoint newButton = Centre(dlg->m_rcNewButton);
  const COLORREF before = Pixel(Hwnd(), newButton.x, dlg->m_rcNewButton.bottom - 2);

  driver.MouseMove(Hwnd(), newButton);
  driver.PumpUntilIdle();
  EXPECT_NE(dlg->m_nHoverTimer, -1);
  EXPECT_TRUE(::IsWindowVisible(tip));
  EXPECT_EQ(std::string(app.m_dlgHelpTip.m_strTipText), "New project");
  // The hovered button is filled with its gradient.
  EXPECT_NE(Pixel(Hwnd(), newButton.x, dlg->m_rcNewButton.bottom - 2), before);

  // Straight on to the next button: the hover goes on and keeps its first tip.
  driver.MouseMove(Hwnd(), Centre(dlg->m_rcOpenButton));
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(app.m_dlgHelpTip.m_strTipText), "New project");

  // Leaving hides the tip at once; the timer stops by the second tick outside. The hover timer
  // runs on the real clock, so a slow machine may already have ticked while the move was pumped.
  driver.MouseMove(Hwnd(), CPoint(500, 300));
  driver.PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(tip));
  for (int tick = 0; tick < 2 && dlg->m_nHoverTimer != -1; ++tick) dlg->SendMessage(WM_TIMER, kHoverTimerId, 0);
  EXPECT_EQ(dlg->m_nHoverTimer, -1);

  // The maximise button has no picture but its tip; the main-menu button shows "Main menu".
  driver.MouseMove(Hwnd(), Centre(dlg->m_rcMaximizeButton));
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(app.m_dlgHelpTip.m_strTipText), "Maximize");
  dlg->SendMessage(WM_TIMER, kHoverTimerId, 0);
  driver.MouseMove(Hwnd(), CPoint(500, 300));
  dlg->SendMessage(WM_TIMER, kHoverTimerId, 0);
  dlg->SendMessage(WM_TIMER, kHoverTimerId, 0);
  ASSERT_EQ(dlg->m_nHoverTimer, -1);
  driver.MouseMove(Hwnd(), Centre(dlg->m_rcMenuButton));
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(app.m_dlgHelpTip.m_strTipText), "Main menu");
}

TEST_F(MainWindowTest, CreateButtonIsDarkerWhileHovered) {
  Open(1024, 640);
  const CRect create = dlg->m_rcCreateButton;
  const CPoint probe(create.left + 4, create.bottom - 3);
  const COLORREF idle = Pixel(Hwnd(), probe.x, probe.y);
  driver.MouseMove(Hwnd(), Centre(create));
  driver.PumpUntilIdle();
  EXPECT_NE(dlg->m_nHoverTimer, -1);
  EXPECT_LT(GetRValue(Pixel(Hwnd(), probe.x, probe.y)), GetRValue(idle));
}

TEST_F(MainWindowTest, CaptionButtonClicks) {
  Open(1024, 640);
  // Maximise toggles, starting with "maximised" although the window already is.
  EXPECT_FALSE(dlg->m_bMaximizeToggle);
  ClickAt(Centre(dlg->m_rcMaximizeButton));
  EXPECT_TRUE(dlg->m_bMaximizeToggle);
  EXPECT_TRUE(::IsZoomed(Hwnd()));
  ClickAt(Centre(dlg->m_rcMaximizeButton));
  EXPECT_FALSE(dlg->m_bMaximizeToggle);
  EXPECT_FALSE(::IsZoomed(Hwnd()));

  // New project, save, the two web pages and the "Create" button.
  size_t mark = log.size();
  ClickAt(Centre(dlg->m_rcNewButton));
  // The preview stops and the clip bin's loader ends before anything of the old project goes; the
  // panels show the new project.
  EXPECT_EQ(LogFrom(mark), (std::vector<std::string>{"StopPlayback", "ClipBinFinishLoading", "ClearClipBin",
                                                     "RemoveTrackRows", "RebuildRows", "Refresh 0", "Refresh 1",
                                                     "Refresh 2", "Refresh 3", "Refresh 4", "Refresh 5", "Refresh 6"}));
  ClickAt(Centre(dlg->m_rcSaveButton));
  EXPECT_TRUE(fs::exists(std::string(dlg->m_strProjectFile)));
  ASSERT_EQ(app.prompts.size(), 1u);
  dlg->webPages.clear();
  ClickAt(Centre(dlg->m_rcWebButton1));
  ClickAt(Centre(dlg->m_rcWebButton2));
  EXPECT_EQ(dlg->webPages.size(), 2u);
  ClickAt(Centre(dlg->m_rcCreateButton));
  EXPECT_TRUE(Logged("OutputWizard"));
  // A click on no button does nothing.
  mark = log.size();
  ClickAt(CPoint(500, 300));
  EXPECT_EQ(LogFrom(mark).size(), 0u);
  EXPECT_EQ(app.prompts.size(), 1u);

  // Minimise.
  ClickAt(Centre(dlg->m_rcMinimizeButton));
  EXPECT_TRUE(::IsIconic(Hwnd()));
}

TEST_F(MainWindowTest, MainMenuButtonListsTheRecentProjects) {
  Open(1024, 640);
  folder.Write("Proj/lstprj.dat", "/a/one.umproj\r\n/b/two.umproj\r\n");
  {
    usertest::ModalDriver closer("#32768", nullptr, [](HWND menu) {
      if (menu) usertest::Press(VK_ESCAPE);
    });
    ClickAt(Centre(dlg->m_rcMenuButton));
  }
  ASSERT_EQ(dlg->m_arrRecentProjects.GetSize(), 2);
  EXPECT_EQ(std::string(dlg->m_arrRecentProjects[1]), "/b/two.umproj");
  EXPECT_EQ(dlg->m_arrRecentIds[1], 40001u);
  // The help button's menu empties the recent lists.
  {
    usertest::ModalDriver closer("#32768", nullptr, [](HWND menu) {
      if (menu) usertest::Press(VK_ESCAPE);
    });
    ClickAt(Centre(dlg->m_rcHelpButton));
  }
  EXPECT_EQ(dlg->m_arrRecentProjects.GetSize(), 0);
  EXPECT_EQ(dlg->m_arrRecentIds.GetSize(), 0);
}

TEST_F(MainWindowTest, FullScreenNoticeMovesTheFrameEditorBack) {
  Open(1024, 640);
  children->frameEditor.MoveWindow(0, 0, 5, 5);
  EXPECT_EQ(dlg->SendMessage(UM_PLAYWIN_FULLSCREEN, 1, 0), 1);
  CRect editor;
  children->frameEditor.GetWindowRect(&editor);
  children->playWin.ScreenToClient(&editor);
  EXPECT_EQ(editor, dlg->m_rcFrameEditor);
}

// ---- Exit ----

TEST_F(MainWindowTest, ExitOnReleaseOverCloseAskedNoChangesNothing) {
  Open(1024, 640);
  log.clear();  // start-up's new project stops the (idle) preview; only what the exit does counts
  // Pressing on the close button does nothing until the release.
  driver.MouseDown(Hwnd(), Centre(dlg->m_rcCloseButton));
  driver.PumpUntilIdle();
  EXPECT_TRUE(app.prompts.empty());
  app.answers.push_back(IDCANCEL);
  driver.MouseUp(Hwnd(), Centre(dlg->m_rcCloseButton));
  driver.PumpUntilIdle();
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_EQ(app.prompts[0], "Are you sure to exit Corvalt Video Editor?");
  EXPECT_TRUE(::IsWindowVisible(Hwnd()));
  EXPECT_TRUE(fs::exists(folder / "Temp"));
  EXPECT_FALSE(Logged("StopPlayback"));
}

// Exit removes the empty project folders; the work folder is the application's, which removes it at
// the program's end.
TEST_F(MainWindowTest, ExitCleansTheEmptyProjectFolders) {
  Open(1024, 640);
  folder.Write("Temp/work.tmp", "x");
  fs::create_directories(folder / "Proj/empty");
  fs::create_directories(folder / "Proj/withfile");
  folder.Write("Proj/withfile/a.umproj", "x");
  fs::create_directories(folder / "Proj/withfolder/inner");
  const std::string current(dlg->m_strProjectFolder);

  // Pressed elsewhere, released over the close button.
  driver.MouseDown(Hwnd(), CPoint(500, 300));
  driver.MouseUp(Hwnd(), Centre(dlg->m_rcCloseButton));
  driver.PumpUntilIdle();
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_FALSE(::IsWindowVisible(Hwnd()));
  const std::vector<std::string> ordered = {"DestroyFrameEditor", "StopPlayback", "RemoveTrackRows", "DestroyTimeline"};
  auto at = std::search(log.begin(), log.end(), ordered.begin(), ordered.end());
  EXPECT_NE(at, log.end());
  EXPECT_TRUE(fs::exists(folder / "Temp/work.tmp"));
  EXPECT_FALSE(fs::exists(folder / "Proj/empty"));
  EXPECT_FALSE(fs::exists(current));  // the unsaved project's folder was empty
  EXPECT_TRUE(fs::exists(folder / "Proj/withfile/a.umproj"));
  EXPECT_TRUE(fs::exists(folder / "Proj/withfolder/inner"));
  EXPECT_EQ(dlg->m_projManager.projectList.projects.size(), 0u);
}

// A project folder of the editor's own making, for the cases below: what the program wrote into
// it by itself (the clip bin's item list) and what else it holds.
struct ProjectFolderCase {
  const char* what;
  bool saved;             // the project file is there
  const char* otherFile;  // a file of the user's beside it ("" none)
  bool folderStays;
};

const ProjectFolderCase kProjectFolderCases[] = {
    {"never saved, only the clip bin's list", false, "", false},
    {"never saved, a recording beside it", false, "voice.wav", true},
    {"saved", true, "", true},
};

class ExitProjectFolderTest : public MainWindowTest, public ::testing::WithParamInterface<ProjectFolderCase> {};

TEST_P(ExitProjectFolderTest, ExitLeavesNoFolderOfAProjectNeverSavedInto) {
  const ProjectFolderCase& c = GetParam();
  SCOPED_TRACE(c.what);
  Open(1024, 640);
  const std::string current(dlg->m_strProjectFolder), clx(dlg->m_strClxFile);
  ASSERT_TRUE(fs::is_directory(current));
  folder.Write(clx.substr(folder.path().size() + 1), "items");
  // The callouts page writes its list as soon as a callout is edited.
  const std::string callouts = current + "/" + std::string(dlg->m_strProjectName) + ".cot";
  folder.Write(callouts.substr(folder.path().size() + 1), "");
  if (c.saved) dlg->OnCommand(ID_SAVE_PROJECT, 0);
  if (*c.otherFile) folder.Write(current.substr(folder.path().size() + 1) + "/" + c.otherFile, "x");
  app.prompts.clear();
  driver.MouseUp(Hwnd(), Centre(dlg->m_rcCloseButton));
  driver.PumpUntilIdle();
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_EQ(fs::exists(current), c.folderStays);
  if (*c.otherFile) {
    EXPECT_TRUE(fs::exists(current + "/" + c.otherFile));
  }
  // A saved project keeps its lists; an unsaved one's lists are no one's.
  EXPECT_EQ(fs::exists(clx), c.saved);
  EXPECT_EQ(fs::exists(callouts), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitProjectFolderTest, ::testing::ValuesIn(kProjectFolderCases));

TEST_F(MainWindowTest, ANewProjectTakesAwayTheFolderOfTheUnsavedOneBeforeIt) {
  HeldClock clock(kSecond);
  Open(1024, 640);
  // Set-up named the first project twice within the second: one name, no suffix.
  EXPECT_EQ(std::string(dlg->m_strProjectName), kNameOfTheSecond);
  const std::string first(dlg->m_strProjectFolder), firstClx(dlg->m_strClxFile);
  folder.Write(firstClx.substr(folder.path().size() + 1), "items");
  // Within the same second the new project takes the name again, in a folder made anew.
  dlg->OnCommand(ID_NEW_PROJECT, 0);
  EXPECT_EQ(std::string(dlg->m_strProjectFolder), first);
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_FALSE(fs::exists(firstClx)) << "the unsaved project's list was left to the new project";
  // A second later it takes a name of that second, and the unsaved folder goes.
  folder.Write(firstClx.substr(folder.path().size() + 1), "items");
  clock.Hold(kSecond + 1);
  dlg->OnCommand(ID_NEW_PROJECT, 0);
  ASSERT_NE(std::string(dlg->m_strProjectFolder), first);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::is_directory(std::string(dlg->m_strProjectFolder)));

  // A saved project's folder stays when the next one is made, which takes a name of its own within
  // the same second.
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  const std::string saved(dlg->m_strProjectFolder);
  const std::string savedName(dlg->m_strProjectName);
  dlg->OnCommand(ID_NEW_PROJECT, 0);
  EXPECT_EQ(std::string(dlg->m_strProjectName), savedName + "_2");
  EXPECT_TRUE(fs::exists(saved + "/" + savedName + ".umproj"));
}

// Two editors started in the same second (a launcher clicked twice) keep two projects: each makes a
// folder of its own, named after it, and the second takes the next name; their project files and
// clip bin lists lie apart, and each saves its own.
TEST_F(MainWindowTest, TwoMainWindowsMadeInOneSecondKeepTwoProjects) {
  const HeldClock clock(kSecond);
  Open(1024, 640);
  std::vector<std::string> otherLog;
  TestEditorDlg other;
  auto recording = std::make_unique<RecordingChildren>(&otherLog);
  RecordingChildren* otherChildren = recording.get();
  other.SetChildren(std::move(recording));
  ASSERT_TRUE(other.Create(IDD_QOREDITOR_DIALOG, nullptr));
  if (app.m_dlgProgress.GetSafeHwnd()) app.m_dlgProgress.SendMessage(WM_TIMER, TIMER_PROGRESS_REFRESH, 0);
  driver.PumpUntilIdle();

  const TestEditorDlg* editors[] = {dlg.get(), &other};
  RecordingChildren* bins[] = {children, otherChildren};
  const std::string names[] = {kNameOfTheSecond, kNameOfTheSecond + "_2"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the first editor" : "the second editor");
    const TestEditorDlg& e = *editors[i];
    const std::string projectFolder = folder / ("Proj/" + names[i]);
    EXPECT_EQ(std::string(e.m_strProjectName), names[i]);
    EXPECT_EQ(std::string(e.m_projManager.projectName), names[i]);
    EXPECT_EQ(std::string(e.m_strProjectFolder), projectFolder);
    EXPECT_TRUE(fs::is_directory(projectFolder));
    EXPECT_EQ(std::string(e.m_strProjectFile), projectFolder + "/" + names[i] + ".umproj");
    EXPECT_EQ(std::string(e.m_strClxFile), projectFolder + "/" + names[i] + ".clx");
    EXPECT_EQ(std::string(bins[i]->ClipBinItemPath()), std::string(e.m_strClxFile));
    EXPECT_EQ(std::string(bins[i]->ListPath(kMarkerList)), projectFolder + "/" + names[i] + ".mrk");
  }

  // Each clip bin keeps its items; each editor saves its project.
  app.prompts.clear();
  folder.Write(std::string(dlg->m_strClxFile).substr(folder.path().size() + 1), "the first editor's items");
  folder.Write(std::string(other.m_strClxFile).substr(folder.path().size() + 1), "the second editor's items");
  dlg->m_projManager.GetCurrentProject()->videoInfo.width = 800;
  dlg->OnCommand(ID_SAVE_PROJECT, 0);
  other.OnCommand(ID_SAVE_PROJECT, 0);
  EXPECT_EQ(app.prompts, (std::vector<std::string>{"Saved Successfully.", "Saved Successfully."}));
  ASSERT_NE(std::string(dlg->m_strProjectFile), std::string(other.m_strProjectFile));
  EXPECT_TRUE(fs::exists(std::string(dlg->m_strProjectFile)));
  EXPECT_TRUE(fs::exists(std::string(other.m_strProjectFile)));
  EXPECT_EQ(TempFolder::Read(std::string(dlg->m_strClxFile)), "the first editor's items");
  EXPECT_EQ(TempFolder::Read(std::string(other.m_strClxFile)), "the second editor's items");
  // The first editor's project reads back as it saved it, not as the second one's.
  ProjectList read;
  ASSERT_EQ(dlg->m_projManager.ReadWholeProject(dlg->m_strProjectFile, &read), ProjectFileProblem::kNone);
  ASSERT_EQ(read.projects.size(), 1u);
  EXPECT_EQ(read.projects[0].videoInfo.width, 800);
  other.DestroyWindow();
}

// Two editors of one program folder: the Exit of one removes the empty project folders, but not the
// folder of the other's new project, still empty before its first file: the other saves into it.
TEST_F(MainWindowTest, TheExitOfOneMainWindowLeavesTheNewProjectOfAnother) {
  Open(1024, 640);
  std::vector<std::string> otherLog;
  TestEditorDlg other;
  other.SetChildren(std::make_unique<RecordingChildren>(&otherLog));
  ASSERT_TRUE(other.Create(IDD_QOREDITOR_DIALOG, nullptr));
  driver.PumpUntilIdle();
  const std::string theirs(other.m_strProjectFolder);
  ASSERT_TRUE(fs::is_directory(theirs));
  ASSERT_TRUE(fs::is_empty(theirs));
  fs::create_directories(folder / "Proj/empty");

  // The first one's Exit, from its menu (the other window stands over it).
  app.prompts.clear();
  dlg->OnCommand(ID_EXIT, 0);
  driver.PumpUntilIdle();
  ASSERT_EQ(app.prompts.size(), 1u);
  EXPECT_FALSE(::IsWindowVisible(Hwnd()));
  EXPECT_FALSE(fs::exists(folder / "Proj/empty"));
  EXPECT_TRUE(fs::is_directory(theirs)) << "the other editor's new project lost its folder";
  app.prompts.clear();
  other.OnCommand(ID_SAVE_PROJECT, 0);
  EXPECT_EQ(app.prompts, (std::vector<std::string>{"Saved Successfully."}));
  EXPECT_TRUE(fs::exists(std::string(other.m_strProjectFile)));
  other.DestroyWindow();
}

// A folder of the name a new project would take is there already, made by another program (an
// editor started in the same second) with its clip bin's list in it: the project takes the next
// free name, and neither a new project nor Exit touches the other's folder.
TEST_F(MainWindowTest, AProjectFolderOfThatNameMadeByAnotherProgramIsLeftAsItIs) {
  const struct {
    const char* what;
    std::vector<std::string> taken;
    std::string name;
  } cases[] = {
      {"one taken", {kNameOfTheSecond}, kNameOfTheSecond + "_2"},
      {"two taken", {kNameOfTheSecond, kNameOfTheSecond + "_2"}, kNameOfTheSecond + "_3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HeldClock clock(kSecond);
    for (const std::string& name : c.taken) {
      fs::create_directories(folder / ("Proj/" + name));
      folder.Write("Proj/" + name + "/" + name + ".clx", "another's items");
    }
    Open(1024, 640);
    EXPECT_EQ(std::string(dlg->m_strProjectName), c.name);
    EXPECT_EQ(std::string(dlg->m_strProjectFolder), std::string(folder / ("Proj/" + c.name)));
    EXPECT_TRUE(fs::is_directory(std::string(dlg->m_strProjectFolder)));

    dlg->OnCommand(ID_NEW_PROJECT, 0);
    EXPECT_EQ(std::string(dlg->m_strProjectName), c.name);
    app.prompts.clear();
    driver.MouseUp(Hwnd(), Centre(dlg->m_rcCloseButton));
    driver.PumpUntilIdle();
    ASSERT_EQ(app.prompts.size(), 1u);
    EXPECT_FALSE(fs::exists(folder / ("Proj/" + c.name))) << "the editor's own unsaved folder stayed";
    for (const std::string& name : c.taken)
      EXPECT_EQ(TempFolder::Read(folder / ("Proj/" + name + "/" + name + ".clx")), "another's items") << name;

    dlg->DestroyWindow();
    dlg.reset();
    fs::remove_all(folder / "Proj");
    fs::create_directories(folder / "Temp");
  }
}

TEST_F(MainWindowTest, ASessionEndedFromOutsideAsksNothingAndCleansUpAsExit) {
  Open(1024, 640);
  folder.Write("Temp/work.tmp", "x");
  fs::create_directories(folder / "Proj/empty");
  const std::string current(dlg->m_strProjectFolder), clx(dlg->m_strClxFile);
  folder.Write(clx.substr(folder.path().size() + 1), "items");
  // The main window's loop unwound and took the window with it.
  dlg->DestroyWindow();
  app.prompts.clear();
  dlg->EndSession();
  EXPECT_TRUE(app.prompts.empty());
  EXPECT_TRUE(fs::exists(folder / "Temp/work.tmp"));
  EXPECT_FALSE(fs::exists(folder / "Proj/empty"));
  EXPECT_FALSE(fs::exists(current));
  EXPECT_EQ(dlg->m_projManager.projectList.projects.size(), 0u);
}

// ---- Loader pump ----

TEST_F(MainWindowTest, PumpLeavesPrivateMessagesQueuedUntilLoaded) {
  Construct();
  HWND target = usertest::MakeTop(RECT{0, 0, 50, 50});
  ::PostMessage(target, WM_USER + 7, 0, 0);
  ::PostMessage(target, WM_COMMAND, 99, 0);
  g_progressPercent = 100;  // loading has finished before the first test
  dlg->PumpMessagesUntilLoaded();
  // One message below WM_USER was handled in the one round; the private one still waits.
  EXPECT_EQ(usertest::Recorder::Get().Records(target, WM_COMMAND).size(), 1u);
  EXPECT_TRUE(usertest::Recorder::Get().Records(target, WM_USER + 7).empty());
  MSG msg;
  EXPECT_TRUE(::PeekMessage(&msg, target, WM_USER + 7, WM_USER + 7, PM_REMOVE));
}

TEST_F(MainWindowTest, LoaderThreadRaisesTheProgressToTheEnd) {
  ShipPresets();
  Construct();
  g_progressPercent = 5;
  EXPECT_EQ(CQorEditorDlg::LoaderThreadProc(dlg.get()), 1u);
  EXPECT_EQ(g_progressPercent.load(), 100);
  EXPECT_GT(dlg->m_projManager.tableBColumns[1].GetSize(), 0);
}

}  // namespace
