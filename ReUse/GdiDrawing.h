// CGdiDrawing: static GDI drawing helpers of the foundation library (shapes and fills, bitmaps,
// screen capture, .bmp files) and the frame difference coder of the recording format.
#pragma once

#include "platform/base/base.h"

class CGdiDrawing {
 public:
  virtual ~CGdiDrawing() = default;

  // ---- Shapes, fills, bitmaps, screen capture and .bmp files ----

  // ---- Frame difference coding (GdiDrawingDiff.cpp) ----
  // A change list (FrameDiff) is a run of entries laid end to end, little-endian, in increasing
  // offset order. Two-level entries (sub-block count 2 or more, the form recordings store): int32
  // offset into the frame, int32 length n, then the n bytes of the new frame. Single-level entries
  // (sub-block count below 2, and the two older coders): int32 offset, then the bytes of the
  // piece, whose size the reader must know. The reported length of a change list is the bytes of
  // its entries plus one (a trailing zero byte that belongs to no entry), or 0 when nothing
  // differs.

  // Codes the difference of current against reference (both total bytes) into out. The frame is
  // cut into `blocks` blocks (the last one takes the rest); a differing block is written whole in
  // the single-level form, or cut into `subBlocks` sub-blocks (the last one takes the rest) whose
  // differing ones are written in the two-level form. Gives up (returns 0, *outLength unchanged)
  // once the list reaches 30 % of the frame after any sub-block or 75 % after any block, when an
  // entry would not fit in outCapacity bytes (when outCapacity is 0 or more), or for a null
  // pointer, a total below 1 or a block count below 1. Else returns 1 with the reported length
  // in *outLength (0 for equal frames).
  static int DiffFrameBuffers(int total, const BYTE* reference, const BYTE* current, int blocks, int subBlocks,
                              BYTE* out, int* outLength, int outCapacity = -1);

  // Rebuilds a frame from its key frame and a two-level change list of diffLength bytes: copies
  // the total bytes of reference into out (out may be reference itself) and then copies every
  // entry's bytes to its offset, while 8 or more bytes of the list remain. Returns 1; returns 0,
  // writing nothing, when an entry runs past the end of the list or outside the frame, or for a
  // null pointer or a negative size.
  static int ApplyFrameDiff(int total, const BYTE* reference, const BYTE* diff, int diffLength, BYTE* out);

  // Compares the two halves of the range [offset, offset + size) of the two frames (the first
  // half takes the odd byte); a differing half longer than minSize (at least 1) is searched the
  // same way, a shorter one is written as a single-level entry. *written counts the bytes
  // written to out so far and grows by each entry. The bytes written never exceed the size of
  // the range plus 4 per entry.
  static void DiffFrameRangeRecursive(const BYTE* reference, const BYTE* current, int offset, int size, int minSize,
                                      BYTE* out, int* written);

  // The same search over the whole frame, made level by level instead of by recursion, giving
  // the same entries. Returns 1 with the bytes written in *outLength, or 0 for a null pointer or
  // a total below 1.
  static int DiffFrameBuffersByHalving(int total, const BYTE* reference, const BYTE* current, int minSize, BYTE* out,
                                       int* outLength);
};
