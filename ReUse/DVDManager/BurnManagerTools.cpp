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

// The standard streams of a tool: files to read from and to write into (none: nothing to read,
// output discarded). When `errors` is the same file as `output`, both go into one handle.
struct ToolStreams {
  CString input;
  CString output;
  CString errors;
};

HANDLE OpenStream(const CString& path, bool write) {
  if (path.IsEmpty()) return nullptr;
  const HANDLE file = write ? ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Starts the tool with its streams; false when the tool is missing, a named stream cannot be
// opened, or the tool cannot be started.
bool StartTool(const std::vector<std::string>& argv, const ToolStreams& streams, HANDLE* process) {
  if (argv.empty() || !CFileManager::FileExists(argv[0].c_str())) return false;
  STARTUPINFOA info{};
  info.cb = sizeof info;
  info.dwFlags = STARTF_USESTDHANDLES;
  HANDLE in = OpenStream(streams.input, false);
  HANDLE out = OpenStream(streams.output, true);
  HANDLE errors = streams.errors == streams.output ? out : OpenStream(streams.errors, true);
  const bool opened =
      (streams.input.IsEmpty() || in) && (streams.output.IsEmpty() || out) && (streams.errors.IsEmpty() || errors);
  info.hStdInput = in;
  info.hStdOutput = out;
  info.hStdError = errors;
  PROCESS_INFORMATION pi{};
  const BOOL started = opened && CreateProcess(argv, nullptr, {}, CREATE_NO_WINDOW, &info, &pi);
  for (HANDLE handle : {in, out, errors == out ? nullptr : errors})
    if (handle) ::CloseHandle(handle);
  if (!started) return false;
  ::CloseHandle(pi.hThread);
  if (process)
    *process = pi.hProcess;
  else
    ::CloseHandle(pi.hProcess);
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
  const CString report = tempFolder + "/daucmdtemp.dat";
  DeleteIfPresent(report);
  if (!StartTool(DvdAuthorCommand(toolFolder, outputFolder, xmlPath), ToolStreams{CString(), report, report}, process))
    return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 1;
}

int CBurnManager::MakeIsoImage(CString toolFolder, CString tempFolder, CString isoPath, CStringArray* inputs) {
  const CString report = tempFolder + "/mkisocmdtemp.dat";
  DeleteIfPresent(report);
  if (!inputs || inputs->IsEmpty()) return 0;
  HANDLE process = nullptr;
  if (!StartTool(IsoCommand(toolFolder, isoPath, *inputs), ToolStreams{CString(), report, report}, &process)) return 0;
  int result = 0;
  for (int64_t waited = 0; waited < kIsoWaitLimitMs; waited += kWaitTurnMs) {
    if (m_pStop && m_pStop->load()) {
      ::TerminateProcess(process, 1);
      ::WaitForSingleObject(process, INFINITE);
      break;
    }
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
  return StartTool(BurnCommand(toolFolder, device, verbose, eject, *files), ToolStreams{CString(), report, report},
                   process)
             ? 1
             : 0;
}

std::vector<std::string> CBurnManager::SpumuxCommand(CString toolFolder, CString xmlPath) {
  return {std::string(toolFolder) + "/spumux", "-P", "-s", "0", std::string(xmlPath)};
}

int CBurnManager::RunSpumux(CString toolFolder, CString tempFolder, CString xmlPath, CString input, CString output,
                            HANDLE* process) {
  // The multiplexer's report file is not kept: an old one goes before and after the start.
  const CString report = tempFolder + "/spmcmdtemp.dat";
  DeleteIfPresent(report);
  const bool started = StartTool(SpumuxCommand(toolFolder, xmlPath), ToolStreams{input, output, CString()}, process);
  DeleteIfPresent(report);
  return started ? 1 : 0;
}
