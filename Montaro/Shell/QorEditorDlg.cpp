// The main window's members, construction, set-up, layout and painting.
#include "Montaro/Shell/QorEditorDlg.h"

#include <algorithm>
#include <string>

#include "Montaro/App/CaptionRenderer.h"
#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "ReUse/ProcessManager.h"
#include "platform/user/EndSignals.h"

BEGIN_MESSAGE_MAP(CQorEditorDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_NCHITTEST()
ON_WM_TIMER()
ON_WM_LBUTTONUP()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_MOUSEMOVE()
ON_MESSAGE(UM_PLAYWIN_FULLSCREEN, OnPlayWinFullScreen)
#ifdef LUMIVO_PLAYER
ON_MESSAGE(UM_PLAYLIST_SELECT, OnPlaylistSelect)
ON_MESSAGE(UM_PLAYLIST_PLAY, OnPlaylistPlay)
ON_MESSAGE(UM_PLAY_START_FILE, OnPlayStartFile)
#endif
END_MESSAGE_MAP()

CQorEditorDlg::CQorEditorDlg(CWnd* pParent)
    : CDialog(IDD_QOREDITOR_DIALOG, pParent), m_children(CreateMainChildren()), m_pVideoEffects(&EditorVideoEffects()) {
  // The folders are copied from the application first, because the engines, the project paths and
  // the children set up below all take them from these members.
  CQorEditorApp& app = EditorApp();
  m_hIcon = app.LoadIcon(IDR_MAINFRAME);
  // A point outside the menu button, which starts at (1, 1), so the button is not drawn as hot
  // before the mouse has moved.
  m_ptLastCursor = CPoint(-1, -1);
  m_nHoverTimer = -1;
  m_strAppPath = app.m_strAppPath;
  m_strTempPath = app.m_strTempPath;

  // The engines get their folders and the project manager.
  m_projManager.firstText = m_strTempPath + "/tmpvfrm.jpg";  // the still frame
  // The engines take folders and project manager as plain members, so they have to be filled
  // before anything is played or produced. They hold the manager's address, and it must live as
  // long as they use it.
  m_projManager.frameToolFolder = m_strAppPath;
  m_projManager.decoderTempFolder = m_strTempPath;
  m_producer.mixFolder = m_strAppPath;
  m_producer.toolFolder = m_strAppPath;
  m_producer.tempFolder = m_strTempPath;
  m_producer.projectManager = &m_projManager;
  m_projPlayer.projectManager = &m_projManager;
  m_projPlayer.toolFolder = m_strAppPath;
  m_projPlayer.tempFolder = m_strTempPath;

  // One empty project until set-up makes the first real one.
  m_projManager.projectList.projects.clear();
  // The index 0 set next must name an existing entry, so that code reading the current project
  // finds one before set-up has made the real one.
  m_projManager.projectList.projects.emplace_back();
  m_projManager.currentProject = 0;

  m_rcMenuButton = CRect(1, 1, m_nMenuButtonSize, m_nMenuButtonSize);
  // With a button size of 40 the title runs from 60 to 241, a width of 181. LayoutCaptionButtons
  // moves this rectangle later but keeps its width.
  m_rcTitleText = CRect(m_nMenuButtonSize / 2 + m_nMenuButtonSize, 10, m_nMenuButtonSize + 201, m_nMenuButtonSize);

  // The paths are made before SetChildren, which hands the clip bin's item file on to the
  // children.
  MakeNewProjectPaths();
  // The set made in the initialiser list is passed through SetChildren so that it gets its
  // context. The move empties m_children, and the call puts the same object back.
  SetChildren(std::move(m_children));
}

// The caption pictures are the window's own and go with it.
CQorEditorDlg::~CQorEditorDlg() {
  // The players draw captions with this window's presets no more.
  ClearCaptionPresets(&m_presets.CaptionStyles(), &m_presets.CaptionMotions());
  // Taken by reference, so that the array's own entries become null and not a copy of them.
  // Deleting an entry that was never loaded does nothing.
  for (Gdiplus::Image*& image : m_pImgCaptionButtons) {
    delete image;
    image = nullptr;
  }
  delete m_pImgMainMenuButton;
  m_pImgMainMenuButton = nullptr;
#ifdef LUMIVO_PLAYER
  // The playlist (a child) goes with the children, before the audio picture its entries show.
  m_children.reset();
  delete m_pAudioIcon;
  m_pAudioIcon = nullptr;
#endif
  m_projManager.ClearProject();
}

void CQorEditorDlg::SetChildren(std::unique_ptr<CMainChildren> children) {
  // A null argument falls back to the program's own set, so m_children can be used without a check
  // afterwards. Assigning destroys the earlier set together with its windows, so window pointers
  // taken from it are no longer valid.
  m_children = children ? std::move(children) : CreateMainChildren();
  MainChildContext context;
  // The children get the addresses of this window's members and so must not outlive it.
  context.projManager = &m_projManager;
  context.transfer = &m_transfer;
  context.projPlayer = &m_projPlayer;
  context.appPath = m_strAppPath;
  context.tempPath = m_strTempPath;
  context.clxPath = m_strClxFile;
  // The context comes first, since the calls after it work on children that are already prepared.
  m_children->Prepare(context);
  m_children->SetClipBinItemPath(m_strClxFile);
  SetCompanionPaths();
}

void CQorEditorDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

#ifndef LUMIVO_PLAYER
// The order matters: the presets are loaded before the renderers get them, and the first project
// is made before the window shows. The clip bin's samples come last, when the maximised window has
// laid out its children.
BOOL CQorEditorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CQorEditorApp& app = EditorApp();
  // A window manager names the window by its text (its task bar, its window list). The skin draws
  // the caption itself; the window has no caption of the platform's that would draw the text again.
  SetWindowText(app.m_strProductTitle);

  if (CMenu* sysMenu = GetSystemMenu(FALSE)) {
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      sysMenu->AppendMenu(MF_SEPARATOR);
      sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  if (!app.m_dlgHelpTip.GetSafeHwnd()) app.m_dlgHelpTip.Create(IDD_HELPTIP, this);

  // The first-use notice, or the learning page.
  const CString settings = app.m_strAppPath + "/LogConfig.dat";
  // Any value but 0 shows the notice. Ticking the box writes 0, so later starts open the learning
  // page instead; without the tick the notice comes again next time.
  if (CFileDataManager::ReadIniInt(settings, "LogConfig", "ShowThank_Install") != 0) {
    CString notice;
    notice.LoadString(IDS_FIRST_USE_NOTICE);
    BOOL noMoreTips = FALSE;
    m_children->RunNotice(this, notice, &noMoreTips);
    if (noMoreTips) CFileDataManager::WriteIniInt(settings, "LogConfig", "ShowThank_Install", 0);
    OpenWebPage(WebAddress("start"));
  } else {
    OnCommand(ID_LEARNING_CENTER, 0);
  }

  // The presets load behind the splash picture.
  app.m_dlgProgress.m_strStatus = "Loading Modules  ...";
  // The bitmap is owned here and only lent to the progress dialog, whose pointer is cleared below
  // before the bitmap is deleted.
  Gdiplus::Bitmap* loading = nullptr;
  CGdiplusDrawing::LoadImageFromResource(IDB_LOADING_PICTURE, "png", &loading);
  app.m_dlgProgress.m_pBackImage = loading;
  app.m_dlgProgress.m_bSplashLayout = TRUE;
  app.ShowProgressDlg(FALSE, TRUE, TRUE);
  // Both flags are set before the thread starts. Reset afterwards, the done flag could wipe out
  // the report of a loader that had already finished.
  m_bLoaderDone = false;
  m_bLoaderStarted = true;
  if (!AfxBeginThread(&CQorEditorDlg::LoaderThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr))
    LoadDataFiles();  // no thread could be made: load here
  // Keeps messages moving while the loader works, so that the progress window can paint. The
  // presets must not be used before this returns.
  PumpMessagesUntilLoaded();
  // The renderers are given the addresses of this window's presets, not a set of their own, which
  // is why the destructor takes them back.
  SetCaptionPresets(&m_presets.CaptionStyles(), &m_presets.CaptionMotions());
  app.m_dlgProgress.m_pBackImage = nullptr;
  app.m_dlgProgress.m_bSplashLayout = FALSE;
  delete loading;
  app.m_dlgProgress.m_strStatus = "Loading  ...";

  LoadMediaLibraries(app.m_strAppPath);
  NewProject();
  LoadCaptionButtonImages();
  m_arrTips.RemoveAll();
  CEncryptAppDataManager::ReadLines(m_strAppPath + "/Datas/Tips/maintips.dat", "\r\n", &m_arrTips);
  // Maximising sends a size message, and with it LayoutChildren creates the children if no earlier
  // layout has done so.
  ShowWindow(SW_SHOWMAXIMIZED);
  m_children->ClipBinLoadSamples();
  return TRUE;
}
#endif

void CQorEditorDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // The system uses the low four bits of a system command itself, so they are masked off before
  // the comparison: 0xF032 counts as 0xF030, for example.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) return;
  CDialog::OnSysCommand(nID, lParam);
}

HCURSOR CQorEditorDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

LRESULT CQorEditorDlg::OnNcHitTest(CPoint point) { return CDialog::OnNcHitTest(point); }

void CQorEditorDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // Minimised, the children keep their places: what they lay out meanwhile (the timeline's cursor
  // and its position tip as a play moves on) stays true for the window the restore brings back.
  if (GetSafeHwnd() && nType != SIZE_MINIMIZED) LayoutChildren();
}

// Places everything in the caption bar from the client area and the menu button. The title comes
// last, because it starts to the right of the last command button.
void CQorEditorDlg::LayoutCaptionButtons(const CRect& client) {
  const int T = client.top, R = client.right;
  const int d = 4;

  // The window buttons at the top right, right to left.
  m_rcCloseButton = CRect(R - d - m_nWindowButtonCx, T + d, R - d, T + d + m_nWindowButtonCy);
  m_rcMinimizeButton =
      CRect(m_rcCloseButton.left - d - m_nWindowButtonCx, T + d, m_rcCloseButton.left - d, T + d + m_nWindowButtonCy);
  m_rcMaximizeButton = CRect(m_rcMinimizeButton.left - d - m_nWindowButtonCx, T + d, m_rcMinimizeButton.left - d,
                             T + d + m_nWindowButtonCy);

  // The command buttons left to right after the main-menu button.
  CRect* commands[] = {&m_rcNewButton,  &m_rcOpenButton, &m_rcSaveButton,
                       &m_rcHelpButton, &m_rcWebButton1, &m_rcWebButton2};
  // A gap of one button's width separates the menu button from the commands. With the menu button
  // ending at 40 and buttons 30 wide, they start at 74, 108, 142 and so on.
  int left = m_rcMenuButton.right + d + m_nCommandButtonCx;
  for (CRect* button : commands) {
    *button = CRect(left, T + d, left + m_nCommandButtonCx, T + d + m_nCommandButtonCy);
    left = button->right + d;
  }
  // The index order is not the order on the screen: the first web button has index 6 and help has
  // 7, although help stands further left. Code that picks a button by its index depends on this
  // order.
  const CRect order[] = {m_rcCloseButton, m_rcMaximizeButton, m_rcMinimizeButton, m_rcNewButton, m_rcOpenButton,
                         m_rcSaveButton,  m_rcWebButton1,     m_rcHelpButton,     m_rcWebButton2};
  for (int i = 0; i < 9; ++i) m_rcCaptionButtons[i] = order[i];

  // The width is read before the left edge moves, so that repeated layouts do not stretch or
  // shrink the title.
  const int titleWidth = m_rcTitleText.Width();
  m_rcTitleText.left = m_rcWebButton2.right + 32;
  m_rcTitleText.right = m_rcTitleText.left + titleWidth;
}

#ifndef LUMIVO_PLAYER
// Places the children from the bottom up and creates each one when its place is first worked out.
// The timeline comes first, because the play window and the frame editor are given its handle.
void CQorEditorDlg::LayoutChildren() {
  CRect client;
  GetClientRect(&client);
  const int L = client.left, T = client.top, R = client.right, B = client.bottom;
  const int d = 4;
  LayoutCaptionButtons(client);
  m_rcCreateButton = CRect(m_rcMaximizeButton.left - 184, T + d, m_rcMaximizeButton.left - 120, T + 36);

  if (!m_bTimelineTried) {
    // Set before the call, so that a layout that happens during the creation does not make a
    // second window. A creation that failed is not tried again at every resize either.
    m_bTimelineTried = TRUE;
    m_pTimeline = m_children->CreateTimeline(this);
  }
  m_rcCaptionBar = CRect(L, T, R, T + m_nCaptionBarHeight);
  // The timeline gets the lower third of the space below the caption bar: with a height of 1000
  // and a bar of 100 it is 300 high and starts at 700.
  m_rcTimeline = CRect(L, B - (B - T - m_nCaptionBarHeight) / 3, R, B);
  if (m_pTimeline && m_pTimeline->GetSafeHwnd()) m_pTimeline->MoveWindow(&m_rcTimeline, TRUE);
  m_rcHSplitter = CRect(L, m_rcTimeline.top - m_nSplitterWidth, R, m_rcTimeline.top);

  if (!m_bTaskPanelTried) {
    m_bTaskPanelTried = TRUE;
    // The preview is made first, because the task panel takes it as an argument.
    m_pPreview = m_children->CreatePreview(this);
    m_pTaskPanel = m_children->CreateTaskPanel(this, m_pPreview);
  }
  m_rcTaskPanel = CRect(L, m_rcCaptionBar.bottom, (R - L) / 2, m_rcHSplitter.top);
  if (m_pTaskPanel && m_pTaskPanel->GetSafeHwnd()) m_pTaskPanel->MoveWindow(&m_rcTaskPanel, TRUE);
  // Reaches 3 pixels into the horizontal splitter, so that no gap shows where the two bars meet.
  m_rcVSplitter =
      CRect(m_rcTaskPanel.right, m_rcCaptionBar.bottom, m_rcTaskPanel.right + m_nSplitterWidth, m_rcHSplitter.top + 3);

  if (!m_bPlayWinTried) {
    m_bPlayWinTried = TRUE;
    m_pPlayWin = m_children->CreatePlayWin(this, m_pTimeline ? m_pTimeline->GetSafeHwnd() : nullptr);
  }
  m_rcPlayWin = CRect(m_rcVSplitter.right, m_rcCaptionBar.bottom, R, m_rcHSplitter.top);
  if (m_pPlayWin && m_pPlayWin->GetSafeHwnd()) m_pPlayWin->MoveWindow(&m_rcPlayWin, TRUE);
  m_children->SetPlayWinWindowedRect(m_rcPlayWin);

  // The editor needs the play window as its parent, so the flag is set only once there is one;
  // until then each layout checks again.
  if (!m_bFrameEditorTried && m_pPlayWin) {
    m_bFrameEditorTried = TRUE;
    m_pFrameEditor = m_children->CreateFrameEditor(m_pPlayWin, m_pTimeline ? m_pTimeline->GetSafeHwnd() : nullptr);
    if (m_pFrameEditor && m_pFrameEditor->GetSafeHwnd())
      ::SetWindowPos(m_pFrameEditor->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Asked for after the play window has been moved and given its windowed rectangle, so that the
  // editor follows the new layout and not the one before.
  m_rcFrameEditor = m_children->PlayWinFrameRect();
  m_children->MoveFrameEditor(m_rcFrameEditor);

  CRect band(0, 0, client.Width(), m_rcMenuButton.Height() + 20);
  InvalidateRect(&band, TRUE);
}
#endif

int CQorEditorDlg::CaptionTextWidth(CDC* pDC, const CString& text) {
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  // The characters at the font's average width, but never narrower than the text itself: capitals
  // and wide letters would otherwise be cut at the right.
  const int estimate = text.GetLength() * tm.tmAveCharWidth;
  // With 12 characters of average width 7 the estimate is 84; if the text measures 90, the result
  // is 92 with the 2 spare pixels.
  return std::max(estimate, static_cast<int>(pDC->GetTextExtent(text).cx)) + 2;
}

CRect CQorEditorDlg::ProjectTextRect(CDC* pDC, const CString& text, const CRect& titleRect) {
  const int width = CaptionTextWidth(pDC, text);
  // Centred in the bar: with a bar from 0 to 1000 and a text 200 wide it starts at 400. If the
  // title ends at 390, the start moves to 420 and the end to 620, so the text keeps its full
  // width.
  CRect rect(m_rcCaptionBar.left + (m_rcCaptionBar.Width() - width) / 2, titleRect.top, 0, titleRect.bottom);
  // Never closer than 30 pixels to the product title.
  if (rect.left < titleRect.right + 30) rect.left = titleRect.right + 30;
  rect.right = rect.left + width;
  return rect;
}

void CQorEditorDlg::OnPaint() {
  if (IsIconic()) {
    // Minimised: the icon centred on its background.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect client;
    GetClientRect(&client);
    const int x = (client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
    return;
  }
  CPaintDC dc(this);
  {
    // The block ends the GDI+ object before plain GDI draws on the same device context, so that
    // the two do not mix.
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::Rect bar(m_rcCaptionBar.left, m_rcCaptionBar.top, m_rcCaptionBar.Width(), m_rcCaptionBar.Height());
    // A gradient brush cannot be made for an empty rectangle, which the bar is until the first
    // layout.
    if (bar.Width > 0 && bar.Height > 0) {
      Gdiplus::LinearGradientBrush brush(bar, m_clrCaptionTop, m_clrCaptionBottom, Gdiplus::LinearGradientModeVertical);
      g.FillRectangle(&brush, bar);
    }
    if (m_rcMenuButton.PtInRect(m_ptLastCursor)) {
      Gdiplus::SolidBrush hot(Gdiplus::Color(200, 180, 180, 180));
      g.FillRectangle(&hot, m_rcMenuButton.left - 1, m_rcMenuButton.top - 1, m_rcMenuButton.Width() + 2,
                      m_rcMenuButton.Height() + 2);
    }
    if (m_pImgMainMenuButton)
      g.DrawImage(m_pImgMainMenuButton, m_rcMenuButton.left, m_rcMenuButton.top, m_rcMenuButton.Width(),
                  m_rcMenuButton.Height());
  }

  // The splitter bars: brightest along their middle.
  const int vr = GetRValue(m_clrVSplitter) + 40, vg = GetGValue(m_clrVSplitter) + 40,
            vb = GetBValue(m_clrVSplitter) + 40;
  CGdiDrawing::DrawShadedRectWithFloor(&dc, &m_rcVSplitter, 4, vr, vb, vg, 20, 0, 0, 0);
  CGdiDrawing::DrawShadedRectWithFloor(&dc, &m_rcHSplitter, 6, GetRValue(m_clrHSplitter), GetBValue(m_clrHSplitter),
                                       GetGValue(m_clrHSplitter), 20, 0, 0, 0);

  CQorEditorApp& app = EditorApp();
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc.SetTextColor(0xFFFFFF);
  CRect title = m_rcTitleText;
  // Only the local copy is fitted to the text. The project text is placed by this copy, so it
  // keeps clear of the title as it is drawn.
  title.right = title.left + CaptionTextWidth(&dc, app.m_strProductTitle);
  dc.DrawText(app.m_strProductTitle, &title, 0);

#ifdef LUMIVO_PLAYER
  // The player shows the file it has opened.
  const CString project = m_strCurrentFile;
#else
  CString project;
  project.LoadString(IDS_PROJECT_LABEL);
  project += CFileManager::GetFileTitleFromPath(m_strProjectFile);
#endif
  CRect projectRect = ProjectTextRect(&dc, project, title);
  dc.DrawText(project, &projectRect, 0);
  // The text colour and background mode are put back before DrawCaptionBar, which gets the context
  // as it was before the texts.
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);

  DrawCaptionBar(&dc);
}

CString CQorEditorDlg::WebAddress(const char* page) const {
  CString code = EditorApp().m_strLangCode;
  // Without a language code the address asks for the English pages.
  if (code.IsEmpty()) code = "eng";
  CString address;
#ifdef LUMIVO_PLAYER
  address.Format("https://www.corvalt.com/lumivo/%s/?lang=%s", page, static_cast<const char*>(code));
#else
  address.Format("https://www.corvalt.com/montaro/%s/?lang=%s", page, static_cast<const char*>(code));
#endif
  return address;
}

void CQorEditorDlg::OpenWebPage(const CString& address) { CProcessManager::RunProgram(address, "", TRUE); }

namespace {

// The file dialog's filter pairs (double-NUL terminated) for a filter text "name(pattern)", or
// several such texts separated by '|', each a choice of the dialog's type list: the text as the
// description, the pattern in its brackets ("*.*" without one).
std::string FilterPairs(const char* text) {
  const std::string all = text ? text : "";
  std::string pairs;
  for (size_t from = 0;;) {
    const size_t bar = all.find('|', from);
    const std::string description = all.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    // The last brackets count, so "Video (HD)(*.avi)" gives the pattern *.avi. Empty brackets fail
    // the length test below and give *.*.
    const size_t open = description.rfind('('), close = description.rfind(')');
    const std::string pattern = open != std::string::npos && close != std::string::npos && close > open + 1
                                    ? description.substr(open + 1, close - open - 1)
                                    : "*.*";
    // "Media(*.mp4)|All" becomes four strings, each ended by a NUL: "Media(*.mp4)", "*.mp4", "All"
    // and "*.*".
    pairs += description;
    pairs.push_back('\0');
    pairs += pattern;
    pairs.push_back('\0');
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  // The second NUL in a row marks the end of the whole list; without it the file dialog would read
  // on past the last pair.
  pairs.push_back('\0');
  return pairs;
}

}  // namespace

BOOL CQorEditorDlg::ChooseOpenPath(const char* filter, CString* path, const char* initialFolder) {
  char buffer[MAX_PATH] = {};
  // Kept in a named variable, because the file dialog reads the characters while it is open. The
  // caller's path is written only after a choice, so a cancel leaves it alone.
  const std::string pairs = FilterPairs(filter);
  if (!CFileManager::ChooseOpenFile(GetSafeHwnd(), pairs.c_str(), buffer, MAX_PATH, FALSE, initialFolder)) return FALSE;
  *path = buffer;
  return TRUE;
}

BOOL CQorEditorDlg::ChooseOpenPaths(const char* filter, CStringArray* paths) {
  // The filter goes on as it was given, so the caller must pass the form that ChooseOpenFiles
  // takes.
  return CFileManager::ChooseOpenFiles(GetSafeHwnd(), filter, paths) != 0;
}

BOOL CQorEditorDlg::ChooseSavePath(const char* filter, CString* path) {
  char buffer[MAX_PATH] = {};
  const std::string pairs = FilterPairs(filter);
  if (!CFileManager::ChooseSaveFile(GetSafeHwnd(), pairs.c_str(), buffer, MAX_PATH)) return FALSE;
  *path = buffer;
  return TRUE;
}

void RunQorEditorDlg(CQorEditorApp* app) {
  CQorEditorDlg dlg(nullptr);
  // Set before the modal loop, so that code asking the application for its main window finds this
  // one. It is cleared below before the local object goes out of scope.
  app->m_pMainWnd = &dlg;
  dlg.DoModal();
  // Asked from outside to end, the program ends as after its own exit.
  if (user::EndSignal() != 0) dlg.EndSession();
  app->m_pMainWnd = nullptr;
}
