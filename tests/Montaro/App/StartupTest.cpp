// Start-up of the editor's application object, headless: settings and language, the one-time
// language dialog, the paths, the skin pictures, the progress window before the main window, a
// clean end; and the message boxes that every part of the program shows through it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "EditorTestApp.h"
#include "Montaro/Skin/LangSelDlg.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/HulTimeline/PlaybackHooks.h"
#include "ReUse/WorkFolder.h"
#include "TempFolder.h"
#include "platform/res/Resources.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace {

using usertest::ClickAt;
using usertest::ModalDriver;

class StartupTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  std::string settings = folder / "LogConfig.dat";

  // A language module whose product title names its code.
  void WriteLanguage(const std::string& code) {
    std::filesystem::create_directories(folder / "Lang");
    folder.Write("Lang/" + code + ".dat", "STRINGTABLE\nBEGIN\n    215 \"Title " + code + "\"\nEND\n");
  }
  int Setting(const char* key) { return CFileDataManager::ReadIniInt(settings.c_str(), "LogConfig", key); }
  void Set(const char* key, int value) { CFileDataManager::WriteIniInt(settings.c_str(), "LogConfig", key, value); }

  // Runs the program's entry as the editor does; the main window step sees `check`.
  int Run(EditorTestApp& app, std::function<void()> check = {}) {
    app.onMainWindow = std::move(check);
    char name[] = "montaro";
    char* argv[] = {name, nullptr};
    return AfxWinMain(1, argv);
  }
};

TEST_F(StartupTest, WithoutSettingsTheEditorStartsInEnglishAndPreparesEverythingBeforeTheMainWindow) {
  EditorTestApp app(folder.path());
  bool checked = false;
  EXPECT_EQ(Run(app,
                [&] {
                  checked = true;
                  EXPECT_EQ(std::string(app.m_strAppPath), folder.path());
                  EXPECT_EQ(std::filesystem::path(std::string(app.m_strTempPath)).parent_path(), folder / "Temp");
                  EXPECT_TRUE(std::filesystem::is_directory(std::string(app.m_strTempPath)));
                  EXPECT_EQ(std::string(app.m_strGlobalConfigPath), folder / "globalconfig.dat");
                  EXPECT_EQ(std::string(app.m_strProdConfigPath), folder / "prodconfig.dat");
                  EXPECT_EQ(std::string(app.m_strProductTitle), "Corvalt Video Editor");
                  EXPECT_EQ(app.m_nLangSel, 0);
                  EXPECT_EQ(std::string(app.m_strLangCode), "eng");
                  EXPECT_EQ(app.m_hLangModule, nullptr);  // no module file: the built-in resources stay
                  // The progress window shows the start.
                  ASSERT_NE(app.m_dlgProgress.GetSafeHwnd(), nullptr);
                  EXPECT_TRUE(::IsWindowVisible(app.m_dlgProgress.GetSafeHwnd()));
                  EXPECT_EQ(::GetParent(app.m_dlgProgress.GetSafeHwnd()), nullptr);
                  EXPECT_EQ(std::string(app.m_dlgProgress.m_strStatus), "Initializing  ...");
                  EXPECT_EQ(std::string(app.m_dlgProgress.m_strPercent), "5%");
                  // The playback engine has its renderers.
                  const PlaybackHooks& hooks = GetPlaybackHooks();
                  EXPECT_TRUE(hooks.adjustFrameColors && hooks.applyEffect && hooks.compositeClipFrame &&
                              hooks.viewMotion && hooks.pathPosition && hooks.interpolateKeyframe &&
                              hooks.drawShapePaths && hooks.renderTransition);
                  // ... and the quiz page it opens at a quiz item.
                  EXPECT_TRUE(hooks.showSurvey && hooks.hideSurvey && hooks.moveSurvey);
                }),
            0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(app.mainWindows, 1);
  EXPECT_FALSE(std::filesystem::exists(settings));  // nothing is written without the dialog
  EXPECT_EQ(app.m_hLangModule, nullptr);
  app.m_dlgProgress.DestroyWindow();
}

// Each running editor works in a folder of its own under the program folder's "Temp", which the
// process-wide helpers name too: its start removes what ended programs left there and leaves a
// running program's folder alone, and its end removes its own folder and nothing else.
TEST_F(StartupTest, TheEditorWorksInAWorkFolderOfItsOwnAndRemovesOnlyThatAtItsEnd) {
  namespace fs = std::filesystem;
  CWorkFolder running;
  ASSERT_TRUE(running.Make(folder.path().c_str()));
  const std::string theirs = std::string(running.Path()) + "/theirs.tmp";
  std::ofstream(theirs) << "theirs";
  fs::create_directories(folder / "Temp/999999-1");
  folder.Write("Temp/999999-1/left.tmp", "left by a crash");
  folder.Write("Temp/tmpvfrm.jpg", "left by a crash");
  EditorTestApp app(folder.path());
  std::string own;
  Run(app, [&] {
    own = app.m_strTempPath;
    EXPECT_EQ(fs::path(own).parent_path(), folder / "Temp");
    EXPECT_NE(own, std::string(running.Path()));
    EXPECT_TRUE(fs::is_directory(own));
    EXPECT_EQ(std::string(CWorkFolder::Current()), own);
    EXPECT_FALSE(fs::exists(folder / "Temp/999999-1"));
    EXPECT_FALSE(fs::exists(folder / "Temp/tmpvfrm.jpg"));
    EXPECT_EQ(TempFolder::Read(theirs), "theirs");
  });
  app.m_dlgProgress.DestroyWindow();
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(TempFolder::Read(theirs), "theirs");
  EXPECT_EQ(std::string(CWorkFolder::Current()), std::string(running.Path()));
}

TEST_F(StartupTest, TheSkinPicturesAreLoadedAtTheirSizes) {
  EditorTestApp app(folder.path());
  app.LoadSkinImages();
  struct Case {
    Gdiplus::Image* image;
    UINT cx, cy;
  } cases[] = {{app.m_pImgTreeExpand, 20, 20},   {app.m_pImgTreeCollapse, 20, 20},  {app.m_pImgItemIcons[0], 16, 16},
               {app.m_pImgItemIcons[1], 16, 16}, {app.m_pImgItemIcons[2], 16, 16},  {app.m_pImgCaptionIcon, 32, 32},
               {app.m_pImgMenuButton, 20, 20},   {app.m_pImgMenuButtonHot, 20, 20}, {app.m_pImgTrackVideo, 20, 20},
               {app.m_pImgTrackAudio, 20, 20},   {app.m_pImgTrackText, 20, 20},     {app.m_pImgTrackCursor, 20, 20},
               {app.m_pImgTrackCallout, 20, 20}, {app.m_pImgTrackSurvey, 20, 20},   {app.m_pImgRotateHandle, 20, 20},
               {app.m_pImgMagnifier, 24, 24}};
  int index = 0;
  for (const Case& c : cases) {
    ASSERT_NE(c.image, nullptr) << index;
    EXPECT_EQ(c.image->GetWidth(), c.cx) << index;
    EXPECT_EQ(c.image->GetHeight(), c.cy) << index;
    ++index;
  }
  EXPECT_EQ(app.m_nItemIcons, 3);
  EXPECT_EQ(app.m_pImgItemIcons[3], nullptr);
}

TEST_F(StartupTest, TheLanguageDialogIsShownOnceAndItsChoiceLoadsThatModule) {
  struct Case {
    int index;
    const char* code;
  } cases[] = {{7, "cht"}, {6, "chs"}};
  for (const Case& c : cases) {
    WriteLanguage(c.code);
    Set("LangSel", 0);
    Set("ShowLangSel", 1);
    {
      EditorTestApp app(folder.path());
      std::atomic<int> offered{-1};
      ModalDriver drive("#32770", nullptr, [&](HWND h) {
        ASSERT_NE(h, nullptr);
        offered = static_cast<int>(::SendDlgItemMessage(h, IDC_LANGUAGE, CB_GETCURSEL, 0, 0));
        ::SendDlgItemMessage(h, IDC_LANGUAGE, CB_SETCURSEL, c.index, 0);
        CRect ok;
        ::GetWindowRect(::GetDlgItem(h, IDOK), &ok);
        ::MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&ok), 2);
        ClickAt(h, ok.CenterPoint());
      });
      Run(app, [&] {
        EXPECT_EQ(app.m_nLangSel, c.index);
        EXPECT_EQ(std::string(app.m_strLangCode), c.code);
        EXPECT_NE(app.m_hLangModule, nullptr);
        EXPECT_EQ(AfxGetResourceHandle(), app.m_hLangModule);
        EXPECT_EQ(std::string(app.m_strProductTitle), std::string("Title ") + c.code);
      });
      EXPECT_EQ(offered, 0);
      app.m_dlgProgress.DestroyWindow();
      // The module is given back at the end and the built-in resources are current again.
      EXPECT_EQ(app.m_hLangModule, nullptr);
      EXPECT_EQ(AfxGetResourceHandle(), res::BuiltinModule());
    }
    EXPECT_EQ(Setting("LangSel"), c.index) << c.code;
    EXPECT_EQ(Setting("ShowLangSel"), 0) << c.code;
    // The next start asks nothing and keeps the language.
    EditorTestApp again(folder.path());
    Run(again, [&] { EXPECT_EQ(std::string(again.m_strLangCode), c.code); });
    EXPECT_EQ(again.mainWindows, 1);
    again.m_dlgProgress.DestroyWindow();
  }
}

TEST_F(StartupTest, AnyOtherShowValueShowsNoDialogAndCopiesNoLanguageData) {
  WriteLanguage("ger");
  std::filesystem::create_directories(folder / "lang01");
  folder.Write("lang01/ger.dat", "translated functions");
  Set("LangSel", 2);
  Set("ShowLangSel", 2);
  EditorTestApp app(folder.path());
  Run(app, [&] {
    EXPECT_EQ(std::string(app.m_strLangCode), "ger");
    EXPECT_EQ(std::string(app.m_strProductTitle), "Title ger");
  });
  app.m_dlgProgress.DestroyWindow();
  EXPECT_FALSE(std::filesystem::exists(folder / "datamanfunc.dat"));
  EXPECT_EQ(Setting("ShowLangSel"), 2);
}

TEST_F(StartupTest, MessageBoxesBecomeTipBoxesWithTheirOwnButtons) {
  EditorTestApp app(folder.path());
  struct Case {
    UINT type;
    int tipAnswer;
    BOOL twoButtons;
    const char* ok;
    const char* cancel;
    int result;
  } cases[] = {
      {MB_OK, IDOK, FALSE, "Ok", "Cancel", IDOK},
      {MB_OKCANCEL, IDCANCEL, TRUE, "Ok", "Cancel", IDCANCEL},
      {MB_YESNO, IDOK, TRUE, "Yes", "No", IDYES},
      {MB_YESNO, IDCANCEL, TRUE, "Yes", "No", IDNO},
      // With an icon flag only the plain Ok box is offered, and its answer passes unchanged.
      {MB_YESNO | MB_ICONQUESTION, IDOK, FALSE, "Ok", "Cancel", IDOK},
      {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL, FALSE, "Ok", "Cancel", IDCANCEL},
  };
  for (const Case& c : cases) {
    app.tipAnswer = c.tipAnswer;
    EXPECT_EQ(AfxMessageBox("Line one\nline two", c.type), c.result) << c.type;
    ASSERT_FALSE(app.tipBoxes.empty());
    const TipBoxContent& box = *app.tipBoxes.back();
    ASSERT_EQ(box.lines.GetSize(), 1);
    EXPECT_EQ(std::string(box.lines[0]), "Line one\nline two");  // one line, breaks kept
    EXPECT_TRUE(box.keepWidth);
    EXPECT_EQ(box.twoButtons, c.twoButtons) << c.type;
    EXPECT_EQ(std::string(box.ok), c.ok) << c.type;
    if (c.twoButtons) {
      EXPECT_EQ(std::string(box.cancel), c.cancel) << c.type;
    }
  }
}

}  // namespace
