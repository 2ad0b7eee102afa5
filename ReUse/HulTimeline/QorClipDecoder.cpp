/*
 * Opens a recording once in the constructor and gathers what playback needs into one block that
 * play lists can hold after Close. Seek and GetFrame go straight to the decoder, so they depend on
 * its current position.
 */
#include "ReUse/HulTimeline/QorClipDecoder.h"

#include "ReUse/HulTimeline/RecordingPlayReader.h"

namespace {

std::vector<BitmapHandleRef> Shared(const CArray<QorBitmapHandle>& images) {
  return std::vector<BitmapHandleRef>(images.GetData(), images.GetData() + images.GetSize());
}

}  // namespace

QorClipDecoder::QorClipDecoder(const CString& path, const CString& tempFolder) {
  decoder_.path = path;
  decoder_.tempFolder = tempFolder;
  decoder_.key = GetRecordingHeaderKey();
  decoder_.PrepareOpen();
  // Leaving here keeps playData_ null, because it is assigned only once the block is complete.
  if (!decoder_.Open()) return;

  auto data = std::make_shared<RecordingPlayData>();
  data->videoInfo = decoder_.video;
  data->audioInfo = decoder_.audioInfo;
  data->dataOffset = decoder_.dataStart;
  // The table gets a vector of its own, so play lists can still read it after Close frees the
  // decoder's.
  data->frameOffsets = std::make_shared<const std::vector<int32_t>>(decoder_.GetFrameTable());
  data->windowPicture = decoder_.windowPicture;
  data->overlayGraphic = decoder_.overlayGraphic;
  data->windowSettings = StoredRecordBytes(decoder_.windowSettings);
  data->textOverlay = StoredRecordBytes(decoder_.textOverlay);
  data->settingsBlock84 = StoredRecordBytes(decoder_.stamp);
  auto track = std::make_shared<RecordingCursorTrack>();
  track->imagesA = Shared(decoder_.cursorImagesA);
  track->imagesB = Shared(decoder_.cursorImagesB);
  for (const QorCursorEffect& effect : decoder_.cursorRecords)
    track->records.push_back(ToModelCursorRecord(effect.record, effect.image));
  data->cursorTrack = track;
  playData_ = data;
}

int QorClipDecoder::Seek(int64_t ms) { return decoder_.Seek(ms, 0); }

Gdiplus::Bitmap* QorClipDecoder::GetFrame(int streamIndex) {
  Gdiplus::Bitmap* frame = nullptr;
  // Any nonzero result becomes null, so callers need to test only the pointer.
  if (decoder_.GetFrame(streamIndex, &frame, 0) != 0) return nullptr;
  return frame;
}

void QorClipDecoder::Close() { decoder_.Close(); }
