/*
 * Holds the process-wide hooks that free the model's pictures and send its messages, and fetches
 * single frames from clip decoders. One mutex guards the hooks. Adopted pictures look up their
 * hook when the last holder lets go, so a deleter installed after adoption still applies.
 */
#include "ReUse/HulTimeline/ModelServices.h"

#include <mutex>

#include "ReUse/HulTimeline/ProjectRecords.h"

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
  // Called after the lock is released: the mutex is not recursive, so a hook that dropped another
  // adopted picture would otherwise deadlock.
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
  // Returns a copy, so the caller sends without holding the lock, and a later replacement does not
  // affect it.
  return g_defaultSender;
}

Gdiplus::Bitmap* GetDecoderFrameAtTime(ClipDecoder* decoder, int streamIndex, int64_t ms) {
  if (!decoder) return nullptr;
  decoder->Seek(ms);
  return decoder->GetFrame(streamIndex);
}

Gdiplus::Bitmap* GetFrameAtTime(IModelServices* services, const CString& path, ClipDecoder* decoder, int streamIndex,
                                int64_t ms, const CString& tempFolder, RecordedPictureSize recorded) {
  // An open decoder wins: path, temporary folder and recorded size are then ignored.
  if (decoder) return GetDecoderFrameAtTime(decoder, streamIndex, ms);
  if (!services || path.IsEmpty()) return nullptr;
  ClipDecoderRef temporary = IsOwnRecordingPath(path) ? services->CreateRecordingDecoder(path, tempFolder)
                                                      : services->CreateMediaReader(path, recorded);
  // A null decoder yields null here; otherwise it lives until the frame is decoded.
  return GetDecoderFrameAtTime(temporary.get(), streamIndex, ms);
}
