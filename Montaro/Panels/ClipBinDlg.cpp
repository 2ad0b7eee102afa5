#include "Montaro/Panels/ClipBinDlg.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Montaro/Panels/ClipBinPictures.h"
#include "Montaro/Panels/PanelApp.h"
#include "Montaro/Panels/PanelSeams.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CClipBinDlg, CDialog)
ON_WM_SIZE()
ON_NOTIFY(NM_RCLICK, IDC_CLIPBIN_LIST, OnListRClick)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_TIMER()
ON_MESSAGE(UM_CLIPBIN_ITEMS_READY, OnItemsReady)
END_MESSAGE_MAP()

namespace {

constexpr UINT kHeaderPictures[4] = {336, 338, 335, 344};
constexpr UINT kAudioPicture = 322;

// The file dialog's filter list: the video, sound and picture types the libraries read.
std::string ImportFilter() {
  const std::string media = std::string(kVideoFilePatterns) + ";" + kSoundFilePatterns + ";" + kPictureFilePatterns;
  return PanelFilter({"All Video Files", kVideoFilePatterns, "All Audio Files", kSoundFilePatterns, "All Image Files",
                      kPictureFilePatterns, "All Media Files", media.c_str(), "\t\tAll Files", "*.*"});
}

}  // namespace

CClipBinDlg::CClipBinDlg(CWnd* pParent) : CDialog(IDD_CLIPBIN, pParent) { m_arrLabelLists.Add(&m_arrNames); }

CClipBinDlg::~CClipBinDlg() {
  if (m_loader.joinable()) m_loader.join();
  for (auto& item : m_made) ReleaseThumb(item->picture);
  m_made.clear();
  for (INT_PTR i = 0; i < m_arrThumbs.GetSize(); ++i) ReleaseThumb(static_cast<Gdiplus::Image*>(m_arrThumbs[i]));
  delete m_pAudioIcon;
  for (Gdiplus::Bitmap* image : m_pButtonImages) delete image;
}

void CClipBinDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CLIPBIN_WEBCAPTURE, m_btnWebCapture);
  DDX_Control(pDX, IDC_CLIPBIN_RECORDVOICE, m_btnRecordVoice);
  DDX_Control(pDX, IDC_CLIPBIN_RECORDSCREEN, m_btnRecordScreen);
  DDX_Control(pDX, IDC_CLIPBIN_LIST, m_listItems);
}

void CClipBinDlg::ReleaseThumb(Gdiplus::Image* picture) {
  if (picture && picture != m_pAudioIcon) delete picture;
}

Gdiplus::Bitmap* CClipBinDlg::AudioIcon() {
  if (!m_pAudioIcon) CGdiplusDrawing::LoadImageFromResource(kAudioPicture, "png", &m_pAudioIcon);
  return m_pAudioIcon;
}

BOOL CClipBinDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_listItems.InitSkinScrollBars();
  m_listItems.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_listItems.InsertColumn(0, PanelString(102), LVCFMT_LEFT, 350);
  m_listItems.InsertColumn(1, PanelString(103), LVCFMT_LEFT, 200);
  m_menuItem.LoadMenu(IDR_CLIPBIN_MENU);
  m_grid.m_nRows = 3;
  m_grid.m_nCols = 3;
  // Taken here, on the window's thread, for every item the bin makes from now on (the loader's
  // too, which starts after).
  m_szPictureBound = ClipBinPictureBound(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                         m_grid.m_nCols, m_grid.m_nRows);

  // Records of an item file that already exists come back with their stored ids, captions and
  // pictures, like the items of an opened project.
  RestoreItemFile(true);

  m_grid.m_nSpacing = 1;
  m_grid.m_nLabelMode = 0;
  if (CQorEditorApp* app = PanelApp()) {
    m_grid.m_clrBackTop = app->m_clrClipListLight;
    m_grid.m_clrBackBottom = app->m_clrClipListDark;
  }
  m_grid.m_clrCell = Gdiplus::Color(255, 64, 64, 64);
  m_grid.m_pImages = &m_arrThumbs;
  m_grid.m_bKeepPictureShape = TRUE;
  m_grid.m_pLabels = &m_arrLabelLists;
  m_grid.m_pCallbackData = this;
  m_grid.m_pfnDblClick = GridDblClick;
  m_grid.m_pfnRightClick = GridRightClick;
  m_grid.Create(IDD_SELECTDLG, this);
  m_grid.m_nItemCount = static_cast<int>(m_arrPaths.GetSize());
  if (!m_bListView) {
    m_grid.ShowWindow(SW_SHOW);
    m_listItems.HideAll();
    m_listItems.EnableAll(FALSE);
  }
  for (int k = 0; k < 4; ++k) CGdiplusDrawing::LoadImageFromResource(kHeaderPictures[k], "png", &m_pButtonImages[k]);
  m_arrTips.RemoveAll();
  CEncryptAppDataManager::ReadLines(m_strAppFolder + "/Datas/Tips/clptips.dat", "\r\n", &m_arrTips);
  Layout();
  return TRUE;
}

// ---- Items ----

namespace {

// Whether the media layer reads the file as what its kind says: a video or an image gives its
// picture, a sound file has a sound stream whose format could be read (asked of a sound file only
// where the libraries could not look into it: one they looked into holds a sound they decode).
bool IsReadable(int kind, const CString& path, Gdiplus::Image* picture) {
  if (kind != kMediaAudio)
    return picture && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0 && picture->GetHeight() > 0;
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  GetAudioInfo(path, &clip, &audio);
  for (INT_PTR i = 0; i < audio.GetSize(); ++i)
    if (audio[i].sampleRate > 0 && audio[i].channels > 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<CClipBinDlg::MadeItem> CClipBinDlg::MakeItem(const CString& path) {
  auto item = std::make_unique<MadeItem>();
  // A path that does not fit the record's field is not added.
  if (!CopyPanelText(item->record.path, sizeof item->record.path, path)) return nullptr;
  const CString id = NewPanelItemId();
  std::memcpy(item->record.id, static_cast<const char*>(id), std::min<size_t>(sizeof item->record.id, id.GetLength()));
  item->path = path;
  item->caption = CFileManager::GetFileNameFromPath(path);
  // The file is looked into once, and what the look learnt is kept: the item's kind, and for a
  // sound file that it is readable (its sound can be decoded). A video or a picture is readable
  // when its picture is made.
  int look = kFileNotLooked;
  const int held = GetFileMediaKind(path, &look);
  item->kind = held != kFileHoldsNothing ? held : CQorProjManager::GetMediaKindByExtension(path);
  // Nothing else opens a pipe or a device, a file the libraries looked into and found nothing in
  // that they can decode (a video whose pictures cannot be), or a video or a sound file they cannot
  // open; a picture they cannot open may still be read by the picture codecs.
  if (held == kFileHoldsNothing &&
      (look == kFileOpened || look == kFileNotRegular || (look == kFileNotOpened && item->kind != kMediaImage)))
    return item;
  // The picture is kept no larger than a cell draws it.
  if (item->kind == kMediaVideo)
    item->picture = ClipBinVideoPicture(path);
  else if (item->kind == kMediaImage)
    item->picture = ClipBinStillPicture(path, m_szPictureBound);
  item->readable = held == kFileHoldsSound || IsReadable(item->kind, path, item->picture);
  return item;
}

void CClipBinDlg::JoinItem(std::unique_ptr<MadeItem> item, bool missing) {
  if (missing) item->caption += PanelString(IDS_CLIPBIN_MISSING_MARK);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_arrPaths.Add(item->path);
  }
  if (m_listItems.GetSafeHwnd()) {
    const int row = m_listItems.InsertItem(m_listItems.GetItemCount(), item->caption);
    m_listItems.SetItemText(row, 1,
                            PanelString(item->kind == kMediaAudio   ? 105
                                        : item->kind == kMediaImage ? 106
                                                                    : 104));
  }
  if (m_pProjManager) m_pProjManager->clipBinItems.push_back(std::make_shared<ClipBinItem>(item->record));
  m_arrNames.Add(item->caption);
  m_arrThumbs.Add(missing ? nullptr : item->kind == kMediaAudio ? AudioIcon() : item->picture);
  m_missing.push_back(missing);
  m_kinds.push_back(item->kind);
  if (!missing) item->picture = nullptr;
  ++m_grid.m_nItemCount;
  if (!m_bListView && m_grid.GetSafeHwnd()) m_grid.InvalidateGrid();
}

BOOL CClipBinDlg::AddMediaFile(const CString& path) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (INT_PTR i = 0; i < m_arrPaths.GetSize(); ++i)
      if (m_arrPaths[i] == path) return FALSE;
  }
  std::unique_ptr<MadeItem> item = MakeItem(path);
  if (!item || !item->readable) return FALSE;
  JoinItem(std::move(item));
  return TRUE;
}

void CClipBinDlg::LoaderRun(CStringArray queue, LPARAM run) {
  const INT_PTR n = queue.GetSize();
  for (INT_PTR i = 0; i < n; ++i) {
    const CString path = queue[i];
    // A file of a few bytes at most (an empty one, or one that has gone) holds no media, and a pipe
    // or a device is no file to read (a read there can wait for ever): the user is told of them
    // with the files that cannot be read.
    if (!IsRegularFile(path) || CFileManager::GetFileLength(path) <= 3) {
      std::lock_guard<std::mutex> lock(m_lock);
      m_unreadable.Add(path);
      continue;
    }
    bool known = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      for (INT_PTR j = 0; j < m_arrPaths.GetSize() && !known; ++j) known = m_arrPaths[j] == path;
      for (size_t j = 0; j < m_made.size() && !known; ++j) known = m_made[j]->path == path;
    }
    if (!known) {
      if (std::unique_ptr<MadeItem> item = MakeItem(path)) {
        // A file the media layer cannot read is not added (it would be a blank cell); the user is
        // told when the run ends.
        const bool readable = item->readable;
        std::lock_guard<std::mutex> lock(m_lock);
        if (readable)
          m_made.push_back(std::move(item));
        else
          m_unreadable.Add(path);
      }
      ::PostMessage(m_hWnd, UM_CLIPBIN_ITEMS_READY, 0, run);
    }
    g_progressPercent = static_cast<int>((i * 90 + 90) / n);
  }
  ::PostMessage(m_hWnd, UM_CLIPBIN_ITEMS_READY, 1, run);
}

void CClipBinDlg::JoinMadeItems() {
  std::vector<std::unique_ptr<MadeItem>> made;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    made.swap(m_made);
  }
  for (auto& item : made) JoinItem(std::move(item));
}

LRESULT CClipBinDlg::OnItemsReady(WPARAM wParam, LPARAM lParam) {
  JoinMadeItems();
  // The end of a run that was already waited for (its message still queued) is not the end of a
  // later one.
  if (wParam == 1 && m_bRunPending && lParam == m_nRun) {
    // The run has ended: the progress window may close (before any message, which it would keep
    // from the mouse), and the item file holds every record.
    m_bRunPending = false;
    g_progressPercent = 100;
    SaveItemFile();
    CStringArray unreadable;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      unreadable.Copy(m_unreadable);
      m_unreadable.RemoveAll();
    }
    if (unreadable.GetSize() > 0) {
      CString text = PanelString(IDS_CLIPBIN_CANNOT_READ);
      for (INT_PTR i = 0; i < unreadable.GetSize(); ++i) {
        if (i > 0) text += ", ";
        text += unreadable[i];
      }
      AfxMessageBox(text);
    }
  }
  return 0;
}

void CClipBinDlg::StartLoader() {
  WaitForLoader();
  CStringArray queue;
  queue.Copy(m_arrQueue);
  m_bRunPending = true;
  ++m_nRun;
  m_loader = std::thread(&CClipBinDlg::LoaderRun, this, std::move(queue), m_nRun);
}

void CClipBinDlg::WaitForLoader() {
  if (!m_loader.joinable()) return;
  m_loader.join();
  OnItemsReady(1, m_nRun);
}

void CClipBinDlg::SetItemFile(const CString& path) {
  if (path == m_strItemFile) return;
  WaitForLoader();
  m_strItemFile = path;
  m_bItemFileUnreadable = false;  // until the new file is read
}

BOOL CClipBinDlg::WriteItemFile() {
  if (m_strItemFile.IsEmpty() || m_bItemFileUnreadable) return FALSE;
  std::vector<uint8_t> bytes;
  if (m_pProjManager) {
    bytes.resize(m_pProjManager->clipBinItems.size() * ClipBinItem::kSize);
    size_t off = 0;
    for (const auto& item : m_pProjManager->clipBinItems) {
      EncodeClipBinItem(*item, bytes.data() + off);
      off += ClipBinItem::kSize;
    }
  }
  return ReplaceFileContents(m_strItemFile, bytes.data(), bytes.size());
}

BOOL CClipBinDlg::SaveItemFile() {
  if (m_strItemFile.IsEmpty()) return FALSE;
  if (WriteItemFile()) return TRUE;
  AfxMessageBox(PanelString(IDS_CLIPBIN_NOT_SAVED) + m_strItemFile);
  return FALSE;
}

void CClipBinDlg::ClearItems() {
  WaitForLoader();
  if (m_pProjManager) m_pProjManager->clipBinItems.clear();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_arrPaths.RemoveAll();
  }
  m_arrNames.RemoveAll();
  for (INT_PTR i = 0; i < m_arrThumbs.GetSize(); ++i) ReleaseThumb(static_cast<Gdiplus::Image*>(m_arrThumbs[i]));
  m_arrThumbs.RemoveAll();
  m_missing.clear();
  m_kinds.clear();
  if (m_listItems.GetSafeHwnd()) m_listItems.DeleteAllItems();
  m_grid.m_nItemCount = 0;
  m_grid.m_nSelected = -1;
}

CStringArray CClipBinDlg::RestoreItemFile(bool keepIds) {
  CStringArray missing;
  m_bItemFileUnreadable = false;
  int size = 0;
  BYTE* data = nullptr;
  if (CFileDataManager::ReadWholeFileWithin(m_strItemFile, kMaxItemFileBytes, &size, &data) < 0) {
    // An item file too long for any bin (or one that cannot be read) is damaged: nothing of it is
    // taken, and nothing is written over it.
    m_bItemFileUnreadable = true;
    return missing;
  }
  for (int off = 0; data && off + static_cast<int>(ClipBinItem::kSize) <= size; off += ClipBinItem::kSize) {
    const ClipBinItem stored = DecodeClipBinItem(data + off);
    const CString path = PanelText(stored.path, sizeof stored.path);
    if (path.IsEmpty()) continue;
    bool known = false;
    for (INT_PTR i = 0; i < m_arrPaths.GetSize() && !known; ++i) known = m_arrPaths[i] == path;
    if (known) continue;
    std::unique_ptr<MadeItem> item = MakeItem(path);
    if (!item) continue;
    if (keepIds) std::memcpy(item->record.id, stored.id, sizeof stored.id);
    // A file that cannot be read now (a drive not mounted, a folder moved) stays in the bin as a
    // missing item, so that the item file keeps it for when it can be read again.
    const bool readable = item->readable;
    if (!readable) missing.Add(path);
    JoinItem(std::move(item), !readable);
  }
  delete[] data;
  return missing;
}

void CClipBinDlg::LoadItemList() {
  ClearItems();
  const CStringArray missing = RestoreItemFile(false);
  if (m_grid.GetSafeHwnd()) m_grid.InvalidateGrid();
  if (m_bItemFileUnreadable) {
    AfxMessageBox(PanelString(IDS_CLIPBIN_ITEM_FILE_DAMAGED) + m_strItemFile);
  } else if (missing.GetSize() > 0) {
    CString text = PanelString(IDS_CLIPBIN_MISSING);
    for (INT_PTR i = 0; i < missing.GetSize(); ++i) {
      if (i > 0) text += ", ";
      text += missing[i];
    }
    AfxMessageBox(text);
  }
}

bool CClipBinDlg::IsMissing(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_missing.size() && m_missing[static_cast<size_t>(index)];
}

void CClipBinDlg::LoadSamples() {
  m_arrQueue.RemoveAll();
  const CString folder = m_strAppFolder + "/datas/samples";
  CStringArray names;
  CFileManager::ListFiles(folder, "*.*", &names);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) m_arrQueue.Add(folder + "/" + names[i]);
  StartLoader();
}

// ---- Commands ----

int CClipBinDlg::GetSelectedIndex() {
  if (!m_bListView) return m_grid.m_nSelected;
  return m_listItems.GetNextItem(-1, LVNI_SELECTED);
}

int CClipBinDlg::CheckedSelection() {
  const int index = GetSelectedIndex();
  if (index < 0) {
    AfxMessageBox(107);
    return -1;
  }
  if (index >= m_arrPaths.GetSize()) return -1;
  return index;
}

int CClipBinDlg::CheckedReadableSelection() {
  const int index = CheckedSelection();
  if (index >= 0 && IsMissing(index)) {
    AfxMessageBox(PanelString(IDS_CLIPBIN_MISSING_FILE) + m_arrPaths[index]);
    return -1;
  }
  return index;
}

void CClipBinDlg::OnImportMedia() {
  m_arrQueue.RemoveAll();
  const std::string filter = ImportFilter();
  if (!CFileManager::ChooseOpenFiles(m_hWnd, filter.c_str(), &m_arrQueue) || m_arrQueue.GetSize() == 0) return;
  if (CQorEditorApp* app = PanelApp()) {
    app->m_dlgProgress.m_strStatus = "Loading ...";
    app->ShowProgressDlg(TRUE, TRUE, TRUE);
  }
  StartLoader();
}

void CClipBinDlg::OnRecordVoice() {
  const CString name = CTime::GetCurrentTime().Format("%Y%m%d_%H%M%S");
  const CString path = m_strTempFolder + "/" + name + ".mp3";
  PanelSeams& seams = GetPanelSeams();
  const int result = seams.recordVoice ? seams.recordVoice(path) : IDCANCEL;
  if (result == IDOK) {
    m_arrQueue.RemoveAll();
    m_arrQueue.Add(path);
    StartLoader();
  } else if (CFileManager::FileExists(path)) {
    ::DeleteFile(path);
  }
}

void CClipBinDlg::OnRecordCamera() {
  PanelSeams& seams = GetPanelSeams();
  CString recorded;
  if (!seams.recordCamera || seams.recordCamera(&recorded) != IDOK) return;
  m_arrQueue.RemoveAll();
  m_arrQueue.Add(recorded);
  if (CQorEditorApp* app = PanelApp()) {
    app->m_dlgProgress.m_strStatus = "Loading ...";
    app->ShowProgressDlg(TRUE, TRUE, TRUE);
  }
  StartLoader();
}

void CClipBinDlg::DeleteSelectedItem() {
  const int index = CheckedSelection();
  if (index < 0) return;
  if (m_pProjManager && index < static_cast<int>(m_pProjManager->clipBinItems.size()))
    m_pProjManager->clipBinItems.erase(m_pProjManager->clipBinItems.begin() + index);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_arrPaths.RemoveAt(index);
  }
  m_arrNames.RemoveAt(index);
  if (m_listItems.GetSafeHwnd()) m_listItems.DeleteItem(index);
  ReleaseThumb(static_cast<Gdiplus::Image*>(m_arrThumbs[index]));
  m_arrThumbs.RemoveAt(index);
  if (static_cast<size_t>(index) < m_missing.size()) m_missing.erase(m_missing.begin() + index);
  if (static_cast<size_t>(index) < m_kinds.size()) m_kinds.erase(m_kinds.begin() + index);
  m_grid.m_nSelected = -1;
  m_grid.m_nItemCount = m_grid.m_nItemCount > 0 ? m_grid.m_nItemCount - 1 : 0;
  if (m_grid.GetSafeHwnd()) m_grid.InvalidateGrid();
  // Written once the bin shows the removal, so that a message that it could not be written comes
  // over the bin as it now stands.
  SaveItemFile();
}

void CClipBinDlg::OnAddToTimeline() {
  const int index = CheckedReadableSelection();
  if (index < 0) return;
  const CString path = m_arrPaths[index];
  // The kind the item was taken in as: the file is not looked into again.
  const bool sound = static_cast<size_t>(index) < m_kinds.size() ? m_kinds[static_cast<size_t>(index)] == kMediaAudio
                                                                 : TimelineKindOfPath(path) == 3;
  const WPARAM kind = sound ? 3 : 2;
  if (!m_hTimelineWnd) return;
  SetTransferPath(m_pTransfer, 1, path);
  ::SendMessage(m_hTimelineWnd, UM_ADD_MEDIA_TO_TIMELINE, kind, 0);
}

void CClipBinDlg::OnAddToMediaLibrary() {
  const int index = CheckedReadableSelection();
  if (index < 0) return;
  SetTransferPath(m_pTransfer, 0, m_arrPaths[index]);
  if (m_pProjManager) m_pProjManager->NotifyAddToMediaLibrary();
}

void CClipBinDlg::OnPreview() {
  const int index = CheckedReadableSelection();
  if (index < 0 || !m_pPreviewDlg) return;
  PanelSeams& seams = GetPanelSeams();
  if (seams.showPreview) seams.showPreview(m_pPreviewDlg, m_arrPaths[index], m_strAppFolder, m_strTempFolder);
}

void CClipBinDlg::OnProperties() {
  const int index = CheckedReadableSelection();
  if (index < 0) return;
  if (CQorEditorApp* app = PanelApp()) app->ShowMediaProperties(m_arrPaths[index]);
}

BOOL CClipBinDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_CLIP_IMPORT: OnImportMedia(); break;
    case ID_CLIP_RECORD_AUDIO:
    case IDC_CLIPBIN_RECORDVOICE: OnRecordVoice(); break;
    case ID_CLIP_WEB_CAP:
    case IDC_CLIPBIN_WEBCAPTURE: OnRecordCamera(); break;
    case ID_CLIP_ADD_TO_TIMELINE: OnAddToTimeline(); break;
    case ID_CLIP_PREVIEW: OnPreview(); break;
    case ID_CLIP_REMOVE: DeleteSelectedItem(); break;
    case ID_CLIP_ADD_TO_LIBRARY: OnAddToMediaLibrary(); break;
    case ID_CLIP_PROPERTIES: OnProperties(); break;
    default: break;  // "Record screen" does nothing
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- Layout and drawing ----

void CClipBinDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  Layout();
}

void CClipBinDlg::Layout() {
  if (!m_listItems.GetSafeHwnd()) return;
  CRect C;
  GetClientRect(&C);
  m_rcMenuArea = CRect(C.left, C.top, C.left + 24, C.top + 24);
  m_rcMenuButton = CRect(m_rcMenuArea.left + 2, m_rcMenuArea.top, m_rcMenuArea.left + 2 + 24, m_rcMenuArea.bottom);
  int left = m_rcMenuArea.right + 32;
  for (int k = 0; k < m_nHeaderButtons; ++k) {
    m_rcHeaderButtons[k] = CRect(left, 2, left + 32, 34);
    left += 32 + 20;
  }
  m_rcContent = C;
  m_rcContent.top = m_rcMenuButton.bottom + 10;
  m_rcContent.left += 20;
  m_rcContent.right -= 20;
  m_rcContent.bottom -= 20;
  m_listItems.MoveWindow(&m_rcContent, TRUE);
  m_listItems.PositionScrollBars(FALSE);
  if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(&m_rcContent, TRUE);
}

bool CClipBinDlg::HotButton(int k, CPoint p) const { return m_rcHeaderButtons[k].PtInRect(p) != FALSE; }

void CClipBinDlg::OnPaint() {
  CPaintDC dc(this);
  CQorEditorApp* app = PanelApp();
  if (app) {
    app->FillPanelBackground(this, &dc);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    if (m_rcMenuButton.PtInRect(cursor))
      app->DrawMenuButtonHot(&dc, m_rcMenuButton);
    else
      app->DrawMenuButton(&dc, m_rcMenuButton);
  }
  for (int k = 0; k < m_nHeaderButtons && k < 4; ++k) {
    const CRect& b = m_rcHeaderButtons[k];
    HRGN round = ::CreateRoundRectRgn(b.left, b.top + 1, b.right, b.bottom, 6, 6);
    ::SelectClipRgn(dc.GetSafeHdc(), round);
    {
      Gdiplus::Graphics g(dc.GetSafeHdc());
      if (HotButton(k, m_ptMouse)) {
        Gdiplus::LinearGradientBrush brush(Gdiplus::Point(b.left, b.top), Gdiplus::Point(b.left, b.bottom),
                                           Gdiplus::Color(255, 120, 120, 120), Gdiplus::Color(255, 200, 200, 200));
        g.FillRectangle(&brush, b.left, b.top, b.Width(), b.Height());
      }
      if (m_pButtonImages[k]) g.DrawImage(m_pButtonImages[k], b.left + 4, b.top + 4, b.Width() - 8, b.Height() - 8);
    }
    ::SelectClipRgn(dc.GetSafeHdc(), nullptr);
    ::DeleteObject(round);
  }
}

void CClipBinDlg::OnMouseMove(UINT nFlags, CPoint point) {
  std::vector<PanelHoverButton> buttons{{m_rcMenuButton, PanelString(186)}};
  for (int k = 0; k < m_nHeaderButtons && k < 4; ++k)
    buttons.push_back({m_rcHeaderButtons[k], k < m_arrTips.GetSize() ? m_arrTips[k] : CString()});
  PanelHoverMove(this, buttons, &m_ptMouse, point, &m_nHoverTimer, TIMER_PANEL_HOVER);
  CDialog::OnMouseMove(nFlags, point);
}

void CClipBinDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_PANEL_HOVER) {
    std::vector<CRect> buttons{m_rcMenuButton};
    for (int k = 0; k < m_nHeaderButtons && k < 4; ++k) buttons.push_back(m_rcHeaderButtons[k]);
    PanelHoverTick(this, buttons, &m_ptMouse, &m_nHoverTimer);
  }
  CDialog::OnTimer(nIDEvent);
}

void CClipBinDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_rcMenuButton.PtInRect(point)) {
    HidePanelTip();
    CPoint at(m_rcMenuButton.right, m_rcMenuButton.bottom);
    ClientToScreen(&at);
    if (CQorEditorApp* app = PanelApp()) app->TrackSkinPopupMenu(at.x, at.y, IDR_CLIPBIN_MENU, this);
  }
  CDialog::OnLButtonDown(nFlags, point);
}

void CClipBinDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  for (int k = 0; k < m_nHeaderButtons && k < 4; ++k) {
    if (!HotButton(k, point)) continue;
    HidePanelTip();
    switch (k) {
      case 0: OnImportMedia(); break;
      case 1: OnAddToTimeline(); break;
      case 2: OnPreview(); break;
      default: DeleteSelectedItem(); break;
    }
    break;
  }
  CDialog::OnLButtonUp(nFlags, point);
}

void CClipBinDlg::GridDblClick(void* data) { static_cast<CClipBinDlg*>(data)->OnAddToTimeline(); }

void CClipBinDlg::GridRightClick(void* data) {
  auto* bin = static_cast<CClipBinDlg*>(data);
  CPoint at = bin->m_grid.m_ptClick;
  bin->m_grid.ClientToScreen(&at);
  if (CQorEditorApp* app = PanelApp()) app->TrackSkinPopupMenu(at.x, at.y, IDR_CLIPBIN_MENU, bin);
}

void CClipBinDlg::OnListRClick(NMHDR*, LRESULT* pResult) {
  if (m_listItems.GetNextItem(-1, LVNI_SELECTED) >= 0) {
    CPoint at;
    ::GetCursorPos(&at);
    if (CMenu* sub = m_menuItem.GetSubMenu(0)) sub->TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
  }
  *pResult = 0;
}

void CClipBinDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  if (CQorEditorApp* app = PanelApp()) app->DrawSkinMenuItem(nIDCtl, lpDIS);
  CDialog::OnDrawItem(nIDCtl, lpDIS);
}

void CClipBinDlg::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
  if (CQorEditorApp* app = PanelApp()) app->MeasureSkinMenuItem(nIDCtl, lpMIS);
  CDialog::OnMeasureItem(nIDCtl, lpMIS);
}
