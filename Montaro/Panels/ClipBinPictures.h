// The pictures the clip bin keeps for its cells: no larger than a cell draws them, each made at
// that size as it is read (a video's first frame in the conversion of the decoded picture, a
// photo read reduced where its codec can), so that the bin never holds a whole photo or a whole
// frame to draw a small one.
#pragma once

#include "platform/base/base.h"

namespace Gdiplus {
class Bitmap;
}  // namespace Gdiplus

// The side of a video's picture in the bin: its first frame at most this many pixels each way.
constexpr int kClipBinVideoPictureSide = 60;

// The most a cell of a grid of `cols` x `rows` cells draws a picture at on a `screenW` x
// `screenH` screen: the grid is never wider or higher than the screen, so a cell never draws more
// than the screen's width over the columns and its height over the rows.
SIZE ClipBinPictureBound(int screenW, int screenH, int cols, int rows);

// A video's picture: its first frame in the proportions it is shown at (its samples' and its
// turn's), made at most kClipBinVideoPictureSide pixels on either side (a smaller video's enlarged
// to that size); a new bitmap, or null when no frame can be read.
Gdiplus::Bitmap* ClipBinVideoPicture(const CString& path);

// A picture file's picture, turned as its file says and fitted within `bound` at its own
// proportions (one that fits is kept at its size); a new bitmap, or null when it cannot be read.
Gdiplus::Bitmap* ClipBinStillPicture(const CString& path, SIZE bound);
