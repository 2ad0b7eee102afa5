// AVI files: the RIFF reader and writer behind AVIFileOpen, the stored streams and their reads
// and writes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/vfw/AviObjects.h"

namespace {

// Reads and writes AVI files around one chunk table per stream, where a chunk records its data
// offset, size, flags, first sample and sample count. Opening for reading scans the file once to
// fill those tables; later reads map a sample number to a chunk and fetch its bytes from the open
// store. Opening for writing appends chunks to a temporary file beside the target, past a reserved
// header area, and the index, the headers and the rename wait until the last reference goes. The
// file object owns its streams, and a stream in use holds one reference on its file, so the two
// handles can be released in either order.
constexpr uint32_t FourCC(const char* s) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

// Space kept in front of the data for the header list (padded with a JUNK chunk).
constexpr uint64_t kHeaderSpace = 16384;
// This is offset 16396, after the 12-byte RIFF header and the reserved room. Chunks then start at
// 16408, which must equal the length of the head block that Finish writes last, or that block
// would overwrite the first chunk.
constexpr uint64_t kMoviList = 12 + kHeaderSpace;  // "LIST" of the data
constexpr uint64_t kFirstChunk = kMoviList + 12;
constexpr uint64_t kMaxFileSize = 0x7FF00000u;  // AVI 1.0 sizes are 32-bit
// Limits the streams created through AVIFileCreateStreamA; the parser has its own limit of 100,
// set by the two-digit chunk ids.
constexpr size_t kMaxStreams = 8;
constexpr LONG kMaxFormat = 4096;
// Must match the bytes PutStreamHeader emits: three 32-bit fields, two 16-bit, eight 32-bit and
// four 16-bit, so 12 + 4 + 32 + 8 = 56.
constexpr size_t kStreamHeaderSize = 56;
constexpr uint32_t kMaxSampleSize = 65536;
constexpr size_t kMainHeaderSize = 56;

std::atomic<int> g_initCount{0};

// Fields go out lowest byte first, the order RIFF uses, whatever the byte order of the host.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The length and buffer size are passed in because Finish takes them from the chunk tables and not
// from the caller's info. Field order must stay in step with ReadStreamHeader, which uses fixed
// offsets.
void PutStreamHeader(std::vector<uint8_t>& out, const AVISTREAMINFOA& si, int64_t length, uint32_t bufferSize) {
  Put32(out, si.fccType);
  Put32(out, si.fccHandler);
  Put32(out, si.dwFlags);
  Put16(out, si.wPriority);
  Put16(out, si.wLanguage);
  Put32(out, si.dwInitialFrames);
  Put32(out, si.dwScale);
  Put32(out, si.dwRate);
  Put32(out, si.dwStart);
  Put32(out, uint32_t(length));
  Put32(out, bufferSize);
  Put32(out, si.dwQuality);
  Put32(out, si.dwSampleSize);
  Put16(out, uint16_t(si.rcFrame.left));
  Put16(out, uint16_t(si.rcFrame.top));
  Put16(out, uint16_t(si.rcFrame.right));
  Put16(out, uint16_t(si.rcFrame.bottom));
}

void ReadStreamHeader(const uint8_t* p, size_t size, AVISTREAMINFOA* si) {
  // A header shorter than 56 bytes leaves its missing fields zero, and a longer one is cut, so the
  // fixed offsets below stay inside the array.
  uint8_t h[kStreamHeaderSize] = {0};
  std::memcpy(h, p, std::min(size, sizeof(h)));
  si->fccType = Get32(h);
  si->fccHandler = Get32(h + 4);
  si->dwFlags = Get32(h + 8);
  si->wPriority = Get16(h + 12);
  si->wLanguage = Get16(h + 14);
  si->dwInitialFrames = Get32(h + 16);
  si->dwScale = Get32(h + 20);
  si->dwRate = Get32(h + 24);
  si->dwStart = Get32(h + 28);
  si->dwLength = Get32(h + 32);
  si->dwSuggestedBufferSize = Get32(h + 36);
  si->dwQuality = Get32(h + 40);
  si->dwSampleSize = Get32(h + 44);
  // The frame edges are signed 16-bit values on disk; without the cast an edge of -1 would come
  // back as 65535.
  si->rcFrame.left = int16_t(Get16(h + 48));
  si->rcFrame.top = int16_t(Get16(h + 50));
  si->rcFrame.right = int16_t(Get16(h + 52));
  si->rcFrame.bottom = int16_t(Get16(h + 54));
}

bool IsVideo(const AviFileStream& s) { return s.info.fccType == streamtypeVIDEO; }

}  // namespace

// Builds the id from two decimal digits and a type suffix, so audio stream 1 gives "01wb". The
// modulo keeps the number to two digits, which is what addChunk decodes when the file is read
// back.
uint32_t AviChunkId(int number, DWORD fccType) {
  char id[16];
  const char* kind = fccType == streamtypeVIDEO ? "dc" : fccType == streamtypeAUDIO ? "wb" : "tx";
  std::snprintf(id, sizeof(id), "%02d%s", number % 100, kind);
  return FourCC(id);
}

// ---- The file object ----

AviFileObject::~AviFileObject() {
  // The finished file is produced here, when the last reference is released. A failed copy in
  // AVIFileOpenA sets the failed flag, so a half-filled file never replaces the target.
  if (writable && !failed) Finish();
  if (store) std::fclose(store);
  // Finish clears storePath after a successful rename; if the path is still set, the temporary
  // file was not delivered and is removed.
  if (writable && !storePath.empty()) unlink(storePath.c_str());  // nothing left when Finish renamed it
}

// Seeks on each call because all streams share one file position. A short read counts as failure,
// so callers never see a partly filled buffer reported as success.
bool AviFileObject::ReadAt(uint64_t offset, void* buffer, size_t size) {
  if (!store) return false;
  if (fseeko(store, off_t(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, size, store) == size;
}

// Writes the chunk header, the data and a pad byte for odd sizes, then fills in just the chunk's
// offset and size; the flags, first sample and count are the caller's job. The stream must already
// be in the streams list, since its type decides the id.
bool AviFileObject::AppendChunk(int stream, const void* data, uint32_t size, AviChunk* chunk) {
  if (!store || failed) return false;
  uint64_t padded = size + (size & 1u);
  // Tests against the padded size before touching the file. The index is not counted here, so
  // Finish checks the total again.
  if (writeEnd + 8 + padded > kMaxFileSize) return false;
  uint8_t header[8];
  uint32_t id = AviChunkId(stream, streams[size_t(stream)]->info.fccType);
  std::memcpy(header, &id, 4);
  for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t(size >> (8 * i));
  // ReadAt may have moved the position, and C stdio also requires a seek between reading and
  // writing on the same stream.
  if (fseeko(store, off_t(writeEnd), SEEK_SET) != 0) return false;
  if (std::fwrite(header, 1, 8, store) != 8) return false;
  if (size && std::fwrite(data, 1, size, store) != size) return false;
  if (size & 1u) {
    uint8_t pad = 0;
    if (std::fwrite(&pad, 1, 1, store) != 1) return false;
  }
  // The offset points at the data, past the 8-byte header. writeEnd moves only after all writes
  // succeeded, so a later append overwrites a partial chunk. For 5 bytes the chunk records size 5
  // while writeEnd advances by 14.
  chunk->offset = writeEnd + 8;
  chunk->size = size;
  writeEnd += 8 + padded;
  return true;
}

// Builds the index and headers in memory, writes them around the data already stored, then renames
// the temporary file onto the target. Returns false with the target untouched if a limit or a
// write fails. The store is closed once writing was tried, so a second call returns false at once.
bool AviFileObject::Finish() {
  if (!store) return false;
  // The index, in file order.
  struct Entry {
    uint64_t offset;
    uint32_t id, flags, size;
  };
  std::vector<Entry> entries;
  for (auto& s : streams)
    for (auto& c : s->chunks) entries.push_back({c.offset, AviChunkId(s->number, s->info.fccType), c.flags, c.size});
  // Chunks were collected stream by stream, but their data may be interleaved in the file, so
  // sorting by offset restores file order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  std::vector<uint8_t> tail;
  Put32(tail, FourCC("idx1"));
  Put32(tail, uint32_t(entries.size() * 16));
  for (auto& e : entries) {
    Put32(tail, e.id);
    Put32(tail, e.flags);
    // Index offsets count from the "movi" word to the chunk header. The first chunk has its data
    // at 16416 and the word lies at 16404, so its entry is 16416 - 8 - 16404 = 4.
    Put32(tail, uint32_t(e.offset - 8 - (kMoviList + 8)));
    Put32(tail, e.size);
  }
  uint64_t fileEnd = writeEnd + tail.size();
  if (fileEnd > kMaxFileSize) return false;

  // The header list.
  const AviFileStream* video = nullptr;
  uint32_t maxChunk = 0;
  double bytesPerSecond = 0;
  for (auto& s : streams) {
    if (!video && IsVideo(*s)) video = s.get();
    uint64_t total = 0;
    for (auto& c : s->chunks) {
      maxChunk = std::max(maxChunk, c.size);
      total += c.size;
    }
    // Adds each stream's average rate: bytes divided by its duration in seconds. With 50 samples,
    // scale 1 and rate 25 the duration is 2 seconds, so 100000 bytes add 50000. Empty streams and
    // zero rates are skipped to avoid dividing by zero.
    if (s->length > 0 && s->info.dwRate && s->info.dwScale)
      bytesPerSecond += double(total) / (double(s->length) * s->info.dwScale / s->info.dwRate);
  }
  std::vector<uint8_t> hdrl;
  Put32(hdrl, FourCC("LIST"));
  Put32(hdrl, 0);  // patched below
  Put32(hdrl, FourCC("hdrl"));
  Put32(hdrl, FourCC("avih"));
  Put32(hdrl, kMainHeaderSize);
  // Microseconds per frame of the first video stream: scale 1 and rate 25 give 40000. The 64-bit
  // product keeps a large scale from overflowing.
  uint32_t usPerFrame =
      video && video->info.dwRate ? uint32_t(uint64_t(video->info.dwScale) * 1000000 / video->info.dwRate) : 0;
  Put32(hdrl, usPerFrame);
  Put32(hdrl, uint32_t(bytesPerSecond));
  Put32(hdrl, 0);
  Put32(hdrl, AVIFILEINFO_HASINDEX | (streams.size() > 1 ? AVIFILEINFO_ISINTERLEAVED : 0));
  Put32(hdrl, video ? uint32_t(video->length) : 0);
  Put32(hdrl, 0);
  Put32(hdrl, uint32_t(streams.size()));
  Put32(hdrl, maxChunk);
  Put32(hdrl, video ? uint32_t(video->info.rcFrame.right - video->info.rcFrame.left) : 0);
  Put32(hdrl, video ? uint32_t(video->info.rcFrame.bottom - video->info.rcFrame.top) : 0);
  for (int i = 0; i < 4; ++i) Put32(hdrl, 0);
  for (auto& s : streams) {
    uint32_t streamMax = 0;
    for (auto& c : s->chunks) streamMax = std::max(streamMax, c.size);
    // The padded size counts toward the enclosing list, while the format chunk itself records the
    // unpadded size. A 40-byte format gives a list size of 4 + 8 + 56 + 8 + 40 = 116.
    size_t formatSize = s->format.size() + (s->format.size() & 1u);
    Put32(hdrl, FourCC("LIST"));
    Put32(hdrl, uint32_t(4 + 8 + kStreamHeaderSize + 8 + formatSize));
    Put32(hdrl, FourCC("strl"));
    Put32(hdrl, FourCC("strh"));
    Put32(hdrl, kStreamHeaderSize);
    PutStreamHeader(hdrl, s->info, s->length, std::max(streamMax, s->info.dwSuggestedBufferSize));
    Put32(hdrl, FourCC("strf"));
    Put32(hdrl, uint32_t(s->format.size()));
    hdrl.insert(hdrl.end(), s->format.begin(), s->format.end());
    if (s->format.size() & 1u) hdrl.push_back(0);
  }
  uint32_t hdrlSize = uint32_t(hdrl.size() - 8);
  std::memcpy(hdrl.data() + 4, &hdrlSize, 4);
  // The header list plus an 8-byte JUNK header must fit in the reserved room, since sample data
  // follows directly. One stream with a 40-byte format makes a 200-byte list, leaving 16384 - 200
  // - 8 = 16176 bytes of junk.
  if (hdrl.size() + 8 > kHeaderSpace) return false;
  uint32_t junk = uint32_t(kHeaderSpace - hdrl.size() - 8);
  Put32(hdrl, FourCC("JUNK"));
  Put32(hdrl, junk);
  hdrl.resize(kHeaderSpace, 0);

  std::vector<uint8_t> head;
  Put32(head, FourCC("RIFF"));
  Put32(head, uint32_t(fileEnd - 8));
  Put32(head, FourCC("AVI "));
  head.insert(head.end(), hdrl.begin(), hdrl.end());
  Put32(head, FourCC("LIST"));
  // The list size covers the "movi" word and the chunks but not the list's own 8-byte header; with
  // no chunks it is 16408 - 16396 - 8 = 4.
  Put32(head, uint32_t(writeEnd - kMoviList - 8));
  Put32(head, FourCC("movi"));

  // Everything must be flushed and synced before the rename below, so that the target name is not
  // given to a file whose contents have not reached the disk.
  bool ok = fseeko(store, off_t(writeEnd), SEEK_SET) == 0 &&
            std::fwrite(tail.data(), 1, tail.size(), store) == tail.size() && fseeko(store, 0, SEEK_SET) == 0 &&
            std::fwrite(head.data(), 1, head.size(), store) == head.size() && std::fflush(store) == 0 &&
            fsync(fileno(store)) == 0;
  std::fclose(store);
  store = nullptr;
  if (!ok || rename(storePath.c_str(), path.c_str()) != 0) return false;
  storePath.clear();
  return true;
}

// Walks the top-level chunks to collect stream headers, the data list and the index, then fills
// the chunk tables from the index or, without one, by walking the data. On failure the file object
// may hold some streams already; the callers here discard it.
bool ParseAviFile(AviFileObject* file, uint64_t fileSize) {
  uint8_t riff[12];
  if (fileSize < 12 || !file->ReadAt(0, riff, 12)) return false;
  if (Get32(riff) != FourCC("RIFF") || Get32(riff + 8) != FourCC("AVI ")) return false;
  // Takes the smaller of the real size and the size the RIFF header claims, so a truncated file is
  // not walked past its end and trailing bytes are ignored.
  uint64_t end = std::min<uint64_t>(fileSize, uint64_t(Get32(riff + 4)) + 8);
  uint64_t moviStart = 0, moviEnd = 0;
  std::vector<uint8_t> index;
  uint64_t pos = 12;
  while (pos + 8 <= end) {
    uint8_t ck[12];
    if (!file->ReadAt(pos, ck, 8)) return false;
    uint32_t id = Get32(ck), size = Get32(ck + 4);
    // Chunks start on even offsets, so an odd size skips one pad byte. The 64-bit sum cannot wrap
    // even for a size near 4 GB.
    uint64_t next = pos + 8 + size + (size & 1u);
    if (id == FourCC("LIST")) {
      if (size < 4 || !file->ReadAt(pos + 8, ck + 8, 4)) return false;
      uint32_t kind = Get32(ck + 8);
      if (kind == FourCC("hdrl")) {
        // The header list is loaded whole, so its claimed size is bounded at 1 MiB and by the
        // file's end before memory is allocated.
        if (size > (1u << 20) || pos + 8 + size > end) return false;
        std::vector<uint8_t> h(size - 4);
        if (!file->ReadAt(pos + 12, h.data(), h.size())) return false;
        size_t p = 0;
        while (p + 8 <= h.size()) {
          uint32_t cid = Get32(&h[p]), csize = Get32(&h[p + 4]);
          // A subchunk claiming more than the bytes left ends the walk, keeping the streams found
          // so far.
          if (csize > h.size() - p - 8) break;
          if (cid == FourCC("LIST") && csize >= 4 && Get32(&h[p + 8]) == FourCC("strl")) {
            // Chunk ids carry two decimal digits, so stream numbers above 99 could not be
            // addressed.
            if (file->streams.size() >= 100) return false;
            auto s = std::make_unique<AviFileStream>();
            s->file = file;
            s->number = int(file->streams.size());
            size_t q = p + 12, qend = p + 8 + csize;
            while (q + 8 <= qend) {
              uint32_t sid = Get32(&h[q]), ssize = Get32(&h[q + 4]);
              if (ssize > qend - q - 8) break;
              if (sid == FourCC("strh")) ReadStreamHeader(&h[q + 8], ssize, &s->info);
              if (sid == FourCC("strf")) s->format.assign(h.begin() + long(q + 8), h.begin() + long(q + 8 + ssize));
              q += 8 + ssize + (ssize & 1u);
            }
            file->streams.push_back(std::move(s));
          }
          p += 8 + csize + (csize & 1u);
        }
      } else if (kind == FourCC("movi")) {
        // This is the position of the "movi" word itself, the base for index offsets. It is at
        // least 20, so zero can stand for a list that was not found.
        moviStart = pos + 8;
        moviEnd = std::min(next, end);
      }
    } else if (id == FourCC("idx1")) {
      // A cut-off index is shortened to what the file holds, then to whole 16-byte entries.
      if (pos + 8 + size > end) size = uint32_t(end - pos - 8);
      index.resize(size - size % 16);
      if (!index.empty() && !file->ReadAt(pos + 8, index.data(), index.size())) return false;
    }
    if (next <= pos) break;
    pos = next;
  }
  if (file->streams.empty() || !moviStart) return false;
  // A fixed sample larger than any audio block is a damaged header, whose size would reach the
  // reads' arithmetic.
  for (auto& s : file->streams)
    if (s->info.dwSampleSize > kMaxSampleSize) return false;

  // Appends one chunk to the stream named by the id's two leading digits; the low byte is the
  // first character, so "01wb" selects stream 1. Ids without digits, unknown streams and data
  // reaching past the file's end are skipped. Chunks must arrive in playing order, because each
  // one starts at the stream's current length.
  auto addChunk = [&](uint32_t id, uint64_t dataOffset, uint32_t size, uint32_t flags) {
    int d0 = (id & 0xFF) - '0', d1 = ((id >> 8) & 0xFF) - '0';
    if (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9) return;
    size_t n = size_t(d0 * 10 + d1);
    if (n >= file->streams.size() || dataOffset + size > fileSize) return;
    AviFileStream& s = *file->streams[n];
    AviChunk c;
    c.offset = dataOffset;
    c.size = size;
    c.flags = flags;
    c.first = s.length;
    // With fixed-size samples a chunk holds as many as fit: 4096 bytes at 4 bytes each count as
    // 1024. Otherwise the chunk is a single sample.
    c.count = s.info.dwSampleSize ? size / s.info.dwSampleSize : 1;
    if (s.info.fccType != streamtypeVIDEO) c.flags |= AVIIF_KEYFRAME;
    s.chunks.push_back(c);
    s.length += c.count;
  };
  if (!index.empty()) {
    // Offsets count from the "movi" word, or from the file's start in some writers.
    uint64_t base = Get32(&index[8]) >= moviStart ? 0 : moviStart;
    for (size_t i = 0; i + 16 <= index.size(); i += 16) {
      uint32_t flags = Get32(&index[i + 4]);
      // These entries describe groups of chunks and carry no sample data of their own.
      if (flags & AVIIF_LIST) continue;
      addChunk(Get32(&index[i]), base + Get32(&index[i + 8]) + 8, Get32(&index[i + 12]), flags);
    }
  } else {
    uint64_t p = moviStart + 4;
    while (p + 8 <= moviEnd) {
      uint8_t ck[12];
      if (!file->ReadAt(p, ck, 8)) break;
      uint32_t id = Get32(ck), size = Get32(ck + 4);
      if (id == FourCC("LIST")) {
        // Steps over just the list header, so the next pass reads the first chunk inside the
        // group.
        p += 12;  // "rec " groups are walked into
        continue;
      }
      // Without an index there are no stored flags, so each chunk is marked as a key frame.
      addChunk(id, p + 8, size, AVIIF_KEYFRAME);
      p += 8 + uint64_t(size) + (size & 1u);
    }
  }
  for (auto& s : file->streams) s->info.dwLength = uint32_t(s->length);
  return true;
}

// ---- Library use ----

void AVIFileInit() { ++g_initCount; }
void AVIFileExit() {
  if (g_initCount > 0) --g_initCount;
}

// ---- Files ----

HRESULT AVIFileOpenA(PAVIFILE* out, LPCSTR path, UINT mode, void*) {
  if (!out || !path) return AVIERR_BADPARAM;
  *out = nullptr;
  auto file = std::make_unique<AviFileObject>();
  file->path = path;
  file->writable = (mode & (OF_WRITE | OF_READWRITE | OF_CREATE)) != 0;
  struct stat st {};
  bool exists = stat(path, &st) == 0 && S_ISREG(st.st_mode);
  if (!file->writable) {
    if (!exists) return AVIERR_FILEOPEN;
    file->store = std::fopen(path, "rb");
    if (!file->store) return AVIERR_FILEOPEN;
    if (!ParseAviFile(file.get(), uint64_t(st.st_size))) return AVIERR_BADFORMAT;
    *out = file.release();
    return AVIERR_OK;
  }
  if (!exists && !(mode & OF_CREATE)) return AVIERR_FILEOPEN;
  // The file being written lies beside the path until it is complete.
  std::unique_ptr<AviFileObject> old;
  // With OF_CREATE the old contents are not read, and an empty file is treated as new.
  if (exists && !(mode & OF_CREATE) && st.st_size > 0) {
    old = std::make_unique<AviFileObject>();
    old->path = path;
    old->store = std::fopen(path, "rb");
    if (!old->store) return AVIERR_FILEOPEN;
    if (!ParseAviFile(old.get(), uint64_t(st.st_size))) return AVIERR_BADFORMAT;
  }
  file->storePath = std::string(path) + ".writing~";
  file->store = std::fopen(file->storePath.c_str(), "w+b");
  if (!file->store) {
    file->storePath.clear();
    return AVIERR_FILEOPEN;
  }
  // Leaves the header area unwritten; Finish fills it once the sizes are known.
  file->writeEnd = kFirstChunk;
  if (old) {
    // The streams written so far are carried over chunk by chunk.
    for (auto& os : old->streams) {
      auto s = std::make_unique<AviFileStream>();
      s->file = file.get();
      s->number = os->number;
      s->info = os->info;
      s->format = os->format;
      // Streams are added before the chunks are copied because AppendChunk looks up the stream's
      // type for the id.
      file->streams.push_back(std::move(s));
    }
    std::vector<uint8_t> buffer;
    for (size_t n = 0; n < old->streams.size(); ++n) {
      for (auto& c : old->streams[n]->chunks) {
        buffer.resize(c.size);
        // The copy keeps flags, first sample and count, while AppendChunk replaces offset and
        // size. Copying goes one stream at a time, so the data of stream 0 ends up ahead of that
        // of stream 1.
        AviChunk copy = c;
        if ((c.size && !old->ReadAt(c.offset, buffer.data(), c.size)) ||
            !file->AppendChunk(int(n), buffer.data(), c.size, &copy)) {
          // Stops the destructor from finishing the incomplete copy; it removes the temporary file
          // and the original stays as it was.
          file->failed = true;
          return AVIERR_FILEREAD;
        }
        file->streams[n]->chunks.push_back(copy);
      }
      file->streams[n]->length = old->streams[n]->length;
    }
  }
  *out = file.release();
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? ULONG(++file->refs) : 0; }

// Dropping the last reference deletes the object, and for a writable file this is the moment the
// AVI is completed.
ULONG AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  int left = --file->refs;
  if (left == 0) delete file;
  return ULONG(left < 0 ? 0 : left);
}

HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* out, LONG size) {
  if (!file) return AVIERR_BADHANDLE;
  if (!out || size < LONG(sizeof(AVIFILEINFOA))) return AVIERR_BADSIZE;
  AVIFILEINFOA fi{};
  fi.dwStreams = DWORD(file->streams.size());
  fi.dwFlags = AVIFILEINFO_HASINDEX;
  for (auto& s : file->streams) {
    for (auto& c : s->chunks) fi.dwSuggestedBufferSize = std::max(fi.dwSuggestedBufferSize, c.size);
    if (s->info.fccType == streamtypeVIDEO && !fi.dwWidth) {
      fi.dwWidth = DWORD(s->info.rcFrame.right - s->info.rcFrame.left);
      fi.dwHeight = DWORD(s->info.rcFrame.bottom - s->info.rcFrame.top);
      // Falls back to the width and height at bytes 4 and 8 of the bitmap header when the frame
      // rectangle is empty in either direction.
      if (s->format.size() >= 12 && (!fi.dwWidth || !fi.dwHeight)) {
        fi.dwWidth = DWORD(DibRows(int32_t(Get32(&s->format[4]))));
        fi.dwHeight = DWORD(DibRows(int32_t(Get32(&s->format[8]))));
      }
      fi.dwScale = s->info.dwScale;
      fi.dwRate = s->info.dwRate;
      fi.dwLength = DWORD(s->length);
    }
  }
  std::strcpy(fi.szFileType, "AVI");
  *out = fi;
  return AVIERR_OK;
}

// The index counts matching streams only: among video, audio, audio, asking for audio with index 1
// returns the third stream. A zero type matches any stream.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* out, DWORD fccType, LONG index) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (!file) return AVIERR_BADHANDLE;
  LONG seen = 0;
  for (auto& s : file->streams) {
    if (fccType && s->info.fccType != fccType) continue;
    if (seen++ == index) {
      // The first reference to a stream takes one on the file, which Released gives back when the
      // stream's count returns to zero. Further references do not touch the file's count.
      if (s->refs++ == 0) AVIFileAddRef(file);
      *out = s.get();
      return AVIERR_OK;
    }
  }
  return AVIERR_NODATA;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, const AVISTREAMINFOA* info) {
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (!file) return AVIERR_BADHANDLE;
  if (!info) return AVIERR_BADPARAM;
  if (!file->writable) return AVIERR_READONLY;
  if (file->streams.size() >= kMaxStreams) return AVIERR_UNSUPPORTED;
  // Both values are used as divisors in time and rate calculations, so zero is refused at
  // creation.
  if (!info->dwScale || !info->dwRate) return AVIERR_BADPARAM;
  auto s = std::make_unique<AviFileStream>();
  s->file = file;
  s->number = int(file->streams.size());
  s->info = *info;
  s->info.dwLength = 0;
  s->refs = 1;
  AVIFileAddRef(file);
  *out = s.get();
  file->streams.push_back(std::move(s));
  return AVIERR_OK;
}

// ---- Stored streams ----

int64_t AviFileStream::ChunkOf(int64_t sample) const {
  if (sample < 0 || sample >= length) return -1;
  auto it =
      std::upper_bound(chunks.begin(), chunks.end(), sample, [](int64_t v, const AviChunk& c) { return v < c.first; });
  if (it == chunks.begin()) return -1;
  return int64_t(it - chunks.begin()) - 1;
}

HRESULT AviFileStream::Info(AVISTREAMINFOA* out) {
  *out = info;
  out->dwLength = DWORD(length);
  return AVIERR_OK;
}

HRESULT AviFileStream::ReadFormat(LONG, LPVOID out, LONG* size) {
  if (!size) return AVIERR_BADPARAM;
  if (!out) {
    *size = LONG(format.size());
    return AVIERR_OK;
  }
  LONG n = std::min<LONG>(*size, LONG(format.size()));
  if (n > 0) std::memcpy(out, format.data(), size_t(n));
  *size = LONG(format.size());
  return AVIERR_OK;
}

// Stores the format bytes, which can be replaced freely until the first chunk is written. A video
// stream whose frame has no width takes its right and bottom edges from the bitmap header.
HRESULT AviFileStream::SetFormat(LONG, const void* data, LONG size) {
  if (!file->writable) return AVIERR_READONLY;
  if (!data || size <= 0) return AVIERR_BADPARAM;
  if (size > kMaxFormat) return AVIERR_BADSIZE;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!format.empty() && !chunks.empty()) {
    // A format change after the first sample is not stored; an equal one is accepted.
    return std::vector<uint8_t>(p, p + size) == format ? AVIERR_OK : AVIERR_UNSUPPORTED;
  }
  format.assign(p, p + size);
  if (info.fccType == streamtypeVIDEO && size >= 12 && info.rcFrame.right == info.rcFrame.left) {
    info.rcFrame.right = LONG(DibRows(int32_t(Get32(p + 4))));
    info.rcFrame.bottom = LONG(DibRows(int32_t(Get32(p + 8))));
  }
  return AVIERR_OK;
}

// Streams without a fixed sample size return one whole chunk per call, whatever the count.
// Fixed-size streams gather whole samples across chunk borders. In both cases a null buffer just
// asks for the sizes.
HRESULT AviFileStream::Read(LONG start, LONG count, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samples) {
  if (bytes) *bytes = 0;
  if (samples) *samples = 0;
  int64_t ci = ChunkOf(start);
  if (ci < 0) return AVIERR_NODATA;
  if (!info.dwSampleSize) {
    const AviChunk& c = chunks[size_t(ci)];
    // Set before the buffer check so that a caller told its buffer is too small also learns the
    // size needed.
    if (bytes) *bytes = LONG(c.size);
    if (samples) *samples = 1;
    if (!buffer) return AVIERR_OK;
    if (bufferSize < LONG(c.size)) return AVIERR_BUFFERTOOSMALL;
    if (c.size && !file->ReadAt(c.offset, buffer, c.size)) return AVIERR_FILEREAD;
    return AVIERR_OK;
  }
  // Fixed-size samples, possibly spread over several chunks.
  int64_t wanted = std::min<int64_t>(count > 0 ? count : 1, length - start);
  if (!buffer) {
    if (bytes) *bytes = LONG(wanted * info.dwSampleSize);
    if (samples) *samples = LONG(wanted);
    return AVIERR_OK;
  }
  // Rounds down to whole samples: a 4098-byte buffer with 4-byte samples takes 1024. A buffer too
  // small for one sample is an error.
  wanted = std::min<int64_t>(wanted, bufferSize / LONG(info.dwSampleSize));
  if (wanted <= 0) return AVIERR_BUFFERTOOSMALL;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0, sample = start;
  while (done < wanted && ci < int64_t(chunks.size())) {
    const AviChunk& c = chunks[size_t(ci)];
    // Nonzero only for the first chunk. With 1024 samples per chunk, reading 100 from sample 1000
    // takes 24 from the first chunk and 76 from the next.
    int64_t inChunk = sample - c.first;
    int64_t take = std::min<int64_t>(wanted - done, int64_t(c.count) - inChunk);
    if (take > 0) {
      if (!file->ReadAt(c.offset + uint64_t(inChunk) * info.dwSampleSize, out + done * info.dwSampleSize,
                        size_t(take) * info.dwSampleSize))
        return AVIERR_FILEREAD;
      done += take;
      sample += take;
    }
    ++ci;
  }
  if (bytes) *bytes = LONG(done * info.dwSampleSize);
  if (samples) *samples = LONG(done);
  return AVIERR_OK;
}

// Writing is append-only: a start before the current length is refused, and one beyond it is
// padded up to a million positions. Stream state changes only after the data is stored, so a
// failed append adds no chunk.
HRESULT AviFileStream::Write(LONG start, LONG count, const void* buffer, LONG bufferSize, DWORD flags,
                             LONG* samplesWritten, LONG* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (!file->writable) return AVIERR_READONLY;
  if (bufferSize < 0 || (bufferSize > 0 && !buffer) || count < 0) return AVIERR_BADPARAM;
  if (start < length) return AVIERR_UNSUPPORTED;
  if (start - length > 1000000) return AVIERR_BADPARAM;
  // A gap before the position is kept as empty samples.
  while (length < start) {
    AviChunk gap;
    if (!file->AppendChunk(number, nullptr, 0, &gap)) return AVIERR_FILEWRITE;
    gap.first = length;
    gap.count = 1;
    chunks.push_back(gap);
    ++length;
  }
  AviChunk c;
  if (!file->AppendChunk(number, buffer, uint32_t(bufferSize), &c)) return AVIERR_FILEWRITE;
  c.flags = (flags & AVIIF_KEYFRAME) || info.fccType != streamtypeVIDEO ? AVIIF_KEYFRAME : 0;
  c.first = length;
  c.count = info.dwSampleSize ? uint32_t(bufferSize) / info.dwSampleSize : uint32_t(std::max<LONG>(count, 1));
  // A chunk without a fixed sample size is one sample whatever count the caller gave, matching how
  // Read returns it and how addChunk counts it on reopening.
  if (!info.dwSampleSize) c.count = 1;
  chunks.push_back(c);
  length += c.count;
  info.dwSuggestedBufferSize = std::max(info.dwSuggestedBufferSize, c.size);
  if (samplesWritten) *samplesWritten = LONG(c.count);
  if (bytesWritten) *bytesWritten = bufferSize;
  return AVIERR_OK;
}

bool AviFileStream::IsKeyFrame(LONG position) {
  int64_t ci = ChunkOf(position);
  return ci >= 0 && (chunks[size_t(ci)].flags & AVIIF_KEYFRAME);
}

void AviFileStream::Released() { AVIFileRelease(file); }

// ---- Stream functions ----

ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? ULONG(++stream->refs) : 0; }

// Released may drop the last file reference, which deletes the file and this stream with it, so
// the result comes from the local copy and the stream is not touched afterwards.
ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  int left = --stream->refs;
  if (left == 0) stream->Released();
  return ULONG(left < 0 ? 0 : left);
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
  if (!stream) return AVIERR_BADHANDLE;
  if (!info || size < LONG(sizeof(AVISTREAMINFOA))) return AVIERR_BADSIZE;
  return stream->Info(info);
}

LONG AVIStreamStart(PAVISTREAM stream) {
  AVISTREAMINFOA si{};
  return stream && stream->Info(&si) == AVIERR_OK ? LONG(si.dwStart) : -1;
}

LONG AVIStreamLength(PAVISTREAM stream) {
  AVISTREAMINFOA si{};
  return stream && stream->Info(&si) == AVIERR_OK ? LONG(si.dwLength) : -1;
}

// Multiplies by scale over rate to get seconds, then by 1000: sample 50 with scale 1 and rate 25
// gives 2000 ms. A missing stream or zero rate returns -1.
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample) {
  AVISTREAMINFOA si{};
  if (!stream || stream->Info(&si) != AVIERR_OK || !si.dwRate) return -1;
  // A damaged header's scale can take the product past 64 bits; a time past the LONG range is cut.
  const __int128 ms = __int128(sample) * si.dwScale * 1000 / si.dwRate;
  return LONG(std::clamp<__int128>(ms, INT32_MIN, INT32_MAX));
}

// The inverse conversion, dropping fractions: with scale 1 and rate 25, both 2000 ms and 2039 ms
// give sample 50.
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG timeMs) {
  AVISTREAMINFOA si{};
  if (!stream || stream->Info(&si) != AVIERR_OK || !si.dwScale) return -1;
  return LONG(int64_t(timeMs) * si.dwRate / (int64_t(si.dwScale) * 1000));
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size) {
  if (!stream) return AVIERR_BADHANDLE;
  return stream->ReadFormat(position, format, size);
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size) {
  if (!stream) return AVIERR_BADHANDLE;
  return stream->SetFormat(position, format, size);
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG count, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samples) {
  if (!stream) return AVIERR_BADHANDLE;
  return stream->Read(start, count, buffer, bufferSize, bytes, samples);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG count, LPVOID buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten) {
  if (!stream) return AVIERR_BADHANDLE;
  return stream->Write(start, count, buffer, bufferSize, flags, samplesWritten, bytesWritten);
}

BOOL AVIStreamIsKeyFrame(PAVISTREAM stream, LONG position) { return stream && stream->IsKeyFrame(position); }
