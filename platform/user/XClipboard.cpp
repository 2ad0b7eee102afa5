#include "platform/user/XClipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/user/XManager.h"

namespace user::xclipboard {

namespace {

using Clock = std::chrono::steady_clock;

// A text larger than this goes in pieces of this size (well within the smallest request a server
// takes whole).
constexpr size_t kPiece = 128 * 1024;

// Requests about another program's windows, which may go at any moment, answer with an error
// that is expected instead of one written out.
using FailuresCounted = xmanager::ExpectedErrors;

// True when the X time `a` comes before `b` (the server's clock wraps around).
bool Before(Time a, Time b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0; }

// Takes the first queued event for which `match` holds, waiting for it until `deadline`; only that
// event leaves the queue, every other one stays for SDL. False when none came in time.
template <class Match>
bool TakeEvent(Display* d, const Match& match, Clock::time_point deadline, XEvent* out) {
  const auto test = [](Display*, XEvent* e, XPointer arg) -> Bool {
    return (*reinterpret_cast<const Match*>(arg))(*e) ? True : False;
  };
  for (;;) {
    if (XCheckIfEvent(d, out, test, reinterpret_cast<XPointer>(const_cast<Match*>(&match)))) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::clamp<long long>(left, 1, 50)));
  }
}

// What a window's property held: its type, its format, and its 8-bit data or 32-bit items.
struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;
  std::vector<unsigned long> items;
  bool cut = false;  // it held more than kMostText bytes
};

// Reads a property of the program's window and deletes it (which tells a program sending pieces
// to send the next one). False when there was none.
bool ReadAndDelete(Display* d, Window window, Atom property, Property* out) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const long most = static_cast<long>(kMostText / 4 + 1);  // in 32-bit units
  if (XGetWindowProperty(d, window, property, 0, most, True, AnyPropertyType, &type, &format, &count, &after, &data) !=
      Success) {
    return false;
  }
  // Xlib deletes a property only when it was read to its end.
  if (after) XDeleteProperty(d, window, property);
  out->type = type;
  out->format = format;
  out->cut = after > 0;
  if (data && format == 8) {
    out->bytes.assign(reinterpret_cast<const char*>(data), count);
  } else if (data && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
    out->items.assign(items, items + count);
  }
  if (data) XFree(data);
  return type != None;
}

// Leaves out the end of a UTF-8 text that was cut in the middle of a character.
void CutAtCharacterStart(std::string* s) {
  size_t i = s->size(), continuations = 0;
  while (i > 0 && continuations < 4 && (static_cast<unsigned char>((*s)[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++continuations;
  }
  if (i == 0) return;
  const unsigned char lead = static_cast<unsigned char>((*s)[i - 1]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > continuations + 1) s->resize(i - 1);
}

// A text sent in pieces to a program that asked for it: the next piece goes when that program has
// deleted the property that held the last one.
struct Transfer {
  Window requestor = None;
  Atom property = None;
  Atom type = None;
  std::shared_ptr<const std::string> bytes;
  size_t sent = 0;
  Clock::time_point lastStep;
};

enum class Answer {
  kNone,     // no answer in time
  kRefused,  // the holder cannot give that form
  kGiven,
};

}  // namespace

struct SharedClipboard::State {
  Display* d = nullptr;
  Window window = None;  // the program's window for the selection, never shown
  Atom clipboard = None, targets = None, timestamp = None, utf8 = None, text = None, plainUtf8 = None, incr = None;
  Atom property = None;  // the property of `window` that another program's answers are put in
  Atom stamp = None;     // the property whose change tells the server's time
  bool owning = false;
  std::shared_ptr<const std::string> offer;  // what the program offers (UTF-8); null: no text
  Time ownedSince = CurrentTime;
  std::vector<Transfer> transfers;

  // The server's time now, read from a change of a property of the program's window.
  Time ServerTime() {
    const unsigned char nothing = 0;
    XChangeProperty(d, window, stamp, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent e;
    const auto changed = [this](const XEvent& x) {
      return x.type == PropertyNotify && x.xproperty.window == window && x.xproperty.atom == stamp;
    };
    if (!TakeEvent(d, changed, Clock::now() + std::chrono::milliseconds(kAnswerMs), &e)) return CurrentTime;
    return e.xproperty.time;
  }

  // Puts `bytes` in the asking program's property: at once, or in pieces when they are many.
  void Give(Window requestor, Atom prop, Atom type, std::shared_ptr<const std::string> bytes) {
    if (bytes->size() <= kPiece) {
      XChangeProperty(d, requestor, prop, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
      return;
    }
    EndTransfer(requestor, prop);
    // The property announces the pieces and their size at least; the first piece goes when the
    // asking program has deleted it.
    XSelectInput(d, requestor, PropertyChangeMask);
    const long size = static_cast<long>(std::min<size_t>(bytes->size(), LONG_MAX));
    XChangeProperty(d, requestor, prop, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    transfers.push_back(Transfer{requestor, prop, type, std::move(bytes), 0, Clock::now()});
  }

  // Answers another program's request for what the program offers.
  void AnswerRequest(const XSelectionRequestEvent& request) {
    const Window requestor = request.requestor;
    // An old program names no property: the target's name serves.
    const Atom prop = request.property != None ? request.property : request.target;
    FailuresCounted failures(d);
    bool given = false;
    if (request.selection == clipboard && owning) {
      const Atom target = request.target;
      if (target == targets) {
        std::vector<long> forms = {static_cast<long>(targets), static_cast<long>(timestamp)};
        if (offer)
          for (Atom a : {utf8, plainUtf8, text, XA_STRING}) forms.push_back(static_cast<long>(a));
        XChangeProperty(d, requestor, prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(forms.data()), static_cast<int>(forms.size()));
        given = true;
      } else if (target == timestamp) {
        const long since = static_cast<long>(ownedSince);
        XChangeProperty(d, requestor, prop, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&since), 1);
        given = true;
      } else if (offer && (target == utf8 || target == plainUtf8 || target == text)) {
        // TEXT leaves the encoding to the owner: UTF-8.
        Give(requestor, prop, target == text ? utf8 : target, offer);
        given = true;
      } else if (offer && target == XA_STRING) {
        Give(requestor, prop, XA_STRING, std::make_shared<const std::string>(Utf8ToLatin1(*offer)));
        given = true;
      }
    }
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = d;
    notify.xselection.requestor = requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = given ? prop : None;
    notify.xselection.time = request.time;
    XSendEvent(d, requestor, False, NoEventMask, &notify);
    // The asking program went meanwhile: nothing more goes to it.
    if (failures.Failed()) EndTransfer(requestor, prop);
  }

  // Sends the next piece of a transfer (a piece of no bytes ends it).
  void SendPiece(size_t i) {
    FailuresCounted failures(d);
    Transfer& t = transfers[i];
    const size_t n = std::min(kPiece, t.bytes->size() - t.sent);
    XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.bytes->data() + t.sent), static_cast<int>(n));
    t.sent += n;
    t.lastStep = Clock::now();
    if (n == 0 || failures.Failed()) EndTransfer(t.requestor, t.property);
  }

  void EndTransfer(Window requestor, Atom prop) {
    const auto it = std::find_if(transfers.begin(), transfers.end(),
                                 [&](const Transfer& t) { return t.requestor == requestor && t.property == prop; });
    if (it == transfers.end()) return;
    transfers.erase(it);
    // Its window's changes are of no more interest, unless another transfer goes to it.
    if (std::none_of(transfers.begin(), transfers.end(), [&](const Transfer& t) { return t.requestor == requestor; })) {
      FailuresCounted failures(d);
      XSelectInput(d, requestor, NoEventMask);
    }
  }

  // Asks the holder of the clipboard for a form of what it holds, and waits for its answer.
  Answer Ask(Atom target, Property* out) {
    XDeleteProperty(d, window, property);
    XConvertSelection(d, clipboard, target, property, window, CurrentTime);
    XFlush(d);
    const auto answered = [&](const XEvent& x) {
      return x.type == SelectionNotify && x.xselection.requestor == window && x.xselection.selection == clipboard &&
             x.xselection.target == target;
    };
    XEvent e;
    if (!TakeEvent(d, answered, Clock::now() + std::chrono::milliseconds(kAnswerMs), &e)) return Answer::kNone;
    if (e.xselection.property == None || !ReadAndDelete(d, window, e.xselection.property, out)) return Answer::kRefused;
    if (out->type != incr) return Answer::kGiven;
    return TakeInPieces(out);
  }

  // Takes a text that the holder sends in pieces: each comes as a new value of the property, and
  // the next one once it is deleted; a piece of no bytes is the end.
  Answer TakeInPieces(Property* out) {
    const auto end = Clock::now() + std::chrono::milliseconds(kTransferMs);
    const auto step = [this](const XEvent& x) {
      return x.type == PropertyNotify && x.xproperty.window == window && x.xproperty.atom == property;
    };
    std::string text;
    bool cut = false;
    Atom type = None;
    for (;;) {
      const auto until = std::min(end, Clock::now() + std::chrono::milliseconds(kAnswerMs));
      XEvent e;
      bool piece = false;
      // The program's own deletions of the property come by too.
      while (!piece && TakeEvent(d, step, until, &e)) piece = e.xproperty.state == PropertyNewValue;
      if (!piece) return Answer::kNone;
      // A change that came before the program's deletion started the pieces finds the property
      // gone; a piece of no bytes is the end.
      Property p;
      if (!ReadAndDelete(d, window, property, &p)) continue;
      if (p.bytes.empty()) break;
      type = p.type;
      const size_t room = kMostText - text.size();
      cut |= p.bytes.size() > room;
      text.append(p.bytes, 0, std::min(room, p.bytes.size()));
    }
    out->type = type;
    out->format = 8;
    out->bytes = std::move(text);
    out->items.clear();
    out->cut = cut;
    return Answer::kGiven;
  }

  // The forms the holder lists (TARGETS); false when it did not answer.
  bool ListedForms(std::vector<Atom>* forms) {
    Property p;
    const Answer a = Ask(targets, &p);
    if (a == Answer::kNone) return false;
    if (a == Answer::kGiven && p.format == 32) forms->assign(p.items.begin(), p.items.end());
    return true;
  }

  bool IsText(Atom form) const { return form == utf8 || form == plainUtf8 || form == XA_STRING || form == text; }
};

SharedClipboard::SharedClipboard(void* display) : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.d = static_cast<Display*>(display);
  const char* names[] = {"CLIPBOARD",
                         "TARGETS",
                         "TIMESTAMP",
                         "UTF8_STRING",
                         "TEXT",
                         "text/plain;charset=utf-8",
                         "INCR",
                         "_MONTARO_CLIPBOARD",
                         "_MONTARO_CLIPBOARD_TIME"};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(s.d, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  s.clipboard = atoms[0];
  s.targets = atoms[1];
  s.timestamp = atoms[2];
  s.utf8 = atoms[3];
  s.text = atoms[4];
  s.plainUtf8 = atoms[5];
  s.incr = atoms[6];
  s.property = atoms[7];
  s.stamp = atoms[8];
  s.window = XCreateSimpleWindow(s.d, DefaultRootWindow(s.d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(s.d, s.window, PropertyChangeMask);
}

SharedClipboard::~SharedClipboard() {
  if (s_->window != None) XDestroyWindow(s_->d, s_->window);
}

bool SharedClipboard::Offer(std::optional<std::string> text) {
  State& s = *s_;
  const Time now = s.ServerTime();
  XSetSelectionOwner(s.d, s.clipboard, s.window, now);
  s.owning = XGetSelectionOwner(s.d, s.clipboard) == s.window;
  s.ownedSince = now;
  s.offer = s.owning && text ? std::make_shared<const std::string>(BytesAsUtf8(*text)) : nullptr;
  return s.owning;
}

bool SharedClipboard::StillHeld() {
  State& s = *s_;
  if (s.owning && XGetSelectionOwner(s.d, s.clipboard) != s.window) {
    s.owning = false;
    s.offer.reset();
  }
  return s.owning;
}

bool SharedClipboard::Handle(const void* event, bool* taken) {
  State& s = *s_;
  const XEvent& e = *static_cast<const XEvent*>(event);
  switch (e.type) {
    case SelectionRequest:
      if (e.xselectionrequest.owner != s.window) return false;
      s.AnswerRequest(e.xselectionrequest);
      return true;
    case SelectionClear:
      if (e.xselectionclear.window != s.window) return false;
      // A clear older than the program's ownership ended an earlier one.
      if (e.xselectionclear.selection == s.clipboard && s.owning && !Before(e.xselectionclear.time, s.ownedSince)) {
        s.owning = false;
        s.offer.reset();
        *taken = true;
      }
      return true;
    case SelectionNotify:
      if (e.xselection.requestor != s.window) return false;
      // An answer that came after the program stopped waiting for it: let go, so that a holder
      // sending it in pieces goes through them (each new piece is deleted as it comes, below)
      // instead of waiting for the program.
      if (e.xselection.property != None) XDeleteProperty(s.d, s.window, e.xselection.property);
      return true;
    case PropertyNotify:
      if (e.xproperty.window == s.window) {
        if (e.xproperty.atom == s.property && e.xproperty.state == PropertyNewValue)
          XDeleteProperty(s.d, s.window, s.property);
        return true;
      }
      for (size_t i = 0; i < s.transfers.size(); ++i) {
        if (s.transfers[i].requestor != e.xproperty.window) continue;
        if (e.xproperty.atom == s.transfers[i].property && e.xproperty.state == PropertyDelete) s.SendPiece(i);
        return true;
      }
      return false;
    default: return false;
  }
}

void SharedClipboard::DropStalledTransfers() {
  State& s = *s_;
  const auto now = Clock::now();
  for (size_t i = s.transfers.size(); i-- > 0;) {
    const Transfer& t = s.transfers[i];
    if (now - t.lastStep > std::chrono::milliseconds(kTransferMs)) s.EndTransfer(t.requestor, t.property);
  }
}

std::optional<std::string> SharedClipboard::OthersText() {
  State& s = *s_;
  const Window owner = XGetSelectionOwner(s.d, s.clipboard);
  if (owner == None) return std::nullopt;
  if (owner == s.window) return s.offer ? std::optional<std::string>(*s.offer) : std::nullopt;
  std::vector<Atom> listed;
  if (!s.ListedForms(&listed)) return std::nullopt;  // it does not answer: nothing more is asked of it
  std::vector<Atom> forms;
  for (Atom form : {s.utf8, s.plainUtf8, XA_STRING, s.text})
    if (listed.empty() ? (form == s.utf8 || form == XA_STRING)
                       : std::find(listed.begin(), listed.end(), form) != listed.end())
      forms.push_back(form);
  for (Atom form : forms) {
    Property p;
    const Answer a = s.Ask(form, &p);
    if (a == Answer::kNone) return std::nullopt;
    if (a == Answer::kRefused || p.format != 8) continue;
    if (p.type == XA_STRING) return Latin1ToUtf8(p.bytes);
    if (p.cut) CutAtCharacterStart(&p.bytes);
    return BytesAsUtf8(p.bytes);
  }
  return std::nullopt;
}

bool SharedClipboard::OthersOfferText() {
  State& s = *s_;
  const Window owner = XGetSelectionOwner(s.d, s.clipboard);
  if (owner == None) return false;
  if (owner == s.window) return s.offer != nullptr;
  std::vector<Atom> listed;
  if (!s.ListedForms(&listed)) return false;
  if (listed.empty()) return OthersText().has_value();
  return std::any_of(listed.begin(), listed.end(), [&](Atom form) { return s.IsText(form); });
}

}  // namespace user::xclipboard
