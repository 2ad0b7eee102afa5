/*
 * Moves export settings between an ini-style file and dialog controls, and runs the tab dialog
 * that hosts the pages. A page's data takes two hops: LoadSettings goes from file to members and
 * then calls UpdateData(FALSE) to fill the controls, while SaveSettings calls UpdateData(TRUE)
 * first and then writes the members out. The tab dialog creates its pages as child windows at
 * startup, which triggers their loading, and later only shows or hides them. Edits therefore stay
 * in the page windows while the user changes tabs, and reach the file when OnOK saves them. The
 * web page dialog follows the same two hops on its own, with a different file.
 */
#include "Montaro/Output/FlashOptionsDlg.h"

#include "Montaro/Output/OutputPaths.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/user/CommCtrl.h"

// ---- The pages ----

BOOL CFlashOptionsPage::OnInitDialog() {
  // The base call has to come first: it runs the data exchange that attaches the DDX_Control
  // members to their windows. The video page's LoadSettings calls SetCheck on two such buttons,
  // which needs them attached. LoadSettings is virtual, so the derived page's version runs here.
  CDialog::OnInitDialog();
  LoadSettings();
  return TRUE;
}

// The four helpers combine the production settings path with the page's own section. That is why
// two pages can use the same key: "bitelv" is a video bit rate under FlashOptions_Video and an
// audio one under FlashOptions_Audio. The path is asked for on every call and not kept.
CString CFlashOptionsPage::ReadText(const char* key) const {
  return CFileDataManager::ReadIniString(output_paths::ProdConfigPath(), m_pszSection, key);
}
int CFlashOptionsPage::ReadInt(const char* key) const {
  return CFileDataManager::ReadIniInt(output_paths::ProdConfigPath(), m_pszSection, key);
}
void CFlashOptionsPage::WriteText(const char* key, const CString& text) const {
  CFileDataManager::WriteIniString(output_paths::ProdConfigPath(), m_pszSection, key, text);
}
void CFlashOptionsPage::WriteInt(const char* key, int value) const {
  CFileDataManager::WriteIniInt(output_paths::ProdConfigPath(), m_pszSection, key, value);
}

// The control ids must match the page's dialog template. The two mode buttons are attached as
// controls and not bound to values, so UpdateData does not carry their state; it goes through
// SetCheck and GetCheck.
void CFlashOptions_VideoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_CBString(pDX, 7022, m_strFrameRate);
  DDX_Text(pDX, 7023, m_nKeyFrameInterval);
  DDX_Control(pDX, 7024, m_btnQualityFirst);
  DDX_Control(pDX, 7025, m_btnBitrateFirst);
  DDX_Text(pDX, 7026, m_strQuality);
  DDX_Text(pDX, 7027, m_strBitrate);
  DDX_Control(pDX, 7028, m_cmbH264Config);
  DDX_Control(pDX, 7029, m_cmbH264Level);
}

// SetCheck acts on the button windows at once, while the text and number members reach their
// controls only with the final UpdateData(FALSE). The initial values "15" and 5 are overwritten
// here without a test, so what the read returns is what the page shows.
void CFlashOptions_VideoDlg::LoadSettings() {
  m_strFrameRate = ReadText("zhenlv");
  m_nKeyFrameInterval = ReadInt("guanjianzhengjiange");
  m_btnQualityFirst.SetCheck(ReadInt("zhiliangyouxian") ? 1 : 0);
  m_btnBitrateFirst.SetCheck(ReadInt("bitelvyouxian") ? 1 : 0);
  m_strQuality = ReadText("zhiliang");
  m_strBitrate = ReadText("bitelv");
  UpdateData(FALSE);
}

void CFlashOptions_VideoDlg::SaveSettings() {
  // Without this call the members would still hold the values from the last exchange, and the
  // user's edits would not be written.
  UpdateData(TRUE);
  WriteText("zhenlv", m_strFrameRate);
  WriteInt("guanjianzhengjiange", m_nKeyFrameInterval);
  WriteInt("adzhiliangyouxian", m_btnQualityFirst.GetCheck() ? 1 : 0);
  WriteInt("adbitelvyouxian", m_btnBitrateFirst.GetCheck() ? 1 : 0);
  WriteText("zhiliang", m_strQuality);
  WriteText("bitelv", m_strBitrate);
}

void CFlashOptions_AudioDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, 7012, m_bIncludeAudio);
  DDX_CBString(pDX, 7013, m_strBitrate);
}

void CFlashOptions_AudioDlg::LoadSettings() {
  // The flag stays an int because DDX_Check exchanges an int: 0 for unchecked, 1 for checked.
  m_bIncludeAudio = ReadInt("baokuoyinpin");
  m_strBitrate = ReadText("bitelv");
  UpdateData(FALSE);
}

void CFlashOptions_AudioDlg::SaveSettings() {
  UpdateData(TRUE);
  WriteInt("baokuoyinpin", m_bIncludeAudio);
  WriteText("bitelv", m_strBitrate);
}

void CFlashOptions_ControllerDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, 7014, m_bUseControls);
  DDX_CBIndex(pDX, 7015, m_nInterface);
  DDX_Check(pDX, 7016, m_bPauseAtStart);
  DDX_Check(pDX, 7017, m_bAutoHide);
  DDX_Check(pDX, 7021, m_bThumbnail);
  DDX_Text(pDX, 7018, m_strThumbnailFile);
  DDX_Control(pDX, 7019, m_btnSelectThumbnail);
  DDX_CBIndex(pDX, 7020, m_nEndAction);
  DDX_Text(pDX, 1153, m_strLink);
}

// The key ending in "suolue" holds the on/off flag for the thumbnail, and the one ending in
// "suoluetu" its file name. Both are loaded whatever the flag says, so a file name survives while
// the thumbnail is switched off.
void CFlashOptions_ControllerDlg::LoadSettings() {
  m_bUseControls = ReadInt("shiyongbofangkongzhi");
  m_bPauseAtStart = ReadInt("qidonghouzantingbo");
  m_bAutoHide = ReadInt("zidongyincangkongzhi");
  m_bThumbnail = ReadInt("qidonghoudesuolue");
  m_strThumbnailFile = ReadText("qidonghoudesuoluetu");
  m_strLink = ReadText("http");
  UpdateData(FALSE);
}

void CFlashOptions_ControllerDlg::SaveSettings() {
  UpdateData(TRUE);
  WriteInt("shiyongbofangkongzhi", m_bUseControls);
  WriteInt("qidonghouzantingbo", m_bPauseAtStart);
  WriteInt("zidongyincangkongzhi", m_bAutoHide);
  WriteInt("qidonghoudesuolue", m_bThumbnail);
  WriteText("qidonghoudesuoluetu", m_strThumbnailFile);
  WriteText("http", m_strLink);
}

void CFlashOptions_DimensionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, 7032, m_strFrameWidth);
  DDX_Text(pDX, 7033, m_strFrameHeight);
  DDX_Text(pDX, 7034, m_strVideoWidth);
  DDX_Text(pDX, 7035, m_strVideoHeight);
}

// Keys ending in 1 belong to the frame and those ending in 2 to the video. The sizes stay text
// from file to control and back, so nothing here checks that they are numbers.
void CFlashOptions_DimensionDlg::LoadSettings() {
  m_strFrameWidth = ReadText("kuan1");
  m_strFrameHeight = ReadText("gao1");
  m_strVideoWidth = ReadText("kuan2");
  m_strVideoHeight = ReadText("gao2");
  UpdateData(FALSE);
}

void CFlashOptions_DimensionDlg::SaveSettings() {
  UpdateData(TRUE);
  WriteText("kuan1", m_strFrameWidth);
  WriteText("gao1", m_strFrameHeight);
  WriteText("kuan2", m_strVideoWidth);
  WriteText("gao2", m_strVideoHeight);
}

// The caption type is exchanged as a zero-based list index, and the same number goes to the file.
// Reordering the items of list 7031 would change the meaning of settings already saved.
void CFlashOptions_CaptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, 7030, m_bShowCaption);
  DDX_CBIndex(pDX, 7031, m_nCaptionType);
}

void CFlashOptions_CaptionDlg::LoadSettings() {
  m_bShowCaption = ReadInt("xianshizimu");
  m_nCaptionType = ReadInt("zimuleixing");
  UpdateData(FALSE);
}

void CFlashOptions_CaptionDlg::SaveSettings() {
  UpdateData(TRUE);
  WriteInt("xianshizimu", m_bShowCaption);
  WriteInt("zimuleixing", m_nCaptionType);
}

void CFlashOptions_SurveyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, 7036, m_strTransparency);
}

void CFlashOptions_SurveyDlg::LoadSettings() {
  m_strTransparency = ReadText("toumingdu");
  UpdateData(FALSE);
}

void CFlashOptions_SurveyDlg::SaveSettings() {
  UpdateData(TRUE);
  WriteText("toumingdu", m_strTransparency);
}

// ---- The tab dialog ----

BEGIN_MESSAGE_MAP(CFlashOptionsDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_FLASH_TABS, OnSelChange)
END_MESSAGE_MAP()

CFlashOptionsDlg::CFlashOptionsDlg(CWnd* pParent) : CDialog(IDD_FLASH_OPTIONS, pParent) {}

void CFlashOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FLASH_TABS, m_tabs);
}

// Builds the tabs from a text file, one per line, and then the pages from a fixed table. Tab i
// shows page i, so the line order in the file has to agree with the order of the table below.
BOOL CFlashOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CEncryptAppDataManager::ReadLines(output_paths::ProgramFolder() + "/flstabs.dat", "\r\n", &m_arrTabNames);
  for (INT_PTR i = 0; i < m_arrTabNames.GetSize(); ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    // A local copy, because the tab item takes a writable character pointer, which GetBuffer
    // supplies. The buffer must stay valid until the insert message has returned.
    CString name = m_arrTabNames[i];
    item.pszText = name.GetBuffer();
    m_tabs.SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    name.ReleaseBuffer();
  }
  // Made in the order of their templates; the table is in tab order.
  CFlashOptionsPage* made[] = {&m_dlgVideo,   &m_dlgAudio,  &m_dlgController, &m_dlgDimension,
                               &m_dlgCaption, &m_dlgSurvey, &m_dlgToc};
  // Create runs the page's OnInitDialog before it returns, so its settings are loaded even if the
  // user never opens its tab.
  for (CFlashOptionsPage* page : made) page->Create(page->TemplateId(), this);
  for (int i = 0; i < 7; ++i) m_pages[i] = made[i];
  // The page rectangle: the tab control's client rectangle, in the dialog's coordinates.
  CRect client;
  m_tabs.GetClientRect(&client);
  // The pages are children of the dialog, not of the tab control, so the rectangle goes through
  // screen coordinates into those of the dialog, which MoveWindow expects.
  m_tabs.ClientToScreen(&client);
  ScreenToClient(&client);
  // The insets leave a margin around the page, the largest at the top. A tab control at (10, 10,
  // 410, 310) gives a page at (30, 50, 406, 306).
  m_rcPage = CRect(client.left + 20, client.top + 40, client.right - 4, client.bottom - 4);
  // Selecting a tab by message sends no TCN_SELCHANGE, so the first page has to be shown by the
  // explicit call that follows.
  m_tabs.SendMessage(TCM_SETCURSEL, 0);
  ShowCurrentPage();
  return TRUE;
}

void CFlashOptionsDlg::ShowCurrentPage() {
  const int current = static_cast<int>(m_tabs.SendMessage(TCM_GETCURSEL));
  // The control answers -1 when no tab is selected; the pages then stay as they are.
  if (current < 0) return;
  for (int i = 0; i < 7; ++i) {
    CFlashOptionsPage* page = m_pages[i];
    // An entry is null until OnInitDialog has filled the table, and a page has no window if its
    // creation failed.
    if (!page || !page->m_hWnd) continue;
    if (i == current) {
      page->EnableWindow(TRUE);
      page->MoveWindow(&m_rcPage);
      page->ShowWindow(SW_SHOW);
    } else {
      // Disabling as well as hiding keeps a page that is out of sight from taking input.
      page->EnableWindow(FALSE);
      page->ShowWindow(SW_HIDE);
    }
  }
}

// The notification arrives after the selection has changed, so ShowCurrentPage already reads the
// new tab.
void CFlashOptionsDlg::OnSelChange(NMHDR*, LRESULT* pResult) {
  ShowCurrentPage();
  if (pResult) *pResult = 0;
}

void CFlashOptionsDlg::OnOK() {
  // Saving reads the controls, so it has to happen while the page windows exist, and a page
  // without one is skipped. The casts give the list a single element type. The contents page keeps
  // the base SaveSettings, which only exchanges data and writes no key.
  for (CFlashOptionsPage* page :
       {static_cast<CFlashOptionsPage*>(&m_dlgAudio), static_cast<CFlashOptionsPage*>(&m_dlgCaption),
        static_cast<CFlashOptionsPage*>(&m_dlgController), static_cast<CFlashOptionsPage*>(&m_dlgDimension),
        static_cast<CFlashOptionsPage*>(&m_dlgSurvey), static_cast<CFlashOptionsPage*>(&m_dlgToc),
        static_cast<CFlashOptionsPage*>(&m_dlgVideo)})
    if (page->m_hWnd) page->SaveSettings();
  CDialog::OnOK();
}

// ---- Playing in a web page ----

namespace {
// Loading and saving share this section name, so the two cannot drift apart.
const char kWeb[] = "ShowInWebConfig";
}

void CShowInWebConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, 7107, m_bShowControls);
  DDX_Check(pDX, 7108, m_bPlayAfterShowing);
  DDX_Control(pDX, 7106, m_cmbAlign);
  DDX_Text(pDX, 7109, m_strTitle);
}

void CShowInWebConfigDlg::LoadSettings() {
  // The path is fetched once, so the three values come from the same file.
  const CString file = output_paths::GlobalConfigPath();
  m_bShowControls = CFileDataManager::ReadIniInt(file, kWeb, "xianshibofangkongzhi");
  m_bPlayAfterShowing = CFileDataManager::ReadIniInt(file, kWeb, "wangyexianshihoubo");
  m_strTitle = CFileDataManager::ReadIniString(file, kWeb, "biaoti");
  UpdateData(FALSE);
}

void CShowInWebConfigDlg::SaveSettings() {
  UpdateData(TRUE);
  const CString file = output_paths::GlobalConfigPath();
  CFileDataManager::WriteIniInt(file, kWeb, "xianshibofangkongzhi", m_bShowControls);
  CFileDataManager::WriteIniInt(file, kWeb, "wangyexianshihoubo", m_bPlayAfterShowing);
  CFileDataManager::WriteIniString(file, kWeb, "biaoti", m_strTitle);
}
