#include "platform/user/WindowState.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "platform/base/Thread.h"
#include "platform/gdi/DcTarget.h"
#include "platform/user/ListControls.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

constexpr uint32_t kMaxSlots = 0xFFFF;

HWND MakeHandle(uint32_t index, uint16_t generation) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>((static_cast<uint32_t>(generation) << 16) | index));
}

uint32_t IndexOf(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h) & 0xFFFF); }
uint32_t GenerationOf(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h) >> 16); }

LRESULT CALLBACK DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

State* MakeState() {
  // Never destroyed: windows may be touched by threads and exit handlers until the process ends.
  auto* s = new State();
  s->slots.resize(1);
  s->generations.resize(1);
  auto cls = std::make_shared<WndClass>();
  cls->name = "#32769";
  cls->proc = DesktopProc;
  s->classes.push_back(cls);
  cls->atom = 0x8001;
  auto w = std::make_unique<Wnd>();
  s->slots.push_back(nullptr);
  s->generations.push_back(1);
  w->self = MakeHandle(1, 1);
  w->cls = cls;
  w->proc = DesktopProc;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  s->desktop = w->self;
  s->slots[1] = std::move(w);
  cls->system = true;
  RegisterSystemClasses(s->classes);
  RegisterListClasses(s->classes);
  return s;
}

}  // namespace

void Surface::Resize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width && h == height) return;
  auto next = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  // Keep what was drawn where the old and new stores overlap (read while a DC of another thread
  // may still draw into the old store).
  std::lock_guard<std::recursive_mutex> pixels(gdi::SharedPixelsMutex());
  int cw = std::min(w, width), ch = std::min(h, height);
  for (int y = 0; y < ch; ++y)
    std::memcpy(next->data() + static_cast<size_t>(y) * w, buffer->data() + static_cast<size_t>(y) * width,
                static_cast<size_t>(cw) * 4);
  buffer = std::move(next);
  width = w;
  height = h;
}

State& S() {
  static State* s = MakeState();
  return *s;
}

Wnd* Find(HWND hwnd) {
  State& s = S();
  uint32_t index = IndexOf(hwnd);
  if (index == 0 || index >= s.slots.size()) return nullptr;
  if ((reinterpret_cast<uintptr_t>(hwnd) >> 32) != 0) return nullptr;
  if (GenerationOf(hwnd) != s.generations[index]) return nullptr;
  return s.slots[index].get();
}

Wnd* FindAlive(HWND hwnd) {
  Wnd* w = Find(hwnd);
  return (w && !w->destroying) ? w : nullptr;
}

Wnd* Desktop() { return S().slots[1].get(); }

Wnd* NewWindowSlot() {
  State& s = S();
  uint32_t index;
  if (!s.freeSlots.empty()) {
    index = s.freeSlots.back();
    s.freeSlots.pop_back();
  } else {
    if (s.slots.size() > kMaxSlots) return nullptr;
    index = static_cast<uint32_t>(s.slots.size());
    s.slots.emplace_back();
    s.generations.push_back(0);
  }
  uint16_t gen = static_cast<uint16_t>((s.generations[index] % 0x7FFF) + 1);
  s.generations[index] = gen;
  s.slots[index] = std::make_unique<Wnd>();
  s.slots[index]->self = MakeHandle(index, gen);
  return s.slots[index].get();
}

void FreeWindowSlot(HWND hwnd) {
  State& s = S();
  uint32_t index = IndexOf(hwnd);
  if (!Find(hwnd) || index == 1) return;
  s.slots[index].reset();
  // A new generation makes every copy of the old handle invalid at once.
  s.generations[index] = static_cast<uint16_t>((s.generations[index] % 0x7FFF) + 1);
  s.freeSlots.push_back(index);
}

bool EqualNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

std::shared_ptr<WndClass> FindClass(LPCSTR name) {
  if (!name) return nullptr;
  State& s = S();
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& c : s.classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  for (auto& c : s.classes)
    if (EqualNoCase(c->name.c_str(), name)) return c;
  return nullptr;
}

bool IsTopLevel(const Wnd* w) { return w && w->parent == S().desktop; }

Wnd* TopLevelOf(Wnd* w) {
  while (w && w->parent && w->parent != S().desktop) w = Find(w->parent);
  return w;
}

bool IsDescendant(HWND ancestor, HWND hwnd) {
  for (Wnd* w = Find(hwnd); w; w = Find(w->parent))
    if (w->self == ancestor) return true;
  return false;
}

bool ReallyVisible(const Wnd* w) {
  State& s = S();
  while (w && w->self != s.desktop) {
    if (!(w->style & WS_VISIBLE)) return false;
    w = Find(w->parent);
  }
  return w != nullptr;
}

POINT ClientOriginOnScreen(const Wnd* w) {
  POINT p{0, 0};
  State& s = S();
  while (w && w->self != s.desktop) {
    p.x += w->rect.left + w->client.left;
    p.y += w->rect.top + w->client.top;
    w = Find(w->parent);
  }
  return p;
}

RECT WindowRectOnScreen(const Wnd* w) {
  Wnd* parent = Find(w->parent);
  POINT o = parent ? ClientOriginOnScreen(parent) : POINT{0, 0};
  return RectOffset(w->rect, o.x, o.y);
}

RECT ClientRectOnScreen(const Wnd* w) {
  POINT o = ClientOriginOnScreen(w);
  return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

void DetachFromParent(Wnd* w) {
  Wnd* p = Find(w->parent);
  if (!p) return;
  auto& c = p->children;
  c.erase(std::remove(c.begin(), c.end(), w->self), c.end());
}

namespace {

bool Topmost(HWND h) {
  Wnd* x = Find(h);
  return x && (x->exStyle & WS_EX_TOPMOST);
}

// The top-level windows' order keeps every owned window above its owner: one found below its owner
// goes just above it, the owned windows of one owner keeping their order among themselves. The
// topmost band is left as it stands (an owned window of a topmost window is topmost itself).
void KeepOwnedAboveOwners(std::vector<HWND>& c) {
  for (size_t pass = 0; pass <= c.size(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < c.size(); ++i) {
      Wnd* w = Find(c[i]);
      if (!w || !w->owner) continue;
      const auto owner = std::find(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(i), w->owner);
      if (owner == c.begin() + static_cast<std::ptrdiff_t>(i)) continue;  // the owner stands below: in place
      if (Topmost(c[i]) != Topmost(w->owner)) continue;
      const HWND h = c[i];
      c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
      c.insert(owner, h);
      moved = true;
    }
    if (!moved) return;
  }
}

}  // namespace

void InsertChild(Wnd* parent, HWND child, HWND insertAfter) {
  auto& c = parent->children;
  c.erase(std::remove(c.begin(), c.end(), child), c.end());
  bool topmost = Topmost(child);
  // Topmost windows stay above the others among the top-level windows.
  auto bandBegin = c.begin();
  auto bandEnd = c.end();
  const bool desktop = parent->self == S().desktop;
  if (desktop) {
    auto firstPlain = std::find_if(c.begin(), c.end(), [](HWND h) { return !Topmost(h); });
    if (topmost)
      bandEnd = firstPlain;
    else
      bandBegin = firstPlain;
  }
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    c.insert(bandBegin, child);
  } else if (insertAfter == HWND_BOTTOM) {
    c.insert(bandEnd, child);
  } else {
    auto it = std::find(bandBegin, bandEnd, insertAfter);
    c.insert(it == bandEnd ? bandBegin : it + 1, child);
  }
  if (desktop) OrderTopLevels();
}

void OrderTopLevels() {
  auto& c = Desktop()->children;
  // A window whose topmost flag changed with its owner's may stand in the other band.
  std::stable_partition(c.begin(), c.end(), Topmost);
  KeepOwnedAboveOwners(c);
}

void SetTopmostWithOwned(HWND hwnd, bool topmost) {
  Wnd* w = Find(hwnd);
  if (!w || !IsTopLevel(w)) return;
  if (topmost)
    w->exStyle |= WS_EX_TOPMOST;
  else
    w->exStyle &= ~WS_EX_TOPMOST;
  // The windows it owns follow it, and a window that is no longer topmost takes its owners out of
  // the topmost band too, so that no owned window stands below its owner.
  for (HWND h : Desktop()->children) {
    Wnd* o = Find(h);
    if (o && o->owner == hwnd && Topmost(h) != topmost) SetTopmostWithOwned(h, topmost);
  }
  if (!topmost && w->owner && Topmost(w->owner)) SetTopmostWithOwned(w->owner, false);
}

std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (auto& w : S().slots)
    if (w) out.push_back(w->self);
  return out;
}

int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  // Back off to the start of a UTF-8 character when the cut falls inside one.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

DWORD CurrentThreadId() { return ::GetCurrentThreadId(); }

}  // namespace user
