// The caption display settings dialog driven as a user would: its lists and pickers filled, a font
// chosen in the font dialog, a back picture chosen in the open dialog, Ok taking everything back
// and Cancel keeping the opener's values.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "AnnotationTestSupport.h"
#include "Montaro/Annotation/CaptionSettingsDlg.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "platform/user/CommDlg.h"

using usertest::ModalDriver;

namespace {

class CaptionSettingsDlgTest : public AnnotationTest {};

// Setting the selection by message does not notify the dialog, as a user's choice would. The
// notification is therefore sent by hand, so that the dialog's handler runs.
void Choose(HWND dialog, int id, int index) {
  HWND combo = ::GetDlgItem(dialog, id);
  ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

int ItemCount(HWND dialog, int id) { return static_cast<int>(::SendDlgItemMessage(dialog, id, CB_GETCOUNT, 0, 0)); }
int Selection(HWND dialog, int id) { return static_cast<int>(::SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)); }

// Presses a button whose handler runs a modal dialog of its own: posted, so the helper thread is
// free to answer that dialog.
void PressAndAnswer(HWND dialog, int id, const char* title, const std::function<void(HWND)>& answer) {
  ::PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
  // The title is needed because the outer dialog has the same window class and is still open.
  HWND inner = ModalDriver::WaitFor("#32770", title);
  // A failure here leaves only this helper; the calling driver goes on to its next step.
  ASSERT_NE(inner, nullptr) << title;
  answer(inner);
  // Waiting until the inner dialog is gone makes sure that the outer one has control again before
  // the next step.
  EXPECT_TRUE(ModalDriver::WaitGone(inner));
}

TEST_F(CaptionSettingsDlgTest, OkTakesBackEverySettingChosenInTheDialog) {
  const std::string picture = folder / "back.bmp";
  // The stream is a temporary, closed at the end of the statement, so the file exists complete
  // before the open dialog needs it. Two bytes are enough, since only the path is checked.
  std::ofstream(picture, std::ios::binary) << "BM";
  CCaptionSettingsDlg dlg;
  dlg.m_clrText = RGB(1, 2, 3);
  dlg.m_nAlign = 2;
  // The start values differ from the expected ones, so the checks fail if the driver never reads
  // the dialog.
  int transparencyItems = 0, alignItems = 0, positionItems = 0, alignShown = -1;
  bool typesVisible = true;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    transparencyItems = ItemCount(h, IDC_CAPTION_SETTINGS_TRANSPARENCY);
    alignItems = ItemCount(h, IDC_CAPTION_SETTINGS_ALIGN);
    positionItems = ItemCount(h, IDC_CAPTION_SETTINGS_POSITION);
    alignShown = Selection(h, IDC_CAPTION_SETTINGS_ALIGN);
    typesVisible = ::IsWindowVisible(::GetDlgItem(h, IDC_CAPTION_SETTINGS_TYPES));
    Choose(h, IDC_CAPTION_SETTINGS_TRANSPARENCY, 1);
    Choose(h, IDC_CAPTION_SETTINGS_ALIGN, 1);
    Choose(h, IDC_CAPTION_SETTINGS_POSITION, 1);
    SetText(h, IDC_CAPTION_SETTINGS_TYPES, "Subtitles");
    ::SendMessage(::GetDlgItem(h, IDC_CAPTION_SETTINGS_TEXT_COLOR), UM_COLOR_SELENDOK, RGB(0, 200, 0), 0);
    ::SendMessage(::GetDlgItem(h, IDC_CAPTION_SETTINGS_BACK_COLOR), UM_COLOR_SELENDOK, RGB(0, 0, 200), 0);
    // The Return key goes to the window with the focus and not to a given control, so the font
    // dialog must be in front at this point.
    PressAndAnswer(h, IDC_CAPTION_SETTINGS_FONT, "Font", [](HWND font) {
      SetText(font, IDC_FONT_FACE, "Times New Roman");
      SetText(font, IDC_FONT_SIZE, "24");
      usertest::Press(VK_RETURN);
    });
    PressAndAnswer(h, IDC_CAPTION_SETTINGS_BROWSE, "Open", [&](HWND open) {
      // The name field is emptied first, so that the typed path does not get added to text already
      // there.
      SetText(open, IDC_FILE_NAME, "");
      user::TestDriver d;
      d.Type(picture);
      d.Press(VK_RETURN);
    });
    user::TestDriver().PumpUntilIdle();
    SavePicture(h, "caption_settings.png");
    ClickControl(h, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::string(dlg.m_strTitle), "Displaying Settings Of Caption");
  EXPECT_EQ(transparencyItems, 3);
  EXPECT_EQ(alignItems, 3);
  EXPECT_EQ(positionItems, 2);
  EXPECT_EQ(alignShown, 2);
  // The types field is hidden, yet Ok still takes back the text set in it.
  EXPECT_FALSE(typesVisible);
  EXPECT_EQ(dlg.m_nTransparency, 1);
  EXPECT_EQ(dlg.m_nAlign, 1);
  EXPECT_EQ(dlg.m_nPosition, 1);
  EXPECT_EQ(std::string(dlg.m_strTypes), "Subtitles");
  EXPECT_EQ(dlg.m_clrText, RGB(0, 200, 0));
  EXPECT_EQ(dlg.m_clrBack, RGB(0, 0, 200));
  EXPECT_STREQ(dlg.m_logFont.lfFaceName, "Times New Roman");
  // 24 points at 96 dots per inch are 24 * 96 / 72 = 32 pixels. The minus sign means character
  // height and not cell height.
  EXPECT_EQ(dlg.m_logFont.lfHeight, -32);
  EXPECT_EQ(std::string(dlg.m_strBackImage), picture);
}

TEST_F(CaptionSettingsDlgTest, CancelKeepsTheOpenersValuesAndTheFontStartsFromTheMemberWhenAsked) {
  CCaptionSettingsDlg dlg;
  dlg.m_clrBack = RGB(7, 8, 9);
  dlg.m_nPosition = 1;
  // With this flag set, the font dialog opens with the font held in m_logFont, which the face name
  // read below confirms.
  dlg.m_bUseFont = TRUE;
  std::strcpy(dlg.m_logFont.lfFaceName, "Arial");
  dlg.m_logFont.lfHeight = -16;
  std::string faceShown;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    // The position and the back colour are really changed before Cancel. Without that, unchanged
    // members would prove nothing.
    Choose(h, IDC_CAPTION_SETTINGS_POSITION, 0);
    ::SendMessage(::GetDlgItem(h, IDC_CAPTION_SETTINGS_BACK_COLOR), UM_COLOR_SELENDOK, RGB(200, 0, 0), 0);
    PressAndAnswer(h, IDC_CAPTION_SETTINGS_FONT, "Font", [&](HWND font) {
      faceShown = GetText(font, IDC_FONT_FACE);
      // Escape closes only the font dialog, so the settings dialog is still there for its own
      // Cancel.
      usertest::Press(VK_ESCAPE);
    });
    // The text colour picker's own command does nothing.
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CAPTION_SETTINGS_TEXT_COLOR, BN_CLICKED), 0);
    ClickControl(h, IDCANCEL);
  });
  ASSERT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(faceShown, "Arial");
  // The members still hold what the opener set, so choices made in the dialog reach them only
  // through Ok.
  EXPECT_EQ(dlg.m_clrBack, RGB(7, 8, 9));
  EXPECT_EQ(dlg.m_nPosition, 1);
  EXPECT_STREQ(dlg.m_logFont.lfFaceName, "Arial");
}

}  // namespace
