// Clip compositing: turns one decoded clip frame into its place in the composed output frame. The
// frame composers call AdjustFrameColors on the decoded frame first and CompositeClipFrame last,
// once per clip and frame. Both are plain functions that keep no state between calls.
//
// The clip's overlay block (ClipOverlaySettings of the project model) carries, in its compositing
// bytes (block offset 88 on), the key colour (int32 COLORREF at 0), the key tolerance (int8 at 4,
// 0 to 100; 0 or below switches keying off), the shadow and border outline blocks (16 bytes each at
// 8 and 24, kept for the configuration dialog and not drawn here), the quarter turns clockwise
// (int32 at 40: 1, 2 or 3) and the horizontal and vertical flips (int32 at 44 and 48). Its mask
// reference (block offset 84) holds the clip's mask index: a mask applies when it is above 0 and
// names a picture of the mask list.
#pragma once

#include <cstdint>

#include "ReUse/HulTimeline/ProjectRecords.h"
#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

// Brightness, contrast, hue and saturation of a clip, each -100..100; all 0 means unchanged.
struct ColorAdjustment {
  int32_t brightness = 0;
  int32_t contrast = 0;
  int32_t hue = 0;
  int32_t saturation = 0;
};

// Offsets inside the compositing bytes of ClipOverlaySettings (block offset 88 on).
namespace ClipCompositingLayout {
constexpr uint32_t keyColour = 0, keyLevel = 4, shadow = 8, border = 24, quarterTurns = 40, flipHorizontal = 44,
                   flipVertical = 48;
}  // namespace ClipCompositingLayout

// The 16-byte shadow or border block of a clip's overlay settings.
struct OutlineStyle {
  int8_t width = 0;         // distance or width in pixels, 0 to 30
  int8_t blur = 0;          // 0 to 10
  int8_t transparency = 0;  // percent
  COLORREF colour = 0;      // shadow colour, or gradient start
  COLORREF colour2 = 0;     // gradient end
  int32_t direction = 0;
};
// Reads an outline block from its 16 stored bytes.
OutlineStyle ReadOutlineStyle(const uint8_t* bytes);

// Applies the adjustment to *frame in place: brightness and contrast first, then hue and
// saturation, through the image kit. Nothing happens when all four values are 0 or the frame is
// null; otherwise the frame comes out opaque, its transparent parts blended over black. The first
// two arguments are not read (they keep the argument order of the effect routines).
void AdjustFrameColors(void* reserved, RECT* reservedRect, Gdiplus::Bitmap** frame, const ColorAdjustment* adjustment);

// Draws clip into target at dest (target pixels): flipped in place as the settings ask, turned by
// the quarter turns about dest's centre, cut by the clip's mask picture (stretched over dest: dark
// mask pixels let the frame composed so far show, light ones the clip), and with the key colour's
// tolerance range left out. background is the frame composed so far, the picture under target; it
// fills the masked-out parts of an unturned clip. A turned clip, or one drawn without a
// background, leaves its masked-out parts transparent, so the target's own pixels show there.
// Null settings draw the clip plainly. The caller keeps clip and background.
void CompositeClipFrame(Gdiplus::Graphics* target, const RECT* dest, Gdiplus::Bitmap* clip,
                        const ClipOverlaySettings* settings, CPtrArray* maskImages, Gdiplus::Bitmap* background);

// A new 32-bit bitmap of the smaller width and height of image and mask (the caller deletes it):
// where the mask pixel is darker than the key (a COLORREF) in red, green and blue alike, the
// backdrop's pixel; elsewhere the image's colour, opaque. With a null backdrop those pixels are
// left transparent instead (a 32-bit ARGB result). Null when image or mask is missing.
Gdiplus::Bitmap* BlendByColorKey(Gdiplus::Bitmap* image, Gdiplus::Bitmap* mask, Gdiplus::Bitmap* backdrop,
                                 COLORREF key);
// Like BlendByColorKey without a backdrop: where the mask is darker than a non-zero key the pixel
// becomes black with all four bytes 0; elsewhere the image's colour. A new 32-bit RGB bitmap.
Gdiplus::Bitmap* MaskByColorKey(Gdiplus::Bitmap* image, Gdiplus::Bitmap* mask, COLORREF key);

// A form of CompositeClipFrame without mask. style points at the compositing bytes of the overlay
// settings. Below a key tolerance (level) of 1 the clip is drawn as it is; otherwise through a
// colour matrix that lightens each channel towards white by the level (c' = c + (255 - c) * level /
// 100 of the key colour's channel, as a factor c' / 255) and draws it with opacity 1 - level / 100.
void CompositeClipFrameTinted(Gdiplus::Graphics* target, const RECT* dest, Gdiplus::Bitmap* clip, const uint8_t* style);
// Redraws clip in place over transparent white, through the same tint when the level is at least
// 1, then turns it by the quarter turns and flips it as style asks.
void StyleClipFrameInPlace(Gdiplus::Bitmap* clip, const uint8_t* style);
// Strokes the closed polygon of the points with the style's width (nothing below 1) and alpha
// transparency * 255 / 100. Kind 0: a pen whose brush is a path gradient over the polygon from the
// first to the second colour. Kind 1: a solid pen of the first colour, the polygon moved to the
// rectangle's centre and `offset` pixels further in the style's direction (0 up-left, 1 up,
// 2 up-right, 3 left, 4 none, 5 right, 6 down-left, 7 down, 8 down-right; any other value none).
void DrawOutlinePolygon(Gdiplus::Graphics* target, const RECT* rect, int kind, int offset, const POINT* points,
                        int count, const OutlineStyle* style);
