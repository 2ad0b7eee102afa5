/*
 * Gives a program mouse and keyboard input, either by handing calls to the window layer's test
 * driver or by sending XTest events to an X server. For a pointer action the X seat finds the
 * shown X window, turns the client point into a root position, moves the pointer there and then
 * sends the buttons. For a key it looks up the display's keycode. After sending, it polls the
 * layer's own pointer or key state, so that the next input builds on one the program has taken in.
 * The place and time of the last left click are kept to hold separate clicks apart.
 */
#include "tests/EndToEnd/kit/Seat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Waits.h"

// Xlib's names (None, Bool, Status ...) are macros: its headers come after every other.
// clang-format off
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace e2e {

// ---- The driver ----

void DriverSeat::Click(HWND hwnd, POINT client) { user::TestDriver().Click(hwnd, client); }
void DriverSeat::DoubleClick(HWND hwnd, POINT client) { user::TestDriver().DoubleClick(hwnd, client); }
// The driver has one click call for both buttons; the button-down message passed here chooses the
// right one.
void DriverSeat::RightClick(HWND hwnd, POINT client) { user::TestDriver().Click(hwnd, client, WM_RBUTTONDOWN); }
void DriverSeat::MouseDown(HWND hwnd, POINT client) { user::TestDriver().MouseDown(hwnd, client); }
void DriverSeat::MouseMove(HWND hwnd, POINT client) { user::TestDriver().MouseMove(hwnd, client); }
void DriverSeat::MouseUp(HWND hwnd, POINT client) { user::TestDriver().MouseUp(hwnd, client); }
void DriverSeat::Press(UINT vk) { user::TestDriver().Press(vk); }
void DriverSeat::KeyDown(UINT vk) { user::TestDriver().KeyDown(vk); }
void DriverSeat::KeyUp(UINT vk) { user::TestDriver().KeyUp(vk); }
void DriverSeat::Type(const std::string& text) { user::TestDriver().Type(text); }

namespace {
// The one slot that InstallSeat writes and InstalledSeat reads. It holds a plain pointer and owns
// nothing.
Seat*& Installed() {
  static Seat* seat = nullptr;
  return seat;
}
}  // namespace

void InstallSeat(Seat* seat) { Installed() = seat; }

// The slot is read at each call, so installing null brings the driver back. The fallback driver is
// static, which keeps the returned reference valid after the call.
Seat& InstalledSeat() {
  static DriverSeat driver;
  return Installed() ? *Installed() : driver;
}

// ---- Real input on an X display ----

namespace {

// How long the display may take to hand an input to the program: a bound against a lost event,
// far above what a loaded machine needs.
constexpr std::chrono::seconds kInputLimit{30};

// The top bit of the state tells whether the key is held now; the low bit is masked off because it
// does not speak of the present state.
bool Down(UINT vk) { return (::GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

// The keysym of a key the kit presses by its code.
KeySym KeysymOf(UINT vk) {
  // Letters map to the lower-case keysym, the unshifted level of the key: 'C' is two after 'A' and
  // gives XK_c. Shift has to be pressed as a key of its own.
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= VK_F1 && vk <= VK_F12) return XK_F1 + (vk - VK_F1);
  switch (vk) {
    case VK_RETURN: return XK_Return;
    case VK_ESCAPE: return XK_Escape;
    case VK_TAB: return XK_Tab;
    case VK_SPACE: return XK_space;
    case VK_BACK: return XK_BackSpace;
    case VK_DELETE: return XK_Delete;
    case VK_HOME: return XK_Home;
    case VK_END: return XK_End;
    case VK_LEFT: return XK_Left;
    case VK_RIGHT: return XK_Right;
    case VK_UP: return XK_Up;
    case VK_DOWN: return XK_Down;
    case VK_CONTROL:
    case VK_LCONTROL: return XK_Control_L;
    case VK_SHIFT:
    case VK_LSHIFT: return XK_Shift_L;
    case VK_MENU:
    case VK_LMENU: return XK_Alt_L;
    default: return NoSymbol;
  }
}

// The code the window layer gives a key: the generic one for either hand's modifier.
UINT LayerKey(UINT vk) {
  switch (vk) {
    case VK_LCONTROL: return VK_CONTROL;
    case VK_LSHIFT: return VK_SHIFT;
    case VK_LMENU: return VK_MENU;
    default: return vk;
  }
}

// The virtual key of a character's key on a US keyboard (0: the layer knows no key for it, and the
// character comes as text alone).
UINT CharacterKey(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<UINT>('A' + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<UINT>(c);
  if (c >= '0' && c <= '9') return static_cast<UINT>(c);
  // Both characters of a key share one code, because Type sends Shift separately.
  switch (c) {
    case ' ': return VK_SPACE;
    case '\n': return VK_RETURN;
    case '\t': return VK_TAB;
    case '-':
    case '_': return VK_OEM_MINUS;
    case '=':
    case '+': return VK_OEM_PLUS;
    case '[':
    case '{': return VK_OEM_4;
    case ']':
    case '}': return VK_OEM_6;
    case '\\':
    case '|': return VK_OEM_5;
    case ';':
    case ':': return VK_OEM_1;
    case '\'':
    case '"': return VK_OEM_7;
    case '`':
    case '~': return VK_OEM_3;
    case ',':
    case '<': return VK_OEM_COMMA;
    case '.':
    case '>': return VK_OEM_PERIOD;
    case '/':
    case '?': return VK_OEM_2;
    default: return 0;
  }
}

}  // namespace

// A display without XTest is treated like one that did not open: the connection is closed and the
// pointer set to null. Connected() then answers false and the public input methods return without
// sending anything.
XSeat::XSeat(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XSeat::~XSeat() {
  if (display_) XCloseDisplay(display_);
}

unsigned long XSeat::ShownWindowOf(HWND hwnd) {
  if (!display_ || !hwnd) return 0;
  const HWND top = ::GetAncestor(hwnd, GA_ROOT);
  unsigned long xid = 0;
  WaitFor(
      [&] {
        // Asked anew at each look, since the X window may not exist yet when the wait begins.
        xid = user::TestDriver::DisplayWindowOf(top);
        if (!xid) return false;
        XWindowAttributes a{};
        return XGetWindowAttributes(display_, xid, &a) && a.map_state == IsViewable;
      },
      kStepLimit, kUiLookPace);
  // The wait can end with a window that exists but is still unmapped, so the state is checked once
  // more before its id is given out.
  XWindowAttributes a{};
  return xid && XGetWindowAttributes(display_, xid, &a) && a.map_state == IsViewable ? xid : 0;
}

// Goes from client point to layer screen, to an offset in the X window, to the root. With the
// top-level window at (100, 50) and the point at (130, 90) on the layer's screen, the offset is
// (30, 40); an X window shown at (300, 200) then gives (330, 240). On failure `root` is left as it
// was.
bool XSeat::ToRoot(HWND hwnd, POINT client, POINT* root) {
  const unsigned long xid = ShownWindowOf(hwnd);
  if (!xid) return false;
  const HWND top = ::GetAncestor(hwnd, GA_ROOT);
  // The X window shows the top-level window's whole rectangle (the layer draws every frame).
  const POINT onScreen = user::TestDriver::ToScreen(hwnd, client);
  RECT topRect{};
  ::GetWindowRect(top, &topRect);
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display_, xid, DefaultRootWindow(display_), onScreen.x - topRect.left,
                             onScreen.y - topRect.top, &x, &y, &child))
    return false;
  *root = POINT{x, y};
  return true;
}

RECT XSeat::RootRectOf(unsigned long xid) {
  RECT r{};
  XWindowAttributes a{};
  if (!display_ || !xid || !XGetWindowAttributes(display_, xid, &a)) return r;
  int x = 0, y = 0;
  Window child = 0;
  // The window's origin is translated because the x and y in its attributes are relative to the
  // parent, which is a frame window under many window managers.
  if (!XTranslateCoordinates(display_, xid, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) return r;
  return RECT{x, y, x + a.width, y + a.height};
}

bool XSeat::Viewable(unsigned long xid) {
  XWindowAttributes a{};
  return display_ && xid && XGetWindowAttributes(display_, xid, &a) && a.map_state == IsViewable;
}

std::string XSeat::TitleOf(unsigned long xid) {
  if (!display_ || !xid) return "";
  const auto read = [&](const char* property) {
    std::string text;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display_, property, False);
    // The length is counted in 32-bit units, so up to 16384 bytes are read. Any property type is
    // accepted because the two titles are commonly stored with different ones.
    if (XGetWindowProperty(display_, xid, name, 0, 4096, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      if (format == 8) text.assign(reinterpret_cast<const char*>(data), items);
      XFree(data);
    }
    return text;
  };
  const std::string title = read("_NET_WM_NAME");
  return title.empty() ? read("WM_NAME") : title;
}

bool XSeat::MoveTo(HWND hwnd, POINT client) {
  POINT root{};
  if (!ToRoot(hwnd, client, &root)) {
    ADD_FAILURE() << "The window is not shown on the display: no X window to move the pointer into";
    return false;
  }
  // The last argument is a delay in milliseconds; CurrentTime is 0, so the event goes out at once.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root.x, root.y, CurrentTime);
  // Flushes the request and waits until the server has processed it; False keeps events already
  // queued on this connection.
  XSync(display_, False);
  // The layer has the pointer where the window shows the point: its own place of the point.
  const POINT expected = user::TestDriver::ToScreen(hwnd, client);
  POINT at{};
  const bool there =
      WaitFor([&] { return ::GetCursorPos(&at) && at.x == expected.x && at.y == expected.y; }, kInputLimit, kLookPace);
  if (!there)
    ADD_FAILURE() << "The program did not get the pointer at " << expected.x << "," << expected.y
                  << " (the display shows that point at " << root.x << "," << root.y << "; the program has it at "
                  << at.x << "," << at.y << ")";
  return there;
}

void XSeat::Button(unsigned button, bool down) {
  XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
  XSync(display_, False);
  // Any button but 3 is followed as the left one, so callers pass 1 or 3. A missed state is
  // reported without stopping, so a release still follows a failed press.
  const UINT vk = button == 3 ? VK_RBUTTON : VK_LBUTTON;
  EXPECT_TRUE(WaitFor([&] { return Down(vk) == down; }, kInputLimit, kLookPace))
      << "The program did not get the " << (button == 3 ? "right" : "left") << " button's "
      << (down ? "press" : "release");
}

void XSeat::Click(HWND hwnd, POINT client) {
  if (!display_) return;
  POINT root{};
  if (!ToRoot(hwnd, client, &root)) {
    ADD_FAILURE() << "The window is not shown on the display: nothing to click";
    return;
  }
  // A second click at the same place is a click of its own, as a user's hand makes it: it waits
  // out the double-click time counted from the first one's release.
  if (std::abs(root.x - lastClick_.x) <= 4 && std::abs(root.y - lastClick_.y) <= 4) {
    // With a double-click time of 500 ms, the next click near the same place starts no sooner than
    // 600 ms after the last release. If that moment has passed, the sleep returns at once.
    const auto apart = std::chrono::milliseconds(::GetDoubleClickTime() + 100);
    std::this_thread::sleep_until(lastClickAt_ + apart);
  }
  if (!MoveTo(hwnd, client)) return;
  Button(1, true);
  Button(1, false);
  // Kept in root coordinates, so that clicks in different windows can be compared by where they
  // land on the display.
  lastClick_ = root;
  lastClickAt_ = std::chrono::steady_clock::now();
}

void XSeat::DoubleClick(HWND hwnd, POINT client) {
  if (!display_ || !MoveTo(hwnd, client)) return;
  // Both clicks go at once: the server stamps them within the double-click time.
  for (int i = 0; i < 2; ++i) {
    // Sent directly rather than through Button, whose wait after each event could stretch the pair
    // beyond the double-click time.
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  }
  XSync(display_, False);
  EXPECT_TRUE(WaitFor([&] { return !Down(VK_LBUTTON); }, kInputLimit, kLookPace));
  // Recorded as the last click, so that a Click here straight afterwards waits and is not joined
  // to this pair.
  ToRoot(hwnd, client, &lastClick_);
  lastClickAt_ = std::chrono::steady_clock::now();
}

// Leaves the last click's place and time alone, so a later left click is still measured from the
// last left one.
void XSeat::RightClick(HWND hwnd, POINT client) {
  if (!display_ || !MoveTo(hwnd, client)) return;
  Button(3, true);
  Button(3, false);
}

void XSeat::MouseDown(HWND hwnd, POINT client) {
  if (display_ && MoveTo(hwnd, client)) Button(1, true);
}

void XSeat::MouseMove(HWND hwnd, POINT client) {
  if (display_) MoveTo(hwnd, client);
}

void XSeat::MouseUp(HWND hwnd, POINT client) {
  // The pointer reaches the drop point while the button is still down, which makes this last move
  // part of the drag.
  if (display_ && MoveTo(hwnd, client)) Button(1, false);
}

// Answers the display's keycode and, through `layerVk`, the code under which the layer's state is
// polled. For VK_LCONTROL that is the keycode of the left Control key and VK_CONTROL. A keycode of
// 0 belongs to no key and stands for failure.
unsigned XSeat::KeycodeOf(UINT vk, UINT* layerVk) {
  *layerVk = LayerKey(vk);
  const KeySym sym = KeysymOf(vk);
  const unsigned code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (!code) ADD_FAILURE() << "No key of the display for the virtual key " << vk;
  return code;
}

void XSeat::Key(unsigned keycode, UINT vk, bool down) {
  XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
  XSync(display_, False);
  // A code of 0 means there is no layer state to wait for, so the event is just sent.
  if (vk) {
    EXPECT_TRUE(WaitFor([&] { return Down(vk) == down; }, kInputLimit, kLookPace))
        << "The program did not get the " << (down ? "press" : "release") << " of the key " << vk;
  }
}

void XSeat::Press(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void XSeat::KeyDown(UINT vk) {
  UINT layer = 0;
  // Without a display or a keycode nothing is sent.
  if (const unsigned code = display_ ? KeycodeOf(vk, &layer) : 0) Key(code, layer, true);
}

void XSeat::KeyUp(UINT vk) {
  UINT layer = 0;
  if (const unsigned code = display_ ? KeycodeOf(vk, &layer) : 0) Key(code, layer, false);
}

void XSeat::Type(const std::string& text) {
  if (!display_) return;
  const unsigned shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Keysyms of printable ASCII equal the character codes. For 'A' the keycode found is that of
    // the "a" key; its first level differs from 'A' and its second matches, so Shift is held.
    // Bytes from 0x80 up are refused, since one byte of a UTF-8 sequence is not a character.
    const KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : static_cast<KeySym>(byte);
    const unsigned code = byte >= 0x80 ? 0 : XKeysymToKeycode(display_, sym);
    if (!code) {
      ADD_FAILURE() << "No key of the display types '" << c << "'";
      // One character without a key is reported and skipped; the rest of the text is still typed.
      continue;
    }
    // Shift where the character is the key's second level.
    const bool shifted = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(code), 0, 0) != sym &&
                         XkbKeycodeToKeysym(display_, static_cast<KeyCode>(code), 0, 1) == sym;
    if (shifted) Key(shift, VK_SHIFT, true);
    // On a US keyboard '!' needs Shift and the "1" key, but CharacterKey gives 0 for it: the Shift
    // presses are waited for, the key itself is not.
    const UINT vk = CharacterKey(c);
    Key(code, vk, true);
    Key(code, vk, false);
    if (shifted) Key(shift, VK_SHIFT, false);
  }
}

}  // namespace e2e
