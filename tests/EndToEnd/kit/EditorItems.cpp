// The user's steps of the editor kit with the project's items: the play position, the items on the
// timeline (moved and stretched with the mouse), the task panel's pages (captions, callouts, the
// zoom-and-pan page with its gallery and parameter column), what the project holds, and opening,
// making and recalling projects.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "Montaro/Annotation/CallOutDlg.h"
#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/App/QorEditor.h"
#include "Montaro/ClipConfig/EditPos_Item_TimelineFrameDlg.h"
#include "Montaro/Common/EditorMessages.h"
#include "Montaro/EffectPanels/SelectEffectDlg.h"
#include "Montaro/EffectPanels/SfxPropertyDlg.h"
#include "Montaro/EffectPanels/ZoomNPanDlg.h"
#include "Montaro/Panels/StoryBoardDlg.h"
#include "Montaro/Panels/Transition_SelDlg.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"

namespace e2e {

namespace {

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
// RECT{} counts as empty, which is how the lookups below say that nothing is there.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Null when there is no timeline or the window is of another class; RowOfKind takes that null as
// "no row".
CTimelineDlg* TimelineOf(CQorEditorDlg& main) { return dynamic_cast<CTimelineDlg*>(main.m_pTimeline); }

CDataManDlg* Host(CQorEditorDlg& main) { return main.m_children ? main.m_children->TaskPanelHost() : nullptr; }

// The page's window object (created or not).
CDialog* Page(CQorEditorDlg& main, int page) {
  // The panel's host and its set of pages are each checked, so a step taken before they exist gets
  // null and fails with its own message.
  CDataManDlg* host = Host(main);
  return host && host->m_pPanels ? host->m_pPanels->Page(page) : nullptr;
}

// The list control of a page that lists rows.
CListCtrl* PageList(CQorEditorDlg& main, int page) {
  CDataManDlg* host = Host(main);
  // Null stands both for a panel not there yet and for a page without a list; PageRows gives no
  // rows for either.
  if (!host || !host->m_pPanels) return nullptr;
  if (page == kPageCaptions) return &host->m_pPanels->m_dlgCaptions->m_list;
  if (page == kPageCallouts) return &host->m_pPanels->m_dlgCallOut->m_list;
  return nullptr;
}

CZoomNPanDlg* ZoomPage(CQorEditorDlg& main) {
  CDataManDlg* host = Host(main);
  return host && host->m_pPanels ? host->m_pPanels->m_dlgZoomNPan.get() : nullptr;
}

// The first row of the timeline whose kind is `kind`, -1 when none.
int RowOfKind(CTimelineDlg* timeline, int kind) {
  // Track rows start at index 2; row 1 is the ruler that SetPlayPosition clicks. A null timeline
  // ends the loop at once, so a caller that checks for -1 needs no check of its own.
  for (INT_PTR i = 2; timeline && i < timeline->m_rows.GetSize(); ++i)
    if (timeline->m_rows[i].kind == kind) return static_cast<int>(i);
  return -1;
}

// The pixel of the timeline whose time is the nearest at or after `ms`.
int XAtOrAfter(CTimelineDlg* timeline, int64_t ms) {
  // TimeToX leaves the scroll position out, so it is added to get a pixel of the window. That
  // pixel's time can be a little before `ms`, and a click there could fall on the clip before; the
  // loop steps right until the time is reached. If neighbouring pixels stood for 80 and 120 ms,
  // 100 ms would give the one at 120. The track area's right edge ends the search for a time out
  // of view.
  int x = timeline->TimeToX(ms) + timeline->m_hScrollPos;
  while (timeline->XToTime(x) < ms && x < timeline->m_trackArea.right) ++x;
  return x;
}

ProjectItem ItemOf(int64_t start, int64_t duration, const CString& text, const StoredRectF& at) {
  return ProjectItem{start, duration, std::string(text), at.X, at.Y, at.Width, at.Height};
}

}  // namespace

// ---- The play position ----

void Editor::SetPlayPosition(int64_t ms) {
  struct Where {
    HWND timeline = nullptr;
    POINT at{};
  };
  // Window objects may be touched only inside OnUi, so the lambda hands back just a handle and a
  // point, and the click is made with those. The other steps here work the same way.
  const Where where = OnUi([&] {
    Where w;
    CTimelineDlg* timeline = TimelineOf(Main());
    if (!timeline || timeline->m_rows.GetSize() < 2) return w;
    w.timeline = timeline->GetSafeHwnd();
    w.at = POINT{XAtOrAfter(timeline, ms), (timeline->m_rows[1].rect.top + timeline->m_rows[1].rect.bottom) / 2};
    return w;
  });
  // A failed ASSERT leaves this method only; the test that called it runs on unless it checks for
  // the failure.
  ASSERT_NE(where.timeline, nullptr) << "No timeline";
  Click(where.timeline, where.at);
  Idle();
}

std::pair<HWND, POINT> Editor::ClipAt(int trackKind, int64_t ms) {
  return OnUi([&] {
    std::pair<HWND, POINT> w{nullptr, POINT{}};
    CTimelineDlg* timeline = TimelineOf(Main());
    const int row = RowOfKind(timeline, trackKind);
    // Only the row is looked for. Whether a clip lies there at the time is not checked, so a click
    // on a gap is possible.
    if (row < 0) return w;
    const int x = XAtOrAfter(timeline, ms);
    CRect r = timeline->m_rows[row].rect;
    r.OffsetRect(0, timeline->m_vScrollPos);
    // A third of the way down the row. In a video row the lowest 20 pixels hold the effect bars
    // (TimelineItemRect), and in a row 60 high the point is 20 down, well above them.
    return std::pair<HWND, POINT>{timeline->GetSafeHwnd(), POINT{x, r.top + r.Height() / 3}};
  });
}

void Editor::ClickClip(int trackKind, int64_t ms) {
  const auto where = ClipAt(trackKind, ms);
  ASSERT_NE(where.first, nullptr) << "No track of kind " << trackKind << " on the timeline";
  Click(where.first, where.second);
  Idle();
}

void Editor::DragClipOntoToolButton(int trackKind, int64_t ms, int button) {
  const auto clip = ClipAt(trackKind, ms);
  ASSERT_NE(clip.first, nullptr) << "No track of kind " << trackKind << " on the timeline";
  // The button's rectangle is in the timeline's own coordinates, so the whole drag, its end over
  // the toolbar included, goes to the timeline's window.
  const RECT target = OnUi([&] {
    CTimelineDlg* timeline = TimelineOf(Main());
    return button >= 0 && button < timeline->m_toolButtons.GetSize() ? RECT(timeline->m_toolButtons[button]) : RECT{};
  });
  ASSERT_FALSE(Empty(target)) << "No tool button " << button << " on the timeline";
  MouseMove(clip.first, clip.second);
  MouseDown(clip.first, clip.second);
  // A move without a change of place: the timeline sees the pointer with the button held, while
  // the clip is not yet pulled anywhere.
  MouseMove(clip.first, clip.second);
  // EXPECT and not ASSERT, so that the steps below still let the button go when the drag did not
  // start. A button left down would disturb whatever the test does next.
  EXPECT_TRUE(
      WaitFor([&] { return OnUi([&] { return TimelineOf(Main())->m_moving != FALSE; }); }, kStepLimit, kUiLookPace))
      << "The drag did not start";
  MouseMove(clip.first, Centre(target));
  // The move is worked off before the release, so that the timeline has seen the pointer over the
  // button when the clip is let go.
  Idle();
  MouseUp(clip.first, Centre(target));
  Idle();
}

void Editor::ClickToolButton(int button) {
  const std::pair<HWND, RECT> where = OnUi([&] {
    CTimelineDlg* timeline = TimelineOf(Main());
    // An index outside the toolbar gives a null window, which the check below reports with the
    // button's number.
    if (!timeline || button < 0 || button >= timeline->m_toolButtons.GetSize()) return std::pair<HWND, RECT>();
    return std::pair<HWND, RECT>(timeline->GetSafeHwnd(), timeline->m_toolButtons[button]);
  });
  ASSERT_NE(where.first, nullptr) << "No tool button " << button << " on the timeline";
  MouseMove(where.first, Centre(where.second));
  Click(where.first, Centre(where.second));
  Idle();
}

int64_t Editor::PlayPosition() {
  return OnUi([&] { return Main().m_projManager.position; });
}

// ---- Timeline items ----

RECT Editor::TimelineItemRect(int rowKind, int index) {
  return OnUi([&]() -> RECT {
    CTimelineDlg* timeline = TimelineOf(Main());
    const int row = RowOfKind(timeline, rowKind);
    if (row < 0) return RECT{};
    const TimelineRowRecord& record = timeline->m_rows[row];
    CRect r;
    if (rowKind == kTrackVideo) {
      // The effect bars of the row's track, as the timeline draws and hits them.
      CQorProjManager& m = Main().m_projManager;
      // Track rows and the project's tracks run in step, two apart: row 3 shows track 1. A row
      // past the project's tracks has no effect bars.
      const ProjectRecord* project = m.GetCurrentProject();
      if (!project || row - 2 >= project->trackCount()) return RECT{};
      const int list = project->tracks[static_cast<size_t>(row - 2)].effectListIndex;
      // A negative list index means that the track has no effect list.
      if (list < 0 || list >= m.effectLists.GetSize() || index >= m.effectLists[list].count()) return RECT{};
      const EffectEntry& e = m.effectLists[list].entries[static_cast<size_t>(index)];
      r.left = timeline->TimeToX(e.start);
      r.right = std::min<LONG>(r.left + timeline->SpanWidth(e.duration), timeline->m_trackArea.right);
      // The bars lie along the bottom of the row, 20 pixels high.
      r.top = record.rect.bottom - 20;
      r.bottom = record.rect.bottom;
      // Worked out from TimeToX and the row's rectangle, so both scroll positions are still to be
      // added. The bars that BuildItemBars makes below need the vertical one alone.
      r.OffsetRect(timeline->m_hScrollPos, timeline->m_vScrollPos);
    } else {
      CArray<CRect> bars;
      timeline->BuildItemBars(rowKind, &record, &bars);
      if (index < 0 || index >= bars.GetSize()) return RECT{};
      r = bars[index];
      r.OffsetRect(0, timeline->m_vScrollPos);
    }
    // Only what lies in the track area can be reached.
    CRect shown;
    // An item scrolled out of view comes back empty, just like one that does not exist, and the
    // steps that use it then fail rather than click beside the track area.
    shown.IntersectRect(&r, &timeline->m_trackArea);
    return shown;
  });
}

namespace {

// The pixel distance of a time span on the timeline (at least one pixel each way).
int PixelsOf(CTimelineDlg* timeline, int64_t span) {
  // SpanWidth gets the length without its sign, and the sign is put back after. A span too short
  // for a pixel still moves by one: -1 for a small step back, 1 for a small step forward or for 0.
  const int px = timeline->SpanWidth(span < 0 ? -span : span);
  const int at = std::max(px, 1);
  return span < 0 ? -at : at;
}

// Where a click picks the item: three quarters along it, clear of an item that ends inside it
// (bars of effects overlap) and of the stretching handle at its right edge.
POINT ItemPoint(const RECT& item) {
  const LONG width = item.right - item.left;
  // At a width of 100 the point is 75 pixels in. At 20 the limit of width - 8 takes over and gives
  // 12, left of the handle's 6 pixels. At 6 that limit would be negative, so 1 is used.
  return POINT{item.left + std::max<LONG>(1, std::min<LONG>(width * 3 / 4, width - 8)), (item.top + item.bottom) / 2};
}

}  // namespace

void Editor::DragTimelineItem(int rowKind, int index, int64_t deltaMs) {
  const RECT item = TimelineItemRect(rowKind, index);
  ASSERT_FALSE(Empty(item)) << "No item " << index << " in a row of kind " << rowKind;
  const HWND timeline = OnUi([&] { return TimelineOf(Main())->GetSafeHwnd(); });
  // The pointer moves by whole pixels, so the time an item really moves by can differ from
  // `deltaMs` by part of a pixel's worth. Tests should allow for that or compare with what the
  // project then holds.
  const int dx = OnUi([&] { return PixelsOf(TimelineOf(Main()), deltaMs); });
  // Away from the stretching handle at the right edge.
  const POINT from{item.left + std::max<LONG>(1, std::min<LONG>(6, (item.right - item.left) / 4)),
                   (item.top + item.bottom) / 2};
  MouseMove(timeline, from);
  MouseDown(timeline, from);
  MouseMove(timeline, from);
  // The drag starts when the button has been held a moment.
  EXPECT_TRUE(
      WaitFor([&] { return OnUi([&] { return TimelineOf(Main())->m_moving != FALSE; }); }, kStepLimit, kUiLookPace))
      << "The drag did not start";
  // Only x changes, so the item stays in its row.
  const POINT to{from.x + dx, from.y};
  MouseMove(timeline, to);
  Idle();
  MouseUp(timeline, to);
  Idle();
}

void Editor::StretchTimelineItem(int rowKind, int index, int64_t deltaMs) {
  ClickTimelineItem(rowKind, index);  // the selected item shows its handle
  // Read after the click, so that the place is the one the timeline shows with the item selected.
  const RECT item = TimelineItemRect(rowKind, index);
  ASSERT_FALSE(Empty(item)) << "No item " << index << " in a row of kind " << rowKind;
  const HWND timeline = OnUi([&] { return TimelineOf(Main())->GetSafeHwnd(); });
  const int dx = OnUi([&] { return PixelsOf(TimelineOf(Main()), deltaMs); });
  // The handle: the 6 x 6 square at the middle of the right edge.
  const POINT from{item.right - 3, (item.top + item.bottom) / 2};
  MouseMove(timeline, from);
  MouseDown(timeline, from);
  MouseMove(timeline, from);
  // m_moving alone would not do: it is also what DragTimelineItem waits for. m_resizing tells that
  // the press caught the handle and not the body of the item.
  EXPECT_TRUE(
      WaitFor([&] { return OnUi([&] { return TimelineOf(Main())->m_moving && TimelineOf(Main())->m_resizing; }); },
              kStepLimit, kUiLookPace))
      << "The stretch did not start";
  const POINT to{from.x + dx, from.y};
  MouseMove(timeline, to);
  Idle();
  MouseUp(timeline, to);
  Idle();
}

void Editor::ClickTimelineItem(int rowKind, int index) {
  const RECT item = TimelineItemRect(rowKind, index);
  ASSERT_FALSE(Empty(item)) << "No item " << index << " in a row of kind " << rowKind;
  const HWND timeline = OnUi([&] { return TimelineOf(Main())->GetSafeHwnd(); });
  Click(timeline, ItemPoint(item));
  Idle();
}

void Editor::DoubleClickTimelineItem(int rowKind, int index) {
  ClickTimelineItem(rowKind, index);
  // Looked up again after the selecting click, so that the double-click goes by the timeline as it
  // is now.
  const RECT item = TimelineItemRect(rowKind, index);
  const HWND timeline = OnUi([&] { return TimelineOf(Main())->GetSafeHwnd(); });
  DoubleClick(timeline, ItemPoint(item));
  Idle();
}

// ---- The item editor over the preview ----

namespace {

// Null when no editor lies over the preview or the one there is of another class; both callers
// then report it as missing.
CEditPos_Item_TimelineFrameDlg* FrameEditor(CQorEditorDlg& main) {
  return dynamic_cast<CEditPos_Item_TimelineFrameDlg*>(main.m_pFrameEditor);
}

}  // namespace

void Editor::DragPreviewItem(int index, int dx, int dy) {
  struct Where {
    HWND editor = nullptr;
    RECT item{};
  };
  const Where where = OnUi([&] {
    Where w;
    CEditPos_Item_TimelineFrameDlg* editor = FrameEditor(Main());
    if (!editor || !editor->GetSafeHwnd()) return w;
    // Called before the index is checked, since m_arrRects must match the present play position.
    // `index` counts in that array, not in the project's list of captions.
    editor->CollectObjects();  // what the editor shows at the position
    if (index < 0 || index >= editor->m_arrRects.GetSize()) return w;
    w.editor = editor->GetSafeHwnd();
    w.item = editor->ObjectPixelRect(index);
    return w;
  });
  ASSERT_NE(where.editor, nullptr) << "No item " << index << " on the preview";
  const POINT from = Centre(where.item), to{from.x + dx, from.y + dy};
  MouseMove(where.editor, from);
  MouseDown(where.editor, from);
  // Unlike on the timeline, no hold is waited for: the pointer moves on as soon as the press has
  // been handled.
  Idle();
  // Two moves, so that the item passes a place in between: a `dx` of 30 goes by way of 15. The
  // second move gives the full distance, so the rounding of an odd half does not matter.
  MouseMove(where.editor, POINT{from.x + dx / 2, from.y + dy / 2});
  MouseMove(where.editor, to);
  Idle();
  MouseUp(where.editor, to);
  Idle();
}

void Editor::SweepPreview() {
  const std::pair<HWND, RECT> where = OnUi([&] {
    CEditPos_Item_TimelineFrameDlg* editor = FrameEditor(Main());
    CRect client;
    if (editor && editor->GetSafeHwnd()) editor->GetClientRect(&client);
    return std::pair<HWND, RECT>(editor ? editor->GetSafeHwnd() : nullptr, client);
  });
  ASSERT_NE(where.first, nullptr) << "No item editor over the preview";
  const RECT& r = where.second;
  // The press goes two pixels inside the corner. The sweep counts on no item lying there, as the
  // press would fall on it.
  MouseMove(where.first, POINT{r.left + 2, r.top + 2});
  MouseDown(where.first, POINT{r.left + 2, r.top + 2});
  // The moves follow the diagonal in fifths: in a window 500 wide they are 100, 200, 300 and 400
  // pixels from the left. The release comes at the opposite corner.
  for (int step = 1; step <= 4; ++step)
    MouseMove(where.first, POINT{r.left + (r.right - r.left) * step / 5, r.top + (r.bottom - r.top) * step / 5});
  MouseUp(where.first, POINT{r.right - 2, r.bottom - 2});
  Idle();
}

// ---- The task panel ----

void Editor::ShowTaskPage(int page) {
  const HWND host = OnUi([&]() -> HWND { return Host(Main()) ? Host(Main())->GetSafeHwnd() : nullptr; });
  ASSERT_NE(host, nullptr) << "No task panel";
  // What the panel's page list sends when an entry is chosen.
  Send(host, UM_SHOW_TASK_PAGE, 0, page, "UM_SHOW_TASK_PAGE to the task panel");
  Idle();
  // The panel is asked which page it shows, so a message that had no effect is noticed here and
  // not in a later step on the wrong page.
  EXPECT_EQ(ShownTaskPage(), page);
}

int Editor::ShownTaskPage() {
  return OnUi([&] { return Main().m_children->CurrentPage(); });
}

void Editor::PageCommand(int page, UINT id) {
  // A page already shown is not shown again, so its present state is kept.
  if (ShownTaskPage() != page) ShowTaskPage(page);
  const HWND window = OnUi([&]() -> HWND { return Page(Main(), page) ? Page(Main(), page)->GetSafeHwnd() : nullptr; });
  ASSERT_NE(window, nullptr) << "No page " << page;
  // Posted, so that a dialog the command opens does not hold the test. This is what lets
  // AddZoomThroughPage go on and look for that dialog.
  PostMessage(window, WM_COMMAND, id, 0);
  Idle();
}

std::vector<std::vector<std::string>> Editor::PageRows(int page) {
  return OnUi([&] {
    std::vector<std::vector<std::string>> rows;
    CListCtrl* list = PageList(Main(), page);
    // The list object can exist before its window does; until then the page counts as having no
    // rows.
    if (!list || !list->GetSafeHwnd()) return rows;
    for (int i = 0; i < list->GetItemCount(); ++i) {
      std::vector<std::string> row;
      // Three columns are read, as many as the captions page and the callouts page list.
      for (int c = 0; c < 3; ++c) row.emplace_back(list->GetItemText(i, c));
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

void Editor::ClickPageRow(int page, int row) {
  if (ShownTaskPage() != page) ShowTaskPage(page);
  struct Where {
    HWND list = nullptr;
    RECT cell{};
  };
  const Where where = OnUi([&] {
    Where w;
    CListCtrl* list = PageList(Main(), page);
    if (!list || row < 0 || row >= list->GetItemCount()) return w;
    CRect r;
    // The list is not scrolled here, as SetTransition does with its own, so the row must already
    // be in view for the click to land on it.
    if (!list->GetItemRect(row, &r, LVIR_BOUNDS)) return w;
    w.list = list->GetSafeHwnd();
    w.cell = r;
    return w;
  });
  ASSERT_NE(where.list, nullptr) << "No row " << row << " on page " << page;
  // Ten pixels from the left edge, which falls in the first column.
  Click(where.list, POINT{where.cell.left + 10, (where.cell.top + where.cell.bottom) / 2});
  Idle();
}

void Editor::AddGalleryEffect(int effectId) {
  if (ShownTaskPage() != kPageZoom) ShowTaskPage(kPageZoom);
  struct Where {
    HWND gallery = nullptr;
    RECT cell{}, next{};
    int page = 0;
  };
  // Asked again after each turn of a page, since the page number and the rectangles are those of
  // the gallery at that moment.
  const auto where = [&] {
    return OnUi([&] {
      Where w;
      CZoomNPanDlg* zoom = ZoomPage(Main());
      // Effect ids count through the pages: if a page held 12 cells, effect 30 would be cell 6 of
      // page 2.
      const int cell = effectId % CSelectEffectDlg::kCellsPerPage;
      if (!zoom || effectId < 0 || cell >= zoom->m_dlgGallery.m_arrCells.GetSize()) return w;
      const Gdiplus::RectF& c = zoom->m_dlgGallery.m_arrCells[cell];
      w.gallery = zoom->m_dlgGallery.GetSafeHwnd();
      w.cell = RECT{static_cast<LONG>(c.X), static_cast<LONG>(c.Y), static_cast<LONG>(c.X + c.Width),
                    static_cast<LONG>(c.Y + c.Height)};
      w.next = zoom->m_dlgGallery.m_rcPageButtons[2];
      w.page = zoom->m_dlgGallery.m_nPage;
      return w;
    });
  };
  Where w = where();
  ASSERT_NE(w.gallery, nullptr) << "No cell for effect " << effectId << " in the gallery";
  // The gallery's "next page" button, page by page to the effect's page.
  const int page = effectId / CSelectEffectDlg::kCellsPerPage;
  // Pages are turned forward only, so the gallery must not stand beyond the effect's page. The
  // limit of 64 ends the loop when the button does not turn the page, and the check below then
  // reports it.
  for (int guard = 0; w.page < page && guard < 64; ++guard) {
    Click(w.gallery, Centre(w.next));
    Idle();
    w = where();
  }
  ASSERT_EQ(w.page, page) << "The gallery did not turn to the page of effect " << effectId;
  Click(w.gallery, Centre(w.cell));
  Idle();
  DoubleClick(w.gallery, Centre(w.cell));
  Idle();
}

void Editor::AddZoomThroughPage() {
  PageCommand(kPageZoom, 33109);  // "Add" of the page's menu
  // The dialog is known by a control that it holds, not by its title.
  const HWND dialog = WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_EFFECT_DURATION_SLIDER) != nullptr; });
  ASSERT_NE(dialog, nullptr) << "The zoom's properties did not come";
  ClickChild(dialog, IDOK);
  EXPECT_TRUE(WaitGone(dialog)) << "The zoom's properties stayed";
  Idle();
}

std::vector<std::pair<std::string, int>> Editor::EffectParameterSliders() {
  return OnUi([&] {
    std::vector<std::pair<std::string, int>> sliders;
    CZoomNPanDlg* zoom = ZoomPage(Main());
    // The column's object stays when it is hidden, so its visibility is checked; else sliders
    // would be listed that the user does not see.
    if (!zoom || !zoom->m_dlgParam.GetSafeHwnd() || !zoom->m_dlgParam.IsWindowVisible()) return sliders;
    CImageEffectConfigDlg& column = zoom->m_dlgParam;
    // Labels and sliders are two arrays with the same order: label i belongs to slider i.
    for (INT_PTR i = 0; i < column.m_arrSliders.GetSize(); ++i)
      sliders.emplace_back(std::string(column.m_arrSliderLabels[i]),
                           static_cast<CBitSlider*>(column.m_arrSliders[i])->GetPos());
    return sliders;
  });
}

void Editor::StepEffectParameterSlider(const std::string& label) {
  struct Where {
    HWND slider = nullptr;
    RECT client{};
  };
  const Where where = OnUi([&] {
    Where w;
    CZoomNPanDlg* zoom = ZoomPage(Main());
    if (!zoom) return w;
    CImageEffectConfigDlg& column = zoom->m_dlgParam;
    for (INT_PTR i = 0; i < column.m_arrSliders.GetSize(); ++i) {
      if (std::string(column.m_arrSliderLabels[i]) != label) continue;
      auto* slider = static_cast<CBitSlider*>(column.m_arrSliders[i]);
      w.slider = slider->GetSafeHwnd();
      CRect r;
      slider->GetClientRect(&r);
      w.client = r;
    }
    return w;
  });
  // The labels that are there go into the failure message. They are gathered outside the lambda
  // above, as EffectParameterSliders makes its own OnUi call.
  std::string shown;
  for (const auto& [name, pos] : EffectParameterSliders()) shown += " " + name;
  ASSERT_NE(where.slider, nullptr) << "No slider " << label << "; the column shows:" << shown;
  // Two pixels from the right end of the channel, so the click is right of the thumb as long as
  // the thumb is not already at the end.
  Click(where.slider, POINT{where.client.right - 2, (where.client.top + where.client.bottom) / 2});
  Idle();
}

// ---- The preview ----

void Editor::CommandWhilePlaying(UINT id) {
  // Sent, not posted: the command has been carried out when this returns, and no wait for an idle
  // program follows.
  OnUi([&] { ::SendMessage(MainWindow(), WM_COMMAND, id, 0); });
}

void Editor::PlayFromStart() {
  // The order counts: a play still running is ended first, then the position goes to the start,
  // and Play begins from there. Each command is done before the next one is sent.
  CommandWhilePlaying(ID_STOP);
  CommandWhilePlaying(ID_GOTO_START);
  CommandWhilePlaying(ID_PLAY);
}

PreviewLook Editor::LookAtPreview() {
  return OnUi([&] {
    PreviewLook look;
    CAVPlayer& engine = Main().m_projPlayer.engine;
    // With a play range that starts at 5000 ms, an engine time of 5200 gives 200, so it can be
    // compared with the sound, which counts from 0.
    look.clockMs = engine.CurrentTime() - engine.playRange.start;
    // The rate is 0 while there is no sound format, and soundMs then stays 0. At 44100 Hz, 22050
    // frames played give 500 ms.
    const int rate = engine.outputFormat.sampleRate;
    // The clock thread removes the sound output when the play ends: read under the engine's lock.
    if (rate > 0) look.soundMs = engine.PlayedSoundFrames() * 1000.0 / rate;
    look.playing = g_stopPlayback == 0 && Main().m_projPlayer.EngineStarted();
    return look;
  });
}

std::vector<uint32_t> Editor::PreviewPixels() {
  // The handle is kept after the first look, so later looks need no OnUi call while the program is
  // busy playing. This relies on the play window staying the same for the life of the session.
  if (!playWindow_)
    playWindow_ = OnUi([&]() -> HWND { return Main().m_pPlayWin ? Main().m_pPlayWin->GetSafeHwnd() : nullptr; });
  const HWND play = playWindow_;
  if (!play) return {};
  int width = 0, height = 0;
  return user::TestDriver::ReadPixels(play, true, &width, &height);
}

std::vector<uint32_t> Editor::ExportFrame(const std::string& path, int* width, int* height) {
  *width = *height = 0;
  std::error_code ec;
  // An error is not looked at here: without the folder no picture can be written, and the result
  // is empty.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  MenuCommand(ID_EXPORT_FRAME);
  const bool chosen = ChooseFiles({path});
  EXPECT_TRUE(chosen) << "Export current frame showed no file dialog";
  // The picture is read only once the editor is idle, so that the file is not opened half written.
  if (!chosen || !Idle()) return {};
  return PictureFilePixels(path, width, height);
}

std::vector<uint32_t> Editor::PreviewVideoPixels(int* width, int* height) {
  const auto [hwnd, area] = OnUi([&] {
    auto* play = dynamic_cast<CPlayWinDlg*>(Main().m_pPlayWin);
    // Both branches must have the same pair type, hence the spelled-out HWND and the empty CRect.
    return play ? std::make_pair(play->GetSafeHwnd(), play->m_rcVideo) : std::make_pair(HWND(nullptr), CRect());
  });
  return VideoAreaPixels(hwnd, area, width, height);
}

// ---- The storyboard ----

void Editor::SetTransition(int clip, const std::string& typeName) {
  if (ShownTaskPage() != kPageStoryboard) ShowTaskPage(kPageStoryboard);
  struct Where {
    HWND board = nullptr;
    RECT cell{};
  };
  const Where where = OnUi([&] {
    Where w;
    CDataManDlg* host = Host(Main());
    CStoryBoardDlg* board = host && host->m_pPanels ? host->m_pPanels->m_dlgStoryBoard.get() : nullptr;
    if (!board || clip < 0 || clip >= board->m_arrTransitionCells.GetSize()) return w;
    const Gdiplus::RectF& c = board->m_arrTransitionCells[clip];
    w.board = board->GetSafeHwnd();
    // The board scrolls sideways only, so the scroll position goes into the two x values and not
    // into y.
    w.cell = RECT{static_cast<LONG>(c.X) + board->m_nScrollX, static_cast<LONG>(c.Y),
                  static_cast<LONG>(c.X + c.Width) + board->m_nScrollX, static_cast<LONG>(c.Y + c.Height)};
    return w;
  });
  ASSERT_NE(where.board, nullptr) << "No transition cell after clip " << clip << " on the storyboard";
  Click(where.board, Centre(where.cell));
  Idle();
  DoubleClick(where.board, Centre(where.cell));
  // The gallery, too, is known by a control in it: its list of types.
  const HWND gallery = WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_TRANSITION_TYPES) != nullptr; });
  ASSERT_NE(gallery, nullptr) << "The transition gallery did not come";
  Idle();
  struct Row {
    HWND list = nullptr;
    RECT cell{};
  };
  const Row row = OnUi([&] {
    Row r;
    // FromHandlePermanent returns the object the program itself made for the list, or null.
    // FromHandle could give a temporary plain CWnd, on which the cast would fail.
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(gallery, IDC_TRANSITION_TYPES)));
    if (!list) return r;
    for (int i = 0; i < list->GetItemCount(); ++i) {
      if (std::string(list->GetItemText(i, 0)) != typeName) continue;
      list->EnsureVisible(i, FALSE);  // as the user scrolls the list to it
      CRect cell;
      // Read after EnsureVisible, because scrolling changes where the row lies.
      if (list->GetItemRect(i, &cell, LVIR_BOUNDS)) {
        r.list = list->GetSafeHwnd();
        r.cell = cell;
      }
    }
    return r;
  });
  ASSERT_NE(row.list, nullptr) << "No transition " << typeName << " in the gallery";
  // The scrolled list settles before the click, so that the row is where its rectangle says.
  Idle();
  Click(row.list, POINT{row.cell.left + 10, (row.cell.top + row.cell.bottom) / 2});
  Idle();
  ClickChild(gallery, IDOK);
  EXPECT_TRUE(WaitGone(gallery)) << "The transition gallery stayed";
  Idle();
}

std::vector<std::pair<int64_t, int64_t>> Editor::Transitions() {
  return OnUi([&] {
    std::vector<std::pair<int64_t, int64_t>> spans;
    const ProjectRecord* project = Main().m_projManager.GetCurrentProject();
    if (!project) return spans;
    for (const TrackRecord& t : project->tracks) {
      if (t.kind != kTrackVideo) continue;
      // A clip without a transition still gets its (0, 0), so that entry i belongs to clip i.
      for (const ClipRecord& c : t.clips)
        spans.emplace_back(c.transition ? c.transition->start : 0, c.transition ? c.transition->duration : 0);
      // Only the first video track counts; the tracks after it are not looked at.
      break;
    }
    return spans;
  });
}

// ---- What the project holds ----

std::vector<ProjectItem> Editor::Captions() {
  // The records are copied inside OnUi, so the caller holds values that later edits do not change,
  // and can compare the lists from before and after a step.
  return OnUi([&] {
    std::vector<ProjectItem> items;
    for (const CaptionRecord& c : Main().m_projManager.captionList)
      items.push_back(ItemOf(c.start, c.duration, c.text, c.position));
    return items;
  });
}

std::vector<ProjectItem> Editor::Callouts() {
  return OnUi([&] {
    std::vector<ProjectItem> items;
    for (const CalloutRecord& c : Main().m_projManager.calloutList)
      items.push_back(ItemOf(c.start, c.duration, c.name, c.position));
    return items;
  });
}

std::vector<ProjectItem> Editor::CursorItems() {
  return OnUi([&] {
    std::vector<ProjectItem> items;
    for (const CursorRecord& c : Main().m_projManager.cursorList) {
      // Only the start is filled in. The other fields keep their defaults, so two such items are
      // equal when their starts are.
      ProjectItem item;
      item.start = c.start;
      items.push_back(item);
    }
    return items;
  });
}

std::vector<ProjectItem> Editor::SurveyItems() {
  return OnUi([&] {
    std::vector<ProjectItem> items;
    for (const SurveyRecord& s : Main().m_projManager.surveyList) {
      ProjectItem item;
      item.start = s.start;
      items.push_back(item);
    }
    return items;
  });
}

std::vector<ProjectEffect> Editor::Effects() {
  // The lists are joined into one, so the result does not tell which list an effect came from.
  return OnUi([&] {
    std::vector<ProjectEffect> effects;
    for (const EffectList& list : Main().m_projManager.effectLists)
      for (const EffectEntry& e : list.entries)
        effects.push_back(ProjectEffect{e.effectId, e.start, e.duration, e.params});
    return effects;
  });
}

std::vector<int64_t> Editor::Markers() {
  return OnUi([&] {
    std::vector<int64_t> starts;
    for (const MarkerRecord& m : Main().m_projManager.markerList) starts.push_back(m.start);
    return starts;
  });
}

// ---- Projects ----

std::string Editor::OpenProjectRefused(const std::string& path) {
  ClickCaption(Caption::kOpen);
  // An empty text can therefore also mean that no file dialog came up, not just that no box did.
  if (!ChooseFiles({path})) return "";
  return AnswerBox();
}

void Editor::NewProject() {
  ClickCaption(Caption::kNew);
  Idle();
}

std::vector<std::string> Editor::RecentProjects() {
  return OnUi([&] {
    // What opening the main menu reads.
    Main().ReadRecentProjects();
    std::vector<std::string> paths;
    for (INT_PTR i = 0; i < Main().m_arrRecentProjects.GetSize(); ++i)
      paths.emplace_back(Main().m_arrRecentProjects[i]);
    return paths;
  });
}

void Editor::OpenRecentProject(int i) {
  const UINT id = OnUi([&]() -> UINT {
    // Read anew, so that the ids are those of the list as it is now; `i` counts as in
    // RecentProjects.
    Main().ReadRecentProjects();
    // 0 stands for "no such entry" and is caught below, before a command is posted.
    return i >= 0 && i < Main().m_arrRecentIds.GetSize() ? Main().m_arrRecentIds[i] : 0;
  });
  ASSERT_NE(id, 0u) << "No recent project " << i;
  // The item's command, as choosing it in the menu gives.
  MenuCommand(id);
}

}  // namespace e2e
