// TIFF through libtiff over memory: the first page, read through libtiff's RGBA interface (which
// handles every photometric kind); saving writes 8-bit RGB or RGBA with LZW compression.
#include <tiffio.h>

#include <cstring>
#include <mutex>

#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/Pixels.h"

namespace Gdiplus::detail {
namespace {

// Backs libtiff's file callbacks with memory. The writing flag decides which buffer counts as the
// file: the borrowed data and size when reading, the growing bytes vector when writing. libtiff
// keeps only a pointer to this object, so it must outlive the TIFF handle.
struct MemFile {
  std::vector<BYTE> bytes;     // for writing
  const BYTE* data = nullptr;  // for reading
  size_t size = 0;
  // Shared by reads, writes and seeks. While writing it may lie past the end of bytes until the
  // next write fills the gap.
  size_t pos = 0;
  bool writing = false;
};

// Gives a short count near the end and 0 at or past it: with 100 bytes and pos at 96, a request
// for 8 returns 4. It also serves write mode, so libtiff can read back what it has already
// written.
tsize_t ReadProc(thandle_t h, tdata_t buf, tsize_t len) {
  MemFile* f = static_cast<MemFile*>(h);
  const BYTE* src = f->writing ? f->bytes.data() : f->data;
  size_t size = f->writing ? f->bytes.size() : f->size;
  if (len <= 0 || f->pos >= size) return 0;
  size_t n = std::min(static_cast<size_t>(len), size - f->pos);
  std::memcpy(buf, src + f->pos, n);
  f->pos += n;
  return static_cast<tsize_t>(n);
}

// Overwrites in place where bytes already exist, so libtiff can go back and patch offsets, and
// grows the vector only for what lies beyond. With 8 bytes held and pos at 10, writing 4 resizes
// to 14 and leaves bytes 8 and 9 zero.
tsize_t WriteProc(thandle_t h, tdata_t buf, tsize_t len) {
  MemFile* f = static_cast<MemFile*>(h);
  if (!f->writing || len < 0) return -1;
  size_t end = f->pos + static_cast<size_t>(len);
  if (end > f->bytes.size()) f->bytes.resize(end);
  std::memcpy(f->bytes.data() + f->pos, buf, static_cast<size_t>(len));
  f->pos = end;
  return len;
}

// The offset is taken as signed, so a backward move from SEEK_CUR or SEEK_END works. A target
// before the start is refused and leaves pos as it was.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  MemFile* f = static_cast<MemFile*>(h);
  size_t size = f->writing ? f->bytes.size() : f->size;
  int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(f->pos)
                 : whence == SEEK_END ? static_cast<int64_t>(size)
                                      : 0;
  int64_t target = base + static_cast<int64_t>(off);
  if (target < 0) return static_cast<toff_t>(-1);
  // When reading, a target past the end stops at the end: with 100 bytes, a seek to 500 returns
  // 100 and the next read gives 0. When writing it is kept, since WriteProc grows the buffer to
  // reach it.
  if (!f->writing && static_cast<size_t>(target) > size) target = static_cast<int64_t>(size);
  f->pos = static_cast<size_t>(target);
  return static_cast<toff_t>(f->pos);
}

// Nothing to release: the caller owns the MemFile and, after saving, still needs its bytes.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h) {
  MemFile* f = static_cast<MemFile*>(h);
  return static_cast<toff_t>(f->writing ? f->bytes.size() : f->size);
}

// Returning 0 says that mapping is unavailable, so libtiff fetches its data through ReadProc.
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// libtiff prints its complaints by default; damaged files are reported through the status.
void QuietLibtiff() {
  // The handlers are global to the process, so they are set once; a second thread arriving here
  // waits until the first has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// Lets unique_ptr close the handle on every early return of the functions below.
struct TiffCloser {
  void operator()(TIFF* t) const {
    if (t) TIFFClose(t);
  }
};

}  // namespace

// Tries a direct scanline read first and falls back to libtiff's RGBA reader, both filling the
// same store. The status is set to failure up front, so each early null return already carries it,
// and turns to Ok only just before a store is handed back.
std::unique_ptr<PixelStore> DecodeTiff(const BYTE* data, size_t size, Status* status) {
  *status = OutOfMemory;
  QuietLibtiff();
  // Declared before the handle, so that it is destroyed after it: closing may still call back into
  // this object.
  MemFile file;
  file.data = data;
  file.size = size;
  std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFClientOpen("memory", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc));
  if (!tif) return nullptr;
  uint32_t w = 0, h = 0;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  // A width or height tag that is absent stays 0 and is refused by PlausibleSize. The limits are
  // tested before the casts, so a huge unsigned value cannot become a negative INT. All this
  // precedes the allocation: a 1000-byte file may claim at most 1000 * 2800 + 65536 = 2865536
  // bytes, or 716384 pixels.
  if (w > 65535 || h > 65535 || !PlausibleSize(static_cast<INT>(w), static_cast<INT>(h), 4, size, 2800)) return nullptr;
  auto store = NewStore(static_cast<INT>(w), static_cast<INT>(h), PixelFormat32bppARGB);
  if (!store) return nullptr;
  // The picture is read as it is stored, whatever its orientation entry says (both ways of reading
  // below then agree); the entry is handed over with it, as for the other formats.
  uint16_t orientation = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_ORIENTATION, &orientation) == 1) {
    if (orientation >= ORIENTATION_TOPLEFT && orientation <= ORIENTATION_LEFTBOT) store->orientation = orientation;
    // This changes only the directory held in memory, so that the RGBA reader does not flip the
    // rows.
    if (orientation != ORIENTATION_TOPLEFT) TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  }
  // 8-bit RGB(A) strips, as this module writes them, are read as they are: straight alpha stays
  // exact. Everything else goes through libtiff's RGBA interface.
  uint16_t photometric = 0, bits = 0, samples = 0, planar = 0;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  // Associated alpha does not count as straight: its colours are premultiplied and have to take
  // the RGBA path, which undoes that.
  bool straight = extra == 1 && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
  // The scanline size must equal width times samples because TIFFReadScanline fills a whole
  // scanline into the line buffer, which is sized by that product; 10 pixels of 4 samples need
  // exactly 40 bytes.
  if (photometric == PHOTOMETRIC_RGB && bits == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif.get()) &&
      ((samples == 3 && extra == 0) || (samples == 4 && straight)) &&
      TIFFScanlineSize(tif.get()) == static_cast<tmsize_t>(w) * samples) {
    std::vector<BYTE> line(static_cast<size_t>(w) * samples);
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y) {
      // Rows are read in rising order, as compressed strips need. A failed row ends both loops,
      // and the RGBA path below then fills the store again from the top.
      ok = TIFFReadScanline(tif.get(), line.data(), y, 0) >= 0;
      uint32_t* dst = reinterpret_cast<uint32_t*>(store->Row(static_cast<INT>(y)));
      for (uint32_t x = 0; x < w && ok; ++x) {
        const BYTE* p = &line[static_cast<size_t>(x) * samples];
        dst[x] = Color::MakeARGB(samples == 4 ? p[3] : 255, p[0], p[1], p[2]);
      }
    }
    if (ok) {
      // Three samples mean no alpha at all. With four the flag is left alone, and StoreOpaque
      // scans the pixels when asked.
      store->opaqueKnown = samples == 3;
      store->rawFormat = ImageFormatTIFF;
      *status = Ok;
      return store;
    }
  }
  char message[1024] = {0};
  // Asks libtiff whether its RGBA interface can handle this kind of image before the raster is
  // allocated.
  if (!TIFFRGBAImageOK(tif.get(), message)) return nullptr;
  std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
  // The top-left orientation puts the first raster row at the top, matching the store. The final 0
  // asks libtiff not to stop at the first read error.
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) return nullptr;
  // The RGBA interface gives R in the low byte and premultiplied alpha.
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* dst = reinterpret_cast<uint32_t*>(store->Row(static_cast<INT>(y)));
    const uint32_t* src = &raster[static_cast<size_t>(y) * w];
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p = src[x];
      // Swaps red and blue into ARGB order: 0x80402010, with R = 0x10 in the low byte, becomes
      // 0x80102040.
      dst[x] = (TIFFGetA(p) << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
    }
    // Works in place, which UnpremultiplyRow allows because it reads each pixel before writing it.
    UnpremultiplyRow(dst, dst, static_cast<INT>(w));
  }
  store->opaqueKnown = extra == 0;
  store->rawFormat = ImageFormatTIFF;
  *status = Ok;
  return store;
}

// The file is built in a local buffer and moved to *out only at the end, so a failure leaves *out
// untouched.
Status EncodeTiff(const PixelStore& store, std::vector<BYTE>* out) {
  QuietLibtiff();
  std::vector<BYTE> bgra = ToBgra(store);
  // An opaque picture is written with three channels and no alpha, which saves a quarter of the
  // raw data.
  bool opaque = StoreOpaque(store, 0, 0, store.width, store.height);
  int channels = opaque ? 3 : 4;
  MemFile file;
  // Has to be set before the open call, since libtiff writes the file header while opening and
  // WriteProc refuses writes otherwise.
  file.writing = true;
  std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFClientOpen("memory", "w", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc));
  if (!tif) return GenericError;
  TIFF* t = tif.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(store.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(store.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // The default strip size is worked out from the scanline size, so width, sample count and bit
  // depth must be set before this.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  // Declares the fourth sample as straight alpha, which is what ToBgra delivers and what the
  // direct path of DecodeTiff looks for.
  if (!opaque) {
    uint16_t types[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, types);
  }
  std::vector<BYTE> row(static_cast<size_t>(store.width) * static_cast<size_t>(channels));
  for (INT y = 0; y < store.height; ++y) {
    const BYTE* s = &bgra[static_cast<size_t>(y) * static_cast<size_t>(store.width) * 4];
    for (INT x = 0; x < store.width; ++x) {
      BYTE* d = &row[static_cast<size_t>(x) * static_cast<size_t>(channels)];
      // BGRA in, RGB or RGBA out: the first and third bytes change places.
      d[0] = s[x * 4 + 2];
      d[1] = s[x * 4 + 1];
      d[2] = s[x * 4];
      if (channels == 4) d[3] = s[x * 4 + 3];
    }
    if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) return GenericError;
  }
  // Flushing writes the last strip and the directory while an error can still be reported;
  // TIFFClose returns nothing.
  if (!TIFFFlush(t)) return GenericError;
  // Closes the handle before the bytes are moved away, because closing may still write through the
  // callbacks.
  tif.reset();
  *out = std::move(file.bytes);
  return Ok;
}

}  // namespace Gdiplus::detail
