/*
 * Plays a second X program that owns the CLIPBOARD selection and reads it, over two Xlib
 * connections. Hold takes the selection on the holding connection, then leaves that connection to
 * the answering thread, which serves requests until StopHolding joins it. Read and Owner use the
 * reading connection, on the caller's thread. The text and the manner of answering change only
 * while no answering thread runs, so they carry no lock; the stop flag and the request count are
 * atomic. One process-wide error handler drops X errors on these connections.
 */
#include "tests/support/XClipboardPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

// Xlib's names (None, Bool, Status ...) are macros: its headers come after every other.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

namespace testkit {

namespace {

using Clock = std::chrono::steady_clock;

// The pieces of a text sent in pieces.
constexpr size_t kPiece = 64 * 1024;

// The peer's requests about the windows of other programs, which may go at any moment, fail
// without harm; every other connection's failures go to the handler that was there before.
std::mutex g_lock;
std::set<Display*> g_peers;  // under g_lock
XErrorHandler g_before = nullptr;

// Xlib keeps one error handler for the whole process, so connections are told apart by their
// display. A requestor's window destroyed before its answer gives BadWindow, on which Xlib's
// default handler would exit the process.
int OnError(Display* display, XErrorEvent* error) {
  {
    std::lock_guard<std::mutex> l(g_lock);
    if (g_peers.count(display)) return 0;
  }
  // Called after the lock is let go, so the earlier handler does not run under it.
  return g_before ? g_before(display, error) : 0;
}

Display* OpenPeerConnection(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (!d) return nullptr;
  std::lock_guard<std::mutex> l(g_lock);
  // Installed once: a second XSetErrorHandler would hand back OnError itself as g_before, and
  // passing an error on would then recurse without end.
  static const bool installed = [] {
    g_before = XSetErrorHandler(OnError);
    return true;
  }();
  (void)installed;
  g_peers.insert(d);
  return d;
}

void ClosePeerConnection(Display* d) {
  if (!d) return;
  // The display stays registered while it closes, since XCloseDisplay can still deliver errors of
  // earlier requests. OnError takes g_lock for those, so the lock is taken only after the close.
  XCloseDisplay(d);
  std::lock_guard<std::mutex> l(g_lock);
  g_peers.erase(d);
}

Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Reads a property of a window and deletes it: its type, format and bytes (32-bit items as the
// longs Xlib hands them). False when there was none.
bool ReadAndDelete(Display* d, Window w, Atom property, Atom* type, int* format, std::string* bytes,
                   std::vector<long>* items) {
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 2 to the 28th allows 1 GiB in one call. The property is
  // deleted once read whole, which makes a sender in pieces go on. A missing property still gives
  // Success, with type None.
  if (XGetWindowProperty(d, w, property, 0, 1L << 28, True, AnyPropertyType, type, format, &count, &after, &data) !=
      Success)
    return false;
  if (data && *format == 8) bytes->assign(reinterpret_cast<const char*>(data), count);
  if (data && *format == 32)
    items->assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
  if (data) XFree(data);
  return *type != None;
}

}  // namespace

ClipboardPeer::ClipboardPeer(const std::string& display) {
  holding_ = OpenPeerConnection(display);
  reading_ = OpenPeerConnection(display);
  if (!Connected()) return;
  window_ = XCreateSimpleWindow(holding_, DefaultRootWindow(holding_), 0, 0, 1, 1, 0, 0, 0);
  readWindow_ = XCreateSimpleWindow(reading_, DefaultRootWindow(reading_), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(reading_, readWindow_, PropertyChangeMask);
  XSync(holding_, False);
  XSync(reading_, False);
}

ClipboardPeer::~ClipboardPeer() {
  StopHolding();
  ClosePeerConnection(holding_);
  ClosePeerConnection(reading_);
}

void ClipboardPeer::StopHolding() {
  // The thread sees the flag after a poll of at most 20 ms. It is cleared after the join, or the
  // next Hold's thread would stop at once. Late answers still waiting are dropped with the thread.
  stop_ = true;
  if (answering_.joinable()) answering_.join();
  stop_ = false;
}

bool ClipboardPeer::Hold(const std::string& bytes, Answers how) {
  if (!Connected()) return false;
  StopHolding();
  bytes_ = bytes;
  how_ = how;
  requests_ = 0;
  const Atom clipboard = AtomOf(holding_, "CLIPBOARD");
  XSetSelectionOwner(holding_, clipboard, window_, CurrentTime);
  if (XGetSelectionOwner(holding_, clipboard) != window_) return false;
  answering_ = std::thread([this] { Answer(); });
  return true;
}

void ClipboardPeer::Answer() {
  Display* d = holding_;
  const Atom targets = AtomOf(d, "TARGETS"), utf8 = AtomOf(d, "UTF8_STRING"), incr = AtomOf(d, "INCR");
  struct Sending {
    Window requestor;
    Atom property, type;
    size_t sent;
  };
  std::vector<Sending> sending;
  const auto answer = [&](const XSelectionRequestEvent& r) {
    // Older requestors may leave the property None; by the ICCCM the target's atom then serves as
    // the property.
    const Atom property = r.property != None ? r.property : r.target;
    const bool utf8Too = how_ != Answers::kStringOnly;
    bool given = true;
    if (r.target == targets) {
      std::vector<long> forms = {static_cast<long>(targets), static_cast<long>(XA_STRING)};
      if (utf8Too) forms.push_back(static_cast<long>(utf8));
      XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(forms.data()), static_cast<int>(forms.size()));
    } else if (r.target == XA_STRING || (r.target == utf8 && utf8Too)) {
      if (how_ == Answers::kInPieces) {
        // Deletions on the requestor's window must be watched before the INCR value appears there,
        // or the first could be missed and the transfer would never start. Only the size goes now;
        // the text waits for that deletion.
        XSelectInput(d, r.requestor, PropertyChangeMask);
        const long size = static_cast<long>(bytes_.size());
        XChangeProperty(d, r.requestor, property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        sending.push_back(Sending{r.requestor, property, r.target, 0});
      } else {
        XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes_.data()), static_cast<int>(bytes_.size()));
      }
    } else {
      given = false;
    }
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = r.requestor;
    notify.xselection.selection = r.selection;
    notify.xselection.target = r.target;
    notify.xselection.property = given ? property : None;
    notify.xselection.time = r.time;
    XSendEvent(d, r.requestor, False, NoEventMask, &notify);
    XFlush(d);
  };
  // The requests to answer late, each with the time of its answer.
  std::vector<std::pair<XSelectionRequestEvent, Clock::time_point>> late;
  while (!stop_) {
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    // Events Xlib has already queued do not wake poll, so the timeout bounds the wait for them, as
    // it does for stop_ and for late answers.
    poll(&p, 1, 20);
    for (auto it = late.begin(); it != late.end();) {
      if (Clock::now() < it->second) {
        ++it;
        continue;
      }
      answer(it->first);
      it = late.erase(it);
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest && e.xselectionrequest.owner == window_) {
        ++requests_;
        if (how_ == Answers::kNeverAnswers) continue;
        if (how_ == Answers::kAMinuteLate) {
          late.emplace_back(e.xselectionrequest, Clock::now() + std::chrono::minutes(1));
        } else {
          answer(e.xselectionrequest);
        }
      } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
        for (auto it = sending.begin(); it != sending.end(); ++it) {
          if (it->requestor != e.xproperty.window || it->property != e.xproperty.atom) continue;
          // Each deletion by the requestor asks for the next piece. A text of 150000 bytes goes as
          // 65536, 65536 and 18928 bytes, then as an empty value that ends the transfer and drops
          // its entry.
          const size_t n = std::min(kPiece, bytes_.size() - it->sent);
          XChangeProperty(d, it->requestor, it->property, it->type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes_.data() + it->sent), static_cast<int>(n));
          it->sent += n;
          if (n == 0) sending.erase(it);
          XFlush(d);
          break;
        }
      }
    }
  }
}

unsigned long ClipboardPeer::Owner() {
  if (!reading_) return 0;
  return XGetSelectionOwner(reading_, AtomOf(reading_, "CLIPBOARD"));
}

std::optional<std::string> ClipboardPeer::Read(const std::string& target, const std::function<void()>& pump,
                                               std::chrono::milliseconds limit) {
  if (!reading_) return std::nullopt;
  Display* d = reading_;
  const Atom clipboard = AtomOf(d, "CLIPBOARD"), form = AtomOf(d, target.c_str()), incr = AtomOf(d, "INCR");
  const Atom property = AtomOf(d, "PEER_READ");
  XDeleteProperty(d, readWindow_, property);
  XConvertSelection(d, clipboard, form, property, readWindow_, CurrentTime);
  XFlush(d);
  // One deadline covers the whole read, all pieces included.
  const auto deadline = Clock::now() + limit;
  XEvent e;
  const auto next = [&](int type) {
    while (Clock::now() < deadline) {
      // Takes only events of the asked type and leaves the others queued, so a PropertyNotify that
      // arrives during the wait for SelectionNotify is still there for the pieces.
      if (XCheckTypedWindowEvent(d, readWindow_, type, &e)) return true;
      if (pump) pump();
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, pump ? 1 : 20);
    }
    return false;
  };
  if (!next(SelectionNotify) || e.xselection.property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  std::string bytes;
  std::vector<long> items;
  // For an answer in pieces this reads the INCR value, and deleting it asks the owner for the
  // first piece.
  if (!ReadAndDelete(d, readWindow_, property, &type, &format, &bytes, &items)) return std::nullopt;
  if (type == incr) {
    // The pieces, each a new value of the property, until one of no bytes.
    std::string text;
    for (;;) {
      do {
        if (!next(PropertyNotify)) return std::nullopt;
      } while (e.xproperty.atom != property || e.xproperty.state != PropertyNewValue);
      // A change that came before the deletion that started the pieces finds the property gone.
      std::string piece;
      if (!ReadAndDelete(d, readWindow_, property, &type, &format, &piece, &items)) continue;
      if (piece.empty()) break;
      text += piece;
    }
    return text;
  }
  if (format == 32) {
    std::string names;
    for (long atom : items) {
      char* name = XGetAtomName(d, static_cast<Atom>(atom));
      names += std::string(name ? name : "?") + "\n";
      if (name) XFree(name);
    }
    return names;
  }
  return bytes;
}

}  // namespace testkit
