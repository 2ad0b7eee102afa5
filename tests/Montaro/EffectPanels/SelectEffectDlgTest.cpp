// The effect gallery and the pickers: cells and buttons laid out from the client rectangle, paging,
// selection and the double click that adds an effect, the search, the fallback picture, the hover
// tips; the particle picker's choice; the text-effect pop-up's gradient.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Montaro/EffectPanels/SelectTextEffectDlg.h"
#include "ZoomPageFixture.h"

using usertest::ModalDriver;
using namespace zoomtest;

namespace {

// The gallery is a member of the fixture's page and is reached by reference, so it lives and dies
// with that page. Tests that need effects fill the list before Open, which is when the gallery
// takes its count.
class SelectEffectDlgTest : public ZoomPageTest {
 protected:
  CSelectEffectDlg& gallery = page.m_dlgGallery;

  HWND G() { return gallery.m_hWnd; }
  // The argument is a place on the visible page, 0 to 15, not an effect number. On page 1, cell 5
  // shows effect 16 + 5 = 21.
  CPoint CellCentre(int cell) {
    const Gdiplus::RectF& r = gallery.m_arrCells[cell];
    return CPoint(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
  }
  // The buttons are 0 for the first page, 1 for the previous, 2 for the next and 3 for the last.
  void ClickButton(int i) {
    driver.Click(G(), gallery.m_rcPageButtons[i].CenterPoint());
    driver.PumpUntilIdle();
  }
  // Forces a repaint before reading, so that the pixels show the current state. The buffer holds
  // red in bits 16 to 23 while a COLORREF holds it in the lowest byte, hence the rebuilding
  // through RGB. A point outside the window gives 0xFFFFFFFF, which no RGB value can equal because
  // its top byte is 0.
  COLORREF Pixel(CPoint p) {
    gallery.Invalidate(TRUE);
    driver.PumpUntilIdle();
    int w = 0, h = 0;
    std::vector<uint32_t> px = user::TestDriver::ReadPixels(G(), true, &w, &h);
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return 0xFFFFFFFF;
    const uint32_t v = px[static_cast<size_t>(p.y * w + p.x)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // There may be no list at all until something is added, and that counts as 0 entries.
  int EntryCount() { return List() ? List()->count() : 0; }
};

TEST_F(SelectEffectDlgTest, CellsAndButtonsAreLaidOutFromTheClientRectangle) {
  FillEffects(3);
  Open();
  CRect client;
  gallery.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(600, 400));  // the gallery fills the page
  ASSERT_EQ(gallery.m_arrCells.GetSize(), 16);
  // Four columns 110 apart and four rows 90 apart: cells of 100 by 80 with a gap of 10. Cell 5 is
  // column 1, row 1, at 110 + 110 = 220 and 10 + 90 = 100. The grid includes the gap after the
  // last cell: 440 + 100 + 10 = 550.
  EXPECT_EQ(gallery.m_rcGrid, CRect(110, 10, 550, 370));
  struct Case {
    int cell;
    float x, y;
  };
  for (const Case& c : {Case{0, 110, 10}, Case{1, 220, 10}, Case{5, 220, 100}, Case{15, 440, 280}}) {
    EXPECT_EQ(gallery.m_arrCells[c.cell].X, c.x) << c.cell;
    EXPECT_EQ(gallery.m_arrCells[c.cell].Y, c.y) << c.cell;
    EXPECT_EQ(gallery.m_arrCells[c.cell].Width, 100.0f);
    EXPECT_EQ(gallery.m_arrCells[c.cell].Height, 80.0f);
  }
  // The bar starts 10 to the right of the grid. Its buttons are 20 square and 30 apart, so button
  // 3 begins at 20 + 3 * 30 = 110.
  EXPECT_EQ(gallery.m_rcPageBar, CRect(560, 10, 590, 370));
  EXPECT_EQ(gallery.m_nPageButtons, 4);
  EXPECT_EQ(gallery.m_rcPageButtons[0], CRect(560, 20, 580, 40));
  EXPECT_EQ(gallery.m_rcPageButtons[3], CRect(560, 110, 580, 130));
  EXPECT_EQ(gallery.m_rcSearch, CRect(560, 160, 580, 180));
  EXPECT_EQ(gallery.m_nEffectCount, 3);
}

TEST_F(SelectEffectDlgTest, PagesOf16WithTheLastPageKeptByNext) {
  FillEffects(107);
  Open();
  // Pages count from 0: 107 effects fill six pages of 16, and the remaining 11 stand on page 6.
  EXPECT_EQ(gallery.LastPage(), 6);
  struct Step {
    int button;
    int page;
  };
  // The steps run on one gallery, each from the page the last one left. The first checks that
  // "previous" stops at page 0, the fifth that "next" stops at page 6.
  const Step steps[] = {{1, 0}, {2, 1}, {2, 2}, {3, 6}, {2, 6}, {1, 5}, {0, 0}};
  for (const Step& s : steps) {
    ClickButton(s.button);
    EXPECT_EQ(gallery.m_nPage, s.page) << "button " << s.button;
    EXPECT_EQ(gallery.m_nFirstItem, 16 * s.page);
  }
  // The last page shows effects 96 to 106 and five empty grey cells.
  ClickButton(3);
  EXPECT_EQ(Pixel(CellCentre(10)), PictureColour(106));
  EXPECT_EQ(Pixel(CellCentre(11)), RGB(0xB6, 0xB6, 0xB6));
  SavePicture(G(), "effect_gallery_last_page.png");
}

TEST_F(SelectEffectDlgTest, WithoutEffectsThePageStaysAndNothingIsAdded) {
  Open();
  EXPECT_EQ(gallery.m_nEffectCount, 0);
  // With a count of 0 neither "next" nor "last" may leave page 0; a last page worked out from an
  // empty list must not become negative.
  ClickButton(2);
  ClickButton(3);
  EXPECT_EQ(gallery.m_nPage, 0);
  driver.DoubleClick(G(), CellCentre(0));
  driver.PumpUntilIdle();
  EXPECT_EQ(EntryCount(), 0);
}

TEST_F(SelectEffectDlgTest, ADoubleClickOnTheSelectedCellAddsThatEffectAtThePosition) {
  FillEffects(40);
  Open();
  ClickButton(2);  // page 1
  // Set after Open, so the start of the new entry is shown to come from the position at the moment
  // of the double click.
  manager.position = 6000;
  driver.DoubleClick(G(), CellCentre(5));
  driver.PumpUntilIdle();
  EXPECT_EQ(gallery.m_nSelected, 21);
  ASSERT_EQ(EntryCount(), 1);
  EXPECT_EQ(List()->entries[0].effectId, 21);
  EXPECT_EQ(std::string(List()->entries[0].name), "E_21");
  EXPECT_EQ(List()->entries[0].start, 6000);
  // A double click also contains a plain click on the cell, yet the timeline is told once, because
  // the selection alone changes no entries.
  EXPECT_EQ(usertest::Recorder::Get().Records(timeline, UM_TRACK_ITEMS_CHANGED).size(), 1u);
  // The selected cell is framed in green.
  EXPECT_EQ(gallery.m_rcSelected, CRect(220, 100, 320, 180));
  // One pixel inside the cell's left edge lies on the frame, while the centre must still show the
  // picture.
  EXPECT_EQ(Pixel({221, 140}), RGB(0, 255, 0));
  EXPECT_EQ(Pixel({270, 140}), PictureColour(21));
  SavePicture(G(), "effect_gallery_selection.png");
}

TEST_F(SelectEffectDlgTest, ADoubleClickElsewhereOrPastTheEffectsAddsNothing) {
  FillEffects(20);
  Open();
  // Released on cell 5, double-clicked on cell 3.
  driver.Click(G(), CellCentre(5));
  driver.PumpUntilIdle();
  const CPoint other = CellCentre(3);
  // Sent directly, because the driver's double click would first select the cell with its own
  // click. Here cell 5 stays selected while the message points at cell 3, so nothing may be added.
  gallery.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(other.x, other.y));
  EXPECT_EQ(EntryCount(), 0);
  // A cell past the last effect is selected by a click but adds nothing.
  ClickButton(3);
  // With 20 effects the last page begins at 16, so cell 6 stands for number 22, which does not
  // exist.
  driver.DoubleClick(G(), CellCentre(6));
  driver.PumpUntilIdle();
  EXPECT_EQ(gallery.m_nSelected, 22);
  EXPECT_EQ(EntryCount(), 0);
}

TEST_F(SelectEffectDlgTest, ADragSelectsTheCellWhereTheButtonIsReleased) {
  FillEffects(20);
  Open();
  driver.MouseDown(G(), CellCentre(2));
  driver.MouseMove(G(), CellCentre(4));
  driver.MouseMove(G(), CellCentre(7));
  driver.MouseUp(G(), CellCentre(7));
  driver.PumpUntilIdle();
  EXPECT_EQ(gallery.m_nSelected, 7);
  EXPECT_EQ(EntryCount(), 0);  // a selection alone adds nothing
  // Released outside every cell, the selection stays.
  driver.MouseDown(G(), CellCentre(1));
  // The point (5, 5) lies left of and above the grid, which begins at (110, 10).
  driver.MouseUp(G(), {5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(gallery.m_nSelected, 7);
}

TEST_F(SelectEffectDlgTest, AnEffectWithoutAStoredNameIsNotAdded) {
  FillEffects(10);
  // Effects 4 to 9 keep their cells but lose their stored names. Number 6 is therefore refused
  // while number 2 is still added.
  effects.effectNames.SetSize(4);  // the stored names end early
  Open();
  driver.DoubleClick(G(), CellCentre(6));
  driver.PumpUntilIdle();
  EXPECT_EQ(EntryCount(), 0);
  driver.DoubleClick(G(), CellCentre(2));
  driver.PumpUntilIdle();
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(SelectEffectDlgTest, ACellWithoutAPictureShowsPicture18) {
  // The second argument names the effects left without a picture. The list has to reach past 18,
  // so that the picture used in its place exists.
  FillEffects(20, {3});
  Open();
  EXPECT_EQ(Pixel(CellCentre(2)), PictureColour(2));
  EXPECT_EQ(Pixel(CellCentre(3)), PictureColour(18));
}

TEST_F(SelectEffectDlgTest, SearchMovesToThePageAndCellOfTheFirstMatch) {
  FillEffects(40);
  CString answer;
  bool confirm = true;
  // The prompt reads the answer and the confirmation by reference, so one installed function
  // serves every case of the table.
  EffectGallerySearchPrompt() = [&](CWnd*, CString* text) {
    *text = answer;
    return confirm ? TRUE : FALSE;
  };
  Open();
  struct Case {
    const char* text;
    bool ok;
    int selected;
    int page;
    int cell;  // framed cell on the page
  };
  // The cases build on each other. A text without a match and a cancelled prompt both have to keep
  // 16 selected on page 1, although "Effect 3" would have matched. Case is ignored and a part of
  // the label is enough: "ECT 39" finds 39, which is page 2, cell 39 - 32 = 7.
  const Case cases[] = {
      {"Effect 15", true, 15, 0, 15}, {"effect 16", true, 16, 1, 0}, {"nothing like it", true, 16, 1, 0},
      {"Effect 3", false, 16, 1, 0},  {"ECT 39", true, 39, 2, 7},
  };
  for (const Case& c : cases) {
    answer = c.text;
    confirm = c.ok;
    driver.Click(G(), gallery.m_rcSearch.CenterPoint());
    driver.PumpUntilIdle();
    EXPECT_EQ(gallery.m_nSelected, c.selected) << c.text;
    EXPECT_EQ(gallery.m_nPage, c.page) << c.text;
    EXPECT_EQ(gallery.m_nFirstItem, 16 * c.page) << c.text;
    const Gdiplus::RectF& r = gallery.m_arrCells[c.cell];
    EXPECT_EQ(gallery.m_rcSelected.TopLeft(), CPoint(static_cast<int>(r.X), static_cast<int>(r.Y))) << c.text;
  }
  // Without a search box installed the search is cancelled.
  EffectGallerySearchPrompt() = nullptr;
  driver.Click(G(), gallery.m_rcSearch.CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(gallery.m_nSelected, 39);
}

TEST_F(SelectEffectDlgTest, PageButtonsAndSearchShowTheirTipsWhileThePointerStays) {
  const std::filesystem::path tips = std::filesystem::path(folder.path()) / "Datas" / "Tips";
  std::filesystem::create_directories(tips);
  // One tip per line, in the order of the page buttons, so button 2 shows the third line. "Search"
  // is not in the file; that tip comes from the gallery.
  std::ofstream(tips / "pgctrltips.dat", std::ios::binary)
      << "First page\r\nPrevious page\r\nNext page\r\nLast page\r\n";
  ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP));
  FillEffects(40);
  Open();
  driver.MouseMove(G(), gallery.m_rcPageButtons[2].CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(app.m_dlgHelpTip.m_strTipText, "Next page");
  EXPECT_TRUE(::IsWindowVisible(app.m_dlgHelpTip.m_hWnd));
  EXPECT_EQ(gallery.m_nHoverTimer, TIMER_GALLERY_HOVER);
  // The tip stands to the right of the button.
  CRect tip;
  app.m_dlgHelpTip.GetWindowRect(&tip);
  CPoint corner(gallery.m_rcPageButtons[2].right + 2, gallery.m_rcPageButtons[2].bottom);
  gallery.ClientToScreen(&corner);
  EXPECT_EQ(tip.TopLeft(), corner);
  driver.MouseMove(G(), gallery.m_rcSearch.CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(app.m_dlgHelpTip.m_strTipText, "Search");
  // One tick after the pointer left every button, the hover timer ends.
  driver.MouseMove(G(), CellCentre(0));
  driver.PumpUntilIdle();
  // The ticks are sent by hand so that the test does not depend on real time. A timer value of -1
  // means that none is running.
  gallery.SendMessage(WM_TIMER, TIMER_GALLERY_HOVER, 0);
  gallery.SendMessage(WM_TIMER, TIMER_GALLERY_HOVER, 0);
  EXPECT_EQ(gallery.m_nHoverTimer, -1);
  // The page goes before the tip window, since the gallery shows its tips through that shared
  // window.
  page.DestroyWindow();
  app.m_dlgHelpTip.DestroyWindow();
}

TEST_F(SelectEffectDlgTest, AMissingTipsFileLeavesTheButtonsWithoutTips) {
  ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP));
  FillEffects(3);
  Open();
  EXPECT_EQ(gallery.m_arrTips.GetSize(), 0);
  // Hovering with an empty tip list must not look up an entry in it; the text simply stays empty.
  driver.MouseMove(G(), gallery.m_rcPageButtons[1].CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(app.m_dlgHelpTip.m_strTipText, "");
  page.DestroyWindow();
  app.m_dlgHelpTip.DestroyWindow();
}

TEST_F(SelectEffectDlgTest, TheParticlePickerReturnsTheChosenPicture) {
  CPtrArray images;
  CStringArray labels, stored;
  CPtrArray lists;
  lists.Add(&labels);
  lists.Add(&stored);
  for (int i = 0; i < 3; ++i) {
    images.Add(Picture(static_cast<BYTE>(80 * i), 90, 0));
    labels.Add(CString(("p" + std::to_string(i)).c_str()));
    stored.Add(labels[i]);
  }
  // Both rounds click the same cell, so the closing button alone decides the result: 2 after OK,
  // the starting 0 after Cancel.
  for (int button : {IDOK, IDCANCEL}) {
    CSelectParticleDlg picker;
    picker.m_pImages = &images;
    picker.m_pNameLists = &lists;
    picker.m_nSelected = 0;
    // Has to exist before DoModal, which blocks until the dialog closes; the lambda does its
    // clicks during that time.
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      user::TestDriver().PumpUntilIdle();
      const Gdiplus::RectF& r = picker.m_selectDlg.m_arrCells[2];
      usertest::ClickAt(picker.m_selectDlg.m_hWnd,
                        {static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2)});
      user::TestDriver().PumpUntilIdle();
      if (button == IDOK) SavePicture(h, "particle_picker.png");
      ClickControl(h, button);
    });
    EXPECT_EQ(picker.DoModal(), button);
    EXPECT_EQ(picker.m_nSelected, button == IDOK ? 2 : 0);
    EXPECT_EQ(picker.SelectedImage(), images[button == IDOK ? 2 : 0]);
  }
  // The picker only borrows the pictures. The array holds untyped pointers, so the cast is needed
  // for the right destructor to run.
  for (INT_PTR i = 0; i < images.GetSize(); ++i) delete static_cast<Gdiplus::Image*>(images[i]);
}

TEST_F(SelectEffectDlgTest, TheTextEffectPopupPaintsTheApplicationGradient) {
  // With both ends of the gradient equal, the centre pixel has a known colour whatever the
  // direction or the size of the window.
  app.m_clrGradientFrom = RGB(200, 10, 10);
  app.m_clrGradientTo = RGB(200, 10, 10);
  CSelectTextEffectDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SELECT_TEXT_EFFECT, &host));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  char caption[64] = {};
  dlg.GetWindowText(caption, sizeof caption);
  EXPECT_STREQ(caption, "Select Text Effect");
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(dlg.m_hWnd, true, &w, &h);
  ASSERT_GT(w * h, 0);
  const uint32_t v = px[static_cast<size_t>((h / 2) * w + w / 2)];
  EXPECT_EQ(RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF), RGB(200, 10, 10));
  // Enter and Escape leave it open.
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
  dlg.DestroyWindow();
}

}  // namespace
