// Window hooks: WH_CALLWNDPROC sees every sent message before the window procedure; WH_CBT is
// asked before a window is created or destroyed. Hooks form a chain, newest first; a hook passes
// on with CallNextHookEx.
#include <algorithm>

#include "platform/user/Internal.h"

namespace user {

namespace {

bool Applies(const HookEntry& h, int kind, DWORD thread) {
  return h.kind == kind && (h.threadId == 0 || h.threadId == thread);
}

// The first hook of `kind` for the calling thread after `after` (null: from the start).
bool NextHook(int kind, HHOOK after, HookEntry* out) {
  auto l = LockState();
  auto& hooks = S().hooks;
  DWORD thread = CurrentThreadId();
  size_t i = 0;
  if (after) {
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const HookEntry& h) { return h.handle == after; });
    if (it == hooks.end()) return false;
    i = static_cast<size_t>(it - hooks.begin()) + 1;
  }
  for (; i < hooks.size(); ++i)
    if (Applies(hooks[i], kind, thread)) {
      *out = hooks[i];
      return true;
    }
  return false;
}

}  // namespace

void RunCallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HookEntry first;
  if (!NextHook(WH_CALLWNDPROC, nullptr, &first)) return;
  CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
  first.proc(HC_ACTION, 1, reinterpret_cast<LPARAM>(&cwp));
}

bool RunCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
  HookEntry first;
  if (!NextHook(WH_CBT, nullptr, &first)) return false;
  return first.proc(code, wParam, lParam) != 0;
}

}  // namespace user

using namespace user;

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (!proc || (idHook != WH_CALLWNDPROC && idHook != WH_CBT)) return nullptr;
  auto l = LockState();
  HookEntry h;
  h.handle = reinterpret_cast<HHOOK>(S().nextHook++);
  h.kind = idHook;
  h.proc = proc;
  h.threadId = threadId;
  S().hooks.insert(S().hooks.begin(), h);
  return h.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto l = LockState();
  auto& hooks = S().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const HookEntry& h) { return h.handle == hook; });
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  int kind;
  {
    auto l = LockState();
    auto& hooks = S().hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const HookEntry& h) { return h.handle == hook; });
    if (it == hooks.end()) return 0;
    kind = it->kind;
  }
  HookEntry next;
  if (!NextHook(kind, hook, &next)) return 0;
  return next.proc(code, wParam, lParam);
}
