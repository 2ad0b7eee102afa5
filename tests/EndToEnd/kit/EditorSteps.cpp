// The user's steps of the editor kit: the clip bin, the timeline, the project files and the
// output wizard.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Output/OutputDlg.h"
#include "Montaro/Output/OutputSettings.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/MediaLib.h"
#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Play/PreviewMediaDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Skin/ProgressDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/CommDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/support/RunGate.h"

namespace e2e {

namespace {

// Halves are whole pixels, as the integer division drops the rest: left 10 and right 31 give x =
// 41 / 2 = 20.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Gives a borrowed pointer, still owned by the panels, or null while the child windows or the
// panels are not made. The steps call it anew inside each OnUi call rather than keep the pointer
// between steps.
CClipBinDlg* ClipBin(CQorEditorDlg& main) {
  CDataManDlg* host = main.m_children ? main.m_children->TaskPanelHost() : nullptr;
  return host && host->m_pPanels ? host->m_pPanels->m_dlgClipBin.get() : nullptr;
}

// Every window under `top` (itself included), depth first.
void ForEachWindow(HWND top, const std::function<void(HWND)>& visit) {
  // A null window ends the walk here, so callers may pass a handle they did not check.
  if (!top) return;
  visit(top);
  // The next sibling is read from `child` only after its whole subtree was visited, so `visit`
  // must not destroy or move the window it is given.
  for (HWND child = GetWindow(top, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ForEachWindow(child, visit);
}

// The tracks of a project and their clips, as the timeline shows them.
std::vector<TimelineTrack> TracksOf(const ProjectRecord* project) {
  // The records are copied into the kit's own values, so the result stays valid after the UI call
  // that read the project. No project and a project without tracks both give an empty list.
  std::vector<TimelineTrack> tracks;
  if (!project) return tracks;
  for (const TrackRecord& t : project->tracks) {
    TimelineTrack track;
    track.kind = t.kind;
    for (const ClipRecord& c : t.clips)
      track.clips.push_back(TimelineClip{c.sourcePath, c.mediaKind, c.start, c.timelineLength});
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// Where the bin's cell of an item and one of its header buttons lie.
struct BinItemAndButton {
  // A null `grid` means that the item was not found, and the other members are then empty too.
  // `cell` is in the grid's coordinates and `button` in the bin's, so each click must go to its
  // own window.
  HWND grid = nullptr, bin = nullptr, preview = nullptr;
  RECT cell{}, button{};
};
// Must run inside OnUi, as it reads the live dialogs. `item` is checked against the cells;
// `button` is used as an index as it comes, and the callers pass 1 to add, 2 to preview and 3 to
// remove.
BinItemAndButton FindBinItemAndButton(CQorEditorDlg& main, int item, int button) {
  BinItemAndButton w;
  CClipBinDlg* bin = ClipBin(main);
  if (!bin || item < 0 || item >= bin->m_grid.m_arrCells.GetSize()) return w;
  const Gdiplus::RectF& c = bin->m_grid.m_arrCells[item];
  w.grid = bin->m_grid.GetSafeHwnd();
  w.bin = bin->GetSafeHwnd();
  w.preview = bin->m_pPreviewDlg ? bin->m_pPreviewDlg->GetSafeHwnd() : nullptr;
  // The cell is kept in floating point and cut to whole pixels here: X 10.6 with width 50.7 gives
  // left 10 and right 61, so the click at the centre goes to x = 35.
  w.cell = RECT{static_cast<LONG>(c.X), static_cast<LONG>(c.Y), static_cast<LONG>(c.X + c.Width),
                static_cast<LONG>(c.Y + c.Height)};
  w.button = bin->m_rcHeaderButtons[button];
  return w;
}

}  // namespace

// ---- The clip bin ----

void Editor::HoverOverClipBinButton(int button) {
  // The window and the rectangle are read in one UI call, so they belong to the same layout. A
  // button outside 0 to 3 leaves the window null and fails the assertion below, just as a missing
  // bin does.
  const auto [bin, target] = OnUi([&] {
    std::pair<HWND, RECT> w{};
    if (CClipBinDlg* b = ClipBin(Main()); b && button >= 0 && button < 4)
      w = {b->GetSafeHwnd(), b->m_rcHeaderButtons[button]};
    return w;
  });
  ASSERT_NE(bin, nullptr) << "No clip bin";
  // From the header beside the button (the bin's own, where its list does not lie), between it and
  // the one before.
  const POINT centre = Centre(target);
  // With a button whose left edge is at x = 100 the pointer starts at x = 90, so the second move
  // really enters the button from outside.
  MouseMove(bin, POINT{target.left - 10, centre.y});
  // The bin takes that move before the next (a move waiting in its queue gives way to the next one).
  Idle();
  MouseMove(bin, centre);
  Idle();
}

// Goes by the number of files: it notes how many the bin holds, drives the file dialog, and then
// waits until the bin has grown by as many as were asked for. An empty `fileType` leaves the
// dialog's filter alone.
void Editor::ImportIntoClipBin(const std::vector<std::string>& paths, const std::string& fileType) {
  // The clip bin is the task panel's first page.
  if (OnUi([&] { return Main().m_children->CurrentPage(); }) != kPageClipBin) {
    PostMessage(MainWindow(), WM_COMMAND, ID_VIEW_CLIPBOX, 0);
    Idle();
  }
  struct Where {
    HWND bin = nullptr;
    RECT button{};
    INT_PTR count = 0;
  };
  const Where where = OnUi([&] {
    Where w;
    if (CClipBinDlg* bin = ClipBin(Main())) {
      w.bin = bin->GetSafeHwnd();
      w.button = bin->m_rcHeaderButtons[0];
      // Counted before the click, while none of the new files can be in the list. With 3 files in
      // the bin and 2 paths, the wait below wants at least 5.
      w.count = bin->m_arrPaths.GetSize();
    }
    return w;
  });
  ASSERT_NE(where.bin, nullptr) << "No clip bin";
  Click(where.bin, Centre(where.button));
  if (!fileType.empty()) {
    ASSERT_TRUE(ChooseFileType(fileType));
  }
  ASSERT_TRUE(ChooseFiles(paths));
  // The count alone is not enough, since the progress window can still be up when the last path
  // has been added. A progress window that was not created counts as hidden.
  const auto loaded = [&] {
    return OnUi([&] {
      CClipBinDlg* bin = ClipBin(Main());
      HWND progress = App().m_dlgProgress.GetSafeHwnd();
      return bin && bin->m_arrPaths.GetSize() >= where.count + static_cast<INT_PTR>(paths.size()) &&
             !(progress && ::IsWindowVisible(progress));
    });
  };
  EXPECT_TRUE(WaitFor(loaded, kStepLimit, kUiLookPace)) << "The clip bin did not load the files";
  Idle();
  TraceStep("imported");
}

// The names are known only once the dialog has listed the folder, so this waits for the loader to
// end instead of for a count. It returns what was chosen, for the test to compare with the bin.
std::vector<std::string> Editor::ImportListedIntoClipBin(const std::string& folder) {
  if (OnUi([&] { return Main().m_children->CurrentPage(); }) != kPageClipBin) {
    PostMessage(MainWindow(), WM_COMMAND, ID_VIEW_CLIPBOX, 0);
    Idle();
  }
  const auto [bin, button] = OnUi([&] {
    CClipBinDlg* b = ClipBin(Main());
    return std::pair<HWND, RECT>(b ? b->GetSafeHwnd() : nullptr, b ? RECT(b->m_rcHeaderButtons[0]) : RECT{});
  });
  // GoogleTest's ASSERT macros return without a value, which a function with a result cannot do;
  // hence an EXPECT followed by a return of its own.
  EXPECT_NE(bin, nullptr) << "No clip bin";
  if (!bin) return {};
  Click(bin, Centre(button));
  const std::vector<std::string> listed = ChooseListedFiles(folder);
  // The bin starts its loader as the dialog closes.
  Idle();
  // With nothing listed there is no loading to wait for.
  if (!listed.empty()) WaitClipBinLoaded();
  TraceStep("imported the listed files");
  return listed;
}

// The kinds are the texts of column 1 of the bin's list, in the order of its rows.
std::vector<std::string> Editor::ClipBinKinds() {
  return OnUi([&] {
    std::vector<std::string> kinds;
    if (CClipBinDlg* bin = ClipBin(Main()))
      for (int i = 0; i < bin->m_listItems.GetItemCount(); ++i) kinds.emplace_back(bin->m_listItems.GetItemText(i, 1));
    return kinds;
  });
}

// Returns once the files are chosen, with the loading possibly still under way, so a test can act
// meanwhile. WaitClipBinLoaded is the step that waits for the end.
void Editor::StartImportIntoClipBin(const std::vector<std::string>& paths) {
  if (OnUi([&] { return Main().m_children->CurrentPage(); }) != kPageClipBin) {
    PostMessage(MainWindow(), WM_COMMAND, ID_VIEW_CLIPBOX, 0);
    Idle();
  }
  const auto [bin, button] = OnUi([&] {
    CClipBinDlg* b = ClipBin(Main());
    return std::pair<HWND, RECT>(b ? b->GetSafeHwnd() : nullptr, b ? RECT(b->m_rcHeaderButtons[0]) : RECT{});
  });
  ASSERT_NE(bin, nullptr) << "No clip bin";
  Click(bin, Centre(button));
  ASSERT_TRUE(ChooseFiles(paths));
}

// Looks at the loader rather than at a count, so it also ends when some files were refused. Before
// the loader has started the condition holds as well, so the caller must first let the closing
// dialog start it, as ImportListedIntoClipBin does with Idle.
void Editor::WaitClipBinLoaded() {
  const auto loaded = [&] {
    return OnUi([&] {
      CClipBinDlg* bin = ClipBin(Main());
      HWND progress = App().m_dlgProgress.GetSafeHwnd();
      return bin && !bin->LoaderRunning() && !(progress && ::IsWindowVisible(progress));
    });
  };
  EXPECT_TRUE(WaitFor(loaded, kStepLimit, kUiLookPace)) << "The clip bin did not end its loading";
  Idle();
}

std::vector<std::string> Editor::ClipBinFiles() {
  return OnUi([&] {
    std::vector<std::string> files;
    if (CClipBinDlg* bin = ClipBin(Main()))
      for (INT_PTR i = 0; i < bin->m_arrPaths.GetSize(); ++i) files.emplace_back(bin->m_arrPaths[i]);
    return files;
  });
}

// Gives 0 by 0 for an item outside the list as well as for one that has no picture.
SIZE Editor::ClipBinPicture(int item) {
  return OnUi([&] {
    SIZE size{0, 0};
    CClipBinDlg* bin = ClipBin(Main());
    if (!bin || item < 0 || item >= bin->m_arrThumbs.GetSize()) return size;
    if (auto* picture = static_cast<Gdiplus::Image*>(bin->m_arrThumbs[item])) {
      size.cx = static_cast<LONG>(picture->GetWidth());
      size.cy = static_cast<LONG>(picture->GetHeight());
    }
    return size;
  });
}

std::vector<uint32_t> Editor::ClipBinPicturePixels(int item) {
  return OnUi([&] {
    std::vector<uint32_t> pixels;
    CClipBinDlg* bin = ClipBin(Main());
    if (!bin || item < 0 || item >= bin->m_arrThumbs.GetSize()) return pixels;
    // The stored pointer is first taken as an Image, since a dynamic_cast needs a class type to
    // start from. A picture that is no Bitmap gives an empty list, as a missing one does.
    auto* picture = dynamic_cast<Gdiplus::Bitmap*>(static_cast<Gdiplus::Image*>(bin->m_arrThumbs[item]));
    return picture ? BitmapPixels(*picture) : pixels;
  });
}

// The header button acts on the selected cell, so the cell is clicked first and its selection
// checked before the button is pressed.
void Editor::AddToTimeline(int item) {
  const BinItemAndButton where = OnUi([&] { return FindBinItemAndButton(Main(), item, 1); });
  ASSERT_NE(where.grid, nullptr) << "No cell " << item << " in the clip bin";
  Click(where.grid, Centre(where.cell));
  Idle();
  EXPECT_EQ(OnUi([&] { return ClipBin(Main())->m_grid.m_nSelected; }), item);
  Click(where.bin, Centre(where.button));
  Idle();
  // A box here is a failure of the step. It is still answered, so that it does not stay open in
  // front of the steps that follow.
  const Box box = ShowingBox();
  EXPECT_EQ(box.hwnd, nullptr) << "Adding item " << item << " said: " << box.Text();
  if (box.hwnd) Answer(box, true);
}

// Uses the index of a path as its place in the bin, so the bin must be empty before the call. Two
// paths give: add item 0, go to the end, add item 1.
void Editor::AddBackToBack(const std::vector<std::string>& paths) {
  ImportIntoClipBin(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) MenuCommand(ID_GOTO_END);
    AddToTimeline(static_cast<int>(i));
  }
}

// Opens the preview of an item, reads its project while it shows, lets the test look, and closes
// it again. `whileShown` runs outside OnUi, so it may use the kit's other steps itself.
BinPreview Editor::PreviewInClipBin(int item, const std::function<void(HWND)>& whileShown) {
  BinPreview preview;
  const BinItemAndButton where = OnUi([&] { return FindBinItemAndButton(Main(), item, 2); });
  EXPECT_TRUE(where.grid && where.preview) << "No cell " << item << " in the clip bin, or no preview window";
  // Returns before any click, and `shown` keeps its default, when the item or the preview window
  // is missing. Past this line the preview dialog is known to exist, which the read below relies
  // on.
  if (!where.grid || !where.preview) return preview;
  Click(where.grid, Centre(where.cell));
  Idle();
  Click(where.bin, Centre(where.button));
  Idle();
  preview.shown = ::IsWindowVisible(where.preview) != FALSE;
  // Read before the cancel, while the preview still has its project. The lambda fills `preview`
  // and hands out only the play window's handle.
  const HWND play = OnUi([&]() -> HWND {
    CPreviewMediaDlg* dialog = ClipBin(Main())->m_pPreviewDlg;
    preview.tracks = TracksOf(dialog->m_projManager.GetCurrentProject());
    preview.duration = dialog->m_projManager.GetDuration();
    return dialog->m_wndPlay.GetSafeHwnd();
  });
  if (whileShown) whileShown(play);
  ::PostMessage(where.preview, WM_COMMAND, IDCANCEL, 0);
  // The cancel was only posted; this lets the preview take it before the next step starts.
  Idle();
  return preview;
}

std::vector<uint32_t> Editor::BinPreviewVideoPixels(int* width, int* height) {
  // The handle and the area come from one UI call, so the pixels are read with the area that
  // belonged to that window. Both branches build the same pair type, as the conditional operator
  // needs.
  const auto [hwnd, area] = OnUi([&] {
    CClipBinDlg* bin = ClipBin(Main());
    CPreviewMediaDlg* dialog = bin ? bin->m_pPreviewDlg : nullptr;
    return dialog ? std::make_pair(dialog->m_wndPlay.GetSafeHwnd(), dialog->m_wndPlay.m_rcVideo)
                  : std::make_pair(HWND(nullptr), CRect());
  });
  return VideoAreaPixels(hwnd, area, width, height);
}

// An empty rectangle stands for no preview dialog.
RECT Editor::BinPreviewVideoArea() {
  return OnUi([&] {
    CClipBinDlg* bin = ClipBin(Main());
    return bin && bin->m_pPreviewDlg ? RECT(bin->m_pPreviewDlg->m_wndPlay.m_rcVideo) : RECT{};
  });
}

// The paths after a removed one may move up, so a test that removes several should look the items
// up again.
void Editor::RemoveFromClipBin(int item) {
  const BinItemAndButton where = OnUi([&] { return FindBinItemAndButton(Main(), item, 3); });
  ASSERT_NE(where.grid, nullptr) << "No cell " << item << " in the clip bin";
  Click(where.grid, Centre(where.cell));
  Idle();
  Click(where.bin, Centre(where.button));
  Idle();
}

// ---- The media library ----

namespace {

// Reached the same way as the clip bin, through the task panel's host, and null under the same
// conditions.
CMediaLib* MediaLibrary(CQorEditorDlg& main) {
  CDataManDlg* host = main.m_children ? main.m_children->TaskPanelHost() : nullptr;
  return host && host->m_pPanels ? host->m_pPanels->m_dlgMediaLib.get() : nullptr;
}

// The library's tree and where its item shows (the item made visible first, its folder opened, as
// a user opens it); a null window when the library has no such item.
std::pair<HWND, RECT> LibraryItemPlace(CMediaLib* library, HTREEITEM item) {
  if (!library || !item) return {nullptr, RECT{}};
  CNewTreeListCtrl& tree = library->Tree();
  // Must come before the rectangle is asked for: a tree gives none for an item inside a closed
  // folder.
  tree.EnsureVisible(item);
  CRect r;
  // TRUE asks for the rectangle of the text alone, so the click at its centre hits the label and
  // not the indent or the expand button.
  if (!tree.GetItemRect(item, &r, TRUE)) return {nullptr, RECT{}};
  return {tree.GetSafeHwnd(), RECT(r)};
}

}  // namespace

// Sends the page's command, takes the last entry of the library's items as the new folder, and
// clicks it, so that the folder is left selected for what comes next.
void Editor::NewMediaLibraryFolder() {
  PageCommand(kPageMediaLibrary, ID_LIB_NEW_FOLDER);
  const auto [tree, place] = OnUi([&] {
    CMediaLib* library = MediaLibrary(Main());
    // With 4 items the entry taken is index 3; with none, or without a library, the place comes
    // back null and the assertion reports it.
    const INT_PTR n = library ? library->m_arrTreeItems.GetSize() : 0;
    return LibraryItemPlace(library, n > 0 ? library->m_arrTreeItems[n - 1] : nullptr);
  });
  ASSERT_NE(tree, nullptr) << "The library made no folder";
  Click(tree, Centre(place));
  Idle();
}

// Unlike the clip bin's import this waits only for the editor to be idle, not for a loader. It
// returns the names the dialog chose.
std::vector<std::string> Editor::ImportListedIntoMediaLibrary(const std::string& folder) {
  PageCommand(kPageMediaLibrary, ID_LIB_IMPORT_MEDIAS);
  const std::vector<std::string> listed = ChooseListedFiles(folder);
  Idle();
  TraceStep("imported the listed files into the library");
  return listed;
}

// Folders are left out, so a position in this result is not the library's own item index.
std::vector<std::string> Editor::MediaLibraryFiles() {
  return OnUi([&] {
    std::vector<std::string> files;
    if (CMediaLib* library = MediaLibrary(Main()))
      for (int i = 0; i < library->ItemCount(); ++i)
        if (library->Item(i).isFolder == 0) files.emplace_back(library->Item(i).path);
    return files;
  });
}

// Finds the entry by its full path, selects it with a click and then sends the page's command,
// which works on the selection.
void Editor::AddToTimelineFromMediaLibrary(const std::string& path) {
  if (ShownTaskPage() != kPageMediaLibrary) ShowTaskPage(kPageMediaLibrary);
  const auto [tree, place] = OnUi([&] {
    CMediaLib* library = MediaLibrary(Main());
    HTREEITEM item = nullptr;
    // Items and tree handles are parallel: entry i of one belongs to entry i of the other. The
    // loop does not stop at a match, so of several entries with the same path the last is used.
    for (int i = 0; library && i < library->ItemCount(); ++i)
      if (library->Item(i).isFolder == 0 && path == library->Item(i).path) item = library->m_arrTreeItems[i];
    return LibraryItemPlace(library, item);
  });
  ASSERT_NE(tree, nullptr) << "No entry of " << path << " in the media library";
  Click(tree, Centre(place));
  Idle();
  PageCommand(kPageMediaLibrary, ID_LIB_ADD_TO_TIMELINE);
}

// Selects the item, opens its properties and returns the lines of the box. Button 1 is passed only
// because the lookup wants one; its rectangle is not used here.
std::vector<std::string> Editor::ClipBinProperties(int item) {
  const BinItemAndButton where = OnUi([&] { return FindBinItemAndButton(Main(), item, 1); });
  EXPECT_NE(where.grid, nullptr) << "No cell " << item << " in the clip bin";
  if (!where.grid) return {};
  Click(where.grid, Centre(where.cell));
  Idle();
  PageCommand(kPageClipBin, ID_CLIP_PROPERTIES);
  const Box box = WaitForBox();
  EXPECT_NE(box.hwnd, nullptr) << "No properties box for item " << item;
  Answer(box, true);
  return box.lines;
}

// ---- The timeline ----

void Editor::SelectTrack(int kind, int n) {
  // A null `timeline` after the search means that no row matched.
  struct Where {
    HWND timeline = nullptr;
    RECT header{};
  };
  const Where where = OnUi([&] {
    Where w;
    auto* timeline = dynamic_cast<CTimelineDlg*>(Main().m_pTimeline);
    if (!timeline) return w;
    int seen = 0;
    // The first two rows are skipped. `seen` counts rows of the wanted kind only, since the right
    // side of the || runs only when the kind matches. For n = 1 and rows 2, 3, 4 of kinds A, B, A:
    // row 2 compares 0 with 1, row 3 leaves the count alone, row 4 compares 1 with 1 and is taken.
    for (INT_PTR i = 2; i < timeline->m_rows.GetSize(); ++i) {
      if (timeline->m_rows[i].kind != kind || seen++ != n) continue;
      CRect r = timeline->m_rows[i].rect;
      // The scroll position is added, not subtracted, to bring the row to where it shows now.
      r.OffsetRect(0, timeline->m_vScrollPos);
      w.timeline = timeline->GetSafeHwnd();
      // Spans from the header's left edge to where the track area begins, so the click selects the
      // track and cannot land on a clip.
      w.header = RECT{timeline->m_headerRect.left, r.top, timeline->m_trackArea.left, r.bottom};
      break;
    }
    return w;
  });
  ASSERT_NE(where.timeline, nullptr) << "No track " << n << " of kind " << kind << " on the timeline";
  Click(where.timeline, Centre(where.header));
  Idle();
}

// The command is posted, so this call returns at once and is free to look for the dialog that the
// command opens and to answer it.
void Editor::AddVideoTrack() {
  const HWND timeline = OnUi([&] { return Main().m_pTimeline ? Main().m_pTimeline->GetSafeHwnd() : nullptr; });
  ASSERT_NE(timeline, nullptr);
  ::PostMessage(timeline, WM_COMMAND, ID_ADD_TRACK, 0);
  const HWND main = MainWindow();
  // Any window other than the main one that has an OK button is taken for the track dialog, so no
  // other dialog may be open when this starts.
  const HWND dialog = WaitForWindow([&](HWND h) { return h != main && ::GetDlgItem(h, IDOK) != nullptr; });
  ASSERT_NE(dialog, nullptr) << "No track dialog";
  // Accepts the dialog as it comes, with none of its choices changed.
  ClickChild(dialog, IDOK);
  EXPECT_TRUE(WaitGone(dialog));
  Idle();
}

// Reads the project behind the timeline, not its drawn rows, so scrolling has no effect on the
// result.
std::vector<TimelineTrack> Editor::Timeline() {
  return OnUi([&] { return TracksOf(Main().m_projManager.GetCurrentProject()); });
}

// Flattens the tracks into path, start and length, track by track and in clip order. The values
// compare with ==, so two calls show whether anything moved in between.
std::vector<std::tuple<std::string, int64_t, int64_t>> Editor::ClipPlaces() {
  std::vector<std::tuple<std::string, int64_t, int64_t>> clips;
  for (const TimelineTrack& t : Timeline())
    for (const TimelineClip& c : t.clips) clips.emplace_back(c.path, c.start, c.length);
  return clips;
}

int64_t Editor::ProjectDuration() {
  return OnUi([&] { return Main().m_projManager.GetDuration(); });
}

PlayFormat Editor::ProjectPlayFormat() {
  return OnUi([&] {
    // Without a project the format keeps its default values.
    PlayFormat f;
    if (const ProjectRecord* project = Main().m_projManager.GetCurrentProject()) {
      f.frameRate = project->videoInfo.frameRate;
      f.sampleRate = project->audioInfo.sampleRate;
      f.channels = project->audioInfo.channels;
    }
    return f;
  });
}

// ---- Projects ----

std::string Editor::SaveProject() {
  ClickCaption(Caption::kSave);
  return AnswerBox();
}

std::string Editor::ProjectFile() {
  // The text is copied while on the UI side, so the caller's string does not depend on the
  // editor's own.
  return OnUi([&] { return std::string(Main().m_strProjectFile); });
}

// Returns when the editor is idle after the file was chosen. What the project holds, or whether a
// box came up, is left for the test to look at.
void Editor::OpenProject(const std::string& path) {
  ClickCaption(Caption::kOpen);
  ASSERT_TRUE(ChooseFiles({path}));
  Idle();
}

// ---- Export ----

HWND Editor::WaitForWizard() {
  // The wizard is known by its Next button, not by a title or class.
  return WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_OUTPUT_NEXT) != nullptr; });
}

namespace {

// A snapshot of handles and choices, taken in one UI call. `chosen` and `wanted` are indices into
// the page's catalogue, with -1 for none; a null handle means that the control was not found.
struct WizardPages {
  HWND sel = nullptr, profile = nullptr, create = nullptr;
  RECT labelRow{};
  int chosen = -1, wanted = -1;
  HWND name = nullptr, resolution = nullptr, frameRate = nullptr, videoBitrate = nullptr, soundBitrate = nullptr;
};

// FromHandlePermanent finds only windows that already have an object in the program and makes no
// temporary one. The result turns null once the wizard is gone, which is why the steps test it
// after each fresh lookup.
COutputDlg* Wizard(HWND wizard) { return dynamic_cast<COutputDlg*>(CWnd::FromHandlePermanent(wizard)); }

// Picks the item that starts with `text` in a drop-down list of the program, as a choice in its
// list does.
void ChooseInList(AppSession& program, HWND list, const std::string& text) {
  // An empty text means no wish: the page keeps its own value and no notification is sent.
  if (!list || text.empty()) return;
  // Searches from the top of the list for a text that begins with `text`, so a short text can
  // match several items and the first one wins: "25" would take "25.5" if that came before "25".
  const LRESULT index = program.Send(list, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text.c_str()), "CB_SELECTSTRING " + text);
  EXPECT_NE(index, CB_ERR) << "No item " << text;
  // A combo box does not report a selection made by message, so the parent is told by hand.
  // Without this the list would show the new item while the page went on with the old one.
  program.Send(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list), "CBN_SELCHANGE of a drop-down list");
}

// The profile page the wizard shows for the kind: the device page or the file page.
COutput_DeviceDlg* ProfilePage(HWND wizard, bool device) {
  COutputDlg* w = Wizard(wizard);
  if (!w) return nullptr;
  // Both pages are handled as the same class, so the steps below work on either without knowing
  // which it is.
  return device ? &w->m_dlgDevice : &w->m_dlgFormat;
}

// The grid of profiles that shows for the wizard's profile page, a pop-up of the page (owned by the
// page's top-level window); null when none shows.
CSelectGridBase* ShownProfileGrid(HWND wizard, HWND profile) {
  CSelectGridBase* shown = nullptr;
  // Accepts a visible grid tied to the page or the wizard, whether as owner or as parent; a grid
  // belonging to something else is passed over. When several match, the last one seen is returned.
  const auto look = [&](HWND h) {
    auto* grid = dynamic_cast<CSelectGridBase*>(CWnd::FromHandlePermanent(h));
    const HWND owner = ::GetWindow(h, GW_OWNER), parent = ::GetParent(h);
    if (grid && ::IsWindowVisible(h) && (owner == profile || owner == wizard || parent == profile)) shown = grid;
  };
  ForEachWindow(wizard, look);
  // A pop-up is not among the wizard's children, so the top-level windows are gone through as
  // well, each search going on after the window found before.
  for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowEx(nullptr, h, nullptr, nullptr))
    look(h);
  return shown;
}

}  // namespace

// Leaves the wizard on its second page. It returns null when no wizard came and records no failure
// itself, so the caller must check.
HWND Editor::OpenWizardAtProfilePage(bool device) {
  ClickCaption(Caption::kCreate);
  const HWND wizard = WaitForWizard();
  if (!wizard) return nullptr;
  Idle();
  // Step 1: what to make.
  const HWND sel = OnUi([&]() -> HWND { return Wizard(wizard) ? Wizard(wizard)->m_dlgSel.GetSafeHwnd() : nullptr; });
  ClickChild(sel, device ? IDC_SEL_DEVICE : IDC_SEL_FILE);
  ClickChild(wizard, IDC_OUTPUT_NEXT);
  Idle();
  return wizard;
}

// Returns null when the page is missing or no grid shows within the step limit.
HWND Editor::OpenProfileGrid(HWND wizard, bool device) {
  const auto [profile, labelRow] = OnUi([&] {
    const COutput_DeviceDlg* page = ProfilePage(wizard, device);
    return page ? std::make_pair(page->GetSafeHwnd(), RECT(page->m_rcLabelRow)) : std::make_pair(HWND{}, RECT{});
  });
  if (!profile) return nullptr;
  // The label row opens the grid.
  Click(profile, Centre(labelRow));
  Idle();
  HWND grid = nullptr;
  // The wait's own result is not needed, as `grid` stays null when the time runs out.
  WaitFor(
      [&] {
        grid = OnUi([&]() -> HWND {
          CSelectGridBase* shown = ShownProfileGrid(wizard, profile);
          return shown ? shown->GetSafeHwnd() : nullptr;
        });
        return grid != nullptr;
      },
      kStepLimit, kUiLookPace);
  return grid;
}

void Editor::HoverOverGridPageButton(HWND grid, int button) {
  const auto [client, target] = OnUi([&] {
    std::pair<RECT, RECT> r{};
    if (auto* g = dynamic_cast<CSelectGridBase*>(CWnd::FromHandlePermanent(grid))) {
      ::GetClientRect(grid, &r.first);
      // Another button number leaves an empty rectangle, whose centre is the point 0, 0.
      if (button >= 0 && button < 4) r.second = g->m_rcPageButtons[button];
    }
    return r;
  });
  // Starts in the middle of the grid so that the next move enters the button from outside. The
  // Idle between the two makes the grid take the first move before the second can replace it.
  MouseMove(grid, Centre(client));
  Idle();
  MouseMove(grid, Centre(target));
  Idle();
}

// True only when the catalogue reports the wanted profile as chosen after the click. A format that
// is unknown, or not on the page now showing, gives false without a click; the grid's pages are
// not turned here.
bool Editor::ChooseInProfileGrid(HWND wizard, HWND grid, const std::string& format, bool device) {
  struct Cell {
    int wanted = -1;
    RECT rect{};
    bool shown = false;  // on the page the grid shows
  };
  const Cell cell = OnUi([&] {
    Cell c;
    const COutput_DeviceDlg* page = ProfilePage(wizard, device);
    const auto* g = dynamic_cast<CSelectGridBase*>(CWnd::FromHandlePermanent(grid));
    if (!page || !g) return c;
    // The loop runs to the end, so of several profiles with the same format the last is the wanted
    // one.
    for (INT_PTR i = 0; i < page->m_catalogue.GetProfileCount(); ++i)
      if (std::string(page->m_catalogue.GetProfile(i).format) == format) c.wanted = static_cast<int>(i);
    // Turns the catalogue index into a cell of the current page. With 12 cells to a page and page
    // 1 showing, profile 15 is cell 3, while profile 5 gives -7 and is not on this page.
    const int index = c.wanted - g->m_nPage * g->CellsPerPage();
    if (c.wanted < 0 || index < 0 || index >= g->m_arrCells.GetSize()) return c;
    const Gdiplus::RectF& r = g->m_arrCells[index];
    c.rect = RECT{static_cast<LONG>(r.X), static_cast<LONG>(r.Y), static_cast<LONG>(r.X + r.Width),
                  static_cast<LONG>(r.Y + r.Height)};
    c.shown = true;
    return c;
  });
  if (!cell.shown) return false;
  Click(grid, Centre(cell.rect));
  Idle();
  // The page is looked up again, as the click may have changed what it holds.
  return OnUi([&] {
    const COutput_DeviceDlg* page = ProfilePage(wizard, device);
    return page && page->m_catalogue.GetChosenIndex() == cell.wanted;
  });
}

bool Editor::ExitWizard(HWND wizard) {
  ClickChild(wizard, IDC_OUTPUT_EXIT);
  return WaitGone(wizard);
}

// Checks that clicks on the main window do nothing while the wizard is open. An empty result means
// no effect; otherwise the text tells what happened.
std::string Editor::ClickTheMainWindowsButtonsUnder(HWND wizard) {
  const HWND main = MainWindow();
  // Taken before the clicks, to be compared once the wizard has closed.
  const auto clips = ClipPlaces();
  const auto [newButton, menuButton, closeButton] = OnUi([&] {
    CQorEditorDlg& m = Main();
    return std::make_tuple(RECT(m.m_rcNewButton), RECT(m.m_rcMenuButton), RECT(m.m_rcCloseButton));
  });
  for (const RECT& button : {newButton, menuButton, closeButton}) {
    const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    // If another window covered the spot, a real user's click would go there and the test would
    // prove nothing about the main window, so that is reported instead.
    const bool shown = OnUi([&] {
      POINT screen = centre;
      ::ClientToScreen(main, &screen);
      return ::WindowFromPoint(screen) == main;
    });
    if (!shown) return "a window stands over a button of the main window";
    Click(main, centre);
  }
  // The wizard goes first, because a click that was held back could take effect only once the main
  // window is free again.
  if (!ExitWizard(wizard)) return "the wizard stayed";
  Idle();
  std::string did;
  const bool menu = OnUi([] {
    // "#32768" is the window class Windows gives to menus, so a visible one means that a menu is
    // open.
    for (HWND h = ::FindWindowEx(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowEx(nullptr, h, "#32768", nullptr))
      if (::IsWindowVisible(h)) return true;
    return false;
  });
  if (menu) did = "the main menu opened; ";
  const Box box = ShowingBox();
  if (box.hwnd) {
    did += "a box asked: " + box.Text() + "; ";
    // Declined, so that looking at the box does not carry out what it asks.
    Answer(box, false);
  }
  // Must come before the clips are read, since that needs a running editor.
  if (!Running()) return did + "the editor ended";
  if (ClipPlaces() != clips) did += "New cleared the project";
  return did;
}

// Takes the wizard from its first page to its exit and gathers what it did. `play` is the answer
// to the offer to play the file. A step that fails is recorded as a test failure, and the result
// comes back as far as it was filled.
ExportResult Editor::Export(const ExportChoice& choice, bool play) {
  ExportResult result;
  // Step 1: what to make.
  HWND wizard = OpenWizardAtProfilePage(choice.device);
  if (!wizard) {
    ADD_FAILURE() << "The output wizard did not come";
    return result;
  }

  // Step 2: the profile and its choices.
  const auto pages = [&] {
    // Reads the page afresh on each call, since choosing a profile changes the chosen index. The
    // page is looked up again through the wizard, so no pointer outlives a UI call.
    return OnUi([&] {
      WizardPages p;
      COutputDlg* w = Wizard(wizard);
      if (!w) return p;
      COutput_DeviceDlg& page = choice.device ? w->m_dlgDevice : w->m_dlgFormat;
      p.profile = page.GetSafeHwnd();
      p.create = w->m_dlgCreate.GetSafeHwnd();
      p.labelRow = page.m_rcLabelRow;
      p.chosen = page.m_catalogue.GetChosenIndex();
      for (INT_PTR i = 0; i < page.m_catalogue.GetProfileCount(); ++i)
        if (std::string(page.m_catalogue.GetProfile(i).format) == choice.format) p.wanted = static_cast<int>(i);
      p.name = ::GetDlgItem(p.profile, IDC_DEVICE_NAME);
      p.resolution = page.m_boxes[kBoxResolution].GetSafeHwnd();
      p.frameRate = page.m_boxes[kBoxFrameRate].GetSafeHwnd();
      p.videoBitrate = page.m_boxes[kBoxVideoBitrate].GetSafeHwnd();
      p.soundBitrate = page.m_boxes[kBoxAudioBitrate].GetSafeHwnd();
      return p;
    });
  };
  WizardPages p = pages();
  if (p.wanted < 0) {
    ADD_FAILURE() << "The wizard offers no " << choice.format;
    // Closed before returning, so the wizard is not left open over the next test step.
    ClickChild(wizard, IDC_OUTPUT_EXIT);
    WaitGone(wizard);
    return result;
  }
  // The grid is opened only when the wanted profile is not already the chosen one.
  if (p.chosen != p.wanted) {
    // The label row opens the grid of profiles; a click on a cell chooses.
    const HWND grid = OpenProfileGrid(wizard, choice.device);
    if (!grid) {
      ADD_FAILURE() << "The grid of profiles did not open";
    } else {
      ChooseInProfileGrid(wizard, grid, choice.format, choice.device);
    }
    // The snapshot from before the click still holds the old index, so it is taken again before
    // the check.
    p = pages();
    EXPECT_EQ(p.chosen, p.wanted) << "The profile " << choice.format << " was not chosen";
  }
  if (!choice.name.empty()) TypeInto(p.name, choice.name);
  ChooseInList(*this, p.resolution, choice.resolution);
  ChooseInList(*this, p.frameRate, choice.frameRate);
  ChooseInList(*this, p.videoBitrate, choice.videoBitrate);
  ChooseInList(*this, p.soundBitrate, choice.soundBitrate);
  Idle();
  ClickChild(wizard, IDC_OUTPUT_NEXT);
  Idle();
  // Set after Next and before the start, directly in the wizard's settings, so the path read back
  // just below is already the replaced one.
  if (!choice.ownFormatPath.empty())
    OnUi([&] {
      if (COutputDlg* w = Wizard(wizard)) CopyOutputText(w->m_settings.outputPath, choice.ownFormatPath.c_str());
    });
  result.outputPath =
      OnUi([&] { return Wizard(wizard) ? std::string(Wizard(wizard)->m_settings.outputPath) : std::string(); });
  result.videoBitrate = OnUi([&] { return Wizard(wizard) ? Wizard(wizard)->m_settings.videoBitrate : 0; });
  result.soundBitrate = OnUi([&] { return Wizard(wizard) ? Wizard(wizard)->m_settings.audioBitrate : 0; });

  // The merge's start, where the kit keeps the pictures the production wrote and holds a merge
  // that is to be stopped until the stop has been asked for.
  const bool whileMerging =
      choice.stop == ExportChoice::Stop::kWhileMerging || choice.stop == ExportChoice::Stop::kExitWhileMerging;
  // Shared, not a plain local: the hook that sets it is kept by the producer and runs while this
  // function is waiting, so hook and function each hold the flag.
  auto mergeEntered = std::make_shared<std::atomic<bool>>(false);
  // Null when the wizard or its producer is missing. No hooks are then installed, and the waits
  // below treat that as nothing to hold.
  CAVProducer* const producer =
      OnUi([&]() -> CAVProducer* { return Wizard(wizard) ? Wizard(wizard)->m_dlgCreate.m_pProducer : nullptr; });
  // Sets the hook inside OnUi; passing nullptr takes it away again.
  const auto setMergeGate = [&](std::function<void(const std::atomic<bool>&)> gate) {
    OnUi([&] {
      if (producer) producer->mergeStarting = std::move(gate);
    });
  };
  // Captures by value, because the hook outlasts this statement and is called when the merge
  // starts. The producer must still exist whenever the hook runs or is cleared.
  setMergeGate([mergeEntered, whileMerging, keep = choice.keepPicturesAt, producer](const std::atomic<bool>& stopped) {
    if (!keep.empty()) {
      // The copy reports through `ec` instead of throwing, so a failed copy does not break into
      // the merge. It is done before the flag is raised, so a test that goes on at the flag finds
      // the copy finished.
      std::error_code ec;
      std::filesystem::copy_file(producer->IntermediatePath().GetString(), keep,
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    *mergeEntered = true;
    // Only the two stops during the merge wait here; other exports pass straight on. The limit
    // keeps a stop that does not come from blocking the merge for good.
    if (whileMerging) WaitFor([&] { return stopped.load(); }, kLongLimit, kLookPace);
  });

  // A production to be ended early is held at its first frame, so that it is certainly under way
  // when the user acts, or, to be ended as its recording is in place, there; the Stop, the Exit or
  // the session's end lets it go. Every production's frames are counted.
  const bool oncePlaced = choice.stop == ExportChoice::Stop::kOnceRecordingPlaced;
  // The gate and the counter are shared with the hooks for the same reason as the flag above.
  auto gate = std::make_shared<testkit::RunGate>();
  auto composed = std::make_shared<std::atomic<int>>(0);
  const auto holdRun = [&](bool hold) {
    if (!producer) return;
    OnUi([&] {
      // Both hooks are cleared first, so holdRun(false) is simply the clearing and holdRun(true)
      // does not leave an older hook in place.
      producer->frameGate = nullptr;
      producer->recordingPlaced = nullptr;
      // With no stop and no `whileProducing` the frames are only counted. A stop while producing
      // holds the first frame. A stop during the merge lets the frames run, as the merge hook does
      // the holding, and a stop once the recording is placed leaves it to the hook below.
      const bool held =
          hold && (choice.stop != ExportChoice::Stop::kNever || choice.whileProducing) && !whileMerging && !oncePlaced;
      if (hold)
        producer->frameGate = [gate, composed, held](int64_t) {
          // Counted before the hold, so a run held at its first frame already shows 1.
          ++*composed;
          // The gate also lets go when the program's stop flag is set; otherwise a stopped
          // production would stay blocked here and could not end.
          if (held) gate->Pass([] { return g_stopPlayback.load() != 0; });
        };
      if (hold && oncePlaced)
        producer->recordingPlaced = [gate] { gate->Pass([] { return g_stopPlayback.load() != 0; }); };
    });
  };
  // Must come before the start button is pressed, or the first frames could pass uncounted and
  // unheld.
  holdRun(true);

  // Step 3: start, and wait for the end: the offer to play the file, or the page at rest.
  TraceStep("export starting");
  // Manual timers keep the page's timer from firing by itself, which opens a gap between
  // production and merge in which the name can be changed.
  std::optional<user::TestDriver> heldClock;
  if (!choice.renameWhileRunning.empty()) {
    heldClock.emplace();
    heldClock->UseManualTimers();
  }
  ClickChild(p.create, IDC_CREATE_START);
  Idle();
  if (heldClock) {
    // The production ends; the page's timer, which would start the merge, waits for the clock.
    const bool produced = WaitFor(
        [&] {
          return OnUi([&] {
            COutputDlg* w = Wizard(wizard);
            if (!w) return true;
            const COutput_CreateDlg& page = w->m_dlgCreate;
            // A run that failed or stopped ends the wait too, so a broken export does not use up
            // the whole limit.
            return page.m_bPhase1Done.load() != 0 || !page.m_bRunning ||
                   (page.m_pProducer && page.m_pProducer->Failed());
          });
        },
        kLongLimit, kUiLookPace);
    EXPECT_TRUE(produced) << "The production did not end";
    // Goes back a page, types the new name and returns, all while the run stands between its two
    // phases.
    ClickChild(wizard, IDC_OUTPUT_PREV);
    Idle();
    TypeInto(p.name, choice.renameWhileRunning);
    Idle();
    ClickChild(wizard, IDC_OUTPUT_NEXT);
    Idle();
    heldClock.reset();  // the timers on real time again: the run goes on
  }
  // The page's flag and its workers are both asked, since a worker can still be finishing after
  // the flag has dropped. A wizard that is gone counts as not running.
  const auto running = [&] {
    return OnUi([&] {
      COutputDlg* w = Wizard(wizard);
      return w && (w->m_dlgCreate.m_bRunning || w->m_dlgCreate.WorkersRunning());
    });
  };
  if (choice.whileProducing) {
    // Held at its first frame, the pictures' work file made: the test's work runs, then the run goes
    // on.
    std::string pictures;
    const bool reached = WaitFor(
        [&] {
          // The path can still be empty just after the start, so it is asked for on each look
          // until there is one.
          if (pictures.empty())
            pictures = OnUi([&] { return producer ? std::string(producer->IntermediatePath()) : std::string(); });
          std::error_code ec;
          return gate->Held() && !pictures.empty() && std::filesystem::exists(pictures, ec);
        },
        kLongLimit, kLookPace);
    EXPECT_TRUE(reached) << "The export to " << choice.format << " was never held while it produced";
    if (reached) choice.whileProducing();
    // Opened even when the point was not reached, so that a run arriving late is not left waiting.
    gate->Open();
  }
  if (choice.stop != ExportChoice::Stop::kNever) {
    // The production writes its pictures into a file of the temporary folder (the own format into
    // its recording, open before the first frame comes); the merge is held at its start.
    const bool ownFormat = !choice.ownFormatPath.empty();
    std::string pictures;
    const bool reached = WaitFor(
        [&] {
          // The flag is raised inside the merge hook, which then waits for the stop, so the merge
          // is certainly held when this becomes true.
          if (whileMerging) return mergeEntered->load();
          // These two have no separate pictures file to look for, so the held gate alone marks the
          // point.
          if (ownFormat || oncePlaced) return !producer || gate->Held();
          if (pictures.empty())
            pictures = OnUi([&] { return producer ? std::string(producer->IntermediatePath()) : std::string(); });
          std::error_code ec;
          return (!producer || gate->Held()) && !pictures.empty() && std::filesystem::exists(pictures, ec);
        },
        kLongLimit, kLookPace);
    EXPECT_TRUE(reached) << "The export to " << choice.format << " never reached the point to stop at";
    // Checked just before the stop is asked for: a run that had already ended by itself does not
    // count as stopped.
    result.stopped = reached && running();
    if (choice.stop == ExportChoice::Stop::kSignalWhileProducing) {
      // The desktop session ends: the editor, whose loops end on the signal, ends by itself.
      const bool sent = ::kill(::getpid(), SIGTERM) == 0;
      EXPECT_TRUE(sent);
      result.stopped = result.stopped && sent;
      EXPECT_TRUE(WaitFor([&] { return !Running(); }, kLongLimit)) << "The editor did not end on SIGTERM";
      // Returns without clearing the hooks, as that would need the editor's loop, which has ended.
      return result;
    }
    if (choice.stop == ExportChoice::Stop::kExitWhileMerging) {
      ClickChild(wizard, IDC_OUTPUT_EXIT);
      EXPECT_TRUE(WaitGone(wizard)) << "The wizard stayed";
      Idle();
      // The hooks are cleared after the wizard has gone, so the producer must outlive it.
      holdRun(false);
      setMergeGate(nullptr);
      return result;
    }
    // The start button serves as the stop button while a run is under way.
    ClickChild(p.create, IDC_CREATE_START);
    Idle();
    EXPECT_TRUE(WaitFor([&] { return !running(); }, kStepLimit, kUiLookPace)) << "The stopped run did not end";
    holdRun(false);
  }
  Box box;
  // Either sign ends the wait: a box, which is the offer to play, or a run that has stopped
  // without one.
  const bool ended = WaitFor(
      [&] {
        box = ShowingBox();
        return box.hwnd != nullptr || !running();
      },
      kLongLimit, kUiLookPace);
  EXPECT_TRUE(ended) << "The export to " << choice.format << " did not end";
  TraceStep(("export ended, box: " + box.Text() + (running() ? " (running)" : "")).c_str());
  if (box.hwnd) {
    result.offeredToPlay = true;
    result.boxText = box.Text();
    // Answered before the status is read, since the box stands in front of the page until then.
    Answer(box, play);
  }
  Idle();
  // Read before Exit, as the status belongs to the wizard's page and is gone with it.
  result.status =
      OnUi([&] { return Wizard(wizard) ? std::string(Wizard(wizard)->m_dlgCreate.GetStatus()) : std::string(); });
  result.framesComposed = composed->load();
  ClickChild(wizard, IDC_OUTPUT_EXIT);
  EXPECT_TRUE(WaitGone(wizard)) << "The wizard stayed";
  Idle();
  holdRun(false);
  setMergeGate(nullptr);
  TraceStep("wizard closed");
  return result;
}

// Like Export, but for the disc kind: choose the disc, set standard and image, start, then wait
// for the disc's status or stop the run while its tool works.
DiscResult Editor::MakeDisc(const DiscChoice& choice) {
  DiscResult result;
  ClickCaption(Caption::kCreate);
  HWND wizard = WaitForWizard();
  if (!wizard) {
    ADD_FAILURE() << "The output wizard did not come";
    return result;
  }
  Idle();

  // Step 1: the disc kind.
  const HWND sel = OnUi([&]() -> HWND { return Wizard(wizard) ? Wizard(wizard)->m_dlgSel.GetSafeHwnd() : nullptr; });
  const HWND diskButton = GetDlgItem(sel, IDC_SEL_DISK);
  if (!diskButton) {
    ADD_FAILURE() << "The first page has no disc button";
    ClickChild(wizard, IDC_OUTPUT_EXIT);
    WaitGone(wizard);
    return result;
  }
  // The notification goes straight to the page with the button's handle, as a click on the button
  // would send it.
  Send(sel, WM_COMMAND, MAKEWPARAM(IDC_SEL_DISK, BN_CLICKED), reinterpret_cast<LPARAM>(diskButton),
       "BN_CLICKED of the disc button");
  ClickChild(wizard, IDC_OUTPUT_NEXT);
  Idle();

  // Step 2: the disc page.
  struct DiscPage {
    HWND page = nullptr, standard = nullptr, create = nullptr;
    bool imageChecked = false;
  };
  // Called twice: once for the handles and once to confirm the tick after the click.
  const auto discPage = [&] {
    return OnUi([&] {
      DiscPage d;
      if (COutputDlg* w = Wizard(wizard)) {
        d.page = w->m_dlgDisk.GetSafeHwnd();
        d.standard = w->m_dlgDisk.m_cmbStandard.GetSafeHwnd();
        d.create = w->m_dlgCreate.GetSafeHwnd();
        d.imageChecked = w->m_dlgDisk.IsDlgButtonChecked(IDC_DISK_IMAGE) == BST_CHECKED;
      }
      return d;
    });
  };
  const DiscPage d = discPage();
  EXPECT_TRUE(d.page && IsWindowVisible(d.page)) << "The disc page did not show";
  ChooseInList(*this, d.standard, choice.standard);
  // A click flips the tick, so it is made only when the state differs from the wish.
  if (d.imageChecked != choice.image) ClickChild(d.page, IDC_DISK_IMAGE);
  Idle();
  EXPECT_EQ(discPage().imageChecked, choice.image);
  // Read while the disc page still shows, before Next leads on to the create page.
  result.folder =
      OnUi([&] { return Wizard(wizard) ? std::string(Wizard(wizard)->m_dlgDisk.m_strFolder) : std::string(); });
  ClickChild(wizard, IDC_OUTPUT_NEXT);
  Idle();

  // Step 3: start, and wait for the disc run's last word.
  ClickChild(d.create, IDC_CREATE_START);
  Idle();
  if (choice.stop != DiscChoice::Stop::kNever) {
    // The user ends the run while the disc tool runs; the run ends, and with it the tool.
    const bool reached = WaitFor([&] { return std::filesystem::exists(choice.toolStarted); }, kLongLimit, kLookPace);
    EXPECT_TRUE(reached) << "The disc tool never ran";
    if (!reached) return result;
    if (choice.stop == DiscChoice::Stop::kExitWhileToolRuns) {
      ClickChild(wizard, IDC_OUTPUT_EXIT);
      // Counts as stopped only when the wizard has gone and the editor has come to rest as well.
      result.stopped = WaitGone(wizard) && Idle();
      EXPECT_TRUE(result.stopped) << "The wizard did not close while the disc tool ran";
      return result;
    }
    ClickChild(d.create, IDC_CREATE_START);
    result.stopped = WaitFor(
        [&] {
          return OnUi([&] {
            COutputDlg* w = Wizard(wizard);
            return !w || (!w->m_dlgCreate.m_bRunning && !w->m_dlgCreate.WorkersRunning());
          });
        },
        kStepLimit, kUiLookPace);
    EXPECT_TRUE(result.stopped) << "The stopped disc run did not end";
    Idle();
    // Status and percentage are read before Exit closes the page that holds them.
    OnUi([&] {
      if (COutputDlg* w = Wizard(wizard)) {
        result.status = std::string(w->m_dlgCreate.GetStatus());
        result.percent = w->m_dlgCreate.m_fDiscPercent.load();
      }
    });
    ClickChild(wizard, IDC_OUTPUT_EXIT);
    EXPECT_TRUE(WaitGone(wizard)) << "The wizard stayed";
    Idle();
    return result;
  }
  // Both parts are needed: before the start no worker runs either, and only a disc status that is
  // not empty shows that the run has had its say.
  const auto ended = [&] {
    return OnUi([&] {
      COutputDlg* w = Wizard(wizard);
      return !w || (!w->m_dlgCreate.WorkersRunning() && !w->m_dlgCreate.GetDiscStatus().IsEmpty());
    });
  };
  const bool done = WaitFor(
      [&] {
        // A box that comes on the way is noted and declined.
        if (const Box b = ShowingBox(); b.hwnd) {
          // Noted on each look, so if several boxes come the last text is kept. Declining lets the
          // run go on, and the wait then asks again whether it has ended.
          result.offeredToPlay = true;
          result.boxText = b.Text();
          Answer(b, false);
        }
        return ended();
      },
      kLongLimit, kUiLookPace);
  EXPECT_TRUE(done) << "The disc run did not end";
  Idle();
  OnUi([&] {
    if (COutputDlg* w = Wizard(wizard)) {
      result.status = std::string(w->m_dlgCreate.GetStatus());
      result.percent = w->m_dlgCreate.m_fDiscPercent.load();
    }
  });
  ClickChild(wizard, IDC_OUTPUT_EXIT);
  EXPECT_TRUE(WaitGone(wizard)) << "The wizard stayed";
  Idle();
  return result;
}

// ---- Export audio ----

std::string Editor::ExportAudio(const std::string& path) {
  // Returns the text of the error box, or an empty string on success. It is also empty when the
  // dialog did not come or refused the path, so the recorded test failures tell these cases apart.
  MenuCommand(ID_EXPORT_AUDIO);
  const HWND dialog = WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_FILE_NAME) != nullptr; });
  if (!dialog) {
    ADD_FAILURE() << "No save dialog for the sound";
    return {};
  }
  // The type of the name's extension, where the dialog lists it, as the user picks it.
  const std::string extension = std::filesystem::path(path).extension().string();
  const HWND types = GetDlgItem(dialog, IDC_FILE_TYPES);
  // The extension keeps its dot, so ".wav" is searched as "wav", and the size check skips a
  // missing extension or a lone dot. Searching first matters because ChooseInList records a
  // failure for a type that is not listed.
  if (extension.size() > 1 &&
      Send(types, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(extension.c_str() + 1),
           "CB_FINDSTRING to the file types") != CB_ERR)
    ChooseInList(*this, types, extension.substr(1));
  if (!ChooseFiles({path})) return {};
  // The export of this choice has ended once its mix has ended and its progress window is gone
  // (the main window takes input again); a failed one then says why in a box. The main window is
  // enabled again a moment before the progress window is destroyed and the command goes on (a
  // command the kit sends meanwhile would run inside this one): the window must be gone too.
  const auto progressWindow = [&] {
    // The shared progress window exists apart from the export and may stay created while hidden,
    // so only other progress windows count.
    const HWND shared = App().m_dlgProgress.GetSafeHwnd();
    for (HWND h = FindWindowEx(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowEx(nullptr, h, nullptr, nullptr))
      if (h != shared && dynamic_cast<CProgressDlg*>(CWnd::FromHandlePermanent(h))) return true;
    return false;
  };
  const bool ended = WaitFor(
      [&] {
        return OnUi([&] {
          const CAVProducer& producer = Main().m_producer;
          // The output path ties the state to this export and not to an earlier one. It is
          // compared as a beginning, so a name the program completes still matches: "/tmp/a" fits
          // "/tmp/a.wav". A failed export need not wait for the window, since its box may keep the
          // main window disabled.
          return !producer.IsMixingAudio() && std::string(producer.outputPath).starts_with(path) &&
                 (producer.Failed() || (::IsWindowEnabled(MainWindow()) && !progressWindow()));
        });
      },
      kLongLimit, kUiLookPace);
  EXPECT_TRUE(ended) << "The audio export did not end";
  // Success has no box to answer, so there is nothing to return.
  if (!OnUi([&] { return Main().m_producer.Failed(); })) {
    Idle();
    return {};
  }
  // The failure flag can be set before the box is up, so the box gets a wait of its own.
  EXPECT_TRUE(WaitFor([&] { return ShowingBox().hwnd != nullptr; }, kStepLimit, kUiLookPace))
      << "The failed audio export said nothing";
  const Box box = ShowingBox();
  if (!box.hwnd) return {};
  const std::string text = box.Text();
  Answer(box, true);
  return text;
}

}  // namespace e2e
