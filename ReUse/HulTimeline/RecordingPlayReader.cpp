// The recording's layout: an int32 flag (-1 for a plain head), the 1824-byte header, the stream
// information of video stream 0 (100 bytes) and audio stream 0 (68 bytes), then the data from
// offset 1996: the frames with their offset table and the cursor sections, the audio, further
// streams, and the settings records (window settings and picture, text overlay and graphic, the
// 84-byte block).
#include "ReUse/HulTimeline/RecordingPlayReader.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/ByteLayout.h"
#include "ReUse/HulTimeline/ModelFile.h"

namespace {

constexpr int64_t kHeaderSize = 1824;
constexpr int64_t kHeadArea = 2048;
constexpr int64_t kDataStart = 4 + kHeaderSize + VideoStreamInfoLayout::kSize + AudioStreamInfoLayout::kSize;
constexpr size_t kExtraVideoBytes = 748;  // header: bytes of the further video streams
constexpr size_t kExtraAudioBytes = 756;  // header: bytes of the further audio streams
constexpr int64_t kWindowSettingsSize = 136;
constexpr size_t kWindowPictureSize = 132;
constexpr int64_t kTextOverlaySize = 1144;
constexpr size_t kOverlayGraphicSize = 1140;
constexpr int64_t kSettingsBlockSize = 84;
constexpr size_t kCursorFlag = 60;       // video info: the frames carry cursor data, section A follows
constexpr size_t kCursorImageFlag = 68;  // video info: section B follows

// Reads byte ranges of one file; a range outside the file reads nothing.
class RecordingFile {
 public:
  explicit RecordingFile(const char* path) : f_(std::fopen(path, "rb")) {
    struct stat st {};
    if (f_ && fstat(fileno(f_), &st) == 0) size_ = st.st_size;
  }
  ~RecordingFile() {
    if (f_) std::fclose(f_);
  }
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool IsOpen() const { return f_ != nullptr; }
  int64_t Size() const { return size_; }
  // True when [pos, pos + n) lies inside the file.
  bool Holds(int64_t pos, int64_t n) const { return pos >= 0 && n >= 0 && pos <= size_ && n <= size_ - pos; }
  // Reads n bytes at pos into dst; false, with nothing read, when they are not all in the file.
  bool ReadAt(int64_t pos, void* dst, int64_t n) {
    if (!Holds(pos, n)) return false;
    if (n == 0) return true;
    if (fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0) return false;
    return std::fread(dst, 1, static_cast<size_t>(n), f_) == static_cast<size_t>(n);
  }
  bool ReadI32(int64_t pos, int32_t* v) {
    uint8_t b[4];
    if (!ReadAt(pos, b, 4)) return false;
    *v = layout::GetI32(b, 0);
    return true;
  }

 private:
  FILE* f_;
  int64_t size_ = 0;
};

// Loads a picture stored in the file through a temporary image file in the folder.
BitmapRef LoadStoredPicture(IModelServices* services, RecordingFile* file, int64_t pos, int64_t size,
                            const CString& folder) {
  if (size <= 0 || folder.IsEmpty() || !file->Holds(pos, size)) return nullptr;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!file->ReadAt(pos, bytes.data(), size)) return nullptr;
  const CString temp = folder + "/" + CGuid::NewGuidText() + ".dat";
  if (!modelfile::WriteFileReplacing(temp, bytes.data(), bytes.size())) return nullptr;
  BitmapRef picture = AdoptBitmap(services->LoadImageFile(temp));
  modelfile::RemoveFileIfPresent(temp);
  return picture;
}

// Reads a settings record of `size` bytes at *pos (zero where the file ends) and the picture that
// follows it, whose byte count the record holds at sizeField; advances *pos past both. Returns
// false when the picture's count reaches past the end of the file: nothing after it can be read.
bool ReadSettingsRecord(IModelServices* services, RecordingFile* file, int64_t* pos, int64_t size, size_t sizeField,
                        const CString& folder, std::shared_ptr<const std::vector<uint8_t>>* record,
                        BitmapRef* picture) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size), 0);
  const bool whole = file->ReadAt(*pos, bytes->data(), size);
  *record = bytes;
  if (!whole) return false;
  *pos += size;
  const int32_t pictureSize = layout::GetI32(bytes->data(), sizeField);
  if (pictureSize <= 0) return true;
  if (!file->Holds(*pos, pictureSize)) return false;
  *picture = LoadStoredPicture(services, file, *pos, pictureSize, folder);
  *pos += pictureSize;
  return true;
}

// Reads an image list at *pos (int32 count, then per image an int32 size and that many bytes of a
// PNG file) and advances *pos. An image that cannot be decoded is skipped; a size that reaches past
// the end of the file ends the list.
void ReadImageList(IModelServices* services, RecordingFile* file, int64_t* pos, const CString& tempPath,
                   std::vector<BitmapHandleRef>* images) {
  int32_t count = 0;
  if (!file->ReadI32(*pos, &count)) return;
  *pos += 4;
  for (int32_t i = 0; i < count; ++i) {
    int32_t size = 0;
    if (!file->ReadI32(*pos, &size) || size < 0 || !file->Holds(*pos + 4, size)) return;
    *pos += 4;
    std::vector<uint8_t> png(static_cast<size_t>(size));
    if (!file->ReadAt(*pos, png.data(), size)) return;
    *pos += size;
    if (BitmapHandleRef image = AdoptBitmapHandle(services->DecodeCursorImage(png.data(), png.size(), tempPath))) {
      images->push_back(std::move(image));
    }
  }
}

}  // namespace

bool ReadRecordingPlayData(IModelServices* services, const CString& path, const CString& folder,
                           RecordingPlayData* out) {
  if (!services || !out) return false;
  RecordingFile file(path);
  if (!file.IsOpen()) return false;
  const int64_t base = kRecordingBaseOffset;
  int32_t flag = 0;
  if (!file.ReadI32(base, &flag) || flag >= 0) return false;  // only a plain head is read

  // The head; what the file does not hold stays zero.
  std::vector<uint8_t> head(static_cast<size_t>(kHeadArea), 0);
  const int64_t available = std::min<int64_t>(kHeadArea, std::max<int64_t>(0, file.Size() - base - 4));
  file.ReadAt(base + 4, head.data(), available);
  RecordingPlayData data;
  data.videoInfo = DecodeVideoStreamInfo(head.data() + kHeaderSize);
  data.audioInfo = DecodeAudioStreamInfo(head.data() + kHeaderSize + VideoStreamInfoLayout::kSize);
  data.dataOffset = static_cast<int32_t>(kDataStart);
  const int32_t cursorFlag = layout::GetI32(head.data() + kHeaderSize, kCursorFlag);
  const int32_t cursorImageFlag = layout::GetI32(head.data() + kHeaderSize, kCursorImageFlag);

  // The frame offset table: never more entries than the file holds from the table on.
  const int64_t tablePos = base + kDataStart + data.videoInfo.frameTableOffset;
  auto table = std::make_shared<std::vector<int32_t>>();
  if (data.videoInfo.frameCount > 0 && file.Holds(tablePos, 0)) {
    const int64_t count = std::min<int64_t>(data.videoInfo.frameCount, (file.Size() - tablePos) / 4);
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
    if (file.ReadAt(tablePos, bytes.data(), count * 4)) {
      table->resize(static_cast<size_t>(count));
      for (int64_t i = 0; i < count; ++i) (*table)[static_cast<size_t>(i)] = layout::GetI32(bytes.data(), i * 4);
    }
  }
  data.frameOffsets = table;

  // The settings records behind the streams.
  int64_t pos = kDataStart + static_cast<int64_t>(data.videoInfo.dataSize) + data.audioInfo.dataSize +
                layout::GetI32(head.data(), kExtraVideoBytes) + layout::GetI32(head.data(), kExtraAudioBytes);
  bool readable = ReadSettingsRecord(services, &file, &pos, kWindowSettingsSize, kWindowPictureSize, folder,
                                     &data.windowSettings, &data.windowPicture);
  if (readable) {
    readable = ReadSettingsRecord(services, &file, &pos, kTextOverlaySize, kOverlayGraphicSize, folder,
                                  &data.textOverlay, &data.overlayGraphic);
  } else {
    data.textOverlay = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(kTextOverlaySize), 0);
  }
  auto block84 = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(kSettingsBlockSize), 0);
  if (readable) file.ReadAt(pos, block84->data(), kSettingsBlockSize);
  data.settingsBlock84 = block84;

  // The cursor track behind the frame offset table; a negative frame count leaves it nowhere.
  auto cursors = std::make_shared<RecordingCursorTrack>();
  const CString cursorTemp = folder + "/plcurst.dat";
  int64_t cursorPos = data.videoInfo.frameCount >= 0 ? tablePos + 4 * static_cast<int64_t>(data.videoInfo.frameCount) : -1;
  if (cursorFlag != 0 && file.Holds(cursorPos, 0)) {
    ReadImageList(services, &file, &cursorPos, cursorTemp, &cursors->imagesA);
    int32_t records = 0;
    if (file.ReadI32(cursorPos, &records)) {
      cursorPos += 4;
      std::vector<bool> hasImage;
      const int64_t fit = (file.Size() - cursorPos) / CursorRecordLayout::kSize;
      for (int64_t i = 0; i < std::min<int64_t>(records, fit); ++i) {
        uint8_t b[CursorRecordLayout::kSize];
        if (!file.ReadAt(cursorPos, b, CursorRecordLayout::kSize)) break;
        cursorPos += CursorRecordLayout::kSize;
        CursorRecord record;
        hasImage.push_back(DecodeCursorRecord(b, &record));
        cursors->records.push_back(std::move(record));
      }
      if (records > 0) {
        std::vector<BitmapHandleRef> images;
        ReadImageList(services, &file, &cursorPos, cursorTemp, &images);
        size_t next = 0;
        for (size_t i = 0; i < cursors->records.size() && next < images.size(); ++i) {
          if (hasImage[i]) cursors->records[i].cursorImage = images[next++];
        }
      }
    }
  }
  if (cursorImageFlag != 0 && file.Holds(cursorPos, 0)) {
    ReadImageList(services, &file, &cursorPos, cursorTemp, &cursors->imagesB);
  }
  data.cursorTrack = cursors;
  if (!folder.IsEmpty()) modelfile::RemoveFileIfPresent(cursorTemp);
  *out = std::move(data);
  return true;
}
