/*
 * Decodes, creates, converts, rotates and encodes raster pictures held in memory. An image owns
 * one pixel store, filled by a decoder, by a blank allocation, by a GDI bitmap or by wrapping a
 * buffer that stays the caller's. Copies and rotations build a new store and hand it on or swap it
 * in; saving encodes the store into a byte vector and then writes that out. Failures leave a
 * status behind, which reading resets, so a caller should ask for it right after constructing.
 * Direct pixel access runs as a lock and unlock pair with its state kept in the store, and large
 * pixel buffers pass through one mutex-guarded pool shared by the process.
 */
#include "platform/gdiplus/Image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/PathCase.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/GdiBridge.h"
#include "platform/gdiplus/detail/Pixels.h"

namespace Gdiplus {
namespace detail {

// Gate for the formats a store may have; NewStore, LockBits, Clone and the Bitmap constructors
// turn down anything else.
bool SupportedFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppGrayScale:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppARGB1555:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB: return true;
    default: return false;
  }
}

// Bytes per row, rounded up to a multiple of 4. A width of 5 at 24 bits gives 120 bits, (120 + 31)
// / 32 = 4 words, so 16 bytes. The result is narrowed to INT without a range check, which is why
// NewStore does the same sum in 64 bits and tests it.
INT StrideFor(INT width, PixelFormat format) {
  int64_t bits = static_cast<int64_t>(width) * GetPixelFormatSize(format);
  return static_cast<INT>(((bits + 31) / 32) * 4);
}

namespace {
// The pixels of large pictures let go lately, kept for the next picture of the same size: a video
// shown frame by frame makes and frees pictures of one size many times a second, and memory fresh
// from the system takes a fault at the first touch of each page, which costs far more than
// clearing memory already in use. Smaller pixels come and go through malloc's own lists.
constexpr size_t kKeptFrom = size_t{1} << 20;
constexpr size_t kKeptBytes = size_t{32} << 20;  // kept at most, all sizes together
struct KeptPixels {
  // Guards both fields below; held just for the bookkeeping, not while memory is cleared or freed.
  std::mutex lock;
  std::deque<std::pair<size_t, BYTE*>> buffers;  // oldest first
  // Sum of the sizes in `buffers`. Both have to change together, or the limit in FreePixels is
  // measured against a wrong total.
  size_t bytes = 0;
};
KeptPixels& Kept() {
  static KeptPixels* kept = new KeptPixels;  // never destroyed: pictures may be freed late at exit
  return *kept;
}

// `bytes` of memory for pixels, zeroed when `clear`, null when there is not enough.
BYTE* TakePixels(size_t bytes, bool clear) {
  // The same threshold as in FreePixels, so small requests skip the lock altogether.
  if (bytes >= kKeptFrom) {
    BYTE* kept = nullptr;
    {
      KeptPixels& k = Kept();
      std::lock_guard<std::mutex> guard(k.lock);
      // Newest first, and just an exact size will do: the deleter later files the buffer under the
      // size the store asked for, so a larger one would be recorded as smaller than it is.
      for (auto it = k.buffers.rbegin(); it != k.buffers.rend(); ++it) {
        if (it->first != bytes) continue;
        kept = it->second;
        k.bytes -= bytes;
        // A reverse iterator's base() points one element further on, so the step by next() is what
        // makes erase hit the element `it` refers to. The erase invalidates `it`, hence the break
        // right after.
        k.buffers.erase(std::next(it).base());
        break;
      }
    }
    if (kept) {
      // Cleared after the lock is released. Without `clear` the buffer still holds an older
      // picture's pixels, so the caller must overwrite all of it.
      if (clear) std::memset(kept, 0, bytes);
      return kept;
    }
  }
  // Comes from malloc or calloc, so it has to go back through std::free, as FreePixels does, and
  // not through delete.
  return static_cast<BYTE*>(clear ? std::calloc(bytes, 1) : std::malloc(bytes));
}
}  // namespace

// Deleter of a store's pixels: large buffers go to the pool that TakePixels draws from, others
// straight back to malloc. `bytes` must be the size given to TakePixels, as the pool matches by
// it.
void FreePixels::operator()(BYTE* pixels) const {
  if (!pixels) return;
  // A buffer bigger than the whole limit could not fit even in an empty pool, so it is freed at
  // once.
  if (bytes >= kKeptFrom && bytes <= kKeptBytes) {
    // Collects the evicted buffers so that they are freed after the lock is released and other
    // threads need not wait for that.
    std::vector<BYTE*> dropped;
    {
      KeptPixels& k = Kept();
      std::lock_guard<std::mutex> guard(k.lock);
      // Drops the oldest until the new one fits. With 20 and 10 MiB kept and 8 MiB coming in, 38
      // is over 32, so the 20 goes and 18 remain. The size test above guarantees that this ends
      // with room.
      while (k.bytes + bytes > kKeptBytes && !k.buffers.empty()) {
        dropped.push_back(k.buffers.front().second);
        k.bytes -= k.buffers.front().first;
        k.buffers.pop_front();
      }
      k.buffers.emplace_back(bytes, pixels);
      k.bytes += bytes;
    }
    for (BYTE* old : dropped) std::free(old);
    return;
  }
  std::free(pixels);
}

// Allocates a store with padded rows, top row first. Null stands for bad arguments as well as for
// lack of memory, so a caller that must tell them apart checks the arguments first, as the Bitmap
// constructors do.
std::unique_ptr<PixelStore> NewStore(INT width, INT height, PixelFormat format, bool clear) {
  if (width <= 0 || height <= 0 || !SupportedFormat(format)) return nullptr;
  // Worked out in 64 bits so that a huge width or height cannot wrap around before the limits are
  // tested.
  int64_t stride = (static_cast<int64_t>(width) * GetPixelFormatSize(format) + 31) / 32 * 4;
  int64_t bytes = stride * height;
  // At most 2 GiB of pixels, and a stride that fits an INT. For example 20000 x 30000 at 32 bits
  // needs 80000 * 30000 = 2.4 billion bytes and is refused.
  if (stride > INT32_MAX || bytes > (int64_t{1} << 31)) return nullptr;
  auto store = std::make_unique<PixelStore>();
  store->owned = std::unique_ptr<BYTE[], FreePixels>(TakePixels(static_cast<size_t>(bytes), clear),
                                                     FreePixels{static_cast<size_t>(bytes)});
  if (!store->owned) return nullptr;
  store->width = width;
  store->height = height;
  store->format = format;
  store->stride = static_cast<INT>(stride);
  store->scan0 = store->owned.get();
  if (IsIndexedPixelFormat(format)) store->palette = DefaultPalette(format);
  // A format without alpha is opaque by nature; one with alpha starts as not known to be.
  store->opaqueKnown = !IsAlphaPixelFormat(format);
  return store;
}

namespace {

// Reads a regular file into `out`. `status` is written on failure alone, so the caller may look at
// it just when this returns false.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>* out, Status* status) {
  // A name spelled with other capitals than it has on disk is found as the file functions find it.
  int fd = ::open(ResolvePathCase(path).c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file and a path that runs through a non-directory both count as not found; a
  // permission error is kept apart, and the rest becomes Win32Error.
  if (fd < 0) {
    *status = errno == ENOENT || errno == ENOTDIR ? FileNotFound : (errno == EACCES ? AccessDenied : Win32Error);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (int64_t{1} << 31)) {
    ::close(fd);
    *status = st.st_size > (int64_t{1} << 31) ? OutOfMemory : Win32Error;
    return false;
  }
  // Sized from fstat up front; read may deliver less than asked for, so the loop goes on from
  // `got` until the buffer is full or the file ends.
  out->resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out->size()) {
    ssize_t n = ::read(fd, out->data() + got, out->size() - got);
    // A signal interrupted the call before any data came; that is no error, so try again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // The file may have shrunk since fstat. Cutting to what arrived keeps the zeros of the unused
  // tail away from the decoder.
  out->resize(got);
  return true;
}

// Writes beside the target and renames over it, so a failed save leaves the old file whole.
Status WriteFileSafely(const std::string& path, const std::vector<BYTE>& bytes) {
  // In the target's own directory, because rename cannot move a file across file systems.
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the X's in place, so it needs a writable, terminated buffer. Afterwards
  // `name` holds the real name that rename and unlink use.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return errno == EACCES ? AccessDenied : Win32Error;
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted before anything was written: repeat the same piece. A short write is normal too
    // and just moves `done` forward.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file readable by its owner alone, and rename would carry that mode over to
  // the saved picture.
  if (ok) fchmod(fd, 0644);
  // Some file systems report a failed write no earlier than at close, so its result counts before
  // the old file is replaced.
  if (::close(fd) != 0) ok = false;
  // The rename is tried only when everything before it worked; on either failure the temporary
  // file is removed.
  if (!ok || std::rename(name.data(), path.c_str()) != 0) {
    ::unlink(name.data());
    return Win32Error;
  }
  return Ok;
}

// Copies the part `r` of `s` into a new store of the given format. `r` is not checked here and
// must lie inside the picture. Resolution comes along, but rawFormat and orientation do not;
// callers add them where they matter.
std::unique_ptr<PixelStore> CopyStore(const PixelStore& s, const Rect& r, PixelFormat format) {
  auto out = NewStore(r.Width, r.Height, format);
  if (!out) return nullptr;
  // Between indexed formats the source colours are kept if the new format has room for them: going
  // from 4 to 8 bits keeps 16 entries and fills up to 256 with opaque black. Going to fewer bits
  // leaves the default palette from NewStore. This comes before ConvertBlock, which is given the
  // target palette.
  if (IsIndexedPixelFormat(format) && IsIndexedPixelFormat(s.format) &&
      GetPixelFormatSize(format) >= GetPixelFormatSize(s.format)) {
    out->palette = s.palette;
    out->palette.resize(size_t{1} << GetPixelFormatSize(format), 0xFF000000u);
    out->paletteFlags = s.paletteFlags;
  }
  ConvertBlock(s.Row(r.Y), s.stride, s.format, s.palette, r.X, out->scan0, out->stride, format, out->palette, 0,
               r.Width, r.Height);
  out->dpiX = s.dpiX;
  out->dpiY = s.dpiY;
  // Pixels in a caller's buffer can change without the store hearing of it, so what is known about
  // their opacity is not passed on.
  if (IsAlphaPixelFormat(format)) out->opaqueKnown = s.OwnsPixels() && s.opaqueKnown;
  return out;
}

}  // namespace
}  // namespace detail

using detail::PixelStore;

// ---- Image ----

Image::Image(std::unique_ptr<PixelStore> store, Status status) : store_(std::move(store)), last_(status) {
  // A null store that arrives with Ok is recorded as OutOfMemory, so an image without pixels does
  // not start out as a success. FromFileReduced passes just that pair, and LoadFromFile then sets
  // the status on each of its paths.
  if (!store_ && last_ == Ok) last_ = OutOfMemory;
}

Image::~Image() = default;

// The status starts as UnknownImageFormat, so a decoder that returns null without setting it still
// yields an error. Empty input is not caught here but goes to the decoder with size 0.
void Image::LoadFromBytes(const BYTE* data, size_t size, Size cover) {
  Status status = UnknownImageFormat;
  store_ = detail::DecodeImage(data, size, &status, cover);
  last_ = store_ ? Ok : status;
}

// Each path sets last_, so whatever status the object had before is replaced.
void Image::LoadFromFile(const WCHAR* filename, Size cover) {
  if (!filename) {
    last_ = InvalidParameter;
    return;
  }
  std::vector<BYTE> bytes;
  Status status;
  if (!detail::ReadWholeFile(CString(filename).str(), &bytes, &status)) {
    last_ = status;
    return;
  }
  LoadFromBytes(bytes.data(), bytes.size(), cover);
}

Image::Image(const WCHAR* filename, BOOL) { LoadFromFile(filename); }

Image::Image(IStream* stream, BOOL) {
  if (!stream) {
    last_ = InvalidParameter;
    return;
  }
  ULONGLONG size = 0;
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  // Rewinds first, so the whole stream is read wherever its position was. The limit of 2 GiB also
  // makes the later cast of the size to ULONG lossless.
  if (FAILED(stream->GetSize(&size)) || size > (ULONGLONG{1} << 31) ||
      FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) {
    last_ = InvalidParameter;
    return;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  ULONG got = 0;
  if (size > 0 && FAILED(stream->Read(bytes.data(), static_cast<ULONG>(size), &got))) {
    last_ = InvalidParameter;
    return;
  }
  // Read may succeed with fewer bytes than asked for; the decoder gets just those. For an empty
  // stream Read is skipped and `got` stays 0.
  bytes.resize(got);
  LoadFromBytes(bytes.data(), bytes.size());
}

// Makes a Bitmap, the one concrete kind of image here. A file that fails to load still gives an
// object, so callers must check GetLastStatus as well as null.
Image* Image::FromFile(const WCHAR* filename, BOOL icm) { return new (std::nothrow) Bitmap(filename, icm); }

Image* Image::FromStream(IStream* stream, BOOL icm) { return new (std::nothrow) Bitmap(stream, icm); }

Image* Image::Clone() {
  if (!store_) {
    SetStatus(InvalidParameter);
    return nullptr;
  }
  auto copy = detail::CopyStore(*store_, Rect(0, 0, store_->width, store_->height), store_->format);
  if (!copy) {
    SetStatus(OutOfMemory);
    return nullptr;
  }
  // Overwrites the palette made by CopyStore, which is padded to the full size of the format: an
  // 8-bit picture with 10 colours would otherwise come back with 256.
  copy->palette = store_->palette;
  copy->paletteFlags = store_->paletteFlags;
  copy->rawFormat = store_->rawFormat;
  copy->orientation = store_->orientation;
  return new (std::nothrow) Bitmap(std::move(copy));
}

UINT Image::GetWidth() {
  // The comma expression records the error and then yields the 0; the other getters that return a
  // value do the same.
  if (!store_) return SetStatus(InvalidParameter), 0;
  return static_cast<UINT>(store_->width);
}

UINT Image::GetHeight() {
  if (!store_) return SetStatus(InvalidParameter), 0;
  return static_cast<UINT>(store_->height);
}

PixelFormat Image::GetPixelFormat() {
  if (!store_) return SetStatus(InvalidParameter), PixelFormatUndefined;
  return store_->format;
}

ImageType Image::GetType() const { return store_ ? ImageTypeBitmap : ImageTypeUnknown; }

UINT Image::GetFlags() {
  if (!store_) return SetStatus(InvalidParameter), 0;
  UINT flags = 0;
  // An indexed format has no alpha of its own, but its palette entries may, which the palette
  // flags tell.
  if (IsAlphaPixelFormat(store_->format) || (store_->paletteFlags & PaletteFlagsHasAlpha))
    flags |= 0x0002;  // ImageFlagsHasAlpha
  return flags;
}

REAL Image::GetHorizontalResolution() {
  if (!store_) return SetStatus(InvalidParameter), 0.0f;
  return store_->dpiX;
}

REAL Image::GetVerticalResolution() {
  if (!store_) return SetStatus(InvalidParameter), 0.0f;
  return store_->dpiY;
}

Status Image::GetRawFormat(GUID* format) {
  if (!format || !store_) return SetStatus(InvalidParameter);
  *format = store_->rawFormat;
  return Ok;
}

Status Image::GetBounds(RectF* srcRect, Unit* srcUnit) {
  if (!srcRect || !srcUnit || !store_) return SetStatus(InvalidParameter);
  *srcRect = RectF(0, 0, REAL(store_->width), REAL(store_->height));
  *srcUnit = UnitPixel;
  return Ok;
}

// Given in pixels, like GetBounds; the resolution plays no part.
Status Image::GetPhysicalDimension(SizeF* size) {
  if (!size || !store_) return SetStatus(InvalidParameter);
  *size = SizeF(REAL(store_->width), REAL(store_->height));
  return Ok;
}

INT Image::GetPaletteSize() {
  if (!store_) return SetStatus(InvalidParameter), 0;
  size_t n = store_->palette.size();
  // ColorPalette already contains room for one entry, so just the others are added: 16 colours
  // take 15 * 4 = 60 bytes beyond the struct. The test for 0 keeps the unsigned n - 1 from
  // wrapping.
  return static_cast<INT>(sizeof(ColorPalette) + (n > 0 ? n - 1 : 0) * sizeof(ARGB));
}

Status Image::GetPalette(ColorPalette* palette, INT size) {
  // The caller is expected to allocate GetPaletteSize() bytes first, as the entries run on past
  // the end of the struct. The store is tested before GetPaletteSize is called.
  if (!palette || !store_ || size < GetPaletteSize()) return SetStatus(InvalidParameter);
  palette->Flags = store_->paletteFlags;
  palette->Count = static_cast<UINT>(store_->palette.size());
  ARGB* entries = palette->Entries;
  for (size_t i = 0; i < store_->palette.size(); ++i) entries[i] = store_->palette[i];
  return Ok;
}

Status Image::SetPalette(const ColorPalette* palette) {
  if (!palette || !store_ || palette->Count > 256) return SetStatus(InvalidParameter);
  const ARGB* entries = palette->Entries;
  // Pixels keep their indices, so changing the table recolours the picture without touching a row.
  store_->palette.assign(entries, entries + palette->Count);
  store_->paletteFlags = palette->Flags;
  return Ok;
}

UINT Image::GetFrameCount(const GUID*) { return store_ ? 1 : 0; }

Status Image::SelectActiveFrame(const GUID*, UINT frameIndex) {
  // There is a single frame, so selecting frame 0 succeeds and changes nothing.
  if (!store_ || frameIndex != 0) return SetStatus(InvalidParameter);
  return Ok;
}

Image* Image::GetThumbnailImage(UINT thumbWidth, UINT thumbHeight, GetThumbnailImageAbort, VOID*) {
  if (!store_ || thumbWidth > 65535 || thumbHeight > 65535) {
    SetStatus(InvalidParameter);
    return nullptr;
  }
  INT w = static_cast<INT>(thumbWidth), h = static_cast<INT>(thumbHeight);
  if (w == 0 && h == 0) {
    // The default thumbnail: 120 pixels on the longer side.
    double scale = 120.0 / std::max(store_->width, store_->height);
    // 1920 x 1080 gives a scale of 0.0625 and so 120 x 68, as 67.5 rounds up. The minimum of 1
    // matters for very long pictures: 4000 x 10 would otherwise get a height of 0.
    w = std::max(1, static_cast<INT>(store_->width * scale + 0.5));
    h = std::max(1, static_cast<INT>(store_->height * scale + 0.5));
  } else if (w == 0 || h == 0) {
    // Zero for both sides asks for the default size; zero for just one is an error, not a request
    // to keep the proportions.
    SetStatus(InvalidParameter);
    return nullptr;
  }
  // Already the right size: convert to 32-bit ARGB without any resampling.
  if (w == store_->width && h == store_->height) {
    auto copy = detail::CopyStore(*store_, Rect(0, 0, w, h), PixelFormat32bppARGB);
    if (!copy) return SetStatus(OutOfMemory), nullptr;
    return new (std::nothrow) Bitmap(std::move(copy));
  }
  Bitmap* thumb = new (std::nothrow) Bitmap(w, h, PixelFormat32bppARGB);
  if (!thumb || thumb->GetLastStatus() != Ok) {
    delete thumb;
    SetStatus(OutOfMemory);
    return nullptr;
  }
  Graphics g(thumb);
  g.SetInterpolationMode(InterpolationModeHighQualityBilinear);
  // Source copy stores the scaled pixels with their alpha as they are, rather than blending them
  // over the empty bitmap.
  g.SetCompositingMode(CompositingModeSourceCopy);
  g.DrawImage(this, Rect(0, 0, w, h), 0, 0, store_->width, store_->height, UnitPixel);
  return thumb;
}

UINT Image::GetPropertyItemSize(PROPID propId) {
  if (!store_) return SetStatus(InvalidParameter), 0;
  // Orientation is the single property offered, and 0 stands for a picture that has none.
  if (propId != PropertyTagOrientation || store_->orientation == 0) return SetStatus(PropertyNotFound), 0;
  return static_cast<UINT>(sizeof(PropertyItem) + sizeof(WORD));
}

Status Image::GetPropertyItem(PROPID propId, UINT propSize, PropertyItem* buffer) {
  if (!store_ || !buffer) return SetStatus(InvalidParameter);
  if (propId != PropertyTagOrientation || store_->orientation == 0) return SetStatus(PropertyNotFound);
  if (propSize < sizeof(PropertyItem) + sizeof(WORD)) return SetStatus(InvalidParameter);
  // The value lies directly behind the struct in the caller's buffer, which is why
  // GetPropertyItemSize adds a WORD. `value` points into that same buffer, so the pointer goes
  // stale if the bytes are copied elsewhere and the buffer is freed.
  WORD* value = reinterpret_cast<WORD*>(buffer + 1);
  *value = store_->orientation;
  buffer->id = PropertyTagOrientation;
  buffer->length = sizeof(WORD);
  buffer->type = PropertyTagTypeShort;
  buffer->value = value;
  return Ok;
}

Status Image::RotateFlip(RotateFlipType type) {
  if (!store_) return SetStatus(InvalidParameter);
  if (type < RotateNoneFlipNone || type > Rotate270FlipX) return SetStatus(InvalidParameter);
  // A lock may have given out pointers into the pixels that are about to be replaced.
  if (store_->locked) return SetStatus(WrongState);
  if (type == RotateNoneFlipNone) return Ok;
  const PixelStore& s = *store_;
  // The low two bits count clockwise quarter turns and bit 4 asks for a mirror after the turn.
  // Type 5 is thus one turn plus a mirror, and an upside-down flip is 6, two turns plus a mirror.
  int turns = type & 3;
  bool flipX = (type & 4) != 0;
  INT w = s.width, h = s.height;
  INT nw = (turns & 1) ? h : w, nh = (turns & 1) ? w : h;
  auto out = detail::NewStore(nw, nh, s.format);
  if (!out) return SetStatus(OutOfMemory);
  out->palette = s.palette;
  out->paletteFlags = s.paletteFlags;
  out->opaqueKnown = s.OwnsPixels() && s.opaqueKnown;
  // After an odd number of quarter turns the old rows are columns, so the two resolutions trade
  // places.
  out->dpiX = (turns & 1) ? s.dpiY : s.dpiX;
  out->dpiY = (turns & 1) ? s.dpiX : s.dpiY;
  out->rawFormat = s.rawFormat;
  out->orientation = s.orientation;  // the file's entry stays as it was, as in GDI+
  INT bpp = static_cast<INT>(GetPixelFormatSize(s.format));
  // Maps a source pixel to its place in the result, turn first and then mirror. In a picture 3
  // wide and 2 high, one turn sends (0, 0) to (1, 0), the top right corner of the 2 x 3 result;
  // mirrored it lands on (0, 0).
  auto dest = [&](INT x, INT y, INT* dx, INT* dy) {
    switch (turns) {
      case 1:
        *dx = h - 1 - y;
        *dy = x;
        break;
      case 2:
        *dx = w - 1 - x;
        *dy = h - 1 - y;
        break;
      case 3:
        *dx = y;
        *dy = w - 1 - x;
        break;
      default:
        *dx = x;
        *dy = y;
        break;
    }
    if (flipX) *dx = nw - 1 - *dx;
  };
  if (bpp >= 8) {
    INT bytes = bpp / 8;
    for (INT y = 0; y < h; ++y) {
      const BYTE* src = s.Row(y);
      for (INT x = 0; x < w; ++x) {
        INT dx, dy;
        dest(x, y, &dx, &dy);
        // Whole pixels move as raw bytes, so nothing is converted and indices and alpha stay
        // exact.
        std::memcpy(out->Row(dy) + dx * bytes, src + x * bytes, static_cast<size_t>(bytes));
      }
    }
  } else {
    // Reads one index from a packed row, where the leftmost pixel sits in the highest bits. At 1
    // bit, x = 10 is in byte 1, shifted down by 7 - 2 = 5; at 4 bits an even x is the upper half.
    auto get = [&](INT x, INT y) -> int {
      const BYTE* row = s.Row(y);
      return bpp == 4 ? ((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4) : (row[x >> 3] >> (7 - (x & 7))) & 1;
    };
    for (INT y = 0; y < h; ++y)
      for (INT x = 0; x < w; ++x) {
        INT dx, dy;
        dest(x, y, &dx, &dy);
        BYTE* row = out->Row(dy);
        int v = get(x, y);
        if (bpp == 4) {
          BYTE& b = row[dx >> 1];
          // Two pixels share the byte, so the half that belongs to the neighbour is kept.
          b = (dx & 1) ? static_cast<BYTE>((b & 0xf0) | v) : static_cast<BYTE>((b & 0x0f) | (v << 4));
        } else if (v) {
          // Bits are set here and not cleared, so this depends on the new rows starting as zeros.
          row[dx >> 3] |= static_cast<BYTE>(0x80 >> (dx & 7));
        }
      }
  }
  // `s` refers to the old store, which is destroyed once `out` moves in, so it must not be used
  // after the assignment. A caller's buffer is kept if the size is unchanged; otherwise the result
  // cannot fit its layout, and the image goes over to pixels of its own.
  if (s.OwnsPixels()) {
    store_ = std::move(out);
  } else if (nw == w && nh == h) {
    // A caller's buffer keeps being the picture: write the result back into it.
    INT rowBytes = (w * bpp + 7) / 8;
    // Copies just the bytes that hold pixels and leaves the padding in the caller's rows alone.
    // Five pixels of 4 bits take (20 + 7) / 8 = 3 bytes.
    for (INT y = 0; y < h; ++y) std::memcpy(store_->Row(y), out->Row(y), static_cast<size_t>(rowBytes));
  } else {
    store_ = std::move(out);
  }
  return Ok;
}

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* params) {
  if (!filename || !clsidEncoder || !store_) return SetStatus(InvalidParameter);
  std::vector<BYTE> bytes;
  // Encodes completely in memory first, so a picture that cannot be encoded does not touch the
  // disk.
  Status s = detail::EncodeImage(*store_, *clsidEncoder, params, &bytes);
  if (s != Ok) return SetStatus(s);
  s = detail::WriteFileSafely(CString(filename).str(), bytes);
  return s == Ok ? Ok : SetStatus(s);
}

Status Image::Save(IStream* stream, const CLSID* clsidEncoder, const EncoderParameters* params) {
  if (!stream || !clsidEncoder || !store_) return SetStatus(InvalidParameter);
  std::vector<BYTE> bytes;
  Status s = detail::EncodeImage(*store_, *clsidEncoder, params, &bytes);
  if (s != Ok) return SetStatus(s);
  ULONG written = 0;
  // Writes at the stream's current position, without rewinding. A short write counts as failure
  // even if the stream reports success.
  if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())
    return SetStatus(Win32Error);
  return Ok;
}

// Reading the status also resets it to Ok, so a second call in a row no longer reports the error.
// Store the result if it is needed twice.
Status Image::GetLastStatus() const {
  Status s = last_;
  last_ = Ok;
  return s;
}

// ---- Bitmap ----

Bitmap::Bitmap(const WCHAR* filename, BOOL icm) : Image(filename, icm) {}

Bitmap::Bitmap(IStream* stream, BOOL icm) : Image(stream, icm) {}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  // Checked here although NewStore checks too, because its null would not tell bad arguments from
  // lack of memory.
  if (width <= 0 || height <= 0 || !detail::SupportedFormat(format)) {
    last_ = InvalidParameter;
    return;
  }
  store_ = detail::NewStore(width, height, format);
  if (!store_) last_ = OutOfMemory;
}

// With a null `scan0` this makes a blank picture and ignores `stride`. Otherwise it wraps the
// caller's memory without copying: the buffer must outlive the bitmap or its use of it, and
// drawing goes straight into it.
Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
  if (!scan0) {
    if (width <= 0 || height <= 0 || !detail::SupportedFormat(format)) {
      last_ = InvalidParameter;
      return;
    }
    store_ = detail::NewStore(width, height, format);
    if (!store_) last_ = OutOfMemory;
    return;
  }
  INT minStride = detail::StrideFor(width, format);
  // The stride may be negative for rows stored bottom-up, so its size is compared, in 64 bits
  // because the smallest INT has no positive counterpart. A row needs its padding too: 5 pixels of
  // 24 bits take 16 bytes, not 15.
  if (width <= 0 || height <= 0 || !detail::SupportedFormat(format) || stride % 4 != 0 ||
      std::abs(int64_t{stride}) < minStride) {
    last_ = InvalidParameter;
    return;
  }
  auto s = std::make_unique<PixelStore>();
  s->width = width;
  s->height = height;
  s->format = format;
  s->stride = stride;
  s->scan0 = scan0;
  if (IsIndexedPixelFormat(format)) s->palette = detail::DefaultPalette(format);
  store_ = std::move(s);
}

// The Graphics is not consulted: format and resolution do not depend on it.
Bitmap::Bitmap(INT width, INT height, Graphics*) : Bitmap(width, height, PixelFormat32bppARGB) {}

Bitmap::Bitmap(HBITMAP hbm, HPALETTE hpal) {
  store_ = detail::ReadHBitmap(hbm, hpal);
  if (!store_) last_ = InvalidParameter;
}

Bitmap::Bitmap(const BITMAPINFO* info, VOID* bits) {
  // Set ahead of the checks so that each early return below reports it; Ok is stored at the very
  // end.
  last_ = InvalidParameter;
  if (!info || !bits) return;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Widened before the sign is changed, since negating the smallest 32-bit value would overflow.
  int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  if (h.biWidth <= 0 || height <= 0 || h.biWidth > 65535 || height > 65535) return;
  INT w = h.biWidth, ht = static_cast<INT>(height);
  PixelFormat format;
  // With BI_BITFIELDS the three colour masks stand where the colour table would begin. They are
  // read just in that case.
  const DWORD* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
  bool bitfields = h.biCompression == BI_BITFIELDS;
  if (h.biCompression != BI_RGB && !bitfields) return;
  switch (h.biBitCount) {
    case 1: format = PixelFormat1bppIndexed; break;
    case 4: format = PixelFormat4bppIndexed; break;
    case 8: format = PixelFormat8bppIndexed; break;
    case 16:
      // 16 bits without masks means 5-5-5. Masks that are not 5-6-5 also end up as 555 here and
      // are tested further down.
      format = bitfields && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F ? PixelFormat16bppRGB565
                                                                                           : PixelFormat16bppRGB555;
      break;
    case 24: format = PixelFormat24bppRGB; break;
    case 32: format = PixelFormat32bppRGB; break;
    default: return;
  }
  // Masks at other depths are refused, except at 32 bits when they describe the usual blue, green,
  // red byte order.
  if (bitfields && h.biBitCount != 16 &&
      !(h.biBitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF))
    return;
  // Here the masks are known not to be 5-6-5, so anything but exact 5-5-5 has no matching format.
  if (bitfields && h.biBitCount == 16 && format == PixelFormat16bppRGB555 &&
      !(masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F))
    return;
  auto store = detail::NewStore(w, ht, format);
  if (!store) {
    last_ = OutOfMemory;
    return;
  }
  if (h.biBitCount <= 8) {
    // biClrUsed of 0 means a full table, and larger counts are cut to what the depth can address.
    // At 4 bits with biClrUsed 5, five colours are read and the other 11 stay opaque black, so
    // each possible index has an entry.
    size_t entries = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t{1} << h.biBitCount) : size_t{1} << h.biBitCount;
    store->palette.assign(size_t{1} << h.biBitCount, 0xFF000000u);
    for (size_t i = 0; i < entries; ++i) {
      const RGBQUAD& q = info->bmiColors[i];
      store->palette[i] = Color::MakeARGB(255, q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
  }
  // Rows of the source are padded to 32 bits; bottom-up unless the height is negative.
  INT stride = detail::StrideFor(w, format);
  // In a bottom-up bitmap the top row comes last. With 3 rows of 16 bytes it starts at offset 32,
  // and the stride of -16 walks back to the start.
  const BYTE* top = static_cast<const BYTE*>(bits) + (h.biHeight > 0 ? static_cast<ptrdiff_t>(ht - 1) * stride : 0);
  INT srcStride = h.biHeight > 0 ? -stride : stride;
  // The rows are copied into the store's own memory, so the caller may release `bits` afterwards.
  detail::ConvertBlock(top, srcStride, format, store->palette, 0, store->scan0, store->stride, format, store->palette,
                       0, w, ht);
  store_ = std::move(store);
  last_ = Ok;
}

Bitmap* Bitmap::FromBITMAPINFO(const BITMAPINFO* info, VOID* bits) { return new (std::nothrow) Bitmap(info, bits); }

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL icm) { return new (std::nothrow) Bitmap(filename, icm); }
Bitmap* Bitmap::FromStream(IStream* stream, BOOL icm) { return new (std::nothrow) Bitmap(stream, icm); }
Bitmap* Bitmap::FromFileReduced(const WCHAR* filename, UINT width, UINT height) {
  Bitmap* bitmap = new (std::nothrow) Bitmap(std::unique_ptr<detail::PixelStore>(), Ok);
  if (!bitmap) return nullptr;
  const UINT most = 65535;  // no picture is larger
  // Limited before the cast, as a larger unsigned value could turn negative in an INT.
  bitmap->LoadFromFile(filename,
                       Size(static_cast<INT>(std::min(width, most)), static_cast<INT>(std::min(height, most))));
  return bitmap;
}
Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new (std::nothrow) Bitmap(hbm, hpal); }

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) {
  if (!store_) return SetStatus(InvalidParameter), nullptr;
  if (format == PixelFormatDontCare) format = store_->format;
  // CopyStore does not check the rectangle, so this test is what keeps it inside the picture.
  if (!detail::InsidePicture(rect, store_->width, store_->height) || !detail::SupportedFormat(format))
    return SetStatus(InvalidParameter), nullptr;
  auto copy = detail::CopyStore(*store_, rect, format);
  if (!copy) return SetStatus(OutOfMemory), nullptr;
  copy->rawFormat = store_->rawFormat;
  return new (std::nothrow) Bitmap(std::move(copy));
}

Bitmap* Bitmap::Clone(const RectF& rect, PixelFormat format) {
  // Each number is rounded by itself, halves away from zero, so the edges can shift: X 0.5 with
  // width 9.5 becomes 1 and 10, a right edge of 11 instead of 10.
  Rect r(detail::ToInt(std::round(rect.X)), detail::ToInt(std::round(rect.Y)), detail::ToInt(std::round(rect.Width)),
         detail::ToInt(std::round(rect.Height)));
  return Clone(r, format);
}

// Gives access to a rectangle in one of three ways: the caller's own buffer, a pointer straight
// into the picture, or a temporary buffer in the wanted format. The choice is kept in the store
// for UnlockBits, which must follow before the next lock.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (!store_ || !data) return SetStatus(InvalidParameter);
  PixelStore& s = *store_;
  Rect r = rect ? *rect : Rect(0, 0, s.width, s.height);
  if (!detail::InsidePicture(r, s.width, s.height)) return SetStatus(InvalidParameter);
  // Needs read, write or both; the caller's-buffer flag alone is not enough, and bits beyond these
  // three are refused.
  if (!(flags & (ImageLockModeRead | ImageLockModeWrite)) || (flags & ~UINT(7))) return SetStatus(InvalidParameter);
  if (!detail::SupportedFormat(format)) return SetStatus(InvalidParameter);
  if (s.locked) return SetStatus(WrongState);
  INT rowBytes = detail::StrideFor(r.Width, format);
  // Bytes that really hold pixels, without padding. A caller's buffer may be this tight: 5 pixels
  // at 24 bits need 15 bytes, while a temporary row takes 16.
  INT packed = static_cast<INT>((static_cast<int64_t>(r.Width) * GetPixelFormatSize(format) + 7) / 8);
  // If both formats are indexed, the picture's own colours are used; otherwise the default table
  // of the lock format. UnlockBits has to choose the same way, or indices would change meaning on
  // the way back.
  const std::vector<ARGB>& palette =
      IsIndexedPixelFormat(format) && IsIndexedPixelFormat(s.format) ? s.palette : detail::DefaultPalette(format);
  s.lockBuffer.reset();
  if (flags & ImageLockModeUserInputBuf) {
    if (!data->Scan0 || std::abs(int64_t{data->Stride}) < packed) return SetStatus(InvalidParameter);
    s.lockScan0 = data->Scan0;
    s.lockStride = data->Stride;
  } else if (format == s.format && (GetPixelFormatSize(format) >= 8 || (r.X * GetPixelFormatSize(format)) % 8 == 0)) {
    // Direct access needs the rectangle to begin on a whole byte. At 4 bits, X = 2 is 8 bits, so
    // one byte in; X = 3 is 12 bits and gets a temporary buffer. Rows keep the picture's stride,
    // which may be negative.
    s.lockScan0 = s.Row(r.Y) + (static_cast<int64_t>(r.X) * GetPixelFormatSize(format)) / 8;
    s.lockStride = s.stride;
  } else {
    // Zeroed, because a lock for writing alone is not filled from the picture. UnlockBits writes
    // the whole rectangle back, so pixels the caller leaves out are stored from these zeros.
    s.lockBuffer.reset(new (std::nothrow) BYTE[static_cast<size_t>(rowBytes) * static_cast<size_t>(r.Height)]());
    if (!s.lockBuffer) return SetStatus(OutOfMemory);
    s.lockScan0 = s.lockBuffer.get();
    s.lockStride = rowBytes;
  }
  s.lockDirect = !(flags & ImageLockModeUserInputBuf) && !s.lockBuffer;
  if ((flags & ImageLockModeRead) && !s.lockDirect)
    detail::ConvertBlock(s.Row(r.Y), s.stride, s.format, s.palette, r.X, static_cast<BYTE*>(s.lockScan0), s.lockStride,
                         format, palette, 0, r.Width, r.Height);
  // Set after the last check that can fail, so a refused call does not leave the picture locked.
  s.locked = true;
  s.lockRect = r;
  s.lockFlags = flags;
  s.lockFormat = format;
  // The caller may now store any alpha, so a format with alpha is no longer known to be opaque.
  if (flags & ImageLockModeWrite) s.opaqueKnown = !IsAlphaPixelFormat(s.format);
  data->Width = static_cast<UINT>(r.Width);
  data->Height = static_cast<UINT>(r.Height);
  data->Stride = s.lockStride;
  data->PixelFormat = format;
  data->Scan0 = s.lockScan0;
  data->Reserved = 0;
  return Ok;
}

// Works from the state LockBits saved in the store; `data` is just tested for null, so changes the
// caller made to it have no effect.
Status Bitmap::UnlockBits(BitmapData* data) {
  if (!store_ || !data) return SetStatus(InvalidParameter);
  PixelStore& s = *store_;
  if (!s.locked) return SetStatus(WrongState);
  const Rect& r = s.lockRect;
  // With a direct lock the writes are already in the picture, and after a read-only lock there is
  // nothing to bring back.
  if ((s.lockFlags & ImageLockModeWrite) && !s.lockDirect) {
    const std::vector<ARGB>& palette = IsIndexedPixelFormat(s.lockFormat) && IsIndexedPixelFormat(s.format)
                                           ? s.palette
                                           : detail::DefaultPalette(s.lockFormat);
    detail::ConvertBlock(static_cast<const BYTE*>(s.lockScan0), s.lockStride, s.lockFormat, palette, 0, s.Row(r.Y),
                         s.stride, s.format, s.palette, r.X, r.Width, r.Height);
  }
  s.locked = false;
  // Frees the temporary buffer if there was one, so the Scan0 handed out must not be used after
  // this.
  s.lockBuffer.reset();
  s.lockScan0 = nullptr;
  return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  if (!store_ || !color) return SetStatus(InvalidParameter);
  if (x < 0 || y < 0 || x >= store_->width || y >= store_->height) return SetStatus(InvalidParameter);
  ARGB c;
  detail::RowToArgb(store_->Row(y), store_->format, x, 1, store_->palette, &c);
  *color = Color(c);
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (!store_) return SetStatus(InvalidParameter);
  if (x < 0 || y < 0 || x >= store_->width || y >= store_->height) return SetStatus(InvalidParameter);
  // A colour need not have a matching palette entry, so indexed pictures are refused.
  if (IsIndexedPixelFormat(store_->format)) return SetStatus(InvalidParameter);
  if (store_->locked) return SetStatus(WrongState);
  ARGB c = color.GetValue();
  detail::RowFromArgb(&c, 1, store_->format, x, store_->Row(y), store_->palette);
  // An opaque pixel cannot spoil what is known about the picture, so the flag is given up just for
  // other alphas.
  if ((c >> 24) != 255) store_->opaqueKnown = !IsAlphaPixelFormat(store_->format);
  return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!store_ || !(xdpi > 0) || !(ydpi > 0)) return SetStatus(InvalidParameter);
  store_->dpiX = xdpi;
  store_->dpiY = ydpi;
  return Ok;
}

// Flattens the picture onto the background colour and makes a GDI bitmap of it; the background's
// own alpha is ignored.
Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* hbmReturn) {
  if (!store_ || !hbmReturn) return SetStatus(InvalidParameter);
  const PixelStore& s = *store_;
  std::vector<uint32_t> pixels(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
  detail::ConvertBlock(s.scan0, s.stride, s.format, s.palette, 0, reinterpret_cast<BYTE*>(pixels.data()), s.width * 4,
                       PixelFormat32bppARGB, {}, 0, s.width, s.height);
  uint32_t bg = background.GetValue();
  uint32_t br = (bg >> 16) & 0xff, bgc = (bg >> 8) & 0xff, bb = bg & 0xff;
  for (uint32_t& p : pixels) {
    uint32_t a = p >> 24;
    // Opaque pixels need no mixing. Their top byte is cleared so that they match the mixed ones,
    // which carry 0 there.
    if (a == 255) {
      p &= 0x00ffffffu;
      continue;
    }
    // Adding 127 rounds the division by 255. For c = 200 over b = 50 with a = 128: 25600 + 6350 +
    // 127 = 32077, which gives 125. With a = 0 the background comes out exactly.
    auto mix = [a](uint32_t c, uint32_t b) { return (c * a + b * (255 - a) + 127) / 255; };
    p = (mix((p >> 16) & 0xff, br) << 16) | (mix((p >> 8) & 0xff, bgc) << 8) | mix(p & 0xff, bb);
  }
  *hbmReturn = detail::MakeHBitmap(s.width, s.height, pixels.data());
  return *hbmReturn ? Ok : SetStatus(Win32Error);
}

}  // namespace Gdiplus
