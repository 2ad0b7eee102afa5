// The surveys panel as a member of the task panel host: built with the host, given the project
// manager before any window exists, and shown by no page number.
#include <gtest/gtest.h>

#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Survey/SurveyDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace {

class SurveyPanelHostTest : public usertest::UserTest {};

TEST_F(SurveyPanelHostTest, TheHostHoldsTheSurveysPanelButNoPageShowsIt) {
  TempFolder folder;
  theTestApp.m_strAppPath = folder.path().c_str();
  CQorProjManager proj;
  HWND frame = usertest::MakeTop(RECT{10, 10, 330, 530});
  CDataManDlg host;
  ASSERT_NE(host.m_pPanels, nullptr);
  ASSERT_NE(host.m_pPanels->m_dlgSurvey, nullptr);
  CSurveyDlg& surveys = *host.m_pPanels->m_dlgSurvey;
  EXPECT_EQ(surveys.m_pProjManager, nullptr);
  host.m_strAppPath = folder.path().c_str();
  host.m_pProjManager = &proj;
  ASSERT_TRUE(host.Create(IDD_DATAMAN, CWnd::FromHandle(frame)));
  driver.PumpUntilIdle();
  EXPECT_EQ(surveys.m_pProjManager, &proj);
  EXPECT_EQ(surveys.m_bRefresh, 1);
  for (int page : {7, 8, 9, 10}) host.ShowPage(page, TRUE);
  for (int page = 0; page < CDataManDlg::kPages; ++page) EXPECT_NE(host.m_pPages[page], &surveys) << page;
  EXPECT_EQ(surveys.GetSafeHwnd(), nullptr);
  host.DestroyWindow();
}

}  // namespace
