// The title clip list and its editor: new clips written as one-caption files, editing that keeps
// what was not changed, renaming, deleting, the selection checks, names that would leave the clip
// folder, and the new-title page of the task panel host.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Panels/TitleClipDlg.h"
#include "Montaro/Panels/TitleClip_NewDlg.h"
#include "PanelFixture.h"
#include "tests/support/ModalDriver.h"

using usertest::ModalDriver;

namespace {

namespace fs = std::filesystem;

// What RunEditor enters into the editor before it closes it. Null fields are skipped, so a default
// EditorInput just presses OK on what the editor shows, while an empty string would clear a field.
struct EditorInput {
  const char* name = nullptr;  // null: leave the field as it is
  const char* text = nullptr;
  const char* backImage = nullptr;
  // The marker is -2 because -1 has a meaning of its own for CB_SETCURSEL: it clears the
  // selection.
  int align = -2;  // -2: leave the list as it is
  const char* x = nullptr;
  const char* y = nullptr;
  const char* width = nullptr;
  const char* height = nullptr;
  bool ok = true;
};

// Runs the real list dialog as a child of the host window against real files in the fixture's
// folder, so each test can check both the rows and what was written to disk.
class TitleClipTest : public PanelFixture {
 protected:
  CTitleClipDlg clips;

  void SetUp() override {
    PanelFixture::SetUp();
    // The manager and the folder are set before Create, so whatever the dialog does while its
    // window is made already finds them.
    clips.m_pProjManager = &manager;
    clips.m_strBaseFolder = folder.path().c_str();
    ASSERT_TRUE(clips.Create(IDD_TITLECLIP, &host));
    clips.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // The list window goes before the base teardown, while its parent window is still the
    // fixture's to use.
    clips.DestroyWindow();
    PanelFixture::TearDown();
  }
  // Where the dialog keeps its files below m_strBaseFolder. The fixture does not create this
  // folder, so a test that writes a clip itself has to make it first.
  fs::path ClipFolder() const { return fs::path(folder.path()) / "Datas" / "TitleClips"; }

  // Runs `command` on the list while a helper fills the editor that it opens.
  void RunEditor(UINT command, const EditorInput& in, std::function<void(HWND)> look = nullptr) {
    // The helper must be in place before the command is sent: the editor is modal, so the
    // SendMessage below does not return until something has closed it.
    ModalDriver drive("#32770", "Editing title clip", [&](HWND h) {
      // A failed ASSERT leaves only this lambda; RunEditor and the calling test carry on.
      ASSERT_NE(h, nullptr);
      // Runs before any field is filled, so it sees the values that the editor itself put there.
      if (look) look(h);
      auto set = [h](int id, const char* v) {
        if (v) ::SetDlgItemText(h, id, v);
      };
      set(IDC_TITLECLIP_NAME, in.name);
      set(IDC_TITLECLIP_TEXT, in.text);
      set(IDC_TITLECLIP_BACKIMAGE, in.backImage);
      set(IDC_TITLECLIP_X, in.x);
      set(IDC_TITLECLIP_Y, in.y);
      set(IDC_TITLECLIP_WIDTH, in.width);
      set(IDC_TITLECLIP_HEIGHT, in.height);
      if (in.align != -2) ::SendDlgItemMessage(h, IDC_TITLECLIP_ALIGN, CB_SETCURSEL, static_cast<WPARAM>(in.align), 0);
      ::PostMessage(h, WM_COMMAND, in.ok ? IDOK : IDCANCEL, 0);
    });
    // SendMessage is synchronous: when RunEditor returns, the editor has closed and its file and
    // row can be checked.
    clips.SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
  }
  // Reads a clip back through the manager. It uses EXPECT because ASSERT cannot be used in a
  // function that returns a value; an empty list therefore yields a default record instead of an
  // index out of range.
  CaptionRecord LoadClip(const std::string& name) {
    CArray<CaptionRecord> list;
    EXPECT_EQ(manager.LoadCaptionRecords((ClipFolder() / (name + ".tcl")).c_str(), &list), 1);
    EXPECT_EQ(list.GetSize(), 1);
    return list.GetSize() ? list[0] : CaptionRecord{};
  }
  void Select(int row) { clips.m_lstClips.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }
};

TEST_F(TitleClipTest, ANewClipIsAOneCaptionFileNamedAfterIt) {
  EXPECT_EQ(clips.m_lstClips.GetItemCount(), 0);
  EditorInput in;
  in.name = "Intro";
  in.text = "Welcome";
  in.backImage = "/pictures/back.bmp";
  in.align = 1;
  in.x = "10";
  in.y = "20";
  in.width = "300";
  in.height = "40";
  RunEditor(IDC_TITLECLIP_NEW, in, [](HWND h) {
    // The modal loop paints the editor once it is idle.
    EXPECT_TRUE(usertest::WaitUntil([&] { return user::TestDriver().PumpUntilIdle() && ClientPixel(h, 3, 3) != 0; }));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(h, IDCANCEL)));
    EXPECT_TRUE(user::TestDriver::SavePng(h, false, PanelPngPath("title_clip_edit.png")));
  });
  ASSERT_EQ(clips.m_lstClips.GetItemCount(), 1);
  EXPECT_EQ(std::string(clips.m_lstClips.GetItemText(0, 0)), "Intro");
  const CaptionRecord c = LoadClip("Intro");
  EXPECT_EQ(c.start, -1);
  EXPECT_EQ(std::string(c.text), "Welcome");
  EXPECT_EQ(captionfields::Align(c), 1);
  // The four numbers are x, y, width and height as typed, not left, top, right and bottom.
  EXPECT_EQ(c.position, (StoredRectF{10, 20, 300, 40}));
  EXPECT_EQ(captionfields::TextColor(c), 0xFFFFFFu);  // the editor's defaults
  EXPECT_EQ(captionfields::BackColor(c), 0u);
  EXPECT_EQ(std::string(titleclip::BackImage(c)), "/pictures/back.bmp");
  // The file is the caption list format: a count, the 456-byte record, the text's length and text.
  EXPECT_EQ(fs::file_size(ClipFolder() / "Intro.tcl"), 4u + 456u + 4u + 7u);
  driver.PumpUntilIdle();
  EXPECT_TRUE(user::TestDriver::SavePng(clips.m_hWnd, false, PanelPngPath("title_clips.png")));

  // Cancel makes nothing.
  EditorInput cancel;
  cancel.name = "Other";
  cancel.ok = false;
  RunEditor(IDC_TITLECLIP_NEW, cancel);
  EXPECT_EQ(clips.m_lstClips.GetItemCount(), 1);
  EXPECT_FALSE(fs::exists(ClipFolder() / "Other.tcl"));
}

TEST_F(TitleClipTest, EditingShowsTheClipAndKeepsWhatWasNotChanged) {
  // A clip with colours of its own.
  fs::create_directories(ClipFolder());
  CaptionRecord stored;
  stored.text = "Old text";
  captionfields::SetTextColor(stored, RGB(10, 20, 30));
  captionfields::SetBackColor(stored, RGB(200, 100, 50));
  captionfields::SetAlign(stored, 2);
  // The fraction tells cutting off from rounding: 5.7 is shown as "5", where rounding would give
  // "6". OK then stores the shown number, so x ends as 5 although the test never touches that
  // field.
  stored.position = StoredRectF{5.7f, 6, 70, 8};
  LOGFONT font{};
  font.lfHeight = -20;
  std::strcpy(font.lfFaceName, "Serif");
  captionfields::SetFont(stored, font);
  CArray<CaptionRecord> list;
  list.Add(stored);
  ASSERT_EQ(manager.SaveCaptionRecords((ClipFolder() / "Clip.tcl").c_str(), list), 1);
  // The dialog was created before this file existed, so the row is added by hand. Its text is what
  // leads the editor to Clip.tcl.
  clips.m_lstClips.InsertItem(0, "Clip");
  Select(0);

  std::string shownText, shownName, shownX;
  int shownAlign = -1;
  EditorInput in;
  // The name has to be typed again even to keep it, since the field starts empty and an empty name
  // would save to ".tcl".
  in.name = "Clip";
  in.y = "9";
  RunEditor(IDC_TITLECLIP_EDITCLIP, in, [&](HWND h) {
    char buf[128] = {};
    ::GetDlgItemText(h, IDC_TITLECLIP_TEXT, buf, sizeof buf);
    shownText = buf;
    ::GetDlgItemText(h, IDC_TITLECLIP_NAME, buf, sizeof buf);
    shownName = buf;
    ::GetDlgItemText(h, IDC_TITLECLIP_X, buf, sizeof buf);
    shownX = buf;
    shownAlign = static_cast<int>(::SendDlgItemMessage(h, IDC_TITLECLIP_ALIGN, CB_GETCURSEL, 0, 0));
  });
  EXPECT_EQ(shownText, "Old text");
  EXPECT_EQ(shownName, "");  // the name field starts empty
  EXPECT_EQ(shownX, "5");    // the position as whole numbers
  EXPECT_EQ(shownAlign, 2);
  const CaptionRecord c = LoadClip("Clip");
  EXPECT_EQ(std::string(c.text), "Old text");
  EXPECT_EQ(captionfields::TextColor(c), RGB(10, 20, 30));
  EXPECT_EQ(captionfields::BackColor(c), RGB(200, 100, 50));
  EXPECT_EQ(captionfields::Font(c)->lfHeight, -20);
  EXPECT_EQ(std::string(captionfields::Font(c)->lfFaceName), "Serif");
  EXPECT_EQ(c.position, (StoredRectF{5, 9, 70, 8}));

  // A new name: the row follows it and the clip is written under it.
  EditorInput rename;
  rename.name = "Renamed";
  // Row 0 is still selected from the first edit, so no new Select is needed. Only the name is
  // entered; the text comes from the clip loaded under the old name.
  RunEditor(IDC_TITLECLIP_EDITCLIP, rename);
  EXPECT_EQ(std::string(clips.m_lstClips.GetItemText(0, 0)), "Renamed");
  EXPECT_EQ(std::string(LoadClip("Renamed").text), "Old text");
  // Without a name it goes to ".tcl".
  RunEditor(IDC_TITLECLIP_EDITCLIP, EditorInput{});
  EXPECT_TRUE(fs::exists(ClipFolder() / ".tcl"));
  EXPECT_EQ(std::string(clips.m_lstClips.GetItemText(0, 0)), "");
}

TEST_F(TitleClipTest, DeletingRemovesTheFileAndTheRow) {
  EditorInput in;
  in.name = "Gone";
  in.text = "x";
  RunEditor(IDC_TITLECLIP_NEW, in);
  ASSERT_TRUE(fs::exists(ClipFolder() / "Gone.tcl"));
  Select(0);
  clips.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TITLECLIP_DEL, BN_CLICKED), 0);
  EXPECT_EQ(clips.m_lstClips.GetItemCount(), 0);
  // Also shows that the folder itself stays: is_empty throws when the path does not exist.
  EXPECT_TRUE(fs::is_empty(ClipFolder()));
  // A row whose file is missing goes without complaint.
  clips.m_lstClips.InsertItem(0, "Missing");
  Select(0);
  clips.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TITLECLIP_DEL, BN_CLICKED), 0);
  EXPECT_EQ(clips.m_lstClips.GetItemCount(), 0);
  EXPECT_TRUE(app.Messages().empty());
}

TEST_F(TitleClipTest, EditAndDeleteWantASelectedRow) {
  clips.m_lstClips.InsertItem(0, "Unselected");
  // No ModalDriver runs here, so both commands must stop at the message; an opened editor would
  // have nothing to close it.
  for (UINT command : {IDC_TITLECLIP_EDITCLIP, IDC_TITLECLIP_DEL})
    clips.SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
  EXPECT_EQ(app.Messages(), (std::vector<std::string>{"Please select an item.", "Please select an item."}));
  EXPECT_EQ(clips.m_lstClips.GetItemCount(), 1);
}

TEST_F(TitleClipTest, NamesCannotLeadOutOfTheClipFolder) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Each slash or backslash becomes an underscore, so "../escape" gives ".._escape". A name of
  // just ".." has no separator to replace and becomes "_" as a whole.
  for (const Case& c : {Case{"../escape", ".._escape.tcl"}, Case{"a/b\\c", "a_b_c.tcl"}, Case{"..", "_.tcl"}}) {
    EditorInput in;
    in.name = c.name;
    RunEditor(IDC_TITLECLIP_NEW, in);
    EXPECT_TRUE(fs::exists(ClipFolder() / c.file)) << c.name;
  }
  // Where "../escape" would have landed if the path had been followed up from TitleClips.
  EXPECT_FALSE(fs::exists(fs::path(folder.path()) / "Datas" / "escape.tcl"));
  // The row keeps the name as typed; only the file name is changed. The first clip is at index 2
  // because later ones are inserted above it.
  EXPECT_EQ(std::string(clips.m_lstClips.GetItemText(2, 0)), "../escape");
}

TEST_F(TitleClipTest, TheListFollowsTheDialogSize) {
  clips.MoveWindow(0, 0, 500, 300);
  CRect list;
  clips.m_lstClips.GetWindowRect(&list);
  // GetWindowRect gives screen coordinates, while the expected 15-pixel margins are measured
  // inside the dialog.
  clips.ScreenToClient(&list);
  EXPECT_EQ(list.right, 500 - 15);
  EXPECT_EQ(list.bottom, 300 - 15);
}

TEST_F(TitleClipTest, NewTitlePageShowsTheGridOnlyWithAProjectManager) {
  {
    // Covers construction and destruction without a window.
    CTitleClip_NewDlg page;  // as the host holds it: never created
    EXPECT_EQ(page.GetSafeHwnd(), nullptr);
  }
  CTitleClip_NewDlg bare;
  ASSERT_TRUE(bare.Create(IDD_TITLECLIP_NEW, &host));
  // Without a manager the page is still created, but its grid is not.
  EXPECT_EQ(bare.m_grid.GetSafeHwnd(), nullptr);
  bare.DestroyWindow();

  CTitleClip_NewDlg page;
  // Must come before Create, which is when the page decides whether to make the grid.
  page.m_pProjManager = &manager;
  ASSERT_TRUE(page.Create(IDD_TITLECLIP_NEW, &host));
  ASSERT_NE(page.m_grid.GetSafeHwnd(), nullptr);
  EXPECT_EQ(page.m_grid.m_nCols, 3);
  EXPECT_EQ(page.m_grid.m_nRows, 3);
  page.MoveWindow(0, 0, 320, 240);
  CRect grid;
  page.m_grid.GetClientRect(&grid);
  // The grid's client area equals the whole page, so neither a margin nor a border takes any room.
  EXPECT_EQ(grid.Width(), 320);
  EXPECT_EQ(grid.Height(), 240);
  page.DestroyWindow();
}

}  // namespace
