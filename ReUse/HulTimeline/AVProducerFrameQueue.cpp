// The production driver's frame queue: whole frames handed over for the FFmpeg writer, written one
// a turn by a worker of their own until the play has stopped and none is left.
#include <algorithm>
#include <memory>

#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/AVProducer.h"

void CAVProducer::QueueFrame(Gdiplus::Bitmap* frame) {
  if (!frame) return;
  std::lock_guard<std::mutex> hold(frameQueueLock_);
  frameQueue.emplace_back(frame);
}

size_t CAVProducer::QueuedFrames() const {
  std::lock_guard<std::mutex> hold(frameQueueLock_);
  return frameQueue.size();
}

int CAVProducer::FrameQueueWriterStep() {
  // The stop is read before the queue: a frame queued before the stop was raised is written first.
  const bool stopped = g_stopPlayback != 0;
  std::unique_ptr<Gdiplus::Bitmap> oldest;
  {
    std::lock_guard<std::mutex> hold(frameQueueLock_);
    if (!frameQueue.empty()) {
      oldest = std::move(frameQueue.front());
      frameQueue.pop_front();
    }
  }
  if (oldest) {
    PendingPicture picture;
    if (CopyFramePicture(oldest.get(), &picture))
      WritePicture(picture);
    else
      Fail("A picture of the output could not be copied.");
    ReturnPictureBuffer(&picture);
    return 1;
  }
  if (!stopped) return 0;
  FinishProduction();
  // The writer has let go of its sample.
  if (!sampleFile.IsEmpty() && CFileManager::FileExists(sampleFile)) DeleteFileA(sampleFile);
  return -1;
}

UINT CAVProducer::FrameQueueWriterProc(LPVOID param) {
  auto* self = static_cast<CAVProducer*>(param);
  if (!self) return 0;
  while (self->FrameQueueWriterStep() >= 0) Sleep(static_cast<DWORD>(std::max(self->frameQueuePeriodMs, 0)));
  return 1;
}
