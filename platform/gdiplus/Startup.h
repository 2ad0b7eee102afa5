// Start-up and shut-down of the GDI+ layer, and the codec listings. The layer needs no global
// set-up; the calls keep GDI+'s contract (a token per start-up) so callers read as they do.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// The encoders (and decoders), in GDI+'s order: BMP, JPEG, GIF, TIFF, PNG. The size is the byte
// size of the block that GetImageEncoders fills: the records followed by their texts.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);
Status GetImageDecodersSize(UINT* numDecoders, UINT* size);
Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders);

}  // namespace Gdiplus
