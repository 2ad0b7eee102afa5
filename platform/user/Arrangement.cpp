// The top-level windows as the display should show them (Screen.h): read from the window layer's
// state in one piece, so that the screen brings the whole display into line in one pass.
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

// Menus and drop-down lists; the other windows that never activate are tips (a tooltip control,
// a tip window of the program's own, the image a drag carries along).
bool IsMenuClass(const Wnd* w) {
  return EqualNoCase(w->cls->name.c_str(), "#32768") || EqualNoCase(w->cls->name.c_str(), "ComboLBox");
}

bool IsTipClass(const Wnd* w) { return EqualNoCase(w->cls->name.c_str(), "tooltips_class32"); }

ScreenKind KindOf(const Wnd* w) {
  if (IsMenuClass(w)) return ScreenKind::kMenu;
  if ((w->exStyle & WS_EX_NOACTIVATE) || IsTipClass(w)) return ScreenKind::kTip;
  if (FindAlive(w->owner)) return ScreenKind::kOwned;
  return ScreenKind::kPlain;
}

}  // namespace

ScreenArrangement ArrangementNow() {
  ScreenArrangement a;
  const SIZE screen = GetScreen().Size();
  auto l = LockState();
  for (HWND h : Desktop()->children) {
    const Wnd* w = Find(h);
    if (!w || w->destroying || !w->surfaceMade) continue;
    ScreenWindow s;
    s.hwnd = h;
    s.kind = KindOf(w);
    if (s.kind == ScreenKind::kOwned) {
      // An owner that has since become a child (a full-screen window put back) stands for its
      // top-level window.
      Wnd* owner = TopLevelOf(Find(w->owner));
      s.owner = owner && owner != w && IsTopLevel(owner) ? owner->self : nullptr;
      if (!s.owner) s.kind = ScreenKind::kPlain;
    }
    s.rect = w->rect;
    s.minimized = (w->style & WS_MINIMIZE) && (w->style & WS_VISIBLE);
    s.maximized = (w->style & WS_MAXIMIZE) != 0;
    s.resizable = (w->style & WS_THICKFRAME) || s.maximized;
    s.shown = (w->style & WS_VISIBLE) && !s.minimized;
    s.topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    s.toolWindow = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
    s.alpha = (w->exStyle & WS_EX_LAYERED) ? w->alpha : 255;
    s.title = w->text;
    s.listed = s.kind == ScreenKind::kPlain && !s.toolWindow && !s.title.empty();
    s.fullScreen = (s.kind == ScreenKind::kPlain || s.kind == ScreenKind::kOwned) && !s.maximized && !s.minimized &&
                   s.rect.left <= 0 && s.rect.top <= 0 && s.rect.right >= screen.cx && s.rect.bottom >= screen.cy;
    a.windows.push_back(std::move(s));
  }
  if (FindAlive(S().active)) a.active = S().active;
  return a;
}

void ScreenOutOfLine() { GetScreen().OutOfLine(); }

}  // namespace user
