// What the player's tests share: an application object in player mode whose program folder is a
// temporary folder and whose message boxes are answered from a script, a main window whose file
// dialog answers come from the test, generated media files, and pumping while a play runs.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RunGate.h"

class LumivoTestApp : public CQorEditorApp {
 public:
  explicit LumivoTestApp(std::string folder) : m_folder(std::move(folder)) { m_bPlayerMode = TRUE; }

  std::function<void()> onMainWindow;  // runs where the main window would
  std::vector<std::string> prompts;    // the first line of every message box
  std::deque<int> answers;             // IDOK or IDCANCEL for the coming boxes; IDOK when empty
  int helpPages = 0;

  void OpenHelpPage(CWnd*) override { ++helpPages; }

 protected:
  CString GetProgramFolder() override { return CString(m_folder.c_str()); }
  void RunMainWindow() override {
    if (onMainWindow) onMainWindow();
  }
  int RunTipBox(const TipBoxContent& box) override {
    prompts.push_back(box.lines.GetSize() ? std::string(box.lines[0]) : std::string());
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

 private:
  std::string m_folder;
};

// The player's main window with the program's children; the file dialog and web pages answer
// from the test.
class TestPlayerDlg : public CQorEditorDlg {
 public:
  std::deque<std::vector<std::string>> choices;  // the files each dialog chooses; none: cancelled
  std::vector<std::string> webPages;
  using CQorEditorDlg::OnCommand;

 protected:
  BOOL ChooseOpenPaths(const char*, CStringArray* paths) override {
    if (choices.empty()) return FALSE;
    for (const std::string& path : choices.front()) paths->Add(path.c_str());
    choices.pop_front();
    return TRUE;
  }
  void OpenWebPage(const CString& address) override { webPages.push_back(std::string(address)); }
};

namespace lumivotest {

// Runs the in-process FFmpeg engine with the arguments; true when it succeeded.
inline bool RunEngine(std::vector<std::string> words) {
  InitFFmpeg(MONTARO_PROGRAM_DIR);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  return engine.main(static_cast<int>(argv.size()), argv.data()) == 0;
}

// A small clip of test pictures and a tone (64 x 48, 25 frames a second).
inline bool MakeClip(const std::string& path, int seconds) {
  const std::string d = std::to_string(seconds);
  return RunEngine({"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=" + d, "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=22050:duration=" + d, "-vcodec", "mpeg4", "-acodec", "pcm_s16le",
                    path});
}

// A photo of four coloured quarters (tests/support/Quarters.h), written with the output options
// `codec` (none: the extension's own picture format).
inline bool MakeQuarterPhoto(const std::string& path, int width, int height, std::vector<std::string> codec = {}) {
  const std::string w = std::to_string(width / 2), h = std::to_string(height / 2);
  const auto box = [&](const std::string& x, const std::string& y, const char* colour) {
    return ",drawbox=x=" + x + ":y=" + y + ":w=" + w + ":h=" + h + ":color=" + colour + ":t=fill";
  };
  std::vector<std::string> words{"-y",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "color=c=red:s=" + std::to_string(width) + "x" + std::to_string(height) +
                                     box(w, "0", "lime") + box("0", h, "blue") + box(w, h, "white"),
                                 "-frames:v",
                                 "1"};
  words.insert(words.end(), codec.begin(), codec.end());
  words.push_back(path);
  return RunEngine(words);
}

// A tone alone.
inline bool MakeSound(const std::string& path, int seconds) {
  return RunEngine(
      {"-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=" + std::to_string(seconds), path});
}

// Pumps the calling thread's messages until `done` holds or the limit passes; the result of done.
using testkit::PumpUntil;

// Holds the plays of the play window's library at their first report past `fromMs`, once the
// window has been sent that report, until the gate opens or the play is stopped: the play is
// under way at a known point whatever the machine's speed while the test looks or clicks.
inline void HoldPlays(CPlayWinDlg* play, testkit::RunGate* gate, int64_t fromMs = 1) {
  play->m_dllPlayer->progressGate = [gate, fromMs](int64_t, int64_t position, const std::atomic<bool>& stopping) {
    if (position >= fromMs * 1000) gate->Pass([&] { return stopping.load(); });
  };
}

// Copies what the player reads from its folder (the playlist's header pictures, the play window's
// glyphs, the tips) into a program folder.
inline void ShipPlayerData(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path data(MONTARO_DATA_DIR);
  for (const char* name :
       {"metal_back_01.dat", "metal_back_02.dat", "dropdown.dat", "DataManFunc.dat", "playdata/fullscreen.dat",
        "playdata/fullscreen_exit.dat", "Datas/Tips/maintips.dat", "Datas/Tips/playctrltips.dat"}) {
    fs::create_directories(fs::path(folder) / fs::path(name).parent_path());
    fs::copy_file(data / name, fs::path(folder) / name, fs::copy_options::overwrite_existing);
  }
}

}  // namespace lumivotest
