// The picture edges of the recording code: the overlays drawn over its frames (the user-info text
// and graphic, the cursor with its highlight and click shapes, the cursor image of section B, the
// capture time), and the conversions between its pictures, GDI bitmaps, GDI+ bitmaps and the
// image files it stores.
#pragma once

#include <memory>

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDC.h"

// A GDI bitmap held by several owners (a decoder and the play lists it hands its cursor track to),
// deleted with the last of them.
using QorBitmapHandle = std::shared_ptr<HBITMAP__>;
// Takes ownership of a bitmap (null stays null).
QorBitmapHandle QorAdoptBitmapHandle(HBITMAP bitmap);
// A GDI+ picture held the same way.
using QorGdiplusBitmap = std::shared_ptr<Gdiplus::Bitmap>;
QorGdiplusBitmap QorAdoptGdiplusBitmap(Gdiplus::Bitmap* bitmap);

// Draws onto dc inside frame: the text of the text overlay, its graphic (null: none), the cursor
// and the cursor image of section B. imagesA and imagesB are the cursor images (an entry may be
// null); cursorImage is the cursor record's own image (null: imagesA by the block's index);
// cursorBlock is the frame's 16-byte tail as four int32 (byte 0 the image index, then x and y in
// thousandths of the frame, then the click state in the low byte of the fourth).
void DrawRecordingOverlays(CDC* dc, const RECT* frame, const RecordingTextOverlay* text, Gdiplus::Image* graphic,
                           const VideoStreamInfo* video, const CArray<HBITMAP>* imagesA,
                           const RecordingCursorRecord* cursor, HBITMAP cursorImage, const int32_t cursorBlock[4],
                           const CArray<HBITMAP>* imagesB, signed char imageIndexB);

// Draws the recorded cursor onto dc at a position in frame: position holds the image index (low
// byte), x and y in thousandths of the frame's width and height, and the click kind (low byte of
// the fourth: 1 left, 2 right). Without cursor-effect settings (null, or a negative start) the image
// of the list at the index is drawn at its own size; with them, the settings' own image (or the
// list's when it has none) at the settings' width and height, with the highlight shape and the
// shape of the click over it.
void DrawRecordedCursor(CDC* dc, const RECT* frame, const CArray<HBITMAP>* images, const RecordingCursorRecord* cursor,
                        HBITMAP cursorImage, const int32_t position[4]);

// Draws a frame's capture time (seconds since 1970, shown in local time as "%Y-%m-%d %H:%M:%S")
// onto the picture, in the rectangle and colour of the time-stamp settings. A time of 0 or less
// draws nothing.
void DrawCaptureTime(QorPicture* picture, int32_t time, const TimestampOverlaySettings& stamp);

// A 24-bit DIB section holding the picture (null when it cannot be made); the caller deletes it.
HBITMAP QorPictureToBitmap(const QorPicture& picture);
// The pixels of a bitmap as a picture (empty when it cannot be read).
QorPicture QorBitmapToPicture(HBITMAP bitmap);
// A new 24-bit GDI+ bitmap of the picture (null when it is empty); the caller deletes it.
Gdiplus::Bitmap* QorPictureToGdiplusBitmap(const QorPicture& picture);

// The picture of an image file held in memory as a new GDI+ bitmap; null when the bytes are no
// image. The caller deletes it.
Gdiplus::Bitmap* QorLoadImageBytes(const BYTE* bytes, size_t size);
// A cursor image (the bytes of its PNG file) as a new bitmap composed on white; null when the
// bytes are no image. The caller deletes it.
HBITMAP QorImageToBitmap(const BYTE* bytes, size_t size);
// The PNG file bytes of a bitmap; false when it cannot be converted.
bool QorBitmapToImage(HBITMAP bitmap, QorImage* png);
