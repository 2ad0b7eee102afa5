// CQorEditorDlg: the editor's main window, a borderless modal dialog (template 102) that draws its
// own caption bar, owns the project manager with the production driver and the project player, and
// lays out its big children: the timeline across the bottom third, the task panel host at the left
// and the play window at the right, with 6-pixel bars between them. Every menu command goes through
// its one command switch (OnCommand). At set-up a loader thread reads the shipped presets while the
// window pumps messages behind the progress window; then the first project is made.
//
// A project lives in its own folder under "<program>/Proj": the project file (".umproj"), the
// companion lists (".cot" callouts, ".cap" captions, ".spe" special effects, ".cse" cursor effects,
// ".sqz" surveys, ".mrk" markers, ".tsn" transitions) and the clip bin's item file (".clx").
#pragma once

#include <atomic>
#include <memory>

#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/MediaTransferRecord.h"
#include "Montaro/Shell/StartupPresets.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/HeldFolder.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

class CVideoEffectManager;
class CDataManDlg;
class CPlayWinDlg;

#define IDD_QOREDITOR_DIALOG 102
#define IDM_ABOUTBOX 0x0010
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 297
#define IDB_MAIN_MENU_BUTTON 313
#define IDB_LOADING_PICTURE 363

// Strings of the main window.
#define IDS_ABOUTBOX 101
#define IDS_UNTITLED 109
#define IDS_FILE_EXISTS 126
#define IDS_DEALING_AUDIO 127
#define IDS_EXIT_QUESTION 183
#define IDS_MAIN_MENU 185
#define IDS_PROJECT_LABEL 217
#define IDS_SAVED 229
#define IDS_SAVE_FAILED 230
#define IDS_OPEN_FAILED 231
#define IDS_OPEN_UNREADABLE 248
#define IDS_OPEN_NOT_PROJECT 250
#define IDS_OPEN_DAMAGED 252
#define IDS_OPEN_TOO_LARGE 254
#define IDS_FRAME_NOT_WRITTEN 299   // followed by the chosen path
#define IDS_FRAME_UNKNOWN_KIND 300  // followed by the chosen path
#define IDS_FIRST_USE_NOTICE 246
// The player's "Playback" menu and the picture of its audio entries.
#define IDR_PLAYER_MENU 356
#define IDB_PLAYLIST_AUDIO 322

// UM_PLAYWIN_FULLSCREEN (the play window went into or out of full screen) and
// UM_FRAME_EDITOR_REDRAW (broadcast by a new project) are in Montaro/Common/EditorMessages.h.

// Command ids of the main window's menus.
enum : UINT {
  ID_NEW_PROJECT = 32771,
  ID_OPEN_PROJECT = 32772,
  ID_RECENT_PROJECTS = 32773,
  ID_SAVE_PROJECT = 32774,
  ID_SAVE_PROJECT_AS = 32775,
  ID_EXPORT_COMPRESSED_PROJECT = 32776,
  ID_PRODUCE_AND_SHARE = 32777,
  ID_EXPORT_AUDIO = 32780,
  ID_EXPORT_FRAME = 32781,
  ID_IMPORT_MEDIAS = 32782,
  ID_EXIT = 32786,
  ID_MEDIALIB_NEW_FOLDER = 32804,
  ID_MEDIALIB_EXPORT = 32805,
  ID_MEDIALIB_IMPORT_COMPRESSED = 32806,
  ID_MEDIALIB_GET_ONLINE = 32807,
  ID_UNDO = 32813,
  ID_REDO = 32814,
  ID_PASTE = 32817,
  ID_REMOVE_FROM_TIMELINE = 32818,
  ID_REMOVE_FROM_CLIPBOX = 32819,
  ID_SPLIT = 32820,
  ID_CROP = 32821,
  ID_ADD_TO_MEDIA_LIBRARY = 32822,
  ID_REMOVE_ALL_ZOOM = 32829,
  ID_ADD_MARKER = 32855,
  ID_SPLIT_BY_ALL_MARKERS = 32856,
  ID_REMOVE_ALL_MARKERS = 32857,
  ID_ZOOM_APPLY_TO_CLIP = 32858,
  ID_ZOOM_APPLY_TO_TIMELINE = 32859,
  ID_VIEW_CLIPBOX = 32872,
  ID_VIEW_MEDIA_LIBRARY = 32873,
  ID_PROJECT_INFO = 32875,
  ID_VIDEO_DIMENSION = 32876,
  ID_PLAY_FROM_START = 32902,
  ID_PLAY = 32903,
  ID_STOP = 32904,
  ID_NEXT = 32905,
  ID_PREV = 32906,
  ID_GOTO_START = 32915,
  ID_GOTO_END = 32916,
  ID_SCRATCH_CALLOUT = 32929,
  ID_TOOLS_ZOOM = 32951,
  ID_TOOLS_CURSOR = 32952,
  ID_TOOLS_TRANSITION = 32954,
  ID_TOOLS_SURVEY = 32956,
  ID_HELP_FILE = 32992,
  ID_LEARNING_CENTER = 32995,
  ID_SUPPORT = 32997,
  ID_CHECK_UPDATING = 32998,
  ID_WEB_HOME = 32999,
  ID_ZOOM_REMOVE_SELECTED = 33022,
  ID_ZOOM_ADD = 33023,
  ID_ZOOM_EDIT = 33024,
  ID_MARKER_REMOVE_CURRENT = 33072,
  ID_MARKER_RENAME = 33073,
  ID_MARKER_GOTO_CURRENT = 33074,
  ID_COLOR_TEST = 33162,
  ID_LAB = 33163,
  ID_OPEN_FILE = 33173,
  ID_PAUSE = 33175,
};

// Recent-project menu items get ids from here on.
constexpr UINT kFirstRecentProjectId = 40000;
// The hover timer of the caption bar.
constexpr UINT_PTR kHoverTimerId = 200;
// The media player posts this to itself to play the file of its command line.
constexpr UINT UM_PLAY_START_FILE = WM_USER + 2002;

class CQorEditorDlg : public CDialog {
 public:
  explicit CQorEditorDlg(CWnd* pParent = nullptr);
  ~CQorEditorDlg() override;

  HICON m_hIcon = nullptr;
  CQorProjManager m_projManager;
  MediaTransferRecord m_transfer;
  Gdiplus::Image* m_pImgCaptionButtons[30] = {};
  Gdiplus::Image* m_pImgMainMenuButton = nullptr;
  CSkinMenu m_menuSkin;
  CRect m_rcMenuButton{1, 1, 36, 36};
  int m_nMenuButtonSize = 36;
  CRect m_rcTitleText{54, 10, 237, 36};
  int m_nWindowButtonCx = 16, m_nWindowButtonCy = 16;
  CRect m_rcMaximizeButton, m_rcMinimizeButton, m_rcCloseButton;
  int m_nCommandButtonCx = 32, m_nCommandButtonCy = 32;
  CRect m_rcCreateButton;
  CRect m_rcNewButton, m_rcOpenButton, m_rcSaveButton, m_rcWebButton1, m_rcHelpButton, m_rcWebButton2;
  CRect m_rcCaptionButtons[20];
  int m_nCaptionButtons = 9;
  CStringArray m_arrTips;
  CRect m_rcCaptionBar;
  CPoint m_ptLastCursor{-1, -1};
  int m_nHoverTimer = -1;
  Gdiplus::Color m_clrCaptionTop{255, 17, 17, 17};
  Gdiplus::Color m_clrCaptionBottom{255, 90, 90, 90};
  int m_nCaptionBarHeight = 48;
  BOOL m_bMaximizeToggle = FALSE;
  // The children, created on the first layout; null where a child is not part of the program.
  std::unique_ptr<CMainChildren> m_children;
  CWnd* m_pTimeline = nullptr;
  CRect m_rcTimeline;
  CWnd* m_pPlayWin = nullptr;
  CRect m_rcPlayWin;
  CWnd* m_pFrameEditor = nullptr;
  CRect m_rcFrameEditor;
  CWnd* m_pTaskPanel = nullptr;
  CRect m_rcTaskPanel;
  CWnd* m_pPreview = nullptr;
  CRect m_rcVSplitter;
  COLORREF m_clrVSplitter = 0x868686;
  CRect m_rcHSplitter;
  COLORREF m_clrHSplitter = 0x868686;
  int m_nSplitterWidth = 6;
  CStringArray m_arrRecentProjects;
  CUIntArray m_arrRecentIds;
  CString m_strProjectName;
  CString m_strProjectFolder;
  CString m_strProjectFile;
  CString m_strClxFile;
  // The folder this window made for its new project and has not left since: the one folder whose
  // unsaved leftovers it discards (empty when there is none).
  CString m_strMadeProjectFolder;
  // The folder of the current project, held while the window works in it (made, opened or saved
  // into), so that another editor's clean-up of empty project folders leaves it.
  CHeldFolder m_projectHold;
  CString m_strAppPath;
  CString m_strTempPath;
  CAVProducer m_producer;
  CProjPlayer m_projPlayer;
  // What the start-up loader fills besides the project manager's tables: the video effects the
  // players draw with, the masks, the clip and caption motions and the caption styles.
  CVideoEffectManager* m_pVideoEffects;
  CStartupPresets m_presets;

  // Replaces the children (before the window is created); they get the same hand-over.
  void SetChildren(std::unique_ptr<CMainChildren> children);

  // ---- Layout and painting ----
  void LayoutChildren();
  // Places the window buttons, the tool buttons and the title after them for the client area.
  void LayoutCaptionButtons(const CRect& client);
  // The caption button under the point (0-8), -1 when none.
  int CaptionButtonAt(CPoint point) const;
  void DrawCaptionBar(CDC* pDC);
  void DrawCaptionButton(HDC* dc, Gdiplus::Rect rect, Gdiplus::Color, Gdiplus::Color, int index);
  void LoadCaptionButtonImages();
  // The rectangle the project text is drawn in, for a DC with the window's font.
  CRect ProjectTextRect(CDC* pDC, const CString& text, const CRect& titleRect);
  // The width a caption-bar text is given: its characters at the average width, or the text's
  // own width where that is larger, plus 2.
  static int CaptionTextWidth(CDC* pDC, const CString& text);

  // ---- Commands ----
  void OnCaptionBarClick(CPoint* point);
  void ShowMediaLibraryPage();
  void ShowMarkersPage();
  void ShowZoomPage();
  void ShowTaskPage(int page);
  // The groups of the command switch; false when the command is not of the group.
  bool ProjectCommand(UINT id);
  bool TaskPageCommand(UINT id);
  bool ViewCommand(UINT id);
  CMenu* FindSubMenuById(CMenu* pMenu, UINT id);

  // ---- Project files and project commands ----
  // A new project's name and paths. The editor's project takes a folder that no other has, made
  // for it here (a name already taken gets a suffix); the player keeps one empty project.
  void MakeNewProjectPaths();
  void SetCompanionPaths();
  void NewProject();
  void OnNewProject();
  void OnOpenProject();
  // Opens the project file as the Open command does once a file is chosen; a file that cannot be
  // read whole leaves the current project as it is and tells why (FALSE).
  BOOL OpenProjectFile(const CString& path);
  void OnRecentProject(UINT id);
  // Puts the project at the top of the recent-project file.
  void RememberRecentProject(const CString& path);
  // Writes every companion list of the project from memory; FALSE when a write failed.
  BOOL WriteCompanionLists();
  void OnSaveProject();
  void OnSaveProjectAs();
  void OnExportCompressedProject();
  void OnProjectInfo();
  void OnVideoDimension();
  void OnProduceAndShare();
  void OnExportAudio();
  // Export current frame: asks for a file and writes the frame of the play position to it, or says
  // why not.
  void OnExportFrame();
  // Writes the picture the preview shows at the play position, at the project's frame size, as a
  // PNG, JPEG or BMP file by the path's extension; FALSE with the reason in *failure otherwise. An
  // existing file is replaced only when the user says Yes.
  BOOL ExportFrame(const CString& path, CString* failure);
  void OnExit();
  // Asks string 183; on Yes stops the play window and releases the timeline and the project
  // (TRUE), on No changes nothing (FALSE).
  BOOL ConfirmExitAndRelease();
  // What Exit does after the question: the play window stops, the timeline and the project go.
  void ReleaseForExit();
  // The session ends without the Exit command: the program was asked from outside to end (the
  // desktop session ended, Ctrl+C), its loops have unwound and its windows are gone. Nothing is
  // asked; the play stops, the project goes, and what Exit cleans up goes as well.
  void EndSession();
  // What Exit removes: the current project's folder when it was never saved into, and every empty
  // project folder that no other running editor holds. (The program's work folder goes at the
  // program's end.)
  void RemoveExitLeftovers();
  void OnImportMedias();
  void OnUndo();
  void OnRedo();
  void OnPaste();
  void OnRemoveFromTimeline();
  void OnRemoveFromClipbox();
  void OnSplit();
  void OnCrop();
  void OnAddToMediaLibrary();
  void OnPlayFromStart();
  void OnGoToStart();
  void OnGoToEnd();
  void OnHelpFile();
  // Fills the recent-project lists from "<program>/Proj/lstprj.dat".
  void ReadRecentProjects();

  // ---- Companion lists and project folders ----
  void ReloadCallouts();
  void ReloadCaptions();
  void ReloadEffectLists();
  void ReloadCursorEffects();
  void ReloadSurveys();
  void ReloadMarkers();
  void ReloadTransitions();
  void SaveEffectList();
  void SaveSurveys();
  void SaveMarkers();
  void SaveTransitions();
  // Removes the empty project folders that no running editor holds.
  void CleanUpProjectFolders();
  // A project folder that the user never saved into (no project file in it): the lists that the
  // program wrote there by itself (the clip bin's items, the panels' companion lists) go, and the
  // folder goes when nothing else is left in it. A folder that holds anything else stays. Only the
  // folder this window made for its new project is touched (another program's is not), and the
  // window leaves it here in any case.
  void DiscardUnsavedProjectFolder(const CString& folder, const CString& projectFile, const CString& clxFile);

  // ---- Start-up loader ----
  static UINT LoaderThreadProc(LPVOID param);
  void LoadDataFiles();
  void PumpMessagesUntilLoaded();
  // The scratch table of English effect names the frame-style pictures are named by.
  CStringArray m_englishEffectColumns[2];

#ifdef LUMIVO_PLAYER
  // ---- Player mode ----
  // The file last opened, selected or played; shown centred in the caption band.
  CString m_strCurrentFile;
  // Makes `path` the current file and repaints the caption band, which shows it.
  void SetCurrentFile(const CString& path);
  // The picture of every audio entry of the playlist, loaded on first need.
  Gdiplus::Image* m_pAudioIcon = nullptr;
  // Opens files into the playlist: with an empty path from the file dialog (its result, 0 when
  // cancelled), else that one file (0).
  int OpenMediaFiles(CString path);
  // The play window lets go of the current entry's picture, then the playlist removes the entry.
  void RemoveCurrentPlaylistItem();
  void OnExitCommand();
  // The playlist panel and the play window; null before they exist.
  CDataManDlg* Playlist();
  CPlayWinDlg* PlayWin();
  afx_msg LRESULT OnPlaylistSelect(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlaylistPlay(WPARAM wParam, LPARAM lParam);
  // Plays the file opened from the command line, once the window's message loop runs.
  afx_msg LRESULT OnPlayStartFile(WPARAM wParam, LPARAM lParam);
  // Plays playlist entry `index` (-1: a file not in the list): the play window is given the
  // entry's picture first, which it shows when the file is a photo.
  void PlayPlaylistEntry(int index, const CString& path);
  // Tracks the "Playback" menu at the logo's bottom-right corner.
  void ShowPlayerMenu();
  // The editor's command switch, where the player's commands end.
  BOOL EditorCommand(WPARAM wParam, LPARAM lParam);
#endif

  // The web addresses the program opens (help, learning, support, updates, home, the caption bar's
  // two pages and the first-use page), built for the interface language.
  CString WebAddress(const char* page) const;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  // What the commands ask the user and the system for; tests answer these themselves. The open and
  // save choices take a filter text "name(pattern)", or several separated by '|' (the player's choice of
  // several files takes filter pairs).
  // initialFolder: where the dialog starts (null: the dialog's own choice).
  virtual BOOL ChooseOpenPath(const char* filter, CString* path, const char* initialFolder = nullptr);
  // The files chosen in the multiple-selection open dialog (appended); FALSE when cancelled.
  virtual BOOL ChooseOpenPaths(const char* filter, CStringArray* paths);
  virtual BOOL ChooseSavePath(const char* filter, CString* path);
  // The save dialog of a frame picture: PNG, JPEG or BMP; a name without an extension takes the
  // chosen filter's.
  virtual BOOL ChooseFramePath(CString* path);
  virtual void OpenWebPage(const CString& address);
  // Shows the progress window of the audio export until the mix has finished.
  virtual void RunAudioExportProgress();

  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg LRESULT OnPlayWinFullScreen(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // Tracks the main-menu popup with the recent projects.
  void ShowMainMenu();
  void ShowHelpMenu(const CRect& button);
  // Hover step for one rectangle: repaints it (grown by `grow`) when the points differ in lying
  // inside it; TRUE when `now` lies inside.
  BOOL TrackHoverRect(const CRect& rect, CPoint before, CPoint now, int grow);
  void StartHoverTip(const CRect& rect, const CString& tip);

  BOOL m_bTimelineTried = FALSE;
  BOOL m_bTaskPanelTried = FALSE;
  BOOL m_bPlayWinTried = FALSE;
  BOOL m_bFrameEditorTried = FALSE;
  // Whether set-up started the loader thread, and whether it has ended (whatever it reached).
  bool m_bLoaderStarted = false;
  std::atomic<bool> m_bLoaderDone{false};
};

class CQorEditorApp;
// Builds the main window on the stack, makes it the application's main window and runs it modally.
void RunQorEditorDlg(CQorEditorApp* app);
