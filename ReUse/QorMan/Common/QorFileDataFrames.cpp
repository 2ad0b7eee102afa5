// Frame decoding: each frame is rebuilt from its key frame and its zlib-compressed change list;
// frame export as .bmp files and the raw image-block extractors.
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "ReUse/GdiDrawing.h"
#include "ReUse/QorMan/Common/QorLayout.h"
#include "ReUse/QorMan/QorOverlay.h"

namespace {

// A change entry longer than this ends the decoding.
constexpr int64_t kMaxChangeLength = 200000000;

// Inflates src into dst; the inflated size, or -1 when the data is damaged or does not fit.
int64_t Inflate(const BYTE* src, int64_t srcSize, BYTE* dst, int64_t capacity) {
  uLongf size = static_cast<uLongf>(capacity);
  if (uncompress(dst, &size, src, static_cast<uLong>(srcSize)) != Z_OK) return -1;
  return static_cast<int64_t>(size);
}

std::unique_ptr<QorPicture> WrapPicture(const VideoStreamInfo& video, int stride, const BYTE* pixels, int64_t bytes) {
  auto picture = std::make_unique<QorPicture>();
  picture->width = video.width;
  picture->height = video.height;
  picture->stride = stride;
  picture->pixels.assign(pixels, pixels + bytes);
  return picture;
}

// Reads the image block (int32 n, n bytes of zlib data) at offset and inflates it into a whole
// picture of pictureBytes bytes. Empty when the block is damaged or not inside the file.
std::vector<BYTE> ReadKeyPixels(HANDLE f, int64_t offset, int64_t pictureBytes) {
  std::vector<BYTE> pixels;
  int32_t n = 0;
  if (!QorReadInt(f, offset, &n) || n <= 0 || offset + 4 + static_cast<int64_t>(n) > QorFileSize(f)) return pixels;
  std::vector<BYTE> packed(static_cast<size_t>(n));
  if (QorReadAt(f, offset + 4, packed.data(), n) != n) return pixels;
  pixels.resize(static_cast<size_t>(pictureBytes));
  if (Inflate(packed.data(), n, pixels.data(), pictureBytes) != pictureBytes) pixels.clear();
  return pixels;
}

}  // namespace

std::unique_ptr<QorPicture> ReadKeyFrameBitmap(CString path, int offset, const VideoStreamInfo* video,
                                               std::vector<BYTE>* pixels, HANDLE file) {
  if (pixels) pixels->clear();
  if (!video) return nullptr;
  QorFile own = file ? QorFile() : QorOpenRead(path);
  const HANDLE f = file ? file : own.get();
  std::unique_ptr<QorPicture> picture;
  int stride = 0;
  int64_t bytes = 0;
  if (f && QorPictureGeometry(*video, QorFileSize(f), &stride, &bytes)) {
    std::vector<BYTE> inflated = ReadKeyPixels(f, offset, bytes);
    if (!inflated.empty()) {
      picture = WrapPicture(*video, stride, inflated.data(), bytes);
      if (pixels) *pixels = std::move(inflated);
    }
  }
  return picture;
}

namespace {

// Decodes the frames of a recording one after another: a key frame is a whole deflated picture,
// any other frame a deflated list of changes to its key frame (or a repeat of it without data).
// The last key frame stays in the caller's cache.
class FrameDecoder {
 public:
  FrameDecoder(HANDLE f, const VideoStreamInfo& video, const int32_t* frameTable, int dataStart, int stride,
               int64_t pictureBytes, QorKeyFrameCache* cache)
      : f_(f),
        fileLength_(QorFileSize(f)),
        video_(video),
        frameTable_(frameTable),
        dataStart_(dataStart),
        stride_(stride),
        pictureBytes_(pictureBytes),
        cache_(cache),
        work_(static_cast<size_t>(pictureBytes), 0) {}
  // Decodes frame `frame` into `record`; false when the frame cannot be read (the run ends).
  bool Decode(int64_t frame, const TimestampOverlaySettings* stamp, FrameOutputRecord* record);

 private:
  void LoadKey(int key);
  std::unique_ptr<QorPicture> RepeatKey(int32_t key);
  bool ApplyChanges(int64_t length);
  std::unique_ptr<QorPicture> DecodeData(int64_t frame, int32_t key, int32_t size, int64_t* pos);
  bool ReadCursorTail(int64_t* pos, FrameOutputRecord* record);

  HANDLE f_;
  int64_t fileLength_;
  const VideoStreamInfo& video_;
  const int32_t* frameTable_;
  int dataStart_;
  int stride_;
  int64_t pictureBytes_;
  QorKeyFrameCache* cache_;
  std::vector<BYTE> work_, packed_, changes_;
};

// Loads key frame `key` into the cache (its number is kept even when it cannot be read).
void FrameDecoder::LoadKey(int key) {
  cache_->keyIndex = key;
  cache_->keyBytes = 0;
  cache_->pixels.clear();
  cache_->picture.reset();
  if (key < 0 || key >= video_.frameCount) return;
  const int64_t at = static_cast<int64_t>(frameTable_[key]) + dataStart_ + 9;
  std::vector<BYTE> pixels = ReadKeyPixels(f_, at, pictureBytes_);
  if (pixels.empty()) return;
  cache_->picture = WrapPicture(video_, stride_, pixels.data(), pictureBytes_);
  cache_->pixels = std::move(pixels);
  cache_->keyBytes = static_cast<int>(pictureBytes_);
}

// A frame without data shows its key frame again.
std::unique_ptr<QorPicture> FrameDecoder::RepeatKey(int32_t key) {
  if (key < 0) return nullptr;
  if (cache_->keyIndex != key || !cache_->picture) LoadKey(key);
  return cache_->picture ? std::make_unique<QorPicture>(*cache_->picture) : nullptr;
}

// Applies the inflated list of changes to the working picture. Every entry is checked before any
// is applied: a damaged list ends the run.
bool FrameDecoder::ApplyChanges(int64_t length) {
  for (int64_t p = 0; length - p >= 8;) {
    const int64_t entry = ReadLE32(changes_.data() + p + 4);
    if (entry > kMaxChangeLength || entry < 0) return false;
    p += 8 + entry;
  }
  return CGdiDrawing::ApplyFrameDiff(static_cast<int>(pictureBytes_), work_.data(), changes_.data(),
                                     static_cast<int>(length), work_.data());
}

// A frame with data: a key frame (key -1), which becomes the cached one, or the changes to its
// key frame. Null with `*pos` unusable when the data cannot be read.
std::unique_ptr<QorPicture> FrameDecoder::DecodeData(int64_t frame, int32_t key, int32_t size, int64_t* pos) {
  if (key >= 0) {
    if (cache_->pixels.empty() || cache_->keyIndex != key) LoadKey(key);
    if (cache_->keyIndex == key && static_cast<int64_t>(cache_->pixels.size()) == pictureBytes_)
      std::memcpy(work_.data(), cache_->pixels.data(), static_cast<size_t>(pictureBytes_));
  }
  if (size < 0 || *pos + size > fileLength_) return nullptr;
  packed_.resize(static_cast<size_t>(size));
  if (size > 0 && QorReadAt(f_, *pos, packed_.data(), size) != size) return nullptr;
  *pos += size;
  if (key == -1) {
    if (Inflate(packed_.data(), size, work_.data(), pictureBytes_) != pictureBytes_) return nullptr;
  } else {
    changes_.resize(static_cast<size_t>(pictureBytes_ + pictureBytes_ / 2 + 1024));
    const int64_t length = Inflate(packed_.data(), size, changes_.data(), static_cast<int64_t>(changes_.size()));
    if (length < 0 || !ApplyChanges(length)) return nullptr;
  }
  std::unique_ptr<QorPicture> picture = WrapPicture(video_, stride_, work_.data(), pictureBytes_);
  if (key == -1) {
    cache_->picture = std::make_unique<QorPicture>(*picture);
    cache_->pixels = work_;
    cache_->keyBytes = static_cast<int>(pictureBytes_);
    cache_->keyIndex = static_cast<int>(frame);
  }
  return picture;
}

// The cursor position record and cursor picture flag behind the frame, when the video has them.
bool FrameDecoder::ReadCursorTail(int64_t* pos, FrameOutputRecord* record) {
  if (video_.cursorFlag != 0) {
    BYTE tail[16];
    if (QorReadAt(f_, *pos, tail, 16) != 16) return false;
    for (int k = 0; k < 4; ++k) record->tail16[k] = ReadLE32(tail + 4 * k);
    *pos += 16;
  }
  if (video_.cursorImageFlag != 0) {
    if (QorReadAt(f_, *pos, &record->tail1, 1) != 1) return false;
    *pos += 1;
  }
  return true;
}

bool FrameDecoder::Decode(int64_t frame, const TimestampOverlaySettings* stamp, FrameOutputRecord* record) {
  if (frame < 0 || frame >= video_.frameCount) return false;
  int64_t pos = static_cast<int64_t>(frameTable_[frame]) + dataStart_;
  if (frameTable_[frame] < 0 || !(pos >= 0 && pos + 13 <= fileLength_)) return false;
  BYTE head[13];
  if (QorReadAt(f_, pos, head, 13) != 13) return false;
  const int32_t time = ReadLE32(head);
  const BYTE hasData = head[4];
  const int32_t key = ReadLE32(head + 5);
  const int32_t size = ReadLE32(head + 9);
  pos += 13;
  if (key < -1 || key >= video_.frameCount) return false;

  std::unique_ptr<QorPicture> picture;
  if (hasData == 0) {
    picture = RepeatKey(key);
    // The writer stores a size field (0) behind the key index; a payload it names is skipped.
    if (size > 0) pos += size;
  } else {
    picture = DecodeData(frame, key, size, &pos);
    if (!picture) return false;
  }
  // The capture time goes on the frame's own picture, never on the cached key frame.
  if (picture && stamp) DrawCaptureTime(picture.get(), time, *stamp);
  record->picture = std::move(picture);
  return ReadCursorTail(&pos, record);
}

}  // namespace

HANDLE DecodeRecordingFrames(CString path, HANDLE file, const VideoStreamInfo* video,
                             const TimestampOverlaySettings* stamp, CString sparePath, double startSeconds,
                             double endSeconds, const int32_t* frameTable, int dataStart, int* firstFrame,
                             int* frameCount, QorKeyFrameCache* cache, FrameOutputRecord* out) {
  (void)sparePath;
  if (!file) {
    if (!out) {
      if (frameCount) *frameCount = 0;
      return nullptr;
    }
    file = QorOpenRead(path).release();
    if (!file) {
      if (frameCount) *frameCount = 0;
      return nullptr;
    }
  }
  if (!out || !video || !firstFrame || !frameCount || !cache) {
    if (frameCount) *frameCount = 0;
    return file;
  }
  const float rate = video->frameRate;
  if (*firstFrame < 0) *firstFrame = std::isfinite(rate * startSeconds) ? static_cast<int>(rate * startSeconds) : 0;
  if (*frameCount < 0) {
    const double last = rate * endSeconds;
    *frameCount = std::isfinite(last) ? static_cast<int>(last) - *firstFrame + 1 : 0;
  }
  const int wanted = *frameCount;
  int stride = 0;
  int64_t pictureBytes = 0;
  if (wanted <= 0 || !frameTable || !QorPictureGeometry(*video, QorFileSize(file), &stride, &pictureBytes)) {
    *frameCount = 0;
    return file;
  }
  FrameDecoder decoder(file, *video, frameTable, dataStart, stride, pictureBytes, cache);
  int decoded = 0;
  while (decoded < wanted && decoder.Decode(static_cast<int64_t>(*firstFrame) + decoded, stamp, &out[decoded]))
    ++decoded;
  *frameCount = decoded;
  return file;
}

int ExportRecordingFrames(CString path, int frameNumber, CString bmpPath) {
  const QorHead head = QorLoadHead(path, 0, CString(), false);
  if (!head.ok || head.video.frameCount <= 0) return 0;
  const std::vector<int32_t> table = ReadFrameTable(path, head.video, head.DataStart());
  if (table.empty()) return 1;
  QorKeyFrameCache cache;
  FrameOutputRecord record;
  int first = frameNumber;
  int count = 1;
  const double rate = head.video.frameRate;
  const double start = rate > 0 ? frameNumber / rate : 0;
  int settings = QorToInt(head.SettingsOffset());
  RecordingWindowSettings window;
  RecordingTextOverlay text;
  TimestampOverlaySettings stamp;
  ReadWindowSettings(path, CString(), &settings, &window, nullptr);
  ReadTextOverlay(path, CString(), &settings, &text, nullptr);
  ReadSettingsBlock84(path, &settings, &stamp);
  const QorFile file(DecodeRecordingFrames(path, nullptr, &head.video, &stamp, CString(), start,
                                           rate > 0 ? start + 1 / rate : 0, table.data(), kQorDataStart, &first, &count,
                                           &cache, &record));
  if (count == 1 && record.picture) {
    HBITMAP bitmap = QorPictureToBitmap(*record.picture);
    QorDeleteFile(bmpPath);
    if (bitmap) {
      CGdiDrawing::SaveBitmapToBmpFile(bitmap, bmpPath);
      DeleteObject(bitmap);
    }
  }
  return 1;
}

int ExtractRecordingBlock(CString path, int offset, int hasTail16, int hasTail1, CString outPath, BYTE tail16[16],
                          BYTE* tail1) {
  std::vector<BYTE> buffer(kQorBlockBufferBytes);
  int size = 0;
  const int result = ReadRecordingBlock(path, offset, hasTail16, hasTail1, buffer.data(), &size, tail16, tail1);
  QorDeleteFile(outPath);
  if (size > 0 && size <= kQorBlockBufferBytes) CFileManager::WriteFileAt(outPath, buffer.data(), 0, size, nullptr);
  return result;
}

int ExtractRecordingBlockAt(CString path, int offset, CString outPath) {
  QorFile f = QorOpenRead(path);
  if (!f) return 0;
  int32_t n = 0;
  int result = 0;
  if (QorReadInt(f, offset, &n) && n > 0 && n <= kQorBlockBufferBytes && offset + 4LL + n <= QorFileSize(f)) {
    std::vector<BYTE> data(static_cast<size_t>(n));
    if (QorReadAt(f, offset + 4LL, data.data(), n) == n) {
      QorDeleteFile(outPath);
      DWORD written = 0;
      CFileManager::WriteFileAt(outPath, data.data(), 0, n, &written);
      result = written == static_cast<DWORD>(n) ? 1 : 0;
    }
  }
  return result;
}

int ReadRecordingFrameBlock(CString path, int frameNumber, int hasTail16, int hasTail1, BYTE* buffer, int* blockBytes,
                            BYTE tail16[16], BYTE* tail1) {
  if (blockBytes) *blockBytes = 0;
  const QorHead head = QorLoadHead(path, 0, CString(), false);
  if (!head.ok || frameNumber < 0 || frameNumber >= head.video.frameCount || !buffer) return 0;
  QorFile f = QorOpenRead(path);
  if (!f) return 0;
  int result = 0;
  int32_t entry = 0;
  int32_t n = 0;
  if (QorReadInt(f, head.TableStart() + 4LL * frameNumber, &entry) && entry >= 0) {
    const int64_t at = head.DataStart() + entry + 9;
    if (QorReadInt(f, at, &n) && n >= 0 && n <= kQorBlockBufferBytes && QorReadAt(f, at + 4, buffer, n) == n)
      result = QorReadBlockTails(f, at + 4 + n, hasTail16, hasTail1, tail16, tail1) ? 1 : 0;
  }
  f.reset();
  if (result && blockBytes) *blockBytes = n;
  return result;
}

int ExtractRecordingFrameBlock(CString path, int frameNumber, int hasTail16, int hasTail1, CString outPath,
                               BYTE tail16[16], BYTE* tail1) {
  std::vector<BYTE> buffer(kQorBlockBufferBytes);
  int bytes = 0;
  const int result =
      ReadRecordingFrameBlock(path, frameNumber, hasTail16, hasTail1, buffer.data(), &bytes, tail16, tail1);
  if (result) {
    QorDeleteFile(outPath);
    CFileManager::WriteFileAt(outPath, buffer.data(), 0, bytes, nullptr);
  }
  return result;
}

double GetRecordingDuration(int asFrames, CString path) {
  const QorHead head = QorLoadHead(path, 0, CString(), false);
  if (asFrames) return head.video.frameCount;
  if (!(head.video.frameRate > 0)) return 0;
  return static_cast<double>(static_cast<int64_t>(head.video.frameCount / head.video.frameRate * 1000));
}

double ConvertRecordingTime(CString path, int toMilliseconds, int64_t value) {
  const QorHead head = QorLoadHead(path, 0, CString(), false);
  const double rate = head.video.frameRate;
  if (!(rate > 0)) return 0;
  const double r = toMilliseconds ? value / rate * 1000 : value / 1000.0 * rate;
  return std::isfinite(r) ? static_cast<double>(static_cast<int64_t>(r)) : 0;
}
