#include "Montaro/Panels/MediaLib.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Montaro/Panels/PanelApp.h"
#include "Montaro/Panels/PanelSeams.h"
#include "Montaro/Skin/RenameDlg.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "platform/base/FileSystem.h"

BEGIN_MESSAGE_MAP(CMediaLib, CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_TIMER()
ON_MESSAGE(UM_ADD_TO_MEDIA_LIBRARY, OnAddToMediaLibrary)
END_MESSAGE_MAP()

namespace {

// Pictures of the tree-list's owner image table: folder, open folder, media file.
constexpr int kFolderImage = 0;
constexpr int kFileImage = 2;

// The file dialog's filter list of "Import media ...": the own recordings and the video, sound and
// picture types the libraries read.
std::string ImportFilter() {
  const std::string video = std::string("*.DQZ;") + kVideoFilePatterns;
  const std::string media = video + ";" + kSoundFilePatterns + ";" + kPictureFilePatterns;
  return PanelFilter({"All Video Files", video.c_str(),
                      "All Audio Files", kSoundFilePatterns,
                      "All Image Files", kPictureFilePatterns,
                      "DQZ(*.DQZ)",      "*.DQZ",
                      "Avi(*.avi)",      "*.avi",
                      "Mp4(*.mp4)",      "*.mp4",
                      "Flv(*.flv)",      "*.flv",
                      "Swf(*.swf)",      "*.swf",
                      "Wmv(*.wmv)",      "*.wmv",
                      "Wav(*.wav)",      "*.wav",
                      "Wma(*.wma)",      "*.wma",
                      "Mp3(*.mp3)",      "*.mp3",
                      "Mpa(*.mpa)",      "*.mpa",
                      "AAC(*.aac)",      "*.aac",
                      "Bmp(*.Bmp)",      "*.bmp",
                      "Png(*.png)",      "*.png",
                      "Jpeg(*.jpg)",     "*.jpg;*.jpeg",
                      "Gif(*.gif)",      "*.gif",
                      "All Media Files", media.c_str()});
}

// A record of a library file: a folder or a file (isFolder 0 or 1) with a name. Anything else in a
// file (a damaged record, a file that is no library) is left out.
bool IsLibraryRecord(const MediaLibItem& item) {
  return (item.isFolder == 0 || item.isFolder == 1) && item.name[0] != 0;
}

// The whole library records of a file's bytes, in file order; a partial record at the end and
// records that are no library records are left out.
std::vector<MediaLibItem> DecodeLibraryRecords(const BYTE* data, int size) {
  std::vector<MediaLibItem> records;
  for (int off = 0; data && off + static_cast<int>(MediaLibItem::kSize) <= size; off += MediaLibItem::kSize) {
    MediaLibItem item = DecodeMediaLibItem(data + off);
    if (IsLibraryRecord(item)) records.push_back(item);
  }
  return records;
}

// The records of a library file; `unreadable` (when given) tells of a file that is there but was
// not read: too long for a library, or not readable at all.
std::vector<MediaLibItem> ReadLibraryRecords(const CString& path, bool* unreadable = nullptr) {
  int size = 0;
  BYTE* data = nullptr;
  const int result = CFileDataManager::ReadWholeFileWithin(path, CMediaLib::kMaxLibraryFileBytes, &size, &data);
  if (unreadable) *unreadable = result < 0;
  std::vector<MediaLibItem> records = DecodeLibraryRecords(data, size);
  delete[] data;
  return records;
}

BOOL WriteLibraryRecords(const CString& path, const std::vector<const MediaLibItem*>& records) {
  if (path.IsEmpty()) return FALSE;
  std::vector<uint8_t> bytes(records.size() * MediaLibItem::kSize);
  size_t off = 0;
  for (const MediaLibItem* item : records) {
    EncodeMediaLibItem(*item, bytes.data() + off);
    off += MediaLibItem::kSize;
  }
  return ReplaceFileContents(path, bytes.data(), bytes.size());
}

void SetNewId(MediaLibItem* item) {
  const CString id = NewPanelItemId();
  std::memset(item->id, 0, sizeof item->id);
  std::memcpy(item->id, static_cast<const char*>(id), std::min<size_t>(sizeof item->id, id.GetLength()));
}

}  // namespace

CMediaLib::CMediaLib(CWnd* pParent) : CDialog(IDD_MEDIALIB, pParent) {
  m_treeFrame.m_tree.SetHeaderGradient(180, 180, 180, 0);
  m_treeFrame.m_treeImages.bitmapId = IDB_MEDIALIB_TREE;
  m_treeFrame.m_treeImages.imageWidth = 16;
  m_treeFrame.m_treeImages.grow = 10;
  m_treeFrame.m_treeImages.mask = RGB(255, 255, 255);
  m_treeFrame.m_treeImages.listType = TVSIL_NORMAL;
}

CMediaLib::~CMediaLib() {
  delete m_pLibraryButtonImage;
  delete m_pLibraryButtonHotImage;
}

std::vector<std::shared_ptr<MediaLibItem>>& CMediaLib::Items() {
  return m_pProjManager ? m_pProjManager->mediaLibItems : m_ownItems;
}

BOOL CMediaLib::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);

  CRect client, place;
  GetClientRect(&client);
  if (CWnd* item = GetDlgItem(IDC_MEDIALIB_TREE)) {
    item->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  place.right = client.right - 30;
  place.bottom = client.bottom - 40;
  // The frame hands its image list to the tree; the strip is cut into it first.
  CTLFrame::LoadImages(m_treeFrame.m_imgTree, m_treeFrame.m_treeImages);
  m_treeFrame.AttachToDlgItem(IDC_MEDIALIB_TREE, this, &place);

  CNewTreeListCtrl& tree = Tree();
  if (CQorEditorApp* app = PanelApp()) {
    tree.m_ppImages = app->m_pImgItemIcons;
    tree.m_nImages = app->m_nItemIcons;
    tree.m_pImgExpand = app->m_pImgTreeExpand;
    tree.m_pImgCollapse = app->m_pImgTreeCollapse;
    tree.m_clrBkTop = app->m_clrClipListLight;
    tree.m_clrBkBottom = app->m_clrClipListDark;
  }
  if (tree.m_hWnd) {
    tree.InsertColumn(0, PanelString(102), LVCFMT_LEFT, 350);
    tree.InsertColumn(1, PanelString(103), LVCFMT_LEFT, 200);
  }
  // The library the user built in earlier runs comes back as the library file holds it: the file
  // is rewritten whole after each addition, so a panel that started empty would lose it with the
  // next file added. A program folder without a library starts empty.
  bool unreadable = false;
  if (tree.m_hWnd && !ReadLibraryRecords(m_strLibraryFile, &unreadable).empty()) ReadLibraryFile();
  // A library file that is there but cannot be read is kept as it is: the panel's changes are not
  // written over it (each says so).
  m_bLibraryUnreadable = unreadable;

  Layout();
  const UINT pictures[2] = {IDP_MEDIALIB_BUTTON, IDP_MEDIALIB_BUTTON_HOT};
  Gdiplus::Image** targets[2] = {&m_pLibraryButtonImage, &m_pLibraryButtonHotImage};
  for (int k = 0; k < 2; ++k) {
    Gdiplus::Bitmap* loaded = nullptr;
    CGdiplusDrawing::LoadImageFromResource(pictures[k], "png", &loaded);
    if (!loaded) continue;
    Gdiplus::Bitmap* scaled = nullptr;
    CGdiplusDrawing::ResizeImage(loaded, m_rcLibraryButton.Width(), m_rcLibraryButton.Height(), &scaled);
    delete loaded;
    *targets[k] = scaled;
  }
  return TRUE;
}

// ---- Selection ----

int CMediaLib::FindTreeItemIndex(HTREEITEM item) const {
  if (!item) return -1;
  for (INT_PTR i = 0; i < m_arrTreeItems.GetSize(); ++i)
    if (m_arrTreeItems[i] == item) return static_cast<int>(i);
  return -1;
}

int CMediaLib::UpdateSelection() {
  m_nSelIndex = Tree().m_hWnd ? FindTreeItemIndex(Tree().GetSelectedItem()) : -1;
  if (m_nSelIndex >= ItemCount()) m_nSelIndex = -1;
  return m_nSelIndex;
}

CString CMediaLib::GetSelectedPath() {
  if (UpdateSelection() < 0) {
    AfxMessageBox(107);
    return CString();
  }
  const MediaLibItem& item = Item(m_nSelIndex);
  if (item.isFolder) return CString();
  const CString path = PanelText(item.path, sizeof item.path);
  if (path.IsEmpty() || !CFileManager::FileExists(path)) {
    AfxMessageBox(129);
    return CString();
  }
  return path;
}

// ---- Records and tree ----

HTREEITEM CMediaLib::AddFolder(const CString& name) {
  auto record = std::make_shared<MediaLibItem>();
  record->isFolder = 1;
  SetNewId(record.get());
  if (!CopyPanelText(record->name, sizeof record->name, name)) return nullptr;
  const int sel = UpdateSelection();
  HTREEITEM item = nullptr;
  if (sel >= 0 && Item(sel).isFolder) {
    std::memcpy(record->parentId, Item(sel).id, sizeof record->parentId);
    item = Tree().InsertItem(name, kFolderImage, m_arrTreeItems[sel], TVI_FIRST);
    if (!item) return nullptr;
    Items().insert(Items().begin() + sel + 1, record);
    m_arrTreeItems.InsertAt(sel + 1, item);
    ShowFolderOpen(m_arrTreeItems[sel]);
  } else {
    item = Tree().InsertItem(name, kFolderImage, TVI_ROOT, TVI_LAST);
    if (!item) return nullptr;
    Items().push_back(record);
    m_arrTreeItems.Add(item);
  }
  return item;
}

HTREEITEM CMediaLib::AddMediaItem(const CString& path, HTREEITEM folder, const char* parentId, int index) {
  auto record = std::make_shared<MediaLibItem>();
  record->isFolder = 0;
  SetNewId(record.get());
  if (parentId) std::memcpy(record->parentId, parentId, sizeof record->parentId);
  const CString name = CFileManager::GetFileNameFromPath(path);
  // A name or path that does not fit its field is not added.
  if (name.IsEmpty() || !CopyPanelText(record->name, sizeof record->name, name) ||
      !CopyPanelText(record->path, sizeof record->path, path))
    return nullptr;
  index = std::clamp(index, 0, ItemCount());
  HTREEITEM item = Tree().InsertItem(name, kFileImage, folder ? folder : TVI_ROOT, TVI_FIRST);
  if (!item) return nullptr;
  Items().insert(Items().begin() + index, record);
  m_arrTreeItems.InsertAt(index, item);
  if (folder && folder != TVI_ROOT) ShowFolderOpen(folder);
  SaveLibrary();
  return item;
}

void CMediaLib::ShowFolderOpen(HTREEITEM folder) {
  CNewTreeListCtrl& tree = Tree();
  if (!tree.m_hWnd || (tree.GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED)) return;
  tree.ToggleItem(folder);
}

void CMediaLib::AddDefaultFolders() {
  AddFolder(PanelString(104));
  AddFolder(PanelString(105));
  AddFolder(PanelString(106));
}

void CMediaLib::RemoveRecord(int index) {
  if (index < 0 || index >= ItemCount()) return;
  Items().erase(Items().begin() + index);
  m_arrTreeItems.RemoveAt(index);
}

void CMediaLib::ClearLibrary() {
  Items().clear();
  m_arrTreeItems.RemoveAll();
  if (Tree().m_hWnd) Tree().DeleteAllItems();
  m_hSelItem = nullptr;
  m_nSelIndex = -1;
}

BOOL CMediaLib::WriteLibraryFile() {
  if (m_bLibraryUnreadable) return FALSE;
  std::vector<const MediaLibItem*> records;
  for (const auto& item : Items()) records.push_back(item.get());
  return WriteLibraryRecords(m_strLibraryFile, records);
}

BOOL CMediaLib::SaveLibrary() {
  if (m_strLibraryFile.IsEmpty()) return FALSE;
  if (WriteLibraryFile()) return TRUE;
  AfxMessageBox(PanelString(IDS_MEDIALIB_NOT_SAVED) + m_strLibraryFile);
  return FALSE;
}

// Every entry goes under the folder whose stored id its parent id names (the nearest such folder
// before it, so a library imported twice keeps each copy's files with its own folders); an entry
// whose folder is not in the file goes to the top level. Folders get new ids, and the parent ids
// of their entries follow, so the records stay consistent for the next write.
void CMediaLib::ReadLibraryFile() {
  ClearLibrary();
  const std::vector<MediaLibItem> records = ReadLibraryRecords(m_strLibraryFile);
  std::vector<std::pair<CString, int>> folders;  // stored id and record index of every folder read
  for (const MediaLibItem& stored : records) {
    auto record = std::make_shared<MediaLibItem>(stored);
    const CString parentId = PanelText(stored.parentId, sizeof stored.parentId);
    int parent = -1;
    if (!parentId.IsEmpty()) {
      for (auto it = folders.rbegin(); it != folders.rend() && parent < 0; ++it)
        if (it->first == parentId) parent = it->second;
    }
    if (parent >= 0)
      std::memcpy(record->parentId, Item(parent).id, sizeof record->parentId);
    else
      std::memset(record->parentId, 0, sizeof record->parentId);
    if (record->isFolder) {
      SetNewId(record.get());
      std::memset(record->path, 0, sizeof record->path);
    }
    const CString name = PanelText(record->name, sizeof record->name);
    HTREEITEM item = Tree().InsertItem(name, record->isFolder ? kFolderImage : kFileImage,
                                       parent >= 0 ? m_arrTreeItems[parent] : TVI_ROOT, TVI_LAST);
    if (!item) continue;
    Items().push_back(record);
    m_arrTreeItems.Add(item);
    if (record->isFolder) folders.emplace_back(PanelText(stored.id, sizeof stored.id), ItemCount() - 1);
  }
  if (Items().empty()) AddDefaultFolders();
}

BOOL CMediaLib::ExportLibraryFile() {
  char target[MAX_PATH] = {};
  const std::string filter = PanelFilter({"mlb(*.mlb)", "*.mlb"});
  const BOOL ok = CFileManager::ChooseSaveFile(m_hWnd, filter.c_str(), target, MAX_PATH) &&
                  ::CopyFile(m_strLibraryFile, target, FALSE);
  AfxMessageBox(ok ? 110 : 111);
  return ok;
}

// The chosen file's records join the end of the library file. Only whole library records are
// taken from either file, so the library file stays a plain array of records; the joined file is
// written beside the old one and renamed over it.
BOOL CMediaLib::ImportLibraryFile() {
  char chosen[MAX_PATH] = {};
  const std::string filter = PanelFilter({"mlb(*.mlb)", "*.mlb"});
  if (!CFileManager::ChooseOpenFile(m_hWnd, filter.c_str(), chosen, MAX_PATH, FALSE)) return FALSE;
  bool unreadable = false;
  const std::vector<MediaLibItem> added = ReadLibraryRecords(chosen, &unreadable);
  if (unreadable) {
    AfxMessageBox(PanelString(IDS_MEDIALIB_FILE_DAMAGED) + chosen);
    return FALSE;
  }
  std::vector<MediaLibItem> joined = ReadLibraryRecords(m_strLibraryFile, &unreadable);
  if (unreadable || m_bLibraryUnreadable) {
    AfxMessageBox(PanelString(IDS_MEDIALIB_NOT_SAVED) + m_strLibraryFile);
    return FALSE;
  }
  joined.insert(joined.end(), added.begin(), added.end());
  std::vector<const MediaLibItem*> records;
  for (const MediaLibItem& item : joined) records.push_back(&item);
  if (!WriteLibraryRecords(m_strLibraryFile, records)) AfxMessageBox(111);
  ReadLibraryFile();
  return TRUE;
}

// ---- Commands ----

void CMediaLib::OnNewFolder() {
  if (AddFolder(PanelString(109))) SaveLibrary();
}

void CMediaLib::OnImportMedias() {
  const int sel = UpdateSelection();
  if (sel < 0 || !Item(sel).isFolder) {
    AfxMessageBox(107);
    return;
  }
  CStringArray files;
  const std::string filter = ImportFilter();
  if (!CFileManager::ChooseOpenFiles(m_hWnd, filter.c_str(), &files)) return;
  const HTREEITEM folder = m_arrTreeItems[sel];
  char id[32];
  std::memcpy(id, Item(sel).id, sizeof id);
  for (INT_PTR i = 0; i < files.GetSize(); ++i) AddMediaItem(files[i], folder, id, sel + 1);
}

LRESULT CMediaLib::OnAddToMediaLibrary(WPARAM, LPARAM) {
  if (!m_pTransfer || m_pTransfer->kind != 0 || !m_pTransfer->path || !Tree().m_hWnd || !Tree().GetRootItem()) return 0;
  // The file goes into the selected folder, or into the folder of the selected file.
  int folder = UpdateSelection();
  if (folder >= 0 && !Item(folder).isFolder) {
    folder = FindTreeItemIndex(Tree().GetParentItem(m_arrTreeItems[folder]));
    if (folder >= 0 && !Item(folder).isFolder) folder = -1;
  }
  if (folder < 0) {
    AfxMessageBox(107);
    return 0;
  }
  const CString path(m_pTransfer->path);
  delete[] m_pTransfer->path;
  m_pTransfer->path = nullptr;
  m_pTransfer->length = 0;
  char id[32];
  std::memcpy(id, Item(folder).id, sizeof id);
  AddMediaItem(path, m_arrTreeItems[folder], id, folder + 1);
  return 1;
}

void CMediaLib::OnAddToTimeline() {
  const CString path = GetSelectedPath();
  if (path.IsEmpty() || !m_hTimelineWnd) return;
  const WPARAM kind = TimelineKindOfPath(path);
  SetTransferPath(m_pTransfer, 1, path);
  ::SendMessage(m_hTimelineWnd, UM_ADD_MEDIA_TO_TIMELINE, kind, 0);
}

void CMediaLib::OnPreview() {
  const CString path = GetSelectedPath();
  if (path.IsEmpty() || !m_pPreviewDlg) return;
  PanelSeams& seams = GetPanelSeams();
  if (seams.showPreview) seams.showPreview(m_pPreviewDlg, path, m_strAppFolder, m_strTempFolder);
}

void CMediaLib::OnProperties() {
  const CString path = GetSelectedPath();
  if (path.IsEmpty()) return;
  if (CQorEditorApp* app = PanelApp()) app->ShowMediaProperties(path);
}

void CMediaLib::OnExportItem() {
  const CString path = GetSelectedPath();
  if (path.IsEmpty()) return;
  char chosen[MAX_PATH] = {};
  const std::string filter = PanelFilter({"All File(*.*)", "*.*"});
  if (!CFileManager::ChooseSaveFile(m_hWnd, filter.c_str(), chosen, MAX_PATH)) return;
  // The copy keeps the source's extension: it ends the target's name unless it is there already.
  CString target(chosen);
  CString ext = CFileManager::GetFileExtension(CFileManager::GetFileNameFromPath(path));
  ext.MakeLower();
  CString tail = target.Right(ext.GetLength());
  tail.MakeLower();
  if (tail != ext) target += ext;
  if (CFileManager::FileExists(target) && AfxMessageBox(126, MB_YESNO) != IDYES) return;
  ::CopyFile(path, target, FALSE);
}

void CMediaLib::OnRename() {
  if (UpdateSelection() < 0) {
    AfxMessageBox(107);
    return;
  }
  const int sel = m_nSelIndex;
  CRenameDlg dlg(this);
  dlg.m_strOldName = PanelText(Item(sel).name, sizeof Item(sel).name);
  if (dlg.DoModal() != IDOK) return;
  CString name = dlg.m_strNewName;
  name.Trim();
  // A name that does not fit the record keeps the old one.
  if (name.IsEmpty() || name.GetLength() > kPanelPathChars || sel >= ItemCount()) return;
  CopyPanelText(Item(sel).name, sizeof Item(sel).name, name);
  SaveLibrary();
  m_hSelItem = Tree().GetSelectedItem();
  if (m_hSelItem) Tree().SetItemText(m_hSelItem, 0, name);
}

void CMediaLib::OnRemoveFolder() {
  const int sel = UpdateSelection();
  if (sel < 0) {
    AfxMessageBox(107);
    return;
  }
  if (!Item(sel).isFolder) return;
  m_hSelItem = m_arrTreeItems[sel];
  if (Tree().GetChildItem(m_hSelItem)) {
    AfxMessageBox(179);
    return;
  }
  RemoveRecord(sel);
  Tree().DeleteItem(m_hSelItem);
  m_hSelItem = nullptr;
  m_nSelIndex = -1;
  SaveLibrary();
}

void CMediaLib::OnRemoveItem() {
  const int sel = UpdateSelection();
  if (sel < 0) {
    AfxMessageBox(107);
    return;
  }
  m_hSelItem = m_arrTreeItems[sel];
  if (Item(sel).isFolder) {
    if (AfxMessageBox(112, MB_YESNO) != IDYES) return;
    // The folder and everything below it, each with its record and handle.
    std::vector<HTREEITEM> pending{m_hSelItem};
    while (!pending.empty()) {
      const HTREEITEM item = pending.back();
      pending.pop_back();
      for (HTREEITEM child = Tree().GetChildItem(item); child; child = Tree().GetNextSiblingItem(child))
        pending.push_back(child);
      RemoveRecord(FindTreeItemIndex(item));
    }
  } else {
    RemoveRecord(sel);
  }
  Tree().DeleteItem(m_hSelItem);
  m_hSelItem = nullptr;
  m_nSelIndex = -1;
  SaveLibrary();
}

void CMediaLib::OnExportMediaLibrary() { ExportLibraryFile(); }

void CMediaLib::OnImportCompressedMediaLibrary() { ImportLibraryFile(); }

BOOL CMediaLib::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_LIB_IMPORT_MEDIAS: OnImportMedias(); break;
    case ID_LIB_NEW_FOLDER: OnNewFolder(); break;
    case ID_LIB_EXPORT_LIBRARY: OnExportMediaLibrary(); break;
    case ID_LIB_IMPORT_LIBRARY: OnImportCompressedMediaLibrary(); break;
    case ID_LIB_REMOVE_FOLDER: OnRemoveFolder(); break;
    case ID_LIB_RENAME:
    case ID_LIB_RENAME_FOLDER: OnRename(); break;
    case ID_LIB_ADD_TO_TIMELINE: OnAddToTimeline(); break;
    case ID_LIB_PREVIEW: OnPreview(); break;
    case ID_LIB_REMOVE_ITEM: OnRemoveItem(); break;
    case ID_LIB_EXPORT_ITEM: OnExportItem(); break;
    case ID_LIB_PROPERTIES: OnProperties(); break;
    default: break;  // "Get online media ..." and "Add to ..." do nothing
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- Popup menus ----

void CMediaLib::TrackMenu(CSkinMenu& menu, UINT menuId, BOOL grayForFolder, int x, int y) {
  const int sel = UpdateSelection();
  menu.InstallHook(AfxGetInstanceHandle(), TRUE);
  if (menu.LoadMenu(menuId)) {
    if (HMENU popup = ::GetSubMenu(menu.GetSafeHmenu(), 0)) {
      if (sel >= 0) {
        const BOOL gray = Item(sel).isFolder ? grayForFolder : !grayForFolder;
        const int count = ::GetMenuItemCount(popup);
        for (int i = 0; i < count; ++i) ::EnableMenuItem(popup, i, MF_BYPOSITION | (gray ? MF_GRAYED : MF_ENABLED));
      }
      menu.ConvertToOwnerDraw(menu.GetSafeHmenu(), FALSE);
      ::TrackPopupMenu(popup, 0, x, y, 0, m_hWnd, nullptr);
    }
    // The item records go with the menu.
    CSkinMenu::FreeItemRecords(menu.GetSafeHmenu());
    menu.DestroyMenu();
  }
  menu.RemoveHook();
}

void CMediaLib::ShowItemMenu(int x, int y) { TrackMenu(m_skinMenuItem, IDR_MEDIALIB_ITEM_MENU, TRUE, x, y); }

void CMediaLib::ShowLibraryMenu(int x, int y) { TrackMenu(m_skinMenuLibrary, IDR_MEDIALIB_MENU, FALSE, x, y); }

BOOL CMediaLib::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_RBUTTONUP && pMsg->hwnd &&
      (pMsg->hwnd == Tree().m_hWnd || pMsg->hwnd == m_treeFrame.m_hWnd)) {
    POINT at{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
    ::ClientToScreen(pMsg->hwnd, &at);
    if (Tree().GetSelectedItem())
      ShowItemMenu(at.x, at.y);
    else
      ShowLibraryMenu(at.x, at.y);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CMediaLib::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  if (nIDCtl == 0 && lpDIS && lpDIS->CtlType == ODT_MENU && lpDIS->itemData != 0) m_skinMenuItem.DrawItem(lpDIS);
  CDialog::OnDrawItem(nIDCtl, lpDIS);
}

void CMediaLib::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
  if (nIDCtl == 0 && lpMIS && lpMIS->CtlType == ODT_MENU) m_skinMenuItem.MeasureItem(lpMIS);
  CDialog::OnMeasureItem(nIDCtl, lpMIS);
}

// ---- Layout, drawing and the menu buttons ----

void CMediaLib::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  Layout();
}

void CMediaLib::Layout() {
  CRect C;
  GetClientRect(&C);
  m_rcLibraryButton = CRect(C.left, C.top, C.left + m_nMenuButtonWidth, C.top + m_nMenuButtonHeight);
  m_rcMenuButton = m_rcLibraryButton;
  m_rcMenuButton.OffsetRect(m_nMenuButtonWidth / 2 + m_nMenuButtonWidth, 0);
  if (!m_treeFrame.m_hWnd) return;
  CRect frame;
  m_treeFrame.GetWindowRect(&frame);
  ScreenToClient(&frame);
  m_treeFrame.MoveWindow(frame.left, m_rcLibraryButton.bottom + 10, C.right - 30, C.bottom - 40, TRUE);
}

void CMediaLib::OnPaint() {
  CPaintDC dc(this);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  CQorEditorApp* app = PanelApp();
  if (app) app->FillPanelBackground(this, &dc);
  Gdiplus::Image* library = m_rcLibraryButton.PtInRect(cursor) ? m_pLibraryButtonHotImage : m_pLibraryButtonImage;
  if (library) {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    g.DrawImage(library, m_rcLibraryButton.left, m_rcLibraryButton.top, m_rcLibraryButton.Width(),
                m_rcLibraryButton.Height());
  }
  if (app) {
    if (m_rcMenuButton.PtInRect(cursor))
      app->DrawMenuButtonHot(&dc, m_rcMenuButton);
    else
      app->DrawMenuButton(&dc, m_rcMenuButton);
  }
}

void CMediaLib::OnMouseMove(UINT nFlags, CPoint point) {
  PanelHoverMove(this, {{m_rcMenuButton, PanelString(188)}, {m_rcLibraryButton, PanelString(187)}}, &m_ptMouse, point,
                 &m_nHoverTimer, TIMER_MEDIALIB_HOVER);
  CDialog::OnMouseMove(nFlags, point);
}

void CMediaLib::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_MEDIALIB_HOVER)
    PanelHoverTick(this, {m_rcMenuButton, m_rcLibraryButton}, &m_ptMouse, &m_nHoverTimer);
  CDialog::OnTimer(nIDEvent);
}

void CMediaLib::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_rcLibraryButton.PtInRect(point)) {
    HidePanelTip();
    CPoint at(m_rcLibraryButton.right, m_rcLibraryButton.bottom);
    ClientToScreen(&at);
    ShowLibraryMenu(at.x, at.y);
  } else if (m_rcMenuButton.PtInRect(point)) {
    HidePanelTip();
    CPoint at(m_rcMenuButton.right, m_rcMenuButton.bottom);
    ClientToScreen(&at);
    ShowItemMenu(at.x, at.y);
  }
  CDialog::OnLButtonDown(nFlags, point);
}
