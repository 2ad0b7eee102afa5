// The cursor effects panel: adding at the position in time order with the clip's extension,
// deleting one or all with the list file rewritten, the reload on showing; and the settings
// dialog: its values reaching the record, the shipped pictures, colours that follow only a chosen
// shape, and the show-cursor box.
#include <gtest/gtest.h>

#include <fstream>

#include "AnnotationTestSupport.h"
#include "IconFiles.h"
#include "Montaro/Annotation/CursorEffectDlg.h"
#include "Montaro/Annotation/CursorEffectFields.h"
#include "platform/mfc/CommonControls.h"

using usertest::ModalDriver;

namespace {

// A small 24-bit BMP of one colour.
void WriteBmp(const std::filesystem::path& path, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  // BMP rows are padded to a multiple of four bytes: a width of 8 gives 24 bytes as it is, a width
  // of 5 would give 15 padded to 16.
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(stride * height);
  // The 54 bytes are the 14-byte file header plus the 40-byte info header. Zero filling also sets
  // the compression field to "uncompressed" and clears the row padding.
  std::vector<uint8_t> bytes(54 + dataSize, 0);
  // Writes the low byte first, as BMP headers require, whatever the byte order of the machine.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height means the rows run from the bottom up. With a single colour the row order
  // makes no difference.
  put32(22, static_cast<uint32_t>(height));
  // Planes and bits per pixel are 16-bit fields. Writing the low byte is enough because the high
  // byte is already zero.
  bytes[26] = 1;
  bytes[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bytes[54 + y * stride + x * 3];
      // BMP pixels are stored blue, green, red, the reverse of the parameter order.
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // a dialog can open it at once.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Chooses item `index` of a combo box and tells the dialog as the user's choice would.
void ChooseComboItem(HWND dialog, int id, int index) {
  // CB_SETCURSEL changes the selection without notifying the parent, so the notification has to be
  // sent by hand or the dialog's handler would not run.
  HWND combo = ::GetDlgItem(dialog, id);
  ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

// Moves a slider and tells the dialog as a drag would.
void MoveSlider(HWND dialog, int id, int position) {
  // TBM_SETPOS is silent too. The WM_HSCROLL carries the notification code in the low word and the
  // position in the high word, so positions must fit in 16 bits.
  HWND slider = ::GetDlgItem(dialog, id);
  ::SendMessage(slider, TBM_SETPOS, TRUE, position);
  ::SendMessage(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(slider));
}

// Picks a colour in a colour picker as its popup would.
void PickColour(HWND dialog, int id, COLORREF colour) {
  ::SendMessage(::GetDlgItem(dialog, id), UM_COLOR_SELENDOK, colour, 0);
}

// Each test works on the in-memory manager.cursorList and on the list file behind it; Stored()
// reads the file back so that the two can be checked separately. Select and Column here hide the
// base fixture's versions.
class CursorEffectDlgTest : public PanelTest<CCursorEffectDlg> {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Shipped pictures are looked up below this folder, so a test sees just the ones it writes
    // there itself.
    app.m_strAppPath = folder.path().c_str();
    manager.cursorListPath = (folder / "project.cse").c_str();
    panel.m_pProjManager = &manager;
    // The panel and the manager must name the same file, because the panel's commands are checked
    // by reading manager.cursorListPath.
    panel.m_strCursorListPath = manager.cursorListPath;
    ShowPage(panel, IDD_CURSOR_EFFECT);
  }
  void AddAt(int64_t position) {
    // The position has to be set before the command, which takes the new effect's time from it.
    manager.position = position;
    Command(33057);
  }
  void Select(int row) {
    // Sets the state of each row, not just the wanted one, so an earlier selection cannot linger.
    // A row number outside the list clears the selection.
    for (int i = 0; i < panel.m_list.GetItemCount(); ++i)
      panel.m_list.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int i = 0; i < panel.m_list.GetItemCount(); ++i) out.push_back(panel.m_list.GetItemText(i, column).str());
    return out;
  }
  CArray<CursorRecord> Stored() {
    CArray<CursorRecord> stored;
    manager.LoadCursorRecords(manager.cursorListPath, (folder / "cursor.tmp").c_str(), &stored);
    return stored;
  }
  // A project whose first track holds one clip from 0 to 2 s.
  void MakeProjectWithClip(const char* path) {
    // Replaces all projects with this one. Times are in milliseconds, so an effect at 500 or 1500
    // falls on the clip and one at 3000 falls past its end.
    ProjectRecord project;
    TrackRecord track;
    track.kind = kTrackVideo;
    ClipRecord clip;
    clip.start = 0;
    clip.timelineLength = 2000;
    clip.sourceLength = 2000;
    clip.mediaKind = kMediaImage;
    clip.SetSourcePath(path);
    track.clips.push_back(std::move(clip));
    project.tracks.push_back(std::move(track));
    manager.projectList.projects.clear();
    manager.projectList.projects.push_back(std::move(project));
  }
};

// The effects are added as 1500, 500, 3000, so the second must be inserted before the first for
// the rows and the list to end up sorted.
TEST_F(CursorEffectDlgTest, AddingKeepsTimeOrderAndDeletingRewritesTheListFile) {
  MakeProjectWithClip("/media/take one.avi");
  manager.AddNotifyWindow(host.m_hWnd);
  AddAt(1500);
  AddAt(500);
  AddAt(3000);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0.50", "1.50", "3.00"}));
  // The extension comes from the clip under the effect's time. At 3000 the clip has already ended
  // at 2000, so that cell is empty.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"avi", "avi", ""}));
  ASSERT_EQ(manager.cursorList.GetSize(), 3);
  EXPECT_EQ(manager.cursorList[0].start, 500);
  // A new effect starts out as 16 by 16, before any visit to the settings dialog.
  EXPECT_EQ(manager.cursorList[0].values16[0], 16);
  EXPECT_EQ(manager.cursorList[0].values16[1], 16);
  EXPECT_EQ(Sent(UM_POSITION_CHANGED).size(), 3u);  // to the host only: the panel does not register
  EXPECT_EQ(Stored().GetSize(), 3);
  SavePicture(panel.m_hWnd, "cursor_effect_panel.png");

  // Without a selected row the row commands only ask for one.
  app.messages.clear();
  for (UINT id : {33130u, 33060u, 33129u}) Command(id);
  EXPECT_EQ(app.messages, std::vector<std::string>(3, "Please select an item."));
  EXPECT_EQ(manager.cursorList.GetSize(), 3);

  // Row 1 is the effect at 1500, so 500 and 3000 must remain, both in the rows and in the file.
  Select(1);
  Command(33130);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"0.50", "3.00"}));
  ASSERT_EQ(Stored().GetSize(), 2);
  EXPECT_EQ(Stored()[1].start, 3000);

  // After a project is opened the next showing rebuilds the rows from the list.
  manager.cursorList[0].start = 250;
  // The start was changed directly in the list, so the row can show 0.25 only if it is rebuilt.
  // The flag is cleared by that rebuild and must be set again for another.
  panel.m_bReload = 1;
  // The panel is hidden first because showing a window that is already visible sends no
  // WM_SHOWWINDOW.
  panel.ShowWindow(SW_HIDE);
  panel.ShowWindow(SW_SHOW);
  EXPECT_EQ(Column(0)[0], "0.25");
  EXPECT_EQ(panel.m_bReload, 0);

  // Deleting all keeps the file and writes an empty list into it, whereas the markers page removes
  // its file.
  Command(33059);
  EXPECT_EQ(panel.m_list.GetItemCount(), 0);
  EXPECT_EQ(manager.cursorList.GetSize(), 0);
  EXPECT_TRUE(std::filesystem::exists(manager.cursorListPath.str()));
  EXPECT_EQ(Stored().GetSize(), 0);
}

// The file size is checked as well as the reloaded count, since bytes left over from the deleted
// record could go unnoticed by a load that finds no records.
TEST_F(CursorEffectDlgTest, DeletingTheOnlyEffectLeavesAnEmptyListFile) {
  AddAt(0);
  Select(0);
  Command(33130);
  EXPECT_EQ(panel.m_list.GetItemCount(), 0);
  EXPECT_EQ(Stored().GetSize(), 0);
  EXPECT_EQ(std::filesystem::file_size(manager.cursorListPath.str()), 8u);  // no record, no picture
}

TEST_F(CursorEffectDlgTest, TheSettingsReachTheRecordAndStayForTheNextEdit) {
  std::filesystem::create_directories(std::filesystem::path(folder.path()) / "Datas" / "Cursors" / "Images");
  // The one file in the folder gives one combo item, named without its extension: arrow.bmp is
  // listed as "arrow".
  WriteBmp(std::filesystem::path(folder.path()) / "Datas" / "Cursors" / "Images" / "arrow.bmp", 8, 8, 255, 0, 0);
  AddAt(1000);
  Select(0);
  int imageCount = -1;
  std::string imageName;
  // The driver has to exist before the command is sent, because the command does not return until
  // the modal dialog is closed.
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    imageCount = static_cast<int>(::SendDlgItemMessage(h, IDC_CURSOR_IMAGE, CB_GETCOUNT, 0, 0));
    imageName = GetText(h, IDC_CURSOR_IMAGE);
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_SELECTED, BN_CLICKED), 0);
    // The shape is chosen before the colour for each mark; a colour picked while the shape is
    // "none" is not taken.
    ChooseComboItem(h, IDC_CURSOR_DECORATION_SHAPE, 14);  // ellipse
    PickColour(h, IDC_CURSOR_DECORATION_COLOR, RGB(255, 0, 0));
    MoveSlider(h, IDC_CURSOR_DECORATION_SIZE, 24);
    ChooseComboItem(h, IDC_CURSOR_LEFT_SHAPE, 1);  // square
    PickColour(h, IDC_CURSOR_LEFT_COLOR, RGB(0, 255, 0));
    MoveSlider(h, IDC_CURSOR_LEFT_SIZE, 10);
    ChooseComboItem(h, IDC_CURSOR_RIGHT_SHAPE, 7);  // triangle up
    PickColour(h, IDC_CURSOR_RIGHT_COLOR, RGB(0, 0, 255));
    MoveSlider(h, IDC_CURSOR_RIGHT_SIZE, 12);
    MoveSlider(h, IDC_CURSOR_SIZE, 40);
    ChooseComboItem(h, IDC_CURSOR_TRANSPARENCY, 2);
    user::TestDriver().PumpUntilIdle();
    SavePicture(h, "cursor_property.png");
    ClickControl(h, IDOK);
  });
  Command(33129);
  EXPECT_EQ(imageCount, 1);
  EXPECT_EQ(imageName, "arrow");
  const CursorRecord& c = manager.cursorList[0];
  EXPECT_EQ(c.start, 1000);
  ASSERT_TRUE(c.cursorImage);
  // The 24 matches the position of the decoration slider, not the 40 given to IDC_CURSOR_SIZE.
  EXPECT_EQ(c.values16[0], 24);
  EXPECT_EQ(c.values16[1], 24);
  const cursorfields::CursorMark decoration = cursorfields::GetMark(c, cursorfields::kDecoration);
  EXPECT_EQ(decoration.shape, 14);
  EXPECT_EQ(decoration.colour, RGB(255, 0, 0));
  // One slider sets both dimensions of a mark, so width and height are equal.
  EXPECT_EQ(decoration.width, 24);
  EXPECT_EQ(decoration.height, 24);
  EXPECT_EQ(cursorfields::Transparency(c), 2);
  const cursorfields::CursorMark left = cursorfields::GetMark(c, cursorfields::kLeftClick);
  EXPECT_EQ(left.shape, 1);
  EXPECT_EQ(left.colour, RGB(0, 255, 0));
  EXPECT_EQ(left.width, 10);
  const cursorfields::CursorMark right = cursorfields::GetMark(c, cursorfields::kRightClick);
  EXPECT_EQ(right.shape, 7);
  EXPECT_EQ(right.colour, RGB(0, 0, 255));
  EXPECT_EQ(right.height, 12);
  EXPECT_EQ(cursorfields::End(c), 0);
  // Stored where recordings keep the click marks.
  uint8_t bytes[96];
  // The three marks lie 20 bytes apart: shapes at 32, 52 and 72, each followed four bytes later by
  // its colour, hence 76 for the right click.
  EncodeCursorRecord(c, bytes);
  EXPECT_EQ(layout::GetI32(bytes, 32), 14);
  EXPECT_EQ(layout::GetI32(bytes, 52), 1);
  EXPECT_EQ(layout::GetI32(bytes, 72), 7);
  EXPECT_EQ(layout::GetU32(bytes, 76), RGB(0, 0, 255));
  ASSERT_EQ(Stored().GetSize(), 1);
  EXPECT_EQ(cursorfields::GetMark(Stored()[0], cursorfields::kLeftClick).colour, RGB(0, 255, 0));

  // The dialog is not filled from the record: a second edit shows the last values; Cancel
  // changes nothing.
  int shownShape = -1;
  ModalDriver again("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    // Read before the shape is changed below, so it shows what the dialog opened with: the 14 from
    // the first edit.
    shownShape = static_cast<int>(::SendDlgItemMessage(h, IDC_CURSOR_DECORATION_SHAPE, CB_GETCURSEL, 0, 0));
    ChooseComboItem(h, IDC_CURSOR_DECORATION_SHAPE, 0);
    ClickControl(h, IDCANCEL);
  });
  // 99 is a value the first edit did not leave. If Cancel wrote the dialog's values back, it would
  // be overwritten.
  manager.cursorList[0].values16[0] = 99;
  panel.EditCursorRecord(0);
  EXPECT_EQ(shownShape, 14);
  EXPECT_EQ(manager.cursorList[0].values16[0], 99);
}

// Runs the dialog without the panel and reads its members after it closes. The result variables
// start with the opposite of what is expected, so a driver that never ran would fail the test.
TEST_F(CursorEffectDlgTest, ColoursFollowOnlyAChosenShapeAndTheShowBoxGovernsTheControls) {
  CCursorSettingDlg dlg;
  int imageIndex = 0;
  int imageCount = -1;
  BOOL okWhileShown = TRUE;
  BOOL okAfterClear = FALSE;
  BOOL systemAfterClear = TRUE;
  BOOL browseAfterClear = TRUE;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    imageCount = static_cast<int>(::SendDlgItemMessage(h, IDC_CURSOR_IMAGE, CB_GETCOUNT, 0, 0));
    // No shipped pictures: choosing the selected cursor loads nothing.
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_SELECTED, BN_CLICKED), 0);
    // The decoration colour must stay 0 because no shape is chosen; the left-click colour below is
    // taken because shape 3 is chosen first.
    PickColour(h, IDC_CURSOR_DECORATION_COLOR, RGB(10, 20, 30));  // shape "none": kept
    ChooseComboItem(h, IDC_CURSOR_LEFT_SHAPE, 3);
    PickColour(h, IDC_CURSOR_LEFT_COLOR, RGB(40, 50, 60));
    ::SendDlgItemMessage(h, IDC_CURSOR_SHOW, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_SHOW, BN_CLICKED), 0);
    // SendMessage returns after the handler has run, so the enabled state can be read straight
    // away. OK is disabled while the box is ticked.
    okWhileShown = ::IsWindowEnabled(::GetDlgItem(h, IDOK));
    ::SendDlgItemMessage(h, IDC_CURSOR_SHOW, BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_SHOW, BN_CLICKED), 0);
    okAfterClear = ::IsWindowEnabled(::GetDlgItem(h, IDOK));
    // Clearing the box must not simply enable everything: the selected-cursor source is in use, so
    // the controls of the other sources stay disabled.
    systemAfterClear = ::IsWindowEnabled(::GetDlgItem(h, IDC_CURSOR_SYSTEM));
    browseAfterClear = ::IsWindowEnabled(::GetDlgItem(h, IDC_CURSOR_BROWSE));
    // This click comes after the box is cleared, since OK is disabled while it is ticked.
    ClickControl(h, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  imageIndex = dlg.m_nImageIndex;
  EXPECT_EQ(imageCount, 0);
  EXPECT_EQ(imageIndex, -1);
  EXPECT_FALSE(dlg.m_bitmap);
  EXPECT_EQ(dlg.m_clrDecoration, 0u);
  EXPECT_EQ(dlg.m_clrLeftClick, RGB(40, 50, 60));
  EXPECT_FALSE(okWhileShown);
  EXPECT_TRUE(okAfterClear);
  // The picture's source controls come back as the chosen source wants them.
  EXPECT_FALSE(systemAfterClear);
  EXPECT_FALSE(browseAfterClear);
}

TEST_F(CursorEffectDlgTest, ImportedPicturesLoadByKind) {
  WriteBmp(std::filesystem::path(folder.path()) / "mark.bmp", 4, 4, 0, 0, 255);
  std::ofstream(folder / "hand.cur") << "not a cursor";
  std::ofstream(folder / "broken.png") << "not a picture";
  struct Case {
    const char* name;
    // Whether the dialog should end up holding a bitmap. Files with unreadable content and a
    // missing file must leave it empty without keeping the dialog from closing with OK.
    bool bitmap;
  } cases[] = {{"mark.bmp", true}, {"hand.cur", false}, {"broken.png", false}, {"missing.jpg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCursorSettingDlg dlg;
    const std::string path = folder / c.name;
    // Installed anew on each pass because the lambda refers to this pass's path, which is gone
    // when the pass ends.
    Pickers().chooseOpenFile = [&](CWnd*, const char* filter, CString* out) {
      EXPECT_NE(std::string(filter).find("Cur(*.cur)"), std::string::npos);
      *out = path.c_str();
      return TRUE;
    };
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ::SendDlgItemMessage(h, IDC_CURSOR_IMPORTED, BM_SETCHECK, BST_CHECKED, 0);
      ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_IMPORTED, BN_CLICKED), 0);
      ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_BROWSE, BN_CLICKED), 0);
      ClickControl(h, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(static_cast<bool>(dlg.m_bitmap), c.bitmap);
    // The chosen path is kept even when nothing could be loaded from it.
    EXPECT_EQ(dlg.m_strImportedPath, CString(path.c_str()));
  }
}

// Cursors and icons are held as handles, apart from m_bitmap, which stays empty for them; the
// preview pixel proves that the handle was really drawn.
TEST_F(CursorEffectDlgTest, CursorAndIconFilesShowInThePreviewButReachNoRecord) {
  // The icon helper takes colours as alpha, red, green, blue, while COLORREF keeps red in the low
  // byte, so the expected colours are written with RGB().
  folder.Write("red.cur", iconfiles::Directory({iconfiles::Solid(32, 0xFFFF0000u)}, true));
  folder.Write("busy.ani",
               iconfiles::Animated({iconfiles::Solid(32, 0xFF00FF00u), iconfiles::Solid(32, 0xFFFF0000u)}, 6, {}, {}));
  folder.Write("blue.ico",
               iconfiles::Directory({iconfiles::Solid(16, 0xFF0000FFu), iconfiles::Solid(48, 0xFF0000FFu)}, false));
  // A RIFF chunk with only the form type and no frames, so there is nothing to build a cursor
  // from.
  folder.Write("broken.ani", iconfiles::Chunk("RIFF", "ACON"));
  struct Case {
    const char* name;
    // Which of the two handles the dialog should hold afterwards. With both false nothing was
    // loaded, and `shown` is not used.
    bool cursor, icon;
    COLORREF shown;  // the preview's colour at its top-left corner
  } cases[] = {
      {"red.cur", true, false, RGB(255, 0, 0)},
      {"busy.ani", true, false, RGB(0, 255, 0)},  // its first step
      {"blue.ico", false, true, RGB(0, 0, 255)},
      {"broken.ani", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCursorSettingDlg dlg;
    const std::string path = folder / c.name;
    Pickers().chooseOpenFile = [&](CWnd*, const char*, CString* out) {
      *out = path.c_str();
      return TRUE;
    };
    COLORREF preview = 0, background = 0;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ::SendDlgItemMessage(h, IDC_CURSOR_IMPORTED, BM_SETCHECK, BST_CHECKED, 0);
      ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_IMPORTED, BN_CLICKED), 0);
      ::SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_CURSOR_BROWSE, BN_CLICKED), 0);
      user::TestDriver().PumpUntilIdle();
      // The pixels are read after the pump, once painting is done, and before OK destroys the
      // window.
      preview = usertest::ClientPixel(h, 305, 21);
      // The dialog's background beside the 16-pixel preview, inside its frame.
      background = usertest::ClientPixel(h, 345, 21);
      if (std::string(c.name) == "busy.ani") SavePicture(h, "cursor_property_ani.png");
      ClickControl(h, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_hCursor != nullptr, c.cursor);
    EXPECT_EQ(dlg.m_hIcon != nullptr, c.icon);
    EXPECT_FALSE(dlg.m_bitmap);
    // The condition groups as (cursor or icon) ? shown : background, so broken.ani must leave the
    // preview area in the dialog's own colour.
    EXPECT_EQ(preview, c.cursor || c.icon ? c.shown : background);
  }
}

}  // namespace
