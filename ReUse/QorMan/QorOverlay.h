// Drawing the overlays of a recording over its frames: the user-info text, the cursor with its
// highlight and click shapes, and the cursor-image of section B.
#pragma once

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CDC.h"

// Draws onto dc inside frame. imagesA and imagesB are the cursor images as bitmaps (an entry may
// be null); cursorImage is the image of the cursor record (null: imagesA by the block's index);
// cursorBlock is the frame's 16-byte tail as four int32 (byte 0 the image index, then x and y in
// thousandths of the frame, then the click state in the low byte of the fourth).
void DrawRecordingOverlays(CDC* dc, const RECT* frame, const RecordingTextOverlay* text, const VideoStreamInfo* video,
                           const CArray<HBITMAP>* imagesA, const RecordingCursorRecord* cursor, HBITMAP cursorImage,
                           const int32_t cursorBlock[4], const CArray<HBITMAP>* imagesB, signed char imageIndexB);

// A 24-bit DIB section holding the picture (null when it cannot be made); the caller deletes it.
HBITMAP QorPictureToBitmap(const QorPicture& picture);
// The pixels of a bitmap as a picture (empty when it cannot be read).
QorPicture QorBitmapToPicture(HBITMAP bitmap);
