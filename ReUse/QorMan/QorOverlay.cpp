/*
 * Draws recorded overlays onto a device context or straight into a picture's pixels, and converts
 * pictures between the recording's own form, GDI, GDI+ and PNG bytes. DrawRecordingOverlays turns
 * positions in thousandths into device pixels and passes the cursor on to DrawRecordedCursor,
 * while DrawCaptureTime works in percent on the picture's own rows. Images read from memory go
 * through LoadBytes, whose result is either released to the caller or turned into a GDI bitmap.
 * The functions share no state, so the only order that matters is the drawing order, in which
 * later overlays cover earlier ones.
 */
#include "ReUse/QorMan/QorOverlay.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"

namespace {

// The negative height makes the rows run top-down, the order in which the picture code copies
// them. Clearing the structure first leaves the remaining header fields and the colour entry at 0,
// which BI_RGB accepts.
BITMAPINFO TopDownInfo(int width, int height, int bits) {
  BITMAPINFO bmi;
  std::memset(&bmi, 0, sizeof(bmi));
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = static_cast<WORD>(bits);
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

// Refuses a missing list and an index outside it, so callers can pass a recorded index unchecked,
// including the -1 that a low byte of 0xFF becomes.
HBITMAP ImageAt(const CArray<HBITMAP>* images, int index) {
  return images && index >= 0 && index < images->GetSize() ? images->GetAt(index) : nullptr;
}

// Callers that want the image at its own size pass an empty area, with right equal to x and bottom
// equal to y. A null image draws nothing, so the result of ImageAt can be passed straight in.
void DrawImage(HDC hdc, HBITMAP image, int x, int y, int right, int bottom) {
  if (!image) return;
  CRect area(x, y, right, bottom);
  CGdiDrawing::DrawBitmapTransparent(image, hdc, &area);
}

// A picture file held in memory as a GDI+ bitmap, through a stream over a copy of the bytes.
std::unique_ptr<Gdiplus::Bitmap> LoadBytes(const BYTE* bytes, size_t size) {
  // The upper limit keeps the size within the UINT that the stream call takes, so the cast below
  // loses nothing.
  if (!bytes || size == 0 || size > 0x7FFFFFFF) return nullptr;
  IStream* stream = SHCreateMemStream(bytes, static_cast<UINT>(size));
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
  // Gives up only this function's reference; GDI+ keeps its own for as long as the bitmap needs
  // the stream.
  stream->Release();
  // FromStream can return an object even when decoding failed, so its status has to be looked at
  // as well as the pointer.
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) return nullptr;
  return bitmap;
}

}  // namespace

// Null is answered before the pointer is built, because a shared_ptr made from null with a deleter
// would still run that deleter.
QorBitmapHandle QorAdoptBitmapHandle(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  return QorBitmapHandle(bitmap, [](HBITMAP b) { DeleteObject(b); });
}

QorGdiplusBitmap QorAdoptGdiplusBitmap(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  return QorGdiplusBitmap(bitmap);
}

// release() takes the bitmap out of its unique_ptr, so from here the caller owns it; a failed load
// stays null.
Gdiplus::Bitmap* QorLoadImageBytes(const BYTE* bytes, size_t size) { return LoadBytes(bytes, size).release(); }

HBITMAP QorImageToBitmap(const BYTE* bytes, size_t size) {
  // The GDI+ bitmap lives only for this call; the GDI bitmap made from it is an object of its own
  // and outlives it.
  const std::unique_ptr<Gdiplus::Bitmap> image = LoadBytes(bytes, size);
  HBITMAP bitmap = nullptr;
  // On a fully transparent white: transparent parts of the cursor come out white.
  if (image && image->GetHBITMAP(Gdiplus::Color(0, 255, 255, 255), &bitmap) != Gdiplus::Ok) bitmap = nullptr;
  return bitmap;
}

// Encodes into a memory stream that grows as needed, then copies the stream into png. The early
// returns leave png as it was, whereas a failure after the stream exists empties it.
bool QorBitmapToImage(HBITMAP bitmap, QorImage* png) {
  if (!bitmap || !png) return false;
  const std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
  const CLSID encoder = CGdiplusDrawing::GetEncoderClsidForMime("image/png");
  if (!image || image->GetLastStatus() != Gdiplus::Ok) return false;
  IStream* stream = SHCreateMemStream(nullptr, 0);
  if (!stream) return false;
  bool ok = image->Save(stream, &encoder) == Gdiplus::Ok;
  ULONGLONG size = 0;
  // The size is known only after saving. Zero counts as a failure, and the upper limit keeps the
  // ULONG cast of the read below exact.
  ok = ok && stream->GetSize(&size) == S_OK && size > 0 && size < 0x7FFFFFFF;
  if (ok) {
    LARGE_INTEGER start;
    start.QuadPart = 0;
    png->resize(static_cast<size_t>(size));
    ULONG got = 0;
    // Saving leaves the stream position behind the data, so it is moved back to the start before
    // reading. A read may succeed with fewer bytes than asked, hence the comparison of got with
    // size.
    ok = stream->Seek(start, STREAM_SEEK_SET, nullptr) == S_OK &&
         SUCCEEDED(stream->Read(png->data(), static_cast<ULONG>(size), &got)) && got == size;
  }
  stream->Release();
  if (!ok) png->clear();
  return ok;
}

// GDI+ takes caller-owned rows only with a stride divisible by 4, and it would read stride *
// height bytes from them. Both are checked first, so a picture with too few pixels gives null
// instead of a read past its end.
Gdiplus::Bitmap* QorPictureToGdiplusBitmap(const QorPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.stride % 4 != 0 ||
      picture.pixels.size() < static_cast<size_t>(picture.stride) * static_cast<size_t>(picture.height))
    return nullptr;
  // A view of the picture's rows, copied into a bitmap of its own.
  Gdiplus::Bitmap view(picture.width, picture.height, picture.stride, Gdiplus::PixelFormat24bppRGB,
                       const_cast<BYTE*>(picture.pixels.data()));
  if (view.GetLastStatus() != Gdiplus::Ok) return nullptr;
  return view.Clone(Gdiplus::Rect(0, 0, picture.width, picture.height), Gdiplus::PixelFormat24bppRGB);
}

// GDI+ draws directly into picture->pixels, so nothing has to be copied back. The vector must not
// be resized while the target bitmap exists.
void DrawCaptureTime(QorPicture* picture, int32_t time, const TimestampOverlaySettings& stamp) {
  if (!picture || time <= 0 || picture->width <= 0 || picture->height <= 0 || picture->stride % 4 != 0) return;
  const std::wstring text = CTime(static_cast<time_t>(time)).Format("%Y-%m-%d %H:%M:%S").ToWide();
  // The picture's own rows, drawn on in place.
  Gdiplus::Bitmap target(picture->width, picture->height, picture->stride, Gdiplus::PixelFormat24bppRGB,
                         picture->pixels.data());
  if (target.GetLastStatus() != Gdiplus::Ok) return;
  Gdiplus::Graphics g(&target);
  const Gdiplus::Font font(L"System", 32, Gdiplus::FontStyleRegular);
  const COLORREF colour = static_cast<COLORREF>(stamp.colour);
  // A COLORREF keeps red in its lowest byte, unlike GDI+'s ARGB, so the channels are taken out one
  // by one; 255 makes the text opaque.
  const Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour)));
  Gdiplus::StringFormat format;
  // The text is centred across the box and starts at its top edge.
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentNear);
  // The settings are percentages of the picture. The division is done in whole numbers before the
  // conversion: 7 percent of 1080 is 75, not 75.6. The 64-bit extent keeps the product from
  // overflowing.
  auto part = [](int64_t extent, int32_t percent) { return static_cast<Gdiplus::REAL>(extent * percent / 100); };
  const Gdiplus::RectF box(part(picture->width, stamp.left), part(picture->height, stamp.top),
                           part(picture->width, stamp.width), part(picture->height, stamp.height));
  g.DrawString(text.c_str(), -1, &font, box, &format, &brush);
}

HBITMAP QorPictureToBitmap(const QorPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return nullptr;
  const BITMAPINFO bmi = TopDownInfo(picture.width, picture.height, 24);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  // Row by row, each within both pictures: a damaged recording's picture can hold rows of another
  // width or fewer rows than its size says.
  const size_t dibStride = static_cast<size_t>(QorPicture::StrideFor(picture.width));
  // A picture without a stride is read as if its rows were padded like those of the DIB.
  const size_t srcStride = picture.stride > 0 ? static_cast<size_t>(picture.stride) : dibStride;
  const size_t rowBytes = std::min(dibStride, srcStride);
  for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
    // Stops at the first row that would end beyond the stored pixels. With 12-byte rows and 30
    // bytes, rows 0 and 1 end at 12 and 24 and are copied, while row 2 would end at 36 and is left
    // out.
    if (y * srcStride + rowBytes > picture.pixels.size()) break;
    std::memcpy(static_cast<BYTE*>(bits) + y * dibStride, picture.pixels.data() + y * srcStride, rowBytes);
  }
  return bitmap;
}

// Takes one of two routes: on a 24-bit display the DIB's rows are copied as they are, otherwise
// GDI delivers 32-bit rows that FromBgrx32 converts. A failure on either route gives an empty
// picture.
QorPicture QorBitmapToPicture(HBITMAP bitmap) {
  BITMAP bm;
  std::memset(&bm, 0, sizeof(bm));
  if (!bitmap || !GetObject(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return QorPicture();
  // At 24 bits the display's own DIB of the frame is the picture as it lies: rows top-down, each
  // padded to whole words.
  if (CGdiDrawing::DisplayDepth() == 24) {
    BITMAPFILEHEADER fileHeader{};
    BYTE* block = nullptr;
    HGLOBAL handle = nullptr;
    QorPicture picture;
    // The pixel offset must equal the two headers alone, because the rows are then looked for
    // directly behind the info header; a colour table in between would shift them.
    if (CGdiDrawing::BitmapToDib(bitmap, &fileHeader, &block, &handle) && block &&
        fileHeader.bfOffBits == sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) {
      picture.width = bm.bmWidth;
      picture.height = bm.bmHeight;
      picture.stride = QorPicture::StrideFor(bm.bmWidth);
      const BYTE* rows = block + sizeof(BITMAPINFOHEADER);
      // assign copies the rows, which has to happen before the block's memory is freed below.
      picture.pixels.assign(rows, rows + static_cast<size_t>(picture.stride) * static_cast<size_t>(bm.bmHeight));
    }
    // The memory is released whenever a handle came back, even if the block was not usable.
    if (handle) {
      GlobalUnlock(handle);
      GlobalFree(handle);
    }
    return picture;
  }
  BITMAPINFO bmi = TopDownInfo(bm.bmWidth, bm.bmHeight, 32);
  // At 32 bits a row needs no padding, so width * 4 is its exact length. The cast on the first
  // factor makes the whole product a size_t.
  std::vector<BYTE> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // GetDIBits returns the number of rows it copied; fewer than the full height counts as a
  // failure.
  if (rows != bm.bmHeight) return QorPicture();
  return QorPicture::FromBgrx32(pixels.data(), bm.bmWidth, bm.bmHeight, bm.bmWidth * 4);
}

// Draws in a fixed order: text, graphic, recorded cursor, then the section B image on top. Each
// part has its own condition, so a missing one does not stop those after it.
void DrawRecordingOverlays(CDC* dc, const RECT* frame, const RecordingTextOverlay* text, Gdiplus::Image* graphic,
                           const VideoStreamInfo* video, const CArray<HBITMAP>* imagesA,
                           const RecordingCursorRecord* cursor, HBITMAP cursorImage, const int32_t cursorBlock[4],
                           const CArray<HBITMAP>* imagesB, signed char imageIndexB) {
  if (!dc || !frame) return;
  const HDC hdc = dc->GetSafeHdc();
  const int64_t w = frame->right - frame->left;
  const int64_t h = frame->bottom - frame->top;
  // Thousandths become pixels from the frame's edge: with left 10 and a width of 800, 250 gives 10
  // + 200 = 210. The 64-bit width and height keep the products from overflowing.
  auto x = [&](int32_t thousandths) { return static_cast<int>(frame->left + w * thousandths / 1000); };
  auto y = [&](int32_t thousandths) { return static_cast<int>(frame->top + h * thousandths / 1000); };

  if (text && text->showText) {
    LOGFONT lf;
    std::memcpy(&lf, text->font, sizeof(lf));
    // The stored face name may fill its whole field, so its last character is forced to 0.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    RECT box{x(text->textLeft), y(text->textTop), x(text->textLeft) + static_cast<int>(w * text->textWidth / 1000),
             y(text->textTop) + static_cast<int>(h * text->textHeight / 1000)};
    SetTextColor(hdc, static_cast<COLORREF>(text->textColour));
    SetBkColor(hdc, static_cast<COLORREF>(text->textBackColour));
    // One byte longer than the stored text and zeroed, so a text that fills its field is still
    // terminated for DrawText, which is given length -1.
    char body[sizeof(text->text) + 1] = {};
    std::memcpy(body, text->text, sizeof(text->text));
    DrawText(hdc, body, -1, &box, 0);
    if (font) {
      // The old font goes back before the new one is deleted, since a font must not be deleted
      // while selected. If no font could be made, the text is drawn in the font the DC already
      // had.
      SelectObject(hdc, old);
      DeleteObject(font);
    }
  }

  // Only the graphic's position follows the frame; its width and height stay the image's own.
  if (text && text->showGraphic == 1 && graphic) {
    CGdiplusDrawing::DrawImageOnDC(hdc, graphic, x(text->graphicLeft), y(text->graphicTop),
                                   static_cast<int>(graphic->GetWidth()), static_cast<int>(graphic->GetHeight()));
  }

  if (video && video->cursorFlag && cursorBlock)
    DrawRecordedCursor(dc, frame, imagesA, cursor, cursorImage, cursorBlock);

  if (video && video->cursorImageFlag && imageIndexB >= 0) {
    // The position is the middle of the frame: for a frame from 100 to 500, cx is 100 + 200 = 300.
    const int cx = static_cast<int>(frame->left + w / 2);
    const int cy = static_cast<int>(frame->top + h / 2);
    DrawImage(hdc, ImageAt(imagesB, imageIndexB), cx, cy, cx, cy);
  }
}

void DrawRecordedCursor(CDC* dc, const RECT* frame, const CArray<HBITMAP>* images, const RecordingCursorRecord* cursor,
                        HBITMAP cursorImage, const int32_t position[4]) {
  if (!dc || !frame || !position) return;
  const HDC hdc = dc->GetSafeHdc();
  const int64_t w = frame->right - frame->left;
  const int64_t h = frame->bottom - frame->top;
  const int cx = static_cast<int>(frame->left + w * position[1] / 1000);
  const int cy = static_cast<int>(frame->top + h * position[2] / 1000);
  // The low byte is read as signed, so 0xFF becomes -1, which ImageAt answers with null.
  const signed char index = static_cast<signed char>(position[0] & 0xFF);
  const int click = position[3] & 0xFF;
  if (!cursor || cursor->start < 0) {
    DrawImage(hdc, ImageAt(images, index), cx, cy, cx, cy);
    return;
  }
  const HBITMAP image = cursorImage ? cursorImage : ImageAt(images, index);
  // The recorded point is the top left corner of the area, and the shapes below use the same area
  // as the image.
  CRect area(cx, cy, cx + cursor->width, cy + cursor->height);
  DrawImage(hdc, image, area.left, area.top, area.right, area.bottom);
  // The shapes are drawn after the image, so they lie over it, and also when there is no image at
  // all. A shape number of 0 or less draws none.
  if (cursor->highlightShape > 0)
    CGdiDrawing::DrawShape(dc, cursor->highlightColour, cursor->highlightColour, cursor->highlightShape, &area);
  if (click == 1 && cursor->leftShape > 0)
    CGdiDrawing::DrawShape(dc, cursor->leftColour, cursor->leftColour, cursor->leftShape, &area);
  if (click == 2 && cursor->rightShape > 0)
    CGdiDrawing::DrawShape(dc, cursor->rightColour, cursor->rightColour, cursor->rightShape, &area);
}
