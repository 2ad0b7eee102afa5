/*
 * The dialog is built in memory: the constructor fills the template, DoModal runs it, OnInitDialog
 * spreads the colour over three edit fields and OnOK puts it together again. Only OnOK changes
 * m_color after construction, so after Cancel GetColor still gives the initial colour.
 */
#include "ReUse/Control/Support/ColorDialog.h"

#include <algorithm>

namespace {

res::DialogItem Item(const char* className, int id, const char* text, DWORD style, short x, short y, short cx, short cy) {
  res::DialogItem item;
  item.className = className;
  item.id = id;
  item.text = text;
  item.style = WS_CHILD | WS_VISIBLE | style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

}  // namespace

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
    : m_dwFlags(flags | CC_RGBINIT), m_color(initial & 0xFFFFFF) {
  m_pParentWnd = parent;
  m_template.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  m_template.caption = "Color";
  m_template.hasFont = true;
  m_template.font.face = "MS Sans Serif";
  m_template.font.pointSize = 8;
  m_template.cx = 150;
  m_template.cy = 86;
  const char* labels[] = {"&Red:", "&Green:", "&Blue:"};
  const int ids[] = {kIdRed, kIdGreen, kIdBlue};
  for (int i = 0; i < 3; ++i) {
    // Rows are 18 dialog units apart, at y 8, 26 and 44; each label sits 2 units lower to line up
    // with the text in its field.
    short y = static_cast<short>(8 + i * 18);
    m_template.items.push_back(Item("Static", -1, labels[i], SS_LEFT, 8, static_cast<short>(y + 2), 40, 8));
    m_template.items.push_back(Item("Edit", ids[i], "", ES_LEFT | ES_NUMBER | WS_BORDER | WS_TABSTOP, 52, y, 40, 12));
  }
  m_template.items.push_back(Item("Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 64, 50, 14));
  m_template.items.push_back(Item("Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 80, 64, 50, 14));
}

INT_PTR CColorDialog::DoModal() {
  InitModalIndirect(&m_template, m_pParentWnd);
  return CDialog::DoModal();
}

BOOL CColorDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemInt(kIdRed, GetRValue(m_color), FALSE);
  SetDlgItemInt(kIdGreen, GetGValue(m_color), FALSE);
  SetDlgItemInt(kIdBlue, GetBValue(m_color), FALSE);
  return TRUE;
}

void CColorDialog::OnOK() {
  // ES_NUMBER keeps out signs but not large numbers, so the value is capped: 300 becomes 255. An
  // empty field reads as 0.
  auto read = [this](int id) { return static_cast<BYTE>(std::min<UINT>(GetDlgItemInt(id, nullptr, FALSE), 255)); };
  m_color = RGB(read(kIdRed), read(kIdGreen), read(kIdBlue));
  CDialog::OnOK();
}
