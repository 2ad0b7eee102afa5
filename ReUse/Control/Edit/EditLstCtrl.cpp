/*
 * Lays an edit box over one cell of a report list and writes the typed text back. BeginEdit
 * remembers the list, row and column, finds the cell's rectangle and creates the edit there with
 * the cell's text. EndEdit hides the edit, checks the text and stores it in the remembered cell,
 * so it relies on an earlier BeginEdit.
 */
#include "ReUse/Control/Edit/EditLstCtrl.h"

namespace {

constexpr UINT kEditId = 0xFFE0;

}  // namespace

IMPLEMENT_DYNAMIC(CEditLstCtrl, CEdit)

BEGIN_MESSAGE_MAP(CEditLstCtrl, CEdit)
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

void CEditLstCtrl::BeginEdit(CListCtrl* pList, int nItem, int nSubItem, BOOL bNumber) {
  if (!pList || !pList->m_hWnd) return;
  m_pList = pList;
  m_nItem = nItem;
  m_nSubItem = nSubItem;
  if (!pList->EnsureVisible(nItem, TRUE)) return;

  CRect cell;
  if (!pList->GetSubItemRect(nItem, nSubItem, LVIR_BOUNDS, cell)) return;
  CRect client;
  pList->GetClientRect(&client);
  if (cell.left < 0 || cell.left > client.right) {
    // The list may not scroll as far as asked (its last column reaches the right edge first):
    // the edit goes where the cell really is.
    pList->Scroll(CSize(cell.left, 0));
    pList->GetSubItemRect(nItem, nSubItem, LVIR_BOUNDS, cell);
  }
  // For column 0 the bounds cover the whole row, so the right edge is taken from the column width.
  cell.right = cell.left + pList->GetColumnWidth(nSubItem);
  if (cell.right > client.right) cell.right = client.right;

  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
  LVCOLUMN column{};
  column.mask = LVCF_FMT;
  pList->GetColumn(nSubItem, &column);
  switch (column.fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_LEFT: style |= ES_LEFT; break;
    case LVCFMT_RIGHT: style |= ES_RIGHT; break;
    default: style |= ES_CENTER; break;
  }
  if (bNumber) style |= ES_NUMBER;

  // EndEdit only hides the window, so the one from the previous cell can still exist and must go
  // before Create.
  if (m_hWnd) DestroyWindow();
  if (!Create(style, cell, pList, kEditId)) return;
  MoveWindow(&cell, TRUE);
  ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
  ShowWindow(SW_SHOW);
  SetWindowText(pList->GetItemText(nItem, nSubItem));
  SetFocus();
}

void CEditLstCtrl::EndEdit(BOOL bUpper, BOOL bLettersOnly) {
  if (!m_hWnd || !m_pList || !m_pList->m_hWnd) return;
  ShowWindow(SW_HIDE);
  CString text = GetText();
  CString upper = text;
  upper.MakeUpper();
  if (bLettersOnly) {
    // Testing the upper-case copy lets small letters pass: "ab" is accepted, while "a1" returns
    // here and leaves the cell as it was.
    for (int i = 0; i < upper.GetLength(); ++i)
      if (upper[i] < 'A' || upper[i] > 'Z') return;
  }
  CString value = bUpper ? upper : text;
  SetWindowText(value);
  m_pList->SetItemText(m_nItem, m_nSubItem, value);
}

CString CEditLstCtrl::GetText() const {
  CString text;
  if (m_hWnd) GetWindowText(text);
  return text;
}

void CEditLstCtrl::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  if (state == WA_INACTIVE) EndEdit();
  CEdit::OnActivate(state, other, minimized);
}
