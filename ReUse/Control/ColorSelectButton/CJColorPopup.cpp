/*
 * Shows a window with a ten-column grid of fixed colours, an optional default box above it and an
 * optional custom box below, and turns mouse and key input into one picked colour. Mouse moves and
 * arrow keys go through MoveHotCell, which repaints the affected cells and previews the colour to
 * the picker. Release, Enter, Space, Escape and loss of activation end in FinishPick, which sends
 * the result and destroys the window; the object then deletes itself. Layout must come before
 * tips, hit tests and painting, since they use the rectangles and column count it computes.
 */
#include "ReUse/Control/ColorSelectButton/CJColorPopup.h"

#include <algorithm>
#include <vector>

#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "platform/mfc/CColorDialog.h"

#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif
#ifndef WM_PALETTECHANGED
#define WM_PALETTECHANGED 0x0311
#endif

// The values are COLORREFs, with red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
// The order is the order on screen in rows of ten: index 10, "Dark yellow", starts the second row.
// The 40 is repeated in Initialise, GetColour and GetColourName and must change with it.
const PopupColourEntry CCJColorPopup::kColours[40] = {
    {0x000000, "Black"},
    {0x002AA5, "Brown"},
    {0x404000, "Dark Olive Green"},
    {0x005500, "Dark Green"},
    {0x5E0000, "Dark Teal"},
    {0x8B0000, "Dark blue"},
    {0x82004B, "Indigo"},
    {0x282828, "Dark grey"},
    {0x00008B, "Dark red"},
    {0x2068FF, "Orange"},
    {0x008B8B, "Dark yellow"},
    {0x009300, "Green"},
    {0x8E8E38, "Teal"},
    {0xFF0000, "Blue"},
    {0xC07B7B, "Blue-grey"},
    {0x666666, "Grey - 40"},
    {0x0000FF, "Red"},
    {0x5BADFF, "Light orange"},
    {0x32CD32, "Lime"},
    {0x71B33C, "Sea green"},
    {0xD4FF7F, "Aqua"},
    {0xC09E7D, "Light blue"},
    {0x800080, "Violet"},
    {0x7F7F7F, "Grey - 50"},
    {0xCBC0FF, "Pink"},
    {0x00D7FF, "Gold"},
    {0x00FFFF, "Yellow"},
    {0x00FF00, "Bright green"},
    {0xD0E040, "Turquoise"},
    {0xFFFFC0, "Skyblue"},
    {0x480048, "Plum"},
    {0xC0C0C0, "Light grey"},
    {0xE1E4FF, "Rose"},
    {0x8CB4D2, "Tan"},
    {0xE0FFFF, "Light yellow"},
    {0x98FB98, "Pale green "},
    {0xEEEEAF, "Pale turquoise"},
    {0x8B8368, "Pale blue"},
    {0xFAE6E6, "Lavender"},
    {0xFFFFFF, "White"},
};

BEGIN_MESSAGE_MAP(CCJColorPopup, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_NCDESTROY()
ON_WM_KILLFOCUS()
ON_WM_ACTIVATEAPP()
ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
END_MESSAGE_MAP()

CCJColorPopup::CCJColorPopup() { Initialise(); }

// The window is created inside the constructor, so the caller learns of a failure only by testing
// the window handle. The texts and picker are stored first because Create lays out the popup from
// them.
CCJColorPopup::CCJColorPopup(CPoint topLeft, COLORREF colour, CWnd* picker, LPCTSTR defaultText, LPCTSTR customText) {
  Initialise();
  m_crStart = m_crCurrent = colour;
  m_pPicker = picker;
  m_strDefaultBox = defaultText ? defaultText : "Automatic";
  m_strCustomBox = customText ? customText : "Custmize...";
  Create(topLeft, colour, picker, m_strDefaultBox, m_strCustomBox);
}

void CCJColorPopup::Initialise() {
  m_nColourCount = std::min(40, 100);
  m_nColumnCount = 0;
  m_nRowCount = 0;
  m_nCellSize = 18;
  m_nEdge = ::GetSystemMetrics(SM_CXEDGE);
  m_nHotCell = m_nPickedCell = CELL_NONE;
  m_crStart = m_crCurrent = 0;
  m_pPicker = nullptr;
  // Keeps at least 5 pixels of colour inside a cell's borders. With an edge of 2 the inside is 18
  // - 4 - 2 = 12 and the size stays 18; with an edge of 6 it would be 4, so the cell grows to 19,
  // leaving 5.
  if (m_nCellSize - 2 * m_nEdge - 2 < 5) m_nCellSize = 2 * m_nEdge + 7;
  if (!m_font.GetSafeHandle()) {
    LOGFONT lf{};
    if (::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf)) m_font.CreateFontIndirect(&lf);
  }
  if (!m_palette.GetSafeHandle()) {
    // LOGPALETTE already holds one entry, so the block has room for one more than the 40 that are
    // filled in.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 40);
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(m_nColourCount);
    for (int i = 0; i < m_nColourCount; ++i) {
      lp->palPalEntry[i].peRed = GetRValue(kColours[i].colour);
      lp->palPalEntry[i].peGreen = GetGValue(kColours[i].colour);
      lp->palPalEntry[i].peBlue = GetBValue(kColours[i].colour);
      lp->palPalEntry[i].peFlags = 0;
    }
    m_palette.CreatePalette(lp);
  }
}

COLORREF CCJColorPopup::GetColour(int index) { return index >= 0 && index < 40 ? kColours[index].colour : 0; }
const char* CCJColorPopup::GetColourName(int index) { return index >= 0 && index < 40 ? kColours[index].name : ""; }

// Returns FALSE without a picker that has a window. The 100 by 100 size is provisional:
// LayoutPopup keeps only the top left corner and works out the real size.
BOOL CCJColorPopup::Create(CPoint topLeft, COLORREF colour, CWnd* picker, LPCTSTR defaultText, LPCTSTR customText) {
  if (!picker || !picker->GetSafeHwnd()) return FALSE;
  m_pPicker = picker;
  m_crStart = m_crCurrent = colour;
  LPCTSTR className = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC | CS_HREDRAW | CS_VREDRAW, nullptr,
                                          reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  if (!CreateEx(0, className, "", WS_VISIBLE | WS_POPUP, topLeft.x, topLeft.y, 100, 100, picker->GetSafeHwnd(),
                nullptr))
    return FALSE;
  if (defaultText) m_strDefaultBox = defaultText;
  if (customText) m_strCustomBox = customText;
  // The order matters: tips take their rectangles from the layout. The capture comes last and lets
  // the popup see a button release outside its own area, which OnLButtonUp treats as a cancel.
  LayoutPopup();
  AddCellTips();
  FindCellOfColour(colour);
  SetCapture();
  return TRUE;
}

BOOL CCJColorPopup::PreTranslateMessage(MSG* msg) {
  // The tooltip control sees no mouse input by itself; it has to be handed each message before
  // normal dispatch.
  if (m_toolTip.GetSafeHwnd()) m_toolTip.RelayEvent(msg);
  return CWnd::PreTranslateMessage(msg);
}

// A box code in either coordinate selects that box, matching CellRow and CellColumn, which return
// the code for both. In a grid of ten columns, row 2 and column 5 give 25, while row 4 and column
// 0 give 40, which is past the last cell and so CELL_NONE.
int CCJColorPopup::GetCellIndex(int row, int column) const {
  if ((row == CELL_CUSTOM || column == CELL_CUSTOM) && HasCustom()) return CELL_CUSTOM;
  if ((row == CELL_DEFAULT || column == CELL_DEFAULT) && HasDefault()) return CELL_DEFAULT;
  if (row < 0 || column < 0 || row >= m_nRowCount || column >= m_nColumnCount) return CELL_NONE;
  int index = row * m_nColumnCount + column;
  return index >= m_nColourCount ? CELL_NONE : index;
}

int CCJColorPopup::CellRow(int index) const {
  if (index == CELL_CUSTOM && HasCustom()) return CELL_CUSTOM;
  if (index == CELL_DEFAULT && HasDefault()) return CELL_DEFAULT;
  // The column count is 0 until LayoutPopup has run, so this test also prevents a division by
  // zero.
  if (index < 0 || index >= m_nColourCount || m_nColumnCount <= 0) return CELL_NONE;
  return index / m_nColumnCount;
}

int CCJColorPopup::CellColumn(int index) const {
  if (index == CELL_CUSTOM && HasCustom()) return CELL_CUSTOM;
  if (index == CELL_DEFAULT && HasDefault()) return CELL_DEFAULT;
  if (index < 0 || index >= m_nColourCount || m_nColumnCount <= 0) return CELL_NONE;
  return index % m_nColumnCount;
}

// Gives client coordinates, and leaves rect untouched when it returns FALSE. With an edge of 2 and
// cells of 18, index 25 starts at left 5 * 18 + 2 = 92 and top 2 * 18 + 2 = 38, and a default box
// pushes the top down by its height plus one edge.
BOOL CCJColorPopup::GetCellRect(int index, RECT* rect) const {
  if (!rect) return FALSE;
  if (index == CELL_CUSTOM && HasCustom()) {
    *rect = m_rcCustomBox;
    return TRUE;
  }
  if (index == CELL_DEFAULT && HasDefault()) {
    *rect = m_rcDefaultBox;
    return TRUE;
  }
  if (index < 0 || index >= m_nColourCount || m_nColumnCount <= 0) return FALSE;
  rect->left = CellColumn(index) * m_nCellSize + m_nEdge;
  rect->top = CellRow(index) * m_nCellSize + m_nEdge;
  if (HasDefault()) rect->top += m_rcDefaultBox.Height() + m_nEdge;
  rect->right = rect->left + m_nCellSize;
  rect->bottom = rect->top + m_nCellSize;
  return TRUE;
}

// Marks the cell that is shown as picked when the popup opens. The first match in the table wins,
// and a colour that is not in the table counts as a custom one if there is a custom box.
void CCJColorPopup::FindCellOfColour(COLORREF colour) {
  if (colour == CLR_DEFAULT && HasDefault()) {
    m_nPickedCell = CELL_DEFAULT;
    return;
  }
  for (int i = 0; i < m_nColourCount; ++i)
    if (GetColour(i) == colour) {
      m_nPickedCell = i;
      return;
    }
  m_nPickedCell = HasCustom() ? CELL_CUSTOM : CELL_NONE;
}

// Builds the popup from top to bottom, growing m_rcPopup as it goes. With edge 2, cell 18 and text
// 13 high, the grid alone needs 184 by 76; the default box is 25 high and adds 29, giving 105; the
// custom box then starts at 105 and adds another 29, giving 134. The boxes are in client
// coordinates, while m_rcPopup is in screen coordinates.
void CCJColorPopup::LayoutPopup() {
  const int E = m_nEdge, S = m_nCellSize;
  CSize textSize(0, 0);
  if (HasDefault() || HasCustom()) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    CSize a = dc.GetTextExtent(m_strDefaultBox);
    CSize b = dc.GetTextExtent(m_strCustomBox);
    dc.SelectObject(old);
    textSize = CSize(std::max(a.cx, b.cx) + 2 * E, std::max(a.cy, b.cy) + 4 * E + 2);
  }
  m_nColumnCount = 10;
  m_nRowCount = m_nColourCount / 10 + (m_nColourCount % 10 ? 1 : 0);
  CRect window;
  GetWindowRect(&window);
  m_rcPopup.SetRect(window.left, window.top, window.left + 10 * S + 2 * E, window.top + m_nRowCount * S + 2 * E);
  if (HasDefault()) {
    // textSize already holds the wider of the two texts, so the popup grows until either fits, and
    // the box then spans the full width between the edges.
    if (textSize.cx > m_rcPopup.Width()) m_rcPopup.right = m_rcPopup.left + textSize.cx;
    textSize.cx = m_rcPopup.Width() - 2 * E;
    m_rcDefaultBox.SetRect(E, E, E + textSize.cx, textSize.cy + 2 * E);
    m_rcPopup.bottom += m_rcDefaultBox.Height() + 2 * E;
  }
  if (HasCustom()) {
    if (textSize.cx > m_rcPopup.Width()) m_rcPopup.right = m_rcPopup.left + textSize.cx;
    textSize.cx = m_rcPopup.Width() - 2 * E;
    const int P = m_rcPopup.Height();
    m_rcCustomBox.SetRect(E, P, E + textSize.cx, P + E + textSize.cy);
    m_rcPopup.bottom += m_rcCustomBox.Height() + 2 * E;
  }
  const int cxScreen = ::GetSystemMetrics(SM_CXSCREEN), cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
  if (m_rcPopup.right > cxScreen) m_rcPopup.OffsetRect(cxScreen - m_rcPopup.right, 0);
  // The left edge is corrected after the right one, so a popup wider than the screen keeps its
  // left side visible.
  if (m_rcPopup.left < 0) m_rcPopup.OffsetRect(-m_rcPopup.left, 0);
  if (m_rcPopup.bottom > cyScreen) {
    CRect picker;
    if (m_pPicker) m_pPicker->GetWindowRect(&picker);
    // The popup opened at the picker's bottom, so moving it up by both heights puts its bottom on
    // the picker's top. For a picker from 979 to 1000 and a popup 134 high, the top moves from
    // 1000 to 845 and the bottom to 979.
    m_rcPopup.OffsetRect(0, -(picker.Height() + m_rcPopup.Height()));
  }
  MoveWindow(&m_rcPopup, TRUE);
}

void CCJColorPopup::AddCellTips() {
  // The tips are optional: if the control can't be created, the popup works without them. Only
  // grid cells get one.
  if (!m_toolTip.Create(this)) return;
  for (int i = 0; i < m_nColourCount; ++i) {
    CRect rect;
    if (GetCellRect(i, &rect)) m_toolTip.AddTool(this, GetColourName(i), &rect, 1);
  }
}

void CCJColorPopup::OnPaint() {
  CPaintDC dc(this);
  if (HasDefault()) PaintCell(&dc, CELL_DEFAULT);
  for (int i = 0; i < m_nColourCount; ++i) PaintCell(&dc, i);
  if (HasCustom()) PaintCell(&dc, CELL_CUSTOM);
  CRect client;
  GetClientRect(&client);
  // The frame is drawn last so that no cell or box fill covers it.
  dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
}

// Hot wins over picked: a hot cell gets a raised edge on the plain face, and a picked one that
// isn't hot gets a sunken edge on a lighter face. Each branch fills its background first, because
// MoveHotCell invalidates without erasing.
void CCJColorPopup::PaintCell(CDC* dc, int index) {
  const int E = m_nEdge;
  const bool hot = index == m_nHotCell;
  const bool picked = index == m_nPickedCell;
  auto boxFace = [&](CRect r) {
    dc->FillSolidRect(&r, ::GetSysColor((picked && !hot) ? COLOR_3DLIGHT : COLOR_3DFACE));
    return r;
  };
  auto boxEdges = [&](CRect r) {
    if (hot)
      dc->DrawEdge(&r, BDR_RAISEDINNER, BF_RECT);
    else if (picked)
      dc->DrawEdge(&r, BDR_SUNKENOUTER, BF_RECT);
  };
  auto boxText = [&](CRect r, const CString& text) {
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
  };
  if (index == CELL_CUSTOM) {
    if (!HasCustom()) return;
    CRect b = m_rcCustomBox;
    CRect top = b;
    top.top += 2 * E;
    dc->FillSolidRect(&top, ::GetSysColor(COLOR_3DFACE));
    // A shadow line directly above a highlight line forms the etched separator between the grid
    // and the custom box; the box face starts two edges lower.
    dc->FillSolidRect(b.left + 2 * E, b.top, b.Width() - 4 * E, 1, ::GetSysColor(COLOR_3DSHADOW));
    dc->FillSolidRect(b.left + 2 * E, b.top + 1, b.Width() - 4 * E, 1, ::GetSysColor(COLOR_3DHILIGHT));
    CRect r = top;
    r.DeflateRect(1, 1);
    boxFace(r);
    boxEdges(r);
    boxText(r, m_strCustomBox);
    return;
  }
  if (index == CELL_DEFAULT) {
    if (!HasDefault()) return;
    dc->FillSolidRect(&m_rcDefaultBox, ::GetSysColor(COLOR_3DFACE));
    CRect r = m_rcDefaultBox;
    r.DeflateRect(1, 1);
    boxFace(r);
    CRect frame = r;
    frame.DeflateRect(2 * E, 2 * E);
    CBrush shadow(::GetSysColor(COLOR_3DSHADOW));
    dc->FrameRect(&frame, &shadow);
    boxEdges(r);
    boxText(r, m_strDefaultBox);
    return;
  }
  CRect cell;
  if (!GetCellRect(index, &cell)) return;
  CPalette* oldPalette = nullptr;
  const bool paletteDevice = (dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0;
  if (paletteDevice) {
    // On a palette device the popup's own palette must be selected and realized before the swatch
    // is drawn, since PALETTERGB colours are matched against the selected palette.
    oldPalette = dc->SelectPalette(&m_palette, FALSE);
    dc->RealizePalette();
  }
  dc->FillSolidRect(&cell, ::GetSysColor((picked && !hot) ? COLOR_3DHILIGHT : COLOR_3DFACE));
  boxEdges(cell);
  CRect swatch = cell;
  swatch.DeflateRect(E + 1, E + 1);
  COLORREF c = GetColour(index);
  CBrush brush(PALETTERGB(GetRValue(c), GetGValue(c), GetBValue(c)));
  CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Rectangle(&swatch);
  // The pen and brush are local objects, so the old ones must be selected back before these are
  // destroyed.
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  if (paletteDevice && oldPalette) dc->SelectPalette(oldPalette, FALSE);
}

// Sends the preview as well as moving the highlight, so mouse and keyboard behave alike.
// InvalidateRect only queues the painting, so both the old and the new cell are drawn with the
// final m_nHotCell.
void CCJColorPopup::MoveHotCell(int index) {
  if (index > m_nColourCount) index = CELL_CUSTOM;
  CRect rect;
  if (m_nHotCell >= 0 || m_nHotCell == CELL_CUSTOM || m_nHotCell == CELL_DEFAULT) {
    int old = m_nHotCell;
    m_nHotCell = CELL_NONE;
    if (GetCellRect(old, &rect)) InvalidateRect(&rect, FALSE);
  }
  m_nHotCell = index;
  if (GetCellRect(index, &rect)) InvalidateRect(&rect, FALSE);
  if (!m_pPicker) return;
  if (index == CELL_CUSTOM) {
    // The custom box has no colour of its own yet, so the preview falls back to the start colour;
    // m_crCurrent is left alone until the colour dialog supplies one.
    m_pPicker->SendMessage(UM_COLOR_SELCHANGE, m_crStart, 0);
  } else if (index == CELL_DEFAULT) {
    m_crCurrent = CLR_DEFAULT;
    m_pPicker->SendMessage(UM_COLOR_SELCHANGE, m_crCurrent, 0);
  } else if (index >= 0 && index < m_nColourCount) {
    m_crCurrent = GetColour(index);
    m_pPicker->SendMessage(UM_COLOR_SELCHANGE, m_crCurrent, 0);
  }
}

void CCJColorPopup::OnMouseMove(UINT, CPoint point) {
  point.x -= m_nEdge;
  point.y -= m_nEdge;
  int candidate;
  if (HasCustom() && m_rcCustomBox.PtInRect(point)) {
    candidate = CELL_CUSTOM;
  } else if (HasDefault() && m_rcDefaultBox.PtInRect(point)) {
    candidate = CELL_DEFAULT;
  } else {
    if (HasDefault()) point.y -= m_rcDefaultBox.Height();
    // Points left of or above the grid are no cell (integer division would round them to 0).
    candidate = (point.x < 0 || point.y < 0) ? CELL_NONE : GetCellIndex(point.y / m_nCellSize, point.x / m_nCellSize);
    // Over no cell the last hot cell stays hot and m_crCurrent keeps its colour, so a release on a
    // gap inside the popup still picks that cell.
    if (candidate == CELL_NONE) {
      Default();
      return;
    }
  }
  if (candidate != m_nHotCell) MoveHotCell(candidate);
  Default();
}

void CCJColorPopup::OnLButtonUp(UINT, CPoint point) {
  // Default() has to run first: FinishPick destroys the window and with it this object, so nothing
  // may use a member afterwards.
  Default();
  CPoint screen = point;
  ClientToScreen(&screen);
  // m_rcPopup is in screen coordinates, hence the converted point.
  FinishPick(m_rcPopup.PtInRect(screen) ? UM_COLOR_SELENDOK : UM_COLOR_SELENDCANCEL);
}

void CCJColorPopup::OnKeyDown(UINT ch, UINT, UINT) {
  if (ch == VK_ESCAPE) {
    m_crCurrent = m_crStart;
    FinishPick(UM_COLOR_SELENDCANCEL);
    // Returning here skips the Default() at the end, which would run on a deleted object.
    return;
  }
  if (ch == VK_RETURN || ch == VK_SPACE) {
    FinishPick(UM_COLOR_SELENDOK);
    return;
  }
  if (ch == VK_DOWN || ch == VK_UP || ch == VK_RIGHT || ch == VK_LEFT) {
    const int hot = m_nHotCell, row = CellRow(hot), column = CellColumn(hot);
    const int last = m_nColourCount - 1;
    const bool forward = ch == VK_DOWN || ch == VK_RIGHT;
    // Past the end of the grid: the custom box, else the default box, else the first cell;
    // before its start: the default box, else the custom box, else the last cell.
    const int afterEnd = HasCustom() ? CELL_CUSTOM : (HasDefault() ? CELL_DEFAULT : 0);
    const int beforeStart = HasDefault() ? CELL_DEFAULT : (HasCustom() ? CELL_CUSTOM : last);
    int target;
    // From a box, Down and Right act alike, as do Up and Left. With both boxes present the keys
    // run in a ring: default box, cells 0 to 39, custom box, default box.
    if (hot == CELL_DEFAULT && HasDefault()) {
      target = forward ? 0 : (HasCustom() ? CELL_CUSTOM : last);
    } else if (hot == CELL_CUSTOM && HasCustom()) {
      target = forward ? (HasDefault() ? CELL_DEFAULT : 0) : last;
    } else if (ch == VK_DOWN) {
      target = GetCellIndex(row + 1, column);
      if (target < 0) target = afterEnd;
    } else if (ch == VK_RIGHT) {
      // Right in the last column goes on to the next row: from 19 to row 2, column 0, which is 20.
      // From 39 that row doesn't exist, so the move goes to afterEnd.
      target = column < m_nColumnCount - 1 ? GetCellIndex(row, column + 1) : GetCellIndex(row + 1, 0);
      if (target < 0) target = afterEnd;
    } else if (ch == VK_UP) {
      target = row > 0 ? GetCellIndex(row - 1, column) : beforeStart;
    } else {
      target = hot > 0 ? hot - 1 : beforeStart;  // one left, or the end of the row above
    }
    MoveHotCell(target);
  }
  Default();
}

// The single way out of a pick. The capture is released first so that the colour dialog can
// receive the mouse. The dialog opens only for a confirmed custom box, and leaving it without OK
// turns the pick into a cancel, which restores the start colour. If no cell was ever hot, a
// confirmed pick also returns the start colour.
void CCJColorPopup::FinishPick(UINT message) {
  if (m_bFinishing) return;  // the colour dialog's activation must not end the pick a second time
  m_bFinishing = true;
  ::ReleaseCapture();
  if (message == UM_COLOR_SELENDOK && m_nHotCell == CELL_CUSTOM) {
    CColorDialog dialog(m_crStart, CC_FULLOPEN | CC_ANYCOLOR, this);
    if (dialog.DoModal() == IDOK)
      m_crCurrent = dialog.GetColor();
    else
      message = UM_COLOR_SELENDCANCEL;
  }
  if (message == UM_COLOR_SELENDCANCEL) m_crCurrent = m_crStart;
  // SendMessage returns only after the picker has handled the result, so the popup still exists
  // while the picker and its parent react.
  if (m_pPicker) m_pPicker->SendMessage(message, m_crCurrent, 0);
  DestroyWindow();
}

// The popup must therefore be allocated with new, and nobody else may delete it once it has a
// window. The base handler still needs the object, so the delete comes last.
void CCJColorPopup::OnNcDestroy() {
  CWnd::OnNcDestroy();
  delete this;
}

// Losing the focus gives up the mouse but doesn't end the pick; switching to another application
// does, in OnActivateApp.
void CCJColorPopup::OnKillFocus(CWnd* next) {
  CWnd::OnKillFocus(next);
  ::ReleaseCapture();
}

void CCJColorPopup::OnActivateApp(BOOL active, DWORD threadId) {
  // The base call comes first because FinishPick may delete this object.
  CWnd::OnActivateApp(active, threadId);
  if (!active) FinishPick(UM_COLOR_SELENDCANCEL);
}

LRESULT CCJColorPopup::OnQueryNewPalette(WPARAM wParam, LPARAM lParam) {
  // Repainting is enough here, because PaintCell selects and realizes the palette again.
  Invalidate();
  return DefWindowProc(WM_QUERYNEWPALETTE, wParam, lParam);
}

LRESULT CCJColorPopup::OnPaletteChanged(WPARAM wParam, LPARAM lParam) {
  LRESULT result = DefWindowProc(WM_PALETTECHANGED, wParam, lParam);
  // wParam is the window that changed the palette. Repainting for the popup's own change would
  // realize the palette again and could go on without end.
  if (reinterpret_cast<HWND>(wParam) != m_hWnd) Invalidate();
  return result;
}
