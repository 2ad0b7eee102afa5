/*
 * Runs a four-page dialog that picks a usage preset, collects settings and can turn them into a
 * user preset. The usage page merges shipped and user entries into one array whose index equals
 * the list row, and the wizard asks it whether a built-in row is selected to choose between
 * jumping and stepping. Settings travel through the config file: the pages write it first, then
 * SavePresetFromSettings reads it back, builds one tab-separated entry and hands it to
 * StorePreset, which updates the list and saves the user's presets.
 */
#include "Montaro/Output/ProductionWizardDlg.h"

#include "Montaro/Output/OutputPaths.h"
#include "ReUse/Control/ControlHelper/ControlHelper.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

namespace {

// One empty line ends an entry. Reading and saving share this constant, and WithoutEmptyLines
// removes the same sequence from new entries.
const char kEntrySeparator[] = "\r\n\r\n";

CStringArray Fields(const CString& text, const char* separator) {
  CStringArray fields;
  CStringManager::SplitString(text, separator, &fields, 0, "");
  return fields;
}

// The entries of a preset file, the shipped one through the data-file reader and the user's as
// plain text; empty pieces (an empty file, a separator at the end) are no entries.
void ReadEntries(const CString& path, bool shipped, CStringArray* out) {
  CStringArray pieces;
  if (shipped)
    CEncryptAppDataManager::ReadLines(path, kEntrySeparator, &pieces);
  else
    CFileDataManager::ReadTextFileLines(&pieces, path, kEntrySeparator);
  for (int i = 0; i < pieces.GetSize(); ++i)
    if (!pieces[i].IsEmpty()) out->Add(pieces[i]);
}

void ShowString(UINT id) {
  CString text;
  text.LoadString(id);
  AfxMessageBox(text);
}

// Every empty line removed, so that the text cannot end an entry of a preset file early.
CString WithoutEmptyLines(CString text) {
  while (text.Find("\r\n\r\n") >= 0) text.Replace("\r\n\r\n", "\r\n");
  // Replace goes over the text once, so three line breaks in a row first shrink to two; the loop's
  // second round brings them down to one.
  return text;
}

}  // namespace

// ---- Usage page ----

BEGIN_MESSAGE_MAP(CProduction_UsageDlg, CDialog)
ON_NOTIFY(NM_CLICK, IDC_PROD_USAGE_LIST, OnClickList)
ON_BN_CLICKED(IDC_PROD_USAGE_DELETE, OnDelete)
END_MESSAGE_MAP()

void CProduction_UsageDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROD_USAGE_LIST, m_listUsage);
  DDX_Text(pDX, IDC_PROD_USAGE_SIZE, m_strSize);
  DDX_Text(pDX, IDC_PROD_USAGE_FORMAT, m_strFormat);
  DDX_Text(pDX, IDC_PROD_USAGE_DESCRIPTION, m_strDescription);
}

// Builds the rows in the order the index tests rely on: shipped, user, "Customize". With 3 shipped
// and 2 user entries, rows 0 to 2 are shipped, 3 and 4 are the user's and 5 is "Customize".
BOOL CProduction_UsageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_listUsage.SetExtendedStyle(m_listUsage.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  CString title;
  title.LoadString(102);  // "Name"
  m_listUsage.InsertColumn(0, title, LVCFMT_LEFT, 200);

  const CString folder = output_paths::ProgramFolder();
  m_arrPresets.RemoveAll();
  m_arrUserPresets.RemoveAll();
  ReadEntries(folder + "/produse.dat", true, &m_arrPresets);
  // Counted before the user's entries are appended, because this number is the border between the
  // two groups.
  m_nBuiltinCount = static_cast<int>(m_arrPresets.GetSize());
  ReadEntries(folder + "/produse01.dat", false, &m_arrUserPresets);
  m_nUserCount = static_cast<int>(m_arrUserPresets.GetSize());
  m_arrPresets.Append(m_arrUserPresets);

  for (int i = 0; i < m_arrPresets.GetSize(); ++i) {
    CStringArray fields = Fields(m_arrPresets[i], "\t");
    // An entry without fields still gets a row, with an empty name, so that row numbers and array
    // indexes stay equal.
    m_listUsage.InsertItem(i, fields.GetSize() > 0 ? fields[0] : CString());
  }
  CString customize;
  customize.LoadString(125);  // "Customize"
  m_listUsage.InsertItem(m_listUsage.GetItemCount(), customize);

  m_arrFormatNames.RemoveAll();
  CStringArray lines;
  CEncryptAppDataManager::ReadLines(folder + "/avfor.dat", "\r\n", &lines);
  for (int i = 0; i < lines.GetSize(); ++i) {
    CStringArray fields = Fields(lines[i], "\t");
    // A line with a single field adds an empty name, which keeps the later names at the index that
    // "wgN" refers to.
    if (fields.GetSize() > 0) m_arrFormatNames.Add(fields.GetSize() > 1 ? fields[1] : CString());
  }

  m_nSelected = 0;
  // Row 0 exists even without any preset, since "Customize" has been added by now. The selection
  // must be set before UpdateSelection, which asks the list for it.
  m_listUsage.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_listUsage.EnsureVisible(0, FALSE);
  UpdateSelection();
  return TRUE;
}

void CProduction_UsageDlg::UpdateSelection() {
  const int row = m_listUsage.GetNextItem(-1, LVNI_SELECTED);
  // A click that leaves no row selected keeps the previous choice and its texts.
  if (row < 0) return;
  m_nSelected = row;
  m_strSize.Empty();
  m_strFormat.Empty();
  m_strDescription.Empty();
  const int rows = m_listUsage.GetItemCount();
  // The last row is "Customize", so Delete is enabled just for the user's rows in between: with 3
  // shipped and 2 user presets, for rows 3 and 4.
  GetDlgItem(IDC_PROD_USAGE_DELETE)->EnableWindow(row >= m_nBuiltinCount && row < rows - 1);
  if (row < m_nBuiltinCount + m_nUserCount && row < m_arrPresets.GetSize()) {
    CStringArray fields = Fields(m_arrPresets[row], "\t");
    if (fields.GetSize() > 1) {
      m_strSize = fields[1];
      if (fields.GetSize() > 2) {
        CString key = fields[2];
        // "wg3" becomes "3" and picks m_arrFormatNames[3]; an index outside the list leaves the
        // format text empty.
        if (key.Left(2) == "wg") key = key.Mid(2);
        const int format = atoi(key);
        if (format >= 0 && format < m_arrFormatNames.GetSize()) m_strFormat = m_arrFormatNames[format];
      }
      if (fields.GetSize() > 3) m_strDescription = fields[3];
    }
  }
  UpdateData(FALSE);
}

void CProduction_UsageDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  UpdateSelection();
  if (pResult) *pResult = 0;
}

void CProduction_UsageDlg::OnDelete() {
  const int row = m_listUsage.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) {
    ShowString(107);  // "Please select an item."
    return;
  }
  // Only the user's presets can go; the shipped ones and "Customize" have no stored entry.
  if (row < m_nBuiltinCount || row >= m_nBuiltinCount + m_nUserCount) return;
  // The entry leaves the array before the save, which writes what the array holds from
  // m_nBuiltinCount on. The list row goes too, so that later rows still match their index.
  m_arrPresets.RemoveAt(row);
  --m_nUserCount;
  SaveUserPresets();
  m_listUsage.DeleteItem(row);
}

bool CProduction_UsageDlg::SaveUserPresets() {
  CString text;
  for (int i = m_nBuiltinCount; i < m_arrPresets.GetSize(); ++i) {
    // The separator goes between entries, not after the last one: two entries are joined by one
    // separator.
    if (i > m_nBuiltinCount) text += kEntrySeparator;
    text += m_arrPresets[i];
  }
  // The new file replaces the old one in one step: a failed write leaves the old presets.
  const CString path = output_paths::ProgramFolder() + "/produse01.dat";
  const int written = CFileManager::WriteTextToFile(path, text);
  const bool ok = text.IsEmpty() ? CFileManager::FileExists(path) != FALSE : written == text.GetLength();
  ShowString(ok ? 110 : 111);  // "It's ok." / "It is failed."
  return ok;
}

void CProduction_UsageDlg::StorePreset(const CString& name, const CString& entry) {
  // A shipped preset or "Customize" of the same name is never replaced: the user's own rows come
  // after the shipped ones, so the search goes on among them.
  const auto userRow = [this](int row) { return row >= m_nBuiltinCount && row < m_nBuiltinCount + m_nUserCount; };
  int found = CControlHelper::FindListItem(&m_listUsage, name, TRUE);
  if (found >= 0 && !userRow(found)) {
    found = -1;
    for (int row = m_nBuiltinCount; row < m_nBuiltinCount + m_nUserCount && found < 0; ++row)
      if (m_listUsage.GetItemText(row, 0).CompareNoCase(name) == 0) found = row;
  }
  if (found < 0) {
    m_arrPresets.Add(entry);
    // The new row takes the place of "Customize" and pushes it down. With 3 shipped and 2 user
    // presets the entry gets array index 5 and row 5, and "Customize" moves to 6.
    m_listUsage.InsertItem(m_listUsage.GetItemCount() - 1, name);
    ++m_nUserCount;
  } else {
    m_arrPresets[found] = entry;
    // The name is written again because the search among the user's rows ignores case, so the
    // spelling may differ.
    m_listUsage.SetItemText(found, 0, name);
  }
  SaveUserPresets();
}

// ---- Wizard ----

BEGIN_MESSAGE_MAP(CProductionWizardDlg, CDialog)
ON_BN_CLICKED(IDC_PROD_NEXT, OnNext)
ON_BN_CLICKED(IDC_PROD_PREV, OnPrev)
ON_BN_CLICKED(IDC_PROD_COMPLETE, OnComplete)
ON_BN_CLICKED(IDC_PROD_SAVE, OnSavePreset)
END_MESSAGE_MAP()

CProductionWizardDlg::CProductionWizardDlg(CWnd* pParent) : CDialog(IDD_PRODUCTION_WIZARD, pParent) {}

namespace {
void ShowButton(CWnd* dialog, int id, bool show) {
  CWnd* button = dialog->GetDlgItem(id);
  if (!button) return;
  button->ShowWindow(show ? SW_SHOW : SW_HIDE);
  // Hiding alone is not enough: a hidden but enabled button can still be reached by its mnemonic
  // key.
  button->EnableWindow(show);
}
}  // namespace

BOOL CProductionWizardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // All four pages get their windows now, so that SaveAllPages can read the controls of pages the
  // user never visited.
  m_pageUsage.Create(IDD_PRODUCTION_USAGE, this);
  m_pageEditConfig.Create(IDD_PRODUCTION_EDITCONFIG, this);
  m_pageOthers.Create(IDD_PRODUCTION_OTHERS, this);
  m_pageSaveas.Create(IDD_PRODUCTION_SAVEAS, this);
  // This order is the order of the steps. The last slot must stay the final page, because a
  // built-in preset jumps to index m_nPageCount - 1.
  m_apPages[0] = &m_pageUsage;
  m_apPages[1] = &m_pageEditConfig;
  m_apPages[2] = &m_pageOthers;
  m_apPages[3] = &m_pageSaveas;
  ShowPage();
  ShowButton(this, IDC_PROD_COMPLETE, false);
  GetDlgItem(IDC_PROD_PREV)->EnableWindow(FALSE);
  return TRUE;
}

// Fits the current page into the client area above the buttons and hides the rest; a client area
// 400 high leaves the page 350.
void CProductionWizardDlg::ShowPage() {
  CRect area;
  GetClientRect(&area);
  area.bottom -= 50;  // the button strip
  for (int i = 0; i < m_nPageCount; ++i) {
    CDialog* page = m_apPages[i];
    if (!page || !page->GetSafeHwnd()) continue;
    if (i == m_nCurPage) {
      page->MoveWindow(&area);
      page->EnableWindow(TRUE);
      page->ShowWindow(SW_SHOW);
    } else {
      page->ShowWindow(SW_HIDE);
      // Disabled as well as hidden, so that the controls of a page out of view take no input.
      page->EnableWindow(FALSE);
    }
  }
}

void CProductionWizardDlg::OnNext() {
  GetDlgItem(IDC_PROD_PREV)->EnableWindow(TRUE);
  // Hidden first on each step; it comes back below only on the last page and only without a
  // built-in preset.
  ShowButton(this, IDC_PROD_SAVE, false);
  const bool builtin = m_pageUsage.IsBuiltinSelected();
  if (builtin)
    m_nCurPage = m_nPageCount - 1;
  else if (m_nCurPage < m_nPageCount - 1)
    ++m_nCurPage;
  // Worked out after the move: a built-in preset goes from page 0 to 3 in one press, the other
  // rows go 0, 1, 2, 3.
  const bool last = m_nCurPage == m_nPageCount - 1;
  ShowButton(this, IDC_PROD_NEXT, !last);
  ShowButton(this, IDC_PROD_COMPLETE, last);
  if (last) ShowButton(this, IDC_PROD_SAVE, !builtin);
  ShowPage();
}

// Mirrors OnNext: with a built-in preset the way back is from 3 to 0, otherwise one page at a
// time.
void CProductionWizardDlg::OnPrev() {
  ShowButton(this, IDC_PROD_NEXT, true);
  ShowButton(this, IDC_PROD_COMPLETE, false);
  ShowButton(this, IDC_PROD_SAVE, false);
  if (m_pageUsage.IsBuiltinSelected())
    m_nCurPage = 0;
  else if (m_nCurPage > 0)
    --m_nCurPage;
  GetDlgItem(IDC_PROD_PREV)->EnableWindow(m_nCurPage != 0);
  ShowPage();
}

void CProductionWizardDlg::SaveAllPages() {
  m_pageEditConfig.SaveSettings();
  m_pageOthers.SaveSettings();
  m_pageSaveas.SaveSettings();
}

void CProductionWizardDlg::OnComplete() {
  // Must come before EndDialog, since the pages' controls are read here and need their windows.
  SaveAllPages();
  EndDialog(IDOK);
}

void CProductionWizardDlg::OnSavePreset() {
  // The preset is built from the config file, not from the controls, so the pages have to be saved
  // first.
  SaveAllPages();
  SavePresetFromSettings();
}

void CProductionWizardDlg::SavePresetFromSettings() {
  const CString file = output_paths::ProdConfigPath();
  const CString name = CFileDataManager::ReadIniString(file, "Production_EditConfig", "peizhimingcheng");
  const CString description = CFileDataManager::ReadIniString(file, "Production_EditConfig", "miaoshu");
  const int format = CFileDataManager::ReadIniInt(file, "Production_EditConfig", "wenjiangeshi");
  const CString width = CFileDataManager::ReadIniString(file, "Production_Others", "kuan");
  const CString height = CFileDataManager::ReadIniString(file, "Production_Others", "gao");
  CString key;
  key.Format("wg%d", format);
  const CString settings = CFileManager::ReadTextFile(file);
  // Format 3 at 80 by 60 gives "name", "80 x 60", "wg3", "description" and the whole config text,
  // joined by tabs. UpdateSelection reads fields 1 to 3 by position. The config text has its own
  // line breaks, hence the removal of empty lines.
  const CString entry =
      WithoutEmptyLines(name + "\t" + width + " x " + height + "\t" + key + "\t" + description + "\t" + settings);
  m_pageUsage.StorePreset(name, entry);
}
