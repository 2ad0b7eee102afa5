/*
 * Creates sliders and buttons row by row and keeps their pointers, ids, labels, bound variables
 * and defaults in parallel arrays, where one index means one control. A slider move arrives as
 * UM_SLIDER_POS_CHANGED and a click as a command; both are looked up by id, written into the bound
 * variable and then reported to the parent with SendMessage, so the parent finds the new value in
 * place. The window must exist before items are added. The bound variables belong to the owner and
 * must outlive their controls, which RemoveAllItems destroys.
 */
#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"

#include <cstring>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/EffectPanels/SelectParticleDlg.h"
#include "ReUse/StringManager.h"
#include "ReUse/SystemInfo.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDataExchange.h"

const char* const g_anchorNames[9] = {"Left Top",     "Center Top",  "Right Top",     "Left Center", "Center",
                                      "Right Center", "Left Bottom", "Center Bottom", "Right Bottom"};

CString AnchorName(int index) { return CString(g_anchorNames[(index < 0 || index > 8) ? 0 : index]); }

namespace {

EffectConfigPickers DefaultPickers() {
  EffectConfigPickers p;
  // The editor's colour dialog takes its place here once it is part of the program.
  p.chooseColor = [](CWnd* parent, CWnd*, const CString&, COLORREF* colour) {
    // Looked up at each call, so a dialog installed later is used without resetting the pickers.
    // With none installed the click counts as cancelled.
    return Pickers().chooseColor ? Pickers().chooseColor(parent, colour) : FALSE;
  };
  // With no anchor picker set, a click on an anchor button leaves its value alone.
  p.chooseAnchor = nullptr;
  p.runParticlePicker = [](CSelectParticleDlg* picker) { return picker->DoModal() == IDOK ? TRUE : FALSE; };
  return p;
}

// Pairs of description and pattern, each ended by a null, with an empty string closing the list.
// Code that measures it with strlen would see only the first description.
const char kPictureFilter[] = "Bmp(*.Bmp)\0*.bmp\0Png(*.png)\0*.png\0Jpeg(*.jpg)\0*.jpg\0Gif(*.gif)\0*.gif\0\0";

// Returns the raw bits, whatever the type: a float of 1.5 comes back as 1069547520, not 1. The
// defaults are kept in this form, so one int array serves int and float sliders.
int Bits32(const void* p) {
  int v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

CString DegreesText(int v) {
  CString s;
  s.Format("%d", v);
  return s;
}

}  // namespace

EffectConfigPickers& EffectPickers() {
  // One instance for the whole program, built on first use. Callers change the pickers through the
  // returned reference.
  static EffectConfigPickers pickers = DefaultPickers();
  return pickers;
}

void ResetEffectPickers() { EffectPickers() = DefaultPickers(); }

BEGIN_MESSAGE_MAP(CImageEffectConfigDlg, CDialog)
ON_WM_PAINT()
ON_BN_CLICKED(IDC_EFFECT_DEFAULT, OnBnClickedDefault)
ON_BN_CLICKED(IDC_EFFECT_RETURN, OnBnClickedReturn)
ON_WM_SIZE()
ON_MESSAGE(UM_SLIDER_POS_CHANGED, OnSliderPosChanged)
END_MESSAGE_MAP()

CImageEffectConfigDlg::CImageEffectConfigDlg(CWnd* pParent) : CDialog(IDD_IMAGE_EFFECT_CONFIG, pParent) {}

CImageEffectConfigDlg::~CImageEffectConfigDlg() {
  // The sliders hold pointers to the three bitmap items, so they go before the items are deleted.
  RemoveAllItems();
  delete m_pThumbItem;
  delete m_pChannelItem1;
  delete m_pChannelItem2;
}

void CImageEffectConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EFFECT_RETURN, m_btnReturn);
  DDX_Control(pDX, IDC_EFFECT_DEFAULT, m_btnDefault);
}

BOOL CImageEffectConfigDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Read only while the dialog is being set up, so m_bShowButtons has to be set before the window
  // is created.
  if (!m_bShowButtons) {
    for (int id : {IDC_EFFECT_RETURN, IDC_EFFECT_DEFAULT}) {
      ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
      ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
  }
  // All sliders share these three items. The null tests let a window created a second time reuse
  // them.
  if (!m_pThumbItem) m_pThumbItem = new CBitItem(131, 6, 12, 0);
  if (!m_pChannelItem1) m_pChannelItem1 = new CBitItem(132, 0, 0, 0);
  if (!m_pChannelItem2) m_pChannelItem2 = new CBitItem(133, 0, 0, 0);
  // With the default margin of 10 and row height of 20, a client area of 400 by 300 gives left 10,
  // top 20, right 390 and bottom 280. OnSize does not measure again, so rows keep this width after
  // a resize.
  GetClientRect(&m_rcArea);
  m_rcArea.left += m_nLeftMargin;
  m_rcArea.top += m_nRowHeight;
  m_rcArea.bottom -= m_nRowHeight;
  m_rcArea.right = m_rcArea.right - m_nRowHeight + m_nLeftMargin;
  ResetCursor();
  return TRUE;
}

// Puts the cursor one step above the first row. By default controls start at x = 10 + 160 + 5 =
// 175 and the cursor spans y 0 to 20, so NextRow yields 40 to 60, then 80 to 100.
void CImageEffectConfigDlg::ResetCursor() {
  m_rcCursor = m_rcArea;
  m_rcCursor.left += m_nLabelWidth + 5;
  m_rcCursor.top = 0;
  m_rcCursor.bottom = m_nRowHeight;
}

CRect CImageEffectConfigDlg::NextRow() const {
  CRect r = m_rcCursor;
  r.top += 2 * m_nRowHeight;
  r.bottom += 2 * m_nRowHeight;
  return r;
}

// Sliders and buttons draw on one id counter, and RemoveAllItems does not reset it. A late message
// from a removed control therefore matches no newer one.
void CImageEffectConfigDlg::AdvanceCursor(const CRect& row) {
  m_rcCursor = row;
  ++m_nNextId;
}

int CImageEffectConfigDlg::AddSliderItem(EffectSliderItem item) {
  // The size limit also guards the fixed default array, whose last index is kMaxItems - 1. A
  // refused item leaves arrays, cursor and id counter as they were.
  if (!m_hWnd || !item.pValue || m_arrSliders.GetSize() >= kMaxItems) return 0;
  const int index = static_cast<int>(m_arrSliders.GetSize());
  m_arrSliderLabels.Add(item.strLabel);
  m_arrSliderValues.Add(item.pValue);
  // "Defaut" returns to the value the variable held when its row was added.
  m_nSliderDefaults[index] = Bits32(item.pValue);
  auto* slider = new CBitSlider;
  slider->m_backColor = m_clrBack;
  m_arrSliders.Add(slider);
  const CRect row = NextRow();
  const int id = m_nNextId;
  slider->Create(WS_CHILD | WS_VISIBLE, row, this, id);
  slider->SetNotifyId(id);
  slider->SetCursor(CSystemInfo::LoadHandCursor());
  slider->SetThumbItem(m_pThumbItem);
  slider->SetChannelItems(m_pChannelItem1, m_pChannelItem2);
  slider->SetThumbOffset(3);
  slider->SetRange(item.nMin, item.nMax, FALSE);
  slider->SetLineSize(0);
  // The id is not registered yet, so these notifications change nothing.
  slider->SetPosNotify(Bits32(item.pValue));
  // The first call used the float's raw bits as a position; this one replaces it with the
  // hundredfold, 1.5 giving 150. Were the id registered by now, the truncated position would be
  // written back: 0.126 gives 12 and would turn into 0.12.
  if (item.bFloat == 1) {
    float f = 0;
    std::memcpy(&f, item.pValue, sizeof f);
    slider->SetPosNotify(static_cast<int>(f * 100.0));
  }
  slider->ShowWindow(SW_SHOW);
  slider->MoveWindow(row);
  m_arrSliderIds.Add(static_cast<UINT>(id));
  m_arrSliderReserved.Add(item.pReserved);
  m_arrSliderFloat.Add(item.bFloat == 1 ? 1u : 0u);
  AdvanceCursor(row);
  return id;
}

int CImageEffectConfigDlg::AddButtonItem(EffectButtonItem item) {
  const int kind = item.nKind;
  // Kinds 8 and 9 lie between the two ranges and are refused.
  const bool supported = (kind >= 2 && kind <= 7) || (kind >= 10 && kind <= 12);
  if (!m_hWnd || !item.pValue || !supported || m_arrButtons.GetSize() >= kMaxItems) return 0;
  const int index = static_cast<int>(m_arrButtons.GetSize());
  m_arrButtonLabels.Add(item.strLabel);
  m_arrButtonValues.Add(item.pValue);
  // A particle picker is an object, not a value: nothing of it is restored by "Defaut".
  m_nButtonDefaults[index] = kind == kEffectButtonParticle ? 0 : Bits32(item.pValue);
  auto* button = new CxSkinButton;
  button->SetTextColor(0xDCDCDC);
  button->SetStateColors(0x646464, 0x646464, 0x646464, 0x646464, 0x646464);
  const int value = kind == kEffectButtonParticle ? 0 : Bits32(item.pValue);
  DWORD style = WS_CHILD | WS_VISIBLE;
  CString text;
  switch (kind) {
    case kEffectButtonYesNo:
      style |= BS_AUTOCHECKBOX;
      // Exactly 1 means yes; a stored 2 shows "No" and stays unchecked.
      text = value == 1 ? "Yes" : "No";
      break;
    case kEffectButtonRadio:
      style |= BS_AUTORADIOBUTTON;
      text = "Click";
      break;
    // An angle out of range is only displayed as 0; the variable keeps it until a click. A stored
    // 400 shows "0", and the click then resets it to 0 before adding 90.
    case kEffectButtonAngleUp: text = DegreesText((value < 0 || value > 359) ? 0 : value); break;
    case kEffectButtonAngleDown: text = DegreesText((value < -359 || value > 0) ? 0 : value); break;
    case kEffectButtonAnchor: text = AnchorName(value); break;
    case kEffectButtonFont: text.Format("%s", static_cast<LOGFONT*>(item.pValue)->lfFaceName); break;
    case kEffectButtonPath: {
      const char* path = *static_cast<char**>(item.pValue);
      text = path ? path : "";
      break;
    }
    default: break;
  }
  const CRect row = NextRow();
  const int id = m_nNextId;
  button->Create(text, style, row, this, id);
  CSelectParticleDlg* picker = nullptr;
  if (kind == kEffectButtonYesNo) {
    if (value == 1) button->SetCheck(BST_CHECKED);
  } else if (kind == kEffectButtonRadio) {
    button->SetCheck(value);
  } else if (kind == kEffectButtonColor) {
    // All five states get the same colour, so the button stays a plain swatch under the mouse or
    // when pressed.
    const COLORREF c = static_cast<COLORREF>(value);
    button->SetStateColors(c, c, c, c, c);
  } else if (kind == kEffectButtonParticle) {
    picker = static_cast<CSelectParticleDlg*>(item.pValue);
    button->SetIconImage(picker->SelectedImage());
    button->m_nGlyph = 13;
  }
  m_arrButtons.Add(button);
  // Added for every kind, null for all but the particle button, to keep this array in step with
  // the others.
  m_arrButtonPickers.Add(picker);
  button->ShowWindow(SW_SHOW);
  button->MoveWindow(row);
  m_arrButtonIds.Add(static_cast<UINT>(id));
  m_arrButtonKinds.Add(static_cast<UINT>(kind));
  AdvanceCursor(row);
  return id;
}

// Gives the same 0 as a refused item and uses up neither a row nor an id.
int CImageEffectConfigDlg::AddChoiceItem(EffectChoiceItem) { return 0; }

void CImageEffectConfigDlg::RemoveAllItems() {
  for (INT_PTR i = 0; i < m_arrSliders.GetSize(); ++i) {
    auto* slider = static_cast<CBitSlider*>(m_arrSliders[i]);
    // The window goes first, while its C++ object can still handle the messages of its
    // destruction.
    if (slider->GetSafeHwnd()) slider->DestroyWindow();
    delete slider;
  }
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
    auto* button = static_cast<CxSkinButton*>(m_arrButtons[i]);
    if (button->GetSafeHwnd()) button->DestroyWindow();
    delete button;
  }
  m_arrSliderValues.RemoveAll();
  m_arrSliders.RemoveAll();
  m_arrSliderIds.RemoveAll();
  m_arrSliderLabels.RemoveAll();
  m_arrSliderReserved.RemoveAll();
  m_arrSliderFloat.RemoveAll();
  m_arrButtonValues.RemoveAll();
  m_arrButtons.RemoveAll();
  m_arrButtonIds.RemoveAll();
  m_arrButtonKinds.RemoveAll();
  m_arrButtonLabels.RemoveAll();
  m_arrButtonPickers.RemoveAll();
  ResetCursor();
}

void CImageEffectConfigDlg::StoreSliderPos(int index, int pos) {
  void* target = m_arrSliderValues[index];
  if (m_arrSliderFloat[index]) {
    // A float variable holds the value, the slider its hundredfold.
    const float f = static_cast<float>(pos) / 100.0f;
    std::memcpy(target, &f, sizeof f);
  } else {
    // Writes exactly four bytes. A wider variable, such as a 64-bit duration, keeps its other
    // half.
    std::memcpy(target, &pos, sizeof pos);
  }
}

LRESULT CImageEffectConfigDlg::OnSliderPosChanged(WPARAM wParam, LPARAM lParam) {
  const int index = CStringManager::IndexOfValue(&m_arrSliderIds, static_cast<UINT>(wParam));
  // Ids that are not registered, such as that of a slider still being set up, end here with
  // nothing written.
  if (index < 0) return 0;
  StoreSliderPos(index, static_cast<int>(lParam));
  auto* slider = static_cast<CBitSlider*>(m_arrSliders[index]);
  CRect r, client;
  slider->GetWindowRect(&r);
  ScreenToClient(&r);
  GetClientRect(&client);
  // Repaints just the strip to the right of the slider, where OnPaint draws the value.
  InvalidateRect(CRect(r.right, r.top, client.right, r.bottom), TRUE);
  if (CWnd* parent = GetParent())
    parent->SendMessage(UM_EFFECT_PARAM_CHANGED, UM_EFFECT_PARAM_APPLIED, static_cast<LPARAM>(wParam));
  return 1;
}

BOOL CImageEffectConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The high word of wParam is the notification code, and BN_CLICKED is 0, so the whole wParam
  // equals a bare id only for a click. Other notifications of the same button find no match. The
  // base call still has to follow, as it serves the message map's own buttons.
  const int index = CStringManager::IndexOfValue(&m_arrButtonIds, static_cast<UINT>(wParam));
  if (index >= 0) OnButtonClicked(index);
  return CDialog::OnCommand(wParam, lParam);
}

void CImageEffectConfigDlg::OnButtonClicked(int index) {
  auto* button = static_cast<CxSkinButton*>(m_arrButtons[index]);
  void* value = m_arrButtonValues[index];
  int* number = static_cast<int*>(value);
  // Taken before a picker or callback runs, so the closing message does not depend on the arrays
  // still holding this row.
  const UINT id = m_arrButtonIds[index];
  bool changed = true;  // whether the bound variable got a value
  switch (m_arrButtonKinds[index]) {
    // The automatic button styles have already switched the check mark when the click arrives, so
    // GetCheck gives the new state.
    case kEffectButtonYesNo:
    case kEffectButtonRadio:
      *number = button->GetCheck() == BST_CHECKED ? 1 : 0;
      button->SetWindowText(*number ? "Yes" : "No");
      break;
    case kEffectButtonAngleUp:
      // Steps run 0, 90, 180, 270 and back to 0, as 360 wraps. Odd angles wrap too: 350 becomes
      // 440 and then 0.
      if (*number > 359) *number = 0;
      *number += 90;
      if (*number > 359) *number = 0;
      button->SetWindowText(DegreesText(*number));
      break;
    case kEffectButtonAngleDown:
      // Mirror image of the case above: 0, -90, -180, -270, then -360 wraps to 0.
      if (*number < -359) *number = 0;
      *number -= 90;
      if (*number < -359) *number = 0;
      button->SetWindowText(DegreesText(*number));
      break;
    case kEffectButtonColor: {
      // The dialog works on a local copy, so cancelling leaves the bound colour untouched.
      COLORREF colour = *static_cast<COLORREF*>(value);
      if (EffectPickers().chooseColor && EffectPickers().chooseColor(this, GetParent(), m_strPickCursor, &colour)) {
        *static_cast<COLORREF*>(value) = colour;
        button->SetStateColors(colour, colour, colour, colour, colour);
        button->Refresh();
        // A chosen colour sends two messages: this one at once, and the general change message at
        // the end.
        if (CWnd* parent = GetParent())
          parent->SendMessage(UM_EFFECT_PREVIEW_REDRAW, 0, reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
      } else {
        changed = false;
      }
      break;
    }
    case kEffectButtonAnchor: {
      CRect r;
      button->GetWindowRect(&r);
      // A stored index out of range starts the picker at 0, and a result outside 0 to 8 is treated
      // like a cancel.
      int chosen = (*number < 0 || *number > 8) ? 0 : *number;
      if (EffectPickers().chooseAnchor && EffectPickers().chooseAnchor(CPoint(r.left, r.bottom + 1), &chosen) &&
          chosen >= 0 && chosen <= 8) {
        *number = chosen;
        button->SetWindowText(AnchorName(chosen));
      } else {
        changed = false;
      }
      break;
    }
    case kEffectButtonFont: {
      auto* font = static_cast<LOGFONT*>(value);
      // The picker edits a copy of the whole structure, which is assigned back only on success.
      // The caption is set either way, from whatever font is now stored.
      LOGFONT chosen = *font;
      changed = Pickers().chooseFont && Pickers().chooseFont(this, &chosen);
      if (changed) *font = chosen;
      CString face;
      face.Format("%s", font->lfFaceName);
      button->SetWindowText(face);
      break;
    }
    case kEffectButtonPath: {
      CString path;
      if (Pickers().chooseOpenFile && Pickers().chooseOpenFile(this, kPictureFilter, &path) && !path.IsEmpty()) {
        // The variable keeps the heap copy; the old string is released.
        char** slot = static_cast<char**>(value);
        // The stored pointer has to be null or come from new char[], since it is released here.
        delete[](*slot);
        // The extra element is zeroed by the trailing parentheses, so copying n characters leaves
        // the string terminated.
        const int n = path.GetLength();
        *slot = new char[n + 1]();
        std::memcpy(*slot, path.GetString(), static_cast<size_t>(n));
        button->SetWindowText(path);
      } else {
        changed = false;
      }
      break;
    }
    case kEffectButtonParticle: {
      auto* picker = static_cast<CSelectParticleDlg*>(m_arrButtonPickers[index]);
      if (picker && EffectPickers().runParticlePicker && EffectPickers().runParticlePicker(picker)) {
        button->SetIconImage(picker->SelectedImage());
        button->Refresh();
        // Runs before the parent is told, so an owner that stores its block on that message
        // includes what the callback wrote.
        if (picker->m_pfnChosen) picker->m_pfnChosen(picker);
      } else {
        changed = false;
      }
      break;
    }
    default: changed = false; break;
  }
  // The owner hears of every value a button gave, as of every slider move.
  if (CWnd* parent = changed ? GetParent() : nullptr)
    parent->SendMessage(UM_EFFECT_PARAM_CHANGED, UM_EFFECT_PARAM_APPLIED, static_cast<LPARAM>(id));
}

void CImageEffectConfigDlg::OnBnClickedDefault() {
  for (INT_PTR i = 0; i < m_arrSliders.GetSize(); ++i) {
    auto* slider = static_cast<CBitSlider*>(m_arrSliders[i]);
    int pos = m_nSliderDefaults[i];
    if (m_arrSliderFloat[i]) {
      float f = 0;
      std::memcpy(&f, &m_nSliderDefaults[i], sizeof f);
      pos = static_cast<int>(f * 100.0);
    }
    // Moving the slider goes through OnSliderPosChanged, which stores the rounded position; the
    // copy after it puts the exact bits back. A default of 0.126 passes through 0.12 and ends as
    // 0.126 again.
    slider->SetPosNotify(pos);
    std::memcpy(m_arrSliderValues[i], &m_nSliderDefaults[i], sizeof(int));
  }
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
    // The bound pointer leads to the picker object itself, so the copy below would overwrite its
    // first bytes.
    if (m_arrButtonKinds[i] == kEffectButtonParticle) continue;
    static_cast<CxSkinButton*>(m_arrButtons[i])->SetCheck(m_nButtonDefaults[i]);
    std::memcpy(m_arrButtonValues[i], &m_nButtonDefaults[i], sizeof(int));
  }
  // One more message after all values are in place, because those sent during the slider moves
  // came before the exact bits were back. Its id of 0 names no row, as row ids start at 20000.
  if (CWnd* parent = GetParent()) parent->SendMessage(UM_EFFECT_PARAM_CHANGED, UM_EFFECT_PARAM_APPLIED, 0);
}

void CImageEffectConfigDlg::OnBnClickedReturn() {
  // The rows are gone before the parent is asked to lay out its page.
  RemoveAllItems();
  if (CWnd* parent = GetParent()) parent->SendMessage(UM_EFFECT_PAGE_LAYOUT, 0, 0);
  // Named explicitly because this class overrides OnCancel with an empty body, which keeps Escape
  // from closing the column.
  CDialog::OnCancel();
}

void CImageEffectConfigDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (::GetDlgItem(m_hWnd, IDC_EFFECT_RETURN)) LayoutButtons();
}

void CImageEffectConfigDlg::LayoutButtons() {
  CRect client;
  GetClientRect(&client);
  for (int id : {IDC_EFFECT_DEFAULT, IDC_EFFECT_RETURN}) {
    HWND h = ::GetDlgItem(m_hWnd, id);
    if (!h) continue;
    CRect r;
    ::GetWindowRect(h, &r);
    ScreenToClient(&r);
    // Only the vertical position changes: the lower edge sits 15 pixels above the client bottom.
    // With a client height of 300 and a button height of 25, the top is 260.
    const int height = r.Height();
    ::MoveWindow(h, r.left, client.bottom - 15 - height, r.Width(), height, TRUE);
  }
}

void CImageEffectConfigDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  {
    // The inner scope ends the Graphics object before plain GDI draws on the same device context;
    // the two must not use it at the same time.
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::SolidBrush brush(m_clrBack);
    g.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_clrText);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  for (INT_PTR i = 0; i < m_arrSliders.GetSize(); ++i) {
    auto* slider = static_cast<CBitSlider*>(m_arrSliders[i]);
    if (!slider->GetSafeHwnd()) break;
    CRect r;
    slider->GetWindowRect(&r);
    ScreenToClient(&r);
    // Labels are right-aligned in x 10 to 170 by default, just left of the controls at 175.
    CRect label(m_nLeftMargin, r.top, m_nLeftMargin + m_nLabelWidth, r.bottom);
    dc.DrawText(m_arrSliderLabels[i] + ":", &label, DT_RIGHT);
    CString value;
    value.Format("%d", Bits32(m_arrSliderValues[i]));
    // A float is shown as its slider position: 1.5 appears as 150.
    if (m_arrSliderFloat[i]) {
      float f = 0;
      std::memcpy(&f, m_arrSliderValues[i], sizeof f);
      value.Format("%d", static_cast<int>(f * 100.0));
    }
    // The box grows with the text: "150" at an average character width of 7 gets 3 * 7 + 2 = 23
    // pixels.
    CRect box(r.right + 2, r.top, r.right + 2 + value.GetLength() * tm.tmAveCharWidth + 2, r.bottom);
    dc.DrawText(value, &box, DT_RIGHT);
  }
  // Buttons need only their label here, as they show their value on their own face.
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
    auto* button = static_cast<CxSkinButton*>(m_arrButtons[i]);
    if (!button->GetSafeHwnd()) break;
    CRect r;
    button->GetWindowRect(&r);
    ScreenToClient(&r);
    CRect label(m_nLeftMargin, r.top, m_nLeftMargin + m_nLabelWidth, r.bottom);
    dc.DrawText(m_arrButtonLabels[i] + ":", &label, DT_RIGHT);
  }
}
