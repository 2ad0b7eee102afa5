// The editor's main window in a test: an application object whose message boxes are answered from
// a script, children that are plain windows and write what the main window asks of them into a
// log, and a main window whose file choices and web pages come from the test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/QorEditorDlg.h"

class MainWinTestApp : public CQorEditorApp {
 public:
  std::vector<std::string> prompts;  // the first line of every message box, in order
  std::deque<int> answers;           // IDOK or IDCANCEL for the coming boxes; IDOK when empty
  int helpPages = 0;

  void OpenHelpPage(CWnd*) override { ++helpPages; }

 protected:
  int RunTipBox(const TipBoxContent& box) override {
    prompts.push_back(box.lines.GetSize() ? std::string(box.lines[0]) : std::string());
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Children as plain static windows; every call of the main window goes into the log.
class RecordingChildren : public CMainChildren {
 public:
  explicit RecordingChildren(std::vector<std::string>* log) : m_log(log) {}

  int page = -1;
  BOOL noticeTicked = FALSE;
  int videoWidth = 0, videoHeight = 0;
  int shownWidth = -1, shownHeight = -1;  // what the dimension dialog opened with
  INT_PTR videoResult = IDCANCEL;
  CWnd timeline, preview, taskPanel, playWin, frameEditor;
  CRect windowedRect, frameEditorRect;

  CWnd* CreateTimeline(CWnd* main) override { return Make(main, &timeline, "timeline", 142); }
  CWnd* CreatePreview(CWnd* main) override { return Make(main, &preview, "preview", 190, false); }
  CWnd* CreateTaskPanel(CWnd* main, CWnd*) override { return Make(main, &taskPanel, "taskpanel", 184); }
  CWnd* CreatePlayWin(CWnd* main, HWND) override { return Make(main, &playWin, "playwin", 183); }
  CWnd* CreateFrameEditor(CWnd* play, HWND) override { return Make(play, &frameEditor, "frameeditor", 333); }
  void DestroyTimeline() override {
    Log("DestroyTimeline");
    timeline.DestroyWindow();
  }
  void DestroyFrameEditor() override {
    Log("DestroyFrameEditor");
    frameEditor.DestroyWindow();
  }
  // The video area: the play window less a border and a transport bar.
  CRect PlayWinFrameRect() override {
    CRect r;
    if (playWin.GetSafeHwnd()) playWin.GetClientRect(&r);
    r.DeflateRect(8, 8, 8, 40);
    return r;
  }
  void SetPlayWinWindowedRect(const CRect& r) override { windowedRect = r; }
  void PlayWinPressButton(int button) override { Log("PressButton " + std::to_string(button)); }
  void PlayWinStopPlayback() override { Log("StopPlayback"); }
  void MoveFrameEditor(const CRect& r) override {
    frameEditorRect = r;
    if (frameEditor.GetSafeHwnd()) frameEditor.MoveWindow(&r, TRUE);
  }
  void TimelineRemoveTrackRows() override { Log("RemoveTrackRows"); }
  void TimelineRebuildRows() override { Log("RebuildRows"); }
  void TimelineResetEditState() override { Log("ResetEditState"); }
  void TimelineRepaintFromRulerRow() override { Log("RepaintFromRulerRow"); }
  void TimelineRemoveFromTimeline() override { Log("RemoveFromTimeline"); }
  void TimelineSplit(int at) override { Log("Split " + std::to_string(at)); }
  void TimelineCrop() override { Log("Crop"); }
  int CurrentPage() override { return page; }
  // The host shows pages 0 to 6 and ignores any other number.
  void ShowPage(int p, BOOL) override {
    Log("ShowPage " + std::to_string(p));
    if (p >= 0 && p <= 6) page = p;
  }
  void ClearClipBin() override { Log("ClearClipBin"); }
  void ClipBinFinishLoading() override { Log("ClipBinFinishLoading"); }
  void ClipBinLoadItemList() override { Log("ClipBinLoadItemList " + std::string(ClipBinItemPath())); }
  void ClipBinLoadSamples() override { Log("ClipBinLoadSamples"); }
  void ClipBinImportMedia() override { Log("ClipBinImportMedia"); }
  void ClipBinDeleteSelectedItem() override { Log("ClipBinDeleteSelectedItem"); }
  void ClipBinAddToMediaLibrary() override { Log("ClipBinAddToMediaLibrary"); }
  void MediaLibImportMedias() override { Log("MediaLibImportMedias"); }
  void MediaLibNewFolder() override { Log("MediaLibNewFolder"); }
  void MarkersAdd() override { Log("MarkersAdd"); }
  void MarkersDelAll() override { Log("MarkersDelAll"); }
  void ZoomAdd() override { Log("ZoomAdd"); }
  void ZoomRemoveAll() override { Log("ZoomRemoveAll"); }
  void SetRefreshOnShow(PanelList list) override { Log("Refresh " + std::to_string(list)); }
  void RunOutputWizard(CAVProducer* producer) override {
    Log(producer ? "OutputWizard" : "OutputWizard without producer");
  }
  void RunProjectInfo() override { Log("ProjectInfo"); }
  INT_PTR RunVideoDimension(CWnd*, int* width, int* height) override {
    Log("VideoDimension");
    shownWidth = *width;
    shownHeight = *height;
    *width = videoWidth;
    *height = videoHeight;
    return videoResult;
  }
  INT_PTR RunNotice(CWnd*, const CString& text, BOOL* noMoreTips) override {
    Log("Notice " + std::string(text));
    *noMoreTips = noticeTicked;
    return IDOK;
  }
  void RunColorTest() override { Log("ColorTest"); }
  void RunLab() override { Log("Lab"); }

 private:
  CWnd* Make(CWnd* parent, CWnd* wnd, const char* name, UINT id, bool visible = true) {
    Log(std::string("Create ") + name);
    wnd->Create("Static", name, WS_CHILD | (visible ? WS_VISIBLE : 0), CRect(0, 0, 10, 10), parent, id);
    return wnd;
  }
  void Log(const std::string& line) { m_log->push_back(line); }
  std::vector<std::string>* m_log;
};

class TestEditorDlg : public CQorEditorDlg {
 public:
  std::deque<CString> openPaths, savePaths;  // the files the dialogs choose; empty: cancelled
  std::vector<std::string> webPages;
  int audioProgressRuns = 0;

  using CQorEditorDlg::OnCommand;

 protected:
  BOOL ChooseOpenPath(const char*, CString* path, const char* = nullptr) override { return Take(&openPaths, path); }
  BOOL ChooseSavePath(const char*, CString* path) override { return Take(&savePaths, path); }
  void OpenWebPage(const CString& address) override { webPages.push_back(std::string(address)); }
  void RunAudioExportProgress() override {
    ++audioProgressRuns;
    CQorEditorDlg::RunAudioExportProgress();
  }

 private:
  static BOOL Take(std::deque<CString>* from, CString* path) {
    if (from->empty()) return FALSE;
    *path = from->front();
    from->pop_front();
    return TRUE;
  }
};
