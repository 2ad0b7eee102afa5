// The X side of the clipboard tests: an X server of the test's own, and another program of its
// display that holds text on the display's clipboard (the CLIPBOARD selection) or reads what it
// holds, as a terminal or a text editor does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

// Xlib's connection to a display.
struct _XDisplay;

#include "tests/support/XServer.h"

namespace testkit {

// Another program of the display, on connections of its own: one for the text it holds, answered
// from a thread of its own, and one for reading, used by the thread that reads.
class ClipboardPeer {
 public:
  explicit ClipboardPeer(const std::string& display);
  ~ClipboardPeer();
  ClipboardPeer(const ClipboardPeer&) = delete;
  ClipboardPeer& operator=(const ClipboardPeer&) = delete;

  bool Connected() const { return holding_ != nullptr && reading_ != nullptr; }

  // How the peer answers for the text it holds.
  enum class Answers {
    kUtf8,          // TARGETS, UTF8_STRING and STRING, the text's bytes as they are
    kStringOnly,    // TARGETS and STRING only, the bytes as they are (Latin-1 text)
    kInPieces,      // as kUtf8, each answer in pieces (INCR) of 64 KiB
    kNeverAnswers,  // no answer to any request (its program is stuck)
    kAMinuteLate    // as kUtf8, each answer a minute after its request (its program was stuck)
  };
  // Takes the display's clipboard with `bytes` and answers for them as `how` says, until another
  // program takes it or the peer ends. False when the server did not give it.
  bool Hold(const std::string& bytes, Answers how);
  // The window with which it holds the clipboard.
  unsigned long HoldingWindow() const { return window_; }
  // The requests the peer was sent while holding the clipboard.
  int Requests() const { return requests_; }

  // The window that owns the display's clipboard now (0: none).
  unsigned long Owner();

  // Asks the clipboard's owner for its text as `target` ("UTF8_STRING", "STRING", "TEXT", ...) and
  // waits for the answer, taken in pieces when it comes so; `pump` runs between its looks (the
  // program's screen, when the program's thread is the reader's). For "TARGETS", the names of the
  // forms, one a line. None when the owner refused, or did not answer within `limit`.
  std::optional<std::string> Read(const std::string& target, const std::function<void()>& pump = {},
                                  std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  void Answer();
  void StopHolding();

  ::_XDisplay* holding_ = nullptr;  // used by the answering thread while it runs
  ::_XDisplay* reading_ = nullptr;
  unsigned long window_ = 0, readWindow_ = 0;
  std::string bytes_;
  Answers how_ = Answers::kUtf8;
  std::thread answering_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

}  // namespace testkit
