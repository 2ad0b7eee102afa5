// CMediaLib: the media library, the side panel (page 1 of the task-panel host) that keeps the
// user's media files in folders, independent of the project. It shows the folders and their files
// in a tree-list, keeps one MediaLibItem per folder and file in the project manager (element i of
// m_arrTreeItems is the tree item of record i), writes the records to the library file, exports
// that file to an ".mlb" file and imports one. A file of the library goes to the timeline, to the
// preview window, to the properties box or to a copy on disk; the clip bin hands files to the
// library through UM_ADD_TO_MEDIA_LIBRARY.
//
// Record order: a top-level folder is appended at the end; a folder made inside a selected folder,
// and every file added to a folder, is inserted right after that folder, so a folder is followed
// by its entries, newest first. The library file is the raw array of records, rewritten whole
// (beside it, then renamed over it) after every change: a file added, a folder made, a rename, a
// removal. The panel starts from it, and reads it again when a library file is imported.
#pragma once

#include <memory>
#include <vector>

#include "Montaro/Panels/PanelRecords.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/Control/TreeList/TLFrame.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

class CQorProjManager;
class CPreviewMediaDlg;

#define IDD_MEDIALIB 130
#define IDC_MEDIALIB_TREE 1112
#define IDR_MEDIALIB_ITEM_MENU 178
#define IDR_MEDIALIB_MENU 193
// The tree-list's image strip: closed folder, open folder, media file, 16 pixels each.
#define IDB_MEDIALIB_TREE 9100
#define IDP_MEDIALIB_BUTTON 360
#define IDP_MEDIALIB_BUTTON_HOT 361
// Commands of the two popup menus (and of the main window's "Media library" menu).
#define ID_LIB_IMPORT_MEDIAS 32782
#define ID_LIB_NEW_FOLDER 32804
#define ID_LIB_EXPORT_LIBRARY 32805
#define ID_LIB_IMPORT_LIBRARY 32806
#define ID_LIB_GET_ONLINE 32807
#define ID_LIB_REMOVE_FOLDER 33167
#define ID_LIB_RENAME 33033
#define ID_LIB_RENAME_FOLDER 33169
#define ID_LIB_ADD_TO_TIMELINE 33046
#define ID_LIB_ADD_TO 33037
#define ID_LIB_PREVIEW 33047
#define ID_LIB_REMOVE_ITEM 33052
#define ID_LIB_EXPORT_ITEM 33036
#define ID_LIB_PROPERTIES 33050
#define TIMER_MEDIALIB_HOVER 200
#define IDS_MEDIALIB_FILE_DAMAGED 293  // followed by the path of the file
#define IDS_MEDIALIB_NOT_SAVED 294     // followed by the path of the library file

class CMediaLib : public CDialog {
 public:
  explicit CMediaLib(CWnd* pParent = nullptr);
  ~CMediaLib() override;

  CTLFrame m_treeFrame;
  CSkinMenu m_skinMenuItem;
  CSkinMenu m_skinMenuLibrary;
  CPoint m_ptMouse{-1, -1};
  CRect m_rcLibraryButton;
  CRect m_rcMenuButton;
  int m_nMenuButtonWidth = 24;
  int m_nMenuButtonHeight = 24;
  int m_nHoverTimer = -1;
  Gdiplus::Image* m_pLibraryButtonImage = nullptr;
  Gdiplus::Image* m_pLibraryButtonHotImage = nullptr;
  // Set by the host before the window is created.
  HWND m_hTimelineWnd = nullptr;
  MediaTransferRecord* m_pTransfer = nullptr;
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strLibraryFile;
  CString m_strAppFolder;
  CString m_strTempFolder;
  CPreviewMediaDlg* m_pPreviewDlg = nullptr;
  CArray<HTREEITEM, HTREEITEM> m_arrTreeItems;
  HTREEITEM m_hSelItem = nullptr;
  int m_nSelIndex = -1;

  // ---- Commands (also reached from the main window's menu) ----
  void OnImportMedias();
  void OnNewFolder();
  void OnExportMediaLibrary();
  void OnImportCompressedMediaLibrary();
  void OnGetOnlineMedias() {}
  void OnRemoveFolder();
  void OnRename();
  void OnAddToTimeline();
  void OnPreview();
  void OnRemoveItem();
  void OnExportItem();
  void OnProperties();

  // ---- Records and tree ----
  // A new folder: inside the selected folder (right after it, first child), else at the top level.
  HTREEITEM AddFolder(const CString& name);
  // A new file record inserted at `index` with its tree item first under `folder`; the library
  // file is rewritten. Null when the name or path does not fit the record.
  HTREEITEM AddMediaItem(const CString& path, HTREEITEM folder, const char* parentId, int index);
  void AddDefaultFolders();
  // Rebuilds records and tree from the library file (the three default folders when it holds no
  // record).
  void ReadLibraryFile();
  // Rewrites the library file from the records (a new file beside it, then renamed over it);
  // FALSE (nothing written) also when the library file was there at the start but could not be
  // read, so that it is never replaced unread.
  BOOL WriteLibraryFile();
  // Writes the library file after a change and says so when it could not be written.
  BOOL SaveLibrary();
  // The longest library file the panel reads: far more entries than a library holds.
  static constexpr int kMaxLibraryFileBytes = 100000 * static_cast<int>(MediaLibItem::kSize);
  BOOL ExportLibraryFile();
  BOOL ImportLibraryFile();
  // Empties records, handles and tree.
  void ClearLibrary();
  // The index of the record a tree item shows, -1 when none.
  int FindTreeItemIndex(HTREEITEM item) const;
  // m_nSelIndex from the tree's selection.
  int UpdateSelection();
  // The path of the selected file; "" (with the reason shown where there is one) otherwise.
  CString GetSelectedPath();
  void ShowItemMenu(int x, int y);
  void ShowLibraryMenu(int x, int y);

  CNewTreeListCtrl& Tree() { return m_treeFrame.m_tree; }
  // The records: the project manager's media-library array.
  std::vector<std::shared_ptr<MediaLibItem>>& Items();
  int ItemCount() { return static_cast<int>(Items().size()); }
  MediaLibItem& Item(int index) { return *Items()[static_cast<size_t>(index)]; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnAddToMediaLibrary(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Loads, greys by the selection, tracks and destroys one of the two popup menus.
  void TrackMenu(CSkinMenu& menu, UINT menuId, BOOL grayForFolder, int x, int y);
  void RemoveRecord(int index);
  void Layout();
  // Opens a closed folder (its open picture and its entries shown), so that what was just put into
  // it can be seen.
  void ShowFolderOpen(HTREEITEM folder);

  std::vector<std::shared_ptr<MediaLibItem>> m_ownItems;  // used while no project manager is set
  bool m_bLibraryUnreadable = false;                      // the library file was there at the start but not read
};
