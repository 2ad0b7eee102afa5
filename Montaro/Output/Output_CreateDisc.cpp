// The disc run of the create page: once the produced video is complete, its streams are copied
// into a DVD program stream, the DVD folder is authored from it, an image is made of the folder
// when asked, and the image is burnt when asked.
// The run waits for each tool before the next step and removes its temporary files at the end.
#include <chrono>
#include <cstring>
#include <thread>

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Output/Output_CreateDlg.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "platform/base/Time.h"
#include "platform/mfc/CDC.h"

UINT COutput_CreateDlg::AuthorDiscThread(LPVOID page) {
  static_cast<COutput_CreateDlg*>(page)->AuthorDisc();
  return 1;
}

bool COutput_CreateDlg::WaitForProducedVideo() {
  if (!m_bRunning) return false;
  while (!m_bMergeFinished && !m_bStopWorkers) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !m_bStopWorkers;
}

namespace {
void CopyText(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// Waits for a tool's process, closes its handle and gives its exit code (1 without a process).
DWORD WaitAndClose(HANDLE process) {
  if (!process) return 1;
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 1;
  if (!::GetExitCodeProcess(process, &code)) code = 1;
  ::CloseHandle(process);
  return code;
}

// The line of a tool's report that tells what went wrong: the first "ERR:" line (the authoring
// tool), else the last line that speaks of an error or of something that cannot be done, else the
// last line; empty for an empty or missing report.
CString ReportedError(const CString& report) {
  CStringArray lines;
  CFileDataManager::ReadTextFileLines(&lines, report, "\n");
  CString last, failure;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CString line = lines[i];
    line.Trim();
    if (line.IsEmpty()) continue;
    if (line.Find("ERR:") == 0) return line;
    CString lower = line;
    lower.MakeLower();
    if (lower.Find("cannot") >= 0 || lower.Find("error") >= 0) failure = line;
    last = line;
  }
  return failure.IsEmpty() ? last : failure;
}

bool FolderHasFiles(const CString& folder) {
  CStringArray names;
  CFileManager::ListFiles(folder, "*.*", &names);
  return names.GetSize() > 0;
}

CString Missing(const CString& tool) { return "The disc tool is missing or could not run: " + tool; }

// ": reason" from a tool's report, or "." when it tells nothing.
CString Because(const CString& report) {
  const CString reason = ReportedError(report);
  return reason.IsEmpty() ? CString(".") : ": " + reason;
}

// The authoring tool reads DVD program streams only: the produced streams are copied into one.
bool CopyIntoProgramStream(const CString& video, const CString& programStream) {
  InitFFmpeg("");
  CFFMpeg engine;
  return engine.Run({"-y", "-i", std::string(video), "-c", "copy", "-f", "dvd", std::string(programStream)}) == 0 &&
         CFileManager::GetFileLength(programStream) != 0;
}

// One title per produced video; the TV standard and the aspect ratio go into each.
void BuildTitles(const CStringArray& videos, INT_PTR count, const OutputSettings& settings,
                 CArray<DvdAuthorItem>* titles) {
  for (INT_PTR i = 0; i < count; ++i) {
    DvdAuthorItem item;
    std::memset(&item, 0, sizeof item);
    CopyText(item.szPath, sizeof item.szPath, videos[i < videos.GetSize() ? i : 0]);
    CopyText(item.szFormat, sizeof item.szFormat, settings.tvStandard ? "pal" : "ntsc");
    CopyText(item.szAspect, sizeof item.szAspect, settings.aspectRatio ? "4:3" : "16:9");
    CopyText(item.szAudioLang, sizeof item.szAudioLang, "en");
    CopyText(item.szSubpictureLang, sizeof item.szSubpictureLang, "en");
    item.nFirstButton = item.nEndButton = static_cast<int32_t>(i);
    titles->Add(item);
  }
}

// Authors the DVD folder from the control file; the failure's text, empty when the tool made it.
CString AuthorFolder(CBurnManager& burner, const CString& program, const CString& temp, const CString& xml,
                     const CString& dvdFolder) {
  HANDLE process = nullptr;
  if (!burner.RunDvdAuthor(dvdFolder, xml, program + "/author", temp, &process))
    return Missing(program + "/author/dvdauthor");
  const DWORD authored = WaitAndClose(process);
  // Nothing is imaged or burnt unless the tool made the DVD folder.
  if (authored != 0 || !FolderHasFiles(dvdFolder + "/VIDEO_TS"))
    return "The DVD folder could not be authored" + Because(temp + "/daucmdtemp.dat");
  return CString();
}

// Makes the disc image of the DVD folder; the failure's text, empty when made.
CString MakeImage(CBurnManager& burner, const CString& program, const CString& temp, const CString& iso,
                  const CString& dvdFolder) {
  CStringArray inputs;
  inputs.Add(dvdFolder);
  if (burner.MakeIsoImage(program + "/cdrtools", temp, iso, &inputs)) return CString();
  if (!CFileManager::FileExists(program + "/cdrtools/mkisofs")) return Missing(program + "/cdrtools/mkisofs");
  ::DeleteFileA(iso);
  return "The disc image could not be made" + Because(temp + "/mkisocmdtemp.dat");
}

// Burns the image on the drive, then removes it; the failure's text, empty when burnt.
CString BurnImage(CBurnManager& burner, const CString& program, const CString& temp, const CString& iso,
                  const CString& burnDrive) {
  CStringArray files;
  files.Add(iso);
  HANDLE process = nullptr;
  const int started = burner.BurnDisc(program + "/cdrtools", temp, burnDrive, FALSE, TRUE, &files, &process);
  const DWORD burnt = started ? WaitAndClose(process) : 1;
  ::DeleteFileA(iso);
  if (!started) return Missing(program + "/cdrtools/cdrecord");
  if (burnt == 0) return CString();
  CString drive = burnDrive;
  drive.Trim();
  return "The disc could not be burnt on " + drive + Because(temp + "/brncmdtemp.dat");
}
}  // namespace

int COutput_CreateDlg::AuthorDisc() {
  auto step = [this](float percent, bool add) {
    m_fDiscPercent = add ? m_fDiscPercent.load() + percent : percent;
    if (m_hWnd) ::PostMessage(m_hWnd, UM_OUTPUT_PROGRESS, 1, 0);
  };
  // The run's last word stays on the status line: the page shows it once the merge is done.
  auto finish = [this](const CString& text) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_strDiscStatus = text;
    }
    SetStatusText(text);
    return 1;
  };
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
  // The produced video and its DVD copy are not needed any more once the run ends, whatever its
  // outcome.
  struct RemovedAtEnd {
    CString path;
    ~RemovedAtEnd() { ::DeleteFileA(path); }
  };
  const RemovedAtEnd video{m_strTempVideo};
  if (CFileManager::GetFileLength(m_strTempVideo) == 0) return finish("The video for the disc could not be produced.");
  const RemovedAtEnd dvdVideo{temp + "/" + CFileManager::GetFileTitleFromPath(m_strTempVideo) + "_dvd.vob"};
  if (!CopyIntoProgramStream(m_strTempVideo, dvdVideo.path))
    return finish("The video for the disc could not be made into a DVD program stream.");
  CStringArray videos;
  videos.Add(dvdVideo.path);
  step(40, true);
  step(5, true);

  CArray<DvdAuthorItem> titles;
  BuildTitles(videos, m_arrTitles.GetSize() > 0 ? m_arrTitles.GetSize() : videos.GetSize(), settings, &titles);
  CBurnManager burner;
  const CString xml = temp + "/authortemp.dat";
  if (!::CopyFileA(program + "/author/authortemp.dat", xml, FALSE))
    return finish("The DVD authoring template is missing: " + program + "/author/authortemp.dat");
  if (!burner.WriteDvdAuthorXml(nullptr, 0, titles.GetData(), static_cast<int>(titles.GetSize()), program, temp, xml))
    return finish("The DVD authoring control file could not be written: " + xml);

  CString folder = settings.outputFolder;
  if (!CFileManager::FileExists(folder)) ::CreateDirectory(folder, nullptr);
  const CString stamp = CTime::GetCurrentTime().Format("/%Y%m%d-%H%M%S");
  const CString dvdFolder = folder + stamp;
  if (!CFileManager::FileExists(dvdFolder)) ::CreateDirectory(dvdFolder, nullptr);
  CString failure = AuthorFolder(burner, program, temp, xml, dvdFolder);
  if (!failure.IsEmpty()) return finish(failure);
  step(5, true);

  if (settings.burnToDisc) {
    CString drive = settings.burnDrive;
    drive.Trim();
    if (drive.IsEmpty()) return finish("No disc drive to burn to: the DVD folder is in " + dvdFolder);
  }
  CString iso;
  if (settings.createImage == 1 || settings.burnToDisc == 1) {
    iso = settings.burnToDisc ? temp + "/" + CTime::GetCurrentTime().Format("%Y%m%d%H%M%S") + ".iso"
                              : folder + stamp + ".iso";
    failure = MakeImage(burner, program, temp, iso, dvdFolder);
    if (!failure.IsEmpty()) return finish(failure);
  }
  if (settings.burnToDisc) {
    step(10, true);
    failure = BurnImage(burner, program, temp, iso, settings.burnDrive);
    if (!failure.IsEmpty()) return finish(failure);
  }
  step(100, false);
  return finish(LoadOutputString(IDS_READY));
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
  graphics.FillRectangle(&bar, r.left + 1, r.top + 1, static_cast<int>((r.Width() - 2) * percent / 100),
                         r.Height() - 2);
  CString text;
  text.Format("%.1f%%100", percent);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 0, 0));
  dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
