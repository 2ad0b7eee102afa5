// Frame difference coding: the change lists of the non-key frames of the recording format, and
// the reader's side that rebuilds a frame from its key frame.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "ReUse/GdiDrawing.h"
#include "platform/base/LittleEndian.h"

namespace {

bool Differs(const BYTE* a, const BYTE* b, int64_t offset, int64_t size) {
  return size > 0 && std::memcmp(a + offset, b + offset, static_cast<size_t>(size)) != 0;
}

}  // namespace

int CGdiDrawing::DiffFrameBuffers(int total, const BYTE* reference, const BYTE* current, int blocks, int subBlocks,
                                  BYTE* out, int* outLength, int outCapacity) {
  if (!reference || !current || !out || !outLength || total < 1 || blocks < 1) return 0;

  const int64_t subLimit = (3LL * total) / 10;
  const int64_t blockLimit = (3LL * total) / 4;
  const int64_t blockSize = total / blocks;
  int64_t count = -1;  // bytes written; -1 while nothing is

  // Room for an entry of `bytes` plus the trailing byte of the list.
  auto fits = [&](int64_t bytes) { return outCapacity < 0 || std::max<int64_t>(count, 0) + bytes + 1 <= outCapacity; };

  // Blocks of size 0 (more blocks than bytes) are all equal: only the last one can differ.
  for (int64_t i = blockSize == 0 ? blocks - 1 : 0; i < blocks; ++i) {
    const int64_t blockOffset = i * blockSize;
    const int64_t blockLength = i == blocks - 1 ? total - blockOffset : blockSize;
    if (!Differs(reference, current, blockOffset, blockLength)) continue;

    if (subBlocks < 2) {
      if (!fits(4 + blockLength)) return 0;
      if (count < 0) count = 0;
      WriteLE32(out + count, static_cast<int32_t>(blockOffset));
      std::memcpy(out + count + 4, current + blockOffset, static_cast<size_t>(blockLength));
      count += 4 + blockLength;
    } else {
      const int64_t subSize = blockLength / subBlocks;
      for (int64_t j = subSize == 0 ? subBlocks - 1 : 0; j < subBlocks; ++j) {
        const int64_t subOffset = blockOffset + j * subSize;
        const int64_t subLength = j == subBlocks - 1 ? blockOffset + blockLength - subOffset : subSize;
        if (Differs(reference, current, subOffset, subLength)) {
          if (!fits(8 + subLength)) return 0;
          if (count < 0) count = 0;
          WriteLE32(out + count, static_cast<int32_t>(subOffset));
          WriteLE32(out + count + 4, static_cast<int32_t>(subLength));
          std::memcpy(out + count + 8, current + subOffset, static_cast<size_t>(subLength));
          count += 8 + subLength;
        }
        if (count >= subLimit) return 0;
      }
    }
    if (count >= blockLimit) return 0;
  }

  if (count >= 0) out[count] = 0;
  *outLength = static_cast<int>(count + 1);
  return 1;
}

int CGdiDrawing::ApplyFrameDiff(int total, const BYTE* reference, const BYTE* diff, int diffLength, BYTE* out) {
  if (!reference || !out || total < 0 || diffLength < 0 || (diffLength > 0 && !diff)) return 0;

  // Check every entry before anything is written, so a damaged list leaves out untouched.
  int64_t pos = 0;
  while (diffLength - pos >= 8) {
    const int64_t offset = ReadLE32(diff + pos);
    const int64_t length = ReadLE32(diff + pos + 4);
    if (offset < 0 || length < 0 || length > diffLength - pos - 8 || offset + length > total) return 0;
    pos += 8 + length;
  }

  if (out != reference) std::memmove(out, reference, static_cast<size_t>(total));
  pos = 0;
  while (diffLength - pos >= 8) {
    const int64_t offset = ReadLE32(diff + pos);
    const int64_t length = ReadLE32(diff + pos + 4);
    std::memcpy(out + offset, diff + pos + 8, static_cast<size_t>(length));
    pos += 8 + length;
  }
  return 1;
}

void CGdiDrawing::DiffFrameRangeRecursive(const BYTE* reference, const BYTE* current, int offset, int size, int minSize,
                                          BYTE* out, int* written) {
  if (!reference || !current || !out || !written || offset < 0 || size < 1) return;
  if (minSize < 1) minSize = 1;
  if (*written < 0) *written = 0;

  const int first = size - size / 2;
  const std::pair<int, int> halves[2] = {{offset, first}, {offset + first, size - first}};
  for (const auto& [halfOffset, halfSize] : halves) {
    if (!Differs(reference, current, halfOffset, halfSize)) continue;
    if (halfSize > minSize) {
      DiffFrameRangeRecursive(reference, current, halfOffset, halfSize, minSize, out, written);
    } else {
      WriteLE32(out + *written, halfOffset);
      std::memcpy(out + *written + 4, current + halfOffset, static_cast<size_t>(halfSize));
      *written += 4 + halfSize;
    }
  }
}

int CGdiDrawing::DiffFrameBuffersByHalving(int total, const BYTE* reference, const BYTE* current, int minSize,
                                           BYTE* out, int* outLength) {
  if (!reference || !current || !out || !outLength || total < 1) return 0;
  if (minSize < 1) minSize = 1;

  // Ranges (offset, size) still to be halved: this level's and the next one's.
  std::vector<std::pair<int, int>> level{{0, total}};
  std::vector<std::pair<int, int>> next;
  std::vector<std::pair<int, int>> found;  // differing pieces no longer than minSize
  while (!level.empty()) {
    next.clear();
    for (const auto& [offset, size] : level) {
      const int first = size - size / 2;
      const std::pair<int, int> halves[2] = {{offset, first}, {offset + first, size - first}};
      for (const auto& half : halves) {
        if (!Differs(reference, current, half.first, half.second)) continue;
        (half.second > minSize ? next : found).push_back(half);
      }
    }
    level.swap(next);
  }

  // Pieces found on different levels are written in frame order, as the recursive search does.
  std::sort(found.begin(), found.end());
  int written = 0;
  for (const auto& [offset, size] : found) {
    WriteLE32(out + written, offset);
    std::memcpy(out + written + 4, current + offset, static_cast<size_t>(size));
    written += 4 + size;
  }
  *outLength = written;
  return 1;
}
