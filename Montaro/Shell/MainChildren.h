// CMainChildren: the big child windows of the editor's main window and the dialogs its commands
// run, behind one interface: the timeline, the play window with the frame-item editor over its
// video area, the task panel host with its panels, the hidden media preview popup, the output
// wizard, the project information and video dimension dialogs, the first-use notice and the two
// developer test dialogs.
//
// The main window hands over what the children need (MainChildContext) before any of them exists,
// creates each window on its first layout and calls the operations below. Each operation of a child
// that is not part of the program does nothing, and each Create... returns null, so the main window
// works with any set of children. CreateMainChildren() gives the program's set.
//
// The task panels hold the paths of the project's companion lists; until they exist this object
// keeps those paths itself, so that the project commands read and write the lists all the same.
#pragma once

#include <memory>

#include "platform/base/base.h"
#include "platform/mfc/CWnd.h"

class CQorProjManager;
class CProjPlayer;
class CAVProducer;
class CDataManDlg;
class CPlayWinDlg;
struct MediaTransferRecord;

// What every child gets before its window is created.
struct MainChildContext {
  CQorProjManager* projManager = nullptr;
  MediaTransferRecord* transfer = nullptr;
  CProjPlayer* projPlayer = nullptr;
  CString appPath;   // the program folder
  CString tempPath;  // the temporary folder
  CString clxPath;   // the clip bin's item file of the first project
};

// The project's companion lists, in the order of their extensions (".cot" ... ".tsn"), and the
// panel that holds each path.
enum PanelList {
  kCalloutList,     // callouts panel
  kCaptionList,     // captions panel
  kEffectList,      // zoom-and-pan panel
  kCursorList,      // cursor-effect panel
  kSurveyList,      // surveys panel
  kMarkerList,      // markers panel
  kTransitionList,  // storyboard
  kPanelListCount
};

// The task panel host's pages.
enum TaskPage {
  kPageClipBin = 0,
  kPageMediaLibrary = 1,
  kPageMarkers = 2,
  kPageCaptions = 3,
  kPageZoom = 4,
  kPageCallouts = 5,
  kPageStoryboard = 6,
};

class CMainChildren {
 public:
  CMainChildren() = default;
  virtual ~CMainChildren() = default;
  CMainChildren(const CMainChildren&) = delete;
  CMainChildren& operator=(const CMainChildren&) = delete;

  virtual void Prepare(const MainChildContext& context) { m_context = context; }
  const MainChildContext& Context() const { return m_context; }

  // ---- Windows (null when the child is not part of the program) ----
  // The timeline (template 142), a child of the main window, shown.
  virtual CWnd* CreateTimeline(CWnd* /*main*/) { return nullptr; }
  // The media preview popup (template 190), created hidden.
  virtual CWnd* CreatePreview(CWnd* /*main*/) { return nullptr; }
  // The task panel host (template 184), given the preview popup, shown.
  virtual CWnd* CreateTaskPanel(CWnd* /*main*/, CWnd* /*preview*/) { return nullptr; }
  // The play window (template 183), given the timeline's handle, shown.
  virtual CWnd* CreatePlayWin(CWnd* /*main*/, HWND /*timeline*/) { return nullptr; }
  // The frame-item editor (template 333), a child of the play window, shown on top of its siblings.
  virtual CWnd* CreateFrameEditor(CWnd* /*playWin*/, HWND /*timeline*/) { return nullptr; }
  virtual void DestroyTimeline() {}
  virtual void DestroyFrameEditor() {}

  // The task panel host and the play window themselves, once their windows exist (the media
  // player drives its playlist and play window directly); null otherwise.
  virtual CDataManDlg* TaskPanelHost() { return nullptr; }
  virtual CPlayWinDlg* PlayWindow() { return nullptr; }

  // ---- Play window ----
  // Where it shows the project's frame (client coordinates): its video rectangle, or in full screen
  // the frame at the project's proportions inside it. The frame-item editor lies there.
  virtual CRect PlayWinFrameRect() { return CRect(); }
  // Its rectangle when not in full screen.
  virtual void SetPlayWinWindowedRect(const CRect&) {}
  // Runs one of its buttons: 0 play/pause/resume, 1 stop, 2 40 ms back, 3 40 ms forward.
  virtual void PlayWinPressButton(int) {}
  virtual void PlayWinStopPlayback() {}
  // Keeps the frame-item editor's place rectangle and moves it there.
  virtual void MoveFrameEditor(const CRect&) {}

  // ---- Timeline ----
  virtual void TimelineRemoveTrackRows() {}
  virtual void TimelineRebuildRows() {}
  virtual void TimelineResetEditState() {}
  virtual void TimelineRepaintFromRulerRow() {}
  virtual void TimelineRemoveFromTimeline() {}
  virtual void TimelineSplit(int) {}
  virtual void TimelineCrop() {}

  // ---- Task panel host ----
  // The page the host shows, -1 before any.
  virtual int CurrentPage() { return -1; }
  // Shows page 0 to 6 (any other number is ignored).
  virtual void ShowPage(int, BOOL) {}
  virtual void ClearClipBin() {}
  // Lets the clip bin's loader end (waiting for it): what it made joins the bin and the item file
  // of the project it was started for.
  virtual void ClipBinFinishLoading() {}
  virtual void SetClipBinItemPath(const CString& path) { m_clipBinItemPath = path; }
  virtual CString ClipBinItemPath() { return m_clipBinItemPath; }
  virtual void ClipBinLoadItemList() {}
  virtual void ClipBinLoadSamples() {}
  virtual void ClipBinImportMedia() {}
  virtual void ClipBinDeleteSelectedItem() {}
  virtual void ClipBinAddToMediaLibrary() {}
  virtual void MediaLibImportMedias() {}
  virtual void MediaLibNewFolder() {}
  virtual void MediaLibExport() {}
  virtual void MediaLibImportCompressed() {}
  virtual void MediaLibGetOnlineMedias() {}
  virtual void MarkersAdd() {}
  virtual void MarkersDel() {}
  virtual void MarkersDelAll() {}
  virtual void MarkersProperties() {}
  virtual void MarkersSplitAllVideos() {}
  virtual void MarkersGoToCurrent() {}
  virtual void ZoomAdd() {}
  virtual void ZoomRemoveSelected() {}
  virtual void ZoomRemoveAll() {}
  virtual void ZoomApplyToClip() {}
  virtual void ZoomApplyToTimeline() {}
  // The path of a companion list that its panel holds.
  virtual void SetListPath(PanelList list, const CString& path) { m_listPaths[list] = path; }
  virtual CString ListPath(PanelList list) { return m_listPaths[list]; }
  // Has the panel show the project manager's list again: at once when it is shown, else the next
  // time it is shown (after a project was made or opened).
  virtual void SetRefreshOnShow(PanelList) {}

  // ---- Dialogs ----
  // The output wizard with the production driver, modal.
  virtual void RunOutputWizard(CAVProducer*) {}
  virtual void RunProjectInfo() {}
  // The video dimension dialog; its result, with the chosen size in *width and *height.
  virtual INT_PTR RunVideoDimension(CWnd* /*parent*/, int* /*width*/, int* /*height*/) { return IDCANCEL; }
  // The first-use notice: the text with the "No tips" check box; *noMoreTips tells whether it was
  // ticked. Without the tip box the text goes to an ordinary message box.
  virtual INT_PTR RunNotice(CWnd* parent, const CString& text, BOOL* noMoreTips);
  virtual void RunColorTest() {}
  virtual void RunLab() {}

 protected:
  MainChildContext m_context;

 private:
  CString m_clipBinItemPath;
  CString m_listPaths[kPanelListCount];
};

// The children of the program's main window.
std::unique_ptr<CMainChildren> CreateMainChildren();
