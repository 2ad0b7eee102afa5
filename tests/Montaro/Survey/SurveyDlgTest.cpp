// The surveys and quizzes panel and its dialogs, driven through the headless test driver on a
// project made in the test: adding surveys and quizzes in time order, questions and answers through
// the question dialog, editing, deleting and reordering, the survey file written after each change
// and read back, and records or files that are damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AnnotationTestSupport.h"
#include "Montaro/Survey/SurveyBlocks.h"
#include "Montaro/Survey/SurveyDlg.h"
#include "Montaro/Survey/SurveyItemInfoDlg.h"
#include "Montaro/Survey/Survey_AnwserItemInfoDlg.h"
#include "Montaro/Survey/Survey_AnwserTypeDlg.h"
#include "Montaro/Survey/Survey_QuizSettings.h"
#include "Montaro/Survey/Survey_SurveySettingsDlg.h"
#include "ReUse/HulTimeline/QorModelServices.h"

using usertest::ModalDriver;

namespace {

// Waits (up to 5 s) for a shown dialog that has the control, with the focus inside it.
HWND WaitDialogWith(int controlId) {
  HWND found = nullptr;
  usertest::WaitUntil(
      [&] {
        for (HWND h = FindWindowEx(nullptr, nullptr, "#32770", nullptr); h;
             h = FindWindowEx(nullptr, h, "#32770", nullptr)) {
          if (!IsWindowVisible(h) || !GetDlgItem(h, controlId)) continue;
          HWND f = GetFocus();
          if (f && (f == h || IsChild(h, f))) {
            found = h;
            return true;
          }
        }
        return false;
      },
      std::chrono::seconds(5));
  return found;
}

// Waits until the dialog's thread has handled the input played so far.
void Settle(HWND h) {
  user::TestDriver().PumpUntilIdle();
  ::SendMessage(h, WM_NULL, 0, 0);
}

// Presses a dialog's button and waits until the press was handled.
void Press(HWND h, int button) {
  ClickControl(h, button);
  Settle(h);
}

// Presses a dialog's button and waits until the dialog is gone.
void Close(HWND h, int button) {
  ClickControl(h, button);
  EXPECT_TRUE(ModalDriver::WaitGone(h));
}

bool Enabled(HWND h, int id) { return IsWindowEnabled(GetDlgItem(h, id)) != FALSE; }

std::string Text(const SurveyBlock& b) { return std::string(b.begin(), b.end()); }

class SurveyDlgTest : public AnnotationTest {
 protected:
  QorModelServices services;
  CSurveyDlg panel;
  std::string path;

  void SetUp() override {
    AnnotationTest::SetUp();
    manager.SetServices(&services);
    path = (folder / "project.sqz").c_str();
    manager.surveyDataPath = path.c_str();
    panel.m_pProjManager = &manager;
    panel.m_strSurveyFile = manager.surveyDataPath;
    ShowPage(panel, IDD_SURVEY);
  }
  void TearDown() override {
    if (panel.GetSafeHwnd()) panel.DestroyWindow();
    AnnotationTest::TearDown();
  }
  CNewTreeListCtrl& tree() { return panel.m_tree.m_tree; }
  void Command(UINT id) {
    panel.SendMessage(WM_COMMAND, id, 0);
    driver.PumpUntilIdle();
  }
  // Adds a survey (kind 0) or a quiz (kind 1) at the position through the type and settings dialogs.
  void Add(int kind, int64_t position, const char* name, int typeButton = IDC_TYPE_SELECTION,
           const char* feedback = nullptr) {
    manager.position = position;
    ModalDriver drive("#32770", nullptr, [&](HWND) {
      HWND type = WaitDialogWith(IDC_TYPE_SIMPLE);
      ASSERT_NE(type, nullptr);
      ClickControl(type, typeButton);
      Close(type, IDOK);
      HWND settings = WaitDialogWith(kind == 1 ? IDC_QUIZ_NAME : IDC_SURVEY_NAME);
      ASSERT_NE(settings, nullptr);
      SetText(settings, kind == 1 ? IDC_QUIZ_NAME : IDC_SURVEY_NAME, name);
      if (feedback) {
        ClickControl(settings, kind == 1 ? IDC_QUIZ_SHOW_FEEDBACK : IDC_SURVEY_SHOW_FEEDBACK);
        SetText(settings, kind == 1 ? IDC_QUIZ_FEEDBACK : IDC_SURVEY_FEEDBACK, feedback);
      }
      Close(settings, IDOK);
    });
    Command(kind == 1 ? 33155 : 33154);
  }
  std::vector<std::string> Rows(HTREEITEM parent, int column = 0) {
    std::vector<std::string> out;
    for (HTREEITEM h = tree().GetChildItem(parent); h; h = tree().GetNextSiblingItem(h))
      out.push_back(tree().GetItemText(h, column).str());
    return out;
  }
  void Select(int record, int question = -1) {
    tree().SelectItem(question < 0 ? panel.RecordRow(record) : panel.QuestionRow(record, question));
  }
  // The list as the survey file holds it now.
  CArray<SurveyRecord> Stored() {
    CArray<SurveyRecord> list;
    services.LoadSurveyData(path.c_str(), &list, 0);
    return list;
  }
  static std::vector<std::string> Names(const CArray<SurveyRecord>& list) {
    std::vector<std::string> out;
    for (const SurveyRecord& r : list) out.push_back(r.content ? Text(r.content->name) : "");
    return out;
  }
  // A record with questions of the given texts, each with the answers "a" and "b".
  static SurveyRecord MakeRecord(int64_t start, const char* name, std::vector<const char*> questions, int8_t type = 0) {
    SurveyRecord r;
    r.start = start;
    r.setQuestionType(type);
    r.content = std::make_shared<SurveyContent>();
    r.content->name = TextBlock(name);
    for (const char* q : questions) {
      SurveyQuestion question;
      question.text = TextBlock(q);
      for (const char* a : {"a", "b"}) {
        SurveyAnswer answer;
        answer.text = TextBlock(a);
        question.answers.push_back(answer);
      }
      r.content->questions.push_back(question);
    }
    return r;
  }
  void Refill() {
    panel.m_bRefresh = 1;
    panel.ShowWindow(SW_HIDE);
    panel.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
};

TEST_F(SurveyDlgTest, AddingSurveysAndQuizzesKeepsTimeOrderAndWritesTheFile) {
  Add(0, 5000, "Later survey", IDC_TYPE_SIMPLE, "Thanks");
  Add(1, 1000, "Earlier's quiz");  // an apostrophe stays in its column
  EXPECT_EQ(Rows(TVI_ROOT), (std::vector<std::string>{"Earlier's quiz", "Later survey"}));
  EXPECT_EQ(Rows(TVI_ROOT, 1), (std::vector<std::string>{"1.00", "5.00"}));
  ASSERT_EQ(manager.surveyList.GetSize(), 2);
  const SurveyRecord& quiz = manager.surveyList[0];
  const SurveyRecord& survey = manager.surveyList[1];
  EXPECT_EQ(quiz.kind(), 1);
  EXPECT_EQ(quiz.questionType(), 0);
  EXPECT_EQ(quiz.showFeedbackAfterAll(), 0);
  EXPECT_EQ(survey.kind(), 0);
  EXPECT_EQ(survey.questionType(), 2);
  EXPECT_EQ(survey.showFeedbackAfterAll(), 1);
  EXPECT_EQ(Text(survey.content->feedback), "Thanks");
  SavePicture(panel.m_hWnd, "survey_panel.png");
  // The tree below the menu button and 15 pixels from the left and bottom edges; the Up/Down
  // column 15 pixels from the right edge.
  const CRect treeRect = ControlRect(panel.m_hWnd, IDC_SURVEY_TREE), up = ControlRect(panel.m_hWnd, IDC_SURVEY_UP);
  EXPECT_EQ(treeRect.left, 15);
  EXPECT_EQ(treeRect.bottom, 400 - 15);
  EXPECT_GT(treeRect.top, panel.m_menuButton.m_rect.bottom);
  EXPECT_EQ(up.right, 600 - 15);
  EXPECT_EQ(treeRect.right, up.left - 15);

  CArray<SurveyRecord> stored = Stored();
  ASSERT_EQ(stored.GetSize(), 2);
  EXPECT_EQ(Names(stored), (std::vector<std::string>{"Earlier's quiz", "Later survey"}));
  EXPECT_EQ(stored[0].start, 1000);
  EXPECT_EQ(stored[1].questionType(), 2);
  EXPECT_EQ(Text(stored[1].content->feedback), "Thanks");

  // Cancelling either dialog adds nothing.
  for (int cancelAt : {0, 1}) {
    ModalDriver drive("#32770", nullptr, [&](HWND) {
      HWND type = WaitDialogWith(IDC_TYPE_SIMPLE);
      ASSERT_NE(type, nullptr);
      if (cancelAt == 0) return Close(type, IDCANCEL);
      Close(type, IDOK);
      HWND settings = WaitDialogWith(IDC_SURVEY_NAME);
      ASSERT_NE(settings, nullptr);
      Close(settings, IDCANCEL);
    });
    Command(33154);
  }
  EXPECT_EQ(manager.surveyList.GetSize(), 2);
  EXPECT_EQ(tree().GetCount(), 2u);
}

TEST_F(SurveyDlgTest, TheQuestionDialogAddsQuestionsAndAnswersAndTheEmptyQuestionIsDropped) {
  Add(0, 0, "Poll");
  app.messages.clear();
  tree().SelectItem(nullptr);
  Command(33156);
  EXPECT_EQ(app.messages, std::vector<std::string>{"Please select an item."});

  Select(0);
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND items = WaitDialogWith(IDC_ITEMS_QUESTION);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(GetText(items, IDC_ITEMS_NAME), "Poll");
    ClickControl(items, IDC_ITEMS_QUESTION);
    user::TestDriver().Type("Colour?");
    // A plain answer, then one with its own feedback and detail.
    for (int i = 0; i < 2; ++i) {
      ClickControl(items, IDC_ITEMS_ADD);
      HWND answer = WaitDialogWith(IDC_ANSWER_TEXT);
      ASSERT_NE(answer, nullptr);
      EXPECT_FALSE(Enabled(answer, IDC_ANSWER_FEEDBACK));
      SetText(answer, IDC_ANSWER_TEXT, i == 0 ? "Red" : "Blue");
      if (i == 1) {
        ClickControl(answer, IDC_ANSWER_PERSONAL_FEEDBACK);
        Settle(answer);
        EXPECT_TRUE(Enabled(answer, IDC_ANSWER_FEEDBACK));
        SetText(answer, IDC_ANSWER_FEEDBACK, "Right");
        SetText(answer, IDC_ANSWER_DETAIL, "The sky");
        user::TestDriver().PumpUntilIdle();
        SavePicture(answer, "survey_answer.png");
      }
      Close(answer, IDOK);
    }
    user::TestDriver().PumpUntilIdle();
    SavePicture(items, "survey_items.png");
    // "New Question" twice without a text starts only one question.
    ClickControl(items, IDC_ITEMS_NEW_QUESTION);
    ClickControl(items, IDC_ITEMS_NEW_QUESTION);
    Settle(items);
    EXPECT_EQ(GetText(items, IDC_ITEMS_QUESTION), "");
    Close(items, IDCANCEL);
  });
  Command(33156);
  ASSERT_EQ(manager.surveyList.GetSize(), 1);
  const SurveyContent& content = *manager.surveyList[0].content;
  ASSERT_EQ(content.questions.size(), 1u);  // the empty one is dropped
  EXPECT_EQ(Text(content.questions[0].text), "Colour?");
  ASSERT_EQ(content.questions[0].answers.size(), 2u);
  EXPECT_EQ(Text(content.questions[0].answers[0].text), "Red");
  EXPECT_TRUE(content.questions[0].answers[0].feedback.empty());
  EXPECT_EQ(Text(content.questions[0].answers[1].feedback), "Right");
  EXPECT_EQ(Text(content.questions[0].answers[1].detail), "The sky");
  EXPECT_EQ(Rows(panel.RecordRow(0)), std::vector<std::string>{"Colour?"});

  // Cancel saved the file: the question comes back with its answers.
  CArray<SurveyRecord> stored = Stored();
  ASSERT_EQ(stored.GetSize(), 1);
  ASSERT_EQ(stored[0].content->questions.size(), 1u);
  const SurveyQuestion& q = stored[0].content->questions[0];
  EXPECT_EQ(Text(q.text), "Colour?");
  ASSERT_EQ(q.answers.size(), 2u);
  EXPECT_EQ(Text(q.answers[1].text), "Blue");
  EXPECT_EQ(Text(q.answers[1].feedback), "Right");
}

TEST_F(SurveyDlgTest, EditingAQuestionTypesIntoTheTreeAndEnterClosesWithoutSaving) {
  manager.surveyList.Add(MakeRecord(0, "Quiz", {"One", "Two"}));
  Refill();
  Select(0, 1);
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND items = WaitDialogWith(IDC_ITEMS_QUESTION);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(GetText(items, IDC_ITEMS_QUESTION), "Two");
    ClickControl(items, IDC_ITEMS_QUESTION);
    user::TestDriver().Press(VK_END);
    user::TestDriver().Type("!");
    Settle(items);
    ::SendMessage(items, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ModalDriver::WaitGone(items));
  });
  Command(33113);
  EXPECT_EQ(Text(manager.surveyList[0].content->questions[1].text), "Two!");
  EXPECT_EQ(Rows(panel.RecordRow(0)), (std::vector<std::string>{"One", "Two!"}));
  EXPECT_FALSE(std::filesystem::exists(path));  // Enter wrote nothing
}

TEST_F(SurveyDlgTest, AnswersAreEditedMovedAndDeletedInTheQuestionDialog) {
  SurveyRecord record = MakeRecord(0, "Quiz", {"Q"});
  SurveyAnswer& b = record.content->questions[0].answers[1];
  b.feedback = TextBlock("own");
  b.detail = TextBlock("more");
  manager.surveyList.Add(record);
  Refill();
  Select(0, 0);
  std::vector<std::string> shown;
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND items = WaitDialogWith(IDC_ITEMS_QUESTION);
    ASSERT_NE(items, nullptr);
    HWND list = GetDlgItem(items, IDC_ITEMS_ANSWERS);
    auto selectRow = [&](int row) {
      LVITEM item{};
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      item.state = LVIS_SELECTED | LVIS_FOCUSED;
      ::SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    };
    // With nothing selected each answer button asks for a selection.
    for (int id : {IDC_ITEMS_DEL, IDC_ITEMS_EDIT, IDC_ITEMS_UP, IDC_ITEMS_DOWN}) Press(items, id);
    // Personal feedback switched to the default one leaves no feedback and no detail.
    selectRow(1);
    ClickControl(items, IDC_ITEMS_EDIT);
    HWND answer = WaitDialogWith(IDC_ANSWER_TEXT);
    ASSERT_NE(answer, nullptr);
    shown = {GetText(answer, IDC_ANSWER_TEXT), GetText(answer, IDC_ANSWER_FEEDBACK),
             GetText(answer, IDC_ANSWER_DETAIL)};
    SetText(answer, IDC_ANSWER_TEXT, "B2");
    ClickControl(answer, IDC_ANSWER_DEFAULT_FEEDBACK);
    Settle(answer);
    EXPECT_EQ(GetText(answer, IDC_ANSWER_FEEDBACK), "");
    Close(answer, IDOK);
    // Up on the first row changes nothing; Up on the second swaps.
    selectRow(1);
    Press(items, IDC_ITEMS_UP);
    Press(items, IDC_ITEMS_UP);
    Press(items, IDC_ITEMS_DOWN);
    Press(items, IDC_ITEMS_DOWN);
    // Deleting asks first; "No" keeps the answer.
    app.answer = IDCANCEL;
    Press(items, IDC_ITEMS_DEL);
    app.answer = IDOK;
    selectRow(0);
    Press(items, IDC_ITEMS_UP);
    ::SendMessage(items, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ModalDriver::WaitGone(items));
  });
  app.messages.clear();
  Command(33113);
  EXPECT_EQ(shown, (std::vector<std::string>{"b", "own", "more"}));
  const auto& answers = manager.surveyList[0].content->questions[0].answers;
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(Text(answers[0].text), "a");
  EXPECT_EQ(Text(answers[1].text), "B2");
  EXPECT_TRUE(answers[1].feedback.empty());
  EXPECT_TRUE(answers[1].detail.empty());
  EXPECT_EQ(app.messages,
            (std::vector<std::string>{"Please select an item.", "Please select an item.", "Please select an item.",
                                      "Please select an item.", "Are you sure to delete selected items?"}));
  // The answer edit saved the file.
  CArray<SurveyRecord> stored = Stored();
  ASSERT_EQ(stored.GetSize(), 1);
  EXPECT_EQ(Text(stored[0].content->questions[0].answers[1].text), "B2");
  EXPECT_EQ(stored[0].content->questions[0].answers[1].feedback.size(), 0u);
}

TEST_F(SurveyDlgTest, DeletingAndReorderingRecordsAndQuestions) {
  manager.surveyList.Add(MakeRecord(1000, "First", {"q1", "q2", "q3"}));
  manager.surveyList.Add(MakeRecord(2000, "Second", {}));
  manager.surveyList.Add(MakeRecord(3000, "Third", {"x"}));
  Refill();
  EXPECT_EQ(tree().GetCount(), 7u);

  // Down on the first record: the whole rows move with the records, their start times too.
  Select(0);
  Command(33161);
  EXPECT_EQ(Rows(TVI_ROOT), (std::vector<std::string>{"Second", "First", "Third"}));
  EXPECT_EQ(Rows(TVI_ROOT, 1), (std::vector<std::string>{"2.00", "1.00", "3.00"}));
  EXPECT_EQ(Rows(panel.RecordRow(1)), (std::vector<std::string>{"q1", "q2", "q3"}));
  EXPECT_EQ(Names(manager.surveyList), (std::vector<std::string>{"Second", "First", "Third"}));
  EXPECT_FALSE(std::filesystem::exists(path));  // moving writes nothing
  // Up on the first row and Down on the last change nothing; the Up button runs the same move.
  Select(0);
  Command(33160);
  Select(2);
  Command(33161);
  Select(1, 2);
  Command(33161);
  EXPECT_EQ(Names(manager.surveyList), (std::vector<std::string>{"Second", "First", "Third"}));
  Select(1, 2);
  panel.SendMessage(WM_COMMAND, IDC_SURVEY_UP, 0);
  EXPECT_EQ(Rows(panel.RecordRow(1)), (std::vector<std::string>{"q1", "q3", "q2"}));
  EXPECT_EQ(Text(manager.surveyList[1].content->questions[1].text), "q3");

  // Deleting a question, then a record with its questions; "No" keeps everything.
  Select(1, 0);
  app.answer = IDCANCEL;
  Command(33111);
  EXPECT_EQ(tree().GetCount(), 7u);
  app.answer = IDOK;
  Command(33111);
  EXPECT_EQ(Rows(panel.RecordRow(1)), (std::vector<std::string>{"q3", "q2"}));
  manager.currentSurveyItem = 2;
  Select(1);
  Command(33111);
  EXPECT_EQ(tree().GetCount(), 3u);  // the record row and its two question rows went
  EXPECT_EQ(Names(manager.surveyList), (std::vector<std::string>{"Second", "Third"}));
  EXPECT_EQ(manager.currentSurveyItem, 1);  // still "Third"
  EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"Second", "Third"}));

  // Nothing selected: each command asks for a selection.
  tree().SelectItem(nullptr);
  app.messages.clear();
  for (UINT id : {33111u, 33113u, 33156u, 33160u, 33161u}) Command(id);
  EXPECT_EQ(app.messages, std::vector<std::string>(5, "Please select an item."));

  // "Del all" asks nothing and leaves no file.
  app.messages.clear();
  Command(33112);
  EXPECT_TRUE(app.messages.empty());
  EXPECT_EQ(manager.surveyList.GetSize(), 0);
  EXPECT_EQ(tree().GetCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SurveyDlgTest, EditingARecordKeepsItsQuestionTypeAndRenamesItsRow) {
  Add(1, 0, "Quiz", IDC_TYPE_SIMPLE, "Well done");
  Select(0);
  std::vector<std::string> shown;
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND settings = WaitDialogWith(IDC_QUIZ_NAME);
    ASSERT_NE(settings, nullptr);
    shown = {GetText(settings, IDC_QUIZ_NAME), GetText(settings, IDC_QUIZ_FEEDBACK)};
    EXPECT_EQ(IsDlgButtonChecked(settings, IDC_QUIZ_CONTINUE), BST_CHECKED);
    user::TestDriver().PumpUntilIdle();
    SavePicture(settings, "quiz_settings.png");
    SetText(settings, IDC_QUIZ_NAME, "Final quiz");
    Close(settings, IDOK);
  });
  Command(33113);
  EXPECT_EQ(shown, (std::vector<std::string>{"Quiz", "Well done"}));
  EXPECT_EQ(Rows(TVI_ROOT), std::vector<std::string>{"Final quiz"});
  EXPECT_EQ(manager.surveyList[0].questionType(), 2);
  EXPECT_EQ(manager.surveyList[0].kind(), 1);
  EXPECT_EQ(Names(Stored()), std::vector<std::string>{"Final quiz"});
}

TEST_F(SurveyDlgTest, ASimpleAnswerSurveyShowsNoAnswerList) {
  manager.surveyList.Add(MakeRecord(0, "Simple", {"Why?"}, 2));
  Refill();
  Select(0, 0);
  CRect window, list;
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND items = WaitDialogWith(IDC_ITEMS_QUESTION);
    ASSERT_NE(items, nullptr);
    ::GetWindowRect(items, &window);
    ::GetWindowRect(GetDlgItem(items, IDC_ITEMS_ANSWERS), &list);
    user::TestDriver().PumpUntilIdle();
    SavePicture(items, "survey_items_simple.png");
    ::SendMessage(items, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ModalDriver::WaitGone(items));
  });
  Command(33113);
  EXPECT_EQ(window.bottom, list.top - 5);
}

TEST_F(SurveyDlgTest, TheMenuButtonOpensTheSurveyMenuAndARowEnablesAddQuestion) {
  // Hovering the button arms the hover timer; a press opens menu 264, whose first command asks
  // for the question type of a new survey.
  driver.MouseMove(panel.m_hWnd, CPoint(12, 12));
  driver.PumpUntilIdle();
  EXPECT_NE(panel.m_menuButton.m_nTimerId, static_cast<UINT>(-1));
  bool typeAsked = false;
  ModalDriver drive("#32768", nullptr, [&](HWND menu) {
    ASSERT_NE(menu, nullptr);
    usertest::Press(VK_DOWN);
    usertest::Press(VK_RETURN);
    HWND type = WaitDialogWith(IDC_TYPE_SIMPLE);
    typeAsked = type != nullptr;
    if (type) Close(type, IDCANCEL);
  });
  driver.MouseDown(panel.m_hWnd, CPoint(12, 12));
  driver.MouseUp(panel.m_hWnd, CPoint(12, 12));
  driver.PumpUntilIdle();
  EXPECT_TRUE(typeAsked);
  EXPECT_EQ(manager.surveyList.GetSize(), 0);

  // The hidden "Add Question" button is enabled once a row is selected and the tree reports in.
  manager.surveyList.Add(MakeRecord(0, "S", {}));
  Refill();
  EXPECT_FALSE(panel.GetDlgItem(IDC_SURVEY_ADD_QUESTION)->IsWindowEnabled());
  Select(0);
  panel.SendMessage(WM_COMMAND, IDC_SURVEY_TREE, 0);
  EXPECT_TRUE(panel.GetDlgItem(IDC_SURVEY_ADD_QUESTION)->IsWindowEnabled());
}

TEST_F(SurveyDlgTest, AQuestionTakesAtMost127Answers) {
  SurveyRecord record = MakeRecord(0, "Many", {"Q"});
  record.content->questions[0].answers.resize(CSurveyItemInfoDlg::kMaxAnswers);
  manager.surveyList.Add(record);
  Refill();
  Select(0, 0);
  bool answerDialogShown = true;
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND items = WaitDialogWith(IDC_ITEMS_QUESTION);
    ASSERT_NE(items, nullptr);
    Press(items, IDC_ITEMS_ADD);
    answerDialogShown = false;
    for (HWND h = FindWindowEx(nullptr, nullptr, "#32770", nullptr); h; h = FindWindowEx(nullptr, h, "#32770", nullptr))
      if (IsWindowVisible(h) && GetDlgItem(h, IDC_ANSWER_TEXT)) {
        answerDialogShown = true;
        Close(h, IDCANCEL);
      }
    ::SendMessage(items, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ModalDriver::WaitGone(items));
  });
  Command(33113);
  EXPECT_FALSE(answerDialogShown);
  EXPECT_EQ(manager.surveyList[0].content->questions[0].answers.size(), 127u);
}

TEST_F(SurveyDlgTest, StyleAndFeedbackOfAQuestion) {
  manager.surveyList.Add(MakeRecord(0, "Poll", {"Q1"}));
  manager.surveyList[0].content->questions[0].setNumbering(2);
  Refill();
  Select(0, 0);
  std::vector<std::string> shown;
  bool nameEditable = true, flagChecked = true;
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND items = WaitDialogWith(IDC_ITEMS_QUESTION);
    ASSERT_NE(items, nullptr);
    ClickControl(items, IDC_ITEMS_STYLE);
    HWND style = WaitDialogWith(IDC_SURVEY_NUMBERING);
    ASSERT_NE(style, nullptr);
    shown = {GetText(style, IDC_SURVEY_NAME), GetText(style, IDC_SURVEY_NUMBERING)};
    nameEditable = Enabled(style, IDC_SURVEY_NAME);
    flagChecked = IsDlgButtonChecked(style, IDC_SURVEY_SHOW_FEEDBACK) == BST_CHECKED;
    Press(style, IDC_SURVEY_SHOW_FEEDBACK);
    SetText(style, IDC_SURVEY_FEEDBACK, "Good answer");
    Close(style, IDOK);
    Close(items, IDCANCEL);
  });
  Command(33113);
  EXPECT_EQ(shown, (std::vector<std::string>{"Poll", "A.,B.,C.,..."}));
  EXPECT_FALSE(nameEditable);
  EXPECT_FALSE(flagChecked);  // the question had no feedback
  const SurveyQuestion& q = manager.surveyList[0].content->questions[0];
  EXPECT_EQ(Text(q.feedback), "Good answer");
  EXPECT_EQ(q.showFeedbackAfterAll(), 1);
  EXPECT_EQ(q.numbering(), 2);
  CArray<SurveyRecord> stored = Stored();  // Cancel saved
  ASSERT_EQ(stored.GetSize(), 1);
  EXPECT_EQ(Text(stored[0].content->questions[0].feedback), "Good answer");
  EXPECT_EQ(stored[0].content->questions[0].showFeedbackAfterAll(), 1);
}

TEST_F(SurveyDlgTest, TheSettingsAndTypeDialogsOnTheirOwn) {
  CSurvey_SurveySettingsDlg settings;
  settings.m_strName = "Poll";
  settings.m_bNameEditable = FALSE;
  settings.m_bShowFeedback = TRUE;
  settings.m_strFeedback = "Thanks";
  settings.m_nNumbering = 4;
  std::vector<std::string> seen;
  {
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      EXPECT_FALSE(Enabled(h, IDC_SURVEY_NAME));
      EXPECT_TRUE(Enabled(h, IDC_SURVEY_FEEDBACK));
      seen.push_back(GetText(h, IDC_SURVEY_FEEDBACK));
      user::TestDriver().PumpUntilIdle();
      SavePicture(h, "survey_settings.png");
      ClickControl(h, IDC_SURVEY_SHOW_FEEDBACK);  // off: the feedback is emptied
      Settle(h);
      EXPECT_FALSE(Enabled(h, IDC_SURVEY_FEEDBACK));
      seen.push_back(GetText(h, IDC_SURVEY_FEEDBACK));
      ClickControl(h, IDC_SURVEY_SHOW_FEEDBACK);  // on again: usable, still empty
      Settle(h);
      EXPECT_TRUE(Enabled(h, IDC_SURVEY_FEEDBACK));
      seen.push_back(GetText(h, IDC_SURVEY_FEEDBACK));
      ClickControl(h, IDC_SURVEY_SHOW_FEEDBACK);
      Close(h, IDOK);
    });
    EXPECT_EQ(settings.DoModal(), IDOK);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Thanks", "", ""}));
  EXPECT_FALSE(settings.m_bShowFeedback);
  EXPECT_TRUE(settings.m_strFeedback.IsEmpty());
  EXPECT_EQ(settings.m_nNumbering, 4);
  EXPECT_EQ(settings.m_strName, CString("Poll"));

  // The type dialog starts on "Selection"; each visible choice gives its number.
  struct Case {
    int button;
    int8_t type;
  } cases[] = {{0, 0}, {IDC_TYPE_SIMPLE, 2}, {IDC_TYPE_SELECTION, 0}};
  for (const Case& c : cases) {
    CSurvey_AnwserTypeDlg type;
    type.m_nType = 5;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(IsDlgButtonChecked(h, IDC_TYPE_SELECTION), BST_CHECKED);
      if (c.button) ClickControl(h, c.button);
      Close(h, IDOK);
    });
    EXPECT_EQ(type.DoModal(), IDOK);
    EXPECT_EQ(type.m_nType, c.type) << c.button;
  }
}

TEST_F(SurveyDlgTest, DamagedFilesAndRecordsGiveAnEmptyOrPartialTreeAndNoCrash) {
  // A whole file of two records, then copies of it that are cut short or claim too much.
  manager.surveyList.Add(MakeRecord(1000, "One", {"q"}));
  manager.surveyList.Add(MakeRecord(2000, "Two", {"r", "s"}));
  ASSERT_EQ(services.SaveSurveyData(path.c_str(), manager.surveyList), 1);
  std::vector<char> whole;
  {
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(whole.size(), 200u);
  struct Case {
    const char* what;
    std::vector<char> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the second record", std::vector<char>(whole.begin(), whole.end() - 30)});
  cases.push_back({"only a count", std::vector<char>(whole.begin(), whole.begin() + 4)});
  cases.push_back({"empty", {}});
  std::vector<char> huge = whole;
  huge[4 + 156] = 0x7f;  // the first record's question count: far more than the file holds
  huge[4 + 159] = 0x7f;
  cases.push_back({"question count too large", huge});
  std::vector<char> negative = whole;
  negative[4 + 20] = static_cast<char>(0xff);   // the first record's name length field is rewritten on saving,
  negative[4 + 168] = static_cast<char>(0xff);  // but the length before the name bytes is what is read
  negative[4 + 171] = static_cast<char>(0xff);
  cases.push_back({"negative name length", negative});
  for (const Case& c : cases) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    manager.surveyList.RemoveAll();
    services.LoadSurveyData(path.c_str(), &manager.surveyList, 0);
    Refill();
    EXPECT_EQ(static_cast<INT_PTR>(tree().GetCount()), manager.surveyList.GetSize()) << c.what;
    EXPECT_TRUE(manager.surveyList.GetSize() == 0) << c.what;
  }

  // A record that lost its texts shows an empty row and still takes a question.
  SurveyRecord bare;
  bare.start = 500;
  manager.surveyList.RemoveAll();
  manager.surveyList.Add(bare);
  Refill();
  EXPECT_EQ(Rows(TVI_ROOT), std::vector<std::string>{""});
  Select(0);
  ModalDriver drive("#32770", nullptr, [&](HWND) {
    HWND items = WaitDialogWith(IDC_ITEMS_QUESTION);
    ASSERT_NE(items, nullptr);
    SetText(items, IDC_ITEMS_QUESTION, "Anyone?");
    ClickControl(items, IDC_ITEMS_SAVE);
    Close(items, IDCANCEL);
  });
  Command(33156);
  ASSERT_TRUE(manager.surveyList[0].content);
  EXPECT_EQ(Rows(panel.RecordRow(0)), std::vector<std::string>{"Anyone?"});
  CArray<SurveyRecord> stored = Stored();
  ASSERT_EQ(stored.GetSize(), 1);
  EXPECT_EQ(Text(stored[0].content->questions.at(0).text), "Anyone?");
}

}  // namespace
