// The outside tools of the disc road: the DVD authoring tool, the ISO image tool and the burning
// tool, started from the program's tool folders with argument vectors (never through a shell, so
// a path with blanks stays one argument) and their console output written into report files.
#include <chrono>
#include <thread>

#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/ProcessManager.h"
#include "platform/base/File.h"
#include "platform/base/Process.h"
#include "platform/user/WinUser.h"

namespace {

constexpr int kWaitTurnMs = 50;
constexpr int64_t kIsoWaitLimitMs = 86400000;

void DeleteIfPresent(const CString& path) {
  if (CFileManager::FileExists(path)) ::DeleteFileA(path);
}

// Starts the tool with stdout and stderr into `report` (none: discarded); false when the tool is
// missing or cannot be started.
bool StartTool(const std::vector<std::string>& argv, const CString& report, HANDLE* process) {
  if (argv.empty() || !CFileManager::FileExists(argv[0].c_str())) return false;
  STARTUPINFOA info{};
  info.cb = sizeof info;
  info.dwFlags = STARTF_USESTDHANDLES;
  HANDLE out = nullptr;
  if (!report.IsEmpty()) {
    out = ::CreateFileA(report, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) out = nullptr;
  }
  info.hStdOutput = out;
  info.hStdError = out;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcess(argv, nullptr, {}, CREATE_NO_WINDOW, &info, &pi);
  if (out) ::CloseHandle(out);
  if (!started) return false;
  ::CloseHandle(pi.hThread);
  if (process) *process = pi.hProcess;
  else ::CloseHandle(pi.hProcess);
  return true;
}

// Pumps at most one waiting message of the calling thread below WM_USER.
void PumpOne() {
  MSG msg;
  if (::PeekMessage(&msg, nullptr, 0, WM_USER - 1, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

bool ReportTailHolds(const CString& report, const char* text) {
  const int length = static_cast<int>(CFileManager::GetFileLength(report));
  if (length <= 0) return false;
  const int from = length > 50 ? length - 50 : 0;
  return CFileManager::ReadTextFileFrom(report, from).Find(text) >= 0;
}

}  // namespace

std::vector<std::string> CBurnManager::DvdAuthorCommand(CString toolFolder, CString outputFolder, CString xmlPath) {
  return {std::string(toolFolder) + "/dvdauthor", "-o", std::string(outputFolder), "-x", std::string(xmlPath)};
}

std::vector<std::string> CBurnManager::IsoCommand(CString toolFolder, CString isoPath, const CStringArray& inputs) {
  std::vector<std::string> argv{std::string(toolFolder) + "/mkisofs", "-J", "-R", "-o", std::string(isoPath)};
  for (INT_PTR i = 0; i < inputs.GetSize(); ++i) argv.emplace_back(inputs[i]);
  return argv;
}

std::vector<std::string> CBurnManager::BurnCommand(CString toolFolder, CString device, BOOL verbose, BOOL eject,
                                                   const CStringArray& files) {
  std::vector<std::string> argv{std::string(toolFolder) + "/cdrecord"};
  if (verbose) argv.emplace_back("-v");
  if (eject) argv.emplace_back("-eject");
  device.Trim();  // the drive list ends each drive with blanks
  argv.push_back("dev=" + std::string(device));
  argv.emplace_back("driveropts=burnfree");
  for (INT_PTR i = 0; i < files.GetSize(); ++i) argv.emplace_back(files[i]);
  return argv;
}

int CBurnManager::RunDvdAuthor(CString outputFolder, CString xmlPath, CString toolFolder, CString tempFolder,
                               HANDLE* process) {
  (void)tempFolder;
  if (!StartTool(DvdAuthorCommand(toolFolder, outputFolder, xmlPath), CString(), process)) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 1;
}

int CBurnManager::MakeIsoImage(CString toolFolder, CString tempFolder, CString isoPath, CStringArray* inputs) {
  const CString report = tempFolder + "/mkisocmdtemp.dat";
  DeleteIfPresent(report);
  if (!inputs || inputs->IsEmpty()) return 0;
  HANDLE process = nullptr;
  if (!StartTool(IsoCommand(toolFolder, isoPath, *inputs), report, &process)) return 0;
  int result = 0;
  for (int64_t waited = 0; waited < kIsoWaitLimitMs; waited += kWaitTurnMs) {
    PumpOne();
    if (ReportTailHolds(report, " extents written (")) {
      result = 1;
      break;
    }
    // A tool that has ended without the completion text will not write it any more.
    if (::WaitForSingleObject(process, kWaitTurnMs) != WAIT_TIMEOUT) {
      result = ReportTailHolds(report, " extents written (") ? 1 : 0;
      break;
    }
  }
  // The image is complete once the tool has ended.
  if (result) ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
  return result;
}

int CBurnManager::BurnDisc(CString toolFolder, CString tempFolder, CString device, BOOL verbose, BOOL eject,
                           CStringArray* files, HANDLE* process) {
  const CString report = tempFolder + "/brncmdtemp.dat";
  DeleteIfPresent(report);
  if (!files || files->IsEmpty()) return 0;
  return StartTool(BurnCommand(toolFolder, device, verbose, eject, *files), report, process) ? 1 : 0;
}
