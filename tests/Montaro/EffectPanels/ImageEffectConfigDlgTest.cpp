// The effect-parameter child: row placement, slider binding and notification, the button kinds,
// "Defaut" and "Return", and emptying the column.
#include <gtest/gtest.h>

#include <cstring>

#include "AnnotationTestSupport.h"
#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/EffectPanels/SelectParticleDlg.h"

namespace {

// Records what the child tells its parent.
class ParentWnd : public CWnd {
 public:
  // Kept in order of arrival, because tests compare the sequence and the count. A test interested
  // only in later messages clears it first, as the "Defaut" test does.
  std::vector<Broadcast> received;

 protected:
  // The three recorded messages are answered with 1 and go no further. Everything else reaches
  // CWnd, so the window otherwise behaves normally.
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == UM_EFFECT_PARAM_CHANGED || msg == UM_EFFECT_PREVIEW_REDRAW || msg == UM_EFFECT_PAGE_LAYOUT) {
      received.push_back({msg, w, l});
      return 1;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// The parent is a real window inside the host, so what the child sends upward lands in ParentWnd
// and can be checked. SetUp builds only the child object. Each test calls CreateChild itself,
// because one test needs the dialog before it has a window and others need its bottom buttons
// shown.
class ImageEffectConfigDlgTest : public AnnotationTest {
 protected:
  ParentWnd parent;
  std::unique_ptr<CImageEffectConfigDlg> child;

  void SetUp() override {
    AnnotationTest::SetUp();
    ResetEffectPickers();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host, 1));
    child = std::make_unique<CImageEffectConfigDlg>(&parent);
  }
  // The child's window goes first, then its object, then the parent window, so the child never
  // outlives the window it reports to. The pickers are reset again here because tests install
  // lambdas that hold references to their own locals, which are gone by now.
  void TearDown() override {
    if (child && child->GetSafeHwnd()) child->DestroyWindow();
    child.reset();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    ResetEffectPickers();
    AnnotationTest::TearDown();
  }
  // The flag is set before Create, so it already holds while the window is being built. The size
  // of 400 by 500 is part of the fixture, since rows are placed from the child's area. A failed
  // ASSERT in here leaves only this helper, not the calling test.
  void CreateChild(BOOL showButtons = FALSE) {
    child->m_bShowButtons = showButtons;
    ASSERT_TRUE(child->Create(IDD_IMAGE_EFFECT_CONFIG, &parent));
    child->MoveWindow(0, 0, 400, 500);
    child->ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
  CRect ChildRect(int id) { return ControlRect(child->m_hWnd, id); }
  // The index counts sliders only, not rows. After adding a slider, a button and a slider, the
  // third row is Slider(1) and the second row is Button(0).
  CBitSlider* Slider(int i) { return static_cast<CBitSlider*>(child->m_arrSliders[i]); }
  CxSkinButton* Button(int i) { return static_cast<CxSkinButton*>(child->m_arrButtons[i]); }
  std::string ButtonText(int i) {
    CString s;
    Button(i)->GetWindowText(s);
    return s.str();
  }
  // The command goes straight to the dialog without passing through the button, so a click made
  // this way does not flip a check mark. Tests of check buttons set the mark themselves first.
  void Click(int id) {
    child->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    driver.PumpUntilIdle();
  }
};

TEST_F(ImageEffectConfigDlgTest, ItemsNeedTheWindowAndRowsFollowInCallOrder) {
  int a = 5, b = 1;
  // 0 is the answer for a refused item. The refusal uses up no id: the first item accepted
  // afterwards still gets 20000.
  EXPECT_EQ(child->AddSliderItem({"Level", 0, 100, &a, 0, nullptr}), 0);  // no window yet
  CreateChild();
  const int first = child->AddSliderItem({"Level", 0, 100, &a, 0, nullptr});
  const int second = child->AddButtonItem({"Border", &b, 2});
  const int third = child->AddSliderItem({"Size", 1, 20, &a, 0, nullptr});
  EXPECT_EQ(first, 20000);
  EXPECT_EQ(second, 20001);
  EXPECT_EQ(third, 20002);
  // Controls start to the right of the label column with a gap of 5. Sliders and buttons share one
  // sequence of rows, 40 apart: tops at 40, 80 and 120.
  const int left = child->m_nLeftMargin + child->m_nLabelWidth + 5;
  EXPECT_EQ(ChildRect(first), CRect(left, 40, child->m_rcArea.right, 60));
  EXPECT_EQ(ChildRect(second).top, 80);
  EXPECT_EQ(ChildRect(third).top, 120);
  SavePicture(child->m_hWnd, "effect_config.png");

  child->RemoveAllItems();
  EXPECT_EQ(child->m_arrSliders.GetSize(), 0);
  EXPECT_EQ(child->m_arrButtons.GetSize(), 0);
  // Emptying the column must destroy the control windows as well as clear the arrays; otherwise
  // old controls would stay on screen under the new rows.
  EXPECT_EQ(::GetDlgItem(child->m_hWnd, first), nullptr);
  const int again = child->AddSliderItem({"Level", 0, 100, &a, 0, nullptr});
  EXPECT_EQ(again, 20003);  // ids are never reused
  // The row position starts over at 40 although the id counter has moved on to 20003.
  EXPECT_EQ(ChildRect(again).top, 40);
}

TEST_F(ImageEffectConfigDlgTest, RefusedItems) {
  CreateChild();
  int v = 0;
  // Kinds 8 and 9 are refused even with a valid variable, while their neighbours 7 and 10 are
  // accepted in other tests of this file.
  EXPECT_EQ(child->AddButtonItem({"Odd", &v, 8}), 0);
  EXPECT_EQ(child->AddButtonItem({"Odd", &v, 9}), 0);
  EXPECT_EQ(child->AddButtonItem({"Null", nullptr, 2}), 0);
  EXPECT_EQ(child->AddSliderItem({"Null", 0, 1, nullptr, 0, nullptr}), 0);
  CStringArray choices;
  choices.Add("Rotate None");
  EXPECT_EQ(child->AddChoiceItem({"Rotate Type", &choices, &v, 0}), 0);
  EXPECT_EQ(child->m_arrButtons.GetSize(), 0);
  // One element more than the limit. The slider past the limit also gets a valid pointer, so only
  // the full column can be the reason for its refusal.
  int values[CImageEffectConfigDlg::kMaxItems + 1] = {};
  for (int i = 0; i < CImageEffectConfigDlg::kMaxItems; ++i)
    EXPECT_NE(child->AddSliderItem({"S", 0, 10, &values[i], 0, nullptr}), 0);
  EXPECT_EQ(child->AddSliderItem({"S", 0, 10, &values[100], 0, nullptr}), 0);
  EXPECT_EQ(child->m_arrSliders.GetSize(), CImageEffectConfigDlg::kMaxItems);
}

TEST_F(ImageEffectConfigDlgTest, SliderMovesWriteTheVariableAndTellTheParent) {
  CreateChild();
  int level = 150;  // outside the range: shown at the end, kept until moved
  const int id = child->AddSliderItem({"Level", 0, 100, &level, 0, nullptr});
  EXPECT_EQ(Slider(0)->GetPos(), 100);
  EXPECT_EQ(level, 150);
  // Adding a slider is silent. The position was pulled from 150 to 100 for display, but neither
  // the variable nor the parent hears of it, so merely opening a column changes no effect.
  EXPECT_TRUE(parent.received.empty());
  Slider(0)->SetPosNotify(42);
  driver.PumpUntilIdle();
  EXPECT_EQ(level, 42);
  ASSERT_EQ(parent.received.size(), 1u);
  // One move gives one message: wParam says the value is already in the variable, lParam carries
  // the id of the control that changed.
  EXPECT_EQ(parent.received[0].msg, static_cast<UINT>(UM_EFFECT_PARAM_CHANGED));
  EXPECT_EQ(parent.received[0].wParam, static_cast<WPARAM>(UM_EFFECT_PARAM_APPLIED));
  EXPECT_EQ(parent.received[0].lParam, id);
  // An id that is not a slider of the column changes nothing.
  EXPECT_EQ(child->SendMessage(UM_SLIDER_POS_CHANGED, 12345, 7), 0);
  EXPECT_EQ(level, 42);
}

TEST_F(ImageEffectConfigDlgTest, FloatSliderStartsAtHundredfoldAndStoresTheFloat) {
  CreateChild();
  float zoom = 0.05f;
  // The 1 after the variable marks it as a float. The range is in slider steps of a hundredth, so
  // 0 to 10 covers 0.00 to 0.10: 0.05 starts at 5, and position 8 stores 0.08.
  child->AddSliderItem({"Zoom", 0, 10, &zoom, 1, nullptr});
  EXPECT_EQ(Slider(0)->GetPos(), 5);
  Slider(0)->SetPosNotify(8);
  EXPECT_FLOAT_EQ(zoom, 0.08f);
}

TEST_F(ImageEffectConfigDlgTest, ButtonKindsShowAndStepTheirValues) {
  CreateChild();
  // 9 and -1 lie outside the anchor choices on either side. Both are shown as the first choice,
  // "Left Top".
  int yes = 1, no = 0, angle = 0, anchor = 9, negative = -1;
  child->AddButtonItem({"Border", &yes, 2});
  child->AddButtonItem({"Vertical", &no, 2});
  // Both angle buttons work on the same variable, one adding 90 and the other subtracting 90.
  const int up = child->AddButtonItem({"Up", &angle, 4});
  const int down = child->AddButtonItem({"Down", &angle, 5});
  child->AddButtonItem({"Mirror", &anchor, 7});
  child->AddButtonItem({"Other", &negative, 7});
  EXPECT_EQ(ButtonText(0), "Yes");
  EXPECT_EQ(Button(0)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(ButtonText(1), "No");
  EXPECT_EQ(ButtonText(4), "Left Top");
  EXPECT_EQ(ButtonText(5), "Left Top");

  struct Step {
    int id;
    int expected;
    const char* upText;
    const char* downText;
  };
  // A click renews only the clicked button's text, so the other one may show an older angle. The
  // step itself starts from the variable, not from the text: after "down" leaves 90, "up" still
  // reads "180" and the next click on it gives 90 + 90 = 180. 270 + 90 wraps to 0.
  const Step steps[] = {{up, 90, "90", "0"},    {up, 180, "180", "0"},  {down, 90, "180", "90"},
                        {up, 180, "180", "90"}, {up, 270, "270", "90"}, {up, 0, "0", "90"}};
  for (const Step& s : steps) {
    Click(s.id);
    EXPECT_EQ(angle, s.expected);
    EXPECT_EQ(ButtonText(2), s.upText);
    EXPECT_EQ(ButtonText(3), s.downText);
  }
  angle = 400;  // out of range values start again from 0
  Click(up);
  EXPECT_EQ(angle, 90);
  // A negative angle ends at 0 after a step down instead of going further below zero.
  angle = -270;
  Click(down);
  EXPECT_EQ(angle, 0);
}

TEST_F(ImageEffectConfigDlgTest, CheckButtonFollowsItsCheckMark) {
  CreateChild();
  int border = 0;
  const int id = child->AddButtonItem({"Border", &border, 2});
  // The mark is set before the command because the handler takes the new value from the mark
  // rather than toggling the variable.
  Button(0)->SetCheck(BST_CHECKED);
  Click(id);
  EXPECT_EQ(border, 1);
  EXPECT_EQ(ButtonText(0), "Yes");
  Button(0)->SetCheck(BST_UNCHECKED);
  Click(id);
  EXPECT_EQ(border, 0);
  EXPECT_EQ(ButtonText(0), "No");
}

TEST_F(ImageEffectConfigDlgTest, PickersStoreTheirChoiceAndCancelKeepsTheValue) {
  CreateChild();
  COLORREF colour = 0x112233;
  int anchor = 9;
  LOGFONT font{};
  std::strcpy(font.lfFaceName, "Arial");
  char* path = nullptr;
  const int colourId = child->AddButtonItem({"From", &colour, 6});
  const int anchorId = child->AddButtonItem({"Mirror Type", &anchor, 7});
  const int fontId = child->AddButtonItem({"Font", &font, 10});
  const int pathId = child->AddButtonItem({"Image", &path, 11});
  EXPECT_EQ(ButtonText(2), "Arial");
  EXPECT_EQ(Button(0)->m_clrNormal, 0x112233u);

  // The lambdas hold this by reference, so the same four pickers first refuse and later accept.
  // Each one writes its result before answering, which proves that a refused result is thrown away
  // and not merely absent.
  BOOL accept = FALSE;
  EffectPickers().chooseColor = [&](CWnd*, CWnd* query, const CString&, COLORREF* c) {
    // The colour picker is handed the column's parent, not the column itself, as its query window.
    EXPECT_EQ(query, &parent);
    *c = 0x445566;
    return accept;
  };
  EffectPickers().chooseAnchor = [&](CPoint, int* i) {
    // The stored 9 is outside the choices, so the picker starts at index 0. The variable itself
    // keeps 9 until a choice is accepted.
    EXPECT_EQ(*i, 0);
    *i = 4;
    return accept;
  };
  Pickers().chooseFont = [&](CWnd*, LOGFONT* f) {
    std::strcpy(f->lfFaceName, "Serif");
    return accept;
  };
  Pickers().chooseOpenFile = [&](CWnd*, const char*, CString* p) {
    *p = "/tmp/picture.png";
    return accept;
  };
  for (int id : {colourId, anchorId, fontId, pathId}) Click(id);
  EXPECT_EQ(colour, 0x112233u);
  EXPECT_EQ(anchor, 9);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_EQ(path, nullptr);
  EXPECT_TRUE(parent.received.empty());

  accept = TRUE;
  for (int id : {colourId, anchorId, fontId, pathId}) Click(id);
  EXPECT_EQ(colour, 0x445566u);
  EXPECT_EQ(Button(0)->m_clrNormal, 0x445566u);
  // The colour button asks for a redraw of its picture; the owner hears of every value given.
  std::vector<LPARAM> redraws, changes;
  for (const Broadcast& b : parent.received) {
    if (b.msg == static_cast<UINT>(UM_EFFECT_PREVIEW_REDRAW)) redraws.push_back(b.lParam);
    if (b.msg == static_cast<UINT>(UM_EFFECT_PARAM_CHANGED)) {
      EXPECT_EQ(b.wParam, static_cast<WPARAM>(UM_EFFECT_PARAM_APPLIED));
      changes.push_back(b.lParam);
    }
  }
  // Only the colour button asks for a redraw, and here lParam is the button's window handle, while
  // the change messages carry control ids.
  EXPECT_EQ(redraws, std::vector<LPARAM>{reinterpret_cast<LPARAM>(Button(0)->m_hWnd)});
  EXPECT_EQ(changes, (std::vector<LPARAM>{colourId, anchorId, fontId, pathId}));
  EXPECT_EQ(anchor, 4);
  EXPECT_EQ(ButtonText(1), "Center");
  EXPECT_STREQ(font.lfFaceName, "Serif");
  EXPECT_EQ(ButtonText(2), "Serif");
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "/tmp/picture.png");
  EXPECT_EQ(ButtonText(3), "/tmp/picture.png");
  // The path button stored an allocated array in the variable. It belongs to the variable's owner,
  // which here is the test.
  delete[] path;
}

// Counts its calls through the picker's context pointer, since a plain function pointer cannot
// capture the test's counter.
void RecordChosen(CSelectParticleDlg* picker) { *static_cast<int*>(picker->m_pContext) += 1; }

TEST_F(ImageEffectConfigDlgTest, ParticleButtonShowsThePickersImageAndCallsBack) {
  CreateChild();
  Gdiplus::Bitmap first(4, 4), second(4, 4);
  CPtrArray images;
  images.Add(&first);
  images.Add(&second);
  int calls = 0;
  CSelectParticleDlg picker;
  picker.m_pImages = &images;
  picker.m_pfnChosen = RecordChosen;
  picker.m_pContext = &calls;
  const int id = child->AddButtonItem({"Particle Image", &picker, 12});
  EXPECT_EQ(Button(0)->m_pIcon, &first);
  EXPECT_EQ(Button(0)->m_nGlyph, 13);
  BOOL accept = FALSE;
  // The selection moves to 1 in both rounds, so the count of 0 after the first click shows that
  // the callback depends on the answer and not on a changed selection.
  EffectPickers().runParticlePicker = [&](CSelectParticleDlg* p) {
    p->m_nSelected = 1;
    return accept;
  };
  Click(id);
  EXPECT_EQ(calls, 0);
  accept = TRUE;
  Click(id);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Button(0)->m_pIcon, &second);
}

TEST_F(ImageEffectConfigDlgTest, DefautRestoresTheStartingValues) {
  CreateChild(TRUE);
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(child->m_hWnd, IDC_EFFECT_DEFAULT)));
  int level = 30, border = 1;
  const int id = child->AddSliderItem({"Level", 0, 100, &level, 0, nullptr});
  child->AddButtonItem({"Border", &border, 2});
  Slider(0)->SetPosNotify(70);
  // The variable and the mark are changed by hand and send nothing. "Defaut" must bring both back
  // to what they were when the item was added.
  border = 0;
  Button(0)->SetCheck(BST_UNCHECKED);
  // Drops the message of the move to 70, so that only those of "Defaut" are counted.
  parent.received.clear();
  Click(IDC_EFFECT_DEFAULT);
  EXPECT_EQ(level, 30);
  EXPECT_EQ(border, 1);
  EXPECT_EQ(Slider(0)->GetPos(), 30);
  EXPECT_EQ(Button(0)->GetCheck(), BST_CHECKED);
  // The slider reports its own reset with its id. A closing message with lParam 0 then stands for
  // the column as a whole, and the button sends none of its own.
  ASSERT_EQ(parent.received.size(), 2u);
  EXPECT_EQ(parent.received[0].lParam, id);
  EXPECT_EQ(parent.received[1].msg, static_cast<UINT>(UM_EFFECT_PARAM_CHANGED));
  EXPECT_EQ(parent.received[1].lParam, 0);
}

TEST_F(ImageEffectConfigDlgTest, ReturnEmptiesTheColumnAndAsksForTheLayout) {
  CreateChild(TRUE);
  int level = 3;
  child->AddSliderItem({"Level", 0, 100, &level, 0, nullptr});
  Click(IDC_EFFECT_RETURN);
  EXPECT_EQ(child->m_arrSliders.GetSize(), 0);
  // Emptying the column sends no parameter message; the request for a new layout is the only one.
  ASSERT_EQ(parent.received.size(), 1u);
  EXPECT_EQ(parent.received[0].msg, static_cast<UINT>(UM_EFFECT_PAGE_LAYOUT));
}

TEST_F(ImageEffectConfigDlgTest, HiddenButtonsStillKeepToTheBottom) {
  CreateChild(FALSE);
  HWND def = ::GetDlgItem(child->m_hWnd, IDC_EFFECT_DEFAULT);
  EXPECT_FALSE(::IsWindowVisible(def));
  EXPECT_FALSE(::IsWindowEnabled(def));
  // The resize happens while the buttons are hidden, so they must be moved regardless of
  // visibility. Their lower edge stays 15 above the client's bottom: 300 - 15 = 285.
  child->MoveWindow(0, 0, 400, 300);
  driver.PumpUntilIdle();
  for (int id : {IDC_EFFECT_DEFAULT, IDC_EFFECT_RETURN}) EXPECT_EQ(ChildRect(id).bottom, 300 - 15);
}

}  // namespace
