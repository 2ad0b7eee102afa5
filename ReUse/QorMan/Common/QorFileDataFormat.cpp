// The container's head, its streams, the frame offset table, image blocks and cursor sections,
// and the layout queries of the settings section.
#include <cstring>
#include <mutex>

#include "ReUse/AES/AesManager.h"
#include "ReUse/QorMan/Common/QorLayout.h"

int g_recordingBaseOffset = 0;

namespace {

std::mutex g_keyMutex;
CString g_headerKey;

}  // namespace

void SetRecordingHeaderKey(const CString& key) {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  g_headerKey = key;
}

CString GetRecordingHeaderKey() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  return g_headerKey;
}

QorHead QorLoadHead(const CString& path, int64_t position, const CString& key, bool allowEnciphered) {
  QorHead head;
  head.position = position;
  CQorFile* f = CQorFile::OpenRead(path);
  if (!f) return head;
  head.fileLength = f->Length();
  BYTE area[4 + kQorHeadAreaBytes] = {};
  const int64_t got = f->ReadAt(position, area, sizeof(area));
  delete f;
  // The records end 1996 bytes behind the flag; the 56 bytes after them may be missing.
  if (got < kQorDataStart) return head;
  const int32_t flag = ReadLE32(area);
  const BYTE* plain = area + 4;
  BYTE* deciphered = nullptr;
  if (flag >= 0 && allowEnciphered) {
    if (!CAesManager::DecryptBuffer(key, area + 4, kQorHeadAreaBytes, &deciphered) || !deciphered) return head;
    plain = deciphered;
    head.enciphered = true;
  }
  QorReadRecord(plain, &head.header);
  QorReadRecord(plain + sizeof(RecordingHeader), &head.video);
  QorReadRecord(plain + sizeof(RecordingHeader) + sizeof(VideoStreamInfo), &head.audio);
  delete[] deciphered;
  head.ok = true;
  return head;
}

int ReadRecordingHead(const CString& path, int64_t position, const CString& key, RecordingHeader* header,
                      VideoStreamInfo* video, AudioStreamInfo* audio, bool* enciphered) {
  const QorHead head = QorLoadHead(path, position, key, true);
  if (header) *header = head.header;
  if (video) *video = head.video;
  if (audio) *audio = head.audio;
  if (enciphered) *enciphered = head.enciphered;
  return head.ok ? 1 : 0;
}

bool QorPictureGeometry(const VideoStreamInfo& video, int64_t fileLength, int* stride, int64_t* pictureBytes) {
  if (video.width <= 0 || video.height <= 0 || video.imageBytes <= 0) return false;
  const int64_t rowBytes = video.imageBytes / video.height;
  if (rowBytes < 3LL * video.width) return false;
  const int64_t bytes = rowBytes * video.height;
  if (bytes > QorMaxPictureBytes(fileLength)) return false;
  *stride = static_cast<int>(rowBytes);
  *pictureBytes = bytes;
  return true;
}

int ReadRecordingInfo(CString path, RecordingHeader* header, CArray<AudioStreamInfo>* audios,
                      CArray<VideoStreamInfo>* videos) {
  const QorHead head = QorLoadHead(path, QorBaseOffset(), GetRecordingHeaderKey(), true);
  if (!head.ok || head.enciphered) return 0;
  if (header) *header = head.header;

  VideoStreamInfo video0 = head.video;
  video0.dataOffset = QorToInt(head.DataStart());
  AudioStreamInfo audio0 = head.audio;
  audio0.dataOffset = QorToInt(head.AudioDataStart());

  CQorFile* f = CQorFile::OpenRead(path);
  if (!f) return 0;
  int64_t p = head.AudioDataStart() + head.AudioSize();
  for (int32_t i = 0; i < head.header.videoStreamCount; ++i) {
    if (i == 0) {
      if (videos) videos->Add(video0);
      continue;
    }
    VideoStreamInfo v;
    if (!head.InFile(p, sizeof(v)) || QorReadRecordAt(f, p, &v) != static_cast<int64_t>(sizeof(v))) break;
    v.dataOffset = QorToInt(p + static_cast<int64_t>(sizeof(v)));
    if (videos) videos->Add(v);
    p += static_cast<int64_t>(sizeof(v)) + std::max<int32_t>(v.dataSize, 0);
  }
  p = head.AudioDataStart() + head.AudioSize() + head.FurtherVideo();
  for (int32_t j = 0; j < head.header.audioStreamCount; ++j) {
    if (j == 0) {
      if (audios) audios->Add(audio0);
      continue;
    }
    AudioStreamInfo a;
    if (!head.InFile(p, sizeof(a)) || QorReadRecordAt(f, p, &a) != static_cast<int64_t>(sizeof(a))) break;
    a.dataOffset = QorToInt(p + static_cast<int64_t>(sizeof(a)));
    if (audios) audios->Add(a);
    p += static_cast<int64_t>(sizeof(a)) + std::max<int32_t>(a.dataSize, 0);
  }
  delete f;
  return 1;
}

int GetRecordingInfo(CString path, RecordingHeader* header, CArray<AudioStreamInfo>* audios,
                     CArray<VideoStreamInfo>* videos) {
  return ReadRecordingInfo(path, header, audios, videos);
}

std::vector<int32_t> ReadFrameTable(const CString& path, const VideoStreamInfo& video, int64_t dataStart) {
  std::vector<int32_t> table;
  CQorFile* f = CQorFile::OpenRead(path);
  if (!f) return table;
  const int64_t count = std::max<int32_t>(video.frameCount, 0);
  const int64_t at = dataStart + video.frameTableOffset;
  if (video.frameTableOffset >= 0 && at + 4 * count <= f->Length()) {
    std::vector<BYTE> raw(static_cast<size_t>(4 * count));
    if (f->ReadAt(at, raw.data(), static_cast<int64_t>(raw.size())) == static_cast<int64_t>(raw.size())) {
      table.resize(static_cast<size_t>(count));
      for (size_t i = 0; i < table.size(); ++i) table[i] = ReadLE32(raw.data() + 4 * i);
    }
  }
  delete f;
  return table;
}

int ReadFrameIndex(CString path, int32_t* table, int capacity) {
  const int64_t base = QorBaseOffset();
  const QorHead head = QorLoadHead(path, base, CString(), false);
  if (!head.ok || !table || head.video.frameCount > capacity) return 0;
  const std::vector<int32_t> entries = ReadFrameTable(path, head.video, head.DataStart());
  if (static_cast<int64_t>(entries.size()) != head.FrameCount()) return 0;
  std::copy(entries.begin(), entries.end(), table);
  return 1;
}

int ReadRecordingBlock(CString path, int offset, int hasTail16, int hasTail1, BYTE* buffer, int* size,
                       BYTE tail16[16], BYTE* tail1) {
  if (buffer) std::memset(buffer, 0, kQorBlockBufferBytes);
  if (size) *size = 0;
  CQorFile* f = CQorFile::OpenRead(path);
  if (!f) return 0;
  int result = 0;
  int32_t n = 0;
  if (QorReadInt(f, offset, &n)) {
    if (size) *size = n;
    if (n >= 0 && n <= kQorBlockBufferBytes && buffer && f->ReadAt(offset + 4LL, buffer, n) == n)
      result = QorReadBlockTails(f, offset + 4LL + n, hasTail16, hasTail1, tail16, tail1) ? 1 : 0;
  }
  delete f;
  return result;
}

int ReadCursorImageList(CString path, CString tempPath, int* offset, CArray<QorImage>* images) {
  (void)tempPath;  // images are kept as their PNG bytes; no file is needed to hold them
  if (!offset) return 0;
  CQorFile* f = CQorFile::OpenRead(path);
  if (!f) return 0;
  const int64_t length = f->Length();
  int32_t count = 0;
  if (!QorReadInt(f, *offset, &count)) {
    delete f;
    return 0;
  }
  *offset += 4;
  if (count <= 0) {
    delete f;
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t size = 0;
    if (!QorReadInt(f, *offset, &size)) break;
    *offset += 4;
    if (size < 0 || *offset + static_cast<int64_t>(size) > length) break;  // damaged: not inside the file
    QorImage image(static_cast<size_t>(size));
    if (f->ReadAt(*offset, image.data(), size) != size) break;
    *offset += size;
    if (images && !image.empty()) images->Add(std::move(image));
  }
  delete f;
  return 1;
}

int WriteCursorImageList(CString path, CString tempFolder, const CArray<QorImage>* images) {
  (void)tempFolder;
  CQorFile* f = CQorFile::OpenWrite(path);
  if (!f) return 0;
  const int32_t count = images ? static_cast<int32_t>(images->GetSize()) : 0;
  bool ok = QorWriteInt(f, -1, count);
  for (int32_t i = 0; ok && i < count; ++i) {
    const QorImage& image = images->GetAt(i);
    ok = QorWriteInt(f, -1, static_cast<int32_t>(image.size())) &&
         f->WriteAt(-1, image.data(), static_cast<int64_t>(image.size()));
  }
  delete f;
  return ok ? 1 : 0;
}

int LoadCursorTrack(CString path, CString tempPath, CArray<QorImage>* imagesA, CArray<QorImage>* imagesB,
                    CArray<RecordingCursor>* records) {
  const QorHead head = QorLoadHead(path, QorBaseOffset(), CString(), false);
  if (!head.ok) return 1;
  int p = QorToInt(head.CursorStart());
  if (head.video.cursorFlag != 0) {
    ReadCursorImageList(path, tempPath, &p, imagesA);
    CQorFile* f = CQorFile::OpenRead(path);
    int32_t count = 0;
    if (f && QorReadInt(f, p, &count)) {
      p += 4;
      CArray<RecordingCursor> loaded;
      for (int32_t i = 0; i < count; ++i) {
        RecordingCursor c;
        if (QorReadRecordAt(f, p, &c.record) != static_cast<int64_t>(sizeof(c.record))) break;
        p += static_cast<int>(sizeof(c.record));
        loaded.Add(c);
      }
      if (count > 0) {
        CArray<QorImage> own;
        ReadCursorImageList(path, tempPath, &p, &own);
        INT_PTR next = 0;
        for (auto& c : loaded) {
          if (c.record.image != 0 && next < own.GetSize()) c.image = own[next++];
        }
      }
      if (records) records->Append(loaded);
    }
    delete f;
  }
  if (head.video.cursorImageFlag != 0) ReadCursorImageList(path, tempPath, &p, imagesB);
  return 1;
}

int GetRecordingTailOffset(CString path, CString key) {
  const QorHead head = QorLoadHead(path, QorBaseOffset(), key, true);
  return QorToInt(head.SettingsOffset());
}

CString ReadRecordingHeaderText(CString key, CString path) {
  const QorHead head = QorLoadHead(path, 0, key, true);
  if (!head.ok || !head.enciphered) return CString();
  BYTE raw[sizeof(RecordingHeader)];
  QorWriteRecord(head.header, raw);
  const char* text = reinterpret_cast<const char*>(raw + 1);
  return CString(text, static_cast<int>(strnlen(text, sizeof(raw) - 1)));
}
