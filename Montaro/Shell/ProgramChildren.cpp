// The children of the program's main window: the timeline, the media preview popup, the task panel
// host with its panels, the play window, and the dialogs that the main window's commands run.
#include <memory>

#include "Montaro/Annotation/CallOutDlg.h"
#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/Annotation/CursorEffectDlg.h"
#include "Montaro/Annotation/MarkersDlg.h"
#include "Montaro/App/EngineServices.h"
#include "Montaro/ClipConfig/EditPos_Item_TimelineFrameDlg.h"
#include "Montaro/EffectPanels/ZoomNPanDlg.h"
#include "Montaro/Output/OutputDlg.h"
#include "Montaro/Output/ProjectInfoDlg.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/MediaLib.h"
#include "Montaro/Panels/StoryBoardDlg.h"
#include "Montaro/Panels/TipDlg.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Play/PreviewMediaDlg.h"
#include "Montaro/Shell/ColorTestDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/LabDialg.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Survey/SurveyDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "platform/mfc/CWinApp.h"

namespace {

// Holds the children as members, so the objects exist from the start while their windows come
// later. Each Create... method for a main child fills in pointers and folders from m_context,
// creates the window and returns the member's address, or null on failure; Prepare must therefore
// have run before. The objects stay owned here, and callers must not delete what they get.
class ProgramChildren : public CMainChildren {
 public:
  // The base keeps the context that the Create... methods read later, so it is called first.
  void Prepare(const MainChildContext& context) override {
    CMainChildren::Prepare(context);
    // The main window's project reads its media through the editor's services.
    if (context.projManager) context.projManager->SetServices(EditorModelServices());
  }
  CWnd* CreateTimeline(CWnd* main) override {
    // The fields are set before Create, because the dialog's set-up runs inside that call and can
    // already need them.
    m_timeline.m_pProjManager = m_context.projManager;
    m_timeline.m_pTransfer = m_context.transfer;
    m_timeline.m_appDir = m_context.appPath;
    m_timeline.m_tempDir = m_context.tempPath;
    if (!m_timeline.Create(IDD_TIMELINE, main)) return nullptr;
    m_timeline.ShowWindow(SW_SHOW);
    return &m_timeline;
  }
  CWnd* CreatePreview(CWnd* main) override {
    // The preview gets its folders but not the shared project manager: it has one of its own.
    m_preview.m_strProgramFolder = m_context.appPath;
    m_preview.m_strTempFolder = m_context.tempPath;
    // The preview's own project reads its media through the editor's services.
    m_preview.m_projManager.SetServices(EditorModelServices());
    return m_preview.Create(IDD_PREVIEWMEDIA, main) ? &m_preview : nullptr;
  }
  CWnd* CreateTaskPanel(CWnd* main, CWnd* preview) override {
    // The path comes from the base's copy, so a path set before the host had a window is not lost.
    m_host.m_strClipBinPath = ClipBinItemPath();
    m_host.m_strAppPath = m_context.appPath;
    m_host.m_strTempPath = m_context.tempPath;
    m_host.m_pTransfer = m_context.transfer;
    m_host.m_pProjManager = m_context.projManager;
    m_host.m_pPreviewWnd = preview;
    // A window that does not exist at this moment is handed over as null, so the order in which
    // the main window creates its children decides what the host gets.
    m_host.m_pTimelineWnd = m_timeline.GetSafeHwnd() ? &m_timeline : nullptr;
    m_host.m_pPlayWnd = m_playWin.GetSafeHwnd() ? &m_playWin : nullptr;
    // The caption presets belong to the main window, and the panel only borrows their addresses.
    // With a parent of another class the cast gives null and the panel's preset pointers are left
    // as they are.
    if (auto* editor = dynamic_cast<CQorEditorDlg*>(main)) {
      m_host.m_pPanels->m_dlgCaptions->m_pStylePresets = &editor->m_presets.CaptionStyles();
      m_host.m_pPanels->m_dlgCaptions->m_pAnimationPresets = &editor->m_presets.CaptionMotions();
    }
    // Done before the host's window is made, so that the panels already know their list files when
    // they are first shown.
    ApplyListPaths();
    if (!m_host.Create(IDD_DATAMAN, main)) return nullptr;
    m_host.ShowWindow(SW_SHOW);
    return &m_host;
  }
  CWnd* CreatePlayWin(CWnd* main, HWND) override {
    m_playWin.m_pProjManager = m_context.projManager;
    m_playWin.m_pProjPlayer = m_context.projPlayer;
    m_playWin.m_strProgramFolder = m_context.appPath;
    m_playWin.m_strTempFolder = m_context.tempPath;
    m_playWin.m_strHelperFolder = m_context.appPath;
#ifdef LUMIVO_PLAYER
    // Set before Create, so that the window is already in player mode while it is set up.
    m_playWin.SetPlayerMode();
#endif
    if (!m_playWin.Create(IDD_PLAYWIN, main)) return nullptr;
    m_playWin.ShowWindow(SW_SHOW);
    return &m_playWin;
  }
  CWnd* CreateFrameEditor(CWnd* playWin, HWND) override {
    m_frameEditor.m_pProjManager = m_context.projManager;
    m_frameEditor.m_pPlayer = m_context.projPlayer;
    // The editor is a child of the play window, so without one there is nothing to create it in
    // and the result is null.
    if (!playWin || !m_frameEditor.Create(IDD_EDITPOS_ITEM_TIMELINEFRAMEDLG, playWin)) return nullptr;
    m_frameEditor.ShowWindow(SW_SHOW);
    return &m_frameEditor;
  }
  void DestroyTimeline() override {
    // Only the window goes; the member object and the pointers it was given stay until this object
    // is destroyed.
    if (m_timeline.GetSafeHwnd()) m_timeline.DestroyWindow();
  }
  void DestroyFrameEditor() override {
    if (m_frameEditor.GetSafeHwnd()) m_frameEditor.DestroyWindow();
  }
  void MoveFrameEditor(const CRect& rect) override {
    if (m_frameEditor.GetSafeHwnd()) m_frameEditor.MoveWindow(&rect);
  }

  // The address is given out only while the window exists, so a caller has to test for null each
  // time and not keep the pointer past the window's end.
  CDataManDlg* TaskPanelHost() override { return m_host.GetSafeHwnd() ? &m_host : nullptr; }
  CPlayWinDlg* PlayWindow() override { return m_playWin.GetSafeHwnd() ? &m_playWin : nullptr; }

  CRect PlayWinFrameRect() override { return m_playWin.GetSafeHwnd() ? m_playWin.ProjectFrameRect() : CRect(); }
  // Only a field is written, so this needs no window and may come before the play window is
  // created.
  void SetPlayWinWindowedRect(const CRect& rect) override { m_playWin.m_rcWindowed = rect; }
  void PlayWinPressButton(int index) override {
    if (m_playWin.GetSafeHwnd()) m_playWin.PressButton(index);
  }
  void PlayWinStopPlayback() override {
    if (m_playWin.GetSafeHwnd()) m_playWin.StopPlayback();
  }

  // The timeline's operations go straight to the member object, whereas those of the play window
  // first check that its window exists.
  void TimelineRemoveTrackRows() override { m_timeline.RemoveTrackRows(); }
  void TimelineRebuildRows() override { m_timeline.RebuildRows(); }
  void TimelineResetEditState() override { m_timeline.ResetEditState(); }
  void TimelineRepaintFromRulerRow() override { m_timeline.RepaintFromRulerRow(); }
  void TimelineRemoveFromTimeline() override { m_timeline.OnRemoveFromTimeline(); }
  void TimelineSplit(int broadcast) override { m_timeline.OnSplit(broadcast); }
  void TimelineCrop() override { m_timeline.OnCrop(); }

  int CurrentPage() override { return m_host.m_nCurPage; }
  void ShowPage(int page, BOOL force) override {
    if (m_host.GetSafeHwnd()) m_host.ShowPage(page, force);
  }
  void ClearClipBin() override { m_host.ClearClipBin(); }
  // The panel object exists even when its page was never shown, so the call needs no check for a
  // window.
  void ClipBinFinishLoading() override { Panels().m_dlgClipBin->WaitForLoader(); }
  // The path is held in three places: the base's copy, which CreateTaskPanel reads, the host's and
  // the clip bin's own. They have to change together, or the bin would go on with the item file of
  // the project before.
  void SetClipBinItemPath(const CString& path) override {
    CMainChildren::SetClipBinItemPath(path);
    m_host.m_strClipBinPath = path;
    Panels().m_dlgClipBin->SetItemFile(path);
  }
  void ClipBinLoadItemList() override { Panels().m_dlgClipBin->LoadItemList(); }
  void ClipBinLoadSamples() override { Panels().m_dlgClipBin->LoadSamples(); }
  void ClipBinImportMedia() override { Panels().m_dlgClipBin->OnImportMedia(); }
  void ClipBinDeleteSelectedItem() override { Panels().m_dlgClipBin->DeleteSelectedItem(); }
  void ClipBinAddToMediaLibrary() override { Panels().m_dlgClipBin->OnAddToMediaLibrary(); }
  void MediaLibImportMedias() override { Panels().m_dlgMediaLib->OnImportMedias(); }
  void MediaLibNewFolder() override { Panels().m_dlgMediaLib->OnNewFolder(); }
  void MediaLibExport() override { Panels().m_dlgMediaLib->OnExportMediaLibrary(); }
  void MediaLibImportCompressed() override { Panels().m_dlgMediaLib->OnImportCompressedMediaLibrary(); }
  void MediaLibGetOnlineMedias() override { Panels().m_dlgMediaLib->OnGetOnlineMedias(); }
  void MarkersAdd() override { Panels().m_dlgMarkers->OnAdd(); }
  void MarkersDel() override { Panels().m_dlgMarkers->OnDel(); }
  void MarkersDelAll() override { Panels().m_dlgMarkers->OnDelAll(); }
  void MarkersProperties() override { Panels().m_dlgMarkers->OnProperties(); }
  void MarkersSplitAllVideos() override { Panels().m_dlgMarkers->OnSplitAllVideosAtTheMarker(); }
  void MarkersGoToCurrent() override { Panels().m_dlgMarkers->GoToCurrentMarker(); }
  void ZoomAdd() override { Panels().m_dlgZoomNPan->OnAdd(); }
  void ZoomRemoveSelected() override { Panels().m_dlgZoomNPan->RemoveSelectedZoom(); }
  void ZoomRemoveAll() override { Panels().m_dlgZoomNPan->RemoveAllZoom(); }
  void ZoomApplyToClip() override { Panels().m_dlgZoomNPan->OnApplyToTheClip(); }
  void ZoomApplyToTimeline() override { Panels().m_dlgZoomNPan->OnApplyToTheTimeline(); }

  void SetListPath(PanelList list, const CString& path) override {
    // Stored first, because ApplyListPaths reads the paths back from the base's table. It writes
    // the paths of all the panels it serves, so a path set directly in one of them is replaced at
    // the next call.
    CMainChildren::SetListPath(list, path);
    ApplyListPaths();
  }
  // Two kinds of panel are told in two ways. Zoom-and-pan and storyboard are asked to show the
  // project at once. The others have a flag, under differing names, that RefreshNowOrOnShow sets
  // or clears.
  void SetRefreshOnShow(PanelList list) override {
    CDataManPanels& panels = Panels();
    switch (list) {
      case kCalloutList:
        RefreshNowOrOnShow(*panels.m_dlgCallOut, &panels.m_dlgCallOut->m_bFirstShow,
                           [&] { panels.m_dlgCallOut->RefreshList(); });
        break;
      case kCaptionList:
        RefreshNowOrOnShow(*panels.m_dlgCaptions, &panels.m_dlgCaptions->m_bFirstShow,
                           [&] { panels.m_dlgCaptions->RefreshList(); });
        break;
      case kEffectList: panels.m_dlgZoomNPan->ShowCurrentProject(); break;
      case kCursorList:
        RefreshNowOrOnShow(*panels.m_dlgCursorEffect, &panels.m_dlgCursorEffect->m_bReload,
                           [&] { panels.m_dlgCursorEffect->RefreshList(); });
        break;
      case kSurveyList:
        RefreshNowOrOnShow(*panels.m_dlgSurvey, &panels.m_dlgSurvey->m_bRefresh,
                           [&] { panels.m_dlgSurvey->FillTree(); });
        break;
      case kMarkerList:
        RefreshNowOrOnShow(*panels.m_dlgMarkers, &panels.m_dlgMarkers->m_bReload,
                           [&] { panels.m_dlgMarkers->RefreshList(); });
        break;
      case kTransitionList: panels.m_dlgStoryBoard->ShowCurrentProject(); break;
      default: break;
    }
  }

  void RunOutputWizard(CAVProducer* producer) override {
    COutputDlg wizard(nullptr);
    // The wizard only borrows the driver, which must live until DoModal returns.
    wizard.m_pProducer = producer;
    wizard.DoModal();
  }
  void RunProjectInfo() override {
    CProjectInfoDlg dlg(nullptr);
    dlg.DoModal();
  }
  INT_PTR RunVideoDimension(CWnd* parent, int* width, int* height) override {
    CVideoDemensionSettingDlg dlg(parent);
    // Only a positive size replaces the dialog's own default: with 0 x 720 the height is preset
    // and the width stays the dialog's. Either pointer may be null.
    if (width && *width > 0) dlg.m_nWidth = static_cast<UINT>(*width);
    if (height && *height > 0) dlg.m_nHeight = static_cast<UINT>(*height);
    const INT_PTR result = dlg.DoModal();
    // The caller's values change only on OK, so after a cancel they still hold what was passed in.
    if (result == IDOK) {
      if (width) *width = static_cast<int>(dlg.m_nWidth);
      if (height) *height = static_cast<int>(dlg.m_nHeight);
    }
    return result;
  }
  INT_PTR RunNotice(CWnd* parent, const CString& text, BOOL* noMoreTips) override {
    CTipDlg tip(parent);
    tip.m_arrLines.Add(text);
    tip.m_bShowNoTips = TRUE;
    const INT_PTR result = tip.DoModal();
    // Written whichever way the dialog was closed, so the tick counts even when the result is not
    // OK.
    if (noMoreTips) *noMoreTips = tip.m_bNoTips;
    return result;
  }
  void RunColorTest() override {
    CColorTestDlg dlg;
    dlg.DoModal();
  }
  void RunLab() override {
    CLabDialg dlg;
    dlg.DoModal();
  }

 private:
  // Used before the host has a window: the main window's constructor already sets the clip bin's
  // path through SetChildren. The host must therefore have its panels from its own construction
  // on.
  CDataManPanels& Panels() { return *m_host.m_pPanels; }
  // A panel that shows refills itself at once; any other the next time it is shown.
  template <class Refill>
  static void RefreshNowOrOnShow(CWnd& panel, int* flag, Refill refill) {
    // A panel that has a window but lies behind another page is not visible, so it only gets its
    // flag set to 1. After a refill the flag is cleared, or the next showing would fill the list a
    // second time.
    if (panel.GetSafeHwnd() && panel.IsWindowVisible()) {
      refill();
      *flag = 0;
    } else {
      *flag = 1;
    }
  }
  // The panels hold the paths of the project's companion lists.
  void ApplyListPaths() {
    Panels().m_dlgCallOut->m_strCalloutListPath = ListPath(kCalloutList);
    Panels().m_dlgCaptions->m_strCaptionListPath = ListPath(kCaptionList);
    Panels().m_dlgMarkers->m_strMarkerListPath = ListPath(kMarkerList);
    Panels().m_dlgZoomNPan->m_strEffectListPath = ListPath(kEffectList);
    Panels().m_dlgSurvey->m_strSurveyFile = ListPath(kSurveyList);
    Panels().m_dlgCursorEffect->m_strCursorListPath = ListPath(kCursorList);
  }

  // Destroyed in reverse order: the host (with its panels) and the frame-item editor before the
  // play window and the timeline they point at.
  CTimelineDlg m_timeline;
  CPreviewMediaDlg m_preview;
  CPlayWinDlg m_playWin;
  CEditPos_Item_TimelineFrameDlg m_frameEditor;
  CDataManDlg m_host;
};

}  // namespace

// The class is local to this namespace, so the rest of the program can reach the children only
// through the CMainChildren interface.
std::unique_ptr<CMainChildren> CreateMainChildren() { return std::make_unique<ProgramChildren>(); }
