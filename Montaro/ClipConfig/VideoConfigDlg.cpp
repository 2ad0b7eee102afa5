/*
 * Builds a tabbed dialog over the caller's clip settings: a frame page when there is a video
 * configuration, and motion, blur and picture-in-picture pages when overlay pages are wanted.
 * Sliders, colour and flip buttons receive pointers into the caller's blocks, so there is no
 * copying step for them, and OnInitDialog keeps copies that OnCancel assigns back. The grid
 * choices and the rotation reach the overlay in OnOK, before the project is saved. Pages and tab
 * names lie in parallel arrays, so their indices must agree. The frames are fetched before the
 * pages that borrow them.
 */
#include "Montaro/ClipConfig/VideoConfigDlg.h"

#include <algorithm>
#include <cstring>

#include "Montaro/ClipConfig/OverlayPages.h"
#include "Montaro/ClipConfig/PageLayout.h"
#include "Montaro/Compose/MaskManager.h"
#include "Montaro/Compose/MotionManager.h"
#include "ReUse/FileManager.h"
#include "platform/mfc/CDataExchange.h"

std::function<ClipPresetLists()>& ClipPresetListsSlot() {
  // A function-local static is built on first use, so the slot can be filled from another file's
  // static initialiser whatever the order of initialisation.
  static std::function<ClipPresetLists()> slot;
  return slot;
}

namespace {

using Overlay = ClipOverlaySettings;

EffectParamSlider Slider(const char* label, int* value, int minimum, int maximum) {
  EffectParamSlider s;
  s.label = label;
  s.value = value;
  s.minimum = minimum;
  s.maximum = maximum;
  return s;
}

// A slider that edits one byte of the block.
EffectParamSlider ByteSlider(const char* label, uint8_t* value, int minimum, int maximum) {
  // The int pointer stays null and the byte pointer is set instead; writing an int through a
  // one-byte field would overwrite the three bytes after it.
  EffectParamSlider s = Slider(label, nullptr, minimum, maximum);
  s.byteValue = value;
  return s;
}

// The value is untyped because the kind decides what it points to: a colour for kColour, an int
// for the yes/no, turn and direction kinds.
EffectParamButton Button(const char* label, void* value, int kind) {
  EffectParamButton b;
  b.label = label;
  b.value = value;
  b.kind = kind;
  return b;
}

// The label width of an effect-parameter child whose owner sets none.
constexpr int kChildLabelWidth = 160;

// The button kinds the pages use.
constexpr int kYesNo = 2, kTurnClockwise = 4, kTurnAnticlockwise = 5, kColour = 6, kDirection = 7;

// The i-th string of the second list (element 1) of a label list; empty when there is none.
CString SecondListString(const CPtrArray& labels, int i) {
  // The list may be too short or its second entry null; both give an empty name, which
  // CommitGridChoices treats as no motion.
  if (labels.GetSize() < 2 || !labels[1]) return CString();
  const auto* list = static_cast<const CStringArray*>(labels[1]);
  return i >= 0 && i < list->GetSize() ? list->GetAt(i) : CString();
}

// Clears the whole field first and copies at most 39 bytes, so the stored name ends in a zero and
// no old text remains behind it. A 45-byte name keeps its first 39 bytes.
void CopyName(char (&to)[40], const CString& name) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, name.GetString(), std::min<size_t>(static_cast<size_t>(name.GetLength()), sizeof to - 1));
}

// A stored name that may fill its field without a terminator.
CString FixedName(const char (&name)[40]) {
  CString text;
  // The loop is bounded by the array, so a name that uses all 40 bytes ends without reading past
  // the field.
  for (char c : name) {
    if (!c) break;
    text += c;
  }
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CVideoConfigDlg, CBaseSkinDlg)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_NCHITTEST()
ON_MESSAGE(UM_CANVAS_OBJECT_CHANGED, OnCanvasObjectChanged)
ON_MESSAGE(UM_EFFECT_PARAM_CHANGED, OnEffectParamChanged)
END_MESSAGE_MAP()

CVideoConfigDlg::CVideoConfigDlg(CWnd* pParent)
    : CBaseSkinDlg(IDD_VIDEOCONFIGDLG, pParent), m_dlgCrop(this), m_dlgMotion(this), m_dlgBlur(this), m_dlgPIP(this) {}

CVideoConfigDlg::~CVideoConfigDlg() = default;

void CVideoConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOk);
}

EffectParamChildItems CVideoConfigDlg::FrameSliderItems(ClipVideoConfig* config) {
  EffectParamChildItems items;
  // Pairs each label with a pointer to a member, so one loop can bind the six fields. A further
  // slider needs a new row and a larger array size.
  struct Row {
    const char* label;
    int32_t ClipVideoConfig::*field;
    int minimum, maximum;
  } rows[6] = {
      {"Rotate", &ClipVideoConfig::rotation, 0, 360},          {"Flip", &ClipVideoConfig::flip, 0, 2},
      {"Contrast", &ClipVideoConfig::contrast, -100, 100},     {"Saturation", &ClipVideoConfig::saturation, -100, 100},
      {"Brightness", &ClipVideoConfig::brightness, -100, 100}, {"Hues", &ClipVideoConfig::hue, -100, 100}};
  for (const Row& r : rows) {
    EffectParamSlider s;
    s.label = r.label;
    // Without a configuration the six sliders are still returned, but unbound; the overlay
    // builders below return an empty list instead.
    s.value = config ? &(config->*r.field) : nullptr;
    s.minimum = r.minimum;
    s.maximum = r.maximum;
    items.sliders.push_back(s);
  }
  items.labelWidth = 80;
  return items;
}

EffectParamChildItems CVideoConfigDlg::KeyItems(ClipOverlaySettings* o) {
  EffectParamChildItems items;
  if (!o) return items;
  items.buttonsFirst = true;
  // Colour and level are addresses inside the compositing block. The overlay must therefore stay
  // in place for as long as the page exists.
  items.buttons.push_back(Button("Color", o->CompositingColour(Overlay::kKeyColour), kColour));
  items.sliders.push_back(Slider("Level", o->CompositingInt(Overlay::kKeyLevel), 0, 100));
  return items;
}

EffectParamChildItems CVideoConfigDlg::ShadeItems(ClipOverlaySettings* o) {
  EffectParamChildItems items;
  if (!o) return items;
  // Start of the shade's outline record. The byte sliders add their field offset to this pointer,
  // while the colour and direction calls take the offset from the start of the compositing block,
  // hence kShade plus the field.
  uint8_t* style = o->CompositingByte(Overlay::kShade);
  items.sliders.push_back(ByteSlider("Distance", style + Overlay::kOutlineDistance, 0, 30));
  items.sliders.push_back(ByteSlider("Blur", style + Overlay::kOutlineBlur, 0, 10));
  items.sliders.push_back(ByteSlider("Transparency", style + Overlay::kOutlineTransparency, 0, 100));
  items.buttons.push_back(
      Button("Shadow Color", o->CompositingColour(Overlay::kShade + Overlay::kOutlineColour), kColour));
  items.buttons.push_back(
      Button("Shadow Direction", o->CompositingInt(Overlay::kShade + Overlay::kOutlineDirection), kDirection));
  return items;
}

EffectParamChildItems CVideoConfigDlg::BorderItems(ClipOverlaySettings* o) {
  EffectParamChildItems items;
  if (!o) return items;
  // Same field offsets as the shade, counted from kBorder. The border also uses the second colour,
  // as the end of its gradient.
  uint8_t* style = o->CompositingByte(Overlay::kBorder);
  items.sliders.push_back(ByteSlider("Distance", style + Overlay::kOutlineDistance, 0, 30));
  items.sliders.push_back(ByteSlider("Blur", style + Overlay::kOutlineBlur, 0, 10));
  items.sliders.push_back(ByteSlider("Transparency", style + Overlay::kOutlineTransparency, 0, 100));
  items.buttons.push_back(
      Button("Gradient-From-Color", o->CompositingColour(Overlay::kBorder + Overlay::kOutlineColour), kColour));
  items.buttons.push_back(
      Button("Gradient-To-Color", o->CompositingColour(Overlay::kBorder + Overlay::kOutlineColour2), kColour));
  items.buttons.push_back(
      Button("Gradient Direction", o->CompositingInt(Overlay::kBorder + Overlay::kOutlineDirection), kDirection));
  return items;
}

EffectParamChildItems CVideoConfigDlg::RotateItems(ClipOverlaySettings* o, int* rotateDegrees) {
  EffectParamChildItems items;
  if (!o || !rotateDegrees) return items;
  // Both turn buttons share one degree counter that lives outside the overlay block; OnOK converts
  // it. The flips below write to the block directly.
  items.buttons.push_back(Button("Rotate Clockwise", rotateDegrees, kTurnClockwise));
  items.buttons.push_back(Button("Rotate Anticlockwise", rotateDegrees, kTurnAnticlockwise));
  items.buttons.push_back(Button("Flip Horizontal", o->CompositingInt(Overlay::kFlipHorizontal), kYesNo));
  items.buttons.push_back(Button("Flip Vertical", o->CompositingInt(Overlay::kFlipVertical), kYesNo));
  return items;
}

EffectParamChildItems CVideoConfigDlg::MaskAreaItems(ClipMaskSettings* mask) {
  EffectParamChildItems items;
  if (!mask) return items;
  LONG* area[4] = {&mask->maskArea.left, &mask->maskArea.top, &mask->maskArea.right, &mask->maskArea.bottom};
  for (int i = 0; i < 4; ++i) {
    EffectParamSlider s = Slider("", area[i], 0, 100);
    // The labels are four consecutive string resources, 175 to 178, so the order of the area array
    // (left, top, right, bottom) must match theirs.
    s.label.LoadString(175 + i);
    items.sliders.push_back(s);
  }
  return items;
}

int CVideoConfigDlg::DegreesFromQuarterTurns(int quarterTurns) {
  // 3 gives 270. A value outside 1..3, such as 4 or -1, counts as not turned.
  return quarterTurns >= 1 && quarterTurns <= 3 ? quarterTurns * 90 : 0;
}

int CVideoConfigDlg::QuarterTurnsFromDegrees(int degrees) {
  // The counter may leave 0..359 in either direction. 450 gives 5 and then 1; -90 gives -1, and
  // because % keeps the sign in C++, adding 4 before the second % turns it into 3.
  const int turns = ((degrees / 90) % 4 + 4) % 4;
  return turns;
}

void CVideoConfigDlg::CreateOverlayPages(int leftMargin) {
  // The slot is asked only when the owner supplied neither list, so a single list set by the owner
  // is not replaced. Without lists the grids get null labels and pictures.
  if (!m_pMotions && !m_pMasks && ClipPresetListsSlot()) {
    const ClipPresetLists lists = ClipPresetListsSlot()();
    m_pMotions = lists.motions;
    m_pMasks = lists.masks;
  }
  const Gdiplus::Color grey(255, 114, 114, 114), cell(255, 64, 64, 64);
  CString name;

  // "Motion": the motion presets.
  m_dlgMotion.m_clrBackTop = grey;
  m_dlgMotion.m_clrBackBottom = grey;
  m_dlgMotion.m_nCols = 3;
  m_dlgMotion.m_nRows = 3;
  m_dlgMotion.m_pLabels = m_pMotions ? &m_pMotions->columns : nullptr;
  m_dlgMotion.m_pImages = m_pMotions ? &m_pMotions->pictures : nullptr;
  m_dlgMotion.m_clrCell = cell;
  m_dlgMotion.m_nLabelMode = 0;
  m_dlgMotion.m_pCallbackData = this;
  m_dlgMotion.Create(IDD_MASKGRID, this);
  m_dlgMotion.MoveWindow(&m_rcPageArea);
  // The page and its name are added together, because the tab index is used directly as the page
  // index.
  m_arrPages.Add(&m_dlgMotion);
  name.LoadString(142);
  m_arrPageNames.Add(name);

  // "Blur": the mask shapes over the masked area, kept in the mask block (made when missing).
  if (!m_pOverlay->maskSettings) {
    m_pOverlay->maskSettings = std::make_shared<ClipMaskSettings>();
    // A project read from its file holds the chosen mask by index and name only.
    m_pOverlay->maskSettings->maskIndex = m_pOverlay->maskReference;
    // Goes through FixedName because the stored field may lack its terminator, which a plain
    // conversion to a string would need.
    CopyName(m_pOverlay->maskSettings->maskName, FixedName(m_pOverlay->maskName));
  }
  CSelectDlg& masks = m_dlgBlur.m_dlgMasks;
  masks.m_nCols = 3;
  masks.m_nRows = 2;
  masks.m_pLabels = m_pMasks ? &m_pMasks->columns : nullptr;
  masks.m_pImages = m_pMasks ? &m_pMasks->thumbnails : nullptr;
  masks.m_clrCell = cell;
  masks.m_nLabelMode = 0;
  masks.m_pCallbackData = this;
  // The sliders point into the mask block, so it has to exist before this call and must not be
  // replaced while the page is open.
  m_dlgBlur.m_itemsParams = MaskAreaItems(m_pOverlay->maskSettings.get());
  m_dlgBlur.m_itemsParams.leftMargin = leftMargin;
  m_dlgBlur.m_itemsParams.labelWidth = kChildLabelWidth;
  m_dlgBlur.Create(IDD_BLURDLG, this);
  m_dlgBlur.MoveWindow(&m_rcPageArea);
  m_arrPages.Add(&m_dlgBlur);
  name.LoadString(143);
  m_arrPageNames.Add(name);

  // "PIP": key colour, shade, border and rotation, all in the overlay block.
  m_nRotateDegrees = DegreesFromQuarterTurns(m_pOverlay->CompositingValue(Overlay::kQuarterTurns));
  CPartsTransparentDlg& key = m_dlgPIP.m_dlgPartsTransparent;
  key.m_itemsParams = KeyItems(m_pOverlay);
  key.m_itemsParams.pickCursor = CFileManager::GetAppFolder() + "/Datas/Cursors/Images/pick.cur";
  // The preview gets the same two addresses as the parameter items above, so it reads the edited
  // colour and level without a copy.
  key.m_pKeyColor = m_pOverlay->CompositingColour(Overlay::kKeyColour);
  key.m_pKeyLevel = m_pOverlay->CompositingInt(Overlay::kKeyLevel);
  // Borrowed pointers; the dialog's frame members own the bitmaps, and ReleaseFrames clears these
  // before letting go of them.
  key.m_pBackground = m_pFrameMain.get();
  key.m_pClipFrame = m_pFrameClip.get();
  key.m_pPlacement = m_pVideoConfig ? &m_pVideoConfig->placement : nullptr;
  m_dlgPIP.m_itemsShade = ShadeItems(m_pOverlay);
  m_dlgPIP.m_itemsBorder = BorderItems(m_pOverlay);
  m_dlgPIP.m_itemsRotate = RotateItems(m_pOverlay, &m_nRotateDegrees);
  // These children keep the child's own label width; only their left margin is set.
  for (EffectParamChildItems* items :
       {&key.m_itemsParams, &m_dlgPIP.m_itemsShade, &m_dlgPIP.m_itemsBorder, &m_dlgPIP.m_itemsRotate}) {
    items->leftMargin = leftMargin;
    items->labelWidth = kChildLabelWidth;
  }
  m_dlgPIP.Create(IDD_PIPEFFECTDLG, this);
  m_dlgPIP.MoveWindow(&m_rcPageArea);
  m_arrPages.Add(&m_dlgPIP);
  name.LoadString(144);
  m_arrPageNames.Add(name);
}

BOOL CVideoConfigDlg::OnInitDialog() {
  m_strTitle.LoadString(184);
  CBaseSkinDlg::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  m_rcTabStrip = CRect(client.left, m_rcTitle.bottom + 5, client.right, m_rcTitle.bottom + 35);
  // Ends 2 pixels above the bottom band; the buttons are later moved to page bottom + 2, which is
  // the top of that band.
  m_rcPageArea = CRect(client.left, m_rcTabStrip.bottom, client.right, m_rcBottomBand.top - 2);

  if (m_pProjManager) {
    int clip = 0;
    m_pFrameMain = m_pProjManager->GetClipFrameAtTime(0, &clip, nullptr, m_pProjManager->position, nullptr, TRUE);
    // Reset because the first call received the variable's address and may have changed it.
    clip = 0;
    m_pFrameClip = m_pProjManager->GetClipFrameAtTime(m_pProjManager->currentTrack, &clip, nullptr,
                                                      m_pProjManager->position, nullptr, TRUE);
  }

  m_arrPages.RemoveAll();
  m_arrPageNames.RemoveAll();
  if (m_pVideoConfig) {
    const int left = m_rcPageArea.left + 10;
    // The sliders take the left half after a 10 pixel margin: a page 810 wide gives a column of
    // (810 - 10) / 2 = 400, and the crop canvas gets the rest.
    m_rcFrameParams = CRect(left, m_rcPageArea.top, left + (m_rcPageArea.Width() - 10) / 2, m_rcPageArea.bottom);
    EffectParamChildItems items = FrameSliderItems(m_pVideoConfig);
    m_dlgFrameParams = MakeEffectParamChild(this, items);
    if (m_dlgFrameParams) {
      m_dlgFrameParams->ShowWindow(SW_SHOW);
      m_dlgFrameParams->MoveWindow(&m_rcFrameParams);
    }
    StoredRectF& crop = m_pVideoConfig->crop;
    // A crop without width or height stands for the whole picture, in percent. The default is
    // written into the configuration itself, so the canvas starts with a usable rectangle.
    if (crop.Width == 0 || crop.Height == 0) crop = StoredRectF{0, 0, 100, 100};
    m_dlgCrop.m_arrRects.RemoveAll();
    // The canvas is given the address of the configuration's own rectangle, which is why crop is a
    // reference and not a copy.
    m_dlgCrop.m_arrRects.Add(&crop);
    m_dlgCrop.m_pPicture = m_pFrameClip.get();
    m_dlgCrop.Create(IDD_CROPIMAGECONFIGDLG, this);
    m_dlgCrop.ShowWindow(SW_SHOW);
    m_dlgCrop.MoveWindow(CRect(m_rcFrameParams.right, m_rcPageArea.top, m_rcPageArea.right, m_rcPageArea.bottom));
    ::SetWindowPos(m_dlgCrop.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Added even when the child could not be made. ShowOnlyPage skips null entries, and the page
    // stays in step with its tab.
    m_arrPages.Add(m_dlgFrameParams.get());
    CString name;
    name.LoadString(141);
    m_arrPageNames.Add(name);
  }
  if (m_bOverlayPages && m_pOverlay && m_pProjManager) CreateOverlayPages(m_pVideoConfig ? 10 : 50);
  // Taken after the pages are built, so the default crop and a mask block made there belong to the
  // saved state and remain after Cancel.
  if (m_pOverlay) m_saveOverlay = *m_pOverlay;
  if (m_pVideoConfig) m_saveVideoConfig = *m_pVideoConfig;

  m_arrTabRects.RemoveAll();
  for (INT_PTR i = 0; i < m_arrPageNames.GetSize(); ++i) {
    // Tabs are 100 wide with a 1 pixel gap: tab 2 runs from 5 + 202 = 207 to 307, measured from
    // the strip's left edge.
    const int x = m_rcTabStrip.left + 5 + 101 * static_cast<int>(i);
    m_arrTabRects.Add(CRect(x, m_rcTabStrip.top, x + 100, m_rcTabStrip.bottom));
  }
  for (int id : {IDOK, IDCANCEL}) MoveControlTop(this, id, m_rcPageArea.bottom + 2);
  // Comes last because it needs the finished page list; it hides the pages that are not current.
  ShowPages();
  return TRUE;
}

void CVideoConfigDlg::ShowPages() {
  ShowOnlyPage(m_arrPages, m_nCurPage);
  // The crop canvas belongs to the "Video Frame" page; over the other pages it would hide half of
  // them, so it goes with its page.
  if (m_dlgCrop.GetSafeHwnd()) {
    // Index 0 is the frame page only when there is a video configuration; without one the motion
    // page takes that index.
    const bool frame = m_nCurPage == 0 && m_pVideoConfig;
    m_dlgCrop.ShowWindow(frame ? SW_SHOW : SW_HIDE);
    m_dlgCrop.EnableWindow(frame ? TRUE : FALSE);
  }
}

void CVideoConfigDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  for (INT_PTR i = 0; i < m_arrTabRects.GetSize(); ++i) {
    // A click on the current tab is passed over, which avoids a needless repaint and page switch.
    if (!m_arrTabRects[i].PtInRect(point) || i == m_nCurPage) continue;
    m_nCurPage = static_cast<int>(i);
    InvalidateRect(&m_rcTabStrip, FALSE);
    ShowPages();
    break;
  }
  // The base class gets the click even after a tab change, so its own mouse handling still runs.
  CBaseSkinDlg::OnLButtonDown(nFlags, point);
}

LRESULT CVideoConfigDlg::OnNcHitTest(CPoint point) { return CBaseSkinDlg::OnNcHitTest(point); }

void CVideoConfigDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  // Bounded by both arrays, so a paint that arrives while OnInitDialog is still filling them
  // cannot index past the shorter one.
  for (INT_PTR i = 0; i < m_arrTabRects.GetSize() && i < m_arrPageNames.GetSize(); ++i)
    PaintSettingsTab(&dc, m_arrTabRects[i], i == m_nCurPage, m_arrPageNames[i]);
}

LRESULT CVideoConfigDlg::OnCanvasObjectChanged(WPARAM, LPARAM) {
  // The message's parameters are ignored; the project manager is just told to refresh its
  // position.
  if (m_pProjManager) m_pProjManager->NotifyPositionChanged();
  return 1;
}

LRESULT CVideoConfigDlg::OnEffectParamChanged(WPARAM wParam, LPARAM) {
  // Other notifications on this message are acknowledged without telling the project manager.
  if (wParam == UM_EFFECT_PARAM_APPLIED && m_pProjManager) m_pProjManager->NotifyPositionChanged();
  return 1;
}

void CVideoConfigDlg::CommitGridChoices() {
  if (!m_pOverlay) return;
  const int mask = m_dlgBlur.m_dlgMasks.m_nSelected;
  // A negative selection means nothing was picked, so the stored mask is kept. The window test
  // leaves the overlay alone when the page was not created.
  if (m_dlgBlur.GetSafeHwnd() && mask >= 0) {
    if (!m_pOverlay->maskSettings) m_pOverlay->maskSettings = std::make_shared<ClipMaskSettings>();
    const CString name = m_pMasks ? SecondListString(m_pMasks->columns, mask) : CString();
    m_pOverlay->maskSettings->maskIndex = mask;
    m_pOverlay->maskReference = mask;  // what the compositing and the project file keep
    // The name is written to the mask block and to the overlay itself, from which
    // CreateOverlayPages rebuilds a missing block.
    CopyName(m_pOverlay->maskSettings->maskName, name);
    CopyName(m_pOverlay->maskName, name);
  }
  const int motion = m_dlgMotion.m_nSelected;
  if (m_dlgMotion.GetSafeHwnd() && motion >= 0) {
    if (!m_pOverlay->motionState) m_pOverlay->motionState = std::make_shared<MotionState>();
    MotionState& state = *m_pOverlay->motionState;
    // The grid index may lie beyond the presets. The preset pointer is then null, while index and
    // name are still recorded.
    const bool known = m_pMotions && motion < m_pMotions->presets.GetSize();
    const CString name = m_pMotions ? SecondListString(m_pMotions->columns, motion) : CString();
    // Points into the preset list's own array, so the list must outlive the motion state and must
    // not be resized while the pointer is in use.
    state.preset = known ? &m_pMotions->presets[motion] : nullptr;
    state.presetIndex = motion;
    CopyName(state.motionName, name);
    state.enabled = state.motionName[0] != 0 ? 1 : 0;  // an empty name means no motion
    CopyName(m_pOverlay->motionName, name);
  }
}

void CVideoConfigDlg::ReleaseFrames() {
  // The borrowed pointers are cleared before the owners are reset, so that a late repaint does not
  // draw a bitmap that is gone.
  m_dlgPIP.m_dlgPartsTransparent.m_pBackground = nullptr;
  m_dlgPIP.m_dlgPartsTransparent.m_pClipFrame = nullptr;
  m_dlgCrop.m_pPicture = nullptr;
  m_pFrameMain.reset();
  m_pFrameClip.reset();
}

// The quarter turns are written only when the counter differs from the stored value. A stored 5
// reads as 0 degrees, so it stays 5 if the user does not turn the clip.
void CVideoConfigDlg::OnOK() {
  // The rotate buttons count degrees; the compositing turns the clip by quarter turns.
  if (m_pOverlay && m_dlgPIP.GetSafeHwnd() &&
      m_nRotateDegrees != DegreesFromQuarterTurns(m_pOverlay->CompositingValue(Overlay::kQuarterTurns)))
    layout::PutI32(m_pOverlay->compositing, Overlay::kQuarterTurns, QuarterTurnsFromDegrees(m_nRotateDegrees));
  // Must precede SaveProject, or the saved project would lack the new mask and motion.
  CommitGridChoices();
  if (m_pProjManager) m_pProjManager->SaveProject();
  ReleaseFrames();
  EndDialog(IDOK);
}

void CVideoConfigDlg::OnCancel() {
  // Assigns into the caller's block instead of exchanging it, so addresses of the block's fields
  // held by the pages stay valid until they close.
  if (m_pOverlay) *m_pOverlay = m_saveOverlay;
  if (m_pVideoConfig) *m_pVideoConfig = m_saveVideoConfig;
  ReleaseFrames();
  EndDialog(IDCANCEL);
}
