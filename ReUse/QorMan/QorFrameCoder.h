// The frame records of the recording container, as its two writers make them: each picture is
// stored whole (a key frame) or as its changes against the current key frame, zlib-compressed,
// behind the record's capture time, has-data byte, key index and payload size, and followed by the
// cursor tails the recording carries. The coder keeps the key frame's picture between frames in
// one of two slots, so no picture is copied or allocated per frame once the slots have grown.
#pragma once

#include <cstdint>
#include <vector>

#include "ReUse/QorMan/Common/QorPicture.h"
#include "platform/base/base.h"

class QorFrameCoder {
 public:
  // The change coder cuts the frame in `blocks` blocks and a differing block in `subBlocks`; zlib
  // runs at `level`.
  QorFrameCoder(int blocks, int subBlocks, int level) : blocks_(blocks), subBlocks_(subBlocks), level_(level) {}

  // Forgets the key frame and frees the slots.
  void Reset();
  // The slot that receives the next picture.
  QorPicture& Incoming() { return slots_[current_]; }
  bool HasKeyFrame() const { return keySlot_ >= 0; }
  const QorPicture* KeyFrame() const { return keySlot_ >= 0 ? &slots_[keySlot_] : nullptr; }

  // Builds the record of the picture in Incoming(), which has the key frame's size when there is
  // one: the capture time (seconds since 1970, 0 for none), then the payload, then the 16-byte
  // cursor block when `cursor16` is set and the 1-byte tail when `tail1` is set. False when the
  // picture cannot be compressed (nothing is built).
  bool BuildRecord(int32_t captureTime, const BYTE* cursor16, const BYTE* tail1, std::vector<BYTE>* record);
  // The record just built has been stored as frame `frameIndex`: a frame stored whole becomes the
  // key frame, and the next picture goes to the other slot.
  void Accept(int frameIndex);

 private:
  int blocks_, subBlocks_, level_;
  QorPicture slots_[2];
  int keySlot_ = -1;
  int current_ = 0;
  int keyIndex_ = -1;
  bool builtWhole_ = false;
  std::vector<BYTE> diff_;
  std::vector<BYTE> pack_;
};
