// PNG through libpng's simplified interface.
#include <png.h>

#include <cstring>

#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/ExifOrientation.h"
#include "platform/gdiplus/detail/Pixels.h"

namespace Gdiplus::detail {

bool NextPngChunk(const BYTE* data, size_t size, size_t* at, const BYTE** type, const BYTE** body, size_t* length) {
  // A length, a type, the data and a check value.
  if (!data || *at > size || size - *at < 12) return false;
  const BYTE* p = data + *at;
  const size_t n = (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | size_t{p[3]};
  if (n > size - *at - 12) return false;
  *type = p + 4;
  *body = p + 8;
  *length = n;
  *at += 12 + n;
  return true;
}

std::unique_ptr<PixelStore> DecodePng(const BYTE* data, size_t size, Status* status) {
  *status = OutOfMemory;
  // A chunk that claims more than the file holds marks a damaged file, which is refused before the
  // library makes room for what the chunk claims.
  size_t at = 8;
  const BYTE *type = nullptr, *body = nullptr;
  size_t length = 0;
  for (bool ended = false; !ended && size - at >= 12; ended = std::memcmp(type, "IEND", 4) == 0)
    if (!NextPngChunk(data, size, &at, &type, &body, &length)) return nullptr;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
  // Deflate packs at most about 1032 bytes into one.
  if (!PlausibleSize(static_cast<INT>(image.width), static_cast<INT>(image.height), 4, size, 1100)) {
    png_image_free(&image);
    return nullptr;
  }
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 || (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_BGRA;
  auto store = NewStore(static_cast<INT>(image.width), static_cast<INT>(image.height), PixelFormat32bppARGB);
  if (!store) {
    png_image_free(&image);
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, store->scan0, store->stride, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  store->opaqueKnown = !alpha || BlockOpaque(store->scan0, store->stride, 0, 0, store->width, store->height);
  store->rawFormat = ImageFormatPNG;
  store->orientation = PngOrientation(data, size);
  *status = Ok;
  return store;
}

Status EncodePng(const PixelStore& store, std::vector<BYTE>* out) {
  std::vector<BYTE> bgra = ToBgra(store);
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(store.width);
  image.height = static_cast<png_uint_32>(store.height);
  bool opaque = StoreOpaque(store, 0, 0, store.width, store.height);
  std::vector<BYTE> rows;
  const void* pixels = bgra.data();
  png_int_32 stride = store.width * 4;
  if (opaque) {
    // Opaque pictures are written without an alpha channel.
    rows.resize(static_cast<size_t>(store.width) * static_cast<size_t>(store.height) * 3);
    for (size_t i = 0, n = static_cast<size_t>(store.width) * static_cast<size_t>(store.height); i < n; ++i)
      std::memcpy(&rows[i * 3], &bgra[i * 4], 3);
    image.format = PNG_FORMAT_BGR;
    pixels = rows.data();
    stride = store.width * 3;
  } else {
    image.format = PNG_FORMAT_BGRA;
  }
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels, stride, nullptr)) {
    png_image_free(&image);
    return GenericError;
  }
  out->resize(bytes);
  if (!png_image_write_to_memory(&image, out->data(), &bytes, 0, pixels, stride, nullptr)) {
    png_image_free(&image);
    return GenericError;
  }
  out->resize(bytes);
  return Ok;
}

}  // namespace Gdiplus::detail
