/*
 * Drives the output wizard through three steps: choosing the kind of output, filling in the page
 * for that kind, and creating the output. m_nStep holds the position, and ShowStep turns it into a
 * visible child page. OnNext copies the entries of the page being left into m_settings before it
 * advances, and the create page works on that same record through a pointer. Pages are created
 * once at startup and swapped inside one rectangle, which LayoutPages computes from the client
 * area.
 */
#include "Montaro/Output/OutputDlg.h"

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Output/OutputSettings.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(COutputDlg, CBaseSkinDlg)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_OUTPUT_NEXT, OnNext)
ON_BN_CLICKED(IDC_OUTPUT_PREV, OnPrev)
ON_BN_CLICKED(IDC_OUTPUT_EXIT, OnExit)
END_MESSAGE_MAP()

COutputDlg::COutputDlg(CWnd* pParent) : CBaseSkinDlg(IDD_OUTPUT, pParent) {
  ClearOutputSettings(&m_settings);
  // The create page gets a pointer, not a copy, so it sees what OnNext writes later. Both are
  // members of this dialog and live equally long.
  m_dlgCreate.m_pSettings = &m_settings;
}

COutputDlg::~COutputDlg() { FreeOutputTexts(&m_settings); }

void COutputDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OUTPUT_PREV, m_btnPrev);
  DDX_Control(pDX, IDC_OUTPUT_NEXT, m_btnNext);
  DDX_Control(pDX, IDC_OUTPUT_EXIT, m_btnExit);
}

BOOL COutputDlg::OnInitDialog() {
  // Set before the base initialisation, so that the title is already there when the base class
  // runs.
  m_strTitle = LoadOutputString(IDS_OUTPUT);
  CBaseSkinDlg::OnInitDialog();
  const CString program = output_paths::ProgramFolder();
  // The first list is indexed by wizard step, the second by output kind; GetStripTitle chooses
  // between them.
  CEncryptAppDataManager::ReadLines(program + "/outtitles.dat", "\r\n", &m_arrStepTitles);
  CEncryptAppDataManager::ReadLines(program + "/outtitles01.dat", "\r\n", &m_arrKindTitles);
  m_dlgSel.Create(IDD_OUTPUT_SEL, this);
  // The device and format pages share one template and one class. ShowPage makes them differ by
  // profile file and label.
  m_dlgDevice.Create(IDD_OUTPUT_DEVICE, this);
  m_dlgFormat.Create(IDD_OUTPUT_DEVICE, this);
  m_dlgUpload.Create(IDD_OUTPUT_UPLOAD, this);
  m_dlgDisk.Create(IDD_OUTPUT_DISK, this);
  // The producer is handed over before Create, so the page already has it during its own
  // initialisation.
  m_dlgCreate.m_pProducer = m_pProducer;
  m_dlgCreate.Create(IDD_OUTPUT_CREATE, this);
  // The page rectangle must be known before ShowStep, which moves the first page into it.
  LayoutPages();
  ShowButton(m_btnPrev, FALSE);
  ShowStep();
  return TRUE;
}

// The button is disabled as well as hidden, so it cannot be triggered from the keyboard while out
// of sight.
void COutputDlg::ShowButton(CWnd& button, BOOL show) {
  if (!button.m_hWnd) return;
  button.EnableWindow(show);
  button.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void COutputDlg::LayoutPages() {
  CRect client;
  GetClientRect(&client);
  // The title band of the skinned base ends where the content starts.
  const int top = m_rcTitle.bottom;
  m_rcTitleStrip = CRect(100, top, client.right, top + 20);
  // With a client area of 800 by 600 and a title ending at 30, the strip is (100, 30, 800, 50) and
  // the page (0, 50, 800, 560). The lowest 40 pixels stay outside the page.
  m_rcPage = CRect(client.left, m_rcTitleStrip.bottom, client.right, client.bottom - 40);
  // Only the visible page is moved; the others get the rectangle when SetCurrentPage shows them.
  if (m_pCurrentPage && m_pCurrentPage->m_hWnd) m_pCurrentPage->MoveWindow(&m_rcPage);
}

void COutputDlg::OnSize(UINT nType, int cx, int cy) {
  CBaseSkinDlg::OnSize(nType, cx, cy);
  // Size messages can arrive while the window is still being created, before there are pages to
  // lay out.
  if (m_dlgSel.m_hWnd) LayoutPages();
}

// Step 1 takes its title from the kind shown, the other steps from their own number. An index
// beyond the loaded lines gives an empty title.
CString COutputDlg::GetStripTitle() const {
  const CStringArray& list = m_nStep == 1 ? m_arrKindTitles : m_arrStepTitles;
  const int index = m_nStep == 1 ? m_nKindShown : m_nStep;
  return index >= 0 && index < list.GetSize() ? list[index] : CString();
}

void COutputDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  {
    // The inner block ends the life of the Graphics object before plain GDI calls use the same
    // device context again. The band begins at the page's left edge, while the text starts at x =
    // 100.
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    Gdiplus::Rect strip(m_rcPage.left, m_rcTitleStrip.top, m_rcPage.Width(), 20);
    Gdiplus::LinearGradientBrush brush(strip, Gdiplus::Color(255, 150, 150, 150), Gdiplus::Color(255, 200, 200, 200),
                                       Gdiplus::LinearGradientModeHorizontal);
    graphics.FillRectangle(&brush, strip);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(255, 255, 255));
  CRect title = m_rcTitleStrip;
  dc.DrawText(GetStripTitle(), &title, DT_VCENTER | DT_SINGLELINE);
}

// The old page is hidden before the new one appears, so two pages never share the rectangle. A
// null page just leaves the area empty.
void COutputDlg::SetCurrentPage(CWnd* page) {
  if (page == m_pCurrentPage) return;
  if (m_pCurrentPage) m_pCurrentPage->ShowWindow(SW_HIDE);
  m_pCurrentPage = page;
  if (page) {
    page->MoveWindow(&m_rcPage);
    page->ShowWindow(SW_SHOW);
  }
  InvalidateRect(&m_rcTitleStrip);
}

void COutputDlg::ShowStep() {
  if (m_nStep == 0) {
    SetCurrentPage(&m_dlgSel);
  } else if (m_nStep == 1) {
    m_nKindShown = m_dlgSel.m_nKind;
    ShowPage(m_nKindShown);
  } else if (m_nStep == 2) {
    SetCurrentPage(&m_dlgCreate);
  }
  // Wider than m_rcTitleStrip, which starts at x = 100: the gradient is painted from the page's
  // left edge, so that part needs redrawing too.
  CRect strip(m_rcPage.left, m_rcTitleStrip.top, m_rcPage.right, m_rcTitleStrip.bottom);
  InvalidateRect(&strip);
}

// Kinds 0 and 1 need their paths set before the profiles are loaded, and the profiles before the
// lists are filled. A kind outside 0 to 3 leaves the current page in place.
void COutputDlg::ShowPage(int kind) {
  const CString program = output_paths::ProgramFolder();
  if (kind == 0 || kind == 1) {
    COutput_DeviceDlg& page = kind == 0 ? m_dlgFormat : m_dlgDevice;
    page.m_catalogue.m_strProfilePath = program + (kind == 0 ? "/datas/format01.dat" : "/datas/format02.dat");
    page.m_catalogue.m_strImageFolder = program + "/datas/formatimage";
    page.LoadProfiles();
    page.FillEncoderLists();
    page.SetKindLabel(LoadOutputString(kind == 0 ? IDS_LABEL_FORMAT : IDS_LABEL_DEVICE));
    SetCurrentPage(&page);
  } else if (kind == 2) {
    SetCurrentPage(&m_dlgUpload);
  } else if (kind == 3) {
    // The estimate of the disc page rests on the project's duration.
    if (m_pProducer && m_pProducer->projectManager) {
      // Dividing by 1000 turns 90500 into 90.5. The estimate is recalculated before the page
      // appears.
      m_dlgDisk.m_fDuration = static_cast<float>(m_pProducer->projectManager->GetDuration()) / 1000.0f;
      m_dlgDisk.OnQualityChanged();
    }
    SetCurrentPage(&m_dlgDisk);
  }
}

void COutputDlg::OnPrev() {
  m_nStep = std::min(m_nStep - 1, 2);
  if (m_nStep < 0) m_nStep = 0;
  // Both buttons are shown first and the one that does not apply is then hidden, so returning from
  // the last step brings Next back.
  ShowButton(m_btnPrev, TRUE);
  ShowButton(m_btnNext, TRUE);
  if (m_nStep == 0) ShowButton(m_btnPrev, FALSE);
  ShowStep();
}

void COutputDlg::OnNext() {
  if (m_nStep == 0) {
    // The kind is fixed on leaving step 0, and the branches of step 1 rely on this stored value.
    m_settings.kind = static_cast<int8_t>(m_dlgSel.m_nKind & 0xFF);
  } else if (m_nStep == 1) {
    if (m_settings.kind == kOutputFile || m_settings.kind == kOutputDevice) {
      COutput_DeviceDlg& page = m_settings.kind == kOutputFile ? m_dlgFormat : m_dlgDevice;
      // Brings the typed folder and file name into the members used for the path.
      page.UpdateData(TRUE);
      const FormatProfile profile = page.m_catalogue.GetChosenProfile();
      // The format carries its own dot: "/out", "clip" and ".mp4" give "/out/clip.mp4".
      const CString path = page.m_strFolder + "/" + page.m_strFileName + profile.format;
      // A path that does not fit the record would be cut into another name: it is refused, and the
      // wizard stays on the page.
      if (path.GetLength() >= static_cast<int>(sizeof m_settings.outputPath)) {
        AfxMessageBox(LoadOutputString(IDS_OUTPUT_PATH_TOO_LONG));
        return;
      }
      CopyOutputText(m_settings.outputFolder, page.m_strFolder);
      CopyOutputText(m_settings.outputPath, path);
      WriteEncoderChoice(&m_settings, page.GetEncoderChoice());
    } else if (m_settings.kind == kOutputUpload) {
      m_dlgUpload.WriteSettings(&m_settings);
    } else if (m_settings.kind == kOutputDisc) {
      m_dlgDisk.WriteSettings(&m_settings);
    }
  }
  // Reached only after the record is filled, so the create page finds complete entries. The step
  // stops at 2, where Next is hidden.
  m_nStep = std::min(m_nStep + 1, 2);
  ShowButton(m_btnPrev, TRUE);
  ShowButton(m_btnNext, TRUE);
  if (m_nStep == 2) ShowButton(m_btnNext, FALSE);
  ShowStep();
}
