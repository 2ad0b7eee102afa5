/*
 * Reads a recording's head, frame table, settings and cursor track into members, then decodes
 * frames and sound on request. Open fills the state that the other calls rely on, Seek only picks
 * a frame number, and GetFrame decodes that frame and draws overlays when there are some to show.
 * The GDI+ and HBITMAP variants wrap that GetFrame and convert its picture. An empty frame table
 * makes Seek and GetFrame fail.
 */
#include "ReUse/QorMan/QorDecoder.h"

#include "ReUse/QorMan/Common/QorLayout.h"

namespace {

// The images of a stored list as bitmaps; those that are no picture are left out.
void ToBitmaps(const CArray<QorImage>& images, CArray<QorBitmapHandle>* out) {
  for (const QorImage& png : images) {
    if (QorBitmapHandle bitmap = QorAdoptBitmapHandle(QorImageToBitmap(png.data(), png.size()))) out->Add(bitmap);
  }
}

QorGdiplusBitmap ToPicture(const QorImage& bytes) {
  return QorAdoptGdiplusBitmap(QorLoadImageBytes(bytes.data(), bytes.size()));
}

// The handles are borrowed: they stay valid only while the shared holders in images live.
CArray<HBITMAP> Handles(const CArray<QorBitmapHandle>& images) {
  CArray<HBITMAP> out;
  for (const QorBitmapHandle& image : images) out.Add(image.get());
  return out;
}

}  // namespace

CQorDecoder::CQorDecoder() = default;

CQorDecoder::~CQorDecoder() { Close(); }

void CQorDecoder::ClearCursorTrack() {
  cursorImagesA.RemoveAll();
  cursorImagesB.RemoveAll();
  cursorRecords.RemoveAll();
  currentCursor = QorCursorEffect();
}

// The key frame cache goes together with the frame table, since a key frame kept from one
// recording would be wrong for the next.
void CQorDecoder::ReleaseBuffers() {
  windowPicture.reset();
  overlayGraphic.reset();
  frameTable_.clear();
  cache_ = QorKeyFrameCache();
  ClearCursorTrack();
}

void CQorDecoder::PrepareOpen() {
  Close();
  dataStart = 0;
  currentFrame_ = 0;
  header = QorZeroRecord<RecordingHeader>();
  video = QorZeroRecord<VideoStreamInfo>();
  audioInfo = QorZeroRecord<AudioStreamInfo>();
  audioInfo2 = QorZeroRecord<AudioStreamInfo>();
}

int CQorDecoder::Open() {
  if (file_) CloseHandle(file_);
  file_ = nullptr;
  ReleaseBuffers();
  int64_t position = startOffset > 0 ? startOffset : 0;
  position += QorBaseOffset();
  const QorHead head = QorLoadHead(path, position, key, true);
  header = head.header;
  video = head.video;
  audioInfo = head.audio;
  dataStart = QorToInt(head.DataStart());
  audioPosition = 0;
  if (!head.ok) {
    video.frameCount = 0;
    return 0;
  }
  // A frame table that does not lie inside the file leaves no frames to play.
  frameTable_ = ReadFrameTable(path, video, head.DataStart());
  if (static_cast<int64_t>(frameTable_.size()) != head.FrameCount()) frameTable_.clear();

  // The three readers take the same offset by address, so what one leaves in it is where the next
  // starts; their order matters.
  int settings = QorToInt(head.SettingsOffset());
  QorImage picture, graphic;
  ReadWindowSettings(path, tempFolder, &settings, &windowSettings, &picture);
  ReadTextOverlay(path, tempFolder, &settings, &textOverlay, &graphic);
  ReadSettingsBlock84(path, &settings, &stamp);
  windowPicture = ToPicture(picture);
  overlayGraphic = ToPicture(graphic);

  CArray<QorImage> imagesA, imagesB;
  CArray<RecordingCursor> cursors;
  LoadCursorTrack(path, tempFolder, &imagesA, &imagesB, &cursors);
  ToBitmaps(imagesA, &cursorImagesA);
  ToBitmaps(imagesB, &cursorImagesB);
  // A record is kept even when its image does not convert, because SelectCursorRecord ends each
  // record's time at the start of the next.
  for (const RecordingCursor& c : cursors) {
    QorCursorEffect effect;
    effect.record = c.record;
    effect.image = QorAdoptBitmapHandle(QorImageToBitmap(c.image.data(), c.image.size()));
    cursorRecords.Add(effect);
  }

  audioOffset = QorToInt(head.AudioDataStart());
  audioSize = head.audio.dataSize;
  if (header.audioStreamCount > 1 && !streamOnePath.IsEmpty()) {
    // The second stream's record lies behind the first stream's sound and any further video. Its
    // own sound starts 68 bytes after p, and that range is checked against the file before it is
    // read.
    const int64_t p = head.AudioDataStart() + head.AudioSize() + head.FurtherVideo();
    QorFile f = QorOpenRead(path);
    if (f && QorReadRecordAt(f, p, &audioInfo2) == static_cast<int64_t>(sizeof(audioInfo2)) &&
        audioInfo2.dataSize > 0 && head.InFile(p + 68, audioInfo2.dataSize)) {
      const std::vector<BYTE> data = QorReadRange(f, p + 68, audioInfo2.dataSize);
      ReplaceFileContents(streamOnePath, data.data(), data.size());
    }
  }
  audioChannels = audioInfo.channels;
  audioWord = audioInfo.bitsPerSample;
  audioRate = audioInfo.sampleRate;
  return 1;
}

int CQorDecoder::Seek(int64_t position, int byFrame) {
  if (byFrame) {
    currentFrame_ = static_cast<uint32_t>(position);
  } else {
    // 2500 ms at 10 frames a second gives frame 25. A negative or too large result becomes
    // UINT32_MAX, because converting such a double would be undefined. currentFrame_ changes even
    // when -1 is returned, so a following GetFrame fails too.
    const double frame = static_cast<double>(position) / 1000 * video.frameRate;
    currentFrame_ = frame >= 0 && frame < 4294967296.0 ? static_cast<uint32_t>(frame) : UINT32_MAX;
  }
  return currentFrame_ < frameTable_.size() ? 0 : -1;
}

void CQorDecoder::SelectCursorRecord(int64_t timeMs) {
  const INT_PTR n = cursorRecords.GetSize();
  // A record covers the times after its start up to and including the next start; the last one has
  // no end. With starts 100 and 500, time 500 picks the first and 501 the second, while time 100
  // matches none and leaves currentCursor as it was.
  for (INT_PTR i = 0; i < n; ++i) {
    const int64_t start = cursorRecords[i].record.start;
    if (i + 1 < n) {
      if (start < timeMs && timeMs <= cursorRecords[i + 1].record.start) currentCursor = cursorRecords[i];
    } else if (start < timeMs) {
      currentCursor = cursorRecords[i];
    }
  }
}

int CQorDecoder::GetFrame(int unused1, std::unique_ptr<QorPicture>* out, int unused2) {
  (void)unused1;
  (void)unused2;
  if (currentFrame_ >= frameTable_.size()) return -1;
  const double rate = video.frameRate;
  const int64_t t = rate > 0 ? static_cast<int64_t>(currentFrame_ * 1000.0 / rate) : 0;
  if (currentCursor.record.start >= t) SelectCursorRecord(t);

  FrameOutputRecord record;
  int first = static_cast<int>(currentFrame_);
  int count = 1;
  // At 10 frames a second, frame 25 has t = 2500, so the call gets 2.5 and 2.6 seconds. Only a
  // count of 1 afterwards means a decoded frame; otherwise the picture is null and the last tails
  // stay, yet the result is still 0.
  file_ = DecodeRecordingFrames(path, file_, &video, &stamp, CString(), t / 1000.0,
                                rate > 0 ? (t + 1000 / rate) / 1000.0 : 0, frameTable_.data(), dataStart, &first,
                                &count, &cache_, &record);
  if (out) *out = count == 1 ? std::move(record.picture) : nullptr;
  if (count == 1) {
    std::copy(record.tail16, record.tail16 + 4, lastTail16);
    lastTail1 = record.tail1;
  }
  if (out && *out) {
    // The low byte is read as signed, so 255 becomes -1 and means no image.
    const bool cursorA = static_cast<signed char>(lastTail16[0] & 0xFF) >= 0 && !cursorImagesA.IsEmpty();
    const bool cursorB = static_cast<signed char>(lastTail1) >= 0 && !cursorImagesB.IsEmpty();
    if (textOverlay.showText == 1 || textOverlay.showGraphic == 1 || cursorA || cursorB) DrawOverlays(out->get());
  }
  return 0;
}

int CQorDecoder::GetFrame(int unused1, Gdiplus::Bitmap** out, int unused2) {
  std::unique_ptr<QorPicture> picture;
  const int result = GetFrame(unused1, &picture, unused2);
  if (result == 0 && out) *out = picture ? QorPictureToGdiplusBitmap(*picture) : nullptr;
  return result;
}

void CQorDecoder::DrawOverlays(QorPicture* picture) {
  HBITMAP bitmap = QorPictureToBitmap(*picture);
  HDC memory = CreateCompatibleDC(nullptr);
  if (bitmap && memory) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    CDC dc(memory);
    const RECT frame{0, 0, picture->width, picture->height};
    const CArray<HBITMAP> imagesA = Handles(cursorImagesA);
    const CArray<HBITMAP> imagesB = Handles(cursorImagesB);
    DrawRecordingOverlays(&dc, &frame, &textOverlay, overlayGraphic.get(), &video, &imagesA, &currentCursor.record,
                          currentCursor.image.get(), lastTail16, &imagesB, static_cast<signed char>(lastTail1));
    // The bitmap leaves the device context before its pixels are read back and before it is
    // deleted. If the size comes back different, the picture keeps its pixels without overlays.
    SelectObject(memory, old);
    QorPicture drawn = QorBitmapToPicture(bitmap);
    if (drawn.width == picture->width && drawn.height == picture->height) *picture = std::move(drawn);
  }
  if (memory) DeleteDC(memory);
  if (bitmap) DeleteObject(bitmap);
}

int CQorDecoder::GetFrameHBitmap(int unused1, HBITMAP* out, int unused2) {
  std::unique_ptr<QorPicture> picture;
  const int result = GetFrame(unused1, &picture, unused2);
  // Unlike the GDI+ variant, this sets *out to null on failure as well.
  if (out) *out = picture ? QorPictureToBitmap(*picture) : nullptr;
  return result;
}

int CQorDecoder::ReadAudio(int streamIndex, int lengthMs, BYTE** pcm, int* pcmBytes, int64_t* durationMs) {
  if (pcm) *pcm = nullptr;
  if (pcmBytes) *pcmBytes = 0;
  if (durationMs) *durationMs = 0;
  if (audioRate == 0) return -1;
  BYTE* data = nullptr;
  int bytes = 0;
  int64_t seconds = 0;
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
  // Stream numbers count video first: with one video stream, index 1 asks for audio stream 0.
  if (!ReadRecordingAudioWindow(path, streamIndex - header.videoStreamCount, audioPosition, lengthMs, &data, &bytes,
                                &seconds, &info))
    return -1;
  const int result = DecodeRecordingWindow(data, bytes, tempFolder, info, seconds, pcm, pcmBytes, durationMs);
  delete[] data;
  return result;
}

void CQorDecoder::Close() {
  ReleaseBuffers();
  if (file_) CloseHandle(file_);
  file_ = nullptr;
}
