/*
 * Runs the button side of a colour pick, from the click that creates the popup to the final
 * message sent to the parent. The popup reports to this control by UM_COLOR_ messages, and the
 * handlers here store the colour, redraw the face and pass a message on with the control id. A
 * popup that has a window owns itself and goes away after its final message, so no pointer to it
 * is kept here; m_bPopupOpen is the only trace of it.
 */
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"

#include <algorithm>

#include "ReUse/Control/ColorSelectButton/CJColorPopup.h"

IMPLEMENT_DYNCREATE(CCJColorPicker, CButton)

BEGIN_MESSAGE_MAP(CCJColorPicker, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_WM_CREATE()
ON_MESSAGE(UM_COLOR_SELENDOK, OnSelEndOK)
ON_MESSAGE(UM_COLOR_SELENDCANCEL, OnSelEndCancel)
ON_MESSAGE(UM_COLOR_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CCJColorPicker::CCJColorPicker() : m_strDefaultBox("Automatic"), m_strCustomBox("Custmize...") {
  m_crBk = ::GetSysColor(COLOR_3DFACE);
  m_crText = ::GetSysColor(COLOR_BTNTEXT);
}

void CCJColorPicker::Redraw() {
  if (!m_hWnd) return;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CCJColorPicker::SetBkColour(COLORREF color) {
  m_crBk = color;
  Redraw();
}

void CCJColorPicker::SetTextColour(COLORREF color) {
  m_crText = color;
  Redraw();
}

void CCJColorPicker::SetColor(COLORREF color) {
  if (m_nPickMode == 1)
    SetTextColour(color);
  else
    SetBkColour(color);
}

// A control from a dialog template is attached after its window exists and gets no WM_CREATE here,
// so the owner-draw style and the size are set at this point; OnCreate covers windows made by
// Create.
void CCJColorPicker::PreSubclassWindow() {
  ModifyStyle(0, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
  SetPickerSize();
}

int CCJColorPicker::OnCreate(LPCREATESTRUCT cs) {
  if (CButton::OnCreate(cs) == -1) return -1;
  SetPickerSize();
  return 0;
}

// With 2-pixel edges and 17-pixel scroll thumbs, side is max(17, 10) = 17, so the control becomes
// 21 high and at least 38 wide. The existing height is ignored, while a larger width is kept.
void CCJColorPicker::SetPickerSize() {
  if (!m_hWnd) return;
  const int cxEdge = ::GetSystemMetrics(SM_CXEDGE), cyEdge = ::GetSystemMetrics(SM_CYEDGE);
  const int arrowW = std::max(::GetSystemMetrics(SM_CXHTHUMB), 5 * cxEdge);
  const int arrowH = std::max(::GetSystemMetrics(SM_CYVTHUMB), 5 * cyEdge);
  const int side = std::max(arrowW, arrowH);
  CRect rect;
  GetWindowRect(&rect);
  CWnd* parent = GetParent();
  // MoveWindow expects a child's position in its parent's client coordinates, so the screen
  // rectangle is converted first.
  if (parent) parent->ScreenToClient(&rect);
  const int width = std::max(rect.Width(), 2 * cxEdge + 2 * side);
  MoveWindow(rect.left, rect.top, width, side + 2 * cyEdge, TRUE);
  GetClientRect(&rect);
  m_rcArrow.SetRect(rect.right - side - cxEdge, rect.top + cyEdge, rect.right - cxEdge, rect.bottom - cyEdge);
}

void CCJColorPicker::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = CDC::FromHandle(dis->hDC);
  CRect r = dis->rcItem;
  const UINT state = dis->itemState;
  dc->FillSolidRect(&r, m_crBk);
  dc->DrawEdge(&r, ((state & ODS_SELECTED) || m_bPopupOpen) ? EDGE_SUNKEN : EDGE_ETCHED, BF_RECT);
  CRect face = r;
  face.DeflateRect(2, 2);
  CBrush brush(m_crBk);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = static_cast<CPen*>(dc->SelectStockObject((state & ODS_DISABLED) ? WHITE_PEN : BLACK_PEN));
  dc->Rectangle(&face);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  CString text;
  GetWindowText(text);
  if (!text.IsEmpty()) {
    dc->SetBkMode(TRANSPARENT);
    if (state & ODS_DISABLED) {
      // Disabled text is drawn twice, a highlight copy one pixel down and right and then the
      // shadow copy on top, which gives the engraved look.
      CRect shifted = r;
      shifted.OffsetRect(1, 1);
      dc->SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
      dc->DrawText(text, &shifted, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
      dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
      dc->DrawText(text, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    } else {
      dc->SetTextColor(m_crText == CLR_DEFAULT ? RGB(0, 0, 0) : m_crText);
      dc->DrawText(text, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
  }
}

void CCJColorPicker::NotifyParent(UINT message, COLORREF color) {
  CWnd* parent = GetParent();
  if (parent) parent->SendMessage(message, color, static_cast<LPARAM>(GetDlgCtrlID()));
}

void CCJColorPicker::OnClicked() {
  m_bPopupOpen = TRUE;
  CRect rect;
  GetWindowRect(&rect);
  // The popup opens at the button's lower left corner in screen coordinates. GetColor() becomes
  // its start colour, the one it sends back on cancel.
  auto* popup = new CCJColorPopup(CPoint(rect.left, rect.bottom), GetColor(), this, m_strDefaultBox, m_strCustomBox);
  if (!popup->GetSafeHwnd()) {
    // No window, so nothing will ever end the pick: the picker stays closed.
    delete popup;
    m_bPopupOpen = FALSE;
    return;
  }
  NotifyParent(UM_COLOR_DROPDOWN, GetColor());
}

// The flag is cleared before SetColor so that the redraw there already shows the raised edge. A
// cancel also comes through here with the popup's start colour, which undoes whatever OnSelChange
// stored while tracking.
void CCJColorPicker::EndPick(UINT message, COLORREF color) {
  m_bPopupOpen = FALSE;
  SetColor(color);
  NotifyParent(UM_COLOR_CLOSEUP, color);
  NotifyParent(message, color);
}

LRESULT CCJColorPicker::OnSelEndOK(WPARAM wParam, LPARAM) {
  EndPick(UM_COLOR_SELENDOK, static_cast<COLORREF>(wParam));
  return TRUE;
}

LRESULT CCJColorPicker::OnSelEndCancel(WPARAM wParam, LPARAM) {
  EndPick(UM_COLOR_SELENDCANCEL, static_cast<COLORREF>(wParam));
  return TRUE;
}

LRESULT CCJColorPicker::OnSelChange(WPARAM wParam, LPARAM) {
  // Without tracking the button keeps its colour while the user moves over the cells, but the
  // parent is told of each change either way.
  if (m_bTrackSelection) SetColor(static_cast<COLORREF>(wParam));
  NotifyParent(UM_COLOR_SELCHANGE, static_cast<COLORREF>(wParam));
  return TRUE;
}

void DDX_PickerColor(CDataExchange* dx, int nIDC, COLORREF& value) {
  HWND hwnd = dx->PrepareCtrl(nIDC);
  // Only a window already attached to a CCJColorPicker object is found; for any other control the
  // exchange does nothing and value stays as it was.
  auto* picker = DYNAMIC_DOWNCAST(CCJColorPicker, CWnd::FromHandlePermanent(hwnd));
  if (!picker) return;
  if (dx->m_bSaveAndValidate)
    value = picker->GetColor();
  else
    picker->SetColor(value);
}
