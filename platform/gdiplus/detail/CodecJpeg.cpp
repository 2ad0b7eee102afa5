// JPEG through libjpeg(-turbo). libjpeg reports fatal errors through a callback that must not
// return; it jumps back to the set-up point, so nothing with a destructor is made after it.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/ExifOrientation.h"

namespace Gdiplus::detail {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnError(j_common_ptr info) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(info->err);
  longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

}  // namespace

std::unique_ptr<PixelStore> DecodeJpeg(const BYTE* data, size_t size, Status* status, Size cover) {
  *status = OutOfMemory;
  std::unique_ptr<PixelStore> store;
  std::unique_ptr<BYTE[]> cmykRow;
  jpeg_decompress_struct info;
  ErrorManager err;
  info.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    store.reset();
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  // The APP1 segments are kept for the photo's orientation entry in its EXIF block.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // A baseline block of 64 pixels takes at least a few bits of input.
  if (!PlausibleSize(static_cast<INT>(info.image_width), static_cast<INT>(info.image_height), 3, size, 1100)) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // The saved segments live until the decompressor is destroyed.
  WORD orientation = 0;
  for (jpeg_saved_marker_ptr m = info.marker_list; m && !orientation; m = m->next)
    if (m->marker == JPEG_APP0 + 1) orientation = ExifSegmentOrientation(m->data, m->data_length);
  // The decoder reduces by 2, 4 or 8 as it decodes (its inverse transforms give fewer pixels), far
  // quicker than the whole picture decoded and then reduced.
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(CoveringDenominator(
      static_cast<INT>(info.image_width), static_cast<INT>(info.image_height), orientation, cover, {8, 4, 2}));
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  // Every row is written below (a damaged stream gives rows all the same, or fails whole).
  store =
      NewStore(static_cast<INT>(info.output_width), static_cast<INT>(info.output_height), PixelFormat24bppRGB, false);
  if (!store) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  if (cmyk) cmykRow.reset(new BYTE[static_cast<size_t>(info.output_width) * 4]);
  while (info.output_scanline < info.output_height) {
    BYTE* row = store->Row(static_cast<INT>(info.output_scanline));
    JSAMPROW target = cmyk ? cmykRow.get() : row;
    jpeg_read_scanlines(&info, &target, 1);
    if (cmyk) {
      // Adobe writes inverted CMYK.
      const BYTE* s = cmykRow.get();
      for (JDIMENSION x = 0; x < info.output_width; ++x, s += 4) {
        unsigned k = s[3];
        row[x * 3 + 0] = static_cast<BYTE>(s[2] * k / 255);
        row[x * 3 + 1] = static_cast<BYTE>(s[1] * k / 255);
        row[x * 3 + 2] = static_cast<BYTE>(s[0] * k / 255);
      }
    }
  }
  store->orientation = orientation;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  store->rawFormat = ImageFormatJPEG;
  store->opaqueKnown = true;
  *status = Ok;
  return store;
}

Status EncodeJpeg(const PixelStore& store, int quality, std::vector<BYTE>* out) {
  std::vector<BYTE> bgra = ToBgra(store);
  std::vector<BYTE> row(static_cast<size_t>(store.width) * 3);
  unsigned char* buffer = nullptr;
  unsigned long bytes = 0;
  jpeg_compress_struct info;
  ErrorManager err;
  info.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    free(buffer);
    return GenericError;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &bytes);
  info.image_width = static_cast<JDIMENSION>(store.width);
  info.image_height = static_cast<JDIMENSION>(store.height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const BYTE* s = &bgra[static_cast<size_t>(info.next_scanline) * static_cast<size_t>(store.width) * 4];
    for (INT x = 0; x < store.width; ++x) std::memcpy(&row[static_cast<size_t>(x) * 3], s + x * 4, 3);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  out->assign(buffer, buffer + bytes);
  free(buffer);
  return Ok;
}

}  // namespace Gdiplus::detail
