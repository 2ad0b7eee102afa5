// A program of the system run in an end-to-end test: its own application object and start-up
// (the editor's, or the player's) on a thread of its own, in the program folder of the run,
// headless. The test's thread is the user: it clicks and types through the test driver, fills in
// the file dialogs, answers the message boxes and waits for what the program shows.
//
// Where a step needs to know where something is on the screen (a button's rectangle, a grid cell)
// or what the program holds, the kit asks the program's own thread (OnUi), so nothing is read while
// that thread changes it. Every message the test gives a window of the program goes there too
// (Send, WindowText, SetText): a program stuck in a modal loop fails the case with a message
// naming the call, within the case's limit, instead of holding the test until ctest kills it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/user/WinUser.h"
#include "tests/EndToEnd/kit/Seat.h"
#include "tests/EndToEnd/kit/Waits.h"

class CQorEditorApp;

namespace e2e {

// A message box of the program (its tip box) that is showing.
struct Box {
  HWND hwnd = nullptr;
  std::vector<std::string> lines;
  bool twoButtons = false;
  std::string Text() const;  // the lines joined by blanks
};

// The program's help tip (the one tip it shares) as the user sees it.
struct HelpTipLook {
  bool shows = false;  // it is up, and what the screen shows at its place is the tip itself
  std::string text;
  RECT window{};  // on the screen
  HWND owner = nullptr;
};

class AppSession {
 public:
  // Runs `prepare` on the new application object, then the program's start-up with `argv` on the
  // program's thread; waits until the program's main window is up and has nothing left to do.
  AppSession(std::function<void(CQorEditorApp*)> prepare, std::vector<std::string> argv);
  // Closes the program through its close button as a user does (answering the question with Yes)
  // when it still runs, and waits for its end.
  virtual ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  bool Running() const;
  HWND MainWindow() const { return main_; }
  CQorEditorApp& App() { return *app_; }

  // ---- The program's thread ----
  // Runs `work` on the program's thread and answers its result; a default value (and a failure of
  // the test) when the program's thread does not take it within the step limit (or before the
  // case's waits end).
  template <class Work>
  auto OnUi(Work work) -> decltype(work()) {
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
      RunOnUi([&] { work(); }, "the test's work");
    } else {
      Result result{};
      RunOnUi([&] { result = work(); }, "the test's work");
      return result;
    }
  }
  // SendMessage to a window of the program, bounded as OnUi is: 0, and a failure naming `call`,
  // when the program's thread does not take it.
  LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const std::string& call);
  // The text of a window of the program (GetWindowText), and its replacement (SetWindowText),
  // bounded the same way.
  std::string WindowText(HWND hwnd);
  void SetText(HWND hwnd, const std::string& text);
  // Waits until the program's thread has nothing left to do (a bound: kStepLimit).
  bool Idle();

  // ---- Input, as a user gives it ----
  // The user's hands: the seat installed when the session started (InstallSeat; the test driver
  // when none is). Every input of the kit's steps goes through it.
  Seat& Hands() { return seat_; }
  void Click(HWND hwnd, POINT client);
  void DoubleClick(HWND hwnd, POINT client);
  void RightClick(HWND hwnd, POINT client);
  // The parts of a drag: the left button goes down, the pointer moves (button held), it comes up.
  void MouseDown(HWND hwnd, POINT client);
  void MouseMove(HWND hwnd, POINT client);
  void MouseUp(HWND hwnd, POINT client);
  // Clicks the centre of the child window `id` of `dialog`.
  void ClickChild(HWND dialog, int id);
  // Replaces the text of an edit field by typing.
  void TypeInto(HWND edit, const std::string& text);

  // ---- Windows that come up ----
  // Waits for a visible top-level window for which `match` holds; null when none comes.
  HWND WaitForWindow(const std::function<bool(HWND)>& match, std::chrono::milliseconds limit = kStepLimit);
  // Waits until the window is gone or hidden.
  bool WaitGone(HWND hwnd, std::chrono::milliseconds limit = kStepLimit);

  // ---- Message boxes ----
  // Waits for a message box; hwnd is null when none came.
  std::string ShowingBoxText(HWND box);
  Box WaitForBox(std::chrono::milliseconds limit = kStepLimit);
  // Clicks its first (Ok, Yes) or second (Cancel, No) button and waits until it is gone.
  void Answer(const Box& box, bool first);
  // Waits for a message box, answers it and tells what it said (empty when none came).
  std::string AnswerBox(bool first = true);
  // A message box showing now (hwnd null when none).
  Box ShowingBox();

  // ---- File dialogs ----
  // Fills the open or save dialog that shows (or comes) with the files (one folder for several)
  // and presses Enter; false when no dialog came or it stayed.
  bool ChooseFiles(const std::vector<std::string>& paths);
  // Picks the type that starts with `type` in the "Files of type" list of the file dialog that
  // shows (or comes), as a user does: a click opens the drop-down list, a click on the type picks
  // it. False when no dialog came or the dialog does not show the type then.
  bool ChooseFileType(const std::string& type);
  // Picks files in the open dialog that shows (or comes) as a user picks them from its list: goes
  // to `folder` (its path typed into the name field, and Enter), then clicks every file the list
  // shows there on the filter the dialog came with, and Open. The names of the files the list
  // showed, in its order (none: the dialog is cancelled); empty also when no dialog came.
  std::vector<std::string> ChooseListedFiles(const std::string& folder);

  // ---- The help tip ----
  HelpTipLook LookAtHelpTip();
  // Waits until the help tip shows with `text`; the last look.
  HelpTipLook WaitForHelpTip(const std::string& text);

  // A picture of the window (its whole rectangle) in the run's "Pictures" folder; the path.
  std::string SavePicture(HWND hwnd, const std::string& name);

 protected:
  // The close button of the main window, in its client coordinates.
  virtual RECT CloseButton() = 0;
  // Closes the program (from the derived class's destructor, while its members still live).
  void Close();

 private:
  // Runs `work` on the program's thread; `what` names it in the failure when the thread does not
  // take it.
  void RunOnUi(const std::function<void()>& work, const std::string& what);

  Seat& seat_;
  std::unique_ptr<CQorEditorApp> app_;
  std::thread ui_;
  HWND invoker_ = nullptr;
  HWND main_ = nullptr;
  std::atomic<bool> ended_{false};
  bool closed_ = false;
};

}  // namespace e2e
