/*
 * Keeps a list of zoom entries in step with the project's effect lists and hosts two child dialogs
 * in its client area, the effect gallery and the parameter page. A row stores its entry's serial,
 * and RowEntry looks the entry up again before each use, because indexes shift as entries come and
 * go. Parameter changes are stored into the entry first and then broadcast through the project
 * manager. A chosen particle comes back through a plain function pointer, which reaches the page
 * through a global and writes reference tokens into the parameter block. The destructor
 * unregisters what those tokens name.
 */
#include "Montaro/EffectPanels/ZoomNPanDlg.h"

#include <algorithm>
#include <cstring>

#include "Montaro/App/QorEditor.h"
#include "Montaro/EffectPanels/SfxPropertyDlg.h"
#include "Montaro/EffectPanels/ZoomNPan_SmartZoomDlg.h"
#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "platform/mfc/CDataExchange.h"

namespace {

enum : UINT {
  ID_EFFECT_ADD = 33109,
  ID_EFFECT_DEL = 33111,
  ID_EFFECT_SMART = 33149,
  ID_EFFECT_PROPERTIES = 33050,
};

// The page whose particle picker answers the parameter child; the last page constructed.
CZoomNPanDlg* g_pZoomPage = nullptr;

// The parameter block of a new zoom entry: rate 100, tilt 0.0.
std::vector<uint8_t> NewZoomBlock() {
  std::vector<uint8_t> block(kZoomParamSize, 0);
  const int32_t rate = 100;
  const float tilt = 0.0f;
  std::memcpy(block.data(), &rate, 4);
  std::memcpy(block.data() + 4, &tilt, 4);
  return block;
}

// The format must hold exactly one floating-point conversion. 1500 ms gives "1.5" with "%.1f" and
// "1.50" with "%.2f".
CString Seconds(int64_t ms, const char* format) {
  CString text;
  text.Format(format, static_cast<double>(ms) / 1000.0);
  return text;
}

}  // namespace

// Go by the handlers here, not by the names of the ids: a click on IDC_ZOOM_NEW removes the
// selected row.
BEGIN_MESSAGE_MAP(CZoomNPanDlg, CDialog)
ON_WM_PAINT()
ON_BN_CLICKED(IDC_ZOOM_PROPERTIES, OnProperties)
ON_BN_CLICKED(IDC_ZOOM_SMART, OnSmart)
ON_NOTIFY(NM_CLICK, IDC_ZOOM_LIST, OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_ZOOM_LIST, OnDblClickList)
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SHOWWINDOW()
ON_BN_CLICKED(IDC_ZOOM_ADD, OnAdd)
ON_BN_CLICKED(IDC_ZOOM_NEW, RemoveSelectedZoom)
ON_BN_CLICKED(IDC_ZOOM_APPLY_CLIP, OnApplyToTheClip)
ON_BN_CLICKED(IDC_ZOOM_APPLY_TIMELINE, OnApplyToTheTimeline)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_MESSAGE(UM_POSITION_CHANGED, OnPositionChanged)
ON_MESSAGE(UM_TIMELINE_ITEM_SELECTED, OnTimelineItemSelected)
ON_MESSAGE(UM_EFFECT_PAGE_LAYOUT, OnEffectPageLayout)
ON_MESSAGE(UM_EFFECT_PARAM_APPLIED, OnEffectParamApplied)
ON_MESSAGE(UM_EFFECT_PARAM_CHANGED, OnEffectParamChanged)
END_MESSAGE_MAP()

CZoomNPanDlg::CZoomNPanDlg(CWnd* pParent) : CDialog(IDD_ZOOMNPAN, pParent), m_menuButton(0, IDR_EFFECT_MENU, TRUE) {
  // The particle callback is a static function without an object argument, so it finds its page
  // through this pointer.
  g_pZoomPage = this;
}

CZoomNPanDlg::~CZoomNPanDlg() {
  if (m_dlgParam.GetSafeHwnd()) m_dlgParam.DestroyWindow();
  if (m_dlgGallery.GetSafeHwnd()) m_dlgGallery.DestroyWindow();
  // Blocks that still name what this page registered find nothing from now on.
  for (const void* object : m_registered) CEffectReferences::Unregister(object);
  // This has to happen in the destructor's body: the strings are freed with the members
  // afterwards, and the registry would then hold dead addresses.
  for (const auto& name : m_particleNames) CEffectReferences::Unregister(name.get());
  // A page constructed later may have taken over the pointer, and then it must stay.
  if (g_pZoomPage == this) g_pZoomPage = nullptr;
}

void CZoomNPanDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ZOOM_ADD, m_btnAdd);
  DDX_Control(pDX, IDC_ZOOM_NEW, m_btnNew);
  DDX_Control(pDX, IDC_ZOOM_LIST, m_listEffects);
}

BOOL CZoomNPanDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The project manager has to be set before the window is created, or this page is never
  // registered for its notices.
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);
  // Owner and effect manager go in before Create, because the gallery counts its effects while it
  // initialises.
  m_dlgGallery.m_pOwner = this;
  m_dlgGallery.m_pEffectManager = m_pVideoEffects;
  m_dlgGallery.Create(IDD_SELECT_EFFECT, this);
  m_dlgGallery.ShowWindow(SW_SHOW);
  m_dlgParam.m_bShowButtons = 1;
  if (CQorEditorApp* app = EditorApp()) m_dlgParam.m_clrBack = app->m_clrMidGrey;
  m_dlgParam.Create(IDD_IMAGE_EFFECT_CONFIG, this);
  return TRUE;
}

// Menu commands run here first and then still go to the base class, which dispatches the control
// clicks of the message map.
BOOL CZoomNPanDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_EFFECT_ADD: OnAdd(); break;
    case ID_EFFECT_DEL: RemoveSelectedZoom(); break;
    case ID_EFFECT_SMART: OnSmart(); break;
    case ID_EFFECT_PROPERTIES: OnProperties(); break;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Null covers both a missing project manager and a track without a list. The pointer leads into
// the manager's array, so don't keep it across a call that may add or remove lists.
EffectList* CZoomNPanDlg::CurrentList() {
  if (!m_pProjManager) return nullptr;
  const int index = m_pProjManager->GetCurrentTrackEffectList();
  if (index < 0 || index >= m_pProjManager->effectLists.GetSize()) return nullptr;
  return &m_pProjManager->effectLists[index];
}

void CZoomNPanDlg::SetRowTexts(int row, const CString& name, int64_t start, const CString& duration) {
  m_listEffects.SetItemText(row, 0, name);
  m_listEffects.SetItemText(row, 1, Seconds(start, "%.2f"));
  m_listEffects.SetItemText(row, 2, "");
  m_listEffects.SetItemText(row, 3, duration);
}

// Works on a local entry that the property dialog fills. Lists, file and row change only after Ok,
// while the position notice at the end goes out after Cancel too.
void CZoomNPanDlg::OnAdd() {
  if (!m_pProjManager) return;
  EffectEntry entry;
  entry.start = m_pProjManager->position;
  entry.params = NewZoomBlock();
  CSpecialEffectPropertyDlg dlg(nullptr);
  dlg.m_pEntry = &entry;
  dlg.m_nTypeIndex = 0;
  if (dlg.DoModal() == IDOK) {
    const int listIndex = m_pProjManager->EnsureCurrentEffectList();
    const int index = m_pProjManager->InsertEffectEntry(&entry, entry.start, &m_pProjManager->effectLists[listIndex]);
    m_pProjManager->SaveEffectLists(m_strEffectListPath, &m_pProjManager->effectLists);
    // The entry's index counts all effects of its list, but the control has rows only for some of
    // them. Index 5 with two rows is clamped to 2, which appends the row.
    const int row = m_listEffects.InsertItem(std::clamp(index, 0, m_listEffects.GetItemCount()), dlg.m_strName);
    if (row >= 0) {
      SetRowTexts(row, dlg.m_strName, entry.start, dlg.m_strDuration);
      // The row names its entry by its serial: the entry's place in its list changes as entries
      // come and go, and other effects of the track have no row.
      m_listEffects.SetItemData(row, entry.serial);
    }
  }
  m_pProjManager->NotifyPositionChanged();
}

// The loop ends because DeleteEffectRow removes the row even when its entry is gone. It sends no
// position notice, unlike RemoveSelectedZoom.
int CZoomNPanDlg::RemoveAllZoom() {
  while (m_listEffects.GetItemCount() > 0) DeleteEffectRow(0);
  return m_listEffects.GetItemCount();
}

void CZoomNPanDlg::RemoveSelectedZoom() {
  const int row = FirstSelectedRow(m_listEffects);
  if (row < 0) {
    ShowSelectItemMessage();
    return;
  }
  DeleteEffectRow(row);
  if (m_pProjManager) m_pProjManager->NotifyPositionChanged();
}

void CZoomNPanDlg::OnProperties() {
  const int row = FirstSelectedRow(m_listEffects);
  if (row < 0) {
    ShowSelectItemMessage();
    return;
  }
  EditEffectProperties(row);
}

void CZoomNPanDlg::OnSmart() {
  CZoomNPan_SmartZoomDlg dlg(this);
  dlg.DoModal();
}

// Adds the effect at the manager's position, saves the lists and only then tells the timeline,
// whose SendMessage returns after the message has been handled. No row is added to the list
// control here.
void CZoomNPanDlg::AddEffectFromGallery(int effectId, const char* name) {
  if (!m_pProjManager || !name) return;
  m_pProjManager->AddEffect(effectId, name);
  m_pProjManager->SaveEffectLists(m_strEffectListPath, &m_pProjManager->effectLists);
  if (m_hTimelineWnd) ::SendMessage(m_hTimelineWnd, UM_TRACK_ITEMS_CHANGED, 0, 0);
  m_pProjManager->NotifyPositionChanged();
}

// Accepts the -1 of an empty selection, so callers can pass the selected row unchecked. A non-null
// result also proves that the project manager is set.
EffectEntry* CZoomNPanDlg::RowEntry(int row, int* listIndex, int* entryIndex) {
  if (!m_pProjManager || row < 0 || row >= m_listEffects.GetItemCount()) return nullptr;
  return m_pProjManager->FindEffectEntry(static_cast<uint32_t>(m_listEffects.GetItemData(row)), listIndex, entryIndex);
}

void CZoomNPanDlg::DeleteEffectRow(int row) {
  // The entry the row shows, wherever it now stands; a row whose entry is gone (deleted on the
  // timeline, another project) only goes itself.
  int listIndex = -1, entryIndex = -1;
  if (RowEntry(row, &listIndex, &entryIndex)) {
    // The timeline's selection keeps naming the entry it named.
    int& selected = m_pProjManager->CurrentEffectEntry();
    // The selection is an index into the same list, so it has to follow the removal. With 5
    // selected, deleting 3 makes it 4, deleting 5 makes it -1 and deleting 7 leaves it. It is a
    // reference, so the manager's own value changes.
    if (listIndex == m_pProjManager->GetCurrentTrackEffectList() && selected >= entryIndex)
      selected = selected == entryIndex ? -1 : selected - 1;
    m_pProjManager->DeleteEffectEntry(entryIndex, &m_pProjManager->effectLists[listIndex]);
    if (m_hTimelineWnd) ::SendMessage(m_hTimelineWnd, UM_TRACK_ITEMS_CHANGED, 0, 0);
  }
  // The row goes last, because its item data is what led to the entry.
  m_listEffects.DeleteItem(row);
}

// Ok writes every frame, name and duration field back into the entry, so all of them must be
// filled from it first. The frame is stored as edges: 50 and 150 give a width of 100.
void CZoomNPanDlg::EditEffectProperties(int row) {
  EffectEntry* found = RowEntry(row);
  if (!found) return;
  EffectEntry& entry = *found;
  CSpecialEffectPropertyDlg dlg(nullptr);
  dlg.m_pEntry = &entry;
  dlg.m_strName = entry.displayName.c_str();
  dlg.m_strDuration = Seconds(entry.duration, "%.1f");
  dlg.m_nX = entry.area[0];
  dlg.m_nY = entry.area[1];
  dlg.m_nWidth = entry.area[2] - entry.area[0];
  dlg.m_nHeight = entry.area[3] - entry.area[1];
  dlg.m_nTypeIndex = entry.effectId;
  if (dlg.DoModal() != IDOK) return;
  // The modal dialog runs its own message loop, during which rows may have gone, so the row is
  // checked again.
  if (row < m_listEffects.GetItemCount()) SetRowTexts(row, dlg.m_strName, entry.start, dlg.m_strDuration);
}

void CZoomNPanDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const EffectEntry* entry = RowEntry(FirstSelectedRow(m_listEffects));
  if (!entry) return;
  m_pProjManager->position = entry->start;
  m_pProjManager->NotifyPositionChanged();
}

// Clears only what is shown: the rows go without their entries, whereas RemoveAllZoom would delete
// the entries as well.
void CZoomNPanDlg::ShowCurrentProject() {
  // Rows and parameters of the old project's effects go; the gallery shows again.
  m_listEffects.DeleteAllItems();
  m_dlgParam.RemoveAllItems();
  // Drops the old page's values, so that a later UM_EFFECT_PARAM_CHANGED does not store them.
  m_paramPage = CEffectParameterPage();
  if (m_dlgParam.GetSafeHwnd()) m_dlgParam.ShowWindow(SW_HIDE);
  if (m_dlgGallery.GetSafeHwnd()) {
    CRect client;
    GetClientRect(&client);
    m_dlgGallery.ShowWindow(SW_SHOW);
    m_dlgGallery.MoveWindow(client);
  }
  m_bReload = 0;
}

void CZoomNPanDlg::OnDblClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

// ---- The two children ----

LRESULT CZoomNPanDlg::OnTimelineItemSelected(WPARAM wParam, LPARAM) {
  // Other kinds of item return 0 and leave both children as they are; 1 is returned for this kind
  // even if the parameter window can't be created.
  if (static_cast<int>(wParam) != 6) return 0;
  if (m_dlgGallery.GetSafeHwnd()) m_dlgGallery.ShowWindow(SW_HIDE);
  if (CQorEditorApp* app = EditorApp()) m_dlgParam.m_clrBack = app->m_clrMidGrey;
  if (!m_dlgParam.GetSafeHwnd() && !m_dlgParam.Create(IDD_IMAGE_EFFECT_CONFIG, this)) return 1;
  m_dlgParam.RemoveAllItems();
  m_dlgParam.m_bShowButtons = 1;
  m_dlgParam.ShowWindow(SW_SHOW);
  CRect client;
  GetClientRect(&client);
  m_dlgParam.MoveWindow(client);
  BuildEffectParameterPage();
  // Has to follow the build, since the items were removed above and the buttons are placed for the
  // new set.
  m_dlgParam.LayoutButtons();
  return 1;
}

void CZoomNPanDlg::BuildEffectParameterPage() {
  EffectList* list = CurrentList();
  if (!list || !m_dlgParam.GetSafeHwnd()) return;
  // CurrentList has already returned null if there is no project manager, so it can be used here.
  // The index is -1 when no effect is selected, as after deleting the selected one.
  const int index = m_pProjManager->CurrentEffectEntry();
  if (index < 0 || index >= list->count()) return;
  EffectEntry& entry = list->entries[static_cast<size_t>(index)];
  m_paramPage.Build(&m_dlgParam, &entry, m_pProjManager->GetDuration(), &m_dlgParticle,
                    &CZoomNPanDlg::OnParticleChosen);
  // The values the page starts from (effect 0 starts at zero) are the entry's from now on.
  m_paramPage.StoreInto(&entry);
}

void CZoomNPanDlg::StoreShownParameters() {
  m_paramPage.StoreByteValues();
  if (m_pProjManager) m_paramPage.StoreInto(m_pProjManager->FindEffectEntry(m_paramPage.Serial()));
}

// Writes the choice into the parameter block, with the picture's token at +8 and the name's at
// +12, so the block must be at least 16 bytes long. A token fits the 4-byte slot, which a 64-bit
// pointer would not.
void CZoomNPanDlg::OnParticleChosen(CSelectParticleDlg* picker) {
  CZoomNPanDlg* page = g_pZoomPage;
  if (!picker || !picker->m_pContext || !page) return;
  auto* block = static_cast<uint8_t*>(picker->m_pContext);
  const auto slot = [block](int offset) {
    int32_t v = 0;
    std::memcpy(&v, block + offset, 4);
    return static_cast<uint32_t>(v);
  };
  const auto store = [block](int offset, uint32_t token) { std::memcpy(block + offset, &token, 4); };
  // A name copy of an earlier choice is released first.
  const void* oldName = CEffectReferences::Resolve(slot(12), EffectRefKind::Text);
  // Only copies owned by this page are released; a text registered elsewhere is not in the vector
  // and stays untouched.
  auto own = std::find_if(page->m_particleNames.begin(), page->m_particleNames.end(),
                          [oldName](const std::unique_ptr<CString>& n) { return n.get() == oldName; });
  if (oldName && own != page->m_particleNames.end()) {
    // Unregister needs the address, so it comes before the erase that frees the string.
    CEffectReferences::Unregister(own->get());
    page->m_particleNames.erase(own);
  }
  // Cleared at once, so that the slot names no released text if the new choice has no name.
  store(12, 0);
  const int chosen = picker->m_nSelected;
  Gdiplus::Image* picture = picker->SelectedImage();
  // A shipped picture is registered by the effect manager (under a token that names it in every
  // run); any other the page registers and forgets when it goes.
  uint32_t pictureToken = CEffectReferences::Find(picture);
  // A picture that already has a token reuses it, so choosing the same one twice registers it
  // once.
  if (picture && !pictureToken) {
    pictureToken = CEffectReferences::Register(picture, EffectRefKind::Picture);
    page->m_registered.push_back(picture);
  }
  store(8, pictureToken);
  CPtrArray* lists = picker->m_pNameLists;
  auto* names = (lists && lists->GetSize() > 1) ? static_cast<CStringArray*>(lists->GetAt(1)) : nullptr;
  if (names && chosen >= 0 && chosen < names->GetSize()) {
    // The page keeps a copy of its own, independent of the picker's list. Each string is allocated
    // separately, so its registered address stays valid when the vector grows or loses other
    // elements.
    page->m_particleNames.push_back(std::make_unique<CString>(names->GetAt(chosen)));
    store(12, CEffectReferences::Register(page->m_particleNames.back().get(), EffectRefKind::Text));
  }
  if (page->m_pProjManager) page->m_pProjManager->NotifyTimelineRedraw();
}

LRESULT CZoomNPanDlg::OnEffectPageLayout(WPARAM, LPARAM) {
  EffectList* list = CurrentList();
  if (!list || !m_pProjManager) return 1;
  // The gallery is brought up only if the current clip index lies within the current track's list;
  // the result is 1 either way.
  if (m_pProjManager->currentClip >= list->count()) return 1;
  if (m_dlgGallery.GetSafeHwnd()) {
    CRect client;
    GetClientRect(&client);
    m_dlgGallery.ShowWindow(SW_SHOW);
    m_dlgGallery.MoveWindow(client);
  }
  return 1;
}

LRESULT CZoomNPanDlg::OnEffectParamChanged(WPARAM wParam, LPARAM lParam) {
  // The page's values go into the entry it shows, found again: it may have moved or gone since.
  StoreShownParameters();
  // The sender passes in wParam the message to send on. It goes out after the values are stored,
  // so receivers that read the entry find the new ones.
  if (m_pProjManager) m_pProjManager->BroadcastMessage(static_cast<UINT>(wParam), 0, lParam);
  return 1;
}

LRESULT CZoomNPanDlg::OnEffectParamApplied(WPARAM, LPARAM) { return 1; }

LRESULT CZoomNPanDlg::OnPositionChanged(WPARAM, LPARAM) { return 0; }

void CZoomNPanDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // The parameter page follows its own flag, not bShow, so showing this page does not by itself
  // bring it up.
  if (m_dlgParam.GetSafeHwnd()) m_dlgParam.ShowWindow(m_bParamPageShown ? SW_SHOW : SW_HIDE);
  m_bReload = 0;
}

void CZoomNPanDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  m_menuButton.m_rect =
      CRect(client.left, client.top, client.left + m_nMenuButtonWidth, client.top + m_nMenuButtonHeight);
  // The gallery's own visibility: the page itself may still be hidden while the host sizes it.
  const bool galleryShown = m_dlgGallery.GetSafeHwnd() && (m_dlgGallery.GetStyle() & WS_VISIBLE);
  if (galleryShown) m_dlgGallery.MoveWindow(client);
  // The two children share the same area, so the parameter page takes it only while the gallery is
  // hidden.
  if (m_dlgParam.GetSafeHwnd() && !galleryShown) {
    m_dlgParam.ShowWindow(SW_SHOW);
    m_dlgParam.MoveWindow(client);
  }
}

// ---- Painting and the menu button ----

void CZoomNPanDlg::OnPaint() {
  CPaintDC dc(this);
  m_menuButton.Paint(this, &dc);
}

void CZoomNPanDlg::OnMouseMove(UINT nFlags, CPoint point) {
  // The button is redrawn when the cursor crosses its edge; the page shows no hover tip.
  const CRect& button = m_menuButton.m_rect;
  if ((button.PtInRect(point) != FALSE) != (button.PtInRect(m_ptLastMouse) != FALSE)) InvalidateRect(&button, TRUE);
  // Stored after the comparison above, which needs the point of the previous move.
  m_ptLastMouse = point;
  CDialog::OnMouseMove(nFlags, point);
}

void CZoomNPanDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  m_menuButton.OnLButtonDown(this, point);
  CDialog::OnLButtonDown(nFlags, point);
}

void CZoomNPanDlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }

void CZoomNPanDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  CQorEditorApp* app = EditorApp();
  // Only menu items get the application's skin. Other owner-drawn items, and menus when there is
  // no application object, go to the base class.
  if (lpDIS && lpDIS->CtlType == ODT_MENU && app)
    app->DrawSkinMenuItem(nIDCtl, lpDIS);
  else
    CDialog::OnDrawItem(nIDCtl, lpDIS);
}

void CZoomNPanDlg::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
  CQorEditorApp* app = EditorApp();
  // Must make the same choice as OnDrawItem, or items would be measured by one side and drawn by
  // the other.
  if (lpMIS && lpMIS->CtlType == ODT_MENU && app)
    app->MeasureSkinMenuItem(nIDCtl, lpMIS);
  else
    CDialog::OnMeasureItem(nIDCtl, lpMIS);
}
