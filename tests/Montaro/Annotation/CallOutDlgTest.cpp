// The callouts page driven as a user would: adding callouts named per shape and time, the style
// commands of its menu writing into the selected record, deleting with and without a selection,
// the property and text dialogs writing back into the record and the callout file, row clicks
// moving the position, and the shape picker's pages.
#include <gtest/gtest.h>

#include "AnnotationTestSupport.h"
#include "Montaro/Annotation/CallOutDlg.h"
#include "Montaro/Annotation/CalloutFields.h"
#include "Montaro/Annotation/CalloutProperty.h"
#include "Montaro/Annotation/Callout_SelShapeDlg.h"

using namespace calloutfields;
using usertest::ModalDriver;

namespace {

// The ids fill column 1 of the shape table. The rectangle's id is also compared with the id text
// that a new callout reports.
constexpr const char* kRectId = "11111111_2222_3333_4444_555555555555";
constexpr const char* kOvalId = "66666666_2222_3333_4444_555555555555";

class CallOutDlgTest : public PanelTest<CCallOutDlg> {
 protected:
  // Builds a table of three shapes: index 0 is the rectangle, 1 the text shape and 2 the oval.
  // Column 0 holds names, 1 ids and 2 paths. Each shape adds one entry to all three columns,
  // because an index must mean the same shape in each. The project and the list path are set
  // before ShowPage, so that they are in place when the page opens.
  void SetUp() override {
    PanelTest::SetUp();
    manager.tableAColumns[1].Add(kRectId);
    manager.tableAColumns[0].Add("Rectangle");
    manager.tableAColumns[2].Add("path=\"M0 0; L100 0 100 50 0 50; z\"");
    manager.tableAColumns[1].Add(kCalloutTextShapeId);
    manager.tableAColumns[0].Add("Text");
    manager.tableAColumns[2].Add("path=\"M0 0; L100 0 100 50 0 50; z\"");
    manager.tableAColumns[1].Add(kOvalId);
    manager.tableAColumns[0].Add("Oval");
    manager.tableAColumns[2].Add("path=\"M0 0; A100 50\"");
    panel.m_pProjManager = &manager;
    panel.m_strCalloutListPath = (folder / "project.cot").c_str();
    ShowPage(panel, IDD_CALLOUTS);
  }
  // Adds a callout through the page's own add command, after setting the two inputs it depends on:
  // the project position in milliseconds and the index into the shape table. AddAt(5000, 2)
  // therefore gives an oval that starts at 5.000 seconds. The position is written directly into
  // the project, so no position message is sent.
  void AddAt(int64_t position, int shape = 0) {
    manager.position = position;
    panel.m_nShapeIndex = shape;
    Command(33131);
  }
  // Walks over every row and clears the ones that do not match, so at most one row is left
  // selected. Select(-1) matches no row and so removes the selection altogether.
  void Select(int row) {
    for (int i = 0; i < panel.m_list.GetItemCount(); ++i)
      panel.m_list.SetItemState(i, i == row ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Reads what the list control shows, not the records behind it. Column 0 is the name, 1 the
  // start and 2 the length, both in seconds with three decimals.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int i = 0; i < panel.m_list.GetItemCount(); ++i) out.push_back(panel.m_list.GetItemText(i, column).str());
    return out;
  }
  // Takes the names from the project's records. Comparing them with Column(0) shows that rows and
  // records are in the same order, which matters because a row number is used as a record index.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const CalloutRecord& c : manager.calloutList) out.push_back(c.name.str());
    return out;
  }
  // Loads the callout file into a fresh array, so the count tells what was saved and not what is
  // in memory.
  int StoredCount() {
    CArray<CalloutRecord> stored;
    manager.LoadCalloutRecords(panel.m_strCalloutListPath, &stored);
    return static_cast<int>(stored.GetSize());
  }
};

TEST_F(CallOutDlgTest, AddNamesCalloutsByShapeAndTimeAndKeepsRowsInRecordOrder) {
  EXPECT_EQ(panel.m_list.GetHeaderCtrl()->GetItemCount(), 4);
  // Numbers count callouts of the same shape at the same start. The two at 5000 become Rectangle1
  // and Rectangle2, the one at 7000 is Rectangle1 again, and the oval at 5000 is Oval1. The oval
  // goes in after the first callout at 5000, so it stands before Rectangle2 although it was added
  // later.
  AddAt(5000);
  AddAt(5000);
  AddAt(7000);
  AddAt(5000, 2);
  AddAt(1000);  // before every other callout: row 0
  // A callout at the start of others goes right after the first of them.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Rectangle1", "Rectangle1", "Oval1", "Rectangle2", "Rectangle1"}));
  EXPECT_EQ(Column(0), Names());
  EXPECT_EQ(Column(1), (std::vector<std::string>{"1.000", "5.000", "5.000", "5.000", "7.000"}));
  EXPECT_EQ(Column(2), std::vector<std::string>(5, "1.000"));
  const CalloutRecord& first = manager.calloutList[0];
  EXPECT_EQ(first.start, 1000);
  EXPECT_EQ(first.duration, 1000);
  // A new callout starts without filling. The "no filling" style case has to switch filling on
  // first for this reason, or the command would change nothing that could be seen.
  EXPECT_EQ(NoFill(first), 1);
  EXPECT_EQ(first.ShapeIdText(), CString(kRectId));
  EXPECT_EQ(first.position.X, 10.0f);
  EXPECT_EQ(first.position.Height, 10.0f);
  EXPECT_EQ(first.shapePath, manager.tableAColumns[2][0]);
  // One redraw request for each of the five callouts added.
  EXPECT_EQ(Sent(UM_TIMELINE_REDRAW).size(), 5u);
  // A shape that is not in the table gives an empty name.
  EXPECT_EQ(panel.GenerateCalloutName("unknown", 5000), CString());
}

// One menu command and its effect. A null before leaves the record as the previous case left it. A
// null check means that the command must leave the record unchanged, and redraws tells whether
// exactly one frame editor redraw is expected or none.
struct StyleCase {
  const char* what;
  UINT command;
  std::function<void(CalloutRecord&)> before;
  std::function<void(const CalloutRecord&)> check;
  bool redraws;
};

// All cases run in order on one record, so changes carry over from case to case. "No border
// toggles on" needs the border flag at 0, which the 16px case leaves behind; reordering the table
// can break such cases unless they set their own start in before.
TEST_F(CallOutDlgTest, StyleCommandsWriteIntoTheSelectedCallout) {
  // The pickers are replaced by functions that answer at once, so no modal dialog opens and the
  // loop is never held up. TRUE stands for a choice made, and the distinct values show which
  // picker filled which field.
  Pickers().chooseColor = [](CWnd*, COLORREF* c) {
    *c = RGB(10, 20, 30);
    return TRUE;
  };
  Pickers().chooseGradient = [](CWnd*, COLORREF* a, COLORREF* b, int* type) {
    *a = RGB(1, 2, 3);
    *b = RGB(4, 5, 6);
    *type = 1;
    return TRUE;
  };
  Pickers().chooseTransparency = [](CWnd*, int* v) {
    *v = 40;
    return TRUE;
  };
  Pickers().chooseOpenFile = [](CWnd*, const char*, CString* path) {
    *path = "/pictures/a.bmp";
    return TRUE;
  };
  const std::vector<StyleCase> cases = {
      {"16px sets the width and the border", 33106, [](CalloutRecord& c) { SetNoBorder(c, 1); },
       [](const CalloutRecord& c) {
         EXPECT_EQ(BorderWidth(c), 16);
         EXPECT_EQ(NoBorder(c), 0);
       },
       true},
      {"1px", 33091, nullptr, [](const CalloutRecord& c) { EXPECT_EQ(BorderWidth(c), 1); }, true},
      {"no border toggles on", 33077, nullptr, [](const CalloutRecord& c) { EXPECT_EQ(NoBorder(c), 1); }, true},
      {"no border toggles off", 33077, [](CalloutRecord& c) { SetNoBorder(c, 1); },
       [](const CalloutRecord& c) { EXPECT_EQ(NoBorder(c), 0); }, true},
      {"border colour", 33076, nullptr, [](const CalloutRecord& c) { EXPECT_EQ(BorderColor(c), RGB(10, 20, 30)); },
       true},
      {"no filling", 33079, [](CalloutRecord& c) { SetNoFill(c, 0); },
       [](const CalloutRecord& c) { EXPECT_EQ(NoFill(c), 1); }, true},
      {"colour filling", 33080, [](CalloutRecord& c) { SetFillKind(c, 2); },
       [](const CalloutRecord& c) {
         // The case starts from fill kind 2, so a 0 here shows that choosing a plain colour also
         // leaves the gradient kind.
         EXPECT_EQ(NoFill(c), 0);
         EXPECT_EQ(FillKind(c), 0);
         EXPECT_EQ(FillColor(c), RGB(10, 20, 30));
       },
       true},
      {"gradient filling", 33081, nullptr,
       [](const CalloutRecord& c) {
         EXPECT_EQ(NoFill(c), 0);
         EXPECT_EQ(FillKind(c), 2);
         EXPECT_EQ(GradientType(c), 1);
         EXPECT_EQ(FillColor(c), RGB(1, 2, 3));
         EXPECT_EQ(FillColor2(c), RGB(4, 5, 6));
       },
       true},
      {"image filling", 33188, nullptr,
       [](const CalloutRecord& c) { EXPECT_EQ(c.picturePath, CString("/pictures/a.bmp")); }, true},
      {"transparency", 33176, nullptr, [](const CalloutRecord& c) { EXPECT_EQ(Transparency(c), 40); }, true},
      {"flip horizontal", 33177, nullptr, [](const CalloutRecord& c) { EXPECT_EQ(c.pictureFlipX, 1); }, true},
      {"flip vertical back", 33178, [](CalloutRecord& c) { c.pictureFlipY = 1; },
       [](const CalloutRecord& c) { EXPECT_EQ(c.pictureFlipY, 0); }, true},
      {"plain stores nothing", 33084, nullptr, nullptr, true},
      {"3D stores nothing", 33083, nullptr, nullptr, true},
      {"shadow does nothing", 33082, nullptr, nullptr, false},
      {"keep aspect does nothing", 33090, nullptr, nullptr, false},
      {"fit to text does nothing", 33089, nullptr, nullptr, false},
      {"rotate does nothing", 33181, nullptr, nullptr, false},
  };
  AddAt(2000);
  Select(0);
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.what);
    CalloutRecord& record = manager.calloutList[0];
    if (c.before) c.before(record);
    // The record is encoded before and after the command, so that an unwanted change in any
    // encoded field shows up without naming the fields. The picture path is compared separately.
    std::vector<uint8_t> before(CalloutRecordLayout::kSize), after(CalloutRecordLayout::kSize);
    EncodeCalloutRecord(record, before.data());
    const CString picture = record.picturePath;
    // Drops the messages of the add and of earlier cases, so that the count below belongs to this
    // command alone.
    broadcasts.clear();
    Command(c.command);
    EncodeCalloutRecord(manager.calloutList[0], after.data());
    if (c.check) {
      c.check(manager.calloutList[0]);
    } else {
      EXPECT_TRUE(before == after && picture == manager.calloutList[0].picturePath);
    }
    const auto redraws = Sent(UM_FRAME_EDITOR_REDRAW);
    // An assertion that stops the test, because the next check reads element 0 of this list.
    ASSERT_EQ(redraws.size(), c.redraws ? 1u : 0u);
    if (c.redraws) {
      // The message carries the address of the rectangle inside the stored record, so a receiver
      // that keeps it depends on the record staying where it is.
      EXPECT_EQ(redraws[0].lParam, reinterpret_cast<LPARAM>(PixelRect(manager.calloutList[0])));
    }
  }
  EXPECT_TRUE(app.messages.empty());
}

TEST_F(CallOutDlgTest, CommandsWithoutASelectedRowOnlyAskForOne) {
  Command(33139);  // "Del all" on an empty list does nothing
  EXPECT_TRUE(app.messages.empty());
  AddAt(1000);
  AddAt(2000);
  // Removes any selection that adding may have left.
  Select(-1);
  // Among these are delete (33132), delete all (33139), properties (33138), the 16px border
  // (33106), the border toggle (33077) and colour filling (33080). Each must give exactly one
  // message, so the messages are cleared in every round.
  for (UINT id : {33132u, 33139u, 33133u, 33138u, 33106u, 33077u, 33080u, 6516u}) {
    SCOPED_TRACE(id);
    app.messages.clear();
    Command(id);
    EXPECT_EQ(app.messages, std::vector<std::string>{"Please select an item."});
  }
  // Both callouts remain, and the width is still 0 although the 16px command was among those sent.
  EXPECT_EQ(manager.calloutList.GetSize(), 2);
  EXPECT_EQ(BorderWidth(manager.calloutList[0]), 0);
}

TEST_F(CallOutDlgTest, DeleteAndDeleteAllRewriteTheCalloutFile) {
  AddAt(1000);
  AddAt(2000);
  AddAt(3000);
  Select(1);
  // Each of the three adds asked for a timeline redraw, so they are cleared to count only the one
  // from the delete.
  broadcasts.clear();
  Command(33132);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"1.000", "3.000"}));
  EXPECT_EQ(StoredCount(), 2);
  EXPECT_EQ(Sent(UM_TIMELINE_REDRAW).size(), 1u);
  EXPECT_TRUE(app.messages.empty());  // no confirmation

  // Delete all works on the whole list, but it still needs a selected row to get past the request
  // to select an item. Which row it is makes no difference.
  Select(0);
  app.answer = IDCANCEL;  // "No"
  Command(33139);
  EXPECT_EQ(app.messages, std::vector<std::string>{"Are you sure to delete all items?"});
  EXPECT_EQ(manager.calloutList.GetSize(), 2);
  app.answer = IDOK;  // "Yes"
  Command(33139);
  EXPECT_EQ(manager.calloutList.GetSize(), 0);
  EXPECT_EQ(panel.m_list.GetItemCount(), 0);
  EXPECT_EQ(StoredCount(), 0);
}

TEST_F(CallOutDlgTest, ThePropertyDialogWritesBackIntoTheRecordRowAndFile) {
  AddAt(4000);
  // The reference stays usable because no callout is added or removed after this point.
  CalloutRecord& record = manager.calloutList[0];
  // Text and picture start filled, so that emptying them in the dialog can be told apart from
  // never writing them.
  record.text = "old text";
  record.picturePath = "/old.bmp";
  record.durationSeconds = 0;  // the slider opens at its minimum
  // The current row is set by hand as well as the selection, so that both point at the same
  // callout when the dialog writes back.
  panel.m_nCurrentRow = 0;
  Select(0);
  std::string showText, name, x;
  // The driver must exist before the command is sent, because the command does not return until
  // the dialog is closed. Values are read before anything is typed, so they show how the dialog
  // was filled from the record.
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    showText = GetText(h, IDC_CALLOUT_SHOW_TEXT);
    name = GetText(h, IDC_CALLOUT_NAME);
    x = GetText(h, IDC_CALLOUT_X);
    SetText(h, IDC_CALLOUT_NAME, "   ");
    ClickControl(h, IDOK);  // a name of blanks keeps the dialog open
    // Lets the refused Ok run to its end before the name is changed; otherwise the click could
    // meet the new name and close the dialog.
    user::TestDriver().PumpUntilIdle();
    SetText(h, IDC_CALLOUT_NAME, " Arrow ");
    SetText(h, IDC_CALLOUT_TEXT, "");
    SetText(h, IDC_CALLOUT_IMAGE, "");
    SetText(h, IDC_CALLOUT_X, "12.5");
    ::SendDlgItemMessage(h, IDC_CALLOUT_FADE_SLIDER, TBM_SETPOS, TRUE, 7);
    ClickControl(h, IDOK);
  });
  Command(33138);
  EXPECT_EQ(showText, "1 s");
  EXPECT_EQ(name, "Rectangle1");
  EXPECT_EQ(x, "10.0");
  EXPECT_EQ(app.messages, std::vector<std::string>{"Name must be filled."});
  // The blanks around the typed " Arrow " are trimmed.
  EXPECT_EQ(record.name, CString("Arrow"));
  EXPECT_EQ(record.duration, 1000);
  // The record held 0 seconds, but the slider opened at 1, and Ok stores what the slider shows.
  // The length in milliseconds agrees with it at 1000.
  EXPECT_EQ(record.durationSeconds, 1.0f);
  EXPECT_EQ(FadeOutSeconds(record), 7.0f);
  EXPECT_EQ(record.position.X, 12.5f);
  EXPECT_TRUE(record.text.IsEmpty());
  EXPECT_TRUE(record.picturePath.IsEmpty());
  EXPECT_EQ(HotAction(record), 0);
  EXPECT_EQ(Column(0), std::vector<std::string>{"Arrow"});
  // The file is read back too, since the row and the record could be right while nothing was
  // saved.
  CArray<CalloutRecord> stored;
  manager.LoadCalloutRecords(panel.m_strCalloutListPath, &stored);
  ASSERT_EQ(stored.GetSize(), 1);
  EXPECT_EQ(stored[0].name, CString("Arrow"));
  // Properties alone do not ask the timeline to redraw.
  EXPECT_EQ(Sent(UM_TIMELINE_REDRAW).size(), 1u);
}

TEST_F(CallOutDlgTest, ADoubleClickOnATextCalloutEditsItsTextThenItsProperties) {
  // Shape index 1 is the text shape, for which a double click opens the text dialog before the
  // properties.
  AddAt(1000, 1);
  SavePicture(panel.m_hWnd, "callouts_panel.png");
  Select(0);
  int dialogs = 0;
  // One driver answers both dialogs, because the second opens within the same double click. Both
  // have the same window class, so the first must be gone before the wait for the second, or that
  // wait could find the first again.
  ModalDriver text("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ++dialogs;
    SetText(h, 6604, "Hello");
    ClickControl(h, IDOK);
    ASSERT_TRUE(ModalDriver::WaitGone(h));
    HWND property = ModalDriver::WaitFor("#32770");
    ASSERT_NE(property, nullptr);
    ++dialogs;
    EXPECT_EQ(GetText(property, IDC_CALLOUT_TEXT), "Hello");
    ClickControl(property, IDCANCEL);  // the text stays; the properties are unchanged
  });
  CRect row;
  panel.m_list.GetItemRect(0, &row, LVIR_BOUNDS);
  broadcasts.clear();
  panel.m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 5, row.top + 3));
  driver.PumpUntilIdle();
  // Guards against a driver that stopped halfway: the text could be stored without the second
  // dialog ever opening.
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(manager.calloutList[0].text, CString("Hello"));
  // The single redraw comes from the text edit, as the property dialog was cancelled.
  EXPECT_EQ(Sent(UM_TIMELINE_REDRAW).size(), 1u);
  EXPECT_EQ(StoredCount(), 1);
}

TEST_F(CallOutDlgTest, AClickOnARowSelectsTheItemAndMovesThePosition) {
  AddAt(1000);
  AddAt(3000);
  // Moves the position away from both callouts, so that arriving at 3000 can only come from the
  // click.
  manager.position = 0;
  broadcasts.clear();
  CRect row;
  panel.m_list.GetItemRect(1, &row, LVIR_BOUNDS);
  driver.Click(panel.m_list.m_hWnd, CPoint(row.left + 5, row.top + 3));
  driver.PumpUntilIdle();
  const auto selected = Sent(UM_EDIT_ITEM_SELECTED);
  ASSERT_EQ(selected.size(), 1u);
  // The message gives the row clicked, here the second one.
  EXPECT_EQ(selected[0].wParam, 1u);
  EXPECT_EQ(manager.position, 3000);
  EXPECT_EQ(Sent(UM_POSITION_CHANGED).size(), 1u);
  // The frame editor's choice selects the row while the callouts page is current.
  app.m_nTaskPage = 5;
  panel.SendMessage(UM_FRAME_EDITOR_ITEM_SELECTED, 0, 0);
  EXPECT_EQ(FirstSelectedRow(panel.m_list), 0);
  // With another page current the same message, now naming row 1, is ignored and row 0 stays
  // selected.
  app.m_nTaskPage = 3;
  panel.SendMessage(UM_FRAME_EDITOR_ITEM_SELECTED, 0, 1);
  EXPECT_EQ(FirstSelectedRow(panel.m_list), 0);
}

TEST_F(CallOutDlgTest, TheShapePickerPagesThroughTheTableAndReturnsTheClickedShape) {
  // Adds 13 shapes to the three from SetUp, which makes 16. A page holds 15, so the last page is
  // page 1, begins at index 15 and has a single shape.
  for (int i = 3; i < 16; ++i) {
    CString id;
    id.Format("ID%02d", i);
    manager.tableAColumns[1].Add(id);
    manager.tableAColumns[0].Add("S");
    manager.tableAColumns[2].Add("path=\"M0 0; L10 0 10 10; z\"");
  }
  CCallout_SelShapeDlg dlg;
  dlg.m_pShapeTable = &manager.tableA;
  // The values start at -1, which no check expects, so a driver that never ran cannot pass.
  int pageAfterLast = -1, firstAfterLast = -1, pageAfterNext = -1;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    SavePicture(h, "callout_shapes.png");
    usertest::ClickAt(h, dlg.m_pageButtons[3].CenterPoint());  // last
    EXPECT_TRUE(user::TestDriver().PumpUntilIdle());
    pageAfterLast = dlg.m_nPage;
    firstAfterLast = dlg.m_nFirstIndex;
    usertest::ClickAt(h, dlg.m_pageButtons[2].CenterPoint());  // next stays on the last page
    user::TestDriver().PumpUntilIdle();
    pageAfterNext = dlg.m_nPage;
    const Gdiplus::RectF empty = dlg.m_cells[4];  // no shape there: ignored
    usertest::ClickAt(h, CPoint(static_cast<int>(empty.X + 5), static_cast<int>(empty.Y + 5)));
    user::TestDriver().PumpUntilIdle();
    // The result is the page's first index plus the cell: 15 + 0 gives 15. Cell 4 on this page
    // would be 19, beyond the 16 shapes, so clicking it leaves the dialog open.
    const Gdiplus::RectF cell = dlg.m_cells[0];
    usertest::ClickAt(h, CPoint(static_cast<int>(cell.X + 5), static_cast<int>(cell.Y + 5)));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(pageAfterLast, 1);
  EXPECT_EQ(firstAfterLast, 15);
  EXPECT_EQ(pageAfterNext, 1);
  EXPECT_EQ(dlg.m_nResult, 15);
  EXPECT_EQ(dlg.LastPage(), 1);
  // Two quoted pieces are joined into one path. The prefixes, the quotes and the blanks between
  // and after the pieces go, while the blanks inside the path data stay because they separate the
  // numbers.
  EXPECT_EQ(CCallout_SelShapeDlg::CleanPathData("path=\"M0 0\"\t path=\"; L1 1\" "), CString("M0 0; L1 1"));
}

}  // namespace
