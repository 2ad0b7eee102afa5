// The media library as page 1 of the real task panel host: made with the host, handed the host's
// inputs and the library file of the program folder, and reached by the clip bin's broadcast.
#include <gtest/gtest.h>

#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/MediaLib.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace {

class MediaLibPageTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  CQorProjManager proj;
  MediaTransferRecord transfer;
  HWND frame = nullptr;

  void SetUp() override {
    usertest::UserTest::SetUp();
    proj.SetMessageSender([](HWND h, UINT m, WPARAM w, LPARAM l) { return ::SendMessage(h, m, w, l); });
    theTestApp.m_strAppPath = folder.path().c_str();
    frame = usertest::MakeTop(RECT{10, 10, 330, 530});
  }
  void TearDown() override {
    delete[] transfer.path;
    usertest::UserTest::TearDown();
  }
};

TEST_F(MediaLibPageTest, TheHostMakesTheLibraryAtOnceWithItsInputs) {
  CDataManDlg host;
  host.m_strAppPath = folder.path().c_str();
  host.m_strTempPath = (folder / "Temp").c_str();
  host.m_pProjManager = &proj;
  host.m_pTransfer = &transfer;
  ASSERT_TRUE(host.Create(IDD_DATAMAN, CWnd::FromHandle(frame)));
  host.MoveWindow(0, 0, 300, 500, TRUE);
  host.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CMediaLib* library = host.m_pPanels->m_dlgMediaLib.get();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(host.m_pPages[1], library);
  ASSERT_NE(library->m_hWnd, nullptr);  // before the page is first shown
  EXPECT_FALSE(library->IsWindowVisible());
  EXPECT_EQ(std::string(library->m_strLibraryFile), folder / "Medias.mlb");
  EXPECT_EQ(library->m_pProjManager, &proj);
  EXPECT_EQ(library->m_pTransfer, &transfer);
  EXPECT_EQ(std::string(library->m_strAppFolder), folder.path());
  EXPECT_EQ(std::string(library->m_strTempFolder), folder / "Temp");

  // A file handed over by the clip bin lands in the selected folder and in the library file.
  library->OnNewFolder();
  library->Tree().SelectItem(library->m_arrTreeItems[0]);
  const std::string media = folder.Write("tone.wav", "0123456789");
  SetTransferPath(&transfer, 0, media.c_str());
  proj.NotifyAddToMediaLibrary();
  EXPECT_EQ(transfer.path, nullptr);
  ASSERT_EQ(proj.mediaLibItems.size(), 2u);
  EXPECT_EQ(std::string(PanelText(proj.mediaLibItems[1]->path, 260)), media);
  EXPECT_EQ(TempFolder::Read(folder / "Medias.mlb").size(), 2 * MediaLibItem::kSize);

  host.ShowPage(1, FALSE);
  EXPECT_TRUE(library->IsWindowVisible());
  host.DestroyWindow();
}

}  // namespace
