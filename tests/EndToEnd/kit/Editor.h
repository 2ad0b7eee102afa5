// The editor in an end-to-end test: the program's own start-up (the application object, the main
// window with its real children, the engine services and seams the program installs) run as an
// AppSession, and the user's steps in it: the caption buttons, the clip bin, the timeline, the
// project files and the output wizard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/EndToEnd/kit/AppSession.h"

class CQorEditorDlg;

namespace e2e {

// One clip on the timeline.
struct TimelineClip {
  std::string path;
  int mediaKind = 0;  // 0 video, 1 audio, 2 picture
  int64_t start = 0, length = 0;  // on the timeline, ms
};
struct TimelineTrack {
  int kind = 0;  // 2 video, 3 audio, 5 text (TrackKind)
  std::vector<TimelineClip> clips;
};

// The choices of an export through the output wizard.
struct ExportChoice {
  std::string format = ".mp4";  // the profile of the file page, by its extension
  std::string name;             // the file name without extension; empty: the page's own
  std::string resolution = "320*240";
  std::string frameRate = "10 fps";
  bool device = false;          // the device page instead of the file page
  // An output the pages cannot name: the system's own recording format (".dqz"), which the
  // production makes when the output path ends so but no profile offers. It replaces the wizard's
  // output path on the create page, before Start.
  std::string ownFormatPath;
};

// What an export came to.
struct ExportResult {
  std::string outputPath;   // the file the wizard names
  bool offeredToPlay = false;  // the page said the file is made and offered to play it
  std::string boxText;      // what that box said
  std::string status;       // the page's status line at the end
  bool Made() const;        // offered and the file is there
};

class Editor : public AppSession {
 public:
  // Starts the editor as its program does and waits until its main window is up and idle.
  Editor();
  // Exits through the close button (answering Yes) when the editor still runs.
  ~Editor() override;

  // The program folder the editor runs in.
  static std::string ProgramFolder();
  // The main window object; only to be used inside OnUi.
  CQorEditorDlg& Main();

  // ---- The main window's caption buttons and menu commands ----
  enum class Caption { kNew, kOpen, kSave, kCreate, kClose };
  void ClickCaption(Caption button);
  // A command of the main window's menus (ID_GOTO_END, ID_SPLIT, ID_UNDO, ...), as choosing its
  // item does; returns once the editor is idle again (a command that opens a dialog leaves it open).
  void MenuCommand(UINT id);

  // ---- The clip bin ----
  // Imports the files through the clip bin's import button and its file dialog; waits until the
  // bin has loaded them.
  void ImportIntoClipBin(const std::vector<std::string>& paths);
  std::vector<std::string> ClipBinFiles();
  // Selects the item (a click on its cell) and clicks the bin's "add to timeline" button.
  void AddToTimeline(int item);

  // ---- The timeline ----
  // Clicks the header of the first track row of the kind (2 video, 3 audio, 5 text).
  void SelectTrack(int kind);
  std::vector<TimelineTrack> Timeline();
  int64_t ProjectDuration();  // ms

  // ---- Projects ----
  // Saves through the caption's Save button; the text of the box that follows.
  std::string SaveProject();
  std::string ProjectFile();
  // Opens a project through the caption's Open button and its file dialog.
  void OpenProject(const std::string& path);

  // ---- Export ----
  // Runs the output wizard: Create, the kind, the profile and its choices, Next, Start; waits
  // until the page has finished (or failed), answers the offer to play (`play`: Yes), and closes
  // the wizard.
  ExportResult Export(const ExportChoice& choice, bool play = false);
  // The wizard's window once it shows.
  HWND WaitForWizard();

 protected:
  RECT CloseButton() override;
};

}  // namespace e2e
