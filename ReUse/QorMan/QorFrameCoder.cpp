/*
 * Turns frames into compressed records, each holding a whole frame, its changes against the key
 * frame, or no data when it equals the key. Two picture slots are used: one receives the incoming
 * frame while the other can hold the key. BuildRecord leaves the key state alone; Accept, called
 * once the record is stored, makes a whole frame the new key.
 */
#include "ReUse/QorMan/QorFrameCoder.h"

#include <zlib.h>

#include <cstring>

#include "ReUse/GdiDrawing.h"
#include "platform/base/LittleEndian.h"

void QorFrameCoder::Reset() {
  slots_[0] = QorPicture();
  slots_[1] = QorPicture();
  keySlot_ = -1;
  current_ = 0;
  keyIndex_ = -1;
  diff_ = {};
  pack_ = {};
}

bool QorFrameCoder::BuildRecord(int32_t captureTime, const BYTE* cursor16, const BYTE* tail1,
                                std::vector<BYTE>* record) {
  const QorPicture& current = slots_[current_];
  const int raw = static_cast<int>(current.pixels.size());
  BYTE hasData = 1;
  int32_t reference = -1;
  const BYTE* stored = current.pixels.data();
  int storedBytes = raw;
  if (keySlot_ >= 0) {
    const QorPicture& key = slots_[keySlot_];
    if (key.pixels.size() != current.pixels.size()) return false;
    reference = keyIndex_;
    if (std::memcmp(key.pixels.data(), current.pixels.data(), static_cast<size_t>(raw)) == 0) {
      // The reference still names the key, so a reader can repeat that frame without any data.
      hasData = 0;
    } else {
      diff_.resize(static_cast<size_t>(raw));
      int diffLength = 0;
      if (CGdiDrawing::DiffFrameBuffers(raw, key.pixels.data(), current.pixels.data(), blocks_, subBlocks_,
                                        diff_.data(), &diffLength, raw)) {
        stored = diff_.data();
        storedBytes = diffLength;
      } else {
        reference = -1;  // too many changes: the frame is stored whole and becomes the key
      }
    }
  }
  // The output room zlib may need, so that no frame is ever dropped for compressing badly.
  uLongf packed = 0;
  if (hasData) {
    pack_.resize(compressBound(static_cast<uLong>(storedBytes)));
    packed = static_cast<uLongf>(pack_.size());
    if (compress2(pack_.data(), &packed, stored, static_cast<uLong>(storedBytes), level_) != Z_OK) return false;
  }
  const size_t tails = (cursor16 ? 16 : 0) + (tail1 ? 1 : 0);
  // The fixed part takes 13 bytes: time 4, flag 1, reference 4, packed size 4. With 500 packed
  // bytes and both tails the record has 530 bytes, and tail1 is the last.
  record->assign(13 + packed + tails, 0);
  BYTE* r = record->data();
  WriteLE32(r, captureTime);
  r[4] = hasData;
  WriteLE32(r + 5, reference);
  WriteLE32(r + 9, static_cast<int32_t>(packed));
  if (packed) std::memcpy(r + 13, pack_.data(), packed);
  if (cursor16) std::memcpy(r + 13 + packed, cursor16, 16);
  if (tail1) record->back() = *tail1;
  builtWhole_ = reference == -1;
  return true;
}

void QorFrameCoder::Accept(int frameIndex) {
  // After a change record the slots do not swap, so the next frame overwrites this one and is
  // again compared with the same key.
  if (!builtWhole_) return;
  keyIndex_ = frameIndex;
  keySlot_ = current_;
  current_ = 1 - current_;  // the key frame's pixels stay untouched in their slot
  builtWhole_ = false;
}
