// The disc run of the create page: once the produced video is complete, the DVD folder is
// authored from it, an image is made of the folder when asked, and the image is burnt when asked.
// The run waits for each tool before the next step and removes its temporary files at the end.
#include <chrono>
#include <cstring>
#include <thread>

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Output/Output_CreateDlg.h"
#include "ReUse/FileManager.h"
#include "platform/base/Time.h"
#include "platform/mfc/CDC.h"

UINT COutput_CreateDlg::AuthorDiscThread(LPVOID page) {
  static_cast<COutput_CreateDlg*>(page)->AuthorDisc();
  return 1;
}

bool COutput_CreateDlg::WaitForProducedVideo() {
  if (!m_bRunning) return false;
  while (!m_bMergeFinished && !m_bStopWorkers) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The page's timer then shows the end of the merge (the status "Ready"); the run goes on after
  // that, so that its own status, a failure's reason above all, is the one that stays.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (m_bMergeDone && !m_bStopWorkers && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !m_bStopWorkers;
}

namespace {
void CopyText(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// Waits for a tool's process and closes its handle; true when the tool ended with status 0.
bool WaitAndClose(HANDLE process) {
  if (!process) return false;
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 1;
  const bool ended = ::GetExitCodeProcess(process, &status) && status == 0;
  ::CloseHandle(process);
  return ended;
}

bool FileHoldsBytes(const CString& path) { return CFileManager::GetFileLength(path) > 0; }
}  // namespace

int COutput_CreateDlg::AuthorDisc() {
  auto step = [this](float percent, bool add) {
    m_fDiscPercent = add ? m_fDiscPercent.load() + percent : percent;
    if (m_hWnd) ::PostMessage(m_hWnd, UM_OUTPUT_PROGRESS, 1, 0);
  };
  // A step that fails ends the run with its reason in the status line; the progress stays where
  // the run stopped, below 100 %, and the temporary files go.
  CString iso;
  bool temporaryIso = false;
  auto stop = [this, &iso, &temporaryIso](const CString& reason) {
    SetStatusText(reason);
    if (temporaryIso && !iso.IsEmpty()) ::DeleteFileA(iso);
    ::DeleteFileA(m_strTempVideo);
    return 1;
  };
  auto fail = [&stop](const CString& tool) { return stop("The disc tool is missing or could not run: " + tool); };
  auto failed = [&stop](const CString& tool) { return stop("The disc tool failed: " + tool); };
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rcDiscProgress = m_rcProgress;
  }
  step(0, false);
  step(10, false);
  if (!WaitForProducedVideo() || !m_pSettings) return 1;
  const OutputSettings settings = *m_pSettings;
  const CString program = output_paths::ProgramFolder();
  const CString temp = output_paths::TempFolder();
  if (!CFileManager::FileExists(temp)) ::CreateDirectory(temp, nullptr);

  CStringArray videos;
  videos.Add(m_strTempVideo);
  step(40, true);
  step(5, true);

  // One title per produced video; the TV standard and the aspect ratio go into each.
  CArray<DvdAuthorItem> titles;
  const INT_PTR count = m_arrTitles.GetSize() > 0 ? m_arrTitles.GetSize() : videos.GetSize();
  for (INT_PTR i = 0; i < count; ++i) {
    DvdAuthorItem item;
    std::memset(&item, 0, sizeof item);
    CopyText(item.szPath, sizeof item.szPath, videos[i < videos.GetSize() ? i : 0]);
    CopyText(item.szFormat, sizeof item.szFormat, settings.tvStandard ? "pal" : "ntsc");
    CopyText(item.szAspect, sizeof item.szAspect, settings.aspectRatio ? "4:3" : "16:9");
    CopyText(item.szAudioLang, sizeof item.szAudioLang, "en");
    CopyText(item.szSubpictureLang, sizeof item.szSubpictureLang, "en");
    item.nFirstButton = item.nEndButton = static_cast<int32_t>(i);
    titles.Add(item);
  }

  CBurnManager burner;
  const CString xml = temp + "/authortemp.dat";
  if (!::CopyFileA(program + "/author/authortemp.dat", xml, FALSE) ||
      !burner.WriteDvdAuthorXml(nullptr, 0, titles.GetData(), static_cast<int>(titles.GetSize()), program, temp, xml))
    return stop("The disc control file could not be written: " + xml);

  CString folder = settings.outputFolder;
  if (!CFileManager::FileExists(folder)) ::CreateDirectory(folder, nullptr);
  const CString stamp = CTime::GetCurrentTime().Format("/%Y%m%d-%H%M%S");
  const CString dvdFolder = folder + stamp;
  if (!CFileManager::FileExists(dvdFolder)) ::CreateDirectory(dvdFolder, nullptr);
  if (!CFileManager::FileExists(dvdFolder)) return stop("The DVD folder could not be made: " + dvdFolder);

  HANDLE process = nullptr;
  const CString author = program + "/author/dvdauthor";
  if (!burner.RunDvdAuthor(dvdFolder, xml, program + "/author", temp, &process)) return fail(author);
  if (!WaitAndClose(process)) return failed(author);
  // Nothing is imaged or burnt from a folder the authoring left empty.
  if (CFileManager::IsFolderEmpty(dvdFolder)) return stop("The authoring tool made nothing in " + dvdFolder);
  step(5, true);

  if (settings.createImage == 1 || settings.burnToDisc == 1) {
    temporaryIso = settings.burnToDisc != 0;
    iso = temporaryIso ? temp + "/" + CTime::GetCurrentTime().Format("%Y%m%d%H%M%S") + ".iso" : folder + stamp + ".iso";
    CStringArray inputs;
    inputs.Add(dvdFolder);
    const CString imager = program + "/cdrtools/mkisofs";
    if (!burner.MakeIsoImage(program + "/cdrtools", temp, iso, &inputs) || !FileHoldsBytes(iso))
      return CFileManager::FileExists(imager) ? failed(imager) : fail(imager);
  }
  if (settings.burnToDisc) {
    step(10, true);
    CStringArray files;
    files.Add(iso);
    process = nullptr;
    const CString recorder = program + "/cdrtools/cdrecord";
    if (!burner.BurnDisc(program + "/cdrtools", temp, settings.burnDrive, FALSE, TRUE, &files, &process))
      return fail(recorder);
    if (!WaitAndClose(process)) return failed(recorder);
    ::DeleteFileA(iso);
  }
  step(100, false);
  ::DeleteFileA(m_strTempVideo);
  return 1;
}

void COutput_CreateDlg::DrawDiscProgress(CDC* pDC) {
  if (!pDC) {
    if (!m_hWnd) return;
    CClientDC own(this);
    DrawDiscProgress(&own);
    return;
  }
  CDC* dc = pDC;
  CRect r;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    r = m_rcDiscProgress;
  }
  if (r.IsRectEmpty()) return;
  const float percent = m_fDiscPercent.load();
  dc->FillSolidRect(&r, RGB(200, 200, 200));
  Gdiplus::Graphics graphics(dc->GetSafeHdc());
  Gdiplus::SolidBrush bar(Gdiplus::Color(200, 100, 255, 100));
  graphics.FillRectangle(&bar, r.left + 1, r.top + 1, static_cast<int>((r.Width() - 2) * percent / 100), r.Height() - 2);
  CString text;
  text.Format("%.1f%%100", percent);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 0, 0));
  dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
