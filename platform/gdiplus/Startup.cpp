/*
 * Counts start-ups in one atomic counter and hands out the new count as the token. A shut-down
 * with a nonzero token takes one off, and the count does not go below zero when calls run in turn.
 */
#include "platform/gdiplus/Startup.h"

#include <atomic>

namespace Gdiplus {
namespace {
std::atomic<int> g_startups{0};
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 2) return UnsupportedGdiplusVersion;
  if (output) {
    output->NotificationHook = nullptr;
    output->NotificationUnhook = nullptr;
  }
  *token = static_cast<ULONG_PTR>(++g_startups);
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  if (token != 0 && g_startups > 0) --g_startups;
}

}  // namespace Gdiplus
