// Another editor of the run's program folder, as a user starts a second editor beside the first:
// the running case of the test program started again as a process of its own in the run's program
// folder, where it runs the editor as the kit runs it (OtherEditor::Run), tells when it is up, and
// exits through its close button (the question answered Yes) when the test asks it to. The case
// gives that process its part first thing:
//
//   if (e2e::OtherEditor::IsThisOne()) return e2e::OtherEditor::Run();
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class OtherEditor {
 public:
  // Starts it; WaitUp tells whether it came up.
  OtherEditor();
  // Ends it at once when it still runs.
  ~OtherEditor();
  OtherEditor(const OtherEditor&) = delete;
  OtherEditor& operator=(const OtherEditor&) = delete;

  // Waits until its main window is up and idle; false when it ended first or did not come up.
  bool WaitUp();
  // The work folder it works in (once it is up).
  std::string WorkFolder() const;
  // Asks it to exit as the user does and waits for its end; true when it ended with its part
  // passed (exit status 0).
  bool Exit();
  // What it wrote (its test program's output).
  std::string Log() const;

  // In the case: true when this process is the other editor.
  static bool IsThisOne();
  // The other editor's part: the editor starts, tells it is up, waits to be asked and exits.
  static void Run();

 private:
  pid_t pid_ = -1;
  std::string signals_;  // the start of the names of the files by which it and the test tell
  std::string log_;
};

}  // namespace e2e
