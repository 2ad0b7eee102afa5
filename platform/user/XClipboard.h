// The program's side of an X display's clipboard, the CLIPBOARD selection that every program of the
// display shares (ICCCM): the text the program offers there, answered to any program that asks for
// it, and the text another program offers, asked of it. Internal to the module; used by
// SdlScreen.cpp on the thread that owns SDL's display connection, and on that connection, so that
// the events of the selection come with SDL's own (SdlScreen hands each X event on to `Handle`).
//
// The program's text is answered as UTF8_STRING, as text/plain;charset=utf-8, as TEXT (in UTF-8)
// and, for older programs, as STRING (Latin-1: a character it cannot hold becomes '?'); TARGETS
// and TIMESTAMP tell what it offers and since when. A text larger than one piece goes in pieces
// (INCR), each sent when the asking program has taken the one before. Another program's text is
// asked for in the best form it offers (UTF-8 first, then STRING), in pieces too when it sends
// them so; whatever its bytes, it arrives as UTF-8 (a byte that starts no UTF-8 character is taken
// as Latin-1).
//
// `display` is the Xlib Display* that SDL's windows live on.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace user::xclipboard {

// The longest another program is waited for, for each of its answers (to a request, or the next
// piece of a text sent in pieces); one that does not answer in time gives nothing.
constexpr int kAnswerMs = 1000;
// The longest a text sent in pieces may take in all.
constexpr int kTransferMs = 10000;
// The most text taken from another program (bytes); what comes after it is left out, at a
// character's start.
constexpr size_t kMostText = size_t{64} << 20;

class SharedClipboard {
 public:
  // Makes the program's window for the selection (never shown) on the display.
  explicit SharedClipboard(void* display);
  ~SharedClipboard();
  SharedClipboard(const SharedClipboard&) = delete;
  SharedClipboard& operator=(const SharedClipboard&) = delete;

  // Takes the display's clipboard for the program, offering `text` (none: nothing that another
  // program can paste). False when the server did not give it.
  bool Offer(std::optional<std::string> text);

  // True while the program holds the display's clipboard, as the server has it now (another
  // program may have taken it before its event has come).
  bool StillHeld();

  // Handles an X event (an XEvent*) that is the clipboard's: another program asking for what the
  // program offers (answered), a step of a text sent in pieces, a late answer of another program,
  // or the end of the program's ownership (another program took the clipboard: *taken is set and
  // the program offers nothing any more). False for any other event, which is the caller's.
  bool Handle(const void* event, bool* taken);

  // Ends the texts sent in pieces whose asking program has stopped taking them (it ended, or it
  // took no piece for a while).
  void DropStalledTransfers();

  // The text another program offers on the clipboard; none when no program holds it, the holder
  // offers no text, or it did not answer in time (it keeps its clipboard then). The program's own
  // offer when it holds the clipboard itself.
  std::optional<std::string> OthersText();
  // True when the holder of the clipboard offers text (its list of forms, or the text itself from
  // a holder that gives no list).
  bool OthersOfferText();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace user::xclipboard
