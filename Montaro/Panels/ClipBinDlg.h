// CClipBinDlg: the clip bin, the side panel (page 0 of the task-panel host) that holds the media
// files of the current project as a grid of thumbnails with file-name captions. It imports files on
// a loader thread (from the file dialog, a voice or camera recording, or the shipped samples), keeps
// one ClipBinItem per file in the project manager and writes them to the project's item file
// (".clx"), and hands a chosen file to the timeline window (UM_ADD_MEDIA_TO_TIMELINE) or to the
// media library (UM_ADD_TO_MEDIA_LIBRARY). It also previews a file, shows its properties and
// removes it from the bin.
//
// The loader thread only makes the items (id, caption, picture); they join the bin's lists on the
// window's thread, so the lists the grid paints are never changed under it, and one loader run ends
// before the next begins.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Montaro/Panels/PanelRecords.h"
#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "Montaro/Skin/xSkinButton_Montaro.h"
#include "platform/mfc/CMenu.h"

class CQorProjManager;
class CPreviewMediaDlg;

#define IDD_CLIPBIN 129
#define IDC_CLIPBIN_LIST 6510
#define IDC_CLIPBIN_WEBCAPTURE 1223
#define IDC_CLIPBIN_RECORDVOICE 1029
#define IDC_CLIPBIN_RECORDSCREEN 1027
#define IDR_CLIPBIN_MENU 176
#define IDS_CLIPBIN_CANNOT_READ 271        // followed by the paths of the files
#define IDS_CLIPBIN_MISSING 290            // followed by the paths of the files
#define IDS_CLIPBIN_MISSING_MARK 291       // after a missing item's caption
#define IDS_CLIPBIN_MISSING_FILE 292       // followed by the path
#define IDS_CLIPBIN_ITEM_FILE_DAMAGED 293  // followed by the path of the item file
#define IDS_CLIPBIN_NOT_SAVED 301          // followed by the path of the item file
#define ID_CLIP_IMPORT 32782
#define ID_CLIP_RECORD_AUDIO 33164
#define ID_CLIP_WEB_CAP 33166
#define ID_CLIP_RECORD_SCREEN 33165
#define ID_CLIP_ADD_TO_TIMELINE 33046
#define ID_CLIP_PREVIEW 33047
#define ID_CLIP_REMOVE 32819
#define ID_CLIP_ADD_TO_LIBRARY 33049
#define ID_CLIP_PROPERTIES 33050
#define TIMER_PANEL_HOVER 200
// Posted by the loader thread: made items wait to join the bin (wParam 1: the run has ended;
// lParam: the number of the run).
#define UM_CLIPBIN_ITEMS_READY (WM_USER + 3100)

class CClipBinDlg : public CDialog {
 public:
  explicit CClipBinDlg(CWnd* pParent = nullptr);
  ~CClipBinDlg() override;

  CxSkinButton_Montaro m_btnWebCapture;
  CxSkinButton_Montaro m_btnRecordVoice;
  CxSkinButton_Montaro m_btnRecordScreen;
  CSkinListCtrlEx_Montaro m_listItems;
  CMenu m_menuItem;
  CPoint m_ptMouse{-1, -1};
  CRect m_rcMenuArea;
  CRect m_rcMenuButton;
  int m_nMenuButtonWidth = 24;
  int m_nMenuButtonHeight = 24;
  CPtrArray m_arrThumbs;  // Gdiplus::Image* per item, may be null
  CPtrArray m_arrLabelLists;
  CSelectDlg m_grid;
  BOOL m_bListView = FALSE;
  CRect m_rcContent;
  int m_nHeaderButtons = 4;
  CRect m_rcHeaderButtons[20];
  CStringArray m_arrTips;
  Gdiplus::Bitmap* m_pButtonImages[20] = {};
  int m_nHoverTimer = -1;
  Gdiplus::Bitmap* m_pAudioIcon = nullptr;
  CStringArray m_arrQueue;
  CStringArray m_arrPaths;
  CStringArray m_arrNames;
  // Set by the host before the window is created.
  HWND m_hTimelineWnd = nullptr;
  MediaTransferRecord* m_pTransfer = nullptr;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strItemFile;
  CString m_strAppFolder;
  CString m_strTempFolder;
  CPreviewMediaDlg* m_pPreviewDlg = nullptr;

  // ---- Operations of the main window ----
  void OnImportMedia();
  void DeleteSelectedItem();
  void OnAddToMediaLibrary();
  void LoadItemList();
  void LoadSamples();
  // Empties the path list, the thumbnails and the list control (a new project).
  void ClearItems();

  void OnAddToTimeline();
  void OnPreview();
  void OnProperties();
  void OnRecordVoice();
  void OnRecordCamera();

  // The item file of the project the bin belongs to from now on. A loader still running ends
  // first, into the item file it was started for.
  void SetItemFile(const CString& path);
  // Starts the loader thread on m_arrQueue (after any earlier run has ended).
  void StartLoader();
  // Waits for the running loader, then lets its items join the bin.
  void WaitForLoader();
  // A loader run has started and its end has not been handled yet.
  bool LoaderRunning() const { return m_bRunPending; }
  // Adds one file at once, on the calling (window) thread; FALSE when it was not added.
  BOOL AddMediaFile(const CString& path);
  // The selected item, -1 when none.
  int GetSelectedIndex();
  // Rewrites the item file from the project manager's records; FALSE (nothing written) also when
  // the item file the bin was given could not be read, so that it is never replaced unread.
  BOOL WriteItemFile();
  // Writes the item file after a change of the items; when it cannot be written the user is told,
  // and the items stay as they are. FALSE also, without a word, when the bin has no item file.
  BOOL SaveItemFile();
  // The item's file could not be read when the bin took it from the item file: it is shown as
  // missing and kept in the item file.
  bool IsMissing(int index) const;
  // The longest item file a bin reads: far more items than a bin can show.
  static constexpr int kMaxItemFileBytes = 100000 * static_cast<int>(ClipBinItem::kSize);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnListRClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnItemsReady(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // An item made from a file, waiting to join the bin.
  struct MadeItem {
    CString path;
    CString caption;
    int kind = 0;
    bool readable = false;  // the media layer reads it as what its kind says
    ClipBinItem record;
    Gdiplus::Image* picture = nullptr;  // owned until it joins; m_pAudioIcon is never owned
    MadeItem() = default;
    MadeItem(const MadeItem&) = delete;
    MadeItem& operator=(const MadeItem&) = delete;
    ~MadeItem() { delete picture; }  // an item that never joined
  };
  // The index of the item whose command runs, or -1 after the selection checks failed.
  int CheckedSelection();
  // The same, and a missing item's commands that need its file say so and end.
  int CheckedReadableSelection();
  std::unique_ptr<MadeItem> MakeItem(const CString& path);
  void JoinItem(std::unique_ptr<MadeItem> item, bool missing = false);
  // Adds the records of the item file whose paths the bin does not hold yet; a file that cannot be
  // read joins as missing. The paths of those, in file order.
  CStringArray RestoreItemFile(bool keepIds);
  void JoinMadeItems();
  void LoaderRun(CStringArray queue, LPARAM run);
  void ReleaseThumb(Gdiplus::Image* picture);
  Gdiplus::Bitmap* AudioIcon();
  static void GridDblClick(void* data);
  static void GridRightClick(void* data);
  bool HotButton(int k, CPoint p) const;
  // Places the menu button, the header buttons, the list and the grid in the client area.
  void Layout();

  std::mutex m_lock;  // guards m_arrPaths against the loader's look-ups, m_made and m_unreadable
  std::vector<std::unique_ptr<MadeItem>> m_made;
  CStringArray m_unreadable;           // files of the loader's run that could not be read, not added
  std::vector<bool> m_missing;         // per item: its file could not be read when it came from the item file
  std::vector<int> m_kinds;            // per item: its media kind, as the look into its file found it
  bool m_bItemFileUnreadable = false;  // the item file is there but was not read: never written over
  std::thread m_loader;
  bool m_bRunPending = false;  // a loader run has started and its end is not handled yet
  LPARAM m_nRun = 0;           // the number of the latest loader run; its messages carry it
  // The most a cell draws a picture at (ClipBinPictureBound), which the pictures are kept within;
  // set as the window is made, before any item.
  SIZE m_szPictureBound{640, 360};
};
