// The application object of the output tests: message boxes are answered from a script and kept,
// and the output dialogs work in a program folder made for the test.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CWinApp.h"

class OutputTestApp : public CWinApp, public CQorSkin {
 public:
  OutputTestApp() : CWinApp("OutputTest") {}
  int DoMessageBox(LPCTSTR prompt, UINT type, UINT) override {
    prompts.emplace_back(prompt ? prompt : "");
    types.push_back(type);
    ++boxes;
    return answer;
  }
  std::vector<std::string> prompts;
  std::vector<UINT> types;
  int answer = IDOK;
  std::atomic<int> boxes{0};  // message boxes shown, readable from a driving thread
};

extern OutputTestApp theApp;

// A control's rectangle in its dialog's client coordinates, and its text.
inline CRect ChildRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

inline CString ItemText(CWnd& wnd, int id) {
  CString text;
  wnd.GetDlgItemText(id, text);
  return text;
}

// A program folder for one test: the shipped profile and title files copied in, "Temp" made.
inline std::filesystem::path MakeProgramFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "datas");
  fs::create_directories(dir / "Temp");
  const fs::path data = MONTARO_DATA_DIR;
  fs::copy_file(data / "Datas" / "format01.dat", dir / "datas" / "format01.dat");
  fs::copy_file(data / "Datas" / "format02.dat", dir / "datas" / "format02.dat");
  for (const char* file : {"outtitles.dat", "outtitles01.dat", "flstabs.dat"}) fs::copy_file(data / file, dir / file);
  fs::create_directories(dir / "author");
  fs::copy_file(data / "author" / "authortemp.dat", dir / "author" / "authortemp.dat");
  output_paths::SetProgramFolder(dir.string().c_str());
  return dir;
}
