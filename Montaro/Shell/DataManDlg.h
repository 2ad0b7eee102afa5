// CDataManDlg: the task panel of the editor, a child of the main window. A header band shows the
// title of the current page with a dropdown arrow; below it one of seven side panels is shown at a
// time (clip bin, media library, markers, captions, zoom-and-pan, callouts, storyboard). Clicking
// the header opens the page selector strip; choosing there, selecting an item on the timeline or a
// command of the main window switches the page. The host hands every panel its inputs before the
// panel's window exists, and creates a page's window when it is first shown.
//
// Built for the player (LUMIVO_PLAYER), the same panel is the playlist at the left of the player's
// main window: one row per opened file with its thumbnail and name, the current row highlighted;
// a click selects a row and a double-click plays it, both told to the main window.
#pragma once

#include "Montaro/Shell/DataManFuncDlg.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_DATAMAN 184
#define IDS_FUNCTIONS_MENU 206
#define TIMER_TASK_HEADER 10

#ifdef LUMIVO_PLAYER
constexpr UINT UM_PLAYLIST_SELECT = WM_USER + 2000;  // wParam = entry, lParam = its path (char*)
constexpr UINT UM_PLAYLIST_PLAY = WM_USER + 2001;    // wParam = entry, lParam = its path (char*)
#endif

class CQorProjManager;
struct MediaTransferRecord;
class CDataManPanels;

class CDataManDlg : public CDialog {
 public:
  static constexpr int kPages = 7;
  // The dialog template of each page, by page number.
  static const UINT kPageDialogs[kPages];

  explicit CDataManDlg(CWnd* pParent = nullptr);
  ~CDataManDlg() override;

  // Shows page 0-6, creating its window on first use; another number changes nothing. Showing the
  // page already shown does nothing unless forced, which hides it and shows it again at m_rcPage.
  void ShowPage(int page, BOOL force);
  // Empties the clip bin's path list and its list control (a new project).
  void ClearClipBin();

  // Filled by the main window before the host is created.
  CString m_strClipBinPath;
  CString m_strMediaLibPath;
  CString m_strAppPath;
  CString m_strTempPath;
  MediaTransferRecord* m_pTransfer = nullptr;
  CQorProjManager* m_pProjManager = nullptr;
  CWnd* m_pPreviewWnd = nullptr;
  CWnd* m_pTimelineWnd = nullptr;
  CWnd* m_pPlayWnd = nullptr;

  CRect m_rcClient{0, 0, 0, 0};
  CRect m_rcSelector{0, 0, 0, 0};
  CRect m_rcHeader{0, 0, 0, 0};
  CRect m_rcPage{0, 0, 0, 0};
  int m_nSelectorWidth = 160;
  int m_nHeaderHeight = 30;
  int m_nMargin = 8;
  int m_nGap = 8;
  Gdiplus::Image* m_pImgHeader = nullptr;
  Gdiplus::Image* m_pImgHeaderHot = nullptr;
  Gdiplus::Image* m_pImgDropdown = nullptr;
  Gdiplus::Image* m_pImgDropdownHot = nullptr;
  CPoint m_ptHeaderCursor{-1, 200};
  COLORREF m_clrBack = 0x717171;
  int m_nHeaderTimer = -1;
  CDialog** m_pPages = nullptr;  // kPages entries: the panel objects shown as pages
  int m_nCurPage = -1;

  // The side panels (pages and the panels other code opens) and the selector strip.
  CDataManPanels* m_pPanels = nullptr;
  CDataManFuncDlg m_dlgFunc;

#ifdef LUMIVO_PLAYER
  // The playlist: three parallel lists, one entry per file, and the current entry (-1: none).
  CStringArray m_arrPlayPaths;
  // A photo's picture or a video's first frame (Gdiplus::Bitmap*, owned), no larger than the screen
  // (fitted within it at its own proportions), else null.
  CPtrArray m_arrPlayFrames;
  CPtrArray m_arrPlayThumbs;  // 80 x 60 copy of it (owned), the shared audio icon, or null
  int m_nCurPlayItem = -1;
  CPoint m_ptLastClick{-1, 200};
  COLORREF m_clrHeaderText = RGB(0, 0, 255);
  COLORREF m_clrRowText = RGB(245, 245, 245);
  COLORREF m_clrRow = RGB(211, 211, 211);
  COLORREF m_clrCurrentRow = RGB(144, 238, 144);
  // Set by the main window: the picture that every audio entry shows, which it owns.
  Gdiplus::Image* m_pSharedAudioIcon = nullptr;

  // The rectangle of row i (rows are never scrolled).
  CRect PlaylistRowRect(int i) const;
  void SelectItemAt(int x, int y);
  void PlayItemAt(int x, int y);
  void SelectPlaylistItem(int index);
  void RemovePlaylistItem(int index);
  void AddPlaylistItem(CString path, int index);
  // The picture of entry `index` (a photo's, a video's first frame); null for none.
  Gdiplus::Bitmap* PlaylistPicture(int index) const;
  void ClearPlaylist();
  // Appends an opened file with its picture and thumbnail (either may be null).
  void AppendPlaylistEntry(CString path, Gdiplus::Bitmap* frame, Gdiplus::Image* thumb);
  BOOL PreTranslateMessage(MSG* pMsg) override;
#endif

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  void LayoutAreas(const CRect& client);
  void LoadHeaderImages();
  // Hands each panel the host's pointers and paths (before its window exists).
  void HandOverToPanels();

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
#ifdef LUMIVO_PLAYER
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  void PaintPlaylist(CDC& dc);
#endif
  afx_msg LRESULT OnTimelineItemSelected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowTaskPage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

#ifdef LUMIVO_PLAYER
// What the Delete key of the playlist does: the main window's removal of the current entry (which
// first takes the entry's picture away from the play window).
void RemoveCurrentPlaylistItemOf(CDataManDlg& playlist);
#endif
