// The quiz page: its page buttons and their limits, the answers kept per question, wrapping of
// long question texts, Escape against "Commit anwser", and a page opened and served by another
// thread as the playback engine's compose thread does.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Montaro/Play/PlaySurveyDlg.h"
#include "Montaro/Play/SurveyPages.h"
#include "PlayTestSupport.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

namespace {

using playtest::PlayWindowTest;

SurveyBlock Text(const std::string& s) { return SurveyBlock(s.begin(), s.end()); }

SurveyQuestion Question(const std::string& text, int8_t kind, std::initializer_list<const char*> answers) {
  SurveyQuestion q;
  q.text = Text(text);
  q.setAnswerKind(kind);
  for (const char* a : answers) {
    SurveyAnswer answer;
    answer.text = Text(a);
    q.answers.push_back(answer);
  }
  return q;
}

// A quiz of a single-choice, a multiple-choice and a free-text question.
SurveyRecord Quiz() {
  SurveyRecord s;
  s.start = 2000;
  s.content = std::make_shared<SurveyContent>();
  s.content->name = Text("Chapter quiz");
  s.content->questions.push_back(Question("Which colour is the sky?", 0, {"Green", "Blue", "Red"}));
  s.content->questions.push_back(Question("Which are even?", 1, {"2", "3", "4"}));
  s.content->questions.push_back(Question("Say something", 2, {""}));
  return s;
}

class SurveyPage : public PlayWindowTest {
 protected:
  void TearDown() override {
    if (page.m_hWnd) page.DestroyWindow();
    PlayWindowTest::TearDown();
  }
  void Open() {
    ASSERT_TRUE(page.Create(IDD_PLAYSURVEY));
    page.ShowWindow(SW_SHOW);
    page.ShowSurvey(&survey);
    driver.PumpUntilIdle();
  }
  void PressPageButton(int i) {
    const CPoint c = page.m_rcPageButtons[i].CenterPoint();
    driver.Click(page.m_hWnd, POINT{c.x, c.y});
    driver.PumpUntilIdle();
  }
  CButton* Answer(int i) { return static_cast<CButton*>(page.m_arrControls[i].control); }
  void ClickAnswer(int i) {
    CRect r;
    Answer(i)->GetWindowRect(&r);
    page.ScreenToClient(&r);
    driver.Click(page.m_hWnd, POINT{r.left + 4, r.CenterPoint().y});
    driver.PumpUntilIdle();
  }

  SurveyRecord survey = Quiz();
  CPlaySurveyDlg page;
};

TEST_F(SurveyPage, PageButtonsStayWithinTheQuestionsAndAnswersAreKept) {
  Open();
  ASSERT_EQ(page.m_nQuestion, 0);
  ASSERT_EQ(page.m_arrControls.GetSize(), 3);
  EXPECT_EQ(page.m_arrControls[0].id, IDC_SURVEY_ANSWER_FIRST);
  EXPECT_EQ(std::string(page.m_arrPageButtonText[2]), "Commit anwser");
  // A fresh block holds mark 0: the first answer starts chosen.
  EXPECT_EQ(Answer(0)->GetCheck(), BST_CHECKED);
  ClickAnswer(1);
  EXPECT_EQ(Answer(1)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(Answer(0)->GetCheck(), BST_UNCHECKED);
  EXPECT_TRUE(user::TestDriver::SavePng(page.m_hWnd, false, playtest::PicturePath("quiz")));
  PressPageButton(0);  // "Prev question" on the first stays there
  EXPECT_EQ(page.m_nQuestion, 0);
  EXPECT_EQ(Answer(1)->GetCheck(), BST_CHECKED);
  PressPageButton(1);
  ASSERT_EQ(page.m_nQuestion, 1);
  ClickAnswer(0);
  ClickAnswer(2);
  PressPageButton(1);
  ASSERT_EQ(page.m_nQuestion, 2);
  page.m_arrControls[0].control->SetWindowText("Blue skies");
  PressPageButton(1);  // "Next question" on the last stays there
  EXPECT_EQ(page.m_nQuestion, 2);
  CString typed;
  page.m_arrControls[0].control->GetWindowText(typed);
  EXPECT_EQ(std::string(typed), "Blue skies");
  PressPageButton(0);
  PressPageButton(0);
  ASSERT_EQ(page.m_nQuestion, 0);
  EXPECT_EQ(Answer(1)->GetCheck(), BST_CHECKED);
  PressPageButton(1);
  EXPECT_EQ(Answer(0)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(Answer(1)->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(Answer(2)->GetCheck(), BST_CHECKED);

  // The answers live in the record's questions.
  const auto& q = survey.content->questions;
  ASSERT_EQ(q[0].results.size(), 3u);
  EXPECT_EQ(q[0].results[0].mark, 1);
  ASSERT_EQ(q[1].results.size(), 3u);
  EXPECT_EQ(q[1].results[0].mark, 1);
  EXPECT_EQ(q[1].results[1].mark, 0);
  EXPECT_EQ(q[1].results[2].mark, 1);
  ASSERT_EQ(q[2].results.size(), 1u);
  EXPECT_EQ(q[2].results[0].mark, 0xFF);
  EXPECT_EQ(q[2].results[0].text, "Blue skies");
  EXPECT_EQ(q[2].results[0].textLength, 10);
}

// The page resumes the play only through the resume it was given with the item, and only on
// "Commit anwser"; a page given none resumes nothing.
TEST_F(SurveyPage, EscapeOrCloseLeavesThePlayPausedAndCommitResumesIt) {
  Open();
  int resumed = 0;
  page.m_resume = [&resumed] { ++resumed; };
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wParam;
  } cases[] = {{"Escape", WM_COMMAND, IDCANCEL}, {"close box", WM_CLOSE, 0}, {"Enter", WM_COMMAND, IDOK}};
  for (const Case& c : cases) {
    page.ShowWindow(SW_SHOW);
    page.SendMessage(c.msg, c.wParam, 0);
    driver.PumpUntilIdle();
    EXPECT_FALSE(page.IsWindowVisible()) << c.name;
    EXPECT_EQ(resumed, 0) << c.name;
  }
  page.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  PressPageButton(2);
  EXPECT_FALSE(page.IsWindowVisible());
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(page.m_nCommits.load(), 1);
  page.m_resume = nullptr;
  page.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  PressPageButton(2);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(page.m_nCommits.load(), 2);
}

TEST_F(SurveyPage, ARecordWithoutQuestionsShowsNoPageAndTheIndexSurvivesANewItem) {
  Open();
  PressPageButton(1);
  ASSERT_EQ(page.m_nQuestion, 1);
  SurveyRecord next = Quiz();
  page.ShowSurvey(&next);
  EXPECT_EQ(page.m_nQuestion, 1);  // within the new item's questions
  next.content->questions.resize(1);
  page.ShowSurvey(&next);
  EXPECT_EQ(page.m_nQuestion, 0);
  SurveyRecord empty;
  empty.content = std::make_shared<SurveyContent>();
  page.ShowSurvey(&empty);
  EXPECT_EQ(page.m_arrControls.GetSize(), 0);
  EXPECT_EQ(page.CurrentQuestion(), nullptr);
}

TEST(SurveyWrap, LongLinesAreCutIntoPartsWithoutLosingOrSplittingCharacters) {
  struct Case {
    std::string line;
    int average, width;
    int parts;
  } cases[] = {
      {std::string(200, 'q'), 6, 300, 4},
      {"short", 6, 300, 1},
      {std::string(60, 'a') + "\xE4\xB8\xAD\xE6\x96\x87" + std::string(60, 'b'), 5, 100, 6},
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE5\xB9\x95\xE6\xB5\x8B\xE8\xAF\x95", 8, 30, 4},
  };
  for (const Case& c : cases) {
    CStringArray parts;
    CPlaySurveyDlg::SplitLineParts(CString(c.line.c_str()), c.average, c.width, &parts);
    EXPECT_EQ(parts.GetSize(), c.parts) << c.line;
    std::string joined;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
      const std::string part = parts[i].GetString();
      // Every part is whole UTF-8: it never starts with a continuation byte.
      if (!part.empty()) {
        EXPECT_NE(static_cast<unsigned char>(part[0]) & 0xC0, 0x80) << c.line;
      }
      joined += part;
    }
    EXPECT_EQ(joined, c.line);
  }
}

TEST_F(SurveyPage, ALongQuestionWrapsIntoSeveralLinesBelowTheTitle) {
  survey.content->questions[0].text = Text(std::string(200, 'w') + "\r\n\r\nlast line");
  ASSERT_TRUE(page.Create(IDD_PLAYSURVEY));
  page.MoveWindow(0, 0, 300, 400, TRUE);
  page.ShowWindow(SW_SHOW);
  page.ShowSurvey(&survey);
  driver.PumpUntilIdle();
  const int h = page.LineHeight();
  // The answers follow the question's lines: more than three lines of text above the first.
  CRect first;
  page.m_arrControls[0].control->GetWindowRect(&first);
  page.ScreenToClient(&first);
  EXPECT_GT(first.top, page.m_nMargin + h + 10 + 4 * (h + 10));
  EXPECT_EQ(first.left, page.m_rcContent.left);
  EXPECT_EQ(first.Height(), h);
}

TEST_F(SurveyPage, APageOpenedByAnotherThreadIsServedThereUntilItIsCommitted) {
  std::atomic<bool> shown{false};
  std::atomic<bool> finished{false};
  g_stopPlayback = 0;
  // The page's parent is the play window, a window of this thread; the rectangle is in its client
  // coordinates.
  HWND target = usertest::MakeTop(RECT{60, 40, 900, 800});
  std::thread compose([&] {
    // What the engine's compose thread does at a quiz item.
    g_pausePlayback = 1;
    ShowSurveyPage(target, RECT{40, 60, 640, 560}, survey, [] { g_pausePlayback = 0; });
    shown = true;
    while (g_pausePlayback && !g_stopPlayback) {
      MSG msg;
      if (::PeekMessage(&msg, nullptr, 0, 0x3FF, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
      ::Sleep(5);
    }
    finished = true;
  });
  if (!playtest::PumpUntil([&] { return shown.load(); })) g_stopPlayback = 1;
  HWND pageWnd = ::FindWindow(nullptr, "Survey/Quiz");
  if (!pageWnd) g_stopPlayback = 1;
  if (g_stopPlayback) {
    compose.join();
    g_stopPlayback = 0;
    FAIL() << "the page did not open";
  }
  EXPECT_TRUE(::IsWindowVisible(pageWnd));
  CRect r;
  ::GetWindowRect(pageWnd, &r);
  EXPECT_EQ(r, CRect(100, 100, 700, 600));  // over the rectangle, in screen coordinates
  // "Commit anwser" as the viewer clicks it; the page's own thread handles the click.
  // Its page buttons stand where every page places them at set-up, from the template's size.
  ASSERT_TRUE(page.Create(IDD_PLAYSURVEY));
  const CPoint c = page.m_rcPageButtons[2].CenterPoint();
  page.DestroyWindow();
  driver.Click(pageWnd, POINT{c.x, c.y});
  const bool committed = playtest::PumpUntil([&] { return finished.load(); });
  if (!committed) g_stopPlayback = 1;
  compose.join();
  g_stopPlayback = 0;
  ASSERT_TRUE(committed);
  EXPECT_EQ(g_pausePlayback.load(), 0);
  // The page went with its thread.
  EXPECT_FALSE(::IsWindow(pageWnd));
}

TEST_F(SurveyPage, TheStillPreviewHidesThePagesOfItsThreadAndDisablesTheirControls) {
  HWND parent = usertest::MakeTop(RECT{0, 0, 600, 500});
  ShowSurveyPage(parent, RECT{10, 10, 400, 300}, survey);
  CPlaySurveyDlg* shown = FindSurveyPage(parent);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->IsWindowVisible());
  ASSERT_GT(shown->m_arrControls.GetSize(), 0);
  HideSurveyPages();
  EXPECT_FALSE(shown->IsWindowVisible());
  EXPECT_FALSE(shown->m_arrControls[0].control->IsWindowEnabled());
  ShowSurveyPage(parent, RECT{10, 10, 400, 300}, survey);
  EXPECT_EQ(FindSurveyPage(parent), shown);  // one page per parent, made once
  EXPECT_TRUE(shown->m_arrControls[0].control->IsWindowEnabled());
  HideSurveyPages();
}

}  // namespace
