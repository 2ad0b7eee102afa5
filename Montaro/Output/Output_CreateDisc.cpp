// The disc run of the create page: once the produced video is complete, its streams are copied
// into a DVD program stream, the DVD folder is authored from it, an image is made of the folder
// when asked, and the image is burnt when asked.
// The run waits for each tool before the next step and removes its temporary files at the end.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Output/Output_CreateDlg.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "platform/base/Process.h"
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

// Waits for a tool's process, closes its handle and gives its exit code (1 without a process). A
// stop of the run ends the tool: its code is then 1.
DWORD WaitAndClose(HANDLE process, const std::atomic<int>& stop) {
  if (!process) return 1;
  while (::WaitForSingleObject(process, 20) == WAIT_TIMEOUT) {
    if (!stop.load()) continue;
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
    return 1;
  }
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

// "<what> could not be <done>" with the tool's reported reason, or a full stop without one.
CString FailedWith(const CString& text, const CString& report) {
  const CString reason = ReportedError(report);
  return text + (reason.IsEmpty() ? CString(".") : ": " + reason);
}

CString MissingTool(const CString& tool) { return "The disc tool is missing or could not run: " + tool; }

// Where the run works: the program folder with its tools and templates, the temporary folder;
// and the run's stop flag, which ends the tool it waits for.
struct DiscPlaces {
  CString program, temp;
  const std::atomic<int>& stop;
};

// The produced streams copied into a DVD program stream, the only kind the authoring tool reads.
// The failure's text; empty when done.
CString MakeDvdProgramStream(const CString& video, const CString& dvdVideo, const std::atomic<int>& stop) {
  InitFFmpeg("");
  CFFMpeg engine;
  engine.m_cancel = &stop;
  if (engine.Run({"-y", "-i", std::string(video), "-c", "copy", "-f", "dvd", std::string(dvdVideo)}) != 0 ||
      CFileManager::GetFileLength(dvdVideo) == 0)
    return "The video for the disc could not be made into a DVD program stream.";
  return CString();
}

// One title per produced video (the page's title list, else the video itself), each with the TV
// standard and the aspect ratio.
CArray<DvdAuthorItem> DiscTitles(const OutputSettings& settings, INT_PTR titleCount, const CString& video) {
  CArray<DvdAuthorItem> titles;
  const INT_PTR count = titleCount > 0 ? titleCount : 1;
  for (INT_PTR i = 0; i < count; ++i) {
    DvdAuthorItem item;
    std::memset(&item, 0, sizeof item);
    CopyText(item.szPath, sizeof item.szPath, video);
    CopyText(item.szFormat, sizeof item.szFormat, settings.tvStandard ? "pal" : "ntsc");
    CopyText(item.szAspect, sizeof item.szAspect, settings.aspectRatio ? "4:3" : "16:9");
    CopyText(item.szAudioLang, sizeof item.szAudioLang, "en");
    CopyText(item.szSubpictureLang, sizeof item.szSubpictureLang, "en");
    item.nFirstButton = item.nEndButton = static_cast<int32_t>(i);
    titles.Add(item);
  }
  return titles;
}

// The authoring control file, from the program's template, in the temporary folder.
CString WriteAuthoringControlFile(CBurnManager* burner, const DiscPlaces& at, CArray<DvdAuthorItem>* titles,
                                  const CString& xml) {
  if (!::CopyFileA(at.program + "/author/authortemp.dat", xml, FALSE))
    return "The DVD authoring template is missing: " + at.program + "/author/authortemp.dat";
  if (!burner->WriteDvdAuthorXml(nullptr, 0, titles->GetData(), static_cast<int>(titles->GetSize()), at.program,
                                 at.temp, xml))
    return "The DVD authoring control file could not be written: " + xml;
  return CString();
}

// The authoring tool's run into the DVD folder; done only when the tool ended well and the folder
// holds its files.
CString AuthorDvdFolder(CBurnManager* burner, const DiscPlaces& at, const CString& xml, const CString& dvdFolder) {
  if (!CFileManager::FileExists(dvdFolder)) ::CreateDirectory(dvdFolder, nullptr);
  HANDLE process = nullptr;
  if (!burner->RunDvdAuthor(dvdFolder, xml, at.program + "/author", at.temp, &process))
    return MissingTool(at.program + "/author/dvdauthor");
  if (WaitAndClose(process, at.stop) != 0 || !FolderHasFiles(dvdFolder + "/VIDEO_TS"))
    return FailedWith("The DVD folder could not be authored", at.temp + "/daucmdtemp.dat");
  return CString();
}

// The image of the DVD folder; a failed one is removed.
CString MakeDiscImage(CBurnManager* burner, const DiscPlaces& at, const CString& dvdFolder, const CString& iso) {
  CStringArray inputs;
  inputs.Add(dvdFolder);
  if (burner->MakeIsoImage(at.program + "/cdrtools", at.temp, iso, &inputs)) return CString();
  if (!CFileManager::FileExists(at.program + "/cdrtools/mkisofs")) return MissingTool(at.program + "/cdrtools/mkisofs");
  ::DeleteFileA(iso);
  return FailedWith("The disc image could not be made", at.temp + "/mkisocmdtemp.dat");
}

// The image burnt on the chosen drive; the image goes afterwards, whatever the outcome.
CString BurnDiscImage(CBurnManager* burner, const DiscPlaces& at, const CString& drive, const CString& iso) {
  CStringArray files;
  files.Add(iso);
  HANDLE process = nullptr;
  const int started = burner->BurnDisc(at.program + "/cdrtools", at.temp, drive, FALSE, TRUE, &files, &process);
  const DWORD burnt = started ? WaitAndClose(process, at.stop) : 1;
  ::DeleteFileA(iso);
  if (!started) return MissingTool(at.program + "/cdrtools/cdrecord");
  if (burnt != 0) {
    CString shown = drive;
    shown.Trim();
    return FailedWith("The disc could not be burnt on " + shown, at.temp + "/brncmdtemp.dat");
  }
  return CString();
}

// A file of the run that goes when the run ends, whatever its outcome.
struct RemovedAtEnd {
  CString path;
  ~RemovedAtEnd() { ::DeleteFileA(path); }
};
}  // namespace

void COutput_CreateDlg::SetDiscProgress(float percent, bool add) {
  m_fDiscPercent = add ? m_fDiscPercent.load() + percent : percent;
  PostProgress(1);
}

int COutput_CreateDlg::EndDiscRun(const CString& text) {
  // A run the user stopped has no word of its own: the Stop says it (a tool it ended failed only
  // because it was ended).
  if (m_bStopWorkers) return 1;
  // The run's last word stays on the status line: the page shows it once the merge is done.
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_strDiscStatus = text;
  }
  SetStatusText(text);
  return 1;
}

int COutput_CreateDlg::AuthorDisc() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rcDiscProgress = m_rcProgress;
  }
  SetDiscProgress(0, false);
  SetDiscProgress(10, false);
  if (!WaitForProducedVideo()) return 1;
  const OutputSettings& settings = m_run;
  // The disc's work files go where its video went: the producer's work folder, the program's own.
  const DiscPlaces at{output_paths::ProgramFolder(), m_pProducer->tempFolder, m_bStopWorkers};
  if (!CFileManager::FileExists(at.temp)) ::CreateDirectory(at.temp, nullptr);
  const RemovedAtEnd video{m_strTempVideo};
  if (CFileManager::GetFileLength(m_strTempVideo) == 0)
    return EndDiscRun("The video for the disc could not be produced.");
  const RemovedAtEnd dvdVideo{at.temp + "/" + CFileManager::GetFileTitleFromPath(m_strTempVideo) + "_dvd.vob"};
  CString failure = MakeDvdProgramStream(m_strTempVideo, dvdVideo.path, m_bStopWorkers);
  if (!failure.IsEmpty()) return EndDiscRun(failure);
  SetDiscProgress(45, true);

  CBurnManager burner;
  burner.m_pStop = &m_bStopWorkers;
  CArray<DvdAuthorItem> titles = DiscTitles(settings, m_arrTitles.GetSize(), dvdVideo.path);
  const CString xml = at.temp + "/authortemp.dat";
  failure = WriteAuthoringControlFile(&burner, at, &titles, xml);
  if (!failure.IsEmpty()) return EndDiscRun(failure);
  const CString folder = settings.outputFolder;
  if (!CFileManager::FileExists(folder)) ::CreateDirectory(folder, nullptr);
  const CString stamp = CTime::GetCurrentTime().Format("/%Y%m%d-%H%M%S");
  const CString dvdFolder = folder + stamp;
  failure = AuthorDvdFolder(&burner, at, xml, dvdFolder);
  if (!failure.IsEmpty()) return EndDiscRun(failure);
  SetDiscProgress(5, true);

  // Nothing is imaged or burnt without a drive to burn to.
  CString drive = settings.burnDrive;
  drive.Trim();
  if (settings.burnToDisc && drive.IsEmpty())
    return EndDiscRun("No disc drive to burn to: the DVD folder is in " + dvdFolder);
  if (settings.createImage == 1 || settings.burnToDisc == 1) {
    const CString iso = settings.burnToDisc ? at.temp + "/" + CTime::GetCurrentTime().Format("%Y%m%d%H%M%S") + ".iso"
                                            : folder + stamp + ".iso";
    failure = MakeDiscImage(&burner, at, dvdFolder, iso);
    if (!failure.IsEmpty()) return EndDiscRun(failure);
    if (settings.burnToDisc) {
      SetDiscProgress(10, true);
      failure = BurnDiscImage(&burner, at, settings.burnDrive, iso);
      if (!failure.IsEmpty()) return EndDiscRun(failure);
    }
  }
  SetDiscProgress(100, false);
  return EndDiscRun(LoadOutputString(IDS_READY));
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
