// Cursors: the system cursors by id, the cursors of resource modules, and the current cursor. A
// system cursor handle is an index into the module's cursor table, tagged so that it cannot be
// taken for another kind of handle; every other cursor is a picture of the icon table.
#include "platform/user/IconFile.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

constexpr uintptr_t kCursorTag = 0x00CC0000;

const int kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                              32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
constexpr int kSystemCursorCount = sizeof kSystemCursors / sizeof kSystemCursors[0];

}  // namespace

HCURSOR SystemCursor(int id) {
  for (int i = 0; i < kSystemCursorCount; ++i)
    if (kSystemCursors[i] == id) return reinterpret_cast<HCURSOR>(kCursorTag | static_cast<uintptr_t>(i + 1));
  return nullptr;
}

int SystemCursorId(HCURSOR cursor) {
  uintptr_t v = reinterpret_cast<uintptr_t>(cursor);
  if ((v & ~uintptr_t{0xFFFF}) != kCursorTag) return 0;
  uintptr_t i = v & 0xFFFF;
  if (i == 0 || i > static_cast<uintptr_t>(kSystemCursorCount)) return 0;
  return kSystemCursors[i - 1];
}

}  // namespace user

using namespace user;

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (!instance && IS_INTRESOURCE(name))
    if (HCURSOR system = SystemCursor(static_cast<int>(reinterpret_cast<uintptr_t>(name)))) return system;
  return static_cast<HCURSOR>(LoadImage(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    auto l = LockState();
    old = S().currentCursor;
    S().currentCursor = cursor;
    if (old == cursor) return old;
  }
  if (auto picture = IconPictureOf(cursor))
    GetScreen().SetCursorPicture(std::move(picture));
  else
    GetScreen().SetCursorShape(SystemCursorId(cursor));
  return old;
}

HCURSOR GetCursor() {
  auto l = LockState();
  return S().currentCursor;
}
