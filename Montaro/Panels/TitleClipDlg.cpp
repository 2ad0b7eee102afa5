/*
 * Manages a list of title clips, each stored as a caption file of its own that holds a single
 * record. New and Edit both open a CTitleClip_Edit dialog and pass it to SaveClip, which turns the
 * editor's fields into a CaptionRecord and writes it; Edit first does the reverse and fills the
 * editor from the file. The list row's text is the only link to the file, so ClipFilePath must
 * turn a name into the same path for saving, loading and deleting. Rows are added or renamed only
 * after the save has succeeded.
 */
#include "Montaro/Panels/TitleClipDlg.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Panels/PanelApp.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(CTitleClipDlg, CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
ON_NOTIFY(NM_CLICK, IDC_TITLECLIP_LIST, OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_TITLECLIP_LIST, OnDblClickList)
ON_BN_CLICKED(IDC_TITLECLIP_EDITCLIP, OnEditClip)
ON_BN_CLICKED(IDC_TITLECLIP_DEL, OnDelClip)
ON_BN_CLICKED(IDC_TITLECLIP_NEW, OnNewClip)
ON_BN_CLICKED(IDC_TITLECLIP_PREVIEW, OnPreview)
END_MESSAGE_MAP()

namespace titleclip {

// The back picture's path sits in the caption record's bytes 212-339 (127 characters and a
// terminator), which only captions drawn on the timeline use.
CString BackImage(const CaptionRecord& c) {
  CString s;
  // The length is bounded by the field's size, so bytes without a terminator are not read past the
  // end.
  s.Append(reinterpret_cast<const char*>(c.style212),
           static_cast<int>(strnlen(reinterpret_cast<const char*>(c.style212), sizeof c.style212)));
  return s;
}

void SetBackImage(CaptionRecord& c, const CString& path) {
  // Clearing the whole field first, then copying at most one byte less than its size, keeps the
  // last byte zero; a longer path is cut.
  std::memset(c.style212, 0, sizeof c.style212);
  std::strncpy(reinterpret_cast<char*>(c.style212), path.GetString(), sizeof c.style212 - 1);
}

}  // namespace titleclip

namespace {

constexpr UINT kSelectItem = 107;  // "Please select an item."

// A clip name as a file name: separators would lead out of the clip folder, so they become '_'.
CString FileNameOf(const CString& name) {
  // A clip called "intro/1" is stored as "intro_1.tcl", while the list keeps the name as typed.
  CString s = name;
  s.Replace('/', '_');
  s.Replace('\\', '_');
  if (s == "." || s == "..") return CString("_");
  return s;
}

}  // namespace

CTitleClipDlg::CTitleClipDlg(CWnd* pParent) : CDialog(IDD_TITLECLIP, pParent) {}

void CTitleClipDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLECLIP_NEW, m_btnNewClip);
  DDX_Control(pDX, IDC_TITLECLIP_DEL, m_btnDelClip);
  DDX_Control(pDX, IDC_TITLECLIP_DUB, m_btnDub);
  DDX_Control(pDX, IDC_TITLECLIP_LIST, m_lstClips);
  DDX_Control(pDX, IDC_TITLECLIP_NEWFRAME, m_btnNewFrame);
  DDX_Control(pDX, IDC_TITLECLIP_IMPORTFRAME, m_btnImportFrame);
  DDX_Control(pDX, IDC_TITLECLIP_DELFRAME, m_btnDelFrame);
}

BOOL CTitleClipDlg::OnInitDialog() {
  // The base call comes first because it attaches m_lstClips to its control through
  // DoDataExchange.
  CDialog::OnInitDialog();
  m_lstClips.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  CString name;
  name.LoadString(102);
  m_lstClips.InsertColumn(0, name, LVCFMT_LEFT, 400);
  return TRUE;
}

CString CTitleClipDlg::ClipFolder() const {
  // A base folder set by the owner replaces the application folder.
  const CString base = m_strBaseFolder.IsEmpty() ? PanelAppFolder() : m_strBaseFolder;
  return base + "/Datas/TitleClips";
}

CString CTitleClipDlg::ClipFilePath(const CString& name) const {
  return ClipFolder() + "/" + FileNameOf(name) + ".tcl";
}

void CTitleClipDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // Size messages can arrive while the dialog is being created, before the list is attached.
  if (!m_lstClips.GetSafeHwnd()) return;
  CRect client, list;
  GetClientRect(&client);
  m_lstClips.GetWindowRect(&list);
  // GetWindowRect gives screen coordinates, but MoveWindow on a child needs the parent's. The top
  // left corner stays put; the right and bottom edges follow the dialog, 15 pixels inside it.
  ScreenToClient(&list);
  list.right = client.right - 15;
  list.bottom = client.bottom - 15;
  m_lstClips.MoveWindow(&list);
}

// Constructing CPaintDC marks the window as painted; without it Windows would keep sending
// WM_PAINT.
void CTitleClipDlg::OnPaint() { CPaintDC dc(this); }

void CTitleClipDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

void CTitleClipDlg::OnDblClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  OnEditClip();
}

BOOL CTitleClipDlg::SaveClip(const CTitleClip_Edit& editor) {
  if (!m_pProjManager) return FALSE;
  // The clip folder and any folder above it that is missing.
  std::error_code error;
  // The error_code form does not throw. The code is not examined, so the method's result comes
  // from the save below.
  std::filesystem::create_directories(static_cast<const char*>(ClipFolder()), error);
  CaptionRecord caption;
  caption.text = editor.m_strText;
  captionfields::SetFont(caption, editor.m_logFont);
  captionfields::SetTextColor(caption, editor.m_clrText);
  captionfields::SetBackColor(caption, editor.m_clrBack);
  titleclip::SetBackImage(caption, editor.m_strBackImage);
  captionfields::SetAlign(caption, editor.m_nTextAlign);
  // Whole pixels go into float fields here, and OnEditClip casts them back to int.
  caption.position = StoredRectF{static_cast<float>(editor.m_nX), static_cast<float>(editor.m_nY),
                                 static_cast<float>(editor.m_nWidth), static_cast<float>(editor.m_nHeight)};
  CArray<CaptionRecord> list;
  // The list is new for each save, so the file holds this one caption, which OnEditClip reads back
  // as list[0].
  m_pProjManager->InsertCaptionRecord(m_strListPath, &list, -1, &caption, m_strListPath);
  // The file is written beside the old one and renamed over it, so a failed save keeps the old.
  return m_pProjManager->SaveCaptionRecords(ClipFilePath(editor.m_strName), list, m_strListPath) != 0;
}

void CTitleClipDlg::OnNewClip() {
  CTitleClip_Edit editor(this);
  if (editor.DoModal() != IDOK) return;
  // After a failed save the list stays as it was, so no row appears for a clip that was not
  // written.
  if (!SaveClip(editor)) return;
  m_lstClips.InsertItem(0, editor.m_strName);
}

void CTitleClipDlg::OnEditClip() {
  // Finds the first selected row, or -1 when nothing is selected.
  const int row = m_lstClips.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    AfxMessageBox(kSelectItem);
    return;
  }
  CTitleClip_Edit editor(this);
  const CString path = ClipFilePath(m_lstClips.GetItemText(row, 0));
  // Without a project manager or a file, or with an empty file, the editor opens with its own
  // defaults.
  if (m_pProjManager && CFileManager::FileExists(path)) {
    CArray<CaptionRecord> list;
    m_pProjManager->LoadCaptionRecords(path, &list, m_strListPath);
    if (!list.IsEmpty()) {
      const CaptionRecord& c = list[0];
      editor.m_strText = c.text;
      editor.m_logFont = *captionfields::Font(c);
      editor.m_clrText = captionfields::TextColor(c);
      editor.m_clrBack = captionfields::BackColor(c);
      editor.m_strBackImage = titleclip::BackImage(c);
      editor.m_nTextAlign = captionfields::Align(c);
      // The cast drops any fraction: a stored 12.7 becomes 12.
      editor.m_nX = static_cast<int>(c.position.X);
      editor.m_nY = static_cast<int>(c.position.Y);
      editor.m_nWidth = static_cast<int>(c.position.Width);
      editor.m_nHeight = static_cast<int>(c.position.Height);
    }
  }
  if (editor.DoModal() != IDOK) return;
  if (!SaveClip(editor)) return;
  m_lstClips.SetItemText(row, 0, editor.m_strName);
}

void CTitleClipDlg::OnDelClip() {
  const int row = m_lstClips.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    AfxMessageBox(kSelectItem);
    return;
  }
  const CString path = ClipFilePath(m_lstClips.GetItemText(row, 0));
  // A clip whose file is already gone still loses its row. The path has to be built before
  // DeleteItem, as it comes from the row's text.
  if (CFileManager::FileExists(path)) ::DeleteFile(path);
  m_lstClips.DeleteItem(row);
}
