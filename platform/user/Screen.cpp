// Choosing the screen of the process.
#include "platform/user/Screen.h"

#include <cstdlib>
#include <cstring>

#include "platform/user/WindowState.h"

namespace user {

Screen& GetScreen() {
  static Screen* screen = [] {
    const char* headless = std::getenv("MONTARO_HEADLESS");
    Screen* s = nullptr;
    if (!(headless && std::strcmp(headless, "1") == 0)) s = MakeSdlScreen();
    if (!s) s = MakeHeadlessScreen();
    SIZE size = s->Size();
    // Written once, before any window exists that could be measured against it; no lock, since
    // this may run inside a caller that holds it.
    Wnd* d = Desktop();
    d->rect = RECT{0, 0, size.cx, size.cy};
    d->client = d->rect;
    return s;
  }();
  return *screen;
}

}  // namespace user
