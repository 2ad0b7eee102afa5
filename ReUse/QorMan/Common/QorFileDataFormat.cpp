// The container's head, its streams, the frame offset table, image blocks and cursor sections,
// and the layout queries of the settings section.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "ReUse/AES/AesManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/Guid.h"
#include "ReUse/QorMan/Common/QorLayout.h"
#include "ReUse/WorkFolder.h"

int g_recordingBaseOffset = 0;

namespace {

constexpr int64_t kCopyChunk = 20971520;  // 20 MB

// Guards g_headerKey, which is to be reached only through the two functions that take this lock.
std::mutex g_keyMutex;
CString g_headerKey;

// An OVERLAPPED that places a read or write at offset.
OVERLAPPED At(int64_t offset) {
  OVERLAPPED o{};
  // The position is split into two 32-bit halves: 0x100000010 becomes Offset 0x10 and OffsetHigh
  // 1.
  o.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return o;
}

}  // namespace

// ---- Files ----

QorFile QorCreateFile(const CString& path) {
  if (path.IsEmpty()) return QorFile();
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed open becomes null, so the helpers here need only one test for a missing file.
  return QorFile(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

int64_t QorFileSize(HANDLE file) {
  LARGE_INTEGER size;
  // 0 stands for an empty file, a null handle and a failed query alike.
  return file && GetFileSizeEx(file, &size) ? size.QuadPart : 0;
}

int64_t QorPathSize(const CString& path) { return QorFileSize(QorOpenRead(path)); }

int64_t QorReadAt(HANDLE file, int64_t offset, void* buffer, int64_t size) {
  if (!file || offset < 0 || size <= 0 || !buffer) return 0;
  int64_t done = 0;
  while (done < size) {
    // ReadFile counts in 32 bits, so a large request goes out in pieces of at most 1 GB.
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(size - done, 0x40000000));
    OVERLAPPED o = At(offset + done);
    DWORD got = 0;
    // The end of the file and an error both end the loop. The caller sees them as a count below
    // size and has to compare.
    if (!ReadFile(file, static_cast<BYTE*>(buffer) + done, want, &got, &o) || got == 0) break;
    done += got;
  }
  return done;
}

bool QorWriteAt(HANDLE file, int64_t offset, const void* buffer, int64_t size) {
  if (!file || size < 0 || (size > 0 && !buffer)) return false;
  // A negative offset means the end of the file. It is resolved once before the loop, as the file
  // grows with each piece written.
  if (offset < 0) offset = QorFileSize(file);
  int64_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(size - done, 0x40000000));
    OVERLAPPED o = At(offset + done);
    DWORD wrote = 0;
    // A short write is a failure, but the pieces written before it stay in the file.
    if (!WriteFile(file, static_cast<const BYTE*>(buffer) + done, want, &wrote, &o) || wrote != want) return false;
    done += wrote;
  }
  return true;
}

bool QorSetFileSize(HANDLE file, int64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = size;
  // SetEndOfFile cuts or extends at the file pointer, so the pointer has to be moved first.
  return file && size >= 0 && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

std::vector<BYTE> QorReadRange(HANDLE file, int64_t offset, int64_t size) {
  std::vector<BYTE> out;
  const int64_t length = QorFileSize(file);
  if (offset >= 0 && size > 0 && offset < length) {
    // Bounded by what the file holds, so a damaged size cannot ask for more memory than that:
    // offset 90 and size 50 in a file of 100 bytes give 10. The second resize trims to what was
    // really read.
    out.resize(static_cast<size_t>(std::min(size, length - offset)));
    out.resize(static_cast<size_t>(QorReadAt(file, offset, out.data(), static_cast<int64_t>(out.size()))));
  }
  return out;
}

int64_t QorCopyRange(HANDLE dest, int64_t destOffset, HANDLE source, int64_t sourceOffset, int64_t length) {
  // -1 is a bad argument or a failed write. A source that ends early gives a smaller count
  // instead, so callers compare the result with the length they wanted.
  if (!dest || !source || sourceOffset < 0) return -1;
  if (destOffset < 0) destOffset = QorFileSize(dest);
  const int64_t rest = std::max<int64_t>(0, QorFileSize(source) - sourceOffset);
  // A negative length copies everything from sourceOffset to the end of the source.
  length = length < 0 ? rest : std::min(length, rest);
  // Small copies get a buffer of their own size, large ones share a single chunk of kCopyChunk.
  std::vector<BYTE> chunk(static_cast<size_t>(std::clamp<int64_t>(length, 0, kCopyChunk)));
  int64_t copied = 0;
  while (copied < length) {
    const int64_t want = std::min<int64_t>(kCopyChunk, length - copied);
    const int64_t got = QorReadAt(source, sourceOffset + copied, chunk.data(), want);
    if (got <= 0) break;
    if (!QorWriteAt(dest, destOffset + copied, chunk.data(), got)) return -1;
    copied += got;
    if (got < want) break;
  }
  return copied;
}

bool QorAppendToFile(const CString& path, const void* buffer, int64_t size) {
  if (size < 0 || size > INT_MAX || (size > 0 && !buffer)) return false;
  // Gives an empty write a pointer that is not null.
  static const BYTE kNothing = 0;
  DWORD written = 0;
  return CFileManager::WriteFileAt(path, size > 0 ? buffer : &kNothing, -1, static_cast<int>(size), &written) >= 0 &&
         static_cast<int64_t>(written) == size;
}

bool QorRewriteFile(const CString& path, const std::function<bool(HANDLE source, HANDLE dest)>& build) {
  QorFile source = QorOpenRead(path);
  if (!source) return false;
  // The new file stands beside the old one, so the final move stays within one folder and needs no
  // second copy.
  const CString temp = path + ".saving";
  QorFile dest = QorCreateFile(temp);
  if (!dest) return false;
  bool ok = build(source, dest);
  // Both files have to be closed before the move, since Windows does not replace a file that is
  // held open this way.
  dest.reset();
  source.reset();
  // The recording is untouched until this move. If build or the move fails, the old file stays and
  // the partly written one is deleted.
  ok = ok && MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
  if (!ok) QorDeleteFile(temp);
  return ok;
}

CString QorProgramTempFolder() { return CWorkFolder::Current(); }

// ---- The head ----

void SetRecordingHeaderKey(const CString& key) {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  g_headerKey = key;
}

CString GetRecordingHeaderKey() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  // The returned copy is made before the lock is released, so a change of key on another thread
  // cannot disturb it.
  return g_headerKey;
}

QorHead QorLoadHead(const CString& path, int64_t position, const CString& key, bool allowEnciphered) {
  QorHead head;
  head.position = position;
  const QorFile f = QorOpenRead(path);
  if (!f) return head;
  head.fileLength = QorFileSize(f);
  BYTE area[4 + kQorHeadAreaBytes] = {};
  const int64_t got = QorReadAt(f, position, area, sizeof(area));
  // The records end 1996 bytes behind the flag; the 56 bytes after them may be missing.
  if (got < kQorDataStart) return head;
  // A negative flag marks a plain head, while 0 or more marks an enciphered one. Without
  // allowEnciphered the flag is not looked at and the bytes are read as plain records.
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
  // For a plain head the pointer is still null, which delete[] accepts.
  delete[] deciphered;
  // Set last, so each early return above leaves ok false; callers have to test it before using the
  // records.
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
  // The row length is derived and not stored: 6220800 bytes over 1080 rows give 5760, exactly 3 *
  // 1920 for a width of 1920.
  const int64_t rowBytes = video.imageBytes / video.height;
  // A row needs at least three bytes per pixel and may be longer through padding. The 3LL keeps
  // the product from overflowing for a damaged width.
  if (rowBytes < 3LL * video.width) return false;
  // Multiplied back so that a remainder is dropped: 100 bytes over 3 rows give rows of 33 and a
  // picture of 99.
  const int64_t bytes = rowBytes * video.height;
  if (bytes > QorMaxPictureBytes(fileLength)) return false;
  *stride = static_cast<int>(rowBytes);
  *pictureBytes = bytes;
  return true;
}

int ReadRecordingInfo(CString path, RecordingHeader* header, CArray<AudioStreamInfo>* audios,
                      CArray<VideoStreamInfo>* videos) {
  const QorHead head = QorLoadHead(path, QorBaseOffset(), GetRecordingHeaderKey(), true);
  // An enciphered head is refused even when the key has opened it.
  if (!head.ok || head.enciphered) return 0;
  if (header) *header = head.header;

  VideoStreamInfo video0 = head.video;
  // The copies handed out carry the position of their data in the file in place of the stored
  // value.
  video0.dataOffset = QorToInt(head.DataStart());
  AudioStreamInfo audio0 = head.audio;
  audio0.dataOffset = QorToInt(head.AudioDataStart());

  QorFile f = QorOpenRead(path);
  if (!f) return 0;
  int64_t p = head.AudioDataStart() + head.AudioSize();
  for (int32_t i = 0; i < head.header.videoStreamCount; ++i) {
    if (i == 0) {
      if (videos) videos->Add(video0);
      continue;
    }
    VideoStreamInfo v;
    // A damaged record ends the list early and the result is still 1, so callers should go by the
    // array sizes and not by the header's counts.
    if (!head.InFile(p, sizeof(v)) || QorReadRecordAt(f, p, &v) != static_cast<int64_t>(sizeof(v))) break;
    v.dataOffset = QorToInt(p + static_cast<int64_t>(sizeof(v)));
    if (videos) videos->Add(v);
    p += static_cast<int64_t>(sizeof(v)) + std::max<int32_t>(v.dataSize, 0);
  }
  // Set afresh from the header's total and not from where the video walk stopped, so a broken
  // video record does not shift the audio streams.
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
  return 1;
}

int GetRecordingInfo(CString path, RecordingHeader* header, CArray<AudioStreamInfo>* audios,
                     CArray<VideoStreamInfo>* videos) {
  return ReadRecordingInfo(path, header, audios, videos);
}

std::vector<int32_t> ReadFrameTable(const CString& path, const VideoStreamInfo& video, int64_t dataStart) {
  std::vector<int32_t> table;
  QorFile f = QorOpenRead(path);
  if (!f) return table;
  const int64_t count = std::max<int32_t>(video.frameCount, 0);
  const int64_t at = dataStart + video.frameTableOffset;
  // Checked before the buffer is made, so a damaged frame count cannot ask for a huge one. At four
  // bytes an entry, 250 frames need 1000 bytes inside the file.
  if (video.frameTableOffset >= 0 && at + 4 * count <= QorFileSize(f)) {
    std::vector<BYTE> raw(static_cast<size_t>(4 * count));
    if (QorReadAt(f, at, raw.data(), static_cast<int64_t>(raw.size())) == static_cast<int64_t>(raw.size())) {
      table.resize(static_cast<size_t>(count));
      for (size_t i = 0; i < table.size(); ++i) table[i] = ReadLE32(raw.data() + 4 * i);
    }
  }
  // The table is complete or empty; a partial read is not handed out.
  return table;
}

int ReadFrameIndex(CString path, int32_t* table, int capacity) {
  const int64_t base = QorBaseOffset();
  const QorHead head = QorLoadHead(path, base, CString(), false);
  // The capacity is compared before reading, and the caller's table is written only after the
  // entry count has matched too.
  if (!head.ok || !table || head.video.frameCount > capacity) return 0;
  const std::vector<int32_t> entries = ReadFrameTable(path, head.video, head.DataStart());
  if (static_cast<int64_t>(entries.size()) != head.FrameCount()) return 0;
  std::copy(entries.begin(), entries.end(), table);
  return 1;
}

int ReadRecordingBlock(CString path, int offset, int hasTail16, int hasTail1, BYTE* buffer, int* size, BYTE tail16[16],
                       BYTE* tail1) {
  // Clears the full block size whatever the block holds, so the caller's buffer has to be at least
  // kQorBlockBufferBytes long.
  if (buffer) std::memset(buffer, 0, kQorBlockBufferBytes);
  if (size) *size = 0;
  QorFile f = QorOpenRead(path);
  if (!f) return 0;
  int result = 0;
  int32_t n = 0;
  if (QorReadInt(f, offset, &n)) {
    // Reported before the length is checked, so a rejected block still shows its stored length.
    // Result 1 needs the data and its tails to have been read.
    if (size) *size = n;
    // The data starts behind its four-byte length. 4LL makes the sum 64 bits wide, so an offset
    // near INT_MAX does not overflow.
    if (n >= 0 && n <= kQorBlockBufferBytes && buffer && QorReadAt(f, offset + 4LL, buffer, n) == n)
      result = QorReadBlockTails(f, offset + 4LL + n, hasTail16, hasTail1, tail16, tail1) ? 1 : 0;
  }
  return result;
}

int ReadCursorImageList(CString path, CString tempPath, int* offset, CArray<QorImage>* images) {
  (void)tempPath;  // images are kept as their PNG bytes; no file is needed to hold them
  if (!offset) return 0;
  QorFile f = QorOpenRead(path);
  if (!f) return 0;
  const int64_t length = QorFileSize(f);
  int32_t count = 0;
  if (!QorReadInt(f, *offset, &count)) return 0;
  *offset += 4;
  // The offset has already passed the count here, so a caller can read on behind an empty list
  // although the result is 0.
  if (count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t size = 0;
    if (!QorReadInt(f, *offset, &size)) break;
    *offset += 4;
    if (size < 0 || *offset + static_cast<int64_t>(size) > length) break;  // damaged: not inside the file
    QorImage image(static_cast<size_t>(size));
    if (QorReadAt(f, *offset, image.data(), size) != size) break;
    *offset += size;
    // With a null array the images are still read, which moves *offset behind the list: one image
    // of 500 bytes at 1000 leaves it at 4 + 4 + 500 further, 1508. Empty images are skipped, so an
    // index here can be lower than in the file.
    if (images && !image.empty()) images->Add(std::move(image));
  }
  return 1;
}

namespace {

// A cursor image as the bytes of a PNG file: the picture file is written into the temporary folder
// (the folder of the recording when none is given) and converted there. Bytes that are no picture
// the converter can read are kept as they are.
QorImage CursorImageAsPng(const QorImage& image, const CString& tempFolder, const CString& recordingPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path folder = tempFolder.IsEmpty() ? fs::path(static_cast<const char*>(recordingPath)).parent_path()
                                         : fs::path(static_cast<const char*>(tempFolder));
  if (image.empty() || folder.empty() || !fs::is_directory(folder, ec)) return image;
  // Names of this call's own, so that recordings written at once never share a file.
  const std::string unique = CGuid::NewGuidText();
  const fs::path picture = folder / ("TempCur-" + unique + ".dat");
  const fs::path png = folder / ("TempCur2-" + unique + ".dat");
  QorImage converted;
  {
    // The inner block closes the stream, so the bytes are written out before the converter opens
    // the file.
    std::ofstream out(picture, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  CGdiplusDrawing::ConvertImageFile(picture.string().c_str(), png.string().c_str(), "image/png", 0, 0);
  {
    // This block closes the converted file before it is removed. If the converter made none,
    // converted stays empty and the original bytes are returned.
    std::ifstream in(png, std::ios::binary);
    if (in) converted.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // With an error code remove does not throw, so a file that is not there does no harm.
  fs::remove(picture, ec);
  fs::remove(png, ec);
  return converted.empty() ? image : converted;
}

}  // namespace

int WriteCursorImageList(CString path, CString tempFolder, const CArray<QorImage>* images) {
  QorFile f = QorOpenWrite(path);
  if (!f) return 0;
  const int32_t count = images ? static_cast<int32_t>(images->GetSize()) : 0;
  // The offset -1 appends each piece: the count, then a size and the bytes for each image, which
  // is the order ReadCursorImageList expects.
  bool ok = QorWriteInt(f, -1, count);
  for (int32_t i = 0; ok && i < count; ++i) {
    const QorImage image = CursorImageAsPng(images->GetAt(i), tempFolder, path);
    // The size is that of the converted image, which can differ from the one passed in.
    ok = QorWriteInt(f, -1, static_cast<int32_t>(image.size())) &&
         QorWriteAt(f, -1, image.data(), static_cast<int64_t>(image.size()));
  }
  return ok ? 1 : 0;
}

int LoadCursorTrack(CString path, CString tempPath, CArray<QorImage>* imagesA, CArray<QorImage>* imagesB,
                    CArray<RecordingCursor>* records) {
  const QorHead head = QorLoadHead(path, QorBaseOffset(), CString(), false);
  if (!head.ok) return 1;
  int p = QorToInt(head.CursorStart());
  if (head.video.cursorFlag != 0) {
    // p runs through the whole section and each reader leaves it where the next begins: first
    // image list, record count, records, the records' own images, second image list. Skipping a
    // part would misplace all that follows.
    ReadCursorImageList(path, tempPath, &p, imagesA);
    QorFile f = QorOpenRead(path);
    int32_t count = 0;
    if (f && QorReadInt(f, p, &count)) {
      p += 4;
      CArray<RecordingCursor> loaded;
      for (int32_t i = 0; i < count; ++i) {
        RecordingCursor c;
        // A short read ends the loop, and the records loaded so far are kept.
        if (QorReadRecordAt(f, p, &c.record) != static_cast<int64_t>(sizeof(c.record))) break;
        p += static_cast<int>(sizeof(c.record));
        loaded.Add(c);
      }
      // The images belonging to the records are looked for only when there are records.
      if (count > 0) {
        CArray<QorImage> own;
        ReadCursorImageList(path, tempPath, &p, &own);
        INT_PTR next = 0;
        for (auto& c : loaded) {
          // Images are dealt out in order and not by number; any value but 0 takes the next one.
          // With the values 0, 5, 0, 7 and two images, the second record gets the first image and
          // the fourth gets the second.
          if (c.record.image != 0 && next < own.GetSize()) c.image = own[next++];
        }
      }
      if (records) records->Append(loaded);
    }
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
  // Only an enciphered head that the key could open yields text; a plain one gives the empty text.
  if (!head.ok || !head.enciphered) return CString();
  BYTE raw[sizeof(RecordingHeader)];
  QorWriteRecord(head.header, raw);
  // The header is laid out as bytes again, and the text is read from its second byte on.
  const char* text = reinterpret_cast<const char*>(raw + 1);
  // The search for the terminator stops at the end of the record, so text that fills it completely
  // is still bounded.
  return CString(text, static_cast<int>(strnlen(text, sizeof(raw) - 1)));
}
