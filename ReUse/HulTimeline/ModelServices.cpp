#include "ReUse/HulTimeline/ModelServices.h"

#include <cstdio>
#include <mutex>
#include <random>

namespace {

std::mutex g_hooksMutex;
ModelDeleters g_deleters;
MessageSender g_defaultSender;

void DeleteAdoptedBitmap(Gdiplus::Bitmap* bitmap) {
  void (*hook)(Gdiplus::Bitmap*) = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    hook = g_deleters.deleteBitmap;
  }
  if (bitmap && hook) hook(bitmap);
}

void DeleteAdoptedBitmapHandle(HBITMAP bitmap) {
  void (*hook)(HBITMAP) = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    hook = g_deleters.deleteBitmapHandle;
  }
  if (bitmap && hook) hook(bitmap);
}

}  // namespace

BitmapRef AdoptBitmap(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  return BitmapRef(bitmap, &DeleteAdoptedBitmap);
}

BitmapHandleRef AdoptBitmapHandle(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  return BitmapHandleRef(bitmap, &DeleteAdoptedBitmapHandle);
}

void SetModelDeleters(const ModelDeleters& deleters) {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  g_deleters = deleters;
}

void SetDefaultMessageSender(MessageSender sender) {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  g_defaultSender = std::move(sender);
}

MessageSender GetDefaultMessageSender() {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  return g_defaultSender;
}

CString NewGuidText() {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  uint64_t hi, lo;
  {
    std::lock_guard<std::mutex> lock(mutex);
    hi = engine();
    lo = engine();
  }
  // Version 4, variant 1, as a random GUID is made.
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return CString(text);
}
